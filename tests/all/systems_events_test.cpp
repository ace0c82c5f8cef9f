// The systems that act at insertion and removal: texts, sound events, the seen tracker, the
// enemy tracker and the editor's overrides.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "all/render_frame.h"
#include "all/sound_db.h"
#include "all/systems_seen_tracker.h"
#include "all/utils_progress.h"
#include "lib/zframe/font_db.h"
#include "lib/zframe/image_db.h"
#include "platform/filesystem.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "tests/all/battle_test_support.h"
#include "tests/support/expected_errors.h"
#include "tests/support/gl_window.h"

namespace {

using namespace battle_test;

// ---- sound events ---------------------------------------------------------------------------

class SoundEventsTest : public BattleTest {
 protected:
  void SetUp() override {
    // The base fixture comes up first, then the global sound table is emptied so that it holds
    // only the four sounds named here. The two tower sounds keep the default definition,
    // "fire_loop" loops and "speech" is interruptible, which gives the stop test sounds of each
    // sort.
    BattleTest::SetUp();
    sound_db.reset();
    sound_db.sounds["tower_build"] = sound::SoundDefinition{};
    sound_db.sounds["tower_sell"] = sound::SoundDefinition{};
    sound::SoundDefinition loop;
    loop.loop = true;
    sound_db.sounds["fire_loop"] = loop;
    sound::SoundDefinition cut;
    cut.interruptible = true;
    sound_db.sounds["speech"] = cut;
  }
  void TearDown() override {
    sound_db.reset();
    BattleTest::TearDown();
  }
  // Returns the requested ids in order and empties the queue, so a comparison covers only what was
  // requested since the last call. Calling it twice in a row gives an empty list the second time.
  static std::vector<std::string> queued() {
    std::vector<std::string> out;
    for (const auto& r : sound_db.request_queue) out.push_back(r.id);
    sound_db.request_queue.clear();
    return out;
  }
  static std::vector<std::string> stopped() {
    std::vector<std::string> out;
    // The id of a stop request is optional; one without an id shows up as "?" and fails the
    // comparison instead of being dropped.
    for (const auto& r : sound_db.stop_queue) out.push_back(r.id.value_or("?"));
    sound_db.stop_queue.clear();
    return out;
  }
};

TEST_F(SoundEventsTest, InsertionAndRemovalSoundsOfAdmittedEntities) {
  register_template("tower_test", R"({pos = v(0, 0), tower = {}, sound_events = {
    insert = "tower_build", insert_args = {gain = 0.5},
    remove = {"tower_sell"}, remove_stop = {"fire_loop", "speech", "tower_build"}}})");
  register_template("mod_slow", "{modifier = {}, sound_events = {insert = 'tower_build'}}");
  Battle b({"mod_lifecycle", "sound_events"});
  EntityPtr t = make("tower_test");
  b.insert(t);
  b.ticks(1);
  ASSERT_EQ(queued(), std::vector<std::string>{"tower_build"});
  // The removal is only queued here. The tick that follows carries it out, and that is when the
  // remove sound and the stops are requested.
  simulation.queue_remove_entity(t);
  b.ticks(1);
  EXPECT_EQ(queued(), std::vector<std::string>{"tower_sell"});
  // Only looping or interruptible sounds are stopped.
  EXPECT_EQ(stopped(), (std::vector<std::string>{"fire_loop", "speech"}));

  // A second modifier of the same kind on the same target is refused: no sound for it.
  EntityPtr m1 = make("mod_slow", "{modifier = {target_id = 7}}");
  EntityPtr m2 = make("mod_slow", "{modifier = {target_id = 7}}");
  b.insert(m1);
  b.ticks(1);
  // Also drains the request of the first modifier, so the empty queue checked below speaks for the
  // refused one alone.
  EXPECT_EQ(queued().size(), 1u);
  b.insert(m2);
  b.ticks(1);
  EXPECT_FALSE(b.has(m2));
  EXPECT_TRUE(queued().empty());
}

TEST_F(SoundEventsTest, TheInsertionOptionsReachTheRequest) {
  register_template(
      "fx_bang",
      "{sound_events = {insert = 'tower_build', insert_args = {gain = 0.25, delay = 1}}}");
  Battle b({"sound_events"});
  b.insert(make("fx_bang"));
  b.ticks(1);
  // An ASSERT, because the next lines index the queue and must not run on an empty one.
  ASSERT_EQ(sound_db.request_queue.size(), 1u);
  EXPECT_EQ(sound_db.request_queue[0].options.gain, 0.25);
  EXPECT_EQ(sound_db.request_queue[0].options.delay, 1);
}

// ---- seen tracker ---------------------------------------------------------------------------

class SeenTrackerTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The slot starts with one kind already marked, which stands for an enemy met in an earlier
    // battle.
    slot = zcore::Value::map({{"seen", zcore::Value::map({{"enemy_old", true}})}});
    // The getter returns the fixture's slot by value. The tests rely on that copy sharing its map
    // with the original, since marks made through the store are then read back from the slot.
    set_seen_slot_access({[this] { return slot; },
                          [this](const zcore::Value& s) {
                            ++saves;
                            // A deep copy freezes what was written at this moment. A plain copy
                            // would share the live map, and marks made after the write would look
                            // as if they had been saved.
                            saved_seen = zcore::deep_copy(s["seen"]);
                            return true;
                          }});
    register_template("enemy_goblin", "{pos = v(0, 0), enemy = {}}");
    register_template("enemy_old", "{pos = v(0, 0), enemy = {}}");
    register_template("tower_archer", "{pos = v(0, 0), tower = {}}");
    register_template("decal_rock", "{pos = v(0, 0)}");
    register_template("enemy_hidden", "{pos = v(0, 0), enemy = {}, ignore_seen_tracker = true}");
  }
  void TearDown() override {
    // The callbacks capture this fixture, so they are replaced before it is destroyed; otherwise a
    // later battle could call into a dead object.
    set_seen_slot_access({});
    BattleTest::TearDown();
  }
  zcore::Value slot;
  zcore::Value saved_seen;
  int saves = 0;
};

// The slot is written a second of battle time after the first unwritten mark, with the marks
// made meanwhile, at both tick lengths.
TEST_F(SeenTrackerTest, NewKindsAreWrittenToTheSlotASecondAfterTheFirstIsMet) {
  // Both passes share one fixture, so the slot and the save counter are put back at the top of
  // each pass.
  for (const double tick : {1.0 / 30, 1.0 / 60}) {
    SCOPED_TRACE(tick);
    slot = zcore::Value::map({{"seen", zcore::Value::map({{"enemy_old", true}})}});
    saves = 0;
    // Rounded rather than truncated, because dividing by a tick length such as 1.0 / 30 can land
    // just under the whole number and lose a tick.
    const int second = static_cast<int>(std::lround(SEEN_SAVE_DELAY / tick));
    Battle b({"seen_tracker"}, tick);
    // The store's marks are the slot's own map.
    EXPECT_EQ(b.store->seen.as_table(), slot["seen"].as_table());
    EXPECT_FALSE(b.store->seen_dirty);

    b.insert(make("enemy_goblin"));
    b.ticks(1);
    // In the slot record at once, in its file a second later, not before.
    EXPECT_TRUE(slot["seen"]["enemy_goblin"].truthy());
    EXPECT_EQ(saves, 0);
    // A new kind within that second, and a mark made between ticks (the HUD's): the same write.
    b.ticks(second / 2);
    b.insert(make("tower_archer"));
    utils::mark_seen(b.store.get(), "tip_armor");
    // With 30 ticks to the second, 1 + 15 + 14 = 30 ticks have run by now. The first mark was made
    // in tick 1, so the write is due in tick 31, the single tick run after the next check. The
    // marks made in between do not push it back.
    b.ticks(second - second / 2 - 1);
    EXPECT_EQ(saves, 0);
    b.ticks(1);
    EXPECT_EQ(saves, 1);
    for (const char* id : {"enemy_goblin", "tower_archer", "tip_armor"})
      EXPECT_TRUE(saved_seen[id].truthy()) << id;
    EXPECT_FALSE(b.store->seen_dirty);

    // Another of the same kind, one met in an earlier battle, scenery, a hidden kind: no write.
    for (const char* t : {"enemy_goblin", "enemy_old", "decal_rock", "enemy_hidden"})
      b.insert(make(t));
    // Twice the delay, so a write started by any of these four would have happened by the time the
    // counter is read.
    b.ticks(2 * second);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(utils::is_seen(b.store.get(), "decal_rock"));
    EXPECT_FALSE(utils::is_seen(b.store.get(), "enemy_hidden"));

    // A mark the battle's end comes before its second: written by the end, once.
    utils::mark_seen(b.store.get(), "tip_magic");
    b.ticks(1);
    // The first call writes the pending mark without waiting for the delay. The second finds
    // nothing unwritten and leaves the counter at 2, and so do the ticks after it: the early write
    // leaves no delayed one behind.
    save_seen_marks(b.store.get());
    save_seen_marks(b.store.get());
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(saved_seen["tip_magic"].truthy());
    b.ticks(2 * second);
    EXPECT_EQ(saves, 2);
  }
}

// With no "seen" entry in the slot, the tracker has to create the map and put it into the slot
// too. A map held by the store alone would collect marks that no save includes.
TEST_F(SeenTrackerTest, ASlotWithoutMarksGetsANewMap) {
  slot = zcore::Value::table();
  Battle b({"seen_tracker"});
  ASSERT_TRUE(b.store->seen.is_table());
  EXPECT_EQ(b.store->seen.as_table(), slot["seen"].as_table());
  b.insert(make("enemy_goblin"));
  // One tick for the insertion that makes the mark, then the full delay at 30 ticks a second.
  b.ticks(static_cast<int>(std::lround(SEEN_SAVE_DELAY * 30)) + 1);
  EXPECT_EQ(saves, 1);
}

TEST(SeenMarks, MarkingTwiceLeavesTheDirtyFlagAlone) {
  Store store;
  EXPECT_FALSE(utils::is_seen(&store, "enemy_goblin"));
  utils::mark_seen(&store, "enemy_goblin");
  EXPECT_TRUE(utils::is_seen(&store, "enemy_goblin"));
  EXPECT_TRUE(store.seen_dirty);
  // Cleared by hand, as a finished write would leave it, so that only a new mark could set it
  // again.
  store.seen_dirty = false;
  utils::mark_seen(&store, "enemy_goblin");
  EXPECT_FALSE(store.seen_dirty);
}

// ---- enemy tracker --------------------------------------------------------------------------

TEST_F(BattleTest, TheEnemyTrackerCountsWhyEnemiesLeft) {
  load_paths({straight_path(0, 100, 30)});
  register_template("enemy_goblin", "{pos = v(0, 0), enemy = {}, nav_path = {}, health = {}}");
  Battle b({"dbg_enemy_tracker"});
  LogCapture log(systems_log());
  // One enemy for each way out: dead, standing at node 30 where the path ends, and neither of the
  // two. The tracker judges by this state when the entity is removed.
  EntityPtr killed = make("enemy_goblin", "{health = {dead = true}}");
  EntityPtr arrived = make("enemy_goblin", "{nav_path = {ni = 30}}");
  EntityPtr vanished = make("enemy_goblin", "{nav_path = {ni = 12}}");
  for (const EntityPtr& e : {killed, arrived, vanished}) b.insert(e);
  b.ticks(1);
  EXPECT_EQ(b.store->det.c_inserted, 3);
  simulation.queue_remove_entity(killed);
  simulation.queue_remove_entity(arrived);
  b.ticks(1);
  EXPECT_EQ(b.store->det.c_removed, 2);
  EXPECT_EQ(b.store->det.c_killed, 1);
  EXPECT_EQ(b.store->det.c_end_node_reached, 1);
  EXPECT_FALSE(log.has("ENEMY REMOVAL UNKNOWN"));
  simulation.queue_remove_entity(vanished);
  b.ticks(1);
  EXPECT_TRUE(log.has("DBG_ENEMY_TRACKER: ENEMY REMOVAL UNKNOWN: (" + std::to_string(vanished->id) +
                      ") enemy_goblin"));
  // All three removals are counted but only two have a reason, and that mismatch between rem:3 and
  // the sum of 2 is what makes the line end in ERROR.
  EXPECT_TRUE(log.has("enemy tracker - ins:3 | rem:3 (kill:1 + reach:1 = 2) ERROR"));
}

// ---- editor overrides -----------------------------------------------------------------------

TEST_F(BattleTest, EditorOverridesShowInTheEditorOnly) {
  test_log::FixtureGap gap({"image_db.ERROR"});
  // The override keys are paths with Lua indices, so sprites[1] in the template is sprites[0] in
  // the C++ checks below.
  register_template("decal_bush", R"({pos = v(10, 10),
    render = {sprites = {{name = "bush", animated = false, hidden = true}}},
    editor = {components = {"tween"}, overrides = {["render.sprites[1].hidden"] = false,
                                                   ["render.sprites[1].alpha"] = 128}}})");
  {
    Battle editor(systems::EDITOR_ORDER);
    EntityPtr e = make("decal_bush");
    editor.insert(e);
    editor.ticks(1);
    EXPECT_FALSE(e->render->sprites[0].hidden);
    EXPECT_EQ(e->render->sprites[0].alpha, 128);
    // The template has no tween of its own; it comes from the editor's component list.
    EXPECT_TRUE(e->tween);
    // The render frame must show the override as well, which needs the overrides to be applied
    // before the frame is built from the sprite.
    EXPECT_FALSE(e->render->frames[0]->hidden);
  }
  // A new entity from the same template, after the editor has run: it must still be hidden, so the
  // overrides may touch the inserted entity but not the template.
  Battle battle({"render"});
  EntityPtr e = make("decal_bush");
  battle.insert(e);
  battle.ticks(1);
  EXPECT_TRUE(e->render->sprites[0].hidden);
  EXPECT_FALSE(e->tween);
}

// ---- texts ----------------------------------------------------------------------------------

class TextsTest : public test_support::WithGlWindow<BattleTest> {
 protected:
  void SetUp() override {
    // Checked before the base SetUp, so that no window is opened for a test that cannot run.
    if (!std::filesystem::is_directory(fonts_dir())) GTEST_SKIP() << "assets not generated";
    WithGlWindow::SetUp();
    // GTEST_SKIP returns only from the function it stands in, so a skip inside the base SetUp has
    // to be noticed here before the fonts are loaded.
    if (IsSkipped()) return;
    // The fonts are read from the build's real folder, which the framework's virtual file
    // system (left set up by earlier tests) does not list.
    if (platform::fs::is_initialized()) platform::fs::deinit();
    zframe::font_db.init(fonts_dir());
    zframe::font_db.load();
    zframe::image_db.reset();
  }
  void TearDown() override {
    // GoogleTest runs TearDown after a skipped SetUp too, and then there is nothing to take down.
    if (!gl_ok_) return;
    zframe::image_db.reset();
    zframe::font_db.reset();
    BattleTest::TearDown();
  }
  static std::string fonts_dir() { return std::string(VH_BINARY_DIR) + "/assets/all-phone/fonts"; }
};

TEST_F(TextsTest, EachInsertionDrawsItsTextsIntoNewImages) {
  register_template("decal_bubble", R"({pos = v(0, 0),
    render = {sprites = {{name = "bubble", animated = false}, {name = "label", animated = false}}},
    texts = {list = {{text = "Hello", size = v(80, 20), font_name = "Comic Book Italic",
                      font_size = 12, sprite_id = 2}}}})");
  zframe::image_db.db_atlas["bubble"] = std::make_shared<zframe::AtlasFrame>();
  // The texts system comes before render, so the sprite already carries the name of its drawn
  // image when the frame is made.
  Battle b({"texts", "render"});
  EntityPtr e = make("decal_bubble");
  b.insert(e);
  b.ticks(1);
  // The name is built from the entity's id, the sprite number (2, counted from one, so sprites[1]
  // here) and a last number that differs between insertions.
  const std::string first = "text_" + std::to_string(e->id) + "_2_1";
  EXPECT_EQ(e->texts->list[0].image_name, first);
  EXPECT_EQ(e->render->sprites[1].name, first);
  EXPECT_FALSE(e->render->sprites[1].animated);
  ASSERT_TRUE(zframe::image_db.s(first, true));
  // The render frame made at the same insertion already shows the text.
  EXPECT_EQ(e->render->frames[1]->ss, zframe::image_db.s(first, true));

  simulation.queue_remove_entity(e);
  b.ticks(1);
  // Removing the entity also takes its drawn image out of the image table, so images of departed
  // entities do not pile up.
  EXPECT_FALSE(zframe::image_db.s(first, true));
  b.insert(e);
  b.ticks(1);
  // The same entity keeps its id and sprite number, yet the last number has moved from 1 to 3, so
  // the second image does not reuse the name of the removed one.
  const std::string second = "text_" + std::to_string(e->id) + "_2_3";
  EXPECT_EQ(e->texts->list[0].image_name, second);
  EXPECT_TRUE(zframe::image_db.s(second, true));
}

}  // namespace
