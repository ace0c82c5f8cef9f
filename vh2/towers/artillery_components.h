// The settings and state of the engineer line's advanced towers and the neptune tower that no
// shared component holds: the mech's missile launch and burst growth ("mecha"), the
// earthquake tower's ring of effect points ("dwaarp") and the neptune ray's damage by level
// and area ("neptune_ray").
#pragma once

#include <optional>
#include <vector>

#include "all/components/types.h"
#include "all/entity_db.h"

#define MECHA_FIELDS(F)                                                              \
  /* every missile of a battle leaves along this vector (x mirrored facing left): */ \
  /* drawn from the battle's generator at its first missile, kept on the template */ \
  F(std::optional<Point>, launch_vector)                                             \
  /* missiles per burst added by each missile level */                               \
  F(int, burst_inc, 2)                                                               \
  /* the tower that sent it out */                                                   \
  F(std::optional<int>, owner_id)
struct Mecha {
  MECHA_FIELDS(VH_MEMBER)
  VH_REFLECTED(Mecha)
};

#define DWAARP_FIELDS(F)                                                  \
  /* the kept ring points, and the terrain bits of the cell under each */ \
  F(std::vector<Point>, fx_points)                                        \
  F(std::vector<int>, fx_terrains)
struct Dwaarp {
  DWAARP_FIELDS(VH_MEMBER)
  VH_REFLECTED(Dwaarp)
};

#define NEPTUNE_RAY_FIELDS(F)                                                   \
  /* the damage bounds by ray level 1 to 3 */                                   \
  F(std::vector<double>, damage_min_levels)                                     \
  F(std::vector<double>, damage_max_levels)                                     \
  /* the area around the target point a large unit's hit rectangle must meet */ \
  F(std::optional<Rect>, damage_rect)
struct NeptuneRay {
  NEPTUNE_RAY_FIELDS(VH_MEMBER)
  VH_REFLECTED(NeptuneRay)
};

namespace vh2_towers {
// Registers the kinds above and their defaults in `db` (again at every load: no change).
void register_artillery_components(EntityDb& db);
}  // namespace vh2_towers
