/*
 * Runs three sea enemies as coroutines that loop over passes of walking, fighting and one or two
 * special acts until death or self-removal. Two of them read the terrain at the head of a pass
 * into a local state, and their readiness checks judge by it. The same checks are handed to the
 * walk and the fight as break conditions, so a special that falls due ends the current step and a
 * later pass performs it. Time stamps kept in the components serve as cooldown clocks, so where a
 * stamp is written decides when the next act may come. The third enemy walks to the shore,
 * releases another unit and removes itself.
 */
#include "vh2/enemies/scripts_enemies_sea.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/script_utils_enemy_attack.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(BlacksurgeHidden, BLACKSURGE_HIDDEN_FIELDS)
VH_REFLECT(StormNodes, STORM_NODES_FIELDS)
VH_REFLECT(PayloadCarrier, PAYLOAD_CARRIER_FIELDS)

namespace vh2_scripts {

// Ties each struct to the name its data goes by; the payload carrier alone is registered with root
// names.
void register_sea_components(EntityDb& db) {
  game_scripts::own_component<BlacksurgeHidden>(db, "hidden");
  game_scripts::own_component<StormNodes>(db, "storm_nodes");
  game_scripts::own_component<PayloadCarrier>(db, "payload_carrier", {.root_names = true});
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

// The pointer aims into the entity's own attack list, so a stamp written through it lasts and
// drives the cooldown. The list must not be rebuilt while a caller holds it.
Attack* first_timed(Entity* self) {
  if (!self->timed_attacks || self->timed_attacks->list.empty()) return nullptr;
  return &self->timed_attacks->list.front();
}

bool can_do_magic(const Entity* self) {
  return self->enemy && self->enemy->can_do_magic;
}

// An unknown terrain is not land, and neither is a cell carrying both the land and the water bit.
bool land(std::optional<int> terrain) {
  return terrain && (*terrain & TERRAIN_LAND) && !(*terrain & TERRAIN_WATER);
}

// The mask drops whatever other flags the cell carries and keeps its terrain type bits.
int cell_at(Point p) {
  return grid_db.cell_type(p.x, p.y).value & TERRAIN_TYPES_MASK;
}

// A wake that follows the enemy; it emits only while asked to.
EntityPtr water_trail(Store* store, const Entity* self, bool emit) {
  EntityPtr trail = entity_db.create_entity("ps_water_trail");
  // A null trail is no error: set_emit accepts it and the enemy simply goes on without a wake.
  if (!trail) return nullptr;
  if (!trail->particle_system) trail->particle_system.emplace();
  trail->particle_system->track_id = self->id;
  trail->particle_system->emit = emit;
  script_utils::queue_insert(store, trail);
  return trail;
}

// Does nothing for a missing trail, so callers need no check of their own.
void set_emit(const EntityPtr& trail, bool on) {
  if (trail && trail->particle_system) trail->particle_system->emit = on;
}

bool dead_now(Store*, double, Entity* self) {
  return is_dead(self);
}

// Plays the first sprite's animation to its end; false when the enemy died first.
zcore::Co<bool> y_animation_to_end(Entity* self) {
  // Expects the animation to be started already. Death is looked at only while frames remain, so
  // an enemy that dies on the tick the animation ends still yields true; callers that care check
  // again.
  while (!utils::animation_finished(self, 1)) {
    if (is_dead(self)) co_return false;
    co_await zcore::yield();
  }
  co_return true;
}

// Fights the blocker while it can and `stop` does not hold: false when a blow was interrupted.
zcore::Co<bool> y_fight_until(Store* store, Entity* self, EntityPtr blocker,
                              script_utils::EnemyBreakFn stop) {
  // `stop` is asked between rounds of blows and not within one, so a special that falls due waits
  // for the current round. Losing the blocker also ends the loop with true.
  while (script_utils::can_melee_blocker(store, self, blocker) && !stop(store, self)) {
    bool done = co_await script_utils::y_enemy_melee_attacks(store, self, blocker);
    if (!done) co_return false;
    co_await zcore::yield();
  }
  co_return true;
}

}  // namespace

// ---- the blacksurge -------------------------------------------------------------------------

namespace enemy_blacksurge {

namespace {

// What the checks of one pass see: the ground under it by the last water check.
struct State {
  // Written at the head of each pass and not during the walk or the fight that follows, so the
  // checks there still see the ground of the pass's start.
  std::optional<int> terrain;
};

// Every damage but the pure instant kill and being eaten.
constexpr uint32_t HIDDEN_IMMUNITY = DAMAGE_ALL & ~(DAMAGE_INSTAKILL | DAMAGE_EAT);
// Names the hold; the push and the pop in y_hide must use the same key.
constexpr const char* HIDING = "blacksurge_hidden";

std::vector<EntityPtr> cursable_towers(Store* store, Entity* self, const Attack& curse) {
  const utils::TowerFilter cursable = [](Entity* t, Point, const Attack&) {
    return !t->tower_holder && t->tower->can_be_mod;
  };
  // An absent result becomes an empty list, so callers test only for emptiness.
  std::optional<utils::EntityList> found =
      utils::find_towers_in_range(store->entities, pos_of(self), curse, cursable);
  return found ? *found : std::vector<EntityPtr>{};
}

// The cheap tests come first and the tower search last, because this also runs as a break
// condition. Asking for at least one tower keeps the cooldown from being spent on nothing.
bool curse_ready(Store* store, Entity* self, const State* st) {
  const Attack* a = first_timed(self);
  return a && zframe::time_exceeded(store->tick_ts - a->ts, a->cooldown.value()) &&
         land(st->terrain) && can_do_magic(self) && !cursable_towers(store, self, *a).empty();
}

// Without a path it counts as being at the end, which rules out hiding for any limit of zero or
// more.
int nodes_left(const Entity* self) {
  if (!self->nav_path) return 0;
  return path_db.nodes_to_defend_point(self->nav_path->pi, self->nav_path->ni);
}

// Missing hit points count as full. With a trigger factor of 0.5 and a maximum of 1000, for
// example, 500 hit points qualify and 501 do not. The node test is strict too: exactly
// `nodeslimit` nodes left is too near the end.
bool hide_ready(Store* store, Entity* self, const State* st) {
  const BlacksurgeHidden* h = self->get<BlacksurgeHidden>();
  if (!h || !self->health || !land(st->terrain)) return false;
  if (!zframe::time_exceeded(store->tick_ts - h->ts, h->cooldown)) return false;
  const double hp_max = self->health->hp_max.value();
  const double hp = self->health->hp.value_or(hp_max);
  return hp > 0 && hp <= h->trigger_health_factor * hp_max && nodes_left(self) > h->nodeslimit;
}

// The curse: "curse", then the modifier on the first towers still cursable once it lands.
zcore::Co<void> y_curse(Store* store, Entity* self) {
  // The attack is taken unchecked; update refuses to start without one.
  Attack& a = *first_timed(self);
  // One stamp does two jobs: it starts the cooldown and it is the zero from which `shoot_time` is
  // measured below.
  a.ts = store->tick_ts;
  utils::animation_start(self, a.animation.value_or("curse"), std::nullopt, store->tick_ts,
                         utils::Loop(false), std::nullopt, true);
  // A death or a stun drops the curse; its cooldown stays spent.
  while (!zframe::time_reached(store->tick_ts - a.ts, a.shoot_time.value_or(0))) {
    if (is_dead(self) || is_stunned(self)) co_return;
    co_await zcore::yield();
  }
  // The loop ends without looking on the tick the time is reached, so death and stun are tested
  // once more before the curse lands.
  if (is_dead(self) || is_stunned(self)) co_return;
  // Searched afresh, since the towers in reach may have changed during the wind-up.
  std::vector<EntityPtr> towers = cursable_towers(store, self, a);
  // A negative count is raised to 0 before the cast, where -1 would otherwise turn into a huge
  // size and curse every tower in reach. An unset count means two.
  const size_t most = static_cast<size_t>(std::max(0, a.count.value_or(2)));
  if (towers.size() > most) towers.resize(most);
  for (const EntityPtr& t : towers) {
    if (!a.mod) break;
    EntityPtr m = entity_db.create_entity(*a.mod);
    if (!m) break;
    if (!m->modifier) m->modifier.emplace();
    // The modifier gets its target, source and position before it is queued for insertion.
    m->modifier->target_id = t->id;
    m->modifier->source_id = self->id;
    if (!m->pos) m->pos.emplace();
    *m->pos = pos_of(t);
    script_utils::queue_insert(store, m);
  }
  // With no tower left there is no sound, though the animation still plays out.
  if (!towers.empty() && a.sound) sound_db.queue(*a.sound);
  co_await y_animation_to_end(self);
}

// Touches the first sprite only. An empty prefix is written as it is, which lets y_hide give back
// "no prefix" to a sprite that had none.
void set_prefix(Entity* self, std::optional<std::string> prefix) {
  if (self->render && !self->render->sprites.empty()) self->render->sprites.front().prefix = prefix;
}

// Hides: "hide", a hidden walk of at most `duration`, "show"; out at once in water, dead or
// near the end. Its bans, immunity and pictures come back whichever way it ends.
zcore::Co<void> y_hide(Store* store, Entity* self) {
  // Call it only after hide_ready held: the hiding component and the health are used unchecked.
  BlacksurgeHidden& h = *self->get<BlacksurgeHidden>();
  // The immunity pushed below concerns damage, so modifiers already attached are taken off
  // separately, and blockers are released because the hidden walk does not stop to fight.
  script_utils::remove_modifiers(store, self);
  utils::unblock_all(store, *self);
  // From here each way out must reach the hold_pop at the end. That is why the loop below sets a
  // flag and breaks and never returns from the coroutine.
  script_utils::hold_push(self, HIDING, {.bans = h.vis_bans, .immune_to = HIDDEN_IMMUNITY});
  std::optional<std::string> prefix;
  if (self->render && !self->render->sprites.empty()) prefix = self->render->sprites.front().prefix;
  set_prefix(self, prefix.value_or("") + h.sprite_suffix);

  co_await utils::y_animation_play(self, std::string("hide"), std::nullopt, store->tick_ts);
  bool out_at_once = is_dead(self);
  if (!out_at_once) {
    // The stamp is set once the "hide" animation is over and serves both the duration and the next
    // cooldown. With a cooldown of 10 s and a walk of 4 s, for example, the next hiding could come
    // about 6 s after the walk ends.
    h.ts = store->tick_ts;
    const double began = store->tick_ts;
    utils::PassGuard guard;
    while (!zframe::time_reached(store->tick_ts - h.ts, h.duration) &&
           nodes_left(self) > h.nodeslimit) {
      co_await guard.pass(store);
      const double hp = self->health->hp.value_or(self->health->hp_max.value());
      // Only the land bit counts here, so a cell with both bits does not drive it out, although
      // hide_ready would not have let it start there.
      if (!(cell_at(pos_of(self)) & TERRAIN_LAND) || is_dead(self) || !(hp > 0)) {
        out_at_once = true;
        break;
      }
      // A stun stops both the steps and the healing, but the clock is not moved, so stunned time
      // eats into `duration`.
      if (is_stunned(self)) {
        co_await zcore::yield();
        continue;
      }
      // Heals in portions more than `regen_cooldown` apart, and only during the first
      // `regen_duration` seconds of the walk. The sum is capped: 990 plus a portion of 20 gives
      // 1000 when the maximum is 1000.
      if (!zframe::time_reached(store->tick_ts - began, h.regen_duration) &&
          zframe::time_exceeded(store->tick_ts - h.regen_ts, h.regen_cooldown)) {
        h.regen_ts = store->tick_ts;
        self->health->hp = std::min(hp + h.regen_health, self->health->hp_max.value());
      }
      co_await script_utils::y_enemy_walk_step(store, self);
    }
  }
  // Reached with the flag unset when the time ran out or the end came near; only then does it
  // surface with the animation.
  if (!out_at_once) {
    co_await utils::y_animation_play(self, std::string("show"), std::nullopt, store->tick_ts);
  }
  // Popped after "show", so the bans and the immunity last until it is fully out.
  script_utils::hold_pop(self, HIDING);
  set_prefix(self, prefix);
}

}  // namespace

// The curse is tried before the hiding, and both before any walking. `busy` covers the two, so
// either one breaks off the walk or the fight.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Tested once here; the helpers above rely on both being present.
  if (!first_timed(self) || !self->get<BlacksurgeHidden>()) {
    game_scripts::logger().error("(%s) %s has no curse or hiding", self->id, self->template_name);
    co_return;
  }
  BlacksurgeHidden& hidden = *self->get<BlacksurgeHidden>();
  // Backdated by a whole cooldown, so the first hiding waits on health and place but not on time:
  // at tick time 100 with a cooldown of 8 the stamp is 92.
  hidden.ts = store->tick_ts - hidden.cooldown;
  EntityPtr trail = water_trail(store, self, false);
  State state;
  // The state lives in this coroutine's frame, so the pointer the lambda captures stays good as
  // long as the script runs.
  const State* st = &state;
  const script_utils::EnemyBreakFn busy = [st](Store* s, Entity* e) {
    return hide_ready(s, e, st) || curse_ready(s, e, st);
  };
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    // Must come before the readiness checks, which would otherwise judge by the previous pass's
    // ground.
    state.terrain = script_utils::enemy_water_change(store, self);
    set_emit(trail, state.terrain && (*state.terrain & TERRAIN_WATER));
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) {
      // The wake is an entity of its own and has to be told to stop.
      set_emit(trail, false);
      co_return;
    }
    if (head == script_utils::PassStart::stunned) continue;
    if (curse_ready(store, self, st)) {
      co_await y_curse(store, self);
      if (is_dead(self) || is_stunned(self)) continue;
    }
    if (hide_ready(store, self, st)) {
      co_await y_hide(store, self);
      // The hidden walk has moved it, so a new pass reads the terrain again before anything else
      // is decided.
      continue;
    }

    const bool swimming = !land(state.terrain) && state.terrain && (*state.terrain & TERRAIN_WATER);
    const script_utils::WalkBreakFn walk_break = busy;
    script_utils::WalkResult walked =
        co_await script_utils::y_enemy_walk_until_blocked(store, self, swimming, walk_break);
    // No blocker means the walk was broken off, perhaps by a special now due; the next pass finds
    // out.
    if (!walked.ok || !walked.blocker) continue;
    bool arrived = co_await script_utils::y_wait_for_blocker(store, self, walked.blocker);
    if (!arrived) continue;
    bool fought = co_await y_fight_until(store, self, walked.blocker, busy);
    if (!fought) continue;
    co_await zcore::yield();
  }
}

}  // namespace enemy_blacksurge

// ---- the bluegale ---------------------------------------------------------------------------

namespace enemy_bluegale {

namespace {

struct State {
  std::optional<int> terrain;
};

// Asks for no target: whether a storm can be placed is found out only when storm_point draws a
// node.
bool cast_ready(Store* store, Entity* self, const State* st) {
  const Attack* a = first_timed(self);
  return a && zframe::time_exceeded(store->tick_ts - a->ts, a->cooldown.value()) &&
         can_do_magic(self) && land(st->terrain);
}

// Where the storm goes, or nothing when the drawn node will not do.
std::optional<Point> storm_point(Entity* self, const StormNodes& nodes) {
  // The node is drawn relative to the bluegale's own, on subpath 1 whichever one it walks. At node
  // 40 a draw of 12 gives 52; with a `nodes_limit` of 20 on a path of 70 nodes, 72 reaches past
  // the count and the draw is refused.
  const NavPath& np = *self->nav_path;
  const int ni = np.ni + zcore::random(nodes.node_random_min, nodes.node_random_max);
  const Point at = path_db.node_pos(np.pi, 1, ni);
  if (!path_db.is_node_valid(np.pi, ni) || (cell_at(at) & TERRAIN_WATER) ||
      ni + nodes.nodes_limit >= path_db.node_count(np.pi, 1)) {
    return std::nullopt;
  }
  return at;
}

// The storm: "castStorm", the clouds `shoot_time` into it (a stun does not stop it, a death
// does), then the rest of the animation. False when the bluegale died.
zcore::Co<bool> y_cast(Store* store, Entity* self, Point at) {
  Attack& a = *first_timed(self);
  // Replaces the short retry stamp that update has just set, so a storm really begun costs the
  // full cooldown.
  a.ts = store->tick_ts;
  if (a.sound) sound_db.queue(*a.sound);
  utils::animation_start(self, a.animation.value_or("castStorm"), std::nullopt, store->tick_ts,
                         utils::Loop(false), std::nullopt, true);
  const utils::BreakFn died = [self](Store* s, double t) { return dead_now(s, t, self); };
  bool broken = co_await utils::y_wait(store, a.shoot_time.value_or(0), died);
  // The second test catches a death on the very tick the wait ran out.
  if (broken || is_dead(self)) co_return false;
  // If the clouds cannot be created, the animation still plays to its end and the cooldown stays
  // spent.
  if (EntityPtr storm = entity_db.create_entity(a.bullet.value_or("bluegale_clouds_aura"))) {
    if (!storm->pos) storm->pos.emplace();
    *storm->pos = at;
    if (!storm->aura) storm->aura.emplace();
    storm->aura->source_id = self->id;
    script_utils::queue_insert(store, storm);
  }
  bool whole = co_await y_animation_to_end(self);
  co_return whole;
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Attack* storm = first_timed(self);
  if (!storm || !self->nav_path) {
    game_scripts::logger().error("(%s) %s has no storm to cast", self->id, self->template_name);
    co_return;
  }
  // A copy, with the default ranges when the entity has no such component.
  const StormNodes nodes = self->get<StormNodes>() ? *self->get<StormNodes>() : StormNodes{};
  // Stamped with the present time, so the first storm comes only after a full cooldown.
  storm->ts = store->tick_ts;
  EntityPtr trail = water_trail(store, self, false);
  State state;
  const State* st = &state;
  const script_utils::EnemyBreakFn due = [st](Store* s, Entity* e) { return cast_ready(s, e, st); };
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    state.terrain = script_utils::enemy_water_change(store, self);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) {
      set_emit(trail, false);
      co_return;
    }
    if (head == script_utils::PassStart::stunned) continue;
    if (cast_ready(store, self, st)) {
      // A failed placement is tried again half a second later.
      storm->ts = store->tick_ts - storm->cooldown.value() + 0.5;
      // The retry stamp stands already: at time 100 with a cooldown of 12 it is 88.5, so 11.5 s
      // count as passed and half a second remains. Only a draw that succeeds goes on to y_cast.
      if (std::optional<Point> at = storm_point(self, nodes)) {
        // The scatter is added after the node has passed its tests; the shifted point itself is
        // not tested.
        const Point p{at->x + zcore::random(-30, 30), at->y + zcore::random(-50, 80)};
        bool cast = co_await y_cast(store, self, p);
        // False means it died, so the next pass start deals with the death.
        if (!cast) {
          co_await zcore::yield();
          continue;
        }
      } else {
        // It walks on below in the meantime, and `due` breaks that walk when the retry comes.
        game_scripts::logger().paranoid("bluegale - cannot cast: node is not valid");
      }
    }

    const bool swimming = state.terrain && (*state.terrain & TERRAIN_WATER);
    set_emit(trail, swimming);
    const script_utils::WalkBreakFn walk_break = due;
    script_utils::WalkResult walked =
        co_await script_utils::y_enemy_walk_until_blocked(store, self, swimming, walk_break);
    if (walked.ok && walked.blocker) {
      bool arrived = co_await script_utils::y_wait_for_blocker(store, self, walked.blocker);
      if (arrived) {
        bool fought = co_await y_fight_until(store, self, walked.blocker, due);
        (void)fought;
      }
    } else if (walked.ok && walked.ranged_target) {
      // Shooting goes on volley by volley until the target is lost, a soldier blocks it or the
      // storm falls due; these are checked between volleys.
      while (script_utils::can_range_soldier(store, self, walked.ranged_target) &&
             self->enemy->blockers.empty() && !cast_ready(store, self, st)) {
        bool done = co_await script_utils::y_enemy_range_attacks(store, self, walked.ranged_target);
        if (!done) break;
        co_await zcore::yield();
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace enemy_bluegale

// ---- the deviltide shark --------------------------------------------------------------------

namespace enemy_deviltide_shark {

namespace {

// Where the payload leaves the shark, drawn facing right.
constexpr Point PAYLOAD_OFFSET{71, 4};
// How far ahead the shark looks for the shore.
constexpr int LOOK_AHEAD = 6;

bool shore_ahead(const Entity* self) {
  const NavPath& np = *self->nav_path;
  const int last = path_db.node_count(np.pi, np.spi);
  // The index is held to the node count: at node 50 of 53, 56 becomes 53. The look-ahead makes the
  // shark stop before it is on the shore itself.
  const Point ahead = path_db.node_pos(np.pi, np.spi, std::min(np.ni + LOOK_AHEAD, last));
  return (cell_at(ahead) & TERRAIN_LAND) != 0;
}

// Untouchable and out of sight of the player's taps while it deploys.
void shut(Store* store, Entity* self, const EntityPtr& trail) {
  // None of this is undone and the hold is never popped, because the shark removes itself once the
  // deployment is over.
  if (self->vis) self->vis->flags = 0;
  script_utils::hold_push(self, "deploy", {.bans = F_ALL, .immune_to = DAMAGE_ALL});
  script_utils::remove_modifiers(store, self);
  if (self->health_bar) self->health_bar->hidden = true;
  if (self->ui) {
    self->ui->can_click = false;
    self->ui->can_select = false;
  }
  set_emit(trail, false);
}

void release(Store* store, Entity* self, const PayloadCarrier& carried) {
  EntityPtr rider = entity_db.create_entity(carried.payload);
  // An unknown payload lands nobody, but the caller still goes on to remove the shark.
  if (!rider) return;
  // The offset is mirrored with the sprite: from x 300 the payload appears at 371 facing right and
  // at 229 facing left.
  const bool flipped =
      self->render && !self->render->sprites.empty() && self->render->sprites.front().flip_x;
  const Point at = pos_of(self);
  if (!rider->pos) rider->pos.emplace();
  *rider->pos =
      Point{at.x + (flipped ? -PAYLOAD_OFFSET.x : PAYLOAD_OFFSET.x), at.y + PAYLOAD_OFFSET.y};
  if (!rider->nav_path) rider->nav_path.emplace();
  rider->nav_path->pi = self->nav_path->pi;
  rider->nav_path->spi = self->nav_path->spi;
  // The rider takes over the shark's path and subpath, shifted by the offset, and so carries on
  // from where the shark stopped.
  rider->nav_path->ni = self->nav_path->ni + carried.payload_node_offset;
  if (rider->health && self->health) {
    // Damage carries over as an absolute number: a shark with 120 hit points left lands a rider
    // with 120, whatever the rider's own maximum.
    rider->health->hp = self->health->hp.value_or(self->health->hp_max.value());
  }
  script_utils::queue_insert(store, rider);
  game_scripts::logger().debug("enemy (%s) %s landed its %s", self->id, self->template_name,
                               carried.payload);
}

}  // namespace

Stats get_info(const Entity* e) {
  Stats s = enemy_basic::get_info(e);
  // The shark's own damage is cleared first, so the stats show either the first blow of its
  // payload or no damage at all.
  s.damage_min.reset();
  s.damage_max.reset();
  const PayloadCarrier* carried = e ? e->get<PayloadCarrier>() : nullptr;
  // Asked of the registry directly: a stats call must not log every frame.
  auto it = entity_db.entities.find(carried ? carried->payload : std::string("enemy_deviltide"));
  if (it != entity_db.entities.end() && it->second && it->second->melee &&
      !it->second->melee->attacks.empty()) {
    const Attack& blow = it->second->melee->attacks.front();
    s.damage_min = blow.damage_min.value();
    s.damage_max = blow.damage_max.value();
  }
  return s;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Copied, so the values used after the waits do not depend on the component.
  const PayloadCarrier carried =
      self->get<PayloadCarrier>() ? *self->get<PayloadCarrier>() : PayloadCarrier{};
  EntityPtr trail = water_trail(store, self, true);
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    // Done ahead of the pass start, which is awaited and may take its time over a death.
    if (is_dead(self)) set_emit(trail, false);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;
    if (!self->nav_path) co_return;
    bool stepped = co_await script_utils::y_enemy_walk_step(store, self);
    if (!stepped) {
      game_scripts::logger().warning("enemy %s ran out of nodes to walk", self->id);
      co_return;
    }
    if (self->motion) self->motion->speed = Point{0, 0};
    // One step per pass until the shore comes within reach; everything below happens once.
    if (!shore_ahead(self)) continue;

    // Shut before the first wait, so it cannot be hurt between stopping and landing its payload.
    shut(store, self, trail);
    game_scripts::queue_sound_event(self, "deploy");
    const double started = store->tick_ts;
    utils::animation_start(self, "deploy", std::nullopt, started, utils::Loop(false), std::nullopt,
                           true);
    // No break condition is given: once begun, the deployment runs its course. The payload leaves
    // `payload_time` seconds into the animation, and the rest of the animation plays after it.
    bool broken = co_await utils::y_wait(store, carried.payload_time);
    (void)broken;
    release(store, self, carried);
    while (!utils::animation_finished(self, 1)) co_await zcore::yield();
    // Removal wants the shared pointer, so the shark looks itself up by id; if it is no longer in
    // the store there is nothing to remove.
    auto own = store->entities.find(self->id);
    if (own != store->entities.end()) script_utils::queue_remove(store, own->second);
    co_return;
  }
}

}  // namespace enemy_deviltide_shark

}  // namespace scripts

namespace game_scripts {

// Each family name is given only the hooks it overrides; the shark alone adds its own stats.
void register_enemies_sea() {
  using namespace scripts;
  family_scripts::add("enemy_blacksurge", {.update = &enemy_blacksurge::update});
  family_scripts::add("enemy_bluegale", {.update = &enemy_bluegale::update});
  family_scripts::add("enemy_deviltide_shark", {.get_info = &enemy_deviltide_shark::get_info,
                                                .update = &enemy_deviltide_shark::update});
}

}  // namespace game_scripts
