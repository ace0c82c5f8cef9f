/*
 * Runs whole battles on small stages and checks what the level system does to the store, the
 * signals and the saved slot. The fixture points the level files at test data, keeps a real slot
 * in a temporary directory and sets up a fake game whose hooks write to a shared journal. A test
 * then makes a store, loads the stage into it and starts the listed systems, mostly through
 * start(), and moves the battle on by ticks. What a test changes in the slot has to be saved
 * before the start, while lives, gems and score are set after it, since building the battle fills
 * them in. Results are read from the store, the captured signals and logs, and the slot file.
 */
#include "all/systems_level.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "all/battle_request.h"
#include "all/difficulty.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/pending_content.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/storage_io_generic.h"
#include "all/wave_db.h"
#include "log_capture.h"
#include "rules_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using rules_test::RulesBattle;
using rules_test::data;
using rules_test::Signals;
using signal_lines::said;
using zcore::Value;

// What happened, in order, during a battle start and its ticks.
std::vector<std::string>* level_journal = nullptr;
// The hooks and stage methods that call this have no access to the fixture, so the journal is
// reached through a global pointer. While that is null, before SetUp and after TearDown, lines are
// dropped.
void note(const std::string& line) {
  if (level_journal) level_journal->push_back(line);
}

// Runs when the fake game is asked for its templates, so its journal line marks that moment in the
// build. The component lists are small: a tower holder for the data file to place, one creep and
// two heroes.
void level_templates(EntityDb& db) {
  note("templates");
  auto holder = db.register_t("tower_holder");
  db.add_comps(holder, {"pos", "tower", "tower_holder", "render", "editor"});
  holder->render->sprites.emplace_back();
  // A printf pattern, filled in by the time a holder is queued: the build order test finds
  // build_terrain_0004 on the first one.
  holder->render->sprites[0].name = "build_terrain_%04i";

  auto enemy = db.register_t("enemy_a");
  db.add_comps(enemy, {"pos", "health", "enemy", "nav_path", "main_script"});
  // One value per difficulty. The stage's init still sees the list and its load sees a single
  // number, which is how the tests place the difficulty patch between the two.
  enemy->health->hp_max = PerDifficulty::of({10, 20, 30});

  auto hero = db.register_t("hero_test");
  db.add_comps(hero, {"pos", "health", "soldier", "hero", "nav_rally"});
  hero->hero->skills["storm"] = HeroSkill{};
  hero->hero->skills["shield"] = HeroSkill{};
  // Built on hero_test, so it can enter a battle, but slot_template keeps no status for it. The
  // test of a hero without saved status needs both.
  db.register_t("hero_new", "hero_test");
}

// The stage of the tests, with a script chosen by each test.
struct TestStage : Stage {
  enum class Script { none, ticks, fails, manual_hero } script = Script::none;
  // Read anew on each pass of the loop in run_ticks, so a test may still change it on the stage
  // that start() returns, before it ticks.
  int script_ticks = 3;
  Store* seen_store = nullptr;

  // Called once the map data and templates are loaded but before the difficulty patch. The checks
  // here fail the running test if the level system moves this call.
  void init(Store* store) override {
    note("stage init");
    seen_store = store;
    // Loaded before the stage's init, not yet patched.
    EXPECT_EQ(grid_db.loaded_name, "level90");
    EXPECT_EQ(path_db.loaded_name, "level90");
    EXPECT_TRUE(wave_db.loaded());
    EXPECT_TRUE(entity_db.get_template("enemy_a")->health->hp_max.is_list());
    EXPECT_EQ(difficulty.get_level(), store->level_difficulty);
  }
  // The counterpart of init: by now the patch has turned hp_max into one number and the data
  // file's entities are queued. The journal keeps their count, 2 for a campaign battle.
  void load(Store* store) override {
    note("stage load");
    EXPECT_FALSE(entity_db.get_template("enemy_a")->health->hp_max.is_list());
    note("queued " + std::to_string(store->pending_inserts.size()));
  }
  // Not a coroutine itself: it picks one and hands it over. With Script::none it returns an empty
  // one, which does not hold back a victory, as the star tests show.
  zcore::Co<void> update(Store* store) override {
    switch (script) {
      case Script::none:
        return {};
      case Script::ticks:
        return run_ticks(store);
      case Script::fails:
        return fail(store);
      case Script::manual_hero:
        return take_the_hero(store);
    }
    // Reached only by a value outside the enum, as each enumerator returns above.
    return {};
  }
  // Notes one line per tick and ends one tick after the last of them, because the code behind the
  // final yield waits for the next resume. With 3 ticks the notes fall in ticks 1 to 3 and "stage
  // ends" in tick 4.
  zcore::Co<void> run_ticks(Store* store) {
    for (int i = 0; i < script_ticks; ++i) {
      note("stage tick " + std::to_string(store->tick));
      co_await zcore::yield();
    }
    note("stage ends");
  }
  // Yields before it throws, so the error comes in the second tick and the test can see the script
  // still running after the first.
  zcore::Co<void> fail(Store* store) {
    co_await zcore::yield();
    throw std::runtime_error("the gate would not open");
  }
  // Sets the flag in its first step, ahead of the point in that tick where the hero would be
  // inserted. It never returns, so the script counts as running for as long as the battle is
  // ticked.
  zcore::Co<void> take_the_hero(Store* store) {
    manual_hero_insertion = true;
    while (true) co_await zcore::yield();
  }
};

// The environment variable wins over the source path built in at compile time, and "/rules" is
// added to either: VH_TEST_DATA=/tmp/d gives /tmp/d/rules. A variable that is set but empty still
// counts and gives "/rules".
std::string test_data_dir() {
  if (const char* d = std::getenv("VH_TEST_DATA")) return std::string(d) + "/rules";
  return std::string(VH_SOURCE_DIR) + "/tests/data/rules";
}

// The map has shown the test stage 90, as it shows every stage it starts.
Value slot_template() {
  // Parsed anew on each call, so a test may change its result freely. Later sums start from these
  // numbers: 5 gems, 2000 experience. The empty table at levels[90] matters, because a stage with
  // no entry there gets no victory record.
  return data(R"({
    gems = 5, bag = {}, seen = {}, achievements = {},
    levels = { [1] = { stars = 0 }, [90] = {} },
    upgrades = { archers = 2, mages = 1, barracks = 0 },
    heroes = { selected = "hero_test", status = {
      hero_test = { level = 3, xp = 2000, skills = { storm = 1, shield = 2 } } } },
  })");
}

// The parameter is the tick length handed to the battle. Several tests start more than one battle,
// and the slot carries over between them unless create_slot is called again.
class LevelSystemTest : public ::testing::TestWithParam<double> {
 protected:
  LevelSystemTest() : battle(GetParam()) {}

  void SetUp() override {
    level_journal = &lines;
    level_files::set_dirs(test_data_dir(), test_data_dir());
    // Names of parameterized tests contain a slash, as in "GoldAndLivesByMode/0", which would
    // split the path into a subdirectory. The process id keeps test processes running side by side
    // out of each other's slots.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    save_dir = std::filesystem::temp_directory_path() /
               ("vh_rules_level_" + std::to_string(::getpid()) + "_" + name);
    // A process id can come round again, so a directory left by an earlier run is cleared before
    // the slot is made.
    std::filesystem::remove_all(save_dir);
    std::filesystem::create_directories(save_dir);
    // Has to be set before create_slot below: a new slot starts with these values.
    fake.slot = slot_template();
    storage.init(std::make_shared<storage_io::DirectoryFileSystem>(save_dir));
    storage.create_slot(1);
    storage.set_active_slot(1);

    GameNumbers& r = fake.rules;
    // Entry i is the experience at which level i + 2 begins, and level 1 begins at 0. The nine
    // entries therefore cover levels 1 to 10: level 2 needs 1300 and level 10 needs 115300.
    r.hero_xp_thresholds = {1300, 5300, 11300, 19300, 31800, 46800, 64300, 88300, 115300};
    // These do not scale enemy_a, which brings its own list: on normal it ends at 20, not 20 * 0.8
    // = 16.
    r.difficulty_enemy_hp_max_factor = {0.7, 0.8, 1};
    // Copies the table, so that a later change to it cannot alter what the test compares.
    fake.on_upgrade_levels = [this](const Value& levels) {
      upgrade_levels = zcore::deep_copy(levels);
      note("upgrade levels");
    };
    fake.on_patch_upgrades = [](std::optional<int> max) {
      note("upgrade patch " + (max ? std::to_string(*max) : std::string("none")));
    };
    fake.on_load_animations = [] { note("animations"); };
    fake.on_load_templates = [] { rules_test::load_templates(level_templates); };
    fake.clock = [] { return 1234567.25; };
    // Disagrees with the slot on purpose of the check: 2000 experience gives level 2 here while
    // the slot says 3, so a test can tell which of the two the hero's level came from.
    fake.level_for_xp = [](double xp) { return xp >= 1300 ? 2 : 1; };
  }
  // The journal pointer, the stage module and the level directories outlive the fixture, so they
  // are undone here. The pointer goes first, before the vector it points to is destroyed.
  void TearDown() override {
    level_journal = nullptr;
    stage_modules::remove("level90");
    level_files::set_dirs("", "");
    // With an error code remove_all reports a failed delete instead of throwing, so a leftover
    // directory does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(save_dir, ec);
  }

  // Starts a battle of the test stage in a mode, with the level system and the systems the
  // outcome depends on.
  TestStage& start(int mode = GAME_MODE_CAMPAIGN, int difficulty_level = DIFFICULTY_NORMAL,
                   TestStage::Script script = TestStage::Script::none,
                   const std::optional<LevelChallenge>& challenge = std::nullopt) {
    // Each call begins a battle on a store made for it. Mode, difficulty and challenge must be in
    // the store before battle.start, because the purse, the lives and the patches depend on them.
    Store& s = battle.make_store();
    s.level_name = "level90";
    s.level_idx = 90;
    s.level_mode = mode;
    s.level_difficulty = difficulty_level;
    s.level_challenge = challenge;
    // Made the way the director makes it: the stage module, then its data file.
    stage_modules::add("level90", [script] {
      auto stage = std::make_shared<TestStage>();
      stage->script = script;
      return stage;
    });
    // The cast yields null when the loader returned something other than the module registered
    // above, for instance a bare stage.
    auto stage = std::dynamic_pointer_cast<TestStage>(level_utils::load_level(&s, "level90"));
    EXPECT_TRUE(stage);
    s.level = stage;
    // Uses names as it is now, so a test that wants other systems changes the list before it calls
    // start().
    battle.start(names);
    // The store shares ownership of the stage, so the reference lasts while the store holds it.
    // Changes made through it before the first tick still affect the hero's entry.
    return *stage;
  }
  // Dereferences the battle's store, so start() or make_store() has to come first.
  Store& store() { return *battle.store; }
  // Passes true to get past the cached slot, so the checks compare what was really written to the
  // file.
  Value slot_on_disk() { return storage.load_slot(1, true); }
  // Sends the one wave and lets its creep die.
  void play_the_wave() {
    // Returns with the creep at zero health but not yet removed: its death is handled in a later
    // tick, which the caller has to run. A failed ASSERT_TRUE leaves only this helper, not the
    // test that called it.
    store().send_next_wave = true;
    ASSERT_TRUE(battle.tick_until([&] { return !battle.inserted("enemy_a").empty(); }, 100));
    battle.inserted("enemy_a")[0]->health->hp = 0;
  }

  std::vector<std::string> lines;
  // The systems in the order they run. "level" stands first, wave_spawn brings the creep and
  // health clears it once its health is gone, without which no wave would end.
  std::vector<std::string> names = {"level", "wave_spawn", "health"};
  Value upgrade_levels;
  std::filesystem::path save_dir;
  game_module_test::FakeGame fake;
  // Declared after the fake game and so destroyed before it, which keeps the game in place for as
  // long as the battle exists.
  RulesBattle battle;
};

// The journal pins the whole order of the build: the upgrade levels reach the game before any
// template exists, and the upgrade patch falls between the stage's init and its load.
TEST_P(LevelSystemTest, TheBattleIsBuiltInItsOrder) {
  start();
  EXPECT_EQ(lines,
            (std::vector<std::string>{"upgrade levels", "animations", "templates", "stage init",
                                      "upgrade patch 4", "stage load", "queued 2"}));
  EXPECT_TRUE(zcore::deep_equal(upgrade_levels, slot_template()["upgrades"]));
  EXPECT_EQ(store().player_gold, 250);
  EXPECT_EQ(store().lives, 20);
  EXPECT_EQ(store().gems_collected, 0);
  EXPECT_EQ(store().player_score, 0);
  EXPECT_FALSE(store().game_outcome);
  EXPECT_FALSE(store().main_hero);
  EXPECT_EQ(store().selected_hero, "hero_test");
  EXPECT_EQ(store().selected_hero_status["xp"].as_number(), 2000);
  // A copy: the battle's changes do not reach the slot.
  store().selected_hero_status.set("xp", 1);
  EXPECT_EQ(storage.load_slot().at({"heroes", "status", "hero_test", "xp"}).as_number(), 2000);
  // The difficulty patch ran after the stage's init (its list became the normal value).
  EXPECT_EQ(entity_db.get_template("enemy_a")->health->hp_max.value(), 20);
  // The data file's entities of this mode are queued; its ranges are on the paths.
  EXPECT_EQ(store().pending_inserts.size(), 2u);
  EXPECT_EQ(store().pending_inserts[0]->render->sprites[0].name, "build_terrain_0004");
  EXPECT_FALSE(path_db.is_node_valid(1, 3, NF_RALLY));
  EXPECT_TRUE(path_db.is_node_valid(1, 8, NF_RALLY));
}

// The first load fills the cache with hero_test. Without it the test would pass even if the start
// trusted a cached slot.
TEST_P(LevelSystemTest, TheSlotIsReadAfreshFromItsFile) {
  storage.load_slot();  // cached
  // Another writer changed the file since.
  std::string msg;
  storage_io::DirectoryFileSystem fs(save_dir);
  Value changed = slot_template();
  changed.at({"heroes"}).set("selected", "hero_other");
  changed.at({"heroes", "status"}).set("hero_other", data("{ level = 1, xp = 7, skills = {} }"));
  // Writes under the same file name and in the same text form that the storage uses, but through a
  // second file system object, so the storage does not learn of the change.
  ASSERT_TRUE(fs.write(std::string("slot_1") + storage.config().extension,
                       storage.serialize_slot_text(changed), msg));
  start();
  EXPECT_EQ(store().selected_hero, "hero_other");
  EXPECT_EQ(store().selected_hero_status["xp"].as_number(), 7);
}

// The amounts come from the data file of level90. Heroic and iron leave a single life, and iron
// queues one entity more than the other modes.
TEST_P(LevelSystemTest, GoldAndLivesByMode) {
  struct Case {
    int mode;
    int gold;
    int lives;
    int queued;
  };
  for (const Case& c : {Case{GAME_MODE_CAMPAIGN, 250, 20, 2}, Case{GAME_MODE_HEROIC, 350, 1, 2},
                        Case{GAME_MODE_IRON, 400, 1, 3}, Case{GAME_MODE_ENDLESS, 500, 7, 2}}) {
    SCOPED_TRACE(c.mode);
    start(c.mode);
    EXPECT_EQ(store().player_gold, c.gold);
    EXPECT_EQ(store().lives, c.lives);
    EXPECT_EQ(store().pending_inserts.size(), static_cast<size_t>(c.queued));
  }
}

// Here the data gives no lives, so the endless default of 10 applies, unlike the 7 that level90
// sets for itself. Gold has no such default and stays 0.
TEST_P(LevelSystemTest, EndlessWithoutLivesInItsDataHasTen) {
  test_log::FixtureGap gap({"difficulty.ERROR", "systems.ERROR"});
  // Built by hand, because start() would register a TestStage and load level90.
  Store& s = battle.make_store();
  s.level_name = "level91";  // a grid, a road and an endless table without gold or lives
  s.level_mode = GAME_MODE_ENDLESS;
  s.level = level_utils::load_level(&s, "level91");
  battle.start(names);
  EXPECT_EQ(store().lives, 10);
  EXPECT_EQ(store().player_gold, 0);
  ASSERT_TRUE(store().level);  // played as a bare stage
  EXPECT_TRUE(store().level->load_failures.empty());
}

// A stage whose parts fail to load used to play as an instant victory and be saved in the
// slot; now it is built no further, never ends and leaves the slot as it was.
TEST_P(LevelSystemTest, AStageThatFailsToLoadIsNeverPlayedNorSaved) {
  test_log::ExpectErrors expected(
      {"difficulty.ERROR", "grid_db.ERROR", "level_utils.ERROR", "path_db.ERROR", "wave_db.ERROR"},
      false);
  // Each row names the parts expected in load_failures, in that order. For level92 all three map
  // parts are missing, yet the load still returns a stage that carries the list.
  struct Case {
    const char* what;
    const char* name;
    int mode;
    bool module_throws;
    std::vector<std::string> failures;
  };
  const Case cases[] = {
      {"no wave table for the mode", "level91", GAME_MODE_CAMPAIGN, false, {"waves"}},
      {"no files at all", "level92", GAME_MODE_HEROIC, false, {"grid", "paths", "waves"}},
      {"a stage module that cannot be set up", "level90", GAME_MODE_CAMPAIGN, true, {"module"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compared as text after the ticks, so a change to any value in the slot shows, not just to
    // the victory fields.
    const std::string before = storage.serialize_slot_text(slot_on_disk());
    lines.clear();
    Store& s = battle.make_store();
    s.level_name = c.name;
    s.level_idx = battle_request::stage_index(c.name);
    s.level_mode = c.mode;
    if (c.module_throws) {
      stage_modules::add(c.name, []() -> StagePtr { throw std::runtime_error("no gate"); });
    }
    s.level = level_utils::load_level(&s, c.name);
    // Opened after load_level, so the count covers only what the start and the ticks report.
    rules_test::LogCapture log(systems_log());
    battle.start(names);
    ASSERT_TRUE(store().level);
    EXPECT_EQ(store().level->load_failures, c.failures);
    EXPECT_EQ(log.count("the battle does not start"), 1);
    // Nothing past the failed load: no level_templates, no stage init, no purse.
    EXPECT_EQ(lines, std::vector<std::string>{"upgrade levels"});
    // Asks for a wave and ticks on, since a stage without waves or enemies would otherwise meet
    // the conditions of a victory at once.
    store().send_next_wave = true;
    battle.tick(30);
    EXPECT_FALSE(store().game_outcome);
    EXPECT_EQ(storage.serialize_slot_text(slot_on_disk()), before);
    stage_modules::remove(c.name);
  }
}

TEST_P(LevelSystemTest, TheStageScriptRunsFirstInEveryTick) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  System probe;
  probe.name = "probe";
  probe.on_update = [](double, double, Store* s) { note("probe tick " + std::to_string(s->tick)); };
  // Has to be registered before start(), which looks the systems up by the names listed below.
  battle.extra["probe"] = probe;
  names = {"level", "probe"};
  start(GAME_MODE_CAMPAIGN, DIFFICULTY_NORMAL, TestStage::Script::ticks);
  lines.clear();
  battle.tick(4);
  // Tick 4 still shows the script first: it resumes, finds its loop done and notes its end before
  // the probe runs.
  EXPECT_EQ(lines, (std::vector<std::string>{"stage tick 1", "probe tick 1", "stage tick 2",
                                             "probe tick 2", "stage tick 3", "probe tick 3",
                                             "stage ends", "probe tick 4"}));
  EXPECT_TRUE(store().level->run_complete);
  EXPECT_FALSE(store().level->co.valid());
}

TEST_P(LevelSystemTest, AFailingStageScriptCountsAsEnded) {
  test_log::ExpectErrors expected({"level_utils.ERROR", "systems.ERROR"}, false);
  start(GAME_MODE_CAMPAIGN, DIFFICULTY_NORMAL, TestStage::Script::fails);
  battle.tick();
  // The script has so far only reached its yield. The next tick resumes it into the throw.
  EXPECT_FALSE(store().level->run_complete);
  battle.tick();
  EXPECT_TRUE(store().level->run_complete);
  EXPECT_NE(zcore::log::last_log_msgs().front().find("Error running level coro: the gate would "
                                                     "not open"),
            std::string::npos);
  // The battle can still be won.
  play_the_wave();
  // The failed script no longer counts as running, so the dead creep is enough to decide the
  // battle.
  ASSERT_TRUE(battle.tick_until([&] { return store().game_outcome.has_value(); }, 10));
  EXPECT_TRUE(store().game_outcome->victory);
}

TEST_P(LevelSystemTest, TheHeroEntersOnTheFirstTickWithItsSavedExperience) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  // Listening starts before the battle does, so an insertion during the build would be counted
  // too.
  Signals sig(SGN_HERO_ADDED);
  start();
  battle.tick();
  ASSERT_TRUE(store().main_hero);
  EXPECT_EQ(store().main_hero->template_name, "hero_test");
  EXPECT_EQ(store().main_hero->hero->xp, 2000);
  // Comes from level_for_xp(2000), which is 2, and not from the level 3 kept in the slot. The
  // skill levels below do come from the slot.
  EXPECT_EQ(store().main_hero->hero->level, 2);
  EXPECT_EQ(store().main_hero->hero->skills["shield"].level, 2);
  // More ticks with the hero already present, to show that it is not added again.
  battle.tick(3);
  EXPECT_EQ(sig.count(SGN_HERO_ADDED), 1);
}

TEST_P(LevelSystemTest, AStageCanTakeOverOrLockTheHero) {
  start(GAME_MODE_CAMPAIGN, DIFFICULTY_NORMAL, TestStage::Script::manual_hero);
  battle.tick(3);
  EXPECT_FALSE(store().main_hero);

  TestStage& locked = start();
  // Set between the start and the first tick. That is early enough because the hero enters on a
  // tick and not during the build.
  locked.locked_hero = true;
  battle.tick(3);
  EXPECT_FALSE(store().main_hero);
}

TEST_P(LevelSystemTest, AHeroWithoutATemplateIsReportedOnce) {
  test_log::ExpectErrors expected({"level_utils.ERROR"}, false);
  Value slot = storage.load_slot();
  slot.at({"heroes"}).set("selected", "hero_gone");
  storage.save_slot(slot);
  rules_test::LogCapture log(systems_log());
  start();
  battle.tick(5);
  EXPECT_FALSE(store().main_hero);
  // After the failed insertion the level system locks the hero itself, and that keeps the four
  // later ticks from trying and reporting again.
  EXPECT_TRUE(store().level->locked_hero.value_or(false));
  EXPECT_EQ(log.count("hero hero_gone could not be inserted"), 1);
}

// Content this build does not have yet (on the game's pending list) is one warning at the
// battle's start; it used to be an error at each use, which pushed real errors out of sight.
TEST_P(LevelSystemTest, AHeroNotBuiltYetIsOneWarningAtTheStart) {
  const std::filesystem::path list = save_dir / "pending.tbl";
  // The stream is a temporary that closes at the end of the statement, so the list is complete on
  // disk before set_file names it. It lies in save_dir and is deleted with it.
  std::ofstream(list) << "return { template = { \"hero_later\" } }";
  pending_content::set_file(list.string());
  Value slot = storage.load_slot();
  slot.at({"heroes"}).set("selected", "hero_later");
  storage.save_slot(slot);
  ::LogCapture log(systems_log());  // at the finest level: the warning shows
  start();
  battle.tick(5);
  // The list is shared by the whole process, so it is reset as soon as the battle has run and
  // before the checks.
  pending_content::set_file("");
  EXPECT_FALSE(store().main_hero);
  EXPECT_EQ(log.count("content this build does not have yet, left out of stage level90: "
                      "template hero_later",
                      "WARNING"),
            1u);
  EXPECT_EQ(log.count("could not be inserted"), 0u);
}

TEST_P(LevelSystemTest, TheOpeningTipOfTheModeOncePerBattleScreen) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  struct Case {
    int mode;
    std::vector<std::string> tips;
  };
  for (const Case& c :
       {Case{GAME_MODE_CAMPAIGN, {}},
        Case{GAME_MODE_HEROIC, {said(SGN_WAVE_NOTIFICATION, "view TIP_UPGRADES false")}},
        Case{GAME_MODE_IRON, {said(SGN_WAVE_NOTIFICATION, "view TIP_UPGRADES false")}},
        Case{GAME_MODE_ENDLESS, {said(SGN_WAVE_NOTIFICATION, "view TIP_SURVIVAL false")}}}) {
    // A new capture for each mode, so tips from the previous battle are not counted again.
    Signals sig(SGN_WAVE_NOTIFICATION);
    start(c.mode);
    battle.tick(2);
    battle.restart();  // a restart on the same store sends none again
    battle.tick(2);
    std::vector<std::string> tips;
    // The same signal can carry other wave notices, so only lines with a tip are kept for the
    // comparison.
    for (const std::string& l : sig.lines) {
      if (l.find("TIP_") != std::string::npos) tips.push_back(l);
    }
    EXPECT_EQ(tips, c.tips) << c.mode;
  }
}

TEST_P(LevelSystemTest, VictoryStarsByLivesLeft) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  struct Case {
    int mode;
    int lives;
    int stars;
  };
  // The campaign rows sit on the edges of the bands: 18 lives or more give 3 stars, 6 to 17 give
  // 2, and 1 to 5 give 1. Heroic and iron are played on one life and give 1 star.
  const Case cases[] = {{GAME_MODE_CAMPAIGN, 20, 3}, {GAME_MODE_CAMPAIGN, 18, 3},
                        {GAME_MODE_CAMPAIGN, 17, 2}, {GAME_MODE_CAMPAIGN, 6, 2},
                        {GAME_MODE_CAMPAIGN, 5, 1},  {GAME_MODE_CAMPAIGN, 1, 1},
                        {GAME_MODE_HEROIC, 1, 1},    {GAME_MODE_IRON, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " with " + std::to_string(c.lives));
    Signals sig(SGN_GAME_VICTORY, SGN_GAME_VICTORY_AFTER, SGN_GAME_DEFEAT);
    Signals saves(SGN_SLOT_SAVED);
    // An award made on the victory saves the slot, as the achievements do.
    signals::Handle award = signals::register_handler(SGN_GAME_VICTORY, [](Store*) {
      Value slot = storage.load_slot();
      slot.set("award", true);
      storage.save_slot(slot);
    });
    start(c.mode, DIFFICULTY_HARD);
    // Set after the start, which would overwrite it with the mode's own number of lives.
    store().lives = c.lives;
    battle.tick();
    store().gems_collected = 4;
    play_the_wave();
    ASSERT_TRUE(battle.tick_until([&] { return store().game_outcome.has_value(); }, 10));
    const GameOutcome& o = *store().game_outcome;
    EXPECT_TRUE(o.victory);
    EXPECT_EQ(o.stars, c.stars);
    EXPECT_EQ(o.lives_left, c.lives);
    EXPECT_EQ(o.level_idx, 90);
    EXPECT_EQ(o.level_mode, c.mode);
    EXPECT_EQ(o.level_difficulty, DIFFICULTY_HARD);
    EXPECT_FALSE(store().paused);  // a victory does not pause
    EXPECT_EQ(sig.lines,
              (std::vector<std::string>{said(SGN_GAME_VICTORY), said(SGN_GAME_VICTORY_AFTER)}));
    // object<Store*>(0) gives a pointer to the recorded argument or null, so an argument of
    // another type fails the comparison instead of crashing the test.
    EXPECT_EQ(sig.args[0].object<Store*>(0) ? *sig.args[0].object<Store*>(0) : nullptr, &store());
    const Value slot = slot_on_disk();
    EXPECT_TRUE(zcore::deep_equal(
        slot["last_victory"],
        data("{ level_idx = 90, level_difficulty = 3, level_mode = " + std::to_string(c.mode) +
             ", stars = " + std::to_string(c.stars) + " }")));
    EXPECT_EQ(slot["gems"].as_number(), 5 + 4);
    // The award and the result reach the file in one write.
    EXPECT_EQ(slot["award"], Value(true));
    // One signal, although the award handler called save_slot in the middle of the victory: its
    // change and the result go out together.
    EXPECT_EQ(saves.lines, std::vector<std::string>{said(SGN_SLOT_SAVED, "1 true")});
    signals::remove(award);
    // Decided once: nothing more happens in later ticks.
    battle.tick(3);
    EXPECT_EQ(sig.count(SGN_GAME_VICTORY), 1);
    // Brings back 5 gems and drops the award and last_victory, so that the next row starts from
    // the same sums.
    storage.create_slot(1);
  }
}

// The development build's win key takes the level system's own victory: the stars by the lives
// left, the slot's record for the map, once. A battle on a stage the map has not shown (started
// from the command line) has no record to merge into: its win is an outcome without one, and no
// error.
TEST_P(LevelSystemTest, WinBattleIsTheVictoryAndAStageOffTheMapRecordsNone) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  struct Case {
    const char* what;
    bool on_map;
    int lives;
    int stars;
  };
  const Case cases[] = {{"a stage the map shows", true, 12, 2},
                        {"a stage off the map", false, 20, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    storage.create_slot(1);
    if (!c.on_map) {
      Value slot = storage.load_slot();
      // Storing nil removes the entry for stage 90, which is how the slot looks when the map has
      // never shown it.
      slot["levels"].set(90, Value());
      storage.save_slot(slot);
    }
    Signals sig(SGN_GAME_VICTORY, SGN_GAME_VICTORY_AFTER, SGN_GAME_DEFEAT);
    ::LogCapture log(systems_log());  // at the finest level: the INFO line shows
    start();
    store().lives = c.lives;
    store().gems_collected = 2;
    battle.tick();
    // Wins with no wave sent and the lives as set: 12 lives fall in the band for 2 stars, 20 in
    // the band for 3. The second call below finds an outcome and must not send the signals again.
    win_battle(&store());  // the waves not even sent
    ASSERT_TRUE(store().game_outcome);
    EXPECT_TRUE(store().game_outcome->victory);
    EXPECT_EQ(store().game_outcome->stars, c.stars);
    win_battle(&store());
    battle.tick(3);
    EXPECT_EQ(sig.lines,
              (std::vector<std::string>{said(SGN_GAME_VICTORY), said(SGN_GAME_VICTORY_AFTER)}));
    const Value slot = slot_on_disk();
    // The gems are paid in both rows. Only the record for the map depends on the stage being on
    // it.
    EXPECT_EQ(slot["gems"].as_number(), 5 + 2);
    if (c.on_map) {
      EXPECT_TRUE(zcore::deep_equal(
          slot["last_victory"],
          data("{ level_idx = 90, level_difficulty = 2, level_mode = 1, stars = " +
               std::to_string(c.stars) + " }")));
    } else {
      EXPECT_TRUE(slot["last_victory"].is_nil());
      EXPECT_EQ(log.count("stage 90 is not on the world map: its victory is not recorded", "INFO"),
                1u);
    }
  }
}

TEST_P(LevelSystemTest, NoVictoryWhileTheWavesOrTheStageScriptOrTheEnemiesGoOn) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  // The script has to outlast everything up to the check of run_complete. With 40 it ends in tick
  // 41, so the ticks before that check, including the wait for the wave, must stay within 40.
  start(GAME_MODE_CAMPAIGN, DIFFICULTY_NORMAL, TestStage::Script::ticks).script_ticks = 40;
  battle.tick(5);
  EXPECT_FALSE(store().game_outcome);  // waves not sent
  store().send_next_wave = true;
  ASSERT_TRUE(battle.tick_until([&] { return store().waves_finished; }, 100));
  battle.tick(5);
  EXPECT_FALSE(store().game_outcome);  // the creep is alive
  battle.inserted("enemy_a")[0]->health->hp = 0;
  battle.tick(2);
  EXPECT_FALSE(store().level->run_complete);
  EXPECT_FALSE(store().game_outcome);  // the stage script still runs
  ASSERT_TRUE(battle.tick_until([&] { return store().game_outcome.has_value(); }, 100));
  EXPECT_TRUE(store().level->run_complete);
}

TEST_P(LevelSystemTest, DefeatIsTestedFirstAndPauses) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  Signals sig(SGN_GAME_VICTORY, SGN_GAME_DEFEAT, SGN_GAME_DEFEAT_AFTER);
  Value slot = storage.load_slot();
  // A victory still waiting to be merged into the map. The defeat has to clear it, or the map
  // would show a win after a lost battle.
  slot.set("last_victory",
           data("{ level_idx = 3, level_difficulty = 1, level_mode = 1, stars = 2 }"));
  storage.save_slot(slot);
  start();
  battle.tick();
  store().main_hero->hero->xp = 2500;
  store().gems_collected = 3;
  // Leaves the creep at zero health without a tick, so its death and the lost life below are met
  // in the same tick.
  play_the_wave();
  // The last creep dies in the tick the last life goes.
  store().lives = 0;
  battle.tick();
  ASSERT_TRUE(store().game_outcome);
  EXPECT_FALSE(store().game_outcome->victory);
  EXPECT_FALSE(store().game_outcome->stars);
  EXPECT_FALSE(store().game_outcome->lives_left);
  EXPECT_TRUE(store().paused);
  EXPECT_EQ(store().defeat_count, 1);
  EXPECT_EQ(sig.lines,
            (std::vector<std::string>{said(SGN_GAME_DEFEAT), said(SGN_GAME_DEFEAT_AFTER)}));
  const Value saved = slot_on_disk();
  EXPECT_TRUE(saved["last_victory"].is_nil());  // also one the map had not merged yet
  // Gems are kept even on a defeat: 5 in the slot and 3 collected make 8.
  EXPECT_EQ(saved["gems"].as_number(), 8);
  EXPECT_EQ(saved.at({"heroes", "status", "hero_test", "xp"}).as_number(), 2500);

  // A restart on the same store keeps the count of defeats.
  store().paused = false;
  // Clears the outcome but not defeat_count. The lives are set to 0 again only afterwards, because
  // the restart refills them.
  battle.restart();
  EXPECT_FALSE(store().game_outcome);
  store().lives = 0;
  battle.tick();
  EXPECT_EQ(store().defeat_count, 2);
}

TEST_P(LevelSystemTest, HeroExperienceIsKeptOnlyWhenItGrew) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  start();
  battle.tick();
  // A lower value must not overwrite the saved one, so the slot keeps 2000. The defeat test covers
  // the other side, where 2500 replaces it.
  store().main_hero->hero->xp = 1500;  // below the saved 2000
  store().lives = 0;
  battle.tick();
  EXPECT_EQ(slot_on_disk().at({"heroes", "status", "hero_test", "xp"}).as_number(), 2000);

  // A hero the slot keeps no status for: reported, nothing else changes.
  rules_test::LogCapture log(systems_log());
  Value slot = storage.load_slot();
  // This hero has a template, so it does enter the battle, but heroes.status has no entry for it
  // to save into.
  slot.at({"heroes"}).set("selected", "hero_new");
  storage.save_slot(slot);
  start();
  battle.tick();
  ASSERT_TRUE(store().main_hero);
  store().lives = 0;
  battle.tick();
  EXPECT_TRUE(store().game_outcome);
  EXPECT_EQ(log.count("Active slot has no heroes status information. Skipping save"), 1);
  // The skipped save must not create a status entry either.
  EXPECT_TRUE(slot_on_disk().at({"heroes", "status", "hero_new"}).is_nil());
}

TEST_P(LevelSystemTest, EndlessDefeatsKeepTheHighScore) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  struct Case {
    std::optional<int> stored_score, stored_waves;
    int score, waves;
    int high_score, waves_survived;
  };
  // A worse run leaves the record at 1000 points and 12 waves, a better one raises it to 1200 and
  // 14, and a first run without a record creates one with 300 and 3.
  const Case cases[] = {
      {1000, 12, 900, 9, 1000, 12}, {1000, 12, 1200, 14, 1200, 14}, {{}, {}, 300, 3, 300, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    storage.create_slot(1);
    // The stored score decides for both stored values, so a row gives either both or neither.
    if (c.stored_score) {
      Value slot = storage.load_slot();
      slot["levels"].set(90, Value::table());
      slot["levels"][90].set(DIFFICULTY_NORMAL, Value::map({{"high_score", *c.stored_score},
                                                            {"waves_survived", *c.stored_waves}}));
      storage.save_slot(slot);
    }
    start(GAME_MODE_ENDLESS);
    battle.tick();
    store().player_score = c.score;
    // The level system takes waves_survived from the wave group number, so setting it stands for
    // having played that many waves.
    store().wave_group_number = c.waves;
    store().lives = 0;
    battle.tick();
    const Value rec = slot_on_disk().at({"levels", 90, DIFFICULTY_NORMAL});
    EXPECT_EQ(rec["high_score"].as_number(), c.high_score);
    EXPECT_EQ(rec["waves_survived"].as_number(), c.waves_survived);
  }
}

// ---- challenges -----------------------------------------------------------------------------

// A challenge in the table shape the map and the remote list give.
std::optional<LevelChallenge> challenge(const std::string& restrictions,
                                        const std::string& rewards = "nil") {
  // The arguments are pasted in as table text. With the default "nil" the table simply has no
  // rewards entry, as a nil field in a Lua table is absent.
  return LevelChallenge::from_value(data("{ id = \"c-77\", acid = \"x\", restrictions = " +
                                         restrictions + ", rewards = " + rewards + " }"));
}

TEST_P(LevelSystemTest, AChallengeForcesItsHeroUpgradesAndLocks) {
  Value slot = storage.load_slot();
  // The slot needs a status for this hero, as its level and experience are what remains when the
  // forced level is out of range. No tick is run here, so the hero needs no template.
  slot.at({"heroes", "status"})
      .set("hero_forced", data("{ level = 5, xp = 40000, skills = { a = 3, b = 1 } }"));
  storage.save_slot(slot);
  // Levels 1 to 10 are valid and set the experience at which they begin: level 10 takes the ninth
  // threshold, 115300. For 0, 11 and 14 the slot's level 5 and 40000 stay.
  struct Case {
    int level;
    int hero_level;
    double xp;
  };
  // A level a hero cannot have leaves the slot's level and experience.
  for (const Case& c : {Case{1, 1, 0}, Case{2, 2, 1300}, Case{10, 10, 115300}, Case{0, 5, 40000},
                        Case{11, 5, 40000}, Case{14, 5, 40000}}) {
    SCOPED_TRACE(c.level);
    lines.clear();
    TestStage& stage =
        start(GAME_MODE_HEROIC, DIFFICULTY_EASY, TestStage::Script::none,
              challenge("{ upgrade_level = 2, forced_hero = \"hero_forced\", forced_hero_level = " +
                        std::to_string(c.level) +
                        ", forced_hero_skills_level = 1, locked_towers = { \"tower_archer_1\" }, "
                        "locked_powers = { true, false, true }, locked_items = { \"coins\" }, "
                        "tower_count = 4, locked_hero = false }"));
    EXPECT_EQ(store().selected_hero, "hero_forced");
    EXPECT_EQ(store().selected_hero_status["level"].as_number(), c.hero_level);
    EXPECT_EQ(store().selected_hero_status["xp"].as_number(), c.xp);
    // The forced skill level applies to each skill the hero has, so a drops from 3 to 1 and b
    // stays at 1, even in the rows where the forced hero level is ignored.
    EXPECT_TRUE(
        zcore::deep_equal(store().selected_hero_status["skills"], data("{ a = 1, b = 1 }")));
    // All upgrades are set to the challenge's level and not merely capped by it: mages rise from 1
    // to 2 and barracks from 0 to 2.
    EXPECT_TRUE(
        zcore::deep_equal(upgrade_levels, data("{ archers = 2, mages = 2, barracks = 2 }")));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "upgrade patch 2"), lines.end());
    EXPECT_EQ(stage.max_upgrade_level, 2);
    // The challenge's locks replace the stage's own.
    EXPECT_EQ(stage.locked_towers, (std::vector<std::string>{"tower_archer_1"}));
    EXPECT_EQ(stage.locked_powers, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(stage.locked_items, (std::vector<std::string>{"coins"}));
    EXPECT_EQ(stage.tower_count, 4);
    EXPECT_EQ(stage.upgrade_level, 2);
    EXPECT_EQ(stage.forced_hero, "hero_forced");
    // The stage keeps the number as the challenge gave it, even one that was not applied to the
    // hero.
    EXPECT_EQ(stage.forced_hero_level, c.level);
    EXPECT_EQ(stage.locked_hero, false);
  }
}

TEST_P(LevelSystemTest, AChallengeWinIsRecordedAndPaysItsRewards) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  // With forced_hero = false the player's own hero is used, so hero_test enters and the experience
  // check at the end has a subject.
  const std::optional<LevelChallenge> ch =
      challenge("{ forced_hero = false }", "{ gems = 10, dynamite = 2, freeze = 1 }");
  // The columns give the slot after each win. Gems add up, 15, 25 and 35, while dynamite and
  // freeze are paid for the first win only and stay at 2 and 1.
  struct Win {
    int lives;
    bool already_won;
    int stars_stored;
    int lives_stored;
    double gems;
    double dynamite;
  };
  // First win: everything. Second, worse: gems only, entry kept. Third, as good: replaced.
  const Win wins[] = {
      {20, false, 3, 20, 5 + 10, 2}, {17, true, 3, 20, 5 + 20, 2}, {20, true, 3, 20, 5 + 30, 2}};
  int n = 0;
  for (const Win& w : wins) {
    SCOPED_TRACE(++n);
    // Each win gets its own time, 1000, 2000 and 3000, so the stored ts tells which win wrote the
    // entry.
    fake.clock = [n] { return 1000.0 * n; };
    start(GAME_MODE_CAMPAIGN, DIFFICULTY_NORMAL, TestStage::Script::none, ch);
    battle.tick();
    // Well above the saved 2000, so an ordinary battle would have written it to the slot.
    store().main_hero->hero->xp = 9999;
    store().lives = w.lives;
    play_the_wave();
    ASSERT_TRUE(battle.tick_until([&] { return store().game_outcome.has_value(); }, 10));
    EXPECT_EQ(store().game_outcome->already_won, w.already_won);
    const Value slot = slot_on_disk();
    EXPECT_TRUE(slot["last_victory"].is_nil());  // a challenge does not feed the map
    const Value& entry = slot.at({"challenges_completed", "c-77"});
    EXPECT_EQ(entry["stars"].as_number(), w.stars_stored);
    EXPECT_EQ(entry["lives"].as_number(), w.lives_stored);
    EXPECT_EQ(entry["diff"].as_number(), DIFFICULTY_NORMAL);
    // The second win, with 17 lives, is worse and leaves the first entry and its 1000. The third
    // equals the first and replaces it, so ts becomes 3000.
    EXPECT_EQ(entry["ts"].as_number(), n == 2 ? 1000 : 1000.0 * n);
    EXPECT_EQ(slot["gems"].as_number(), w.gems);
    EXPECT_EQ(slot.at({"bag", "dynamite"}).as_number(), w.dynamite);
    EXPECT_EQ(slot.at({"bag", "freeze"}).as_number(), 1);
    // Challenge battles never save hero experience.
    EXPECT_EQ(slot.at({"heroes", "status", "hero_test", "xp"}).as_number(), 2000);
  }
}

// Runs each test at both tick lengths. The waits and expectations are written in ticks, so a new
// one has to hold at 1/30 and at 1/60.
INSTANTIATE_TEST_SUITE_P(TickLengths, LevelSystemTest, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
