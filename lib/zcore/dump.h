// Debugging helpers: tables rendered as indented text, and watched tables whose reads and
// writes are reported. Modules put getdump/getfulldump text of records into their log lines.
//
// Dump text: "self: \t<text of t>\n", then one line per key of t, sorted by the key's text:
//   <indent>    [<key text>]<filler>  ->  <value text>\t[(seen)]
// where a text key shows in single quotes, the filler pads the key to the widest key of its
// table, and "(seen)" marks a table this dump has already opened. Nested tables are opened below
// their line, `level` levels deep in all; a table shown again is not opened again.
//
// Texts of values: numbers as %.14g, texts without quotes, true/false, nil, tables as
// "table: #<id>".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "lib/zcore/value.h"

namespace zcore {

constexpr int kDumpAllLevels = 99999999;

std::string getfulldump(const Value& t, int level = kDumpAllLevels, std::string_view indent = {});
// getfulldump(t, 1): the entries of t only.
std::string getdump(const Value& t);
// Write the dump text to standard output.
void fulldump(const Value& t, int level = kDumpAllLevels, std::string_view indent = {});
void dump(const Value& t);
// C++ has no listing of a caller's locals: the dump of an empty table.
std::string getdumplocals(int level = 1);
// The plain text of a value (tables by kind and identity).
std::string rawtostring(const Value& v);

// A watched table (proxywatch). Reads and writes made through the watch are reported; the
// entries stay in the watched table itself, so code holding the table keeps every value.
class TableWatch {
 public:
  using Sink = std::function<void(std::string_view text)>;

  // `keys`: nil watches every key, a table watches the values of its list, anything else none.
  // `mode`: letters among r (reads), w (writes), c (changes: writes of a different value),
  // t (a stack trace after each report); a mode with none of r, w and c, or any other text,
  // reports reads and writes. With `use_print` each report is a line of standard output;
  // otherwise it is written as it stands (and flushed).
  TableWatch(Value t, const Value& keys, std::string_view mode, bool use_print);

  const Value& get(const Value& key) const;
  void set(const Value& key, Value value);
  // The record that holds the entries.
  const Value& holder() const { return table_; }

  // Where reports go instead of standard output (tests).
  void set_sink(Sink sink) { sink_ = std::move(sink); }

 private:
  bool watched(const Value& key) const;
  void report(const std::string& message) const;

  Value table_;
  Value keys_;  // a table of watched keys -> true, or nil for all
  bool all_keys_ = true;
  bool reads_ = false, writes_ = false, changes_ = false, trace_ = false;
  bool use_print_ = false;
  Sink sink_;
};

TableWatch proxywatch(const Value& t, const Value& keys = Value(), std::string_view mode = "rw",
                      bool use_print = false);

}  // namespace zcore
