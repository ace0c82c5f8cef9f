// PopUpView: a modal pop-up over a screen, a dimmed background with its panel (`back`) sliding
// down into place. Its fades run on the timer facility's shared default timer, which the
// director's frame loop advances (frame time):
//   hidden -> show() -> fading in (shown, disabled) -> 0.25 s -> open (enabled)
//          -> hide() -> fading out (disabled) -> 0.15 s -> hidden.
#pragma once

#include <memory>
#include <vector>

#include "lib/zframe/zui.h"
#include "lib/zframe/zui_mixins.h"
#include "platform/timer.h"

namespace gg {

// Showable: the input state machine's show and hide commands run its fades.
class PopUpView : public zframe::zui::ZView, public zframe::zui::Showable {
 public:
  double sw = 0, sh = 0;
  // The panel that slides in; set by whoever fills the pop-up.
  std::weak_ptr<zframe::zui::ZView> back;

  ~PopUpView() override;
  void initialize(const zframe::zui::InitArgs& args) override;
  void destroy() override;
  // Disabling a pop-up never tints it.
  void apply_disabled_tint(std::optional<platform::Color> color = std::nullopt) override;
  void show() override;
  void hide() override;
  // Whether show() was called last (the pop-up is fading in or open).
  bool is_showing() const { return showing_; }

 private:
  void stop_fades();
  void fade_background(double duration, const char* ease, platform::Color to,
                       std::function<void()> after);
  bool showing_ = false;
  std::vector<platform::Timer::Handle> fades_;
};

}  // namespace gg
