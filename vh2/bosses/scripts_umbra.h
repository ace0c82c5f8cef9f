// The final stage's set pieces before its boss: the villain in its force field, who taunts the
// player in speech boxes, taunts again when lives are lost and fires a ray every 40 s once the
// waves have begun, and dies when the stage asks; and the crystals at the boss's home, which
// crack and burst when the stage asks. The stage drives both through their `phase`: the villain
// waits for "intro" and "death" and answers "intro-finished" and "death-started"; the crystals
// wait for "crack".
#pragma once

#include <string>

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::umbra_guy {
// The speech box of taunt `number` for `duration` seconds at `pos`, queued: the line height is
// the second one for a text longer than the taunts' `long_text_bytes`, else the first.
EntityPtr show_box(Store* store, Entity* self, int number, double duration, Point pos);
// Its whole part, resumed once per tick, from the wait for "intro" to its removal.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::umbra_guy

namespace scripts::decal_umbra_crystals {
// Waits for "crack", cracks three times, bursts 4.1 s after it into six shards, then rests.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::decal_umbra_crystals

namespace scripts::enemy_umbra_piece {
// A piece of the burst shadow lord: it falls and lies, rises and walks its path home fighting its
// blockers; dead, it waits one tick for the boss's call-back (then rises again where it lies),
// else dies for good; back home and fused into the boss, it plays "fuse" and leaves.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_umbra_piece

struct UmbraBoss;

namespace scripts::eb_umbra {
// Minions a portal releases with `alive` pieces alive: the least count, plus the missing pieces
// times the count per missing piece, rounded down.
int portal_count(const UmbraBoss& b, int alive);
// Its stats: a ray pair's damage (twice the soldier ray's).
Stats get_info(const Entity* self);
// Its health bar's black part measures against the maximum it enters with.
bool insert(Entity* self, Store* store, MainScript* script);
// The shadow lord's whole fight, resumed once per tick: the intro at its home node, then taunts,
// portals, teleports and eye-ray volleys in the rhythm of its body's idle cycles; at each death
// a burst into its pieces, which crawl home and re-form it with the hit points of those that
// come back, until it dies for good with too few. It stays in the battle through every burst
// (its health keeps it past its dead lifetime) and leaves at the end of its final death.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::eb_umbra

namespace scripts::umbra_portal {
// Opens, releases its spawner's count of minions on the node pairs it was given, then closes.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::umbra_portal
