// Checks that a screenshot shows something: the picture is not blank nor of one colour, and
// the colours asked for cover at least their share of it.
//
//   vh_image_check FILE.png [--colour RRGGBB:SHARE]... [--tolerance N] [--list N] [--dark]
//
// --dark is for screens dark by design (text on black): one colour may then cover up to 0.995.
// A pixel counts for a colour when each of its channels is within the tolerance (default 16)
// of it. --list prints the N commonest colours with their shares (to choose what to check).
// Prints one line per check; exits 1 when one fails, 2 on bad arguments or an unreadable file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics.h"

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct Wanted {
  Rgb colour;
  double share = 0;
  std::string text;
};

std::optional<Rgb> parse_hex(const std::string& s) {
  if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return std::nullopt;
  }
  const long v = std::strtol(s.c_str(), nullptr, 16);
  return Rgb{int(v >> 16 & 0xff), int(v >> 8 & 0xff), int(v & 0xff)};
}

std::optional<Wanted> parse_wanted(const std::string& s) {
  const size_t colon = s.find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::optional<Rgb> c = parse_hex(s.substr(0, colon));
  char* end = nullptr;
  const std::string share = s.substr(colon + 1);
  const double v = std::strtod(share.c_str(), &end);
  if (!c || share.empty() || *end || v < 0 || v > 1) return std::nullopt;
  return Wanted{*c, v, s.substr(0, colon)};
}

int usage(const char* msg) {
  std::fprintf(stderr, "vh_image_check: %s\n", msg);
  std::fprintf(stderr,
               "usage: vh_image_check FILE.png [--colour RRGGBB:SHARE]... [--tolerance N] "
               "[--list N] [--dark]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  std::vector<Wanted> wanted;
  int tolerance = 16, list = 0;
  double most = 0.95;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dark") {
      most = 0.995;
    } else if ((a == "--colour" || a == "--tolerance" || a == "--list") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--colour") {
        std::optional<Wanted> w = parse_wanted(v);
        if (!w) return usage(("expected RRGGBB:SHARE in " + v).c_str());
        wanted.push_back(*w);
      } else {
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end || n < 0 || n > 255) return usage(("not a count: " + v).c_str());
        (a == "--tolerance" ? tolerance : list) = int(n);
      }
    } else if (file.empty() && a.rfind("--", 0) != 0) {
      file = a;
    } else {
      return usage(("unexpected argument " + a).c_str());
    }
  }
  if (file.empty()) return usage("no file");

  std::string error;
  platform::ImageDataPtr img = platform::ImageData::from_file(file, &error);
  if (!img || img->get_width() < 1 || img->get_height() < 1) {
    std::fprintf(stderr, "vh_image_check: cannot read %s: %s\n", file.c_str(), error.c_str());
    return 2;
  }
  const int w = img->get_width(), h = img->get_height();
  const double total = double(w) * h;
  std::map<int, long> counts;  // 0xRRGGBB -> pixels
  std::vector<long> hits(wanted.size(), 0);
  const uint8_t* p = img->data();
  for (long i = 0; i < long(w) * h; ++i, p += 4) {
    const int r = p[0], g = p[1], b = p[2];
    ++counts[r << 16 | g << 8 | b];
    for (size_t k = 0; k < wanted.size(); ++k) {
      const Rgb& c = wanted[k].colour;
      if (std::abs(r - c.r) <= tolerance && std::abs(g - c.g) <= tolerance &&
          std::abs(b - c.b) <= tolerance) {
        ++hits[k];
      }
    }
  }
  std::vector<std::pair<long, int>> by_count;
  for (const auto& [c, n] : counts) by_count.push_back({n, c});
  std::sort(by_count.rbegin(), by_count.rend());

  bool ok = true;
  const double commonest = by_count.front().first / total;
  std::printf("image %dx%d: %zu colours, the commonest %06x covers %.3f\n", w, h, counts.size(),
              by_count.front().second, commonest);
  for (int i = 0; i < list && i < int(by_count.size()); ++i) {
    std::printf("  %06x %.4f\n", by_count[size_t(i)].second, by_count[size_t(i)].first / total);
  }
  // A blank or one-colour picture (a frame that drew nothing, a cleared canvas) shows no stage.
  if (counts.size() < 8 || commonest > most) {
    std::printf("FAILED: the picture is blank or of one colour\n");
    ok = false;
  }
  for (size_t k = 0; k < wanted.size(); ++k) {
    const double share = hits[k] / total;
    const bool enough = share >= wanted[k].share;
    std::printf("%s: colour %s covers %.3f (at least %.3f)\n", enough ? "ok" : "FAILED",
                wanted[k].text.c_str(), share, wanted[k].share);
    ok = ok && enough;
  }
  return ok ? 0 : 1;
}
