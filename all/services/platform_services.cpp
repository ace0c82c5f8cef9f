/*
 * Starts, polls and stops the platform service providers listed in a configuration table.
 * `Registry::init` resolves an entry's `src` to a provider, starts it and files it under its kind
 * and its name; `update` then visits the filed providers, signals status changes and settles their
 * pending requests, until `shutdown` stops them. One provider may serve several kinds, so its
 * clock, status and request queue are shared between map keys. Nothing is polled before `init` has
 * filed a provider. The phone helpers give providers backed by the native bridge a common way to
 * start and to cancel requests.
 */
#include "all/services/platform_services.h"

#include <algorithm>
#include <utility>

#include "all-phone/jni_android.h"
#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_appstore_rating.h"
#include "all/commerce/platform_services_fullads.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/commerce/platform_services_hwpms.h"
#include "all/commerce/platform_services_iap_premium.h"
#include "all/commerce/platform_services_ondal.h"
#include "all/commerce/platform_services_storekit.h"
#include "all/pending_content.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/platform_services_firebase_a.h"
#include "all/services/platform_services_firebase_m.h"
#include "all/services/platform_services_firebase_rc.h"
#include "all/services/platform_services_gamecenter.h"
#include "all/services/platform_services_gps.h"
#include "all/services/platform_services_gump.h"
#include "all/services/platform_services_http.h"
#include "all/services/platform_services_icloud.h"
#include "all/services/platform_services_news_qn.h"
#include "all/services/platform_services_news_qn_https.h"
#include "all/services/platform_services_ondal_sdk.h"
#include "all/services/platform_services_xbox.h"
#include "all/services/platform_services_zvideo.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "lib/zcore/format.h"
#include "lib/zcore/log.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return logger();
}

// Fetched on each call rather than kept, so `init` and `enabled` go by the table as it stands
// then.
zcore::Value features_registry() {
  return services::features().get("platform_services");
}

}  // namespace

// A kind is kept once; a duplicate would get each status signal twice.
void Provider::add_name(const std::string& kind) {
  if (std::find(names.begin(), names.end(), kind) == names.end()) names.push_back(kind);
}

// The native side is started once per provider; a further kind only adds its name and succeeds. No
// answer from the bridge counts as failure, which leaves `inited` false and the queue untouched,
// so a later call tries again.
bool start_phone_service(Provider& p, const std::string& kind,
                         std::unique_ptr<PendingRequests>& prq, const char* failure) {
  if (p.inited) {
    log().debug("service %s already inited", kind);
    p.add_name(kind);
    return true;
  }
  if (jni_android::init_service(p.SRV_ID).value_or(0) != 1) {
    log().error("%s", failure);
    return false;
  }
  prq = new_prq();
  p.inited = true;
  p.add_name(kind);
  return true;
}

int QueuedPhoneProvider::get_request_status(int rid) {
  return jni_android::get_request_status(rid);
}

void QueuedPhoneProvider::cancel_request(int rid) {
  cancel_phone_request(prq_.get(), rid);
}

std::string native_init_failure(const std::string& kind) {
  return zcore::format_values("%s native init failed", {zcore::Value(kind)});
}

// Only ids still in the queue reach the native side, so a second cancel, an unknown id or a queue
// not yet created does nothing.
void cancel_phone_request(PendingRequests* prq, int rid) {
  if (!prq || !prq->contains(rid)) return;
  prq->remove(rid);
  jni_android::delete_request(rid);
}

// Null for an unknown name; `Registry::init` decides whether that is a warning or an error.
Provider* providers(const std::string& src) {
  // The providers this build has, by module name. Each provider's work adds its entry here and
  // takes its name off the pending list.
  if (src == "platform_services_ads") return &ads();
  if (src == "platform_services_deep_links") return &deep_links();
  if (src == "platform_services_firebase_a") return &analytics();
  if (src == "platform_services_firebase_dl") return &dynamic_links();
  if (src == "platform_services_firebase_m") return &push_messages();
  if (src == "platform_services_gpiab") return &gpiab();
  if (src == "platform_services_firebase_rc") return &firebase_remote_config();
  if (src == "platform_services_gps") return &game_services();
  if (src == "platform_services_gump") return &gump();
  if (src == "platform_services_http") return &http_service();
  // Easy to mix up: the https module leads to `news_qn()`, while the plain `news_qn` module
  // further down leads to `news_qn_workers()`.
  if (src == "platform_services_news_qn_https") return &news_qn();
  // The providers of the family's other platforms (started by development features files here).
  if (src == "platform_services_appstore_rating") return &appstore_rating();
  if (src == "platform_services_fullads") return &fullads();
  if (src == "platform_services_gamecenter") return &gamecenter();
  if (src == "platform_services_hwpms") return &hwpms();
  if (src == "platform_services_iap_premium") return &iap_premium();
  if (src == "platform_services_icloud") return &icloud();
  if (src == "platform_services_news_qn") return &news_qn_workers();
  if (src == "platform_services_ondal") return &ondal_module();
  if (src == "platform_services_ondal_sdk") return &ondal_sdk();
  if (src == "platform_services_storekit") return &storekit();
  if (src == "platform_services_xbox") return &xbox();
  if (src == "platform_services_zvideo") return &zvideo();
  return nullptr;
}

// An empty `entries` falls back to the features table. An empty `lookup` is kept, and `init` then
// treats each source as not found.
Registry::Registry(ProviderLookup lookup, std::function<zcore::Value()> entries)
    : lookup_(std::move(lookup)), entries_(entries ? std::move(entries) : features_registry) {}

// May run more than once, for instance first for the essential services and then for the enabled
// ones. The second run goes through the essential entries again, so a provider's `init` has to
// cope with being already started.
void Registry::init(bool only_essential) {
  const zcore::Value entries = entries_();
  if (!entries.is_table()) {
    log().debug("Platform services not defined. Skipping init");
    return;
  }
  log().info("starting the %s platform services", only_essential ? "essential" : "enabled");
  // Lets a later `shutdown` do its work again after an earlier one.
  stopped_ = false;
  // A `return` inside the lambda skips just the current entry; one bad entry does not keep the
  // others from starting.
  entries.as_table()->for_each([&](const zcore::Value& key, const zcore::Value& entry) {
    if (!key.is_string() || !entry.is_table()) return;
    const std::string& kind = key.as_string();
    if (only_essential && !entry["essential"].truthy()) return;
    if (!entry["enabled"].truthy()) {
      log().debug("Service %s disabled", kind);
      return;
    }
    const zcore::Value& src_v = entry["src"];
    if (!src_v.is_string() || src_v.as_string().empty()) {
      log().error("Service %s has no src param", kind);
      return;
    }
    const std::string& src = src_v.as_string();
    Provider* p = lookup_ ? lookup_(src) : nullptr;
    if (!p) {
      // A source known to be pending is warned about once per kind, however often `init` runs; any
      // other unknown source is logged as an error each time.
      if (pending_content::has("service", src)) {
        if (std::find(warned_pending_.begin(), warned_pending_.end(), kind) ==
            warned_pending_.end()) {
          warned_pending_.push_back(kind);
          log().warning("service %s (src=%s) is not built yet; the game runs without it", kind,
                        src);
        }
      } else {
        log().error("Error requiring service %s src %s", kind, src);
      }
      return;
    }
    // A provider that fails to start is not filed, so it is neither polled nor found by `service`.
    if (!p->init(kind, entry["params"])) return;
    log().info("Service %s (src=%s) initialized", kind, src);
    // The clock is zeroed only at the first registration, so a second kind does not disturb a
    // provider already being polled.
    if (!p->registered) {
      p->registered = true;
      p->ts = 0;
    }
    const std::string name = entry["name"].string_or(kind);
    p->name = name;
    services_[kind] = p;
    // Both keys lead to the same provider: kind "ads" with name "main" is found under either.
    // Without a name the kind serves as both.
    if (name != kind) services_[name] = p;
  });
}

void Registry::update(double dt) {
  // A provider that a callback starts or stops stays in the map: walk a copy of the keys.
  std::vector<std::pair<std::string, Provider*>> visits(services_.begin(), services_.end());
  for (auto& [key, p] : visits) visit(key, *p, dt);
}

// The provider's own update comes first and depends on neither `inited` nor the interval. The
// default work follows in a fixed order: status, request updates, polling, late update.
void Registry::visit(const std::string& key, Provider& p, double dt) {
  if (p.has_update) {
    if (!p.is_paused()) p.update(dt);
    // Pausing skips the provider's own update but not the default polling below.
    if (!p.call_default_update) return;
  }
  if (!p.inited) return;
  // An unset `last_ts` makes the first visit poll at once. With an interval of 1 and steps of 0.4
  // it polls at 0.4, skips 0.8 and 1.2, and polls again at 1.6.
  if (p.update_interval) {
    p.ts += dt;
    if (p.last_ts && p.ts - *p.last_ts < *p.update_interval) return;
  }
  if (p.has_status) {
    zcore::Value status = p.get_status();
    // The first poll signals the status even if it equals the stored one, so listeners learn the
    // starting value.
    if (!p.last_ts || status != p.last_status) {
      p.last_status = status;
      // A handler may start another kind of the same provider: walk a copy.
      const std::vector<std::string> names = p.names;
      for (const std::string& kind : names) {
        log().paranoid("status changed for %s: %s", kind, status.describe());
        signals::emit(SGN_PS_STATUS_CHANGED, kind, status);
      }
    }
  }
  if (p.has_update_requests) p.update_requests(dt);
  poll_requests(p);
  if (p.has_late_update && !p.is_paused()) p.late_update(dt);
  // Stamped without an interval too, where `ts` stands still: being set is what marks the first
  // poll as done.
  p.last_ts = p.ts;
}

// Works in two passes: the first asks for each status and runs the callbacks, the second reports
// drops and cancels. Nothing is cancelled by this method while it still walks the ids.
void Registry::poll_requests(Provider& p) {
  PendingRequests* q = p.get_pending_requests();
  if (!q || q->empty()) return;
  // The outcome of one request, kept for the second pass; `why` is read only when `dropped` is
  // true.
  struct Mark {
    int id;
    DropReason why;
    bool dropped;
  };
  std::vector<Mark> marks;
  // The items queued now; those a callback adds wait for a later pass.
  for (int rid : q->ids()) {
    // The shared handle keeps the item alive even if its own callback takes it off the queue.
    const std::shared_ptr<RequestItem> item = q->hold(rid);
    if (!item) continue;  // removed by an earlier callback of this pass
    const int status = p.get_request_status(rid);
    if (status == REQ_PENDING) {
      const double timeout = item->timeout.value_or(PLATFORM_SERVICE_TIMEOUT);
      if (timeout == NO_TIMEOUT) continue;
      // Measured on the monotonic clock, not by summed frame steps. Queued at 100 with a timeout
      // of 30, a request survives a poll at exactly 130 and is dropped at the first one after it.
      if (monotonic_now() - item->ts > timeout) {
        // A caller that handles the drop takes the time-out as one of its outcomes (a slow
        // network under load): a warning. Without one, nobody learns of it: an error.
        if (item->on_drop)
          log().warning("request (%s)%s timed out (%s)", rid, item->kind, timeout);
        else
          log().error("request (%s)%s timed out (%s)", rid, item->kind, timeout);
        marks.push_back({rid, DropReason::timed_out, true});
      }
    } else if (status == REQ_NONE) {
      marks.push_back({rid, DropReason::no_such_request, true});
    } else {
      // The callback may still ask the source for the request's results: it is removed after.
      if (item->callback) {
        // Called through a copy, so the function survives if the callback changes the item. Any
        // status other than pending or none ends up here, so the callback must tell success from
        // failure itself.
        auto callback = item->callback;
        callback(status, *item);
      }
      marks.push_back({rid, DropReason::no_such_request, false});
    }
  }
  for (const Mark& m : marks) {
    if (m.dropped) {
      // Looked up again, because a callback may have removed the request since it was marked; then
      // no drop is reported.
      if (const std::shared_ptr<RequestItem> item = q->hold(m.id); item && item->on_drop) {
        auto on_drop = item->on_drop;
        on_drop(m.why, *item);
      }
    }
    // Reached by finished requests as well as dropped ones, so that neither kind stays queued.
    p.cancel_request(m.id);
  }
}

// Does nothing when repeated, until `init` runs again. The map is not emptied, so `service` still
// finds the stopped providers.
void Registry::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  log().info("stopping the platform services");
  std::vector<Provider*> done;
  for (auto& [key, p] : services_) {
    // A provider filed under several keys is stopped once, with the first key met.
    if (std::find(done.begin(), done.end(), p) != done.end()) continue;
    done.push_back(p);
    p->shutdown(key);
    // Started again, it polls on its first visit, as a provider started for the first time.
    p->ts = 0;
    p->last_ts.reset();
    p->last_status = zcore::Value();
  }
}

// Answers from the configuration alone: a service that is enabled but failed to start still gives
// true.
bool Registry::enabled(const std::string& kind) const {
  const zcore::Value entries = entries_();
  return entries.is_table() && entries[kind.c_str()].is_table() &&
         entries[kind.c_str()]["enabled"].truthy();
}

// Takes a kind or a configured name; null if no provider was filed under it.
Provider* Registry::service(const std::string& key) const {
  auto it = services_.find(key);
  return it == services_.end() ? nullptr : it->second;
}

// One line per key, so a provider with a separate name appears twice. Two queued requests read as
// "requests=2 (7)sync (9)sync"; a provider without a queue shows 0.
std::vector<std::string> Registry::describe() const {
  std::vector<std::string> out;
  for (const auto& [key, p] : services_) {
    PendingRequests* q = p->get_pending_requests();
    std::string requests;
    if (q) {
      for (const auto& [id, item] : *q) {
        requests += zcore::format_values(" (%s)%s", {zcore::Value(id), zcore::Value(item->kind)});
      }
    }
    out.push_back(zcore::format_values(
        "%s: %s inited=%s ts=%s last_ts=%s status=%s requests=%s%s",
        {zcore::Value(key), zcore::Value(p->name), zcore::Value(p->inited), zcore::Value(p->ts),
         p->last_ts ? zcore::Value(*p->last_ts) : zcore::Value(), p->last_status,
         zcore::Value(q ? static_cast<int>(q->size()) : 0), zcore::Value(requests)}));
  }
  return out;
}

Registry& registry() {
  // Built on the first call, so its use does not depend on the order in which globals are
  // initialized.
  static Registry r;
  return r;
}

}  // namespace platform_services
