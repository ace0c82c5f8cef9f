// The desktop activity's game services, analytics and deep links: the parts of the phone's side
// that keep something, kept in the save directory (see phone_bridge.h).
#include <nlohmann/json.hpp>

#include <cstdlib>

#include "lib/zcore/log.h"
#include "platform/filesystem.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_args.h"

namespace platform::phone_bridge {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("phone_bridge");
  return l;
}

constexpr const char* SIGNIN = "doServiceSignIn";

// One line added to a file of the phone's side; without a save directory the line is only
// logged (tests that run without one read the activity's memory instead).
void keep_line(const char* file, const std::string& line) {
  std::string err;
  if (!fs::append(file, line + "\n", &err)) log().debug("%s not kept: %s", file, err);
}

}  // namespace

std::string DesktopActivity::cloud_slot_file(int idx0) {
  return std::string(CLOUD_SLOTS) + "/slot_" + std::to_string(idx0) + ".tbl";
}

std::optional<std::string> DesktopActivity::cached(int srvid, const std::string& key) {
  Service* s = service(srvid);
  if (!s) return std::nullopt;
  auto it = s->values.find(key);
  if (it == s->values.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> DesktopActivity::cloud_slot(int srvid, int idx0) {
  if (!service(srvid)) return std::nullopt;
  if (auto v = cached(srvid, "slot_" + std::to_string(idx0))) return v;
  // The phone's own file, read where it was written (not through the game's search path).
  const std::string real = fs::save_path(cloud_slot_file(idx0));
  if (real.empty()) return std::nullopt;
  return fs::read(real);
}

void DesktopActivity::script_signin(int srvid, int status, double after) {
  Service* s = service(srvid);
  if (!s) return;
  Outcome o;
  o.status = 0;
  o.after = after;
  o.service_status = status;
  s->outcomes[SIGNIN] = o;
}

void DesktopActivity::settle_signins(int srvid) {
  for (auto it = requests_.begin(); it != requests_.end();) {
    if (it->second.srvid == srvid && it->second.method == SIGNIN) {
      settle(it->first);
      if (it->second.settled) {
        it = requests_.erase(it);
        continue;
      }
    }
    ++it;
  }
}

void DesktopActivity::define_service_methods() {

  // Sign-in: the player's answer comes after a while, as the service status.
  define("getServiceStatus", "I", "I", [this](const Args& a) -> Arg {
    Service* s = service(int_arg(a, 0));
    if (!s || !s->started) return 0;
    settle_signins(s->srvid);
    return s->status;
  });
  define("doServiceSignIn", "I", "V", [this](const Args& a) -> Arg {
    create_request(int_arg(a, 0), SIGNIN);
    return Null{};
  });
  define("doServiceSignOut", "I", "V", [this](const Args& a) -> Arg {
    if (Service* s = service(int_arg(a, 0))) s->status = 0;
    return Null{};
  });
  define("createRequestDoSignIn", "I", "I", [this](const Args& a) -> Arg {
    return create_request(int_arg(a, 0), "createRequestDoSignIn");
  });

  // Achievements and scores: kept, and written down for whoever looks.
  define("unlockAchievement", "IS", "V", [this](const Args& a) -> Arg {
    Service* s = service(int_arg(a, 0));
    if (!s) return Null{};
    const std::string id = text_or_empty(a, 1);
    s->values["achievement." + id] = "true";
    keep_line(GPS_RECORDS, "achievement " + id);
    return Null{};
  });
  define("showAchievements", "I", "V", [](const Args&) -> Arg {
    log().info("the game services' achievements would show here");
    return Null{};
  });
  define("showLeaderboard", "IS", "V", [](const Args& a) -> Arg {
    log().info("the game services' leaderboard %s would show here", text_or_empty(a, 1));
    return Null{};
  });
  define("submitScore", "ISI", "V", [this](const Args& a) -> Arg {
    Service* s = service(int_arg(a, 0));
    if (!s) return Null{};
    const std::string board = text_or_empty(a, 1), score = std::to_string(int_arg(a, 2));
    s->values["score." + board] = score;
    keep_line(GPS_RECORDS, "score " + board + " " + score);
    return Null{};
  });

  // Cloud slots, counted from 0: a successful push writes the slot's cloud file, a successful
  // delete removes it. How a sync ends is scripted as any request (0, 12, another failure).
  define("getCachedSlot", "II", "S", [this](const Args& a) -> Arg {
    return text_or_null(cloud_slot(int_arg(a, 0), int_arg(a, 1)));
  });
  define("createRequestSyncSlots", "I[I", "I", [this](const Args& a) -> Arg {
    return create_request(int_arg(a, 0), "createRequestSyncSlots");
  });
  define("createRequestPushSlot", "IISISZ", "I", [this](const Args& a) -> Arg {
    const int rid = create_request(int_arg(a, 0), "createRequestPushSlot");
    if (rid < 0) return rid;
    const int idx0 = int_arg(a, 1);
    Request& r = requests_[rid];
    r.outcome.values["slot_" + std::to_string(idx0)] = text_or_empty(a, 4);
    r.files[cloud_slot_file(idx0)] = text_or_empty(a, 4);
    return rid;
  });
  define("createRequestDeleteSlot", "II", "I", [this](const Args& a) -> Arg {
    const int rid = create_request(int_arg(a, 0), "createRequestDeleteSlot");
    if (rid < 0) return rid;
    const int idx0 = int_arg(a, 1);
    Request& r = requests_[rid];
    r.erases.push_back("slot_" + std::to_string(idx0));
    r.files[cloud_slot_file(idx0)] = std::nullopt;
    return rid;
  });

  // Analytics: every event, in memory and as a line of the events file.
  define("logAnalyticsEvent", "ISSS", "V", [this](const Args& a) -> Arg {
    const std::string name = text_or_empty(a, 1), key = text_or_empty(a, 2),
                      val = text_or_empty(a, 3);
    std::string e = name;
    if (!key.empty()) e += " " + key + "=" + val;
    log().debug("analytics event %s", e);
    events_.push_back(std::move(e));
    if (events_.size() > EVENTS_KEPT) events_.erase(events_.begin());
    const nlohmann::json line = {{"name", name}, {"key", key}, {"value", val}};
    // Texts from the game may hold any bytes: a bad UTF-8 sequence is replaced, not thrown.
    keep_line(ANALYTICS_EVENTS,
              line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return Null{};
  });

  // Deep links: the last link the phone received and its epoch.
  define("getDeepLink", "I", "S", [this](const Args& a) -> Arg {
    return text_or_null(cached(int_arg(a, 0), "deep_link"));
  });
  define("getDeepLinkEpoch", "I", "I", [this](const Args& a) -> Arg {
    return std::atoi(cached(int_arg(a, 0), "deep_link_epoch").value_or("0").c_str());
  });
}

}  // namespace platform::phone_bridge
