// The sand worm of the desert: a hazard that lies hidden under the sand, every cycle burrows up
// under the most crowded fight near the road, announces itself with moving dirt for the length of
// its warning and then swallows every ground unit on that spot, soldiers and enemies alike. The
// stage inserts one worm anywhere: it moves itself to each strike point.
#pragma once

#include <optional>

#include "all/components/attack.h"
#include "all/components/script.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"
#include "lib/zcore/vector.h"

// The worm's bite ("sand_worm" by name): its `cooldown` is one whole cycle (half spent waiting,
// half searching), `hit_time` the warning's length, `max_range` both the crowd it counts around a
// fighter and the spot it swallows, its vis fields the units it may eat.
#define SAND_WORM_FIELDS(F) F(Attack, area_attack)
struct SandWorm {
  SAND_WORM_FIELDS(VH_MEMBER)
  VH_REFLECTED(SandWorm)
};

namespace vh2_scripts {
// Registers "sand_worm" (at every template load, before the templates that use it).
void register_sand_worm_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::sand_worm {

zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

// The unit the next bite aims at: of the fighting soldiers near a road, the one with the most
// fighting soldiers within `max_range` (the first in the entity table's order on a tie); with
// none fighting, any soldier near a road but a mercenary, drawn at random. Null when there is
// nobody to aim at.
EntityPtr pick_target(const Store* store, const Attack& bite);

// Where a bite at the target lands: the nearest node of the nearest path, on its centre line.
// Nothing when no path has a node.
std::optional<zcore::Point> strike_point(const Entity& target);

}  // namespace scripts::sand_worm
