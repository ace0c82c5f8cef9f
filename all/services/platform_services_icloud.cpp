#include "all/services/platform_services_icloud.h"

#include "all/services/platform_services_http.h"
#include "all/signals.h"
#include "all/storage.h"
#include "all/storage_mappings.h"
#include "lib/zcore/plist.h"
#include "version.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_icloud");
  return l;
}

constexpr int SLOTS = 3;

// The older version's document of a slot (it counted slots from 0).
std::string legacy_name(int idx) {
  return "slot_" + std::to_string(idx - 1);
}

template <class Fn>
Fn* fn(const std::unique_ptr<NativeLibrary>& lib, const char* name) {
  return lib ? lib->function<Fn>(name) : nullptr;
}

}  // namespace

ICloud::ICloud() {
  log();  // the logger exists from the start, so its level can be set before its first line
  SRV_DISPLAY_NAME = "iCloud";
  update_interval = 2;
  can_be_paused = false;
  has_status = true;
}

bool ICloud::init(const std::string& kind, const zcore::Value& params) {
  if (!inited) {
    if (params.is_table() && params["sync_legacy"].is_bool())
      sync_legacy = params["sync_legacy"].as_bool();
    std::unique_ptr<NativeLibrary> lib = load_library("zcloud");
    if (!lib) {
      log().error("Error loading zcloud library");
      return false;
    }
    auto initialize = lib->function<bool()>("zcloud_initialize");
    if (!initialize || !initialize()) {
      log().error("Error initializing zcloud");
      return false;
    }
    lib_ = std::move(lib);
    prq_ = new_prq();
    inited = true;
  }
  if (handlers_.empty()) {
    handlers_.push_back(signals::register_handler(SGN_SLOT_SAVED, [this](int idx, bool sync) {
      if (sync) push_slot(idx);
    }));
    handlers_.push_back(
        signals::register_handler(SGN_SLOT_DELETED, [this](int idx) { delete_slot(idx); }));
  }
  add_name(kind);
  return true;
}

void ICloud::shutdown(const std::string&) {
  for (signals::Handle h : handlers_) signals::remove(h);
  handlers_.clear();
  if (inited)
    if (auto f = fn<void()>(lib_, "zcloud_shutdown")) f();
  names.clear();
  lib_.reset();
  inited = false;
}

zcore::Value ICloud::get_status() {
  if (!inited) return {};
  auto f = fn<int()>(lib_, "zcloud_get_status");
  if (f && f() == 1) return zcore::Value(true);
  return zcore::Value(false);
}

int ICloud::get_request_status(int rid) {
  if (!inited) return REQ_NONE;
  auto f = fn<int(int)>(lib_, "zcloud_get_request_status");
  return f ? f(rid) : REQ_NONE;
}

void ICloud::cancel_request(int rid) {
  if (prq_) prq_->remove(rid);
  if (inited)
    if (auto f = fn<void(int)>(lib_, "zcloud_delete_request")) f(rid);
}

const zcore::Value& ICloud::get_sync_status() {
  if (inited) {
    if (auto f = fn<double()>(lib_, "zcloud_get_last_sync"); f && f() != last_sync_.value_or(-1))
      sync_times_.set("slots", false);
  }
  return sync_times_;
}

std::optional<std::string> ICloud::cached(const std::string& name) {
  auto f = fn<const char*(const char*)>(lib_, "zcloud_get_cached_file");
  const char* text = f ? f(name.c_str()) : nullptr;
  if (!text) return std::nullopt;
  return std::string(text);
}

std::optional<int> ICloud::sync_slots() {
  auto create = fn<int(const char*, const char*)>(lib_, "zcloud_create_request_sync_slots");
  if (!inited || !create) return std::nullopt;
  std::string names, legacy;
  for (int idx = 1; idx <= SLOTS; ++idx) {
    names += (idx > 1 ? "," : "") + storage.get_slot_name(idx);
    legacy += (idx > 1 ? "," : "") + legacy_name(idx);
  }
  const int rid = create(names.c_str(), sync_legacy ? legacy.c_str() : "");
  if (rid < 0) {
    log().error("error creating request to sync slots");
    return std::nullopt;
  }
  prq_->add(rid, "sync_slots", [this](int status, RequestItem& item) {
    if (prq_ && prq_->contains(item.id)) sync_finished(status, item.id);
  });
  return rid;
}

void ICloud::sync_finished(int status, int rid) {
  if (status != REQ_OK) {
    log().info("sync slots failed. status:%s", status);
    sync_times_.set("slots", false);
    signals::emit(SGN_PS_SYNC_SLOTS_FINISHED, std::string("cloudsave"), false, rid, status);
    return;
  }
  if (auto f = fn<double()>(lib_, "zcloud_get_last_sync")) last_sync_ = f();
  sync_times_.set("slots", clock_ ? clock_() : wall_now());
  zcore::Value global = storage.load_global();
  if (!global.is_table()) global = zcore::Value::table();
  const bool importing = sync_legacy && global["cloud_imported"].is_nil();
  for (int idx = 1; idx <= SLOTS; ++idx) {
    const zcore::Value local = storage.load_slot(idx);
    // Data only: a text that is not a table literal reads as nothing.
    // An absent or empty document is no cloud slot (and nothing to complain about).
    const std::optional<std::string> doc = cached(storage.get_slot_name(idx));
    zcore::Value candidate =
        doc && !doc->empty() ? storage.deserialize_slot_text(*doc) : zcore::Value();
    if (!candidate.is_table() || !candidate["levels"].is_table()) candidate = zcore::Value();
    if (importing) {
      if (std::optional<std::string> old = cached(legacy_name(idx))) {
        const zcore::Value data = zcore::plist::parse(*old);
        if (data.is_table()) {
          zcore::Value imported = storage.new_slot(idx);
          storage_mappings::append_slot(data, imported);
          // The cloud slot wins ties with the imported one.
          candidate = candidate.is_table() ? storage.get_best_slot(candidate, imported) : imported;
          log().info("older cloud slot %s imported", legacy_name(idx));
        } else {
          log().info("older cloud slot %s is not a property list: skipped", legacy_name(idx));
        }
      }
    }
    if (!candidate.is_table()) continue;
    if (local.is_table() && storage.get_best_slot(local, candidate) == local) continue;
    log().info("cloud slot %s wins", idx);
    // What the player had here stays on the device, beside the slot; a slot that cannot be
    // kept is not replaced, and the next sync offers the cloud copy again.
    if (!storage.replace_slot(candidate, idx))
      log().warning("cloud slot %s left for the next sync: the local slot stays as it was", idx);
  }
  if (importing) {
    global.set("cloud_imported", std::string(version.string));
    storage.save_global(global);
  }
  signals::emit(SGN_PS_SYNC_SLOTS_FINISHED, std::string("cloudsave"), true, rid, 0);
}

std::optional<int> ICloud::push_slot(int idx, std::optional<bool> overwrite) {
  auto create =
      fn<int(const char*, int, const char*, bool)>(lib_, "zcloud_create_request_push_slot");
  if (!inited || !create) return std::nullopt;
  const zcore::Value slot = storage.load_slot(idx);
  if (!slot.is_table()) return std::nullopt;
  const int rid = create(storage.get_slot_name(idx).c_str(), int(storage.get_slot_progress(slot)),
                         storage.serialize_slot_text(slot).c_str(), overwrite == true);
  if (rid < 0) {
    log().error("error creating request to push slot %s", idx);
    return std::nullopt;
  }
  RequestItem& item = prq_->add(rid, "push_slot", [](int status, RequestItem& it) {
    signals::emit(SGN_PS_PUSH_SLOT_FINISHED, std::string("cloudsave"), status == REQ_OK, it.id,
                  it.fields["idx"].int_or(0));
  });
  item.fields.set("idx", idx);
  return rid;
}

std::optional<int> ICloud::delete_slot(int idx) {
  auto create = fn<int(const char*)>(lib_, "zcloud_create_request_delete_file");
  if (!inited || !create) return std::nullopt;
  const int rid = create(storage.get_slot_name(idx).c_str());
  if (rid < 0) {
    log().error("error creating request to delete slot %s", idx);
    return std::nullopt;
  }
  return queue_delete_slot(*prq_, rid, idx);
}

ICloud& icloud() {
  static ICloud c;
  return c;
}

}  // namespace platform_services
