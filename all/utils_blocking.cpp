/*
 * Keeps the two halves of a melee block in step: the enemy's ordered list of blocker ids and the
 * soldier's target_id. block_enemy, unblock_target, unblock_all and replace_blocker write both
 * halves, while cleanup_blockers prunes just the list. The links are ids, so they are resolved
 * through the store's entity table at each use, and an id without an entity counts as no partner.
 * The position functions turn a rank or a formation index into coordinates and change nothing.
 */
#include "all/utils_blocking.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "all/components/core.h"
#include "all/components/unit.h"
#include "all/utils.h"
#include "all/utils_log.h"
#include "all/utils_unit.h"

namespace utils {

namespace {

EntityPtr lookup(const Store* store, const std::optional<int>& id) {
  if (!id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

bool faces_right(const Entity& enemy) {
  const double a = enemy.heading ? enemy.heading->angle : 0;
  return std::abs(std::fmod(a, 2 * std::numbers::pi)) < std::numbers::pi / 2;
}

}  // namespace

std::optional<SlotPosition> melee_slot_position(const Entity& soldier, const Entity& enemy,
                                                std::optional<int> rank, bool back) {
  if (!enemy.enemy) return std::nullopt;
  if (!rank) {
    const auto& list = enemy.enemy->blockers;
    auto it = std::find(list.begin(), list.end(), soldier.id);
    if (it == list.end()) return std::nullopt;
    rank = static_cast<int>(it - list.begin()) + 1;
  }
  static constexpr Point kSlots[3] = {{0, 0}, {-3, -6}, {-3, 6}};
  // Ranks share three slots in turn: 1, 2, 3 give 0, 1, 2 and rank 4 gives 0 again. Adding 3
  // before the second modulo keeps a rank of 0 in bounds, as -1 % 3 is -1 in C++ and so becomes
  // slot 2.
  const int slot = ((*rank - 1) % 3 + 3) % 3;
  const bool right = faces_right(enemy) != back;
  const Point ms = enemy.enemy->melee_slot;
  const Point so = soldier.soldier ? soldier.soldier->melee_slot_offset : Point{};
  const Point ep = pos_of(&enemy);
  SlotPosition p;
  p.right = right;
  // Horizontal offsets are mirrored for the left side, vertical ones are not. With ms.x 20, slot 1
  // and no soldier offset, the soldier stands 17 to the right or 17 to the left.
  p.pos.x = ep.x + (ms.x + kSlots[slot].x + so.x) * (right ? 1 : -1);
  p.pos.y = ep.y + ms.y + kSlots[slot].y + so.y;
  return p;
}

FormationPosition rally_formation_position(int index, const Barrack& barrack,
                                           std::optional<int> count, double angle_offset) {
  const Point center = barrack.rally_pos.value_or(Point{});
  const int n = count.value_or(static_cast<int>(barrack.soldiers.size()));
  // A lone soldier stands on the rally point itself; returning here also keeps n = 0 out of the
  // division below.
  if (n <= 1) return FormationPosition{center, center};
  // Index 1 starts at -pi/2 and the rest follow at equal steps: with n = 4, index 2 is at 0 and
  // index 3 at pi/2, before the offset.
  const double angle = (index - 1) * 2 * std::numbers::pi / n - std::numbers::pi / 2 + angle_offset;
  return FormationPosition{point_on_ellipse(center, barrack.rally_radius, angle), center};
}

EntityPtr get_blocker(const Store* store, const Entity& e) {
  if (!e.enemy || e.enemy->blockers.empty()) return nullptr;
  return lookup(store, e.enemy->blockers.front());
}

EntityPtr get_blocked(const Store* store, const Entity& soldier) {
  if (!soldier.soldier) return nullptr;
  return lookup(store, soldier.soldier->target_id);
}

std::optional<int> blocker_rank(const Store* store, const Entity& soldier) {
  EntityPtr target = get_blocked(store, soldier);
  return target ? blocker_rank_in(*target, soldier.id) : std::nullopt;
}

std::optional<int> blocker_rank_in(const Entity& enemy, int soldier_id) {
  if (!enemy.enemy) return std::nullopt;
  const auto& list = enemy.enemy->blockers;
  auto it = std::find(list.begin(), list.end(), soldier_id);
  if (it == list.end()) return std::nullopt;
  return static_cast<int>(it - list.begin()) + 1;
}

bool is_blocked_valid(const Store* store, const Entity& soldier) {
  EntityPtr target = get_blocked(store, soldier);
  return target && block_still_valid(*target);
}

bool block_still_valid(const Entity& enemy) {
  return !is_dead(&enemy) && (!enemy.vis || (enemy.vis->bans & F_BLOCK) == 0);
}

void block_enemy(Store* store, Entity& soldier, Entity& enemy) {
  if (!soldier.soldier || !enemy.enemy) return;
  Soldier& s = *soldier.soldier;
  // Leaving the old target first keeps the soldier's id out of two lists at once.
  if (s.target_id && *s.target_id != enemy.id) unblock_target(store, soldier);
  auto& list = enemy.enemy->blockers;
  if (std::find(list.begin(), list.end(), soldier.id) == list.end()) {
    list.push_back(soldier.id);
    s.target_id = enemy.id;
  }
}

void unblock_target(Store* store, Entity& soldier) {
  if (!soldier.soldier) return;
  Soldier& s = *soldier.soldier;
  EntityPtr target = lookup(store, s.target_id);
  if (target && target->enemy) {
    auto& list = target->enemy->blockers;
    auto it = std::find(list.begin(), list.end(), soldier.id);
    if (it != list.end()) list.erase(it);
    // [A, B, C, D] without A is [B, C, D] and becomes [D, B, C], so the ranks of the remaining
    // blockers can change.
    if (list.size() > 1) std::rotate(list.begin(), list.end() - 1, list.end());
  }
  s.target_id.reset();
}

void unblock_all(Store* store, Entity& enemy) {
  if (!enemy.enemy) return;
  for (int id : enemy.enemy->blockers) {
    EntityPtr b = lookup(store, id);
    if (b && b->soldier) b->soldier->target_id.reset();
  }
  enemy.enemy->blockers.clear();
}

// Overwriting the entry keeps the rank: [A, B, C] becomes [X, B, C]. Unblocking A and then
// blocking with X would give [C, B, X], with another main blocker.
void replace_blocker(Store* store, Entity& old_soldier, Entity& new_soldier) {
  if (!old_soldier.soldier || !new_soldier.soldier) return;
  EntityPtr target = lookup(store, old_soldier.soldier->target_id);
  if (!target || !target->enemy) return;
  auto& list = target->enemy->blockers;
  auto it = std::find(list.begin(), list.end(), old_soldier.id);
  if (it == list.end()) return;
  *it = new_soldier.id;
  new_soldier.soldier->target_id = target->id;
  old_soldier.soldier->target_id.reset();
}

void cleanup_blockers(Store* store, Entity& enemy) {
  if (!enemy.enemy) return;
  auto& list = enemy.enemy->blockers;
  // Walks from the back, so an erase shifts just the entries already checked. Survivors keep their
  // order, without the rotation of unblock_target.
  for (size_t i = list.size(); i-- > 0;) {
    if (store->entities.count(list[i])) continue;
    utils_log().debug("cleanup_blockers for (%s) %s removing id %s", enemy.id, enemy.template_name,
                      list[i]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace utils
