/*
 * Turns an easing's name into a Curve and evaluates it. lookup() is the usual way in: it caches
 * what parse() makes of a name and falls back to linear. Calling the Curve then reflects or joins
 * the "in" shape from in_curve() according to its form, so a new kind needs only an "in" formula
 * and a table entry. Parameters are not part of a name; Ease::curve() adds them to its own copy of
 * the result.
 */
#include "platform/easing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/zcore/log.h"

namespace platform::easing {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("easing");
  return l;
}

struct KindName {
  Kind kind;
  std::string_view name;
};

// The names have to be single lower-case words, because parse() compares them with the last piece
// that words() yields. name_of() reads the same table backwards.
constexpr std::array<KindName, 11> kKinds = {{
    {Kind::Linear, "linear"},
    {Kind::Quad, "quad"},
    {Kind::Cubic, "cubic"},
    {Kind::Quart, "quart"},
    {Kind::Quint, "quint"},
    {Kind::Sine, "sine"},
    {Kind::Expo, "expo"},
    {Kind::Circ, "circ"},
    {Kind::Back, "back"},
    {Kind::Elastic, "elastic"},
    {Kind::Bounce, "bounce"},
}};

// The classic bounce, already in its "out" shape: four parabolas of falling height.
double out_bounce(double s) {
  // a is b squared, which makes each arc meet the next at exactly 1: at s = 1 / b the first gives
  // a / (b * b) = 1. For s = 0.5 the second arc applies: 0.5 - 0.5455 = -0.0455, squared and times
  // a is 0.0156, plus 0.75 gives 0.7656.
  constexpr double a = 7.5625;
  constexpr double b = 2.75;
  if (s < 1 / b) return a * s * s;
  if (s < 2 / b) {
    s -= 1.5 / b;
    return a * s * s + 0.75;
  }
  if (s < 2.5 / b) {
    s -= 2.25 / b;
    return a * s * s + 0.9375;
  }
  s -= 2.625 / b;
  return a * s * s + 0.984375;
}

// Splits "in-out-quad", "inOutQuad", "easeOutBack" into lower-case words.
std::vector<std::string> words(std::string_view name) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    // Empty pieces are skipped, so the separator and the capital in "in-Quad" split it only once.
    // The clear() gives cur a known state after the move.
    if (!cur.empty()) out.push_back(std::move(cur));
    cur.clear();
  };
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (ch == '-' || ch == '_' || ch == ' ') {
      flush();
    } else if (std::isupper(c)) {
      // Each capital starts a word, so "QUAD" falls into four letters and is not recognised.
      flush();
      cur.push_back(static_cast<char>(std::tolower(c)));
    } else {
      cur.push_back(ch);
    }
  }
  flush();
  return out;
}

}  // namespace

double in_curve(Kind kind, double s, std::optional<double> p1, std::optional<double> p2) {
  if (!(s > 0)) return 0;  // NaN too
  // The ends are answered before any formula, since some do not land on them: the expo formula
  // gives 2^-10, about 0.001, at s = 0.
  if (s >= 1) return 1;
  switch (kind) {
    case Kind::Linear:
      return s;
    case Kind::Quad:
      return s * s;
    case Kind::Cubic:
      return s * s * s;
    case Kind::Quart:
      return s * s * s * s;
    case Kind::Quint:
      return s * s * s * s * s;
    case Kind::Sine:
      return 1 - std::cos(s * std::numbers::pi / 2);
    case Kind::Expo:
      return std::exp2(10 * (s - 1));
    case Kind::Circ:
      return 1 - std::sqrt(std::max(0.0, 1 - s * s));
    case Kind::Back: {
      // The curve dips below 0 before it rises: with the default overshoot, s = 0.5 gives 0.25 *
      // (1.35079 - 1.70158), about -0.088.
      double o = p1.value_or(BACK_OVERSHOOT);
      return s * s * ((o + 1) * s - o);
    }
    case Kind::Elastic: {
      // An amplitude below 1 cannot reach the target; it is taken as 1.
      double amp = std::max(1.0, p1.value_or(ELASTIC_AMPLITUDE));
      double period = p2.value_or(ELASTIC_PERIOD);
      if (!(period > 0)) period = ELASTIC_PERIOD;
      // An amplitude of at least 1 keeps 1 / amp within the domain of asin, and that phase shift
      // makes the formula arrive at 1 when s is 1.
      return -amp * std::sin(2 * std::numbers::pi / period * (s - 1) - std::asin(1 / amp)) *
             std::exp2(10 * (s - 1));
    }
    case Kind::Bounce:
      return 1 - out_bounce(1 - s);
  }
  return s;
}

double Curve::operator()(double s) const {
  if (!(s > 0)) return 0;
  if (s >= 1) return 1;
  auto f = [this](double x) { return in_curve(kind, x, p1, p2); };
  // Out is In turned by half a turn, and the two mixed forms put a half-size copy of each in one
  // half, meeting at 0.5. With quad at s = 0.25, In gives 0.0625, Out 1 - 0.5625 = 0.4375, InOut
  // 0.25 / 2 = 0.125 and OutIn (1 - 0.25) / 2 = 0.375.
  switch (form) {
    case Form::In:
      return f(s);
    case Form::Out:
      return 1 - f(1 - s);
    case Form::InOut:
      return s < 0.5 ? f(2 * s) / 2 : 1 - f(2 - 2 * s) / 2;
    case Form::OutIn:
      return s < 0.5 ? (1 - f(1 - 2 * s)) / 2 : f(2 * s - 1) / 2 + 0.5;
  }
  return s;
}

std::optional<Curve> parse(std::string_view name) {
  std::vector<std::string> w = words(name);
  if (!w.empty() && w.front() == "ease") w.erase(w.begin());
  if (w.empty()) return std::nullopt;
  // The kind comes last: "quad-in" is not read as "in-quad", so a name in the other order
  // (which some callers use with the opposite meaning) is reported instead of inverted.
  const KindName* kind = nullptr;
  for (const KindName& k : kKinds) {
    if (w.back() == k.name) kind = &k;
  }
  if (!kind) return std::nullopt;
  std::string form;
  // Joining the words makes "in-out", "inOut" and "inout" the same form. An empty form is accepted
  // for linear alone, so "quad" by itself is no easing.
  for (size_t i = 0; i + 1 < w.size(); ++i) form += w[i];
  Curve c;
  c.kind = kind->kind;
  if (form == "in") {
    c.form = Form::In;
  } else if (form == "out") {
    c.form = Form::Out;
  } else if (form == "inout") {
    c.form = Form::InOut;
  } else if (form == "outin") {
    c.form = Form::OutIn;
  } else if (!(form.empty() && c.kind == Kind::Linear)) {
    return std::nullopt;
  }
  return c;
}

Curve lookup(std::string_view name) {
  // A game names few easings and asks for one with every tween it makes (a looping icon makes
  // one each turn): each name is read once.
  thread_local std::vector<std::pair<std::string, Curve>> read;
  for (const auto& [n, c] : read)
    if (n == name) return c;
  if (auto c = parse(name)) {
    // The cache is capped at 64 spellings per thread; further names still work but are parsed on
    // each call. "in-quad" and "inQuad" take an entry each.
    if (read.size() < 64) read.emplace_back(std::string(name), *c);
    return *c;
  }
  static std::set<std::string, std::less<>> reported;
  if (reported.find(name) == reported.end()) {
    reported.emplace(name);
    log().error("unknown easing \"%s\", easing linearly", std::string(name));
  }
  return Curve{};
}

std::string name_of(const Curve& c) {
  std::string kind = "linear";
  for (const KindName& k : kKinds) {
    if (k.kind == c.kind) kind = std::string(k.name);
  }
  // The form makes no difference to a straight line, so "out-linear" comes back as "linear".
  // Parameters are not written for any kind.
  if (c.kind == Kind::Linear) return kind;
  switch (c.form) {
    case Form::In:
      return "in-" + kind;
    case Form::Out:
      return "out-" + kind;
    case Form::InOut:
      return "in-out-" + kind;
    case Form::OutIn:
      return "out-in-" + kind;
  }
  return kind;
}

}  // namespace platform::easing

namespace platform {

easing::Curve Ease::curve() const {
  // lookup() returns a copy, so setting the parameters here leaves the cached curve of that name
  // without them.
  easing::Curve c = easing::lookup(name);
  c.p1 = p1;
  c.p2 = p2;
  return c;
}

}  // namespace platform
