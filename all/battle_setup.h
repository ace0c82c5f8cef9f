// Starting a battle screen without a display, for what runs whole battles outside the game
// (the battle runner, the benchmarks, tests): the game installed with a save folder of the run's
// own, the stage's store with the templates loaded, and a battle screen over it that draws
// nothing unless asked to.
//
//   battle_setup::ScratchSave save("vh_battle", game);  // game: a GameModule
//   battle_setup::Options o;  // level98, campaign, normal
//   o.request.level_mode = GAME_MODE_HEROIC;
//   std::string error;
//   std::shared_ptr<Store> store = battle_setup::load_stage(o, &error);
//   std::shared_ptr<Game> g = battle_setup::make_game(store, o);
//   battle_setup::load_assets(battle_setup::battle_atlases(*g), o.draw);
//   g->extra_systems = {...};                       // the caller's own systems, HUD, handlers
//   g->init(o.screen_w, o.screen_h, done);
//   while (!store->game_outcome) g->update(TICK_LENGTH * 1.0001);
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "all/battle_request.h"
#include "all/game.h"
#include "all/game_module.h"
#include "all/store.h"
#include "constants.h"
#include "platform/timer.h"

namespace render_utils {
class Backend;
}

namespace battle_setup {

// The game installed and a fresh save folder under the system's temporary folder, with slot 1
// created (from the game's slot template) and active, in which the storage works while the
// object lives; then the folder goes and the game installed before comes back. The player's own
// saves are never read or written.
class ScratchSave {
 public:
  ScratchSave(const std::string& tag, GameModule& game);
  ~ScratchSave();
  ScratchSave(const ScratchSave&) = delete;
  ScratchSave& operator=(const ScratchSave&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
  GameModule* previous_game_ = nullptr;
};

struct Options {
  BattleRequest request = battle_request::for_stage("level98");
  double screen_w = 1920, screen_h = 1080;
  // Without drawing the screen renders into a backend that draws nothing, so no window is
  // needed; with it, the framework's sprite batches (a window must be open).
  bool draw = false;
};

// A store for the request, with the templates loaded (the stage loader and the hero lookup read
// them) and the stage's files read. Nullptr, with the reason in `error`, when the stage cannot
// be loaded.
std::shared_ptr<Store> load_stage(const Options& o, std::string* error = nullptr);

// A battle screen over the store, not started yet: the caller adds its own systems, HUD and
// signal handlers, then calls init with the options' screen size.
std::shared_ptr<Game> make_game(std::shared_ptr<Store> store, const Options& o);

// The atlases the game loads for this battle screen: its own, its stage's and the hero's (the
// request's, else the slot's selected one), as the director queues them ("LOCALE" in a name is
// the current locale).
std::vector<std::string> battle_atlases(const Game& game);

// The sound groups the game loads for this battle screen: its own, its stage's and the hero's
// (the request's, else the slot's selected one), as the director queues them.
std::vector<std::string> battle_sound_groups(const Game& game);
// Loads the game's sound list from the generated assets (once) and the given groups at once, so
// every sound the battle asks for is defined and has its sources.
void load_sounds(const std::vector<std::string>& groups);

// Loads from the generated assets what the game has loaded when a battle starts, so that a
// battle outside the game plays exactly as there: the game's animation table (which sets how
// long every animation takes) and the given atlases. With `pages` (drawing; a window must be
// open) their page images too, else only their catalogues: the frames resolve by name with their
// sizes, and no graphics context is needed. Call it before the battle screen's init.
void load_assets(const std::vector<std::string>& atlases, bool pages);
// The scale the battle's atlases are loaded at: the game's battle screen's texture scale for the
// phone's texture size (field units a texture pixel covers).
double battle_texture_scale();

// A renderer backend that draws nothing; the renderer still counts the batches it would draw.
std::unique_ptr<render_utils::Backend> null_backend();

// A HUD that only runs its timer (frame time): the camera's tweens and the delayed rewards of
// item casts run on it when no real HUD is there.
class TimerHud : public GameHud {
 public:
  void update(double dt) override { timer_.update(dt); }
  void destroy() override { timer_.clear(); }
  platform::Timer* timer() override { return &timer_; }

 private:
  platform::Timer timer_;
};

}  // namespace battle_setup
