// The mega spawner: the spawn file a stage gives it, its spawn data (from that file or set by
// whoever creates it), the wave the stage plays by hand, and the level editor's arrows.
// A component of the entity's set: e.get<MegaSpawner>(), or "mega_spawner" by name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/fwd.h"
#include "all/components/types.h"

#define MEGA_SPAWNER_FIELDS(F)                                                             \
  F(std::optional<std::string>, load_file)                                                 \
  F(zcore::Value, manual_wave)                                                             \
  /* point id -> {from, to, path}; group id -> point ids (or spawner names); pack id -> */ \
  /* rows; wave key -> rows, for the battle's level mode */                                \
  F(DeepValue, spawner_points)                                                             \
  F(DeepValue, spawner_groups)                                                             \
  F(DeepValue, spawner_packs)                                                              \
  F(DeepValue, spawner_waves)                                                              \
  /* the level editor's arrows, one for each point with both ends */                       \
  F(std::vector<EntityPtr>, arrows)
struct MegaSpawner {
  MEGA_SPAWNER_FIELDS(VH_MEMBER)
  VH_REFLECTED(MegaSpawner)
};
