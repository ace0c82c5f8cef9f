// This game's numbers and upgrade tree for the shared battle systems.
#include <array>
#include <optional>

#include "all/battle_rules.h"
#include "vh2/game_settings.h"
#include "vh2/upgrades.h"

namespace {

// An upgrade record as the shared systems read it.
zcore::Value upgrade_value(const UpgradeRecord& u) {
  zcore::Value v = zcore::Value::table();
  v.set("name", u.name);
  v.set("class", u.class_name);
  v.set("level", u.level);
  auto number = [&](const char* key, const std::optional<double>& x) {
    if (x) v.set(key, *x);
  };
  number("range_factor", u.range_factor);
  number("cost_reduction", u.cost_reduction);
  number("damage_factor", u.damage_factor);
  number("chance", u.chance);
  number("armor_increase", u.armor_increase);
  number("health_factor", u.health_factor);
  number("rally_range_factor", u.rally_range_factor);
  number("regen_factor", u.regen_factor);
  number("respawn_reduction", u.respawn_reduction);
  number("regen_cooldown", u.regen_cooldown);
  number("cost_factor", u.cost_factor);
  number("cooldown_factor", u.cooldown_factor);
  number("cooldown_reduction", u.cooldown_reduction);
  number("damage_increase", u.damage_increase);
  number("spread_increase", u.spread_increase);
  if (!u.damage_factors.empty()) {
    zcore::Value f = zcore::Value::table();
    for (double x : u.damage_factors) f.push(x);
    v.set("damage_factors", f);
  }
  if (u.template_name) v.set("template_name", *u.template_name);
  return v;
}

// The speed factors last handed to the battle systems. The battle screen's debug keys nudge the
// factor of the current difficulty in the battle's rules; such a change is carried into the
// settings, which own it, so that the next battle start keeps it instead of undoing it.
std::optional<std::array<double, 3>>& installed_speed_factors() {
  static std::optional<std::array<double, 3>> f;
  return f;
}

void install(BattleRules& r, GameSettings& gs) {
  std::optional<std::array<double, 3>>& installed = installed_speed_factors();
  if (installed && r.difficulty_enemy_speed_factor != *installed) {
    gs.difficulty_enemy_speed_factor = r.difficulty_enemy_speed_factor;
  }
  installed = gs.difficulty_enemy_speed_factor;
  r.early_wave_reward_per_second = gs.early_wave_reward_per_second;
  r.endless_gems_for_wave = gs.endless_gems_for_wave;
  r.gems_per_level.assign(gs.gems_per_level.begin(), gs.gems_per_level.end());
  r.gems_factor_per_mode = gs.gems_factor_per_mode;
  r.difficulty_enemy_hp_max_factor = gs.difficulty_enemy_hp_max_factor;
  r.difficulty_enemy_speed_factor = gs.difficulty_enemy_speed_factor;
  r.difficulty_soldier_hp_max_factor = gs.difficulty_soldier_hp_max_factor;
  r.hero_xp_thresholds = gs.hero_xp_thresholds;
  r.hero_level_expected = gs.hero_level_expected;
  r.hero_level_expected_multipliers_below = gs.hero_level_expected_multipliers_below;
  r.hero_level_expected_multipliers_above = gs.hero_level_expected_multipliers_above;
  r.hero_xp_gain_per_difficulty_mode = gs.hero_xp_gain_per_difficulty_mode;
  r.set_upgrade_levels = [](const zcore::Value& levels) { upgrades.set_levels(levels); };
  r.patch_upgrades = [](std::optional<int> max_level) { upgrades.patch_templates(max_level); };
  r.get_upgrade = [](const std::string& name) {
    const UpgradeRecord* u = upgrades.get_upgrade(name);
    return u ? upgrade_value(*u) : zcore::Value();
  };
}

// The settings can change while the game runs (gem shares of the advert-funded variant), so
// they are read again at every battle start.
const bool installed = [] {
  battle_rules().refresh = [](BattleRules& r) { install(r, GS()); };
  return true;
}();

}  // namespace
