/*
 * Draws flat shapes, outlines and tiny text into an in-memory RGBA image and writes the result as
 * PNG or as ETC1 in a PKM container. A shape function hands its box in shape space and an inside
 * test to one shared fill loop, which maps pixel centres back through the transform and blends the
 * hits into the image. Text and outlines work directly in pixel coordinates. Both writers build
 * the complete file in memory before opening the path, so an early failure leaves an existing file
 * untouched. Colour is kept with straight, not premultiplied, alpha throughout.
 */
#include "tools/assets/raster.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace assets {

// Pixels outside the image are dropped here, so shapes and text may hang over the edge without
// checks of their own.
void Image::blend(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= w || y >= h || c.a == 0) return;
  Rgba& d = at(x, y);
  // An opaque source or an empty destination needs no mixing. What gets past this has both alphas
  // above zero, so the division by oa below is well defined.
  if (c.a == 255 || d.a == 0) {
    d = c;
    return;
  }
  double sa = c.a / 255.0, da = d.a / 255.0;
  double oa = sa + da * (1 - sa);
  // Each colour is weighted by its own alpha and divided by the combined alpha, because the stored
  // colours are not premultiplied. Red at alpha 128 over opaque blue gives oa = 1, red 128 and
  // blue 127.
  auto mix = [&](uint8_t s, uint8_t dd) {
    return static_cast<uint8_t>(std::lround((s * sa + dd * da * (1 - sa)) / oa));
  };
  d = Rgba{mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b),
           static_cast<uint8_t>(std::lround(oa * 255))};
}

// Replaces destination pixels, alpha included, rather than blending them. Nothing is clipped: the
// caller must keep both rectangles inside their images.
void Image::blit(const Image& src, int sx, int sy, int bw, int bh, int dx, int dy) {
  for (int y = 0; y < bh; ++y) {
    for (int x = 0; x < bw; ++x) at(dx + x, dy + y) = src.at(sx + x, sy + y);
  }
}

// Scales uniformly, rotates by `angle` radians, then moves the shape origin to pixel (cx, cy).
// Since y grows downwards, a positive angle turns clockwise on screen: at a quarter turn (1, 0)
// lands `scale` pixels below the centre.
Xform Xform::make(double cx, double cy, double scale, double angle) {
  Xform t;
  double c = std::cos(angle), s = std::sin(angle);
  t.a = c * scale;
  t.b = -s * scale;
  t.c = s * scale;
  t.d = c * scale;
  t.tx = cx;
  t.ty = cy;
  return t;
}

void Xform::apply(double x, double y, double& ox, double& oy) const {
  ox = a * x + b * y + tx;
  oy = c * x + d * y + ty;
}

// Maps a pixel position back to shape space. For a map from make() the determinant is scale
// squared, so a scale under about 1e-6 counts as collapsed: the result is false and ox, oy stay
// unset.
bool Xform::invert(double x, double y, double& ox, double& oy) const {
  double det = a * d - b * c;
  if (std::abs(det) < 1e-12) return false;
  double px = x - tx, py = y - ty;
  ox = (d * px - b * py) / det;
  oy = (-c * px + a * py) / det;
  return true;
}

namespace {

// Pixel bounds of the transformed box, clipped to the image.
bool bounds(const Image& img, const Xform& t, double x0, double y0, double x1, double y1, int& bx0,
            int& by0, int& bx1, int& by1) {
  // All four corners are needed, since under rotation any of them can be the extreme one.
  double xs[4], ys[4];
  t.apply(x0, y0, xs[0], ys[0]);
  t.apply(x1, y0, xs[1], ys[1]);
  t.apply(x0, y1, xs[2], ys[2]);
  t.apply(x1, y1, xs[3], ys[3]);
  bx0 = std::max(0, static_cast<int>(std::floor(*std::min_element(xs, xs + 4))));
  by0 = std::max(0, static_cast<int>(std::floor(*std::min_element(ys, ys + 4))));
  // The upper bounds are inclusive, hence `w - 1` here and `<=` in the loops of fill_shape. A box
  // wholly off the image, or an image without pixels, ends with an upper bound below the lower one
  // and returns false.
  bx1 = std::min(img.w - 1, static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))));
  by1 = std::min(img.h - 1, static_cast<int>(std::ceil(*std::max_element(ys, ys + 4))));
  return bx0 <= bx1 && by0 <= by1;
}

// Walks the destination pixels and asks `inside` about each centre in shape space, so rotation or
// enlargement leaves no holes. The box must enclose the whole shape, as nothing beyond it is
// tested. Coverage is all or nothing, which gives hard edges, and one call blends a pixel at most
// once.
template <typename Inside>
void fill_shape(Image& img, const Xform& t, double x0, double y0, double x1, double y1, Rgba c,
                Inside inside) {
  int bx0, by0, bx1, by1;
  if (!bounds(img, t, x0, y0, x1, y1, bx0, by0, bx1, by1)) return;
  for (int y = by0; y <= by1; ++y) {
    for (int x = bx0; x <= bx1; ++x) {
      double u, v;
      if (t.invert(x + 0.5, y + 0.5, u, v) && inside(u, v)) img.blend(x, y, c);
    }
  }
}

}  // namespace

void fill_ellipse(Image& img, const Xform& t, double cx, double cy, double rx, double ry, Rgba c) {
  // Keeps the divisions by the radii in the test below away from zero.
  if (rx <= 0 || ry <= 0) return;
  fill_shape(img, t, cx - rx, cy - ry, cx + rx, cy + ry, c, [&](double u, double v) {
    double dx = (u - cx) / rx, dy = (v - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  });
}

void fill_rect(Image& img, const Xform& t, double x0, double y0, double x1, double y1, Rgba c) {
  // Corners may come in any order; both the box and the inside test rely on x0 <= x1 and y0 <= y1.
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  fill_shape(img, t, x0, y0, x1, y1, c,
             [&](double u, double v) { return u >= x0 && u <= x1 && v >= y0 && v <= y1; });
}

void fill_triangle(Image& img, const Xform& t, double x0, double y0, double x1, double y1,
                   double x2, double y2, Rgba c) {
  double minx = std::min({x0, x1, x2}), maxx = std::max({x0, x1, x2});
  double miny = std::min({y0, y1, y2}), maxy = std::max({y0, y1, y2});
  // Twice the signed area of the triangle a, b, p: its sign tells on which side of the line from a
  // to b the point lies, and zero means on the line.
  auto edge = [](double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  fill_shape(img, t, minx, miny, maxx, maxy, c, [&](double u, double v) {
    double e0 = edge(x0, y0, x1, y1, u, v), e1 = edge(x1, y1, x2, y2, u, v),
           e2 = edge(x2, y2, x0, y0, u, v);
    // Accepting all signs positive or all negative makes the winding of the corners irrelevant.
    // Points on an edge count as inside.
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
  });
}

void stroke(Image& img, const Xform& t, double x0, double y0, double x1, double y1, double width,
            Rgba c) {
  double dx = x1 - x0, dy = y1 - y0;
  double len = std::sqrt(dx * dx + dy * dy);
  // A segment without length has no direction to derive the normal from, so it draws nothing, not
  // even a dot.
  if (len < 1e-9) return;
  // The normal, scaled to half the width, gives the four corners of the band. From (0, 0) to (10,
  // 0) with width 4 it is (0, 2), so the band spans y from -2 to 2, and the two triangles split it
  // along a diagonal.
  double nx = -dy / len * width / 2, ny = dx / len * width / 2;
  fill_triangle(img, t, x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, c);
  fill_triangle(img, t, x0 + nx, y0 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny, c);
}

void fill_polygon(Image& img, const Xform& t, const std::vector<double>& xy, Rgba c) {
  // Counts whole x, y pairs; a trailing odd value is ignored.
  size_t n = xy.size() / 2;
  if (n < 3) return;
  double x0 = xy[0], x1 = xy[0], y0 = xy[1], y1 = xy[1];
  for (size_t i = 1; i < n; ++i) {
    x0 = std::min(x0, xy[2 * i]), x1 = std::max(x1, xy[2 * i]);
    y0 = std::min(y0, xy[2 * i + 1]), y1 = std::max(y1, xy[2 * i + 1]);
  }
  fill_shape(img, t, x0, y0, x1, y1, c, [&](double u, double v) {
    bool in = false;
    // j trails i by one point and starts at the last, so the closing edge is included without
    // repeating the first point.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
      // Counts edges crossed by a ray going right from (u, v); an odd count means inside. The
      // uneven comparison (`>` on both ends) counts a vertex shared by two edges consistently and
      // skips horizontal edges, so yj - yi is never zero in the division.
      if ((yi > v) != (yj > v) && u < (xj - xi) * (v - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  });
}

void fill_ring(Image& img, const Xform& t, double cx, double cy, double r_out, double r_in,
               Rgba c) {
  if (r_out <= 0) return;
  fill_shape(img, t, cx - r_out, cy - r_out, cx + r_out, cy + r_out, c, [&](double u, double v) {
    // Compares squared distances, which spares a square root per pixel.
    double d = (u - cx) * (u - cx) + (v - cy) * (v - cy);
    return d <= r_out * r_out && d >= r_in * r_in;
  });
}

void fill_star(Image& img, const Xform& t, double cx, double cy, double r, double inner,
               double angle, Rgba c) {
  std::vector<double> xy;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, tips at even i and inner corners at odd i. The quarter turn
    // subtracted puts the first tip straight up when `angle` is 0.
    double a = angle - 3.14159265358979 / 2 + i * 3.14159265358979 / 5;
    double rr = i % 2 ? r * inner : r;
    xy.push_back(cx + rr * std::cos(a));
    xy.push_back(cy + rr * std::sin(a));
  }
  fill_polygon(img, t, xy, c);
}

void outline(Image& img, Rgba c, int width) {
  if (width <= 0) return;
  // The outline is collected in a separate image, so fresh outline pixels are not taken for
  // drawing and grown again.
  Image out(img.w, img.h);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      // Alpha 128 is the limit between drawing and background: pixels from there up keep their
      // look, fainter ones may receive outline.
      if (img.at(x, y).a >= 128) continue;
      uint8_t best = 0;
      // Finds the strongest alpha within a disc of radius `width`; 255 cannot be beaten, so the
      // row loop stops there.
      for (int dy = -width; dy <= width && best < 255; ++dy)
        for (int dx = -width; dx <= width; ++dx) {
          int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= img.w || yy >= img.h || dx * dx + dy * dy > width * width)
            continue;
          best = std::max(best, img.at(xx, yy).a);
        }
      // The outline takes on the strength of the edge beside it: an opaque `c` next to alpha 200
      // gives 255 * 200 / 255 = 200.
      if (best >= 128) out.at(x, y) = Rgba{c.r, c.g, c.b, static_cast<uint8_t>(c.a * best / 255)};
    }
  for (size_t i = 0; i < img.px.size(); ++i) {
    if (out.px[i].a == 0) continue;
    // Puts the outline underneath: the faint original pixel is saved, replaced by the outline,
    // then blended back on top.
    Rgba top = img.px[i];
    img.px[i] = out.px[i];
    if (top.a) img.blend(static_cast<int>(i % img.w), static_cast<int>(i / img.w), top);
  }
}

namespace {

// 3x5 glyphs, one row per 3 bits (top first).
const std::map<char, std::array<uint8_t, 5>>& glyphs() {
  // Bit 4 is the left dot, 2 the middle and 1 the right. The '1' reads 010, 110, 010, 010, 111
  // from the top.
  static const std::map<char, std::array<uint8_t, 5>> g = {
      {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}},
      {'3', {7, 1, 7, 1, 7}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}},
      {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}}, {'8', {7, 5, 7, 5, 7}},
      {'9', {7, 5, 7, 1, 7}}, {'_', {0, 0, 0, 0, 7}}, {'-', {0, 0, 7, 0, 0}},
      {'+', {0, 2, 7, 2, 0}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
      {'C', {7, 4, 4, 4, 7}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}},
      {'F', {7, 4, 6, 4, 4}}, {'G', {7, 4, 5, 5, 7}}, {'H', {5, 5, 7, 5, 5}},
      {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 7}}, {'K', {5, 5, 6, 5, 5}},
      {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
      {'O', {7, 5, 5, 5, 7}}, {'P', {7, 5, 7, 4, 4}}, {'Q', {7, 5, 5, 7, 1}},
      {'R', {7, 5, 6, 5, 5}}, {'S', {7, 4, 7, 1, 7}}, {'T', {7, 2, 2, 2, 2}},
      {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}},
      {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
      {' ', {0, 0, 0, 0, 0}}};
  return g;
}

}  // namespace

int text_width(const std::string& text, int scale) {
  // Each character takes three dots and a gap, and the last gap is taken off: "12" at scale 2 is 2
  // * 4 * 2 - 2 = 14.
  return text.empty() ? 0 : static_cast<int>(text.size()) * 4 * scale - scale;
}

int draw_text(Image& img, int x, int y, const std::string& text, int scale, Rgba c) {
  int cx = x;
  for (char ch : text) {
    // Lower case is drawn as capitals. The cast matters because toupper is undefined for negative
    // char values.
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    auto it = glyphs().find(u);
    if (it != glyphs().end()) {
      for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
          if (!(it->second[row] & (4 >> col))) continue;
          for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx)
              img.blend(cx + col * scale + sx, y + row * scale + sy, c);
        }
      }
    }
    // Characters without a glyph advance too, leaving a blank. The returned advance therefore
    // includes the gap after the last character: 16 for "12" at scale 2, where text_width gives
    // 14.
    cx += 4 * scale;
  }
  return cx - x;
}

// --- PNG -------------------------------------------------------------------------------------

namespace {

// Most significant byte first, as PNG stores its integers.
void put32(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x >> 24));
  v.push_back(static_cast<uint8_t>(x >> 16));
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so its start is marked after the
  // length is written.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<uint32_t>(crc));
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may only reach the disk on closing, so a failed fclose counts as a failed
  // write. It stands first so that the file is closed even after a short fwrite.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool write_png(const std::string& path, const Image& img) {
  std::vector<uint8_t> raw;
  // Each row is one filter byte plus four bytes per pixel.
  raw.reserve(static_cast<size_t>(img.h) * (img.w * 4 + 1));
  for (int y = 0; y < img.h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < img.w; ++x) {
      const Rgba& p = img.at(x, y);
      raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
    }
  }
  // zlen goes in as the worst-case capacity and comes back as the compressed size; the buffer must
  // be cut to it before it becomes the IDAT chunk.
  uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(zlen);
  if (compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;
  z.resize(zlen);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, static_cast<uint32_t>(img.w));
  put32(ihdr, static_cast<uint32_t>(img.h));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return write_file(path, out);
}

// --- ETC1 ------------------------------------------------------------------------------------

namespace {

// Rows are the table numbers and columns the pixel indices that end up in the block bits, so the
// order of neither may change.
constexpr int kEtcTables[8][4] = {{2, 8, -2, -8},       {5, 17, -5, -17},    {9, 29, -9, -29},
                                  {13, 42, -13, -42},   {18, 60, -18, -60},  {24, 80, -24, -80},
                                  {33, 106, -33, -106}, {47, 183, -47, -183}};

int clamp255(int v) {
  return std::clamp(v, 0, 255);
}

// The fit of one half block: the table row, a column per pixel in the order of half_pixels, and
// the summed squared RGB error.
struct SubResult {
  int table = 0;
  std::array<int, 8> idx{};
  long err = 0;
};

// Best table and modifiers for the pixels of one half block around the base colour.
SubResult fit_half(const Rgba* const* px, int r, int g, int b) {
  SubResult best;
  best.err = -1;
  for (int t = 0; t < 8; ++t) {
    SubResult cur;
    cur.table = t;
    for (int i = 0; i < 8; ++i) {
      long bi = -1;
      for (int m = 0; m < 4; ++m) {
        int d = kEtcTables[t][m];
        // Clamped before comparing, so the error is measured against the colour a decoder will
        // produce.
        long er = clamp255(r + d) - px[i]->r, eg = clamp255(g + d) - px[i]->g,
             eb = clamp255(b + d) - px[i]->b;
        long e = er * er + eg * eg + eb * eb;
        if (bi < 0 || e < bi) {
          bi = e;
          cur.idx[i] = m;
        }
      }
      cur.err += bi;
    }
    if (best.err < 0 || cur.err < best.err) best = cur;
  }
  return best;
}

// Pixel order of each half: for flip 0 the left and right 2x4 columns, for flip 1 the top and
// bottom 4x2 rows; entries are (x, y).
void half_pixels(int flip, int half, int xs[8], int ys[8]) {
  int n = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      bool in = flip ? (y / 2 == half) : (x / 2 == half);
      if (in) {
        xs[n] = x;
        ys[n] = y;
        ++n;
      }
    }
  }
}

}  // namespace

// Tries both splits of the block with both base colour codings and keeps the combination with the
// least error. Alpha is not looked at. The individual coding (diff 0) is never rejected, so there
// is always a result.
void etc1_encode_block(const Rgba block[16], uint8_t out[8]) {
  long best_err = -1;
  uint64_t best_bits = 0;
  for (int flip = 0; flip < 2; ++flip) {
    int xs[2][8], ys[2][8];
    const Rgba* px[2][8];
    int avg[2][3];
    for (int h = 0; h < 2; ++h) {
      half_pixels(flip, h, xs[h], ys[h]);
      int s[3] = {0, 0, 0};
      for (int i = 0; i < 8; ++i) {
        px[h][i] = &block[ys[h][i] * 4 + xs[h][i]];
        s[0] += px[h][i]->r;
        s[1] += px[h][i]->g;
        s[2] += px[h][i]->b;
      }
      // Adding half the divisor rounds to nearest.
      for (int k = 0; k < 3; ++k) avg[h][k] = (s[k] + 4) / 8;
    }
    for (int diff = 0; diff < 2; ++diff) {
      int base[2][3];
      int q[2][3];
      bool ok = true;
      for (int h = 0; h < 2; ++h) {
        for (int k = 0; k < 3; ++k) {
          if (diff) {
            // Reduces the average to 5 bits and expands it again by repeating the top bits, as the
            // decoder does. An average of 200 becomes 24, which expands to 192 | 6 = 198.
            q[h][k] = std::clamp((avg[h][k] * 31 + 127) / 255, 0, 31);
            base[h][k] = (q[h][k] << 3) | (q[h][k] >> 2);
          } else {
            q[h][k] = std::clamp((avg[h][k] * 15 + 127) / 255, 0, 15);
            // Multiplying by 17 repeats the 4 bits in both nibbles: 200 becomes 12, then 204.
            base[h][k] = q[h][k] * 17;
          }
        }
      }
      if (diff) {
        for (int k = 0; k < 3; ++k) {
          int d = q[1][k] - q[0][k];
          // The second base is stored as a signed 3-bit difference from the first, which only
          // reaches from -4 to 3; halves further apart need the individual coding.
          if (d < -4 || d > 3) ok = false;
        }
      }
      if (!ok) continue;
      SubResult r0 = fit_half(px[0], base[0][0], base[0][1], base[0][2]);
      SubResult r1 = fit_half(px[1], base[1][0], base[1][1], base[1][2]);
      long err = r0.err + r1.err;
      if (best_err >= 0 && err >= best_err) continue;
      best_err = err;
      uint64_t bits = 0;
      if (diff) {
        for (int k = 0; k < 3; ++k) {
          // Masking gives the two's complement form: from 24 to 22 is -2, stored as 6.
          int d = (q[1][k] - q[0][k]) & 7;
          bits |= static_cast<uint64_t>((q[0][k] << 3) | d) << (56 - 8 * k);
        }
      } else {
        for (int k = 0; k < 3; ++k) {
          bits |= static_cast<uint64_t>((q[0][k] << 4) | q[1][k]) << (56 - 8 * k);
        }
      }
      bits |= static_cast<uint64_t>(r0.table) << 37;
      bits |= static_cast<uint64_t>(r1.table) << 34;
      bits |= static_cast<uint64_t>(diff) << 33;
      bits |= static_cast<uint64_t>(flip) << 32;
      // Modifier index m: 0 +small, 1 +large, 2 -small, 3 -large; msb in bits 16-31.
      const SubResult* rs[2] = {&r0, &r1};
      for (int h = 0; h < 2; ++h) {
        for (int i = 0; i < 8; ++i) {
          int m = rs[h]->idx[i];
          // ETC1 numbers pixels down the columns, while `block` runs along the rows. Pixel (2, 1)
          // is block[6] but uses bits 9 and 25.
          int pi = xs[h][i] * 4 + ys[h][i];
          bits |= static_cast<uint64_t>((m >> 1) & 1) << (16 + pi);
          bits |= static_cast<uint64_t>(m & 1) << pi;
        }
      }
      best_bits = bits;
    }
  }
  // The top byte goes out first, so the red base lands in out[0].
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(best_bits >> (56 - 8 * i));
}

bool write_pkm(const std::string& path, const Image& img) {
  if (img.w % 4 || img.h % 4) return false;
  std::vector<uint8_t> out = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
  auto put16 = [&](int v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  // The size is written twice, first as padded to whole blocks and then as the real one; they
  // agree because both sides are multiples of 4.
  put16(img.w);
  put16(img.h);
  put16(img.w);
  put16(img.h);
  // Flat placeholder art repeats blocks a lot: encode each distinct block once.
  std::map<std::array<uint32_t, 16>, std::array<uint8_t, 8>> cache;
  for (int by = 0; by < img.h; by += 4) {
    for (int bx = 0; bx < img.w; bx += 4) {
      Rgba block[16];
      std::array<uint32_t, 16> key;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          block[y * 4 + x] = img.at(bx + x, by + y);
          const Rgba& p = block[y * 4 + x];
          // Alpha is left out of the key because the encoder ignores it, so blocks that differ
          // only in alpha share one entry.
          key[y * 4 + x] = (p.r << 16) | (p.g << 8) | p.b;
        }
      }
      auto it = cache.find(key);
      if (it == cache.end()) {
        std::array<uint8_t, 8> enc;
        etc1_encode_block(block, enc.data());
        it = cache.emplace(key, enc).first;
      }
      out.insert(out.end(), it->second.begin(), it->second.end());
    }
  }
  return write_file(path, out);
}

}  // namespace assets
