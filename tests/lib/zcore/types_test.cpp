/*
 * Checks two pieces of zcore: the shared null object, whose member reads and writes throw, and
 * define_enum, which numbers a list's names from 1 both in the environment's constants and in the
 * list itself. Failures go through error_of, which turns a thrown error into its text so that the
 * exact message can be compared. The enum tests also check what stays defined after a failure.
 */
#include "lib/zcore/types.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "lib/zcore/data_reader.h"

namespace {

using zcore::Value;

// The message of what `f` throws, or "" when it does not throw.
template <class F>
std::string error_of(F&& f) {
  // Only std::runtime_error is turned into text. An exception of another type leaves error_of and
  // fails the running test.
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(NullValue, EveryMemberAccessFailsNamingTheMember) {
  const zcore::NullValue& null = zcore::null_value();
  EXPECT_EQ(&null, &zcore::null_value());
  EXPECT_EQ(&null.behaviour(), &null);
  EXPECT_EQ(null.text(), "NULL");
  EXPECT_EQ(error_of([&] { null.get("hp"); }), "Error: trying to access member hp of NULL value");
  EXPECT_EQ(error_of([&] { null.set("hp", Value(1)); }),
            "Error: trying to set member hp of NULL value");
}

TEST(DefineEnum, NumbersTheNamesInTheEnvironmentAndTheList) {
  zcore::DataEnv env;
  Value list = Value::list({"A", "B"});
  EXPECT_EQ(zcore::define_enum(list, env), list);
  EXPECT_EQ(env.constants.at("A"), Value(1));
  EXPECT_EQ(env.constants.at("B"), Value(2));
  // The numbers are stored under the names as text keys, beside the items, so the length stays 2.
  EXPECT_EQ(list["A"], Value(1));
  EXPECT_EQ(list["B"], Value(2));
  EXPECT_EQ(list.length(), 2);
  // Data read in that environment sees the constants.
  std::optional<Value> v = zcore::read_data_text("return { B, A }", "enum", &env);
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[1], Value(2));
  // Again: the first name is already defined.
  EXPECT_EQ(error_of([&] {
              zcore::define_enum(Value::list({"A", "B"}), env);
            }),
            "Error: enum redefines symbol 'A'");
}

TEST(DefineEnum, RefusesWhatIsNotAListOfNewNamesKeepingEarlierOnes) {
  const std::string not_a_list = "Error: enum expects an array table with at least one string item";
  struct Case {
    const char* what;
    Value list;
    std::string error;
    std::vector<std::string> defined;
  } cases[] = {
      {"nothing", Value(), not_a_list, {}},
      {"an empty list", Value::table(), not_a_list, {}},
      {"a text", Value("A"), not_a_list, {}},
      {"a number at 2",
       Value::list({"X", 5, "Y"}),
       "Error: enum itmes must be strings (number found at position 2)",
       {"X"}},
      {"a table at 1",
       Value::list({Value::table()}),
       "Error: enum itmes must be strings (table found at position 1)",
       {}},
      {"a name the environment has",
       Value::list({"P", "TAKEN"}),
       "Error: enum redefines symbol 'TAKEN'",
       {"P"}},
  };
  for (const Case& c : cases) {
    zcore::DataEnv env;
    env.constants.emplace("TAKEN", Value(true));
    EXPECT_EQ(error_of([&] { zcore::define_enum(c.list, env); }), c.error) << c.what;
    // The 1 is TAKEN, put there beforehand. Items are handled in order: {"X", 5, "Y"} defines X,
    // throws at position 2 and never reaches Y.
    EXPECT_EQ(env.constants.size(), 1 + c.defined.size()) << c.what;
    for (const std::string& name : c.defined) EXPECT_TRUE(env.constants.count(name)) << c.what;
  }
}

}  // namespace
