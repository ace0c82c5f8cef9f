// The unit pages a battle reads: from what its stage, waves, holders, hero and powers can make,
// so a stage whose towers stop short of the advanced ones reads none of their pages, and a
// stage that allows them does; a stage that lists the templates its script makes reads only the
// stage set's pages those and its data draw.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "all/director_pages.h"
#include "lib/zframe/image_db.h"
#include "tests/vh2/stages/stage_fixture.h"

namespace stage_tests {
namespace {

class StagePages : public DesertStages {
 protected:
  // The pages of the groups the battle holds back on which a frame it can draw lies
  // ("go_towers-1", ...).
  std::set<std::string> held_pages() {
    const std::set<std::string> frames = director_pages::battle_frames(*store_);
    std::set<std::string> pages;
    for (const auto& [name, f] : zframe::image_db.db_atlas) {
      const std::string group = f->group.substr(0, f->group.rfind('-'));
      if (director_pages::held_group(group, store_->level.get()) && frames.count(name))
        pages.insert(f->atlas);
    }
    return pages;
  }
  static bool has_page_of(const std::set<std::string>& pages, const std::string& group) {
    for (const std::string& p : pages) {
      if (p.rfind(group + "-", 0) == 0) return true;
    }
    return false;
  }
};

TEST_P(StagePages, WhatTheStageCanMakeNamesItsPages) {
  struct Case {
    const char* stage;
    int mode;
    const char* hero;
    bool advanced;  // the stage lets a tower become an advanced one
    // The stage set's pages read when the stage lists its script's templates (every stage
    // does); null: it does not, and the set is read whole.
    const char* set_pages;
    // A frame that only the stage's script draws (the villain of the closing scene), or null.
    const char* scripted_frame;
  };
  const Case cases[] = {
      {"level01", GAME_MODE_CAMPAIGN, "hero_alric", false, "go_stages_desert-1",
       "decal_stage01_boss_0001"},
      {"level01", GAME_MODE_HEROIC, "", false, "go_stages_desert-1", "decal_stage01_boss_0001"},
      {"level03", GAME_MODE_CAMPAIGN, "", false, "go_stages_desert-2", nullptr},
      {"level10", GAME_MODE_CAMPAIGN, "", true, "go_stages_jungle-1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stage) + " mode " + std::to_string(c.mode));
    start(c.stage, c.mode, c.hero);
    ticks(2);
    const std::set<std::string> pages = held_pages();
    EXPECT_TRUE(has_page_of(pages, "go_towers")) << "the towers its holders build";
    EXPECT_EQ(has_page_of(pages, "go_special_towers"), c.advanced);
    const std::string enemies =
        std::string(c.stage) == "level10" ? "go_enemies_jungle" : "go_enemies_desert";
    EXPECT_TRUE(has_page_of(pages, enemies)) << "the creeps of its waves";
    if (*c.hero) {
      EXPECT_TRUE(has_page_of(pages, "go_" + std::string(c.hero)));
    }
    // Names the data gives are taken as they are: nothing outside the battle's groups.
    EXPECT_FALSE(director_pages::unit_group("go_stages_desert"));
    EXPECT_FALSE(director_pages::held_group("go_decals", store_->level.get()));
    const std::string set =
        std::string(c.stage) == "level10" ? "go_stages_jungle" : "go_stages_desert";
    EXPECT_EQ(director_pages::held_group(set, store_->level.get()), c.set_pages != nullptr);
    std::set<std::string> set_pages;
    for (const std::string& p : pages) {
      if (p.rfind("go_stages_", 0) == 0) set_pages.insert(p);
    }
    EXPECT_EQ(set_pages,
              c.set_pages ? std::set<std::string>{c.set_pages} : std::set<std::string>{});
    if (c.scripted_frame) {
      EXPECT_TRUE(director_pages::battle_frames(*store_).count(c.scripted_frame))
          << c.scripted_frame;
    }
    stop();
  }
}

INSTANTIATE_TEST_SUITE_P(TickLengths, StagePages, ::testing::Values(1.0 / 30));

}  // namespace
}  // namespace stage_tests
