// An edition's own splash (module "screen_splash_custom"): one still picture and one translated
// line of text for 2.5 s, as the features table's record `show_splash_custom` {path, image,
// text_key} gives them. The picture fades in from black over 0.5 s (taps are refused meanwhile),
// stays until 2 s and fades out by 2.5 s; then the splash's outcome {splash_done,
// prevent_loading}. A tap or key after the fade-in (never on the very first launch) restarts
// the fade to black over 0.25 s and hands the outcome at its end.
//
// An edition that lists the screen without the record gets a black screen that still hands
// its outcome after 2.5 s (the missing record logged as an error).
// Main loop only; the timeline runs on the screen's timer (frame time).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "all/window_screen.h"
#include "lib/zcore/value.h"
#include "platform/event.h"
#include "platform/timer.h"

namespace screen_splash_custom {

// The picture's file: "_assets/_resources/<bundle id>/<path>/<image>".
std::string image_path(const std::string& bundle_id, const std::string& path,
                       const std::string& image);

class ScreenSplashCustom final : public screen_utils::WindowScreen {
 public:
  ScreenSplashCustom();

  void init(double w, double h, DoneCallback done) override;
  void update(double dt) override;
  bool on_input(const platform::Event& e) override;
  void destroy() override;

  void skip();
  void start_animation();

  // Seams: the global record (the first-launch rule) and the features record; tests replace
  // them.
  std::function<zcore::Value()> load_global;
  std::function<zcore::Value()> settings;

  // State, read by tests and the screenshots.
  double w = 0, h = 0, sw = 0, sh = 0;
  bool first_launch = true, prevent_skip = false, skipped = false;
  std::shared_ptr<zframe::zui::ZView> content, overlay, picture, text;

 private:
  void done();

  DoneCallback done_;
  platform::Timer timer_;
};

// Registers the module "screen_splash_custom" with the director.
void register_screen();

}  // namespace screen_splash_custom
