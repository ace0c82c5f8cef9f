/*
 * Checks how the animation database turns a table of records into frame names, run counts and
 * durations. One fixture loads a small table from text and queries it by name or through a
 * caller's own record; the other rewrites a file on disk to see when load reads it again and what
 * survives a failed reading. A last test loads the generated game table and compares a few of its
 * rows. Run counts depend on the global TICK_LENGTH unless the database or the call gives its own
 * tick, so the test that changes it must put it back.
 */
#include "lib/zframe/animation_db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "platform/frame_rate.h"
#include "tests/support/expected_errors.h"

namespace {

using zframe::AnimationDb;
using zframe::AnimationDef;

const char* kTable = R"(return {animations = {
  enemy_desertthug_idle = {prefix = "desertThug", from = 67, to = 67},
  enemy_desertthug_attack = {prefix = "desertThug", from = 67, to = 77},
  enemy_desertthug_death = {prefix = "desertThug", from = 101, to = 106},
  towerengineerlvl1_layerX_idle = {layer_prefix = "towerengineerlvl1_layer%i", layer_from = 1, layer_to = 7, from = 1, to = 1},
  no_marker = {layer_prefix = "x%i", layer_from = 1, layer_to = 2, from = 1, to = 1},
  reversed_layers = {layer_prefix = "y%i", layer_from = 3, layer_to = 1, from = 1, to = 1},
}})";

class AnimationDbTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture on a new object, so records loaded or changed by one test
  // do not reach the next one's db_.
  void SetUp() override {
    auto t = zcore::read_data_text(kTable, "animations");
    ASSERT_TRUE(t);
    db_.load_table(*t);
  }
  AnimationDb db_;
};

TEST_F(AnimationDbTest, ThugAttackAtSeveralTimes) {
  // The attack has 11 frames, 67 to 77, played at 30 per second, and index counts from 1. At 0.1 s
  // three frames have passed, giving index 4 and frame 70. At 0.5 s fifteen have passed: looping
  // wraps to 15 - 11 = 4, so index 5, while without looping the last frame holds. A time of -0.05
  // s wraps back to index 10 when looping and stays on the first frame otherwise.
  struct Case {
    double t;
    bool loop;
    const char* name;
    int runs, index;
  } cases[] = {
      {0.0, false, "desertThug_0067", 0, 1},   {0.1, false, "desertThug_0070", 0, 4},
      {0.3, false, "desertThug_0076", 0, 10},  {1.0 / 3, false, "desertThug_0077", 1, 11},
      {0.5, false, "desertThug_0077", 1, 11},  {0.5, true, "desertThug_0071", 1, 5},
      {-0.05, true, "desertThug_0076", 0, 10}, {-0.05, false, "desertThug_0067", 0, 1},
  };
  for (const auto& c : cases) {
    auto f = db_.fn("enemy_desertthug_attack", c.t, c.loop);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, c.name) << c.t;
    EXPECT_EQ(f->runs, c.runs) << c.t;
    EXPECT_EQ(f->index, c.index) << c.t;
  }
  // With a look-ahead of 1/30 s, one second counts as 31 frames, and 31 / 11 gives 2 complete
  // passes.
  EXPECT_EQ(db_.fn("enemy_desertthug_attack", 1.0)->runs, 2);
  EXPECT_EQ(db_.fn("enemy_desertthug_idle", 0.0)->runs, 1) << "one frame: done at once";
  auto d = db_.duration("enemy_desertthug_death");
  ASSERT_TRUE(d);
  // Frames 101 to 106 are 6 frames, which at 30 per second last 0.2 s.
  EXPECT_NEAR(d->first, 0.2, 1e-12);
  EXPECT_EQ(d->second, 6);
}

TEST_F(AnimationDbTest, SequencesOfRecords) {
  auto seq = [](const char* text) {
    auto v = zcore::read_data_text(text, "rec");
    AnimationDef a = AnimationDef::from_value(*v);
    return a.sequence();
  };
  // A start above the end counts down instead of giving an empty sequence.
  EXPECT_EQ(seq("{prefix='a', from=5, to=3}"), (std::vector<int>{5, 4, 3}));
  // A range of two numbers is a span to fill in, whereas {7,7,9} has three and is taken as it
  // stands, repeats included.
  EXPECT_EQ(seq("{prefix='a', ranges={{1,3},{7,7,9}}}"), (std::vector<int>{1, 2, 3, 7, 7, 9}));
  EXPECT_EQ(seq("{prefix='a', ranges={{4,2}}}"), (std::vector<int>{4, 3, 2}));
  // pre and post are frame lists put before and after the span, so frame 4 appears twice in a row
  // here.
  EXPECT_EQ(seq("{prefix='a', pre={1}, from=2, to=4, post={4,1}}"),
            (std::vector<int>{1, 2, 3, 4, 4, 1}));
  AnimationDef own;
  own.prefix = "fx";
  own.from = 1;
  own.to = 4;
  // The fourth argument is the frame rate: 0.05 s at 60 per second is 3 frames, so the fourth one
  // shows.
  EXPECT_EQ(db_.fni(own, 0.05, true, 60.0).name, "fx_0004");
  EXPECT_TRUE(own.frames) << "the sequence is kept in the record";
}

TEST_F(AnimationDbTest, LayeredEntriesBecomeOneAnimationPerLayer) {
  for (int i = 1; i <= 7; ++i) {
    std::string name = "towerengineerlvl1_layer" + std::to_string(i) + "_idle";
    ASSERT_TRUE(db_.has_animation(name)) << name;
    // The layer number replaces %i in the prefix and the X in the animation's name, so layer 3 is
    // found as towerengineerlvl1_layer3_idle.
    EXPECT_EQ(db_.get(name)->prefix, "towerengineerlvl1_layer" + std::to_string(i));
    EXPECT_EQ(db_.fn(name, 0)->name, "towerengineerlvl1_layer" + std::to_string(i) + "_0001");
  }
  EXPECT_FALSE(db_.has_animation("towerengineerlvl1_layerX_idle"));
  EXPECT_FALSE(db_.has_animation("no_marker"));
  EXPECT_TRUE(db_.has_animation("reversed_layers"));
}

TEST_F(AnimationDbTest, MissingNamesAreReportedOnce) {
  test_log::ExpectErrors expected({"animation_db.ERROR"}, false);
  size_t before = zcore::log::last_log_msgs().size();
  EXPECT_FALSE(db_.fn("nope", 0));
  auto first = zcore::log::last_log_msgs().front();
  EXPECT_NE(first.find("animation nope not found"), std::string::npos);
  EXPECT_FALSE(db_.fn("nope", 0));
  EXPECT_FALSE(db_.duration("nope"));
  // The newest message is at the front, so an unchanged front shows that neither the second fn nor
  // duration logged the name again.
  EXPECT_EQ(zcore::log::last_log_msgs().front(), first);
  EXPECT_LE(zcore::log::last_log_msgs().size(), before + 1);
  EXPECT_FALSE(db_.has_animation("nope"));
}

// The runs of the thug's attack (11 frames) count a pass complete by the next tick: at 0.34 s
// that is frame 12 one tick of 1/30 s later, but only frame 11 one tick of 1/60 s later.
TEST_F(AnimationDbTest, LookAheadFollowsTheBattleTickUnlessSet) {
  // TICK_LENGTH is global to the process. It is saved here and restored after the loop, or later
  // tests would count runs with the last case's tick.
  const double run_tick = TICK_LENGTH;
  struct Case {
    double battle_tick;
    std::optional<double> own_tick;
    int runs;
  } cases[] = {
      {1.0 / 30, std::nullopt, 1},
      {1.0 / 60, std::nullopt, 0},
      {1.0 / 60, 1.0 / 30, 1},
      {1.0 / 30, 1.0 / 60, 0},
  };
  for (const Case& c : cases) {
    TICK_LENGTH = c.battle_tick;
    db_.tick_length = c.own_tick;
    EXPECT_DOUBLE_EQ(db_.look_ahead(), c.own_tick.value_or(c.battle_tick));
    EXPECT_EQ(db_.fn("enemy_desertthug_attack", 0.34)->runs, c.runs) << c.battle_tick;
    // A copy of the record, passed to fni directly, must follow the same tick as a lookup by name.
    AnimationDef own = *db_.get("enemy_desertthug_attack");
    EXPECT_EQ(db_.fni(own, 0.34).runs, c.runs) << "a sprite's own record, same tick";
    EXPECT_EQ(db_.fni(own, 0.34, false, std::nullopt, 1.0 / 30).runs, 1) << "a tick given wins";
  }
  TICK_LENGTH = run_tick;
}

// A table file of the test's own, rewritten between loads.
class TableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time from rewriting each
    // other's file.
    file_ = std::filesystem::temp_directory_path() /
            ("vh_animations_" + std::to_string(::getpid()) + ".tbl");
  }
  // Removing a file that is already gone is not an error, which matters for the test that deletes
  // it itself.
  void TearDown() override { std::filesystem::remove(file_); }
  void write(int frames) const {
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the next load. Opening it again discards the earlier contents.
    std::ofstream(file_) << "return {animations = {walk = {prefix = 'w', from = 1, to = " << frames
                         << "}}}\n";
  }
  std::filesystem::path file_;
};

TEST_F(TableFileTest, ReadAgainOnEveryLoadOnlyWhenAskedTo) {
  for (bool reload : {true, false}) {
    AnimationDb db;
    db.reload_each_load = reload;
    db.table_path = file_.string();
    write(4);
    db.load();
    EXPECT_EQ(db.duration("walk")->second, 4);
    write(9);
    db.load();
    // With reloading the second reading gives 9 frames; without it the 4 frames of the first load
    // stay, although the file has changed.
    EXPECT_EQ(db.duration("walk")->second, reload ? 9 : 4) << reload;
  }
}

TEST_F(TableFileTest, AnUnreadableTableIsLoggedAndTheLastReadingStays) {
  test_log::ExpectErrors expected({"animation_db.ERROR"});
  AnimationDb db;
  db.reload_each_load = true;
  db.table_path = file_.string();
  write(4);
  db.load();
  std::filesystem::remove(file_);
  db.load();
  EXPECT_NE(zcore::log::last_log_msgs().front().find("could not read the game animation table"),
            std::string::npos);
  EXPECT_EQ(db.duration("walk")->second, 4);

  // With no earlier reading to keep, a failed load leaves the database empty.
  AnimationDb never;
  never.table_path = file_.string();
  never.load();
  EXPECT_TRUE(never.db.empty());
}

TEST(GameAnimationTable, GeneratedTableLoadsAndMatchesItsRows) {
  AnimationDb db;
  db.table_path = zframe::game_table_file(std::string(VH_BINARY_DIR) + "/assets/", "vh2");
  EXPECT_EQ(db.table_path, std::string(VH_BINARY_DIR) + "/assets/vh2/data/game_animations.tbl");
  db.load();
  struct Row {
    const char* name;
    const char* first;
    int frames;
  } rows[] = {
      {"enemy_desertthug_walkingRightLeft", "desertThug_0001", 22},
      {"enemy_wulf_death", "wulf_0069", 17},
      {"enemy_desertwolf_death", "desertWolf_0069", 18},
      {"enemy_desertraider_attack", "desertRaider_0067", 11},
      {"enemy_immortal_walkingDown", "desertImmortal_0045", 22},
      {"towerengineerlvl3_layer7_shoot", "towerengineerlvl3_layer7_0002", 12},
  };
  for (const auto& r : rows) {
    // Time 0 shows the first frame of the sequence, so its name checks both the prefix and the
    // starting number of the row.
    auto f = db.fn(r.name, 0);
    ASSERT_TRUE(f) << r.name;
    EXPECT_EQ(f->name, r.first);
    EXPECT_EQ(db.duration(r.name)->second, r.frames) << r.name;
  }
}

}  // namespace
