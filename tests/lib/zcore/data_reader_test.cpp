/*
 * Reads small Lua-like data texts through read_data_text and read_data_file and compares the
 * resulting Values, or the error text, with what is expected. Most tests go through two helpers:
 * read for texts that must parse and error_of for those that may fail. Errors start with the chunk
 * name and line, and tests of refused texts check that prefix as well as the message. Others cover
 * the bounds on nesting and size, the recorded origin of tables, sample content in several forms,
 * and real files in a temporary folder.
 */
#include "lib/zcore/data_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "lib/zcore/log.h"
#include "tests/support/expected_errors.h"

namespace {

using zcore::Value;

// A failed read is reported with the text and its error but does not stop the test: the caller
// gets nil and its own checks go on. The null environment still offers the helpers, since texts
// using v, r, fts and zm are read this way.
Value read(const std::string& text) {
  std::string error;
  std::optional<Value> v = zcore::read_data_text(text, "test.tbl", nullptr, &error);
  EXPECT_TRUE(v.has_value()) << text << "\n" << error;
  if (!v) return Value();
  return *v;
}

// The error a text gives, "" when it reads.
std::string error_of(const std::string& text) {
  std::string error;
  std::optional<Value> v = zcore::read_data_text(text, "test.tbl", nullptr, &error);
  return v ? std::string() : error;
}

TEST(DataReader, ListWithHolesKeepsItsLength) {
  Value t = read("return {nil, nil, nil, nil, 1, 1, 1, 2, 2}");
  // Length is the position of the last item that is not nil, while count takes only stored fields.
  // Here positions 5 to 9 hold values, so length is 9 and count 5; trailing nils add nothing, so
  // {1, nil} has length 1.
  EXPECT_EQ(t.length(), 9);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(t[i].is_nil()) << i;
  for (int i = 5; i <= 7; ++i) EXPECT_EQ(t[i], Value(1)) << i;
  EXPECT_EQ(t[8], Value(2));
  EXPECT_EQ(t[9], Value(2));
  EXPECT_EQ(t.as_table()->count(), 5u);
  EXPECT_EQ(read("return {1, nil}").length(), 1);
  EXPECT_EQ(read("return {nil, nil}").length(), 0);
}

TEST(DataReader, PositionalItemsAndExplicitKeys) {
  struct Case {
    const char* text;
    std::vector<std::pair<int, Value>> expect;  // key -> value; others nil up to 6
  } cases[] = {
      {"{[3] = 6, 6}", {{1, 6}, {3, 6}}},
      {"{[1] = 5, 6}", {{1, 6}}},
      {"{6, [1] = 5}", {{1, 6}}},  // positional items are stored after the fields beside them
      {"{[2] = 'x', 1, 2, 3}", {{1, 1}, {2, 2}, {3, 3}}},
      {"{1, 2, [4] = 4}", {{1, 1}, {2, 2}, {4, 4}}},
      {"{[1] = 1, [2] = 2, [3] = nil}", {{1, 1}, {2, 2}}},
      {"{[2] = 2, [1] = 1}", {{1, 1}, {2, 2}}},
  };
  // Each text is checked at keys 1 to 6, and a key missing from expect must read as nil. So {[3] =
  // 6, 6} has to give 6 at key 1, 6 at key 3 and nothing at key 2.
  for (const Case& c : cases) {
    Value t = read(std::string("return ") + c.text);
    for (int k = 1; k <= 6; ++k) {
      Value want;
      for (auto& [key, v] : c.expect) {
        if (key == k) want = v;
      }
      EXPECT_EQ(t[k], want) << c.text << " key " << k;
    }
  }
  // Positional items are stored in batches of fifty: a field after the fiftieth item wins.
  std::string text = "return {";
  // Fifty-one items make one full batch and one item left over. The full batch is stored before
  // the field [1] is met, so 'after' replaces the 1; the leftover batch writes only key 51 and
  // leaves key 1 alone.
  for (int i = 1; i <= 51; ++i) text += std::to_string(i) + ",";
  text += "[1] = 'after'}";
  Value t = read(text);
  EXPECT_EQ(t[1], Value("after"));
  EXPECT_EQ(t.length(), 51);
}

TEST(DataReader, NamedFieldsSeparatorsAndNesting) {
  Value t = read(
      "return {\n"
      "  name = \"thug\", hp = 30;  -- semicolons and commas both separate\n"
      "  ['with space'] = true,\n"
      "  [10] = {x = 1, y = 2,},\n"
      "  list = {1; 2; 3;},\n"
      "  empty = {},\n"
      "}\n");
  EXPECT_EQ(t["name"], Value("thug"));
  EXPECT_EQ(t["hp"], Value(30));
  EXPECT_EQ(t["with space"], Value(true));
  // The list given to at is a path of keys: field 10 of t, then field y of that table.
  EXPECT_EQ(t.at({10, "y"}), Value(2));
  EXPECT_EQ(t["list"].length(), 3);
  EXPECT_TRUE(t["empty"].is_table());
  // A file that is one bare expression.
  EXPECT_EQ(read("{a = 1}")["a"], Value(1));
  EXPECT_EQ(read("  42  "), Value(42));
  // A text without a value, or a return without one, reads successfully as nil. It is not an
  // error, which read would report.
  EXPECT_TRUE(read("").is_nil());
  EXPECT_TRUE(read("return").is_nil());
}

TEST(DataReader, NumbersAndStrings) {
  Value zero = read("return -0");
  ASSERT_TRUE(zero.is_number());
  // Comparing with 0 accepts a zero of either sign, so these checks hold whether or not the minus
  // sign is kept.
  EXPECT_EQ(zero.as_number(), 0);
  EXPECT_EQ(zero, Value(0));
  EXPECT_EQ(read("{oy = -0}")["oy"], Value(0));
  EXPECT_EQ(read("0x10"), Value(16));
  // Hexadecimal A.8 is 10.5, and the exponent p1 doubles it to 21.
  EXPECT_EQ(read("0xA.8p1"), Value(21));
  EXPECT_EQ(read("1e2"), Value(100));
  EXPECT_EQ(read(".5"), Value(0.5));
  EXPECT_EQ(read("1e999").as_number(), HUGE_VAL);
  // Exponents of both kinds of numeral, and those past the range of doubles.
  EXPECT_EQ(read("1e+2"), Value(100));
  EXPECT_EQ(read("0x1p-2"), Value(0.25));
  EXPECT_EQ(read("0x1P+3"), Value(8));
  // The exponent has too many digits for a 32-bit integer, yet the result must still be infinity,
  // as for 1e999. In the other direction, 1e-999 falls to zero.
  EXPECT_EQ(read("0.001e99999999999999").as_number(), HUGE_VAL);
  EXPECT_EQ(read("1e-999"), Value(0));
  // A decimal escape takes up to three digits, so \065 is the letter A (code 65) and the 1 after
  // it is ordinary text.
  EXPECT_EQ(read(R"("\0651")"), Value("A1")) << "three digits at the most";
  EXPECT_EQ(read("'single' .. \"double\""), Value("singledouble"));
  EXPECT_EQ(read(R"("\x41\u{48}\65\z
                    B\tC\\")"),
            Value("AHAB\tC\\"));
  // An escape by code point is stored as UTF-8, so this one character becomes three bytes.
  EXPECT_EQ(read("\"\\u{20AC}\""), Value("\xE2\x82\xAC"));
  EXPECT_EQ(read("[[first\nsecond]]"), Value("first\nsecond"));
  EXPECT_EQ(read("[[\nskipped first line break]]"), Value("skipped first line break"));
  // A long string opened with two equals signs closes only at a bracket pair with two as well, so
  // ]] and ]=] inside it are plain text.
  EXPECT_EQ(read("[==[a]]b]=]c]==]"), Value("a]]b]=]c"));
}

TEST(DataReader, Comments) {
  Value t = read(
      "-- a stage file\n"
      "--[[ a long\n comment ]]\n"
      "return { --[==[ another ]==] a = 1, -- trailing\n"
      "  b = --[[inline]] 2 }\n"
      "-- after the end");
  EXPECT_EQ(t["a"], Value(1));
  EXPECT_EQ(t["b"], Value(2));
}

// The table fixes precedence and rounding. Powers group from the right, so 2 ^ 3 ^ 2 is 2 ^ 9 =
// 512, and bind tighter than the minus sign, so -2 ^ 2 is -4. Remainder and floor division round
// towards minus infinity: -7 // 2 is -4, and -7 % 3 is 2 because -7 = 3 * -3 + 2. The helper fts
// divides by 30, so fts(15) is 0.5.
TEST(DataReader, Arithmetic) {
  struct Case {
    const char* expr;
    double value;
  } cases[] = {
      {"1 + 2 * 3", 7}, {"(1 + 2) * 3", 9},   {"2 - 3 - 4", -5}, {"2 ^ 3 ^ 2", 512},
      {"-2 ^ 2", -4},   {"10 / 4", 2.5},      {"7 % 3", 1},      {"-7 % 3", 2},
      {"7 % -3", -2},   {"5.5 % 2", 1.5},     {"7 // 2", 3},     {"-7 // 2", -4},
      {"- -3", 3},      {"2 * -3", -6},       {"1 - -1", 2},     {"100 / 30", 100.0 / 30},
      {"fts(15)", 0.5}, {"fts(45) + 1", 2.5},
  };
  for (const Case& c : cases) {
    Value v = read(std::string("return ") + c.expr);
    ASSERT_TRUE(v.is_number()) << c.expr;
    // The comparison is exact, so a quotient such as 100 / 30 must be the very double that C++
    // computes.
    EXPECT_EQ(v.as_number(), c.value) << c.expr;
  }
  // The spaces around the dots matter: 1..2 without them is refused as a malformed number.
  EXPECT_EQ(read("return 1 .. 2"), Value("12"));
  EXPECT_EQ(read("return 'a' .. 1.5 .. 'b'"), Value("a1.5b"));
  // A number joined to a string is written with fourteen significant digits, so 1 / 3 loses its
  // remaining digits here.
  EXPECT_EQ(read("return 'n' .. 1 / 3"), Value("n0.33333333333333"));
  // NaN is equal to nothing, itself included, so it needs isnan instead of a comparison.
  EXPECT_TRUE(std::isnan(read("return 0 / 0").as_number()));
}

TEST(DataReader, LocalsHelpersAndConstants) {
  Value t = read(
      "local w = 16\n"
      "local half, none = w / 2\n"
      "local p = v(3, 4)\n"
      "return {w = w, half = half, none = none, p = p, same = p, q = v(), r = r(1, 2, 3, 4),\n"
      "        s = vv(2), pi = math.pi, f = math.floor(2.7), m = math.max(1, 5, 3),\n"
      "        zp = zm.pi_2, c = zm.clamp(10, 0, 15), d = V.v(1).x, px = p.x, py = p['y']}\n");
  EXPECT_EQ(t["w"], Value(16));
  EXPECT_EQ(t["half"], Value(8));
  // The declaration has two names and one value; the name left over becomes nil.
  EXPECT_TRUE(t["none"].is_nil());
  EXPECT_EQ(t.at({"p", "x"}), Value(3));
  EXPECT_EQ(t.at({"p", "y"}), Value(4));
  EXPECT_EQ(t["p"], t["same"]);  // a local table is one table
  // Called without arguments, v fills in zeros, while r(1, 2, 3, 4) splits its four numbers into
  // pos (1, 2) and size (3, 4).
  EXPECT_EQ(t.at({"q", "x"}), Value(0));
  EXPECT_EQ(t.at({"r", "pos", "y"}), Value(2));
  EXPECT_EQ(t.at({"r", "size", "x"}), Value(3));
  EXPECT_EQ(t.at({"s", "y"}), Value(2));
  EXPECT_DOUBLE_EQ(t["pi"].as_number(), M_PI);
  EXPECT_EQ(t["f"], Value(2));
  EXPECT_EQ(t["m"], Value(5));
  EXPECT_DOUBLE_EQ(t["zp"].as_number(), M_PI / 2);
  EXPECT_EQ(t["c"], Value(10));
  EXPECT_EQ(t["d"], Value(1));
  EXPECT_EQ(t["px"], Value(3));
  EXPECT_EQ(t["py"], Value(4));

  // Starting from with_helpers keeps the standard helpers; the entries below add names for this
  // one read. A constant may be a table, which the text then reaches with a dot, as in
  // TERRAIN_STYLES.desert.
  zcore::DataEnv env = zcore::DataEnv::with_helpers();
  env.constants["Z_OBJECTS"] = 3;
  env.constants["TERRAIN_STYLES"] = Value::map({{"desert", 4}});
  // The function receives its arguments as a vector, and at(0) throws when a call passes none.
  env.functions["twice"] = [](const std::vector<Value>& a) {
    return Value(a.at(0).as_number() * 2);
  };
  std::optional<Value> c = zcore::read_data_text(
      "return {z = Z_OBJECTS + 1, s = TERRAIN_STYLES.desert, t = twice(21)}", "env.tbl", &env);
  ASSERT_TRUE(c);
  EXPECT_EQ((*c)["z"], Value(4));
  EXPECT_EQ((*c)["s"], Value(4));
  EXPECT_EQ((*c)["t"], Value(42));
}

TEST(DataReader, MalformedTextGivesNothingAndALoggedError) {
  test_log::ExpectErrors expected({"data_reader.ERROR"});
  struct Case {
    std::string text;
    const char* message;  // part of the error
    int line;
  } cases[] = {
      {"return foo", "unknown name 'foo'", 1},
      {"return {\n a = bar.baz }", "unknown name 'bar.baz'", 2},
      {"return os.exit()", "unknown function 'os.exit'", 1},
      {"return print('x')", "unknown function 'print'", 1},
      {"local t = {}\nreturn t()", "attempt to call a table value", 2},
      {"return math.floor", "can only be called", 1},
      {"return function() end", "functions are not allowed", 1},
      {"local function f() end", "functions are not allowed", 1},
      {"x = 1", "globals are not allowed", 1},
      {"local a = 1\nprint(a)", "only 'local' and 'return'", 2},
      {"return {\n1,\n2", "'}' expected", 3},
      {"return {1 2}", "'}' expected", 1},
      {"return 1, 2", "returns one value", 1},
      {"return 1 +", "unexpected symbol", 1},
      {"return 1 2", "end of file expected", 1},
      {"return not true", "not allowed", 1},
      {"return 1 == 1", "not allowed", 1},
      {"return 1 and 2", "not allowed", 1},
      {"return #{}", "not allowed", 1},
      {"local t = {}\nreturn t:m()", "method calls", 2},
      {"return {[nil] = 1}", "table index is nil", 1},
      {"return {[0/0] = 1}", "table index is NaN", 1},
      {"return 1 + 'a'", "arithmetic on a string", 1},
      {"return -{}", "arithmetic on a table", 1},
      {"return {} .. 'a'", "concatenate a table", 1},
      {"local n = 1\nreturn n.x", "attempt to index a number", 2},
      {"return v('a')", "bad argument #1", 1},
      {"return fts()", "bad argument #1", 1},
      {"return \"open", "unfinished string", 1},
      {"return \"line\nbreak\"", "unfinished string", 1},
      {"return \"\\q\"", "invalid escape", 1},
      {"return \"\\x4\"", "hexadecimal digit", 1},
      {"return \"\\u{110000000}\"", "too large", 1},
      {"return \"\\256\"", "too large", 1},
      {"return [[open", "unfinished long string", 1},
      {"--[[ open", "unfinished long comment", 1},
      {"return [=x", "invalid long string delimiter", 1},
      {"return 3x", "malformed number", 1},
      {"return 0x", "malformed number", 1},
      {"return 0x1p", "malformed number", 1},
      {"return 0x1p+", "malformed number", 1},
      {"return 1e", "malformed number", 1},
      {"return 1..2", "malformed number", 1},
      {"return @", "unexpected symbol", 1},
      {"return ...", "unexpected symbol", 1},
  };
  for (const Case& c : cases) {
    // Clearing the log before each text makes the message found below the one this text caused;
    // otherwise an earlier case could satisfy the check.
    zcore::log::reset_for_tests();
    std::string error = error_of(c.text);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    std::string where = "test.tbl:" + std::to_string(c.line) + ":";
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix: chunk name, line number and colon.
    EXPECT_EQ(error.rfind(where, 0), 0u) << c.text << " -> " << error;
    ASSERT_FALSE(zcore::log::last_log_msgs().empty()) << c.text;
    const std::string& logged = zcore::log::last_log_msgs().front();
    EXPECT_NE(logged.find("data_reader"), std::string::npos) << logged;
    EXPECT_NE(logged.find(where), std::string::npos) << logged;
  }
}

// Fifty levels must read and a hundred thousand must end in an error instead of using up the call
// stack. The shapes reach the nesting by different ways: tables, brackets, signs, named fields and
// the right side of an operator. The sign is followed by a space because two minus signs together
// would start a comment.
TEST(DataReader, NestingIsBounded) {
  test_log::ExpectErrors expected({"data_reader.ERROR"});
  const char* shapes[][2] = {{"{", "}"}, {"(", ")"}, {"- ", ""}, {"{a=", "}"}, {"1+(", ")"}};
  for (auto& s : shapes) {
    // Repeats the opening part n times, puts 1 in the middle and closes as often: for braces and n
    // = 2 this gives "return {{1}}".
    auto nest = [&](int n) {
      std::string t = "return ";
      for (int i = 0; i < n; ++i) t += s[0];
      t += "1";
      for (int i = 0; i < n; ++i) t += s[1];
      return t;
    };
    EXPECT_EQ(error_of(nest(50)), "") << s[0];
    EXPECT_NE(error_of(nest(100000)).find("nested too deeply"), std::string::npos) << s[0];
  }
  // Nothing is closed here, so any error will do; what matters is that the read comes back with
  // one.
  EXPECT_NE(error_of("return " + std::string(100000, '{')), "");
}

// Locals that double a value `times` times, starting from `start`, with `step` joining two.
std::string doubling(const std::string& start, int times, const std::string& step) {
  // Each local refers to the one before it, so the text grows by one line while the value doubles.
  // With start 'ab', times 1 and step "@ .. @" the lines are: local s0 = 'ab', local s1 = s0 ..
  // s0, return 1. Local s<n> therefore stands on line n + 1, which the expected error lines rely
  // on.
  std::string t = "local s0 = " + start + "\n";
  for (int i = 1; i <= times; ++i) {
    std::string prev = "s" + std::to_string(i - 1);
    std::string join = step;
    // Every @ gives way to the previous name. The loop ends because that name contains no @
    // itself.
    for (size_t at; (at = join.find('@')) != std::string::npos;) join.replace(at, 1, prev);
    t += "local s" + std::to_string(i) + " = " + join + "\n";
  }
  return t + "return 1";
}

// What one text may build is bounded, so a few lines cannot exhaust the memory; the error names
// the line where the bound was passed.
TEST(DataReader, WhatATextBuildsIsBounded) {
  test_log::ExpectErrors expected({"data_reader.ERROR"});
  // 1 MB copied 70 times by locals: every string reads, the total does not.
  std::string copies = doubling("'0123456789abcdef'", 16, "@ .. @");
  // The closing return is cut off so that more locals can follow, since a return has to come last;
  // the case below adds it again.
  copies.erase(copies.rfind("return"));
  for (int i = 0; i < 70; ++i) copies += "local c" + std::to_string(i) + " = s16 .. ''\n";
  std::string list = "return {";
  // The loop includes the bound itself, so the list has one item more than is allowed.
  for (size_t i = 0; i <= zcore::kMaxDataList; ++i) list += "0,";
  list += "}";
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // "" when the text reads
    int line;             // 0: wherever the total runs out
  } cases[] = {
      {"strings doubled to the bound", doubling("'0123456789abcdef'", 16, "@ .. @"), "", 0},
      {"a string doubled 34 times", doubling("'0123456789abcdef'", 34, "@ .. @"),
       "string longer than 1048576 bytes", 18},
      {"a number doubled into a string", doubling("1234567890123456", 34, "@ .. @"),
       "string longer than 1048576 bytes", 17},
      {"copies of a long string", copies + "return 1", "data builds more than 64 MB", 0},
      {"a list past the bound", list, "table of more than 1048576 fields", 1},
      {"a text past the total", "return '" + std::string(zcore::kMaxDataTotal, 'x') + "'",
       "data builds more than 64 MB", 1},
  };
  for (const Case& c : cases) {
    std::string error = error_of(c.text);
    // A case without a message must read, so there is no location to check and the rest of the
    // loop is skipped.
    if (!*c.message) {
      EXPECT_EQ(error, "") << c.name;
      continue;
    }
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << " -> " << error;
    // Where no line is fixed, only the chunk name at the start of the error is required.
    const std::string where = c.line ? "test.tbl:" + std::to_string(c.line) + ":" : "test.tbl:";
    EXPECT_EQ(error.rfind(where, 0), 0u) << c.name << " -> " << error;
  }
}

TEST(DataReader, TablesRememberWhereTheyWereWritten) {
  std::optional<Value> t = zcore::read_data_text(
      "-- origin\nreturn {\n  inner = {1},\n  point = v(1, 2),\n}\n", "levels/level01_loc.tbl");
  ASSERT_TRUE(t);
  auto o = zcore::data_origin(*t);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->chunk, "levels/level01_loc.tbl");
  EXPECT_EQ(o->line, 2);
  EXPECT_EQ(zcore::data_origin((*t)["inner"])->line, 3);
  EXPECT_EQ(zcore::describe_origin((*t)["point"]), "levels/level01_loc.tbl:4");
  // Tables built in C++ and values that are not tables have no origin, and describe_origin then
  // answers with a question mark.
  EXPECT_FALSE(zcore::data_origin(Value::table()));
  EXPECT_FALSE(zcore::data_origin(Value(1)));
  EXPECT_EQ(zcore::describe_origin(Value::table()), "?");

  zcore::DataEnv quiet = zcore::DataEnv::with_helpers();
  // With recording switched off the text reads as before, but its tables carry no origin.
  quiet.record_origins = false;
  std::optional<Value> u = zcore::read_data_text("{}", "quiet.tbl", &quiet);
  ASSERT_TRUE(u);
  EXPECT_FALSE(zcore::data_origin(*u));
}

// One sample of each content form, in the shape its files take.
TEST(DataReader, ContentFileForms) {
  struct Case {
    const char* name;
    const char* text;
    // Picks out the few values that matter for this form; it runs only after the text has been
    // read. The name of the case also serves as the chunk name, so an error tells which sample
    // failed.
    std::function<void(const Value&)> check;
  } cases[] = {
      {"atlas catalogue",
       "return {\n"
       "[\"fatPirate_0001\"] = {size={188,128}, trim={67,45,68,22}, "
       "a_name=\"go_barrack_pirates-1.png\","
       " a_size={1024,1024}, f_quad={94,394,53,61}, alias={}},\n"
       "[\"hero_crabman_0017\"] = {size={332,132}, trim={0,0,0,0}, a_name=\"go_hero_crab-1.png\","
       " a_size={2048,1024}, f_quad={6,6,332,132}, "
       "alias={\"hero_crabman_0018\",\"hero_crabman_0019\",},"
       " defer=true},\n"
       "}\n",
       [](const Value& t) {
         // Positions count from 1, so index 2 of {67, 45, 68, 22} is 45.
         EXPECT_EQ(t.at({"fatPirate_0001", "trim", 2}), Value(45));
         EXPECT_EQ(t.at({"hero_crabman_0017", "alias"}).length(), 2);
         EXPECT_EQ(t.at({"hero_crabman_0017", "defer"}), Value(true));
       }},
      {"grid",
       "return {\n ox = -192,\n oy = -0,\n grid = {\n  {1, 1, 257},\n  {2, 258, 1},\n }\n}\n",
       [](const Value& t) {
         EXPECT_EQ(t["ox"], Value(-192));
         EXPECT_EQ(t["oy"], Value(0));
         EXPECT_EQ(t.at({"grid", 2, 2}), Value(258));
       }},
      {"locations",
       "return {\n holders = {\n  {id = \"01\", style = \"desert\", type = \"default\","
       " pos = {x = 387, y = 387}, rally_pos = {x = 0, y = 0}},\n },\n"
       " entrances = {{pos = {x = 1000, y = 300}, r = -3.1415926535898}},\n"
       " exits = {{id = \"defend_2\", pos = {x = 1, y = 2}}, {id = \"defend_1\", pos = {x = 3, y = "
       "4}}},\n"
       "}\n",
       [](const Value& t) {
         EXPECT_EQ(t.at({"holders", 1, "pos", "y"}), Value(387));
         EXPECT_EQ(t.at({"exits", 2, "id"}), Value("defend_1"));
       }},
      {"paths",
       "return {\n connections = {nil, nil, nil, nil, 1, 1, 1, 2, 2},\n"
       " active = {true, false},\n"
       " paths = {{{{x = -20, y = 300}, {x = -13, y = 300}}, {{x = -20, y = 310}}, {{x = -20, y = "
       "290}}}},\n"
       "}\n",
       [](const Value& t) {
         EXPECT_EQ(t["connections"].length(), 9);
         EXPECT_EQ(t.at({"connections", 8}), Value(2));
         // Four keys lead through the nesting: first path, its first sub-path, the second point in
         // it, then x.
         EXPECT_EQ(t.at({"paths", 1, 1, 2, "x"}), Value(-13));
       }},
      {"stage data",
       "return {\n level_terrain_type = 4, locked_hero = false, max_upgrade_level = 5,\n"
       " pan_extension = {bottom = -64},\n"
       " nav_mesh = {[1] = {2, nil, nil, 3}, [2] = {nil, nil, 1}},\n"
       " entities_list = {\n  {template = \"decal_background\", pos = v(512, 384),"
       " [\"render.sprites[1].name\"] = \"stage81\", [\"render.sprites[1].z\"] = 1000},\n"
       "  {template = \"editor_wave_flag\", pos = v(-20, 300), [\"editor.r\"] = -zm.pi, "
       "[\"editor.len\"] = 240, delay = fts(30)},\n },\n"
       " invalid_path_ranges = {},\n"
       " level_mode_overrides = {{max_upgrade_level = 5, locked_towers = {}}, nil, nil, {}},\n"
       "}\n",
       [](const Value& t) {
         // The two nils between 2 and 3 keep their places, so the length is 4 and not 2.
         EXPECT_EQ(t.at({"nav_mesh", 1}).length(), 4);
         EXPECT_EQ(t.at({"entities_list", 1, "pos", "x"}), Value(512));
         // The key contains dots and brackets but is one string: at takes it whole and does not
         // split it into steps.
         EXPECT_EQ(t.at({"entities_list", 1, "render.sprites[1].name"}), Value("stage81"));
         EXPECT_DOUBLE_EQ(t.at({"entities_list", 2, "editor.r"}).as_number(), -M_PI);
         EXPECT_EQ(t.at({"entities_list", 2, "delay"}), Value(1));
         // The overrides are a table, two nils and an empty table. The empty table is a value, so
         // it holds position 4.
         EXPECT_EQ(t["level_mode_overrides"].length(), 4);
       }},
      {"endless waves",
       "return {\n gold = 520, lifes = 10, nextWaveRewardMoneyMultiplier = 3.5,\n"
       " chancesToUseNextDifficulty = {0, 0.1, 0.2, 0.3, 0.3},\n"
       " pathConfig = {{0, 1}, {2, 3}, {4, 5}, {6}},\n"
       " enemyProgression = {DEFAULT = {gold = {base = 1, cicle = 1, factor = 0.975, limit = "
       "0.4}},\n"
       "   enemy_anoobis = {health = {cicle = 10, factor = 1, factor_steps = {1, 1.5, 3, 4.5, 9.6, "
       "14.4}}}},\n"
       "}\n",
       [](const Value& t) {
         EXPECT_EQ(t.at({"pathConfig", 4, 1}), Value(6));
         EXPECT_EQ(t.at({"enemyProgression", "enemy_anoobis", "health", "factor_steps", 5}),
                   Value(9.6));
       }},
      {"animations",
       "return {animations = {\n"
       " enemy_desertthug_attack = {prefix = \"desertThug\", from = 67, to = 77},\n"
       " ranged = {prefix = \"x\", ranges = {{1, 3}, {7, 7, 9}}},\n"
       " towerengineerlvl1_layerX_idle = {layer_prefix = \"towerengineerlvl1_layer%i\","
       " layer_from = 1, layer_to = 7, pre = {1}, post = {4, 1}},\n"
       "}}\n",
       [](const Value& t) {
         EXPECT_EQ(t.at({"animations", "enemy_desertthug_attack", "to"}), Value(77));
         EXPECT_EQ(t.at({"animations", "ranged", "ranges", 2}).length(), 3);
       }},
      {"wave table",
       "return {\n cash = 300, lives = 20,\n groups = {\n  {interval = 600, waves = {\n"
       "   {delay = 0, path_index = 1, notification = \"\", some_flying = true, spawns = {\n"
       "     {creep = \"enemy_wasp\", max = 4, interval = 30, interval_next = 90, max_same = 0,"
       " fixed_sub_path = 0, path = 1},\n"
       "   }},\n  }},\n }\n}\n",
       [](const Value& t) {
         EXPECT_EQ(t["cash"], Value(300));
         EXPECT_EQ(t.at({"groups", 1, "waves", 1, "spawns", 1, "creep"}), Value("enemy_wasp"));
       }},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<Value> v = zcore::read_data_text(c.text, c.name, nullptr, &error);
    // The check below dereferences the result, so a failed read has to end the test here.
    ASSERT_TRUE(v) << c.name << ": " << error;
    c.check(*v);
  }
}

TEST(DataReader, Files) {
  test_log::ExpectErrors expected({"data_reader.ERROR"});
  // The process id in the folder name keeps test runs that happen at the same time out of each
  // other's files.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zcore_data_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "level01_grid.tbl").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The text opens with the three bytes of a UTF-8 byte order mark, which must be skipped for the
  // comment after it to be recognised.
  std::fputs("\xEF\xBB\xBF-- grid\nreturn {ox = -192, oy = -0, grid = {{1}}}\n", f);
  std::fclose(f);
  std::optional<Value> v = zcore::read_data_file(path);
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["ox"], Value(-192));
  EXPECT_EQ(zcore::data_origin(*v)->chunk, path);

  // One file with the forms the stage files use together.
  std::string stage = (dir / "level99_paths.tbl").string();
  f = std::fopen(stage.c_str(), "wb");
  std::fputs(
      "-- paths of a test stage\n"
      "--[[ connections: paths 5 to 7 go on into path 1,\n     8 and 9 into path 2 ]]\n"
      "return {\n"
      "  connections = {nil, nil, nil, nil, 1, 1, 1, 2, 2}, -- holes\n"
      "  mixed = {[3] = 6, 6},\n"
      "  oy = -0,\n"
      "  start = v(-20, 384),\n"
      "}\n",
      f);
  // Closing the file writes out what is still buffered; a read before this could find it
  // incomplete.
  std::fclose(f);
  v = zcore::read_data_file(stage);
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["connections"].length(), 9);
  EXPECT_TRUE((*v)["connections"][4].is_nil());
  EXPECT_EQ((*v)["connections"][5], Value(1));
  EXPECT_EQ((*v)["mixed"][1], Value(6));
  EXPECT_EQ((*v)["mixed"][3], Value(6));
  EXPECT_TRUE((*v)["mixed"][2].is_nil());
  EXPECT_EQ((*v)["oy"], Value(0));
  EXPECT_EQ((*v).at({"start", "x"}), Value(-20));
  EXPECT_EQ(zcore::describe_origin((*v)["mixed"]), stage + ":6");

  // The file is read whole: a NUL byte inside a string is a byte of the string, not its end.
  const std::string nul = (dir / "nul.tbl").string();
  f = std::fopen(nul.c_str(), "wb");
  // The byte count is given because fputs would stop at the NUL. The 26 bytes are the whole line,
  // with the NUL and the line break.
  std::fwrite("return {s = \"a\0b\", n = 1}\n", 1, 26, f);
  std::fclose(f);
  v = zcore::read_data_file(nul);
  ASSERT_TRUE(v);
  // The length 3 is needed here too: built from the literal alone, the string would end after the
  // a.
  EXPECT_EQ((*v)["s"], Value(std::string("a\0b", 3)));
  EXPECT_EQ((*v)["n"], Value(1));
  // An empty file is data that says nothing (nil), not a failed read.
  const std::string empty = (dir / "empty.tbl").string();
  // Opening for writing and closing at once leaves a file of zero bytes.
  std::fclose(std::fopen(empty.c_str(), "wb"));
  v = zcore::read_data_file(empty);
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->is_nil());

  zcore::log::reset_for_tests();
  std::string error;
  EXPECT_FALSE(zcore::read_data_file(dir.string(), nullptr, &error)) << "a folder is no file";
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  // The ring must be empty before this read, because the check below takes an empty ring as proof
  // that a missing file logs nothing.
  zcore::log::reset_for_tests();
  EXPECT_FALSE(zcore::read_data_file((dir / "missing.tbl").string(), nullptr, &error));
  EXPECT_NE(error.find("missing.tbl"), std::string::npos);
  // A missing file is the caller's to judge: it does not enter the error ring.
  EXPECT_TRUE(zcore::log::last_log_msgs().empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
