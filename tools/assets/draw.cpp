// Placeholder pictures: a silhouette per family shape, coloured by kind, the frame number on
// it, walking and attacking frames that visibly move.
#include "tools/assets/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t hash_of(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

Rgba hsv(double h, double s, double v, uint8_t a = 255) {
  h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
  double c = v * s, x = c * (1 - std::abs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  if (h < 60)
    r = c, g = x;
  else if (h < 120)
    r = x, g = c;
  else if (h < 180)
    g = c, b = x;
  else if (h < 240)
    g = x, b = c;
  else if (h < 300)
    r = x, b = c;
  else
    r = c, b = x;
  auto to8 = [&](double u) {
    return static_cast<uint8_t>(std::lround(std::clamp(u + m, 0.0, 1.0) * 255));
  };
  return Rgba{to8(r), to8(g), to8(b), a};
}

// Base hue of each kind; the family's name shifts it a little, so two families of one kind
// differ while staying recognisably of that kind.
double kind_hue(const std::string& kind) {
  if (kind == "enemy") return 0;
  if (kind == "hero") return 215;
  if (kind == "tower") return 120;
  if (kind == "soldier") return 190;
  if (kind == "decal") return 45;
  if (kind == "fx") return 300;
  if (kind == "gui") return 265;
  if (kind == "editor") return 175;
  if (kind == "comic") return 30;
  if (kind == "icon") return 55;
  if (kind == "portrait") return 20;
  return 90;
}

Rgba darker(Rgba c, double f) {
  return Rgba{static_cast<uint8_t>(c.r * f), static_cast<uint8_t>(c.g * f),
              static_cast<uint8_t>(c.b * f), c.a};
}

bool has(const std::string& s, const char* p) {
  return s.find(p) != std::string::npos;
}

struct Motion {
  double bob = 0;    // vertical offset, fraction of height
  double swing = 0;  // limb swing angle
  double lean = 0;   // body rotation
  double reach = 0;  // attacking limb reach 0..1
  double sink = 0;   // death: 0 standing .. 1 lying
  double flap = 0;   // wing angle
  double shift = 0;  // horizontal step
  uint8_t alpha = 255;
};

Motion motion_of(const Pose& p) {
  Motion m;
  const std::string& a = p.action;
  double t = p.phase;
  if (has(a, "walk") || has(a, "run") || has(a, "flying") || has(a, "move")) {
    double w = std::sin(t * 2 * kPi * 2);
    m.swing = 0.6 * w;
    m.bob = 0.04 * std::abs(w);
    m.shift = 0.06 * std::sin(t * 2 * kPi);
    m.flap = 0.8 * w;
  } else if (has(a, "attack") || has(a, "shoot") || has(a, "cast") || has(a, "special")) {
    m.reach = std::sin(std::min(1.0, t * 1.4) * kPi);
    m.lean = 0.25 * m.reach;
    m.flap = 0.5 * std::sin(t * 2 * kPi);
  } else if (has(a, "death") || has(a, "die")) {
    m.sink = std::min(1.0, t * 1.25);
    m.lean = -1.4 * m.sink;
    m.alpha = static_cast<uint8_t>(255 - 150 * t);
  } else {  // idle and anything else: a slow breath
    m.bob = 0.02 * std::sin(t * 2 * kPi);
    m.flap = 0.3 * std::sin(t * 2 * kPi);
  }
  return m;
}

void draw_number(Image& img, const Pose& p, int cx, int cy, int max_w) {
  if (p.number <= 0 || img.w < 12 || img.h < 10) return;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", p.number);
  std::string text = buf;
  int scale = std::clamp(img.h / 40, 1, 4);
  while (scale > 1 && text_width(text, scale) > max_w) --scale;
  int tw = text_width(text, scale), th = 5 * scale;
  int x = std::clamp(cx - tw / 2, 1, std::max(1, img.w - tw - 1));
  int y = std::clamp(cy - th / 2, 1, std::max(1, img.h - th - 1));
  for (int yy = y - 1; yy < y + th + 1; ++yy)
    for (int xx = x - 1; xx < x + tw + 1; ++xx) img.blend(xx, yy, Rgba{0, 0, 0, 150});
  draw_text(img, x, y, text, scale, Rgba{255, 255, 255, 255});
}

// Figures are drawn in a unit space: x -0.5..0.5, y 0 (top) .. 1 (feet).
void humanoid(Image& img, const Xform& t, Rgba body, const Motion& m) {
  Rgba dark = darker(body, 0.6);
  double legs = m.swing * 0.5;
  stroke(img, t, -0.06, 0.62, -0.06 - legs * 0.25, 0.98, 0.1, dark);
  stroke(img, t, 0.06, 0.62, 0.06 + legs * 0.25, 0.98, 0.1, dark);
  fill_ellipse(img, t, 0, 0.47, 0.19, 0.21, body);
  fill_ellipse(img, t, 0, 0.17, 0.12, 0.12, body);
  stroke(img, t, -0.12, 0.36, -0.22 + legs * 0.2, 0.62, 0.08, dark);
  double rx = 0.2 + 0.25 * m.reach, ry = 0.5 - 0.2 * m.reach;
  stroke(img, t, 0.12, 0.36, rx, ry, 0.08, dark);
  if (m.reach > 0.05)
    stroke(img, t, rx, ry, rx + 0.18 * m.reach, ry - 0.12, 0.05, Rgba{230, 230, 230, 255});
}

void beast(Image& img, const Xform& t, Rgba body, const Motion& m) {
  Rgba dark = darker(body, 0.6);
  for (int i = 0; i < 4; ++i) {
    double x = -0.28 + i * 0.18;
    double s = (i % 2 ? 1 : -1) * m.swing * 0.12;
    stroke(img, t, x, 0.62, x + s, 0.97, 0.07, dark);
  }
  fill_ellipse(img, t, 0, 0.55, 0.36, 0.16, body);
  fill_ellipse(img, t, 0.33 + 0.12 * m.reach, 0.42, 0.13, 0.11, body);
  fill_triangle(img, t, 0.28, 0.32, 0.34, 0.2, 0.38, 0.33, dark);
  stroke(img, t, -0.34, 0.5, -0.48, 0.38 + 0.05 * m.swing, 0.05, dark);
}

void flyer(Image& img, const Xform& t, Rgba body, const Motion& m) {
  Rgba wing = darker(body, 0.75);
  double f = m.flap;
  fill_triangle(img, t, -0.05, 0.45, -0.48, 0.2 + 0.25 * f, -0.3, 0.6, wing);
  fill_triangle(img, t, 0.05, 0.45, 0.48, 0.2 + 0.25 * f, 0.3, 0.6, wing);
  fill_ellipse(img, t, 0, 0.5, 0.12, 0.24, body);
  fill_ellipse(img, t, 0, 0.24, 0.09, 0.08, body);
}

void blob(Image& img, const Xform& t, Rgba body, const Motion& m) {
  fill_ellipse(img, t, 0, 0.58, 0.3 + 0.04 * m.swing, 0.4 - 0.03 * m.swing, body);
  fill_ellipse(img, t, -0.1, 0.45, 0.06, 0.08, darker(body, 0.5));
}

void crab(Image& img, const Xform& t, Rgba body, const Motion& m) {
  Rgba dark = darker(body, 0.6);
  for (int i = 0; i < 3; ++i) {
    double x = -0.2 + i * 0.2;
    double s = (i % 2 ? 1 : -1) * m.swing * 0.08;
    stroke(img, t, x, 0.6, x - 0.1 + s, 0.97, 0.05, dark);
  }
  fill_ellipse(img, t, 0, 0.55, 0.3, 0.2, body);
  double up = 0.15 * m.reach;
  fill_ellipse(img, t, -0.38, 0.32 - up, 0.1, 0.12, dark);
  fill_ellipse(img, t, 0.38, 0.32 - up, 0.1, 0.12, dark);
}

void dragon(Image& img, const Xform& t, Rgba body, const Motion& m) {
  Rgba wing = darker(body, 0.7);
  fill_triangle(img, t, -0.05, 0.4, -0.48, 0.1 + 0.2 * m.flap, -0.2, 0.6, wing);
  fill_triangle(img, t, 0.05, 0.4, 0.48, 0.1 + 0.2 * m.flap, 0.2, 0.6, wing);
  fill_ellipse(img, t, 0, 0.6, 0.2, 0.25, body);
  stroke(img, t, 0, 0.45, 0.12 + 0.1 * m.reach, 0.2, 0.09, body);
  fill_ellipse(img, t, 0.14 + 0.1 * m.reach, 0.17, 0.08, 0.06, body);
  stroke(img, t, 0, 0.8, -0.3, 0.95, 0.06, wing);
}

void tower_layer(Image& img, const Xform& t, Rgba body, const Motion& m, int layer) {
  double y0 = 0.95 - layer * 0.12;
  fill_rect(img, t, -0.35 + layer * 0.03, y0 - 0.12, 0.35 - layer * 0.03, y0, body);
  fill_rect(img, t, -0.1, y0 - 0.12 - 0.04 * m.reach, 0.1, y0 - 0.1, darker(body, 0.6));
}

}  // namespace

Image draw_frame(const FrameSpec& f) {
  const Pose& p = f.pose;
  int w = f.w, h = f.h;
  uint32_t hh = hash_of(p.family);
  double hue = kind_hue(p.kind) + static_cast<int>(hh % 50) - 25;
  double val = 0.75 + (hh >> 8) % 20 / 100.0;
  Rgba body = hsv(hue, 0.7, val);
  Motion m = motion_of(p);
  const std::string& shape = p.shape;

  // A cell of a slice panel: coloured by its place (the suffix after the last "_"), its
  // top-left corner marked, so that cells and their mirrored copies can be told apart.
  if (shape == "slice") {
    std::string suffix = f.name.substr(f.name.rfind('_') + 1);
    static const char* const order[] = {"lt", "ct", "rt", "lc", "cc", "rc", "lb", "cb", "rb"};
    int k = 0;
    for (int i = 0; i < 9; ++i)
      if (suffix == order[i]) k = i;
    double sh = kind_hue(p.kind) + k * 40;
    Image img(w, h, hsv(sh, suffix == "cc" ? 0.2 : 0.5, 0.8));
    int b = std::max(1, std::min(w, h) / 12);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x < b || y < b || x >= w - b || y >= h - b) img.at(x, y) = hsv(sh, 0.7, 0.5);
    int m = std::max(3, std::min(w, h) / 3);
    for (int y = 0; y < m; ++y)
      for (int x = 0; x < m - y; ++x) img.at(x, y) = hsv(sh, 0.9, 0.3);
    int scale = std::max(1, std::min(h / 10, w / std::max(1, text_width(suffix, 1)) / 2));
    int tw = text_width(suffix, scale);
    draw_text(img, (w - tw) / 2, (h - 5 * scale) / 2, suffix, scale, Rgba{255, 255, 255, 255});
    return img;
  }
  // A balloon's callout: a pointer whose tip is at the middle of its lower edge.
  if (shape == "callout") {
    Image img(w, h);
    Rgba c = hsv(kind_hue(p.kind), 0.5, 0.85);
    fill_triangle(img, Xform::make(0, 0, 1, 0), 0, 0, w, 0, w / 2.0, h, c);
    return img;
  }
  // Opaque picture sets fill their whole box.
  if (shape == "icon" || shape == "panel" || shape == "portrait") {
    Image img(w, h, hsv(hue, 0.35, 0.35));
    Rgba frame_c = hsv(hue, 0.6, 0.9);
    int b = std::max(2, std::min(w, h) / 16);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x < b || y < b || x >= w - b || y >= h - b)
          img.at(x, y) = frame_c;
        else if (shape == "panel" && (x + y) / 24 % 2 == 0)
          img.at(x, y) = hsv(hue, 0.3, 0.45);
    if (shape == "portrait") {
      double s = std::min(w, h) * 0.8;
      humanoid(img, Xform::make(w / 2.0, h * 0.12, s, 0), body, Motion{});
    }
    std::string label = shape == "panel" ? f.name : "";
    if (shape == "icon") {
      fill_ellipse(img, Xform::make(w / 2.0, h / 2.0, std::min(w, h) * 0.36, 0), 0, 0, 1, 1,
                   hsv(hue + 180, 0.6, 0.85));
    }
    if (!label.empty()) {
      int scale = std::max(2, std::min(h / 8, w / std::max(1, text_width(label, 1)) / 2));
      int tw = text_width(label, scale);
      draw_text(img, (w - tw) / 2, (h - 5 * scale) / 2, label, scale, Rgba{255, 255, 255, 255});
    } else {
      draw_number(img, p, w / 2, h / 2, w - 2 * b);
    }
    for (auto& px : img.px) px.a = 255;
    return img;
  }

  Image img(w, h);
  if (shape == "line") {
    Rgba c = has(f.name, "red") ? Rgba{230, 40, 40, 255} : Rgba{245, 245, 245, 255};
    for (int x = 0; x < w; ++x)
      if (x / 8 % 2 == 0)
        for (int y = h / 2 - 3; y < h / 2 + 3; ++y) img.blend(x, y, c);
    return img;
  }
  if (shape == "flag") {
    Xform t = Xform::make(w * 0.35, 0, h, 0);
    stroke(img, t, 0, 0.05, 0, 1.0, 0.06, Rgba{90, 60, 30, 255});
    fill_triangle(img, t, 0.02, 0.05, 0.5, 0.2, 0.02, 0.38, body);
    draw_number(img, p, w / 2, h / 3, w - 2);
    return img;
  }
  // A shade laid over another picture (a power button's recharge cover): a dark disc that lets
  // what it covers show through, so two stacked are darker than one.
  if (shape == "shade") {
    Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
    fill_ellipse(img, t, 0, 0, w / 2.0 - 0.5, h / 2.0 - 0.5, Rgba{10, 10, 25, 110});
    return img;
  }
  if (shape == "decal" || shape == "aura") {
    Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
    double pulse = shape == "aura" ? 0.85 + 0.15 * std::sin(p.phase * 2 * kPi) : 1.0;
    Rgba c = body;
    c.a = shape == "aura" ? 150 : 220;
    fill_ellipse(img, t, 0, 0, w / 2.0 * pulse - 0.5, h / 2.0 * pulse - 0.5, c);
    if (shape == "aura")
      fill_ellipse(img, t, 0, 0, w / 2.0 * pulse * 0.7, h / 2.0 * pulse * 0.7, Rgba{0, 0, 0, 0});
    draw_number(img, p, w / 2, h / 2, w - 4);
    return img;
  }

  // Figures stand in the lower part of the box, their feet near its bottom edge.
  double s = std::min(h * 0.9, w * 1.1);
  double feet_y = h * 0.96 - s;
  double cx = w / 2.0 + m.shift * w;
  Xform t = Xform::make(cx, feet_y - m.bob * s, s, m.lean);
  // A figure sinking in death rotates about its feet.
  if (m.sink > 0) {
    t = Xform::make(cx, h * 0.96, s, m.lean);
    t.tx -= t.a * 0 + t.b * 1.0;
    t.ty -= t.c * 0 + t.d * 1.0;
  }
  body.a = m.alpha;
  if (shape == "humanoid")
    humanoid(img, t, body, m);
  else if (shape == "beast")
    beast(img, t, body, m);
  else if (shape == "flyer")
    flyer(img, t, body, m);
  else if (shape == "blob")
    blob(img, t, body, m);
  else if (shape == "crab")
    crab(img, t, body, m);
  else if (shape == "dragon")
    dragon(img, t, body, m);
  else if (shape == "tower")
    tower_layer(img, Xform::make(w / 2.0, 0, h, 0), body, m, p.layer);
  else
    fill_ellipse(img, Xform::make(w / 2.0, h / 2.0, 1, 0), 0, 0, w * 0.42, h * 0.42, body);

  int nx = static_cast<int>(cx), ny = static_cast<int>(h * 0.5);
  if (shape == "tower") ny = static_cast<int>(h * (0.95 - p.layer * 0.12 - 0.06));
  draw_number(img, p, nx, ny, static_cast<int>(w * 0.6));
  return img;
}

}  // namespace assets
