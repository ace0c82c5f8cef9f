// The world map's upgrades room ("upgrades_view"): the thirty upgrades of the game's tree in six
// columns, bought with stars in order within a class and refunded all at once by the reset.
//
// Stars are never stored as a balance: the room counts the host's earned stars (`total_stars`)
// less the prices of what it bought (`spent_stars`, which the room raises while it replays the
// slot's purchases at `build` and at each purchase, and sets to 0 at a reset). Only the bought
// level of each class goes into the save slot, at each purchase and at each reset; closing the
// room writes nothing.
//
//   auto* room = dynamic_cast<upgrades_room::UpgradesView*>(window->get_child_by_id("upgrades_view"));
//   room->total_stars = &map.total_stars;      // the host's counts, read and written in place
//   room->spent_stars = &map.spent_stars;
//   room->timer = &map_timer;                  // the buy button's slides (frame time)
//   room->on_done = [&] { map.hide_upgrades(); };
//   room->on_changed = [&] { map.update_badges(); };
//   room->build();                             // once per map visit, from the active slot
//
// Main loop only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "all/game_module.h"
#include "lib/zframe/zui.h"
#include "platform/timer.h"

namespace upgrades_room {

namespace zui = zframe::zui;

class UpgradesView;

// One upgrade of the grid (template "upgrade_item_view"), named by `upgrade_name`.
class UpgradeItemView : public zui::ZImageView {
 public:
  enum class State { unavailable, available, bought };

  std::string upgrade_name;
  // The tree's record of the name; empty (level 0) when the game's tree lacks it.
  UpgradeRecord upgrade;
  State state = State::unavailable;

  void initialize(const zui::InitArgs& args) override;
  void set_unavailable();
  void set_available();
  void set_bought();
  void select();
  void deselect();
  // The next and previous level of the class: the grid's child just after or before this
  // item, when it is an item of the same class.
  UpgradeItemView* get_next();
  UpgradeItemView* get_prev();
  // The tap: a sound, then select.
  void tapped();

  UpgradesView* room();
  // Whether the tree has this item's record.
  bool known() const { return upgrade.level > 0; }

 private:
  zui::ZView* part(const char* id);
  void set_look(bool grey, bool price_on, bool price_off, bool bought_border);
};

class UpgradesView : public zui::ZView {
 public:
  // Its own timer runs shown or not.
  UpgradesView() { update_when_hidden(); }
  static constexpr double BUY_SLIDE = 0.2;
  static constexpr const char* first_item = "archer_improved_aim";
  static constexpr const char* fx_particle = "upgrade_fx_particle";

  // The host's star counts (not owned); without them the room counts on its own.
  int* total_stars = nullptr;
  int* spent_stars = nullptr;
  platform::Timer* timer = nullptr;
  std::function<void()> on_done, on_changed;

  void initialize(const zui::InitArgs& args) override;
  void update(double dt) override;

  // From the active slot: every bought level replayed, the states, the counter and the first
  // item selected.
  void build();
  // The grid's upgrade items in list order (other children skipped).
  std::vector<UpgradeItemView*> items();
  UpgradeItemView* item(const std::string& upgrade_name);
  UpgradeItemView* selected();

  void reset_all(bool fx);
  void update_all_states();
  void update_available_stars();
  void buy_item(UpgradeItemView& item, bool fx);
  int remaining_stars() const;

  // The buy button: shown (enabled, sliding down to `shown_y`) with the item it buys, or
  // hidden (disabled, sliding up behind the board to `hidden_y`).
  void show_buy_button(UpgradeItemView* item);
  void hide_buy_button();
  UpgradeItemView* buy_target() const { return buy_target_; }

  // The buttons' taps.
  void buy_tapped();
  void reset_tapped();
  void done_tapped();

  // The fill of a class, and its height for a level.
  zui::ZView* progress_fill(const std::string& class_name);
  double item_height();
  void set_progress(const std::string& class_name, int level);
  // The room's selected item changes its board (UpgradeItemView::select calls it).
  void show_selected(UpgradeItemView& item);

 private:
  platform::Timer& tweens() { return timer ? *timer : own_timer_; }
  void add_burst(zui::ZView& parent, double x, double y);
  void save_levels(const std::function<void(zcore::Value& upgrades)>& change);

  int own_total_ = 0, own_spent_ = 0;
  UpgradeItemView* buy_target_ = nullptr;
  UpgradeItemView* selected_ = nullptr;
  platform::Timer own_timer_;
  platform::TimerHandle buy_tween_;
};

// The names the room's code builds (the content checker lists them): the items' pictures by
// icon, the particle, the upgrade texts of the game's tree and the sounds it queues.
struct RoomNames {
  std::vector<std::string> frames, texts, sounds;
};
RoomNames built_names();

// Registers the room's classes.
void register_classes();

}  // namespace upgrades_room
