// Modifiers that change a value of their target while they last and give it back at removal:
// armour, magic, damage factors and speed of units; blocks, destruction, factors and magic of
// towers. Changes that multiply are given back by dividing, additions by subtracting the sum
// added, and silences and blocks are counted, so overlapping ones end in any order.
#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/components/mod_state.h"
#include "all/components/mod_values.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_modifiers.h"
#include "all/scripts_modifiers_parts.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

using namespace mod_parts;  // NOLINT: the shared routines of these scripts
using utils::in_store;
using utils::is_dead;

// An empty holder also carries a tower component, so the holder must be ruled out as well.
bool is_tower(const Entity* e) {
  return e && e->tower && !e->tower_holder;
}

// Replaces the value with one built from the product. Scaling by the reciprocal undoes it: 60
// scaled by 0.5 is 30, and 30 scaled by 2 is 60 again.
void scale(PerDifficulty& v, double factor) {
  v = PerDifficulty(v.value() * factor);
}

// The insert hooks call this before their entity is in the store, which is why the signal gets its
// handle from handle_of.
void applied(Store* store, Entity* self, const EntityPtr& t) {
  signals::emit(SGN_MOD_APPLIED, handle_of(store, self), t);
}

}  // namespace

// ---- armour ---------------------------------------------------------------------------------

namespace mod_armor_buff {

namespace {
double current(const Entity& t, bool magic) {
  return magic ? t.health->magic_armor.value() : t.health->armor.value();
}
void add(Entity* t, bool magic, double amount) {
  if (magic) {
    script_utils::magic_armor_inc(t, amount);
  } else {
    script_utils::armor_inc(t, amount);
  }
}
}  // namespace

// Raises the armour once and notes the amount in the modifier's state. The refusals come before
// any change to the target, so a refused buff leaves nothing to give back.
bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t || !t->health || is_dead(t) || !self->armor_buff) return false;
  if (t->enemy && !t->enemy->can_accept_magic) return false;
  if (!passes_vis(*t, *self)) {
    log_vis_refusal(*self, *t);
    return false;
  }
  const ArmorBuff& b = *self->armor_buff;
  // With a factor, the raise is a share of the armour at this moment: 0.5 on an armour of 40 adds
  // 20. Without one, max_factor itself is added.
  const double amount = b.factor ? *b.factor * current(*t, b.magic) : b.max_factor;
  add(t.get(), b.magic, amount);
  // The sum is kept because the share cannot be worked out again later, when the armour has
  // changed.
  state_of(self).total_factor = amount;
  applied(store, self, t);
  return true;
}

// Follows the target until the time is up, the target dies or it leaves the store, adding armour
// in steps on the way. Taking the armour back is left to the remove hook, so it also happens when
// the modifier is removed from outside.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Counting from now makes the first step wait a full cycle after the start.
  double last_step = store->tick_ts;
  EntityPtr t = target_of(store, self);
  if (!t) {
    remove_self(store, self);
    co_return;
  }
  follow(self, *t);
  // Age and duration are read again on each pass, so moving the modifier's ts forward keeps the
  // loop going.
  while (in_store(store, t) && !is_dead(t) &&
         !zframe::time_reached(since_ts(store, self), duration_of(self))) {
    Sprite* s = utils::first_sprite(self);
    // Set on each pass, so the sprite keeps up with a unit whose mod_offset changes.
    if (s && self->modifier->use_mod_offset && t->unit) s->offset = t->unit->mod_offset;
    const ArmorBuff& b = *self->armor_buff;
    if (zframe::time_exceeded(store->tick_ts - last_step, b.cycle_time)) {
      last_step = store->tick_ts;
      // Steps only make up for what the unit lost: never past the buff's own height.
      if (t->health && current(*t, b.magic) < b.max_factor) {
        add(t.get(), b.magic, b.step_factor);
        // Each step must enter the sum as well, or its armour would stay on the target after
        // removal.
        state_of(self).total_factor += b.step_factor;
      }
    }
    co_await zcore::yield();
  }
  remove_self(store, self);
}

bool remove(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (t && t->health && self->armor_buff) {
    // Takes back the first raise and the steps together: 30 at insertion and two steps of 5
    // subtract 40, whatever else changed the armour meanwhile.
    const double total = state_of(self).total_factor;
    if (self->armor_buff->magic) {
      script_utils::magic_armor_dec(t.get(), total);
    } else {
      script_utils::armor_dec(t.get(), total);
    }
  }
  return true;
}

}  // namespace mod_armor_buff

// ---- silence --------------------------------------------------------------------------------

namespace mod_silence {

// Raises the target's silence count and fits the sprite to it. The script has no update hook, so
// it does not time its own end; the remove hook lowers the count again.
bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t || is_dead(t) || !t->enemy) return false;
  // Counted like stuns: the magic comes back with the last silence's removal.
  script_utils::silence_inc(t.get());
  if (Sprite* s = utils::first_sprite(self)) {
    s->ts = store->tick_ts;
    s->runs = 0;
    // A size without an entry in the list keeps the name the sprite already has.
    if (const std::string* n = by_size(s->size_names, *t)) s->name = *n;
    const Modifier& m = *self->modifier;
    if (std::optional<Point> o = named_point(m.custom_offsets, t->template_name)) {
      s->offset = *o;
      // A flipped sprite needs its offset mirrored in x. The unit's own offset is added afterwards
      // and is not mirrored: {5, 12} becomes {-5, 12}, and with a mod_offset of {0, 10} it ends as
      // {-5, 22}.
      if (s->flip_x) s->offset.x = -s->offset.x;
      if (m.use_mod_offset && t->unit) {
        s->offset = Point{s->offset.x + t->unit->mod_offset.x, s->offset.y + t->unit->mod_offset.y};
      }
    }
  }
  applied(store, self, t);
  return true;
}

bool remove(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  script_utils::silence_dec(t.get());
  return true;
}

}  // namespace mod_silence

// ---- damage factors -------------------------------------------------------------------------

namespace mod_damage_factors {

// Multiplies the factors in place, so several of these modifiers can overlap. A factor must not be
// zero, since the remove hook divides by it.
bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t || is_dead(t) || !t->unit) return false;
  if (const FactorsMod* f = self->get<FactorsMod>()) {
    if (f->received_damage_factor && t->health)
      t->health->damage_factor *= *f->received_damage_factor;
    // For example, 0.5 and 1.5 together make 0.75; when the first modifier ends, dividing by 0.5
    // leaves the 1.5 of the other.
    if (f->inflicted_damage_factor) t->unit->damage_factor *= *f->inflicted_damage_factor;
  }
  if (self->render) {
    // Every sprite restarts now and is sized on its own; lists that are unset or too short leave
    // its name and scale alone.
    for (Sprite& s : self->render->sprites) {
      s.ts = store->tick_ts;
      s.runs = 0;
      if (const std::string* n = by_size(s.size_names, *t)) s.name = *n;
      if (const Point* sc = by_size(s.size_scales, *t)) s.scale = *sc;
    }
  }
  applied(store, self, t);
  return true;
}

// Divides by the same factors that insert multiplied by. They are read from the component again,
// so they must not change while the modifier lasts.
bool remove(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  const FactorsMod* f = self->get<FactorsMod>();
  if (!t || !t->health || !t->unit || !f) return true;
  if (f->received_damage_factor) t->health->damage_factor /= *f->received_damage_factor;
  if (f->inflicted_damage_factor) t->unit->damage_factor /= *f->inflicted_damage_factor;
  return true;
}

}  // namespace mod_damage_factors

// ---- slows ----------------------------------------------------------------------------------

namespace mod_slow {

// Multiplies the target's top speed by the slow's factor. Units without motion, or whose motion is
// marked invulnerable, are refused before anything changes.
bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t || is_dead(t) || !t->motion || t->motion->invulnerable || !self->slow) return false;
  const auto& excluded = self->modifier->excluded_templates;
  if (excluded &&
      std::find(excluded->begin(), excluded->end(), t->template_name) != excluded->end()) {
    log().paranoid("mod_slow.insert not inserted to %s because of excluded_templates", t->id);
    return false;
  }
  // The factor must not be zero, because the removal scales by 1 / factor.
  scale(t->motion->max_speed, self->slow->factor);
  // The age of the slow counts from its insertion, not from when it was created or queued.
  self->modifier->ts = store->tick_ts;
  log().paranoid("mod_slow.insert (%s)-%s for (%s)-%s", self->id, self->template_name, t->id,
                 t->template_name);
  applied(store, self, t);
  return true;
}

// Returns true even when there is no target left to speed up, so a vanished unit does not stand in
// the way of the removal.
bool remove(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (t && t->health && t->motion && self->slow) {
    // Undoes one slow whatever the order: a speed of 60 under factors 0.5 and 0.8 is 24, and
    // ending the 0.5 first gives 48, then 60.
    scale(t->motion->max_speed, 1 / self->slow->factor);
    log().paranoid("mod_slow.remove (%s)-%s for (%s)-%s", self->id, self->template_name, t->id,
                   t->template_name);
  } else {
    log().debug("mod_slow.remove target is nil for id %s",
                self->modifier->target_id ? std::to_string(*self->modifier->target_id) : "nil");
  }
  return true;
}

}  // namespace mod_slow

// ---- towers ---------------------------------------------------------------------------------

namespace mod_tower_block {

// No remove hook: a tower sold or upgraded meanwhile is another entity by then.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // The handle is kept across all the waits below, so the count is lowered on the same entity it
  // was raised on.
  EntityPtr t = target_of(store, self);
  if (!t) {
    remove_self(store, self);
    co_return;
  }
  const Modifier& m = *self->modifier;
  // The duration counts from here, so the start animation is part of it.
  self->modifier->ts = store->tick_ts;
  // Paired with the decrement at the end of this coroutine; a path that left in between would keep
  // the tower blocked.
  script_utils::tower_block_inc(t.get());

  utils::animation_start(self, "start", std::nullopt, store->tick_ts, false, std::nullopt, true);
  // The tower's sprites go a moment after the start animation begins, not in the same tick, so the
  // animation is already showing by then.
  bool ignored = co_await utils::y_wait(store, 0.1);
  if (m.hide_tower) utils::sprites_hide(t.get(), std::nullopt, std::nullopt, true);
  co_await utils::y_animation_wait(self);

  utils::animation_start(self, "loop", std::nullopt, store->tick_ts, true);
  // What the start animation has used is taken off: a duration of 5 with 0.6 seconds gone leaves
  // 4.4. The end animation is not counted, so the block outlasts the duration by its length.
  const double rest = duration_of(self) - since_ts(store, self);
  ignored = co_await utils::y_wait(store, rest);

  if (self->sound_events) {
    for (const std::string& id : self->sound_events->finish) sound_db.queue(id);
  }
  utils::animation_start(self, "end", std::nullopt, store->tick_ts, false, std::nullopt, true);
  ignored = co_await utils::y_wait(store, 0.1);
  (void)ignored;
  // Mirrors the start: the tower returns while the end animation is still playing, and is
  // unblocked only when that has finished.
  if (m.hide_tower) utils::sprites_show(t.get(), std::nullopt, std::nullopt, true);
  co_await utils::y_animation_wait(self);

  script_utils::tower_block_dec(t.get());
  remove_self(store, self);
}

}  // namespace mod_tower_block

namespace mod_tower_remove {

// Blocks the tower, marks it for destruction once hide_time has passed, and stays until its own
// animation is over.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (t) {
    self->modifier->ts = store->tick_ts;
    follow(self, *t);
    // This block has no decrement here, since the tower is to be destroyed and not given back.
    script_utils::tower_block_inc(t.get());
    utils::animation_start(self, std::nullopt, std::nullopt, store->tick_ts, false, std::nullopt,
                           true);
    // An unset hide_time counts as 0, which puts the destruction at the start of the animation.
    const double hide_time = self->modifier->hide_time.value_or(0);
    while (!zframe::time_reached(since_ts(store, self), hide_time)) co_await zcore::yield();
    // The tower-upgrade system turns it into an empty holder later in this tick, paying nothing.
    if (t->tower) t->tower->destroy = true;
    co_await utils::y_animation_wait(self);
    // The tower's modifiers are cleared only after the animation wait, just before this one queues
    // its own removal.
    script_utils::remove_modifiers(store, t.get());
  }
  remove_self(store, self);
}

}  // namespace mod_tower_remove

namespace mod_tower_factors {

// Multiplies the tower's range and damage; update only times the effect, and remove divides the
// values back. The factors must not be zero.
bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!is_tower(t.get())) {
    log().error("cannot insert mod_tower_factors to entity %s - ",
                self->modifier->target_id ? std::to_string(*self->modifier->target_id) : "nil");
    return false;
  }
  if (const FactorsMod* f = self->get<FactorsMod>()) {
    // One factor serves both kinds of reach: the attack range, and the rally range of a tower with
    // a barrack. A tower with both gets both scaled.
    if (f->range_factor) {
      if (t->attacks) t->attacks->range *= *f->range_factor;
      if (t->barrack) t->barrack->rally_range *= *f->range_factor;
    }
    if (f->damage_factor) t->tower->damage_factor *= *f->damage_factor;
  }
  applied(store, self, t);
  return true;
}

bool remove(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  // A tower that has gone or become an empty holder gets nothing back, but the removal still goes
  // ahead.
  if (!is_tower(t.get())) {
    log().error("error removing mod_tower_factors %s", self->id);
    return true;
  }
  if (const FactorsMod* f = self->get<FactorsMod>()) {
    if (f->range_factor) {
      if (t->attacks) t->attacks->range /= *f->range_factor;
      if (t->barrack) t->barrack->rally_range /= *f->range_factor;
    }
    if (f->damage_factor) t->tower->damage_factor /= *f->damage_factor;
  }
  return true;
}

// Waits out the duration and then queues the removal, which brings the values back through the
// remove hook.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (EntityPtr t = target_of(store, self)) follow(self, *t);
  self->modifier->ts = store->tick_ts;
  if (self->tween) self->tween->ts = store->tick_ts;
  // The duration is read once for this wait, so moving ts later does not lengthen the effect,
  // unlike in the loops that check their age on each tick.
  bool ignored = co_await utils::y_wait(store, duration_of(self));
  (void)ignored;
  remove_self(store, self);
}

}  // namespace mod_tower_factors

namespace mod_tower_silence {

// Turns the tower's magic off and on again within one coroutine; there are no insert or remove
// hooks to share the work.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!is_tower(t.get())) {
    remove_self(store, self);
    co_return;
  }
  self->modifier->ts = store->tick_ts;
  // The tween runs on its own clock, which has to start together with the modifier's.
  if (self->tween) self->tween->ts = store->tick_ts;
  // Only an entry of its own template moves the sprites, never the default one.
  const zcore::Value& offsets = self->modifier->custom_offsets.value;
  // Asked before named_point, which would otherwise fall back to the default entry. The point is
  // added to each sprite's own offset: {2, 3} with an entry of {0, 10} gives {2, 13}.
  if (self->render && offsets.is_table() && offsets[t->template_name].is_table()) {
    if (std::optional<Point> o = named_point(self->modifier->custom_offsets, t->template_name)) {
      for (Sprite& s : self->render->sprites)
        s.offset = Point{s.offset.x + o->x, s.offset.y + o->y};
    }
  }
  t->tower->can_do_magic = false;
  // Ends early when the tower leaves the store, for instance when it is sold, so the modifier does
  // not outlive it by the rest of its duration.
  while (!zframe::time_reached(since_ts(store, self), duration_of(self)) && in_store(store, t)) {
    co_await zcore::yield();
  }
  t->tower->can_do_magic = true;
  remove_self(store, self);
}

}  // namespace mod_tower_silence

}  // namespace scripts

namespace family_scripts {

// Binds the script names to their hooks. A script that changes its target in insert has a remove
// hook to undo it; the tower block and tower silence undo their change at the end of update
// instead.
void register_modifiers_stats() {
  using namespace scripts;
  add("mod_armor_buff", {.insert = &mod_armor_buff::insert,
                         .update = &mod_armor_buff::update,
                         .remove = &mod_armor_buff::remove});
  add("mod_silence", {.insert = &mod_silence::insert, .remove = &mod_silence::remove});
  add("mod_damage_factors",
      {.insert = &mod_damage_factors::insert, .remove = &mod_damage_factors::remove});
  add("mod_slow", {.insert = &mod_slow::insert, .remove = &mod_slow::remove});
  add("mod_tower_block", {.update = &mod_tower_block::update});
  add("mod_tower_remove", {.update = &mod_tower_remove::update});
  add("mod_tower_factors", {.insert = &mod_tower_factors::insert,
                            .update = &mod_tower_factors::update,
                            .remove = &mod_tower_factors::remove});
  add("mod_tower_silence", {.update = &mod_tower_silence::update});
}

}  // namespace family_scripts
