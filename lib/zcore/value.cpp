/*
 * Implements the dynamic value and the table behind it, whose entries are split between an array
 * part for keys from 1 and an ordered map for the rest. Reads and writes on a Value pass to its
 * table, which picks the part by turning the key into a slot. Writes keep two rules that length
 * and lookup depend on: the array part never ends in nil, and the map never holds a nil value or
 * the key just past the array. The deep walks at the end remember the tables they have met, so
 * cycles end.
 */
#include "lib/zcore/value.h"

#include <atomic>
#include <cmath>
#include <climits>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include <fmt/printf.h>

#include "lib/zcore/log.h"

namespace zcore {

namespace {

// Reads return references, so a missing entry needs an object that outlives the call.
const Value kNil;

std::atomic<uint64_t> g_next_table_id{1};

// The array index (0-based) a key stands for in a list part of size n, or -1.
long array_slot(const Value& key) {
  if (!key.is_number()) return -1;
  double d = key.as_number();
  // Written as !(d >= 1) so that NaN is refused too; the upper bound keeps the cast to long
  // defined. 3 gives slot 2, while 0 and 2.5 give -1 and belong to the map.
  if (!(d >= 1) || d > static_cast<double>(LONG_MAX / 2)) return -1;
  double whole = std::floor(d);
  if (whole != d) return -1;
  return static_cast<long>(whole) - 1;
}

int rank(const Value& v) {
  switch (v.type()) {
    case Value::Type::Number: return 0;
    case Value::Type::String: return 1;
    case Value::Type::Boolean: return 2;
    case Value::Type::Table: return 3;
    case Value::Type::Nil: return 4;
  }
  return 4;
}

}  // namespace

// A null pointer leaves nil, so a table value made here has a table behind it.
Value::Value(TablePtr t) {
  if (t) v_ = std::move(t);
}

Value Value::table() { return Value(std::make_shared<Table>()); }

// Goes through set, which does not store nil: list({1, nil, 3}) has length 1 and keeps 3 in the
// map.
Value Value::list(std::initializer_list<Value> items) {
  Value t = table();
  int i = 1;
  for (const Value& item : items) t.set(Value(i++), item);
  return t;
}

Value Value::map(std::initializer_list<std::pair<Value, Value>> entries) {
  Value t = table();
  for (const auto& [k, v] : entries) t.set(k, v);
  return t;
}

const char* Value::type_name() const {
  switch (type()) {
    case Type::Nil: return "nil";
    case Type::Boolean: return "boolean";
    case Type::Number: return "number";
    case Type::String: return "string";
    case Type::Table: return "table";
  }
  return "?";
}

bool Value::is_integer() const {
  if (!is_number()) return false;
  double d = as_number();
  return std::floor(d) == d && d >= INT_MIN && d <= INT_MAX;
}

int Value::int_or(int def) const {
  if (!is_number()) return def;
  return checked_int(as_number()).value_or(def);
}

// Floors before testing, so the range applies to the result: with hi = 10, 10.9 passes as 10; with
// lo = 0, -0.5 fails because it floors to -1.
std::optional<int> checked_int(double d, IntRange range) {
  const double f = std::floor(d);
  // NaN fails both comparisons.
  if (!(f >= range.lo && f <= range.hi)) return std::nullopt;
  return static_cast<int>(f);
}

int int_field(Logger& log, const Value& record, std::string_view field, int def,
              std::string_view where, IntRange range, std::string* error) {
  const Value& v = record.get(Value(field));
  if (!v.is_number()) return def;
  if (std::optional<int> n = checked_int(v.as_number(), range)) return *n;
  std::string message =
      fmt::sprintf("%s: %s = %s is not a whole number in [%d, %d]; %d used", std::string(where),
                   std::string(field), v.describe(), range.lo, range.hi, def);
  log.error("%s", message);
  if (error) *error = std::move(message);
  return def;
}

const Value& Value::get(const Value& key) const {
  if (!is_table()) return kNil;
  return as_table()->get(key);
}

// Const because the Value itself does not change: the write lands in the table it shares with its
// copies.
void Value::set(const Value& key, Value value) const {
  if (is_table()) as_table()->set(key, std::move(value));
}

const Value& Value::at(std::initializer_list<Value> keys) const {
  const Value* cur = this;
  for (const Value& k : keys) {
    cur = &cur->get(k);
    if (cur->is_nil()) return kNil;
  }
  return *cur;
}

int Value::length() const { return is_table() ? as_table()->length() : 0; }

// The key length + 1 is the append case of Table::set; a nil is not appended.
void Value::push(Value value) const {
  if (is_table()) as_table()->set(Value(as_table()->length() + 1), std::move(value));
}

bool operator==(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Value::Type::Nil: return true;
    case Value::Type::Boolean: return a.as_bool() == b.as_bool();
    case Value::Type::Number: return a.as_number() == b.as_number();
    case Value::Type::String: return a.as_string() == b.as_string();
    case Value::Type::Table: return a.as_table() == b.as_table();
  }
  return false;
}

// The map needs a strict order, which is why Table::set refuses NaN: it is neither less nor
// greater than any number.
bool Value::KeyLess::operator()(const Value& a, const Value& b) const {
  int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb;
  switch (a.type()) {
    case Type::Number: return a.as_number() < b.as_number();
    case Type::String: return a.as_string() < b.as_string();
    case Type::Boolean: return !a.as_bool() && b.as_bool();
    case Type::Table: return a.as_table()->id() < b.as_table()->id();
    case Type::Nil: return false;
  }
  return false;
}

std::string Value::describe() const {
  char buf[64];
  switch (type()) {
    case Type::Nil: return "nil";
    case Type::Boolean: return as_bool() ? "true" : "false";
    case Type::Number: std::snprintf(buf, sizeof buf, "%.14g", as_number()); return buf;
    case Type::String: return "\"" + as_string() + "\"";
    case Type::Table:
      std::snprintf(buf, sizeof buf, "table: #%llu",
                    static_cast<unsigned long long>(as_table()->id()));
      return buf;
  }
  return "?";
}

Table::Table() : id_(g_next_table_id.fetch_add(1, std::memory_order_relaxed)) {}

namespace {

// While a table is being released, the tables that lose their last reference with it wait
// here; the outermost release frees them one at a time.
thread_local std::vector<TablePtr>* t_releasing = nullptr;

// Takes the table out of `v` when `v` holds its last reference.
void take_if_last(Value& v, std::vector<TablePtr>& out) {
  if (v.is_table() && v.as_table().use_count() == 1) {
    // The copy raises the count to 2 and clearing `v` brings it back to 1, which leaves `out` as
    // the last owner.
    out.push_back(v.as_table());
    v = Value();
  }
}

}  // namespace

// Parks nested tables instead of letting the members' destructors recurse. For a chain A, B, C: A
// parks B and frees it in the loop, B's destructor parks C on A's list and returns, and the same
// loop frees C.
Table::~Table() {
  std::vector<TablePtr> own;
  std::vector<TablePtr>& pending = t_releasing ? *t_releasing : own;
  for (Value& v : array_) take_if_last(v, pending);
  for (auto it = hash_.begin(); it != hash_.end();) {
    take_if_last(it->second, pending);
    if (it->first.is_table() && it->first.as_table().use_count() == 1) {
      // Keys are const in the map: the node is taken out to release its key.
      auto next = std::next(it);
      auto node = hash_.extract(it);
      pending.push_back(node.key().as_table());
      node.key() = Value();
      it = next;
    } else {
      ++it;
    }
  }
  if (t_releasing || own.empty()) return;
  // Set before the loop so that destructors run from it add to this list and do not start loops of
  // their own.
  t_releasing = &own;
  while (!own.empty()) {
    // Freeing it may add its own nested tables to the list.
    TablePtr t = std::move(own.back());
    // Popped while `t` still holds the table, because its destructor, run at the end of this pass,
    // may push onto the list.
    own.pop_back();
  }
  t_releasing = nullptr;
}

const Value& Table::get(const Value& key) const {
  long slot = array_slot(key);
  if (slot >= 0) {
    if (slot < static_cast<long>(array_.size())) return array_[slot];
    // A whole-number key past the array can still be in the map, such as 10 beside a list of 3.
    if (hash_.empty()) return kNil;
  }
  if (key.is_nil()) return kNil;
  auto it = hash_.find(key);
  return it == hash_.end() ? kNil : it->second;
}

// Nil and NaN keys are ignored and a nil value removes the entry. The key then falls inside the
// array, just past its end, or into the map.
void Table::set(const Value& key, Value value) {
  if (key.is_nil()) return;
  if (key.is_number() && std::isnan(key.as_number())) return;
  long slot = array_slot(key);
  long n = static_cast<long>(array_.size());
  if (slot >= 0 && slot < n) {
    array_[slot] = std::move(value);
    // Clearing the last slot also drops the holes before it: with an array part of 1, nil, 3,
    // clearing key 3 leaves length 1.
    if (slot == n - 1) {
      while (!array_.empty() && array_.back().is_nil()) array_.pop_back();
    }
    return;
  }
  // With 1 and 2 in the array and 4 in the map, setting 3 appends it and then pulls 4 over, so the
  // length becomes 4.
  if (slot == n && !value.is_nil()) {
    array_.push_back(std::move(value));
    hash_.erase(key);
    migrate_from_hash();
    return;
  }
  if (value.is_nil()) {
    hash_.erase(key);
  } else {
    hash_[key] = std::move(value);
  }
}

void Table::migrate_from_hash() {
  while (!hash_.empty()) {
    auto it = hash_.find(Value(static_cast<double>(array_.size() + 1)));
    if (it == hash_.end()) break;
    array_.push_back(std::move(it->second));
    hash_.erase(it);
  }
}

size_t Table::count() const {
  size_t n = hash_.size();
  for (const Value& v : array_) n += v.is_nil() ? 0 : 1;
  return n;
}

// Keys of the list part are temporaries made for the call, so a callback that keeps one must copy
// it.
void Table::for_each(const std::function<void(const Value&, const Value&)>& fn) const {
  for (size_t i = 0; i < array_.size(); ++i) {
    if (!array_[i].is_nil()) fn(Value(static_cast<double>(i + 1)), array_[i]);
  }
  for (const auto& [k, v] : hash_) fn(k, v);
}

std::vector<Value> Table::keys() const {
  std::vector<Value> out;
  out.reserve(array_.size() + hash_.size());
  for (size_t i = 0; i < array_.size(); ++i) {
    if (!array_[i].is_nil()) out.emplace_back(static_cast<double>(i + 1));
  }
  for (const auto& kv : hash_) out.push_back(kv.first);
  return out;
}

void Table::clear() {
  // Move the contents out first: releasing them may release tables that point back here.
  std::vector<Value> a;
  std::map<Value, Value, Value::KeyLess> h;
  a.swap(array_);
  h.swap(hash_);
}

// For an old list {a, b, c} and items {x}, b and c go to the map under 2 and 3, then
// migrate_from_hash brings them back, giving {x, b, c}.
void Table::assign_list(std::vector<Value> items) {
  while (!items.empty() && items.back().is_nil()) items.pop_back();
  std::vector<Value> old;
  old.swap(array_);
  array_ = std::move(items);
  long n = static_cast<long>(array_.size());
  // Map keys now covered by the array must go, or one key would have two entries.
  for (auto it = hash_.begin(); it != hash_.end();) {
    long slot = array_slot(it->first);
    if (slot >= 0 && slot < n) {
      it = hash_.erase(it);
    } else {
      ++it;
    }
  }
  // Entries of the old list beyond the new one stay in the table.
  for (size_t i = array_.size(); i < old.size(); ++i) {
    if (!old[i].is_nil()) hash_[Value(static_cast<double>(i + 1))] = std::move(old[i]);
  }
  migrate_from_hash();
}

// Collects first and clears after: `all` owns each table found, so none is destroyed while the
// others are being emptied. Reachable tables that other holders share are emptied too.
void break_cycles(const Value& root) {
  if (!root.is_table()) return;
  std::vector<TablePtr> all;
  std::unordered_set<const Table*> seen;
  std::vector<TablePtr> stack{root.as_table()};
  while (!stack.empty()) {
    TablePtr t = std::move(stack.back());
    stack.pop_back();
    if (!seen.insert(t.get()).second) continue;
    all.push_back(t);
    t->for_each([&](const Value& k, const Value& v) {
      if (k.is_table()) stack.push_back(k.as_table());
      if (v.is_table()) stack.push_back(v.as_table());
    });
  }
  for (const TablePtr& t : all) t->clear();
}

namespace {

Value copy_rec(const Value& v, std::unordered_map<const Table*, Value>& done) {
  if (!v.is_table()) return v;
  const Table* src = v.as_table().get();
  auto it = done.find(src);
  if (it != done.end()) return it->second;
  Value out = Value::table();
  // Registered before it is filled, so a table that contains itself finds this copy instead of
  // recursing for ever.
  done.emplace(src, out);
  for (const Value& k : src->keys()) {
    out.set(copy_rec(k, done), copy_rec(src->get(k), done));
  }
  return out;
}

bool equal_rec(const Value& a, const Value& b,
               std::unordered_set<const Table*>& visiting) {
  if (a.type() != b.type()) return false;
  if (!a.is_table()) return a == b;
  if (a.as_table() == b.as_table()) return true;
  const Table& ta = *a.as_table();
  const Table& tb = *b.as_table();
  // With equal counts it is enough to look up each key of `a` in `b`: a key missing there reads as
  // nil, which differs from the non-nil value that for_each passes.
  if (ta.count() != tb.count()) return false;
  if (!visiting.insert(&ta).second) return true;  // already being compared up the stack
  bool same = true;
  ta.for_each([&](const Value& k, const Value& va) {
    if (!same) return;
    const Value& vb = k.is_table() ? Value() : tb.get(k);
    if (k.is_table()) {
      same = false;  // table keys compare by identity only
      tb.for_each([&](const Value& kb, const Value&) {
        if (kb == k) same = true;
      });
      if (!same) return;
      same = equal_rec(va, tb.get(k), visiting);
      return;
    }
    same = equal_rec(va, vb, visiting);
  });
  // Taken out again so that the mark covers just the current path; a table shared by two branches
  // is compared in each.
  visiting.erase(&ta);
  return same;
}

}  // namespace

Value deep_copy(const Value& v) {
  std::unordered_map<const Table*, Value> done;
  return copy_rec(v, done);
}

bool deep_equal(const Value& a, const Value& b) {
  std::unordered_set<const Table*> visiting;
  return equal_rec(a, b, visiting);
}

}  // namespace zcore
