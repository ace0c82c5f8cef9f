// A battle HUD over a battle screen whose systems only count (nothing moves, nobody is hurt),
// on a GL window, for the tests of the HUD's widgets: frames, finger taps at HUD or world
// points, the sounds queued and a scratch save with a small game module installed.
//
//   class MyHud : public hud_fixture::HudBattle {};
//   TEST_F(MyHud, ...) { tap_hud({30, 80}); frames(0.5); ... }
//
// A suite picks another screen by overriding `screen_size` (960 x 640 gives a 480 x 320 HUD
// with `hud_scale` 0.85).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "all-phone/game_gui.h"
#include "all/battle_setup.h"
#include "all/entity_db.h"
#include "all/render_batches.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/store.h"
#include "lib/zframe/simulation.h"
#include "tests/all/game_module_test_support.h"
#include "tests/support/gl_window.h"

namespace hud_fixture {

class HudBattle : public test_support::WithGlWindow<> {
 protected:
  static void SetUpTestSuite() {
    WithGlWindow::SetUpTestSuite();
    if (gl_ok_) ready_ = game_gui::prepare_for_tools(true);
  }
  virtual zcore::Point screen_size() const { return {1136, 640}; }
  // Runs before the HUD is built: the store as the suite wants it.
  virtual void prepare(Store&) {}

  void SetUp() override {
    WithGlWindow::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(ready_);
    fake_.rules.hero_xp_thresholds = {1300, 5300, 11300, 19300, 31800, 46800, 64300, 88300, 115300};
    save_ = std::make_unique<battle_setup::ScratchSave>("hud_fixture", fake_);
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    entity_db.load(EntityDb::modules());
    game = game_gui::GameGui::make_battle_screen();
    auto s = std::make_shared<Store>();
    s->level_idx = 98;
    s->level = std::make_shared<Stage>();
    s->lives = 3;
    s->player_gold = 250;
    prepare(*s);
    game->battle_store = s;
    game->systems_table.clear();
    for (const std::string& n : Game::simulation_systems()) {
      System sys;
      sys.name = n;
      game->systems_table[n] = sys;
    }
    game->render_backend = [] { return battle_setup::null_backend(); };
    const zcore::Point size = screen_size();
    game->init(size.x, size.y, [](const zcore::Value&) {});
    hud = dynamic_cast<game_gui::GameGui*>(game->game_gui.get());
    ASSERT_TRUE(hud && hud->window);
    hud->window->read_pointer = [this] { return pointer; };
    frames(0.5);  // slid in
  }
  void TearDown() override {
    if (game) game->destroy();
    game.reset();
    render_utils::destroy();
    sound_db.reset();
    save_.reset();
  }

  Store& store() { return *game->battle_store; }
  void frames(double seconds, double dt = 1.0 / 30) {
    for (double t = 0; t < seconds - 1e-9; t += dt) game->update(dt);
  }
  // An entity of the template, inserted into the simulation at once.
  EntityPtr insert(const std::string& tpl) {
    EntityPtr e = entity_db.create_entity(tpl);
    if (e) game->sim->insert_entity(e);
    return e;
  }
  zframe::zui::ZView* v(const std::string& id) { return hud->view(id); }
  bool shown(const std::string& id) {
    zframe::zui::ZView* view = hud->view(id);
    return view && !view->hidden;
  }
  int sounds(const std::string& id) {
    int n = 0;
    for (const auto& r : sound_db.request_queue) n += r.id == id;
    return n;
  }

  // Display pixels of a HUD point, and of a world point through the camera.
  zcore::Point pixels_of_hud(zcore::Point u) {
    return {u.x * hud->gui_scale + hud->window->origin.x,
            u.y * hud->gui_scale + hud->window->origin.y};
  }
  zcore::Point pixels(zcore::Point world) { return pixels_of_hud(hud->w2u(world)); }
  void input(platform::EventType type, zcore::Point px) {
    platform::Event e;
    e.type = type;
    e.x = px.x;
    e.y = px.y;
    e.button = 1;
    e.istouch = true;
    pointer = {px.x, px.y, type == platform::EventType::mousepressed};
    game->on_input(e);
  }
  // A finger pressed and lifted on one display point.
  void tap_pixels(zcore::Point px) {
    input(platform::EventType::mousepressed, px);
    frames(1.0 / 30);
    input(platform::EventType::mousereleased, px);
  }
  void tap_hud(zcore::Point u) { tap_pixels(pixels_of_hud(u)); }
  void tap_world(zcore::Point world) { tap_pixels(pixels(world)); }
  // A tap on a point of a view's own space.
  void tap_view(const zframe::zui::ZView& view, zcore::Point local) {
    tap_hud(game_gui::GameGui::to_window(view, local));
  }

  game_module_test::FakeGame fake_;
  std::unique_ptr<battle_setup::ScratchSave> save_;
  std::shared_ptr<Game> game;
  game_gui::GameGui* hud = nullptr;
  zframe::zui::ZWindow::Pointer pointer;
  static inline bool ready_ = false;
};

}  // namespace hud_fixture
