// The power buttons of the battle HUD: round buttons in the lower-left corner, one per power of
// the player (the fire rain, the reinforcements), and the seal that can close one for a while.
//
// A button shows whether its power is still locked for the stage (closed doors), free, chosen
// for a cast (the lit picture, its name and description in the info bar) or recharging (a dark
// cover whose clipped copy shrinks clockwise from twelve o'clock). A tap chooses the power and
// puts the HUD into its casting mode; the HUD's tap on the battlefield then casts it
// (user_casts), whose "power-used" starts the recharge.
//
// Frame time: `update` runs with the window's update every frame; the recharge itself is
// measured in battle time (`store.ts`), which stands still while the battle is paused.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"
#include "platform/signal.h"

struct Store;

namespace game_gui {

class GameGui;
namespace zui = zframe::zui;

// What the HUD says about its power buttons, and what a stage may ask of them.
// A button chosen for a cast (with the HUD mode it set), and taken back by a second tap.
inline constexpr signals::Signal<std::string /*gui_mode*/> SGN_POWER_SELECTED{"power-selected"};
inline constexpr signals::Signal<> SGN_POWER_DESELECTED{"power-deselected"};
// One button unlocked by its power index.
inline constexpr signals::Signal<int /*power*/> SGN_UNLOCK_USER_POWER{"unlock-user-power"};
// One of the free buttons sealed for `duration` seconds of battle time in a seal style of the
// HUD data's `power_button_block_styles`.
inline constexpr signals::Signal<double /*duration*/, std::string /*style*/> SGN_BLOCK_RANDOM_POWER{
    "block-random-power"};

// The buttons' modes. "ready" passes on to "default" at once.
inline const std::string POWER_LOCKED = "locked";
inline const std::string POWER_UNLOCKED = "unlocked";
inline const std::string POWER_COOLDOWN = "cooldown";
inline const std::string POWER_READY = "ready";
inline const std::string POWER_SELECTED = "selected";
inline const std::string POWER_DEFAULT = "default";

// The HUD's power button views: "power_button_1" to "power_button_3".
inline constexpr int MAX_POWER_BUTTONS = 3;
std::string power_button_id(int n);

// Registers PowerButton and PowerButtonBlock (from the list of view classes).
void register_power_classes();

class PowerButton : public zui::ZImageView {
 public:
  // Its update runs while hidden: it shows or removes itself, or runs its own clock.
  PowerButton() { update_when_hidden(); }
  int power_id = 1;
  std::string default_image_name;
  // The lit picture: the default one with every "0001" made "0002".
  std::string selected_image_name;
  // Seconds of recharge; none when the power's template gives none (then the button is ready
  // again at once).
  std::optional<double> cooldown_time;
  // The HUD mode of this power (GUI_MODE_POWER_n).
  std::string selected_gui_mode;
  std::string mode = POWER_LOCKED;
  // The recharge's progress (0 just cast, 1 ready) and the battle time it began at.
  double phase = 0;
  double start_ts = 0;
  // Translation keys of the power's name and description.
  std::string i18n_title, i18n_desc;
  // Set while a seal closes the button: nothing but the seal's end opens it.
  bool blocked = false;
  // The HUD the button belongs to (set when the HUD wires its buttons); without one the button
  // changes only itself.
  GameGui* gui = nullptr;

  void initialize(const zui::InitArgs& args) override;
  // Frame time: the recharge follows the battle clock.
  void update(double dt) override;
  // Reads the recharge time of the power from the templates as they are now (the HUD does it
  // when it is built, after the stage and the upgrades patched them).
  void read_cooldown();
  void set_mode(const std::string& name);
  // A chosen button becomes "default"; others stay as they are.
  void deselect();
  // Chooses the power for a cast, or takes a chosen one back ("power-deselected").
  // A tap on a locked button: the info bar says when the power comes.
  void say_when_unlocked();
  void toggle_selection();
  // An early call of the next wave moved this button's recharging power `remaining_time`
  // seconds ahead (user_casts::early_call_bonuses): its timer follows and shows "-Ns".
  void early_wave_bonus(double remaining_time);
  // The sector of the timer mask still to recharge, as the mask clips it (in its own units).
  void draw_timer_sector() const;

  zui::ZView* mask = nullptr;
  zui::ZView* timer_mask = nullptr;
  zui::ZView* glow = nullptr;
  zui::ZView* left_door = nullptr;
  zui::ZView* right_door = nullptr;
  zui::ZView* lock = nullptr;  // the padlock shown while the power is locked
  // An optional child "selected" (absent from this build's template).
  zui::ZView* selection = nullptr;

 private:
  Store* store() const;
  void show_picture(const std::string& name);
  void enable_unless_blocked();
  bool reported_no_cooldown_ = false;
};

// A seal over a power button: the button is disabled for `duration` seconds of battle time,
// then opens again and the seal plays its unblock animation and goes.
class PowerButtonBlock : public zui::ZImageView {
 public:
  // Its update runs while hidden: it shows or removes itself, or runs its own clock.
  PowerButtonBlock() { update_when_hidden(); }
  // A seal of the named style (else the style "drow_queen") from the styles table, placed on
  // the button's centre; nullptr, logged, when neither style exists.
  static std::shared_ptr<PowerButtonBlock> make(PowerButton& button, double duration,
                                                const std::string& style_name,
                                                const zcore::Value& styles);
  PowerButton* power_button = nullptr;
  double duration = 0;
  std::optional<double> start_ts;
  // The style's animations: `block` and `unblock`, each {prefix, from, to}.
  zcore::Value animations;

  void block();
  void unblock();
  // Frame time: opens the button once the duration has passed in battle time, and removes the
  // seal when its unblock animation is over.
  void update(double dt) override;

 private:
  void play(const zcore::Value& anim);
  std::optional<double> removal_after_;
};

}  // namespace game_gui
