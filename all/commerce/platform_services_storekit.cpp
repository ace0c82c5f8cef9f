/*
 * Sells products through the zstore library and delivers what it hands back. Requests share one
 * path: a library call gives an id, negative on failure, the id joins the pending queue, and its
 * callback acts once a status arrives. Successful purchases and restores both lead to
 * sync_purchases, where the goods are delivered. Two members carry state between these calls:
 * buying_ keeps a purchase from being signalled twice, and waiting_ holds gem packs until a save
 * slot is active.
 */
#include "all/commerce/platform_services_storekit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "all/services/platform_services_http.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "lib/zcore/format.h"

namespace platform_services {
namespace {

const std::string IAP = "iap";

}  // namespace

// With "a" and "b" in the index, "a:purchased;;b" gives two items: the empty middle one is
// skipped, and "b" gets an empty source, which restored() counts as restored.
std::vector<PoppedPurchase> parse_popped_skus(const std::string& text,
                                              const std::map<std::string, std::string>& index) {
  std::vector<PoppedPurchase> out;
  for (const std::string& item : split_fields(text, ';')) {
    if (item.empty()) continue;
    std::vector<std::string> f = split_fields(item, ':');
    // Makes f[1] exist for an item without a colon; fields after the second are ignored.
    f.resize(std::max<size_t>(f.size(), 2));
    auto it = index.find(f[0]);
    if (it == index.end()) {
      Storekit::logger().debug("sku:%s not found in sku_index", f[0]);
      continue;
    }
    out.push_back({f[0], it->second, f[1]});
  }
  return out;
}

// Tries growing precision until the text reads back equal: 12990000 micros is 12.99, where up to
// three digits give 10 or 13 and four give "12.99". Seventeen digits are enough to tell any double
// apart. An infinite or NaN amount becomes "0".
std::string amount_text(double amount_micros) {
  if (!std::isfinite(amount_micros)) return "0";
  const double amount = amount_micros / 1000000;
  // The shortest text that reads back as the same number.
  for (int digits = 1; digits <= 17; ++digits) {
    const std::string t = zcore::format_values("%." + std::to_string(digits) + "g",
                                               {zcore::Value(amount)});
    if (std::strtod(t.c_str(), nullptr) == amount) return t;
  }
  return zcore::format_values("%.17g", {zcore::Value(amount)});
}

zcore::Logger& Storekit::logger() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_storekit");
  return l;
}

Storekit::Storekit() {
  logger_ = &logger();
  SRV_ID = 0;
  SRV_DISPLAY_NAME = "Apple App Store";
  update_interval = 1;
  has_late_update = false;
  rc_suffix = "storekit";
  // sync_purchases finishes within its call, so there is no request to wait for.
  async_purchases = false;
}

void Storekit::reset() {
  *this = Storekit();
}

bool Storekit::init(const std::string& kind, const zcore::Value&) {
  if (inited) {
    lg().debug("service %s already inited", kind);
  } else {
    // A library that fails to start leaves inited false, so a later init tries again.
    lib_ = start_zstore(lg());
    if (!lib_) return false;
    prq_ = new_prq();
    inited = true;
  }
  add_name(kind);
  // Rebuilt on a repeated init too, so the index follows the current catalogue. sync_purchases
  // needs it to turn popped skus into ids.
  build_sku_index();
  return true;
}

void Storekit::shutdown(const std::string&) {
  // The library is told to stop before its handle is released.
  if (inited && lib_) lib_->shutdown();
  names.clear();
  lib_.reset();
  inited = false;
}

zcore::Value Storekit::get_status() {
  if (inited && lib_ && lib_->get_status() == 1) return zcore::Value(true);
  return {};
}

int Storekit::get_request_status(int rid) {
  return lib_ ? lib_->get_request_status(rid) : REQ_NONE;
}

void Storekit::cancel_request(int rid) {
  // Ids not in the queue never reach the library's delete.
  if (!prq_ || !prq_->contains(rid)) return;
  prq_->remove(rid);
  if (lib_) lib_->delete_request(rid);
}

std::optional<int> Storekit::sync_products() {
  if (!lib_) return std::nullopt;
  const int rid = lib_->sync_products(catalogue_skus(';').c_str());
  if (rid < 0) {
    lg().error("error creating request to sync products");
    return std::nullopt;
  }
  prq_->add(rid, "sync_products", [this](int status, RequestItem& item) {
    // Does nothing if the request has left the queue or a shutdown has released the library. On
    // failure, or when the library has no text, take_products gets nullopt along with the status.
    if (!prq_ || !prq_->contains(item.id) || !lib_) return;
    std::optional<std::string> text;
    if (status == REQ_OK)
      if (const char* t = lib_->get_cached_products()) text = t;
    take_products(status, text);
  });
  return rid;
}

// ---- purchases

std::optional<int> Storekit::sync_purchases(bool silent) {
  struct Entry {
    std::string id;
    bool restored = true;
    bool signal = true;
  };
  std::vector<Entry> entries;
  // A silent sync leaves the library's list alone: popping hands a purchase over once, and its
  // signal would be lost here.
  if (!silent && lib_) {
    const char* text = lib_->pop_purchased_skus();
    for (const PoppedPurchase& p : parse_popped_skus(text ? text : "", sku_index_))
      // A product a running purchase request bought is signalled by that request.
      entries.push_back({p.id, p.restored(), p.restored() || !buying_.count(p.id)});
  }
  // Gem packs handed over while no slot was active.
  std::vector<std::string> waiting;
  // Swapped out first, so packs that still find no slot can be put back into an empty waiting_
  // while the loop runs over the old ones.
  waiting.swap(waiting_);
  for (std::string& id : waiting) entries.push_back({std::move(id), false, true});
  const zcore::Value heroes = storage.load_global()["purchased_heroes"];
  for (int i = 1; heroes.is_table() && i <= heroes.length(); ++i)
    if (heroes[i].is_string()) entries.push_back({heroes[i].as_string(), true, true});

  std::set<std::string> delivered;
  for (const Entry& e : entries) {
    const zcore::Value record = services::remote_config().v("product_" + e.id);
    if (!record.is_table()) {
      lg().error("Sync purchases error. Product with id:%s not found in remote_config", e.id);
      continue;
    }
    // Gem packs are counted, not owned: two popped packs of the same id deliver twice, while a
    // hero named twice delivers once. Popped entries come first in the list, so a hero also found
    // in purchased_heroes keeps the popped entry's flags.
    const bool gems = grants_gems(record);
    // An owned product comes once per sync, whichever list names it.
    if (!gems && !delivered.insert(e.id).second) continue;
    if (gems && !slot_active()) {
      lg().info("no active save slot: the gems of %s wait for a later sync", e.id);
      waiting_.push_back(e.id);
      continue;
    }
    deliver_purchase(e.id);
    if (!silent && e.signal) emit_purchase_finished(true, e.id, e.restored);
  }
  write_global();
  sync_times_.purchases = {SyncStamp::State::done, now()};
  return std::nullopt;
}

std::optional<int> Storekit::purchase_product(const std::string& id, const std::string&) {
  if (!lib_) return std::nullopt;
  // An id without a sale ends here, before the library is asked and without a finished signal.
  const std::optional<Sale> sale = sale_of(id);
  if (!sale) return std::nullopt;
  const int rid = lib_->purchase_product(sale->sku.c_str());
  if (rid < 0) {
    lg().error("error creating request to purchase iap %s", sale->sku);
    return std::nullopt;
  }
  RequestItem& item = prq_->add(
      rid, "purchase",
      [this, id](int status, RequestItem& it) {
        // On success sync_purchases must run while the id is still in buying_, as that is how it
        // knows to leave the signal to this request. Erasing first would signal the purchase
        // twice.
        if (!prq_ || !prq_->contains(it.id)) return;
        // The sync delivers what the library hands over; this request's signal is the one.
        if (status == REQ_OK) sync_purchases(false);
        // Erases by iterator, which removes one entry of the multiset. Erasing by value would also
        // drop the mark of a second running request for the same id.
        if (auto b = buying_.find(id); b != buying_.end()) buying_.erase(b);
        if (status != REQ_OK) lg().info("purchase of %s failed with status %s", id, status);
        emit_purchase_finished(status == REQ_OK, id);
      },
      LONG_TIMEOUT);
  item.fields.set("id", id);
  item.fields.set("sku", sale->sku);
  item.fields.set("consumable", sale->consumable);
  // A payment that never ends still ends the purchase for its host; a later sync delivers it.
  item.on_drop = [this, id](DropReason, RequestItem&) {
    lg().warning("purchase of %s never ended; a later sync delivers it if it completes", id);
    // With the mark gone, a later sync that pops this purchase signals it itself.
    if (auto b = buying_.find(id); b != buying_.end()) buying_.erase(b);
    emit_purchase_finished(false, id);
  };
  // Pairs with one erase, either in the callback or in on_drop.
  buying_.insert(id);
  return rid;
}

void Storekit::restore_purchases() {
  // A restore that cannot start ends at once, so the host's progress comes down.
  if (!start_restore()) signals::emit(SGN_PS_RESTORE_PURCHASES_FINISHED, IAP, false);
}

std::optional<int> Storekit::start_restore() {
  if (!lib_) return std::nullopt;
  const int rid = lib_->restore_purchases();
  if (rid < 0) {
    lg().error("error creating requst to restore products");
    return std::nullopt;
  }
  RequestItem& item = prq_->add(
      rid, "restore_purchases",
      [this](int status, RequestItem& it) {
        if (!prq_ || !prq_->contains(it.id)) return;
        if (status == REQ_OK) {
          // The list afterwards holds the restored heroes and those owned in this process.
          zcore::Value global = storage.load_global();
          // The list is emptied before the sync, which reads it to re-deliver heroes. A failed
          // restore skips this and keeps the recorded heroes.
          if (global.is_table()) {
            global.set("purchased_heroes", zcore::Value::table());
            storage.save_global(global);
          }
          sync_purchases(false);
          restore_ = {SyncStamp::State::done, now()};
        } else {
          restore_.state = SyncStamp::State::failed;
        }
        signals::emit(SGN_PS_RESTORE_PURCHASES_FINISHED, IAP, status == REQ_OK);
      },
      LONG_TIMEOUT);
  // Follows the failure path of the callback, so a host waiting for the restore still gets its
  // signal.
  item.on_drop = [this](DropReason, RequestItem&) {
    lg().warning("the restore never ended");
    restore_.state = SyncStamp::State::failed;
    signals::emit(SGN_PS_RESTORE_PURCHASES_FINISHED, IAP, false);
  };
  return rid;
}

std::string Storekit::get_formatted_currency(double amount_micros,
                                             const std::optional<std::string>& code) {
  std::string c = code.value_or("");
  if (c.empty()) {
    lg().warning("get_formatted_currency error. currency code is nil. default to en_US!");
    c = "en_US";
  }
  // Without the library the text is plain: 500000 micros with code "EUR" gives "0.5 EUR".
  if (!lib_) return amount_text(amount_micros) + " " + c;
  const char* t = lib_->get_formatted_currency(amount_text(amount_micros).c_str(), c.c_str());
  // A null text from the library becomes an empty string.
  return t ? t : "";
}

void Storekit::request_review() {
  if (lib_) lib_->request_review();
}

Storekit& storekit() {
  static Storekit s;
  return s;
}

}  // namespace platform_services
