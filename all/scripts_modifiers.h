// The modifier scripts, bound by name from templates ("scripts.mod_stun.insert", ...): status
// effects that one entity puts on one unit or tower for a while.
//
// The simulation's modifier admission decides first whether a new modifier may join those on
// its target; then its `insert` (tick time, in the insertion phase; false refuses) changes the
// target, its `update` (a coroutine resumed once per tick from the tick of insertion) follows
// the target and ends the effect by queuing its own removal, and its `remove` (at the removal,
// whoever asked for it) gives back what the modifier still holds. Overlapping effects are
// counted (stuns, silences, tower blocks, hidden sprites) or undone by dividing and
// subtracting, so they end in any order.
//
// Basic: mod_mark_flags (adds visibility bans), mod_track_target (a sprite that follows the
// target; its update also serves the value modifiers), mod_freeze (a tinted still copy stands
// in for the target), mod_stun. Over time: mod_dps, mod_hps, mod_heal_on_kill,
// mod_heal_on_damage, and the one-shot mod_simple_lifesteal and mod_damage. Values:
// mod_armor_buff, mod_silence, mod_damage_factors, mod_slow; on towers mod_tower_block,
// mod_tower_remove, mod_tower_factors, mod_tower_silence. Moving: mod_teleport, mod_polymorph.
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

#define VH_MOD_INSERT bool insert(Entity* self, Store* store, MainScript* script);
#define VH_MOD_UPDATE zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
#define VH_MOD_REMOVE bool remove(Entity* self, Store* store, MainScript* script);
#define VH_MOD_QUEUE                                      \
  void queue(Entity* self, Store* store, bool insertion); \
  void dequeue(Entity* self, Store* store, bool insertion);

namespace scripts::mod_mark_flags {
VH_MOD_QUEUE VH_MOD_UPDATE
}
namespace scripts::mod_track_target {
VH_MOD_INSERT VH_MOD_UPDATE
}
namespace scripts::mod_freeze {
VH_MOD_INSERT VH_MOD_UPDATE VH_MOD_REMOVE
}
namespace scripts::mod_stun {
VH_MOD_INSERT VH_MOD_UPDATE VH_MOD_REMOVE
}

namespace scripts::mod_dps {
VH_MOD_INSERT VH_MOD_UPDATE
}
namespace scripts::mod_hps {
VH_MOD_INSERT VH_MOD_UPDATE
}
namespace scripts::mod_heal_on_kill {
VH_MOD_INSERT VH_MOD_UPDATE
}
namespace scripts::mod_heal_on_damage {
VH_MOD_INSERT VH_MOD_UPDATE
}
// Act once while being inserted and always refuse, so they never stay.
namespace scripts::mod_simple_lifesteal {
VH_MOD_INSERT
}
namespace scripts::mod_damage {
VH_MOD_INSERT
}

namespace scripts::mod_armor_buff {
VH_MOD_INSERT VH_MOD_UPDATE VH_MOD_REMOVE
}
// The next three run with mod_track_target's update.
namespace scripts::mod_silence {
VH_MOD_INSERT VH_MOD_REMOVE
}
namespace scripts::mod_damage_factors {
VH_MOD_INSERT VH_MOD_REMOVE
}
namespace scripts::mod_slow {
VH_MOD_INSERT VH_MOD_REMOVE
}
namespace scripts::mod_tower_block {
VH_MOD_UPDATE
}
namespace scripts::mod_tower_remove {
VH_MOD_UPDATE
}
namespace scripts::mod_tower_factors {
VH_MOD_INSERT VH_MOD_UPDATE VH_MOD_REMOVE
}
namespace scripts::mod_tower_silence {
VH_MOD_UPDATE
}

namespace scripts::mod_teleport {
VH_MOD_QUEUE VH_MOD_INSERT VH_MOD_UPDATE VH_MOD_REMOVE
}
// Does its whole work while being inserted and then refuses, so it never stays.
namespace scripts::mod_polymorph {
VH_MOD_INSERT
}

#undef VH_MOD_INSERT
#undef VH_MOD_UPDATE
#undef VH_MOD_REMOVE
#undef VH_MOD_QUEUE
