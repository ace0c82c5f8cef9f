/*
 * Passes game events to the phone's game service and merges its cloud slots into local storage.
 * init must succeed first: it fills the id table that turns the game's achievement names and level
 * numbers into the service's own ids. Signal handlers then call the same public methods that other
 * code can call directly. Cloud operations are asynchronous: each creates a request on the phone
 * side, queues it in prq_ under the id it got, and reports through a signal once the request ends.
 * Handlers are kept per kind, while the started flag, ids and queue are shared by all kinds.
 */
#include "all/services/platform_services_gps.h"

#include "all-phone/jni_android.h"
#include "all/services/platform_services_http.h"
#include "all/services/platform_services_ids.h"
#include "all/signals.h"
#include "all/storage.h"
#include "all/store.h"
#include "constants.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return logger();
}

// Slots are numbered from 1, so loops over them run from 1 to SLOTS inclusive.
constexpr int SLOTS = 3;

}  // namespace

GameServices::GameServices() {
  SRV_ID = ID;
  SRV_DISPLAY_NAME = "Google Play Services";
  update_interval = 3;
  can_be_paused = true;
  has_status = true;
}

bool GameServices::init(const std::string& kind, const zcore::Value&) {
  // The start is done once, whichever kind comes first. The flag is set last, so a failure at
  // either check leaves the provider unstarted and the next init goes through the whole start
  // again.
  if (!inited) {
    if (jni_android::init_service(SRV_ID).value_or(0) != 1) {
      log().error("platform_services_gps: the phone did not start the game services");
      return false;
    }
    const zcore::Value& ids = service_ids()["gps"];
    if (!ids.is_table()) {
      log().error("data.platform_services_ids for gps not found");
      return false;
    }
    ids_ = ids;
    prq_ = new_prq();
    inited = true;
  }
  register_handlers(kind);
  add_name(kind);
  return true;
}

void GameServices::register_handlers(const std::string& kind) {
  std::vector<signals::Handle>& handles = signal_handlers_[kind];
  // A kind that already holds handles is left alone. Without this, a second init of the same kind
  // would register its handlers twice, and one earned achievement would be unlocked twice.
  if (!handles.empty()) return;
  auto add = [&](const auto& sig, auto fn) {
    log().debug("registering signal %s", std::string(sig.name));
    handles.push_back(signals::register_handler(sig, std::move(fn)));
  };
  if (kind == "achievements") {
    add(SGN_GOT_ACHIEVEMENT, [this](const std::string& id) { unlock_achievement(id); });
  } else if (kind == "cloudsave") {
    add(SGN_SLOT_SAVED, [this](int idx, bool sync) {
      if (sync) push_slot(idx);
    });
    add(SGN_SLOT_DELETED, [this](int idx) { delete_slot(idx); });
  } else if (kind == "leaderboards") {
    add(SGN_GAME_DEFEAT, [this](Store* store) {
      // A null store and stages outside the endless mode submit nothing.
      if (store && store->level_mode == GAME_MODE_ENDLESS)
        submit_score(store->level_idx, store->level_difficulty, store->player_score);
    });
  }
}

void GameServices::shutdown(const std::string&) {
  // Stopped for one kind is stopped for all: no handler of a stopped service stays listening
  // (the registry stops it once, under one of its kinds).
  for (auto& [kind, handles] : signal_handlers_)
    for (signals::Handle h : handles) signals::remove(h);
  // register_handlers skips a kind whose list is not empty, so stale handles left here would keep
  // a restarted service deaf.
  signal_handlers_.clear();
  names.clear();
  inited = false;
}

zcore::Value GameServices::get_status() {
  if (jni_android::get_service_status(SRV_ID) == 1) return zcore::Value(true);
  return {};
}

void GameServices::do_signin() {
  // The next update polls at once and tells every kind its status, changed or not.
  last_ts.reset();
  jni_android::do_signin(SRV_ID);
}

void GameServices::do_signout() {
  last_ts.reset();
  jni_android::do_signout(SRV_ID);
}

void GameServices::unlock_achievement(const std::string& ach_id) {
  const zcore::Value& id = ids_["achievements"][ach_id];
  // An achievement without a text id in the table is logged and never reaches the phone.
  if (!id.is_string()) {
    log().error("gps achievement id missing for %s", ach_id);
    return;
  }
  jni_android::unlock_achievement(SRV_ID, id.as_string());
}

void GameServices::show_achievements() {
  jni_android::show_achievements(SRV_ID);
}

// Looks up the table by level first, then by difficulty. Both callers do nothing when no id is
// found, so a level without a board costs one log line.
std::optional<std::string> GameServices::board_id(int level_idx, int diff_idx) {
  const zcore::Value& id = ids_["leaderboards"][level_idx][diff_idx];
  if (!id.is_string()) {
    log().error("gps leaderboard id missing for level_idx: %s", level_idx);
    return std::nullopt;
  }
  return id.as_string();
}

void GameServices::show_leaderboard(int level_idx, int diff_idx) {
  if (std::optional<std::string> board = board_id(level_idx, diff_idx))
    jni_android::show_leaderboard(SRV_ID, *board);
}

void GameServices::submit_score(int level_idx, int diff_idx, int score) {
  if (std::optional<std::string> board = board_id(level_idx, diff_idx))
    jni_android::submit_score(SRV_ID, *board, score);
}

// ---- cloud slots

std::optional<int> GameServices::sync_slots() {
  // Only progress numbers go out with the request, cut to whole numbers; position 0 holds slot 1.
  // The cloud texts are fetched later, in sync_finished.
  std::vector<int> progress;
  for (int idx = 1; idx <= SLOTS; ++idx)
    progress.push_back(int(storage.get_slot_progress(storage.load_slot(idx))));
  const int rid = jni_android::create_request_sync_slots(SRV_ID, progress);
  // A negative id means no request exists: nothing is queued and no finished signal follows, so
  // callers must check for nullopt.
  if (rid < 0) {
    log().error("error creating request to sync slots");
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  // An answer for a request that is no longer in the queue is ignored, so it cannot replace slots
  // or emit the signal.
  prq_->add(rid, "sync_slots", [this](int status, RequestItem& item) {
    if (prq_ && prq_->contains(item.id)) sync_finished(status, item.id);
  });
  return rid;
}

void GameServices::sync_finished(int status, int rid) {
  // Describes the request, not the slots: the signal still carries true when a cloud slot was
  // unreadable or could not be replaced. It is emitted after the loop, so listeners already find
  // the replaced slots in storage.
  const bool ok = status == REQ_OK;
  if (!ok) {
    log().info("sync slots failed. status:%s", status);
    sync_times_.set("slots", false);
  } else {
    sync_times_.set("slots", clock_ ? clock_() : wall_now());
    for (int idx = 1; idx <= SLOTS; ++idx) {
      const zcore::Value local = storage.load_slot(idx);
      const std::optional<std::string> text = jni_android::get_cached_slot(SRV_ID, idx);
      if (!text) continue;
      // Data only: a text that is not a table literal reads as nothing.
      zcore::Value cloud = storage.deserialize_slot_text(*text);
      if (!cloud.is_table() || !cloud["levels"].is_table()) {
        log().info("cloud slot %s is not a readable slot: left out", idx);
        continue;
      }
      const double cloud_progress = storage.get_slot_progress(cloud);
      // With local progress 12, a cloud copy at 12 is skipped and one at 13 goes on to replace it.
      // When the local slot is not a table, a readable cloud copy wins whatever its progress.
      if (local.is_table() && storage.get_slot_progress(local) >= cloud_progress) continue;
      log().info("cloud slot %s wins with progress %s", idx, cloud_progress);
      // What the player had here stays on the device, beside the slot; a slot that cannot be
      // kept is not replaced, and the next sync offers the cloud copy again.
      if (!storage.replace_slot(cloud, idx))
        log().warning("cloud slot %s left for the next sync: the local slot stays as it was", idx);
    }
  }
  signals::emit(SGN_PS_SYNC_SLOTS_FINISHED, std::string("cloudsave"), ok, rid, status);
}

std::optional<int> GameServices::push_slot(int idx, std::optional<bool> overwrite) {
  const zcore::Value slot = storage.load_slot(idx);
  // An empty or unreadable slot is not pushed, and no signal is sent for it.
  if (!slot.is_table()) return std::nullopt;
  const int rid = jni_android::create_request_push_slot(
      SRV_ID, idx, storage.get_slot_name(idx), int(storage.get_slot_progress(slot)),
      storage.serialize_slot_text(slot), overwrite);
  if (rid < 0) {
    log().error("error creating request to push slot %s", idx);
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  RequestItem& item = prq_->add(rid, "push_slot", [](int status, RequestItem& it) {
    signals::emit(SGN_PS_PUSH_SLOT_FINISHED, std::string("cloudsave"), status == REQ_OK, it.id,
                  it.fields["idx"].int_or(0));
  });
  // The finished signal names the slot, but the request only knows its id, so the index travels in
  // the queued item, where the callback reads it back.
  item.fields.set("idx", idx);
  return rid;
}

std::optional<int> GameServices::delete_slot(int idx) {
  const int rid = jni_android::create_request_delete_slot(SRV_ID, idx);
  if (rid < 0) {
    log().error("error creating request to delete slot %s", idx);
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  return queue_delete_slot(*prq_, rid, idx);
}

GameServices& game_services() {
  static GameServices g;
  return g;
}

GameServices* running_gps(const std::string& kind) {
  Provider* p = registry().service(kind);
  // A null provider is caught by the first test, since it differs from the singleton's address;
  // only then is inited read.
  if (p != &game_services() || !p->inited) return nullptr;
  return &game_services();
}

}  // namespace platform_services
