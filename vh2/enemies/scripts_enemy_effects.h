// Effects that enemies of every region cast, with behaviour of their own:
//   "scripts.bluegale_clouds.insert" / ".update"  a storm of clouds that heal enemies and hurt
//                                                  soldiers beneath them;
//   "scripts.aura_damage_sprint.insert" / ".update" / ".remove"  its owner runs faster the more
//                                                  hit points it has lost;
//   "scripts.blazefang_explosion.update"           a dying enemy's blast on the soldiers around.
// Updates are coroutines resumed once per tick (tick time). The components below are the fields
// these scripts own, in the entity's set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

using TemplateNames = std::vector<std::string>;
// The storm: how many cloud points (the centre included), the distance step between their
// rings, and templates made where it is cast. "storm_clouds" by name.
#define STORM_CLOUDS_FIELDS(F)     \
  F(int, clouds_count, 6)          \
  F(double, clouds_min_radius, 35) \
  F(double, clouds_max_radius, 55) \
  F(TemplateNames, spawn_on_insert)
struct StormClouds {
  STORM_CLOUDS_FIELDS(VH_MEMBER)
  VH_REFLECTED(StormClouds)
};

// On the owner of a damage sprint: how much of its lost share of hit points it gains in speed.
// "damage_sprint" by name; the field also answers at the entity's root.
#define DAMAGE_SPRINT_FIELDS(F) F(std::optional<double>, damage_sprint_factor)
struct DamageSprint {
  DAMAGE_SPRINT_FIELDS(VH_MEMBER)
  VH_REFLECTED(DamageSprint)
};

// On the sprint aura: the factor it applied last and the hit points it applied it for.
// "damage_sprint_state" by name.
#define DAMAGE_SPRINT_STATE_FIELDS(F) \
  F(double, last_sprint_factor, 1)    \
  F(std::optional<double>, last_sprint_hp)
struct DamageSprintState {
  DAMAGE_SPRINT_STATE_FIELDS(VH_MEMBER)
  VH_REFLECTED(DamageSprintState)
};

namespace vh2_scripts {
// Registers the components above (again at every template load: a repeat is no change).
void register_effect_components(EntityDb& db);
// The storm's cloud points around `centre`: the centre, then points at growing angle steps of
// a third to two thirds of a half turn, a ring further out (by a new draw between the radii)
// each time the angle passes a full turn, vertical distances times 0.7.
std::vector<Point> storm_cloud_points(Point centre, int count, double min_radius,
                                      double max_radius);
}  // namespace vh2_scripts

namespace scripts::bluegale_clouds {
// Stamps the storm and makes its spawn_on_insert templates; always lets it in.
bool insert(Entity* self, Store* store, MainScript* script);
// Puts a heal and a damage aura under every cloud point and the clouds over them, one point
// every 0.15 s, plays its ambience for the storm's duration and then removes itself.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::bluegale_clouds

namespace scripts::aura_damage_sprint {
// Refuses an owner that is missing, dead, cannot move or has no damage_sprint_factor.
bool insert(Entity* self, Store* store, MainScript* script);
// Whenever the owner's hit points change, sets its speed by the share it has lost.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
// Takes the sprint off the owner's speed.
bool remove(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::aura_damage_sprint

namespace scripts::blazefang_explosion {
// Damages every living soldier within its radius once and removes itself.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::blazefang_explosion
