// Named easing curves of the timer and tween facility.
//
// A name is a form and a kind: "in-quad", "out-back", "in-out-sine", "out-in-elastic", or
// "linear". The camel-case spelling of the same names ("inQuad", "outBack", "inOutSine") and
// an "ease" prefix ("easeOutBounce") read the same. Kinds: linear, quad, cubic, quart, quint,
// sine, expo, circ, back, elastic, bounce; forms: in, out, in-out, out-in. An unknown name is
// logged once and eases linearly.
//
// Every curve maps 0 to 0 and 1 to 1 exactly; back and elastic overshoot in between.
// Parameters: back takes its overshoot (1.70158 unless given), elastic its amplitude (1) and
// period (0.3).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform::easing {

enum class Kind { Linear, Quad, Cubic, Quart, Quint, Sine, Expo, Circ, Back, Elastic, Bounce };
enum class Form { In, Out, InOut, OutIn };

constexpr double BACK_OVERSHOOT = 1.70158;
constexpr double ELASTIC_AMPLITUDE = 1.0;
constexpr double ELASTIC_PERIOD = 0.3;

// The "in" shape of a kind at s in 0..1 (starts slowly). `p1` is the back overshoot or the
// elastic amplitude, `p2` the elastic period; nullopt takes the defaults.
double in_curve(Kind kind, double s, std::optional<double> p1 = std::nullopt,
                std::optional<double> p2 = std::nullopt);

// One parsed easing: kind, form and parameters.
struct Curve {
  Kind kind = Kind::Linear;
  Form form = Form::In;
  std::optional<double> p1;
  std::optional<double> p2;

  // The eased phase; s is clamped to 0..1 first.
  double operator()(double s) const;
};

// The curve of a name, or nullopt when the name is not an easing.
std::optional<Curve> parse(std::string_view name);

// The curve of a name; an unknown name logs an error the first time it is met and gives
// linear.
Curve lookup(std::string_view name);

// The canonical name of a curve ("in-out-quad", "linear").
std::string name_of(const Curve& c);

}  // namespace platform::easing

namespace platform {

// An easing as callers write it: a name, and for back and elastic their parameters.
//   timer.tween(0.4, {{&y, 0}}, {"out-back", 0.8});
struct Ease {
  std::string name = "linear";
  std::optional<double> p1;
  std::optional<double> p2;

  Ease() = default;
  Ease(const char* n) : name(n ? n : "") {}
  Ease(std::string_view n) : name(n) {}
  Ease(std::string n) : name(std::move(n)) {}
  Ease(std::string_view n, double a) : name(n), p1(a) {}
  Ease(std::string_view n, double a, double b) : name(n), p1(a), p2(b) {}

  // The curve, unknown names logged once and taken as linear.
  easing::Curve curve() const;
};

}  // namespace platform
