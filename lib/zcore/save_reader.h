// The strict reader of save text: exactly the form the persistence writer writes, and nothing
// else. It builds values from literals alone; it names nothing but `multiRefObjects` and `obj1`,
// calls nothing and computes nothing, so "return os.exit()" is refused, never run.
//
// Accepted, with any blanks, tabs and line breaks between the parts:
//   [ local multiRefObjects = { {};{};... } -- comment to the end of the line
//     multiRefObjects[i][key] = value; ... ]
//   local obj1 = value
//   return obj1
// (or a lone "return", the text of no value). A value is nil, true, false, a number with an
// optional leading minus, a double-quoted string, multiRefObjects[i], or a table of
// "[key] = value;" entries. The writer's forms of non-finite numbers read back: 1e9999 and
// -1e9999 as infinities, 0/0 as NaN.
//
// Errors carry the line: "line 3: '=' expected near 'x'". A text that is not save text is a
// parse error; a text that parses but whose shared block assigns into a shared table it did not
// declare (or uses a nil or NaN key) fails to build, which `build_failed` tells apart, so the
// storage layer can log its two messages. A reference to an undeclared shared table anywhere
// else reads as nil. Braces nest at most kMaxSaveDepth deep.
//
// The reader does not log: its callers (the storage layer) log each failure with their own
// message, and a second line would crowd the error screen's short list.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/value.h"

namespace zcore {

// The longest chain of tables a save may hold, counted in tables. The reader takes braces
// nested at most this deep, and the storage layer neither writes nor loads a record whose tables
// chain deeper, shared tables followed: code that walks a record recursively (deep copies,
// comparisons) must not exhaust the stack, and a record that is written must load back.
constexpr int kMaxSaveDepth = 200;

// The number of tables on the longest chain of tables inside `v` (0 for a value that is not a
// table, 1 for a table holding no table), keys and shared tables followed. Tables that reach one
// another through a cycle all count on every chain through them, so the answer depends only on
// the shape of the data, never on the order in which it is walked: a record and the record read
// back from its text always get the same answer.
int table_depth(const Value& v);
// Whether table_depth(v) is above `limit`.
bool nests_deeper_than(const Value& v, int limit = kMaxSaveDepth);

struct SaveReadResult {
  bool ok = false;
  Value value;
  std::string error;
  bool build_failed = false;
};

// Reads one save record.
SaveReadResult read_save_text(std::string_view text);

struct PersistenceReadResult {
  bool ok = false;
  std::vector<Value> values;
  std::string error;
  bool build_failed = false;
};

// Reads the writer's whole form back (the persistence `load`): any number of "local objN"
// values and "return obj1 ,obj2 ...", comments between the parts, and bare names, which are
// looked up in `env` (nil when absent or not found). Still nothing is called or computed.
PersistenceReadResult read_persistence_text(std::string_view text,
                                            const std::map<std::string, Value, std::less<>>* env);

}  // namespace zcore
