/*
 * Runs the online side of the slots menu: sign-in, the cloud sync of slots, the publisher login,
 * links and the corner buttons. start_flow() is the gate to the slots: login comes first, then a
 * sync already running, then a new sync if the last is too old. The finish signals clear the
 * pending request and move the menu on or show an error. Two ids are kept per kind of request,
 * `*_req_id` for the one in flight and `*_view_request` for the one the progress view is about.
 * Services are looked up when needed and may be absent. The signal handlers capture this object,
 * so destroy() must undo register_handlers().
 */
#include "all-phone/screens/slots_online.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ctime>
#include <numbers>

#include "all-phone/screens/options_view.h"
#include "all-phone/screens/slot_card.h"
#include "all/commerce/marketing.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/platform_services_firebase_a.h"
#include "all/services/platform_services_firebase_m.h"
#include "all/services/platform_services_gps.h"
#include "all/services/publisher_sdk_api.h"
#include "all/services/remote_links.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "lib/zcore/log.h"
#include "lib/zcore/pattern.h"
#include "lib/zcore/random.h"
#include "lib/zcore/redact.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/zui.h"
#include "version.h"

namespace slots_online {

namespace {

namespace zui = zframe::zui;
namespace ps = platform_services;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("slots_online");
  return l;
}

// The slot sync that Start repeats only when the last success is older than this.
constexpr double SLOTS_SYNC_MAX_AGE = 300;
// The status of a sign-in that passed on the phone while the player has no access.
constexpr int STATUS_NO_ACCESS = 12;

ps::GameServices* achievements() { return ps::running_gps("achievements"); }
ps::GameServices* cloudsave() { return ps::running_gps("cloudsave"); }
// A null service counts as signed out, so a caller can pass a lookup straight in and use the
// pointer without another check once this is true.
bool signed_in(ps::GameServices* s) { return s && s->get_status().truthy(); }

std::string bundle_id() {
  return services::remote_config().bundle_id();
}

// The icon of the age-rating record as an image of its own, named after its file; empty when
// it cannot be read (logged by the image database).
std::string load_icon(const std::string& file, zcore::Point& size) {
  // The prefixed name is also the cache key: a second call for the same file finds the image in
  // the database and only reads its size.
  const std::string name = "age_rating_icon:" + file;
  if (auto ref = zframe::image_db.s(name, true)) {
    size = {double(ref->size[0]), double(ref->size[1])};
    return name;
  }
  // "icons/rating/a.png" is split into the folder "icons/rating" and the file "a.png"; a name
  // without a slash is looked for in ".".
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
  const std::string fn = slash == std::string::npos ? file : file.substr(slash + 1);
  auto loaded = zframe::image_db.load_image_file(fn, folder);
  if (!loaded || !loaded->image) return {};
  zframe::image_db.add_image(name, loaded->image, "age_rating");
  size = {double(loaded->width), double(loaded->height)};
  return name;
}

}  // namespace

void add_context(Value& ctx, bool underage) {
  services::Features& f = services::features();
  ctx.set("is_underage", underage);
  // Underage players lose the external links even when the feature itself is off.
  ctx.set("hide_external_links", underage || f.feature("hide_external_links"));
  ctx.set("forced_locale", services::features().get("forced_locale"));
  ctx.set("hide_privacy_policy", f.feature("hide_privacy_policy"));
  const Value& rating = services::features().get("show_age_rating_popup");
  bool with_rating = false;
  if (rating.is_table()) {
    zcore::Point size;
    const std::string icon =
        rating["icon"].is_string() ? load_icon(rating["icon"].as_string(), size) : "";
    if (icon.empty()) {
      log().error("the age-rating icon %s cannot be shown; no age-rating button",
                  rating["icon"].describe());
    } else {
      with_rating = true;
      ctx.set("show_age_rating_popup_icon_data", icon);
      // The anchor is the middle of the icon: 96 by 128 gives x 48 and y 64.
      ctx.set("show_age_rating_popup_icon_anchor", Value::map({{"x", size.x / 2}, {"y", size.y / 2}}));
      ctx.set("show_age_rating_popup_text_key", rating["text_key"]);
    }
  }
  // Set last and also when false, because a configured rating counts only once its icon has
  // loaded.
  ctx.set("show_age_rating_popup", with_rating);
  const Value& footer = services::features().get("show_options_footer");
  if (footer.is_table()) ctx.set("options_footer_text_key", footer["text_key"]);
}

// Example: "7|Login failed|Try again" gives "Login failed", a line break and "Try again". A
// message without "|" has only the unshown first field, so the result is empty and
// show_auth_error() falls back to its generic text.
std::optional<std::string> auth_error_text(const std::string& error_msg) {
  std::string title, content;
  if (!error_msg.empty()) {
    // "x|title|content": the first field is the SDK's own and not shown.
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t i = 0; i <= error_msg.size(); ++i) {
      // The end of the string acts as a last separator, so the final field is stored too. The
      // length is tested before the character, which keeps the index within the text.
      if (i == error_msg.size() || error_msg[i] == '|') {
        fields.push_back(error_msg.substr(start, i - start));
        start = i + 1;
      }
    }
    if (fields.size() > 1) title = fields[1];
    if (fields.size() > 2) content = fields[2];
    log().error("title:%s content:%s", title, content);
  }
  std::string text = title.empty() ? "" : title + "\n";
  text += content;
  if (text.empty()) return std::nullopt;
  return text;
}

Online::Online(Menu& menu) : menu_(menu) {
  log();  // the logger exists from the start (tests capture it)
  // These lookups are kept as callables and run at each use, so the answer is the state of that
  // moment, not the one at construction. Times are in whole seconds.
  now = [] { return double(std::time(nullptr)); };
  is_underage = [] { return services::consent().is_underage(); };
  can_show = [](const std::string& name) { return services::consent().can_show(name); };
  auth = [] { return ps::running_auth(); };
  channel = [] { return ps::running_channel(); };
}

Online::~Online() {
  // destroy() empties this list, so handles it has already removed are not removed again here.
  for (signals::Handle h : by_position_) signals::remove(h);
}

void Online::set_hidden(const std::string& id, bool hidden) {
  // A view that is not in the window is skipped silently, so the steps below can name views
  // without checking for them.
  if (zui::ZView* v = find(id)) v->hidden = hidden;
}

bool Online::shown(const std::string& id) {
  zui::ZView* v = find(id);
  return v && !v->hidden;
}

void Online::on_tap(const std::string& id, std::function<void()> action) {
  zui::ZView* b = find(id);
  if (!b) return;
  b->on_click = [this, action = std::move(action)](int, double, double, bool, bool) {
    menu_.queue_sound("GUIButtonCommon");
    action();
    return false;
  };
}

void Online::log_event(const std::string& name, const std::string& key,
                       const std::string& value) {
  if (ps::Analytics* a = ps::running_analytics()) a->log_event(name, key, Value(value));
}

// ---- the menu's steps ------------------------------------------------------------------------

void Online::purchase_sync() {
  if (ps::IapStore* iap = ps::running_iap(); iap && iap->get_status().truthy())
    iap->sync_purchases(true);
}

// Needs the built window: on_tap() looks the buttons up now, and one that is not found stays
// without a handler.
void Online::wire() {
  on_tap("button_ps_signin", [] {
    if (ps::GameServices* a = achievements()) a->do_signin();
  });
  // Only opens the question; the sign-out itself happens under "cloud_disable_confirm_yes_button".
  on_tap("button_ps_signout", [this] { set_hidden("cloud_disable_confirm_view", false); });
  on_tap("button_ps_achievements", [] {
    if (ps::GameServices* a = achievements(); signed_in(a)) a->show_achievements();
  });
  on_tap("button_privacy_policy", [this] { open_privacy_policy(); });
  on_tap("button_moregames", [this] { open_more_games(); });
  // Closing gives up the wait, not the game: a request still shown is cancelled, its id is
  // forgotten and the slots open anyway. After an error the view holds no request, so there is
  // nothing to cancel.
  on_tap("cloudsave_close_button", [this] {
    if (cloudsave_view_request)
      if (ps::GameServices* c = cloudsave()) c->cancel_request(*cloudsave_view_request);
    cloudsave_req_id.reset();
    hide_cloudsave_progress();
    menu_.show_slots();
  });
  // Unlike the cloud save view, this one does not lead on to the slots: with a channel running,
  // closing it quits the game.
  on_tap("auth_error_close_button", [this] {
    auth_req_id.reset();
    hide_auth_progress();
    if (ps::ChannelApi* ch = channel()) ch->quit_game();
  });
  on_tap("quit_confirm_yes_button", [this] { quit(); });
  on_tap("cloud_disable_confirm_no_button",
         [this] { set_hidden("cloud_disable_confirm_view", true); });
  on_tap("cloud_disable_confirm_yes_button", [this] {
    set_hidden("cloud_disable_confirm_view", true);
    if (ps::GameServices* a = achievements()) a->do_signout();
  });
  on_tap("push_noti_rationale_confirm_yes_button", [this] {
    set_hidden("push_noti_rationale_view", true);
    if (ps::PushMessages* p = ps::running_push()) p->request_permission();
  });
  on_tap("push_noti_rationale_confirm_no_button", [this] {
    set_hidden("push_noti_rationale_view", true);
    Value global = storage.load_global();
    // If no global record could be loaded, an empty table takes its place so that the flag can be
    // stored. on_push_rationale() reads this flag.
    if (!global.is_table()) global = Value::table();
    global.set("push_noti_rationale_shown", true);
    if (!storage.save_global(global))
      log().warning("the push rationale's answer could not be saved; it may be asked again");
  });
  on_tap("button_age_rating", [this] { show_age_rating_popup(); });
  on_tap("age_rating_close_button", [this] { hide_age_rating_popup(); });

  // The sign-in buttons' first state.
  ps::GameServices* a = achievements();
  ps::GameServices* c = cloudsave();
  // A signed-in player sees at most one of the achievements and sign-out buttons, since they need
  // opposite values of `ach_allowed`. Signed in with achievements allowed, for example, shows
  // achievements and hides both sign-in and sign-out.
  const bool in = signed_in(a);
  const bool no_signin = c && c->no_signin();
  const bool cloud_allowed = can_show("cloudsave");
  const bool ach_allowed = can_show("achievements");
  set_hidden("button_ps_signin", !(a && !in && cloud_allowed && !no_signin));
  set_hidden("button_ps_signout", !(a && in && !ach_allowed && !no_signin));
  set_hidden("button_ps_achievements", !(a && in && ach_allowed));
  set_hidden("button_privacy_policy", services::features().feature("hide_privacy_policy"));
  update_more_games();
}

void Online::register_handlers() {
  restore_missing_said_ = false;
  handlers_ = {
      {SGN_PS_STATUS_CHANGED,
       [this](const std::string& kind, const Value& status) {
         if (kind == "achievements") on_status_changed(status);
       }},
      {SGN_PS_SYNC_SLOTS_FINISHED,
       [this](const std::string& kind, bool success, int rid, int status) {
         if (kind == "cloudsave") on_sync_slots_finished(success, rid, status);
       }},
      {SGN_PS_SYNC_PURCHASES_FINISHED, [this] { update_more_games(); }},
      {SGN_PS_DEEP_LINK_CHANGED,
       [this](const std::string&, const Value& link) {
         if (link.is_string()) process_deep_link(link.as_string());
       }},
      {SGN_PS_PUSH_NOTI_SHOULD_SHOW_RATIONALE, [this] { on_push_rationale(); }},
      {SGN_PS_PUSH_NOTI_PERMISSION_FINISHED,
       [this] { set_hidden("push_noti_rationale_view", true); }},
  };
  handlers_.register_all();
  // The publisher SDK's sign-in end (kind, success, status, error_msg) and its channel's quit
  // request (kind, error_msg), read by position: their senders come with the SDK's service.
  by_position_.push_back(signals::register_by_name(
      SGN_PS_AUTH_FINISHED.name, [this](const signals::Args& a) {
        // Position 0 is the kind, so the success flag starts at 1. A status that is not a number
        // becomes 0 and a message that is not a string becomes empty.
        on_auth_finished(a.value(1).truthy(), int(a.value(2).number_or(0)),
                         a.value(3).string_or(""));
      }));
  by_position_.push_back(signals::register_by_name(
      SGN_PS_CHANNEL_QUIT_REQUESTED.name,
      [this](const signals::Args& a) { on_channel_quit_requested(a.value(1).string_or("")); }));
}

void Online::startup_syncs() {
  services::remote_config().sync();
  // The id is kept so that a tap on Start before the sync ends waits for this request instead of
  // beginning a second one.
  if (ps::GameServices* c = cloudsave(); signed_in(c)) cloudsave_req_id = c->sync_slots();
  if (ps::IapStore* iap = ps::running_iap(); iap && iap->get_status().truthy())
    iap->sync_products();
}

void Online::first_launch(bool first_visit) {
  if (!first_visit) return;
  const bool underage = is_underage();
  // The age is asked again when the second has passed, so an answer given in the meantime decides
  // about the sign-in. The event below uses the age at the call.
  menu_.timer().after(1.0, [this] {
    if (ps::GameServices* a = achievements(); a && !is_underage()) a->do_signin();
  });
  log_event("vh_pp_first_launch", "age", age_text(underage));
}

void Online::launch_events() {
  log_event("vh_screen_init", "file", "screen_slots");
  log_event("vh_pp_launch", "age", age_text(is_underage()));
}

void Online::after_entry() {
  // The rest height must be forgotten before the wobble starts, or the button of this visit would
  // move about the height measured in an earlier one.
  wobble_rest_y_.reset();
  wobble(0);
  check_deep_links();
  if (ps::PushMessages* p = ps::running_push()) {
    const Value sessions = marketing.md_get("session_count");
    // A count of 5 is the first to pass; a missing count is taken as 0.
    if (sessions.number_or(0) > 4) p->check_permission();
  }
}

// The requests are not cancelled, only forgotten. With the handlers gone their finish would not be
// heard, and an id left behind would make the next start_flow() wait for it.
void Online::destroy() {
  handlers_.remove_all();
  for (signals::Handle h : by_position_) signals::remove(h);
  by_position_.clear();
  cloudsave_req_id.reset();
  auth_req_id.reset();
  cloudsave_view_request.reset();
  auth_view_request.reset();
}

// ---- start and the progress views ------------------------------------------------------------

void Online::start_flow() {
  if (ps::AuthApi* a = auth(); a && !a->is_auth()) {
    // A second tap on Start during a login keeps the request already running. The progress view
    // opens even if auth() gives no id.
    if (!auth_req_id) auth_req_id = a->auth();
    show_auth_progress(auth_req_id);
    return;
  }
  // Typically the sync begun by startup_syncs(); its finish handler opens the slots.
  if (cloudsave_req_id) {
    show_cloudsave_progress(*cloudsave_req_id);
    return;
  }
  if (ps::GameServices* c = cloudsave(); signed_in(c)) {
    const Value& last = c->get_sync_status()["slots"];
    // With a last success at 1000, Start at 1300 goes straight to the slots and Start at 1301
    // syncs again. No recorded time counts as too old.
    if (!last.is_number() || now() > last.as_number() + SLOTS_SYNC_MAX_AGE) {
      if (std::optional<int> rid = c->sync_slots()) {
        show_cloudsave_progress(*rid);
        cloudsave_req_id = rid;
        return;
      }
    }
  }
  // Also reached when sync_slots() gives no id: no finish is then expected, so the player is not
  // kept waiting.
  menu_.timer().after(0.1, [this] { menu_.show_slots(); });
}

void Online::show_overlay_at_once() {
  if (zui::ZView* o = find("overlay_view")) {
    o->hidden = false;
    // The alpha has to be set as well as the visibility, because hide_age_rating_popup() leaves
    // the overlay at 0 and it would appear invisible.
    o->alpha = 1;
  }
}

// The same view serves progress and error, so the labels of an earlier error have to be hidden
// again here. The id stored is the one the close button cancels.
void Online::show_cloudsave_progress(int request_id) {
  set_hidden("cloudsave_arrow", false);
  set_hidden("cloudsave_in_progress_label", false);
  set_hidden("cloudsave_error_label", true);
  set_hidden("cloudsave_error_code_label", true);
  cloudsave_view_request = request_id;
  set_hidden("cloudsave_progress_view", false);
  show_overlay_at_once();
}

void Online::show_cloudsave_error(int error_code) {
  set_hidden("cloudsave_arrow", true);
  set_hidden("cloudsave_in_progress_label", true);
  set_hidden("cloudsave_error_label", false);
  set_hidden("cloudsave_error_code_label", false);
  if (auto* l = dynamic_cast<zui::ZLabel*>(find("cloudsave_error_code_label")))
    l->text = "Error code: " + std::to_string(error_code);
  // The request has ended, so the close button must find nothing to cancel.
  cloudsave_view_request.reset();
  set_hidden("cloudsave_progress_view", false);
  show_overlay_at_once();
}

void Online::hide_cloudsave_progress() {
  cloudsave_view_request.reset();
  set_hidden("cloudsave_progress_view", true);
  set_hidden("overlay_view", true);
}

void Online::on_sync_slots_finished(bool success, int, int status_code) {
  // Cleared whatever the outcome, or start_flow() would go on waiting. The menu moves on only if
  // the progress view is still up; a sync finishing in the background does not open the slots by
  // itself.
  cloudsave_req_id.reset();
  if (shown("cloudsave_progress_view")) {
    if (success) {
      hide_cloudsave_progress();
      menu_.show_slots();
    } else {
      menu_.hide_buttons();
      show_cloudsave_error(status_code);
    }
  }
  // A failure is logged and handled from here on even when no progress view was shown.
  if (success) return;
  log_event("vh_error_ps_sync_slots_finished", "status_code", std::to_string(status_code));
  ps::GameServices* c = cloudsave();
  if (c && status_code == STATUS_NO_ACCESS) {
    log().warning(
        "google play services signing code 12 hack enabled! signin passes but user has no "
        "access");
    // The buttons are put into their signed-out state here, before the sign-out is requested.
    set_hidden("button_ps_signin", false);
    set_hidden("button_ps_achievements", true);
    set_hidden("button_ps_signout", true);
    c->do_signout();
  }
}

void Online::show_auth_progress(std::optional<int> request_id) {
  set_hidden("auth_arrow", false);
  set_hidden("auth_in_progress_label", false);
  set_hidden("auth_error_close_button", true);
  set_hidden("auth_error_content", true);
  auth_view_request = request_id;
  set_hidden("auth_progress_view", false);
  show_overlay_at_once();
}

void Online::show_auth_error(int error_code, const std::string& error_msg) {
  std::optional<std::string> text = auth_error_text(error_msg);
  set_hidden("auth_arrow", true);
  set_hidden("auth_in_progress_label", true);
  set_hidden("auth_error_close_button", false);
  set_hidden("auth_error_content", false);
  // Without usable text and with code 7 the label shows the translated generic message, a line
  // break and "7".
  if (auto* l = dynamic_cast<zui::ZLabel*>(find("auth_error_content")))
    l->text = text ? *text : i18n::_("ERROR_MESSAGE_GENERIC") + "\n" + std::to_string(error_code);
  auth_view_request.reset();
  set_hidden("auth_progress_view", false);
  show_overlay_at_once();
}

void Online::hide_auth_progress() {
  auth_view_request.reset();
  set_hidden("auth_progress_view", true);
  set_hidden("overlay_view", true);
}

void Online::on_auth_finished(bool success, int status, const std::string& error_msg) {
  auth_req_id.reset();
  // Hiding first clears the view's request and the overlay; on failure show_auth_error() opens the
  // same view again with its error labels.
  hide_auth_progress();
  if (success)
    menu_.show_slots();
  else
    show_auth_error(status, error_msg);
}

void Online::on_channel_quit_requested(const std::string& error_msg) {
  // Borrows the login's error view, whose close button calls quit_game(), so the player reads the
  // message before the channel ends the game. The 0 shows only when the message has no usable
  // text.
  show_auth_error(0, error_msg);
}

// ---- quitting ----------------------------------------------------------------------------------

bool Online::escape_quits() {
  ps::ChannelApi* ch = channel();
  // False means nothing was done and the quit is left to the caller; true means the channel has
  // taken it over.
  if (!ch || !ch->should_hide_quit_prompt()) return false;
  ch->quit_game();
  return true;
}

void Online::quit() {
  if (ps::ChannelApi* ch = channel())
    ch->quit_game();
  else
    menu_.post_quit();
}

// ---- the corner buttons ------------------------------------------------------------------------

void Online::on_status_changed(const Value& status) {
  const bool in = status.truthy();
  ps::GameServices* c = cloudsave();
  const bool no_signin = c && c->no_signin();
  set_hidden("button_ps_signin", !(!in && !no_signin));
  // Only the button that the consent allows is updated; the other keeps the state it has.
  if (can_show("achievements"))
    set_hidden("button_ps_achievements", !in);
  else
    set_hidden("button_ps_signout", !(in && !no_signin));
}

void Online::update_more_games() {
  zui::ZView* b = find("button_moregames");
  if (!b) return;
  // A running channel decides alone: the premium, link and age rules below are not applied to it.
  if (ps::ChannelApi* ch = channel()) {
    b->hidden = !ch->has_more_games();
    const std::string key = ch->get_more_games_i18n_key();
    // The captioned button shows the channel's caption, the game's own when the channel's key
    // has no translation.
    if (auto* l = dynamic_cast<gg::GGLabel*>(b); l && l->text_key) {
      const std::string own = i18n::_("MORE_GAMES");
      l->text = key.empty() ? own : i18n::_(key, own);
    }
    return;
  }
  // Any single reason hides the button and none brings it back. A premium player, for instance,
  // sees it only if "premium_show_more_games" is set, a link exists for this bundle and the player
  // is not underage. It runs again after a purchase sync, which can change the premium answer.
  bool hide = false;
  if (ps::IapStore* iap = ps::running_iap()) {
    if (iap->is_premium() && !services::remote_config().v("premium_show_more_games").truthy())
      hide = true;
    if (!iap->is_premium_valid()) hide = true;
  }
  if (services::remote_config().v("link_more_games")[Value(bundle_id())].is_nil()) hide = true;
  if (is_underage()) hide = true;
  b->hidden = hide;
}

void Online::open_privacy_policy() {
  remote_links::open(services::remote_config().url("url_privacy_policy"), "url_privacy_policy");
}

void Online::open_more_games() {
  if (ps::ChannelApi* ch = channel()) {
    ch->show_more_games();
    return;
  }
  // Looked up again at the tap, since the button's state was worked out earlier from the
  // configuration of that time.
  const Value link = services::remote_config().v("link_more_games")[Value(bundle_id())];
  if (link.is_nil()) {
    log().error("link_more_games[%s] is nil", bundle_id());
    return;
  }
  remote_links::open(link, "link_more_games");
}

// One pass of the more-games button's wobble (rotation in degrees and y about its rest, over
// frames at 30 a second), then its shine and a pause of 2 or 3 s before the next pass.
void Online::wobble(int step) {
  struct Step {
    double rotation, rotation_frames;
    std::optional<double> y;
    double y_frames, then_wait;
  };
  // The first row turns to 2.8 degrees in 3 frames (0.1 s) and waits another 0.1 s, so the second
  // starts after 0.2 s. The last row returns to rotation 0 and the rest height, so a pass ends
  // where it began.
  static const Step steps[] = {{2.8, 3, std::nullopt, 0, 3.0 / 30},
                               {2.3, 2, 2, 2, 2.0 / 30},
                               {-2.2, 2, -4, 2, 2.0 / 30},
                               {3.8, 3, 2, 2, 3.0 / 30},
                               {0, 2, 0, 2, 0.5}};
  zui::ZView* b = find("button_moregames");
  // No timer is set here, so a missing button ends the chain until after_entry() starts it again.
  if (!b) return;
  // Measured once per visit. Taken anew at a later step, it would pick up a height already moved
  // by the wobble and the button would drift.
  if (!wobble_rest_y_) wobble_rest_y_ = b->pos.y;
  platform::Timer& t = menu_.timer();
  if (step >= int(std::size(steps))) {
    if (zui::ZView* shine = find("button_moregames_shine")) shine->ts = 0;
    t.after(zcore::random(2, 3), [this] { wobble(0); });
    return;
  }
  const Step& s = steps[step];
  t.tween(s.rotation_frames / 30, &b->r, s.rotation * std::numbers::pi / 180);
  double longest = s.rotation_frames / 30;
  if (s.y) {
    // Offsets count from the rest height, not from the last step: with a rest of 100, the second
    // row goes to 102 and the third to 96, not 98.
    t.tween(s.y_frames / 30, &b->pos.y, *wobble_rest_y_ + *s.y);
    longest = std::max(longest, s.y_frames / 30);
  }
  // The wait covers the longer of the two tweens, so a step does not start while the one before it
  // is still moving the button.
  t.after(longest + s.then_wait, [this, step] { wobble(step + 1); });
}

// ---- links ----------------------------------------------------------------------------------------

void Online::check_deep_links() {
  // Picks up a link that is already waiting at entry; later ones come through the
  // SGN_PS_DEEP_LINK_CHANGED handler.
  if (ps::DeepLinks* links = ps::running_deep_links())
    if (std::optional<std::string> link = links->get_link()) process_deep_link(*link);
}

void Online::process_deep_link(const std::string& link) {
  auto* panel = dynamic_cast<RestorePanel*>(find("restore_view"));
  if (!services::features().feature("has_restore_savegame") || !panel) {
    // The restore panel is a later piece of the menu: said once a visit, as a warning.
    if (!restore_missing_said_) log().warning("restore_view is missing. skipping restore");
    restore_missing_said_ = true;
    return;
  }
  const Value pattern = services::remote_config().v("restore_extract_token_regex");
  // Without a pattern in the remote configuration no link counts as a restore link.
  const bool restore =
      pattern.is_string() && zcore::pattern_match(link, pattern.as_string()).has_value();
  if (!restore) {
    // Left pending: the world map takes challenge links.
    log().warning("deep link does not match restore format : %s", zcore::link_for_logs(link));
    return;
  }
  // Accepted only now that the panel exists and the link matches; the returns above leave it with
  // the service.
  if (ps::DeepLinks* links = ps::running_deep_links()) links->accept_link(link);
  panel->show(link);
  // The slots panel gives way to the main buttons, so it does not stay open along with the restore
  // panel.
  if (shown("slots_panel")) {
    menu_.hide_slots();
    menu_.show_buttons();
  }
}

// ---- the rationale and the age-rating pop-up -----------------------------------------------------

void Online::on_push_rationale() {
  // The flag is set by the "no" button in wire(); after that answer the question is not shown
  // again.
  if (storage.load_global()["push_noti_rationale_shown"].truthy()) return;
  set_hidden("push_noti_rationale_view", false);
}

void Online::show_age_rating_popup() {
  const Value& rating = services::features().get("show_age_rating_popup");
  zui::ZView* popup = find("age_rating_popup");
  if (!popup) return;
  if (auto* l = dynamic_cast<gg::GGLabel*>(find("age_rating_label"));
      l && rating["text_key"].is_string()) {
    l->text_key = rating["text_key"].as_string();
    l->text = i18n::_(*l->text_key);
  }
  platform::Timer& t = menu_.timer();
  if (zui::ZView* o = find("overlay_view")) {
    o->hidden = false;
    // Starts at 0 so that the overlay fades in along with the pop-up's slide, unlike the progress
    // views, which show it at once.
    o->alpha = 0;
    t.tween(0.4, &o->alpha, 1.0);
  }
  popup->hidden = false;
  const std::optional<zcore::Point> shown_at = slot_card::prop_point(*popup, "pos_shown");
  // A pop-up without "pos_shown" settles at y 160. The "out-back" easing runs a little past the
  // target and returns.
  t.tween(0.4, &popup->pos.y, shown_at ? shown_at->y : 160, "out-back");
}

void Online::hide_age_rating_popup() {
  zui::ZView* popup = find("age_rating_popup");
  if (!popup) return;
  platform::Timer& t = menu_.timer();
  // The overlay and the pop-up are hidden only when their tweens end, or the movement would not be
  // seen. Both callbacks hold plain pointers, so the views must live until the 0.4 s are over.
  if (zui::ZView* o = find("overlay_view"))
    t.tween(0.4, &o->alpha, 0.0, "in-back", [o] { o->hidden = true; });
  const std::optional<zcore::Point> hidden_at = slot_card::prop_point(*popup, "pos_hidden");
  t.tween(0.4, &popup->pos.y, hidden_at ? hidden_at->y : -150, "in-back",
          [popup] { popup->hidden = true; });
}

}  // namespace slots_online
