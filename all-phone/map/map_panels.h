// The mode buttons of the world map's stage panel. A LevelModeButton carries a game mode
// (campaign 1, heroic 2, iron 3); the selected one stands 18 units above the others. Its
// owner (the map screen) sets the timer its position tweens run on and the two hooks: what a
// selection changes in the panel, and what a tap on a locked button shows.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lib/zframe/zui.h"
#include "platform/timer.h"

namespace map_panels {

namespace zui = zframe::zui;

class LevelModeButton : public zui::ZImageView {
 public:
  static constexpr const char* image_prefix = "levelSelect_butModes_000";
  static constexpr double pos_y_selected = 0;
  static constexpr double pos_y_normal = 18;
  // The picture of a mode (nullopt: the locked picture), selected or not.
  static std::string get_image_name(std::optional<int> mode, bool selected);

  int mode = 1;
  bool locked = false;
  bool selected = false;
  platform::Timer* timer = nullptr;
  std::function<void(LevelModeButton&)> on_selected, on_locked_tap, on_tap_sound;

  void initialize(const zui::InitArgs& args) override;
  void select();
  void lock();
  void unlock();

 private:
  void move_to(double y);
  platform::Timer::Handle tween_;
};

// Registers the panels' view classes.
void register_classes();

}  // namespace map_panels
