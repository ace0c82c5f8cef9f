// Field types shared by the components, with their reflection.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "all/components/reflect.h"
#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"

using Point = zcore::Point;
using Rect = zcore::Rect;

// The points and rectangles of template code: v(x, y) and r(x, y, w, h).
using zcore::r;
using zcore::v;

// A number that a template may give per difficulty: a plain value, or a list of three (easy,
// normal, hard) that the battle's difficulty patch replaces by one entry. It may be unset.
class PerDifficulty {
 public:
  PerDifficulty() = default;
  PerDifficulty(double v) : value_(v) {}  // NOLINT: templates write `hp_max = 50`
  // The per-level form: {easy, normal, hard}.
  static PerDifficulty of(std::vector<double> per_level) {
    PerDifficulty d;
    d.list_ = std::move(per_level);
    if (d.list_.empty()) d.value_.reset();
    return d;
  }
  bool is_set() const { return value_.has_value() || !list_.empty(); }
  bool is_list() const { return !list_.empty(); }
  const std::vector<double>& list() const { return list_; }
  // The plain value. A list not yet patched reads as the entry the patch would pick for the
  // hardest level; an unset value reads 0.
  double value() const;
  double value_or(double def) const { return is_set() ? value() : def; }
  operator double() const { return value(); }  // NOLINT
  // The difficulty patch: a list becomes its entry at `level` (1..3), or its third entry when
  // it has none there, or its last when it is shorter than that. True when the value was a list.
  bool pick(int level);
  void reset() {
    value_.reset();
    list_.clear();
  }
  friend bool operator==(const PerDifficulty&, const PerDifficulty&) = default;

 private:
  std::optional<double> value_;
  std::vector<double> list_;
};

// A dynamic value owned by its record: copying the record copies the value deeply, so no two
// entities share a table through it. (A plain zcore::Value field shares instead.)
struct DeepValue {
  zcore::Value value;
  DeepValue() = default;
  DeepValue(zcore::Value v) : value(std::move(v)) {}  // NOLINT
  DeepValue(const DeepValue& o) : value(copy(o.value)) {}
  DeepValue(DeepValue&&) noexcept = default;
  DeepValue& operator=(const DeepValue& o) {
    if (this != &o) value = copy(o.value);
    return *this;
  }
  DeepValue& operator=(DeepValue&&) noexcept = default;
  bool is_nil() const { return value.is_nil(); }

 private:
  // Only tables need the deep copy (most of these fields are nil).
  static zcore::Value copy(const zcore::Value& v) { return v.is_table() ? zcore::deep_copy(v) : v; }
};

// State that a system keeps in a record (render frames, live particles): it belongs to the
// inserted entity, so a copy of the record starts without it.
template <class T>
class SystemOwned : public std::vector<std::shared_ptr<T>> {
 public:
  SystemOwned() = default;
  SystemOwned(const SystemOwned&) : std::vector<std::shared_ptr<T>>() {}
  SystemOwned(SystemOwned&&) noexcept = default;
  SystemOwned& operator=(const SystemOwned&) {
    this->clear();
    return *this;
  }
  SystemOwned& operator=(SystemOwned&&) noexcept = default;
};

// A handle that a system or the HUD attaches to an inserted entity (a view, a sound source):
// a copy of the record starts without it.
template <class T>
class Attached : public std::shared_ptr<T> {
 public:
  Attached() = default;
  Attached(std::shared_ptr<T> p) : std::shared_ptr<T>(std::move(p)) {}  // NOLINT
  Attached(const Attached&) : std::shared_ptr<T>() {}
  Attached(Attached&&) noexcept = default;
  Attached& operator=(const Attached&) {
    this->reset();
    return *this;
  }
  Attached& operator=(Attached&&) noexcept = default;
};

namespace refl {

template <class T>
struct Ops<Attached<T>> {
  static TypeOps make() {
    return TypeOps{"attached handle",
                   [](const void* o) {
                     return static_cast<const Attached<T>*>(o)->get() ? zcore::Value(true)
                                                                      : zcore::Value();
                   },
                   [](void*, const zcore::Value& v, std::string* e) {
                     return set_error(e, "nothing (attached handle)", v);
                   },
                   nullptr,
                   nullptr,
                   nullptr};
  }
};

template <>
struct Ops<Point> {
  static TypeOps make();
};
template <>
struct Ops<Rect> {
  static TypeOps make();
};
template <>
struct Ops<PerDifficulty> {
  static TypeOps make();
};
template <>
struct Ops<DeepValue> {
  static TypeOps make();
};
template <class T>
struct Ops<SystemOwned<T>> {
  static TypeOps make() {
    return TypeOps{"system state",
                   [](const void*) { return zcore::Value(); },
                   [](void*, const zcore::Value& v, std::string* e) {
                     return set_error(e, "nothing (system state)", v);
                   },
                   nullptr,
                   nullptr,
                   nullptr};
  }
};

}  // namespace refl
