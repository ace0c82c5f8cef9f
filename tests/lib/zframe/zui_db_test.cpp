// The view-template database over two template folders, and the template notation.
#include "lib/zframe/zui_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zframe/zui.h"
#include "tests/all/log_capture.h"

namespace {

namespace fs = std::filesystem;
using zcore::Value;
using zframe::ZuiDb;

// Gives each test a database over two real folders, `game` searched before `all`. The tests write
// template files, load them through `get_table` and look at the resulting tables or the captured
// log.
class ZuiDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so different tests do not see each other's templates.
    root =
        fs::temp_directory_path() /
        ("zui_db_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(root / "game");
    fs::create_directories(root / "all");
    // The doubled separator puts an empty part into the path list. The false leaves `reload` off,
    // so template text is cached after the first read.
    db.init((root / "game").string() + ";;" + (root / "all").string(), false);
    db.translate = [](const std::string& k) { return "T(" + k + ")"; };
  }
  void TearDown() override { fs::remove_all(root); }
  void write(const std::string& folder, const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read. An existing file is overwritten.
    std::ofstream(root / folder / (name + ".tbl")) << text;
  }
  std::string slurp(const std::string& folder, const std::string& name) {
    std::ifstream in(root / folder / (name + ".tbl"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root;
  ZuiDb db;
};

TEST_F(ZuiDbTest, TheGameFolderHidesTheSharedOne) {
  EXPECT_EQ(db.paths.size(), 2u) << "empty parts dropped";
  write("game", "panel", "return {class = 'ZView', id = 'game'}");
  write("all", "panel", "return {class = 'ZView', id = 'all'}");
  write("all", "shared", "return {class = 'ZView', id = 'all'}");
  EXPECT_EQ(db.get_table("panel")["id"], Value("game"));
  EXPECT_EQ(db.get_table("shared")["id"], Value("all"));
}

// Plain values and functions are judged differently. As a value, only `WHEN = false` and `UNLESS =
// true` drop a node: a nil WHEN is the same as no key, and `UNLESS = 1` keeps the node. A
// function's result is judged by truth, so nil from WHEN drops the node, and so does 3 from
// UNLESS.
TEST_F(ZuiDbTest, WhenAndUnlessAsValuesAndAsFunctions) {
  write("game", "conds", R"(
    return {class = 'ZView', children = {
      {id = 'when_false', WHEN = false},
      {id = 'when_nil', WHEN = ctx.missing},
      {id = 'when_fn_nil', WHEN = function() return ctx.missing end},
      {id = 'when_fn_true', WHEN = function() return ctx.n > 2 end},
      {id = 'unless_one', UNLESS = 1},
      {id = 'unless_true', UNLESS = true},
      {id = 'unless_fn', UNLESS = function() return ctx.n end},
      {id = 'parent', children = {{id = 'gone', WHEN = false}}},
    }})");
  Value t = db.get_table("conds", Value::map({{"n", 3}}));
  std::vector<std::string> kept;
  // Indexes start at 1, and dropped nodes leave no gaps: `parent` was eighth in the template and
  // is now fourth.
  for (int i = 1; i <= t["children"].length(); ++i)
    kept.push_back(t["children"][i]["id"].as_string());
  EXPECT_EQ(kept, (std::vector<std::string>{"when_nil", "when_fn_true", "unless_one", "parent"}));
  EXPECT_TRUE(t["children"][4]["children"].is_nil()) << "no empty child list";
}

// The included template supplies what the including node lacks, here the class and the children,
// and the node's own keys win. Tables are merged key by key: `v(50)` sets only x, so y stays 2
// from the button. A node whose template cannot be found is logged and kept with its own keys.
TEST_F(ZuiDbTest, AnIncludingNodeKeepsItsOwnKeys) {
  write("all", "button", R"(return {class = 'ZImageButton', id = 'inner_root', pos = v(1, 2),
      size = v(30, 30), children = {{class = 'ZView', id = 'icon'}}})");
  write("game", "screen", R"(return {class = 'ZView', children = {
      {template_name = 'button', id = 'ok', pos = v(50)},
      {template_name = 'missing_one', id = 'stays', class = 'ZView'}}})");
  LogCapture logs(ZuiDb::logger(), zcore::log::ERROR_LEVEL);
  Value t = db.get_table("screen");
  const Value& ok = t["children"][1];
  EXPECT_EQ(ok["id"], Value("ok"));
  EXPECT_EQ(ok["class"], Value("ZImageButton"));
  EXPECT_EQ(ok["pos"]["x"], Value(50));
  EXPECT_EQ(ok["pos"]["y"], Value(2)) << "tables merge";
  EXPECT_EQ(ok["children"][1]["id"], Value("icon"));
  EXPECT_EQ(t["children"][2]["id"], Value("stays"));
  EXPECT_TRUE(logs.has("Error finding template missing_one"));
}

TEST_F(ZuiDbTest, EveryLoadGivesFreshTablesAndReleaseBuildsCacheTheText) {
  write("game", "p", "return {class = 'ZView', id = 'one', pos = v(1, 1)}");
  Value a = db.get_table("p");
  // Changes the loaded table in place. The next load must still give 1, so the cache may hold the
  // text but not share the built table.
  a["pos"].set("x", 99);
  EXPECT_EQ(db.get_table("p")["pos"]["x"], Value(1));
  write("game", "p", "return {class = 'ZView', id = 'two'}");
  EXPECT_EQ(db.get_table("p")["id"], Value("one")) << "cached";
  db.reload = true;
  EXPECT_EQ(db.get_table("p")["id"], Value("two")) << "development builds read it again";
}

// The two messages tell the stages apart: a template that parses but fails while running is an
// error in calling, and one with bad syntax is an error in loading.
TEST_F(ZuiDbTest, ErrorsAreLoggedAndGiveNil) {
  write("game", "needs_ctx", "return {class = 'ZView', pos = v(ctx.sw - 20, 0)}");
  write("game", "broken", "return {class = 'ZView',, }");
  LogCapture logs(ZuiDb::logger(), zcore::log::ERROR_LEVEL);
  EXPECT_TRUE(db.get_table("needs_ctx").is_nil());
  EXPECT_TRUE(logs.has("Error calling template needs_ctx. Error: "));
  EXPECT_TRUE(logs.has("attempt to index a nil value (global 'ctx')"));
  // The earlier failure does not stick: with a context the same template gives 480 - 20 = 460.
  EXPECT_EQ(db.get_table("needs_ctx", Value::map({{"sw", 480}}))["pos"]["x"], Value(460));
  EXPECT_TRUE(db.get_table("broken").is_nil());
  EXPECT_TRUE(logs.has("Error loading template broken. Error: "));
}

// Without a limit the two files would include each other forever. Loading still returns a table,
// the error is logged once, and its message shows the chain of names.
TEST_F(ZuiDbTest, TemplatesIncludingEachOtherStopAtTheNestingLimit) {
  write("game", "ping",
        "return {class = 'ZView', id = 'ping', children = {{template_name = 'pong'}}}");
  write("game", "pong",
        "return {class = 'ZView', id = 'pong', children = {{template_name = 'ping'}}}");
  LogCapture logs(ZuiDb::logger(), zcore::log::ERROR_LEVEL);
  Value t = db.get_table("ping");
  ASSERT_TRUE(t.is_table());
  EXPECT_EQ(logs.count("nested deeper than"), 1u);
  EXPECT_TRUE(logs.has("ping > pong > ping"));
}

TEST_F(ZuiDbTest, TheNotation) {
  write("game", "expr", R"(
    -- locals, arithmetic, logic, strings and the helpers
    local w = ctx.sw / 2
    local title = _("TITLE")
    return {
      class = 'ZLabel',
      a = w - 10 * 2, b = 7 // 2, c = 7 % 3, d = 2 ^ 3, e = -w,
      f = ctx.sw > 400 and 'wide' or 'narrow', g = not ctx.missing, h = ctx.sw ~= 480,
      i = string.format('%d/%s', 3, 'x'), j = ('ab'):upper(), k = 'n' .. 1,
      l = math.floor(2.7) + math.max(1, 5), m = #ctx.list, n = rad(180),
      o = r(1, 2, 3, 4), p = v(), q = title, s = tostring(12), t = {1, 2, [5] = 'five'},
      u = string.sub('hello', 2, -2), x = math.pi,
    })");
  // With sw = 480 the local `w` is 240, so `a` is 240 - 10 * 2 = 220, which also checks
  // precedence. `l` is 2 + 5 = 7.
  Value t = db.get_table("expr", Value::map({{"sw", 480}, {"list", Value::list({1, 2, 3})}}));
  ASSERT_TRUE(t.is_table());
  EXPECT_EQ(t["a"], Value(220));
  EXPECT_EQ(t["b"], Value(3));
  EXPECT_EQ(t["c"], Value(1));
  EXPECT_EQ(t["d"], Value(8));
  EXPECT_EQ(t["e"], Value(-240));
  EXPECT_EQ(t["f"], Value("wide"));
  EXPECT_EQ(t["g"], Value(true));
  EXPECT_EQ(t["h"], Value(false));
  EXPECT_EQ(t["i"], Value("3/x"));
  EXPECT_EQ(t["j"], Value("AB"));
  EXPECT_EQ(t["k"], Value("n1"));
  EXPECT_EQ(t["l"], Value(7));
  EXPECT_EQ(t["m"], Value(3));
  EXPECT_DOUBLE_EQ(t["n"].as_number(), M_PI);
  EXPECT_EQ(t["o"]["size"]["y"], Value(4));
  // `v()` gives an empty table, not zeros.
  EXPECT_TRUE(t["p"].is_table() && t["p"].as_table()->empty());
  EXPECT_EQ(t["q"], Value("T(TITLE)"));
  EXPECT_EQ(t["s"], Value("12"));
  EXPECT_EQ(t["t"][5], Value("five"));
  // A negative end counts from the back: positions 2 to -2 of 'hello' leave out the first and last
  // letters.
  EXPECT_EQ(t["u"], Value("ell"));
  EXPECT_DOUBLE_EQ(t["x"].as_number(), M_PI);
}

// Templates see only the names the database hands them, so `os` and `print` are nil. Assigning to
// a global is already refused by the parser, and `string.rep` refuses a result of 1e9 characters
// instead of allocating it.
TEST_F(ZuiDbTest, NothingButTheEnvironmentCanBeReached) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"return os.exit()", "attempt to index a nil value (global 'os')"},
      {"return print('x')", "attempt to call a nil value (global 'print')"},
      {"return 1 + {}", "arithmetic on a table value"},
      {"return {} < 2", "attempt to compare"},
      {"x = 1 return {}", "expected"},
      {"return string.rep('x', 1e9)", "too large"},
  };
  LogCapture logs(ZuiDb::logger(), zcore::log::ERROR_LEVEL);
  int i = 0;
  for (const auto& c : cases) {
    // One name per case, so that no case is answered from the cached text of another.
    std::string name = "bad" + std::to_string(i++);
    write("game", name, c.text);
    EXPECT_TRUE(db.get_table(name).is_nil()) << c.text;
    EXPECT_TRUE(logs.has(c.error)) << c.text << "\n"
                                   << (logs.lines.empty() ? "" : logs.lines.back());
  }
}

// Runs the whole path from text to table to views. `ctx.w` is 480, so the WHEN test holds and the
// panel is built.
TEST_F(ZuiDbTest, ATemplateBuildsIntoAViewTree) {
  write("game", "tree", R"(return {class = 'ZWindow', size = v(ctx.w, ctx.h), children = {
      {class = 'ZView', id = 'panel', pos = v(10, 10), size = v(100, 50), WHEN = ctx.w > 100}}})");
  auto w = zframe::zui::build_as<zframe::zui::ZView>(
      db.get_table("tree", Value::map({{"w", 480}, {"h", 320}})));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->size, (zcore::Point{480, 320}));
  ASSERT_TRUE(w->ci("panel"));
  EXPECT_EQ(w->ci("panel")->size.x, 100);
}

// The writer is a development tool.
class ZuiDbWriterTest : public ZuiDbTest {
 protected:
  void SetUp() override {
    // Skipping returns from here before the base `SetUp`, so no folders are made and the test body
    // does not run.
    if constexpr (!DEBUG) GTEST_SKIP() << "development builds only";
    ZuiDbTest::SetUp();
  }
};

TEST_F(ZuiDbWriterTest, WrittenTextReadsBackToTheSameTree) {
  // Values that are easily damaged when written as text: 1 / 3 needs full precision, and the large
  // integer must keep all its digits. The list has a gap and a negative key. `end` and `not a
  // name` cannot stand as bare keys. The text holds byte 1 followed by the digit 2, which an
  // unpadded \12 would turn into byte 12.
  Value tree = *zcore::read_data_text(R"({
      class = 'ZView', id = 'root', pos = {x = -3.5, y = 0.1}, third = 1 / 3, big = 123456789012345,
      flags = {true, false}, list = {1, 2, 3, [5] = 'five', [-1] = 'neg'},
      text = 'quote " back \\ line\nend\ttab \1\0012', cjk = '日本語', ['not a name'] = 1,
      ['end'] = 'keyword', [7] = 'seven',
      children = {{class = 'ZLabel', id = 'a', text = 'x'}, {class = 'ZView'}}})",
                                      "test");
  ASSERT_TRUE(db.put("copy", ZuiDb::pretty_print(tree)));
  Value back = db.get_table("copy");
  EXPECT_TRUE(zcore::deep_equal(back, tree)) << slurp("game", "copy");
}

// The order is class, id, the other keys by name, and children last, so the same tree gives the
// same text however its keys were entered. `_template_table` is left out, and small tables such as
// `a` stay on the line of their node.
TEST_F(ZuiDbWriterTest, KeysAreOrderedAndNodesStartTheirOwnLines) {
  Value tree = *zcore::read_data_text(
      R"({children = {{id = 'c', class = 'ZLabel', b = 1, a = {x = 1}}, {class = 'ZView'}},
      z = 1, _template_table = {class = 'ZView'}, id = 'root', class = 'ZView', a = 2})",
      "test");
  EXPECT_EQ(ZuiDb::pretty_print(tree),
            "{class = \"ZView\", id = \"root\", a = 2, z = 1, children = {\n"
            "        {class = \"ZLabel\", id = \"c\", a = {x = 1}, b = 1},\n"
            "        {class = \"ZView\"}}}");
}

TEST_F(ZuiDbWriterTest, PutTableWritesTheTreeAndEachIncludedTemplate) {
  // A view that stands for an included template writes its name, id and position.
  zframe::zui::ClassInfo c = *zframe::zui::find_class("ZView");
  // A copy of ZView under a new name, so ZView itself keeps its way of serialising. With
  // `instance_keys` set, a view writes just these keys, and its full content travels in
  // `_template_table`.
  c.name = "TestIncludedView";
  c.instance_keys = std::vector<std::string>{"template_name", "id", "pos"};
  zframe::zui::register_class(c);
  write("all", "button", R"(return {class = 'ZView', size = v(30, 30),
      children = {{class = 'ZLabel', id = 'caption', text = 'OK'}}})");
  write("game", "screen", R"(return {class = 'ZView', id = 'screen', children = {
      {class = 'TestIncludedView', template_name = 'button', id = 'ok', pos = v(5, 6)}}})");
  // Both templates are read from disk again on each load, so the rebuild below uses what was
  // written.
  db.reload = true;
  auto built = zframe::zui::build(db.get_table("screen"));
  ASSERT_TRUE(built);
  Value serialised = built->serialize();
  ASSERT_TRUE(serialised["children"][1]["_template_table"].is_table());
  // Copied first, because `put_table` takes `_template_table` out of the tree it is given.
  Value expected = zcore::deep_copy(serialised);

  ASSERT_TRUE(db.put_table("screen_copy", serialised));
  EXPECT_TRUE(serialised["children"][1]["_template_table"].is_nil()) << "taken off when written";
  EXPECT_TRUE(fs::exists(root / "game" / "screen_copy.tbl")) << "a new template: first folder";
  EXPECT_FALSE(fs::exists(root / "game" / "button.tbl")) << "the folder that already has it";
  EXPECT_NE(slurp("all", "button").find("caption"), std::string::npos);
  // `rfind` with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(slurp("game", "screen_copy").rfind("return {class = \"ZView\", id = \"screen\"", 0),
            0u);

  auto again = zframe::zui::build(db.get_table("screen_copy"));
  ASSERT_TRUE(again);
  EXPECT_TRUE(zcore::deep_equal(again->serialize(), expected))
      << slurp("game", "screen_copy") << slurp("all", "button");
}

TEST_F(ZuiDbWriterTest, NamesThatWouldLeaveTheFolderAreRefused) {
  write("game", "ok", "return {class = 'ZView', id = 'old'}");
  // Loads the template once so that its text is cached; the last `get_table` below then shows that
  // writing drops it.
  EXPECT_EQ(db.get_table("ok")["id"], Value("old"));
  LogCapture logs(ZuiDb::logger(), zcore::log::ERROR_LEVEL);
  for (const char* bad :
       {"", "../escape", "a/b", "/abs", "..", "a..b", "sp ace", "semi;colon", "tab\t", "ünï"}) {
    EXPECT_FALSE(db.put(bad, "{}")) << bad;
  }
  // One message for each of the ten names. The next check looks where "../escape" would have
  // landed.
  EXPECT_EQ(logs.count("unsafe name"), 10u);
  EXPECT_FALSE(fs::exists(root / "escape.tbl"));
  // A tree from data that names an unsafe included template writes the rest.
  Value tree =
      Value::map({{"class", "ZView"},
                  {"id", "new"},
                  {"children", Value::list({Value::map({{"template_name", "../x"},
                                                        {"_template_table", Value::table()}})})}});
  // False reports that one part failed, here the included "../x". The outer template is written
  // all the same, as the new id shows.
  EXPECT_FALSE(db.put_table("ok", tree));
  EXPECT_EQ(db.get_table("ok")["id"], Value("new")) << "the cached text is dropped";
  // Letters, digits, underscore, hyphen and a single dot are accepted; it is the double dot that
  // is refused above.
  EXPECT_EQ(ZuiDb::is_safe_name("zui_test-2.v1"), true);
}

TEST_F(ZuiDbTest, ReleaseBuildsWriteNothing) {
  if constexpr (DEBUG) GTEST_SKIP() << "release builds only";
  Value tree =
      Value::map({{"class", "ZView"}, {"template_name", "t"}, {"_template_table", Value::table()}});
  // The refusal comes before any change: the tree keeps its `_template_table` and the folder stays
  // empty.
  EXPECT_FALSE(db.put_table("t2", tree));
  EXPECT_TRUE(tree["_template_table"].is_table());
  EXPECT_TRUE(fs::is_empty(root / "game"));
}

}  // namespace
