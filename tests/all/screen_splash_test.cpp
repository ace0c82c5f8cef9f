// The splash's timeline at both frame times: a first launch cannot be skipped and ends at
// 3.1 s, later launches fade to black on a tap at any moment and hand the outcome once; the
// shimmer's volume; the video choices as tables; the native branch against a recording
// service (its end, its time-out, a skip, no matching item) and the file branch with the
// pipeline's test clip.
#include "all/screens/screen_splash.h"

#include <gtest/gtest.h>

#include "all/i18n.h"
#include "all/services/features_service.h"
#include "all/services/services.h"
#include "features_table.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zframe/zui_video.h"
#include "platform/filesystem.h"
#include "tests/all/log_capture.h"
#include "version.h"

namespace {

using screen_splash::ScreenSplash;
using zcore::Value;

Value record(const std::string& key, Value v) {
  Value t = Value::table();
  t.set(key, v);
  return t;
}

// Stands in for the platform's player and logs each command in order. `is_finished` is not logged,
// so polling it does not disturb checks on the last call; a test ends the clip by setting
// `finished`.
struct RecordingVideo : screen_splash::VideoService {
  std::vector<std::string> calls;
  bool finished = false;
  void set_video_name(const std::string& name, bool absolute) override {
    calls.push_back("name " + name + (absolute ? " absolute" : ""));
  }
  void play() override { calls.push_back("play"); }
  bool is_finished() override { return finished; }
  void stop() override { calls.push_back("stop"); }
};

// Runs a splash against the fixture's own clock `t`. Outcomes and shimmers are stored with the
// value of `t` when they arrive; since `run_to` adds dt after the update, the stamp is the start
// of that frame, which is one reason the checks allow two frames of tolerance.
class Splash : public ::testing::TestWithParam<double> {
 protected:
  double dt() const { return GetParam(); }

  // A splash on a 1920 x 1080 window with the given global and settings records.
  void start(Value global, Value settings = Value()) {
    // Test data goes into `settings_` before this call, because it is handed to the screen just
    // ahead of `init`. `t` is not reset here, so a test that starts several timed splashes sets it
    // back to 0 itself.
    s = std::make_shared<ScreenSplash>();
    s->load_global = [global] { return global; };
    s->load_settings = [settings] { return settings; };
    s->play_shimmer = [this](double v) { shimmers.push_back({t, v}); };
    s->find_video_service = [this](const std::string& name) {
      // The same recording is returned whatever service is asked for; the requested name is kept
      // so that a test can check it.
      services.push_back(name);
      return video;
    };
    s->list_folder = [this](const std::string&) { return folder; };
    s->video_settings = settings_;
    s->init(1920, 1080, [this](const ScreenSwitch& o) { outcomes.push_back({t, o}); });
  }
  // Frames until `until` seconds from the start.
  void run_to(double until) {
    // `until` is an absolute time, and a time already passed runs no frame. The small slack keeps
    // a sum of many 1/30 steps that lands a hair under the target from costing an extra frame.
    while (t < until - 1e-9) {
      s->update(dt());
      t += dt();
    }
  }
  void tap() {
    platform::Event e;
    e.type = platform::EventType::mousepressed;
    // The screen reports the tap as taken even on a first launch, where it has no effect on the
    // timeline.
    EXPECT_TRUE(s->on_input(e));
  }
  void TearDown() override {
    // Several tests destroy their last screen and leave `s` set, so `destroy` has to bear a second
    // call.
    if (s) s->destroy();
  }

  std::shared_ptr<ScreenSplash> s;
  screen_splash::VideoSettings settings_;
  std::shared_ptr<RecordingVideo> video = std::make_shared<RecordingVideo>();
  std::vector<std::string> services, folder;
  std::vector<std::pair<double, ScreenSwitch>> outcomes;
  std::vector<std::pair<double, double>> shimmers;
  double t = 0;
};

INSTANTIATE_TEST_SUITE_P(FrameTimes, Splash, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(Splash, AFirstLaunchIgnoresInputAndEndsAfterThreePointOneSeconds) {
  // A missing record and a record without first_launch_time both count as a first launch.
  for (const Value& global : {Value(), record("other", Value(1))}) {
    outcomes.clear();
    t = 0;
    start(global);
    EXPECT_TRUE(s->first_launch);
    for (double at : {0.1, 0.7, 2.5}) {
      run_to(at);
      tap();
    }
    // Stopping two frames short of 3.1 s shows that none of the three taps shortened the timeline;
    // the hidden overlay shows that none began the fade to black.
    run_to(3.1 - 2 * dt());
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(s->overlay->hidden);
    run_to(3.2);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_NEAR(outcomes[0].first, 3.1, 2 * dt());
    EXPECT_TRUE(outcomes[0].second.get<SplashDone>());
    EXPECT_TRUE(outcomes[0].second.prevent_loading);
    run_to(5);
    EXPECT_EQ(outcomes.size(), 1u);
    s->destroy();
  }
}

TEST_P(Splash, ALaterLaunchFadesToBlackOnATapAtAnyMomentAndHandsTheOutcomeOnce) {
  // At the start, during the entry, in the shine, in the hold and in the logo's fade.
  for (double at : {0.0, 0.3, 0.8, 1.6, 2.5}) {
    SCOPED_TRACE(at);
    outcomes.clear();
    shimmers.clear();
    t = 0;
    // The presence of first_launch_time is what makes this a later launch and lets a tap skip.
    start(record("first_launch_time", Value(1000)));
    EXPECT_FALSE(s->first_launch);
    run_to(at);
    tap();
    EXPECT_FALSE(s->overlay->hidden);
    // The second tap falls inside the 0.25 s fade. Had it restarted the fade, the outcome would
    // come at 0.35 s, after the check at 0.25 s plus two frames.
    run_to(at + 0.1);
    tap();
    run_to(at + 0.25 - 2 * dt());
    EXPECT_TRUE(outcomes.empty());
    run_to(at + 0.25 + 2 * dt());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].second.prevent_loading);
    EXPECT_DOUBLE_EQ(s->overlay->alpha, 1);
    // The cancelled timeline neither finishes nor starts the shine afterwards.
    size_t shimmers_then = shimmers.size();
    // Five seconds is well past the 3.1 s at which an untouched timeline would end, so a leftover
    // timer would show up here as a second outcome. Taps at 0 and 0.3 come before the shimmer and
    // must leave its count at 0.
    run_to(5);
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(shimmers.size(), shimmers_then);
    s->destroy();
  }
}

TEST_P(Splash, TheLogoEntersShinesAndFades) {
  start(Value());
  ASSERT_TRUE(s->logo_image && s->logo_text && s->shine);
  EXPECT_DOUBLE_EQ(s->logo_image->scale.x, 2);
  run_to(0.3);
  EXPECT_DOUBLE_EQ(s->logo_image->alpha, 1);
  EXPECT_DOUBLE_EQ(s->logo_text->scale.x, 1);
  EXPECT_TRUE(s->shine->hidden);
  run_to(0.7);
  ASSERT_EQ(shimmers.size(), 1u);
  EXPECT_NEAR(shimmers[0].first, 0.6, 2 * dt());
  EXPECT_FALSE(s->shine->hidden);
  // The pair ends centred with a gap of a tenth of the image's width.
  double wi = s->logo_image->size.x, wt = s->logo_text->size.x;
  // The sums below take the image's `pos.x` as its right edge and the text's as its left edge. The
  // gap is therefore a plain difference, and the pair's outer edges are `pos.x - wi` and `pos.x +
  // wt`.
  double gap = s->logo_text->pos.x - s->logo_image->pos.x;
  EXPECT_NEAR(gap, 0.1 * wi, 1e-6);
  EXPECT_NEAR((s->logo_image->pos.x - wi + s->logo_text->pos.x + wt) / 2, s->sw / 2, 1);
  run_to(1.3);
  EXPECT_TRUE(s->shine->hidden);
  // With the default 0.8 s the fade runs from 2.1 to 2.9 s, so 2.5 s lies about halfway and the
  // alpha must be strictly between 0 and 1.
  run_to(2.5);
  EXPECT_GT(s->logo_image->alpha, 0);
  EXPECT_LT(s->logo_image->alpha, 1);
}

// The logo's text panel carries the game's name in the player's language, inside its border;
// a locale without the name leaves the panel bare rather than print a key.
TEST_P(Splash, TheLogosPanelNamesTheGame) {
  // The message tables are shared by the whole process. The reset here keeps out names loaded
  // elsewhere, and the one further down both sets up the bare panel and leaves nothing behind.
  i18n::reset();
  i18n::msgs()["en"] = *zcore::read_data_text(R"({GAME_TITLE_VH2 = "Vexhold"})", "en");
  i18n::load_locale("en");
  start(Value());
  ASSERT_TRUE(s->logo_text);
  // The cast gives null for a missing child as well as for one that is not a label, so the
  // assertion below covers both.
  auto* name = dynamic_cast<zframe::zui::ZLabel*>(s->logo_text->get_child_by_id("logo_name"));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text, "Vexhold");
  EXPECT_GT(name->pos.x, 0);
  EXPECT_GT(name->pos.y, 0);
  EXPECT_LT(name->pos.x + name->size.x, s->logo_text->size.x);
  EXPECT_LT(name->pos.y + name->size.y, s->logo_text->size.y);
  s->destroy();
  i18n::reset();
  start(Value());
  ASSERT_TRUE(s->logo_text);
  EXPECT_FALSE(s->logo_text->get_child_by_id("logo_name"));
}

TEST_P(Splash, TheShimmerPlaysAtTheEffectVolume) {
  struct Case {
    Value settings;
    double volume;
  };
  // A stored 0 must silence the shimmer and not be read as missing, while no settings at all, or
  // settings without volume_fx, mean full volume.
  for (const Case& c :
       {Case{record("volume_fx", Value(0)), 0}, Case{record("volume_fx", Value(0.4)), 0.4},
        Case{Value(), 1}, Case{record("volume_music", Value(0.2)), 1}}) {
    shimmers.clear();
    t = 0;
    start(Value(), c.settings);
    run_to(1);
    ASSERT_EQ(shimmers.size(), 1u);
    EXPECT_DOUBLE_EQ(shimmers[0].second, c.volume);
    s->destroy();
  }
}

TEST(SplashVideoChoice, NativeComparesTheCappedDesignAspectAndThePixelWidth) {
  struct Case {
    std::vector<std::string> items;
    // `sw` and `sh` give the aspect to match and `w` the width in pixels. At 1600 both widths are
    // 320 away, so the earlier item wins. 2338 / 1080 is 2.165, much nearer to 19.5 / 9 (2.167)
    // than to 16 / 9 (1.778).
    double sw, sh, w;
    std::optional<std::string> chosen;
  };
  const std::vector<std::string> widths = {"16x9_Landscape_1280.mp4", "16x9_Landscape_1920.mp4"};
  const Case cases[] = {
      {widths, 1920, 1080, 1920, "16x9_Landscape_1920.mp4"},
      {widths, 1280, 720, 1280, "16x9_Landscape_1280.mp4"},
      // Equal distances: the first.
      {widths, 1920, 1080, 1600, "16x9_Landscape_1280.mp4"},
      // Without width: taken at once, whatever follows.
      {{"16x9_Landscape.mp4", "16x9_Landscape_1920.mp4"}, 1920, 1080, 1920, "16x9_Landscape.mp4"},
      // Another orientation is never taken.
      {{"16x9_Portrait_1920.mp4"}, 1920, 1080, 1920, std::nullopt},
      {{"16x9_Portrait.mp4", "16x9_Landscape_1920.mp4"},
       1920,
       1080,
       1920,
       "16x9_Landscape_1920.mp4"},
      // The design aspect, capped at 2.165, picks 19.5x9 for a wider window.
      {{"16x9_Landscape.mp4", "19.5x9_Landscape.mp4"}, 2338, 1080, 3000, "19.5x9_Landscape.mp4"},
      {{"4x3_Landscape.mp4", "16x9_Landscape.mp4"}, 1440, 1080, 1440, "4x3_Landscape.mp4"},
      {{}, 1920, 1080, 1920, std::nullopt},
  };
  for (const Case& c : cases) {
    // The trace shows the first item alone, so cases that share a list share a trace too.
    SCOPED_TRACE(c.items.empty() ? "none" : c.items[0]);
    EXPECT_EQ(screen_splash::choose_native_video(c.items, c.sw, c.sh, c.w), c.chosen);
  }
}

TEST(SplashVideoChoice, FileComparesTheWindowAspectAndTheDesignWidth) {
  struct Case {
    std::vector<std::string> items;
    // Here `w` and `h` are the window and `sw` the design width. A 3000 x 1080 window has an
    // aspect of 2.78, and the closest on offer is 19.5x9; 1680 x 1050 is exactly 1.6 and takes
    // 16x10. In the 1280 x 720 case the design width 1920 picks the larger clip.
    double w, h, sw;
    std::optional<std::string> chosen;
  };
  const std::vector<std::string> all = {"16x9_Landscape_1920.ogv", "19.5x9_Landscape_2340.ogv",
                                        "4x3_Landscape_1440.ogv", "16x10_Landscape.ogv"};
  const Case cases[] = {
      {all, 1920, 1080, 1920, "16x9_Landscape_1920.ogv"},
      // The real window aspect, beyond the design cap.
      {all, 3000, 1080, 2338, "19.5x9_Landscape_2340.ogv"},
      {all, 1440, 1080, 1440, "4x3_Landscape_1440.ogv"},
      {all, 1680, 1050, 1728, "16x10_Landscape.ogv"},
      // The width rule reads the design width, not the window's.
      {{"16x9_Landscape_1280.ogv", "16x9_Landscape_1920.ogv"},
       1280,
       720,
       1920,
       "16x9_Landscape_1920.ogv"},
      {{"16x9_Portrait.ogv"}, 1920, 1080, 1920, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    EXPECT_EQ(screen_splash::choose_file_video(c.items, c.w, c.h, c.sw), c.chosen);
  }
}

TEST_P(Splash, TheNativeVideoPlaysThenTheLogo) {
  settings_.service = "video_player";
  settings_.service_items = {"16x9_Landscape_1280.mp4", "16x9_Landscape_1920.mp4"};
  settings_.service_path = "splash";
  start(Value());
  // The player is not touched in the first frames: nothing is called by 0.05 s, and by 0.2 s the
  // name has been set and then play called.
  run_to(0.05);
  EXPECT_TRUE(video->calls.empty());
  run_to(0.2);
  EXPECT_EQ(services, std::vector<std::string>{"video_player"});
  EXPECT_EQ(video->calls,
            (std::vector<std::string>{"name splash/16x9_Landscape_1920.mp4", "play"}));
  run_to(5);
  EXPECT_FALSE(s->animation_started);
  // Even a clip that ended by itself gets a stop. The logo then waits a moment, starting between
  // 5.2 and 5.3 s, and its 3.1 s are over before the check at 8.5 s.
  video->finished = true;
  run_to(5 + 2 * dt());
  EXPECT_EQ(video->calls.back(), "stop");
  run_to(5.2);
  EXPECT_FALSE(s->animation_started);
  run_to(5.3);
  EXPECT_TRUE(s->animation_started);
  run_to(8.5);
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_P(Splash, ANativeVideoThatNeverEndsIsStoppedAfterTheTimeOut) {
  settings_.service = "video_player";
  settings_.service_items = {"16x9_Landscape.mp4"};
  // `finished` stays false throughout, so the time-out alone can bring the logo. It has started by
  // 10.5 s, and 3.1 s more end before 14 s.
  settings_.video_timeout = 10;
  start(Value());
  run_to(9.9);
  EXPECT_FALSE(s->animation_started);
  run_to(10.5);
  EXPECT_EQ(video->calls.back(), "stop");
  EXPECT_TRUE(s->animation_started);
  run_to(14);
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_P(Splash, ASkipDuringTheNativeVideoStopsIt) {
  settings_.service = "video_player";
  settings_.service_items = {"16x9_Landscape.mp4"};
  start(record("first_launch_time", Value(1)));
  run_to(1);
  // The skip stops the player at once and goes to the outcome after the short fade, without the
  // logo. The count at the end guards against a second stop when the fade or the polling runs on.
  tap();
  EXPECT_EQ(video->calls.back(), "stop");
  run_to(1.5);
  EXPECT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(s->animation_started);
  EXPECT_EQ(std::count(video->calls.begin(), video->calls.end(), "stop"), 1);
}

TEST_P(Splash, WithoutAMatchingVideoTheLogoFollowsAtOnce) {
  settings_.service = "video_player";
  settings_.service_items = {"16x9_Portrait.mp4"};
  start(Value());
  // The choice is made during the updates and not in `start`, so a capture opened here still sees
  // the message.
  LogCapture logs({"screen_splash"});
  run_to(0.2);
  EXPECT_TRUE(logs.has("could not find video"));
  EXPECT_TRUE(s->animation_started);
  EXPECT_TRUE(video->calls.empty());
  // A logo begun by 0.2 s ends by about 3.3 s, which leaves a small margin.
  run_to(3.4);
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_P(Splash, TheFileVideoPlaysThroughTheVideoViewThenTheLogo) {
  std::string saved = VH_PATH_ASSETS_ROOT;
  // The asset root is a global. It points at the built test clip just while `start` opens the
  // file, and is put back before the first check so that a failed assertion cannot leave it
  // changed.
  VH_PATH_ASSETS_ROOT = std::string(VH_BINARY_DIR) + "/assets";
  settings_.video_path = "all-phone/videos/test_clip.ogv";
  start(Value());
  VH_PATH_ASSETS_ROOT = saved;
  ASSERT_TRUE(s->video && s->video->video);
  EXPECT_FALSE(s->animation_started);
  // The loop below runs one frame at a time until the screen lets go of its video view. The 60 s
  // limit makes a clip that never ends fail the next checks instead of hanging the test.
  double length = 0;
  while (s->video && t < 60) run_to(t + dt());
  length = t;
  EXPECT_FALSE(s->video);
  EXPECT_LT(length, 60);
  run_to(length + 0.3);
  EXPECT_TRUE(s->animation_started);
  // A pause of up to 0.3 s and the 3.1 s timeline make 3.4 s after the clip, inside this 3.6 s.
  run_to(length + 3.6);
  EXPECT_EQ(outcomes.size(), 1u);
}

// The settings the splash reads from the features table, each branch: none (the logo alone),
// the native player's, the file video's, the fade-out and the video time-out, a bad duration.
TEST(SplashSettings, TheFeaturesTableGivesTheVideoAndTheDurations) {
  struct Case {
    const char* name;
    const char* table;
    std::string service, path, video_path;
    std::vector<std::string> items;
    double fade, timeout;
    bool warns;
  };
  // In the native player's row the number 3 among the items is dropped without a warning. A fade
  // of 0 is a valid duration and is kept, while a text or a negative number falls back to the
  // default, 0.8 or 30, and logs a warning.
  const Case cases[] = {
      {"nothing set: the logo alone", "{}", "", "", "", {}, 0.8, 30, false},
      {"the native player",
       "{splash_video_service = 'zvideo', splash_video_service_items = {'16x9_Landscape.mp4', 3},"
       " splash_video_service_path = 'videos'}",
       "zvideo",
       "videos",
       "",
       {"16x9_Landscape.mp4"},
       0.8,
       30,
       false},
      {"a file video and its durations",
       "{splash_video_path = 'splash/*', splash_fade_out_duration = 1.5,"
       " splash_video_timeout = 12}",
       "",
       "",
       "splash/*",
       {},
       1.5,
       12,
       false},
      {"no fade at all", "{splash_fade_out_duration = 0}", "", "", "", {}, 0, 30, false},
      {"durations that are not",
       "{splash_fade_out_duration = 'slow', splash_video_timeout = -4}",
       "",
       "",
       "",
       {},
       0.8,
       30,
       true},
  };
  ScreenSplash made;  // its logger exists from the screen's first making
  // Declared before the object that installs it, the table is destroyed after that object has
  // gone.
  platform_services::TableFeatures table;  // the build's table, as start-up installs it
  services::Scoped<services::Features> installed(table);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    features::set_table(*zcore::read_data_text(std::string("return ") + c.table, "features"));
    // A new capture for each case keeps one case's warning from counting in the next.
    LogCapture logs({"screen_splash"});
    const screen_splash::VideoSettings v = screen_splash::features_video_settings();
    EXPECT_EQ(v.service, c.service);
    EXPECT_EQ(v.service_path, c.path);
    EXPECT_EQ(v.service_items, c.items);
    EXPECT_EQ(v.video_path, c.video_path);
    EXPECT_DOUBLE_EQ(v.fade_out_duration, c.fade);
    EXPECT_DOUBLE_EQ(v.video_timeout, c.timeout);
    // `file_url` depends on how the game is packaged and not on the features table, so it has the
    // same value in each case.
    EXPECT_EQ(v.file_url, !platform::fs::is_fused()) << "an unpackaged game plays by file URL";
    EXPECT_EQ(logs.has("is not a duration", "WARNING"), c.warns);
  }
  // The features table is process-wide; without this the last case's bad durations would reach
  // later tests.
  features::set_table(Value());
}

TEST_P(Splash, TheFadeOutLastsItsSetting) {
  settings_.fade_out_duration = 1.5;
  start(Value());
  // The shine begins at 0.6 s, the fade 1.5 s later, it lasts the set 1.5 s, and a final 0.2 s
  // brings the end to 3.8 s. With the default fade of 0.8 the same sum gives 3.1. The first stop,
  // at 3.7 s, lies past that default end.
  run_to(0.6 + 1.5 + 1.5 + 0.1);
  EXPECT_TRUE(outcomes.empty());
  run_to(0.6 + 1.5 + 1.5 + 0.2 + 2 * dt());
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_NEAR(outcomes[0].first, 3.8, 2 * dt());
}

// An unpackaged game hands the native player the file's URL in the development layout.
TEST_P(Splash, AnUnpackagedGameGivesTheNativePlayerTheFilesURL) {
  settings_.service = "video_player";
  settings_.service_items = {"16x9_Landscape.mp4"};
  settings_.service_path = "splash";
  settings_.file_url = true;
  start(Value());
  run_to(0.2);
  // With `file_url` set, `service_path` plays no part: the expected name has the splash_videos
  // folder under the bundle's resources and not "splash", and it is passed as absolute.
  EXPECT_EQ(video->calls,
            (std::vector<std::string>{"name file://" + VH_FULLPATH_BASE + "/_assets/_resources/" +
                                          std::string(version.bundle_id) +
                                          "/splash_videos/16x9_Landscape.mp4 absolute",
                                      "play"}));
}

}  // namespace
