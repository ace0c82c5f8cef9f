// Measures, on the generated pages, that the controls of the options panel, the map's settings
// and bottom bar, the stage panel, the upgrades room and the hero room's skills can be told
// apart at a glance:
// - neighbouring buttons' pictures differ (their mean colour difference is above a bound);
// - each button's symbol stands out of its plate (the contrast of the bright and the dark
//   inside the plate, as for text);
// - an earned badge and its unearned form differ.
// Prints one line a measure and exits 1 when one falls short.
//   vh_check_legibility ASSETS_DIR
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lib/zcore/data_reader.h"
#include "platform/graphics.h"

namespace fs = std::filesystem;

namespace {

// A frame's picture, untrimmed, laid on a mid grey (the pages keep the pictures' alpha).
struct Picture {
  int w = 0, h = 0;
  std::vector<double> r, g, b, a;  // 0..1
};

class Pages {
 public:
  explicit Pages(const fs::path& images) : images_(images) {
    for (const auto& e : fs::directory_iterator(images)) {
      if (e.path().extension() != ".tbl") continue;
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      auto table = zcore::read_data_text(text.str(), e.path().string());
      if (!table || !table->is_table()) continue;
      table->as_table()->for_each([&](const zcore::Value& k, const zcore::Value& row) {
        if (k.is_string()) rows_[k.as_string()] = row;
      });
    }
  }

  // The picture of a frame; false when the catalogues or the page lack it.
  bool picture(const std::string& name, Picture& out) {
    auto it = rows_.find(name);
    if (it == rows_.end()) return false;
    const zcore::Value& row = it->second;
    auto get = [&](const char* f, int i) { return row[f][i].int_or(0); };
    const std::string page = row["a_name"].string_or("");
    if (page.size() < 4 || page.substr(page.size() - 4) != ".png") return false;
    auto& img = page_images_[page];
    if (!img) {
      std::string error;
      img = platform::ImageData::from_file(fs::absolute(images_ / page).string(), &error);
      if (!img) {
        std::fprintf(stderr, "vh_check_legibility: cannot read %s: %s\n", page.c_str(),
                     error.c_str());
        return false;
      }
    }
    out.w = get("size", 1);
    out.h = get("size", 2);
    const size_t n = static_cast<size_t>(out.w) * out.h;
    out.r.assign(n, 0.5), out.g.assign(n, 0.5), out.b.assign(n, 0.5), out.a.assign(n, 0);
    const int l = get("trim", 1), t = get("trim", 2);
    const int x0 = get("f_quad", 1), y0 = get("f_quad", 2);
    for (int y = 0; y < get("f_quad", 4); ++y)
      for (int x = 0; x < get("f_quad", 3); ++x) {
        const platform::Color c = img->get_pixel(x0 + x, y0 + y);
        const double a = c.a / 255.0;
        const size_t i = static_cast<size_t>(t + y) * out.w + (l + x);
        out.r[i] = c.r / 255.0 * a + 0.5 * (1 - a);
        out.g[i] = c.g / 255.0 * a + 0.5 * (1 - a);
        out.b[i] = c.b / 255.0 * a + 0.5 * (1 - a);
        out.a[i] = a;
      }
    return true;
  }

 private:
  fs::path images_;
  std::map<std::string, zcore::Value> rows_;
  std::map<std::string, platform::ImageDataPtr> page_images_;
};

double luminance(double r, double g, double b) {
  auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

// The mean colour difference (0..255) of two pictures, sampled on a common grid.
double difference(const Picture& p, const Picture& q) {
  const int n = 48;
  double sum = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const size_t a = static_cast<size_t>((j * p.h) / n) * p.w + (i * p.w) / n;
      const size_t b = static_cast<size_t>((j * q.h) / n) * q.w + (i * q.w) / n;
      sum +=
          (std::abs(p.r[a] - q.r[b]) + std::abs(p.g[a] - q.g[b]) + std::abs(p.b[a] - q.b[b])) / 3;
    }
  return sum / (n * n) * 255;
}

// The contrast of a symbol against its plate: of the brightest and the darkest tenth of the
// opaque pixels in the middle of the symbol's square (where it lies on the plate's fill): the
// picture's, or the left end of a wide button that writes its name beside its symbol.
double contrast(const Picture& p) {
  std::vector<double> l;
  const int side = p.w >= 2 * p.h ? p.h : p.w;
  for (int y = p.h / 5; y < p.h - p.h / 5; ++y)
    for (int x = side / 5; x < side - side / 5; ++x) {
      const size_t i = static_cast<size_t>(y) * p.w + x;
      if (p.a[i] > 0.9) l.push_back(luminance(p.r[i], p.g[i], p.b[i]));
    }
  if (l.size() < 20) return 0;
  std::sort(l.begin(), l.end());
  const double lo = l[l.size() / 10], hi = l[l.size() - 1 - l.size() / 10];
  return (hi + 0.05) / (lo + 0.05);
}

// The pictures of each view, row by row as they stand side by side.
struct View {
  const char* name;
  std::vector<std::vector<const char*>> rows;
};

const View kViews[] = {
    {"options panel",
     {{"mainmenu_options_buttons_0001", "mainmenu_options_buttons_0003",
       "mainmenu_options_buttons_0005"},
      {"mainmenu_options_buttons_0007", "mainmenu_options_buttons_0006",
       "mainmenu_options_buttons_0008"}}},
    {"pause options",
     {{"options_optButtons_0001", "options_optButtons_0002", "options_optButtons_0003"}}},
    {"map settings",
     {{"options_overlay_buttons_0005", "options_overlay_buttons_0001",
       "options_overlay_buttons_0003"}}},
    {"map bar",
     {{"mapButtons_0001", "mapButtons_0002"},
      {"mapButtons_0003", "mapButtons_0004", "mapButtons_0005", "mapButtons_0006",
       "mapButtons_0007", "mapButtons_0008"}}},
    {"stage panel",
     {{"levelSelect_butModes_0005", "levelSelect_butModes_0002", "levelSelect_butModes_0003"},
      {"levelSelect_difficulty_0001", "levelSelect_difficulty_0003", "levelSelect_difficulty_0005"},
      {"levelSelect_help_0001", "levelSelect_close_0001"}}},
    {"upgrades room",
     {{"upgrades_bg_icons_0001", "upgrades_bg_icons_0002", "upgrades_bg_icons_0003",
       "upgrades_bg_icons_0004", "upgrades_bg_icons_0005", "upgrades_bg_icons_0006"},
      {"upgrades_icons_0001", "upgrades_icons_0002", "upgrades_icons_0003", "upgrades_icons_0004",
       "upgrades_icons_0005"},
      {"upgrades_icons_0006", "upgrades_icons_0007", "upgrades_icons_0008", "upgrades_icons_0009",
       "upgrades_icons_0010"},
      {"upgrades_icons_0011", "upgrades_icons_0012", "upgrades_icons_0013", "upgrades_icons_0014",
       "upgrades_icons_0015"},
      {"upgrades_icons_0016", "upgrades_icons_0017", "upgrades_icons_0018", "upgrades_icons_0019",
       "upgrades_icons_0020"},
      {"upgrades_icons_0021", "upgrades_icons_0022", "upgrades_icons_0023", "upgrades_icons_0024",
       "upgrades_icons_0025"},
      {"upgrades_icons_0026", "upgrades_icons_0027", "upgrades_icons_0028", "upgrades_icons_0029",
       "upgrades_icons_0030"}}},
    // A hero's row of skills in the hero room (Alric's, the priest's, the monk's).
    {"hero room skills",
     {{"heroroom_upgradeIcons_0001", "heroroom_upgradeIcons_0002", "heroroom_upgradeIcons_0003",
       "heroroom_upgradeIcons_0004", "heroroom_upgradeIcons_0005"},
      {"heroroom_upgradeIcons_0016", "heroroom_upgradeIcons_0017", "heroroom_upgradeIcons_0018",
       "heroroom_upgradeIcons_0019", "heroroom_upgradeIcons_0020"},
      {"heroroom_upgradeIcons_0051", "heroroom_upgradeIcons_0052", "heroroom_upgradeIcons_0053",
       "heroroom_upgradeIcons_0054", "heroroom_upgradeIcons_0055"}}},
};

// An earned badge beside its unearned form.
const std::pair<const char*, const char*> kBadges[] = {
    {"levelSelect_badges_0001", "levelSelect_badges_0002"},
    {"levelSelect_badges_0003", "levelSelect_badges_0004"},
    {"levelSelect_badges_0005", "levelSelect_badges_0006"},
    {"upgrades_icons_0001", "upgrades_icons_off_0001"},
    // A map flag's won star and its star still to win.
    {"mapFlag_star_0018", "mapFlag_star_0001"},
};

// The bounds: neighbours differ by a mean of 6 in 255 (a symbol of its own on the same plate
// does); a symbol's bright and dark stand 3 to 1 apart, as large text must; a badge and its
// unearned form by 4.
constexpr double kNeighbours = 6, kContrast = 3, kBadge = 4;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vh_check_legibility ASSETS_DIR\n");
    return 2;
  }
  Pages pages(fs::path(argv[1]) / "vh2-phone" / "images" / "iphonehd");
  int failed = 0, measured = 0;
  auto report = [&](bool ok, const std::string& what) {
    ++measured;
    if (!ok) ++failed;
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  };
  auto load = [&](const char* name, Picture& p) {
    if (pages.picture(name, p)) return true;
    report(false, std::string(name) + " is not on a page");
    return false;
  };
  for (const View& v : kViews) {
    for (const auto& row : v.rows) {
      std::vector<Picture> pics(row.size());
      for (size_t i = 0; i < row.size(); ++i) {
        if (!load(row[i], pics[i])) continue;
        const double c = contrast(pics[i]);
        char line[256];
        std::snprintf(line, sizeof line, "%s: %s symbol on its plate %.1f : 1", v.name, row[i], c);
        report(c >= kContrast, line);
      }
      for (size_t i = 0; i + 1 < row.size(); ++i) {
        if (pics[i].w == 0 || pics[i + 1].w == 0) continue;
        const double d = difference(pics[i], pics[i + 1]);
        char line[256];
        std::snprintf(line, sizeof line, "%s: %s and %s differ by %.1f", v.name, row[i], row[i + 1],
                      d);
        report(d >= kNeighbours, line);
      }
    }
  }
  for (const auto& [earned, unearned] : kBadges) {
    Picture p, q;
    if (!load(earned, p) || !load(unearned, q)) continue;
    const double d = difference(p, q);
    char line[256];
    std::snprintf(line, sizeof line, "badge %s earned and %s not differ by %.1f", earned, unearned,
                  d);
    report(d >= kBadge, line);
  }
  std::printf("%d measures, %d failed\n", measured, failed);
  return failed ? 1 : 0;
}
