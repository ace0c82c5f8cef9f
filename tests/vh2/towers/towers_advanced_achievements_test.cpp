// The achievements the advanced towers move, from the real entities on a fresh slot: each
// barrage bolt, the totems' weakness and a silenced shaman, one eagle's boosts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "tests/all/battle_test_support.h"
#include "tests/vh2/scenery/scenery_test_support.h"
#include "tests/vh2/towers/tower_test_support.h"

namespace {

class AdvancedTowerAchievements : public scenery_test::SceneryTest,
                                  public ::testing::WithParamInterface<double> {
 protected:
  std::unique_ptr<battle_test::Battle> fight() {
    tower_test::load_game_art();
    battle_setup::load_assets(
        {"go_enemies_common", "go_enemies_desert", "go_enemies_jungle", "go_enemies_underground"},
        false);
    auto b = std::make_unique<battle_test::Battle>(
        std::vector<std::string>{"mod_lifecycle", "main_script", "health", "render"}, GetParam());
    Store* s = b->store.get();
    achievements.running_store = [s] { return s; };
    return b;
  }
  static EntityPtr enemy(battle_test::Battle& b, const std::string& tpl, int ni) {
    EntityPtr e = entity_db.create_entity(tpl);
    EXPECT_TRUE(e) << tpl;
    if (!e) return nullptr;
    e->nav_path->pi = 1;
    e->nav_path->spi = 1;
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, 1, ni);
    // It stays where it is put.
    if (e->motion) e->motion->max_speed = 0;
    e->health->hp_max = 1e6;
    e->health->hp = 1e6;
    b.insert(e);
    return e;
  }
  static void buy(const EntityPtr& t, const char* power, int levels) {
    Power& p = t->powers->at(power);
    p.level += levels;
    p.changed = true;
  }
};

TEST_P(AdvancedTowerAchievements, EachBarrageBoltCountsOnce) {
  auto b = fight();
  EntityPtr t = tower_test::tower(*b, "tower_crossbow", {300, 0});
  enemy(*b, "enemy_desert_raider", 31);
  b->ticks(1);
  buy(t, "multishot", 3);
  const double before = achievements.get_count("BOLTOFTHESUN");
  run_for(*b, 7.5);
  EXPECT_EQ(achievements.get_count("BOLTOFTHESUN") - before, 10) << "one barrage of 10 bolts";
}

TEST_P(AdvancedTowerAchievements, WeaknessAndASilencedShaman) {
  auto b = fight();
  EntityPtr shaman = enemy(*b, "enemy_shaman_priest", 30);
  for (const char* name : {"totem_weakness", "totem_silence"}) {
    EntityPtr totem = entity_db.create_entity(name);
    *totem->pos = *shaman->pos;
    totem->aura->level = 3;
    totem->aura->ts = b->store->tick_ts;
    b->insert(totem);
  }
  run_for(*b, 2);
  EXPECT_GE(achievements.get_count("NOCOUNTRYFORWEAKMAN"), 1);
  EXPECT_GE(achievements.get_count("SILENCEPLEASE"), 1);
  EXPECT_FALSE(shaman->enemy->can_do_magic);
}

// The underground's casters from their real templates: the darter, the nightscale and the
// savant each count once when the silence totem reaches them; the broodguard casts nothing.
TEST_P(AdvancedTowerAchievements, TheSilenceTotemCountsTheSaurianCasters) {
  auto b = fight();
  std::vector<EntityPtr> casters;
  for (const char* tpl : {"enemy_darter", "enemy_nightscale", "enemy_savant"}) {
    casters.push_back(enemy(*b, tpl, 30));
  }
  EntityPtr plain = enemy(*b, "enemy_broodguard", 30);
  EntityPtr totem = entity_db.create_entity("totem_silence");
  *totem->pos = *casters.front()->pos;
  totem->aura->level = 3;
  totem->aura->ts = b->store->tick_ts;
  b->insert(totem);
  const double before = achievements.get_count("SILENCEPLEASE");
  run_for(*b, 2);
  EXPECT_EQ(achievements.get_count("SILENCEPLEASE") - before, 3);
  for (const EntityPtr& c : casters) EXPECT_FALSE(c->enemy->can_do_magic) << c->template_name;
}

// HAWKEYE counts the other towers one eagle boosts: a crossbow and four archers in its reach
// earn it (the fifth boost while four others carry one).
TEST_P(AdvancedTowerAchievements, OneEagleBoostingFourOtherTowersEarnsHawkeye) {
  auto b = fight();
  // A battle's own counts start with it.
  signals::emit(SGN_GAME_START, b->store.get());
  EntityPtr t = tower_test::tower(*b, "tower_crossbow", {300, 100});
  for (double x : {200.0, 250.0, 350.0, 400.0}) tower_test::tower(*b, "tower_archer_1", {x, 100});
  b->ticks(1);
  buy(t, "eagle", 1);
  run_for(*b, 1);
  EXPECT_EQ(battle_test::count_of(*b, "mod_crossbow_eagle"), 5);
  EXPECT_EQ(achievements.get_count("HAWKEYE"), 4);
  EXPECT_TRUE(achievements.have("HAWKEYE"));
}

INSTANTIATE_TEST_SUITE_P(BothTicks, AdvancedTowerAchievements,
                         ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
