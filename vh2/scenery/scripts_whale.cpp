/*
 * Takes the whale through one appearance and then removes it. `insert` places it and refuses a
 * spawn without a usable signal name, which is what lets `update` read the position and signal
 * without reporting errors. `update` then runs straight through warning, surfacing, idling and
 * diving, and only the idle stage has an open end: it polls the store's wave signals each tick.
 * The body layers are animated together, while the cover and eye are switched on just for the idle
 * stage.
 */
#include "vh2/scenery/scripts_whale.h"

#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(DecalWhale, DECAL_WHALE_FIELDS)

namespace vh2_scripts {

void register_whale_components(EntityDb& db) {
  game_scripts::own_component<DecalWhale>(db, "decal_whale");
}

}  // namespace vh2_scripts

namespace scripts::decal_whale {

namespace {

// Takes sprite numbers from 1 and gives null past the end, so `show` quietly skips a layer the
// whale does not have.
Sprite* nth_sprite(Entity* self, int i) {
  if (!self->render || i > static_cast<int>(self->render->sprites.size())) return nullptr;
  return &self->render->sprites[static_cast<size_t>(i - 1)];
}

void show(Entity* self, int i, bool on) {
  if (Sprite* s = nth_sprite(self, i)) s->hidden = !on;
}

// The name of the wave signal that sends the whale down; nothing when its spawn data lacks it.
std::optional<std::string> hide_signal(const Entity* self) {
  if (!self->spawn_data.is_table()) return std::nullopt;
  const zcore::Value s = self->spawn_data["whale_hide_signal"];
  // A value of another type, such as a number, counts as no signal at all, and `insert` then
  // refuses the whale.
  if (!s.is_string()) return std::nullopt;
  return s.as_string();
}

// All layers start with the same tick time and so stay in step, which is why waiting for sprite 1
// alone can stand for the whole body.
void start_body(Entity* self, Store* store, const char* name, bool loop) {
  for (int i = 1; i <= kBodyLayers; ++i) {
    utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(loop), i);
  }
}

}  // namespace

bool insert(Entity* self, Store*, MainScript*) {
  if (!self->pos) self->pos.emplace();
  // A whale without a path of its own is placed on path 1.
  const int pi = self->nav_path ? self->nav_path->pi : 1;
  const DecalWhale* w = self->get<DecalWhale>();
  *self->pos = path_db.node_pos(pi, 1, 1) + (w ? w->path_origin_offset : zcore::Point{});
  if (self->spawn_data.is_nil()) {
    game_scripts::logger().error("spawn_data required for decal_whale");
    return false;
  }
  // A whale with no signal to wait for would lie surfaced for the rest of the battle.
  if (!hide_signal(self)) {
    game_scripts::logger().error("whale_hide_signal required in the spawn_data of decal_whale");
    return false;
  }
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const std::string signal = hide_signal(self).value_or("");
  script_utils::insert_sprite(store, "fx_whale_incoming", *self->pos);
  co_await utils::y_wait(store, kWarning);
  sound_db.queue("SMWhaleSpawn");
  for (int i = 1; i <= kBodyLayers; ++i) show(self, i, true);
  start_body(self, store, "show", false);
  co_await utils::y_animation_wait(self, 1);
  start_body(self, store, "idle", true);
  show(self, kCover, true);
  show(self, kEye, true);
  // The eye's clock starts at 0, so the first blink comes as soon as it shows.
  double blink_delay = zcore::random(2, 4);
  // The signal is looked up, not awaited as an event, so one already present when surfacing ends
  // makes the whale dive without idling.
  while (!store->wave_signals.count(signal)) {
    const Sprite* eye = nth_sprite(self, kEye);
    if (eye && zframe::time_exceeded(store->tick_ts - eye->ts, blink_delay)) {
      // A new pause of 2 to 4 s is drawn for each blink, counted from the start of the last one.
      blink_delay = zcore::random(2, 4);
      utils::animation_start(self, "blink", std::nullopt, store->tick_ts, utils::Loop(false), kEye);
    }
    co_await zcore::yield();
  }
  // Cover and eye go first, since they have no part in the "hide" animation that the body layers
  // play.
  show(self, kCover, false);
  show(self, kEye, false);
  start_body(self, store, "hide", false);
  co_await utils::y_animation_wait(self, 1);
  // Removal has to come after the wait, or the dive would never be seen.
  script_utils::remove_self(store, self);
}

}  // namespace scripts::decal_whale

namespace game_scripts {

void register_whale() {
  family_scripts::add("decal_whale", {.insert = &scripts::decal_whale::insert,
                                      .update = &scripts::decal_whale::update});
}

}  // namespace game_scripts
