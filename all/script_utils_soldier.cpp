/*
 * Runs a soldier's life outside its attacks: the walk to a new rally point, revival, death, the
 * walk back to its post, idling, healing and the raising of its records by upgrades. The
 * coroutines suspend the soldier's script while a walk, a wait or an animation lasts, and hold its
 * bans or immunities changed across those suspensions. The other functions finish within the call;
 * those that keep time store timestamps or counters in the soldier's components, and the counters
 * grow by one tick_length per call, so they expect one call per tick. Time is read from
 * store->tick_ts, and the heals are clamped between 0 and hp_max.
 */
#include "all/script_utils_soldier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string_view>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace script_utils {

namespace {

using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

double now(const Store* store) {
  return store->tick_ts;
}

// The store's own pointer to the entity, so signals carry entities the way every other emitter
// sends them.
EntityPtr shared_of(const Store* store, const Entity* e) {
  // The stored pointer must be this very object. An id that is absent, or that belongs to another
  // entity object, gives null instead of a wrong entity.
  auto it = store->entities.find(e->id);
  return it != store->entities.end() && it->second.get() == e ? it->second : nullptr;
}

void queue_sounds(const SoundIds& ids, const DeepValue* args = nullptr) {
  if (ids.empty()) return;
  const sound::SoundOptions options =
      sound::SoundOptions::from_value(args ? args->value : zcore::Value());
  for (const std::string& id : ids) sound_db.queue(id, options);
}

// An unset hp reads as full, as the health system reads it.
double hp_of(const Health& h) {
  return h.hp ? *h.hp : h.hp_max.value();
}

// Starts the looping directional walk toward the point on every sprite.
void start_walk_facing(Store* store, Entity* e, Point to) {
  const std::optional<utils::FacingView> facing = utils::facing_point(e, "walk", to);
  utils::animation_start(e, facing ? facing->name : std::string_view("walk"),
                         facing ? std::optional<bool>(facing->flip) : std::nullopt, now(store),
                         utils::Loop(true));
}

// An effect at a copy of the soldier's position, every sprite's clock started now; queued.
// The first sprite takes the name its size calls for when the effect has names per size.
EntityPtr insert_fx(Store* store, const Entity* e, std::string_view name) {
  EntityPtr fx = insert_sprite(store, name, pos_of(e));
  if (!fx || !fx->render || fx->render->sprites.empty()) return fx;
  Sprite& s = fx->render->sprites.front();
  // Sizes count from 1: size 2 takes the second name, and a size past the end of the list keeps
  // the template's name. A soldier without a unit record counts as UNIT_SIZE_SMALL.
  const int size = e->unit ? e->unit->size : UNIT_SIZE_SMALL;
  if (s.size_names && size >= 1 && size <= static_cast<int>(s.size_names->size())) {
    s.name = (*s.size_names)[static_cast<size_t>(size - 1)];
  }
  return fx;
}

bool has_power(const std::optional<std::string>& power_name, const std::string& name) {
  return power_name && *power_name == name;
}

// Stores the sum as a new PerDifficulty built from one number, so later reads start from the
// raised value: 3 raised by 2 is kept as 5, and the next raise adds to 5.
void add(PerDifficulty& v, double amount) {
  v = PerDifficulty(v.value() + amount);
}

}  // namespace

// ---- rally ----------------------------------------------------------------------------------

zcore::Co<bool> y_soldier_new_rally(Store* store, Entity* soldier) {
  if (!soldier->nav_rally) {
    logger().error("soldier (%s)%s cannot rally: it has no nav_rally", soldier->id,
                   soldier->template_name);
    co_return false;
  }
  NavRally& rally = *soldier->nav_rally;
  // Both values are saved before they are overwritten and put back at the single exit below. The
  // walk therefore leaves its loop with break; a co_return inside it would leave the soldier
  // untargetable.
  const std::optional<uint32_t> saved_bans =
      soldier->vis ? std::optional<uint32_t>(soldier->vis->bans) : std::nullopt;
  const std::optional<uint32_t> saved_immune =
      soldier->health ? std::optional<uint32_t>(soldier->health->immune_to) : std::nullopt;
  if (soldier->health) soldier->health->immune_to = rally.immune_to;
  if (soldier->vis) soldier->vis->bans = F_ALL;

  bool interrupted = false;
  if (rally.new_) {
    // The order is spent before the walk starts, so finding new_ set again during the walk can
    // only mean a newer order.
    rally.new_ = false;
    utils::unblock_target(store, *soldier);
    utils::set_destination(soldier, rally.pos);
    start_walk_facing(store, soldier, rally.pos);
    while (soldier->motion && !soldier->motion->arrived) {
      if (is_dead(soldier) || is_stunned(soldier)) {
        interrupted = true;
        break;
      }
      // Leaves the flag set and `interrupted` false: the caller's loop on new_ then calls again
      // for the newer point.
      if (soldier->nav_rally->new_) break;
      utils::walk(soldier, store->tick_length);
      co_await zcore::yield();
      // Cleared on resuming, before the loop's tests run again, so the soldier has zero speed
      // whichever of them ends the walk.
      if (soldier->motion) soldier->motion->speed = Point{0, 0};
    }
  }

  if (soldier->vis && saved_bans) soldier->vis->bans = *saved_bans;
  if (soldier->health && saved_immune) soldier->health->immune_to = *saved_immune;
  co_return interrupted;
}

// ---- revival --------------------------------------------------------------------------------

zcore::Co<bool> y_soldier_revive(Store* store, Entity* soldier) {
  if (!soldier->revive || soldier->revive->disabled || !soldier->health) co_return false;
  if (is_stunned(soldier)) co_return false;
  // One of these bits is enough to rule a revival out, whatever other damage types came with it.
  constexpr uint32_t kNoReturn = DAMAGE_DISINTEGRATE | DAMAGE_EAT | DAMAGE_DISINTEGRATE_BOSS;
  if (soldier->health->last_damage_types & kNoReturn) co_return false;
  // The draw comes after the tests that need no luck. With a chance of 0.3, a draw of 0.29 revives
  // and a draw of 0.3 does not.
  if (!(zcore::random() < soldier->revive->chance)) co_return false;

  Revive& r = *soldier->revive;
  if (r.remove_modifiers) remove_modifiers(store, soldier);
  // Protection goes on before the dead mark comes off and before the first suspension, so no other
  // system meets a living soldier that can already be hurt again.
  soldier->health->ignore_damage = true;
  soldier->health->dead = false;
  if (soldier->health_bar) soldier->health_bar->hidden = false;

  // The target id can outlast the enemy, so it is looked up in the store, and the block is renewed
  // only if an enemy is still found there.
  if (soldier->soldier && soldier->soldier->target_id) {
    auto it = store->entities.find(*soldier->soldier->target_id);
    if (it != store->entities.end() && it->second && it->second->enemy) {
      utils::block_enemy(store, *soldier, *it->second);
    }
  }
  if (r.fx) insert_sprite(store, *r.fx, pos_of(soldier));

  if (r.animation) {
    if (r.sound) sound_db.queue(*r.sound);
    utils::animation_start(soldier, *r.animation, std::nullopt, now(store), utils::Loop(false));
    r.ts = now(store);
    // Nothing breaks the getting up: it is immune meanwhile.
    bool broken = co_await utils::y_wait(store, r.hit_time);
    (void)broken;
  }

  // The records are read again after the wait: the soldier's own, never a stale reference.
  Revive& rv = *soldier->revive;
  Health& h = *soldier->health;
  // An unset count reads as 0, so the first revival is announced with 1.
  rv.revive_count = rv.revive_count.value_or(0) + 1;
  signals::emit(SGN_ENTITY_REVIVED, shared_of(store, soldier), *rv.revive_count);
  // The recovery is added to the hit points that are left. With hp 0, hp_max 200 and
  // health_recover 0.25 the soldier gets up with 50; the clamp keeps a large share from exceeding
  // 200.
  const double hp_max = h.hp_max.value();
  h.hp = std::clamp(hp_of(h) + hp_max * rv.health_recover, 0.0, hp_max);

  // Damage stays ignored until the animation is over. Without an animation nothing here suspends,
  // and the protection ends within the same call.
  if (rv.animation) co_await utils::y_animation_wait(soldier);
  soldier->health->ignore_damage = false;
  co_return true;
}

// ---- death ----------------------------------------------------------------------------------

zcore::Co<void> y_soldier_death(Store* store, Entity* soldier) {
  // Comes before the branches, since one of them returns early and some suspend: the enemy is
  // released at once in every form of death.
  utils::unblock_target(store, *soldier);
  // A bit mask, and the order of the branches settles a mixed death: disintegration wins over
  // being eaten, and both win over the explosion. A reinforcement fades only when none of these
  // bits is set.
  const uint32_t blows = soldier->health ? soldier->health->last_damage_types : 0;
  Unit* unit = soldier->unit ? soldier->unit.operator->() : nullptr;
  auto hide_during_death = [soldier] {
    if (soldier->unit) soldier->unit->hide_during_death = true;
  };

  if (blows & (DAMAGE_DISINTEGRATE | DAMAGE_DISINTEGRATE_BOSS)) {
    hide_during_death();
    insert_sprite(store, "fx_soldier_desintegrate", pos_of(soldier));
  } else if (blows & DAMAGE_EAT) {
    hide_during_death();
  } else if (blows & DAMAGE_HOST) {
    if (soldier->sound_events) queue_sounds(soldier->sound_events->death_by_explosion);
    hide_during_death();
    insert_fx(store, soldier, "fx_unit_explode");
    // Whatever the ground: the host bursts out of the body, in water too.
    if (unit && unit->show_blood_pool && unit->blood_color != BLOOD_NONE) {
      if (EntityPtr pool = insert_sprite(store, "decal_blood_pool", pos_of(soldier))) {
        if (pool->render && !pool->render->sprites.empty()) {
          pool->render->sprites.front().name = unit->blood_color;
        }
      }
    }
  } else if (soldier->reinforcement &&
             (soldier->reinforcement->fade || soldier->reinforcement->fade_out)) {
    // The fade replaces the closing steps as well: the return skips the ui changes and the hiding
    // of sprites below.
    co_await y_reinforcement_fade_out(store, soldier);
    co_return;
  } else {
    if (soldier->sound_events) {
      queue_sounds(soldier->sound_events->death, &soldier->sound_events->death_args);
    }
    co_await utils::y_animation_play(soldier, std::string("death"), std::nullopt, now(store), 1);
    if (soldier->ui) soldier->ui->can_select = false;
  }

  // A body that stays visible stays clickable, and one hidden after death does not.
  // hide_during_death also hides the sprites below but leaves can_click alone.
  const bool hide_after = soldier->unit && soldier->unit->hide_after_death;
  if (soldier->ui) {
    soldier->ui->can_click = !hide_after;
    soldier->ui->z = -1;
  }
  if (soldier->unit && (soldier->unit->hide_during_death || hide_after)) {
    utils::sprites_hide(soldier);
  }
}

// ---- upkeep ---------------------------------------------------------------------------------

bool soldier_go_back_step(Store* store, Entity* soldier) {
  if (!soldier->nav_rally || !soldier->motion || !soldier->pos) return false;
  const Point to = soldier->nav_rally->pos;
  // Compared exactly, so even a tiny offset from the post leads to another step. A missing
  // component above also gives false, which lets the caller go on to idling.
  if (soldier->pos->x == to.x && soldier->pos->y == to.y) {
    soldier->motion->arrived = true;
    return false;
  }
  utils::set_destination(soldier, to);
  // A true result from the step means arrival. The walk animation is then not started, and idling
  // can follow in the same tick.
  if (utils::walk(soldier, store->tick_length)) return false;
  start_walk_facing(store, soldier, to);
  return true;
}

void soldier_idle(Store* store, Entity* soldier, bool force_ts) {
  if (!soldier->idle_flip) {
    utils::animation_start(soldier, "idle", std::nullopt, now(store), utils::Loop(true),
                           std::nullopt, force_ts);
    return;
  }
  IdleFlip& f = *soldier->idle_flip;
  // Plays the choice made on an earlier call; an animation picked below shows from the next call
  // on.
  utils::animation_start(soldier, f.last_animation, std::nullopt, now(store), utils::Loop(f.loop),
                         std::nullopt, force_ts);
  // A stunned soldier keeps its animation but f.ts stands still, so a stun of more than two ticks
  // makes the count start over.
  if (is_stunned(soldier)) return;

  const double tl = store->tick_length;
  // A gap longer than two ticks means the idling was broken off (a fight, a walk, a stun).
  if (zframe::time_exceeded(now(store) - f.ts, 2 * tl)) f.ts_counter = 0;
  f.ts = now(store);
  f.ts_counter += tl;
  if (zframe::time_exceeded(f.ts_counter, f.cooldown)) {
    f.ts_counter = 0;
    if (zcore::random() < f.chance && soldier->render && !soldier->render->sprites.empty()) {
      Sprite& s = soldier->render->sprites.front();
      s.flip_x = !s.flip_x;
    }
    // Picked at each expiry, whether or not the soldier turned round. The draw counts from 1,
    // hence the subtraction.
    if (f.animations && !f.animations->empty()) {
      const int n = static_cast<int>(f.animations->size());
      f.last_animation = (*f.animations)[static_cast<size_t>(zcore::random(n) - 1)];
    }
  }
}

void soldier_regen(Store* store, Entity* soldier) {
  if (!soldier->regen || !soldier->health) return;
  Regen& r = *soldier->regen;
  // Returning here freezes the counter without clearing it. With a cooldown of 1 and 0.6 already
  // counted when a hit lands, the next heal comes about 0.4 seconds after the standoff ends.
  if (!zframe::time_exceeded(now(store) - r.last_hit_ts, r.last_hit_standoff_time)) return;
  r.ts_counter += store->tick_length;
  if (zframe::time_exceeded(r.ts_counter, r.cooldown)) {
    Health& h = *soldier->health;
    const double hp_max = h.hp_max.value();
    if (hp_of(h) < hp_max) {
      h.hp = std::clamp(hp_of(h) + r.health, 0.0, hp_max);
      // The nominal amount, even when the cap healed less.
      signals::emit(SGN_HEALTH_REGEN, shared_of(store, soldier), r.health);
    }
    // Restarted at full health too, so no heal is saved up for the next wound.
    r.ts_counter = 0;
  }
}

namespace {

// The courage record, asked of the game only when its upgrades changed (every soldier asks
// every tick).
const UpgradeRecord* courage_upgrade() {
  struct Kept {
    const GameModule* game = nullptr;
    uint64_t stamp = 0;
    const UpgradeRecord* record = nullptr;
  };
  thread_local Kept kept;
  const GameModule& game = game_module();
  const uint64_t stamp = game.upgrades_stamp();
  // Stamp 0 is not trusted as a key, so the game is asked every time. Otherwise the kept answer
  // holds while game and stamp match, and a null record is kept like any other.
  if (stamp == 0 || kept.game != &game || kept.stamp != stamp) {
    kept = Kept{&game, stamp, game.get_upgrade("barrack_courage")};
  }
  return kept.record;
}

}  // namespace

void soldier_courage_upgrade(Store* store, Entity* soldier) {
  const UpgradeRecord* u = courage_upgrade();
  if (!u) return;
  if (!soldier->soldier || !soldier->health) return;
  if (!u->regen_cooldown || !u->regen_factor) {
    logger().error("upgrade barrack_courage lacks regen_cooldown or regen_factor");
    return;
  }
  if (!zframe::time_exceeded(now(store) - soldier->soldier->courage_ts, *u->regen_cooldown)) {
    return;
  }
  // The interval restarts even when the soldier is at full health and gains nothing.
  soldier->soldier->courage_ts = now(store);
  Health& h = *soldier->health;
  const double hp_max = h.hp_max.value();
  // The total is rounded to the nearest whole number, not the heal: hp 30 with hp_max 50 and
  // factor 0.25 gives 42.5, stored as 43.
  h.hp = std::clamp(std::floor(hp_of(h) + hp_max * *u->regen_factor + 0.5), 0.0, hp_max);
}

void soldier_power_upgrade(Entity* soldier, const std::string& name) {
  if (!soldier) return;

  if (Health* h = soldier->health ? soldier->health.operator->() : nullptr) {
    // Raising the maximum also refills the soldier: 30 of 100 with an increase of 20 becomes 120
    // of 120.
    if (has_power(h->power_name, name) && h->hp_inc) {
      add(h->hp_max, *h->hp_inc);
      h->hp = h->hp_max.value();
    }
    if (has_power(h->armor_power_name, name) && h->armor_inc) armor_inc(soldier, *h->armor_inc);
  }

  if (soldier->ranged) {
    for (Attack& a : soldier->ranged->attacks) {
      if (!has_power(a.power_name, name)) continue;
      // An unset level counts as 0, so the first upgrade gives level 1 and also switches on an
      // attack that was disabled.
      a.level = a.level.value_or(0) + 1;
      a.disabled = false;
      if (a.cooldown_inc) add(a.cooldown, *a.cooldown_inc);
      if (a.range_inc) a.max_range = a.max_range.value_or(0) + *a.range_inc;
    }
  }

  if (soldier->melee) {
    Melee& m = *soldier->melee;
    bool cooldown_changed = false;
    for (Attack& a : m.attacks) {
      if (!has_power(a.power_name, name)) continue;
      a.level = a.level.value_or(0) + 1;
      a.disabled = false;
      if (a.chance_inc) {
        // An unset chance counts as 1, the default the attack pickers use. The order is worked out
        // again because it was built from the attacks as they were before.
        a.chance = a.chance.value_or(1) + *a.chance_inc;
        m.order = utils::attack_order(m.attacks);
      }
      if (a.damage_inc) {
        add(a.damage_min, *a.damage_inc);
        add(a.damage_max, *a.damage_inc);
      }
      // Adds to damage_inc when both are present: 4 to 8 with damage_inc 2, damage_min_inc 1 and
      // damage_max_inc 3 becomes 7 to 13.
      if (a.damage_min_inc && a.damage_max_inc) {
        add(a.damage_min, *a.damage_min_inc);
        add(a.damage_max, *a.damage_max_inc);
      }
      if (a.cooldown_inc) {
        add(a.cooldown, *a.cooldown_inc);
        cooldown_changed = true;
      }
    }
    // Looks at every melee attack with a cooldown, not just those of this power. The forced
    // cooldown is only ever lowered: at 1, with cooldowns of 1 and 0.8, it drops to 0.8, so it
    // does not hold the faster attack back.
    double smallest = std::numeric_limits<double>::infinity();
    for (const Attack& a : m.attacks) {
      if (a.cooldown.is_set()) smallest = std::min(smallest, a.cooldown.value());
    }
    if (cooldown_changed && m.forced_cooldown && smallest < *m.forced_cooldown) {
      m.forced_cooldown = smallest;
    }
  }

  if (soldier->timed_actions) {
    for (Attack& a : soldier->timed_actions->list) {
      if (!has_power(a.power_name, name)) continue;
      // Unlike the attacks above, an action without a level stays without one.
      if (a.level) a.level = *a.level + 1;
      a.disabled = false;
    }
  }

  if (soldier->revive && has_power(soldier->revive->power_name, name)) {
    Revive& r = *soldier->revive;
    r.disabled = false;
    if (r.chance_inc) r.chance += *r.chance_inc;
    r.health_recover += r.health_recover_inc;
  }

  if (soldier->dodge) {
    Dodge& d = *soldier->dodge;
    if (has_power(d.power_name, name) && d.chance_inc) d.chance += *d.chance_inc;
    // The counter attack carries its own power name, so it can be raised by a different power than
    // the dodge chance.
    if (d.counter_attack && has_power(d.counter_attack->power_name, name) &&
        d.counter_attack->damage_inc) {
      add(d.counter_attack->damage_min, *d.counter_attack->damage_inc);
      add(d.counter_attack->damage_max, *d.counter_attack->damage_inc);
    }
  }

  if (soldier->pickpocket && has_power(soldier->pickpocket->power_name, name) &&
      soldier->pickpocket->chance_inc) {
    soldier->pickpocket->chance += *soldier->pickpocket->chance_inc;
  }

  if (soldier->powers) {
    auto it = soldier->powers->find(name);
    // Called last, so the power's own function sees the records already raised.
    if (it != soldier->powers->end() && it->second.on_power_upgrade) {
      it->second.on_power_upgrade(soldier, name, &it->second);
    }
  }
}

}  // namespace script_utils
