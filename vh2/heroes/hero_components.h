// Fields that single heroes of this game own, held in small components of the entity's set:
// the vampiress's flight to far rally points ("fly_to") and the frigate mine's trigger
// ("mine"). Typed access: e.get<FlyTo>(), e.get<MineTrigger>().
#pragma once

#include <optional>
#include <string>

#include "all/components/types.h"

class EntityDb;

// A hero that flies to rally points farther than `min_distance`: its sprite prefix and top
// speed while flying.
#define FLY_TO_FIELDS(F)                          \
  F(double, min_distance, 0)                      \
  F(std::optional<std::string>, animation_prefix) \
  F(std::optional<double>, max_speed_bat)
struct FlyTo {
  FLY_TO_FIELDS(VH_MEMBER)
  VH_REFLECTED(FlyTo)
};

// A mine lying in wait: a ground enemy this near sets it off.
#define MINE_TRIGGER_FIELDS(F) F(double, trigger_radius, 0)
struct MineTrigger {
  MINE_TRIGGER_FIELDS(VH_MEMBER)
  VH_REFLECTED(MineTrigger)
};

namespace vh2_templates {

// Registers the components above (once per run) and gives the registry their defaults; the
// hero templates call it before they add them.
void register_hero_components(EntityDb& E);

}  // namespace vh2_templates
