// This game's achievement triggers: one handler per battle signal that turns the event into
// counting and awarding calls of the achievements module.
//
// Registered once by the achievements module's init and kept for the whole run. The triggers
// keep no counters of their own (everything goes through the module), except the lives at the
// start of the current moon phase.
//
// The handlers take the arguments their signals declare. Where a handler needs the running
// battle and the signal does not carry it, it asks the module's store.
#pragma once

#include <memory>
#include <optional>

#include "all/achievements.h"
#include "all/signals.h"
#include "platform/signal.h"

class AchievementTriggers {
 public:
  // Remembers the module and registers the handlers.
  void register_handlers(Achievements& a);

  Achievements* A = nullptr;
  // The lives when the current moon phase began; absent outside a phase. Dropped when a battle
  // starts or restarts, so a phase is only ever compared within its own battle.
  std::optional<int> _moon_start_lives;

  // The handlers, each called with its signal's arguments.
  void h_boss_killed(const EntityPtr& boss);
  void h_count_group_changed(const EntityPtr& e, int count, int change);
  void h_early_wave_called();
  void h_entity_damaged(const EntityPtr& target, const EntityPtr& damage);
  void h_entity_healed(const EntityPtr& source, const EntityPtr& unit);
  void h_entity_killed(const EntityPtr& e, const EntityPtr& damage);
  void h_entity_revived(const EntityPtr& soldier, int revive_count);
  void h_game_victory(Store* store);
  void h_health_regen(const EntityPtr& soldier, double amount);
  void h_hero_level_increased(const EntityPtr& hero);
  void h_mod_applied(const EntityPtr& mod, const EntityPtr& target);
  void h_next_wave_ready(const std::shared_ptr<WaveGroup>& group);
  void h_next_wave_sent();
  void h_notification_shown(const zcore::Value& record);
  void h_power_used(int power);
  void h_rally_point_changed();
  void h_soldier_attack(Entity* soldier, Attack* attack, const zcore::Value& signal);
  void h_soldier_dodge();
  void h_soldier_pickpocket(Entity* soldier, int gold);
  void h_tower_removed();
  void h_tower_spawn(const EntityPtr& tower, const EntityPtr& spawned);
  void h_tower_upgraded(const EntityPtr& tower, const EntityPtr& old);
  void h_moon_changed(bool active, Store* store);
  void h_enemy_reached_goal(const EntityPtr& enemy);
  void h_game_start();

 private:
  signals::HandlerTable handlers_;
};

extern AchievementTriggers achievements_handlers;
