/*
 * Runs rewarded video shows over a table of networks that init fills from the registry parameters.
 * The usual path is a preload, then a query for a network with a video ready, then a show with the
 * key it gave. A started show becomes a pending request, and both its answer and its loss lead to
 * end_show, which undoes the sound pause and sends the finishing signal. The phone bridge knows a
 * network only by its service number, so a name is looked up in providers_ before the bridge is
 * asked.
 */
#include "all/commerce/platform_services_ads.h"

#include <vector>

#include "all-phone/jni_android.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "lib/zcore/random.h"
#include "platform/signal.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return Ads::logger();
}

const std::string ADS = "ads";

}  // namespace

zcore::Logger& Ads::logger() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_ads");
  return l;
}

Ads::Ads() {
  update_interval = 3;
  can_be_paused = true;
}

void Ads::reset() {
  *this = Ads();
}

bool Ads::init(const std::string& kind, const zcore::Value& params) {
  if (inited) {
    log().debug("service %s already inited", kind);
    return true;
  }
  if (!uses_phone_bridge()) {
    log().error("platform_services_ads needs the phone bridge; %s has none", run_platform());
    return false;
  }
  const zcore::Value& entries = params["providers"];
  if (!entries.is_table()) {
    log().error("%s requires params.providers", kind);
    return false;
  }
  prio_ = params["prio"];
  entries.as_table()->for_each([&](const zcore::Value& key, const zcore::Value& entry) {
    if (!key.is_string() || !entry.is_table()) return;
    const std::string& name = key.as_string();
    if (!entry["enabled"].truthy()) {
      log().debug("%s-%s disabled", kind, name);
      return;
    }
    Network n;
    n.srvid = entry["srvid"].int_or(0);
    if (const zcore::Value& sp = entry["srvparams"]; sp.is_table())
      sp.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
        if (k.is_string() && v.is_string()) n.srvparams[k.as_string()] = v.as_string();
      });
    // The network's name prefixes each parameter, so two networks can use the same one: "app" of a
    // provider "foo" goes out as "foo_app". These are set before init_service, so that they are in
    // place when the network starts.
    for (const auto& [param, value] : n.srvparams)
      jni_android::set_service_param(name + "_" + param, value);
    // The networks hear about the player's age and consent before they start.
    if (services::consent().is_underage()) jni_android::set_service_param("underage", "true");
    if (services::consent().has_consent()) jni_android::set_service_param("consent", "true");
    // No answer counts as 0, a failure. A failed network is only logged and stays in the table,
    // and init goes on, so one bad network does not stop the others.
    if (jni_android::init_service(n.srvid).value_or(0) != 1)
      log().error("advert network %s (service %d) failed to start", name, n.srvid);
    providers_[name] = std::move(n);
  });
  prq_ = new_prq();
  inited = true;
  return true;
}

int Ads::get_request_status(int rid) {
  return jni_android::get_request_status(rid);
}

void Ads::cancel_request(int rid) {
  cancel_phone_request(prq_.get(), rid);
}

void Ads::cache_video_ad(const std::optional<std::string>& provider) {
  if (!provider) {
    for (const auto& [key, n] : providers_) jni_android::cache_video_ad(n.srvid, AD_TYPE);
    return;
  }
  auto it = providers_.find(*provider);
  if (it == providers_.end()) {
    log().debug("no advert provider %s: nothing preloaded", *provider);
    return;
  }
  jni_android::cache_video_ad(it->second.srvid, AD_TYPE);
}

bool Ads::ready(const std::string& key) {
  auto it = providers_.find(key);
  return it != providers_.end() && jni_android::has_video_ad(it->second.srvid, AD_TYPE);
}

// The remote value is read again on each call, so a changed list takes effect at the next query. A
// remote value that is not a table is ignored.
zcore::Value Ads::priority() const {
  zcore::Value remote = services::remote_config().v("ads_prio");
  return remote.is_table() ? remote : prio_;
}

// With no list, the first ready network in key order wins. With the list {"a", {"b", "c"}}, "a" is
// taken if ready; otherwise one of the ready members of the pool, and nullopt if neither is.
std::optional<std::string> Ads::get_provider_with_video_ad() {
  const zcore::Value prio = priority();
  if (!prio.is_table()) {
    for (const auto& [key, n] : providers_)
      if (ready(key)) return key;
    return std::nullopt;
  }
  for (int i = 1; i <= prio.length(); ++i) {
    const zcore::Value& e = prio[i];
    if (e.is_string()) {
      if (ready(e.as_string())) return e.as_string();
      continue;
    }
    if (!e.is_table()) continue;
    std::vector<std::string> pool;
    for (int j = 1; j <= e.length(); ++j)
      if (e[j].is_string() && ready(e[j].as_string())) pool.push_back(e[j].as_string());
    // random(n) counts from 1, while the vector counts from 0. The pool is not empty here, so the
    // index is in range.
    if (!pool.empty()) return pool[zcore::random(int(pool.size())) - 1];
  }
  return std::nullopt;
}

// Both endings of a show come through here. Sounds resume before the signal, so its handlers
// already run with sound back.
void Ads::end_show(bool ok, const zcore::Value& data, int status) {
  log().info("advert show ended: %s, status %s", ok ? "watched" : "not watched", status);
  sound_db.resume();
  signals::emit(SGN_PS_AD_SHOW_VIDEO_FINISHED, ADS, ok, data, status);
}

std::optional<int> Ads::show_video_ad(const std::string& provider, const zcore::Value& data,
                                      const std::string& style) {
  auto it = providers_.find(provider);
  if (it == providers_.end()) {
    log().error("no advert provider %s to show a video", provider);
    return std::nullopt;
  }
  if (!style.empty() && style != AD_TYPE)
    log().debug("advert style %s asked for: a %s video shows", style, AD_TYPE);
  // A negative id is the bridge's error code. Leaving here, before the pause, keeps the sounds
  // playing when no show begins.
  const int rid = jni_android::create_request_show_video_ad(it->second.srvid, AD_TYPE);
  if (rid < 0) {
    log().error("error creating request to show video ad from:%s error:%s", provider, rid);
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  RequestItem& item = prq_->add(
      rid, "show_ad",
      [this, data](int status, RequestItem&) {
        // Rewards are paid before end_show, so handlers of the finishing signal find them already
        // delivered.
        if (status == REQ_OK && data.is_table()) deliver_rewards(data["rewards"]);
        end_show(status == REQ_OK, data, status);
      },
      NO_TIMEOUT);
  // A show the network forgot still ends: the sounds come back and the hosts hear of it.
  item.on_drop = [this, data](DropReason, RequestItem& it) {
    log().warning("advert request %d was lost by the network", it.id);
    end_show(false, data, REQ_NONE);
  };
  log().info("advert from %s shows (request %s); sounds paused", provider, rid);
  sound_db.pause();
  signals::emit(SGN_PS_AD_SHOW_VIDEO_STARTED, ADS);
  return rid;
}

Ads& ads() {
  static Ads a;
  return a;
}

// Provider and AdvertApi are unrelated bases, so the cast can fail for a service that offers no
// adverts; callers then get nullptr, as they do before init and after shutdown.
AdvertApi* running_ads() {
  Provider* p = registry().service("ads");
  return p && p->inited ? dynamic_cast<AdvertApi*>(p) : nullptr;
}

}  // namespace platform_services
