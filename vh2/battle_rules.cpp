// This game's numbers for the shared battle systems, taken from its game settings.
#include "all/battle_rules.h"
#include "vh2/game_settings.h"

namespace {

void install(BattleRules& r, const GameSettings& gs) {
  r.early_wave_reward_per_second = gs.early_wave_reward_per_second;
  r.endless_gems_for_wave = gs.endless_gems_for_wave;
  r.gems_per_level.assign(gs.gems_per_level.begin(), gs.gems_per_level.end());
  r.gems_factor_per_mode = gs.gems_factor_per_mode;
  r.difficulty_enemy_hp_max_factor = gs.difficulty_enemy_hp_max_factor;
  r.difficulty_enemy_speed_factor = gs.difficulty_enemy_speed_factor;
  r.difficulty_soldier_hp_max_factor = gs.difficulty_soldier_hp_max_factor;
  r.hero_xp_thresholds = gs.hero_xp_thresholds;
}

// The settings can change while the game runs (gem shares of the advert-funded variant, the
// debug keys' speed factors), so they are read again at every battle start.
const bool installed = [] {
  battle_rules().refresh = [](BattleRules& r) { install(r, GS()); };
  return true;
}();

}  // namespace
