// The one place that registers every screen module the director can fetch by name, and the
// director factory the frame loop uses.
//
// Screens register here as their modules arrive. Until a module named by the screen table
// exists, the director logs it and shows the "placeholder" screen in its place, so the game
// always shows something and the headless tools keep working.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "all/director.h"
#include "all/shell.h"

namespace screen_registry {

// Registers every screen module (again: a test may have changed the registry).
void register_all();

// The game's own modules as the director asks them: the achievements with the challenge
// settings of the parameters, the save storage, and the battle's store made with its stage
// (so that the stage's groups load with the battle's and its comic can come first).
class GameServices : public director::GameServices {
 public:
  explicit GameServices(zcore::Value params) : params_(std::move(params)) {}
  void init_achievements() override;
  void import_old_save(const std::string& plist_path) override;
  void activate_slot_1() override;
  std::optional<std::string> selected_hero() override;
  std::shared_ptr<Store> make_battle_store(const BattleRequest& r) override;

 private:
  zcore::Value params_;
};

// Installs the services the game has so far, once at start-up: each service module replaces
// its stand-in here as it arrives.
void install_services();

// Connects the director to the game's own modules.
void configure(director::Director& d, const zcore::Value& params);

// The frame loop's handler: registers the view classes and the screens and makes the director.
std::shared_ptr<shell::Handler> create_director(const zcore::Value& params);

}  // namespace screen_registry
