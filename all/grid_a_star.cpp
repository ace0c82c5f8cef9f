/*
 * Finds a low-cost walk between two cells by A*, working on node indices rather than on the cells
 * themselves. get_path repeatedly expands the open node with the lowest estimate, asks
 * get_neighbors which cells around it may be entered, and notes in each node where it was reached
 * from; the route is then read backwards from the goal. A cell's value is read only after
 * is_usable has accepted its position. The node table lives for one call, so one search leaves
 * nothing behind for the next.
 */
#include "all/grid_a_star.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "lib/zcore/log.h"

namespace grid_a_star {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("grid_a_star");
  return l;
}

// previous is the index of the node this one was reached from, -1 for the start and for nodes not
// reached yet. cost_forward holds the whole estimate, the cost from the start plus the distance to
// the goal, not the remaining part alone.
struct Node {
  Cell cell;
  double cost_back = 0;
  double cost_forward = 0;
  int previous = -1;
  bool has_cost = false;
  bool in_open = false;
  bool in_closed = false;
};

// One record per cell for the whole search, so a cell is always the same node.
class Nodes {
 public:
  int get(int x, int y) {
    // The unsigned cast keeps a negative y from spreading its sign bits over the x half of the
    // key.
    const int64_t key = (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(y);
    auto [it, fresh] = index_.try_emplace(key, static_cast<int>(nodes_.size()));
    if (fresh) nodes_.push_back(Node{Cell{x, y}});
    return it->second;
  }
  // The reference lasts only until get adds a node, since the vector may move; indices stay good.
  Node& operator[](int i) { return nodes_[static_cast<size_t>(i)]; }
  const std::vector<Node>& all() const { return nodes_; }

 private:
  std::unordered_map<int64_t, int> index_;
  std::vector<Node> nodes_;
};

int rows_of(const Grid& grid, int column) {
  if (column < 1 || column > static_cast<int>(grid.size())) return 0;
  return static_cast<int>(grid[static_cast<size_t>(column - 1)].size());
}

int cell_value(const Grid& grid, int column, int row) {
  return grid[static_cast<size_t>(column - 1)][static_cast<size_t>(row - 1)];
}

void fill_debug(DebugData& d, const Grid& grid, Nodes& nodes, const std::vector<int>& closed,
                int iterations, Cell start, Cell goal) {
  d.iterations = iterations;
  d.start = start;
  d.goal = goal;
  d.cost_back.assign(grid.size(), {});
  d.cost_forward.assign(grid.size(), {});
  for (size_t i = 0; i < grid.size(); ++i) {
    d.cost_back[i].assign(grid[i].size(), std::nullopt);
    d.cost_forward[i].assign(grid[i].size(), std::nullopt);
  }
  for (const Node& n : nodes.all()) {
    // The goal's node exists from the outset, so without a cost it was never reached; a start off
    // the grid has no slot to fill.
    if (!n.has_cost || n.cell.x < 1 || n.cell.y < 1 || n.cell.y > rows_of(grid, n.cell.x)) {
      continue;
    }
    d.cost_back[static_cast<size_t>(n.cell.x - 1)][static_cast<size_t>(n.cell.y - 1)] = n.cost_back;
    d.cost_forward[static_cast<size_t>(n.cell.x - 1)][static_cast<size_t>(n.cell.y - 1)] =
        n.cost_forward;
  }
  d.closed.clear();
  for (int i : closed) d.closed.push_back(nodes[i].cell);
  d.result.reset();
}

}  // namespace

bool is_usable(const Grid& grid, int column, int row) {
  const int columns = static_cast<int>(grid.size());
  return column > 1 && column < columns && row > 1 && row < rows_of(grid, column);
}

double heuristic_cost(Cell a, Cell b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

size_t get_lowest_node(const std::vector<double>& costs) {
  size_t best = 0;
  for (size_t k = 1; k < costs.size(); ++k) {
    if (costs[k] < costs[best]) best = k;
  }
  return best;
}

std::vector<Cell> get_neighbors(Cell cell, const Grid& grid, const ValidCellFn& valid_cell_fn) {
  std::vector<Cell> out;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      const int x = cell.x + dx;
      const int y = cell.y + dy;
      // is_usable must come first, as cell_value indexes without a check. A diagonal step is
      // judged by its target cell alone.
      if (is_usable(grid, x, y) && valid_cell_fn(x, y, cell_value(grid, x, y))) {
        out.push_back({x, y});
      }
    }
  }
  return out;
}

std::optional<std::vector<Cell>> get_path(Cell start, Cell goal, const Grid& grid,
                                          const ValidCellFn& valid_cell_fn, DebugData* debug_data) {
  log().debug("start");
  Nodes nodes;
  const int start_i = nodes.get(start.x, start.y);
  const int goal_i = nodes.get(goal.x, goal.y);
  nodes[start_i].has_cost = true;
  nodes[start_i].cost_back = 0;
  nodes[start_i].cost_forward = heuristic_cost(start, goal);
  nodes[start_i].in_open = true;
  std::vector<int> open{start_i};
  std::vector<int> closed;  // insertion order, for the debug data; membership is the flag
  std::vector<double> open_costs;

  int iterations = 0;
  bool reached = false;
  while (!open.empty()) {
    ++iterations;
    open_costs.clear();
    for (int i : open) open_costs.push_back(nodes[i].cost_forward);
    const size_t best = get_lowest_node(open_costs);
    const int current = open[best];
    // Tested when the goal is taken from the list, not when it is first seen, so a cheaper way
    // found meanwhile can still replace the first.
    if (current == goal_i) {
      reached = true;
      break;
    }
    const Cell c = nodes[current].cell;
    for (const Cell& nc : get_neighbors(c, grid, valid_cell_fn)) {
      const int n = nodes.get(nc.x, nc.y);
      const bool diagonal = nc.x != c.x && nc.y != c.y;
      const double new_cost = nodes[current].cost_back + (diagonal ? DIAGONAL_COST : STRAIGHT_COST);
      Node& nb = nodes[n];
      if (nb.in_closed) {
        if (nb.cost_back <= new_cost) continue;
        // A cheaper way to a closed cell opens it again, so that its neighbours are costed anew.
        nb.in_closed = false;
        closed.erase(std::find(closed.begin(), closed.end(), n));
      } else if (nb.in_open && nb.cost_back <= new_cost) {
        continue;
      }
      nb.previous = current;
      nb.has_cost = true;
      nb.cost_back = new_cost;
      // With the goal at 4,3, the diagonal step from 2,2 to 3,3 costs 1.4142 and leaves a distance
      // of 1: an estimate of 2.4142.
      nb.cost_forward = new_cost + heuristic_cost(nb.cell, goal);
      // A node already open keeps its place in the list; its lower estimate counts once open_costs
      // is rebuilt on the next round.
      if (!nb.in_open) {
        nb.in_open = true;
        open.push_back(n);
      }
    }
    // `best` still indexes `current`: neighbours are only ever appended.
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
    nodes[current].in_open = false;
    nodes[current].in_closed = true;
    closed.push_back(current);
  }
  log().debug("end. iterations %s", iterations);

  std::optional<std::vector<Cell>> result;
  if (reached) {
    std::vector<Cell> path;
    // No way back to the start beats its cost of zero, so the chain of previous links ends there.
    for (int n = goal_i; n != start_i && n >= 0; n = nodes[n].previous) {
      path.push_back(nodes[n].cell);
    }
    std::reverse(path.begin(), path.end());
    result = std::move(path);
  }
  if (debug_data) {
    fill_debug(*debug_data, grid, nodes, closed, iterations, start, goal);
    debug_data->result = result;
  }
  return result;
}

std::optional<Cell> find_nearest_valid(Cell coords, const Grid& grid,
                                       const ValidCellFn& valid_cell_fn, int max_dist) {
  for (int d = 0; d <= max_dist; ++d) {
    for (int x = coords.x - d; x <= coords.x + d; ++x) {
      for (int y = coords.y - d; y <= coords.y + d; ++y) {
        // The scan order decides, not the distance: around a refused 5,5 with its neighbours
        // valid, the corner 4,4 is taken before 4,5.
        if (is_usable(grid, x, y) && valid_cell_fn(x, y, cell_value(grid, x, y))) {
          return Cell{x, y};
        }
      }
    }
  }
  return std::nullopt;
}

std::string dump_costs(const DebugData& debug_data) {
  std::string out;
  for (const auto& column : debug_data.cost_back) {
    for (const auto& cost : column) {
      if (cost) {
        // The fraction is cut off, so 2.4142 prints as 02.
        out += fmt::sprintf("%02i ", static_cast<int>(*cost));
      } else {
        out += ".  ";
      }
    }
    out += "\n";
  }
  return out;
}

std::string dump_path(const std::vector<Cell>& path) {
  std::string out;
  for (const Cell& c : path) out += fmt::sprintf("-> %d,%d ", c.x, c.y);
  return out;
}

}  // namespace grid_a_star
