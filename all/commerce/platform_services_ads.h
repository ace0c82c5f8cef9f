// Rewarded video adverts (kind and name "ads"): several advert networks behind the phone
// bridge, each a provider of the registry parameters with its own service number. The network
// is chosen by a priority list (the remote value "ads_prio" replaces the registry's `prio`): a
// name is one network, a list is a pool picked from at random among its ready members. A show
// pauses every sound until it ends, then pays the show data's `rewards` into the active slot on
// success and signals SGN_PS_AD_SHOW_VIDEO_FINISHED ("ads", success, data, status); a show the
// network forgets ends the same way, with success false.
//
//   platform_services::AdvertApi* ads = platform_services::running_ads();
//   if (auto key = ads->get_provider_with_video_ad())
//     ads->show_video_ad(*key, zcore::Value::map({{"rewards", ...}}));
//
// Callers reach whichever provider the edition's features table names for the kind "ads" (this
// service, or a publisher SDK's own adverts) through the interface `AdvertApi`.
//
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "all/services/platform_services.h"

namespace platform_services {

// What the shops and the map ask of the kind "ads": a preload, the network with a video ready,
// a show that pays the show data's `rewards` and ends with SGN_PS_AD_SHOW_VIDEO_FINISHED.
class AdvertApi {
 public:
  virtual ~AdvertApi() = default;
  // Preloads on the network `provider`, or on every one without it.
  virtual void cache_video_ad(const std::optional<std::string>& provider = std::nullopt) = 0;
  virtual std::optional<std::string> get_provider_with_video_ad() = 0;
  // The show's request id; nullopt (logged) when it cannot start.
  virtual std::optional<int> show_video_ad(const std::string& provider, const zcore::Value& data,
                                           const std::string& style = "") = 0;
};

class Ads final : public Provider, public AdvertApi {
 public:
  // Every query, preload and show asks for this advert type.
  static constexpr const char* AD_TYPE = "rewarded";

  struct Network {
    int srvid = 0;
    std::map<std::string, std::string> srvparams;
  };

  // The service's logger ("platform_services_ads").
  static zcore::Logger& logger();
  Ads();

  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override { inited = false; }
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  int get_request_status(int rid) override;
  void cancel_request(int rid) override;

  // Preloads a video on the network of `provider`, or on every enabled network without one; a
  // name that is no provider key preloads nothing.
  void cache_video_ad(const std::optional<std::string>& provider = std::nullopt) override;
  // The key of a network with a video ready, by the priority list; nullopt when none.
  std::optional<std::string> get_provider_with_video_ad() override;
  // Shows a rewarded video whatever the style; nullopt (logged) when it cannot start.
  std::optional<int> show_video_ad(const std::string& provider, const zcore::Value& data,
                                   const std::string& style = "") override;

  const std::map<std::string, Network>& providers() const { return providers_; }
  // The priority list in force: "ads_prio" when set, else the registry's.
  zcore::Value priority() const;
  // Forgets everything (tests: a fresh process).
  void reset();

 private:
  bool ready(const std::string& key);
  void end_show(bool ok, const zcore::Value& data, int status);

  std::map<std::string, Network> providers_;
  zcore::Value prio_;
  std::unique_ptr<PendingRequests> prq_;
};

Ads& ads();
// The registry's started provider of the kind "ads" (the one the features table names), or
// nullptr.
AdvertApi* running_ads();

}  // namespace platform_services
