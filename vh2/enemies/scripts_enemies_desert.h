// The desert enemies that do more than walk and fight, and the walking mech's two hooks:
//   "scripts.enemy_tremor.update"  travels burrowed and surfaces to fight its blocker;
//   "scripts.enemy_munra.update"   the mummy wizard, raising sarcophagi ahead and healing allies;
//   "scripts.soldier_mecha.insert" / ".remove"  the mech tower's walking soldier.
// The updates are coroutines resumed once per tick (tick time) until the enemy's death ends
// them. The components below are the fields these scripts own, in the entity's set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// The burrowing enemy's bans below and above the ground; the template's own `vis.bans` are the
// burrowed ones, since it enters the field burrowed. "burrow" by name.
#define BURROW_FIELDS(F)             \
  F(uint32_t, bans_below_surface, 0) \
  F(uint32_t, bans_above_surface, 0)
struct Burrow {
  BURROW_FIELDS(VH_MEMBER)
  VH_REFLECTED(Burrow)
};

// What the mummy wizard's two timed attacks need beyond the attack record ("munra_casts" by
// name): where a sarcophagus goes (a whole number of nodes ahead, kept `nodes_limit` nodes
// short of the defend point), the count group its fallen join and its cap, the heal's reach
// and how many it heals per cast; and whether it has raised a sarcophagus yet.
#define MUNRA_CASTS_FIELDS(F)                           \
  F(int, node_random_min, 20)                           \
  F(int, node_random_max, 40)                           \
  F(int, nodes_limit, 50)                               \
  F(std::string, count_group_name, "munra_sarcophagus") \
  F(std::string, count_group_type, "concurrent")        \
  F(int, count_group_max, 35)                           \
  F(double, heal_range, 96)                             \
  F(int, max_per_cast, 3)                               \
  F(bool, did_sarcophagus, false)
struct MunraCasts {
  MUNRA_CASTS_FIELDS(VH_MEMBER)
  VH_REFLECTED(MunraCasts)
};

namespace vh2_scripts {
// Registers the two components above (again at every template load: a repeat is no change).
void register_desert_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::enemy_tremor {
// Walks burrowed (its burrowed bans on); when a soldier blocks it, plays "raise" facing the
// soldier, takes its surface bans and fights; once nobody blocks it, takes the burrowed bans
// again, sheds every modifier and plays "burrow". Both animations play to their end.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_tremor

namespace scripts::enemy_munra {
// Walks, fights and shoots like a walker-fighter; every 8 s at the earliest it raises a
// sarcophagus 20 to 40 nodes ahead (never while in melee, at or past its defend point, or while
// the sarcophagi's fallen fill their group), and heals the first three hurt allies in reach
// (interrupting a fight). Grants "MUMMYATTHEGATES" when it dies without having raised one.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_munra

namespace scripts::soldier_mecha {
// Orders its attacks by the attack-order rule, starts its idle flips now, lets it in.
bool insert(Entity* self, Store* store, MainScript* script);
// Stops its walking and steam sounds, lets it go.
bool remove(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::soldier_mecha
