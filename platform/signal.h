// The signal bus: named events (a tower upgraded, a battle won) published by one module and
// handled by any number of others.
//
// Each signal is declared once, with its name and its argument types:
//   inline constexpr signals::Signal<int /*gate*/, bool /*forced*/> SGN_GATE_OPENED{"gate-opened"};
//   signals::Handle h = signals::register_handler(SGN_GATE_OPENED, [](int gate, bool forced) {});
//   signals::emit(SGN_GATE_OPENED, 2, true);
//   signals::remove(h);
//
// Screens keep their handlers in a HandlerTable, register it in init and remove it in destroy:
//   signal_handlers = {{SGN_GAME_VICTORY, [this](Store* store) { ... }},
//                      {SGN_NEXT_WAVE_SENT, [this] { ... }}};
//   signal_handlers.register_all();   // again while registered: nothing more happens
//   signal_handlers.remove_all();
//
// What compiles:
// - emit takes exactly the declared arguments, each convertible to its declared type; a bool
//   only from a bool, a number only from a number, and no pointer but a C string where a
//   value goes.
// - A handler takes the declared arguments in order, or only the leading ones, or none. Each
//   parameter has the declared type, by value or by const reference. A generic handler is
//   called with as many of the leading arguments as it accepts.
// - Argument types: bool, numbers, std::string and zcore::Value travel as values; anything
//   else (an entity pointer, the store) travels beside the values as an object of exactly the
//   declared type, its place among the values holding nil.
//
// Where a name comes from data or the console, the untyped path takes it as text:
// emit_by_name builds the arguments from what it is given, register_by_name takes a handler of
// `const signals::Args&` (or of nothing). A typed handler hears such an emit too: a missing or
// mistyped value reads as the type's empty value, an object not emitted as the declared type
// as an empty one.
//
// emit calls the handlers of the signal synchronously, in registration order. A handler
// removed during an emit is not called afterwards in that emit; one registered during an emit
// is first called by the next emit. A handler that throws is logged and the others still run.
// Emitting a signal nobody listens to costs one lookup and no allocation.
// Main thread only.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/zcore/value.h"

namespace signals {

class Args {
 public:
  Args() = default;
  Args(std::vector<zcore::Value> values) : values_(std::move(values)) {}
  Args(std::initializer_list<zcore::Value> values) : values_(values) {}

  // The values, objects' places holding nil.
  const std::vector<zcore::Value>& values() const { return values_; }
  operator const std::vector<zcore::Value>&() const { return values_; }
  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  // The value at a 0-based position; nil past the end.
  const zcore::Value& value(size_t i) const;
  const zcore::Value& operator[](size_t i) const { return value(i); }
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }

  // The object at a position when it was emitted as exactly T, else nullptr.
  template <typename T>
  const T* object(size_t i) const {
    for (const auto& [at, obj] : objects_) {
      if (at == i) return std::any_cast<T>(&obj);
    }
    return nullptr;
  }

  void push(zcore::Value v) { values_.push_back(std::move(v)); }
  template <typename T>
  void emplace(T&& v) {
    values_.emplace_back(std::forward<T>(v));
  }
  template <typename T>
  void push_object(T obj) {
    objects_.emplace_back(values_.size(), std::any(std::move(obj)));
    values_.emplace_back();
  }

 private:
  std::vector<zcore::Value> values_;
  std::vector<std::pair<size_t, std::any>> objects_;
};

using Handler = std::function<void(const Args&)>;

// One registration; stays harmless after removal.
struct Handle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(Handle, Handle) = default;
};

// A signal's declaration: its name, and the types of its arguments in order.
template <typename... A>
struct Signal {
  static_assert((std::is_same_v<A, std::remove_cvref_t<A>> && ...),
                "declare argument types without const or references");
  static_assert(((!std::is_same_v<A, const char*> && !std::is_same_v<A, std::string_view>)&&...),
                "text arguments are declared as std::string");
  constexpr explicit Signal(std::string_view n) : name(n) {}
  std::string_view name;
};

namespace detail {

template <typename T>
inline constexpr bool is_value_arg_v =
    std::is_same_v<T, zcore::Value> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*> ||
    std::is_same_v<T, char*> || std::is_same_v<T, std::nullptr_t> ||
    std::is_same_v<T, zcore::TablePtr>;

template <typename A>
void push_arg(Args& args, A&& a) {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, bool>) {
    args.emplace(static_cast<bool>(a));
  } else if constexpr (std::is_arithmetic_v<D>) {
    args.emplace(static_cast<double>(a));
  } else if constexpr (is_value_arg_v<D>) {
    args.emplace(std::forward<A>(a));
  } else {
    // Pointers land here too: a raw pointer would otherwise turn into a boolean value.
    args.push_object<D>(std::forward<A>(a));
  }
}

template <typename D>
D arg_as(const Args& a, size_t i) {
  if constexpr (std::is_same_v<D, zcore::Value>) {
    return a.value(i);
  } else if constexpr (std::is_same_v<D, bool>) {
    return a.value(i).truthy();
  } else if constexpr (std::is_integral_v<D>) {
    double d = a.value(i).number_or(0);
    if (!(d >= static_cast<double>(std::numeric_limits<D>::lowest()) &&
          d <= static_cast<double>(std::numeric_limits<D>::max()))) {
      return D{};
    }
    return static_cast<D>(d);
  } else if constexpr (std::is_floating_point_v<D>) {
    return static_cast<D>(a.value(i).number_or(0));
  } else if constexpr (std::is_same_v<D, std::string>) {
    return a.value(i).string_or("");
  } else {
    const D* p = a.object<D>(i);
    return p ? *p : D{};
  }
}

template <typename... P>
struct TypeList {};

// The parameter list of a handler whose call operator is not a template.
template <typename F>
struct Params {
  static constexpr bool known = false;
};
template <typename F>
requires requires {
  &F::operator();
}
struct Params<F> : Params<decltype(&F::operator())> {};
template <typename R, typename C, typename... P>
struct Params<R (C::*)(P...) const> {
  static constexpr bool known = true;
  using list = TypeList<P...>;
};
template <typename R, typename C, typename... P>
struct Params<R (C::*)(P...)> : Params<R (C::*)(P...) const> {};
template <typename R, typename C, typename... P>
struct Params<R (C::*)(P...) const noexcept> : Params<R (C::*)(P...) const> {};
template <typename R, typename C, typename... P>
struct Params<R (C::*)(P...) noexcept> : Params<R (C::*)(P...) const> {};
template <typename R, typename... P>
struct Params<R (*)(P...)> {
  static constexpr bool known = true;
  using list = TypeList<P...>;
};
template <typename R, typename... P>
struct Params<R (*)(P...) noexcept> : Params<R (*)(P...)> {};

template <size_t I, typename... A>
using nth_t = std::tuple_element_t<I, std::tuple<A...>>;

// A parameter for a declared argument: the type itself, by value or by const reference.
template <typename P, typename A>
inline constexpr bool param_fits_v =
    std::is_same_v<std::remove_cvref_t<P>, A>&& std::is_convertible_v<const A&, P>;

template <typename... A, typename... P>
constexpr bool params_fit(TypeList<P...>) {
  if constexpr (sizeof...(P) > sizeof...(A)) {
    return false;
  } else {
    return []<size_t... I>(std::index_sequence<I...>) {
      return (param_fits_v<P, nth_t<I, A...>> && ...);
    }
    (std::index_sequence_for<P...>{});
  }
}

template <typename F, typename... A, size_t... I>
constexpr bool invocable_with_first(std::index_sequence<I...>) {
  return std::is_invocable_v<F&, const nth_t<I, A...>&...>;
}

// How many leading arguments the handler takes, or -1 when it fits none of the forms.
template <typename F, typename... A>
constexpr int handler_arity() {
  using P = Params<F>;
  if constexpr (P::known) {
    if constexpr (params_fit<A...>(typename P::list{})) {
      return [](auto l) {
        return []<typename... Q>(TypeList<Q...>) { return static_cast<int>(sizeof...(Q)); }(l);
      }(typename P::list{});
    } else {
      return -1;
    }
  } else {
    int k = -1;
    [&]<size_t... N>(std::index_sequence<N...>) {
      ((invocable_with_first<F, A...>(std::make_index_sequence<N>{}) ? (k = int(N)) : 0), ...);
    }
    (std::make_index_sequence<sizeof...(A) + 1>{});
    return k;
  }
}

// An argument given to emit for a declared type.
template <typename U, typename A>
inline constexpr bool arg_fits_v = [] {
  using D = std::remove_cvref_t<U>;
  if constexpr (!std::is_convertible_v<U, A>) {
    return false;
  } else if constexpr (std::is_same_v<A, bool> || std::is_same_v<D, bool>) {
    return std::is_same_v<A, D>;
  } else if constexpr (std::is_arithmetic_v<A>) {
    return std::is_arithmetic_v<D>;
  } else if constexpr (std::is_same_v<A, zcore::Value> || std::is_same_v<A, std::string>) {
    return !std::is_pointer_v<std::decay_t<U>> || std::is_same_v<std::decay_t<U>, const char*> ||
           std::is_same_v<std::decay_t<U>, char*>;
  } else {
    return true;
  }
}();

template <typename Sig>
struct SignalArgs;
template <typename... A>
struct SignalArgs<Signal<A...>> {
  template <typename F>
  static constexpr bool handler = handler_arity<std::decay_t<F>, A...>() >= 0;
  template <typename... U>
  static constexpr bool emittable = [] {
    if constexpr (sizeof...(U) != sizeof...(A)) {
      return false;
    } else {
      return (arg_fits_v<U, A> && ...);
    }
  }();
};

template <typename... A, typename F>
Handler typed_handler(F fn) {
  constexpr int k = handler_arity<F, A...>();
  return [fn = std::move(fn)](const Args& a) mutable {
    [&]<size_t... I>(std::index_sequence<I...>) {
      fn(arg_as<nth_t<I, A...>>(a, I)...);
    }
    (std::make_index_sequence<static_cast<size_t>(k)>{});
  };
}

struct Slot;
// The slot of a signal that has a live handler, or nullptr.
Slot* live_slot(std::string_view name);
void dispatch(std::string_view name, Slot& slot, const Args& args);
Handle add(std::string_view name, Handler fn);

}  // namespace detail

// Whether `F` can handle the declared signal `Sig`, and whether it can be emitted with `U...`.
template <typename Sig, typename F>
inline constexpr bool is_handler_v =
    detail::SignalArgs<std::remove_cvref_t<Sig>>::template handler<F>;
template <typename Sig, typename... U>
inline constexpr bool is_emittable_v =
    detail::SignalArgs<std::remove_cvref_t<Sig>>::template emittable<U...>;

// A handler that calls a member function of `obj`, with that function's parameters.
template <typename C, typename R, typename... P>
auto method(C* obj, R (C::*fn)(P...)) {
  return [obj, fn](P... p) { (obj->*fn)(std::forward<P>(p)...); };
}

template <typename... A, typename F>
requires is_handler_v<Signal<A...>, F> Handle register_handler(const Signal<A...>& sig, F fn) {
  return detail::add(sig.name, detail::typed_handler<A...>(std::move(fn)));
}

template <typename... A, typename... U>
requires is_emittable_v<Signal<A...>, U...>
void emit(const Signal<A...>& sig, U&&... u) {
  detail::Slot* slot = detail::live_slot(sig.name);
  if (!slot) return;
  Args args;
  (detail::push_arg(args, static_cast<A>(std::forward<U>(u))), ...);
  detail::dispatch(sig.name, *slot, args);
}

// Returns true when the handler was registered.
bool remove(Handle h);
// True while the registration is on the bus.
bool registered(Handle h);

// The untyped path, for names that come from data or the console.
template <typename F>
requires(std::is_invocable_v<F&, const Args&> || std::is_invocable_v<F&>) Handle
    register_by_name(std::string_view name, F fn) {
  if constexpr (std::is_invocable_v<F&, const Args&>) {
    return detail::add(name, Handler(std::move(fn)));
  } else {
    return detail::add(name, [fn = std::move(fn)](const Args&) mutable { fn(); });
  }
}
template <typename... U>
void emit_by_name(std::string_view name, U&&... u) {
  detail::Slot* slot = detail::live_slot(name);
  if (!slot) return;
  Args args;
  (detail::push_arg(args, std::forward<U>(u)), ...);
  detail::dispatch(name, *slot, args);
}
// Arguments built beforehand, each value or object as emit_by_name would pass it.
template <typename... U>
Args make_args(U&&... u) {
  Args args;
  (detail::push_arg(args, std::forward<U>(u)), ...);
  return args;
}
// Emits arguments built beforehand.
void emit_args(std::string_view name, const Args& args);

bool has_handlers(std::string_view name);
size_t handler_count(std::string_view name);
template <typename... A>
bool has_handlers(const Signal<A...>& sig) {
  return has_handlers(sig.name);
}
template <typename... A>
size_t handler_count(const Signal<A...>& sig) {
  return handler_count(sig.name);
}

// Removes every handler (tests).
void clear();

// A group of handlers, one per signal, registered and removed together. Removed when it is
// destroyed, so no handler outlives the object that owns its table.
class HandlerTable {
 public:
  struct Entry {
    template <typename... A, typename F>
    requires is_handler_v<Signal<A...>, F> Entry(const Signal<A...>& sig, F fn)
        : name(sig.name), handler(detail::typed_handler<A...>(std::move(fn))) {}
    std::string_view name;
    Handler handler;
  };

  HandlerTable() = default;
  HandlerTable(std::initializer_list<Entry> entries);
  HandlerTable& operator=(std::initializer_list<Entry> entries);
  HandlerTable(HandlerTable&& o) noexcept;
  HandlerTable& operator=(HandlerTable&& o) noexcept;
  HandlerTable(const HandlerTable&) = delete;
  HandlerTable& operator=(const HandlerTable&) = delete;
  ~HandlerTable();

  // Sets the handler of a signal, replacing an earlier one (also on the bus when the table
  // is registered).
  template <typename... A, typename F>
  requires is_handler_v<Signal<A...>, F>
  void set(const Signal<A...>& sig, F fn) {
    set_handler(sig.name, detail::typed_handler<A...>(std::move(fn)));
  }
  // Registers the entries that are not registered yet.
  void register_all();
  // Removes every registered entry; the table keeps its handlers for a later register_all.
  void remove_all();
  bool registered() const;
  size_t size() const { return items_.size(); }
  template <typename... A>
  bool contains(const Signal<A...>& sig) const {
    return contains(sig.name);
  }

 private:
  struct Item {
    std::string name;
    Handler handler;
    Handle handle;
  };
  bool contains(std::string_view name) const;
  void set_handler(std::string_view name, Handler fn);
  std::vector<Item> items_;
};

}  // namespace signals
