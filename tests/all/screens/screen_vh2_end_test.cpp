// The end sequence: comic 5 from white, the ending credits (their outcome not followed), comic
// 6 after a black wait, then every sound stopped and the map with stage 15; the music of each
// step; a gamepad button reaching the comic through the sequence and the credits only through
// the input state machine, as the director feeds it.
#include "all/screens/screen_vh2_end.h"

#include <gtest/gtest.h>

#include "globals.h"
#include "lib/zframe/input_state_machine.h"
#include "tests/all/gg_test_support.h"

namespace {

using screen_vh2_end::ScreenVh2End;
using zcore::Value;

// One page ending at frame 30.
constexpr const char* kComic = "ORDER,a\na,0,pic,0,0,1,1,1,1,0,0\na,10,pic,0,0,1,1,1,1\nPAGE_END,30\n";

class EndSequence : public gg_test::Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    if (IsSkipped()) return;
    frame("pic", 100, 50);
    auto& m = zframe::input_state_machine;
    m.framework.now = [] { return 100.0; };
    m.framework.gamepads = [] { return std::vector<zframe::InputStateMachine::Gamepad>{}; };
    m.framework.set_mouse_position = nullptr;
    e = std::make_shared<ScreenVh2End>();
    e->read_file = [this](const std::string& path) -> std::optional<std::string> {
      files.push_back(path);
      return kComic;
    };
    e->play_sound = [this](const std::string& id, bool once) {
      sounds.push_back(id + (once ? " once" : ""));
    };
    e->stop_all_sounds = [this] { sounds.push_back("stop all"); };
    e->comics = std::make_shared<screen_comics::ScreenComics>();
    e->comics->play_sound = [this](const std::string& id) { sounds.push_back(id); };
    e->credits = std::make_shared<screen_credits::ScreenCredits>();
    e->credits->load_rows = [] {
      return std::vector<screen_credits::CreditsRow>{{"A name", "body", {}}};
    };
    e->credits->load_settings = [] { return Value::table(); };
    e->credits->play_sound = [this](const std::string& id) { sounds.push_back(id); };
    e->init(960, 640, [this](const ScreenSwitch& o) { outcomes.push_back(o); });
  }
  void TearDown() override {
    if (e) e->destroy();
    zframe::input_state_machine = zframe::InputStateMachine();
    Widgets::TearDown();
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) e->update(1.0 / 30);
  }
  bool key(const std::string& k) {
    platform::Event ev;
    ev.type = platform::EventType::keypressed;
    ev.key = k;
    return e->on_input(ev);
  }
  // A gamepad button as the director feeds it: the shown screen, then the state machine.
  bool button(const std::string& b) {
    platform::Event ev;
    ev.type = platform::EventType::gamepadpressed;
    ev.joystick_id = 1;
    ev.control = b;
    const bool used = e->on_input(ev);
    zframe::input_state_machine.proc_button({}, 1, b);
    return used;
  }
  // Taps through a one-page comic once it plays: the page's end, then its turn.
  void finish_comic() {
    key("space");
    key("space");
    run(8);
  }

  std::shared_ptr<ScreenVh2End> e;
  std::vector<ScreenSwitch> outcomes;
  std::vector<std::string> sounds, files;
};

TEST_F(EndSequence, ComicFiveTheEndingCreditsComicSixThenTheMap) {
  EXPECT_EQ(e->active_screen, e->comics.get());
  EXPECT_EQ(files, std::vector<std::string>{VH_PATH_GAME_TARGET + "/data/comics/05.csv"});
  EXPECT_EQ(e->comics->fade_in->start, (platform::Color{255, 255, 255, 255})) << "from white";
  run(15);
  EXPECT_NEAR(e->comics->fade_in->start.g, 127.5, 1e-6);
  EXPECT_FALSE(e->comics->playing);
  run(15);
  EXPECT_TRUE(e->comics->playing) << "black after 1 s, and the comic's clock starts";
  finish_comic();
  ASSERT_EQ(e->active_screen, e->credits.get());
  EXPECT_TRUE(e->credits->ending_version);
  // The credits end: their outcome (the save slots) is not the sequence's.
  e->credits->on_end_credits();
  int waited = 0;
  while (e->active_screen == e->credits.get() && waited < 100) {
    run(1);
    ++waited;
  }
  EXPECT_EQ(waited, 60) << "the credits' 1 s fade and 1 s wait";
  ASSERT_EQ(e->active_screen, e->comics.get());
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(files.back(), VH_PATH_GAME_TARGET + "/data/comics/06.csv");
  EXPECT_EQ(e->comics->fade_in->start, (platform::Color{0, 0, 0, 255}))
      << "comic 6 keeps the fade-in, black to black";
  run(29);
  EXPECT_FALSE(e->comics->playing) << "its clock waits for the 1 s fade";
  run(1);
  EXPECT_TRUE(e->comics->playing);
  finish_comic();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::map);
  ASSERT_TRUE(outcomes[0].get<MapArgs>());
  EXPECT_EQ(outcomes[0].get<MapArgs>()->level_idx, std::optional<int>(15));
  EXPECT_EQ(e->active_screen, nullptr);
  EXPECT_EQ(sounds, (std::vector<std::string>{"MusicEndVictory once", "GUINotificationPaperOver",
                                              "MusicEndCredits once", "MusicSuspense",
                                              "GUINotificationPaperOver", "stop all"}));
}

TEST_F(EndSequence, ATapInTheFirstSecondTurnsTheFirstPage) {
  key("space");
  EXPECT_TRUE(e->comics->skipping) << "the page counts as finished while the fade-in runs";
  run(8);
  EXPECT_EQ(e->active_screen, e->credits.get());
}

TEST_F(EndSequence, AGamepadButtonReachesTheComicAndTheCreditsOnlyThroughTheStateMachine) {
  run(30);
  EXPECT_TRUE(button("a"));
  EXPECT_FALSE(e->comics->playing) << "the comic took the button: its page is finished";
  EXPECT_TRUE(button("a"));
  run(8);
  ASSERT_EQ(e->active_screen, e->credits.get());
  ASSERT_TRUE(zframe::input_state_machine.installed());
  EXPECT_FALSE(button("b")) << "the sequence passes no button to the credits";
  EXPECT_TRUE(e->credits->end_credits_done) << "their row for B ended them";
  EXPECT_EQ(button("b"), false);
  run(61);
  EXPECT_EQ(e->active_screen, e->comics.get());
}

}  // namespace
