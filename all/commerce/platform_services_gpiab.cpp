/*
 * Sells products through the phone bridge: it asks the phone for prices and purchases, parses the
 * text that comes back and turns purchase lines into ownership and gems. Requests go into one
 * pending list, and their completions do the work and emit the signals. The sku index must be
 * filled before a text is parsed, since a line whose sku it lacks is dropped; init fills it and a
 * product sync adds to it. A purchase with a token is credited first, the token being recorded in
 * the save, and only then consumed or acknowledged, so a repeated sync restores ownership without
 * adding gems twice.
 */
#include "all/commerce/platform_services_gpiab.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "all-phone/jni_android.h"
#include "all/services/platform_services_http.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "lib/zcore/tables.h"
#include "platform/signal.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return Gpiab::logger();
}

// Passed as the first argument of each signal emitted below.
const std::string IAP = "iap";

// Cuts a bridge text into its non-empty lines and drops one trailing carriage return from each:
// "a;b\r\n\r\nc" gives "a;b" and "c". No text gives no lines.
std::vector<std::string> lines_of(const std::optional<std::string>& text) {
  std::vector<std::string> out;
  if (!text) return out;
  for (std::string& line : split_fields(*text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(std::move(line));
  }
  return out;
}

// The catalogue id of a line's sku, or nullptr (logged) when the index lacks it.
const std::string* indexed(const std::map<std::string, std::string>& index,
                           const std::string& sku) {
  auto it = index.find(sku);
  if (it == index.end()) {
    log().debug("sku:%s not found in sku_index", sku);
    return nullptr;
  }
  // The pointer leads into the index, so it holds only while that entry does; both parsers copy
  // the id at once.
  return &it->second;
}

}  // namespace

// Empty fields are kept so that positions stay fixed: "a;;b" gives "a", "" and "b", and a trailing
// separator adds an empty last field. The result has at least one field, even for an empty line.
std::vector<std::string> split_fields(std::string_view line, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  while (true) {
    const size_t next = line.find(sep, at);
    out.emplace_back(line.substr(at, next == std::string_view::npos ? line.npos : next - at));
    if (next == std::string_view::npos) break;
    at = next + 1;
  }
  return out;
}

// Reads a line as sku, token, a field that is passed over, and the acknowledged flag, which is
// true only for the exact text "true". Lines with an unknown sku are left out, so the result can
// be shorter than the text.
std::vector<PurchaseRecord> parse_purchase_lines(const std::optional<std::string>& text,
                                                 const std::map<std::string, std::string>& index) {
  std::vector<PurchaseRecord> out;
  for (const std::string& line : lines_of(text)) {
    std::vector<std::string> f = split_fields(line, ';');
    // Pads a short line with empty fields, so the fixed positions below can be read; "sku1;tok1"
    // becomes a purchase that is not acknowledged.
    f.resize(std::max<size_t>(f.size(), 4));
    const std::string* id = indexed(index, f[0]);
    if (!id) continue;
    out.push_back({f[0], f[1], f[3] == "true", *id});
  }
  return out;
}

// Pairs each known line with its catalogue id. Six fields are read, the fifth being the price in
// micros; a bad price costs only the price, and the product is still returned.
std::vector<std::pair<std::string, ProductData>> parse_product_lines(
    const std::optional<std::string>& text, const std::map<std::string, std::string>& index) {
  std::vector<std::pair<std::string, ProductData>> out;
  for (const std::string& line : lines_of(text)) {
    std::vector<std::string> f = split_fields(line, ';');
    f.resize(std::max<size_t>(f.size(), 6));
    const std::string* id = indexed(index, f[0]);
    if (!id) continue;
    char* end = nullptr;
    double micros = std::strtod(f[4].c_str(), &end);
    // The whole field must be a finite number: "1990000" passes, "1990000x" leaves `end` on the x,
    // and "1e999" overflows to infinity. The empty field needs its own test, because there `end`
    // already stands on the terminator.
    if (f[4].empty() || *end || !std::isfinite(micros)) {
      log().warning("product line of %s has no price in micros (%s); read as 0", f[0], f[4]);
      micros = 0;
    }
    out.emplace_back(*id, ProductData{f[0], f[1], f[2], f[3], micros, f[5]});
  }
  return out;
}

void IapStore::emit_purchase_finished(bool ok, const std::string& id, bool restored,
                                      const std::string& currency) {
  signals::emit(SGN_PS_PURCHASE_PRODUCT_FINISHED, IAP, ok, id, currency, restored);
}

// ---------------------------------------------------------------------------------------------

zcore::Logger& Gpiab::logger() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_gpiab");
  return l;
}

Gpiab::Gpiab() {
  logger_ = &logger();
  SRV_ID = ID;
  SRV_DISPLAY_NAME = "Google Play";
  update_interval = 3;
  can_be_paused = true;
  has_status = true;
  has_late_update = true;
  // Picks this store's entries in remote configuration: "products_gpiab", "offers_gpiab",
  // "hero_sales_gpiab", and the key "gpiab" in a product's `skus`.
  rc_suffix = "gpiab";
  // With this set, a silent purchase sync leaves purchases alone that still have to be consumed or
  // acknowledged.
  async_purchases = true;
}

void Gpiab::reset() {
  *this = Gpiab();
}

// Whole seconds of wall time, used for the sync stamps; the delay in late_update counts on
// monotonic_now instead.
double Gpiab::now() const {
  return std::floor(wall_now());
}

// The checks run before the phone's store is started, so a missing bridge or product list fails
// without asking the phone for anything. The index is built last, once the start has succeeded.
bool Gpiab::init(const std::string& kind, const zcore::Value&) {
  // A store that is already running only starts the further kind; the checks and the index belong
  // to the first start.
  if (inited) return start_phone_service(*this, kind, prq_, "");
  if (!uses_phone_bridge()) {
    lg().error("platform_services_gpiab needs the phone bridge; %s has none", run_platform());
    return false;
  }
  if (!services::remote_config().v("products_" + rc_suffix).is_table()) {
    lg().error("products_%s not defined in remote_config", rc_suffix);
    return false;
  }
  if (!start_phone_service(*this, kind, prq_,
                           "platform_services_gpiab: the phone's store failed to start"))
    return false;
  build_sku_index();
  return true;
}

// The kind passed makes no difference: all names are cleared and the store counts as stopped,
// after which late_update and running_iap pass it over. The product and purchase caches stay.
void Gpiab::shutdown(const std::string&) {
  names.clear();
  inited = false;
}

// Only a phone status of 1 counts as ready; a missing status is read as 0 and gives the empty
// value.
zcore::Value Gpiab::get_status() {
  if (jni_android::get_service_status(SRV_ID).value_or(0) == 1) return zcore::Value(true);
  return {};
}

int Gpiab::get_request_status(int rid) {
  return jni_android::get_request_status(rid);
}

void Gpiab::cancel_request(int rid) {
  cancel_phone_request(prq_.get(), rid);
}

// ---- products

std::vector<std::string> Gpiab::product_ids() const {
  // The list is read afresh from remote configuration, with positions starting at 1. A missing
  // list gives no ids, and entries that are not strings are passed over.
  std::vector<std::string> out;
  const zcore::Value list = services::remote_config().v("products_" + rc_suffix);
  for (int i = 1; list.is_table() && i <= list.length(); ++i)
    if (list[i].is_string()) out.push_back(list[i].as_string());
  return out;
}

// The store's own sku wins over the shared one: with "gpiab" set to "a" and "default" set to "b",
// the result is "a". A record with neither cannot be sold here.
std::optional<std::string> Gpiab::sku_of(const zcore::Value& record) const {
  const zcore::Value& skus = record["skus"];
  if (skus[rc_suffix].is_string()) return skus[rc_suffix].as_string();
  if (skus["default"].is_string()) return skus["default"].as_string();
  return std::nullopt;
}

// Entries are added or overwritten but not removed, so a sku that has left the configuration can
// still be resolved. When two products share a sku, the later one in the list gets its lines.
void Gpiab::build_sku_index() {
  for (const std::string& id : product_ids()) {
    const zcore::Value record = get_product(id, true);
    if (!record.is_table()) continue;
    if (std::optional<std::string> sku = sku_of(record)) sku_index_[*sku] = id;
  }
}

// With `reference` the configured record comes back as it is, without price, ownership or id.
// Otherwise the caller gets a deep copy, so the fields set below do not end up in the
// configuration.
zcore::Value Gpiab::get_product(const std::string& id, bool reference) {
  if (id.empty()) {
    lg().error("trying to get product with nil id");
    return {};
  }
  const zcore::Value record = services::remote_config().v("product_" + id);
  if (!record.is_table()) {
    lg().error("product %s not found in remote_config %s", id, rc_suffix);
    return {};
  }
  if (reference) return record;
  zcore::Value p = zcore::deep_copy(record);
  // The phone's title and prices are present only after a product sync has returned a line for
  // this product; until then the copy has just what the configuration holds.
  if (auto it = products_cache_.find(id); it != products_cache_.end()) {
    const ProductData& d = it->second;
    p.set("sku", d.sku);
    p.set("title", d.title);
    p.set("description", d.description);
    p.set("price", d.price);
    p.set("price_micros", d.price_micros);
    p.set("price_currency_code", d.price_currency_code);
  }
  if (owned(id)) p.set("owned", true);
  p.set("id", id);
  return p;
}

// An entry alone is not ownership: deliver_product also enters gem packs here, with the value
// false.
bool Gpiab::owned(const std::string& id) const {
  auto it = purchases_cache_.find(id);
  return it != purchases_cache_.end() && it->second;
}

// Refreshes the index first, because the phone's answer to these skus is parsed with it. Products
// without a record or sku are left out and leave no gap: of a, b and c, with b lacking a sku, the
// result is "a,c".
std::string Gpiab::catalogue_skus(char sep) {
  build_sku_index();
  std::string skus;
  for (const std::string& id : product_ids()) {
    const zcore::Value record = services::remote_config().v("product_" + id);
    if (!record.is_table()) {
      lg().error("product %s not defined in remote_config", id);
      continue;
    }
    if (std::optional<std::string> sku = sku_of(record))
      skus += (skus.empty() ? std::string() : std::string(1, sep)) + *sku;
  }
  return skus;
}

// Updates the cache line by line, so a product missing from the answer keeps the data it had. The
// signal goes out on success and on failure alike.
void Gpiab::take_products(int status, const std::optional<std::string>& text) {
  if (status == REQ_OK) {
    for (auto& [id, data] : parse_product_lines(text, sku_index_)) {
      if (!services::remote_config().v("product_" + id).is_table()) {
        lg().error("iap product %s not found in remote config", id);
        continue;
      }
      products_cache_[id] = data;
    }
    sync_times_.products = {SyncStamp::State::done, now()};
  } else {
    // The prices of the last successful sync stay.
    sync_times_.products.state = SyncStamp::State::failed;
  }
  signals::emit(SGN_PS_SYNC_PRODUCTS_FINISHED, IAP, status == REQ_OK);
}

// Returns the request's id, or nullopt when the bridge refuses it; in that case no signal follows.
std::optional<int> Gpiab::sync_products() {
  const std::string skus = catalogue_skus(',');
  const int rid = jni_android::create_request_sync_products(SRV_ID, skus);
  if (rid < 0) {
    lg().error("error creating request to sync products");
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  prq_->add(rid, "sync_products", [this](int status, RequestItem& item) {
    // A completion whose request is no longer in the list is ignored and emits nothing.
    if (!prq_ || !prq_->contains(item.id)) return;
    take_products(status, status == REQ_OK ? jni_android::get_cached_products(SRV_ID)
                                           : std::nullopt);
  });
  return rid;
}

// ---- delivery

bool Gpiab::slot_active() const {
  return storage.active_slot_idx && storage.load_slot().is_table();
}

// Tells whether delivering the product can add gems, looking through its includes as well. The
// depth limit ends the walk when products include each other, and it reaches the same level, 8, as
// deliver_product does.
bool Gpiab::grants_gems(const zcore::Value& record, int depth) const {
  if (!record.is_table() || depth > 8) return false;
  if (record["gems"].truthy()) return true;
  const zcore::Value& inc = record["includes"];
  for (int i = 1; inc.is_table() && i <= inc.length(); ++i)
    if (inc[i].is_string() &&
        grants_gems(services::remote_config().v("product_" + inc[i].as_string()), depth + 1))
      return true;
  return false;
}

bool deliver_product(const std::string& id, const RecordOf& record_of,
                     std::map<std::string, bool>& owned, zcore::Value* slot, zcore::Logger& lg,
                     int depth) {
  // A bundle delivers its parts and becomes owned, a gem pack adds its reward to `slot`, and
  // anything else just becomes owned. For example, a bundle of a hero and a pack with reward 100,
  // delivered into a slot with 50 gems, leaves 150 gems, with hero and bundle owned. The slot is
  // changed in memory only, so the caller has to save it.
  const zcore::Value record = record_of(id);
  if (!record.is_table()) {
    lg.error("id:%s not found in remote_config", id);
    return false;
  }
  // Enters the product as known but not owned; an entry that is already true stays true.
  owned.try_emplace(id, false);
  if (const zcore::Value& inc = record["includes"]; inc.is_table() && inc.length() > 0) {
    // Skipping the product itself and stopping at depth 8 keeps includes that form a circle from
    // recursing without end.
    for (int i = 1; i <= inc.length(); ++i)
      if (inc[i].is_string() && inc[i].as_string() != id && depth < 8)
        deliver_product(inc[i].as_string(), record_of, owned, slot, lg, depth + 1);
    owned[id] = true;
  } else if (record["gems"].truthy()) {
    // A null slot means that only ownership is being restored: the pack counts as delivered and no
    // gems are added.
    if (!slot) return true;
    const double reward = record["reward"].number_or(0);
    slot->set("gems", (*slot)["gems"].number_or(0) + reward);
    slot->set("gems_purchased", (*slot)["gems_purchased"].number_or(0) + reward);
    lg.info("gem pack %s delivered: %s gems", id, reward);
  } else {
    owned[id] = true;
  }
  return true;
}

bool Gpiab::deliver_into(const std::string& id, zcore::Value* slot, int depth) {
  return deliver_product(
      id, [](const std::string& p) { return services::remote_config().v("product_" + p); },
      purchases_cache_, slot, lg(), depth);
}

// Delivers without looking at or recording a token, so calling it twice with `credit` adds the
// gems twice; purchases that have a token go through credit_purchase. Without an active slot the
// ownership part is still delivered.
bool Gpiab::deliver_purchase(const std::string& id, bool credit) {
  if (!credit || !grants_gems(services::remote_config().v("product_" + id)))
    return deliver_into(id, nullptr);
  zcore::Value slot = storage.active_slot_idx ? storage.load_slot() : zcore::Value();
  if (!slot.is_table()) {
    lg().error("gem pack %s delivered without an active slot: nothing credited", id);
    return deliver_into(id, nullptr);
  }
  if (!deliver_into(id, &slot)) return false;
  storage.save_slot(slot, std::nullopt, true);
  return true;
}

namespace {

bool lists_token(const zcore::Value& record, const std::string& token) {
  const zcore::Value& list = record[Gpiab::TOKENS_KEY];
  for (int i = 1; list.is_table() && i <= list.length(); ++i)
    if (list[i].is_string() && list[i].as_string() == token) return true;
  return false;
}

// Appends the token to the record's list, keeping the newest.
void list_token(zcore::Value& record, const std::string& token) {
  const zcore::Value& old = record[Gpiab::TOKENS_KEY];
  zcore::Value list = zcore::Value::table();
  const int n = old.is_table() ? old.length() : 0;
  // Starts late enough to leave room for the new token: if the limit were 3 and the list held 3,
  // the copy would start at 2, and entries 2 and 3 plus the new one make 3 again. A shorter list
  // is copied whole.
  for (int i = std::max(1, n + 2 - Gpiab::TOKENS_KEPT); i <= n; ++i)
    if (old[i].is_string()) list.push(old[i]);
  list.push(token);
  record.set(Gpiab::TOKENS_KEY, list);
}

}  // namespace

// Looks in the global record and then in all three slots, because a token may be recorded in
// either place. An empty token cannot be recognised again and so counts as not credited.
bool Gpiab::credited(const std::string& token) {
  if (token.empty()) return false;
  if (lists_token(storage.load_global(), token)) return true;
  // A token credited into one slot stays credited when the player changes slots.
  for (int i = 1; i <= 3; ++i)
    if (lists_token(storage.load_slot(i), token)) return true;
  return false;
}

// Credits a purchase at most once per non-empty token. True means the caller may go on to consume
// or acknowledge, whether the credit happened now or earlier; false means nothing was settled and
// a later sync has to try again.
bool Gpiab::credit_purchase(const std::string& id, const std::string& token) {
  const zcore::Value record = services::remote_config().v("product_" + id);
  if (!record.is_table()) {
    lg().error("id:%s not found in remote_config", id);
    return false;
  }
  if (credited(token)) {
    lg().debug("purchase of %s credited before: ownership only", id);
    return deliver_into(id, nullptr);
  }
  // Nothing goes into a slot here, so this works without an active one, and the global record
  // alone keeps the token.
  if (!grants_gems(record)) {
    deliver_into(id, nullptr);
    write_global(token);
    return true;
  }
  zcore::Value slot = storage.active_slot_idx ? storage.load_slot() : zcore::Value();
  if (!slot.is_table()) {
    lg().info("no active save slot: the purchase of %s waits for a later sync", id);
    return false;
  }
  // A copy, so a write that fails leaves the cached slot as it was.
  zcore::Value next = zcore::deep_copy(slot);
  deliver_into(id, &next);
  // The token joins the gems in the same copy, so one save writes both. Were they saved apart, a
  // stop in between could lose the gems or credit them a second time.
  if (!token.empty()) list_token(next, token);
  if (!storage.save_slot(next, std::nullopt, true)) {
    lg().error("purchase of %s: the slot could not be saved; a later sync credits it", id);
    storage.load_slot(std::nullopt, true);
    return false;
  }
  // The global record keeps the token too: it outlives the slot (deleted, or replaced by a
  // cloud copy).
  write_global(token);
  return true;
}

// A store that acknowledges rewrites its hero list and saves on each call, even without a token.
// Other stores save only when there is a new token to add.
void Gpiab::write_global(const std::string& token) {
  zcore::Value global = storage.load_global();
  if (!global.is_table()) return;
  // The owned heroes are the phone's own billing's lasting record; every store keeps its tokens.
  if (acknowledges_) {
    zcore::Value heroes = zcore::Value::table();
    for (const auto& [id, own] : purchases_cache_)
      if (id.rfind("hero_", 0) == 0) heroes.push(id);
    global.set("purchased_heroes", heroes);
  } else if (token.empty() || lists_token(global, token)) {
    return;
  }
  // The test is repeated for the acknowledging branch, which gets here with tokens that may be
  // listed already.
  if (!token.empty() && !lists_token(global, token)) list_token(global, token);
  storage.save_global(global);
}

// Clearing the flag sends each purchase of a store without acknowledgements down the crediting
// path of the sync, where the recorded token decides whether gems are added.
std::vector<PurchaseRecord> Gpiab::purchase_lines(const std::optional<std::string>& text) const {
  std::vector<PurchaseRecord> out = parse_purchase_lines(text, sku_index_);
  // Without acknowledgements a line's fields after the token mean nothing to the store.
  if (!acknowledges_)
    for (PurchaseRecord& p : out) p.ackd = false;
  return out;
}

// ---- purchase sync

std::optional<int> Gpiab::sync_purchases(bool silent) {
  // Cleared before the request is made, so a refused request does not leave late_update waiting.
  sync_in_progress_ = false;
  const int rid = jni_android::create_request_query_purchases(SRV_ID);
  if (rid < 0) {
    lg().error("error syncing purchases");
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  RequestItem& item = prq_->add(rid, "sync_purchases", [this, silent](int status, RequestItem& it) {
    on_sync_purchases(status, it, silent);
  });
  // A sync the bridge forgot or that timed out leaves the watch free again.
  item.on_drop = [this](DropReason, RequestItem&) { sync_in_progress_ = false; };
  sync_in_progress_ = true;
  return rid;
}

// Takes over the phone's current list: premium is decided first, then the single products are
// credited or restored. A failed sync leaves ownership, premium and the time stamp as they were
// and only emits its signal.
void Gpiab::on_sync_purchases(int status, RequestItem& item, bool silent) {
  if (!prq_ || !prq_->contains(item.id)) {
    sync_in_progress_ = false;
    return;
  }
  if (status == REQ_OK) {
    // The raw text is kept because late_update compares it with the phone's cache to notice a
    // change.
    last_cached_ = jni_android::get_cached_purchases(SRV_ID);
    const std::vector<PurchaseRecord> purchases = purchase_lines(last_cached_);
    // The old value is kept so that a pass already held is not announced again at each sync, while
    // clearing the flag lets a pass that has left the list end.
    const bool was_premium = premium_;
    premium_ = false;
    for (const PurchaseRecord& p : purchases) {
      if (!acknowledges_) break;
      if (!services::remote_config().v("product_" + p.id)["premium"].truthy()) continue;
      if (!was_premium) signals::emit(SGN_PS_PREMIUM_UNLOCKED, IAP, std::string("google_pass"));
      premium_ = true;
    }
    if (!premium_) {
      for (const PurchaseRecord& p : purchases) {
        const zcore::Value record = services::remote_config().v("product_" + p.id);
        if (!record.is_table()) {
          lg().error("Sync purchases error. Product with id:%s sku:%s not found in remote_config",
                      p.id, p.sku);
          continue;
        }
        const bool consumable = record["consumable"].truthy();
        // A consumable is handled here whatever its flag says, since it leaves the phone's list by
        // being consumed. A non-consumable comes here only until it is acknowledged.
        if (consumable || !p.ackd) {
          if (p.token.empty()) {
            // Without a token the purchase cannot be consumed or acknowledged, and delivering
            // it at once would credit it again at every sync.
            lg().warning("purchase of %s (sku %s) has no token; left alone", p.id, p.sku);
            continue;
          }
          // A token in `settling_` has a consume or acknowledge in flight, and so was credited
          // before; asking again would double the request.
          if ((silent && async_purchases) || settling(p.token)) continue;
          // Credited first, in the write that records the token: a consume that then ends while
          // the game is gone cannot lose the purchase, and a later sync does not credit it again.
          if (!credit_purchase(p.id, p.token)) continue;
          // A store without acknowledgements owns a non-consumable once it is credited.
          if (consumable || acknowledges_) chain(consumable, p.id, p.sku, p.token, false);
          continue;
        }
        // Acknowledged earlier, so credited then: the product is owned again. A token that no
        // record lists was credited by an earlier version of the game, before tokens were kept.
        if (!credited(p.token)) {
          lg().info("purchase of %s was acknowledged before its token was kept; recorded", p.id);
          deliver_into(p.id, nullptr);
          write_global(p.token);
          continue;
        }
        deliver_into(p.id, nullptr);
      }
      // Brings the stored hero list up to date after the deliveries above; for a store without
      // acknowledgements this call writes nothing.
      write_global();
    }
    sync_times_.purchases = {SyncStamp::State::done, now()};
    purchases_synced_at_ = monotonic_now();
  }
  signals::emit(SGN_PS_SYNC_PURCHASES_FINISHED, IAP, status == REQ_OK);
  sync_in_progress_ = false;
}

// Sends the consume or acknowledge for a token that has been credited. `settling_` holds one entry
// per token in flight, and its value tells whether a purchase_product call is waiting for the
// outcome. Each way out, be it refusal, completion or drop, goes through `end`.
void Gpiab::chain(bool consume, const std::string& id, const std::string& sku,
                  const std::string& token, bool from_purchase) {
  if (auto it = settling_.find(token); it != settling_.end()) {
    // One request per token: the purchase waits on the one in flight.
    it->second = it->second || from_purchase;
    return;
  }
  const int rid = consume ? jni_android::create_request_consume_product(SRV_ID, token)
                          : jni_android::create_request_acknowledge_product(SRV_ID, token);
  // Captures id and token by value because it runs after this call has returned. The waiting flag
  // is read before the entry is erased, and only a waiting purchase clears
  // `purchase_in_progress_`, so a request started by a sync does not end a purchase the player is
  // still making.
  auto end = [this, id, token](bool ok) {
    auto it = settling_.find(token);
    const bool waited = it != settling_.end() && it->second;
    if (it != settling_.end()) settling_.erase(it);
    emit_purchase_finished(ok, id);
    if (waited) purchase_in_progress_ = false;
  };
  // Has to come before the refusal check, since `end` looks this entry up even when no request was
  // created.
  settling_[token] = from_purchase;
  if (rid < 0) {
    lg().error("error creating request to %s %s; a later sync asks again",
                consume ? "consume" : "acknowledge", sku);
    end(false);
    return;
  }
  if (!prq_) prq_ = new_prq();
  RequestItem& item =
      prq_->add(rid, consume ? "consume" : "ack", [this, id, end](int status, RequestItem& it) {
        if (!prq_ || !prq_->contains(it.id)) {
          // The token is released here too; otherwise its entry would stay and later syncs would
          // pass the purchase over.
          end(false);
          return;
        }
        // The purchase was credited before the request was asked; a failed one is asked again
        // by a later sync, which credits nothing more.
        if (status != REQ_OK)
          lg().warning("%s of %s ended with status %s; left for a later sync", it.kind, id,
                        status);
        end(status == REQ_OK);
      });
  item.fields.set("id", id);
  item.fields.set("sku", sku);
  item.on_drop = [end](DropReason, RequestItem&) { end(false); };
}

// ---- purchases

std::optional<Gpiab::Sale> Gpiab::sale_of(const std::string& id) {
  // All reasons to refuse are checked here, before the phone is asked to take a payment.
  const zcore::Value record = services::remote_config().v("product_" + id);
  if (!record.is_table()) {
    lg().error("could not initiate purchase of product %s. not found in remote_config", id);
    return std::nullopt;
  }
  const std::optional<std::string> sku = sku_of(record);
  if (!sku) {
    lg().error("missing sku for product: %s", id);
    return std::nullopt;
  }
  // Gems bought without a slot would be credited nowhere.
  if (grants_gems(record) && !slot_active()) {
    lg().error("could not initiate purchase of product %s: no active save slot for its gems", id);
    return std::nullopt;
  }
  return Sale{*sku, record["consumable"].truthy()};
}

// The currency is ignored, as the phone's store sets the price. A purchase that cannot start
// returns nullopt and emits no signal, so the caller has to handle that case itself.
std::optional<int> Gpiab::purchase_product(const std::string& id, const std::string&) {
  purchase_in_progress_ = false;
  const std::optional<Sale> sale = sale_of(id);
  if (!sale) return std::nullopt;
  const std::string* sku = &sale->sku;
  const bool consumable = sale->consumable;
  const int rid = jni_android::create_request_purchase_product(SRV_ID, *sku, consumable);
  if (rid < 0) {
    lg().error("error creating request to purchase iap %s consume:%s", *sku,
                consumable ? "true" : "false");
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  RequestItem& item =
      prq_->add(rid, "purchase", [this](int status, RequestItem& it) { on_purchase(status, it); });
  // on_purchase gets only the request item, so what it needs to know about the sale travels in
  // these fields.
  item.fields.set("id", id);
  item.fields.set("sku", *sku);
  item.fields.set("consumable", consumable);
  // A payment that outlasts the time-out (or that the bridge forgets) ends the purchase here;
  // the next sync delivers it once it completes.
  item.on_drop = [this, id](DropReason why, RequestItem&) {
    lg().warning("purchase of %s %s; a later sync delivers it if it completes", id,
                  why == DropReason::timed_out ? "timed out" : "was dropped by the store");
    purchase_in_progress_ = false;
    emit_purchase_finished(false, id);
  };
  // Keeps late_update from starting a sync of its own while the payment is open.
  purchase_in_progress_ = true;
  return rid;
}

// Finds the bought product's line and credits, settles or restores it according to its token and
// flags. Unless the result is pending or handed to chain, the outcome is emitted at the end.
void Gpiab::on_purchase(int status, RequestItem& item) {
  if (!prq_ || !prq_->contains(item.id)) {
    purchase_in_progress_ = false;
    return;
  }
  const std::string id = item.fields["id"].string_or("");
  const std::string sku = item.fields["sku"].string_or("");
  const bool consumable = item.fields["consumable"].truthy();
  // Remembering this text keeps late_update from taking the purchase handled here for an outside
  // change.
  last_cached_ = jni_android::get_cached_purchases(SRV_ID);
  const std::vector<PurchaseRecord> purchases = purchase_lines(last_cached_);
  if (status == REQ_ERR_IAP_PURCHASE_PENDING && acknowledges_) {
    lg().info("purchase of %s is pending", id);
    signals::emit(SGN_PS_PURCHASE_PRODUCT_PENDING, IAP, false, id);
    // The purchase no longer blocks syncs, and no finished signal is sent; a sync can credit it
    // once the payment completes.
    purchase_in_progress_ = false;
    return;
  }
  // The purchase is the line of the product bought: the text also lists what was owned before.
  auto match = std::find_if(purchases.begin(), purchases.end(),
                            [&](const PurchaseRecord& p) { return p.sku == sku; });
  bool ok = false;
  if (status == REQ_OK && match != purchases.end()) {
    const PurchaseRecord& p = *match;
    if (!p.token.empty() && !consumable && !acknowledges_) {
      // With nothing to consume or acknowledge, the purchase is complete as soon as it is
      // credited.
      ok = credit_purchase(id, p.token);
    } else if (!p.token.empty() && (consumable || !p.ackd)) {
      // When a sync has already credited this token and its request is in flight, crediting is
      // skipped, and chain only marks the purchase as waiting on that request.
      if (settling(p.token) || credit_purchase(id, p.token)) {
        chain(consumable, id, sku, p.token, true);
        // Leaves without a signal: the `end` of chain reports the outcome and clears
        // `purchase_in_progress_`.
        return;
      }
      lg().error("purchase of %s could not be credited now; a later sync credits it", id);
    } else if (p.ackd) {
      // Acknowledged already: owned again, nothing more to credit.
      ok = deliver_purchase(id, false);
    } else if (!consumable) {
      ok = credit_purchase(id, "");
    } else {
      // A consumable is delivered only through its consume.
      lg().warning("purchase of %s came back without a token; left alone", id);
    }
  } else if (status == REQ_OK) {
    lg().warning(
        "purchase of %s ended but the store lists no purchase of its sku; a later "
        "sync delivers it",
        id);
  } else {
    lg().info("purchase of %s failed with status %s", id, status);
  }
  emit_purchase_finished(ok, id);
  purchase_in_progress_ = false;
}

// ---- history, watch, lists

std::optional<int> Gpiab::sync_purchase_history() {
  const int rid = jni_android::create_request_query_purchase_history(SRV_ID);
  if (rid < 0) {
    lg().error("error syncing purchase history");
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  prq_->add(rid, "sync_purchase_history", [this](int status, RequestItem& item) {
    if (!prq_ || !prq_->contains(item.id)) return;
    if (status == REQ_OK) {
      // Parsed directly rather than through purchase_lines, so the acknowledged flags stay as the
      // phone gave them. The history is only reported and delivers nothing.
      history_ = parse_purchase_lines(jni_android::get_cached_purchase_history(SRV_ID), sku_index_);
      sync_times_.purchase_history = {SyncStamp::State::done, now()};
    }
    // Built on failure as well, so the signal then carries the history of the last successful
    // request, or an empty list.
    zcore::Value list = zcore::Value::table();
    for (const PurchaseRecord& p : history_)
      list.push(
          zcore::Value::map({{"sku", p.sku}, {"token", p.token}, {"ackd", p.ackd}, {"id", p.id}}));
    signals::emit(SGN_PS_SYNC_PURCHASE_HISTORY_FINISHED, IAP, status == REQ_OK, list);
  });
  return rid;
}

// Watches for purchases made outside the game by comparing the phone's cached text with the last
// one handled. It starts only after a first successful sync and waits LATE_UPDATE_DELAY after the
// latest one.
void Gpiab::late_update(double) {
  if (!inited) return;
  // The delay counts on the game's clock (frames in a headless run), as every wait does.
  if (!sync_times_.purchases.done() || monotonic_now() - purchases_synced_at_ < LATE_UPDATE_DELAY)
    return;
  if (sync_in_progress_ || purchase_in_progress_) {
    lg().debug("sync_purchases or purchase in progress. skipping...");
    return;
  }
  if (jni_android::get_cached_purchases(SRV_ID) != last_cached_) {
    lg().info("the store's purchases changed: syncing");
    // Not silent, so purchases that still need a consume or acknowledge are credited and settled
    // as well.
    sync_purchases(false);
  }
}

// Reads a list of product ids from remote configuration; a premium player gets an empty list.
// `what` is used only in the log message.
std::vector<std::string> Gpiab::rc_list(const std::string& key, const char* what) {
  std::vector<std::string> out;
  if (premium_) {
    lg().debug("%s is premium. no %s shown", rc_suffix, what);
    return out;
  }
  const zcore::Value list = services::remote_config().v(key);
  if (!list.is_table()) {
    lg().error("%s not found in remote_config", key);
    return out;
  }
  for (int i = 1; i <= list.length(); ++i)
    if (list[i].is_string()) out.push_back(list[i].as_string());
  return out;
}

std::vector<std::string> Gpiab::get_offers() {
  return rc_list("offers_" + rc_suffix, "offers");
}

std::vector<std::string> Gpiab::get_hero_sales() {
  return rc_list("hero_sales_" + rc_suffix, "hero sales");
}

std::string Gpiab::get_formatted_currency(double amount_micros,
                                          const std::optional<std::string>& code) {
  // A missing or empty currency code falls back to "USD".
  return jni_android::get_formatted_currency(amount_micros,
                                             code && !code->empty() ? *code : std::string("USD"));
}

// The one store object, built on first use and kept until the program ends.
Gpiab& gpiab() {
  static Gpiab g;
  return g;
}

// Gives whichever store is registered as "iap", not necessarily this one. The result is nullptr
// when there is none, when the service is not an IapStore, or when it has not started, so callers
// must test it.
IapStore* running_iap() {
  auto* p = dynamic_cast<IapStore*>(registry().service("iap"));
  return p && p->inited ? p : nullptr;
}

}  // namespace platform_services
