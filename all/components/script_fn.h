// Script functions bound in templates.
//
// A ScriptFn is a plain function pointer together with the name it is registered under
// ("scripts.tower_archer.update"), so that data files and logs can name it. Templates bind
// functions with ScriptFn<Sig>::bind(name, fn), which also registers the name; copying a
// template copies the pointer, so every entity of a template calls the same function.
//
// Templates may also bind a script by its name alone (ScriptFn<Sig>::named), so that the
// script's own module registers the function: the family's and the game's lists of scripts
// (all/scripts.h), which every template load runs before the templates. A name that no function
// answers to yet gives an unbuilt binding: it keeps the name, calls nothing and tests false, so the
// entity acts as if it lacked that hook, and the first insertion of an entity of that template logs
// the missing names once (script_names::report_unbuilt).
#pragma once

#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "all/components/reflect.h"

namespace zcore {
class Logger;
}

namespace script_names {

using AnyFn = void (*)();

// Registers `fn` of signature `sig` under `name`; the name's text lives as long as the
// program. A name already bound to another function keeps the first (logged).
const char* add(std::string_view name, std::type_index sig, AnyFn fn);
// The function registered under `name` with that signature, or nullptr.
AnyFn find(std::string_view name, std::type_index sig, const char** stored_name = nullptr);
// The registered name of a function, or nullptr.
const char* name_of(std::type_index sig, AnyFn fn);
// Every registered name, sorted.
std::vector<std::string> registered();

// Notes a name bound before any function of that signature is registered under it, and gives
// the stored text. A name registered with another signature is logged (a binding error).
const char* add_unbuilt(std::string_view name, std::type_index sig);
// Whether the name was bound unbuilt and no function of its signature has been registered
// under it since.
bool is_unbuilt(std::string_view name);
// How many names are unbuilt now (0 once every bound script exists).
int unbuilt_count();
// The unbuilt script names held anywhere in a record, walked through its reflection, sorted.
std::vector<std::string> unbuilt_in(refl::Cursor root);
// Logs, at most once per template name, which scripts the record binds that are not built
// yet. True when it logged.
bool report_unbuilt(std::string_view template_name, refl::Cursor root);

// The logger of the name registry ("script_names"), for tests that read its lines.
zcore::Logger& logger();

// The type name that the reflection of every script function binding carries.
inline constexpr char TYPE_NAME[] = "script function";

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
  // The function registered under the name, or an unbuilt binding that keeps the name.
  static ScriptFn named(std::string_view name) {
    ScriptFn s = find(name);
    if (!s) s.name_ = script_names::add_unbuilt(name, typeid(Ptr));
    return s;
  }

  explicit operator bool() const { return fn_ != nullptr; }
  // Bound by a name that no function answers to yet.
  bool unbuilt() const { return !fn_ && name_; }
  R operator()(A... a) const { return fn_(std::forward<A>(a)...); }
  Ptr get() const { return fn_; }
  // The registered name ("" for an unnamed binding).
  const char* name() const { return name_ ? name_ : ""; }

  friend bool operator==(const ScriptFn& a, const ScriptFn& b) {
    return a.fn_ == b.fn_ && (a.fn_ || std::string_view(a.name()) == b.name());
  }

 private:
  Ptr fn_ = nullptr;
  const char* name_ = nullptr;
};

namespace refl {

// Read as the registered name (nil when unbound; an unbuilt binding reads as its name);
// written from a registered or unbuilt name.
template <class R, class... A>
struct Ops<ScriptFn<R(A...)>> {
  using F = ScriptFn<R(A...)>;
  static TypeOps make() {
    return TypeOps{script_names::TYPE_NAME,
                   [](const void* o) {
                     const F* f = static_cast<const F*>(o);
                     if (!*f && !f->unbuilt()) return zcore::Value();
                     return zcore::Value(f->name());
                   },
                   [](void* o, const zcore::Value& v, std::string* e) {
                     F* f = static_cast<F*>(o);
                     if (v.is_nil()) {
                       *f = F();
                       return true;
                     }
                     if (!v.is_string()) return set_error(e, "script function name", v);
                     F found = script_names::is_unbuilt(v.as_string()) ? F::named(v.as_string())
                                                                       : F::find(v.as_string());
                     if (!found && !found.unbuilt()) {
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
