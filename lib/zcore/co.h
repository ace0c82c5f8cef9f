// Co<T>: the game's coroutine, the C++ form of the scripting language's coroutines.
//
// A Co starts lazily. The owner of a root Co calls resume() once per tick (or per frame, for
// timer sequences); each resume continues the innermost routine of the chain that is suspended.
// Inside a Co:
//   co_await zcore::yield();          suspends the whole chain until the next resume
//   bool stop = co_await y_wait(..);  runs a nested routine and gives its result
// Awaiting transfers control symmetrically, so chains of any depth cost no stack.
// Destroying the root Co destroys the whole chain (every nested frame lives in its parent).
//
// Each frame knows the name of its routine (the function it was written as), so an error can
// be reported with the chain of routines that were running: trace().
//
// g++ 12 mis-compiles some co_await forms: keep each co_await in a statement of its own.
// It also loses a reference of a temporary lambda that owns a shared_ptr and is passed to an
// awaited call, once per suspension: pass plain pointers or named callables to awaited calls.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/zcore/source_location.h"

namespace zcore {

// What a chain suspended in a pure time wait is waiting for: `pending(*clock, from, span)` is
// the very comparison the wait makes before it suspends again, true while the wait goes on.
// The owner of the chain may leave it suspended while that holds, since a resume would only
// make that test and suspend again. Cleared at every resume.
struct Wake {
  bool (*pending)(double now, double from, double span) = nullptr;
  const double* clock = nullptr;
  double from = 0;
  double span = 0;

  explicit operator bool() const { return pending != nullptr; }
  bool still_pending() const { return pending && pending(*clock, from, span); }
};

namespace co_detail {

struct PromiseBase;

// Coroutine frames come from free lists of their own size, kept per thread: a routine awaited
// every tick (a walk step, a melee pass) then costs no trip through malloc. The sanitizer
// builds take plain new and delete, so a frame used after its end is still caught.
void* frame_alloc(std::size_t size);
void frame_free(void* p, std::size_t size) noexcept;

// Shared by every frame of one chain: which frame runs next, and the routine names at the
// moment of the first error.
struct ChainState {
  std::coroutine_handle<> current;
  PromiseBase* current_promise = nullptr;
  Wake wake;  // set by yield_while, cleared at every resume
  std::vector<std::string> error_trace;
};

struct PromiseBase {
  const char* routine = "?";
  PromiseBase* parent = nullptr;
  std::coroutine_handle<> continuation;
  ChainState* chain = nullptr;
  ChainState own_chain;  // used when this frame is the root
  std::exception_ptr error;

  explicit PromiseBase(SourceLocation where) : routine(where.function_name()) {}

  void record_trace();

  static void* operator new(std::size_t size) { return frame_alloc(size); }
  static void operator delete(void* p, std::size_t size) noexcept { frame_free(p, size); }
};

std::string routine_short_name(const char* signature);

template <typename P>
struct FinalAwaiter {
  bool await_ready() noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
    PromiseBase& p = h.promise();
    if (p.continuation) {
      p.chain->current = p.continuation;
      p.chain->current_promise = p.parent;
      return p.continuation;
    }
    p.chain->current = nullptr;
    p.chain->current_promise = nullptr;
    return std::noop_coroutine();
  }
  void await_resume() noexcept {}
};

}  // namespace co_detail

template <typename T = void>
class Co;

namespace co_detail {

template <typename T>
struct Promise : PromiseBase {
  std::optional<T> value;
  explicit Promise(SourceLocation w = SourceLocation::current()) : PromiseBase(w) {}
  Co<T> get_return_object();
  std::suspend_always initial_suspend() noexcept { return {}; }
  FinalAwaiter<Promise> final_suspend() noexcept { return {}; }
  template <typename U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  void unhandled_exception() {
    error = std::current_exception();
    record_trace();
  }
};

template <>
struct Promise<void> : PromiseBase {
  explicit Promise(SourceLocation w = SourceLocation::current()) : PromiseBase(w) {}
  Co<void> get_return_object();
  std::suspend_always initial_suspend() noexcept { return {}; }
  FinalAwaiter<Promise> final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() {
    error = std::current_exception();
    record_trace();
  }
};

}  // namespace co_detail

template <typename T>
class [[nodiscard]] Co {
 public:
  using promise_type = co_detail::Promise<T>;
  using handle_type = std::coroutine_handle<promise_type>;

  Co() = default;
  explicit Co(handle_type h) : h_(h) {}
  Co(Co&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Co& operator=(Co&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Co(const Co&) = delete;
  Co& operator=(const Co&) = delete;
  ~Co() { reset(); }

  // Destroys the frame and, with it, every nested routine it is waiting on.
  void reset() {
    if (h_) {
      h_.destroy();
      h_ = {};
    }
  }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }

  // Root use: runs the chain until it yields or ends. Returns true while the chain is still
  // suspended (more resumes wanted). An error escaping the chain is rethrown here; the chain
  // is finished then and trace() names the routines that were running.
  bool resume() {
    if (done()) return false;
    promise_type& p = h_.promise();
    if (!p.chain) p.chain = &p.own_chain;
    std::coroutine_handle<> next = p.chain->current ? p.chain->current : h_;
    if (!p.chain->current) {
      p.chain->current = h_;
      p.chain->current_promise = &p;
    }
    p.chain->wake = Wake();
    next.resume();
    if (h_.done() && p.error) std::rethrow_exception(std::exchange(p.error, nullptr));
    return !h_.done();
  }

  // The wait the suspended chain is in, when it is a pure time wait (yield_while); empty
  // otherwise, and before the first resume.
  Wake wake() const {
    if (!h_ || h_.done()) return Wake();
    const promise_type& p = h_.promise();
    return p.chain ? p.chain->wake : Wake();
  }

  // The result after the chain ended (nullopt for a routine that did not return one).
  decltype(auto) result() {
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return std::move(h_.promise().value);
    }
  }

  // The names of the routines of the chain, outermost first: those running at the first
  // error when there was one, else those suspended now.
  std::vector<std::string> trace() const {
    if (!h_) return {};
    const promise_type& p = h_.promise();
    const co_detail::ChainState* c = p.chain ? p.chain : &p.own_chain;
    if (!c->error_trace.empty()) return c->error_trace;
    std::vector<std::string> out;
    for (const co_detail::PromiseBase* f = c->current_promise; f; f = f->parent) {
      out.insert(out.begin(), co_detail::routine_short_name(f->routine));
    }
    return out;
  }

  // The routine name of the root frame.
  std::string name() const {
    return h_ ? co_detail::routine_short_name(h_.promise().routine) : std::string();
  }

  // Awaiting a Co runs it as a nested routine of the awaiting one.
  struct Awaiter {
    handle_type child;
    bool await_ready() noexcept { return !child || child.done(); }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
      co_detail::PromiseBase& pp = parent.promise();
      co_detail::PromiseBase& cp = child.promise();
      cp.parent = &pp;
      cp.continuation = parent;
      cp.chain = pp.chain;
      cp.chain->current = child;
      cp.chain->current_promise = &cp;
      return child;
    }
    T await_resume() {
      if constexpr (std::is_default_constructible_v<T> || std::is_void_v<T>) {
        if (!child) return T();
      }
      promise_type& cp = child.promise();
      if (cp.error) std::rethrow_exception(std::exchange(cp.error, nullptr));
      if constexpr (!std::is_void_v<T>) {
        if constexpr (std::is_default_constructible_v<T>) {
          if (!cp.value) return T{};
        }
        return std::move(*cp.value);
      }
    }
  };
  Awaiter operator co_await() && noexcept { return Awaiter{h_}; }
  Awaiter operator co_await() & noexcept { return Awaiter{h_}; }

 private:
  handle_type h_;
};

namespace co_detail {
template <typename T>
Co<T> Promise<T>::get_return_object() {
  return Co<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Co<void> Promise<void>::get_return_object() {
  return Co<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace co_detail

// co_await yield(): the chain suspends here and the next resume continues right after.
struct yield {
  bool await_ready() const noexcept { return false; }
  template <typename P>
  void await_suspend(std::coroutine_handle<P> h) noexcept {
    co_detail::PromiseBase& p = h.promise();
    p.chain->current = h;
    p.chain->current_promise = &p;
  }
  void await_resume() const noexcept {}
};

// co_await yield_while(wake): suspends as yield() does, in a loop that only waits for the wake's
// comparison to turn false (`while (wake.still_pending()) co_await yield_while(wake);`), and
// tells the chain's owner so (Co::wake()).
struct yield_while : yield {
  yield_while(Wake w) : wake(w) {}  // NOLINT: made from a wake where it is awaited
  Wake wake;
  template <typename P>
  void await_suspend(std::coroutine_handle<P> h) noexcept {
    yield::await_suspend(h);
    h.promise().chain->wake = wake;
  }
};

}  // namespace zcore
