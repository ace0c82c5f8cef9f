// The battle screen's developer tools (development builds only: every entry point does
// nothing, and no state exists, unless DEBUG is set): spawning from pages of template names,
// automatic spawning, pause and single steps, a time multiplier, gold, lives, experience,
// instant victory, and overlays of the terrain grid, the paths, ranges, entity centres, click
// areas, the holders' navigation links and bullet trails. Everything runs on the main loop, in
// frame time; it acts on the battle's store.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "all/grid_a_star.h"
#include "lib/zcore/value.h"
#include "platform/event.h"
#include "platform/graphics.h"

class Game;
struct Entity;
struct Store;

// Debug keys on; "/" turns them over, every init_debug sets them on again.
extern bool DEBUG_KEYS_ON;
// Grid cells (column, row) a developer wants to see marked on the grid overlay.
extern std::vector<grid_a_star::Cell> DEBUG_POINTS;

struct GameDebug {
  bool DBG_DRAW_CLICKABLE = false, DBG_DRAW_GRID = false, DBG_DRAW_CENTERS = false,
       DBG_ENEMY_PAGES = false, DBG_DRAW_RALLY_RANGES = false, DBG_DRAW_UNIT_RANGE = false,
       DBG_DRAW_BULLET_TRAILS = false;
  bool DBG_DRAW_TOWER_RANGE = false, DBG_DRAW_SPECIAL_RANGES = false, DBG_DRAW_NAV_MESH = false,
       DBG_REMOVE_EXISTING_MODS = false;
  // Only ever set from the developer console.
  bool DBG_DRAW_AURA_RANGE = false;
  std::optional<int> DBG_DRAW_BULLET_TRAILS_SOURCE;  // a source entity id
  std::optional<int> DBG_DRAW_PATHS;                 // 1 or 2
  int DBG_TIME_MULT = 1;
  bool DBG_AUTO_SEND = false;
  std::map<std::string, double> auto_send_list;  // template -> tick time of its last spawn
  double auto_send_interval = 5;
  bool dbg_use_random_subpath = true;
  std::vector<std::vector<std::string>> enemy_pages;
  int current_enemy_page = 1;
  std::vector<std::string> enemy_keys{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"};
  int dbg_active_pi = 1;
  // Names of content still to come (the pending list) a spawn asked for: each logged once.
  std::set<std::string> pending_logged;
  std::optional<double> lap_start, lap_stop;  // chronometer marks (tick time)
  // Overlays drawn once with the camera of that moment (the bullet trails accumulate).
  platform::CanvasPtr path_canvas, grid_canvas, dbg_bullet_canvas;
  // The entity selected last: its ranges stay drawn after the HUD deselects it.
  std::shared_ptr<Entity> last_selected;
  // The framework's face at the overlays' sizes, where the font table lacks the debug face
  // (kept per battle, so no font outlives the window it was made for).
  std::map<int, platform::FontPtr> fallback_fonts;
  // Modifier keys of the key being handled (tests and tools set them; else the keyboard).
  std::optional<bool> shift_held, ctrl_held;
};

namespace game_debug {

// The debug spawn pages: a list of pages of template names (enemies or modifiers), the first
// page by terrain style and by stage index. Read afresh at every init_debug.
struct SpawnPages {
  std::vector<std::vector<std::string>> enemy_pages;
  std::map<int, int> default_page_for_terrain;
  std::map<int, int> default_page_for_level;
};
// The game's data file of the pages (<game>/data/game_debug_data.tbl); tests point it elsewhere
// (an empty text goes back to the game's).
std::string data_path();
void set_data_path(std::string path);
// Reads the pages from a data record; entries of the wrong type are logged and left out.
// Nullopt (logged) when the record has no list of pages.
std::optional<SpawnPages> read_spawn_pages(const zcore::Value& data, const std::string& what);
// The pages of the data file; a missing or bad file is logged and gives one empty page.
SpawnPages load_spawn_pages();

// An entity of the template at the start of the active debug path (a random sub-path while
// those are on), queued for insertion; null when the template is unknown or no battle runs.
std::shared_ptr<Entity> spawn_on_active_path(Game& g, const std::string& name);
// The battle won now through the level system's own victory (ctrl+l and the console's
// `victory`): the outcome, stars by the lives left, the slot's record and "game-victory" and
// "game-victory-after", as a real win; a stand-in outcome of "l" (the lives check stopped)
// gives way to it.
void force_victory(Store& s);

// A developer's own set-up, run at the end of every init_debug (a local file of theirs
// registers it at start-up); nullptr removes it.
void set_local_game_init(std::function<void(Game&)> hook);

void init_debug(Game& g);
void update_debug(Game& g, double dt);
int time_mult(Game& g);  // simulation updates per frame
// The battle screen's input, before the HUD: key presses "/" and, while the keys are on, the
// key table; true when the key was used. Other events are left alone.
bool on_input(Game& g, const platform::Event& e);
bool debug_keypressed(Game& g, const std::string& key, bool isrepeat);
// Presses keys written as "g", "shift+c" or "ctrl+shift+d" (tools): each goes through
// on_input as a key press with its modifiers held. "comma", "backquote", "lbracket" and
// "rbracket" name ",", "`", "[" and "]" (a shell and CMake take these for their own). Gives how
// many were used.
int press_keys(Game& g, const std::vector<std::string>& keys);

// Overlays in their places among the draw passes: under the units (inside the world
// transform), above them (inside the world transform), and above the HUD (screen space).
void draw_ground_overlays(Game& g);
void draw_path_overlay(Game& g);
void draw_top_overlays(Game& g);
// The lines of the enemy pages panel (drawn by draw_top_overlays while the pages are shown).
std::vector<std::string> enemy_page_lines(Game& g);

}  // namespace game_debug
