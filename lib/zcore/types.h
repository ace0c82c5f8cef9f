// The null sentinel and numbered constants.
//
// `null_value()` is one sentinel object that stands for "deliberately nothing" where nil would
// mean "not given". Every member read or write fails with an error naming the member; its text is
// "NULL"; asking for its behaviour gives the sentinel itself, so it cannot be changed. It is not
// the NULL that data files name (the constants' text marker): this one is never visible to data.
//
// `define_enum(list, env)` numbers a list of names: the text at position i becomes the constant i
// in `env` (data files see the constants of their environment), and the list gets name = i too.
//
//   Value modes = Value::list({"MODE_A", "MODE_B"});
//   zcore::define_enum(modes, env);   // env.constants MODE_A = 1, MODE_B = 2; modes.MODE_A = 1
#pragma once

#include <string>
#include <string_view>

#include "lib/zcore/value.h"

namespace zcore {

struct DataEnv;

class NullValue {
 public:
  NullValue(const NullValue&) = delete;
  NullValue& operator=(const NullValue&) = delete;

  // Both throw std::runtime_error ("Error: trying to access member x of NULL value", "Error:
  // trying to set member x of NULL value").
  [[noreturn]] const Value& get(std::string_view member) const;
  [[noreturn]] void set(std::string_view member, const Value& value) const;
  std::string text() const { return "NULL"; }
  // Its behaviour is not open to inspection: the sentinel itself.
  const NullValue& behaviour() const { return *this; }

 private:
  NullValue() = default;
  friend const NullValue& null_value();
};

// The one sentinel.
const NullValue& null_value();

// Defines the names of `list` (a non-empty list of texts) as the constants 1..n of `env` and adds
// name = position to the list; returns the list. Throws std::runtime_error, leaving the constants
// of earlier positions defined, for a list that is missing or empty ("Error: enum expects an array
// table with at least one string item"), an item that is not a text ("Error: enum itmes must be
// strings (number found at position 2)") and a name `env` already holds ("Error: enum redefines
// symbol 'NAME'").
const Value& define_enum(const Value& list, DataEnv& env);

}  // namespace zcore
