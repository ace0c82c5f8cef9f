#include "vh2/scenery/scripts_moon.h"

#include <numbers>
#include <optional>

#include "all/components/all.h"
#include "all/components/lycanthropy.h"
#include "all/components/moon_controller.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_werewolves.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "lib/zcore/log.h"
#include "platform/signal.h"
#include "vh2/game_scripts.h"

namespace scripts {

namespace {

constexpr double kPi = std::numbers::pi;
// The moon body's rotation about its far pivot: rising, up and set.
constexpr double kRiseAngle = kPi / 5;
constexpr double kUpAngle = kPi / 2;
constexpr double kSetAngle = 4 * kPi / 5;
// The light's fade when no overlay names one.
constexpr double kDefaultFade = 0.5;

EntityPtr find(const Store* store, std::optional<int> id) {
  if (!id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

void remove_self(Store* store, Entity* self) {
  if (EntityPtr e = find(store, self->id); e.get() == self) script_utils::queue_remove(store, e);
}

// Plays a tween forwards from now.
void play_forwards(Entity* e, double now) {
  if (!e || !e->tween) return;
  e->tween->disabled = false;
  e->tween->reverse = false;
  e->tween->ts = now;
}

// Plays a tween that runs forwards backwards from now; true when it did.
bool reverse_if_forwards(Entity* e, double now) {
  if (!e || !e->tween || e->tween->reverse) return false;
  e->tween->reverse = true;
  e->tween->ts = now;
  return true;
}

// Swings the moon body's rotation from `from` to `to` over `seconds`, starting now.
void swing(Entity* dark, double from, double to, double seconds, double now) {
  if (!dark || !dark->tween) return;
  Tween& tw = *dark->tween;
  if (tw.props.empty()) tw.props.emplace_back();
  TweenProp& r = tw.props.front();
  r.name = std::string("r");  // (g++ 12 imagines an overlap in the literal's copy)
  r.disabled = false;
  r.keys.clear();
  TweenKey a, b;
  a.time = 0;
  a.value = from;
  b.time = seconds;
  b.value = to;
  r.keys = {a, b};
  tw.disabled = false;
  tw.remove = false;
  tw.reverse = false;
  tw.ts = now;
}

double rotation(const Entity* dark) {
  return dark && dark->render && !dark->render->sprites.empty() ? dark->render->sprites[0].r
                                                                : kRiseAngle;
}

// The overlay's second key time: how long the light takes to fade.
double fade_time(const Entity* overlay) {
  if (overlay && overlay->tween && !overlay->tween->props.empty() &&
      overlay->tween->props.front().keys.size() > 1) {
    return overlay->tween->props.front().keys[1].time;
  }
  return kDefaultFade;
}

}  // namespace

namespace moon_controller {

std::string battle_music(const Store* store) {
  return fmt::sprintf("MusicBattle_%02d", store->level_idx);
}

namespace {

utils::BreakFn wave_changed_from(int wave) {
  return [wave](Store* s, double) { return s->wave_group_number != wave; };
}

// The moon ends: the signal and the state first, then the glow, the darkening and the light
// fade out, the battle music comes back and the body swings down. A new wave group sets it in a
// quarter of the transit, and one that comes while it sets speeds the rest up four times; the
// controller's `transit_time` stays as it is for the moons to come.
zcore::Co<void> set_moon(Entity* self, Store* store, MoonController& mc, bool quick) {
  signals::emit(SGN_MOON_CHANGED, false, store);
  mc.moon_active = false;
  const double now = store->tick_ts;
  reverse_if_forwards(self, now);
  reverse_if_forwards(mc.moon_overlay.get(), now);
  if (reverse_if_forwards(mc.decal_moon_light.get(), now)) {
    const double fade = fade_time(mc.moon_overlay.get());
    if (!utils::wait_is_over(fade)) co_await utils::y_wait(store, fade);
  }
  sound::SoundOptions music;
  music.seek = kBattleMusicSeek;
  sound_db.queue(battle_music(store), &music);

  Entity* dark = mc.decal_moon_dark.get();
  const double setting = quick ? mc.transit_time / 4 : mc.transit_time;
  const double start = store->tick_ts;
  swing(dark, rotation(dark), kSetAngle, setting, start);
  if (utils::wait_is_over(setting)) co_return;
  if (!co_await utils::y_wait(store, setting, wave_changed_from(store->wave_group_number))) {
    co_return;
  }
  const double rest = (setting - (store->tick_ts - start)) / 4;
  swing(dark, rotation(dark), kSetAngle, rest, store->tick_ts);
  if (!utils::wait_is_over(rest)) co_await utils::y_wait(store, rest);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  MoonController* mc = self->get<MoonController>();
  if (!mc) co_return;
  size_t next = 0;
  while (true) {
    const double wave_start = store->tick_ts;
    const int wave = store->wave_group_number;
    const utils::BreakFn new_wave = wave_changed_from(wave);
    while (next < mc->waves.size() && mc->waves[next].wave == wave &&
           store->wave_group_number == wave) {
      const MoonWave entry = mc->waves[next++];
      const double transit = mc->transit_time;
      // Waiting: a new wave group uses the entry up without a sign.
      const double wait = entry.delay - (store->tick_ts - wave_start) - transit;
      if (!utils::wait_is_over(wait) && co_await utils::y_wait(store, wait, new_wave)) continue;

      swing(mc->decal_moon_dark.get(), kRiseAngle, kUpAngle, transit, store->tick_ts);
      bool broken = !utils::wait_is_over(transit) && co_await utils::y_wait(store, transit, new_wave);
      if (!broken) {
        const double now = store->tick_ts;
        play_forwards(mc->decal_moon_light.get(), now);
        play_forwards(self, now);
        play_forwards(mc->moon_overlay.get(), now);
        sound_db.queue("MusicHalloweenMoon");
        mc->moon_active = true;
        signals::emit(SGN_MOON_CHANGED, true, store);
        broken = !utils::wait_is_over(entry.duration) &&
                 co_await utils::y_wait(store, entry.duration, new_wave);
      }
      co_await set_moon(self, store, *mc, broken || store->wave_group_number != wave);
    }
    while (store->wave_group_number == wave) co_await zcore::yield();
  }
}

}  // namespace moon_controller

namespace moon_enemy_aura {

namespace {

// What the moon changed on its source, to give back exactly: each value as the moon found it
// and as the moon left it (a later change by something else is kept by dividing instead).
struct Applied {
  std::optional<double> speed_before, speed_after;
  std::optional<double> factor_before, factor_after;
  std::optional<double> regen;
};

Applied apply(Store* store, Entity& source) {
  const Moon& m = *source.moon;
  Applied a;
  if (m.speed_factor && source.motion) {
    a.speed_before = source.motion->max_speed.value();
    source.motion->max_speed = *a.speed_before * *m.speed_factor;
    a.speed_after = source.motion->max_speed.value();
  }
  if (m.damage_factor && source.melee && source.unit) {
    a.factor_before = source.unit->damage_factor;
    source.unit->damage_factor *= *m.damage_factor;
    a.factor_after = source.unit->damage_factor;
  }
  if (m.regen_hp && source.regen) {
    a.regen = *m.regen_hp;
    source.regen->health += *m.regen_hp;
  }
  if (m.transform_name) {
    EntityPtr mod = entity_db.create_entity("mod_lycanthropy");
    if (mod && mod->modifier) {
      mod->modifier->target_id = source.id;
      mod->ensure<Lycanthropy>().active = true;
      if (!mod->moon) mod->moon.emplace();
      mod->moon->transform_name = m.transform_name;
      script_utils::queue_insert(store, mod);
    }
  }
  return a;
}

void undo(Entity& source, const Applied& a) {
  const Moon& m = *source.moon;
  if (a.speed_before && source.motion) {
    const double now = source.motion->max_speed.value();
    source.motion->max_speed = now == *a.speed_after ? *a.speed_before : now / *m.speed_factor;
  }
  if (a.factor_before && source.unit) {
    const double now = source.unit->damage_factor;
    source.unit->damage_factor =
        now == *a.factor_after ? *a.factor_before : now / *m.damage_factor;
  }
  if (a.regen && source.regen) source.regen->health -= *a.regen;
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Applied applied;
  while (true) {
    EntityPtr source = self->aura ? find(store, self->aura->source_id) : nullptr;
    if (!source || utils::is_dead(source) || !store->level || !store->level->moon_controller ||
        !source->moon) {
      remove_self(store, self);
      co_return;
    }
    const bool up = werewolves::moon_is_up(store);
    if (up && !source->moon->active) {
      source->moon->active = true;
      applied = apply(store, *source);
    } else if (!up && source->moon->active) {
      source->moon->active = false;
      undo(*source, applied);
      applied = Applied{};
    }
    co_await zcore::yield();
  }
}

}  // namespace moon_enemy_aura

namespace decal_moon_activated {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  bool last = false;
  while (true) {
    const bool has_moon = store->level && store->level->moon_controller;
    if (has_moon && self->tween) {
      const bool up = werewolves::moon_is_up(store);
      if (up != last) {
        self->tween->reverse = !up;
        self->tween->ts = store->tick_ts;
        last = up;
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace decal_moon_activated

}  // namespace scripts

namespace game_scripts {

void register_moon() {
  using namespace scripts;
  family_scripts::add("moon_controller", {.update = &moon_controller::update});
  family_scripts::add("moon_enemy_aura", {.update = &moon_enemy_aura::update});
  family_scripts::add("decal_moon_activated", {.update = &decal_moon_activated::update});
}

}  // namespace game_scripts
