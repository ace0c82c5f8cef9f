// The sea stages' whale in battle: this game's real templates and animation table on a small
// store at both tick lengths, its spawn data and path given as the wave spawner gives them.
#include "vh2/scenery/scripts_whale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/path_db.h"
#include "tests/all/log_capture.h"
#include "tests/vh2/scenery/scenery_test_support.h"
#include "vh2/game_scripts.h"

namespace {

using battle_test::Battle;
using battle_test::make;
namespace whale = scripts::decal_whale;

class WhaleTest : public scenery_test::SceneryTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    SceneryTest::SetUp();
    scenery_test::load_animations({"Cachalote_layer1_0090"});
    sound_db.sounds["SMWhaleSpawn"] = sound::SoundDefinition{};
  }
  double tick() const { return GetParam(); }
  // A whale of path 1 as the spawner makes it, sent down by `signal`.
  static EntityPtr whale_of(const std::string& signal) {
    EntityPtr w = make("decal_whale");
    w->nav_path->pi = 1;
    w->spawn_data = zcore::Value::map({{"whale_hide_signal", zcore::Value(signal)}});
    return w;
  }
  static const Sprite& nth(const EntityPtr& w, int i) {
    return w->render->sprites[static_cast<size_t>(i - 1)];
  }
  static bool body_hidden(const EntityPtr& w) {
    for (int i = 1; i <= whale::kBodyLayers; ++i) {
      if (!nth(w, i).hidden) return false;
    }
    return true;
  }
  static bool in(Battle& b, const EntityPtr& e) { return b.store->entities.count(e->id) > 0; }
  static int count_of(Battle& b, const std::string& tpl) {
    int n = 0;
    for (const auto& [id, e] : b.store->entities) n += e->template_name == tpl;
    return n;
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, WhaleTest, ::testing::Values(1.0 / 30, 1.0 / 60));

// Placed on the first node of its path plus (36, 36); spawn data without a signal, or none at
// all, keeps it out with the logged reason.
TEST_P(WhaleTest, LiesOffItsPathsFirstNodeAndIsRefusedWithoutItsSpawnData) {
  auto b = battle(tick());
  EntityPtr w = whale_of("hide_whale_1");
  b->insert(w);
  b->ticks(1);
  ASSERT_TRUE(in(*b, w));
  EXPECT_EQ(*w->pos, path_db.node_pos(1, 1, 1) + v(36, 36));
  struct Case {
    zcore::Value data;
    const char* line;
  };
  const Case cases[] = {
      {zcore::Value(), "spawn_data required for decal_whale"},
      {zcore::Value::map({{"other", zcore::Value(1)}}), "whale_hide_signal required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LogCapture logs(game_scripts::logger());
    EntityPtr bad = make("decal_whale");
    bad->nav_path->pi = 1;
    bad->spawn_data = c.data;
    b->insert(bad);
    b->ticks(2);
    EXPECT_FALSE(in(*b, bad));
    EXPECT_EQ(logs.count(c.line, "ERROR"), 1u);
  }
}

// Announced at once, surfaced 3.5 s later, idle and blinking every 2 to 4 whole seconds (the
// first blink as soon as the eye shows) until its own signal, then diving and gone; a whale of
// another signal stays up.
TEST_P(WhaleTest, SurfacesAfterItsWarningBlinksAndDivesOnItsOwnSignal) {
  auto b = battle(tick());
  EntityPtr w = whale_of("hide_whale_1");
  EntityPtr other = whale_of("hide_whale_2");
  b->insert(w);
  b->insert(other);
  b->ticks(1);
  const double start = b->store->tick_ts - tick();
  b->ticks(1);
  EXPECT_EQ(count_of(*b, "fx_whale_incoming"), 2);
  ASSERT_TRUE(run_until(*b, 5, [&] { return !body_hidden(w); }));
  EXPECT_NEAR(b->store->tick_ts - start, whale::kWarning, 2 * tick());
  for (int i = 1; i <= whale::kBodyLayers; ++i) EXPECT_EQ(nth(w, i).name.str(), "show");
  EXPECT_TRUE(nth(w, whale::kCover).hidden);
  EXPECT_TRUE(nth(w, whale::kEye).hidden);
  ASSERT_TRUE(run_until(*b, 3, [&] { return !nth(w, whale::kEye).hidden; }));
  for (int i = 1; i <= whale::kBodyLayers; ++i) EXPECT_EQ(nth(w, i).name.str(), "idle");
  EXPECT_FALSE(nth(w, whale::kCover).hidden);
  EXPECT_EQ(nth(w, whale::kEye).name.str(), "blink");
  // The blinks that follow, each 2, 3 or 4 s after the one before (to a tick).
  std::vector<double> blinks{nth(w, whale::kEye).ts};
  run_until(*b, 40, [&] {
    if (nth(w, whale::kEye).ts != blinks.back()) blinks.push_back(nth(w, whale::kEye).ts);
    return false;
  });
  ASSERT_GE(blinks.size(), 8u);
  for (size_t k = 1; k < blinks.size(); ++k) {
    const double gap = blinks[k] - blinks[k - 1];
    EXPECT_GT(gap, 2 - tick() / 2) << k;
    EXPECT_LT(gap, 4 + 1.5 * tick()) << k;
  }
  // Down on its own signal only.
  b->store->wave_signals.insert("hide_whale_1");
  b->ticks(2);
  EXPECT_TRUE(nth(w, whale::kCover).hidden);
  EXPECT_TRUE(nth(w, whale::kEye).hidden);
  EXPECT_EQ(nth(w, 1).name.str(), "hide");
  EXPECT_EQ(nth(other, 1).name.str(), "idle");
  ASSERT_TRUE(run_until(*b, 3, [&] { return !in(*b, w); }));
  EXPECT_TRUE(in(*b, other));
}

// A signal already given before it surfaces sends it down as soon as it is up.
TEST_P(WhaleTest, DivesRightAfterSurfacingWhenItsSignalCameFirst) {
  auto b = battle(tick());
  EntityPtr w = whale_of("hide_whale_3");
  b->insert(w);
  b->ticks(2);
  b->store->wave_signals.insert("hide_whale_3");
  ASSERT_TRUE(run_until(*b, 5, [&] { return !body_hidden(w); }));
  ASSERT_TRUE(run_until(*b, 3, [&] { return nth(w, 1).name.str() == "hide"; }));
  EXPECT_TRUE(nth(w, whale::kEye).hidden);
  ASSERT_TRUE(run_until(*b, 3, [&] { return !in(*b, w); }));
}

}  // namespace
