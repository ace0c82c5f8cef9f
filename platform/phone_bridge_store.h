// The desktop's billing services (service 2, "gpiab", and the second store, service 61,
// "hwpms"): a store with a catalogue and a player's account each, standing in for the phone's
// stores behind the desktop activity. Both work alike; the second store's account file is
// "store_account_hwpms.tbl" and its section is named `hwpms`.
//
// The catalogue comes from the device configuration (or a test): each item's sku, title,
// description, price text, price in micros and currency code. The account lives in the save
// directory ("store_account.tbl"): the owned purchases with their tokens and acknowledged flags
// (so purchases survive a restart; consumed ones leave it), the payments still pending, and the
// purchase history. Without a catalogue the store is the offline service every other stand-in
// is (its requests fail).
//
//   gpiab = {
//     status = 1,
//     catalogue = {
//       { sku = "com.example.vh2.gem_pack_bag", title = "Bag of gems", description = "...",
//         price = "$1.99", micros = 1990000, currency = "USD" },
//     },
//     purchase = { all = "success", ["com.example.vh2.hero_pirate"] = "pending" },
//     pending_after = 8,       -- seconds until a pending payment completes (0: only by console)
//     after = 0.5,             -- seconds every store request takes
//     account = "store_account.tbl",
//     requests = { createRequestConsumeProduct = { status = 2 } },   -- scripted as elsewhere
//   },
//
// A purchase answers, per sku or for all: "success"; "pending" (status 22, the payment completes
// later, by itself after `pending_after` or by the console); "cancelled"; "failed"; or "silent"
// (never answered). The texts the bridge caches: "purchases" (owned purchases, one line each,
// "sku;token;time;ackd"; after a purchase the purchase just made first; it changes by itself
// when a payment completes or a purchase is made outside the game), "purchase_history" (the
// same form, every purchase made) and "products" ("sku;title;description;price;micros;code").
//
// Like the phone's store, the stand-in finishes a request on its own clock, whether or not the
// game asks for its status: a payment, a consume or an acknowledge changes the account when its
// time is up (`tick`, run every frame and before every call). A consume or acknowledge the store
// has taken is kept in the account until it ends, so one that the game left behind (killed, or
// quit) ends when the account is read again, as the phone finishes it while the game is away.
// Main thread only.
#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "lib/zcore/value.h"

namespace platform::phone_bridge {

class DesktopActivity;

// The price text of an amount in micros of a currency ("$1.99", "€0.99", "¥120", "1.99 CHF").
std::string format_currency(double micros, const std::string& code);

class StoreStandIn {
 public:
  static constexpr int SRVID = 2;
  // The second phone store's service.
  static constexpr int SECOND_SRVID = 61;
  // The statuses of its requests besides 0 (done) and 22 (payment pending).
  static constexpr int FAILED = 20;       // the payment was refused
  static constexpr int CANCELLED = 21;    // the player left the payment flow
  static constexpr int UNKNOWN_SKU = 24;  // no such item in the catalogue
  static constexpr int NOT_OWNED = 25;    // consume or acknowledge of a token not in the account

  enum class Answer { success, pending, cancelled, failed, silent };

  struct Item {
    std::string sku, title, description, price;
    double micros = 0;
    std::string currency;
  };
  struct Purchase {
    std::string sku, token;
    double time = 0;
    bool ackd = false;
    bool pending = false;
    // When a pending payment completes by itself (device clock); infinity: only by console.
    double completes_at = std::numeric_limits<double>::infinity();
  };

  explicit StoreStandIn(DesktopActivity& activity, int srvid = SRVID)
      : act_(activity), srvid_(srvid) {}
  int srvid() const { return srvid_; }

  // Forgets the configuration; the account is read again from its file at the next use.
  void reset();
  // Takes `catalogue`, `purchase`, `pending_after`, `after` and `account` of a service section.
  void configure(const zcore::Value& section);
  bool active() const { return !catalogue_.empty(); }
  void add_item(Item item);
  void set_answer(const std::string& sku_or_all, Answer a);
  void set_pending_after(double seconds) { pending_after_ = seconds; }
  void set_request_time(double seconds) { after_ = seconds; }

  // ---- the bridge's store methods (request ids; -1 when the store cannot take the request)
  int sync_products(const std::string& skus);
  int query_purchases();
  int query_purchase_history();
  int purchase(const std::string& sku);
  int consume(const std::string& token);
  int acknowledge(const std::string& token);
  // The cached texts; nullopt when never filled.
  std::optional<std::string> cached(const std::string& key);

  // ---- the device's side
  // A purchase made outside the game (another device, the store's page): owned at once, not
  // acknowledged; the purchase text changes.
  void buy_outside(const std::string& sku);
  // Completes the pending payments (of one sku, or all with an empty one); how many.
  int complete_pending(const std::string& sku = "");
  // Ends the requests and completes the payments that are due by the device clock.
  void tick();
  // The consumes and acknowledges taken and not yet ended (tokens), oldest first.
  std::vector<std::string> settling() const;
  const std::vector<Purchase>& account();
  const std::vector<Item>& catalogue() const { return catalogue_; }
  // The console's "activity store ..." (catalogue, account, outcome, complete, outside).
  std::string command(const std::vector<std::string>& args);
  // How the store answers a purchase of the sku now.
  Answer answer_for(const std::string& sku) const;

 private:
  const Item* item(const std::string& sku) const;
  void load_account();
  void save_account();
  std::string owned_text(const std::string& first_token = "") const;
  std::string history_text() const;
  void set_value(const std::string& key, const std::string& text);
  // A store request that ends after the request time with `settle` deciding its status; it
  // ends by the device clock (tick), not when the game asks.
  int request(const std::string& method, std::function<int()> settle);
  // A consume (or acknowledge) of the token: kept in the account until it ends.
  int settle_request(const std::string& method, const std::string& token, bool consume);
  // Applies a consume or acknowledge to the account; its status.
  int apply_settle(const std::string& token, bool consume);
  std::string new_token();
  // The device clock (seconds) every delay of the store counts on.
  double now() const;

  // A request waiting for its end on the device clock.
  struct Job {
    int rid = 0;
    double due = 0;
    std::function<int()> settle;
    std::optional<int> status;
  };
  // A consume or acknowledge taken (kept in the account file).
  struct Settling {
    std::string token;
    bool consume = true;
  };

  DesktopActivity& act_;
  int srvid_;
  std::vector<Item> catalogue_;
  std::vector<std::pair<std::string, Answer>> answers_;
  Answer default_answer_ = Answer::success;
  double pending_after_ = 0;
  double after_ = 0.5;
  std::string account_file_ = "store_account.tbl";
  bool loaded_ = false;
  std::vector<Purchase> owned_;
  std::vector<Purchase> pending_;
  std::vector<Purchase> history_;
  std::vector<Settling> settling_;
  std::vector<Job> jobs_;
  bool ticking_ = false;
  int next_token_ = 1;
};

}  // namespace platform::phone_bridge
