// flight_tool: fixed flight paths for decorations that fly over the field.
//
//   flight_tool <curves source> <paths file>
//
// The source is a table-literal list of flights, each with the number of points its path has
// and a few points of the course it flies through, first and last point included:
//   return { { points = 38, through = { v(-7.74, 618.5), v(60, 650), v(87.68, 784.19) } }, ... }
// Each flight becomes a smooth curve through those points (the stage paths' curves), cut into
// `points` points at equal distances along it, from the first point to the last. The paths file
// lists them, one list per flight, in the source's order; the tool prints each flight's length
// and the distance between its points, which the source's points are chosen to keep near 7.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "all/level_files.h"
#include "all/editor/stage_authoring.h"
#include "lib/zcore/data_reader.h"

namespace {

using zcore::Point;

// Samples per curve segment when measuring lengths along it.
constexpr int kSamples = 2000;

double dist(Point a, Point b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

// `n` points at equal distances along the curve through `through`, its ends included.
std::vector<Point> cut(const std::vector<Point>& through, int n) {
  PathDb::PathCurve curve = stage_authoring::curve_through(through, {});
  std::vector<Point> dense{through.front()};
  std::vector<double> along{0};
  for (const CubicBezier& b : curve.beziers) {
    for (int i = 1; i <= kSamples; ++i) {
      const Point p = b.eval(static_cast<double>(i) / kSamples);
      along.push_back(along.back() + dist(dense.back(), p));
      dense.push_back(p);
    }
  }
  std::vector<Point> out{through.front()};
  size_t j = 1;
  for (int k = 1; k < n - 1; ++k) {
    const double at = along.back() * k / (n - 1);
    while (j + 1 < along.size() && along[j] < at) ++j;
    const double s = (at - along[j - 1]) / (along[j] - along[j - 1]);
    out.push_back(Point{dense[j - 1].x + (dense[j].x - dense[j - 1].x) * s,
                        dense[j - 1].y + (dense[j].y - dense[j - 1].y) * s});
  }
  out.push_back(through.back());
  return out;
}

// Two decimals, without trailing zeros.
std::string number(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: flight_tool <curves source> <paths file>\n");
    return 2;
  }
  const zcore::DataEnv env = zcore::DataEnv::with_helpers();
  std::optional<zcore::Value> src = zcore::read_data_file(argv[1], &env);
  if (!src || !src->is_table()) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  std::string text =
      "-- Fixed flight paths, made by tools/flights from bat_flights_curves.tbl: edit that "
      "file\n-- and run the tool, not this one. One list of points per flight, in the field's "
      "reference frame.\nreturn {\n";
  for (int f = 1; f <= src->length(); ++f) {
    const zcore::Value flight = (*src)[f];
    const zcore::Value through = flight["through"];
    std::vector<Point> pts;
    for (int i = 1; i <= through.length(); ++i) {
      pts.push_back(Point{through[i]["x"].as_number(), through[i]["y"].as_number()});
    }
    const int n = flight["points"].is_number() ? static_cast<int>(flight["points"].as_number()) : 0;
    if (pts.size() < 2 || n < 2) {
      std::fprintf(stderr, "%s: flight %d needs two points to fly through and a count\n", argv[1],
                   f);
      return 1;
    }
    const std::vector<Point> path = cut(pts, n);
    double length = 0;
    for (size_t i = 1; i < path.size(); ++i) length += dist(path[i - 1], path[i]);
    std::printf("flight %d: %d points, %.1f px, %.2f px apart\n", f, n, length, length / (n - 1));
    text += "  { -- flight " + std::to_string(f) + ", " + std::to_string(n) + " points\n";
    for (size_t i = 0; i < path.size(); ++i) {
      text += (i % 4 == 0 ? "    " : " ");
      text += "v(" + number(path[i].x) + ", " + number(path[i].y) + "),";
      if (i % 4 == 3 || i + 1 == path.size()) text += "\n";
    }
    text += "  },\n";
  }
  text += "}\n";
  std::string error;
  if (!level_files::write_file(argv[2], text, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
