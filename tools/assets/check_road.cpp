// Checks a screenshot of a battle against its stage's paths: along every path's nodes that fall
// on the field, the screenshot shows the road's colour, so the creeps walk where the road is
// painted. The field (1024 x 768) is drawn centred and as high as the screenshot.
//
//   vh_check_road SCREENSHOT.png STAGE REGION STAGE_DIR... [--share S] [--skip X0,Y0,X1,Y1]...
//
// --skip leaves out the nodes in a world rectangle the stage covers with a picture of its own
// (stage 01's wall over the road's end).
// Prints each path's share of nodes on the road; exits 1 when a path's share is below S
// (default 0.85: a few nodes lie under the HUD, a balloon or a unit), 2 on bad arguments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "tools/assets/stage_art.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  double want = 0.85;
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> skip;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    Box b{};
    if (a == "--share" && i + 1 < argc) {
      want = std::atof(argv[++i]);
    } else if (a == "--skip" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%lf,%lf,%lf,%lf", &b.x0, &b.y0, &b.x1, &b.y1) != 4) {
        std::fprintf(stderr, "vh_check_road: --skip X0,Y0,X1,Y1, not %s\n", argv[i]);
        return 2;
      }
      skip.push_back(b);
    } else
      args.push_back(a);
  }
  if (args.size() < 4) {
    std::fprintf(stderr,
                 "usage: vh_check_road SCREENSHOT.png STAGE REGION STAGE_DIR... [--share S]\n");
    return 2;
  }
  std::string error;
  auto img = platform::ImageData::from_file(std::filesystem::absolute(args[0]).string(), &error);
  if (!img) {
    std::fprintf(stderr, "vh_check_road: cannot read %s: %s\n", args[0].c_str(), error.c_str());
    return 2;
  }
  std::string why;
  auto stage = assets::read_stage({args.begin() + 3, args.end()}, args[1], why);
  if (!stage || stage->paths.empty()) {
    std::fprintf(stderr, "vh_check_road: %s\n", why.empty() ? "no paths" : why.c_str());
    return 2;
  }
  const assets::Rgba road = assets::road_colour(args[2]);
  const int W = img->get_width(), H = img->get_height();
  const double s = H / 768.0;
  int failed = 0;
  for (size_t pi = 0; pi < stage->paths.size(); ++pi) {
    int on = 0, all = 0;
    for (const auto& lane : stage->paths[pi].lanes)
      for (const auto& [x, y] : lane) {
        if (x < 4 || x > 1020 || y < 4 || y > 764) continue;  // off the field
        bool covered = false;
        for (const Box& b : skip) covered |= x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
        if (covered) continue;
        int px = static_cast<int>(std::lround(W / 2.0 + (x - 512) * s));
        int py = static_cast<int>(std::lround((768 - y) * s));
        if (px < 0 || py < 0 || px >= W || py >= H) continue;
        ++all;
        platform::Color c = img->get_pixel(px, py);
        if (std::abs(c.r - road.r) <= 24 && std::abs(c.g - road.g) <= 24 &&
            std::abs(c.b - road.b) <= 24)
          ++on;
      }
    double share = all ? static_cast<double>(on) / all : 0;
    bool ok = all > 0 && share >= want;
    std::printf("%s: path %zu: %d of %d nodes on the road (%.3f)\n", ok ? "ok" : "FAILED", pi + 1,
                on, all, share);
    if (!ok) ++failed;
  }
  return failed ? 1 : 0;
}
