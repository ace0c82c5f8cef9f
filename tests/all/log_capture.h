// Captures the lines of loggers for the life of the object: of the named ones (those that exist)
// at the finest level, or of one logger at a chosen level. Each logger gets its level and its
// printer back afterwards.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/log.h"
#include "tests/support/expected_errors.h"

class LogCapture {
 public:
  explicit LogCapture(std::vector<std::string> names) {
    for (const std::string& n : names) {
      zcore::Logger* l = zcore::log::find(n);
      if (!l) continue;
      saved_.push_back({l, l->level, l->print_fn});
      l->level = zcore::log::PARANOID_LEVEL;
      l->print_fn = printer();
    }
  }
  explicit LogCapture(zcore::Logger& l, int level = zcore::log::DEBUG_LEVEL) {
    saved_.push_back({&l, l.level, l.print_fn});
    l.level = level;
    l.print_fn = printer();
  }
  ~LogCapture() {
    *sink_ = nullptr;
    // Backwards, so that a logger named twice gets what it had before the first.
    for (auto s = saved_.rbegin(); s != saved_.rend(); ++s) {
      s->logger->level = s->level;
      s->logger->print_fn = s->print_fn;
    }
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Lines holding the text (and the level tag, when given: "ERROR", "WARNING", "INFO" ...).
  size_t count(std::string_view text, std::string_view tag = {}) const {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos && (tag.empty() || l.find(tag) != std::string::npos);
    }));
  }
  bool has(std::string_view text, std::string_view tag = {}) const { return count(text, tag) > 0; }
  void clear() { lines.clear(); }

  std::vector<std::string> lines;

 private:
  // A logger made while the capture runs copies its printer: once the capture is gone, such a
  // copy prints its lines as an uncaptured logger would, never into a dead object.
  zcore::Logger::PrintFn printer() {
    return [sink = sink_](const std::string& line) {
      if (*sink)
        (*sink)->push_back(line);
      else
        test_log::uncaptured_line(line);
    };
  }

  std::shared_ptr<std::vector<std::string>*> sink_ =
      std::make_shared<std::vector<std::string>*>(&lines);
  struct Saved {
    zcore::Logger* logger;
    int level;
    zcore::Logger::PrintFn print_fn;
  };
  std::vector<Saved> saved_;
};
