// The vampire lady of stage 21 and the bat that carries her in:
//   "scripts.elvira_bat.update"             flies straight to its waypoint and there lets her
//                                           rise on its node, or dies in the air when its
//                                           spawner is interrupted;
//   "scripts.enemy_elvira.can_lifesteal"    whether her drain may start on a blocker;
//   "scripts.mod_elvira_lifesteal.insert"   the drain itself: heals her, hurts the blocker,
//                                           more under the moon, and never stays.
#pragma once

#include "all/components/attack.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::elvira_bat {
// Announces the vampire lady ("wave-notification", shown once), flies at its speed straight to
// `motion.forced_waypoint`, then hands its node to a rising "enemy_elvira" and leaves; when its
// spawner is interrupted on the way, plays "death" where it is and leaves without her.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::elvira_bat

namespace scripts::enemy_elvira {
// True when the vampire may cast magic, is below her drain's share of her hit points and the
// target is no skeleton, skeleton knight or death rider.
bool can_lifesteal(Entity* self, Store* store, Attack* attack, Entity* target);
}  // namespace scripts::enemy_elvira

namespace scripts::mod_elvira_lifesteal {
// Heals the source by `heal_hp` (twice that under the moon, never above its maximum) and queues
// `damage` true damage (half again under the moon) on the target; always refuses to stay.
bool insert(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::mod_elvira_lifesteal
