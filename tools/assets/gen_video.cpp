// Writes the placeholder video clip: an Ogg Theora file of 64 x 48 pixels, 8 frames at 8 frames a
// second, each frame one solid colour (red, green, blue, yellow, cyan, magenta, white, grey) with
// a black block along the top that moves right by 8 pixels a frame, so that a player shows
// which frame it is on. Usage: vh_gen_video OUTPUT.ogv
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr int W = 64, H = 48, FRAMES = 8, FPS = 8;
// The block along the top: this many rows high and wide, moving by its width each frame.
constexpr int BLOCK = 8;

struct Rgb {
  double r, g, b;
};
constexpr Rgb COLOURS[FRAMES] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 255, 0},
                                 {0, 255, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}};

unsigned char byte(double v) {
  return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5);
}

// BT.601 video range, as Theora players convert it back.
void ycbcr(Rgb c, unsigned char& y, unsigned char& cb, unsigned char& cr) {
  y = byte(16 + 0.257 * c.r + 0.504 * c.g + 0.098 * c.b);
  cb = byte(128 - 0.148 * c.r - 0.291 * c.g + 0.439 * c.b);
  cr = byte(128 + 0.439 * c.r - 0.368 * c.g - 0.071 * c.b);
}

bool write_pages(ogg_stream_state& os, std::FILE* out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
    if (std::fwrite(page.header, 1, size_t(page.header_len), out) != size_t(page.header_len) ||
        std::fwrite(page.body, 1, size_t(page.body_len), out) != size_t(page.body_len))
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vh_gen_video OUTPUT.ogv\n");
    return 2;
  }
  std::filesystem::path path(argv[1]);
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::fprintf(stderr, "vh_gen_video: cannot write %s\n", argv[1]);
    return 1;
  }

  th_info info;
  th_info_init(&info);
  info.frame_width = info.pic_width = W;
  info.frame_height = info.pic_height = H;
  info.pic_x = info.pic_y = 0;
  info.fps_numerator = FPS;
  info.fps_denominator = 1;
  info.aspect_numerator = info.aspect_denominator = 1;
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = TH_PF_420;
  info.target_bitrate = 0;
  info.quality = 63;
  // Every frame a key frame: a player that seeks finds each one whole.
  info.keyframe_granule_shift = 0;
  th_enc_ctx* enc = th_encode_alloc(&info);
  th_info_clear(&info);
  if (!enc) {
    std::fprintf(stderr, "vh_gen_video: the Theora encoder refused the settings\n");
    return 1;
  }

  ogg_stream_state os;
  ogg_stream_init(&os, 0x76683200);
  th_comment comment;
  th_comment_init(&comment);
  ogg_packet packet;
  bool ok = true;
  // The first header has a page of its own; the other two follow before the first frame.
  bool first = true;
  while (th_encode_flushheader(enc, &comment, &packet) > 0) {
    ogg_stream_packetin(&os, &packet);
    if (first) ok = ok && write_pages(os, out, true);
    first = false;
  }
  ok = ok && write_pages(os, out, true);
  th_comment_clear(&comment);

  std::vector<unsigned char> y(W * H), cb(W * H / 4), cr(W * H / 4);
  for (int f = 0; f < FRAMES && ok; ++f) {
    unsigned char fy, fcb, fcr, by, bcb, bcr;
    ycbcr(COLOURS[f], fy, fcb, fcr);
    ycbcr({0, 0, 0}, by, bcb, bcr);
    auto in_block = [&](int px, int py) {
      return py < BLOCK && px >= f * BLOCK && px < (f + 1) * BLOCK;
    };
    for (int py = 0; py < H; ++py)
      for (int px = 0; px < W; ++px) y[size_t(py * W + px)] = in_block(px, py) ? by : fy;
    for (int py = 0; py < H / 2; ++py)
      for (int px = 0; px < W / 2; ++px) {
        bool b = in_block(px * 2, py * 2);
        cb[size_t(py * W / 2 + px)] = b ? bcb : fcb;
        cr[size_t(py * W / 2 + px)] = b ? bcr : fcr;
      }
    th_ycbcr_buffer buf;
    buf[0] = {W, H, W, y.data()};
    buf[1] = {W / 2, H / 2, W / 2, cb.data()};
    buf[2] = {W / 2, H / 2, W / 2, cr.data()};
    if (th_encode_ycbcr_in(enc, buf) != 0) {
      std::fprintf(stderr, "vh_gen_video: frame %d refused\n", f + 1);
      ok = false;
      break;
    }
    bool last = f == FRAMES - 1;
    while (th_encode_packetout(enc, last ? 1 : 0, &packet) > 0) ogg_stream_packetin(&os, &packet);
    ok = ok && write_pages(os, out, last);
  }
  ok = ok && write_pages(os, out, true);
  th_encode_free(enc);
  ogg_stream_clear(&os);
  if (std::fclose(out) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "vh_gen_video: cannot write %s\n", argv[1]);
    std::filesystem::remove(path, ec);
    return 1;
  }
  return 0;
}
