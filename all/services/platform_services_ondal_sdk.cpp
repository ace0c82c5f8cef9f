/*
 * Presents one SDK, reached through the jni_android bridge, as a provider for sign-in, channel,
 * adverts and analytics. Sign-in, quitting and adverts share a path: the bridge creates a request
 * and returns its id, negative on failure, and the id goes into prq_ with a callback that acts on
 * the final status. init hands over the params, starts the SDK and then subscribes to game
 * signals, which become analytics events until shutdown removes the handlers. Apart from that,
 * late_update polls for a quit asked for by the SDK itself.
 */
#include "all/services/platform_services_ondal_sdk.h"

#include "all-phone/jni_android.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/store.h"
#include "platform/event.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_ondal_sdk");
  return l;
}

// A value as the SDK receives it: texts as they are, numbers in decimal, nil as "nil".
std::string value_text(const zcore::Value& v) {
  if (v.is_string()) return v.as_string();
  return v.describe();
}

// A signal may come without a store. The event is then still sent, with the level "nil".
std::string level_of(const Store* s) {
  return s ? std::to_string(s->level_idx) : std::string("nil");
}

// A dump of a request record for the error lines.
std::string dump(const RequestItem& item) {
  return zcore::format_values(
      "{id=%s, kind=%s, ts=%s}",
      {zcore::Value(item.id), zcore::Value(item.kind), zcore::Value(item.ts)});
}

// Nil, not an empty text, when the bridge has no message for the request.
zcore::Value error_text(int rid) {
  std::optional<std::string> e = jni_android::get_request_error_message(rid);
  return e ? zcore::Value(*e) : zcore::Value();
}

}  // namespace

OndalSdk::OndalSdk() {
  log();  // the logger exists from the start, so its level can be set before its first line
  SRV_ID = ID;
  SRV_DISPLAY_NAME = "Ondal SDK";
  update_interval = 3;
  can_be_paused = true;
  has_late_update = true;
  // Posts a quit event instead of ending the program inside the request callback that calls this.
  quit_fn = [] { platform::event::push_quit(); };
}

bool OndalSdk::init(const std::string& kind, const zcore::Value& params) {
  // The SDK is started once for all kinds. The params of a later init are neither checked nor
  // sent.
  if (inited) {
    log().debug("service %s already inited", kind);
    add_name(kind);
    return true;
  }
  if (!params.is_table() || !params["ondal_appkey"].is_string()) {
    log().error("%s requires params.ondal_appkey", kind);
    return false;
  }
  // The params go over before init_service, so the SDK has them when it starts. Keys that are not
  // texts are skipped, and a number such as 5 arrives as "5".
  params.as_table()->for_each([](const zcore::Value& k, const zcore::Value& v) {
    if (k.is_string()) jni_android::set_service_param(k.as_string(), value_text(v));
  });
  // Only an answer of 1 is a success; no answer counts as 0. On failure no handler is registered
  // and inited stays false, so init can be tried again.
  if (jni_android::init_service(SRV_ID).value_or(0) != 1) {
    log().error("%s init failed", kind);
    return false;
  }
  // Each start gets a new list. shutdown leaves the old one in place, and it is destroyed here.
  prq_ = new_prq();
  register_handlers();
  inited = true;
  add_name(kind);
  return true;
}

void OndalSdk::register_handlers() {
  // Handlers registered twice would send each event twice. shutdown empties the list, which lets
  // the next init register them again.
  if (!signal_handlers_.empty()) return;
  auto add = [&](const auto& sig, auto fn) {
    log().debug("registering signal %s", std::string(sig.name));
    signal_handlers_.push_back(signals::register_handler(sig, std::move(fn)));
  };
  add(SGN_GAME_START, [this](Store* s) { log_event("vh_game_init", "level", level_of(s)); });
  add(SGN_GAME_DEFEAT, [this](Store* s) {
    // A defeat after a restart sends two events, the plain one and the "multiple" one, so the
    // plain one counts all defeats.
    log_event("vh_game_defeat", "level", level_of(s));
    if (s && s->restarted) log_event("vh_game_defeat_multiple", "level", level_of(s));
  });
  add(SGN_GAME_VICTORY, [this](Store* s) { log_event("vh_game_victory", "level", level_of(s)); });
  add(SGN_GOT_ACHIEVEMENT,
      [this](const std::string& id) { log_event("vh_got_achievement", "id", id); });
  // The offers' and the store's signals are read by position: a sender may leave out what it
  // has not (an offer name, a currency, the restored flag).
  auto add_by_position = [&](const auto& sig, std::function<void(const signals::Args&)> fn) {
    log().debug("registering signal %s", std::string(sig.name));
    signal_handlers_.push_back(signals::register_by_name(sig.name, std::move(fn)));
  };
  add_by_position(SGN_MARKETING_OFFER_SHOWN,
                  [this](const signals::Args& a) { log_event("vh_offer_shown", "name", a[0]); });
  add_by_position(SGN_MARKETING_OFFER_ICON_TOUCHED, [this](const signals::Args& a) {
    log_event("vh_offer_icon_touched", "name", a[0]);
  });
  // (kind, success, product id, currency, restored): a failed or cancelled purchase is no
  // purchase, so it sends nothing.
  add_by_position(SGN_PS_PURCHASE_PRODUCT_FINISHED, [this](const signals::Args& a) {
    // Restored takes precedence: a purchase that is both successful and restored sends only the
    // restore event.
    const bool ok = a[1].truthy(), restored = a[4].truthy();
    if (!ok && !restored) return;
    if (restored) {
      log_event("vh_purchase_restore", "prod_id", a[2]);
      return;
    }
    // The currency becomes part of the event's name: "USD" gives "vh_purchase_USD", and no
    // currency gives "vh_purchase".
    const std::string currency = a[3].string_or("");
    log_event(currency.empty() ? std::string("vh_purchase") : "vh_purchase_" + currency, "prod_id",
              a[2]);
  });
  // Calls the bridge directly because log_event would send a missing value as the text "nil".
  add_by_position(SGN_PS_PREMIUM_UNLOCKED, [this](const signals::Args& a) {
    // No key and no value: the unlock is the event.
    jni_android::log_analytics_event(SRV_ID, "premium_unlock_" + value_text(a[1]), std::string(),
                                     std::string());
  });
}

// The kind is ignored: stopping one kind stops the provider for all of them, as they share inited
// and the handlers.
void OndalSdk::shutdown(const std::string&) {
  if (inited)
    for (signals::Handle h : signal_handlers_) signals::remove(h);
  signal_handlers_.clear();
  inited = false;
}

int OndalSdk::get_request_status(int rid) {
  const int result = jni_android::get_request_status(rid);
  log().paranoid("get_request_status service:%s rid:%s result:%s", ID, rid, result);
  return result;
}

// An id that is not in the list never reaches the bridge. A known one leaves the list first, so
// the list does not keep an id the SDK has already deleted.
void OndalSdk::cancel_request(int rid) {
  log().debug("cancelling request %s", rid);
  if (!prq_ || !prq_->contains(rid)) {
    log().paranoid("cancel_request service:%s rid:%s not found", ID, rid);
    return;
  }
  prq_->remove(rid);
  jni_android::delete_request(rid);
}

void OndalSdk::late_update(double) {
  // Once a text has come, the polling ends, which is why the signal goes out once. Nothing here
  // resets the flag, not even shutdown.
  if (quit_requested) return;
  std::optional<std::string> text = jni_android::check_quit_game_status(SRV_ID);
  if (!text || text->empty()) return;
  // Both fields are set before the signal, so its handlers can already read them.
  quit_requested = true;
  quit_message = *text;
  signals::emit(SGN_PS_CHANNEL_QUIT_REQUESTED, std::string("channel"), *text);
}

// ---- auth

bool OndalSdk::is_auth() {
  // A missing status counts as not signed in.
  return jni_android::get_service_status(SRV_ID).value_or(0) == 1;
}

// Returns the request id, or nullopt when the bridge refuses; in that case neither the started nor
// the finished signal is sent.
std::optional<int> OndalSdk::auth() {
  log().debug("starting ondal_sdk auth...");
  const int rid = jni_android::create_request_do_signin(SRV_ID);
  if (rid < 0) {
    log().error("error creating request to auth with ondalsdk, error:%s", rid);
    return std::nullopt;
  }
  log().debug("queued auth request id %s", rid);
  // The list is made in init, but this method does not require init to have run, so it makes one
  // if needed. quit_game and show_video_ad do the same.
  if (!prq_) prq_ = new_prq();
  prq_->add(
      rid, "auth",
      [](int status, RequestItem& item) {
        const bool ok = status == REQ_OK;
        // The request still exists on the SDK's side while its callback runs.
        const zcore::Value error = error_text(item.id);
        if (!ok) log().error("ondal_sdk request error: %s", dump(item));
        signals::emit(SGN_PS_AUTH_FINISHED, std::string("auth"), ok, status, error);
      },
      TIMEOUT);
  signals::emit(SGN_PS_AUTH_STARTED, std::string("auth"));
  return rid;
}

void OndalSdk::deauth() {
  jni_android::do_signout(SRV_ID);
}

// ---- channel

bool OndalSdk::has_more_games() {
  return jni_android::has_more_games(SRV_ID);
}

void OndalSdk::show_more_games() {
  jni_android::show_more_games(SRV_ID);
}

bool OndalSdk::should_hide_quit_prompt() {
  return jni_android::should_hide_quit_prompt(SRV_ID);
}

// Here the game asks and the SDK decides, the reverse of late_update. REQ_OK means the SDK agrees;
// with any other status the game goes on. The outcome is not signalled.
std::optional<int> OndalSdk::quit_game() {
  // Info, not error: asking the SDK is part of a normal run.
  log().info("requesting quit game...");
  const int rid = jni_android::create_request_quit_game(SRV_ID);
  if (rid < 0) {
    log().error("error creating request to quit game in ondalsdk. error:%s", rid);
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  prq_->add(
      rid, "quit_game",
      [this](int status, RequestItem&) {
        if (status == REQ_OK) {
          log().info("quitting game!");
          // quit_fn can be replaced from outside, and calling an empty std::function throws.
          if (quit_fn) quit_fn();
        } else {
          log().debug("not quitting game!");
        }
      },
      TIMEOUT);
  return rid;
}

void OndalSdk::open_url(const std::optional<std::string>& url) {
  if (url) jni_android::open_channel_url(SRV_ID, *url);
}

std::optional<std::string> OndalSdk::get_pp_url() {
  return jni_android::get_channel_url(SRV_ID, "pp");
}

std::optional<std::string> OndalSdk::get_tos_url() {
  return jni_android::get_channel_url(SRV_ID, "tos");
}

void OndalSdk::debug_set_quit_game_status(const std::string& msg) {
  jni_android::debug_set_quit_game_status(SRV_ID, msg);
}

// ---- ads

std::optional<std::string> OndalSdk::get_provider_with_video_ad() {
  return get_provider_with_video_ad("rewarded");
}

// The style is passed on as it is; only show_video_ad turns an empty one into "rewarded".
std::optional<std::string> OndalSdk::get_provider_with_video_ad(const std::string& style) {
  if (jni_android::has_video_ad(SRV_ID, style)) return std::string("ondal_sdk");
  return std::nullopt;
}

// The provider name is not used, since this class shows only its own SDK's adverts. The callback
// keeps a copy of data, because it runs long after the caller has returned.
std::optional<int> OndalSdk::show_video_ad(const std::string&, const zcore::Value& data,
                                           const std::string& shown_style) {
  const std::string style = shown_style.empty() ? std::string("rewarded") : shown_style;
  // Both failure exits come before the sound is paused, so they have nothing to undo.
  if (!jni_android::has_video_ad(SRV_ID, style)) {
    log().error("ondal_sdk has no video of style %s", style);
    return std::nullopt;
  }
  const int rid = jni_android::create_request_show_video_ad(SRV_ID, style);
  if (rid < 0) {
    log().error("error creating request to show video ad from ondalsdk. error:%s", rid);
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  RequestItem& item = prq_->add(
      rid, "show_ad",
      [data](int status, RequestItem& it) {
        const bool ok = status == REQ_OK;
        const zcore::Value error = error_text(it.id);
        // Rewards are given only on REQ_OK, and before the finished signal, so its listeners find
        // them already delivered.
        if (ok && data.is_table())
          deliver_rewards(data["rewards"]);
        else
          log().error("ondal_sdk show ad error: %s req:%s", error.describe(), dump(it));
        // Undoes the pause after success and failure alike, and before the signal, so listeners
        // can play sounds.
        sound_db.resume();
        signals::emit(SGN_PS_AD_SHOW_VIDEO_FINISHED, std::string("ads"), ok, data, status);
      },
      TIMEOUT);
  // An advert that never ends must not leave the game silent.
  item.on_drop = [](DropReason, RequestItem&) { sound_db.resume(); };
  // Paused only once the callback and on_drop are both in place, as these are what resume the
  // sound.
  sound_db.pause();
  signals::emit(SGN_PS_AD_SHOW_VIDEO_STARTED, std::string("ads"));
  return rid;
}

// ---- analytics

void OndalSdk::log_event(const std::string& name, const std::optional<std::string>& key,
                         const zcore::Value& value) {
  // A number such as 7 is sent as "7" and a value left out as "nil", while a missing key stays
  // missing.
  jni_android::log_analytics_event(SRV_ID, name, key, value_text(value));
}

OndalSdk& ondal_sdk() {
  static OndalSdk s;
  return s;
}

// Kinds can be served by different providers, so the answer depends on the kind asked for.
// Comparing addresses first also covers a kind without a provider.
OndalSdk* running_ondal_sdk(const std::string& kind) {
  Provider* p = registry().service(kind);
  if (p != &ondal_sdk() || !p->inited) return nullptr;
  return &ondal_sdk();
}

}  // namespace platform_services
