// The stage towers on the straight road at both tick lengths, with this game's templates and
// animation lengths: the dwarf rifle tower's choice of attack and riflemen, the dwarves' beer,
// the watchtower's reload and parrots, and the stats their menus show.
#include "vh2/towers/scripts_stage_towers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/script_utils.h"
#include "all/sound_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/vh2/towers/tower_test_support.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using tower_test::tower;

const std::vector<std::string> STAGE_TOWER_SYSTEMS = {"mod_lifecycle", "main_script", "health", "tower_upgrade",
                                          "render"};

class StageTowers : public tower_test::RoadBattle {
 protected:
  void SetUp() override {
    RoadBattle::SetUp();
    // The parrots' shadow is a common decal.
    battle_setup::load_assets({"go_enemies_common"}, false);
    for (const char* id : {"BombExplosionSound", "SMWaterExplosion", "GUITowerOpenDoor",
                           "ShotgunSound", "AxeSound", "DwarfTaunt"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
  }
  // What the tower menu's purchase leaves on the tower.
  static void buy(const EntityPtr& t, const char* power) {
    Power& p = t->powers->at(power);
    p.level += 1;
    p.changed = true;
  }
  // Every bullet of the template the battle makes while it runs `seconds`, in order.
  std::vector<EntityPtr> shots(Battle& b, const std::string& tpl, double seconds) {
    std::vector<EntityPtr> out;
    until(b, seconds, [&] {
      for (const EntityPtr& e : all_of(b, tpl)) {
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
      }
      return false;
    });
    return out;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, StageTowers, ::testing::Values(1.0 / 30, 1.0 / 60));

// The stats the menus show: the shotgun's damage raised by the bought extra damage, and the
// watchtower's reload as bought.
TEST_P(StageTowers, TheirStatsFollowTheBoughtLevels) {
  Battle b(STAGE_TOWER_SYSTEMS, tick());
  EntityPtr dwarf = tower(b, "tower_archer_dwarf", {300, 150});
  EntityPtr pirate = tower(b, "tower_pirate_watchtower", {100, 150});
  b.ticks(1);
  struct Case {
    int level;
    double lo, hi;
  };
  for (const Case& c : {Case{0, 35, 65}, Case{1, 65, 95}, Case{3, 125, 155}}) {
    dwarf->powers->at("extra_damage").level = c.level;
    const Stats s = dwarf->info->fn(dwarf.get());
    EXPECT_EQ(s.damage_min, c.lo) << c.level;
    EXPECT_EQ(s.damage_max, c.hi) << c.level;
    EXPECT_EQ(s.range, 217.6);
    EXPECT_EQ(s.cooldown, 1.5);
  }
  EXPECT_EQ(pirate->info->fn(pirate.get()).cooldown, 3.5);
  for (double want : {2.4, 1.7, 1.2}) {
    buy(pirate, "reduce_cooldown");
    b.ticks(2);
    EXPECT_EQ(pirate->info->fn(pirate.get()).cooldown, want);
  }
  EXPECT_EQ(pirate->info->fn(pirate.get()).damage_min, 40);
}

// The first barrel level starts a 10-s wait; once ready the barrel goes before the shotgun, a
// flier only ever gets shotgun shots, and the riflemen alternate whichever attack fires.
TEST_P(StageTowers, TheBarrelWaitsTenSecondsGoesFirstAndNeverAtFliers) {
  Battle b(STAGE_TOWER_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_archer_dwarf", {300, 150});
  EntityPtr walker = creep(b, 30);
  walker->motion->max_speed = 0;
  b.ticks(1);
  buy(t, "barrel");
  const double bought = b.store->tick_ts;
  std::vector<EntityPtr> barrels;
  std::vector<Point> starts;
  until(b, 14, [&] {
    for (const EntityPtr& e : all_of(b, "dwarf_barrel")) {
      if (std::find(barrels.begin(), barrels.end(), e) == barrels.end()) {
        barrels.push_back(e);
        EXPECT_GT(b.store->tick_ts - bought, 10) << "first barrel too early";
        EXPECT_EQ(e->bullet->level, 1);
      }
    }
    return !barrels.empty();
  });
  ASSERT_EQ(barrels.size(), 1u);
  // Every shot of either kind from the other rifleman than the one before.
  std::vector<EntityPtr> all;
  until(b, 12, [&] {
    for (const char* tpl : {"dwarf_shotgun", "dwarf_barrel"}) {
      for (const EntityPtr& e : all_of(b, tpl)) {
        if (std::find(all.begin(), all.end(), e) == all.end()) all.push_back(e);
      }
    }
    return false;
  });
  ASSERT_GE(all.size(), 4u);
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_NE(all[i]->bullet->from->x < 300, all[i - 1]->bullet->from->x < 300) << i;
  }

  // Only a flier in range: shot at, never barrelled.
  Battle c(STAGE_TOWER_SYSTEMS, tick());
  EntityPtr t2 = tower(c, "tower_archer_dwarf", {300, 150});
  EntityPtr flier = creep(c, 30, "{vis = {flags = F_ENEMY + F_FLYING}}");
  flier->motion->max_speed = 0;
  c.ticks(1);
  buy(t2, "barrel");
  EXPECT_FALSE(shots(c, "dwarf_shotgun", 14).empty());
  EXPECT_TRUE(all_of(c, "dwarf_barrel").empty());
}

// A blocked tower does not shoot; its cooldown runs on, so it fires as soon as it is free.
TEST_P(StageTowers, ABlockedRifleTowerHoldsItsFire) {
  Battle b(STAGE_TOWER_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_archer_dwarf", {300, 150});
  EntityPtr e = creep(b, 30);
  e->motion->max_speed = 0;
  b.ticks(1);
  script_utils::tower_block_inc(t.get());
  EXPECT_TRUE(shots(b, "dwarf_shotgun", 4).empty());
  script_utils::tower_block_dec(t.get());
  const double freed = b.store->tick_ts;
  EXPECT_GT(until(b, 1, [&] { return !all_of(b, "dwarf_shotgun").empty(); }), 0);
  EXPECT_LT(b.store->tick_ts - freed, 14.0 / 30 + 2 * tick());
}

// A dwarf drinks only below 0.3 of his health with the beer bought, takes no damage while he
// drinks, heals 20 a second for 1 + 2 x level seconds, and not again within 10 s.
TEST_P(StageTowers, ADwarfDrinksWhenBadlyHurtAndHeals) {
  Battle b(STAGE_TOWER_SYSTEMS, tick());
  EntityPtr hall = tower(b, "tower_barrack_dwarf", {300, 150}, {300, 110});
  // The first drink may come 10 s into the battle.
  b.ticks(ticks_for(10.5));
  std::vector<EntityPtr> dwarves = all_of(b, "soldier_dwarf");
  ASSERT_EQ(dwarves.size(), 3u);
  EntityPtr d = dwarves.front();
  const double hp_max = d->health->hp_max.value();
  // Hurt but without beer: no drink.
  d->health->hp = 0.2 * hp_max;
  b.ticks(ticks_for(1));
  EXPECT_TRUE(all_of(b, "mod_dwarf_beer").empty());
  // The beer bought: the hall passes it on.
  buy(hall, "beer");
  d->health->hp = 0.29 * hp_max;
  ASSERT_GT(until(b, 2, [&] { return d->render->sprites[0].name.str() == "beer"; }), 0);
  EXPECT_EQ(d->health->immune_to, DAMAGE_ALL);
  ASSERT_GT(until(b, 2, [&] { return !all_of(b, "mod_dwarf_beer").empty(); }), 0);
  EXPECT_EQ(d->health->immune_to, 0u);
  EXPECT_EQ(all_of(b, "mod_dwarf_beer").front()->modifier->level, 1);
  // The beer's heals (the idle regeneration comes on top and is not counted).
  const double before = d->health->hp_healed.value_or(0);
  until(b, 3.5, [] { return false; });
  const double healed = d->health->hp_healed.value_or(0) - before;
  EXPECT_GE(healed, 60);
  EXPECT_LE(healed, 80);
  // Hurt again at once: no second drink within 10 s.
  d->health->hp = 0.1 * hp_max;
  const size_t drinks = all_of(b, "mod_dwarf_beer").size();
  until(b, 3, [] { return false; });
  EXPECT_EQ(all_of(b, "mod_dwarf_beer").size(), drinks);
}

// A dwarf the hall sends out after purchases starts with every bought level: armour and hammer
// already raised.
TEST_P(StageTowers, ADwarfSentAfterPurchasesHasTheBoughtLevels) {
  Battle b(STAGE_TOWER_SYSTEMS, tick());
  EntityPtr hall = tower(b, "tower_barrack_dwarf", {300, 150}, {300, 110});
  b.ticks(ticks_for(2));
  ASSERT_EQ(all_of(b, "soldier_dwarf").size(), 3u);
  buy(hall, "armor");
  b.ticks(2);
  buy(hall, "hammer");
  b.ticks(2);
  buy(hall, "hammer");
  b.ticks(ticks_for(1));
  const EntityPtr first = all_of(b, "soldier_dwarf").front();
  EXPECT_NEAR(first->health->armor.value(), 0.45, 1e-9);
  EntityPtr d = entity_db.create_entity("damage");
  d->damage->target_id = first->id;
  d->damage->value = 100000;
  d->damage->damage_type = DAMAGE_TRUE;
  script_utils::queue_damage(b.store.get(), d);
  EntityPtr fresh;
  until(b, 25, [&] {
    for (const EntityPtr& e : all_of(b, "soldier_dwarf")) {
      if (e->id > first->id && !fresh) fresh = e;
    }
    return fresh != nullptr;
  });
  ASSERT_TRUE(fresh);
  b.ticks(2);
  EXPECT_NEAR(fresh->health->armor.value(), 0.45, 1e-9);
  EXPECT_EQ(fresh->melee->attacks.front().damage_min.value(), 22);
  EXPECT_EQ(fresh->melee->attacks.front().damage_max.value(), 28);
}

// The parrot power gives one parrot a level, two at most; a parrot bombs a walker in range
// (where it will be when the bomb lands) and never a flier.
TEST_P(StageTowers, ParrotsBombWalkersNeverFliersAndThereAreTwoAtMost) {
  Battle b(STAGE_TOWER_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_pirate_watchtower", {300, 150});
  b.ticks(1);
  for (int i = 0; i < 3; ++i) {
    buy(t, "parrot");
    b.ticks(2);
  }
  EXPECT_EQ(all_of(b, "pirate_watchtower_parrot").size(), 2u);
  EntityPtr flier = creep(b, 30, "{vis = {flags = F_ENEMY + F_FLYING}}");
  flier->motion->max_speed = 0;
  b.ticks(ticks_for(6));
  EXPECT_TRUE(all_of(b, "pirate_watchtower_bomb").empty());
  EntityPtr walker = creep(b, 28);
  walker->motion->max_speed = 0;
  EXPECT_GT(until(b, 8, [&] { return !all_of(b, "pirate_watchtower_bomb").empty(); }), 0);
  const EntityPtr bomb = all_of(b, "pirate_watchtower_bomb").front();
  EXPECT_NEAR(bomb->bullet->to->x, walker->pos->x, 1);
  // A blocked tower's parrots start no new run.
  script_utils::tower_block_inc(t.get());
  b.ticks(ticks_for(3));
  const size_t bombs = all_of(b, "pirate_watchtower_bomb").size();
  b.ticks(ticks_for(6));
  EXPECT_EQ(all_of(b, "pirate_watchtower_bomb").size(), bombs);
}

// A parrot whose target dies while it fetches its bomb gives up and waits its 2 s; one whose
// target dies while it carries the bomb still drops it where the target fell.
TEST_P(StageTowers, AParrotsTargetDyingWhileFetchingOrCarrying) {
  for (const char* phase : {"fly", "carry"}) {
    SCOPED_TRACE(phase);
    Battle b(STAGE_TOWER_SYSTEMS, tick());
    EntityPtr t = tower(b, "tower_pirate_watchtower", {300, 150});
    b.ticks(1);
    buy(t, "parrot");
    b.ticks(2);
    EntityPtr parrot = all_of(b, "pirate_watchtower_parrot").front();
    EntityPtr walker = creep(b, 28);
    walker->motion->max_speed = 0;
    ASSERT_GT(until(b, 8, [&] { return parrot->render->sprites[0].name.str() == phase; }), 0);
    const Point fell = *walker->pos;
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->target_id = walker->id;
    d->damage->value = 100000;
    d->damage->damage_type = DAMAGE_TRUE;
    script_utils::queue_damage(b.store.get(), d);
    const double died = b.store->tick_ts;
    std::vector<EntityPtr> bombs = shots(b, "pirate_watchtower_bomb", 1.9);
    if (std::string(phase) == "fly") {
      EXPECT_TRUE(bombs.empty());
      EXPECT_EQ(parrot->render->sprites[0].name.str(), "idle");
      EXPECT_GT(parrot->attacks->list.front().ts, died - 2 * tick());
    } else {
      ASSERT_EQ(bombs.size(), 1u);
      EXPECT_NEAR(bombs.front()->bullet->to->x, fell.x, 1);
    }
  }
}

}  // namespace
