// The battle screen under test: the headless null sprite renderer, a HUD that the tests steer,
// and a fixture that starts a screen over systems which only count their inits (the battle's own
// systems are tested on their own; here the screen's wiring is).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/battle_request.h"
#include "all/battle_setup.h"
#include "all/game.h"
#include "all/render_batches.h"
#include "all/stage.h"
#include "all/systems.h"
#include "constants.h"
#include "platform/event.h"
#include "platform/timer.h"

namespace game_test {

// What the tests make the HUD answer and what it was asked.
struct HudState {
  int inits = 0;
  int destroys = 0;
  int made = 0;  // HUD objects the factory made
  std::vector<EntityPtr> heroes;  // given to its portraits
  EntityPtr selected;
  bool manual_gui_hide = false;
  std::vector<std::string> bag_items;  // the item views of its bag
  int bag_fills = 0;
  std::vector<platform::Event> inputs;  // every event it received
};

// A HUD that owns the camera's timer and answers from a HudState.
class TestHud : public GameHud {
 public:
  explicit TestHud(HudState* state) : state_(state) {}
  void init(double, double, Game&) override { ++state_->inits; }
  void destroy() override { ++state_->destroys; }
  void add_hero(const EntityPtr& hero) override { state_->heroes.push_back(hero); }
  void update(double dt) override { timer_.update(dt); }
  platform::Timer* timer() override { return &timer_; }
  // Records every event; takes key presses of "hud" only.
  bool on_input(const platform::Event& e) override {
    state_->inputs.push_back(e);
    return e.type == platform::EventType::keypressed && e.key == "hud";
  }
  EntityPtr selected_entity() override { return state_->selected; }
  bool manual_gui_hide() const override { return state_->manual_gui_hide; }
  std::vector<std::string> debug_fill_bag() override {
    ++state_->bag_fills;
    return state_->bag_items;
  }

 private:
  HudState* state_;
  platform::Timer timer_;
};

class GameTest : public ::testing::Test {
 protected:
  // A screen over a store of its own, or (with a request) over the store it makes at init.
  std::shared_ptr<Game> make(double w, double h, std::optional<PanExtension> pan = {},
                             std::optional<BattleRequest> request = {}) {
    auto g = std::make_shared<Game>();
    if (request) {
      g->request = *request;
    } else {
      auto s = std::make_shared<Store>();
      s->level_idx = 98;
      s->level_mode = GAME_MODE_CAMPAIGN;
      s->level = std::make_shared<Stage>();
      s->level->pan_extension = pan;
      g->battle_store = s;
    }
    g->systems_table.clear();
    for (const std::string& n : Game::simulation_systems()) {
      System sys;
      sys.name = n;
      if (n == "level") {
        sys.init = [this](Store* s) {
          ++level_inits;
          if (s->level) s->level->load_failures = level_failures;
        };
      }
      g->systems_table[n] = sys;
    }
    g->render_backend = [] { return battle_setup::null_backend(); };
    g->hud_factory = [this] {
      ++hud.made;
      return std::make_unique<TestHud>(&hud);
    };
    g->init(w, h, [](const BattleOutcome&) {});
    return g;
  }
  void TearDown() override { render_utils::destroy(); }

  int level_inits = 0;
  std::vector<std::string> level_failures;  // what the stand-in level system finds failed
  HudState hud;
};

}  // namespace game_test
