// The remote-configuration provider (kind "remoteconfig", service 50): the phone's remote texts
// by key, and a sync request whose end is told with SGN_PS_REMOTE_CONFIG_SYNC_FINISHED
// ("remoteconfig", success). The values themselves are the remote configuration's (remote_config).
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/services/platform_services.h"

namespace platform_services {

class FirebaseRemoteConfig final : public QueuedPhoneProvider {
 public:
  static constexpr int ID = 50;
  FirebaseRemoteConfig();

  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override { inited = false; }
  zcore::Value get_status() override { return {}; }

  // The phone's text for the key; nullopt when it has none or an empty one.
  std::optional<std::string> get_string(const std::string& key);
  // The keys the phone holds.
  std::vector<std::string> get_keys();
  // Asks for a sync; nullopt when no request was made (logged).
  std::optional<int> sync();
};

FirebaseRemoteConfig& firebase_remote_config();

}  // namespace platform_services
