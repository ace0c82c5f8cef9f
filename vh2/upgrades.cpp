/*
 * Keeps the table of upgrades and the bought level of each class, and writes the effects of bought
 * upgrades into the entity templates at a battle's start. The table is fixed; the levels and the
 * cap are the state, and get_upgrade joins the three: a record is in play when its level is within
 * both the bought level and the cap. patch_templates sets the cap first, then lets a Patcher
 * change template fields by path for each record in play. Most of these changes scale or add to
 * the present value, so running it twice on the same templates applies them twice.
 */
#include "vh2/upgrades.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "all/entity.h"
#include "all/entity_db.h"
#include "lib/zcore/log.h"
#include "vh2/towers/tower_lines.h"

Upgrades upgrades;

namespace {

// Made at its first use, after start-up has set the log level.
zcore::Logger& log_() {
  static zcore::Logger& l = zcore::log::root().child("upgrades");
  return l;
}

// `effects` fills in the fields this upgrade uses; the rest keep their defaults. patch_templates
// dereferences them without a test, so a record must set each field its patch reads.
// rain_scorched_earth passes no effects, and its patch reads none.
UpgradeRecord rec(std::string name, std::string cls, int level, int icon, int price,
                  const std::function<void(UpgradeRecord&)>& effects = nullptr) {
  UpgradeRecord r;
  r.name = std::move(name);
  r.class_name = std::move(cls);
  r.level = level;
  r.icon = icon;
  r.price = price;
  if (effects) effects(r);
  return r;
}

std::map<std::string, UpgradeRecord, std::less<>> make_list() {
  // Each row gives name, class, level within the class, icon and price. The six classes have one
  // record for each level from 1 to 5; has_upgrade and get_upgrade compare that level with the
  // bought one.
  std::vector<UpgradeRecord> v = {
      rec("archer_improved_aim", "archers", 1, 1, 1, [](auto& r) { r.range_factor = 1.1; }),
      rec("archer_lumbermill", "archers", 2, 2, 1, [](auto& r) { r.cost_reduction = 10; }),
      rec("archer_focused_aim", "archers", 3, 3, 2, [](auto& r) { r.damage_factor = 1.05; }),
      rec("archer_master_marksmanship", "archers", 4, 4, 2,
          [](auto& r) {
            r.damage_factor = 1.1;
            r.range_factor = 1.05;
          }),
      rec("archer_twin_shot", "archers", 5, 5, 3, [](auto& r) { r.chance = 0.1; }),
      rec("barrack_defensive_techniques", "barracks", 1, 6, 1,
          [](auto& r) { r.armor_increase = 0.1; }),
      // Just under 1.1, so that 50 hit points become 55 and not 56.
      rec("barrack_boot_camp", "barracks", 2, 7, 1, [](auto& r) { r.health_factor = 1.1 - 1e-9; }),
      rec("barrack_esprit_des_corps", "barracks", 3, 8, 2,
          [](auto& r) {
            r.rally_range_factor = 1.2;
            r.regen_factor = 1.2;
          }),
      rec("barrack_veteran_squad", "barracks", 4, 9, 2,
          [](auto& r) {
            r.armor_increase = 0.1;
            r.respawn_reduction = 2;
          }),
      rec("barrack_courage", "barracks", 5, 10, 3,
          [](auto& r) {
            // patch_templates has no step for this record, nor for archer_twin_shot,
            // mage_spell_of_penetration and mage_brilliance: their numbers take effect only where
            // code reads them from the record.
            r.regen_cooldown = 1;
            r.regen_factor = 0.01;
          }),
      rec("mage_rune_of_power", "mages", 1, 11, 1, [](auto& r) { r.range_factor = 1.1; }),
      rec("mage_spell_of_penetration", "mages", 2, 12, 1, [](auto& r) { r.chance = 0.1; }),
      rec("mage_eldrich_power", "mages", 3, 13, 2, [](auto& r) { r.damage_factor = 1.1; }),
      rec("mage_wizard_academy", "mages", 4, 14, 2, [](auto& r) { r.cost_factor = 0.9; }),
      rec("mage_brilliance", "mages", 5, 15, 3,
          [](auto& r) { r.damage_factors = {1, 1.05, 1.1, 1.14, 1.18, 1.21, 1.24, 1.27, 1.3}; }),
      rec("engineer_smoothbore", "engineers", 1, 16, 1, [](auto& r) { r.range_factor = 1.1; }),
      rec("engineer_alchemical_powder", "engineers", 2, 17, 1, [](auto& r) { r.chance = 0.1; }),
      rec("engineer_improved_ordnance", "engineers", 3, 18, 2,
          [](auto& r) { r.damage_factor = 1.1; }),
      rec("engineer_gnomish_tinkering", "engineers", 4, 19, 3,
          [](auto& r) { r.cooldown_factor = 0.9; }),
      rec("engineer_shock_and_awe", "engineers", 5, 20, 3, [](auto& r) { r.chance = 0.2; }),
      rec("rain_burning_skies", "rain", 1, 21, 2,
          [](auto& r) {
            r.cooldown_reduction = 5;
            r.damage_increase = 20;
          }),
      rec("rain_scorched_earth", "rain", 2, 22, 2),
      rec("rain_fire_and_brimstone", "rain", 3, 23, 3, [](auto& r) { r.cooldown_reduction = 5; }),
      rec("rain_conflagration", "rain", 4, 24, 3,
          [](auto& r) {
            r.damage_increase = 60;
            r.range_factor = 1.25;
            r.spread_increase = 10;
          }),
      rec("rain_armaggedon", "rain", 5, 25, 3, [](auto& r) { r.cooldown_reduction = 10; }),
      rec("reinforcement_level_1", "reinforcements", 1, 26, 2,
          [](auto& r) { r.template_name = "re_farmer_well_fed"; }),
      rec("reinforcement_level_2", "reinforcements", 2, 27, 3,
          [](auto& r) { r.template_name = "re_conscript"; }),
      rec("reinforcement_level_3", "reinforcements", 3, 28, 3,
          [](auto& r) { r.template_name = "re_warrior"; }),
      rec("reinforcement_level_4", "reinforcements", 4, 29, 3,
          [](auto& r) { r.template_name = "re_legionnaire"; }),
      rec("reinforcement_level_5", "reinforcements", 5, 30, 4,
          [](auto& r) { r.template_name = "re_legionnaire_ranged"; }),
  };
  std::map<std::string, UpgradeRecord, std::less<>> m;
  for (UpgradeRecord& r : v) {
    // The key is copied out first, because the record, its name included, is moved into the map.
    // Names must be unique: emplace keeps the first record and drops a later one of the same name.
    std::string n = r.name;
    m.emplace(std::move(n), std::move(r));
  }
  return m;
}

bool known_class(std::string_view c) {
  return std::find(Upgrades::display_order.begin(), Upgrades::display_order.end(), c) !=
         Upgrades::display_order.end();
}

// ---- patching templates by field path

enum class Round { up, down, none };

double rounded(double v, Round r) {
  // For example, the advanced mage towers' range of 198.4 times 1.1 is 218.24, which becomes 219.
  if (r == Round::up) return std::ceil(v);
  if (r == Round::down) return std::floor(v);
  return v;
}

// Applies fn to a number, or to each entry of a per-difficulty list (the difficulty patch,
// which picks one entry, runs after the upgrades).
std::optional<zcore::Value> map_number(const zcore::Value& v,
                                       const std::function<double(double)>& fn) {
  // Lists count from 1. An empty list, or one with a single entry that is no number, gives nullopt
  // as a whole, so no list is half patched. With a factor of 1.05 rounded up, {10, 12} becomes
  // {11, 13}.
  if (v.is_number()) return zcore::Value(fn(v.as_number()));
  if (!v.is_table() || v.length() == 0) return std::nullopt;
  zcore::Value out = zcore::Value::table();
  for (int i = 1; i <= v.length(); ++i) {
    if (!v[i].is_number()) return std::nullopt;
    out.push(fn(v[i].as_number()));
  }
  return out;
}

// Changes fields of registered templates in place, by reflection path, and names the upgrade in
// its log lines. A missing template or a bad path is logged and skipped, so the upgrade's other
// patches still run.
class Patcher {
 public:
  Patcher(EntityDb& db, std::string_view upgrade) : db_(db), upgrade_(upgrade) {}

  void scale(std::string_view tpl, std::string_view path, double factor, Round r) {
    change(tpl, path, [&](double v) { return rounded(v * factor, r); });
  }
  void add(std::string_view tpl, std::string_view path, double delta) {
    change(tpl, path, [&](double v) { return v + delta; });
  }
  // Writes a fixed value without reading the old one, so unlike scale and add it can be repeated
  // without piling up, and it also suits fields that hold no number.
  void put(std::string_view tpl, std::string_view path, const zcore::Value& value) {
    EntityPtr t = db_.get_template(tpl);
    if (!t) return skipped(tpl);
    std::string err;
    if (!refl::set(refl::cursor(t.get()), path, value, &err)) failed(tpl, path, err);
  }

 private:
  void change(std::string_view tpl, std::string_view path,
              const std::function<double(double)>& fn) {
    EntityPtr t = db_.get_template(tpl);
    if (!t) return skipped(tpl);
    std::string err;
    // Read, compute, then write: the field is touched only once the new value exists.
    std::optional<zcore::Value> v = refl::get(refl::cursor(t.get()), path, &err);
    if (!v) return failed(tpl, path, err);
    std::optional<zcore::Value> changed = map_number(*v, fn);
    if (!changed) return failed(tpl, path, "holds " + v->describe() + ", not a number");
    if (!refl::set(refl::cursor(t.get()), path, *changed, &err)) failed(tpl, path, err);
  }
  // The template registry has already logged the missing name.
  void skipped(std::string_view tpl) {
    log_().debug("upgrade %s: template %s skipped", upgrade_, std::string(tpl));
  }
  // An error, where a missing template is just a debug line: here the template exists, but the
  // path or the value does not fit it.
  void failed(std::string_view tpl, std::string_view path, const std::string& err) {
    log_().error("upgrade %s: cannot patch %s.%s: %s", upgrade_, std::string(tpl), std::string(path),
               err);
  }

  EntityDb& db_;
  std::string upgrade_;
};

const char* const ARCHER_TOWERS[] = {towers::ARCHER_1, towers::ARCHER_2, towers::ARCHER_3,
                                     towers::TOTEM, towers::CROSSBOW};
const char* const ARROWS[] = {"arrow_1", "arrow_2", "arrow_3", "arrow_crossbow", "axe_totem"};
const char* const BARRACK_SOLDIERS[] = {"soldier_militia", "soldier_footmen", "soldier_knight",
                                        "soldier_templar", "soldier_assassin"};
const char* const BARRACK_TOWERS[] = {towers::BARRACK_1, towers::BARRACK_2, towers::BARRACK_3,
                                      towers::TEMPLAR, towers::ASSASSIN};
const char* const MAGE_TOWERS[] = {towers::MAGE_1, towers::MAGE_2, towers::MAGE_3, towers::ARCHMAGE,
                                   towers::NECROMANCER};
const char* const BOLTS[] = {"bolt_1", "bolt_2", "bolt_3", "bolt_archmage", "bolt_necromancer"};
// towers::MECH is left out; engineer_smoothbore scales the attack ranges of soldier_mecha instead.
const char* const ENGINEER_TOWERS[] = {towers::ENGINEER_1, towers::ENGINEER_2, towers::ENGINEER_3,
                                       towers::DWAARP};
const char* const BOMBS[] = {"bomb", "bomb_dynamite", "bomb_black", "bomb_mecha"};

}  // namespace

// ---------------------------------------------------------------------------------------------

zcore::Logger& Upgrades::logger() {
  return log_();
}

// Puts each known class at level 0 and clears the cap. Until a cap is set, get_upgrade finds
// nothing.
void Upgrades::init() {
  levels_.clear();
  for (std::string_view c : display_order) levels_.emplace(std::string(c), 0);
  max_level_.reset();
  changed();
}

// Each method here that alters the levels or the cap calls this, so a differing stamp tells a
// reader that something it derived from them may be out of date. A new setter has to call it too.
void Upgrades::changed() {
  ++stamp_;
}

int Upgrades::level(std::string_view class_name) const {
  auto it = levels_.find(class_name);
  return it == levels_.end() ? 0 : it->second;
}

void Upgrades::set_max_level(std::optional<int> cap) {
  max_level_ = cap;
  changed();
}

// Built at the first call and never altered, so the record pointers that get_upgrade hands out
// stay valid.
const std::map<std::string, UpgradeRecord, std::less<>>& Upgrades::list() {
  static const std::map<std::string, UpgradeRecord, std::less<>> l = make_list();
  return l;
}

// Replaces all levels: they drop to 0 first, so a class absent from the table ends at 0, and so
// does every class if the argument is no table. Levels are stored as given, without a range check.
void Upgrades::set_levels(const zcore::Value& table) {
  changed();
  for (auto& [c, n] : levels_) n = 0;
  if (!table.is_table()) {
    log_().error("upgrade levels are not a table: %s", table.describe());
    return;
  }
  table.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
    // The class test also keeps levels_ to the known classes, since the [] below would otherwise
    // create an entry for any key.
    if (!k.is_string() || !known_class(k.as_string()) || !v.is_integer()) {
      log_().error("upgrade level %s = %s ignored", k.describe(), v.describe());
      return;
    }
    levels_[k.as_string()] = v.int_or(0);
  });
}

void Upgrades::set_levels(const std::map<std::string, int>& l) {
  changed();
  for (auto& [c, n] : levels_) n = 0;
  for (const auto& [c, n] : l) {
    if (!known_class(c)) {
      log_().error("upgrade class %s unknown", c);
      continue;
    }
    levels_[c] = n;
  }
}

// Differs from get_upgrade when no cap is set: here that means no limit, there it means nothing is
// in play. With archers bought to 3 and a cap of 2, archer_lumbermill (level 2) counts and
// archer_focused_aim (level 3) does not.
bool Upgrades::has_upgrade(std::string_view name) const {
  auto it = list().find(name);
  if (it == list().end()) return false;
  const UpgradeRecord& r = it->second;
  auto l = levels_.find(r.class_name);
  if (l == levels_.end() || r.level > l->second) return false;
  return !max_level_ || r.level <= *max_level_;
}

// Null means unknown, not bought, above the cap, or no cap set at all. Callers must test the
// result before reading the record.
const UpgradeRecord* Upgrades::get_upgrade(std::string_view name) const {
  // The shared scripts also ask for upgrades of the family's other games: nothing here.
  auto it = list().find(name);
  if (it == list().end() || !max_level_) return nullptr;
  const UpgradeRecord& r = it->second;
  auto l = levels_.find(r.class_name);
  if (l == levels_.end() || r.level > l->second || r.level > *max_level_) return nullptr;
  return &r;
}

// The cost of buying the whole table; with the present prices it comes to 65.
int Upgrades::get_total_stars() {
  int n = 0;
  for (const auto& [name, r] : list()) n += r.price;
  return n;
}

void Upgrades::patch_templates(std::optional<int> cap) {
  patch_templates(cap, entity_db);
}

// Works on the templates as they stand in `db`, so they must be loaded already. Without a cap
// get_upgrade returns null throughout, and the one patch still made is the rain power's level.
void Upgrades::patch_templates(std::optional<int> cap, EntityDb& db) {
  // Every battle start sets its own cap: one battle's limit never carries into the next.
  set_max_level(cap);
  log_().debug("patching templates with upgrade cap %s",
             max_level_ ? std::to_string(*max_level_) : std::string("none"));
  const UpgradeRecord* u = nullptr;

  if ((u = get_upgrade("archer_improved_aim"))) {
    Patcher p(db, u->name);
    for (const char* t : ARCHER_TOWERS) p.scale(t, "attacks.range", *u->range_factor, Round::up);
  }
  if ((u = get_upgrade("archer_lumbermill"))) {
    Patcher p(db, u->name);
    // Just the three basic levels get cheaper; the totem and crossbow towers keep their price.
    for (const char* t : towers::ARCHER.levels) {
      p.add(t, "tower.price", -*u->cost_reduction);
    }
  }
  if ((u = get_upgrade("archer_focused_aim"))) {
    Patcher p(db, u->name);
    for (const char* t : ARROWS) {
      p.scale(t, "bullet.damage_min", *u->damage_factor, Round::up);
      p.scale(t, "bullet.damage_max", *u->damage_factor, Round::up);
    }
  }
  // Comes on top of archer_focused_aim, with rounding up after each step, so the order shows in
  // the result: damage 10 becomes 10.5 and so 11, then 12.1 and so 13.
  if ((u = get_upgrade("archer_master_marksmanship"))) {
    Patcher p(db, u->name);
    for (const char* t : ARCHER_TOWERS) p.scale(t, "attacks.range", *u->range_factor, Round::up);
    for (const char* t : ARROWS) {
      p.scale(t, "bullet.damage_min", *u->damage_factor, Round::up);
      p.scale(t, "bullet.damage_max", *u->damage_factor, Round::up);
    }
  }
  if ((u = get_upgrade("barrack_defensive_techniques"))) {
    Patcher p(db, u->name);
    for (const char* t : BARRACK_SOLDIERS) p.add(t, "health.armor", *u->armor_increase);
  }
  if ((u = get_upgrade("barrack_boot_camp"))) {
    Patcher p(db, u->name);
    for (const char* t : BARRACK_SOLDIERS) {
      p.scale(t, "health.hp_max", *u->health_factor, Round::up);
    }
  }
  if ((u = get_upgrade("barrack_esprit_des_corps"))) {
    Patcher p(db, u->name);
    for (const char* t : BARRACK_SOLDIERS) p.scale(t, "regen.health", *u->regen_factor, Round::up);
    for (const char* t : BARRACK_TOWERS) {
      p.scale(t, "barrack.rally_range", *u->rally_range_factor, Round::up);
    }
  }
  if ((u = get_upgrade("barrack_veteran_squad"))) {
    Patcher p(db, u->name);
    for (const char* t : BARRACK_SOLDIERS) {
      // Adds to barrack_defensive_techniques: with both in play a soldier has 0.2 more armour than
      // its template gave.
      p.add(t, "health.armor", *u->armor_increase);
      p.add(t, "health.dead_lifetime", -*u->respawn_reduction);
    }
  }
  if ((u = get_upgrade("mage_rune_of_power"))) {
    Patcher p(db, u->name);
    for (const char* t : MAGE_TOWERS) p.scale(t, "attacks.range", *u->range_factor, Round::up);
  }
  if ((u = get_upgrade("mage_eldrich_power"))) {
    Patcher p(db, u->name);
    for (const char* t : BOLTS) {
      p.scale(t, "bullet.damage_min", *u->damage_factor, Round::up);
      p.scale(t, "bullet.damage_max", *u->damage_factor, Round::up);
    }
  }
  if ((u = get_upgrade("mage_wizard_academy"))) {
    Patcher p(db, u->name);
    for (const auto& [tower, power] :
         {std::pair{"tower_archmage", "twister"}, std::pair{"tower_archmage", "blast"},
          std::pair{"tower_necromancer", "pestilence"}, std::pair{"tower_necromancer", "rider"}}) {
      // Builds paths such as "powers.twister.price_base"; the middle part must be a key the
      // tower's template was registered with. The price of the tower itself is not touched.
      const std::string at = std::string("powers.") + power;
      p.scale(tower, at + ".price_base", *u->cost_factor, Round::down);
      p.scale(tower, at + ".price_inc", *u->cost_factor, Round::down);
    }
  }
  if ((u = get_upgrade("engineer_smoothbore"))) {
    Patcher p(db, u->name);
    for (const char* t : ENGINEER_TOWERS) p.scale(t, "attacks.range", *u->range_factor, Round::up);
    // The mech's reach is held by its soldier's attacks, not by a tower range, hence the separate
    // paths. These values stay unrounded.
    for (const char* a : {"attacks.list[1].max_range", "attacks.list[2].max_range"}) {
      p.scale("soldier_mecha", a, *u->range_factor, Round::none);
    }
  }
  if ((u = get_upgrade("engineer_alchemical_powder"))) {
    Patcher p(db, u->name);
    for (const char* t : BOMBS) p.put(t, "up_alchemical_powder_chance", *u->chance);
  }
  if ((u = get_upgrade("engineer_improved_ordnance"))) {
    Patcher p(db, u->name);
    for (const char* t : BOMBS) {
      p.scale(t, "bullet.damage_min", *u->damage_factor, Round::up);
      p.scale(t, "bullet.damage_max", *u->damage_factor, Round::up);
    }
    p.scale("tower_dwaarp", "attacks.list[1].damage_min", *u->damage_factor, Round::none);
    p.scale("tower_dwaarp", "attacks.list[1].damage_max", *u->damage_factor, Round::none);
  }
  if ((u = get_upgrade("engineer_gnomish_tinkering"))) {
    Patcher p(db, u->name);
    for (const char* t : {"tower_dwaarp", "soldier_mecha"}) {
      p.scale(t, "attacks.list[2].cooldown", *u->cooldown_factor, Round::none);
      p.scale(t, "attacks.list[3].cooldown", *u->cooldown_factor, Round::none);
    }
  }
  if ((u = get_upgrade("engineer_shock_and_awe"))) {
    Patcher p(db, u->name);
    for (const char* t : BOMBS) p.put(t, "up_shock_and_awe_chance", *u->chance);
    // Not in BOMBS, so this bomb gets the shock chance but neither the damage factor nor the
    // alchemical chance.
    p.put("pirate_watchtower_bomb", "up_shock_and_awe_chance", *u->chance);
  }
  {
    // The rain power's level is the bought level, whatever the cap.
    Patcher p(db, "rain");
    // Runs without any condition, so a level of 0 is written as well. With rain bought to 4 and a
    // cap of 2, the power's level reads 4 while only the first two rain upgrades patch anything.
    p.put("power_fireball_control", "user_power.level", level("rain"));
  }
  if ((u = get_upgrade("rain_burning_skies"))) {
    Patcher p(db, u->name);
    // Cooldown cuts add up over the rain levels: 5 here, 5 at level 3 and 10 at level 5, 20 in
    // all. The damage increases do too: 20 here and 60 at level 4.
    p.add("power_fireball_control", "cooldown", -*u->cooldown_reduction);
    p.add("power_fireball", "bullet.damage_min", *u->damage_increase);
    p.add("power_fireball", "bullet.damage_max", *u->damage_increase);
  }
  if ((u = get_upgrade("rain_scorched_earth"))) {
    Patcher p(db, u->name);
    p.put("power_fireball", "scorch_earth", true);
  }
  if ((u = get_upgrade("rain_fire_and_brimstone"))) {
    Patcher p(db, u->name);
    p.add("power_fireball_control", "cooldown", -*u->cooldown_reduction);
    p.put("power_fireball_control", "fireball_count", 5);
  }
  if ((u = get_upgrade("rain_conflagration"))) {
    Patcher p(db, u->name);
    p.add("power_fireball_control", "max_spread", *u->spread_increase);
    p.scale("power_fireball", "bullet.damage_radius", *u->range_factor, Round::none);
    p.add("power_fireball", "bullet.damage_min", *u->damage_increase);
    p.add("power_fireball", "bullet.damage_max", *u->damage_increase);
    for (const char* t : {"power_scorched_water", "power_scorched_earth"}) {
      // Fixed values, which replace whatever the two scorch templates held.
      p.put(t, "aura.damage_min", 20);
      p.put(t, "aura.damage_max", 30);
      p.put(t, "aura.duration", 10);
    }
  }
  if ((u = get_upgrade("rain_armaggedon"))) {
    Patcher p(db, u->name);
    p.add("power_fireball_control", "cooldown", -*u->cooldown_reduction);
    p.put("power_fireball_control", "cataclysm_count", 5);
  }

  // The reinforcements: the aliases re_current_1..3 point at the soldiers of the level's record.
  const int bought = level("reinforcements");
  // Only the highest level in play counts here; the levels replace one another instead of adding
  // up. Bought 4 with a cap of 2 picks reinforcement_level_2, so re_current_1 to 3 point at
  // re_conscript_1 to 3. A cap of 0 finds no record and leaves the aliases alone.
  if (bought > 0 && max_level_) {
    const int n = std::min(bought, *max_level_);
    if ((u = get_upgrade("reinforcement_level_" + std::to_string(n)))) {
      for (int i = 1; i <= 3; ++i) {
        EntityPtr target = db.get_template(*u->template_name + "_" + std::to_string(i));
        // A missing soldier leaves its alias on what the template load gave it.
        if (target) db.set_template("re_current_" + std::to_string(i), target);
      }
    }
  }
  // What this battle plays with, once per battle start.
  for (std::string_view c : display_order)
    for (int level = 1; level <= 5; ++level)
      for (const auto& [name, r] : list())
        if (r.class_name == c && r.level == level && get_upgrade(name))
          log_().info("upgrade %s in play (%s level %d)", name, std::string(c), level);
}
