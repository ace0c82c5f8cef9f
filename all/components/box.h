// Box<T>: a component slot of an Entity.
//
// Empty when the entity lacks the component. Copying a box copies the record (the entity
// database's deep copy), so no two entities share a component. The record is held through a
// shared pointer only so that a script can deliberately make two slots one record
// (`share`: an aura that follows its source's position); a later copy is again its own.
// The box works with a forward-declared T; copying needs T complete.
#pragma once

#include <memory>
#include <utility>

#include "all/components/reflect.h"

template <class T>
class Box {
 public:
  Box() = default;
  Box(std::nullptr_t) {}  // NOLINT
  Box(const Box& o) : p_(o.p_ ? std::make_shared<T>(*o.p_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& o) {
    if (this != &o) p_ = o.p_ ? std::make_shared<T>(*o.p_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  Box& operator=(std::nullptr_t) {
    p_.reset();
    return *this;
  }
  // A copy of the given record.
  Box& operator=(const T& v) {
    p_ = std::make_shared<T>(v);
    return *this;
  }
  Box& operator=(T&& v) {
    p_ = std::make_shared<T>(std::move(v));
    return *this;
  }

  explicit operator bool() const { return p_ != nullptr; }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  T* get() const { return p_.get(); }
  void reset() { p_.reset(); }
  template <class... A>
  T& emplace(A&&... a) {
    p_ = std::make_shared<T>(std::forward<A>(a)...);
    return *p_;
  }

  // The record's owner pointer: keeps the record alive while a hook that may replace the
  // slot runs.
  const std::shared_ptr<T>& shared() const { return p_; }

  // From now on both slots hold one record.
  void share(const Box& o) { p_ = o.p_; }
  bool shares_with(const Box& o) const { return p_ && p_ == o.p_; }

 private:
  std::shared_ptr<T> p_;
};

namespace refl {

// An empty slot reads nil; a present one reads and descends as its record.
template <class T>
struct Ops<Box<T>> {
  static TypeOps make() {
    return TypeOps{
        "component",
        [](const void* o) {
          auto* b = static_cast<const Box<T>*>(o);
          return *b ? ops_of<T>()->get(b->get()) : zcore::Value();
        },
        [](void* o, const zcore::Value& v, std::string* e) {
          auto* b = static_cast<Box<T>*>(o);
          if (v.is_nil()) {
            b->reset();
            return true;
          }
          if (!*b) {
            if (e) *e = "the component is absent (add it by name first)";
            return false;
          }
          return ops_of<T>()->set(b->get(), v, e);
        },
        [](void* o, std::string_view n) {
          auto* b = static_cast<Box<T>*>(o);
          const TypeOps* in = ops_of<T>();
          if (!*b || !in->field) return Cursor{};
          return in->field(b->get(), n);
        },
        [](void* o, int i) {
          auto* b = static_cast<Box<T>*>(o);
          const TypeOps* in = ops_of<T>();
          if (!*b || !in->index) return Cursor{};
          return in->index(b->get(), i);
        },
        [](const void* o) {
          auto* b = static_cast<const Box<T>*>(o);
          const TypeOps* in = ops_of<T>();
          if (!*b || !in->names) return std::vector<std::string>{};
          return in->names(b->get());
        },
    };
  }
};

}  // namespace refl
