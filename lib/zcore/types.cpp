/*
 * Implements the refusing side of the null sentinel and turns a list of names into numbered
 * constants. The sentinel is one object that cannot be copied, so its address identifies it.
 * define_enum writes each name to the environment and to the list before it checks the next item.
 */
#include "lib/zcore/types.h"

#include <stdexcept>

#include "lib/zcore/data_reader.h"

namespace zcore {

const Value& NullValue::get(std::string_view member) const {
  throw std::runtime_error("Error: trying to access member " + std::string(member) +
                           " of NULL value");
}

void NullValue::set(std::string_view member, const Value&) const {
  throw std::runtime_error("Error: trying to set member " + std::string(member) + " of NULL value");
}

const NullValue& null_value() {
  static const NullValue sentinel;
  return sentinel;
}

const Value& define_enum(const Value& list, DataEnv& env) {
  if (!list.is_table() || list.length() < 1) {
    throw std::runtime_error("Error: enum expects an array table with at least one string item");
  }
  const int n = list.length();
  for (int i = 1; i <= n; ++i) {
    const Value& item = list[i];
    if (!item.is_string()) {
      throw std::runtime_error(std::string("Error: enum itmes must be strings (") +
                               item.type_name() + " found at position " + std::to_string(i) + ")");
    }
    const std::string& name = item.as_string();
    // {"A", "A"} fails here at i = 2, since position 1 has already defined A.
    if (env.constants.count(name) || env.functions.count(name)) {
      throw std::runtime_error("Error: enum redefines symbol '" + name + "'");
    }
    env.constants.emplace(name, Value(i));
    // A text key goes to the map part of the table, so neither the length nor `name`, which refers
    // into the list, is disturbed.
    list.set(name, i);
  }
  return list;
}

}  // namespace zcore
