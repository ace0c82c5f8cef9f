// zframe::zui::ZVideoView and the video it shows.
//
// Video is the framework's video object: an Ogg Theora file opened through the asset files,
// decoded frame by frame as its clock passes each frame's time (libtheora, libogg). The clock
// advances only while it plays, by the frame times its owner gives to `update`; a video that
// reaches its end stops on its last frame.
//
// ZVideoView shows a video's current frame at (0, 0), unscaled, and is the video's size; a file
// that cannot be opened is logged ("video not found: %s") and the view shows nothing. Playing,
// scaling and placing are the caller's:
//
//   auto v = find_class("ZVideoView")->create({{"video_name", "/all-phone/videos/intro.ogv"}});
//   static_cast<ZVideoView&>(*v).video->play();
//
// Main loop only (the decoding is plain memory; the texture is made at the first draw).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lib/zframe/zui.h"
#include "platform/graphics.h"

namespace zframe::zui {

class Video {
 public:
  // nullptr, and *error set, when the file is missing or holds no Theora stream.
  static std::shared_ptr<Video> open(const std::string& path, std::string* error = nullptr);
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // The picture's size in pixels.
  int get_width() const;
  int get_height() const;
  double get_fps() const;
  void play();
  void pause();
  bool is_playing() const { return playing_; }
  // Seconds into the video.
  double tell() const { return time_; }
  // Frame time: while playing, the clock advances and the frames that fell due are decoded.
  void update(double dt);
  // The frame shown now, as pixels, and its number from 1 (the first frame is decoded at open).
  const platform::ImageData& frame() const;
  int frame_number() const { return frame_number_; }
  // Whether the last frame was reached.
  bool at_end() const { return at_end_; }
  // The current frame at (x, y) in the current colour and transform.
  void draw(double x = 0, double y = 0);

 private:
  struct Decoder;
  explicit Video(std::unique_ptr<Decoder> d);
  bool decode_next();

  std::unique_ptr<Decoder> d_;
  bool playing_ = false;
  bool at_end_ = false;
  double time_ = 0;
  int frame_number_ = 0;
  platform::ImagePtr texture_;
  bool texture_stale_ = true;
};

class ZVideoView : public ZView {
 public:
  // Its update runs while hidden: it shows or removes itself, or runs its own clock.
  ZVideoView() { update_when_hidden(); }
  std::string video_name;
  std::shared_ptr<Video> video;

  // Argument "video_name": the file to open.
  void initialize(const InitArgs& args) override;
  // Frame time: the base's update, then the video's clock.
  void update(double dt) override;
  void _draw_self() override;

 protected:
  bool set_field(const std::string& key, const Value& value) override;
  Value get_field(const std::string& key) const override;
};

}  // namespace zframe::zui
