// A battle HUD over a battle screen whose systems only count (nothing moves, nobody is hurt),
// on a GL window, for the tests of the HUD and its widgets: frames, finger taps at HUD, world
// or view points, keys, the sounds queued, the outcomes handed over, pictures of the screen and
// a scratch save with a small game module installed.
//
//   class MyHud : public hud_fixture::HudBattle {};
//   TEST_F(MyHud, ...) { tap_hud({30, 80}); frames(0.5); ... }
//
// What a suite may change:
// - `screen_size`: the screen of its battles (960 x 640 gives a 480 x 320 HUD with `hud_scale`
//   0.85);
// - `prepare`: runs before each HUD is built, with the templates loaded: the suite's own
//   templates and data, and the store (the HUD test stage, 3 lives, 250 gold) as it wants it;
// - `battle_at_set_up`: false for a suite whose tests build their own battles (a save slot
//   written first, a size or a mode of each test) with `start_battle` or `build_battle`;
// - the game module `fake_`, in the suite's constructor (its templates, its rules).
// A suite's SetUp calls this SetUp first and returns when it skipped or failed:
//
//   void SetUp() override {
//     HudBattle::SetUp();
//     if (IsSkipped() || HasFatalFailure()) return;
//     ...
//   }
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all/battle_setup.h"
#include "all/entity_db.h"
#include "all/render_batches.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/store.h"
#include "lib/zframe/simulation.h"
#include "platform/graphics.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/services/game_services_installed.h"
#include "tests/support/data_node.h"
#include "tests/support/gl_window.h"

namespace hud_fixture {

// A view's box in window coordinates (a flipped view's corners sorted), and whether two boxes
// stand apart, touching included, within `slack`.
struct WindowBox {
  double l, t, r, b;
};
inline WindowBox window_box(const zframe::zui::ZView& v) {
  const zcore::Point a = game_gui::GameGui::to_window(v, {0, 0});
  const zcore::Point c = game_gui::GameGui::to_window(v, v.size);
  return WindowBox{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}
inline bool apart(const WindowBox& a, const WindowBox& b, double slack = 0) {
  return a.r <= b.l + slack || a.l >= b.r - slack || a.b <= b.t + slack || a.t >= b.b - slack;
}

class HudBattle : public test_support::WithGlWindow<> {
 protected:
  test_services::GameServicesInstalled services_;

  static void SetUpTestSuite() {
    WithGlWindow::SetUpTestSuite();
    if (gl_ok_) ready_ = game_gui::prepare_for_tools(true);
  }
  virtual zcore::Point screen_size() const { return {1136, 640}; }
  virtual void prepare(Store&) {}
  virtual bool battle_at_set_up() const { return true; }

  void SetUp() override {
    WithGlWindow::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(ready_);
    fake_.rules.hero_xp_thresholds = {1300, 5300, 11300, 19300, 31800, 46800, 64300, 88300, 115300};
    // The new slot of the HUD's battles, unless the suite gives its own.
    if (!fake_.slot)
      fake_.slot = test_data::node(
          "{gems = 0, levels = {}, upgrades = {}, seen = {}, bag = {}, achievements = {},"
          " heroes = {status = {}}}");
    save_ = std::make_unique<battle_setup::ScratchSave>("hud_battle", fake_);
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    entity_db.load(EntityDb::modules());
    if (battle_at_set_up()) start_battle();
  }
  void TearDown() override {
    destroy_battle();
    render_utils::destroy();
    sound_db.reset();
    save_.reset();
  }

  // The battle screen and its HUD on a screen of `size` pixels, over a store of their own:
  // `prepare`, then `adjust`, set the store up before the HUD is built. A battle the test built
  // before is destroyed first. The HUD has not slid in yet.
  void build_battle(zcore::Point size, const std::function<void(Store&)>& adjust = {}) {
    destroy_battle();
    game = game_gui::GameGui::make_battle_screen();
    auto s = std::make_shared<Store>();
    s->level_idx = 98;
    s->level = std::make_shared<Stage>();
    s->lives = 3;
    s->player_gold = 250;
    prepare(*s);
    if (adjust) adjust(*s);
    // The power buttons read their recharge times from these templates as the HUD is built
    // (the fire rain's without upgrades, the reinforcements'), unless the suite made its own.
    for (const auto& [name, cooldown] : {std::pair{"user_power_1", 80.0}, {"re_current_1", 10.0}}) {
      if (entity_db.entities.count(name)) continue;
      EntityPtr t = entity_db.register_t(name);
      if (t) t->cooldown = cooldown;
    }
    game->battle_store = s;
    game->systems_table.clear();
    for (const std::string& n : Game::simulation_systems()) {
      System sys;
      sys.name = n;
      game->systems_table[n] = sys;
    }
    game->render_backend = [] { return battle_setup::null_backend(); };
    game->init(size.x, size.y, [this](const BattleOutcome& o) { outcomes.push_back(o); });
    hud = dynamic_cast<game_gui::GameGui*>(game->game_gui.get());
    ASSERT_TRUE(hud && hud->window);
    hud->window->read_pointer = [this] { return pointer; };
  }
  // The battle on the suite's screen, with the HUD slid in.
  void start_battle(const std::function<void(Store&)>& adjust = {}) {
    build_battle(screen_size(), adjust);
    if (!HasFatalFailure()) frames(0.5);
  }
  void destroy_battle() {
    if (game) game->destroy();
    game.reset();
    hud = nullptr;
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

  // --- views ---
  zframe::zui::ZView* v(const std::string& id) { return hud->view(id); }
  bool shown(const std::string& id) {
    zframe::zui::ZView* view = hud->view(id);
    return view && !view->hidden;
  }
  // The text of a label among the view's descendants.
  std::string text(zframe::zui::ZView* parent, const std::string& id) {
    auto* l = parent ? dynamic_cast<zframe::zui::ZLabel*>(parent->get_child_by_id(id)) : nullptr;
    return l ? l->text : "<no label " + id + ">";
  }
  // The centre of a view, in HUD units.
  static zcore::Point centre_of(const zframe::zui::ZView& view) {
    return game_gui::GameGui::to_window(view, {view.size.x / 2, view.size.y / 2});
  }

  // --- sounds ---
  std::vector<sound::SoundRequest> requests(const std::string& id) {
    std::vector<sound::SoundRequest> out;
    for (const auto& r : sound_db.request_queue)
      if (r.id == id) out.push_back(r);
    return out;
  }
  int sounds(const std::string& id) { return int(requests(id).size()); }

  // --- input ---
  // Display pixels of a HUD point, of a world point through the camera and of a point of a
  // view's own space.
  zcore::Point pixels_of_hud(zcore::Point u) {
    return {u.x * hud->gui_scale + hud->window->origin.x,
            u.y * hud->gui_scale + hud->window->origin.y};
  }
  zcore::Point pixels(zcore::Point world) { return pixels_of_hud(hud->w2u(world)); }
  zcore::Point pixels_of(const zframe::zui::ZView& view, zcore::Point local) {
    return pixels_of_hud(game_gui::GameGui::to_window(view, local));
  }
  // A mouse event made by a finger at a display point; the window's pointer follows it.
  void input(platform::EventType type, zcore::Point px, int button = 1) {
    platform::Event e;
    e.type = type;
    e.x = px.x;
    e.y = px.y;
    e.button = button;
    e.istouch = true;
    pointer = {px.x, px.y, type == platform::EventType::mousepressed};
    game->on_input(e);
  }
  // A finger pressed at one display point, moved to another over a frame, lifted there.
  void press_release(zcore::Point from, zcore::Point to) {
    input(platform::EventType::mousepressed, from);
    frames(1.0 / 30);
    pointer = {to.x, to.y, true};
    frames(1.0 / 30);
    input(platform::EventType::mousereleased, to);
  }
  // A finger pressed and lifted on one display point, a frame apart.
  void tap_pixels(zcore::Point px) {
    input(platform::EventType::mousepressed, px);
    frames(1.0 / 30);
    input(platform::EventType::mousereleased, px);
  }
  void tap_hud(zcore::Point u) { tap_pixels(pixels_of_hud(u)); }
  void tap_world(zcore::Point world) { tap_pixels(pixels(world)); }
  // A tap on a point of a view's own space, or on its middle.
  void tap_view(const zframe::zui::ZView& view, zcore::Point local) {
    tap_pixels(pixels_of(view, local));
  }
  void tap_view(const zframe::zui::ZView& view) { tap_hud(centre_of(view)); }
  void tap_view(const std::string& id) {
    zframe::zui::ZView* view = hud->view(id);
    ASSERT_TRUE(view) << id;
    tap_view(*view);
  }
  void key(const std::string& name, bool isrepeat = false) {
    platform::Event e;
    e.type = platform::EventType::keypressed;
    e.key = name;
    e.isrepeat = isrepeat;
    game->on_input(e);
  }

  // The HUD as the battle screen draws it, into a picture of the screen's size left in the
  // build folder's tests/ to look at.
  void shoot(const std::string& name) {
    namespace g = platform::graphics;
    auto c = g::new_canvas(int(game->screen_w), int(game->screen_h));
    ASSERT_TRUE(c);
    g::set_canvas(c);
    g::clear(platform::Color{40, 70, 40, 255});
    game->draw();
    g::set_canvas(nullptr);
    auto img = c->new_image_data();
    ASSERT_TRUE(img);
    std::string err;
    EXPECT_TRUE(img->write_png(std::string(VH_BINARY_DIR) + "/tests/" + name, &err)) << err;
  }

  game_module_test::FakeGame fake_;
  std::unique_ptr<battle_setup::ScratchSave> save_;
  std::shared_ptr<Game> game;
  game_gui::GameGui* hud = nullptr;
  // What the battle screen handed over when it ended (to the map, the shop, ...).
  std::vector<BattleOutcome> outcomes;
  zframe::zui::ZWindow::Pointer pointer;
  static inline bool ready_ = false;
};

}  // namespace hud_fixture
