// Two desert set pieces that need no stage script. The sniper: a tusken who, at an interval drawn
// once for him, fires one shot into a melee fight inside a fixed zone of the battlefield, most
// often at the enemy a soldier fights. The mermaid: she surfaces now and then, and a tap while she
// shows awards an achievement.
#pragma once

#include <optional>
#include <string>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// The tusken's shot ("sniper_shot" by name); `target_center` is the zone's centre, which the
// stage sets.
#define SNIPER_SHOT_FIELDS(F)   \
  F(std::string, bullet)        \
  F(double, cooldown_min, 10)   \
  F(double, cooldown_max, 20)   \
  F(double, max_range, 350)     \
  F(double, shoot_time, 0)      \
  F(Point, bullet_start_offset) \
  F(std::optional<Point>, target_center)
struct SniperShot {
  SNIPER_SHOT_FIELDS(VH_MEMBER)
  VH_REFLECTED(SniperShot)
};

namespace vh2_scripts {
// Registers "sniper_shot" (at every template load, before the templates that use it).
void register_tusken_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::decal_tusken {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
// The target of one shot: the first fighting soldier of the zone in the entity table's order,
// and with probability 0.7 the enemy it fights, else that soldier (also when its enemy is dead
// or gone). Null when no soldier of the zone fights.
EntityPtr pick_target(const Store* store, const Entity* self);
}  // namespace scripts::decal_tusken

namespace scripts::decal_mermaid {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
