/*
 * Sails a gunboat along its path and turns listed path nodes into firing stops. `update` reads the
 * plan once, then on a pass ends on death, sits out a stun, takes a stop or makes one walking
 * step. At a stop it first moves the node index on and then runs `y_volley`, which picks a new aim
 * point for each bomb and hands it to `fire`. A volley cut short by death just returns, leaving
 * the next pass start to report it. `get_info` looks up the same bomb template that `fire`
 * creates, so the shown damage follows the cannon's bullet.
 */
#include "vh2/scenery/scripts_gunboat.h"

#include <algorithm>
#include <string>

#include "all/components/all.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "vh2/game_scripts.h"

VH_REFLECT(Gunboat, GUNBOAT_FIELDS)

namespace vh2_scripts {

void register_gunboat_components(EntityDb& db) {
  game_scripts::own_component<Gunboat>(db, "gunboat");
}

}  // namespace vh2_scripts

namespace scripts::enemy_gunboat {

namespace {

using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

constexpr const char* kBomb = "bomb_gunboat";

// The cannon: the boat's first attack (its bullet, muzzle offset drawn facing right, reach and
// the units it aims at).
Attack cannon(const Entity* self) {
  // Returned by value, so a volley keeps the same cannon settings through all its waits. The
  // fallback below sets just the bomb's name and leaves the other fields at their defaults.
  if (self->attacks && !self->attacks->list.empty()) return self->attacks->list.front();
  Attack a;
  a.bullet = kBomb;
  return a;
}

// Judged by the first sprite; a boat without sprites counts as facing right.
bool flipped(const Entity* self) {
  return self->render && !self->render->sprites.empty() && self->render->sprites.front().flip_x;
}

// A soldier's or hero's place, or a random land spot at least 10 nodes inside a path (up to
// five tries); nothing when neither is found.
std::optional<Point> aim_point(const Store* store, const Entity* self, const Attack& a) {
  if (EntityPtr t =
          utils::find_random_target(store->entities, pos_of(self), a.min_range.value_or(0),
                                    a.max_range.value_or(5000), a.vis_flags, a.vis_bans)) {
    return pos_of(t);
  }
  if (auto spot = path_db.get_random_position(std::pair{10, 10}, TERRAIN_LAND)) return spot->pos;
  return std::nullopt;
}

void fire(Store* store, Entity* self, const Attack& a, Point to) {
  EntityPtr b = entity_db.create_entity(a.bullet.value_or(kBomb));
  if (!b || !b->bullet) return;
  const Point at = pos_of(self);
  const Point muzzle = a.bullet_start_offset && !a.bullet_start_offset->empty()
                           ? a.bullet_start_offset->front()
                           : Point{};
  // The muzzle's x is mirrored for a flipped boat: at (300, 200) with offset (40, -20) the bomb
  // starts from (340, 180), or from (260, 180) when flipped.
  const Point from{at.x + (flipped(self) ? -muzzle.x : muzzle.x), at.y + muzzle.y};
  b->bullet->from = from;
  b->bullet->to = to;
  b->bullet->source_id = self->id;
  // The template may leave `pos` unset, and an empty optional must not be written through.
  if (!b->pos) b->pos.emplace();
  *b->pos = from;
  script_utils::queue_insert(store, b);
}

void play(Entity* self, Store* store, const char* name) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(false), std::nullopt,
                         true);
}

// One volley: "fire_start", a bomb with each "fire_loop", "fire_end". False when the boat died
// on the way (its death is the next pass's).
zcore::Co<bool> y_volley(Store* store, Entity* self, int shots) {
  const Attack a = cannon(self);
  // No walking step runs during a volley, so the last walking speed would otherwise stay set while
  // the boat stands still.
  if (self->motion) self->motion->speed = Point{0, 0};
  play(self, store, "fire_start");
  while (!utils::animation_finished(self, 1)) {
    if (is_dead(self)) co_return false;
    co_await zcore::yield();
  }
  for (int k = 0; k < shots; ++k) {
    if (is_dead(self)) co_return false;
    play(self, store, "fire_loop");
    // One frame passes between the start of "fire_loop" and the shot. A stun at that point holds
    // the shot back instead of cancelling it.
    co_await utils::y_wait(store, script_utils::fts(1));
    while (is_stunned(self)) {
      if (is_dead(self)) co_return false;
      co_await zcore::yield();
    }
    if (is_dead(self)) co_return false;
    // Aimed at the moment of firing, so successive bombs may go to different targets. Without an
    // aim point this bomb is skipped, but its animation still plays out.
    if (std::optional<Point> to = aim_point(store, self, a)) fire(store, self, a, *to);
    while (!utils::animation_finished(self, 1) || is_stunned(self)) {
      if (is_dead(self)) co_return false;
      co_await zcore::yield();
    }
  }
  play(self, store, "fire_end");
  while (!utils::animation_finished(self, 1)) {
    if (is_dead(self)) co_return false;
    co_await zcore::yield();
  }
  co_return true;
}

}  // namespace

Plan plan_of(const Entity* self) {
  const Gunboat* g = self->get<Gunboat>();
  if (!g || !g->stop_at_nodes) {
    game_scripts::logger().warning("Loading default shots for gunboat");
    return {{32, 52, 72}, {2, 2, 2}};
  }
  Plan p{*g->stop_at_nodes, g->shots_at_node.value_or(std::vector<int>{})};
  // With stops {10, 20, 30} and shots {2, 1} the error is logged and node 30 fires nothing.
  // Surplus shot counts are ignored without a message.
  if (p.shots.size() < p.stops.size()) {
    game_scripts::logger().error(
        "(%s) %s: %d stops but %d shot counts; the stops without a count "
        "fire nothing",
        self->id, self->template_name, int(p.stops.size()), int(p.shots.size()));
  }
  return p;
}

int shots_at(const Plan& plan, size_t k) {
  return k < plan.shots.size() ? plan.shots[k] : 0;
}

Stats get_info(const Entity* e) {
  Stats s = enemy_basic::get_info(e);
  // Asked of the registry directly: a stats call must not log every frame.
  auto it = entity_db.entities.find(e ? cannon(e).bullet.value_or(kBomb) : std::string(kBomb));
  // If the bomb's template is not registered, the generic damage figures stay.
  if (it != entity_db.entities.end() && it->second && it->second->bullet) {
    s.damage_min = it->second->bullet->damage_min.value();
    s.damage_max = it->second->bullet->damage_max.value();
  }
  return s;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Taken once before the first pass, so the stage must set the stops before this script starts;
  // later changes are not seen.
  const Plan plan = plan_of(self);
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;
    if (!self->nav_path) co_return;
    // The node index must match exactly. For a node listed twice the first entry decides the shot
    // count.
    const auto stop = std::find(plan.stops.begin(), plan.stops.end(), self->nav_path->ni);
    if (stop != plan.stops.end()) {
      // One further, so that this stop is not taken twice.
      ++self->nav_path->ni;
      const int shots = shots_at(plan, static_cast<size_t>(stop - plan.stops.begin()));
      // The result can be ignored: if the boat died, the next `y_enemy_pass_start` returns `died`
      // and ends the script.
      if (shots > 0) co_await y_volley(store, self, shots);
      continue;
    }
    co_await script_utils::y_enemy_walk_step(store, self);
  }
}

}  // namespace scripts::enemy_gunboat

namespace game_scripts {

void register_gunboat() {
  family_scripts::add("enemy_gunboat", {.get_info = &scripts::enemy_gunboat::get_info,
                                        .update = &scripts::enemy_gunboat::update});
}

}  // namespace game_scripts
