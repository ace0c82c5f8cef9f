/*
 * Keeps the bookkeeping that service providers lean on. A request waits under its id with its
 * callback and start time until it is removed; nothing here runs that callback. For libraries,
 * library_situation() gathers the facts of the run, get_library_file() turns them into a path, and
 * load_library() opens it and hands back an owning wrapper. The clock, platform and bin folder
 * settings sit in function-local statics, so a setter affects only the calls that follow it. Ad
 * rewards go through one load, change and save of the slot.
 */
#include "all/services/platform_services_utils.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

#include "all/signals.h"
#include "all/storage.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "platform/clock.h"
#include "platform/filesystem.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return logger();
}

MonotonicClock& clock_fn() {
  static MonotonicClock c;
  return c;
}

std::string& bin_setting() {
  static std::string b;
  return b;
}

std::string replace_all(std::string s, char from, char to) {
  std::replace(s.begin(), s.end(), from, to);
  return s;
}

}  // namespace

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("platform_services");
  return l;
}

void set_monotonic_clock(MonotonicClock clock) {
  clock_fn() = std::move(clock);
}

double monotonic_now() {
  // An empty std::function tests false here; calling it would throw, so the game clock takes over.
  if (clock_fn()) return clock_fn()();
  return platform::clock::get_game_time();
}

// Reusing an id that is still queued replaces the old item without running its callback or
// on_drop.
RequestItem& PendingRequests::add(int rid, std::string kind,
                                  std::function<void(int, RequestItem&)> callback,
                                  std::optional<double> timeout) {
  auto item = std::make_shared<RequestItem>();
  item->id = rid;
  item->kind = std::move(kind);
  item->callback = std::move(callback);
  item->timeout = timeout;
  item->ts = monotonic_now();
  // Taken before the move below, which leaves `item` null; the request itself stays where it is on
  // the heap.
  RequestItem& ref = *item;
  items_[rid] = std::move(item);
  return ref;
}

// Runs neither callback nor on_drop: the caller gets both in the copy and decides. Pointers from
// find() dangle afterwards unless someone keeps the item through hold().
std::optional<RequestItem> PendingRequests::remove(int rid) {
  auto it = items_.find(rid);
  if (it == items_.end()) return std::nullopt;
  // A copy: the registry may still hold the item through its callback.
  RequestItem out = *it->second;
  items_.erase(it);
  return out;
}

RequestItem* PendingRequests::find(int rid) {
  auto it = items_.find(rid);
  return it == items_.end() ? nullptr : it->second.get();
}

std::shared_ptr<RequestItem> PendingRequests::hold(int rid) const {
  auto it = items_.find(rid);
  return it == items_.end() ? nullptr : it->second;
}

// A snapshot, so the caller may add or remove requests while walking it; an id may be gone by the
// time it is reached.
std::vector<int> PendingRequests::ids() const {
  std::vector<int> out;
  out.reserve(items_.size());
  for (const auto& [id, item] : items_) out.push_back(id);
  return out;
}

std::unique_ptr<PendingRequests> new_prq() {
  return std::make_unique<PendingRequests>();
}

int queue_delete_slot(PendingRequests& prq, int rid, int idx) {
  RequestItem& item = prq.add(rid, "delete_slot", [](int status, RequestItem& it) {
    signals::emit(SGN_PS_DELETE_SLOT_FINISHED, std::string("cloudsave"), status == REQ_OK, it.id,
                  it.fields["idx"].int_or(0));
  });
  item.fields.set("idx", idx);
  return rid;
}

// ---- native libraries

namespace {
std::optional<std::string>& platform_setting() {
  static std::optional<std::string> s;
  return s;
}
}  // namespace

const std::string& run_platform() {
  static const std::string built(VH_PLATFORM);
  // The reference may point into the setting itself, so don't keep it across set_run_platform().
  return platform_setting() ? *platform_setting() : built;
}

void set_run_platform(std::optional<std::string> name) {
  platform_setting() = std::move(name);
}

bool uses_phone_bridge() {
  return run_platform() == "android";
}

void set_library_bin(std::string folder) {
  bin_setting() = std::move(folder);
}

LibrarySituation library_situation() {
  LibrarySituation s;
  s.packaged = platform::fs::is_fused();
  s.os = VH_OS.empty() ? std::string("Linux") : VH_OS;
#if defined(__x86_64__)
  s.arch = "x64";
#elif defined(__aarch64__)
  s.arch = "arm64";
#else
  s.arch = "x86";
#endif
  // A development run may name another folder (the build tree's stand-in libraries).
  const char* env_bin = DEBUG ? std::getenv("VH_NATIVE_BIN") : nullptr;
  // The explicit setting wins, then the environment variable (debug builds only), then the default
  // folder.
  if (!bin_setting().empty()) {
    s.bin = bin_setting();
  } else if (env_bin && *env_bin) {
    s.bin = env_bin;
  } else {
    std::string base = VH_FULLPATH_BASE;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // With the trailing slashes gone, "/home/game/src/" gives the parent "/home/game" and the bin
    // "/home/game/platform/bin". Had the slash stayed, the source folder itself would pass for the
    // parent. A bare "src" gives "./platform/bin".
    const size_t slash = base.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : base.substr(0, slash);
    s.bin = parent + "/platform/bin";
  }
  return s;
}

// An empty string means no folder is named and the system's own library search applies; nullopt
// means the system is unknown.
std::optional<std::string> get_library_path(const LibrarySituation& s) {
  if (s.packaged) return std::string();
  if (s.os == "Windows") {
    if (!s.debug) return std::string();
    return replace_all(s.bin + "/Windows." + s.arch, '/', '\\');
  }
  if (s.os == "OS X") return s.bin + "/macOS";
  if (s.os == "iOS") return s.bin + "/iOS";
  if (s.os == "Linux" || s.os == "Android") return s.bin + "/" + s.os;
  return std::nullopt;
}

std::string get_library_file(const LibrarySituation& s, const std::string& name) {
  if (s.packaged) return s.os == "Windows" ? name + ".dll" : name;
  // The branches below that dereference `path` are those for which get_library_path() gives a
  // folder. A system added here must be added there too, or an empty optional is dereferenced.
  const std::optional<std::string> path = get_library_path(s);
  if (s.os == "Windows") {
    if (!s.debug) return name + ".dll";
    return replace_all(*path + "/" + name + ".dll", '/', '\\');
  }
  if (s.os == "OS X") return *path + "/lib" + name + ".dylib";
  if (s.os == "iOS") return *path + "/lib" + name + ".a";
  if (s.os == "Linux" || s.os == "Android") return *path + "/lib" + name + ".so";
  return name;
}

std::optional<std::string> get_library_path() {
  return get_library_path(library_situation());
}

std::string get_library_file(const std::string& name) {
  return get_library_file(library_situation(), name);
}

NativeLibrary::~NativeLibrary() {
  if (own_ && handle_) dlclose(handle_);
}

void* NativeLibrary::symbol(const std::string& name) const {
  // On glibc a null handle means RTLD_DEFAULT, so without this test dlsym would search the whole
  // program.
  if (!handle_) return nullptr;
  return dlsym(handle_, name.c_str());
}

std::unique_ptr<NativeLibrary> load_library(const LibrarySituation& s, const std::string& name) {
  if (s.os == "iOS") {
    // The libraries are linked into the program: its own symbols serve.
    void* self = dlopen(nullptr, RTLD_NOW);
    if (!self) {
      log().error("native library %s: the program's own symbols cannot be had: %s", name,
                  std::string(dlerror()));
      return nullptr;
    }
    return std::make_unique<NativeLibrary>(self, true);
  }
  const std::string file = get_library_file(s, name);
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the library's symbols out of later lookups by others.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror() clears its message as it returns it, so it is called once and the result kept.
    const char* why = dlerror();
    log().error("native library %s cannot be loaded from %s: %s", name, file,
                std::string(why ? why : "unknown"));
    return nullptr;
  }
  return std::make_unique<NativeLibrary>(handle, true);
}

std::unique_ptr<NativeLibrary> load_library(const std::string& name) {
  return load_library(library_situation(), name);
}

// ---- advert rewards

void deliver_rewards(const zcore::Value& rewards) {
  if (!rewards.is_table()) {
    log().debug("rewards empty. skipping");
    return;
  }
  zcore::Value slot = storage.active_slot_idx ? storage.load_slot() : zcore::Value();
  if (!slot.is_table()) {
    log().error("error giving ad reward. slot could not be loaded");
    return;
  }
  const zcore::Value& items = rewards["items"];
  if (items.is_table() && items.length() > 0) {
    zcore::Value bag = slot["bag"];
    if (!bag.is_table()) {
      bag = zcore::Value::table();
      slot.set("bag", bag);
    }
    for (int i = 1; i <= items.length(); ++i) {
      const zcore::Value& item = items[i];
      if (!item.is_string()) continue;
      // Repeated names add up: two "bomb" entries on a bag holding 1 leave 3.
      bag.set(item, bag[item].number_or(0) + 1);
    }
  }
  for (const char* field : {"crowns", "gems"}) {
    const double add = rewards[field].number_or(0);
    // Missing, non-numeric, zero and negative amounts are ignored, so a reward can't lower a
    // balance.
    if (add > 0) slot.set(field, slot[field].number_or(0) + add);
  }
  storage.save_slot(slot, std::nullopt, true);
}

}  // namespace platform_services
