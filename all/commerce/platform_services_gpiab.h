// The phone's billing store (kind "iap", name "gpiab", service 2): sells the products of the
// store catalogue (remote configuration "products_gpiab", one record "product_<id>" each) and
// delivers what was bought: gems into the active save slot, heroes and offers as owned
// products, and the premium pass. Callers reach it through the registry's "iap" entry
// (`running_iap()`), as the store interface `IapStore`.
//
//   if (platform_services::IapStore* iap = platform_services::running_iap())
//     iap->purchase_product("gem_pack_bag");   // SGN_PS_PURCHASE_PRODUCT_FINISHED follows
//
// The store notices purchases that arrive by themselves (a payment completed later, a purchase
// made outside the game): its late update, every 3 s, starts a purchase sync when the bridge's
// purchase text changed.
//
// Each purchase token is credited exactly once, across crashes and restarts: the record that
// takes a purchase (the active slot for what holds gems, the global record for the rest) lists
// the token in the same write that credits it ("iap_tokens"), and only then is the consume or
// acknowledge asked. The phone finishes that request on its own, whether the game still runs or
// not; a token the store still reports at a later sync is then consumed or acknowledged without
// a second credit. One consume or acknowledge per token is in flight at a time; a gem pack is
// credited only while a save slot is active. Main thread only: callbacks and signals run in the
// registry's update.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "all/services/platform_services.h"

namespace platform_services {

// A product's data from the store (a product line).
struct ProductData {
  std::string sku, title, description, price;
  double price_micros = 0;
  std::string price_currency_code;
};

// One owned purchase (a purchase line).
struct PurchaseRecord {
  std::string sku, token;
  bool ackd = false;
  std::string id;  // the catalogue id
  bool operator==(const PurchaseRecord&) const = default;
};

// The fields of one line, split at every separator (an empty field keeps its place).
std::vector<std::string> split_fields(std::string_view line, char sep);
// The purchase lines of a text whose sku is in the index, in text order; others are logged at
// debug level ("sku:%s not found in sku_index") and skipped.
std::vector<PurchaseRecord> parse_purchase_lines(const std::optional<std::string>& text,
                                                 const std::map<std::string, std::string>& index);
// The product lines of a text as (catalogue id, store data), with the same rules.
std::vector<std::pair<std::string, ProductData>> parse_product_lines(
    const std::optional<std::string>& text, const std::map<std::string, std::string>& index);

// A product's record by id (each store keeps its records under its own keys).
using RecordOf = std::function<zcore::Value(const std::string& id)>;
// Delivers the product `id` and, recursively, what it includes: each id gets an entry in
// `owned`, a bundle and a product that is no gem pack become owned, and with a slot a gem
// pack's `reward` is added to its `gems` and `gems_purchased`. False (logged) without a record.
bool deliver_product(const std::string& id, const RecordOf& record_of,
                     std::map<std::string, bool>& owned, zcore::Value* slot, zcore::Logger& lg,
                     int depth = 0);

// When a kind of sync last succeeded: never, failed the last time (products only), or the
// wall-clock second of its success.
struct SyncStamp {
  enum class State { never, failed, done } state = State::never;
  double time = 0;
  bool done() const { return state == State::done; }
};
struct SyncTimes {
  SyncStamp products, purchases, purchase_history;
};

// The store interface every store provider offers. Request ids are the bridge's; nullopt when
// the request could not start (logged).
class IapStore : public Provider {
 public:
  // The store's name in its error message, its key in remote-configuration names and skus, and
  // whether purchases reach it outside a purchase request.
  std::string rc_suffix;
  bool async_purchases = false;

  virtual std::optional<int> sync_products() = 0;
  virtual std::optional<int> sync_purchases(bool silent = false) = 0;
  virtual void restore_purchases() = 0;
  virtual std::optional<int> sync_purchase_history() = 0;
  // `currency` names what the player pays with in a store that sells for the game's own
  // currencies ("gems", "crowns"); stores of real money ignore it.
  virtual std::optional<int> purchase_product(const std::string& id,
                                              const std::string& currency = "") = 0;
  // The merged copy of the product (record, store data, ownership, `id`); with `reference` the
  // stored record itself (read only). Nil for an empty id or an id without record (logged).
  virtual zcore::Value get_product(const std::string& id, bool reference = false) = 0;
  virtual std::vector<std::string> get_offers() = 0;
  virtual std::vector<std::string> get_hero_sales() = 0;
  virtual std::string get_formatted_currency(double amount_micros,
                                             const std::optional<std::string>& code) = 0;
  virtual bool is_premium() const = 0;
  virtual bool is_premium_valid() const = 0;
  virtual const SyncTimes& get_sync_status() const = 0;

  // SGN_PS_PURCHASE_PRODUCT_FINISHED ("iap", ok, id, currency, restored).
  static void emit_purchase_finished(bool ok, const std::string& id, bool restored = false,
                                     const std::string& currency = "");
};

class Gpiab : public IapStore {
 public:
  static constexpr int ID = 2;
  static constexpr double LATE_UPDATE_DELAY = 5;
  // The store's logger ("platform_services_gpiab").
  static zcore::Logger& logger();
  Gpiab();

  // The store's log lines go to its own logger.
  zcore::Logger& lg() const { return *logger_; }

  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  zcore::Value get_status() override;
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  int get_request_status(int rid) override;
  void cancel_request(int rid) override;
  void late_update(double dt) override;

  std::optional<int> sync_products() override;
  std::optional<int> sync_purchases(bool silent = false) override;
  void restore_purchases() override { sync_purchases(false); }
  std::optional<int> sync_purchase_history() override;
  std::optional<int> purchase_product(const std::string& id,
                                      const std::string& currency = "") override;
  zcore::Value get_product(const std::string& id, bool reference = false) override;
  std::vector<std::string> get_offers() override;
  std::vector<std::string> get_hero_sales() override;
  std::string get_formatted_currency(double amount_micros,
                                     const std::optional<std::string>& code) override;
  bool is_premium() const override { return premium_; }
  // Known once a purchase sync of a store that notices purchases by itself has succeeded.
  bool is_premium_valid() const override { return async_purchases && sync_times_.purchases.done(); }
  const SyncTimes& get_sync_status() const override { return sync_times_; }

  // Delivers a product (and what it includes); false when it has no record. `credit` adds the
  // gems of gem packs; a delivery that only restores ownership credits nothing.
  bool deliver_purchase(const std::string& id, bool credit = true);
  // Credits the purchase of `id` with its token once: a token already credited (by any slot or
  // the global record) only restores ownership. The credit and the token's record are one write.
  // False (logged) when it could not be credited now: no record, no active slot for its gems, or
  // the write failed; the purchase then waits for a later sync.
  bool credit_purchase(const std::string& id, const std::string& token);
  // Whether a slot or the global record lists the token as credited.
  bool credited(const std::string& token);
  // The key of the credited-token lists, and how many tokens a list keeps (the newest).
  static constexpr const char* TOKENS_KEY = "iap_tokens";
  static constexpr int TOKENS_KEPT = 100;

  // State, for the console and tests.
  const std::map<std::string, std::string>& sku_index() const { return sku_index_; }
  const std::map<std::string, ProductData>& products_cache() const { return products_cache_; }
  bool owned(const std::string& id) const;
  const std::vector<PurchaseRecord>& purchase_history_cache() const { return history_; }
  const std::optional<std::string>& last_cached_purchases() const { return last_cached_; }
  bool sync_purchases_in_progress() const { return sync_in_progress_; }
  bool purchase_in_progress() const { return purchase_in_progress_; }
  // Whether a consume or acknowledge of the token is in flight.
  bool settling(const std::string& token) const { return settling_.count(token) > 0; }
  // Forgets everything (tests: a fresh process).
  void reset();

 protected:
  // The phone's own billing: purchase lines carry the acknowledged field, a non-consumable is
  // acknowledged after its credit, a payment may be pending, the pass is sold and the purchase
  // history kept. A store without these delivers a non-consumable at its purchase.
  bool acknowledges_ = true;
  zcore::Logger* logger_ = nullptr;

  void build_sku_index();
  // The catalogue's skus joined with `sep` (the index rebuilt first).
  std::string catalogue_skus(char sep);
  // A product sync's end: the store data of its text into the cache, the sync time, the signal.
  void take_products(int status, const std::optional<std::string>& text);
  // What a purchase of `id` asks for; nullopt (logged) without a record, an sku, or an active
  // slot for its gems.
  struct Sale {
    std::string sku;
    bool consumable = false;
  };
  std::optional<Sale> sale_of(const std::string& id);
  std::optional<std::string> sku_of(const zcore::Value& record) const;
  std::vector<std::string> product_ids() const;
  std::vector<std::string> rc_list(const std::string& key, const char* what);
  // Whether delivering the record credits gems (a gem pack, or a bundle that holds one).
  bool grants_gems(const zcore::Value& record, int depth = 0) const;
  bool slot_active() const;
  // Ownership into the cache and, with a slot, the gems of gem packs into it (recursively for
  // bundles); false when the id has no record.
  bool deliver_into(const std::string& id, zcore::Value* slot, int depth = 0);
  // Writes `purchased_heroes` and, when given, the token into the global record (one save).
  void write_global(const std::string& token = "");
  // Chains a consume or acknowledge of the purchase; `from_purchase` when a purchase request
  // chained it (its end clears `purchase_in_progress`).
  void chain(bool consume, const std::string& id, const std::string& sku, const std::string& token,
             bool from_purchase);
  // The purchase lines of a bridge text, as this store reads them.
  std::vector<PurchaseRecord> purchase_lines(const std::optional<std::string>& text) const;
  void on_sync_purchases(int status, RequestItem& item, bool silent);
  void on_purchase(int status, RequestItem& item);
  double now() const;

  std::unique_ptr<PendingRequests> prq_;
  std::map<std::string, std::string> sku_index_;
  std::map<std::string, ProductData> products_cache_;
  // Product id -> owned; a gem pack's entry stays false.
  std::map<std::string, bool> purchases_cache_;
  std::vector<PurchaseRecord> history_;
  SyncTimes sync_times_;
  double purchases_synced_at_ = 0;  // monotonic_now() of the last purchases sync
  std::optional<std::string> last_cached_;
  bool sync_in_progress_ = false;
  bool purchase_in_progress_ = false;
  bool premium_ = false;
  // Token -> whether the purchase request waits on it (its end clears `purchase_in_progress_`).
  std::map<std::string, bool> settling_;
};

Gpiab& gpiab();
// The registry's started store, or nullptr.
IapStore* running_iap();

}  // namespace platform_services
