/*
 * Each service kind has one slot, holding a borrowed pointer and a default object. An install
 * swaps the pointer and the accessors read it on each call, so a reference kept across an install
 * can still name the replaced service.
 */
#include "all/services/services.h"

#include <utility>

#include "version.h"

namespace services {

namespace {

// One installed service of a kind, with the kind's default for when none is.
template <class Service>
struct Slot {
  Service* installed = nullptr;
  // A plain object of the interface itself, so a kind cannot have a pure virtual method.
  Service fallback;
  Service& get() { return installed ? *installed : fallback; }
};

template <class Service>
Slot<Service>& slot() {
  static Slot<Service> s;
  return s;
}

template <class Service>
Service* replace(Service* s) {
  // The old pointer, nullptr if none, is what Scoped puts back.
  return std::exchange(slot<Service>().installed, s);
}

}  // namespace

std::string RemoteConfig::bundle_id() const {
  return std::string(version.bundle_id);
}

PlatformServices* install(PlatformServices* s) {
  return replace(s);
}
RemoteConfig* install(RemoteConfig* s) {
  return replace(s);
}
Consent* install(Consent* s) {
  return replace(s);
}
Marketing* install(Marketing* s) {
  return replace(s);
}
Features* install(Features* s) {
  return replace(s);
}

PlatformServices& platform_services() {
  return slot<PlatformServices>().get();
}
RemoteConfig& remote_config() {
  return slot<RemoteConfig>().get();
}
Consent& consent() {
  return slot<Consent>().get();
}
Marketing& marketing() {
  return slot<Marketing>().get();
}
Features& features() {
  return slot<Features>().get();
}

}  // namespace services
