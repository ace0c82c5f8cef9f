#include "all/spatial_index.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "all/components/core.h"
#include "all/components/unit.h"
#include "all/path_db.h"
#include "all/store.h"
#include "all/utils_log.h"
#include "all/utils_unit.h"
#include "constants.h"

namespace {

// A grid wider than this many cells a side takes larger cells (entities parked far away).
constexpr int MAX_CELLS_PER_SIDE = 256;

bool finite(SpatialIndex::Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// VH_SPATIAL_INDEX=0 in the environment has the searches walk, to compare a whole battle both
// ways.
bool searches_use_index = [] {
  const char* v = std::getenv("VH_SPATIAL_INDEX");
  return !(v && std::string(v) == "0");
}();

}  // namespace

SpatialIndex::Area SpatialIndex::ellipse_area(Point center, double radius) {
  // A negative radius reaches as far as its size (the ellipse test squares it).
  const double r = std::abs(radius);
  const double ry = r * ASPECT;
  return Area{center.x - r, center.y - ry, center.x + r, center.y + ry};
}

void SpatialIndex::make(const std::vector<std::pair<int, EntityPtr>>& list,
                        unsigned long long version, int tick) {
  for (Set& s : sets_) {
    s.items.clear();
    s.places.clear();
  }
  always_.clear();
  max_from_node_ = 0;
  max_speed_ = 0;
  max_step_ = -1;  // measured at the first predicting search
  Set& enemies = sets_[idx(Kind::Enemies)];
  for (const auto& [id, e] : list) {
    if (!e) continue;
    // Most of the list is neither (bullets, effects, decals): their places are never read.
    if (!e->soldier && !e->unit && !e->enemy) continue;
    const Point p = utils::pos_of(e.get());
    for (const auto& [has, kind] : {std::pair{static_cast<bool>(e->soldier), Kind::Soldiers},
                                    std::pair{static_cast<bool>(e->unit), Kind::Units}}) {
      if (!has) continue;
      Set& s = sets_[idx(kind)];
      s.items.push_back(&e);
      s.places.push_back(p);
    }
    if (!e->enemy) continue;
    const int i = static_cast<int>(enemies.items.size());
    enemies.items.push_back(&e);
    enemies.places.push_back(p);
    if (!e->nav_path) continue;
    // How far a prediction can take this enemy from where it stands.
    const NavPath& n = *e->nav_path;
    const Point node = path_db.node_pos(n.pi, n.spi, n.ni);
    const double from_node = zcore::V::dist(p.x, p.y, node.x, node.y);
    double speed = 0;
    if (e->motion) {
      speed = std::max(zcore::V::len(e->motion->speed.x, e->motion->speed.y),
                       e->motion->max_speed.value());
    }
    if (!(from_node <= FAR_FROM_NODE) || !(speed <= FAST_SPEED) || !finite(p)) {
      always_.push_back(i);
      continue;
    }
    max_from_node_ = std::max(max_from_node_, from_node);
    max_speed_ = std::max(max_speed_, speed);
  }
  for (Set& s : sets_) make_grid(s);
  made_ = true;
  version_ = version;
  tick_ = tick;
}

void SpatialIndex::make_grid(Set& s) {
  s.cols = s.rows = 0;
  s.cell_start.clear();
  s.in_cells.clear();
  s.loose.clear();
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (size_t i = 0; i < s.places.size(); ++i) {
    const Point p = s.places[i];
    if (!finite(p)) {
      s.loose.push_back(static_cast<int>(i));
      continue;
    }
    if (!any) {
      x0 = x1 = p.x;
      y0 = y1 = p.y;
      any = true;
    }
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  if (!any) return;
  s.x0 = x0;
  s.y0 = y0;
  s.cell =
      std::max({CELL, (x1 - x0) / (MAX_CELLS_PER_SIDE - 1), (y1 - y0) / (MAX_CELLS_PER_SIDE - 1)});
  s.cols = static_cast<int>((x1 - x0) / s.cell) + 1;
  s.rows = static_cast<int>((y1 - y0) / s.cell) + 1;
  const size_t cells = static_cast<size_t>(s.cols) * static_cast<size_t>(s.rows);
  s.cell_start.assign(cells + 1, 0);
  // Kept between ticks: the grid is made every tick, with no allocation once the battle has
  // reached its size.
  thread_local std::vector<int> cell_of, fill;
  cell_of.assign(s.places.size(), -1);
  for (size_t i = 0; i < s.places.size(); ++i) {
    const Point p = s.places[i];
    if (!finite(p)) continue;
    const int c = std::min(static_cast<int>((p.x - x0) / s.cell), s.cols - 1);
    const int r = std::min(static_cast<int>((p.y - y0) / s.cell), s.rows - 1);
    cell_of[i] = r * s.cols + c;
    ++s.cell_start[static_cast<size_t>(cell_of[i]) + 1];
  }
  for (size_t c = 0; c < cells; ++c) s.cell_start[c + 1] += s.cell_start[c];
  s.in_cells.resize(static_cast<size_t>(s.cell_start[cells]));
  fill.assign(s.cell_start.begin(), s.cell_start.end() - 1);
  // Walked in index order, so each cell's run is ascending.
  for (size_t i = 0; i < s.places.size(); ++i) {
    if (cell_of[i] < 0) continue;
    s.in_cells[static_cast<size_t>(fill[static_cast<size_t>(cell_of[i])]++)] = static_cast<int>(i);
  }
}

void SpatialIndex::gather(const Set& s, const Area& a, std::vector<int>& out) const {
  out.clear();
  if (!searches_use_index) {
    out.resize(s.items.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int>(i);
    return;
  }
  const auto cell_range = [&](double lo, double hi, double origin, int count, int& from, int& to) {
    const double f = std::floor((lo - TICK_MARGIN - origin) / s.cell);
    const double t = std::floor((hi + TICK_MARGIN - origin) / s.cell);
    // NaN bounds (a NaN radius) reach nothing, as the ellipse test does.
    if (!(t >= 0) || !(f <= count - 1)) return false;
    from = f < 0 ? 0 : static_cast<int>(f);
    to = t > count - 1 ? count - 1 : static_cast<int>(t);
    return true;
  };
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  int runs = 0;
  if (s.cols > 0 && cell_range(a.x0, a.x1, s.x0, s.cols, c0, c1) &&
      cell_range(a.y0, a.y1, s.y0, s.rows, r0, r1)) {
    for (int r = r0; r <= r1; ++r) {
      const int row = r * s.cols;
      const int from = s.cell_start[static_cast<size_t>(row + c0)];
      const int to = s.cell_start[static_cast<size_t>(row + c1 + 1)];
      if (from == to) continue;
      out.insert(out.end(), s.in_cells.begin() + from, s.in_cells.begin() + to);
      runs += c1 > c0 ? 2 : 1;  // a row of several cells is several runs
    }
  }
  if (!s.loose.empty()) {
    out.insert(out.end(), s.loose.begin(), s.loose.end());
    runs += 1;
  }
  if (runs > 1) std::sort(out.begin(), out.end());
}

void SpatialIndex::near(Kind k, const Area& a, std::vector<int>& out) const {
  gather(sets_[idx(k)], a, out);
}

void SpatialIndex::near_predicted(const Area& a, double seconds, std::vector<int>& out) const {
  if (max_step_ < 0) max_step_ = path_db.longest_step();
  const double t = std::max(0.0, seconds);
  // A walker to a waypoint goes speed x t in a straight line; one on its path that many nodes
  // ahead of its node (rounded up), from where its node lies. Both may be judged again after a
  // unit moved this tick, so twice the tick's margin.
  const double nodes = std::ceil(t * max_speed_ / PathDb::average_node_dist) + 1;
  const double reach = std::max(max_speed_ * t, max_from_node_ + nodes * max_step_) + TICK_MARGIN;
  const Area grown{a.x0 - reach, a.y0 - reach, a.x1 + reach, a.y1 + reach};
  gather(sets_[idx(Kind::Enemies)], grown, out);
  if (!always_.empty() && searches_use_index) {
    const size_t mid = out.size();
    out.insert(out.end(), always_.begin(), always_.end());
    std::inplace_merge(out.begin(), out.begin() + static_cast<long>(mid), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
}

void SpatialIndex::report_miss(const Entity& e, Point p, const char* what) const {
  utils::utils_log().error("spatial index: %s missed entity %d (%s) at %.2f,%.2f (tick %d)", what,
                           e.id, e.template_name, p.x, p.y, tick_);
}

namespace {

struct CandidatePool {
  std::vector<std::unique_ptr<std::vector<int>>> lists;
  size_t depth = 0;
};
CandidatePool& candidate_pool() {
  static CandidatePool pool;
  return pool;
}

}  // namespace

CandidateList::CandidateList() {
  CandidatePool& p = candidate_pool();
  if (p.depth == p.lists.size()) p.lists.push_back(std::make_unique<std::vector<int>>());
  list_ = p.lists[p.depth++].get();
}

CandidateList::~CandidateList() {
  --candidate_pool().depth;
}

namespace spatial_index {

SpatialIndex* of(const std::map<int, EntityPtr>& entities) {
  Store* s = simulation.store;
  if (!s || &s->entities != &entities) return nullptr;
  const auto& list = entity_list(s);
  if (!s->spatial_index) s->spatial_index = std::make_shared<SpatialIndex>();
  SpatialIndex& index = *s->spatial_index;
  if (!index.is_current(s->entity_version, s->tick)) index.make(list, s->entity_version, s->tick);
  return &index;
}

void jumped(Store* store) {
  if (store && store->spatial_index) store->spatial_index->invalidate();
}

bool checking() {
  static const bool on = [] {
    const char* v = std::getenv("VH_CHECK_SPATIAL_INDEX");
    return v && *v && std::string(v) != "0";
  }();
  return on;
}

void set_enabled(bool on) {
  searches_use_index = on;
}

bool enabled() {
  return searches_use_index;
}

}  // namespace spatial_index
