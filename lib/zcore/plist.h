// Property lists: the binary form and the XML form read into plain values, and a value
// written as an XML property list.
//
// What a property list becomes: a dictionary a table from its keys (read as values of their
// own) to its values; an array a list from position 1; integers, reals and identifiers
// numbers; a date a number in the binary form and its text in the XML form; texts and data
// blocks texts of bytes (an XML data block stays its encoded text, a binary UTF-16 text its raw
// big-endian bytes); booleans; null nothing (an absent dictionary entry, a gap in an array).
//
// The reader is meant for files from outside the game: every read is bounds-checked, and
// reference cycles, nesting deeper than `max_depth` and lists that would expand beyond
// `max_objects` objects are refused with a logged error. Logs go to the logger "zcore.plist".
#pragma once

#include <string>
#include <string_view>

#include "lib/zcore/value.h"

namespace zcore::plist {

// Deepest nesting of arrays and dictionaries that the reader follows.
constexpr int max_depth = 256;
// Most objects one binary read may produce (a binary list may reference one object from many
// places, and each reference is read anew).
constexpr long max_objects = 1L << 20;

// The value the property list in `buffer` holds: read as the binary form when the buffer
// begins with "bplist", as the XML form when it begins with "<?xml". Nil on failure (logged),
// and nil for an XML list whose `plist` element holds no `dict`.
Value parse(std::string_view buffer);

// The text of an XML property list holding `t`.
std::string to_plist(const Value& t);

// The XML element lines for the value `t`, indented by `level` tabs: a table with a non-empty
// list as an array (its keys dropped), any other table as a dictionary, booleans, numbers as
// reals, texts as strings; other values give nothing. A table met again inside itself is not
// written a second time (logged), so cyclic data cannot loop.
std::string to_xml(const Value& t, int level);

}  // namespace zcore::plist
