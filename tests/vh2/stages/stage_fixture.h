// The fixture of the campaign stage tests: a battle of a shipped stage started as the battle
// screen starts it, with the game's own templates and stage files, at the tick length the test
// is instantiated with.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "constants.h"
#include "platform/frame_rate.h"
#include "platform/signal.h"
#include "vh2/achievements_data.h"
#include "vh2/game_module.h"
#include "vh2/upgrades.h"

namespace stage_tests {

// The tolerance of the stages' position and time checks.
inline constexpr double EPS = 1e-6;

using zcore::Point;

class DesertStages : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    saved_tick_ = TICK_LENGTH;
    TICK_LENGTH = GetParam();
    level_files::set_dirs("", "");
    achievements.init(achievements_data::load());  // the game's, which the battles count towards
  }
  void TearDown() override {
    if (victory_hook_) signals::remove(*victory_hook_);
    stop();
    TICK_LENGTH = saved_tick_;
    achievements.init(std::vector<AchievementRow>{});
  }
  // Ends the battle, to start another in the same test.
  void stop() {
    // The battle's sounds go with it, as the director lets them go when its screen leaves: a
    // test program plays many battles, and the audio sources are few.
    if (sound_db.initialized) {
      for (const std::string& g : sound_groups_) sound_db.unload_group(g);
    }
    sound_groups_.clear();
    if (game_) game_->destroy();
    game_.reset();
    store_.reset();
    save_.reset();
    upgrades.init();
  }

  // Starts a battle of the stage in the mode with the selected hero (the slot's when empty).
  Store& start(const std::string& stage, int mode, const std::string& hero = "") {
    watched_.clear();
    save_ = std::make_unique<battle_setup::ScratchSave>("vh_stages_test", game_module_);
    if (!hero.empty()) {
      zcore::Value slot = storage.load_slot();
      slot["heroes"].set("selected", hero);
      storage.save_slot(slot);
    }
    battle_setup::Options o;
    o.request = battle_request::for_stage(stage, mode, DIFFICULTY_NORMAL);
    std::string error;
    store_ = battle_setup::load_stage(o, &error);
    EXPECT_TRUE(store_) << error;
    game_ = battle_setup::make_game(store_, o);
    battle_setup::load_assets(battle_setup::battle_atlases(*game_), false);
    sound_groups_ = battle_setup::battle_sound_groups(*game_);
    battle_setup::load_sounds(sound_groups_);
    // Nothing plays the queued sounds here: the battle starts with none heard yet, whatever the
    // tests before queued.
    sound_db.request_queue.clear();
    game_->init(o.screen_w, o.screen_h, [](const BattleOutcome&) {});
    EXPECT_TRUE(game_->start_failures.empty());
    return *store_;
  }
  // The waves over as if beaten: no more groups, every enemy gone without its gold.
  void end_waves() {
    store_->wave_spawn_thread.reset();
    store_->waves_active.clear();
    store_->waves_finished = true;
    level_utils::kill_all_enemies(store_.get(), true);
  }
  // From now on the battle time of the victory is noted in `victory_at_` (-1 until it comes).
  void watch_victory() {
    victory_at_ = -1;
    if (!victory_hook_) {
      victory_hook_ =
          signals::register_handler(SGN_GAME_VICTORY, [this](Store*) { victory_at_ = now(); });
    }
  }
  // The battle's clock.
  double now() const { return store_ ? store_->tick_ts : 0; }
  // Sends a wave group as the wave system does; returns the time the stage sees it.
  double send_group(int n) {
    store_->wave_group_number = n;
    return now() + TICK_LENGTH;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) game_->update(TICK_LENGTH * 1.0001);
  }
  std::vector<EntityPtr> of(const std::string& tpl) const {
    return level_utils::list_entities(store_->entities, tpl);
  }
  // Ticks `seconds`, giving every entity to `noted` on the tick it is first seen (once for the
  // whole battle: `watched_` holds their ids); stops early, with true, when `done` holds.
  bool run_watching(double seconds, const std::function<void(const EntityPtr&)>& noted,
                    const std::function<bool()>& done = {}) {
    const double end = now() + seconds - 1e-6;
    while (now() < end) {
      ticks(1);
      for (const auto& [id, e] : store_->entities) {
        if (watched_.insert(id).second) noted(e);
      }
      if (done && done()) return true;
    }
    return false;
  }
  // Every entity on a holder, by holder id.
  std::map<std::string, EntityPtr> by_holder() const {
    std::map<std::string, EntityPtr> out;
    for (const auto& [id, e] : store_->entities) {
      if (e->tower && e->tower->holder_id.is_string()) out[e->tower->holder_id.as_string()] = e;
    }
    return out;
  }

  Vh2Game game_module_;
  std::unique_ptr<battle_setup::ScratchSave> save_;
  std::shared_ptr<Store> store_;
  std::shared_ptr<Game> game_;
  std::vector<std::string> sound_groups_;
  std::set<int> watched_;
  double saved_tick_ = 0;
  std::optional<signals::Handle> victory_hook_;
  double victory_at_ = -1;
};

}  // namespace stage_tests
