// Straight bullets that fly at their aim point and act when they reach it: the magic bolt
// (accelerating, following its target, or waiting in store beside its tower), its blast, the
// enemies' bolt (a shot at a fixed point) and the shotgun's fast shot.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets.h"
#include "all/scripts_bullets_parts.h"
#include "all/utils.h"
#include "all/utils_targets_scan.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"

namespace scripts {

namespace {

using namespace bullet_parts;
using utils::first_sprite;
using utils::pos_of;

// A step of `speed` towards the point.
Point step_towards(Store* store, Entity* self, Point to, double speed) {
  // The bullet's speed is kept per second and only the move is scaled by the tick: speed 300 with
  // ticks of 0.1 moves 30. The step is not cut short at the point, so callers stop their loops
  // before it could overshoot.
  const Point v = unit(to - pos_of(self)) * speed;
  self->bullet->speed = v;
  place(*self, pos_of(self) + v * store->tick_length);
  return v;
}

void set_emit_direction(const EntityPtr& trail, const Entity* self) {
  if (!trail || !trail->particle_system) return;
  // Takes the angle from the sprite, so it belongs after the step that turns the sprite; otherwise
  // the trail lags a tick behind.
  if (const Sprite* s = first_sprite(self)) trail->particle_system->emit_direction = s->r;
}

// The blood of a hit on the target: turned like the shot and coloured by the target's blood
// when the effect takes the colour.
void blood(Store* store, const Entity* self, const EntityPtr& target, Point at) {
  const Bullet& b = *self->bullet;
  // The target must not be null here. Without a blood effect, a unit or a blood colour nothing is
  // shown.
  if (!b.hit_blood_fx || !target->unit || target->unit->blood_color == BLOOD_NONE) return;
  EntityPtr fx = effect(store, b.hit_blood_fx, at);
  // The effect is already inserted at this point; one that does not take the colour just keeps its
  // own look and angle.
  if (!fx || !fx->use_blood_color.value_or(false)) return;
  if (Sprite* s = first_sprite(fx.get())) {
    s->name = target->unit->blood_color;
    if (const Sprite* own = first_sprite(self)) s->r = own->r;
  }
}

}  // namespace

// ---- bolt -----------------------------------------------------------------------------------

namespace bolt {

namespace {

// The bolt's look at the start of a flight: glowing in store beside its tower, or flying.
void start_flight(Store* store, Entity* self, const EntityPtr& trail, bool storing) {
  Sprite* s = first_sprite(self);
  ParticleSystem* ps = trail && trail->particle_system ? &*trail->particle_system : nullptr;
  if (storing) {
    play(self, "summon");
    if (s) {
      // Layer and sort offset are set in both branches, because the same bolt changes from stored
      // to flying and must not keep the other state's values.
      s->z = Z_OBJECTS;
      s->sort_y_offset = options(self).store_sort_y_offset;
    }
    utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true), 1);
    // A waiting bolt leaves no trail; the flying branch turns emission on again.
    if (ps) ps->emit = false;
  } else {
    play(self, "travel");
    if (s) {
      s->z = Z_BULLETS;
      s->sort_y_offset.reset();
    }
    utils::animation_start(self, "flying", std::nullopt, store->tick_ts,
                           utils::Loop(s ? s->loop : true), 1);
    if (ps) ps->emit = true;
  }
}

void hit(Store* store, Entity* self, const EntityPtr& target) {
  const Bullet& b = *self->bullet;
  EntityPtr d = script_utils::create_bullet_damage(b, target->id, self->id);
  // The mage upgrade turns about one hit in ten into true damage, for every bolt.
  if (const UpgradeRecord* u = game_module().get_upgrade("mage_spell_of_penetration");
      u && zcore::random() < u->chance.value_or(0)) {
    d->damage->damage_type = DAMAGE_TRUE;
  }
  script_utils::queue_damage(store, d);
  const BulletOptions& o = options(self);
  // A list in the options takes the place of the bolt's own modifiers.
  if (o.mods) {
    queue_mods(store, *o.mods, b.target_id, self->id, b.level);
  } else if (b.mod) {
    queue_mods(store, *b.mod, b.target_id, self->id, b.level);
  }
  // This payload comes only with a hit. The other one, placed by update, also appears when the
  // target is lost.
  place_payload(store, b.hit_payload_entity, b.hit_payload, pos_of(self), b.level);
}

void impact_effect(Store* store, Entity* self, const EntityPtr& target) {
  const Bullet& b = *self->bullet;
  EntityPtr fx = effect(store, b.hit_fx, *b.to);
  if (!fx) return;
  Sprite* s = first_sprite(fx.get());
  if (!s) return;
  s->runs = 0;
  if (target && target->unit && s->size_names && !s->size_names->empty()) {
    const auto& names = *s->size_names;
    // Sizes count from 1 and are held within the list: with three names, size 5 takes the third
    // and size 0 the first. The check for an empty list above keeps the bounds and the index
    // valid.
    const int i = std::clamp(target->unit->size, 1, static_cast<int>(names.size()));
    s->name = names[static_cast<size_t>(i - 1)];
  }
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) return false;
  Bullet& b = *self->bullet;
  // A bolt that names a target needs it present and open to ranged attacks. One without a target
  // is let in, since it may wait in store.
  if (b.target_id) {
    EntityPtr target = in_battle(store, b.target_id);
    if (!target || bans(target.get(), F_RANGED)) return false;
  }
  const Point from = b.from.value_or(pos_of(self));
  if (!b.to) b.to = from;
  // Only a direction of length 1 for now; the first step in flight replaces it with the real
  // velocity.
  b.speed = unit(*b.to - from);
  Sprite* s = first_sprite(self);
  if (s && !b.ignore_rotation) s->r = heading(*b.to - pos_of(self));
  utils::animation_start(self, "flying", std::nullopt, store->tick_ts,
                         utils::Loop(s ? s->loop : true), 1);
  return true;
}

// Each turn of the outer loop is one flight to `to`. A stored bolt goes round again once it has a
// target, and other bolts leave after the first flight. The impact steps therefore run once, at
// the end.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  const EntityPtr trail = start_trail(store, self);
  double speed = self->bullet->min_speed.value_or(0);
  EntityPtr target;
  bool given_up = false;
  bool fresh = false;
  while (true) {
    Bullet& b = *self->bullet;
    if (!b.to) b.to = pos_of(self);
    start_flight(store, self, trail, options(self).store && !b.target_id);
    while (dist(pos_of(self), *self->bullet->to) > speed * store->tick_length) {
      co_await zcore::yield();
      Bullet& bb = *self->bullet;
      // After giving up the target is not looked up again, although its id stays in the bullet.
      // The bolt flies on to the last aim and hits nobody.
      if (!given_up) target = in_battle(store, bb.target_id);
      // The first step after the wait skips the limit: `to` need not lie near the new target yet,
      // and the bolt would give that target up at once.
      if (target && !fresh) {
        const Point tracked = hit_point(target.get(), bb.ignore_hit_offset);
        // The target moves with `to` every tick: only a jump gets beyond the limit.
        if (axis_dist(tracked, *bb.to) > bb.max_track_distance || bans(target.get(), F_RANGED)) {
          given_up = true;
          target = nullptr;
        }
      }
      fresh = false;
      // A dead target is no longer followed, so the bolt finishes its flight at the last aim
      // point.
      if (target && utils::is_alive(target)) bb.to = hit_point(target.get(), bb.ignore_hit_offset);
      // Speed first, then the step, then the angle from the new position, and the trail last, as
      // each uses the result before it.
      speed = accelerate(speed, bb);
      step_towards(store, self, *bb.to, speed);
      if (Sprite* s = first_sprite(self); s && !bb.ignore_rotation) {
        s->r = heading(*bb.to - pos_of(self));
      }
      set_emit_direction(trail, self);
    }
    if (!options(self).store || self->bullet->target_id) break;
    // In store: it waits until its tower gives it a target, then flies again from rest.
    while (options(self).store && !self->bullet->target_id) co_await zcore::yield();
    speed = self->bullet->min_speed.value_or(0);
    given_up = false;
    fresh = true;
  }
  Bullet& b = *self->bullet;
  // The flight ends up to one step short, so the bolt is set exactly on its aim before the
  // payloads take their positions.
  place(*self, *b.to);
  // A bolt already within reach at its launch never looked for its target in flight.
  if (!given_up) target = in_battle(store, b.target_id);
  // A target that died on the way takes no damage, but the payload and the impact effect still
  // follow.
  if (target && !utils::is_dead(target)) hit(store, self, target);
  place_payload(store, b.payload_entity, b.payload, *b.to, b.level);
  impact_effect(store, self, target);
  remove_self(store, self);
}

}  // namespace bolt

// ---- bolt blast -----------------------------------------------------------------------------

namespace bolt_blast {

// The blast does not fly, so there is no aim to set and no target to refuse it for.
bool insert(Entity*, Store*, MainScript*) {
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  const Bullet& b = *self->bullet;
  const double level = b.level;
  // Radius and damage grow by level: a radius of 40 with an increase of 10 gives 60 at level 2.
  // Both damage bounds get the same increase, so the spread between them stays the same.
  const double radius = b.damage_radius + level * b.damage_radius_inc.value_or(0);
  const double vmin = b.damage_min.value() + level * b.damage_inc.value_or(0);
  const double vmax = b.damage_max.value() + level * b.damage_inc.value_or(0);
  const Point centre = pos_of(self) - Point{0, 8};
  utils::animation_start(self, "hit", std::nullopt, store->tick_ts, utils::Loop(false), 1);
  // One roll for the whole blast.
  const double value = std::ceil(utils::frandom(vmin, vmax));
  utils::each_near(utils::IndexKind::Enemies, store->entities,
                   SpatialIndex::ellipse_area(centre, radius), "blast", [&](const EntityPtr& e) {
                     if (!e->enemy || !area_candidate(e.get(), b)) return;
                     if (!utils::is_inside_ellipse(pos_of(e), centre, radius)) return;
                     EntityPtr d = new_damage(b.damage_type, value, e->id, self->id);
                     d->damage->track_damage = true;
                     script_utils::queue_damage(store, d);
                   });
  // The damage is queued before the wait, so it falls at the start of the animation and not at its
  // end.
  co_await utils::y_animation_wait(self, 1);
  remove_self(store, self);
}

}  // namespace bolt_blast

// ---- enemy bolt -----------------------------------------------------------------------------

namespace bolt_enemy {

// No target is asked for, since the bolt may be a shot at a fixed point. `to` is filled in because
// update reads it unchecked.
bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) return true;
  Bullet& b = *self->bullet;
  const Point from = b.from.value_or(pos_of(self));
  if (!b.to) b.to = from;
  b.speed = unit(*b.to - from);
  utils::animation_start(self, "flying", std::nullopt, store->tick_ts, utils::Loop(true), 1);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  const EntityPtr trail = start_trail(store, self);
  // A bolt without a target id was not fired at anyone yet, and so gets the summon sound.
  play(self, self->bullet->target_id ? "travel" : "summon");
  double speed = self->bullet->min_speed.value_or(0);
  EntityPtr target;
  // A limit that is not above 0 stands for none: the bolt then follows its target.
  while (dist(pos_of(self), *self->bullet->to) > speed * store->tick_length) {
    Bullet& b = *self->bullet;
    if (b.target_id) target = in_battle(store, b.target_id);
    if (target) {
      // With a limit, `to` stays fixed and the distance tells how far the target has moved away
      // from the aim: at a limit of 50, a target 60 away on one axis escapes the hit.
      const Point tracked = hit_point(target.get(), b.ignore_hit_offset);
      if (bans(target.get(), F_RANGED) || utils::is_dead(target) ||
          (b.max_track_distance > 0 && axis_dist(tracked, *b.to) > b.max_track_distance)) {
        // Clearing the id as well keeps the next tick from finding the target again. The bolt
        // still flies on to its aim.
        b.target_id.reset();
        target = nullptr;
      } else if (!(b.max_track_distance > 0)) {
        b.to = tracked;
      }
    }
    speed = accelerate(speed, b);
    step_towards(store, self, *b.to, speed);
    if (Sprite* s = first_sprite(self)) {
      // Either the sprite turns along the path, or it stays upright and is only mirrored when its
      // aim lies to the left.
      if (b.align_with_trajectory) {
        s->r = heading(*b.to - pos_of(self));
      } else {
        s->flip_x = b.to->x < pos_of(self).x;
      }
    }
    set_emit_direction(trail, self);
    co_await zcore::yield();
  }
  const Bullet& b = *self->bullet;
  // Checked for death once more, because the target can die during the last yield.
  if (target && !utils::is_dead(target)) {
    script_utils::queue_damage(store, script_utils::create_bullet_damage(b, target->id, self->id));
    if (b.mod) queue_mods(store, *b.mod, target->id, self->id);
    place_payload(store, b.hit_payload_entity, b.hit_payload, pos_of(self), b.level);
  }
  const BulletOptions& o = options(self);
  // A flyer without an air effect of its own falls back to the ordinary one. Air and ground also
  // have separate flags for placing the effect at the target's plain position.
  const bool air = target && has_flag(target.get(), F_FLYING) && o.hit_fx_air;
  const bool at_target = target && (air ? o.hit_fx_ignore_offset_air : o.hit_fx_ignore_offset);
  effect(store, air ? o.hit_fx_air : b.hit_fx, at_target ? pos_of(target) : *b.to);
  remove_self(store, self);
}

}  // namespace bolt_enemy

// ---- shotgun --------------------------------------------------------------------------------

namespace shotgun {

namespace {

// The crit upgrade of the family's other games (this game's upgrade table has none).
void crit(Entity* self) {
  Bullet& b = *self->bullet;
  const UpgradeRecord* u = game_module().get_upgrade("archer_precision");
  // Nothing changes without the upgrade, for a shot that ignores upgrades, or when the roll does
  // not fall below the chance.
  if (!u || options(self).ignore_upgrades || !(zcore::random() < u->chance.value_or(0))) return;
  const double f = u->damage_factor.value_or(1);
  // Scales the bullet's own bounds, so it has to run before the damage record is made from them
  // and only once per shot. With a factor of 2, 10 to 20 becomes 20 to 40.
  b.damage_min = b.damage_min.value() * f;
  b.damage_max = b.damage_max.value() * f;
  b.pop = std::vector<std::string>{"pop_crit"};
  b.pop_conds = DR_DAMAGE;
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) return true;
  Bullet& b = *self->bullet;
  if (!b.from) b.from = pos_of(self);
  if (!b.to) b.to = *b.from;
  // The start effect and the shot share this angle, so the flash points along the path.
  const double r = heading(*b.to - pos_of(self));
  if (b.start_fx) {
    if (EntityPtr fx = effect(store, b.start_fx, pos_of(self))) {
      if (Sprite* s = first_sprite(fx.get())) s->r = r;
    }
  }
  if (Sprite* s = first_sprite(self)) {
    s->r = r;
    // At launch the shot lies within the hide radius of its start, so it begins hidden; update
    // shows it once it is clear.
    if (b.hide_radius) s->hidden = true;
  }
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  const double speed = self->bullet->min_speed.value_or(0);
  start_trail(store, self);
  // Looked up before the loop, since a shot fired from close by never enters it and would
  // otherwise have no target to hit.
  EntityPtr target = in_battle(store, self->bullet->target_id);
  bool given_up = false;
  // Ends within two steps of the aim: at speed 1000 and ticks of 0.05, at less than 100. The rest
  // of the way is not flown, as the effects take their place from the target or the aim.
  while (dist(pos_of(self), *self->bullet->to) >= 2 * speed * store->tick_length) {
    co_await zcore::yield();
    Bullet& b = *self->bullet;
    if (!given_up) target = in_battle(store, b.target_id);
    if (target) {
      const Point tracked = hit_point(target.get(), b.ignore_hit_offset);
      // Compared with last tick's aim before that aim is moved on, so a steady target stays within
      // the limit and only a jump exceeds it.
      if (axis_dist(tracked, *b.to) > b.max_track_distance || bans(target.get(), F_RANGED)) {
        given_up = true;
        target = nullptr;
      }
    }
    // Followed with the hit offset, whatever `ignore_hit_offset` says.
    if (target && utils::is_alive(target)) b.to = hit_point(target.get());
    step_towards(store, self, *b.to, speed);
    if (Sprite* s = first_sprite(self)) {
      const Point now = pos_of(self);
      s->r = heading(*b.to - now);
      if (b.hide_radius) {
        // Hidden near both ends: with a radius of 20 and a path of 200, the shot shows between 20
        // and 180 from its start.
        s->hidden = dist(now, *b.from) < *b.hide_radius || dist(now, *b.to) < *b.hide_radius;
      }
    }
  }
  const Bullet& b = *self->bullet;
  // One of three outcomes: a living target is hit, otherwise a miss over water shows the water
  // effect if there is one, and any other miss shows the ordinary effect.
  if (target && utils::is_alive(target)) {
    // `b` refers to the same component, so the damage below already has the raised bounds.
    crit(self);
    script_utils::queue_damage(store, script_utils::create_bullet_damage(b, target->id, self->id));
    blood(store, self, target, hit_point(target.get()));
  } else if (b.miss_fx_water && grid_db.cell_is(b.to->x, b.to->y, TERRAIN_WATER)) {
    effect(store, b.miss_fx_water, *b.to);
  } else {
    effect(store, b.miss_fx, *b.to);
  }
  remove_self(store, self);
}

}  // namespace shotgun

}  // namespace scripts

namespace family_scripts {

void register_bullets_straight() {
  using namespace scripts;
  // All four have an insert step, which the bolts and the shotgun use to set aim and look before
  // update first runs.
  add("bolt", {.insert = &bolt::insert, .update = &bolt::update});
  add("bolt_blast", {.insert = &bolt_blast::insert, .update = &bolt_blast::update});
  add("bolt_enemy", {.insert = &bolt_enemy::insert, .update = &bolt_enemy::update});
  add("shotgun", {.insert = &shotgun::insert, .update = &shotgun::update});
}

}  // namespace family_scripts
