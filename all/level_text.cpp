/*
 * Turns a value tree into text in one recursive walk. value() writes the leaves and passes tables
 * to table(), which takes their order from entries() and calls value() again for keys and
 * contents. The text grows in a single string that take() moves out, so a Writer serves one
 * conversion. open_ holds the tables on the path from the root, which is what ends the recursion
 * on a cycle.
 */
#include "all/level_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fmt/printf.h>

#include "all/level_files.h"
#include "lib/zcore/log.h"

namespace level_text {

namespace {

using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("level_text");
  return l;
}

bool is_reserved(std::string_view s) {
  static constexpr std::array<std::string_view, 22> words = {
      "and",      "break",  "do",   "else", "elseif", "end",  "false", "for",
      "function", "goto",   "if",   "in",   "local",  "nil",  "not",   "or",
      "repeat",   "return", "then", "true", "until",  "while"};
  return std::find(words.begin(), words.end(), s) != words.end();
}

std::string number(double d) {
  // NaN and the infinities have no numeral, so they are written as divisions that yield them.
  if (std::isnan(d)) return "(0/0)";
  if (std::isinf(d)) return d < 0 ? "(-1/0)" : "(1/0)";
  return level_files::exact_number_text(d);
}

class Writer {
 public:
  explicit Writer(const Options& o) : o_(o) {}

  void value(const Value& v, int level) {
    switch (v.type()) {
      case Value::Type::Nil:
        out_ += "nil";
        break;
      case Value::Type::Boolean:
        out_ += v.as_bool() ? "true" : "false";
        break;
      case Value::Type::Number:
        out_ += number(v.as_number());
        break;
      case Value::Type::String:
        out_ += quote(v.as_string());
        break;
      case Value::Type::Table:
        table(v, level);
        break;
    }
  }

  std::string take() { return std::move(out_); }

 private:
  struct Entry {
    Value key;  // nil: written by position
    Value value;
  };

  bool skipped(const Value& key) const {
    return key.is_string() && o_.skip_keys.count(key.as_string()) > 0;
  }

  // Splits the contents into entries written by position, numbered keys and the rest. Position
  // needs an array without gaps: a, nil, c has a hole, so `list` stays empty and the keys are
  // written as `[1]` and `[3]`; by position c would move to 2.
  std::vector<Entry> entries(const zcore::Table& t) const {
    const auto& array = t.array();
    const bool holes =
        std::any_of(array.begin(), array.end(), [](const Value& v) { return v.is_nil(); });
    // Judged before skip_keys applies, so a list whose sole extra key is a skipped one still
    // counts as not plain and is sorted by list_less.
    const bool plain = !holes && t.hash().empty();
    std::vector<Entry> list;
    std::vector<Entry> named;
    std::vector<Entry> numbered;
    for (size_t i = 0; i < array.size(); ++i) {
      if (array[i].is_nil()) continue;
      if (holes) {
        numbered.push_back({Value(static_cast<double>(i + 1)), array[i]});
      } else {
        list.push_back({Value(), array[i]});
      }
    }
    for (const auto& [k, v] : t.hash()) {
      if (v.is_nil() || skipped(k)) continue;
      if (k.is_number()) {
        numbered.push_back({k, v});
      } else {
        named.push_back({k, v});
      }
    }
    if (o_.list_less && !plain) {
      // Positional entries carry no key, so sorting renumbers them: what stood third may be read
      // back as first.
      std::stable_sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
        return o_.list_less(a.value, b.value);
      });
      // "template" first; the map already holds the rest of the texts in byte order.
      std::stable_partition(named.begin(), named.end(), [](const Entry& e) {
        return e.key.is_string() && e.key.as_string() == "template";
      });
      std::vector<Entry> all = std::move(named);
      all.insert(all.end(), list.begin(), list.end());
      all.insert(all.end(), numbered.begin(), numbered.end());
      return all;
    }
    std::vector<Entry> all = std::move(list);
    all.insert(all.end(), numbered.begin(), numbered.end());
    // Numbers sort before texts and booleans in the table's own order.
    std::stable_partition(named.begin(), named.end(),
                          [](const Entry& e) { return e.key.is_string(); });
    all.insert(all.end(), named.begin(), named.end());
    return all;
  }

  void newline(int level) {
    out_ += "\n";
    out_.append(static_cast<size_t>(level * o_.indent), ' ');
  }

  void key(const Value& k, int level) {
    if (k.is_string() && is_plain_name(k.as_string())) {
      out_ += k.as_string();
    } else {
      out_ += "[";
      // Going through value() quotes text keys, so the reserved word `end` comes out as `["end"]`.
      value(k, level);
      out_ += "]";
    }
    out_ += o_.one_line ? "=" : " = ";
  }

  void table(const Value& v, int level) {
    const zcore::Table* t = v.as_table().get();
    // open_ lists the tables being written right now, not those met so far: a table shared by two
    // siblings is written in full twice.
    if (open_.count(t)) {
      log().error("a table holds itself; its inner occurrence is written as nil");
      out_ += "nil";
      return;
    }
    std::vector<Entry> list = entries(*t);
    if (list.empty()) {
      out_ += "{}";
      return;
    }
    open_.insert(t);
    out_ += "{";
    for (size_t i = 0; i < list.size(); ++i) {
      if (!o_.one_line) newline(level + 1);
      if (!list[i].key.is_nil()) key(list[i].key, level + 1);
      value(list[i].value, level + 1);
      if (i + 1 < list.size()) out_ += ",";
    }
    if (!o_.one_line) newline(level);
    out_ += "}";
    open_.erase(t);
  }

  const Options& o_;
  std::string out_;
  std::unordered_set<const zcore::Table*> open_;
};

}  // namespace

bool is_plain_name(const std::string& s) {
  if (s.empty() || is_reserved(s)) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(s[0])) return false;
  return std::all_of(s.begin(), s.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

std::string quote(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    // Where char is signed, bytes above 127 would be negative without this cast, pass the `c < 32`
    // test and be escaped wrongly.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 32 || c == 127) {
          // Three digits keep a following digit out of the escape: byte 1 before the character 2
          // gives `\0012`, where `\12` would mean byte 12.
          out += fmt::sprintf("\\%03d", static_cast<int>(c));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += "\"";
  return out;
}

std::string to_text(const zcore::Value& v, const Options& options) {
  Writer w(options);
  w.value(v, 0);
  return w.take();
}

}  // namespace level_text
