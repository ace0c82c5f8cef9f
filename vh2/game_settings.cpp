/*
 * Holds the game's balance numbers in one table, built on first use and shared through GS(). The
 * lookups turn a difficulty, mode, level or experience total into a number from that table, and
 * settle what out-of-range input gives. Gem factors can be rescaled while the game runs; a reset
 * throws the table away and builds it afresh, which also drops that scaling.
 */
#include "vh2/game_settings.h"

#include <algorithm>
#include <memory>

#include "constants.h"
#include "globals.h"

namespace {

// Empty until GS() or a reset fills it; both go through here, so they share one pointer.
std::unique_ptr<GameSettings>& instance() {
  static std::unique_ptr<GameSettings> gs;
  return gs;
}

}  // namespace

GameSettings make_game_settings() {
  GameSettings gs;
  gs.gameplay_tips_count = 30;
  gs.early_wave_reward_per_second = 1;
  gs.max_stars = 110;
  gs.difficulty_enemy_hp_max_factor = {0.7, 0.8, 1};
  gs.difficulty_enemy_speed_factor = {1, 1, 1};
  gs.main_campaign_levels = 15;
  gs.last_level = 22;
  gs.endless_levels_count = 2;
  // The ranges follow on without gaps from stage 1 to 22; a lone number is a range of one stage.
  // Keep the end in step with last_level.
  gs.level_ranges = {{{1, 15}}, {{16, 18}}, {{19, 21}}, {{22}}};
  gs.default_hero = "hero_alric";
  // Total experience needed for levels 2 to 10, in ascending order, which the level search relies
  // on. Nine thresholds make ten levels, so skill_points_for_hero_level needs ten entries.
  gs.hero_xp_thresholds = {1300, 5300, 11300, 19300, 31800, 46800, 64300, 88300, 115300};
  const int expected[] = {1, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 9, 9, 10, 10, 8, 9, 10, 8, 9, 10, 10};
  // Stages count from 1 and the array from 0: expected[9] is 7, the hero level expected at stage
  // 10.
  for (int i = 0; i < 22; ++i) gs.hero_level_expected[i + 1] = expected[i];
  gs.hero_level_expected[81] = 1;
  gs.hero_level_expected[82] = 1;
  gs.hero_level_expected_multipliers_below = {1, 2};
  gs.hero_level_expected_multipliers_above = {0.5, 0.25};
  gs.hero_xp_gain_per_difficulty_mode = {
      {DIFFICULTY_EASY, 2.2}, {DIFFICULTY_NORMAL, 1.9}, {DIFFICULTY_HARD, 1}};
  gs.skill_points_for_hero_level = {0, 3, 6, 10, 13, 16, 20, 23, 26, 30};
  gs.endless_gems_for_wave = 1;
  gs.gems_factor_per_mode = {0.8, 0.48, 0.48};
  gs.gems_per_level = {100, 150, 200, 250, 250, 300, 300, 300, 400, 400, 400};
  gs.gems_per_level.resize(26, 500);  // stages 12 to 26
  gs.max_difficulty = 3;

  static const char* const enemies[] = {
      "enemy_bouncer",
      "enemy_desert_raider",
      "enemy_desert_archer",
      "enemy_desert_wolf_small",
      "enemy_desert_wolf",
      "enemy_immortal",
      "enemy_fallen",
      "enemy_executioner",
      "enemy_scorpion",
      "enemy_wasp",
      "enemy_wasp_queen",
      "enemy_tremor",
      "enemy_munra",
      "enemy_jungle_spider_small",
      "enemy_jungle_spider_big",
      "enemy_cannibal",
      "enemy_hunter",
      "enemy_shaman_priest",
      "enemy_shaman_shield",
      "enemy_shaman_magic",
      "enemy_shaman_necro",
      "enemy_cannibal_zombie",
      "enemy_gorilla",
      "enemy_savage_bird_rider",
      "enemy_alien_breeder",
      "enemy_alien_reaper",
      "enemy_razorwing",
      "enemy_quetzal",
      "enemy_broodguard",
      "enemy_myrmidon",
      "enemy_blazefang",
      "enemy_nightscale",
      "enemy_darter",
      "enemy_brute",
      "enemy_savant",
      "enemy_efreeti_small",
      "eb_efreeti",
      "enemy_gorilla_small",
      "eb_gorilla",
      "enemy_umbra_minion",
      "eb_umbra",
      "enemy_greenfin",
      "enemy_deviltide",
      "enemy_redspine",
      "enemy_blacksurge",
      "enemy_bluegale",
      "enemy_bloodshell",
      "eb_leviathan",
      "enemy_halloween_zombie",
      "enemy_ghoul",
      "enemy_bat",
      "enemy_werewolf",
      "enemy_abomination",
      "enemy_lycan",
      "enemy_ghost",
      "enemy_phantom_warrior",
      "enemy_elvira",
      "eb_dracula",
      "enemy_sniper",
      "eb_saurian_king",
  };
  for (const char* name : enemies) {
    GameSettings::EncyclopediaEnemy e;
    e.name = name;
    gs.encyclopedia_enemies.push_back(std::move(e));
  }
  gs.encyclopedia_enemies.front().always_shown = true;

  // Entries meant for another target are dropped, from the end so the order holds.
  auto& list = gs.encyclopedia_enemies;
  // Going backwards, an erase shifts only entries already checked. The test lowers i before the
  // body uses it, so an empty list ends at once without the unsigned index wrapping.
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i].target && *list[i].target != VH_TARGET) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return gs;
}

GameSettings& GS() {
  auto& gs = instance();
  if (!gs) gs = std::make_unique<GameSettings>(make_game_settings());
  return *gs;
}

// References taken from GS() before this call dangle afterwards, so callers ask again.
void reset_game_settings() {
  instance() = std::make_unique<GameSettings>(make_game_settings());
}

// Difficulty counts from 1 and is clamped: 0 reads the first entry and 5 the third.
double GameSettings::by_difficulty(const std::array<double, 3>& list, int difficulty) {
  return list[static_cast<size_t>(std::clamp(difficulty, 1, 3) - 1)];
}

double GameSettings::gems_factor(int mode) const {
  // A mode outside the list gives a factor of 0, not a neutral 1.
  if (mode < 1 || mode > static_cast<int>(gems_factor_per_mode.size())) return 0;
  return gems_factor_per_mode[static_cast<size_t>(mode - 1)];
}

int GameSettings::hero_level_for_xp(double xp) const {
  for (size_t i = 0; i < hero_xp_thresholds.size(); ++i) {
    // The comparison is strict, so reaching a threshold exactly grants the level: 1299 gives level
    // 1, 1300 gives level 2, and 115300 or more gives level 10.
    if (hero_xp_thresholds[i] > xp) return static_cast<int>(i) + 1;
  }
  return static_cast<int>(hero_xp_thresholds.size()) + 1;
}

double GameSettings::xp_for_hero_level(int level) const {
  if (level <= 1 || hero_xp_thresholds.empty()) return 0;
  // Level n starts at threshold n - 2, hence the two subtractions: level 2 reads 1300. Levels past
  // the last are capped, so 15 returns 115300 as level 10 does.
  const size_t i = std::min(static_cast<size_t>(level - 1), hero_xp_thresholds.size());
  return hero_xp_thresholds[i - 1];
}

// Speeds up a hero who is behind the stage's expected level and slows one who is ahead, then
// scales by difficulty. Stage 10 expects level 7: on normal, a level 5 hero gets 2 * 1.9 = 3.8,
// and a level 9 hero 0.25 * 1.9 = 0.475. A stage or difficulty missing from its table contributes
// a factor of 1.
double GameSettings::hero_xp_multiplier(int stage, int hero_level, int difficulty) const {
  double m = 1;
  if (auto it = hero_level_expected.find(stage); it != hero_level_expected.end()) {
    const int below = it->second - hero_level;
    if (below >= 2) {
      m = hero_level_expected_multipliers_below[1];
    } else if (below == 1) {
      m = hero_level_expected_multipliers_below[0];
    } else if (below == -1) {
      m = hero_level_expected_multipliers_above[0];
    } else if (below <= -2) {
      m = hero_level_expected_multipliers_above[1];
    }
  }
  if (auto it = hero_xp_gain_per_difficulty_mode.find(difficulty);
      it != hero_xp_gain_per_difficulty_mode.end()) {
    m *= it->second;
  }
  return m;
}

void GameSettings::apply_gems_factors(const std::vector<double>& remote_factors) {
  // The first call saves the unscaled factors and later ones start from them, so scaling does not
  // pile up: applying 2 twice to 0.8 gives 1.6 both times.
  if (!gems_factor_per_mode_original) gems_factor_per_mode_original = gems_factor_per_mode;
  std::vector<double> scaled = *gems_factor_per_mode_original;
  // Modes beyond a short remote list keep their original factor, and surplus remote entries are
  // ignored; an empty list therefore restores the originals.
  for (size_t i = 0; i < scaled.size() && i < remote_factors.size(); ++i) {
    scaled[i] = remote_factors[i] * (*gems_factor_per_mode_original)[i];
  }
  gems_factor_per_mode = std::move(scaled);
}
