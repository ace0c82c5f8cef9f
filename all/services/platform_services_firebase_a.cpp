/*
 * Turns the game's signals into analytics events and passes crash-report calls to the bridge. The
 * init that starts the service subscribes the handlers, which send their events through log_event,
 * and shutdown removes them by the handles kept in handlers_. log_event also keeps battle_seen_ up
 * to date, from which battle_hud_shown decides between nil and a boolean.
 */
#include "all/services/platform_services_firebase_a.h"

#include <functional>

#include "all-phone/jni_android.h"
#include "all/game.h"
#include "all/signals.h"
#include "all/store.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return logger();
}

// Without a store the level is nil, and the event is still sent.
zcore::Value level_of(const Store* s) {
  return s ? zcore::Value(s->level_idx) : zcore::Value();
}

// The challenge code of a challenge battle; nullopt outside challenges.
std::optional<zcore::Value> challenge_of(const Store* s) {
  if (!s || !s->level_challenge) return std::nullopt;
  return zcore::Value(s->level_challenge->acid);
}

}  // namespace

std::string event_value_text(const zcore::Value& value) {
  if (value.is_string()) return value.as_string();
  return value.describe();
}

Analytics::Analytics() {
  SRV_ID = ID;
  SRV_DISPLAY_NAME = "Firebase Analytics";
  update_interval = 3;
  can_be_paused = true;
}

bool Analytics::init(const std::string& kind, const zcore::Value& params) {
  // Runs ahead of the start, so crash collection is switched on even when the analytics service
  // then fails to start. Adding a kind to a started provider does not repeat it.
  if (!inited && !params["disable_crashlytics"].truthy())
    jni_android::crashlytics_set_collection(true);
  // Read before start_phone_service, which sets inited; read afterwards, it would be true and the
  // handlers would not be registered. The test also keeps a second kind from subscribing them
  // again, which would send each event twice.
  const bool was_started = inited;
  std::unique_ptr<PendingRequests> no_queue;
  if (!start_phone_service(*this, kind, no_queue, native_init_failure(kind).c_str())) return false;
  if (!was_started) register_handlers();
  return true;
}

void Analytics::shutdown(const std::string&) {
  // The handlers capture this provider, and the emptied list lets a later init subscribe them
  // afresh.
  for (signals::Handle h : handlers_) signals::remove(h);
  handlers_.clear();
  battle_seen_ = false;
  inited = false;
}

zcore::Value Analytics::battle_hud_shown() {
  // Stays true once a battle was seen, until shutdown. The answer is nil before the first battle,
  // false on a screen after it, and true while a battle has its game_gui.
  battle_seen_ = battle_seen_ || game != nullptr;
  if (!battle_seen_) return {};
  return zcore::Value(game != nullptr && game->game_gui != nullptr);
}

void Analytics::register_handlers() {
  auto add = [&](const auto& sig, auto fn) {
    log().debug("registering signal %s", std::string(sig.name));
    handlers_.push_back(signals::register_handler(sig, std::move(fn)));
  };
  add(SGN_GAME_START, [this](Store* s) {
    log_event("vh_game_init", "level", level_of(s));
    // A challenge battle sends both events, first the level under vh_game_init, then the challenge
    // code under vh_ch_init; defeat and victory do the same.
    if (auto acid = challenge_of(s)) log_event("vh_ch_init", "acid", *acid);
  });
  add(SGN_GAME_DEFEAT, [this](Store* s) {
    log_event("vh_game_defeat", "level", level_of(s));
    // Comes on top of vh_game_defeat, so a lost battle that had been restarted counts under both
    // names.
    if (s && s->restarted) log_event("vh_game_defeat_multiple", "level", level_of(s));
    if (auto acid = challenge_of(s)) log_event("vh_ch_defeat", "acid", *acid);
  });
  add(SGN_GAME_VICTORY, [this](Store* s) {
    log_event("vh_game_victory", "level", level_of(s));
    if (auto acid = challenge_of(s)) log_event("vh_ch_victory", "acid", *acid);
  });
  add(SGN_GOT_ACHIEVEMENT,
      [this](const std::string& id) { log_event("vh_got_achievement", "id", id); });
  // The store's, the adverts' and the offers' signals are read by position: a sender may leave
  // out what it has not (a currency, the restored flag).
  auto add_by_position = [&](const auto& sig, std::function<void(const signals::Args&)> fn) {
    log().debug("registering signal %s", std::string(sig.name));
    handlers_.push_back(signals::register_by_name(sig.name, std::move(fn)));
  };
  add_by_position(SGN_MARKETING_OFFER_SHOWN,
                  [this](const signals::Args& a) { log_event("vh_offer_shown", "name", a[0]); });
  add_by_position(SGN_MARKETING_OFFER_ICON_TOUCHED, [this](const signals::Args& a) {
    log_event("vh_offer_icon_touched", "name", a[0]);
  });
  // (kind, success, product id, currency, restored)
  add_by_position(SGN_PS_PURCHASE_PRODUCT_FINISHED, [this](const signals::Args& a) {
    // The restored flag lets a purchase through even when success is false. A restore sends its
    // one event and returns, so it adds nothing to the purchase events below.
    const bool ok = a[1].truthy(), restored = a[4].truthy();
    // A failed or cancelled purchase is no purchase.
    if (!ok && !restored) return;
    const zcore::Value& pid = a[2];
    if (restored) {
      log_event("vh_purchase_restore", "prod_id", pid);
      return;
    }
    const std::string currency = a[3].string_or("");
    // With currency "EUR", product "gem_1" bought in a battle sends vh_purchase_EUR,
    // vh_purchase_product_gem and vh_purchase_in_game, each with prod_id. Without a currency the
    // first is plain vh_purchase.
    log_event(currency.empty() ? std::string("vh_purchase") : "vh_purchase_" + currency, "prod_id",
              pid);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (pid.string_or("").rfind("gem_", 0) == 0)
      log_event("vh_purchase_product_gem", "prod_id", pid);
    if (battle_hud_shown().truthy()) log_event("vh_purchase_in_game", "prod_id", pid);
  });
  // (kind, product id)
  add_by_position(SGN_PS_PREMIUM_UNLOCKED, [this](const signals::Args& a) {
    // The product id becomes part of the event's name, which is why no key or value goes with it.
    log_event("premium_unlock_" + event_value_text(a[1]));
  });
  // (kind, success, data, status)
  add_by_position(SGN_PS_AD_SHOW_VIDEO_FINISHED, [this](const signals::Args& a) {
    if (a[1].truthy()) log_event("vh_ad_rewarded", "shown_in_game", battle_hud_shown());
  });
}

void Analytics::log_event(const std::string& name, const std::optional<std::string>& key,
                          const zcore::Value& value) {
  // Called for its side effect on battle_seen_; the result is not needed. battle_seen_ changes
  // only when this runs, so a battle in which no event is sent goes unnoticed.
  battle_hud_shown();  // notes a battle screen standing now
  jni_android::log_analytics_event(SRV_ID, name, key, event_value_text(value));
}

void Analytics::log_and_crash(const std::string& message) {
  jni_android::crashlytics_log_and_crash(message);
}

void Analytics::set_crash_collection(bool on) {
  jni_android::crashlytics_set_collection(on);
}

Analytics& analytics() {
  static Analytics a;
  return a;
}

Analytics* running_analytics() {
  Provider* p = registry().service("analytics");
  // The kind may be missing or served by another provider, and ours stays listed after a shutdown,
  // hence both tests.
  if (p != &analytics() || !p->inited) return nullptr;
  return &analytics();
}

}  // namespace platform_services
