// What the screens ask of a publisher SDK's sign-in (kind "auth") and its channel (kind
// "channel"): the two faces a publisher SDK provider (or the console's live service, for
// "auth") shows. A provider offers them by deriving from these interfaces; the screens find
// them in the registry under their kinds:
//
//   if (platform_services::ChannelApi* ch = platform_services::running_channel())
//     ch->quit_game();
//
// Main thread only.
#pragma once

#include <optional>
#include <string>

namespace platform_services {

class AuthApi {
 public:
  virtual ~AuthApi() = default;
  // Whether the player is signed in to the publisher's account.
  virtual bool is_auth() = 0;
  // Starts a sign-in; its request id (nullopt when none could be made). Its end is announced
  // by SGN_PS_AUTH_FINISHED.
  virtual std::optional<int> auth() = 0;
};

class ChannelApi {
 public:
  virtual ~ChannelApi() = default;
  virtual bool has_more_games() = 0;
  // The translation key of the more-games caption; empty for the game's own.
  virtual std::string get_more_games_i18n_key() = 0;
  virtual void show_more_games() = 0;
  // Starts the channel's quit flow; its request id (nullopt when none could be made).
  virtual std::optional<int> quit_game() = 0;
  // Whether escape on the main menu quits at once, without the quit question.
  virtual bool should_hide_quit_prompt() = 0;
  // The channel's own privacy-policy and terms-of-service addresses (nullopt: none given), and
  // its opener.
  virtual std::optional<std::string> get_pp_url() = 0;
  virtual std::optional<std::string> get_tos_url() = 0;
  virtual void open_url(const std::optional<std::string>& url) = 0;
};

// The registry's started provider under "auth" / "channel" when it offers the interface, or
// nullptr.
AuthApi* running_auth();
ChannelApi* running_channel();

}  // namespace platform_services
