// Writes values as table-literal text that the data reader reads back: the form in which the
// level editor and the stage tools write paths files (one line) and stage data files (indented
// blocks, keys in a chosen order).
//
// Plain lists are written by position, other keys as `name = value` (or `[key] = value` where
// the key is not a plain name). Numbers are written so that they read back exactly. A table
// that contains itself is written once and its inner occurrence as nil (logged): data files
// hold trees.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "lib/zcore/value.h"

namespace level_text {

struct Options {
  // One line, or indented blocks of `indent` blanks per level.
  bool one_line = true;
  int indent = 4;
  // Text keys left out at every level.
  std::set<std::string> skip_keys;
  // When set, a table with keys beyond a plain list is written with the key "template" first,
  // its other text keys by bytes, then its list entries (positionally) ordered by this test;
  // numeric keys outside the list follow in number order. Tables that are plain lists keep
  // their order.
  std::function<bool(const zcore::Value& a, const zcore::Value& b)> list_less;
};

std::string to_text(const zcore::Value& v, const Options& options = {});

// A text in double quotes with the escapes the reader understands.
std::string quote(const std::string& s);
// Whether a text key can be written as a bare name.
bool is_plain_name(const std::string& s);

}  // namespace level_text
