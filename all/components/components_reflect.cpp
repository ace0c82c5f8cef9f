// Reflection: the operations of the basic field types and the walk of property paths.
#include <cmath>
#include <limits>

#include "all/components/reflect.h"
#include "all/components/types.h"
#include "lib/zcore/log.h"

namespace refl {

// Lets data and scripts read and write C++ records through zcore::Value. A Cursor pairs a pointer
// with the operations of its type; the record functions go through a record's field list, and each
// Ops<T>::make supplies the conversions for one basic type. resolve() parses a property path and
// moves a cursor along it one step at a time, and get() and set() then act on the place reached.
// Failures come back as false, nullopt or an empty Cursor, with the text in an optional err.
// PerDifficulty, at the end, holds one number or a list by level.
const FieldDesc* RecordDesc::find(std::string_view field) const {
  for (const FieldDesc& f : fields) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

// Tables and nil are handled first, so that an error message names a table without printing its
// contents. Other values give their type name and then their text.
std::string describe_value(const zcore::Value& v) {
  if (v.is_table()) return "a table";
  if (v.is_nil()) return "nil";
  return std::string(v.type_name()) + " " + v.describe();
}

// Returns false in every case, so a setter can report and fail in one statement. A null err drops
// the message.
bool set_error(std::string* err, const char* want, const zcore::Value& got) {
  if (err) *err = std::string("expected ") + want + ", got " + describe_value(got);
  return false;
}

zcore::Value record_get(const RecordDesc& d, const void* obj) {
  zcore::Value t = zcore::Value::table();
  for (const FieldDesc& f : d.fields) {
    // A field hands out its cursor from a mutable pointer, hence the cast; the record is only read
    // here.
    Cursor c = f.at(const_cast<void*>(obj));
    zcore::Value v = c.ops->get(c.ptr);
    // Fields that read as nil, such as an unset optional text, are left out of the table.
    if (!v.is_nil()) t.set(std::string(f.name), std::move(v));
  }
  return t;
}

// Applies a table to a record entry by entry. A bad entry does not stop the others: those that fit
// are written and stay written, and the result is false with the first error met. A caller that
// needs all or nothing has to work on a copy.
bool record_set(const RecordDesc& d, void* obj, const zcore::Value& v, std::string* err) {
  if (!v.is_table()) return set_error(err, d.name, v);
  bool ok = true;
  std::string first_error;
  v.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& x) {
    std::string e;
    // A key that is not text, such as a list index, counts as an unknown field.
    const FieldDesc* f = k.is_string() ? d.find(k.as_string()) : nullptr;
    if (!f) {
      e = "no field " + k.describe() + " in " + d.name;
    } else {
      Cursor c = f->at(obj);
      // Leaves only the callback for this entry; the walk goes on with the next one.
      if (c.ops->set(c.ptr, x, &e)) return;
      // Puts the field name in front, so nested records build up a trail. A text given for a Point
      // field "pos" starts with "pos: expected point {x, y}, got".
      e = std::string(f->name) + ": " + e;
    }
    if (ok) first_error = e;
    ok = false;
  });
  if (!ok && err) *err = first_error;
  return ok;
}

// An unknown name gives an empty Cursor and no message; resolve() writes the text, since it knows
// the path walked so far.
Cursor record_field(const RecordDesc& d, void* obj, std::string_view name) {
  const FieldDesc* f = d.find(name);
  return f ? f->at(obj) : Cursor{};
}

std::vector<std::string> record_names(const RecordDesc& d) {
  std::vector<std::string> out;
  for (const FieldDesc& f : d.fields) out.emplace_back(f.name);
  return out;
}

// ---- basic types ----------------------------------------------------------------------------

TypeOps Ops<double>::make() {
  return leaf_ops<double>(
      "number", [](const void* o) { return zcore::Value(*static_cast<const double*>(o)); },
      [](void* o, const zcore::Value& v, std::string* e) {
        if (!v.is_number()) return set_error(e, "number", v);
        *static_cast<double*>(o) = v.as_number();
        return true;
      });
}

TypeOps Ops<int>::make() {
  return leaf_ops<int>(
      "whole number", [](const void* o) { return zcore::Value(*static_cast<const int*>(o)); },
      [](void* o, const zcore::Value& v, std::string* e) {
        // A fraction is refused, not rounded: 2 is taken, 2.5 is an error.
        if (!v.is_integer()) return set_error(e, "whole number", v);
        *static_cast<int*>(o) = v.int_or(0);
        return true;
      });
}

TypeOps Ops<uint32_t>::make() {
  return leaf_ops<uint32_t>(
      "bit set",
      [](const void* o) {
        // Goes through double because the upper half of the uint32_t range does not fit an int,
        // while a double holds each 32-bit value exactly.
        return zcore::Value(static_cast<double>(*static_cast<const uint32_t*>(o)));
      },
      [](void* o, const zcore::Value& v, std::string* e) {
        if (!v.is_number()) return set_error(e, "bit set", v);
        double d = v.as_number();
        // The range test is written as a negation so that NaN, which fails both comparisons, is
        // refused too. 0 and 4294967295 pass; -1, 2.5 and 4294967296 do not. The check must
        // precede the cast, which is undefined for a double out of range.
        if (!(d >= 0 && d <= 4294967295.0) || std::floor(d) != d) return set_error(e, "bit set", v);
        *static_cast<uint32_t*>(o) = static_cast<uint32_t>(d);
        return true;
      });
}

TypeOps Ops<bool>::make() {
  return leaf_ops<bool>(
      "boolean", [](const void* o) { return zcore::Value(*static_cast<const bool*>(o)); },
      [](void* o, const zcore::Value& v, std::string* e) {
        if (!v.is_bool()) return set_error(e, "boolean", v);
        *static_cast<bool*>(o) = v.as_bool();
        return true;
      });
}

TypeOps Ops<std::string>::make() {
  return leaf_ops<std::string>(
      "text", [](const void* o) { return zcore::Value(*static_cast<const std::string*>(o)); },
      [](void* o, const zcore::Value& v, std::string* e) {
        if (!v.is_string()) return set_error(e, "text", v);
        *static_cast<std::string*>(o) = v.as_string();
        return true;
      });
}

TypeOps Ops<zcore::StampedString>::make() {
  return leaf_ops<zcore::StampedString>(
      "text",
      [](const void* o) {
        return zcore::Value(static_cast<const zcore::StampedString*>(o)->str());
      },
      [](void* o, const zcore::Value& v, std::string* e) {
        if (!v.is_string()) return set_error(e, "text", v);
        *static_cast<zcore::StampedString*>(o) = v.as_string();
        return true;
      });
}

TypeOps Ops<zcore::KeptString>::make() {
  return leaf_ops<zcore::KeptString>(
      "text",
      [](const void* o) {
        const auto* k = static_cast<const zcore::KeptString*>(o);
        // An unset text reads as nil, which keeps it apart from a text that is set but empty.
        return *k ? zcore::Value(**k) : zcore::Value();
      },
      [](void* o, const zcore::Value& v, std::string* e) {
        auto* k = static_cast<zcore::KeptString*>(o);
        // Nil is a valid value here and clears the text, so what get returned can be written back.
        // The plain text types above refuse nil.
        if (v.is_nil()) {
          k->reset();
          return true;
        }
        if (!v.is_string()) return set_error(e, "text", v);
        *k = zcore::KeptString(v.as_string());
        return true;
      });
}

TypeOps Ops<zcore::Value>::make() {
  return leaf_ops<zcore::Value>(
      "value", [](const void* o) { return *static_cast<const zcore::Value*>(o); },
      [](void* o, const zcore::Value& v, std::string*) {
        *static_cast<zcore::Value*>(o) = v;
        return true;
      });
}

TypeOps Ops<Point>::make() {
  return TypeOps{
      "point",
      [](const void* o) {
        auto* p = static_cast<const Point*>(o);
        return zcore::Value::map({{"x", p->x}, {"y", p->y}});
      },
      [](void* o, const zcore::Value& v, std::string* e) {
        if (!v.is_table()) return set_error(e, "point {x, y}", v);
        const zcore::Value& x = v["x"];
        const zcore::Value& y = v["y"];
        // Both coordinates are checked before either is written, so a refused table leaves the
        // point as it was.
        if ((!x.is_nil() && !x.is_number()) || (!y.is_nil() && !y.is_number())) {
          return set_error(e, "point {x, y}", v);
        }
        auto* p = static_cast<Point*>(o);
        // A missing coordinate keeps its present value: writing {x = 5} to the point (1, 2) gives
        // (5, 2).
        if (x.is_number()) p->x = x.as_number();
        if (y.is_number()) p->y = y.as_number();
        return true;
      },
      [](void* o, std::string_view n) {
        // Gives paths such as "pos.x" a cursor straight to the coordinate, so one of them can be
        // set alone.
        auto* p = static_cast<Point*>(o);
        if (n == "x") return cursor(&p->x);
        if (n == "y") return cursor(&p->y);
        return Cursor{};
      },
      nullptr,
      [](const void*) {
        return std::vector<std::string>{"x", "y"};
      },
  };
}

TypeOps Ops<Rect>::make() {
  return TypeOps{
      "rectangle",
      [](const void* o) {
        auto* r = static_cast<const Rect*>(o);
        return zcore::Value::map(
            {{"pos", ops_of<Point>()->get(&r->pos)}, {"size", ops_of<Point>()->get(&r->size)}});
      },
      [](void* o, const zcore::Value& v, std::string* e) {
        if (!v.is_table()) return set_error(e, "rectangle {pos, size}", v);
        auto* r = static_cast<Rect*>(o);
        // Works on a copy, so that a bad size does not leave the rectangle with a new pos and its
        // old size.
        Rect tmp = *r;
        // A part that is absent keeps its value, and a part that is given may itself be partial,
        // as the Point setter allows.
        if (!v["pos"].is_nil() && !ops_of<Point>()->set(&tmp.pos, v["pos"], e)) return false;
        if (!v["size"].is_nil() && !ops_of<Point>()->set(&tmp.size, v["size"], e)) return false;
        *r = tmp;
        return true;
      },
      [](void* o, std::string_view n) {
        auto* r = static_cast<Rect*>(o);
        if (n == "pos") return cursor(&r->pos);
        if (n == "size") return cursor(&r->size);
        return Cursor{};
      },
      nullptr,
      [](const void*) {
        return std::vector<std::string>{"pos", "size"};
      },
  };
}

TypeOps Ops<PerDifficulty>::make() {
  return leaf_ops<PerDifficulty>(
      "number or per-difficulty list",
      [](const void* o) {
        auto* d = static_cast<const PerDifficulty*>(o);
        // Reads back in the form that was stored: a list as a table, a single number as a number,
        // and nothing set as nil.
        if (d->is_list()) {
          zcore::Value t = zcore::Value::table();
          for (double x : d->list()) t.push(x);
          return t;
        }
        return d->is_set() ? zcore::Value(d->value()) : zcore::Value();
      },
      [](void* o, const zcore::Value& v, std::string* e) {
        auto* d = static_cast<PerDifficulty*>(o);
        if (v.is_nil()) {
          d->reset();
          return true;
        }
        if (v.is_number()) {
          *d = PerDifficulty(v.as_number());
          return true;
        }
        if (!v.is_table()) return set_error(e, "number or list of three", v);
        std::vector<double> per_level;
        // The numbers are gathered aside first, so an entry of another type leaves the old value
        // in place. Table entries count from 1.
        for (int i = 1; i <= v.length(); ++i) {
          if (!v[i].is_number()) return set_error(e, "list of numbers", v);
          per_level.push_back(v[i].as_number());
        }
        *d = PerDifficulty::of(std::move(per_level));
        return true;
      });
}

TypeOps Ops<DeepValue>::make() {
  return leaf_ops<DeepValue>(
      "value", [](const void* o) { return static_cast<const DeepValue*>(o)->value; },
      [](void* o, const zcore::Value& v, std::string*) {
        // Takes its own deep copy, nested tables included, so a later change to the source table
        // does not reach this field.
        static_cast<DeepValue*>(o)->value = zcore::deep_copy(v);
        return true;
      });
}

// ---- paths ----------------------------------------------------------------------------------

namespace {
// A digit may stand anywhere but first: "x2" is a name, "2x" is not.
bool name_char(char c, bool first) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (!first && c >= '0' && c <= '9');
}
}  // namespace

// Splits a path into steps. A name step has index 0 and an index step has an empty name; indices
// count from 1, so the two cannot be confused. "melee.attacks[1].chance" gives melee, attacks,
// [1], chance. A malformed path gives nullopt, never a partial list.
std::optional<std::vector<PathStep>> parse_path(std::string_view path) {
  std::vector<PathStep> out;
  size_t i = 0;
  // True at the start and after a dot. A path therefore cannot begin with an index, and two dots
  // in a row fail.
  bool want_name = true;
  while (i < path.size()) {
    if (want_name) {
      size_t b = i;
      while (i < path.size() && name_char(path[i], i == b)) ++i;
      if (i == b) return std::nullopt;
      out.push_back(PathStep{std::string(path.substr(b, i - b)), 0});
      // After a name or an index only a dot or a bracket may follow: "a[1][2]" and "a[1].b" are
      // accepted, "a[1]b" is not.
      want_name = false;
    } else if (path[i] == '.') {
      ++i;
      want_name = true;
    } else if (path[i] == '[') {
      ++i;
      size_t b = i;
      long n = 0;
      // At most nine digits are read, so n stays within 999999999 and fits an int. A tenth digit
      // is left standing where the closing bracket is expected and fails the test below.
      while (i < path.size() && path[i] >= '0' && path[i] <= '9' && i - b < 9) {
        n = n * 10 + (path[i] - '0');
        ++i;
      }
      // Refuses an empty index, an unclosed one and [0].
      if (i == b || i >= path.size() || path[i] != ']' || n < 1) return std::nullopt;
      ++i;
      out.push_back(PathStep{std::string(), static_cast<int>(n)});
    } else {
      return std::nullopt;
    }
  }
  // want_name is still set when the path is empty or ends in a dot.
  if (out.empty() || want_name) return std::nullopt;
  return out;
}

// Follows the path from root, which must be a valid cursor because its ops are read without a
// test. The cursor returned points into the record itself, so it holds only while the record and
// the lists on the way stay where they are.
Cursor resolve(Cursor root, std::string_view path, std::string* err) {
  auto steps = parse_path(path);
  if (!steps) {
    if (err) *err = "malformed property path \"" + std::string(path) + "\"";
    return Cursor{};
  }
  Cursor cur = root;
  // The part of the path already passed, kept for the message: "melee.attacks[9].chance" with too
  // few attacks reports no entry [9] in melee.attacks.
  std::string walked;
  for (const PathStep& s : *steps) {
    Cursor next;
    if (s.index > 0) {
      // A type without entries has no index operation. next then stays empty and takes the same
      // error branch as an index out of range.
      if (cur.ops->index) next = cur.ops->index(cur.ptr, s.index);
      if (!next) {
        if (err) {
          *err = "no entry [" + std::to_string(s.index) + "] in " +
                 (walked.empty() ? "the record" : walked);
        }
        return Cursor{};
      }
      walked += "[" + std::to_string(s.index) + "]";
    } else {
      if (cur.ops->field) next = cur.ops->field(cur.ptr, s.name);
      if (!next) {
        if (err) {
          *err = "no field " + s.name + " in " + (walked.empty() ? "the record" : walked);
        }
        return Cursor{};
      }
      walked += (walked.empty() ? "" : ".") + s.name;
    }
    cur = next;
  }
  return cur;
}

// Nullopt means that the path leads nowhere. A nil value inside the optional means that the field
// exists and reads as nil.
std::optional<zcore::Value> get(Cursor root, std::string_view path, std::string* err) {
  Cursor c = resolve(root, path, err);
  if (!c) return std::nullopt;
  return c.ops->get(c.ptr);
}

bool set(Cursor root, std::string_view path, const zcore::Value& v, std::string* err) {
  Cursor c = resolve(root, path, err);
  if (!c) return false;
  std::string e;
  if (c.ops->set(c.ptr, v, &e)) return true;
  // The whole path goes in front of the setter's message, because the setter knows only the value
  // and not where it sits.
  if (err) *err = std::string(path) + ": " + e;
  return false;
}

}  // namespace refl

// ---- PerDifficulty --------------------------------------------------------------------------

double PerDifficulty::value() const {
  if (value_) return *value_;
  // Read before a level is picked, a list gives its third entry, or its last when shorter: {10,
  // 20} reads as 20 and {10, 20, 30, 40} as 30. With neither number nor list the result is 0.
  if (!list_.empty()) return list_.size() >= 3 ? list_[2] : list_.back();
  return 0;
}

// Replaces the list by the one number for a level, counted from 1. {10, 20, 30} becomes 10 at
// level 1 and 30 at level 4. Without a list it changes nothing and returns false, so a second pick
// has no effect.
bool PerDifficulty::pick(int level) {
  if (list_.empty()) return false;
  // Without an entry at the level, the one a list reads as (its third, or its last when it is
  // shorter): content that gives fewer entries than levels still leaves the field a value.
  const double v =
      level >= 1 && level <= static_cast<int>(list_.size()) ? list_[level - 1] : value();
  // Only now may the list go: the fallback above still read it through value().
  list_.clear();
  value_ = v;
  return true;
}
