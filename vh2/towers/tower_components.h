// The settings of the crossbow tower that no shared component holds: its critical shots, its
// barrage and its eagle ("crossbow" by name).
#pragma once

#include <string>
#include <vector>

#include "all/components/types.h"
#include "all/entity_db.h"
#include "constants.h"

#define CROSSBOW_FIELDS(F)                                                        \
  /* a normal arrow is critical with critical_chance + inc x eagle level */       \
  F(double, critical_chance, 0.1)                                                 \
  F(double, critical_chance_inc, 0.05)                                            \
  /* the barrage: shots + inc x level bolts, cycle_time apart, each hopping to */ \
  /* the foremost enemy within near_range of the last one aimed at */             \
  F(int, shots, 4)                                                                \
  F(int, shots_inc, 2)                                                            \
  F(double, cycle_time, 3 / FPS)                                                  \
  F(double, near_range, 64)                                                       \
  /* the eagle: its flights, and the towers it never buffs nor marks */           \
  F(double, fly_cooldown, 10)                                                     \
  F(std::vector<std::string>, excluded_templates)                                 \
  /* the preview marks shown while the eagle button is selected (ids) */          \
  F(std::vector<int>, eagle_previews)
struct Crossbow {
  CROSSBOW_FIELDS(VH_MEMBER)
  VH_REFLECTED(Crossbow)
};

namespace vh2_towers {
// Registers the kinds above and their defaults in `db` (again at every load: no change).
void register_components(EntityDb& db);
}  // namespace vh2_towers
