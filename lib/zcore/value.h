// The one dynamic value of the game: nil, boolean, number, text, or a table.
//
// Tables have reference semantics: copying a Value that holds a table shares the table, so
// shared and cyclic tables of data files and save records survive a round trip. A table keeps
// the keys 1..n of its list in an array part and every other key in an ordered map, so walking
// a table is deterministic: the list in order, then numbers ascending, texts by bytes,
// booleans, tables in creation order.
//
// Cycles are never freed by reference counting; data that may hold them (read from outside)
// is released with `break_cycles` when the caller is done with it.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zcore {

class Logger;
class Table;
using TablePtr = std::shared_ptr<Table>;

class Value {
 public:
  enum class Type { Nil, Boolean, Number, String, Table };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(double d) : v_(d) {}
  Value(int i) : v_(static_cast<double>(i)) {}
  Value(long i) : v_(static_cast<double>(i)) {}
  Value(long long i) : v_(static_cast<double>(i)) {}
  Value(unsigned i) : v_(static_cast<double>(i)) {}
  Value(unsigned long i) : v_(static_cast<double>(i)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(TablePtr t);

  // A fresh empty table.
  static Value table();
  // A table whose list holds the given values (nil entries leave holes).
  static Value list(std::initializer_list<Value> items);
  // A table from key/value pairs.
  static Value map(std::initializer_list<std::pair<Value, Value>> entries);

  Type type() const { return static_cast<Type>(v_.index()); }
  const char* type_name() const;
  bool is_nil() const { return v_.index() == 0; }
  bool is_bool() const { return v_.index() == 1; }
  bool is_number() const { return v_.index() == 2; }
  bool is_string() const { return v_.index() == 3; }
  bool is_table() const { return v_.index() == 4; }
  // The scripting language's truth: everything but nil and false.
  bool truthy() const { return !is_nil() && !(is_bool() && !std::get<bool>(v_)); }
  explicit operator bool() const { return truthy(); }

  // Raw access; the caller has checked the type.
  bool as_bool() const { return std::get<bool>(v_); }
  double as_number() const { return std::get<double>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  const TablePtr& as_table() const { return std::get<TablePtr>(v_); }

  // Typed reads with a fall-back for a missing or mistyped value.
  bool bool_or(bool def) const { return is_bool() ? as_bool() : def; }
  double number_or(double def) const { return is_number() ? as_number() : def; }
  // The number floored (checked_int), `def` when there is none or it does not fit.
  int int_or(int def) const;
  std::string string_or(std::string_view def) const {
    return is_string() ? as_string() : std::string(def);
  }
  // True for a number that is a whole number within the range of int.
  bool is_integer() const;

  // Table access. On a value that is not a table, get gives nil and set does nothing.
  const Value& get(const Value& key) const;
  const Value& operator[](const Value& key) const { return get(key); }
  const Value& operator[](const char* key) const { return get(Value(key)); }
  const Value& operator[](int index) const { return get(Value(index)); }
  void set(const Value& key, Value value) const;
  // A nested read by keys, nil as soon as one step is missing: v.at({"levels", 3, "stars"}).
  const Value& at(std::initializer_list<Value> keys) const;
  // The length operator: the size of the list part (a border), 0 for non-tables.
  int length() const;
  void push(Value value) const;

  // Identity for tables, value equality otherwise (the language's ==).
  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

  // Key order of tables: numbers, texts, booleans, tables.
  struct KeyLess {
    bool operator()(const Value& a, const Value& b) const;
  };

  // Short human text for logs: numbers as %.14g, texts quoted, tables as "table: #id".
  std::string describe() const;

 private:
  std::variant<std::monostate, bool, double, std::string, TablePtr> v_;
};

class Table : public std::enable_shared_from_this<Table> {
 public:
  Table();
  // Frees nested tables whose last reference goes with this one without recursing, so a
  // chain nested a million deep is released as safely as a flat one.
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const Value& get(const Value& key) const;
  void set(const Value& key, Value value);
  int length() const { return static_cast<int>(array_.size()); }
  bool empty() const { return array_.empty() && hash_.empty(); }
  // Number of non-nil entries.
  size_t count() const;
  // A stable, creation-ordered id used to order table keys and to name tables in logs.
  uint64_t id() const { return id_; }

  // Walks the entries in key order, skipping holes of the list part. The callback may not
  // add keys; it may change values of existing keys.
  void for_each(const std::function<void(const Value& key, const Value& value)>& fn) const;
  // Keys in walk order (a snapshot, safe to use while changing the table).
  std::vector<Value> keys() const;
  void clear();
  // Makes the list part hold `items` under the keys 1..n, holes (nil) included, the way a
  // table constructor's positional items do, so {nil, nil, 1} has length 3. Map entries under
  // those keys are dropped; trailing nils are not kept.
  void assign_list(std::vector<Value> items);

  // Direct access to the list part (index 0 holds key 1); entries may be nil.
  const std::vector<Value>& array() const { return array_; }
  const std::map<Value, Value, Value::KeyLess>& hash() const { return hash_; }

 private:
  void migrate_from_hash();

  std::vector<Value> array_;
  std::map<Value, Value, Value::KeyLess> hash_;
  uint64_t id_;
};

// The bounds an int read from outside may take.
struct IntRange {
  int lo = INT_MIN;
  int hi = INT_MAX;
};

// The one way a number from a data file or a save enters an int (a count, an id, an index):
// floored, and nothing when it is not finite or the floored number lies outside `range`.
// Casting such a number to int would be undefined.
std::optional<int> checked_int(double d, IntRange range = {});

// Field `field` of `record` read into an int, for loaders. A missing field or one that holds no
// number gives `def` quietly, as int_or does (the loader says whether that is a fault). A number
// checked_int refuses gives `def` with an error logged in `log`:
//   "<where>: <field> = <number> is not a whole number in [lo, hi]; <def> used"
// The message also goes to `error` when given.
int int_field(Logger& log, const Value& record, std::string_view field, int def,
              std::string_view where, IntRange range = {}, std::string* error = nullptr);

// Releases every table reachable from `root` that is part of a reference cycle, by clearing
// the tables reachable from it. Use on data that may hold cycles once it is no longer needed.
void break_cycles(const Value& root);

// A deep copy: shared tables stay shared inside the copy, cycles are rebuilt.
Value deep_copy(const Value& v);

// Structural equality: same shape and values, tables compared by content.
bool deep_equal(const Value& a, const Value& b);

}  // namespace zcore
