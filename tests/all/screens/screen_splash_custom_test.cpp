// An edition's own splash at both frame times: the 2.5 s timeline with its refused fade-in,
// the first launch that cannot be skipped, a skip during the fade-out that fades to black again
// over 0.25 s, a text key without translation, the record missing although the screen is
// listed, and the picture read from the assets folder on a GL window.
#include "all/screens/screen_splash_custom.h"

#include <gtest/gtest.h>

#include "all/gg_label.h"
#include "all/i18n.h"
#include "lib/zframe/image_db.h"
#include "tests/all/log_capture.h"
#include "tests/support/gl_window.h"

namespace {

using screen_splash_custom::ScreenSplashCustom;
using zcore::Value;

// Fixture run once for each frame time. start() builds the screen with a stubbed save and record,
// run_to() steps it while keeping the clock t, and each outcome is stored with the value of t at
// that moment. The clock is not reset by start(), so the times given to run_to() count from the
// beginning of the test.
class SplashCustom : public ::testing::TestWithParam<double> {
 protected:
  double dt() const { return GetParam(); }
  // The screen's logger exists before a test listens to it.
  void SetUp() override {
    ScreenSplashCustom probe;
    i18n::load_locale("en");
  }
  void start(bool first_launch, Value record) {
    s = std::make_shared<ScreenSplashCustom>();
    // A save without first_launch_time counts as a first launch; the stamp's presence is what
    // allows a skip.
    const Value global =
        first_launch ? Value::table() : Value::map({{"first_launch_time", 1700000000}});
    s->load_global = [global] { return global; };
    s->settings = [record] { return record; };
    // The stamp is taken inside update, before run_to() adds the frame. At 1/30 s the 75th update
    // reaches 2.5 s but is stamped 74/30, about 2.467, hence the tolerance of one frame in the
    // tests.
    s->init(1920, 1080, [this](const ScreenSwitch& o) { outcomes.push_back({t, o}); });
  }
  void run_to(double until) {
    // The small margin absorbs rounding in the summed frames, which could otherwise add a frame. A
    // time between frames is overshot: 0.25 at 1/30 s takes 8 frames and ends at 0.267.
    while (t < until - 1e-9) {
      s->update(dt());
      t += dt();
    }
  }
  // A press alone is enough, and the screen must report it as handled even when it refuses the
  // skip.
  void tap() {
    platform::Event e;
    e.type = platform::EventType::mousepressed;
    EXPECT_TRUE(s->on_input(e));
  }
  // The overlay is the black cover: 1 is fully black, 0 shows the splash.
  double alpha() const { return s->overlay->alpha; }
  void TearDown() override {
    if (s) s->destroy();
  }

  std::shared_ptr<ScreenSplashCustom> s;
  std::vector<std::pair<double, ScreenSwitch>> outcomes;
  double t = 0;
};

INSTANTIATE_TEST_SUITE_P(FrameTimes, SplashCustom, ::testing::Values(1.0 / 30, 1.0 / 60));

// Names no image, so the timeline tests need no GL window.
const Value TEXT_ONLY = Value::map({{"text_key", "GAME_TITLE_VH2"}});

TEST_P(SplashCustom, FadesInRefusingTapsShowsAndFadesOutBy2Point5Seconds) {
  start(false, TEXT_ONLY);
  EXPECT_DOUBLE_EQ(alpha(), 1);
  EXPECT_TRUE(s->prevent_skip);
  run_to(0.25);
  // A half-second linear fade moves by 0.067 in a frame of 1/30 s, which just fits the tolerance.
  EXPECT_NEAR(alpha(), 0.5, 0.07);
  tap();
  EXPECT_FALSE(s->skipped) << "no skip during the fade-in";
  run_to(0.55);
  EXPECT_NEAR(alpha(), 0, 1e-9);
  EXPECT_FALSE(s->prevent_skip);
  run_to(2.0);
  EXPECT_NEAR(alpha(), 0, 1e-9);
  run_to(2.25);
  EXPECT_NEAR(alpha(), 0.5, 0.07);
  EXPECT_TRUE(outcomes.empty());
  run_to(2.55);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_NEAR(outcomes[0].first, 2.5, dt() + 1e-9);
  EXPECT_TRUE(outcomes[0].second.get<SplashDone>());
  EXPECT_TRUE(outcomes[0].second.prevent_loading);
  run_to(4);
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_P(SplashCustom, AFirstLaunchPlaysWhole) {
  start(true, TEXT_ONLY);
  // One tap each in the fade-in, the still part and the fade-out.
  for (double at : {0.1, 1.0, 2.2}) {
    run_to(at);
    tap();
  }
  EXPECT_FALSE(s->skipped);
  run_to(2.55);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_NEAR(outcomes[0].first, 2.5, dt() + 1e-9);
}

TEST_P(SplashCustom, ASkipDuringTheFadeOutFadesToBlackAgain) {
  start(false, TEXT_ONLY);
  run_to(2.3);
  // Makes sure the fade-out is well under way, so that the 0 after the tap is a real jump.
  ASSERT_GT(alpha(), 0.4);
  tap();
  EXPECT_TRUE(s->skipped);
  EXPECT_DOUBLE_EQ(alpha(), 0) << "transparent at once";
  // The time actually reached, since run_to() may overshoot its target.
  const double at = t;
  run_to(at + 0.125);
  EXPECT_NEAR(alpha(), 0.5, 0.14);
  EXPECT_TRUE(outcomes.empty()) << "the old fade-out no longer ends the screen";
  run_to(at + 0.26);
  ASSERT_EQ(outcomes.size(), 1u);
  // Tapped at 2.3, the new fade ends at 2.55. The old end at 2.5 would be stamped a frame early or
  // so, too far off to pass.
  EXPECT_NEAR(outcomes[0].first, at + 0.25, dt() + 1e-9);
  tap();
  run_to(4);
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_P(SplashCustom, TheTextShowsItsTranslationOrNothing) {
  struct Case {
    const char* key;
    std::string text;
  };
  for (const Case& c : {Case{"GAME_TITLE_VH2", i18n::_("GAME_TITLE_VH2")},
                        Case{"NO_SUCH_SPLASH_KEY", ""}}) {
    SCOPED_TRACE(c.key);
    start(false, Value::map({{"text_key", c.key}}));
    ASSERT_TRUE(s->text);
    auto* label = dynamic_cast<gg::GGLabel*>(s->text.get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, c.text);
    EXPECT_DOUBLE_EQ(label->font_size.value_or(0), 28);
    EXPECT_DOUBLE_EQ(s->text->pos.x, s->sw / 2);
    EXPECT_DOUBLE_EQ(s->text->pos.y, 4 * s->sh / 5);
    EXPECT_DOUBLE_EQ(s->text->size.x, s->sw / 2);
    EXPECT_FALSE(s->picture) << "no image named";
    // Destroyed here because the next start() simply replaces the pointer.
    s->destroy();
  }
}

// The screen is listed but the edition's record is missing: logged, black, and the outcome
// after the splash's time all the same.
TEST_P(SplashCustom, AMissingRecordStaysBlackButEnds) {
  LogCapture log({"screen_splash_custom"});
  // A nil value, not an empty table: the record itself is absent.
  start(false, Value());
  EXPECT_TRUE(log.has("features.show_splash_custom missing!"));
  EXPECT_DOUBLE_EQ(alpha(), 1);
  run_to(2.4);
  EXPECT_TRUE(outcomes.empty());
  run_to(2.55);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].second.get<SplashDone>());
}

TEST(SplashCustomPath, JoinsTheResourceFolderBundleFolderAndFile) {
  EXPECT_EQ(screen_splash_custom::image_path("com.x.y", "front", "a.png"),
            "_assets/_resources/com.x.y/front/a.png");
  // An empty folder must not leave a double slash.
  EXPECT_EQ(screen_splash_custom::image_path("com.x.y", "", "a.png"),
            "_assets/_resources/com.x.y/a.png");
}

class SplashCustomPicture : public test_support::WithGlWindow<> {};

TEST_F(SplashCustomPicture, ThePictureIsCentredOrItsAbsenceLogged) {
  struct Case {
    const char* image;
    bool shown;
    const char* logged;
  };
  { ScreenSplashCustom probe; }  // its logger exists before the test listens to it
  for (const Case& c : {Case{"splash_picture.png", true, "exists:true"},
                        Case{"no_such_picture.png", false, "exists:false"}}) {
    SCOPED_TRACE(c.image);
    // A new capture for each case, so a line logged by the former one cannot satisfy this one.
    LogCapture log({"screen_splash_custom"});
    ScreenSplashCustom s;
    s.load_global = [] { return Value::table(); };
    const Value record = Value::map({{"path", "front_edition"}, {"image", c.image}});
    s.settings = [record] { return record; };
    s.init(1920, 1080, [](const ScreenSwitch&) {});
    EXPECT_TRUE(log.has(c.logged));
    EXPECT_EQ(bool(s.picture), c.shown);
    if (s.picture) {
      EXPECT_DOUBLE_EQ(s.picture->pos.x, s.sw / 2);
      EXPECT_DOUBLE_EQ(s.picture->pos.y, s.sh / 2);
      EXPECT_DOUBLE_EQ(s.picture->anchor.x, s.picture->size.x / 2);
      // With a size of 0 the anchor check above would pass for an empty picture.
      EXPECT_GT(s.picture->size.x, 0);
    }
    s.destroy();
  }
}

}  // namespace
