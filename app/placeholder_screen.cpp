#include "app/placeholder_screen.h"

#include <cmath>
#include <numbers>

#include "all/i18n.h"
#include "all/screen_utils.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zframe/font_db.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/frame_rate.h"
#include "platform/graphics.h"
#include "version.h"

namespace placeholder_screen {

namespace {

namespace g = platform::graphics;

class Placeholder final : public shell::Handler {
 public:
  explicit Placeholder(const zcore::Value& params) : params_(params) {}

  void update(double dt) override { time_ += dt; }

  void draw() override {
    double w = params_["width"].number_or(g::get_width()),
           h = params_["height"].number_or(g::get_height());
    auto area = screen_utils::clamp_window_aspect(w, h, GUI_REF_W, GUI_REF_H);
    auto safe = screen_utils::get_safe_frame(w, h, GUI_REF_W, GUI_REF_H);
    g::clear(platform::Color{24, 28, 36, 255});
    g::push();
    g::translate(area.origin.x, area.origin.y);
    g::scale(area.scale);
    // The logical area and its safe frame.
    g::set_color(38, 70, 52);
    g::rectangle(platform::DrawMode::fill, 0, 0, area.sw, area.sh);
    g::set_color(90, 140, 100);
    g::set_line_width(1 / area.scale);
    g::rectangle(platform::DrawMode::line, safe.l, safe.t, area.sw - safe.l - safe.r,
                 area.sh - safe.t - safe.b);
    // A ring spinner turning once every two seconds.
    double a = std::fmod(time_, 2.0) * std::numbers::pi;
    g::set_line_width(3);
    g::set_color(240, 200, 80, 60);
    g::circle(platform::DrawMode::line, area.sw / 2, area.sh / 2 + 40, 16);
    g::set_color(240, 200, 80);
    g::arc(platform::DrawMode::line, platform::ArcType::open, area.sw / 2, area.sh / 2 + 40, 16, a,
           a + 0.6 * std::numbers::pi);
    g::pop();
    // Text at the window's pixel size, placed in the area.
    if (!font_ || font_size_ != std::round(22 * area.scale)) {
      font_size_ = std::round(22 * area.scale);
      // The game's heading and body fonts when the font database has them.
      auto h = zframe::font_db.f("h", font_size_);
      auto body = zframe::font_db.f("body", std::round(11 * area.scale));
      font_ = h ? h->font : g::new_default_font(font_size_);
      small_ = body ? body->font : g::new_default_font(std::round(11 * area.scale));
    }
    double cx = area.origin.x, cy = area.origin.y, cw = area.sw * area.scale;
    g::set_color(255, 255, 255);
    if (font_) {
      g::set_font(font_);
      g::printf(i18n::_("GAME_TITLE_VH2"), cx, cy + 60 * area.scale, cw,
                platform::AlignMode::center);
    }
    if (small_) {
      g::set_font(small_);
      g::set_color(200, 210, 220);
      g::printf(std::string(version.string), cx, cy + 100 * area.scale, cw,
                platform::AlignMode::center);
      if (!last_input_.empty())
        g::printf(last_input_, cx, cy + (area.sh - 30) * area.scale, cw,
                  platform::AlignMode::center);
    }
  }

  // Shows the last press of each kind and acts on none, so nothing counts as used.
  bool on_input(const platform::Event& e) override {
    using T = platform::EventType;
    switch (e.type) {
      case T::keypressed:
        last_input_ = "key " + e.key;
        break;
      case T::mousepressed:
        last_input_ =
            fmt::sprintf("%s %d at %.0f,%.0f", e.istouch ? "touch" : "click", e.button, e.x, e.y);
        break;
      case T::touchpressed:
        last_input_ = fmt::sprintf("touch %d at %.0f,%.0f", int(e.id), e.x, e.y);
        break;
      case T::gamepadpressed:
        last_input_ = fmt::sprintf("gamepad %d %s", e.joystick_id, e.control);
        break;
      default:
        break;
    }
    return false;
  }

  // Holds the frame rate at DRAW_FPS (vsync does most of it where there is vsync).
  void limit_fps(double start_ts, double sleep_delay) override {
    if (platform::clock::get_fixed_step()) return;  // scripted runs go as fast as they can
    double budget = 1.0 / DRAW_FPS - sleep_delay;
    double left = budget - (platform::clock::get_time() - start_ts);
    if (left > 0) platform::clock::sleep(left);
  }

 private:
  zcore::Value params_;
  double time_ = 0;
  platform::FontPtr font_, small_;
  double font_size_ = 0;
  std::string last_input_;
};

}  // namespace

std::shared_ptr<shell::Handler> create(const zcore::Value& params) {
  return std::make_shared<Placeholder>(params);
}

}  // namespace placeholder_screen
