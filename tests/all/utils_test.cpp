/*
 * Exercises the shared battle helpers: weighted draws, easings, elliptic ranges, timed waits,
 * sprite animation and movement. Coroutines are driven by hand: a test resumes one, counts the
 * suspension, moves the clock one tick and resumes again, so counts of suspensions stand for
 * ticks. Waits and eases share a Store with a Ticker, which must outlive the coroutine. Animation
 * and movement tests build an entity in a fresh EntityDb and call the helpers on it directly. The
 * animation lookup and table are global, so tests that set them also clear them.
 */
#include "all/utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "lib/zcore/log.h"
#include "lib/zframe/animation_db.h"
#include "tests/support/expected_errors.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Drives one coroutine tick by tick the way a system does: advance the clock, resume.
class Ticker {
 public:
  // Borrows the store and sets its clock, so a test can begin at whatever tick it likes. The store
  // must outlive the Ticker.
  Ticker(Store* s, double tick_length, int first_tick = 0) : s_(s) {
    s_->tick_length = tick_length;
    s_->tick = first_tick;
    s_->tick_ts = first_tick * tick_length;
  }
  void next() {
    s_->tick += 1;
    // The time is the tick number times the length rather than a running sum, so rounding errors
    // do not pile up over a long battle.
    s_->tick_ts = s_->tick * s_->tick_length;
  }

 private:
  Store* s_;
};

// ---- randomness, easing and ellipses ----------------------------------------------------------

TEST(Utils, WeightedIndexByDraw) {
  // The index counts from 1 and is the first whose running sum reaches the draw: with 0.2, 0.3,
  // 0.5 a draw of 0.35 passes 0.2 and stops at 0.5, index 2. A draw equal to a sum still belongs
  // to that entry. A draw beyond the total gives the last index, and an empty list gives 0.
  struct Case {
    std::vector<double> list;
    double draw;
    int want;
  };
  const Case cases[] = {
      {{0.2, 0.3, 0.5}, 0.2, 1},
      {{0.2, 0.3, 0.5}, 0.35, 2},
      {{0.2, 0.3, 0.5}, 0.99, 3},
      {{0.1, 0.1}, 0.7, 2},
      {{}, 0.5, 0},
      {{0.5, 0.5}, 0.0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::random_table_idx(c.list, c.draw), c.want);
  for (int i = 0; i < 200; ++i) {
    // The range is half open: 2 can come out, 5 cannot.
    double f = utils::frandom(2, 5);
    EXPECT_GE(f, 2);
    EXPECT_LT(f, 5);
    int s = utils::random_sign();
    EXPECT_TRUE(s == 1 || s == -1);
    int k = utils::random_table_idx({0.25, 0.25, 0.5});
    EXPECT_TRUE(k >= 1 && k <= 3);
  }
}

TEST(Utils, Easings) {
  // Here "out" is the plain power curve: 0.25 squared gives 6.25. "in" is its mirror: 1 - 0.75^2
  // gives 43.75. The combined forms run one curve at half size in each half: quad-inout at 0.25 is
  // half of "in" at 0.5, so 37.5. A bare family name means "out", an empty or unknown name is
  // linear, and phases outside 0 to 1 are clamped.
  struct Case {
    const char* easing;
    double phase;
    double want;
  };
  const Case cases[] = {
      {"quad-out", 0.25, 6.25},   {"quad-in", 0.25, 43.75}, {"quad-inout", 0.25, 37.5},
      {"quad-outin", 0.25, 12.5}, {"", 0.25, 25},           {"bogus-in", 0.25, 25},
      {"quad", 0.25, 6.25},       {"quad-in", 1.5, 100},    {"sine-out", -1, 0},
      {"cubic-out", 0.5, 12.5},   {"circ-out", 1, 100},     {"quad-inout", 0.75, 62.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(utils::ease_value(0, 100, c.phase, c.easing), c.want, 1e-9)
        << c.easing << " " << c.phase;
  }
  for (const char* e : {"linear", "quad-in", "sine-inout", "expo-outin", "circ-in"}) {
    EXPECT_NEAR(utils::ease_phase(1.5, e), utils::ease_phase(1, e), 0) << e;
  }
  // The pulse starts at 0.8 and reaches full alpha a quarter of its period later.
  EXPECT_NEAR(utils::hover_pulse_alpha(0), 0.8, 1e-12);
  EXPECT_NEAR(utils::hover_pulse_alpha(HOVER_PULSE_PERIOD / 4), 1, 1e-12);
}

TEST(Utils, EllipticRanges) {
  const Point c{0, 0};
  // The ellipse is r wide and 0.7 r high from its centre, and its border counts as inside. With r
  // = 0 not even the centre is inside. The point (-100, -70) is within both radii taken singly but
  // outside the ellipse, as 1 + 1 exceeds 1.
  struct Inside {
    Point p;
    double r;
    bool want;
  };
  const Inside inside[] = {
      {{100, 0}, 100, true}, {{0, 71}, 100, false}, {{0, 70}, 100, true},
      {{0, 0}, 0, false},    {{1, 0}, 0, false},    {{-100, -70}, 100, false},
  };
  for (const Inside& i : inside) {
    EXPECT_EQ(utils::is_inside_ellipse(i.p, c, i.r), i.want) << i.p.x << "," << i.p.y;
  }
  Point top = utils::point_on_ellipse(c, 100, kPi / 2);
  EXPECT_NEAR(top.x, 0, 1e-9);
  EXPECT_NEAR(top.y, 70, 1e-9);
  // The factor grows from 0 at the centre to 1 and is clamped there. An inner radius moves the
  // zero outward: at x 75 with inner 50 it is (75 - 50) / (100 - 50) = 0.5, and nearer than 50 it
  // stays 0. The diagonal point gives about 0.95 rather than 1, hence the wide tolerance.
  struct Factor {
    Point p;
    std::optional<double> inner;
    double want;
    double tolerance;
  };
  const Point diag = utils::point_on_ellipse(c, 100, kPi / 4);
  const Factor factors[] = {
      {{0, 0}, {}, 0, 0},      {{100, 0}, {}, 1, 1e-12},  {{0, 70}, {}, 1, 1e-12},
      {{300, 0}, {}, 1, 0},    {diag, {}, 0.95, 0.01},    {{50, 0}, {}, 0.5, 1e-12},
      {{50, 0}, 50, 0, 1e-12}, {{75, 0}, 50, 0.5, 1e-12}, {{20, 0}, 50, 0, 0},
  };
  for (const Factor& f : factors) {
    EXPECT_NEAR(utils::dist_factor_inside_ellipse(f.p, c, 100, f.inner), f.want, f.tolerance)
        << f.p.x << "," << f.p.y;
  }
}

// ---- waits --------------------------------------------------------------------------------------

zcore::Co<void> wait_and_record(Store* s, double seconds, utils::BreakFn fn, bool* result) {
  *result = co_await utils::y_wait(s, seconds, fn);
}

// A wait lasts the same number of ticks whichever tick it starts on: the ticks of its seconds,
// rounded up, with no tick more or less for the rounding of the battle clock.
TEST(Utils, WaitEndsOnTheFirstTickThatFarWheneverItStarts) {
  // A late start matters because tick_ts is then a large double and the time elapsed since the
  // start is rounded more coarsely. A wait that compared it plainly with its seconds could end a
  // tick early or late for some starts.
  std::vector<int> firsts;
  for (int t = 0; t <= 36000; ++t) firsts.push_back(t);  // every tick of the first 10 minutes
  for (int t : {1080000, 10800000, 21600000}) {
    for (int k = 0; k < 200; ++k) firsts.push_back(t + k);  // and around 10 to 100 hours on
  }
  struct Case {
    double seconds;
    int ticks30, ticks60;
  };
  // The short wait, the bomb's wait, the archer's cooldown, a second, and times between ticks.
  const Case cases[] = {{0.1, 3, 6},   {0.3, 9, 18},   {0.8, 24, 48},
                        {1.0, 30, 60}, {2.7, 81, 162}, {0.01, 1, 1}};
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    for (const Case& c : cases) {
      // The threshold lies between 1/60 and 1/30, which picks the column without comparing doubles
      // for equality.
      const int want = tl > 1.0 / 45 ? c.ticks30 : c.ticks60;
      for (int first : firsts) {
        Store s;
        Ticker clock(&s, tl, first);
        // Starts as true so that the check for false below proves the wait wrote its result. False
        // means the time ran out without a break.
        bool result = true;
        zcore::Co<void> co = wait_and_record(&s, c.seconds, {}, &result);
        int suspensions = 0;
        // A resume returns true while the coroutine is suspended, so the count is the number of
        // ticks waited. For 0.1 s at 1/30 it is 3; for 0.01 s, less than one tick, it is rounded
        // up to 1.
        while (co.resume()) {
          ++suspensions;
          clock.next();
        }
        ASSERT_EQ(suspensions, want)
            << "1/" << std::lround(1 / tl) << " s, " << c.seconds << " s from tick " << first;
        EXPECT_FALSE(result);
      }
    }
  }
}

TEST(Utils, WaitBreaksAndZeroWaits) {
  Store s;
  Ticker clock(&s, 1.0 / 30);
  // The break function is asked before the first suspension, so a condition that already holds
  // ends the wait with none. Waits of 0 or less also end without suspending but return false. The
  // last case breaks at tick 3, after three suspensions.
  struct Case {
    double seconds;
    utils::BreakFn fn;
    int suspensions;
    bool result;
  };
  int calls = 0;
  const Case cases[] = {
      {5, [&](Store*, double) { return ++calls > 0; }, 0, true},
      {0, [&](Store*, double) { return ++calls > 0; }, 0, false},
      {-1, {}, 0, false},
      {5, [](Store* st, double) { return st->tick >= 3; }, 3, true},
  };
  for (const Case& c : cases) {
    calls = 0;
    // The Ticker works on this store, so winding it back restarts the clock for the next case. The
    // break at tick 3 relies on counting from 0.
    s.tick = 0;
    s.tick_ts = 0;
    // Set to the opposite of the expected value, so a wait that left it alone would fail.
    bool result = !c.result;
    zcore::Co<void> co = wait_and_record(&s, c.seconds, c.fn, &result);
    int suspensions = 0;
    while (co.resume()) {
      ++suspensions;
      clock.next();
    }
    EXPECT_EQ(suspensions, c.suspensions) << c.seconds;
    EXPECT_EQ(result, c.result) << c.seconds;
  }
  EXPECT_EQ(calls, 0) << "a wait of 0 never asks the break function";
}

TEST(Utils, EasedFieldsWriteEachTickAndReturnTheTickAfterTheLast) {
  EntityDb E;
  E.load(std::vector<EntityDb::Module>{});
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Store s;
    Ticker clock(&s, tl, 5);
    // Both rounds share one EntityDb, so the tick length goes into the template name to keep the
    // two apart.
    EntityPtr e = E.create_entity(*E.register_t("mover" + std::to_string(tl)));
    E.add_comps(e, {"pos", "render"});
    std::vector<double> xs, phases;
    // The lists run in parallel: entry i gives the entity, key, start, end and easing of one
    // field. Sprite indexes in a key count from 1, so sprites[1] is sprites[0] in C++. The
    // callback runs once for each tick written, not once for each field.
    zcore::Co<void> co = utils::y_ease_keys(&s, {e, e}, {"pos.x", "render.sprites[1].alpha"},
                                            {0, 255}, {100, 0}, 0.5, {"", "quad-in"},
                                            [&](double, double phase) { phases.push_back(phase); });
    int resumes = 0;
    while (true) {
      // The last resume finishes the routine and writes nothing, so it is counted in resumes but
      // not recorded. At 1/30 that makes 15 ticks, 16 writes and 17 resumes.
      bool more = co.resume();
      ++resumes;
      if (!more) break;
      xs.push_back(e->pos->x);
      clock.next();
    }
    ASSERT_FALSE(xs.empty());
    EXPECT_EQ(xs.front(), 0) << "the first write is at phase 0, before any suspension";
    EXPECT_EQ(xs.back(), 100);
    EXPECT_EQ(e->render->sprites[0].alpha, 0);
    // Writes happen while the phase grows; the routine returns on the resume after the write
    // of the end values.
    EXPECT_EQ(static_cast<int>(phases.size()), resumes - 1);
    EXPECT_EQ(phases.back(), 1);
    // The phase before the last is still below 1, so the end values are written on a single tick.
    EXPECT_LT(phases[phases.size() - 2], 1);
    // Half a second of ticks, and the write of the end values.
    EXPECT_EQ(static_cast<int>(xs.size()), std::lround(0.5 / tl) + 1);
  }
}

zcore::Co<void> endless_passes(Store* s, utils::PassGuard* guard, int* passes) {
  while (true) {
    // The guard is the one thing here that can suspend. If it did not, resume would never come
    // back to the test.
    co_await guard->pass(s);
    ++*passes;  // a pass that never yields on its own
  }
}

TEST(Utils, APassGuardEndsEveryTick) {
  Store s;
  Ticker clock(&s, 1.0 / 30);
  // With a limit of 8 the ninth call to pass suspends, so the count stands at 8 when resume
  // returns. After the clock moves on, eight more passes fit, which makes 16 passes and 2 forced
  // yields.
  utils::PassGuard guard(8);
  int passes = 0;
  zcore::Co<void> co = endless_passes(&s, &guard, &passes);
  EXPECT_TRUE(co.resume());
  EXPECT_EQ(passes, 8);
  clock.next();
  EXPECT_TRUE(co.resume());
  EXPECT_EQ(passes, 16);
  EXPECT_EQ(guard.forced_yields(), 2);
}

// ---- animation control ------------------------------------------------------------------------

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    E.load(std::vector<EntityDb::Module>{});
    e = E.create_entity(*E.register_t("unit"));
    E.add_comps(e, {"pos", "render"});
    // The render component brings one sprite, and these two make three. They are cloned from the
    // database's own sprite component so that they start with its defaults, such as the name
    // "idle".
    e->render->sprites.push_back(*E.clone_c<Sprite>("sprite"));
    e->render->sprites.push_back(*E.clone_c<Sprite>("sprite"));
    // The lookup is shared by the whole program. It is cleared here and again in TearDown, so that
    // one test's table cannot decide which animations exist in another.
    utils::set_animation_lookup({});
  }
  void TearDown() override { utils::set_animation_lookup({}); }
  // Sprite indexes in the helpers count from 1, as they do here.
  Sprite& sprite(int i) { return e->render->sprites[i - 1]; }
  EntityDb E;
  EntityPtr e;
};

TEST_F(AnimationTest, StartingKeepsALoopingClockAndRestartsAPlayOnce) {
  // A loop value of -1 or true loops; 1, 2 and false play once. Starting a looping sprite again
  // keeps ts and runs, so code may call it every tick without freezing the animation on its first
  // frame. A play-once sprite, or a forced start, begins anew.
  struct Case {
    utils::Loop loop;
    bool force;
    bool loops;
    bool restarted;  // the second start resets ts and runs
  };
  const Case cases[] = {
      {utils::Loop(-1), false, true, false},    {utils::Loop(true), false, true, false},
      {utils::Loop(1), false, false, true},     {utils::Loop(2), false, false, true},
      {utils::Loop(false), false, false, true}, {utils::Loop(-1), true, true, true},
  };
  for (const Case& c : cases) {
    // Forced, so that a case begins from time 1.0 whatever state the one before left.
    utils::animation_start(e.get(), "walk", std::nullopt, 1.0, c.loop, 1, true);
    sprite(1).runs = 4;
    utils::animation_start(e.get(), "walk", std::nullopt, 2.0, c.loop, 1, c.force);
    EXPECT_EQ(sprite(1).loop, c.loops);
    EXPECT_EQ(sprite(1).ts, c.restarted ? 2.0 : 1.0);
    EXPECT_EQ(sprite(1).runs, c.restarted ? 0 : 4);
  }
  // Changing the name of a looping sprite keeps its clock.
  sprite(1).ts = 1.0;
  utils::animation_start(e.get(), "run", std::nullopt, 3.0, -1, 1);
  EXPECT_EQ(sprite(1).name, "run");
  EXPECT_EQ(sprite(1).ts, 1.0);
}

TEST_F(AnimationTest, FlipsIgnoredSpritesStillImagesAndForcedLoops) {
  sprite(2).ignore_start = true;
  sprite(3).animated = false;
  sprite(3).name = "still_frame";
  // No sprite index is given, so the start goes to all three sprites, and each reacts by its own
  // settings.
  utils::animation_start(e.get(), "attack", true, 5.0, 1);
  EXPECT_TRUE(sprite(1).flip_x);
  EXPECT_EQ(sprite(1).name, "attack");
  EXPECT_EQ(sprite(2).name, "idle") << "ignore_start";
  EXPECT_FALSE(sprite(2).flip_x);
  EXPECT_TRUE(sprite(3).flip_x) << "a still image takes only the flip";
  EXPECT_EQ(sprite(3).name, "still_frame");
  // No flip given keeps the sprite's.
  utils::animation_start(e.get(), "attack", std::nullopt, 5.0, 1, 1);
  EXPECT_TRUE(sprite(1).flip_x);
  // loop_forced loops even a play-once start and is then not restarted unless forced.
  sprite(1).loop_forced = true;
  sprite(1).ts = 1;
  // The given time 9 is not taken over, because loop_forced makes this a looping start. The forced
  // call after it does take it.
  utils::animation_start(e.get(), "attack", false, 9.0, 1, 1);
  EXPECT_TRUE(sprite(1).loop);
  EXPECT_EQ(sprite(1).ts, 1);
  utils::animation_start(e.get(), "attack", false, 9.0, 1, 1, true);
  EXPECT_EQ(sprite(1).ts, 9);
}

TEST_F(AnimationTest, FinishedByRunsAndLoop) {
  // A looping sprite is finished once its runs reach the number of times asked for. A play-once
  // sprite is finished after one run, even when 5 were asked, as it would never reach a higher
  // count.
  struct Case {
    bool loop;
    int runs;
    int times;
    bool want;
  };
  const Case cases[] = {
      {true, 2, 2, true},  {true, 2, 3, false}, {true, 0, 1, false},
      {false, 1, 1, true}, {false, 1, 5, true}, {false, 0, 1, false},
  };
  for (const Case& c : cases) {
    sprite(1).loop = c.loop;
    sprite(1).runs = c.runs;
    EXPECT_EQ(utils::animation_finished(e.get(), 1, c.times), c.want)
        << c.loop << " " << c.runs << " " << c.times;
  }
}

TEST_F(AnimationTest, DirectionalNames) {
  Sprite& s = sprite(1);
  // The number of names sets the layout: three are side, up and down, two are up and down, and one
  // serves all round. Four names give no result.
  s.angles = AngleSets{{"walk", {"walkingRightLeft", "walkingUp", "walkingDown"}},
                       {"shoot", {"shootUp", "shootDown"}},
                       {"one", {"single"}},
                       {"many", {"a", "b", "c", "d"}}};
  // With three names the sectors change at 45, 135, 225 and 315 degrees, and a bound belongs to
  // the sector that starts there: 135 is already the left side. The left side reuses the side name
  // mirrored. With fewer names the left half is mirrored, and heading 0 counts as down for two
  // names. A group without a set keeps its own name.
  struct Case {
    const char* group;
    double degrees;
    std::string name;
    bool flip;
    int index;
  };
  const Case cases[] = {
      {"walk", 90, "walkingUp", false, 2},
      {"walk", 180, "walkingRightLeft", true, 1},
      {"walk", 270, "walkingDown", false, 3},
      {"walk", 0, "walkingRightLeft", false, 1},
      {"walk", 45, "walkingUp", false, 2},
      {"walk", 135, "walkingRightLeft", true, 1},
      {"walk", 315, "walkingRightLeft", false, 1},
      {"shoot", 200, "shootDown", true, 2},
      {"shoot", 60, "shootUp", false, 1},
      {"shoot", 0, "shootDown", false, 2},
      {"one", 100, "single", true, 1},
      {"attack", 100, "attack", true, 1},
      {"attack", 80, "attack", false, 1},
  };
  for (const Case& c : cases) {
    auto got = utils::animation_name_for_angle(e.get(), c.group, c.degrees * kPi / 180);
    ASSERT_TRUE(got) << c.group << " " << c.degrees;
    EXPECT_EQ(got->name, c.name) << c.group << " " << c.degrees;
    EXPECT_EQ(got->flip, c.flip) << c.group << " " << c.degrees;
    EXPECT_EQ(got->index, c.index) << c.group << " " << c.degrees;
  }
  EXPECT_FALSE(utils::animation_name_for_angle(e.get(), "many", 1));
  EXPECT_FALSE(s._last_quadrant) << "remembered only with stickiness";

  // Inverted mirroring of the upper name; mirroring by halves; custom bounds.
  s.angles_flip_horizontal = IndexFlags{{1, true}};
  // The flag for index 1 reverses the mirroring of the upper name: 60 degrees is now flipped and
  // 120 is not.
  EXPECT_TRUE(utils::animation_name_for_angle(e.get(), "shoot", kPi / 3)->flip);
  EXPECT_FALSE(utils::animation_name_for_angle(e.get(), "shoot", 2 * kPi / 3)->flip);
  s.angles_flip_vertical = GroupFlags{{"walk", true}};
  // At 100 degrees the name is still the upper one, but with this flag it is mirrored because the
  // heading lies in the left half.
  auto up_left = utils::animation_name_for_angle(e.get(), "walk", 100 * kPi / 180);
  EXPECT_EQ(up_left->name, "walkingUp");
  EXPECT_TRUE(up_left->flip);
  s.angles_flip_vertical.reset();
  s.angles_custom = GroupBounds{{"walk", {60, 120, 240, 300}}};
  // With the first bound moved from 45 to 60, a heading of 50 still belongs to the side.
  EXPECT_EQ(utils::animation_name_for_angle(e.get(), "walk", 50 * kPi / 180)->index, 1);
}

TEST_F(AnimationTest, StickinessWidensTheLastSector) {
  Sprite& s = sprite(1);
  s.angles = AngleSets{{"walk", {"side", "up", "down"}}};
  s.angles_stickiness = GroupDegrees{{"walk", 10}};
  // Each call may change the remembered sector, so the checks below depend on their order. The 10
  // degrees of stickiness widen the sector chosen last: after up, 40 stays up, but after the right
  // side 50 stays on the side. In the plain layout both would change at 45.
  auto at = [&](double deg) {
    return utils::animation_name_for_angle(e.get(), "walk", deg * kPi / 180)->name;
  };
  EXPECT_EQ(at(90), "up");
  EXPECT_EQ(s._last_quadrant, 1);
  EXPECT_EQ(at(40), "up") << "up chosen last: its sector reaches down to 35";
  EXPECT_EQ(at(30), "side");
  EXPECT_EQ(s._last_quadrant, 4);
  EXPECT_EQ(at(50), "side") << "the right side chosen last reaches up to 55";
  EXPECT_EQ(at(56), "up");
  EXPECT_EQ(at(230), "down") << "from up: down grows too, starting at 215";
}

TEST_F(AnimationTest, FacingAPoint) {
  e->pos->x = 100;
  e->pos->y = 100;
  sprite(1).angles = AngleSets{{"walk", {"side", "up", "down"}}};
  struct Case {
    Point p;
    std::string name;
    bool flip;
  };
  // Y grows upward, so a point with a smaller y is "down". The last point lies just below the
  // horizontal, where the heading wraps to nearly 360 degrees and must still give the unmirrored
  // side.
  const Case cases[] = {
      {{50, 100}, "side", true},   {{100, 50}, "down", false}, {{100, 150}, "up", false},
      {{150, 101}, "side", false}, {{150, 99}, "side", false},
  };
  for (const Case& c : cases) {
    auto got = utils::animation_name_facing_point(e.get(), "walk", c.p);
    EXPECT_EQ(got->name, c.name) << c.p.x << "," << c.p.y;
    EXPECT_EQ(got->flip, c.flip) << c.p.x << "," << c.p.y;
  }
  // The offset moves the point of view.
  auto got = utils::animation_name_facing_point(e.get(), "walk", {100, 120}, 1, Point{0, 40});
  EXPECT_EQ(got->name, "down");
}

// Facing a point takes a quick heading where it lies well inside its sector: over directions
// all round and right beside every bound, it chooses what the exact heading chooses (name,
// mirroring, index and the sector remembered), for each kind of angle set (each setup adds to
// the one before).
TEST_F(AnimationTest, FacingAPointChoosesAsTheExactHeading) {
  // At the origin, the target point is also the direction, so the same value can feed both
  // facing_point and the exact heading.
  e->pos->x = 0;
  e->pos->y = 0;
  Sprite& s = sprite(1);
  auto exact = [](Point d) {
    double a = std::atan2(d.y, d.x);
    if (a < 0) a += 2 * kPi;
    // A tiny negative angle plus a full turn can round to exactly 2 pi. Folding it to 0 keeps the
    // heading below a full turn.
    if (a >= 2 * kPi) a = 0;
    return a;
  };
  struct Setup {
    const char* what;
    std::function<void(Sprite&)> set;
  };
  // The settings pile up: the mirroring of index 2 is still on in the last two setups, and the
  // stickiness is still 10 when the custom bounds come in.
  const Setup setups[] = {
      {"no set", [](Sprite& sp) { sp.angles.reset(); }},
      {"one name",
       [](Sprite& sp) {
         sp.angles = AngleSets{{"walk", {"run"}}};
       }},
      {"two names mirrored",
       [](Sprite& sp) {
         sp.angles = AngleSets{{"walk", {"up", "down"}}};
         sp.angles_flip_horizontal = IndexFlags{{2, true}};
       }},
      {"three names, sticky, mirrored by height",
       [](Sprite& sp) {
         sp.angles = AngleSets{{"walk", {"side", "up", "down"}}};
         sp.angles_stickiness = GroupDegrees{{"walk", 10}};
         sp.angles_flip_vertical = GroupFlags{{"walk", true}};
       }},
      {"three names, own bounds",
       [](Sprite& sp) {
         sp.angles = AngleSets{{"walk", {"side", "up", "down"}}};
         sp.angles_custom = GroupBounds{{"walk", {60, 120, 240, 300}}};
       }},
  };
  // Directions at every degree, and a hair either side of each bound the choices use.
  std::vector<Point> dirs;
  for (int deg = 0; deg < 360; ++deg) {
    const double a = deg * kPi / 180 + 0.3;
    dirs.push_back(Point{100 * std::cos(a), 100 * std::sin(a)});
  }
  // Besides the default bounds this holds their sticky edges 10 degrees to each side, such as 35
  // and 55 around 45, the custom bounds from 60 to 300, and the axes where mirroring changes.
  for (double bound : {0.,   35.,  45.,  55.,  60.,  90.,  120., 125., 135., 145.,
                       180., 215., 225., 235., 240., 270., 300., 305., 315., 325.}) {
    for (double hair : {-1e-3, -1e-5, -1e-9, 0., 1e-9, 1e-5, 1e-3}) {
      const double a = (bound + hair) * kPi / 180;
      dirs.push_back(Point{100 * std::cos(a), 100 * std::sin(a)});
    }
  }
  dirs.push_back(Point{0, 5});
  dirs.push_back(Point{-5, 0});
  dirs.push_back(Point{0, 0});
  for (const Setup& setup : setups) {
    setup.set(s);
    for (const Point& d : dirs) {
      // Both ways of choosing read and write the remembered sector. It is put back after the exact
      // run so that the quick one starts from the same state; otherwise a sticky choice could
      // differ through history alone. What the quick run leaves carries over to the next
      // direction.
      const std::optional<int> before = s._last_quadrant;
      const auto want = utils::facing_for_angle(e.get(), "walk", exact(d));
      const std::optional<int> want_quadrant = s._last_quadrant;
      s._last_quadrant = before;
      const auto got = utils::facing_point(e.get(), "walk", d);
      ASSERT_EQ(got.has_value(), want.has_value()) << setup.what;
      if (!got) continue;
      EXPECT_EQ(got->name, want->name) << setup.what << " " << d.x << "," << d.y;
      EXPECT_EQ(got->flip, want->flip) << setup.what << " " << d.x << "," << d.y;
      EXPECT_EQ(got->index, want->index) << setup.what << " " << d.x << "," << d.y;
      EXPECT_EQ(s._last_quadrant, want_quadrant) << setup.what << " " << d.x << "," << d.y;
    }
  }
}

TEST_F(AnimationTest, HidingNests) {
  struct Step {
    bool hide;
    bool flag;  // keep / restore
    bool hidden_after;
  };
  struct Case {
    // A sprite that was already hidden when a keep hide arrives must come out of the matching
    // restore still hidden. This is why the state before the steps is part of the case.
    bool hidden_before;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // Two nested keep hides need two restores.
      {false, {{true, true, true}, {true, true, true}, {false, true, true}, {false, true, false}}},
      // Shown without restore at once.
      {false, {{true, true, true}, {true, true, true}, {false, false, false}}},
      // Hidden before a keep/restore pair stays hidden after it.
      {true, {{true, true, true}, {false, true, true}}},
      // A plain hide, then a restore: nothing nested, shown.
      {false, {{true, false, true}, {false, true, false}}},
  };
  for (const Case& c : cases) {
    sprite(1).hidden = c.hidden_before;
    // The count of nested hides is cleared along with the flag, or levels left by one case would
    // hide the sprite in the next.
    sprite(1).hidden_count = 0;
    int n = 0;
    for (const Step& s : c.steps) {
      if (s.hide) {
        utils::sprites_hide(e.get(), 1, 1, s.flag);
      } else {
        utils::sprites_show(e.get(), 1, 1, s.flag);
      }
      EXPECT_EQ(sprite(1).hidden, s.hidden_after) << "step " << ++n;
      EXPECT_GE(sprite(1).hidden_count, 0);
    }
  }
  // Without bounds the whole sprite list is hidden. Showing from index 2 then reaches to the end
  // of the list and leaves sprite 1 hidden.
  utils::sprites_hide(e.get());
  EXPECT_TRUE(sprite(2).hidden && sprite(3).hidden);
  utils::sprites_show(e.get(), 2);
  EXPECT_TRUE(sprite(1).hidden);
  EXPECT_FALSE(sprite(3).hidden);
  utils::sprites_hide(nullptr);  // nothing for an absent entity
}

// The group is taken by value because the coroutine outlives the call that creates it: a reference
// to the temporary string made from "nobody" would dangle by the first resume.
zcore::Co<void> play_group(Entity* e, std::string group, int* after) {
  co_await utils::y_animation_play_group(e, "attack", std::nullopt, 0, 1, group);
  *after = 1;
}

TEST_F(AnimationTest, GroupsPlayTogetherAndAnEmptyGroupReturnsAtOnce) {
  int after = 0;
  zcore::Co<void> co = play_group(e.get(), "nobody", &after);
  // No sprite carries this group, so the very first resume runs to the end. Waiting for a member
  // to finish would never end.
  EXPECT_FALSE(co.resume());
  EXPECT_EQ(after, 1);

  sprite(2).group = "legs";
  sprite(3).group = "legs";
  utils::animation_start_group(e.get(), "kick", std::nullopt, 4, 1, "legs");
  EXPECT_EQ(sprite(1).name, "idle");
  EXPECT_EQ(sprite(2).name, "kick");
  EXPECT_EQ(sprite(3).name, "kick");
  // The group's time is the start time its sprites were given. A group with no members has none.
  EXPECT_EQ(*utils::get_animation_ts(e.get(), "legs"), 4);
  EXPECT_FALSE(utils::get_animation_ts(e.get(), "arms"));
  EXPECT_FALSE(utils::animation_finished_group(e.get(), "legs"));
  sprite(3).runs = 1;
  EXPECT_TRUE(utils::animation_finished_group(e.get(), "legs")) << "any sprite of the group";
}

zcore::Co<void> play_forever(Entity* e, std::string action, int* plays) {
  while (true) {
    // The loop around this play has no suspension of its own, so a play that returned at once for
    // a missing animation would hang the tick.
    co_await utils::y_animation_play(e, action, std::nullopt, 0);
    ++*plays;
  }
}

TEST_F(AnimationTest, AnAnimationTheTableLacksFinishesAfterOnePass) {
  test_log::FixtureGap gap({"utils.ERROR"});
  // Names are looked up as prefix, underscore and name, so sprite 1 finds "goblin_walk" but not
  // "goblin_explode".
  utils::set_animation_lookup([](std::string_view name) -> std::optional<utils::AnimationInfo> {
    if (name == "goblin_idle" || name == "goblin_walk") return utils::AnimationInfo{10, 1.0 / 3};
    return std::nullopt;
  });
  sprite(1).prefix = "goblin";
  // A miss is logged once for the life of the program, so each run of this test plays an
  // action that no other test (nor an earlier run) has missed.
  static int run = 0;
  const std::string action = "vanish_" + std::to_string(++run);
  const std::string miss = "animation goblin_" + action + " not found";

  sprite(1).name = "walk";
  sprite(1).loop = false;
  EXPECT_FALSE(utils::animation_finished(e.get()));
  sprite(1).name = "explode";
  // Finished although runs is 0: an animation that does not exist can never complete a run, and
  // code waiting for it would be stuck.
  EXPECT_TRUE(utils::animation_finished(e.get()));

  int plays = 0;
  zcore::Co<void> co = play_forever(e.get(), action, &plays);
  for (int tick = 1; tick <= 5; ++tick) {
    EXPECT_TRUE(co.resume()) << "each pass ends the tick";
    // The first resume starts a play and suspends inside it, before the count. Each later resume
    // completes one, so after 5 ticks the count is 4.
    EXPECT_EQ(plays, tick - 1);
  }
  int misses = 0;
  // The action was missed in several passes, yet one message is expected, so the log is searched
  // for this exact name.
  for (const std::string& l : zcore::log::last_log_msgs()) {
    misses += l.find(miss) != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(misses, 1) << "logged once";
  // A still image has nothing to play either.
  sprite(2).animated = false;
  EXPECT_TRUE(utils::animation_finished(e.get(), 2));
}

TEST_F(AnimationTest, WithoutALookupTheBattlesAnimationTableDecides) {
  test_log::FixtureGap gap({"utils.ERROR"});
  sprite(1).prefix = "goblin";
  sprite(1).name = "attack";
  sprite(1).loop = false;
  EXPECT_FALSE(utils::animation_finished(e.get())) << "no table loaded: every name counts";
  // Loading a table changes the answer for the same sprite: before it a missing name could not be
  // told, so the unplayed sprite counted as unfinished.
  zframe::animation_db.load_table(zcore::Value::map(
      {{"animations",
        zcore::Value::map(
            {{"goblin_walk",
              zcore::Value::map({{"prefix", "goblin_walk"}, {"from", 1}, {"to", 10}})}})}}));
  EXPECT_TRUE(utils::animation_finished(e.get())) << "goblin_attack is not in the table";
  sprite(1).name = "walk";
  EXPECT_FALSE(utils::animation_finished(e.get()));
  // The table is global, so it is emptied again for the tests that rely on none being loaded.
  zframe::animation_db.reset();
}

// ---- movement ---------------------------------------------------------------------------------

class MovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    E.load(std::vector<EntityDb::Module>{});
    e = E.create_entity(*E.register_t("walker"));
    E.add_comps(e, {"pos", "motion", "heading"});
    // At 30 units a second and 30 ticks a second a full step is exactly 1 unit, which the
    // positions below rely on.
    e->motion->max_speed = 30;
  }
  EntityDb E;
  EntityPtr e;
};

TEST_F(MovementTest, WalkingStepsArrivesAndSnaps) {
  const double dt = 1.0 / 30;
  utils::set_destination(e.get(), {10, 0});
  EXPECT_FALSE(e->motion->arrived);
  EXPECT_FALSE(utils::walk(e.get(), dt));
  EXPECT_NEAR(e->pos->x, 1, 1e-12);
  EXPECT_NEAR(e->motion->speed.x, 30, 1e-9);
  EXPECT_NEAR(e->heading->angle, 0, 0);

  e->pos->x = 9.5;
  // The 0.5 left is less than a step of 1, so the walk lands on the destination instead of passing
  // it, stops and sets arrived.
  EXPECT_TRUE(utils::walk(e.get(), dt));
  EXPECT_EQ(e->pos->x, 10);
  EXPECT_EQ(e->motion->speed.x, 0);
  EXPECT_TRUE(e->motion->arrived);
  // After arrival nothing moves, even when dest was changed directly.
  e->motion->dest = Point{50, 50};
  // The arrived flag is checked before the destination. Writing dest directly does not start a
  // walk; set_destination does, because it clears the flag.
  EXPECT_TRUE(utils::walk(e.get(), dt));
  EXPECT_EQ(e->pos->x, 10);

  // Unsnapped: a full step, passing the destination.
  e->pos->x = 9.5;
  utils::set_destination(e.get(), {10, 0});
  EXPECT_TRUE(utils::walk(e.get(), dt, std::nullopt, true));
  EXPECT_NEAR(e->pos->x, 10.5, 1e-12);

  // The heading follows a walk up, but not on the arriving step.
  e->pos->x = 0;
  e->pos->y = 0;
  utils::set_destination(e.get(), {0, 10});
  utils::walk(e.get(), dt);
  EXPECT_NEAR(e->heading->angle, kPi / 2, 1e-12);
  // The 0.05 left to the destination is less than a step, so this walk arrives at once. It goes
  // left, yet the heading must stay upward: a last tiny step could otherwise turn the unit in an
  // arbitrary direction.
  e->pos->y = 9.9;
  utils::set_destination(e.get(), {-10, 9.9});
  e->pos->x = -9.95;
  utils::walk(e.get(), dt);
  EXPECT_NEAR(e->heading->angle, kPi / 2, 1e-12);
}

TEST_F(MovementTest, AcceleratedWalksAndSpeedLimits) {
  const double dt = 1.0 / 30;
  e->motion->max_speed = 0;
  utils::set_destination(e.get(), {0, -1000});
  for (int i = 1; i <= 3; ++i) {
    // The acceleration raises max_speed by 100 / 30 on each step, starting from 0. The destination
    // is far enough that no step arrives.
    utils::walk(e.get(), dt, 100.0);
    EXPECT_NEAR(e->motion->max_speed.value(), i * 100.0 / 30, 1e-9);
  }
  // Without an argument the component's own accel applies: 2 more per step, from 10 to 12 on the
  // first. The other nine steps would bring it to 30 if the limit did not hold it.
  e->motion->accel = 60;
  e->motion->speed_limit = 12;
  for (int i = 0; i < 10; ++i) utils::walk(e.get(), dt);
  EXPECT_EQ(e->motion->max_speed.value(), 12);
}

TEST_F(MovementTest, SetDestinationAndHeadingCopyThePoint) {
  Point p{3, 4};
  utils::set_destination(e.get(), p);
  p.x = 100;
  EXPECT_EQ(e->motion->dest.x, 3);
  utils::set_heading(e.get(), {-1, 0});
  EXPECT_NEAR(e->heading->angle, kPi, 1e-12);
}

TEST_F(MovementTest, ForceMotionOvershootsAndSettles) {
  E.add_comps(e, {"force_motion"});
  // The speed limit applies to the length of the velocity, which is checked on each step; the
  // small margin allows for rounding.
  e->force_motion->max_a = 400;
  e->force_motion->max_v = 200;
  const Point goal{100, 0};
  double furthest = 0;
  // 600 steps are 20 seconds, long enough for the swing past the goal to die down to within 1
  // unit. The goal lies on the x axis, so y must not drift.
  for (int i = 0; i < 600; ++i) {
    utils::force_motion_step(e.get(), 1.0 / 30, goal);
    furthest = std::max(furthest, e->pos->x);
    EXPECT_LE(std::hypot(e->force_motion->v.x, e->force_motion->v.y), 200 + 1e-9);
  }
  EXPECT_GT(furthest, 100) << "a damped spring overshoots";
  EXPECT_NEAR(e->pos->x, 100, 1);
  EXPECT_NEAR(e->pos->y, 0, 1e-9);
}

}  // namespace
