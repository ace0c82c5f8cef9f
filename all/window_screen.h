// A screen that is one window: each frame's update, drawing and input go to that window, and
// destroying the screen destroys it. Screens of this kind build the window in their init,
// usually from a view template at the interface's reference size:
//
//   const auto area = fit_layout(w, h);                       // sw x sh units, labels scaled
//   if (!build_window("screen_slots", my_context(area), area)) ... // logged by the caller
#pragma once

#include <memory>
#include <string>

#include "all/director.h"
#include "all/screen_utils.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui_window.h"
#include "platform/event.h"

namespace screen_utils {

class WindowScreen : public director::Item {
 public:
  void update(double dt) override {
    if (window_) window_->update(dt);
  }
  void draw() override {
    if (window_) window_->draw();
  }
  bool on_input(const platform::Event& e) override { return window_ && window_->on_input(e); }
  void destroy() override {
    if (window_) window_->destroy();
    window_.reset();
  }

  // The window's view of that id (nullptr without one, or before the window is built).
  zframe::zui::ZView* view(const std::string& id) {
    return window_ ? window_->get_child_by_id(id) : nullptr;
  }

 protected:
  // The interface's layout for a window of w x h pixels (the reference size clamped to the
  // phone's aspects), with the styled labels' font scale and reference height set to it.
  ClampedWindow fit_layout(double w, double h);
  // The window built from the view template `name` with `ctx`, scaled, sized and placed as
  // `area` says; false (and no window) when the template gives no window.
  bool build_window(const std::string& name, const zcore::Value& ctx, const ClampedWindow& area);

  std::shared_ptr<zframe::zui::ZWindow> window_;
};

}  // namespace screen_utils
