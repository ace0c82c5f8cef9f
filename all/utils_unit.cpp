/*
 * Each answer tests the entity, then the component, then the field in one short-circuit chain, so
 * a null entity or an absent component yields the default and is never dereferenced.
 */
#include "all/utils_unit.h"

#include <algorithm>

#include "all/components/core.h"
#include "all/components/effect.h"
#include "all/components/render.h"
#include "all/components/unit.h"

namespace utils {

bool is_dead(const Entity* e) {
  return e && e->health && e->health->dead;
}

bool is_alive(const Entity* e) {
  return e && e->health && !e->health->dead;
}

bool is_stunned(const Entity* e) {
  return e && e->unit && e->unit->is_stunned;
}

bool is_dodging(const Entity* e) {
  return e && e->dodge && e->dodge->active && !e->dodge->silent;
}

Point pos_of(const Entity* e) {
  return e && e->pos ? Point{e->pos->x, e->pos->y} : Point{};
}

Sprite* first_sprite(Entity* e) {
  return e && e->render && !e->render->sprites.empty() ? &e->render->sprites.front() : nullptr;
}
const Sprite* first_sprite(const Entity* e) {
  // The cast lets both overloads share one lookup; nothing is written through it.
  return first_sprite(const_cast<Entity*>(e));
}

bool in_blockers(const Entity* enemy, int soldier_id) {
  if (!enemy || !enemy->enemy) return false;
  const auto& l = enemy->enemy->blockers;
  return std::find(l.begin(), l.end(), soldier_id) != l.end();
}

// Comparing the handle as well as the id tells this entity from another one stored later under the
// same id.
bool in_store(const Store* store, const EntityPtr& e) {
  if (!store || !e) return false;
  auto it = store->entities.find(e->id);
  return it != store->entities.end() && it->second == e;
}

}  // namespace utils
