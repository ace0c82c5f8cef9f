// utils: the questions every script asks of a unit, answered once.
//
// Each takes the entity by plain pointer or by handle and is safe for a null one. A null
// entity, and an entity that lacks the component a question reads, get the answer written
// beside the question; in particular "dead" and "alive" are not opposites: an entity without
// health is neither.
#pragma once

#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/vector.h"

struct Sprite;

namespace utils {

// Has health and it is dead. Null or no health: false.
bool is_dead(const Entity* e);
// Has health and it is not dead. Null or no health: false.
bool is_alive(const Entity* e);
// Its unit is stunned. Null or no unit: false.
bool is_stunned(const Entity* e);
// Its dodge is under way and shows (a silent dodge does not break what the unit does). Null or
// no dodge: false.
bool is_dodging(const Entity* e);
// A copy of its position. Null or no position: the origin.
Point pos_of(const Entity* e);
// Its first sprite. Null, no render or no sprites: null.
Sprite* first_sprite(Entity* e);
const Sprite* first_sprite(const Entity* e);
// The soldier's id is in the enemy's list of blockers. Null or not an enemy: false.
bool in_blockers(const Entity* enemy, int soldier_id);
// The store still holds this very entity under its id (not removed, not replaced). Null store
// or entity: false.
bool in_store(const Store* store, const EntityPtr& e);

inline bool is_dead(const EntityPtr& e) {
  return is_dead(e.get());
}
inline bool is_alive(const EntityPtr& e) {
  return is_alive(e.get());
}
inline bool is_stunned(const EntityPtr& e) {
  return is_stunned(e.get());
}
inline bool is_dodging(const EntityPtr& e) {
  return is_dodging(e.get());
}
inline Point pos_of(const EntityPtr& e) {
  return pos_of(e.get());
}
inline Sprite* first_sprite(Entity& e) {
  return first_sprite(&e);
}
inline bool in_blockers(const EntityPtr& enemy, int soldier_id) {
  return in_blockers(enemy.get(), soldier_id);
}

}  // namespace utils
