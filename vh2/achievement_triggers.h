// This game's achievement triggers: one handler per battle signal that turns the event into
// counting and awarding calls of the achievements module.
//
// Registered once by the achievements module's init and kept for the whole run. The triggers
// keep no counters of their own (everything goes through the module), except the lives at the
// start of the current moon phase.
//
// Signal arguments, as the senders pass them: entities as EntityPtr (Entity* is accepted too),
// the store as Store*, wave groups as WaveGroupPtr, damage records as the damage entity
// (EntityPtr with a `damage` component), the notification record as a table. Where a handler
// needs the running battle and the signal does not carry it, it asks the module's store.
#pragma once

#include <optional>

#include "all/achievements.h"
#include "platform/signal.h"

struct Entity;
struct Store;

class AchievementTriggers {
 public:
  // Remembers the module and registers the handlers.
  void register_handlers(Achievements& a);

  Achievements* A = nullptr;
  // The lives when the current moon phase began; absent outside a phase. Dropped when a battle
  // starts or restarts, so a phase is only ever compared within its own battle.
  std::optional<int> _moon_start_lives;

  // The handlers, each called with the signal's arguments.
  void h_boss_killed(const signals::Args& a);
  void h_count_group_changed(const signals::Args& a);
  void h_early_wave_called(const signals::Args& a);
  void h_entity_damaged(const signals::Args& a);
  void h_entity_healed(const signals::Args& a);
  void h_entity_killed(const signals::Args& a);
  void h_entity_revived(const signals::Args& a);
  void h_game_victory(const signals::Args& a);
  void h_health_regen(const signals::Args& a);
  void h_hero_level_increased(const signals::Args& a);
  void h_mod_applied(const signals::Args& a);
  void h_next_wave_ready(const signals::Args& a);
  void h_next_wave_sent(const signals::Args& a);
  void h_notification_shown(const signals::Args& a);
  void h_power_used(const signals::Args& a);
  void h_rally_point_changed(const signals::Args& a);
  void h_soldier_attack(const signals::Args& a);
  void h_soldier_dodge(const signals::Args& a);
  void h_soldier_pickpocket(const signals::Args& a);
  void h_tower_removed(const signals::Args& a);
  void h_tower_spawn(const signals::Args& a);
  void h_tower_upgraded(const signals::Args& a);
  void h_moon_changed(const signals::Args& a);
  void h_enemy_reached_goal(const signals::Args& a);
  void h_game_start(const signals::Args& a);

 private:
  signals::HandlerTable handlers_;
};

extern AchievementTriggers achievements_handlers;
