/*
 * Turns three consent operations of the phone into queued requests that each end in their own
 * signal. The public methods create the request on the phone side and hand its id to start, which
 * queues it and picks the signal by the request's name. Reading the current consent status is the
 * exception: it asks the phone directly and queues nothing.
 */
#include "all/services/platform_services_gump.h"

#include "all-phone/jni_android.h"
#include "all/signals.h"
#include "platform/signal.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return logger();
}

}  // namespace

Gump::Gump() {
  SRV_ID = ID;
  SRV_DISPLAY_NAME = "Google User Messaging Platform (CMP)";
  update_interval = 1;
  can_be_paused = true;
}

bool Gump::init(const std::string& kind, const zcore::Value& params) {
  const bool was_started = inited;
  if (!start_phone_service(*this, kind, prq_, "platform_services_gump init failed")) return false;
  // The test settings and the first sync belong to the first start only; a repeated init changes
  // nothing here.
  if (was_started) return true;
  if (params["test_device"].is_string())
    jni_android::add_consent_test_device(SRV_ID, params["test_device"].as_string());
  if (params["test_geography"].is_string())
    jni_android::add_consent_test_geography(SRV_ID, params["test_geography"].as_string());
  // Runs after the test device and geography are handed over, so they are in place when the
  // request is made. Its result is not checked: init succeeds even if no request could be created.
  if (params["sync_on_init"].truthy()) sync_consent_status();
  return true;
}

std::optional<int> Gump::get_consent_status() {
  return jni_android::get_consent_status(SRV_ID);
}

std::optional<int> Gump::start(int rid, const std::string& kind, std::optional<double> timeout) {
  // No signal follows a request that was never created; nullopt is the caller's only notice.
  if (rid < 0) {
    log().error("error creating %s request", kind);
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  prq_->add(
      rid, kind,
      [this, kind](int status, RequestItem& item) {
        if (!prq_ || !prq_->contains(item.id)) return;
        log().info("%s complete for req.id:%s status:%s", kind, item.id, status);
        const bool ok = status == REQ_OK;
        // The name passed by the public method selects the signal. Whatever is not one of the two
        // names tested counts as the options form, so a new operation needs its own branch.
        if (kind == "sync_consent_status")
          signals::emit(SGN_PS_SYNC_CONSENT_STATUS_FINISHED, std::string("cmp"), ok);
        else if (kind == "show_consent_form")
          signals::emit(SGN_PS_SHOW_CONSENT_FORM_FINISHED, std::string("cmp"), ok);
        else
          signals::emit(SGN_PS_SHOW_CONSENT_OPTIONS_FINISHED, std::string("cmp"), ok);
      },
      timeout);
  return rid;
}

std::optional<int> Gump::sync_consent_status() {
  return start(jni_android::create_request_sync_consent_status(SRV_ID), "sync_consent_status",
               std::nullopt);
}

std::optional<int> Gump::show_consent_form() {
  return start(jni_android::create_request_show_consent_form(SRV_ID), "show_consent_form",
               LONG_TIMEOUT);
}

std::optional<int> Gump::show_consent_options() {
  return start(jni_android::create_request_show_consent_options(SRV_ID), "show_consent_options",
               LONG_TIMEOUT);
}

Gump& gump() {
  static Gump g;
  return g;
}

Gump* running_cmp() {
  Provider* p = registry().service("cmp");
  if (p != &gump() || !p->inited) return nullptr;
  return &gump();
}

}  // namespace platform_services
