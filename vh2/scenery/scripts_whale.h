// The whale of the sea stages: spawned by a wave row like a creep at the head of a sea path, it
// is announced on the water, surfaces at the path's start, lies there blinking while the wave's
// creeps set off and dives when the wave table sends its group's end signal. A decoration: no
// health, no taps, no fight.
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"
#include "lib/zcore/vector.h"

// The whale's place against its path ("decal_whale" by name): `path_origin_offset` from the
// first node of the path's first sub-path.
#define DECAL_WHALE_FIELDS(F) F(zcore::Point, path_origin_offset)
struct DecalWhale {
  DECAL_WHALE_FIELDS(VH_MEMBER)
  VH_REFLECTED(DecalWhale)
};

namespace vh2_scripts {
// Registers "decal_whale" (at every template load, before the templates that use it).
void register_whale_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::decal_whale {

// The three body layers, the cover shown while surfaced and the eye (sprite numbers).
constexpr int kBodyLayers = 3;
constexpr int kCover = 4;
constexpr int kEye = 5;
// From the announcing effect to the surfacing.
constexpr double kWarning = 3.5;

// Places the whale at its path's first node plus its offset; refuses (logged) a whale without
// spawn data or whose spawn data names no `whale_hide_signal`.
bool insert(Entity* self, Store* store, MainScript* script);
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

}  // namespace scripts::decal_whale
