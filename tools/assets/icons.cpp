/*
 * Turns named SVG symbols into coverage masks and paints them, outlined, on plates computed pixel
 * by pixel. An IconSet must be loaded before it is asked for anything; it then draws masks through
 * librsvg and cairo on first request and keeps them by name and side. icon_picture paints the
 * plate first and hands the same image to lay_icon, which also works alone on a picture already
 * drawn. Since lay_icon draws nothing for a name without a mask, missing_icons exists to report
 * such names with their manifest lines.
 */
#include "tools/assets/icons.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "lib/zcore/file_read.h"

namespace assets {

namespace {

// The casts keep the low byte of each shift: 0xFF8000 gives 255, 128, 0, and bits above the red
// are dropped.
Rgba rgb_of(uint32_t c, uint8_t a = 255) {
  return Rgba{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
              a};
}

// Alpha passes through, so shading does not change coverage. The product is clamped before the
// cast: 236 at 1.25 is 295 and becomes 255 instead of wrapping round.
Rgba scaled(Rgba c, double f) {
  auto one = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * f, 0.0, 255.0)); };
  return Rgba{one(c.r), one(c.g), one(c.b), c.a};
}

const Rgba kInk{34, 22, 14, 255};

struct PlateLook {
  Rgba ring, fill;
};

// The plate's colours by the picture's kind: bronze on dark wood for controls, red for what
// closes or threatens, green for towers, blue for soldiers, gold on violet for heroes.
PlateLook plate_look(const std::string& kind) {
  if (kind == "enemy") return {{200, 56, 40, 255}, {112, 30, 24, 255}};
  if (kind == "tower") return {{80, 170, 64, 255}, {38, 84, 34, 255}};
  if (kind == "soldier") return {{80, 130, 220, 255}, {30, 52, 96, 255}};
  if (kind == "hero") return {{236, 184, 60, 255}, {76, 48, 112, 255}};
  // Kinds not named above, the empty one included, fall through to the bronze of controls.
  return {{184, 126, 62, 255}, {62, 46, 38, 255}};
}

// A disc (or a rounded square) of the picture's whole box: an ink rim, the ring, the fill and
// a soft light at its top left.
void plate(Image& img, bool round, const PlateLook& look, bool pressed) {
  // The radius comes from the shorter side, so a round plate on an oblong picture stays a centred
  // circle.
  const double w = img.w, h = img.h, r = std::min(w, h) / 2.0;
  const double cx = w / 2.0, cy = h / 2.0;
  // A 64 x 64 picture has r = 32, a ring reaching 4.48 pixels inwards and a corner radius of
  // 14.08. The floor of 2 leaves some ring inside the 1.5 pixels of ink on tiny pictures.
  const double ring = std::max(2.0, r * 0.14), corner = std::min(w, h) * 0.22;
  const Rgba fill = pressed ? scaled(look.fill, 0.72) : look.fill;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      // Pixel centres are measured, which keeps the shape symmetric about cx and cy.
      const double px = x + 0.5, py = y + 0.5;
      double edge;  // distance inside the plate's outline
      if (round) {
        edge = r - std::hypot(px - cx, py - cy);
      } else {
        // dx and dy tell how far the point lies into a corner's square. Both are positive only
        // there, and then the arc replaces the straight sides: with a corner of 14.08, the point
        // (0.5, 0.5) gives 13.58 twice, a hypot of 19.2 and an edge near -5.1, so it is outside.
        const double dx = std::max({corner - px, px - (w - corner), 0.0});
        const double dy = std::max({corner - py, py - (h - corner), 0.0});
        edge = std::min({px, w - px, py, h - py});
        if (dx > 0 && dy > 0) edge = corner - std::hypot(dx, dy);
      }
      if (edge <= 0) continue;
      Rgba c = edge < 1.5 ? kInk : edge < ring ? look.ring : fill;
      // A brighter line one pixel wide just within the ink; the last test keeps it off the fill
      // when the ring is thinner than 2.5.
      if (edge >= 1.5 && edge < 2.5 && edge < ring) c = scaled(look.ring, 1.25);
      // Light from the top left, on the fill only.
      if (edge >= ring) c = scaled(c, 1.18 - 0.3 * (py / h));
      // Depths below 1 get partial alpha, which smooths the outline. It is set last because the
      // colours chosen above carry alpha 255.
      c.a = static_cast<uint8_t>(std::clamp(edge, 0.0, 1.0) * 255);
      img.at(x, y) = c;
    }
}

// Dropping pixels outside the image lets lay_icon run its rim past the edges.
void blend(Image& img, int x, int y, Rgba c) {
  if (x >= 0 && y >= 0 && x < img.w && y < img.h && c.a) img.blend(x, y, c);
}

}  // namespace

bool IconSet::load(const std::string& path, std::string& why) {
  zcore::FileRead file = zcore::read_file(path);
  if (!file.ok()) {
    why = "cannot read " + path;
    return false;
  }
  // The last argument turns exceptions off: bad syntax yields a discarded value, tested next.
  nlohmann::json doc = nlohmann::json::parse(file.bytes, nullptr, false);
  if (doc.is_discarded() || !doc.contains("icons") || !doc["icons"].is_object()) {
    why = path + " is not an icon set's JSON";
    return false;
  }
  width_ = doc.value("width", 16);
  height_ = doc.value("height", 16);
  for (const auto& [name, icon] : doc["icons"].items())
    if (icon.contains("body") && icon["body"].is_string()) bodies_[name] = icon["body"];
  if (doc.contains("aliases") && doc["aliases"].is_object())
    for (const auto& [name, alias] : doc["aliases"].items()) {
      // Parents are looked up among the bodies already stored, so the icons must be read first.
      // The alias gets its own copy of the body, and has() and mask() need no alias rule.
      auto parent = bodies_.find(alias.value("parent", ""));
      if (parent != bodies_.end()) bodies_[name] = parent->second;
    }
  if (bodies_.empty()) {
    why = path + " holds no icons";
    return false;
  }
  return true;
}

bool IconSet::has(const std::string& name) const {
  return bodies_.count(name) != 0;
}

std::vector<uint8_t> IconSet::mask(const std::string& name, int side) const {
  auto body = bodies_.find(name);
  if (body == bodies_.end() || side <= 0) return {};
  // Held during the drawing too, so threads asking for the same mask draw it once.
  std::lock_guard<std::mutex> lock(mutex_);
  auto cached = cache_.find({name, side});
  if (cached != cache_.end()) return cached->second;
  // The body paints in currentColor: white on a transparent ground, so alpha is coverage.
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" color=\"#ffffff\" viewBox=\"0 0 " +
      std::to_string(width_) + " " + std::to_string(height_) + "\">" + body->second + "</svg>";
  std::vector<uint8_t> out;
  GError* err = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err);
  if (handle) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle view{0, 0, static_cast<double>(side), static_cast<double>(side)};
    if (rsvg_handle_render_document(handle, cr, &view, &err)) {
      // Cairo may hold drawing back; the flush is needed before the pixels are read directly.
      cairo_surface_flush(surface);
      const unsigned char* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      out.resize(static_cast<size_t>(side) * side);
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          uint32_t px;
          std::memcpy(&px, data + y * stride + x * 4, 4);
          // ARGB32 is a native-endian 32-bit word with alpha on top, so the shift works on either
          // byte order.
          out[static_cast<size_t>(y) * side + x] = static_cast<uint8_t>(px >> 24);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
  }
  if (err) g_error_free(err);
  // A failed drawing is stored as an empty mask and is not tried again.
  cache_[{name, side}] = out;
  return out;
}

std::vector<std::pair<std::string, int>> missing_icons(const Manifest& m, const IconSet& set) {
  std::vector<std::pair<std::string, int>> missing;
  auto check = [&](const FrameSpec& f) {
    if (f.icon && !set.has(f.icon->name)) missing.emplace_back(f.icon->name, f.icon->line);
  };
  for (const auto& a : m.atlases)
    for (const auto& f : a.frames) check(f);
  for (const auto& p : m.pictures) check(p.frame);
  std::sort(missing.begin(), missing.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  // One icon line can serve many frames, giving equal pairs; the sort by line has put them side by
  // side, as unique needs.
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  return missing;
}

void lay_icon(Image& img, const IconUse& use, const IconSet& set) {
  const int side = std::max(4, static_cast<int>(std::lround(std::min(img.w, img.h) * use.scale)));
  const std::vector<uint8_t> m = set.mask(use.name, side);
  if (m.empty()) return;
  // An ink outline about a sixteenth of the symbol's side keeps it legible on any plate.
  const int rim = std::max(1, side / 18);
  // With left set, the symbol is centred in the square at the picture's left end: in a 200 x 60
  // button a side of 40 gives x0 = 10, not 80.
  const int x0 = use.left ? (img.h - side) / 2 : (img.w - side) / 2,
            y0 = (img.h - side) / 2 + (use.pressed ? rim : 0);
  auto cover = [&](int x, int y) -> int {
    return x < 0 || y < 0 || x >= side || y >= side ? 0 : m[static_cast<size_t>(y) * side + x];
  };
  // Widens the mask by a disc of radius rim, taking the strongest coverage within reach. The loops
  // start at -rim because the outline extends beyond the mask, where cover gives 0.
  for (int y = -rim; y < side + rim; ++y)
    for (int x = -rim; x < side + rim; ++x) {
      int best = 0;
      for (int dy = -rim; dy <= rim && best < 255; ++dy)
        for (int dx = -rim; dx <= rim; ++dx)
          if (dx * dx + dy * dy <= rim * rim) best = std::max(best, cover(x + dx, y + dy));
      if (best)
        blend(img, x0 + x, y0 + y, Rgba{kInk.r, kInk.g, kInk.b, static_cast<uint8_t>(best)});
    }
  // The colour goes over the ink, which also lies beneath the symbol, so its soft edges fade into
  // ink and not into the plate.
  const Rgba top = rgb_of(use.colour);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int a = cover(x, y);
      if (!a) continue;
      // A little darker towards the bottom, like the plates' light.
      Rgba c = scaled(top, 1.06 - 0.2 * y / side);
      c.a = static_cast<uint8_t>(a);
      blend(img, x0 + x, y0 + y, c);
    }
}

// The frame must have an icon: it is dereferenced without a test.
Image icon_picture(const FrameSpec& f, const IconSet& set) {
  Image img(f.w, f.h);
  const IconUse& use = *f.icon;
  // An icon's plate is round unless the manifest says otherwise; a portrait's is square.
  const std::string shape = !use.plate.empty()           ? use.plate
                            : f.pose.shape == "portrait" ? "square"
                                                         : "round";
  const std::string& kind = use.kind.empty() ? f.pose.kind : use.kind;
  if (shape != "none") plate(img, shape == "round", plate_look(kind), use.pressed);
  lay_icon(img, use, set);
  return img;
}

}  // namespace assets
