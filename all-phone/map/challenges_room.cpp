/*
 * Decides what the challenges panel shows for a page and its rows. Most functions here are plain
 * calculations that return a name, a margin, a text or a `RowLook` and touch no view. The
 * exception is `ChallengesView::update`, which puts the text of `countdown_text` into the weekly
 * page's label.
 */
#include "all-phone/map/challenges_room.h"

#include <cctype>
#include <cmath>

#include "all-phone/map/map_offers.h"
#include "all/gg_classes.h"
#include "all/i18n.h"
#include "lib/zcore/format.h"

namespace challenges_room {

namespace {

constexpr const char* STAR_WON = "levelSelect_badges_0001";
constexpr const char* STAR_EMPTY = "levelSelect_badges_0002";
constexpr double DIMMED = 0.3;
constexpr double DAY = 86400;

}  // namespace

std::string tab_id(const std::string& page) {
  return "tab_" + page;
}

std::string empty_key(const std::string& page) {
  std::string upper = page;
  // The cast matters because `std::toupper` is undefined for negative values, which a plain char
  // may hold.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return "CHALLENGES_" + upper + "_LIST_EMPTY";
}

std::optional<double> top_margin(const std::string& page) {
  if (page == "weekly") return 60;
  if (page == "created" || page == "received") return 90;
  return std::nullopt;
}

RowLook row_look(const std::string& page, const AcidData& data, int stage_stars,
                 const ChallengeCompletion& completion) {
  RowLook look;
  const int mode = data.game_mode.value_or(1);
  // A missing mode counts as 1, which is open whatever the stars; the other modes need all three
  // stars on the stage.
  look.playable = mode == 1 || stage_stars == 3;
  // Heroic and iron are won or not: one star, the middle one.
  const bool one_star = mode > 1;
  look.star_shown = {!one_star, true, !one_star};
  const int won = completion.completed ? int(completion.stars.value_or(0)) : 0;
  for (int i = 0; i < 3; ++i) {
    // A mode 1 challenge completed with 2 stars lights the first two images. In a higher mode a
    // win lights the middle one without regard to the star count.
    const bool lit = completion.completed && (one_star ? i == 1 : i + 1 <= won);
    look.star_image[size_t(i)] = lit ? STAR_WON : STAR_EMPTY;
  }
  // A code with rewards carries every reward field; after a win only the gems stay lit.
  look.rewards_shown = data.gems.has_value();
  if (look.rewards_shown) {
    const std::pair<const char*, const std::optional<int>*> rewards[] = {
        {"gems", &data.gems},
        {"freeze", &data.freeze},
        {"hearts", &data.hearts},
        {"coins", &data.coins},
        {"dynamite", &data.dynamite}};
    for (const auto& [name, value] : rewards) {
      const int v = value->value_or(0);
      // After a win, a code with 50 gems and 100 coins shows 50 at full alpha and 0 at alpha 0.3.
      // A reward of 0 is dimmed even before the win.
      const bool lit = v > 0 && (std::string(name) == "gems" || !completion.completed);
      look.rewards.push_back({name, lit ? v : 0, lit ? 1 : DIMMED});
    }
  }
  look.start = look.playable;
  look.del = page != "weekly";
  look.share = page == "created";
  // Winning a created challenge swaps its buttons: sharing becomes enabled and editing goes away,
  // so a shared code is one its maker has beaten.
  look.share_enabled = completion.completed;
  look.edit = page == "created" && !completion.completed;
  return look;
}

std::optional<std::string> countdown_text(double end, double now) {
  // Exactly 0 seconds left still gives a text. With 86400 left the day form is used; 86399.5 is
  // rounded down to 86399 and takes the hour form.
  const double remaining = end - now;
  if (remaining < 0) return std::nullopt;
  const std::string left =
      map_offers::format_countdown_time(static_cast<long long>(std::floor(remaining)),
                                        remaining < DAY);
  return zcore::format_values(i18n::_("CHALLENGES_TIME_REMAINING"), {zcore::Value(left)});
}

void ChallengesView::update(double dt) {
  zui::ZView::update(dt);
  // Both `countdown_to` and `now` have to be set, as an empty `std::function` throws when called.
  if (hidden || page != "weekly" || !countdown_to || !now) return;
  auto* label = dynamic_cast<gg::GGLabel*>(get_child_by_id("challenges_countdown"));
  if (!label || label->hidden) return;
  if (auto text = countdown_text(*countdown_to, now()))
    label->text = *text;
  else
    label->hidden = true;
}

void register_classes() {
  gg::register_like<ChallengesView>("ChallengesView", "ZView");
}

}  // namespace challenges_room
