// The console's live services (kinds "achievements" and "cloudsave", one provider; it also
// signs the player in and reports that under "auth"): the player's gamertag, achievements,
// the three save slots and the shared part of the settings record kept in step with cloud
// documents, window focus passed on to the library, and whether a game controller is there.
// All through the native library `lib_name` (the console's "zxsapi"):
//
//   xbox.do_signin();     // then SGN_PS_AUTH_FINISHED("auth", ok, status, gamertag or nil)
//   xbox.sync_slots();    // then SGN_PS_SYNC_SLOTS_FINISHED and SGN_PS_SYNC_SETTINGS_FINISHED
//
// A sync keeps the cloud slot that `get_best_slot` prefers (the local file it replaces stays
// beside it as "slot_N.replaced-K.tbl") and takes the cloud settings only when their
// `timestamp` is newer, never the device's own keys (window size, texture size and the like).
// Sign-in and slot sync have one request at a time and never time out. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/services/platform_services.h"
#include "platform/signal.h"

namespace platform_services {

class Xbox final : public Provider {
 public:
  static constexpr double JOYSTICK_RECONFIGURE_TIMEOUT = 2;
  // Settings that stay on the device.
  static const std::vector<std::string>& excluded_settings_keys();
  Xbox();

  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  // Passes on the focus changes that are due.
  void update(double dt) override;
  // Nil when not started; true while signed in.
  zcore::Value get_status() override;
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  int get_request_status(int rid) override;
  void cancel_request(int rid) override;
  // The controller check.
  void late_update(double dt) override;

  void focus_changed(bool active);
  std::optional<int> do_signin();
  void auth() {}
  void deauth() {}
  bool is_auth() { return get_status().truthy(); }
  std::optional<std::string> get_gamertag();
  std::optional<int> unlock_achievement(const std::string& ach_id);
  std::optional<int> reset_achievement(const std::string& ach_id);
  void show_achievements();
  std::optional<int> sync_achievements();
  const std::optional<std::vector<std::string>>& list_achievements() const {
    return cached_achievements_;
  }
  bool get_achievement(const std::string& ach_id) const;

  // {slots, achievements = time of the last successful sync, or false}; slots false also once
  // the library has synced since.
  const zcore::Value& get_sync_status();
  std::optional<int> sync_slots();
  std::optional<int> push_slot(int idx);
  std::optional<int> delete_slot(int idx);
  std::optional<int> push_settings();

  bool has_valid_joystick() const;
  bool should_show_joystick_dialog() const { return no_joystick_present; }
  bool no_joystick_present = true;

  // ---- what tests replace
  // The clock of the sync times and focus changes (seconds since the epoch); empty: the system's.
  std::function<double()> clock;
  // Controllers connected now; empty: the framework's joysticks.
  std::function<int()> joystick_count;

 private:
  std::optional<int> update_achievement(const std::string& ach_id, int percent);
  void register_handlers(const std::string& kind);
  void sync_finished(int status, int rid);
  std::optional<std::string> cloud_cached(const std::string& name);
  std::optional<int> push_document(const std::string& name, const std::string& text,
                                   const char* kind, const char* failure);
  double now() const;
  template <class Fn>
  Fn* fn(const char* name) const {
    return lib_ ? lib_->function<Fn>(name) : nullptr;
  }

  std::vector<std::unique_ptr<NativeLibrary>> required_libs_;
  std::unique_ptr<NativeLibrary> lib_;
  std::string lib_name_;
  bool lib_started_ = false;
  zcore::Value ids_;
  std::unique_ptr<PendingRequests> prq_;
  std::map<std::string, std::vector<signals::Handle>> signal_handlers_;
  zcore::Value sync_times_ = zcore::Value::table();
  std::optional<double> last_sync_;
  std::optional<int> do_signin_rid_, sync_slots_rid_;
  std::optional<std::vector<std::string>> cached_achievements_;
  std::deque<std::pair<double, bool>> delayed_focus_changed_;
  std::optional<double> no_joystick_since_;
};

Xbox& xbox();

}  // namespace platform_services
