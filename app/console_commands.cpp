#include "app/console_commands.h"

#include <cstdlib>

#include "all-phone/hud/game_gui.h"
#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/director.h"
#include "all/editor/debug_tools.h"
#include "all/game.h"
#include "all/game_debug.h"
#include "all/i18n.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_news_qn_https.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/services.h"
#include "all/shell.h"
#include "all/signals.h"
#include "all/storage.h"
#include "lib/zcore/log.h"
#include "lib/zframe/image_db.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/event.h"
#include "platform/frame_rate.h"
#include "platform/graphics.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_ads.h"
#include "platform/phone_bridge_store.h"

namespace console_commands {

namespace {

// Reads a whole decimal int and writes `out` only on success, so a caller's value survives a
// refusal. "-5" gives -5; "12a" is refused because parsing stops at the "a". The empty check is
// needed since strtol reads an empty text as 0 with nothing left over. The range is tested while
// the number is still a long, before the cast could cut it.
bool read_int(const std::string& s, int& out) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v < INT32_MIN || v > INT32_MAX) return false;
  out = int(v);
  return true;
}

// The desktop activity's state, changed as a device would change: a service refusing to start,
// its status, a cached value, how its requests end, a deep link arriving.
std::string activity_command(const std::vector<std::string>& a) {
  namespace pb = platform::phone_bridge;
  // A reference to the one shared activity: what is changed here is what the `ps` command
  // describes afterwards.
  pb::DesktopActivity& act = pb::desktop();
  const std::string usage =
      "usage: activity [reset | store [hwpms] ... | ads ... | link URL | refuse NAME | start NAME | "
      "status NAME N | value NAME KEY [TEXT] | outcome NAME METHOD|default STATUS [SECONDS "
      "[ERROR...]] | signin NAME STATUS [SECONDS]]";
  if (a.empty()) {
    std::string out;
    for (const std::string& l : act.describe()) out += (out.empty() ? "" : "; ") + l;
    return out.empty() ? std::string("no service asked for yet") : out;
  }
  // The verbs down to `link` act on the activity as a whole and come first, because their second
  // word is not a service's name and would fail the lookup below.
  const std::string& verb = a[0];
  if (verb == "reset") {
    act.reset();
    return "ok";
  }
  // The stores' accounts and answers (the second store's after "hwpms"), and the advert
  // networks' videos.
  if (verb == "store") {
    // "store hwpms ..." drops two words before handing the rest on, plain "store ..." drops one.
    // The size test also keeps begin() + 2 within the vector.
    if (a.size() >= 2 && a[1] == "hwpms")
      return act.store(pb::StoreStandIn::SECOND_SRVID).command({a.begin() + 2, a.end()});
    return act.store().command({a.begin() + 1, a.end()});
  }
  if (verb == "ads") return act.adverts().command({a.begin() + 1, a.end()});
  if (verb == "link" && a.size() == 2) {
    act.open_deep_link(90, a[1]);
    return "ok";
  }
  // From here on the second word must name a service. An unknown one is answered with the list of
  // names before the verb is looked at, so "foo bar" complains about bar, not foo. With no second
  // word `s` stays null, and the branches below are kept from using it by their size tests.
  pb::Service* s = a.size() >= 2 ? act.service(a[1]) : nullptr;
  if (a.size() >= 2 && !s) {
    std::string names;
    for (const auto& [id, n] : pb::service_names()) names += " " + n;
    return "no service " + a[1] + " (services:" + names + ")";
  }
  int n = 0;
  // Both verbs write the same flag: `refuse` sets it and `start` clears it. Neither starts or
  // stops the service by itself.
  if ((verb == "refuse" || verb == "start") && a.size() == 2) {
    s->refuses_init = verb == "refuse";
    return "ok";
  }
  if (verb == "status" && a.size() == 3 && read_int(a[2], n)) {
    s->status = n;
    return "ok";
  }
  if (verb == "signin" && (a.size() == 3 || a.size() == 4) && read_int(a[2], n)) {
    // Half a second when SECONDS is left out. The test is written as !(secs >= 0) so that a NaN,
    // which strtod accepts, is refused along with negative numbers.
    double secs = 0.5;
    if (a.size() == 4) {
      char* end = nullptr;
      secs = std::strtod(a[3].c_str(), &end);
      if (*end || !(secs >= 0)) return usage;
    }
    act.script_signin(s->srvid, n, secs);
    return "ok";
  }
  if (verb == "value" && (a.size() == 3 || a.size() == 4)) {
    // With TEXT the value is stored; without it the key is removed altogether, which differs from
    // storing an empty text.
    if (a.size() == 4)
      s->values[a[2]] = a[3];
    else
      s->values.erase(a[2]);
    return "ok";
  }
  if (verb == "outcome" && a.size() >= 4 && read_int(a[3], n)) {
    pb::Outcome& o = a[2] == "default" ? s->fallback : s->outcomes[a[2]];
    if (a[2] != "default" && !s->outcomes.count(a[2])) o = s->fallback;
    o.status = n;
    if (a.size() >= 5) {
      char* end = nullptr;
      double secs = std::strtod(a[4].c_str(), &end);
      if (*end || !(secs >= 0)) return usage;
      o.after = secs;
    }
    // The words from the sixth on are put back together with single spaces: "outcome NAME METHOD 3
    // 1 not found" gives the error "not found". Without them the outcome keeps the error text it
    // had.
    if (a.size() >= 6) {
      o.error.clear();
      for (size_t i = 5; i < a.size(); ++i) o.error += (i > 5 ? " " : "") + a[i];
    }
    return "ok";
  }
  return usage;
}

// The store's operations as the shops call them.
std::string iap_command(const std::vector<std::string>& a) {
  namespace ps = platform_services;
  const std::string usage =
      "usage: iap [sync | products | restore | history | buy ID [gems | crowns]]";
  ps::IapStore* iap = ps::running_iap();
  if (!iap) return "no store started";
  // Turns the optional request id into the reply: 7 gives "request 7", none means the store began
  // no request. The reply tells nothing of how the request ends.
  auto started = [](std::optional<int> rid) {
    return rid ? "request " + std::to_string(*rid) : std::string("not started (see the log)");
  };
  if (a.empty()) {
    const ps::SyncTimes& t = iap->get_sync_status();
    // A sync's time is printed without decimals, so 12.7 shows as 13; the two states without a
    // usable time are shown as words.
    auto stamp = [](const ps::SyncStamp& s) {
      return s.state == ps::SyncStamp::State::never    ? std::string("never")
             : s.state == ps::SyncStamp::State::failed ? std::string("failed")
                                                       : fmt::sprintf("%.0f", s.time);
    };
    // The slot is loaded only when one is active; otherwise the value is no table and the report
    // ends in "(no slot)".
    const zcore::Value slot = storage.active_slot_idx ? storage.load_slot() : zcore::Value();
    // Premium has three answers: is_premium() is asked only once is_premium_valid() holds, so an
    // unsettled state shows as "unknown" and is not taken for "no".
    return fmt::sprintf(
        "store %s: premium %s, products %s, purchases %s, slot gems %s", iap->SRV_DISPLAY_NAME,
        iap->is_premium_valid() ? (iap->is_premium() ? "yes" : "no") : "unknown", stamp(t.products),
        stamp(t.purchases), slot.is_table() ? slot["gems"].describe() : std::string("(no slot)"));
  }
  if (a[0] == "sync" && a.size() == 1) {
    // Named values fix the order, purchases before products. Two calls inside one + expression
    // could run in either order.
    const std::optional<int> purchases = iap->sync_purchases(false);
    const std::optional<int> products = iap->sync_products();
    return "purchases " + started(purchases) + ", products " + started(products);
  }
  if (a[0] == "products" && a.size() == 1) return started(iap->sync_products());
  if (a[0] == "history" && a.size() == 1) return started(iap->sync_purchase_history());
  // restore_purchases() hands back no request id here, so "ok" says only that the call was made.
  if (a[0] == "restore" && a.size() == 1) {
    iap->restore_purchases();
    return "ok";
  }
  // The product id and the third word go to the store as typed; nothing here compares the third
  // word with gems or crowns.
  if (a[0] == "buy" && (a.size() == 2 || a.size() == 3))
    return started(iap->purchase_product(a[1], a.size() == 3 ? a[2] : ""));
  return usage;
}

// The advert service's operations as the gem store and the free-gems button call them: a show
// pays the gem store's video pack.
std::string ads_command(const std::vector<std::string>& a) {
  namespace ps = platform_services;
  const std::string usage = "usage: ads [cache [PROVIDER] | show [PROVIDER]]";
  ps::AdvertApi* ads = ps::running_ads();
  if (!ads) return "no advert service started";
  if (a.empty()) {
    // A bare `ads` only asks which provider has a video, and neither loads nor shows one.
    const std::optional<std::string> ready = ads->get_provider_with_video_ad();
    return "video ready: " + ready.value_or("none");
  }
  if (a[0] == "cache" && a.size() <= 2) {
    // Without a PROVIDER the service gets no name at all and the choice is left to it.
    ads->cache_video_ad(a.size() == 2 ? std::optional<std::string>(a[1]) : std::nullopt);
    return "ok";
  }
  if (a[0] == "show" && a.size() <= 2) {
    // A provider named by the user is taken at its word, ready or not; only an unnamed show looks
    // for a ready one and stops if there is none.
    const std::optional<std::string> key =
        a.size() == 2 ? std::optional<std::string>(a[1]) : ads->get_provider_with_video_ad();
    if (!key) return "no video ready";
    const zcore::Value pack = services::remote_config().v("product_gem_pack_handful");
    // The reward travels with the request as nested tables: a pack reward of 300 becomes rewards =
    // {gems = 300}. A reward that is not a number counts as 0 gems.
    const zcore::Value data = zcore::Value::map(
        {{"rewards", zcore::Value::map({{"gems", pack["reward"].number_or(0)}})}});
    const std::optional<int> rid = ads->show_video_ad(*key, data);
    return rid ? *key + " request " + std::to_string(*rid)
               : std::string("not started (see the log)");
  }
  return usage;
}

}  // namespace

// The handlers run long after this returns, so a new one must not capture locals by reference.
// Their return types are deduced, which is why literals are wrapped in std::string: two returns of
// different types in one lambda do not compile.
void register_all() {
  namespace c = platform::console;
  using Args = std::vector<std::string>;
  c::register_command("fps", "frames per second and the frame rate asked for", [](const Args&) {
    return fmt::sprintf("%.1f fps (DRAW_FPS %s)", platform::clock::get_fps(),
                        zcore::Value(DRAW_FPS).describe());
  });
  c::register_command("param", "param KEY: a start-up parameter", [](const Args& a) {
    if (a.empty()) return std::string("usage: param KEY");
    return shell::main.params[zcore::Value(a[0])].describe();
  });
  c::register_command("locale", "locale [NAME]: the current locale, or switch to NAME",
                      [](const Args& a) {
                        if (!a.empty()) {
                          // The name is checked before the switch, so an unsupported one leaves
                          // the current locale alone. The reply reads the locale back afterwards.
                          if (!i18n::is_supported(a[0])) return "unsupported locale " + a[0];
                          shell::main.set_locale(a[0]);
                        }
                        return i18n::current_locale();
                      });
  c::register_command("tr", "tr KEY: the translation of a text key", [](const Args& a) {
    return a.empty() ? std::string("usage: tr KEY") : i18n::_(a[0]);
  });
  c::register_command("log_level", "log_level N: the root logger's level (0..5)",
                      [](const Args& a) {
                        // Without a word the level is only shown. The range is checked on the
                        // long, before the cast to int, and a refused word leaves the level as it
                        // was.
                        if (!a.empty()) {
                          char* end = nullptr;
                          long n = std::strtol(a[0].c_str(), &end, 10);
                          if (*end || n < 0 || n > 5) return std::string("usage: log_level 0..5");
                          zcore::log::root().level = int(n);
                        }
                        return std::to_string(zcore::log::root().level);
                      });
  c::register_command("ps", "the platform services: key, name, clock, status and queued requests",
                      [](const Args&) {
                        std::string out;
                        for (const std::string& l : platform_services::registry().describe())
                          out += (out.empty() ? "" : "; ") + l;
                        // Must come before the second loop, which puts "; " in front of each of
                        // its lines and relies on there being text already.
                        if (out.empty()) out = "no platform service started";
                        // What the phone's side holds: its services and its requests.
                        for (const std::string& l : platform::phone_bridge::desktop().describe())
                          out += "; " + l;
                        return out;
                      });
  c::register_command("activity",
                      "the desktop activity: its services and requests, or change them (activity "
                      "help-less: see usage)",
                      activity_command);
  c::register_command("iap", "the store: iap sync | products | restore | history | buy ID",
                      iap_command);
  c::register_command("ads", "rewarded adverts: ads cache [PROVIDER] | show [PROVIDER]",
                      ads_command);
  c::register_command(
      "message",
      "message KIND [ARG...]: the shop's message box of the screen shows KIND with ARG (a number "
      "or a text)",
      [](const Args& a) {
        if (a.empty()) return std::string("usage: message KIND [ARG...]");
        std::string text;
        for (size_t i = 1; i < a.size(); ++i) text += (i > 1 ? " " : "") + a[i];
        zcore::Value arg;
        char* end = nullptr;
        const double n = std::strtod(text.c_str(), &end);
        // A text that is a number to its last character is sent as a number, any other as text:
        // "12" gives 12, "12 gems" stays text. With no ARG the value stays unset; without the
        // empty check strtod would turn nothing into 0.
        if (!text.empty()) arg = end && *end == '\0' ? zcore::Value(n) : zcore::Value(text);
        signals::emit(SGN_SHOP_SHOW_MESSAGE, a[0], arg);
        return std::string("ok");
      });
  c::register_command("battle", "the battle's time and whether it stands still (and what holds it)",
                      [](const Args&) {
                        Store* s = game ? game->battle_store.get() : nullptr;
                        if (!s) return std::string("no battle");
                        std::string held;
                        // The cast gives null when there is no HUD or it is of another class; the
                        // reply then leaves out the holders. With two holders it ends like "paused
                        // by a, b".
                        if (auto* gui = dynamic_cast<game_gui::GameGui*>(game->game_gui.get()))
                          for (const std::string& h : gui->battle_holders())
                            held += (held.empty() ? " by " : ", ") + h;
                        return fmt::sprintf("battle time %.3f s, %s%s", s->tick_ts,
                                            s->paused ? "paused" : "running", held);
                      });
  c::register_command(
      "news", "news fetch: fetch the news feed; news: the feed's state", [](const Args& a) {
        platform_services::NewsQnHttps* news = platform_services::running_news();
        if (!news) return std::string("no news service running");
        if (a.size() == 1 && a[0] == "fetch") {
          // cache_news() gives no id when it starts nothing, which is reported as a missing url.
          std::optional<int> rid = news->cache_news();
          return rid ? "request " + std::to_string(*rid) : std::string("no news url");
        }
        if (!a.empty()) return std::string("usage: news [fetch]");
        // Items may be absent altogether; that is counted as 0, the same as an empty feed.
        const std::optional<zcore::Value> items = news->get_news();
        return fmt::sprintf("%d items, unseen %s, force show %s", items ? items->length() : 0,
                            news->has_unseen() ? "yes" : "no",
                            news->has_force_show() ? "yes" : "no");
      });
  c::register_command("rc", "rc sync: a remote-configuration sync; rc KEY: the key's value",
                      [](const Args& a) {
                        if (a.size() != 1) return std::string("usage: rc sync | rc KEY");
                        // "sync" is taken as the action first, so a configuration key of that name
                        // cannot be read here.
                        if (a[0] == "sync") {
                          services::remote_config().sync();
                          return std::string("ok");
                        }
                        return services::remote_config().v(a[0]).describe();
                      });
  c::register_command(
      "consent",
      "consent MONTH YEAR: the consent screen's answer (the player consents, born MONTH/YEAR); "
      "consent test_overage_now | test_was_overage_with_new_age_of_consent: a test token for the "
      "next run",
      [](const Args& a) {
        const char* usage =
            "usage: consent MONTH YEAR (MONTH 1 to 12) | consent test_overage_now | consent "
            "test_was_overage_with_new_age_of_consent";
        // The two test words stand alone and are matched before the month and year are parsed. The
        // reply asks for a restart because the token is meant for the next run.
        if (a.size() == 1 &&
            (a[0] == "test_overage_now" || a[0] == "test_was_overage_with_new_age_of_consent")) {
          const bool stored =
              a[0] == "test_overage_now"
                  ? privacy_policy_consent.test_overage_now()
                  : privacy_policy_consent.test_was_overage_with_new_age_of_consent();
          return std::string(stored ? "ok, restart the game" : "not stored (see the log)");
        }
        int month = 0, year = 0;
        // The order matters: the size is tested before the words are read, and the month is
        // compared only after it parsed. "consent 13 2000" gives the usage and never reaches the
        // director.
        if (a.size() != 2 || !read_int(a[0], month) || !read_int(a[1], year) || month < 1 ||
            month > 12)
          return std::string(usage);
        director::Director* d = director::get();
        if (!d) return std::string("no director");
        d->consent_given(month, year);
        return std::string("ok");
      });
  c::register_command("stats", "draw calls and texture memory of the last frame", [](const Args&) {
    auto s = platform::graphics::get_stats();
    // The byte count becomes a double before the division, so 1572864 bytes show as 1.5 MB and not
    // as 1.
    return fmt::sprintf("drawcalls %d, images %d, canvases %d, fonts %d, texture memory %.1f MB",
                        s.drawcalls, s.images, s.canvases, s.fonts,
                        double(s.texture_memory) / 1048576.0);
  });
  c::register_command("pages", "the atlas pages read (size in pixels), the groups and counts",
                      [](const Args&) { return zframe::image_db.get_stats(); });
  c::register_command("key", "key NAME: press and release a key", [](const Args& a) {
    if (a.empty()) return std::string("usage: key NAME");
    platform::Event p, r;
    p.type = platform::EventType::keypressed;
    r.type = platform::EventType::keyreleased;
    p.key = r.key = a[0];
    // Press and release are queued together, in that order. The headless script's `key` differs:
    // its release comes one frame after the press.
    platform::event::push(p);
    platform::event::push(r);
    return std::string("ok");
  });
  // Only debug builds or runs get these commands; elsewhere their names are not registered here.
  if (DEBUG) {
    c::register_command(
        "debug_keys", "debug_keys KEY...: the battle's debug keys, as \"l\" or \"ctrl+l\"",
        [](const Args& a) {
          if (a.empty()) return std::string("usage: debug_keys KEY...");
          if (!game) return std::string("no battle");
          // press_keys() takes the battle by reference, hence the check above. The reply sets the
          // keys that did something against those given, as in "2 of 3 used".
          return fmt::sprintf("%d of %d used", game_debug::press_keys(*game, a), int(a.size()));
        });
    debug_tools::register_commands();
  }
  c::register_command("quit", "quit the game", [](const Args&) {
    // This only queues the quit event, so the handler still returns its reply.
    platform::event::push_quit();
    return std::string("bye");
  });
}

}  // namespace console_commands
