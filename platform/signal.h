// The signal bus: named events ("tower-upgraded", "game-victory") published by one module and
// handled by any number of others.
//
//   signals::Handle h = signals::register_handler("slot-saved", [](int idx, bool sync) { ... });
//   signals::emit("slot-saved", 2, true);
//   signals::remove(h);
//
// Screens keep their handlers in a HandlerTable, register it in init and remove it in destroy:
//   signal_handlers = {{"game-victory", [this](const signals::Args& a) { ... }},
//                      {"next-wave-sent", [this] { ... }}};
//   signal_handlers.register_all();   // again while registered: nothing more happens
//   signal_handlers.remove_all();
//
// A handler takes the arguments as a whole (`const signals::Args&`, which also reads as a
// `const std::vector<zcore::Value>&`), nothing, or typed parameters (numbers, bool,
// std::string, zcore::Value, or an object type such as an entity pointer); a missing or
// mistyped argument gives the type's empty value.
//
// Arguments that are not values (entities, views) travel beside the values, exactly typed:
// a handler reads them back as the type they were emitted as, and their place among the
// values holds nil.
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

template <typename T>
struct CallableTraits : CallableTraits<decltype(&T::operator())> {};
template <typename R, typename C, typename... P>
struct CallableTraits<R (C::*)(P...) const> {
  using params = TypeList<P...>;
};
template <typename R, typename C, typename... P>
struct CallableTraits<R (C::*)(P...)> {
  using params = TypeList<P...>;
};
template <typename R, typename... P>
struct CallableTraits<R (*)(P...)> {
  using params = TypeList<P...>;
};

template <typename F, typename... P>
Handler typed_handler(F fn, TypeList<P...>) {
  return [fn = std::move(fn)](const Args& a) mutable {
    [&]<size_t... I>(std::index_sequence<I...>) {
      fn(arg_as<std::decay_t<P>>(a, I)...);
    }
    (std::index_sequence_for<P...>{});
  };
}

struct Slot;
// The slot of a signal that has a live handler, or nullptr.
Slot* live_slot(std::string_view name);
void dispatch(std::string_view name, Slot& slot, const Args& args);
Handle add(std::string_view name, Handler fn);

}  // namespace detail

// Turns any accepted handler form into a Handler.
template <typename F>
Handler make_handler(F fn) {
  if constexpr (std::is_invocable_v<F&, const Args&>) {
    return Handler(std::move(fn));
  } else if constexpr (std::is_invocable_v<F&>) {
    return [fn = std::move(fn)](const Args&) mutable { fn(); };
  } else {
    using Params = typename detail::CallableTraits<std::decay_t<F>>::params;
    return detail::typed_handler(std::move(fn), Params{});
  }
}

template <typename F>
Handle register_handler(std::string_view name, F fn) {
  return detail::add(name, make_handler(std::move(fn)));
}

// Returns true when the handler was registered.
bool remove(Handle h);
// True while the registration is on the bus.
bool registered(Handle h);

template <typename... A>
void emit(std::string_view name, A&&... a) {
  detail::Slot* slot = detail::live_slot(name);
  if (!slot) return;
  Args args;
  (detail::push_arg(args, std::forward<A>(a)), ...);
  detail::dispatch(name, *slot, args);
}

// Emits arguments built beforehand.
void emit_args(std::string_view name, const Args& args);

bool has_handlers(std::string_view name);
size_t handler_count(std::string_view name);

// Removes every handler (tests).
void clear();

// A group of handlers, one per signal, registered and removed together. Removed when it is
// destroyed, so no handler outlives the object that owns its table.
class HandlerTable {
 public:
  struct Entry {
    template <typename F>
    Entry(std::string n, F fn) : name(std::move(n)), handler(make_handler(std::move(fn))) {}
    std::string name;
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
  template <typename F>
  void set(std::string name, F fn) {
    set_handler(std::move(name), make_handler(std::move(fn)));
  }
  // Registers the entries that are not registered yet.
  void register_all();
  // Removes every registered entry; the table keeps its handlers for a later register_all.
  void remove_all();
  bool registered() const;
  size_t size() const { return items_.size(); }
  bool contains(std::string_view name) const;

 private:
  struct Item {
    std::string name;
    Handler handler;
    Handle handle;
  };
  void set_handler(std::string name, Handler fn);
  std::vector<Item> items_;
};

}  // namespace signals
