// The desktop phone's services on a test's clock, from fresh: the remote configuration, the
// store and an adult's consent (or, with `adult` false, no consent given). `off` puts them back.
//
//   desktop_services::on([this] { return now; });  ...  desktop_services::off();
#pragma once

#include <functional>

#include "all/commerce/platform_services_gpiab.h"
#include "all/services/platform_services_utils.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/remote_config.h"
#include "platform/phone_bridge.h"

namespace desktop_services {

inline void on(const std::function<double()>& clock, bool adult = true) {
  namespace pb = platform::phone_bridge;
  platform_services::set_monotonic_clock(clock);
  platform_services::set_wall_clock(clock);
  pb::desktop().set_clock(clock);
  pb::desktop().reset();
  rc.init();
  platform_services::gpiab().reset();
  privacy_policy_consent.reset();
  if (adult) privacy_policy_consent.give_consent_with_age(1, 1980);
}

inline void off() {
  namespace pb = platform::phone_bridge;
  platform_services::gpiab().reset();
  privacy_policy_consent.reset();
  pb::desktop().set_clock(nullptr);
  pb::desktop().reset();
  platform_services::set_monotonic_clock(nullptr);
  platform_services::set_wall_clock(nullptr);
  rc.clear();
}

}  // namespace desktop_services
