// The battle screen, director item "game": hosts one battle. It works out the base scale, the
// visible area and the camera, starts the simulation with the battle systems, builds the HUD,
// and every frame advances the simulation and the HUD, draws the world in three passes by
// layer and the HUD above them, and hands every input event to the HUD.
//
//   auto g = std::make_shared<Game>();
//   g->request = battle_request::for_stage("level03");  // or a store of its own:
//   g->battle_store = store;
//   g->init(1920, 1080, done);
//   g->update(dt); g->draw();              // every frame
//   g->restart();                          // the HUD's retry
//
// A stage whose files fail to load does not start: init lists the failures in
// `start_failures` and the screen then neither updates nor draws.
//
// Coordinates: world positions are reference units, y up. Camera space is reference units
// times `game_scale`, y down from the field's top edge.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/director.h"
#include "all/store.h"
#include "lib/zcore/vector.h"
#include "platform/event.h"
#include "platform/timer.h"

class Game;
namespace render_utils {
class Backend;
}

// The battle HUD as the screen sees it. Every operation does nothing by default, so that a
// battle runs without one (the runner, the tests) and events the HUD does not take are dropped.
class GameHud {
 public:
  virtual ~GameHud() = default;
  // Frame time, main loop.
  virtual void init(double screen_w, double screen_h, Game& game) {}
  virtual void update(double dt) {}
  virtual void draw() {}  // the HUD's layer
  virtual void destroy() {}
  virtual std::optional<std::string> get_ism_state() { return std::nullopt; }
  // The timer the camera's tweens run on (the HUD advances it in its update).
  virtual platform::Timer* timer() { return nullptr; }
  // The entity the player has selected, when any (the debug tools act on it).
  virtual EntityPtr selected_entity() { return nullptr; }
  // Gives a hero to the first free hero portrait.
  virtual void add_hero(const EntityPtr& hero) {}
  // Whether the HUD was hidden by hand (SGN_HIDE_GUI), so the debug key f8 shows it again.
  virtual bool manual_gui_hide() const { return false; }
  // Development builds: enables every item view of the bag and shows 9999 on each; gives the
  // names of those items, whose counts the debug tools then write into the save slot.
  virtual std::vector<std::string> debug_fill_bag() { return {}; }
  // Every input event the battle screen receives, unchanged, after the debug keys took theirs.
  // Gives true when the HUD used it.
  virtual bool on_input(const platform::Event& e) { return false; }
};

// The battle camera (phone and tablet targets).
struct GameCamera {
  double x = 0, y = 0;  // camera-space point at the screen's centre
  double zoom = 1;
  double min_zoom = 1, max_zoom = 2;
  double ww = 0, wh = 0;  // visible area's size in camera space
  double wl = 0, wr = 0, wt = 0, wb = 0;
  std::optional<double> damped_x, damped_y;  // the HUD's drag damping
  std::optional<platform::TimerHandle> tweener;

  // Holds zoom, then x and y, inside the visible area.
  void clamp();
  // Moves x, y and zoom together to the targets (a missing one keeps its value).
  void tween(platform::Timer& timer, double time, std::optional<double> x, std::optional<double> y,
             std::optional<double> zoom, const std::string& ease);
  void cancel_tween(platform::Timer& timer);
};

// The debug tools' state (development builds only; see all/game_debug.h).
struct GameDebug;

class Game : public director::BattleItem {
 public:
  Game();
  ~Game() override;

  // The systems of a battle, in their order.
  static const std::vector<std::string>& simulation_systems();

  // Base scale and reference origin for a window (pure; the screen and its tests use it).
  struct Scale {
    double game_scale = 1;
    zcore::Point game_ref_origin;
  };
  static Scale base_scale(double screen_w, double screen_h);
  static VisibleCoords visible_area(double screen_w, double screen_h, std::optional<double> pan_top,
                                    std::optional<double> pan_bottom);
  static GameCamera make_camera(double screen_w, double screen_h, double game_scale,
                                const VisibleCoords& vc);

  // Director item operations.
  void init(double w, double h, OutcomeCallback done) override;
  void update(double dt) override;
  void draw() override;
  void destroy() override;
  void restart();
  void reload_gui() override;
  std::optional<std::string> get_ism_state() override;

  // Development builds: the debug keys first; then everything goes to the HUD.
  bool on_input(const platform::Event& e) override;

  // The world transform of this frame: translation in screen pixels and scale.
  struct Transform {
    double tx = 0, ty = 0, scale = 1;
  };
  Transform world_transform();  // clamps the camera first
  Transform fixed_transform() const { return {game_ref_origin.x, game_ref_origin.y, game_scale}; }

  // The systems table (the game's by default; tests and tools may swap some), and systems of
  // a tool's own run after the battle's (watchers that change nothing).
  SystemTable systems_table;
  std::vector<std::string> extra_systems;
  // Builds the HUD at every init and reload; unset: a HUD that does nothing.
  std::function<std::unique_ptr<GameHud>()> hud_factory;
  // The sprite renderer's backend at init; unset: the framework's sprite batches.
  std::function<std::unique_ptr<render_utils::Backend>()> render_backend;
  bool draw_enabled = true;  // tools running without a window turn drawing off

  double screen_w = 0, screen_h = 0;
  OutcomeCallback done_callback;
  double game_scale = 1;
  zcore::Point game_ref_origin;
  std::optional<GameCamera> camera;
  std::unique_ptr<GameHud> game_gui;
  Simulation* sim = nullptr;
  // Band indexes of the last draw (the last frame each pass consumed), for tools and tests.
  int last_pass_end[3] = {0, 0, 0};

  // Debug tools (development builds); null otherwise.
  std::unique_ptr<GameDebug> debug;

 private:
  void start_simulation();
  void start_hud_and_signal(bool restarting);
  void new_hud();  // destroys the HUD there is and makes a fresh one
};

// The running battle screen (set by init, cleared by destroy).
extern Game* game;
