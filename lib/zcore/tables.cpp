/*
 * Copies, merges, searches and reorders script tables held in Value handles. Functions that care
 * about keys go through `each`, which walks a snapshot of the keys and stops when the callback
 * returns false; list functions instead count from 1 to the table's length. A Value refers to its
 * table rather than holding it, so writing through a `const Value&` changes the table the caller
 * sees. The merge and append functions therefore write into `t1` itself unless `make_new` is set
 * or `t1` is not a table.
 */
#include "lib/zcore/tables.h"

#include <set>
#include <unordered_map>

#include "lib/zcore/log.h"

namespace zcore {

namespace {

Logger& tlog() {
  static Logger& l = log::root().child("table");
  return l;
}

// Walks a table's entries over a snapshot of its keys, so the callback may change the table.
template <typename F>
void each(const Value& t, F&& fn) {
  if (!t.is_table()) return;
  const Table& tab = *t.as_table();
  for (const Value& k : tab.keys()) {
    const Value& v = tab.get(k);
    // A key from the snapshot whose entry the callback has since removed reads as nil and is
    // passed over; keys added during the walk are not visited.
    if (!v.is_nil()) {
      if (!fn(k, v)) return;
    }
  }
}

// Depth-first copy. `in_progress` maps each source table on the current path to its unfinished
// copy, which is how a cycle is noticed and closed.
Value clone_rec(const Value& v, std::unordered_map<const Table*, Value>& in_progress) {
  if (!v.is_table()) return v;
  const Table* src = v.as_table().get();
  auto it = in_progress.find(src);
  if (it != in_progress.end()) {
    tlog().warning("deepclone: a table contains itself; the copy refers back to its own copy");
    return it->second;
  }
  Value out = Value::table();
  // Must be entered before the children are cloned, or a table that contains itself would recurse
  // without end. The map's Value and `out` refer to the same new table, so later entries show up
  // in both.
  in_progress.emplace(src, out);
  for (const Value& k : src->keys()) out.set(k, clone_rec(src->get(k), in_progress));
  // Leaving the path: a table shared by two siblings is not a cycle, so the second visit makes its
  // own copy without a warning.
  in_progress.erase(src);
  return out;
}

// Merges in place, descending only where both sides hold a table under the same key. `in_progress`
// holds the target and source pairs on the current path.
void deepmerge_rec(const Value& target, const Value& src, bool make_new,
                   std::set<std::pair<const Table*, const Table*>>& in_progress) {
  if (!target.is_table() || !src.is_table()) return;
  auto pair = std::make_pair(target.as_table().get(), src.as_table().get());
  // Merging a table into itself would change nothing, and a pair already being merged higher up
  // means both sides are cyclic; going on would not end.
  if (pair.first == pair.second || !in_progress.insert(pair).second) return;
  each(src, [&](const Value& k, const Value& v0) {
    Value v = make_new ? deepclone(v0) : v0;
    const Value& mine = target.get(k);
    if (v.is_table() && mine.is_table()) {
      // Passes false because with `make_new` the whole of `v` was cloned just above, so its nested
      // tables can be shared with the target without another copy.
      deepmerge_rec(mine, v, false, in_progress);
    } else {
      target.set(k, v);
    }
    return true;
  });
  in_progress.erase(pair);
}

// Lua's < for the values it can compare.
bool less(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) return a.as_number() < b.as_number();
  if (a.is_string() && b.is_string()) return a.as_string() < b.as_string();
  return false;
}
bool comparable(const Value& a, const Value& b) {
  return (a.is_number() && b.is_number()) || (a.is_string() && b.is_string());
}

// The first entry is taken whatever its type and decides what later values can be compared with:
// {3, "a", 7} has the maximum 7, but {"a", 3, 7} keeps "a". The strict comparison keeps the first
// among equals.
std::optional<std::pair<Value, Value>> best(const Value& t, bool want_max) {
  std::optional<std::pair<Value, Value>> out;
  each(t, [&](const Value& k, const Value& v) {
    if (!out) {
      out.emplace(k, v);
    } else if (comparable(v, out->second) &&
               (want_max ? less(out->second, v) : less(v, out->second))) {
      out.emplace(k, v);
    }
    return true;
  });
  return out;
}

}  // namespace

Value table_keys(const Value& t) {
  Value out = Value::table();
  each(t, [&](const Value& k, const Value&) {
    out.push(k);
    return true;
  });
  return out;
}

// A nil `o` finds nothing, since the walk passes over nil values.
Value table_keyforobject(const Value& t, const Value& o) {
  Value found;
  each(t, [&](const Value& k, const Value& v) {
    if (v == o) {
      found = k;
      return false;
    }
    return true;
  });
  return found;
}

bool table_contains(const Value& t, const Value& o) {
  return !table_keyforobject(t, o).is_nil();
}

Value table_clone(const Value& t) {
  Value out = Value::table();
  each(t, [&](const Value& k, const Value& v) {
    out.set(k, v);
    return true;
  });
  return out;
}

Value deepclone(const Value& t) {
  std::unordered_map<const Table*, Value> in_progress;
  return clone_rec(t, in_progress);
}

Value table_merge(const Value& t1, const Value& t2, bool make_new) {
  // For a `t1` that is not a table, table_clone gives an empty table, so there is always one to
  // write into.
  Value target = make_new || !t1.is_table() ? table_clone(t1) : t1;
  each(t2, [&](const Value& k, const Value& v) {
    target.set(k, v);
    return true;
  });
  return target;
}

Value table_deepmerge(const Value& t1, const Value& t2, bool make_new) {
  Value target = make_new || !t1.is_table() ? deepclone(t1) : t1;
  // deepclone hands back a value that is not a table unchanged, so unlike in table_merge the empty
  // table has to be made here.
  if (!target.is_table()) target = Value::table();
  std::set<std::pair<const Table*, const Table*>> in_progress;
  deepmerge_rec(target, t2, make_new, in_progress);
  return target;
}

Value table_append(const Value& t1, const Value& t2, bool make_new) {
  Value target = make_new || !t1.is_table() ? table_clone(t1) : t1;
  // The elements are gathered before any is added, so appending a list to itself doubles it
  // instead of chasing its own growing end.
  std::vector<Value> items;
  for (int i = 1;; ++i) {
    const Value& v = t2.get(i);
    if (v.is_nil()) break;
    items.push_back(v);
  }
  for (Value& v : items) target.push(std::move(v));
  return target;
}

Value table_reverse(const Value& t, bool deep) {
  Value out = Value::table();
  // With length 3, element 3 goes to index 1, element 2 to 2 and element 1 to 3.
  for (int i = t.length(); i >= 1; --i) out.set(t.length() - i + 1, deep ? deepclone(t[i]) : t[i]);
  return out;
}

int table_count(const Value& t, const EntryFilter& filter) {
  int n = 0;
  each(t, [&](const Value& k, const Value& v) {
    if (!filter || filter(k, v)) ++n;
    return true;
  });
  return n;
}

Value table_find(const Value& t, const EntryFilter& filter) {
  Value found;
  each(t, [&](const Value& k, const Value& v) {
    if (filter(k, v)) {
      found = k;
      return false;
    }
    return true;
  });
  return found;
}

Value table_find(const Value& t, const Value& o) {
  return table_keyforobject(t, o);
}

Value table_filter(const Value& t, const EntryFilter& filter) {
  Value out = Value::table();
  each(t, [&](const Value& k, const Value& v) {
    if (filter(k, v)) out.push(v);
    return true;
  });
  return out;
}

Value table_map(const Value& t,
                const std::function<std::pair<Value, Value>(const Value&, const Value&)>& m) {
  Value out = Value::table();
  each(t, [&](const Value& k, const Value& v) {
    auto [a, b] = m(k, v);
    // A pair ("x", 5) sets out["x"] = 5, while ("x", nil) appends "x" to the list.
    if (!b.is_nil()) {
      out.set(a, b);
    } else {
      out.push(a);
    }
    return true;
  });
  return out;
}

Value table_reduce(const Value& t, const std::function<Value(const Value&, const Value&)>& fn) {
  // The start value is the number 0: summing 2 and 3 runs fn(2, 0) = 2, then fn(3, 2) = 5, while a
  // product would stay 0.
  Value running = 0;
  each(t, [&](const Value&, const Value& v) {
    running = fn(v, running);
    return true;
  });
  return running;
}

std::optional<std::pair<Value, Value>> table_maxv(const Value& t) {
  return best(t, true);
}
std::optional<std::pair<Value, Value>> table_minv(const Value& t) {
  return best(t, false);
}

Value table_slice(const Value& t, std::optional<int> from, std::optional<int> to) {
  Value out = Value::table();
  int n = t.length();
  int f = from.value_or(1), e = to.value_or(n);
  // With 5 elements, -1 becomes 5 and -2 becomes 4, so a slice from 2 to -2 holds elements 2 to 4.
  // A value still below `f` after this leaves the loop below with nothing to do.
  if (e < 0) e = n + e + 1;
  if (e > n) e = n;
  if (f < 1 || f > n) return out;
  for (int i = f; i <= e; ++i) out.set(i - f + 1, t[i]);
  return out;
}

void table_removeobject(const Value& t, const Value& o) {
  int n = t.length();
  for (int i = 1; i <= n; ++i) {
    if (t[i] == o) {
      // Closes the gap and then clears the old last place: removing b from {a, b, c} writes c to
      // index 2 and nil to index 3.
      for (int j = i; j < n; ++j) t.set(j, t[j + 1]);
      t.set(n, Value());
      return;
    }
  }
}

std::optional<std::pair<Value, int>> table_random(const Value& t) {
  int n = t.length();
  if (n < 1) return std::nullopt;
  int i = random(n);
  return std::make_pair(t[i], i);
}

Value table_random_order(const Value& t) {
  int n = t.length();
  if (n < 1) return Value();
  std::vector<Value> rest = list_values(t);
  Value out = Value::table();
  for (int k = 0; k < n; ++k) {
    // The draw is used as a 1-based index, hence the minus 1 for the vector. Erasing the chosen
    // element makes each one appear exactly once, at a cost that grows with the square of the
    // length.
    size_t i = static_cast<size_t>(random(static_cast<int>(rest.size())) - 1);
    out.set(k + 1, rest[i]);
    rest.erase(rest.begin() + static_cast<long>(i));
  }
  return out;
}

Value table_from(const std::vector<Value>& items) {
  Value out = Value::table();
  for (size_t i = 0; i < items.size(); ++i) out.set(static_cast<int>(i) + 1, items[i]);
  return out;
}

std::vector<Value> list_values(const Value& t) {
  std::vector<Value> out;
  int n = t.length();
  out.reserve(static_cast<size_t>(n > 0 ? n : 0));
  for (int i = 1; i <= n; ++i) out.push_back(t[i]);
  return out;
}

}  // namespace zcore
