// utils: target searches and visibility flags.
//
// Who an attack, an aura, a spell or a script may act on: enemies in range (nearest, foremost,
// random, all), soldiers in range, any living target, enemies near a point along the paths,
// towers in range, the clickable entity under a point, and the order in which a unit tries its
// attacks.
//
// Candidates come from the entity table passed in (as a rule `store->entities`, walked in id
// order). An entity queued for removal is never a candidate (except for
// `find_entity_at_pos`). Alive means a `health` whose `dead` is false. Ranges are the battle's
// ellipses (aspect 0.7); a minimum range of 0 means none, otherwise the candidate must lie
// outside the minimum ellipse. Path walkers count for enemy searches only on a valid node of
// their path. Searches that find nothing return none (an empty optional or a null entity),
// never an empty list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/entity.h"
#include "all/path_db.h"
#include "lib/zcore/vector.h"

struct Attack;
struct Vis;

namespace utils {

using EntityTable = std::map<int, EntityPtr>;
// A search filter: (candidate, origin); true keeps the candidate.
using TargetFilter = std::function<bool(Entity* candidate, Point origin)>;
using EntityList = std::vector<EntityPtr>;

// ---- visibility -----------------------------------------------------------------------------

// The visibility rule: a candidate with (vis.flags, vis.bans) passes a query with flags F and
// bans B when (vis.flags & B) == 0 and (vis.bans & F) == 0.
inline bool vis_pass(uint32_t cand_flags, uint32_t cand_bans, uint32_t flags, uint32_t bans) {
  return (cand_flags & bans) == 0 && (cand_bans & flags) == 0;
}
bool flags_pass(const Vis& vis, uint32_t vis_flags, uint32_t vis_bans);
// The rule with an attack-like record's own vis_flags and vis_bans.
template <class R>
bool flags_pass(const Vis& vis, const R& record) {
  return flags_pass(vis, record.vis_flags, record.vis_bans);
}
inline uint32_t flag_set(uint32_t value, uint32_t flag) {
  return value | flag;
}
inline uint32_t flag_clear(uint32_t value, uint32_t flag) {
  return value & ~flag;
}
inline bool flag_has(uint32_t value, uint32_t flag) {
  return (value & flag) != 0;
}

// ---- range searches -------------------------------------------------------------------------

// Alive soldiers with vis.
std::optional<EntityList> find_soldiers_in_range(const EntityTable& entities, Point origin,
                                                 double min_range, double max_range, uint32_t flags,
                                                 uint32_t bans, const TargetFilter& filter = {});
EntityPtr find_nearest_soldier(const EntityTable& entities, Point origin, double min_range,
                               double max_range, uint32_t flags, uint32_t bans,
                               const TargetFilter& filter = {});

// Alive enemies with vis and nav_path on a valid node.
std::optional<EntityList> find_enemies_in_range(const EntityTable& entities, Point origin,
                                                double min_range, double max_range, uint32_t flags,
                                                uint32_t bans, const TargetFilter& filter = {});
struct NearestFound {
  EntityPtr nearest;
  EntityList sorted;  // nearest first
};
std::optional<NearestFound> find_nearest_enemy(const EntityTable& entities, Point origin,
                                               double min_range, double max_range, uint32_t flags,
                                               uint32_t bans, const TargetFilter& filter = {});

// Alive enemies and soldiers with vis; path walkers only on a valid node.
std::optional<EntityList> find_targets_in_range(const EntityTable& entities, Point origin,
                                                double min_range, double max_range, uint32_t flags,
                                                uint32_t bans, const TargetFilter& filter = {});

// Any alive entity with vis (no path test): the first met in table order, or a random one.
EntityPtr find_first_target(const EntityTable& entities, Point origin, double min_range,
                            double max_range, uint32_t flags = 0, uint32_t bans = 0,
                            const TargetFilter& filter = {});
EntityPtr find_random_target(const EntityTable& entities, Point origin, double min_range,
                             double max_range, uint32_t flags = 0, uint32_t bans = 0,
                             const TargetFilter& filter = {});
// One of the candidates of find_enemies_in_range, chosen uniformly.
EntityPtr find_random_enemy(const EntityTable& entities, Point origin, double min_range,
                            double max_range, uint32_t flags = 0, uint32_t bans = 0,
                            const TargetFilter& filter = {});

// ---- along the paths ------------------------------------------------------------------------

struct EnemyOnPath {
  EntityPtr enemy;
  PathDb::NearestNode node;  // the path node near the origin the enemy was measured from
};
// Enemies on the paths that pass near the origin (their centre-line node nearest to it lies
// within `max_path_dist` and is valid), whose node lies min..max nodes (inclusive) from that
// node: upstream true only those still before it, false only those past it, none either.
// Sorted by nodes to the goal, fewest first.
std::optional<std::vector<EnemyOnPath>> find_enemies_in_paths(
    const EntityTable& entities, Point origin, int min_node_dist, int max_node_dist,
    double max_path_dist = 30, uint32_t flags = 0, uint32_t bans = 0,
    std::optional<bool> upstream = std::nullopt, const TargetFilter& filter = {});

struct ForemostFound {
  EntityPtr foremost;  // the enemy nearest to the goal
  EntityList sorted;   // find_foremost_enemies only: every candidate, fewest nodes to goal first
  Point predicted;     // where the foremost is predicted to be
};
// The choice of every tower and most ranged attackers: the candidate enemy nearest to its
// goal. With a prediction time (seconds; 1 for "true") candidates are judged where they will
// be: walkers to a forced waypoint in a straight line, the others that many nodes ahead on
// their sub-path. Enemies whose vis.flags share a bit with `min_override_flags` count even
// inside the minimum range (artillery passes F_FLYING).
std::optional<ForemostFound> find_foremost_enemy(const EntityTable& entities, Point origin,
                                                 double min_range, double max_range,
                                                 std::optional<double> prediction_time,
                                                 uint32_t flags = 0, uint32_t bans = 0,
                                                 const TargetFilter& filter = {},
                                                 uint32_t min_override_flags = 0);
// The same search with every candidate in `sorted` (a tower that shoots several).
std::optional<ForemostFound> find_foremost_enemies(const EntityTable& entities, Point origin,
                                                   double min_range, double max_range,
                                                   std::optional<double> prediction_time,
                                                   uint32_t flags = 0, uint32_t bans = 0,
                                                   const TargetFilter& filter = {},
                                                   uint32_t min_override_flags = 0);

// ---- towers, paths, clicks ------------------------------------------------------------------

using TowerFilter = std::function<bool(Entity* tower, Point origin, const Attack& attack)>;
// Towers not blocked and not of an excluded template, within the attack's max_range and
// outside its min_range.
std::optional<EntityList> find_towers_in_range(
    const EntityTable& entities, Point origin, const Attack& attack, const TowerFilter& filter = {},
    const std::vector<std::string>* excluded_templates = nullptr);

using EntityFilter = std::function<bool(Entity* e)>;
// The paths (ascending) on which an alive enemy with vis passes flags, bans and the filter.
std::optional<std::vector<int>> find_paths_with_enemies(const EntityTable& entities,
                                                        uint32_t flags = 0, uint32_t bans = 0,
                                                        const EntityFilter& filter = {});

// The clickable entity under the point (strictly inside its click rectangle): the highest
// ui.z, at equal z the lower pos.y.
EntityPtr find_entity_at_pos(const EntityTable& entities, double x, double y,
                             const EntityFilter& filter = {});

// ---- attack order ---------------------------------------------------------------------------

// The 1-based indexes of the attacks in the order they are tried: lower chance first (rare
// attacks get the first try), at equal chance the longer cooldown first (an attack without a
// cooldown counts as the longest), otherwise the lower index.
std::vector<int> attack_order(const std::vector<Attack>& attacks);

}  // namespace utils
