#include "all-phone/screens/screen_loading.h"

#include "all/screen_utils.h"
#include "all/sound_db.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zframe/image_db.h"
#include "platform/graphics.h"

namespace screen_loading {

namespace {

namespace g = platform::graphics;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("screen_loading");
  return l;
}

// Draws a frame of the atlases with its trim; (ax, ay) is the anchor inside the untrimmed
// frame in units, sx/sy the extra scale (negative mirrors). False when the frame is missing.
bool draw_frame(const std::string& name, double x, double y, double ax, double ay, double sx,
                double sy, double* width = nullptr) {
  auto f = zframe::image_db.s(name, true);
  if (!f) return false;
  auto page = zframe::image_db.i(f->atlas, true);
  if (!page || !page->image) return false;
  double rs = f->ref_scale;
  if (width) *width = f->size[0] * rs;
  // The trimmed rectangle starts trim (left, top) pixels into the frame.
  g::draw(*page->image, f->quad, x, y, 0, sx * rs, sy * rs, ax / rs - f->trim[0],
          ay / rs - f->trim[1]);
  return true;
}

double frame_width(const std::string& name, double fallback) {
  auto f = zframe::image_db.s(name, true);
  return f ? f->size[0] * f->ref_scale : fallback;
}

}  // namespace

ScreenLoading::ScreenLoading() {
  required_textures = {"loading_common"};
  required_sounds = {"common"};
  ref_res = texture_size_alias("iphone");
  keep_loaded = true;
  is_transition = true;
  transition_state = "initial";
  play_sound = [](const std::string& id) {
    if (sound_db.initialized) sound_db.queue(id);
  };
  stop_all_sounds = [] {
    if (sound_db.initialized) sound_db.stop_all();
  };
}

void ScreenLoading::init(double w, double h, DoneCallback) {
  timer_.clear();
  transition_state = "initial";
  transition_time = 0.3;
  auto area = screen_utils::clamp_window_aspect(w, h, ref_w, ref_h);
  sw = area.sw;
  sh = area.sh;
  scale = area.scale;
  origin_x = area.origin.x;
  origin_y = area.origin.y;
  left_x = 0;
  right_x = sw;
}

void ScreenLoading::update(double dt) {
  timer_.update(dt);
  if (transition_state == "close_requested")
    start_closing();
  else if (transition_state == "open_requested")
    start_opening();
}

void ScreenLoading::start_closing() {
  play_sound("GUITransitionClose");
  transition_state = "closing";
  timer_.script([this]() -> zcore::Co<void> {
    timer_.tween(transition_time, {{&left_x, sw / 2}, {&right_x, sw / 2}}, "in-quad");
    co_await platform::wait(0.7);
    transition_state = "closed";
    // Silences the outgoing screen's music too.
    stop_all_sounds();
  });
}

void ScreenLoading::start_opening() {
  play_sound("GUITransitionOpen");
  transition_state = "opening";
  timer_.script([this]() -> zcore::Co<void> {
    timer_.tween(transition_time, {{&left_x, 0.0}, {&right_x, sw}}, "out-quad");
    co_await platform::wait(0.4);
    transition_state = "open";
  });
}

void ScreenLoading::draw() {
  g::push();
  g::translate(origin_x, origin_y);
  g::scale(scale, scale);
  g::set_color(255, 255, 255);
  double half = sw / 2;
  double door_w = frame_width("transitionDoor", half);
  // Each door is half the layout wide, anchored at its right edge; the right one mirrored.
  double k = half / door_w;
  bool ok = draw_frame("transitionDoor", left_x, 0, door_w, 0, k, 1) &&
            draw_frame("transitionDoor", right_x, 0, door_w, 0, -k, 1);
  if (!ok) {
    // Without the atlas: plain doors, so a switch still hides what it must.
    static bool warned = false;
    if (!warned) log().error("loading screen: the door frames are missing; drawing plain doors");
    warned = true;
    g::set_color(86, 58, 36);
    g::rectangle(platform::DrawMode::fill, left_x - half, 0, half, sh);
    g::rectangle(platform::DrawMode::fill, right_x, 0, half, sh);
    g::set_color(50, 32, 20);
    g::set_line_width(2);
    g::rectangle(platform::DrawMode::line, left_x - half + 1, 1, half - 2, sh - 2);
    g::rectangle(platform::DrawMode::line, right_x + 1, 1, half - 2, sh - 2);
    g::set_color(255, 255, 255);
  }
  // The sign's halves meet in the middle when the doors are closed.
  auto f = zframe::image_db.s("transitionLoading_left", true);
  double sign_h = f ? f->size[1] * f->ref_scale : 0;
  double sign_w = f ? f->size[0] * f->ref_scale : 0;
  draw_frame("transitionLoading_left", left_x, sh / 2, sign_w, sign_h / 2, 1, 1);
  auto fr = zframe::image_db.s("transitionLoading_right", true);
  double rh = fr ? fr->size[1] * fr->ref_scale : 0;
  draw_frame("transitionLoading_right", right_x, sh / 2, 0, rh / 2, 1, 1);
  g::pop();
}

void ScreenLoading::destroy() {
  timer_.clear();
  transition_state = "initial";
}

void register_screen() {
  director::register_screen("screen_loading", [] {
    static std::shared_ptr<ScreenLoading> one = std::make_shared<ScreenLoading>();
    return one;
  });
}

}  // namespace screen_loading
