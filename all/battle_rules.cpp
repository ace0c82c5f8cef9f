#include "all/battle_rules.h"

#include <cmath>

BattleRules& battle_rules() {
  static BattleRules rules;
  return rules;
}

int BattleRules::gems_per_wave(int stage, int mode, int waves_count) const {
  // A table without wave records has nobody to carry gems (and nothing to divide by).
  if (waves_count <= 0) return 0;
  if (stage < 1 || stage > static_cast<int>(gems_per_level.size())) return 0;
  if (mode < 1 || mode > static_cast<int>(gems_factor_per_mode.size())) return 0;
  const double gems = gems_per_level[static_cast<size_t>(stage - 1)] *
                      gems_factor_per_mode[static_cast<size_t>(mode - 1)];
  return static_cast<int>(std::floor(gems / waves_count));
}
