/*
 * Plays video adverts through C functions looked up in the running iOS program and pays their
 * rewards. init loads the proxy, hands over the parameters, starts the SDK and makes the request
 * queue, in that order. show_video_ad then turns an SDK request id into a queue entry whose
 * callback pays, resumes the sounds and sends the finished signal. The proxy's started flag gates
 * status reads, so ids read REQ_NONE after a shutdown although the function pointers stay loaded.
 */
#include "all/commerce/platform_services_ondal.h"

#include "all/signals.h"
#include "all/sound_db.h"
#include "platform/signal.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return OndalAds::logger();
}

const std::string ADS = "ads";

// The native setter takes C strings, so a number or flag goes over as its described form, while a
// string passes unchanged.
std::string text_of(const zcore::Value& v) {
  return v.is_string() ? v.as_string() : v.describe();
}

}  // namespace

// ---- the proxy

bool OndalProxy::load() {
  // The pointers outlive a shutdown, so a later init ends here without loading the library again.
  if (loaded()) return true;
  if (run_platform() != "ios") {
    log().warning("ondal has no native interface on %s", run_platform());
    return false;
  }
  // On iOS the SDK's functions are linked into the program.
  LibrarySituation s = library_situation();
  // Set by hand before the loader sees it, whatever library_situation filled in.
  s.os = "iOS";
  std::shared_ptr<NativeLibrary> lib = load_library(s, "zondal");
  if (!lib) return false;
  set_service_param_ = lib->function<void(const char*, const char*)>("zondal_set_service_param");
  init_service_ = lib->function<bool()>("zondal_init_service");
  create_request_ = lib->function<int(const char*)>("zondal_create_request_show_video_ad");
  delete_request_ = lib->function<void(int)>("zondal_delete_request");
  get_request_status_ = lib->function<int(int)>("zondal_get_request_status");
  has_video_ad_ = lib->function<bool(const char*)>("zondal_has_video_ad");
  // One missing function rejects the whole interface. The reset below matters because loaded()
  // tests init_service_ alone: without it, a retry would take a half-found set for a loaded one.
  if (!set_service_param_ || !init_service_ || !create_request_ || !delete_request_ ||
      !get_request_status_ || !has_video_ad_) {
    log().error("the program lacks the ondal native interface");
    *this = OndalProxy();
    return false;
  }
  // The proxy keeps the library for as long as it holds pointers into it. On the failure paths the
  // local handle simply goes away.
  lib_ = std::move(lib);
  return true;
}

void OndalProxy::set_service_param(const std::string& key, const std::string& value) {
  if (set_service_param_) set_service_param_(key.c_str(), value.c_str());
}

std::optional<int> OndalProxy::init_service() {
  if (init_service_ && init_service_()) return 1;
  return std::nullopt;
}

void OndalProxy::delete_request(int rid) {
  if (delete_request_) delete_request_(rid);
}

int OndalProxy::get_request_status(int rid) {
  // Stops status reads before init has finished and after shutdown, even with the native function
  // at hand.
  if (!started || !get_request_status_) return REQ_NONE;
  return get_request_status_(rid);
}

int OndalProxy::create_request_show_video_ad(int, const std::string& style) {
  // The service id is not passed on. Without the native function the result is REQ_NONE, which is
  // negative, so show_video_ad treats it as a failed request.
  return create_request_ ? create_request_(style.c_str()) : REQ_NONE;
}

bool OndalProxy::has_video_ad(const std::string& style) {
  return has_video_ad_ && has_video_ad_(style.c_str());
}

// ---- the provider

zcore::Logger& OndalAds::logger() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_ondal");
  return l;
}

OndalAds::OndalAds() {
  SRV_ID = ID;
  can_be_paused = true;
  update_interval = 3;
}

void OndalAds::reset() {
  *this = OndalAds();
}

bool OndalAds::init(const std::string& kind, const zcore::Value& params) {
  if (inited) {
    log().debug("service %s already inited", kind);
    add_name(kind);
    return true;
  }
  // Checked before anything is loaded, so a refused init leaves the provider unchanged. The key
  // must be present; its type is not tested.
  if (!params.is_table() || params["appkey"].is_nil()) {
    log().error("%s requires params.appkey", kind);
    return false;
  }
  if (!proxy_.load()) return false;
  // Runs before init_service, so the SDK has its parameters when it starts. Entries whose key is
  // not a string, such as list items, are skipped.
  params.as_table()->for_each([&](const zcore::Value& key, const zcore::Value& value) {
    if (key.is_string()) proxy_.set_service_param(key.as_string(), text_of(value));
  });
  if (proxy_.init_service().value_or(0) != 1) log().error("%s init failed", kind);
  // A start after a shutdown gets a new queue in place of the old one.
  prq_ = new_prq();
  proxy_.started = true;
  inited = true;
  add_name(kind);
  return true;
}

void OndalAds::shutdown(const std::string&) {
  // The SDK is not told; its requests read -1 from now on.
  proxy_.started = false;
  inited = false;
}

int OndalAds::get_request_status(int rid) {
  const int status = proxy_.get_request_status(rid);
  log().paranoid("get_request_status service:%s rid:%s result:%s", SRV_ID, rid, status);
  return status;
}

void OndalAds::cancel_request(int rid) {
  log().debug("cancelling request %s", rid);
  // The SDK's delete is reached only for ids still in the queue, so cancelling the same id twice
  // does nothing the second time.
  if (!prq_ || !prq_->contains(rid)) {
    log().paranoid("cancel_request service:%s rid:%s not found", SRV_ID, rid);
    return;
  }
  prq_->remove(rid);
  proxy_.delete_request(rid);
}

std::optional<std::string> OndalAds::get_provider_with_video_ad() {
  return get_provider_with_video_ad(DEFAULT_STYLE);
}

std::optional<std::string> OndalAds::get_provider_with_video_ad(const std::string& style) {
  if (proxy_.has_video_ad(style.empty() ? std::string(DEFAULT_STYLE) : style))
    return std::string(KEY);
  return std::nullopt;
}

std::optional<int> OndalAds::show_video_ad(const std::string&, const zcore::Value& data,
                                           const std::string& style) {
  const std::string shown = style.empty() ? std::string(DEFAULT_STYLE) : style;
  const int rid = proxy_.create_request_show_video_ad(SRV_ID, shown);
  // A negative id is an error value. Nothing has been queued and no sound paused yet, so leaving
  // here needs no undoing.
  if (rid < 0) {
    log().error("error creating request to show video ad from ondal. error:%s", rid);
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  // The callback holds its own copy of data, because the caller's reference may be gone when the
  // advert ends. Rewards are delivered before the finished signal, so its listeners run after the
  // payment. Any status but REQ_OK pays nothing, yet still resumes the sounds and sends the
  // signal.
  prq_->add(
      rid, "show_ad",
      [data](int status, RequestItem&) {
        const bool ok = status == REQ_OK;
        if (ok && data.is_table()) deliver_rewards(data["rewards"]);
        log().info("ondal advert ended: %s, status %s", ok ? "watched" : "not watched", status);
        sound_db.resume();
        signals::emit(SGN_PS_AD_SHOW_VIDEO_FINISHED, ADS, ok, data, status);
      },
      NO_TIMEOUT);
  log().info("ondal advert of style %s shows (request %s); sounds paused", shown, rid);
  sound_db.pause();
  signals::emit(SGN_PS_AD_SHOW_VIDEO_STARTED, ADS);
  return rid;
}

OndalAds& ondal() {
  static OndalAds o;
  return o;
}

OndalAds& ondal_module() {
  OndalAds& o = ondal();
  // load_reported keeps this to one error until reset, however often the registry asks for the
  // module.
  if (!o.load_reported && uses_phone_bridge()) {
    o.load_reported = true;
    log().error("JNI version of ondal not implemented yet");
  }
  return o;
}

}  // namespace platform_services
