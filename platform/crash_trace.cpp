#include "platform/crash_trace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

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

// The sanitizers report a crash themselves, so their builds install no handler.
#if !defined(__SANITIZE_ADDRESS__)
namespace {

// SIGABRT too: the C library aborts on a heap it finds corrupted, and the stack says where.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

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
                     : sig == SIGABRT ? " (SIGABRT)"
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
#endif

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

// ---- the frame watchdog --------------------------------------------------------------------

namespace {

// The watched thread's stack is taken by that thread itself, in the handler of this signal,
// which the watchdog sends it.
constexpr int kSampleSignal = SIGUSR2;

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void* sampled_frames[64];
std::atomic<int> sampled_count{-1};

void on_sample(int) {
  sampled_count.store(backtrace(sampled_frames, 64));
}

class Watchdog {
 public:
  ~Watchdog() { stop(); }

  void start(int limit_ms, WatchReport report) {
    stop();
    if (limit_ms <= 0) return;
    // The first backtrace loads the unwinder, which must not happen inside the handler.
    void* warm[1];
    backtrace(warm, 1);
    struct sigaction sa {};
    sa.sa_handler = on_sample;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kSampleSignal, &sa, nullptr);
    watched_ = pthread_self();
    limit_ms_ = limit_ms;
    report_ = std::move(report);
    running_.store(true);
    frame_started();
    quit_ = false;
    thread_ = std::thread([this] { run(); });
  }

  void stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
    running_.store(false);
  }

  void frame_started() {
    if (!running_.load(std::memory_order_relaxed)) return;
    frame_start_.store(now_ms());
    frame_number_.fetch_add(1);
  }

 private:
  void run() {
    const auto step = std::chrono::milliseconds(std::clamp(limit_ms_ / 4, 1, 100));
    uint64_t reported = 0;
    bool any_reported = false;
    std::unique_lock<std::mutex> lock(m_);
    while (!cv_.wait_for(lock, step, [this] { return quit_; })) {
      const uint64_t frame = frame_number_.load();
      if (any_reported && frame == reported) continue;
      if (now_ms() - frame_start_.load() <= limit_ms_) continue;
      reported = frame;
      any_reported = true;
      sampled_count.store(-1);
      if (pthread_kill(watched_, kSampleSignal) != 0) continue;
      // The handler answers at once unless the thread is blocked in the kernel; a second is
      // plenty, and a watch being stopped does not wait for it.
      const int64_t until = now_ms() + 1000;
      while (sampled_count.load() < 0 && now_ms() < until && !quit_) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.lock();
      }
      const int n = sampled_count.load();
      if (n < 0) continue;
      // The handler's own frame and the signal's return step come first.
      const int first = std::min(n, 2);
      std::string text = "-- " + std::string(44, '+') + "\n";
      for (const std::string& f : describe(sampled_frames + first, n - first)) text += f + "\n";
      if (report_) report_(text);
    }
  }

  pthread_t watched_{};
  int limit_ms_ = 0;
  WatchReport report_;
  std::atomic<bool> running_{false};
  std::atomic<int64_t> frame_start_{0};
  std::atomic<uint64_t> frame_number_{0};
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  bool quit_ = false;
};

Watchdog& watchdog() {
  static Watchdog w;
  return w;
}

}  // namespace

void watch_frames(int limit_ms, WatchReport report) {
  watchdog().start(limit_ms, std::move(report));
}

void frame_started() {
  watchdog().frame_started();
}

}  // namespace platform::crash_trace
