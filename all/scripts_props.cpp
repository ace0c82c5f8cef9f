/*
 * Runs the scenery and small helpers of a stage: animation sequences, props that answer taps,
 * hover and selection markers, and a shower of coins. The work is done in coroutines that live as
 * long as their entity needs them and give up the tick while they wait. Taps arrive through the
 * `clicked` flag of the entity's ui, which the scripts clear once they have dealt with it, so one
 * tap counts once. Hover pictures and markers share the position object of their target and thus
 * follow it without copying. Entities leave through the removal queue, and register_props binds
 * the hooks to their names.
 */
#include "all/scripts_props.h"

#include <optional>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/components/coin_shower.h"
#include "all/components/marker_controller.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

using utils::in_store;
using utils::is_dead;
using utils::pos_of;

// Messages from the props go to the logger of the enemy scripts.
zcore::Logger& log() {
  return enemy_scripts_logger();
}

void queue_sound(const std::optional<std::string>& id) {
  if (id) sound_db.queue(*id);
}

// The pointer leads into the sprite list, so it is fetched again after a wait and not kept.
Sprite* first_sprite(Entity* e) {
  return e->render && !e->render->sprites.empty() ? &e->render->sprites.front() : nullptr;
}

// Scripts get a plain pointer but the queue wants the store's shared one, so it is looked up by
// id. The comparison makes sure that the id still belongs to this very entity; one already gone is
// left alone.
void remove_self(Store* store, Entity* self) {
  auto it = store->entities.find(self->id);
  if (it != store->entities.end() && it->second.get() == self) {
    script_utils::queue_remove(store, it->second);
  }
}

// An effect at the entity's position, its sprites started now.
void create_fx(Store* store, Entity* self, const std::string& name) {
  script_utils::insert_sprite(store, name, pos_of(self));
}

void show(Entity* e, bool visible) {
  if (Sprite* s = first_sprite(e)) s->hidden = !visible;
}

// A chance of zero or less fails without drawing a random number.
bool roll(double chance) {
  return chance > 0 && utils::frandom(0, 1) < chance;
}

// An achievement flag as data gives it: {id, flag bit}.
void mark_flag(const DeepValue& flag) {
  const zcore::Value& v = flag.value;
  // Table fields count from 1: the id is in `v[1]`, the bit in `v[2]`. Without a text id nothing
  // is flagged, while a missing bit is passed on as empty.
  if (!v.is_table() || !v[1].is_string()) return;
  std::optional<long long> bit;
  if (v[2].is_number()) bit = static_cast<long long>(v[2].as_number());
  achievements.flag_check(v[1].as_string(), bit);
}

}  // namespace

// ---- sequences ------------------------------------------------------------------------------

namespace sequence {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->sequence) co_return;
  // Copied: the steps and effects stay as they were when the sequence started.
  const Sequence seq = *self->sequence;
  // Effects are keyed by step: 0 comes before the first step, i together with step i, and n + 1
  // after the last. For three steps these are 0, 1 to 3, and 4.
  auto fx = [&](int i) {
    auto it = seq.fxs.find(i);
    if (it != seq.fxs.end() && !it->second.empty()) create_fx(store, self, it->second);
  };
  // Outside the loop, so a looping sequence shows this effect once and not in every round.
  fx(0);
  const int n = static_cast<int>(seq.steps.size());
  while (true) {
    const double round_start = store->tick_ts;
    for (int i = 1; i <= n; ++i) {
      fx(i);
      const zcore::Value& step = seq.steps[static_cast<size_t>(i - 1)];
      // A number is a pause in seconds, a text the name of an animation to play to its end.
      if (step.is_number()) {
        co_await utils::y_wait(store, step.as_number());
      } else if (step.is_string()) {
        co_await utils::y_animation_play(self, step.as_string(), std::nullopt, store->tick_ts, 1,
                                         seq.sprite_id);
      } else {
        // A step of another kind is logged and passed over; the rest of the sequence still runs.
        log().error("id:%s - unknown step type for %s", self->id, step.describe());
      }
    }
    if (!seq.loop) break;
    // A looping round that took no time still ends the tick.
    if (store->tick_ts == round_start) co_await zcore::yield();
  }
  // Reached only by sequences that do not loop, which then remove themselves.
  fx(n + 1);
  remove_self(store, self);
}

}  // namespace sequence

namespace delayed_sequence {

// The loop has no way out of its own: the prop goes on until something else removes it.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->delayed_sequence) co_return;
  size_t next = 0;
  while (true) {
    const DelayedSequence& d = *self->delayed_sequence;
    // The delays are cut to whole seconds, so 1.9 and 4.5 give a wait from 1 to 4. Taking the
    // larger of the two as the upper end keeps the range valid if the maximum lies below the
    // minimum.
    const int lo = static_cast<int>(d.min_delay), hi = static_cast<int>(d.max_delay);
    const double wait = zcore::random(lo, std::max(lo, hi));
    bool ignored = co_await utils::y_wait(store, wait);
    (void)ignored;
    // Read again after the wait, since the component may have been changed in the meantime.
    const DelayedSequence& now = *self->delayed_sequence;
    if (now.animations.empty()) {
      // With no animation and no wait the loop would never give up the tick.
      if (wait <= 0) co_await zcore::yield();
      continue;
    }
    show(self, true);
    std::string name;
    // The random draw counts from 1, hence the minus one. In order, three animations run 0, 1, 2,
    // 0, and the remainder keeps the index valid even if the list has become shorter.
    if (now.random) {
      name = now.animations[static_cast<size_t>(
          zcore::random(static_cast<int>(now.animations.size())) - 1)];
    } else {
      name = now.animations[next % now.animations.size()];
      ++next;
    }
    co_await utils::y_animation_play(self, name, std::nullopt, store->tick_ts, 1);
  }
}

}  // namespace delayed_sequence

// ---- props that answer taps -----------------------------------------------------------------

namespace delayed_play {

namespace {

bool clicked(const Entity* e) {
  return e->ui && e->ui->clicked;
}

// A prop without an idle animation is invisible between its plays, which is why y_taps and y_play
// show it first.
void start_idle(Entity* self, Store* store, bool loop) {
  const DelayedPlay& d = *self->delayed_play;
  if (d.idle_animation) {
    utils::animation_start(self, *d.idle_animation, std::nullopt, store->tick_ts, utils::Loop(loop),
                           1);
  } else {
    show(self, false);
  }
}

// Whether y_taps would return at once without a change: no tap to count and not enough
// counted. The prop's tick then skips it (most ticks of most props).
bool taps_idle(const Entity* self, int count) {
  const DelayedPlay& d = *self->delayed_play;
  if (d.disabled || !self->ui || !d.required_clicks) return true;
  // With three taps required and two counted, a tick without a tap is idle; a count equal to the
  // requirement is not, as the reaction is then due.
  return !self->ui->clicked && count != *d.required_clicks;
}

// The taps: counts them and, once there are enough, plays the clicked reaction. True when the
// prop removed itself.
zcore::Co<bool> y_taps(Store* store, Entity* self, int* count) {
  if (taps_idle(self, *count)) co_return false;
  DelayedPlay* d = &*self->delayed_play;
  const int required = *d->required_clicks;
  if (self->ui->clicked) {
    // Cleared at once, or the same tap would be counted again on the next tick.
    self->ui->clicked = false;
    ++*count;
    // For three required taps the first two make this sound; the third gets `clicked_sound` below
    // instead.
    if (*count < required) queue_sound(d->click_sound);
    // The first tween property is restarted from now, so that each tap sets the movement off
    // afresh.
    if (d->click_tweens && self->tween) {
      if (!self->tween->props.empty()) self->tween->props.front().ts = store->tick_ts;
      self->tween->disabled = false;
    }
  }
  if (*count != required) co_return false;
  if (!d->idle_animation) show(self, true);
  queue_sound(d->clicked_sound);
  if (d->required_clicks_fx) create_fx(store, self, *d->required_clicks_fx);
  if (d->required_clicks_hides) {
    show(self, false);
  } else {
    co_await utils::y_animation_play(self, d->clicked_animation, std::nullopt, store->tick_ts, 1);
    // Fetched again because the animation above ran over several ticks.
    d = &*self->delayed_play;
  }
  // Achievements are granted after the reaction has been played, and before a prop that plays once
  // leaves.
  if (d->achievement) achievements.got(*d->achievement);
  mark_flag(d->achievement_flag);
  if (d->achievement_inc) achievements.inc_check(*d->achievement_inc);
  if (d->play_once) {
    remove_self(store, self);
    co_return true;
  }
  start_idle(self, store, d->loop_play);
  *count = 0;
  // Taps made during the reaction are dropped and the count begins at zero, so the next reaction
  // needs the full number again.
  if (self->ui) self->ui->clicked = false;
  co_return false;
}

// The tap is only looked at, not cleared: it stays for y_taps to count on the next round.
bool tap_interrupts(Store*, double, const Entity* self) {
  return self->delayed_play->click_interrupts && clicked(self);
}

// A play when its time has come; false when a tap cut it short.
zcore::Co<bool> y_play(Store* store, Entity* self) {
  DelayedPlay* d = &*self->delayed_play;
  if (!d->idle_animation) show(self, true);
  if (Sprite* s = first_sprite(self); s && roll(d->flip_chance)) s->flip_x = !s->flip_x;
  const Entity* me = self;
  const utils::BreakFn stop = [me](Store* s, double t) { return tap_interrupts(s, t, me); };
  bool cut = false;
  if (!d->play_animation.empty()) {
    queue_sound(d->play_sound);
    // With a duration the animation loops for that long; without one it runs through once and is
    // watched tick by tick, so that a tap can still cut it short.
    if (d->play_duration) {
      utils::animation_start(self, d->play_animation, std::nullopt, store->tick_ts,
                             utils::Loop(true), 1, true);
      cut = co_await utils::y_wait(store, *d->play_duration, stop);
    } else {
      utils::animation_start(self, d->play_animation, std::nullopt, store->tick_ts,
                             utils::Loop(false), 1);
      while (!utils::animation_finished(self)) {
        if (stop(store, 0)) {
          cut = true;
          break;
        }
        co_await zcore::yield();
      }
    }
  }
  // Leaves before the flag is cleared below, so the tap that cut the play is still there for
  // y_taps.
  if (cut) co_return false;
  d = &*self->delayed_play;
  start_idle(self, store, d->loop_idle);
  // For a prop that taps cannot interrupt, those made during the play are forgotten.
  if (self->ui && !d->click_interrupts) self->ui->clicked = false;
  co_return true;
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->delayed_play || !first_sprite(self)) co_return;
  {
    DelayedPlay& d = *self->delayed_play;
    if (roll(d.flip_chance)) first_sprite(self)->flip_x = !first_sprite(self)->flip_x;
    start_idle(self, store, d.loop_idle);
    // Drawn once at the start: props of one template get out of step, but one prop keeps its own
    // interval.
    d.delay = utils::frandom(d.min_delay, d.max_delay);
  }
  int count = 0;
  while (true) {
    // Spares most ticks the making of a coroutine that would return at once.
    if (!taps_idle(self, count)) {
      bool gone = co_await y_taps(store, self, &count);
      // The prop has queued its own removal, so nothing more is played on it.
      if (gone) co_return;
    }
    Sprite* clock = first_sprite(self);
    // The first sprite's clock serves as the timer between plays.
    if (clock &&
        zframe::time_exceeded(store->tick_ts - clock->ts, self->delayed_play->delay.value_or(0))) {
      // Restarted even while the prop is disabled, so one that is enabled later waits for its next
      // turn and does not catch up on a missed one.
      clock->ts = store->tick_ts;
      if (!self->delayed_play->disabled) {
        bool played = co_await y_play(store, self);
        (void)played;
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace delayed_play

namespace click_play {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->click_play) co_return;
  int count = 0;
  while (true) {
    if (self->ui && self->ui->clicked) {
      self->ui->clicked = false;
      ++count;
    }
    if (count >= self->click_play->required_clicks) {
      // Copied because it is used after the animation's wait, when the component may no longer be
      // the same.
      const ClickPlay c = *self->click_play;
      // A prop with a tween has it switched on here and is not shown by this script; one with
      // neither tween nor idle animation has been hidden since its last play.
      if (self->tween) {
        self->tween->disabled = false;
      } else if (!c.idle_animation) {
        show(self, true);
      }
      queue_sound(c.clicked_sound);
      co_await utils::y_animation_play(self, c.click_animation, std::nullopt, store->tick_ts, 1);
      // Taps made while the animation ran do not count towards the next one.
      if (self->ui) self->ui->clicked = false;
      count = 0;
      // Without an idle picture to return to, the prop disappears until it is tapped often enough
      // again.
      if (!c.idle_animation || c.play_once) {
        show(self, false);
      } else {
        utils::animation_start(self, *c.idle_animation, std::nullopt, store->tick_ts,
                               utils::Loop(true), 1);
      }
      if (c.achievement) achievements.got(*c.achievement);
      mark_flag(c.achievement_flag);
      if (c.play_once) {
        remove_self(store, self);
        co_return;
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace click_play

namespace click_run_tween {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (!self->ui || !self->ui->clicked) co_await zcore::yield();
  self->ui->clicked = false;
  if (self->tween) {
    // The clock is set along with the switch, so the tween runs from its beginning and not from
    // the time that passed before the tap.
    self->tween->disabled = false;
    self->tween->ts = store->tick_ts;
  }
  // This script answers a single tap: the entity stays, but can no longer be clicked.
  self->ui->can_click = false;
}

}  // namespace click_run_tween

namespace click_pause {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // The animation's clock runs from `start`; a pause moves it forward by its length.
  double start = first_sprite(self) ? first_sprite(self)->ts : store->tick_ts;
  // Holds the moment of the pause and, by being set at all, the fact that there is one.
  std::optional<double> paused_at;
  while (true) {
    if (self->ui && self->ui->clicked) {
      self->ui->clicked = false;
      if (!paused_at) {
        paused_at = store->tick_ts;
      } else {
        // Started at 10, paused at 12 and resumed at 15, the start moves to 13: the animation goes
        // on 2 s in, just where it stopped.
        start += store->tick_ts - *paused_at;
        paused_at.reset();
        if (Sprite* s = first_sprite(self)) s->ts = start;
      }
    }
    if (paused_at) {
      // The clock moves along with the time, so the animation's age stays the same. In that
      // example, at 14 the clock reads 12, and the age is still 2 s.
      if (Sprite* s = first_sprite(self)) s->ts = start + (store->tick_ts - *paused_at);
    }
    co_await zcore::yield();
  }
}

}  // namespace click_pause

// ---- controllers ----------------------------------------------------------------------------

namespace clickable_hover_controller {

// Returning false keeps the controller out of the store: without a target, without a sprite of its
// own, or with no name to be found for the hover picture.
bool insert(Entity* self, Store* store, MainScript*) {
  const EntityPtr& t = self->target;
  if (!t) return false;
  Sprite* own = first_sprite(self);
  if (!own) return false;
  const Sprite* theirs = first_sprite(t.get());
  const std::optional<std::string> hover_name =
      t->ui ? t->ui->hover_sprite_name : std::optional<std::string>();
  if (theirs) {
    // A name given by the target's ui goes first; otherwise it is formed from the target's own
    // sprite name.
    own->name = hover_name ? *hover_name : theirs->name + "_over_console";
    own->offset = theirs->offset;
    own->scale = theirs->scale;
    own->flip_x = theirs->flip_x;
  } else if (hover_name) {
    own->name = *hover_name;
  } else {
    return false;
  }
  // There must be a position object to share. From then on both entities use the same one, so the
  // picture moves with its target.
  if (!t->pos) t->pos.emplace();
  self->pos.share(t->pos);
  own->ts = store->tick_ts;
  if (t->ui && t->ui->hover_sprite_anchor) own->anchor = *t->ui->hover_sprite_anchor;
  // Set only when the insertion can no longer fail, since the remove hook that clears it belongs
  // to a controller that got in.
  if (t->ui) t->ui->hover_controller_active = true;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (!self->done.value_or(false) && in_store(store, self->target)) co_await zcore::yield();
  remove_self(store, self);
}

// Clearing the mark here, not in update, also covers a controller that is removed from outside
// before its coroutine ends.
bool remove(Entity* self, Store*, MainScript*) {
  if (self->target && self->target->ui) self->target->ui->hover_controller_active = false;
  return true;
}

}  // namespace clickable_hover_controller

namespace entity_marker_controller {

namespace {

// Size matters for enemies only. A missing unit part or an unknown size falls back to the small
// marker.
std::string marker_name(const Entity& unit) {
  if (!unit.enemy) return "decal_entity_marker_soldier_small";
  const int size = unit.unit ? unit.unit->size : UNIT_SIZE_SMALL;
  if (size == UNIT_SIZE_LARGE) return "decal_entity_marker_big";
  if (size == UNIT_SIZE_MEDIUM) return "decal_entity_marker_med";
  return "decal_entity_marker_small";
}

void add_marker(Store* store, MarkerController& c, const EntityPtr& unit) {
  EntityPtr m = entity_db.create_entity(marker_name(*unit));
  if (!m) return;
  // marker_lost later judges the marker by this target.
  m->target = unit;
  if (!unit->pos) unit->pos.emplace();
  m->pos.share(unit->pos);
  if (Sprite* s = first_sprite(m.get()); s && unit->unit) s->offset = unit->unit->marker_offset;
  script_utils::queue_insert(store, m);
  c.markers.push_back(m);
}

// A unit that has left the store or can no longer be selected loses its marker. A dead one does
// too, unless its health ignores damage; a unit without ui passes the selection test.
bool marker_lost(const Store* store, const Entity& marker) {
  const EntityPtr& u = marker.target;
  if (!u || !in_store(store, u)) return true;
  if (u->ui && !u->ui->can_select) return true;
  return is_dead(u) && !(u->health && u->health->ignore_damage);
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  const EntityPtr t = self->target;
  if (!t) return false;
  MarkerController& c = self->ensure<MarkerController>();
  c.markers.clear();
  // For a barrack the soldiers are marked and not the building; hidden ones and those without a
  // unit part are passed over.
  if (t->barrack) {
    for (const EntityPtr& s : t->barrack->soldiers) {
      if (!s || !s->unit) continue;
      const Sprite* first = first_sprite(s.get());
      if (first && first->hidden) continue;
      add_marker(store, c, s);
    }
  } else {
    add_marker(store, c, t);
  }
  // Let in even if no marker was made: update then finds the list empty and removes the
  // controller.
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (true) {
    MarkerController* c = self->get<MarkerController>();
    if (!c || self->done.value_or(false) || c->markers.empty()) break;
    // Walked from the end, so erasing does not disturb what is still to be checked. With three
    // markers, erasing number 1 moves number 2 into its place, and that one has been seen already.
    for (size_t i = c->markers.size(); i-- > 0;) {
      const EntityPtr m = c->markers[i];
      if (!m || !marker_lost(store, *m)) continue;
      if (m) script_utils::queue_remove(store, m);
      c->markers.erase(c->markers.begin() + static_cast<std::ptrdiff_t>(i));
    }
    co_await zcore::yield();
  }
  // When `done` ends the loop there may be markers left, and they have to go with their
  // controller.
  if (MarkerController* c = self->get<MarkerController>()) {
    for (const EntityPtr& m : c->markers) {
      if (m) script_utils::queue_remove(store, m);
    }
    c->markers.clear();
  }
  remove_self(store, self);
}

}  // namespace entity_marker_controller

// ---- the coin shower ------------------------------------------------------------------------

namespace fx_coin_shower {

namespace {
// A range with fewer than two values is ignored in favour of the given limits.
double uniform_in(const std::optional<std::vector<double>>& range, double lo, double hi) {
  if (range && range->size() >= 2) return utils::frandom((*range)[0], (*range)[1]);
  return utils::frandom(lo, hi);
}
}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // An entity without the component still gives a shower, made of the defaults below.
  const CoinShower c = self->get<CoinShower>() ? *self->get<CoinShower>() : CoinShower{};
  const int count = c.coin_count.value_or(10);
  const std::string fx = c.coin_fx.value_or("fx_coin_jump");
  const double delay = c.coin_delay.value_or(script_utils::fts(5));
  for (int i = 0; i < count; ++i) {
    // About half of the coins are mirrored.
    EntityPtr coin = script_utils::insert_sprite(store, fx, pos_of(self), roll(0.5));
    if (coin) {
      const double t = uniform_in(c.coin_tween_time, script_utils::fts(7), script_utils::fts(10));
      // The sign sends a coin to the left or to the right; by default it drifts 13 to 25 to one
      // side.
      const double x = uniform_in(c.coin_tween_x_offset, 13, 25) * utils::random_sign();
      script_utils::add_offset_drift(coin.get(), t, Point{x, 0});
    }
    // This also waits after the last coin, so the entity goes one delay later than that coin
    // appears.
    co_await utils::y_wait(store, delay);
  }
  remove_self(store, self);
}

}  // namespace fx_coin_shower

}  // namespace scripts

namespace family_scripts {

// Scripts without an insert hook here do their checks at the start of update. The hover controller
// is the one that needs a remove hook, to clear its mark on the target.
void register_props() {
  using namespace scripts;
  add("sequence", {.update = &sequence::update});
  add("delayed_sequence", {.update = &delayed_sequence::update});
  add("delayed_play", {.update = &delayed_play::update});
  add("click_play", {.update = &click_play::update});
  add("click_run_tween", {.update = &click_run_tween::update});
  add("click_pause", {.update = &click_pause::update});
  add("clickable_hover_controller", {.insert = &clickable_hover_controller::insert,
                                     .update = &clickable_hover_controller::update,
                                     .remove = &clickable_hover_controller::remove});
  add("entity_marker_controller",
      {.insert = &entity_marker_controller::insert, .update = &entity_marker_controller::update});
  add("fx_coin_shower", {.update = &fx_coin_shower::update});
}

}  // namespace family_scripts
