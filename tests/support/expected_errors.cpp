#include "tests/support/expected_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "lib/zcore/log_observer.h"

namespace test_log {

namespace {

struct Scopes {
  std::mutex mutex;
  std::vector<ExpectErrors*> open;  // innermost last
};

Scopes& scopes() {
  static Scopes* s = new Scopes;  // lines may come from static destructors
  return *s;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "\"" : ", \"") + t + "\"";
  return out;
}

}  // namespace

ExpectErrors::ExpectErrors(std::vector<std::string> texts, bool required)
    : texts_(std::move(texts)), required_(required) {
  std::lock_guard lock(scopes().mutex);
  scopes().open.push_back(this);
}

ExpectErrors::ExpectErrors() : required_(false), everything_(true) {
  std::lock_guard lock(scopes().mutex);
  scopes().open.push_back(this);
}

ExpectErrors::~ExpectErrors() {
  {
    std::lock_guard lock(scopes().mutex);
    auto& open = scopes().open;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
  }
  if (required_ && seen_ == 0)
    ADD_FAILURE() << "an ERROR line holding " << joined(texts_) << " was expected and never came";
}

bool ExpectErrors::take(std::string_view line) {
  const bool match = everything_ || std::any_of(texts_.begin(), texts_.end(), [&](const auto& t) {
                       return line.find(t) != std::string_view::npos;
                     });
  if (match) ++seen_;
  return match;
}

namespace {

void check_error_line(const std::string& line) {
  bool expected = false;
  {
    // Every open scope whose texts hold the line counts it.
    std::lock_guard lock(scopes().mutex);
    for (ExpectErrors* scope : scopes().open) expected = scope->take(line) || expected;
  }
  if (!expected) ADD_FAILURE() << "unexpected ERROR line: " << line;
}

}  // namespace

void install_error_listener() {
  zcore::log::set_line_observer([](std::string_view tag, const std::string& line, bool captured) {
    // A line the test captured through the logger's print function is the test's to read.
    if (tag.substr(0, 5) != "ERROR" || captured) return;
    check_error_line(line);
  });
}

void uncaptured_line(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  // "[time] logger.ERROR    function() - text": the tag follows the logger's name.
  const size_t head = line.find(" - ");
  if (line.substr(0, head).find(".ERROR ") != std::string::npos) check_error_line(line);
}

}  // namespace test_log
