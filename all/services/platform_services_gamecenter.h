// The game centre (kinds "achievements" and "leaderboards", one provider): achievements
// unlocked through the native library "zgamekit" as the game earns them, the achievement and
// leaderboard screens, the endless stages' scores, and a fetch of the player's unlocked
// achievements:
//
//   gc.sync_achievements();   // then SGN_PS_SYNC_ACHIEVEMENTS_FINISHED("achievements", ok, rid)
//   gc.list_achievements();   // the service ids unlocked at the last fetch
//
// Ids come from the service-id table's entry named by the param `id` ("gamecenter").
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/services/platform_services.h"
#include "platform/signal.h"

namespace platform_services {

class GameCenter final : public Provider {
 public:
  GameCenter();

  // The first kind loads and starts the library and takes the ids; each kind registers its
  // handlers (achievements: "got-achievement"; leaderboards: "game-defeat").
  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  zcore::Value get_status() override { return zcore::Value(inited); }
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  int get_request_status(int rid) override;
  void cancel_request(int rid) override;

  // Where an older desktop install kept its saves: the home folder's ".config".
  std::string get_install_dir() const;
  void do_signin() {}
  void do_signout() {}
  void unlock_achievement(const std::string& ach_id);
  std::optional<int> sync_achievements();
  std::vector<std::string> list_achievements();
  void reset_achievements();
  void show_achievements();
  void show_leaderboard(int level_idx, int diff_idx);
  void submit_score(int level_idx, int diff_idx, int score);

  // {achievements = time of the last successful fetch, or false}.
  const zcore::Value& get_sync_status() const { return sync_times_; }
  const std::map<std::string, std::vector<signals::Handle>>& signal_handlers() const {
    return signal_handlers_;
  }
  void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }
  // How many times the library was started (tests).
  int library_starts = 0;

 private:
  std::optional<std::string> board_id(int level_idx, int diff_idx);
  void register_handlers(const std::string& kind);
  std::unique_ptr<NativeLibrary> lib_;
  std::unique_ptr<PendingRequests> prq_;
  zcore::Value ids_;
  zcore::Value sync_times_ = zcore::Value::table();
  std::map<std::string, std::vector<signals::Handle>> signal_handlers_;
  std::function<double()> clock_;
};

GameCenter& gamecenter();

}  // namespace platform_services
