// What the shared battle systems need of the game that uses them: its economy and difficulty
// numbers, its upgrade tree, and how a battle loads its animations and templates.
//
// The shared code cannot see the game's own modules (they are built above it), so the game
// fills this record once at start-up (vh2/battle_rules.cpp) and tests fill it with their own
// numbers. Every hook may be left empty: a battle without an upgrade tree patches nothing.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/zcore/value.h"

struct BattleRules {
  // Gold per second still to wait when the player calls a wave early.
  double early_wave_reward_per_second = 1;
  // Gems an endless battle pays for every wave after the first, times the wave number less one.
  double endless_gems_for_wave = 1;
  // Gems of stage i (entry i, from 1) before the mode's share; the shares by mode (campaign,
  // heroic, iron).
  std::vector<double> gems_per_level;
  std::vector<double> gems_factor_per_mode;
  // Enemy hit points and speed by difficulty (easy, normal, hard).
  std::array<double, 3> difficulty_enemy_hp_max_factor{1, 1, 1};
  std::array<double, 3> difficulty_enemy_speed_factor{1, 1, 1};
  // Soldier hit points by difficulty: only the first game of the family scales them.
  std::optional<std::array<double, 3>> difficulty_soldier_hp_max_factor;
  // Entry i is the experience at which a hero reaches level i + 1.
  std::vector<double> hero_xp_thresholds;
  // How fast a hero learns: the level each stage is balanced for (stage index -> level; a
  // stage without an entry changes nothing), the factors for a hero one and two or more levels
  // below it and above it, and the factor of each difficulty (absent: 1).
  std::map<int, int> hero_level_expected;
  std::array<double, 2> hero_level_expected_multipliers_below{1, 2};
  std::array<double, 2> hero_level_expected_multipliers_above{0.5, 0.25};
  std::map<int, double> hero_xp_gain_per_difficulty_mode;

  // The upgrade tree: the bought levels by class, the template patch for a battle whose
  // upgrades count up to `max_level`, and the record of one upgrade when this battle grants it
  // (nil otherwise).
  std::function<void(const zcore::Value& levels)> set_upgrade_levels;
  std::function<void(std::optional<int> max_level)> patch_upgrades;
  std::function<zcore::Value(const std::string& name)> get_upgrade;

  // Loading the animation table and the templates at a battle start. Empty: the game's
  // animation database and the registered template modules.
  std::function<void()> load_animations;
  std::function<void()> load_templates;

  // Run at every battle start, before anything above is read: the game brings the numbers up
  // to date (its settings can change while it runs).
  std::function<void(BattleRules& rules)> refresh;

  // Seconds since the epoch (challenge completion stamps). Empty: the system clock.
  std::function<double()> now;

  // The gems each wave record of a stage and mode carries: the stage's gems times the mode's
  // share, shared out over the table's wave records and rounded down. A stage outside the gem
  // table, a mode without a share or a table without wave records gives 0.
  int gems_per_wave(int stage, int mode, int waves_count) const;
};

// The rules of this run (filled by the game, or by a test).
BattleRules& battle_rules();
