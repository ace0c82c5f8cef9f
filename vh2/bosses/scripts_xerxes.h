// The first endless stage's boss, Xerxes: a scripted decal that taunts and, once the groups
// run, casts its three powers by the endless wave data's boss record (teleport fields that send
// enemies ahead, obelisks that raise the fallen beside a path, invisibility clouds over the
// densest cluster of enemies). The updates are coroutines resumed once per tick (tick time).
#pragma once

#include <string>
#include <vector>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// The boss's own settings of its powers: the field's distance ahead of the chosen enemy (a
// random whole number of nodes between x and y), the count group the obelisks share with the
// mummy wizards' sarcophagi and its bound, and the templates never made invisible.
// "xerxes_boss" by name.
#define XERXES_BOSS_FIELDS(F)                           \
  F(Point, teleport_node_offset, 10, 20)                \
  F(std::string, count_group_name, "munra_sarcophagus") \
  F(std::string, count_group_type, "concurrent")        \
  F(int, count_group_max, 35)                           \
  F(std::vector<std::string>, excluded_templates, "enemy_tremor")
struct XerxesBoss {
  XERXES_BOSS_FIELDS(VH_MEMBER)
  VH_REFLECTED(XerxesBoss)
};

// What the boss hands a power it creates: the field's target count and jump bounds, the
// obelisk's duration, spawn interval bounds and node range. "xerxes_power" by name.
#define XERXES_POWER_FIELDS(F) \
  F(int, targets_count, 0)     \
  F(int, min_jump, 0)          \
  F(int, max_jump, 0)          \
  F(double, duration, 0)       \
  F(double, cycle_time_min, 1) \
  F(double, cycle_time_max, 1) \
  F(int, node_range, 0)
struct XerxesPower {
  XERXES_POWER_FIELDS(VH_MEMBER)
  VH_REFLECTED(XerxesPower)
};

namespace vh2_scripts {
void register_xerxes_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::eb_xerxes {
// "welcome" (1.5 s, then taunts 1 and 2), "prebattle" taunts until the first group starts, then
// "battle": taunts every 15 to 20 s, a fresh boss record and cooldown at every new group, and a
// cast series each time the cooldown has run out. A taunt holds the boss for its duration.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
// One power of a series at its level: 1 the teleport field, 2 the obelisk, 3 the invisibility.
// False when it found nothing to cast on (no animation then).
zcore::Co<bool> cast(Store* store, Entity* self, int power, int level, zcore::Value powers_config,
                     zcore::Value powers_config_dif);
}  // namespace scripts::eb_xerxes

namespace scripts::xerxes_teleport_aura {
// Sends every enemy it finds in its radius ahead once, until more than `targets_count` were
// sent or its duration is over; then plays "end" and goes.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::xerxes_teleport_aura

namespace scripts::xerxes_obelisk {
// Raises its spawner's entity near its node every few seconds for its duration, while the
// count group is below its bound; then fades out and goes.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::xerxes_obelisk

namespace scripts::mod_xerxes_invisibility {
// The enemy turns translucent and out of reach of ranged attacks: a hold that replaces its own
// bans for the span, so a teleport that starts or ends meanwhile gives back only its own.
bool insert(Entity* self, Store* store, MainScript* script);
bool remove(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::mod_xerxes_invisibility
