// script_utils: how soldiers and heroes fight: melee blocking and blows (single, area and
// looped), ranged shots and volleys, timed actions on themselves and timed spell attacks.
//
// A soldier's update coroutine calls one turn routine per pass and reads its result:
//   script_utils::AttackStatus r =
//       co_await script_utils::y_soldier_melee_block_and_attacks(store, this_);
//   if (r.interrupted) continue;             // start the decision loop again at once
//   if (r.status == A_NO_TARGET) { ... }     // walk back to the rally point
// Every wait yields once per tick. Attacks are handed around as pointers into the soldier's
// own attack lists (or its dodge's counter attack); the soldier owns the coroutine, so they
// live as long as it runs, provided nothing adds attacks to a list while it fights.
#pragma once

#include <optional>

#include "all/entity.h"
#include "all/store.h"
#include "all/utils.h"
#include "lib/zcore/co.h"
#include "lib/zcore/vector.h"

struct Attack;

namespace script_utils {

// The result of an attack turn: interrupted alone (a break, or still walking to the melee
// slot), or not interrupted with A_NO_TARGET, A_IN_COOLDOWN or A_DONE.
struct AttackStatus {
  bool interrupted = false;
  int status = 0;
  static AttackStatus broken() { return AttackStatus{true, 0}; }
  static AttackStatus of(int status) { return AttackStatus{false, status}; }
};

// ---- melee ----------------------------------------------------------------------------------

// One melee turn: keep or pick an enemy, take one step to its slot, then carry out one ready
// attack.
zcore::Co<AttackStatus> y_soldier_melee_block_and_attacks(Store* store, Entity* soldier);
// The enemy to fight this turn, or null. Releases a target that died or cannot be blocked any
// more; a blocker that is not the enemy's main one changes over to an unblocked enemy in reach.
EntityPtr soldier_pick_melee_target(Store* store, Entity* soldier);
// Blocks the enemy and steps toward the soldier's melee slot beside it: true while it is not
// standing on the slot (or has none), false when it stands on it. Within the tick.
bool soldier_move_to_slot_step(Store* store, Entity* soldier, const EntityPtr& enemy);
// The attack to carry out on the enemy now, or null. A pending counter attack comes first.
Attack* soldier_pick_melee_attack(Store* store, Entity* soldier, const EntityPtr& enemy);
// The wind-up and hit that every blow shares, from the attack's start t0 (its animation and its
// swing's sound already started): waits the attack's hit time, testing `wind_up` before every
// suspension. When that calls the blow off, the swing's sound stops and the result is true
// (broken). Otherwise, at the hit, the hit sound plays, the timers the blow restarts start
// from t0 and the attack's signal goes out; false. Name the break function in a local first.
zcore::Co<bool> y_soldier_blow_wind_up(Store* store, Entity* soldier, Attack* attack, double t0,
                                       utils::BreakFn wind_up);
// After the hit: waits until the soldier's animation has finished (false) or `stop` holds
// (true), then stops the swing's sound.
zcore::Co<bool> y_soldier_blow_follow_through(Store* store, Entity* soldier, Attack* attack,
                                              utils::BreakFn stop);
// The three forms of a melee attack; true when the blow landed (the attack is done).
zcore::Co<bool> y_soldier_do_single_melee_attack(Store* store, Entity* soldier, EntityPtr enemy,
                                                 Attack* attack);
zcore::Co<bool> y_soldier_do_single_area_attack(Store* store, Entity* soldier, EntityPtr enemy,
                                                Attack* attack);
zcore::Co<bool> y_soldier_do_loopable_melee_attack(Store* store, Entity* soldier, EntityPtr enemy,
                                                   Attack* attack);

// ---- ranged ---------------------------------------------------------------------------------

struct RangedPick {
  EntityPtr target;          // with an attack: its target; without: an enemy an attack awaits
  Attack* attack = nullptr;  // ready and past its chance roll
  Point aim;                 // the target's predicted (or current) position when picked
};
RangedPick soldier_pick_ranged_target_and_attack(Store* store, Entity* soldier);
// One ranged turn: pick, stop walking and shoot (a single shot or a looped volley).
zcore::Co<AttackStatus> y_soldier_ranged_attacks(Store* store, Entity* soldier);
// The shot of a single ranged attack without its follow-through: the animation facing the aim
// point (without one, the target where it stands when the bullet leaves), the wait to the shot
// time and the bullet. `shot` when the bullet left (an attack without a bullet counts), with
// the bullet queued; a unit that shows something at the shot waits for its animation itself.
struct RangedShot {
  bool shot = false;
  EntityPtr bullet;
};
zcore::Co<RangedShot> y_soldier_ranged_shot(Store* store, Entity* soldier, EntityPtr target,
                                            Attack* attack, std::optional<Point> aim = std::nullopt);
// A single shot (y_soldier_ranged_shot), then the animation to its end; true when the bullet was
// fired.
zcore::Co<bool> y_soldier_do_ranged_attack(Store* store, Entity* soldier, EntityPtr target,
                                           Attack* attack, std::optional<Point> aim = std::nullopt);
// A volley of `loops` loops of `shoot_times` shots; true when at least one bullet left.
zcore::Co<bool> y_soldier_do_loopable_ranged_attack(Store* store, Entity* soldier, EntityPtr target,
                                                    Attack* attack);

// ---- timed actions and attacks --------------------------------------------------------------

// One turn of the soldier's timed actions (a modifier or an aura on itself).
zcore::Co<AttackStatus> y_soldier_timed_actions(Store* store, Entity* soldier);
// True when the action took effect.
zcore::Co<bool> y_soldier_do_timed_action(Store* store, Entity* soldier, Attack* action);
// One turn of the soldier's timed attacks (a spell cast at an enemy).
zcore::Co<AttackStatus> y_soldier_timed_attacks(Store* store, Entity* soldier);
// True when the spell was cast.
zcore::Co<bool> y_soldier_do_timed_attack(Store* store, Entity* soldier, EntityPtr target,
                                          Attack* attack);

}  // namespace script_utils
