// The data reader of content files (.tbl): table-literal text read as data, never run as code.
//
// A file is either `local name = expr` statements followed by a final `return expr` (both
// optional), or one bare expression. Expressions are the scripting language's literals and a
// little arithmetic:
//   - nil, true, false, numbers (decimal and hexadecimal; "-0" reads as a number equal to 0),
//     quoted strings with the language's escapes, [[long strings]];
//   - table constructors: positional items (with holes: {nil, nil, 1} has length 3),
//     `name = value` and `[expr] = value` fields, ',' or ';' between fields, a trailing one
//     allowed; positional items are numbered 1, 2, ... whatever explicit keys stand beside them,
//     and win over an explicit key they meet, as in the language ({[3] = 6, 6} holds 6 at 1 and 3);
//   - unary minus, + - * / // % ^ with the language's precedence (% and // floor), '..' joining
//     strings and numbers, parentheses;
//   - names: earlier locals, then the environment's constants ("math.pi" by its dotted name);
//     indexing of tables with .name and [expr];
//   - calls of the environment's helper functions only (`v(x, y)`, `r(x, y, w, h)`, `fts(n)`,
//     `math.floor(x)`, ...).
// Comments (-- to the end of the line, --[[ long ]]) go anywhere between tokens. An unknown name
// or function, a call of anything else, a function literal or any statement but `local` is an
// error. Errors are logged by the logger "data_reader" as "chunk:line: message" and the result is
// nullopt. Nesting is bounded (kMaxDataDepth), so hostile text cannot exhaust the stack; what one
// text may build is bounded too (kMaxDataText, kMaxDataList, kMaxDataTotal), so a few lines that
// double a string or a table again and again cannot exhaust the memory.
//
// Tables read from text remember where they were written: data_origin(table) gives the chunk
// and line of their opening brace (or of the helper call that made them), for loaders that
// report problems with file and line.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/value.h"

namespace zcore {

constexpr int kMaxDataDepth = 200;
// The longest string a text may make (by joining strings), in bytes.
constexpr size_t kMaxDataText = size_t{1} << 20;
// The most fields one table constructor may hold.
constexpr size_t kMaxDataList = size_t{1} << 20;
// The most one text may build, in bytes: the text itself, every string it makes or copies and
// every table field. A longer file is refused before it is read.
constexpr size_t kMaxDataTotal = size_t{64} << 20;

struct DataEnv {
  // A helper callable from data. Missing arguments are nil. It reports bad arguments by
  // throwing std::exception (a std::runtime_error with the message); the reader logs the message
  // with the file and line of the call.
  using Function = std::function<Value(const std::vector<Value>& args)>;

  std::map<std::string, Value, std::less<>> constants;
  std::map<std::string, Function, std::less<>> functions;
  // Whether tables read remember their origin (data_origin).
  bool record_origins = true;

  // The helpers of the content files: v, vv, r, fts (frames at 30 per second to seconds),
  // V.* (points and rectangles), zm.* (angle constants and small numeric functions) and math.*.
  static DataEnv with_helpers();
};

// The environment used when none is given: the helpers, plus whatever constants and functions
// the layers above register for data files at start-up (the build's constants, for instance).
DataEnv& default_data_env();

// Reads a content text. `chunk_name` names it in messages (the file path). On an error logs it
// and returns nullopt; the message also goes to `error` when given.
std::optional<Value> read_data_text(std::string_view text, std::string_view chunk_name,
                                    const DataEnv* env = nullptr, std::string* error = nullptr);

// Reads a content file (whole, with one sized read). A file that cannot be opened is logged at
// info level (callers decide whether a missing file is a fault) and gives nullopt; a folder or a
// file longer than kMaxDataTotal is an error; everything else as read_data_text.
std::optional<Value> read_data_file(const std::string& path, const DataEnv* env = nullptr,
                                    std::string* error = nullptr);

struct DataOrigin {
  std::string chunk;
  int line = 0;
};

// Where a table read by the data reader was written; nullopt for other tables.
std::optional<DataOrigin> data_origin(const Table* table);
std::optional<DataOrigin> data_origin(const Value& value);
// "chunk:line", or "?" for a table without origin: for messages.
std::string describe_origin(const Value& value);

}  // namespace zcore
