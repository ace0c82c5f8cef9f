// The table-literal persistence writer: values to text that reads back to the same values,
// shared and cyclic tables included. It is the one writer of the save files.
//
// The text is, in order:
//   - when some table is reached more than once: "local multiRefObjects = {", one "{};" per
//     shared table on one line, and "} -- multiRefObjects"; then one line
//     "multiRefObjects[i][key] = value;" per entry of each shared table;
//   - "local objN = value" for each value written;
//   - "return obj1 ,obj2 ..." (just "return" when no value is written).
// Tables are written in braces, one "[key] = value;" line per entry, indented by one tab per
// level, keys sorted (numbers ascending, then texts by bytes, then booleans and tables), so the
// text of data without shared tables depends only on the data: the storage layer compares texts
// to skip unchanged saves. Numbers are written as %.14g writes them (locale-independent); texts in
// double quotes with '"', '\' and line feeds escaped by a backslash and other control bytes as
// decimal escapes.
//
// Numbers that %.14g cannot write so that they read back:
//   +infinity is written 1e9999, -infinity -1e9999 (the readers round them to infinity),
//   NaN is written 0/0 (the save reader takes exactly that form as NaN).
// All three are also what the scripting language itself evaluates to those values.
//
// A table nested more than `kMaxInlineDepth` levels inside other tables is written as a shared
// table, so the text's braces never nest deeper than the save reader takes, however deep the
// data. Saves also bound the data itself: the storage layer writes no record whose tables chain
// deeper than kMaxSaveDepth (`nests_deeper_than`), the same bound its loads apply, so a save
// that is written always loads back.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/save_reader.h"
#include "lib/zcore/value.h"

namespace zcore::persistence {

constexpr int kMaxInlineDepth = 100;
static_assert(kMaxInlineDepth + 1 <= kMaxSaveDepth,
              "the writer's inline tables must nest within the reader's limit");

// The text for the given values.
std::string serialize_to_string(const Value& value);
std::string serialize_to_string(const std::vector<Value>& values);
// Appends the text to `out` (lets a caller reuse one buffer).
void serialize_append(std::string& out, const std::vector<Value>& values);

// Writes the text to an open file; false when the write failed.
bool serialize(std::FILE* file, const Value& value);
bool serialize(std::FILE* file, const std::vector<Value>& values);

// Writes the text to `path`, replacing the file. Throws std::runtime_error with the system's
// message when the file cannot be opened or written.
void store(const std::string& path, const Value& value);
void store(const std::string& path, const std::vector<Value>& values);

// Names that a text read by `load` may use without defining them.
using LoadEnv = std::map<std::string, Value, std::less<>>;

struct LoadResult {
  bool ok = false;
  std::vector<Value> values;  // the values of the final return statement
  std::string error;
};

// Reads the text of `path` back, as data only: the writer's statements and value forms, with
// comments allowed between them; a name the text uses without defining it is looked up in `env`
// and is nil otherwise. An unreadable or malformed file gives ok false and the error text, also
// logged by the logger "persistence".
LoadResult load(const std::string& path, const LoadEnv* env = nullptr);

// The %.14g text of a number ("3", "0.5", "1e+15", "inf", "-nan"), whatever the C locale.
void append_number_g14(std::string& out, double d);
std::string number_g14(double d);

}  // namespace zcore::persistence
