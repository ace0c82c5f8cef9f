// Rays (one sprite stretched from the shooter to a point kept on the target), fireballs and
// illusion bullets.
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets.h"
#include "all/scripts_bullets_parts.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

using namespace bullet_parts;
using utils::first_sprite;
using utils::pos_of;

// The time since the ray's sprite clock started.
double since_start(const Store* store, const Entity* self) {
  // Without a sprite the start counts as 0, so the result is the store's whole clock.
  const Sprite* s = first_sprite(self);
  return store->tick_ts - (s ? s->ts : 0);
}

// A ray that cannot say how wide its picture is draws at scale 1. The fault is its template's,
// so it is said once per template, not on every shot.
void check_width(const Entity* self) {
  const std::optional<double>& w = options(self).image_width;
  if (w && *w > 0) return;
  static std::set<std::string> said;
  // insert gives false for a name already in the set, so the test and the record are one step.
  if (!said.insert(self->template_name).second) return;
  log().error("(%s) %s has no image width above 0: it is drawn at scale 1", self->id,
              self->template_name);
}

void start_ray(Store* store, Entity* self) {
  check_width(self);
  if (Sprite* s = first_sprite(self)) {
    if (!s->scale) s->scale = Point{1, 1};
    // Sets the clock that since_start reads. It has to run before a ray waits for its hit time, or
    // the wait would count from an older timestamp.
    s->ts = store->tick_ts;
  }
}

}  // namespace

// ---- enemy ray ------------------------------------------------------------------------------

namespace ray_enemy {

namespace {

// The end follows a target that moves; a target that jumps beyond the limit is let go.
void update_end(Entity* self, EntityPtr& held, Point& end) {
  Bullet& b = *self->bullet;
  if (held && b.max_track_distance > 0) {
    const Point p = hit_point(held.get(), b.ignore_hit_offset);
    // For a moving target the distance is taken from the end of the last tick, so the limit bounds
    // one jump and not the whole way. With a limit of 50, a target walking 3 per tick is followed
    // for any distance, while one that is suddenly 60 away on an axis is dropped.
    if (axis_dist(p, end) > b.max_track_distance) {
      log().paranoid(
          "ray_enemy: distance from %s,%s to target %s,%s exceeds max_track_distance: %s", end.x,
          end.y, p.x, p.y, b.max_track_distance);
      // `held` is the caller's own variable, so clearing it here also takes the target out of the
      // later damage and modifier steps. The end stays at the last point and the ray is still
      // drawn there.
      held = nullptr;
      b.target_id.reset();
    }
  }
  // A target without motion leaves the end at the launcher's aim.
  if (held && held->motion) end = hit_point(held.get(), b.ignore_hit_offset);
  draw_ray(self, end);
}

}  // namespace

// Follows the target until the hit time, deals its damage once, then goes on following until the
// animation is finished. The target is looked up once at the start; after that the held pointer
// stands for it across the yields.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  EntityPtr held = in_battle(store, self->bullet->target_id);
  if (!held) {
    remove_self(store, self);
    co_return;
  }
  Point end = self->bullet->to.value_or(pos_of(held));
  start_ray(store, self);
  // start_ray keeps a scale that is already there. The reset makes the thickness 1 again, since
  // draw_ray carries the old y scale over.
  if (Sprite* s = first_sprite(self)) s->scale = Point{1, 1};
  const double hit_time = options(self).hit_time.value_or(0);
  while (!zframe::time_reached(since_start(store, self), hit_time)) {
    // A target that starts to ban ranged attacks during the wait is dropped. A ray without a
    // radius then hurts nobody, while one with a radius still strikes the soldiers around its last
    // end.
    if (held && bans(held.get(), F_RANGED)) held = nullptr;
    update_end(self, held, end);
    co_await zcore::yield();
  }
  const Bullet& b = *self->bullet;
  std::vector<EntityPtr> victims;
  // With a radius the victims are the soldiers around the followed end, and the held target gets
  // no special treatment. Without one, the held target is the only victim.
  if (b.damage_radius > 0) {
    if (auto found = utils::find_soldiers_in_range(store->entities, end, 0, b.damage_radius,
                                                   b.vis_flags, b.vis_bans)) {
      victims = *found;
    }
  } else if (held) {
    victims.push_back(held);
  }
  if (b.damage_type != DAMAGE_NONE) {
    // Both damage bounds must be set as soon as the damage type is not DAMAGE_NONE. The casts drop
    // fractions, so bounds of 7.9 and 12.5 roll between 7 and 12.
    const int lo = static_cast<int>(b.damage_min.value());
    const int hi = static_cast<int>(b.damage_max.value());
    for (const EntityPtr& v : victims) {
      // The roll sits inside the loop, so victims of the same ray can take different damage.
      script_utils::queue_damage(store,
                                 new_damage(b.damage_type, zcore::random(lo, hi), v->id, self->id));
    }
  }
  // Modifiers go to the held target alone, even when the radius found more victims.
  if (b.mod && held) queue_mods(store, *b.mod, held->id, self->id);
  // At the launcher's aim, not at the end that followed the target.
  effect(store, b.hit_fx, b.to.value_or(end));
  // The blow has already fallen, so the rest only keeps the picture on the target until the
  // animation ends.
  while (!utils::animation_finished(self, 1)) {
    update_end(self, held, end);
    co_await zcore::yield();
  }
  remove_self(store, self);
}

}  // namespace ray_enemy

// ---- simple ray -----------------------------------------------------------------------------

namespace ray_simple {

namespace {

void update_end(Entity* self, EntityPtr& held, Point& end) {
  Bullet& b = *self->bullet;
  if (options(self).track_target && held && held->motion) {
    const Point p = hit_point(held.get(), b.ignore_hit_offset);
    // Measured from `to`, which stays fixed during the flight, so the limit bounds the target's
    // whole way since the launch. With a limit of 100, a target walking 3 per tick along one axis
    // is let go at 102, on its 34th tick.
    if (axis_dist(p, *b.to) > b.max_track_distance) {
      log().paranoid("(%s) ray_simple target (%s) out of max_track_distance", self->id, held->id);
      // Clears the caller's pointer: the ray stays where it last ended and deals no damage or
      // modifiers.
      held = nullptr;
    } else {
      end = hit_point(held.get());
    }
  }
  draw_ray(self, end);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  const BulletOptions& o = options(self);
  EntityPtr held = in_battle(store, self->bullet->target_id);
  {
    Bullet& b = *self->bullet;
    if (!b.to) b.to = pos_of(self);
    if (o.track_target && held && held->motion && !b.ignore_hit_offset) {
      // Moves the aim to where the target stands now, so that update_end measures its limit from
      // the launch and not from an older aim.
      b.to = hit_point(held.get());
    }
  }
  Point end = *self->bullet->to;
  start_ray(store, self);
  // The first draw must not depend on tracking: the wait loop redraws only tracking rays, so a
  // fixed ray is turned and stretched here alone.
  update_end(self, held, end);
  while (!zframe::time_reached(since_start(store, self), o.hit_time.value_or(0))) {
    co_await zcore::yield();
    if (held && bans(held.get(), F_RANGED)) held = nullptr;
    if (o.track_target) update_end(self, held, end);
  }
  const Bullet& b = *self->bullet;
  // Without a target the damage and modifiers fall away, but the payload and the effect below
  // still appear at the ray's end.
  if (held) {
    if (b.damage_type != DAMAGE_NONE) {
      script_utils::queue_damage(store, script_utils::create_bullet_damage(b, held->id, self->id));
    }
    // The options' list replaces the bullet's own modifiers; the two are not added together.
    if (o.mods) {
      queue_mods(store, *o.mods, b.target_id, self->id, b.level);
    } else if (b.mod) {
      queue_mods(store, *b.mod, b.target_id, self->id, b.level);
    }
  }
  EntityPtr payload = b.hit_payload_entity;
  // Created here, before place_payload, because its position depends on whether it carries an
  // aura.
  if (!payload && b.hit_payload) payload = entity_db.create_entity(*b.hit_payload);
  if (payload) {
    if (payload->aura) {
      // An aura goes to the target's own position, without the hit offset, and names the ray as
      // its source. Other payloads appear at the ray's end.
      place_payload(store, payload, std::nullopt, held ? pos_of(held) : end, b.level, self->id);
    } else {
      place_payload(store, payload, std::nullopt, end, b.level);
    }
  }
  // Only a target that does not fly takes the effect at its plain position; for a flyer it stays
  // at the ray's end.
  const bool at_target = b.hit_fx_ignore_hit_offset && held && !has_flag(held.get(), F_FLYING);
  effect(store, b.hit_fx, at_target ? pos_of(held) : end);
  if (o.ray_duration) {
    // The duration counts from the ray's start and so includes the hit time: with a hit time of
    // 0.2 and a duration of 1, the ray stays 0.8 longer. It goes earlier if its target is no
    // longer alive.
    while (!zframe::time_reached(since_start(store, self), *o.ray_duration) &&
           utils::is_alive(held)) {
      if (o.track_target) update_end(self, held, end);
      co_await zcore::yield();
    }
  } else {
    co_await utils::y_animation_wait(self, 1);
  }
  remove_self(store, self);
}

}  // namespace ray_simple

// ---- fireball -------------------------------------------------------------------------------

namespace fireball {

// Settles the flight time first, then the aim, then the kind of flight, as each step needs the one
// before. The impact searches around the aim point, whether or not the original target is still
// there.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  Bullet& b = *self->bullet;
  const double speed = b.min_speed.value_or(0);
  // The default of 0.5 lasts only without a target. With one, a missing flight time comes from
  // distance and speed: 300 at speed 400 gives 0.75.
  double flight_time = b.flight_time.value_or(0.5);
  start_trail(store, self);
  if (!b.from) b.from = pos_of(self);
  if (!b.to) b.to = *b.from;
  EntityPtr target = in_battle(store, b.target_id);
  // How far the aim was raised above the ground the impact lies on.
  double raised = 0;
  if (target) {
    const bool flies = has_flag(target.get(), F_FLYING);
    const Point offset = target->unit ? target->unit->hit_offset : Point{};
    if (!b.flight_time) {
      const Point aim = pos_of(target) + (flies ? offset : Point{});
      flight_time = speed > 0 ? dist(pos_of(self), aim) / speed : 0;
    }
    if (b.node_prediction && target->nav_path) {
      const NavPath& n = *target->nav_path;
      // Aims at the path node the enemy should have reached on impact: from node 10 with an
      // advance of 4, node 14. This needs the final flight time.
      const int ahead = path_db.predict_enemy_node_advance(*target, flight_time);
      b.to = path_db.node_pos(n.pi, n.spi, n.ni + ahead) + (flies ? offset : Point{});
      // A node lies on the path, so only a flyer's aim was lifted by its offset. For a walker the
      // aim is the node itself and nothing has to be taken off again.
      if (flies) raised = offset.y;
    } else {
      // Without prediction the launcher's aim is taken to include the hit offset, for walkers and
      // flyers alike.
      raised = offset.y;
    }
  }
  const bool arc = b.g != 0;
  if (arc) {
    // Written back first because start_parabola reads the flight time from the bullet. Its result
    // is not needed: the branch below tests the same time again.
    b.flight_time = flight_time;
    start_parabola(store, self);
    if (const std::optional<std::string>& name = options(self).emit_decal) {
      if (EntityPtr d = entity_db.create_entity(*name)) {
        place(*d, pos_of(self));
        if (!d->bullet) d->bullet.emplace();
        // The decal gets the shot's source, aim and flight time, so its own script can keep pace
        // with the fireball.
        d->bullet->source_id = b.source_id;
        d->bullet->to = b.to;
        d->bullet->flight_time = flight_time;
        script_utils::queue_insert(store, d);
      }
    }
  }
  if (arc && flight_time > 0) {
    const double start = *self->bullet->ts;
    // Adding a tick ends the flight one tick before the full time: with ticks of 0.1 and a flight
    // of 0.5, at 0.4 elapsed. The impact below uses the aim point, so the missing last step does
    // not shift it.
    while (!zframe::time_reached(store->tick_ts - start + store->tick_length, flight_time)) {
      co_await zcore::yield();
      const Bullet& bb = *self->bullet;
      const Point last = pos_of(self);
      // Computed from the launch each time, so rounding errors do not add up over the flight. The
      // sprite is turned along the step just made.
      const Point now =
          script_utils::position_in_parabola(store->tick_ts - start, *bb.from, bb.speed, bb.g);
      place(*self, now);
      if (Sprite* s = first_sprite(self)) s->r = heading(now - last);
    }
  } else if (arc) {
    // An arc without flight time has no path to follow, so the bullet goes straight to its aim.
    place(*self, *b.to);
  } else {
    // Stops once the rest is no longer than one step, so the bullet cannot overshoot and swing
    // back. At speed 600 and ticks of 0.05 that is a distance of 30.
    while (dist(pos_of(self), *self->bullet->to) > speed * store->tick_length) {
      const Point to = *self->bullet->to;
      place(*self, pos_of(self) + unit(to - pos_of(self)) * speed * store->tick_length);
      if (Sprite* s = first_sprite(self)) s->r = heading(to - pos_of(self));
      co_await zcore::yield();
    }
  }
  const Bullet& bb = *self->bullet;
  const Point to = *bb.to;
  // Takes the hit offset off again so that the search lies on the ground: an aim at y 120 raised
  // by 20 searches around y 100.
  const Point centre = to - Point{0, raised};
  if (auto found = utils::find_enemies_in_range(store->entities, centre, 0, bb.damage_radius,
                                                bb.vis_flags, bb.vis_bans)) {
    for (const EntityPtr& e : *found) {
      if (bb.damage_type != DAMAGE_NONE) {
        EntityPtr d = script_utils::create_bullet_damage(bb, e->id, self->id);
        // The record names the bullet as the source of the damage, so the experience needs the
        // bullet's own source named separately.
        d->damage->xp_dest_id = bb.source_id;
        script_utils::queue_damage(store, d);
      }
      // No source is passed, so the modifier keeps whatever source its template has.
      if (bb.mod) queue_mods(store, *bb.mod, e->id, std::nullopt);
    }
  }
  play(self, "hit");
  const std::optional<std::string>& air_fx = options(self).hit_fx_air;
  // The air effect needs both a flying target and a template for it. It also suppresses the decal
  // below; a flyer without an air effect gets the ordinary effect and the decal.
  const bool air = target && has_flag(target.get(), F_FLYING) && air_fx;
  effect(store, air ? air_fx : bb.hit_fx, to);
  if (!air && bb.hit_decal) {
    if (EntityPtr d = entity_db.create_entity(*bb.hit_decal)) {
      place(*d, to);
      if (d->render) {
        // Sprites and tween are set to the present time so that their animations begin at the
        // impact.
        for (Sprite& s : d->render->sprites) s.ts = store->tick_ts;
      }
      if (d->aura) d->aura->level = bb.level;
      if (d->tween) d->tween->ts = store->tick_ts;
      script_utils::queue_insert(store, d);
    }
  }
  remove_self(store, self);
}

}  // namespace fireball

// ---- illusion -------------------------------------------------------------------------------

namespace bullet_illusion {

namespace {

// The animation of a phase's group, facing the point; plays once unless it loops.
void play_phase(Store* store, Entity* self, const std::string& group, Point toward, bool loop) {
  // When no facing variant is found, the group's name serves as the animation name and the flip is
  // left unset.
  std::string name = group;
  std::optional<bool> flip;
  if (auto f = utils::animation_name_facing_point(self, group, toward)) {
    name = f->name;
    flip = f->flip;
  }
  utils::animation_start(self, name, flip, store->tick_ts, utils::Loop(loop), 1, true);
}

// Null stands for a phase the template does not have, and callers then skip it. The pointer leads
// into the entity's options and must not outlive them.
const std::string* phase_group(const Entity* self, const char* phase) {
  const PhaseAnimations& a = options(self).animations;
  auto it = a.find(phase);
  return it == a.end() ? nullptr : &it->second;
}

// Plays the phase's animation once and waits for it; nothing without that phase.
zcore::Co<void> y_phase(Store* store, Entity* self, const char* phase) {
  const std::string* group = phase_group(self, phase);
  if (!group) co_return;
  // Reads `to` unchecked, which holds because insert lets no illusion in without an aim.
  play_phase(store, self, *group, *self->bullet->to, false);
  co_await utils::y_animation_wait(self, 1);
}

void strike(Store* store, Entity* self, const EntityPtr& target) {
  const Bullet& b = *self->bullet;
  play(self, "hit");
  script_utils::queue_damage(store, script_utils::create_bullet_damage(b, target->id, self->id));
  // The modifier names the illusion's source, while the damage above names the illusion itself.
  if (b.mod) queue_mods(store, *b.mod, target->id, b.source_id);
  const Sprite* own = first_sprite(self);
  EntityPtr fx = effect(store, b.hit_fx, hit_point(target.get()));
  if (!fx) return;
  if (Sprite* s = first_sprite(fx.get())) {
    // The effect is mirrored like the illusion, so that the blow points the same way.
    if (own) s->flip_x = own->flip_x;
    if (fx->use_blood_color.value_or(false) && target->unit &&
        target->unit->blood_color != BLOOD_NONE) {
      // The blood colour doubles as the animation name, so it replaces the effect's own.
      s->name = target->unit->blood_color;
    }
  }
}

}  // namespace

// Refuses an illusion whose target has left the battle. Its success also guarantees the `to` that
// update reads without a check.
bool insert(Entity* self, Store* store, MainScript*) {
  return bullet_parts::aim_at_target(self, store);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  const Bullet& b0 = *self->bullet;
  // Rolled once, so illusions of one template differ in speed but each keeps its own throughout
  // the flight.
  const double speed = utils::frandom(b0.min_speed.value_or(0), b0.max_speed.value_or(0));
  const double lead_time = options(self).lead_time.value_or(0);
  // The phases only move forward: START to LOOP when its animation is finished, and either of them
  // to ATTACK. ATTACK is final.
  enum class Phase { START, LOOP, ATTACK } phase = Phase::LOOP;
  // Looping from the start when there is no start phase.
  if (const std::string* start = phase_group(self, "start")) {
    phase = Phase::START;
    play_phase(store, self, *start, *b0.to, false);
  } else if (const std::string* loop = phase_group(self, "loop")) {
    play_phase(store, self, *loop, *b0.to, true);
  }
  bool miss = false;
  while (dist(pos_of(self), *self->bullet->to) > speed * store->tick_length) {
    Bullet& b = *self->bullet;
    EntityPtr target = in_battle(store, b.target_id);
    if (!target || utils::is_dead(target)) {
      // A target that is gone or dead ends the flight on the spot, and the miss is shown where the
      // illusion stands.
      miss = true;
      break;
    }
    b.to = pos_of(target);
    place(*self, pos_of(self) + unit(*b.to - pos_of(self)) * speed * store->tick_length);
    // Near means less than lead_time from arrival: at speed 100 and a lead time of 0.3, closer
    // than 30.
    const bool near = dist(pos_of(self), *b.to) < speed * lead_time;
    if (phase != Phase::ATTACK && near) {
      // Set even without an attack animation, and tested first, so that a start animation ending
      // later cannot switch back to the loop.
      phase = Phase::ATTACK;
      if (const std::string* g = phase_group(self, "attack"))
        play_phase(store, self, *g, *b.to, false);
    } else if (phase == Phase::START && utils::animation_finished(self, 1)) {
      phase = Phase::LOOP;
      if (const std::string* g = phase_group(self, "loop"))
        play_phase(store, self, *g, *b.to, true);
    }
    co_await zcore::yield();
  }
  // Looked up again because the target may have left during the last yield; that then counts as a
  // miss too.
  EntityPtr target = miss ? nullptr : in_battle(store, self->bullet->target_id);
  if (target) {
    strike(store, self, target);
    co_await utils::y_animation_wait(self, 1);
  } else {
    play(self, "miss");
    effect(store, self->bullet->miss_fx, pos_of(self));
    co_await y_phase(store, self, "miss");
  }
  // The sound belongs to the phase: without a death animation neither is played.
  if (phase_group(self, "death")) {
    play(self, "death");
    co_await y_phase(store, self, "death");
  }
  remove_self(store, self);
}

}  // namespace bullet_illusion

}  // namespace scripts

namespace family_scripts {

void register_bullets_rays() {
  using namespace scripts;
  // The names are the keys under which these scripts are found. Only the illusion has an insert
  // step, as it alone can be refused for lack of a target.
  add("ray_enemy", {.update = &ray_enemy::update});
  add("ray_simple", {.update = &ray_simple::update});
  add("fireball", {.update = &fireball::update});
  add("bullet_illusion", {.insert = &bullet_illusion::insert, .update = &bullet_illusion::update});
}

}  // namespace family_scripts
