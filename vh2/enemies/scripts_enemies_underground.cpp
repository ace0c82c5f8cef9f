/*
 * Drives an enemy that hides, one that blinks ahead, one that channels a portal, the portal itself
 * and a sniper, with a coroutine for each. The enemy loops share a shape: pass the guard, deal
 * with death or stun, try the special move, else walk and fight. The hider, blinker and portal
 * caster also hand their readiness check to the shared walk-and-fight routine, so a move that
 * falls due can break it off. The caster and its portal are two entities joined by the portal's
 * `finished` flag, which either may set to end both. Snipers spread their fire through marks left
 * on the soldiers.
 */
#include "vh2/enemies/scripts_enemies_underground.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/script_utils_enemy_attack.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/sound_db.h"
#include "all/spatial_index.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/enemies/scripts_enemies_jungle.h"
#include "vh2/game_scripts.h"

VH_REFLECT(Hidden, HIDDEN_FIELDS)
VH_REFLECT(Blink, BLINK_FIELDS)
VH_REFLECT(PortalCast, PORTAL_CAST_FIELDS)
VH_REFLECT(PortalEntry, PORTAL_ENTRY_FIELDS)
VH_REFLECT(Portal, PORTAL_FIELDS)
VH_REFLECT(SniperRange, SNIPER_RANGE_FIELDS)
VH_REFLECT(SniperMark, SNIPER_MARK_FIELDS)

namespace vh2_scripts {

// PortalEntry is reflected above but not registered here, since it is the element type of the
// portal's `entities` list and not a component an entity holds by itself.
void register_underground_components(EntityDb& db) {
  game_scripts::own_component<Hidden>(db, "nightscale_hidden");
  game_scripts::own_component<Blink>(db, "blink");
  game_scripts::own_component<PortalCast>(db, "portal_cast");
  game_scripts::own_component<Portal>(db, "portal");
  game_scripts::own_component<SniperRange>(db, "sniper_range");
  // set_mark adds this component to soldiers by the same string, so the two spellings must stay
  // equal.
  game_scripts::own_component<SniperMark>(db, "sniper_mark");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using utils::is_alive;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

// A sound of the game's own keys ("hide", "blink", "loop"), when the entity names one.
const SoundIds* event_sounds(const Entity* e, const std::string& key) {
  // Both an entity without sound events and an unknown key give null, so play_event is silent for
  // them.
  if (!e->sound_events) return nullptr;
  auto it = e->sound_events->more.find(key);
  return it == e->sound_events->more.end() ? nullptr : &it->second;
}
void play_event(const Entity* e, const std::string& key) {
  if (const SoundIds* ids = event_sounds(e, key)) {
    for (const std::string& id : *ids) sound_db.queue(id);
  }
}

// An unset id and an id no longer in the store both give null. The portal uses this to notice that
// its savant has gone.
EntityPtr find(const Store* store, std::optional<int> id) {
  if (!id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

// Checked when a move starts and again while it lasts: losing the ability to do magic also cuts
// short a hiding or a portal channel.
bool can_cast(const Entity* self) {
  return is_alive(self) && self->enemy && self->enemy->can_do_magic;
}

// Both bits must be clear, so a cliff node counts as off land just as water does.
bool on_land(int terrain) {
  return (terrain & (TERRAIN_CLIFF | TERRAIN_WATER)) == 0;
}

// Without a path the answer is 0, which reads as standing at the defend point, so the "more than N
// nodes left" checks fail for a limit of 0 or more.
int nodes_to_defend(const Entity* self) {
  if (!self->nav_path) return 0;
  return path_db.nodes_to_defend_point(self->nav_path->pi, self->nav_path->ni);
}

// Looks at the blockers list, so it is true from the moment a soldier is entered there, whether or
// not that soldier has arrived.
bool blocked(const Entity* e) {
  return e->enemy && !e->enemy->blockers.empty();
}

// The entity leaves the battle through the simulation queue, by its own handle.
void remove_self(Store* store, Entity* self) {
  // The raw pointer is compared with the stored handle, so an id that now belongs to another
  // entity does not get that one removed.
  auto it = store->entities.find(self->id);
  if (it != store->entities.end() && it->second.get() == self) {
    script_utils::queue_remove(store, it->second);
  }
}

// The count of a count group, unset until its first member was queued.
std::optional<int> group_count(const Store* store, const std::string& type,
                               const std::string& name) {
  auto kind = store->count_groups.find(type);
  if (kind == store->count_groups.end()) return std::nullopt;
  auto n = kind->second.find(name);
  if (n == kind->second.end()) return std::nullopt;
  return n->second;
}

// The pointer leads into the entity's own list, so writes to `ts` and `cooldown` through it last
// from pass to pass.
Attack* timed(Entity* self) {
  if (!self->timed_attacks || self->timed_attacks->list.empty()) return nullptr;
  return &self->timed_attacks->list.front();
}

// The hold that hides an enemy from its pickers; popped before anything else that ends it.
constexpr std::string_view HIDE_HOLD = "nightscale_hide";
// Pushed and popped by this name, apart from the hiding's hold, so ending one does not lift the
// other.
constexpr std::string_view BLINK_HOLD = "darter_blink";

}  // namespace

// ---- the nightscale -------------------------------------------------------------------------

namespace enemy_nightscale {

namespace {

// Lives in the update coroutine's frame: `times` counts hidings for this enemy's whole run, while
// `terrain` is refreshed at the top of each pass.
struct State {
  int times = 0;
  int terrain = TERRAIN_LAND;
};

// True when a hiding may start now. The same test serves the main loop and the break check of the
// walk, so a walk broken off for it leads to the hiding on the next pass unless something changed
// in between.
bool hide_ready(const Entity* self, const State& st) {
  const Hidden* h = self->get<Hidden>();
  if (!h || st.times >= h->max_times || !can_cast(self) || is_stunned(self)) return false;
  if (!on_land(st.terrain) || !self->health) return false;
  const double hp_max = self->health->hp_max.value();
  // Hit points not yet set count as full, so such an enemy is not taken for a hurt one.
  const double hp = self->health->hp.value_or(hp_max);
  // The comparison against 0 comes first to keep the division valid. The threshold itself counts:
  // with a factor of 0.5 and 200 hit points at most, 100 left is enough and 101 is not.
  if (!(hp_max > 0) || hp / hp_max > h->trigger_health_factor) return false;
  return nodes_to_defend(self) > h->nodeslimit;
}

// Runs at the end of a hiding and also, through the death hook below, for a nightscale that dies
// without being hidden.
void show_again(Entity* self) {
  if (Sprite* s = utils::first_sprite(self)) s->alpha = 255;
  script_utils::hold_pop(self, HIDE_HOLD);
}

// A nightscale that dies hidden is seen again before its death plays.
void show_again_before_death(Store*, Entity* self) {
  show_again(self);
}

// Translucent and unblockable for the hiding's duration, walking on (idle while stunned).
zcore::Co<void> y_hide(Store* store, Entity* self, State& st) {
  Hidden& h = *self->get<Hidden>();
  // Counted at the start, so a hiding cut short by a silence or a stun-free walk to the node limit
  // still uses up one of `max_times`.
  ++st.times;
  // Present blockers are let go first and the hold then bans new ones. Both happen before the
  // first await, so no tick passes in which the enemy is free but can be blocked again.
  utils::unblock_all(store, *self);
  script_utils::hold_push(self, HIDE_HOLD, {.bans = F_BLOCK | F_RANGED | F_BLOOD | F_TWISTER});
  play_event(self, "hide");
  co_await utils::y_animation_play(self, std::string("hide"), std::nullopt, store->tick_ts, 1);
  if (Sprite* s = utils::first_sprite(self)) s->alpha = 40;
  // The clock starts after the "hide" animation, so the bans last for the animation plus
  // `duration`, while the translucency lasts for `duration` at most.
  h.ts = store->tick_ts;
  while (!zframe::time_exceeded(store->tick_ts - h.ts, h.duration) && !is_dead(self) &&
         can_cast(self) && nodes_to_defend(self) > h.nodeslimit) {
    if (is_stunned(self)) {
      script_utils::enemy_idle_loop(store, self);
      // Needed in this branch: without giving up the tick the loop would spin, since neither the
      // clock nor the stun can change within it.
      co_await zcore::yield();
    } else {
      co_await script_utils::y_enemy_walk_step(store, self);
    }
  }
  show_again(self);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->get<Hidden>()) {
    game_scripts::logger().error("(%s) %s has no hiding record", self->id, self->template_name);
    co_return;
  }
  State st;
  // The check holds a pointer to `st`, not a copy, so it sees the current terrain and count. That
  // is valid because `st` stays in the coroutine's frame across every suspension.
  const State* state = &st;
  const script_utils::EnemyBreakFn due = [state](Store*, Entity* e) {
    return hide_ready(e, *state);
  };
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    st.terrain = script_utils::enemy_cliff_change(store, self);
    script_utils::PassStart head =
        co_await script_utils::y_enemy_pass_start(store, self, show_again_before_death);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;
    if (hide_ready(self, st)) {
      co_await y_hide(store, self, st);
      continue;
    }
    // A climbing nightscale tells the walk routine so; hide_ready refuses a cliff as well, so no
    // hiding starts on one.
    const bool climbing = (st.terrain & TERRAIN_CLIFF) != 0;
    bool ran =
        co_await script_utils::y_enemy_mixed_walk_melee_ranged(store, self, climbing, due, due);
    if (!ran) continue;
    co_await zcore::yield();
  }
}

}  // namespace enemy_nightscale

// ---- the darter -----------------------------------------------------------------------------

namespace enemy_darter {

namespace {

// `hp` is the reading that the next look is compared with; a difference in either direction,
// damage or healing, counts as a change.
struct State {
  double hp = 0;
  int terrain = TERRAIN_LAND;
};

// Unset hit points read as the maximum, so filling them in later with that same value is not seen
// as a change.
double hp_of(const Entity* self) {
  if (!self->health) return 0;
  return self->health->hp.value_or(self->health->hp_max.value());
}

// The blink check; a failing look forgets the hit points lost or gained before it.
bool blink_ready(Store* store, Entity* self, State& st) {
  const Blink* b = self->get<Blink>();
  // The hit points must differ from the last failed look, so a blink answers a change that comes
  // when all else is ready. If 100 drops to 80 during the cooldown, that look fails and stores 80;
  // once the cooldown is over, 80 against 80 does not blink, but the next hit to 70 does.
  const bool ok =
      b && self->nav_path && can_cast(self) && on_land(st.terrain) && hp_of(self) != st.hp &&
      zframe::time_exceeded(store->tick_ts - b->ts, b->cooldown) &&
      nodes_to_defend(self) > b->nodeslimit &&
      path_db.get_end_node(self->nav_path->pi) - self->nav_path->ni > b->nodeslimit_conn;
  if (!ok) st.hp = hp_of(self);
  return ok;
}

// Hides the enemy, moves it at once and then waits out the travel time, so for that time it
// already stands at its goal, unseen. Each thing hidden before the wait has its counterpart after
// it, and a new one needs both halves.
zcore::Co<void> y_blink(Store* store, Entity* self) {
  Blink& b = *self->get<Blink>();
  // The cooldown runs from the departure, so `travel_time` is part of it.
  b.ts = store->tick_ts;
  utils::unblock_all(store, *self);
  script_utils::hold_push(self, BLINK_HOLD, {.bans = F_ALL});
  if (Sprite* s = utils::first_sprite(self)) s->hidden = true;
  if (self->health_bar) self->health_bar->hidden = true;
  script_utils::hide_modifiers(store, self, true);
  script_utils::hide_auras(store, self, true);
  play_event(self, "blink");
  // Must come before the move: it marks the place left behind, while the same call after the wait
  // marks the arrival.
  script_utils::insert_sprite(store, b.fx, pos_of(self));

  NavPath& np = *self->nav_path;
  // blink_ready has just required more than `nodeslimit_conn` nodes to the path's end, so the cap
  // lies ahead of the present node and cannot pull the enemy back. With an end node of 200 and a
  // limit of 30 the cap is 170: from node 160 a draw of 20 lands on 170, not 180.
  const int cap = path_db.get_end_node(np.pi) - b.nodeslimit_conn;
  np.ni = std::min(np.ni + zcore::random(b.nodes_offset_min, b.nodes_offset_max), cap);
  *self->pos = path_db.node_pos(np.pi, np.spi, np.ni);
  // The position was written directly instead of being walked to, so the spatial index is told
  // once the new one is in place.
  spatial_index::jumped(store);

  co_await utils::y_wait(store, b.travel_time);

  play_event(self, "blink");
  script_utils::insert_sprite(store, b.fx, pos_of(self));
  if (Sprite* s = utils::first_sprite(self)) s->hidden = false;
  // A darter that died during the travel keeps its bar hidden; the sprite is shown regardless.
  if (self->health_bar && !is_dead(self)) self->health_bar->hidden = false;
  script_utils::hold_pop(self, BLINK_HOLD);
  script_utils::show_modifiers(store, self, true);
  script_utils::show_auras(store, self, true);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->get<Blink>()) {
    game_scripts::logger().error("(%s) %s has no blink record", self->id, self->template_name);
    co_return;
  }
  // Starting the clock here means the first blink comes no sooner than one full cooldown after the
  // update begins.
  self->get<Blink>()->ts = store->tick_ts;
  State st;
  st.hp = hp_of(self);
  State* state = &st;
  const script_utils::EnemyBreakFn due = [state](Store* s, Entity* e) {
    return blink_ready(s, e, *state);
  };
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    st.terrain = script_utils::enemy_cliff_change(store, self);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;
    if (blink_ready(store, self, st)) {
      co_await y_blink(store, self);
      continue;
    }
    const bool climbing = (st.terrain & TERRAIN_CLIFF) != 0;
    bool ran =
        co_await script_utils::y_enemy_mixed_walk_melee_ranged(store, self, climbing, due, due);
    if (!ran) continue;
    co_await zcore::yield();
  }
}

}  // namespace enemy_darter

// ---- the savant and its portal --------------------------------------------------------------

namespace enemy_savant {

namespace {

// True when the cooldown is over, the count group has room, enough path is left and the portal's
// node exists.
bool portal_ready(Store* store, Entity* self) {
  const Attack* a = timed(self);
  const PortalCast* c = self->get<PortalCast>();
  if (!a || !c || !self->nav_path || !can_cast(self)) return false;
  if (!zframe::time_exceeded(store->tick_ts - a->ts, a->cooldown.value())) return false;
  const std::optional<int> n = group_count(store, c->count_group_type, c->count_group_name);
  // A group with no count yet is treated as having room. With a maximum of 10, a count of 9 still
  // lets the cast start.
  if (n && *n >= c->count_group_max) return false;
  if (nodes_to_defend(self) <= c->nodes_limit) return false;
  // The node after the portal's has to be valid too, so a portal is not opened on the very last
  // valid node.
  return path_db.is_node_valid(self->nav_path->pi, self->nav_path->ni + c->node_offset + 1);
}

// Opens the portal on the middle lane ahead and channels it until it closes, the savant is
// blocked, silenced or dies; a stun does not stop the channel.
zcore::Co<void> y_cast(Store* store, Entity* self) {
  Attack& a = *timed(self);
  const PortalCast& c = *self->get<PortalCast>();
  const std::vector<std::string> names =
      a.animations.value_or(std::vector<std::string>{"portal_start", "portal_loop", "portal_end"});
  auto name = [&names](size_t k) { return k < names.size() ? names[k] : std::string("idle"); };
  // Copied by value, so the place chosen here stays fixed through the opening animation.
  const NavPath np = *self->nav_path;
  const int ni = np.ni + c.node_offset;
  const Point at = path_db.node_pos(np.pi, 1, ni);

  co_await utils::y_animation_play(self, name(0), std::nullopt, store->tick_ts, 1);
  EntityPtr portal = entity_db.create_entity(a.entity.value_or("savant_portal"));
  // `p` points into the new entity; the local `portal` handle is kept through the whole channel,
  // so the flag can still be read after the portal has left the store.
  Portal* p = portal ? portal->get<Portal>() : nullptr;
  if (p) {
    if (!portal->pos) portal->pos.emplace();
    *portal->pos = at;
    // The record is filled before the entity is queued, because the portal's update reads its path
    // on its first run and removes itself if it is missing.
    p->spawner_id = self->id;
    p->pi = np.pi;
    p->spi = 1;
    p->ni = ni;
    p->count_group_name = c.count_group_name;
    p->count_group_type = c.count_group_type;
    p->count_group_max = c.count_group_max;
    p->finished = false;
    script_utils::queue_insert(store, portal);
    utils::animation_start(self, name(1), at.x < pos_of(self).x, store->tick_ts, utils::Loop(true));
    // Reads the flag the portal sets on closing. When the loop ends for the savant's own reasons
    // instead, the assignment after it tells the portal to close.
    while (!p->finished && !blocked(self) && can_cast(self) && !is_dead(self)) {
      co_await zcore::yield();
    }
    p->finished = true;
  } else if (portal) {
    game_scripts::logger().error("(%s) %s opens %s, which has no portal record", self->id,
                                 self->template_name, portal->template_name);
  }
  co_await utils::y_animation_play(self, name(2), std::nullopt, store->tick_ts, 1);
  // The cooldown starts over at the end of the cast, so a long channel does not eat into it. This
  // happens as well when no portal could be made, which keeps the savant from retrying on the next
  // pass.
  a.ts = store->tick_ts;
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Attack* a = timed(self);
  const PortalCast* c = self->get<PortalCast>();
  if (!a || !c) {
    game_scripts::logger().error("(%s) %s has no portal cast", self->id, self->template_name);
    co_return;
  }
  // Drawn once for each savant and then kept, so savants of one wave fall out of step while each
  // keeps its own rhythm.
  a->cooldown = zcore::random(c->min_cooldown, c->max_cooldown);
  a->ts = store->tick_ts;
  const script_utils::EnemyBreakFn due = [](Store* s, Entity* e) { return portal_ready(s, e); };
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;
    if (portal_ready(store, self)) {
      co_await y_cast(store, self);
      continue;
    }
    bool ran = co_await script_utils::y_enemy_mixed_walk_melee_ranged(store, self, false, due);
    if (!ran) continue;
    co_await zcore::yield();
  }
}

}  // namespace enemy_savant

namespace savant_portal {

namespace {

// Each entry gets its own draw, in list order, so a chance applies only if the earlier entries
// failed. Chances of 0.5 and 0.5 give the first half the time, the second a quarter and nothing
// the last quarter. Null means no spawn in this cycle.
const std::string* pick(const Portal& p) {
  for (const PortalEntry& e : p.entities) {
    if (zcore::random() <= e.chance) return &e.entity;
  }
  return nullptr;
}

// Asks just whether the savant exists and lives; being blocked or silenced reaches the portal
// through `finished`.
bool savant_channels(const EntityPtr& savant) {
  return savant && !is_dead(savant.get());
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Portal* p = self->get<Portal>();
  // y_cast sets both values, so this catches a portal put into the battle some other way.
  if (!p || !p->pi || !p->ni) {
    game_scripts::logger().error("(%s) %s has no path to open on", self->id, self->template_name);
    remove_self(store, self);
    co_return;
  }
  // Set before the opening animation, so that animation counts towards `duration`.
  p->ts = store->tick_ts;
  EntityPtr savant = find(store, p->spawner_id);
  co_await utils::y_animation_play(self, std::string("start"), std::nullopt, store->tick_ts, 1);
  play_event(self, "loop");
  utils::animation_start(self, "loop", std::nullopt, store->tick_ts, utils::Loop(true));

  int spawns = 0;
  int lane = 1;
  // Lets the wait between spawns break off as soon as the savant ends the channel, instead of
  // running to the end of the cycle.
  const utils::BreakFn closed = [p](Store*, double) { return p->finished; };
  // Whichever comes first closes the portal: its time, its number of spawns, the flag or the loss
  // of the savant.
  while (!zframe::time_exceeded(store->tick_ts - p->ts, p->duration) && spawns < p->max_count &&
         !p->finished && savant_channels(savant)) {
    if (p->count_group_type && p->count_group_name && p->count_group_max) {
      const std::optional<int> n = group_count(store, *p->count_group_type, *p->count_group_name);
      // While the group is full the portal looks again every tick without waiting a cycle, so it
      // spawns as soon as there is room. Its duration keeps running meanwhile.
      if (n && *n >= *p->count_group_max) {
        co_await zcore::yield();
        savant = find(store, p->spawner_id);
        continue;
      }
    }
    const std::string* name = pick(*p);
    EntityPtr s = name ? entity_db.create_entity(*name) : nullptr;
    if (s) {
      // Goes round the three lanes, starting from 1: the first spawn takes lane 2, then 3, 1, 2. A
      // cycle that creates nothing does not advance it.
      lane = lane % 3 + 1;
      // At least 1, because std::clamp needs its lower bound not to exceed the upper one even for
      // a lane without nodes.
      const int last = std::max(1, path_db.node_count(*p->pi, lane));
      // Spreads the spawns around the portal's node but keeps them on the lane: with 60 nodes, a
      // portal at 58 and a draw of 5, the spawn starts at 60.
      const int ni = std::clamp(*p->ni + zcore::random(p->node_var_min, p->node_var_max), 1, last);
      if (!s->nav_path) s->nav_path.emplace();
      s->nav_path->pi = *p->pi;
      s->nav_path->spi = lane;
      s->nav_path->ni = ni;
      if (!s->pos) s->pos.emplace();
      *s->pos = path_db.node_pos(*p->pi, lane, ni);
      // Portal spawns pay no gold, so keeping a savant alive earns the player nothing extra from
      // them.
      if (s->enemy) s->enemy->gold = 0;
      // The spawner recorded is the portal, not the savant behind it.
      if (s->unit) s->unit->spawner_id = self->id;
      if (p->count_group_name) {
        // The template may lack the component, so it is added before its name and type are set;
        // this ties the spawn to the group whose count limits both new casts and further spawns.
        entity_db.add_comps(s, {"count_group"});
        if (s->count_group) {
          s->count_group->name = p->count_group_name;
          if (p->count_group_type) s->count_group->type = *p->count_group_type;
        }
      }
      script_utils::queue_insert(store, s);
      ++spawns;
      play_event(self, "spawn");
      script_utils::insert_sprite(store, p->spawn_fx, *s->pos);
    }
    co_await utils::y_wait(store, p->cycle_time, closed);
    // Looked up afresh after each wait, since the savant may have left the store in the meantime.
    savant = find(store, p->spawner_id);
  }

  if (const SoundIds* ids = event_sounds(self, "loop")) {
    for (const std::string& id : *ids) sound_db.stop(id);
  }
  // Set before the closing animation, so the savant stops channelling while the portal is still
  // playing its end.
  p->finished = true;
  co_await utils::y_animation_play(self, std::string("end"), std::nullopt, store->tick_ts, 1);
  remove_self(store, self);
}

}  // namespace savant_portal

// ---- the sniper -----------------------------------------------------------------------------

namespace enemy_sniper {

namespace {

// The first ranged attack is the gun; insert, y_aim and the check at the start of update all rely
// on this one.
Attack* gun(Entity* self) {
  if (!self->ranged || self->ranged->attacks.empty()) return nullptr;
  return &self->ranged->attacks.front();
}

// No component and a component with no id both mean unmarked.
std::optional<int> mark_of(const Entity* soldier) {
  const SniperMark* m = soldier->get<SniperMark>();
  return m ? m->sniper_id : std::nullopt;
}
void set_mark(const EntityPtr& soldier, std::optional<int> id) {
  if (!soldier->get<SniperMark>()) {
    // Clearing a mark that was never there returns early, so soldiers do not gain the component
    // just to hold nothing.
    if (!id) return;
    entity_db.add_comps(soldier, {"sniper_mark"});
  }
  if (SniperMark* m = soldier->get<SniperMark>()) m->sniper_id = id;
}
// Clears the mark when it is this sniper's.
void clear_mark(const Entity* self, const EntityPtr& soldier) {
  // An unset mark never equals an id, so an unmarked soldier and one marked by another sniper are
  // both left alone.
  if (soldier && mark_of(soldier.get()) == self->id) set_mark(soldier, std::nullopt);
}

// The soldiers of the range ring this pass sees, unmarked first, then by id.
EntityPtr choose(Store* store, Entity* self, const Attack& a) {
  std::optional<utils::EntityList> found =
      utils::find_soldiers_in_range(store->entities, pos_of(self), a.min_range.value_or(0),
                                    a.max_range.value_or(0), a.vis_flags, a.vis_bans);
  if (!found || found->empty()) return nullptr;
  utils::EntityList& list = *found;
  // The id breaks ties, so the pick does not depend on the order in which soldiers were found.
  // With 9 marked and 12 and 15 unmarked, 12 is taken; if all three are marked, 9 is.
  std::sort(list.begin(), list.end(), [](const EntityPtr& l, const EntityPtr& r) {
    const bool lm = mark_of(l.get()).has_value(), rm = mark_of(r.get()).has_value();
    if (lm != rm) return !lm;
    return l->id < r->id;
  });
  return list.front();
}

// Falls back to the bare group name, with no flip given, when no facing animation is found.
zcore::Co<void> y_play_facing(Store* store, Entity* self, const std::string& group, Point at) {
  std::optional<utils::FacingAnimation> f = utils::animation_name_facing_point(self, group, at);
  const std::string name = f ? f->name : group;
  co_await utils::y_animation_play(self, name, f ? std::optional<bool>(f->flip) : std::nullopt,
                                   store->tick_ts, 1);
}

// Aims at the soldiers of its ring, picking again before every shot, until none is left, it
// dies or a soldier blocks it.
zcore::Co<void> y_aim(Store* store, Entity* self, EntityPtr first) {
  Attack& a = *gun(self);
  const std::vector<std::string> names =
      a.animations.value_or(std::vector<std::string>{"ranged_start", "ranged_loop", "ranged_end"});
  auto name = [&names](size_t k) { return k < names.size() ? names[k] : std::string("idle"); };
  co_await y_play_facing(store, self, name(0), pos_of(first.get()));

  EntityPtr target = first;
  // Kept apart from `target`, which is null once the ring is empty, so the closing animation still
  // has a point to face.
  EntityPtr last = first;
  while (true) {
    // The sniper's own mark is lifted before the choice, or its last target would count as taken
    // and be passed over for no reason.
    clear_mark(self, target);
    target = choose(store, self, a);
    if (!target) break;
    last = target;
    // A soldier already marked by another sniper can still be shot when nobody else is left, but
    // the mark stays with its first owner.
    if (!mark_of(target.get())) set_mark(target, self->id);
    bool ended = false, again = false;
    // Waits out what remains of the cooldown while watching the target. If the target can no
    // longer be hit, a new one is chosen and the cooldown carries on from the same start.
    while (!zframe::time_exceeded(store->tick_ts - a.ts, a.cooldown.value())) {
      co_await zcore::yield();
      if (is_dead(self) || blocked(self)) {
        ended = true;
        break;
      }
      if (!script_utils::can_range_soldier(store, self, target)) {
        again = true;
        break;
      }
    }
    if (ended) break;
    if (again) continue;
    // A copy, so the animation, clock and stun setting for this shot do not alter the gun's own
    // record.
    Attack shot = a;
    shot.animation = name(1);
    shot.ts = store->tick_ts;
    shot.ignore_stun = true;
    // Set before the shot, so the cooldown is measured from the start of one shot to the start of
    // the next.
    a.ts = store->tick_ts;
    co_await script_utils::y_enemy_do_ranged_attack(store, self, target, shot);
    if (is_dead(self) || blocked(self)) break;
  }
  // The ways out of the loop meet here, including death and blocking, so the last target does not
  // stay marked by a sniper that has stopped aiming.
  clear_mark(self, target);
  co_await y_play_facing(store, self, name(2), pos_of(last.get()));
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript* script) {
  const bool ok = enemy_basic::insert(self, store, script);
  if (!ok) return false;
  const SniperRange* r = self->get<SniperRange>();
  Attack* a = gun(self);
  // Gives each sniper its own reach so that a group does not halt on one line: a range of 200 with
  // a variation of 20 ends between 180 and 220. It comes after the basic insert succeeded, and a
  // gun without a maximum range is left as it is.
  if (r && a && a->max_range) *a->max_range += zcore::random(-r->range_var, r->range_var);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!gun(self)) {
    game_scripts::logger().error("(%s) %s has no gun", self->id, self->template_name);
    co_return;
  }
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;
    script_utils::WalkResult walked =
        co_await script_utils::y_enemy_walk_until_blocked(store, self);
    if (!walked.ok) continue;
    // A blocker goes before a ranged target, matching y_aim, which breaks off when a soldier
    // blocks.
    if (walked.blocker) {
      bool arrived = co_await script_utils::y_wait_for_blocker(store, self, walked.blocker);
      if (!arrived) continue;
      bool broken = false;
      while (script_utils::can_melee_blocker(store, self, walked.blocker)) {
        if (!co_await script_utils::y_enemy_melee_attacks(store, self, walked.blocker)) {
          broken = true;
          break;
        }
        co_await zcore::yield();
      }
      // A broken fight starts a new pass at once, so a death or stun is handled at its head before
      // anything else.
      if (broken) continue;
    } else if (walked.ranged_target) {
      co_await y_aim(store, self, walked.ranged_target);
    }
    co_await zcore::yield();
  }
}

}  // namespace enemy_sniper

}  // namespace scripts

namespace game_scripts {

// Ties each script name to its functions; the names have to match those that the templates use.
void register_enemies_underground() {
  using namespace scripts;
  family_scripts::add("enemy_nightscale", {.update = &enemy_nightscale::update});
  family_scripts::add("enemy_darter", {.update = &enemy_darter::update});
  family_scripts::add("enemy_savant", {.update = &enemy_savant::update});
  family_scripts::add("savant_portal", {.update = &savant_portal::update});
  // A flier lays the way the big spider does: never blocked, so nothing holds its eggs back.
  family_scripts::add("enemy_quetzal", {.update = &enemy_spider_big::update});
  family_scripts::add("enemy_sniper",
                      {.insert = &enemy_sniper::insert, .update = &enemy_sniper::update});
}

}  // namespace game_scripts
