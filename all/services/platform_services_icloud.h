// Cloud documents (kind "cloudsave"): the three save slots kept in step with documents of the
// player's cloud storage through the native library "zcloud". There is no sign-in; a sync
// reads each slot's document (its file name) and keeps whichever of the local and the cloud
// slot `get_best_slot` prefers (progress, challenge stars, gems, crowns; a full tie keeps the
// local one). The local file a cloud slot replaces is kept beside it as
// "slot_N.replaced-K.tbl". With the param `sync_legacy`, the first successful sync of an
// install also imports the older version's property-list documents ("slot_0".."slot_2") and
// marks the global record's `cloud_imported`.
//
//   icloud.sync_slots();   // then SGN_PS_SYNC_SLOTS_FINISHED("cloudsave", ok, rid, status)
//
// Every slot saved locally with the sync flag is pushed, every slot deleted locally is deleted
// in the cloud. Cloud texts are read as data only, never run. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/services/platform_services.h"
#include "platform/signal.h"

namespace platform_services {

class ICloud final : public Provider {
 public:
  ICloud();

  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  // Nil when not started; true while the cloud is available.
  zcore::Value get_status() override;
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  int get_request_status(int rid) override;
  void cancel_request(int rid) override;

  bool no_signin() const { return true; }
  void do_signin() {}
  void do_signout() {}

  // {slots = time of the last successful sync, or false}; false also once the library has
  // synced since (its last-sync time changed).
  const zcore::Value& get_sync_status();
  std::optional<int> sync_slots();
  std::optional<int> push_slot(int idx, std::optional<bool> overwrite = std::nullopt);
  std::optional<int> delete_slot(int idx);

  bool sync_legacy = false;
  // The wall clock the sync times are stamped with (seconds); empty: the system's (tests).
  void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }

 private:
  void sync_finished(int status, int rid);
  std::optional<std::string> cached(const std::string& name);
  std::unique_ptr<NativeLibrary> lib_;
  std::unique_ptr<PendingRequests> prq_;
  std::vector<signals::Handle> handlers_;
  zcore::Value sync_times_ = zcore::Value::table();
  std::optional<double> last_sync_;
  std::function<double()> clock_;
};

ICloud& icloud();

}  // namespace platform_services
