// script_utils: how enemies walk their paths, stop for blockers and soldiers in reach, wait,
// die, and change form between land, water and cliffs.
//
// Everything here runs inside the enemy's own update coroutine, resumed once per tick. A walk
// step yields exactly once (except when it reaches a forced waypoint), so a loop of steps walks
// one tick at a time; between the step and the next resume `motion.speed` holds the step's
// velocity, so that towers aiming in the same tick see the enemy moving.
//   script_utils::WalkResult r = co_await script_utils::y_enemy_walk_until_blocked(store, this_);
//   if (r.blocker) { bool ok = co_await script_utils::y_wait_for_blocker(store, this_, r.blocker);
//   }
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace script_utils {

// ---- interruption and waits -----------------------------------------------------------------

// The enemy is dead or stunned.
bool enemy_interrupted(const Entity* e);
// Waits `seconds` of battle time; true as soon as the enemy is interrupted (tested before every
// suspension), false when the time has run out.
zcore::Co<bool> y_enemy_wait(Store* store, Entity* e, double seconds);
// Waits until the first sprite's animation has finished (false); true when the enemy is
// interrupted first.
zcore::Co<bool> y_enemy_animation_wait(Entity* e);

// ---- walking --------------------------------------------------------------------------------

// One step toward the forced waypoint or the next node of the path, playing the facing
// variant of `animation` on sprite `sprite_idx` (1-based; all sprites when absent). True after
// a step (one yield). False without yielding when the forced waypoint was reached (the enemy
// stands on it and follows its path from then on), and false after one yield when the path has
// no next node (the enemy stands still).
zcore::Co<bool> y_enemy_walk_step(Store* store, Entity* e, std::string animation = "walk",
                                  std::optional<int> sprite_idx = std::nullopt);

// Why the walk stopped: `ok` with the blocker and/or the soldier in reach of a ready ranged
// attack (both may be set; the blocker comes first), or not ok when the enemy was stunned or
// died, the break function said so, or the ground under it changed between land and water.
struct WalkResult {
  bool ok = false;
  EntityPtr blocker;
  EntityPtr ranged_target;
  explicit operator bool() const { return ok; }
};
// The caller's own reason to stop walking, asked once per step with (store, enemy).
using WalkBreakFn = std::function<bool(Store* store, Entity* e)>;
// Walks step by step until something stops it. With `ignore_soldiers` it looks for neither
// blockers nor ranged targets (a swimmer, a climber). While the enemy stands on a node where
// its path is not valid it does not look for them either, and keeps walking.
zcore::Co<WalkResult> y_enemy_walk_until_blocked(Store* store, Entity* e,
                                                 bool ignore_soldiers = false,
                                                 WalkBreakFn break_fn = {});

// ---- blockers and ranged targets ------------------------------------------------------------

// Faces the blocker and stands idle until it has reached its melee slot: true then (at once
// when it already stands there); false when the engagement broke off on the way (either side
// died or was stunned, the blocker left the store or the enemy's blocker list). A stunned
// blocker lets the enemy go.
zcore::Co<bool> y_wait_for_blocker(Store* store, Entity* e, EntityPtr blocker);
// The enemy, alive and not stunned, can go on fighting this blocker: alive, in the store and
// in the enemy's blocker list.
bool can_melee_blocker(const Store* store, const Entity* e, const EntityPtr& blocker);
// One of the enemy's ranged attacks (ready, or holding the advance) can reach the soldier:
// alive, in the store, visible to the attack, inside its range and outside its minimum range.
bool can_range_soldier(const Store* store, const Entity* e, const EntityPtr& soldier);

// ---- the head of an update pass -------------------------------------------------------------

// What the head of an enemy's update pass found: it may act; it died (its death was played to
// its end, the script returns); it is stunned (it stood idle through this tick, the script
// begins its next pass).
enum class PassStart { act, died, stunned };
// What a script does to a dead enemy before its death plays (the coins it drops, the form it
// shows again).
using BeforeDeath = void (*)(Store* store, Entity* e);

// The enemy stands in its looping idle animation.
void enemy_idle_loop(Store* store, Entity* e);
// The checks every enemy's update pass starts with, after its pass guard and what it reads of
// the ground first. Tick time:
//   utils::PassGuard guard;
//   while (true) {
//     co_await guard.pass(store);
//     script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
//     if (head == script_utils::PassStart::died) co_return;
//     if (head == script_utils::PassStart::stunned) continue;
//     ...
zcore::Co<PassStart> y_enemy_pass_start(Store* store, Entity* e, BeforeDeath before_death = nullptr);

// ---- death ----------------------------------------------------------------------------------

// Plays the enemy's death to its end: an explosion, a disintegration, being eaten, a fall from
// a cliff, drowning or the death animation (the first that applies, by the blows of its last
// tick and the ground under it), with its death spawns, blood pool, hiding and fade-out.
zcore::Co<void> y_enemy_death(Store* store, Entity* e);

// ---- terrain changes ------------------------------------------------------------------------

// Called once per pass of a swimmer's update: switches it between its land form and its water
// form when the ground under it changed, and gives the terrain type under it. Nothing on a
// change the enemy ignores (it walks the path named by water.ignore_pi), which callers take
// as not water. An enemy without `water` only gets the terrain type.
std::optional<int> enemy_water_change(Store* store, Entity* e);
// The same for a climber and its cliff form (`cliff`); it also finds where the enemy falls
// when it dies on the cliff.
int enemy_cliff_change(Store* store, Entity* e);

// The terrain type (TERRAIN_* type bits) of the grid cell under the entity.
int terrain_type_under(const Entity* e);

}  // namespace script_utils
