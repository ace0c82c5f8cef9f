// The publisher SDK's video adverts through its native interface (kind "ads", module
// "platform_services_ondal"): the advert interface of the rewarded-ads service with a single
// advert source and the caller's advert style passed on to the SDK. A build's registry names it
// for "ads" in place of `Ads`; the gem store, the map and the shops reach it through
// `running_ads()`.
//
//   if (auto key = ads->get_provider_with_video_ad())      // "ondal" when a video is ready
//     ads->show_video_ad(*key, zcore::Value::map({{"rewards", ...}}), "interstitial");
//
// The native interface ("zondal_" C functions) is linked into iOS programs only, where the
// provider finds it among the program's own symbols. There is no bridge version: on "android"
// the first lookup of the module logs "JNI version of ondal not implemented yet" and `init`
// refuses; elsewhere without the interface `init` refuses too. An advert request never times
// out: the sounds stay paused until the SDK reports its end.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "all/commerce/platform_services_ads.h"
#include "all/services/platform_services.h"

namespace platform_services {

// The provider's way to the SDK's native functions. Every call is harmless before `load`
// succeeded; `get_request_status` gives -1 until the provider has started.
class OndalProxy {
 public:
  // Finds the native functions among the program's own symbols; false (logged) when the
  // platform has none.
  bool load();
  bool loaded() const { return init_service_ != nullptr; }
  void set_service_param(const std::string& key, const std::string& value);
  // 1 when the native start gave true, else nullopt.
  std::optional<int> init_service();
  void delete_request(int rid);
  int get_request_status(int rid);
  void cache_video_ad() {}
  int create_request_show_video_ad(int srvid, const std::string& style);
  bool has_video_ad(const std::string& style);

  bool started = false;

 private:
  std::shared_ptr<NativeLibrary> lib_;
  void (*set_service_param_)(const char*, const char*) = nullptr;
  bool (*init_service_)() = nullptr;
  int (*create_request_)(const char*) = nullptr;
  void (*delete_request_)(int) = nullptr;
  int (*get_request_status_)(int) = nullptr;
  bool (*has_video_ad_)(const char*) = nullptr;
};

class OndalAds final : public Provider, public AdvertApi {
 public:
  // Passed to the advert call; not a bridge service number.
  static constexpr int ID = 999;
  // The key `get_provider_with_video_ad` gives, and the style asked for without one.
  static constexpr const char* KEY = "ondal";
  static constexpr const char* DEFAULT_STYLE = "rewarded";
  // The provider's logger ("platform_services_ondal").
  static zcore::Logger& logger();
  OndalAds();

  // Needs the param `appkey`; every param goes to the SDK as a text. Started already: true and
  // nothing changes. An SDK that refuses to start is logged and the provider runs on.
  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  int get_request_status(int rid) override;
  void cancel_request(int rid) override;

  // Nothing: the SDK preloads its videos itself.
  void cache_video_ad(const std::optional<std::string>& provider = std::nullopt) override {}
  // "ondal" when the SDK has a video of the style ("rewarded") ready.
  std::optional<std::string> get_provider_with_video_ad() override;
  std::optional<std::string> get_provider_with_video_ad(const std::string& style);
  // Shows a video of the caller's style ("rewarded" when empty); nullopt (logged) when the SDK
  // created no request.
  std::optional<int> show_video_ad(const std::string& provider, const zcore::Value& data,
                                   const std::string& style = "") override;

  OndalProxy& proxy() { return proxy_; }
  // Whether the module's lookup said that it has no bridge version.
  bool load_reported = false;
  // Forgets everything (tests: a fresh process).
  void reset();

 private:
  OndalProxy proxy_;
  std::unique_ptr<PendingRequests> prq_;
};

OndalAds& ondal();
// The module as the registry's list asks for it: on "android" its first lookup says that there
// is no bridge version.
OndalAds& ondal_module();

}  // namespace platform_services
