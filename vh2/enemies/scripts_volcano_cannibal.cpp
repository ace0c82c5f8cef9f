/*
 * Drives one enemy along its node path as a coroutine: every pass deals with death or stun first,
 * then with a cheer or throw node, then walks until such a node or a blocker turns up, and fights
 * the blocker. The throw is final: it writes its outcome, fades the enemy out and queues its
 * removal, and no further pass follows. The outcome goes into the phase of SetPiece, while
 * VolcanoCannibal carries the cheer count and the throw flag, which the remove hook reads if the
 * coroutine was cut off.
 */
#include "vh2/enemies/scripts_volcano_cannibal.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/script_utils_enemy_attack.h"
#include "all/scripts.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "vh2/game_scripts.h"

VH_REFLECT(VolcanoCannibal, VOLCANO_CANNIBAL_FIELDS)

namespace vh2_scripts {

void register_volcano_components(EntityDb& db) {
  game_scripts::own_component<VolcanoCannibal>(db, "volcano_cannibal");
}

}  // namespace vh2_scripts

namespace scripts::enemy_cannibal_volcano {

namespace {

using utils::is_alive;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

constexpr int CHEER_NODES[] = {5, 28, 43};
constexpr int THROW_NODE = 56;
constexpr double CHEER_START = 0.3;
constexpr double SCREAM = 1.8;
constexpr int CHEER_LOOPS = 16;
constexpr double WALK_AWAY = 25;

bool cheer_node(int ni) {
  return std::find(std::begin(CHEER_NODES), std::end(CHEER_NODES), ni) != std::end(CHEER_NODES);
}

int node_of(const Entity* self) {
  // Without a path this gives 0, which is no action node, so the code that later advances nav_path
  // runs only when a path exists.
  return self->nav_path ? self->nav_path->ni : 0;
}

bool at_action_node(Store*, Entity* self) {
  const int ni = node_of(self);
  return cheer_node(ni) || ni == THROW_NODE;
}

bool blocked(const Entity* self) {
  return self->enemy && !self->enemy->blockers.empty();
}

// Written once: the first outcome stands.
void set_phase(Entity* self, const char* phase) {
  SetPiece& s = self->ensure<SetPiece>();
  // A nil phase means no outcome yet; this test lets remove call in again after y_throw has
  // already written.
  if (s.phase.is_nil()) s.phase = zcore::Value(std::string(phase));
}

void queue_sound(const Entity* self, const char* key, std::optional<double> delay = {}) {
  game_scripts::queue_sound_event(self, key, delay);
}

// A one-shot effect showing the animation `name` at the point.
EntityPtr effect(Store* store, const char* name, Point at, std::optional<double> anchor_y = {}) {
  EntityPtr fx = entity_db.create_entity("fx");
  if (!fx) return nullptr;
  if (!fx->pos) fx->pos.emplace();
  *fx->pos = at;
  if (Sprite* s = utils::first_sprite(fx.get())) {
    s->name = name;
    s->ts = store->tick_ts;
    // Only the death effect passes an anchor; the banner keeps its template's.
    if (anchor_y) s->anchor.y = *anchor_y;
  }
  script_utils::queue_insert(store, fx);
  return fx;
}

EntityPtr banner(Store* store, const Entity* self) {
  return effect(store, "volcano_help_banner", pos_of(self) + Point{0, 70});
}

// Cheers with as many screams as cheers so far; false when a blocker or its death cut it short.
zcore::Co<bool> y_cheer(Store* store, Entity* self, int screams) {
  utils::animation_start(self, "cheers", std::nullopt, store->tick_ts, utils::Loop(true));
  bool waited = co_await utils::y_wait(store, CHEER_START);
  (void)waited;
  const utils::BreakFn cut = [self](Store*, double) { return is_dead(self) || blocked(self); };
  // The third cheer has three screams: 0.3 + 3 * 1.8, about 5.7 s before the loop below takes
  // over.
  for (int i = 0; i < screams; ++i) {
    queue_sound(self, "scream");
    EntityPtr shown = banner(store, self);
    bool broken = co_await utils::y_wait(store, SCREAM, cut);
    if (broken) {
      // A cheer cut short takes its banner down at once; otherwise the banner is left to itself.
      if (shown) script_utils::queue_remove(store, shown);
      co_return false;
    }
  }
  while (!utils::animation_finished(self, 1, CHEER_LOOPS) && is_alive(self) && !blocked(self)) {
    co_await zcore::yield();
  }
  co_return true;
}

// The throw, the laughter and the walk away; nothing stops it once begun.
zcore::Co<void> y_throw(Store* store, Entity* self) {
  VolcanoCannibal& state = self->ensure<VolcanoCannibal>();
  // Set before the first wait, so that remove can recognise a throw interrupted at any later
  // point.
  state.throw_started = true;
  // Its corpse must outlast the throw: the stage waits for what the throw writes.
  if (self->health) self->health->ignore_delete_after = true;
  self->nav_path->ni += 1;
  utils::animation_start(self, "throw", std::nullopt, store->tick_ts, utils::Loop(false),
                         std::nullopt, true);
  // Queued now with a 1.3 delay, it comes just before the death effect, which follows waits of 0.3
  // + 1.1 = 1.4.
  queue_sound(self, "throw", 1.3);
  bool waited = co_await utils::y_wait(store, 0.3);
  banner(store, self);
  queue_sound(self, "scream");
  waited = co_await utils::y_wait(store, 1.1);
  (void)waited;
  effect(store, "volcano_virgin_death", pos_of(self), 0.15);
  co_await utils::y_animation_wait(self);
  set_phase(self, "princess_thrown");
  co_await utils::y_animation_play(self, std::string("lol"), std::nullopt, store->tick_ts, 8);

  // Dead to the towers from here on; at 0 gold and 0 lives its death costs nothing.
  utils::animation_start(self, "away", false, store->tick_ts, utils::Loop(true));
  // update returns straight after this coroutine, so zero hit points here never reach its
  // "princess_saved" branch.
  if (self->health) self->health->hp = 0;
  const double speed = self->motion ? self->motion->max_speed.value() : 0;
  const double step = speed * store->tick_length;
  // Spreads the fade over the walk: a step of 2 px gives ceil(25 / 2) = 13 ticks and about 19.6
  // alpha off per tick. With no step the count is 1, which avoids dividing by zero and fades
  // everything in one go.
  const int ticks = step > 0 ? static_cast<int>(std::ceil(WALK_AWAY / step)) : 1;
  const double fade = 255.0 / ticks;
  utils::set_destination(self, pos_of(self) + Point{WALK_AWAY, 0});
  // Without speed a walk would never arrive, so it is put at the destination and the loop ends on
  // its first turn.
  if (!(speed > 0) && self->pos) *self->pos = self->motion->dest;
  while (true) {
    const bool there = !(speed > 0) || utils::walk(self, store->tick_length);
    if (self->render) {
      for (Sprite& s : self->render->sprites) s.alpha = std::max(0.0, s.alpha - fade);
    }
    if (there) break;
    co_await zcore::yield();
  }
  // The store may have dropped this entity during the waits, or hold another under its id; only a
  // matching pointer is queued for removal.
  auto it = store->entities.find(self->id);
  if (it != store->entities.end() && it->second.get() == self) {
    script_utils::queue_remove(store, it->second);
  }
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // The reference is held across every suspension, so the component must stay on the entity while
  // the coroutine lives.
  VolcanoCannibal& state = self->ensure<VolcanoCannibal>();
  const script_utils::WalkBreakFn due = &at_action_node;
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) {
      if (EntityPtr saved = entity_db.create_entity("decal_volcano_virgin")) {
        if (!saved->pos) saved->pos.emplace();
        *saved->pos = pos_of(self);
        set_phase(self, "princess_saved");
        script_utils::queue_insert(store, saved);
      } else {
        set_phase(self, "princess_saved");
      }
      co_return;
    }
    if (head == script_utils::PassStart::stunned) continue;

    const int ni = node_of(self);
    if (cheer_node(ni)) {
      // Stepping past the node first (5 becomes 6) keeps the next pass from cheering here again
      // and the walk below from stopping at once. A cheer cut short is therefore not repeated, yet
      // still counts towards the next one's screams.
      self->nav_path->ni += 1;
      state.cheers += 1;
      bool cheered = co_await y_cheer(store, self, state.cheers);
      (void)cheered;
    } else if (ni == THROW_NODE) {
      co_await y_throw(store, self);
      co_return;
    }

    script_utils::WalkResult walked =
        co_await script_utils::y_enemy_walk_until_blocked(store, self, false, due);
    // A walk ended by an action node brings no blocker to fight; the next pass handles that node.
    if (walked.ok && walked.blocker) {
      bool arrived = co_await script_utils::y_wait_for_blocker(store, self, walked.blocker);
      while (arrived && script_utils::can_melee_blocker(store, self, walked.blocker)) {
        bool done = co_await script_utils::y_enemy_melee_attacks(store, self, walked.blocker);
        if (!done) break;
        co_await zcore::yield();
      }
    }
    co_await zcore::yield();
  }
}

bool remove(Entity* self, Store*, MainScript*) {
  const VolcanoCannibal* state = self->get<VolcanoCannibal>();
  // Matters when the entity leaves between the start of the throw and the end of its animation,
  // before y_throw has written the phase.
  if (state && state->throw_started) set_phase(self, "princess_thrown");
  return true;
}

}  // namespace scripts::enemy_cannibal_volcano

namespace game_scripts {

void register_volcano_cannibal() {
  using namespace scripts;
  family_scripts::add("enemy_cannibal_volcano", {.update = &enemy_cannibal_volcano::update,
                                                 .remove = &enemy_cannibal_volcano::remove});
}

}  // namespace game_scripts
