// The family's list of scripts: every script function of the battle core (all/scripts_*.cpp),
// registered under its name ("scripts.tower_archer.update") so that templates bind it by name.
// Each scripts file lists its own functions in one function below; register_family_scripts
// runs them all, as register_templates runs the template files.
//
// Every template load registers the family's scripts and the game's (register_scripts) before
// any template binds one, so every program that loads templates sees every script they bind,
// whatever it links. Registering a name again with the same function changes nothing, so a
// load that runs again gives the same registry.
#pragma once

#include <string_view>

#include "all/components/fwd.h"

namespace family_scripts {

// The hooks of one script module: each one given is registered as "scripts.<module>.<hook>".
struct Hooks {
  InfoFn::Ptr get_info = nullptr;
  LevelUpFn::Ptr level_up = nullptr;
  ScriptInsertFn::Ptr insert = nullptr;
  ScriptUpdateFn::Ptr update = nullptr;
  ScriptInsertFn::Ptr remove = nullptr;
  ScriptQueueFn::Ptr queue = nullptr;
  ScriptQueueFn::Ptr dequeue = nullptr;
  OnDamageFn::Ptr on_damage = nullptr;
  CanSelectPointFn::Ptr can_select_point = nullptr;
  ScriptUpdateFn::Ptr editor_update = nullptr;  // the editor script's update
};

// Registers the hooks given of `module` ("tower_archer").
void add(std::string_view module, const Hooks& hooks);

// The scripts files, each in the order register_family_scripts runs them.
void register_auras();
void register_barrack();
void register_bullets_ballistic();
void register_bullets_homing();
void register_bullets_rays();
void register_bullets_straight();
void register_delayed_spawn();
void register_enemy();
void register_enemy_passive();
void register_level_controllers();
void register_mega_spawner();
void register_modifiers_basic();
void register_modifiers_over_time();
void register_modifiers_stats();
void register_modifiers_teleport();
void register_powers();
void register_powers_items();
void register_props();
void register_soldier();
void register_tower();
void register_tunnel();
void register_werewolves();

}  // namespace family_scripts

// Registers every script of the family.
void register_family_scripts();

// Registers every script a template may bind: the family's, then the installed game's
// (GameModule::register_scripts). The template load runs it first.
void register_scripts();
