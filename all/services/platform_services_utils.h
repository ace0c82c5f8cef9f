// What every platform service provider shares: the pending-request queue, the native libraries
// by operating system, and the delivery of advert rewards into the active save slot.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"

namespace platform_services {

// The logger of the registry and its utilities ("platform_services").
zcore::Logger& logger();

// Seconds a pending request may stay pending when its item names no time-out.
inline constexpr double PLATFORM_SERVICE_TIMEOUT = 60;
// The time-out that never ends.
inline constexpr double NO_TIMEOUT = -1;

// Request status codes with a fixed meaning.
inline constexpr int REQ_PENDING = 1;
inline constexpr int REQ_OK = 0;
inline constexpr int REQ_NONE = -1;
inline constexpr int REQ_ERR_CLOUD_SYNC_REFUSED = 12;
inline constexpr int REQ_ERR_IAP_PURCHASE_PENDING = 22;
inline constexpr int REQ_ERR_VIDEO_CLOSED_EARLY = 31;

// Why a request left its queue without its callback.
enum class DropReason { timed_out, no_such_request };

struct RequestItem {
  int id = 0;
  // Names the operation in log lines ("sync_remote_config", "http_get:<url>").
  std::string kind;
  // Called with (status, item) when the request ends with any status but 1 and -1.
  std::function<void(int status, RequestItem& item)> callback;
  // Called when the request is dropped (timed out, or no longer known to its source), for
  // operations whose state must end (a purchase in progress, sounds paused for an advert).
  // Items without it are dropped silently.
  std::function<void(DropReason why, RequestItem& item)> on_drop;
  // The monotonic clock's seconds when the item was added.
  double ts = 0;
  // Seconds; nullopt: PLATFORM_SERVICE_TIMEOUT; NO_TIMEOUT: never.
  std::optional<double> timeout;
  // What the issuing provider keeps with the request (a slot index, a product id).
  zcore::Value fields = zcore::Value::table();
};

// The monotonic clock the queues stamp their items with (seconds): the game's clock (frames in a
// headless run, so a time-out falls in the same frame on any machine). Tests replace it.
using MonotonicClock = std::function<double()>;
void set_monotonic_clock(MonotonicClock clock);  // empty: the platform's clock
double monotonic_now();

// A provider's pending requests by id.
class PendingRequests {
 public:
  // Adds (or replaces) the request `rid`; the item stays valid while it is queued.
  RequestItem& add(int rid, std::string kind,
                   std::function<void(int, RequestItem&)> callback = nullptr,
                   std::optional<double> timeout = std::nullopt);
  // The removed item, or nullopt when none had the id.
  std::optional<RequestItem> remove(int rid);
  bool contains(int rid) const { return items_.count(rid) > 0; }
  RequestItem* find(int rid);
  // The item kept alive for the holder, even if removed meanwhile (the registry holds it
  // through its callback, which may remove it).
  std::shared_ptr<RequestItem> hold(int rid) const;
  // The ids queued now, ascending (the request step works on these).
  std::vector<int> ids() const;
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  // Items live behind pointers so a callback that adds requests leaves the others in place.
  std::map<int, std::shared_ptr<RequestItem>> items_;
};

std::unique_ptr<PendingRequests> new_prq();

// Queues the cloud's deletion of slot `idx` as request `rid`; its end sends
// SGN_PS_DELETE_SLOT_FINISHED ("cloudsave", success, request id, idx). Gives `rid`.
int queue_delete_slot(PendingRequests& prq, int rid, int idx);

// ---- the platform the providers run on

// The run-time platform: the build's VH_PLATFORM unless set. On "android" the providers and the
// phone branches of start-up, the safe frame and the error handler reach the phone through the
// bridge (jni_android); elsewhere providers load their native libraries (load_library).
const std::string& run_platform();
// Another platform (tests); nullopt: the build's again.
void set_run_platform(std::optional<std::string> name);
bool uses_phone_bridge();

// ---- native libraries

// What decides where a native library lives.
struct LibrarySituation {
  bool packaged = false;
  std::string os;    // "Windows", "OS X", "iOS", "Linux", "Android", ...
  std::string arch;  // processor architecture, for Windows debug builds
  bool debug = DEBUG;
  // The folder that holds the native libraries when not packaged: the game's source folder's
  // parent + "/platform/bin" unless set (tests point it at the build tree).
  std::string bin;
};
// The situation of this run (VH_OS, the program's packaging, the bin folder setting).
LibrarySituation library_situation();
// The bin folder setting (empty: the default).
void set_library_bin(std::string folder);

// The folder of the native libraries (nullopt where the system has none) and a library's file.
std::optional<std::string> get_library_path(const LibrarySituation& s);
std::string get_library_file(const LibrarySituation& s, const std::string& name);
std::optional<std::string> get_library_path();
std::string get_library_file(const std::string& name);

// A loaded native library: its functions by name.
class NativeLibrary {
 public:
  explicit NativeLibrary(void* handle, bool own) : handle_(handle), own_(own) {}
  ~NativeLibrary();
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;
  // The function's address, or nullptr when the library lacks it.
  void* symbol(const std::string& name) const;
  template <class Fn>
  Fn* function(const std::string& name) const {
    return reinterpret_cast<Fn*>(symbol(name));
  }

 private:
  void* handle_;
  bool own_;
};
// The library `name` (on "iOS" the program's own symbols), or nullptr with the reason logged.
std::unique_ptr<NativeLibrary> load_library(const std::string& name);
std::unique_ptr<NativeLibrary> load_library(const LibrarySituation& s, const std::string& name);

// ---- advert rewards

// Adds an ad rewards record {items, crowns, gems} to the active save slot and saves it with the
// sync flag. Without a record or an active slot nothing is written (the reason logged).
void deliver_rewards(const zcore::Value& rewards);

}  // namespace platform_services
