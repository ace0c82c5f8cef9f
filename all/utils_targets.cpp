/*
 * Finds entities to act on: by distance from a point, by position along the paths, or by a click.
 * Most range searches go through collect, which gathers entities near the origin and passes them
 * to candidate, the single place that decides who qualifies; the public functions then sort, pick
 * or wrap the list. The path searches count nodes instead and order enemies by the nodes left to
 * the goal. A search without a match returns nullopt or a null pointer, so a returned list has at
 * least one entry. The shared logger and the ordering of attacks are defined here too.
 */
#include "all/utils_targets.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "all/components/attack.h"
#include "all/components/core.h"
#include "all/components/script.h"
#include "all/components/unit.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_log.h"
#include "all/utils_targets_scan.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"

namespace utils {

namespace {

// Accepts the ring between two ellipses. A min_range of 0 skips the inner test, so it cannot rule
// out a unit standing at the origin itself.
bool in_ranges(Point p, Point origin, double min_range, double max_range) {
  if (!is_inside_ellipse(p, origin, max_range)) return false;
  return min_range == 0 || !is_inside_ellipse(p, origin, min_range);
}

// Needs nav_path to be set; candidate tests for it before calling.
bool on_valid_node(const Entity& e) {
  return path_db.is_node_valid(e.nav_path->pi, e.nav_path->ni);
}

// Enemies also demands a nav_path, while Targets accepts an enemy or a soldier without one. Any
// asks for no unit kind, just the fields that every search needs.
enum class Kind { Soldiers, Enemies, Targets, Any };

// The shared test of the range searches, cheapest checks first.
bool candidate(const EntityPtr& e, Kind kind, Point origin, double min_range, double max_range,
               uint32_t flags, uint32_t bans, const TargetFilter& filter) {
  const Entity& c = *e;
  // The tests below dereference vis, pos and health, so an entity lacking one of them has to leave
  // here.
  if (c.pending_removal || !c.vis || !c.pos || !c.health) return false;
  switch (kind) {
    case Kind::Soldiers:
      if (!c.soldier) return false;
      break;
    case Kind::Enemies:
      if (!c.enemy || !c.nav_path) return false;
      break;
    case Kind::Targets:
      if (!c.enemy && !c.soldier) return false;
      break;
    case Kind::Any:
      break;
  }
  if (c.health->dead) return false;
  if (!vis_pass(c.vis->flags, c.vis->bans, flags, bans)) return false;
  if (!in_ranges(pos_of(&c), origin, min_range, max_range)) return false;
  // The node check applies to units that have a path: under Targets a soldier without nav_path
  // still passes. Kind::Any skips the check altogether.
  if ((kind == Kind::Enemies || kind == Kind::Targets) && c.nav_path && !on_valid_node(c)) {
    return false;
  }
  // The filter runs last and sees just entities that passed everything else; an empty one accepts
  // them. For Targets it can run twice on a unit that is both enemy and soldier, so it should not
  // count its calls.
  return !filter || filter(e.get(), origin);
}

EntityList collect(const EntityTable& entities, Kind kind, Point origin, double min_range,
                   double max_range, uint32_t flags, uint32_t bans, const TargetFilter& filter) {
  EntityList out;
  // Builds a visitor that appends to the given list. The visitor holds a reference to that list,
  // so the list must outlive it.
  auto take_into = [&](EntityList& to) {
    return [&, kind](const EntityPtr& e) {
      if (candidate(e, kind, origin, min_range, max_range, flags, bans, filter)) to.push_back(e);
    };
  };
  // The area narrows the search by max_range alone; candidate still applies the exact ring test to
  // what is found.
  const Area area = SpatialIndex::ellipse_area(origin, max_range);
  if (kind == Kind::Enemies) {
    each_near(IndexKind::Enemies, entities, area, "enemies in range", take_into(out));
  } else if (kind == Kind::Soldiers) {
    each_near(IndexKind::Soldiers, entities, area, "soldiers in range", take_into(out));
  } else if (kind == Kind::Targets) {
    // The enemies and the soldiers found apart, merged back into id order (a unit of both
    // kinds is found twice).
    EntityList enemies, soldiers;
    each_near(IndexKind::Enemies, entities, area, "targets in range", take_into(enemies));
    each_near(IndexKind::Soldiers, entities, area, "targets in range", take_into(soldiers));
    out.reserve(enemies.size() + soldiers.size());
    // std::merge needs both inputs in ascending id order. Equal ids end up side by side, as
    // std::unique requires: enemies 2, 5 and soldiers 3, 5 merge to 2, 3, 5, 5 and shrink to 2, 3,
    // 5.
    std::merge(enemies.begin(), enemies.end(), soldiers.begin(), soldiers.end(),
               std::back_inserter(out),
               [](const EntityPtr& a, const EntityPtr& b) { return a->id < b->id; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
  } else {
    // Kind::Any uses no index and walks the whole table, where null entries are possible and must
    // be skipped before candidate dereferences them.
    for (const auto& [id, e] : entities) {
      if (e) take_into(out)(e);
    }
  }
  return out;
}

// Turns an empty list into nullopt, so callers test the optional and can then read the front
// without a size check.
std::optional<EntityList> some(EntityList l) {
  if (l.empty()) return std::nullopt;
  return l;
}

// The order follows dist2 from the origin, not the ellipse used for the range test. Units at equal
// distance keep the order in which collect found them.
void sort_by_distance(EntityList& l, Point origin) {
  std::stable_sort(l.begin(), l.end(), [&](const EntityPtr& a, const EntityPtr& b) {
    const Point pa = pos_of(a), pb = pos_of(b);
    return zcore::V::dist2(pa.x, pa.y, origin.x, origin.y) <
           zcore::V::dist2(pb.x, pb.y, origin.x, origin.y);
  });
}

EntityPtr pick_random(const EntityList& l) {
  // Has to come before the draw: an empty list has no index to pick.
  if (l.empty()) return nullptr;
  // The draw counts from 1, hence the subtraction: for a list of three, a draw of 3 takes index 2.
  return l[static_cast<size_t>(zcore::random(static_cast<int>(l.size())) - 1)];
}

// Needs nav_path to be set. A smaller result means the unit is nearer the end of its path.
int nodes_to_goal(const Entity& e) {
  return path_db.nodes_to_goal(e.nav_path->pi, e.nav_path->ni).first;
}

}  // namespace

zcore::Logger& utils_log() {
  // The module's registered "utils" logger once it exists. Until then an unregistered
  // stand-in of the same name and default level, so that the name never stands for two
  // loggers (the registry would keep only the later one).
  if (zcore::Logger* registered = zcore::log::find("utils")) return *registered;
  // Built once, on the first call that finds no registered logger. The registry is asked again on
  // each call, so callers that fetch the logger every time move to the registered one as soon as
  // it exists, while a stored reference would stay with this one.
  static zcore::Logger& stand_in = []() -> zcore::Logger& {
    zcore::Logger& l = zcore::log::root().child();
    l.name = "utils";
    auto def = zcore::log::default_level_by_name().find("utils");
    if (def != zcore::log::default_level_by_name().end()) l.level = def->second;
    return l;
  }();
  return stand_in;
}

bool flags_pass(const Vis& vis, uint32_t vis_flags, uint32_t vis_bans) {
  return vis_pass(vis.flags, vis.bans, vis_flags, vis_bans);
}

// ---- range searches -------------------------------------------------------------------------

std::optional<EntityList> find_soldiers_in_range(const EntityTable& entities, Point origin,
                                                 double min_range, double max_range, uint32_t flags,
                                                 uint32_t bans, const TargetFilter& filter) {
  return some(collect(entities, Kind::Soldiers, origin, min_range, max_range, flags, bans, filter));
}

EntityPtr find_nearest_soldier(const EntityTable& entities, Point origin, double min_range,
                               double max_range, uint32_t flags, uint32_t bans,
                               const TargetFilter& filter) {
  EntityList l =
      collect(entities, Kind::Soldiers, origin, min_range, max_range, flags, bans, filter);
  if (l.empty()) return nullptr;
  sort_by_distance(l, origin);
  return l.front();
}

std::optional<EntityList> find_enemies_in_range(const EntityTable& entities, Point origin,
                                                double min_range, double max_range, uint32_t flags,
                                                uint32_t bans, const TargetFilter& filter) {
  return some(collect(entities, Kind::Enemies, origin, min_range, max_range, flags, bans, filter));
}

std::optional<NearestFound> find_nearest_enemy(const EntityTable& entities, Point origin,
                                               double min_range, double max_range, uint32_t flags,
                                               uint32_t bans, const TargetFilter& filter) {
  EntityList l =
      collect(entities, Kind::Enemies, origin, min_range, max_range, flags, bans, filter);
  if (l.empty()) return std::nullopt;
  sort_by_distance(l, origin);
  // Taken before the list is moved into the result. The list keeps the same enemy at its front.
  EntityPtr first = l.front();
  return NearestFound{std::move(first), std::move(l)};
}

std::optional<EntityList> find_targets_in_range(const EntityTable& entities, Point origin,
                                                double min_range, double max_range, uint32_t flags,
                                                uint32_t bans, const TargetFilter& filter) {
  return some(collect(entities, Kind::Targets, origin, min_range, max_range, flags, bans, filter));
}

EntityPtr find_first_target(const EntityTable& entities, Point origin, double min_range,
                            double max_range, uint32_t flags, uint32_t bans,
                            const TargetFilter& filter) {
  // Stops at the first match in table order, so the result is neither the nearest nor the
  // foremost, and the filter does not run on later entities.
  for (const auto& [id, e] : entities) {
    if (e && candidate(e, Kind::Any, origin, min_range, max_range, flags, bans, filter)) return e;
  }
  return nullptr;
}

EntityPtr find_random_target(const EntityTable& entities, Point origin, double min_range,
                             double max_range, uint32_t flags, uint32_t bans,
                             const TargetFilter& filter) {
  // The draw is made among entities that already passed every test, so one draw is enough.
  return pick_random(
      collect(entities, Kind::Any, origin, min_range, max_range, flags, bans, filter));
}

EntityPtr find_random_enemy(const EntityTable& entities, Point origin, double min_range,
                            double max_range, uint32_t flags, uint32_t bans,
                            const TargetFilter& filter) {
  return pick_random(
      collect(entities, Kind::Enemies, origin, min_range, max_range, flags, bans, filter));
}

// ---- along the paths ------------------------------------------------------------------------

std::optional<std::vector<EnemyOnPath>> find_enemies_in_paths(
    const EntityTable& entities, Point origin, int min_node_dist, int max_node_dist,
    double max_path_dist, uint32_t flags, uint32_t bans, std::optional<bool> upstream,
    const TargetFilter& filter) {
  std::vector<EnemyOnPath> out;
  for (const PathDb::NearestNode& node : path_db.nearest_nodes(origin.x, origin.y)) {
    // A path counts just when its node near the origin is valid and within max_path_dist; the
    // enemies on it are then judged by node distance, without an ellipse test.
    if (node.dist > max_path_dist || !path_db.is_node_valid(node.pi, node.ni)) continue;
    each_enemy(entities, [&](const EntityPtr& e) {
      const Entity& c = *e;
      if (c.pending_removal || !c.enemy || !c.nav_path || !c.vis || !is_alive(&c)) return;
      if (c.nav_path->pi != node.pi) return;
      const int ni = c.nav_path->ni;
      // With the reference node at 40, upstream true keeps an enemy at 35, false keeps one at 45,
      // and an unset value keeps both. An enemy exactly at 40 passes just when the value is unset.
      if (upstream && *upstream && !(ni < node.ni)) return;
      if (upstream && !*upstream && !(ni > node.ni)) return;
      if (!vis_pass(c.vis->flags, c.vis->bans, flags, bans)) return;
      const int d = std::abs(ni - node.ni);
      // Both limits are inclusive: nodes 35 and 40 are 5 apart and pass a range of 5 to 10.
      if (d < min_node_dist || d > max_node_dist) return;
      if (filter && !filter(e.get(), origin)) return;
      out.push_back(EnemyOnPath{e, node});
    });
  }
  if (out.empty()) return std::nullopt;
  // Enemies from different paths are compared by the nodes they have left, since node indexes of
  // paths of unequal length say little about who is ahead. Ties keep the order of discovery.
  std::stable_sort(out.begin(), out.end(), [](const EnemyOnPath& a, const EnemyOnPath& b) {
    return nodes_to_goal(*a.enemy) < nodes_to_goal(*b.enemy);
  });
  return out;
}

std::optional<ForemostFound> find_foremost_enemy(const EntityTable& entities, Point origin,
                                                 double min_range, double max_range,
                                                 std::optional<double> prediction_time,
                                                 uint32_t flags, uint32_t bans,
                                                 const TargetFilter& filter,
                                                 uint32_t min_override_flags) {
  // Calling an empty std::function throws, so an absent filter is replaced by a lambda that
  // accepts every enemy.
  if (!filter) {
    return find_foremost_enemy_if(
        entities, origin, min_range, max_range, prediction_time, flags, bans,
        [](Entity*, Point) { return true; }, min_override_flags);
  }
  return find_foremost_enemy_if(entities, origin, min_range, max_range, prediction_time, flags,
                                bans, filter, min_override_flags);
}

std::optional<ForemostFound> find_foremost_enemies(const EntityTable& entities, Point origin,
                                                   double min_range, double max_range,
                                                   std::optional<double> prediction_time,
                                                   uint32_t flags, uint32_t bans,
                                                   const TargetFilter& filter,
                                                   uint32_t min_override_flags) {
  // Keeps the predicted point and the goal distance with each enemy, so sorting neither repeats
  // the path lookup nor separates a prediction from its owner.
  struct Candidate {
    EntityPtr e;
    Point predicted;
    int to_goal;
  };
  std::vector<Candidate> found;
  auto keep = [&](Entity* c, Point o) { return !filter || filter(c, o); };
  scan_foremost(entities, origin, min_range, max_range, prediction_time, flags, bans,
                min_override_flags, keep, [&](const EntityPtr& e, Point predicted, int to_goal) {
                  found.push_back(Candidate{e, predicted, to_goal});
                });
  if (found.empty()) return std::nullopt;
  // Distances 12, 30 and 7 become 7, 12, 30, so the front is the enemy closest to its goal. Ties
  // keep the order of the scan.
  std::stable_sort(found.begin(), found.end(),
                   [](const Candidate& a, const Candidate& b) { return a.to_goal < b.to_goal; });
  ForemostFound r;
  // Must be read before the loop below, which moves the pointers out of found. The prediction
  // returned belongs to this enemy alone.
  r.foremost = found.front().e;
  r.predicted = found.front().predicted;
  for (Candidate& c : found) r.sorted.push_back(std::move(c.e));
  return r;
}

// ---- towers, paths, clicks ------------------------------------------------------------------

std::optional<EntityList> find_towers_in_range(const EntityTable& entities, Point origin,
                                               const Attack& attack, const TowerFilter& filter,
                                               const std::vector<std::string>* excluded) {
  const double max_range = attack.max_range.value_or(0);
  // An unset min_range becomes 0, which switches off the inner test of in_ranges.
  const double min_range = attack.min_range.value_or(0);
  EntityList out;
  for (const auto& [id, e] : entities) {
    if (!e) continue;
    const Entity& c = *e;
    // Towers are tested here instead of in candidate, which would demand vis and health. A blocked
    // tower is left out.
    if (c.pending_removal || !c.tower || !c.pos || c.tower->blocked) continue;
    if (excluded &&
        std::find(excluded->begin(), excluded->end(), c.template_name) != excluded->end()) {
      continue;
    }
    if (!in_ranges(pos_of(&c), origin, min_range, max_range)) continue;
    if (filter && !filter(e.get(), origin, attack)) continue;
    out.push_back(e);
  }
  return some(std::move(out));
}

std::optional<std::vector<int>> find_paths_with_enemies(const EntityTable& entities, uint32_t flags,
                                                        uint32_t bans, const EntityFilter& filter) {
  std::vector<int> out;
  each_enemy(entities, [&](const EntityPtr& e) {
    const Entity& c = *e;
    if (c.pending_removal || !c.enemy || !c.nav_path || !c.vis || !is_alive(&c)) return;
    if (!vis_pass(c.vis->flags, c.vis->bans, flags, bans)) return;
    if (filter && !filter(e.get())) return;
    out.push_back(c.nav_path->pi);
  });
  if (out.empty()) return std::nullopt;
  // std::unique removes just neighbours that are equal, so sorting comes first: 3, 1, 3 becomes 1,
  // 3, 3 and then 1, 3.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

EntityPtr find_entity_at_pos(const EntityTable& entities, double x, double y,
                             const EntityFilter& filter) {
  EntityPtr best;
  for (const auto& [id, e] : entities) {
    if (!e || !e->pos || !e->ui || !e->ui->can_click) continue;
    const Entity& c = *e;
    const Rect& rc = c.ui->click_rect;
    // click_rect is relative to the entity's position: with pos.x 100, a rectangle starting at -20
    // and 40 wide covers 80 to 120. The comparisons are strict, so a click on the edge misses.
    const double x0 = c.pos->x + rc.pos.x;
    const double y0 = c.pos->y + rc.pos.y;
    if (!(x > x0 && x < x0 + rc.size.x && y > y0 && y < y0 + rc.size.y)) continue;
    // Filtering before the comparison matters: a rejected entity on top does not hide an accepted
    // one below it.
    if (filter && !filter(e.get())) continue;
    // The higher z wins, and at equal z the lower y. A full tie keeps the entity met first in the
    // table.
    if (!best || c.ui->z > best->ui->z || (c.ui->z == best->ui->z && c.pos->y < best->pos->y)) {
      best = e;
    }
  }
  if (best) utils_log().paranoid("entity:%s template:%s", best->id, best->template_name);
  return best;
}

// ---- attack order ---------------------------------------------------------------------------

std::vector<int> attack_order(const std::vector<Attack>& attacks) {
  struct Key {
    int index;
    double chance;
    double cooldown;
  };
  std::vector<Key> keys;
  keys.reserve(attacks.size());
  for (size_t i = 0; i < attacks.size(); ++i) {
    const Attack& a = attacks[i];
    // A missing cooldown counts as the longest, so the order is total: ordering "both have a
    // cooldown" apart from "either lacks one" would not be transitive.
    keys.push_back(
        Key{static_cast<int>(i) + 1, a.chance.value_or(1),
            a.cooldown.is_set() ? a.cooldown.value() : std::numeric_limits<double>::infinity()});
  }
  // The lower chance comes first, then the longer cooldown, then the earlier position. Take attack
  // 1 with cooldown 2, attack 2 with chance 0.3, and attack 3 with neither value set: an unset
  // chance counts as 1, so the order is 2, 3, 1. The final index test settles full ties, which
  // std::sort alone would leave in unspecified order.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.chance != b.chance) return a.chance < b.chance;
    if (a.cooldown != b.cooldown) return a.cooldown > b.cooldown;
    return a.index < b.index;
  });
  std::vector<int> order;
  order.reserve(keys.size());
  // The indexes count from 1, so subtract one before indexing the attacks vector.
  for (const Key& k : keys) order.push_back(k.index);
  return order;
}

}  // namespace utils
