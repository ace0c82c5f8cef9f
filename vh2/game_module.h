// This game as the family's shared code sees it: its settings, its upgrade tree, its heroes,
// the slot template, the achievement table and its triggers, and its templates. Start-up, the
// battle set-up and the tools install it explicitly (install_game_module(&vh2_game())); a tool
// that adds content of its own extends it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "all/game_module.h"
#include "lib/zcore/value.h"

class Vh2Game : public GameModule {
 public:
  // The settings table itself (GS()).
  GameNumbers& numbers() override;
  void apply_gems_factors(const std::vector<double>& factors) override;

  void set_upgrade_levels(const zcore::Value& levels) override;
  void patch_upgrades(std::optional<int> max_level) override;
  const UpgradeRecord* get_upgrade(std::string_view name) const override;
  uint64_t upgrades_stamp() const override;
  const std::map<std::string, UpgradeRecord, std::less<>>& upgrade_list() const override;
  std::vector<std::string> upgrade_classes() const override;

  std::string default_hero() const override;
  std::optional<int> hero_level_for_xp(double xp) const override;
  std::vector<int> skill_points_for_hero_level() const override;
  CampaignRules campaign_rules() const override;
  EncyclopediaRules encyclopedia_rules() const override;
  std::vector<TowerLine> tower_lines() const override;

  std::optional<zcore::Value> slot_template() override;
  std::vector<AchievementRow> achievement_rows() override;
  void register_achievement_triggers(Achievements& a) override;

  void register_scripts() override;
  void register_stages() override;
  void register_templates(EntityDb& db) override;
};

// The game for the whole run.
Vh2Game& vh2_game();
