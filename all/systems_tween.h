// tween (sixth in the battle order): animates sprite fields along key frames.
//
// Each property of `tween.props` names a sprite field (alpha, scale, offset, r, hidden, ...)
// and lists keys {time, value[, interpolation]}. Every tick the property's clock (tick time
// minus the property's, the tween's or the sprite's start) picks the two keys around it and
// sets the field to the value between them, or multiplies the field by it. When every
// property has played out, the entity is removed (`remove`) or the tween disabled
// (`run_once`). Key times and values that content gives as expressions are functions of the
// template, evaluated once when the entity is inserted.
#pragma once

#include <optional>
#include <string_view>

#include "all/components/tween.h"
#include "all/store.h"

System tween_system();

namespace tween {

// The interpolation curves, for s in 0..1: "step" 0, "linear" s, "quad" s x s, "sine"
// 0.5 x (1 - cos(pi x s)); any other name is linear.
double curve(double s, std::optional<std::string_view> name);
// a + (b - a) x curve(s) for numbers, per coordinate for points; a boolean (or values of two
// kinds) gives a unchanged.
TweenValue lerp(const TweenValue& a, const TweenValue& b, double s,
                std::optional<std::string_view> name);

}  // namespace tween
