// The publisher's SDK (service 71 of the phone bridge): one provider for the kinds "auth" (the
// player's sign-in to the publisher's account), "channel" (its more-games page, its policy and
// terms URLs, URLs opened in the SDK and its quit flow), "ads" (its video adverts) and
// "analytics" (game events sent to its analytics):
//
//   sdk.auth();        // SGN_PS_AUTH_STARTED("auth"), later SGN_PS_AUTH_FINISHED("auth", ok,
//                      // status, error text or nil)
//   sdk.quit_game();   // the SDK's quit flow; the game quits when it says so
//
// When the SDK asks the game to quit (its quit text "code|title|text"), `quit_requested` is set
// for the rest of the run and SGN_PS_CHANNEL_QUIT_REQUESTED("channel", text) goes out once; the
// world map and the battle HUD show the message box "channel_quit_game" with it.
// Purchase events are sent only for purchases that went through or were restored.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/commerce/platform_services_ads.h"
#include "all/services/platform_services.h"
#include "all/services/publisher_sdk_api.h"
#include "platform/signal.h"

namespace platform_services {

class OndalSdk final : public Provider, public AuthApi, public ChannelApi, public AdvertApi {
 public:
  static constexpr int ID = 71;
  static constexpr double TIMEOUT = 999;
  OndalSdk();

  // Needs the param `ondal_appkey`; every param goes to the SDK as a text. A second kind only
  // adds its name.
  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  int get_request_status(int rid) override;
  void cancel_request(int rid) override;
  // Asks the SDK for its quit text until it gives one.
  void late_update(double dt) override;

  // ---- auth
  bool is_auth() override;
  std::optional<int> auth() override;
  void deauth();

  // ---- channel
  bool has_more_games() override;
  void show_more_games() override;
  std::string get_more_games_i18n_key() override { return "ONDAL_SDK_MORE_GAMES"; }
  bool should_hide_quit_prompt() override;
  std::optional<int> quit_game() override;
  void open_url(const std::optional<std::string>& url) override;
  std::optional<std::string> get_pp_url() override;
  std::optional<std::string> get_tos_url() override;
  void debug_set_quit_game_status(const std::string& msg);
  bool quit_requested = false;
  std::optional<std::string> quit_message;

  // ---- ads (the SDK preloads its videos itself; a style left empty is "rewarded")
  void cache_video_ad(const std::optional<std::string>&) override {}
  std::optional<std::string> get_provider_with_video_ad() override;
  // The same for a style of the SDK's own ("interstitial").
  std::optional<std::string> get_provider_with_video_ad(const std::string& style);
  std::optional<int> show_video_ad(const std::string& provider, const zcore::Value& data,
                                   const std::string& style = "") override;

  // ---- analytics
  void log_event(const std::string& name, const std::optional<std::string>& key = std::nullopt,
                 const zcore::Value& value = {});
  void log_and_crash(const std::string&) {}
  void set_crash_collection(bool) {}

  // What quitting does when the SDK agrees (the framework's quit; tests replace it).
  std::function<void()> quit_fn;

 private:
  void register_handlers();
  std::unique_ptr<PendingRequests> prq_;
  std::vector<signals::Handle> signal_handlers_;
};

OndalSdk& ondal_sdk();
// The started SDK of the registry under `kind`, or nullptr.
OndalSdk* running_ondal_sdk(const std::string& kind = "channel");

}  // namespace platform_services
