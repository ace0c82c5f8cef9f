// Damage and healing over time, and the one-shot lifesteal and damage. Damage goes through a
// queued damage record (the health system applies it); healing is written to the hit points
// directly, never above the maximum.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/components/damage_mod.h"
#include "all/components/mod_values.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_modifiers.h"
#include "all/scripts_modifiers_parts.h"
#include "all/signals.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

using namespace mod_parts;  // NOLINT: the shared routines of these scripts
using utils::in_store;
using utils::is_dead;

// random(a, b) of the battle rules: a + floor(u x (b - a + 1)), exactly a when a equals b.
double random_between(double a, double b) {
  // Both ends can come up for whole numbers: from 2 to 4 the span is 3, so a u of 0.5 gives 2 +
  // floor(1.5) = 3, and a u of 0.9 gives 2 + floor(2.7) = 4.
  return a + std::floor(zcore::random() * (b - a + 1));
}

double hp_of(const Health& h) {
  // Hit points that were never set count as full health.
  return h.hp.value_or(h.hp_max.value());
}

// Adds hit points, kept between 0 and the maximum; gives what was really gained.
double heal(Health& h, double amount) {
  const double before = hp_of(h);
  // At 95 of 100, healing 20 stores 100 and returns 5, so callers report the real gain rather than
  // the amount asked for.
  h.hp = std::clamp(before + amount, 0.0, h.hp_max.value());
  return *h.hp - before;
}

// Builds the record without queuing it, so the caller can add to it first and must then queue it.
// The source is the modifier itself, not the entity that cast it. Gives null when the record
// cannot be created.
EntityPtr new_damage(const Entity* self, const Entity& target, double value, uint32_t type) {
  EntityPtr d = entity_db.create_entity("damage");
  if (!d) return nullptr;
  if (!d->damage) d->damage.emplace();
  d->damage->source_id = self->id;
  d->damage->target_id = target.id;
  d->damage->value = value;
  d->damage->damage_type = type;
  return d;
}

// Sprites that sit on the target: sized by it, started now.
void size_sprites(Store* store, Entity* self, const Entity& t, bool first_only) {
  if (!t.unit || !self->render) return;
  for (Sprite& s : self->render->sprites) {
    s.ts = store->tick_ts;
    s.runs = 0;
    // A sprite with no name for the target's size keeps its own.
    if (const std::string* n = by_size(s.size_names, t)) s.name = *n;
    if (first_only) break;
  }
}

// Called each tick by the update loops, so the sprites follow a `mod_offset` that changes while
// the effect lasts. Without `all_sprites` only the first sprite moves.
void keep_at_mod_offset(Entity* self, const Entity& t, bool all_sprites) {
  if (!self->render || !self->modifier->use_mod_offset || !t.unit) return;
  for (Sprite& s : self->render->sprites) {
    s.offset = t.unit->mod_offset;
    if (!all_sprites) break;
  }
}

// Unhides as well as restarts, so a sprite that was hidden after an earlier heal plays again for
// the next one.
void restart_first_sprite(Store* store, Entity* self) {
  if (Sprite* s = utils::first_sprite(self)) {
    s->ts = store->tick_ts;
    s->runs = 0;
    s->hidden = false;
  }
}

}  // namespace

// ---- damage over time -----------------------------------------------------------------------

namespace mod_dps {

namespace {

// The effect of a hit: on the target, or where it stood.
void hit_fx(Store* store, Entity* self, Entity& t) {
  // The caller must have checked that `fx` is set, since it is dereferenced here without a test.
  const Dps& d = *self->dps;
  EntityPtr fx = entity_db.create_entity(*d.fx);
  if (!fx) return;
  const bool at_offset = self->modifier->use_mod_offset && t.unit;
  // A tracking effect is attached to the target and shifted through its sprite offset. Otherwise
  // it is placed once, at the modifier's position plus the same shift, and stays there when the
  // target walks on.
  if (d.fx_tracks_target) {
    follow(fx.get(), t);
    if (Sprite* s = utils::first_sprite(fx.get()); s && at_offset) s->offset = t.unit->mod_offset;
  } else {
    Point p = utils::pos_of(self);
    if (at_offset) p = Point{p.x + t.unit->mod_offset.x, p.y + t.unit->mod_offset.y};
    if (!fx->pos) fx->pos.emplace();
    *fx->pos = p;
  }
  if (Sprite* s = utils::first_sprite(fx.get())) {
    s->ts = store->tick_ts;
    s->runs = 0;
    if (const std::string* n = by_size(s->size_names, t)) s->name = *n;
    // Must come after the name by size, which would otherwise overwrite the colour: "hit_small" on
    // a unit with blood colour "red" becomes "hit_small_red".
    if (s->use_blood_color.value_or(false) && t.unit) s->name += "_" + t.unit->blood_color;
    if (d.fx_target_flip) s->flip_x = flipped(t);
  }
  script_utils::queue_insert(store, fx);
}

// Shared by the regular hits and the last one, so both carry the same damage type and pop
// settings. Nothing is queued when the record cannot be created.
void deal(Store* store, Entity* self, Entity& t, double value) {
  const Dps& d = *self->dps;
  EntityPtr dmg = new_damage(self, t, value, d.damage_type);
  if (!dmg) return;
  dmg->damage->pop = d.pop;
  dmg->damage->pop_chance = d.pop_chance;
  dmg->damage->pop_conds = d.pop_conds;
  script_utils::queue_damage(store, dmg);
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t || is_dead(t) || !self->dps) return false;
  if (!passes_vis(*t, *self)) {
    log_vis_refusal(*self, *t);
    return false;
  }
  if (t->unit && self->render) {
    if (Sprite* s = utils::first_sprite(self)) {
      s->ts = store->tick_ts;
      s->runs = 0;
      if (const std::string* n = by_size(s->size_names, *t)) s->name = *n;
      if (const Point* sc = by_size(s->size_scales, *t)) s->scale = *sc;
      // Takes the target's drawing layer, so the effect is not left on a layer of its own.
      if (const Sprite* theirs = utils::first_sprite(t.get())) s->z = theirs->z;
    }
  }
  // The first hit is due at once.
  self->dps->ts = store->tick_ts - self->dps->damage_every;
  self->modifier->ts = store->tick_ts;
  signals::emit(SGN_MOD_APPLIED, handle_of(store, self), t);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const int level = self->modifier->level;
  // The level shifts both bounds by the same amount, so the spread stays: 3 to 5 with an increase
  // of 2 at level 2 gives 7 to 9. Both are fixed when the update starts.
  const double lo = self->dps->damage_min + level * self->dps->damage_inc;
  const double hi = self->dps->damage_max + level * self->dps->damage_inc;
  int cycles = 0;
  double total = 0;
  std::optional<double> last_fx;
  EntityPtr t = target_of(store, self);
  if (!t) {
    remove_self(store, self);
    co_return;
  }
  follow(self, *t);
  while (in_store(store, t) && !is_dead(t)) {
    Dps& d = *self->dps;
    // Checked before the regular hit, so when the end and a hit fall on the same tick the regular
    // hit is dropped.
    if (zframe::time_reached(since_ts(store, self), duration_of(self))) {
      // The last tick deals only its own last hit, which no kill rule limits.
      if (d.damage_last) {
        deal(store, self, *t, *d.damage_last);
        cycles += 1;
        total += *d.damage_last;
      }
      break;
    }
    keep_at_mod_offset(self, *t, false);
    // The first hit is due at once, whatever the rounding of its set-back due time.
    if (cycles == 0 || zframe::time_reached(store->tick_ts - d.ts, d.damage_every)) {
      cycles += 1;
      // Due from the previous due time, so the cadence keeps to the period.
      d.ts += d.damage_every;
      double value = random_between(lo, hi);
      // Replaces the random value on the first hit only. It is set before the limit below, so a
      // fixed first hit also cannot kill when `kill` is off.
      if (cycles == 1 && d.damage_first) value = *d.damage_first;
      if (!d.kill && t->health) {
        // Leaves the target at least 1 hit point: at 10 the room is 9, so a hit of 12 becomes 9.
        // Below 1 the room is negative, and taking the smaller and larger of it and 0 keeps the
        // bounds in the order `std::clamp` requires: at 0.5 they are -0.5 and 0, so the hit
        // becomes 0.
        const double room = hp_of(*t->health) - 1;
        value = std::clamp(value, std::min(0.0, room), std::max(0.0, room));
      }
      deal(store, self, *t, value);
      total += value;
      // The effect is shown only along with a hit, and on the first one in any case. Without
      // `fx_every` each hit shows it; with hits every 1 and `fx_every` at 2.5 it appears at 0, 3
      // and 6.
      if (d.fx && (!d.fx_every || !last_fx ||
                   zframe::time_reached(store->tick_ts - *last_fx, *d.fx_every))) {
        last_fx = store->tick_ts;
        hit_fx(store, self, *t);
      }
    }
    co_await zcore::yield();
  }
  // The total adds up the values requested, not the hit points the target really lost.
  log().paranoid(">>>>> id:%s - mod_dps cycles:%s total_damage:%s", self->id, cycles, total);
  remove_self(store, self);
}

}  // namespace mod_dps

// ---- healing over time ----------------------------------------------------------------------

namespace mod_hps {

bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t || !t->health || is_dead(t) || !self->hps) return false;
  // A target at full health is refused, including one whose hit points were never set, because
  // `hp_of` gives the maximum for it.
  if (hp_of(*t->health) == t->health->hp_max.value()) return false;
  size_sprites(store, self, *t, false);
  // The first heal is due at once.
  self->hps->ts = store->tick_ts - self->hps->heal_every;
  self->modifier->ts = store->tick_ts;
  signals::emit(SGN_MOD_APPLIED, handle_of(store, self), t);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const Modifier& m = *self->modifier;
  const Hps& h0 = *self->hps;
  // The level lengthens the effect: a duration of 4 with `duration_inc` 1 at level 2 lasts 6.
  const double duration = duration_of(self) + (m.duration_inc ? m.level * *m.duration_inc : 0);
  double lo = h0.heal_min, hi = h0.heal_max;
  // The separate increases count only when both are given; one alone is ignored.
  if (h0.heal_min_inc && h0.heal_max_inc) {
    lo += m.level * *h0.heal_min_inc;
    hi += m.level * *h0.heal_max_inc;
  }
  // Starts again from the base values, so `heal_inc` replaces the separate increases instead of
  // adding to them. With `heal_min` 2, `heal_min_inc` 1 and `heal_inc` 3 at level 2, the lower
  // bound is first 4 and then 8.
  if (h0.heal_inc) {
    lo = h0.heal_min + m.level * *h0.heal_inc;
    hi = h0.heal_max + m.level * *h0.heal_inc;
  }
  EntityPtr t = target_of(store, self);
  if (!t) {
    remove_self(store, self);
    co_return;
  }
  follow(self, *t);
  bool healed = false;
  while (in_store(store, t) && !is_dead(t) &&
         !zframe::time_exceeded(since_ts(store, self), duration)) {
    keep_at_mod_offset(self, *t, true);
    Hps& h = *self->hps;
    // The first heal is due at once, whatever the rounding of its set-back due time.
    if ((!healed || zframe::time_reached(store->tick_ts - h.ts, h.heal_every)) && t->health) {
      healed = true;
      // Counted from the tick that healed, unlike in mod_dps, so a late heal moves the later ones
      // too: with a period of 1, a heal at 1.03 makes the next due at 2.03.
      h.ts = store->tick_ts;
      const double gained = heal(*t->health, random_between(lo, hi));
      // Adds the real gain, so healing cut off at the maximum does not count. The signal carries
      // the same figure.
      t->health->hp_healed = t->health->hp_healed.value_or(0) + gained;
      signals::emit(SGN_ENTITY_HEALED, handle_of(store, self), t, gained);
      if (h.fx) place_fx(store, *h.fx, utils::pos_of(self), nullptr);
    }
    co_await zcore::yield();
  }
  remove_self(store, self);
}

}  // namespace mod_hps

// ---- healing for kills and for damage dealt; both last as long as their target -------------

namespace {

// Healing from a record starts only on a target that keeps that record; a target without it
// is a data fault, logged.
bool insert_on_record(Entity* self, Store* store, const char* record, const char* mod,
                      bool (*keeps)(const Entity&)) {
  // The caller passes the test for its record as a plain function, which works because the lambdas
  // capture nothing. A refusal happens before the signal, so listeners hear only of modifiers that
  // passed.
  EntityPtr t = target_of(store, self);
  if (!t) return false;
  if (!keeps(*t)) {
    log().error("Entity %s has no %s component, so %s cannot be used", t->id, record, mod);
    return false;
  }
  signals::emit(SGN_MOD_APPLIED, handle_of(store, self), t);
  return true;
}

}  // namespace

namespace mod_heal_on_kill {

bool insert(Entity* self, Store* store, MainScript*) {
  return insert_on_record(self, store, "track_kills", "mod_heal_on_kill",
                          [](const Entity& t) { return static_cast<bool>(t.track_kills); });
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (t) follow(self, *t);
  // There is no duration test: the effect ends only when its target dies or leaves the store, or
  // when something else removes it.
  while (in_store(store, t) && !is_dead(t)) {
    keep_at_mod_offset(self, *t, false);
    if (t->track_kills && !t->track_kills->killed.empty() && t->health) {
      const double per_kill = self->heal_on_kill ? self->heal_on_kill->hp.value_or(0) : 0;
      // Three kills since the last look at 5 hit points each heal 15 at once. The list is emptied
      // even when the target was already at full health; otherwise the same kills would heal again
      // on the next tick.
      heal(*t->health, per_kill * static_cast<double>(t->track_kills->killed.size()));
      t->track_kills->killed.clear();
      restart_first_sprite(store, self);
    }
    co_await zcore::yield();
  }
  remove_self(store, self);
}

}  // namespace mod_heal_on_kill

namespace mod_heal_on_damage {

bool insert(Entity* self, Store* store, MainScript*) {
  return insert_on_record(self, store, "track_damage", "mod_heal_on_damage",
                          [](const Entity& t) { return static_cast<bool>(t.track_damage); });
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (t) follow(self, *t);
  while (in_store(store, t) && !is_dead(t)) {
    keep_at_mod_offset(self, *t, false);
    if (t->track_damage && !t->track_damage->damaged.empty() && t->health) {
      const HealMod* hm = self->get<HealMod>();
      // Without heal data the damage dealt is given back in full, as a factor of 1.
      const double factor = hm ? hm->heal_factor : 1;
      double amount = 0;
      for (const Damaged& d : t->track_damage->damaged) {
        // Zero and negative entries are left out, so they cannot reduce the healing: with a factor
        // of 0.5, entries of 10, -4 and 6 heal 8.
        if (d.damage > 0) amount += factor * d.damage;
      }
      heal(*t->health, amount);
      t->track_damage->damaged.clear();
      if (hm && hm->heal_remove_modifiers) {
        // The named modifiers are taken off the target every time new damage is processed, not
        // just at the first heal, so ones put on again later go too.
        for (const std::string& name : *hm->heal_remove_modifiers) {
          script_utils::remove_modifiers(store, t.get(), name);
        }
      }
      restart_first_sprite(store, self);
    }
    co_await zcore::yield();
  }
  remove_self(store, self);
}

}  // namespace mod_heal_on_damage

// ---- one-shot effects -----------------------------------------------------------------------

namespace mod_simple_lifesteal {

bool insert(Entity* self, Store* store, MainScript*) {
  // Heals the entity that caused the modifier; the target is never looked at. Nothing happens when
  // the source is gone or has no health, or when no amount is given.
  EntityPtr source = find(store, self->modifier->source_id);
  const HealMod* hm = self->get<HealMod>();
  if (source && source->health && hm && hm->heal_hp) heal(*source->health, *hm->heal_hp);
  return false;
}

}  // namespace mod_simple_lifesteal

namespace mod_damage {

bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t || !t->health || is_dead(t)) return false;
  const DamageMod* dm = self->get<DamageMod>();
  // Missing values default to 0 and missing types to physical. With no damage data at all the
  // range is 0 to 0, and a record of value 0 is still queued.
  const double lo = dm ? dm->damage_min.value_or(0) : 0;
  const double hi = dm ? dm->damage_max.value_or(0) : 0;
  const uint32_t type = dm ? dm->damage_type.value_or(DAMAGE_PHYSICAL) : DAMAGE_PHYSICAL;
  if (EntityPtr d = new_damage(self, *t, random_between(lo, hi), type)) {
    script_utils::queue_damage(store, d);
  }
  return false;
}

}  // namespace mod_damage

}  // namespace scripts

namespace family_scripts {

// None of these registers a `remove`, because damage dealt and hit points healed are not given
// back when the modifier ends.
void register_modifiers_over_time() {
  using namespace scripts;
  add("mod_dps", {.insert = &mod_dps::insert, .update = &mod_dps::update});
  add("mod_hps", {.insert = &mod_hps::insert, .update = &mod_hps::update});
  add("mod_heal_on_kill",
      {.insert = &mod_heal_on_kill::insert, .update = &mod_heal_on_kill::update});
  add("mod_heal_on_damage",
      {.insert = &mod_heal_on_damage::insert, .update = &mod_heal_on_damage::update});
  add("mod_simple_lifesteal", {.insert = &mod_simple_lifesteal::insert});
  add("mod_damage", {.insert = &mod_damage::insert});
}

}  // namespace family_scripts
