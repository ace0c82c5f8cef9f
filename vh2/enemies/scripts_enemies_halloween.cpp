/*
 * Drives three coroutines that run an aura tied to a living source, a horseman who holds a spot
 * for a limited time, and a second aura that feeds enemies onto paths around him. Both auras look
 * their source up again by id and queue their own removal once it is dead or gone. The horseman
 * carries spawn data from which his own script takes his lifespan and the spawner aura takes its
 * paths and enemy list. Damage, insertions and removals all go through the script_utils queues and
 * are not applied on the spot.
 */
#include "vh2/enemies/scripts_enemies_halloween.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/script_utils_enemy_attack.h"
#include "all/scripts.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "lib/zcore/log.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/enemies/scripts_enemies_jungle.h"
#include "vh2/game_scripts.h"

// Each line names the same field list that declared the struct's members in the header, so a field
// added to the list reaches both the struct and its reflection.
VH_REFLECT(PhantomAura, PHANTOM_AURA_FIELDS)
VH_REFLECT(PhantomWarrior, PHANTOM_WARRIOR_FIELDS)
VH_REFLECT(HeadlessHorseman, HEADLESS_HORSEMAN_FIELDS)
VH_REFLECT(Lifesteal, LIFESTEAL_FIELDS)
VH_REFLECT(LifestealMod, LIFESTEAL_MOD_FIELDS)

namespace vh2_scripts {

void register_halloween_components(EntityDb& db) {
  // Only the two components registered with this option answer by bare field name at the entity's
  // root; fields of the other three are reached through the component's name.
  const ComponentOptions at_root{.root_names = true};
  game_scripts::own_component<PhantomAura>(db, "phantom_aura");
  game_scripts::own_component<PhantomWarrior>(db, "phantom_warrior", at_root);
  game_scripts::own_component<HeadlessHorseman>(db, "headless_horseman", at_root);
  game_scripts::own_component<Lifesteal>(db, "lifesteal");
  game_scripts::own_component<LifestealMod>(db, "lifesteal_mod");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using utils::in_store;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

// The entity leaves the battle through the simulation queue, by its own handle.
void remove_self(Store* store, Entity* self) {
  // The id alone is not enough: the store may hold another entity under it by now, so the stored
  // pointer must be this very entity before it is queued for removal.
  auto it = store->entities.find(self->id);
  if (it != store->entities.end() && it->second.get() == self) {
    script_utils::queue_remove(store, it->second);
  }
}

// The aura's source while it is in the battle and alive.
EntityPtr live_source(Store* store, const Entity* aura) {
  if (!aura->aura) return nullptr;
  EntityPtr s = script_utils::in_battle(store, aura->aura->source_id);
  return s && !is_dead(s) ? s : nullptr;
}

}  // namespace

// ---- the phantom warrior's aura -------------------------------------------------------------

namespace phantom_warrior_aura {

namespace {

// The bans work both ways: the soldier's flags are held against the aura's bans, and the soldier's
// bans against the aura's flags. One shared bit either way spares him, as does having no vis at
// all or a template on the banned list.
bool spared(const Entity& soldier, const Aura& a, const PhantomAura& p) {
  if (!soldier.vis) return true;
  if (soldier.vis->flags & a.vis_bans) return true;
  if (soldier.vis->bans & a.vis_flags) return true;
  return std::find(p.banned_templates.begin(), p.banned_templates.end(), soldier.template_name) !=
         p.banned_templates.end();
}

// Queues one damage entity and leaves the soldier's health alone here. The aura must carry
// damage_max; a missing damage type falls back to true damage. With damage_max 3 and the default
// hero factor of 1/3 a hero is charged 1, any other soldier 3.
void hurt(Store* store, Entity* self, const EntityPtr& soldier, const Aura& a, double factor) {
  EntityPtr d = entity_db.create_entity("damage");
  if (!d) return;
  d->damage->target_id = soldier->id;
  d->damage->source_id = self->id;
  d->damage->damage_type = a.damage_type.value_or(DAMAGE_TRUE);
  d->damage->value = a.damage_max.value() * factor;
  script_utils::queue_damage(store, d);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr source = live_source(store, self);
  if (!source || !self->aura) {
    remove_self(store, self);
    co_return;
  }
  // The aura stands where its warrior stands.
  if (!self->pos) self->pos.emplace();
  *self->pos = pos_of(source);
  // Copied once, with the defaults standing in when the aura has no such component, so later
  // changes to the component do not reach a running aura.
  const PhantomAura spares = self->get<PhantomAura>() ? *self->get<PhantomAura>() : PhantomAura{};
  // Counting from now puts the first strike one full cycle after the aura starts.
  double last = store->tick_ts;
  while (true) {
    // Looked up anew on every tick, because the warrior may have died or left while the coroutine
    // was suspended.
    source = live_source(store, self);
    if (!source) {
      remove_self(store, self);
      co_return;
    }
    *self->pos = pos_of(source);
    const Aura& a = *self->aura;
    // While the warrior cannot do magic the clock is not restarted, so an overdue strike lands on
    // the first tick he can again.
    if (source->enemy && source->enemy->can_do_magic &&
        zframe::time_reached(store->tick_ts - last, a.cycle_time)) {
      // Restarted before the search, so a cycle that finds nobody is spent all the same.
      last = store->tick_ts;
      std::optional<utils::EntityList> near =
          utils::find_soldiers_in_range(store->entities, pos_of(source), 0, a.radius, 0, 0);
      bool hurt_any = false;
      for (const EntityPtr& s : near.value_or(utils::EntityList{})) {
        if (spared(*s, a, spares)) continue;
        hurt(store, self, s, a, vh2_scripts::is_hero(*s) ? spares.hero_damage_factor : 1);
        hurt_any = true;
      }
      // Set only when at least one soldier was not spared; a cycle that met nothing but spared
      // ones leaves the flag as it was.
      if (hurt_any) {
        if (PhantomWarrior* w = source->get<PhantomWarrior>()) w->aura_applied = true;
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace phantom_warrior_aura

// ---- the headless horseman ------------------------------------------------------------------

namespace enemy_headless_horseman {

namespace {

// The key under which the ban on everything is held. Push and pop must name the same key, or the
// horseman stays out of reach.
constexpr const char* UNTARGETABLE = "horseman_untargetable";

// Gives a pointer into the component, not a copy, and null when the component is absent or its
// data is not a table. Callers use it at once and do not keep it across a suspension.
const zcore::Value* spawn_data(const Entity* self) {
  const HeadlessHorseman* h = self->get<HeadlessHorseman>();
  return h && h->custom_spawn_data.is_table() ? &h->custom_spawn_data : nullptr;
}

bool flipped(const Entity* self) {
  return self->render && !self->render->sprites.empty() && self->render->sprites.front().flip_x;
}

void set_bar(Entity* self, bool hidden) {
  if (self->health_bar) self->health_bar->hidden = hidden;
}

// Walks to its forced waypoint, nobody able to touch it meanwhile.
zcore::Co<void> y_walk_to_waypoint(Store* store, Entity* self) {
  // Ends when the forced waypoint is gone, when he dies or when a step reports false. Callers
  // therefore check for death themselves and do not take the return as an arrival.
  while (self->motion && self->motion->forced_waypoint && !is_dead(self)) {
    bool stepped = co_await script_utils::y_enemy_walk_step(store, self);
    if (!stepped) break;
  }
}

// Three coins jump out of it one after another, 25 px apart the way it faces.
void drop_coins(Store* store, Entity* self) {
  const Point at = pos_of(self);
  // Coin i waits (i - 1) times fts(4) and stands 25 * (i - 1) px along: offsets 0, 25 and 50, or
  // 0, -25 and -50 when he is flipped.
  for (int i = 1; i <= 3; ++i) {
    EntityPtr coin = entity_db.create_entity("fx_coin_jump");
    if (!coin) continue;
    const double delay = script_utils::fts(4) * (i - 1);
    const double dx = 25.0 * (i - 1) * (flipped(self) ? -1 : 1);
    if (!coin->pos) coin->pos.emplace();
    *coin->pos = Point{at.x + dx, at.y};
    if (coin->render) {
      // A start time in the future holds the sprite back, and the sound below gets the same delay
      // so that the two stay together.
      for (Sprite& s : coin->render->sprites) s.ts = store->tick_ts + delay;
    }
    if (coin->sound_events) {
      zcore::Value args = zcore::Value::table();
      args.set("delay", delay);
      coin->sound_events->insert_args.value = args;
    }
    script_utils::queue_insert(store, coin);
  }
}

// Its time is up: it sinks into the ground and leaves without paying.
zcore::Co<void> y_sink(Store* store, Entity* self) {
  set_bar(self, true);
  // This hold is not popped again, since the entity leaves at the end of the animation.
  script_utils::hold_push(self, UNTARGETABLE, {.bans = F_ALL});
  if (self->vis) self->vis->flags = 0;
  // His blockers are released before the animation starts, so they are not held by an enemy that
  // can no longer be fought.
  utils::unblock_all(store, *self);
  script_utils::remove_modifiers(store, self);
  // The animation is the one named "death", but his health is not touched, so the death branch of
  // the pass, where the coins drop, is not taken.
  co_await utils::y_animation_play(self, std::string("death"), std::nullopt, store->tick_ts);
  remove_self(store, self);
}

// An entity without a lifespan never runs out of time.
bool lifespan_over(const Store* store, const Entity* self) {
  return self->lifespan &&
         zframe::time_exceeded(store->tick_ts - self->lifespan->ts, self->lifespan->duration);
}

// Looks at the first blocker alone; null also when that blocker's id is no longer in the store.
EntityPtr blocker_of(const Store* store, const Entity* self) {
  if (!self->enemy || self->enemy->blockers.empty()) return nullptr;
  auto it = store->entities.find(self->enemy->blockers.front());
  return it == store->entities.end() ? nullptr : it->second;
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->lifespan) self->lifespan.emplace();
  // The clock starts before the rise, so rising and walking in use up part of the lifespan. A
  // duration in the spawn data replaces the component's own; without a number there the old one
  // stands.
  self->lifespan->ts = store->tick_ts;
  if (const zcore::Value* data = spawn_data(self); data && (*data)["lifespan"].is_number()) {
    self->lifespan->duration = (*data)["lifespan"].as_number();
  }

  // It rises and walks in to its spot out of everyone's reach.
  set_bar(self, true);
  script_utils::hold_push(self, UNTARGETABLE, {.bans = F_ALL});
  // Left empty when there is no waypoint; otherwise he rises facing it, so a waypoint at x 80 seen
  // from x 100 gives left.
  std::optional<bool> face_left;
  if (self->motion && self->motion->forced_waypoint) {
    face_left = self->motion->forced_waypoint->x < pos_of(self).x;
  }
  co_await utils::y_animation_play(self, std::string("rise"), face_left, store->tick_ts);
  co_await y_walk_to_waypoint(store, self);
  // The hold is released even if he died on the way in, but the health bar comes back only for a
  // living horseman.
  script_utils::hold_pop(self, UNTARGETABLE);
  if (!is_dead(self)) set_bar(self, false);

  utils::PassGuard guard;
  while (true) {
    // Several branches below continue without reaching the yield at the bottom, so this await at
    // the head is the one that every pass goes through.
    co_await guard.pass(store);
    // The lifespan is tested here only: a fight, a throw or a pacing walk under way runs to its
    // end before he sinks. Death is ruled out first, so a horseman killed at the last moment still
    // goes through the paying death below.
    if (!is_dead(self) && lifespan_over(store, self)) {
      co_await y_sink(store, self);
      co_return;
    }
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self, drop_coins);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;

    if (EntityPtr blocker = blocker_of(store, self)) {
      bool arrived = co_await script_utils::y_wait_for_blocker(store, self, blocker);
      if (!arrived) continue;
      bool interrupted = false;
      while (script_utils::can_melee_blocker(store, self, blocker)) {
        bool done = co_await script_utils::y_enemy_melee_attacks(store, self, blocker);
        if (!done) {
          // An interrupted blow goes straight to the next pass, skipping the pacing, so that a
          // death or stun is dealt with by the pass start.
          interrupted = true;
          break;
        }
        co_await zcore::yield();
      }
      if (interrupted) continue;
    } else if (self->ranged && !self->ranged->attacks.empty()) {
      const Attack& a = self->ranged->attacks.front();
      EntityPtr target =
          utils::find_nearest_soldier(store->entities, pos_of(self), a.min_range.value_or(0),
                                      a.max_range.value_or(0), a.vis_flags, a.vis_bans);
      bool interrupted = false;
      // The blocker is tested again before every throw, so a soldier who steps up ends the
      // throwing and the next pass fights him.
      while (target && script_utils::can_range_soldier(store, self, target) &&
             !blocker_of(store, self)) {
        bool done = co_await script_utils::y_enemy_range_attacks(store, self, target);
        if (!done) {
          interrupted = true;
          break;
        }
        co_await zcore::yield();
      }
      if (interrupted) continue;
    }

    // Paces to one side and back, out of reach while it walks.
    if (self->idle_flip && self->motion && !blocker_of(store, self) &&
        zframe::time_exceeded(store->tick_ts - self->idle_flip->ts, self->idle_flip->cooldown)) {
      IdleFlip& pace = *self->idle_flip;
      pace.ts = store->tick_ts;
      // The direction turns over before each walk, which keeps him around his spot. With last_dir
      // 1, walk_dist 30 and x 100 he walks to 70, and the next time back to 100.
      pace.last_dir = -pace.last_dir;
      const Point at = pos_of(self);
      self->motion->forced_waypoint = Point{at.x + pace.last_dir * pace.walk_dist, at.y};
      script_utils::hold_push(self, UNTARGETABLE, {.bans = F_ALL});
      co_await y_walk_to_waypoint(store, self);
      // Popped whether or not the walk was completed, so each push in this loop has its pop.
      script_utils::hold_pop(self, UNTARGETABLE);
    }
    script_utils::enemy_idle_loop(store, self);
    co_await zcore::yield();
  }
}

}  // namespace enemy_headless_horseman

// ---- the horseman's spawner aura ------------------------------------------------------------

namespace headless_horseman_spawner_aura {

namespace {

struct Spawn {
  double delay;
  std::string tpl;
  int pi, spi, ni;
};

// The pairs {count, template} of the spawn list, or none when it is not one.
std::vector<std::pair<int, std::string>> spawn_list(const zcore::Value& list) {
  // The list counts from 1. A malformed entry is skipped and the rest still count: {{2, "a"},
  // {"x", "b"}} gives the single pair 2 and "a". A fractional count is cut to a whole number.
  std::vector<std::pair<int, std::string>> out;
  if (!list.is_table()) return out;
  for (int i = 1; i <= list.length(); ++i) {
    const zcore::Value pair = list[i];
    if (!pair.is_table() || !pair[1].is_number() || !pair[2].is_string()) continue;
    out.emplace_back(static_cast<int>(pair[1].as_number()), pair[2].as_string());
  }
  return out;
}

std::vector<int> path_list(const zcore::Value& list) {
  std::vector<int> out;
  if (!list.is_table()) return out;
  for (int i = 1; i <= list.length(); ++i) {
    if (list[i].is_number()) out.push_back(static_cast<int>(list[i].as_number()));
  }
  return out;
}

// Places one enemy on the given path, lane and node with its first sprite set to "raise". An
// unknown template gives no entity and is passed over, so the rest of the cycle goes on.
void raise(Store* store, const Spawn& s) {
  EntityPtr e = entity_db.create_entity(s.tpl);
  if (!e) return;
  if (!e->nav_path) e->nav_path.emplace();
  e->nav_path->pi = s.pi;
  e->nav_path->spi = s.spi;
  e->nav_path->ni = s.ni;
  if (e->render && !e->render->sprites.empty()) e->render->sprites.front().name = "raise";
  if (e->enemy) e->enemy->gold = 0;
  script_utils::queue_insert(store, e);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr source = live_source(store, self);
  if (!source) {
    remove_self(store, self);
    co_return;
  }
  const HeadlessHorseman* h = source->get<HeadlessHorseman>();
  // A copy, because the horseman and his component may be gone by the time the coroutine resumes.
  // The lists below are read from it once and serve every cycle.
  const zcore::Value data = h ? h->custom_spawn_data : zcore::Value();
  const std::vector<int> paths = data.is_table() ? path_list(data["s_paths"]) : std::vector<int>{};
  const std::vector<std::pair<int, std::string>> list =
      data.is_table() ? spawn_list(data["s_list"]) : std::vector<std::pair<int, std::string>>{};
  if (paths.empty() || list.empty()) {
    game_scripts::logger().debug(
        "headless horseman spawner aura data not found or has errors for id:%s. removing "
        "spawner aura...",
        source->id);
    remove_self(store, self);
    co_return;
  }
  const double spread = data["s_delay"].is_number() ? data["s_delay"].as_number() : 0;
  const double cycle = self->spawner ? self->spawner->cycle_time : 10;
  int cursor = 1;  // into s_paths, from 1
  bool broken = co_await utils::y_wait(store, 2);
  (void)broken;
  while (true) {
    source = live_source(store, self);
    if (!source) {
      remove_self(store, self);
      co_return;
    }
    // All waits in a cycle are measured from this moment, so time already spent on earlier raises
    // is taken off and delays do not add up.
    const double began = store->tick_ts;
    const int pi = paths[static_cast<size_t>(cursor - 1)];
    // The cursor counts from 1 and the index above takes one off, so the wrapped value must stay
    // within 1 and the number of paths.
    cursor = static_cast<int>(km::zmod(cursor + 1, static_cast<int>(paths.size())));

    std::vector<Spawn> queue;
    if (path_db.node_count(pi, 1) == 0) {
      game_scripts::logger().debug("headless horseman spawner aura: path %s has no nodes", pi);
    } else {
      // His node on his own path is preferred to where he stands, since he walks off his path to
      // reach his waypoint. The search for the nearest node is then limited to the chosen path.
      const Point at =
          source->nav_path
              ? path_db.node_pos(source->nav_path->pi, source->nav_path->spi, source->nav_path->ni)
              : pos_of(source);
      const std::vector<int> only{pi};
      const std::vector<PathDb::NearestNode> near = path_db.nearest_nodes(at.x, at.y, &only);
      const int ni = near.empty() ? 1 : near.front().ni;
      for (const auto& [count, tpl] : list) {
        for (int k = 0; k < count; ++k) {
          // Each enemy draws its own delay within the spread and its own lane from 1 to 3; the
          // node is common to the whole cycle.
          queue.push_back({utils::frandom(0, spread), tpl, pi, zcore::random(1, 3), ni});
        }
      }
      // The loop below waits forward in time only, so the queue must be in order of delay. Draws
      // of 2.1, 0.4 and 1.5 become 0.4, 1.5 and 2.1, with waits of 0.4, 1.1 and 0.6 s.
      std::stable_sort(queue.begin(), queue.end(),
                       [](const Spawn& a, const Spawn& b) { return a.delay < b.delay; });
    }
    for (const Spawn& s : queue) {
      const double wait = s.delay - (store->tick_ts - began);
      if (wait > 0) {
        bool stopped = co_await utils::y_wait(store, wait);
        (void)stopped;
      }
      raise(store, s);
    }
    // What the raises have used comes off the cycle: with a cycle of 10 and the last raise at 2.1
    // s, the rest is 7.9 s.
    const double rest = cycle - (store->tick_ts - began);
    if (rest > 0) {
      bool stopped = co_await utils::y_wait(store, rest);
      (void)stopped;
    }
  }
}

}  // namespace headless_horseman_spawner_aura

}  // namespace scripts

namespace game_scripts {

// The names given here are the middle part of the script names listed in the header, so the two
// must be changed together.
void register_enemies_halloween() {
  using namespace scripts;
  family_scripts::add("phantom_warrior_aura", {.update = &phantom_warrior_aura::update});
  family_scripts::add("enemy_headless_horseman", {.update = &enemy_headless_horseman::update});
  family_scripts::add("headless_horseman_spawner_aura",
                      {.update = &headless_horseman_spawner_aura::update});
}

}  // namespace game_scripts
