/*
 * Turns each module's list of function pointers into named entries that templates can bind. A
 * register function hands its module name and Hooks to add, which passes every hook to add_hook
 * together with the function type it is bound under. register_scripts runs the family's
 * registrations first and the installed game's after them.
 */
#include "all/scripts.h"

#include <string>

#include "all/game_module.h"

namespace family_scripts {

namespace {

template <class F>
void add_hook(std::string_view module, const char* hook, typename F::Ptr fn) {
  // A hook left null gets no name at all. Module tower_barrack with hook update is bound as
  // scripts.tower_barrack.update.
  if (!fn) return;
  std::string name = "scripts.";
  name += module;
  name += '.';
  name += hook;
  F::bind(name, fn);
}

}  // namespace

void add(std::string_view module, const Hooks& h) {
  add_hook<InfoFn>(module, "get_info", h.get_info);
  add_hook<LevelUpFn>(module, "level_up", h.level_up);
  add_hook<ScriptInsertFn>(module, "insert", h.insert);
  add_hook<ScriptUpdateFn>(module, "update", h.update);
  // remove is bound under the same function type as insert, so only the last part of the name
  // tells the two apart.
  add_hook<ScriptInsertFn>(module, "remove", h.remove);
  add_hook<ScriptQueueFn>(module, "queue", h.queue);
  add_hook<ScriptQueueFn>(module, "dequeue", h.dequeue);
  add_hook<OnDamageFn>(module, "on_damage", h.on_damage);
  add_hook<CanSelectPointFn>(module, "can_select_point", h.can_select_point);
  add_hook<ScriptUpdateFn>(module, "editor_update", h.editor_update);
}

}  // namespace family_scripts

void register_family_scripts() {
  using namespace family_scripts;
  register_auras();
  register_barrack();
  register_bullets_ballistic();
  register_bullets_homing();
  register_bullets_rays();
  register_bullets_straight();
  register_delayed_spawn();
  register_enemy();
  register_enemy_passive();
  register_level_controllers();
  register_mega_spawner();
  register_modifiers_basic();
  register_modifiers_over_time();
  register_modifiers_stats();
  register_modifiers_teleport();
  register_powers();
  register_powers_items();
  register_props();
  register_soldier();
  register_tower();
  register_tunnel();
  register_werewolves();
}

void register_scripts() {
  register_family_scripts();
  game_module().register_scripts();
}
