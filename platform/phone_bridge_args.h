// The desktop activity's readers of method arguments, shared by its method tables: a wrong or
// missing argument reads as Java's zero value, as a real activity would see it.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/phone_bridge.h"

namespace platform::phone_bridge {

inline int int_arg(const Args& a, size_t i) {
  if (i < a.size())
    if (const int* v = std::get_if<int>(&a[i])) return *v;
  return 0;
}
inline double double_arg(const Args& a, size_t i) {
  if (i < a.size())
    if (const double* v = std::get_if<double>(&a[i])) return *v;
  return 0;
}
inline bool bool_arg(const Args& a, size_t i) {
  if (i < a.size())
    if (const bool* v = std::get_if<bool>(&a[i])) return *v;
  return false;
}
inline std::optional<std::string> text_arg(const Args& a, size_t i) {
  if (i < a.size())
    if (const std::string* v = std::get_if<std::string>(&a[i])) return *v;
  return std::nullopt;
}
inline std::string text_or_empty(const Args& a, size_t i) {
  return text_arg(a, i).value_or("");
}
inline Arg text_or_null(const std::optional<std::string>& s) {
  if (!s) return Null{};
  return *s;
}

}  // namespace platform::phone_bridge
