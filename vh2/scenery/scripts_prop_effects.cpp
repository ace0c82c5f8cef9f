/*
 * Drives two stage props that answer to taps, each a coroutine that loops over tick time, and
 * registers two components that these props do not use. A tap stays set in the prop's ui until the
 * script clears it, so the places where it is cleared decide which taps count. Some animations are
 * only started and run on beside the script, while others hold the script until they have played.
 */
#include "vh2/scenery/scripts_prop_effects.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(ExplodingBarrel, EXPLODING_BARREL_FIELDS)
VH_REFLECT(KrakenHold, KRAKEN_HOLD_FIELDS)

namespace vh2_scripts {

void register_prop_effect_components(EntityDb& db) {
  const ComponentOptions at_root{.root_names = true};
  game_scripts::own_component<ExplodingBarrel>(db, "exploding_barrel", at_root);
  game_scripts::own_component<KrakenHold>(db, "kraken_hold", at_root);
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using bullet_parts::remove_self;
using script_utils::fts;
using utils::first_sprite;

// A prop without ui counts as never tapped.
bool tapped(const Entity* e) {
  return e->ui && e->ui->clicked;
}

void forget_taps(Entity* e) {
  if (e->ui) e->ui->clicked = false;
}

void show(Entity* e, bool visible) {
  if (Sprite* s = first_sprite(e)) s->hidden = !visible;
}

// Starts an animation of the prop's sprite once, from now.
void start_once(Entity* self, Store* store, const char* name) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(false), 1);
}

// Holds the caller until the animation has played once; a tap made meanwhile stays set.
zcore::Co<void> y_play_once(Entity* self, Store* store, const char* name) {
  co_await utils::y_animation_play(self, std::string(name), std::nullopt, store->tick_ts, 1, 1);
}

}  // namespace

// ---- the frog -------------------------------------------------------------------------------

namespace decal_frog {

namespace {
constexpr double HIDDEN_FOR = 60;
constexpr double WAITS_FOR = 5;
}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Lets the wait for a tap end early; y_wait then returns true, and false when the time ran out.
  const utils::BreakFn on_tap = [self](Store*, double) { return tapped(self); };
  while (true) {
    show(self, false);
    bool unused = co_await utils::y_wait(store, HIDDEN_FOR);
    (void)unused;
    show(self, true);
    co_await y_play_once(self, store, "enter");
    // Only a tap while it sits and waits counts.
    forget_taps(self);
    bool was_tapped = co_await utils::y_wait(store, WAITS_FOR, on_tap);
    if (was_tapped) {
      sound_db.queue("SpecialFrog");
      co_await y_play_once(self, store, "dance");
      // Awarded only once the dance has played to its end, just before the frog is removed.
      achievements.got("ONEFROGGYEVENING");
      remove_self(store, self);
      co_return;
    }
    co_await y_play_once(self, store, "exit");
  }
}

}  // namespace decal_frog

// ---- the beast ------------------------------------------------------------------------------

namespace decal_bantha {

namespace {

constexpr int ROARS = 10;  // taps it only roars at; the next one sets its sequence off
// fts turns frames into seconds: 260 frames are 8.67 s, so the walk below starts after 1.53 s and
// lasts 1.9 s.
constexpr double EATS_EVERY = fts(260);
constexpr double MOVES_AFTER = fts(46);  // from the start of its sequence
constexpr double MOVES_FOR = fts(57);
constexpr double MOVES_BY = 100;

// The walk: eased out over its time, t running from 0 to 1.
zcore::Co<void> y_walk(Entity* self, Store* store, double offset) {
  if (!self->pos) co_return;
  const double x0 = self->pos->x;
  const double t0 = store->tick_ts;
  while (true) {
    const double t = zframe::time_phase(store->tick_ts - t0, MOVES_FOR);
    // Worked out from the starting x each time, not added up tick by tick, so tick length does not
    // change where it ends. For an offset of 100 it has moved 93.75 halfway through the time and
    // 100 at the end.
    self->pos->x = x0 + (1 - std::pow(t - 1, 4)) * offset;
    if (t >= 1) co_return;
    co_await zcore::yield();
  }
}

zcore::Co<void> y_sequence(Entity* self, Store* store) {
  sound::SoundOptions later;
  later.delay = 1;
  sound_db.queue("SpecialBanthaFart", later);
  start_once(self, store, "shit");
  bool unused = co_await utils::y_wait(store, MOVES_AFTER);
  (void)unused;
  Sprite* s = first_sprite(self);
  // An unflipped beast goes left, a flipped one right. As it turns round after each walk, the next
  // sequence brings it back to where it was.
  const double offset = s && s->flip_x ? MOVES_BY : -MOVES_BY;
  co_await y_walk(self, store, offset);
  co_await utils::y_animation_wait(self);
  unused = co_await utils::y_wait(store, 1);
  if (Sprite* turned = first_sprite(self)) turned->flip_x = !turned->flip_x;
  // Taps made during the sequence are dropped, so the next count of roars starts from zero.
  forget_taps(self);
  start_once(self, store, "idle");
  achievements.got("ORGANICPROPULSION");
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Set up to one interval ahead, so the first meal comes between 8.67 and 17.33 s after the
  // start, and beasts placed together eat out of step.
  double ate_at = store->tick_ts + utils::frandom(0, EATS_EVERY);
  int taps = 0;
  while (true) {
    if (tapped(self)) {
      forget_taps(self);
      ++taps;
      start_once(self, store, "clicked");
      sound_db.queue("SpecialBanthaRoar");
    }
    // The eleventh tap still queues its roar above, but the sequence starts on the same tick and
    // replaces the "clicked" animation.
    if (taps > ROARS) {
      co_await y_sequence(self, store);
      taps = 0;
    }
    // The sequence does not move the meal clock, so a meal that came due meanwhile starts right
    // after it.
    if (zframe::time_exceeded(store->tick_ts - ate_at, EATS_EVERY)) {
      start_once(self, store, "eat");
      ate_at = store->tick_ts;
    }
    co_await zcore::yield();
  }
}

}  // namespace decal_bantha

// The hooded shooter's table: empty here, its update comes with the set piece.
namespace decal_tusken {}

}  // namespace scripts

namespace game_scripts {

void register_prop_effects() {
  using namespace scripts;
  family_scripts::add("decal_frog", {.update = &decal_frog::update});
  family_scripts::add("decal_bantha", {.update = &decal_bantha::update});
}

}  // namespace game_scripts
