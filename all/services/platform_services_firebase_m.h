// Push messages (kind "push_noti", service 52): the device's messaging token and ids, and the
// phone's permission to show notifications, with a rationale step the save-slot screen shows:
//
//   push.check_permission();   // granted: nothing; rationale first:
//   SGN_PS_PUSH_NOTI_SHOULD_SHOW_RATIONALE;
//                              // may ask: request_permission()
//   push.request_permission(); // then SGN_PS_PUSH_NOTI_PERMISSION_FINISHED("push_noti", ok, rid)
//
// For an underage player the entry is switched off before the services start (consent).
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "all/services/platform_services.h"

namespace platform_services {

class PushMessages final : public QueuedPhoneProvider {
 public:
  static constexpr int ID = 52;
  PushMessages();

  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override { inited = false; }
  zcore::Value get_status() override { return {}; }

  std::optional<std::string> get_token();
  std::optional<std::string> get_ids();
  // On the phone only; see above.
  void check_permission();
  // The phone's permission dialog; its request id (negative: none was made, nothing follows).
  int request_permission();
};

PushMessages& push_messages();
// The started push service of the registry, or nullptr.
PushMessages* running_push();

}  // namespace platform_services
