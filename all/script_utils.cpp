// script_utils: queues, click proxies, the modifiers and auras of a unit, dodges and the unit
// counters (stun, armour, tower blockers).
#include "all/script_utils.h"

#include <algorithm>

#include "all/components/all.h"
#include "all/components/mod_state.h"
#include "all/level_utils.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace script_utils {

namespace {

// Looked up each time, so a test that resets the logger registry never leaves a stale one.
zcore::Logger& named_logger(const char* name, zcore::Logger& parent) {
  // A logger already registered under the name is reused; otherwise one is created as a child of
  // the given parent.
  if (zcore::Logger* l = zcore::log::find(name)) return *l;
  return parent.child(name);
}

bool is_modifier_of(const Entity& m, int id) {
  // The id is optional, so it is tested before it is read; a modifier without a target belongs to
  // no entity.
  return m.modifier && m.modifier->target_id && *m.modifier->target_id == id;
}

bool is_aura_of(const Entity& a, int id) {
  // Only auras that track their source count. One that merely names a source is neither removed,
  // hidden nor shown with that entity.
  return a.aura && a.aura->track_source && a.aura->source_id && *a.aura->source_id == id;
}

// The entities of the store that pass the test, in id order. Collected first, so queuing
// removals (and whatever the queue hooks do) cannot disturb the walk.
template <class Pred>
std::vector<EntityPtr> collect(const Store* store, Pred&& pred) {
  // The result holds shared pointers, so the entities stay alive for the caller even if the store
  // drops them meanwhile.
  std::vector<EntityPtr> out;
  if (!store) return out;
  for (const auto& [id, e] : store->entities) {
    if (e && pred(*e)) out.push_back(e);
  }
  return out;
}

// The filters are combined: a modifier must pass each one that is set, and an unset one lets
// everything through. The exclusion also beats a match, so the same name given as template and
// exclusion removes nothing.
void remove_matching_modifiers(Store* store, const Entity* e,
                               std::optional<std::string_view> template_name,
                               std::optional<int> mod_type,
                               std::optional<std::string_view> excluded) {
  if (!store || !e) return;
  const int id = e->id;
  auto mods = collect(store, [&](const Entity& m) {
    if (!is_modifier_of(m, id)) return false;
    if (template_name && m.template_name != *template_name) return false;
    if (mod_type && m.modifier->type != *mod_type) return false;
    if (excluded && m.template_name == *excluded) return false;
    return true;
  });
  for (const EntityPtr& m : mods) queue_remove(store, m);
}

// Adds to a raw sum that starts from the clamped value, and sets the value to the sum clamped.
void add_clamped(PerDifficulty& value, std::optional<double>& raw, double amount) {
  // The raw sum remembers what clamping cuts off. Armour 0.5 plus 0.75 gives raw 1.25 and value 1;
  // taking 0.75 away again gives 0.5, where working on the clamped value would leave 0.25.
  if (!raw) raw = value.value();
  *raw += amount;
  // Once the raw sum exists the value is always rebuilt from it, so a value written directly
  // elsewhere is lost at the next change unless the raw sum is changed too.
  value = PerDifficulty(std::clamp(*raw, 0.0, 1.0));
}

// A null entity is passed over silently, while one without health is logged under the calling
// routine's name. Both give nullptr, and the armour functions then do nothing.
Health* health_of(Entity* e, const char* routine) {
  if (!e) return nullptr;
  if (!e->health) {
    logger().error("%s: entity (%s)%s has no health component", routine, e->id, e->template_name);
    return nullptr;
  }
  return e->health.operator->();
}

// An entity that also has tower_holder is left out, so the block counters never touch it.
bool is_built_tower(const Entity* e) {
  return e && e->tower && !e->tower_holder;
}

}  // namespace

zcore::Logger& logger() {
  return named_logger("script_utils", zcore::log::root());
}

zcore::Logger& xp_logger() {
  return named_logger("xp", logger());
}

// ---- shorthands -----------------------------------------------------------------------------

void queue_insert(Store* store, const EntityPtr& e) {
  level_utils::queue_insert(store, e);
}

void queue_remove(Store* store, const EntityPtr& e) {
  level_utils::queue_remove(store, e);
}

// An unset id, an unknown id and a null store all give nullptr, so optional ids can be passed
// straight in.
EntityPtr in_battle(const Store* store, std::optional<int> id) {
  if (!store || !id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

void remove_self(Store* store, Entity* self) {
  auto it = store->entities.find(self->id);
  // The queue takes a shared pointer, so the entity is looked up by id. Comparing the objects
  // keeps a different entity stored under that id from being removed. Unlike its neighbours, this
  // function needs a non-null store and self.
  if (it != store->entities.end() && it->second.get() == self) queue_remove(store, it->second);
}

void queue_damage(Store* store, const EntityPtr& damage) {
  if (!store || !damage) return;
  store->damage_queue.push_back(damage);
}

// ---- modifiers, auras and click proxies -----------------------------------------------------

void ui_click_proxy_add(Entity* proxy, const Entity* dest) {
  if (!proxy || !dest) return;
  if (!proxy->ui) {
    logger().error("cannot proxy. entity has no ui component: (%s)%s", proxy->id,
                   proxy->template_name);
    return;
  }
  // Only the id is kept, and repeated calls add it again.
  proxy->ui->click_proxies.push_back(dest->id);
}

void ui_click_proxy_remove(Entity* proxy, const Entity* dest) {
  if (!proxy || !dest || !proxy->ui) return;
  auto& list = proxy->ui->click_proxies;
  auto it = std::find(list.begin(), list.end(), dest->id);
  // One entry goes per call, so a destination added twice needs two removals.
  if (it != list.end()) list.erase(it);
}

void remove_modifiers(Store* store, const Entity* e, std::optional<std::string_view> template_name,
                      std::optional<std::string_view> excluded) {
  remove_matching_modifiers(store, e, template_name, std::nullopt, excluded);
}

void remove_modifiers_by_type(Store* store, const Entity* e, int mod_type,
                              std::optional<std::string_view> excluded) {
  remove_matching_modifiers(store, e, std::nullopt, mod_type, excluded);
}

void remove_auras(Store* store, const Entity* e) {
  if (!store || !e) return;
  const int id = e->id;
  for (const EntityPtr& a : collect(store, [&](const Entity& x) { return is_aura_of(x, id); })) {
    queue_remove(store, a);
  }
}

// The modifiers stay in battle and only their sprites change. `excluded` is compared by id and
// spares one modifier, for instance the one making the call.
void hide_modifiers(Store* store, const Entity* e, bool keep, const Entity* excluded) {
  if (!store || !e) return;
  const int id = e->id;
  for (const EntityPtr& m :
       collect(store, [&](const Entity& x) { return is_modifier_of(x, id); })) {
    if (excluded && m->id == excluded->id) continue;
    utils::sprites_hide(m.get(), std::nullopt, std::nullopt, keep);
  }
}

void show_modifiers(Store* store, const Entity* e, bool restore, const Entity* excluded) {
  if (!store || !e) return;
  const int id = e->id;
  for (const EntityPtr& m :
       collect(store, [&](const Entity& x) { return is_modifier_of(x, id); })) {
    if (excluded && m->id == excluded->id) continue;
    utils::sprites_show(m.get(), std::nullopt, std::nullopt, restore);
  }
}

void hide_auras(Store* store, const Entity* e, bool keep) {
  if (!store || !e) return;
  const int id = e->id;
  for (const EntityPtr& a : collect(store, [&](const Entity& x) { return is_aura_of(x, id); })) {
    utils::sprites_hide(a.get(), std::nullopt, std::nullopt, keep);
  }
}

void show_auras(Store* store, const Entity* e, bool restore) {
  if (!store || !e) return;
  const int id = e->id;
  for (const EntityPtr& a : collect(store, [&](const Entity& x) { return is_aura_of(x, id); })) {
    utils::sprites_show(a.get(), std::nullopt, std::nullopt, restore);
  }
}

// ---- unit state -----------------------------------------------------------------------------

bool unit_dodges(Store* store, Entity* unit, bool ranged, Attack* attack, Entity* source) {
  // The tests run from plain state checks to the random draw and end with the unit's own
  // can_dodge; the first that fails refuses the dodge and leaves the dodge state unchanged.
  if (!store || !unit || !unit->dodge) return false;
  Dodge& d = *unit->dodge;
  if (utils::is_stunned(unit)) return false;
  // silence_inc clears can_do_magic, so a silenced enemy loses this kind of dodge. A unit without
  // an enemy component never passes.
  if (d.requires_magic && !(unit->enemy && unit->enemy->can_do_magic)) return false;
  if (ranged && !d.ranged) return false;
  // The cooldown runs from d.ts, which is only read here; a successful dodge does not restart it
  // in this function.
  if (d.cooldown && !zframe::time_exceeded(store->tick_ts - d.ts, *d.cooldown)) return false;
  if (attack && attack->damage_type && (*attack->damage_type & DAMAGE_NO_DODGE)) return false;
  // The draw comes only after every free test, so a hit that cannot be dodged costs none.
  if (zcore::random() > d.chance) return false;
  // This runs only for hits that won the draw, and it can still refuse them.
  if (d.can_dodge && !d.can_dodge(store, unit, ranged, attack, source)) return false;
  if (attack) {
    // The attack is copied, so it can be read after the caller's object is gone. Without one the
    // old copy is cleared, so it is not taken for the current hit.
    d.last_attack = *attack;
  } else {
    d.last_attack.reset();
  }
  d.active = true;
  return true;
}

void stun_inc(Entity* e) {
  if (!e || !e->unit || e->unit->ignore_stun) return;
  Unit& u = *e->unit;
  // Stuns are counted so that they can overlap: after two calls here, one stun_dec leaves the unit
  // stunned.
  u.stun_count += 1;
  if (u.stun_count > 0) u.is_stunned = true;
}

void stun_dec(Entity* e, bool remove_all) {
  if (!e || !e->unit || e->unit->ignore_stun) return;
  Unit& u = *e->unit;
  u.stun_count = remove_all ? 0 : u.stun_count - 1;
  if (u.stun_count < 1) {
    u.is_stunned = false;
    // Surplus calls must not leave a debt. At 0 a decrement gives -1, which is reset to 0, so the
    // next stun counts 1 and takes hold.
    u.stun_count = 0;
  }
}

void silence_inc(Entity* e) {
  if (!e || !e->enemy) return;
  // The counter component is created at the first silence, and both magic flags stay off until the
  // count is back at 0.
  e->ensure<SilenceCount>().count += 1;
  e->enemy->can_do_magic = false;
  e->enemy->can_accept_magic = false;
}

void silence_dec(Entity* e) {
  if (!e || !e->enemy) return;
  SilenceCount& c = e->ensure<SilenceCount>();
  // The floor at 0 keeps an unmatched call from cancelling a later silence.
  c.count = std::max(0, c.count - 1);
  if (c.count > 0) return;
  e->enemy->can_do_magic = true;
  e->enemy->can_accept_magic = true;
}

void armor_inc(Entity* e, double amount) {
  if (Health* h = health_of(e, "armor_inc")) add_clamped(h->armor, h->raw_armor, amount);
}

void armor_dec(Entity* e, double amount) {
  if (Health* h = health_of(e, "armor_dec")) add_clamped(h->armor, h->raw_armor, -amount);
}

void magic_armor_inc(Entity* e, double amount) {
  if (Health* h = health_of(e, "magic_armor_inc")) {
    add_clamped(h->magic_armor, h->raw_magic_armor, amount);
  }
}

void magic_armor_dec(Entity* e, double amount) {
  if (Health* h = health_of(e, "magic_armor_dec")) {
    add_clamped(h->magic_armor, h->raw_magic_armor, -amount);
  }
}

void tower_block_inc(Entity* e) {
  if (!is_built_tower(e)) return;
  Tower& t = *e->tower;
  t.block_count += 1;
  if (t.block_count > 0) {
    t.blocked = true;
    // A blocked tower also stops taking clicks; tower_block_dec gives them back when the last
    // block goes.
    if (e->ui) e->ui->can_click = false;
  }
}

void tower_block_dec(Entity* e, bool remove_all) {
  if (!is_built_tower(e)) return;
  Tower& t = *e->tower;
  t.block_count = remove_all ? 0 : t.block_count - 1;
  if (t.block_count < 1) {
    t.blocked = false;
    // As with stuns, a count below 0 is reset, so an extra call does not cancel the next block.
    t.block_count = 0;
    if (e->ui) e->ui->can_click = true;
  }
}

// Freezes the cooldowns of a tower's power attacks during a silence. It has to be called both
// while the silence lasts and after it, since it notices the start and the end by comparing
// can_do_magic with the stored silence_ts.
void tower_update_silenced_powers(Store* store, Entity* tower) {
  if (!store || !tower || !tower->powers || !tower->attacks || !tower->tower) return;
  const double now = store->tick_ts;
  const bool silenced = !tower->tower->can_do_magic;
  auto& list = tower->attacks->list;
  for (auto& [name, power] : *tower->powers) {
    if (!power.attack_idx) continue;
    const int idx = *power.attack_idx;
    // attack_idx counts from 1, so 1 means list[0]; an index outside the list is skipped.
    if (idx < 1 || idx > static_cast<int>(list.size())) continue;
    Attack& a = list[static_cast<size_t>(idx - 1)];
    if (silenced) {
      // Only the first call during a silence stamps the time; later ones keep it, so the start is
      // not pushed forward.
      if (!a.silence_ts) a.silence_ts = now;
    } else if (a.silence_ts) {
      // Keeps the part of the cooldown that had passed before the silence. With a.ts 10, silence
      // from 14 and now 20, a.ts becomes 20 - (14 - 10) = 16, so 4 have passed, as at the start.
      a.ts = now - (*a.silence_ts - a.ts);
      // Clearing the stamp makes the shift happen once per silence; otherwise each later call
      // would move a.ts again.
      a.silence_ts.reset();
    }
  }
}

}  // namespace script_utils
