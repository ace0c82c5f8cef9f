/*
 * Drives two walking enemies, one that burrows and one that casts spells, and supplies the insert
 * and remove hooks of a mech. Both walkers are endless coroutines whose pass begins with a shared
 * check for death and stun, goes on to their own actions, walks until something stops them and
 * then fights. Most steps report failure instead of dealing with it, and the loop goes back to
 * that check, which settles what happened. Cast timers live in the attacks' time stamps, and a
 * counter group in the store limits the summoning.
 */
#include "vh2/enemies/scripts_enemies_desert.h"

#include <algorithm>
#include <vector>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/script_utils_enemy_attack.h"
#include "all/scripts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(Burrow, BURROW_FIELDS)
VH_REFLECT(MunraCasts, MUNRA_CASTS_FIELDS)

namespace vh2_scripts {

// The strings are the names under which templates ask for these components, so registration has to
// come before the templates that use them.
void register_desert_components(EntityDb& db) {
  game_scripts::own_component<Burrow>(db, "burrow");
  game_scripts::own_component<MunraCasts>(db, "munra_casts");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using utils::is_alive;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

// Fights the blocker while it can: false when a blow was interrupted (death, stun, its own
// dodge), so the caller starts its next pass at once.
zcore::Co<bool> y_fight(Store* store, Entity* self, EntityPtr blocker) {
  // The blocker is tested again before each round, since it may have died or moved away during the
  // last one.
  while (script_utils::can_melee_blocker(store, self, blocker)) {
    bool done = co_await script_utils::y_enemy_melee_attacks(store, self, blocker);
    if (!done) co_return false;
    co_await zcore::yield();
  }
  co_return true;
}

}  // namespace

// ---- the burrowing tremor -------------------------------------------------------------------

namespace enemy_tremor {

namespace {

// Forgets the blockers that have left the battle.
void drop_gone_blockers(Store* store, Entity* self) {
  if (!self->enemy) return;
  std::vector<int>& ids = self->enemy->blockers;
  // Only ids missing from the store are dropped. A fallen soldier still held there stays on the
  // list and keeps the tremor above ground until he is removed.
  std::erase_if(ids, [store](int id) { return !store->entities.count(id); });
}

void set_bans(Entity* self, uint32_t bans) {
  if (self->vis) self->vis->bans = bans;
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const Burrow* burrow = self->get<Burrow>();
  // Without a Burrow component both sets equal the bans it already has, so the animations still
  // play but the bans do not change.
  const uint32_t below = burrow ? burrow->bans_below_surface : (self->vis ? self->vis->bans : 0);
  const uint32_t above = burrow ? burrow->bans_above_surface : below;
  // The loop takes the tremor to be underground from the start and does not write the bans here,
  // so its template has to come with the burrowed ones.
  bool burrowed = true;
  utils::PassGuard guard;
  while (true) {
    // Several branches below restart the loop without reaching the yield at its foot. The guard
    // stands at the top because every pass goes through it.
    co_await guard.pass(store);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;
    drop_gone_blockers(store, self);
    // It goes under only when no blocker is left, so that it does not vanish from a fight still
    // going on.
    if (!burrowed && self->enemy && self->enemy->blockers.empty()) {
      // The bans change before the animation, so it is already protected while it digs in.
      // Modifiers are cleared after that, which keeps those now banned from returning.
      set_bans(self, below);
      script_utils::remove_modifiers(store, self);
      co_await utils::y_animation_play(self, std::string("burrow"), std::nullopt, store->tick_ts);
      burrowed = true;
    }

    script_utils::WalkResult walked =
        co_await script_utils::y_enemy_walk_until_blocked(store, self);
    // The walk was cut short, and the check at the top of the next pass finds out why.
    if (!walked.ok) continue;
    if (walked.blocker) {
      if (burrowed) {
        // It rises facing the soldier that stopped it, still under its burrowed bans.
        std::optional<bool> flip;
        if (auto f = utils::animation_name_facing_point(self, "raise", pos_of(walked.blocker))) {
          flip = f->flip;
        }
        co_await utils::y_animation_play(self, std::string("raise"), flip, store->tick_ts);
        // Changed only once the raise animation is over, so effects banned below ground cannot
        // reach it halfway up.
        set_bans(self, above);
        burrowed = false;
      }
      bool arrived = co_await script_utils::y_wait_for_blocker(store, self, walked.blocker);
      // The soldier did not get into place. The tremor stays above ground for now and burrows on
      // the next pass if its list of blockers is empty.
      if (!arrived) continue;
      bool fought = co_await y_fight(store, self, walked.blocker);
      if (!fought) continue;
    }
    co_await zcore::yield();
  }
}

}  // namespace enemy_tremor

// ---- the mummy wizard -----------------------------------------------------------------------

namespace enemy_munra {

namespace {

// The sarcophagus (timed attack 1) and the heal (timed attack 2).
Attack* timed(Entity* self, size_t i) {
  // Indices count from 0 here, so the sarcophagus is 0 and the heal 1. A list that is too short
  // gives null.
  if (!self->timed_attacks || self->timed_attacks->list.size() <= i) return nullptr;
  return &self->timed_attacks->list[i];
}

bool can_cast(const Entity* self) {
  return is_alive(self) && self->enemy && self->enemy->can_do_magic;
}

bool summon_ready(Store* store, Entity* self) {
  const Attack* a = timed(self, 0);
  const MunraCasts* casts = self->get<MunraCasts>();
  if (!a || !casts || !self->nav_path) return false;
  if (!zframe::time_exceeded(store->tick_ts - a->ts, a->cooldown.value()) || !can_cast(self))
    return false;
  const NavPath& np = *self->nav_path;
  // On a path without a defend point the node count stands in for it, so the whole path is open to
  // summoning.
  const int defend = path_db.get_defend_point_node(np.pi).value_or(path_db.node_count(np.pi));
  if (!(np.ni < defend)) return false;
  auto kind = store->count_groups.find(casts->count_group_type);
  // A group that nobody has counted yet holds nothing, so there is room. With a maximum of 3, a
  // count of 2 allows the cast and 3 refuses it.
  if (kind == store->count_groups.end()) return true;
  auto n = kind->second.find(casts->count_group_name);
  return n == kind->second.end() || n->second < casts->count_group_max;
}

// The hurt allies in reach that accept magic, in the order the store lists them.
std::vector<EntityPtr> heal_targets(Store* store, Entity* self) {
  std::vector<EntityPtr> out;
  const MunraCasts* casts = self->get<MunraCasts>();
  if (!casts) return out;
  const Point at = pos_of(self);
  for (const auto& [id, e] : store->entities) {
    if (e.get() == self || !e->enemy || !e->enemy->can_accept_magic || !is_alive(e)) continue;
    // Hit points that were never set count as full, so such an ally is not picked.
    if (!(e->health->hp.value_or(e->health->hp_max.value()) < e->health->hp_max.value())) continue;
    if (!utils::is_inside_ellipse(pos_of(e), at, casts->heal_range)) continue;
    out.push_back(e);
  }
  return out;
}

bool heal_ready(Store* store, Entity* self) {
  const Attack* a = timed(self, 1);
  // The timer is tested before the search through the whole store. This runs again and again
  // during walks and fights, so the cheap test has to come first.
  if (!a || !zframe::time_exceeded(store->tick_ts - a->ts, a->cooldown.value()) || !can_cast(self))
    return false;
  return !heal_targets(store, self).empty();
}

// The node a sarcophagus goes to: its own plus a draw, kept between node 1 and the limit short
// of the defend point. The bounds are taken in either order, so a path too short for the
// limit always gives node 1.
int sarcophagus_node(const Entity* self, const MunraCasts& casts) {
  const NavPath& np = *self->nav_path;
  const int defend = path_db.get_defend_point_node(np.pi).value_or(path_db.node_count(np.pi));
  const int wanted = np.ni + zcore::random(casts.node_random_min, casts.node_random_max);
  const int limit = defend - casts.nodes_limit;
  // Take a defend point at node 100 and a limit of 20, which leaves nodes 1 to 80: a wanted 60
  // stays and 88 becomes 80. With the defend point at 15 the limit is -5, the range becomes -5 to
  // 1, and a wanted 12 gives 1. Sorting the bounds matters because std::clamp is undefined when
  // the lower one is the greater.
  return std::clamp(wanted, std::min(1, limit), std::max(1, limit));
}

// Fits the death test to the signature that the interruptible wait expects.
bool dead_now(Store*, double, Entity* self) {
  return is_dead(self);
}

// Raises one sarcophagus: the summon animation, the sarcophagus part-way into it. False when
// the wizard died on the way.
zcore::Co<bool> y_summon(Store* store, Entity* self, int ni) {
  // The attack, the component and the path are used without a test, so call this only after
  // summon_ready has returned true.
  Attack& a = *timed(self, 0);
  MunraCasts& casts = *self->get<MunraCasts>();
  const NavPath np = *self->nav_path;
  const Point at = path_db.node_pos(np.pi, 2, ni);
  // The cooldown runs from the start of the cast and not from the moment the sarcophagus appears.
  a.ts = store->tick_ts;
  if (a.sound) sound_db.queue(*a.sound);
  const double started = store->tick_ts;
  utils::animation_start(self, a.animation.value_or("summon"), std::nullopt, started,
                         utils::Loop(false), std::nullopt, true);
  const utils::BreakFn died = [self](Store* s, double t) { return dead_now(s, t, self); };
  bool broken = co_await utils::y_wait(store, a.spawn_time.value_or(0), died);
  // A wizard killed before the spawn time raises nothing, though the sound and the animation have
  // already begun.
  if (broken || is_dead(self)) co_return false;
  if (EntityPtr s = entity_db.create_entity(a.entity.value_or("munra_sarcophagus"))) {
    if (!s->pos) s->pos.emplace();
    *s->pos = at;
    if (s->spawner) {
      Spawner& sp = *s->spawner;
      sp.pi = np.pi;
      sp.ni = ni;
      // The sarcophagus gets the same group and maximum that summon_ready checks, so what it
      // spawns can count against the limit on further summoning.
      sp.count_group_name = casts.count_group_name;
      sp.count_group_type = casts.count_group_type;
      sp.count_group_max = casts.count_group_max;
    }
    script_utils::queue_insert(store, s);
    // Set only when a sarcophagus was really made. The death branch of the update reads it to
    // decide on the achievement.
    casts.did_sarcophagus = true;
  }
  while (!utils::animation_finished(self, 1)) {
    // Dying here still reports failure, although the sarcophagus is already queued and will
    // appear.
    if (is_dead(self)) co_return false;
    co_await zcore::yield();
  }
  co_return true;
}

// Heals the first allies the cast found, part-way into the heal animation. False when the
// wizard died on the way.
zcore::Co<bool> y_heal(Store* store, Entity* self) {
  Attack& a = *timed(self, 1);
  const MunraCasts& casts = *self->get<MunraCasts>();
  // The targets are chosen as the cast begins and kept through the wait, so an ally hurt in the
  // meantime is not added. The shared pointers keep the objects alive even if they leave the
  // store.
  std::vector<EntityPtr> targets = heal_targets(store, self);
  // The cut follows the order of the store and not the need: with 5 hurt allies and a maximum of
  // 3, the first 3 are healed even if the other two are worse off.
  if (static_cast<int>(targets.size()) > casts.max_per_cast) {
    targets.resize(static_cast<size_t>(casts.max_per_cast));
  }
  a.ts = store->tick_ts;
  if (a.sound) sound_db.queue(*a.sound);
  utils::animation_start(self, a.animation.value_or("heal"), std::nullopt, store->tick_ts,
                         utils::Loop(false), std::nullopt, true);
  const utils::BreakFn died = [self](Store* s, double t) { return dead_now(s, t, self); };
  bool broken = co_await utils::y_wait(store, a.shoot_time.value_or(0), died);
  if (broken || is_dead(self)) co_return false;
  // A target that died or healed fully meanwhile refuses its modifier on insertion.
  for (const EntityPtr& t : targets) {
    // Without a modifier name the cast is only a sound and an animation, and it still counts as
    // completed.
    if (!a.mod) break;
    EntityPtr m = entity_db.create_entity(*a.mod);
    if (!m) break;
    if (!m->modifier) m->modifier.emplace();
    m->modifier->target_id = t->id;
    m->modifier->source_id = self->id;
    script_utils::queue_insert(store, m);
  }
  while (!utils::animation_finished(self, 1)) {
    if (is_dead(self)) co_return false;
    co_await zcore::yield();
  }
  co_return true;
}

// Handed to the walk as its break test, so the wizard stops as soon as either cast is due instead
// of waiting for a soldier to stop him.
bool walk_break(Store* store, Entity* self) {
  return summon_ready(store, self) || heal_ready(store, self);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Testing the second timed attack covers the first as well, since the list cannot hold index 1
  // without index 0. From here on both are used without further tests.
  if (!self->get<MunraCasts>() || !timed(self, 1)) {
    game_scripts::logger().error("(%s) %s has no casts to cast", self->id, self->template_name);
    co_return;
  }
  // Both casts come no sooner than a cooldown after its entrance.
  timed(self, 0)->ts = store->tick_ts;
  timed(self, 1)->ts = store->tick_ts;
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) {
      // The achievement is for killing him before he raised any sarcophagus. It is judged here
      // because this branch is where the update learns of his death.
      if (!self->get<MunraCasts>()->did_sarcophagus) achievements.got("MUMMYATTHEGATES");
      co_return;
    }
    if (head == script_utils::PassStart::stunned) continue;

    // Summoning comes before healing. When both are due, one pass can do both, first the
    // sarcophagus and then the heal.
    if (summon_ready(store, self)) {
      const int ni = sarcophagus_node(self, *self->get<MunraCasts>());
      if (!path_db.is_node_valid(self->nav_path->pi, ni)) {
        game_scripts::logger().debug(
            "munra %s - cannot summon sarcophagus: node %i,%i is not valid", self->id,
            self->nav_path->pi, ni);
        // Moves the timer by one second instead of restarting it. With a stamp of 5 and a cooldown
        // of 10 the next try comes at about 16 rather than a full cooldown from now. The position
        // is drawn afresh on each try, so a later one may find a valid node.
        timed(self, 0)->ts += 1;
      } else {
        bool summoned = co_await y_summon(store, self, ni);
        if (!summoned) {
          co_await zcore::yield();
          continue;
        }
      }
    }
    if (heal_ready(store, self)) {
      bool healed = co_await y_heal(store, self);
      if (!healed) {
        // The cast failed because he died. This gives up the tick, and the check at the top of the
        // loop then ends the script.
        co_await zcore::yield();
        continue;
      }
    }

    const script_utils::WalkBreakFn cast_due = &walk_break;
    script_utils::WalkResult walked =
        co_await script_utils::y_enemy_walk_until_blocked(store, self, false, cast_due);
    if (walked.ok && walked.blocker) {
      bool arrived = co_await script_utils::y_wait_for_blocker(store, self, walked.blocker);
      // A fight holds the sarcophagus back: its clock starts again with every blow.
      while (arrived && script_utils::can_melee_blocker(store, self, walked.blocker) &&
             !heal_ready(store, self)) {
        timed(self, 0)->ts = store->tick_ts;
        bool done = co_await script_utils::y_enemy_melee_attacks(store, self, walked.blocker);
        if (!done) break;
        co_await zcore::yield();
      }
    } else if (walked.ok && walked.ranged_target) {
      // Shooting stops when a heal is due or a soldier blocks him, so that the next pass can turn
      // to that. Unlike the melee loop it leaves the sarcophagus timer running, but a summon that
      // falls due waits until the shooting ends.
      while (script_utils::can_range_soldier(store, self, walked.ranged_target) &&
             !heal_ready(store, self) && self->enemy->blockers.empty()) {
        bool done = co_await script_utils::y_enemy_range_attacks(store, self, walked.ranged_target);
        if (!done) break;
        co_await zcore::yield();
      }
    }
    // Gives up the tick even when neither branch above ran, as after a walk broken off for a cast.
    co_await zcore::yield();
  }
}

}  // namespace enemy_munra

// ---- the walking mech -----------------------------------------------------------------------

namespace soldier_mecha {

bool insert(Entity* self, Store* store, MainScript*) {
  // The order is worked out once from the list as it stands now, so attacks added after insertion
  // would not be in it.
  if (self->attacks) self->attacks->order = utils::attack_order(self->attacks->list);
  // Starts the idle timer at the entrance, so the mech does not turn round the moment it appears.
  if (self->idle_flip) self->idle_flip->ts = store->tick_ts;
  return true;
}

bool remove(Entity*, Store*, MainScript*) {
  // Its walk to a rally point loops these; a mech gone mid-walk must not leave them playing.
  sound_db.stop("MechWalk");
  sound_db.stop("MechSteam");
  return true;
}

}  // namespace soldier_mecha

}  // namespace scripts

namespace game_scripts {

// Ties the handlers to the family names under which templates look them up. Only the handlers
// named here are supplied: an update for the two walkers, insert and remove for the mech.
void register_enemies_desert() {
  using namespace scripts;
  family_scripts::add("enemy_tremor", {.update = &enemy_tremor::update});
  family_scripts::add("enemy_munra", {.update = &enemy_munra::update});
  family_scripts::add("soldier_mecha",
                      {.insert = &soldier_mecha::insert, .remove = &soldier_mecha::remove});
}

}  // namespace game_scripts
