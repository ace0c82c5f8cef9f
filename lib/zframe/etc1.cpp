/*
 * Unpacks ETC1 blocks on the CPU: each block becomes a 4x4 scratch of RGBA pixels, of which the
 * part inside the picture is copied out. A pixel is the base colour of its half block plus one
 * table offset, the same for red, green and blue.
 */
#include "lib/zframe/etc1.h"

#include <algorithm>
#include <vector>

namespace zframe::etc1 {

namespace {

// Row by the half's 3-bit table number, column by the pixel's 2-bit index, whose high bit makes
// the offset negative and low bit picks the larger one.
constexpr int kTables[8][4] = {{2, 8, -2, -8},       {5, 17, -5, -17},    {9, 29, -9, -29},
                               {13, 42, -13, -42},   {18, 60, -18, -60},  {24, 80, -24, -80},
                               {33, 106, -33, -106}, {47, 183, -47, -183}};

int clamp255(int v) {
  return std::clamp(v, 0, 255);
}
int expand4(int c) {
  return (c << 4) | c;
}
// Repeating the top bits fills the whole range: 31 gives 255, 16 gives 132.
int expand5(int c) {
  return (c << 3) | (c >> 2);
}
// Three-bit two's complement: 7 is -1, 4 is -4.
int sign3(int d) {
  return d >= 4 ? d - 8 : d;
}

}  // namespace

void decode_block(const uint8_t b[8], uint8_t out[64]) {
  bool diff = b[3] & 2;
  bool flip = b[3] & 1;
  int t1 = (b[3] >> 5) & 7, t2 = (b[3] >> 2) & 7;
  int base[2][3];
  for (int k = 0; k < 3; ++k) {
    if (diff) {
      int c1 = b[k] >> 3;
      // The second colour is stored as a difference: byte 0x87 holds 16 and -1, so 16 and 15.
      int c2 = c1 + sign3(b[k] & 7);
      base[0][k] = expand5(c1);
      base[1][k] = expand5(std::clamp(c2, 0, 31));
    } else {
      base[0][k] = expand4(b[k] >> 4);
      base[1][k] = expand4(b[k] & 15);
    }
  }
  uint32_t msb = (b[4] << 8) | b[5], lsb = (b[6] << 8) | b[7];
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) {
      // Index bits run down the columns while the output runs along rows: x=1, y=2 reads bit 6 and
      // writes at byte 36.
      int i = x * 4 + y;
      int m = (((msb >> i) & 1) << 1) | ((lsb >> i) & 1);
      int half = flip ? (y >= 2) : (x >= 2);
      int d = kTables[half ? t2 : t1][m];
      uint8_t* p = out + (y * 4 + x) * 4;
      p[0] = static_cast<uint8_t>(clamp255(base[half][0] + d));
      p[1] = static_cast<uint8_t>(clamp255(base[half][1] + d));
      p[2] = static_cast<uint8_t>(clamp255(base[half][2] + d));
      p[3] = 255;
    }
  }
}

platform::ImageDataPtr decode(std::string_view blocks, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  // Partial blocks count as whole ones: 5x5 pixels take 2x2 blocks, 32 bytes.
  int bw = (width + 3) / 4, bh = (height + 3) / 4;
  if (blocks.size() < static_cast<size_t>(bw) * bh * 8) return nullptr;
  auto img = std::make_shared<platform::ImageData>(width, height);
  uint8_t* dst = img->data();
  uint8_t px[64];
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      decode_block(reinterpret_cast<const uint8_t*>(blocks.data()) + (by * bw + bx) * 8, px);
      for (int y = 0; y < 4; ++y) {
        int yy = by * 4 + y;
        // Drops the padding of blocks that overhang the bottom or right edge.
        if (yy >= height) break;
        for (int x = 0; x < 4; ++x) {
          int xx = bx * 4 + x;
          if (xx >= width) break;
          std::copy(px + (y * 4 + x) * 4, px + (y * 4 + x) * 4 + 4,
                    dst + (static_cast<size_t>(yy) * width + xx) * 4);
        }
      }
    }
  }
  return img;
}

}  // namespace zframe::etc1
