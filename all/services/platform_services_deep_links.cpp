/*
 * Two providers that read links held by the phone through the bridge. For deep links, late_update
 * stores each change in last_link_ and last_epoch_ and raises last_link_changed_; get_link and
 * get_epoch answer only while that flag is up, and accept_link lowers it. Neither provider has
 * requests to poll, so init passes start_phone_service a local queue that is dropped on return.
 */
#include "all/services/platform_services_deep_links.h"

#include "all-phone/jni_android.h"
#include "all/signals.h"
#include "lib/zcore/redact.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return logger();
}

}  // namespace

DeepLinks::DeepLinks() {
  SRV_ID = ID;
  SRV_DISPLAY_NAME = "Deep Links";
  update_interval = 3;
  can_be_paused = true;
  has_late_update = true;
}

bool DeepLinks::init(const std::string& kind, const zcore::Value& params) {
  if (inited) {
    log().debug("service %s already inited", kind);
    add_name(kind);
    return true;
  }
  const zcore::Value& url = params["url"];
  if (!url.is_string() || url.as_string().empty()) {
    log().error("%s requires url param", kind);
    return false;
  }
  url_ = url.as_string();
  // Goes to the bridge before the service starts. url_ keeps the new value even when that start
  // then fails.
  jni_android::set_service_param("url", url_);
  std::unique_ptr<PendingRequests> no_queue;
  return start_phone_service(*this, kind, no_queue, native_init_failure(kind).c_str());
}

std::pair<std::optional<std::string>, int> DeepLinks::get_deep_link() {
  return {jni_android::get_deep_link(SRV_ID), jni_android::get_deep_link_epoch(SRV_ID)};
}

void DeepLinks::late_update(double) {
  auto [link, epoch] = get_deep_link();
  // An empty last_epoch_ means nothing was watched yet. The same text with epoch 4 after epoch 3
  // passes as a new link.
  if (last_epoch_ && link == last_link_ && epoch == *last_epoch_) return;
  // All three fields are set before the signal, so a handler can already call get_link or
  // accept_link. A change to no link also replaces a link nobody accepted.
  last_link_changed_ = true;
  last_link_ = link;
  last_epoch_ = epoch;
  log().debug("deep link changed: %s (epoch %s)",
              link ? zcore::link_for_logs(*link) : std::string("none"), epoch);
  signals::emit(SGN_PS_DEEP_LINK_CHANGED, name, link ? zcore::Value(*link) : zcore::Value());
}

std::optional<std::string> DeepLinks::get_link() const {
  return last_link_changed_ ? last_link_ : std::nullopt;
}

std::optional<int> DeepLinks::get_epoch() const {
  return last_link_changed_ ? last_epoch_ : std::nullopt;
}

void DeepLinks::accept_link(const std::string& link) {
  // Only the flag drops: link and epoch stay, or the next late_update would announce the accepted
  // link again.
  if (last_link_ && link == *last_link_) last_link_changed_ = false;
}

void DeepLinks::reset() {
  last_link_.reset();
  last_epoch_.reset();
  last_link_changed_ = false;
  inited = false;
  names.clear();
}

DynamicLinks::DynamicLinks() {
  SRV_ID = ID;
  SRV_DISPLAY_NAME = "Firebase Dynamic Links";
  update_interval = 5;
  can_be_paused = true;
}

bool DynamicLinks::init(const std::string& kind, const zcore::Value&) {
  std::unique_ptr<PendingRequests> no_queue;
  return start_phone_service(*this, kind, no_queue, native_init_failure(kind).c_str());
}

std::optional<std::string> DynamicLinks::get_deep_link() {
  return jni_android::get_dynamic_link(SRV_ID);
}

DeepLinks& deep_links() {
  static DeepLinks d;
  return d;
}

DynamicLinks& dynamic_links() {
  static DynamicLinks d;
  return d;
}

DeepLinks* running_deep_links() {
  Provider* p = registry().service("deep_links");
  // A null p fails the pointer test first, so p->inited is read only on our own provider.
  if (p != &deep_links() || !p->inited) return nullptr;
  return &deep_links();
}

}  // namespace platform_services
