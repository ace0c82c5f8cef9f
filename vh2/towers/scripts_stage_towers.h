// The towers stages hand the player ready-built, improved only through the powers bought in
// their menus: the dwarf rifle tower, whose two riflemen take turns with shotguns and, once
// bought, explosive barrels; the dwarf hall's soldiers, who drink beer when badly hurt; and the
// pirate watchtower, whose lookout fires a long shotgun and whose parrots carry bombs to the
// enemies in its range.
//
// Every update is a coroutine resumed once per tick (tick time) for as long as its entity lives.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/script.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"
#include "lib/zcore/vector.h"

// A dwarf's drink ("dwarf_beer" by name): its animation, the wait between two drinks, the
// health share below which he drinks, the healing modifier and when he last drank.
#define DWARF_BEER_FIELDS(F)            \
  F(std::string, animation, "beer")     \
  F(double, cooldown, 10)               \
  F(double, hp_trigger_factor, 0.3)     \
  F(std::string, mod, "mod_dwarf_beer") \
  F(double, ts, 0)
struct DwarfBeer {
  DWARF_BEER_FIELDS(VH_MEMBER)
  VH_REFLECTED(DwarfBeer)
};

// The watchtower's parrots by id ("watchtower_parrots" by name), at most two. Each parrot holds
// its tower, so the tower keeps only their ids (the two holding each other would never be freed).
#define WATCHTOWER_PARROTS_FIELDS(F) F(std::vector<int>, parrots)
struct WatchtowerParrots {
  WATCHTOWER_PARROTS_FIELDS(VH_MEMBER)
  VH_REFLECTED(WatchtowerParrots)
};

// A parrot ("watchtower_parrot" by name): how high it flies over its ground position, its speed
// limits and slowing distances hovering and fetching, and what its tower sets: the bomb store,
// the centre it hovers about and the tower itself.
#define WATCHTOWER_PARROT_FIELDS(F)         \
  F(double, flight_height, 60)              \
  F(double, flight_speed_idle, 100)         \
  F(double, ramp_dist_idle, 100)            \
  F(double, flight_speed_busy, 150)         \
  F(double, ramp_dist_busy, 50)             \
  F(std::optional<zcore::Point>, bombs_pos) \
  F(std::optional<zcore::Point>, idle_pos)  \
  F(EntityPtr, owner)
struct WatchtowerParrot {
  WATCHTOWER_PARROT_FIELDS(VH_MEMBER)
  VH_REFLECTED(WatchtowerParrot)
};

namespace vh2_scripts {
// Registers the three components above (at every template load, before the templates).
void register_stage_tower_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::tower_archer_dwarf {
// The shotgun's damage raised by 30 a level of the extra damage bought, times the tower's
// damage factor, rounded up; the tower's range and the shotgun's cooldown.
Stats get_info(const Entity* e);
// Barrel first, then the shotgun; the riflemen alternate with every shot of either.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_archer_dwarf

namespace scripts::soldier_dwarf {
// The barrack soldier's priority loop with the beer before the fight.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::soldier_dwarf

namespace scripts::tower_pirate_watchtower {
// The shotgun's damage times the damage factor, rounded up, the range and the current cooldown
// (so the bought reload shows).
Stats get_info(const Entity* e);
// Applies the bought reload and parrots, then shoots the foremost enemy in range.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_pirate_watchtower

namespace scripts::pirate_watchtower_parrot {
// Hovers about its place; every 2 s, unless its tower is blocked, fetches a bomb and drops it
// on the enemy nearest the tower's range centre (never a flier).
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::pirate_watchtower_parrot
