/*
 * Gives enemies their stats, insertion and fighting loop, and runs the spawner that releases them.
 * The three walker-fighters share one coroutine that starts over from the terrain, death and stun
 * checks whenever a walk or a fight is cut short. The spawner fills in an entity's path, position
 * and gold before queueing it, and `enemy_basic::insert` relies on that path to find the next
 * node. Spawner progress lives partly in its component, which other code can change while the
 * coroutine is suspended, and partly in the coroutine's own locals.
 */
#include "all/scripts_enemy.h"

#include <cmath>
#include <optional>
#include <string>

#include "all/components/all.h"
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
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"

namespace scripts {

zcore::Logger& enemy_scripts_logger() {
  static zcore::Logger& l = zcore::log::root().child("scripts");
  return l;
}

namespace {

using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

zcore::Logger& log() {
  return enemy_scripts_logger();
}

// One set of options, built from `args`, serves the whole list; an empty list returns before
// building it.
void queue_sounds(const SoundIds& ids, const DeepValue& args) {
  if (ids.empty()) return;
  const sound::SoundOptions options = sound::SoundOptions::from_value(args.value);
  for (const std::string& id : ids) sound_db.queue(id, options);
}

// A fighter that starts in "raise" (set by its template or a spawner) plays it once first,
// its health bar hidden meanwhile.
zcore::Co<void> y_mixed_raise_intro(Entity* self, Store* store) {
  if (!self->render || self->render->sprites.empty() ||
      self->render->sprites.front().name != "raise") {
    co_return;
  }
  if (self->sound_events) queue_sounds(self->sound_events->raise, self->sound_events->raise_args);
  if (self->health_bar) self->health_bar->hidden = true;
  // Stays empty without a motion or a facing result, and the animation is then played with no flip
  // given.
  std::optional<bool> flip;
  if (self->motion) {
    if (auto f = utils::animation_name_facing_point(self, "raise", self->motion->dest)) {
      flip = f->flip;
    }
  }
  co_await utils::y_animation_play(self, std::string("raise"), flip, store->tick_ts, 1);
  // An enemy killed while rising keeps its bar hidden.
  if (self->health_bar && !is_dead(self)) self->health_bar->hidden = false;
}

enum class Ground { Land, Water, Cliff };

// The pass of the three walker-fighter loops; they differ in the terrain they follow.
zcore::Co<void> y_mixed_loop(Entity* self, Store* store, Ground ground) {
  EntityPtr trail;
  if (ground == Ground::Land) {
    co_await y_mixed_raise_intro(self, store);
  } else if (ground == Ground::Water) {
    // The trail is queued once with emission off and follows the enemy by id. The handle is kept
    // for the life of the loop so that later passes can switch emission on and off.
    trail = entity_db.create_entity("ps_water_trail");
    if (trail) {
      if (!trail->particle_system) trail->particle_system.emplace();
      trail->particle_system->track_id = self->id;
      trail->particle_system->emit = false;
      script_utils::queue_insert(store, trail);
    }
  }
  // Does nothing when there is no trail, so the shared loop can call it for land and cliff walkers
  // too.
  auto set_trail = [&trail](bool on) {
    if (trail && trail->particle_system) trail->particle_system->emit = on;
  };

  utils::PassGuard guard;
  while (true) {
    // Several branches below `continue` without a yield of their own, so the guard is awaited at
    // the head of each pass.
    co_await guard.pass(store);
    std::optional<int> terrain;
    // Without the matching component `terrain` stays empty. An empty optional equals no terrain
    // value, so such an enemy never ignores soldiers and fights as it would on land.
    if (ground == Ground::Water && self->water) {
      terrain = script_utils::enemy_water_change(store, self);
    } else if (ground == Ground::Cliff && self->cliff) {
      terrain = script_utils::enemy_cliff_change(store, self);
    }

    // Tested before the stun, so an enemy that is both dead and stunned goes through its death.
    // The trail is switched off after the death sequence has finished, not at its start.
    if (is_dead(self)) {
      co_await script_utils::y_enemy_death(store, self);
      set_trail(false);
      co_return;
    }
    if (is_stunned(self)) {
      if (ground == Ground::Land) {
        co_await script_utils::y_enemy_stun(store, self);
      } else {
        // Stunned water and cliff walkers idle for one tick at a time, which lets the next pass
        // look at their terrain again.
        utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
        co_await zcore::yield();
      }
      continue;
    }

    const bool ignore = (ground == Ground::Water && terrain == TERRAIN_WATER) ||
                        (ground == Ground::Cliff && terrain == TERRAIN_CLIFF);
    // The same flag drives both effects: while it is set the walk ignores soldiers and a water
    // walker's trail emits.
    set_trail(ignore);
    script_utils::WalkResult walked =
        co_await script_utils::y_enemy_walk_until_blocked(store, self, ignore);
    // An interrupted walk goes back to the top, where terrain, death and stun are examined before
    // anything else.
    if (!walked.ok) continue;

    if (walked.blocker) {
      bool arrived = co_await script_utils::y_wait_for_blocker(store, self, walked.blocker);
      if (!arrived) continue;
      bool broken = false;
      // Whether the blocker can still be fought is asked again before each round of attacks. An
      // unfinished round sets `broken` and restarts the pass directly; a fight that simply runs
      // out of opponent yields a tick first.
      while (script_utils::can_melee_blocker(store, self, walked.blocker)) {
        bool done = co_await script_utils::y_enemy_melee_attacks(store, self, walked.blocker);
        if (!done) {
          broken = true;
          break;
        }
        co_await zcore::yield();
      }
      if (broken) continue;
      co_await zcore::yield();
    } else if (walked.ranged_target) {
      bool broken = false;
      // Shooting also ends as soon as a blocker is registered, so the next pass can turn to melee.
      while (script_utils::can_range_soldier(store, self, walked.ranged_target) && self->enemy &&
             self->enemy->blockers.empty()) {
        bool done = co_await script_utils::y_enemy_range_attacks(store, self, walked.ranged_target);
        if (!done) {
          broken = true;
          break;
        }
        co_await zcore::yield();
      }
      if (broken) continue;
      co_await zcore::yield();
    } else {
      co_await zcore::yield();
    }
  }
}

}  // namespace

// ---- enemy_basic ----------------------------------------------------------------------------

namespace enemy_basic {

Stats get_info(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_ENEMY;
  if (!e) return s;
  std::optional<double> lo, hi;
  // Melee takes precedence: an enemy with a melee component never shows bullet damage, even if
  // none of its melee attacks has a damage set. The first attack with a usable value decides. A
  // minimum of 5 with a factor of 1.5 gives 7.5, shown as 8 after rounding up.
  if (e->melee) {
    const double factor = e->unit ? e->unit->damage_factor : 1;
    for (const Attack& a : e->melee->attacks) {
      if (!a.damage_min.is_set()) continue;
      lo = a.damage_min.value() * factor;
      hi = a.damage_max.value() * factor;
      break;
    }
  } else if (e->ranged) {
    for (const Attack& a : e->ranged->attacks) {
      if (!a.bullet) continue;
      // Asked of the registry directly: a stats call must not log a missing bullet every frame.
      auto it = entity_db.entities.find(*a.bullet);
      if (it == entity_db.entities.end() || !it->second || !it->second->bullet) continue;
      const Bullet& b = *it->second->bullet;
      if (!b.damage_min.is_set() || !b.damage_max.is_set()) continue;
      lo = b.damage_min.value();
      hi = b.damage_max.value();
      break;
    }
  }
  if (lo) s.damage_min = std::ceil(*lo);
  if (hi) s.damage_max = std::ceil(*hi);
  if (e->health) {
    const Health& h = *e->health;
    // An unset `hp` falls back to the maximum, so a template that has none shows full health.
    s.hp = h.hp.value_or(h.hp_max.value());
    s.hp_max = h.hp_max.value();
    // Immunity to a damage type is shown as an armor of 1, whatever the armor field says. `immune`
    // needs the mask to equal all types, so a partial immunity does not set it.
    s.armor = (h.immune_to & DAMAGE_PHYSICAL) ? 1 : h.armor.value();
    s.magic_armor = (h.immune_to & DAMAGE_MAGICAL) ? 1 : h.magic_armor.value();
    s.immune = h.immune_to == DAMAGE_ALL_TYPES;
  }
  if (e->info) s.damage_icon = e->info->damage_icon;
  if (e->enemy) s.lives = e->enemy->lives_cost.value();
  return s;
}

bool insert(Entity* self, Store* store, MainScript*) {
  // Both refusals come before any change to the enemy.
  if (!self->nav_path) {
    log().debug("(%s) %s has no valid next node", self->id, self->template_name);
    return false;
  }
  const PathDb::NodeStep next = path_db.next_entity_node(*self, store->tick_length);
  if (!next.node) {
    log().debug("(%s) %s has no valid next node", self->id, self->template_name);
    return false;
  }
  utils::set_destination(self, *next.node);
  utils::set_heading(self, *next.node);
  // A position of exactly (0, 0) counts as not placed and is replaced by the path node's. Any
  // other position is kept, such as the one a spawner has given.
  if (!self->pos || (self->pos->x == 0 && self->pos->y == 0)) {
    if (!self->pos) self->pos.emplace();
    const NavPath& n = *self->nav_path;
    *self->pos = path_db.node_pos(n.pi, n.spi, n.ni);
  }
  const double now = store->tick_ts;
  if (self->render) {
    for (Sprite& s : self->render->sprites) s.ts = now;
  }
  if (self->melee) {
    self->melee->order = utils::attack_order(self->melee->attacks);
    for (Attack& a : self->melee->attacks) a.ts = now;
  }
  if (self->ranged) {
    self->ranged->order = utils::attack_order(self->ranged->attacks);
    for (Attack& a : self->ranged->attacks) a.ts = now;
  }
  if (self->auras) {
    for (Attack& a : self->auras->list) {
      a.ts = now;
      // Auras with a cooldown just have their clock started here. Those with a cooldown of zero
      // are created once, now, and tied to the enemy through `source_id`.
      if (a.cooldown.value() != 0 || !a.name) continue;
      EntityPtr aura = entity_db.create_entity(*a.name);
      if (!aura) continue;
      if (!aura->pos) aura->pos.emplace();
      *aura->pos = pos_of(self);
      if (!aura->aura) aura->aura.emplace();
      aura->aura->level = self->unit ? self->unit->level : 0;
      aura->aura->source_id = self->id;
      aura->aura->ts = now;
      script_utils::queue_insert(store, aura);
    }
  }
  if (self->enemy) {
    // Rounded up: 25 gold gives 7.5, so a bag of 8. An enemy whose gold the spawner has set to 0
    // gets an empty bag.
    self->enemy->gold_bag = static_cast<int>(std::ceil(self->enemy->gold * 0.3));
  }
  if (self->water && self->spawn_data.is_table()) {
    // Overrides the component's own value just when the spawn data supplies one.
    const zcore::Value pi = self->spawn_data["water_ignore_pi"];
    if (!pi.is_nil()) self->water->ignore_pi = pi;
  }
  return true;
}

bool remove(Entity*, Store*, MainScript*) {
  return true;
}

}  // namespace enemy_basic

// ---- the walker-fighters --------------------------------------------------------------------

namespace enemy_mixed {
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await y_mixed_loop(self, store, Ground::Land);
}
}  // namespace enemy_mixed

namespace enemy_mixed_water {
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await y_mixed_loop(self, store, Ground::Water);
}
}  // namespace enemy_mixed_water

namespace enemy_mixed_cliff {
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await y_mixed_loop(self, store, Ground::Cliff);
}
}  // namespace enemy_mixed_cliff

// ---- the spawner ----------------------------------------------------------------------------

namespace enemies_spawner {

namespace {

// The spawner leaves the store through the simulation queue, by its own handle.
void remove_self(Store* store, Entity* self) {
  auto it = store->entities.find(self->id);
  if (it != store->entities.end() && it->second.get() == self) {
    script_utils::queue_remove(store, it->second);
  }
}

// A spawner without an owner id never counts as orphaned. With one, a missing, null or dead owner
// all stop it.
bool owner_gone(const Store* store, const Spawner& sp) {
  if (!sp.owner_id) return false;
  auto it = store->entities.find(*sp.owner_id);
  return it == store->entities.end() || !it->second || is_dead(it->second.get());
}

// Needs type, name and maximum together; if one is unset, or nothing has been counted yet, there
// is no limit. With a maximum of 5 the group is full at 5.
bool group_full(Store* store, const Spawner& sp) {
  if (!sp.count_group_type || !sp.count_group_name || !sp.count_group_max) return false;
  auto t = store->count_groups.find(*sp.count_group_type);
  if (t == store->count_groups.end()) return false;
  auto n = t->second.find(*sp.count_group_name);
  return n != t->second.end() && n->second >= *sp.count_group_max;
}

}  // namespace

int next_subpath(const Spawner& sp, int& turn) {
  if (sp.allowed_subpaths.empty()) return sp.spi.value_or(1);
  const int n = static_cast<int>(sp.allowed_subpaths.size());
  if (sp.random_subpath) return sp.allowed_subpaths[static_cast<size_t>(zcore::random(n) - 1)];
  // `turn` is the 1-based place last used. With subpaths {1, 3} it goes 0, 1, 2, 1, which yields
  // subpath 1, then 3, then 1 again.
  turn = turn % n + 1;
  return sp.allowed_subpaths[static_cast<size_t>(turn - 1)];
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->spawner) {
    log().error("(%s) %s has no spawner", self->id, self->template_name);
    co_return;
  }
  // Held so that a script replacing the component cannot pull it away while spawning.
  const std::shared_ptr<Spawner> keep = self->spawner.shared();
  Spawner& sp = *keep;
  // Indexing creates the type's entry if it is missing.
  if (sp.count_group_type) store->count_groups[*sp.count_group_type];

  // The nearest node is written back into the component. From here on `sp.pi` is set, which the
  // unchecked dereferences in the loop depend on.
  if (!sp.pi) {
    const Point p = pos_of(self);
    const std::vector<PathDb::NearestNode> near = path_db.nearest_nodes(p.x, p.y);
    if (near.empty()) {
      log().error("could not find nodes near spawner:%s at %s,%s", self->id, p.x, p.y);
      remove_self(store, self);
      co_return;
    }
    sp.pi = near.front().pi;
    sp.spi = near.front().spi;
    sp.ni = near.front().ni;
  }

  // The start animation is awaited, so no enemy appears before it ends; the next two run alongside
  // the spawning.
  if (sp.animation_start) {
    co_await utils::y_animation_play(self, *sp.animation_start, std::nullopt, store->tick_ts, 1);
  }
  if (sp.animation_concurrent) {
    utils::animation_start(self, *sp.animation_concurrent, std::nullopt, store->tick_ts,
                           utils::Loop(false));
  }
  if (sp.animation_loop) {
    utils::animation_start(self, *sp.animation_loop, std::nullopt, store->tick_ts,
                           utils::Loop(true));
  }

  int counter = 0;
  for (int i = 1; i <= sp.count; ++i) {
    // Leaving the loop here still goes through the ending below, including the end animation.
    if (sp.interrupt || owner_gone(store, sp) || group_full(store, sp)) break;
    const int spi = next_subpath(sp, counter);
    int ni = sp.ni.value_or(1) + sp.node_offset;
    if (sp.random_node_offset_range && sp.random_node_offset_range->size() >= 2) {
      // The random offset replaces `node_offset` instead of adding to it. From node 10, an offset
      // of 2 gives 12, while a random draw of -3 gives 7.
      ni = sp.ni.value_or(1) +
           zcore::random((*sp.random_node_offset_range)[0], (*sp.random_node_offset_range)[1]);
    }
    // A skipped node still uses up one of `count` and, when subpaths are taken in turn, one turn.
    // It moves on without the cycle's wait.
    if (sp.check_node_valid && !path_db.is_node_valid(*sp.pi, ni)) continue;

    if (EntityPtr s = entity_db.create_entity(sp.entity)) {
      if (!s->nav_path) s->nav_path.emplace();
      s->nav_path->pi = *sp.pi;
      s->nav_path->spi = spi;
      s->nav_path->ni = ni;
      if (!s->pos) s->pos.emplace();
      if (sp.use_node_pos) {
        *s->pos = path_db.node_pos(*sp.pi, spi, ni);
      } else {
        *s->pos = Point{pos_of(self).x, pos_of(self).y + sp.pos_offset.y};
      }
      if (sp.forced_waypoint_offset) {
        if (!s->motion) s->motion.emplace();
        s->motion->forced_waypoint = pos_of(self) + *sp.forced_waypoint_offset;
      }
      if (s->render && !s->render->sprites.empty()) {
        // The raise intro tests this first sprite's name, so "raise" here makes a land walker rise
        // before it walks.
        s->render->sprites.front().name = sp.initial_spawn_animation;
      }
      if (s->unit) s->unit->spawner_id = self->id;
      if (s->enemy && !sp.keep_gold) s->enemy->gold = 0;
      if (sp.count_group_name) {
        // The component has to be added before its name and type can be filled in.
        entity_db.add_comps(s, {"count_group"});
        if (s->count_group) {
          s->count_group->name = sp.count_group_name;
          if (sp.count_group_type) s->count_group->type = *sp.count_group_type;
        }
      }
      script_utils::queue_insert(store, s);
      if (sp.spawn_sound)
        sound_db.queue(*sp.spawn_sound, sound::SoundOptions::from_value(sp.spawn_sound_args.value));
    }
    double wait = sp.cycle_time;
    if (sp.random_cycle && sp.random_cycle->size() >= 2) {
      wait = utils::frandom((*sp.random_cycle)[0], (*sp.random_cycle)[1]);
    }
    // A named function and a plain pointer: the compiler mishandles owning temporaries in an
    // awaited call.
    Spawner* raw = keep.get();
    // `keep` lives in the coroutine frame, so the plain pointer stays valid for the whole wait.
    // Testing `interrupt` here lets it cut a wait short instead of taking effect at the next
    // enemy.
    const utils::BreakFn interrupted = [raw](Store*, double) { return raw->interrupt; };
    bool stopped = co_await utils::y_wait(store, wait, interrupted);
    if (stopped) break;
  }

  if (sp.animation_end) {
    co_await utils::y_animation_play(self, *sp.animation_end, std::nullopt, store->tick_ts, 1);
    remove_self(store, self);
  } else if (self->tween) {
    // With a tween the spawner is not queued for removal here; the tween is started now and its
    // `remove` flag set instead.
    utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(false));
    self->tween->disabled = false;
    self->tween->remove = true;
    self->tween->ts = store->tick_ts;
  } else {
    remove_self(store, self);
  }
}

}  // namespace enemies_spawner

}  // namespace scripts

namespace family_scripts {

void register_enemy() {
  using namespace scripts;
  // The walker-fighters register an update alone, so stats, insertion and removal have to come
  // from this entry. The spawner has no insert either and does its setup at the start of its
  // update.
  add("enemy_basic", {.get_info = &enemy_basic::get_info,
                      .insert = &enemy_basic::insert,
                      .remove = &enemy_basic::remove});
  add("enemy_mixed", {.update = &enemy_mixed::update});
  add("enemy_mixed_water", {.update = &enemy_mixed_water::update});
  add("enemy_mixed_cliff", {.update = &enemy_mixed_cliff::update});
  add("enemies_spawner", {.update = &enemies_spawner::update});
}

}  // namespace family_scripts
