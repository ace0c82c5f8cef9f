// Table extensions over zcore::Value, and typed helpers for the std containers C++ code uses.
//
// Visit order is the table's walk order: the list in index order, then the other keys in key
// order (numbers, texts, booleans, tables). Equality is the scripting language's: numbers by
// value, texts by content, tables by identity. An entry passes a filter when the filter says
// true. Functions that take a table treat any other value as an empty table; functions that
// give "nothing" give nil (or nullopt).
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "lib/zcore/random.h"
#include "lib/zcore/value.h"

namespace zcore {

using EntryFilter = std::function<bool(const Value& key, const Value& value)>;

// A new list of all keys of `t`.
Value table_keys(const Value& t);
// The first key whose value equals `o`; nil when there is none.
Value table_keyforobject(const Value& t, const Value& o);
// Whether some value of `t` equals `o`.
bool table_contains(const Value& t, const Value& o);
// A new table with the same keys and values (nested tables shared).
Value table_clone(const Value& t);
// A value that is not a table is returned itself; a table gives a new table whose values are
// deep clones (keys are not cloned). A table reached twice becomes two copies; a table that
// contains itself is copied once per path down to the repeat, where the copy refers back to
// the copy being made (a warning is logged), so the clone always ends.
Value deepclone(const Value& t);
inline Value table_deepclone(const Value& t) {
  return deepclone(t);
}
// Every entry of `t2` written over the target: `t1`, or a shallow clone of it when `make_new`.
// Returns the target.
Value table_merge(const Value& t1, const Value& t2, bool make_new = false);
// `t2` merged into the target (`t1`, or a deep clone of it when `make_new`) recursively: a
// table of `t2` whose key holds a table in the target is merged into that table; any other
// value replaces the target's value (without `make_new` a table of `t2` is then shared). With
// `make_new` every value of `t2` is deep-cloned first. Returns the target.
Value table_deepmerge(const Value& t1, const Value& t2, bool make_new = false);
// The elements of `t2`'s list up to its first gap added after the target's list; the target
// is `t1` or a shallow clone of it when `make_new`. Returns the target.
Value table_append(const Value& t1, const Value& t2, bool make_new = false);
// A new list of `t`'s list in reverse order (each element deep-cloned when `deep`).
Value table_reverse(const Value& t, bool deep = false);
// The number of entries, or of those that pass `filter`.
int table_count(const Value& t, const EntryFilter& filter = nullptr);
// The first key whose entry passes `filter`; nil when none does.
Value table_find(const Value& t, const EntryFilter& filter);
// The first key whose value equals `o`; nil when none does.
Value table_find(const Value& t, const Value& o);
// A new list of the values that pass `filter`.
Value table_filter(const Value& t, const EntryFilter& filter);
// A new table: `m` gives a pair for each entry; when the second is not nil the result gets
// first -> second, otherwise the first is appended to the result's list.
Value table_map(
    const Value& t,
    const std::function<std::pair<Value, Value>(const Value& key, const Value& value)>& m);
// Starts from 0 and replaces the running value by fn(value, running) for each value.
Value table_reduce(const Value& t,
                   const std::function<Value(const Value& value, const Value& running)>& fn);
// The key and value of the greatest (least) value; the first among equals; nullopt for an
// empty table. Numbers compare with numbers and texts with texts; a value that cannot be
// compared with the best so far is passed over.
std::optional<std::pair<Value, Value>> table_maxv(const Value& t);
std::optional<std::pair<Value, Value>> table_minv(const Value& t);
// A new list of the elements `from` to `to` of `t`'s list (1-based). `from` defaults to 1 and
// `to` to the length; a negative `to` counts from the end, one above the length is cut; a
// `from` outside 1..length, or `to` < `from`, gives an empty list.
Value table_slice(const Value& t, std::optional<int> from = std::nullopt,
                  std::optional<int> to = std::nullopt);
// Removes the first element of `t`'s list equal to `o`, moving the later ones down.
void table_removeobject(const Value& t, const Value& o);
// A uniformly chosen element of `t`'s list and its index; nullopt for an empty list.
std::optional<std::pair<Value, int>> table_random(const Value& t);
// A new list of `t`'s list in uniformly random order; nil for an empty list.
Value table_random_order(const Value& t);

// A list of the given values.
Value table_from(const std::vector<Value>& items);
// The elements of `t`'s list up to its length (nil holes included).
std::vector<Value> list_values(const Value& t);

// ---------------------------------------------------------------------------------------------
// Typed helpers for std containers.

template <typename T, typename U>
bool contains(const std::vector<T>& v, const U& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

template <typename K, typename V, typename C>
std::vector<K> keys(const std::map<K, V, C>& m) {
  std::vector<K> out;
  out.reserve(m.size());
  for (const auto& kv : m) out.push_back(kv.first);
  return out;
}

template <typename T, typename F>
std::vector<T> filter(const std::vector<T>& v, F&& pass) {
  std::vector<T> out;
  for (const T& x : v) {
    if (pass(x)) out.push_back(x);
  }
  return out;
}

// Removes the first element equal to `x`; true when one was removed.
template <typename T, typename U>
bool remove_object(std::vector<T>& v, const U& x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

// Elements `from` to `to` (1-based, the rules of table_slice).
template <typename T>
std::vector<T> slice(const std::vector<T>& v, std::optional<int> from = std::nullopt,
                     std::optional<int> to = std::nullopt) {
  int n = static_cast<int>(v.size());
  int f = from.value_or(1), t = to.value_or(n);
  if (t < 0) t = n + t + 1;
  if (t > n) t = n;
  if (f < 1 || f > n || t < f) return {};
  return std::vector<T>(v.begin() + (f - 1), v.begin() + t);
}

// A uniformly chosen element, drawn from the game's random generator; nullptr when empty.
template <typename T>
const T* random_element(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  return &v[static_cast<size_t>(random(static_cast<int>(v.size())) - 1)];
}

// The elements in uniformly random order, drawn as table_random_order draws them.
template <typename T>
std::vector<T> random_order(std::vector<T> v) {
  std::vector<T> out;
  out.reserve(v.size());
  while (!v.empty()) {
    size_t i = static_cast<size_t>(random(static_cast<int>(v.size())) - 1);
    out.push_back(std::move(v[i]));
    v.erase(v.begin() + static_cast<long>(i));
  }
  return out;
}

}  // namespace zcore
