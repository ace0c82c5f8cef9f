#include "lib/zcore/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zcore::Logger;
namespace zlog = zcore::log;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zlog::reset_for_tests();
    zlog::root().print_fn = [this](const std::string& line) { lines.push_back(line); };
  }
  void TearDown() override { zlog::reset_for_tests(); }

  std::vector<std::string> lines;
};

// Named like the functions the game logs from, so the line shows the caller.
void load_slot(Logger& log) {
  log.error("slot %d is %s", 2, "broken");
}

TEST_F(LogTest, LineNamesLoggerTagAndCallingFunction) {
  Logger& log = zlog::root().child("storage");
  load_slot(log);
  ASSERT_EQ(lines.size(), 1u);
  // "[%.4f] %s.%s %s() - %s\n": seconds with four decimals, then the rest as it stands.
  const std::string& line = lines[0];
  size_t close = line.find(']');
  ASSERT_NE(close, std::string::npos) << line;
  const std::string secs = line.substr(1, close - 1);
  size_t dot = secs.find('.');
  ASSERT_NE(dot, std::string::npos) << line;
  EXPECT_EQ(secs.size() - dot - 1, 4u) << line;
  EXPECT_EQ(secs.find_first_not_of("0123456789."), std::string::npos) << line;
  EXPECT_EQ(line[0], '[');
  EXPECT_EQ(line.substr(close), "] storage.ERROR    load_slot() - slot 2 is broken\n");
}

TEST_F(LogTest, EachMethodWritesItsTagWhenItsLevelIsReached) {
  Logger& log = zlog::root().child("t", zlog::PARANOID_LEVEL);
  log.paranoid("m");
  log.debug("m");
  log.info("m");
  log.warning("m");
  log.error("m");
  log.todo("m");
  const std::vector<std::string> tags = {".PARANOID ", ".DEBUG    ", ".INFO     ",
                                         ".WARNING  ", ".ERROR    ", ".TODO    "};
  ASSERT_EQ(lines.size(), tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    EXPECT_NE(lines[i].find("] t" + tags[i]), std::string::npos) << lines[i];
  }

  struct Case {
    int level;
    size_t printed;  // of paranoid, debug, info, warning, error, todo
  };
  for (Case c : {Case{zlog::OFF_LEVEL, 0}, Case{zlog::ERROR_LEVEL, 2}, Case{zlog::WARNING_LEVEL, 3},
                 Case{zlog::INFO_LEVEL, 4}, Case{zlog::DEBUG_LEVEL, 5}}) {
    lines.clear();
    log.level = c.level;
    log.paranoid("m");
    log.debug("m");
    log.info("m");
    log.warning("m");
    log.error("m");
    log.todo("m");
    EXPECT_EQ(lines.size(), c.printed) << "level " << c.level;
  }
}

TEST_F(LogTest, RingKeepsTheTenNewestErrorLinesNewestFirst) {
  Logger& log = zlog::root().child("ring", zlog::DEBUG_LEVEL);
  for (int i = 1; i <= 11; ++i) log.error("e%d", i);
  log.warning("w");
  log.todo("t");
  log.trace();
  log.traceall("x");
  const auto& ring = zlog::last_log_msgs();
  ASSERT_EQ(ring.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const std::string want = " - e" + std::to_string(11 - i) + "\n";
    EXPECT_EQ(ring[i].substr(ring[i].size() - want.size()), want);
  }
  EXPECT_EQ(ring[0], lines[10]);  // the whole line, line end included
}

TEST_F(LogTest, OffLevelPrintsOnlyTraceall) {
  Logger& log = zlog::root().child("quiet", zlog::OFF_LEVEL);
  log.error("e");
  log.todo("t");
  log.trace();
  log.traceall("why");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("quiet.TRACEBACK   "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" - \nwhy"), std::string::npos) << lines[0];
  EXPECT_TRUE(zlog::last_log_msgs().empty());
}

TEST_F(LogTest, TraceListsFramesFromTraceItself) {
  Logger& log = zlog::root().child("tr", zlog::DEBUG_LEVEL);
  log.trace(2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("tr.TRACE    "), std::string::npos);
  EXPECT_NE(lines[0].find(" - \n     1 - "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\n     2 - "), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("\n     3 - "), std::string::npos) << lines[0];
}

TEST_F(LogTest, LevelIsCopiedWhenALoggerIsMade) {
  Logger& before = zlog::root().child("before");
  zlog::root().level = zlog::DEBUG_LEVEL;
  Logger& after = zlog::root().child("after");
  before.debug("b");
  after.debug("a");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("after.DEBUG"), std::string::npos);
  before.level = zlog::DEBUG_LEVEL;
  before.debug("b");
  EXPECT_EQ(lines.size(), 2u);

  // A per-name default wins over the given level, from any parent.
  zlog::default_level_by_name()["storage"] = zlog::INFO_LEVEL;
  EXPECT_EQ(after.child("storage", zlog::PARANOID_LEVEL).level, zlog::INFO_LEVEL);
  EXPECT_EQ(after.child("other", zlog::PARANOID_LEVEL).level, zlog::PARANOID_LEVEL);
}

// The program's level reaches the loggers made before it was given (a module's, made when it
// loaded), except those with a per-name default.
TEST_F(LogTest, SetLevelReachesTheLoggersMadeBefore) {
  Logger& early = zlog::root().child("made_at_load");
  zlog::default_level_by_name()["kept"] = zlog::INFO_LEVEL;
  Logger& kept = zlog::root().child("kept");
  zlog::set_level(zlog::DEBUG_LEVEL);
  EXPECT_EQ(zlog::root().level, zlog::DEBUG_LEVEL);
  EXPECT_EQ(early.level, zlog::DEBUG_LEVEL);
  EXPECT_EQ(kept.level, zlog::INFO_LEVEL);
  early.debug("seen");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("made_at_load.DEBUG"), std::string::npos);
  zlog::set_level(zlog::ERROR_LEVEL);
}

TEST_F(LogTest, NamesRegistryAndReservedNames) {
  Logger& parent = zlog::root().child("parent");
  Logger& unnamed = parent.child();
  unnamed.error("x");
  EXPECT_NE(lines.back().find("] parent.ERROR"), std::string::npos);
  EXPECT_EQ(zlog::find("parent"), &parent);

  Logger& first = zlog::root().child("twin");
  Logger& second = zlog::root().child("twin");
  EXPECT_EQ(zlog::find("twin"), &second);
  first.error("still works");
  EXPECT_NE(lines.back().find("twin.ERROR"), std::string::npos);

  for (const char* name :
       {"DEBUG_LEVEL", "ERROR_LEVEL", "INFO_LEVEL", "OFF_LEVEL", "PARANOID_LEVEL", "TODO_LEVEL",
        "WARNING_LEVEL", "debug", "error", "info", "new", "paranoid", "todo", "warning"}) {
    try {
      zlog::root().child(std::string(name));
      ADD_FAILURE() << name << " was accepted";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "Can't use name " + std::string(name) + " for a zlogger. It's reserved!");
    }
  }
  EXPECT_NO_THROW(zlog::root().child("level"));
  EXPECT_NO_THROW(zlog::root().child("root"));
}

TEST_F(LogTest, PrintFunctionIsInheritedOrCopied) {
  zlog::root().print_fn = nullptr;
  Logger& early = zlog::root().child("early");
  std::vector<std::string> first, second;
  zlog::root().print_fn = [&](const std::string& l) { first.push_back(l); };
  Logger& late = zlog::root().child("late");
  zlog::root().print_fn = [&](const std::string& l) { second.push_back(l); };
  early.error("e");  // follows the root's current function
  late.error("l");   // keeps the one it copied
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first[0].find("late."), std::string::npos);
  EXPECT_NE(second[0].find("early."), std::string::npos);
}

TEST_F(LogTest, MissingAndMismatchedFormats) {
  Logger& log = zlog::root().child("fmt");
  log.error(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " - \n");

  // Numbers for %s and whole doubles for %d work as the scripting language's format.
  lines.clear();
  log.error("%s|%d|%5.1f", 3, 4.0, 2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" - 3|4|  2.0\n"), std::string::npos) << lines[0];

  struct Case {
    const char* fmt;
    std::function<void()> call;
  };
  const std::vector<Case> bad = {
      {"%d items", [&] { log.error("%d items", "many"); }},
      {"%s and %s", [&] { log.error("%s and %s", "one"); }},
      {"%d of 2.5", [&] { log.error("%d of 2.5", 2.5); }},
      {"100%", [&] { log.error("100%"); }},
      {"%y", [&] { log.error("%y", 1); }},
  };
  for (const Case& c : bad) {
    lines.clear();
    c.call();
    ASSERT_EQ(lines.size(), 2u) << c.fmt;
    EXPECT_NE(lines[0].find(std::string(" - ") + c.fmt + "\n"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("fmt.ERROR"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("does not match"), std::string::npos) << lines[1];
  }
}

TEST_F(LogTest, AssertOnlyChecksAtDebugLevel) {
  Logger& log = zlog::root().child("a", zlog::INFO_LEVEL);
  EXPECT_NO_THROW(log.assert_that(false, "bad %d", 1));
  log.level = zlog::DEBUG_LEVEL;
  EXPECT_NO_THROW(log.assert_that(true, "fine"));
  try {
    log.assert_that(false, "bad %d", 7);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "bad 7");
  }
}

TEST(LogFunctionName, ShortNamesFromSignatures) {
  struct Case {
    const char* signature;
    const char* name;
  };
  for (Case c :
       {Case{"bool storage::load_slot(int)", "load_slot"}, Case{"void load_slot()", "load_slot"},
        Case{"zcore::Co<bool> y_wait(Store*, double)", "y_wait"},
        Case{"std::vector<int> a::b<T>::make(int) [with T = int]", "make"},
        Case{"void f<int>(int)", "f"}, Case{"void {anonymous}::helper()", "helper"},
        Case{"void (anonymous namespace)::helper()", "helper"},
        Case{"bool operator<(const A&, const A&)", "operator<"},
        Case{"void Foo::operator()(int) const", "operator()"},
        Case{"zcore::Value::operator bool() const", "operator bool"},
        Case{"auto run()::<lambda(int)>", "-"}, Case{"main", "main"}, Case{"", "-"}}) {
    EXPECT_EQ(zcore::function_short_name(c.signature), c.name) << c.signature;
  }
}

}  // namespace
