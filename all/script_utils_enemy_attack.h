// script_utils: how enemies fight. One turn of the walk, fight and shoot cycle; melee and area
// blows with the blocker's dodge; single and looped shots; the one-tick stun step; taunt
// bubbles; and the spawning routine of spawner entities.
//
// Unlike the soldier routines, the enemy attack routines report one flag: true when the attack
// ran to its end or none was ready, false when it was interrupted (death, a stun the attack does
// not ignore, the enemy's own dodge). Attack timers run from selection: `ts` is set when an
// attack is chosen, and hit and shoot times count from it.
//   bool ok = co_await script_utils::y_enemy_melee_attacks(store, this_, blocker);
//   if (!ok) continue;  // back to the top of the loop, where death and stun are handled
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "all/components/attack.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"
#include "lib/zcore/vector.h"

struct Taunts;

namespace script_utils {

// A caller's reason to stop, asked with (store, enemy).
using EnemyBreakFn = std::function<bool(Store* store, Entity* e)>;

// One turn of the cycle: walk until blocked (or a soldier is in reach), then fight the blocker
// while it can, or shoot the soldier while it can and nothing blocks. False when interrupted
// (the walk or an attack broke off); true otherwise. The ranged break function defaults to the
// melee one.
zcore::Co<bool> y_enemy_mixed_walk_melee_ranged(Store* store, Entity* e, bool ignore_soldiers,
                                                EnemyBreakFn walk_break = {},
                                                EnemyBreakFn melee_break = {},
                                                EnemyBreakFn ranged_break = {});

// Tries the melee attacks in `melee.order` and carries out the first that is ready and wins its
// chance roll. False when interrupted; true when it finished or none was ready.
zcore::Co<bool> y_enemy_melee_attacks(Store* store, Entity* e, EntityPtr target);

// Tries the ranged attacks in `ranged.order` and carries out the first that is ready and wins
// its chance roll (looped when it has `loops`). Its result, or true when none was ready.
zcore::Co<bool> y_enemy_range_attacks(Store* store, Entity* e, EntityPtr target);

// One shot, `shoot_time` after the attack's selection (`attack.ts`): false when interrupted,
// true after the follow-through. A target that turned invisible to the attack is not shot.
zcore::Co<bool> y_enemy_do_ranged_attack(Store* store, Entity* e, EntityPtr target, Attack attack);
// Start, `loops` loops of shots, end. True when at least one bullet was fired.
zcore::Co<bool> y_enemy_do_loopable_ranged_attack(Store* store, Entity* e, EntityPtr target,
                                                  Attack attack);

// Stands idle for one tick, facing the way the enemy walks.
zcore::Co<void> y_enemy_stun(Store* store, Entity* e);

// Shows a taunt bubble of the named set: the index, position, duration and decal template
// default to the set's and the taunts' own. With `wait` it waits out the duration. The bubble
// (already queued), or nullptr when the set or the decal template is missing (logged).
zcore::Co<EntityPtr> y_show_taunt_set(Store* store, Taunts taunts, std::string set_name,
                                      std::optional<int> index = std::nullopt,
                                      std::optional<Point> pos = std::nullopt,
                                      std::optional<double> duration = std::nullopt,
                                      bool wait = false,
                                      std::optional<std::string> decal = std::nullopt);

// What a spawner's round of spawning gave: whether `spawner.interrupt` stopped it, and the
// entities queued, in order.
struct SpawnResult {
  bool interrupted = false;
  std::vector<EntityPtr> spawns;
};
// Spawns `spawner.count` entities of `spawner.entity` onto the spawner's path, cycling the
// allowed sub-paths (the cycle goes on across calls), `cycle_time` apart (the wait follows
// every spawn, the last included).
zcore::Co<SpawnResult> y_spawner_spawn(Store* store, Entity* spawner);

}  // namespace script_utils
