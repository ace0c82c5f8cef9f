#include "lib/zframe/zui_video.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstring>

#include "lib/zframe/asset_files.h"

namespace zframe::zui {

namespace g = platform::graphics;

namespace {

uint8_t clamp_byte(double v) {
  return uint8_t(std::clamp(v, 0.0, 255.0) + 0.5);
}

}  // namespace

// The Ogg demultiplexer and the Theora decoder over the file's bytes.
struct Video::Decoder {
  std::string bytes;
  size_t fed = 0;
  ogg_sync_state sync{};
  ogg_stream_state stream{};
  bool have_stream = false;
  th_info info{};
  th_comment comment{};
  th_setup_info* setup = nullptr;
  th_dec_ctx* dec = nullptr;
  // The first data packet, met while the headers were read.
  std::optional<ogg_packet> pending;
  std::vector<unsigned char> pending_bytes;
  std::unique_ptr<platform::ImageData> picture;

  Decoder() {
    ogg_sync_init(&sync);
    th_info_init(&info);
    th_comment_init(&comment);
  }
  ~Decoder() {
    if (dec) th_decode_free(dec);
    if (setup) th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    if (have_stream) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
  }

  // The next page of the file; false at its end.
  bool next_page(ogg_page& page) {
    while (ogg_sync_pageout(&sync, &page) != 1) {
      if (fed >= bytes.size()) return false;
      size_t n = std::min<size_t>(4096, bytes.size() - fed);
      char* buf = ogg_sync_buffer(&sync, long(n));
      std::memcpy(buf, bytes.data() + fed, n);
      ogg_sync_wrote(&sync, long(n));
      fed += n;
    }
    return true;
  }

  // The next packet of the Theora stream; false at the file's end.
  bool next_packet(ogg_packet& packet) {
    while (ogg_stream_packetout(&stream, &packet) != 1) {
      ogg_page page;
      if (!next_page(page)) return false;
      // Pages of other streams (sound) are refused by their serial number.
      ogg_stream_pagein(&stream, &page);
    }
    return true;
  }

  // Finds the Theora stream among the first pages and reads its three headers.
  bool read_headers(std::string& error) {
    ogg_page page;
    while (!have_stream) {
      if (!next_page(page) || !ogg_page_bos(&page)) {
        error = "no Theora stream";
        return false;
      }
      ogg_stream_state test;
      ogg_stream_init(&test, ogg_page_serialno(&page));
      ogg_stream_pagein(&test, &page);
      ogg_packet packet;
      if (ogg_stream_packetout(&test, &packet) == 1 &&
          th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
        stream = test;
        have_stream = true;
      } else {
        ogg_stream_clear(&test);
      }
    }
    while (true) {
      ogg_packet packet;
      if (!next_packet(packet)) {
        error = "the Theora headers end early";
        return false;
      }
      int r = th_decode_headerin(&info, &comment, &setup, &packet);
      if (r == 0) {
        // The packet's bytes live in the stream's buffer only until the next packet.
        pending_bytes.assign(packet.packet, packet.packet + packet.bytes);
        pending = packet;
        pending->packet = pending_bytes.data();
        break;
      }
      if (r < 0) {
        error = "bad Theora header";
        return false;
      }
    }
    // The decoder allocates whole frames up front: refuse sizes no phone video has.
    if (info.frame_width > 4096 || info.frame_height > 4096) {
      error = "the frame is too large";
      return false;
    }
    dec = th_decode_alloc(&info, setup);
    if (!dec) {
      error = "the Theora decoder refused the stream";
      return false;
    }
    picture = std::make_unique<platform::ImageData>(int(info.pic_width), int(info.pic_height));
    return true;
  }

  // Decodes the next frame into the picture; false at the end of the stream.
  bool decode() {
    ogg_packet packet;
    if (pending) {
      packet = *pending;
      pending.reset();
    } else if (!next_packet(packet)) {
      return false;
    }
    ogg_int64_t granule = 0;
    int r = th_decode_packetin(dec, &packet, &granule);
    if (r == TH_DUPFRAME) return true;
    if (r != 0) return true;  // a damaged frame keeps the last picture
    th_ycbcr_buffer ycbcr;
    if (th_decode_ycbcr_out(dec, ycbcr) != 0) return true;
    to_rgba(ycbcr);
    return true;
  }

  // BT.601 video range to RGBA, over the picture region.
  void to_rgba(const th_ycbcr_buffer ycbcr) {
    int xdec = info.pixel_fmt == TH_PF_444 ? 0 : 1;
    int ydec = info.pixel_fmt == TH_PF_420 ? 1 : 0;
    uint8_t* out = picture->data();
    int w = picture->get_width(), h = picture->get_height();
    for (int y = 0; y < h; ++y) {
      int fy = y + int(info.pic_y);
      const unsigned char* yrow = ycbcr[0].data + fy * ycbcr[0].stride;
      const unsigned char* urow = ycbcr[1].data + (fy >> ydec) * ycbcr[1].stride;
      const unsigned char* vrow = ycbcr[2].data + (fy >> ydec) * ycbcr[2].stride;
      for (int x = 0; x < w; ++x) {
        int fx = x + int(info.pic_x);
        double Y = 1.164 * (yrow[fx] - 16);
        double U = urow[fx >> xdec] - 128, V = vrow[fx >> xdec] - 128;
        uint8_t* p = out + (size_t(y) * w + x) * 4;
        p[0] = clamp_byte(Y + 1.596 * V);
        p[1] = clamp_byte(Y - 0.813 * V - 0.391 * U);
        p[2] = clamp_byte(Y + 2.018 * U);
        p[3] = 255;
      }
    }
  }
};

std::shared_ptr<Video> Video::open(const std::string& path, std::string* error) {
  auto bytes = asset_files::read(path);
  if (!bytes) {
    if (error) *error = "cannot read " + path;
    return nullptr;
  }
  auto d = std::make_unique<Decoder>();
  d->bytes = std::move(*bytes);
  std::string why;
  if (!d->read_headers(why)) {
    if (error) *error = path + ": " + why;
    return nullptr;
  }
  std::shared_ptr<Video> v(new Video(std::move(d)));
  // The first frame shows before the video plays.
  if (!v->decode_next()) v->at_end_ = true;
  return v;
}

Video::Video(std::unique_ptr<Decoder> d) : d_(std::move(d)) {}
Video::~Video() = default;

int Video::get_width() const {
  return int(d_->info.pic_width);
}
int Video::get_height() const {
  return int(d_->info.pic_height);
}
double Video::get_fps() const {
  const th_info& i = d_->info;
  return i.fps_denominator ? double(i.fps_numerator) / i.fps_denominator : 0;
}

const platform::ImageData& Video::frame() const {
  return *d_->picture;
}

void Video::play() {
  if (!at_end_) playing_ = true;
}

void Video::pause() {
  playing_ = false;
}

bool Video::decode_next() {
  if (!d_->decode()) return false;
  ++frame_number_;
  texture_stale_ = true;
  return true;
}

void Video::update(double dt) {
  if (!playing_) return;
  time_ += dt;
  double fps = get_fps();
  if (!(fps > 0)) return;
  // Frame n (from 1) is due at (n - 1) / fps seconds.
  while (frame_number_ / fps <= time_) {
    if (!decode_next()) {
      at_end_ = true;
      playing_ = false;
      return;
    }
  }
}

void Video::draw(double x, double y) {
  if (texture_stale_ || !texture_) {
    if (!texture_ || !texture_->replace_pixels(frame())) texture_ = g::new_image(frame());
    texture_stale_ = false;
  }
  if (texture_) g::draw(*texture_, x, y);
}

// --- ZVideoView ------------------------------------------------------------------------------

void ZVideoView::initialize(const InitArgs& args) {
  auto it = args.find("video_name");
  video_name = it != args.end() && it->second.is_string() ? it->second.as_string() : "";
  std::string error;
  video = video_name.empty() ? nullptr : Video::open(video_name, &error);
  InitArgs base;
  if (video) {
    base["size"] = Value::map({{"x", video->get_width()}, {"y", video->get_height()}});
  } else {
    logger().error("video not found: %s", video_name);
    if (!error.empty()) logger().debug("%s", error);
  }
  ZView::initialize(base);
}

void ZVideoView::update(double dt) {
  ZView::update(dt);
  if (video) video->update(dt);
}

void ZVideoView::_draw_self() {
  ZView::_draw_self();
  if (video) video->draw(0, 0);
}

bool ZVideoView::set_field(const std::string& key, const Value& v) {
  // The name acts only through the initializer's argument.
  if (key == "video_name") return true;
  return ZView::set_field(key, v);
}

Value ZVideoView::get_field(const std::string& key) const {
  if (key == "video_name") return video_name;
  return ZView::get_field(key);
}

}  // namespace zframe::zui
