// The stage heroes on the straight test road at both tick lengths: none earns a level, the
// vampiress flies only to far rally points (untouchable until she lands) and her slayer hurts the
// listed templates tenfold, and the steam frigate keeps off its own deck, caps its mines and lays
// them around where it last rallied.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/utils_unit.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using utils::pos_of;

class StageHeroes : public hero_test::HeroRoadTest {};
INSTANTIATE_TEST_SUITE_P(BothTicks, StageHeroes, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(StageHeroes, NoneEarnsExperienceOrALevel) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  for (const char* name : {"hero_dwarf", "hero_vampiress", "hero_steam_frigate"}) {
    SCOPED_TRACE(name);
    Battle b(
        {"mod_lifecycle", "main_script", "timed", "tween", "health", "hero_xp_tracking", "render"},
        tick());
    EntityPtr h = hero(b, name, {300, 100}, 10);
    for (int ni : {28, 30, 32, 26}) creep(b, ni, "{health = {hp_max = 60}}");
    run(b, 12);
    EXPECT_EQ(h->hero->level, 10);
    EXPECT_EQ(h->hero->xp, 0);
    EXPECT_FALSE(h->hero->fn_level_up);
  }
}

TEST_P(StageHeroes, TheVampiressFliesOnlyToFarRallyPointsUntouchableUntilSheLands) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_vampiress", {300, 200}, 10);
  const uint32_t own_bans = h->vis->bans;
  // Near: walked in her own form.
  rally(*h, {360, 200});
  bool flew = false;
  run(b, 2, [&] { flew = flew || h->render->sprites[0].prefix == "hero_vampiress_bat"; });
  EXPECT_FALSE(flew);
  EXPECT_EQ(pos_of(h), (Point{360, 200}));
  // Far: flown, and a newer order on the way keeps her flying.
  rally(*h, {700, 200});
  bool untouchable = true, airborne = false;
  int landings = 0;
  std::string prefix = "hero_vampiress";
  run(b, 0.5);
  rally(*h, {760, 200});
  double landed = until(b, 6, [&] {
    const std::string now = h->render->sprites[0].prefix.value_or("");
    if (now == "hero_vampiress_bat") {
      airborne = true;
      untouchable = untouchable && h->vis->bans == F_ALL && h->health->ignore_damage;
    }
    if (now != prefix && now == "hero_vampiress") ++landings;
    prefix = now;
    return airborne && now == "hero_vampiress";
  });
  ASSERT_GT(landed, 0);
  EXPECT_TRUE(untouchable);
  EXPECT_EQ(landings, 1) << "one take-off, one landing";
  run(b, 0.2);
  EXPECT_EQ(pos_of(h), (Point{760, 200}));
  EXPECT_EQ(h->vis->bans, own_bans) << "targetable again, whatever overlapped the flight";
  EXPECT_FALSE(h->health->ignore_damage);
  EXPECT_TRUE(h->render->sprites[1].hidden) << "the flying shadow";
}

TEST_P(StageHeroes, TheSlayerHitsEveryoneAroundAndTheListedTemplatesTenfold) {
  // A stand-in for the listed enemy, unless the game's templates hold it.
  if (!entity_db.entities.count("enemy_elvira"))
    battle_test::register_template("enemy_elvira", battle_test::with_flags(R"({
      pos = v(0, 0), nav_path = {pi = 1, spi = 1, ni = 1}, health = {hp_max = 100000},
      unit = {}, enemy = {}, vis = {flags = F_ENEMY}, motion = {}})"));
  Battle b = battle();
  EntityPtr h = hero(b, "hero_vampiress", {300, 110}, 10);
  h->melee->attacks[0].disabled = h->melee->attacks[1].disabled = true;
  h->timed_attacks->list[0].ts = -100;
  EntityPtr plain = creep(b, 29, "{health = {hp_max = 100000}}");
  EntityPtr elvira = battle_test::make("enemy_elvira");
  elvira->nav_path->ni = 32;
  *elvira->pos = path_db.node_pos(1, 1, 32);
  b.insert(elvira);
  std::vector<EntityPtr> to_plain, to_elvira;
  run(b, 2, [&] {
    for (const EntityPtr& d : damage_to(b, *plain)) to_plain.push_back(d);
    for (const EntityPtr& d : damage_to(b, *elvira)) to_elvira.push_back(d);
  });
  ASSERT_FALSE(to_plain.empty());
  ASSERT_FALSE(to_elvira.empty());
  const double p = to_plain.front()->damage->value, e = to_elvira.front()->damage->value;
  EXPECT_TRUE(p >= 80 && p <= 160) << p;
  EXPECT_TRUE(e >= 800 && e <= 1600 && std::fmod(e, 10) == 0) << e;
}

TEST_P(StageHeroes, TheFrigateKeepsOffItsDeckCapsItsMinesAndLaysThemAroundItsRally) {
  // Barrels: never at an enemy within 29 px of it horizontally.
  {
    Battle b = battle();
    EntityPtr f = hero(b, "hero_steam_frigate", {300, 200}, 10);
    f->timed_attacks->list[0].disabled = true;
    creep(b, 32);  // 10 px to the side, 100 below
    run(b, 4);
    EXPECT_EQ(count_of(b, "steam_frigate_barrel"), 0);
    creep(b, 20);  // 110 px to the side
    EXPECT_GT(until(b, 4, [&] { return count_of(b, "steam_frigate_barrel") > 0; }), 0);
  }
  // Mines: the road is water from x = 144 on; at most max_mines afloat, laid in the ring around
  // where the frigate rallied last.
  battle_test::fill_cells(10, 64, 1, 32, TERRAIN_WATER);
  Battle b = battle();
  EntityPtr f = hero(b, "hero_steam_frigate", {300, 200}, 10);
  f->ranged->attacks[0].disabled = true;
  Attack& mine = f->timed_attacks->list[0];
  mine.max_mines = 2;
  mine.cooldown = 0.5;
  run(b, 8);
  std::vector<EntityPtr> mines = all_of(b, "steam_frigate_mine");
  EXPECT_EQ(mines.size(), 2u);
  for (const EntityPtr& m : mines) {
    const double d = std::hypot(m->bullet->to->x - 300, m->bullet->to->y - 200);
    EXPECT_TRUE(d > 16.5 && d < 150) << d;
    EXPECT_GT(std::abs(m->bullet->to->x - 300), 29);
  }
  for (const EntityPtr& m : mines) script_utils::queue_remove(b.store.get(), m);
  rally(*f, {500, 200});
  mine.max_mines = 20;
  run(b, 10);
  int around_new = 0;
  for (const EntityPtr& m : all_of(b, "steam_frigate_mine")) {
    around_new += std::hypot(m->bullet->to->x - 500, m->bullet->to->y - 200) < 150;
  }
  EXPECT_GT(around_new, 0) << "the ring moved with it";
  for (const EntityPtr& m : all_of(b, "steam_frigate_mine")) {
    EXPECT_LT(std::hypot(m->bullet->to->x - 500, m->bullet->to->y - 200), 150);
  }
}

}  // namespace
