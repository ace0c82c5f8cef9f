// utils: melee blocking and formation slots.
//
// An enemy that meets a soldier stops and fights it. `enemy.blockers` is the ordered list of
// the ids of the soldiers blocking it, the first being the one it fights (its main blocker);
// `soldier.target_id` names the enemy a soldier blocks. A soldier's rank in the list picks its
// melee slot beside the enemy; barracks spread their soldiers around the rally point. Ids of
// soldiers that left the battle may linger in a list until `cleanup_blockers` drops them.
#pragma once

#include <optional>

#include "all/store.h"
#include "lib/zcore/vector.h"

struct Barrack;

namespace utils {

struct SlotPosition {
  Point pos;
  bool right = true;  // the soldier stands on the enemy's right
};
// Where the soldier stands beside the enemy for the given rank (from 1; default its place in
// the enemy's list), on the side the enemy faces (the other with `back`). None without a rank
// when the soldier is not in the list.
std::optional<SlotPosition> melee_slot_position(const Entity& soldier, const Entity& enemy,
                                                std::optional<int> rank = std::nullopt,
                                                bool back = false);

struct FormationPosition {
  Point pos;
  Point center;  // a copy of the rally point
};
// Position `index` (from 1) of `count` (default the barrack's soldiers) on the rally ellipse.
FormationPosition rally_formation_position(int index, const Barrack& barrack,
                                           std::optional<int> count = std::nullopt,
                                           double angle_offset = 0);

EntityPtr get_blocker(const Store* store, const Entity& e);
EntityPtr get_blocked(const Store* store, const Entity& soldier);
std::optional<int> blocker_rank(const Store* store, const Entity& soldier);
// The place (from 1) of the soldier among the enemy's blockers; nothing when it is not one.
std::optional<int> blocker_rank_in(const Entity& enemy, int soldier_id);
// The soldier's target exists, is not dead and can still be blocked (its bans lack F_BLOCK).
bool is_blocked_valid(const Store* store, const Entity& soldier);
// The same of an enemy already found: it is not dead and can still be blocked.
bool block_still_valid(const Entity& enemy);

void block_enemy(Store* store, Entity& soldier, Entity& enemy);
// The soldier stops blocking; the blocker that joined last becomes the main blocker.
void unblock_target(Store* store, Entity& soldier);
void unblock_all(Store* store, Entity& enemy);
// The new soldier takes the old one's place in its target's list.
void replace_blocker(Store* store, Entity& old_soldier, Entity& new_soldier);
void cleanup_blockers(Store* store, Entity& enemy);

}  // namespace utils
