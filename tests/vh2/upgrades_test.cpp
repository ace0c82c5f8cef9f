// The upgrade tree and the template patching, on small templates registered by the test.
#include "vh2/upgrades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "all/components/all.h"
#include "all/components/fire_rain.h"
#include "all/entity_db.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

using zcore::Value;

namespace {

// ---------------------------------------------------------------------------------------------
// Small templates of the fields the upgrades touch

Attack attack(std::function<void(Attack&)> set) {
  // Starts from the defaults and lets the caller set a few fields. What is not set stays unset,
  // which the cooldown checks rely on.
  Attack a;
  set(a);
  return a;
}

// Registers the templates that the upgrades patch by name, with small round figures in place of
// the game's own. The expected values in the tests are worked out from these numbers, so a change
// here has to be carried over to the tables below.
void register_small_templates(EntityDb& db) {
  // Registers one template and adds its components. A component name that the registry refuses
  // fails the test here, with the template's name.
  auto t = [&](const char* name, std::initializer_list<std::string_view> comps) {
    EntityPtr e = db.register_t(name);
    EXPECT_TRUE(db.add_comps(e, comps)) << name;
    return e;
  };
  // Grows by 20 per tower, so the five ranges differ: 160, 180, 200, 220 and, for the crossbow,
  // 240.
  double range = 160;
  for (const char* n :
       {"tower_archer_1", "tower_archer_2", "tower_archer_3", "tower_totem", "tower_crossbow"}) {
    EntityPtr e = t(n, {"tower", "attacks"});
    e->attacks->range = range;
    e->tower->price = 70;
    range += 20;
  }
  for (const char* n : {"arrow_1", "arrow_2", "arrow_3", "arrow_crossbow", "axe_totem"}) {
    EntityPtr e = t(n, {"bullet"});
    e->bullet->damage_min = 10;
    e->bullet->damage_max = 20;
  }
  for (const char* n : {"soldier_militia", "soldier_footmen", "soldier_knight", "soldier_templar",
                        "soldier_assassin"}) {
    // All five soldiers start from the same figures: 50 hp, no armor, 10 s as a corpse and 5 hp of
    // regeneration.
    EntityPtr e = t(n, {"health", "regen"});
    e->health->hp_max = 50;
    e->health->armor = 0;
    e->health->dead_lifetime = 10;
    e->regen->health = 5;
  }
  for (const char* n : {"tower_barrack_1", "tower_barrack_2", "tower_barrack_3", "tower_templar",
                        "tower_assassin"}) {
    t(n, {"tower", "barrack"})->barrack->rally_range = 145;
  }
  for (const char* n :
       {"tower_mage_1", "tower_mage_2", "tower_mage_3", "tower_archmage", "tower_necromancer"}) {
    t(n, {"tower", "attacks"})->attacks->range = 140;
  }
  for (const char* n : {"bolt_1", "bolt_2", "bolt_3", "bolt_archmage", "bolt_necromancer"}) {
    EntityPtr e = t(n, {"bullet"});
    e->bullet->damage_min = 9;
    e->bullet->damage_max = 17;
  }
  EntityPtr archmage = db.get_template("tower_archmage");
  // Only the two advanced towers have powers. Most prices are chosen so that a tenth off leaves a
  // fraction and the rounding down shows: 275 gives 247.5 and then 247, and 101 gives 90.9 and
  // then 90.
  db.add_comps(archmage, {"powers"});
  (*archmage->powers)["twister"].price_base = 275;
  (*archmage->powers)["twister"].price_inc = 125;
  (*archmage->powers)["blast"].price_base = 225;
  (*archmage->powers)["blast"].price_inc = 115;
  EntityPtr necro = db.get_template("tower_necromancer");
  db.add_comps(necro, {"powers"});
  (*necro->powers)["pestilence"].price_base = 250;
  (*necro->powers)["pestilence"].price_inc = 101;
  (*necro->powers)["rider"].price_base = 245;
  (*necro->powers)["rider"].price_inc = 199;
  for (const char* n : {"tower_engineer_1", "tower_engineer_2", "tower_engineer_3"}) {
    t(n, {"tower", "attacks"})->attacks->range = 150;
  }
  EntityPtr dwaarp = t("tower_dwaarp", {"tower", "attacks"});
  dwaarp->attacks->range = 150;
  // The first attack has damage and no cooldown, the other two a cooldown and no damage. The
  // upgrades must change what is there and leave the unset fields unset.
  dwaarp->attacks->list = {attack([](Attack& a) {
                             a.damage_min = 30;
                             a.damage_max = 50;
                           }),
                           attack([](Attack& a) { a.cooldown = 10; }),
                           attack([](Attack& a) { a.cooldown = 12; })};
  EntityPtr mecha = t("soldier_mecha", {"attacks"});
  mecha->attacks->list = {attack([](Attack& a) { a.max_range = 100; }), attack([](Attack& a) {
                            a.max_range = 200;
                            a.cooldown = 3;
                          }),
                          attack([](Attack& a) { a.cooldown = 4; })};
  for (const char* n : {"bomb", "bomb_dynamite", "bomb_black", "bomb_mecha"}) {
    EntityPtr e = t(n, {"bullet", "bomb_upgrades"});
    e->bullet->damage_min = 8;
    e->bullet->damage_max = 15;
  }
  // Registered without damage. It takes part in only one of the two bomb chances, so it shows
  // which bombs each engineer upgrade names.
  t("pirate_watchtower_bomb", {"bullet", "bomb_upgrades"});
  EntityPtr control = t("power_fireball_control", {"user_power", "fire_rain"});
  control->cooldown = 80;
  control->get<FireRain>()->max_spread = 30;
  control->get<FireRain>()->fireball_count = 3;
  // Zero until the last rain upgrade sets it, so a non-zero count proves that this upgrade was
  // applied.
  control->get<FireRain>()->cataclysm_count = 0;
  EntityPtr fireball = t("power_fireball", {"bullet", "fire_rain"});
  fireball->bullet->damage_min = 30;
  fireball->bullet->damage_max = 60;
  fireball->bullet->damage_radius = 60;
  for (const char* n : {"power_scorched_water", "power_scorched_earth"}) {
    EntityPtr e = t(n, {"aura"});
    e->aura->damage_min = 5;
    e->aura->damage_max = 10;
    e->aura->duration = 5;
  }
  for (const char* base : {"re_farmer", "re_farmer_well_fed", "re_conscript", "re_warrior",
                           "re_legionnaire", "re_legionnaire_ranged"}) {
    for (int i = 1; i <= 3; ++i) {
      t((std::string(base) + "_" + std::to_string(i)).c_str(), {"health"});
    }
  }
  for (int i = 1; i <= 3; ++i) {
    // The alias is another name for the very same template and not a copy. alias_of depends on
    // this when it compares pointers.
    db.set_template("re_current_" + std::to_string(i),
                    db.get_template("re_farmer_" + std::to_string(i)));
  }
}

// Runs against the global upgrades and entity_db. Patching writes into the templates in place, so
// a test loads them anew before it patches a second time from the base values. Both ends of a test
// reset the upgrades, so bought levels and the cap do not reach the next one.
class UpgradesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    upgrades.init();
    reload();
  }
  void TearDown() override { upgrades.init(); }
  // Loads the database with one module only, so that the templates are exactly those that fn
  // registers. It is a plain function pointer: a test may pass a lambda, but one without captures.
  void reload(void (*fn)(EntityDb&) = register_small_templates) {
    entity_db.load({EntityDb::Module{0, "small templates", fn}});
  }
  void buy_all(int level) {
    std::map<std::string, int> l;
    for (std::string_view c : Upgrades::display_order) l[std::string(c)] = level;
    upgrades.set_levels(l);
  }
  // Reads a field by its path as a Value. List entries in a path count from 1, so
  // attacks.list[2].cooldown is the second attack's. A missing template or field comes back as a
  // text, which matches no expected number and names the cause in the failure, whereas an unset
  // field comes back as nil.
  Value get(const char* tpl, const char* path) {
    EntityPtr t = entity_db.get_template(tpl);
    if (!t) return Value("no template");
    std::optional<Value> v = refl::get(refl::cursor(t.get()), path);
    return v ? *v : Value("no field");
  }
  // Tells which soldier line re_current_i stands for by finding the template that is the same
  // object. A result of "?" means that the alias is missing or points to none of the six lines.
  std::string alias_of(int i) {
    EntityPtr a = entity_db.get_template("re_current_" + std::to_string(i));
    for (const char* base : {"re_farmer", "re_farmer_well_fed", "re_conscript", "re_warrior",
                             "re_legionnaire", "re_legionnaire_ranged"}) {
      const std::string name = std::string(base) + "_" + std::to_string(i);
      if (a && a == entity_db.get_template(name)) return base;
    }
    return "?";
  }

  // The capture takes only loggers that exist: the upgrades' one is made before it, whatever ran
  // before this test.
  bool logger_made_ = (Upgrades::logger(), true);
  // Members are initialised in the order of their declaration, so this one has to stay below
  // logger_made_.
  LogCapture logs{{"upgrades"}};
};

// ---------------------------------------------------------------------------------------------
// The tree

TEST_F(UpgradesTest, TreeOfThirtyRecords) {
  struct Row {
    const char* name;
    const char* cls;
    int level, icon, price;
  } rows[] = {
      {"archer_improved_aim", "archers", 1, 1, 1},
      {"archer_lumbermill", "archers", 2, 2, 1},
      {"archer_focused_aim", "archers", 3, 3, 2},
      {"archer_master_marksmanship", "archers", 4, 4, 2},
      {"archer_twin_shot", "archers", 5, 5, 3},
      {"barrack_defensive_techniques", "barracks", 1, 6, 1},
      {"barrack_boot_camp", "barracks", 2, 7, 1},
      {"barrack_esprit_des_corps", "barracks", 3, 8, 2},
      {"barrack_veteran_squad", "barracks", 4, 9, 2},
      {"barrack_courage", "barracks", 5, 10, 3},
      {"mage_rune_of_power", "mages", 1, 11, 1},
      {"mage_spell_of_penetration", "mages", 2, 12, 1},
      {"mage_eldrich_power", "mages", 3, 13, 2},
      {"mage_wizard_academy", "mages", 4, 14, 2},
      {"mage_brilliance", "mages", 5, 15, 3},
      {"engineer_smoothbore", "engineers", 1, 16, 1},
      {"engineer_alchemical_powder", "engineers", 2, 17, 1},
      {"engineer_improved_ordnance", "engineers", 3, 18, 2},
      {"engineer_gnomish_tinkering", "engineers", 4, 19, 3},
      {"engineer_shock_and_awe", "engineers", 5, 20, 3},
      {"rain_burning_skies", "rain", 1, 21, 2},
      {"rain_scorched_earth", "rain", 2, 22, 2},
      {"rain_fire_and_brimstone", "rain", 3, 23, 3},
      {"rain_conflagration", "rain", 4, 24, 3},
      {"rain_armaggedon", "rain", 5, 25, 3},
      {"reinforcement_level_1", "reinforcements", 1, 26, 2},
      {"reinforcement_level_2", "reinforcements", 2, 27, 3},
      {"reinforcement_level_3", "reinforcements", 3, 28, 3},
      {"reinforcement_level_4", "reinforcements", 4, 29, 3},
      {"reinforcement_level_5", "reinforcements", 5, 30, 4},
  };
  // The table below proves that each of its rows exists. Together with the size of 30 it also
  // proves that there are no further records.
  ASSERT_EQ(Upgrades::list().size(), 30u);
  std::map<std::string, int> per_class;
  for (const Row& r : rows) {
    auto it = Upgrades::list().find(r.name);
    ASSERT_NE(it, Upgrades::list().end()) << r.name;
    EXPECT_EQ(it->second.class_name, r.cls) << r.name;
    EXPECT_EQ(it->second.level, r.level) << r.name;
    EXPECT_EQ(it->second.icon, r.icon) << r.name;
    EXPECT_EQ(it->second.price, r.price) << r.name;
    // Summed from the table's prices, which the line above has compared with the records. The
    // classes come to 9 + 9 + 9 + 10 + 13 + 15 = 65, the total of stars.
    per_class[r.cls] += r.price;
  }
  EXPECT_EQ(Upgrades::get_total_stars(), 65);
  EXPECT_EQ(per_class, (std::map<std::string, int>{{"archers", 9},
                                                   {"barracks", 9},
                                                   {"mages", 9},
                                                   {"engineers", 10},
                                                   {"rain", 13},
                                                   {"reinforcements", 15}}));
  const UpgradeRecord& brilliance = Upgrades::list().at("mage_brilliance");
  EXPECT_EQ(brilliance.damage_factors,
            (std::vector<double>{1, 1.05, 1.1, 1.14, 1.18, 1.21, 1.24, 1.27, 1.3}));
  // Just under 1.1 on purpose of the arithmetic: 50 hp times this factor is 54.99999995, and the
  // patch test expects 55, so the product must not be rounded down.
  EXPECT_EQ(Upgrades::list().at("barrack_boot_camp").health_factor, 1.1 - 1e-9);
  EXPECT_EQ(Upgrades::list().at("reinforcement_level_3").template_name, "re_warrior");
}

TEST_F(UpgradesTest, LevelsAndCap) {
  for (std::string_view c : Upgrades::display_order) EXPECT_EQ(upgrades.level(c), 0);
  upgrades.set_levels(Value::map({{"archers", 3}, {"mages", 1}}));
  EXPECT_EQ(upgrades.level("archers"), 3);
  // The levels given are the levels now: a class the table lacks (a slot from an older save)
  // has nothing bought, whatever the previous battle's slot had.
  upgrades.set_levels(
      Value::map({{"mages", 2}, {"wizards", 4}, {"rain", "lots"}, {"barracks", 1.5}}));
  EXPECT_EQ(upgrades.level("archers"), 0);
  EXPECT_EQ(upgrades.level("mages"), 2);
  EXPECT_EQ(upgrades.level("rain"), 0);
  EXPECT_EQ(upgrades.level("barracks"), 0);
  EXPECT_EQ(upgrades.levels().size(), 6u);
  // One error for each entry that cannot be used: a class that does not exist, a text as level,
  // and 1.5, which is not a whole number. The valid entry beside them is still taken.
  EXPECT_EQ(logs.count("ignored", "ERROR"), 3u);
  // The same through the typed form, and for a value that is no table at all.
  upgrades.set_levels(std::map<std::string, int>{{"rain", 4}});
  EXPECT_EQ(upgrades.level("mages"), 0);
  EXPECT_EQ(upgrades.level("rain"), 4);
  upgrades.set_levels(Value("lots"));
  // A value that is no table clears the levels instead of keeping the earlier ones: the 4 bought
  // above is gone.
  EXPECT_EQ(upgrades.level("rain"), 0);
  EXPECT_EQ(logs.count("upgrade levels are not a table", "ERROR"), 1u);
  // The six classes stay present, at zero, even after unusable input.
  EXPECT_EQ(upgrades.levels().size(), 6u);

  upgrades.set_levels(Value::map({{"archers", 3}, {"mages", 2}}));
  // No cap yet: nothing applies in battle, though the records are bought.
  EXPECT_FALSE(upgrades.get_upgrade("archer_improved_aim"));
  // The two questions differ while there is no cap: has_upgrade goes by what was bought,
  // get_upgrade by what applies in battle.
  EXPECT_TRUE(upgrades.has_upgrade("archer_focused_aim"));
  EXPECT_FALSE(upgrades.has_upgrade("archer_master_marksmanship"));
  upgrades.set_max_level(2);
  EXPECT_TRUE(upgrades.get_upgrade("archer_lumbermill"));
  EXPECT_FALSE(upgrades.get_upgrade("archer_focused_aim"));  // above the cap
  // Once a cap is set, has_upgrade follows it too: level 3 is bought, yet above the cap of 2.
  EXPECT_FALSE(upgrades.has_upgrade("archer_focused_aim"));
  EXPECT_FALSE(upgrades.get_upgrade("mage_eldrich_power"));  // not bought
  // Names of the family's other games never apply.
  for (const char* n : {"archer_el_obsidian_heads", "archer_precision", "engineer_efficiency"}) {
    EXPECT_FALSE(upgrades.get_upgrade(n));
    EXPECT_FALSE(upgrades.has_upgrade(n));
  }
}

// ---------------------------------------------------------------------------------------------
// Patching, class by class and level by level

TEST_F(UpgradesTest, EachStepInOrder) {
  using Checks = std::vector<std::tuple<const char*, const char*, Value>>;
  // Each case buys one class up to a level, and all its records up to that level apply in turn,
  // each on the rounded result of the one before. The arrows show this: at archers 4 a base of 10
  // has become 13 and a base of 20 has become 24, which no single factor on the base values could
  // give. A bare Value() means that the field must still be unset.
  struct Case {
    const char* cls;
    int level;
    Checks checks;
  } cases[] = {
      {"archers",
       1,
       {{"tower_archer_1", "attacks.range", 176},
        {"tower_crossbow", "attacks.range", ceil(240 * 1.1)},
        {"tower_archer_1", "tower.price", 70}}},
      {"archers",
       2,
       {{"tower_archer_3", "tower.price", 60},
        {"tower_totem", "tower.price", 70},
        {"arrow_1", "bullet.damage_min", 10}}},
      {"archers",
       3,
       {{"arrow_1", "bullet.damage_min", 11},
        {"axe_totem", "bullet.damage_max", 21},
        {"tower_archer_1", "attacks.range", 176}}},
      {"archers",
       4,
       {{"tower_archer_1", "attacks.range", 185},
        {"arrow_crossbow", "bullet.damage_min", 13},
        {"arrow_2", "bullet.damage_max", 24}}},
      {"archers",
       5,
       {{"tower_archer_1", "attacks.range", 185}, {"arrow_1", "bullet.damage_min", 13}}},
      {"barracks",
       1,
       {{"soldier_militia", "health.armor", 0.1}, {"soldier_militia", "health.hp_max", 50}}},
      {"barracks",
       2,
       {{"soldier_assassin", "health.hp_max", 55}, {"soldier_militia", "regen.health", 5}}},
      {"barracks",
       3,
       {{"soldier_knight", "regen.health", 6},
        {"tower_barrack_2", "barrack.rally_range", 174},
        {"tower_assassin", "barrack.rally_range", 174}}},
      {"barracks",
       4,
       {{"soldier_templar", "health.armor", 0.1 + 0.1},
        {"soldier_footmen", "health.dead_lifetime", 8}}},
      {"barracks",
       5,
       {{"soldier_templar", "health.armor", 0.1 + 0.1}, {"soldier_militia", "health.hp_max", 55}}},
      {"mages",
       1,
       {{"tower_mage_1", "attacks.range", 154}, {"tower_necromancer", "attacks.range", 154}}},
      {"mages", 2, {{"bolt_1", "bullet.damage_min", 9}}},
      {"mages",
       3,
       {{"bolt_archmage", "bullet.damage_min", 10}, {"bolt_necromancer", "bullet.damage_max", 19}}},
      {"mages",
       4,
       {{"tower_archmage", "powers.twister.price_base", 247},
        {"tower_archmage", "powers.twister.price_inc", 112},
        {"tower_archmage", "powers.blast.price_base", 202},
        {"tower_necromancer", "powers.pestilence.price_inc", 90},
        {"tower_necromancer", "powers.rider.price_inc", 179}}},
      {"mages", 5, {{"bolt_1", "bullet.damage_max", 19}, {"tower_mage_3", "attacks.range", 154}}},
      {"engineers",
       1,
       {{"tower_engineer_2", "attacks.range", 165},
        {"tower_dwaarp", "attacks.range", 165},
        {"soldier_mecha", "attacks.list[1].max_range", 100 * 1.1},
        {"soldier_mecha", "attacks.list[2].max_range", 200 * 1.1}}},
      {"engineers",
       2,
       {{"bomb", "up_alchemical_powder_chance", 0.1},
        {"bomb_mecha", "up_alchemical_powder_chance", 0.1},
        {"pirate_watchtower_bomb", "up_alchemical_powder_chance", Value()}}},
      {"engineers",
       3,
       {{"bomb_black", "bullet.damage_min", 9},
        {"bomb_dynamite", "bullet.damage_max", 17},
        {"tower_dwaarp", "attacks.list[1].damage_min", 30 * 1.1},
        {"tower_dwaarp", "attacks.list[1].damage_max", 50 * 1.1}}},
      {"engineers",
       4,
       {{"tower_dwaarp", "attacks.list[2].cooldown", 10 * 0.9},
        {"tower_dwaarp", "attacks.list[3].cooldown", 12 * 0.9},
        {"soldier_mecha", "attacks.list[2].cooldown", 3 * 0.9},
        {"soldier_mecha", "attacks.list[3].cooldown", 4 * 0.9},
        {"tower_dwaarp", "attacks.list[1].cooldown", Value()}}},
      {"engineers",
       5,
       {{"bomb", "up_shock_and_awe_chance", 0.2},
        {"pirate_watchtower_bomb", "up_shock_and_awe_chance", 0.2}}},
      {"rain",
       1,
       {{"power_fireball_control", "user_power.level", 1},
        {"power_fireball_control", "cooldown", 75},
        {"power_fireball", "bullet.damage_min", 50},
        {"power_fireball", "bullet.damage_max", 80},
        {"power_fireball", "scorch_earth", Value()}}},
      {"rain",
       2,
       {{"power_fireball", "scorch_earth", true}, {"power_fireball_control", "fireball_count", 3}}},
      {"rain",
       3,
       {{"power_fireball_control", "cooldown", 70},
        {"power_fireball_control", "fireball_count", 5}}},
      {"rain",
       4,
       {{"power_fireball_control", "max_spread", 40},
        {"power_fireball", "bullet.damage_radius", 60 * 1.25},
        {"power_fireball", "bullet.damage_max", 140},
        {"power_scorched_water", "aura.damage_min", 20},
        {"power_scorched_earth", "aura.damage_max", 30},
        {"power_scorched_earth", "aura.duration", 10}}},
      {"rain",
       5,
       {{"power_fireball_control", "cooldown", 60},
        {"power_fireball_control", "cataclysm_count", 5},
        {"power_fireball_control", "user_power.level", 5},
        {"power_fireball", "bullet.damage_min", 110}}},
  };
  for (const Case& c : cases) {
    // Starts each case from unpatched templates and no levels. Otherwise the factors of earlier
    // cases would pile up on the same fields.
    upgrades.init();
    reload();
    // The classes not named here count as nothing bought, so a changed field can only come from
    // the class under test.
    upgrades.set_levels(std::map<std::string, int>{{c.cls, c.level}});
    upgrades.patch_templates(5);
    for (const auto& [tpl, path, want] : c.checks) {
      // The message carries the class, level, path and both values, because a failure inside this
      // loop would otherwise not tell which row it belongs to.
      EXPECT_TRUE(zcore::deep_equal(get(tpl, path), want))
          << c.cls << " " << c.level << ": " << tpl << "." << path << " = "
          << get(tpl, path).describe() << ", want " << want.describe();
    }
  }
  // Reached after all cases, so it covers each patch above: the small templates hold every name
  // and field that the upgrades ask for.
  EXPECT_FALSE(logs.has("ERROR"));
}

TEST_F(UpgradesTest, ReinforcementAliases) {
  struct Case {
    // The lower of the bought level and the cap picks the soldiers: 5 bought under a cap of 2
    // gives the conscripts of level 2, and 2 bought under a cap of 3 gives the same. No cap, a cap
    // of 0, or a level that has no record, such as 14, leaves the farmers.
    int bought;
    std::optional<int> cap;
    const char* soldiers;
  } cases[] = {
      {0, 5, "re_farmer"},      {1, 5, "re_farmer_well_fed"},
      {2, 5, "re_conscript"},   {3, 5, "re_warrior"},
      {4, 5, "re_legionnaire"}, {5, 5, "re_legionnaire_ranged"},
      {5, 2, "re_conscript"},   {5, 0, "re_farmer"},
      {2, 3, "re_conscript"},   {5, std::nullopt, "re_farmer"},
      {14, 14, "re_farmer"},
  };
  for (const Case& c : cases) {
    upgrades.init();
    reload();
    upgrades.set_levels(std::map<std::string, int>{{"reinforcements", c.bought}});
    upgrades.patch_templates(c.cap);
    for (int i = 1; i <= 3; ++i) {
      // The three aliases have to move together, as each stands for one of the variants of the
      // same soldier line.
      EXPECT_EQ(alias_of(i), c.soldiers) << c.bought << " cap " << c.cap.value_or(-1);
    }
  }
}

TEST_F(UpgradesTest, StageCapOfTwoWithEverythingBought) {
  // Buys more than the stage allows, so that the checks below can tell records of level 1 and 2,
  // which apply, from those of level 3 and up, which do not.
  buy_all(5);
  upgrades.patch_templates(2);
  EXPECT_EQ(get("tower_archer_1", "attacks.range"), Value(176));
  EXPECT_EQ(get("tower_archer_1", "tower.price"), Value(60));
  EXPECT_EQ(get("arrow_1", "bullet.damage_min"), Value(10));  // level 3 is above the cap
  EXPECT_EQ(get("soldier_militia", "health.hp_max"), Value(55));
  // Regeneration belongs to level 3 of the barracks and keeps its 5, while the hp of level 2 in
  // the line above has risen from 50 to 55.
  EXPECT_EQ(get("soldier_militia", "regen.health"), Value(5));
  EXPECT_EQ(get("bomb", "up_alchemical_powder_chance"), Value(0.1));
  EXPECT_EQ(get("power_fireball", "scorch_earth"), Value(true));
  // The extra fireballs come with level 3 of the rain, so the base count of 3 stays.
  EXPECT_EQ(get("power_fireball_control", "fireball_count"), Value(3));
  EXPECT_EQ(get("power_fireball_control", "user_power.level"), Value(5));  // not capped
  EXPECT_EQ(alias_of(1), "re_conscript");
  EXPECT_TRUE(upgrades.get_upgrade("archer_lumbermill"));
  EXPECT_FALSE(upgrades.get_upgrade("archer_twin_shot"));
}

TEST_F(UpgradesTest, FixedChallengeLevels) {
  // Level 0: nothing applies, the farmers stay.
  buy_all(0);
  // A cap of 0 is a real cap and differs from having none, though in both cases no record applies.
  upgrades.patch_templates(0);
  EXPECT_EQ(get("tower_archer_1", "attacks.range"), Value(160));
  EXPECT_EQ(get("power_fireball_control", "user_power.level"), Value(0));
  EXPECT_EQ(alias_of(2), "re_farmer");
  // Level 14 (a hand-made code): every record applies, the reinforcements find no record.
  upgrades.init();
  reload();
  buy_all(14);
  upgrades.patch_templates(14);
  // 185 is the range with all the archers' records applied, the same as at level 5. A higher level
  // adds nothing beyond the last record.
  EXPECT_EQ(get("tower_archer_1", "attacks.range"), Value(185));
  EXPECT_EQ(get("power_fireball_control", "cooldown"), Value(60));
  EXPECT_EQ(get("power_fireball_control", "user_power.level"), Value(14));
  EXPECT_EQ(alias_of(3), "re_farmer");
}

TEST_F(UpgradesTest, AllFiveOfTheRain) {
  upgrades.set_levels(std::map<std::string, int>{{"rain", 5}});
  upgrades.patch_templates(5);
  // The cooldown falls by 5, 5 and 10 at levels 1, 3 and 5: 80, 75, 70, 60.
  EXPECT_EQ(get("power_fireball_control", "cooldown"), Value(80 - 20));
  EXPECT_EQ(get("power_fireball", "bullet.damage_min"), Value(30 + 80));
  EXPECT_EQ(get("power_fireball_control", "fireball_count"), Value(5));
  EXPECT_EQ(get("power_fireball_control", "cataclysm_count"), Value(5));
}

TEST_F(UpgradesTest, NoCapYetChangesOnlyTheRainLevel) {
  buy_all(5);
  // The fireball control's level is written from the bought levels alone, which is why it changes
  // even where no record applies.
  upgrades.patch_templates(std::nullopt);
  EXPECT_EQ(get("tower_archer_1", "attacks.range"), Value(160));
  EXPECT_EQ(get("power_fireball_control", "user_power.level"), Value(5));
  EXPECT_EQ(alias_of(1), "re_farmer");
  // A battle that gives no cap does not keep the previous battle's: it has none.
  upgrades.patch_templates(1);
  // The patch without a cap left the range at 160, so no reload was needed before this one to
  // arrive at 176.
  EXPECT_EQ(get("tower_archer_1", "attacks.range"), Value(176));
  // Needed here, because the templates now carry the range of 176 and would keep it whatever the
  // next patch does.
  reload();
  upgrades.patch_templates(std::nullopt);
  EXPECT_FALSE(upgrades.max_level());
  EXPECT_EQ(get("tower_archer_1", "attacks.range"), Value(160));
  EXPECT_FALSE(upgrades.get_upgrade("archer_improved_aim"));
}

TEST_F(UpgradesTest, OnlyTheNamedTemplatesChange) {
  // A template made from a patched one earlier keeps its own values.
  reload([](EntityDb& db) {
    register_small_templates(db);
    // The copy is made while loading, before any patch. A patch goes by template name and does not
    // pass from a template on to those made from it.
    db.register_t("tower_archer_1_copy", "tower_archer_1");
  });
  upgrades.set_levels(std::map<std::string, int>{{"archers", 1}});
  upgrades.patch_templates(5);
  EXPECT_EQ(get("tower_archer_1", "attacks.range"), Value(176));
  EXPECT_EQ(get("tower_archer_1_copy", "attacks.range"), Value(160));
}

TEST_F(UpgradesTest, PerDifficultyListsScaleEachEntry) {
  reload([](EntityDb& db) {
    register_small_templates(db);
    // Replaces the single value with one entry per difficulty before the patch runs.
    db.get_template("arrow_1")->bullet->damage_min = PerDifficulty::of({10, 12, 14});
  });
  upgrades.set_levels(std::map<std::string, int>{{"archers", 3}});
  upgrades.patch_templates(5);
  // Each entry is scaled and rounded by itself, so 10, 12 and 14 become 11, 13 and 15, and the
  // field stays a list.
  EXPECT_TRUE(zcore::deep_equal(get("arrow_1", "bullet.damage_min"), Value::list({11, 13, 15})));
}

TEST_F(UpgradesTest, MissingTemplatesAndFieldsAreLoggedAndSkipped) {
  // The missing names below make entity_db log errors. Announcing them keeps these expected lines
  // from counting as a failure of the test.
  test_log::ExpectErrors expected({"entity_db.ERROR"});
  reload([](EntityDb& db) {
    register_small_templates(db);
    // A name the game has (not one of the pending list's, whose misses are no errors).
    db.entities.erase("tower_archer_2");
    db.entities.erase("re_conscript_2");
    // A template without the component and one without the value are different gaps from a missing
    // name: the template is found, but the field cannot be patched.
    db.get_template("tower_crossbow")->attacks.reset();  // no attacks component
    db.get_template("power_fireball_control")->cooldown.reset();
  });
  buy_all(5);
  // The cap of 2 selects the conscripts, whose second variant was erased above, so one of the
  // three aliases has no template to move to.
  upgrades.patch_templates(2);
  // The template registry reports the missing name (its error line is among the last ones).
  const auto& errors = zcore::log::last_log_msgs();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& l) {
    return l.find("template tower_archer_2 not found") != std::string::npos;
  }));
  EXPECT_TRUE(
      logs.has("upgrade archer_improved_aim: cannot patch tower_crossbow.attacks.range", "ERROR"));
  // The others are patched all the same.
  EXPECT_EQ(get("tower_archer_3", "attacks.range"), Value(std::ceil(200 * 1.1)));
  // A missing soldier keeps its alias.
  EXPECT_EQ(alias_of(1), "re_conscript");
  // Only this alias stays with the farmer that it had after loading. The two beside it still move
  // to the conscripts.
  EXPECT_EQ(alias_of(2), "re_farmer");
  EXPECT_EQ(alias_of(3), "re_conscript");
  // The cooldown is unset: the power keeps no cooldown rather than a made-up one.
  logs.clear();
  upgrades.init();
  reload([](EntityDb& db) {
    register_small_templates(db);
    db.get_template("power_fireball_control")->cooldown.reset();
  });
  upgrades.set_levels(std::map<std::string, int>{{"rain", 1}});
  upgrades.patch_templates(5);
  EXPECT_TRUE(logs.has("cannot patch power_fireball_control.cooldown", "ERROR"));
  EXPECT_TRUE(get("power_fireball_control", "cooldown").is_nil());
  // The same record also raises the fireball's damage, 30 + 20 = 50. The field that could not be
  // patched does not hold up the others.
  EXPECT_EQ(get("power_fireball", "bullet.damage_min"), Value(50));
}

}  // namespace
