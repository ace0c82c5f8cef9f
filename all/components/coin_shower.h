// The coin shower effect: how many coins jump out, how often, as which effect, and the range of
// their flight times and sideways offsets.
// A component of the entity's set: e.get<CoinShower>(), or "coin_shower" by name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/types.h"

#define COIN_SHOWER_FIELDS(F)                            \
  F(std::optional<int>, coin_count)                      \
  F(std::optional<double>, coin_delay)                   \
  F(std::optional<std::string>, coin_fx)                 \
  F(std::optional<std::vector<double>>, coin_tween_time) \
  F(std::optional<std::vector<double>>, coin_tween_x_offset)
struct CoinShower {
  COIN_SHOWER_FIELDS(VH_MEMBER)
  VH_REFLECTED(CoinShower)
};
