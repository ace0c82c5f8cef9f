// The mega spawner: the spawn file a stage gives it, and the wave the editor plays by hand.
// A component of the entity's set: e.get<MegaSpawner>(), or "mega_spawner" by name.
#pragma once

#include <optional>
#include <string>

#include "all/components/types.h"

#define MEGA_SPAWNER_FIELDS(F)             \
  F(std::optional<std::string>, load_file) \
  F(zcore::Value, manual_wave)
struct MegaSpawner {
  MEGA_SPAWNER_FIELDS(VH_MEMBER)
  VH_REFLECTED(MegaSpawner)
};
