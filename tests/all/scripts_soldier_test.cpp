// The soldier scripts run by the main-script system on a small store: a footman and an archer
// beside a grunt that stands still, a reinforcement with a time limit, and the stats records of
// every unit kind asked of templates and entities alike.
#include "all/scripts_soldier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "all/scripts_barrack.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zframe/animation_db.h"
#include "platform/signal.h"
#include "tests/all/battle_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::all_of;
using battle_test::animation;
using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;
using battle_test::Unhook;

// Fixture for the soldier scripts. The parameter is the tick length in seconds. SetUp fills the
// template database, and a test then makes entities from the templates, queues them in a Battle
// with the systems it names, and steps it by ticks. Lengths of time go through ticks_for, so one
// body serves both tick lengths.
class SoldierScriptsTest : public battle_test::RoadTest,
                           public ::testing::WithParamInterface<double> {
 public:
  // The base set-up runs first, and the animations and templates are laid over it. Animation keys
  // are the sprite prefix, an underscore and the animation name, so footman_attack belongs to
  // prefix footman and name attack.
  void SetUp() override {
    RoadTest::SetUp();
    zcore::Value anims = zcore::Value::table();
    for (const char* n : {"walk", "idle", "shoot", "death"}) {
      anims.set(std::string("footman_") + n, animation("footman", 6));
    }
    anims.set("footman_attack", animation("footman", 15));
    anims.set("footman_dodge", animation("footman", 9));
    zframe::animation_db.load_table(zcore::Value::map({{"animations", anims}}));
    // 15 matches the longest animation loaded above, the attack.
    battle_test::placeholder_frames({"footman", "grunt"}, 15);

    register_template("damage", "{damage = {}}");
    register_template("arrow_test", "{pos = v(0, 0), bullet = {damage_min = 4, damage_max = 9}}");
    // The grunt has no main_script, so no script moves it or makes it fight back. Its 1000 hp are
    // far more than the few blows of a test take away, and a drop below 1000 shows that a blow has
    // landed.
    register_template("grunt", R"({
      pos = v(200, 100), heading = {}, motion = {max_speed = 30},
      nav_path = {pi = 1, spi = 1, ni = 21}, health = {hp = 1000, hp_max = 1000}, unit = {},
      enemy = {}, vis = {}, render = {sprites = {{prefix = "grunt", name = "idle"}}}
    })");
    // Several tests lean on these numbers: bans = 8 is the value expected back after the first
    // pass, the rally point equals the starting position so the soldier begins at its post, and
    // dead_lifetime = 12 comes back as the respawn time in the stats.
    register_template("footman", R"({
      pos = v(200, 130), motion = {max_speed = 60}, health = {hp_max = 50, dead_lifetime = 12},
      health_bar = {}, unit = {damage_factor = 1.5}, soldier = {}, vis = {bans = 8},
      nav_rally = {pos = v(200, 130)}, idle_flip = {}, regen = {}, main_script = {},
      info = {random_name_format = "SOLDIER_RANDOM_%i_NAME", random_name_count = 40,
              damage_icon = "sword"},
      melee = {range = 80, attacks = {{type = "melee", animation = "attack", cooldown = 1,
               hit_time = 0.2, damage_min = 3, damage_max = 5.1, chance = 1}}},
      render = {sprites = {{prefix = "footman", name = "idle"}}}
    })");
    bind("footman", "scripts.soldier_barrack");
  }
  // Puts the script functions into the template itself, so it has to follow register_template and
  // come before make. The assertion returns from bind alone, not from the test that called it.
  static void bind(const char* tpl, const std::string& module) {
    EntityPtr t = entity_db.get_template(tpl);
    t->main_script->insert = ScriptInsertFn::find(module + ".insert");
    t->main_script->update = ScriptUpdateFn::find(module + ".update");
    ASSERT_TRUE(t->main_script->insert && t->main_script->update) << module;
  }
  // GetParam has a value only while a parameterised test runs, so the plain TEST_F on the stats
  // must call neither this nor ticks_for.
  double tick() const { return GetParam(); }
  // Rounds to the nearest tick, because the division can come out a hair under a whole number: 0.7
  // s is 21 ticks of 1/30 s and must not become 20.
  int ticks_for(double seconds) const { return static_cast<int>(std::lround(seconds / tick())); }

  static EntityPtr grunt(Battle& b) {
    EntityPtr e = make("grunt");
    b.insert(e);
    return e;
  }
  // A footman without melee that shoots: range 150, cooldown 1, shot at 0.1 s.
  static EntityPtr archer(const std::string& more = "{}") {
    EntityPtr s = make("footman", more);
    s->melee.reset();
    s->ranged.emplace();
    Attack a;
    a.bullet = "arrow_test";
    a.animation = "shoot";
    a.max_range = 150;
    a.min_range = 0;
    a.cooldown = 1;
    a.shoot_time = 0.1;
    a.chance = 1;
    // The last shot is dated 10 s before the clock's zero, so the 1 s cooldown is already over at
    // insertion and the first shot needs no wait.
    a.ts = -10;
    s->ranged->attacks = {a};
    return s;
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, SoldierScriptsTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(SoldierScriptsTest, AFreshSoldierIsUntargetableUntilItsFirstPassInTheTickOfItsInsertion) {
  Battle b({"main_script"}, tick());
  EntityPtr s = make("footman");
  // Insert is called by hand, without a tick, because the state between insertion and first pass
  // cannot be seen from outside once the system runs both in one tick.
  ASSERT_TRUE(s->main_script->insert(s.get(), b.store.get(), &*s->main_script));
  EXPECT_EQ(s->vis->bans, F_ALL);
  // Its sprites start up to a second back, so soldiers of one barrack are out of step.
  EXPECT_LE(s->render->sprites[0].ts, b.store->tick_ts);
  EXPECT_GE(s->render->sprites[0].ts, b.store->tick_ts - 1);

  EntityPtr queued = make("footman");
  b.insert(queued);
  b.ticks(1);
  ASSERT_TRUE(b.has(queued));
  // 8 is the template's own value: the ban on everything was temporary and the original bans were
  // put back.
  EXPECT_EQ(queued->vis->bans, 8u);
}

TEST_P(SoldierScriptsTest, RandomNamesAreDrawnAtEveryInsertion) {
  Battle b({"main_script"}, tick());
  std::set<std::string> keys;
  // 60 draws from 40 names. An even draw gives about 31 different ones, so asking for more than 10
  // leaves ample room for chance while still catching a name that never changes.
  for (int i = 0; i < 60; ++i) {
    EntityPtr s = make("footman", "{info = {i18n_key = 'OLD'}}");
    s->main_script->insert(s.get(), b.store.get(), &*s->main_script);
    const std::string& key = *s->info->i18n_key;
    // rfind with position 0 tests for a prefix. It must hold before going on, since substr(15)
    // skips exactly these 15 characters and stoi throws when no digits follow.
    ASSERT_EQ(key.rfind("SOLDIER_RANDOM_", 0), 0u) << key;
    const int n = std::stoi(key.substr(15));
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 40);
    // stoi stops at the first character that is not a digit, so 7_NAME would also read as 7.
    // Printing the number back proves that the key ends with it, although the name format goes on
    // after the number.
    EXPECT_EQ(std::to_string(n), key.substr(15));
    keys.insert(key);
  }
  EXPECT_GT(keys.size(), 10u);
}

TEST_P(SoldierScriptsTest, ASoldierWhoseMeleeCoolsDownStaysWithItsEnemy) {
  test_log::FixtureGap gap({"animation_db.ERROR"});
  // The health system is needed here so that a blow shows in the grunt's hp.
  Battle b({"main_script", "health", "render"}, tick());
  EntityPtr e = grunt(b);
  EntityPtr s = make("footman");
  b.insert(s);
  // Until the first blow lands.
  for (int i = 0; i < ticks_for(5) && *e->health->hp == 1000; ++i) b.ticks(1);
  // Tells a landed blow from a loop that ran out after 5 s, in which case the position below would
  // mean nothing.
  ASSERT_LT(*e->health->hp, 1000);
  const Point at = utils::pos_of(s);
  EXPECT_GT(std::abs(at.y - 130), 5);  // it left its post for the fight
  // The blow lands 0.2 s into the attack, so 0.7 s later is about 0.9 s after its start, still
  // inside the 1 s cooldown. The soldier must not move in that time.
  for (int i = 0; i < ticks_for(0.7); ++i) {
    b.ticks(1);
    EXPECT_NEAR(utils::pos_of(s).x, at.x, 1e-9);
    EXPECT_NEAR(utils::pos_of(s).y, at.y, 1e-9);
  }
}

TEST_P(SoldierScriptsTest, ARangedCooldownWithoutGoingBackIdlesWhereTheSoldierStands) {
  test_log::FixtureGap gap({"animation_db.ERROR"});
  for (bool go_back : {false, true}) {
    Battle b({"main_script", "render"}, tick());
    grunt(b);
    EntityPtr s = archer();
    s->ranged->go_back_during_cooldown = go_back;
    *s->pos = Point{200, 160};
    // The post lies 60 px to the left of the soldier, who has the grunt 60 px away and within its
    // range of 150. Walking back therefore shows as a falling x.
    s->nav_rally->pos = Point{140, 160};
    b.insert(s);
    b.ticks(ticks_for(0.6));
    // arrow_test has no script of its own, so the arrow stays in the store and can be counted.
    ASSERT_EQ(all_of(b, "arrow_test").size(), 1u) << go_back;
    const double x = utils::pos_of(s).x;
    b.ticks(ticks_for(0.2));
    if (go_back) {
      // At 60 px/s the soldier covers up to 12 px in 0.2 s, so 5 px is enough to prove that it is
      // walking.
      EXPECT_LT(utils::pos_of(s).x, x - 5);
    } else {
      EXPECT_DOUBLE_EQ(utils::pos_of(s).x, 200);
    }
  }
}

TEST_P(SoldierScriptsTest, TheCloakAppliesOnlyWhileIdleAtThePost) {
  Battle b({"main_script", "render"}, tick());
  // A bit the template does not set, so finding it in the flags can only come from the cloak.
  const uint32_t hidden_flag = 1u << 20;
  EntityPtr s = make("footman", "{cloak = {flags = " + std::to_string(hidden_flag) +
                                    ", bans = " + std::to_string(F_RANGED) + ", alpha = 154}}");
  b.insert(s);
  b.ticks(2);
  EXPECT_TRUE(s->vis->flags & hidden_flag);
  EXPECT_TRUE(s->vis->bans & F_RANGED);
  EXPECT_EQ(s->render->sprites[0].alpha, 154);

  s->nav_rally->pos = Point{300, 130};
  // Position and mark are both written before the next tick, so the soldier's next pass sees the
  // order complete.
  s->nav_rally->new_ = true;
  // The new post is 100 px away, about 1.7 s at 60 px/s. After 0.5 s the soldier is still walking,
  // and after 3 s in all it has arrived and is idle again.
  b.ticks(ticks_for(0.5));
  EXPECT_FALSE(s->vis->flags & hidden_flag);
  EXPECT_EQ(s->render->sprites[0].alpha, 255);
  b.ticks(ticks_for(2.5));
  EXPECT_NEAR(utils::pos_of(s).x, 300, 1e-6);
  EXPECT_TRUE(s->vis->flags & hidden_flag);
  EXPECT_TRUE(s->vis->bans & F_RANGED);
  EXPECT_EQ(s->render->sprites[0].alpha, 154);
}

TEST_P(SoldierScriptsTest, ADodgePlaysItsAnimationOrArmsTheCounterByTheCounterPowersLevel) {
  for (int level : {0, 1, 2}) {
    Battle b({"main_script", "render"}, tick());
    EntityPtr s = make("footman", R"({powers = {riposte = {}},
      dodge = {animation = "dodge", counter_attack = {type = "melee", power_name = "riposte"}}})");
    (*s->powers)["riposte"].level = level;
    // Levels given before insertion are applied there; this one is read when the dodge comes.
    b.insert(s);
    b.ticks(2);
    std::vector<Entity*> dodged;
    signals::Handle h =
        signals::register_handler(SGN_SOLDIER_DODGE, [&](Entity* who) { dodged.push_back(who); });
    // The handler writes into the local vector, so it must not outlive it. Being declared after
    // the vector, this object is destroyed before it.
    const Unhook unhook{h};
    // Set by hand in place of an attack that would ask for the dodge; the script takes the request
    // and clears it in its next pass.
    s->dodge->active = true;
    b.ticks(1);
    EXPECT_FALSE(s->dodge->active);
    // Level 0 has no counter to arm, so the dodge animation plays. Levels 1 and 2 arm the counter
    // and the animation is left out.
    EXPECT_EQ(s->dodge->counter_attack_pending, level > 0) << level;
    EXPECT_EQ(s->render->sprites[0].name == "dodge", level == 0) << level;
    // The dodge animation lasts 0.3 s; the signal follows it.
    b.ticks(ticks_for(0.5));
    // Exactly one signal is expected at each level, with or without the animation.
    EXPECT_EQ(dodged, std::vector<Entity*>{s.get()}) << level;
  }
}

TEST_P(SoldierScriptsTest, AReinforcementLeavesOnTheFirstPassAfterItsDuration) {
  Battle b({"main_script", "render"}, tick());
  register_template("reinforcement", R"({
    pos = v(200, 130), motion = {max_speed = 60}, health = {hp_max = 50, hp = 50},
    health_bar = {}, unit = {}, soldier = {}, vis = {}, nav_rally = {pos = v(200, 130)}, idle_flip = {},
    regen = {}, main_script = {}, reinforcement = {duration = 20, fade = false},
    render = {sprites = {{prefix = "footman", name = "idle"}}}
  })");
  bind("reinforcement", "scripts.soldier_reinforcement");
  EntityPtr r = make("reinforcement");
  b.insert(r);
  b.ticks(1);
  const double t = b.store->tick_ts;
  double left_at = -1;
  // The limit of 22 s keeps a soldier that stays for good from hanging the test; left_at then
  // remains -1 and the assertion below fails.
  for (int i = 0; i < ticks_for(22) && left_at < 0; ++i) {
    b.ticks(1);
    if (*r->health->hp == 0) left_at = b.store->tick_ts;
  }
  ASSERT_GT(left_at, 0);
  // The duration must be exceeded, not just reached, and by no more than one tick. The 1e-9
  // absorbs rounding in the clock.
  EXPECT_GT(left_at - t, 20);
  EXPECT_LE(left_at - t, 20 + tick() + 1e-9);
}

// ---- stats ----------------------------------------------------------------------------------

TEST_F(SoldierScriptsTest, StatsRecordsOfEveryUnitKindAskedOfTemplatesAndEntities) {
  register_template("hero_test", R"({
    health = {hp_max = 300, armor = 0.4, dead_lifetime = 15}, unit = {damage_factor = 1.5},
    info = {damage_icon = "arrow"},
    melee = {attacks = {{type = "melee", damage_min = 3, damage_max = 5.1}}},
    ranged = {attacks = {{type = "bullet", bullet = "arrow_test"}}}
  })");
  register_template("tower_barrack_test", R"({
    tower = {}, barrack = {soldier_type = "footman"}, powers = {strength = {level = 0}}
  })");
  register_template("camp_test", "{tower = {}, barrack = {}, info = {i18n_key = 'CAMP_X'}}");
  register_template("bare_soldier", "{health = {hp_max = 20}, unit = {}}");
  struct Case {
    const char* what;
    const char* fn;
    const char* tpl;
    int type;
    // An empty value is an expectation too: the record must leave that field empty, not zero.
    std::optional<double> hp_max, dmin, dmax, armor, respawn;
  };
  const Case cases[] = {
      // 3 x 1.5 = 4.5 and 5.1 x 1.5 = 7.65, rounded up.
      {"barrack soldier", "scripts.soldier_barrack.get_info", "footman", STATS_TYPE_SOLDIER, 50, 5,
       8, 0, 12},
      {"mercenary", "scripts.soldier_mercenary.get_info", "footman", STATS_TYPE_SOLDIER, 50, 5, 8,
       0, std::nullopt},
      {"reinforcement", "scripts.soldier_reinforcement.get_info", "footman", STATS_TYPE_SOLDIER, 50,
       5, 8, 0, std::nullopt},
      {"no attacks", "scripts.soldier_barrack.get_info", "bare_soldier", STATS_TYPE_SOLDIER, 20,
       std::nullopt, std::nullopt, 0, 2},
      // Unrounded, times the factor.
      {"hero melee", "scripts.hero_basic.get_info_melee", "hero_test", STATS_TYPE_SOLDIER, 300, 4.5,
       5.1 * 1.5, 0.4, 15},
      // The bullet's, unmultiplied.
      {"hero ranged", "scripts.hero_basic.get_info_ranged", "hero_test", STATS_TYPE_SOLDIER, 300, 4,
       9, 0.4, 15},
      // The soldier's own numbers rounded up, no damage factor.
      {"barrack", "scripts.tower_barrack.get_info", "tower_barrack_test", STATS_TYPE_TOWER_BARRACK,
       50, 3, 6, 0, 12},
      {"camp", "scripts.tower_barrack_mercenaries.get_info", "camp_test", STATS_TYPE_TEXT,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const InfoFn fn = InfoFn::find(c.fn);
    ASSERT_TRUE(fn) << c.fn;
    EntityPtr tpl = entity_db.get_template(c.tpl);
    EntityPtr made = make(c.tpl);
    // Both are asked because a template never went through insertion, so get_info may not rely on
    // anything the insert script fills in.
    for (const Entity* e : {tpl.get(), made.get()}) {
      const Stats s = fn(e);
      EXPECT_EQ(s.type, c.type) << c.what;
      EXPECT_EQ(s.hp_max, c.hp_max) << c.what;
      ASSERT_EQ(s.damage_min.has_value(), c.dmin.has_value()) << c.what;
      if (c.dmin) {
        EXPECT_DOUBLE_EQ(*s.damage_min, *c.dmin) << c.what;
      }
      if (c.dmax) {
        EXPECT_DOUBLE_EQ(*s.damage_max, *c.dmax) << c.what;
      }
      EXPECT_EQ(s.armor, c.armor) << c.what;
      EXPECT_EQ(s.respawn, c.respawn) << c.what;
    }
  }
  EXPECT_EQ(
      *scripts::tower_barrack_mercenaries::get_info(entity_db.get_template("camp_test").get()).desc,
      "CAMP_X_DESCRIPTION");
  // arrow_test names no damage type, so physical is what a bullet without one must report.
  EXPECT_EQ(
      scripts::hero_basic::get_info_ranged(entity_db.get_template("hero_test").get()).damage_type,
      DAMAGE_PHYSICAL);
  EXPECT_EQ(scripts::soldier_barrack::get_info(entity_db.get_template("footman").get()).damage_icon,
            "sword");
}

}  // namespace
