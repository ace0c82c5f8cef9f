/*
 * Turns a stage's data tables into a background picture, and paints the campaign map from a fixed
 * list of spots. read_stage fills a StageData from the tables of one folder; paint_stage then lays
 * ground, grid terrain, road and scenery in that order. The road pass leaves a distance field that
 * the scenery pass reads, so the road has to come first. Both painters take their colours from one
 * palette per region and their variation from hashed noise with fixed seeds, so equal input gives
 * equal pixels. World y runs up and picture y runs down, and the lambdas in paint_stage convert
 * between them.
 */
#include "tools/assets/stage_art.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/file_read.h"

namespace assets {

namespace {

namespace fs = std::filesystem;

// Bits that combine in one grid cell: kLand | kNoWalk is 257, land that gets no verge colour.
constexpr int kLand = 1, kWater = 2, kCliff = 4, kNoWalk = 256;

// `why` is written only on failure, so a caller can hand the same string to several reads.
std::optional<zcore::Value> read_table(const fs::path& p, std::string& why) {
  const zcore::FileRead in = zcore::read_file(p.string());
  if (!in.ok()) {
    why = "cannot read " + p.string();
    return std::nullopt;
  }
  auto v = zcore::read_data_text(in.bytes, p.string());
  // Data that parses to something other than a table is refused too, because read_stage indexes
  // the result by key straight away.
  if (!v || !v->is_table()) {
    why = p.string() + " does not read as a table";
    return std::nullopt;
  }
  return v;
}

// The palettes below fill these fields by position, so reordering them recolours every region
// without a compile error.
struct Palette {
  Rgba ground, ground2, verge, road, road_edge, water, water2, cliff, cliff2, deco, deco2;
};

const Palette& palette(const std::string& region) {
  static const Palette desert{{222, 194, 138, 255}, {206, 174, 116, 255}, {212, 182, 128, 255},
                              {160, 112, 70, 255},  {118, 80, 48, 255},   {60, 140, 190, 255},
                              {90, 170, 215, 255},  {170, 120, 80, 255},  {120, 84, 56, 255},
                              {86, 140, 70, 255},   {150, 130, 110, 255}};
  static const Palette jungle{{70, 138, 60, 255},  {54, 116, 48, 255},  {92, 150, 68, 255},
                              {150, 112, 72, 255}, {100, 72, 44, 255},  {40, 110, 150, 255},
                              {70, 140, 175, 255}, {110, 100, 80, 255}, {76, 68, 56, 255},
                              {36, 90, 34, 255},   {200, 60, 80, 255}};
  static const Palette underground{{86, 80, 92, 255},    {72, 66, 78, 255},   {98, 92, 102, 255},
                                   {158, 136, 104, 255}, {110, 92, 70, 255},  {40, 70, 120, 255},
                                   {70, 100, 150, 255},  {56, 50, 60, 255},   {36, 32, 40, 255},
                                   {120, 200, 220, 255}, {110, 104, 116, 255}};
  static const Palette beach{{232, 214, 160, 255}, {218, 198, 142, 255}, {226, 206, 150, 255},
                             {176, 134, 88, 255},  {128, 92, 58, 255},   {40, 130, 180, 255},
                             {80, 170, 210, 255},  {150, 130, 100, 255}, {104, 88, 68, 255},
                             {70, 150, 80, 255},   {240, 150, 140, 255}};
  static const Palette halloween{{74, 82, 64, 255},   {60, 66, 52, 255},  {86, 92, 70, 255},
                                 {132, 110, 84, 255}, {86, 70, 54, 255},  {50, 60, 90, 255},
                                 {80, 90, 120, 255},  {80, 76, 80, 255},  {50, 46, 52, 255},
                                 {40, 36, 34, 255},   {230, 130, 40, 255}};
  if (region == "jungle") return jungle;
  if (region == "underground") return underground;
  if (region == "beach") return beach;
  if (region == "halloween") return halloween;
  // An empty or unknown name ends here. A new region needs a line above and its own branch in
  // scenery().
  return desert;
}

// Unsigned arithmetic wraps by definition, so the result is the same on every platform. The
// arguments are not interchangeable. The shifts carry high bits down into the low 16, the ones
// noise() keeps.
uint32_t mix_hash(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// Smooth value noise in 0..1 with cells of `size` pixels.
double noise(double x, double y, double size, uint32_t seed) {
  double fx = x / size, fy = y / size;
  // floor rather than a plain cast, so negative coordinates work: -0.5 gives cell -1 with fraction
  // 0.5, where truncation would give cell 0 with fraction -0.5.
  int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  double tx = fx - ix, ty = fy - iy;
  auto at = [&](int i, int j) {
    return (mix_hash(mix_hash(static_cast<uint32_t>(i), static_cast<uint32_t>(j)), seed) & 0xFFFF) /
           65535.0;
  };
  // The slope is zero at both ends, so neighbouring cells join without a visible crease; 0.25
  // becomes 0.15625.
  auto s = [](double t) { return t * t * (3 - 2 * t); };
  double a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * s(tx);
  double b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * s(tx);
  return a + (b - a) * s(ty);
}

// `t` is clamped, so callers may pass a ratio outside 0..1. The channel difference is computed as
// int and may be negative: 222 to 206 at 0.5 gives 214. The result is opaque whatever the inputs'
// alpha.
Rgba lerp(Rgba a, Rgba b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto m = [&](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return Rgba{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// Channels saturate instead of wrapping: 222 + 40 stays at 255.
Rgba shade(Rgba c, int d) {
  auto f = [&](int v) { return static_cast<uint8_t>(std::clamp(v + d, 0, 255)); };
  return Rgba{f(c.r), f(c.g), f(c.b), c.a};
}

// Projects the point on the segment and clamps to its ends. A segment of zero length takes t = 0
// and gives the distance to that point, which the one-node lanes of paint_stage depend on.
double seg_dist(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0) : 0;
  double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// A small piece of scenery of the region at (x, y) pixels: something a player reads as ground.
void scenery(Image& img, const Palette& p, const std::string& region, double x, double y,
             uint32_t h) {
  Xform t = Xform::make(x, y, 1, 0);
  // Size and kind come from different parts of the hash. For h = 37 the size is 3 + 2 = 5 and the
  // kind is 2, a stone in the desert.
  double s = 3 + (h % 5);
  int kind = (h >> 4) % 3;
  if (region == "desert" || region.empty()) {
    if (kind == 0) {  // a cactus
      fill_rect(img, t, -s * 0.35, -s * 2.6, s * 0.35, 0, p.deco);
      fill_rect(img, t, -s * 1.1, -s * 1.8, -s * 0.35, -s * 1.4, p.deco);
      fill_rect(img, t, -s * 1.1, -s * 2.3, -s * 0.75, -s * 1.4, p.deco);
    } else {  // a stone
      fill_ellipse(img, t, 0, 0, s * 1.2, s * 0.7, p.deco2);
      fill_ellipse(img, t, -s * 0.3, -s * 0.2, s * 0.5, s * 0.3, shade(p.deco2, 30));
    }
  } else if (region == "jungle") {
    for (int i = 0; i < 5; ++i) {
      // The angles run from -2.4 to -0.6 radians, where the sine is negative, so the leaves fan
      // upward in a picture whose y runs down.
      double a = -2.4 + i * 0.45;
      stroke(img, t, 0, 0, std::cos(a) * s * 2.4, std::sin(a) * s * 2.4, 2, p.deco);
    }
    if (kind == 0) fill_ellipse(img, t, 0, -s, s * 0.45, s * 0.45, p.deco2);
  } else if (region == "underground") {
    fill_triangle(img, t, -s, 0, s, 0, 0, -s * 2.5, p.cliff);
    if (kind == 0) fill_ellipse(img, t, s * 1.4, -s * 0.4, s * 0.45, s * 0.6, p.deco);
  } else if (region == "beach") {
    if (kind == 0) {
      fill_ellipse(img, t, 0, 0, s * 0.9, s * 0.6, p.deco2);
    } else {
      for (int i = 0; i < 4; ++i) {
        double a = -2.2 + i * 0.5;
        stroke(img, t, 0, 0, std::cos(a) * s * 2, std::sin(a) * s * 2, 1.6, p.deco);
      }
    }
  } else {  // halloween: dead twigs and pumpkins
    if (kind == 0) {
      fill_ellipse(img, t, 0, -s * 0.6, s, s * 0.7, p.deco2);
      fill_rect(img, t, -1, -s * 1.5, 1, -s * 1.1, Rgba{60, 90, 30, 255});
    } else {
      stroke(img, t, 0, 0, s * 0.4, -s * 3, 2, p.deco);
      stroke(img, t, s * 0.25, -s * 1.8, s * 1.3, -s * 2.6, 1.5, p.deco);
    }
  }
}

}  // namespace

std::optional<StageData> read_stage(const std::vector<std::string>& dirs, const std::string& stage,
                                    std::string& why) {
  for (const auto& d : dirs) {
    fs::path paths = fs::path(d) / (stage + "_paths.tbl");
    // The paths table decides which folder is used: a folder with only a grid is skipped, and once
    // the paths are found no later folder is tried, not even for a missing grid.
    if (!fs::exists(paths)) continue;
    StageData out;
    out.name = stage;
    auto pv = read_table(paths, why);
    if (!pv) return std::nullopt;
    const zcore::Value& curves = (*pv)["curves"];
    const zcore::Value& all = (*pv)["paths"];
    // `curves`, `paths` and `active` share one index, starting at 1. Only an explicit false drops
    // a path; an entry that is not a bool leaves it in.
    const zcore::Value& active = (*pv)["active"];
    for (int i = 1; i <= all.length(); ++i) {
      // A path the file switches off is no road (stage 08's river, which a bottle drifts down).
      if (active[i].is_bool() && !active[i].as_bool()) continue;
      StagePath p;
      const zcore::Value& widths = curves[i]["widths"];
      double sum = 0;
      for (int k = 1; k <= widths.length(); ++k) sum += widths[k].number_or(40);
      // The road gets one width, the mean of its entries: 40 and 60 give 50. Without entries the
      // default of StagePath stands.
      if (widths.length() > 0) p.width = sum / widths.length();
      for (int s = 1; s <= all[i].length(); ++s) {
        std::vector<std::pair<double, double>> lane;
        const zcore::Value& nodes = all[i][s];
        for (int n = 1; n <= nodes.length(); ++n)
          lane.emplace_back(nodes[n]["x"].number_or(0), nodes[n]["y"].number_or(0));
        // Lanes without nodes are dropped here and paths without lanes below, so a path that is
        // kept has at least one node in its first lane.
        if (!lane.empty()) p.lanes.push_back(std::move(lane));
      }
      if (!p.lanes.empty()) out.paths.push_back(std::move(p));
    }
    fs::path grid = fs::path(d) / (stage + "_grid.tbl");
    if (fs::exists(grid)) {
      auto gv = read_table(grid, why);
      // A missing grid is accepted and leaves the terrain out, but one that is there and does not
      // read fails the whole stage.
      if (!gv) return std::nullopt;
      out.ox = (*gv)["ox"].number_or(0);
      out.oy = (*gv)["oy"].number_or(0);
      const zcore::Value& g = (*gv)["grid"];
      for (int i = 1; i <= g.length(); ++i) {
        std::vector<int> col;
        // A cell without a whole number becomes unwalkable land, the same value cell_at gives when
        // there is no grid.
        for (int j = 1; j <= g[i].length(); ++j) col.push_back(g[i][j].int_or(kLand | kNoWalk));
        out.grid.push_back(std::move(col));
      }
    }
    fs::path loc = fs::path(d) / (stage + "_loc.tbl");
    if (fs::exists(loc)) {
      auto lv = read_table(loc, why);
      if (!lv) return std::nullopt;
      const zcore::Value& hs = (*lv)["holders"];
      for (int i = 1; i <= hs.length(); ++i)
        out.holders.emplace_back(hs[i]["pos"]["x"].number_or(0), hs[i]["pos"]["y"].number_or(0));
    }
    return out;
  }
  why = "no paths of " + stage + " in the stage folders";
  return std::nullopt;
}

Rgba road_colour(const std::string& region) {
  return palette(region).road;
}

Image paint_stage(const StageData* stage, int w, int h, const std::string& region,
                  double units_per_px) {
  const Palette& p = palette(region);
  Image img(w, h, p.ground);
  // Picture pixel (x, y) shows world point (x s - ox, 768 + oy - y s), s field units a pixel
  // (the scale the battle draws it at), the field centred in a picture wider or taller than
  // it, so a wide screen's view and a stage's pan extension fall on painted ground.
  const double s = units_per_px;
  // Half of what the picture shows beyond the field. At 1280 pixels and s = 1, ox is 128, so pixel
  // column 0 shows world x -128 and column 128 shows world x 0.
  const double ox = (w * s - 1024) / 2.0, oy = (h * s - 768) / 2.0;
  auto world_x = [&](double x) { return x * s - ox; };
  auto world_y = [&](double y) { return 768 + oy - y * s; };
  auto cell_at = [&](double wx, double wy) {
    if (!stage || stage->grid.empty()) return kLand | kNoWalk;
    int i = static_cast<int>(std::floor((wx - stage->ox) / stage->cell));
    int j = static_cast<int>(std::floor((wy - stage->oy) / stage->cell));
    // Points outside the grid take its outermost cell, so the border terrain carries on into the
    // extension around the field.
    i = std::clamp(i, 0, static_cast<int>(stage->grid.size()) - 1);
    const auto& col = stage->grid[i];
    // Checked before the clamp below, whose upper bound would be -1 for an empty column. Columns
    // may differ in length.
    if (col.empty()) return kLand | kNoWalk;
    j = std::clamp(j, 0, static_cast<int>(col.size()) - 1);
    return col[j];
  };
  // The share of the four nearest cells with the given bits, so cell edges read as soft.
  auto share = [&](double wx, double wy, auto pred) {
    double c = stage ? stage->cell : 16;
    // The half cell moves the samples to cell centres. With 16-unit cells, wx = 16 gives fx = 0.5,
    // so the samples lie at 8 and 24 and count half each.
    double fx = wx / c - 0.5, fy = wy / c - 0.5;
    double x0 = std::floor(fx) * c + c / 2, y0 = std::floor(fy) * c + c / 2;
    double tx = fx - std::floor(fx), ty = fy - std::floor(fy);
    double v00 = pred(cell_at(x0, y0)), v10 = pred(cell_at(x0 + c, y0));
    double v01 = pred(cell_at(x0, y0 + c)), v11 = pred(cell_at(x0 + c, y0 + c));
    return (v00 * (1 - tx) + v10 * tx) * (1 - ty) + (v01 * (1 - tx) + v11 * tx) * ty;
  };
  const uint32_t seed = 0x5EED;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double wx = world_x(x), wy = world_y(y);
      // The weights add up to 1, which keeps n in 0..1. Noise is sampled in pixels, so its grain
      // does not follow units_per_px.
      double n = noise(x, y, 90, seed) * 0.7 + noise(x, y, 23, seed + 1) * 0.3;
      Rgba c = lerp(p.ground, p.ground2, n);
      if (stage && !stage->grid.empty()) {
        double walk = share(wx, wy, [](int v) { return (v & kLand) && !(v & kNoWalk) ? 1.0 : 0; });
        c = lerp(c, p.verge, walk * 0.8);
        double cliff = share(wx, wy, [](int v) { return v & kCliff ? 1.0 : 0; });
        // Shares from 0.35 up to 0.55 get the plain second cliff colour, which draws a rim around
        // the mixed inner part. Water is tested afterwards and so covers a cliff where both pass.
        if (cliff > 0.35) {
          double r = noise(x, y, 12, seed + 2);
          c = lerp(p.cliff, p.cliff2, cliff < 0.55 ? 1.0 : r * 0.6);
        }
        double water = share(wx, wy, [](int v) { return (v & kWater) && !(v & kLand) ? 1.0 : 0; });
        if (water > 0.4) {
          // Scaling y more than x flattens the noise cells to about 17 pixels wide and 4.5 high,
          // which reads as ripples.
          double r = noise(x * 0.6, y * 2.2, 10, seed + 3);
          // The band from 0.4 to 0.55 is a darkened shore line; beyond it the noise picks between
          // two fixed blends.
          c = water < 0.55 ? shade(p.water, -30) : lerp(p.water, p.water2, r > 0.62 ? 0.9 : 0.15);
        }
      }
      img.at(x, y) = c;
    }
  }
  // Everything below dereferences `stage` without checking it.
  if (!stage) return img;

  // The road: within half the path's width (and a little) of its centre lane, within a margin
  // of every other lane, a darker edge around it.
  std::vector<float> dist(static_cast<size_t>(w) * h, 1e9f);
  std::vector<float> reach(static_cast<size_t>(w) * h, 0);
  // A sea lane (a path whose centre lies mostly on water, as the gunboats' of the beach) is no
  // road: the water shows under it.
  auto on_water = [&](const StagePath& path) {
    if (stage->grid.empty() || path.lanes.empty() || path.lanes[0].empty()) return false;
    size_t wet = 0;
    for (const auto& [x, y] : path.lanes[0]) {
      const int v = cell_at(x, y);
      if ((v & kWater) && !(v & kLand)) ++wet;
    }
    // A strict majority: 4 wet nodes of 6 make a sea lane, 3 of 6 still make a road.
    return wet * 2 > path.lanes[0].size();
  };
  for (const StagePath& path : stage->paths) {
    if (on_water(path)) continue;
    for (size_t li = 0; li < path.lanes.size(); ++li) {
      const auto& lane = path.lanes[li];
      // In field units: a path of width 40 reaches 28 from its centre lane, and 10 from each other
      // lane.
      double r = li == 0 ? path.width / 2 + 8 : 10;
      double edge = 5;
      // The second condition lets a lane of one node run once, with both ends on the same point,
      // which paints a disc.
      for (size_t k = 0; k + 1 < lane.size() || (lane.size() == 1 && k == 0); ++k) {
        auto [ax, ay] = lane[k];
        auto [bx, by] = lane[std::min(k + 1, lane.size() - 1)];
        // The inverse of world_x and world_y; a change to either mapping has to be made here too,
        // or the road leaves the terrain.
        double pax = (ax + ox) / s, pay = (768 + oy - ay) / s;
        double pbx = (bx + ox) / s, pby = (768 + oy - by) / s;
        // Only pixels in the segment's box, widened by this margin, are measured. Those outside
        // keep 1e9 and count as far from a road.
        double m = (r + edge) / s;
        int x0 = std::max(0, static_cast<int>(std::floor(std::min(pax, pbx) - m)));
        int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(pax, pbx) + m)));
        int y0 = std::max(0, static_cast<int>(std::floor(std::min(pay, pby) - m)));
        int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max(pay, pby) + m)));
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) {
            // Measured from the pixel's centre in pixels, then scaled back to field units to
            // compare with r.
            double d = seg_dist(x + 0.5, y + 0.5, pax, pay, pbx, pby) * s;
            size_t i = static_cast<size_t>(y) * w + x;
            // Kept as the distance beyond the lane's own reach: negative inside the road.
            float beyond = static_cast<float>(d - r);
            // Keeping the smallest value over all segments merges overlapping lanes and crossing
            // roads into one shape, with no edge drawn inside it.
            if (beyond < dist[i]) dist[i] = beyond;
            reach[i] = std::max(reach[i], static_cast<float>(r));
          }
      }
    }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float d = dist[static_cast<size_t>(y) * w + x];
      // The same 5 as `edge` above, which sizes the measured box; a wider border needs both
      // changed.
      if (d > 5) continue;
      Rgba& c = img.at(x, y);
      if (d > 0) {
        c = lerp(p.road_edge, c, d / 5);
      } else {
        // A little grain, never far from the road's own colour.
        double g = noise(x, y, 4, seed + 4) - 0.5;
        // g lies in -0.5..0.5, so the grain shifts a channel by at most 6.
        c = shade(p.road, static_cast<int>(std::lround(g * 12)));
        // The last 2 units inside blend to the edge colour, half way at d = -1. Both sides reach
        // pure road_edge at d = 0, so no seam shows.
        if (d > -2) c = lerp(p.road_edge, c, -d / 2);
      }
    }

  // Scenery on open ground only: away from the road, the build spots, water and cliffs.
  for (int k = 0; k < 260; ++k) {
    // The spot depends only on k and the picture size, so stages painted at one size try the same
    // places. A rejected spot is not replaced, and the number of pieces varies by stage.
    uint32_t hh = mix_hash(static_cast<uint32_t>(k), seed + 9);
    int x = static_cast<int>(hh % static_cast<uint32_t>(w));
    int y = static_cast<int>((hh >> 12) % static_cast<uint32_t>(h));
    bool clear = true;
    // The probes reach 14 pixels up but only 4 down, because the pieces grow upward from their
    // foot.
    for (int dy = -14; dy <= 4 && clear; dy += 6)
      for (int dx = -14; dx <= 14 && clear; dx += 7) {
        int xx = std::clamp(x + dx, 0, w - 1), yy = std::clamp(y + dy, 0, h - 1);
        if (dist[static_cast<size_t>(yy) * w + xx] < 18) clear = false;
        int v = cell_at(world_x(xx), world_y(yy));
        if (v & (kWater | kCliff)) clear = false;
      }
    for (const auto& [hx, hy] : stage->holders) {
      double dx = world_x(x) - hx, dy = world_y(y) - hy;
      // An ellipse of 70 by 50 units around the build spot. An offset of 42 by 40 gives 0.36 +
      // 0.64 = 1 and is just allowed.
      if (dx * dx / (70.0 * 70.0) + dy * dy / (50.0 * 50.0) < 1) clear = false;
    }
    if (clear) scenery(img, p, region, x, y, hh >> 3);
  }
  return img;
}

Image paint_world_map(int w, int h) {
  // Each campaign flag's place on the 760 x 420 map (as its template sets it) and its region:
  // the land is the union of the regions around the flags, the rest is sea.
  struct Spot {
    double x, y;
    const char* region;
  };
  static const Spot spots[] = {
      {60, 340, "desert"},       {120, 300, "desert"},      {185, 330, "desert"},
      {250, 290, "desert"},      {300, 230, "desert"},      {350, 292, "desert"},
      {480, 270, "jungle"},      {540, 300, "jungle"},      {600, 255, "jungle"},
      {655, 200, "jungle"},      {605, 150, "jungle"},      {540, 175, "underground"},
      {480, 140, "underground"}, {420, 175, "underground"}, {360, 125, "underground"},
      {300, 80, "beach"},        {240, 110, "beach"},       {180, 75, "beach"},
      {700, 100, "halloween"},   {645, 60, "halloween"},    {585, 85, "halloween"},
      {430, 55, "underground"},  {420, 260, "jungle"},      {700, 300, "jungle"},
  };
  const uint32_t seed = 0x3A9;
  const Palette& sea = palette("beach");
  Image img(w, h, sea.water);
  // Each axis has its own scale, so any picture size shows the whole map, stretched when its shape
  // differs. Map y runs down like the picture's.
  const double kx = 760.0 / w, ky = 420.0 / h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double mx = x * kx, my = y * ky;
      // The nearest flag names the region; the land reaches about 75 units from a flag, its
      // coast roughened by noise.
      double best = 1e18;
      const Spot* near = &spots[0];
      for (const Spot& s : spots) {
        double d = (mx - s.x) * (mx - s.x) + (my - s.y) * (my - s.y);
        // Squared distances are enough to compare, and the root is taken once below. On a tie the
        // earlier spot wins.
        if (d < best) best = d, near = &s;
      }
      double n = noise(x, y, 40, seed) * 0.6 + noise(x, y, 11, seed + 1) * 0.4;
      // Positive on land, with the coast 62 to 92 units from the nearest flag. At n = 0.5 a point
      // 70 units away has reach 7 and is land.
      double reach = 62 + n * 30 - std::sqrt(best);
      Rgba c;
      if (reach < 0) {
        double r = noise(x * 0.7, y * 2.0, 14, seed + 2);
        c = lerp(sea.water, sea.water2, r > 0.6 ? 0.7 : 0.15);
        // The 6 units of sea next to the coast fade from a lighter tone into open water, half way
        // at reach -3.
        if (reach > -6) c = lerp(shade(sea.water, 40), c, -reach / 6);
      } else {
        const Palette& p = palette(near->region);
        c = lerp(p.ground, p.ground2, noise(x, y, 26, seed + 3));
        // The first 4 units of land fade from the verge colour into the ground. Between two
        // regions there is no such blend: the colour changes where the nearest flag does.
        if (reach < 4) c = lerp(p.verge, c, reach / 4);
      }
      img.at(x, y) = c;
    }
  }
  return img;
}

}  // namespace assets
