// The consent-management platform provider (kind "cmp", service 4): the phone's advert consent
// status (1: not needed, 2: needed and not given), a status sync at start (`sync_on_init`), and
// the platform's consent form and privacy-options form, each a request whose end is signalled
// with ("cmp", success). The forms may stay open for LONG_TIMEOUT seconds.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "all/services/platform_services.h"

namespace platform_services {

class Gump final : public QueuedPhoneProvider {
 public:
  static constexpr int ID = 4;
  static constexpr double LONG_TIMEOUT = 900;
  Gump();

  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override { inited = false; }

  std::optional<int> get_consent_status();
  std::optional<int> sync_consent_status();
  std::optional<int> show_consent_form();
  std::optional<int> show_consent_options();

 private:
  std::optional<int> start(int rid, const std::string& kind, std::optional<double> timeout);
};

Gump& gump();
// The started consent platform of the registry, or nullptr.
Gump* running_cmp();

}  // namespace platform_services
