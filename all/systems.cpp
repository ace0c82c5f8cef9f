/*
 * Gathers the records that the system modules build into one table keyed by name, and gives the
 * two name lists that pick from it for a battle and for the level editor. A name in a list has to
 * match the name its record carries. The logger shared by the battle systems is made here too, on
 * first use.
 */
#include "all/systems.h"

#include "all/systems_editor.h"
#include "all/systems_enemy_tracker.h"
#include "all/systems_goal_line.h"
#include "all/systems_health.h"
#include "all/systems_hero_xp.h"
#include "all/systems_level.h"
#include "all/systems_particles.h"
#include "all/systems_pops.h"
#include "all/systems_render.h"
#include "all/systems_script.h"
#include "all/systems_seen_tracker.h"
#include "all/systems_sound_events.h"
#include "all/systems_texts.h"
#include "all/systems_timed.h"
#include "all/systems_tower_upgrade.h"
#include "all/systems_tween.h"
#include "all/systems_wave_spawn.h"

namespace systems {

// Order matters: health comes after main_script and timed, so damage queued during their updates
// is applied in the same tick.
const std::vector<std::string> BATTLE_ORDER = {
    "level",         "wave_spawn",   "mod_lifecycle",
    "main_script",   "timed",        "tween",
    "health",        "count_groups", "hero_xp_tracking",
    "pops",          "goal_line",    "tower_upgrade",
    "game_upgrades", "texts",        "particle_system",
    "render",        "sound_events", "seen_tracker",
};

const std::vector<std::string> EDITOR_ORDER = {"editor_overrides", "editor_script", "render"};

SystemTable table() {
  SystemTable t;
  for (System s : {
           level_system(),
           wave_spawn_system(),
           mod_lifecycle_system(),
           main_script_system(),
           health_system(),
           count_groups_system(),
           tower_upgrade_system(),
           game_upgrades_system(),
           editor_script_system(),
       }) {
    // The key is copied out before the record is moved, so the stored record keeps its own name.
    std::string name = s.name;
    t.emplace(std::move(name), std::move(s));
  }
  // dbg_enemy_tracker is in the table but in neither order list, so it has to be named in an order
  // to run.
  for (System s : {timed_system(), tween_system(), hero_xp_tracking_system(), pops_system(),
                   goal_line_system(), texts_system(), particle_system_system(), render_system(),
                   sound_events_system(), seen_tracker_system(), dbg_enemy_tracker_system(),
                   editor_overrides_system()}) {
    std::string name = s.name;
    t.emplace(std::move(name), std::move(s));
  }
  return t;
}

}  // namespace systems

zcore::Logger& systems_log() {
  // Resolved once, at the first call; a logger already registered under this name is reused before
  // a child of the root is made.
  static zcore::Logger& l = []() -> zcore::Logger& {
    if (zcore::Logger* existing = zcore::log::find("systems")) return *existing;
    return zcore::log::root().child("systems");
  }();
  return l;
}
