// The wave flags and the incoming report.
//
// When a wave group becomes ready the HUD raises one `WaveFlag` per wave whose road has an
// entrance and is open, at the edge of the visible battlefield along the entrance's direction
// (`find_flag_position`). A flag pulses, fills its countdown pie while the group waits (the
// first group waits for the player without limit: its circle is whole from the start), and
// takes two taps: the first selects it and opens the `IncomingTooltip` beside it (which
// enemies come and how many), the second calls the group early. Outside the idle mode flags
// fade to 0.2 and let taps through, and the report closes. Everything runs on the HUD's view
// timer (frame time); the countdown reads the battle clock, which stands still in a pause.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "all/gg_label.h"
#include "all/store.h"
#include "lib/zcore/vector.h"
#include "lib/zframe/zui.h"
#include "platform/timer.h"

namespace game_gui {

class GameGui;
class IncomingTooltip;
namespace zui = zframe::zui;

// Registers WaveFlag and IncomingTooltip (from the list of view classes).
void register_flag_classes();

// Distances kept from the borders of the visible battlefield, in world units.
struct FlagMargins {
  double t = 0, b = 0, l = 0, r = 0;
};

// Where the flag of an entrance at `pf` pointing along `vf` (a unit vector, world y up)
// stands: on the line through pf along vf, against the nearest border of `vc` that line
// meets (also behind pf). Near the top or bottom border the flag moves to the margin inside
// it; otherwise it stays at the entrance. Against a side border it stands the margin inside
// it, or `len` along vf when the border lies farther than len + margin.
zcore::Point find_flag_position(const VisibleCoords& vc, zcore::Point pf, zcore::Point vf,
                                const FlagMargins& margins, std::optional<double> len);

// A pulsing flag at a road entrance. Its size is the halo's, its anchor its centre; the
// children (halo, countdown circle, icon, pointer) pass taps to it, and it keeps every press,
// touch and hover from the views beneath.
class WaveFlag : public zui::ZView {
 public:
  // A flag for the HUD, not yet placed: `duration` seconds of waiting (none for the first
  // group), the flying icon when the wave has flying enemies, `report` for the tooltip.
  static std::shared_ptr<WaveFlag> make(GameGui* gui, bool flying,
                                        std::optional<double> duration,
                                        const std::string& report);

  using zui::ZView::initialize;
  void initialize(bool flying, std::optional<double> duration, const std::string& report);
  void update(double dt) override;
  // Stops the pulse, fades out while growing to 1.5 in 0.5 s, then leaves its parent.
  void remove_with_animation();
  void select();
  void deselect();
  // A tap: the first selects (through the HUD's deselect_all), the second calls the group.
  void tapped();
  // How much of the wait is left, 1 when the flag is made, 0 when the group comes (always
  // 0 without a duration).
  double phase() const;

  GameGui* gui = nullptr;
  std::optional<double> duration;
  std::string report;
  double start_game_ts = 0;
  zcore::Point world_pos;
  bool pulse_animation = true;
  bool selected = false;
  bool clicked = false;
  std::optional<platform::TimerHandle> hide_timer;
  // The flag's off-screen alert, removed with the flag (the alerts set it).
  std::weak_ptr<zui::ZView> alert_view;
  zui::ZView* halo = nullptr;
  zui::ZView* bg_circle = nullptr;
  zui::ZView* icon = nullptr;
  zui::ZView* pointer = nullptr;
};

// The bubble beside a selected flag: "INCOMING WAVE", the report and the tap-again phrase, with
// an arrow toward the flag. It lets every tap through.
class IncomingTooltip : public zui::ZView {
 public:
  static constexpr platform::Color background{21, 17, 13, 220};

  void initialize(const zui::InitArgs& args) override;
  void update(double dt) override;
  // The report's text; the bubble as wide as its widest text plus 20, as high as its lines.
  void set_report(const std::string& text);
  // Opens beside the flag's HUD point (x, y): left of it near the right edge, above it near
  // the bottom edge; fades in over 0.25 s and follows the flag.
  void show(double x, double y, const std::string& report, WaveFlag* flag);
  void hide();

  GameGui* gui = nullptr;
  std::weak_ptr<zui::ZView> tracking_flag;
  double x_offset = 0, y_offset = 0;
  std::optional<platform::TimerHandle> timer;
  zui::ZView* arrow = nullptr;
  gg::GGLabel* title = nullptr;
  gg::GGLabel* report = nullptr;
  gg::GGLabel* phrase = nullptr;

 private:
  void cancel_fade();
};

}  // namespace game_gui
