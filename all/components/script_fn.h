// Script functions bound in templates.
//
// A ScriptFn is a plain function pointer together with the name it is registered under
// ("scripts.tower_archer.update"), so that data files and logs can name it. Templates bind
// functions with ScriptFn<Sig>::bind(name, fn), which also registers the name; copying a
// template copies the pointer, so every entity of a template calls the same function.
#pragma once

#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "all/components/reflect.h"

namespace script_names {

using AnyFn = void (*)();

// Registers `fn` of signature `sig` under `name`; the name's text lives as long as the
// program. A name already bound to another function keeps the first (logged).
const char* add(std::string_view name, std::type_index sig, AnyFn fn);
// The function registered under `name` with that signature, or nullptr.
AnyFn find(std::string_view name, std::type_index sig, const char** stored_name = nullptr);
// The registered name of a function, or nullptr.
const char* name_of(std::type_index sig, AnyFn fn);

}  // namespace script_names

template <class Sig>
class ScriptFn;

template <class R, class... A>
class ScriptFn<R(A...)> {
 public:
  using Ptr = R (*)(A...);

  ScriptFn() = default;
  ScriptFn(std::nullptr_t) {}  // NOLINT

  // Registers the function under its name and gives the binding.
  static ScriptFn bind(std::string_view name, Ptr fn) {
    ScriptFn s;
    s.fn_ = fn;
    s.name_ = script_names::add(name, typeid(Ptr), reinterpret_cast<script_names::AnyFn>(fn));
    return s;
  }
  // The function registered under the name, or an empty binding.
  static ScriptFn find(std::string_view name) {
    ScriptFn s;
    const char* stored = nullptr;
    s.fn_ = reinterpret_cast<Ptr>(script_names::find(name, typeid(Ptr), &stored));
    if (s.fn_) s.name_ = stored;
    return s;
  }

  explicit operator bool() const { return fn_ != nullptr; }
  R operator()(A... a) const { return fn_(std::forward<A>(a)...); }
  Ptr get() const { return fn_; }
  // The registered name ("" for an unnamed binding).
  const char* name() const { return name_ ? name_ : ""; }

  friend bool operator==(const ScriptFn& a, const ScriptFn& b) { return a.fn_ == b.fn_; }

 private:
  Ptr fn_ = nullptr;
  const char* name_ = nullptr;
};

namespace refl {

// Read as the registered name (nil when unbound); written from a registered name.
template <class R, class... A>
struct Ops<ScriptFn<R(A...)>> {
  using F = ScriptFn<R(A...)>;
  static TypeOps make() {
    return TypeOps{"script function",
                   [](const void* o) {
                     const F* f = static_cast<const F*>(o);
                     if (!*f) return zcore::Value();
                     return zcore::Value(f->name());
                   },
                   [](void* o, const zcore::Value& v, std::string* e) {
                     F* f = static_cast<F*>(o);
                     if (v.is_nil()) {
                       *f = F();
                       return true;
                     }
                     if (!v.is_string()) return set_error(e, "script function name", v);
                     F found = F::find(v.as_string());
                     if (!found) {
                       if (e) *e = "no script function named " + v.as_string();
                       return false;
                     }
                     *f = found;
                     return true;
                   },
                   nullptr,
                   nullptr,
                   nullptr};
  }
};

}  // namespace refl
