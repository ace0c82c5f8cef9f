// script_utils: soldier and hero attacks: melee blocking and blows, ranged shots and volleys,
// timed actions and timed spell attacks.
#include "all/script_utils_soldier_attack.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_targets_scan.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace script_utils {

namespace {

using utils::in_blockers;
using utils::in_store;
using utils::is_alive;
using utils::is_dead;
using utils::is_dodging;
using utils::is_stunned;
using utils::pos_of;

double now(const Store* store) {
  return store->tick_ts;
}
bool rally_pending(const Entity* e) {
  return e->nav_rally && e->nav_rally->new_;
}
// Asks the soldier's side of the block, by id. in_blockers asks the enemy's side, and the two are
// tested separately in this code.
bool blocks(const Entity* soldier, const Entity* enemy) {
  return soldier->soldier && soldier->soldier->target_id &&
         *soldier->soldier->target_id == enemy->id;
}
bool walkable_under(const Entity* e) {
  const Point p = pos_of(e);
  return (grid_db.cell_type(p.x, p.y).value & TERRAIN_NOWALK) == 0;
}

void queue_sound(const std::optional<std::string>& id, const DeepValue* args = nullptr) {
  if (!id || id->empty()) return;
  const sound::SoundOptions options =
      sound::SoundOptions::from_value(args ? args->value : zcore::Value());
  sound_db.queue(*id, options);
}
void stop_sound(const std::optional<std::string>& id) {
  if (id && !id->empty()) sound_db.stop(*id);
}

// A whole number drawn uniformly from the attack's bounds, inclusive.
double draw_whole(const Attack& a) {
  // Bounds are floored first: 2.7 to 5.9 draws from 2 to 5. If the upper bound lies below the
  // lower one, the lower one is the result.
  const int lo = static_cast<int>(std::floor(a.damage_min.value()));
  const int hi = static_cast<int>(std::floor(a.damage_max.value()));
  return zcore::random(lo, std::max(lo, hi));
}

// The facing variant of an animation toward a point; the name itself when the sprite has no
// directional set.
utils::FacingAnimation facing(Entity* e, std::string_view name, Point p) {
  std::optional<utils::FacingAnimation> f = utils::animation_name_facing_point(e, name, p);
  // The fallback is unflipped and has index 1, so a shot made with it uses the first entry of the
  // bullet start offsets.
  return f ? *f : utils::FacingAnimation{std::string(name), false, 1};
}

// Starts the animation once (not looping) facing the point, on sprite group `group` or on the
// whole entity; gives the choice made.
utils::FacingAnimation start_once_facing(Store* store, Entity* e, std::string_view name, Point p,
                                         const std::optional<std::string>& group = std::nullopt) {
  utils::FacingAnimation f = facing(e, name, p);
  if (group) {
    utils::animation_start_group(e, f.name, f.flip, now(store), utils::Loop(false), *group);
  } else {
    utils::animation_start(e, f.name, f.flip, now(store), utils::Loop(false));
  }
  return f;
}

// An offset given for a right-facing sprite, turned over for a flipped one.
Point flipped(Point offset, bool flip) {
  return Point{flip ? -offset.x : offset.x, offset.y};
}

// Entry `index` (from 1) of a list of offsets; none past its end.
Point offset_at(const std::optional<std::vector<Point>>& list, int index) {
  if (!list || index < 1 || index > static_cast<int>(list->size())) return Point{};
  return (*list)[static_cast<size_t>(index - 1)];
}

// Gives the entity a position record if its template has none, then writes x and y only.
void set_pos(Entity& e, Point p) {
  if (!e.pos) e.pos.emplace();
  e.pos->x = p.x;
  e.pos->y = p.y;
}

// The experience of one use of a hero skill, queued on the hero (nothing for a soldier that is
// not a hero or a skill it lacks).
void queue_skill_xp(Entity* soldier, const std::optional<std::string>& skill_name) {
  if (!skill_name || !soldier->hero) return;
  auto it = soldier->hero->skills.find(*skill_name);
  if (it != soldier->hero->skills.end()) hero_gain_xp_from_skill(soldier, it->second);
}

// A modifier of the template on the target from the soldier, queued; null (logged by the
// entity database) for an unknown template.
EntityPtr attach_mod(Store* store, const std::string& name, const Entity* target,
                     const Entity* source, std::optional<int> level,
                     std::optional<int> target_idx = std::nullopt) {
  EntityPtr m = entity_db.create_entity(name);
  if (!m) return nullptr;
  if (!m->modifier) m->modifier.emplace();
  Modifier& mod = *m->modifier;
  mod.ts = now(store);
  mod.target_id = target->id;
  mod.source_id = source->id;
  // Without a level from the attack, the level the modifier already has stays in place.
  if (level) mod.level = *level;
  if (target_idx) mod.target_idx = target_idx;
  queue_insert(store, m);
  return m;
}

// A damage record from a melee or area blow, with the marks every blow carries.
EntityPtr blow_damage(const Entity* soldier, const Entity* target, const Attack& a,
                      bool with_tracking) {
  EntityPtr e = entity_db.create_entity("damage");
  // Falls back to a bare entity, so the result is never null and callers can use d->damage without
  // a test.
  if (!e) {
    e = std::make_shared<Entity>();
    e->template_name = "damage";
  }
  if (!e->damage) e->damage.emplace();
  Damage& d = *e->damage;
  d.source_id = soldier->id;
  d.target_id = target->id;
  // An attack without a damage type leaves the record's own type standing.
  if (a.damage_type) d.damage_type = *a.damage_type;
  d.xp_gain_factor = a.xp_gain_factor;
  d.xp_dest_id = a.xp_dest_id;
  d.pop = a.pop;
  d.pop_chance = a.pop_chance;
  d.pop_conds = a.pop_conds;
  if (with_tracking) {
    d.track_kills = static_cast<bool>(soldier->track_kills);
    d.track_damage = a.track_damage;
  }
  return e;
}

// The single-target blow's type and value: an instant kill, the attack's own function, or
// the soldier's damage factor times a whole number from the range, rounded up.
void set_single_value(Store* store, Entity* soldier, Entity* target, Attack* a, Damage& d) {
  // An instant kill sets only the type and ends here. The attack's own function comes next, and
  // its result is taken as it is, neither scaled by the damage factor nor rounded.
  if (a->instakill) {
    d.damage_type = DAMAGE_INSTAKILL;
    return;
  }
  if (a->fn_damage) {
    d.value = a->fn_damage(soldier, store, a, target);
    return;
  }
  const double factor = soldier->unit ? soldier->unit->damage_factor : 1;
  // Drawn whole, then scaled, then rounded up: a draw of 5 with factor 1.5 gives 7.5, so 8.
  d.value = std::ceil(factor * draw_whole(*a));
}

bool no_damage(const Attack& a) {
  return a.damage_type && *a.damage_type == DAMAGE_NONE;
}

// Every timer a blow restarts, from the attack's start t0.
void restart_melee_timers(Entity* soldier, Attack* a, double t0) {
  // Cooldowns run from the start of the attack, not from the hit. With a cooldown of 1 and the hit
  // at 0.4, the attack is due again about 0.6 seconds after the hit.
  a->ts = t0;
  if (!soldier->melee) return;
  Melee& m = *soldier->melee;
  // Another attack is held back when both share the common cooldown or both name the same group.
  // Attacks outside these keep their own clocks, so they can follow at once.
  for (Attack& o : m.attacks) {
    if (&o == a) continue;
    if (a->shared_cooldown && o.shared_cooldown) o.ts = t0;
    if (a->cooldown_group && o.cooldown_group && *o.cooldown_group == *a->cooldown_group) {
      o.ts = t0;
    }
  }
  if (a->forced_cooldown) m.forced_ts = t0;
}

Point hit_point(const Entity* soldier, const Attack& a, bool flip) {
  return pos_of(soldier) + flipped(a.hit_offset.value_or(Point{}), flip);
}

void hit_effects(Store* store, const Attack& a, Point at) {
  if (a.hit_fx) insert_sprite(store, *a.hit_fx, at);
  if (a.hit_decal) insert_sprite(store, *a.hit_decal, at);
}

void emit_attack_signal(Entity* soldier, Attack* a) {
  if (a->signal.is_nil()) return;
  signals::emit(SGN_SOLDIER_ATTACK, soldier, a, a->signal.value);
}

// The living enemies an area blow at `at` reaches, nearest first with a count (only that
// many), in id order otherwise.
std::vector<EntityPtr> area_targets(const Store* store, const Attack& a, Point at, bool use_count) {
  // Without settings of its own the attack counts as an area effect and passes over flying
  // enemies.
  const uint32_t flags = a.damage_flags.value_or(F_AREA);
  const uint32_t bans = a.damage_bans.value_or(F_FLYING);
  const double radius = a.damage_radius.value_or(0);
  std::vector<EntityPtr> out;
  // The index supplies candidates around the point; each is still tested for life, flags and the
  // ellipse before it counts.
  utils::each_near(utils::IndexKind::Enemies, store->entities,
                   SpatialIndex::ellipse_area(at, radius), "area targets", [&](const EntityPtr& e) {
                     if (!e->enemy || !e->vis || !is_alive(e)) return;
                     if (!utils::vis_pass(e->vis->flags, e->vis->bans, flags, bans)) return;
                     if (!utils::is_inside_ellipse(pos_of(e.get()), at, radius)) return;
                     out.push_back(e);
                   });
  // Nearest means straight-line distance here, although membership was decided by the ellipse.
  // With a count of 2 and five enemies inside, the two closest stay; equal distances keep their
  // earlier order, and a negative count leaves none.
  if (use_count && a.count) {
    std::stable_sort(out.begin(), out.end(), [&](const EntityPtr& x, const EntityPtr& y) {
      const Point px = pos_of(x.get()), py = pos_of(y.get());
      return zcore::V::dist2(px.x, px.y, at.x, at.y) < zcore::V::dist2(py.x, py.y, at.x, at.y);
    });
    if (static_cast<int>(out.size()) > *a.count)
      out.resize(static_cast<size_t>(std::max(0, *a.count)));
  }
  return out;
}

// A pickpocket's try at the enemy's gold bag.
void pickpocket_step(Store* store, Entity* soldier, Entity* target) {
  if (!soldier->pickpocket) return;
  const Pickpocket& p = *soldier->pickpocket;
  // A try tied to a power needs that power at level 1 or more. Without a power name only the
  // chance below decides.
  if (p.power_name) {
    if (!soldier->powers) return;
    auto it = soldier->powers->find(*p.power_name);
    if (it == soldier->powers->end() || it->second.level <= 0) return;
  }
  if (!(zcore::random() < p.chance)) return;
  if (!target->enemy || target->enemy->gold_bag <= 0) return;
  const int bag = target->enemy->gold_bag;
  const double u = utils::frandom(p.steal_min, p.steal_max);
  // Rounded to the nearest coin and limited to what the bag holds: a draw of 4.6 rounds to 5, but
  // a bag of 3 yields 3. A result of 0 makes no sound and raises no signal.
  const int q = std::clamp(static_cast<int>(std::floor(0.5 + u)), 0, bag);
  if (q > 0) {
    queue_sound(p.sound);
    signals::emit(SGN_SOLDIER_PICKPOCKET, soldier, q);
  }
  target->enemy->gold_bag -= q;
  store->player_gold += q;
  // The effect marks the try, so it appears even when nothing was taken.
  if (p.fx) insert_sprite(store, *p.fx, pos_of(target));
}

// Waits until the first sprite's animation has finished (false) or `stop` holds (true).
template <class Stop>
zcore::Co<bool> animation_wait_until(Entity* e, Stop stop,
                                     std::optional<std::string> group = std::nullopt) {
  while (true) {
    // The end of the animation is asked first: if it finishes in the same tick as the stop
    // condition comes true, the wait counts as finished. Neither result needs a suspension if it
    // holds at once.
    if (utils::animation_finished_group(e, group)) co_return false;
    if (stop()) co_return true;
    co_await zcore::yield();
  }
}

// Starts a single blow: its animation once facing the enemy, and its swing's sound.
utils::FacingAnimation start_blow(Store* store, Entity* soldier, const Entity* enemy,
                                  const Attack& attack) {
  // The facing is returned because the hit point is worked out later with the flip chosen here,
  // not with a new one.
  const utils::FacingAnimation f =
      start_once_facing(store, soldier, attack.animation.value_or("attack"), pos_of(enemy));
  queue_sound(attack.sound, &attack.sound_args);
  return f;
}

// A blow is called off by the soldier's death, a stun, a visible dodge or a rally order; a
// blow that ignores rally changes sits the last one out, unless `rally_always`.
bool blow_called_off(const Entity* soldier, const Attack& attack, bool rally_always) {
  return is_dead(soldier) || is_stunned(soldier) || is_dodging(soldier) ||
         (rally_pending(soldier) && (rally_always || !attack.ignore_rally_change));
}

// What every hit of a blow does first: the hit sound, and the timers the blow restarts from
// the attack's start t0.
void blow_hit_step(Entity* soldier, Attack* attack, double t0) {
  // Looped attacks pass through here at each hit with the same t0, so later hits write the same
  // stamp again and do not lengthen the cooldown.
  queue_sound(attack->sound_hit, &attack->sound_hit_args);
  restart_melee_timers(soldier, attack, t0);
}

// The melee search filter: a walkable cell, room for another blocker, and the soldier's own
// test.
struct MeleeFilter {
  Entity* soldier;
  bool operator()(Entity* c, Point) const {
    if (c->pending_removal || is_dead(c)) return false;
    if (c->enemy->max_blockers && !c->enemy->blockers.empty()) return false;
    if (!walkable_under(c)) return false;
    // Asked last, so the soldier's own test sees only living enemies that stand on walkable
    // ground.
    if (soldier->melee && soldier->melee->fn_can_pick && !soldier->melee->fn_can_pick(soldier, c)) {
      return false;
    }
    return true;
  }
};

}  // namespace

// ---- melee ----------------------------------------------------------------------------------

EntityPtr soldier_pick_melee_target(Store* store, Entity* soldier) {
  if (!store || !soldier || !soldier->soldier) return nullptr;
  EntityPtr target;
  // The soldier's rank among its target's blockers (1 for the first); 0 while it blocks none.
  int rank = 0;
  if (soldier->soldier->target_id) {
    // The entity the soldier blocks, looked up once: the tests of a kept block and of its rank
    // below all ask about this same entity.
    EntityPtr blocked = utils::get_blocked(store, *soldier);
    // Rank 0 means the target is gone or does not list this soldier among its blockers. Such a
    // one-sided block is dropped below, and a new target is searched for.
    rank = blocked ? utils::blocker_rank_in(*blocked, soldier->id).value_or(0) : 0;
    if (rank > 0 && utils::block_still_valid(*blocked)) {
      target = blocked;
    } else {
      utils::unblock_target(store, *soldier);
      rank = 0;
    }
  }

  // The search circle sits on the rally centre when there is one. It then stays put while the
  // soldier walks to an enemy, so a chase cannot carry its reach along.
  const Point center = soldier->nav_rally && soldier->nav_rally->center
                           ? *soldier->nav_rally->center
                           : pos_of(soldier);
  const double range = soldier->melee ? soldier->melee->range.value_or(0) : 0;

  if (!target) {
    const MeleeFilter filter{soldier};
    // A hero takes the nearest enemy, any other soldier the foremost one.
    if (soldier->hero) {
      target =
          utils::find_nearest_enemy_if(store->entities, center, 0, range, F_BLOCK, F_CLIFF, filter);
    } else {
      auto found = utils::find_foremost_enemy_if(store->entities, center, 0, range, std::nullopt,
                                                 F_BLOCK, F_CLIFF, filter);
      if (found) target = found->foremost;
    }
  } else if (rank != 1) {
    // Not the main blocker: an enemy nobody blocks is worth more.
    auto free_enemy = [](Entity* c, Point) {
      return c->enemy->blockers.empty() && walkable_under(c);
    };
    auto found = utils::find_foremost_enemy_if(store->entities, center, 0, range, std::nullopt,
                                               F_BLOCK, F_FLYING | F_CLIFF, free_enemy);
    // If nobody is free, the present target stays. A switch is only returned from here;
    // soldier_move_to_slot_step does the blocking.
    if (found) target = found->foremost;
  }
  return target;
}

bool soldier_move_to_slot_step(Store* store, Entity* soldier, const EntityPtr& enemy) {
  if (!store || !soldier || !enemy || !soldier->soldier) return true;
  // Asking for the block does not settle it. target_id is written only once the enemy lists this
  // soldier, so both sides name each other.
  utils::block_enemy(store, *soldier, *enemy);
  if (in_blockers(enemy.get(), soldier->id)) soldier->soldier->target_id = enemy->id;
  const std::optional<utils::SlotPosition> slot = utils::melee_slot_position(*soldier, *enemy);
  // Without a slot the result is true, the same as for walking: the caller must not attack in this
  // pass.
  if (!slot) return true;
  const Point here = pos_of(soldier);
  // The only way to get false, which means the soldier stands exactly in its slot and may strike.
  if (here.x == slot->pos.x && here.y == slot->pos.y) {
    if (soldier->motion) soldier->motion->arrived = true;
    return false;
  }
  utils::set_destination(soldier, slot->pos);
  const utils::FacingAnimation walk = facing(soldier, "walk", slot->pos);
  utils::animation_start(soldier, walk.name, walk.flip, now(store), utils::Loop(true));
  // Arriving swaps the walk for the waiting animation, turned toward the enemy. The result is
  // still true, so the first blow comes in a later pass at the earliest.
  if (utils::walk(soldier, store->tick_length)) {
    const std::string idle = soldier->melee ? soldier->melee->arrived_slot_animation : "idle";
    const utils::FacingAnimation f = facing(soldier, idle, pos_of(enemy.get()));
    utils::animation_start(soldier, f.name, f.flip, now(store), utils::Loop(true));
  }
  return true;
}

Attack* soldier_pick_melee_attack(Store* store, Entity* soldier, const EntityPtr& enemy) {
  if (!store || !soldier || !enemy || !soldier->melee) return nullptr;
  Melee& m = *soldier->melee;
  // A pending counter attack goes before everything else and skips cooldown, flags and chance. The
  // mark is cleared first, so one dodge gives at most one counter attack.
  if (soldier->dodge && soldier->dodge->counter_attack_pending) {
    soldier->dodge->counter_attack_pending = false;
    if (soldier->dodge->counter_attack) {
      // The counter attack is no entry of `attacks`: the record names the target only.
      m.last_attack = LastAttack{enemy->id, std::nullopt};
      return &*soldier->dodge->counter_attack;
    }
  }
  const double t = now(store);
  const int n = static_cast<int>(m.attacks.size());
  // The order holds positions counted from 1. The first attack to pass every test below wins, so
  // its place in the order is its priority.
  for (int idx : m.order) {
    if (idx < 1 || idx > n) continue;
    Attack& a = m.attacks[static_cast<size_t>(idx - 1)];
    if (a.disabled) continue;
    // The common melee cooldown takes the place of the attack's own for attacks that share it:
    // with 1 in common and 2 on the attack, 1 applies.
    const double c = (m.cooldown && a.shared_cooldown) ? *m.cooldown : a.cooldown.value();
    if (!zframe::time_exceeded(t - a.ts, c)) continue;
    // A second clock, shared by the attacks marked forced_cooldown: a blow by one of them delays
    // all of them, even those whose own cooldown is over.
    if (m.forced_cooldown && a.forced_cooldown &&
        !zframe::time_exceeded(t - m.forced_ts, *m.forced_cooldown)) {
      continue;
    }
    if (enemy->vis && !utils::flags_pass(*enemy->vis, a)) continue;
    if (a.fn_can && !a.fn_can(soldier, store, &a, enemy.get())) continue;
    // Such an attack needs an earlier pick against this same enemy, so it cannot open a fight;
    // changing the target blocks it again.
    if (a.not_first && !(m.last_attack && m.last_attack->target_id == enemy->id)) continue;
    const bool lucky = a.fn_chance ? a.fn_chance(soldier, store, &a, enemy.get())
                                   : zcore::random() < a.chance.value_or(1);
    if (!lucky) {
      // A lost draw costs a full cooldown. Without this the draw would be repeated every tick and
      // a small chance would soon succeed.
      a.ts = t;
      continue;
    }
    // Counts the enemies around the soldier, not around the hit point. Too few of them leaves the
    // clock alone, so the attack is considered again in the next pass.
    if (a.min_count && a.type == "area" && a.damage_radius) {
      auto crowd = utils::find_enemies_in_range(store->entities, pos_of(soldier), 0,
                                                *a.damage_radius, a.vis_flags, a.vis_bans);
      const int count = crowd ? static_cast<int>(crowd->size()) : 0;
      if (count < *a.min_count) continue;
    }
    // Remembered on being picked, so a blow that is called off later still counts as the last
    // attack on this enemy.
    m.last_attack = LastAttack{enemy->id, idx};
    return &a;
  }
  return nullptr;
}

zcore::Co<bool> y_soldier_blow_wind_up(Store* store, Entity* soldier, Attack* attack, double t0,
                                       utils::BreakFn wind_up) {
  bool broken = co_await utils::y_wait(store, attack->hit_time.value_or(0), wind_up);
  // A broken wind-up returns before the timers are touched, so the attack is not on cooldown and
  // can be picked again.
  if (broken) {
    stop_sound(attack->sound);
    co_return true;
  }
  blow_hit_step(soldier, attack, t0);
  emit_attack_signal(soldier, attack);
  co_return false;
}

zcore::Co<bool> y_soldier_blow_follow_through(Store* store, Entity* soldier, Attack* attack,
                                              utils::BreakFn stop) {
  // Without a stop function the animation plays to its end. The elapsed time is passed as 0, so a
  // condition that depends on it does not work here.
  const auto stop_now = [store, &stop] { return stop && stop(store, 0); };
  bool stopped = co_await animation_wait_until(soldier, stop_now);
  stop_sound(attack->sound);
  co_return stopped;
}

zcore::Co<bool> y_soldier_do_single_melee_attack(Store* store, Entity* soldier, EntityPtr enemy,
                                                 Attack* attack) {
  if (!store || !soldier || !enemy || !attack) co_return false;
  // Taken before the wind-up, since the cooldowns are dated from this moment.
  const double t0 = now(store);
  const utils::FacingAnimation f = start_blow(store, soldier, enemy.get(), *attack);
  // Tested both in the wind-up and in the follow-through. It holds the attack by pointer, so the
  // soldier's list of attacks must not grow or shrink while the blow runs.
  const utils::BreakFn aborted = [soldier, attack](Store*, double) {
    return blow_called_off(soldier, *attack, false);
  };
  bool broken = co_await y_soldier_blow_wind_up(store, soldier, attack, t0, aborted);
  if (broken) co_return false;

  // Asked only when the hit falls due; a dodge cancels what follows on the enemy, while the
  // cooldown has already restarted.
  const bool dodged = unit_dodges(store, enemy.get(), false, attack, soldier);
  // The enemy may have dropped this soldier from its blockers during the wind-up. The blow then
  // meets nothing: no damage, no modifier, no hit effect.
  if (!dodged && in_blockers(enemy.get(), soldier->id)) {
    // An attack of type DAMAGE_NONE makes no damage record but still brings its modifier and
    // effects.
    if (!no_damage(*attack)) {
      EntityPtr d = blow_damage(soldier, enemy.get(), *attack, true);
      set_single_value(store, soldier, enemy.get(), attack, *d->damage);
      queue_damage(store, d);
    }
    if (attack->mod) attach_mod(store, *attack->mod, enemy.get(), soldier, attack->level);
    hit_effects(store, *attack, hit_point(soldier, *attack, f.flip));
  }
  // Outside the test above, so the soldier may steal even if the enemy dodged.
  pickpocket_step(store, soldier, enemy.get());

  // The hit is already dealt: an interruption now only cuts the animation short, and the result
  // stays true.
  bool stopped = co_await y_soldier_blow_follow_through(store, soldier, attack, aborted);
  (void)stopped;
  co_return true;
}

zcore::Co<bool> y_soldier_do_single_area_attack(Store* store, Entity* soldier, EntityPtr enemy,
                                                Attack* attack) {
  if (!store || !soldier || !enemy || !attack) co_return false;
  const double t0 = now(store);
  const utils::FacingAnimation f = start_blow(store, soldier, enemy.get(), *attack);
  // An area blow is always called off by a rally order.
  const utils::BreakFn aborted = [soldier, attack](Store*, double) {
    return blow_called_off(soldier, *attack, true);
  };
  bool broken = co_await y_soldier_blow_wind_up(store, soldier, attack, t0, aborted);
  if (broken) co_return false;

  // Uses the soldier's position at the moment of the hit with the flip chosen at the start, so the
  // blow lands on the side the animation shows.
  const Point at = hit_point(soldier, *attack, f.flip);
  const std::vector<EntityPtr> targets = area_targets(store, *attack, at, true);
  int i = 0;
  for (const EntityPtr& t : targets) {
    ++i;
    EntityPtr d = blow_damage(soldier, t.get(), *attack, true);
    // Each target gets a draw of its own. Instant kill, the attack's damage function and the
    // unit's damage factor are not applied to area blows.
    d->damage->value = draw_whole(*attack);
    queue_damage(store, d);
    // Targets are numbered from 1 in the order found, so with a count the nearest one gets 1.
    if (attack->mod) attach_mod(store, *attack->mod, t.get(), soldier, attack->level, i);
  }
  if (attack->hit_aura) {
    // The aura is placed at the hit point but names the enemy the blow was aimed at, whether or
    // not the area reached it.
    if (EntityPtr aura = entity_db.create_entity(*attack->hit_aura)) {
      set_pos(*aura, at);
      if (!aura->aura) aura->aura.emplace();
      aura->aura->target_id = enemy->id;
      aura->aura->source_id = soldier->id;
      queue_insert(store, aura);
    }
  }
  hit_effects(store, *attack, at);

  bool stopped = co_await y_soldier_blow_follow_through(store, soldier, attack, aborted);
  (void)stopped;
  co_return true;
}

zcore::Co<bool> y_soldier_do_loopable_melee_attack(Store* store, Entity* soldier, EntityPtr enemy,
                                                   Attack* attack) {
  if (!store || !soldier || !enemy || !attack) co_return false;
  const double t0 = now(store);
  // The names are, in order, the opening, the loop and the ending. A missing or empty opening or
  // ending is skipped; a missing loop name falls back to "attack".
  const std::vector<std::string> names = attack->animations.value_or(std::vector<std::string>{});
  auto anim = [&names](size_t i) -> std::optional<std::string> {
    if (i < names.size() && !names[i].empty()) return names[i];
    return std::nullopt;
  };
  queue_sound(attack->sound, &attack->sound_args);
  if (std::optional<std::string> start = anim(0)) {
    start_once_facing(store, soldier, *start, pos_of(enemy.get()));
    // The wind-up plays out whatever happens.
    co_await utils::y_animation_wait(soldier);
  }

  std::vector<double> hit_times = attack->hit_times.value_or(std::vector<double>{});
  // A single hit_time stands in only when no list is given. A list that is present but empty means
  // loops without hits, and the result is then false.
  if (!attack->hit_times) hit_times.push_back(attack->hit_time.value_or(0));
  const int loops = attack->loops.value_or(1);
  // How the loops ended: all played, cut by a stun (the end still plays), or cut by death, a
  // rally order or a dead target (nothing more plays).
  enum class Exit { Played, Finish, End };
  Exit exit = Exit::Played;
  bool done = false;
  auto enemy_dead = [&enemy] { return is_dead(enemy.get()); };
  for (int i = 1; i <= loops && exit == Exit::Played; ++i) {
    // Asked between loops only, so the loop in progress is completed. interrupt_on_dead_target is
    // the stricter setting: it also breaks the waits for the hits.
    if (attack->interrupt_loop_on_dead_target && enemy_dead()) {
      exit = Exit::End;
      break;
    }
    // Hit times count from the start of their own loop and should ascend: with 0.5 before 0.3, the
    // second hit falls in the same tick as the first.
    const double loop_start = now(store);
    queue_sound(attack->sound_loop, &attack->sound_loop_args);
    const utils::FacingAnimation f =
        start_once_facing(store, soldier, anim(1).value_or("attack"), pos_of(enemy.get()));
    for (double h : hit_times) {
      while (!zframe::time_reached(now(store) - loop_start, h)) {
        // A stun is asked first, so it leads to the ending animation even if the soldier has also
        // died; the wait for that ending then stops at once.
        if (is_stunned(soldier)) {
          exit = Exit::Finish;
        } else if ((attack->interrupt_on_dead_target && enemy_dead()) || is_dead(soldier) ||
                   rally_pending(soldier)) {
          exit = Exit::End;
        }
        if (exit != Exit::Played) break;
        co_await zcore::yield();
      }
      // The break above leaves only the waiting loop; this one drops the remaining hits, and the
      // condition on `exit` then ends the outer loop.
      if (exit != Exit::Played) break;
      blow_hit_step(soldier, attack, t0);
      if (attack->type == "area") {
        const Point at = hit_point(soldier, *attack, f.flip);
        std::vector<EntityPtr> targets = area_targets(store, *attack, at, false);
        // Adds the blocked enemy if the area search passed it over, for instance because of its
        // flags or its distance. The search through the list keeps it from being struck twice.
        if (attack->include_blocked && blocks(soldier, enemy.get()) &&
            std::find(targets.begin(), targets.end(), enemy) == targets.end()) {
          targets.push_back(enemy);
        }
        for (const EntityPtr& t : targets) {
          EntityPtr d = blow_damage(soldier, t.get(), *attack, true);
          d->damage->value = draw_whole(*attack);
          queue_damage(store, d);
          if (attack->mod) attach_mod(store, *attack->mod, t.get(), soldier, attack->level);
        }
        hit_effects(store, *attack, at);
      } else if (blocks(soldier, enemy.get()) && !no_damage(*attack)) {
        EntityPtr d = blow_damage(soldier, enemy.get(), *attack, false);
        set_single_value(store, soldier, enemy.get(), attack, *d->damage);
        queue_damage(store, d);
      }
      // One hit is enough for the attack to count as done, even if a later loop is cut short.
      done = true;
    }
    // The rest of the loop's animation plays out after the last hit. A dead enemy does not cut it,
    // unlike during the waits above.
    while (exit == Exit::Played && !utils::animation_finished(soldier)) {
      if (is_stunned(soldier)) {
        exit = Exit::Finish;
      } else if (is_dead(soldier) || rally_pending(soldier)) {
        exit = Exit::End;
      } else {
        co_await zcore::yield();
      }
    }
  }

  // Raised once for the whole attack, and only when no loop was cut, whereas a single blow raises
  // it at its hit.
  if (exit == Exit::Played) emit_attack_signal(soldier, attack);
  // A stunned soldier gets here too, so the ending brings it out of the loop animation. Death and
  // a rally order can still break the ending off.
  if (exit != Exit::End) {
    queue_sound(attack->sound_end);
    if (std::optional<std::string> end = anim(2)) {
      start_once_facing(store, soldier, *end, pos_of(enemy.get()));
      bool stopped = co_await animation_wait_until(
          soldier, [soldier] { return is_dead(soldier) || rally_pending(soldier); });
      (void)stopped;
    }
  }
  stop_sound(attack->sound);
  co_return done;
}

zcore::Co<AttackStatus> y_soldier_melee_block_and_attacks(Store* store, Entity* soldier) {
  EntityPtr target = soldier_pick_melee_target(store, soldier);
  if (!target) co_return AttackStatus::of(A_NO_TARGET);
  // True covers walking, arriving in this tick and having no slot. In each case the soldier's turn
  // is used up without a blow.
  if (soldier_move_to_slot_step(store, soldier, target)) co_return AttackStatus::broken();
  Attack* attack = soldier_pick_melee_attack(store, soldier, target);
  if (!attack) co_return AttackStatus::of(A_IN_COOLDOWN);
  // Granted when the attack is chosen, so it does not depend on how the blow ends.
  queue_skill_xp(soldier, attack->xp_from_skill);
  bool done = false;
  // Looping is asked before the type: an area attack with loops runs through the looped routine,
  // which handles areas itself.
  if (attack->loops) {
    done = co_await y_soldier_do_loopable_melee_attack(store, soldier, target, attack);
  } else if (attack->type == "area") {
    done = co_await y_soldier_do_single_area_attack(store, soldier, target, attack);
  } else {
    done = co_await y_soldier_do_single_melee_attack(store, soldier, target, attack);
  }
  if (done) co_return AttackStatus::of(A_DONE);
  co_return AttackStatus::broken();
}

// ---- ranged ---------------------------------------------------------------------------------

RangedPick soldier_pick_ranged_target_and_attack(Store* store, Entity* soldier) {
  RangedPick none;
  if (!store || !soldier || !soldier->ranged) return none;
  Ranged& r = *soldier->ranged;
  const double t = now(store);
  const Point origin = pos_of(soldier);
  // An attack tied to the animation may start only while the first sprite's sync_flag is set; in
  // other ticks it is passed over without losing its cooldown.
  const bool synced = soldier->render && !soldier->render->sprites.empty() &&
                      soldier->render->sprites.front().sync_flag;
  EntityPtr awaited;
  const int n = static_cast<int>(r.attacks.size());
  for (int idx : r.order) {
    if (idx < 1 || idx > n) continue;
    Attack& a = r.attacks[static_cast<size_t>(idx - 1)];
    if (a.disabled || (a.sync_animation && !synced)) continue;
    std::optional<double> prediction;
    if (a.node_prediction && *a.node_prediction > 0) prediction = *a.node_prediction;
    utils::TargetFilter filter;
    if (a.filter_fn) {
      const TargetFilterFn fn = a.filter_fn;
      filter = [fn](Entity* c, Point o) { return fn(c, o); };
    }
    // Each attack searches with its own range, flags and filter, so the target can differ from one
    // attack to the next. The search comes before the cooldown test so that an enemy in reach is
    // noticed even while the attack is not ready.
    auto found = utils::find_foremost_enemy(store->entities, origin, a.min_range.value_or(0),
                                            a.max_range.value_or(0), prediction, a.vis_flags,
                                            a.vis_bans, filter, F_FLYING);
    if (!found) continue;
    bool ready = zframe::time_reached(t - a.ts, a.cooldown.value());
    if (ready && r.forced_cooldown)
      ready = zframe::time_reached(t - r.forced_ts, *r.forced_cooldown);
    if (!ready) {
      // Lets the caller tell waiting from having nobody to shoot at: a target without an attack
      // becomes A_IN_COOLDOWN, no target becomes A_NO_TARGET. With several waiting attacks the
      // last one in the order names the target.
      awaited = found->foremost;
      continue;
    }
    if (zcore::random() <= a.chance.value_or(1))
      return RangedPick{found->foremost, &a, found->predicted};
    // The lost draw restarts this cooldown, and the loop moves on to the next attack. The enemy
    // found here is not kept as awaited.
    a.ts = t;
  }
  none.target = awaited;
  return none;
}

zcore::Co<AttackStatus> y_soldier_ranged_attacks(Store* store, Entity* soldier) {
  RangedPick pick = soldier_pick_ranged_target_and_attack(store, soldier);
  if (!pick.target) co_return AttackStatus::of(A_NO_TARGET);
  if (!pick.attack) co_return AttackStatus::of(A_IN_COOLDOWN);
  const double t0 = now(store);
  if (soldier->motion) {
    // Its own position becomes the destination, which ends a walk still under way before the shot
    // begins.
    utils::set_destination(soldier, pos_of(soldier));
    // It stands on its destination: an enemy waiting for it to arrive need not wait.
    soldier->motion->arrived = true;
  }
  Attack* a = pick.attack;
  bool done = false;
  if (a->loops) {
    done = co_await y_soldier_do_loopable_ranged_attack(store, soldier, pick.target, a);
  } else {
    done = co_await y_soldier_do_ranged_attack(store, soldier, pick.target, a, pick.aim);
  }
  // A shot broken off before it was fired leaves the clocks untouched, so the attack is ready
  // again at once.
  if (!done) co_return AttackStatus::broken();
  // Set after the whole attack but dated from its start, so the time spent on the animation counts
  // toward the cooldown.
  a->ts = t0;
  Ranged& r = *soldier->ranged;
  if (a->shared_cooldown) {
    for (Attack& o : r.attacks) {
      if (&o != a && o.shared_cooldown) o.ts = t0;
    }
  }
  if (r.forced_cooldown) r.forced_ts = t0;
  co_return AttackStatus::of(A_DONE);
}

zcore::Co<RangedShot> y_soldier_ranged_shot(Store* store, Entity* soldier, EntityPtr target,
                                            Attack* attack, std::optional<Point> aim) {
  RangedShot out;
  if (!store || !soldier || !target || !attack) co_return out;
  // The point aimed at when the attack began, predicted if a prediction was given. The facing and
  // the tracking limit below both refer to it.
  const Point a0 = aim ? *aim : pos_of(target.get());
  const utils::FacingAnimation f =
      start_once_facing(store, soldier, attack->animation.value_or("shoot"), a0);
  queue_sound(attack->sound);

  bool broken = co_await y_soldier_wait(store, soldier, attack->shoot_time.value_or(0));
  if (broken) co_return out;

  // The pointer keeps the entity alive after it has left the store, so both death and removal have
  // to be asked.
  if (attack->check_target_before_shot && (is_dead(target.get()) || !in_store(store, target))) {
    logger().debug("target (%s) is dead or removed from store", target->id);
    co_return out;
  }
  const Point tp = pos_of(target.get());
  // Measures how far the target is now from the point first aimed at. With a limit of 50, an aim
  // at 100,100 and the target now at 160,100, the distance is 60 and the shot is dropped.
  if (attack->max_track_distance &&
      zcore::V::dist(tp.x, tp.y, a0.x, a0.y) > *attack->max_track_distance) {
    logger().debug("target (%s) at %s,%s  exceeds attack.max_track_distance %s to %s,%s",
                   target->id, tp.x, tp.y, *attack->max_track_distance, a0.x, a0.y);
    co_return out;
  }

  queue_sound(attack->sound_shoot);
  if (EntityPtr b = attack->bullet ? entity_db.create_entity(*attack->bullet) : nullptr) {
    // The facing variant picks the offset, and a flipped sprite mirrors it, so the bullet leaves
    // from the weapon as drawn: an offset of 12,30 becomes -12,30.
    const Point from =
        pos_of(soldier) + flipped(offset_at(attack->bullet_start_offset, f.index), f.flip);
    set_pos(*b, from);
    if (!b->bullet) b->bullet.emplace();
    Bullet& bl = *b->bullet;
    bl.from = from;
    // A predicted point takes precedence over where the target stands now. The hit offset then
    // moves the end point from the target's position to the spot where it is to be struck.
    Point to = aim ? *aim : pos_of(target.get());
    if (!attack->ignore_hit_offset && target->unit) to = to + target->unit->hit_offset;
    bl.to = to;
    bl.target_id = target->id;
    bl.source_id = soldier->id;
    bl.xp_dest_id = soldier->id;
    bl.level = attack->level.value_or(1);
    // Only bullets that ask for it take over the soldier's damage factor; the others keep their
    // own.
    if (bl.use_unit_damage_factor && soldier->unit) bl.damage_factor = soldier->unit->damage_factor;
    queue_insert(store, b);
    queue_skill_xp(soldier, attack->xp_from_skill);
    out.bullet = b;
  }
  // Set even when no bullet could be made, so the attack still goes on cooldown. The experience,
  // by contrast, needs a bullet.
  out.shot = true;
  co_return out;
}

zcore::Co<bool> y_soldier_do_ranged_attack(Store* store, Entity* soldier, EntityPtr target,
                                           Attack* attack, std::optional<Point> aim) {
  RangedShot s = co_await y_soldier_ranged_shot(store, soldier, target, attack, aim);
  if (!s.shot) co_return false;

  // The bullet is already under way, so an interrupted animation does not change the result.
  bool stopped = co_await y_soldier_animation_wait(soldier);
  (void)stopped;
  co_return true;
}

zcore::Co<bool> y_soldier_do_loopable_ranged_attack(Store* store, Entity* soldier, EntityPtr target,
                                                    Attack* attack) {
  if (!store || !soldier || !target || !attack) co_return false;
  const std::vector<std::string> names = attack->animations.value_or(std::vector<std::string>{});
  auto anim = [&names](size_t i) -> std::optional<std::string> {
    if (i < names.size() && !names[i].empty()) return names[i];
    return std::nullopt;
  };
  // With a group, only those sprites play the attack. Every wait below must ask about the same
  // group, or it would follow the wrong animation.
  const std::optional<std::string> group = attack->sprite_group;
  queue_sound(attack->sound, &attack->sound_args);
  if (std::optional<std::string> start = anim(0)) {
    start_once_facing(store, soldier, *start, pos_of(target.get()), group);
    // The wind-up plays out whatever happens.
    co_await utils::y_animation_wait_group(soldier, group);
  }

  const std::vector<double> shoot_times = attack->shoot_times.value_or(std::vector<double>{});
  const int loops = attack->loops.value_or(1);
  enum class Exit { Played, Finish, End };
  Exit exit = Exit::Played;
  bool done = false;
  // A volley's bullets share one experience gain when it asks for that.
  const bool xp_each = !attack->xp_from_skill_once;
  for (int i = 1; i <= loops && exit == Exit::Played; ++i) {
    const utils::FacingAnimation f =
        start_once_facing(store, soldier, anim(1).value_or("shoot"), pos_of(target.get()), group);
    // Shot times are measured from the animation's own start time, to keep the bullets in step
    // with the picture. The tick's time serves when the sprite gives none.
    const double an_ts =
        utils::get_animation_ts(soldier,
                                group ? std::optional<std::string_view>(*group) : std::nullopt)
            .value_or(now(store));
    int si = 0;
    for (double st : shoot_times) {
      ++si;
      // As with the melee loops, a stun still allows the ending, while death and a rally order
      // skip it. The target's death is not asked, so the volley goes on.
      while (!zframe::time_reached(now(store) - an_ts, st)) {
        if (is_stunned(soldier)) {
          exit = Exit::Finish;
        } else if (is_dead(soldier) || rally_pending(soldier)) {
          exit = Exit::End;
        }
        if (exit != Exit::Played) break;
        co_await zcore::yield();
      }
      if (exit != Exit::Played) break;
      if (EntityPtr b = attack->bullet ? entity_db.create_entity(*attack->bullet) : nullptr) {
        // Two offsets are added, one for the facing and one for the shot's number, and both are
        // mirrored on a flip. Offsets of 10,20 and 3,0 put a flipped bullet at -13,20 from the
        // soldier.
        const Point from = pos_of(soldier) +
                           flipped(offset_at(attack->bullet_start_offset, f.index), f.flip) +
                           flipped(offset_at(attack->bullet_shot_start_offset, si), f.flip);
        set_pos(*b, from);
        if (!b->bullet) b->bullet.emplace();
        Bullet& bl = *b->bullet;
        bl.from = from;
        // Read anew for each shot, so the volley follows a moving target.
        Point to = pos_of(target.get());
        if (target->unit) to = to + target->unit->hit_offset;
        bl.to = to;
        bl.target_id = target->id;
        bl.shot_index = si;
        bl.loop_index = i;
        bl.source_id = soldier->id;
        bl.xp_dest_id = soldier->id;
        queue_insert(store, b);
      }
      // Granted per shot time reached, whether or not a bullet was made.
      if (xp_each) queue_skill_xp(soldier, attack->xp_from_skill);
      done = true;
    }
    while (exit == Exit::Played && !utils::animation_finished_group(soldier, group)) {
      if (is_stunned(soldier)) {
        exit = Exit::Finish;
      } else if (is_dead(soldier) || rally_pending(soldier)) {
        exit = Exit::End;
      } else {
        co_await zcore::yield();
      }
    }
  }

  if (exit != Exit::End) {
    if (std::optional<std::string> end = anim(2)) {
      start_once_facing(store, soldier, *end, pos_of(target.get()), group);
      bool stopped = co_await animation_wait_until(
          soldier, [soldier] { return is_dead(soldier) || rally_pending(soldier); }, group);
      (void)stopped;
    }
  }
  // The shared gain waits until the end and needs at least one shot; a volley cut short after its
  // first shot still earns it.
  if (done && attack->xp_from_skill_once) queue_skill_xp(soldier, attack->xp_from_skill);
  co_return done;
}

// ---- timed actions and attacks --------------------------------------------------------------

zcore::Co<AttackStatus> y_soldier_timed_actions(Store* store, Entity* soldier) {
  if (!soldier->timed_actions) co_return AttackStatus::of(A_IN_COOLDOWN);
  const double t = now(store);
  for (Attack& a : soldier->timed_actions->list) {
    if (a.disabled || !zframe::time_reached(t - a.ts, a.cooldown.value())) continue;
    // A refusal ends the pass, so actions later in the list are not considered. The clock is left
    // alone and the question comes up again in the next pass.
    if (a.fn_can && !a.fn_can(soldier, store, &a, nullptr)) co_return AttackStatus::of(A_NO_TARGET);
    // An action without a chance always goes ahead; a lost draw below costs it a full cooldown.
    if (!a.chance || zcore::random() < *a.chance) {
      bool done = co_await y_soldier_do_timed_action(store, soldier, &a);
      if (done) co_return AttackStatus::of(A_DONE);
      co_return AttackStatus::broken();
    }
    a.ts = t;
  }
  co_return AttackStatus::of(A_IN_COOLDOWN);
}

zcore::Co<bool> y_soldier_do_timed_action(Store* store, Entity* soldier, Attack* action) {
  const double t0 = now(store);
  if (action->animation) {
    utils::animation_start(soldier, *action->animation, std::nullopt, t0, utils::Loop(false));
  }
  queue_sound(action->sound);
  // Without a cast time the action takes effect in the same tick and cannot be broken off
  // beforehand.
  if (action->cast_time) {
    bool broken = co_await y_soldier_wait(store, soldier, *action->cast_time);
    if (broken) co_return false;
  }
  // Reached only after an unbroken cast, but dated from its start. A broken cast leaves the action
  // ready.
  action->ts = t0;
  // The modifier has the soldier as both target and source. An action that names both a modifier
  // and an aura gives only the modifier.
  if (action->mod) {
    attach_mod(store, *action->mod, soldier, soldier, action->level);
  } else if (action->aura) {
    if (EntityPtr aura = entity_db.create_entity(*action->aura)) {
      set_pos(*aura, pos_of(soldier));
      if (!aura->aura) aura->aura.emplace();
      aura->aura->source_id = soldier->id;
      if (action->level) aura->aura->level = *action->level;
      queue_insert(store, aura);
    }
  }
  bool stopped = co_await y_soldier_animation_wait(soldier);
  (void)stopped;
  co_return true;
}

zcore::Co<AttackStatus> y_soldier_timed_attacks(Store* store, Entity* soldier) {
  if (!soldier->timed_attacks) co_return AttackStatus::of(A_IN_COOLDOWN);
  const double t = now(store);
  for (Attack& a : soldier->timed_attacks->list) {
    if (!zframe::time_reached(t - a.ts, a.cooldown.value())) continue;
    auto found =
        utils::find_foremost_enemy(store->entities, pos_of(soldier), a.min_range.value_or(0),
                                   a.max_range.value_or(0), std::nullopt, a.vis_flags, a.vis_bans);
    // The first attack off cooldown decides the pass: if it finds no enemy in its range, the ones
    // after it are not tried.
    if (!found) co_return AttackStatus::of(A_NO_TARGET);
    if (zcore::random() < a.chance.value_or(1)) {
      bool cast = co_await y_soldier_do_timed_attack(store, soldier, found->foremost, &a);
      if (cast) co_return AttackStatus::of(A_DONE);
      co_return AttackStatus::broken();
    }
    // The lost draw puts this attack on cooldown, and the next one in the list gets its chance in
    // the same pass.
    a.ts = t;
  }
  co_return AttackStatus::of(A_IN_COOLDOWN);
}

zcore::Co<bool> y_soldier_do_timed_attack(Store* store, Entity* soldier, EntityPtr target,
                                          Attack* attack) {
  if (!store || !soldier || !target || !attack) co_return false;
  const double t0 = now(store);
  start_once_facing(store, soldier, attack->animation.value_or("cast"), pos_of(target.get()));
  queue_sound(attack->sound);
  bool broken = co_await y_soldier_wait(store, soldier, attack->cast_time.value_or(0));
  if (broken) {
    stop_sound(attack->sound);
    co_return false;
  }
  // Set once the cast has held to its end, so a broken cast costs no cooldown.
  attack->ts = t0;
  // The spell is told only who cast it and at whom. If none can be made, the attack still counts
  // as done and stays on cooldown.
  if (EntityPtr spell = attack->spell ? entity_db.create_entity(*attack->spell) : nullptr) {
    if (!spell->spell) spell->spell.emplace();
    spell->spell->source_id = soldier->id;
    spell->spell->target_id = target->id;
    queue_insert(store, spell);
  }
  bool stopped = co_await y_soldier_animation_wait(soldier);
  (void)stopped;
  // Stopped on this path too, so a long cast sound does not outlast the animation.
  stop_sound(attack->sound);
  co_return true;
}

}  // namespace script_utils
