// The endless stages' set pieces on this game's templates and animation lengths, at both tick
// lengths: the stargate's lights, portal and flashes; the bosses' cast series and its bound; the
// spans of the invisibility and the teleport over each other; Xerxes' taunts and powers; the
// alien mother's spit, poison, screech, egg and clutch, over the test stage's endless table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/teleport_mod.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/i18n.h"
#include "all/level_files.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_holds.h"
#include "all/sound_db.h"
#include "all/utils_unit.h"
#include "all/wave_db.h"
#include "constants.h"
#include "lib/zcore/data_reader.h"
#include "tests/all/battle_test_support.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/scenery/scenery_test_support.h"
#include "vh2/bosses/endless_boss.h"
#include "vh2/bosses/scripts_alien_mother.h"
#include "vh2/bosses/scripts_xerxes.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

// Shared fixture: SceneryTest gives the base setup, and the test parameter is the tick length in
// seconds. Time checks in the tests allow a few multiples of tick(), because an event can only
// show up on a tick.
class EndlessBosses : public scenery_test::SceneryTest,
                      public ::testing::WithParamInterface<double> {
 protected:
  // The base setup runs first, then the animations the bosses' effects need, then the roads, then
  // the defend points, which are set on those roads by number. The endless table comes last, into
  // a wave_db that has just been reset.
  void SetUp() override {
    SceneryTest::SetUp();
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    scenery_test::load_animations({"endless_stargate", "burnerBase", "HalloweenBoss_tauntBox",
                                   "cementery_decal", "theBroodmother_shadow", "alien_spit_aura",
                                   "decal_flying_shadow"});
    // Twelve roads of 120 nodes, 40 px apart, so every path number of the stage exists.
    std::vector<zcore::Value> roads;
    // Road p lies at y = 40 + 40p, so road 1 is at y 80 and road 12 at y 520.
    for (int p = 1; p <= 12; ++p) roads.push_back(battle_test::straight_path(0, 40 + 40 * p, 120));
    battle_test::load_paths(roads);
    // Node 110 of 120 is the defend point on each road, so nodes such as 30, 50 or 90 used by the
    // tests lie before it.
    for (int p = 1; p <= 12; ++p) path_db.set_defend_point_node(p, 110);
    wave_db.init();
    std::optional<zcore::Value> t = zcore::read_data_file(
        std::string(VH_SOURCE_DIR) + "/tests/data/levels/level83_waves_endless.tbl");
    // A fatal failure here in SetUp makes gtest skip the test body, so no test casts with an
    // absent table.
    ASSERT_TRUE(t);
    ASSERT_TRUE(wave_db.load_value(*t, GAME_MODE_ENDLESS, "level83"));
  }
  // wave_db is global, so the endless table is dropped before the base teardown and does not reach
  // the next test.
  void TearDown() override {
    wave_db.init();
    SceneryTest::TearDown();
  }
  double tick() const { return GetParam(); }
  // Without the texts system (it needs the fonts and a window) a taunt box's text sprite names
  // no picture yet, and the render says so.
  test_log::FixtureGap no_text_images{{"image_db.ERROR    s() - Sprite  was not found"}};
  // Builds a battle that runs just the listed systems at the tested tick length. A test may call
  // it more than once, for a fresh battle in each case.
  std::unique_ptr<Battle> fight() {
    auto b = std::make_unique<Battle>(
        std::vector<std::string>{"mod_lifecycle", "main_script", "timed", "tween", "health",
                                 "count_groups", "render"},
        tick());
    // The lambda keeps a bare pointer and owns nothing: it is good only as long as this battle's
    // store lives. Each further call of fight() points achievements at the newer battle.
    Store* s = b->store.get();
    achievements.running_store = [s] { return s; };
    return b;
  }
  // Creates an entity from a template, places it and only then inserts it, so its scripts start
  // from the given point.
  static EntityPtr at(Battle& b, const std::string& tpl, Point p) {
    EntityPtr e = entity_db.create_entity(tpl);
    EXPECT_TRUE(e) << tpl;
    *e->pos = p;
    b.insert(e);
    return e;
  }
  // A real enemy standing on a node (its walk stopped, so the test moves it).
  static EntityPtr enemy_on(Battle& b, const std::string& tpl, int pi, int ni) {
    // The position is taken from sub-path 1, the same one written into nav_path, so the place on
    // screen and the place on the road agree.
    EntityPtr e = entity_db.create_entity(tpl);
    EXPECT_TRUE(e) << tpl;
    e->nav_path->pi = pi;
    e->nav_path->spi = 1;
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(pi, 1, ni);
    // A test that checks speeds must set max_speed again after this call, as the screech test
    // does: a factor on 0 would show nothing.
    e->motion->max_speed = 0;
    b.insert(e);
    return e;
  }
  // A boss standing in the battle (its sprites play) without its own routine: the test casts.
  static EntityPtr still_boss(Battle& b, const std::string& tpl) {
    EntityPtr e = entity_db.create_entity(tpl);
    *e->pos = v(900, 700);
    // The routine is emptied before the insert, so it never gets a first tick in which it could
    // taunt or cast by itself.
    e->main_script->update = {};
    b.insert(e);
    return e;
  }
  // A marker on a path: an enemy without a script, moved by the test.
  static EntityPtr marker(Battle& b, int pi, int ni) {
    // A plain decal is given the enemy and nav_path parts, which is what the stargate test needs
    // for it to count as an enemy on a road. Its render part goes, since nothing has to be drawn.
    EntityPtr e = entity_db.create_entity("decal");
    e->render.reset();
    e->enemy.emplace();
    e->nav_path.emplace();
    e->nav_path->pi = pi;
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(pi, 1, ni);
    b.insert(e);
    return e;
  }
  // Makes a wave group with one record for each path given. Only path_index is filled in, which is
  // enough for the stargate to tell its own groups from others.
  static std::shared_ptr<WaveGroup> group(std::vector<int> paths) {
    auto g = std::make_shared<WaveGroup>();
    for (int p : paths) {
      WaveRecord w;
      w.path_index = p;
      g->waves.push_back(w);
    }
    return g;
  }
  // Runs ticks, adding every entity of `tpl` seen to `seen`.
  static void watch(Battle& b, double seconds, const std::string& tpl, std::set<int>& seen) {
    // The span is measured in battle time, so the same number of seconds takes twice as many ticks
    // at 1/60 as at 1/30.
    const double end = b.store->tick_ts + seconds;
    while (b.store->tick_ts < end) {
      b.ticks(1);
      // Looking after every tick catches effects that are gone before the span ends, and the set
      // of ids counts one that lives for many ticks once. The set is not cleared here, so calls
      // that share it add up.
      for (const EntityPtr& e : all_of(b, tpl)) seen.insert(e->id);
    }
  }
  // Runs a boss's cast to its end; whether it cast.
  static bool drive(Battle& b, zcore::Co<bool> co, int max_ticks = 3000) {
    battle_test::drive(b, co, max_ticks);
    // A cast that has given no result counts as not cast.
    return co.result().value_or(false);
  }
};

// Every TEST_P of this fixture runs twice, at 30 and at 60 ticks a second. Waits given in ticks,
// such as ticks(30), therefore last 1 s or 0.5 s.
INSTANTIATE_TEST_SUITE_P(BothTicks, EndlessBosses, ::testing::Values(1.0 / 30, 1.0 / 60));

// ---- the stargate ----------------------------------------------------------------------------

TEST_P(EndlessBosses, TheStargateLightsOpensFlashesAndClosesForItsGroupsOnly) {
  auto b = fight();
  EntityPtr gate = at(*b, "decal_stage81_stargate", v(100, 300));
  b->ticks(1);
  // The sprites are looked up again on each call, so a check after some ticks reads the current
  // state. Index 1 is the portal and index 2 the lights.
  auto portal = [&]() -> Sprite& { return gate->render->sprites[1]; };
  auto lights = [&]() -> Sprite& { return gate->render->sprites[2]; };
  Store& s = *b->store;

  // A group on other paths does nothing, ready or sent.
  s.next_wave_group_ready = group({1, 2});
  b->ticks(3);
  EXPECT_TRUE(lights().hidden);
  // Moving the group from next_wave_group_ready to current_wave_group is how the test sends a
  // wave. The gate reads both fields: ready for the lights, current for the portal.
  s.current_wave_group = s.next_wave_group_ready;
  s.next_wave_group_ready = nullptr;
  b->ticks(3);
  EXPECT_TRUE(portal().hidden);

  // A group with a wave on path 6 lights it when ready and opens it when sent.
  auto gate_group = group({1, 6});
  s.next_wave_group_ready = gate_group;
  b->ticks(1);
  EXPECT_FALSE(lights().hidden);
  EXPECT_EQ(lights().name, "decal_stage81_stargate_lights");
  s.current_wave_group = gate_group;
  s.next_wave_group_ready = nullptr;
  // This marker is on node 1 before the portal opens, so it can cross node 3 while the "start"
  // animation is still playing.
  EntityPtr early = marker(*b, 6, 1);
  b->ticks(1);
  EXPECT_FALSE(portal().hidden);
  EXPECT_EQ(portal().name, "start");
  // One passing while "start" plays is not seen: no flash.
  early->nav_path->ni = 5;
  std::set<int> during_start;
  ASSERT_TRUE(run_until(*b, 2, [&] {
    for (const EntityPtr& e : all_of(*b, "fx_stargate_out")) during_start.insert(e->id);
    return portal().name == "loop";
  }));
  // Two more ticks after "loop" begins show that the early passer is not reported late either.
  b->ticks(2);
  EXPECT_TRUE(during_start.empty());
  EXPECT_EQ(count_of(*b, "fx_stargate_out"), 0);

  // Enemies before node 3 keep it open; each one passing flashes once.
  EntityPtr a = marker(*b, 6, 1), c = marker(*b, 7, 2);
  // One marker on path 6 and one on path 7: the gate serves both roads.
  std::set<int> flashes;
  // 8 s is longer than the 5 s closing delay, so a portal still in "loop" afterwards proves that
  // the waiting enemies hold it open.
  watch(*b, 8, "fx_stargate_out", flashes);
  EXPECT_TRUE(flashes.empty());
  EXPECT_EQ(portal().name, "loop");
  // Node 3 itself already counts as passed; the marker does not have to go beyond it.
  a->nav_path->ni = 3;
  watch(*b, 1, "fx_stargate_out", flashes);
  EXPECT_EQ(flashes.size(), 1u);
  c->nav_path->ni = 9;
  // Taken before the watch below, so 1 s of the 5 s delay is already used up when the wait for
  // "end" starts.
  const double last_passed = s.tick_ts;
  watch(*b, 1, "fx_stargate_out", flashes);
  EXPECT_EQ(flashes.size(), 2u);

  // 5 s after the last one passed it closes, the lights going off with it.
  ASSERT_TRUE(run_until(*b, 6, [&] { return portal().name == "end"; }));
  EXPECT_NEAR(s.tick_ts - last_passed, 5, 2 * tick() + 1e-9);
  EXPECT_TRUE(lights().hidden);
  ASSERT_TRUE(run_until(*b, 2, [&] { return portal().hidden; }));

  // Later waves of the same group do not reopen it; the next gate group does.
  marker(*b, 6, 1);
  // The group sent earlier is still the current one, so a new enemy on path 6 alone must leave the
  // closed portal hidden.
  b->ticks(30);
  EXPECT_TRUE(portal().hidden);
  // This group was never shown as ready, and being sent is enough to open the portal.
  s.current_wave_group = group({7});
  b->ticks(1);
  EXPECT_FALSE(portal().hidden);
}

// ---- the cast series -------------------------------------------------------------------------

std::vector<int> g_cast_powers;
// Stands in for a boss's cast: it notes the power it was asked for and reports that nothing was
// cast. The series takes it by address, so the record has to be a global.
zcore::Co<bool> count_cast(Store*, Entity*, int power, int, zcore::Value, zcore::Value) {
  g_cast_powers.push_back(power);
  co_return false;
}

TEST_P(EndlessBosses, ACastSeriesEndsEvenWhenBothChancesPassOne) {
  auto b = fight();
  EntityPtr boss = entity_db.create_entity("eb_xerxes");
  EndlessBoss& eb = *boss->get<EndlessBoss>();
  struct Case {
    double chance, multi;
    size_t casts;
  };
  // Worked cases: a chance of 0 casts nothing even with a repeat chance of 5; a chance of 1 with
  // no repeat casts once; with both at 1 or above the series would go on for ever without its
  // bound of 4. The bound holds although each cast here returns false.
  for (const Case& c : {Case{0, 5, 0}, Case{1, 0, 1}, Case{5, 5, 4}, Case{1.7, 1, 4}}) {
    // The record is global and would otherwise carry over from the previous case and from the run
    // at the other tick length.
    g_cast_powers.clear();
    eb.chance = c.chance;
    eb.multiple_attacks_chance = c.multi;
    eb.power_chances = {0.4, 0.3, 0.3};
    EndlessBossConfig cfg;
    auto co = endless_boss::y_cast_series(b->store.get(), boss.get(), &count_cast, cfg, "TEST");
    // The boss is never inserted, as the series needs only its EndlessBoss record. The 10 ticks
    // bound the drive itself.
    battle_test::drive(*b, co, 10);
    EXPECT_EQ(g_cast_powers.size(), c.casts) << c.chance << " " << c.multi;
  }
}

// Weights 0.4, 0.3, 0.3 add up to the limits 0.4, 0.7 and 1. A roll on a limit belongs to the
// lower power, so 0.4 gives 1 and 0.41 gives 2. A roll of 1.5 gives the last power. The result
// exceeds neither the number of powers (0.95 with 2 gives 2) nor the number of weights (0.95 with
// 4 gives 3).
TEST(EndlessBossRecord, PowersByWeightAndLevelsFromTheProgressionStart) {
  struct Pick {
    double roll;
    int powers, power;
  };
  for (const Pick& p : {Pick{0.1, 3, 1}, Pick{0.4, 3, 1}, Pick{0.41, 3, 2}, Pick{0.95, 3, 3},
                        Pick{1.5, 3, 3}, Pick{0.95, 2, 2}, Pick{0.95, 4, 3}}) {
    EXPECT_EQ(endless_boss::pick_power({0.4, 0.3, 0.3}, p.roll, p.powers), p.power) << p.roll;
  }
  Store s;
  const zcore::Value pc = zcore::Value::map({{"powerProgressionWaveStart", 10}});
  // The level is the group number less the start, never below 0: group 10 gives 0, 11 gives 1 and
  // 25 gives 15.
  for (auto [group, level] : std::vector<std::pair<int, int>>{{1, 0}, {10, 0}, {11, 1}, {25, 15}}) {
    s.wave_group_number = group;
    EXPECT_EQ(endless_boss::power_level(&s, pc), level) << group;
  }
}

// ---- the spans of the invisibility and of a teleport -----------------------------------------

TEST(EndlessBossHolds, EachSpanGivesBackOnlyWhatItChanged) {
  // The enemy's own bans share no named flag with those of the invisibility, so a result shows
  // which of the two sets is in force.
  constexpr uint32_t own = F_SKELETON | F_EAT;
  constexpr uint32_t invisible = F_RANGED | F_BLOOD;
  struct Step {
    bool push;
    const char* who;
    uint32_t bans_after;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // The invisibility replaces the enemy's own bans, while the other holds add to whatever is
  // there. With the rally on top the bans are invisible | F_MOD; once the invisibility is popped
  // the own bans return and F_MOD stays, giving own | F_MOD until the rally is popped too.
  const std::vector<Case> cases = {
      {"invisibility ending during a teleport",
       {{true, "invisible", invisible},
        {true, "teleport", F_ALL},
        {false, "invisible", F_ALL},
        {false, "teleport", own}}},
      {"teleport ending during an invisibility",
       {{true, "teleport", F_ALL},
        {true, "invisible", F_ALL},
        {false, "teleport", invisible},
        {false, "invisible", own}}},
      {"a second hold beside the invisibility adds its bans",
       {{true, "invisible", invisible},
        {true, "rally", invisible | F_MOD},
        {false, "invisible", own | F_MOD},
        {false, "rally", own}}},
  };
  for (const Case& c : cases) {
    Entity e;
    e.vis.emplace();
    e.vis->bans = own;
    for (const Step& s : c.steps) {
      if (!s.push) {
        script_utils::hold_pop(&e, s.who);
      } else if (std::string(s.who) == "invisible") {
        // A replacing push must put exactly these bans in force. An adding push would leave the
        // own flags in and fail the first step.
        script_utils::hold_push_replacing(&e, s.who, invisible);
      } else {
        script_utils::hold_push(
            &e, s.who,
            script_utils::Shield{.bans = s.who == std::string("teleport") ? F_ALL : F_MOD});
      }
      // Checked after every step, because a wrong value in the middle could still come right once
      // all holds are popped.
      EXPECT_EQ(e.vis->bans, s.bans_after)
          << c.what << ": after " << (s.push ? "push " : "pop ") << s.who;
    }
  }
}

TEST_P(EndlessBosses, TheRealModifiersGiveTheEnemyItsOwnBansBackInEitherOrder) {
  // A short and a long invisibility, so that it can end early or late against the jump.
  for (double invisible_for : {0.2, 3.0}) {
    auto b = fight();
    EntityPtr e = enemy_on(*b, "enemy_desert_raider", 1, 30);
    b->ticks(1);
    // Read after the enemy's first tick and before any modifier, so it is the value both spans
    // must lead back to.
    const uint32_t own = e->vis->bans;
    EntityPtr inv = entity_db.create_entity("mod_xerxes_invisibility");
    inv->modifier->target_id = e->id;
    inv->modifier->duration = invisible_for;
    inv->modifier->last_node = 100;
    EntityPtr jump = entity_db.create_entity("mod_xerxes_teleport");
    jump->modifier->target_id = e->id;
    jump->get<TeleportMod>()->nodes_offset = 5;
    b->insert(inv);
    b->ticks(1);
    b->insert(jump);
    b->ticks(2);
    EXPECT_EQ(e->vis->bans, F_ALL) << "in the jump";
    // The jump bans everything but leaves the invisibility's alpha of 70 alone while both are
    // active.
    EXPECT_EQ(e->render->sprites.front().alpha, 70);
    ASSERT_TRUE(run_until(*b, 5, [&] { return !b->has(jump) && !b->has(inv); })) << invisible_for;
    EXPECT_EQ(e->vis->bans, own) << invisible_for;
    EXPECT_EQ(e->render->sprites.front().alpha, 255);
    // Started at node 30 with an offset of 5. The enemy's speed is 0, so the whole move to 35
    // comes from the jump.
    EXPECT_EQ(e->nav_path->ni, 35);
  }
}

// ---- Xerxes ----------------------------------------------------------------------------------

TEST_P(EndlessBosses, XerxesWelcomesTauntsBeforeTheBattleAndCastsNothingInTheFirstTenGroups) {
  auto b = fight();
  EntityPtr x = at(*b, "eb_xerxes", v(500, 600));
  std::set<int> boxes;
  watch(*b, 1.4, "decal_xerxes_shoutbox", boxes);
  EXPECT_TRUE(boxes.empty());
  // Together with the 1.4 s above this places the first box between 1.4 and 1.7 s after the boss
  // came in.
  watch(*b, 0.3, "decal_xerxes_shoutbox", boxes);
  ASSERT_EQ(boxes.size(), 1u);
  EntityPtr first = all_of(*b, "decal_xerxes_shoutbox").front();
  EXPECT_EQ(first->texts->list.front().text, i18n::_("ENDLESS_BOSS_DESERT_TAUNT_WELCOME_0001"));
  EXPECT_EQ(utils::pos_of(first), v(500, 525));
  watch(*b, 4, "decal_xerxes_shoutbox", boxes);
  EXPECT_EQ(boxes.size(), 2u) << "the second welcome after the first's 4 s";
  ASSERT_TRUE(run_until(*b, 5, [&] { return x->get<EndlessBoss>()->phase == "prebattle"; }));
  // The first welcome comes at about 1.5 s and two welcomes of 4 s each follow on each other: 1.5
  // + 4 + 4 = 9.5 s.
  EXPECT_NEAR(b->store->tick_ts, 9.5, 0.1);

  // Groups 1 to 10 have a chance of 0: enemies in reach, and no power comes.
  b->store->wave_group_number = 3;
  for (int ni : {40, 42, 44}) enemy_on(*b, "enemy_desert_raider", 1, ni);
  std::set<int> powers;
  // The three kinds are watched one after the other, 20 s each, so this takes 60 s of battle time.
  for (const char* tpl : {"xerxes_teleport_aura", "xerxes_obelisk", "mod_xerxes_invisibility"}) {
    watch(*b, 20, tpl, powers);
  }
  EXPECT_EQ(x->get<EndlessBoss>()->phase, "battle");
  EXPECT_EQ(x->get<EndlessBoss>()->chance, 0);
  EXPECT_TRUE(powers.empty());
}

TEST_P(EndlessBosses, ATauntHoldsXerxesAndANewGroupRestartsTheCooldownWithAFreshRecord) {
  auto b = fight();
  EntityPtr x = at(*b, "eb_xerxes", v(500, 600));
  EndlessBoss& eb = *x->get<EndlessBoss>();
  b->store->wave_group_number = 11;
  ASSERT_TRUE(run_until(*b, 12, [&] { return eb.phase == "battle"; }));
  b->ticks(2);
  // eb.ts is the start of the cooldown, set when the battle phase takes up the group.
  EXPECT_NEAR(eb.ts, b->store->tick_ts, 3 * tick());
  EXPECT_DOUBLE_EQ(eb.chance, 0.8 + 0.05 * 2);
  EXPECT_GE(eb.cooldown, 4);
  EXPECT_LE(eb.cooldown, 6);

  // A new group comes while a taunt is shown: it is taken when the taunt's 4 s are over.
  const double next = x->taunts->next_ts;
  // Waits for the moment the next taunt is due, so that the group number changes while the boss is
  // held by it.
  ASSERT_TRUE(run_until(*b, 25, [&] { return b->store->tick_ts > next; }));
  b->ticks(1);
  const double taunt_start = x->taunts->ts;
  EXPECT_NEAR(taunt_start, b->store->tick_ts, 2 * tick() + 1e-9);
  b->store->wave_group_number = 12;
  // The cooldown start moves only when the new group is taken. Asking for more than 1 s after the
  // taunt's start rules out both the old value and one set as the taunt began.
  ASSERT_TRUE(run_until(*b, 5, [&] { return eb.ts > taunt_start + 1; }));
  EXPECT_NEAR(eb.ts, taunt_start + 4, 2 * tick() + 1e-9);
  // Group 12 gives 0.9 once more: the chance is worked out afresh from the record, not added to
  // the 0.9 of group 11.
  EXPECT_DOUBLE_EQ(eb.chance, 0.8 + 0.05 * 2);
}

TEST_P(EndlessBosses, ATeleportFieldSendsOneMoreThanItsTargetCountAndNeverAFlierOrABoss) {
  // A count of 0 sends one enemy and a count of 2 sends three, out of five that could go.
  for (int targets : {0, 2}) {
    auto b = fight();
    std::vector<EntityPtr> es;
    for (int ni : {40, 41, 42, 43, 44}) es.push_back(enemy_on(*b, "enemy_desert_raider", 1, ni));
    EntityPtr boss = enemy_on(*b, "enemy_anoobis", 1, 42);
    EntityPtr flier = enemy_on(*b, "enemy_wasp", 1, 42);
    EntityPtr field = entity_db.create_entity("xerxes_teleport_aura");
    *field->pos = path_db.node_pos(1, 1, 42);
    field->aura->radius = 200;
    field->aura->duration = 3;
    field->get<XerxesPower>()->targets_count = targets;
    // Equal bounds make the length of the jump fixed, whatever the random draw.
    field->get<XerxesPower>()->min_jump = 5;
    field->get<XerxesPower>()->max_jump = 5;
    b->insert(field);
    ASSERT_TRUE(run_until(*b, 6, [&] { return !b->has(field); }));
    // The field is gone by now, but jumps it started last may still be under way and get time to
    // finish.
    b->ticks(30);
    int sent = 0;
    for (const EntityPtr& e : es) sent += e->enemy->counts["mod_teleport"];
    EXPECT_EQ(sent, targets + 1);
    EXPECT_EQ(boss->nav_path->ni, 42);
    EXPECT_EQ(flier->enemy->counts["mod_teleport"], 0);
  }
}

TEST_P(EndlessBosses, AnObeliskStopsRaisingAtItsGroupsBoundAndFadesOut) {
  auto b = fight();
  EntityPtr o = entity_db.create_entity("xerxes_obelisk");
  *o->pos = path_db.node_pos(1, 1, 50);
  o->spawner->pi = 1;
  o->spawner->ni = 50;
  o->spawner->count_group_name = "munra_sarcophagus";
  o->spawner->count_group_type = std::string(COUNT_GROUP_CONCURRENT);
  o->spawner->count_group_max = 3;
  // With a bound of 3 and a cycle of 0.2 s the obelisk is done long before its 100 s. Being gone
  // within 5 s therefore shows that the group's bound ended it, not its duration.
  o->get<XerxesPower>()->duration = 100;
  o->get<XerxesPower>()->cycle_time_min = 0.2;
  o->get<XerxesPower>()->cycle_time_max = 0.2;
  o->get<XerxesPower>()->node_range = 4;
  b->insert(o);
  b->ticks(1);
  ASSERT_TRUE(run_until(*b, 10, [&] { return !b->has(o); }));
  EXPECT_LT(b->store->tick_ts, 5);
  EXPECT_EQ(count_of(*b, "enemy_fallen"), 3);
  for (const EntityPtr& f : all_of(*b, "enemy_fallen")) {
    EXPECT_NEAR(f->nav_path->ni, 50, 4);
    EXPECT_EQ(f->unit->spawner_id, o->id);
  }
  // The group counts those present at the same time, so it still stands at 3 after the obelisk has
  // gone, as its fallen are still there.
  EXPECT_EQ(b->store->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["munra_sarcophagus"], 3);
}

TEST_P(EndlessBosses, TheInvisibilityTakesTheDensestClusterButNoBossAndNoFlier) {
  auto b = fight();
  b->store->wave_group_number = 12;
  EntityPtr x = still_boss(*b, "eb_xerxes");
  std::vector<EntityPtr> cluster;
  for (int ni : {50, 51, 52}) cluster.push_back(enemy_on(*b, "enemy_desert_raider", 1, ni));
  EntityPtr lone = enemy_on(*b, "enemy_desert_raider", 1, 90);
  // The boss and the flier stand on the cluster's middle node, so only their kind can explain why
  // they are passed over.
  EntityPtr boss = enemy_on(*b, "enemy_anoobis", 1, 51);
  EntityPtr flier = enemy_on(*b, "enemy_wasp", 1, 51);
  b->ticks(1);
  const EndlessBossConfig cfg = *wave_db.get_endless_boss_config(12);
  // The arguments after the boss are the power, 3 for the invisibility, and its level, 2 for group
  // 12 with the progression starting at 10.
  bool cast = drive(*b, scripts::eb_xerxes::cast(b->store.get(), x.get(), 3, 2, cfg.powers_config,
                                                 cfg.powers_config_dif));
  EXPECT_TRUE(cast);
  for (const EntityPtr& e : cluster) EXPECT_TRUE(e->vis->bans & F_RANGED) << e->nav_path->ni;
  EXPECT_FALSE(lone->vis->bans & F_RANGED);
  EXPECT_FALSE(boss->vis->bans & F_RANGED);
  EXPECT_FALSE(flier->vis->bans & F_RANGED);
  EXPECT_EQ(count_of(*b, "mod_xerxes_invisibility"), 3);
  // It lasts duration + level x increment: 5.5 s.
  ASSERT_TRUE(run_until(*b, 7, [&] { return count_of(*b, "mod_xerxes_invisibility") == 0; }));
  for (const EntityPtr& e : cluster) EXPECT_FALSE(e->vis->bans & F_RANGED);
}

// On the test stage's own roads, as the game sees them (its 16:9 visible area, the defend point
// its data file places): three of its twelve roads are too short for the obelisk's margins (20
// nodes behind its node, 50 before the defend point), so one path drawn per cast left four casts
// in ten without an obelisk. Every cast places one, on a road that holds the margins.
TEST_P(EndlessBosses, AnObeliskFindsItsSpotOnTheTestStagesShortRoadsToo) {
  const std::string dir = std::string(VH_SOURCE_DIR) + "/tests/data/levels";
  // Points the level loader at the test data. The setting is global, which is why the end of the
  // test puts the empty directories back.
  level_files::set_dirs(dir, dir);
  // Clears the fixture's twelve straight roads before the stage's own are loaded.
  path_db.init();
  grid_db.init();
  ASSERT_TRUE(grid_db.load("level83"));
  // The visible area is w wide and reaches equally far past both sides of the REF_W field: its
  // left and right edges add up to REF_W.
  const double w = REF_H * 16 / 9;
  ASSERT_TRUE(path_db.load(
      "level83", PathDb::VisibleCoords{REF_H, (REF_W - w) / 2, 0, REF_W + (w - REF_W) / 2}));
  auto b = fight();
  b->store->wave_group_number = 12;
  EntityPtr defend = entity_db.create_entity("decal_defend_point");
  *defend->pos = v(990, 400);
  defend->editor.reset();
  defend->render.reset();
  b->insert(defend);
  EntityPtr x = still_boss(*b, "eb_xerxes");
  b->ticks(1);
  const EndlessBossConfig cfg = *wave_db.get_endless_boss_config(12);
  std::set<int> roads;
  int last = 0;
  for (int n = 0; n < 40; ++n) {
    drive(*b, scripts::eb_xerxes::cast(b->store.get(), x.get(), 2, 2, cfg.powers_config,
                                       cfg.powers_config_dif));
    const std::vector<EntityPtr> obelisks = all_of(*b, "xerxes_obelisk");
    ASSERT_FALSE(obelisks.empty());
    // Ids grow with each entity made, so an id above the last one proves that this very cast
    // placed an obelisk.
    ASSERT_GT(obelisks.back()->id, last) << "no obelisk from cast " << n;
    last = obelisks.back()->id;
    const Spawner& sp = *obelisks.back()->spawner;
    const int pi = sp.pi.value_or(0), ni = sp.ni.value_or(0);
    // The two margins checked on the chosen node: an obelisk at node 50 needs a road whose visible
    // part starts at 30 or before and whose defend point is at 100 or later.
    EXPECT_GE(ni - 20, path_db.get_visible_start_node(pi));
    EXPECT_LE(ni + 50, path_db.get_defend_point_node(pi).value_or(0));
    roads.insert(pi);
    // The fallen it raised leave, so the next obelisk's group has room.
    for (const char* t : {"xerxes_obelisk", "enemy_fallen"}) {
      for (const EntityPtr& e : all_of(*b, t)) script_utils::queue_remove(b->store.get(), e);
    }
    // Removals are only queued above; this tick carries them out before the next cast.
    b->ticks(1);
  }
  // Over 40 casts more than four roads must turn up, so the search does not settle on one that
  // happens to fit.
  EXPECT_GT(roads.size(), 4u);
  for (int pi : {8, 9, 11}) EXPECT_EQ(roads.count(pi), 0u) << pi;
  level_files::set_dirs("", "");
}

// ---- the alien mother ------------------------------------------------------------------------

TEST_P(EndlessBosses, TheSpitPrefersTheMainHeroAndLeavesAPoolThatNeverKillsNorHurtsEnemies) {
  auto b = fight();
  // Group 12 matters beyond the casts: the pool and the poison look up the boss record themselves,
  // as the last test shows.
  b->store->wave_group_number = 12;
  EntityPtr mother = still_boss(*b, "eb_alien");
  EntityPtr soldier = at(*b, "soldier_militia", v(300, 200));
  EntityPtr hero = at(*b, "hero_alric", v(1150, 200));
  b->ticks(1);
  b->store->main_hero = hero;
  const EndlessBossConfig cfg = *wave_db.get_endless_boss_config(12);
  // Right of spitMaxX (1100) the hero is passed over.
  drive(*b, scripts::eb_alien::cast(b->store.get(), mother.get(), 1, 2, cfg.powers_config,
                                    cfg.powers_config_dif));
  std::vector<EntityPtr> spits = all_of(*b, "alien_spit");
  ASSERT_EQ(spits.size(), 1u);
  EXPECT_EQ(spits.front()->bullet->target_id, soldier->id);
  *hero->pos = v(350, 200);
  b->ticks(60);
  drive(*b, scripts::eb_alien::cast(b->store.get(), mother.get(), 1, 2, cfg.powers_config,
                                    cfg.powers_config_dif));
  // The first spit may still be listed, so it is enough that one of them is aimed at the hero.
  bool hero_aimed = false;
  for (const EntityPtr& s : all_of(*b, "alien_spit"))
    hero_aimed |= s->bullet->target_id == hero->id;
  EXPECT_TRUE(hero_aimed);

  // The poison: 4 a tick, never below 1; the enemy in the pool is spared.
  auto c = fight();
  c->store->wave_group_number = 12;
  EntityPtr weak = at(*c, "soldier_militia", v(300, 300));
  EntityPtr enemy = enemy_on(*c, "enemy_desert_raider", 7, 10);
  c->ticks(1);
  // At 4 a tick the soldier goes from 9 to 5 to 1 and then stays at 1, although the pool goes on.
  weak->health->hp = 9;
  const double enemy_hp = enemy->health->hp.value();
  at(*c, "alien_spit_aura", v(300, 300));
  // A second pool right on the enemy, so being out of reach cannot be why it keeps its health.
  at(*c, "alien_spit_aura", utils::pos_of(enemy));
  run_for(*c, 4);
  EXPECT_EQ(weak->health->hp.value(), 1);
  EXPECT_EQ(enemy->health->hp.value(), enemy_hp);
}

TEST_P(EndlessBosses, TheScreechRenewsRatherThanStacksAndTouchesTheBroodOnly) {
  auto b = fight();
  b->store->wave_group_number = 12;
  EntityPtr mother = still_boss(*b, "eb_alien");
  EntityPtr reaper = enemy_on(*b, "enemy_alien_reaper", 1, 30);
  EntityPtr raider = enemy_on(*b, "enemy_desert_raider", 1, 32);
  // enemy_on() stopped both; they need a speed above 0 for the factor to be seen.
  reaper->motion->max_speed = 30;
  raider->motion->max_speed = 30;
  b->ticks(1);
  const EndlessBossConfig cfg = *wave_db.get_endless_boss_config(12);
  // The second cast meets a reaper that is already under the first. Renewed, it stays at 30 x 1.5
  // = 45 and damage 1.5; stacked, it would reach 67.5 and 2.25.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(drive(*b, scripts::eb_alien::cast(b->store.get(), mother.get(), 2, 2,
                                                  cfg.powers_config, cfg.powers_config_dif)));
    EXPECT_DOUBLE_EQ(reaper->motion->max_speed.value(), 45);
    EXPECT_DOUBLE_EQ(reaper->unit->damage_factor, 1.5);
    EXPECT_DOUBLE_EQ(raider->motion->max_speed.value(), 30);
  }
  EXPECT_EQ(count_of(*b, "mod_alien_screech"), 1);
  ASSERT_TRUE(run_until(*b, 6, [&] { return count_of(*b, "mod_alien_screech") == 0; }));
  // The end of the modifier must give back exactly the values from before both casts.
  EXPECT_DOUBLE_EQ(reaper->motion->max_speed.value(), 30);
  EXPECT_DOUBLE_EQ(reaper->unit->damage_factor, 1);
}

TEST_P(EndlessBosses, EggsAndClutches) {
  auto b = fight();
  EntityPtr mother = still_boss(*b, "eb_alien");
  // Group 25: the third step, whose clutches hatch at all three sites.
  b->store->wave_group_number = 25;
  const EndlessBossConfig cfg = *wave_db.get_endless_boss_config(25);
  drive(*b, scripts::eb_alien::cast(b->store.get(), mother.get(), 4, 15, cfg.powers_config,
                                    cfg.powers_config_dif));
  b->ticks(1);
  std::set<std::pair<int, int>> eggs;
  for (const EntityPtr& e : all_of(*b, "alien_breeder_spawner")) {
    // Pairs of path and sub-path: three sites with three sub-paths each make 9 different pairs, so
    // two eggs on the same spot would show as fewer.
    eggs.insert({*e->spawner->pi, *e->spawner->spi});
    EXPECT_GE(e->spawner->count, 1);
    EXPECT_LE(e->spawner->count, 2);
  }
  EXPECT_EQ(eggs.size(), 9u);
  ASSERT_TRUE(run_until(*b, 6, [&] { return count_of(*b, "alien_breeder_spawner") == 0; }));
  // Nine eggs of one or two each hatch 9 breeders at the least. Unlike the laid reaper below,
  // these pay gold.
  EXPECT_GE(count_of(*b, "enemy_alien_breeder"), 9);
  for (const EntityPtr& e : all_of(*b, "enemy_alien_breeder")) EXPECT_GT(e->enemy->gold, 0);

  // A laid reaper pays nothing and enters path 2 or 3 at node 1.
  drive(*b, scripts::eb_alien::cast(b->store.get(), mother.get(), 3, 15, cfg.powers_config,
                                    cfg.powers_config_dif));
  b->ticks(1);
  std::vector<EntityPtr> reapers = all_of(*b, "enemy_alien_reaper");
  ASSERT_EQ(reapers.size(), 1u);
  EXPECT_EQ(reapers.front()->enemy->gold, 0);
  EXPECT_TRUE(reapers.front()->nav_path->pi == 2 || reapers.front()->nav_path->pi == 3);
}

TEST_P(EndlessBosses, APoolOrPoisonWithoutABossRecordIsRefusedWithAnErrorLine) {
  auto b = fight();
  // Resetting wave_db after the fixture has loaded it takes the endless table away, so the lookup
  // of the boss record fails for both entities.
  wave_db.init();
  test_log::ExpectErrors expected({"get_endless_boss_config failed for alien_spit_aura",
                                   "get_endless_boss_config failed for mod_alien_spit"});
  EntityPtr pool = at(*b, "alien_spit_aura", v(300, 300));
  EntityPtr soldier = at(*b, "soldier_militia", v(300, 300));
  b->ticks(2);
  EXPECT_FALSE(b->has(pool));
  // Inserted by hand, since the refused pool is gone and cannot poison the soldier itself. The
  // modifier has to refuse on its own account.
  EntityPtr poison = entity_db.create_entity("mod_alien_spit");
  poison->modifier->target_id = soldier->id;
  b->insert(poison);
  b->ticks(2);
  EXPECT_FALSE(b->has(poison));
}

}  // namespace
