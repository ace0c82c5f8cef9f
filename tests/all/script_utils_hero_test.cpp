// Hero rally, experience, levels, death and respawn, and the reinforcement fades, driven tick by
// tick on a small store: a hero whose animations last a few ticks each (the render system runs
// them), a road for the enemies a self-destruct hits, and routines resumed once per tick the way
// a hero's update coroutine is.
#include "all/script_utils_hero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "all/script_utils.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "constants.h"
#include "fmt/printf.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "platform/signal.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_module_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;

using battle_test::all_of;
using battle_test::animation;
using battle_test::drive;
using battle_test::queued_sounds;

// Written by count_level_up and read by the tests. SetUp resets both, and level_up_initial starts
// true so that finding it false proves the callback ran and was passed false.
int level_up_calls = 0;
bool level_up_initial = true;
void count_level_up(Entity*, Store*, bool initial) {
  ++level_up_calls;
  level_up_initial = initial;
}

// Fixture for the tests below. Each test gets a fresh fixture object and so its own rules in fake,
// while the animation and sound databases are globals that SetUp fills and that some tests have to
// clear between battles.
class HeroTest : public battle_test::RoadTest {
 public:
  void SetUp() override {
    RoadTest::SetUp();
    GameNumbers& r = fake.rules;
    // Experience needed for levels 2 to 10: 1300 gives level 2, 5300 level 3, 11300 level 4.
    // Reaching the number exactly is enough, and after the ninth entry there is no further level
    // to gain.
    r.hero_xp_thresholds = {1300, 5300, 11300, 19300, 31800, 46800, 64300, 88300, 115300};
    // Maps the stage number to the hero level expected there. A stage that is not listed, such as
    // 9 in the tests, weighs experience by 1.
    r.hero_level_expected = {{1, 1}, {2, 4}, {3, 3}};
    // Picked by how many levels the hero is below the expected one. The last entry also serves
    // larger gaps: level 1 where 4 is expected is three below and still gets 2.
    r.hero_level_expected_multipliers_below = {1, 2};
    // The same for a hero above the expected level: one above keeps half of the experience, two
    // above a quarter.
    r.hero_level_expected_multipliers_above = {0.5, 0.25};
    r.hero_xp_gain_per_difficulty_mode = {
        {DIFFICULTY_EASY, 2.2}, {DIFFICULTY_NORMAL, 1.9}, {DIFFICULTY_HARD, 1}};
    level_up_calls = 0;
    level_up_initial = true;

    // The animation database is global, so whatever an earlier test loaded is dropped before this
    // table goes in.
    zframe::animation_db.reset();
    zcore::Value anims = zcore::Value::table();
    // Three frames (a tenth of a second) each, so every animation spans at least one tick.
    for (const char* name : {"walk", "idle", "death", "respawn", "teleport_out", "teleport_in",
                             "transfer_start", "transfer_loop", "transfer_end", "selfdestruct"}) {
      anims.set(std::string("hero_") + name, animation("hero", 3));
    }
    // Has to come after the loop, whose three-frame entry it replaces. The longer animation leaves
    // room for the self-destruct's hit_time of 0.2 s to fall inside it.
    anims.set("hero_selfdestruct", animation("hero", 12));  // 0.4 s
    zframe::animation_db.load_table(zcore::Value::map({{"animations", anims}}));
    battle_test::placeholder_frames({"hero"}, 12);

    for (const char* id : {"snd_rally", "snd_death", "snd_respawn", "snd_teleport", "snd_boom",
                           "snd_hit", "HeroLevelUp", "DeathEplosion"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
    sound_db.sounds["snd_transfer"] = sound::SoundDefinition{};
    // The one looping sound here. It would not end by itself, which is why the transfer test
    // expects a stop request for it.
    sound_db.sounds["snd_transfer"].loop = true;

    // The values are chosen so that changes show. The bans of 8 are neither empty nor F_ALL, so
    // restoring them differs from clearing them; hp 10 of 300 makes the refill at respawn visible;
    // a speed of 60 is 2 px in a tick of 1/30 s.
    register_template("hero", R"({
      pos = v(0, 0),
      motion = {max_speed = 60},
      nav_rally = {},
      nav_grid = {},
      health = {hp = 10, hp_max = 300, dead_lifetime = 3},
      health_bar = {},
      hero = {level = 1},
      unit = {size = 2},
      soldier = {},
      vis = {bans = 8},
      ui = {},
      sound_events = {change_rally_point = "snd_rally", death = "snd_death",
                      respawn = "snd_respawn"},
      render = {sprites = {{prefix = "hero", name = "idle"}}}
    })");
    register_template("grunt", R"({
      pos = v(0, 100), nav_path = {pi = 1, spi = 1, ni = 1}, health = {hp = 10}, enemy = {},
      vis = {}
    })");
    register_template("damage", "{damage = {}}");
    for (const char* fx : {"fx_teleport_out", "fx_teleport_in", "fx_soldier_desintegrate",
                           "fx_boom", "decal_hero_tombstone"}) {
      register_template(fx,
                        "{pos = v(0, 0), render = {sprites = {{name = \"x\", animated = false}}}}");
    }
    // The sprite starts as "small", so a hero of size 2 ends up with "medium", the second of
    // size_names, only if the death routine picks the name by size.
    register_template("fx_unit_explode",
                      R"({pos = v(0, 0), render = {sprites = {{name = "small",
                          size_names = {"small", "medium", "big"}, animated = false}}}})");
    register_template(
        "decal_blood_pool",
        R"({pos = v(0, 0), render = {sprites = {{name = "red", animated = false}}}})");
    register_template("ps_trail", "{pos = v(0, 0), particle_system = {}}");
  }
  // A failed ASSERT returns from a test before it reaches signals::remove. Clearing here keeps
  // such a handler, which refers to a local vector of that test, from being called later.
  void TearDown() override {
    signals::clear();
    RoadTest::TearDown();
  }

  // A hero in the store, with more fields from data text.
  static EntityPtr hero(Battle& b, const std::string& text = "{}") {
    // The text is laid over the "hero" template, so a test names just the fields it changes. The
    // tick after the insert lets the store take the hero in before a routine starts on it.
    EntityPtr h = make("hero", text);
    b.insert(h);
    b.ticks(1);
    return h;
  }

 private:
  // Holds the game rules that SetUp fills in. It is a member so that it lives as long as the test
  // that reads them.
  game_module_test::FakeGame fake;
};

// ---- experience and levels ------------------------------------------------------------------

TEST_F(HeroTest, QueuedExperienceIsWeighedByExpectedLevelAndDifficulty) {
  // One weighing of queued experience: the starting level and experience, the amount queued, and
  // what hero_level_up should leave behind. rose is both the expected return value and whether the
  // callback runs.
  struct Case {
    const char* what;
    int stage;  // 1 expects level 1, 2 level 4, 3 level 3; 9 expects nothing
    int difficulty;
    int level;
    double xp;
    double queued;
    double xp_after;
    int level_after;
    bool rose;
  };
  // The gain is queued times the level multiplier times the difficulty multiplier, rounded to a
  // whole number. Two above on easy: 100 * 0.25 * 2.2 = 55, so 5300 becomes 5355. At the expected
  // level on normal: 10 * 1 * 1.9 = 19. The last row already has more than the 5300 for level 3,
  // yet stays at level 2 because nothing is queued.
  const Case cases[] = {
      {"two above on easy", 1, DIFFICULTY_EASY, 3, 5300, 100, 5355, 3, false},
      {"three below on hard", 2, DIFFICULTY_HARD, 1, 0, 100, 200, 1, false},
      {"one below on hard", 2, DIFFICULTY_HARD, 3, 5300, 100, 5400, 3, false},
      {"one above on hard", 3, DIFFICULTY_HARD, 4, 11300, 100, 11350, 4, false},
      {"at the expected level on normal", 3, DIFFICULTY_NORMAL, 3, 5300, 10, 5319, 3, false},
      {"a stage without expectation", 9, DIFFICULTY_HARD, 1, 0, 100, 100, 1, false},
      {"halves round up", 9, DIFFICULTY_HARD, 1, 0, 0.5, 1, 1, false},
      {"just under a half rounds down", 9, DIFFICULTY_HARD, 1, 0, 0.49, 0, 1, false},
      {"one short of level 3", 9, DIFFICULTY_HARD, 2, 5299, 1, 5300, 3, true},
      {"short by one after weighing", 9, DIFFICULTY_HARD, 2, 5298, 1, 5299, 2, false},
      {"level 10 gains but stays", 9, DIFFICULTY_HARD, 10, 200000, 1000, 201000, 10, false},
      {"nothing queued", 9, DIFFICULTY_HARD, 2, 6000, 0, 6000, 2, false},
  };
  for (const Case& c : cases) {
    Battle b({});
    b.store->level_idx = c.stage;
    b.store->level_difficulty = c.difficulty;
    EntityPtr h = hero(b);
    // Set directly, after the insert, so the row's numbers are exactly what hero_level_up finds.
    h->hero->level = c.level;
    h->hero->xp = c.xp;
    h->hero->xp_queued = c.queued;
    h->hero->fn_level_up = LevelUpFn::bind("test.count_level_up", count_level_up);
    // The counter outlives a row, so it is reset for each one.
    level_up_calls = 0;
    EXPECT_EQ(script_utils::hero_level_up(b.store.get(), h.get()), c.rose) << c.what;
    EXPECT_EQ(h->hero->xp, c.xp_after) << c.what;
    EXPECT_EQ(h->hero->level, c.level_after) << c.what;
    // The queue is emptied whether or not the hero rises, even at level 10 and when the amount
    // rounds to 0. Otherwise the same experience would be counted again on the next call.
    EXPECT_EQ(h->hero->xp_queued, 0) << c.what;
    EXPECT_EQ(level_up_calls, c.rose ? 1 : 0) << c.what;
  }
}

// A single gain can pass two thresholds, but a call raises the level by one at most, and a call
// with an empty queue does nothing. The second level therefore waits for the next experience to
// arrive.
TEST_F(HeroTest, OneLevelPerCallAndOnlyWithNewExperience) {
  Battle b({});
  b.store->level_idx = 9;
  b.store->level_difficulty = DIFFICULTY_HARD;
  EntityPtr h = hero(b, "{hero = {level = 2, xp = 5000}}");
  h->hero->fn_level_up = LevelUpFn::bind("test.count_level_up", count_level_up);
  // Collects the heroes named by the signal. The handler holds this vector by reference, so it is
  // removed before the test ends.
  std::vector<EntityPtr> signalled;
  signals::Handle sh = signals::register_handler(SGN_HERO_LEVEL_INCREASED,
                                                 [&](EntityPtr e) { signalled.push_back(e); });

  // Past both the level 3 (5300) and the level 4 (11300) thresholds at once.
  h->hero->xp_queued = 7000;
  // 5000 + 7000 = 12000 is past both 5300 and 11300, yet the level goes from 2 to 3 and no
  // further.
  EXPECT_TRUE(script_utils::hero_level_up(b.store.get(), h.get()));
  EXPECT_EQ(h->hero->level, 3);
  EXPECT_EQ(h->hero->xp, 12000);
  EXPECT_FALSE(script_utils::hero_level_up(b.store.get(), h.get())) << "nothing queued";
  EXPECT_EQ(h->hero->level, 3);
  // One more point makes 12001. That is enough to look at the thresholds again, and the hero rises
  // to level 4.
  h->hero->xp_queued = 1;
  EXPECT_TRUE(script_utils::hero_level_up(b.store.get(), h.get()));
  EXPECT_EQ(h->hero->level, 4);

  EXPECT_EQ(level_up_calls, 2);
  EXPECT_FALSE(level_up_initial) << "the battle's level-ups never apply the skills again";
  ASSERT_EQ(signalled.size(), 2u);
  EXPECT_EQ(signalled[0], h);
  // One sound request for each of the two level rises, and none from the call that had nothing
  // queued.
  const std::vector<std::string> queued = queued_sounds();
  EXPECT_EQ(std::count(queued.begin(), queued.end(), "HeroLevelUp"), 2);
  signals::remove(sh);
}

TEST_F(HeroTest, LevelUpLogsTheWeighing) {
  Battle b({});
  // Stage 1 expects level 1, so a level 3 hero is two above: 100 * 0.25 * 2.2 = 55, the net_xp in
  // the expected line.
  b.store->level_idx = 1;
  b.store->level_difficulty = DIFFICULTY_EASY;
  EntityPtr h = hero(b, "{hero = {level = 3, xp = 5300, xp_queued = 100}}");
  LogCapture log(script_utils::xp_logger());
  script_utils::hero_level_up(b.store.get(), h.get());
  const std::string who = "(" + std::to_string(h->id) + ")hero";
  EXPECT_TRUE(log.has("XP+: " + who +
                      " xp:5300.00 + net_xp: 55.00 =  5355.00 | net_xp = xp_queued:100 * "
                      "exp_lvl_mul:0.25 * diff_mul:2.2"))
      << (log.lines.empty() ? "" : log.lines.back());
}

// Skills and direct grants add to xp_queued and leave xp alone; the weighing and rounding are left
// to hero_level_up.
TEST_F(HeroTest, SkillsAndGrantsQueueExperience) {
  struct Case {
    const char* what;
    const char* skill;
    double queued;
  };
  // An xp_gain list is read by skill level, so level 2 of {10, 20, 30} gives 20. Without a list
  // the gain is level times xp_gain_factor, 3 * 1.5 = 4.5, with a factor of 1 when none is given.
  // Level 0 gives nothing, and a level past the end of the list gives nothing and logs an error.
  const Case cases[] = {
      {"by the list", "{name = \"bash\", level = 2, xp_gain = {10, 20, 30}}", 20},
      {"by level and factor", "{name = \"bash\", level = 3, xp_gain_factor = 1.5}", 4.5},
      {"by level alone", "{name = \"bash\", level = 2}", 2},
      {"not learned", "{name = \"bash\", level = 0, xp_gain = {10, 20, 30}}", 0},
      {"a level past the list", "{name = \"bash\", level = 4, xp_gain = {10, 20, 30}}", 0},
  };
  // The experience logger exists before its parent's lines are captured: a logger made during
  // the capture would keep the capture's printer after this test.
  script_utils::xp_logger();
  // Stands outside the loop so that the error from the last row can still be checked after it.
  LogCapture errors(script_utils::logger());
  for (const Case& c : cases) {
    Battle b({});
    EntityPtr h = hero(b, std::string("{hero = {skills = {bash = ") + c.skill + "}}}");
    LogCapture log(script_utils::xp_logger());
    script_utils::hero_gain_xp_from_skill(h.get(), h->hero->skills.at("bash"));
    EXPECT_DOUBLE_EQ(h->hero->xp_queued, c.queued) << c.what;
    if (c.queued > 0) {
      EXPECT_TRUE(
          log.has(fmt::sprintf("XP QUEUE SKILL: (%d)hero xp:%.2f skill:bash", h->id, c.queued)))
          << c.what;
    }
  }

  EXPECT_TRUE(errors.has("skill bash of hero"));
  EXPECT_TRUE(errors.has("has no xp_gain for level 4"));

  Battle b({});
  EntityPtr h = hero(b, "{hero = {xp_queued = 1}}");
  LogCapture log(script_utils::xp_logger());
  script_utils::hero_gain_xp(h.get(), 12.5, "gift");
  // The grant is added to the 1 already waiting, fraction included: 1 + 12.5 = 13.5.
  EXPECT_DOUBLE_EQ(h->hero->xp_queued, 13.5);
  EXPECT_TRUE(log.has(fmt::sprintf("XP QUEUE MANUAL: (%d)hero xp:12.50 from:gift", h->id)));
  script_utils::hero_gain_xp(nullptr, 1, "nobody");  // ignored
}

// ---- rally ----------------------------------------------------------------------------------

TEST_F(HeroTest, TeleportNeedsAnEnabledTeleportAndDistance) {
  struct Case {
    const char* text;
    Point to;
    bool teleports;
  };
  // The distance has to be greater than min_distance, so exactly 150 still walks. It is measured
  // in a straight line: (120, 120) is about 170 px away although neither axis reaches 150. With no
  // min_distance given, 1 px is enough.
  const Case cases[] = {
      {"{}", {500, 0}, false},
      {"{teleport = {min_distance = 150}}", {100, 0}, false},
      {"{teleport = {min_distance = 150}}", {150, 0}, false},
      {"{teleport = {min_distance = 150}}", {120, 120}, true},
      {"{teleport = {min_distance = 150, disabled = true}}", {500, 0}, false},
      {"{teleport = {}}", {1, 0}, true},
  };
  for (const Case& c : cases) {
    // Never put into a store: the decision needs just the hero's own fields and its position, (0,
    // 0) from the template.
    EntityPtr h = make("hero", c.text);
    EXPECT_EQ(script_utils::hero_will_teleport(h.get(), c.to), c.teleports)
        << c.text << " " << c.to.x << "," << c.to.y;
  }
}

// Runs at two tick lengths, and the tolerances below scale with the tick, so the walk has to take
// the same time whatever the tick rate.
TEST_F(HeroTest, AWalkFollowsTheWaypointsUntargetableAndEndsExactlyOnTheRallyPoint) {
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    // The request queue is global, and the second pass would otherwise still hold the first one's
    // rally sound.
    sound_db.request_queue.clear();
    Battle b({"render"}, tl);
    // The hero can teleport, but the rally point is 100 px away and min_distance is 150, so it
    // walks.
    EntityPtr h = hero(b, "{teleport = {min_distance = 150}}");
    h->nav_rally->pos = Point{100, 0};
    h->nav_rally->new_ = true;
    h->nav_grid->waypoints = {Point{0, 40}, Point{60, 40}};
    zcore::Co<bool> co = script_utils::y_hero_new_rally(b.store.get(), h.get());
    double max_y = 0;
    // These start true and are and-ed on each tick, so a single tick without the protection turns
    // them false for good.
    bool banned = true;
    bool immune = true;
    int flipped_left = 0;
    const int ticks = drive(b, co, 3000, [&] {
      max_y = std::max(max_y, h->pos->y);
      banned = banned && h->vis->bans == F_ALL;
      // Poison is the exception: a walking hero is immune to all other damage types but can still
      // be hurt by it.
      immune = immune && h->health->immune_to == (DAMAGE_ALL_TYPES & ~DAMAGE_POISON);
      flipped_left += h->render->sprites[0].flip_x;
    });
    // The result tells whether the hero died on the way, so false means it arrived alive.
    EXPECT_FALSE(*co.result()) << tl;
    EXPECT_EQ(h->pos->x, 100) << tl;
    EXPECT_EQ(h->pos->y, 0) << tl;
    EXPECT_NEAR(max_y, 40, 60 * tl) << "it went by the waypoints " << tl;
    // 40 + 60 + sqrt(40^2 + 40^2) px at 60 px a second.
    const double seconds = (100 + std::sqrt(3200.0)) / 60;
    EXPECT_NEAR(ticks * tl, seconds, 3 * tl) << tl;
    EXPECT_TRUE(banned && immune) << tl;
    // The first leg goes straight up with x unchanged, which must not count as walking left.
    EXPECT_EQ(flipped_left, 0) << "walking up keeps facing right " << tl;
    EXPECT_EQ(h->vis->bans, 8u) << tl;
    EXPECT_EQ(h->health->immune_to, 0u) << tl;
    EXPECT_FALSE(h->nav_rally->new_);
    EXPECT_TRUE(h->nav_grid->waypoints.empty());
    EXPECT_EQ(h->render->sprites[0].name, "idle");
    EXPECT_EQ(queued_sounds(), std::vector<std::string>{"snd_rally"});
  }
}

TEST_F(HeroTest, AFarRallyPointIsReachedByTeleport) {
  test_log::FixtureGap gap({"image_db.ERROR"});
  Battle b({"render"});
  EntityPtr h = hero(b, R"({teleport = {min_distance = 150, delay = 0.5, sound = "snd_teleport",
                               fx_out = "fx_teleport_out", fx_in = "fx_teleport_in"}})");
  h->nav_rally->pos = Point{200, 0};
  h->nav_rally->new_ = true;
  zcore::Co<bool> co = script_utils::y_hero_new_rally(b.store.get(), h.get());
  std::vector<std::string> names;
  bool untouchable = true;
  int hidden_ticks = 0;
  const int ticks = drive(b, co, 3000, [&] {
    const Sprite& s = h->render->sprites[0];
    // Records a name only when it differs from the last one, which gives the order of the
    // animations without their lengths.
    if (names.empty() || names.back() != s.name) names.push_back(s.name);
    untouchable =
        untouchable && h->vis->bans == F_ALL && h->health->ignore_damage && h->health_bar->hidden;
    hidden_ticks += s.hidden;
  });
  EXPECT_FALSE(*co.result());
  EXPECT_EQ(h->pos->x, 200);
  EXPECT_TRUE(h->motion->arrived);
  EXPECT_EQ(names, (std::vector<std::string>{"teleport_out", "teleport_in"}));
  EXPECT_TRUE(untouchable);
  // A delay of 0.5 s is 15 ticks of 1/30 s, with one tick of slack at the edges.
  EXPECT_NEAR(hidden_ticks, 15, 1) << "hidden for the delay";
  // Two animations of 0.1 s and the delay of 0.5 s make about 21 ticks. Walking 200 px at 60 px a
  // second would take about 100.
  EXPECT_LT(ticks, 30);
  EXPECT_EQ(h->vis->bans, 8u);
  EXPECT_FALSE(h->health->ignore_damage);
  EXPECT_FALSE(h->health_bar->hidden);
  EXPECT_FALSE(h->render->sprites[0].hidden);
  EXPECT_EQ(all_of(b, "fx_teleport_out").size(), 1u);
  ASSERT_EQ(all_of(b, "fx_teleport_in").size(), 1u);
  // The effect for leaving stays at the old position and the one for arriving stands at the rally
  // point, so the hero has to be moved between the two.
  EXPECT_EQ(all_of(b, "fx_teleport_in")[0]->pos->x, 200);
  EXPECT_EQ(all_of(b, "fx_teleport_out")[0]->pos->x, 0);
  EXPECT_EQ(queued_sounds(), (std::vector<std::string>{"snd_rally", "snd_teleport"}));
}

TEST_F(HeroTest, ANewOrderDuringATransferRedirectsIt) {
  Battle b({"render"});
  EntityPtr h = hero(b, R"({transfer = {min_distance = 50, sound_loop = "snd_transfer",
                               particles_name = "ps_trail"}})");
  h->nav_rally->pos = Point{300, 0};
  h->nav_rally->new_ = true;
  zcore::Co<bool> co = script_utils::y_hero_new_rally(b.store.get(), h.get());
  std::vector<std::string> names;
  double top_speed = 0;
  int tick = 0;
  drive(b, co, 3000, [&] {
    ++tick;
    const Sprite& s = h->render->sprites[0];
    if (names.empty() || names.back() != s.name) names.push_back(s.name);
    top_speed = std::max(top_speed, h->motion->max_speed.value());
    // Half a second in, the start animation is over and the hero is still short of 300 px, so the
    // new order arrives in the middle of the transfer.
    if (tick == 15) {  // the player picks another point on the way
      h->nav_rally->pos = Point{0, 90};
      h->nav_rally->new_ = true;
    }
  });
  EXPECT_FALSE(*co.result());
  EXPECT_EQ(h->pos->x, 0);
  EXPECT_EQ(h->pos->y, 90);
  // One start, one loop and one end: the new order turns the running transfer towards the new
  // point instead of ending it and beginning another.
  EXPECT_EQ(names, (std::vector<std::string>{"transfer_start", "transfer_loop", "transfer_end"}));
  EXPECT_EQ(top_speed, 150);
  // The transfer raises max_speed on the hero itself, so the template's 60 has to be put back or
  // later walks would run at 150.
  EXPECT_EQ(h->motion->max_speed.value(), 60);
  EXPECT_EQ(h->vis->bans, 8u);
  EXPECT_FALSE(h->health->ignore_damage);
  ASSERT_EQ(all_of(b, "ps_trail").size(), 1u);
  const ParticleSystem& ps = *all_of(b, "ps_trail")[0]->particle_system;
  EXPECT_EQ(ps.track_id, h->id);
  // At the end the trail stops emitting and is given a source_lifetime, while its entity is still
  // in the store.
  EXPECT_FALSE(ps.emit);
  EXPECT_TRUE(ps.source_lifetime.has_value());
  ASSERT_EQ(sound_db.stop_queue.size(), 1u);
  EXPECT_EQ(sound_db.stop_queue[0].id, "snd_transfer");
}

// Covers the ways a walk ends early. Death makes the routine return true, a new order false, and
// the caller tells them apart by that value.
TEST_F(HeroTest, AHeroThatDiesOnTheWayReportsItAndGetsItsBansBack) {
  Battle b({"render"});
  EntityPtr h = hero(b);
  h->nav_rally->pos = Point{300, 0};
  h->nav_rally->new_ = true;
  zcore::Co<bool> co = script_utils::y_hero_new_rally(b.store.get(), h.get());
  int tick = 0;
  drive(b, co, 3000, [&] {
    // By then the hero has gone about 20 of the 300 px. The routine has to notice the flag itself
    // and still restore bans and immunity.
    if (++tick == 10) h->health->dead = true;
  });
  EXPECT_TRUE(*co.result());
  EXPECT_LT(h->pos->x, 300);
  EXPECT_EQ(h->vis->bans, 8u);
  EXPECT_EQ(h->health->immune_to, 0u);

  // A walk broken by a new order gives false, and the order stays pending for the caller.
  EntityPtr h2 = hero(b);
  h2->nav_rally->pos = Point{300, 0};
  zcore::Co<std::optional<bool>> walk =
      script_utils::y_hero_walk_waypoints(b.store.get(), h2.get());
  tick = 0;
  drive(b, walk, 3000, [&] {
    if (++tick == 5) h2->nav_rally->new_ = true;
  });
  // The outer optional tells whether the routine has finished, the inner one is the value the
  // routine returned. Both have to be filled before the bool can be read.
  std::optional<std::optional<bool>> walked = walk.result();
  ASSERT_TRUE(walked && walked->has_value());
  EXPECT_FALSE(**walked);
  EXPECT_TRUE(h2->nav_rally->new_);

  // Nothing pending: nothing happens.
  zcore::Co<bool> idle = script_utils::y_hero_new_rally(b.store.get(), h2.get());
  // Cleared after the routine was created but before its first resume. The body does not run until
  // then, so it finds no order and ends at once.
  h2->nav_rally->new_ = false;
  EXPECT_FALSE(idle.resume());
  EXPECT_FALSE(*idle.result());
}

TEST_F(HeroTest, AHeroLackingWhatARoutineNeedsIsLoggedAndLeftAlone) {
  Battle b({});
  // Has no components, just a name for the log, and its id is 0. The two routines must log and end
  // on their first resume, and the two plain functions must answer false.
  EntityPtr bare = std::make_shared<Entity>();
  bare->template_name = "bare";
  LogCapture log(script_utils::logger());
  zcore::Co<std::optional<bool>> walk =
      script_utils::y_hero_walk_waypoints(b.store.get(), bare.get());
  EXPECT_FALSE(walk.resume());
  EXPECT_TRUE(log.has("hero (0)bare cannot walk"));
  zcore::Co<void> death = script_utils::y_hero_death_and_respawn(b.store.get(), bare.get());
  EXPECT_FALSE(death.resume());
  EXPECT_TRUE(log.has("hero (0)bare cannot die"));
  EXPECT_FALSE(script_utils::hero_level_up(b.store.get(), bare.get()));
  EXPECT_FALSE(script_utils::hero_will_teleport(bare.get(), Point{100, 0}));
}

// ---- death and respawn ----------------------------------------------------------------------

TEST_F(HeroTest, TheKillingBlowChoosesTheDeath) {
  test_log::FixtureGap gap({"image_db.ERROR"});
  // Its dead_lifetime of 5 takes the place of the template's 3. The skill named by xp_from_skill
  // is at level 2, so its gain is 7, the second entry.
  const std::string selfdestruct =
      R"(selfdestruct = {damage_min = 20, damage_max = 30, damage_radius = 50, hit_time = 0.2,
                         dead_lifetime = 5, hit_fx = "fx_boom", sound = "snd_boom",
                         sound_hit = "snd_hit", xp_from_skill = "boom"},
         hero = {skills = {boom = {level = 2, xp_gain = {5, 7}}}})";
  struct Case {
    const char* what;
    std::string text;
    uint32_t blows;
    const char* fx;  // an effect left behind, or null
    bool hidden;     // the body is hidden while it lies dead
    double dead_lifetime;
    int damages;  // records queued
    std::vector<std::string> sounds;
  };
  // A boss's disintegration comes before the self-destruct: no damage, no self-destruct sounds and
  // the usual 3 s. Being eaten or disintegrated leaves out the death sound, and a burst plays its
  // own in place of it. A disabled self-destruct gives the plain death.
  const Case cases[] = {
      {"plain", "{}", DAMAGE_PHYSICAL, nullptr, false, 3, 0, {"snd_death", "snd_respawn"}},
      {"self-destruct",
       "{" + selfdestruct + "}",
       DAMAGE_PHYSICAL,
       "fx_boom",
       true,
       5,
       2,
       {"snd_death", "snd_boom", "snd_hit", "snd_respawn"}},
      {"disintegrated by a boss despite the self-destruct",
       "{" + selfdestruct + "}",
       DAMAGE_DISINTEGRATE_BOSS,
       "fx_soldier_desintegrate",
       true,
       3,
       0,
       {"snd_respawn"}},
      {"eaten", "{}", DAMAGE_EAT, nullptr, true, 3, 0, {"snd_respawn"}},
      {"burst", "{}", DAMAGE_HOST, "fx_unit_explode", true, 3, 0, {"DeathEplosion", "snd_respawn"}},
      {"self-destruct switched off",
       "{selfdestruct = {disabled = true}}",
       DAMAGE_PHYSICAL,
       nullptr,
       false,
       3,
       0,
       {"snd_death", "snd_respawn"}},
  };
  for (const Case& c : cases) {
    sound_db.request_queue.clear();
    Battle b({"render"});
    // About 32 and 20 px from the hero, both inside the radius of 50, while the third grunt at 200
    // px is outside. That gives the two damage records expected.
    EntityPtr near1 = make("grunt", "{pos = v(30, 10)}");
    EntityPtr near2 = make("grunt", "{pos = v(-20, 0)}");
    EntityPtr far = make("grunt", "{pos = v(200, 0)}");
    for (const EntityPtr& g : {near1, near2, far}) b.insert(g);
    EntityPtr h = hero(b, c.text);
    h->pos->x = 0;
    h->pos->y = 0;
    // Dead is set by hand because the test resumes the death routine itself. The type of blow must
    // be in place before the first resume, as the routine chooses by it.
    h->health->dead = true;
    h->health->hp = 0;
    h->health->last_damage_types = c.blows;
    const double death_ts = b.store->tick_ts;
    zcore::Co<void> co = script_utils::y_hero_death_and_respawn(b.store.get(), h.get());
    bool hidden_while_dead = false;
    bool clickable_while_dead = false;
    int damages = 0;
    double back_at = -1;
    drive(b, co, 3000, [&] {
      if (h->health->dead) {
        hidden_while_dead = hidden_while_dead || h->render->sprites[0].hidden;
        clickable_while_dead = clickable_while_dead || h->ui->can_click;
      } else if (back_at < 0) {
        back_at = b.store->tick_ts - death_ts;
      }
      damages = std::max(damages, static_cast<int>(b.store->damage_queue.size()));
    });
    // If the hero comes back on the very step that ends the routine, the callback never sees it
    // alive, so the time is taken here.
    if (back_at < 0) back_at = b.store->tick_ts - death_ts;
    EXPECT_EQ(hidden_while_dead, c.hidden) << c.what;
    EXPECT_FALSE(clickable_while_dead) << c.what;
    EXPECT_EQ(damages, c.damages) << c.what;
    for (const EntityPtr& d : b.store->damage_queue) {
      EXPECT_TRUE(d->damage->target_id == near1->id || d->damage->target_id == near2->id);
      EXPECT_EQ(d->damage->source_id, h->id);
      EXPECT_GE(d->damage->value, 20);
      EXPECT_LE(d->damage->value, 30);
      // Damage is rolled between 20 and 30 and comes out as a whole number.
      EXPECT_EQ(d->damage->value, std::floor(d->damage->value));
    }
    if (c.damages) {
      EXPECT_DOUBLE_EQ(h->hero->xp_queued, 7) << c.what << ": the skill's experience";
    }
    if (c.fx) {
      EXPECT_EQ(all_of(b, c.fx).size(), 1u) << c.what;
    }
    // Back after the dead lifetime and the respawn animation (a tenth of a second).
    EXPECT_GE(back_at, c.dead_lifetime) << c.what;
    // The dead lifetime runs from the moment of death and includes the death animation: the
    // self-destruct's 0.4 s falls within its 5 s. Only the respawn animation comes on top.
    EXPECT_LE(back_at, c.dead_lifetime + 0.2) << c.what;
    EXPECT_FALSE(h->health->dead) << c.what;
    EXPECT_EQ(h->health->hp, 300) << c.what;
    EXPECT_FALSE(h->health->ignore_damage) << c.what;
    EXPECT_TRUE(h->ui->can_click) << c.what;
    EXPECT_FALSE(h->health_bar->hidden) << c.what;
    EXPECT_FALSE(h->render->sprites[0].hidden) << c.what;
    EXPECT_EQ(h->pos->x, 0) << c.what << ": where it died";
    EXPECT_EQ(queued_sounds(), c.sounds) << c.what;
    // The deaths that hide the body must not do it by leaving this flag changed on the hero, or
    // its next plain death would hide it too.
    EXPECT_FALSE(h->unit->hide_after_death) << c.what << ": the template's setting stays";
  }
}

TEST_F(HeroTest, ABurstHeroLeavesTheExplosionOfItsSizeAndItsBlood) {
  Battle b({"render"});
  EntityPtr h =
      hero(b, "{health = {dead = true, last_damage_types = " + std::to_string(DAMAGE_HOST) +
                  "}, unit = {blood_color = \"green\"}}");
  zcore::Co<void> co = script_utils::y_hero_death_and_respawn(b.store.get(), h.get());
  // A single resume is enough, since the explosion and the blood are made on the routine's first
  // step.
  ASSERT_TRUE(co.resume());
  ASSERT_EQ(all_of(b, "fx_unit_explode").size(), 1u);
  EXPECT_EQ(all_of(b, "fx_unit_explode")[0]->render->sprites[0].name, "medium");
  ASSERT_EQ(all_of(b, "decal_blood_pool").size(), 1u);
  // The pool's sprite takes its name from the unit's blood colour in place of the template's
  // "red".
  EXPECT_EQ(all_of(b, "decal_blood_pool")[0]->render->sprites[0].name, "green");

  // A hero with no blood still bursts but leaves no pool behind.
  Battle b2({"render"});
  EntityPtr bloodless =
      hero(b2, "{health = {dead = true, last_damage_types = " + std::to_string(DAMAGE_HOST) +
                   "}, unit = {blood_color = \"" + std::string(BLOOD_NONE) + "\"}}");
  zcore::Co<void> co2 = script_utils::y_hero_death_and_respawn(b2.store.get(), bloodless.get());
  ASSERT_TRUE(co2.resume());
  EXPECT_TRUE(all_of(b2, "decal_blood_pool").empty());
}

TEST_F(HeroTest, TheTombstoneStandsFromItsShowTimeToTheRespawn) {
  test_log::FixtureGap gap({"image_db.ERROR"});
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle b({"render"}, tl);
    // The respawn point differs from the place of death, so the test can tell that the tombstone
    // stands at the one and the hero returns at the other.
    EntityPtr h = hero(b, R"({hero = {tombstone_show_time = 2, respawn_point = v(40, 50)},
                              health = {dead_lifetime = 15}})");
    // An order given before the death must not survive it, or the hero would walk off as soon as
    // it is back.
    h->nav_rally->new_ = true;
    h->health->dead = true;
    const double death_ts = b.store->tick_ts;
    zcore::Co<void> co = script_utils::y_hero_death_and_respawn(b.store.get(), h.get());
    double first_seen = -1, last_seen = -1;
    bool body_hidden_under_it = true;
    drive(b, co, 3000, [&] {
      std::vector<EntityPtr> t = all_of(b, "decal_hero_tombstone");
      // A tombstone already marked for removal may still be in the store, so it counts as gone.
      const bool standing = !t.empty() && !t[0]->pending_removal;
      if (standing) {
        if (first_seen < 0) first_seen = b.store->tick_ts - death_ts;
        last_seen = b.store->tick_ts - death_ts;
        body_hidden_under_it = body_hidden_under_it && h->render->sprites[0].hidden;
        EXPECT_EQ(t[0]->pos->x, 0);
      }
    });
    // Inserted on the tick the wait ends, seen from the next one.
    EXPECT_NEAR(first_seen, 2 + tl, 1.5 * tl) << tl;
    EXPECT_NEAR(last_seen, 15, 1.5 * tl) << tl;
    EXPECT_TRUE(body_hidden_under_it) << tl;
    EXPECT_EQ(h->pos->x, 40) << tl;
    EXPECT_EQ(h->pos->y, 50) << tl;
    // Both the rally position and its center move to the respawn point. If they stayed behind, the
    // hero's post would still be where it was before it died.
    EXPECT_EQ(h->nav_rally->pos.x, 40) << tl;
    ASSERT_TRUE(h->nav_rally->center) << tl;
    EXPECT_EQ(h->nav_rally->center->y, 50) << tl;
    EXPECT_FALSE(h->nav_rally->new_) << tl;
    EXPECT_FALSE(h->health->dead) << tl;
  }
}

// ---- reinforcements -------------------------------------------------------------------------

TEST_F(HeroTest, ReinforcementsFadeInForTenFramesAndFadeOutWalkingAway) {
  register_template("reinforcement", R"({
    pos = v(100, 0), motion = {max_speed = 30}, health = {hp = 50},
    tween = {props = {{name = "alpha", keys = {{0, 0}, {0.3, 255}}}}},
    render = {sprites = {{prefix = "hero", name = "idle"}}}
  })");
  {
    Battle b({});
    EntityPtr r = make("reinforcement");
    b.insert(r);
    b.ticks(1);
    zcore::Co<void> co = script_utils::y_reinforcement_fade_in(b.store.get(), r.get());
    // Ten ticks of 1/30 s are about 0.33 s, just past the tween's last key at 0.3 s, so the unit
    // is fully opaque when the tween is switched off.
    EXPECT_EQ(drive(b, co), 10);
    EXPECT_TRUE(r->tween->disabled);
  }
  struct Case {
    bool flipped;
    double to_x;
  };
  // The unit leaves the way it faces: from x = 100 to 150 when facing right, to 50 when flipped.
  for (const Case& c : {Case{false, 150}, Case{true, 50}}) {
    Battle b({});
    EntityPtr r = make("reinforcement");
    r->render->sprites[0].flip_x = c.flipped;
    // The state a finished fade-in leaves behind. The fade-out has to switch the tween on again
    // and run it in reverse.
    r->tween->disabled = true;
    b.insert(r);
    b.ticks(1);
    zcore::Co<void> co = script_utils::y_reinforcement_fade_out(b.store.get(), r.get());
    ASSERT_TRUE(co.resume());
    EXPECT_TRUE(r->tween->reverse);
    EXPECT_FALSE(r->tween->disabled);
    // Health drops to 0 on the first step, while the unit is still visible and walking away.
    EXPECT_EQ(r->health->hp, 0);
    EXPECT_EQ(r->render->sprites[0].name, "walk");
    EXPECT_EQ(r->render->sprites[0].flip_x, c.flipped);
    // The sprite's time is set to the current tick, so the walk starts from its beginning.
    EXPECT_EQ(r->render->sprites[0].ts, b.store->tick_ts);
    b.ticks(1);
    // The first resume was made by hand, so it is added to the count. 50 px at 30 px a second is
    // 1.67 s, or 50 ticks of 1/30 s.
    const int ticks = drive(b, co) + 1;
    EXPECT_EQ(r->pos->x, c.to_x) << c.flipped;
    EXPECT_NEAR(ticks, 50, 1) << "50 px at 30 px a second: " << c.flipped;
  }
}

}  // namespace
