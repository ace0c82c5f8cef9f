/*
 * Turns bitten or nearly slain units into werewolves, and runs the burst and healing auras of the
 * same family. Two roads lead to a transformation: a modifier accepted by
 * `mod_lycanthropy::insert` waits in its `update` until it is due, while the lycan's damage hook
 * creates the same modifier already armed and with the hit points to hand over. Both end in
 * `make_werewolf`, after which the modifier queues the new entity, has the target eaten and
 * removes itself. Entities refer to one another by id through the store, so a target that has left
 * it reads as null.
 */
#include "all/scripts_werewolves.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/lycanthropy.h"
#include "all/components/moon_controller.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/utils.h"
#include "all/utils_damage.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

zcore::Logger& log() {
  return enemy_scripts_logger();
}

// An unset id and an id no longer in the store both give null, so callers need a single test.
EntityPtr find(const Store* store, std::optional<int> id) {
  if (!id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

// The store's own handle of the script's entity, to queue its removal.
void remove_self(Store* store, Entity* self) {
  // The pointer comparison matters: when the store holds nothing, or another entity, under this
  // id, no removal is queued.
  if (EntityPtr e = find(store, self->id); e.get() == self) script_utils::queue_remove(store, e);
}

// Builds the record from the "damage" template without queuing it. Null when the template cannot
// be created, so callers test it first.
EntityPtr damage_record(double value, uint32_t type, int source_id, int target_id) {
  EntityPtr d = entity_db.create_entity("damage");
  if (!d) return nullptr;
  if (!d->damage) d->damage.emplace();
  d->damage->value = value;
  d->damage->damage_type = type;
  d->damage->source_id = source_id;
  d->damage->target_id = target_id;
  return d;
}

}  // namespace

namespace werewolves {
bool moon_is_up(const Store* store) {
  const Entity* moon = store && store->level ? store->level->moon_controller.get() : nullptr;
  const MoonController* c = moon ? moon->get<MoonController>() : nullptr;
  return c && c->moon_active;
}
}  // namespace werewolves

// ---- the abomination's burst ----------------------------------------------------------------

namespace abomination_explosion_aura {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->aura) co_return;
  const double hit_time = self->aura->hit_time.value_or(0);
  if (!utils::wait_is_over(hit_time)) {
    bool ignored = co_await utils::y_wait(store, hit_time);
    (void)ignored;
  }
  // Bound after the wait, so the burst uses the aura's values as they stand when it goes off.
  const Aura& a = *self->aura;
  const std::optional<utils::EntityList> soldiers = utils::find_soldiers_in_range(
      store->entities, utils::pos_of(self), 0, a.radius, a.vis_flags, a.vis_bans);
  for (const EntityPtr& s : soldiers.value_or(utils::EntityList{})) {
    // Each soldier gets its own record with the full `damage_max`, whatever its distance from the
    // centre; an aura without a damage type deals DAMAGE_TRUE.
    EntityPtr d =
        damage_record(a.damage_max.value(), a.damage_type.value_or(DAMAGE_TRUE), self->id, s->id);
    if (d) script_utils::queue_damage(store, d);
  }
  remove_self(store, self);
}

}  // namespace abomination_explosion_aura

// ---- the werewolves' regeneration -----------------------------------------------------------

namespace werewolf_regen_aura {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (true) {
    // Looked up again on each tick, so a werewolf that left the store ends the aura. A missing
    // aura component also gives null here, which is why `self->aura` can be used unchecked further
    // down.
    EntityPtr source = self->aura ? find(store, self->aura->source_id) : nullptr;
    if (!source || utils::is_dead(source)) {
      remove_self(store, self);
      co_return;
    }
    // Both conditions are needed: a stun without a freeze modifier does not stop the healing.
    const bool frozen = utils::is_stunned(source) &&
                        utils::has_modifier_types(store, *source, {MOD_TYPE_FREEZE}).first;
    // A freeze does not move `ts`, so the cooldown keeps running through it. With a cooldown of 2,
    // a last heal at 10 and a freeze from 11 to 15, the next heal comes on the first tick after
    // the thaw, not 2 later.
    if (!frozen && source->regen && source->health &&
        zframe::time_reached(store->tick_ts - self->aura->ts, source->regen->cooldown)) {
      self->aura->ts = store->tick_ts;
      Health& h = *source->health;
      const double hp_max = h.hp_max.value();
      // Unset hit points count as full, and a heal never overshoots: 95 of 100 plus 10 gives 100.
      h.hp = std::clamp(h.hp.value_or(hp_max) + source->regen->health, 0.0, hp_max);
    }
    co_await zcore::yield();
  }
}

}  // namespace werewolf_regen_aura

// ---- lycanthropy ----------------------------------------------------------------------------

namespace mod_lycanthropy {

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->modifier) return false;
  const Modifier& m = *self->modifier;
  EntityPtr target = find(store, m.target_id);
  if (!target || utils::is_dead(target)) return false;
  // A biter that has already left the store skips its checks, and the bite may still take.
  if (EntityPtr source = find(store, m.source_id)) {
    // Too close to the exit: the turned soldier would have no road left to walk.
    if (source->nav_path &&
        path_db.nodes_to_defend_point(source->nav_path->pi, source->nav_path->ni) <
            self->nodeslimit.value_or(0)) {
      return false;
    }
    // Concerns biters with an enemy component only; others are not asked about magic.
    if (source->enemy && !source->enemy->can_do_magic) return false;
  }
  if (target->vis && !utils::flags_pass(*target->vis, m.vis_flags, m.vis_bans)) return false;
  return true;
}

// Where a turned soldier starts walking: the nearest node, on any sub-path of an active path,
// where soldiers may rally.
std::optional<PathDb::NearestNode> rally_node(Point at) {
  // The first entry is used as the nearest; an empty list becomes nullopt, which makes the
  // transformation fail.
  const std::vector<PathDb::NearestNode> nodes =
      path_db.nearest_nodes(at.x, at.y, nullptr, {1, 2, 3}, true, NF_RALLY);
  if (nodes.empty()) return std::nullopt;
  return nodes.front();
}

// Makes the werewolf that takes the target's place; null (logged) when it has nowhere to go.
EntityPtr make_werewolf(const Entity& mod, const Entity& target) {
  const std::string name = mod.moon && mod.moon->transform_name ? *mod.moon->transform_name : "";
  EntityPtr wolf = entity_db.create_entity(name);
  if (!wolf) return nullptr;
  const Point at = utils::pos_of(&target);
  if (!wolf->pos) wolf->pos.emplace();
  *wolf->pos = at;
  // Values left unset keep the template's hit points. The lycan's hook sets both, so its werewolf
  // goes on with what the lycan had left.
  if (const Lycanthropy* l = mod.get<Lycanthropy>(); l && wolf->health) {
    if (l->spawn_hp) wolf->health->hp = *l->spawn_hp;
    if (l->spawn_hp_max) wolf->health->hp_max = *l->spawn_hp_max;
  }
  if (!wolf->nav_path) wolf->nav_path.emplace();
  // A target that already walks a path hands over its path, sub-path and node; one without, such
  // as a soldier, needs a rally node. On failure the new entity was never queued, so dropping the
  // handle is enough.
  if (target.nav_path) {
    *wolf->nav_path = *target.nav_path;
  } else {
    std::optional<PathDb::NearestNode> n = rally_node(at);
    if (!n) {
      log().error("Could not find path to transform creature: %s (%s,%s)", target.id, at.x, at.y);
      return nullptr;
    }
    wolf->nav_path->pi = n->pi;
    wolf->nav_path->spi = n->spi;
    wolf->nav_path->ni = n->ni;
  }
  if (wolf->enemy) wolf->enemy->gold = target.enemy ? target.enemy->gold : 0;
  if (Sprite* s = utils::first_sprite(wolf.get())) {
    s->name = "raise";
    if (const Sprite* own = utils::first_sprite(&target)) s->flip_x = own->flip_x;
  }
  return wolf;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (true) {
    const Lycanthropy* l = self->get<Lycanthropy>();
    // The first game of the family turns its bitten at once; this one waits for the moon.
    const bool due = !IS_VH2 || (l && l->active.value_or(false)) || werewolves::moon_is_up(store);
    if (due) break;
    co_await zcore::yield();
  }
  // Looked up only after the wait, during which the target may have died or left.
  EntityPtr target = self->modifier ? find(store, self->modifier->target_id) : nullptr;
  if (!target || utils::is_dead(target)) {
    remove_self(store, self);
    co_return;
  }
  if (self->sound_events) {
    for (const std::string& id : self->sound_events->transform) sound_db.queue(id);
  }
  // Made before the target is touched: if this fails, the target lives on and only the modifier
  // goes.
  EntityPtr wolf = make_werewolf(*self, *target);
  if (!wolf) {
    remove_self(store, self);
    co_return;
  }
  script_utils::queue_insert(store, wolf);
  // Eaten: no corpse and no death spawns; the werewolf carries the gold.
  if (EntityPtr d = damage_record(0, DAMAGE_EAT, self->id, target->id)) {
    script_utils::queue_damage(store, d);
  }
  // Must follow `make_werewolf`, which copies the gold; cleared earlier, the werewolf would carry
  // none.
  if (target->enemy) {
    target->enemy->gold = 0;
    target->enemy->gold_bag = 0;
  }
  remove_self(store, self);
}

}  // namespace mod_lycanthropy

// ---- the lycan ------------------------------------------------------------------------------

namespace enemy_lycan {

// True lets the damage through, false drops it.
bool on_damage(Entity* self, Store* store, Entity* damage) {
  if (utils::is_stunned(self) || !self->health || !damage || !damage->damage) return true;
  const Health& h = *self->health;
  const Damage& d = *damage->damage;
  const double hp_max = h.hp_max.value();
  const double hp = h.hp.value_or(hp_max);
  const double predicted = utils::predict_damage(*self, d);
  const Lycanthropy* own = self->get<Lycanthropy>();
  // Without a factor the threshold is 0, so only a deadly blow triggers the change. With 400
  // maximum and a factor of 0.25 it is 100: at 150 hit points a predicted 60 leaves 90 and
  // triggers, while 40 leaves 110 and passes as normal damage.
  const double threshold = (own ? own->lycan_trigger_factor.value_or(0) : 0) * hp_max;
  if (h.dead || (d.damage_type & (DAMAGE_EAT | DAMAGE_DISINTEGRATE)) ||
      !(hp - predicted <= threshold)) {
    return true;
  }
  EntityPtr mod = entity_db.create_entity("mod_lycanthropy");
  // No modifier, no transformation: the blow lands and the hook stays for the next one.
  if (!mod || !mod->modifier) return true;
  mod->modifier->target_id = self->id;
  Lycanthropy& l = mod->ensure<Lycanthropy>();
  const double extra = l.extra_health.value_or(0);
  // Floored at 1 before the extra is added: 150 hit points and a predicted 200 give 1 plus the
  // extra, not a negative start.
  l.spawn_hp = std::max(1.0, hp - predicted) + extra;
  l.spawn_hp_max = hp_max + extra;
  // Spares the modifier the wait for the moon.
  l.active = true;
  if (!mod->moon) mod->moon.emplace();
  // `make_werewolf` reads the creature's name from the modifier, not from the target, so it has to
  // be copied across.
  if (self->moon) mod->moon->transform_name = self->moon->transform_name;
  script_utils::queue_insert(store, mod);
  // Once: later blows, even before the werewolf comes, reach the lycan.
  self->health->on_damage = OnDamageFn();
  return false;
}

}  // namespace enemy_lycan

}  // namespace scripts

namespace family_scripts {

void register_werewolves() {
  using namespace scripts;
  add("abomination_explosion_aura", {.update = &abomination_explosion_aura::update});
  add("werewolf_regen_aura", {.update = &werewolf_regen_aura::update});
  // `insert` vets the bite once; `update` repeats just the check for a dead or absent target,
  // since the wait can outlast it.
  add("mod_lycanthropy", {.insert = &mod_lycanthropy::insert, .update = &mod_lycanthropy::update});
  add("enemy_lycan", {.on_damage = &enemy_lycan::on_damage});
}

}  // namespace family_scripts
