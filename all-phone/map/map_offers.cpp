// The world map's offer icons, their countdown and pulses, and the one-time offer panel.
#include "all-phone/map/map_offers.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>

#include "all-phone/map/screen_map.h"
#include "all/commerce/marketing.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/editor/debug_view_editor.h"
#include "all/gg_classes.h"
#include "all/i18n.h"
#include "all/screens/gems_store_view.h"
#include "all/services/platform_services_http.h"
#include "all/signals.h"
#include "globals.h"

namespace map_offers {

namespace {

using zcore::Value;

zcore::Logger& log() {
  return map_progress::logger();
}

}  // namespace

// Shows the two largest useful units, with the labels translated: 90061 seconds give 1 day and 01
// hour, 3725 give 1 hour and 02 minutes, 65 give 01 minute and 05 seconds. Negative time counts as
// zero.
std::string format_countdown_time(long long r, bool hour_format) {
  if (r < 0) r = 0;
  const long long days = r / 86400, hours = r % 86400 / 3600, minutes = r % 3600 / 60,
                  seconds = r % 60;
  if (hour_format) return fmt::sprintf("%02d:%02d:%02d", hours, minutes, seconds);
  if (days >= 1)
    return fmt::sprintf("%d%s %02d%s", days, i18n::_("DAYS_ABBREVIATION"), hours,
                        i18n::_("HOURS_ABBREVIATION"));
  if (hours >= 1)
    return fmt::sprintf("%d%s %02d%s", hours, i18n::_("HOURS_ABBREVIATION"), minutes,
                        i18n::_("MINUTES_ABBREVIATION"));
  return fmt::sprintf("%02d%s %02d%s", minutes, i18n::_("MINUTES_ABBREVIATION"), seconds,
                      i18n::_("SECONDS_ABBREVIATION"));
}

// Uses the marketing clock when one is set, so that the countdown follows the same time. Rounding
// down keeps it in whole seconds.
double offer_clock() {
  return std::floor(marketing.now ? marketing.now() : platform_services::wall_now());
}

// Hands the slots out to the visible children in order. A hidden child takes no slot, so no gap
// appears: with the first of three hidden, the second moves to slot 1 and the third to slot 2.
// Children beyond the last slot keep their place.
bool compose_view_icons(zui::ZView& holder) {
  const Value slots = holder.props["pos_slots"];
  if (!slots.is_table()) {
    log().error("view has not pos_slots list");
    return false;
  }
  const std::vector<zui::ZView*> children = holder.child_views();
  size_t next = 0;
  for (int i = 1; i <= slots.length(); ++i) {
    while (next < children.size() && children[next]->hidden) ++next;
    if (next >= children.size()) break;
    children[next]->pos = {slots[i]["x"].number_or(0), slots[i]["y"].number_or(0)};
    ++next;
  }
  return true;
}

// A hidden label does not count, which also stops on_run_out from being called every frame once
// its handler has hidden the label.
void OfferCountdownLabel::update(double dt) {
  GGLabel::update(dt);
  if (!hidden && countdown_to) refresh();
}

void OfferCountdownLabel::refresh() {
  if (!countdown_to) return;
  const long long left = static_cast<long long>(std::floor(*countdown_to - offer_clock()));
  // Zero seconds are still displayed; the offer runs out only once the whole-second difference
  // drops below zero.
  if (left < 0) {
    if (on_run_out) on_run_out();
    return;
  }
  text = format_countdown_time(left, false);
}

// Becomes the end of a layout's view id: two products give "2", four give "all", and none gives an
// empty suffix, for which no layout is opened.
std::string layout_suffix(int included) {
  if (included <= 0) return "";
  return included > 3 ? "all" : std::to_string(included);
}

// Entries that are not strings are left out, so they count neither towards the layout nor towards
// the portraits.
std::vector<std::string> included_products(const Value& offer) {
  std::vector<std::string> out;
  const Value& inc = offer["includes"];
  for (int i = 1; inc.is_table() && i <= inc.length(); ++i)
    if (inc[i].is_string()) out.push_back(inc[i].as_string());
  return out;
}

void register_classes() {
  gg::register_like<OfferCountdownLabel>("OfferCountdownLabel", "GGLabel");
  // This name stands for a plain ZView; the panel's behaviour comes from the ScreenMap methods
  // below.
  gg::register_like<zui::ZView>("OneTimeOfferView", "ZView");
}

}  // namespace map_offers

// --- the screen's offer operations ---------------------------------------------------------------

namespace {

using zcore::Value;
namespace zui = zframe::zui;

zcore::Logger& log() {
  return map_progress::logger();
}

bool is_persistent(const Value& offer) {
  return offer["persistent"].truthy();
}

// A picture fitted into the view's `box` around its place.
void fit_picture(zui::ZView& portrait, const std::string& picture) {
  // Undoes what an earlier offer left behind, since the same portrait view is reused and may have
  // been hidden for a product without a picture.
  portrait.hidden = false;
  portrait.scale = {1, 1};
  portrait.set_image(picture);
  const Value box = portrait.props["box"];
  // A missing box side falls back to the picture's own size, which gives a ratio of 1 on that
  // side.
  const double bw = box["x"].number_or(portrait.size.x), bh = box["y"].number_or(portrait.size.y);
  // Avoids dividing by zero when the picture has no size.
  if (portrait.size.x <= 0 || portrait.size.y <= 0) return;
  // The smaller ratio keeps the proportions and fits both sides: a 200 by 100 picture in a 100 by
  // 100 box is scaled by 0.5.
  const double s = std::min(bw / portrait.size.x, bh / portrait.size.y);
  portrait.scale = {s, s};
  portrait.anchor = {portrait.size.x / 2, portrait.size.y / 2};
}

}  // namespace

// An included product's picture: a hero's big portrait, a gem pack's gems; anything else has
// no picture (offers of the portrait layouts bundle heroes).
void ScreenMap::offer_portrait(zui::ZView& portrait, const std::string& product) {
  // Relies on hero_data being filled by update_hero_data; before that, heroes would fall through
  // to the warning below.
  if (hero_data[product.c_str()].is_table()) {
    fit_picture(portrait, fmt::sprintf("heroroom_bigPortraits_%04i", hero_icon_idx(product)));
    return;
  }
  for (const shop_views::GemPack& pack : shop_views::GEM_PACKS) {
    if (product == pack.id) {
      fit_picture(portrait, pack.image);
      return;
    }
  }
  log().warning("offer product %s has no picture", product);
  portrait.hidden = true;
}

void ScreenMap::wire_offer_icons() {
  for (const char* id : {"map_offer_icon_regular", "map_offer_icon_persistent"}) {
    zui::ZView* icon = view(id);
    if (!icon) continue;
    icon->on_click = [this, icon](int, double, double, bool, bool) {
      queue_sound("GUIButtonCommon");
      // Read at the time of the click, so show_offer_icon can put another offer on the icon
      // without wiring it again.
      const Value offer = icon->props["offer"];
      if (offer.is_table()) {
        signals::emit(SGN_MARKETING_OFFER_ICON_TOUCHED, offer["id"].string_or(""));
        show_one_time_offer(offer);
      }
      return false;
    };
    // An endless pulse, shown or not: a little narrower and flatter, then a little larger.
    icon->scale = {1, 1};
    // The loop has no end of its own and keeps pointers to the icon's scale, so the icon must
    // exist for as long as the timer runs this script.
    timer_->script([this, icon]() -> zcore::Co<void> {
      for (;;) {
        timer_->tween(OFFER_PULSE, {{&icon->scale.x, 0.985}, {&icon->scale.y, 0.958}},
                      platform::Ease("linear"));
        // The wait is twice the tween's length: the icon moves for one OFFER_PULSE and holds for
        // another, so a full cycle takes four.
        co_await platform::wait(2 * OFFER_PULSE);
        timer_->tween(OFFER_PULSE, {{&icon->scale.x, 1.015}, {&icon->scale.y, 1.015}},
                      platform::Ease("linear"));
        co_await platform::wait(2 * OFFER_PULSE);
      }
    });
  }
  if (auto* c = dynamic_cast<map_offers::OfferCountdownLabel*>(view("map_offer_icon_countdown")))
    c->on_run_out = [this] { hide_offer_icon(false); };
}

void ScreenMap::wire_one_time_offer() {
  // A view that the current layout lacks is skipped, so all the ids can be wired without checking
  // first.
  auto click = [this](const char* id, std::function<void()> action) {
    zui::ZView* v = view(id);
    if (!v) return;
    v->on_click = [action](int, double, double, bool, bool) {
      action();
      return false;
    };
  };
  click("one_time_offer_close_button", [this] {
    queue_sound("GUIButtonCommon");
    hide_one_time_offer();
  });
  // The buttons share one action because buy_offer takes the product from offer_shown, not from
  // the button pressed.
  for (const char* id : {"one_time_offer_buy_1_button", "one_time_offer_buy_2_button",
                         "one_time_offer_buy_3_button", "one_time_offer_buy_all_button"})
    click(id, [this] { buy_offer(); });
}

// The regular offer has the first slot and its countdown sits on top of it. The persistent icon
// takes slot 2 beside it, or moves up to slot 1 when no regular offer is visible.
void ScreenMap::place_offer_icons() {
  zui::ZView* holder = view("map_offer_icons_view");
  zui::ZView* regular = view("map_offer_icon_regular");
  zui::ZView* persistent = view("map_offer_icon_persistent");
  zui::ZView* countdown = view("map_offer_icon_countdown");
  if (!holder) return;
  const Value slots = holder->props["pos_slots"];
  auto slot = [&](int i) -> zcore::Point {
    return {slots[i]["x"].number_or(0), slots[i]["y"].number_or(0)};
  };
  if (!regular || regular->hidden) {
    if (persistent) persistent->pos = slot(1);
  } else {
    regular->pos = slot(1);
    if (countdown) countdown->pos = slot(1);
    if (persistent) persistent->pos = slot(2);
  }
}

// Only the regular offer has a countdown, so expiry is ignored for a persistent one.
void ScreenMap::show_offer_icon(const Value& offer, std::optional<double> expiry) {
  if (is_persistent(offer)) {
    if (zui::ZView* icon = view("map_offer_icon_persistent")) {
      icon->hidden = false;
      icon->props.set("offer", offer);
    }
  } else {
    if (zui::ZView* icon = view("map_offer_icon_regular")) {
      icon->hidden = false;
      icon->props.set("offer", offer);
    }
    if (auto* c =
            dynamic_cast<map_offers::OfferCountdownLabel*>(view("map_offer_icon_countdown"))) {
      c->hidden = false;
      c->countdown_to = expiry;
      // Sets the text at once; otherwise the label would show its old text until the next update.
      c->refresh();
    }
  }
  place_offer_icons();
  show_top_left_bar();
}

void ScreenMap::hide_offer_icon(bool persistent) {
  if (persistent) {
    if (zui::ZView* icon = view("map_offer_icon_persistent")) icon->hidden = true;
  } else {
    for (const char* id : {"map_offer_icon_regular", "map_offer_icon_countdown"})
      if (zui::ZView* v = view(id)) v->hidden = true;
  }
  // Runs after the hiding, because the positions depend on which icons are still visible.
  place_offer_icons();
  zui::ZView* regular = view("map_offer_icon_regular");
  zui::ZView* persistent_icon = view("map_offer_icon_persistent");
  // The bar goes away only when neither offer is left, as the two icons share it.
  if ((!regular || regular->hidden) && (!persistent_icon || persistent_icon->hidden))
    hide_top_left_bar();
}

void ScreenMap::hide_offer_icons() {
  for (const char* id :
       {"map_offer_icon_regular", "map_offer_icon_persistent", "map_offer_icon_countdown"})
    if (zui::ZView* v = view(id)) v->hidden = true;
}

// Shows the persistent offer independently of the regular one. For the regular one, an offer that
// is already active brings back just its icon, while a newly picked one is activated and also
// opens its panel.
void ScreenMap::refresh_offer_icons(bool after_purchase) {
  // Without the icons (a build with the advert rewards) there is nothing to show.
  if (!view("map_offer_icons_view")) return;
  const Value persistent = marketing.get_one_time_offer(true);
  if (persistent.is_table()) show_offer_icon(persistent);
  if (auto active = marketing.get_active_offer()) {
    show_offer_icon(active->offer, active->expiration);
    return;
  }
  // The refresh right after a purchase activates nothing: its panel would open just as the
  // bought offer's panel closes. The next refresh (a product sync, the next entry) picks it.
  if (after_purchase) return;
  const Value offer = marketing.get_one_time_offer(false);
  if (!offer.is_table()) return;
  // Activating the offer yields the expiry time that the countdown needs, so it has to come before
  // the icon is shown.
  const double expiry = marketing.set_active_offer(offer);
  show_offer_icon(offer, expiry);
  show_one_time_offer(offer);
}

void ScreenMap::show_one_time_offer(const Value& offer) {
  static constexpr const char* LAYOUTS[] = {"one_time_offer_layout_1", "one_time_offer_layout_2",
                                            "one_time_offer_layout_3", "one_time_offer_layout_all"};
  // Every layout is hidden first, so the one picked for this offer is the only one visible.
  for (const char* id : LAYOUTS)
    if (zui::ZView* l = view(id)) l->hidden = true;
  const std::vector<std::string> included = map_offers::included_products(offer);
  const std::string suffix = map_offers::layout_suffix(int(included.size()));
  zui::ZView* layout = suffix.empty() ? nullptr : view("one_time_offer_layout_" + suffix);
  if (!layout) {
    log().error("Offer with layout suffix %s not found", suffix);
    return;
  }
  // Set before the panel becomes visible, so a buy button always finds the offer it belongs to.
  offer_shown = offer;
  for (size_t i = 0; i < included.size(); ++i) {
    // Portrait ids count from 1 while the product list counts from 0. Products without a portrait
    // view in this layout are skipped.
    zui::ZView* portrait = layout->get_child_by_id(fmt::sprintf("portrait_%d", int(i + 1)));
    if (portrait) offer_portrait(*portrait, included[i]);
  }
  if (auto* l = dynamic_cast<zui::ZLabel*>(layout->get_child_by_id("new_price")))
    l->text = offer["new_price_str"].string_or("");
  if (auto* l = dynamic_cast<zui::ZLabel*>(layout->get_child_by_id("old_price")))
    l->text = offer["old_price_str"].string_or("");
  layout->hidden = false;
  for (const char* id : {"modal_bg_transparent_view", "one_time_offer_view"})
    if (zui::ZView* v = view(id)) v->hidden = false;
  if (DEBUG && debug_view_editor::flags().DBG_OTO_EDITOR)
    if (zui::ZView* v = view("one_time_offer_view"))
      debug_view_editor::inject_editor(*v, debug_view_editor::host("screen_map"), "screen_map");
  log().info("the offer %s opens: %s for %s", offer["id"].string_or(""),
             offer["new_price_str"].string_or(""), offer["old_price_str"].string_or(""));
  signals::emit(SGN_MARKETING_OFFER_SHOWN, offer["id"].string_or(""));
}

// Clearing offer_shown makes a later buy_offer call stop with an error instead of buying an offer
// that is no longer open.
void ScreenMap::hide_one_time_offer() {
  offer_shown = Value();
  for (const char* id : {"modal_bg_transparent_view", "one_time_offer_view"})
    if (zui::ZView* v = view(id)) v->hidden = true;
}

void ScreenMap::buy_offer() {
  if (!offer_shown.is_table()) {
    log().error("screen_map.offer_shown not present");
    return;
  }
  const std::string id = offer_shown["id"].string_or("");
  platform_services::IapStore* iap = platform_services::running_iap();
  // A missing store and a refused request end the same way, with the error message; the panel
  // stays open and the offer can be tried again.
  if (!iap || !iap->purchase_product(id)) {
    show_message("iap_error");
    log().error("Error trying to purchase product %s", id);
    return;
  }
  show_iap_progress();
}

// The icons are hidden first so that the refresh brings back only offers that still apply, without
// the one just bought lingering.
void ScreenMap::offer_purchase_finished() {
  hide_offer_icons();
  refresh_offer_icons(true);
  zui::ZView* panel = view("one_time_offer_view");
  // hide_one_time_offer also hides the modal background, so it is called only when the offer panel
  // is really open.
  if (panel && !panel->hidden) hide_one_time_offer();
}
