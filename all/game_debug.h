// The battle screen's developer tools (development builds only: every entry point does
// nothing, and no state exists, unless DEBUG is set): spawning from pages of template names,
// automatic spawning, pause and single steps, a time multiplier, gold, lives, experience,
// instant victory, and overlays of the terrain grid, the paths, ranges and entity centres.
// Everything runs on the main loop, in frame time; it acts on the battle's store.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics.h"

class Game;

// Debug keys on; "/" turns them over, every init_debug sets them on again.
extern bool DEBUG_KEYS_ON;

struct GameDebug {
  bool DBG_DRAW_CLICKABLE = false, DBG_DRAW_GRID = false, DBG_DRAW_CENTERS = false,
       DBG_ENEMY_PAGES = false, DBG_DRAW_RALLY_RANGES = false, DBG_DRAW_UNIT_RANGE = false,
       DBG_DRAW_BULLET_TRAILS = false;
  bool DBG_DRAW_TOWER_RANGE = false, DBG_DRAW_SPECIAL_RANGES = false, DBG_DRAW_NAV_MESH = false,
       DBG_REMOVE_EXISTING_MODS = false;
  std::optional<int> DBG_DRAW_PATHS;  // 1 or 2
  int DBG_TIME_MULT = 1;
  bool DBG_AUTO_SEND = false;
  std::map<std::string, double> auto_send_list;  // template -> tick time of its last spawn
  double auto_send_interval = 5;
  bool dbg_use_random_subpath = true;
  std::vector<std::vector<std::string>> enemy_pages;
  int current_enemy_page = 1;
  std::vector<std::string> enemy_keys{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"};
  int dbg_active_pi = 1;
  std::optional<double> lap_start, lap_stop;  // chronometer marks (tick time)
  platform::CanvasPtr path_canvas, grid_canvas, dbg_bullet_canvas;
  // Modifier keys of the key being handled (tests set them; the game reads the keyboard).
  std::optional<bool> shift_held, ctrl_held;
};

namespace game_debug {

// The spawn pages of the stage (a list of pages of template names) and the default page by
// terrain style and by stage; loaded at every init_debug. Unset: one empty page.
struct SpawnPages {
  std::vector<std::vector<std::string>> enemy_pages;
  std::map<int, int> default_page_for_terrain;
  std::map<int, int> default_page_for_level;
};
void set_spawn_pages(SpawnPages pages);

void init_debug(Game& g);
void update_debug(Game& g, double dt);
int time_mult(Game& g);  // simulation updates per frame
// "/" and, while the keys are on, the key table; true when the key was used.
bool keypressed(Game& g, const std::string& key, bool isrepeat);
bool debug_keypressed(Game& g, const std::string& key, bool isrepeat);

// Overlays in their places among the draw passes.
void draw_ground_overlays(Game& g);
void draw_path_overlay(Game& g);
void draw_top_overlays(Game& g);
// The lines of the enemy pages panel (drawn by draw_top_overlays while the pages are shown).
std::vector<std::string> enemy_page_lines(Game& g);

}  // namespace game_debug
