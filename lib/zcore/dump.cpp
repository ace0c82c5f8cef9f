/*
 * Renders tables as indented text and wraps a table so that reads and writes made through the
 * wrapper are reported. Rendering gathers each opened table into a frame of sorted lines and walks
 * a stack of frames depth first, so a nested table's entries follow directly below its own line. A
 * watch settles at construction what it reports; get and set then pass through to the held table,
 * and report sends the text to the sink or to standard output.
 */
#include "lib/zcore/dump.h"

#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "lib/zcore/persistence.h"

namespace zcore {

namespace {

struct DumpLine {
  std::string key_text;   // 'name' for text keys
  std::string sort_text;  // the key's text without quotes
  Value value;
};

struct DumpFrame {
  std::vector<DumpLine> lines;
  size_t next = 0;
  size_t width = 0;
  std::string indent;
  int depth = 1;
};

// The whole table is gathered first because the widest key must be known before a line is printed.
// Width counts the quotes, sorting does not, and numbers sort as text, so 10 comes before 2.
DumpFrame open_table(const Table& t, std::string indent, int depth) {
  DumpFrame f;
  f.indent = std::move(indent);
  f.depth = depth;
  t.for_each([&](const Value& k, const Value& v) {
    DumpLine l;
    l.sort_text = rawtostring(k);
    l.key_text = k.is_string() ? "'" + k.as_string() + "'" : l.sort_text;
    l.value = v;
    f.width = std::max(f.width, l.key_text.size());
    f.lines.push_back(std::move(l));
  });
  // Walk order breaks ties between keys of equal text (1 and "1"), so the text is stable.
  std::stable_sort(f.lines.begin(), f.lines.end(),
                   [](const DumpLine& a, const DumpLine& b) { return a.sort_text < b.sort_text; });
  return f;
}

// Skips the two innermost frames, normally this function and its caller. The names share one
// allocation, so one free releases them; if it is null, frames print as "?".
std::string stack_trace() {
  void* frames[64];
  int n = backtrace(frames, 64);
  char** syms = backtrace_symbols(frames, n);
  std::string out = "stack traceback:";
  for (int i = 2; i < n; ++i) {
    out += "\n\t";
    out += syms ? syms[i] : "?";
  }
  std::free(syms);
  return out;
}

}  // namespace

std::string rawtostring(const Value& v) {
  switch (v.type()) {
    case Value::Type::Nil:
      return "nil";
    case Value::Type::Boolean:
      return v.as_bool() ? "true" : "false";
    case Value::Type::Number:
      return persistence::number_g14(v.as_number());
    case Value::Type::String:
      return v.as_string();
    case Value::Type::Table:
      return v.describe();
  }
  return "?";
}

std::string getfulldump(const Value& t, int level, std::string_view indent) {
  std::string out = "self: \t" + rawtostring(t) + "\n";
  if (!t.is_table()) return out;
  // An explicit stack, so a long chain of nested tables cannot exhaust the call stack.
  std::unordered_set<const Table*> opened;
  std::vector<DumpFrame> stack;
  opened.insert(t.as_table().get());
  stack.push_back(open_table(*t.as_table(), std::string(indent), 1));
  while (!stack.empty()) {
    DumpFrame& f = stack.back();
    if (f.next >= f.lines.size()) {
      stack.pop_back();
      continue;
    }
    const DumpLine& l = f.lines[f.next++];
    size_t filler = f.width - l.key_text.size();
    bool is_table = l.value.is_table();
    // Tested before the table joins `opened`, so a first meeting is unmarked while a table holding
    // itself shows (seen). A line stopped by the level limit does not add its table.
    bool seen = is_table && opened.count(l.value.as_table().get()) > 0;
    out += f.indent;
    out += "    [";
    out += l.key_text;
    out += ']';
    out.append(filler, ' ');
    out += "  ->  ";
    out += rawtostring(l.value);
    out += '\t';
    if (seen) out += "(seen)";
    out += '\n';
    if (is_table && !seen && f.depth < level) {
      // With a widest key text of 5 and this one 3, filler is 2, so the child's lines start 2 + 6
      // = 8 columns further in.
      std::string child_indent = f.indent + std::string(filler, ' ') + "  " + "    ";
      int depth = f.depth + 1;
      Value child = l.value;  // `f` and `l` die with the push below
      opened.insert(child.as_table().get());
      stack.push_back(open_table(*child.as_table(), std::move(child_indent), depth));
    }
  }
  return out;
}

std::string getdump(const Value& t) {
  return getfulldump(t, 1);
}

void fulldump(const Value& t, int level, std::string_view indent) {
  std::string s = getfulldump(t, level, indent);
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

void dump(const Value& t) {
  fulldump(t, 1);
}

std::string getdumplocals(int level) {
  return getfulldump(Value::table(), level);
}

// One character that is not an ASCII letter discards the whole mode, so "c1" acts as "rw". Mode
// "t" keeps its trace and reports both reads and writes.
TableWatch::TableWatch(Value t, const Value& keys, std::string_view mode, bool use_print)
    : table_(std::move(t)), use_print_(use_print) {
  bool letters = !mode.empty();
  for (char c : mode) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) letters = false;
  }
  if (!letters) mode = "rw";
  reads_ = mode.find('r') != std::string_view::npos;
  writes_ = mode.find('w') != std::string_view::npos;
  changes_ = mode.find('c') != std::string_view::npos;
  trace_ = mode.find('t') != std::string_view::npos;
  if (!reads_ && !writes_ && !changes_) reads_ = writes_ = true;
  if (keys.is_nil()) {
    all_keys_ = true;
  } else {
    all_keys_ = false;
    // A set of its own, so later edits to the caller's list do not alter what is watched; it stays
    // empty when `keys` is not a table.
    keys_ = Value::table();
    if (keys.is_table()) {
      for (int i = 1; i <= keys.length(); ++i) {
        const Value& k = keys[i];
        if (!k.is_nil()) keys_.set(k, true);
      }
    }
  }
}

bool TableWatch::watched(const Value& key) const {
  return all_keys_ || keys_.get(key).truthy();
}

void TableWatch::report(const std::string& message) const {
  std::string text = message;
  if (trace_) text += "\n" + stack_trace() + "\n\n";
  if (use_print_) text += '\n';
  if (sink_) {
    sink_(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

const Value& TableWatch::get(const Value& key) const {
  const Value& v = table_.get(key);
  if (reads_ && watched(key)) {
    report("====== Reading from " + rawtostring(table_) + " | " + rawtostring(key) + " ==> " +
           rawtostring(v));
  }
  return v;
}

// The report precedes the store because the change test needs the old value. Writes win over
// changes: "wc" gives one Writing report even for an equal value.
void TableWatch::set(const Value& key, Value value) {
  if (watched(key)) {
    if (writes_) {
      report("====== Writing to " + rawtostring(table_) + " | " + rawtostring(key) +
             " <== " + rawtostring(value));
    } else if (changes_ && table_.get(key) != value) {
      report("====== Changing " + rawtostring(table_) + " | " + rawtostring(key) +
             " <== " + rawtostring(value));
    }
  }
  table_.set(key, std::move(value));
}

TableWatch proxywatch(const Value& t, const Value& keys, std::string_view mode, bool use_print) {
  return TableWatch(t, keys, mode, use_print);
}

}  // namespace zcore
