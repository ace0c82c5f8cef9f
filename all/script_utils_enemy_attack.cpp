/*
 * Runs an enemy's fight on the battle clock: it walks until something stops it, picks an attack
 * off cooldown, plays it out, and queues the resulting damage, bullets and modifiers in the store.
 * The mixed walk turns the walk's result into a melee or a ranged loop, and each loop asks a
 * selector once per tick for an attack. The selector stamps `ts` on the stored attack and then
 * hands a copy to the coroutine that performs it, so the stamp must come first. An interrupted
 * step reports false, which ends the loop above it. Taunt bubbles and spawner rounds follow the
 * same pattern of queueing entities and waiting on `tick_ts`.
 */
#include "all/script_utils_enemy_attack.h"

#include <cmath>
#include <string_view>

#include "all/components/all.h"
#include "all/components/taunt_bubble.h"
#include "all/entity_db.h"
#include "all/i18n.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_targets_scan.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/format.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace script_utils {

namespace {

using utils::in_blockers;
using utils::is_alive;
using utils::is_dead;
using utils::is_dodging;
using utils::is_stunned;
using utils::pos_of;

// An entity that is null or has no `vis` counts as having no flags, and likewise no bans below, so
// the visibility tests can be made without checking the target first.
uint32_t flags_of(const Entity* e) {
  return e && e->vis ? e->vis->flags : 0;
}
uint32_t bans_of(const Entity* e) {
  return e && e->vis ? e->vis->bans : 0;
}

void play_sound(const std::optional<std::string>& id, const DeepValue& args) {
  if (!id || id->empty()) return;
  sound_db.queue(*id, sound::SoundOptions::from_value(args.value));
}

// The facing variant of an animation toward a point, and its flip and angle index.
utils::FacingAnimation facing(Entity* e, std::string_view group, Point toward) {
  // When no facing variant is found, the bare group name is used with the flip the first sprite
  // already has, so the enemy does not turn. The angle index then keeps its default value.
  if (auto f = utils::animation_name_facing_point(e, group, toward)) return *f;
  utils::FacingAnimation plain;
  plain.name = std::string(group);
  plain.flip = e->render && !e->render->sprites.empty() && e->render->sprites.front().flip_x;
  return plain;
}

// Plays once on every animated sprite, from now.
void start_once_on_animated(Store* store, Entity* e, const utils::FacingAnimation& f) {
  if (!e->render) return;
  for (size_t k = 0; k < e->render->sprites.size(); ++k) {
    // Sprites that are not animated are left alone. The loop counts from 0 while `animation_start`
    // takes 1-based sprite numbers, hence the + 1.
    if (!e->render->sprites[k].animated) continue;
    utils::animation_start(e, f.name, f.flip, store->tick_ts, utils::Loop(false),
                           static_cast<int>(k) + 1);
  }
}

void idle_loop(Store* store, Entity* e) {
  utils::animation_start(e, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
}

// Mirrors only x, as offsets are written for the unflipped sprite: (20, 5) becomes (-20, 5) when
// flipped.
Point flipped(Point offset, bool flip) {
  return Point{flip ? -offset.x : offset.x, offset.y};
}

// The reasons an enemy's blow stops half-way.
bool blow_broken(const Entity* e, const Attack& a) {
  if (is_dead(e)) return true;
  if (is_stunned(e) && !a.ignore_stun) return true;
  return is_dodging(e);
}
// Unlike a melee blow, a shot goes on while the enemy is dodging.
bool shot_broken(const Entity* e, const Attack& a) {
  return is_dead(e) || (is_stunned(e) && !a.ignore_stun);
}

// Waits until `offset` seconds after `from`; true as soon as `broken` holds (tested before
// every suspension).
template <class Broken>
zcore::Co<bool> y_wait_until(Store* store, double from, double offset, Broken broken) {
  // Time is tested before `broken`: when the moment has already come, this returns false without
  // yielding and without asking whether the enemy was interrupted. A hit at offset 0 therefore
  // lands in the tick that selected the attack.
  while (!zframe::time_reached(store->tick_ts - from, offset)) {
    if (broken()) co_return true;
    co_await zcore::yield();
  }
  co_return false;
}

// The same until the first sprite's animation has finished.
template <class Broken>
zcore::Co<bool> y_wait_animation(Entity* e, Broken broken) {
  while (!utils::animation_finished(e, 1)) {
    if (broken()) co_return true;
    co_await zcore::yield();
  }
  co_return false;
}

// `ts` is the last selection time, so the cooldown runs from the start of an attack and not from
// its end.
bool elapsed(const Store* store, const Attack& a, double cooldown) {
  return zframe::time_reached(store->tick_ts - a.ts, cooldown);
}

// A whole number drawn uniformly from the attack's bounds, times the unit's damage factor,
// rounded up.
double blow_value(const Entity* e, const Attack& a) {
  const int lo = static_cast<int>(std::lround(a.damage_min.value()));
  // Without a maximum the upper bound equals the minimum and the damage is fixed. With bounds 3
  // and 5 and a factor of 1.5, a draw of 3 gives 4.5 and is rounded up to 5.
  const int hi = static_cast<int>(std::lround(a.damage_max.value_or(a.damage_min.value())));
  const double factor = e->unit ? e->unit->damage_factor : 1;
  return std::ceil(factor * zcore::random(lo, hi));
}

// Fills in only who hits whom and the pop settings; the damage type and value are left to the
// caller, which also queues the record. If the "damage" template cannot be created, a bare entity
// stands in for it, so the result is not null.
EntityPtr new_damage(const Entity* source, const Entity* target, const Attack& a) {
  EntityPtr d = entity_db.create_entity("damage");
  if (!d) {
    d = std::make_shared<Entity>();
    d->template_name = "damage";
  }
  if (!d->damage) d->damage.emplace();
  Damage& r = *d->damage;
  r.source_id = source->id;
  r.target_id = target->id;
  r.pop = a.pop;
  r.pop_chance = a.pop_chance;
  r.pop_conds = a.pop_conds;
  return d;
}

void insert_mod(Store* store, const Entity* source, const Entity* target, const std::string& name) {
  // A modifier whose template cannot be created is skipped, and the blow's damage is unaffected.
  EntityPtr m = entity_db.create_entity(name);
  if (!m) return;
  if (!m->modifier) m->modifier.emplace();
  m->modifier->target_id = target->id;
  m->modifier->source_id = source->id;
  queue_insert(store, m);
}

// The victims of an area blow, in id order: living soldiers with vis and health that the
// attack can see, inside its radius around the hit point, passing its filter.
std::vector<EntityPtr> area_victims(Store* store, Entity* e, Attack* a, Point at) {
  std::vector<EntityPtr> out;
  // An attack without `damage_radius` gets radius 0. The spatial query only narrows down the
  // candidates; the ellipse test below decides on each soldier's own position.
  const double radius = a->damage_radius.value_or(0);
  utils::each_near(utils::IndexKind::Soldiers, store->entities,
                   SpatialIndex::ellipse_area(at, radius), "area victims", [&](const EntityPtr& s) {
                     if (!s->soldier || !s->vis || !is_alive(s) || s->pending_removal) return;
                     if (!utils::vis_pass(s->vis->flags, s->vis->bans, a->vis_flags, a->vis_bans))
                       return;
                     if (!utils::is_inside_ellipse(pos_of(s.get()), at, radius)) return;
                     if (a->fn_filter && !a->fn_filter(e, store, a, s.get())) return;
                     out.push_back(s);
                   });
  return out;
}

// Attack numbers are 1-based, as in the `order` lists: 2 means `attacks[1]`. A number out of range
// gives nullptr, which the selectors skip.
Attack* melee_attack(Entity* e, int idx) {
  if (!e->melee || idx < 1 || idx > static_cast<int>(e->melee->attacks.size())) return nullptr;
  return &e->melee->attacks[static_cast<size_t>(idx - 1)];
}
Attack* ranged_attack(Entity* e, int idx) {
  if (!e->ranged || idx < 1 || idx > static_cast<int>(e->ranged->attacks.size())) return nullptr;
  return &e->ranged->attacks[static_cast<size_t>(idx - 1)];
}

// Carries out a selected melee or area attack (a copy taken at selection: its `ts` is the
// selection time). False when interrupted.
zcore::Co<bool> y_do_melee_attack(Store* store, Entity* e, EntityPtr target, Attack a) {
  play_sound(a.sound, a.sound_args);
  // Facing is settled once, before the first hit. The flip found here is reused for all offsets of
  // the blow, so animation, hit point and effects stay on the same side.
  const utils::FacingAnimation f = facing(e, a.animation.value_or("attack"), pos_of(target.get()));
  start_once_on_animated(store, e, f);
  // The hit point is fixed here from the enemy's position. A target that moves during the wind-up
  // does not drag an area blow along with it.
  const Point hit_point = pos_of(e) + flipped(a.hit_offset.value_or(Point{}), f.flip);
  const bool area = a.type == "area";

  // `hit_times` takes precedence over the single `hit_time`; with neither there is one hit at
  // offset 0. All times count from `a.ts`, not from the previous hit, so the list has to be in
  // ascending order to keep its spacing.
  std::vector<double> times =
      a.hit_times ? *a.hit_times : std::vector<double>{a.hit_time.value_or(0)};
  bool first = true;
  for (double h : times) {
    bool dodged = false;
    // The target gets its chance to dodge before each hit, provided the attack has a `dodge_time`
    // and the target a `dodge`. The target's `time_before_hit` wins over the attack's own time:
    // for a hit at 0.6 and a lead of 0.2 the dodge is asked for 0.4 seconds after selection. The
    // wait below then covers the remaining 0.2.
    if (a.dodge_time && target->dodge) {
      const double at =
          target->dodge->time_before_hit ? h - *target->dodge->time_before_hit : *a.dodge_time;
      bool broken = co_await y_wait_until(store, a.ts, at, [e, &a] { return blow_broken(e, a); });
      if (broken) co_return false;
      dodged = unit_dodges(store, target.get(), false, &a, e);
    }
    bool broken = co_await y_wait_until(store, a.ts, h, [e, &a] { return blow_broken(e, a); });
    if (broken) co_return false;
    play_sound(a.sound_hit, a.sound_hit_args);

    if (!area) {
      // The blocker list is read again at the moment of the hit, because the soldier may have left
      // during the wind-up. In that case neither damage nor modifier is applied, though the hit
      // sound and effects still play.
      if (!dodged && in_blockers(e, target->id)) {
        EntityPtr d = new_damage(e, target.get(), a);
        Damage& r = *d->damage;
        r.track_kills = static_cast<bool>(e->track_kills);
        r.track_damage = a.track_damage;
        bool queued = false;
        // An instakill carries no rolled value. An attack with neither `instakill` nor
        // `damage_min` queues no damage at all but still applies its modifier, which allows blows
        // that only place an effect.
        if (a.instakill) {
          r.damage_type = DAMAGE_INSTAKILL;
          queued = true;
        } else if (a.damage_min.is_set()) {
          if (a.damage_type) r.damage_type = *a.damage_type;
          r.value = blow_value(e, a);
          queued = true;
        }
        if (queued) queue_damage(store, d);
        if (a.mod) insert_mod(store, e, target.get(), *a.mod);
      }
    } else {
      int j = 0;
      for (const EntityPtr& v : area_victims(store, e, &a, hit_point)) {
        // A victim is counted before the dodge test, so a target that dodged still uses up one of
        // the `count` places. With a count of 3 and the dodging target second in order, the first
        // and third victims are hit and the fourth is not.
        ++j;
        if (a.count && j > *a.count) break;
        if (dodged && v == target) continue;
        EntityPtr d = new_damage(e, v.get(), a);
        if (a.damage_type) d->damage->damage_type = *a.damage_type;
        // Damage is rolled anew for each victim, so one area blow can deal different amounts.
        d->damage->value = blow_value(e, a);
        queue_damage(store, d);
        if (a.mod) insert_mod(store, e, v.get(), *a.mod);
      }
    }

    // With `hit_fx_once` the effect appears on the first hit only; `hit_decal` below is placed on
    // every hit.
    if (a.hit_fx && (!a.hit_fx_once || first)) {
      const Point at = hit_point + flipped(a.hit_fx_offset.value_or(Point{}), f.flip);
      insert_sprite(store, *a.hit_fx, at,
                    a.hit_fx_flip ? std::optional<bool>(f.flip) : std::nullopt);
    }
    if (a.hit_decal) insert_sprite(store, *a.hit_decal, hit_point);
    first = false;
  }

  // The last hit does not end the attack. An interruption in the rest of the animation still
  // returns false, although the damage is already queued, and the idle animation is then left for
  // the caller's next pass to start.
  bool broken = co_await y_wait_animation(e, [e, &a] { return blow_broken(e, a); });
  if (broken) co_return false;
  idle_loop(store, e);
  co_return true;
}

// A bullet of the attack from the enemy toward the target, not yet queued; nullptr (logged by
// the entity database) for a missing template.
EntityPtr make_bullet(Entity* e, const Entity* target, const Attack& a,
                      const utils::FacingAnimation& f, bool aim_hit_offset) {
  if (!a.bullet) return nullptr;
  EntityPtr b = entity_db.create_entity(*a.bullet);
  if (!b) return nullptr;
  Point offset;
  // Start offsets are listed by facing angle. The 1-based index is clamped to the list: with three
  // offsets, index 5 takes the third and index 0 the first. Without a list the bullet starts at
  // the enemy's position.
  if (a.bullet_start_offset && !a.bullet_start_offset->empty()) {
    const auto& list = *a.bullet_start_offset;
    const size_t k = std::min(list.size(), static_cast<size_t>(std::max(1, f.index))) - 1;
    offset = list[k];
  }
  const Point from = pos_of(e) + flipped(offset, f.flip);
  if (!b->pos) b->pos.emplace();
  *b->pos = from;
  if (!b->bullet) b->bullet.emplace();
  Bullet& bl = *b->bullet;
  bl.from = from;
  // The destination is the target's position at this moment; `target_id` is stored as well, so the
  // bullet also knows whom it was meant for.
  Point to = pos_of(target);
  if (aim_hit_offset && target->unit) to = to + target->unit->hit_offset;
  bl.to = to;
  bl.target_id = target->id;
  if (a.damage_factor) bl.damage_factor = *a.damage_factor;
  return b;
}

}  // namespace

// ---- the cycle ------------------------------------------------------------------------------

zcore::Co<bool> y_enemy_mixed_walk_melee_ranged(Store* store, Entity* e, bool ignore_soldiers,
                                                EnemyBreakFn walk_break, EnemyBreakFn melee_break,
                                                EnemyBreakFn ranged_break) {
  // A caller that gives only a melee break has it applied to the ranged loop too.
  if (!ranged_break) ranged_break = melee_break;
  WalkResult walked = co_await y_enemy_walk_until_blocked(store, e, ignore_soldiers, walk_break);
  // False tells the calling script that the walk or the fight was cut short and that it should
  // begin its next pass, where death and stun are examined.
  if (!walked.ok) co_return false;
  if (walked.blocker) {
    bool arrived = co_await y_wait_for_blocker(store, e, walked.blocker);
    if (!arrived) co_return false;
    // The attack selector returns true without yielding when nothing is ready, so the yield at the
    // end of the loop body is what lets time advance. Without it an enemy waiting for its cooldown
    // would spin forever within one tick.
    while (can_melee_blocker(store, e, walked.blocker) && !(melee_break && melee_break(store, e))) {
      bool done = co_await y_enemy_melee_attacks(store, e, walked.blocker);
      if (!done) co_return false;
      co_await zcore::yield();
    }
  } else if (walked.ranged_target) {
    // Shooting goes on only while nobody blocks the enemy. Once a blocker appears, the loop ends
    // after the current attack with true, and the next walk can find that blocker and start the
    // melee.
    while (can_range_soldier(store, e, walked.ranged_target) && e->enemy &&
           e->enemy->blockers.empty() && !(ranged_break && ranged_break(store, e))) {
      bool done = co_await y_enemy_range_attacks(store, e, walked.ranged_target);
      if (!done) co_return false;
      co_await zcore::yield();
    }
  }
  co_return true;
}

// ---- melee ----------------------------------------------------------------------------------

zcore::Co<bool> y_enemy_melee_attacks(Store* store, Entity* e, EntityPtr target) {
  // Having nothing to attack with is not an interruption, hence true. The same holds at the end,
  // when no attack in the list was ready.
  if (!e->melee || !target) co_return true;
  const std::vector<int> order = e->melee->order;
  // `order` is the priority: the first attack that passes every test is performed and ends the
  // call, so at most one attack is made per call.
  for (int idx : order) {
    Attack* a = melee_attack(e, idx);
    if (!a) continue;
    double cooldown = a->cooldown.value();
    if (a->shared_cooldown) {
      if (e->melee->cooldown) {
        cooldown = *e->melee->cooldown;
      } else {
        logger().error("(%s) %s shares a melee cooldown it does not have", e->id, e->template_name);
      }
    }
    if (a->disabled || !elapsed(store, *a, cooldown)) continue;
    if (!utils::vis_pass(flags_of(target.get()), bans_of(target.get()), a->vis_flags,
                         a->vis_bans)) {
      continue;
    }
    if (a->fn_can && !a->fn_can(e, store, a, target.get())) continue;
    // The stamp is set before the chance roll, so a failed roll costs this attack its full
    // cooldown. With a chance of 0.25 and a cooldown of 2 it is not rolled again until 2 seconds
    // later. The loop moves on, and a later attack can still be chosen in the same tick.
    a->ts = store->tick_ts;
    if (zcore::random() >= a->chance.value_or(1)) continue;

    // Every other attack with a shared cooldown restarts with this one, whether or not the chosen
    // attack shares it. This happens only after a successful roll, so a failed one leaves the
    // others ready.
    for (Attack& other : e->melee->attacks) {
      if (&other != a && other.shared_cooldown) other.ts = a->ts;
    }
    logger().paranoid("attack %i selected for entity %s", idx, e->template_name);
    bool done = co_await y_do_melee_attack(store, e, target, *a);
    co_return done;
  }
  co_return true;
}

// ---- ranged ---------------------------------------------------------------------------------

zcore::Co<bool> y_enemy_range_attacks(Store* store, Entity* e, EntityPtr target) {
  if (!e->ranged || !target) co_return true;
  const std::vector<int> order = e->ranged->order;
  for (int idx : order) {
    Attack* a = ranged_attack(e, idx);
    if (!a) continue;
    // The common ranged cooldown applies only when it exists and the attack shares it; otherwise
    // the attack's own is used.
    const double cooldown =
        e->ranged->cooldown && a->shared_cooldown ? *e->ranged->cooldown : a->cooldown.value();
    if (a->disabled || !elapsed(store, *a, cooldown)) continue;
    if (!utils::vis_pass(flags_of(target.get()), bans_of(target.get()), a->vis_flags,
                         a->vis_bans)) {
      continue;
    }
    // Such an attack waits for the first sprite's `sync_flag`. The test comes before the stamp, so
    // waiting for the flag costs no cooldown.
    if (a->sync_animation &&
        !(e->render && !e->render->sprites.empty() && e->render->sprites.front().sync_flag)) {
      continue;
    }
    a->ts = store->tick_ts;
    if (zcore::random() >= a->chance.value_or(1)) continue;

    for (Attack& other : e->ranged->attacks) {
      if (&other != a && other.shared_cooldown) other.ts = a->ts;
    }
    // An attack with `loops` goes to the series version, whose result means that a shot moment was
    // reached, not that the series ran to its end.
    if (a->loops) {
      bool fired = co_await y_enemy_do_loopable_ranged_attack(store, e, target, *a);
      co_return fired;
    }
    bool done = co_await y_enemy_do_ranged_attack(store, e, target, *a);
    co_return done;
  }
  co_return true;
}

zcore::Co<bool> y_enemy_do_ranged_attack(Store* store, Entity* e, EntityPtr target, Attack a) {
  if (!target) co_return true;
  const utils::FacingAnimation f = facing(e, a.animation.value_or("shoot"), pos_of(target.get()));
  start_once_on_animated(store, e, f);
  bool broken = co_await y_wait_until(store, a.ts, a.shoot_time.value_or(0),
                                      [e, &a] { return shot_broken(e, a); });
  if (broken) co_return false;

  // The target's visibility is tested again because it may have changed since selection. If it
  // fails, no bullet leaves, but the animation plays on and the attack still counts as done.
  if (utils::vis_pass(flags_of(target.get()), bans_of(target.get()), a.vis_flags, a.vis_bans)) {
    if (EntityPtr b = make_bullet(e, target.get(), a, f, !a.ignore_hit_offset)) {
      queue_insert(store, b);
    }
  }
  broken = co_await y_wait_animation(e, [e, &a] { return shot_broken(e, a); });
  if (broken) co_return false;
  idle_loop(store, e);
  co_return true;
}

zcore::Co<bool> y_enemy_do_loopable_ranged_attack(Store* store, Entity* e, EntityPtr target,
                                                  Attack a) {
  if (!target) co_return false;
  const std::vector<std::string> names = a.animations.value_or(std::vector<std::string>{});
  // The names are used by position: 0 opens the series, 1 is repeated for each loop, 2 closes it.
  // A missing entry falls back to "idle".
  auto name = [&names](size_t k) { return k < names.size() ? names[k] : std::string("idle"); };
  play_sound(a.sound, a.sound_args);
  utils::FacingAnimation f = facing(e, name(0), pos_of(target.get()));
  co_await utils::y_animation_play(e, f.name, f.flip, store->tick_ts, 1);

  bool fired = false;
  bool dead = false;
  const std::vector<double> times =
      a.shoot_times ? *a.shoot_times : std::vector<double>{a.shoot_time.value_or(0)};
  for (int loop = 1; loop <= a.loops.value_or(1) && !dead; ++loop) {
    // The facing is taken anew in each loop, so a long series turns with a moving target.
    f = facing(e, name(1), pos_of(target.get()));
    start_once_on_animated(store, e, f);
    // Shot times count from the start of this loop's animation and not from `a.ts`, since the
    // opening animation and earlier loops have already used up time.
    const double start = utils::get_animation_ts(e).value_or(store->tick_ts);
    bool stop = false;
    for (double s : times) {
      stop = co_await y_wait_until(store, start, s, [e, &a] { return shot_broken(e, a); });
      if (stop) break;
      if (EntityPtr b = make_bullet(e, target.get(), a, f, true)) {
        b->bullet->source_id = e->id;
        queue_insert(store, b);
      }
      fired = true;
    }
    if (!stop) stop = co_await y_wait_animation(e, [e, &a] { return shot_broken(e, a); });
    // A stun or death ends all remaining loops, not just the current one. The two are told apart
    // here because only death skips the closing animation.
    if (stop) {
      dead = is_dead(e);
      break;
    }
  }
  if (!dead) {
    // The end of the series, also after a stun; only death skips it.
    f = facing(e, name(2), pos_of(target.get()));
    start_once_on_animated(store, e, f);
    bool died = co_await y_wait_animation(e, [e] { return is_dead(e); });
    (void)died;
  }
  co_return fired;
}

// ---- stun -----------------------------------------------------------------------------------

zcore::Co<void> y_enemy_stun(Store* store, Entity* e) {
  std::optional<bool> flip;
  // The enemy is flipped when its destination lies to the left; otherwise no flip is requested.
  if (e->motion && e->pos && e->motion->dest.x < e->pos->x) flip = true;
  utils::animation_start(e, "idle", flip, store->tick_ts, utils::Loop(true));
  // Covers a single tick, so the caller has to call it again for as long as the stun lasts.
  co_await zcore::yield();
}

// ---- taunts ---------------------------------------------------------------------------------

zcore::Co<EntityPtr> y_show_taunt_set(Store* store, Taunts taunts, std::string set_name,
                                      std::optional<int> index, std::optional<Point> pos,
                                      std::optional<double> duration, bool wait,
                                      std::optional<std::string> decal) {
  auto it = taunts.sets.find(set_name);
  if (it == taunts.sets.end()) {
    logger().error("no taunt set named %s", set_name);
    co_return nullptr;
  }
  // `taunts` is passed by value and lives in the coroutine, so this reference stays valid across
  // the wait below.
  const TauntSet& set = it->second;
  int idx = 0;
  if (index) {
    idx = *index;
  } else if (set.idxs && !set.idxs->empty()) {
    // An explicit index wins, then a random entry of `idxs`, then a draw between `start_idx` and
    // `end_idx`. The draw for the list is 1-based, hence the - 1.
    idx = (*set.idxs)[static_cast<size_t>(zcore::random(static_cast<int>(set.idxs->size())) - 1)];
  } else {
    idx = zcore::random(set.start_idx, set.end_idx);
  }
  const double shown_for = duration.value_or(taunts.duration);
  // The most specific setting wins: the caller's argument, then the set's, then the one common to
  // all sets. Offset and decal are chosen the same way, except that the caller cannot pass an
  // offset.
  const Point at = pos ? *pos : set.pos ? *set.pos : taunts.pos.value_or(Point{});
  const Point offset = set.offset.value_or(taunts.offset);
  const std::string name = decal            ? *decal
                           : set.decal_name ? *set.decal_name
                                            : taunts.decal_name.value_or("");
  EntityPtr bubble = name.empty() ? nullptr : entity_db.create_entity(name);
  if (!bubble) {
    logger().error("taunt set %s has no decal to show", set_name);
    co_return nullptr;
  }
  // A format from content that does not fit the index shows the format itself, never crashes.
  const std::string key = zcore::try_format_values(set.format.value_or(""), {zcore::Value(idx)})
                              .value_or(set.format.value_or(""));
  if (bubble->texts && !bubble->texts->list.empty())
    bubble->texts->list.front().text = i18n::_(key);
  if (!bubble->pos) bubble->pos.emplace();
  *bubble->pos = at + offset;
  if (!bubble->tween) bubble->tween.emplace();
  bubble->tween->ts = store->tick_ts;
  bubble->ensure<TauntBubble>().start_ts = store->tick_ts;
  bubble->duration = shown_for;
  queue_insert(store, bubble);
  // Without `wait` the call returns in the same tick, with the bubble queued and its `duration`
  // already set.
  if (wait) {
    bool broken = co_await utils::y_wait(store, shown_for);
    (void)broken;
  }
  co_return bubble;
}

// ---- spawners -------------------------------------------------------------------------------

namespace {

// One spawn of a spawner's round, placed, configured and queued; nullptr when its template is
// missing (logged by the entity database).
EntityPtr spawn_one(Store* store, Entity* spawner, Spawner& sp) {
  EntityPtr s = entity_db.create_entity(sp.entity);
  if (!s) return nullptr;
  const int pi = sp.pi.value_or(1);
  if (!s->nav_path) s->nav_path.emplace();
  s->nav_path->pi = pi;
  int spi = 1;
  const std::vector<int>& allowed = sp.allowed_subpaths;
  if (!allowed.empty()) {
    const int n = static_cast<int>(allowed.size());
    // Without `random_subpath` the spawns take the allowed subpaths in turn. With three entries, a
    // last slot of 2 leads to 3, and 3 wraps round to 1. The slot is kept in the spawner, so the
    // next spawn continues from it.
    if (sp.random_subpath) {
      spi = allowed[static_cast<size_t>(zcore::random(n) - 1)];
    } else {
      // Floored modulo, as the rule writes it; the slot numbers are 1-based.
      sp._last_subpath = ((sp._last_subpath.value_or(0) % n) + n) % n + 1;
      spi = allowed[static_cast<size_t>(*sp._last_subpath - 1)];
    }
  }
  s->nav_path->spi = spi;

  std::optional<Point> waypoint;
  if (sp.forced_waypoint_offset) {
    waypoint = pos_of(spawner) + *sp.forced_waypoint_offset;
  } else if (sp.forced_waypoint) {
    waypoint = *sp.forced_waypoint;
  }
  if (waypoint) {
    // A waypoint given by the spawner is matched to the nearest node on the path or those
    // connected to it, on the chosen subpath. The spawn may therefore end up on a different path
    // than `sp.pi`. If no node is found, it keeps `pi` and its node index is not set here.
    const std::vector<int> chain = path_db.get_connected_paths(pi);
    const std::vector<int> subpaths(1, spi);
    const std::vector<PathDb::NearestNode> near =
        path_db.nearest_nodes(waypoint->x, waypoint->y, &chain, subpaths, true);
    if (near.empty()) {
      logger().error("(%s) could not find point to spawn near %s,%s", spawner->id, waypoint->x,
                     waypoint->y);
    } else {
      s->nav_path->pi = near.front().pi;
      s->nav_path->ni = near.front().ni + sp.node_offset;
    }
  } else {
    // With no waypoint given, the spawn's own starting node becomes its waypoint, so it first
    // walks from the spawner to the path and only then follows it.
    s->nav_path->ni = sp.ni.value_or(1) + sp.node_offset;
    waypoint = path_db.node_pos(s->nav_path->pi, spi, s->nav_path->ni);
  }
  if (!s->motion) s->motion.emplace();
  s->motion->forced_waypoint = waypoint;

  if (!s->pos) s->pos.emplace();
  *s->pos = pos_of(spawner) + sp.pos_offset;
  if (s->render && !s->render->sprites.empty()) {
    s->render->sprites.front().name = sp.initial_spawn_animation;
  }
  if (s->unit) s->unit->spawner_id = spawner->id;
  // The patch comes after the fields above and can override them. If it fails, the error is logged
  // and the spawn is queued all the same.
  if (sp.patch_props.value.is_table()) {
    std::string err;
    if (!refl::cursor(s.get()).ops->set(s.get(), sp.patch_props.value, &err)) {
      logger().error("(%s) spawner could not patch its spawn: %s", spawner->id, err);
    }
  }
  queue_insert(store, s);
  return s;
}

}  // namespace

zcore::Co<SpawnResult> y_spawner_spawn(Store* store, Entity* spawner) {
  SpawnResult result;
  if (!spawner->spawner) {
    logger().error("(%s) %s has no spawner to spawn with", spawner->id, spawner->template_name);
    co_return result;
  }
  // Held so that a script replacing the component cannot pull it away mid-round.
  const std::shared_ptr<Spawner> keep = spawner->spawner.shared();
  // Only a spawner that has not spawned yet gets a random starting slot. Later rounds go on from
  // the slot last used.
  if (!keep->_last_subpath) keep->_last_subpath = zcore::random(1, 3);
  for (int i = 1; i <= keep->count; ++i) {
    // The flag is read before each spawn and again throughout the wait, so an interruption stops
    // the round between spawns. The spawns already queued remain and are returned in the result.
    if (keep->interrupt) {
      result.interrupted = true;
      co_return result;
    }
    // A missing template adds nothing to the result, but its turn and waiting time still pass.
    if (EntityPtr s = spawn_one(store, spawner, *keep)) result.spawns.push_back(s);
    // A named function and a plain pointer: the compiler mishandles owning temporaries in an
    // awaited call.
    Spawner* sp = keep.get();
    const utils::BreakFn interrupted = [sp](Store*, double) { return sp->interrupt; };
    // The wait also follows the last spawn: with a count of 3 and a cycle of 0.5 the spawns come
    // at 0, 0.5 and 1 second, and the round ends at about 1.5.
    bool stopped = co_await utils::y_wait(store, sp->cycle_time, interrupted);
    if (stopped) {
      result.interrupted = true;
      co_return result;
    }
  }
  co_return result;
}

}  // namespace script_utils
