// The world map's challenges panel ("challenges_view"): the challenge codes of three pages, the
// weekly challenges of the remote schedule, those the player created and those friends sent,
// each a row with the challenge's rules and its buttons (start, share, edit, delete). The
// screen builds a page anew from the slot and the schedule at every `show_page`; the panel
// keeps nothing of its own but the weekly countdown, which it writes every frame.
//
//   auto* panel = dynamic_cast<challenges_room::ChallengesView*>(view("challenges_view"));
//   panel->show_page = [this](const std::string& page) { ... };    // wired once by the map
//   const auto look = challenges_room::row_look("created", data, stars, done, true);
//
// ScreenMap's challenge operations live in screen_map_challenges.cpp. Main loop only.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "all/challenges.h"
#include "all/gg_label.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"

namespace challenges_room {

namespace zui = zframe::zui;

// The pages, in the order of their tabs.
inline const std::array<std::string, 3> PAGES{"weekly", "created", "received"};
// The tab of a page ("tab_weekly"...).
std::string tab_id(const std::string& page);
// The translation key of an empty page's text ("CHALLENGES_WEEKLY_LIST_EMPTY"...).
std::string empty_key(const std::string& page);
// The first row's distance from the rows' top: 60 on "weekly", 90 on the lists; nothing for
// a name that is no page.
std::optional<double> top_margin(const std::string& page);

// Layout of the rows and of the background grown under them.
inline constexpr double ROW_X = 24, ROW_GAP = 8, EMPTY_HEIGHT = 160, TILE_SLACK = 30,
                        BOTTOM_ROOM = 70;

// What a row shows, decided from the page, the challenge's fields, the stars of its stage in the
// slot and its result.
struct RowLook {
  bool playable = false;
  // Stars over the stage picture: shown, and their image ("levelSelect_badges_0001" won).
  std::array<bool, 3> star_shown{true, true, true};
  std::array<std::string, 3> star_image;
  // The reward strip: shown only for a code with rewards; per reward (gems, freeze, hearts,
  // coins, dynamite) the number written and the alpha of its icon and label.
  bool rewards_shown = false;
  struct Reward {
    std::string name;
    int shown_value = 0;
    double alpha = 1;
  };
  std::vector<Reward> rewards;
  bool start = false, del = false, share = false, share_enabled = false, edit = false;
};
RowLook row_look(const std::string& page, const AcidData& data, int stage_stars,
                 const ChallengeCompletion& completion);

// The countdown of the weekly page: "CHALLENGES_TIME_REMAINING" with the time left, in hour form
// under a day; nothing once the end has passed.
std::optional<std::string> countdown_text(double end, double now);

// The panel. `show_page` (set by the screen) builds a page; while `countdown_to` is set and the
// countdown label shows, every frame writes the time left (by `now`), hiding it at the end.
class ChallengesView : public zui::ZView {
 public:
  std::function<void(const std::string& page)> show_page;
  std::optional<double> countdown_to;
  std::function<double()> now;
  std::string page;

  void update(double dt) override;
};

// Registers the panel's class.
void register_classes();

}  // namespace challenges_room
