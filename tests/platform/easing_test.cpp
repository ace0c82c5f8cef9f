#include "platform/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/zcore/log.h"
#include "tests/support/expected_errors.h"

namespace {

using platform::Ease;
using platform::easing::Curve;
using platform::easing::Form;
using platform::easing::Kind;
using platform::easing::lookup;
using platform::easing::parse;

struct Point {
  const char* name;
  double s;
  double expected;
};

// Values worked out by hand from each curve's formula.
const Point kPoints[] = {
    {"linear", 0.5, 0.5},
    {"linear", 0.3, 0.3},
    {"in-quad", 0.5, 0.25},
    {"out-quad", 0.5, 0.75},
    {"in-out-quad", 0.25, 0.125},
    {"in-out-quad", 0.75, 0.875},
    {"out-in-quad", 0.25, 0.375},
    {"out-in-quad", 0.75, 0.625},
    {"in-cubic", 0.5, 0.125},
    {"out-cubic", 0.5, 0.875},
    {"in-quart", 0.5, 0.0625},
    {"in-quint", 0.5, 0.03125},
    {"out-quint", 0.5, 0.96875},
    {"in-sine", 0.5, 1 - std::sqrt(0.5)},
    {"in-out-sine", 0.25, (1 - std::sqrt(0.5)) / 2},
    {"in-out-sine", 0.5, 0.5},
    {"in-expo", 0.5, 0.03125},
    {"out-expo", 0.5, 0.96875},
    {"in-circ", 0.5, 1 - std::sqrt(0.75)},
    {"out-circ", 0.5, std::sqrt(0.75)},
    {"in-back", 0.5, 0.25 * (2.70158 * 0.5 - 1.70158)},
    {"out-back", 0.5, 1 - 0.25 * (2.70158 * 0.5 - 1.70158)},
    {"in-elastic", 0.5, -0.015625},
    {"out-elastic", 0.5, 1.015625},
    {"out-bounce", 0.5, 0.765625},
    {"out-bounce", 0.8, 0.94},
    {"out-bounce", 1 / 2.75, 1},
    {"in-bounce", 0.5, 0.234375},
    {"in-out-bounce", 0.5, 0.5},
};

TEST(Easing, EachNamedCurveHasItsKnownValue) {
  for (const Point& p : kPoints) {
    auto c = parse(p.name);
    ASSERT_TRUE(c) << p.name;
    EXPECT_NEAR((*c)(p.s), p.expected, 1e-12) << p.name << " at " << p.s;
  }
}

TEST(Easing, BackAndElasticTakeTheirParameters) {
  // Overshoot 0.8 (the pause panel's slide): 0.25 × (1.8 × 0.5 − 0.8).
  EXPECT_NEAR(Ease("in-back", 0.8).curve()(0.5), 0.025, 1e-12);
  EXPECT_NEAR(Ease("out-back", 1.5).curve()(0.5), 1 - 0.25 * (2.5 * 0.5 - 1.5), 1e-12);
  // Out-back overshoots its target on the way: the peak lies above 1.
  Curve out_back = Ease("out-back").curve();
  double peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, out_back(i / 100.0));
  EXPECT_GT(peak, 1.05);
  // Elastic with period 0.5 at 0.5: 2π/0.5 × (−0.5) − π/2 = −2.5π, sin = −1.
  EXPECT_NEAR(Ease("in-elastic", 1, 0.5).curve()(0.5), std::exp2(-5.0), 1e-12);
}

TEST(Easing, EveryCurveStartsAndEndsExactlyAndClamps) {
  const char* kinds[] = {"linear", "quad", "cubic", "quart",   "quint", "sine",
                         "expo",   "circ", "back",  "elastic", "bounce"};
  const char* forms[] = {"in-", "out-", "in-out-", "out-in-"};
  for (const char* k : kinds) {
    for (const char* f : forms) {
      std::string name = std::string(k) == "linear" ? k : std::string(f) + k;
      Curve c = lookup(name);
      EXPECT_EQ(c(0), 0) << name;
      EXPECT_EQ(c(1), 1) << name;
      EXPECT_EQ(c(-0.5), 0) << name;
      EXPECT_EQ(c(1.5), 1) << name;
      EXPECT_EQ(c(std::nan("")), 0) << name;
      // The two halves of the chained forms meet in the middle (expo and elastic start at
      // 2^-10 rather than 0, so their halves meet within that).
      EXPECT_NEAR(c(0.5 - 1e-9), c(0.5), 1e-3) << name;
    }
  }
}

TEST(Easing, NameSpellings) {
  struct Case {
    const char* name;
    Kind kind;
    Form form;
  } cases[] = {
      {"in-quad", Kind::Quad, Form::In},          {"out-back", Kind::Back, Form::Out},
      {"outBack", Kind::Back, Form::Out},         {"inOutSine", Kind::Sine, Form::InOut},
      {"easeOutBounce", Kind::Bounce, Form::Out}, {"in_out_quad", Kind::Quad, Form::InOut},
      {"inout-cubic", Kind::Cubic, Form::InOut},  {"out-in-elastic", Kind::Elastic, Form::OutIn},
      {"linear", Kind::Linear, Form::In},
  };
  for (const Case& c : cases) {
    auto got = parse(c.name);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->kind, c.kind) << c.name;
    EXPECT_EQ(got->form, c.form) << c.name;
  }
  EXPECT_EQ(platform::easing::name_of(*parse("inOutQuad")), "in-out-quad");
  EXPECT_EQ(platform::easing::name_of(*parse("linear")), "linear");
  // "quad-in" is the battle scripts' own naming, with the opposite meaning: not read here.
  for (const char* bad :
       {"", "quad-in", "quad", "in", "in-bogus", "sideways-quad", "in-out-in-quad"}) {
    EXPECT_FALSE(parse(bad)) << bad;
  }
}

TEST(Easing, UnknownNameLogsOnceAndEasesLinearly) {
  test_log::ExpectErrors expected({"easing.ERROR"}, false);
  // Once for the life of the program: each run of the test takes a name of its own.
  static int run = 0;
  const std::string name = "wobbly" + std::to_string(++run) + "-quad";
  auto errors = [&] {
    int n = 0;
    for (const std::string& line : zcore::log::last_log_msgs()) {
      if (line.find("unknown easing \"" + name + "\"") != std::string::npos) ++n;
    }
    return n;
  };
  Curve c = lookup(name);
  EXPECT_EQ(c(0.3), 0.3);
  EXPECT_EQ(errors(), 1);
  lookup(name);
  EXPECT_EQ(errors(), 1);
}

}  // namespace
