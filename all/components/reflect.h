// Reflection of records: field names to typed places, read and written as zcore::Value.
//
// Every component (and the Entity itself) is declared once as a list of fields,
//   #define POS_FIELDS(F) F(double, x, 0) F(double, y, 0)
//   struct Pos { POS_FIELDS(VH_MEMBER) VH_REFLECTED(Pos) };
// and its reflection table is made from the same list in a .cpp with VH_REFLECT(Pos, POS_FIELDS).
// A field is F(type, name, default...): the default is the member's brace initializer, so a
// type holding a comma needs an alias.
//
// A Cursor is a typed place (a pointer and the operations of its type). Property paths such as
// "render.sprites[1].name" walk cursors: names descend into records and maps, [n] into lists,
// numbered from 1 as everywhere the game shows positions. Data files, the editor, tweens named
// by text and the debug dumps go through here; no other code looks fields up by name.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/zcore/kept_string.h"
#include "lib/zcore/stamped_string.h"
#include "lib/zcore/value.h"

namespace refl {

struct TypeOps;

struct Cursor {
  void* ptr = nullptr;
  const TypeOps* ops = nullptr;
  explicit operator bool() const { return ptr != nullptr; }
  // The place as a T, or nullptr when it holds another type.
  template <class T>
  T* as() const;
};

struct TypeOps {
  const char* name;  // for messages
  zcore::Value (*get)(const void* obj);
  // Writes a value; false (with a reason) when the value does not fit the type.
  bool (*set)(void* obj, const zcore::Value& v, std::string* err);
  // Descent: by name into records and maps, by 1-based index into lists; null when the type
  // has no such parts.
  Cursor (*field)(void* obj, std::string_view name);
  Cursor (*index)(void* obj, int index1);
  // Names of the parts reachable by `field` (records and maps), for listings and dumps.
  std::vector<std::string> (*names)(const void* obj);
};

template <class T>
struct Ops;  // specialised per type, below and beside the types that need their own

template <class T>
const TypeOps* ops_of() {
  static const TypeOps ops = Ops<T>::make();
  return &ops;
}

template <class T>
Cursor cursor(T* p) {
  return Cursor{p, ops_of<T>()};
}

template <class T>
T* Cursor::as() const {
  return ops == ops_of<T>() ? static_cast<T*>(ptr) : nullptr;
}

// One field of a record. A member named after a C++ keyword carries a trailing underscore
// (`new_`), which its reflected name drops.
constexpr std::string_view field_name(std::string_view member) {
  return member.ends_with('_') ? member.substr(0, member.size() - 1) : member;
}

struct FieldDesc {
  std::string_view name;
  Cursor (*at)(void* obj);
};

struct RecordDesc {
  const char* name;
  std::span<const FieldDesc> fields;
  const FieldDesc* find(std::string_view field) const;
};

template <class T>
concept Reflected = requires {
  T::reflection();
};

// ---- walking paths --------------------------------------------------------------------------

// One step of a property path: a name, or a 1-based index.
struct PathStep {
  std::string name;
  int index = 0;  // > 0 for an index step
};
// "render.sprites[1].name" -> render, sprites, [1], name. Nullopt for a malformed path.
std::optional<std::vector<PathStep>> parse_path(std::string_view path);

// The place a path leads to from a root, or an empty cursor with the reason in `err`.
Cursor resolve(Cursor root, std::string_view path, std::string* err = nullptr);

// Reads and writes by path. Errors are reported through `err`.
std::optional<zcore::Value> get(Cursor root, std::string_view path, std::string* err = nullptr);
bool set(Cursor root, std::string_view path, const zcore::Value& v, std::string* err = nullptr);

// ---- helpers for the operations of the basic types ------------------------------------------

std::string describe_value(const zcore::Value& v);
bool set_error(std::string* err, const char* want, const zcore::Value& got);

template <class T>
TypeOps leaf_ops(const char* name, zcore::Value (*get)(const void*),
                 bool (*set)(void*, const zcore::Value&, std::string*)) {
  return TypeOps{name, get, set, nullptr, nullptr, nullptr};
}

// Records: a table of every field; writing a table sets the fields it names.
zcore::Value record_get(const RecordDesc& d, const void* obj);
bool record_set(const RecordDesc& d, void* obj, const zcore::Value& v, std::string* err);
Cursor record_field(const RecordDesc& d, void* obj, std::string_view name);
std::vector<std::string> record_names(const RecordDesc& d);

template <Reflected T>
struct Ops<T> {
  static TypeOps make() {
    return TypeOps{
        T::reflection().name,
        [](const void* o) { return record_get(T::reflection(), o); },
        [](void* o, const zcore::Value& v, std::string* e) {
          return record_set(T::reflection(), o, v, e);
        },
        [](void* o, std::string_view n) { return record_field(T::reflection(), o, n); },
        nullptr,
        [](const void*) { return record_names(T::reflection()); },
    };
  }
};

template <>
struct Ops<double> {
  static TypeOps make();
};
template <>
struct Ops<int> {
  static TypeOps make();
};
template <>
struct Ops<uint32_t> {
  static TypeOps make();
};
template <>
struct Ops<bool> {
  static TypeOps make();
};
template <>
struct Ops<std::string> {
  static TypeOps make();
};
template <>
struct Ops<zcore::StampedString> {
  static TypeOps make();
};
// An optional text: nil while unset.
template <>
struct Ops<zcore::KeptString> {
  static TypeOps make();
};
// A plain Value field keeps reference semantics (shared tables stay shared).
template <>
struct Ops<zcore::Value> {
  static TypeOps make();
};

template <class T>
struct Ops<std::optional<T>> {
  static TypeOps make() {
    return TypeOps{
        ops_of<T>()->name,
        [](const void* o) {
          auto* p = static_cast<const std::optional<T>*>(o);
          return p->has_value() ? ops_of<T>()->get(&**p) : zcore::Value();
        },
        [](void* o, const zcore::Value& v, std::string* e) {
          auto* p = static_cast<std::optional<T>*>(o);
          if (v.is_nil()) {
            p->reset();
            return true;
          }
          T tmp = p->has_value() ? **p : T{};
          if (!ops_of<T>()->set(&tmp, v, e)) return false;
          *p = std::move(tmp);
          return true;
        },
        [](void* o, std::string_view n) {
          auto* p = static_cast<std::optional<T>*>(o);
          const TypeOps* in = ops_of<T>();
          if (!p->has_value() || !in->field) return Cursor{};
          return in->field(&**p, n);
        },
        [](void* o, int i) {
          auto* p = static_cast<std::optional<T>*>(o);
          const TypeOps* in = ops_of<T>();
          if (!p->has_value() || !in->index) return Cursor{};
          return in->index(&**p, i);
        },
        [](const void* o) {
          auto* p = static_cast<const std::optional<T>*>(o);
          const TypeOps* in = ops_of<T>();
          if (!p->has_value() || !in->names) return std::vector<std::string>{};
          return in->names(&**p);
        },
    };
  }
};

template <class T>
struct Ops<std::vector<T>> {
  static TypeOps make() {
    return TypeOps{
        "list",
        [](const void* o) {
          auto* p = static_cast<const std::vector<T>*>(o);
          zcore::Value t = zcore::Value::table();
          for (const T& x : *p) t.push(ops_of<T>()->get(&x));
          return t;
        },
        [](void* o, const zcore::Value& v, std::string* e) {
          if (!v.is_table()) return set_error(e, "list", v);
          std::vector<T> out;
          const int n = v.length();
          out.resize(n);
          for (int i = 0; i < n; ++i) {
            if (!ops_of<T>()->set(&out[i], v[i + 1], e)) return false;
          }
          *static_cast<std::vector<T>*>(o) = std::move(out);
          return true;
        },
        nullptr,
        [](void* o, int i) {
          auto* p = static_cast<std::vector<T>*>(o);
          if (i < 1 || i > static_cast<int>(p->size())) return Cursor{};
          return cursor(&(*p)[i - 1]);
        },
        nullptr,
    };
  }
};

// The key types of the maps that records hold: a map with text keys is walked by name, one
// with whole-number keys by index.
template <class K>
struct MapKey;
template <>
struct MapKey<std::string> {
  static constexpr const char* kind = "text key";
  static bool fits(const zcore::Value& k) { return k.is_string(); }
  static std::string of(const zcore::Value& k) { return k.as_string(); }
};
template <>
struct MapKey<int> {
  static constexpr const char* kind = "whole-number key";
  static bool fits(const zcore::Value& k) { return k.is_integer(); }
  static int of(const zcore::Value& k) { return k.int_or(0); }
};

template <class K>
concept MapKeyType = requires {
  MapKey<K>::kind;
};

template <MapKeyType K, class T, class C>
struct Ops<std::map<K, T, C>> {
  using M = std::map<K, T, C>;
  static Cursor at(void* o, const K& k) {
    auto* p = static_cast<M*>(o);
    auto it = p->find(k);
    return it == p->end() ? Cursor{} : cursor(&it->second);
  }
  static TypeOps make() {
    TypeOps ops{
        "map",
        [](const void* o) {
          zcore::Value t = zcore::Value::table();
          for (const auto& [k, x] : *static_cast<const M*>(o)) t.set(k, ops_of<T>()->get(&x));
          return t;
        },
        // The whole map is replaced, and only when every entry fits.
        [](void* o, const zcore::Value& v, std::string* e) {
          if (!v.is_table()) return set_error(e, "map", v);
          M out;
          bool ok = true;
          v.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& x) {
            if (!ok) return;
            if (!MapKey<K>::fits(k)) {
              ok = set_error(e, MapKey<K>::kind, k);
              return;
            }
            ok = ops_of<T>()->set(&out[MapKey<K>::of(k)], x, e);
          });
          if (ok) *static_cast<M*>(o) = std::move(out);
          return ok;
        },
        nullptr,
        nullptr,
        nullptr,
    };
    if constexpr (std::is_same_v<K, std::string>) {
      ops.field = [](void* o, std::string_view n) { return at(o, std::string(n)); };
      ops.names = [](const void* o) {
        std::vector<std::string> out;
        for (const auto& kv : *static_cast<const M*>(o)) out.push_back(kv.first);
        return out;
      };
    } else {
      ops.index = [](void* o, int i) { return at(o, i); };
    }
    return ops;
  }
};

}  // namespace refl

// ---- declaring records ------------------------------------------------------------------------

#define VH_MEMBER(T, name, ...) T name{__VA_ARGS__};
#define VH_REFLECTED(S) static const ::refl::RecordDesc& reflection();

#define VH_REFL_FIELD(T, name, ...)                                            \
  ::refl::FieldDesc{::refl::field_name(#name), [](void* o) -> ::refl::Cursor { \
                      return ::refl::cursor(&static_cast<Self*>(o)->name);     \
                    }},

// Defines S::reflection() from the field list FIELDS (in a .cpp that sees S complete).
#define VH_REFLECT(S, FIELDS)                                          \
  const ::refl::RecordDesc& S::reflection() {                          \
    using Self = S;                                                    \
    static const ::refl::FieldDesc fields[] = {FIELDS(VH_REFL_FIELD)}; \
    static const ::refl::RecordDesc desc{#S, fields};                  \
    return desc;                                                       \
  }

// A record without fields.
#define VH_REFLECT_EMPTY(S)                       \
  const ::refl::RecordDesc& S::reflection() {     \
    static const ::refl::RecordDesc desc{#S, {}}; \
    return desc;                                  \
  }
