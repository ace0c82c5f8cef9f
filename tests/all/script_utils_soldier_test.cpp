// Soldier rally walks, revivals, deaths, return steps, idling, regeneration and upgrades, driven
// tick by tick on a small store: a footman walking 30 a second, an enemy it blocks, animations
// of known length, and routines resumed once per tick the way the soldier's update resumes them.
#include "all/script_utils_soldier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "all/script_utils.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "constants.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "platform/signal.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_module_test_support.h"

namespace {

using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;

using battle_test::animation;
using battle_test::drive;
using battle_test::queued_sounds;

// The animation, image and sound databases are global, so they are filled before a test and
// emptied after it. Most tests build a footman with overrides, put it in the store, then either
// resume a coroutine routine through drive() or call a plain per-turn function themselves between
// ticks.
class SoldierTest : public battle_test::BattleTest {
 public:
  void SetUp() override {
    BattleTest::SetUp();
    zframe::animation_db.reset();
    zframe::animation_db.load_table(zcore::Value::map(
        {{"animations", zcore::Value::map({{"footman_walk", animation("footman", 10)},
                                           {"footman_idle", animation("footman", 10)},
                                           {"footman_idle_b", animation("footman", 10)},
                                           // half a second
                                           {"footman_getup", animation("footman", 15)},
                                           // one second
                                           {"footman_death", animation("footman", 30)},
                                           {"fx_small", animation("fx", 4)},
                                           {"fx_big", animation("fx", 4)}})}}));
    // Thirty frames match the longest animation above, the footman's death, which at 30 frames a
    // second lasts one second.
    battle_test::placeholder_frames({"footman", "fx"}, 30);
    // Empty definitions are enough here, because the tests read back only the names of the
    // requested sounds.
    for (const char* id : {"snd_death", "snd_boom", "snd_getup"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }

    // Several numbers are chosen for the tests. A speed of 30 makes exactly one unit per 1/30 s
    // tick, the rally point equals the position so a new footman has nowhere to go, and bans of 8
    // and a ui z of 3 are recognisable when a routine must restore or replace them.
    register_template("footman", R"({
      pos = v(100, 100),
      motion = {max_speed = 30},
      health = {hp_max = 100, hp = 100},
      health_bar = {},
      unit = {size = 2},
      soldier = {},
      nav_rally = {pos = v(100, 100)},
      vis = {flags = 4, bans = 8},
      ui = {z = 3},
      sound_events = {death = "snd_death", death_by_explosion = "snd_boom"},
      render = {sprites = {{prefix = "footman", name = "idle"}}}
    })");
    // It stands 40 units to the right of the footman. The tests pair the two by calling
    // block_enemy directly, so no targeting has to run.
    register_template("grunt", R"({pos = v(140, 100), health = {}, enemy = {}, vis = {}})");
    register_template("mod_slow", R"({modifier = {}})");
    register_template("fx_soldier_desintegrate",
                      R"({pos = v(0, 0), render = {sprites = {{prefix = "fx", name = "small"}}}})");
    // The sprite starts as small and the footman's size is 2, so the second name has to replace
    // it. An effect queued without the size would still show small, which the death test would
    // notice.
    register_template("fx_unit_explode",
                      R"({pos = v(0, 0), render = {sprites = {{prefix = "fx", name = "small",
                          size_names = {"small", "big", "big"}}}}})");
    register_template("fx_getup",
                      R"({pos = v(0, 0), render = {sprites = {{prefix = "fx", name = "small"}}}})");
    register_template("decal_blood_pool",
                      R"({pos = v(0, 0), render = {sprites = {{prefix = "fx", name = "red"}}}})");
  }
  // The databases are emptied here so that nothing one test loaded can be found by the next, and
  // the base fixture is torn down last, in the reverse of SetUp.
  void TearDown() override {
    zframe::image_db.reset();
    zframe::animation_db.reset();
    sound_db.reset();
    BattleTest::TearDown();
  }

  // The text overrides fields of the template. The insertion is first queued in the store, hence
  // the tick that lets it take effect before the test goes on. Clearing the sound requests means
  // that queued_sounds() reports what happened after this call, and a second footman in the same
  // test wipes the earlier requests too.
  EntityPtr footman(Battle& b, const std::string& text = "{}") {
    sound_db.request_queue.clear();
    EntityPtr s = make("footman", text);
    b.insert(s);
    b.ticks(1);
    return s;
  }
  EntityPtr grunt(Battle& b) {
    EntityPtr e = make("grunt");
    b.insert(e);
    b.ticks(1);
    return e;
  }

  // Holds the upgrades the game has granted. The courage test adds its record to the granted map
  // and changes it between calls.
  game_module_test::FakeGame fake;

  // Finds an entity that was inserted but not yet taken into the store, and gives null when there
  // is none. Once the queue has run, the entity has to be looked up among the store's entities
  // instead.
  static EntityPtr queued(const Battle& b, const std::string& tpl) {
    for (const EntityPtr& e : b.store->pending_inserts) {
      if (e->template_name == tpl) return e;
    }
    return nullptr;
  }
};

// ---- rally ----------------------------------------------------------------------------------

TEST_F(SoldierTest, ARallyReleasesTheEnemyAndWalksUntargetableToThePoint) {
  // Two tick lengths show that the walk depends on elapsed time and not on the number of ticks: a
  // step is 1 unit at 1/30 s and 0.5 at 1/60 s.
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle b({}, tl);
    EntityPtr s = footman(b);
    EntityPtr e = grunt(b);
    // The walk must have an enemy to let go of, otherwise the checks on blockers and target_id
    // below would pass without proving anything.
    utils::block_enemy(b.store.get(), *s, *e);
    s->nav_rally->pos = Point{130, 100};
    s->nav_rally->new_ = true;

    zcore::Co<bool> rally = script_utils::y_soldier_new_rally(b.store.get(), s.get());
    // resume() gives true while the routine has yielded and false once it has ended. This first
    // one already does the whole preparation and takes a step, so all the state below can be
    // checked after a single call.
    ASSERT_TRUE(rally.resume());
    EXPECT_TRUE(e->enemy->blockers.empty()) << tl;
    EXPECT_FALSE(s->soldier->target_id) << tl;
    EXPECT_FALSE(s->nav_rally->new_) << tl;
    EXPECT_EQ(s->vis->bans, F_ALL) << tl;
    // Poison is left out of the immunity, so a soldier on its way can still be hurt by it.
    EXPECT_EQ(s->health->immune_to, DAMAGE_ALL_TYPES & ~DAMAGE_POISON) << tl;
    EXPECT_EQ(s->render->sprites[0].name, "walk") << tl;
    EXPECT_FALSE(s->render->sprites[0].flip_x) << tl;
    EXPECT_DOUBLE_EQ(s->pos->x, 100 + 30 * tl) << tl;

    // The 1 is the yield of the resume above, which drive() did not see.
    const int yields = 1 + drive(b, rally);
    EXPECT_EQ(rally.result(), false) << tl;
    EXPECT_NEAR(yields, 1 / tl, 1) << tl;  // 30 units at 30 a second
    EXPECT_DOUBLE_EQ(s->pos->x, 130) << tl;
    // 8 is the template's own value: the bans from before the walk are put back, not cleared.
    EXPECT_EQ(s->vis->bans, 8u) << tl;
    EXPECT_EQ(s->health->immune_to, 0u) << tl;
    EXPECT_EQ(s->motion->speed.x, 0) << tl;
  }
}

// The result tells the caller why the walk ended: true when a stun or a death broke it off, false
// when it arrived or when a newer order is waiting for the next call.
TEST_F(SoldierTest, ARallyEndsOnANewerOrderAStunOrADeath) {
  struct Case {
    const char* what;
    std::function<void(Entity&)> at_tick_5;
    bool result;
    // The flag new_ is cleared when the walk starts, so afterwards it is set only if an order came
    // in during the walk. A stunned or dead soldier does not get the old order back.
    bool order_pending_after;
  };
  const Case cases[] = {
      {"a newer order", [](Entity& s) { s.nav_rally->new_ = true; }, false, true},
      {"a stun consumes the order", [](Entity& s) { script_utils::stun_inc(&s); }, true, false},
      {"a death", [](Entity& s) { s.health->dead = true; }, true, false},
  };
  for (const Case& c : cases) {
    Battle b({});
    EntityPtr s = footman(b);
    s->nav_rally->pos = Point{160, 100};
    s->nav_rally->new_ = true;
    zcore::Co<bool> rally = script_utils::y_soldier_new_rally(b.store.get(), s.get());
    const int yields = drive(b, rally, 600, [&](int n) {
      if (n == 5) c.at_tick_5(*s);
    });
    // The change is made after the fifth yield and noticed at the next resume, which ends the
    // routine before another step. Five steps of one unit therefore leave the soldier at 105.
    EXPECT_EQ(yields, 5) << c.what;
    EXPECT_EQ(rally.result(), c.result) << c.what;
    EXPECT_EQ(s->nav_rally->new_, c.order_pending_after) << c.what;
    EXPECT_DOUBLE_EQ(s->pos->x, 105) << c.what << ": it stops where it is";
    EXPECT_EQ(s->vis->bans, 8u) << c.what;
    EXPECT_EQ(s->health->immune_to, 0u) << c.what;
  }

  // The next call follows the newer order, to the left.
  Battle b({});
  EntityPtr s = footman(b);
  s->nav_rally->pos = Point{160, 100};
  s->nav_rally->new_ = true;
  zcore::Co<bool> first = script_utils::y_soldier_new_rally(b.store.get(), s.get());
  // The order arrives after three steps, with the soldier at 103, so the new point at 93 lies
  // behind it and the second walk has to turn the sprite round.
  drive(b, first, 600, [&](int n) {
    if (n == 3) {
      s->nav_rally->pos = Point{93, 100};
      s->nav_rally->new_ = true;
    }
  });
  EXPECT_EQ(first.result(), false);
  zcore::Co<bool> second = script_utils::y_soldier_new_rally(b.store.get(), s.get());
  ASSERT_TRUE(second.resume());
  EXPECT_TRUE(s->render->sprites[0].flip_x);
  drive(b, second);
  EXPECT_EQ(second.result(), false);
  EXPECT_DOUBLE_EQ(s->pos->x, 93);
}

TEST_F(SoldierTest, ARallyWithoutAnOrderReportsFalseAtOnceAndChangesNothing) {
  Battle b({});
  EntityPtr s = footman(b);
  // The point alone moves and new_ stays unset. A different position is not an order, so the
  // routine must end at its first resume with the soldier where it was.
  s->nav_rally->pos = Point{160, 100};
  zcore::Co<bool> rally = script_utils::y_soldier_new_rally(b.store.get(), s.get());
  EXPECT_FALSE(rally.resume());
  EXPECT_EQ(rally.result(), false);
  EXPECT_DOUBLE_EQ(s->pos->x, 100);
  EXPECT_EQ(s->vis->bans, 8u);
  EXPECT_EQ(s->health->immune_to, 0u);
}

// ---- revival --------------------------------------------------------------------------------

TEST_F(SoldierTest, ASoldierThatCannotReviveStaysDeadWithoutDrawing) {
  struct Case {
    const char* what;
    const char* text;
    uint32_t blows;
    bool draws;  // the roll is drawn (and fails)
  };
  // A revive record is disabled unless the text says otherwise, which is why the second row gives
  // a chance of 1 and nothing more. The boss row mixes in a physical blow to show that one
  // forbidding bit among the damage types is enough.
  const Case cases[] = {
      {"no revive record", "{}", DAMAGE_PHYSICAL, false},
      {"disabled", "{revive = {chance = 1}}", DAMAGE_PHYSICAL, false},
      {"stunned", "{revive = {disabled = false, chance = 1}, unit = {is_stunned = true}}",
       DAMAGE_PHYSICAL, false},
      {"eaten", "{revive = {disabled = false, chance = 1}}", DAMAGE_EAT, false},
      {"disintegrated", "{revive = {disabled = false, chance = 1}}", DAMAGE_DISINTEGRATE, false},
      {"disintegrated by a boss", "{revive = {disabled = false, chance = 1}}",
       DAMAGE_DISINTEGRATE_BOSS | DAMAGE_PHYSICAL, false},
      {"no chance", "{revive = {disabled = false, chance = 0}}", DAMAGE_PHYSICAL, true},
  };
  for (const Case& c : cases) {
    Battle b({});
    EntityPtr s = footman(b, c.text);
    s->health->dead = true;
    s->health->hp = 0;
    s->health->last_damage_types = c.blows;
    // This detects whether the routine used the random generator. The first number after seeding
    // is noted and the seed is set again; if the routine drew nothing, the next draw repeats that
    // number, otherwise it is the following one. A needless draw would shift later random results.
    zcore::random_seed(99);
    const double first_draw = zcore::random();
    zcore::random_seed(99);
    zcore::Co<bool> revive = script_utils::y_soldier_revive(b.store.get(), s.get());
    EXPECT_FALSE(revive.resume()) << c.what;
    EXPECT_EQ(revive.result(), false) << c.what;
    EXPECT_TRUE(s->health->dead) << c.what;
    EXPECT_EQ(*s->health->hp, 0) << c.what;
    EXPECT_EQ(zcore::random() != first_draw, c.draws) << c.what;
  }
}

// Two rounds are run on the same soldier. The first starts from 0 hp with the enemy still listing
// it as a blocker; the second starts from 5 hp after the enemy has dropped it.
TEST_F(SoldierTest, ARevivalGetsUpImmuneRecoversAtTheHitTimeAndCountsItself) {
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    // The render system takes part in the tests that wait for an animation to finish.
    Battle b({"render"}, tl);
    EntityPtr s = footman(b, R"({revive = {disabled = false, chance = 1, health_recover = 0.1,
        animation = "getup", sound = "snd_getup", fx = "fx_getup", hit_time = 0.2}})");
    EntityPtr e = grunt(b);
    EntityPtr mod = make("mod_slow");
    mod->modifier->target_id = s->id;
    b.insert(mod);
    b.ticks(1);
    utils::block_enemy(b.store.get(), *s, *e);
    s->health->dead = true;
    s->health->hp = 0;
    // Hidden by hand so that the check further down shows the revival bringing the bar back.
    s->health_bar->hidden = true;
    s->health->last_damage_types = DAMAGE_PHYSICAL;

    EntityPtr other;
    std::vector<double> counts;
    signals::Handle h = signals::register_handler(SGN_ENTITY_REVIVED, [&](EntityPtr who, int n) {
      EXPECT_EQ(who, s);
      counts.push_back(n);
    });
    for (int round = 1; round <= 2; ++round) {
      const double start = b.store->tick_ts;
      double recovered_at = -1;
      bool immune_throughout = true;
      zcore::Co<bool> revive = script_utils::y_soldier_revive(b.store.get(), s.get());
      // Read before the first resume, so that the first change of hp can be taken as the moment of
      // recovery.
      const double hp_before = *s->health->hp;
      const int yields = drive(b, revive, 600, [&](int) {
        if (recovered_at < 0 && *s->health->hp != hp_before) recovered_at = b.store->tick_ts - tl;
        // Collected at every yield, because a gap in the protection anywhere in the animation
        // would go unseen if only the end were checked.
        immune_throughout = immune_throughout && s->health->ignore_damage;
      });
      EXPECT_EQ(revive.result(), true) << tl;
      EXPECT_FALSE(s->health->dead) << tl;
      EXPECT_FALSE(s->health->ignore_damage) << tl;
      EXPECT_TRUE(immune_throughout) << tl;
      EXPECT_FALSE(s->health_bar->hidden) << tl;
      // The hit time of 0.2 s lies inside the half-second animation, so health comes back midway
      // while the soldier is still getting up. One tick of tolerance covers the rounding to whole
      // ticks.
      EXPECT_NEAR(recovered_at - start, 0.2, tl + 1e-9) << tl;
      EXPECT_NEAR(yields * tl, 0.5, 2 * tl) << tl << ": the whole get-up animation";
      EXPECT_EQ(s->render->sprites[0].name, "getup") << tl;
      if (round == 1) {
        EXPECT_DOUBLE_EQ(*s->health->hp, 10) << tl;
        EXPECT_FALSE(b.has(mod)) << tl << ": its modifiers are gone";
        EXPECT_EQ(queued_sounds(), std::vector<std::string>{"snd_getup"}) << tl;
        EXPECT_TRUE(b.has(e));
        // One entry and not two: the soldier was still in the list, so reviving must not add it
        // again.
        EXPECT_EQ(e->enemy->blockers, std::vector<int>{s->id}) << tl << ": still its blocker";
        // The enemy let it go meanwhile: it is taken on again at the end of the list.
        other = footman(b);
        // The list is then overwritten so that it names only the other footman, while the first
        // soldier's own target_id is left untouched. The two sides now disagree, and the next
        // revival has to restore the link.
        utils::block_enemy(b.store.get(), *other, *e);
        e->enemy->blockers = {other->id};
        s->health->dead = true;
        // Starting the second round at 5 shows that the recovery is added to what is left: 5 plus
        // a tenth of 100 gives 15, where setting it would give 10 again.
        s->health->hp = 5;
      } else {
        EXPECT_DOUBLE_EQ(*s->health->hp, 15) << tl;
        EXPECT_EQ((e->enemy->blockers), (std::vector<int>{other->id, s->id})) << tl;
      }
    }
    // The number sent with the signal is the running count of this soldier's revivals.
    EXPECT_EQ(counts, (std::vector<double>{1, 2})) << tl;
    signals::remove(h);
  }
}

TEST_F(SoldierTest, ARevivalWithoutAnAnimationRecoversInTheSameTickSilently) {
  Battle b({});
  // A recovery of 2 would be 200 hp, twice the maximum, so the cap is exercised as well.
  EntityPtr s = footman(b, "{revive = {disabled = false, chance = 1, health_recover = 2}}");
  s->health->dead = true;
  s->health->hp = 0;
  zcore::Co<bool> revive = script_utils::y_soldier_revive(b.store.get(), s.get());
  // With no animation there is nothing to wait for, so the routine ends without yielding once, and
  // the protection from damage is already lifted when it returns.
  EXPECT_FALSE(revive.resume());
  EXPECT_EQ(revive.result(), true);
  EXPECT_DOUBLE_EQ(*s->health->hp, 100) << "clamped to hp_max";
  EXPECT_FALSE(s->health->ignore_damage);
  EXPECT_TRUE(queued_sounds().empty());
  EXPECT_EQ(*s->revive->revive_count, 1);
}

TEST_F(SoldierTest, ARevivingSoldierIgnoresBlowsAndIsNotKilledAgain) {
  // The health system runs here as well, so that the queued blows are really processed and would
  // kill the soldier if the protection failed.
  Battle b({"health", "render"});
  EntityPtr s = footman(b, R"({revive = {disabled = false, chance = 1, health_recover = 0.5,
      animation = "getup", hit_time = 0.3}})");
  // Sends a blow through the normal damage queue. The values used are ten times the soldier's hp,
  // so a single one that gets through is fatal.
  auto hit = [&](double value) {
    EntityPtr d = std::make_shared<Entity>();
    d->damage.emplace();
    d->damage->value = value;
    d->damage->damage_type = DAMAGE_TRUE;
    d->damage->target_id = s->id;
    script_utils::queue_damage(b.store.get(), d);
  };
  hit(1000);
  b.ticks(1);
  ASSERT_TRUE(s->health->dead);
  zcore::Co<bool> revive = script_utils::y_soldier_revive(b.store.get(), s.get());
  drive(b, revive, 600, [&](int n) {
    // At 1/30 s a tick the recovery at 0.3 s falls around tick 9 and the animation ends around
    // tick 15, so tick 2 lies before the recovery and tick 11 after it, still inside the
    // animation.
    if (n == 2 || n == 11) hit(1000);  // before and after the recovery: both ignored
  });
  EXPECT_EQ(revive.result(), true);
  // A few more ticks after the end would bring out a blow that had been put off instead of
  // ignored.
  b.ticks(3);
  EXPECT_FALSE(s->health->dead);
  EXPECT_DOUBLE_EQ(*s->health->hp, 50);
  EXPECT_TRUE(b.has(s));
}

// ---- death ----------------------------------------------------------------------------------

TEST_F(SoldierTest, TheDeathPlayedDependsOnTheKillingBlows) {
  struct Case {
    const char* what;
    uint32_t blows;
    const char* text;
    const char* fx;       // the effect queued, or ""
    const char* fx_name;  // its sprite's name
    bool blood_pool;
    std::vector<std::string> sounds;
    bool hidden;
    bool can_click;
    bool can_select;
    int yields;  // about
  };
  // Only the plain blow plays the death animation, about 30 yields for its one second. The other
  // kinds end at once, hide the sprite and leave both ui switches on. The eaten row carries a
  // physical bit too, and the special death still wins. The last three rows show that a burst
  // leaves a pool unless the unit is bloodless or has its pool switched off.
  const Case cases[] = {
      {"a plain blow", DAMAGE_PHYSICAL, "{}", "", "", false, {"snd_death"}, false, true, false, 30},
      {"a plain blow, hidden after",
       DAMAGE_PHYSICAL,
       "{unit = {hide_after_death = true}}",
       "",
       "",
       false,
       {"snd_death"},
       true,
       false,
       false,
       30},
      {"disintegrated",
       DAMAGE_DISINTEGRATE,
       "{}",
       "fx_soldier_desintegrate",
       "small",
       false,
       {},
       true,
       true,
       true,
       0},
      {"disintegrated by a boss",
       DAMAGE_DISINTEGRATE_BOSS,
       "{}",
       "fx_soldier_desintegrate",
       "small",
       false,
       {},
       true,
       true,
       true,
       0},
      {"eaten", DAMAGE_EAT | DAMAGE_PHYSICAL, "{}", "", "", false, {}, true, true, true, 0},
      {"burst by a host",
       DAMAGE_HOST,
       "{}",
       "fx_unit_explode",
       "big",
       true,
       {"snd_boom"},
       true,
       true,
       true,
       0},
      {"burst, bloodless",
       DAMAGE_HOST,
       "{unit = {blood_color = \"none\"}}",
       "fx_unit_explode",
       "big",
       false,
       {"snd_boom"},
       true,
       true,
       true,
       0},
      {"burst, no pool shown",
       DAMAGE_HOST,
       "{unit = {show_blood_pool = false}}",
       "fx_unit_explode",
       "big",
       false,
       {"snd_boom"},
       true,
       true,
       true,
       0},
  };
  for (const Case& c : cases) {
    Battle b({"render"});
    EntityPtr s = footman(b, c.text);
    EntityPtr e = grunt(b);
    // Whatever the kind of death, the enemy must be released, or it would stay held by a dead
    // soldier.
    utils::block_enemy(b.store.get(), *s, *e);
    s->health->dead = true;
    s->health->last_damage_types = c.blows;
    zcore::Co<void> death = script_utils::y_soldier_death(b.store.get(), s.get());
    const int yields = drive(b, death);
    EXPECT_NEAR(yields, c.yields, 1) << c.what;
    EXPECT_TRUE(e->enemy->blockers.empty()) << c.what;
    EXPECT_FALSE(s->soldier->target_id) << c.what;
    EXPECT_EQ(queued_sounds(), c.sounds) << c.what;
    EXPECT_EQ(s->render->sprites[0].hidden, c.hidden) << c.what;
    EXPECT_EQ(s->ui->can_click, c.can_click) << c.what;
    EXPECT_EQ(s->ui->can_select, c.can_select) << c.what;
    // The template's z is 3, so this changes in all the rows, including those where clicking stays
    // possible.
    EXPECT_EQ(s->ui->z, -1) << c.what;
    // Effects are queued at the spot during the death; a death with an animation lets the
    // queue run meanwhile, so look in the store as well.
    auto find = [&](const std::string& tpl) -> EntityPtr {
      if (EntityPtr q = queued(b, tpl)) return q;
      for (const auto& [id, x] : b.store->entities) {
        if (x->template_name == tpl) return x;
      }
      return nullptr;
    };
    if (*c.fx) {
      EntityPtr fx = find(c.fx);
      ASSERT_TRUE(fx) << c.what;
      EXPECT_EQ(fx->render->sprites[0].name, c.fx_name) << c.what;
      EXPECT_DOUBLE_EQ(fx->pos->x, 100) << c.what;
    }
    EntityPtr pool = find("decal_blood_pool");
    EXPECT_EQ(static_cast<bool>(pool), c.blood_pool) << c.what;
    if (pool) {
      EXPECT_EQ(pool->render->sprites[0].name, BLOOD_RED) << c.what;
    }
    // Rows that expect no effect also make sure that neither of the two effects was created by
    // mistake.
    if (!*c.fx) {
      EXPECT_FALSE(find("fx_unit_explode") || find("fx_soldier_desintegrate")) << c.what;
    }
  }
}

// A reinforcement takes a path of its own: the killing blow is a plain one and the template has a
// death sound, yet no sound and no death animation are played. It is faded by its tween run in
// reverse while it walks off.
TEST_F(SoldierTest, AReinforcementFadesOutWalkingTheWayItFaces) {
  for (bool flipped : {false, true}) {
    Battle b({});
    EntityPtr s = footman(b, R"({reinforcement = {fade = true},
        tween = {remove = false, disabled = true}})");
    s->render->sprites[0].flip_x = flipped;
    s->health->dead = true;
    s->health->last_damage_types = DAMAGE_PHYSICAL;
    zcore::Co<void> death = script_utils::y_soldier_death(b.store.get(), s.get());
    ASSERT_TRUE(death.resume());
    EXPECT_TRUE(s->tween->reverse);
    EXPECT_FALSE(s->tween->disabled);
    // The test marked the soldier dead but left its hp at 100, so it is the routine that brings it
    // to zero.
    EXPECT_EQ(*s->health->hp, 0);
    EXPECT_EQ(s->render->sprites[0].name, "walk");
    EXPECT_EQ(s->render->sprites[0].flip_x, flipped);
    const int yields = 1 + drive(b, death);
    EXPECT_NEAR(yields, 50, 1) << flipped;
    // Fifty ticks of one unit each take it from 100 to 150, or to 50 when the sprite is flipped.
    // The flip alone decides the direction.
    EXPECT_DOUBLE_EQ(s->pos->x, flipped ? 50 : 150);
    EXPECT_TRUE(queued_sounds().empty());
    // Its ui is left as it was, and it is not hidden.
    EXPECT_EQ(s->ui->z, 3);
    EXPECT_TRUE(s->ui->can_click);
    EXPECT_FALSE(s->render->sprites[0].hidden);
  }
}

// ---- return step ----------------------------------------------------------------------------

TEST_F(SoldierTest, TheReturnStepWalksUntilTheSoldierStandsOnItsPoint) {
  struct Case {
    const char* what;
    Point rally;
    bool walking;
    double x_after;
    const char* animation;
  };
  const Case cases[] = {
      {"already there", {100, 100}, false, 100, "idle"},
      {"arrives in this step", {100.5, 100}, false, 100.5, "idle"},
      {"still walking", {90, 100}, true, 99, "walk"},
  };
  for (const Case& c : cases) {
    Battle b({});
    EntityPtr s = footman(b);
    // Cleared by hand, so that the step itself has to set it, even for a soldier that already
    // stands on its point.
    s->motion->arrived = false;
    s->nav_rally->pos = c.rally;
    EXPECT_EQ(script_utils::soldier_go_back_step(b.store.get(), s.get()), c.walking) << c.what;
    EXPECT_NEAR(s->pos->x, c.x_after, 1e-9) << c.what;
    EXPECT_EQ(s->motion->arrived, !c.walking) << c.what;
    EXPECT_EQ(s->render->sprites[0].name, c.animation) << c.what;
    if (c.walking) {
      EXPECT_TRUE(s->render->sprites[0].flip_x) << c.what;
    }
  }
}

// ---- idling ---------------------------------------------------------------------------------

TEST_F(SoldierTest, IdlingTurnsRoundOnlyAfterTheCooldownOfUnbrokenIdling) {
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle b({}, tl);
    EntityPtr s = footman(b, "{idle_flip = {cooldown = 5, chance = 1}}");
    // The turn on which the counter first exceeds 5, with the routine's own sums.
    int expected = 0;
    // Adding the tick over and over collects rounding errors, so dividing 5 by the tick could be
    // one turn off. Repeating the same additions gives the exact turn.
    for (double counter = 0; !(counter > 5); counter += tl) ++expected;

    // Plays one idle turn per tick and gives the number of the turn on which the sprite flipped,
    // or -1 if it did not within the limit. It recognises a turn by flip_x being set, so the flag
    // must be cleared before it is used again.
    auto idle_until_flip = [&](int limit) {
      for (int turn = 1; turn <= limit; ++turn) {
        script_utils::soldier_idle(b.store.get(), s.get());
        if (s->render->sprites[0].flip_x) return turn;
        b.ticks(1);
      }
      return -1;
    };
    EXPECT_EQ(idle_until_flip(1000), expected) << tl;
    s->render->sprites[0].flip_x = false;

    // Idle a while, break off for three ticks (a short fight): the count starts again.
    EXPECT_EQ(idle_until_flip(expected / 2), -1) << tl;
    b.ticks(3);
    EXPECT_EQ(idle_until_flip(1000), expected) << tl;

    // A stunned soldier plays its idle but does not count.
    s->render->sprites[0].flip_x = false;
    // Stopping one turn short leaves the counter just below the limit, where a single counted turn
    // would make the soldier flip. That makes the exact comparison after the stun a strict one.
    EXPECT_EQ(idle_until_flip(expected - 1), -1) << tl;
    const double counter = s->idle_flip->ts_counter;
    script_utils::stun_inc(s.get());
    b.ticks(1);
    // Set to something else by hand, so that finding idle afterwards proves the call played it.
    s->render->sprites[0].name = "walk";
    script_utils::soldier_idle(b.store.get(), s.get());
    EXPECT_EQ(s->render->sprites[0].name, "idle") << tl;
    EXPECT_EQ(s->idle_flip->ts_counter, counter) << tl;
  }
}

TEST_F(SoldierTest, IdlingPicksTheNextIdleAnimationAndMayStayFacing) {
  Battle b({});
  EntityPtr s = footman(b, R"({idle_flip = {cooldown = 0.1, chance = 0, loop = false,
      animations = {"idle_b"}}})");
  // Five turns are enough: four of 1/30 s make about 0.133 s, past the cooldown of 0.1 s.
  for (int i = 0; i < 5; ++i) {
    script_utils::soldier_idle(b.store.get(), s.get());
    b.ticks(1);
  }
  EXPECT_FALSE(s->render->sprites[0].flip_x) << "chance 0 never turns";
  EXPECT_EQ(s->idle_flip->last_animation, "idle_b");
  // The choice made when the cooldown ran out is only remembered in last_animation; it is this
  // following call that puts it on the sprite, with the record's loop setting.
  script_utils::soldier_idle(b.store.get(), s.get());
  EXPECT_EQ(s->render->sprites[0].name, "idle_b");
  EXPECT_FALSE(s->render->sprites[0].loop);

  // A forced start restarts the clock of an animation that is already running.
  s->idle_flip->loop = true;
  script_utils::soldier_idle(b.store.get(), s.get());
  // The sprite's ts is the time its animation started. An ordinary call must leave it alone, or
  // the animation would begin anew every tick and never get past its first frame.
  const double started = s->render->sprites[0].ts;
  b.ticks(4);
  script_utils::soldier_idle(b.store.get(), s.get());
  EXPECT_EQ(s->render->sprites[0].ts, started);
  script_utils::soldier_idle(b.store.get(), s.get(), true);
  EXPECT_EQ(s->render->sprites[0].ts, b.store->tick_ts);
}

// ---- regeneration ---------------------------------------------------------------------------

TEST_F(SoldierTest, RegenerationWaitsOutTheStandoffAndHealsUpToTheMaximum) {
  Battle b({});  // 1/30 s ticks
  EntityPtr s = footman(b, "{regen = {health = 7, cooldown = 0.45}, health = {hp = 88}}");
  std::vector<double> raised;
  signals::Handle h =
      signals::register_handler(SGN_HEALTH_REGEN, [&](EntityPtr who, double amount) {
        EXPECT_EQ(who, s);
        raised.push_back(amount);
      });
  b.ticks(30);
  s->regen->last_hit_ts = b.store->tick_ts - 1;  // hit a second ago; the standoff is 2 s
  s->regen->ts_counter = 0.31;
  // The function is called before the tick, so the last of these 30 calls comes 1 + 29/30 s after
  // the hit, still inside the 2 s standoff.
  for (int i = 0; i < 30; ++i) {
    script_utils::soldier_regen(b.store.get(), s.get());
    b.ticks(1);
  }
  EXPECT_DOUBLE_EQ(*s->health->hp, 88);
  EXPECT_DOUBLE_EQ(s->regen->ts_counter, 0.31) << "the counter only pauses";

  // Past the standoff the counter goes on from 0.31: it exceeds 0.45 on the fifth turn, and
  // again fourteen turns after that.
  std::vector<double> hp;
  // Here the tick comes first, so the first call is already just past the standoff and hp[i] is
  // the health after turn i + 1. The second heal would give 102 and is cut to 100.
  for (int i = 0; i < 60; ++i) {
    b.ticks(1);
    script_utils::soldier_regen(b.store.get(), s.get());
    hp.push_back(*s->health->hp);
  }
  EXPECT_DOUBLE_EQ(hp[3], 88);
  EXPECT_DOUBLE_EQ(hp[4], 95);
  EXPECT_DOUBLE_EQ(hp[17], 95);
  EXPECT_DOUBLE_EQ(hp[18], 100) << "capped at hp_max";
  EXPECT_DOUBLE_EQ(hp[59], 100);
  // The second signal says 7 although only 5 could be added. The remaining turns at full health
  // send nothing.
  EXPECT_EQ(raised, (std::vector<double>{7, 7})) << "nominal amounts, none at full health";
  signals::remove(h);
}

// ---- courage --------------------------------------------------------------------------------

TEST_F(SoldierTest, TheCourageHealRoundsHalfUpEveryCooldown) {
  Battle b({});
  EntityPtr s = footman(b, "{health = {hp_max = 150, hp = 100}}");
  b.ticks(100);  // past the first cooldown

  // The granted map has no courage record yet, so this call must do nothing at all.
  script_utils::soldier_courage_upgrade(b.store.get(), s.get());
  EXPECT_DOUBLE_EQ(*s->health->hp, 100) << "not bought: nothing";

  // A record without its numbers is said and heals nothing.
  UpgradeRecord& courage = fake.granted["barrack_courage"];
  courage.regen_cooldown = 3;
  {
    LogCapture logs(script_utils::logger());
    script_utils::soldier_courage_upgrade(b.store.get(), s.get());
    EXPECT_TRUE(logs.has("lacks regen_cooldown or regen_factor"));
    EXPECT_DOUBLE_EQ(*s->health->hp, 100);
  }
  courage.regen_factor = 0.01;
  // No tick has passed since the incomplete record was read, so a heal at this point also shows
  // that the earlier call did not start the cooldown. The amount is 0.01 of 150, that is 1.5.
  script_utils::soldier_courage_upgrade(b.store.get(), s.get());
  EXPECT_DOUBLE_EQ(*s->health->hp, 102) << "101.5 rounds up";
  EXPECT_DOUBLE_EQ(s->soldier->courage_ts, b.store->tick_ts);
  // The cooldown of 3 s is 90 ticks. Testing at 89 and then at 91 stays clear of the exact
  // boundary, where rounding of the clock could decide either way.
  b.ticks(89);
  script_utils::soldier_courage_upgrade(b.store.get(), s.get());
  EXPECT_DOUBLE_EQ(*s->health->hp, 102) << "within the cooldown";
  b.ticks(2);
  script_utils::soldier_courage_upgrade(b.store.get(), s.get());
  EXPECT_DOUBLE_EQ(*s->health->hp, 104);

  // At full health the timer restarts all the same.
  s->health->hp = 150;
  // The call has nothing to heal but still stamps the current time, so a soldier wounded right
  // afterwards has to wait out a full cooldown.
  b.ticks(91);
  script_utils::soldier_courage_upgrade(b.store.get(), s.get());
  EXPECT_DOUBLE_EQ(*s->health->hp, 150);
  EXPECT_DOUBLE_EQ(s->soldier->courage_ts, b.store->tick_ts);
}

// ---- power levels ---------------------------------------------------------------------------

int upgraded_calls = 0;
// Bound as the power's upgrade callback. The count lives outside the function and is set to zero
// by the test before use; the level it checks is the one in the soldier's powers table.
void count_upgrade(Entity*, const std::string& name, Power* power) {
  EXPECT_EQ(name, "valor");
  EXPECT_EQ(power->level, 1);
  ++upgraded_calls;
}

// No store is needed: the upgrade works on the entity alone. Nearly all the expected numbers are
// the starting value plus the matching increment, and the records without the power's name are
// there to show that they stay as they are.
TEST_F(SoldierTest, APowerLevelRaisesEveryRecordOfThatPowerOnce) {
  EntityPtr s = make("footman", R"({
    health = {hp_max = 100, hp = 40, power_name = "valor", hp_inc = 20,
              armor_power_name = "valor", armor = 0.8, armor_inc = 0.5},
    ranged = {attacks = {
      {power_name = "valor", level = 0, disabled = true, cooldown = 2, cooldown_inc = -0.5,
       max_range = 100, range_inc = 20},
      {power_name = "other", cooldown = 2, max_range = 100, range_inc = 20}}},
    melee = {forced_cooldown = 1, attacks = {
      {cooldown = 1, chance = 1},
      {power_name = "valor", level = 0, disabled = true, cooldown = 1.1, cooldown_inc = -0.2,
       chance = 0.5, chance_inc = 0.6, damage_min = 10, damage_max = 20, damage_inc = 2,
       damage_min_inc = 1, damage_max_inc = 3}}},
    timed_actions = {list = {{power_name = "valor", level = 1, disabled = true},
                             {power_name = "valor", disabled = true}}},
    revive = {power_name = "valor", chance = 0.1, chance_inc = 0.2, health_recover = 0.1,
              health_recover_inc = 0.05},
    dodge = {power_name = "valor", chance = 0.1, chance_inc = 0.1,
             counter_attack = {power_name = "valor", damage_min = 5, damage_max = 9,
                               damage_inc = 4}},
    pickpocket = {power_name = "valor", chance = 0.3, chance_inc = 0.1},
    powers = {valor = {level = 1}}
  })");
  ASSERT_TRUE(s);
  // The soldier is never inserted, so the test works out the order itself. Attacks are numbered
  // from 1 and lower chances come first: the second attack with 0.5 goes before the first with 1.
  s->melee->order = utils::attack_order(s->melee->attacks);
  ASSERT_EQ(s->melee->order, (std::vector<int>{2, 1}));
  s->powers->at("valor").on_power_upgrade =
      PowerUpgradeFn::bind("tests.soldier.count_upgrade", count_upgrade);
  upgraded_calls = 0;

  script_utils::soldier_power_upgrade(s.get(), "valor");

  EXPECT_DOUBLE_EQ(s->health->hp_max.value(), 120);
  // Health was 40 before, so the upgrade does more than add the 20: it fills the soldier up to the
  // new maximum.
  EXPECT_DOUBLE_EQ(*s->health->hp, 120);
  // 0.8 plus 0.5 is 1.3. The armor in use stops at 1 while raw_armor keeps the full sum.
  EXPECT_DOUBLE_EQ(s->health->armor.value(), 1);
  EXPECT_DOUBLE_EQ(*s->health->raw_armor, 1.3);

  const Attack& r1 = s->ranged->attacks[0];
  EXPECT_EQ(r1.level, 1);
  EXPECT_FALSE(r1.disabled);
  EXPECT_DOUBLE_EQ(r1.cooldown.value(), 1.5);
  EXPECT_DOUBLE_EQ(*r1.max_range, 120);
  EXPECT_DOUBLE_EQ(*s->ranged->attacks[1].max_range, 100) << "another power's attack";

  const Attack& m2 = s->melee->attacks[1];
  EXPECT_EQ(m2.level, 1);
  EXPECT_FALSE(m2.disabled);
  EXPECT_DOUBLE_EQ(*m2.chance, 1.1);
  // The chance has grown from 0.5 to 1.1, above the first attack's 1, so the order must be worked
  // out again after the raise.
  EXPECT_EQ(s->melee->order, (std::vector<int>{1, 2})) << "lower chances are tried first";
  // Two increments add up here: the minimum is 10 + 2 + 1 and the maximum 20 + 2 + 3, the shared
  // one plus the one for that end.
  EXPECT_DOUBLE_EQ(m2.damage_min.value(), 13);
  EXPECT_DOUBLE_EQ(m2.damage_max.value(), 25);
  EXPECT_NEAR(m2.cooldown.value(), 0.9, 1e-12);
  // The attack's cooldown fell to 1.1 - 0.2 = 0.9, below the forced cooldown of 1, which has to
  // follow it down.
  EXPECT_NEAR(*s->melee->forced_cooldown, 0.9, 1e-12);

  EXPECT_EQ(s->timed_actions->list[0].level, 2);
  EXPECT_FALSE(s->timed_actions->list[0].disabled);
  // An action without a level is still enabled, but no level is made up for it.
  EXPECT_FALSE(s->timed_actions->list[1].level) << "no level to raise";
  EXPECT_FALSE(s->timed_actions->list[1].disabled);

  EXPECT_FALSE(s->revive->disabled);
  EXPECT_NEAR(s->revive->chance, 0.3, 1e-12);
  EXPECT_NEAR(s->revive->health_recover, 0.15, 1e-12);
  EXPECT_NEAR(s->dodge->chance, 0.2, 1e-12);
  EXPECT_DOUBLE_EQ(s->dodge->counter_attack->damage_min.value(), 9);
  EXPECT_DOUBLE_EQ(s->dodge->counter_attack->damage_max.value(), 13);
  EXPECT_NEAR(s->pickpocket->chance, 0.4, 1e-12);
  EXPECT_EQ(upgraded_calls, 1);

  // Another power raises only its own records.
  script_utils::soldier_power_upgrade(s.get(), "other");
  EXPECT_DOUBLE_EQ(s->health->hp_max.value(), 120);
  EXPECT_EQ(s->melee->attacks[1].level, 1);
  EXPECT_FALSE(s->revive->disabled);
  EXPECT_DOUBLE_EQ(*s->ranged->attacks[1].max_range, 120);
  EXPECT_EQ(upgraded_calls, 1);
}

TEST_F(SoldierTest, TheForcedCooldownOnlyFallsWhenACooldownChanged) {
  struct Case {
    const char* what;
    const char* melee;
    double forced_after;
  };
  // In the first row an attack with a cooldown of 0.5 is already below the forced 1, but it
  // belongs to no power and nothing changes a cooldown, so the 1 stays. In the second, 2 - 0.5 =
  // 1.5 is still above it; in the third, 1 - 0.25 = 0.75 replaces it.
  const Case cases[] = {
      {"no cooldown change", R"({forced_cooldown = 1, attacks = {{cooldown = 0.5},
          {power_name = "p", damage_inc = 1}}})",
       1},
      {"a change above the forced cooldown", R"({forced_cooldown = 1, attacks = {
          {power_name = "p", cooldown = 2, cooldown_inc = -0.5}}})",
       1},
      {"a change below it", R"({forced_cooldown = 1, attacks = {
          {power_name = "p", cooldown = 1, cooldown_inc = -0.25}}})",
       0.75},
  };
  for (const Case& c : cases) {
    EntityPtr s = make("footman", std::string("{melee = ") + c.melee + "}");
    script_utils::soldier_power_upgrade(s.get(), "p");
    EXPECT_DOUBLE_EQ(*s->melee->forced_cooldown, c.forced_after) << c.what;
  }
  EntityPtr none = make("footman", R"({melee = {attacks = {
      {power_name = "p", cooldown = 1, cooldown_inc = -0.25}}}})");
  script_utils::soldier_power_upgrade(none.get(), "p");
  EXPECT_FALSE(none->melee->forced_cooldown) << "never set where there was none";
}

}  // namespace
