// Effects of heroes and stage props that the tower files hold:
//   "scripts.decal_frog.update"    the stage's frog, which comes out of its pond now and then
//                                  and dances for a tap while it waits;
//   "scripts.decal_bantha.update"  the stage's beast, which roars at taps, eats now and then and
//                                  walks off a little after the eleventh tap.
// The hooded shooter's script table ("scripts.decal_tusken") holds nothing here: the set piece
// adds its update. Updates are coroutines resumed once per tick (tick time); a tap reaches a
// prop as its `ui.clicked`, which the prop reads and clears.
//
// The components below are fields of the pirate hero's barrel and kraken, whose scripts come
// with that hero; its level writes them into the templates.
#pragma once

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// How many fragments an exploding barrel bursts into. "exploding_barrel" by name; the field
// also answers at the entity's root ("fragments").
#define EXPLODING_BARREL_FIELDS(F) F(int, fragments, 0)
struct ExplodingBarrel {
  EXPLODING_BARREL_FIELDS(VH_MEMBER)
  VH_REFLECTED(ExplodingBarrel)
};

// How many enemies a kraken may hold at once and how many it holds now (raised and lowered
// by its grab modifier). "kraken_hold" by name; the fields also answer at the entity's root.
#define KRAKEN_HOLD_FIELDS(F)   \
  F(int, max_active_targets, 2) \
  F(int, active_targets_count, 0)
struct KrakenHold {
  KRAKEN_HOLD_FIELDS(VH_MEMBER)
  VH_REFLECTED(KrakenHold)
};

namespace vh2_scripts {
// Registers the components above (again at every template load: a repeat is no change).
void register_prop_effect_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::decal_frog {
// Hidden 60 s, out ("enter"), 5 s of waiting, back ("exit"), over and over; a tap while it
// waits makes it dance, awards the frog's achievement and removes it for good.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::decal_frog

namespace scripts::decal_bantha {
// Roars ("clicked") at every tap and eats ("eat") every 8.67 s; the eleventh tap sets off its
// sequence ("shit"): it moves 100 px along x, turns round and awards the beast's achievement.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::decal_bantha
