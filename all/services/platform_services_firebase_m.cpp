/*
 * Reads the messaging token and ids from the bridge and takes the player through the notification
 * permission. check_permission picks the step; request_permission puts the bridge's request id
 * into prq_, the queue the registry polls, and the queued callback emits the final signal.
 */
#include "all/services/platform_services_firebase_m.h"

#include "all-phone/jni_android.h"
#include "all/signals.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return logger();
}

}  // namespace

PushMessages::PushMessages() {
  SRV_ID = ID;
  SRV_DISPLAY_NAME = "Firebase Messaging";
  update_interval = 5;
  can_be_paused = true;
}

bool PushMessages::init(const std::string& kind, const zcore::Value&) {
  return start_phone_service(*this, kind, prq_, native_init_failure(kind).c_str());
}

std::optional<std::string> PushMessages::get_token() {
  return jni_android::get_messaging_token(SRV_ID);
}

std::optional<std::string> PushMessages::get_ids() {
  return jni_android::get_messaging_ids(SRV_ID);
}

void PushMessages::check_permission() {
  if (!uses_phone_bridge()) return;
  // The first answer that holds decides. The rationale comes before the request and ends the
  // check, so the dialog then waits for a separate request_permission call. When none holds,
  // nothing is emitted.
  if (jni_android::get_messaging_permission_granted(SRV_ID)) {
    log().debug("permission granted... done");
  } else if (jni_android::get_messaging_should_show_rationale(SRV_ID)) {
    log().debug("should show rationale...");
    signals::emit(SGN_PS_PUSH_NOTI_SHOULD_SHOW_RATIONALE, name);
  } else if (jni_android::get_messaging_should_request_permission(SRV_ID)) {
    request_permission();
  }
}

int PushMessages::request_permission() {
  const int rid = jni_android::create_request_messaging_ask_permission(SRV_ID);
  log().info("showing push noti permission with request: %s", rid);
  if (rid < 0) return rid;
  // init normally makes the queue; this covers a request made before the first start.
  if (!prq_) prq_ = new_prq();
  // Any status other than REQ_OK is reported as not granted, with the same request id.
  prq_->add(rid, "push_noti_ask_permission", [](int status, RequestItem& item) {
    signals::emit(SGN_PS_PUSH_NOTI_PERMISSION_FINISHED, std::string("push_noti"), status == REQ_OK,
                  item.id);
  });
  return rid;
}

PushMessages& push_messages() {
  static PushMessages p;
  return p;
}

PushMessages* running_push() {
  Provider* p = registry().service("push_noti");
  if (p != &push_messages() || !p->inited) return nullptr;
  return &push_messages();
}

}  // namespace platform_services
