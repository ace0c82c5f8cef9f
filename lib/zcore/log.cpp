/*
 * Keeps the process's loggers and writes their lines. Loggers form a tree under a root made on
 * first use: a child copies its level when made, while name and print function are looked up
 * through its parents. write_line is where lines come together: it formats them, remembers errors,
 * tells the observer, then passes the line to a print function or else to the output file. The
 * shared state sits in one LogState that is never destroyed, so references to loggers stay good to
 * the end.
 */
#include "lib/zcore/log.h"
#include "lib/zcore/log_observer.h"

#include <execinfo.h>

#include <cxxabi.h>
#include <array>
#include <cctype>
#include <chrono>
#include <memory>
#include <vector>

namespace zcore {

namespace {

struct LogState {
  std::deque<std::unique_ptr<Logger>> loggers;  // every logger ever made lives to the end
  // Points into `loggers` without owning. Unnamed loggers are missing here, and a name used again
  // leads to the newest logger.
  std::map<std::string, Logger*, std::less<>> registry;
  std::map<std::string, int, std::less<>> default_level_by_name;
  // Newest first; write_line trims it to last_log_count.
  std::deque<std::string> last_log_msgs;
  // Null stands for stdout.
  std::FILE* output = nullptr;
  Logger* root = nullptr;
  log::LineObserver observer;
};

LogState& state() {
  static LogState* s = new LogState;  // never destroyed: loggers are used from static destructors
  return *s;
}

// Line times are seconds since this point, on a steady clock, so setting the system's time doesn't
// disturb them.
const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();

// Names that Logger::child refuses, compared exactly and with case.
constexpr std::array<std::string_view, 14> kReserved = {
    "DEBUG_LEVEL", "ERROR_LEVEL",   "INFO_LEVEL", "OFF_LEVEL", "PARANOID_LEVEL",
    "TODO_LEVEL",  "WARNING_LEVEL", "debug",      "error",     "info",
    "new",         "paranoid",      "todo",       "warning"};

Logger& make_root() {
  LogState& s = state();
  auto r = std::make_unique<Logger>();
  r->name = "root";
  r->level = log::ERROR_LEVEL;
  s.root = r.get();
  s.registry["root"] = r.get();
  // Comes after the raw pointers are taken, because the move leaves r empty.
  s.loggers.push_back(std::move(r));
  return *s.root;
}

// Not inlined, so the frames it skips are the ones it counts.
[[gnu::noinline]] std::string stack_listing(int skip, std::optional<int> depth) {
  void* frames[64];
  int n = backtrace(frames, 64);
  char** syms = backtrace_symbols(frames, n);
  std::string out;
  int shown = 0;
  for (int i = skip; i < n; ++i) {
    if (depth && shown >= *depth) break;
    ++shown;
    // backtrace_symbols gives null when it can't get memory; the frames are then listed without
    // names.
    std::string sym = syms ? syms[i] : "";
    // "binary(mangled+0x12) [0xaddr]": demangle the middle part where possible.
    std::string name = "C function ";
    // The '+' is sought from the '(' on, so that one in the binary's path, as in
    // "/opt/g++/app(main+0x1a)", isn't taken for the offset.
    auto open = sym.find('('), plus = sym.find('+', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
      std::string mangled = sym.substr(open + 1, plus - open - 1);
      int status = 0;
      char* dem = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
      std::string fn = status == 0 && dem ? dem : mangled;
      // The demangled text comes from malloc and has been copied into fn by now; free accepts the
      // null of a failed call.
      std::free(dem);
      out += fmt::sprintf("    %2i - [%s]:%d at %s: %s\n", shown, sym.substr(0, open), 0,
                          "function", fn);
      continue;
    }
    out += fmt::sprintf("    %2i - %s\n", shown, name);
  }
  // One block holds the pointers and their strings, so a single free releases them all.
  std::free(syms);
  return out;
}

}  // namespace

// Cuts a compiler's full signature down to the bare name: "void ns::Foo::bar(int)" gives "bar".
// Lambdas and texts with no name left give "-".
std::string function_short_name(std::string_view sig) {
  if (sig.empty()) return "-";
  if (sig.find("<lambda") != std::string_view::npos) return "-";
  // clang writes "(anonymous namespace)::f"; it is only a qualifier.
  std::string cleaned(sig);
  // Has to go before the search for the parameter list, which would stop at this '('. The 21 is
  // the length of the erased text.
  for (size_t at; (at = cleaned.find("(anonymous namespace)")) != std::string::npos;) {
    cleaned.erase(at, 21);
  }
  std::string_view s = cleaned;
  auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // The parameter list starts at the first '(' outside template arguments; an operator's
  // name runs up to its parameter list ("operator()", "operator<<", "operator bool").
  size_t paren = std::string_view::npos;
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Operators are dealt with before '<' and '>' are counted, as in "operator<" they are part of
    // the name. The neighbours are checked so that "my_operator" or "operators" doesn't match.
    if (s.compare(i, 8, "operator") == 0 && (i == 0 || !ident(s[i - 1])) &&
        (i + 8 >= s.size() || !ident(s[i + 8]))) {
      size_t j = i + 8;
      // The first "()" of "operator()(int)" belongs to the name, so the search for the parameters
      // starts after it.
      if (s.compare(j, 2, "()") == 0) j += 2;
      while (j < s.size() && s[j] != '(') ++j;
      std::string_view op = s.substr(i, j - i);
      while (!op.empty() && op.back() == ' ') op.remove_suffix(1);
      return std::string(op);
    }
    char c = s[i];
    if (c == '<') ++depth;
    if (c == '>') --depth;
    // A '(' inside template arguments, as in "run<void (*)(int)>(int)", is passed over because
    // depth is 1 there.
    if (c == '(' && depth == 0) {
      paren = i;
      break;
    }
  }
  std::string_view head = paren == std::string_view::npos ? s : s.substr(0, paren);
  // Drop template arguments at the end of the name ("f<int>").
  while (!head.empty() && head.back() == '>') {
    // Walks back to the '<' that matches the last '>', so the nested "f<std::vector<int>>" is cut
    // down to "f" in one go.
    int d = 0;
    size_t i = head.size();
    while (i > 0) {
      --i;
      if (head[i] == '>') ++d;
      if (head[i] == '<' && --d == 0) break;
    }
    head = head.substr(0, i);
  }
  size_t start = head.find_last_of(": *&");
  std::string_view name = start == std::string_view::npos ? head : head.substr(start + 1);
  if (name.empty()) return "-";
  return std::string(name);
}

// Throws std::logic_error for a reserved name before anything is registered. The returned
// reference stays valid, since the state owns the logger for the whole run.
Logger& Logger::child(std::optional<std::string> child_name, std::optional<int> child_level) {
  LogState& s = state();
  if (child_name) {
    for (auto r : kReserved) {
      if (*child_name == r) {
        throw std::logic_error("Can't use name " + *child_name + " for a zlogger. It's reserved!");
      }
    }
  }
  auto c = std::make_unique<Logger>();
  c->parent = this;
  // A default level set for the name wins over the level passed in, which wins over the parent's
  // present level.
  auto def = child_name ? s.default_level_by_name.find(*child_name) : s.default_level_by_name.end();
  if (def != s.default_level_by_name.end()) {
    c->level = def->second;
  } else if (child_level) {
    c->level = *child_level;
  } else {
    c->level = level;
  }
  // A child copies the print function its parent has now; one made earlier keeps following
  // its parent through effective_print_fn.
  c->print_fn = effective_print_fn();
  c->name = child_name;
  Logger& ref = *c;
  if (child_name) s.registry[*child_name] = &ref;
  s.loggers.push_back(std::move(c));
  return ref;
}

// An unnamed logger goes by its nearest named ancestor. The static empty string lets the function
// return a reference when there is none.
const std::string& Logger::effective_name() const {
  static const std::string kNone;
  for (const Logger* l = this; l; l = l->parent) {
    if (l->name) return *l->name;
  }
  return kNone;
}

Logger::PrintFn Logger::effective_print_fn() const {
  for (const Logger* l = this; l; l = l->parent) {
    if (l->print_fn) return l->print_fn;
  }
  return {};
}

void Logger::write_line(std::string_view tag, std::string_view function, std::string_view message) {
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
  std::string line =
      fmt::sprintf("[%.4f] %s.%s %s() - %s\n", t, effective_name(), tag, function, message);
  LogState& s = state();
  // The tag is compared with its padding, so callers must pass exactly this text for the line to
  // be remembered.
  if (tag == "ERROR   ") {
    s.last_log_msgs.push_front(line);
    while (s.last_log_msgs.size() > log::last_log_count) s.last_log_msgs.pop_back();
  }
  PrintFn fn = effective_print_fn();
  // Runs before the line is delivered, and learns whether a print function is going to take it.
  if (s.observer) s.observer(tag, line, fn != nullptr);
  if (fn) {
    fn(line);
    return;
  }
  std::FILE* out = s.output ? s.output : stdout;
  std::fwrite(line.data(), 1, line.size(), out);
  // Other files are left to their own buffering.
  if (out == stdout) std::fflush(out);
}

// Written whatever the logger's level, and remembered among the last errors.
void Logger::mismatch(std::string_view function, const LogFormat& f) {
  write_line("ERROR   ", function,
             "log format does not match its arguments: \"" + std::string(f.text) + "\"");
}

// Skipping one frame drops stack_listing, so the list begins with trace itself, and that frame
// counts towards `depth`.
[[gnu::noinline]] void Logger::trace(std::optional<int> depth, SourceLocation w) {
  if (level < log::DEBUG_LEVEL) return;
  write_line("TRACE   ", function_short_name(w.function_name()), "\n" + stack_listing(1, depth));
}

// Skipping two frames makes the list begin with the caller. Unlike trace, it doesn't depend on the
// level.
[[gnu::noinline]] void Logger::traceall(std::string_view msg, SourceLocation w) {
  write_line("TRACEBACK  ", function_short_name(w.function_name()),
             "\n" + std::string(msg) + "\nstack traceback:\n" + stack_listing(2, std::nullopt));
}

namespace log {

Logger& root() {
  LogState& s = state();
  return s.root ? *s.root : make_root();
}

Logger* find(std::string_view name) {
  // Makes the root if need be, so that "root" is found even before anything was logged.
  root();
  auto it = state().registry.find(name);
  return it == state().registry.end() ? nullptr : it->second;
}

// The map can be changed through this reference. child() reads it when a logger is made, so an
// entry added later doesn't alter existing levels, but it does shield that name from set_level.
std::map<std::string, int, std::less<>>& default_level_by_name() {
  return state().default_level_by_name;
}

// A view of the live list: the next error line changes it.
const std::deque<std::string>& last_log_msgs() {
  return state().last_log_msgs;
}

// Null goes back to stdout. The file is neither closed nor owned here, so it must stay open while
// it is set.
void set_output(std::FILE* file) {
  state().output = file;
}
std::FILE* output() {
  return state().output ? state().output : stdout;
}

void set_level(int level) {
  LogState& s = state();
  root().level = level;
  // Children hold their own copy of the level, so changing the root alone wouldn't reach them.
  // Named loggers with a default level keep theirs.
  for (const auto& l : s.loggers) {
    if (!l->name || !s.default_level_by_name.count(*l->name)) l->level = level;
  }
}

void reset_for_tests() {
  LogState& s = state();
  Logger& r = root();
  // Loggers that modules made once stay alive and keep their parents; the root is reset in
  // place so they follow it again. Print functions are dropped everywhere: a test's function
  // (often capturing the test) must not outlive the test in a copy.
  for (const auto& l : s.loggers) l->print_fn = nullptr;
  r.level = log::ERROR_LEVEL;
  // The loggers themselves live on, but apart from the root find() no longer knows them until
  // their names are made again.
  s.registry.clear();
  s.registry["root"] = &r;
  s.default_level_by_name.clear();
  s.last_log_msgs.clear();
  s.output = nullptr;
}

// Replaces the earlier observer; an empty one turns observing off.
void set_line_observer(LineObserver observer) {
  state().observer = std::move(observer);
}

}  // namespace log

}  // namespace zcore
