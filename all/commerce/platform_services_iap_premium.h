// The store of an edition sold whole (kind "iap", module "platform_services_iap_premium"): it
// sells nothing and reports the premium pass as owned, so every caller of the store interface
// behaves as for an owner of the pass (the map's hero table for pass owners, no offers, no hero
// sales, no more-gems buttons). It needs no phone side and no remote configuration.
//
//   if (!iap->purchase_product(id)) show_message("iap_error");   // always taken here
//
// A restore ends at once with SGN_PS_RESTORE_PURCHASES_FINISHED ("iap", true), so a host's
// progress always hides; a purchase-history sync starts nothing. No other signal goes out.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/commerce/platform_services_gpiab.h"

namespace platform_services {

class IapPremium final : public IapStore {
 public:
  // Seconds after which a queued request counts as done.
  static constexpr double REQUEST_DELAY = 2;
  // The store's logger ("platform_services_iap_premium", at debug level).
  static zcore::Logger& logger();
  IapPremium();

  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  zcore::Value get_status() override { return zcore::Value(true); }
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  // -1 for an id not queued; 1 for REQUEST_DELAY seconds after it was queued; 0 afterwards.
  int get_request_status(int rid) override;

  std::optional<int> sync_products() override;
  std::optional<int> sync_purchases(bool silent = false) override;
  void restore_purchases() override;
  std::optional<int> sync_purchase_history() override;
  std::optional<int> purchase_product(const std::string& id,
                                      const std::string& currency = "") override;
  zcore::Value get_product(const std::string& id, bool reference = false) override;
  std::vector<std::string> get_offers() override;
  std::vector<std::string> get_hero_sales() override;
  // The amount in dollars ("$2.50") whatever the code.
  std::string get_formatted_currency(double amount_micros,
                                     const std::optional<std::string>& code) override;
  bool is_premium() const override { return true; }
  bool is_premium_valid() const override { return true; }
  const SyncTimes& get_sync_status() const override { return sync_times_; }

  // Forgets everything (tests: a fresh process).
  void reset();

 private:
  std::unique_ptr<PendingRequests> prq_;
  SyncTimes sync_times_;
};

IapPremium& iap_premium();

}  // namespace platform_services
