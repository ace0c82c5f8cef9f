// Worker threads and the channels they talk through.
//
// A Channel<T> is a thread-safe queue: push and pop never wait, demand waits for a value (with
// an optional time-out), supply waits until its value has been taken. Values are moved through
// the channel, so a worker and the main loop never share a table: send plain data (texts,
// ImageData handles) and make game objects on the main loop.
//
// A Thread runs one function; an exception that escapes it is kept as the thread's error
// (get_error), never taken down the process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

template <typename T>
class Channel {
 public:
  // Adds a value; gives its id (increasing from 1), which has_read(id) checks.
  uint64_t push(T value) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(value));
    ++pushed_;
    cond_.notify_all();
    return pushed_;
  }

  // Adds a value and waits until a reader took it (or the time-out passes: false then, and the
  // value stays queued).
  bool supply(T value, std::optional<double> timeout_seconds = std::nullopt) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(value));
    uint64_t id = ++pushed_;
    cond_.notify_all();
    auto taken = [&] { return popped_ >= id; };
    if (!timeout_seconds) {
      cond_.wait(lock, taken);
      return true;
    }
    return cond_.wait_for(lock, std::chrono::duration<double>(*timeout_seconds), taken);
  }

  std::optional<T> pop() {
    std::lock_guard lock(mutex_);
    return take();
  }

  // Waits for a value; nullopt after the time-out.
  std::optional<T> demand(std::optional<double> timeout_seconds = std::nullopt) {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return !queue_.empty(); };
    if (!timeout_seconds)
      cond_.wait(lock, ready);
    else if (!cond_.wait_for(lock, std::chrono::duration<double>(*timeout_seconds), ready))
      return std::nullopt;
    return take();
  }

  // A copy of the next value without taking it.
  std::optional<T> peek() const {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    return queue_.front();
  }

  size_t get_count() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

  // Whether the value with this push id has been taken.
  bool has_read(uint64_t id) const {
    std::lock_guard lock(mutex_);
    return popped_ >= id;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    popped_ += queue_.size();
    queue_.clear();
    cond_.notify_all();
  }

 private:
  std::optional<T> take() {
    if (queue_.empty()) return std::nullopt;
    std::optional<T> v(std::move(queue_.front()));
    queue_.pop_front();
    ++popped_;
    cond_.notify_all();
    return v;
  }

  mutable std::mutex mutex_;
  std::condition_variable cond_;
  std::deque<T> queue_;
  uint64_t pushed_ = 0, popped_ = 0;
};

template <typename T>
using ChannelPtr = std::shared_ptr<Channel<T>>;

template <typename T>
ChannelPtr<T> new_channel() {
  return std::make_shared<Channel<T>>();
}

class Thread {
 public:
  explicit Thread(std::string name = "worker") : name_(std::move(name)) {}
  ~Thread() { wait(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the function; false when already running.
  bool start(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (running_) return false;
    if (thread_.joinable()) thread_.join();
    running_ = true;
    error_.clear();
    thread_ = std::thread([this, fn = std::move(fn)] {
      try {
        fn();
      } catch (const std::exception& e) {
        set_error(e.what());
      } catch (...) {
        set_error("unknown error");
      }
      std::lock_guard l(mutex_);
      running_ = false;
    });
    return true;
  }

  // Waits for the function to end.
  void wait() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

  bool is_running() const {
    std::lock_guard lock(mutex_);
    return running_;
  }

  // The message of an exception that ended the function, or "".
  std::string get_error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }

  const std::string& get_name() const { return name_; }

 private:
  void set_error(std::string e) {
    std::lock_guard lock(mutex_);
    error_ = std::move(e);
  }

  std::string name_;
  mutable std::mutex mutex_;
  std::thread thread_;
  bool running_ = false;
  std::string error_;
};

}  // namespace platform
