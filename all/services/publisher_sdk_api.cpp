/*
 * Finds a kind's provider and casts it across to the wanted interface; one missing, not started or
 * without the interface gives nullptr.
 */
#include "all/services/publisher_sdk_api.h"

#include "all/services/platform_services.h"

namespace platform_services {

AuthApi* running_auth() {
  Provider* p = registry().service("auth");
  return p && p->inited ? dynamic_cast<AuthApi*>(p) : nullptr;
}

ChannelApi* running_channel() {
  Provider* p = registry().service("channel");
  return p && p->inited ? dynamic_cast<ChannelApi*>(p) : nullptr;
}

}  // namespace platform_services
