/*
 * Walks an enemy along its path, stops it for blockers and ranged targets, plays its death and
 * switches it between its land, water and cliff forms. A decision pass starts with the death and
 * stun test; the walk then takes a step per tick until it finds a soldier or is broken off, and
 * the find is tested again before a fight. Coroutines recheck the enemy after each suspension
 * where its state matters. The terrain routines keep the land values in _orig fields of the
 * components, and the saved vis bans double as the mark that a form is on.
 */
#include "all/script_utils_enemy.h"

#include <cmath>
#include <string_view>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zframe/battle_time.h"

namespace script_utils {

namespace {

using utils::in_blockers;
using utils::in_store;
using utils::is_alive;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

bool has_flag(const Entity* e, uint32_t flag) {
  return e->vis && (e->vis->flags & flag) != 0;
}

// Each id in the list is queued with the same options; without args these come from an empty
// value.
void queue_sound(const SoundIds& ids, const DeepValue* args = nullptr) {
  if (ids.empty()) return;
  const sound::SoundOptions options =
      sound::SoundOptions::from_value(args ? args->value : zcore::Value());
  for (const std::string& id : ids) sound_db.queue(id, options);
}

bool ends_with(std::string_view s, std::string_view suffix) {
  // The length test comes first because the unsigned subtraction would wrap for a string shorter
  // than the suffix.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// An attack counts as ready strictly after its cooldown has passed.
bool attack_ready(const Store* store, const Attack& a) {
  return zframe::time_exceeded(store->tick_ts - a.ts, a.cooldown.value());
}

// The land and water bits of the ground under the enemy: crossing between them ends a walk.
int land_water_bits(const Entity* e) {
  // Ground with neither bit gives 0, which also differs from land or water and so ends a walk too.
  const Point p = pos_of(e);
  return grid_db.cell_type(p.x, p.y).value & (TERRAIN_WATER | TERRAIN_LAND);
}

// An effect at a copy of the entity's position, started now, its first sprite named for the
// entity's size when the effect has names per size; queued. Nullptr (logged by the entity
// database) for a template that does not exist.
EntityPtr insert_size_fx(Store* store, const Entity* e, std::string_view name) {
  EntityPtr fx = entity_db.create_entity(name);
  if (!fx) return nullptr;
  if (fx->pos) *fx->pos = pos_of(e);
  if (fx->render && !fx->render->sprites.empty()) {
    Sprite& s = fx->render->sprites.front();
    s.ts = store->tick_ts;
    // An entity without a unit counts as small. Sizes are one-based: size 2 takes the second name,
    // and a size beyond the list leaves the template's own name.
    const int size = e->unit ? e->unit->size : UNIT_SIZE_SMALL;
    if (s.size_names && size >= 1 && size <= static_cast<int>(s.size_names->size())) {
      s.name = (*s.size_names)[static_cast<size_t>(size - 1)];
    }
  }
  queue_insert(store, fx);
  return fx;
}

// The decal under a dying enemy: never in water, never for an enemy without blood.
void lay_blood_pool(Store* store, const Entity* e, int terrain) {
  if (!e->unit || !e->unit->show_blood_pool || e->unit->blood_color == BLOOD_NONE) return;
  if (terrain & TERRAIN_WATER) return;
  EntityPtr pool = entity_db.create_entity("decal_blood_pool");
  if (!pool) return;
  if (pool->pos) *pool->pos = pos_of(e);
  if (pool->render && !pool->render->sprites.empty()) {
    Sprite& s = pool->render->sprites.front();
    s.ts = store->tick_ts;
    s.name = e->unit->blood_color;
    // The pool takes the layer of the enemy's first sprite, so it lies in the same layer when a
    // cliff has moved that sprite to another one.
    if (e->render && !e->render->sprites.empty()) s.z = e->render->sprites.front().z;
    s.sort_y_offset = 1;
  }
  queue_insert(store, pool);
}

// The first soldier in reach of a usable ranged attack, in list order.
EntityPtr find_ranged_target(const Store* store, const Entity* e) {
  // An entity without the enemy part has nothing that could forbid it magic. The caller has
  // already made sure that ranged is there.
  const bool can_do_magic = !e->enemy || e->enemy->can_do_magic;
  for (const Attack& a : e->ranged->attacks) {
    if (a.disabled) continue;
    if (a.requires_magic && !can_do_magic) continue;
    // An attack with hold_advance is searched for even while it cools down, so the enemy stays put
    // in front of its target between shots instead of walking on.
    if (!a.hold_advance && !attack_ready(store, a)) continue;
    EntityPtr s = utils::find_nearest_soldier(store->entities, pos_of(e), a.min_range.value_or(0),
                                              a.max_range.value_or(0), a.vis_flags, a.vis_bans);
    if (s) return s;
  }
  return nullptr;
}

// The path cursor the fall target is asked with, so that asking moves nothing.
struct NavCopy {
  // The first four fields are filled by position from a NavPath in enemy_cliff_change, so their
  // order matters; prev_pis starts empty there.
  int dir, pi, spi, ni;
  std::vector<int> prev_pis;
};

}  // namespace

int terrain_type_under(const Entity* e) {
  const Point p = pos_of(e);
  // The mask drops the cell's other bits, so that callers can compare the result with a single
  // terrain constant by ==.
  return grid_db.cell_type(p.x, p.y).value & TERRAIN_TYPES_MASK;
}

// ---- interruption and waits -----------------------------------------------------------------

bool enemy_interrupted(const Entity* e) {
  return is_dead(e) || is_stunned(e);
}

zcore::Co<bool> y_enemy_wait(Store* store, Entity* e, double seconds) {
  bool interrupted =
      co_await utils::y_wait(store, seconds, [e](Store*, double) { return enemy_interrupted(e); });
  co_return interrupted;
}

zcore::Co<bool> y_enemy_animation_wait(Entity* e) {
  // The end of the animation is tested first: an enemy that dies on that very tick gets false, and
  // the caller meets the death at its next test.
  while (!utils::animation_finished(e, 1)) {
    if (enemy_interrupted(e)) co_return true;
    co_await zcore::yield();
  }
  co_return false;
}

// ---- walking --------------------------------------------------------------------------------

namespace {

// What the part of a walk step before its yield did: whether it moved the enemy, and whether
// the step yields (all but the arrival on a forced waypoint do).
struct StepDone {
  bool moved = false;
  bool yields = true;
};

// A walk step up to its yield (see y_enemy_walk_step); after the yield a step that moved sets
// the speed back to 0. A plain function, so that the walk's loop takes a step without a
// coroutine of its own each tick.
StepDone walk_step_now(Store* store, Entity* e, std::string_view animation,
                       std::optional<int> sprite_idx) {
  // Asking for a yield matters here: the walk loop would otherwise come round again in the same
  // tick without end.
  if (!e->pos || !e->motion) {
    logger().error("enemy %s cannot walk: it has no position or motion", e->id);
    return StepDone{false, true};
  }
  const double dt = store->tick_length;
  // Twice the distance of one tick at full speed: 60 a second at 1/30 of a second gives 4. Closer
  // than that, the enemy is put on the waypoint, so it cannot overshoot it and turn back.
  const double reach = 2 * e->motion->max_speed.value() * dt;
  Point target;
  bool new_node = false;
  std::optional<Point> facing_from;  // on the path: the current node, not the enemy itself
  // A forced waypoint goes before the path; the path cursor is not touched until it has been
  // reached and cleared.
  if (e->motion->forced_waypoint) {
    const Point w = *e->motion->forced_waypoint;
    if (zcore::V::dist(w.x, w.y, e->pos->x, e->pos->y) < reach) {
      *e->pos = w;
      e->motion->forced_waypoint.reset();
      // Nothing is yielded on arrival, so the walk loop goes on to the next path node within the
      // same tick.
      return StepDone{false, false};
    }
    target = w;
  } else {
    const PathDb::NodeStep step = path_db.next_entity_node(*e, dt);
    if (!step.node) {
      logger().debug("enemy %s ran out of nodes to walk", e->id);
      return StepDone{false, true};
    }
    target = *step.node;
    new_node = step.new_node;
    const NavPath& n = *e->nav_path;
    // Read after next_entity_node, since that call may move the cursor on.
    facing_from = path_db.node_pos(n.pi, n.spi, n.ni);
  }

  utils::set_destination(e, target);
  std::optional<Point> offset;
  // The node relative to the enemy: with the enemy at (100, 50) and the node at (96, 52) it is
  // (-4, 2). This way the facing follows the line of the path and not the enemy's small sideways
  // shifts.
  if (facing_from) offset = Point{facing_from->x - e->pos->x, facing_from->y - e->pos->y};
  const std::optional<utils::FacingView> facing =
      utils::facing_point(e, animation, target, sprite_idx.value_or(1), offset);
  // The sound belongs to the step that reaches a new node, so it is not queued again on each tick
  // between nodes.
  if (new_node && e->sound_events) {
    queue_sound(e->sound_events->new_node, &e->sound_events->new_node_args);
  }
  // Without a facing view the plain animation name is used and no flip is passed.
  utils::animation_start(e, facing ? facing->name : animation,
                         facing ? std::optional<bool>(facing->flip) : std::nullopt, store->tick_ts,
                         utils::Loop(true), sprite_idx);

  // Takes no target, so the destination has to be set before this call.
  utils::walk(e, dt);
  return StepDone{true, true};
}

void after_step(Entity* e, const StepDone& done) {
  // Done after the yield, so that the step's speed can be read by others during the tick. Motion
  // is tested again because the suspension lies between the two.
  if (done.moved && e->motion) e->motion->speed = Point{0, 0};
}

}  // namespace

// The name is an owned string, so the coroutine's frame keeps it whatever happens to the caller's
// copy.
zcore::Co<bool> y_enemy_walk_step(Store* store, Entity* e, std::string animation,
                                  std::optional<int> sprite_idx) {
  const StepDone done = walk_step_now(store, e, animation, sprite_idx);
  if (!done.yields) co_return false;
  co_await zcore::yield();
  after_step(e, done);
  co_return done.moved;
}

zcore::Co<WalkResult> y_enemy_walk_until_blocked(Store* store, Entity* e, bool ignore_soldiers,
                                                 WalkBreakFn break_fn) {
  // Taken once at the start, so each later step is compared with the ground the walk began on.
  const int start_ground = land_water_bits(e);
  EntityPtr blocker;
  EntityPtr ranged_target;
  // With ignore_soldiers the condition stays true, and the walk ends through one of the returns
  // inside: stun, break_fn, death or a change of ground.
  while (ignore_soldiers || (!blocker && !ranged_target)) {
    if (is_stunned(e)) co_return WalkResult{};
    if (break_fn && break_fn(store, e)) co_return WalkResult{};
    if (is_dead(e)) co_return WalkResult{};

    // Off the valid nodes the enemy looks for neither blockers nor targets and just keeps walking.
    const bool node_valid = e->nav_path && path_db.is_node_valid(e->nav_path->pi, e->nav_path->ni);
    if (node_valid && !ignore_soldiers && e->ranged) ranged_target = find_ranged_target(store, e);
    if (node_valid && !ignore_soldiers && e->enemy && !e->enemy->blockers.empty()) {
      // The list is cleaned first so that get_blocker chooses from what is left. It may still find
      // none, and then the walk goes on.
      utils::cleanup_blockers(store, *e);
      blocker = utils::get_blocker(store, *e);
    }

    if (ignore_soldiers || (!blocker && !ranged_target)) {
      // y_enemy_walk_step, taken here without a coroutine per step.
      const StepDone done = walk_step_now(store, e, "walk", std::nullopt);
      if (done.yields) {
        co_await zcore::yield();
        after_step(e, done);
      }
    } else {
      // It stops where it stands; the caller fights or shoots in this same tick.
      utils::animation_start(e, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
    }
    // Tested after each pass, so that a step across the shore gives control back before the enemy
    // goes on in the wrong form.
    if (land_water_bits(e) != start_ground) co_return WalkResult{};
  }
  // At least one of the two is set here, and both can be when they turn up in the same pass.
  co_return WalkResult{true, blocker, ranged_target};
}

// ---- blockers and ranged targets ------------------------------------------------------------

zcore::Co<bool> y_wait_for_blocker(Store* store, Entity* e, EntityPtr blocker) {
  // The pointer is taken by value, which keeps the blocker alive through the suspensions below. A
  // blocker that has arrived, or has no motion, gives true in the same tick.
  if (!blocker) co_return false;
  const bool arrived = !blocker->motion || blocker->motion->arrived;
  // A blocker still on its way is awaited at the place it is heading for, so the enemy does not
  // turn while it runs up.
  const Point face = arrived ? pos_of(blocker.get()) : blocker->motion->dest;
  const std::optional<utils::FacingView> facing = utils::facing_point(e, "idle", face);
  utils::animation_start(e, facing ? facing->name : std::string_view("idle"),
                         facing ? std::optional<bool>(facing->flip) : std::nullopt, store->tick_ts,
                         utils::Loop(true));
  while (blocker->motion && !blocker->motion->arrived) {
    co_await zcore::yield();
    // Anything may have happened during the yield, so the enemy, its blocker list, the blocker's
    // life and its place in the store are all tested anew.
    if (enemy_interrupted(e) || !in_blockers(e, blocker->id) || !is_alive(blocker.get()) ||
        !in_store(store, blocker)) {
      co_return false;
    }
    if (is_stunned(blocker.get())) {
      // A stunned blocker will not arrive for now, so it is let go and the enemy is free to move
      // on.
      utils::unblock_target(store, *blocker);
      co_return false;
    }
  }
  co_return true;
}

bool can_melee_blocker(const Store* store, const Entity* e, const EntityPtr& blocker) {
  if (is_dead(e) || is_stunned(e)) return false;
  if (!blocker || !is_alive(blocker.get())) return false;
  // Being alive is not enough: the soldier must still be on the enemy's list and be the entity the
  // store holds.
  return in_blockers(e, blocker->id) && in_store(store, blocker);
}

bool can_range_soldier(const Store* store, const Entity* e, const EntityPtr& soldier) {
  if (!e->ranged || is_dead(e) || is_stunned(e)) return false;
  if (!soldier || !is_alive(soldier.get()) || !in_store(store, soldier)) return false;
  const uint32_t flags = soldier->vis ? soldier->vis->flags : 0;
  const uint32_t bans = soldier->vis ? soldier->vis->bans : 0;
  const Point from = pos_of(e), to = pos_of(soldier.get());
  for (const Attack& a : e->ranged->attacks) {
    // The same exception as in the target search: a hold_advance attack counts during its
    // cooldown, so the enemy does not leave its target between shots.
    if (!a.hold_advance && !attack_ready(store, a)) continue;
    if (!utils::vis_pass(flags, bans, a.vis_flags, a.vis_bans)) continue;
    if (!utils::is_inside_ellipse(to, from, a.max_range.value_or(0))) continue;
    const double min_range = a.min_range.value_or(0);
    // With a range of 50..150 the target must be outside the inner ellipse and inside the outer
    // one. A minimum of 0 skips the inner test, which would otherwise turn away a soldier standing
    // on the enemy's own spot.
    if (min_range != 0 && utils::is_inside_ellipse(to, from, min_range)) continue;
    return true;
  }
  return false;
}

// ---- death ----------------------------------------------------------------------------------

void enemy_idle_loop(Store* store, Entity* e) {
  utils::animation_start(e, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
}

zcore::Co<PassStart> y_enemy_pass_start(Store* store, Entity* e, BeforeDeath before_death) {
  // Death is tested before stun, so an enemy killed while stunned dies instead of idling. The died
  // result comes back after the whole death sequence has been played.
  if (utils::is_dead(e)) {
    if (before_death) before_death(store, e);
    co_await y_enemy_death(store, e);
    co_return PassStart::died;
  }
  if (utils::is_stunned(e)) {
    enemy_idle_loop(store, e);
    // The tick is spent here, so a caller can start its loop again at once without spinning.
    co_await zcore::yield();
    co_return PassStart::stunned;
  }
  co_return PassStart::act;
}

zcore::Co<void> y_enemy_death(Store* store, Entity* e) {
  // Read once at the start, so the whole sequence follows the blow that killed, even if the record
  // changes during a suspension.
  const uint32_t blows = e->health ? e->health->last_damage_types : 0;
  bool may_spawn = false;
  if (e->death_spawns) {
    // A single barred type among the blows is enough to stop the spawns.
    const uint32_t barred =
        DAMAGE_EAT | DAMAGE_NO_SPAWNS | e->death_spawns->no_spawn_damage_types.value_or(0);
    may_spawn = (blows & barred) == 0;
  }
  if (may_spawn && e->death_spawns->concurrent_with_death) {
    do_death_spawns(store, e);
    // Cleared after each spawning, because two later places also spawn while it is set.
    may_spawn = false;
    co_await zcore::yield();
  }

  const int terrain = terrain_type_under(e);
  const bool flying = has_flag(e, F_FLYING);
  const std::string death_animation = e->unit ? e->unit->death_animation : std::string("death");
  auto death_sound = [e] {
    if (e->sound_events) queue_sound(e->sound_events->death, &e->sound_events->death_args);
  };

  // An instant kill bursts the body like an explosion does. A blow that also carries
  // DAMAGE_DISINTEGRATE is kept out, so that the next case gets it.
  const bool explosive_blow = (blows & (DAMAGE_EXPLOSION | DAMAGE_INSTAKILL | DAMAGE_FX_EXPLODE)) &&
                              !(blows & (DAMAGE_FX_NOT_EXPLODE | DAMAGE_DISINTEGRATE));
  // The cases below are tried in order and the first that applies sets this, so the order is the
  // priority: a cliff death by explosion bursts and does not fall.
  bool played = false;
  // Explosion (a missing effect template lets the next case play).
  if (!played && explosive_blow && e->unit && e->unit->can_explode &&
      !e->unit->explode_fx.empty() && !(terrain & TERRAIN_WATER)) {
    if (insert_size_fx(store, e, e->unit->explode_fx)) {
      if (e->sound_events) queue_sound(e->sound_events->death_by_explosion);
      lay_blood_pool(store, e, terrain);
      // No animation is played in this case; this flag makes the end of the routine hide the body.
      e->unit->hide_during_death = true;
      played = true;
    }
  }
  // Disintegration.
  if (!played && (blows & DAMAGE_DISINTEGRATE) && e->unit && e->unit->can_disintegrate &&
      !e->unit->disintegrate_fx.empty()) {
    if (EntityPtr fx = insert_size_fx(store, e, e->unit->disintegrate_fx)) {
      if (flying && fx->render && !fx->render->sprites.empty()) {
        // The effect stands at the enemy's position, so for a flyer it is raised to the height at
        // which the body is hit.
        fx->render->sprites.front().offset.y = e->unit->hit_offset.y;
      }
      e->unit->hide_during_death = true;
      e->unit->show_blood_pool = false;
      played = true;
    }
  }
  // Eaten.
  if (!played && (blows & DAMAGE_EAT)) {
    if (e->unit) {
      e->unit->hide_during_death = true;
      e->unit->show_blood_pool = false;
    }
    // Set even without a unit, so that an eaten enemy neither falls, drowns nor plays its death
    // animation.
    played = true;
  }
  // A fall from the cliff to its foot. Without a fall target it falls where it stands.
  if (!played && (terrain & TERRAIN_CLIFF) && !flying) {
    played = true;
    SoundIds scream{"WilhemScream"};
    queue_sound(scream);
    death_sound();
    utils::animation_start(e, "fall", std::nullopt, store->tick_ts, utils::Loop(true));
    // The foot of the cliff was worked out by enemy_cliff_change when the enemy stepped onto it.
    const Point to = e->cliff && e->cliff->fall_to_pos ? *e->cliff->fall_to_pos : pos_of(e);
    const double accel = e->cliff ? e->cliff->fall_accel : 300;
    utils::set_destination(e, to);
    // With no acceleration and no speed the loop below would yield for ever, so the enemy is set
    // down at the foot directly.
    if (e->motion && accel <= 0 && e->motion->max_speed.value() <= 0 && e->pos) {
      *e->pos = to;  // nothing would ever move it
      e->motion->arrived = true;
    }
    while (!utils::walk(e, store->tick_length, accel)) co_await zcore::yield();
    lay_blood_pool(store, e, terrain);
    co_await utils::y_animation_play(e, std::string("death"), std::nullopt, store->tick_ts, 1);
  }
  // Drowning: no blood in water.
  if (!played && (terrain & TERRAIN_WATER) && !flying) {
    played = true;
    if (e->sound_events) {
      queue_sound(e->sound_events->death_water, &e->sound_events->death_water_args);
    }
    co_await utils::y_animation_play(e, death_animation, std::nullopt, store->tick_ts, 1);
  }
  // The death animation, with delayed spawns part-way through it.
  if (!played && !death_animation.empty()) {
    played = true;
    death_sound();
    lay_blood_pool(store, e, terrain);
    utils::animation_start(e, death_animation, std::nullopt, store->tick_ts, utils::Loop(false),
                           std::nullopt, true);
    if (may_spawn && e->death_spawns && e->death_spawns->delay) {
      // No break condition is passed, so nothing cuts this delay short; the rest of the animation
      // is awaited afterwards.
      bool broken = co_await utils::y_wait(store, *e->death_spawns->delay);
      (void)broken;
      do_death_spawns(store, e);
      may_spawn = false;
    }
    co_await utils::y_animation_wait(e);
  }

  // Covers the deaths that have not spawned yet, after their effect or animation. The yield lets
  // the queued spawns enter the store before the body is hidden.
  if (may_spawn) {
    do_death_spawns(store, e);
    co_await zcore::yield();
  }
  const bool hidden = e->unit && (e->unit->hide_during_death || e->unit->hide_after_death);
  if (hidden) utils::sprites_hide(e);
  if (e->ui) {
    // A body that stays visible can still be clicked, one that is hidden cannot.
    e->ui->can_click = !hidden;
    e->ui->z = -1;
  }
  if (e->unit && e->unit->fade_time_after_death) {
    // The given time is the delay before the fade: with 3, the body is gone from view 5 seconds
    // from here.
    fade_out_entity(store, e, *e->unit->fade_time_after_death, 2);
  }
}

// ---- terrain changes ------------------------------------------------------------------------

std::optional<int> enemy_water_change(Store* store, Entity* e) {
  const int now = terrain_type_under(e);
  if (!e->water) return now;
  Water& w = *e->water;
  // On the first call no type is stored yet, so an enemy that starts in water gets its form too.
  if (w.last_terrain_type && *w.last_terrain_type == now) return now;
  const std::optional<int> before = w.last_terrain_type;

  if (w.ignore_pi.value.is_number() && e->nav_path &&
      static_cast<int>(w.ignore_pi.value.as_number()) == e->nav_path->pi) {
    logger().debug("Enemy %s ignored path %s for water change", e->id, e->nav_path->pi);
    // The ground is recorded although the form is left alone, so the path is looked at again when
    // the ground next changes.
    w.last_terrain_type = now;
    return std::nullopt;
  }

  // Holds for a crossing between land and water in either direction. On a first call there is no
  // earlier ground, hence no splash.
  if (before && (*before | now) == (TERRAIN_LAND | TERRAIN_WATER)) {
    insert_size_fx(store, e, "fx_enemy_splash");
    if (e->sound_events) queue_sound(e->sound_events->water_splash);
  }

  // The saved land bans say whether the water form is on: it is put on and taken off once
  // each, however the ground changes in between (an ignored stretch, a cell of another type).
  const bool in_water_form = w._orig_vis_bans.has_value();
  if (now == TERRAIN_WATER && !in_water_form) {
    if (e->vis) {
      e->vis->flags |= F_WATER;
      // Saved before the water bans are added, since this value is what the enemy gets back on
      // land.
      w._orig_vis_bans = e->vis->bans;
      e->vis->bans |= w.vis_bans;
    } else {
      // Without vis there is nothing to restore, but a value must be stored because its presence
      // marks the form as on.
      w._orig_vis_bans = 0u;
    }
    // Scaled and later divided instead of saved, so that other speed changes made meanwhile
    // survive. A speed of 40 with factor 0.5 becomes 20; if a slow halves it to 10 in the water,
    // the return to land gives 20.
    if (e->motion) e->motion->max_speed = e->motion->max_speed.value() * w.speed_factor;
    if (e->health_bar) {
      // The old offset is saved under the same condition as it is replaced, and the way back tests
      // for both.
      if (w.health_bar_offset) {
        e->health_bar->_orig_offset = e->health_bar->offset;
        e->health_bar->offset = *w.health_bar_offset;
      }
      if (w.health_bar_hidden) e->health_bar->hidden = true;
    }
    if (e->unit) {
      Unit& u = *e->unit;
      if (w.hit_offset) {
        u._orig_hit_offset = u.hit_offset;
        u.hit_offset = *w.hit_offset;
      }
      if (w.mod_offset) {
        u._orig_mod_offset = u.mod_offset;
        u.mod_offset = *w.mod_offset;
      }
      u._orig_can_explode = u.can_explode;
      u._orig_show_blood_pool = u.show_blood_pool;
      u.can_explode = false;
      u.show_blood_pool = false;
    }
    if (e->render) {
      for (Sprite& s : e->render->sprites) {
        // A prefix that already ends in the suffix is left alone, so the suffix is not added
        // twice.
        if (s.prefix && !ends_with(*s.prefix, w.sprite_suffix)) *s.prefix += w.sprite_suffix;
        s._orig_angles_flip_vertical = s.angles_flip_vertical;
        s.angles_flip_vertical =
            GroupFlags(w.angles_flip_vertical.begin(), w.angles_flip_vertical.end());
      }
    }
  } else if (now == TERRAIN_LAND && in_water_form) {
    if (e->vis) {
      e->vis->flags &= ~F_WATER;
      e->vis->bans = *w._orig_vis_bans;
    }
    // Marks the form as off; without this the next step into water would change nothing.
    w._orig_vis_bans.reset();
    // A factor of 0 cannot be divided out again, so it is skipped.
    if (e->motion && w.speed_factor != 0) {
      e->motion->max_speed = e->motion->max_speed.value() / w.speed_factor;
    }
    if (e->health_bar) {
      if (w.health_bar_offset && e->health_bar->_orig_offset) {
        e->health_bar->offset = *e->health_bar->_orig_offset;
        e->health_bar->_orig_offset.reset();
      }
      if (w.health_bar_hidden) e->health_bar->hidden = false;
    }
    if (e->unit) {
      Unit& u = *e->unit;
      if (w.hit_offset && u._orig_hit_offset) u.hit_offset = *u._orig_hit_offset;
      if (w.mod_offset && u._orig_mod_offset) u.mod_offset = *u._orig_mod_offset;
      u.can_explode = u._orig_can_explode.value_or(true);
      u.show_blood_pool = u._orig_show_blood_pool.value_or(true);
      // The saved values are emptied so that the next entry into water stores fresh ones.
      u._orig_hit_offset.reset();
      u._orig_mod_offset.reset();
      u._orig_can_explode.reset();
      u._orig_show_blood_pool.reset();
    }
    if (e->render) {
      for (Sprite& s : e->render->sprites) {
        if (s.prefix && ends_with(*s.prefix, w.sprite_suffix)) {
          s.prefix->resize(s.prefix->size() - w.sprite_suffix.size());
        }
        s.angles_flip_vertical = s._orig_angles_flip_vertical;
        s._orig_angles_flip_vertical.reset();
      }
    }
  }
  w.last_terrain_type = now;
  return now;
}

int enemy_cliff_change(Store* store, Entity* e) {
  const int now = terrain_type_under(e);
  if (!e->cliff) return now;
  Cliff& c = *e->cliff;
  if (c.last_terrain_type && *c.last_terrain_type == now) return now;
  const std::optional<int> before = c.last_terrain_type;

  // The ids in the list are one-based, so the callers pass the sprite's index plus one.
  auto listed = [&c](int sprite_id) {
    if (!c.hide_sprite_ids) return false;
    for (int id : *c.hide_sprite_ids) {
      if (id == sprite_id) return true;
    }
    return false;
  };
  // As with water, the saved land bans say whether the cliff form is on.
  const bool in_cliff_form = c._orig_vis_bans.has_value();
  if (now == TERRAIN_CLIFF && !in_cliff_form) {
    const Point here = pos_of(e);
    // The default is to fall on the spot; it stays so for an enemy that is climbing or has no next
    // node.
    c.fall_to_pos = here;
    if (e->nav_path && e->motion) {
      const NavPath& n = *e->nav_path;
      NavCopy cursor{n.dir, n.pi, n.spi, n.ni, {}};
      const PathDb::NodeStep next = path_db.next_entity_node(
          cursor, here, e->motion->max_speed.value(), store->tick_length, e->id);
      // y grows upward, so a next node with a smaller y means that the path leads down.
      if (next.node && next.node->y < here.y) {
        // Going down: the foot of the cliff below the enemy.
        auto [i, j] = grid_db.get_coords(here.x, here.y);
        while (j > 1 && (grid_db.get_cell(i, j) & TERRAIN_CLIFF)) --j;
        // The cell reached is the first one below without the cliff bit, or row 1: with cliff in
        // rows 5 and 4, an enemy in row 5 lands in row 3.
        c.fall_to_pos = grid_db.cell_pos(i, j);
      }
    }
    if (e->vis) {
      e->vis->flags |= F_CLIFF;
      c._orig_vis_bans = e->vis->bans;
      e->vis->bans |= c.vis_bans;
    } else {
      // As with water, a value is stored even without vis to mark the form as on.
      c._orig_vis_bans = 0u;
    }
    if (e->motion) e->motion->max_speed = e->motion->max_speed.value() * c.speed_factor;
    if (e->health) e->health->dead_lifetime = 3;  // time for the fall
    if (e->render) {
      auto& sprites = e->render->sprites;
      for (size_t k = 0; k < sprites.size(); ++k) {
        const int id = static_cast<int>(k) + 1;
        Sprite& s = sprites[k];
        if (listed(id)) {
          // A listed sprite is hidden and keeps its layer and prefix, so the way back only has to
          // show it.
          utils::sprites_hide(e, id, id);
          continue;
        }
        s.z = Z_BACKGROUND_BETWEEN;
        if (s.prefix && !ends_with(*s.prefix, c.sprite_suffix)) *s.prefix += c.sprite_suffix;
      }
    }
    // One above the sprites, so that the bar is not covered by its own enemy.
    if (e->health_bar) e->health_bar->z = Z_BACKGROUND_BETWEEN + 1;
  } else if (before == TERRAIN_CLIFF && now == TERRAIN_LAND && in_cliff_form) {
    if (e->vis) {
      e->vis->flags &= ~F_CLIFF;
      e->vis->bans = *c._orig_vis_bans;
    }
    c._orig_vis_bans.reset();
    if (e->motion && c.speed_factor != 0) {
      e->motion->max_speed = e->motion->max_speed.value() / c.speed_factor;
    }
    // The lifetime and the layers below go to fixed land values, not to saved ones.
    if (e->health) e->health->dead_lifetime = 2;
    if (e->render) {
      auto& sprites = e->render->sprites;
      for (size_t k = 0; k < sprites.size(); ++k) {
        const int id = static_cast<int>(k) + 1;
        Sprite& s = sprites[k];
        if (listed(id)) {
          utils::sprites_show(e, id, id);
          continue;
        }
        s.z = Z_OBJECTS;
        if (s.prefix && ends_with(*s.prefix, c.sprite_suffix)) {
          s.prefix->resize(s.prefix->size() - c.sprite_suffix.size());
        }
      }
    }
    if (e->health_bar) e->health_bar->z = Z_OBJECTS;
  }
  // Recorded last, because the comparisons above need the earlier ground.
  c.last_terrain_type = now;
  return now;
}

}  // namespace script_utils
