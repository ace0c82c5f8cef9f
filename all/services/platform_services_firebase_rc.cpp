/*
 * Fetches remote configuration texts and keys from the phone's service and starts its syncs. A
 * sync's id waits in prq_ until the registry's polling ends it, and the callback then emits the
 * finished signal; it carries only success, so a listener reads the texts separately.
 */
#include "all/services/platform_services_firebase_rc.h"

#include "all-phone/jni_android.h"
#include "all/signals.h"
#include "globals.h"
#include "platform/signal.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return logger();
}

}  // namespace

FirebaseRemoteConfig::FirebaseRemoteConfig() {
  SRV_ID = ID;
  SRV_DISPLAY_NAME = "Firebase Remote Config";
  update_interval = 3;
  can_be_paused = true;
}

bool FirebaseRemoteConfig::init(const std::string& kind, const zcore::Value&) {
  // Has to precede the start for the service to start with it, and is skipped once the provider
  // runs.
  if (DEBUG && !inited) jni_android::set_service_param("firebase_rc_debug_on", "true");
  return start_phone_service(*this, kind, prq_, "platform_services_firebase_rc init failed");
}

std::optional<std::string> FirebaseRemoteConfig::get_string(const std::string& key) {
  std::optional<std::string> s = jni_android::get_remote_config_string(SRV_ID, key);
  if (s && s->empty()) return std::nullopt;
  return s;
}

std::vector<std::string> FirebaseRemoteConfig::get_keys() {
  std::vector<std::string> out;
  const std::string text = jni_android::get_remote_config_keys(SRV_ID).value_or("");
  size_t at = 0;
  // Running up to and including the text's size lets the last piece end without a comma. "a,,b"
  // gives a at 0, an empty piece at 2 that is skipped, and b at 3; then at is 5 and the loop ends.
  // An empty text gives no keys.
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    if (comma > at) out.push_back(text.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

std::optional<int> FirebaseRemoteConfig::sync() {
  const int rid = jni_android::create_request_sync_remote_config(SRV_ID);
  // A negative id never enters the queue, so no finished signal follows; the caller learns of it
  // only from nullopt.
  if (rid < 0) {
    log().error("remote config sync error: %s", rid);
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  prq_->add(rid, "sync_remote_config", [](int status, RequestItem&) {
    signals::emit(SGN_PS_REMOTE_CONFIG_SYNC_FINISHED, std::string("remoteconfig"),
                  status == REQ_OK);
  });
  return rid;
}

FirebaseRemoteConfig& firebase_remote_config() {
  static FirebaseRemoteConfig p;
  return p;
}

}  // namespace platform_services
