/*
 * Runs barrack soldiers and reinforcements as coroutines and supplies the stats and insertion step
 * that heroes share. Insertion prepares the entity; the update then plays an optional entrance and
 * loops over `y_pass`, yielding one tick between passes. A pass tries its actions in order of
 * priority and returns early once one has taken the turn, so idling and healing come last. The two
 * kinds keep separate passes because they treat death, time limits and cooldowns differently.
 * `register_soldier` binds the functions to their script names.
 */
#include "all/scripts_soldier.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/components/barrack_soldier.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier.h"
#include "all/script_utils_soldier_attack.h"
#include "all/scripts.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

// Both ends are set or both are empty, so a caller can tell "no attack has a range" from a range
// of zero.
struct DamageRange {
  std::optional<double> min, max;
};

// The first attack of the list that has a damage range, times `factor`.
DamageRange first_damage(const std::vector<Attack>& attacks, double factor) {
  for (const Attack& a : attacks) {
    if (!a.damage_min.is_set()) continue;
    // A missing maximum falls back to the minimum: a minimum of 4 with no maximum and a factor of
    // 1.5 gives 6 to 6.
    return {a.damage_min.value() * factor, a.damage_max.value_or(a.damage_min.value()) * factor};
  }
  return {};
}

// Leaves the health fields at their defaults for an entity without health. Current health that was
// never set is shown as full.
void fill_health(Stats& s, const Entity* e, bool respawn) {
  if (!e->health) return;
  const Health& h = *e->health;
  s.hp = h.hp.value_or(h.hp_max.value());
  s.hp_max = h.hp_max.value();
  s.armor = h.armor.value();
  if (respawn) s.respawn = h.dead_lifetime;
}

// One set of options, read once from the arguments, serves all the ids; with no ids the arguments
// are not read.
void queue_sounds(const SoundIds& ids, const DeepValue& args) {
  if (ids.empty()) return;
  const sound::SoundOptions options = sound::SoundOptions::from_value(args.value);
  for (const std::string& id : ids) sound_db.queue(id, options);
}

// The order is stored with the attack lists it was computed from, so code that changes a list
// later has to order it again.
void order_attacks(Entity* e) {
  if (e->melee) e->melee->order = utils::attack_order(e->melee->attacks);
  if (e->ranged) e->ranged->order = utils::attack_order(e->ranged->attacks);
}

bool first_sprite_is(const Entity* e, const char* name) {
  return e->render && !e->render->sprites.empty() && e->render->sprites.front().name == name;
}

// `prepare` runs before the entity is queued, so its links to the owner are already in place when
// it is inserted. Nothing is queued when the template can't be created.
void create_at_self(Store* store, Entity* self, const std::string& name,
                    void (*prepare)(Entity* created, Entity* self, double now)) {
  EntityPtr c = entity_db.create_entity(name);
  if (!c) return;
  if (!c->pos) c->pos.emplace();
  *c->pos = pos_of(self);
  prepare(c.get(), self, store->tick_ts);
  script_utils::queue_insert(store, c);
}

}  // namespace

// A melee component decides the damage alone: ranged attacks are looked at only when there is
// none, even if no melee attack has a range. A null entity yields just the type.
Stats soldier_stats(const Entity* e, bool respawn) {
  Stats s;
  s.type = STATS_TYPE_SOLDIER;
  if (!e) return s;
  const double factor = e->unit ? e->unit->damage_factor : 1;
  DamageRange d;
  if (e->melee) {
    d = first_damage(e->melee->attacks, factor);
  } else if (e->ranged) {
    d = first_damage(e->ranged->attacks, factor);
  }
  // Rounded up after the factor: 3 to 5 at a factor of 1.5 is 4.5 to 7.5, shown as 5 to 8.
  if (d.min) s.damage_min = std::ceil(*d.min);
  if (d.max) s.damage_max = std::ceil(*d.max);
  if (e->info) s.damage_icon = e->info->damage_icon;
  fill_health(s, e, respawn);
  return s;
}

// Turns the format into a text key. A format such as "SOLDIER_NAME_%i" loses "_NAME" and, when 7
// is drawn, becomes "SOLDIER_7". Without a format the existing key stays.
void draw_random_name(Entity* e) {
  if (!e->info || !e->info->random_name_format) return;
  std::string key = *e->info->random_name_format;
  for (size_t at = key.find("_NAME"); at != std::string::npos; at = key.find("_NAME")) {
    key.erase(at, 5);
  }
  // The bound is kept at 1 or more, so a missing, zero or negative count still gives a valid draw.
  const int n = zcore::random(std::max(1, e->info->random_name_count.value_or(1)));
  // The format comes from data: only its number placeholder is filled, nothing else is read.
  for (const char* ph : {"%i", "%d"}) {
    // "%i" is looked for first, and the loop stops after one replacement; a format without either
    // placeholder is used as it is.
    const size_t at = key.find(ph);
    if (at == std::string::npos) continue;
    key.replace(at, 2, std::to_string(n));
    break;
  }
  e->info->i18n_key = key;
}

// ---- the barrack soldier --------------------------------------------------------------------

namespace soldier_barrack {

namespace {

// Switching off clears the cloak's bits whoever set them, so the cloak's flags and bans must be
// bits that the soldier doesn't carry for another reason. Only the first sprite is faded, and it
// returns to 255 rather than to an earlier alpha.
void apply_cloak(Entity* self, bool on) {
  if (!self->cloak || !self->vis) return;
  Sprite* first =
      self->render && !self->render->sprites.empty() ? &self->render->sprites[0] : nullptr;
  if (on) {
    self->vis->flags |= self->cloak->flags;
    self->vis->bans |= self->cloak->bans;
    if (first && self->cloak->alpha) first->alpha = *self->cloak->alpha;
  } else {
    self->vis->flags &= ~self->cloak->flags;
    self->vis->bans &= ~self->cloak->bans;
    if (first) first->alpha = 255;
  }
}

// `Next` asks the caller to wait a tick and run another pass; `Ended` finishes the update for
// good.
enum class Pass { Next, Ended };

// The power levels whose steps the soldier has taken, by power.
using TakenLevels = std::map<std::string, int>;

// One pass of the priority loop; every early return waits one tick in the caller. A power
// bought twice while the soldier was busy (walking, striking) has risen by two levels under one
// flag: it takes a step for each level, so no purchase is lost.
zcore::Co<Pass> y_pass(Store* store, Entity* self, TakenLevels* taken, BeforeFight before_fight) {
  if (self->powers) {
    for (auto& [name, power] : *self->powers) {
      if (!power.changed) continue;
      power.changed = false;
      // `done` refers to the entry in the map, so the count outlives the pass. With 1 level taken
      // and the power now at 3, the step runs twice; a power not seen before starts from 0.
      for (int& done = (*taken)[name]; done < power.level; ++done) {
        script_utils::soldier_power_upgrade(self, name);
      }
    }
  }
  // The cloak comes off at the start of each pass and returns only at the idle end, so a soldier
  // who walks, fights or is stunned is uncloaked.
  apply_cloak(self, false);

  if (is_dead(self)) {
    // Revival is tried before the death sequence; a revived soldier carries on with this same
    // pass.
    bool revived = co_await script_utils::y_soldier_revive(store, self);
    if (!revived) {
      co_await script_utils::y_soldier_death(store, self);
      co_return Pass::Ended;
    }
  }
  if (is_stunned(self)) {
    script_utils::soldier_idle(store, self);
    co_return Pass::Next;
  }
  script_utils::soldier_courage_upgrade(store, self);

  if (self->dodge && self->dodge->active) {
    Dodge& d = *self->dodge;
    // The request is consumed here, so one dodge is answered once.
    d.active = false;
    const Power* counter_power = nullptr;
    if (d.counter_attack && d.counter_attack->power_name && self->powers) {
      auto it = self->powers->find(*d.counter_attack->power_name);
      if (it != self->powers->end()) counter_power = &it->second;
    }
    // With the counter power bought, the dodge animation is skipped and the counter attack is left
    // pending for the attack code. Otherwise the animation, if there is one, plays to its end
    // before the signal goes out.
    if (counter_power && counter_power->level > 0) {
      d.counter_attack_pending = true;
    } else if (d.animation) {
      co_await utils::y_animation_play(self, *d.animation, std::nullopt, store->tick_ts, 1);
    }
    signals::emit(SGN_SOLDIER_DODGE, self);
  }

  // A loop, because another order can arrive during the walk. It stands ahead of all attacks, so a
  // move order takes precedence over fighting.
  while (self->nav_rally && self->nav_rally->new_) {
    bool broken = co_await script_utils::y_soldier_new_rally(store, self);
    if (broken) co_return Pass::Next;
  }
  // The hook is null for the plain barrack soldier. When it returns true it has used up the pass.
  if (before_fight) {
    bool acted = co_await before_fight(store, self);
    if (acted) co_return Pass::Next;
  }
  // Only an interruption ends the pass here and in the next two blocks; a finished action lets the
  // soldier go on to block or strike in the same pass.
  if (self->timed_actions) {
    script_utils::AttackStatus r = co_await script_utils::y_soldier_timed_actions(store, self);
    if (r.interrupted) co_return Pass::Next;
  }
  if (self->timed_attacks) {
    script_utils::AttackStatus r = co_await script_utils::y_soldier_timed_attacks(store, self);
    if (r.interrupted) co_return Pass::Next;
  }
  if (self->ranged && self->ranged->range_while_blocking) {
    script_utils::AttackStatus r = co_await script_utils::y_soldier_ranged_attacks(store, self);
    if (r.interrupted) co_return Pass::Next;
  }
  if (self->melee) {
    script_utils::AttackStatus r =
        co_await script_utils::y_soldier_melee_block_and_attacks(store, self);
    // A melee cooldown also ends the pass: as long as there is a melee target, the soldier neither
    // shoots from the block below nor walks back.
    if (r.interrupted || r.status != A_NO_TARGET) co_return Pass::Next;
  }
  bool idle_here = false;
  if (self->ranged && !self->ranged->range_while_blocking) {
    script_utils::AttackStatus r = co_await script_utils::y_soldier_ranged_attacks(store, self);
    if (r.interrupted || r.status == A_DONE) co_return Pass::Next;
    // True when the soldier should wait out the ranged cooldown on the spot instead of returning
    // to its rally point between shots.
    idle_here = r.status == A_IN_COOLDOWN && !self->ranged->go_back_during_cooldown;
  }
  // The order of the operands matters: the step back moves the soldier, so it must not be called
  // when `idle_here` is set.
  if (!idle_here && script_utils::soldier_go_back_step(store, self)) co_return Pass::Next;

  script_utils::soldier_idle(store, self);
  apply_cloak(self, true);
  script_utils::soldier_regen(store, self);
  co_return Pass::Next;
}

}  // namespace

Stats get_info(const Entity* e) {
  return soldier_stats(e, true);
}

bool insert(Entity* self, Store* store, MainScript*) {
  const double now = store->tick_ts;
  order_attacks(self);
  if (self->auras) {
    for (const Attack& a : self->auras->list) {
      // Only named auras with a cooldown of zero are created at insertion; the others are passed
      // over.
      if (a.cooldown.value() != 0 || !a.name) continue;
      create_at_self(store, self, *a.name, [](Entity* aura, Entity* owner, double t) {
        if (!aura->aura) aura->aura.emplace();
        aura->aura->level = owner->unit ? owner->unit->level : 0;
        aura->aura->source_id = owner->id;
        aura->aura->ts = t;
      });
    }
  }
  // The soldier is both target and source of its tracking modifiers.
  auto tracker = [](Entity* mod, Entity* owner, double) {
    if (!mod->modifier) mod->modifier.emplace();
    mod->modifier->target_id = owner->id;
    mod->modifier->source_id = owner->id;
  };
  if (self->track_kills && self->track_kills->mod) {
    create_at_self(store, self, *self->track_kills->mod, tracker);
  }
  if (self->track_damage && self->track_damage->mod) {
    create_at_self(store, self, *self->track_damage->mod, tracker);
  }
  if (self->powers) {
    for (const auto& [name, power] : *self->powers) {
      // Takes one step per level already owned, so a soldier inserted with a power at level 2 gets
      // both steps. `run` then records these levels as taken.
      for (int i = 0; i < power.level; ++i) script_utils::soldier_power_upgrade(self, name);
    }
  }
  draw_random_name(self);
  if (self->vis) {
    // The real bans are set aside and everything is banned until `run` starts and puts them back.
    // Code that changes `vis->bans` in between would have its change overwritten.
    self->ensure<BarrackSoldier>()._bans = self->vis->bans;
    self->vis->bans = F_ALL;
  }
  if (self->render) {
    // Each sprite starts at a random point up to one second back, which keeps soldiers inserted
    // together from animating in step.
    for (Sprite& s : self->render->sprites) s.ts = now - utils::frandom(0, 1);
  }
  return true;
}

bool remove(Entity*, Store*, MainScript*) {
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await run(self, store, nullptr);
}

zcore::Co<void> run(Entity* self, Store* store, BeforeFight before_fight) {
  // Happens before the entrance, so the soldier has its own bans while it rises. The saved value
  // is dropped to make the restoration happen once.
  if (BarrackSoldier* saved = self->get<BarrackSoldier>(); saved && saved->_bans && self->vis) {
    self->vis->bans = *saved->_bans;
    saved->_bans.reset();
  }
  // A death during the rise breaks the wait and leaves the health bar hidden; the first pass then
  // handles the death.
  if (first_sprite_is(self, "raise")) {
    if (self->health_bar) self->health_bar->hidden = true;
    utils::animation_start(self, "raise", std::nullopt, store->tick_ts, utils::Loop(false), 1);
    while (!utils::animation_finished(self) && !is_dead(self)) co_await zcore::yield();
    if (self->health_bar && !is_dead(self)) self->health_bar->hidden = false;
  }
  // The insertion took a step for each level the soldier came with.
  TakenLevels taken;
  if (self->powers) {
    for (const auto& [name, power] : *self->powers) taken[name] = power.level;
  }
  while (true) {
    Pass p = co_await y_pass(store, self, &taken, before_fight);
    if (p == Pass::Ended) co_return;
    // Many passes return without waiting, so this yield is what keeps the loop from spinning
    // within one tick.
    co_await zcore::yield();
  }
}

}  // namespace soldier_barrack

// ---- the reinforcement ----------------------------------------------------------------------

namespace soldier_reinforcement {

namespace {

enum class Pass { Next, Ended };

// The time limit is checked only at the start of a pass, so an attack under way is finished first.
// A duration of 20 for a soldier started at 100 runs out once more than 20 has elapsed.
zcore::Co<Pass> y_pass(Store* store, Entity* self, double started) {
  const bool timed_out =
      self->reinforcement &&
      zframe::time_exceeded(store->tick_ts - started, self->reinforcement->duration);
  if (is_dead(self) || timed_out) {
    // A soldier whose time is up still has health; zeroing it lets expiry share the death
    // sequence. There is no attempt at revival.
    if (self->health) self->health->hp = 0;
    co_await script_utils::y_soldier_death(store, self);
    co_return Pass::Ended;
  }
  if (is_stunned(self)) {
    script_utils::soldier_idle(store, self);
    co_return Pass::Next;
  }
  script_utils::soldier_courage_upgrade(store, self);

  bool melee_cooling = false;
  if (self->melee) {
    script_utils::AttackStatus r =
        co_await script_utils::y_soldier_melee_block_and_attacks(store, self);
    if (r.interrupted || r.status == A_DONE) co_return Pass::Next;
    if (r.status == A_IN_COOLDOWN) {
      // With `continue_in_cooldown` the soldier may try a ranged attack while its melee attack
      // recharges; without it the pass ends here.
      if (!self->melee->continue_in_cooldown) co_return Pass::Next;
      melee_cooling = true;
    }
  }
  bool idle_here = false;
  if (self->ranged) {
    script_utils::AttackStatus r = co_await script_utils::y_soldier_ranged_attacks(store, self);
    if (r.interrupted || r.status == A_DONE) co_return Pass::Next;
    // A ranged cooldown always keeps a reinforcement where it stands, with no setting to send it
    // back.
    idle_here = r.status == A_IN_COOLDOWN;
  }
  if (!idle_here) {
    // Melee is recharging and no ranged attack is waiting either: the soldier holds its place,
    // without walking back or healing, and tries again next tick. If the ranged attack is cooling
    // too, it reaches the idle and healing steps.
    if (melee_cooling) co_return Pass::Next;
    if (script_utils::soldier_go_back_step(store, self)) co_return Pass::Next;
  }
  script_utils::soldier_idle(store, self);
  script_utils::soldier_regen(store, self);
  co_return Pass::Next;
}

}  // namespace

// The respawn time is left out, since a reinforcement doesn't come back after death.
Stats get_info(const Entity* e) {
  return soldier_stats(e, false);
}

bool insert(Entity* self, Store*, MainScript*) {
  order_attacks(self);
  draw_random_name(self);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // The start of service: the time limit counts from the first pass.
  const double started = store->tick_ts;
  if (self->render && !self->render->sprites.empty()) self->render->sprites[0].ts = started;
  const Reinforcement* r = self->reinforcement ? &*self->reinforcement : nullptr;
  // A fade takes precedence over the raise animation. The clock is already running, so the
  // entrance uses up part of the duration.
  if (r && (r->fade || r->fade_in)) {
    co_await script_utils::y_reinforcement_fade_in(store, self);
  } else if (first_sprite_is(self, "raise")) {
    if (self->sound_events) queue_sounds(self->sound_events->raise, self->sound_events->raise_args);
    if (self->health_bar) self->health_bar->hidden = true;
    co_await utils::y_animation_play(self, std::string("raise"), std::nullopt, store->tick_ts, 1);
    // A soldier killed while rising keeps its bar hidden and goes straight to the death branch of
    // the first pass.
    if (self->health_bar && !is_dead(self)) self->health_bar->hidden = false;
  }
  while (true) {
    Pass p = co_await y_pass(store, self, started);
    if (p == Pass::Ended) co_return;
    co_await zcore::yield();
  }
}

}  // namespace soldier_reinforcement

namespace soldier_mercenary {
Stats get_info(const Entity* e) {
  return soldier_stats(e, false);
}
}  // namespace soldier_mercenary

// ---- what heroes share ----------------------------------------------------------------------

namespace hero_basic {

namespace {
// The part common to melee and ranged heroes; a null entity gives only the type, and the callers
// repeat the null check before adding damage.
Stats hero_stats(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_SOLDIER;
  if (!e) return s;
  if (e->info) s.damage_icon = e->info->damage_icon;
  fill_health(s, e, true);
  return s;
}
}  // namespace

// Reads only the first attack, even if it has no range and a later one does, and leaves the scaled
// values unrounded: 5 at a factor of 1.1 stays 5.5.
Stats get_info_melee(const Entity* e) {
  Stats s = hero_stats(e);
  if (e && e->melee && !e->melee->attacks.empty()) {
    const Attack& a = e->melee->attacks.front();
    const double factor = e->unit ? e->unit->damage_factor : 1;
    if (a.damage_min.is_set()) s.damage_min = a.damage_min.value() * factor;
    if (a.damage_max.is_set()) s.damage_max = a.damage_max.value() * factor;
  }
  return s;
}

// The damage comes from the template of the first attack's bullet and isn't multiplied by the
// unit's damage factor. An unknown bullet leaves the damage fields at their defaults.
Stats get_info_ranged(const Entity* e) {
  Stats s = hero_stats(e);
  if (e && e->ranged && !e->ranged->attacks.empty() && e->ranged->attacks.front().bullet) {
    // Asked of the registry directly: a stats call must not log a missing bullet every frame.
    auto it = entity_db.entities.find(*e->ranged->attacks.front().bullet);
    if (it != entity_db.entities.end() && it->second && it->second->bullet) {
      const Bullet& b = *it->second->bullet;
      if (b.damage_min.is_set()) s.damage_min = b.damage_min.value();
      if (b.damage_max.is_set()) s.damage_max = b.damage_max.value();
      s.damage_type = b.damage_type;
    }
  }
  return s;
}

bool insert(Entity* self, Store* store, MainScript*) {
  // Runs before the ordering, so that attacks altered by the level-up are ordered by their new
  // values.
  if (self->hero && self->hero->fn_level_up) self->hero->fn_level_up(self, store, true);
  order_attacks(self);
  return true;
}

}  // namespace hero_basic

}  // namespace scripts

namespace family_scripts {

void register_soldier() {
  using namespace scripts;
  add("soldier_barrack", {.get_info = &soldier_barrack::get_info,
                          .insert = &soldier_barrack::insert,
                          .update = &soldier_barrack::update,
                          .remove = &soldier_barrack::remove});
  add("soldier_reinforcement", {.get_info = &soldier_reinforcement::get_info,
                                .insert = &soldier_reinforcement::insert,
                                .update = &soldier_reinforcement::update});
  // Only the stats are bound under this name.
  add("soldier_mercenary", {.get_info = &soldier_mercenary::get_info});
  // Heroes have two variants of the stats, so each is bound under its own full name and the shared
  // entry carries only the insertion.
  InfoFn::bind("scripts.hero_basic.get_info_melee", &hero_basic::get_info_melee);
  InfoFn::bind("scripts.hero_basic.get_info_ranged", &hero_basic::get_info_ranged);
  add("hero_basic", {.insert = &hero_basic::insert});
}

}  // namespace family_scripts
