// The enemy paths of the stage being played.
//
// A path is a walking route of three parallel lines of nodes (sub-path 1 the centre line, 2
// and 3 the side lines, 2 on the left of the walking direction); enemies walk it node by node
// and may go on along a connected path. Stage scripts switch paths on and off, forbid stretches
// of them for some uses and change their width during the battle. One object for the whole
// program, `path_db`; the level system reloads it at every battle start, after the grid.
//
// Path, sub-path and node indices are numbered from 1 in every argument and result. Every path
// index handed in names a loaded path; an index that does not is answered as a path without
// nodes (and logged), never by a crash.
//
// The same module also predicts enemy positions, draws random usable places on the paths and
// turns the editor's curve form of paths into node lists.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "constants.h"
#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"

struct Entity;

// A cubic Bezier segment: anchor, control, control, anchor.
struct CubicBezier {
  zcore::Point p1, p2, p3, p4;
  zcore::Point eval(double t) const;
  // The derivative at t.
  zcore::Point derivative(double t) const;
};

class PathDb {
 public:
  using Point = zcore::Point;
  using SubPath = std::vector<Point>;
  // Normally exactly three sub-paths of equal length.
  using Path = std::vector<SubPath>;

  struct InvalidRange {
    int from = 1;
    int to = 1;
    uint32_t flags = NF_ALL;
  };
  struct NearestNode {
    int pi = 0;
    int spi = 0;
    int ni = 0;
    double dist = 0;
  };
  // The battle's visible area in world units (y upward).
  struct VisibleCoords {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
  };
  // The curve form of a path: anchor, control, control, anchor, ... and a width per anchor.
  struct PathCurve {
    std::vector<Point> nodes;
    std::vector<double> widths;
    // Built from `nodes` while editing (never written to a file).
    std::vector<CubicBezier> beziers;
    // Builds `beziers` from `nodes`; false when the node count is not 3m + 1 (m >= 1).
    bool build_beziers();
    int segment_count() const;
  };
  struct RandomPosition {
    Point pos;
    int pi = 0;
    int spi = 0;
    int ni = 0;
  };
  // What one step of a walker gives: the node to walk to (absent: nowhere) and whether the
  // walker reached a new node.
  struct NodeStep {
    std::optional<Point> node;
    bool new_node = false;
  };

  static constexpr int path_end_margin = 10;
  static constexpr int path_valid_margin = 1;
  static constexpr int path_valid_margin_top = 2;
  static constexpr double average_node_dist = 6;
  static constexpr double DEFAULT_PATH_WIDTH = 42;
  static constexpr int STEP_SAMPLING = 10;
  static constexpr double PATH_POINTS_DISTANCE = 7;

  // Back to no paths (program start, tests).
  void init();

  // Reads the stage paths file "<name>_paths". A file that is missing, cannot be read or
  // evaluated, or holds no path with nodes is logged, leaves the model empty and answers false:
  // a stage needs a road for its creeps.
  bool load(const std::string& name, std::optional<VisibleCoords> visible_coords = {});
  // Takes a paths record {paths, connections, active, curves}.
  bool load_value(const zcore::Value& data, std::optional<VisibleCoords> visible_coords,
                  std::string_view what);

  int count() const { return static_cast<int>(paths.size()); }
  // The node list of a sub-path (empty for an unknown path or sub-path).
  const SubPath& path(int pi, int spi = 1) const;
  int node_count(int pi, int spi = 1) const { return static_cast<int>(path(pi, spi).size()); }
  // The longest distance between two neighbouring nodes of any sub-path: how far one node of a
  // prediction can go. Measured once for the paths loaded.
  double longest_step() const;
  double path_width(int pi) const;
  void set_path_width(int pi, double w);
  // Node ni (clamped into the sub-path) as a copy; the stored node through `node_ref`.
  Point node_pos(int pi, int spi, int ni) const;
  const Point& node_ref(int pi, int spi, int ni) const;
  // The node moved by `offset` along the unit vector from side line 3 to side line 2.
  Point node_offset_pos(double offset, int pi, int spi, int ni) const;

  int get_start_node(int pi) const;
  void set_start_node(int pi, int ni);
  int get_end_node(int pi) const;
  void set_end_node(int pi, int ni);
  int get_visible_start_node(int pi) const;
  void set_visible_start_node(int pi, int ni);
  int get_visible_end_node(int pi) const;
  void set_visible_end_node(int pi, int ni);
  std::optional<int> get_defend_point_node(int pi) const;
  void set_defend_point_node(int pi, int ni);

  int nodes_from_start(int pi, int ni) const;
  // Nodes to the goal over the connection chain, and the last path of the chain.
  std::pair<int, int> nodes_to_goal(int pi, int ni) const;
  // Nodes to the defend point of the chain's last path (to the goal when it has none).
  int nodes_to_defend_point(int pi, int ni) const;
  // Whether any centre-line node of any path lies closer than `dist`.
  bool point_within_distance(double x, double y, double dist) const;
  // Per path its nearest node, sorted by distance. `path_indexes` limits the paths (absent:
  // all); `valid_only` skips inactive paths and nodes not valid for `flags`.
  std::vector<NearestNode> nearest_nodes(double x, double y,
                                         const std::vector<int>* path_indexes = nullptr,
                                         const std::vector<int>& subpath_indexes = {1},
                                         bool valid_only = false, uint32_t flags = NF_ALL) const;

  int path_terrain_types(int pi) const;
  int path_terrain_props(int pi) const;
  void activate_path(int pi);
  void deactivate_path(int pi);
  bool is_path_active(int pi) const;
  // Defaults: from 1, to the end node, flags NF_ALL.
  void add_invalid_range(int pi, std::optional<int> from = {}, std::optional<int> to = {},
                         std::optional<uint32_t> flags = {});
  // Removes the newest range with exactly these bounds (same defaults); flags are not compared.
  void remove_invalid_range(int pi, std::optional<int> from = {}, std::optional<int> to = {});
  bool is_node_valid(int pi, int ni, uint32_t flags = NF_ALL) const;
  std::vector<int> get_valid_nodes(int pi, uint32_t flags = NF_ALL) const;
  // Whether a usable node lies within `path_width_factor` path widths of the point.
  bool valid_node_nearby(double x, double y, double path_width_factor = 1,
                         uint32_t flags = NF_ALL) const;
  std::optional<int> get_next_pi(int pi) const;
  // pi, then every path of its connection chain in order.
  std::vector<int> get_connected_paths(int pi) const;

  // Advances a walker's place on the paths, once per tick. `Nav` has the fields of a path
  // node pointer (dir, pi, spi, ni) and `prev_pis`, the paths left through connections.
  template <typename Nav>
  NodeStep next_entity_node(Nav& n, Point pos, double max_speed, double dt,
                            int entity_id = 0) const {
    Cursor c{n.dir, n.pi, n.spi, n.ni};
    std::optional<int> left_pi;
    NodeStep s = step_cursor(c, pos, max_speed, dt, entity_id, left_pi);
    n.pi = c.pi;
    n.ni = c.ni;
    if (left_pi) n.prev_pis.push_back(*left_pi);
    return s;
  }

  // The same for an entity's `nav_path`, with its position and top speed; its entity id names
  // it in the log.
  NodeStep next_entity_node(Entity& e, double dt) const;

  // Prediction. `speed` is the walker's velocity (pixels per second), `max_speed` its top
  // speed; a flight time of 0 stands for none.
  int predict_enemy_node_advance(int pi, int ni, Point speed, double flight_time) const;
  static double predict_enemy_time(double max_speed, int nodes_count);
  Point predict_enemy_pos(int pi, int spi, int ni, Point speed, double flight_time) const;
  // The same for an enemy (its nav_path and motion); a flight time of 0 stands for none.
  int predict_enemy_node_advance(const Entity& e, double flight_time) const;
  double predict_enemy_time(const Entity& e, int nodes_count) const;
  Point predict_enemy_pos(const Entity& e, double flight_time) const;

  // A random usable node: margin {before, after}, terrain types the node's cell may have.
  std::optional<RandomPosition> get_random_position(std::optional<std::pair<int, int>> margin = {},
                                                    std::optional<int> valid_terrains = {},
                                                    uint32_t node_flags = NF_ALL,
                                                    bool margin_from_defend = false) const;
  // Usable centre-line nodes in the ring min_distance < d < max_distance around the point.
  std::vector<Point> get_all_valid_pos(double x, double y, double min_distance, double max_distance,
                                       int valid_terrains = TERRAIN_ALL_MASK,
                                       const std::function<bool(double, double)>& filter = {},
                                       uint32_t flags = NF_ALL) const;

  // Curves (level editor and stage tools).
  // Control nodes of curve ci as x1, y1, x2, y2, ...
  std::vector<double> nodes_as_list(int ci) const;
  // Reads connections, curves and active flags of a stage (node lists are not touched).
  bool load_curves(const std::string& name);
  bool load_curves_value(const zcore::Value& data, std::string_view what);
  // Node lists sampled from the curves (all, or curve `pi` only); nothing when a visited
  // curve has no Bezier segments built.
  std::optional<std::vector<Path>> generate_paths(std::optional<int> pi = {}) const;
  // The paths record the editor writes: connections, curves, paths sampled from the curves,
  // active flags. Builds missing segments from the control nodes first; nothing when the
  // curves cannot give every path its nodes.
  std::optional<zcore::Value> curves_record();
  // The text of that record as the paths file holds it ("return " and one line).
  std::optional<std::string> curves_text();
  // Writes the stage paths file from the curves (development builds only). Never writes a
  // file without its paths: when they cannot be generated nothing is written.
  bool save_curves(const std::string& name);

  // The paths as a record {paths, connections, active, curves} (tools, tests).
  zcore::Value to_value() const;

  std::vector<Path> paths;
  std::map<int, int> path_connections;
  std::vector<PathCurve> path_curves;
  std::vector<bool> active_paths;
  // Per path (index pi - 1); absent entries take their defaults.
  std::vector<std::optional<int>> path_start_node;
  std::vector<std::optional<int>> path_end_node;
  std::vector<std::optional<int>> visible_path_start_node;
  std::vector<std::optional<int>> visible_path_end_node;
  std::vector<std::optional<int>> defend_point_node;
  std::vector<std::optional<double>> path_widths;
  std::vector<int> terrains;
  std::vector<int> terrain_props;
  std::vector<std::vector<InvalidRange>> invalid_ranges;
  // The stage whose paths these are ("" when none is loaded).
  std::string loaded_name;

 private:
  struct Cursor {
    int dir;
    int pi;
    int spi;
    int ni;
  };
  NodeStep step_cursor(Cursor& c, Point pos, double max_speed, double dt, int entity_id,
                       std::optional<int>& left_pi) const;
  bool known(int pi) const;
  void resize_per_path();
  void read_curves(const zcore::Value& curves, std::string_view what);

  mutable std::optional<double> longest_step_;  // none: not measured since the paths changed
};

extern PathDb path_db;
