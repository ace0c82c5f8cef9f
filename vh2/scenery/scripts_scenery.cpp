/*
 * Drives the small props and hazards of several stages, each by an update coroutine that keeps its
 * own state in local variables and gives way to the game by yielding or waiting. Most of them end
 * by removing themselves, after a tap or on arrival, while the bridge, the monkey, the bottle and
 * the plant go on in a loop. Tuning values come from components on the entity. Damage, insertions
 * and removals go through the store's queues, so the loops over the entity table do not change it
 * as they walk it.
 */
#include "vh2/scenery/scripts_scenery.h"

#include <algorithm>
#include <optional>
#include <string>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(Scenery, SCENERY_FIELDS)
VH_REFLECT(BananaThrow, BANANA_THROW_FIELDS)
VH_REFLECT(CarnivorousPlant, CARNIVOROUS_PLANT_FIELDS)

namespace vh2_scenery {

void register_components() {
  register_component<Scenery>("scenery");
  register_component<BananaThrow>("banana_throw");
  register_component<CarnivorousPlant>("carnivorous_plant");
}

}  // namespace vh2_scenery

namespace scripts {

namespace {

using bullet_parts::remove_self;
using script_utils::fts;
using utils::first_sprite;
using utils::pos_of;

// True only when the entity has ui, so code behind this test may use self->ui without checking it.
// The flag stays set until the script clears it.
bool tapped(const Entity* e) {
  return e->ui && e->ui->clicked;
}

void show(Entity* e, bool visible) {
  if (Sprite* s = first_sprite(e)) s->hidden = !visible;
}

void start(Entity* self, Store* store, const std::string& name, bool loop) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(loop), 1);
}

// A unit that can stand on the ground of the map: an enemy or soldier with vis, alive and not
// leaving the battle.
bool ground_candidate(const Entity& e) {
  return (e.enemy || e.soldier) && e.vis && utils::is_alive(&e) && !e.pending_removal;
}

// Gives a shared default when the entity has no such component, so callers need no null check and
// only supply a fallback for the single field.
const Scenery& settings(const Entity* self) {
  static const Scenery none;
  const Scenery* s = self->get<Scenery>();
  return s ? *s : none;
}

}  // namespace

// ---- camel ----------------------------------------------------------------------------------

namespace decal_camel {

namespace {
// Taps it swells at; the one after them bursts it.
constexpr int kSwells = 8;
}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Drawn once per camel: 30 to 150 frames plus 30, thus a meal every 60 to 180 frames.
  const double eat_every = utils::frandom(fts(30), fts(150)) + fts(30);
  // Lies up to one interval ahead, so the first meal comes one to two intervals after the start.
  double last_eat = store->tick_ts + utils::frandom(0, eat_every);
  // About half of the camels are mirrored.
  if (Sprite* s = first_sprite(self); s && utils::frandom(0, 1) < 0.5) s->flip_x = !s->flip_x;
  int clicks = 0;
  while (true) {
    if (tapped(self)) {
      self->ui->clicked = false;
      ++clicks;
      start(self, store, "idle", false);
      // Every tap starts the swelling over from now, even if the last one is still running.
      if (self->tween) {
        self->tween->ts = store->tick_ts;
        self->tween->disabled = false;
      }
    }
    // The count passes 8 on the ninth tap. The burst is placed at the camel's position before the
    // camel is queued for removal.
    if (clicks > kSwells) {
      sound_db.queue("DeathEplosion");
      script_utils::insert_sprite(store, "fx_unit_explode", pos_of(self));
      remove_self(store, self);
      co_return;
    }
    if (zframe::time_exceeded(store->tick_ts - last_eat, eat_every)) {
      start(self, store, "eat", false);
      last_eat = store->tick_ts;
    }
    co_await zcore::yield();
  }
}

}  // namespace decal_camel

// ---- monkey with bananas --------------------------------------------------------------------

namespace decal_monkey_banana {

namespace {

// The first living enemy inside the range, in the order the entity table is walked: the monkey
// throws at whoever comes first, not at the nearest, and looks at no visibility flags.
EntityPtr first_enemy_in_range(const Store* store, Point at, double range) {
  for (const auto& [id, e] : store->entities) {
    if (!e->enemy || !utils::is_alive(e.get()) || e->pending_removal) continue;
    if (utils::is_inside_ellipse(pos_of(e), at, range)) return e;
  }
  return nullptr;
}

// Aims at the target's hit point as it is at the moment of the throw, not when the monkey first
// saw it. If the template is missing or has no bullet part, nothing is thrown.
void throw_banana(Store* store, Entity* self, const BananaThrow& t, const EntityPtr& target) {
  EntityPtr b = entity_db.create_entity(t.bullet);
  if (!b || !b->bullet) return;
  const Point from = pos_of(self) + t.bullet_start_offset;
  b->bullet->from = from;
  b->bullet->to = bullet_parts::hit_point(target.get());
  b->bullet->target_id = target->id;
  b->bullet->source_id = self->id;
  if (!b->pos) b->pos.emplace();
  *b->pos = from;
  script_utils::queue_insert(store, b);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->get<BananaThrow>()) co_return;
  show(self, false);
  // Drawn once, so each monkey keeps its own steady rhythm.
  const double cooldown = utils::frandom(self->get<BananaThrow>()->cooldown_min,
                                         self->get<BananaThrow>()->cooldown_max);
  while (true) {
    // A copy, so one throw uses the same values before and after its waits.
    const BananaThrow t = *self->get<BananaThrow>();
    // The pointer keeps the target readable through the wait below: if it dies or leaves in that
    // time, the banana still flies to its last position.
    const EntityPtr target = first_enemy_in_range(store, pos_of(self), t.max_range);
    if (!target) {
      co_await utils::y_wait(store, 1);
      continue;
    }
    const double started = store->tick_ts;
    show(self, true);
    // Mirrored when the target stands to the left of the monkey.
    utils::animation_start(self, t.animation, pos_of(target).x < pos_of(self).x, store->tick_ts,
                           utils::Loop(false), 1);
    co_await utils::y_wait(store, t.shoot_time);
    throw_banana(store, self, t, target);
    co_await utils::y_animation_wait(self);
    show(self, false);
    // The cooldown runs from the start of the throw: with a cooldown of 5 s and an animation of
    // 1.2 s, 3.8 s are left to wait here.
    co_await utils::y_wait(store, cooldown - (store->tick_ts - started));
  }
}

}  // namespace decal_monkey_banana

// ---- bouncing bridge ------------------------------------------------------------------------

namespace decal_bouncing_bridge {

namespace {

// One unit on the ground is enough, friend or enemy; fliers do not count. The reach is half the
// width, so a bridge 120 wide feels units up to 60 to either side.
bool loaded(const Store* store, Point at, double width) {
  for (const auto& [id, e] : store->entities) {
    if (!ground_candidate(*e) || (e->vis->flags & F_FLYING)) continue;
    if (utils::is_inside_ellipse(pos_of(e), at, width / 2)) return true;
  }
  return false;
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  bool was_loaded = false;
  while (true) {
    const bool now = loaded(store, pos_of(self), settings(self).bridge_width.value_or(0));
    // Only a change between empty and loaded starts an animation, so the bounce loop runs on
    // undisturbed while units keep crossing.
    if (now != was_loaded) {
      was_loaded = now;
      start(self, store, now ? "bounce" : "idle", now);
    }
    // Each check walks the whole entity table, so it is made every 10 frames and not on every
    // tick.
    co_await utils::y_wait(store, fts(10));
  }
}

}  // namespace decal_bouncing_bridge

// ---- bottle with a message ------------------------------------------------------------------

namespace decal_water_bottle {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->nav_path || !self->motion) co_return;
  // Drifting moves the path position on, so the starting one is kept here and put back before each
  // new drift.
  const NavPath first = *self->nav_path;
  while (true) {
    *self->nav_path = first;
    if (!self->pos) self->pos.emplace();
    *self->pos = path_db.node_pos(first.pi, first.spi, first.ni);
    start(self, store, "idle", true);
    // A tap while it sank or waited is not one on this drift.
    if (self->ui) self->ui->clicked = false;
    while (!tapped(self)) {
      const PathDb::NodeStep next = path_db.next_entity_node(*self, store->tick_length);
      // No next node means the path has ended: the bottle sinks untapped and nothing is awarded.
      if (!next.node) break;
      utils::set_destination(self, *next.node);
      utils::walk(self, store->tick_length);
      co_await zcore::yield();
    }
    // The drift ends by a tap or at the end of the path, and only the tap earns the achievement.
    // The bottle sinks in both cases and drifts again after the delay.
    if (tapped(self)) {
      self->ui->clicked = false;
      achievements.got("SOSTOTHEWORLD");
    }
    co_await utils::y_animation_play(self, "sink", std::nullopt, store->tick_ts, 1, 1);
    co_await utils::y_wait(store, settings(self).delay.value_or(0));
  }
}

}  // namespace decal_water_bottle

// ---- volcano captive ------------------------------------------------------------------------

namespace decal_volcano_virgin {

namespace {
// How far she walks off, fading, once rescued.
constexpr double kWalk = 25;
}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await utils::y_animation_play(self, "heart", std::nullopt, store->tick_ts, 1, 1);
  co_await utils::y_wait(store, 1);
  // Without motion she skips the walk, but the achievement and the removal still follow.
  if (self->motion) {
    utils::set_destination(self, pos_of(self) + Point{kWalk, 0});
    utils::animation_start(self, "walk", false, store->tick_ts, utils::Loop(true), 1);
    const double walk_time = kWalk / self->motion->max_speed.value();
    while (true) {
      const bool arrived = utils::walk(self, store->tick_length);
      if (Sprite* s = first_sprite(self)) {
        // Takes 255 off over the time of the walk. At a speed of 50 the 25 px take 0.5 s, so a
        // tick of 1/30 s takes off 17 and 15 ticks make her vanish; the clamp catches an overshoot
        // on the last step.
        s->alpha = std::clamp(s->alpha - 255 * store->tick_length / walk_time, 0.0, 255.0);
      }
      if (arrived) break;
      co_await zcore::yield();
    }
  }
  achievements.got("SAVETHEPRINCESS");
  remove_self(store, self);
}

}  // namespace decal_volcano_virgin

// ---- temple boulder -------------------------------------------------------------------------

namespace decal_indiana_boulder {

// Only moves the boulder and removes it on arrival; nothing here hurts units in its way.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // The stage sets the destination before inserting it; without one it has already arrived.
  while (!utils::walk(self, store->tick_length)) co_await zcore::yield();
  remove_self(store, self);
}

}  // namespace decal_indiana_boulder

// ---- carnivorous plant ----------------------------------------------------------------------

namespace carnivorous_plant {

namespace {

// A unit on the spot that the plant may swallow: on the ground, not refusing to be eaten.
bool edible(const Entity& e, const Attack& bite, Point spot) {
  // This test must come first: it makes sure that vis is there before the next line reads it. It
  // does not look at the flying flag, so whether fliers are spared rests on the bite's vis fields.
  return ground_candidate(e) &&
         utils::vis_pass(e.vis->flags, e.vis->bans, bite.vis_flags, bite.vis_bans) &&
         utils::is_inside_ellipse(pos_of(&e), spot, bite.damage_radius.value_or(0));
}

// Uses the same test as swallow, so the plant does not start a bite with nobody on the spot.
bool anyone_on(const Store* store, const Attack& bite, Point spot) {
  for (const auto& [id, e] : store->entities) {
    if (edible(*e, bite, spot)) return true;
  }
  return false;
}

// Looks at the spot afresh when the jaws close: whoever left during the wind-up gets away, and
// whoever stepped in is eaten.
void swallow(Store* store, Entity* self, const Attack& bite, Point spot) {
  for (const auto& [id, e] : store->entities) {
    if (!edible(*e, bite, spot)) continue;
    script_utils::queue_damage(store, script_utils::create_attack_damage(bite, e->id, self->id));
  }
}

// The slurp shows beside the plant on the side it faces, above it for a bite upwards.
void slurp(Store* store, Entity* self, bool up) {
  const Sprite* s = first_sprite(self);
  const Point at = pos_of(self) + Point{s && s->flip_x ? -40.0 : 40.0, up ? 40.0 : -50.0};
  script_utils::queue_insert(store, script_utils::create_pop(store, at, {"pop_slurp"}));
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->get<CarnivorousPlant>()) co_return;
  start(self, store, "inactive", true);
  // The component is read again on each tick, and a plant whose wave has already come activates at
  // once.
  while (store->wave_group_number < self->get<CarnivorousPlant>()->activates_on_wave) {
    co_await zcore::yield();
  }
  co_await utils::y_animation_play(self, "activate", std::nullopt, store->tick_ts, 1, 1);
  start(self, store, "idle", true);
  // Counted from the end of the activation, so the first bite comes a full cooldown later.
  double last_bite = store->tick_ts;
  while (true) {
    const CarnivorousPlant p = *self->get<CarnivorousPlant>();
    // Refers into the copy above, which lives until the end of this round, so it stays valid
    // across the waits.
    const Attack& bite = p.area_attack;
    // The cooldown must be set, as it has no fallback here; the hit time and the radius fall back
    // to 0.
    const double cooldown = bite.cooldown.value();
    if (!zframe::time_reached(store->tick_ts - last_bite, cooldown)) {
      co_await zcore::yield();
      continue;
    }
    const Point spot = p.attack_pos.value_or(pos_of(self));
    if (!anyone_on(store, bite, spot)) {
      // Looks again in a second.
      last_bite = store->tick_ts - cooldown + 1;
      // Goes round without pausing, but the next pass does pause: with a cooldown of 10 at time
      // 100 the last bite is set to 91, so 9 s count as passed and the plant looks again at 101.
      continue;
    }
    // Taken before the animation, so the time the bite itself lasts is part of the cooldown.
    last_bite = store->tick_ts;
    // A spot level with the plant, as when no attack position is set, counts as a bite downwards.
    const bool up = spot.y > pos_of(self).y;
    start(self, store, up ? "attack_up" : "attack_down", false);
    // Sound, slurp and damage all wait for the moment in the animation when the bite lands.
    co_await utils::y_wait(store, bite.hit_time.value_or(0));
    sound_db.queue("SpecialCarnivorePlant");
    slurp(store, self, up);
    swallow(store, self, bite, spot);
    co_await utils::y_animation_wait(self);
    start(self, store, "idle", true);
  }
}

}  // namespace carnivorous_plant

// ---- the reptile of the last stage ----------------------------------------------------------

namespace decal_stage22_reptile {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (!tapped(self)) co_await zcore::yield();
  // One tap is enough; it cannot be tapped again while it climbs away.
  self->ui->clicked = false;
  self->ui->can_click = false;
  co_await utils::y_animation_play(self, "clicked", std::nullopt, store->tick_ts, 1, 1);
  start(self, store, "climb", true);
  // A larger y is higher up. With no distance set the goal is where it already is.
  utils::set_destination(self, pos_of(self) + Point{0, settings(self).climb_distance.value_or(0)});
  while (!utils::walk(self, store->tick_length)) co_await zcore::yield();
  // Awarded when the climb is over, not at the tap.
  achievements.got("FOUND_ME");
  remove_self(store, self);
}

}  // namespace decal_stage22_reptile

}  // namespace scripts

namespace game_scripts {

void register_scenery() {
  using namespace scripts;
  family_scripts::add("decal_camel", {.update = &decal_camel::update});
  family_scripts::add("decal_monkey_banana", {.update = &decal_monkey_banana::update});
  family_scripts::add("decal_bouncing_bridge", {.update = &decal_bouncing_bridge::update});
  family_scripts::add("decal_water_bottle", {.update = &decal_water_bottle::update});
  family_scripts::add("decal_volcano_virgin", {.update = &decal_volcano_virgin::update});
  family_scripts::add("decal_indiana_boulder", {.update = &decal_indiana_boulder::update});
  family_scripts::add("carnivorous_plant", {.update = &carnivorous_plant::update});
  family_scripts::add("decal_stage22_reptile", {.update = &decal_stage22_reptile::update});
}

}  // namespace game_scripts
