// The werewolf family with its own templates at both tick lengths: the lycan's damage hook and
// its transformation, the lycanthropy bite and moonrise, the werewolves' regeneration and the
// abomination's burst. The road is the test road (60 nodes along y = 100); the moon is a stand-in
// controller on the stage.
#include "all/scripts_werewolves.h"

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "all/components/lycanthropy.h"
#include "all/components/moon_controller.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts_enemy.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/templates.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zframe/battle_time.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/log_capture.h"

namespace {

using battle_test::Battle;
using battle_test::count_of;
using battle_test::first_of;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;

// Each test runs once per tick length. The usual flow is to insert units, set up a state, queue
// damage or a modifier, run a counted number of ticks and read the battle back. The tick counts
// are part of what is checked, because several effects take one tick to arm and another to show.
class WerewolfTest : public battle_test::RoadTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    // The real enemy, modifier and aura templates are loaded here, so the numbers in the tests are
    // those of the templates and change with them. The guard is a plain soldier with 300 hit
    // points, and its sprite faces left so that a werewolf made from it can be seen to copy the
    // facing.
    entity_db.load(std::vector<EntityDb::Module>{
        {EntityDb::ORDER_TEMPLATES, "all/templates", &register_templates}});
    register_template("guard", with_flags(R"({
      pos = v(0, 0), health = {hp_max = 300}, unit = {}, soldier = {}, vis = {flags = F_FRIEND},
      render = {sprites = {{flip_x = true}}}
    })"));
    // The moon aura comes with the moon's stages; here it is an aura that does nothing.
    register_template("moon_enemy_aura", "{pos = v(0, 0), aura = {}}");
    // Empty definitions under the sound ids the scripts may ask for, enough for a queued sound to
    // be recorded by its id.
    for (const char* id :
         {"HWWerewolfTransformation", "HWAbominationExplosion", "HWAlphaWolf", "DeathHuman"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
    // A freeze as the freeze modifiers mark theirs; the stun is set on the unit directly.
    register_template("mod_test_freeze", "{modifier = {type = 2}}");
  }

  // Seconds per tick. Durations are turned into tick counts by dividing by it: three seconds are
  // 90 ticks at 1/30 and 180 at 1/60.
  double tick() const { return GetParam(); }

  // Path, sub-path and node are set before the insert, and the position is taken from the same
  // node, so the unit starts where its path says it is.
  static EntityPtr enemy(Battle& b, const std::string& tpl, int ni = 10) {
    EntityPtr e = make(tpl);
    e->nav_path->pi = 1;
    e->nav_path->spi = 1;
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, 1, ni);
    b.insert(e);
    return e;
  }
  static EntityPtr guard(Battle& b, Point at, const std::string& extra = "{}") {
    return battle_test::insert_at(b, "guard", at, extra);
  }
  // The blow is put in the damage queue and takes effect when a later tick works through the
  // queue, so hit points are unchanged until the test runs one.
  static void hit(Battle& b, const EntityPtr& target, double value, uint32_t type) {
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->value = value;
    d->damage->damage_type = type;
    d->damage->target_id = target->id;
    script_utils::queue_damage(b.store.get(), d);
  }
  // Being frozen takes both parts: the stun count on the unit and a modifier that targets it. With
  // the stun alone a unit counts as stunned, which the regeneration test tells apart.
  static void freeze(Battle& b, const EntityPtr& target) {
    script_utils::stun_inc(target.get());
    EntityPtr m = make("mod_test_freeze");
    m->modifier->target_id = target->id;
    b.insert(m);
  }
  // The stage's moon, up or down.
  static void moon(Battle& b, bool up) {
    // The level and its controller are made on the first call and kept after that, so later calls
    // just switch the moon. A test that has not called this runs with no moon controller at all,
    // which the scripts must also cope with.
    if (!b.store->level) b.store->level = std::make_shared<Stage>();
    if (!b.store->level->moon_controller) {
      b.store->level->moon_controller = std::make_shared<Entity>();
      b.store->level->moon_controller->add<MoonController>();
    }
    b.store->level->moon_controller->get<MoonController>()->moon_active = up;
  }
  // Puts the modifier straight on the victim in place of a melee hit, so the outcome does not hang
  // on chance or on the biter reaching it. The modifier is returned so that a test can see whether
  // it stays or is removed.
  static EntityPtr bite(Battle& b, const EntityPtr& biter, const EntityPtr& bitten) {
    EntityPtr m = make("mod_lycanthropy");
    m->modifier->source_id = biter->id;
    m->modifier->target_id = bitten->id;
    b.insert(m);
    return m;
  }
};

INSTANTIATE_TEST_SUITE_P(Ticks, WerewolfTest, ::testing::Values(1.0 / 30, 1.0 / 60));

// ---- the lycan ------------------------------------------------------------------------------

TEST_P(WerewolfTest, TheLycanTurnsInsteadOfDyingUnlessStunnedFrozenEatenOrDisintegrated) {
  // The expected werewolf hit points are its maximum of 1100 less the damage taken, which is held
  // to 399 so that the lycan's 400 would keep one. A blow of 350 gives 750, and one of 1000 gives
  // 1100 - 399 = 701. Turning needs a quarter or less to be left: 300 leaves 100 and turns, 299
  // leaves 101 and does not.
  struct Case {
    const char* what;
    double value;
    uint32_t type;
    enum { NONE, STUNNED, FROZEN } state;
    std::optional<double> wolf_hp;  // none: it does not turn
    double lycan_hp_after;          // after the blow's tick
  };
  const Case cases[] = {
      {"a blow that leaves a quarter", 350, DAMAGE_TRUE, Case::NONE, 750, 400},
      {"a blow that would kill outright", 1000, DAMAGE_PHYSICAL, Case::NONE, 701, 400},
      {"the atomic bomb: 1000 times its hp, explosion", 400000, DAMAGE_EXPLOSION | DAMAGE_NO_SPAWNS,
       Case::NONE, 701, 400},
      {"a blow that leaves exactly a quarter", 300, DAMAGE_TRUE, Case::NONE, 800, 400},
      {"a blow that leaves more than a quarter", 299, DAMAGE_TRUE, Case::NONE, std::nullopt, 101},
      {"eaten", 0, DAMAGE_EAT, Case::NONE, std::nullopt, 0},
      {"disintegrated", 1000, DAMAGE_DISINTEGRATE | DAMAGE_TRUE, Case::NONE, std::nullopt, 0},
      {"stunned", 350, DAMAGE_TRUE, Case::STUNNED, std::nullopt, 50},
      {"frozen and killed", 1000, DAMAGE_TRUE, Case::FROZEN, std::nullopt, 0},
  };
  // A fresh battle for each case, since both the damage hook and the units are used up by the
  // blow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b({"mod_lifecycle", "main_script", "health"}, tick());
    EntityPtr lycan = enemy(b, "enemy_lycan");
    b.ticks(1);
    ASSERT_EQ(lycan->health->hp, 400);
    if (c.state == Case::STUNNED) script_utils::stun_inc(lycan.get());
    if (c.state == Case::FROZEN) freeze(b, lycan);
    // The state is in force a full tick before the blow, so the hook meets a unit that is already
    // stunned or frozen.
    b.ticks(1);
    hit(b, lycan, c.value, c.type);
    b.ticks(1);
    // A lycan that turns still has 400 here: the arming blow is swallowed and its damage is
    // carried over to the werewolf.
    EXPECT_EQ(lycan->health->hp, c.lycan_hp_after);
    EXPECT_EQ(count_of(b, "mod_lycanthropy"), c.wolf_hp ? 1 : 0);
    // Arming clears the hook, so a second blow cannot arm the change again. When the lycan does
    // not turn, the hook stays in place.
    EXPECT_EQ(static_cast<bool>(lycan->health->on_damage), !c.wolf_hp);
    b.ticks(1);
    EntityPtr wolf = first_of(b, "enemy_lycan_werewolf");
    ASSERT_EQ(static_cast<bool>(wolf), c.wolf_hp.has_value());
    // The remaining checks read the werewolf, so the cases that do not turn end here.
    if (!wolf) continue;
    // At the next tick: the alpha werewolf takes the lycan's place, its path and its gold.
    EXPECT_EQ(wolf->health->hp, c.wolf_hp);
    EXPECT_EQ(wolf->health->hp_max.value(), 1100);
    EXPECT_EQ(wolf->nav_path->pi, lycan->nav_path->pi);
    EXPECT_EQ(wolf->nav_path->ni, lycan->nav_path->ni);
    EXPECT_EQ(utils::pos_of(wolf), utils::pos_of(lycan));
    EXPECT_EQ(wolf->enemy->gold, 65);
    EXPECT_EQ(wolf->render->sprites[0].name, "raise");
    EXPECT_TRUE(utils::is_dead(lycan));
    // The bounty has moved to the werewolf, so the lycan's own is zero and the player is not paid
    // twice for one enemy.
    EXPECT_EQ(lycan->enemy->gold, 0);
    EXPECT_EQ(lycan->enemy->gold_bag, 0);
    ASSERT_TRUE(first_of(b, "mod_lycanthropy"));
    // The modifier is marked on the tick of the change and is gone from the battle one tick later.
    EXPECT_TRUE(first_of(b, "mod_lycanthropy")->pending_removal);
    b.ticks(1);
    EXPECT_EQ(count_of(b, "mod_lycanthropy"), 0);
    EXPECT_TRUE(b.has(wolf));
    EXPECT_EQ(wolf->health->hp, c.wolf_hp);
  }
}

// Once the first blow has armed the change, the hook is gone and further damage lands as on any
// unit. A scratch of 50 leaves 350 and the lycan still turns, while 1000 kills it before the
// modifier gets to act.
TEST_P(WerewolfTest, DamageBetweenTheArmingBlowAndTheTurnReachesTheLycan) {
  struct Case {
    const char* what;
    double later_blow;
    bool turns;
  };
  for (const Case& c : {Case{"a scratch", 50, true}, Case{"a killing blow", 1000, false}}) {
    SCOPED_TRACE(c.what);
    Battle b({"mod_lifecycle", "main_script", "health"}, tick());
    EntityPtr lycan = enemy(b, "enemy_lycan");
    b.ticks(1);
    // Records apply newest first: the arming blow, then the later one.
    hit(b, lycan, c.later_blow, DAMAGE_TRUE);
    // Queued last and so applied first: this is the blow that arms the change.
    hit(b, lycan, 350, DAMAGE_TRUE);
    b.ticks(1);
    EXPECT_EQ(lycan->health->hp, std::max(0.0, 400 - c.later_blow));
    b.ticks(2);
    EntityPtr wolf = first_of(b, "enemy_lycan_werewolf");
    ASSERT_EQ(static_cast<bool>(wolf), c.turns);
    // The werewolf's hit points were fixed by the arming blow.
    if (wolf) {
      EXPECT_EQ(wolf->health->hp, 750);
    }
    // True in both cases: the lycan is either killed by the later blow or replaced by its
    // werewolf.
    EXPECT_TRUE(utils::is_dead(lycan));
  }
}

// ---- the bite ---------------------------------------------------------------------------------

TEST_P(WerewolfTest, ABittenSoldierWaitsForTheMoonAndTurnsOnTheNearestRallyNode) {
  // The bitten soldier goes through three stages: no controller, a controller with the moon down,
  // and the moon up. Just the last one may turn it.
  Battle b({"mod_lifecycle", "main_script", "health"}, tick());
  EntityPtr alpha = enemy(b, "enemy_lycan_werewolf", 10);
  // Beside the road, nearest to node 21 of sub-path 2 (y = 120).
  EntityPtr soldier = guard(b, v(201, 135));
  b.ticks(1);
  EntityPtr m = bite(b, alpha, soldier);
  b.ticks(static_cast<int>(3 / tick()));
  // No moon: it waits and the soldier fights on.
  EXPECT_TRUE(b.has(m));
  EXPECT_FALSE(utils::is_dead(soldier));
  EXPECT_EQ(count_of(b, "enemy_werewolf"), 0);

  // The controller now exists with its moon down, a different path from having none, and the
  // modifier must wait here too.
  moon(b, false);
  b.ticks(5);
  EXPECT_EQ(count_of(b, "enemy_werewolf"), 0);
  moon(b, true);
  b.ticks(1);
  EntityPtr wolf = first_of(b, "enemy_werewolf");
  ASSERT_TRUE(wolf);
  EXPECT_EQ(wolf->nav_path->pi, 1);
  // The nearest node is searched over all sub-paths. Node 21 of sub-path 2 is at (200, 120), about
  // 15 away from the soldier, while sub-path 1 at y = 100 is 35 away.
  EXPECT_EQ(wolf->nav_path->spi, 2);
  EXPECT_EQ(wolf->nav_path->ni, 21);
  // The werewolf appears where the soldier stood and not on the node, which just tells it where to
  // join the road.
  EXPECT_EQ(utils::pos_of(wolf), v(201, 135));
  // A turned soldier is worth nothing, unlike the lycan's werewolf, which inherits a bounty.
  EXPECT_EQ(wolf->enemy->gold, 0);
  EXPECT_EQ(wolf->health->hp_max.value(),
            entity_db.get_template("enemy_werewolf")->health->hp_max.value());
  EXPECT_EQ(wolf->render->sprites[0].name, "raise");
  EXPECT_TRUE(wolf->render->sprites[0].flip_x);
  EXPECT_TRUE(m->pending_removal);
  EXPECT_EQ(battle_test::queued_sounds(), std::vector<std::string>{"HWWerewolfTransformation"});
  b.ticks(1);
  // The soldier's death shows one tick after the werewolf appears.
  EXPECT_TRUE(utils::is_dead(soldier));
  EXPECT_TRUE(b.has(wolf));
}

TEST_P(WerewolfTest, ASoldierWithNoRallyNodeToTurnOnStaysUnharmed) {
  LogCapture logs(scripts::enemy_scripts_logger());
  Battle b({"mod_lifecycle", "main_script", "health"}, tick());
  EntityPtr alpha = enemy(b, "enemy_lycan_werewolf", 10);
  EntityPtr soldier = guard(b, v(201, 135));
  b.ticks(1);
  // Open bounds close the whole of path 1 to rallying, so the search for a node finds none.
  path_db.add_invalid_range(1, std::nullopt, std::nullopt, NF_RALLY);
  EntityPtr m = bite(b, alpha, soldier);
  // The moon is up before the modifier first runs, so it tries to turn the soldier at once. It
  // must find its node before it kills anyone: on failure it logs, removes itself and leaves the
  // soldier alive.
  moon(b, true);
  b.ticks(3);
  EXPECT_EQ(count_of(b, "enemy_werewolf"), 0);
  EXPECT_FALSE(b.has(m));
  EXPECT_FALSE(utils::is_dead(soldier));
  EXPECT_TRUE(
      logs.has(fmt::sprintf("Could not find path to transform creature: %d (201,135)", soldier->id),
               "ERROR"));
}

// The modifier decides on its victim when it starts. The road has 60 nodes, so a biter on node 30
// has 30 left and still infects, while one on node 31 has 29 and does not.
TEST_P(WerewolfTest, BitesNearTheExitOnHeroesReinforcementsOrByMutedBitersNeverInfect) {
  struct Case {
    const char* what;
    int biter_ni;
    const char* soldier;
    bool biter_can_do_magic;
    bool infects;
  };
  const Case cases[] = {
      {"far from the exit", 10, "{}", true, true},
      {"30 nodes before the exit", 30, "{}", true, true},
      {"29 nodes before the exit", 31, "{}", true, false},
      {"a hero", 10, "{vis = {flags = F_HERO}}", true, false},
      {"a reinforcement, which bans lycanthropy", 10, "{vis = {bans = 1073741824}}", true, false},
      {"by a biter that may not use magic", 10, "{}", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b({"mod_lifecycle", "main_script", "health"}, tick());
    EntityPtr alpha = enemy(b, "enemy_lycan_werewolf", c.biter_ni);
    alpha->enemy->can_do_magic = c.biter_can_do_magic;
    EntityPtr soldier = guard(b, v(201, 135), c.soldier);
    b.ticks(1);
    // The biter may have walked on during the tick above, and the limit is exact to one node, so
    // its node is set again.
    alpha->nav_path->ni = c.biter_ni;
    EntityPtr m = bite(b, alpha, soldier);
    b.ticks(1);
    // With no moon an accepted bite just waits, so a modifier still present after one tick means
    // the soldier is infected.
    EXPECT_EQ(b.has(m), c.infects);
  }
  // Ties the number written in the reinforcement's ban above to the flag: if the flag changes,
  // this fails and that case needs the new value.
  EXPECT_EQ(F_LYCAN, 1073741824u);
}

// ---- regeneration -----------------------------------------------------------------------------

TEST_P(WerewolfTest, WerewolvesHealEveryQuarterSecondMoreUnderTheMoonButNotWhileFrozen) {
  // The heal is the amount per beat. The moon adds 4 to the werewolf's 2 and 8 to the lycan
  // werewolf's 4. A stun alone leaves the healing as it is; a freeze stops it.
  struct Case {
    const char* tpl;
    bool moon_bonus;
    enum { NONE, STUNNED, FROZEN } state;
    double heal;
  };
  const Case cases[] = {
      {"enemy_werewolf", false, Case::NONE, 2},    {"enemy_lycan_werewolf", false, Case::NONE, 4},
      {"enemy_werewolf", true, Case::NONE, 6},     {"enemy_lycan_werewolf", true, Case::NONE, 12},
      {"enemy_werewolf", false, Case::STUNNED, 2}, {"enemy_werewolf", false, Case::FROZEN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tpl) + (c.moon_bonus ? " under the moon" : ""));
    Battle b({"mod_lifecycle", "main_script", "health"}, tick());
    EntityPtr wolf = enemy(b, c.tpl);
    // What the moon aura adds to the heal while the moon is up.
    if (c.moon_bonus) wolf->regen->health += *wolf->moon->regen_hp;
    // Far below the maximum, so the cap cannot hide a heal.
    wolf->health->hp = 100;
    b.ticks(1);
    EntityPtr aura = first_of(b, "werewolf_regen_aura");
    ASSERT_TRUE(aura);
    ASSERT_EQ(aura->aura->source_id, std::optional<int>(wolf->id));
    if (c.state != Case::NONE) script_utils::stun_inc(wolf.get());
    if (c.state == Case::FROZEN) freeze(b, wolf);

    // The heals come on the first tick at which a quarter second has passed since the last.
    double last = b.store->tick_ts;
    double expected = 100;
    for (int i = 0; i < static_cast<int>(2 / tick()); ++i) {
      b.ticks(1);
      // Each wait counts from the tick of the last heal, so lateness adds up. At 1/30 a quarter
      // second is 7.5 ticks, so heals come every 8 ticks.
      if (zframe::time_reached(b.store->tick_ts - last, 0.25)) {
        last = b.store->tick_ts;
        expected += c.heal;
      }
      ASSERT_EQ(wolf->health->hp, expected) << b.store->tick;
    }
    // Guards against a loop that expected no heals: 60 ticks at 1/30 hold seven waits of 8 ticks,
    // so a heal of 2 must reach at least 114.
    EXPECT_GE(expected, c.heal == 0 ? 100 : 100 + 7 * c.heal);
  }
}

TEST_P(WerewolfTest, RegenerationStopsAtFullHealthAndEndsWithItsWerewolf) {
  Battle b({"mod_lifecycle", "main_script", "health"}, tick());
  EntityPtr wolf = enemy(b, "enemy_werewolf");
  // One short of full, while a beat heals 2, so the first heal would overshoot if it were not
  // capped.
  wolf->health->hp = wolf->health->hp_max.value() - 1;
  b.ticks(static_cast<int>(1 / tick()));
  EXPECT_EQ(wolf->health->hp, wolf->health->hp_max.value());
  EntityPtr aura = first_of(b, "werewolf_regen_aura");
  ASSERT_TRUE(aura);
  hit(b, wolf, 100000, DAMAGE_TRUE);
  b.ticks(3);
  EXPECT_FALSE(b.has(aura));
}

// ---- the abomination's burst --------------------------------------------------------------------

TEST_P(WerewolfTest, TheAbominationBurstsOnSoldiersAThirdOfASecondAfterItsDeath) {
  struct Case {
    const char* what;
    uint32_t type;
    bool bursts;
  };
  const Case cases[] = {
      {"killed", DAMAGE_TRUE, true},
      {"eaten", DAMAGE_EAT, false},
      {"killed by damage without death spawns (the atomic bomb)",
       DAMAGE_EXPLOSION | DAMAGE_NO_SPAWNS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b({"mod_lifecycle", "main_script", "health"}, tick());
    // Held on node 31, at (300, 100), so it dies where it stands.
    EntityPtr abomination = enemy(b, "enemy_abomination", 31);
    // The stun keeps it from walking off its node, since the guards are placed by their distance
    // from it.
    script_utils::stun_inc(abomination.get());
    // The four guards bracket a reach that is wider than it is high: 90 to the side is hit and 101
    // is not, 68 up is hit and 72 is not.
    EntityPtr near = guard(b, v(390, 100));
    EntityPtr above = guard(b, v(300, 168));
    EntityPtr too_high = guard(b, v(300, 172));
    EntityPtr too_far = guard(b, v(401, 100));
    b.ticks(1);
    hit(b, abomination, 1e6, c.type);
    // The burst comes by the abomination's death spawn, dropped where it died.
    int n = 0;
    // The limit of 30 ticks ends the wait in the cases where no burst comes.
    while (!first_of(b, "abomination_explosion_aura") && n < 30) {
      b.ticks(1);
      ++n;
    }
    EntityPtr aura = first_of(b, "abomination_explosion_aura");
    ASSERT_EQ(static_cast<bool>(aura), c.bursts);
    if (!aura) continue;
    EXPECT_EQ(utils::pos_of(aura), v(300, 100));
    // The aura takes its start time on its first run, so the clock is read after one more tick.
    b.ticks(1);
    const double start = b.store->tick_ts;
    while (b.has(aura) && !aura->pending_removal) {
      // Until the wait is over the queue may hold nothing but the blow on the abomination itself;
      // damage to a guard here would mean an early burst.
      ASSERT_TRUE(b.store->damage_queue.empty() ||
                  b.store->damage_queue.back()->damage->target_id == abomination->id);
      b.ticks(1);
    }
    // The wait ends on the first tick a third of a second after the aura's first run.
    EXPECT_GE(b.store->tick_ts - start, 10.0 / 30);
    EXPECT_LT(b.store->tick_ts - start, 10.0 / 30 + tick());
    std::vector<int> hit_ids;
    for (const EntityPtr& d : b.store->damage_queue) {
      if (d->damage->source_id != std::optional<int>(aura->id)) continue;
      EXPECT_EQ(d->damage->value, 250);
      EXPECT_EQ(d->damage->damage_type, DAMAGE_TRUE);
      hit_ids.push_back(d->damage->target_id.value_or(0));
    }
    // The order of the hits does not matter, so the ids are sorted to match the expected list,
    // where the guard created first comes first.
    std::sort(hit_ids.begin(), hit_ids.end());
    EXPECT_EQ(hit_ids, (std::vector<int>{near->id, above->id}));
    // The burst is still queued when the aura is marked for removal. One more tick applies it: 300
    // - 250 = 50.
    b.ticks(1);
    EXPECT_EQ(near->health->hp, 50);
    EXPECT_EQ(too_far->health->hp, 300);
    EXPECT_EQ(too_high->health->hp, 300);
  }
}

}  // namespace
