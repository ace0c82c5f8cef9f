// MapDecoView: the ambient life of the world map, set up entirely by its template keys (no
// per-decoration code): smoke that loops, eagles and a bird that fly by after random waits, a
// tornado that travels a path, the boat that sails once when the road to its stage is drawn.
//
// Template keys (all optional): `animation`, `loop`, `fps` (the view's own); `wait` {min, max}
// whole seconds hidden between plays; `fade_in_time`, `fade_out_time`, `fade_in_alpha` (1),
// `fade_out_alpha` (0); `path` (points in map units), `speed` (units a second), `loop_path`,
// `path_angle_offset`; `path_animations` (start, travel, end) or `path_idx_animations` (each
// with the `path_idx` from which it loops); `disabled` (frozen until `enable`); `debug_path`.
//
// `update` runs every frame through the map view; fades run on the map screen's timer.
#pragma once

#include <optional>
#include <vector>

#include "lib/zframe/zui.h"
#include "platform/timer.h"

namespace map_views {

class MapDecoView : public zframe::zui::ZImageView {
 public:
  struct PathAnimation {
    zframe::zui::Animation animation;
    int path_idx = 0;
  };

  std::optional<std::pair<int, int>> wait;
  std::optional<double> fade_in_time, fade_out_time;
  double fade_in_alpha = 1, fade_out_alpha = 0;
  std::vector<zcore::Point> path;
  double speed = 0;
  bool loop_path = false;
  std::optional<double> path_angle_offset;
  std::vector<zframe::zui::Animation> path_animations;
  std::vector<PathAnimation> path_idx_animations;
  bool disabled = false;
  bool debug_path = false;

  // Run-time state.
  std::optional<double> wait_for;
  std::optional<int> path_idx;  // the point last left, from 1
  std::optional<zcore::Point> path_from, path_to;
  bool path_finished = false;
  int ani_idx = 0;  // the current entry of path_animations or path_idx_animations, from 1
  bool fading = false;

  void initialize(const zframe::zui::InitArgs& args) override;
  // Visible and running again: clears `disabled` and `path_finished`, restarts the clock; the
  // path index, the opacity and a pending wait stay as they are.
  void enable();
  void update(double dt) override;

 private:
  bool animation_finished() const;
  void path_step(double dt);
  void play(const zframe::zui::Animation& a, bool looped);
  platform::Timer& fade_timer();
  bool markers_added_ = false;
  platform::Timer::Handle fade_;
};

}  // namespace map_views
