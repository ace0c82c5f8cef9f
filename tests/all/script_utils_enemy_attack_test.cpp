// Enemy blows, shots, the stun step, taunts and spawner rounds, driven tick by tick on a small
// store: a road of nodes 10 apart along y = 100 on land, a grunt on it and soldiers next to it,
// the render system counting animation runs, the routines resumed once per tick the way an
// enemy's update coroutine resumes them.
#include "all/script_utils_enemy_attack.h"
#include "all/components/taunt_bubble.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "constants.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/enemy_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;

// Tick length that the tolerances assume where a Battle is built without one. A routine acts on
// the first resume at or after a due time, so an event may come up to one tick late; the extra
// 1e-9 next to it absorbs rounding.
constexpr double TL = 1.0 / 30;

using battle_test::all_of;
using battle_test::count_of;
using battle_test::drive;
using battle_test::with_flags;

// Shared stage for the blow, shot, stun and taunt tests: animations, sounds and templates. A test
// adds a grunt and soldiers, adjusts the attack by hand, then drives one routine and inspects the
// damage queue, the entities created and the sprite's animation.
class EnemyAttackTest : public enemy_road_test::EnemyRoadTest {
 public:
  // The base set-up runs first, since what follows builds on the stage it prepares. A fixture
  // derived from this one has to keep the same order.
  void SetUp() override {
    EnemyRoadTest::SetUp();
    // Half a second of attack and shot, a fifth of a second of series start and end.
    load_animations({{"grunt_walk", "grunt", 10},
                     {"grunt_idle", "grunt", 10},
                     {"grunt_attack", "grunt", 15},
                     {"grunt_attack2", "grunt", 15},
                     {"grunt_shoot", "grunt", 15},
                     {"grunt_series_start", "grunt", 6},
                     {"grunt_series", "grunt", 15},
                     {"grunt_series_end", "grunt", 6}});
    define_sounds({"snd_swing", "snd_hit", "snd_shot"});

    // Damage travels as an entity: the tests read damage_queue[i]->damage, so a bare template with
    // that component has to be registered.
    register_template("damage", "{damage = {}}");
    // The grunt stands on node 11, which lies at x = (11 - 1) x 10 = 100. Its single attack hits
    // for exactly 3, as minimum and maximum are equal, so the damage checks need no allowance for
    // a random draw.
    register_template("grunt", with_flags(R"({
      pos = v(100, 100), motion = {max_speed = 30}, nav_path = {pi = 1, spi = 1, ni = 11},
      health = {hp = 10}, unit = {}, enemy = {}, vis = {flags = F_ENEMY},
      render = {sprites = {{prefix = "grunt", name = "idle"}}},
      melee = {attacks = {{type = "melee", cooldown = 1, hit_time = 0.2, damage_min = 3,
                           damage_max = 3, animation = "attack", dodge_time = 0.1}}, order = {1}}
    })"));
    // Stands 20 px to the left of the grunt, so a grunt that fights it faces left and mirrors its
    // x offsets. With 50 hp it outlasts the few blows of 3 that a test deals.
    register_template("footman", with_flags(R"({
      pos = v(80, 100), motion = {max_speed = 60}, health = {hp = 50}, unit = {},
      soldier = {}, vis = {flags = F_FRIEND}
    })"));
    register_template("arrow", R"({pos = v(0, 0), bullet = {}})");
    register_template("fx_hit", R"({pos = v(0, 0), render = {sprites = {{name = "hit"}}}})");
    register_template("decal_hit", R"({pos = v(0, 0), render = {sprites = {{name = "hit"}}}})");
    register_template("mod_bleed", R"({pos = v(0, 0), modifier = {}})");
  }

};

// ---- melee selection ------------------------------------------------------------------------

TEST_F(EnemyAttackTest, SharedCooldownAttacksPickByTheTargetsFlagsAndRestartTogether) {
  // Both share melee.cooldown 1.5; the first (rarer, so tried first) is banned for heroes.
  for (bool hero : {true, false}) {
    // The render system is listed because a blow waits for animation runs, and that system counts
    // them.
    Battle b({"render"});
    EntityPtr e = add(b, "grunt");
    EntityPtr s = add(b, "footman", hero ? "{vis = {flags = F_HERO}}" : "{}");
    block(*e, *s);
    e->melee->cooldown = 1.5;
    Attack first = e->melee->attacks[0];
    first.shared_cooldown = true;
    first.vis_bans = F_HERO;
    // Just below 1, so that attack_order puts this attack ahead of the second, which keeps the
    // template's chance, while a draw in [0, 1) still passes it all but about once in a million.
    first.chance = 0.999999;
    first.damage_min = first.damage_max = 7;
    Attack second = e->melee->attacks[0];
    second.shared_cooldown = true;
    second.damage_min = second.damage_max = 2;
    e->melee->attacks = {first, second};
    e->melee->order = utils::attack_order(e->melee->attacks);
    ASSERT_EQ(e->melee->order, (std::vector<int>{1, 2}));
    // Two seconds ago against a shared cooldown of 1.5, so both attacks are ready when the routine
    // looks.
    for (Attack& a : e->melee->attacks) a.ts = b.store->tick_ts - 2;

    // Taken before the routine runs: a cooldown restarts at the moment of selection, not when the
    // animation ends, and the ts checks below compare with this stamp.
    const double now = b.store->tick_ts;
    zcore::Co<bool> co = script_utils::y_enemy_melee_attacks(b.store.get(), e.get(), s);
    drive(b, co);
    EXPECT_EQ(co.result(), true) << hero;
    // A hero is banned by the first attack's vis_bans, so the choice falls through to the second
    // and its damage of 2. A plain footman takes the first one's 7.
    EXPECT_EQ(damage_values_to(b, *s), std::vector<double>{hero ? 2.0 : 7.0}) << hero;
    EXPECT_EQ(e->melee->attacks[0].ts, now) << hero;
    // Just one of the two attacks was used, yet both carry the new stamp. If the unused one kept
    // its old ts, it could strike straight after and the shared cooldown would mean nothing.
    EXPECT_EQ(e->melee->attacks[1].ts, now) << hero;
    EXPECT_EQ(e->render->sprites[0].name, "idle") << hero;
  }
}

// Two attacks with separate cooldowns: the first is ready but fails its roll, the second is still
// cooling. The failed roll costs the first its cooldown, so it is not rolled again on the next
// tick, and the second is left as it was.
TEST_F(EnemyAttackTest, AFailedChanceRollRestartsOnlyItsOwnCooldown) {
  Battle b({"render"});
  EntityPtr e = add(b, "grunt");
  EntityPtr s = add(b, "footman");
  block(*e, *s);
  Attack never = e->melee->attacks[0];
  never.chance = 0;  // a draw in [0, 1) is never below 0
  Attack cooling = e->melee->attacks[0];
  // Only 2 s have passed since its ts, short of 5, so this attack cannot stand in for the one that
  // failed its roll.
  cooling.cooldown = 5;
  e->melee->attacks = {never, cooling};
  e->melee->order = {1, 2};
  const double before = b.store->tick_ts - 2;
  e->melee->attacks[0].ts = before;
  e->melee->attacks[1].ts = before;
  zcore::Co<bool> co = script_utils::y_enemy_melee_attacks(b.store.get(), e.get(), s);
  // No yield at all: with nothing selected the routine ends within its first resume. The clock has
  // therefore not moved, and the failed attack's ts can be compared with the current tick_ts.
  EXPECT_EQ(drive(b, co), 0);
  EXPECT_EQ(co.result(), true);
  EXPECT_EQ(e->melee->attacks[0].ts, b.store->tick_ts);
  EXPECT_EQ(e->melee->attacks[1].ts, before);
  EXPECT_TRUE(b.store->damage_queue.empty());
}

// Runs at 30 and at 60 ticks per second, because the hit time is counted in seconds from the
// selection and must not depend on the tick length.
TEST_F(EnemyAttackTest, ABlowLandsAtItsHitTimeFromSelectionScaledAndRoundedUp) {
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle b({"render"}, tl);
    // The factor sits on the unit and scales its attack: 1.5 x 3 = 4.5, which is rounded up to 5.
    // The track_kills component is what makes the damage carry that flag.
    EntityPtr e = add(b, "grunt", "{unit = {damage_factor = 1.5}, track_kills = {}}");
    EntityPtr s = add(b, "footman");
    block(*e, *s);
    Attack& a = e->melee->attacks[0];
    a.ts = b.store->tick_ts - 2;
    a.mod = "mod_bleed";
    a.sound = "snd_swing";
    a.sound_hit = "snd_hit";
    const double start = b.store->tick_ts;
    std::optional<double> landed;
    zcore::Co<bool> co = script_utils::y_enemy_melee_attacks(b.store.get(), e.get(), s);
    // The probe keeps the first stamp at which the queue was not empty; later ticks leave it
    // alone.
    drive(b, co, 600, [&](int) {
      if (!landed && !b.store->damage_queue.empty()) landed = b.store->tick_ts;
    });
    // Checked before the optional is read. With ticks of 1/30 s the accepted window runs from 0.2
    // to about 0.267 s after the selection.
    ASSERT_TRUE(landed) << tl;
    // Queued on the first resume at least 0.2 s after selection (seen after the next tick).
    EXPECT_NEAR(*landed - start, 0.2 + tl, tl + 1e-9) << tl;
    ASSERT_EQ(b.store->damage_queue.size(), 1u);
    const Damage& d = *b.store->damage_queue[0]->damage;
    EXPECT_EQ(d.value, 5);  // ceil(1.5 x 3)
    EXPECT_TRUE(d.track_kills);
    EXPECT_EQ(d.source_id, e->id);
    EXPECT_EQ(count_of(b, "mod_bleed"), 1);
    // The modifier is a separate entity that ties the two fighters together by id: the soldier as
    // target, the grunt as source.
    const EntityPtr mod = all_of(b, "mod_bleed").front();
    EXPECT_EQ(mod->modifier->target_id, s->id);
    EXPECT_EQ(mod->modifier->source_id, e->id);
    EXPECT_EQ(co.result(), true);
  }
}

// Whether a blow hurts is settled when it lands, not when it is chosen. Each case changes one
// thing after the block is set up and then counts the damage queued.
TEST_F(EnemyAttackTest, ABlowOnASoldierThatLeftTheBlockersOrDodgedDoesNoDamage) {
  struct Case {
    const char* what;
    std::function<void(Entity& e, Entity& s)> setup;
    bool damaged;
  };
  const Case cases[] = {
      {"plain", nullptr, true},
      {"the block dropped", [](Entity& e, Entity&) { e.enemy->blockers.clear(); }, false},
      {"a dodge that succeeds",
       [](Entity&, Entity& s) {
         // The footman template has no dodge component, so a case that needs one adds it first;
         // without it there is nothing to set a chance on.
         entity_db.add_comps(&s, {"dodge"});
         s.dodge->chance = 1;
       },
       false},
      {"a dodge that fails",
       [](Entity&, Entity& s) {
         entity_db.add_comps(&s, {"dodge"});
         // A draw in [0, 1) cannot fall below a negative chance, so the dodge is rolled and fails.
         s.dodge->chance = -1;
       },
       true},
      {"instakill", [](Entity& e, Entity&) { e.melee->attacks[0].instakill = true; }, true},
      {"no damage fields",
       [](Entity& e, Entity&) {
         // With neither bound set the blow still plays but has no amount to deal, so nothing is
         // queued.
         e.melee->attacks[0].damage_min.reset();
         e.melee->attacks[0].damage_max.reset();
       },
       false},
  };
  for (const Case& c : cases) {
    Battle b({"render"});
    EntityPtr e = add(b, "grunt");
    EntityPtr s = add(b, "footman");
    block(*e, *s);
    // The store's clock starts near 0, so a ts of -10 leaves about 10 s behind it, far beyond the
    // cooldown of 1: the attack is ready at once.
    e->melee->attacks[0].ts = -10;
    // The plain case has no set-up, and calling an empty std::function would throw.
    if (c.setup) c.setup(*e, *s);
    zcore::Co<bool> co = script_utils::y_enemy_melee_attacks(b.store.get(), e.get(), s);
    drive(b, co);
    EXPECT_EQ(b.store->damage_queue.size(), c.damaged ? 1u : 0u) << c.what;
    if (e->melee->attacks[0].instakill) {
      // An instant kill is told by its damage type; the amount in the damage entity is not what
      // matters here.
      EXPECT_EQ(b.store->damage_queue[0]->damage->damage_type, DAMAGE_INSTAKILL) << c.what;
    }
  }
}

TEST_F(EnemyAttackTest, TheTargetRollsItsDodgeItsOwnTimeBeforeEachHit) {
  Battle b({"render"});
  EntityPtr e = add(b, "grunt");
  EntityPtr s = add(b, "footman");
  block(*e, *s);
  entity_db.add_comps(s.get(), {"dodge"});
  s->dodge->chance = 1;
  s->dodge->time_before_hit = 0.2;
  Attack& a = e->melee->attacks[0];
  // Cleared so that the list below is the sole statement of when the blow hits.
  a.hit_time.reset();
  a.hit_times = std::vector<double>{0.5, 0.9};
  a.ts = -10;
  const double start = b.store->tick_ts;
  std::vector<double> rolled_at;
  zcore::Co<bool> co = script_utils::y_enemy_melee_attacks(b.store.get(), e.get(), s);
  // Stepped by hand instead of with drive, so that the flag is read right after the resume that
  // set it, before the clock moves on.
  while (co.resume()) {
    if (s->dodge->active) {
      rolled_at.push_back(b.store->tick_ts - start);
      // If the flag stayed set, every later pass of this loop would record it again and the second
      // roll could not be told from the first.
      s->dodge->active = false;  // the soldier's script reacts
    }
    b.ticks(1);
  }
  ASSERT_EQ(rolled_at.size(), 2u);
  EXPECT_NEAR(rolled_at[0], 0.3, TL + 1e-9);
  EXPECT_NEAR(rolled_at[1], 0.7, TL + 1e-9);
  // Both rolls succeed with a chance of 1, so neither hit hurts the soldier.
  EXPECT_TRUE(b.store->damage_queue.empty());
}

// ---- area blows -----------------------------------------------------------------------------

TEST_F(EnemyAttackTest, AnAreaBlowCountsADodgingTargetAmongItsVictims) {
  // The count limits how many targets the blow picks, and a target that dodges still uses up its
  // place. With a limit of 2 and soldier 1 dodging, soldier 2 is hurt and soldier 3 is not moved
  // up to fill the gap.
  struct Case {
    const char* what;
    std::optional<int> count;
    bool target_dodges;
    std::vector<int> hit;  // which of the three soldiers (1..3, in id order) take damage
  };
  const Case cases[] = {
      {"no limit", std::nullopt, false, {1, 2, 3}},
      {"two, none dodging", 2, false, {1, 2}},
      {"two, the first dodging", 2, true, {2}},
      {"no limit, the first dodging", std::nullopt, true, {2, 3}},
  };
  for (const Case& c : cases) {
    Battle b({"render"});
    EntityPtr e = add(b, "grunt");
    // All three are within the radius of 40: the first is 20 px from the grunt, the others about
    // 11 px. They are added in turn, so their ids follow the numbers used in the hit lists.
    std::vector<EntityPtr> soldiers = {add(b, "footman", "{pos = v(80, 100)}"),
                                       add(b, "footman", "{pos = v(90, 105)}"),
                                       add(b, "footman", "{pos = v(110, 95)}")};
    // Out of reach, and one that the attack cannot see.
    add(b, "footman", "{pos = v(200, 100)}");
    // It stands on the grunt's own position, well inside the radius, so the attack's ban on
    // F_FLYING is what spares it. The footman at x = 200 is 100 px away and is spared by distance.
    add(b, "footman", "{pos = v(100, 100), vis = {flags = F_FLYING}}");
    block(*e, *soldiers[0]);
    if (c.target_dodges) {
      entity_db.add_comps(soldiers[0].get(), {"dodge"});
      soldiers[0]->dodge->chance = 1;
    }
    Attack& a = e->melee->attacks[0];
    a.type = "area";
    a.damage_radius = 40;
    a.vis_bans = F_FLYING;
    a.count = c.count;
    a.ts = -10;
    zcore::Co<bool> co = script_utils::y_enemy_melee_attacks(b.store.get(), e.get(), soldiers[0]);
    drive(b, co);
    std::vector<int> hit;
    for (int k = 0; k < 3; ++k) {
      if (!damage_to(b, *soldiers[static_cast<size_t>(k)]).empty()) hit.push_back(k + 1);
    }
    EXPECT_EQ(hit, c.hit) << c.what;
    // The total shows that the soldiers outside the three, the distant one and the flyer, took
    // nothing.
    EXPECT_EQ(b.store->damage_queue.size(), c.hit.size()) << c.what;
  }
}

// ---- interruptions --------------------------------------------------------------------------

TEST_F(EnemyAttackTest, AStunDuringTheWindUpOrTheFollowThroughEndsTheBlow) {
  // At 30 ticks per second the hit at 0.2 s comes about 6 ticks in, so tick 3 interrupts before it
  // and tick 10 after it. A late interruption still makes the result false, though the damage is
  // already queued.
  struct Case {
    const char* what;
    int stun_at_tick;  // 3: before the hit at 0.2 s; 10: after it
    bool ignore_stun;
    bool dodge_active;
    bool result;
    size_t damage;
  };
  const Case cases[] = {
      {"stunned in the wind-up", 3, false, false, false, 0},
      {"stunned in the follow-through", 10, false, false, false, 1},
      {"a blow that ignores stuns", 3, true, false, true, 1},
      {"its own dodge in the wind-up", 3, false, true, false, 0},
  };
  for (const Case& c : cases) {
    Battle b({"render"});
    EntityPtr e = add(b, "grunt");
    EntityPtr s = add(b, "footman");
    block(*e, *s);
    e->melee->attacks[0].ts = -10;
    e->melee->attacks[0].ignore_stun = c.ignore_stun;
    // This is the enemy's own dodge, not the soldier's: once active it breaks off the enemy's
    // attack just as a stun does.
    if (c.dodge_active) entity_db.add_comps(e.get(), {"dodge"});
    zcore::Co<bool> co = script_utils::y_enemy_melee_attacks(b.store.get(), e.get(), s);
    drive(b, co, 600, [&](int tick) {
      if (tick != c.stun_at_tick) return;
      if (c.dodge_active) {
        e->dodge->active = true;
      } else {
        e->unit->is_stunned = true;
      }
    });
    EXPECT_EQ(co.result(), c.result) << c.what;
    EXPECT_EQ(b.store->damage_queue.size(), c.damage) << c.what;
  }
}

TEST_F(EnemyAttackTest, TheHitEffectCanShowOnceWhileTheDecalShowsAtEveryHit) {
  // The effect and decal sprites are named hit, for which this fixture loads no animation, so the
  // animation_db error that follows from it is declared as expected.
  test_log::FixtureGap gap({"animation_db.ERROR"});
  for (bool once : {true, false}) {
    Battle b({"render"});
    EntityPtr e = add(b, "grunt");
    EntityPtr s = add(b, "footman");  // on the left: the grunt faces left
    block(*e, *s);
    Attack& a = e->melee->attacks[0];
    a.hit_time.reset();
    // Three hits in one swing of half a second: the effect appears once or three times depending
    // on hit_fx_once, while the decal and the damage come with each hit.
    a.hit_times = std::vector<double>{0.1, 0.2, 0.3};
    a.hit_offset = v(10, 5);
    a.hit_fx = "fx_hit";
    a.hit_fx_offset = v(4, 0);
    a.hit_fx_flip = true;
    a.hit_fx_once = once;
    a.hit_decal = "decal_hit";
    a.ts = -10;
    zcore::Co<bool> co = script_utils::y_enemy_melee_attacks(b.store.get(), e.get(), s);
    drive(b, co);
    EXPECT_EQ(count_of(b, "fx_hit"), once ? 1 : 3);
    EXPECT_EQ(count_of(b, "decal_hit"), 3);
    EXPECT_EQ(damage_to(b, *s).size(), 3u);
    const EntityPtr fx = all_of(b, "fx_hit").front();
    // Facing left mirrors both x offsets: 100 - 10 - 4 = 86. The y offsets are added as they are:
    // 100 + 5 + 0 = 105.
    EXPECT_EQ(fx->pos->x, 100 - 10 - 4);
    EXPECT_EQ(fx->pos->y, 105);
    EXPECT_TRUE(fx->render->sprites[0].flip_x);
    const EntityPtr decal = all_of(b, "decal_hit").front();
    // The decal uses the hit offset alone, 100 - 10 = 90; the effect's extra 4 px does not apply
    // to it.
    EXPECT_EQ(decal->pos->x, 90);
  }
}

// ---- shots ----------------------------------------------------------------------------------

class EnemyShotTest : public EnemyAttackTest {
 public:
  // A plain single shot, returned by value so that each test can alter its own copy. The F_RANGED
  // flag lets a soldier refuse it through its bans, and the start offset is measured from the
  // archer's position.
  static Attack shot() {
    Attack a;
    a.type = "bullet";
    a.bullet = "arrow";
    a.animation = "shoot";
    a.shoot_time = 0.2;
    a.cooldown = 1;
    a.max_range = 200;
    a.vis_flags = F_RANGED;
    a.bullet_start_offset = std::vector<Point>{v(6, 20)};
    return a;
  }
  static EntityPtr archer(Battle& b, Attack a) {
    EntityPtr e = add(b, "grunt");
    entity_db.add_comps(e.get(), {"ranged"});
    // The list and the order are replaced together: order holds indices counted from 1, and an
    // index past the end of the list would name no attack.
    e->ranged->attacks = {a};
    e->ranged->order = {1};
    return e;
  }
};

// The target is tested again when the shot is due. One that can no longer be seen gets no arrow,
// but the animation still plays out and the attack still reports true.
TEST_F(EnemyShotTest, ASingleShotFiresAtItsShootTimeUnlessTheTargetTurnedInvisible) {
  for (bool invisible : {false, true}) {
    Battle b({"render"});
    Attack a = shot();
    a.damage_factor = 0.5;
    a.ts = -10;
    EntityPtr e = archer(b, a);
    EntityPtr s = add(b, "footman", "{pos = v(150, 100), unit = {hit_offset = v(0, 12)}}");
    zcore::Co<bool> co = script_utils::y_enemy_range_attacks(b.store.get(), e.get(), s);
    bool played = false;
    drive(b, co, 600, [&](int tick) {
      // Tick 2 lies after the selection and before the shot at 0.2 s, about tick 6. The ban meets
      // the attack's own F_RANGED flag, which makes the soldier invalid as a target.
      if (tick == 2 && invisible) s->vis->bans = F_RANGED;
      played = played || e->render->sprites[0].name == "shoot";
    });
    EXPECT_EQ(co.result(), true) << invisible;
    EXPECT_TRUE(played) << invisible;
    EXPECT_EQ(count_of(b, "arrow"), invisible ? 0 : 1) << invisible;
    if (invisible) continue;
    const Bullet& bl = *all_of(b, "arrow").front()->bullet;
    // The target is on the right, so the start offset is not mirrored: 100 + 6 = 106 and 100 + 20
    // = 120. The arrow aims at the soldier's hit_offset, 100 + 12 = 112.
    EXPECT_EQ(bl.from, v(106, 120));
    EXPECT_EQ(bl.to, v(150, 112));
    EXPECT_EQ(bl.target_id, s->id);
    EXPECT_EQ(bl.damage_factor, 0.5);
    // A single shot leaves the bullet without a source, unlike the looped series, whose bullets
    // name the archer.
    EXPECT_FALSE(bl.source_id);
    EXPECT_EQ(e->render->sprites[0].name, "idle");
  }
}

// The result tells whether a bullet was fired, not whether the series was completed: a stun after
// the first one still gives true. A stunned archer plays the end animation, whereas a dead one
// stops where it is.
TEST_F(EnemyShotTest, ALoopedSeriesFiresEachLoopAndEndsWithItsEndAnimation) {
  struct Case {
    const char* what;
    // A negative value is a marker: the interruption then waits until the first arrow exists,
    // whatever tick that is.
    int stun_at_tick;  // 0: never
    bool kill;
    bool result;
    int bullets;
    const char* last_animation;
  };
  const Case cases[] = {
      {"two loops", 0, false, true, 2, "series_end"},
      // The start takes 6 ticks; the first shot comes 0.2 s into the first loop.
      {"stunned before the first bullet", 8, false, false, 0, "series_end"},
      {"stunned after the first bullet", -1, false, true, 1, "series_end"},
      {"killed before the first bullet", 8, true, false, 0, "series"},
  };
  for (const Case& c : cases) {
    Battle b({"render"});
    Attack a = shot();
    a.loops = 2;
    // Start, loop and end. The start is played once, the middle one for each of the two loops with
    // one shot in it, and the end after the last loop or a stun.
    a.animations = std::vector<std::string>{"series_start", "series", "series_end"};
    a.sound = "snd_shot";
    a.ts = -10;
    EntityPtr e = archer(b, a);
    EntityPtr s = add(b, "footman", "{pos = v(150, 100)}");
    zcore::Co<bool> co = script_utils::y_enemy_range_attacks(b.store.get(), e.get(), s);
    drive(b, co, 600, [&](int tick) {
      // For tick 8 the start's 6 ticks are over and the first shot, due about 6 ticks into the
      // loop, has not come, so no arrow has been fired yet.
      const bool now = c.stun_at_tick < 0 ? count_of(b, "arrow") == 1 : tick == c.stun_at_tick;
      if (!now) return;
      if (c.kill) {
        e->health->dead = true;
      } else {
        e->unit->is_stunned = true;
      }
    });
    EXPECT_EQ(co.result(), c.result) << c.what;
    EXPECT_EQ(count_of(b, "arrow"), c.bullets) << c.what;
    EXPECT_EQ(e->render->sprites[0].name, c.last_animation) << c.what;
    for (const EntityPtr& bl : all_of(b, "arrow")) {
      EXPECT_EQ(bl->bullet->source_id, e->id) << c.what;
    }
  }
}

// An attack that is not selected yields no arrow, yet the routine still reports true, since
// nothing was interrupted.
TEST_F(EnemyShotTest, RangedSelectionHonoursCooldownsSyncAndSharedTimers) {
  struct Case {
    const char* what;
    double since;  // seconds since the attack's ts
    bool sync_animation, sync_flag;
    // With 2 s gone the attack's own cooldown of 1 is over, but the shared 3 is not, so neither
    // attack may fire.
    std::optional<double> shared;  // ranged.cooldown, with both attacks sharing it
    int bullets;
  };
  const Case cases[] = {
      {"ready", 2, false, false, std::nullopt, 1},
      {"cooling", 0.5, false, false, std::nullopt, 0},
      {"waiting for the sync flag", 2, true, false, std::nullopt, 0},
      {"synced", 2, true, true, std::nullopt, 1},
      {"the shared cooldown rules", 2, false, false, 3.0, 0},
  };
  for (const Case& c : cases) {
    Battle b({"render"});
    Attack a = shot();
    a.sync_animation = c.sync_animation;
    EntityPtr e = archer(b, a);
    e->ranged->attacks[0].ts = b.store->tick_ts - c.since;
    if (c.shared) {
      e->ranged->cooldown = *c.shared;
      e->ranged->attacks[0].shared_cooldown = true;
      // A copy, so both attacks share the flag, the ts and the range; the group's cooldown is the
      // one thing that can hold them back.
      Attack other = e->ranged->attacks[0];
      e->ranged->attacks.push_back(other);
      e->ranged->order = {1, 2};
    }
    EntityPtr s = add(b, "footman", "{pos = v(150, 100)}");
    // Set again once the soldier has been added, so that the time since the last shot is measured
    // on the clock the routine will see.
    e->ranged->attacks[0].ts = b.store->tick_ts - c.since;
    e->render->sprites[0].sync_flag = c.sync_flag;  // the render system writes it every tick
    zcore::Co<bool> co = script_utils::y_enemy_range_attacks(b.store.get(), e.get(), s);
    drive(b, co);
    EXPECT_EQ(co.result(), true) << c.what;
    EXPECT_EQ(count_of(b, "arrow"), c.bullets) << c.what;
  }
}

// ---- the cycle and the stun step ------------------------------------------------------------

TEST_F(EnemyAttackTest, OneTurnFightsTheBlockerUntilItDiesThenReportsTrue) {
  Battle b({"render"});
  EntityPtr e = add(b, "grunt");
  EntityPtr s = add(b, "footman");
  block(*e, *s);
  // A blocker still on its way would be waited for; one that has arrived lets the fight begin at
  // once.
  s->motion->arrived = true;
  e->melee->attacks[0].ts = b.store->tick_ts;  // a full cooldown first
  zcore::Co<bool> co = script_utils::y_enemy_mixed_walk_melee_ranged(b.store.get(), e.get(), false);
  drive(b, co, 600, [&](int) {
    // Two blows of 3 would not kill a soldier with 50 hp, so the probe marks it dead itself. The
    // turn then has no blocker left and ends.
    if (damage_to(b, *s).size() == 2) s->health->dead = true;
  });
  EXPECT_EQ(co.result(), true);
  EXPECT_EQ(damage_to(b, *s).size(), 2u);
  EXPECT_EQ(e->pos->x, 100);  // it never walked
}

// One false for two ways of breaking: a stun present before the turn starts ends the walk, and one
// at tick 2 cuts the blow short before its hit at 0.2 s.
TEST_F(EnemyAttackTest, OneTurnReportsFalseWhenTheWalkOrTheBlowBreaks) {
  for (bool in_blow : {false, true}) {
    Battle b({"render"});
    EntityPtr e = add(b, "grunt");
    EntityPtr s = add(b, "footman");
    block(*e, *s);
    s->motion->arrived = true;
    e->melee->attacks[0].ts = -10;
    if (!in_blow) e->unit->is_stunned = true;
    zcore::Co<bool> co =
        script_utils::y_enemy_mixed_walk_melee_ranged(b.store.get(), e.get(), false);
    drive(b, co, 600, [&](int tick) {
      if (tick == 2) e->unit->is_stunned = true;
    });
    EXPECT_EQ(co.result(), false) << in_blow;
  }
}

// The grunt stands at x = 100, so a destination at 50 means facing left, flipped, and one at 150
// facing right. The third case starts out right and must stay so, which a mere toggle would fail.
TEST_F(EnemyAttackTest, TheStunStepStandsIdleFacingTheWalkForOneTick) {
  struct Case {
    double dest_x;
    bool flip_before, flip_after;
  };
  for (const Case& c : {Case{50, false, true}, Case{150, true, true}, Case{150, false, false}}) {
    Battle b({});
    EntityPtr e = add(b, "grunt");
    e->motion->dest = v(c.dest_x, 100);
    e->render->sprites[0].flip_x = c.flip_before;
    zcore::Co<void> co = script_utils::y_enemy_stun(b.store.get(), e.get());
    EXPECT_EQ(drive(b, co), 1);
    EXPECT_EQ(e->render->sprites[0].name, "idle");
    EXPECT_EQ(e->render->sprites[0].flip_x, c.flip_after) << c.dest_x;
  }
}

// ---- taunts ---------------------------------------------------------------------------------

TEST_F(EnemyAttackTest, ATauntShowsATranslatedKeyOfItsSetAtItsPlace) {
  register_template("decal_taunt", R"({pos = v(0, 0), tween = {}, texts = {list = {{}}}})");
  register_template("decal_taunt_big", R"({pos = v(0, 0), tween = {}, texts = {list = {{}}}})");
  Battle b({});
  // Moves the clock on from its start, so that the stamps checked below are compared with a time
  // that has passed.
  b.ticks(3);
  Taunts t;
  t.decal_name = "decal_taunt";
  t.pos = v(10, 20);
  t.offset = v(1, 1);
  TauntSet picked;
  picked.format = "TAUNT_%d";
  // A set names its indices either as a list, as here, or as a range from start_idx to end_idx
  // with both ends included, as in the next set.
  picked.idxs = std::vector<int>{2, 5};
  picked.offset = v(0, 30);
  TauntSet ranged_set;
  ranged_set.format = "BOSS_%i";
  ranged_set.start_idx = 3;
  ranged_set.end_idx = 4;
  ranged_set.decal_name = "decal_taunt_big";
  ranged_set.pos = v(500, 600);
  t.sets = {{"picked", picked}, {"range", ranged_set}};

  std::set<std::string> keys;
  // The index is drawn at random, so the draw is repeated: in 40 draws from two keys, missing one
  // of them is all but impossible. Both keys must turn up and no other.
  for (int k = 0; k < 40; ++k) {
    zcore::Co<EntityPtr> co = script_utils::y_show_taunt_set(b.store.get(), t, "picked");
    EXPECT_EQ(drive(b, co), 0);
    EntityPtr bubble = co.result().value_or(nullptr);
    ASSERT_TRUE(bubble);
    keys.insert(bubble->texts->list[0].text);
    // The set's own offset replaces the common (1, 1): (10, 20) + (0, 30) = (10, 50). Adding both
    // would give (11, 51).
    EXPECT_EQ(Point(*bubble->pos), v(10, 50));
    EXPECT_EQ(bubble->duration, 4);
    EXPECT_EQ(bubble->tween->ts, b.store->tick_ts);
    ASSERT_TRUE(bubble->get<TauntBubble>());
    EXPECT_EQ(bubble->get<TauntBubble>()->start_ts, b.store->tick_ts);
  }
  EXPECT_EQ(keys, (std::set<std::string>{"TAUNT_2", "TAUNT_5"}));

  keys.clear();
  for (int k = 0; k < 40; ++k) {
    zcore::Co<EntityPtr> co = script_utils::y_show_taunt_set(b.store.get(), t, "range");
    drive(b, co);
    EntityPtr bubble = co.result().value_or(nullptr);
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->template_name, "decal_taunt_big");
    // This set has a place but no offset, so the common offset is added to it: (500, 600) + (1,
    // 1).
    EXPECT_EQ(Point(*bubble->pos), v(501, 601));
    keys.insert(bubble->texts->list[0].text);
  }
  EXPECT_EQ(keys, (std::set<std::string>{"BOSS_3", "BOSS_4"}));

  // Given index, place and duration, waited out.
  zcore::Co<EntityPtr> co =
      script_utils::y_show_taunt_set(b.store.get(), t, "picked", 9, v(0, 0), 0.5, true);
  // Half a second is about 15 ticks of 1/30 s, and the tolerance allows for rounding. Without the
  // final true argument the routine ends without a yield, as in the loops above.
  EXPECT_NEAR(drive(b, co), 15, 1);
  EntityPtr bubble = co.result().value_or(nullptr);
  ASSERT_TRUE(bubble);
  // A given index is used as it is, even though 9 is not in the set's list of 2 and 5.
  EXPECT_EQ(bubble->texts->list[0].text, "TAUNT_9");
  EXPECT_EQ(bubble->duration, 0.5);

  LogCapture log(script_utils::logger());
  zcore::Co<EntityPtr> missing = script_utils::y_show_taunt_set(b.store.get(), t, "nope");
  drive(b, missing);
  // An unknown set name is logged and gives no bubble, so a caller must be ready for null.
  EXPECT_EQ(missing.result().value_or(nullptr), nullptr);
  EXPECT_TRUE(log.has("no taunt set named nope"));
}

// ---- spawner rounds -------------------------------------------------------------------------

class SpawnerRoundTest : public EnemyAttackTest {
 public:
  // Adds the egg on top of the attack fixture, whose grunt template its spawner names. The egg
  // spawns 3 grunts a second apart, on path 1 from node 20.
  void SetUp() override {
    EnemyAttackTest::SetUp();
    register_template("egg", R"({pos = v(200, 130), spawner = {entity = "grunt", count = 3,
                                  cycle_time = 1, pi = 1, ni = 20}})");
  }
};

TEST_F(SpawnerRoundTest, SpawnsComeCycleTimeApartAndTheRoundEndsAfterTheLastWait) {
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle b({}, tl);
    EntityPtr egg = add(b, "egg");
    egg->spawner->node_offset = 2;
    egg->spawner->pos_offset = v(0, -5);
    egg->spawner->initial_spawn_animation = "raise";
    // The patch is applied to each spawned entity, laid out by component and then field, and
    // reaches the grunt as enemy->gold.
    egg->spawner->patch_props = zcore::Value::map({{"enemy", zcore::Value::map({{"gold", 42}})}});
    const double start = b.store->tick_ts;
    std::vector<double> at;
    size_t seen = 0;
    zcore::Co<script_utils::SpawnResult> co =
        script_utils::y_spawner_spawn(b.store.get(), egg.get());
    int yields = 0;
    while (co.resume()) {
      // Checked after the resume and before the tick, so the recorded time is that of the tick in
      // which the spawn was made.
      if (static_cast<size_t>(count_of(b, "grunt")) > seen) {
        seen = static_cast<size_t>(count_of(b, "grunt"));
        at.push_back(b.store->tick_ts - start);
      }
      b.ticks(1);
      ++yields;
    }
    const script_utils::SpawnResult r = co.result().value_or(script_utils::SpawnResult{});
    EXPECT_FALSE(r.interrupted);
    ASSERT_EQ(r.spawns.size(), 3u);
    ASSERT_EQ(at.size(), 3u);
    // A sum of tick lengths may fall just short of a whole second: each wait may take one
    // tick more.
    EXPECT_GE(at[1], 1 - 1e-9);
    EXPECT_LE(at[1], 1 + tl + 1e-9);
    EXPECT_GE(at[2], 2 - 1e-9);
    EXPECT_LE(at[2], 2 + 2 * tl + 1e-9);
    // The third spawn comes at about 2 s and the round ends at about 3 s, so the wait after the
    // last spawn is part of the round.
    EXPECT_GE(b.store->tick_ts - start, 3 - 1e-9) << tl;
    EXPECT_LE(b.store->tick_ts - start, 3 + 3 * tl + 1e-9) << tl;
    for (const EntityPtr& s : r.spawns) {
      // The egg's own position plus pos_offset: 130 - 5 = 125. The node is 20 + 2 = 22, and the
      // spawn is sent there by a forced waypoint on its own sub-path.
      EXPECT_EQ(Point(*s->pos), v(200, 125));
      EXPECT_EQ(s->nav_path->ni, 22);
      EXPECT_EQ(s->motion->forced_waypoint, path_db.node_pos(1, s->nav_path->spi, 22));
      EXPECT_EQ(s->render->sprites[0].name, "raise");
      EXPECT_EQ(s->unit->spawner_id, egg->id);
      EXPECT_EQ(s->enemy->gold, 42);
    }
  }
}

TEST_F(SpawnerRoundTest, AnInterruptStopsTheRoundWithinATick) {
  Battle b({});
  EntityPtr egg = add(b, "egg");
  zcore::Co<script_utils::SpawnResult> co = script_utils::y_spawner_spawn(b.store.get(), egg.get());
  double second_at = 0;
  while (co.resume()) {
    // The second condition makes this run once, so second_at keeps the time of the second spawn.
    if (count_of(b, "grunt") >= 2 && !egg->spawner->interrupt) {
      second_at = b.store->tick_ts;
      egg->spawner->interrupt = true;
    }
    b.ticks(1);
  }
  const script_utils::SpawnResult r = co.result().value_or(script_utils::SpawnResult{});
  EXPECT_TRUE(r.interrupted);
  EXPECT_EQ(r.spawns.size(), 2u);
  EXPECT_NEAR(second_at, 1 + TL, TL + 1e-9);
  EXPECT_NEAR(b.store->tick_ts, second_at + TL, 1e-9);  // one tick after the second spawn
}

TEST_F(SpawnerRoundTest, SubPathsCycleFromARandomSlotAcrossRounds) {
  std::set<int> starts;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    // Seeded for each run, so the twelve starting slots are the same every time the test runs.
    zcore::random_seed(seed);
    Battle b({});
    EntityPtr egg = add(b, "egg");
    // Without a pause between spawns a round is soon over; the order of the sub-paths is what
    // counts here.
    egg->spawner->cycle_time = 0;
    std::vector<int> spis;
    for (int round = 0; round < 2; ++round) {
      zcore::Co<script_utils::SpawnResult> co =
          script_utils::y_spawner_spawn(b.store.get(), egg.get());
      drive(b, co);
      for (const EntityPtr& s : co.result()->spawns) spis.push_back(s->nav_path->spi);
    }
    ASSERT_EQ(spis.size(), 6u);
    // Sub-paths are numbered 1 to 3 and follow one another as 1, 2, 3, 1. The check spans the
    // fourth spawn, the first of the second round, so the slot has to be kept on the spawner
    // between rounds.
    for (size_t k = 1; k < spis.size(); ++k) EXPECT_EQ(spis[k], spis[k - 1] % 3 + 1) << seed;
    starts.insert(spis[0]);
  }
  EXPECT_EQ(starts.size(), 3u);
}

TEST_F(SpawnerRoundTest, AForcedWaypointPicksTheNearestValidNodeOnTheChosenSubPath) {
  Battle b({});
  EntityPtr egg = add(b, "egg");
  egg->spawner->count = 1;
  egg->spawner->allowed_subpaths = {2};
  egg->spawner->forced_waypoint_offset = v(-100, -10);  // (100, 120): sub-path 2, node 11
  // The node offset counts from the nearest node found, 11 + 1 = 12, while the waypoint remains
  // the spot itself, (100, 120).
  egg->spawner->node_offset = 1;
  zcore::Co<script_utils::SpawnResult> co = script_utils::y_spawner_spawn(b.store.get(), egg.get());
  drive(b, co);
  const EntityPtr s = co.result()->spawns.at(0);
  EXPECT_EQ(s->nav_path->spi, 2);
  EXPECT_EQ(s->nav_path->ni, 12);
  EXPECT_EQ(s->motion->forced_waypoint, v(100, 120));

  // Nothing valid there: logged, the spawn keeps its template's node and the waypoint.
  path_db.add_invalid_range(1);
  LogCapture log(script_utils::logger());
  zcore::Co<script_utils::SpawnResult> again =
      script_utils::y_spawner_spawn(b.store.get(), egg.get());
  drive(b, again);
  const EntityPtr t = again.result()->spawns.at(0);
  // 11 is the grunt template's node: neither the egg's 20 nor the node offset of 1 is applied when
  // the search fails.
  EXPECT_EQ(t->nav_path->ni, 11);
  EXPECT_EQ(t->motion->forced_waypoint, v(100, 120));
  EXPECT_TRUE(
      log.has("(" + std::to_string(egg->id) + ") could not find point to spawn near 100,120"));
}

}  // namespace
