#include "lib/zframe/animation_db.h"

#include <gtest/gtest.h>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"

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
  void SetUp() override {
    auto t = zcore::read_data_text(kTable, "animations");
    ASSERT_TRUE(t);
    db_.load_table(*t);
  }
  AnimationDb db_;
};

TEST_F(AnimationDbTest, ThugAttackAtSeveralTimes) {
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
  EXPECT_EQ(db_.fn("enemy_desertthug_attack", 1.0)->runs, 2);
  EXPECT_EQ(db_.fn("enemy_desertthug_idle", 0.0)->runs, 1) << "one frame: done at once";
  auto d = db_.duration("enemy_desertthug_death");
  ASSERT_TRUE(d);
  EXPECT_NEAR(d->first, 0.2, 1e-12);
  EXPECT_EQ(d->second, 6);
}

TEST_F(AnimationDbTest, SequencesOfRecords) {
  auto seq = [](const char* text) {
    auto v = zcore::read_data_text(text, "rec");
    AnimationDef a = AnimationDef::from_value(*v);
    return a.sequence();
  };
  EXPECT_EQ(seq("{prefix='a', from=5, to=3}"), (std::vector<int>{5, 4, 3}));
  EXPECT_EQ(seq("{prefix='a', ranges={{1,3},{7,7,9}}}"), (std::vector<int>{1, 2, 3, 7, 7, 9}));
  EXPECT_EQ(seq("{prefix='a', ranges={{4,2}}}"), (std::vector<int>{4, 3, 2}));
  EXPECT_EQ(seq("{prefix='a', pre={1}, from=2, to=4, post={4,1}}"),
            (std::vector<int>{1, 2, 3, 4, 4, 1}));
  AnimationDef own;
  own.prefix = "fx";
  own.from = 1;
  own.to = 4;
  EXPECT_EQ(db_.fni(own, 0.05, true, 60.0).name, "fx_0004");
  EXPECT_TRUE(own.frames) << "the sequence is kept in the record";
}

TEST_F(AnimationDbTest, LayeredEntriesBecomeOneAnimationPerLayer) {
  for (int i = 1; i <= 7; ++i) {
    std::string name = "towerengineerlvl1_layer" + std::to_string(i) + "_idle";
    ASSERT_TRUE(db_.has_animation(name)) << name;
    EXPECT_EQ(db_.get(name)->prefix, "towerengineerlvl1_layer" + std::to_string(i));
    EXPECT_EQ(db_.fn(name, 0)->name, "towerengineerlvl1_layer" + std::to_string(i) + "_0001");
  }
  EXPECT_FALSE(db_.has_animation("towerengineerlvl1_layerX_idle"));
  EXPECT_FALSE(db_.has_animation("no_marker"));
  EXPECT_TRUE(db_.has_animation("reversed_layers"));
}

TEST_F(AnimationDbTest, MissingNamesAreReportedOnce) {
  size_t before = zcore::log::last_log_msgs().size();
  EXPECT_FALSE(db_.fn("nope", 0));
  auto first = zcore::log::last_log_msgs().front();
  EXPECT_NE(first.find("animation nope not found"), std::string::npos);
  EXPECT_FALSE(db_.fn("nope", 0));
  EXPECT_FALSE(db_.duration("nope"));
  EXPECT_EQ(zcore::log::last_log_msgs().front(), first);
  EXPECT_LE(zcore::log::last_log_msgs().size(), before + 1);
  EXPECT_FALSE(db_.has_animation("nope"));
}

TEST(GameAnimationTable, GeneratedTableLoadsAndMatchesItsRows) {
  AnimationDb db;
  db.table_path = std::string(VH_BINARY_DIR) + "/assets/vh2/data/game_animations.tbl";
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
    auto f = db.fn(r.name, 0);
    ASSERT_TRUE(f) << r.name;
    EXPECT_EQ(f->name, r.first);
    EXPECT_EQ(db.duration(r.name)->second, r.frames) << r.name;
  }
}

}  // namespace
