// Every test program fails a test on an ERROR line it did not expect (tests/support/main.cpp).
// A test that provokes one says so: it captures the logger's lines to read them (a print
// function of its own, as the LogCapture helpers set), or it opens a scope in which ERROR lines
// holding one of the texts are expected, and the scope fails the test when none of them came.
//
//   test_log::ExpectErrors expected({"cannot read"});
//   EXPECT_FALSE(storage.load_slot(9));
//
// `ExpectErrors::any()` expects what comes without requiring it: for a fixture whose cases
// feed bad input through one code path, or fuzz-like tables. Scopes nest; each counts the lines
// its own texts matched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_log {

class ExpectErrors {
 public:
  explicit ExpectErrors(std::vector<std::string> texts, bool required = true);
  ~ExpectErrors();
  ExpectErrors(const ExpectErrors&) = delete;
  ExpectErrors& operator=(const ExpectErrors&) = delete;

  // Any ERROR line is expected in the scope, none is required.
  static ExpectErrors any() { return ExpectErrors(); }

  // The ERROR lines this scope expected so far.
  int seen() const { return seen_; }
  // Whether this scope expects the line (and counts it).
  bool take(std::string_view line);

 private:
  ExpectErrors();
  std::vector<std::string> texts_;
  bool required_ = true;
  bool everything_ = false;
  int seen_ = 0;
};

// ERROR lines a test's fixture causes because it does not load everything the code under test
// reads (a sound table, the game's achievements, a template): allowed, not required, and each
// one a fixture to mend by loading what is missing. `grep FixtureGap` lists them.
class FixtureGap : public ExpectErrors {
 public:
  explicit FixtureGap(std::vector<std::string> texts) : ExpectErrors(std::move(texts), false) {}
};

// Installs the observer that fails the running test on an ERROR line no scope expects (main).
void install_error_listener();
// A line that reached a test's printer after its test: printed as if no test took it, and
// checked as the observer checks the lines no test takes.
void uncaptured_line(const std::string& line);

}  // namespace test_log
