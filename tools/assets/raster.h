// Small RGBA raster for the placeholder art: shapes drawn through an affine transform, a tiny
// built-in digit font, PNG writing (zlib) and ETC1 encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Image {
  int w = 0, h = 0;
  std::vector<Rgba> px;
  Image() = default;
  Image(int w_, int h_, Rgba fill = {}) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
  Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  const Rgba& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  // Source-over blend of one pixel.
  void blend(int x, int y, Rgba c);
  // Copies a rectangle of `src` to (dx, dy).
  void blit(const Image& src, int sx, int sy, int w, int h, int dx, int dy);
};

// 2D affine map from shape space to pixels: p' = (a*x + b*y + tx, c*x + d*y + ty).
struct Xform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  static Xform make(double cx, double cy, double scale, double angle);
  void apply(double x, double y, double& ox, double& oy) const;
  bool invert(double x, double y, double& ox, double& oy) const;
};

// Shapes, all in shape space through the transform, clipped to the image.
void fill_ellipse(Image& img, const Xform& t, double cx, double cy, double rx, double ry, Rgba c);
void fill_rect(Image& img, const Xform& t, double x0, double y0, double x1, double y1, Rgba c);
void fill_triangle(Image& img, const Xform& t, double x0, double y0, double x1, double y1,
                   double x2, double y2, Rgba c);
// A thick segment with round-free square ends.
void stroke(Image& img, const Xform& t, double x0, double y0, double x1, double y1, double width,
            Rgba c);
// A filled polygon (any winding; even-odd rule), points as x, y pairs.
void fill_polygon(Image& img, const Xform& t, const std::vector<double>& xy, Rgba c);
// The band between two ellipses of one centre (an empty inner radius fills the whole disc).
void fill_ring(Image& img, const Xform& t, double cx, double cy, double r_out, double r_in, Rgba c);
// A five-pointed star, its points on radius `r` (the inner corners at `r * inner`).
void fill_star(Image& img, const Xform& t, double cx, double cy, double r, double inner,
               double angle, Rgba c);
// Draws a `width`-pixel outline of colour `c` around everything opaque in the image, behind it.
void outline(Image& img, Rgba c, int width);

// Text of digits, '_', '-', '+' and capital letters in a 3x5 pixel font, `scale` pixels per dot,
// top-left at (x, y) in pixels. Returns the width drawn.
int draw_text(Image& img, int x, int y, const std::string& text, int scale, Rgba c);
int text_width(const std::string& text, int scale);

bool write_png(const std::string& path, const Image& img);
// ETC1 (".pkm", version 10, no mip maps) of an opaque image whose sides are multiples of 4.
bool write_pkm(const std::string& path, const Image& img);
// Encodes one 4x4 block (pixels row by row) into 8 bytes.
void etc1_encode_block(const Rgba block[16], uint8_t out[8]);

}  // namespace assets
