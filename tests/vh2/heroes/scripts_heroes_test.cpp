// The hero script frame held on every hero with levels (the hero room's level-up against the
// battle's, levels gained in battle, slots of unlearned skills), the interruption rule of a
// skill's wind-up at both tick lengths, and Alric: his figures at level 10, his spiked armour
// and his sand warriors, on the straight test road.
#include "vh2/heroes/scripts_heroes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/utils_blocking.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

class HeroFrame : public hero_test::HeroRoadTest {};
INSTANTIATE_TEST_SUITE_P(BothTicks, HeroFrame, ::testing::Values(1.0 / 30, 1.0 / 60));

const std::map<std::string, std::map<std::string, int>> ALL_THREE = {
    {"hero_alric",
     {{"swordsmanship", 3},
      {"spikedarmor", 3},
      {"toughness", 3},
      {"flurry", 3},
      {"sandwarriors", 3}}},
    {"hero_mirage",
     {{"precision", 3},
      {"shadowdodge", 3},
      {"swiftness", 3},
      {"shadowdance", 3},
      {"lethalstrike", 3}}},
};

TEST_P(HeroFrame, TheHeroRoomsLevelUpGivesTheBattlesStatsWithoutAStore) {
  for (const auto& [name, skills] : ALL_THREE) {
    SCOPED_TRACE(name);
    for (int level : {1, 4, 10}) {
      EntityPtr room = entity_db.create_entity(name);
      room->hero->level = level;
      for (const auto& [key, l] : skills) room->hero->skills.at(key).level = l;
      Store none;
      room->hero->fn_level_up(room.get(), &none, true);
      const Stats shown = room->info->fn(room.get());
      EXPECT_TRUE(none.entities.empty() && none.pending_inserts.empty() && none.tick == 0);

      entity_db.load();  // the battle's templates are fresh
      Battle b = battle();
      EntityPtr h = hero(b, name, {300, 100}, level, skills);
      const Stats fought = h->info->fn(h.get());
      EXPECT_EQ(shown.hp_max, fought.hp_max) << "level " << level;
      EXPECT_EQ(shown.damage_min, fought.damage_min) << "level " << level;
      EXPECT_EQ(shown.damage_max, fought.damage_max) << "level " << level;
      EXPECT_EQ(shown.armor, fought.armor) << "level " << level;
      EXPECT_EQ(fought.hp, fought.hp_max) << "a level-up heals fully";
      EXPECT_EQ(fought.respawn, h->health->dead_lifetime);
      entity_db.load();
    }
  }
}

TEST_P(HeroFrame, AlricAtLevelTenWithSwordsmanshipAndToughnessThree) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_alric", {300, 100}, 10, ALL_THREE.at("hero_alric"));
  EXPECT_EQ(h->health->hp_max.value(), 560);
  EXPECT_EQ(h->regen->health, 74);
  const Stats s = h->info->fn(h.get());
  EXPECT_EQ(s.damage_min, 27);
  EXPECT_EQ(s.damage_max, 40);
  EXPECT_DOUBLE_EQ(h->health->spiked_armor, 0.6);
  EXPECT_FALSE(h->melee->attacks[2].disabled) << "the flurry";
  EXPECT_EQ(h->melee->attacks[2].loops, 3);
  EXPECT_EQ(entity_db.get_template("soldier_sand_warrior")->lifespan->duration, 9);
}

// A level gained in battle: the level's numbers and the every-call skills again, full health,
// one level per call, no slot enabled that was off at insertion, nothing above level 10.
TEST_P(HeroFrame, ALevelGainedInBattleRecomputesHealsAndEnablesNoSlot) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  const std::vector<double>& thresholds = game_module().numbers().hero_xp_thresholds;
  Battle b = battle();
  b.store->level_difficulty = DIFFICULTY_HARD;
  EntityPtr h = hero(b, "hero_alric", {300, 100}, 1, {{"swordsmanship", 1}, {"toughness", 2}});
  const double damage_at_1 = h->melee->attacks[0].damage_min.value();
  h->health->hp = 10;
  // Enough for two levels at once.
  h->hero->xp = thresholds[1] + 10;
  h->hero->xp_queued = 1;
  ASSERT_TRUE(script_utils::hero_level_up(b.store.get(), h.get()));
  EXPECT_EQ(h->hero->level, 2);
  EXPECT_EQ(h->health->hp_max.value(), 260 + 90) << "level 2 plus toughness";
  EXPECT_EQ(h->health->hp, h->health->hp_max.value());
  EXPECT_EQ(h->melee->attacks[0].damage_min.value(), damage_at_1 + 1)
      << "the level's damage plus swordsmanship once, not twice";
  EXPECT_TRUE(h->melee->attacks[2].disabled) << "the flurry was not learned";
  EXPECT_TRUE(h->timed_attacks->list[0].disabled) << "nor the sand warriors";
  EXPECT_FALSE(script_utils::hero_level_up(b.store.get(), h.get())) << "nothing queued";
  h->hero->xp_queued = 1;
  ASSERT_TRUE(script_utils::hero_level_up(b.store.get(), h.get()));
  EXPECT_EQ(h->hero->level, 3);

  h->hero->level = 10;
  h->hero->xp_queued = 1e9;
  EXPECT_FALSE(script_utils::hero_level_up(b.store.get(), h.get()));
  EXPECT_EQ(h->hero->level, 10);

  // A whole fight later the unlearned slots are still off.
  creep(b, 26);
  run(b, 15);
  EXPECT_TRUE(h->melee->attacks[2].disabled);
  EXPECT_TRUE(h->timed_attacks->list[0].disabled);
  EXPECT_EQ(count_of(b, "soldier_sand_warrior"), 0);
}

// The sand warriors' wind-up cut by each kind of interruption: no warriors and the cooldown
// untouched, then the summoning on the first free pass; after the commit the warriors stay.
TEST_P(HeroFrame, AnInterruptedWindUpDropsTheSkillAndItFiresOnTheFirstFreePass) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  enum Cause { RALLY, STUN, DEATH };
  for (Cause cause : {RALLY, STUN, DEATH}) {
    SCOPED_TRACE(cause);
    Battle b = battle();
    EntityPtr h = hero(b, "hero_alric", {300, 100}, 1, {{"sandwarriors", 1}});
    Attack& slot = h->timed_attacks->list[0];
    slot.ts = -100;  // ready at once
    creep(b, 16);    // upstream, beyond his reach
    ASSERT_GT(until(b, 2, [&] { return playing(*h) == "sandwarrior"; }), 0);
    if (cause == RALLY) rally(*h, {240, 100});  // 0.9 s away
    if (cause == STUN) script_utils::stun_inc(h.get());
    if (cause == DEATH) kill(b, *h);
    // Uncut, the warriors would rise within the wind-up's third of a second.
    run(b, 0.5);
    EXPECT_EQ(count_of(b, "soldier_sand_warrior"), 0);
    EXPECT_EQ(slot.ts, -100) << "the cooldown is untouched";
    if (cause == STUN) script_utils::stun_dec(h.get());
    const double seconds = cause == DEATH ? h->health->dead_lifetime + 3 : 3;
    EXPECT_GT(until(b, seconds, [&] { return count_of(b, "soldier_sand_warrior") > 0; }), 0);
    EXPECT_GT(slot.ts, 0);
  }
  // After the commit a rally order cuts the animation only.
  Battle b = battle();
  EntityPtr h = hero(b, "hero_alric", {300, 100}, 1, {{"sandwarriors", 2}});
  h->timed_attacks->list[0].ts = -100;
  creep(b, 16);
  ASSERT_GT(until(b, 2, [&] { return count_of(b, "soldier_sand_warrior") == 2; }), 0);
  const double committed = h->timed_attacks->list[0].ts;
  rally(*h, {320, 100});
  run(b, 1);
  EXPECT_EQ(count_of(b, "soldier_sand_warrior"), 2);
  EXPECT_EQ(h->timed_attacks->list[0].ts, committed);
}

// ---- Alric ----------------------------------------------------------------------------------

TEST_P(HeroFrame, SpikedArmourHurtsOnlyTheLivingEnemyAlricBlocks) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_alric", {300, 100}, 1, {{"spikedarmor", 3}});
  EntityPtr blocked = creep(b, 30);
  EntityPtr other = creep(b, 10);                                        // out of his reach
  h->melee->attacks[0].disabled = h->melee->attacks[1].disabled = true;  // he only takes hits
  utils::block_enemy(b.store.get(), *h, *blocked);
  auto hit = [&](double value) {
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->target_id = h->id;
    d->damage->source_id = other->id;
    d->damage->value = value;
    d->damage->damage_type = DAMAGE_PHYSICAL;
    script_utils::queue_damage(b.store.get(), d);
    b.ticks(2);
  };
  hit(33);
  EXPECT_EQ(blocked->health->hp, 1000 - 20) << "ceil(0.6 x 33) as true damage";
  EXPECT_EQ(other->health->hp.value_or(1000), 1000);
  blocked->health->dead = true;
  hit(33);
  EXPECT_EQ(blocked->health->hp, 1000 - 20);
  EXPECT_EQ(other->health->hp.value_or(1000), 1000);
}

TEST_P(HeroFrame, SandWarriorsRiseOnlyForEnemiesStillComingAndRetryAFullCooldownLater) {
  {
    Battle b = battle();
    EntityPtr h = hero(b, "hero_alric", {300, 100}, 1, {{"sandwarriors", 3}});
    Attack& slot = h->timed_attacks->list[0];
    slot.ts = -100;
    creep(b, 40);  // already past him
    const double looked = b.store->tick_ts;
    b.ticks(1);
    EXPECT_EQ(slot.ts, looked + 0.2) << "looked at again a whole cooldown plus 0.2 s later";
    run(b, 5);
    EXPECT_EQ(count_of(b, "soldier_sand_warrior"), 0);
  }
  Battle b = battle();
  EntityPtr h = hero(b, "hero_alric", {300, 100}, 1, {{"sandwarriors", 3}});
  h->timed_attacks->list[0].ts = -100;
  creep(b, 12);
  ASSERT_GT(until(b, 2, [&] { return count_of(b, "soldier_sand_warrior") == 3; }), 0);
  std::vector<EntityPtr> ws = all_of(b, "soldier_sand_warrior");
  b.ticks(1);
  for (size_t i = 0; i < ws.size(); ++i) {
    const Entity& w = *ws[i];
    EXPECT_EQ(w.nav_path->spi, static_cast<int>(i) + 1);
    EXPECT_GE(w.nav_path->ni, 31 + 3) << "3 to 6 nodes on from the node nearest him";
    EXPECT_LE(w.nav_path->ni, 31 + 6);
    EXPECT_EQ(w.health->hp_max.value(), 20 + 40 * 3);
    EXPECT_EQ(w.unit->level, 3);
    EXPECT_EQ(w.lifespan->duration, 9);
  }
}

TEST_P(HeroFrame, ASandWarriorOutOfPathOrOnWaterDiesTravelling) {
  for (bool water : {false, true}) {
    SCOPED_TRACE(water ? "water ahead" : "the path's start");
    Battle b = battle();
    if (water) battle_test::fill_cells(10, 14, 1, 32, TERRAIN_WATER);  // x 144 to 224
    EntityPtr w = entity_db.create_entity("soldier_sand_warrior");
    w->nav_path->pi = 1;
    w->nav_path->spi = 1;
    w->nav_path->ni = water ? 24 : 2;
    w->unit->level = 1;
    b.insert(w);
    b.ticks(1);
    ASSERT_TRUE(b.has(w));
    std::string last;
    double died = until(b, 8, [&] {
      if (!b.has(w)) return true;
      last = playing(*w);
      return false;
    });
    ASSERT_GT(died, 0);
    EXPECT_EQ(last, "death_travel");
    EXPECT_LT(died, 7) << "before its lifespan ran out";
    if (water) {
      EXPECT_GT(w->pos->x, 224) << "it stopped before the water";
    }
  }
}

}  // namespace
