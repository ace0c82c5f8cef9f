// The phone's game services (service 1): one provider for the kinds "achievements", "cloudsave"
// and "leaderboards", all under the registry name "gps". It signs the player in and out, unlocks
// the store achievements that match the game's, shows the service's own achievement and
// leaderboard screens, submits the endless stages' scores, and keeps the three save slots in
// step with their cloud copies:
//
//   gps.sync_slots();        // then SGN_PS_SYNC_SLOTS_FINISHED("cloudsave", ok, rid, status)
//
// After a successful sync the slot with more progress wins (equal progress keeps the local
// one; a replaced local file is kept beside it as "slot_N.replaced-K.tbl"); every slot saved
// locally with the sync flag is pushed and every slot deleted locally is deleted in the cloud.
// Cloud texts are read as data only, never run. The status (true while signed in) is polled by
// the registry every 3 s; a sign-in or sign-out polls at once.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/services/platform_services.h"
#include "platform/signal.h"

namespace platform_services {

class GameServices final : public QueuedPhoneProvider {
 public:
  static constexpr int ID = 1;
  GameServices();

  // The first kind that starts starts the phone's service; each kind then registers its
  // signal handlers (achievements: "got-achievement"; cloudsave: "slot-saved", "slot-deleted";
  // leaderboards: "game-defeat").
  bool init(const std::string& kind, const zcore::Value& params) override;
  // Stops for every kind and removes every handler.
  void shutdown(const std::string& kind) override;
  // True while the player is signed in; nil otherwise.
  zcore::Value get_status() override;

  bool no_signin() const { return false; }
  void do_signin();
  void do_signout();
  void unlock_achievement(const std::string& ach_id);
  void show_achievements();
  void show_leaderboard(int level_idx, int diff_idx);
  void submit_score(int level_idx, int diff_idx, int score);

  // {slots = seconds since the epoch of the last successful sync, or false after a failed one}.
  const zcore::Value& get_sync_status() const { return sync_times_; }
  std::optional<int> sync_slots();
  std::optional<int> push_slot(int idx, std::optional<bool> overwrite = std::nullopt);
  std::optional<int> delete_slot(int idx);

  // The wall clock the sync times are stamped with (seconds); empty: the system's (tests).
  void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }

 private:
  std::optional<std::string> board_id(int level_idx, int diff_idx);
  void sync_finished(int status, int rid);
  void register_handlers(const std::string& kind);

  zcore::Value ids_;
  zcore::Value sync_times_ = zcore::Value::table();
  std::map<std::string, std::vector<signals::Handle>> signal_handlers_;
  std::function<double()> clock_;
};

GameServices& game_services();
// The started game services of the registry under `kind`, or nullptr.
GameServices* running_gps(const std::string& kind = "achievements");

}  // namespace platform_services
