// The battle's enemies, soldiers and units by place: where the target searches, the blocking,
// the area blows and the auras find their candidates, in place of a walk over every entity for
// every unit.
//
// A uniform grid of cells for each kind (an enemy, a soldier, a unit component), made from the
// battle's entity list at the first search of a tick and kept for the rest of the tick (made
// again at once when the entity list changed). A search asks for the entities near a box and
// gets every entity of the kind whose place, when the grid was made, lay within the box grown
// by a margin that covers what a unit moves within one tick, in id order; it then tests each
// as a walk over the whole list would. So the answer is the walk's, in the walk's order. A
// unit that jumps farther than the margin within a tick (a teleport) is found from the next
// tick on; the check below finds any search that it would have changed.
//
// A search that judges enemies where they will be (the foremost search with a prediction
// time) grows its box by how far a prediction can reach from where an enemy stood: its
// distance from its path node plus the nodes the fastest enemy covers in that time. Enemies
// that stood far from their node or ran fast when the grid was made are candidates of every
// such search.
//
// With VH_CHECK_SPATIAL_INDEX=1 in the environment every answer is checked against a walk of
// the whole list, and an entity the grid missed is logged as an error.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "all/entity.h"
#include "lib/zcore/vector.h"

struct Store;

class SpatialIndex {
 public:
  enum class Kind { Enemies = 0, Soldiers = 1, Units = 2 };
  using Point = zcore::Point;

  // A box in world units: x0..x1, y0..y1.
  struct Area {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  // The box around a battle ellipse (aspect 0.7) of the given radius.
  static Area ellipse_area(Point center, double radius);

  // What a unit is taken to move at most within one tick (world units).
  static constexpr double TICK_MARGIN = 40;
  // The side of a cell (world units): about a melee reach, a third of a tower's.
  static constexpr double CELL = 64;
  // Farther from its path node than this, or faster than FAST_SPEED (world units a second),
  // an enemy is a candidate of every predicting search.
  static constexpr double FAR_FROM_NODE = 64;
  static constexpr double FAST_SPEED = 240;

  // Makes the index from the battle's entity list (id order); remembers the list's version
  // and the tick.
  void make(const std::vector<std::pair<int, EntityPtr>>& list, unsigned long long version,
            int tick);
  bool is_current(unsigned long long version, int tick) const {
    return made_ && version_ == version && tick_ == tick;
  }
  // Made again at the next search.
  void invalidate() { made_ = false; }

  // Every entity of the kind (an enemy, a soldier or a unit component) in id order: the
  // entity list's own handles, good while the list is unchanged (the index is current).
  const std::vector<const EntityPtr*>& all(Kind k) const { return sets_[idx(k)].items; }

  // The entities of the kind whose place at the making lay inside the area grown by
  // TICK_MARGIN, as indexes into all(k), ascending (id order). `out` is cleared first.
  void near(Kind k, const Area& a, std::vector<int>& out) const;
  // The enemies whose predicted place after `seconds` may lie inside the area, the same way.
  void near_predicted(const Area& a, double seconds, std::vector<int>& out) const;

  // For the check: whether every entity of `all(k)` for which place(e) lies inside the area is
  // among `found` (ascending indexes). Logs each one missed as an error; false if any.
  template <class Place>
  bool covers(Kind k, const Area& a, const std::vector<int>& found, Place&& place,
              const char* what) const {
    const std::vector<const EntityPtr*>& items = all(k);
    bool ok = true;
    size_t f = 0;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      while (f < found.size() && found[f] < i) ++f;
      if (f < found.size() && found[f] == i) continue;
      const Entity& e = **items[static_cast<size_t>(i)];
      const Point p = place(e);
      if (p.x >= a.x0 && p.x <= a.x1 && p.y >= a.y0 && p.y <= a.y1) {
        report_miss(e, p, what);
        ok = false;
      }
    }
    return ok;
  }

 private:
  // One kind's grid: the entities, and per cell the indexes of those inside it (ascending).
  struct Set {
    std::vector<const EntityPtr*> items;
    std::vector<Point> places;    // where each stood at the making
    std::vector<int> cell_start;  // per cell, the start of its run in `in_cells`; one more
    std::vector<int> in_cells;
    std::vector<int> loose;  // without a finite place: candidates of every search
    double x0 = 0, y0 = 0;   // the grid's corner
    int cols = 0, rows = 0;
    double cell = CELL;
  };
  static size_t idx(Kind k) { return static_cast<size_t>(k); }
  static void make_grid(Set& s);
  void gather(const Set& s, const Area& a, std::vector<int>& out) const;
  void report_miss(const Entity& e, Point p, const char* what) const;

  Set sets_[3];
  // Predicting searches: the nearest-to-node distance and speed bounds of the enemies in the
  // grid, and the enemies outside them (ascending indexes).
  double max_from_node_ = 0;
  double max_speed_ = 0;
  mutable double max_step_ = 0;  // the longest distance between two nodes of a sub-path
  std::vector<int> always_;
  bool made_ = false;
  unsigned long long version_ = 0;
  int tick_ = -1;
};

// A list of candidate indexes for one search, taken from a pool so that a search costs no
// allocation; a search run from inside another's predicate takes a list of its own.
class CandidateList {
 public:
  CandidateList();
  ~CandidateList();
  CandidateList(const CandidateList&) = delete;
  CandidateList& operator=(const CandidateList&) = delete;
  std::vector<int>& get() { return *list_; }

 private:
  std::vector<int>* list_;
};

namespace spatial_index {

// The battle's index made current, when `entities` is the battle's own table; null otherwise
// (the searches then walk the table).
SpatialIndex* of(const std::map<int, EntityPtr>& entities);
// A unit of the battle was put somewhere else at once (a blink, a teleport, a tunnel's exit),
// farther than a tick's walk: the index is made again at the next search, so that searches in
// the same tick find it where it now is.
void jumped(Store* store);
// Whether every answer is checked against a walk of the whole list (VH_CHECK_SPATIAL_INDEX).
bool checking();
// Searches ask the grid (true, as the game plays) or walk every entity of the kind (false, to
// compare the two in a benchmark or a test; VH_SPATIAL_INDEX=0 in the environment starts so).
void set_enabled(bool on);
bool enabled();

}  // namespace spatial_index
