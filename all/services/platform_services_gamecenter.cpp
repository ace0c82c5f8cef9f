/*
 * Connects the game to the zgamekit native library, whose functions are looked up by name when
 * needed. init loads and checks everything before it keeps the library, then subscribes the
 * handlers of each kind; these turn the game's achievement names and levels into the library's ids
 * through ids_. Achievement syncs go through prq_ like other polled requests, and their outcome is
 * kept in sync_times_. shutdown drops the handlers and then the library.
 */
#include "all/services/platform_services_gamecenter.h"

#include "all/services/platform_services_http.h"
#include "all/services/platform_services_ids.h"
#include "all/signals.h"
#include "all/store.h"
#include "constants.h"
#include "platform/filesystem.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_gamecenter");
  return l;
}

template <class Fn>
Fn* fn(const std::unique_ptr<NativeLibrary>& lib, const char* name) {
  // Gives null both without a library, as before init or after shutdown, and for a function it
  // lacks, so callers test one pointer and otherwise do nothing.
  return lib ? lib->function<Fn>(name) : nullptr;
}

}  // namespace

GameCenter::GameCenter() {
  log();  // the logger exists from the start, so its level can be set before its first line
  SRV_DISPLAY_NAME = "Game Center";
  update_interval = 2;
  can_be_paused = false;
  has_status = true;
}

bool GameCenter::init(const std::string& kind, const zcore::Value& params) {
  if (!inited) {
    // Held in a local until all checks pass. A failure leaves inited false and lib_, ids_ and prq_
    // as they were, so a later init can try again.
    std::unique_ptr<NativeLibrary> lib = load_library("zgamekit");
    if (!lib) {
      log().error("Error loading zgamekit library");
      return false;
    }
    auto initialize = lib->function<bool()>("gkw_initialize");
    // Counts attempts, including those where gkw_initialize is absent or answers false.
    ++library_starts;
    if (!initialize || !initialize()) {
      log().error("Error initializing zgamekit");
      return false;
    }
    const zcore::Value& all_ids = service_ids();
    bool any = false;
    // Looks for at least one entry, so an empty table is refused just like a missing one.
    if (all_ids.is_table())
      all_ids.as_table()->for_each([&](const auto&, const auto&) { any = true; });
    if (!any) {
      log().error("data.platform_services_ids missing");
      return false;
    }
    // params may name another set of ids: {id = "x"} reads the table under "x". Without params or
    // an id it is "gamecenter".
    const std::string id = params.is_table() ? params["id"].string_or("gamecenter") : "gamecenter";
    if (!all_ids[id].is_table()) {
      log().error("data.platform_services_ids for %s not found", id);
      return false;
    }
    ids_ = all_ids[id];
    lib_ = std::move(lib);
    prq_ = new_prq();
    inited = true;
  }
  // Reached for a started provider too: a second kind gets its own handlers without loading the
  // library again.
  register_handlers(kind);
  add_name(kind);
  return true;
}

void GameCenter::register_handlers(const std::string& kind) {
  // The entry is created for whatever kind is passed, but only the two kinds below fill it. A
  // filled list means the kind is already subscribed; a second set would unlock and submit twice.
  std::vector<signals::Handle>& handles = signal_handlers_[kind];
  if (!handles.empty()) return;
  if (kind == "achievements") {
    handles.push_back(signals::register_handler(
        SGN_GOT_ACHIEVEMENT, [this](const std::string& id) { unlock_achievement(id); }));
  } else if (kind == "leaderboards") {
    handles.push_back(signals::register_handler(SGN_GAME_DEFEAT, [this](Store* store) {
      // Only a defeat in endless mode submits a score; other modes are ignored.
      if (store && store->level_mode == GAME_MODE_ENDLESS)
        submit_score(store->level_idx, store->level_difficulty, store->player_score);
    }));
  }
}

void GameCenter::shutdown(const std::string&) {
  log().debug("shutting down the game centre");
  // Signals are cut off first, so no handler runs on a provider whose library is gone.
  for (auto& [kind, handles] : signal_handlers_)
    for (signals::Handle h : handles) signals::remove(h);
  signal_handlers_.clear();
  // gkw_shutdown lives in the library, so it must be called before lib_ is released. inited is
  // still true here and shows there is something to stop; a second shutdown skips the call.
  if (inited)
    if (auto f = fn<void()>(lib_, "gkw_shutdown")) f();
  names.clear();
  lib_.reset();
  inited = false;
}

int GameCenter::get_request_status(int rid) {
  if (!inited) return REQ_NONE;
  auto f = fn<int(int)>(lib_, "gkw_get_request_status");
  return f ? f(rid) : REQ_NONE;
}

void GameCenter::cancel_request(int rid) {
  // Leaves the queue even when the provider is stopped; the library is told only while it runs.
  if (prq_) prq_->remove(rid);
  if (inited)
    if (auto f = fn<void(int)>(lib_, "gkw_delete_request")) f(rid);
}

std::string GameCenter::get_install_dir() const {
  std::string home = platform::fs::get_user_directory();
  if (!home.empty() && home.back() != '/') home += "/";
  return home + ".config";
}

void GameCenter::unlock_achievement(const std::string& ach_id) {
  if (!inited) {
    log().error("zgamekit not initialized");
    return;
  }
  const zcore::Value& id = ids_["achievements"][ach_id];
  if (!id.is_string()) {
    log().error("gkw achievement id missing for %s", ach_id);
    return;
  }
  if (auto f = fn<bool(const char*)>(lib_, "gkw_ach_unlock")) f(id.as_string().c_str());
}

std::optional<int> GameCenter::sync_achievements() {
  auto create = fn<int()>(lib_, "gkw_create_request_ach_sync");
  if (!inited || !create) return std::nullopt;
  const int rid = create();
  if (rid < 0) {
    log().error("error creating request to sync achievements");
    return std::nullopt;
  }
  prq_->add(rid, "sync_achievements", [this](int status, RequestItem& item) {
    // An id no longer in the queue, such as a cancelled one, records no time and emits nothing.
    // This relies on the queue still holding the item while its callback runs.
    if (!prq_ || !prq_->contains(item.id)) return;
    const bool ok = status == REQ_OK;
    // Success stores the time, from clock_ when one is set and otherwise from wall_now(). Failure
    // stores false, which replaces the time of an earlier success.
    if (ok)
      sync_times_.set("achievements", clock_ ? clock_() : wall_now());
    else
      sync_times_.set("achievements", false);
    signals::emit(SGN_PS_SYNC_ACHIEVEMENTS_FINISHED, std::string("achievements"), ok, item.id);
  });
  return rid;
}

std::vector<std::string> GameCenter::list_achievements() {
  std::vector<std::string> out;
  auto f = fn<const char*()>(lib_, "gkw_ach_get_cached");
  const char* text = f ? f() : nullptr;
  if (!text) return out;
  const std::string s = text;
  size_t at = 0;
  // Empty pieces are skipped: "a1,,a2," gives two ids, and an empty text none.
  while (at <= s.size()) {
    size_t comma = s.find(',', at);
    if (comma == std::string::npos) comma = s.size();
    if (comma > at) out.push_back(s.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

void GameCenter::reset_achievements() {
  if (!inited) {
    log().error("zgamekit not initialized");
    return;
  }
  if (auto f = fn<bool()>(lib_, "gkw_ach_reset_all")) f();
}

void GameCenter::show_achievements() {
  if (auto f = fn<void()>(lib_, "gkw_ach_show")) f();
}

std::optional<std::string> GameCenter::board_id(int level_idx, int diff_idx) {
  // Both indexes are used as passed, with no shift: level 3 at difficulty 2 reads
  // ["leaderboards"][3][2].
  const zcore::Value& id = ids_["leaderboards"][level_idx][diff_idx];
  if (!id.is_string()) {
    log().error("gkw leaderboard id missing for level_idx: %s", level_idx);
    return std::nullopt;
  }
  return id.as_string();
}

void GameCenter::show_leaderboard(int level_idx, int diff_idx) {
  if (std::optional<std::string> board = board_id(level_idx, diff_idx))
    if (auto f = fn<void(const char*)>(lib_, "gkw_lb_show_board")) f(board->c_str());
}

void GameCenter::submit_score(int level_idx, int diff_idx, int score) {
  // Without a board id or the library function the score is dropped; nothing is kept to send
  // later.
  if (std::optional<std::string> board = board_id(level_idx, diff_idx))
    if (auto f = fn<void(const char*, int)>(lib_, "gkw_lb_submit_score")) f(board->c_str(), score);
}

GameCenter& gamecenter() {
  static GameCenter g;
  return g;
}

}  // namespace platform_services
