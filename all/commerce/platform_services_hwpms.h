// The second phone store (kind "iap", name "hwpms", service 61): the phone store of devices
// that sell through their maker's in-app purchases instead of the phone's own billing. It sells
// the same catalogue to the same callers through the store interface (remote configuration
// "products_hwpms", "offers_hwpms", "hero_sales_hwpms", skus `hwpms` of a record's `skus`) and
// credits as the phone's own store does: each purchase token once, recorded in the write that
// credits it, before a consumable is consumed; a gem pack only while a save slot is active.
//
//   hwpms = { enabled = true, name = "hwpms", src = "platform_services_hwpms",
//             params = { app_id = setting("hwpms_app_id"), ... } },   -- six, all required
//
// What differs from the phone's own billing: no acknowledgement (a non-consumable is owned once
// credited), no pending payments (one ends as a failure), no pass and no purchase history, and
// no purchase watch: an owned purchase made outside a purchase request comes with the next
// purchase sync a caller starts, silent or not. A restore is a purchase sync.
//
// It also shows the store's floating game assistant where the player may want it: on the map
// and the save-slot screen and while the battle's pause panel is open; it hides it elsewhere.
// Main thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "all/commerce/platform_services_gpiab.h"
#include "platform/signal.h"

namespace platform_services {

class Hwpms final : public Gpiab {
 public:
  static constexpr int ID = 61;
  // The phone side's parameters, each required, handed over as "hwpms_<name>" in this order
  // before the service starts.
  static constexpr std::array<const char*, 6> PARAMS = {
      "app_id", "cp_id", "merchant_id", "merchant_name", "priv_key", "assistant_on"};
  // The store's logger ("platform_services_hwpms").
  static zcore::Logger& logger();
  Hwpms();

  // Refuses (logged) when a parameter is missing; the parameters' values are never logged.
  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  void late_update(double) override {}

  std::optional<int> sync_purchase_history() override { return std::nullopt; }
  // The offers of "offers_hwpms" that a product sync has priced, in list order.
  std::vector<std::string> get_offers() override;
  bool is_premium() const override { return false; }
  bool is_premium_valid() const override { return sync_times_.purchases.done(); }

  void show_game_assistant();
  void hide_game_assistant();

  // Forgets everything (tests: a fresh process).
  void reset();

 private:
  std::vector<signals::Handle> handlers_;
};

Hwpms& hwpms();

}  // namespace platform_services
