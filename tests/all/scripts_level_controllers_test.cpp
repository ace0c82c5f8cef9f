/*
 * Runs the scripts that serve a whole level: flags that mark path nodes and fill in a stage's
 * exits and entrances, random background sounds, the level editor's markers, and taunt bubbles
 * timed by the waves. A test makes an entity from a template, changes some fields and queues it,
 * and the ticks then run the systems that the battle was made with. Results are read back from the
 * store, the stage, path_db or the sound queue. The stage has to be put in the store before a
 * flag's first tick, because the flag writes its exit or entrance there.
 */
#include "all/scripts_level_controllers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "all/components/background_sounds.h"
#include "all/components/editor_marker.h"
#include "all/components/taunt_bubble.h"
#include "all/components/taunts_controller.h"
#include "all/scripts_enemy.h"
#include "all/stage.h"
#include "all/templates.h"
#include "lib/zcore/math.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/level_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::Battle;
using battle_test::make;

// The family's own templates on two parallel roads: path 1 along y = 100, path 2 along y = 130
// (nodes 10 px apart from x = 0), with a stage object to fill in.
class LevelControllers : public battle_test::RoadTest {
 protected:
  // The base set-up runs first, so the two roads loaded here replace its own. Paths are numbered
  // from 1 in the order of the list.
  void SetUp() override {
    RoadTest::SetUp();
    entity_db.load({{EntityDb::ORDER_TEMPLATES, "all/templates", &register_templates}});
    battle_test::load_paths(
        {battle_test::straight_path(0, 100, 60), battle_test::straight_path(0, 130, 60)});
  }
  // Clears the sounds and requests that a test has added before the base takes down the rest.
  void TearDown() override {
    sound_db.reset();
    RoadTest::TearDown();
  }
  // The point is written after the template and the extra text are applied, so it wins over a
  // position given in either.
  static EntityPtr at(const std::string& tpl, Point p, const std::string& extra = "{}") {
    EntityPtr e = make(tpl, extra);
    *e->pos = p;
    return e;
  }
  // The test framework builds a new fixture for each test, so exits and entrances do not carry
  // over from one to the next.
  std::shared_ptr<Stage> stage = std::make_shared<Stage>();
};

TEST_F(LevelControllers, DefendPointsMarkNearPathsAndAddExitsInIdOrder) {
  Battle b({"main_script", "tween"});
  b.store->level = stage;
  // Between both roads (15 px from each), then one beside path 1 only, then a stray one.
  b.insert(at("decal_defend_point", {200, 115}, "{editor = {exit_id = 3}}"));
  // 5 px from path 1 but 35 px from path 2, so it marks path 1 alone.
  b.insert(at("decal_defend_point", {400, 95}, "{editor = {exit_id = 1}}"));
  // No path is near this one, so it marks nothing, yet it still adds its exit.
  b.insert(at("decal_defend_point", {300, 400}, "{editor = {exit_id = 2}}"));
  b.ticks(1);
  // Nodes are 10 px apart and counted from 1, so x = 400 is node 41. The first flag had marked
  // node 21 at x = 200, which path 2 still keeps.
  EXPECT_EQ(path_db.get_defend_point_node(1), 41) << "the later flag near path 1 took the mark";
  EXPECT_EQ(path_db.get_defend_point_node(2), 21);
  ASSERT_EQ(stage->locations.exits.size(), 3u);
  std::vector<int> ids;
  for (const StageExit& e : stage->locations.exits) ids.push_back(e.exit_id.value_or(0));
  // The flags went in with the ids 3, 1 and 2, so the list is sorted by id and not by insertion.
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(stage->locations.exits.front().pos, (Point{400, 95}));

  // A flag of a locations file (its editor record cleared) marks but adds no exit.
  EntityPtr plain = at("decal_defend_point", {100, 131});
  plain->editor.reset();
  b.insert(plain);
  b.ticks(1);
  // At y = 131 the flag is 1 px from path 2 and 31 px from path 1, so it moves the mark of path 2
  // from node 21 to node 11 and leaves path 1 alone.
  EXPECT_EQ(path_db.get_defend_point_node(2), 11);
  EXPECT_EQ(stage->locations.exits.size(), 3u);
}

TEST_F(LevelControllers, DefendPointFlagFadesOnBattleTime) {
  Battle b({"main_script", "tween"});
  b.store->level = stage;
  // The flag enters one second late so that battle time and its own age differ. Without this the
  // two could not be told apart.
  b.ticks(30);  // one second into the battle
  EntityPtr flag = at("decal_defend_point", {200, 100});
  b.insert(flag);
  b.ticks(1);
  EXPECT_EQ(flag->render->sprites[0].ts, b.store->tick_ts) << "sprite 1 starts now";
  // From 2 s to 5 s of battle time, not of the flag's own life.
  while (b.store->tick_ts < 3.5) b.ticks(1);
  // 3.5 s is halfway between 2 s and 5 s, so half of 255 is left. Counted from the flag's own
  // start it would be 2.5 s, and the alpha would still be about 212.
  EXPECT_NEAR(flag->render->sprites[1].alpha, 127.5, 1);
  while (b.store->tick_ts < 5.1) b.ticks(1);
  EXPECT_EQ(flag->render->sprites[1].alpha, 0);
  EXPECT_TRUE(b.has(flag)) << "the flag stays";
}

TEST_F(LevelControllers, WaveFlagsAddTheEntranceOfTheirPathAndStayOut) {
  Battle b({"main_script"});
  b.store->level = stage;
  // Flags of paths 3 and 2 only: path 1 has no entrance.
  EntityPtr third = at("editor_wave_flag", {900, 300}, "{editor = {path_id = 3, r = 1.5}}");
  EntityPtr second = at("editor_wave_flag", {1000, 100}, "{editor = {path_id = 2, len = 90}}");
  b.insert(third);
  b.insert(second);
  b.ticks(1);
  // The flag hands its entrance to the stage during insertion and is then kept out of the store.
  EXPECT_FALSE(b.has(third));
  EXPECT_FALSE(b.has(second));
  const StageLocations& loc = stage->locations;
  EXPECT_EQ(loc.entrance_of_path(1), nullptr);
  ASSERT_NE(loc.entrance_of_path(2), nullptr);
  EXPECT_EQ(loc.entrance_of_path(2)->pos, (Point{1000, 100}));
  EXPECT_EQ(loc.entrance_of_path(2)->len, 90);
  ASSERT_NE(loc.entrance_of_path(3), nullptr);
  EXPECT_EQ(loc.entrance_of_path(3)->r, 1.5);
  // This flag gave no length, so 240 is the default.
  EXPECT_EQ(loc.entrance_of_path(3)->len, 240);
  // Kept in path order.
  ASSERT_EQ(loc.entrances.size(), 2u);
  // Path 3 was inserted first, yet path 2 leads the list.
  EXPECT_EQ(loc.entrances[0].path_id, 2);
}

class BackgroundSounds : public LevelControllers, public ::testing::WithParamInterface<double> {};

TEST_P(BackgroundSounds, WaitWholeSecondsWithinTheirDelaysAndPlayOneOfTheirSounds) {
  const double tick = GetParam();
  Battle b({"main_script"}, tick);
  for (const char* id : {"wind", "birds"}) sound_db.sounds[id] = {};
  EntityPtr player = make("background_sounds", R"({
    background_sounds = {min_delay = 2, max_delay = 4, sounds = {"wind", "birds"}}})");
  b.insert(player);
  std::vector<double> played;
  std::vector<std::string> ids;
  size_t seen = 0;
  // With waits of 2 to 4 s, 120 s hold at least 29 sounds even when each wait runs a tick over.
  // The check for 25 below leaves some room.
  while (b.store->tick_ts < 120) {
    b.ticks(1);
    // The seen counter skips requests that earlier ticks have recorded, so a sound gets the time
    // of the tick that queued it.
    for (; seen < sound_db.request_queue.size(); ++seen) {
      played.push_back(b.store->tick_ts);
      ids.push_back(sound_db.request_queue[seen].id);
    }
  }
  ASSERT_GE(played.size(), 25u);
  std::set<long> delays;
  // The first wait is counted from the player's first tick and not from 0.
  double last = tick;  // its first tick
  for (double t : played) {
    const double d = t - last;
    const long whole = std::lround(d);
    EXPECT_GE(whole, 2);
    EXPECT_LE(whole, 4);
    // A wait ends on a tick, so it can be off from the whole second by up to one tick.
    EXPECT_LE(std::abs(d - whole), tick + 1e-9) << "a whole number of seconds";
    delays.insert(whole);
    last = t;
  }
  // Whole delays from 2 to 4 are 2, 3 and 4, so both ends of the range are included.
  EXPECT_EQ(delays.size(), 3u) << "every whole delay of the range comes up";
  for (const std::string& id : ids) EXPECT_TRUE(id == "wind" || id == "birds") << id;
  EXPECT_NE(std::count(ids.begin(), ids.end(), "wind"), 0);
  EXPECT_NE(std::count(ids.begin(), ids.end(), "birds"), 0);
}

TEST_P(BackgroundSounds, WithNoSoundEndWithAnError) {
  Battle b({"main_script"}, GetParam());
  LogCapture logs(scripts::enemy_scripts_logger());
  EntityPtr player =
      make("background_sounds", "{background_sounds = {min_delay = 1, max_delay = 1}}");
  b.insert(player);
  // Three seconds would hold several waits of 1 s, so the single error below shows that the
  // routine stops instead of trying again.
  b.ticks(static_cast<int>(std::ceil(3 / GetParam())));
  EXPECT_EQ(logs.count("has no sounds to play", "ERROR"), 1u);
  EXPECT_TRUE(sound_db.request_queue.empty());
  EXPECT_FALSE(player->main_script->co) << "its routine ended";
}

INSTANTIATE_TEST_SUITE_P(BothTicks, BackgroundSounds, ::testing::Values(1.0 / 30, 1.0 / 60));

// ---- the level editor's simulation ----------------------------------------------------------

class EditorMarkers : public LevelControllers {
 protected:
  // Runs the editor's systems in place of main_script. As a member it is built together with the
  // fixture, before SetUp loads the templates and roads.
  Battle b{{"editor_overrides", "editor_script"}};
  // Follows the tower's link to its marker. Gives null when the tower has no marker id yet, or
  // when the store no longer holds that marker.
  EntityPtr rally_of(const EntityPtr& tower) {
    const EditorMarker* m = tower->get<EditorMarker>();
    if (!m || !m->rally_point_id) return nullptr;
    auto it = b.store->entities.find(*m->rally_point_id);
    return it == b.store->entities.end() ? nullptr : it->second;
  }
};

TEST_F(EditorMarkers, ATowerGetsItsRallyMarkerAndHolderId) {
  struct Case {
    const char* name;
    const char* fields;
    Point marker;
  };
  for (const Case& c : {
           // A coordinate of 0 counts as no rally point.
           Case{"none", "{tower = {default_rally_pos = v(0, 120)}}", {350, 350}},
           Case{
               "given", "{tower = {default_rally_pos = v(280, 260), holder_id = '7'}}", {280, 260}},
       }) {
    SCOPED_TRACE(c.name);
    EntityPtr tower = at("tower", {300, 300}, c.fields);
    b.insert(tower);
    // Two ticks, since the tower has to make its marker first and rally_of finds it only once it
    // is in the store.
    b.ticks(2);
    EntityPtr marker = rally_of(tower);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->template_name, "editor_rally_point");
    // Without a usable rally point the marker goes 50 px right of and above the tower, so (300,
    // 300) gives (350, 350). The point is also written back to the tower.
    EXPECT_EQ(*marker->pos, c.marker);
    EXPECT_EQ(tower->tower->default_rally_pos, c.marker);
    // The link runs both ways: the tower holds the marker's id, and the marker holds the tower's.
    EXPECT_EQ(marker->get<EditorMarker>()->tower_id, tower->id);
  }
  // Without a holder id the tower's own id, as text.
  EntityPtr holder = at("tower", {500, 300});
  b.insert(holder);
  b.ticks(1);
  EXPECT_EQ(holder->tower->holder_id, zcore::Value(std::to_string(holder->id)));
  EntityPtr named = at("tower", {600, 300}, "{tower = {holder_id = '7'}}");
  b.insert(named);
  b.ticks(1);
  EXPECT_EQ(named->tower->holder_id, zcore::Value("7"));
}

TEST_F(EditorMarkers, MarkerAndDefaultRallyPointAreOnePoint) {
  EntityPtr tower = at("tower", {300, 300});
  b.insert(tower);
  b.ticks(2);
  EntityPtr marker = rally_of(tower);
  ASSERT_TRUE(marker);
  // The line runs from the marker to the tower.
  const Sprite& line = marker->render->sprites[1];
  EXPECT_FALSE(line.hidden);
  // The marker is at (350, 350) and the tower at (300, 300), so the line runs by (-50, -50). Its
  // length of about 70.7 px divided by 128 gives a scale of about 0.55.
  EXPECT_NEAR(line.r, std::atan2(-50, -50), 1e-9);
  EXPECT_NEAR(line.scale->x, std::hypot(50, 50) / 128, 1e-9);

  // Dragging the marker moves the tower's rally point; editing the tower moves the marker.
  *marker->pos = Point{420, 250};
  b.ticks(1);
  EXPECT_EQ(tower->tower->default_rally_pos, (Point{420, 250}));
  tower->tower->default_rally_pos = Point{200, 220};
  b.ticks(1);
  EXPECT_EQ(*marker->pos, (Point{200, 220}));
}

TEST_F(EditorMarkers, DeletingTowerOrMarkerDeletesBoth) {
  // Both directions are tried, as the tower and its marker each have to notice that the other has
  // gone.
  for (bool marker_first : {true, false}) {
    SCOPED_TRACE(marker_first ? "marker deleted" : "tower deleted");
    EntityPtr tower = at("tower", {300, 300});
    b.insert(tower);
    b.ticks(2);
    EntityPtr marker = rally_of(tower);
    ASSERT_TRUE(marker);
    simulation.queue_remove_entity(marker_first ? marker : tower);
    b.ticks(2);
    EXPECT_FALSE(b.has(tower));
    EXPECT_FALSE(b.has(marker));
  }
  // The marker of a tower already gone hides its line.
  EntityPtr tower = at("tower", {300, 300});
  b.insert(tower);
  b.ticks(2);
  EntityPtr marker = rally_of(tower);
  ASSERT_TRUE(marker);
  // Erases the tower from the store's map directly and not through the removal queue, so the
  // marker is left behind without its tower.
  b.store->entities.erase(tower->id);
  b.ticks(1);
  EXPECT_TRUE(marker->render->sprites[1].hidden);
}

TEST_F(EditorMarkers, WaveFlagDrawsItsArrowAlongItsDirection) {
  // World y grows upward: -pi/2 points straight down.
  EntityPtr flag = at("editor_wave_flag", {500, 400});
  flag->editor->r = -km::pi / 2;
  b.insert(flag);
  b.ticks(2);
  // Under main_script the same kind of flag is kept out of the store. Here it has to stay so that
  // it can be seen and edited.
  EXPECT_TRUE(b.has(flag)) << "the editor keeps it";
  const Sprite& head = flag->render->sprites[1];
  EXPECT_NEAR(head.offset.x, 0, 1e-9);
  // The head sits one flag length from the flag. This flag has the default length of 240, and
  // straight down that gives (0, -240).
  EXPECT_NEAR(head.offset.y, -240, 1e-9);
  EXPECT_EQ(head.r, -km::pi / 2);
  const Sprite& line = flag->render->sprites[2];
  EXPECT_EQ(line.r, -km::pi / 2);
  // The line is stretched to the same 240 px: 240 / 128 = 1.875, with its thickness left at 1.
  EXPECT_EQ(line.scale, (Point{240.0 / 128, 1}));
}

// ---- the taunt sequencer --------------------------------------------------------------------

class TauntSequencer : public LevelControllers {
 protected:
  // Equal delay_min and delay_max make the pause between bubbles exactly 3 s, so the tests can
  // predict the times even where the choice of taunt is random.
  void SetUp() override {
    LevelControllers::SetUp();
    battle_test::register_template("bubble",
                                   "{pos = v(0, 0), texts = {list = {{text = ''}}}, tween = {}}");
    battle_test::register_template(
        "taunter", R"({main_script = {}, taunts_controller = {}, taunts = {duration = 2,
          delay_min = 3, delay_max = 3, decal_name = "bubble",
          sets = {mocking = {format = "TAUNT_%d", start_idx = 1, end_idx = 4}}}})");
    EntityPtr t = entity_db.get_template("taunter");
    t->main_script->insert = ScriptInsertFn::find("scripts.taunts_controller.insert");
    t->main_script->update = ScriptUpdateFn::find("scripts.taunts_controller.update");
    ASSERT_TRUE(t->main_script->insert && t->main_script->update);
  }
  // The bubbles shown so far: their insertion times and texts.
  struct Shown {
    double at;
    std::string text;
  };
  // Runs ticks up to the given store time and collects the bubbles that start on the way. The
  // optional callback runs after each tick, before the bubbles are looked at.
  std::vector<Shown> run_until(Battle& b, double until, const std::function<void()>& each = {}) {
    std::vector<Shown> out;
    while (b.store->tick_ts < until) {
      b.ticks(1);
      if (each) each();
      for (const EntityPtr& e : battle_test::all_of(b, "bubble")) {
        // A bubble stays for 2 s and is found again on many ticks. Comparing its start with the
        // current tick records it once.
        if (e->get<TauntBubble>() && e->get<TauntBubble>()->start_ts == b.store->tick_ts) {
          out.push_back({b.store->tick_ts, e->texts->list.front().text});
        }
      }
    }
    return out;
  }
  LevelDirs dirs;
};

TEST_F(TauntSequencer, PlaysTheGroupsOfEachWaveAfterItsStart) {
  // Campaign mode: wave 1 shows taunt 2 one second in, wave 2 repeats random ones from 1 s.
  dirs.write_level("taunts_test", R"(return { sequence = { [1] = {
      [1] = { { 1, "mocking", 2 } },
      [2] = { { 1, { "mocking" }, 0, true } } } } })");
  Battle b({"main_script"});
  b.store->level_mode = GAME_MODE_CAMPAIGN;
  EntityPtr t = make("taunter", "{taunts_controller = {load_file = 'taunts_test'}}");
  b.insert(t);
  b.ticks(10);
  // Raising the group number is what starts a wave for the controller, and the times in the
  // sequence count from there.
  b.store->wave_group_number = 1;
  const double wave1 = b.store->tick_ts;
  std::vector<Shown> shown = run_until(b, wave1 + 10);
  // The window of 10 s is long enough for a second bubble, so a single one shows that this group
  // does not repeat.
  ASSERT_EQ(shown.size(), 1u);
  // Allows 1 s to 1 s and two ticks, as the controller notices the wave and ends its wait on whole
  // ticks.
  EXPECT_NEAR(shown[0].at - wave1, 1 + 1.0 / 30, 1.0 / 30 + 1e-9);
  EXPECT_EQ(shown[0].text, "TAUNT_2");

  b.store->wave_group_number = 2;
  const double wave2 = b.store->tick_ts;
  // Shown for 2 s, then again after 3 s, while the wave lasts.
  shown = run_until(b, wave2 + 13);
  // Bubbles come at about 1, 6 and 11 s, since 2 s of showing and 3 s of pause make a cycle of 5
  // s. The fourth would come at 16 s, after the window of 13 s.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_NEAR(shown[1].at - shown[0].at, 5, 2.0 / 30 + 1e-9);
  // The last group repeats without end, so this flag is what lets the routine finish.
  b.store->waves_finished = true;
  b.ticks(2);
  EXPECT_FALSE(t->main_script->co) << "done with the waves";
}

TEST_F(TauntSequencer, AFileThatFailsRefusesTheController) {
  test_log::ExpectErrors expected({"data_reader.ERROR"});
  // The text breaks off after the equals sign, so the file exists but cannot be read as a table.
  dirs.write_level("taunts_bad", "return { sequence = ");
  Battle b({"main_script"});
  LogCapture logs(scripts::enemy_scripts_logger());
  EntityPtr t = make("taunter", "{taunts_controller = {load_file = 'taunts_bad'}}");
  b.insert(t);
  // No file of this name is written, so this one fails because the file is absent and not because
  // of its content.
  EntityPtr missing = make("taunter", "{taunts_controller = {load_file = 'taunts_none'}}");
  b.insert(missing);
  b.ticks(1);
  EXPECT_FALSE(b.has(t));
  EXPECT_FALSE(b.has(missing));
  // Both failures end in the same message, one for each controller, and neither controller enters
  // the store.
  EXPECT_EQ(logs.count("taunts_controller failed loading file", "ERROR"), 2u);
  EXPECT_TRUE(logs.has("taunts_bad.tbl"));
}

}  // namespace
