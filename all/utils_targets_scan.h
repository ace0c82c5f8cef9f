// utils: the target searches' loops, for callers that test candidates with a function object of
// their own (inlined: no std::function call per candidate, no list, no sort).
//
// The candidates are the battle's live enemies or soldiers in id order (one list of each,
// taken again only after the entity list changed: at most once a tick); any other table is
// walked whole. A `keep(candidate, origin)` predicate is asked only about candidates that
// passed every other test, so it must not change anything.
#pragma once

#include <optional>
#include <vector>

#include "all/components/core.h"
#include "all/components/unit.h"
#include "all/entity.h"
#include "all/path_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"

namespace utils {

// The battle's enemies, and its soldiers, in id order; null for a table that is not the
// battle's own.
const std::vector<EntityPtr>* battle_enemies(const EntityTable& entities);
const std::vector<EntityPtr>* battle_soldiers(const EntityTable& entities);

// Calls fn(entity) for each entity of `list` (the battle's own list of a kind), or of the whole
// table when there is none, in id order.
template <class Fn>
void each_of(const std::vector<EntityPtr>* list, const EntityTable& entities, Fn&& fn) {
  if (list) {
    for (const EntityPtr& e : *list) fn(e);
    return;
  }
  for (const auto& [id, e] : entities) {
    if (e) fn(e);
  }
}
// Each entity of the table that may be an enemy (a soldier), in id order.
template <class Fn>
void each_enemy(const EntityTable& entities, Fn&& fn) {
  each_of(battle_enemies(entities), entities, fn);
}
template <class Fn>
void each_soldier(const EntityTable& entities, Fn&& fn) {
  each_of(battle_soldiers(entities), entities, fn);
}

// Calls take(enemy, predicted position, nodes to goal) for every candidate of the foremost
// searches, in id order.
template <class Keep, class Take>
void scan_foremost(const EntityTable& entities, Point origin, double min_range, double max_range,
                   std::optional<double> prediction_time, uint32_t flags, uint32_t bans,
                   uint32_t min_override_flags, Keep&& keep, Take&& take) {
  auto consider = [&](const EntityPtr& e) {
    const Entity& c = *e;
    if (c.pending_removal || !c.enemy || !c.nav_path || !c.vis || !c.pos) return;
    // Without a prediction the range is judged where the enemy is: most fail it, so first.
    if (!prediction_time && !is_inside_ellipse(Point{c.pos->x, c.pos->y}, origin, max_range)) {
      return;
    }
    if (c.health && c.health->dead) return;  // an enemy without health counts as alive
    if (!vis_pass(c.vis->flags, c.vis->bans, flags, bans)) return;

    const NavPath& n = *c.nav_path;
    Point predicted{c.pos->x, c.pos->y};
    int node = n.ni;
    if (prediction_time && c.motion) {
      const double t = *prediction_time;
      if (c.motion->forced_waypoint) {
        predicted = predicted + c.motion->speed * t;
      } else {
        node = n.ni + path_db.predict_enemy_node_advance(n.pi, n.ni, c.motion->speed, t);
        predicted = path_db.node_pos(n.pi, n.spi, node);
      }
    }
    if (!is_inside_ellipse(predicted, origin, max_range)) return;
    if (!path_db.is_node_valid(n.pi, node)) return;
    if (min_range != 0 && !flag_has(c.vis->flags, min_override_flags) &&
        is_inside_ellipse(predicted, origin, min_range)) {
      return;
    }
    if (!keep(e.get(), origin)) return;
    take(e, predicted, path_db.nodes_to_goal(n.pi, n.ni).first);
  };
  const std::vector<EntityPtr>* list = battle_enemies(entities);
  if (!list) {
    each_of(list, entities, consider);
    return;
  }
  // The tests most candidates fail, taken in the loop itself (the same tests, in the same
  // order, as consider's first ones): only those left pay for the whole test.
  for (const EntityPtr& e : *list) {
    const Entity& c = *e;
    if (c.pending_removal || !c.enemy || !c.nav_path || !c.vis || !c.pos) continue;
    if (!prediction_time && !is_inside_ellipse(Point{c.pos->x, c.pos->y}, origin, max_range)) {
      continue;
    }
    consider(e);
  }
}

// find_foremost_enemy with a predicate of the caller's: the first met of the fewest nodes to
// the goal (what a stable sort would put first).
template <class Keep>
std::optional<ForemostFound> find_foremost_enemy_if(const EntityTable& entities, Point origin,
                                                    double min_range, double max_range,
                                                    std::optional<double> prediction_time,
                                                    uint32_t flags, uint32_t bans, Keep&& keep,
                                                    uint32_t min_override_flags = 0) {
  const EntityPtr* best = nullptr;
  Point best_predicted;
  int best_to_goal = 0;
  scan_foremost(entities, origin, min_range, max_range, prediction_time, flags, bans,
                min_override_flags, keep, [&](const EntityPtr& e, Point predicted, int to_goal) {
                  if (best && to_goal >= best_to_goal) return;
                  best = &e;
                  best_predicted = predicted;
                  best_to_goal = to_goal;
                });
  if (!best) return std::nullopt;
  ForemostFound r;
  r.foremost = *best;
  r.predicted = best_predicted;
  return r;
}

// The nearest alive enemy with vis and nav_path on a valid node that `keep` accepts: the first
// met of the least distance (what a stable sort by distance would put first).
template <class Keep>
EntityPtr find_nearest_enemy_if(const EntityTable& entities, Point origin, double min_range,
                                double max_range, uint32_t flags, uint32_t bans, Keep&& keep) {
  const EntityPtr* best = nullptr;
  double best_d2 = 0;
  auto consider = [&](const EntityPtr& e) {
    const Entity& c = *e;
    if (c.pending_removal || !c.enemy || !c.nav_path || !c.vis || !c.pos || !c.health) return;
    const Point p{c.pos->x, c.pos->y};
    if (!is_inside_ellipse(p, origin, max_range)) return;  // what most fail, so first
    if (c.health->dead) return;
    if (!vis_pass(c.vis->flags, c.vis->bans, flags, bans)) return;
    if (min_range != 0 && is_inside_ellipse(p, origin, min_range)) return;
    if (!path_db.is_node_valid(c.nav_path->pi, c.nav_path->ni)) return;
    if (!keep(e.get(), origin)) return;
    const double d2 = zcore::V::dist2(p.x, p.y, origin.x, origin.y);
    if (best && d2 >= best_d2) return;
    best = &e;
    best_d2 = d2;
  };
  const std::vector<EntityPtr>* list = battle_enemies(entities);
  if (!list) {
    each_of(list, entities, consider);
    return best ? *best : nullptr;
  }
  // As in scan_foremost: the first tests in the loop itself.
  for (const EntityPtr& e : *list) {
    const Entity& c = *e;
    if (c.pending_removal || !c.enemy || !c.nav_path || !c.vis || !c.pos || !c.health) continue;
    if (!is_inside_ellipse(Point{c.pos->x, c.pos->y}, origin, max_range)) continue;
    consider(e);
  }
  return best ? *best : nullptr;
}

}  // namespace utils
