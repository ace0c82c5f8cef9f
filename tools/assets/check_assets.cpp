// Checks the generated assets the way the game reads them: every catalogue against the
// catalogue invariants, every animation's frames, every sound's group and file.
// Usage: vh_check_assets ASSETS_DIR. Prints each fault and exits non-zero when there is one.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/file_read.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/etc1.h"
#include "lib/zframe/image_db.h"
#include "platform/graphics.h"

namespace fs = std::filesystem;

namespace {

// Shared by every check in the run: fault() raises it, the closing summary prints it, and the exit
// status depends on whether it is still zero.
int faults = 0;

// Reports and returns instead of stopping, so one run lists the faults of all catalogues,
// animations and sounds. Callers decide themselves whether to go on with the item.
void fault(const std::string& m) {
  std::fprintf(stderr, "vh_check_assets: %s\n", m.c_str());
  ++faults;
}

// The whole file, or nothing (empty) when it cannot be read.
std::string read(const fs::path& p) {
  return zcore::read_file(p.string()).bytes;
}

// Real pixel size of a page file (PNG header or PKM header); {0, 0} when unreadable.
std::pair<int, int> page_size(const fs::path& p) {
  std::string d = read(p);
  // Reads n bytes at offset o, highest byte first: 04 00 gives (4 << 8) | 0 = 1024. The cast keeps
  // a byte of 0x80 or more from being sign-extended into the higher bits. It does no bounds check,
  // so the size tests below must come first.
  auto be = [&](size_t o, int n) {
    int v = 0;
    for (int k = 0; k < n; ++k) v = (v << 8) | static_cast<uint8_t>(d[o + k]);
    return v;
  };
  // The match starts at byte 1 because a PNG opens with the non-text byte 0x89. Width and height
  // fill bytes 16 to 23, hence the minimum of 24.
  if (d.size() >= 24 && d.compare(1, 3, "PNG") == 0) return {be(16, 4), be(20, 4)};
  // Bytes 12 to 15 hold the picture's own size; the fields just before them hold the size padded
  // to whole 4x4 blocks.
  if (d.size() >= 16 && d.compare(0, 4, "PKM ") == 0) return {be(12, 2), be(14, 2)};
  return {0, 0};
}

// Whether the page's top-left pixel is opaque white: the health bars are drawn from it, and a
// page without it leaves every bar drawn after one of its pictures invisible.
bool has_bar_pixel(const fs::path& p, std::string& why) {
  if (p.extension() == ".pkm") {
    auto c = platform::parse_pkm(read(p), &why);
    // One ETC1 block takes 8 bytes and covers 4x4 pixels, so the first block is enough to find the
    // corner pixel.
    if (!c || c->bytes.size() < 8) return false;
    uint8_t rgba[64];
    zframe::etc1::decode_block(reinterpret_cast<const uint8_t*>(c->bytes.data()), rgba);
    // ETC1 carries no alpha, so only the colours are tested. The margin below 255 allows for lossy
    // compression.
    return rgba[0] >= 250 && rgba[1] >= 250 && rgba[2] >= 250;
  }
  platform::ImageDataPtr img = platform::ImageData::from_file(fs::absolute(p).string(), &why);
  if (!img) return false;
  platform::Color c = img->get_pixel(0, 0);
  return c.r >= 250 && c.g >= 250 && c.b >= 250 && c.a >= 250;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vh_check_assets ASSETS_DIR\n");
    return 2;
  }
  fs::path root = argv[1];
  fs::path images = root / "vh2-phone" / "images" / "iphonehd";
  std::set<std::string> all_names;
  std::map<std::string, std::string> page_owner;  // page key -> catalogue
  int catalogues = 0, frames = 0;
  for (const auto& e : fs::directory_iterator(images)) {
    if (e.path().extension() != ".tbl") continue;
    // Counted before the catalogue is parsed, so the summary's total includes those that do not
    // read.
    ++catalogues;
    std::string atlas = e.path().stem().string();
    auto table = zcore::read_data_text(read(e.path()), e.path().string());
    if (!table || !table->is_table()) {
      fault(atlas + ": catalogue does not read");
      continue;
    }
    std::map<std::string, std::vector<std::array<int, 4>>> rects;  // page -> rectangles
    std::set<std::string> keys, aliases;
    // Filled on the first frame that uses a page, so within a catalogue each page file is
    // measured, and its white pixel tested, once instead of once a frame.
    std::map<std::string, std::pair<int, int>> real_sizes;
    table->as_table()->for_each([&](const zcore::Value& k, const zcore::Value& row) {
      std::string name = k.string_or("?");
      keys.insert(name);
      ++frames;
      // An absent field comes back as -1, which the sign tests below turn into a fault; 0 would
      // pass for a valid trim or position.
      auto get = [&](const char* f, int i) { return row[f][i].int_or(-1); };
      int sw = get("size", 1), sh = get("size", 2);
      int l = get("trim", 1), t = get("trim", 2), r = get("trim", 3), b = get("trim", 4);
      int x = get("f_quad", 1), y = get("f_quad", 2), w = get("f_quad", 3), h = get("f_quad", 4);
      int W = get("a_size", 1), H = get("a_size", 2);
      std::string page = row["a_name"].string_or("");
      std::string where = atlas + ": " + name;
      if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0 || l < 0 || t < 0 || r < 0 || b < 0 || x < 0 ||
          y < 0)
        fault(where + ": missing or negative field");
      // The trims are the margins cut from the full picture: trims 3, 2, 5, 4 around a 40 x 30
      // rectangle need a size of 3 + 40 + 5 = 48 by 2 + 30 + 4 = 36.
      if (sw != l + w + r || sh != t + h + b) fault(where + ": size is not trim + rectangle");
      if (x + w > W || y + h > H) fault(where + ": rectangle outside its page");
      if (page.empty() || !fs::exists(images / page))
        fault(where + ": page " + page + " missing");
      else {
        if (!real_sizes.count(page)) {
          real_sizes[page] = page_size(images / page);
          std::string why;
          if (!has_bar_pixel(images / page, why))
            fault(atlas + ": page " + page + " has no white pixel at (0, 0) for the health bars" +
                  (why.empty() ? "" : " (" + why + ")"));
        }
        // An unreadable page has size {0, 0}, so its frames are reported here too.
        if (real_sizes[page] != std::make_pair(W, H))
          fault(where + ": a_size differs from the page file");
      }
      if (page.size() > 4 && page.compare(page.size() - 4, 4, ".pkm") == 0 && (l || t || r || b))
        fault(where + ": a trimmed frame on a compressed page");
      std::string key = zframe::page_key(page);
      // emplace keeps an existing entry, so the first catalogue to use a key stays its owner and
      // later ones are reported against it.
      auto owner = page_owner.emplace(key, atlas).first;
      if (owner->second != atlas)
        fault(where + ": page key " + key + " also used by " + owner->second);
      rects[page].push_back({x, y, w, h});
      for (int i = 1; i <= row["alias"].length(); ++i) {
        std::string a = row["alias"][i].string_or("");
        // An alias that is not a string reads as empty and fails here too, since the empty string
        // sorts before every name.
        if (a <= name) fault(where + ": alias " + a + " does not sort after its frame");
        aliases.insert(a);
      }
    });
    // Has to wait until all rows are read, as the row that clashes with an alias may come after
    // it.
    for (const auto& a : aliases)
      if (keys.count(a)) fault(atlas + ": alias " + a + " is also a row");
    for (auto& [page, rs] : rects) {
      for (size_t i = 0; i < rs.size(); ++i)
        for (size_t j = i + 1; j < rs.size(); ++j) {
          auto& p = rs[i];
          auto& q = rs[j];
          // Edges that only touch do not count: with x 0 and width 10 beside x 10, the test 10 < 0
          // + 10 is false.
          if (p[0] < q[0] + q[2] && q[0] < p[0] + p[2] && p[1] < q[1] + q[3] && q[1] < p[1] + p[3])
            fault(atlas + ": rectangles overlap on " + page);
        }
    }
    // Names of catalogues loaded together must be unique; here every name is unique anyway.
    for (const auto& n : keys)
      if (!all_names.insert(n).second) fault(atlas + ": frame " + n + " also in another catalogue");
    for (const auto& n : aliases)
      if (!all_names.insert(n).second) fault(atlas + ": alias " + n + " also in another catalogue");
  }

  // Through the image database: aliases resolve to their frame's record.
  zframe::ImageDb db;
  db.graphics_active_override = false;
  for (const auto& e : fs::directory_iterator(images)) {
    if (e.path().extension() != ".tbl") continue;
    db.preload_atlas(1.0, images.string(), e.path().stem().string());
  }
  for (const auto& [n, f] : db.db_atlas) {
    // Compares the record itself, not its contents, so an equal copy under the alias would still
    // be a fault.
    for (const auto& a : f->alias)
      if (db.s(a, true) != f) fault("alias " + a + " of " + n + " does not resolve to it");
  }

  // Every animation's frames exist.
  zframe::AnimationDb anims;
  anims.table_path = (root / "vh2" / "data" / "game_animations.tbl").string();
  anims.reload_each_load = true;
  anims.load();
  // Without this an empty table would pass, because the loop below would have nothing to check.
  if (anims.db.empty()) fault("the game animation table is empty or unreadable");
  for (auto& [name, a] : anims.db) {
    for (int n : a->sequence()) {
      std::string fname = zframe::frame_name(a->prefix, n);
      // The lookup covers all catalogues loaded above and accepts aliases, so a frame stored only
      // under an alias counts as present.
      if (!db.s(fname, true))
        fault("animation " + name + ": frame " + fname + " is in no catalogue");
    }
  }

  // Sounds: each definition's group is declared and its files exist; groups name sounds.
  fs::path sounds = root / "vh2-phone" / "sounds";
  auto settings = zcore::read_data_text(read(sounds / "settings.tbl"), "settings");
  auto defs = zcore::read_data_text(read(sounds / "sounds.tbl"), "sounds");
  auto groups = zcore::read_data_text(read(sounds / "groups.tbl"), "groups");
  // The null tests come first because the is_table() calls dereference the results. The checks
  // below look from one table into another, so they run only when all three are usable.
  if (!settings || !defs || !groups || !settings->is_table() || !defs->is_table() ||
      !groups->is_table()) {
    fault("sound definition files do not read");
  } else {
    defs->as_table()->for_each([&](const zcore::Value& k, const zcore::Value& d) {
      std::string id = k.string_or("?");
      if ((*settings)["source_groups"][d["source_group"]].is_nil())
        fault("sound " + id + ": undeclared source group");
      for (int i = 1; i <= d["files"].length(); ++i)
        if (!fs::exists(sounds / "files" / d["files"][i].string_or("")))
          fault("sound " + id + ": file missing");
    });
    groups->as_table()->for_each([&](const zcore::Value& k, const zcore::Value& g) {
      for (int i = 1; i <= g["sounds"].length(); ++i)
        if ((*defs)[g["sounds"][i]].is_nil())
          fault("group " + k.string_or("?") + ": unknown sound");
    });
  }
  std::printf("vh_check_assets: %d catalogues, %d frames, %zu animations checked, %d faults\n",
              catalogues, frames, anims.db.size(), faults);
  // Returns 1 and not the count, since a status is commonly cut to 8 bits and 256 faults would
  // then read as success. Wrong usage has its own status, 2.
  return faults ? 1 : 0;
}
