// Property tweens, timed removal and the decoration players.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "all/components/core.h"

// A tween key's value: a number, a point or a boolean.
struct TweenValue {
  std::variant<double, Point, bool> v = 0.0;
  TweenValue() = default;
  TweenValue(double d) : v(d) {}                    // NOLINT
  TweenValue(int i) : v(static_cast<double>(i)) {}  // NOLINT
  TweenValue(Point p) : v(p) {}                     // NOLINT
  TweenValue(bool b) : v(b) {}                      // NOLINT
  bool is_number() const { return v.index() == 0; }
  bool is_point() const { return v.index() == 1; }
  bool is_bool() const { return v.index() == 2; }
  double number() const { return is_number() ? std::get<0>(v) : 0; }
  Point point() const { return is_point() ? std::get<1>(v) : Point{}; }
  bool boolean() const { return is_bool() && std::get<2>(v); }
  friend bool operator==(const TweenValue&, const TweenValue&) = default;
};

using TweenValueFn = ScriptFn<TweenValue(const Entity* self, const Store* store)>;

// {time, value} or {time, value, interpolation}. Where content wrote the time or the value as
// an expression, the template gives a function, evaluated once when the entity is inserted.
struct TweenKey {
  double time = 0;
  TweenValue value;
  std::optional<std::string> interp;
  ExprFn time_fn;
  TweenValueFn value_fn;
  friend bool operator==(const TweenKey&, const TweenKey&) = default;
};

// One sprite index or a list of them; data may write a single number.
struct SpriteIds : std::vector<int> {
  using std::vector<int>::vector;
};

// The element record of `tween.props`. Laid out by use: what the tween system reads of every
// prop every tick first, the field's name and the interpolation after.
#define TWEEN_PROP_FIELDS(F)            \
  F(bool, disabled, false)              \
  F(bool, ignore_reverse, false)        \
  F(bool, loop, false)                  \
  F(bool, multiply, false)              \
  F(std::vector<TweenKey>, keys)        \
  F(SpriteIds, sprite_id, 1)            \
  F(std::optional<double>, time_offset) \
  F(std::optional<double>, ts)          \
  F(std::string, name, "alpha")         \
  F(std::optional<std::string>, interp)
struct TweenProp {
  TWEEN_PROP_FIELDS(VH_MEMBER)
  VH_REFLECTED(TweenProp)
};

#define TWEEN_FIELDS(F)            \
  F(std::vector<TweenProp>, props) \
  F(bool, remove, true)            \
  F(bool, reverse, false)          \
  F(bool, disabled, false)         \
  F(bool, run_once, false)         \
  F(std::optional<double>, ts)     \
  F(std::optional<double>, random_ts)
struct Tween {
  TWEEN_FIELDS(VH_MEMBER)
  VH_REFLECTED(Tween)
};

#define TIMED_FIELDS(F)              \
  F(std::optional<double>, duration) \
  F(int, runs, 1)                    \
  F(int, sprite_id, 1)               \
  F(bool, disabled, false)
struct Timed {
  TIMED_FIELDS(VH_MEMBER)
  VH_REFLECTED(Timed)
};

#define DELAYED_PLAY_FIELDS(F)                          \
  F(double, min_delay, 1)                               \
  F(double, max_delay, 5)                               \
  F(std::optional<double>, play_duration)               \
  F(double, flip_chance, 0)                             \
  F(std::optional<std::string>, idle_animation, "idle") \
  F(std::string, play_animation, "play")                \
  F(std::string, clicked_animation, "clicked")          \
  F(bool, loop_idle, false)                             \
  F(bool, loop_play, false)                             \
  F(std::optional<std::string>, play_sound)             \
  F(std::optional<std::string>, click_sound)            \
  F(std::optional<std::string>, clicked_sound)          \
  F(std::optional<int>, required_clicks)                \
  F(std::optional<std::string>, required_clicks_fx)     \
  F(bool, required_clicks_hides, false)                 \
  F(bool, play_once, false)                             \
  F(bool, click_interrupts, false)                      \
  /* a tap restarts the tween's first property */       \
  F(bool, click_tweens, false)                          \
  F(std::optional<std::string>, achievement)            \
  F(DeepValue, achievement_flag)                        \
  F(std::optional<std::string>, achievement_inc)        \
  F(bool, disabled, false)                              \
  F(std::optional<double>, delay)
struct DelayedPlay {
  DELAYED_PLAY_FIELDS(VH_MEMBER)
  VH_REFLECTED(DelayedPlay)
};

using StepFxs = std::map<int, std::string>;
// Steps are numbers (seconds to wait) or texts (animations to play once).
#define SEQUENCE_FIELDS(F)            \
  F(std::vector<zcore::Value>, steps) \
  F(StepFxs, fxs)                     \
  F(int, sprite_id, 1)                \
  F(bool, loop, false)
struct Sequence {
  SEQUENCE_FIELDS(VH_MEMBER)
  VH_REFLECTED(Sequence)
};

#define DELAYED_SEQUENCE_FIELDS(F)        \
  F(std::vector<std::string>, animations) \
  F(double, min_delay, 1)                 \
  F(double, max_delay, 5)                 \
  F(bool, random, false)
struct DelayedSequence {
  DELAYED_SEQUENCE_FIELDS(VH_MEMBER)
  VH_REFLECTED(DelayedSequence)
};

#define CLICK_PLAY_FIELDS(F)                            \
  F(std::optional<std::string>, idle_animation, "idle") \
  F(std::string, click_animation, "clicked")            \
  F(int, required_clicks, 1)                            \
  F(std::optional<std::string>, achievement)            \
  F(DeepValue, achievement_flag)                        \
  F(bool, play_once, false)                             \
  F(std::optional<std::string>, clicked_sound)
struct ClickPlay {
  CLICK_PLAY_FIELDS(VH_MEMBER)
  VH_REFLECTED(ClickPlay)
};

namespace refl {
template <>
struct Ops<TweenValue> {
  static TypeOps make();
};
template <>
struct Ops<TweenKey> {
  static TypeOps make();
};
template <>
struct Ops<SpriteIds> {
  static TypeOps make();
};
}  // namespace refl
