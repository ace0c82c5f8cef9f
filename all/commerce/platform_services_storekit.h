// The App Store's store (kind "iap", module "platform_services_storekit"): the store of the other
// phone platform, selling the catalogue of "products_storekit" (skus `storekit` of a record's
// `skus`) through the system's store library "zstore", loaded by the registry's library loader.
// It delivers as the phone store does; the global record's `purchased_heroes` is its lasting
// record of owned heroes, re-delivered by every purchase sync. It never sells the pass.
//
//   iap->purchase_product("hero_pirate");   // one SGN_PS_PURCHASE_PRODUCT_FINISHED follows
//   iap->restore_purchases();               // SGN_PS_RESTORE_PURCHASES_FINISHED ("iap", ok)
//
// The library hands each purchase over once (`skw_pop_purchased_skus`): a purchase sync pops
// and delivers them, signalling each restored or outside purchase; the product a running
// purchase request bought is signalled once, by that request. A purchase or restore that never
// ends is dropped after LONG_TIMEOUT with its finished signal false. A gem pack is bought only
// while a save slot is active; one handed over without a slot waits for a sync with one.
// It also offers the App Store's rating request. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "all/commerce/platform_services_appstore_rating.h"
#include "all/commerce/platform_services_gpiab.h"

namespace platform_services {

// One item of the library's purchased-skus text.
struct PoppedPurchase {
  std::string sku, id, source;
  bool restored() const { return source != "purchased"; }
  bool operator==(const PoppedPurchase&) const = default;
};
// The items of a purchased-skus text ("sku:source;..."), those whose sku is in the index, in
// text order; others are logged at debug level and skipped.
std::vector<PoppedPurchase> parse_popped_skus(const std::string& text,
                                              const std::map<std::string, std::string>& index);
// The amount text the library takes: the shortest decimal of micros / 1e6 ("0.5", "2").
std::string amount_text(double amount_micros);

class Storekit final : public Gpiab, public RatingService {
 public:
  static constexpr double LONG_TIMEOUT = 900;
  // The store's logger ("platform_services_storekit").
  static zcore::Logger& logger();
  Storekit();

  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  zcore::Value get_status() override;
  int get_request_status(int rid) override;
  void cancel_request(int rid) override;
  void late_update(double) override {}

  std::optional<int> sync_products() override;
  // Runs at once; emits no SGN_PS_SYNC_PURCHASES_FINISHED and returns nothing.
  std::optional<int> sync_purchases(bool silent = false) override;
  void restore_purchases() override;
  std::optional<int> sync_purchase_history() override { return std::nullopt; }
  std::optional<int> purchase_product(const std::string& id,
                                      const std::string& currency = "") override;
  std::string get_formatted_currency(double amount_micros,
                                     const std::optional<std::string>& code) override;
  bool is_premium() const override { return false; }
  bool is_premium_valid() const override { return true; }
  void request_review() override;

  // The restore request's id, or nullopt (logged) when it could not start.
  std::optional<int> restore_request() { return start_restore(); }
  // When the last restore succeeded (state failed after a failed one).
  const SyncStamp& restore_stamp() const { return restore_; }
  // Forgets everything (tests: a fresh process).
  void reset();

 private:
  std::optional<int> start_restore();
  std::shared_ptr<ZstoreLibrary> lib_;
  SyncStamp restore_;
  // The ids the running purchase requests bought: their own signal covers them.
  std::multiset<std::string> buying_;
  // Gem packs handed over while no slot was active: delivered by a later sync with one.
  std::vector<std::string> waiting_;
};

Storekit& storekit();

}  // namespace platform_services
