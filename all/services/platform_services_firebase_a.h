// Analytics and crash reports (kind "analytics", service 51): play measured by events sent to
// the phone's analytics service. The provider turns the game's own signals into events (a battle
// started, lost or won, an achievement, an offer, a purchase, a rewarded advert) and other modules
// send theirs through log_event when the service runs:
//
//   if (auto* a = platform_services::running_analytics()) a->log_event("vh_screen_init", "file",
//   "screen_map");
//
// An event is a name with at most one key and one value, all texts. It starts with the other
// services after the player's consent, so nothing is sent before. Fatal errors reach the crash
// reporter through the bridge whether or not this provider runs (all/error_screen).
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/services/platform_services.h"
#include "platform/signal.h"

namespace platform_services {

class Analytics final : public Provider {
 public:
  static constexpr int ID = 51;
  Analytics();

  // params: `disable_crashlytics` true leaves crash collection as it is.
  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  zcore::Value get_status() override { return {}; }

  // Sends the event; the value as text (a number in decimal, nil as "nil"), an absent key as "".
  void log_event(const std::string& name, const std::optional<std::string>& key = std::nullopt,
                 const zcore::Value& value = {});
  void log_and_crash(const std::string& message);
  void set_crash_collection(bool on);

 private:
  void register_handlers();
  // Whether a battle HUD stands now: nil until a battle screen has been seen since the start.
  zcore::Value battle_hud_shown();
  std::vector<signals::Handle> handlers_;
  bool battle_seen_ = false;
};

Analytics& analytics();
// The started analytics service of the registry, or nullptr.
Analytics* running_analytics();

// The value of an event as the phone receives it.
std::string event_value_text(const zcore::Value& value);

}  // namespace platform_services
