// The world map's achievements panel ("achievements_view"): every achievement of the game in
// two scrolling columns, its icon, name and description; those the active slot has earned
// bright, the others dimmed over a mask. A tap on an earned icon reports it to the phone's game
// services again; a dimmed one does nothing.
//
//   auto* panel = dynamic_cast<achievements_room::AchievementsView*>(view("achievements_view"));
//   panel->build(achievements.rows(), slot["achievements"], sh);   // once per map entry
//   panel->to_top();                                               // at each opening
//
// The list reflects the slot at the map's start and is built once; the rows' holder draws only
// the items that overlap the panel (its clip view). Main loop only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"

namespace achievements_room {

namespace zui = zframe::zui;

class AchievementsView : public zui::ZView {
 public:
  // Column places, the gap between lines, the room the background keeps below the last line
  // (a tile stops growing once its height + TILE_SLACK reaches the list) and below the footer.
  static constexpr double LEFT_X = 14, RIGHT_X = 236, LINE_GAP = 4, TILE_SLACK = 30,
                          BOTTOM_ROOM = 70;
  static constexpr const char* ITEM_ON = "achievement_item_on_view";
  static constexpr const char* ITEM_OFF = "achievement_item_off_view";

  // Builds the list from the rows in order, `earned` the slot's set (id -> true), then tiles the
  // background and sets the drag range for a window `window_h` high. Built once: a second call
  // does nothing.
  void build(const std::vector<AchievementRow>& rows, const zcore::Value& earned, double window_h);
  // The list back at its top.
  void to_top();
  bool built() const { return built_; }
  // The ids of the lit items, in list order.
  const std::vector<std::string>& lit() const { return lit_; }
  int item_count() const { return items_; }

  // A tap on an earned achievement's icon, with its id.
  std::function<void(const std::string& id)> on_earned_icon;

 private:
  bool built_ = false;
  std::vector<std::string> lit_;
  int items_ = 0;
};

// Registers the panel's classes.
void register_classes();

}  // namespace achievements_room
