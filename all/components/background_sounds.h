// The ambient sound players: the sounds they pick from and the delay between two.
// A component of the entity's set: e.get<BackgroundSounds>(), or "background_sounds" by name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/types.h"

#define BACKGROUND_SOUNDS_FIELDS(F)   \
  F(std::optional<double>, min_delay) \
  F(std::optional<double>, max_delay) \
  F(std::optional<std::vector<std::string>>, sounds)
struct BackgroundSounds {
  BACKGROUND_SOUNDS_FIELDS(VH_MEMBER)
  VH_REFLECTED(BackgroundSounds)
};
