// The underground (saurian) enemies that do more than walk and fight:
//   "scripts.enemy_nightscale.update"  turns translucent and unblockable once, when hurt to 60 %;
//   "scripts.enemy_darter.update"      blinks a few nodes forward along its path when hit;
//   "scripts.enemy_savant.update"      opens a portal ahead of itself and channels it;
//   "scripts.savant_portal.update"     brings darters, nightscales and broodguards through it;
//   "scripts.enemy_quetzal.update"     lays eggs that hatch razorwings (the big spider's laying);
//   "scripts.enemy_sniper.insert" / ".update"  a reach of its own; spreads its long shots over
//                                      the soldiers no other sniper aims at.
// The updates are coroutines resumed once per tick (tick time) until the enemy's death or its
// own removal ends them. The components below are the fields these scripts own.
#pragma once

#include <string>
#include <vector>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// The nightscale's hiding: below this share of its hit points, for `duration` seconds, at most
// `max_times` in its life, never within `nodeslimit` nodes of the defend point. `ts` is when it
// last turned translucent. "nightscale_hidden" by name.
#define HIDDEN_FIELDS(F)                \
  F(double, trigger_health_factor, 0.6) \
  F(double, duration, 8)                \
  F(int, max_times, 1)                  \
  F(int, nodeslimit, 25)                \
  F(double, ts, 0)
struct Hidden {
  HIDDEN_FIELDS(VH_MEMBER)
  VH_REFLECTED(Hidden)
};

// The darter's blink: `cooldown` seconds apart, never within `nodeslimit` nodes of the defend
// point nor `nodeslimit_conn` nodes of its path's end node, a whole draw of
// `nodes_offset_min`..`nodes_offset_max` nodes forward, `travel_time` seconds unseen, `fx` where
// it leaves and lands. "blink" by name.
#define BLINK_FIELDS(F)                 \
  F(double, cooldown, 4)                \
  F(int, nodeslimit, 45)                \
  F(int, nodeslimit_conn, 15)           \
  F(int, nodes_offset_min, 15)          \
  F(int, nodes_offset_max, 25)          \
  F(double, travel_time, 11.0 / 30)     \
  F(std::string, fx, "fx_darter_blink") \
  F(double, ts, 0)
struct Blink {
  BLINK_FIELDS(VH_MEMBER)
  VH_REFLECTED(Blink)
};

// The savant's portal cast (its first timed attack holds the animations, the portal's
// template, `cooldown` and `ts`): the bounds of the whole seconds drawn once for its cooldown,
// how far from the defend point it still casts, how many nodes ahead the portal opens, and the
// count group that caps the portals' enemies over all savants. "portal_cast" by name.
#define PORTAL_CAST_FIELDS(F)                              \
  F(int, min_cooldown, 5)                                  \
  F(int, max_cooldown, 10)                                 \
  F(int, nodes_limit, 20)                                  \
  F(int, node_offset, 12)                                  \
  F(std::string, count_group_name, "savant_portals")       \
  F(std::string, count_group_type, COUNT_GROUP_CONCURRENT) \
  F(int, count_group_max, 25)
struct PortalCast {
  PORTAL_CAST_FIELDS(VH_MEMBER)
  VH_REFLECTED(PortalCast)
};

// One entry of a portal's spawn list: taken when a fresh draw in [0, 1) is at or below `chance`.
#define PORTAL_ENTRY_FIELDS(F) \
  F(double, chance, 1)         \
  F(std::string, entity, "")
struct PortalEntry {
  PORTAL_ENTRY_FIELDS(VH_MEMBER)
  VH_REFLECTED(PortalEntry)
};
using PortalEntries = std::vector<PortalEntry>;

// The savant's portal: its spawn list tried in order, the node spread around `ni`, one spawn
// every `cycle_time` for at most `duration` seconds and `max_count` spawns, the effect at each
// spawn; the savant fills in itself, the path, lane, node and count group; `finished` closes it
// (set by either side). "portal" by name.
#define PORTAL_FIELDS(F)                          \
  F(PortalEntries, entities)                      \
  F(int, node_var_min, -5)                        \
  F(int, node_var_max, 5)                         \
  F(double, cycle_time, 1)                        \
  F(double, duration, 6)                          \
  F(int, max_count, 20)                           \
  F(std::string, spawn_fx, "fx_darter_blink")     \
  F(std::optional<int>, spawner_id)               \
  F(std::optional<int>, pi)                       \
  F(std::optional<int>, spi)                      \
  F(std::optional<int>, ni)                       \
  F(std::optional<std::string>, count_group_name) \
  F(std::optional<std::string>, count_group_type) \
  F(std::optional<int>, count_group_max)          \
  F(bool, finished, false)                        \
  F(double, ts, 0)
struct Portal {
  PORTAL_FIELDS(VH_MEMBER)
  VH_REFLECTED(Portal)
};

// How far each sniper's reach moves from its template's at insertion (a whole draw of
// -range_var..range_var). "sniper_range" by name.
#define SNIPER_RANGE_FIELDS(F) F(int, range_var, 100)
struct SniperRange {
  SNIPER_RANGE_FIELDS(VH_MEMBER)
  VH_REFLECTED(SniperRange)
};

// On a soldier: the id of the sniper that aims at it now. "sniper_mark" by name.
#define SNIPER_MARK_FIELDS(F) F(std::optional<int>, sniper_id)
struct SniperMark {
  SNIPER_MARK_FIELDS(VH_MEMBER)
  VH_REFLECTED(SniperMark)
};

namespace vh2_scripts {
// Registers the components above (again at every template load: a repeat is no change).
void register_underground_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::enemy_nightscale {
// Walks and fights; once hurt to its trigger share on land, able to cast and far from the
// defend point, it lets its blockers go and walks on translucent and unblockable for its
// duration (standing idle while stunned), then shows itself again.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_nightscale

namespace scripts::enemy_darter {
// Walks and fights; hurt (or healed) since its last look, on land, able to cast, its cooldown
// over and far enough from the defend point and its path's end, it vanishes and reappears a
// few nodes on.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_darter

namespace scripts::enemy_savant {
// Walks, fights and shoots; every cooldown (one draw for its life) it opens a portal on the
// middle lane ahead and channels it while nobody blocks it and it can cast.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_savant

namespace scripts::savant_portal {
// Opens, brings one enemy of its list a cycle apart on the lanes 2, 3, 1 in turn while its
// count group has room, and closes after its duration, its spawn count, when the savant stops
// channelling or is gone; then it leaves.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::savant_portal

namespace scripts::enemy_sniper {
// The standard insertion; then its shot's reach moves by its own whole draw.
bool insert(Entity* self, Store* store, MainScript* script);
// Walks and fights; with soldiers in its range ring it aims, picking again before every shot
// the soldiers no other sniper marks first, and fires once its cooldown is over.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_sniper
