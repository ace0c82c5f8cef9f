/*
 * Simulates an app store with a catalogue, an account kept in a save file, and requests that end
 * after a delay. request() queues a job for each call that is not scripted; tick() runs the job's
 * callback when it is due, and the request's settle hook hands over the status. Callbacks change
 * the account, save it, and put result texts into the service's values, where cached() reads them.
 * The account is loaded once, on first use, and has to be loaded before it is changed or saved.
 * Two instances serve two service ids, and the wrapped bridge methods pick one by their first
 * argument.
 */
#include "platform/phone_bridge_store.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "lib/zcore/log.h"
#include "lib/zcore/persistence.h"
#include "lib/zcore/save_reader.h"
#include "platform/filesystem.h"
#include "platform/phone_bridge.h"

namespace platform::phone_bridge {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("phone_bridge_store");
  return l;
}

// As a due time this is not reached by the clock, so the job or payment waits until something else
// ends it.
constexpr double NEVER = std::numeric_limits<double>::infinity();

// Texts of the catalogue travel inside ';'-separated lines: neither separator may appear.
std::string field(std::string s) {
  // For example "Gems; big" becomes "Gems, big", so a reader splitting on ';' still finds the
  // right number of fields.
  std::replace(s.begin(), s.end(), ';', ',');
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// The time is printed without decimals or exponent, giving a line such as "gems;tok;100;false".
std::string purchase_line(const StoreStandIn::Purchase& p) {
  return fmt::sprintf("%s;%s;%.0f;%s", p.sku, p.token, p.time, p.ackd ? "true" : "false");
}

// An unknown word gives nullopt, which lets the configuration log it and the console answer with
// its usage text.
std::optional<StoreStandIn::Answer> answer_named(const std::string& name) {
  using A = StoreStandIn::Answer;
  if (name == "success") return A::success;
  if (name == "pending") return A::pending;
  if (name == "cancelled") return A::cancelled;
  if (name == "failed") return A::failed;
  if (name == "silent") return A::silent;
  return std::nullopt;
}

}  // namespace

// Amounts come in millionths: 1990000 with USD gives "$1.99". Yen have no decimals and are rounded
// first. Other codes follow the number, as in "1.99 CHF"; an empty code takes that path too and
// gives "1.99 USD" without the sign.
std::string format_currency(double micros, const std::string& code) {
  const double amount = micros / 1e6;
  if (code == "USD") return fmt::sprintf("$%.2f", amount);
  if (code == "EUR") return fmt::sprintf("\u20ac%.2f", amount);
  if (code == "GBP") return fmt::sprintf("\u00a3%.2f", amount);
  if (code == "JPY") return fmt::sprintf("\u00a5%.0f", std::round(amount));
  return fmt::sprintf("%.2f %s", amount, code.empty() ? std::string("USD") : code);
}

void StoreStandIn::reset() {
  catalogue_.clear();
  answers_.clear();
  default_answer_ = Answer::success;
  pending_after_ = 0;
  after_ = 0.5;
  // Each service id has its own file, so the two stores do not share purchases.
  account_file_ = srvid_ == SRVID ? "store_account.tbl" : "store_account_hwpms.tbl";
  // Makes the next use read the account file again, after configure() has had the chance to name
  // another one.
  loaded_ = false;
  owned_.clear();
  pending_.clear();
  history_.clear();
  settling_.clear();
  jobs_.clear();
  ticking_ = false;
  next_token_ = 1;
}

double StoreStandIn::now() const {
  return act_.now();
}

void StoreStandIn::configure(const zcore::Value& section) {
  const zcore::Value& cat = section["catalogue"];
  // Lists in these tables count from 1.
  for (int i = 1; cat.is_table() && i <= cat.length(); ++i) {
    const zcore::Value& row = cat[i];
    if (!row["sku"].is_string()) {
      log().error("device configuration: catalogue row %d has no sku; left out", i);
      continue;
    }
    // Only the sku is required: the title falls back to it, and an empty price text is worked out
    // from micros in add_item().
    add_item({row["sku"].as_string(), row["title"].string_or(row["sku"].as_string()),
              row["description"].string_or(""), row["price"].string_or(""),
              row["micros"].number_or(0), row["currency"].string_or("USD")});
  }
  if (const zcore::Value& answers = section["purchase"]; answers.is_table()) {
    answers.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
      std::optional<Answer> a = v.is_string() ? answer_named(v.as_string()) : std::nullopt;
      if (!k.is_string() || !a) {
        log().error(
            "device configuration: purchase answer %s = %s is not one of success, "
            "pending, cancelled, failed, silent",
            k.describe(), v.describe());
        return;
      }
      set_answer(k.as_string(), *a);
    });
  }
  if (section["pending_after"].is_number())
    pending_after_ = std::max(0.0, section["pending_after"].as_number());
  if (section["after"].is_number()) after_ = std::max(0.0, section["after"].as_number());
  // Has to be set before the first load_account(), which reads the file only once until the next
  // reset().
  if (section["account"].is_string()) account_file_ = section["account"].as_string();
}

// The sku is cleaned before it is compared, so two spellings that clean to the same text are one
// item. A repeated sku replaces the earlier item in place and keeps its position.
void StoreStandIn::add_item(Item it) {
  it.sku = field(it.sku);
  if (it.price.empty()) it.price = format_currency(it.micros, it.currency);
  for (Item& have : catalogue_)
    if (have.sku == it.sku) {
      have = std::move(it);
      return;
    }
  catalogue_.push_back(std::move(it));
}

void StoreStandIn::set_answer(const std::string& sku_or_all, Answer a) {
  // A general answer also drops those set for single skus: after gems = pending, setting all =
  // failed makes gems fail too.
  if (sku_or_all == "all" || sku_or_all == "default") {
    default_answer_ = a;
    answers_.clear();
    return;
  }
  for (auto& [sku, have] : answers_)
    if (sku == sku_or_all) {
      have = a;
      return;
    }
  answers_.emplace_back(sku_or_all, a);
}

// The pointer leads into the catalogue vector, so it must not be kept across add_item() or
// reset().
const StoreStandIn::Item* StoreStandIn::item(const std::string& sku) const {
  for (const Item& it : catalogue_)
    if (it.sku == sku) return &it;
  return nullptr;
}

StoreStandIn::Answer StoreStandIn::answer_for(const std::string& sku) const {
  for (const auto& [s, a] : answers_)
    if (s == sku) return a;
  return default_answer_;
}

// ---- the account

const std::vector<StoreStandIn::Purchase>& StoreStandIn::account() {
  load_account();
  return owned_;
}

void StoreStandIn::load_account() {
  if (loaded_) return;
  // Set before the file is read, so a missing or unreadable file is tried once and the account in
  // memory counts from then on.
  loaded_ = true;
  // The file of the save directory itself, never one of the same name among the game's files.
  const std::string real = fs::get_save_directory().empty() ? "" : fs::save_path(account_file_);
  // No file is the normal first run: the account stays empty and no error is logged.
  if (real.empty() || !fs::get_info(real)) return;
  std::string err;
  const std::optional<std::string> text = fs::read(real, &err);
  zcore::PersistenceReadResult r =
      text ? zcore::read_persistence_text(*text, nullptr) : zcore::PersistenceReadResult{};
  if (!r.ok || r.values.empty() || !r.values[0].is_table()) {
    log().error("store account %s cannot be read (%s); the store starts with an empty account",
                account_file_, text ? r.error : err);
    return;
  }
  const zcore::Value& acc = r.values[0];
  auto read = [](const zcore::Value& list, std::vector<Purchase>& out, bool pending) {
    for (int i = 1; list.is_table() && i <= list.length(); ++i) {
      const zcore::Value& row = list[i];
      // Purchases are consumed and acknowledged by token, so a row without one could not be
      // handled and is skipped.
      if (!row["sku"].is_string() || !row["token"].is_string()) continue;
      Purchase p{row["sku"].as_string(), row["token"].as_string(), row["time"].number_or(0),
                 row["ackd"].truthy(), pending};
      out.push_back(std::move(p));
    }
  };
  read(acc["owned"], owned_, false);
  read(acc["pending"], pending_, true);
  read(acc["history"], history_, false);
  next_token_ = std::max(1, acc["next_token"].int_or(1));
  // A payment left pending at the last run completes as a fresh one would.
  for (Purchase& p : pending_)
    if (pending_after_ > 0) p.completes_at = now() + pending_after_;
  // A consume or acknowledge the last run left behind ended on the phone meanwhile.
  const zcore::Value& taken = acc["settling"];
  // Has to follow the reading of the owned list, because apply_settle() searches it.
  int ended = 0;
  for (int i = 1; taken.is_table() && i <= taken.length(); ++i)
    if (taken[i]["token"].is_string()) {
      // A kind other than "ack", a missing one included, counts as a consume.
      apply_settle(taken[i]["token"].as_string(), taken[i]["kind"].string_or("") != "ack");
      ++ended;
    }
  // settling_ is not filled from the file, so saving now writes an empty list and the same entries
  // are not applied again at the next start.
  if (ended) {
    log().info("%d store request(s) of the last run ended while the game was away", ended);
    save_account();
  }
}

void StoreStandIn::save_account() {
  // Without a save directory the account lives in memory only.
  if (fs::get_save_directory().empty()) return;
  auto list = [](const std::vector<Purchase>& ps) {
    zcore::Value out = zcore::Value::table();
    for (const Purchase& p : ps)
      out.push(zcore::Value::map(
          {{"sku", p.sku}, {"token", p.token}, {"time", p.time}, {"ackd", p.ackd}}));
    return out;
  };
  // Open consumes and acknowledges are saved as well; load_account() applies them if the program
  // ends before they settle.
  zcore::Value taken = zcore::Value::table();
  for (const Settling& t : settling_)
    taken.push(zcore::Value::map({{"token", t.token}, {"kind", t.consume ? "consume" : "ack"}}));
  zcore::Value acc = zcore::Value::map({{"owned", list(owned_)},
                                        {"pending", list(pending_)},
                                        {"history", list(history_)},
                                        {"settling", taken},
                                        {"next_token", next_token_}});
  std::string err;
  if (!fs::write(account_file_, zcore::persistence::serialize_to_string(acc), &err))
    log().error("store account %s cannot be written: %s", account_file_, err);
}

// Callers save the account after taking a token, otherwise the raised counter would be lost with
// the run.
std::string StoreStandIn::new_token() {
  // Unique across restarts of this account: the counter is saved with it.
  return fmt::sprintf("desktop-token-%d-%d-%ld", srvid_, next_token_++, long(std::time(nullptr)));
}

// Two passes put the purchase with first_token in front and leave the rest in order: owned A, B, C
// with C's token gives C, A, B. An empty token keeps the stored order.
std::string StoreStandIn::owned_text(const std::string& first_token) const {
  std::string out;
  auto add = [&](const Purchase& p) { out += (out.empty() ? "" : "\n") + purchase_line(p); };
  for (const Purchase& p : owned_)
    if (!first_token.empty() && p.token == first_token) add(p);
  for (const Purchase& p : owned_)
    if (first_token.empty() || p.token != first_token) add(p);
  return out;
}

std::string StoreStandIn::history_text() const {
  std::string out;
  for (const Purchase& p : history_) out += (out.empty() ? "" : "\n") + purchase_line(p);
  return out;
}

// Stores a snapshot, so code that changes owned_ has to set "purchases" again. Without the service
// the call does nothing.
void StoreStandIn::set_value(const std::string& key, const std::string& text) {
  if (Service* s = act_.service(srvid_)) s->values[key] = text;
}

// Ticking first lets requests that are already due deliver their texts. nullopt means the key was
// not set; an empty text means it was set and there was nothing to list.
std::optional<std::string> StoreStandIn::cached(const std::string& key) {
  tick();
  Service* s = act_.service(srvid_);
  if (!s) return std::nullopt;
  auto it = s->values.find(key);
  if (it == s->values.end()) return std::nullopt;
  return it->second;
}

// ---- requests

int StoreStandIn::request(const std::string& method, std::function<int()> settle) {
  // Loading and ticking first means work that is already due changes the account before the new
  // request exists.
  load_account();
  tick();
  const bool scripted = act_.scripted(srvid_, method);
  const int rid = act_.create_request(srvid_, method);
  Request* r = act_.find_request(rid);
  if (!r || scripted) return rid;  // a scripted end wins (a consume that fails)
  r->outcome = Outcome{};
  r->outcome.after = after_;
  // The job's due time and the request's own delay describe the same moment: created at 10 with
  // after_ 0.5, both end at 10.5. Either side may get there first.
  jobs_.push_back({rid, r->created + after_, std::move(settle), std::nullopt});
  // Runs when the activity settles the request. If tick() has already run the job, its stored
  // status is used; otherwise the callback runs here. The job is then erased, so the callback runs
  // once.
  r->on_settle = [this](Request& req) {
    tick();
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
      if (it->rid != req.id) continue;
      // The game's clock may read the end a little before the device's own tick.
      req.outcome.status = it->status ? *it->status : it->settle();
      jobs_.erase(it);
      break;
    }
    // 22 is the status of a purchase whose payment is pending, so like 0 it is not a refusal and
    // gets no error text.
    if (req.outcome.status != 0 && req.outcome.status != 22 && req.outcome.error.empty())
      req.outcome.error = "the store refused the request";
  };
  return rid;
}

int StoreStandIn::settle_request(const std::string& method, const std::string& token,
                                 bool consume) {
  load_account();
  const bool scripted = act_.scripted(srvid_, method);
  const int rid = request(method, [this, token, consume] {
    // The open entry is removed and its effect applied before one save, so the file does not list
    // the token as still settling after its effect is in.
    auto it = std::find_if(settling_.begin(), settling_.end(),
                           [&](const Settling& t) { return t.token == token; });
    if (it != settling_.end()) settling_.erase(it);
    const int status = apply_settle(token, consume);
    save_account();
    return status;
  });
  // A scripted request has no job, so nothing would remove its entry from settling_ later. For the
  // others the entry is saved at once, so it survives a restart before the request ends.
  if (rid >= 0 && !scripted) {
    settling_.push_back({token, consume});
    save_account();
  }
  return rid;
}

// Does not save; both callers do that. An unknown token, such as one consumed before, changes
// nothing and returns NOT_OWNED. Acknowledging twice is allowed and returns 0 again. A consumed
// purchase stays in the history.
int StoreStandIn::apply_settle(const std::string& token, bool consume) {
  auto it = std::find_if(owned_.begin(), owned_.end(),
                         [&](const Purchase& p) { return p.token == token; });
  if (it == owned_.end()) return NOT_OWNED;
  if (consume)
    owned_.erase(it);
  else
    it->ackd = true;
  set_value("purchases", owned_text());
  return 0;
}

std::vector<std::string> StoreStandIn::settling() const {
  std::vector<std::string> out;
  for (const Settling& t : settling_) out.push_back(t.token);
  return out;
}

int StoreStandIn::sync_products(const std::string& skus) {
  return request("createRequestSyncProducts", [this, skus] {
    std::string out;
    size_t at = 0;
    // The bound includes the end of the text, so the last sku is read as well. For "gems,nosuch"
    // the pieces start at 0 and 5, then at becomes 12, past the length of 11, and the loop stops.
    // Unknown and empty skus are left out without an error.
    while (at <= skus.size()) {
      size_t comma = skus.find(',', at);
      if (comma == std::string::npos) comma = skus.size();
      if (const Item* it = item(skus.substr(at, comma - at)))
        out += (out.empty() ? "" : "\n") + fmt::sprintf("%s;%s;%s;%s;%.0f;%s", it->sku,
                                                        field(it->title), field(it->description),
                                                        field(it->price), it->micros,
                                                        field(it->currency));
      at = comma + 1;
    }
    // Replaces the earlier text: products from a previous sync that were not asked for again are
    // gone.
    set_value("products", out);
    return 0;
  });
}

int StoreStandIn::query_purchases() {
  return request("createRequestQueryPurchases", [this] {
    // Moves payments that are due into owned_ before the list is made. When tick() itself is
    // running this job, the call returns at once, as the payments were handled first.
    tick();
    set_value("purchases", owned_text());
    return 0;
  });
}

int StoreStandIn::query_purchase_history() {
  return request("createRequestQueryPurchaseHistory", [this] {
    set_value("purchase_history", history_text());
    return 0;
  });
}

int StoreStandIn::purchase(const std::string& sku) {
  // The answer is fixed when the purchase starts; changing it later does not affect a request
  // under way.
  const Answer answer = answer_for(sku);
  const int rid = request("createRequestPurchaseProduct", [this, sku, answer] {
    if (!item(sku)) return UNKNOWN_SKU;
    switch (answer) {
      case Answer::cancelled:
        return CANCELLED;
      case Answer::failed:
        return FAILED;
      case Answer::silent:
        return 1;  // never settles (see below)
      // The purchase waits in pending_ and enters owned_ and the history only when it is paid.
      // With pending_after_ 30 at clock 100 it completes at 130; with 0 it waits for
      // complete_pending().
      case Answer::pending: {
        Purchase p{sku,   new_token(), double(std::time(nullptr)),
                   false, true,        pending_after_ > 0 ? now() + pending_after_ : NEVER};
        pending_.push_back(p);
        save_account();
        return 22;
      }
      case Answer::success:
        break;
    }
    Purchase p{sku, new_token(), double(std::time(nullptr))};
    owned_.push_back(p);
    history_.push_back(p);
    save_account();
    // The new purchase was added at the end, so its token is passed to list it first.
    set_value("purchases", owned_text(p.token));
    return 0;
  });
  // Both times are moved, because the request's delay and the job's due time could each end it.
  // This has to follow request(), which sets them from after_.
  if (answer == Answer::silent) {
    if (Request* r = act_.find_request(rid)) r->outcome.after = NEVER;
    for (Job& j : jobs_)
      if (j.rid == rid) j.due = NEVER;
  }
  return rid;
}

int StoreStandIn::consume(const std::string& token) {
  return settle_request("createRequestConsumeProduct", token, true);
}

int StoreStandIn::acknowledge(const std::string& token) {
  return settle_request("createRequestAcknowledgeProduct", token, false);
}

// ---- the device's side

void StoreStandIn::buy_outside(const std::string& sku) {
  // The rows of the file are appended to the lists, and saving writes the whole account. Changing
  // or saving before loading would therefore disturb the order or write over what the file holds.
  load_account();
  Purchase p{sku, new_token(), double(std::time(nullptr))};
  owned_.push_back(p);
  history_.push_back(p);
  save_account();
  set_value("purchases", owned_text());
  log().info("a purchase of %s made outside the game", sku);
}

// Completes payments without waiting for their time. An empty sku means all of them; with gems and
// gold pending, "gems" completes one and returns 1.
int StoreStandIn::complete_pending(const std::string& sku) {
  load_account();
  int done = 0;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (!sku.empty() && it->sku != sku) {
      ++it;
      continue;
    }
    Purchase p = *it;
    p.pending = false;
    p.completes_at = NEVER;
    owned_.push_back(p);
    history_.push_back(p);
    it = pending_.erase(it);
    ++done;
  }
  if (done) {
    save_account();
    set_value("purchases", owned_text());
    log().info("%d pending payment(s) completed", done);
  }
  return done;
}

void StoreStandIn::tick() {
  // A request's end may look at the account again (a purchase query lists what is owned).
  if (!active() || ticking_) return;
  ticking_ = true;
  load_account();
  const double t = now();
  // Payments are handled before jobs, so a purchase query that ends in the same tick already lists
  // a payment that has just completed.
  std::vector<std::string> due;
  for (const Purchase& p : pending_)
    if (p.completes_at <= t) due.push_back(p.token);
  if (!due.empty()) {
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (std::find(due.begin(), due.end(), it->token) == due.end()) {
        ++it;
        continue;
      }
      Purchase p = *it;
      p.pending = false;
      owned_.push_back(p);
      history_.push_back(p);
      it = pending_.erase(it);
    }
    save_account();
    set_value("purchases", owned_text());
  }
  // A finished job stays in the list with its status until the settle hook collects it, and the
  // status test keeps it from running twice. Indexing afresh after the callback does not rely on
  // references into the vector.
  for (size_t i = 0; i < jobs_.size(); ++i)
    if (!jobs_[i].status && jobs_[i].due <= t) {
      const int status = jobs_[i].settle();
      jobs_[i].status = status;
    }
  ticking_ = false;
}

std::string StoreStandIn::command(const std::vector<std::string>& a) {
  const std::string usage =
      "usage: activity store [hwpms] [catalogue | account | outcome SKU|all "
      "success|pending|cancelled|failed|silent | complete [SKU] | outside SKU]";
  if (a.empty() || a[0] == "account") {
    // Lists the account without a tick, so a payment that has just become due still shows as
    // pending until the next one.
    load_account();
    std::string out = fmt::sprintf("store account: %d owned, %d pending", int(owned_.size()),
                                   int(pending_.size()));
    // The console logs its answers: a purchase shows by its sku, never by its token.
    for (const Purchase& p : owned_)
      out += fmt::sprintf("; %s%s", p.sku, p.ackd ? " acknowledged" : "");
    for (const Purchase& p : pending_) out += fmt::sprintf("; %s pending", p.sku);
    return out;
  }
  if (a[0] == "catalogue") {
    std::string out = fmt::sprintf("store catalogue: %d items", int(catalogue_.size()));
    for (const Item& it : catalogue_) out += fmt::sprintf("; %s %s", it.sku, it.price);
    return out;
  }
  // The sku is not checked against the catalogue; only the answer word is.
  if (a[0] == "outcome" && a.size() == 3) {
    std::optional<Answer> ans = answer_named(a[2]);
    if (!ans) return usage;
    set_answer(a[1], *ans);
    return "ok";
  }
  if (a[0] == "complete" && a.size() <= 2) {
    const int n = complete_pending(a.size() == 2 ? a[1] : "");
    return fmt::sprintf("%d completed", n);
  }
  if (a[0] == "outside" && a.size() == 2) {
    if (!item(a[1])) return "no item " + a[1] + " in the catalogue";
    buy_outside(a[1]);
    return "ok";
  }
  return usage;
}

// Advances both stores, so payments and requests move on even when the game asks for nothing. An
// inactive store returns at once.
void device_frame() {
  desktop().store().tick();
  desktop().store(StoreStandIn::SECOND_SRVID).tick();
}

// ---- the desktop activity's store methods

void DesktopActivity::define_store_methods() {
  auto def = [this](const char* name, std::string_view args, std::string_view ret, Method m) {
    define(name, signature(args, ret), std::move(m));
  };
  auto text = [](const Args& a, size_t i) -> std::string {
    if (i < a.size())
      if (const std::string* v = std::get_if<std::string>(&a[i])) return *v;
    return "";
  };
  auto srvid = [](const Args& a) {
    if (!a.empty())
      if (const int* v = std::get_if<int>(&a[0])) return *v;
    return 0;
  };
  // Each method falls back to the plain offline service when the store has no catalogue or
  // the call is for another service.
  auto wrap = [this, def, srvid](const char* name, std::string_view args, std::string_view ret,
                                 std::function<Arg(StoreStandIn&, const Args&)> store_fn) {
    const std::string sig = signature(args, ret);
    // The plain method is looked up and copied before def() registers the new one under the same
    // name and signature. The plain methods therefore have to be defined earlier; otherwise the
    // fallback is empty and the call returns Null.
    const Method* plain = method(name, sig);
    Method fallback = plain ? *plain : Method{};
    def(name, args, ret,
        [this, srvid, store_fn = std::move(store_fn), fallback](const Args& a) -> Arg {
          // The store is chosen and tested on each call, not at definition, so a store that gets
          // its catalogue later is used from then on.
          StoreStandIn* st = srvid(a) == StoreStandIn::SRVID          ? store_.get()
                             : srvid(a) == StoreStandIn::SECOND_SRVID ? second_store_.get()
                                                                      : nullptr;
          if (st && st->active()) return store_fn(*st, a);
          return fallback ? fallback(a) : Arg(Null{});
        });
  };
  auto cached = [](const char* key) {
    return [key = std::string(key)](StoreStandIn& st, const Args&) -> Arg {
      std::optional<std::string> v = st.cached(key);
      if (!v) return Null{};
      return *v;
    };
  };
  wrap("getCachedProducts", "I", "S", cached("products"));
  wrap("getCachedPurchases", "I", "S", cached("purchases"));
  wrap("getCachedPurchaseHistory", "I", "S", cached("purchase_history"));
  // Reads the same stored text as getCachedPurchases and starts no request, so it shows the list
  // as of its last update.
  wrap("queryPurchases", "I", "S", cached("purchases"));
  wrap("createRequestQueryPurchases", "I", "I",
       [](StoreStandIn& st, const Args&) -> Arg { return st.query_purchases(); });
  wrap("createRequestQueryPurchaseHistory", "I", "I",
       [](StoreStandIn& st, const Args&) -> Arg { return st.query_purchase_history(); });
  wrap("createRequestSyncProducts", "IS", "I",
       [text](StoreStandIn& st, const Args& a) -> Arg { return st.sync_products(text(a, 1)); });
  wrap("createRequestPurchaseProduct", "IS", "I",
       [text](StoreStandIn& st, const Args& a) -> Arg { return st.purchase(text(a, 1)); });
  wrap("createRequestConsumeProduct", "IS", "I",
       [text](StoreStandIn& st, const Args& a) -> Arg { return st.consume(text(a, 1)); });
  wrap("createRequestAcknowledgeProduct", "IS", "I",
       [text](StoreStandIn& st, const Args& a) -> Arg { return st.acknowledge(text(a, 1)); });
  // Defined without the wrapper because its arguments name no service, so it works without a
  // catalogue too. A missing amount reads as 0 and a missing or empty code as USD, which gives
  // "$0.00".
  def("getFormattedCurrency", "DS", "S", [](const Args& a) -> Arg {
    double micros = 0;
    if (!a.empty())
      if (const double* v = std::get_if<double>(&a[0])) micros = *v;
    std::string code = "USD";
    if (a.size() > 1)
      if (const std::string* v = std::get_if<std::string>(&a[1]); v && !v->empty()) code = *v;
    return format_currency(micros, code);
  });
}

}  // namespace platform::phone_bridge
