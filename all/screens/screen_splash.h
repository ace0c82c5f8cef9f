// The splash: the logo's entry, its shine and its fade, optionally after a splash video, then
// the outcome {splash_done, prevent_loading} to the director. The very first launch (no
// global record with first_launch_time) cannot be skipped; later launches fade to black on
// any key or tap and hand the outcome once.
//
// Timeline of the logo at the default fade (0.8 s): 0.6 s of entry, the shine at 0.6 s, the
// fade-out at 2.1 s, the outcome at 3.1 s.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/window_screen.h"
#include "lib/zcore/value.h"
#include "platform/event.h"
#include "platform/timer.h"

namespace zframe::zui {
class ZVideoView;
}
namespace platform::audio {
class Source;
}

namespace screen_splash {

// A platform service that plays a video natively (full screen, above the game).
class VideoService {
 public:
  virtual ~VideoService() = default;
  virtual void set_video_name(const std::string& name, bool absolute) = 0;
  virtual void play() = 0;
  virtual bool is_finished() = 0;
  virtual void stop() = 0;
};

// The splash's video settings, one record, from the features table: the native player
// (`splash_video_service`, `splash_video_service_items`, `splash_video_service_path`), the file
// video (`splash_video_path`), the logo's fade-out (`splash_fade_out_duration`, seconds) and the
// time-out of a video that never reports its end (`splash_video_timeout`, seconds). This build's
// table sets none of them: the logo alone, fading over 0.8 s.
struct VideoSettings {
  std::string service;                     // native video service name ("" for none)
  std::vector<std::string> service_items;  // native video file names to choose from
  std::string service_path;                // folder put before the chosen native file
  // The native player gets a full "file://" URL of the file under the assets (an unpackaged
  // game) instead of the path under `service_path`.
  bool file_url = false;
  std::string video_path;  // file video under the assets root; ending in "*" names a folder
  double fade_out_duration = 0.8;
  // A video that has not ended after this long is stopped and the logo follows (longer than
  // any splash video, so only a video that never reports its end meets it).
  double video_timeout = 30;
};

// The settings the features table gives; a duration that is not one is logged and its default
// taken.
VideoSettings features_video_settings();

// The native video for a design size sw x sh (already capped) and a window w pixels wide:
// the aspect nearest the design aspect (the smaller ratio among equals), "Landscape" only, an
// item without width at once, else the width nearest w (the first among equals).
std::optional<std::string> choose_native_video(const std::vector<std::string>& items, double sw,
                                               double sh, double w);
// The file video of a folder's items for a window of w x h pixels (its real aspect; the
// larger ratio among equals) and a design width sw.
std::optional<std::string> choose_file_video(const std::vector<std::string>& items, double w,
                                             double h, double sw);

class ScreenSplash final : public screen_utils::WindowScreen {
 public:
  ScreenSplash();

  void init(double w, double h, DoneCallback done) override;
  void update(double dt) override;
  bool on_input(const platform::Event& e) override;
  void destroy() override;

  // Any key, button or tap.
  void skip();

  // What the screen reads and plays; the defaults are storage, the settings' volume, the
  // sound folder's file and no video service. Tests replace them.
  std::function<zcore::Value()> load_global, load_settings;
  std::function<void(double volume)> play_shimmer;
  std::function<std::shared_ptr<VideoService>(const std::string& name)> find_video_service;
  std::function<std::vector<std::string>(const std::string& folder)> list_folder;
  VideoSettings video_settings;

  // State, read by tests and the screenshots.
  double w = 0, h = 0, sw = 0, sh = 0;
  // Physical pixels per design unit, for the name written on the logo's panel.
  double scale = 1;
  bool first_launch = true, skipped = false, animation_started = false;
  std::shared_ptr<zframe::zui::ZView> content, overlay, logo_image, logo_text, shine;
  std::shared_ptr<zframe::zui::ZVideoView> video;
  std::shared_ptr<VideoService> video_service;

 private:
  void start_animation();
  void play_video_hw();
  void play_video_sw();
  void after_video();
  void done();

  DoneCallback done_;
  platform::Timer timer_;
  double clock_ = 0, video_start_ts_ = 0;
  std::shared_ptr<platform::audio::Source> shimmer_;
};

// Registers the module "screen_splash" with the director.
void register_screen();

}  // namespace screen_splash
