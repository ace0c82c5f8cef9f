// The game's own services installed for a fixture's life, as start-up installs them: the remote
// configuration, privacy consent and the build's features table. The code under test reaches
// them through services::, so a fake a test installs over them (services::Scoped) reaches every
// caller, and the fixture puts back what was installed before.
//
//   class MyTest : public ::testing::Test {
//     test_services::GameServicesInstalled services_;
//   };
#pragma once

#include "all/services/features_service.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/remote_config.h"
#include "all/services/services.h"

namespace test_services {

class GameServicesInstalled {
 private:
  platform_services::TableFeatures table_;
  services::Scoped<services::RemoteConfig> rc_{rc};
  services::Scoped<services::Consent> consent_{privacy_policy_consent};
  services::Scoped<services::Features> features_{table_};
};

}  // namespace test_services
