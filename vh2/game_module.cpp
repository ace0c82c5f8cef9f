/*
 * Adapts this game's settings, upgrades, templates and scripts to the interface that the shared
 * code calls. Most methods forward to one owner: the settings table, the upgrade tree or a
 * registration function. Rules and tower lines are instead rebuilt as plain values at each call,
 * so a caller holds a copy that later changes to the settings do not reach. The object is one
 * shared instance, which keeps the upgrade levels between calls.
 */
#include "vh2/game_module.h"

#include "all/achievements.h"
#include "vh2/achievement_triggers.h"
#include "vh2/achievements_data.h"
#include "vh2/game_scripts.h"
#include "vh2/game_settings.h"
#include "vh2/power_aliases.h"
#include "vh2/slot_template.h"
#include "vh2/stages/stages.h"
#include "vh2/templates.h"
#include "vh2/towers/tower_lines.h"
#include "vh2/upgrades.h"

// The reference lasts only until the next reset, which destroys the table it points into.
GameNumbers& Vh2Game::numbers() {
  // Asked at every use: a reset of the settings builds a new table.
  return GS();
}

void Vh2Game::apply_gems_factors(const std::vector<double>& factors) {
  GS().apply_gems_factors(factors);
}

void Vh2Game::set_upgrade_levels(const zcore::Value& levels) {
  upgrades.set_levels(levels);
}

// Works from the levels held in the upgrade tree, so set_upgrade_levels comes before this when the
// levels have changed.
void Vh2Game::patch_upgrades(std::optional<int> max_level) {
  upgrades.patch_templates(max_level);
}

const UpgradeRecord* Vh2Game::get_upgrade(std::string_view name) const {
  return upgrades.get_upgrade(name);
}

uint64_t Vh2Game::upgrades_stamp() const {
  return upgrades.stamp();
}

const std::map<std::string, UpgradeRecord, std::less<>>& Vh2Game::upgrade_list() const {
  return Upgrades::list();
}

std::vector<std::string> Vh2Game::upgrade_classes() const {
  return {Upgrades::display_order.begin(), Upgrades::display_order.end()};
}

// Flattens each line into its build entry, the levels at index 1 and 2, and the two advanced
// towers; the level at index 0 is not passed on.
std::vector<TowerLine> Vh2Game::tower_lines() const {
  std::vector<TowerLine> out;
  for (const towers::Line& l : towers::LINES)
    out.push_back({l.build, l.levels[1], l.levels[2], l.advanced[0], l.advanced[1]});
  return out;
}

std::string Vh2Game::default_hero() const {
  return GS().default_hero;
}

std::vector<int> Vh2Game::skill_points_for_hero_level() const {
  return GS().skill_points_for_hero_level;
}

std::optional<int> Vh2Game::hero_level_for_xp(double xp) const {
  return GS().hero_level_for_xp(xp);
}

// Copies field by field because the shared code has its own range type: each settings range
// becomes a pair of its stages and its list flag, in the same order.
CampaignRules Vh2Game::campaign_rules() const {
  const GameSettings& gs = GS();
  CampaignRules r;
  for (const auto& range : gs.level_ranges) r.level_ranges.push_back({range.stages, range.list});
  r.main_campaign_levels = gs.main_campaign_levels;
  r.last_level = gs.last_level;
  r.max_stars = gs.max_stars;
  return r;
}

EncyclopediaRules Vh2Game::encyclopedia_rules() const {
  const GameSettings& gs = GS();
  EncyclopediaRules r;
  for (const auto& e : gs.encyclopedia_enemies) r.enemies.push_back({e.name, e.always_shown});
  r.tips_count = gs.gameplay_tips_count;
  return r;
}

std::optional<zcore::Value> Vh2Game::slot_template() {
  return slot_template::load();
}

std::vector<AchievementRow> Vh2Game::achievement_rows() {
  return achievements_data::load();
}

void Vh2Game::register_achievement_triggers(Achievements& a) {
  achievements_handlers.register_handlers(a);
}

void Vh2Game::register_scripts() {
  game_scripts::register_all();
}

void Vh2Game::register_stages() {
  vh2_stages::register_all();
}

void Vh2Game::register_templates(EntityDb& db) {
  vh2_templates::register_all(db);
  // The aliases come last: they name the powers as the templates before them left them.
  register_power_aliases(db);
}

// Built at the first call and kept until the program ends, so the returned reference can be
// stored.
Vh2Game& vh2_game() {
  static Vh2Game game;
  return game;
}
