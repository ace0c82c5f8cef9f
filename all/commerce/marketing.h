// Marketing (`marketing`): the counters in the global record's `marketing` table (sessions,
// purchases, offers shown and bought, the active one-time offer) and the choice of the store
// offers the world map shows. Each offer is a store product bundling heroes; it is offered when
// its price is known and every named condition passes against the counters and the player's
// progress (`offer_condition_checks`).
//
//   marketing.init();                                  // once consent is held: one session more
//   zcore::Value offer = marketing.get_one_time_offer(false);
//
// The counters are read from and written to the global record at each access (each change
// saved at once); nothing stays in memory between calls. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/services/services.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "platform/signal.h"

namespace platform_services {
class IapStore;
}

class MarketingModule final : public services::Marketing {
 public:
  // A condition check: whether the offer passes with the configured value.
  using Check =
      std::function<bool(MarketingModule&, const zcore::Value& offer, const zcore::Value& value)>;
  static const std::map<std::string, Check>& offer_condition_checks();
  // The module's logger ("marketing").
  static zcore::Logger& logger();

  // Registers the purchase and offer-shown handlers and counts a session.
  void init() override;
  void destroy();

  zcore::Value load_marketing_data();
  void save_marketing_data(const zcore::Value& md);
  zcore::Value md_get(const std::string& key);
  zcore::Value md_get_table(const std::string& tablekey, const std::string& key);
  void md_inc(const std::string& name);
  void md_set(const std::string& key, zcore::Value value);
  void md_set_table(const std::string& tablekey, const std::string& key, zcore::Value value);

  // The offers that pass, in the store's order; nullopt without a store or offer list.
  std::optional<std::vector<zcore::Value>> get_candidate_offers(bool persistent);
  void patch_offer_prices(const zcore::Value& offer);
  // One candidate picked at random, with prices set; nil when there is none.
  zcore::Value get_one_time_offer(bool persistent);
  struct ActiveOffer {
    zcore::Value offer;
    double expiration = 0;
  };
  std::optional<ActiveOffer> get_active_offer();
  // Makes the offer the active one; its expiry time.
  double set_active_offer(const zcore::Value& offer);

  // The store marketing reads (the registry's "iap" entry unless set) and the wall clock.
  std::function<platform_services::IapStore*()> store;
  std::function<double()> now;

  MarketingModule();

 private:
  // The store and its offer list; nullopt without a store (logged) or without offers.
  struct Offers {
    platform_services::IapStore* iap;
    std::vector<std::string> ids;
  };
  std::optional<Offers> store_offers();
  platform_services::IapStore* current_store() const;
  bool passes(const zcore::Value& offer, const zcore::Value& conditions);
  double time_now() const;

  signals::HandlerTable handlers_;
};

extern MarketingModule marketing;
