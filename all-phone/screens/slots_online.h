// The main menu's online side: while the menu is up it syncs purchases, products, remote
// configuration and the cloud slots, shows the cloud sync's progress and errors, signs in and
// out of the game services, opens the achievements, the privacy policy and the maker's other
// games, asks for the notification permission after its rationale, hands restore links to the
// restore panel (`restore_view`) and leaves other links pending for the world map. With a
// publisher SDK (kinds "auth" and "channel"), Start signs in to the publisher's account first
// and quitting goes through its channel.
//
// Every service is optional: a missing one leaves its controls hidden or inert. The menu owns
// one `Online` and calls it at its own steps:
//
//   online.purchase_sync();           // first thing at init
//   online.wire();                    // with the menu's own controls
//   online.register_handlers(); online.startup_syncs();
//   online.first_launch(first_visit); online.launch_events();
//   online.after_entry();             // when the buttons slide in
//
// Main loop only; waits and tweens run on the menu's timer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/zcore/value.h"
#include "platform/signal.h"
#include "platform/timer.h"

namespace zframe::zui {
class ZView;
}
namespace platform_services {
class AuthApi;
class ChannelApi;
}  // namespace platform_services

namespace slots_online {

// The menu as its online side sees it.
class Menu {
 public:
  virtual ~Menu() = default;
  virtual zframe::zui::ZView* find_view(const std::string& id) = 0;
  virtual platform::Timer& timer() = 0;
  virtual void queue_sound(const std::string& id) = 0;
  virtual void show_slots() = 0;
  virtual void hide_slots() = 0;
  virtual void show_buttons() = 0;
  virtual void hide_buttons() = 0;
  // The framework's quit event.
  virtual void post_quit() = 0;
};

// The restore panel's face the menu hands a restore link to (the view `restore_view`).
class RestorePanel {
 public:
  virtual ~RestorePanel() = default;
  virtual void show(const std::string& link) = 0;
};

// The fields the menu's template reads from the consent module and the features table:
// is_underage, hide_external_links, forced_locale, hide_privacy_policy, the age-rating record's
// show_age_rating_popup, _icon_data (the icon's image name), _icon_anchor and _text_key, and
// options_footer_text_key.
void add_context(zcore::Value& ctx, bool underage);

// The analytics value of the player's age.
inline const char* age_text(bool underage) { return underage ? "underage" : "overage"; }

// The text of the sign-in error view: "title\ncontent" from an error text "x|title|content";
// nullopt when that leaves nothing (the view then shows the generic error and the code).
std::optional<std::string> auth_error_text(const std::string& error_msg);

class Online {
 public:
  explicit Online(Menu& menu);
  ~Online();
  Online(const Online&) = delete;
  Online& operator=(const Online&) = delete;

  // ---- seams (the defaults are the game's modules; tests replace them)
  std::function<double()> now;  // wall clock, seconds
  std::function<bool()> is_underage;
  std::function<bool(const std::string& feature)> can_show;
  std::function<platform_services::AuthApi*()> auth;
  std::function<platform_services::ChannelApi*()> channel;

  // ---- the menu's steps
  void purchase_sync();
  // Wires the online controls and sets the first visibility of the sign-in, privacy and
  // more-games buttons.
  void wire();
  void register_handlers();
  // Remote configuration, the cloud slots when signed in, the products.
  void startup_syncs();
  // The first visit ever: a sign-in 1 s later unless underage, and its event.
  void first_launch(bool first_visit);
  void launch_events();
  // The buttons have come in: the more-games wobble, pending links, the permission check.
  void after_entry();
  // The menu leaves: handlers removed, pending state dropped (the menu clears its timer).
  void destroy();

  // ---- operations
  // Start, after the buttons went: the sign-in, the cloud sync or the slots.
  void start_flow();
  // Escape with nothing open: true when the channel quits at once (the menu asks nothing).
  bool escape_quits();
  // The quit question's yes: the channel's quit, else the framework's quit event.
  void quit();
  void check_deep_links();
  void process_deep_link(const std::string& link);
  void show_cloudsave_progress(int request_id);
  void show_cloudsave_error(int error_code);
  void hide_cloudsave_progress();
  void show_auth_progress(std::optional<int> request_id);
  void show_auth_error(int error_code, const std::string& error_msg);
  void hide_auth_progress();
  void show_age_rating_popup();
  void hide_age_rating_popup();
  // The publisher SDK's sign-in ended / its channel asks to quit with a message.
  void on_auth_finished(bool success, int status, const std::string& error_msg);
  void on_channel_quit_requested(const std::string& error_msg);
  void on_sync_slots_finished(bool success, int request_id, int status_code);
  void on_status_changed(const zcore::Value& status);
  void on_push_rationale();
  // The store rule (or the channel's) for the more-games button.
  void update_more_games();
  void open_privacy_policy();
  void open_more_games();

  // ---- state, read by tests
  std::optional<int> cloudsave_req_id, auth_req_id;
  // The request each progress view carries.
  std::optional<int> cloudsave_view_request, auth_view_request;

 private:
  zframe::zui::ZView* find(const std::string& id) { return menu_.find_view(id); }
  void set_hidden(const std::string& id, bool hidden);
  bool shown(const std::string& id);
  void on_tap(const std::string& id, std::function<void()> action);
  void log_event(const std::string& name, const std::string& key, const std::string& value);
  void wobble(int step);
  void show_overlay_at_once();

  Menu& menu_;
  signals::HandlerTable handlers_;
  std::vector<signals::Handle> by_position_;
  std::optional<double> wobble_rest_y_;
  bool restore_missing_said_ = false;
};

}  // namespace slots_online
