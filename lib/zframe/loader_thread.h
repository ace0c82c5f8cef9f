// Loader workers of the asset databases: a thread with an input and an output channel.
//
// The main loop is the only writer of a worker's input and the only reader of its output; it
// never waits (try_pop). A worker ends by handing its last message over with `supply`, which
// waits until the main loop has taken it: so a worker whose thread ended before its last
// message was taken stopped on an error (its `error()` says which).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zframe {

template <typename T>
class LoaderChannel {
 public:
  void push(T v) {
    {
      std::lock_guard lock(m_);
      q_.push_back(std::move(v));
    }
    cv_.notify_all();
  }
  // Waits for the next message.
  T demand() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return !q_.empty(); });
    T v = std::move(q_.front());
    q_.pop_front();
    ++taken_;
    cv_.notify_all();
    return v;
  }
  std::optional<T> try_pop() {
    std::lock_guard lock(m_);
    if (q_.empty()) return std::nullopt;
    T v = std::move(q_.front());
    q_.pop_front();
    ++taken_;
    cv_.notify_all();
    return v;
  }
  // Pushes and waits until the message has been taken.
  void supply(T v) {
    std::unique_lock lock(m_);
    q_.push_back(std::move(v));
    uint64_t target = taken_ + q_.size();
    cv_.notify_all();
    cv_.wait(lock, [&] { return taken_ >= target; });
  }
  size_t size() const {
    std::lock_guard lock(m_);
    return q_.size();
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<T> q_;
  uint64_t taken_ = 0;
};

// One loader thread running `body(input, output)`. An exception leaving the body ends the
// thread with its text as error(). A default-constructed input message means "quit": the
// destructor sends it to a worker that is still waiting.
template <typename In, typename Out>
class LoaderWorker {
 public:
  using Body = std::function<void(LoaderChannel<In>& in, LoaderChannel<Out>& out)>;

  explicit LoaderWorker(Body body) {
    thread_ = std::thread([this, body = std::move(body)] {
      try {
        body(in_, out_);
      } catch (const std::exception& e) {
        set_error(e.what());
      } catch (...) {
        set_error("unknown error");
      }
      running_ = false;
    });
  }
  ~LoaderWorker() {
    if (thread_.joinable()) {
      // A worker still waiting for work is told to stop; one supplying its last message gets
      // it taken, so the join never hangs.
      while (running_) {
        in_.push(In{});
        while (out_.try_pop()) {
        }
        std::this_thread::yield();
      }
      thread_.join();
    }
  }
  LoaderWorker(const LoaderWorker&) = delete;
  LoaderWorker& operator=(const LoaderWorker&) = delete;

  LoaderChannel<In>& input() { return in_; }
  LoaderChannel<Out>& output() { return out_; }
  bool is_running() const { return running_; }
  std::string error() const {
    std::lock_guard lock(m_);
    return error_;
  }

 private:
  void set_error(const char* e) {
    std::lock_guard lock(m_);
    error_ = e;
  }
  LoaderChannel<In> in_;
  LoaderChannel<Out> out_;
  std::atomic<bool> running_{true};
  mutable std::mutex m_;
  std::string error_;
  std::thread thread_;
};

}  // namespace zframe
