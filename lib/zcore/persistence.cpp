/*
 * Turns values into save text in two passes and reads such a file back. A fresh Writer first walks
 * the tables reachable from the values to find those that need a number of their own, then writes
 * the text, putting a reference wherever a numbered table occurs. Both passes use the same sorted
 * iteration, so the numbering depends on key order and not on addresses. The string, stream and
 * path entry points all end in serialize_append; load hands the file's bytes to
 * read_persistence_text and reports failures both in its result and in the log.
 */
#include "lib/zcore/persistence.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "lib/zcore/file_read.h"
#include "lib/zcore/log.h"
#include "lib/zcore/save_reader.h"

namespace zcore::persistence {

namespace {

// The logger is looked up on the first call, not during static initialisation, so it does not
// depend on the order in which globals elsewhere are set up.
Logger& persistence_log() {
  static Logger& l = log::root().child("persistence");
  return l;
}

// Calls f(key, value) for every entry of `t` in the writer's key order: numbers ascending (the
// list part merged with the map's numbers, which may lie below 1 or between list positions),
// then texts by bytes, then booleans and tables. The key of a list entry is given as a number
// without making a Value for it: f(const Value* key, double index, const Value& value), with
// key null for list entries.
template <class F>
void for_each_sorted(const Table& t, F&& f) {
  const std::vector<Value>& arr = t.array();
  const auto& hash = t.hash();
  auto it = hash.begin();
  size_t i = 0;
  while (i < arr.size()) {
    // The merge relies on the map yielding its numbers first and in ascending order. With the list
    // {a, b} and the map keys 0, 1.5 and "k", the visits are 0, 1, 1.5, 2, "k".
    if (it != hash.end() && it->first.is_number() &&
        it->first.as_number() < static_cast<double>(i + 1)) {
      f(&it->first, 0.0, it->second);
      ++it;
      continue;
    }
    // A nil hole is skipped but still advances i, so the entries after it keep their real index.
    if (!arr[i].is_nil()) f(nullptr, static_cast<double>(i + 1), arr[i]);
    ++i;
  }
  for (; it != hash.end(); ++it) f(&it->first, 0.0, it->second);
}

struct TableInfo {
  int count = 0;
  int shared = 0;  // 1..m for shared tables
  // Set because of depth alone, so a table reached only once can be shared too.
  bool promoted = false;
};

class Writer {
 public:
  // Appends to the caller's string, which must outlive the Writer. One Writer serves one write,
  // because info_ and shared_ are not reset between calls.
  explicit Writer(std::string& out) : out_(out) {}

  void write(const std::vector<Value>& values) {
    // Must run before any text is written: write_value chooses between braces and a reference by
    // the numbers assigned here.
    count(values);
    if (!shared_.empty()) {
      out_ += "local multiRefObjects = {\n";
      // All shared tables exist, empty, before the first entry is assigned, so an entry may refer
      // to a table with a higher number or to its own table. A table t with t.self = t becomes
      // multiRefObjects[1]["self"] = multiRefObjects[1].
      for (size_t i = 0; i < shared_.size(); ++i) out_ += "{};";
      out_ += "\n} -- multiRefObjects\n";
      for (size_t i = 0; i < shared_.size(); ++i) {
        // The entries are walked directly, since write_value on a shared table would give only its
        // reference.
        for_each_sorted(*shared_[i], [&](const Value* key, double index, const Value& value) {
          out_ += "multiRefObjects[";
          append_int(static_cast<double>(i + 1));
          out_ += "][";
          if (key) {
            write_value(*key, 0);
          } else {
            append_int(index);
          }
          out_ += "] = ";
          write_value(value, 0);
          out_ += ";\n";
        });
      }
    }
    for (size_t i = 0; i < values.size(); ++i) {
      out_ += "local obj";
      append_int(static_cast<double>(i + 1));
      out_ += " = ";
      write_value(values[i], 0);
      out_ += '\n';
    }
    if (values.empty()) {
      out_ += "return\n";
      return;
    }
    out_ += "return obj1";
    for (size_t i = 1; i < values.size(); ++i) {
      out_ += " ,obj";
      append_int(static_cast<double>(i + 1));
    }
    out_ += '\n';
  }

 private:
  // Counts how often each table is reached (first visits walk on, later ones only count) and
  // numbers the shared tables in the order of their first visit. A table first met deeper than
  // kMaxInlineDepth inside inline tables is made shared too, so the text's nesting stays bounded.
  // The walk keeps its own stack: deep data cannot overflow the call stack.
  void count(const std::vector<Value>& values) {
    struct Item {
      const Table* t;
      int depth;
    };
    std::vector<Item> stack;
    std::vector<const Table*> first_visits;
    std::vector<const Table*> children;
    // Pushed in reverse so that the stack pops the values in their given order; the children below
    // are pushed in reverse for the same reason.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
      if (it->is_table()) stack.push_back({it->as_table().get(), 1});
    }
    while (!stack.empty()) {
      Item item = stack.back();
      stack.pop_back();
      TableInfo& inf = info_[item.t];
      // This also ends the walk on cyclic data: a table's children are pushed on its first visit
      // only.
      if (++inf.count > 1) continue;
      first_visits.push_back(item.t);
      int child_depth = item.depth + 1;
      // A promoted table's entries are written at the outer level, so the depth starts again at 1
      // below it. In a plain chain of 250 tables the 101st and the 202nd are promoted, and the
      // rest stay inline.
      if (item.depth > kMaxInlineDepth) {
        inf.promoted = true;
        child_depth = 1;
      }
      children.clear();
      for_each_sorted(*item.t, [&](const Value* key, double, const Value& value) {
        if (key && key->is_table()) children.push_back(key->as_table().get());
        if (value.is_table()) children.push_back(value.as_table().get());
      });
      for (auto c = children.rbegin(); c != children.rend(); ++c) {
        stack.push_back({*c, child_depth});
      }
    }
    // The numbers wait for the end of the walk because a table met early may be reached again by
    // the very last item.
    for (const Table* t : first_visits) {
      TableInfo& inf = info_[t];
      if (inf.count > 1 || inf.promoted) {
        shared_.push_back(t);
        inf.shared = static_cast<int>(shared_.size());
      }
    }
  }

  void write_value(const Value& v, int level) {
    switch (v.type()) {
      case Value::Type::Nil:
        out_ += "nil";
        return;
      case Value::Type::Boolean:
        out_ += v.as_bool() ? "true" : "false";
        return;
      case Value::Type::Number:
        write_number(v.as_number());
        return;
      case Value::Type::String:
        write_string(v.as_string());
        return;
      case Value::Type::Table:
        break;
    }
    const Table* t = v.as_table().get();
    // References also bound the recursion: a table on a cycle is reached at least twice and so is
    // shared, and promotion cuts long chains. Without the numbers from count, cyclic data would
    // recurse without end.
    auto found = info_.find(t);
    if (found != info_.end() && found->second.shared > 0) {
      out_ += "multiRefObjects[";
      append_int(found->second.shared);
      out_ += ']';
      return;
    }
    out_ += "{\n";
    for_each_sorted(*t, [&](const Value* key, double index, const Value& value) {
      out_.append(level + 1, '\t');
      out_ += '[';
      if (key) {
        write_value(*key, level + 1);
      } else {
        append_int(index);
      }
      out_ += "] = ";
      write_value(value, level + 1);
      out_ += ";\n";
    });
    out_.append(level, '\t');
    out_ += '}';
  }

  void write_number(double d) {
    // These forms are handled first because append_number_g14 would spell them nan and inf, which
    // are names and not numbers in the text.
    if (std::isnan(d)) {
      out_ += "0/0";
    } else if (std::isinf(d)) {
      out_ += d > 0 ? "1e9999" : "-1e9999";
    } else {
      append_number_g14(out_, d);
    }
  }

  // A whole number known to be small and positive (indices, counters).
  void append_int(double d) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
    out_.append(buf, r.ptr - buf);
  }

  void write_string(const std::string& s) {
    out_ += '"';
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
      const char* run = p;
      while (p < end) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 32 || c == 127) break;
        ++p;
      }
      out_.append(run, p - run);
      if (p >= end) break;
      unsigned char c = static_cast<unsigned char>(*p++);
      out_ += '\\';
      if (c == '"' || c == '\\' || c == '\n') {
        out_ += static_cast<char>(c);  // a line feed stays a real line end after its backslash
        continue;
      }
      // The short escape is used unless a digit follows, which would be read as part of it. Byte 9
      // alone is written \9, but before the character 5 it is written \0095, since \95 would mean
      // byte 95.
      bool digit_follows = p < end && *p >= '0' && *p <= '9';
      char buf[4];
      if (digit_follows || c >= 100) {
        buf[0] = static_cast<char>('0' + c / 100);
        buf[1] = static_cast<char>('0' + c / 10 % 10);
        buf[2] = static_cast<char>('0' + c % 10);
        out_.append(buf, 3);
      } else if (c >= 10) {
        buf[0] = static_cast<char>('0' + c / 10);
        buf[1] = static_cast<char>('0' + c % 10);
        out_.append(buf, 2);
      } else {
        out_ += static_cast<char>('0' + c);
      }
    }
    out_ += '"';
  }

  std::string& out_;
  std::unordered_map<const Table*, TableInfo> info_;
  std::vector<const Table*> shared_;
};

}  // namespace

void append_number_g14(std::string& out, double d) {
  char buf[40];
  if (std::isfinite(d) && std::fabs(d) < 1e14 && d == std::floor(d)) {
    // Whole numbers below 10^14 are what %.14g writes without an exponent: their digits.
    if (d == 0) {
      // The sign of negative zero is written by hand, as the integer cast below would lose it.
      out += std::signbit(d) ? "-0" : "0";
      return;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
    out.append(buf, r.ptr - buf);
    return;
  }
  if (std::isnan(d)) {
    out += std::signbit(d) ? "-nan" : "nan";
    return;
  }
  // Takes fractions, infinities and large values: 1e14 has 15 digits and becomes 1e+14. Digits
  // past the 14th are rounded away, so 0.1 + 0.2 gives 0.3.
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 14);
  out.append(buf, r.ptr - buf);
}

std::string number_g14(double d) {
  std::string s;
  append_number_g14(s, d);
  return s;
}

void serialize_append(std::string& out, const std::vector<Value>& values) {
  Writer w(out);
  w.write(values);
}

std::string serialize_to_string(const std::vector<Value>& values) {
  std::string out;
  out.reserve(256);
  serialize_append(out, values);
  return out;
}

std::string serialize_to_string(const Value& value) {
  return serialize_to_string(std::vector<Value>{value});
}

bool serialize(std::FILE* file, const std::vector<Value>& values) {
  if (!file) return false;
  std::string text = serialize_to_string(values);
  // True means that stdio took all the bytes; some may still be buffered, so the caller's flush or
  // close can fail later. The file is left open.
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

bool serialize(std::FILE* file, const Value& value) {
  return serialize(file, std::vector<Value>{value});
}

void store(const std::string& path, const std::vector<Value>& values) {
  // The text is complete before fopen empties the old file, so an exception while building it
  // leaves that file as it was.
  std::string text = serialize_to_string(values);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error(path + ": " + std::strerror(errno));
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Saved because fclose may change errno. Closing flushes the buffer, so a full disk may show up
  // only there; an earlier write error keeps its own message.
  int saved = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) throw std::runtime_error(path + ": " + std::strerror(saved));
}

void store(const std::string& path, const Value& value) {
  store(path, std::vector<Value>{value});
}

LoadResult load(const std::string& path, const LoadEnv* env) {
  LoadResult result;
  FileRead file = read_file(path);
  if (!file.ok()) {
    // The not_a_file status gets a fixed text; the other failures are described from the error
    // number in file.error.
    result.error = path + ": " +
                   (file.status == FileReadStatus::not_a_file ? std::string("not a regular file")
                                                              : std::strerror(file.error));
    persistence_log().error("%s", result.error);
    return result;
  }
  PersistenceReadResult r = read_persistence_text(file.bytes, env);
  result.ok = r.ok;
  result.values = std::move(r.values);
  result.error = std::move(r.error);
  // The path is added for the log only; result.error keeps the reader's own message.
  if (!result.ok) persistence_log().error("%s: %s", path, result.error);
  return result;
}

}  // namespace zcore::persistence
