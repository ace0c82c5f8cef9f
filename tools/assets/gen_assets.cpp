// Generates the game's placeholder assets from the manifest:
//   vh2-phone/images/<texture size>/  atlas catalogues (.tbl) and their pages (.png, ETC1 .pkm)
//   vh2/data/game_animations.tbl      the game animation table
//   vh2-phone/sounds/                 sound definition files and generated sounds in files/
//   all-phone/fonts/                  fonts from the system's font packages, under face names
//   all-phone/shaders/                the shader sources
// Usage: vh_gen_assets --icons ICONS_JSON [--labels] [--labels-from FILE] MANIFEST SOURCE_ROOT
//        OUTPUT_DIR
// ICONS_JSON is the Game Icons set as its npm package publishes it (tools/setup.sh installs it).
// --labels (or VH_ASSET_LABELS=1 in the environment, or a FILE holding "1") stamps frame
// numbers, panel names and slice cell names on the pictures, for debugging.
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "lib/zcore/file_read.h"
#include "tools/assets/draw.h"
#include "tools/assets/icons.h"
#include "tools/assets/manifest.h"
#include "tools/assets/raster.h"
#include "tools/assets/stage_art.h"

namespace fs = std::filesystem;
using namespace assets;

namespace {

std::atomic<bool> g_failed{false};
fs::file_time_type g_tool_time;

void fail(const std::string& msg) {
  std::fprintf(stderr, "vh_gen_assets: %s\n", msg.c_str());
  g_failed = true;
}

bool write_text(const fs::path& p, const std::string& text) {
  // Unchanged files are left alone, so their times tell what really changed.
  if (zcore::FileRead old = zcore::read_file(p.string()); old.ok() && old.bytes == text)
    return true;
  std::ofstream out(p, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// --- atlases ---------------------------------------------------------------------------------

struct Placed {
  const FrameSpec* spec;
  Image picture;                   // untrimmed
  int l = 0, t = 0, r = 0, b = 0;  // trim
  int page = 0;                    // 0-based
  int x = 0, y = 0, w = 0, h = 0;  // stored rectangle
};

void cut_margins(Placed& p) {
  const Image& img = p.picture;
  if (p.spec->trim) {
    auto tr = *p.spec->trim;
    p.l = tr[0], p.t = tr[1], p.r = tr[2], p.b = tr[3];
    return;
  }
  int x0 = img.w, y0 = img.h, x1 = -1, y1 = -1;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x)
      if (img.at(x, y).a) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // nothing drawn: keep one pixel
  p.l = x0, p.t = y0, p.r = img.w - 1 - x1, p.b = img.h - 1 - y1;
}

struct Shelf {
  int x, y, h;
};

struct PageState {
  int w, h;
  std::vector<Shelf> shelves;
  int next_y;
  std::vector<std::array<int, 4>> fixed;  // x, y, w, h
};

bool overlaps(const std::array<int, 4>& a, int x, int y, int w, int h, int pad) {
  return x < a[0] + a[2] + pad && a[0] < x + w + pad && y < a[1] + a[3] + pad && a[1] < y + h + pad;
}

// First fit on shelves, stepping past fixed rectangles.
bool place_on(PageState& pg, int w, int h, int pad, int& ox, int& oy) {
  auto try_at = [&](Shelf& s) -> bool {
    if (h > s.h) return false;
    int x = s.x;
    for (;;) {
      if (x + w + pad > pg.w) return false;
      bool hit = false;
      for (const auto& f : pg.fixed) {
        if (overlaps(f, x, s.y, w, h, pad)) {
          x = f[0] + f[2] + pad;
          hit = true;
          break;
        }
      }
      if (hit) continue;
      ox = x;
      oy = s.y;
      s.x = x + w + pad;
      return true;
    }
  };
  for (auto& s : pg.shelves)
    if (try_at(s)) return true;
  for (;;) {
    if (pg.next_y + h + pad > pg.h) return false;
    Shelf s{pad, pg.next_y, h};
    pg.next_y += h + pad;
    pg.shelves.push_back(s);
    if (try_at(pg.shelves.back())) return true;
  }
}

// A manifest page's size is the most it may hold: the stored page ends where its frames end,
// with the atlas's pad kept past them (so filtering at a frame's edge samples the same clear
// pixels as before), in whole blocks of 4 (compressed pages are coded in 4 x 4 blocks). A last,
// half-filled page of a group otherwise keeps megabytes of clear pixels in memory.
void cut_pages_to_frames(std::vector<PageSpec>& pages, const std::vector<Placed>& items, int pad) {
  std::vector<std::array<int, 2>> used(pages.size(), {4, 4});  // the bar pixel's block
  for (const auto& p : items) {
    auto& u = used[p.page];
    u[0] = std::max(u[0], p.x + p.w + pad);
    u[1] = std::max(u[1], p.y + p.h + pad);
  }
  auto blocks = [](int v) { return (v + 3) / 4 * 4; };
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].w = std::min(pages[i].w, blocks(used[i][0]));
    pages[i].h = std::min(pages[i].h, blocks(used[i][1]));
  }
}

std::string page_file(const AtlasSpec& a, int page) {
  return a.name + "-" + std::to_string(page + 1) + (a.etc1 ? ".pkm" : ".png");
}

std::string quad(std::initializer_list<int> v) {
  std::string s = "{";
  bool first = true;
  for (int x : v) {
    if (!first) s += ",";
    s += std::to_string(x);
    first = false;
  }
  return s + "}";
}

// What every picture is drawn with: the labels switch and the stages' data by name.
struct DrawSetup {
  bool labels = false;
  std::map<std::string, StageData> stages;
  IconSet icons;
};

// The top-left pixels of every page are white: health bars are drawn by tinting and stretching
// that one pixel, whatever page the batch before them left bound. Compressed pages get a whole
// white block, so the encoding keeps it exact.
void mark_bar_pixel(Image& page, bool compressed) {
  int n = compressed ? 4 : 2;
  for (int y = 0; y < std::min(n, page.h); ++y)
    for (int x = 0; x < std::min(n, page.w); ++x) page.at(x, y) = Rgba{255, 255, 255, 255};
}

bool generate_atlas(const AtlasSpec& a, const fs::path& dir, const DrawSetup& setup) {
  std::vector<Placed> items;
  items.reserve(a.frames.size());
  for (const auto& f : a.frames) {
    Placed p;
    p.spec = &f;
    DrawOptions options;
    options.labels = setup.labels;
    options.icons = &setup.icons;
    if (!f.pose.stage.empty()) {
      auto it = setup.stages.find(f.pose.stage);
      if (it != setup.stages.end()) options.stage = &it->second;
    }
    p.picture = draw_frame(f, options);
    // Compressed pages hold no alpha: their pictures are laid over the page's ground.
    if (a.etc1) {
      Image flat(p.picture.w, p.picture.h, Rgba{40, 32, 28, 255});
      for (int y = 0; y < flat.h; ++y)
        for (int x = 0; x < flat.w; ++x) flat.blend(x, y, p.picture.at(x, y));
      p.picture = std::move(flat);
    }
    if (a.etc1 && !f.trim) {
      p.l = p.t = p.r = p.b = 0;  // compressed pages hold untrimmed, opaque pictures
    } else {
      cut_margins(p);
    }
    p.w = f.w - p.l - p.r;
    p.h = f.h - p.t - p.b;
    if (p.w <= 0 || p.h <= 0) {
      fail("atlas " + a.name + ": frame " + f.name + " has no area after its trim");
      return false;
    }
    items.push_back(std::move(p));
  }

  std::vector<PageSpec> pages = a.pages;
  if (a.defer) {
    // One page per picture, exactly its size; a frame's page hint numbers its page.
    pages.clear();
    std::set<int> used;
    for (auto& p : items) {
      if (p.spec->page <= 0) {
        fail("atlas " + a.name + ": deferred frame " + p.spec->name + " needs page=N");
        return false;
      }
      if (!used.insert(p.spec->page).second) {
        fail("atlas " + a.name + ": two frames on deferred page " + std::to_string(p.spec->page));
        return false;
      }
      p.page = p.spec->page - 1;
      p.x = p.y = 0;
      if (static_cast<int>(pages.size()) < p.spec->page) pages.resize(p.spec->page);
      pages[p.page] = PageSpec{p.w, p.h};
    }
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].w == 0) {
        fail("atlas " + a.name + ": deferred page " + std::to_string(i + 1) + " has no frame");
        return false;
      }
  } else if (!items.empty()) {
    if (pages.empty()) {
      fail("atlas " + a.name + " has frames but no page");
      return false;
    }
    std::vector<PageState> st;
    for (const auto& pg : pages) st.push_back(PageState{pg.w, pg.h, {}, a.pad, {}});
    for (auto& p : items) {
      if (!p.spec->at) continue;
      int pi = std::max(0, p.spec->page - 1);
      p.page = pi;
      p.x = p.spec->at->first;
      p.y = p.spec->at->second;
      st[pi].fixed.push_back({p.x, p.y, p.w, p.h});
    }
    std::vector<Placed*> order;
    for (auto& p : items)
      if (!p.spec->at) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](const Placed* x, const Placed* y) {
      if (x->h != y->h) return x->h > y->h;
      return x->spec->name < y->spec->name;
    });
    // Frames with a page hint go first, so that the hints are honoured.
    std::stable_partition(order.begin(), order.end(),
                          [](const Placed* p) { return p->spec->page > 0; });
    // An atlas of deferred pages only (a room's, read when it opens) takes every frame on
    // them; beside a page read with the group, a deferred page holds what is hinted to it.
    const bool all_deferred = std::all_of(pages.begin(), pages.end(),
                                          [](const PageSpec& pg) { return pg.defer; });
    for (Placed* p : order) {
      bool done = false;
      for (size_t pi = 0; pi < st.size() && !done; ++pi) {
        if (p->spec->page > 0 && static_cast<int>(pi) != p->spec->page - 1) continue;
        if (p->spec->page == 0 && pages[pi].defer && !all_deferred) continue;
        if (place_on(st[pi], p->w, p->h, a.pad, p->x, p->y)) {
          p->page = static_cast<int>(pi);
          done = true;
        }
      }
      if (!done) {
        fail("atlas " + a.name + ": frame " + p->spec->name + " (" + std::to_string(p->w) + "x" +
             std::to_string(p->h) + ") does not fit its pages; add a page to the manifest");
        return false;
      }
    }
    cut_pages_to_frames(pages, items, a.pad);
    for (size_t pi = 0; pi < pages.size(); ++pi) {
      if (!pages[pi].defer) continue;
      if (std::none_of(items.begin(), items.end(),
                       [&](const Placed& p) { return p.page == static_cast<int>(pi); })) {
        fail("atlas " + a.name + ": deferred page " + std::to_string(pi + 1) + " has no frame");
        return false;
      }
    }
  }

  // Pages.
  for (size_t pi = 0; pi < pages.size(); ++pi) {
    Rgba bg = a.etc1 ? Rgba{40, 40, 48, 255} : Rgba{0, 0, 0, 0};
    Image page(pages[pi].w, pages[pi].h, bg);
    for (const auto& p : items)
      if (p.page == static_cast<int>(pi)) page.blit(p.picture, p.l, p.t, p.w, p.h, p.x, p.y);
    mark_bar_pixel(page, a.etc1);
    fs::path file = dir / page_file(a, static_cast<int>(pi));
    bool ok = a.etc1 ? write_pkm(file.string(), page) : write_png(file.string(), page);
    if (!ok) {
      fail("cannot write " + file.string());
      return false;
    }
  }

  // Catalogue: one row per stored picture, by name.
  std::vector<const Placed*> rows;
  for (const auto& p : items) rows.push_back(&p);
  std::sort(rows.begin(), rows.end(),
            [](const Placed* x, const Placed* y) { return x->spec->name < y->spec->name; });
  std::string text = "return {\n";
  for (const Placed* p : rows) {
    const FrameSpec& f = *p->spec;
    text += "[\"" + f.name + "\"] = {size=" + quad({f.w, f.h}) +
            ", trim=" + quad({p->l, p->t, p->r, p->b}) + ", a_name=\"" + page_file(a, p->page) +
            "\", a_size=" + quad({pages[p->page].w, pages[p->page].h}) +
            ", f_quad=" + quad({p->x, p->y, p->w, p->h}) + ", alias={";
    std::vector<std::string> al = f.alias;
    std::sort(al.begin(), al.end());
    for (const auto& n : al) text += "\"" + n + "\",";
    text += "}";
    if (a.defer || pages[p->page].defer) text += ", defer=true";
    text += "},\n";
  }
  text += "}\n";
  return write_text(dir / (a.name + ".tbl"), text);
}

std::string animations_text(const Manifest& m) {
  std::vector<const AnimSpec*> list;
  for (const auto& a : m.anims) list.push_back(&a);
  std::sort(list.begin(), list.end(),
            [](const AnimSpec* x, const AnimSpec* y) { return x->name < y->name; });
  std::string s =
      "-- The game animation table, generated from the asset manifest with the atlases.\n"
      "return {\nanimations = {\n";
  for (const AnimSpec* a : list) {
    s += "[\"" + a->name + "\"] = {";
    if (a->layer_from) {
      s += "layer_prefix=\"" + a->layer_prefix +
           "\", layer_from=" + std::to_string(*a->layer_from) +
           ", layer_to=" + std::to_string(*a->layer_to) + ", ";
    } else {
      s += "prefix=\"" + a->prefix + "\", ";
    }
    if (a->from) {
      s += "from=" + std::to_string(*a->from) + ", to=" + std::to_string(*a->to);
    } else {
      s += "ranges={";
      for (const auto& r : a->ranges) {
        s += "{";
        for (int n : r) s += std::to_string(n) + ",";
        s += "},";
      }
      s += "}";
    }
    s += "},\n";
  }
  s += "},\n}\n";
  return s;
}

// --- sounds ----------------------------------------------------------------------------------

uint32_t hash_of(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Each source group has its own shape and pitch; the sound's name varies the pitch, and the
// file number of a multi-file sound raises it a little more.
std::vector<float> synthesize(const std::string& group, const std::string& id, int file_index,
                              int rate) {
  uint32_t h = hash_of(id);
  double vary = 0.8 + (h % 400) / 1000.0 + 0.06 * file_index;
  double len = 0.2;
  auto noise_state = h | 1u;
  auto noise = [&]() {
    noise_state ^= noise_state << 13;
    noise_state ^= noise_state >> 17;
    noise_state ^= noise_state << 5;
    return (noise_state % 20001) / 10000.0 - 1.0;
  };
  if (group == "BULLETS")
    len = 0.15;
  else if (group == "DEATH")
    len = 0.5;
  else if (group == "EXPLOSIONS")
    len = 0.6;
  else if (group == "GUI")
    len = 0.09;
  else if (group == "MUSIC")
    len = 6.0;
  else if (group == "SFX")
    len = 0.35;
  else if (group == "SPECIALS")
    len = 0.45;
  else if (group == "SWORDS")
    len = 0.12;
  else if (group == "TAUNTS")
    len = 0.6;
  else if (group == "REFCOUNTED")
    len = 1.0;
  int n = static_cast<int>(len * rate);
  std::vector<float> out(n);
  double phase = 0, lp = 0;
  for (int i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate, u = t / len;
    double f = 440 * vary, v = 0;
    double env = std::min(1.0, t / 0.005) * std::min(1.0, (len - t) / 0.01);
    if (group == "BULLETS") {  // falling square chirp
      f = (900 - 500 * u) * vary;
      v = (std::fmod(phase, 1.0) < 0.5 ? 1 : -1) * 0.4 * (1 - u);
    } else if (group == "DEATH") {  // falling saw with grit
      f = (320 - 240 * u) * vary;
      v = (2 * std::fmod(phase, 1.0) - 1) * 0.45 * (1 - u) + 0.1 * noise() * (1 - u);
    } else if (group == "EXPLOSIONS") {  // low noise burst
      lp += (noise() - lp) * (0.08 + 0.2 * (1 - u));
      v = lp * 2.2 * std::exp(-4 * u);
    } else if (group == "GUI") {  // short sine blip
      f = 1200 * vary;
      v = std::sin(2 * M_PI * phase) * 0.4;
    } else if (group == "MUSIC") {  // a slow arpeggio that loops cleanly
      static const double notes[] = {1.0, 1.25, 1.5, 2.0, 1.5, 1.25};
      int step = static_cast<int>(t * 2) % 6;
      f = 220 * vary * notes[step];
      double local = std::fmod(t * 2, 1.0);
      v = std::sin(2 * M_PI * phase) * 0.25 * std::exp(-3 * local) +
          0.05 * std::sin(2 * M_PI * 110 * vary * t);
      env = std::min(1.0, std::min(t, len - t) / 0.02);
    } else if (group == "SFX") {  // wobbling triangle
      f = 500 * vary * (1 + 0.1 * std::sin(2 * M_PI * 12 * t));
      double ph = std::fmod(phase, 1.0);
      v = (ph < 0.5 ? 4 * ph - 1 : 3 - 4 * ph) * 0.4 * (1 - u * 0.7);
    } else if (group == "SPECIALS") {  // rising sweep
      f = (300 + 900 * u) * vary;
      v = std::sin(2 * M_PI * phase) * 0.4;
    } else if (group == "SWORDS") {  // metallic clang
      v = (std::sin(2 * M_PI * 2300 * vary * t) + 0.7 * std::sin(2 * M_PI * 3170 * vary * t) +
           0.5 * noise()) *
          0.25 * std::exp(-18 * u);
    } else if (group == "TAUNTS") {  // a voiced "word": buzz through a moving vowel
      f = 150 * vary * (1 + 0.15 * std::sin(2 * M_PI * 3 * t));
      double buzz = 2 * std::fmod(phase, 1.0) - 1;
      lp += (buzz - lp) * (0.05 + 0.1 * (0.5 + 0.5 * std::sin(2 * M_PI * 4 * t)));
      v = lp * 0.8;
    } else if (group == "REFCOUNTED") {  // steady hum for looping sounds
      f = 220 * vary;
      v = (std::sin(2 * M_PI * phase) + 0.3 * std::sin(4 * M_PI * phase)) * 0.3;
      env = 1;
    } else {
      v = std::sin(2 * M_PI * phase) * 0.35 * (1 - u);
    }
    phase += f / rate;
    out[i] = static_cast<float>(std::clamp(v * env, -1.0, 1.0));
  }
  return out;
}

bool write_sound(const fs::path& p, const std::vector<float>& pcm, int rate, bool ogg) {
  // A sound written by this very tool is kept: sounds depend only on the tool and the id.
  if (fs::exists(p) && fs::last_write_time(p) >= g_tool_time) return true;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = ogg ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  SNDFILE* f = sf_open(p.string().c_str(), SFM_WRITE, &info);
  if (!f) return false;
  sf_writef_float(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
  return sf_close(f) == 0;
}

std::vector<std::string> sound_files(const SoundSpec& s) {
  std::vector<std::string> files;
  for (int i = 1; i <= s.files; ++i) {
    files.push_back(s.files == 1 ? s.id + "." + s.ext
                                 : s.id + "_" + std::to_string(i) + "." + s.ext);
  }
  return files;
}

bool generate_sounds(const Manifest& m, const fs::path& src_sounds, const fs::path& dir) {
  fs::create_directories(dir / "files");
  std::string sounds = "-- Sound definitions, generated from the asset manifest.\nreturn {\n";
  std::vector<const SoundSpec*> list;
  for (const auto& s : m.sounds) list.push_back(&s);
  std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->id < b->id; });
  for (const SoundSpec* s : list) {
    sounds += "[\"" + s->id + "\"] = {files={";
    int k = 0;
    for (const auto& f : sound_files(*s)) {
      sounds += "\"" + f + "\",";
      int rate = s->group == "MUSIC" ? 22050 : 22050;
      if (!write_sound(dir / "files" / f, synthesize(s->group, s->id, k++, rate), rate,
                       s->ext == "ogg")) {
        fail("cannot write sound " + f);
        return false;
      }
    }
    sounds += "}, source_group=\"" + s->group + "\"";
    for (const auto& [key, v] : s->options) {
      bool text = key == "mode";
      if (key == "gain" && v.find(',') != std::string::npos) {
        sounds += ", gain={" + v + "}";
      } else {
        sounds += ", " + key + "=" + (text ? "\"" + v + "\"" : v);
      }
    }
    sounds += "},\n";
  }
  sounds += "}\n";
  std::string groups = "-- Sound groups, generated from the asset manifest.\nreturn {\n";
  std::set<std::string> ids;
  for (const auto& s : m.sounds) ids.insert(s.id);
  for (const auto& g : m.sound_groups) {
    groups += "[\"" + g.name + "\"] = {files={}, sounds={";
    for (const auto& id : g.sounds) {
      if (!ids.count(id)) {
        fail("sound group " + g.name + " names the undefined sound " + id);
        return false;
      }
      groups += "\"" + id + "\",";
    }
    groups += "}";
    if (g.keep) groups += ", keep=true";
    groups += "},\n";
  }
  groups += "}\n";
  bool ok = write_text(dir / "sounds.tbl", sounds) && write_text(dir / "groups.tbl", groups);
  // Hand-written definition files of the sound folder are copied as they stand.
  for (const char* name : {"settings.tbl", "extra.tbl"}) {
    zcore::FileRead in = zcore::read_file((src_sounds / name).string());
    if (!in.ok()) {
      fail("missing " + (src_sounds / name).string());
      return false;
    }
    ok = ok && write_text(dir / name, in.bytes);
  }
  return ok;
}

// --- fonts -----------------------------------------------------------------------------------

uint32_t be32(const std::string& d, size_t o) {
  return (static_cast<uint8_t>(d[o]) << 24) | (static_cast<uint8_t>(d[o + 1]) << 16) |
         (static_cast<uint8_t>(d[o + 2]) << 8) | static_cast<uint8_t>(d[o + 3]);
}
uint16_t be16(const std::string& d, size_t o) {
  return static_cast<uint16_t>((static_cast<uint8_t>(d[o]) << 8) | static_cast<uint8_t>(d[o + 1]));
}

// The PostScript name (name id 6) of the font whose table directory starts at `dir`.
std::string postscript_name(const std::string& d, size_t dir) {
  uint16_t n = be16(d, dir + 4);
  for (uint16_t i = 0; i < n; ++i) {
    size_t rec = dir + 12 + 16 * i;
    if (d.compare(rec, 4, "name") != 0) continue;
    size_t t = be32(d, rec + 8);
    uint16_t count = be16(d, t + 2), strings = be16(d, t + 4);
    for (uint16_t k = 0; k < count; ++k) {
      size_t r = t + 6 + 12 * k;
      uint16_t platform = be16(d, r), name_id = be16(d, r + 6), len = be16(d, r + 8),
               off = be16(d, r + 10);
      if (name_id != 6) continue;
      std::string s = d.substr(t + strings + off, len), out;
      if (platform == 3 || platform == 0) {
        for (size_t c = 1; c < s.size(); c += 2) out += s[c];
      } else {
        out = s;
      }
      return out;
    }
  }
  return {};
}

// One face of a font collection as a font file of its own: its table directory and tables.
std::string extract_face(const std::string& d, const std::string& face) {
  if (d.size() < 12 || d.compare(0, 4, "ttcf") != 0) return {};
  uint32_t count = be32(d, 8);
  for (uint32_t i = 0; i < count; ++i) {
    size_t dir = be32(d, 12 + 4 * i);
    if (postscript_name(d, dir) != face) continue;
    uint16_t n = be16(d, dir + 4);
    std::string out = d.substr(dir, 12 + 16 * n);
    size_t offset = out.size();
    std::string body;
    for (uint16_t k = 0; k < n; ++k) {
      size_t rec = dir + 12 + 16 * k;
      uint32_t toff = be32(d, rec + 8), tlen = be32(d, rec + 12);
      uint32_t at = static_cast<uint32_t>(offset + body.size());
      for (int b = 0; b < 4; ++b) out[12 + 16 * k + 8 + b] = static_cast<char>(at >> (24 - 8 * b));
      body += d.substr(toff, tlen);
      while (body.size() % 4) body += '\0';
    }
    return out + body;
  }
  return {};
}

bool install_fonts(const Manifest& m, const fs::path& dir) {
  fs::create_directories(dir);
  for (const auto& f : m.fonts) {
    std::string ext = fs::path(f.file).extension().string();
    bool collection = ext == ".ttc";
    fs::path out = dir / (f.face + (collection ? ".otf" : ext));
    if (fs::exists(out) && fs::last_write_time(out) >= fs::last_write_time(f.file)) continue;
    zcore::FileRead in = zcore::read_file(f.file);
    if (!in.ok()) {
      fail("font file " + f.file + " not found (is the font package installed?)");
      return false;
    }
    std::string data = std::move(in.bytes);
    if (collection) {
      data = extract_face(data, f.face);
      if (data.empty()) {
        fail("face " + f.face + " not found in " + f.file);
        return false;
      }
    }
    std::ofstream o(out, std::ios::binary);
    o << data;
    if (!o) {
      fail("cannot write " + out.string());
      return false;
    }
  }
  // Keep the small display faces in memory; the CJK faces are read from their files.
  return write_text(dir / "font_settings.tbl",
                    "return {cache = {\"Comic Book Italic\", \"ObelixPro\", \"YIKES\"}, "
                    "cache_missing = false}\n");
}

bool copy_shaders(const fs::path& src, const fs::path& dir) {
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(src)) {
    if (e.path().extension() != ".c") continue;
    zcore::FileRead in = zcore::read_file(e.path().string());
    if (!in.ok()) {
      fail("cannot read " + e.path().string());
      return false;
    }
    if (!write_text(dir / e.path().filename(), in.bytes)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  DrawSetup setup;
  const char* env = std::getenv("VH_ASSET_LABELS");
  setup.labels = env && std::string(env) == "1";
  std::vector<std::string> args;
  std::string icon_set;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--labels") {
      setup.labels = true;
    } else if (arg == "--icons" && i + 1 < argc) {
      icon_set = argv[++i];
    } else if (arg == "--labels-from" && i + 1 < argc) {
      // The build's switch file: "1" stamps the labels.
      std::ifstream in(argv[++i]);
      std::string v;
      in >> v;
      setup.labels = setup.labels || v == "1";
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() != 3 || icon_set.empty()) {
    std::fprintf(stderr,
                 "usage: vh_gen_assets --icons ICONS_JSON [--labels] [--labels-from FILE] MANIFEST "
                 "SOURCE_ROOT OUTPUT_DIR\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  std::clock_t cpu_start = std::clock();
  std::error_code ec;
  g_tool_time = fs::last_write_time(fs::path(argv[0]), ec);
  auto manifest = read_manifest(args[0]);
  if (!manifest) return 1;
  // Every control's, stat's and emblem's pictogram comes from the icon set: a name it lacks
  // is an error, never a blank picture.
  if (std::string why; !setup.icons.load(icon_set, why)) {
    std::fprintf(stderr, "vh_gen_assets: %s (tools/setup.sh installs the icon set)\n", why.c_str());
    return 1;
  }
  if (auto missing = missing_icons(*manifest, setup.icons); !missing.empty()) {
    for (const auto& [name, line] : missing)
      std::fprintf(stderr, "%s:%d: icon %s is not in the icon set\n", args[0].c_str(), line,
                   name.c_str());
    return 1;
  }
  fs::path src = args[1], out = args[2];
  // The stages the backgrounds show: the game's stage folder, then the test stages'.
  const std::vector<std::string> stage_dirs = {(src / "vh2" / "data" / "levels").string(),
                                               (src / "tests" / "data" / "levels").string()};
  for (const auto& a : manifest->atlases)
    for (const auto& f : a.frames) {
      if (f.pose.stage.empty() || setup.stages.count(f.pose.stage)) continue;
      std::string why;
      if (auto d = read_stage(stage_dirs, f.pose.stage, why)) {
        setup.stages[f.pose.stage] = std::move(*d);
      } else {
        std::fprintf(stderr, "vh_gen_assets: warning: %s shows its region's plain ground: %s\n",
                     f.name.c_str(), why.c_str());
      }
    }
  fs::path images = out / "vh2-phone" / "images" / manifest->texture_size;
  fs::create_directories(images);
  fs::create_directories(out / "vh2" / "data");

  // Atlases are independent: generate them in parallel.
  std::vector<std::thread> threads;
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  for (unsigned t = 0; t < n; ++t) {
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < manifest->atlases.size();) {
        if (!generate_atlas(manifest->atlases[i], images, setup)) ok = false;
      }
    });
  }
  for (auto& t : threads) t.join();
  // Catalogues of atlases no longer in the manifest would linger: remove them.
  std::set<std::string> keep;
  for (const auto& a : manifest->atlases) {
    keep.insert(a.name + ".tbl");
    for (size_t p = 0; p < std::max<size_t>(a.pages.size(), a.frames.size()); ++p)
      keep.insert(a.name + "-" + std::to_string(p + 1) + (a.etc1 ? ".pkm" : ".png"));
  }
  for (const auto& e : fs::directory_iterator(images)) {
    if (!keep.count(e.path().filename().string())) fs::remove(e.path());
  }

  for (const PictureSpec& p : manifest->pictures) {
    const fs::path file = out / p.file;
    fs::create_directories(file.parent_path());
    DrawOptions options;
    options.labels = setup.labels;
    options.icons = &setup.icons;
    if (!write_png(file.string(), draw_frame(p.frame, options))) {
      std::fprintf(stderr, "vh_gen_assets: cannot write %s\n", file.string().c_str());
      ok = false;
    }
  }
  if (!write_text(out / "vh2" / "data" / "game_animations.tbl", animations_text(*manifest)))
    ok = false;
  if (!generate_sounds(*manifest, src / "vh2-phone" / "sounds", out / "vh2-phone" / "sounds"))
    ok = false;
  if (!install_fonts(*manifest, out / "all-phone" / "fonts")) ok = false;
  if (!copy_shaders(src / "tools" / "assets" / "shaders", out / "all-phone" / "shaders"))
    ok = false;
  if (!ok || g_failed) return 1;
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The processor time is what one core would take: the pipeline's budget is a minute.
  double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  std::printf(
      "vh_gen_assets: %zu atlases, %zu animations, %zu sounds, %zu fonts in %.2f s "
      "(%.2f s of processor time%s)\n",
      manifest->atlases.size(), manifest->anims.size(), manifest->sounds.size(),
      manifest->fonts.size(), secs, cpu, setup.labels ? ", labelled" : "");
#ifdef __SANITIZE_ADDRESS__
  // Built under the sanitizers the pipeline runs several times slower than the shipped one the
  // minute is set for.
  const bool budgeted = false;
#else
  const bool budgeted = true;
#endif
  if (budgeted && cpu > 60)
    std::printf("vh_gen_assets: warning: over the minute one core may take (%.1f s)\n", cpu);
  return 0;
}
