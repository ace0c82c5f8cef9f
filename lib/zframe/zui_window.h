// zframe::zui::ZWindow: the root view of a screen, the battle HUD and every pop-up tree.
//
// It places the tree on the display (`origin` in display pixels, `scale` fitting the screen's
// reference size) and turns the framework's input into view handlers: press, release, click,
// drag and drop, wheel, hover, raw touches, keys, text and keyboard focus. Events arrive
// through the one input entry `on_input`; `update` runs once per frame after the frame's
// events and reads the pointer for dragging and hover.
//
// Pointer events walk the hit list at the event's point, top-most innermost view first: a
// view with the event's handler gets it and the walk stops unless the handler gave true; a
// view without one stops the walk when its propagate flag for the event is false.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/zframe/zui.h"
#include "platform/event.h"

namespace zframe::zui {

class ZWindow : public ZView {
 public:
  ZWindow* as_window() override { return this; }
  const ZWindow* as_window() const override { return this; }
  Point origin;
  double drag_threshold = 4;
  std::weak_ptr<ZView> focused;
  std::weak_ptr<ZView> responder;
  bool disable_mouse_enter = false;

  // Where the pointer is, in display pixels, and whether its button is down. By default the
  // framework's first finger down, else its mouse; tests and the headless driver may replace it.
  struct Pointer {
    double x = 0, y = 0;
    bool down = false;
  };
  std::function<Pointer()> read_pointer;
  // The pointer as read_pointer (or the framework) gives it, in display pixels.
  Pointer pointer() const;
  // Whether a shift key is held (tab goes backwards).
  std::function<bool()> shift_down;

  void initialize(const InitArgs& args) override;

  // The one input entry: gives true when a view took the event.
  bool on_input(const platform::Event& e);

  void draw() override;
  void draw_child(ZView& child);
  // The pointer minus `origin`, and whether button 1 or 2 is down.
  std::tuple<double, double, bool> get_mouse_position() const;
  bool mousepressed(double x, double y, int button, bool istouch = false);
  bool wheelmoved(double dx, double dy);
  bool mousereleased(double x, double y, int button, bool istouch = false);
  bool touchpressed(int64_t id, double x, double y, double dx, double dy, double pressure);
  bool touchreleased(int64_t id, double x, double y, double dx, double dy, double pressure);
  bool touchmoved(int64_t id, double x, double y, double dx, double dy, double pressure);
  void update(double dt) override;
  void focus_view(const ViewPtr& view);
  ViewPtr find_next_focus(ZView& root, ZView* current, const std::string& key, bool reverse);
  void set_responder(const ViewPtr& view);
  bool keypressed(const std::string& key, bool isrepeat = false);
  bool keyreleased(const std::string& key);
  void textinput(const std::string& text);

  // The pointer state (tests and screens read it).
  std::optional<Point> press_point;
  std::weak_ptr<ZView> drag_view, click_start_view, hover_view;
  std::optional<Point> last_pointer;

 protected:
  bool set_field(const std::string& key, const Value& value) override;
  Value get_field(const std::string& key) const override;
  void relink(const CloneMap& map) override;

 private:
  bool walk_touch(ZView::TouchFn ZView::*handler, bool ZView::*propagate, int64_t id, double x,
                  double y, double dx, double dy, double pressure);
};

}  // namespace zframe::zui
