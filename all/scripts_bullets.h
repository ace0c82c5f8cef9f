// The generic bullet scripts, bound by name from templates: artillery bombs and the enemies'
// bombs ("scripts.bomb.*", "scripts.enemy_bomb.*"), homing missiles ("scripts.missile.*",
// "scripts.enemy_missile.update"), magic bolts with their blast and the enemies' bolts
// ("scripts.bolt.*", "scripts.bolt_blast.*", "scripts.bolt_enemy.*"), shotgun shots
// ("scripts.shotgun.*"), rays ("scripts.ray_enemy.update", "scripts.ray_simple.update"),
// fireballs ("scripts.fireball.update") and illusions ("scripts.bullet_illusion.*"). The arrow
// is with the tower scripts.
//
// Each update is a coroutine resumed once per tick (tick time), first in the tick of the
// bullet's insertion; it flies the bullet, acts where it lands or arrives (damage records,
// modifiers, effects, decals, payloads, sounds) and removes the bullet. A bullet removed by
// other code meanwhile simply stops. An effect, decal, payload, modifier or trail whose
// template is not registered is skipped (the entity database logs its name).
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::bomb {
// Aims the parabola from `from` to `to` in the flight time and gives a spinning bomb a random
// start angle, spinning clockwise towards the right. Always lets the bomb in.
bool insert(Entity* self, Store* store, MainScript* script);
// Flies to one tick short of `to`, then explodes at `to`: falloff damage to the enemies in the
// area, the artillery upgrades, pop, effect and sound (water or land), crater, payload.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::bomb

namespace scripts::enemy_bomb {
// As the bomb's, with a flight time that may grow with the distance; the spin keeps its sign.
bool insert(Entity* self, Store* store, MainScript* script);
// Flies the arc `warp_time` times faster, then hurts a flying target alone or everything
// damageable in the area.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_bomb

namespace scripts::missile {
// Attaches the missile's trail. Always lets it in.
bool insert(Entity* self, Store* store, MainScript* script);
// A straight leg to the launch point, then homing on the target (re-acquiring the foremost
// enemy when it is lost), then the explosion.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::missile

namespace scripts::enemy_missile {
// The missile's flight for enemies: re-acquires any living target at random, hurts whatever is
// in its area, no upgrades.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_missile

namespace scripts::bolt {
// Refuses a bolt whose target is gone or immune to ranged attacks; points it at `to`.
bool insert(Entity* self, Store* store, MainScript* script);
// Accelerates towards the target (or to its storage point, where it waits for a target), then
// damages it, applies its modifiers and places its payloads.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::bolt

namespace scripts::bolt_blast {
bool insert(Entity* self, Store* store, MainScript* script);
// One damage roll for every enemy around the point 8 pixels below it, in its insertion tick;
// removed once its "hit" animation has played.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::bolt_blast

namespace scripts::bolt_enemy {
bool insert(Entity* self, Store* store, MainScript* script);
// Accelerates to its aim point; hits the target only if it stayed near that point.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::bolt_enemy

namespace scripts::shotgun {
// The muzzle effect, the shot turned to its aim and hidden near its ends.
bool insert(Entity* self, Store* store, MainScript* script);
// Flies at constant speed after its target to within two ticks' travel, then hits (blood) or
// misses (smoke or splash).
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::shotgun

namespace scripts::ray_enemy {
// A beam kept on its target; after `hit_time` it hurts the target (or the soldiers around its
// end), then lives until its animation has played.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::ray_enemy

namespace scripts::ray_simple {
// A beam that may follow its target; after `hit_time` it damages it and places its payload,
// then stays for `ray_duration` or its animation.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::ray_simple

namespace scripts::fireball {
// An arc (or a straight flight without gravity) to the target's predicted place, then damage
// to the enemies in its area, effect and decal.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::fireball

namespace scripts::bullet_illusion {
// Refuses an illusion whose target is gone; otherwise aims it at the target.
bool insert(Entity* self, Store* store, MainScript* script);
// Runs after its target playing its phases, strikes or misses, plays its death, goes.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::bullet_illusion
