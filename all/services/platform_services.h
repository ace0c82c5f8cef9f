// The platform service registry: starts the providers of the features table's service registry
// (`platform_services`, by kind: {enabled, essential, name, src, params}), keeps them under their
// kind and their name, and drives them once per frame from the director: their own update, a
// status signal (SGN_PS_STATUS_CHANGED), the polling of their pending requests with time-outs and
// callbacks, and a late update.
//
//   services::PlatformServices& ps = services::platform_services();
//   if (platform_services::Provider* iap = registry.service("iap")) ...
//
// A provider module (`src`) is turned into its provider through the explicit list of
// providers (`providers()`); an entry whose provider is not built yet is listed as pending
// (kind "service" of the pending-content list) and reported once, as a warning.
// Main thread only: callbacks and the signals they emit run inside `update`.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/services/platform_services_utils.h"
#include "all/services/services.h"
#include "lib/zcore/value.h"

namespace platform_services {

// A platform service provider. A subclass sets the capability flags of what it implements.
class Provider {
 public:
  virtual ~Provider() = default;

  // ---- declared by the provider
  // Seconds on the provider's clock between two full updates; nullopt: at every visit.
  std::optional<double> update_interval;
  bool can_be_paused = false;
  bool paused = false;
  // For a provider with its own update: whether the full update runs as well.
  bool call_default_update = false;
  int SRV_ID = 0;
  std::string SRV_DISPLAY_NAME;
  bool has_update = false;
  bool has_status = false;
  bool has_update_requests = false;
  bool has_late_update = false;

  // ---- kept by the provider
  bool inited = false;
  // The kinds the provider was started for, in the order of their first start.
  std::vector<std::string> names;

  // ---- written by the registry
  std::string name;
  double ts = 0;
  std::optional<double> last_ts;
  zcore::Value last_status;
  bool registered = false;

  // Starts the provider for `kind`; false when it cannot (its reason logged). Idempotent: for a
  // started provider it only adds the kind to `names`.
  virtual bool init(const std::string& kind, const zcore::Value& params) = 0;
  // Stops the provider; `kind` may be empty.
  virtual void shutdown(const std::string& kind) { inited = false; }
  virtual void update(double dt) {}
  virtual zcore::Value get_status() { return zcore::Value(inited); }
  virtual void update_requests(double dt) {}
  // The queue the registry polls; nullptr for a provider without requests.
  virtual PendingRequests* get_pending_requests() { return nullptr; }
  virtual int get_request_status(int rid) { return REQ_NONE; }
  // Removes the request from the queue and tells its source to forget it.
  virtual void cancel_request(int rid) {
    if (PendingRequests* q = get_pending_requests()) q->remove(rid);
  }
  virtual void late_update(double dt) {}

  // Adds `kind` to `names` unless there.
  void add_name(const std::string& kind);
  bool is_paused() const { return can_be_paused && paused; }
};

// A provider of a phone service with a queue of the bridge's requests: the queue the registry
// polls (made by start_phone_service), the requests' statuses from the bridge, and a cancel that
// tells the bridge to forget the request.
class QueuedPhoneProvider : public Provider {
 public:
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  int get_request_status(int rid) override;
  void cancel_request(int rid) override;

 protected:
  std::unique_ptr<PendingRequests> prq_;
};

// The start that every provider of a phone service shares. Started already: a debug line, and
// the kind is added. Otherwise the bridge starts the service SRV_ID (an answer other than 1:
// `failure` logged as an error, false), a fresh queue goes into `prq` and `inited` is set.
bool start_phone_service(Provider& p, const std::string& kind,
                         std::unique_ptr<PendingRequests>& prq, const char* failure);
// The failure line of a phone service that did not start: "<kind> native init failed".
std::string native_init_failure(const std::string& kind);
// Removes a queued request and tells the bridge to forget it (nothing for an absent id).
void cancel_phone_request(PendingRequests* prq, int rid);

// Turns a provider module name into its one provider object; nullptr when the module is not
// built.
using ProviderLookup = std::function<Provider*(const std::string& src)>;
// The providers this build has, by module name (the explicit list).
Provider* providers(const std::string& src);

class Registry final : public services::PlatformServices {
 public:
  // `entries` gives the service registry (nil: not defined); by default the features table's.
  explicit Registry(ProviderLookup lookup = providers,
                    std::function<zcore::Value()> entries = nullptr);

  void init(bool only_essential) override;
  void update(double dt) override;
  // Stops every provider once; again before a new start, nothing.
  void shutdown() override;

  // The provider under a kind or name, or nullptr.
  Provider* service(const std::string& key) const;
  // Whether the services table enables a provider for the kind: what the edition offers,
  // started or not (a provider once started stays listed under its kind after a shutdown).
  bool enabled(const std::string& kind) const;
  // Providers by key; one provider may stand under several keys.
  const std::map<std::string, Provider*>& services() const { return services_; }
  // One line per key: key, source, clock, status and queued requests (the console's `ps`).
  std::vector<std::string> describe() const;

 private:
  void visit(const std::string& key, Provider& p, double dt);
  void poll_requests(Provider& p);

  ProviderLookup lookup_;
  std::function<zcore::Value()> entries_;
  std::map<std::string, Provider*> services_;
  std::vector<std::string> warned_pending_;
  // Stopped since the last start: a second shutdown (the director's, then the program's) does
  // nothing.
  bool stopped_ = false;
};

// The registry that start-up installs (services::platform_services() reaches it).
Registry& registry();

}  // namespace platform_services
