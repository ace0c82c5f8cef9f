// Reader of the .NET remoting binary format (the stream the .NET binary formatter writes), as
// the first game's older desktop edition wrote its save slots, and the flattening of its
// records into plain tables keyed by member names.
//
// A record is a table holding its record name under `_type` and the format's fields under
// their names; class records also hold `MemberNames`, `BinaryTypeEnums`, `member_infos` and
// `member_values` (lists from position 1, with holes where a member has no value), arrays hold
// their elements under `elements` (position -> record). Records refer to one another by object
// id only, so a parse result never holds a reference cycle.
//
// Input comes from outside the game: every read is bounds-checked, and nesting, reference
// cycles and work beyond fixed limits are refused with a logged error. Logs go to the logger
// "dotnet_bfds".
#pragma once

#include <string_view>

#include "lib/zcore/value.h"

namespace zcore::dotnet_bfds {

// Deepest nesting of records that parse and flatten follow.
constexpr int max_depth = 256;

// When set, errors inside `parse` reach the caller as std::runtime_error instead of being
// logged; nothing in the game sets it.
inline bool raise_errors = false;

// The records of the stream in `buffer`: a table with `records` (top-level records in stream
// order), `library` (class records by object id) and `object_index` (class records, records of
// a class with id, and arrays, by object id). Nil on failure (logged). Each call starts afresh.
Value parse(std::string_view buffer);

// Plain tables for the record `target` of the parse result `stream`: class members by name,
// array elements as a list, references followed, enumeration values as their number. Nil on
// failure (logged "Error flattening object: %s").
Value flatten(const Value& stream, const Value& target);

}  // namespace zcore::dotnet_bfds
