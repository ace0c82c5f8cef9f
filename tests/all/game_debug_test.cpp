/*
 * Drives the development tools of a battle against a live Game: the debug keys, the enemy pages,
 * automatic spawning, the overlays and the helpers behind the console. A test registers templates
 * and paths first, then calls start(), presses keys, steps the simulation with frames() and reads
 * the debug state, the store or a canvas. The databases, the debug points and the data path are
 * shared between tests, so SetUp and TearDown put them back. The drawing tests run on the same
 * fixture with an OpenGL window added, and read single pixels of the overlay canvases.
 */
#include "all/game_debug.h"

#include <fmt/printf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/custom_script.h"
#include "all/editor/debug_tools.h"
#include "all/entity_db.h"
#include "all/game.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/pending_content.h"
#include "all/signals.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/storage_io_generic.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/random.h"
#include "platform/frame_rate.h"
#include "platform/graphics.h"
#include "platform/signal.h"
#include "platform/window.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/all/storage_test_support.h"
#include "tests/support/expected_errors.h"
#include "tests/support/gl_window.h"
#include "tests/support/input_events.h"

namespace {

namespace gfx = platform::graphics;
using zcore::Point;
using zcore::Value;

// Page 1 puts three enemies on "q", "w" and "e". Page 2 holds a modifier and a name that SetUp
// registers no template for, which lets a test show that an unknown name does no harm.
constexpr const char* kPages = R"(return {
  enemy_pages = {{"enemy_a", "enemy_b", "enemy_c"}, {"mod_x", "no_such_template"}},
})";

class GameDebugTest : public game_test::GameTest {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at this point, yet googletest still calls TearDown, which therefore
    // has to cope with a null g and an empty dir.
    if constexpr (!DEBUG) GTEST_SKIP() << "development builds only";
    entity_db.load(std::vector<EntityDb::Module>{});
    path_db.init();
    grid_db.init();
    DEBUG_POINTS.clear();
    zcore::random_seed(1234);
    for (const char* name : {"enemy_a", "enemy_b", "enemy_c"}) {
      battle_test::register_template(name, "{pos = v(0, 0), enemy = {}, nav_path = {}}");
    }
    battle_test::register_template("mod_x", "{pos = v(0, 0), modifier = {}}");
    battle_test::register_template("damage", "{damage = {}}");
    // The counter separates the tests of one process and the process id separates processes
    // running side by side, so no two tests share a folder.
    static int counter = 0;
    dir = std::filesystem::temp_directory_path() /
          ("vh_game_debug_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    write_pages(kPages);
  }
  void TearDown() override {
    if (g) g->destroy();
    g.reset();
    game_debug::set_data_path("");
    // A hook set by a test captures its locals by reference, so it has to be gone before another
    // game starts.
    game_debug::set_local_game_init(nullptr);
    DEBUG_POINTS.clear();
    entity_db.load(std::vector<EntityDb::Module>{});
    path_db.init();
    grid_db.init();
    if (!dir.empty()) std::filesystem::remove_all(dir);
    GameTest::TearDown();
  }

  void write_pages(const std::string& text) {
    const std::filesystem::path p = dir / "game_debug_data.tbl";
    // The temporary stream is closed at the end of this statement, so the text is complete on disk
    // before the path is handed over.
    std::ofstream(p) << text;
    game_debug::set_data_path(p.string());
  }
  // A started screen whose modifier keys are all up.
  Game& start(double w = 1920, double h = 1080) {
    g = make(w, h);
    d().shift_held = false;
    d().ctrl_held = false;
    return *g;
  }
  // The storage on a saves folder of the test's own, no slot active yet.
  std::filesystem::path use_saves() {
    const std::filesystem::path saves = dir / "saves";
    std::filesystem::create_directories(saves);
    storage.init(std::make_shared<storage_io::DirectoryFileSystem>(saves));
    return saves;
  }
  GameDebug& d() { return *g->debug; }
  Store& s() { return *g->battle_store; }
  // press_keys gives back a count. With one key passed, 1 means that it was used; a key that falls
  // through makes this false.
  bool press(const std::string& key) { return game_debug::press_keys(*g, {key}) == 1; }
  void frames(int n) {
    // Slightly more than one tick, so that rounding in the time sum cannot leave a frame just
    // short of a whole tick.
    for (int i = 0; i < n; ++i) g->update(TICK_LENGTH * 1.0001);
  }
  // The result follows the iteration order of the store's entities. Tests that index into it, such
  // as mods[0] for the first enemy, depend on that order.
  std::vector<EntityPtr> of(const std::string& tpl) {
    std::vector<EntityPtr> out;
    for (const auto& [id, e] : s().entities) {
      if (e->template_name == tpl) out.push_back(e);
    }
    return out;
  }
  // Queueing alone does not put the entity into the store, so one frame runs before it is
  // returned. Each call therefore also moves the battle on by a tick, which matters to a test that
  // counts time or inserts several entities.
  EntityPtr insert(const std::string& tpl, const std::string& text = "{}") {
    EntityPtr e = battle_test::make(tpl, text);
    g->sim->queue_insert_entity(e);
    frames(1);
    return e;
  }

  std::shared_ptr<Game> g;
  std::filesystem::path dir;
};

// Stands apart from GameDebugTest because that fixture skips in a build without DEBUG, the one
// build in which this test has something to check.
class ReleaseGameTest : public game_test::GameTest {};

TEST_F(ReleaseGameTest, HasNoDebugTools) {
  if constexpr (DEBUG) GTEST_SKIP() << "release builds only";
  test_log::FixtureGap gap({"sound_db.ERROR"});
  auto g = make(1920, 1080);
  EXPECT_FALSE(g->debug);
  // With the tools present "m" would be taken and give 1000 gold. Here it has to fall through, and
  // the gold has to stay at 0.
  EXPECT_FALSE(g->on_input(input_events::key("m")));
  EXPECT_EQ(g->battle_store->player_gold, 0);
  g->destroy();
}

TEST_F(GameDebugTest, KeysKeepTheirLimits) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  start();
  // The time multiplier doubles up to 64; shift halves down to 1.
  for (int i = 0; i < 7; ++i) press("z");
  // Six doublings take 1 to 64, so the seventh press is the one that tests the cap.
  EXPECT_EQ(d().DBG_TIME_MULT, 64);
  EXPECT_EQ(game_debug::time_mult(*g), 64);
  d().DBG_TIME_MULT = 1;
  press("shift+z");
  EXPECT_EQ(d().DBG_TIME_MULT, 1);

  // Lives: +100 twice from 20 gives 1000 with the check off; shift brings 20, 1, 0.
  s().lives = 20;
  press("l");
  EXPECT_EQ(s().lives, 120);
  // The first press made 20 into 120. This one does not go on to 220 but jumps to 1000 and fills
  // game_outcome, the field whose presence turns the lives check off.
  press("l");
  EXPECT_EQ(s().lives, 1000);
  EXPECT_TRUE(s().game_outcome);
  const std::vector<std::string> lines = game_debug::enemy_page_lines(*g);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Lives checking OFF (store.game_outcome set)"),
            lines.end());
  // Going down is by fixed stages, not by 100, and the first stage also clears game_outcome, so
  // the lives check works again.
  press("shift+l");
  EXPECT_EQ(s().lives, 20);
  EXPECT_FALSE(s().game_outcome);
  press("shift+l");
  EXPECT_EQ(s().lives, 1);
  press("shift+l");
  EXPECT_EQ(s().lives, 0);

  // The path overlay cycles off, 1, 2, off.
  for (int want : {1, 2, 0}) {
    // The mode is an optional, and an unset one counts as off just like 0, hence the value_or
    // below.
    press("h");
    EXPECT_EQ(d().DBG_DRAW_PATHS.value_or(0), want);
  }

  // Auto-send interval within 1 .. 1000.
  for (int i = 0; i < 10; ++i) press("-");
  EXPECT_EQ(d().auto_send_interval, 1);
  press("shift+=");
  EXPECT_EQ(d().auto_send_interval, 2);

  // Gold, pause and step, the early wave, the chronometer.
  press("m");
  EXPECT_EQ(s().player_gold, 1000);
  press("shift+m");
  EXPECT_EQ(s().player_gold, 0);
  press("a");
  EXPECT_TRUE(s().paused);
  press("s");
  EXPECT_TRUE(s().step);
  press("n");
  EXPECT_TRUE(s().force_next_wave);
  // The chronometer works at 30 ticks a second: 2 s is tick 60 and 3.5 s is tick 105, which makes
  // 45 frames or 1.50 s. The "," key takes the start and "." the end.
  s().tick_ts = 2;
  press(",");
  s().tick_ts = 3.5;
  press(".");
  EXPECT_EQ(game_debug::enemy_page_lines(*g).back(), ",/.: Chrono: 60->105=45f (1.50s)");

  // "/" turns the keys off: "m" then goes to the HUD, which does not take it.
  EXPECT_TRUE(g->on_input(input_events::key("/")));
  EXPECT_FALSE(g->on_input(input_events::key("m")));
  EXPECT_EQ(s().player_gold, 0);
  // The switch itself must still be taken while the other keys are off, otherwise they could not
  // be turned on again.
  EXPECT_TRUE(g->on_input(input_events::key("/")));
  EXPECT_TRUE(g->on_input(input_events::key("f")));  // known, does nothing
  EXPECT_FALSE(g->on_input(input_events::key("k")));
}

TEST_F(GameDebugTest, PageKeysSpawnFromThePageShownAndFallThroughPastItsEnd) {
  test_log::FixtureGap gap({"entity_db.ERROR", "sound_db.ERROR"});
  battle_test::load_paths({battle_test::straight_path(0, 300, 50)});
  start();
  EXPECT_FALSE(press("q"));  // pages hidden: "q" is no key of the table
  press("`");
  // A fixed sub-path gives the spi and x checks below a single right answer.
  press(";");  // sub-path 1 always
  EXPECT_TRUE(press("q"));
  // A position past the end of the page is not taken and falls through. That differs from a name
  // without a template, whose key is taken although nothing appears.
  EXPECT_FALSE(press("i"));  // position 8 of a page of three
  frames(1);
  ASSERT_EQ(of("enemy_a").size(), 1u);
  const EntityPtr a = of("enemy_a")[0];
  EXPECT_EQ(a->nav_path->pi, 1);
  EXPECT_EQ(a->nav_path->spi, 1);
  EXPECT_EQ(a->nav_path->ni, path_db.get_start_node(1));
  EXPECT_EQ(a->pos->x, path_db.node_pos(1, 1, a->nav_path->ni).x);
  press("e");
  frames(1);
  EXPECT_EQ(of("enemy_c").size(), 1u);

  // Pages are kept within the list; "rbracket" names "]" for a shell or CMake.
  for (const char* key : {"]", "rbracket"}) {
    // The list has two pages: the first key moves from 1 to 2, and the second tries to go further
    // and has to stay on 2.
    press(key);
    EXPECT_EQ(d().current_enemy_page, 2) << key;
  }
  EXPECT_EQ(game_debug::enemy_page_lines(*g)[0], "q: mod_x");
  // A name that is no template does nothing, and the key still counts as used.
  EXPECT_TRUE(press("w"));

  // A modifier with nothing selected: one for every enemy; a repeated key adds none.
  EXPECT_TRUE(press("q"));
  EXPECT_TRUE(g->on_input(input_events::key("q", true)));
  frames(1);
  std::vector<EntityPtr> mods = of("mod_x");
  // enemy_a and enemy_c are alive, so one real press makes two modifiers. Four would mean that the
  // repeated key had spawned as well.
  ASSERT_EQ(mods.size(), 2u);
  EXPECT_EQ(mods[0]->modifier->target_id, a->id);
  EXPECT_EQ(mods[1]->modifier->target_id, of("enemy_c")[0]->id);

  // On the selection only, after removing the modifiers there are.
  hud.selected = of("enemy_c")[0];
  *hud.selected->pos = Point{40, 50};
  // Switches on the removal of existing modifiers before a new one is added. Without it the two
  // from above would stay and the count below would be three.
  press("shift+;");
  {
    // The removal is reported at ERROR level, so the capture encloses just the press that causes
    // it.
    LogCapture logs({"game_debug"});
    press("q");
    EXPECT_TRUE(logs.has("remove_all_modifiers", "ERROR"));
  }
  frames(2);
  mods = of("mod_x");
  ASSERT_EQ(mods.size(), 1u);
  EXPECT_EQ(mods[0]->modifier->target_id, hud.selected->id);
  // The template puts the modifier at (0, 0); finding it at (40, 50) shows that it took over the
  // position of its target.
  EXPECT_EQ(mods[0]->pos->x, 40);
  EXPECT_EQ(mods[0]->pos->y, 50);

  // The first press goes from page 2 to 1, the second has to stay there.
  for (int want : {1, 1}) {
    press("[");
    EXPECT_EQ(d().current_enemy_page, want);
  }
}

TEST_F(GameDebugTest, AutoSendSpawnsEachTemplateOnceItsIntervalHasPassed) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  battle_test::load_paths({battle_test::straight_path(0, 300, 50)});
  start();
  press("`");
  press("=");
  for (int i = 0; i < 3; ++i) press("-");
  ASSERT_EQ(d().auto_send_interval, 2);
  press("q");  // listed with time 0 instead of spawned
  ASSERT_EQ(d().auto_send_list.count("enemy_a"), 1u);
  EXPECT_EQ(game_debug::enemy_page_lines(*g)[6], "=: auto send (ON)");  // after 3 names, 3 lines
  int spawned = 0;
  std::vector<double> at;
  // Two spawns take a little over 4 s of battle time. The limit of 10 s ends the loop when a spawn
  // fails to come, so the test fails at the size check instead of hanging.
  while (spawned < 2 && s().tick_ts < 10) {
    const double before = s().tick_ts;
    // Read before the frame, because a spawn in that frame replaces the time in the list. The
    // count() check above matters here too: operator[] would silently add a missing entry.
    const double last = d().auto_send_list["enemy_a"];
    frames(1);
    const int now = int(of("enemy_a").size());
    // Checked in every frame, so a spawn that is early or late is caught at the tick where it
    // happens. The comparison is strict: at exactly 2 s since the last time nothing is due yet.
    EXPECT_EQ(now - spawned, before - last > 2 ? 1 : 0) << "at " << before;
    if (now > spawned) at.push_back(before);
    spawned = now;
  }
  ASSERT_EQ(at.size(), 2u);
  EXPECT_GT(at[0], 2);
  // One tick before the spawn the interval had not yet passed, so the spawn came at the first
  // possible tick. The 1e-9 allows for rounding in the summed time.
  EXPECT_LE(at[0] - TICK_LENGTH, 2 + 1e-9);
  EXPECT_GT(at[1] - at[0], 2);

  press("q");  // off the list again
  EXPECT_TRUE(d().auto_send_list.empty());
  // Puts enemy_b on the list, so that the next key has something to empty.
  press("w");
  press("=");  // automatic spawning off empties the list
  EXPECT_FALSE(d().DBG_AUTO_SEND);
  EXPECT_TRUE(d().auto_send_list.empty());
  // At 30 ticks a second this is about 3.3 s, longer than the 2 s interval, so an entry that was
  // still listed would have spawned by now.
  frames(100);
  EXPECT_EQ(of("enemy_a").size(), 2u);
  EXPECT_TRUE(of("enemy_b").empty());
}

TEST_F(GameDebugTest, JCyclesTheActivePathOverEveryPath) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  battle_test::load_paths({battle_test::straight_path(0, 200, 30),
                           battle_test::straight_path(0, 400, 30),
                           battle_test::straight_path(0, 600, 30)});
  start();
  EXPECT_EQ(d().dbg_active_pi, 1);
  // Paths count from 1, so with three of them the third press has to wrap to 1 and not to 0.
  for (int want : {2, 3, 1}) {
    press("j");
    EXPECT_EQ(d().dbg_active_pi, want);
  }
}

TEST_F(GameDebugTest, DamageKeysActOnTheSelectedEntity) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  start();
  // Taken from a fresh entity of the template, so the expectation follows the default type instead
  // of repeating its value.
  const uint32_t own_type = entity_db.create_entity("damage")->damage->damage_type;
  struct Case {
    const char* key;
    bool queued;
    double value;
    uint32_t type;
    // Health right after the key, before a frame has worked off the queue. Queued damage therefore
    // leaves it at 50, while ctrl+d queues nothing and fills it directly to hp_max, which is 80.
    double hp_after;
  };
  const std::vector<Case> cases = {
      {"d", true, 50, DAMAGE_TRUE, 50},
      {"shift+d", true, 44, own_type, 50},  // floor(0.9 x 50 - 1)
      {"ctrl+shift+d", true, 50, DAMAGE_EAT, 50},
      {"ctrl+d", false, 0, 0, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    hud.selected = insert("enemy_a", "{health = {hp = 50, hp_max = 80}}");
    // insert() has just run a frame, and the case before may have queued damage; the size check
    // below needs an empty queue to start from.
    s().damage_queue.clear();
    EXPECT_TRUE(press(c.key));
    ASSERT_EQ(s().damage_queue.size(), c.queued ? 1u : 0u);
    if (c.queued) {
      const Damage& dmg = *s().damage_queue[0]->damage;
      EXPECT_EQ(dmg.target_id, hud.selected->id);
      EXPECT_EQ(dmg.value, c.value);
      EXPECT_EQ(dmg.damage_type, c.type);
    }
    EXPECT_EQ(hud.selected->health->hp, c.hp_after);
  }
  hud.selected = nullptr;
  s().damage_queue.clear();
  // With nothing selected the key still counts as used, but it must queue nothing.
  EXPECT_TRUE(press("d"));
  EXPECT_TRUE(s().damage_queue.empty());
}

TEST_F(GameDebugTest, F8ShowsTheHudWhenItWasHiddenByHandElseHidesIt) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  start();
  std::vector<std::string> sent;
  auto h1 = signals::register_handler(SGN_HIDE_GUI, [&] { sent.push_back("hide"); });
  auto h2 = signals::register_handler(SGN_SHOW_GUI, [&] { sent.push_back("show"); });
  press("f8");
  hud.manual_gui_hide = true;
  press("f8");
  // Comparing the whole list shows the order and also that neither press sends both signals.
  EXPECT_EQ(sent, (std::vector<std::string>{"hide", "show"}));
  signals::remove(h1);
  signals::remove(h2);
}

// ctrl+l is the level system's victory, recorded in the slot for the map (which has shown the
// stage), also once "l" has stopped the lives check.
TEST_F(GameDebugTest, CtrlLWinsThroughTheLevelSystem) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  start();
  game_module_test::FakeGame fake;
  fake.slot = storage_test::small_template();
  use_saves();
  storage.create_slot(1);
  storage.set_active_slot(1);
  Value slot = storage.load_slot();
  slot["levels"].set(s().level_idx, Value::table());
  ASSERT_TRUE(storage.save_slot(slot));
  s().lives = 20;
  press("l");
  press("l");
  ASSERT_TRUE(s().game_outcome);  // the lives check stopped
  EXPECT_TRUE(press("ctrl+l"));
  ASSERT_TRUE(s().game_outcome);
  // game_outcome was already filled by the second "l", so its presence proves nothing about
  // ctrl+l. The victory flag, the stars and the saved slot do.
  EXPECT_TRUE(s().game_outcome->victory);
  EXPECT_EQ(s().game_outcome->stars, s().level_mode == GAME_MODE_CAMPAIGN ? 3 : 1);
  EXPECT_EQ(storage.load_slot(1, true)["last_victory"]["level_idx"].int_or(0), s().level_idx);
}

TEST_F(GameDebugTest, BagFillPutsEveryItemAt9999AndSavesTheSlot) {
  test_log::FixtureGap gap({"sound_db.ERROR", "storage.ERROR"});
  start();
  game_module_test::FakeGame fake;
  fake.slot = storage_test::small_template();
  const std::filesystem::path saves = use_saves();
  {
    // Without an active slot nothing is written, and the miss is said.
    LogCapture logs({"game_debug"});
    EXPECT_TRUE(press("shift+v"));
    EXPECT_TRUE(logs.has("no save slot", "ERROR"));
  }
  storage.create_slot(1);
  storage.set_active_slot(1);
  Value slot = storage.load_slot();
  // One item is in the slot with 2 and the other is not there at all, so the fill has to raise an
  // existing count as well as add a missing entry.
  slot["bag"].set("freeze", 2);
  ASSERT_TRUE(storage.save_slot(slot));
  hud.bag_items = {"dynamite", "freeze"};

  EXPECT_TRUE(press("shift+v"));
  EXPECT_EQ(hud.bag_fills, 2);
  // The storage starts anew on the same folder, so the counts checked below cannot come from what
  // the earlier one held in memory.
  storage.init(std::make_shared<storage_io::DirectoryFileSystem>(saves));  // from the file
  storage.set_active_slot(1);
  const Value bag = storage.load_slot()["bag"];
  EXPECT_EQ(bag["freeze"].number_or(0), 9999);
  EXPECT_EQ(bag["dynamite"].number_or(0), 9999);

  // Without shift: the power signals, nothing saved.
  int ready = 0;
  auto h = signals::register_handler(SGN_DEBUG_READY_USER_POWERS, [&] { ++ready; });
  press("v");
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(hud.bag_fills, 2);
  signals::remove(h);
}

// Counts the calls of game_init in an int that the test owns and that has to outlive the script.
// The object is not handed to the game anywhere; constructing it is enough for a restart to call
// it.
class CountingScript : public custom_script::Script {
 public:
  explicit CountingScript(int* calls) : calls_(calls) {}
  void game_init() override { ++*calls_; }

 private:
  int* calls_;
};

TEST_F(GameDebugTest, InitReadsThePagesAfreshAndPicksTheFirstPage) {
  test_log::FixtureGap gap({"data_reader.ERROR", "sound_db.ERROR"});
  struct Case {
    const char* what;
    std::string text;
    int level_idx, terrain;
    std::vector<std::vector<std::string>> pages;
    int page;
    const char* error;  // a text of the error line, or nullptr
  };
  // Only the inside of the table; the cases wrap it in "return {...}". The beach entry names page
  // 9 of a list of three, to test the limit.
  const std::string three = R"(enemy_pages = {{"enemy_a"}, {"enemy_b"}, {"enemy_c"}},
      default_page_for_terrain = {[TERRAIN_STYLE_HALLOWEEN] = 2, [TERRAIN_STYLE_BEACH] = 9},
      default_page_for_level = {[98] = 3})";
  const std::vector<std::vector<std::string>> abc = {{"enemy_a"}, {"enemy_b"}, {"enemy_c"}};
  // The order of choice is stage, terrain, then page 1. Stage 98 on Halloween ground gives 3
  // although the terrain says 2, and stage 5 there gives 2. Data that cannot be used leaves one
  // empty page, so page 1 still exists. In the last case the 7 is left out of its page, and
  // "enemy_b", which is no list, becomes an empty page so that the page after it keeps its number.
  const std::vector<Case> cases = {
      {"the stage's page first", "return {" + three + "}", 98, TERRAIN_STYLE_HALLOWEEN, abc, 3,
       nullptr},
      {"then the terrain's", "return {" + three + "}", 5, TERRAIN_STYLE_HALLOWEEN, abc, 2, nullptr},
      {"a page past the end", "return {" + three + "}", 5, TERRAIN_STYLE_BEACH, abc, 3, nullptr},
      {"neither", "return {" + three + "}", 5, TERRAIN_STYLE_DESERT, abc, 1, nullptr},
      {"no file", "", 98, 0, {{}}, 1, "could not be read"},
      {"not data", "return {enemy_pages = {{\"enemy_a\"", 98, 0, {{}}, 1, "could not be read"},
      {"no pages", "return {pages = {}}", 98, 0, {{}}, 1, "no list enemy_pages"},
      {"empty list", "return {enemy_pages = {}}", 98, 0, {{}}, 1, "no pages"},
      {"bad entries",
       R"(return {enemy_pages = {{"enemy_a", 7}, "enemy_b", {"enemy_c"}}})",
       98,
       0,
       {{"enemy_a"}, {}, {"enemy_c"}},
       1,
       "is not"},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.text.empty()) {
      game_debug::set_data_path((dir / "missing.tbl").string());
    } else {
      write_pages(c.text);
    }
    // Stage and terrain have to be in the store before init_debug, which picks the first page from
    // them.
    s().level_idx = c.level_idx;
    s().level_terrain_type = c.terrain;
    LogCapture logs({"game_debug"});
    game_debug::init_debug(*g);
    EXPECT_EQ(d().enemy_pages, c.pages);
    EXPECT_EQ(d().current_enemy_page, c.page);
    if (c.error) {
      EXPECT_TRUE(logs.has(c.error, "ERROR"));
    } else {
      EXPECT_EQ(logs.count("", "ERROR"), 0u);
    }
  }

  // Every start and restart reads the file again, resets the state and runs the hooks; a
  // failing developer hook is logged and the battle goes on.
  int local = 0, script_calls = 0;
  game_debug::set_local_game_init([&](Game& game) {
    EXPECT_EQ(&game, g.get());
    // The first restart passes and the second throws. The error must stay inside the restart, and
    // the script hook must have run both times.
    if (++local == 2) throw std::runtime_error("broken hook");
  });
  CountingScript script(&script_calls);
  write_pages(kPages);
  // Makes the state differ from its defaults, with a multiplier of 2 and the keys off, so that the
  // restart has something to reset.
  press("z");
  DEBUG_KEYS_ON = false;
  g->restart();
  EXPECT_EQ(d().enemy_pages[0][0], "enemy_a");
  EXPECT_EQ(d().DBG_TIME_MULT, 1);
  EXPECT_TRUE(DEBUG_KEYS_ON);
  LogCapture logs({"game_debug"});
  g->restart();
  EXPECT_TRUE(logs.has("broken hook", "ERROR"));
  EXPECT_EQ(local, 2);
  EXPECT_EQ(script_calls, 2);
}

// The content checker holds every name on the pages to a template of the game.
TEST_F(GameDebugTest, TheShippedPagesAndTheirFirstPages) {
  game_debug::set_data_path("");
  LogCapture logs({"game_debug", "data_reader"});
  const game_debug::SpawnPages pages = game_debug::load_spawn_pages();
  EXPECT_EQ(logs.count("", "ERROR") + logs.count("", "WARNING"), 0u);
  // Tied to the shipped data: a page added there changes this number, and also the last page
  // expected in the battle test below.
  ASSERT_EQ(pages.enemy_pages.size(), 11u);
  for (const auto& page : pages.enemy_pages) {
    EXPECT_FALSE(page.empty());
    EXPECT_LE(page.size(), 10u);  // one key each
  }
  // Desert stages have no entry: they start on page 1.
  const std::map<int, int> first = {{TERRAIN_STYLE_JUNGLE, 3},
                                    {TERRAIN_STYLE_UNDERGROUND, 5},
                                    {TERRAIN_STYLE_BEACH, 7},
                                    {TERRAIN_STYLE_HALLOWEEN, 8}};
  EXPECT_EQ(pages.default_page_for_terrain, first);
  EXPECT_TRUE(pages.default_page_for_level.empty());
}

TEST_F(GameDebugTest, TheShippedPagesInABattle) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  game_debug::set_data_path("");
  // The first name on shipped page 2. It is registered here because the test spawns it.
  battle_test::register_template("enemy_executioner",
                                 "{pos = v(0, 0), enemy = {}, nav_path = {}}");
  battle_test::load_paths({battle_test::straight_path(0, 300, 50)});
  start();
  // Desert comes first and shows the fallback to page 1; Halloween comes last and leaves page 8
  // current for the steps that follow.
  for (const auto& [terrain, page] :
       std::vector<std::pair<int, int>>{{TERRAIN_STYLE_DESERT, 1}, {TERRAIN_STYLE_HALLOWEEN, 8}}) {
    s().level_terrain_type = terrain;
    game_debug::init_debug(*g);
    EXPECT_EQ(d().current_enemy_page, page) << terrain;
  }
  press("`");
  // Five steps from page 8 would reach 13, so the last ones test the stop at the final page, 11.
  for (int i = 0; i < 5; ++i) press("]");
  EXPECT_EQ(d().current_enemy_page, 11);
  // Page 2 holds three names: the keys after them spawn nothing.
  d().current_enemy_page = 2;
  // The total is compared instead of one template, so that a wrong spawn of any kind would show.
  const size_t before = s().entities.size();
  for (const char* key : {"r", "t", "y", "u", "i", "o", "p"}) press(key);
  frames(1);
  EXPECT_EQ(s().entities.size(), before);
  press("q");  // the executioner
  frames(1);
  EXPECT_EQ(of("enemy_executioner").size(), 1u);
}

// ---- the console's battle tools ------------------------------------------------------------

TEST_F(GameDebugTest, ConsoleBuildOrdersTheBuildListInTurnAndRaisesUnlearntPowers) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  battle_test::register_template("holder", "{pos = v(0, 0), tower = {}, tower_holder = {}}");
  // fire is given no level and so counts as not learnt, while ice already stands at 1 of 2.
  // build_all has to raise the first to its maximum and leave the second alone.
  battle_test::register_template(
      "tower_x",
      "{pos = v(0, 0), tower = {}, powers = {fire = {max_level = 3}, ice = {max_level = 2, "
      "level = 1}}}");
  start();
  std::vector<EntityPtr> holders;
  // Ten holders for a list of eight towers, so the last two have to begin the list again.
  for (int i = 0; i < 10; ++i) holders.push_back(insert("holder"));
  const EntityPtr tower = insert("tower_x");
  EXPECT_EQ(debug_tools::build_all(*g), 10);
  std::vector<std::string> ordered;
  // The "-" stands for a holder without an order, which keeps its place in the list visible if the
  // comparison fails.
  for (const EntityPtr& h : holders) ordered.push_back(h->tower->upgrade_to.value_or("-"));
  EXPECT_EQ(ordered, (std::vector<std::string>{
                         "tower_totem", "tower_crossbow", "tower_assassin", "tower_templar",
                         "tower_dwaarp", "tower_mech", "tower_archmage", "tower_necromancer",
                         "tower_totem", "tower_crossbow"}));
  EXPECT_FALSE(tower->tower->upgrade_to);  // a built tower is no holder
  EXPECT_EQ(tower->powers->at("fire").level, 3);
  EXPECT_TRUE(tower->powers->at("fire").changed);
  EXPECT_EQ(tower->powers->at("ice").level, 1);  // learnt already
  EXPECT_FALSE(tower->powers->at("ice").changed);
  // No frame has run since the first call, so the holders still stand there with their orders. A
  // named tower replaces them: holders[3] goes from tower_templar to tower_mech.
  EXPECT_EQ(debug_tools::build_all(*g, "tower_mech"), 10);
  EXPECT_EQ(*holders[3]->tower->upgrade_to, "tower_mech");

  // The entities by template and by component, as "(id) template" lines.
  EXPECT_EQ(debug_tools::entities_of_template(*g, "tower_x"),
            fmt::sprintf("(%d) tower_x\n", tower->id));
  EXPECT_EQ(debug_tools::entities_with_component(*g, "powers"),
            fmt::sprintf("(%d) tower_x\n", tower->id));

  // Dumps of an entity, a component of it, a path into it and a data file.
  const std::string whole = debug_tools::entity_dump(*g, tower->id).value_or("");
  EXPECT_EQ(whole.rfind("self: ", 0), 0u) << whole;
  EXPECT_NE(whole.find("'template_name'"), std::string::npos) << whole;
  EXPECT_NE(whole.find("tower_x"), std::string::npos);
  EXPECT_NE(whole.find("'max_level'"), std::string::npos);  // every level down
  const std::string powers = debug_tools::entity_dump(*g, tower->id, "powers").value_or("");
  EXPECT_NE(powers.find("'fire'"), std::string::npos) << powers;
  EXPECT_EQ(powers.find("'template_name'"), std::string::npos);
  EXPECT_FALSE(debug_tools::entity_dump(*g, tower->id, "soldier"));  // lacks it
  EXPECT_FALSE(debug_tools::entity_dump(*g, 99999));
  const std::string at = std::to_string(tower->id);
  // The last argument chooses the depth. "fire" is a key directly in powers and shows up either
  // way; "max_level" lies one table deeper, so it may appear only in the full dump.
  const std::string one = debug_tools::dump_named(g.get(), at + ".powers", false);
  const std::string all = debug_tools::dump_named(g.get(), at + ".powers", true);
  EXPECT_NE(one.find("'fire'"), std::string::npos) << one;
  EXPECT_EQ(one.find("'max_level'"), std::string::npos) << one;  // one level only
  EXPECT_NE(all.find("'max_level'"), std::string::npos) << all;
  // A path that ends on a plain value gives the value itself, here the level that build_all raised
  // to 3.
  EXPECT_EQ(debug_tools::dump_named(g.get(), at + ".powers.fire.level", false), "3");
  // The misses have different answers: "nil" for an id that does not exist, "no battle" when there
  // is no game to look in, and a message of its own for a file that is not there.
  EXPECT_EQ(debug_tools::dump_named(g.get(), "99999", false), "nil");
  EXPECT_EQ(debug_tools::dump_named(nullptr, "12", false), "no battle");
  EXPECT_NE(debug_tools::dump_named(g.get(), (dir / "game_debug_data.tbl").string(), true)
                .find("'enemy_pages'"),
            std::string::npos);
  EXPECT_EQ(debug_tools::dump_named(g.get(), (dir / "none.tbl").string(), true),
            "file could not be found");
}

TEST_F(GameDebugTest, APendingNameOnAPageSpawnsNothingAndIsLoggedOnce) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  const std::filesystem::path pending = dir / "pending.tbl";
  std::ofstream(pending) << R"(return {template = {"enemy_later"}})";
  pending_content::set_file(pending.string());
  write_pages(R"(return {enemy_pages = {{"enemy_later", "enemy_a"}}})");
  battle_test::load_paths({battle_test::straight_path(0, 300, 50)});
  start();
  press("`");
  {
    // entity_db is captured as well, so that a failed template lookup logged there would break the
    // check for zero errors.
    LogCapture logs({"game_debug", "entity_db"});
    EXPECT_TRUE(press("q"));
    EXPECT_TRUE(press("q"));
    // The third attempt at the same name, after two key presses. All three together may produce
    // one warning, and the result here tells the caller that nothing was spawned.
    EXPECT_FALSE(game_debug::spawn_on_active_path(*g, "enemy_later"));  // the console's `ne`
    // The next name on the same page has to work as usual after the pending one.
    EXPECT_TRUE(press("w"));
    frames(1);
    EXPECT_EQ(logs.count("enemy_later is content this build does not have yet", "WARNING"), 1u);
    EXPECT_EQ(logs.count("", "ERROR"), 0u);
  }
  EXPECT_TRUE(of("enemy_later").empty());
  EXPECT_EQ(of("enemy_a").size(), 1u);
  // The pending list lies in dir, which TearDown deletes, so this setting must not last beyond the
  // test.
  pending_content::set_file("");
}

TEST_F(GameDebugTest, ConsoleVictoryIsCtrlLsAndDefeatEndsAtTheNextCheck) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  start();
  // A victory is written to the active slot: the test has its own, not one an earlier test left.
  game_module_test::FakeGame fake;
  fake.slot = storage_test::small_template();
  use_saves();
  storage.create_slot(1);
  storage.set_active_slot(1);
  std::vector<std::string> sent;
  auto h1 = signals::register_handler(SGN_GAME_VICTORY, [&] { sent.push_back("victory"); });
  auto h2 = signals::register_handler(SGN_GAME_VICTORY_AFTER, [&] { sent.push_back("after"); });
  struct Case {
    int mode, stars;
  };
  for (const Case& c : {Case{GAME_MODE_CAMPAIGN, 3}, Case{GAME_MODE_HEROIC, 1}}) {
    // The key and the direct call have to end the same way, so both run in both modes with equal
    // expectations.
    for (bool by_key : {true, false}) {
      SCOPED_TRACE(by_key ? "ctrl+l" : "victory");
      sent.clear();
      // Clears the result of the round before, so that the assert below sees the one made in this
      // round.
      s().game_outcome.reset();
      s().level_mode = c.mode;
      s().lives = 20;
      if (by_key) {
        press("ctrl+l");
      } else {
        game_debug::force_victory(s());
      }
      ASSERT_TRUE(s().game_outcome);
      EXPECT_TRUE(s().game_outcome->victory);
      EXPECT_EQ(s().game_outcome->stars, c.stars);
      EXPECT_EQ(s().game_outcome->lives_left, 20);
      EXPECT_EQ(sent, (std::vector<std::string>{"victory", "after"}));
    }
  }
  signals::remove(h1);
  signals::remove(h2);
  // The loop above leaves a victory in game_outcome. defeat has to clear it along with setting the
  // lives to 0, because a filled outcome keeps the lives check off. No frame runs here, so the
  // loss itself is not recorded yet.
  debug_tools::defeat(*g);
  EXPECT_EQ(s().lives, 0);
  EXPECT_FALSE(s().game_outcome);
}

TEST_F(GameDebugTest, ConsoleNotificationsAndAchievementsGoInOrderAndStartAgain) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  start();
  const std::vector<std::string> ids = {"enemy_a", "enemy_b", "tip_c"};
  std::vector<std::string> shown;
  auto h = signals::register_handler(
      SGN_WAVE_NOTIFICATION, [&](const std::string& kind, const std::string& id, bool force) {
        EXPECT_EQ(kind, "view");
        EXPECT_TRUE(force);
        shown.push_back(id);
      });
  // An index counts from 1 and starts the walk there; nullopt carries on from the call before. One
  // step past the end gives an empty text, and the step after that is back at the first id.
  EXPECT_EQ(debug_tools::next_notification(*g, ids, 1), "(1) enemy_a");
  EXPECT_EQ(debug_tools::next_notification(*g, ids, std::nullopt), "(2) enemy_b");
  EXPECT_EQ(debug_tools::next_notification(*g, ids, std::nullopt), "(3) tip_c");
  EXPECT_EQ(shown, ids);
  EXPECT_EQ(debug_tools::next_notification(*g, ids, std::nullopt), "");  // past the last
  EXPECT_EQ(debug_tools::next_notification(*g, ids, std::nullopt), "(1) enemy_a");
  signals::remove(h);

  std::vector<AchievementRow> rows(2);
  rows[0].name = "FIRST_ONE";
  rows[1].name = "SECOND_ONE";
  achievements.init(rows);
  std::vector<std::string> got;
  auto ha = signals::register_handler(SGN_GOT_ACHIEVEMENT,
                                      [&](const std::string& name) { got.push_back(name); });
  // The position lasts between calls and no game is passed that could hold it, so the walk begins
  // with an explicit 1 and does not rely on where an earlier one stopped.
  EXPECT_EQ(debug_tools::next_achievement(1), "FIRST_ONE");
  EXPECT_EQ(debug_tools::next_achievement(), "SECOND_ONE");
  EXPECT_EQ(debug_tools::next_achievement(), "");
  EXPECT_EQ(debug_tools::next_achievement(), "FIRST_ONE");
  // Four calls but three names: the step past the end sends no signal.
  EXPECT_EQ(got, (std::vector<std::string>{"FIRST_ONE", "SECOND_ONE", "FIRST_ONE"}));
  signals::remove(ha);
  achievements.init(std::vector<AchievementRow>{});  // the next test finds no table of this one
}

// ---- overlays, drawn through a real OpenGL context ------------------------------------------

class GameDebugDrawTest : public test_support::WithGlWindow<GameDebugTest> {
 protected:
  // The pixel of a canvas under a world point.
  platform::Color at(const platform::CanvasPtr& c, Point world) {
    const Game::Transform t = g->world_transform();
    auto img = c->new_image_data();
    // World y grows upwards and canvas y downwards, so y is flipped against REF_H before scaling.
    // A point at world y = REF_H lands on row ty, and one at y = 0 lies REF_H * scale rows below
    // it.
    return img->get_pixel(int(t.tx + world.x * t.scale), int(t.ty + (REF_H - world.y) * t.scale));
  }
  static bool rgb(platform::Color c, std::array<int, 3> want) {
    // Two steps of difference per channel allow for rounding in drawing. Alpha has to be exactly
    // 255, so a spot that was not painted cannot pass as a dark colour.
    return std::abs(c.r - want[0]) <= 2 && std::abs(c.g - want[1]) <= 2 &&
           std::abs(c.b - want[2]) <= 2 && c.a == 255;
  }
};

TEST_F(GameDebugDrawTest, GridCanvasColoursEachCellByItsTerrainOnceUntilDropped) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  const double c = 96;
  grid_db.init_grid(4, 3, 0, 0, c);
  grid_db.set_cell(1, 1, TERRAIN_LAND);
  grid_db.set_cell(2, 1, TERRAIN_WATER);
  grid_db.set_cell(1, 2, TERRAIN_CLIFF);
  grid_db.set_cell(2, 2, TERRAIN_WATER | TERRAIN_ICE);  // no colour of its own
  grid_db.set_cell(3, 2, TERRAIN_LAND);
  grid_db.waypoints_cache = GridDb::WaypointsCache{};
  // Path cells come from two places, the cached waypoints here and DEBUG_POINTS below; both have
  // to appear in the path colour.
  grid_db.waypoints_cache->path_c = {{3, 2}};
  DEBUG_POINTS = {{4, 3}};
  start(480, 320);
  press("g");
  g->draw();
  platform::CanvasPtr canvas = d().grid_canvas;
  ASSERT_TRUE(canvas);
  // Drawing into the overlay canvas must not leave a canvas set as the target, or later drawing
  // would end up in it.
  EXPECT_FALSE(gfx::get_canvas());
  auto centre = [&](int i, int j) { return grid_db.cell_pos(i, j); };
  EXPECT_TRUE(rgb(at(canvas, centre(1, 1)), GridDb::grid_color(TERRAIN_LAND)));
  EXPECT_TRUE(rgb(at(canvas, centre(2, 1)), GridDb::grid_color(TERRAIN_WATER)));
  EXPECT_TRUE(rgb(at(canvas, centre(1, 2)), GridDb::grid_color(TERRAIN_CLIFF)));
  EXPECT_TRUE(rgb(at(canvas, centre(2, 2)), {100, 100, 100}));
  EXPECT_TRUE(rgb(at(canvas, centre(1, 3)), GridDb::grid_color(TERRAIN_NONE)));
  // Path cells: a half-cell square in the path colour, the cell's own colour around it.
  EXPECT_TRUE(rgb(at(canvas, centre(3, 2)), GridDb::PATH_COLOR));
  // The marker reaches a quarter of a cell from the centre, 24 of 96, and the cell itself reaches
  // 48. An offset of 38.4 is therefore outside the marker but still inside the cell.
  EXPECT_TRUE(
      rgb(at(canvas, centre(3, 2) + Point{c * 0.4, c * 0.4}), GridDb::grid_color(TERRAIN_LAND)));
  EXPECT_TRUE(rgb(at(canvas, centre(4, 3)), GridDb::PATH_COLOR));
  // Four columns of 96 end at x = 384; this point at 434 lies past them, and alpha 0 means that
  // nothing was painted there.
  EXPECT_EQ(at(canvas, {c * 4 + 50, 100}).a, 0);  // beyond the grid

  // Built once: a changed cell shows only after "g" drops the canvas.
  grid_db.set_cell(1, 1, TERRAIN_WATER);
  g->draw();
  EXPECT_EQ(d().grid_canvas, canvas);
  EXPECT_TRUE(rgb(at(canvas, centre(1, 1)), GridDb::grid_color(TERRAIN_LAND)));
  press("g");
  EXPECT_FALSE(d().grid_canvas);
  press("g");
  g->draw();
  ASSERT_TRUE(d().grid_canvas);
  EXPECT_TRUE(rgb(at(d().grid_canvas, centre(1, 1)), GridDb::grid_color(TERRAIN_WATER)));
}

TEST_F(GameDebugDrawTest, PathCanvasDetailsTheActivePathAndIsRebuiltAfterHOrJ) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  battle_test::load_paths(
      {battle_test::straight_path(100, 200, 60), battle_test::straight_path(100, 500, 60)});
  start(480, 320);
  press("h");
  press("h");  // mode 2: discs of the path width along the active path
  g->draw();
  platform::CanvasPtr first = d().path_canvas;
  ASSERT_TRUE(first);
  const Point beside1{355, 210}, beside2{355, 510};  // inside the path, off every node
  // Mode 2 gives the wide discs to the active path alone, so which of the two points is painted
  // tells which path is active.
  EXPECT_GT(at(first, beside1).a, 0);
  EXPECT_EQ(at(first, beside2).a, 0);
  g->draw();
  EXPECT_EQ(d().path_canvas, first);

  press("j");
  EXPECT_FALSE(d().path_canvas);
  g->draw();
  ASSERT_TRUE(d().path_canvas);
  EXPECT_EQ(at(d().path_canvas, beside1).a, 0);
  EXPECT_GT(at(d().path_canvas, beside2).a, 0);
  // From mode 2 the next step is off, so the canvas is dropped and the draw that follows has no
  // reason to build another.
  press("h");
  EXPECT_FALSE(d().path_canvas);
  g->draw();
  EXPECT_FALSE(d().path_canvas);  // the overlay is off
}

TEST_F(GameDebugDrawTest, BulletTrailsAccumulateUntilTurnedOff) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  start(480, 320);
  EntityPtr b = insert("enemy_a", "{bullet = {from = v(100, 300), to = v(700, 300)}}");
  *b->pos = Point{200, 300};
  press("shift+c");
  // No frame runs between the two draws, so the simulation cannot move the bullet away from the
  // points that the test sets by hand.
  g->draw();
  platform::CanvasPtr canvas = d().dbg_bullet_canvas;
  ASSERT_TRUE(canvas);
  *b->pos = Point{500, 300};
  g->draw();
  EXPECT_EQ(d().dbg_bullet_canvas, canvas);
  // The canvas is not cleared between draws, so the dot of the first position has to remain beside
  // the second. Red marks the start of the flight and blue its target.
  EXPECT_TRUE(rgb(at(canvas, {200, 300}), {255, 255, 255}));  // where it was
  EXPECT_TRUE(rgb(at(canvas, {500, 300}), {255, 255, 255}));
  EXPECT_TRUE(rgb(at(canvas, {100, 300}), {255, 60, 60}));
  EXPECT_TRUE(rgb(at(canvas, {700, 300}), {60, 60, 255}));

  // Only the trails of one source, when one is chosen from the console.
  press("shift+c");
  EXPECT_FALSE(d().dbg_bullet_canvas);
  press("shift+c");
  // The bullet in this battle does not have this id as its source, so the new canvas has to stay
  // empty where the bullet is.
  d().DBG_DRAW_BULLET_TRAILS_SOURCE = 12345;
  g->draw();
  ASSERT_TRUE(d().dbg_bullet_canvas);
  EXPECT_EQ(at(d().dbg_bullet_canvas, {500, 300}).a, 0);
}

TEST_F(GameDebugDrawTest, EveryOverlayDrawsAndLeavesTheDrawingStateAsItWas) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  battle_test::load_paths({battle_test::straight_path(100, 200, 60)});
  grid_db.init_grid(8, 6, 0, 0);
  battle_test::register_template("soldier_x", "{pos = v(0, 0), melee = {range = 60}}");
  start(480, 320);
  // Two nodes that point at each other, 1 through its first slot and 2 back through its third, so
  // that the overlay has links to draw.
  s().level->nav_mesh = NavMesh{{1, {2, std::nullopt, std::nullopt, std::nullopt}},
                                {2, {std::nullopt, std::nullopt, 1, std::nullopt}}};
  s().level->locations.spawners.push_back({"1", {50, 50}, {100, 200}});
  insert("enemy_a", "{ui = {nav_mesh_id = 1}, pos = v(300, 300)}");
  // The mesh is keyed by the numbers 1 and 2, while this entity gives its id as the text "02".
  // With the entity before it, both forms go through the overlay.
  insert("enemy_a", "{ui = {nav_mesh_id = \"02\"}, pos = v(500, 300)}");
  insert("enemy_a", "{barrack = {soldier_type = \"soldier_x\", rally_pos = v(300, 250)}}");
  insert("enemy_a", "{graveyard = {spawn_pos = {v(600, 100)}}}");
  insert("enemy_a", "{aura = {radius = 80}, pos = v(400, 400)}");
  hud.selected = insert("enemy_a",
                        "{pos = v(400, 300), tower = {}, attacks = {range = 150, list = "
                        "{{max_range = 120, min_range = 20}}}}");
  // "h" comes twice to reach mode 2, the one with the most detail. The entities inserted above
  // give the overlays something to draw.
  for (const char* k : {"g", "h", "h", "b", "c", "shift+c", "shift+n", "`"}) press(k);
  d().DBG_DRAW_AURA_RANGE = true;
  // An unusual colour, so that an overlay which sets its own and does not restore it is noticed
  // below.
  gfx::set_color(10, 20, 30, 40);
  g->draw();
  hud.selected = nullptr;  // the last selection keeps its ranges
  g->draw();
  EXPECT_EQ(d().last_selected->template_name, "enemy_a");
  EXPECT_FALSE(gfx::get_canvas());
  EXPECT_EQ(gfx::get_color(), (platform::Color{10, 20, 30, 40}));
  EXPECT_EQ(gfx::get_blend_mode().first, platform::BlendMode::alpha);
  EXPECT_EQ(gfx::get_blend_mode().second, platform::BlendAlphaMode::alphamultiply);
  EXPECT_EQ(gfx::get_transform(), platform::Transform{});
  // Clears the colour set above, so that the next drawing test does not inherit it.
  gfx::reset();
}

}  // namespace
