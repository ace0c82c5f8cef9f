// The phone variants of the styled widgets:
// - GGBalloonView: a speech balloon sized to its title and text, drawn as a slice panel with an
//   optional callout pointer; with an "ani-" flag it fades on show and hide, and "ani-pulse"
//   makes it pulse for its whole life.
// - GGSpinner: a value picker showing one entry of a list, with previous and next buttons.
// - VolumeSlider: a bar with a knob that the player drags, giving a value from 0 to 1.
// - The presets GGOptionsButton, GGBorderButton, GGOptionsLabel, GGPanelHeader: option buttons
//   and headings whose look is fixed after the node's keys are applied.
// The balloon's own timer advances in its update (frame time); everything else reacts to the
// window's input dispatch.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "all/gg_button.h"
#include "all/gg_label.h"
#include "all/gg_panels.h"
#include "lib/zframe/zui_mixins.h"
#include "platform/timer.h"

namespace gg {

// Sizes of the phone layouts, enlarged on tablets (floor(v x f)); unchanged on the phone.
double PHV(double v, double f = 1.4);

// Registers the phone widgets (after the shared styled widgets they build on).
void register_phone_classes();

// Showable: the input state machine's show and hide commands run its fades.
class GGBalloonView : public GG9SlicesView, public zui::Showable {
 public:
  // Its fades run on its own timer, shown or not.
  GGBalloonView() { update_when_hidden(); }
  Point max_size;
  std::optional<std::string> prefix;
  std::string flags;
  std::string text;
  std::optional<std::string> title;
  Point text_padding;
  double text_separation = 0;
  GGLabel* title_label = nullptr;
  GGLabel* text_label = nullptr;
  zui::ZView* callout = nullptr;
  // Only with an "ani-" flag.
  std::unique_ptr<platform::Timer> timer;

  ~GGBalloonView() override;
  void initialize(const zui::InitArgs& args) override;
  void update(double dt) override;
  void destroy() override;
  // Fades in (with the own timer) or appears at once; either cancels a running hide.
  void show() override;
  // Fades out and hides at the end (with the own timer) or hides at once; it cancels a running
  // show's fade.
  void hide() override;

 protected:
  zcore::Value get_field(const std::string& key) const override;

 private:
  std::shared_ptr<GGLabel> make_label(const std::string& s, const std::string& font_role,
                                      double font_size, const platform::Color& color,
                                      const std::string& align,
                                      const std::optional<std::string>& valign,
                                      std::optional<int> lines);
  void place_callout(bool centre_image);
  platform::Timer::Handle fade_;
};

class GGSpinner : public zui::ZView {
 public:
  int value_idx = 1;
  zcore::Value data_values = zcore::Value::table();
  std::optional<std::string> name_key, caption_key;
  // The frame of the picture (the child "rule_image") that says which rule the picker sets.
  std::optional<std::string> rule_image;
  bool edit = false;
  std::function<void(int idx)> on_change;

  void initialize(const zui::InitArgs& args) override;
  // Shows entry idx (from 1) and reports it; an index out of range is logged and ignored.
  void set_value_idx(std::optional<int> idx);
  // Shows the first entry whose value equals v; logged when none does.
  void set_value(const zcore::Value& v);
  zcore::Value get_value() const;

 protected:
  bool set_field(const std::string& key, const zcore::Value& value) override;
  zcore::Value get_field(const std::string& key) const override;
};

class VolumeSlider : public zui::ZImageView {
 public:
  std::string style = "music";
  double value = 0;
  zui::ZView* value_bar = nullptr;
  zui::ZImageButton* button = nullptr;
  bool sliding = false;
  std::function<void(double value)> on_change;

  void initialize(const zui::InitArgs& args) override;
  // Frame time: while the knob is held, follows the pointer along the bar.
  void update(double dt) override;
  void set_value(double v);

 protected:
  zcore::Value get_field(const std::string& key) const override;
};

class GGOptionsButton : public GGButton {
 public:
  void initialize(const zui::InitArgs& args) override;
};

class GGBorderButton : public GGButton {
 public:
  bool large = false;
  void initialize(const zui::InitArgs& args) override;

 protected:
  zcore::Value get_field(const std::string& key) const override;
};

class GGOptionsLabel : public GGShaderLabel {
 public:
  void initialize(const zui::InitArgs& args) override;
};

class GGPanelHeader : public GGShaderLabel {
 public:
  void initialize(const zui::InitArgs& args) override;
};

}  // namespace gg
