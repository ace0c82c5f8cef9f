// The basic modifiers: visibility bans, a sprite that follows its target, the freeze and the
// stun.
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/freeze_mod.h"
#include "all/components/mod_state.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_modifiers.h"
#include "all/scripts_modifiers_parts.h"
#include "all/signals.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

using namespace mod_parts;  // NOLINT: the shared routines of these scripts
using utils::in_store;
using utils::is_dead;

// Still running: the target is in the store, alive, and the duration (negative: none) not over.
bool lasts(const Store* store, Entity* self, const EntityPtr& target) {
  // A target that has left the store or died ends the effect whatever time is left, so even a
  // modifier without a duration cannot outlive its target.
  if (!in_store(store, target) || is_dead(target)) return false;
  const double d = duration_of(self);
  return d < 0 || !zframe::time_exceeded(since_ts(store, self), d);
}

}  // namespace

// ---- visibility bans ------------------------------------------------------------------------

namespace mod_mark_flags {

namespace {
// Runs when the modifier's removal is queued and when its queued insertion is dropped from the
// queue. The reset of `prev_bans` at the end makes a second call do nothing, so the target's bans
// are restored at most once per queuing.
void give_bans_back(Entity* self, Store* store) {
  ModState* st = self->get<ModState>();
  EntityPtr t = target_of(store, self);
  if (!st || !st->prev_bans || !t || !t->vis || !self->mark_flags) return;
  const uint32_t mine = self->mark_flags->vis_bans;
  // Own bits are cleared first, then those the target had before are put back; bits outside `mine`
  // keep whatever others did to them meanwhile. With bans 0110 and mine 0011, queuing stores 0010
  // and sets 0111; here 0111 loses 0011, leaving 0100, and regains 0010, giving 0110.
  t->vis->bans = (t->vis->bans & ~mine) | *st->prev_bans;
  st->prev_bans.reset();
}
}  // namespace

// The bans act from the queuing on, a tick before the insertion.
void queue(Entity* self, Store* store, bool insertion) {
  if (!insertion) {
    give_bans_back(self, store);
    return;
  }
  EntityPtr t = target_of(store, self);
  if (!t || !t->vis || !self->mark_flags) return;
  const uint32_t mine = self->mark_flags->vis_bans;
  // Must be read before the bans are added: taken afterwards, it would hold every bit of `mine`,
  // and none would be cleared at the end.
  state_of(self).prev_bans = t->vis->bans & mine;
  t->vis->bans |= mine;
}

void dequeue(Entity* self, Store* store, bool insertion) {
  // A dropped removal needs nothing here, because `queue` gave the bans back when that removal was
  // queued.
  if (insertion) give_bans_back(self, store);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // The duration counts from the first update, not from the queuing that already set the bans.
  self->modifier->ts = store->tick_ts;
  EntityPtr t = target_of(store, self);
  while (lasts(store, self, t)) co_await zcore::yield();
  remove_self(store, self);
}

}  // namespace mod_mark_flags

// ---- a sprite on the target -----------------------------------------------------------------

namespace mod_track_target {

bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t || is_dead(t)) return false;
  if (!passes_vis(*t, *self)) {
    log_vis_refusal(*self, *t);
    return false;
  }
  if (t->unit && self->render) {
    // Every sprite restarts on this tick facing as the target does. A sprite without a name for
    // the target's size keeps the one from its template.
    for (Sprite& s : self->render->sprites) {
      s.flip_x = flipped(*t);
      s.ts = store->tick_ts;
      s.runs = 0;
      if (const std::string* n = by_size(s.size_names, *t)) s.name = *n;
    }
  }
  return true;
}

// Also runs for modifiers that bring their own `insert`, so it relies on nothing set there: it
// starts the clock itself and ends at once when the target is missing or has no position.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Modifier& m = *self->modifier;
  m.ts = store->tick_ts;
  EntityPtr t = target_of(store, self);
  if (!t || !t->pos) {
    remove_self(store, self);
    co_return;
  }
  follow(self, *t);
  while (lasts(store, self, t)) {
    // Ends the effect once the target has walked past the given node: with `last_node` 40 it still
    // runs at node 40 and stops at 41.
    if (m.last_node && t->nav_path && t->nav_path->ni > *m.last_node) break;
    Sprite* s = utils::first_sprite(self);
    if (s && t->unit) {
      // Recomputed each tick because the target may turn around. Only the modifier's own x shift
      // is mirrored, not the health bar's: a bar at x 2 with a shift of 5 gives 7, or -3 when
      // flipped. The health bar offset takes precedence over `mod_offset`.
      const double sign = flipped(*t) ? -1 : 1;
      if (m.health_bar_offset && t->health_bar) {
        s->offset = Point{t->health_bar->offset.x + m.health_bar_offset->x * sign,
                          t->health_bar->offset.y + m.health_bar_offset->y};
      } else if (m.use_mod_offset) {
        s->offset = Point{t->unit->mod_offset.x * sign, t->unit->mod_offset.y};
      }
    }
    co_await zcore::yield();
  }
  remove_self(store, self);
}

}  // namespace mod_track_target

// ---- freeze ---------------------------------------------------------------------------------

namespace mod_freeze {

namespace {

// The frozen target shows again unless it died and hides while dying.
void thaw(Entity* self, Entity& t) {
  // Undoes what the freeze holds on its target: the hidden sprites, if they were hidden yet, and
  // the one stun counted by `insert`. It must run once per insertion, since each call lowers the
  // stun count; `ended` keeps `remove` from repeating it.
  ModState& st = state_of(self);
  const bool keep_hidden = is_dead(&t) && t.unit && t.unit->hide_during_death;
  if (st.target_sprites_hidden && !keep_hidden) {
    utils::sprites_show(&t, std::nullopt, std::nullopt, true);
  }
  st.target_sprites_hidden = false;
  script_utils::stun_dec(&t);
}

void drop_still_copy(Store* store, Entity* self) {
  ModState& st = state_of(self);
  if (st.still_copy) script_utils::queue_remove(store, st.still_copy);
  // Forgetting the copy keeps a later call from queuing its removal a second time.
  st.still_copy.reset();
}

// The target's render with every sprite standing still on the frame it showed at the freeze,
// drawn with the still copy's shader.
void make_still(Entity& copy, const Entity& target, const std::vector<std::string>& frames) {
  copy.render = *target.render;
  for (size_t i = 0; i < copy.render->sprites.size(); ++i) {
    Sprite& s = copy.render->sprites[i];
    s.shader = copy.shader;
    s.shader_args = copy.shader_args;
    s.animated = false;
    s.prefix.reset();
    // Names are matched to sprites by position. A sprite beyond the recorded list, added after the
    // freeze began, keeps its current name.
    if (i < frames.size()) s.name = frames[i];
  }
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t) return false;
  const uint32_t flags = t->vis ? t->vis->flags : 0;
  // Refuses before the stun is counted, so there is nothing to undo on the target.
  if (flags & self->modifier->vis_bans) return false;
  ModState& st = state_of(self);
  st.frame_names.clear();
  if (t->render) {
    // Recorded now because the still copy is built by `update` only after a tick has passed. An
    // animated sprite gives the frame it shows, or its plain name when no frame is known yet.
    for (const Sprite& s : t->render->sprites) {
      st.frame_names.push_back(s.animated ? s.frame_name.value_or(s.name.str()) : s.name.str());
    }
  }
  script_utils::stun_inc(t.get());
  const FreezeMod* fm = self->get<FreezeMod>();
  Sprite* s = utils::first_sprite(self);
  if (s && fm) {
    // The ice faces the way its target does.
    if (!s->keep_flip_x) s->flip_x = flipped(*t);
    // The suffix picks the look of the ice: a prefix "ice" becomes "ice_ground", or "ice" plus the
    // table's suffix for a flyer. A flying target also gets "_ground" when the table has no
    // "flying" entry.
    if (fm->custom_suffixes) {
      auto fly = fm->custom_suffixes->find("flying");
      if ((flags & F_FLYING) && fly != fm->custom_suffixes->end()) {
        s->prefix = s->prefix.value_or("") + fly->second;
        if (fm->custom_offsets) {
          auto o = fm->custom_offsets->find("flying");
          if (o != fm->custom_offsets->end()) s->offset = o->second;
        }
      } else {
        s->prefix = s->prefix.value_or("") + "_ground";
      }
    }
    // An offset for the target's own template replaces the one for flyers set above.
    if (fm->custom_offsets) {
      auto o = fm->custom_offsets->find(t->template_name);
      if (o != fm->custom_offsets->end()) s->offset = o->second;
    }
    // Mirrored last, once the offset is final; done earlier, a table offset would overwrite the
    // mirrored value. An x of 4 becomes -4.
    if (s->flip_x) s->offset.x = -s->offset.x;
  }
  signals::emit(SGN_MOD_APPLIED, handle_of(store, self), t);
  return true;
}

// Works in steps: place the modifier and start its animation, one tick later queue the still copy,
// one tick later hide the target. Then it holds until the target is gone or dead or the time is
// up, and gives everything back before the closing animation plays.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t) {
    remove_self(store, self);
    co_return;
  }
  const FreezeMod* fm = self->get<FreezeMod>();
  self->modifier->ts = store->tick_ts;
  if (!self->pos) self->pos.emplace();
  *self->pos = utils::pos_of(t);
  if (self->render) {
    if (fm && fm->custom_animations && !fm->custom_animations->empty()) {
      utils::animation_start(self, fm->custom_animations->front(), std::nullopt, store->tick_ts,
                             false, std::nullopt, true);
    } else {
      utils::animation_start(self, std::nullopt, std::nullopt, store->tick_ts, false, 1, true);
    }
  }
  co_await zcore::yield();

  // The still copy joins the store at the start of the next tick; only then does the target hide,
  // so no tick shows neither.
  if (fm && fm->freeze_decal_name) {
    EntityPtr copy = entity_db.create_entity(*fm->freeze_decal_name);
    if (copy && t->render) {
      if (!copy->pos) copy->pos.emplace();
      *copy->pos = utils::pos_of(t);
      make_still(*copy, *t, state_of(self).frame_names);
      script_utils::queue_insert(store, copy);
      state_of(self).still_copy = copy;
    }
  }
  co_await zcore::yield();

  utils::sprites_hide(t.get(), std::nullopt, std::nullopt, true);
  // Set together with the hiding, so that a removal during the first two steps does not show
  // sprites this modifier never hid.
  state_of(self).target_sprites_hidden = true;
  while (in_store(store, t) && !is_dead(t) &&
         !zframe::time_reached(since_ts(store, self), duration_of(self))) {
    *self->pos = utils::pos_of(t);
    if (EntityPtr copy = state_of(self).still_copy) {
      if (copy->pos) *copy->pos = utils::pos_of(t);
      Sprite* mine = utils::first_sprite(self);
      Sprite* theirs = utils::first_sprite(copy.get());
      // The copy blinks out whenever the modifier's own first sprite is hidden, so the two appear
      // and vanish together.
      if (mine && theirs) theirs->hidden = mine->hidden;
    }
    co_await zcore::yield();
  }

  if (in_store(store, t)) thaw(self, *t);
  drop_still_copy(store, self);
  // Set before the closing animation, which spans several ticks: a removal in that time finds the
  // work done and does not lower the stun count again.
  state_of(self).ended = true;
  if (fm && fm->custom_animations && fm->custom_animations->size() > 1) {
    co_await utils::y_animation_play(self, (*fm->custom_animations)[1], std::nullopt,
                                     store->tick_ts);
  }
  remove_self(store, self);
}

bool remove(Entity* self, Store* store, MainScript*) {
  ModState& st = state_of(self);
  // After a normal end `update` has already thawed the target. Otherwise the modifier was taken
  // away midway, and the thaw and the removal of the copy happen here.
  if (st.ended) {
    log().debug("NOT INTERRUPTED");
    return true;
  }
  log().debug("INTERRUPTED");
  EntityPtr t = target_of(store, self);
  if (t) thaw(self, *t);
  drop_still_copy(store, self);
  return true;
}

}  // namespace mod_freeze

// ---- stun -----------------------------------------------------------------------------------

namespace mod_stun {

bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t || is_dead(t)) return false;
  if (t->vis && !passes_vis(*t, *self)) {
    log_vis_refusal(*self, *t);
    return false;
  }
  Modifier& m = *self->modifier;
  if (t->unit && self->render) {
    for (Sprite& s : self->render->sprites) {
      if (!s.keep_flip_x) s.flip_x = flipped(*t);
      // Appends to the prefix rather than replacing the name: "stun" for a target whose size maps
      // to "small" gives "stun_small".
      if (const std::string* n = by_size(s.size_names, *t)) {
        s.prefix = s.prefix.value_or("") + "_" + *n;
      }
      if (const Point* a = by_size(s.size_anchors, *t)) s.anchor = *a;
      if (std::optional<Point> sc = named_point(m.custom_scales, t->template_name)) s.scale = *sc;
      // The first offset that applies wins: the one named for the target's template, then the
      // health bar's, then the unit's `mod_offset`. Just the named one is mirrored with the
      // sprite.
      if (std::optional<Point> o = named_point(m.custom_offsets, t->template_name)) {
        s.offset = *o;
        if (s.flip_x) s.offset.x = -s.offset.x;
      } else if (m.health_bar_offset && t->health_bar) {
        s.offset = Point{t->health_bar->offset.x + m.health_bar_offset->x,
                         t->health_bar->offset.y + m.health_bar_offset->y};
      } else if (m.use_mod_offset) {
        s.offset = t->unit->mod_offset;
      }
    }
  }
  m.ts = store->tick_ts;
  if (t->hero && m.duration_heroes) m.duration = *m.duration_heroes;
  // Counted after every refusal, so a refused stun leaves no count behind. `remove` takes it back;
  // `update` never touches it.
  script_utils::stun_inc(t.get());
  log().paranoid("mod_stun.insert (%s)-%s for target (%s)-%s", self->id, self->template_name, t->id,
                 t->template_name);
  signals::emit(SGN_MOD_APPLIED, handle_of(store, self), t);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // The stun keeps the target it found: one that leaves the store stays stunned to the end.
  EntityPtr t = target_of(store, self);
  if (!t) {
    remove_self(store, self);
    co_return;
  }
  follow(self, *t);
  const Modifier& m = *self->modifier;
  const double start = store->tick_ts;
  // The start phase runs to its end without looking at the target's death or at the duration, yet
  // the clock set in `insert` keeps running: a duration of 2 with a start animation of 0.5 leaves
  // 1.5 for the loop. If that animation finishes before `hide_target_delay` has passed, the target
  // is not hidden at all.
  if (m.animation_phases) {
    utils::animation_start(self, "start", std::nullopt, store->tick_ts, false, std::nullopt, true);
    while (!utils::animation_finished(self)) {
      if (m.hide_target_delay &&
          zframe::time_exceeded(store->tick_ts - start, *m.hide_target_delay)) {
        hide_target(store, self, *t);
      }
      co_await zcore::yield();
    }
  }
  utils::animation_start(self, "loop", std::nullopt, store->tick_ts, true);
  while (!zframe::time_reached(since_ts(store, self), duration_of(self)) && !is_dead(t)) {
    // Follows changes of the unit's offset while the loop plays. With a table of custom offsets
    // this is skipped, as it would overwrite the offset chosen in `insert`.
    if (self->render && m.use_mod_offset && t->unit && !m.custom_offsets.value.is_table()) {
      for (Sprite& s : self->render->sprites) s.offset = t->unit->mod_offset;
    }
    co_await zcore::yield();
  }
  if (m.animation_phases) {
    utils::animation_start(self, "end", std::nullopt, store->tick_ts, false, std::nullopt, true);
    // Shown before the wait, so the target is already visible while the end animation plays out.
    show_target(store, self, *t, true);
    co_await utils::y_animation_wait(self);
  }
  remove_self(store, self);
}

// The single place where the stun is given back, whether `update` ended it or something else
// removed it. When the target can no longer be found there is no count to lower.
bool remove(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t) {
    log().paranoid("mod_stun.remove target is nil for id %s",
                   self->modifier->target_id ? std::to_string(*self->modifier->target_id) : "nil");
    return true;
  }
  // Removed from outside while the target was hidden: it shows again.
  give_back(store, self, t.get());
  script_utils::stun_dec(t.get());
  log().paranoid("mod_stun.remove (%s)-%s for target (%s)-%s", self->id, self->template_name, t->id,
                 t->template_name);
  return true;
}

}  // namespace mod_stun

}  // namespace scripts

namespace family_scripts {

// mod_track_target needs no `remove` because it changes only its own sprites, and mod_mark_flags
// none because its bans go back through the queue hooks.
void register_modifiers_basic() {
  using namespace scripts;
  add("mod_mark_flags", {.update = &mod_mark_flags::update,
                         .queue = &mod_mark_flags::queue,
                         .dequeue = &mod_mark_flags::dequeue});
  add("mod_track_target",
      {.insert = &mod_track_target::insert, .update = &mod_track_target::update});
  add("mod_freeze", {.insert = &mod_freeze::insert,
                     .update = &mod_freeze::update,
                     .remove = &mod_freeze::remove});
  add("mod_stun",
      {.insert = &mod_stun::insert, .update = &mod_stun::update, .remove = &mod_stun::remove});
}

}  // namespace family_scripts
