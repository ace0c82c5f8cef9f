/*
 * Keeps the terrain grid of a level and answers questions about it in world coordinates, turning a
 * point into a cell numbered from 1 and a cell back into its centre. Loaders and resizers build a
 * complete new grid and hand it to set_grid, which derives the size and drops the remembered
 * route. Point queries go through get_coords, which clamps to the grid, while the cell accessors
 * check their bounds and read as TERRAIN_NONE outside. find_waypoints runs the route search on
 * these cells and remembers its last answer; find_line_waypoints tests a straight line instead. A
 * grid has to be in place before routes are asked for.
 */
#include "all/grid_db.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "all/level_files.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zcore/rounding.h"

GridDb grid_db;

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("grid_db");
  return l;
}

using level_files::number_text;

// Columns and rows of the older grid form beyond which an entry is broken data.
constexpr int MAX_LEGACY_CELLS = 1024;

// How far find_waypoints looks for a valid start cell when the unit stands on an invalid one.
constexpr int NEAREST_VALID_MAX_DIST = 5;

std::string point_text(const zcore::Point& p) {
  return number_text(p.x) + "," + number_text(p.y);
}

}  // namespace

// Goes back to an empty grid with the default cell size, and lets a missing grid be reported once
// more.
void GridDb::init() {
  grid.clear();
  grid_w = grid_h = 0;
  ox = oy = 0;
  cell_size = DEFAULT_CELL_SIZE;
  waypoints_cache.reset();
  loaded_name.clear();
  warned_no_grid_ = false;
}

void GridDb::set_grid(grid_a_star::Grid g, double new_ox, double new_oy) {
  grid = std::move(g);
  grid_w = static_cast<int>(grid.size());
  // The height is that of the first column. Other columns may differ, which is why the readers
  // below check the length of the column they index.
  grid_h = grid.empty() ? 0 : static_cast<int>(grid[0].size());
  ox = new_ox;
  oy = new_oy;
  waypoints_cache.reset();
  warned_no_grid_ = false;
}

bool GridDb::load(const std::string& name) {
  const std::string file = level_files::level_file(name, "_grid");
  // Whatever happens, the grid of another stage must not stay in place.
  init();
  level_files::ReadResult r = level_files::read(file);
  if (!r.ok()) {
    log().error("Failed to load %s - error: %s", file, r.error);
    return false;
  }
  if (!load_value(r.value, file)) return false;
  // Set last, because load_value runs init, which clears the name.
  loaded_name = name;
  return true;
}

bool GridDb::load_value(const zcore::Value& data, std::string_view what) {
  init();
  const zcore::Value& g = data["grid"];
  if (!g.is_table()) {
    log().error("Failed to load %s - error: %s", std::string(what), "no grid table");
    return false;
  }
  grid_a_star::Grid cells;
  int bad = 0;
  // An empty table is accepted and gives an empty grid.
  const int columns = g.length();
  cells.resize(static_cast<size_t>(columns));
  for (int i = 1; i <= columns; ++i) {
    const zcore::Value& col = g[i];
    if (!col.is_table()) {
      ++bad;
      continue;  // a hole: the column reads as missing
    }
    auto& out = cells[static_cast<size_t>(i - 1)];
    const int rows = col.length();
    out.resize(static_cast<size_t>(rows), TERRAIN_NONE);
    for (int j = 1; j <= rows; ++j) {
      const zcore::Value& c = col[j];
      // Negative, fractional and non-numeric entries keep the TERRAIN_NONE from the resize above,
      // so later cells of the column stay in their rows.
      if (c.is_integer() && c.as_number() >= 0) {
        out[static_cast<size_t>(j - 1)] = static_cast<int>(c.as_number());
      } else {
        ++bad;
      }
    }
  }
  // Bad entries do not refuse the grid. A column that is not a table counts once, whatever it
  // should have held.
  if (bad > 0) {
    log().error("grid of %s has %d entries that are not cell values; they read as none",
                std::string(what), bad);
  }
  set_grid(std::move(cells), data["ox"].number_or(0), data["oy"].number_or(0));
  return true;
}

bool GridDb::load_legacy(const std::string& name) {
  const std::string file = level_files::level_file(name, "_grid");
  // This form carries no origin: the one in place stays.
  const double keep_ox = ox;
  // init zeroes the origin, so it is put back here; load_legacy_value clears the grid again and
  // therefore saves the origin a second time.
  const double keep_oy = oy;
  init();
  ox = keep_ox;
  oy = keep_oy;
  level_files::ReadResult r = level_files::read(file);
  if (!r.ok()) {
    log().error("Failed to load %s - error: %s", file, r.error);
    return false;
  }
  if (!load_legacy_value(r.value, file)) return false;
  loaded_name = name;
  return true;
}

// Reads a flat list of entries, each naming its own column and row. These indices are used from 0:
// column 2, row 0 goes to cells[2][0], which the rest of the class calls cell 3,1. If two entries
// name the same cell, the later one wins.
bool GridDb::load_legacy_value(const zcore::Value& data, std::string_view what) {
  const double keep_ox = ox;
  const double keep_oy = oy;
  init();
  const zcore::Value& list = data["grid"];
  if (!list.is_table()) {
    log().error("Failed to load %s - error: %s", std::string(what), "no grid list");
    return false;
  }
  // Numbers of this form are written as text.
  auto num = [](const zcore::Value& v) -> std::optional<int> {
    if (v.is_number()) return v.is_integer() ? std::optional<int>(v.int_or(0)) : std::nullopt;
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.as_string();
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    // The text has to be a number to its end: "12" gives 12, while "12a" and an empty text give
    // nothing.
    if (s.empty() || *end != '\0' || n < 0 || n > 100000) return std::nullopt;
    return static_cast<int>(n);
  };
  grid_a_star::Grid cells;
  for (int k = 1; k <= list.length(); ++k) {
    const zcore::Value& e = list[k];
    const auto column = num(e["column"]);
    const auto row = num(e["row"]);
    // The grid grows to fit the largest index, so the limit keeps one broken entry from claiming a
    // huge table. The entry is skipped and the others still load.
    if (!column || !row || *column >= MAX_LEGACY_CELLS || *row >= MAX_LEGACY_CELLS) {
      log().error("%s: grid entry %d has no valid column and row", std::string(what), k);
      continue;
    }
    int value = TERRAIN_NONE;
    // The codes are compared whole, not bit by bit: 8 becomes shallow water, but 3 is no
    // combination of 1 and 2 and falls to TERRAIN_NONE, as does a missing type.
    switch (num(e["terrainType"]).value_or(0)) {
      case 1:
        value = TERRAIN_LAND;
        break;
      case 2:
        value = TERRAIN_LAND | TERRAIN_NOWALK;
        break;
      case 4:
        value = TERRAIN_WATER;
        break;
      case 8:
        value = TERRAIN_WATER | TERRAIN_SHALLOW;
        break;
      case 16:
        value = TERRAIN_WATER | TERRAIN_NOWALK;
        break;
      default:
        break;
    }
    const size_t i = static_cast<size_t>(*column);
    const size_t j = static_cast<size_t>(*row);
    // Columns passed over while growing stay empty, and rows passed over read as TERRAIN_NONE, so
    // the result can be ragged.
    if (cells.size() <= i) cells.resize(i + 1);
    if (cells[i].size() <= j) cells[i].resize(j + 1, TERRAIN_NONE);
    cells[i][j] = value;
  }
  set_grid(std::move(cells), keep_ox, keep_oy);
  return true;
}

// Without new_cell_size the present cell size stays, unlike in the loaders, which return to the
// default. Negative sizes count as 0.
void GridDb::init_grid(int w, int h, double new_ox, double new_oy,
                       std::optional<double> new_cell_size) {
  if (new_cell_size) cell_size = *new_cell_size;
  w = std::max(0, w);
  h = std::max(0, h);
  set_grid(grid_a_star::Grid(static_cast<size_t>(w),
                             std::vector<int>(static_cast<size_t>(h), TERRAIN_NONE)),
           new_ox, new_oy);
}

// Writes the table shape that load_value reads, column by column; a column holding 1 and 2 becomes
// "{1,2,},". The cell size is not part of it, so a grid with another size needs it set again after
// loading.
std::string GridDb::save_text() const {
  std::string out = "return {\n";
  out += "ox=" + number_text(ox) + ", oy=" + number_text(oy) + ",\n";
  out += "grid={\n";
  for (const auto& column : grid) {
    out += "{";
    for (int v : column) out += std::to_string(v) + ",";
    out += "},";
  }
  out += "}";
  out += "}";
  out += "\n";
  return out;
}

zcore::Value GridDb::to_value() const {
  zcore::Value g = zcore::Value::table();
  for (const auto& column : grid) {
    zcore::Value c = zcore::Value::table();
    for (int v : column) c.push(v);
    g.push(c);
  }
  return zcore::Value::map({{"ox", ox}, {"oy", oy}, {"grid", g}});
}

bool GridDb::save(const std::string& name) const {
  if (!DEBUG) {
    log().error("grids are only written by development builds");
    return false;
  }
  const std::string file = level_files::level_file(name, "_grid");
  std::string error;
  if (!level_files::write_file(file, save_text(), &error)) {
    log().error("Failed to save %s - error: %s", file, error);
    return false;
  }
  log().info("saved grid %s", file);
  return true;
}

int GridDb::column_of(double x) const {
  // Not clamped, so the result can lie off the grid. A cell owns its upper edge: with origin 0 and
  // cell size 16, x 16 gives column 1, 16.5 gives 2, and 0 gives 0.
  return static_cast<int>(std::ceil((x - ox) / cell_size));
}

int GridDb::row_of(double y) const {
  return static_cast<int>(std::ceil((y - oy) / cell_size));
}

// A point off the grid gets the nearest border cell. The inner max keeps the clamp's upper bound
// from falling below 1 on an empty grid, where the answer is 1,1 although no such cell exists;
// callers that index must check for that first.
std::pair<int, int> GridDb::get_coords(double x, double y) const {
  const double ci = zcore::quick_ceil((x - ox) / cell_size);
  const double cj = zcore::quick_ceil((y - oy) / cell_size);
  // Clamped in double first: a point far away (or not a number) must not overflow an int.
  const int i =
      std::isnan(ci) ? 1 : static_cast<int>(std::clamp(ci, 1.0, std::max(1.0, 1.0 * grid_w)));
  const int j =
      std::isnan(cj) ? 1 : static_cast<int>(std::clamp(cj, 1.0, std::max(1.0, 1.0 * grid_h)));
  return {i, j};
}

// Without a grid the returned cell is 0,0, which no real cell has. The error is logged once until
// init or set_grid clears the flag, as this may be asked very often.
GridDb::CellAt GridDb::cell_type(double x, double y) const {
  if (grid.empty()) {
    if (!warned_no_grid_) {
      log().error("grid is nil.");
      warned_no_grid_ = true;
    }
    return {TERRAIN_NONE, 0, 0};
  }
  auto [i, j] = get_coords(x, y);
  const auto& column = grid[static_cast<size_t>(i - 1)];
  if (column.empty()) {
    log().error("grid[%s] is nil. x:%s y:%s", i, number_text(x), number_text(y));
    return {TERRAIN_NONE, i, j};
  }
  if (j > static_cast<int>(column.size())) return {TERRAIN_NONE, i, j};
  return {column[static_cast<size_t>(j - 1)], i, j};
}

// True when at least one of the bits is set, whereas cell_is_only wants none outside its mask.
// Value 5 tested with 1 passes here and fails there; value 0 fails here and passes there.
bool GridDb::cell_is(double x, double y, int bits) const {
  return (cell_type(x, y).value & bits) != 0;
}

bool GridDb::cell_is_only(double x, double y, int mask) const {
  return (cell_type(x, y).value & ~mask) == 0;
}

void GridDb::set_cell_type(double x, double y, int value) {
  const double ci = std::ceil((x - ox) / cell_size);
  const double cj = std::ceil((y - oy) / cell_size);
  // Unlike get_coords this does not clamp, so painting off the grid changes nothing instead of
  // altering the border. Written as a negated range test, it also turns away a NaN, before the
  // casts to int.
  if (!(ci >= 1 && ci <= grid_w && cj >= 1 && cj <= grid_h)) return;
  set_cell(static_cast<int>(ci), static_cast<int>(cj), value);
}

void GridDb::set_cell(int i, int j, int value) {
  if (i < 1 || i > grid_w || j < 1) return;
  auto& column = grid[static_cast<size_t>(i - 1)];
  if (j > static_cast<int>(column.size())) {
    if (j > grid_h) return;
    // A short or missing column is filled up to the grid's height before the write, so a hole can
    // be painted.
    column.resize(static_cast<size_t>(grid_h), TERRAIN_NONE);
  }
  column[static_cast<size_t>(j - 1)] = value;
}

int GridDb::get_cell(int i, int j) const {
  if (i < 1 || i > grid_w || j < 1) return TERRAIN_NONE;
  const auto& column = grid[static_cast<size_t>(i - 1)];
  if (j > static_cast<int>(column.size())) return TERRAIN_NONE;
  return column[static_cast<size_t>(j - 1)];
}

GridDb::Point GridDb::cell_pos(int i, int j) const {
  // Half a cell back from the upper edge: with origin 0 and size 16, cell 1 has its centre at 8,
  // which column_of maps to 1 again.
  return Point{ox + cell_size * i - cell_size / 2, oy + cell_size * j - cell_size / 2};
}

void GridDb::set_grid_size(int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  // The old cells stay centred, and floor settles an odd difference. Growing from 10 to 13 gives
  // dx 1, so one column is added before and two after; shrinking from 10 to 7 gives -2, so two are
  // dropped before and one after.
  const int dx = static_cast<int>(std::floor((w - grid_w) / 2.0));
  const int dy = static_cast<int>(std::floor((h - grid_h) / 2.0));
  grid_a_star::Grid g(static_cast<size_t>(w), std::vector<int>(static_cast<size_t>(h)));
  for (int i = 1; i <= w; ++i) {
    for (int j = 1; j <= h; ++j) {
      // get_cell still reads the old grid here and returns TERRAIN_NONE for cells that did not
      // exist in it.
      g[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] = get_cell(i - dx, j - dy);
    }
  }
  set_grid(std::move(g), ox, oy);
}

void GridDb::set_grid_offset(double x, double y) {
  ox = x;
  oy = y;
  // The remembered points are world positions and would be off by the shift.
  waypoints_cache.reset();
}

// The low eight bits name the type, of which the lowest set one is shown, and the bits from 8 up
// are the properties. Value 514 is 512 + 2 and starts with "W:.s"; a type bit without a letter
// shows as "?".
std::string GridDb::print_cell(int value) {
  static constexpr std::array<char, 3> type_letters = {'L', 'W', 'C'};
  static constexpr std::array<char, TERRAIN_PROPS_COUNT> prop_letters = {'n', 's', 'f', 'i'};
  std::string out = "?";
  for (int b = 0; b < 8; ++b) {
    if (value & (1 << b)) {
      out = b < static_cast<int>(type_letters.size()) ? std::string(1, type_letters[b]) : "?";
      break;
    }
  }
  out += ":";
  for (int b = 0; b < TERRAIN_PROPS_COUNT; ++b) {
    out += (value & (1 << (8 + b))) ? prop_letters[static_cast<size_t>(b)] : '.';
  }
  return out;
}

std::array<int, 3> GridDb::grid_color(int value) {
  struct Entry {
    int value;
    std::array<int, 3> color;
  };
  static constexpr std::array<Entry, 12> colors = {{
      {TERRAIN_NONE, {0, 0, 0}},
      {TERRAIN_LAND, {0, 100, 0}},
      {TERRAIN_LAND | TERRAIN_NOWALK, {80, 255, 80}},
      {TERRAIN_LAND | TERRAIN_FAERIE, {255, 100, 80}},
      {TERRAIN_LAND | TERRAIN_NOWALK | TERRAIN_FAERIE, {255, 255, 80}},
      {TERRAIN_LAND | TERRAIN_ICE, {180, 180, 180}},
      {TERRAIN_LAND | TERRAIN_NOWALK | TERRAIN_ICE, {255, 255, 255}},
      {TERRAIN_WATER, {0, 0, 100}},
      {TERRAIN_WATER | TERRAIN_SHALLOW, {80, 80, 255}},
      {TERRAIN_CLIFF, {100, 0, 0}},
      {TERRAIN_CLIFF | TERRAIN_NOWALK, {255, 80, 80}},
      {TERRAIN_NONE | TERRAIN_NOWALK, {255, 0, 0}},
  }};
  // Only an exact match counts, so a combination not listed above gets the grey below.
  for (const Entry& e : colors) {
    if (e.value == value) return e.color;
  }
  return {100, 100, 100};
}

std::optional<std::vector<GridDb::Point>> GridDb::find_waypoints(Point from,
                                                                 std::optional<Point> from_fallback,
                                                                 Point to, int valid_terrains,
                                                                 bool force_recalc) {
  if (grid.empty()) {
    cell_type(from.x, from.y);  // reports the missing grid once
    return std::nullopt;
  }
  // A cell is refused if it has a single bit outside valid_terrains.
  auto valid = [valid_terrains](int, int, int value) { return (value & ~valid_terrains) == 0; };
  auto [fi, fj] = get_coords(from.x, from.y);
  Cell start{fi, fj};
  auto [ti, tj] = get_coords(to.x, to.y);
  const Cell goal{ti, tj};

  // The fallback serves only when the cell under from is refused, and it may be refused itself,
  // which the search nearby then handles. The goal is not moved in this way.
  if (from_fallback && !valid(start.x, start.y, get_cell(start.x, start.y))) {
    auto [bi, bj] = get_coords(from_fallback->x, from_fallback->y);
    log().debug("find_waypoints: getting from from_fallback: %s,%s", bi, bj);
    start = Cell{bi, bj};
  }
  if (!valid(start.x, start.y, get_cell(start.x, start.y))) {
    log().warning(
        "find_waypoints: starting coords %s,%s are in invalid terrain. searching nearby...",
        start.x, start.y);
    auto near = grid_a_star::find_nearest_valid(start, grid, valid, NEAREST_VALID_MAX_DIST);
    if (!near) return std::nullopt;
    start = *near;
  }

  // The answer depends on the whole question, so only the same question reuses it; and every
  // caller gets its own copy, since walkers take waypoints off the list they were given.
  if (!force_recalc && waypoints_cache && waypoints_cache->from_c == start &&
      waypoints_cache->to_c == goal && waypoints_cache->valid_terrains == valid_terrains &&
      waypoints_cache->to.x == to.x && waypoints_cache->to.y == to.y) {
    // from is not compared, since the points depend on it only through the start cell; to is,
    // because it is itself the last point.
    return waypoints_cache->path;
  }

  // Cleared before the search, so after a failure no older route remains.
  waypoints_cache.reset();
  auto cells = grid_a_star::get_path(start, goal, grid, valid);
  if (!cells) return std::nullopt;

  std::vector<Point> points;
  // get_path already leaves out the start, and the first step is skipped here too: cells 3,3, 4,4,
  // 5,4 give the centre of 4,4 and then the exact target. A route of one step or none gives an
  // empty list, which is not the same as nothing, the answer when there is no route.
  for (size_t k = 1; k < cells->size(); ++k) {
    if (k + 1 == cells->size()) {
      points.push_back(to);
    } else {
      points.push_back(cell_pos((*cells)[k].x, (*cells)[k].y));
    }
  }
  if (log().enabled(zcore::log::DEBUG_LEVEL)) {
    std::string list;
    for (const Point& p : points) list += "-> " + point_text(p) + " ";
    log().debug("a_star path: f:%s,%s t:%s,%s p:%s", number_text(from.x), number_text(from.y),
                number_text(to.x), number_text(to.y), list);
  }
  // Comes after the loop above because the cells are moved away, while the points are copied and
  // still returned.
  waypoints_cache = WaypointsCache{start, goal, valid_terrains, to, std::move(*cells), points};
  return points;
}

// Walks the cells of a straight line with Bresenham's integer error term. The start cell is
// neither tested nor listed, and the last point is the centre of the goal cell, not to itself.
std::optional<GridDb::LineWaypoints> GridDb::find_line_waypoints(Point from, Point to,
                                                                 int valid_terrains) const {
  auto [x, y] = get_coords(from.x, from.y);
  auto [gx, gy] = get_coords(to.x, to.y);
  const int dx = std::abs(gx - x);
  const int dy = std::abs(gy - y);
  const int sx = x < gx ? 1 : -1;
  const int sy = y < gy ? 1 : -1;
  int e = dx - dy;
  LineWaypoints out;
  while (x != gx || y != gy) {
    // Both tests use the error from before this step, so one step can move in x and y together.
    // From 1,1 to 4,2 the error starts at 3 - 1 = 2 and the cells are 2,1, 3,2 and 4,2.
    const int e2 = 2 * e;
    if (e2 > -dy) {
      e -= dy;
      x += sx;
    }
    if (e2 < dx) {
      e += dx;
      y += sy;
    }
    out.cells.push_back(Cell{x, y});
  }
  for (const Cell& c : out.cells) {
    // One refused cell rejects the whole line. Border cells are allowed here, unlike in the route
    // search.
    if ((get_cell(c.x, c.y) & ~valid_terrains) != 0) return std::nullopt;
    out.points.push_back(cell_pos(c.x, c.y));
  }
  return out;
}
