/*
 * Keeps the marketing counters in the global record and uses them to decide which store offers may
 * be shown. Purchase and offer-shown signals update the counters once init has registered the
 * handlers, and the condition checks read them back together with slot progress and the store's
 * product records. Candidate selection lays an offer's own conditions over the configured
 * defaults, runs the checks and returns copies, from which one can be drawn at random and given
 * its price texts. Separately, two counter keys remember the active offer's id and expiry, and the
 * offer itself is looked up in the store again at each read.
 */
#include "all/commerce/marketing.h"

#include <algorithm>

#include "all/commerce/platform_services_gpiab.h"
#include "all/services/platform_services_http.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"

MarketingModule marketing;

namespace {

zcore::Logger& log() {
  return MarketingModule::logger();
}

using platform_services::IapStore;
using zcore::Value;

// Reads the 1-based list of product ids and skips entries that are not texts. A missing list gives
// an empty result, which candidate selection refuses.
std::vector<std::string> includes_of(const Value& offer) {
  std::vector<std::string> out;
  const Value& inc = offer["includes"];
  for (int i = 1; inc.is_table() && i <= inc.length(); ++i)
    if (inc[i].is_string()) out.push_back(inc[i].as_string());
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// A flag condition: whether `fact` equals the configured value.
bool matches(bool fact, const Value& value) {
  // The configured value may ask for either outcome: `offer_was_shown` set to false passes only
  // offers not yet shown. A nil value counts as false.
  return fact == value.truthy();
}

}  // namespace

zcore::Logger& MarketingModule::logger() {
  static zcore::Logger& l = zcore::log::root().child("marketing");
  return l;
}

MarketingModule::MarketingModule() : store(platform_services::running_iap) {}

double MarketingModule::time_now() const {
  return now ? now() : platform_services::wall_now();
}

const std::map<std::string, MarketingModule::Check>& MarketingModule::offer_condition_checks() {
  using M = MarketingModule;
  // The names are the keys used in the configured conditions. Renaming one here makes passes log a
  // warning and ignore that condition, so the offer is no longer held back by it.
  static const std::map<std::string, Check> checks = {
      {"offer_includes_hero_on_sale",
       [](M& m, const Value& offer, const Value& value) {
         IapStore* iap = m.current_store();
         // Without a store the sales list is empty, so the fact is false: a condition of true
         // fails and one of false passes.
         const std::vector<std::string> sales =
             iap ? iap->get_hero_sales() : std::vector<std::string>{};
         bool on_sale = false;
         for (const std::string& id : includes_of(offer)) on_sale = on_sale || contains(sales, id);
         return matches(on_sale, value);
       }},
      {"offer_includes_purchased_product",
       [](M& m, const Value& offer, const Value& value) {
         IapStore* iap = m.current_store();
         // One owned product in the bundle is enough to make this true.
         bool owned = false;
         for (const std::string& id : includes_of(offer))
           owned = owned || (iap && iap->get_product(id)["owned"].truthy());
         return matches(owned, value);
       }},
      {"offer_includes_unpurchased_products_count",
       [](M& m, const Value& offer, const Value& value) {
         IapStore* iap = m.current_store();
         int count = 0;
         for (const std::string& id : includes_of(offer)) {
           const Value p = iap ? iap->get_product(id) : Value();
           // Only products with a record count as unpurchased. A bundle of three known products
           // with one owned gives 2, which passes for a value of 2 and fails for 3.
           if (p.is_table() && !p["owned"].truthy()) ++count;
         }
         return count >= value.number_or(0);
       }},
      {"offer_was_shown",
       [](M& m, const Value& offer, const Value& value) {
         // The table holds the time of the last showing, so a number above 0 means shown.
         return matches(m.md_get_table("offers_shown", offer["id"].string_or("")).number_or(0) > 0,
                        value);
       }},
      {"offer_was_purchased",
       [](M&, const Value& offer, const Value& value) {
         return matches(offer["owned"].truthy(), value);
       }},
      {"player_made_purchases",
       [](M& m, const Value&, const Value& value) {
         return matches(m.md_get("purchases_count").number_or(0) > 0, value);
       }},
      {"player_reached_level",
       [](M&, const Value&, const Value& value) {
         // The slot is loaded only when one is active; otherwise the value stays nil and the
         // condition fails.
         const Value slot = storage.active_slot_idx ? storage.load_slot() : Value();
         // The value is the key of a stage: 5 passes only if `levels[5]` is a table. Stars are not
         // looked at, and an entry for a later stage does not stand in for it.
         return slot.is_table() && slot["levels"][value].is_table();
       }},
      {"player_reached_sessions",
       [](M& m, const Value&, const Value& value) {
         const Value n = m.md_get("session_count");
         // A missing session count fails the condition, while the elapsed checks below pass when
         // nothing is recorded.
         return n.is_number() && n.as_number() >= value.number_or(0);
       }},
      {"player_reached_stars",
       [](M&, const Value&, const Value& value) {
         const Value slot = storage.active_slot_idx ? storage.load_slot() : Value();
         return slot.is_table() && storage.get_slot_progress(slot) >= value.number_or(0);
       }},
      {"seconds_elapsed_since_any_offer_purchased",
       [](M& m, const Value&, const Value& value) {
         const Value t = m.md_get("last_offer_purchase_time");
         // With no purchase recorded there is nothing to wait for, so the condition passes. The
         // limit itself is excluded: for a value of 100, exactly 100 seconds fails and 101 passes.
         return !t.is_number() || m.time_now() - t.as_number() > value.number_or(0);
       }},
      {"seconds_elapsed_since_any_offer_shown",
       [](M& m, const Value&, const Value& value) {
         const Value t = m.md_get("last_offer_show_time");
         return !t.is_number() || m.time_now() - t.as_number() > value.number_or(0);
       }},
      {"sessions_passed_since_offer_purchased",
       [](M& m, const Value&, const Value& value) {
         const Value s = m.md_get("last_offer_purchase_session");
         // Here the limit is included: after a purchase in session 7, a value of 3 passes from
         // session 10 on.
         return !s.is_number() ||
                m.md_get("session_count").number_or(0) - s.as_number() >= value.number_or(0);
       }},
      {"sessions_passed_since_offer_shown",
       [](M& m, const Value&, const Value& value) {
         const Value s = m.md_get("last_offer_show_session");
         return !s.is_number() ||
                m.md_get("session_count").number_or(0) - s.as_number() >= value.number_or(0);
       }},
  };
  return checks;
}

// ---- counters

void MarketingModule::init() {
  handlers_ = {
      {SGN_PS_PURCHASE_PRODUCT_FINISHED,
       [this](const std::string&, bool success, const std::string& id) {
         if (!success) return;
         // Every successful purchase raises this count, but the times and session below are
         // recorded only for products the following lookup returns as a table.
         md_inc("purchases_count");
         IapStore* iap = current_store();
         if (!iap || !iap->get_product(id, true).is_table()) return;
         // Read once, so the per-offer time and the last purchase time are the same number.
         const double t = time_now();
         md_set_table("offers_purchased", id, t);
         md_set("last_offer_purchase_time", t);
         md_set("last_offer_purchase_session", md_get("session_count"));
       }},
      {SGN_MARKETING_OFFER_SHOWN,
       [this](const std::string& id) {
         const double t = time_now();
         md_set("last_offer_show_time", t);
         md_set("last_offer_show_session", md_get("session_count"));
         md_set_table("offers_shown", id, t);
       }},
  };
  handlers_.register_all();
  md_inc("session_count");
  log().info("marketing session %s", md_get("session_count").describe());
}

void MarketingModule::destroy() {
  handlers_.remove_all();
}

Value MarketingModule::load_marketing_data() {
  const Value global = storage.load_global();
  const Value& md = global["marketing"];
  // The fallback is a new table not yet linked to the global record, so changes to it last only
  // through save_marketing_data.
  return md.is_table() ? md : Value::table();
}

void MarketingModule::save_marketing_data(const Value& md) {
  Value global = storage.load_global();
  if (!global.is_table()) {
    log().error("no global record: the marketing counters are not saved");
    return;
  }
  Value into = global["marketing"];
  if (!into.is_table()) {
    into = Value::table();
    global.set("marketing", into);
  }
  // This merges: keys that `md` lacks keep their stored values. If the two compare equal there is
  // nothing to copy, and skipping keeps the loop from writing into the table it is walking.
  if (md.is_table() && md != into)
    md.as_table()->for_each([&](const Value& k, const Value& v) { into.set(k, v); });
  storage.save_global(global);
}

Value MarketingModule::md_get(const std::string& key) {
  return load_marketing_data()[key];
}

Value MarketingModule::md_get_table(const std::string& tablekey, const std::string& key) {
  const Value t = load_marketing_data()[tablekey];
  // A missing subtable reads as nil, so the first offer ever checked counts as not shown.
  return t.is_table() ? t[key] : Value();
}

void MarketingModule::md_inc(const std::string& name) {
  // A counter that does not exist yet starts from 0 and becomes 1.
  md_set(name, md_get(name).number_or(0) + 1);
}

void MarketingModule::md_set(const std::string& key, Value value) {
  Value md = load_marketing_data();
  md.set(key, std::move(value));
  save_marketing_data(md);
}

void MarketingModule::md_set_table(const std::string& tablekey, const std::string& key,
                                   Value value) {
  Value md = load_marketing_data();
  Value t = md[tablekey];
  if (!t.is_table()) {
    t = Value::table();
    // Linked before the key is set below, so the save of `md` also carries the new subtable's
    // entry.
    md.set(tablekey, t);
  }
  t.set(key, std::move(value));
  save_marketing_data(md);
}

// ---- offers

bool MarketingModule::passes(const Value& offer, const Value& conditions) {
  if (conditions["debug_skip_conditions"].truthy()) return true;
  const std::string id = offer["id"].string_or("");
  bool ok = true;
  // In name order, so the first failure logged is the same at every run.
  std::vector<Value> keys = conditions.as_table()->keys();
  std::sort(keys.begin(), keys.end(),
            [](const Value& a, const Value& b) { return a.describe() < b.describe(); });
  for (const Value& k : keys) {
    const Value& value = conditions[k];
    if (!k.is_string() || k.as_string() == "debug_skip_conditions") continue;
    // Lets an offer switch off a default condition, by naming it with the value "any" among its
    // own.
    if (value.is_string() && value.as_string() == "any") continue;
    const auto& checks = offer_condition_checks();
    auto it = checks.find(k.as_string());
    if (it == checks.end()) {
      log().warning("condition check named %s not found for offer %s", k.as_string(), id);
      // An unknown name does not block the offer; the remaining conditions are still checked.
      continue;
    }
    if (!it->second(*this, offer, value)) {
      log().debug("offer %s failed to pass condition %s %s", id, k.as_string(), value.describe());
      ok = false;
      break;
    }
  }
  return ok;
}

IapStore* MarketingModule::current_store() const {
  // Asked anew at each call, so a store that starts or stops later is noticed.
  return store ? store() : nullptr;
}

std::optional<MarketingModule::Offers> MarketingModule::store_offers() {
  IapStore* iap = current_store();
  if (!iap) {
    log().info("IAP not available");
    return std::nullopt;
  }
  std::vector<std::string> ids = iap->get_offers();
  if (ids.empty()) return std::nullopt;
  return Offers{iap, std::move(ids)};
}

// Nullopt means there is no store or it lists no offers; an empty vector means there were offers
// but none passed. A faulty offer is skipped and the others are still considered.
std::optional<std::vector<Value>> MarketingModule::get_candidate_offers(bool persistent) {
  const std::optional<Offers> offers = store_offers();
  if (!offers) return std::nullopt;
  IapStore* iap = offers->iap;
  const std::vector<std::string>& ids = offers->ids;
  std::vector<Value> out;
  for (const std::string& id : ids) {
    const Value offer = iap->get_product(id);
    if (!offer.is_table()) {
      log().error("offer %s has no product record in %s", id, iap->rc_suffix);
      continue;
    }
    if (includes_of(offer).empty()) {
      log().error("offer %s includes no product", id);
      continue;
    }
    if (offer["price"].is_nil() || offer["price_micros"].is_nil()) {
      log().debug("offer %s has no price yet (not synchronised)", id);
      continue;
    }
    const Value& p = offer["persistent"];
    const bool any = p.is_string() && p.as_string() == "any";
    // A missing `persistent` counts as false, so such an offer appears only when non-persistent
    // ones are asked for. "any" appears in both.
    if (!any && p.truthy() != persistent) continue;
    // The merged conditions and later the price texts are written into the offer, so a deep copy
    // keeps them out of the store's own product record.
    Value copy = zcore::deep_copy(offer);
    // Copied because the offer's own conditions are set over it; otherwise one offer's values
    // would spread to the next through the shared defaults. With a default
    // `player_reached_sessions` of 3 and the offer's own of 5, 5 applies.
    Value conditions = zcore::deep_copy(services::remote_config().v("default_offer_conditions"));
    if (!conditions.is_table()) conditions = Value::table();
    if (const Value& own = offer["conditions"]; own.is_table())
      own.as_table()->for_each([&](const Value& k, const Value& v) { conditions.set(k, v); });
    copy.set("conditions", conditions);
    if (!passes(copy, conditions)) continue;
    out.push_back(copy);
  }
  return out;
}

// The old price is the sum of the included products bought singly, the new one is the bundle's
// price. Products at 4990000 and 2990000 micros give 7980000; one without a price adds 0. The
// texts are written into the table passed in, so callers hand over a copy.
void MarketingModule::patch_offer_prices(const Value& offer) {
  IapStore* iap = current_store();
  if (!iap || !offer.is_table()) return;
  double sum = 0;
  for (const std::string& id : includes_of(offer))
    sum += iap->get_product(id)["price_micros"].number_or(0);
  const Value& code = offer["price_currency_code"];
  offer.set(
      "old_price_str",
      iap->get_formatted_currency(
          sum, code.is_string() ? std::optional<std::string>(code.as_string()) : std::nullopt));
  offer.set("new_price_str", offer["price"]);
}

Value MarketingModule::get_one_time_offer(bool persistent) {
  std::optional<std::vector<Value>> c = get_candidate_offers(persistent);
  if (!c || c->empty()) return {};
  // The draw is used as 1 to the number of candidates, so with three candidates the index runs
  // from 0 to 2. The empty case has to return before this.
  Value offer = (*c)[zcore::random(int(c->size())) - 1];
  patch_offer_prices(offer);
  return offer;
}

std::optional<MarketingModule::ActiveOffer> MarketingModule::get_active_offer() {
  const std::optional<Offers> offers = store_offers();
  // Returns before the stored keys are touched, so an active offer outlives a time without a
  // store.
  if (!offers) return std::nullopt;
  IapStore* iap = offers->iap;
  const std::vector<std::string>& ids = offers->ids;
  const Value id = md_get("active_offer");
  const Value expiration = md_get("active_offer_expiration");
  if (!id.is_string() || !expiration.is_number()) return std::nullopt;
  // An offer the store no longer lists becomes nil here and is ended below, even if its product
  // record still exists.
  const Value offer = contains(ids, id.as_string()) ? iap->get_product(id.as_string()) : Value();
  // At exactly the expiry time the offer is still active. Ending it clears both keys, so the next
  // call stops at the type check above.
  if (time_now() > expiration.as_number() || !offer.is_table() || offer["owned"].truthy()) {
    md_set("active_offer", Value());
    md_set("active_offer_expiration", Value());
    return std::nullopt;
  }
  Value copy = zcore::deep_copy(offer);
  patch_offer_prices(copy);
  return ActiveOffer{copy, expiration.as_number()};
}

double MarketingModule::set_active_offer(const Value& offer) {
  // The offer's own number wins over the configured default. With neither, the duration is 0 and
  // the offer ends as soon as the clock moves on.
  double duration = 0;
  const Value defaults = services::remote_config().v("default_offer_params");
  if (offer["seconds_icon_is_visible"].is_number())
    duration = offer["seconds_icon_is_visible"].as_number();
  else if (defaults["seconds_icon_is_visible"].is_number())
    duration = defaults["seconds_icon_is_visible"].as_number();
  // An absolute time, so it holds across restarts: 3600 seconds set at 1000 expires at 4600.
  const double expiration = time_now() + duration;
  // Only the id is stored; get_active_offer fetches the product again, so prices and ownership are
  // current when shown.
  md_set("active_offer", offer["id"]);
  md_set("active_offer_expiration", expiration);
  return expiration;
}
