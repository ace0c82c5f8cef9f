// What a battle outside the game loads: the battle screen's atlases, and the animation table
// and catalogues from the generated assets without a graphics context.
#include "all/battle_setup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "all/game.h"
#include "all/i18n.h"
#include "all/stage.h"
#include "all/storage.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "tests/all/game_module_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

class BattleSetupTest : public ::testing::Test {
 protected:
  // Its battles start on a slot of a game without a slot template.
  test_log::FixtureGap gap_{{"storage.ERROR"}};
  // Each test starts from no image and no animation, whatever ran before it.
  void SetUp() override {
    zframe::image_db.reset();
    zframe::animation_db.reset();
  }
  void TearDown() override {
    zframe::image_db.reset();
    zframe::animation_db.reset();
  }
  // Members are built in the order declared: the fake comes before the save that takes it, and the
  // gap declared above is in place before both and outlives them.
  game_module_test::FakeGame fake;
  battle_setup::ScratchSave save{"vh_battle_setup_test", fake};
};

TEST_F(BattleSetupTest, TheAtlasesOfTheScreenItsStageAndItsHero) {
  test_log::FixtureGap gap({"storage.ERROR"});
  struct Case {
    std::vector<std::string> stage;  // none: no stage
    std::optional<std::string> requested, in_slot;
    std::vector<std::string> expected;
  };
  // Taken from a fresh Game, so the expectations follow the screen's own list when that changes.
  const std::vector<std::string> own = Game().required_textures;
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> v = own;
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  // The second case has its LOCALE suffix replaced by the current locale and takes the hero from
  // the slot. In the third the requested hero wins over the slot's. A hero "hero_alric" adds the
  // atlas "go_hero_alric".
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt, own},
      {{"go_stages_desert", "screens_common_LOCALE"},
       std::nullopt,
       "hero_alric",
       with({"go_stages_desert", "screens_common_" + i18n::current_locale(), "go_hero_alric"})},
      {{}, "hero_mirage", "hero_alric", with({"go_hero_mirage"})},
  };
  for (const Case& c : cases) {
    zcore::Value slot = storage.load_slot();
    if (!slot["heroes"].is_table()) slot.set("heroes", zcore::Value::table());
    // The slot is kept between cases, so a case without a hero writes nil over the one an earlier
    // case selected.
    slot["heroes"].set("selected", c.in_slot ? zcore::Value(*c.in_slot) : zcore::Value());
    storage.save_slot(slot);
    Game g;
    g.battle_store = std::make_shared<Store>();
    if (!c.stage.empty()) {
      g.battle_store->level = std::make_shared<Stage>();
      g.battle_store->level->required_textures = c.stage;
    }
    g.request.selected_hero = c.requested;
    EXPECT_EQ(battle_setup::battle_atlases(g), c.expected);
  }
}

TEST_F(BattleSetupTest, WithoutDrawingTheTableAndCataloguesLoadButNoPage) {
  test_log::FixtureGap gap({"storage.ERROR"});
  battle_setup::load_assets({"go_enemies_desert"}, false);
  std::optional<zframe::AnimationFrame> f = zframe::animation_db.fn("enemy_desertthug_attack", 0.1);
  ASSERT_TRUE(f) << "the game's table";
  EXPECT_EQ(f->name, "desertThug_0070");
  // The name the animation table gives is the key into the image database, so both must use the
  // same frame names.
  zframe::AtlasFramePtr frame = zframe::image_db.s(f->name);
  ASSERT_TRUE(frame) << "the frame the animation names resolves";
  EXPECT_EQ(frame->size, (std::array<int, 2>{64, 64}));
  // Pages may be registered, but none may hold an image when nothing is drawn.
  for (const auto& [key, page] : zframe::image_db.db_images) {
    EXPECT_FALSE(page.image) << key;
  }
}

}  // namespace
