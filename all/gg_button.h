// The game's styled buttons:
// - GGButton: an image button with a glowing shader label as its child; it shrinks a little
//   while pressed and recolours its label on hover.
// - GGImageButton: the common button of the templates, a styled label whose background image
//   swaps between a default, a hover and a pressed image, optionally scaled while pressed.
// - GGToggleButton: a styled label that flips between its true and its false image at each
//   press and reports the new value.
// Their handlers run from the window's input dispatch, in frame time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "all/gg_label.h"
#include "lib/zframe/zui.h"

namespace gg {

class GGButton : public zui::ZImageButton {
 public:
  // The node keys that configure the label, written back when the tree is saved.
  static const std::vector<std::string> label_keys;

  std::optional<double> on_down_scale = 0.95;
  platform::Color label_color_default{233, 233, 178, 255};
  platform::Color label_color_hover{246, 228, 132, 255};
  GGShaderLabel* label = nullptr;
  std::optional<Point> original_scale;

  void initialize(const zui::InitArgs& args) override;
  zcore::Value serialize(bool doing_template = false) const override;
  void apply_disabled_tint(std::optional<platform::Color> color = std::nullopt) override;
  void remove_disabled_tint() override;

  // The behaviours behind the handler slots (a screen may replace a slot and call them).
  void press();
  void release();
  void hover();
  void leave();

 protected:
  zcore::Value get_field(const std::string& key) const override;

 private:
  void set_label_color(const platform::Color& c);
  void restore_scale();
};

class GGImageButton : public GGLabel {
 public:
  std::optional<std::string> default_image_name, hover_image_name, click_image_name;
  std::optional<double> down_scale;

  void initialize(const zui::InitArgs& args) override;

  void enter();
  void exit();
  void down();
  void up();

 protected:
  bool set_field(const std::string& key, const zcore::Value& value) override;
  zcore::Value get_field(const std::string& key) const override;

 private:
  void show(const std::optional<std::string>& image);
};

class GGToggleButton : public GGLabel {
 public:
  std::optional<std::string> true_image_name, false_image_name;
  std::optional<double> down_scale;
  bool value = true;
  // Called with the new value by every set_value (the owner's handler).
  std::function<void(bool value)> on_change;

  void initialize(const zui::InitArgs& args) override;
  void set_value(bool v);

 protected:
  bool set_field(const std::string& key, const zcore::Value& value) override;
  zcore::Value get_field(const std::string& key) const override;
};

}  // namespace gg
