// The main menu on a GL window over a scratch save: this build's controls in its template, the
// corner buttons at a table of window shapes and safe areas, the opening timeline at both frame
// lengths, Start and the slots panel, escape and the quit question, and the cards and their
// delete tabs on real slot files, tapped as a player taps them.
#include "all-phone/screens/screen_slots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "all-phone/hud/game_gui.h"
#include "all/battle_setup.h"
#include "all/director.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/screens/screen_credits.h"
#include "all/services/features_service.h"
#include "all/services/services.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "constants.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/zui_window.h"
#include "tests/all/game_module_test_support.h"
#include "tests/support/data_node.h"
#include "tests/support/expected_errors.h"
#include "tests/support/gl_window.h"
#include "tests/support/screen_atlases.h"

namespace {

namespace zui = zframe::zui;
using screen_slots::ScreenSlots;
using zcore::Point;
using zcore::Value;

class Slots : public test_support::WithScreen<ScreenSlots> {
 protected:
  void SetUp() override {
    WithScreen::SetUp();
    if (IsSkipped()) return;
    fake_.campaign.last_level = 22;
    fake_.campaign.max_stars = 110;
    fake_.hero = "hero_alric";
    fake_.slot = test_data::node(
        "{gems = 0, levels = {}, upgrades = {}, seen = {}, bag = {}, achievements = {},"
        " heroes = {selected = 'hero_alric', status = {}}}");
    save_ = std::make_unique<battle_setup::ScratchSave>("screen_slots", fake_);
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
  }
  void TearDown() override {
    close();
    unsetenv("VH_PROP_SAFE_AREA");
    sound_db.reset();
    save_.reset();
  }

  void open(Point size = {1136, 640}) {
    close();
    screen = std::make_unique<ScreenSlots>();
    screen->now = [] { return 1700000000.0; };
    screen->quit = [this] { ++quits; };
    screen->init(size.x, size.y, [this](const ScreenSwitch& o) { outcomes.push_back(o); });
  }
  void close() {
    if (screen) screen->destroy();
    screen.reset();
  }
  void frames(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += dt) screen->update(dt);
  }

  zui::ZView* v(const std::string& id) { return screen->find_view(id); }
  bool shown(const std::string& id) {
    zui::ZView* view = v(id);
    return view && !view->hidden;
  }
  std::string text(zui::ZView* parent, const std::string& id) {
    auto* l = parent ? dynamic_cast<zui::ZLabel*>(parent->ci(id)) : nullptr;
    return l ? l->text : "<no label " + id + ">";
  }
  // Every view of the window with that id.
  std::vector<zui::ZView*> all(const std::string& id) {
    std::vector<zui::ZView*> out;
    for (zui::ZObject* o : screen->find_view("bg_view")->get_window()->flatten())
      if (zui::ZView* view = o->as_view(); view && view->id == id) out.push_back(view);
    return out;
  }

  void press(platform::EventType type, Point px) {
    platform::Event e;
    e.type = type;
    e.x = px.x;
    e.y = px.y;
    e.button = 1;
    screen->on_input(e);
  }
  // A tap on the middle of a view, in window pixels.
  void tap(zui::ZView* view) {
    ASSERT_TRUE(view);
    const Point u = game_gui::GameGui::to_window(*view, {view->size.x / 2, view->size.y / 2});
    zui::ZWindow* w = view->get_window();
    const Point px{u.x * w->scale.x + w->origin.x, u.y * w->scale.y + w->origin.y};
    press(platform::EventType::mousepressed, px);
    frames(dt);
    press(platform::EventType::mousereleased, px);
  }
  void tap(const std::string& id) { tap(v(id)); }
  void key(const std::string& name) {
    platform::Event e;
    e.type = platform::EventType::keypressed;
    e.key = name;
    screen->on_input(e);
  }
  int sounds(const std::string& id) {
    int n = 0;
    for (const auto& r : sound_db.request_queue) n += r.id == id;
    return n;
  }
  slot_card::SlotView* card(int i) {
    return dynamic_cast<slot_card::SlotView*>(v("slot_" + std::to_string(i)));
  }
  slot_card::SlotTabView* tab(int i) {
    return dynamic_cast<slot_card::SlotTabView*>(v("slot_tab_" + std::to_string(i)));
  }
  // The menu opened, Start tapped and the panel settled.
  void open_slots() {
    open();
    frames(1.1);
    tap("button_start");
    frames(0.6);
    ASSERT_TRUE(shown("slots_panel"));
  }

  double dt = 1.0 / 30;
  std::unique_ptr<ScreenSlots> screen;
  std::vector<ScreenSwitch> outcomes;
  int quits = 0;
  game_module_test::FakeGame fake_;
  std::unique_ptr<battle_setup::ScratchSave> save_;
  // This build's features table (more games with a caption).
  platform_services::TableFeatures features_;
  services::Scoped<services::Features> features_installed_{features_};
};

TEST_F(Slots, TheTemplateHoldsThisBuildsControlsOnce) {
  open();
  ASSERT_TRUE(v("bg_view"));
  auto caption = [](zui::ZView* view) {
    auto* l = dynamic_cast<gg::GGLabel*>(view);
    return l && l->text_key ? *l->text_key : std::string();
  };
  struct Case {
    const char* id;
    const char* caption;
  };
  for (const Case& c :
       {Case{"button_privacy_policy", "PRIVACY_POLICY_LINK"},
        Case{"button_ps_signin", "CLOUD_SAVE_OFF"}, Case{"button_ps_signout", "CLOUD_SAVE_ON"},
        Case{"button_ps_achievements", ""}, Case{"button_moregames", "MORE_GAMES"}}) {
    SCOPED_TRACE(c.id);
    auto found = all(c.id);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(caption(found[0]), c.caption);
  }
  EXPECT_TRUE(all("button_age_rating").empty());
  EXPECT_TRUE(all("age_rating_popup").empty());
  // No visible control that does nothing: news only with a news service, and without game
  // services there is no sign-in.
  frames(1.5);
  EXPECT_TRUE(shown("button_options"));
  for (const char* id : {"button_news", "button_ps_signin", "button_credits", "overlay_view",
                         "quit_confirm_view", "cloud_disable_confirm_view",
                         "push_noti_rationale_view"})
    EXPECT_FALSE(shown(id)) << id;
  EXPECT_TRUE(shown("button_start"));
  EXPECT_TRUE(shown("button_privacy_policy"));

  // With the credits screen in the build, its button comes after Start and opens it.
  const bool had_credits = director::has_screen("screen_credits");
  if (!had_credits)
    director::register_screen("screen_credits",
                              [] { return std::make_shared<screen_credits::ScreenCredits>(); });
  open();
  frames(1.5);
  EXPECT_TRUE(shown("button_credits"));
  tap("button_credits");
  frames(0.1);
  if (!had_credits) director::unregister_screen("screen_credits");
  ASSERT_FALSE(outcomes.empty());
  EXPECT_EQ(outcomes.back().next, Screen::credits);
}

TEST_F(Slots, CornerButtonsKeepClearOfTheCutSidesAndTheSafeArea) {
  struct Case {
    Point screen;
    const char* safe_area;
    double options_x, options_y, moregames_x, privacy_y;
  };
  const Case cases[] = {
      // 480 units wide: 106.5 cut off each side, no insets. The privacy button stands high
      // enough for its two-line caption to end above the screen's edge.
      {{960, 640}, "", 146.5, 30, 546.5, 268},
      // 16:9 (568 wide): 62.5 cut off.
      {{1136, 640}, "", 102.5, 30, 590.5, 268},
      // The widest phone (692.8 units, 0.1 cut off), the aspect's safe frame {6, 10, 14, 14}.
      {{1386, 640}, "", 54.1, 36, 638.9, 258},
      // A notch of 88 pixels at the sides and 42 below (0.5 units a pixel): 44 and 21 units.
      {{1386, 640}, "88,0,88,42", 84.1, 51, 608.9, 247},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " " << c.safe_area);
    setenv("VH_PROP_SAFE_AREA", c.safe_area, 1);
    open(c.screen);
    auto shown_at = [&](const char* id) {
      return slot_card::prop_point(*v(id), "pos_shown").value_or(Point{-1, -1});
    };
    EXPECT_NEAR(shown_at("button_options").x, c.options_x, 1e-9);
    EXPECT_NEAR(shown_at("button_options").y, c.options_y, 1e-9);
    EXPECT_NEAR(shown_at("moregames").x, c.moregames_x, 1e-9);
    EXPECT_NEAR(shown_at("button_privacy_policy").x, c.options_x, 1e-9);
    EXPECT_NEAR(shown_at("button_privacy_policy").y, c.privacy_y, 1e-9);
    EXPECT_DOUBLE_EQ(v("bg_view")->pos.x, screen->sw / 2);
  }
}

TEST_F(Slots, TheLogoGrowsThenStartDropsAndTheFirstVisitIsRecorded) {
  for (double step : {1.0 / 30, 1.0 / 60}) {
    SCOPED_TRACE(step);
    dt = step;
    storage.save_global(Value::table());
    open();
    EXPECT_TRUE(screen->first_visit);
    EXPECT_EQ(storage.load_global()["first_launch_time"], Value(1700000000));
    EXPECT_EQ(sounds("MusicMainMenu"), 1);
    zui::ZView* logo = v("logo");
    EXPECT_DOUBLE_EQ(logo->scale.x, 0.6 * 0.75) << "from 0.6 of the template's scale";
    frames(0.5);
    EXPECT_NEAR(logo->scale.x, 0.75, 1e-9);
    EXPECT_FALSE(shown("button_start")) << "the buttons wait 0.6 s";
    frames(0.15);
    EXPECT_TRUE(shown("button_start"));
    frames(0.4);
    EXPECT_DOUBLE_EQ(v("button_start")->pos.y, 192);
    // A later visit leaves the time as it is.
    screen->now = [] { return 1800000000.0; };
    open();
    EXPECT_FALSE(screen->first_visit);
    EXPECT_EQ(storage.load_global()["first_launch_time"], Value(1700000000));
    close();
    sound_db.request_queue.clear();
  }
}

TEST_F(Slots, StartOpensTheSlotsAndCloseBringsTheButtonsBack) {
  for (double step : {1.0 / 30, 1.0 / 60}) {
    SCOPED_TRACE(step);
    dt = step;
    open();
    frames(1.1);
    tap("button_start");
    EXPECT_EQ(sounds("GUIButtonCommon"), 1);
    EXPECT_FALSE(shown("slots_panel"));
    frames(0.1);
    EXPECT_TRUE(shown("slots_panel"));
    frames(0.45);
    EXPECT_DOUBLE_EQ(v("slots_panel")->pos.y, 150);
    EXPECT_FALSE(shown("button_start")) << "gone up behind the logo";
    tap("slots_close");
    frames(0.35);
    EXPECT_FALSE(shown("button_start")) << "the buttons come 0.4 s after the close";
    frames(0.1);
    EXPECT_TRUE(shown("button_start"));
    frames(0.5);
    EXPECT_FALSE(shown("slots_panel"));
    EXPECT_DOUBLE_EQ(v("slots_panel")->pos.y, 480);
    EXPECT_DOUBLE_EQ(v("button_start")->pos.y, 192);
    EXPECT_TRUE(outcomes.empty());
    sound_db.request_queue.clear();
  }
}

TEST_F(Slots, EscapeClosesThePanelElseAsksToQuitAndYesQuits) {
  open_slots();
  key("escape");
  frames(0.5);
  EXPECT_FALSE(shown("slots_panel"));
  EXPECT_FALSE(shown("quit_confirm_view"));
  key("escape");
  EXPECT_TRUE(shown("quit_confirm_view"));
  key("escape");
  EXPECT_FALSE(shown("quit_confirm_view"));
  // No and the cross close the question; yes quits and hands no outcome.
  for (const char* answer : {"quit_confirm_no_button", "quit_confirm_close_button"}) {
    key("escape");
    tap(answer);
    EXPECT_FALSE(shown("quit_confirm_view")) << answer;
  }
  EXPECT_EQ(quits, 0);
  key("escape");
  tap("quit_confirm_yes_button");
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(Slots, TheCardsShowTheSlotFilesAndPlayThem) {
  Value won = storage.create_slot(2);
  Value levels = Value::table();
  for (int i = 1; i <= 22; ++i) levels.set(i, Value::map({{1, 3}, {2, 2}, {3, 2}, {"stars", 5}}));
  won.set("levels", levels);
  ASSERT_TRUE(storage.save_slot(won, 2));
  storage.create_slot(3);
  storage.delete_slot(1);
  open_slots();
  struct Face {
    int slot;
    bool used;
    const char *stars, *heroic, *iron;
  };
  for (const Face& f : {Face{1, false, "", "", ""}, Face{2, true, "110/110", "22", "22"},
                        Face{3, true, "0/110", "0", "0"}}) {
    SCOPED_TRACE(f.slot);
    EXPECT_EQ(!card(f.slot)->ci("slot_used")->hidden, f.used);
    EXPECT_EQ(!card(f.slot)->ci("slot_empty")->hidden, !f.used);
    EXPECT_EQ(tab(f.slot)->is_out(), f.used);
    if (f.used) {
      EXPECT_EQ(text(card(f.slot), "l_stars"), f.stars);
      EXPECT_EQ(text(card(f.slot), "l_heroic"), f.heroic);
      EXPECT_EQ(text(card(f.slot), "l_iron"), f.iron);
      EXPECT_DOUBLE_EQ(tab(f.slot)->pos.x, 243) << "out at the right";
    } else {
      EXPECT_DOUBLE_EQ(tab(f.slot)->pos.x, 193) << "tucked";
    }
    EXPECT_EQ(text(card(f.slot), "l_slot_name"), "Slot " + std::to_string(f.slot));
  }
  // The delete question: no brings the used face and the tab back.
  tap(tab(3)->ci("tab_delete_button"));
  frames(0.3);
  EXPECT_FALSE(card(3)->ci("slot_delete")->hidden);
  EXPECT_FALSE(tab(3)->is_out());
  tap(card(3)->ci("button_slot_delete_no"));
  frames(0.3);
  EXPECT_FALSE(card(3)->ci("slot_used")->hidden);
  EXPECT_TRUE(tab(3)->is_out());
  EXPECT_DOUBLE_EQ(tab(3)->pos.x, 243);
  // Reopening the panel drops a pending question.
  tap(tab(3)->ci("tab_delete_button"));
  tap("slots_close");
  frames(1);
  tap("button_start");
  frames(0.6);
  EXPECT_FALSE(card(3)->ci("slot_used")->hidden);
  EXPECT_TRUE(card(3)->ci("slot_delete")->hidden);
  // Yes deletes the file: the empty face, the tab stays in.
  tap(tab(2)->ci("tab_delete_button"));
  frames(0.3);
  tap(card(2)->ci("button_slot_delete_yes"));
  frames(0.3);
  EXPECT_FALSE(card(2)->ci("slot_empty")->hidden);
  EXPECT_FALSE(tab(2)->is_out());
  EXPECT_TRUE(storage.load_slot(2, true).is_nil());
  EXPECT_TRUE(outcomes.empty());
  // Then a tap makes a fresh slot, active, and hands the map; a quick second tap on another
  // card before the doors close changes nothing.
  tap(card(2)->ci("button_slot_new"));
  tap(card(3)->ci("button_slot"));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::map);
  ASSERT_TRUE(outcomes[0].get<MapArgs>());
  EXPECT_EQ(outcomes[0].get<MapArgs>()->slot_idx, std::optional<int>(2));
  EXPECT_EQ(storage.active_slot_idx, 2);
  EXPECT_EQ(slot_card::read(2).stars, "0/110");
}

// A slot file that lacks a required part is moved aside by storage, never deleted: its card
// shows the empty face with the tab tucked, and a new game there keeps the damaged copy.
TEST_F(Slots, ADamagedSlotFileIsKeptWhenItsCardStartsAfresh) {
  test_log::ExpectErrors expected({"storage.ERROR"});
  const auto file = save_->path() / "slot_1.tbl";
  std::ofstream(file) << "local obj1 = {\n\t[\"levels\"] = {\n\t};\n}\nreturn obj1\n";
  open_slots();
  EXPECT_FALSE(card(1)->ci("slot_empty")->hidden);
  EXPECT_FALSE(tab(1)->is_out());
  tap(card(1)->ci("button_slot_new"));
  ASSERT_EQ(outcomes.size(), 1u);
  int kept = 0;
  for (const auto& f : std::filesystem::directory_iterator(save_->path())) {
    const std::string name = f.path().filename().string();
    if (name != "slot_1.tbl" && name.rfind("slot_1", 0) == 0) {
      std::ifstream in(f.path());
      const std::string body(std::istreambuf_iterator<char>(in), {});
      kept += body.find("levels") != std::string::npos;
    }
  }
  EXPECT_EQ(kept, 1) << "the damaged file is kept beside the new slot";
}

}  // namespace
