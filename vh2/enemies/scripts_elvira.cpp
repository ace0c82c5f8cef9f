/*
 * Flies a carrier bat in a straight line to its waypoint, where it gives way to the entity named
 * in its payload, and decides and applies a life drain. The flight is a coroutine that moves one
 * step per tick, while the drain test and the drain itself each run to their end in one call. They
 * share no state beyond the entities in the store. Insertions, removals and damage go through
 * queues, but the heal is written to the source at once.
 */
#include "vh2/enemies/scripts_elvira.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_werewolves.h"
#include "all/signals.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "platform/signal.h"
#include "vh2/enemies/scripts_enemies_halloween.h"
#include "vh2/enemies/scripts_enemies_sea.h"
#include "vh2/game_scripts.h"

namespace scripts {

namespace {

// Gives null both for an id that is not set and for an entity that has left the store, so callers
// need a single test.
EntityPtr find(const Store* store, std::optional<int> id) {
  if (!id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

void remove_self(Store* store, Entity* self) {
  // The queue wants the shared pointer, while scripts are handed a raw one. Comparing the two
  // makes sure that the entity found under this id is really this one.
  if (EntityPtr e = find(store, self->id); e.get() == self) script_utils::queue_remove(store, e);
}

bool interrupted(const Entity* self) {
  // A bat without a spawner cannot be interrupted.
  return self->spawner && self->spawner->interrupt;
}

}  // namespace

namespace elvira_bat {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  signals::emit(SGN_WAVE_NOTIFICATION, std::string("icon"), std::string("enemy_elvira"), false);
  utils::animation_start(self, "fly", std::nullopt, store->tick_ts, utils::Loop(true), 1);
  // Without a waypoint the bat's goal is its own position, so it lands on the first pass.
  const Point to = self->motion && self->motion->forced_waypoint ? *self->motion->forced_waypoint
                                                                 : utils::pos_of(self);
  const double speed = self->motion ? self->motion->max_speed.value() : 0;
  while (!interrupted(self)) {
    const Point at = utils::pos_of(self);
    const double dx = to.x - at.x, dy = to.y - at.y;
    const double left = std::hypot(dx, dy);
    const double step = speed * store->tick_length;
    // Landing as soon as one step would reach the goal prevents overshooting and a division by
    // zero below. With a step of 2 and 5 px to go, the distance runs 5, 3, 1 and then the bat is
    // set on the point. A speed of zero also lands at once, so the loop cannot hang.
    if (left <= step || speed <= 0) {
      *self->pos = to;
      break;
    }
    self->pos->x += dx / left * step;
    self->pos->y += dy / left * step;
    if (Sprite* s = utils::first_sprite(self)) s->flip_x = dx < 0;
    co_await zcore::yield();
  }
  // Tells the two ways out of the loop apart: an interruption, or an arrival.
  if (interrupted(self)) {
    utils::animation_start(self, "death", std::nullopt, store->tick_ts, utils::Loop(false), 1);
    co_await utils::y_animation_wait(self);
    remove_self(store, self);
    co_return;
  }
  const PayloadCarrier* carrier = self->get<PayloadCarrier>();
  if (carrier && !carrier->payload.empty()) {
    if (EntityPtr lady = entity_db.create_entity(carrier->payload)) {
      if (!lady->pos) lady->pos.emplace();
      *lady->pos = utils::pos_of(self);
      // She takes over the bat's path, subpath and node. The flight does not advance that node, so
      // it must already belong to the landing point when the bat is launched.
      if (lady->nav_path && self->nav_path) {
        lady->nav_path->pi = self->nav_path->pi;
        lady->nav_path->spi = self->nav_path->spi;
        lady->nav_path->ni = self->nav_path->ni;
      }
      // Set before she is queued, so that she enters the battle already rising.
      if (Sprite* s = utils::first_sprite(lady.get())) s->name = "raise";
      script_utils::queue_insert(store, lady);
    }
  }
  remove_self(store, self);
}

}  // namespace elvira_bat

namespace enemy_elvira {

bool can_lifesteal(Entity* self, Store*, Attack*, Entity* target) {
  if (!self || !target || !self->health || !self->enemy) return false;
  const std::string& t = target->template_name;
  if (t == "soldier_death_rider" || t == "soldier_skeleton" || t == "soldier_skeleton_knight") {
    return false;
  }
  if (!self->enemy->can_do_magic) return false;
  const Lifesteal* l = self->get<Lifesteal>();
  const double trigger = l ? l->health_trigger_factor : 0.7;
  const double hp_max = self->health->hp_max.value();
  // Hit points that were never set count as full, which gives a share of 1.
  const double hp = self->health->hp.value_or(hp_max);
  // The comparison is strict: with the default of 0.7, 700 of 1000 does not allow the drain and
  // 699 does. Testing the maximum first avoids dividing by zero.
  return hp_max > 0 && hp / hp_max < trigger;
}

}  // namespace enemy_elvira

namespace mod_elvira_lifesteal {

bool insert(Entity* self, Store* store, MainScript*) {
  const LifestealMod* m = self->get<LifestealMod>();
  if (!m || !self->modifier) return false;
  const bool moon = werewolves::moon_is_up(store);
  if (EntityPtr source = find(store, self->modifier->source_id); source && source->health) {
    Health& h = *source->health;
    const double hp_max = h.hp_max.value();
    const double heal = m->heal_hp * (moon ? m->moon_heal_hp_factor : 1);
    // The clamp stops the heal at the maximum: 950 of 1000 plus 100 gives 1000.
    h.hp = std::clamp(h.hp.value_or(hp_max) + heal, 0.0, hp_max);
  }
  // Source and target are looked up separately, so the blocker is still hurt when the source has
  // gone.
  if (EntityPtr target = find(store, self->modifier->target_id); target && target->health) {
    EntityPtr d = entity_db.create_entity("damage");
    if (d) {
      if (!d->damage) d->damage.emplace();
      d->damage->value = m->damage * (moon ? m->moon_damage_factor : 1);
      d->damage->damage_type = DAMAGE_TRUE;
      d->damage->source_id = self->id;
      d->damage->target_id = target->id;
      script_utils::queue_damage(store, d);
    }
  }
  return false;
}

}  // namespace mod_elvira_lifesteal

}  // namespace scripts

namespace game_scripts {

void register_elvira() {
  using namespace scripts;
  family_scripts::add("elvira_bat", {.update = &elvira_bat::update});
  family_scripts::add("mod_elvira_lifesteal", {.insert = &mod_elvira_lifesteal::insert});
  AttackTestFn::bind("scripts.enemy_elvira.can_lifesteal", &enemy_elvira::can_lifesteal);
}

}  // namespace game_scripts
