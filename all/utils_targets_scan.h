// utils: the target searches' loops, for callers that test candidates with a function object of
// their own (inlined: no std::function call per candidate, no list, no sort).
//
// The candidates of the battle's own table come from its spatial index (all/spatial_index.h):
// the enemies or soldiers near the search's reach, in id order; any other table is walked
// whole. A `keep(candidate, origin)` predicate is asked only about candidates that passed
// every other test, so it must not change anything.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "all/components/core.h"
#include "all/components/unit.h"
#include "all/entity.h"
#include "all/path_db.h"
#include "all/spatial_index.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"

namespace utils {

using Area = SpatialIndex::Area;
using IndexKind = SpatialIndex::Kind;

// Where a search's test does not judge an entity at all (outside every area).
inline Point nowhere() {
  return Point{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
}

// Each entity of the table that may be an enemy (a soldier), in id order: the battle's own of
// the kind, any other table whole.
template <class Fn>
void each_of(IndexKind kind, const EntityTable& entities, Fn&& fn) {
  if (const SpatialIndex* index = spatial_index::of(entities)) {
    for (const EntityPtr* e : index->all(kind)) fn(*e);
    return;
  }
  for (const auto& [id, e] : entities) {
    if (e) fn(e);
  }
}
template <class Fn>
void each_enemy(const EntityTable& entities, Fn&& fn) {
  each_of(IndexKind::Enemies, entities, fn);
}
template <class Fn>
void each_soldier(const EntityTable& entities, Fn&& fn) {
  each_of(IndexKind::Soldiers, entities, fn);
}

// Calls fn(entity) for each entity of the kind that may lie inside the area, in id order: for
// the battle's own table those its index finds near the area (with a prediction time, those
// whose predicted place may lie there), any other table whole. `place(entity)` is the point
// the caller's test judges against the area (nowhere() for one it never takes); with the check
// on, every entity of the kind placed inside the area must be among those found.
template <class Place, class Fn>
void each_near(IndexKind kind, const EntityTable& entities, const Area& area,
               std::optional<double> prediction_time, const char* what, Place&& place, Fn&& fn) {
  const SpatialIndex* index = spatial_index::of(entities);
  if (!index) {
    for (const auto& [id, e] : entities) {
      if (e) fn(e);
    }
    return;
  }
  CandidateList list;
  std::vector<int>& found = list.get();
  if (prediction_time) {
    index->near_predicted(area, *prediction_time, found);
  } else {
    index->near(kind, area, found);
  }
  if (spatial_index::checking()) index->covers(kind, area, found, place, what);
  const std::vector<const EntityPtr*>& items = index->all(kind);
  for (const int i : found) fn(*items[static_cast<size_t>(i)]);
}
// each_near over the entities' own places.
template <class Fn>
void each_near(IndexKind kind, const EntityTable& entities, const Area& area, const char* what,
               Fn&& fn) {
  each_near(
      kind, entities, area, std::nullopt, what, [](const Entity& e) { return pos_of(&e); }, fn);
}

// Where the foremost searches judge an enemy: after the prediction time, walkers to a forced
// waypoint in a straight line, the others that many nodes ahead on their sub-path; `node` is
// the node it is judged on.
inline Point foremost_place(const Entity& c, std::optional<double> prediction_time, int& node) {
  const NavPath& n = *c.nav_path;
  Point predicted{c.pos->x, c.pos->y};
  node = n.ni;
  if (prediction_time && c.motion) {
    const double t = *prediction_time;
    if (c.motion->forced_waypoint) {
      predicted = predicted + c.motion->speed * t;
    } else {
      node = n.ni + path_db.predict_enemy_node_advance(n.pi, n.ni, c.motion->speed, t);
      predicted = path_db.node_pos(n.pi, n.spi, node);
    }
  }
  return predicted;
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
    int node = n.ni;
    const Point predicted = foremost_place(c, prediction_time, node);
    if (!is_inside_ellipse(predicted, origin, max_range)) return;
    if (!path_db.is_node_valid(n.pi, node)) return;
    if (min_range != 0 && !flag_has(c.vis->flags, min_override_flags) &&
        is_inside_ellipse(predicted, origin, min_range)) {
      return;
    }
    if (!keep(e.get(), origin)) return;
    take(e, predicted, path_db.nodes_to_goal(n.pi, n.ni).first);
  };
  each_near(
      IndexKind::Enemies, entities, SpatialIndex::ellipse_area(origin, max_range), prediction_time,
      "foremost enemy",
      [&](const Entity& c) {
        if (!c.nav_path || !c.pos) return nowhere();
        int node = 0;
        return foremost_place(c, prediction_time, node);
      },
      consider);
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
  each_near(IndexKind::Enemies, entities, SpatialIndex::ellipse_area(origin, max_range),
            "nearest enemy", consider);
  return best ? *best : nullptr;
}

}  // namespace utils
