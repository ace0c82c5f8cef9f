// A small game for the tests of the shared code: the numbers, upgrades, hero rules, slot
// template, achievement table, scripts, templates and battle-start hooks that a test chooses,
// installed while the object lives. Every hook left empty behaves as the family without a game.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "all/achievements.h"
#include "all/game_module.h"
#include "lib/zcore/value.h"

namespace game_module_test {

// Installs a game while the object lives; the game installed before comes back after.
class InstalledGame {
 public:
  explicit InstalledGame(GameModule& game) : previous_(installed_game_module()) {
    install_game_module(&game);
  }
  ~InstalledGame() { install_game_module(previous_); }
  InstalledGame(const InstalledGame&) = delete;
  InstalledGame& operator=(const InstalledGame&) = delete;

 private:
  GameModule* previous_;
};

class FakeGame : public GameModule {
 public:
  GameNumbers& numbers() override { return rules; }
  void apply_gems_factors(const std::vector<double>& factors) override {
    gems_factors.push_back(factors);
  }

  void set_upgrade_levels(const zcore::Value& levels) override {
    if (on_upgrade_levels) on_upgrade_levels(levels);
  }
  void patch_upgrades(std::optional<int> max_level) override {
    if (on_patch_upgrades) on_patch_upgrades(max_level);
  }
  const UpgradeRecord* get_upgrade(std::string_view name) const override {
    auto it = granted.find(name);
    return it == granted.end() ? nullptr : &it->second;
  }

  const std::map<std::string, UpgradeRecord, std::less<>>& upgrade_list() const override {
    return tree;
  }
  std::vector<std::string> upgrade_classes() const override { return tree_classes; }

  std::string default_hero() const override { return hero; }
  CampaignRules campaign_rules() const override { return campaign; }
  EncyclopediaRules encyclopedia_rules() const override { return encyclopedia; }
  std::vector<TowerLine> tower_lines() const override { return lines; }
  std::optional<int> hero_level_for_xp(double xp) const override {
    return level_for_xp ? std::optional<int>(level_for_xp(xp)) : std::nullopt;
  }

  std::optional<zcore::Value> slot_template() override { return slot; }
  std::vector<AchievementRow> achievement_rows() override { return achievements; }
  void register_achievement_triggers(Achievements& a) override {
    if (on_triggers) on_triggers(a);
  }

  void register_scripts() override {
    if (scripts) scripts();
  }
  void register_templates(EntityDb& db) override {
    if (templates) templates(db);
  }
  void load_animations() override {
    on_load_animations ? on_load_animations() : GameModule::load_animations();
  }
  void load_templates() override {
    on_load_templates ? on_load_templates() : GameModule::load_templates();
  }
  double now() const override { return clock ? clock() : GameModule::now(); }

  GameNumbers rules;
  // Each rescaling of the gem shares asked for, in order.
  std::vector<std::vector<double>> gems_factors;
  std::vector<TowerLine> lines;
  CampaignRules campaign;
  EncyclopediaRules encyclopedia;
  // The upgrades this battle grants, by name.
  std::map<std::string, UpgradeRecord, std::less<>> granted;
  // The tree the world map sells (empty: none) and its classes in order.
  std::map<std::string, UpgradeRecord, std::less<>> tree;
  std::vector<std::string> tree_classes;
  std::string hero;
  std::function<int(double xp)> level_for_xp;
  std::optional<zcore::Value> slot;
  std::vector<AchievementRow> achievements;
  std::function<void(Achievements&)> on_triggers;
  // The game's own scripts and templates, registered by every load after the family's.
  void (*scripts)() = nullptr;
  void (*templates)(EntityDb& db) = nullptr;
  std::function<void(const zcore::Value& levels)> on_upgrade_levels;
  std::function<void(std::optional<int> max_level)> on_patch_upgrades;
  std::function<void()> on_load_animations;
  std::function<void()> on_load_templates;
  std::function<double()> clock;

 private:
  InstalledGame installed_{*this};
};

}  // namespace game_module_test
