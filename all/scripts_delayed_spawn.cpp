/*
 * Splits a delayed release in two: insertion builds the payload entity and keeps it in the
 * placeholder's `DelayedSpawn` component, and the update coroutine later hands it to the store's
 * insertion queue. A failed insertion stores no payload, and an update that finds none ends at
 * once. The component carries the payload between the two, so insertion has to come first.
 */
#include "all/scripts_delayed_spawn.h"

#include <string>

#include "all/components/all.h"
#include "all/components/delayed_spawn.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/log.h"

namespace scripts::delayed_spawn {

namespace {

zcore::Logger& log() {
  return scripts::enemy_scripts_logger();
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  DelayedSpawn* d = self->get<DelayedSpawn>();
  // Asked of the registry directly, so that a missing name logs only this script's line.
  auto it = d ? entity_db.entities.find(d->entity) : entity_db.entities.end();
  EntityPtr payload =
      it != entity_db.entities.end() && it->second ? entity_db.create_entity(*it->second) : nullptr;
  if (!payload) {
    log().error("delayed_spawn: could not find entity named %s", d ? d->entity : std::string());
    return false;
  }
  d->payload = payload;
  // A payload without a unit counts as small. Size 2 takes index 1, the second name; a size
  // outside the list leaves the sprite's name as it is.
  const int size = payload->unit ? payload->unit->size : UNIT_SIZE_SMALL;
  if (self->render) {
    for (Sprite& s : self->render->sprites) {
      s.ts = store->tick_ts;
      // Size names are listed small, medium, large.
      if (s.size_names && size >= 1 && size <= static_cast<int>(s.size_names->size())) {
        s.name = (*s.size_names)[static_cast<size_t>(size - 1)];
      }
    }
  }
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  DelayedSpawn* d = self->get<DelayedSpawn>();
  if (!d || !d->payload) co_return;
  bool ignored = co_await utils::y_wait(store, d->delay);
  (void)ignored;
  // Looked up again because the component may have been replaced or removed during the wait, which
  // would leave the earlier pointer dangling.
  d = self->get<DelayedSpawn>();
  const EntityPtr payload = d ? d->payload : nullptr;
  if (payload) {
    if (self->nav_path) payload->nav_path = self->nav_path;
    if (!payload->pos) payload->pos.emplace();
    *payload->pos = utils::pos_of(self);
    if (self->motion) {
      if (!payload->motion) payload->motion.emplace();
      payload->motion->forced_waypoint = self->motion->forced_waypoint;
    }
    script_utils::queue_insert(store, payload);
  }
  // Without a sprite of its own there is no animation to wait for.
  if (self->render && !self->render->sprites.empty()) co_await utils::y_animation_wait(self);
  auto it = store->entities.find(self->id);
  // Matching the pointer as well as the id keeps a different entity under the same id from being
  // removed.
  if (it != store->entities.end() && it->second.get() == self) {
    script_utils::queue_remove(store, it->second);
  }
}

}  // namespace scripts::delayed_spawn

namespace family_scripts {

void register_delayed_spawn() {
  using namespace scripts;
  add("delayed_spawn", {.insert = &delayed_spawn::insert, .update = &delayed_spawn::update});
}

}  // namespace family_scripts
