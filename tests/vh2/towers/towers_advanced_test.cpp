// The totem, crossbow, templar and assassin towers as this game registers them, and fighting
// on a straight road (nodes 10 apart along y = 100) at both tick lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/components/mod_values.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/random.h"
#include "lib/zframe/animation_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/towers/tower_test_support.h"
#include "vh2/game_module.h"
#include "vh2/towers/tower_components.h"
#include "vh2/upgrades.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::first_of;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;
using tower_test::tower;
using tower_test::tpl;

// The empty subclass only gives these tests a suite name. The base fixture loads the templates
// with the upgrades reset before each test and loads an empty module list afterwards, so a test
// may patch them freely.
class AdvancedTowerTemplates : public tower_test::GameTemplates {};

TEST_F(AdvancedTowerTemplates, RegisterWithoutAnErrorLine) {
  // The fixture's SetUp has already loaded the templates once, before this capture existed, so the
  // load is repeated here to have its log lines caught.
  LogCapture log({"entity_db", "templates"});
  entity_db.load();
  EXPECT_FALSE(log.has("ERROR")) << (log.lines.empty() ? "" : log.lines.front());
  for (const char* n :
       {"tower_totem", "axe_totem", "totem_weakness", "totem_silence", "mod_weakness_totem",
        "mod_silence_totem", "tower_crossbow", "arrow_crossbow", "multishot_crossbow",
        "mod_crossbow_eagle", "decal_crossbow_eagle_preview", "tower_templar", "soldier_templar",
        "tower_assassin", "soldier_assassin"}) {
    EXPECT_TRUE(entity_db.entities.count(n)) << n;
  }
}

TEST_F(AdvancedTowerTemplates, PricesRangesAndPowers) {
  // One tower's expected values. A range of 0 means that range is not checked for the tower, each
  // price is a pair of base and increment, and max_levels lists only the powers whose maximum is
  // not 3.
  struct Row {
    const char* name;
    const char* type;
    double range, rally_range;
    std::map<std::string, std::pair<double, double>> prices;
    std::map<std::string, int> max_levels;
  };
  const Row rows[] = {
      {"tower_totem", "totem", 179.2, 0, {{"weakness", {250, 200}}, {"silence", {150, 150}}}, {}},
      {"tower_crossbow",
       "crossbow",
       198.4,
       0,
       {{"multishot", {250, 150}}, {"eagle", {200, 200}}},
       {}},
      {"tower_templar",
       "templar",
       0,
       147.2,
       {{"holygrail", {250, 150}}, {"extralife", {200, 200}}, {"blood", {250, 150}}},
       {}},
      {"tower_assassin",
       "assassin",
       0,
       147.2,
       {{"sneak", {225, 150}}, {"pickpocket", {100, 100}}, {"counter", {150, 100}}},
       {{"pickpocket", 2}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EntityPtr e = tpl(r.name);
    // A failed ASSERT leaves the whole test, not just this row, so the lines below can dereference
    // these components.
    ASSERT_TRUE(e && e->tower && e->powers);
    EXPECT_EQ(e->tower->type, r.type);
    EXPECT_EQ(e->tower->price, 230);
    EXPECT_EQ(e->tower->level, 1);
    // The templar and assassin rows have 0 here, so their attacks are not touched; the same goes
    // for the barrack of the totem and crossbow rows below.
    if (r.range > 0) {
      EXPECT_EQ(e->attacks->range, r.range);
    }
    if (r.rally_range > 0) {
      EXPECT_EQ(e->barrack->rally_range, r.rally_range);
    }
    // Equal sizes together with every expected key being found prove that the tower has exactly
    // these powers; an extra one would fail here.
    ASSERT_EQ(e->powers->size(), r.prices.size());
    for (const auto& [key, price] : r.prices) {
      ASSERT_TRUE(e->powers->count(key)) << key;
      const Power& p = e->powers->at(key);
      EXPECT_EQ(p.price_base, price.first) << key;
      EXPECT_EQ(p.price_inc, price.second) << key;
      // A power missing from max_levels is expected to stop at 3; the assassin's pickpocket is the
      // one listed, with 2.
      auto ml = r.max_levels.find(key);
      EXPECT_EQ(p.max_level, ml == r.max_levels.end() ? 3 : ml->second) << key;
      EXPECT_EQ(p.level, 0);
    }
  }
  EXPECT_EQ(tpl("tower_totem")->powers->at("silence").name, "SPIRITS");
  EXPECT_EQ(tpl("tower_crossbow")->powers->at("multishot").name, "BARRAGE");
  EXPECT_EQ(tpl("tower_crossbow")->powers->at("eagle").name, "FALCONER");
  EXPECT_EQ(tpl("tower_templar")->powers->at("holygrail").name, "HOLY");
  EXPECT_EQ(tpl("tower_assassin")->powers->at("pickpocket").name, "PICK");
  EXPECT_EQ(tpl("tower_templar")->barrack->soldier_type, "soldier_templar");
  EXPECT_EQ(tpl("tower_assassin")->barrack->soldier_type, "soldier_assassin");
  // The eagle never buffs the barracks line.
  const Crossbow* c = tpl("tower_crossbow")->get<Crossbow>();
  ASSERT_TRUE(c);
  // Vectors compare element by element, so the order of the names matters as well as the set.
  EXPECT_EQ(c->excluded_templates,
            (std::vector<std::string>{"tower_barrack_1", "tower_barrack_2", "tower_barrack_3",
                                      "tower_assassin", "tower_templar"}));
}

TEST_F(AdvancedTowerTemplates, TheSoldiers) {
  EntityPtr templar = tpl("soldier_templar");
  EntityPtr assassin = tpl("soldier_assassin");
  ASSERT_TRUE(templar && assassin);
  EXPECT_EQ(templar->health->hp_max.value(), 250);
  EXPECT_EQ(templar->health->hp_inc, 50);
  EXPECT_EQ(templar->health->power_name, "extralife");
  EXPECT_EQ(templar->health->armor.value(), 0.4);
  EXPECT_EQ(templar->health->dead_lifetime, 15);
  EXPECT_EQ(templar->regen->health, 25);
  EXPECT_EQ(templar->melee->attacks.size(), 2u);
  const Attack& blood = templar->melee->attacks[1];
  EXPECT_EQ(blood.mod, "mod_blood");
  EXPECT_EQ(blood.chance, 0.1);
  EXPECT_TRUE(blood.disabled);
  // The mask is compared whole, so one ban too many fails just as a missing one does. The
  // assassin's instant kill below differs from it by F_BOSS.
  EXPECT_EQ(blood.vis_bans, F_FLYING | F_CLIFF);
  EXPECT_TRUE(templar->melee->attacks[0].shared_cooldown && blood.shared_cooldown);
  ASSERT_TRUE(templar->revive);
  EXPECT_EQ(templar->revive->chance, 0.1);
  EXPECT_EQ(templar->revive->chance_inc, 0.1);
  EXPECT_EQ(templar->revive->power_name, "holygrail");
  EXPECT_EQ(templar->info->random_name_format, "SOLDIER_TEMPLAR_RANDOM_%i_NAME");
  EXPECT_EQ(templar->info->random_name_count, 20);

  EXPECT_EQ(assassin->health->hp_max.value(), 200);
  EXPECT_EQ(assassin->health->dead_lifetime, 10);
  EXPECT_EQ(assassin->regen->health, 40);
  // An ASSERT, because the references below index up to 2 and reading past the end of a vector is
  // undefined.
  ASSERT_EQ(assassin->melee->attacks.size(), 3u);
  const Attack& sneak = assassin->melee->attacks[1];
  const Attack& deadly = assassin->melee->attacks[2];
  EXPECT_EQ(sneak.power_name, "sneak");
  EXPECT_EQ(sneak.damage_inc, 10);
  EXPECT_TRUE(deadly.instakill);
  EXPECT_EQ(deadly.vis_bans, F_FLYING | F_CLIFF | F_BOSS) << "never a boss, a flier, a cliff";
  ASSERT_TRUE(assassin->dodge && assassin->dodge->counter_attack);
  EXPECT_EQ(assassin->dodge->chance, 0.4);
  EXPECT_EQ(assassin->dodge->animation, "dodge");
  EXPECT_EQ(assassin->cloak->bans, F_RANGED);
  EXPECT_EQ(assassin->cloak->alpha, 154);
  EXPECT_EQ(assassin->pickpocket->chance_inc, 0.1);
  EXPECT_EQ(assassin->info->random_name_format, "SOLDIER_ASSASSIN_RANDOM_%i_NAME");
}

TEST_F(AdvancedTowerTemplates, TheStarUpgradesReachTheRealTemplates) {
  // Each call to patched reloads the templates before applying the levels, so the steps of this
  // test do not stack on each other. The templates are looked up anew after every call, as a
  // pointer taken earlier need not be the one now registered.
  patched("archers", 1);
  // 179.2 x 1.1 and 198.4 x 1.1, each rounded up.
  EXPECT_EQ(tpl("tower_totem")->attacks->range, 198);
  EXPECT_EQ(tpl("tower_crossbow")->attacks->range, 219);
  patched("archers", 3);
  EXPECT_EQ(tpl("axe_totem")->bullet->damage_max.value(), 42);
  EXPECT_EQ(tpl("arrow_crossbow")->bullet->damage_max.value(), 25);
  EXPECT_EQ(tpl("multishot_crossbow")->bullet->damage_max.value(), 40) << "the barrage bolt stays";
  patched("barracks", 3);
  // Both soldiers gain a tenth: 250 becomes 275 and 200 becomes 220.
  EXPECT_EQ(tpl("soldier_templar")->health->hp_max.value(), 275);
  EXPECT_EQ(tpl("soldier_assassin")->health->hp_max.value(), 220);
  // The templar goes from 0.4 to 0.5. Tenths have no exact binary form, so the armor is compared
  // with a tolerance, unlike the whole numbers around it.
  EXPECT_NEAR(tpl("soldier_templar")->health->armor.value(), 0.5, 1e-9);
  EXPECT_NEAR(tpl("soldier_assassin")->health->armor.value(), 0.1, 1e-9);
  EXPECT_EQ(tpl("tower_templar")->barrack->rally_range, 177);
  EXPECT_EQ(tpl("tower_assassin")->barrack->rally_range, 177);
}

// ---- in battle ------------------------------------------------------------------------------

const std::vector<std::string> ADVANCED_SYSTEMS = {"mod_lifecycle", "main_script", "health", "tower_upgrade",
                                          "render"};

// Every test here runs once per tick length, so waits are given in seconds and turned into ticks
// by ticks_for, which rounds up: 2 s is 60 ticks at 1/30 and 120 at 1/60. Time limits carry a
// slack of a few ticks for the same reason.
class AdvancedTowersInBattle : public tower_test::RoadBattle {
 protected:
  // What the tower menu's purchase leaves on the tower.
  static void buy(const EntityPtr& t, const char* power) {
    // A reference, so the change reaches the tower itself; at() throws on a name the tower does
    // not have. Neither the price nor max_level is looked at, so the caller must keep within the
    // maximum.
    Power& p = t->powers->at(power);
    p.level += 1;
    p.changed = true;
  }
};

TEST_P(AdvancedTowersInBattle, TheFirstAxeLeavesTheRightThrower) {
  Battle b(ADVANCED_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_totem", {300, 0});
  b.ticks(1);
  const double inserted = b.store->tick_ts;
  creep(b, 31);
  // until looks after each tick and returns -1 when time runs out, which is why the result is
  // checked to be positive before it is used.
  const double first = until(b, 2, [&] { return count_of(b, "axe_totem") > 0; });
  ASSERT_GT(first, 0);
  // Thrown when the cooldown has passed, the axe leaves 8 frames later.
  EXPECT_NEAR(first - inserted, 0.8 + 8.0 / 30, 2 * tick());
  EntityPtr axe = first_of(b, "axe_totem");
  // The tower stands at (300, 0), so the axe has to start from (312, 72), to the right of the
  // tower's middle.
  EXPECT_EQ(*axe->bullet->from - *t->pos, (Point{12, 72}));
}

TEST_P(AdvancedTowersInBattle, TheFirstWeaknessTotemComesTenSecondsAfterThePurchase) {
  Battle b(ADVANCED_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_totem", {300, 0});
  // The default 1000 health could run out under the axes during the long wait; a million keeps a
  // target on the road until the totem is planted.
  creep(b, 31, "{health = {hp_max = 1000000}}");
  b.ticks(ticks_for(2));
  // Time is measured from the first purchase. The second comes a tick later and must neither
  // restart nor shorten the ten seconds.
  const double bought = b.store->tick_ts;
  buy(t, "weakness");
  b.ticks(1);
  buy(t, "weakness");  // level 2 at once does not advance it
  const double planted = until(b, 12, [&] { return count_of(b, "totem_weakness") > 0; });
  ASSERT_GT(planted, 0);
  EXPECT_GE(planted - bought, 10 - 1e-9);
  // The tower takes the purchase once its throw in progress (under 0.5 s) is over.
  EXPECT_LT(planted - bought, 10.5 + 2 * tick());
  // The totem takes the level the power has when it is planted, so it shows both purchases.
  EXPECT_EQ(first_of(b, "totem_weakness")->aura->level, 2);
}

TEST_P(AdvancedTowersInBattle, TotemLifetimesByLevel) {
  // Declares the sound_db errors as a known gap of the fixture: load_game_art brings in animation
  // lengths and atlases, but no sounds.
  test_log::FixtureGap gap({"sound_db.ERROR"});
  struct Case {
    const char* totem;
    int level;
    double lifetime;
  };
  for (const Case& c :
       {Case{"totem_weakness", 1, 3}, Case{"totem_weakness", 2, 6}, Case{"totem_weakness", 3, 9},
        Case{"totem_silence", 1, 4}, Case{"totem_silence", 2, 6}, Case{"totem_silence", 3, 8}}) {
    SCOPED_TRACE(std::string(c.totem) + " " + std::to_string(c.level));
    // A new battle for each case, so no totem of an earlier case is still standing in it.
    Battle b(ADVANCED_SYSTEMS, tick());
    EntityPtr totem = entity_db.create_entity(c.totem);
    ASSERT_TRUE(totem);
    *totem->pos = Point{300, 100};
    totem->aura->level = c.level;
    // No tower plants this totem, so the test stamps its start itself. It is the same moment as
    // `start` below, from which the lifetime is measured.
    totem->aura->ts = b.store->tick_ts;
    b.insert(totem);
    const double start = b.store->tick_ts;
    const double ended =
        until(b, c.lifetime + 1, [&] { return totem->render->sprites[2].name == "end"; });
    ASSERT_GT(ended, 0);
    // The last pass may run up to one cycle (0.3 s) past the lifetime.
    EXPECT_GE(ended - start, c.lifetime - tick());
    // For the level 1 weakness totem at 1/30 the end may come between about 2.97 and 3.37 s. The
    // next check then runs the battle on from that moment until the entity is gone.
    EXPECT_LT(ended - start, c.lifetime + 0.3 + 2 * tick());
    EXPECT_GT(until(b, 2, [&] { return !b.has(totem); }), 0) << "removed after its end";
  }
}

TEST_P(AdvancedTowersInBattle, WithBothReadyTheWeaknessTotemComesFirst) {
  Battle b(ADVANCED_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_totem", {300, 0});
  creep(b, 31, "{health = {hp_max = 1000000}}");
  buy(t, "weakness");
  buy(t, "silence");
  // The tick lets the tower take both purchases before the time stamps are moved back. A purchase
  // starts the wait for the first totem, so stamps set earlier could be overwritten.
  b.ticks(1);
  // Both cooldowns run out together.
  t->attacks->list[1].ts = b.store->tick_ts - 20;
  t->attacks->list[2].ts = b.store->tick_ts - 20;
  ASSERT_GT(until(b, 1, [&] { return count_of(b, "totem_silence") > 0; }), 0);
  // A level 1 weakness totem lives 3 s and the wait above is at most 1 s, so an earlier one must
  // still be there to be counted.
  ASSERT_EQ(count_of(b, "totem_weakness"), 1);
  // This relies on ids growing in the order of creation.
  EXPECT_LT(first_of(b, "totem_weakness")->id, first_of(b, "totem_silence")->id);
}

TEST_P(AdvancedTowersInBattle, WhoTheTotemsReach) {
  Battle b(ADVANCED_SYSTEMS, tick());
  EntityPtr plain = creep(b, 30);
  EntityPtr boss = creep(b, 31, "{vis = {flags = F_ENEMY + " + std::to_string(F_BOSS) + "}}");
  EntityPtr shy = creep(b, 29, "{vis = {flags = F_ENEMY, bans = " + std::to_string(F_MOD) + "}}");
  for (const char* name : {"totem_weakness", "totem_silence"}) {
    EntityPtr totem = entity_db.create_entity(name);
    *totem->pos = path_db.node_pos(1, 1, 30);
    // Level 3 totems live 9 and 8 s, so both are still working through the two stretches of 2 s
    // below.
    totem->aura->level = 3;
    totem->aura->ts = b.store->tick_ts;
    b.insert(totem);
  }
  b.ticks(ticks_for(2));
  auto mods_on = [&](const EntityPtr& e, const char* mod) {
    int n = 0;
    for (const auto& [id, m] : b.store->entities) {
      // The name is compared first, because most entities in the store need not have a modifier;
      // the && keeps the target from being read on those. The bool adds 0 or 1.
      n += m->template_name == mod && m->modifier->target_id == e->id;
    }
    return n;
  };
  EXPECT_EQ(mods_on(plain, "mod_silence_totem"), 1);
  EXPECT_FALSE(plain->enemy->can_do_magic);
  EXPECT_EQ(mods_on(boss, "mod_silence_totem"), 0) << "bosses are never silenced";
  EXPECT_TRUE(boss->enemy->can_do_magic);
  EXPECT_EQ(mods_on(shy, "mod_silence_totem"), 0);
  EXPECT_EQ(mods_on(shy, "mod_weakness_totem"), 0) << "an enemy banning F_MOD is never affected";
  // The weakness lasts 1.5 s and comes back with a later pass: within 2 s it is on both.
  bool boss_weak = false, plain_weak = false;
  // A single look could fall between the end of one weakness and the next pass, so each tick is
  // checked and a sighting in any of them is kept.
  for (int i = 0; i < ticks_for(2); ++i) {
    b.ticks(1);
    boss_weak |= mods_on(boss, "mod_weakness_totem") > 0;
    plain_weak |= mods_on(plain, "mod_weakness_totem") > 0;
  }
  EXPECT_TRUE(boss_weak) << "bosses are weakened";
  EXPECT_TRUE(plain_weak);
}

TEST_P(AdvancedTowersInBattle, ASilenceEndsOnlyAfterItsLastRenewal) {
  // image_db is named as well: load_game_art loads only the tower and decal atlases, while this
  // test also inserts a shaman's modifier.
  test_log::FixtureGap gap({"image_db.ERROR", "sound_db.ERROR"});
  Battle b(ADVANCED_SYSTEMS, tick());
  EntityPtr caster = creep(b, 30, "{health = {hp_max = 1000000}}");
  auto shaman_armor = [&] {
    EntityPtr m = entity_db.create_entity("mod_shaman_armor");
    // The target is set before the insert, so the modifier never enters the store without one.
    m->modifier->target_id = caster->id;
    b.insert(m);
  };
  auto count_on = [&](const char* mod) {
    int n = 0;
    for (const EntityPtr& m : all_of(b, mod)) n += m->modifier->target_id == caster->id;
    return n;
  };
  shaman_armor();
  b.ticks(2);
  // This is the control: the buff stays on a caster that is not silenced, so the zeros further
  // down come from the totem.
  ASSERT_EQ(count_on("mod_shaman_armor"), 1);
  EntityPtr totem = entity_db.create_entity("totem_silence");
  *totem->pos = *caster->pos;
  totem->aura->level = 1;  // 4 s
  totem->aura->ts = b.store->tick_ts;
  b.insert(totem);
  const double planted = b.store->tick_ts;
  ASSERT_GT(until(b, 1, [&] { return !caster->enemy->can_do_magic; }), 0);
  b.ticks(2);
  EXPECT_EQ(count_on("mod_shaman_armor"), 0) << "the shaman's buff is stripped";
  shaman_armor();
  b.ticks(2);
  EXPECT_EQ(count_on("mod_shaman_armor"), 0) << "and none comes back while silenced";
  // Renewed by every pass while the totem lives, it ends a second after the last one.
  const double free = until(b, 6, [&] { return caster->enemy->can_do_magic; });
  ASSERT_GT(free, 0);
  // The last renewal falls at most 0.3 s before or after the totem's 4 s are up, and the silence
  // lasts 1 s more. At 1/30 that allows about 4.67 to 5.4 s after planting.
  EXPECT_GE(free - planted, 4 + 1 - 0.3 - tick());
  EXPECT_LT(free - planted, 4 + 0.3 + 1 + 3 * tick());
  EXPECT_EQ(count_on("mod_silence_totem"), 0);
}

TEST_P(AdvancedTowersInBattle, WithTwinShotAboutOneAxeInTenIsAPairTwoFramesApart) {
  // The star upgrades bought to the twin shot (the fixture's TearDown clears them).
  upgrades.set_levels(std::map<std::string, int>{{"archers", 5}});
  // The fixture has loaded unpatched templates, so they are patched in place. This has to come
  // before the tower is created from them.
  upgrades.patch_templates(5);
  // A fixed seed makes the number of pairs the same in every run at a given tick length.
  zcore::random_seed(3);
  Battle b(ADVANCED_SYSTEMS, tick());
  tower(b, "tower_totem", {300, 0});
  creep(b, 31, "{health = {hp_max = 100000000}}");
  // An axe stays in the store for several ticks; remembering its id counts it only in the tick it
  // first appears.
  std::set<int> seen;
  int throws = 0, pairs = 0;
  for (int i = 0; i < ticks_for(100); ++i) {
    b.ticks(1);
    std::vector<EntityPtr> fresh;
    for (const EntityPtr& axe : all_of(b, "axe_totem")) {
      if (seen.insert(axe->id).second) fresh.push_back(axe);
    }
    if (fresh.empty()) continue;
    // Axes first seen in the same tick count as one throw, so a pair is one throw with two axes
    // that differ in flight time.
    ++throws;
    if (fresh.size() == 2) {
      ++pairs;
      const double a = fresh[0]->bullet->flight_time.value_or(0);
      const double c = fresh[1]->bullet->flight_time.value_or(0);
      EXPECT_NEAR(std::abs(a - c), 2.0 / 30, 1e-9) << "they land two frames apart";
    }
    EXPECT_LE(fresh.size(), 2u);
  }
  EXPECT_GT(throws, 90);
  // 0.1 of about 110 throws (seeded): well inside 3 to 22.
  EXPECT_GE(pairs, 3);
  EXPECT_LE(pairs, 22);
}

// A tower that is only a barracks (no attacks) and may be modified.
void register_plain_barrack() {
  register_template("test_barrack_tower", with_flags(R"({
    pos = v(0, 0), tower = {type = "test"}, barrack = {rally_range = 100}
  })"));
  // This one has both kinds of range, each at 100, so a factor of 1.10 reads directly as 110 on
  // either. Tests must register these templates before calling make.
  register_template("test_attack_tower", with_flags(R"({
    pos = v(0, 0), tower = {type = "test"}, attacks = {range = 100}, barrack = {rally_range = 100}
  })"));
}

TEST_P(AdvancedTowersInBattle, TheEagleLengthensTheRangesAroundIt) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  register_plain_barrack();
  Battle b(ADVANCED_SYSTEMS, tick());
  // Along the line, the two plain towers are 100 and 120 from `low` and 100 and 80 from `high`,
  // all within the level 1 reach of 160. Both eagles therefore compete for the same towers.
  EntityPtr low = tower(b, "tower_crossbow", {300, 0});
  EntityPtr high = tower(b, "tower_crossbow", {500, 0});
  EntityPtr barrack_only = make("test_barrack_tower");
  *barrack_only->pos = Point{400, 0};
  b.insert(barrack_only);
  EntityPtr both = make("test_attack_tower");
  *both->pos = Point{420, 0};
  b.insert(both);
  // Only 50 from `low`, well inside its reach, so an unchanged range can only come from the
  // exclusion list.
  EntityPtr templars = tower(b, "tower_templar", {350, 0});
  b.ticks(1);
  buy(low, "eagle");
  b.ticks(ticks_for(1));
  EXPECT_NEAR(low->attacks->range, 198.4 * 1.10, 1e-9) << "its own range too";
  EXPECT_NEAR(barrack_only->barrack->rally_range, 110, 1e-9);
  EXPECT_NEAR(both->attacks->range, 110, 1e-9);
  EXPECT_NEAR(both->barrack->rally_range, 110, 1e-9);
  EXPECT_EQ(templars->barrack->rally_range, 147.2) << "never the barracks line";
  // Level 2 replaces level 1: 1.15, not 1.10 x 1.15.
  buy(low, "eagle");
  b.ticks(ticks_for(1));
  EXPECT_NEAR(low->attacks->range, 198.4 * 1.15, 1e-9);
  // A level-3 eagle reaching the same towers wins; selling it gives the level-2 buff back.
  for (int i = 0; i < 3; ++i) buy(high, "eagle");
  b.ticks(ticks_for(1));
  EXPECT_NEAR(both->attacks->range, 120, 1e-9);
  EXPECT_NEAR(barrack_only->barrack->rally_range, 120, 1e-9);
  high->tower->sell = true;
  const double sold = b.store->tick_ts;
  // The wait is longer than the limit checked below, so a buff that returns late is told apart
  // from one that never returns.
  const double back = until(b, 1, [&] { return std::abs(both->attacks->range - 115) < 1e-9; });
  ASSERT_GT(back, 0);
  EXPECT_LE(back - sold, 0.5) << "the level-2 buff is back within half a second of the sale";
  EXPECT_NEAR(barrack_only->barrack->rally_range, 115, 1e-9);
}

// Eagle levels 1 to 3: buffs reach 160, 192, 224 across (0.7 of it up and down), and one arrow
// in 0.15, 0.20, 0.25 is critical (twice the damage, its own pop); none before the eagle.
TEST_P(AdvancedTowersInBattle, EagleRadiiAndCriticalChancesByLevel) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  register_plain_barrack();
  struct Case {
    int level;
    double radius, critical;
  };
  for (const Case& c :
       {Case{0, 0, 0}, Case{1, 160, 0.15}, Case{2, 192, 0.20}, Case{3, 224, 0.25}}) {
    SCOPED_TRACE(c.level);
    // Seeding inside the loop makes each level's draws independent of how many the earlier cases
    // used.
    zcore::random_seed(9);
    Battle b(ADVANCED_SYSTEMS, tick());
    EntityPtr t = tower(b, "tower_crossbow", {300, 100});
    // Towers just inside and just outside the radius, sideways and up.
    EntityPtr in_x = make("test_attack_tower"), out_x = make("test_attack_tower");
    EntityPtr in_y = make("test_attack_tower"), out_y = make("test_attack_tower");
    // Level 0 has no radius, so its towers stand where level 1 would reach them, and must stay
    // unchanged. With 160 the inner ones are at (459, 100) and (300, 211), the outer ones at (139,
    // 100) and (300, -13).
    const double r = c.level ? c.radius : 160;
    *in_x->pos = Point{300 + r - 1, 100};
    *out_x->pos = Point{300 - r - 1, 100};
    *in_y->pos = Point{300, 100 + 0.7 * r - 1};
    *out_y->pos = Point{300, 100 - 0.7 * r - 1};
    for (const EntityPtr& e : {in_x, out_x, in_y, out_y}) b.insert(e);
    creep(b, 31, "{health = {hp_max = 1000000000}}");
    b.ticks(1);
    // The levels are bought one at a time with 0.3 s between them, so the tower takes up each one
    // before the next.
    for (int i = 0; i < c.level; ++i) {
      buy(t, "eagle");
      b.ticks(ticks_for(0.3));
    }
    std::set<int> seen;
    int arrows = 0, critical = 0;
    for (int i = 0; i < ticks_for(150); ++i) {
      b.ticks(1);
      for (const EntityPtr& a : all_of(b, "arrow_crossbow")) {
        if (!seen.insert(a->id).second) continue;
        ++arrows;
        if (a->bullet->damage_factor == 2) {
          ++critical;
          EXPECT_EQ(a->bullet->pop, std::vector<std::string>{"pop_crit"});
        }
      }
    }
    const bool buffed = c.level > 0;
    EXPECT_EQ(in_x->attacks->range != 100, buffed);
    EXPECT_EQ(in_y->attacks->range != 100, buffed);
    EXPECT_EQ(out_x->attacks->range, 100);
    EXPECT_EQ(out_y->attacks->range, 100);
    // Enough arrows for a rate, and never a division by zero below. With 200 arrows a chance of
    // 0.25 has a standard deviation of about 0.03, so the tolerance of 0.06 is two of them.
    ASSERT_GT(arrows, 200);
    EXPECT_NEAR(static_cast<double>(critical) / arrows, c.critical, 0.06) << arrows;
  }
}

// One barrage by the power's level: 6, 8 or 10 bolts, a tenth of a second apart (the first
// barrage ends at the first pause of a second or more).
TEST_P(AdvancedTowersInBattle, ABarrageFiresSixEightOrTenBoltsATenthApart) {
  for (auto [level, bolts] : {std::pair{1, 6u}, std::pair{2, 8u}, std::pair{3, 10u}}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Battle b(ADVANCED_SYSTEMS, tick());
    EntityPtr t = tower(b, "tower_crossbow", {300, 0});
    creep(b, 31, "{health = {hp_max = 1000000}}");
    b.ticks(1);
    // All levels are bought within one tick, so the first barrage already fires at the full level.
    for (int i = 0; i < level; ++i) buy(t, "multishot");
    std::vector<double> times;
    std::set<int> seen;
    for (int i = 0; i < ticks_for(8.5); ++i) {
      b.ticks(1);
      for (const EntityPtr& bolt : all_of(b, "multishot_crossbow")) {
        if (seen.insert(bolt->id).second) times.push_back(b.store->tick_ts);
      }
    }
    // Starts at 1 because each time is compared with the one before, or at 0 when nothing was
    // fired. At level 1, six bolts are followed by a long pause before times[6], so `first` stops
    // at 6, the number of bolts.
    size_t first = times.empty() ? 0 : 1;
    while (first < times.size() && times[first] - times[first - 1] < 1) ++first;
    EXPECT_EQ(first, bolts);
    // Only gaps inside the first barrage are checked. A bolt is seen at the end of a tick, so a
    // gap may be off by one tick.
    for (size_t i = 1; i < first; ++i)
      EXPECT_NEAR(times[i] - times[i - 1], 0.1, tick() + 1e-9) << i;
  }
}

TEST_P(AdvancedTowersInBattle, TheEagleMarksShowWhileItsButtonIsSelected) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ADVANCED_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_crossbow", {300, 0});
  // The archer is 100 and the barracks 50 from the crossbow, both within the level 1 reach of 160,
  // so the kind of tower decides which is marked, not the distance.
  tower(b, "tower_archer_1", {400, 0});
  tower(b, "tower_barrack_1", {250, 0});
  b.ticks(1);
  t->ui->hover_active = true;
  // The selected button stays set for the rest of the test; only hover_active is switched off and
  // on again.
  t->ui->args = zcore::Value("eagle");
  b.ticks(2);
  EXPECT_EQ(count_of(b, "decal_crossbow_eagle_preview"), 1) << "the archer, not the barracks";
  t->ui->hover_active = false;
  b.ticks(2);
  EXPECT_EQ(count_of(b, "decal_crossbow_eagle_preview"), 0);
  t->ui->hover_active = true;
  b.ticks(2);
  ASSERT_EQ(count_of(b, "decal_crossbow_eagle_preview"), 1);
  // The button is still selected here, so the mark can only go because of the block.
  t->tower->blocked = true;
  b.ticks(2);
  EXPECT_EQ(count_of(b, "decal_crossbow_eagle_preview"), 0) << "gone while blocked";
}

TEST_P(AdvancedTowersInBattle, ToughnessHealsEveryLivingTemplarToItsNewMaximum) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ADVANCED_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_templar", {300, 20});
  ASSERT_GT(until(b, 4, [&] { return count_of(b, "soldier_templar") == 3; }), 0);
  // Waits until all three stand at their places; no creep is in this battle, so nothing fights
  // them.
  ASSERT_GT(until(b, 4,
                  [&] {
                    for (const EntityPtr& s : all_of(b, "soldier_templar")) {
                      if (!s->motion->arrived) return false;
                    }
                    return true;
                  }),
            0);
  // Far below the old maximum of 250: merely adding the 50 of the new level would give 150, so 300
  // shows a full heal.
  for (const EntityPtr& s : all_of(b, "soldier_templar")) s->health->hp = 100;
  buy(t, "extralife");
  b.ticks(ticks_for(0.5));
  for (const EntityPtr& s : all_of(b, "soldier_templar")) {
    EXPECT_EQ(s->health->hp_max.value(), 300);
    EXPECT_EQ(s->health->hp, 300);
  }
}

// Runs each test above at 30 and at 60 ticks a second; GetParam hands the tick length to tick().
INSTANTIATE_TEST_SUITE_P(BothTicks, AdvancedTowersInBattle, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
