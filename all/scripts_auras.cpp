#include "all/scripts_auras.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_modifiers_parts.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_damage.h"
#include "all/utils_targets.h"
#include "all/utils_targets_scan.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

using mod_parts::find;
using mod_parts::remove_self;
using utils::in_store;
using utils::is_dead;

bool listed(const std::optional<std::vector<std::string>>& list, const std::string& name) {
  return list && std::find(list->begin(), list->end(), name) != list->end();
}

// random(a, b) of the battle rules: a + floor(u x (b - a + 1)).
double random_between(double a, double b) {
  return a + std::floor(zcore::random() * (b - a + 1));
}

EntityPtr source_of(const Store* store, const Entity* self) {
  return find(store, self->aura->source_id);
}

// The modifiers of `mod` (or each of `mods`) on the unit, from the aura: queued, so admission
// decides on each. Gives how many were created.
int put_mods(Store* store, Entity* self, const Entity& unit, bool without_sprites) {
  const Aura& a = *self->aura;
  std::vector<std::string> names;
  if (a.mods) {
    names = *a.mods;
  } else if (a.mod) {
    names.push_back(*a.mod);
  }
  int made = 0;
  for (const std::string& name : names) {
    EntityPtr m = entity_db.create_entity(name);
    if (!m || !m->modifier) continue;
    m->modifier->level = a.level;
    m->modifier->target_id = unit.id;
    m->modifier->source_id = self->id;
    if (without_sprites && m->render) m->render->sprites.clear();
    script_utils::queue_insert(store, m);
    made += 1;
  }
  return made;
}

}  // namespace

namespace auras {

std::vector<EntityPtr> units_in(const Store* store, const Entity& aura, bool filter_source) {
  std::vector<EntityPtr> out;
  const Aura& a = *aura.aura;
  const Point at = utils::pos_of(&aura);
  utils::each_near(utils::IndexKind::Units, store->entities,
                   SpatialIndex::ellipse_area(at, a.radius), "aura", [&](const EntityPtr& e) {
                     if (!e->unit || !e->vis || !e->health || e->health->dead) return;
                     if (!utils::flags_pass(*e->vis, a.vis_flags, a.vis_bans)) return;
                     if (!utils::is_inside_ellipse(utils::pos_of(e), at, a.radius)) return;
                     if (a.allowed_templates && !listed(a.allowed_templates, e->template_name)) {
                       return;
                     }
                     if (listed(a.excluded_templates, e->template_name)) return;
                     if (filter_source && a.source_id && e->id == *a.source_id) return;
                     out.push_back(e);
                   });
  return out;
}

}  // namespace auras

// ---- modifiers in an area -------------------------------------------------------------------

namespace aura_apply_mod {

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->aura) return false;
  Aura& a = *self->aura;
  a.ts = store->tick_ts;
  if (self->render) {
    for (Sprite& s : self->render->sprites) {
      s.ts = store->tick_ts;
      s.runs = 0;
    }
  }
  EntityPtr source = source_of(store, self);
  Sprite* first = utils::first_sprite(self);
  if (source && first && a.use_mod_offset && source->unit) first->offset = source->unit->mod_offset;
  // Set now, so the template's tween keys written from it see it when the tween starts.
  a.actual_duration = a.duration + a.level * a.duration_inc;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->aura) co_return;
  {
    EntityPtr source = source_of(store, self);
    if (self->aura->track_source && source && source->pos) mod_parts::follow(self, *source);
  }
  // The first cycle comes on the first tick, or apply_delay seconds later; then one each time
  // cycle_time has passed since the last. Kept as times, not as a start set back by a cycle, so
  // no rounding of that difference can skip the first.
  const double start = store->tick_ts;
  std::optional<double> last_cycle;
  bool stopped = false;
  std::optional<double> first_cycle;
  int cycles = 0;
  int created = 0;
  while (true) {
    const Aura& a = *self->aura;
    if (a.interrupt) stopped = true;
    const double duration = a.actual_duration.value_or(a.duration + a.level * a.duration_inc);
    if (a.cycles && cycles >= *a.cycles) break;
    if (a.duration >= 0 && zframe::time_exceeded(store->tick_ts - a.ts, duration)) break;
    EntityPtr source = source_of(store, self);
    if (a.track_source && (!source || (is_dead(source) && !a.track_dead))) break;

    bool skip = false;
    if (a.requires_magic) {
      if (!source || !source->enemy) {
        skip = true;
      } else {
        if (Sprite* s = utils::first_sprite(self)) s->hidden = !source->enemy->can_do_magic;
        skip = !source->enemy->can_do_magic;
      }
    }
    if (!skip && a.source_vis_flags && source && source->vis) {
      skip = (source->vis->bans & *a.source_vis_flags) != 0;
    }
    if (!skip && a.requires_alive_source && source && is_dead(source)) skip = true;

    const bool due =
        !stopped &&
        (last_cycle ? zframe::time_reached(store->tick_ts - *last_cycle, a.cycle_time)
                    : zframe::time_reached(store->tick_ts - start, a.apply_delay.value_or(0)));
    const bool in_window = !a.apply_duration || !first_cycle ||
                           !zframe::time_exceeded(store->tick_ts - *first_cycle, *a.apply_duration);
    if (!skip && due && in_window) {
      if (a.cast_resets_sprite_id && self->render) {
        const int i = *a.cast_resets_sprite_id;
        if (i >= 1 && i <= static_cast<int>(self->render->sprites.size())) {
          Sprite& s = self->render->sprites[static_cast<size_t>(i - 1)];
          s.ts = store->tick_ts;
          s.runs = 0;
        }
      }
      if (!first_cycle) first_cycle = store->tick_ts;
      last_cycle = store->tick_ts;
      cycles += 1;
      int place = 0;
      for (const EntityPtr& u : auras::units_in(store, *self, a.filter_source)) {
        place += 1;
        if (a.targets_per_cycle && place > *a.targets_per_cycle) break;
        // The cap is tested before each unit, so the last unit taken gets all its modifiers.
        if (a.max_count && created >= *a.max_count) break;
        const bool is_source = a.hide_source_fx && a.source_id && u->id == *a.source_id;
        created += put_mods(store, self, *u, is_source);
      }
    }
    co_await zcore::yield();
  }
  EntityPtr held = find(store, self->id);
  if (held.get() == self) signals::emit(SGN_AURA_APPLY_MOD_VICTIMS, held, created);
  remove_self(store, self);
}

}  // namespace aura_apply_mod

// ---- damage in an area ----------------------------------------------------------------------

namespace aura_apply_damage {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->aura) co_return;
  self->aura->ts = store->tick_ts;
  // From the battle's start: the first cycle comes once the battle is cycle_time old.
  double last_cycle = 0;
  int cycles = 0;
  while (true) {
    const Aura& a = *self->aura;
    if (a.cycles) {
      if (cycles >= *a.cycles) break;
    } else if (a.duration >= 0 &&
               zframe::time_reached(store->tick_ts - a.ts, a.duration + a.level * a.duration_inc)) {
      break;
    }
    if (a.track_source) {
      EntityPtr source = source_of(store, self);
      // Gone with its source, at once and without the end.
      if (!source || is_dead(source)) {
        remove_self(store, self);
        co_return;
      }
      if (!self->pos) self->pos.emplace();
      *self->pos = utils::pos_of(source);
    }
    if (zframe::time_reached(store->tick_ts - last_cycle, a.cycle_time)) {
      cycles += 1;
      last_cycle = store->tick_ts;
      const double inc = a.damage_inc ? a.level * *a.damage_inc : 0;
      const double lo = a.damage_min.value() + inc, hi = a.damage_max.value() + inc;
      for (const EntityPtr& u : auras::units_in(store, *self, false)) {
        if (EntityPtr d = entity_db.create_entity("damage")) {
          if (!d->damage) d->damage.emplace();
          Damage& r = *d->damage;
          r.source_id = self->id;
          r.target_id = u->id;
          r.value = random_between(lo, hi);
          r.damage_type = a.damage_type.value_or(DAMAGE_PHYSICAL);
          r.track_damage = a.track_damage;
          r.xp_dest_id = a.xp_dest_id;
          r.xp_gain_factor = a.xp_gain_factor;
          script_utils::queue_damage(store, d);
        }
        put_mods(store, self, *u, false);
      }
    }
    co_await zcore::yield();
  }
  remove_self(store, self);
}

}  // namespace aura_apply_damage

// ---- regeneration ---------------------------------------------------------------------------

namespace aura_unit_regen {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (true) {
    EntityPtr source = source_of(store, self);
    if (!source || is_dead(source) || !source->health) break;
    const Regen own = self->regen ? *self->regen : Regen{};
    const double cooldown = source->regen ? source->regen->cooldown : own.cooldown;
    const double amount = source->regen ? source->regen->health : own.health;
    Aura& a = *self->aura;
    if (zframe::time_reached(store->tick_ts - a.ts, cooldown)) {
      const bool stunned = utils::is_stunned(source) && !own.ignore_stun;
      const bool frozen =
          !own.ignore_freeze && utils::has_modifier_types(store, *source, {MOD_TYPE_FREEZE}).first;
      const bool unreachable = !own.ignore_mods && source->vis && (source->vis->bans & F_MOD);
      if (!stunned && !frozen && !unreachable) {
        a.ts += cooldown;
        Health& h = *source->health;
        h.hp = std::clamp(h.hp.value_or(h.hp_max.value()) + amount, 0.0, h.hp_max.value());
      } else {
        // The wait starts again once the unit can regenerate.
        a.ts = store->tick_ts;
      }
    }
    co_await zcore::yield();
  }
  remove_self(store, self);
}

}  // namespace aura_unit_regen

namespace aura_hero_regen {

// Runs for ever: the hero keeps its aura through deaths and revivals.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr source = source_of(store, self);
  while (true) {
    if (source && source->regen && source->health) {
      Regen& r = *source->regen;
      Health& h = *source->health;
      if (r.is_idle &&
          zframe::time_exceeded(store->tick_ts - r.last_hit_ts, r.last_hit_standoff_time)) {
        r.ts_counter += store->tick_length;
        if (zframe::time_exceeded(r.ts_counter, r.cooldown)) {
          const double hp = h.hp.value_or(h.hp_max.value());
          if (hp < h.hp_max.value()) {
            h.hp = std::clamp(hp + r.health, 0.0, h.hp_max.value());
            signals::emit(SGN_HEALTH_REGEN, source, r.health);
          }
          r.ts_counter = 0;
        }
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace aura_hero_regen

// ---- a repeated sound -----------------------------------------------------------------------

namespace loop_sound_aura {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (true) {
    EntityPtr source = source_of(store, self);
    if (!source || is_dead(source) || !source->motion) break;
    if (self->aura->sound_name) sound_db.queue(*self->aura->sound_name);
    // The wait gives up as soon as the source is gone, so no sound follows its death.
    utils::BreakFn gone = [source](Store* s, double) {
      return !in_store(s, source) || is_dead(source);
    };
    bool broken = co_await utils::y_wait(store, self->aura->loop_delay, gone);
    if (broken) break;
    co_await zcore::yield();
  }
  remove_self(store, self);
}

}  // namespace loop_sound_aura

// ---- screen shake ---------------------------------------------------------------------------

namespace aura_screen_shake {

// Two sines across and two waves up and down, fading linearly to nothing over the duration;
// the shake updated last in a tick decides that tick's offset.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const double start = store->tick_ts;
  const double ff = self->aura->freq_factor.value_or(1);
  const double fx = 10 * ff, fy = 8 * ff, fy2 = 20 * ff;
  const double sx = 12, sy = 9, sy2 = 9;
  // A whole number of radians from 0 to 7, as the battle's random(0, 2 pi) gives.
  const double phase = random_between(0, km::twopi);
  while (true) {
    const double t = store->tick_ts - start;
    const double duration = self->aura->duration;
    if (zframe::time_reached(t, duration)) break;
    const double fade = std::clamp(1 - t / duration, 0.0, 1.0) * self->aura->amplitude.value_or(1);
    store->world_offset =
        Point{std::sin(t * fx + phase) * sx * fade,
              std::sin(t * fy + phase) * sy * fade + std::cos(t * fy2) * sy2 * fade};
    co_await zcore::yield();
  }
  store->world_offset = Point{0, 0};
  remove_self(store, self);
}

}  // namespace aura_screen_shake

}  // namespace scripts

namespace family_scripts {

void register_auras() {
  using namespace scripts;
  add("aura_apply_mod", {.insert = &aura_apply_mod::insert, .update = &aura_apply_mod::update});
  add("aura_apply_damage", {.update = &aura_apply_damage::update});
  add("aura_unit_regen", {.update = &aura_unit_regen::update});
  add("aura_hero_regen", {.update = &aura_hero_regen::update});
  add("loop_sound_aura", {.update = &loop_sound_aura::update});
  add("aura_screen_shake", {.update = &aura_screen_shake::update});
}

}  // namespace family_scripts
