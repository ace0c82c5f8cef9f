// The comic player: the script reader as a table of cases (the format's rules and the rows it
// refuses), the keyframes' steps, and the player on a GL window at fixed frame times: absolute
// page ends, the step that passes an end, taps that finish and turn pages, the fade-in, the
// callback once, and a comic without pages ending at once.
#include "all/screens/screen_comics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "all/i18n.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/zui.h"
#include "tests/all/gg_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using screen_comics::Script;
using screen_comics::ScreenComics;
using zcore::Value;

// What a reader saw, in one line: "pages E,E | sprites ID@PAGE:IMAGE[a=A,B](N keys)[captions]
// | order ID,ID | problems P; P".
std::string summary(const Script& s) {
  // One string per script lets a failed case print all that was read. Keyframes appear only as a
  // count, and whole numbers print without decimals, which the expected texts rely on.
  std::ostringstream o;
  o << "pages";
  for (double e : s.page_ends) o << ' ' << e;
  o << " | sprites";
  for (const auto& sp : s.sprites) {
    o << ' ' << sp.id << '@' << sp.page << ':' << sp.image << "[a=" << sp.anchor_x << ','
      << sp.anchor_y << "](" << sp.keys.size() << ")";
    for (const auto& c : sp.captions) o << '{' << c.key << ' ' << c.fit_lines << '}';
  }
  o << " | order";
  for (const auto& id : s.order) o << ' ' << id;
  o << " | problems";
  for (const auto& p : s.problems) o << ' ' << p << ';';
  return o.str();
}

struct ReadCase {
  const char* what;
  const char* text;
  const char* seen;
};

TEST(ComicScript, ReadsTheFormatAndSkipsWhatItCannotRead) {
  // A keyframe row holds id, frame, image, x, y, two scales, alpha and easing, then two anchors.
  // The first row of a sprite needs all 11 fields; later ones may stop after the easing, at 9.
  // Refused rows leave a problem with their line number, and reading goes on with the next row.
  const ReadCase cases[] = {
      {"quotes and .png are dropped", "\"a\",\"0\",\"pic.png\",1,2,1,1,1,1,0.5,0.5\nPAGE_END,30",
       "pages 30 | sprites a@1:pic[a=0.5,0.5](1) | order | problems"},
      {"a run of commas is one separator", "a,,0,,pic,1,2,,1,1,1,1,0.25,0.75\nPAGE_END,,30,",
       "pages 30 | sprites a@1:pic[a=0.25,0.75](1) | order | problems"},
      {"blank rows, spaces and a final line feed", "\n\na, 0 ,pic,1,2,1,1,1,1,0,1\r\n\nPAGE_END,30\n\n",
       "pages 30 | sprites a@1:pic[a=0,1](1) | order | problems"},
      {"PAGE_END closes pages in order",
       "a,0,p,0,0,1,1,1,1,0,0\nPAGE_END,30\nb,30,q,0,0,1,1,1,1,0,0\nb,40,q,0,0,1,1,1,1\n"
       "PAGE_END,90",
       "pages 30 90 | sprites a@1:p[a=0,0](1) b@2:q[a=0,0](2) | order | problems"},
      {"ORDER rows append, before or after the sprites",
       "ORDER,b\na,0,p,0,0,1,1,1,1,0,0\nb,0,q,0,0,1,1,1,1,0,0\nORDER,a\nPAGE_END,30",
       "pages 30 | sprites a@1:p[a=0,0](1) b@1:q[a=0,0](1) | order b a | problems"},
      {"TEXT counts once per key and sprite",
       "a,0,p,0,0,1,1,1,1,0,0\nTEXT,K,a,0,0,100,40,0,0,0,0,2\nTEXT,K,a,9,9,9,9,0,0,0,0\n"
       "TEXT,L,a,0,0,100,40,0,0,0,0\nPAGE_END,30",
       "pages 30 | sprites a@1:p[a=0,0](1){K 2}{L 0} | order | problems"},
      {"a later row needs no anchors",
       "a,0,p,0,0,1,1,1,1,0,0\na,10,p,5,5,1,1,1,0\nPAGE_END,30",
       "pages 30 | sprites a@1:p[a=0,0](2) | order | problems"},
      // Rows the reader refuses: each is skipped with its line.
      {"ORDER naming a sprite without keyframes", "ORDER,a,ghost\na,0,p,0,0,1,1,1,1,0,0\nPAGE_END,30",
       "pages 30 | sprites a@1:p[a=0,0](1) | order a | problems line 1: ORDER names sprite ghost, "
       "which has no keyframe row;"},
      {"TEXT before the sprite's first row",
       "TEXT,K,a,0,0,100,40,0,0,0,0\na,0,p,0,0,1,1,1,1,0,0\nPAGE_END,30",
       "pages 30 | sprites a@1:p[a=0,0](1) | order | problems line 1: TEXT names sprite a before "
       "any keyframe row of it;"},
      {"a field that is not a number", "a,0,p,0,zero,1,1,1,1,0,0\nPAGE_END,3O",
       "pages | sprites | order | problems line 1: field 5 (zero) is not a number; line 2: field "
       "2 (3O) is not a number;"},
      {"a first row without its anchors", "a,0,p,0,0,1,1,1,1\nPAGE_END,30",
       "pages 30 | sprites | order | problems line 1: a keyframe row of a needs 11 fields, it has "
       "9;"},
      {"a keyframe going back in time",
       "a,10,p,0,0,1,1,1,1,0,0\na,5,p,0,0,1,1,1,1\nPAGE_END,30",
       "pages 30 | sprites a@1:p[a=0,0](1) | order | problems line 2: keyframe 5 of a comes "
       "before its previous one (10);"},
      {"a sprite after the last PAGE_END",
       "ORDER,a,b\na,0,p,0,0,1,1,1,1,0,0\nPAGE_END,30\nb,30,q,0,0,1,1,1,1,0,0",
       "pages 30 | sprites a@1:p[a=0,0](1) | order a | problems line 4: sprite b comes after the "
       "last PAGE_END; line 1: ORDER names sprite b, which has no keyframe row;"},
      {"no script at all", "", "pages | sprites | order | problems"},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(summary(screen_comics::read_script(c.text)), c.seen) << c.what;
  }
}

TEST(ComicScript, TheFirstRowsAlphaIsNotUsedAndEachStepStartsWhereTheLastEnded) {
  const Script s = screen_comics::read_script(
      "a,30,p,10,20,1,1,1,1,0,0\n"   // appears nowhere: alpha 0 at frame 30
      "a,30,p,10,20,1,1,1,1\n"       // the same frame: shown at once
      "a,60,p,70,20,2,2,0.5,1\n"     // out-expo to x 70, half transparent
      "PAGE_END,90");
  ASSERT_EQ(s.sprites.size(), 1u);
  const auto& keys = s.sprites[0].keys;
  ASSERT_EQ(keys.size(), 3u);
  // The row itself says alpha 1, but the stored first keyframe has 0: a sprite stays invisible
  // until its second keyframe takes effect.
  EXPECT_EQ(keys[0].alpha, 0);
  using screen_comics::sprite_state;
  // Keyframes are counted at 30 to the second, so frame 30 is reached at 1.0 s and the state just
  // before it is still the first one.
  EXPECT_EQ(sprite_state(keys, 0).alpha, 0) << "the first step waits for its frame";
  EXPECT_EQ(sprite_state(keys, 0.999).alpha, 0);
  EXPECT_EQ(sprite_state(keys, 1.0).alpha, 1) << "a zero-length step is taken at once";
  // Halfway between frames 30 and 60. The step runs from x 10 to x 70, so its middle is 40, and
  // out-expo must already be beyond that.
  const auto mid = sprite_state(keys, 1.5);
  EXPECT_GT(mid.x, 40) << "out-expo is past the middle at half time";
  EXPECT_LT(mid.x, 70);
  const auto end = sprite_state(keys, 2.0);
  EXPECT_DOUBLE_EQ(end.x, 70);
  EXPECT_DOUBLE_EQ(end.sx, 2);
  EXPECT_DOUBLE_EQ(end.alpha, 0.5);
  // Long after the last keyframe the sprite keeps its final state.
  EXPECT_DOUBLE_EQ(sprite_state(keys, 50).x, 70);
  // in-expo lags behind the middle.
  const Script in = screen_comics::read_script("b,0,p,0,0,1,1,1,0,0,0\nb,30,p,100,0,1,1,1,0\nPAGE_END,30");
  // The step goes from 0 to 100 with easing 0, so a linear move would be at 50 here.
  EXPECT_LT(sprite_state(in.sprites[0].keys, 0.5).x, 50);
}

// Two pages: a sprite per page, page 1 ends at frame 120, page 2 at 300 (absolute).
constexpr const char* kTwoPages =
    "ORDER,one,two,cap\n"
    "one,0,pic,0,0,1,1,1,1,0.25,0.2\n"
    "one,60,pic,120,0,1,1,1,1\n"
    "TEXT,HELLO,one,0,0,100,40,0,0,0,0,2\n"
    "cap,0,pic,0,0,1,1,1,1,0,0\n"
    "PAGE_END,120\n"
    "two,120,pic,0,0,1,1,1,0,0,0\n"
    "two,300,pic,180,0,1,1,1,1\n"
    "hidden,120,pic,0,0,1,1,1,1,0,0\n"
    "PAGE_END,300\n";

class Comic : public gg_test::Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be checked here
    // before the image is made. Its size of 100 by 50 is what the anchor checks are worked out
    // from.
    if (IsSkipped()) return;
    frame("pic", 100, 50);
  }
  void TearDown() override {
    // There is no player when the test was skipped or never opened one.
    if (c) c->destroy();
    Widgets::TearDown();
  }
  // The script, the fade and the sound callback are set before init, because init builds the pages
  // from them and may already play a sound. The recorded outcomes and sounds are not cleared, so a
  // test that opens several comics has to do that itself.
  void open(const std::string& script, std::optional<screen_comics::ComicFadeIn> fade = {}) {
    c = std::make_shared<ScreenComics>();
    c->host = nullptr;
    c->comic_data = script;
    c->fade_in = fade;
    c->play_sound = [this](const std::string& id) { sounds.push_back(id); };
    c->init(960, 640, [this](const ScreenSwitch& o) { outcomes.push_back(o); });
  }
  void run(int frames, double dt) {
    for (int i = 0; i < frames; ++i) c->update(dt);
  }
  void tap() { c->skip(); }
  // The view of a sprite by its id's position in the script.
  zframe::zui::ZImageView& view(size_t i) { return *c->sprites.at(i).view; }

  std::shared_ptr<ScreenComics> c;
  std::vector<ScreenSwitch> outcomes;
  std::vector<std::string> sounds;
};

TEST_F(Comic, PagesHoldTheOrderedSpritesAnchoredFromTheBottomWithTheirCaptions) {
  open(kTwoPages);
  ASSERT_EQ(c->page_views.size(), 2u);
  // The frames of the PAGE_END rows over 30: 120 gives 4 s and 300 gives 10 s, both counted from
  // the start of the comic and not from the page before.
  EXPECT_EQ(c->end_times, (std::vector<double>{4, 10}));
  // Views are indexed by the first appearance of a sprite in the script, not by the draw order:
  // one is 0, cap 1, two 2 and hidden 3.
  EXPECT_EQ(view(0).parent, c->page_views[0].get());
  EXPECT_EQ(view(2).parent, c->page_views[1].get());
  EXPECT_EQ(view(3).parent, nullptr) << "a sprite the draw order leaves out is never shown";
  EXPECT_EQ(c->page_views[0]->children.back().get(), &view(1)) << "later ids draw above";
  // Script anchors are fractions measured from the bottom, view anchors are pixels from the top:
  // 0.25 * 100 = 25 and (1 - 0.2) * 50 = 40.
  EXPECT_EQ(view(0).anchor, (zcore::Point{25, 40}));
  ASSERT_EQ(view(0).children.size(), 1u);
  auto* label = dynamic_cast<gg::GGLabel*>(view(0).children[0].get());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, "HELLO_VH2") << "the key with the game id (no such text here)";
  EXPECT_EQ(label->fit_lines, 2);
  EXPECT_EQ(label->pos, (zcore::Point{25, 40})) << "centred on the sprite's anchor";
  EXPECT_EQ(view(0).alpha, 0) << "every sprite starts invisible";
}

class ComicClock : public Comic, public ::testing::WithParamInterface<double> {};

TEST_P(ComicClock, PageEndsAreAbsoluteAndTheStepPastAnEndIsNotGivenToTheSprites) {
  const double dt = GetParam();
  // Rounded because dividing 1 by a frame time need not give a whole number, and a plain cast
  // could drop a frame.
  const int per_second = int(std::lround(1 / dt));
  open(kTwoPages);
  run(4 * per_second, dt);
  EXPECT_TRUE(c->playing) << "frame 120 itself still plays";
  EXPECT_NEAR(view(0).pos.x, 120, 1e-9);
  // This step would go beyond 4 s. It ends the page and the sprites do not get it, so they rest
  // exactly on their last keyframe.
  run(1, dt);
  EXPECT_FALSE(c->playing);
  EXPECT_NEAR(c->keyframe_clock, 4, 1e-9) << "the step past the end is not given";
  run(30, dt);
  EXPECT_FALSE(c->playing) << "an ended page waits for a tap";
  tap();
  EXPECT_EQ(sounds, std::vector<std::string>{"GUINotificationPaperOver"});
  // Updates needed for the 0.25 s fade: 7.5 becomes 8 at 1/30 s, and 15 stays 15 at 1/60 s. The
  // small subtraction keeps a rounding error from turning 15 into 16.
  run(int(std::ceil(0.25 * per_second - 1e-9)), dt);
  ASSERT_EQ(c->current_page_id, 2);
  EXPECT_TRUE(c->page_views[0]->hidden);
  // Page 2 ends at frame 300: 6 s of the clock after page 1 ended.
  int played = 0;
  const double before = c->keyframe_clock;
  // The limit ends the loop if the page never does; the count check below then fails.
  while (c->playing && played < 1000) {
    c->update(dt);
    if (c->playing) ++played;
  }
  // The update that ended page 1 already counts towards page 2, and the one that ends page 2 is
  // not in the count. At 1/30 s that makes 179 updates played and the 180th passing the end.
  EXPECT_EQ(played + 1, 6 * per_second);
  EXPECT_NEAR(c->keyframe_clock - before, played * dt, 1e-9);
  EXPECT_TRUE(outcomes.empty());
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, ComicClock, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_F(Comic, ATapFinishesThePageAndASecondFadesAndTurnsIt) {
  open(kTwoPages);
  run(3, 1.0 / 60);
  tap();
  EXPECT_FALSE(c->playing);
  EXPECT_DOUBLE_EQ(c->t, 4);
  // The page clock jumps to exactly 4, but the sprites are stepped there from 0.05 s, so their
  // clock may stop up to one step short.
  EXPECT_NEAR(c->keyframe_clock, 4, 1.0 / 30) << "stepped 1/30 s at a time up to the end";
  EXPECT_NEAR(view(0).pos.x, 120, 1e-9) << "the final picture";
  EXPECT_EQ(c->current_page_id, 1);
  EXPECT_TRUE(sounds.empty());
  tap();
  EXPECT_TRUE(c->skipping);
  run(4, 1.0 / 30);
  // Four updates are 0.133 s of the 0.25 s fade, which leaves an alpha of about 0.47.
  EXPECT_NEAR(c->page_views[0]->alpha, 1 - (4.0 / 30) / 0.25, 1e-6);
  tap();  // during the fade: ignored
  run(4, 1.0 / 30);
  // One sound and one page turned: the tap during the fade neither started a second turn nor
  // carried over to page 2.
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_EQ(c->current_page_id, 2);
  EXPECT_TRUE(c->playing);
  EXPECT_FALSE(c->skipping);
  EXPECT_NEAR(c->t, 4, 1e-9) << "the clock runs on";
  tap();
  EXPECT_DOUBLE_EQ(c->t, 10);
  EXPECT_NEAR(view(2).pos.x, 180, 1e-9);
  tap();
  // Seven updates make 0.233 s, just short of the fade's end; the eighth passes it and reports the
  // outcome.
  run(7, 1.0 / 30);
  EXPECT_TRUE(outcomes.empty());
  run(1, 1.0 / 30);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].next) << "no screen of its own: the table's next";
  EXPECT_TRUE(c->finishing);
  // Once the comic is finishing, more taps and updates must not report again or play the page
  // sound. The two sounds are those of the two page turns.
  for (int i = 0; i < 3; ++i) {
    tap();
    run(10, 1.0 / 30);
  }
  EXPECT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(Comic, ATapDuringTheFadeInTurnsPageOneAndTheClockRestartsWhenItEnds) {
  open(kTwoPages, screen_comics::ComicFadeIn{1, {255, 255, 255, 255}});
  EXPECT_FALSE(c->playing);
  run(15, 1.0 / 30);
  // Half of the one-second fade has passed, so 255 has dropped to 127.5. The colour is changed in
  // the player's own record.
  EXPECT_NEAR(c->fade_in->start.r, 127.5, 1e-6) << "white to black, linearly";
  EXPECT_DOUBLE_EQ(c->t, 0) << "the clock stands still";
  tap();
  // With the tap, 23 of the 30 updates of the fade-in have passed, so the page turns while the
  // fade-in is still running.
  run(8, 1.0 / 30);
  EXPECT_EQ(c->current_page_id, 2);
  EXPECT_TRUE(c->playing);
  run(7, 1.0 / 30);
  EXPECT_EQ(c->fade_in->start, (platform::Color{0, 0, 0, 255}));
  // This holds although page 2 is already on show, so that page then plays from 0 up to its
  // absolute end at 10 s.
  EXPECT_NEAR(c->t, 0, 1e-9) << "the end of the fade-in sets the clock to 0";
  // Started again with the same record, the comic opens from black.
  open(kTwoPages, c->fade_in);
  EXPECT_EQ(c->fade_in->start, (platform::Color{0, 0, 0, 255}));
}

TEST_F(Comic, TheStageMusicPlaysAtTheStart) {
  c = std::make_shared<ScreenComics>();
  c->host = nullptr;
  // The script arrives through the screen's arguments this time and not through comic_data.
  c->args = ScreenSwitch::to(Screen::comics, ComicArgs{{}, kTwoPages, 1});
  c->play_sound = [this](const std::string& id) { sounds.push_back(id); };
  c->init(960, 640, nullptr);
  EXPECT_EQ(sounds, std::vector<std::string>{"MusicBattlePrep_01"});
}

TEST_F(Comic, AComicWithoutPagesEndsAtItsFirstUpdateOnce) {
  test_log::FixtureGap gap({"screen_comics.ERROR"});
  // The last script has a valid sprite but no PAGE_END, so it too ends up without a page.
  for (const char* script : {"", "PAGE_END,x\nnot,a,row", "a,0,p,0,0,1,1,1,1,0,0"}) {
    outcomes.clear();
    open(script);
    EXPECT_TRUE(c->page_views.empty());
    // A tap before the first update must not end the comic; the outcome may only come from update,
    // after init has returned to its caller.
    tap();
    EXPECT_TRUE(outcomes.empty()) << "not during init: " << script;
    run(3, 1.0 / 30);
    EXPECT_EQ(outcomes.size(), 1u) << script;
  }
}

TEST_F(Comic, TheGamesScriptsReadCleanlyOnTheirOwnFrames) {
  for (int n = 1; n <= 9; ++n) {
    const std::string path = fmt::sprintf("%s/vh2-phone/data/comics/%02i.csv", VH_SOURCE_DIR, n);
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    const Script s = screen_comics::read_script(text.str());
    EXPECT_TRUE(s.problems.empty()) << path << ": " << summary(s);
    EXPECT_GE(s.page_ends.size(), 2u) << path;
    // A sprite missing from the ORDER rows is never shown, so a shorter order would mean a picture
    // that is lost.
    EXPECT_EQ(s.order.size(), s.sprites.size()) << path << ": every sprite is shown";
    // Searching backwards from position 0 can only match at the start, so the images of script 3
    // must begin with "3_".
    for (const auto& sp : s.sprites)
      EXPECT_EQ(sp.image.rfind(std::to_string(n) + "_", 0), 0u) << path << " " << sp.image;
  }
}

}  // namespace
