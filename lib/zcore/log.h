// Named loggers under one root.
//
// Every module makes its own logger once, when it loads:
//   static zcore::Logger& log = zcore::log::root().child("storage");
// and writes through it: log.error("cannot read %s", name). A line reads
//   "[%.4f] %s.%s %s() - %s\n"  (seconds, logger name, level tag, calling function, message).
// A logger copies its level when it is made (the per-name default, else the given level, else
// its parent's), so a later change of the root's level reaches only loggers made afterwards.
// Only `error` lines enter the ring of the last ten error lines shown by the error screen.
// A format whose directives do not match its arguments never ends the program: the line
// carries the format text itself, and an error line follows that says so. Main thread only.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/printf.h>

#include "lib/zcore/format.h"
#include "lib/zcore/source_location.h"
#include "lib/zcore/value.h"

namespace zcore {

namespace log {
constexpr int OFF_LEVEL = 0;
constexpr int ERROR_LEVEL = 1;
constexpr int TODO_LEVEL = 1;
constexpr int WARNING_LEVEL = 2;
constexpr int INFO_LEVEL = 3;
constexpr int DEBUG_LEVEL = 4;
constexpr int PARANOID_LEVEL = 5;
}  // namespace log

// A printf-style format that remembers where it was written, so a line can name its caller.
// A missing format (nullptr) counts as empty text.
struct LogFormat {
  std::string_view text;
  SourceLocation where;
  LogFormat(const char* s, SourceLocation w = SourceLocation::current())
      : text(s ? s : ""), where(w) {}
  LogFormat(std::string_view s, SourceLocation w = SourceLocation::current()) : text(s), where(w) {}
  LogFormat(const std::string& s, SourceLocation w = SourceLocation::current())
      : text(s), where(w) {}
};

// The bare name of a function from a compiler signature: "bool storage::load_slot(int)" gives
// "load_slot"; lambdas and unnamed code give "-".
std::string function_short_name(std::string_view signature);

namespace detail {

// Whether an argument of this type can take part in the fall-back formatting over Values.
template <typename T>
constexpr bool value_arg() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, Value> || std::is_same_v<U, std::string> ||
                std::is_same_v<U, std::string_view> || std::is_same_v<U, std::nullptr_t>) {
    return true;
  } else if constexpr (std::is_pointer_v<U> || std::is_array_v<U>) {
    return std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<U>>>, char>;
  } else {
    return std::is_arithmetic_v<U>;
  }
}

template <typename T>
Value to_value(const T& a) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, Value>) {
    return a;
  } else if constexpr (std::is_same_v<U, bool>) {
    return Value(a);
  } else if constexpr (std::is_arithmetic_v<U>) {
    return Value(static_cast<double>(a));
  } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
    return Value();
  } else if constexpr (std::is_array_v<U>) {
    return Value(std::string_view(a));
  } else if constexpr (std::is_pointer_v<U>) {
    return a ? Value(std::string_view(a)) : Value();
  } else {
    return Value(std::string_view(a));
  }
}

}  // namespace detail

// printf-style formatting that never throws: a format whose directives do not match its
// arguments gives nullopt. Arguments go to fmt::sprintf first; what it refuses (a number for
// %s, a whole double for %d, a Value) is formatted as the scripting language's string.format
// does (see format.h), so "%s" of 3 gives "3" and "%d" of 2.5 is a mismatch.
template <typename... Args>
std::optional<std::string> checked_sprintf(std::string_view format, const Args&... args) {
  if (!printf_directives_complete(format)) return std::nullopt;
  if constexpr ((fmt::is_formattable<Args>::value && ...)) {
    try {
      return fmt::sprintf(fmt::string_view(format.data(), format.size()), args...);
    } catch (const std::exception&) {
    }
  }
  if constexpr ((detail::value_arg<Args>() && ...)) {
    return try_format_values(format, std::vector<Value>{detail::to_value(args)...});
  } else {
    return std::nullopt;
  }
}

class Logger {
 public:
  using PrintFn = std::function<void(const std::string& line)>;

  // Makes a child of this logger (the scripting `new`). A child without a name writes its
  // parent's name and is not registered. A reserved name throws std::logic_error with
  // "Can't use name X for a zlogger. It's reserved!".
  Logger& child(std::optional<std::string> name = std::nullopt,
                std::optional<int> level = std::nullopt);

  template <typename... Args>
  void paranoid(LogFormat f, const Args&... a) {
    emit(log::PARANOID_LEVEL, "PARANOID", f, a...);
  }
  template <typename... Args>
  void debug(LogFormat f, const Args&... a) {
    emit(log::DEBUG_LEVEL, "DEBUG   ", f, a...);
  }
  template <typename... Args>
  void info(LogFormat f, const Args&... a) {
    emit(log::INFO_LEVEL, "INFO    ", f, a...);
  }
  template <typename... Args>
  void warning(LogFormat f, const Args&... a) {
    emit(log::WARNING_LEVEL, "WARNING ", f, a...);
  }
  template <typename... Args>
  void error(LogFormat f, const Args&... a) {
    emit(log::ERROR_LEVEL, "ERROR   ", f, a...);
  }
  template <typename... Args>
  void todo(LogFormat f, const Args&... a) {
    emit(log::TODO_LEVEL, "TODO   ", f, a...);
  }

  // Only at DEBUG_LEVEL or above: throws std::runtime_error with the formatted message when
  // `check` fails. Below that level nothing is checked or formatted. (`assert` is a macro.)
  template <typename... Args>
  void assert_that(bool check, LogFormat f, const Args&... a) {
    if (level < log::DEBUG_LEVEL || check) return;
    throw std::runtime_error(format(f, a...).first);
  }

  // At DEBUG_LEVEL or above: a "TRACE   " line with the current call stack.
  void trace(std::optional<int> depth = std::nullopt, SourceLocation w = SourceLocation::current());
  // At every level: a "TRACEBACK  " line with `msg` and the call stack.
  void traceall(std::string_view msg = {}, SourceLocation w = SourceLocation::current());

  bool enabled(int at) const { return level >= at; }
  const std::string& effective_name() const;
  PrintFn effective_print_fn() const;

  // Fields other modules read or set.
  std::optional<std::string> name;
  int level = log::ERROR_LEVEL;
  PrintFn print_fn;
  Logger* parent = nullptr;

  // Writes one line with the given tag (used by the level methods).
  void write_line(std::string_view tag, std::string_view function, std::string_view message);

 private:
  // The message and whether the format matched its arguments; a mismatch gives the format
  // text itself as the message.
  template <typename... Args>
  std::pair<std::string, bool> format(const LogFormat& f, const Args&... a) {
    if constexpr (sizeof...(Args) == 0) {
      if (f.text.find('%') == std::string_view::npos) return {std::string(f.text), true};
    }
    if (auto s = checked_sprintf(f.text, a...)) return {std::move(*s), true};
    return {std::string(f.text), false};
  }

  template <typename... Args>
  void emit(int at, std::string_view tag, const LogFormat& f, const Args&... a) {
    if (level < at) return;
    auto [message, ok] = format(f, a...);
    std::string fn = function_short_name(f.where.function_name());
    write_line(tag, fn, message);
    if (!ok) mismatch(fn, f);
  }

  void mismatch(std::string_view function, const LogFormat& f);
};

namespace log {

// The root logger, "root", made on first use at ERROR_LEVEL.
Logger& root();
// The registered logger of that name, or nullptr.
Logger* find(std::string_view name);
// Per-name default levels, consulted whenever a logger is made.
std::map<std::string, int, std::less<>>& default_level_by_name();
// Sets the root's level and that of every logger made so far without a per-name default, so a
// level given to the program also reaches the loggers that modules made when they loaded.
void set_level(int level);
// The newest error lines, newest first, at most `last_log_count`.
const std::deque<std::string>& last_log_msgs();
constexpr size_t last_log_count = 10;
// Where lines go when no print function is set: standard output (flushed per line) unless
// a log file was opened. Passing nullptr returns to standard output.
void set_output(std::FILE* file);
std::FILE* output();
// Back to a root at ERROR_LEVEL with no print function, registered children, defaults or ring;
// every logger loses its print function (tests only).
void reset_for_tests();

}  // namespace log

}  // namespace zcore
