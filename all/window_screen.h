// A screen that is one window: each frame's update, drawing and input go to that window, and
// destroying the screen destroys it. Screens of this kind build the window in their init.
#pragma once

#include <memory>

#include "all/director.h"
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

 protected:
  std::shared_ptr<zframe::zui::ZWindow> window_;
};

}  // namespace screen_utils
