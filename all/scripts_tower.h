// The generic tower scripts, bound by name from templates: the construction site every tower is
// built through ("scripts.tower_build.update"), the towers' stats ("scripts.tower_common.
// get_info", "scripts.tower_mage.get_info"), the three shooting towers (archer, mage and
// artillery: "scripts.tower_archer.*", "scripts.tower_mage.*", "scripts.tower_engineer.*") and
// the arrow they shoot ("scripts.arrow.*").
//
// Every update below is a coroutine resumed once per tick (tick time); the site's and the
// arrow's end, the towers' run until the tower is removed. A tower stamps its attack with the
// time its update starts, so its first shot comes one cooldown after its insertion.
#pragma once

#include <optional>

#include "all/components/attack.h"
#include "all/components/render.h"
#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "all/utils_targets.h"
#include "lib/zcore/co.h"

// What every tower script shares (the generic ones here and the game's advanced towers).
namespace scripts::tower_parts {
// Sprite `idx` (1-based), or null.
Sprite* sprite_at(Entity* e, int idx);
Point hit_offset_of(const Entity* e);
// Where a tower's range is measured from: its position plus its range offset.
Point range_centre(const Entity* tower);
void place(Entity& e, Point p);
// The tower's first attack, or null.
Attack* tower_attack(Entity* self);
// Attack i (1-based) of the tower, or null.
Attack* attack_at(Entity* self, int i);
// The tower's power by name, or null.
Power* power_of(Entity* self, const char* name);
bool is_blocked(const Entity* self);
// The enemy nearest its goal inside the tower's range around the range centre that passes the
// attack's vis flags and bans.
std::optional<utils::ForemostFound> foremost(const Store* store, Entity* self, const Attack& a,
                                             std::optional<double> prediction = std::nullopt);
// Start offset k (1-based) of the attack; (0, 0) without one.
Point start_offset(const Attack& a, int k);
// The attack's bullet at the launch point, with the tower's damage factor; null when it has none.
EntityPtr create_shot(Entity* self, const Attack& a, Point from);
// Shooter sprite `sid` loops "idle" facing the point, as seen from its launch offset.
void idle_facing(Entity* self, int sid, Point toward, std::optional<Point> offset, double now,
                 bool keep_flip = false);
Point long_idle_point(const Entity* self);
// True once the tower has not used the attack for its long-idle time.
bool long_idle(const Store* store, const Entity* self, const Attack& a);
}  // namespace scripts::tower_parts

namespace scripts::tower_build {
// Waits more than `build_duration` seconds (the build bar grows meanwhile), then asks the
// tower-upgrade system for the tower it builds (`build_name`).
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_build

namespace scripts::tower_common {
// The tower's stats from its first attack: its own damage range or its bullet's, times the
// tower's damage factor, each end rounded up. Asked of entities and templates alike.
Stats get_info(const Entity* e);
}  // namespace scripts::tower_common

namespace scripts::tower_archer {
// Always lets the tower in.
bool insert(Entity* self, Store* store, MainScript* script);
// One to three archers (sprites 3 to 5, one per launch offset) take turns shooting arrows at
// the foremost enemy in range.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_archer

namespace scripts::tower_mage {
// The common stats under the mage's type, the damage multiplied by the bolts per shot.
Stats get_info(const Entity* e);
bool insert(Entity* self, Store* store, MainScript* script);
// A mage that aims by angle and fires `loops` bolts per shot over the foremost enemies.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_mage

namespace scripts::tower_engineer {
bool insert(Entity* self, Store* store, MainScript* script);
// Lobs a bomb where the foremost enemy will be (with `node_prediction`, that many seconds on).
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_engineer

namespace scripts::arrow {
// Refuses an arrow whose target has left the battle; otherwise aims it (at the target's
// predicted position, when asked) and sets its start velocity and time.
bool insert(Entity* self, Store* store, MainScript* script);
// Flies the parabola for the flight time, then hits or misses the target and removes itself.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::arrow
