// The test stage 99 at both tick lengths: its 38 sites turn into their towers on the first tick,
// as far as the stage's 1800 gold pays for them in site order (the list of sixteen kinds
// starting again at sites 17 and 33), and the boat blows up once the group number is at least
// 5, also when it jumps past 5.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/stages/stages.h"

namespace stage_tests {
namespace {

using Stage99 = DesertStages;

TEST_P(Stage99, TheGoldPaysForTheSitesTowersInSiteOrder) {
  Store& s = start("level99", GAME_MODE_CAMPAIGN);
  EXPECT_EQ(s.player_gold, 1800);
  ticks(3);
  const std::map<std::string, EntityPtr> sites = by_holder();
  ASSERT_EQ(sites.size(), 38u);
  // Site n becomes entry (n - 1) mod 16 while the gold lasts; the rest stay build sites.
  std::string paid;
  for (int n = 1; n <= 38; ++n) {
    const EntityPtr& e = sites.at(std::to_string(n));
    const std::string& kind = vh2_stages::LEVEL99_SITE_TOWERS[(n - 1) % 16];
    if (e->template_name == "tower_holder") continue;
    EXPECT_EQ(e->template_name, kind) << "site " << n;
    paid += (paid.empty() ? "" : " ") + std::to_string(n);
  }
  EXPECT_EQ(paid, "1 2 3 4 5 6 7 8 9 11");  // site 10's tower_archer_3 costs more than is left
  EXPECT_EQ(s.player_gold, 10);
  EXPECT_EQ(vh2_stages::LEVEL99_SITE_TOWERS[(17 - 1) % 16], "tower_mage_1");
  EXPECT_EQ(vh2_stages::LEVEL99_SITE_TOWERS[(33 - 1) % 16], "tower_mage_1");
}

TEST_P(Stage99, TheBoatBlowsUpOnceTheGroupNumberIsAtLeastFive) {
  for (int group : {5, 6}) {
    SCOPED_TRACE(group);
    start("level99", GAME_MODE_CAMPAIGN);
    ticks(2);
    auto shown = [&](const char* picture) {
      for (const EntityPtr& e : of("decal")) {
        const Sprite* sp = utils::first_sprite(*e);
        if (sp && sp->name == picture) return !sp->hidden;
      }
      ADD_FAILURE() << "no " << picture;
      return false;
    };
    EXPECT_TRUE(shown("Stage17_boat_top_0002"));
    EXPECT_FALSE(shown("Stage17_boat"));
    send_group(4);
    ticks(3);
    EXPECT_TRUE(shown("Stage17_boat_top_0002"));
    send_group(group);  // 6: two groups sent between two resumes
    ticks(2);
    EXPECT_FALSE(shown("Stage17_boat_top_0002"));
    EXPECT_TRUE(shown("Stage17_boat"));
    EXPECT_TRUE(shown("Stage17_boat_top_0001"));
    stop();
  }
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage99, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
}  // namespace stage_tests
