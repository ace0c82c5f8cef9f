// This game's gameplay constants: the economy of gems and early waves, the difficulty factors,
// the hero experience curve, the campaign's stage ranges, the default hero and the
// encyclopedia's enemy list.
//
// One table for the whole run (`GS()`), built at its first use and shared by every reader. Two
// writers change it while the game runs: the advert-funded variant rescales the gem shares per
// mode, and the debug keys nudge the enemy speed factor of the current difficulty. The numbers
// that the shared battle systems read are the family's record, which this table extends, so
// the game module hands the shared code this very table.
//
// Per-difficulty lists hold easy, normal, hard; per-mode lists campaign, heroic, iron; both
// are read with the battle's difficulty or mode through `by_difficulty` and `by_mode`.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "all/game_module.h"

struct GameSettings : GameNumbers {
  // A campaign unlock chain: {first, last} inclusive, {only}, or with `list` an explicit list
  // of stage indices.
  struct LevelRange {
    std::vector<int> stages;
    bool list = false;
  };
  struct EncyclopediaEnemy {
    std::string name;
    bool always_shown = false;
    // An entry for another target is dropped when the table is built.
    std::optional<std::string> target;
  };

  int gameplay_tips_count = 0;
  int max_stars = 0;
  int main_campaign_levels = 0;
  int last_level = 0;
  int endless_levels_count = 0;
  std::vector<LevelRange> level_ranges;
  std::string default_hero;
  // Skill points in total at hero levels 1 to 10.
  std::vector<int> skill_points_for_hero_level;
  // The unscaled shares, kept the first time the advert-funded variant rescales them.
  std::optional<std::vector<double>> gems_factor_per_mode_original;
  std::vector<EncyclopediaEnemy> encyclopedia_enemies;
  // Unset in this game: heroes keep their experience.
  std::optional<bool> hero_xp_ephemeral;
  int max_difficulty = 0;

  // The entry of a per-difficulty or per-mode list (1-based), clamped into the list.
  static double by_difficulty(const std::array<double, 3>& list, int difficulty);
  double gems_factor(int mode) const;

  // Hero level 1..10 of an amount of experience.
  int hero_level_for_xp(double xp) const;
  // The experience that hero level L starts at (0 for level 1).
  double xp_for_hero_level(int level) const;
  // The experience multiplier of a hero of `hero_level` on `stage` at `difficulty`: the
  // distance to the stage's expected level, then the difficulty's gain.
  double hero_xp_multiplier(int stage, int hero_level, int difficulty) const;
  // Rescales the gem shares by remote factors (advert-funded variant): entry i becomes remote
  // factor i times the unscaled entry i; entries without a remote factor keep the unscaled one.
  void apply_gems_factors(const std::vector<double>& remote_factors);
};

// The shared table, built at first use.
GameSettings& GS();
// Builds the table afresh (tests, and a run that must drop the writers' changes).
void reset_game_settings();
// The table as this game defines it.
GameSettings make_game_settings();
