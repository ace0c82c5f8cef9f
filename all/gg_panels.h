// The game's styled panels and arrangements:
// - GG9View: a panel of any size baked once from one atlas frame cut into nine parts by a slice
//   rectangle; the middle strips are tiled a whole number of times and stretched to the size.
// - GG9SlicesView: a panel baked once from up to nine frames sharing a name prefix, missing
//   right and bottom cells mirrored from the left and top ones; it grows to whole tiles, and
//   can be one column ("v") or one row ("h").
// - GGLayout: a vertical stack that sizes its label children to their wrapped text.
// - GGEllipseText: a title whose letters sit along a half ellipse, each turned with the curve.
// A refused panel logs why and stays in the tree as an empty view of its requested size, so
// the rest of its template still builds. Main loop only.
#pragma once

#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "all/gg_label.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/zui.h"

namespace gg {

// One cell of a baked panel, in texture pixels of the result.
struct PanelCell {
  std::string frame;  // GG9View: "l", "m" or "r" then "t", "m" or "b"; slices: the frame name
  double x = 0, y = 0;
  double sx = 1, sy = 1;  // stretch (GG9View) or mirror (-1, GG9SlicesView)
};

class GG9View : public zui::ZView {
 public:
  std::optional<zcore::Rect> slice_rect;
  // The baked layout (kept for inspection): canvas size in texture pixels and the cells.
  std::optional<std::pair<int, int>> canvas_size;
  std::vector<PanelCell> cells;

  void initialize(const zui::InitArgs& args) override;
  // Bakes the panel now if it waits for its first draw; whether it has its picture.
  bool bake();

 protected:
  bool set_field(const std::string& key, const zcore::Value& value) override;
  zcore::Value get_field(const std::string& key) const override;
  // The panel is baked (and its frame's page read) at its first draw: a panel made and never
  // shown costs neither.
  void _draw_self() override;

 private:
  zframe::AtlasFramePtr bake_frame_;  // set while the bake waits
};

class GG9SlicesView : public zui::ZView {
 public:
  static const std::vector<std::string> image_suffixes;
  // A missing cell frame: the frame drawn in its place and the mirroring (x, y).
  struct Miss {
    const char* from;
    bool mirror_x, mirror_y;
  };
  static const std::vector<std::pair<std::string, Miss>> image_suffixes_miss_map;

  std::optional<std::string> slices_prefix;
  std::optional<std::string> direction;
  std::optional<std::pair<int, int>> canvas_size;
  std::vector<PanelCell> cells;

  void initialize(const zui::InitArgs& args) override;

 protected:
  // Lays the panel out for the requested size and bakes it; false (logged) when refused.
  bool bake(std::optional<Point> want, const std::optional<std::string>& prefix,
            const std::optional<std::string>& dir);
  zcore::Value get_field(const std::string& key) const override;
};

class GGLayout : public zui::ZView {
 public:
  std::string layout = "top";
  double space = 0;

  void initialize(const zui::InitArgs& args) override;
  // Stacks the children again; the owner calls it after changing children or texts.
  void update_layout();

 protected:
  bool set_field(const std::string& key, const zcore::Value& value) override;
  zcore::Value get_field(const std::string& key) const override;
};

class GGEllipseText : public zui::ZView {
 public:
  double ellipse_w = 0, ellipse_h = 0;
  double max_angle = std::numbers::pi / 2;
  std::string text;
  std::optional<std::string> text_key;
  std::optional<std::string> font_name;
  std::optional<double> font_size;
  bool drawn = false;

  void initialize(const zui::InitArgs& args) override;
  // Lays the letters out again (the owner calls it after changing `text`).
  void redraw();
  void _draw_self() override;

 protected:
  bool set_field(const std::string& key, const zcore::Value& value) override;
  zcore::Value get_field(const std::string& key) const override;
};

}  // namespace gg
