// Stage backgrounds painted from a stage's own data: its terrain grid and its paths, in the
// palette of its region, so the road shows exactly where its creeps walk.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/assets/raster.h"

namespace assets {

// One path: its lanes (the first the centre one), as world points, and its road width.
struct StagePath {
  std::vector<std::vector<std::pair<double, double>>> lanes;
  double width = 40;
};

struct StageData {
  std::string name;
  std::vector<StagePath> paths;
  std::vector<std::vector<int>> grid;              // columns of cells, bottom row first
  std::vector<std::pair<double, double>> holders;  // the build spots (world points)
  double ox = 0, oy = 0, cell = 16;
};

// Reads `<dir>/<stage>_paths.tbl`, `<dir>/<stage>_grid.tbl` and `<dir>/<stage>_loc.tbl` from the
// first of `dirs` that holds the paths; nullopt (with the reason in `why`) when none does or a file
// does not read.
std::optional<StageData> read_stage(const std::vector<std::string>& dirs, const std::string& stage,
                                    std::string& why);

// The road's colour of a region (what a screenshot shows under a creep's feet).
Rgba road_colour(const std::string& region);

// The w x h pixel background of the 1024 x 768 field, a pixel covering units_per_px field units:
// the region's ground, the grid's water and cliffs, the road along every path; without data,
// the region's plain ground.
Image paint_stage(const StageData* stage, int w, int h, const std::string& region,
                  double units_per_px = 1);
// The world map: the sea, and the land of each region around the campaign's flags.
Image paint_world_map(int w, int h);

}  // namespace assets
