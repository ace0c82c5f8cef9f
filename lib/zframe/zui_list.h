// zframe::zui::ZScrollList: a clipped vertical list of rows with a scroller bar.
//
//   auto list = find_class("ZScrollList")->create({{"size", size_value}});
//   for (auto& row : rows) list->add_row(row);   // stacked downwards from y 0
//   list->scroll_to_show_y(selected_y);
//
// `scroll_origin_y` is the rows' offset: 0 at the top, negative when scrolled down, and kept
// between minus (content height - list height) and 0. The wheel scrolls `scroll_amount` per
// step; steps that follow each other within 0.25 s in one direction grow by
// `scroll_acceleration` each (1, 2, 4 ... up to 30). A press on the scroller track and a drag
// along it step the content by `scroll_amount` for each thumb distance that matches it. Wheel
// events stop at the list; a list whose content fits never scrolls. Main loop only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lib/zframe/zui.h"

namespace zframe::zui {

class ZScrollList : public ZView {
 public:
  double content_height = 0;
  double scroll_amount = 1;
  double scroll_acceleration = 2;
  double scroller_width = 16;
  double scroller_margin = 4;
  bool scroller_hidden = false;
  Rect scroller_rect;
  // The clock of the wheel's acceleration (the framework's time unless set).
  std::function<double()> now;

  // Node keys: "scroll_amount", "scroll_acceleration", "scroller_width", "scroller_margin",
  // "scroller_hidden", and the colours "scroller_background" and "scroller_foreground".
  void initialize(const InitArgs& args) override;
  // The thumb's width and margin (each when given); the track follows them.
  void set_scroller_size(std::optional<double> width = std::nullopt,
                         std::optional<double> margin = std::nullopt);
  void draw() override;
  void clear_rows();
  // The row goes below the last one (its x is left alone).
  void add_row(const ViewPtr& row);
  bool is_at_bottom() const;
  bool is_at_top() const;
  // The content's end meets the list's bottom, also when the content is shorter.
  void scroll_to_bottom();
  void scroll_to_top();
  // Content point y as near the list's middle as the limits allow.
  void scroll_to_show_y(double y);
  // The lowest offset: minus (content height - list height).
  double min_scroll() const { return -(content_height - size.y); }
  // Frame time: the base's update, then the drag along the scroller track.
  void update(double dt) override;

  // The handlers the list puts in its slots.
  bool on_list_down(int button, double x, double y, bool istouch);
  bool on_list_up(int button, double x, double y, ZView* drag, bool istouch);
  void on_list_exit(ZView* drag);
  bool on_list_scroll(int button, double x, double y, bool istouch);

 protected:
  bool set_field(const std::string& key, const Value& value) override;
  Value get_field(const std::string& key) const override;
  void relink(const CloneMap& map) override;

 private:
  bool content_taller() const { return content_height > size.y; }
  bool in_track(double x, double y) const;
  void clamp_scroll();
  double time_now() const;

  struct WheelStep {
    double amount = 0, ts = 0;
    int direction = 0;
  };
  std::optional<WheelStep> last_wheel_;
  // The pointer's y where the last scroller step was taken, while a track drag goes on.
  std::optional<double> track_drag_y_;
};

}  // namespace zframe::zui
