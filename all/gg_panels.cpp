/*
 * Builds panels from image slices, stacks children under one another and sets a text along a
 * curve. GG9View plans its cells while initializing and draws them into a canvas at its first
 * draw, with bake_frame_ carrying the frame across; GG9SlicesView plans and draws in one bake
 * call. Both draw inside an Offscreen, which gives the drawing state back, and turn frame pixels
 * into reference units by the frame's scale. GGLayout uses the labels' own fitting to find their
 * heights, and GGEllipseText makes one label per character at its first draw.
 */
#include "all/gg_panels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "all/i18n.h"
#include "lib/zframe/zui_args.h"
#include "platform/graphics.h"

namespace gg {

namespace g = platform::graphics;
using platform::Color;
using zcore::Value;

namespace {

Value point_value(const Point& p) {
  return Value::map({{"x", p.x}, {"y", p.y}});
}

// Anything but a table is no point at all, which the panels treat as a missing size; a table
// lacking a coordinate gets 0 for it.
std::optional<Point> point_of(const Value& v) {
  if (!v.is_table()) return std::nullopt;
  return Point{v["x"].number_or(0), v["y"].number_or(0)};
}

std::optional<Point> point_arg(const zui::InitArgs& a, const char* name) {
  auto it = a.find(name);
  return it == a.end() ? std::nullopt : point_of(it->second);
}

std::optional<zcore::Rect> rect_of(const Value& v) {
  if (!v.is_table()) return std::nullopt;
  return zcore::Rect{point_of(v["pos"]).value_or(Point{}), point_of(v["size"]).value_or(Point{})};
}

// Drawing into an offscreen canvas in plain white, without scissor, stencil test or transform;
// whatever was in force is back when it ends.
class Offscreen {
 public:
  Offscreen()
      : color_(g::get_color()),
        scissor_(g::get_scissor()),
        stencil_(g::get_stencil_test()),
        target_(g::get_canvas()),
        blend_(g::get_blend_mode()),
        shader_(g::get_shader()) {
    g::set_scissor();
    g::set_stencil_test();
    g::set_color(255, 255, 255, 255);
    g::set_blend_mode(platform::BlendMode::alpha);
    g::set_shader(nullptr);
    g::push();
    g::origin();
  }
  // target_ was taken at the start, so the first canvas comes back however many times begin
  // switched it.
  ~Offscreen() {
    g::set_canvas(target_);
    g::set_shader(shader_);
    g::set_blend_mode(blend_.first, blend_.second);
    g::pop();
    if (scissor_)
      g::set_scissor((*scissor_)[0], (*scissor_)[1], (*scissor_)[2], (*scissor_)[3]);
    else
      g::set_scissor();
    if (stencil_)
      g::set_stencil_test(stencil_->first, stencil_->second);
    else
      g::set_stencil_test();
    g::set_color(color_);
  }
  // A cleared canvas as the target; nullptr when none can be made (no graphics context).
  platform::CanvasPtr begin(int w, int h) {
    platform::CanvasPtr c = w > 0 && h > 0 ? g::new_canvas(w, h) : nullptr;
    if (!c) return nullptr;
    g::set_canvas(c);
    g::clear(Color{0, 0, 0, 0});
    return c;
  }

 private:
  Color color_;
  std::optional<std::array<int, 4>> scissor_;
  std::optional<std::pair<platform::CompareMode, int>> stencil_;
  platform::CanvasPtr target_;
  std::pair<platform::BlendMode, platform::BlendAlphaMode> blend_;
  platform::ShaderPtr shader_;
};

// A nine-slice frame cut by its slice rectangle, in the frame's own pixels: the scale, the
// frame's size, the left, middle and right widths and the top, middle and bottom heights.
struct Slices {
  double s, W, H, L, Wm, R, T, Hm, B;
};

// Example: a frame 80 pixels wide with ref_scale 0.5, cut at x 10 with a width of 20, gives L 20,
// Wm 40 and R 20. The right and bottom parts are what remains of the frame. A scale that is not
// positive counts as 1.
Slices slices_of(const zframe::AtlasFrame& f, const zcore::Rect& sr) {
  const double s = f.ref_scale > 0 ? f.ref_scale : 1;
  const double W = f.size[0], H = f.size[1];
  return Slices{s,
                W,
                H,
                sr.pos.x / s,
                sr.size.x / s,
                W - (sr.pos.x + sr.size.x) / s,
                sr.pos.y / s,
                sr.size.y / s,
                H - (sr.pos.y + sr.size.y) / s};
}

platform::TexturePtr page_of(const zframe::AtlasFrame& f) {
  auto img = zframe::image_db.i(f.atlas, true);
  return img ? img->image : nullptr;
}

}  // namespace

// --- GG9View ---------------------------------------------------------------------------------

void GG9View::initialize(const zui::InitArgs& args) {
  std::optional<Point> want = point_arg(args, "size");
  // Only the size goes to the base; the image name is kept back because this class builds its own
  // image from it.
  zui::InitArgs base;
  if (want) base["size"] = point_value(*want);
  ZView::initialize(base);
  auto it = args.find("slice_rect");
  if (it != args.end()) slice_rect = rect_of(it->second);
  std::optional<std::string> name = zui::string_arg(args, "image_name");

  if (!slice_rect) {
    logger().error("No slice_rect. GG9View not created");
    return;
  }
  if (!want) {
    logger().error("No size. GG9View not created");
    return;
  }
  zframe::AtlasFramePtr f = zframe::image_db.s(name, true);
  if (!f) {
    logger().error("Image not found %s", name.value_or("nil"));
    return;
  }
  const zcore::Rect& sr = *slice_rect;
  const auto [s, W, H, L, Wm, R, T, Hm, B] = slices_of(*f, sr);
  double Wt = want->x / s - L - R, Ht = want->y / s - T - B;
  // The middle is tiled a whole number of times, to the nearest count, and then stretched to fit.
  // With a scale of 1, a width of 200, sides of 20 and a middle of 50, Wt is 160, n is 3 and kx is
  // about 1.07.
  int n = int(std::floor(Wt / Wm + 0.5)), m = int(std::floor(Ht / Hm + 0.5));
  double kx = Wt / (n * Wm), ky = Ht / (m * Hm);
  logger().debug("GG9View - NEAREST EXACT SIZE: %s,%s --> %s,%s", want->x, want->y, L + n * Wm + R,
                 T + m * Hm + B);
  // A count of 0 means the middle would be less than half a tile wide or high. The stretch
  // computed above is then meaningless and must not reach the cells.
  if (n < 1 || m < 1) {
    logger().error(
        "GG9View: specified size %s,%s is smaller than which is possible for the "
        "slice_rect:%s,%s,%s,%s",
        want->x, want->y, sr.pos.x, sr.pos.y, sr.size.x, sr.size.y);
    return;
  }

  int ow = int(std::floor(want->x / s + 0.5)), oh = int(std::floor(want->y / s + 0.5));
  canvas_size = std::pair{ow, oh};
  cells.clear();
  for (int i = 1; i <= n + 2; ++i) {
    for (int j = 1; j <= m + 2; ++j) {
      PanelCell c;
      char col = i == 1 ? 'l' : i == n + 2 ? 'r' : 'm';
      char row = j == 1 ? 't' : j == m + 2 ? 'b' : 'm';
      // bake reads these two letters back, column then row, to choose the part of the frame to
      // cut.
      c.frame = std::string{col, row};
      c.x = i == 1 ? 0 : i == 2 ? L : L + (i - 2) * Wm * kx;
      c.y = j == 1 ? 0 : j == 2 ? T : T + (j - 2) * Hm * ky;
      // Edge cells keep their pixels; only the middle strips stretch.
      c.sx = col == 'm' ? kx : 1;
      c.sy = row == 'm' ? ky : 1;
      cells.push_back(c);
    }
  }

  // The size is settled now, in reference units, though the texture is empty until the first draw
  // bakes it.
  set_image(platform::TexturePtr(), Point{ow * s, oh * s});
  image_scale = s;
  bake_frame_ = f;
}

void GG9View::_draw_self() {
  if (bake_frame_) bake();
  ZView::_draw_self();
}

bool GG9View::bake() {
  if (!bake_frame_) return image != nullptr;
  const zframe::AtlasFramePtr f = std::move(bake_frame_);
  // Cleared before any drawing, so the bake runs once and a failed one is not tried again at each
  // draw.
  bake_frame_ = nullptr;
  const auto [s, W, H, L, Wm, R, T, Hm, B] = slices_of(*f, *slice_rect);
  const int ow = canvas_size->first, oh = canvas_size->second;
  platform::TexturePtr page = page_of(*f);
  platform::CanvasPtr out;
  if (page) {
    Offscreen bake;
    // The frame alone, so that its slices can be cut by plain quads; the draws from it may
    // still wait in the batch when it goes, which holds it until they are sent.
    platform::CanvasPtr copy = bake.begin(int(W), int(H));
    if (copy) {
      // The trim offset puts the cut-down image back at its place in the full frame, so that the
      // slice positions hold in the copy.
      g::draw(*page, f->quad, f->trim[0], f->trim[1]);
      out = bake.begin(ow, oh);
    }
    if (out) {
      auto quad = [&](char col, char row) {
        double qx = col == 'l' ? 0 : col == 'm' ? L : W - R;
        double qw = col == 'l' ? L : col == 'm' ? Wm : R;
        double qy = row == 't' ? 0 : row == 'm' ? T : H - B;
        double qh = row == 't' ? T : row == 'm' ? Hm : B;
        return g::new_quad(qx, qy, qw, qh, W, H);
      };
      for (const auto& c : cells)
        g::draw(*copy, quad(c.frame[0], c.frame[1]), c.x, c.y, 0, c.sx, c.sy);
    }
  }
  image = out;
  return image != nullptr;
}

bool GG9View::set_field(const std::string& key, const Value& v) {
  // Read as an initializer argument.
  if (key == "slice_rect") return true;
  return ZView::set_field(key, v);
}

Value GG9View::get_field(const std::string& key) const {
  if (key == "slice_rect") {
    if (!slice_rect) return Value();
    return Value::map(
        {{"pos", point_value(slice_rect->pos)}, {"size", point_value(slice_rect->size)}});
  }
  return ZView::get_field(key);
}

// --- GG9SlicesView ---------------------------------------------------------------------------

const std::vector<std::string> GG9SlicesView::image_suffixes = {"lt", "ct", "rt", "lc", "cc",
                                                                "rc", "lb", "cb", "rb"};
// Each entry names the slice to use instead and whether it is mirrored in x and in y: a missing
// "rb" is drawn as "lt" turned both ways.
const std::vector<std::pair<std::string, GG9SlicesView::Miss>>
    GG9SlicesView::image_suffixes_miss_map = {{"rt", {"lt", true, false}},
                                              {"rc", {"lc", true, false}},
                                              {"lb", {"lt", false, true}},
                                              {"cb", {"ct", false, true}},
                                              {"rb", {"lt", true, true}}};

void GG9SlicesView::initialize(const zui::InitArgs& args) {
  std::optional<Point> want = point_arg(args, "size");
  zui::InitArgs base;
  if (want) base["size"] = point_value(*want);
  ZView::initialize(base);
  auto prefix = args.find("slices_prefix");
  if (prefix != args.end() && !prefix->second.is_nil() && !prefix->second.is_string()) {
    logger().error("No slices_prefix or not a string. View not created");
    return;
  }
  bake(want, zui::string_arg(args, "slices_prefix"), zui::string_arg(args, "direction"));
}

bool GG9SlicesView::bake(std::optional<Point> want, const std::optional<std::string>& prefix,
                         const std::optional<std::string>& dir) {
  slices_prefix = prefix;
  direction = dir;
  if (!prefix) {
    logger().error("No slices_prefix or not a string. View not created");
    return false;
  }
  if (!want) {
    logger().error("No size. View not created");
    return false;
  }
  // "v" builds a single column and "h" a single row; any other direction, or none, builds the full
  // grid.
  bool v = dir == "v", h = dir == "h";
  auto frame = [&](const std::string& suffix) {
    return zframe::image_db.s(*prefix + "_" + suffix, true);
  };
  zframe::AtlasFramePtr a = frame("lt");
  zframe::AtlasFramePtr bm = frame(v ? "lc" : h ? "ct" : "cc");
  zframe::AtlasFramePtr z = frame(v ? "lb" : h ? "rt" : "rb");
  // The far corner falls back to "lt" for its size, in line with the mirrored substitutes in the
  // miss map.
  if (!z) z = a;
  if (!a || !bm) {
    logger().error("On or more slices with prefix %s not found in database", *prefix);
    return false;
  }
  double s = a->ref_scale > 0 ? a->ref_scale : 1;
  double aw = a->size[0], ah = a->size[1], zw = z->size[0], zh = z->size[1];
  double bw = bm->size[0], bh = bm->size[1];
  // Middles are repeated and not stretched, with the count rounded up, so the panel can come out
  // larger than asked. At scale 1, a width of 100 with corners of 16 and a middle of 20 takes 4
  // middles and becomes 112; a width of 32 or less takes none.
  int mx = want->x / s > aw + zw ? int(std::ceil((want->x / s - (aw + zw)) / bw)) : 0;
  int my = want->y / s > ah + zh ? int(std::ceil((want->y / s - (ah + zh)) / bh)) : 0;
  int cx = mx + 2, cy = my + 2;
  int cw = int(aw + zw + mx * bw), ch = int(ah + zh + my * bh);
  if (v) {
    cw = int(aw);
    cx = 1;
  }
  if (h) {
    ch = int(ah);
    cy = 1;
  }

  struct Drawn {
    zframe::AtlasFramePtr f;
    PanelCell cell;
  };
  std::vector<Drawn> drawn;
  double px = 0;
  for (int i = 1; i <= cx; ++i) {
    double py = 0, last_w = 0;
    for (int j = 1; j <= cy; ++j) {
      // With a single column the first test wins, so a "v" panel uses the "l" slices; in the same
      // way a single row uses the "t" slices.
      char col = i == 1 ? 'l' : (i == cx && cx > 1) ? 'r' : 'c';
      char row = j == 1 ? 't' : j == cy ? 'b' : 'c';
      std::string suffix{col, row};
      PanelCell cell;
      cell.frame = *prefix + "_" + suffix;
      zframe::AtlasFramePtr f = frame(suffix);
      if (!f) {
        auto miss = std::find_if(image_suffixes_miss_map.begin(), image_suffixes_miss_map.end(),
                                 [&](const auto& e) { return e.first == suffix; });
        if (miss != image_suffixes_miss_map.end()) {
          cell.frame = *prefix + "_" + miss->second.from;
          cell.sx = miss->second.mirror_x ? -1 : 1;
          cell.sy = miss->second.mirror_y ? -1 : 1;
          f = frame(miss->second.from);
        }
        // A cell without a substitute ("ct", "lc", "cc") refuses the panel like a missing one.
        if (!f) {
          logger().error("Could not find slice image %s with suffix %s", *prefix + "_" + suffix,
                         suffix);
          return false;
        }
      }
      cell.x = px;
      cell.y = py;
      drawn.push_back({f, cell});
      py += f->size[1];
      last_w = f->size[0];
    }
    px += last_w;
  }

  // Written only once all slices were found, so a refused panel keeps the cells and image it had.
  cells.clear();
  for (const auto& d : drawn) cells.push_back(d.cell);
  canvas_size = std::pair{cw, ch};
  platform::CanvasPtr out;
  {
    Offscreen bake;
    out = bake.begin(cw, ch);
    for (const auto& d : drawn) {
      if (!out) break;
      platform::TexturePtr page = page_of(*d.f);
      if (!page) continue;
      const zframe::AtlasFrame& f = *d.f;
      // A mirrored cell is drawn from its far edge, so it stays inside the cell and its trim
      // offset is mirrored with it.
      double x = d.cell.sx < 0 ? d.cell.x + f.size[0] - f.trim[0] : d.cell.x + f.trim[0];
      double y = d.cell.sy < 0 ? d.cell.y + f.size[1] - f.trim[1] : d.cell.y + f.trim[1];
      g::draw(*page, f.quad, x, y, 0, d.cell.sx, d.cell.sy);
    }
  }
  // Outside the block, so the drawing state is back by now. Without a canvas the panel still gets
  // its size and bake returns true.
  set_image(platform::TexturePtr(out), Point{cw * s, ch * s});
  image_scale = s;
  return true;
}

Value GG9SlicesView::get_field(const std::string& key) const {
  if (key == "slices_prefix") return slices_prefix ? Value(*slices_prefix) : Value();
  if (key == "direction") return direction ? Value(*direction) : Value();
  return ZView::get_field(key);
}

// --- GGLayout --------------------------------------------------------------------------------

void GGLayout::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  update_layout();
  propagate_on_up = propagate_on_down = propagate_on_click = true;
}

void GGLayout::update_layout() {
  if (layout != "top") return;
  double y = 0;
  for (zui::ZView* c : child_views()) {
    if (auto* l = dynamic_cast<GGLabel*>(c)) {
      // The width has to be set before fitting and wrapping, because both measure against it; the
      // height then follows from the wrapped lines. own_text_size is kept equal, since it would
      // otherwise stand in for the size.
      l->size.x = size.x;
      if (l->own_text_size) l->own_text_size->x = size.x;
      l->load_font();
      l->fit_text();
      auto w = l->get_wrap_lines();
      double h = w.count * l->get_font_height() * l->line_height;
      l->size.y = h;
      if (l->own_text_size) l->own_text_size->y = h;
    }
    c->pos.y = y;
    // Heights of 20 and 30 with a space of 5 put the children at 0 and 25, and a third at 60.
    y += c->size.y + space;
  }
}

// Only stores the value; the children move at the next update_layout.
bool GGLayout::set_field(const std::string& key, const Value& v) {
  if (key == "layout") {
    if (v.is_string()) layout = v.as_string();
    return v.is_string();
  }
  if (key == "space") {
    if (v.is_number()) space = v.as_number();
    return v.is_number();
  }
  return ZView::set_field(key, v);
}

Value GGLayout::get_field(const std::string& key) const {
  if (key == "layout") return layout;
  if (key == "space") return space;
  return ZView::get_field(key);
}

// --- GGEllipseText ---------------------------------------------------------------------------

void GGEllipseText::initialize(const zui::InitArgs& args) {
  std::optional<Point> want = point_arg(args, "size");
  auto t = args.find("text");
  if (t != args.end() && !t->second.is_nil())
    text = t->second.is_string() ? t->second.as_string() : t->second.describe();
  ZView::initialize(args);
  if (want) {
    ellipse_w = want->x;
    ellipse_h = want->y;
  }
  if (text_key) text = i18n::_(*text_key);
  if (!colors.text) colors.text = Color{200, 200, 200, 255};
}

// Changing a field after the first draw shows only after redraw, which builds the letters anew.
bool GGEllipseText::set_field(const std::string& key, const Value& v) {
  if (key == "text") return true;  // the initializer's argument
  if (key == "text_key") {
    if (v.is_string()) text_key = v.as_string();
    return v.is_string();
  }
  if (key == "max_angle") {
    if (v.is_number()) max_angle = v.as_number();
    return v.is_number();
  }
  if (key == "font_name") {
    if (v.is_string()) font_name = v.as_string();
    return v.is_string();
  }
  if (key == "font_size") {
    if (v.is_number()) font_size = v.as_number();
    return v.is_number();
  }
  return ZView::set_field(key, v);
}

Value GGEllipseText::get_field(const std::string& key) const {
  if (key == "text") return text;
  return ZView::get_field(key);
}

void GGEllipseText::redraw() {
  for (zui::ZView* c : child_views()) c->destroy();
  remove_children();
  // Set before the early returns, so an empty text or a missing label class is not tried again at
  // each draw.
  drawn = true;
  if (text.empty()) return;
  const zui::ClassInfo* label_class = zui::find_class("GGLabel");
  if (!label_class) return;
  std::vector<std::shared_ptr<GGLabel>> letters;
  double total = 0;
  size_t i = 0;
  while (i < text.size()) {
    // next moves i past one whole UTF-8 character, so a letter of several bytes stays in one
    // label.
    size_t start = i;
    platform::utf8::next(text, i);
    auto l = std::dynamic_pointer_cast<GGLabel>(label_class->create());
    if (!l) return;
    l->text = text.substr(start, i - start);
    l->font_name = font_name;
    l->font_size = font_size;
    l->colors.text = colors.text;
    l->load_font();
    double w = l->get_text_width(l->text), h = l->get_font_height();
    l->size = {w, h};
    l->anchor = {w / 2, h * 2 / 3};
    total += w;
    letters.push_back(l);
  }
  double x0 = (ellipse_w - total) / 2, running = x0;
  for (const auto& l : letters) {
    double w = l->size.x;
    double x = running + w / 2;
    // p runs from near 0 at the left to near 1 at the right. With ellipse_w 200 and five letters
    // of width 20, x0 is 50 and the first letter gets x 60, p 0.1, a y of sin(0.3 pi) or about
    // 0.81 times ellipse_h, and an angle of 0.4 times max_angle. Letters without width share p
    // 0.5, which avoids dividing by zero.
    double p = total > 0 ? (x - x0) / total : 0.5;
    l->pos = {x, std::sin(std::numbers::pi * x / ellipse_w) * ellipse_h};
    l->r = -(p - 0.5) * max_angle;
    running += w;
    add_child(l);
  }
}

void GGEllipseText::_draw_self() {
  if (!drawn) redraw();
  ZView::_draw_self();
}

}  // namespace gg
