// The sea enemies that do more than walk, swim and fight:
//   "scripts.enemy_blacksurge.update"  curses the towers around it and hides under the sand
//                                      when badly hurt;
//   "scripts.enemy_bluegale.update"    halts to fire its ray at soldiers and casts a storm of
//                                      clouds a little ahead on its path;
//   "scripts.enemy_deviltide_shark.update" / ".get_info"  swims its path and, on reaching the
//                                      shore, lets the deviltide it carries go.
// The updates are coroutines resumed once per tick (tick time) until the enemy's death or its
// own removal ends them. The components below are the fields these scripts own, in the
// entity's set.
#pragma once

#include <cstdint>
#include <string>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// The blacksurge's hiding: how often and how long, how far from the defend point it must be,
// how hurt, what it bans and how its pictures are named meanwhile, and the hit points it
// regains in the first seconds of it. "hidden" by name; `ts` is its clock.
#define BLACKSURGE_HIDDEN_FIELDS(F)                                              \
  F(double, cooldown, 20)                                                        \
  F(double, duration, 12)                                                        \
  F(int, nodeslimit, 20)                                                         \
  F(double, trigger_health_factor, 0.3)                                          \
  F(uint32_t, vis_bans, F_BLOCK | F_STUN | F_BLOOD | F_TWISTER | F_LETHAL)       \
  F(std::string, sprite_suffix, "_hidden")                                       \
  F(double, ts, 0)                                                               \
  /* the regeneration while hidden: hit points per gain, gap, span, last gain */ \
  F(double, regen_health, 20)                                                    \
  F(double, regen_cooldown, 0.1)                                                 \
  F(double, regen_duration, 3)                                                   \
  F(double, regen_ts, 0)
struct BlacksurgeHidden {
  BLACKSURGE_HIDDEN_FIELDS(VH_MEMBER)
  VH_REFLECTED(BlacksurgeHidden)
};

// Where the bluegale's storm (its first timed attack) goes: a draw of nodes ahead of it, never
// within `nodes_limit` nodes of its path's end. "storm_nodes" by name.
#define STORM_NODES_FIELDS(F) \
  F(int, node_random_min, 15) \
  F(int, node_random_max, 30) \
  F(int, nodes_limit, 40)
struct StormNodes {
  STORM_NODES_FIELDS(VH_MEMBER)
  VH_REFLECTED(StormNodes)
};

// What a carrier (the shark, the vampire lady's bat) brings and lets go: the template, when
// after its release animation starts, and how many nodes on from its own. "payload_carrier" by
// name; the fields answer at the entity's root.
#define PAYLOAD_CARRIER_FIELDS(F) \
  F(std::string, payload, "")     \
  F(double, payload_time, 0.8)    \
  F(int, payload_node_offset, 11)
struct PayloadCarrier {
  PAYLOAD_CARRIER_FIELDS(VH_MEMBER)
  VH_REFLECTED(PayloadCarrier)
};

namespace vh2_scripts {
// Registers the components above (again at every template load: a repeat is no change).
void register_sea_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::enemy_blacksurge {
// Walks (swimming through water, where nobody blocks it) and fights its blocker; on land, able
// to do magic, it curses up to two towers within reach every 5 s, and at 30 % of its hit
// points, far enough from the defend point, it hides: untouchable but by instant kills and
// eating, regaining hit points at first, until 12 s pass, it nears the end or reaches water.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_blacksurge

namespace scripts::enemy_bluegale {
// Walks, swims and fights its blocker or rays a soldier in reach; on land, able to do magic,
// every 5 s it casts a storm 15 to 30 nodes ahead (a failed placement tries again 0.5 s later).
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_bluegale

namespace scripts::enemy_deviltide_shark {
// Its own hit points, protections and lives, and the blow of the deviltide it carries.
Stats get_info(const Entity* e);
// Swims its path; when the ground six nodes on is land it stops, untouchable, plays "deploy"
// and releases its deviltide eleven nodes on with its own hit points, then leaves the battle
// without paying or costing anything.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_deviltide_shark
