// The world map's offers: up to two offer icons in the top-left bar (the active time-limited
// offer with its countdown, and a persistent offer), and the one-time offer panel that shows the
// heroes of an offer, its regular and offer price and the buy button. Marketing decides which
// offers may show; the screen shows them (ScreenMap's offer operations live in map_offers.cpp).
//
//   screen_map().refresh_offer_icons();   // after a product sync: icons, maybe a new panel
//
// Countdowns of the map (the offer icon's, the weekly challenges') write their time left with
// `format_countdown_time`. Main loop only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "all/gg_label.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"

namespace map_offers {

namespace zui = zframe::zui;

// The time left as the map's countdowns show it: "%02d:%02d:%02d" (hours, minutes, seconds,
// whole days dropped) with `hour_format`, else the two largest units with their translated
// abbreviations ("2D 07H", "23H 59M", "00M 59S"). Negative times count as 0.
std::string format_countdown_time(long long remaining, bool hour_format);

// The clock the offers count in, in whole seconds: marketing's (a test's) when set, else the
// system's wall clock.
double offer_clock();

// Packs the visible children of `holder` into the slots of its `pos_slots` list (points), in
// child order; hidden children keep their places. False (logged) without a slot list.
bool compose_view_icons(zui::ZView& holder);

// The regular offer's countdown: while shown with a `countdown_to`, each frame writes the time
// left; once it is negative, `on_run_out` runs (the screen hides the regular icon).
class OfferCountdownLabel : public gg::GGLabel {
 public:
  std::optional<double> countdown_to;
  std::function<void()> on_run_out;

  void update(double dt) override;
  // The text for the clock's time now (the same as a frame's).
  void refresh();
};

// The layout of an offer by its number of included products: "1" to "3", "all" above three;
// empty for an offer that includes nothing.
std::string layout_suffix(int included);

// The included product ids of an offer, in order.
std::vector<std::string> included_products(const zcore::Value& offer);

// Registers the offers' view classes.
void register_classes();

}  // namespace map_offers
