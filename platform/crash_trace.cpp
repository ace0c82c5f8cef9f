#include "platform/crash_trace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace platform::crash_trace {

namespace detail {
// Filled by the throw hook (crash_trace_hook.cpp).
thread_local void* throw_frames[64];
thread_local int throw_frame_count = 0;
extern int hook_installed;
}  // namespace detail

namespace {

std::string symbolize(void* addr, const char* sym) {
  // "binary(mangled+0x12) [0xaddr]"
  std::string s = sym ? sym : "";
  auto open = s.find('('), plus = s.find('+', open == std::string::npos ? 0 : open);
  std::string binary = open == std::string::npos ? s : s.substr(0, open);
  if (auto slash = binary.rfind('/'); slash != std::string::npos) binary = binary.substr(slash + 1);
  if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
    std::string mangled = s.substr(open + 1, plus - open - 1);
    int status = 0;
    char* dem = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string fn = status == 0 && dem ? dem : mangled;
    std::free(dem);
    // Spell the standard string as it is written.
    const std::string long_string =
        "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
    for (size_t p = 0; (p = fn.find(long_string, p)) != std::string::npos;)
      fn.replace(p, long_string.size(), "std::string");
    return fn + " (" + binary + ")";
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", addr);
  return std::string("? at ") + buf + " (" + binary + ")";
}

std::vector<std::string> describe(void* const* frames, int n) {
  std::vector<std::string> out;
  char** syms = backtrace_symbols(frames, n);
  for (int i = 0; i < n; ++i) {
    out.push_back(symbolize(frames[i], syms ? syms[i] : nullptr));
    // What lies outward of main is the program's start-up, not the game.
    if (out.back().rfind("main (", 0) == 0) break;
  }
  std::free(syms);
  return out;
}

}  // namespace

std::vector<std::string> last_throw_frames() {
  if (!detail::hook_installed) return {};
  // The hook's own frame is the first one.
  if (detail::throw_frame_count <= 1) return {};
  return describe(detail::throw_frames + 1, detail::throw_frame_count - 1);
}

std::vector<std::string> current_frames(int skip) {
  void* frames[64];
  int n = backtrace(frames, 64);
  int first = std::min(n, skip + 1);
  return describe(frames + first, n - first);
}

std::string format_traceback(const std::vector<std::string>& frames) {
  // No frames found: no trace, rather than a heading over nothing.
  if (frames.empty()) return "";
  std::string out = "stack traceback:\n";
  for (const auto& f : frames) out += "\t" + f + "\n";
  return out;
}

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

void write_text(const char* s) {
  ssize_t unused = ::write(STDERR_FILENO, s, std::strlen(s));
  (void)unused;
}

// Only async-signal-safe calls: write, backtrace (loaded before any crash by the install) and
// backtrace_symbols_fd, which allocates nothing.
void on_fatal_signal(int sig) {
  char line[64] = "\nfatal signal ";
  char digits[12];
  int n = 0;
  for (int v = sig; v > 0 && n < 11; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
  size_t at = std::strlen(line);
  while (n > 0 && at < sizeof line - 1) line[at++] = digits[--n];
  line[at] = '\0';
  write_text(line);
  const char* name = sig == SIGSEGV  ? " (SIGSEGV)"
                     : sig == SIGBUS ? " (SIGBUS)"
                     : sig == SIGILL ? " (SIGILL)"
                     : sig == SIGFPE ? " (SIGFPE)"
                                     : "";
  write_text(name);
  write_text(", call stack:\n");
  void* frames[64];
  int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  // Die of the same signal, as the process would have without the report.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void install_fatal_signal_report() {
#if defined(__SANITIZE_ADDRESS__)
  return;
#else
  // The first backtrace loads the unwinder, which must not happen inside the handler.
  void* warm[1];
  backtrace(warm, 1);
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
#endif
}

}  // namespace platform::crash_trace
