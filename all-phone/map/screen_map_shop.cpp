// The world map's gems, shop and prompts: the gem labels and mark, the more-gems button and the
// free-gems icon, the item shop, the gem store, the purchase progress and the message box over
// the map, the rating panel, the rankings button's service, the badge pulse, the signal table
// and the service requests of the map's start.
#include <cmath>
#include <numbers>

#include "all-phone/jni_android.h"
#include "all-phone/map/screen_map.h"
#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_appstore_rating.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/i18n.h"
#include "all/screens/fullads_views.h"
#include "all/screens/gems_store_view.h"
#include "all/screens/iap_data.h"
#include "all/screens/message_view.h"
#include "all/screens/shop_signals.h"
#include "all/screens/shop_view.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/platform_services_firebase_a.h"
#include "all/services/platform_services_gps.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "lib/zcore/format.h"
#include "version.h"

namespace {

using zcore::Value;
namespace zui = zframe::zui;

zcore::Logger& log() {
  return map_progress::logger();
}

// The English question is its own translation key and also the text that rating_text falls back
// on; %@ marks the place of the title.
constexpr const char* RATING_KEY =
    "If you enjoy using %@, would you mind taking a moment to rate it? It won't take more than a "
    "minute. Thanks for your support!";

// Whether the premium state is known and the pass not owned.
bool premium_known_not_owned(platform_services::IapStore* iap) {
  return iap && iap->is_premium_valid() && !iap->is_premium();
}

// A remote flag, `def` when the value is nil.
bool remote_flag(const char* key, bool def) {
  // Only nil takes the default; a value that is present but false stays false even when the
  // default is true.
  const Value v = services::remote_config().v(key);
  return v.is_nil() ? def : v.truthy();
}

}  // namespace

// Tries the translation first, then the English question, each with the title filled in. The
// untouched English text is the last resort, so the panel has a text in each case.
std::string rating_text(const std::string& translation, const std::string& title) {
  auto fill = [&](const std::string& text) { return shop_views::fill_placeholder(text, title); };
  if (std::optional<std::string> text = fill(translation)) return *text;
  log().warning("the rating question's translation does not hold one placeholder: %s",
                translation);
  return fill(RATING_KEY).value_or(RATING_KEY);
}

// --- gems --------------------------------------------------------------------------------------

void ScreenMap::update_gems(std::optional<int> amount) {
  // An amount given by the caller replaces only the number on the labels. The mark goes by the
  // slot's gems: with 120 in the slot and an amount of 500 the labels read 500 while the mark is
  // judged on 120.
  const Value slot = active_slot();
  const int gems = slot["gems"].int_or(0);
  const std::string text = std::to_string(amount.value_or(gems));
  for (const char* id : {"map_gems_label", "shop_gems"})
    if (auto* l = dynamic_cast<zui::ZLabel*>(view(id))) l->text = text;
  // The mark shows once the gems cover the cheapest item, an exact match included.
  if (zui::ZView* mark = view("gems_to_spend_view"))
    mark->hidden = gems < iap_data::cheapest_item_cost;
  // The advert-funded edition's crowns.
  if (auto* l = dynamic_cast<zui::ZLabel*>(view("map_crowns_label")))
    l->text = std::to_string(slot["crowns"].int_or(0));
}

// Sets up the gem and shop controls for this map. Each view is looked up and skipped if the layout
// lacks it, and the labels are filled at the end from the slot.
void ScreenMap::wire_gems() {
  platform_services::IapStore* iap = platform_services::running_iap();
  if (zui::ZView* more = view("map_more_gems_button")) {
    // Hidden while the premium state is unknown; the handler of a finished purchase sync sets this
    // again.
    more->hidden = !premium_known_not_owned(iap);
    more->on_click = [this](int, double, double, bool, bool) {
      show_gems_store(false);
      return false;
    };
  }
  // Starts hidden, which free_gems_due also asks for before the timed check below may bring the
  // icon in.
  if (zui::ZView* icon = view("map_free_gems_view")) icon->hidden = true;
  if (zui::ZView* image = view("map_free_gems_image")) {
    image->on_click = [this](int, double, double, bool, bool) {
      show_gems_store(false);
      hide_map_free_gems();
      return false;
    };
  }
  if (zui::ZView* spinner = view("map_free_gems_spinner")) {
    timer_->script([this, spinner]() -> zcore::Co<void> {
      for (;;) {
        // A full turn looks the same at 0 and at -2 pi, so the jump back is not seen. The wait
        // lasts exactly as long as the tween, which makes the turning seamless.
        spinner->r = 0;
        timer_->tween(SPINNER_TURN, &spinner->r, -2 * std::numbers::pi, platform::Ease("linear"));
        co_await platform::wait(SPINNER_TURN);
      }
    });
  }
  // The check is set up only if an advert service is running at this moment. Each tick then asks
  // free_gems_due afresh, as the adverts, the premium state and the store can change.
  if (platform_services::running_ads()) {
    timer_->every(FREE_GEMS_CHECK, [this] {
      if (free_gems_due()) show_map_free_gems();
    });
  }
  if (zui::ZView* shop_button = view("map_shop_button")) {
    shop_button->hidden = false;
    shop_button->on_click = [this](int, double, double, bool, bool) {
      queue_sound("GUIButtonCommon");
      show_shop();
      return false;
    };
  }
  // The pop-ups' fades run on the map's timer.
  if (auto* shop = dynamic_cast<shop_views::ShopView*>(view("shop_view")))
    shop->use_timer(timer_.get());
  if (auto* store = dynamic_cast<shop_views::GemsStoreView*>(view("gems_store_view")))
    store->use_timer(timer_.get());
  shop_views::host_fullads_popups(window, timer_.get(), sw / 2);
  refresh_fullads_icons();
  update_gems();
}

// True only if the icon is there and hidden, the pass is known not to be owned, the remote flag
// does not forbid it, a provider has a video ready and the gem store is closed. A map without a
// gem store counts as closed.
bool ScreenMap::free_gems_due() {
  zui::ZView* icon = view("map_free_gems_view");
  zui::ZView* store = view("gems_store_view");
  platform_services::AdvertApi* ads = platform_services::running_ads();
  return icon && icon->hidden && premium_known_not_owned(platform_services::running_iap()) &&
         remote_flag("show_free_gems_for_video_button", true) && ads &&
         ads->get_provider_with_video_ad() && (!store || store->hidden);
}

void ScreenMap::show_map_free_gems() {
  zui::ZView* icon = view("map_free_gems_view");
  if (!icon) return;
  icon->hidden = false;
  // Shrunk to nothing before the tween, so that the icon grows from 0 to 1; the "out-back" curve
  // carries it a little past full size before it settles.
  icon->scale = {0, 0};
  timer_->tween(FREE_GEMS_POP, {{&icon->scale.x, 1}, {&icon->scale.y, 1}},
                platform::Ease("out-back"));
}

void ScreenMap::hide_map_free_gems() {
  zui::ZView* icon = view("map_free_gems_view");
  if (!icon) return;
  // The icon is hidden only when it has finished shrinking. Until then free_gems_due sees it as
  // shown, so the timed check cannot start the growing tween over this one.
  timer_->tween(FREE_GEMS_POP, {{&icon->scale.x, 0}, {&icon->scale.y, 0}},
                platform::Ease("in-back"), [icon] { icon->hidden = true; });
}

// --- the pop-ups -------------------------------------------------------------------------------

void ScreenMap::show_shop() {
  if (auto* shop = dynamic_cast<shop_views::ShopView*>(view("shop_view")))
    shop->show();
  else
    log().warning("the map has no item shop");
}

void ScreenMap::hide_shop() {
  if (auto* shop = dynamic_cast<shop_views::ShopView*>(view("shop_view"))) shop->hide();
}

void ScreenMap::show_gems_store(bool no_title) {
  if (auto* store = dynamic_cast<shop_views::GemsStoreView*>(view("gems_store_view")))
    store->show(no_title);
  else
    log().warning("the map has no gem store");
}

void ScreenMap::hide_gems_store() {
  if (auto* store = dynamic_cast<shop_views::GemsStoreView*>(view("gems_store_view")))
    store->hide();
}

void ScreenMap::show_iap_progress() {
  zui::ZView* v = view("iap_progress_view");
  // Does nothing if the view is already up, so repeated requests leave one log line.
  // hide_iap_progress mirrors this, which lets several signals ask for it without harm.
  if (!v || !v->hidden) return;
  v->hidden = false;
  log().debug("iap progress shown");
}

void ScreenMap::hide_iap_progress() {
  zui::ZView* v = view("iap_progress_view");
  if (!v || v->hidden) return;
  v->hidden = true;
  log().debug("iap progress hidden");
}

// Matches the two advert icons to the offers now available. The first callback shows an icon and
// ties it to its offer, the second hides one and drops its handler. Without the bar neither icon
// is touched.
void ScreenMap::refresh_fullads_icons() {
  static const std::vector<std::string> icons{"map_fullads_icon_ship", "map_fullads_icon_wheel"};
  zui::ZView* bar = view("fullads_bar_view");
  if (!bar) return;
  shop_views::refresh_offer_icons(
      "map", icons,
      [this](const std::string& id, const platform_services::WorkflowPtr& wf) {
        zui::ZView* icon = view(id);
        if (!icon) return;
        // Logged only on the change from hidden to shown, so a refresh of an icon already up stays
        // quiet.
        if (icon->hidden) log().info("advert icon %s shown", id);
        icon->hidden = false;
        icon->on_click = [this, id, wf](int, double, double, bool, bool) {
          // The offer's preview may refresh the icons, which replaces this handler: the offer
          // is kept here first.
          const platform_services::WorkflowPtr offer = wf;
          queue_sound("GUIButtonCommon");
          // Hidden before the offer runs, so that if the offer refreshes the icons, the refresh
          // decides whether this one shows again.
          if (zui::ZView* v = view(id)) v->hidden = true;
          shop_views::offer_icon_touched(offer);
          return false;
        };
      },
      [this](const std::string& id) {
        if (zui::ZView* icon = view(id)) {
          icon->hidden = true;
          // Dropping the handler also lets go of the offer captured in it.
          icon->on_click = nullptr;
        }
      });
}

void ScreenMap::show_message(const std::string& kind, const Value& arg) {
  if (auto* box = dynamic_cast<shop_views::MessageView*>(view("message_view")))
    box->show(kind, arg);
  else
    log().warning("no message box for the message %s", kind);
}

void ScreenMap::hide_message() {
  if (auto* box = dynamic_cast<shop_views::MessageView*>(view("message_view"))) box->hide();
}

// --- the rating panel --------------------------------------------------------------------------

void ScreenMap::show_ask_for_rating() {
  zui::ZView* panel = view("ask_for_rating_view");
  if (!panel) {
    log().warning("the map has no rating panel");
    return;
  }
  panel->hidden = false;
  // The question is translated first and then gets the title; rating_text copes with a translation
  // that cannot take it.
  if (auto* l = dynamic_cast<zui::ZLabel*>(view("ask_for_rating_label")))
    l->text = rating_text(i18n::_(RATING_KEY), std::string(version.title));
}

void ScreenMap::hide_ask_for_rating() {
  if (zui::ZView* panel = view("ask_for_rating_view")) panel->hidden = true;
}

void ScreenMap::wire_rating_panel() {
  // The answer has three states: true for yes, false for no, and empty for the close button, which
  // stores nothing and so leaves rating_due free to ask at a later start.
  auto answer = [this](const char* id, std::optional<bool> accepted) {
    zui::ZView* b = view(id);
    if (!b) return;
    b->on_click = [this, accepted](int, double, double, bool, bool) {
      queue_sound("GUIButtonCommon");
      if (accepted) {
        // The global data is read afresh and only this key is changed, so the other settings
        // survive. If there is none yet, a new table is started.
        Value global = storage.load_global();
        if (!global.is_table()) global = Value::table();
        global.set("rating_accepted", *accepted);
        if (!storage.save_global(global)) log().error("the rating answer could not be saved");
      }
      hide_ask_for_rating();
      // Only a yes opens the store's page, and by then the answer has been handled and the panel
      // hidden.
      if (accepted.value_or(false)) jni_android::launch_market();
      return false;
    };
  };
  answer("ask_for_rating_yes_button", true);
  answer("ask_for_rating_no_button", false);
  answer("ask_for_rating_close_button", std::nullopt);
  if (zui::ZView* panel = view("ask_for_rating_view")) shop_views::take_every_press(*panel);
}

bool ScreenMap::rating_due() {
  if (!remote_flag("ask_for_rating", true)) return false;
  // A stored no counts as an answer just like a yes; either one ends the asking.
  if (!storage.load_global()["rating_accepted"].is_nil()) return false;
  const Value level_value = services::remote_config().v("ask_for_rating_level");
  // A missing or non-numeric remote value falls back to stage 4.
  const int n = level_value.is_number() ? level_value.int_or(4) : 4;
  const Value levels = active_slot()["levels"];
  // Asks only while stage n is opened and n + 1 is not: for n = 4 that needs a record for 4 and
  // none for 5, so a player further on is not asked.
  if (!levels[n].is_table() || levels[n + 1].is_table()) return false;
  return !services::consent().is_underage();
}

// --- rankings ----------------------------------------------------------------------------------

void ScreenMap::wire_rankings_button() {
  zui::ZView* b = view("endless_level_rankings_button");
  // Without consent for leaderboards the button gets no handler.
  if (!b || !services::consent().can_show("leaderboards")) return;
  platform_services::GameServices* gps = platform_services::running_gps("leaderboards");
  // Half transparent means the service is absent or not signed in. The handler is set all the
  // same, because a tap is also the way to sign in.
  b->alpha = gps && gps->get_status().truthy() ? 1 : 0.5;
  b->on_click = [this](int, double, double, bool, bool) {
    queue_sound("GUIButtonCommon");
    rankings_tapped();
    return false;
  };
}

void ScreenMap::rankings_tapped() {
  // Asked for again at each tap, as the service may have come or gone since the button was wired.
  // Without it the tap does nothing more.
  platform_services::GameServices* gps = platform_services::running_gps("leaderboards");
  if (!gps) return;
  if (gps->get_status().truthy())
    gps->show_leaderboard(endless_level_idx, active_slot()["difficulty"].int_or(DIFFICULTY_NORMAL));
  else
    gps->do_signin();
}

// --- badges ------------------------------------------------------------------------------------

void ScreenMap::start_badge_pulse() {
  zui::ZView* gems = view("gems_to_spend_view");
  std::vector<zui::ZView*> others;
  for (const char* id :
       {"hero_points_to_spend_view", "upgrade_points_to_spend_view", "challenges_pending_badge"})
    if (zui::ZView* v = view(id)) others.push_back(v);
  // Sets the scales the loop ends each round on, 0.9 for the gems mark and 1.02 for the others, so
  // the first half-beat starts without a jump.
  auto set = [](zui::ZView* v, double s) { v->scale = {s, s}; };
  if (gems) set(gems, 0.9);
  for (zui::ZView* v : others) set(v, 1.02);
  // The views are captured by value because this method returns while the script goes on. The
  // script's handle is kept in badge_pulse.
  badge_pulse = timer_->script([this, gems, others]() -> zcore::Co<void> {
    auto to = [this](zui::ZView* v, double s) {
      timer_->tween(BADGE_PULSE_HALF, {{&v->scale.x, s}, {&v->scale.y, s}},
                    platform::Ease("linear"));
    };
    for (;;) {
      // Each half-beat tweens for exactly as long as the wait that follows: the gems mark swings
      // between 0.9 and 0.86, the others between 1.02 and 0.98.
      if (gems) to(gems, 0.86);
      for (zui::ZView* v : others) to(v, 0.98);
      co_await platform::wait(BADGE_PULSE_HALF);
      if (gems) to(gems, 0.9);
      for (zui::ZView* v : others) to(v, 1.02);
      co_await platform::wait(BADGE_PULSE_HALF);
    }
  });
}

// --- the signal table --------------------------------------------------------------------------

void ScreenMap::register_signal_handlers() {
  // Handlers of an earlier call are taken off before the table is replaced; otherwise one signal
  // could be answered twice.
  if (signal_handlers.registered()) signal_handlers.remove_all();
  signal_handlers = {
      {SGN_SHOP_GEMS_CHANGED, [this] { update_gems(); }},
      {SGN_SHOW_GEMS_STORE, [this](bool no_title) { show_gems_store(no_title); }},
      {SGN_PS_STATUS_CHANGED,
       [this](const std::string& name, const Value& status) {
         // A store that comes up while the map shows gets the sync the map's start would
         // have asked for: its answer brings the offers and the prices.
         if (name == "iap" && status.truthy()) {
           // Asks for the products only if no sync of them is done yet, so further status changes
           // do not repeat the request.
           if (platform_services::IapStore* iap = platform_services::running_iap();
               iap && !iap->get_sync_status().products.done())
             iap->sync_products();
           return;
         }
         if (name != "leaderboards" || !services::consent().can_show("leaderboards")) return;
         // The same rule as in wire_rankings_button, applied as the player signs in or out while
         // the map shows.
         if (zui::ZView* b = view("endless_level_rankings_button"))
           b->alpha = status.truthy() ? 1 : 0.5;
       }},
      {SGN_PS_SYNC_PRODUCTS_FINISHED,
       [this](const std::string&, bool success) {
         // A failed sync brings nothing new, so the views keep what they show.
         if (!success) return;
         zui::ZView* store = view("gems_store_view");
         // Only the view in front is rebuilt: the hero room if it is open, otherwise the gem store
         // if it is visible. The offer icons below are refreshed in either case.
         if (hero_room_open())
           show_hero_room(hero_on_display());
         else if (store && !store->hidden)
           shop_views::GemsStoreItemView::reload(window.get());
         refresh_offer_icons();
         refresh_fullads_icons();
       }},
      {SGN_PS_RESTORE_PURCHASES_FINISHED,
       [this](const std::string& kind, bool success) {
         log().debug("restore purchases finished: %s %s", kind, success ? "true" : "false");
         hide_iap_progress();
       }},
      {SGN_PS_SYNC_PURCHASES_FINISHED,
       [this](const std::string&, bool) {
         // Runs whatever the result, so a failed sync does not leave the progress view over the
         // map.
         hide_iap_progress();
         platform_services::IapStore* iap = platform_services::running_iap();
         // The hero data is brought up to date before the open hero room is shown again below, as
         // a purchase may have changed what is owned.
         update_hero_data();
         if (zui::ZView* more = view("map_more_gems_button"))
           more->hidden = !iap || iap->is_premium();
         if (hero_room_open()) show_hero_room(hero_on_display());
       }},
      {SGN_PS_CHANNEL_QUIT_REQUESTED,
       [this](const std::string&, const std::string& text) { show_channel_quit(text); }},
      {SGN_PS_DEEP_LINK_CHANGED,
       [this](const std::string&, const Value& link) {
         // A link value that is not a string is ignored.
         if (link.is_string()) process_deep_link(link.as_string());
       }},
  };
  // Adds the shop signals that the map answers to the same table, passing the map's own methods as
  // the actions. This has to come before register_all, which then registers both sets together.
  shop_views::set_shop_handlers(
      signal_handlers,
      {.show_message = [this](const std::string& kind,
                              const Value& arg) { show_message(kind, arg); },
       .show_iap_progress =
           [this](bool shown) { shown ? show_iap_progress() : hide_iap_progress(); },
       .purchase_succeeded =
           [this](const std::string& id) {
             log().info("the purchase of %s went through", id);
             // The gem labels are refreshed first; an open hero room is then shown again on the
             // purchased id, and the offer gets its closing step last.
             update_gems();
             if (hero_room_open()) show_hero_room(id, true);
             offer_purchase_finished();
           },
       .show_message_then =
           [this](const std::string& kind, const Value& arg, std::function<void()> then) {
             if (auto* box = dynamic_cast<shop_views::MessageView*>(view("message_view"))) {
               shop_views::MessageActions actions;
               // The follow-up is handed to the box with the message instead of being run here.
               actions.callback = std::move(then);
               box->show(kind, arg, std::move(actions));
             }
           },
       .fullads_rewarded = [this] { refresh_fullads_icons(); }});
  // Comes last, when the table is complete.
  signal_handlers.register_all();
}

// --- start-up ----------------------------------------------------------------------------------

void ScreenMap::start_services() {
  // Asks only a store that is already up. One that comes up later is served by the status handler
  // in register_signal_handlers, which requests the products then.
  if (platform_services::IapStore* iap = platform_services::running_iap();
      iap && iap->get_status().truthy()) {
    iap->sync_purchases(false);
    iap->sync_products();
  }
  // A video is requested ahead of time, since free_gems_due offers the icon only when a provider
  // has one ready.
  if (platform_services::AdvertApi* ads = platform_services::running_ads()) ads->cache_video_ad();
  // The flags read through remote_flag and in rating_due come from this configuration.
  services::remote_config().sync();
}

// Picks what the player meets first on the map, in order of need: the difficulty of a new slot,
// then the rating question, then a waiting link. The first two panels return at once so that
// nothing opens over them.
void ScreenMap::start_prompt() {
  // A slot without a valid difficulty has to get one first; the other prompts then wait for a
  // later start of the map.
  if (!map_progress::slot_difficulty(active_slot())) {
    show_difficulty();
    return;
  }
  if (rating_due()) {
    // This phone rates on the store's page through the map's own panel; a platform whose store
    // has its own rating request shows that one, and the system decides whether it appears.
    if (platform_services::uses_phone_bridge()) {
      show_ask_for_rating();
      return;
    }
    // Unlike the map's own panel, this request does not end the method, so a waiting challenge
    // link is still handled below.
    if (platform_services::RatingService* rating = platform_services::running_rating())
      rating->request_review();
  }
  // The link is optional even when one is due, and it is processed only if there is a value.
  if (challenge_link_due())
    if (auto link = platform_services::running_deep_links()->get_link()) process_deep_link(*link);
}
