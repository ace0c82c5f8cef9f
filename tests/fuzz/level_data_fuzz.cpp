// Feeds arbitrary content text to the readers of the level model: as a grid, a paths file (and
// its curves), a locations file, a wave table and endless generator data, whose generator then
// makes a run of groups. None may crash, loop or read out of bounds, whatever the data holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_text.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/wave_db.h"
#include "constants.h"
#include "lib/zcore/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    zcore::log::root().level = zcore::log::OFF_LEVEL;
    for (const char* n : {"data_reader", "grid_db", "grid_a_star", "path_db", "wave_db",
                          "level_utils", "level_text", "entity_db", "script_names"}) {
      zcore::log::default_level_by_name()[n] = zcore::log::OFF_LEVEL;
    }
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  level_files::ReadResult r =
      level_files::read_text(text, "fuzz.tbl", &level_utils::stage_data_env());
  if (!r.ok() || !r.value.is_table()) return 0;
  const zcore::Value& v = r.value;

  grid_db.load_value(v, "fuzz");
  if (grid_db.has_grid() && static_cast<long>(grid_db.grid_w) * grid_db.grid_h < 20000) {
    grid_db.find_waypoints({0, 0}, zcore::Point{100, 100}, {500, 300}, TERRAIN_LAND);
    grid_db.find_line_waypoints({-300, -20}, {2000, 900}, TERRAIN_ALL_MASK);
  }
  grid_db.load_legacy_value(v, "fuzz");

  path_db.load_value(v, PathDb::VisibleCoords{REF_H, 0, 0, REF_W}, "fuzz");
  for (int pi = 1; pi <= path_db.count(); ++pi) {
    path_db.nodes_to_goal(pi, 1);
    path_db.get_connected_paths(pi);
    path_db.nearest_nodes(100, 100);
  }
  path_db.get_random_position(std::make_pair(3, 3));
  if (path_db.load_curves_value(v, "fuzz")) {
    bool small = true;
    for (const auto& c : path_db.path_curves) small = small && c.nodes.size() < 64;
    if (small) path_db.curves_text();
  }
  level_text::to_text(v);

  level_utils::locations_from_value(v);

  wave_db.load_value(v, GAME_MODE_CAMPAIGN, "fuzz");
  wave_db.waves_count();
  wave_db.load_value(v, GAME_MODE_ENDLESS, "fuzz");
  wave_db.template_is_flying = [](const std::string&) { return false; };
  for (int i = 1; i <= 12; ++i) {
    wave_db.get_group(i);
    wave_db.get_endless_boss_config(i);
    wave_db.prog_value("enemy_x", "health", 100, i);
  }
  grid_db.init();
  path_db.init();
  wave_db.init();
  zcore::break_cycles(v);
  return 0;
}
