/*
 * Decides which advert offers a player sees, plays them, and sells products for gems or crowns
 * held in the save slot. Remote configuration supplies products and workflows; a workflow passes
 * its conditions, has a reward drawn, and then moves through a preview, an advert and a reward
 * phase. Signal handlers feed the conditions by keeping counters and show times in the global save
 * and a snapshot of the last battle. Purchases are queued as requests, checked again on completion
 * and recorded in the slot, from which sync_purchases later rebuilds ownership. init must find the
 * product and workflow tables before any of this starts.
 */
#include "all/commerce/platform_services_fullads.h"

#include <algorithm>
#include <cmath>

#include "all/commerce/platform_services_ads.h"
#include "all/game.h"
#include "all/game_module.h"
#include "all/services/platform_services_firebase_a.h"
#include "all/services/platform_services_http.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "all/store.h"
#include "lib/zcore/random.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return Fullads::logger();
}

const std::string IAP = "iap";
const std::string FULLADS = "fullads";
const std::string PRODUCTS_KEY = "products_fullads";
constexpr double CHANCE_SLACK = 1e-9;

zcore::Value record_of(const std::string& id) {
  return services::remote_config().v("product_fullads_" + id);
}

// Whole seconds of wall time. These stamps are saved and compared in later sessions, so a clock
// that starts with the process would not do.
double now_s() {
  return std::floor(wall_now());
}

// "any" is a wildcard argument: eval_conditions lets it pass without running the check, so it
// settles an OR at once and never fails an AND.
bool is_any(const zcore::Value& arg) {
  return arg.is_string() && arg.as_string() == "any";
}

std::string describe(const zcore::Value& v) {
  return v.describe();
}

void send_event(const std::string& name, const std::string& wf_id) {
  if (Analytics* a = running_analytics()) a->log_event(name, "workflow", zcore::Value(wf_id));
}

}  // namespace

FulladsBattleState FulladsBattleState::of(const Store& s) {
  FulladsBattleState b;
  b.wave_group_number = s.wave_group_number;
  b.restarted = s.restarted;
  // The store counts restarts from 0; the conditions read -1 before the first one.
  b.restart_count = s.restart_count > 0 ? s.restart_count : -1;
  // -1 stands for a store without a defeat count, so a condition asking for 0 defeats does not
  // match it.
  b.defeat_count = s.defeat_count.value_or(-1);
  b.gems_collected = s.gems_collected;
  return b;
}

zcore::Logger& Fullads::logger() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_fullads");
  return l;
}

Fullads::Fullads() {
  can_be_paused = true;
  update_interval = 0.25;
  has_status = true;
  rc_suffix = FULLADS;
}

// The handlers capture this object and their handles are kept only in handlers_, so they are
// removed before the assignment wipes that map. Otherwise the old handlers would go on firing
// beside those of the next init, and each defeat would count twice.
void Fullads::reset() {
  for (auto& [kind, hs] : handlers_)
    for (const Registered& r : hs) signals::remove(r.handle);
  *this = Fullads();
}

// ---- life cycle

bool Fullads::init(const std::string& kind, const zcore::Value&) {
  if (inited) {
    log().debug("service %s already inited", kind);
  } else {
    // Both tables are checked before anything is changed, so a failed init leaves no queue and no
    // handlers behind and can simply be tried again.
    if (!services::remote_config().v(PRODUCTS_KEY).is_table()) {
      log().error("products_%s not defined in remote_config", FULLADS);
      return false;
    }
    if (!services::remote_config().v(WORKFLOWS_KEY).is_table()) {
      log().error("fullads_workflows not defined in remote_config");
      return false;
    }
    // Gem factors are optional, unlike the two tables above. A later configuration update applies
    // them again through the signal handler.
    if (!services::remote_config().v(FACTORS_KEY).is_nil()) update_gem_factors();
    prq_ = new_prq();
    inited = true;
  }
  register_handlers(kind);
  add_name(kind);
  return true;
}

void Fullads::register_handlers(const std::string& kind) {
  // Only the kind "fullads" listens to signals, and only once. A second registration would add two
  // to the counters for a single battle.
  if (kind != FULLADS || handlers_.count(kind)) return;
  std::vector<Registered>& hs = handlers_[kind];
  auto add = [&hs](std::string_view name, signals::Handle h) {
    log().debug("registering signal %s", name);
    hs.push_back({std::string(name), h});
  };
  add(SGN_GAME_DEFEAT.name, signals::register_handler(SGN_GAME_DEFEAT, [this](Store* s) {
    // The snapshot copies values out of the store, so conditions can still ask about this battle
    // after the store is gone.
    keep_battle(s);
    d_inc("defeats_count");
  }));
  add(SGN_GAME_VICTORY.name, signals::register_handler(SGN_GAME_VICTORY, [this](Store* s) {
    keep_battle(s);
    d_inc("victories_count");
  }));
  add(SGN_FULLADS_WORKFLOW_ICON_TOUCHED.name,
      signals::register_handler(SGN_FULLADS_WORKFLOW_ICON_TOUCHED, [this](const std::string& id) {
        // Saves the present totals as a baseline for this workflow. With 5 victories and 3 defeats
        // it stores 5 and 8; the "since shown" checks later subtract these from the totals of that
        // moment.
        const double victories = d_get("victories_count", 0);
        d_set("victories_count_when_shown_for_" + id, victories);
        d_set("plays_count_when_shown_for_" + id, victories + d_get("defeats_count", 0));
      }));
  add(SGN_FULLADS_REWARDS_SHOWN.name, signals::register_handler(
      SGN_FULLADS_REWARDS_SHOWN, [this](const WorkflowPtr& wf, const std::string& phase) {
        // Only the reward phase stamps the time, so a preview that the player leaves does not
        // restart the wait of seconds_passed_since_shown.
        if (wf && phase == "reward") d_set("last_show_time_for_" + wf->id(), now_s());
      }));
  add(SGN_REMOTE_CONFIG_UPDATED.name,
      signals::register_handler(SGN_REMOTE_CONFIG_UPDATED, [this] { update_gem_factors(); }));
}

void Fullads::shutdown(const std::string& kind) {
  if (inited) {
    if (auto it = handlers_.find(kind); it != handlers_.end()) {
      for (const Registered& r : it->second) {
        log().debug("removing signal %s", r.name);
        signals::remove(r.handle);
      }
      handlers_.erase(it);
    }
  }
  names.clear();
  inited = false;
}

int Fullads::get_request_status(int rid) {
  // Requests complete at once: nothing outside the game answers them.
  return prq_ && prq_->contains(rid) ? REQ_OK : REQ_NONE;
}

// ---- products

zcore::Value Fullads::get_product(const std::string& id, bool reference) {
  const std::string key = "product_fullads_" + id;
  const zcore::Value record = services::remote_config().v(key);
  if (!record.is_table()) {
    log().error("product %s not found in remote_config %s", id, key);
    return {};
  }
  // A reference is the configuration's own record and must not be changed by the caller. The other
  // path copies deeply, because the fields set below would otherwise end up in the configuration.
  if (reference) return record;
  zcore::Value p = zcore::deep_copy(record);
  // Values from the last sync take the place of the record's own, so a shown price is the one
  // synced. Before the first sync the record's values stand.
  if (auto it = products_cache_.find(id); it != products_cache_.end()) {
    p.set("sku", it->second.sku);
    p.set("price_crowns", it->second.price_crowns);
    p.set("price_gems", it->second.price_gems);
  }
  if (owned(id)) p.set("owned", true);
  p.set("id", id);
  return p;
}

bool Fullads::owned(const std::string& id) const {
  auto it = purchases_cache_.find(id);
  return it != purchases_cache_.end() && it->second;
}

std::optional<int> Fullads::sync_products() {
  // The time marks the start of the sync; the state is set only when the request completes, in
  // on_sync_products.
  sync_times_.products.time = now_s();
  if (!prq_) prq_ = new_prq();
  const int rid = get_rid();
  prq_->add(rid, "sync_products", [this](int, RequestItem&) { on_sync_products(); });
  return rid;
}

void Fullads::on_sync_products() {
  const zcore::Value list = services::remote_config().v(PRODUCTS_KEY);
  if (!list.is_table()) {
    log().error("fullads products missing in remote config");
    sync_times_.products.state = SyncStamp::State::failed;
    signals::emit(SGN_PS_SYNC_PRODUCTS_FINISHED, IAP, false);
    return;
  }
  for (int i = 1; i <= list.length(); ++i) {
    if (!list[i].is_string()) continue;
    const std::string id = list[i].as_string();
    const zcore::Value r = record_of(id);
    // A product without a record is skipped and logged, and the sync still ends as done. Only a
    // missing product list makes it fail.
    if (!r.is_table()) {
      log().error("iap product %s not found in remote_config", id);
      continue;
    }
    products_cache_[id] = {id, r["sku"].string_or(""), r["price_crowns"], r["price_gems"]};
  }
  sync_times_.products.state = SyncStamp::State::done;
  signals::emit(SGN_PS_SYNC_PRODUCTS_FINISHED, IAP, true);
}

// ---- purchases

std::optional<int> Fullads::purchase_product(const std::string& id, const std::string& currency) {
  // Only the record is checked here. The currency, the slot and the balance are tested in
  // on_purchase, so a returned request id does not yet mean that the purchase will succeed.
  const zcore::Value record = record_of(id);
  if (!record.is_table()) {
    log().error("could not initiate purchase of product %s. not found in remote_config", id);
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  const int rid = get_rid();
  RequestItem& item = prq_->add(
      rid, "purchase", [this, id, currency](int, RequestItem&) { on_purchase(id, currency); });
  item.fields.set("product_id", id);
  item.fields.set("sku", record["sku"].string_or(""));
  item.fields.set("consumable", false);
  if (record["consumable"].truthy()) log().debug("product %s is consumable", id);
  return rid;
}

void Fullads::on_purchase(const std::string& id, const std::string& currency) {
  // The balance may have changed since the purchase was offered: check it again, and charge
  // nothing and deliver nothing when it falls short.
  const zcore::Value record = record_of(id);
  // The currency name serves twice: it selects the price field and is also the slot's field for
  // the balance. Limiting it to these two names keeps an arbitrary slot field from being charged.
  const char* price_key = currency == "gems"     ? "price_gems"
                          : currency == "crowns" ? "price_crowns"
                                                 : nullptr;
  zcore::Value slot = storage.active_slot_idx ? storage.load_slot() : zcore::Value();
  auto fail = [&](const char* why) {
    log().error("purchase of %s in %s failed: %s", id, currency.empty() ? "-" : currency, why);
    emit_purchase_finished(false, id, false, currency);
  };
  if (!record.is_table()) return fail("no product record");
  if (!price_key) return fail("the currency is neither gems nor crowns");
  if (!slot.is_table()) return fail("no active save slot");
  const double price = record[price_key].number_or(0);
  const double balance = slot[currency].number_or(0);
  // An exact balance is enough: a price of 50 with 50 held passes and leaves 0.
  if (price > balance) {
    log().info("purchase of %s: %s %s needed, %s held", id, price, currency, balance);
    emit_purchase_finished(false, id, false, currency);
    return;
  }
  // Delivery comes first and the slot is then loaded again. Charging the copy loaded earlier and
  // saving it would overwrite whatever the delivery wrote.
  deliver_purchase(id);
  slot = storage.load_slot();  // a gem product's delivery saved the slot
  slot.set(currency, slot[currency].number_or(0) - price);
  // A table value is a shared handle: once put into the slot, the entry set on `purchases` below
  // is part of the slot that is saved.
  zcore::Value purchases = slot["purchases_fullads"];
  if (!purchases.is_table()) {
    purchases = zcore::Value::table();
    slot.set("purchases_fullads", purchases);
  }
  // lease_left and sync_purchases need both fields: the currency tells whether a lease applies,
  // the stamp when it began. Buying again replaces the entry and so starts a new lease.
  purchases.set(id, zcore::Value::map({{"ts", now_s()}, {"currency", currency}}));
  storage.save_slot(slot);
  emit_purchase_finished(true, id, false, currency);
}

// A null slot means there is no save to credit; ownership goes to purchases_cache_ in either case.
bool Fullads::deliver_into(const std::string& id, zcore::Value* slot, int depth) {
  return deliver_product(id, record_of, purchases_cache_, slot, log(), depth);
}

// Without credit, or without an active slot, only ownership is delivered. With a slot, it is saved
// only after delivery succeeded, so a failure leaves the save as it was.
bool Fullads::deliver_purchase(const std::string& id, bool credit) {
  zcore::Value slot = credit && storage.active_slot_idx ? storage.load_slot() : zcore::Value();
  if (!slot.is_table()) return deliver_into(id, nullptr, 0);
  if (!deliver_into(id, &slot, 0)) return false;
  storage.save_slot(slot, std::nullopt, true);
  return true;
}

// A lease of 3600 bought at 1000 has 2600 left at 2000, and 0 from 4600 on. nullopt means that no
// lease applies, which is different from 0: the product was not bought with crowns, or its record
// has no lease time.
std::optional<double> Fullads::lease_left(const std::string& id) const {
  const zcore::Value slot = storage.active_slot_idx ? storage.load_slot() : zcore::Value();
  const zcore::Value& p = slot["purchases_fullads"][id];
  const zcore::Value record = record_of(id);
  const zcore::Value& lease = record["crowns_lease_time"];
  if (p["currency"].string_or("") != "crowns" || !p["ts"].is_number() || !lease.is_number())
    return std::nullopt;
  return std::max(0.0, lease.as_number() - (now_s() - p["ts"].as_number()));
}

std::optional<int> Fullads::price(const std::string& id, const std::string& currency) const {
  const zcore::Value record = record_of(id);
  const zcore::Value& v = record["price_" + currency];
  if (!v.is_number()) return std::nullopt;
  // The fraction is cut off, not rounded: 9.9 gives 9.
  return int(v.as_number());
}

// Works at once from the slot, so there is no request and the result is nullopt even on success;
// callers can tell from sync_times_ that it ran.
std::optional<int> Fullads::sync_purchases(bool) {
  zcore::Value slot = storage.active_slot_idx ? storage.load_slot() : zcore::Value();
  if (!slot.is_table()) {
    log().info("fullads purchases are slot level. no slot opened yet. ignoring");
    return std::nullopt;
  }
  const zcore::Value purchases = slot["purchases_fullads"];
  if (!purchases.is_table()) return std::nullopt;
  const double now = now_s();
  // Ended leases are gathered first and removed after the walk, so the table is not changed while
  // for_each is going through it.
  std::vector<std::string> expired;
  purchases.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& p) {
    if (!k.is_string()) return;
    const std::string id = k.as_string();
    const zcore::Value record = record_of(id);
    if (!record.is_table()) {
      log().error("Product with id:%s not found in remote config", id);
      return;
    }
    const zcore::Value& lease = record["crowns_lease_time"];
    // The comparison is strict: with a lease of 3600, a purchase 3600 seconds old is still
    // delivered and one of 3601 is not. Purchases made with gems have no end.
    if (p["currency"].string_or("") == "crowns" && p["ts"].is_number() && lease.is_number() &&
        now - p["ts"].as_number() > lease.as_number()) {
      expired.push_back(id);
      return;
    }
    // Ownership only: a gem product was credited by its purchase.
    deliver_purchase(id, false);
  });
  if (!expired.empty()) {
    for (const std::string& id : expired) {
      log().info("crowns lease of %s ended", id);
      // Setting nil removes the entry. As `purchases` shares its table with `slot`, saving the
      // slot below stores the removal, and erasing the cache entry ends ownership in this session
      // too.
      purchases.set(id, zcore::Value());
      purchases_cache_.erase(id);
    }
    storage.save_slot(slot);
  }
  sync_times_.purchases = {SyncStamp::State::done, now};
  return std::nullopt;
}

void Fullads::restore_purchases() {
  sync_purchases(false);
  signals::emit(SGN_PS_RESTORE_PURCHASES_FINISHED, IAP, true);
}

void Fullads::update_gem_factors() {
  log().debug("patching gem factors in game settings");
  const zcore::Value remote = services::remote_config().v(FACTORS_KEY);
  if (!remote.is_table()) return;
  std::vector<double> factors;
  // Reading stops at the first entry that is not a number, so {1.5, 2, "x", 3} gives the two
  // factors 1.5 and 2.
  for (int i = 1; remote[i].is_number(); ++i) factors.push_back(remote[i].as_number());
  game_module().apply_gems_factors(factors);
}

// ---- counters

std::optional<double> Fullads::d_find(const std::string& key) const {
  // nullopt keeps "never stored" apart from a stored 0. The checks that compare with a baseline
  // rely on this difference.
  const zcore::Value v = storage.load_global()["fullads"][key];
  if (v.is_number()) return v.as_number();
  return std::nullopt;
}

double Fullads::d_get(const std::string& key, double def) const {
  return d_find(key).value_or(def);
}

// Loads, changes and saves the whole global save on each call, creating missing tables on the way.
// The new table is linked into `g` before the value is set, which works because both names share
// it.
void Fullads::d_set(const std::string& key, double value) {
  zcore::Value g = storage.load_global();
  if (!g.is_table()) g = zcore::Value::table();
  zcore::Value t = g["fullads"];
  if (!t.is_table()) {
    t = zcore::Value::table();
    g.set("fullads", t);
  }
  t.set(key, value);
  storage.save_global(g);
}

void Fullads::d_inc(const std::string& key, double amount) {
  d_set(key, d_get(key, 0) + amount);
}

// ---- battle

void Fullads::keep_battle(const Store* s) {
  if (s) last_battle_ = FulladsBattleState::of(*s);
}

FulladsBattleState Fullads::battle_state() const {
  // A running battle comes before the snapshot, so conditions asked during play see current
  // values. With neither, the default state answers.
  if (::game && ::game->battle_store) return FulladsBattleState::of(*::game->battle_store);
  return last_battle_.value_or(FulladsBattleState{});
}

// ---- conditions

const std::map<std::string, Fullads::Check>& Fullads::condition_checks() {
  // The keys are the condition names used in the configuration. AND and OR lead back into
  // eval_conditions, so conditions can nest to any depth.
  static const std::map<std::string, Check> checks = {
      {"AND", &Fullads::check_and},
      {"OR", &Fullads::check_or},
      {"disabled", &Fullads::check_disabled},
      {"chance", &Fullads::check_chance},
      {"interstitial_ads_available", &Fullads::check_interstitial},
      {"rewarded_ads_available", &Fullads::check_rewarded},
      {"player_reached_level", &Fullads::check_reached_level},
      {"player_played_levels_since_shown", &Fullads::check_played_since},
      {"player_victories_since_shown", &Fullads::check_victories_since},
      {"seconds_passed_since_shown", &Fullads::check_seconds_since},
      {"game_in_wave", &Fullads::check_in_wave},
      {"game_was_restarted", &Fullads::check_restarted},
      {"game_was_restarted_eq_times", &Fullads::check_restarted_eq},
      {"game_was_restarted_gt_times", &Fullads::check_restarted_gt},
      {"game_defeats_eq", &Fullads::check_defeats_eq},
      {"game_defeats_gt", &Fullads::check_defeats_gt},
      {"gems_collected_in_game_gt", &Fullads::check_gems_gt},
  };
  return checks;
}

// An AND is decided by the first failing entry, an OR by the first passing one. If none decides,
// the result is true for AND and false for OR, which also covers an empty table.
bool Fullads::eval_conditions(const std::string& wf, const zcore::Value& conditions,
                              bool as_or) {
  if (!conditions.is_table()) return !as_or;
  const auto& checks = condition_checks();
  std::optional<bool> decided;
  // Visited in key order, so that runs repeat; checks after the deciding entry are not run.
  conditions.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& arg) {
    // for_each is not stopped early, so the remaining entries are passed over here. This matters
    // for "chance", which uses up a draw each time it runs.
    if (decided) return;
    const std::string name = k.is_string() ? k.as_string() : describe(k);
    auto it = checks.find(name);
    // An unknown name neither passes nor fails. Alone in an AND it leaves true, alone in an OR it
    // leaves false.
    if (it == checks.end()) {
      log().warning("wf %s condition check named %s not defined", wf, name);
      return;
    }
    const bool any = is_any(arg);
    if (as_or) {
      if (any || (this->*it->second)(wf, arg)) decided = true;
    } else if (!any && !(this->*it->second)(wf, arg)) {
      decided = false;
    }
  });
  return decided.value_or(!as_or);
}

bool Fullads::check_and(const std::string& wf, const zcore::Value& a) {
  if (!a.is_table()) {
    log().error("Error evaluating AND condition for %s. Argument %s is not a table", wf,
                describe(a));
    return false;
  }
  return eval_conditions(wf, a, false);
}

bool Fullads::check_or(const std::string& wf, const zcore::Value& a) {
  if (!a.is_table()) {
    log().error("Error evaluating OR condition for %s. Argument %s is not a table", wf,
                describe(a));
    return false;
  }
  return eval_conditions(wf, a, true);
}

bool Fullads::check_disabled(const std::string&, const zcore::Value& a) {
  return !a.truthy();
}

// An argument of 0.3 passes for a draw of 0.3 or less. A missing or non-numeric argument counts as
// 0.
bool Fullads::check_chance(const std::string&, const zcore::Value& a) {
  return next_draw() <= a.number_or(0);
}

bool Fullads::ads_ready(const char* style, const zcore::Value& arg) {
  AdvertApi* ads = running_ads();
  const bool ready = ads && ads->get_provider_with_video_ad().has_value();
  (void)style;  // the ads service keeps one kind of video for every style
  // The argument is the wanted state, not a switch: false passes exactly when no video is ready.
  return ready == arg.truthy();
}

bool Fullads::check_interstitial(const std::string&, const zcore::Value& a) {
  return ads_ready(AD_TYPE_INTERSTITIAL, a);
}

bool Fullads::check_rewarded(const std::string&, const zcore::Value& a) {
  return ads_ready(AD_TYPE_REWARDED, a);
}

bool Fullads::check_reached_level(const std::string&, const zcore::Value& a) {
  const zcore::Value slot = storage.active_slot_idx ? storage.load_slot() : zcore::Value();
  // The level counts as reached when the slot holds any entry under that number; what the entry
  // contains does not matter.
  return slot.is_table() && a.is_number() && !slot["levels"][a].is_nil();
}

bool Fullads::check_played_since(const std::string& wf, const zcore::Value& a) {
  const std::optional<double> base = d_find("plays_count_when_shown_for_" + wf);
  // Without a baseline the icon was never touched for this workflow, and the check fails. With a
  // baseline of 8 and 11 plays now, an argument of 3 passes and 4 does not.
  if (!base) return false;
  const double plays = d_get("defeats_count", 0) + d_get("victories_count", 0);
  return a.number_or(0) <= plays - *base;
}

bool Fullads::check_victories_since(const std::string& wf, const zcore::Value& a) {
  const std::optional<double> base = d_find("victories_count_when_shown_for_" + wf);
  if (!base) return false;
  return a.number_or(0) <= d_get("victories_count", 0) - *base;
}

bool Fullads::check_seconds_since(const std::string& wf, const zcore::Value& a) {
  const std::optional<double> shown = d_find("last_show_time_for_" + wf);
  // Unlike the two checks above, a workflow never shown passes here, so a waiting time does not
  // block its first show. The wait must be exceeded: 60 passes from the 61st second.
  return !shown || a.number_or(0) < now_s() - *shown;
}

bool Fullads::check_in_wave(const std::string&, const zcore::Value& a) {
  // The default battle state also carries a wave number, so a real battle, running or kept, is
  // required before the numbers are compared.
  const bool battle = (::game && ::game->battle_store) || last_battle_;
  return battle && a.is_number() && battle_state().wave_group_number == a.as_number();
}

bool Fullads::check_restarted(const std::string&, const zcore::Value& a) {
  return battle_state().restarted == a.truthy();
}

bool Fullads::check_restarted_eq(const std::string&, const zcore::Value& a) {
  // Before the first restart the count reads -1, so an argument of 0 does not match a battle that
  // was never restarted.
  return a.is_number() && battle_state().restart_count == a.as_number();
}

bool Fullads::check_restarted_gt(const std::string&, const zcore::Value& a) {
  return a.is_number() && battle_state().restart_count > a.as_number();
}

bool Fullads::check_defeats_eq(const std::string&, const zcore::Value& a) {
  return a.is_number() && battle_state().defeat_count == a.as_number();
}

bool Fullads::check_defeats_gt(const std::string&, const zcore::Value& a) {
  return a.is_number() && battle_state().defeat_count > a.as_number();
}

bool Fullads::check_gems_gt(const std::string&, const zcore::Value& a) {
  return a.is_number() && battle_state().gems_collected > a.as_number();
}

// ---- offers

double Fullads::next_draw() {
  // The chance check and the reward draw both take their numbers here, so setting `draw` controls
  // both, in the order in which they are asked.
  return draw ? draw() : zcore::random();
}

zcore::Value Fullads::workflows_of(const std::string& context) const {
  const zcore::Value all = services::remote_config().v(WORKFLOWS_KEY);
  if (!all.is_table()) {
    log().error("no workflows defined in remote config");
    return {};
  }
  const zcore::Value list = all[context];
  if (!list.is_table()) log().debug("no workflows for context %s", context);
  return list.is_table() ? list : zcore::Value();
}

// nullopt means that the context has no list; an empty vector means that the list holds no usable
// workflow.
std::optional<std::vector<zcore::Value>> Fullads::get_all_workflows(const std::string& context) {
  const zcore::Value list = workflows_of(context);
  if (!list.is_table()) return std::nullopt;
  std::vector<zcore::Value> out;
  for (int i = 1; i <= list.length(); ++i)
    if (list[i].is_table()) out.push_back(list[i]);
  return out;
}

zcore::Value Fullads::draw_reward(const zcore::Value& rewards_list) {
  const double r = next_draw();
  double acc = 0;
  for (int i = 1; i <= rewards_list.length(); ++i) {
    const zcore::Value& entry = rewards_list[i];
    const double chance = entry["chance"].number_or(0);
    // Chances are decimals from configuration: 0.2 + 0.4 must end at 0.6, not just above it.
    if (acc - CHANCE_SLACK <= r && r < acc + chance - CHANCE_SLACK) {
      zcore::Value reward = zcore::deep_copy(entry);
      if (entry["gems_multiplier"].is_number()) {
        const int collected = std::max(0, battle_state().gems_collected);
        // With 40 gems collected and a multiplier of 0.5, `gems` is 20, the bonus alone, and
        // `total_gems` is 60, the bonus together with what was collected.
        const double m = entry["gems_multiplier"].as_number();
        reward.set("gems", collected * m);
        reward.set("total_gems", collected * (m + 1));
      }
      return reward;
    }
    acc += chance;
  }
  return {};
}

// Chance checks and rewards are drawn anew on each call, so two calls may offer different
// workflows. Keep the returned objects for the whole offer rather than asking again.
std::optional<std::vector<WorkflowPtr>> Fullads::get_workflows(const std::string& context) {
  const std::optional<std::vector<zcore::Value>> all = get_all_workflows(context);
  if (!all) return std::nullopt;
  std::vector<WorkflowPtr> out;
  for (const zcore::Value& wf : *all) {
    const std::string id = wf["id"].string_or("");
    const bool offered = wf["debug_skip_conditions"].truthy() || wf["conditions"].is_nil() ||
                         eval_conditions(id, wf["conditions"], false);
    if (!offered) continue;
    auto copy = std::make_shared<FulladsWorkflow>();
    // The drawn reward is written into this copy, which must therefore be deep, or the
    // configuration would carry one player's draw into the next call.
    copy->data = zcore::deep_copy(wf);
    copy->data.set("conditions", zcore::Value());
    if (wf["rewards_list"].is_table()) copy->data.set("rewards", draw_reward(wf["rewards_list"]));
    out.push_back(std::move(copy));
  }
  return out;
}

void Fullads::do_fullads_workflow(const WorkflowPtr& wf, const std::string& phase) {
  if (!wf) return;
  log().info("fullads workflow %s phase %s", wf->id(), phase);
  // The event goes out for whatever phase is named, while only "preview" and "reward" do anything
  // further.
  send_event("vh_fullads_" + phase, wf->id());
  const bool preview = phase == "preview";
  if (!preview && phase != "reward") return;
  // A skipped preview goes straight to the advert, and a skipped reward phase runs the `after`
  // callback if one is set, so the flow goes on without a popup.
  const bool skip = !wf->has_rewards() || wf->data[preview ? "skip_preview" : "skip_rewards"].truthy();
  if (skip) {
    if (preview) {
      play_ad(wf);
    } else if (wf->after) {
      wf->after();
    }
    return;
  }
  FulladsPopup* popup = find_popup ? find_popup(wf->view()) : nullptr;
  if (!popup) {
    log().error("could not find view %s to show fullads workflow %s", wf->view(), wf->id());
    return;
  }
  popup->show(wf, phase);
}

void Fullads::fail_ad(const WorkflowPtr& wf) {
  log().warning("Error tying to play video ad for workflow %s", wf->id());
  signals::emit(SGN_SHOP_SHOW_MESSAGE, std::string("reward_error"), zcore::Value());
}

// The workflow decides only the style; the advert service chooses the network. Each way of failing
// ends in fail_ad, so the player gets a message whenever no show starts.
void Fullads::play_ad(const WorkflowPtr& wf) {
  if (!wf) return;
  const char* style = wf->has_rewards() ? AD_TYPE_REWARDED : AD_TYPE_INTERSTITIAL;
  AdvertApi* ads = running_ads();
  if (!ads) return fail_ad(wf);
  const std::optional<std::string> provider = ads->get_provider_with_video_ad();
  if (!provider) {
    log().info("No provider with ads for style %s. Caching again...", style);
    // The preload is for a later attempt; this one still fails.
    ads->cache_video_ad();
    return fail_ad(wf);
  }
  send_event("vh_fullads_play_ad", wf->id());
  // The workflow's data travels with the show, and its "id" is what take_playing_ad compares when
  // the data comes back.
  if (!ads->show_video_ad(*provider, wf->data, style)) {
    log().warning("show_video_ad failed for style %s", style);
    return fail_ad(wf);
  }
  // Set only once the show has started, so a failed start does not leave a workflow waiting for an
  // end that will not come.
  playing_ad_ = wf;
  signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
}

// Hands the workflow over once: the move empties playing_ad_, so a second call for the same show
// gets nullptr. Data with another id leaves it in place, since it belongs to someone else's
// advert.
WorkflowPtr Fullads::take_playing_ad(const zcore::Value& data) {
  if (!playing_ad_ || !data.is_table() || data["id"].string_or("") != playing_ad_->id())
    return nullptr;
  return std::move(playing_ad_);
}

Fullads& fullads() {
  static Fullads f;
  return f;
}

Fullads* running_fullads() {
  Provider* p = registry().service(FULLADS);
  // The comparison of addresses makes sure that the registered provider is this very object and
  // not another service set up for the same kind.
  return p == &fullads() && fullads().inited ? &fullads() : nullptr;
}

}  // namespace platform_services
