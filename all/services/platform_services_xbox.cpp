/*
 * Connects the game's sign-in, achievements and cloud saves to a native Xbox library whose
 * functions are looked up by name at each use. An operation asks the library for a request id and
 * queues it in prq_ with a callback, which reports the outcome by signal, log line or cached
 * result. init() must succeed first: it loads the library, creates the queue and registers the
 * signal handlers that turn game events into unlocks, pushes and deletions. The two update methods
 * run alongside, passing on delayed focus changes and watching for a missing controller.
 * shutdown() takes it all down for every kind at once.
 */
#include "all/services/platform_services_xbox.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "all/services/platform_services_http.h"
#include "all/services/platform_services_ids.h"
#include "all/signals.h"
#include "all/storage.h"
#include "globals.h"
#include "platform/event.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_xbox");
  return l;
}

constexpr int SLOTS = 3;
constexpr int GAMERTAG_BUFFER = 1024;

bool excluded(const std::string& key) {
  const auto& keys = Xbox::excluded_settings_keys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A cloud document as data (never run); nil when absent or empty.
zcore::Value read_document(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  return storage.deserialize_slot_text(*text);
}

}  // namespace

// Settings that belong to this device. push_settings() leaves them out of the cloud document and
// sync_finished() refuses them from it, so both directions must use the same list.
const std::vector<std::string>& Xbox::excluded_settings_keys() {
  static const std::vector<std::string> keys = {
      "fps",  "fullscreen",      "height",       "highdpi", "large_pointer",
      "msaa", "pause_on_switch", "texture_size", "vsync",   "width"};
  return keys;
}

Xbox::Xbox() {
  log();  // the logger exists from the start, so its level can be set before its first line
  SRV_DISPLAY_NAME = "Xbox Live";
  update_interval = 10;
  can_be_paused = false;
  call_default_update = true;
  has_update = true;
  has_status = true;
  has_late_update = true;
}

// Wall time, replaceable through `clock`, for sync times and delayed focus changes. The controller
// timer uses monotonic_now() instead.
double Xbox::now() const {
  return clock ? clock() : wall_now();
}

// The first successful call loads the library; later calls for other kinds only add their handlers
// and name. Failures return before `inited` is set, so a later call tries the loading again.
bool Xbox::init(const std::string& kind, const zcore::Value& params) {
  const bool signin = params.is_table() && params["signin_on_init"].truthy();
  if (inited) {
    log().debug("service %s already inited", kind);
  } else {
    if (params.is_table() && params["required_libs"].is_table()) {
      const zcore::Value& req = params["required_libs"];
      for (int i = 1; i <= req.length(); ++i) {
        if (!req[i].is_string()) continue;
        // Opened before the main library and kept in required_libs_ until shutdown.
        std::unique_ptr<NativeLibrary> l = load_library(req[i].as_string());
        if (!l) {
          log().error("XBox library %s could not be loaded", req[i].as_string());
          return false;
        }
        required_libs_.push_back(std::move(l));
      }
    }
    lib_name_ = params.is_table() ? params["lib_name"].string_or("zxsapi") : "zxsapi";
    lib_ = load_library(lib_name_);
    if (!lib_) {
      log().error("XBox library %s could not be loaded", lib_name_);
      required_libs_.clear();
      return false;
    }
    const zcore::Value& ids = service_ids()["xbox"];
    if (!ids.is_table()) {
      log().error("data.platform_services_ids for xbox not found");
      lib_.reset();
      return false;
    }
    ids_ = ids;
    prq_ = new_prq();
    const zcore::Value scid = params.is_table() ? params["scid"] : zcore::Value();
    // Without a string scid, or with another library name, no initialisation call is made.
    // lib_started_ then stays false, and shutdown() skips xbox_shutdown to match.
    if (scid.is_string() && lib_name_ == "zxsapi") {
      auto initialize = fn<bool(const char*)>("xbox_initialize");
      if (!initialize || !initialize(scid.as_string().c_str())) {
        log().error("Error initializing %s", lib_name_);
        lib_.reset();
        return false;
      }
      lib_started_ = true;
    }
    inited = true;
  }
  register_handlers(kind);
  add_name(kind);
  // Comes last because do_signin() gives up at once unless `inited` is set.
  if (signin) do_signin();
  return true;
}

void Xbox::register_handlers(const std::string& kind) {
  std::vector<signals::Handle>& handles = signal_handlers_[kind];
  // A second init() of the same kind must not register again, or one saved slot would be pushed
  // twice.
  if (!handles.empty()) return;
  if (kind == "achievements") {
    handles.push_back(signals::register_handler(
        SGN_GOT_ACHIEVEMENT, [this](const std::string& id) { unlock_achievement(id); }));
  } else if (kind == "cloudsave") {
    handles.push_back(
        signals::register_handler(SGN_FOCUS_CHANGED, [this](bool f) { focus_changed(f); }));
    handles.push_back(signals::register_handler(SGN_SLOT_SAVED, [this](int idx, bool sync) {
      if (sync) push_slot(idx);
    }));
    handles.push_back(
        signals::register_handler(SGN_SLOT_DELETED, [this](int idx) { delete_slot(idx); }));
    handles.push_back(signals::register_handler(SGN_SETTINGS_SAVED, [this](bool sync) {
      if (sync) push_settings();
    }));
  }
}

// `kind` is only logged: the handlers and names of all kinds go together, since they share one
// library.
void Xbox::shutdown(const std::string& kind) {
  log().debug("shutting down %s", kind);
  if (inited) {
    for (auto& [k, handles] : signal_handlers_)
      for (signals::Handle h : handles) signals::remove(h);
    signal_handlers_.clear();
    // The library's own shutdown has to run before lib_.reset(), as the function lives in that
    // library.
    if (lib_started_)
      if (auto f = fn<void()>("xbox_shutdown")) f();
  }
  lib_started_ = false;
  names.clear();
  lib_.reset();
  required_libs_.clear();
  do_signin_rid_.reset();
  sync_slots_rid_.reset();
  delayed_focus_changed_.clear();
  inited = false;
}

// Nil before init, otherwise a boolean that is true only when the library answers 1. Callers test
// it with truthy(), which treats nil as not signed in.
zcore::Value Xbox::get_status() {
  if (!inited) return {};
  auto f = fn<int()>("xbox_get_status");
  return zcore::Value(f && f() == 1);
}

int Xbox::get_request_status(int rid) {
  if (!inited) return REQ_NONE;
  auto f = fn<int(int)>("xbox_get_request_status");
  return f ? f(rid) : REQ_NONE;
}

void Xbox::cancel_request(int rid) {
  log().debug("cancelling request %s", rid);
  // Ids that aren't in this queue are ignored, so the library is never asked to delete a request
  // it didn't issue here. The callback isn't run and no signal goes out.
  if (!prq_ || !prq_->contains(rid)) return;
  prq_->remove(rid);
  if (auto f = fn<void(int)>("xbox_delete_request")) f(rid);
  if (do_signin_rid_ == rid) do_signin_rid_.reset();
  if (sync_slots_rid_ == rid) sync_slots_rid_.reset();
}

// ---- focus and controllers

void Xbox::focus_changed(bool active) {
  if (!inited) return;
  if (VH_OS == "GDK Desktop") {
    // The clock counts whole seconds: the change goes out at the first frame of the next one.
    delayed_focus_changed_.emplace_back(std::floor(now()) + 0.15, active);
    return;
  }
  if (auto f = fn<void(bool)>("xbox_focus_changed")) f(active);
}

void Xbox::update(double) {
  if (!inited || delayed_focus_changed_.empty()) return;
  // A copy, because the entry is popped before its value is used. One change leaves per frame, in
  // order, so a quick loss and return of focus both reach the library.
  const auto [due, active] = delayed_focus_changed_.front();
  // A change queued at 100.7 is due at 100.15. At 100.9 the floor is 100, still below it; at 101.0
  // the floor is 101 and the change goes out.
  if (std::floor(now()) < due) return;
  delayed_focus_changed_.pop_front();
  if (auto f = fn<void(bool)>("xbox_focus_changed")) f(active);
}

bool Xbox::has_valid_joystick() const {
  // When set, joystick_count replaces the platform's own list of controllers.
  if (joystick_count) return joystick_count() > 0;
  return !platform::event::get_joysticks().empty();
}

// Reporting a lost controller takes an unbroken absence longer than JOYSTICK_RECONFIGURE_TIMEOUT,
// while its return is reported on the first frame it is seen. The no_joystick_present flag makes
// each signal go out once per change, not once per frame.
void Xbox::late_update(double) {
  const bool present = has_valid_joystick();
  if (no_joystick_present) {
    if (present) {
      no_joystick_present = false;
      no_joystick_since_.reset();
      signals::emit(SGN_PS_CONSOLE_JOYSTICK_PRESENT, std::string("joystick"));
    }
    return;
  }
  if (present) {
    // Any frame with a controller restarts the count, so short dropouts don't add up.
    no_joystick_since_.reset();
    return;
  }
  const double t = monotonic_now();
  if (!no_joystick_since_) {
    no_joystick_since_ = t;
    return;
  }
  if (t - *no_joystick_since_ > JOYSTICK_RECONFIGURE_TIMEOUT) {
    no_joystick_present = true;
    signals::emit(SGN_PS_CONSOLE_NO_JOYSTICK_PRESENT, std::string("joystick"));
  }
}

// ---- sign-in

std::optional<int> Xbox::do_signin() {
  // nullopt also covers the player who is already signed in, so it doesn't by itself mean failure.
  if (!inited || get_status().truthy()) return std::nullopt;
  // The stored id alone isn't enough: a request may have left the queue without its callback, and
  // a stale id would then block sign-in for good.
  if (do_signin_rid_ && prq_->contains(*do_signin_rid_)) {
    log().debug("do_signin in progress with rid: %s", *do_signin_rid_);
    return do_signin_rid_;
  }
  auto create = fn<int()>("xbox_create_request_auth");
  if (!create) return std::nullopt;
  const int rid = create();
  do_signin_rid_ = rid;
  // Queued without a time-out, since the default of 60 seconds could drop a sign-in that is still
  // going on.
  prq_->add(
      rid, "xbox_create_request_auth",
      [this](int status, RequestItem& item) {
        if (do_signin_rid_ == item.id) do_signin_rid_.reset();
        // The signal is sent only while the request is still queued, so the callback must run
        // before the item is removed. A cancelled request stays silent this way.
        if (!prq_ || !prq_->contains(item.id)) return;
        const std::optional<std::string> tag = get_gamertag();
        signals::emit(SGN_PS_AUTH_FINISHED, std::string("auth"), status == REQ_OK, status,
                      tag ? zcore::Value(*tag) : zcore::Value());
      },
      NO_TIMEOUT);
  return rid;
}

std::optional<std::string> Xbox::get_gamertag() {
  if (!get_status().truthy()) return std::nullopt;
  auto f = fn<int(char*, int)>("xbox_get_gamertag");
  if (!f) return std::nullopt;
  std::vector<char> buffer(GAMERTAG_BUFFER, '\0');
  const int n = f(buffer.data(), GAMERTAG_BUFFER);
  // The returned length is used to build the string, so it must lie inside the buffer: 5 for
  // "Rook7" passes, while 0, negatives and 1024 or more give no tag.
  if (n <= 0 || n >= GAMERTAG_BUFFER || buffer[0] == '\0') return std::nullopt;
  return std::string(buffer.data(), size_t(n));
}

// ---- achievements

std::optional<int> Xbox::update_achievement(const std::string& ach_id, int percent) {
  // Translates the game's achievement name to the service's id; a name missing from the table is
  // logged and no request is made.
  const zcore::Value& id = ids_["achievements"][ach_id];
  if (!id.is_string()) {
    log().error("xbox achievement id missing for %s", ach_id);
    return std::nullopt;
  }
  auto create = fn<int(const char*, int)>("xbox_create_request_ach_update");
  if (!inited || !create) return std::nullopt;
  const int rid = create(id.as_string().c_str(), percent);
  // Name and percentage are captured by value because the callback runs after this method has
  // returned.
  prq_->add(rid, "xbox_create_request_ach_update", [ach_id, percent](int status, RequestItem&) {
    if (status == REQ_OK)
      log().info("achievement %s set to %s%%", ach_id, percent);
    else
      log().info("achievement %s not updated. status:%s", ach_id, status);
  });
  return rid;
}

std::optional<int> Xbox::unlock_achievement(const std::string& ach_id) {
  return update_achievement(ach_id, 100);
}

std::optional<int> Xbox::reset_achievement(const std::string& ach_id) {
  return update_achievement(ach_id, 0);
}

void Xbox::show_achievements() {
  log().info("unsupported by xbox");
}

std::optional<int> Xbox::sync_achievements() {
  auto create = fn<int()>("xbox_create_request_ach_list");
  if (!inited || !create) return std::nullopt;
  const int rid = create();
  prq_->add(rid, "xbox_create_request_ach_list", [this](int status, RequestItem& item) {
    // The payload is fetched by request id, so a request that is no longer queued is left alone.
    if (!prq_ || !prq_->contains(item.id)) return;
    if (status != REQ_OK) {
      // A failed sync marks the time as false but keeps the list cached by an earlier one.
      sync_times_.set("achievements", false);
      return;
    }
    sync_times_.set("achievements", now());
    std::set<std::string> unlocked;
    auto payload = fn<const char*(int)>("xbox_get_cached_payload");
    if (const char* text = payload ? payload(item.id) : nullptr) {
      const std::string s = text;
      size_t at = 0;
      // Splits on commas and skips empty pieces: "12,,7" gives "12" and "7". After the last piece
      // `at` becomes size + 1, which ends the loop.
      while (at <= s.size()) {
        size_t comma = s.find(',', at);
        if (comma == std::string::npos) comma = s.size();
        if (comma > at) unlocked.insert(s.substr(at, comma - at));
        at = comma + 1;
      }
    }
    std::vector<std::string> ids;
    // The payload holds service ids, so the table is walked backwards to collect the game's own
    // names.
    const zcore::Value& table = ids_["achievements"];
    if (table.is_table())
      table.as_table()->for_each([&](const zcore::Value& game_id, const zcore::Value& srv_id) {
        if (game_id.is_string() && srv_id.is_string() && unlocked.count(srv_id.as_string()))
          ids.push_back(game_id.as_string());
      });
    std::sort(ids.begin(), ids.end());
    cached_achievements_ = std::move(ids);
  });
  return rid;
}

bool Xbox::get_achievement(const std::string& ach_id) const {
  // False means either not unlocked or never synced; sync_achievements() has to succeed before the
  // answer says anything.
  if (!cached_achievements_) return false;
  return std::find(cached_achievements_->begin(), cached_achievements_->end(), ach_id) !=
         cached_achievements_->end();
}

// ---- cloud documents

const zcore::Value& Xbox::get_sync_status() {
  if (inited) {
    // If the library's last sync time differs from the one noted in sync_finished(), the slots
    // count as unsynced. Before any sync the comparison is with -1, so a library that reports -1
    // changes nothing.
    if (auto f = fn<double()>("xbox_cloud_get_last_sync"); f && f() != last_sync_.value_or(-1))
      sync_times_.set("slots", false);
  }
  return sync_times_;
}

std::optional<std::string> Xbox::cloud_cached(const std::string& name) {
  auto f = fn<const char*(const char*)>("xbox_cloud_get_cached");
  const char* text = f ? f(name.c_str()) : nullptr;
  if (!text) return std::nullopt;
  // Copied at once, so the result doesn't depend on how long the library keeps its buffer.
  return std::string(text);
}

std::optional<int> Xbox::sync_slots() {
  if (!inited) return std::nullopt;
  if (sync_slots_rid_ && prq_->contains(*sync_slots_rid_)) {
    log().debug("sync_slots in progress with rid: %s", *sync_slots_rid_);
    return sync_slots_rid_;
  }
  std::string names;
  // Builds one comma-separated list, the three slot names followed by the settings name, so a
  // single request covers all four documents.
  for (int idx = 1; idx <= SLOTS; ++idx) names += storage.get_slot_name(idx) + ",";
  names += storage.get_settings_name();
  auto create = fn<int(const char*)>("xbox_create_request_cloud_sync");
  // A missing function gives -1 and so takes the same error path as a request the library refuses.
  const int rid = create ? create(names.c_str()) : -1;
  if (rid < 0) {
    log().error("error creating request to sync slots");
    return std::nullopt;
  }
  sync_slots_rid_ = rid;
  prq_->add(
      rid, "sync_slots", [this](int status, RequestItem& item) { sync_finished(status, item.id); },
      NO_TIMEOUT);
  return rid;
}

// Writes the winning cloud data to local storage before sending the two finish signals, so
// listeners find the merged state. Both signals go out on failure too, with `ok` false.
void Xbox::sync_finished(int status, int rid) {
  if (sync_slots_rid_ == rid) sync_slots_rid_.reset();
  if (!prq_ || !prq_->contains(rid)) return;
  const bool ok = status == REQ_OK;
  if (ok) {
    // Noted so that get_sync_status() can tell when the library has synced again since.
    if (auto f = fn<double()>("xbox_cloud_get_last_sync")) last_sync_ = f();
    sync_times_.set("slots", now());
    for (int idx = 1; idx <= SLOTS; ++idx) {
      // Data only: a text that is not a table literal reads as nothing.
      const zcore::Value cloud = read_document(cloud_cached(storage.get_slot_name(idx)));
      if (!cloud.is_table() || !cloud["levels"].is_table()) continue;
      const zcore::Value local = storage.load_slot(idx);
      // The cloud copy replaces the local one only when there is no local slot or get_best_slot()
      // picks something else; a result equal to the local slot leaves it untouched.
      if (local.is_table() && storage.get_best_slot(local, cloud) == local) continue;
      log().info("cloud slot %s wins", idx);
      // What the player had here stays on the device, beside the slot; a slot that cannot be
      // kept is not replaced, and the next sync offers the cloud copy again.
      if (!storage.replace_slot(cloud, idx))
        log().warning("cloud slot %s left for the next sync: the local slot stays as it was", idx);
    }
    const zcore::Value cloud_settings = read_document(cloud_cached(storage.get_settings_name()));
    if (cloud_settings.is_table()) {
      zcore::Value local = storage.load_settings();
      if (!local.is_table()) local = zcore::Value::table();
      const double local_ts = local["timestamp"].number_or(0);
      const double cloud_ts = cloud_settings["timestamp"].number_or(0);
      // Strictly newer wins: local 100 against cloud 120 merges, while equal stamps, or two
      // missing ones read as 0, keep the local settings. "timestamp" isn't an excluded key, so a
      // merge takes over the cloud's stamp and the same document isn't merged again.
      if (local_ts < cloud_ts) {
        // Merges key by key, so settings that exist only on this device survive.
        cloud_settings.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
          if (k.is_string() && !excluded(k.as_string())) local.set(k, v);
        });
        storage.save_settings(local, false);
      }
    }
  } else {
    sync_times_.set("slots", false);
  }
  signals::emit(SGN_PS_SYNC_SLOTS_FINISHED, std::string("cloudsave"), ok, rid, status);
  signals::emit(SGN_PS_SYNC_SETTINGS_FINISHED, std::string("cloudsave"), ok, rid, status);
}

std::optional<int> Xbox::push_document(const std::string& name, const std::string& text,
                                       const char* kind, const char* failure) {
  auto create = fn<int(const char*, const char*)>("xbox_create_request_cloud_push");
  const int rid = create ? create(name.c_str(), text.c_str()) : -1;
  if (rid < 0) {
    log().error("%s", failure);
    return std::nullopt;
  }
  // Queued without a callback; push_slot() and push_settings() attach theirs straight after,
  // through find().
  prq_->add(rid, kind);
  return rid;
}

std::optional<int> Xbox::push_slot(int idx) {
  if (!inited) return std::nullopt;
  const zcore::Value slot = storage.load_slot(idx);
  if (!slot.is_table()) return std::nullopt;
  const std::string failure = "error creating request to push slot " + std::to_string(idx);
  std::optional<int> rid = push_document(
      storage.get_slot_name(idx), storage.serialize_slot_text(slot), "push_slot", failure.c_str());
  if (!rid) return std::nullopt;
  // Can't be null, as push_document() has just queued this id.
  RequestItem* item = prq_->find(*rid);
  item->fields.set("idx", idx);
  item->callback = [](int status, RequestItem& it) {
    signals::emit(SGN_PS_PUSH_SLOT_FINISHED, std::string("cloudsave"), status == REQ_OK, it.id,
                  it.fields["idx"].int_or(0));
  };
  return rid;
}

std::optional<int> Xbox::push_settings() {
  if (!inited) return std::nullopt;
  const zcore::Value settings = storage.load_settings();
  // A separate table, so the filtering doesn't touch the loaded settings. If none could be loaded,
  // an empty document is pushed.
  zcore::Value shared = zcore::Value::table();
  if (settings.is_table())
    settings.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
      if (k.is_string() && !excluded(k.as_string())) shared.set(k, v);
    });
  std::optional<int> rid =
      push_document(storage.get_settings_name(), storage.serialize_slot_text(shared),
                    "push_settings", "error creating request to push settings");
  if (!rid) return std::nullopt;
  prq_->find(*rid)->callback = [](int status, RequestItem& it) {
    signals::emit(SGN_PS_PUSH_SETTINGS_FINISHED, std::string("cloudsave"), status == REQ_OK, it.id);
  };
  return rid;
}

std::optional<int> Xbox::delete_slot(int idx) {
  if (!inited) return std::nullopt;
  auto create = fn<int(const char*)>("xbox_create_request_cloud_delete");
  const int rid = create ? create(storage.get_slot_name(idx).c_str()) : -1;
  if (rid < 0) {
    log().error("error creating request to delete slot %s", idx);
    return std::nullopt;
  }
  // prq_ is set whenever `inited` is, because init() creates the queue before raising the flag.
  return queue_delete_slot(*prq_, rid, idx);
}

// One instance, made on first use. Handlers and callbacks capture its `this`, so the object must
// stay at one address.
Xbox& xbox() {
  static Xbox x;
  return x;
}

}  // namespace platform_services
