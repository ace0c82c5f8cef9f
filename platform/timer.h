// The timer and tween facility: delayed calls, repeated calls, tweens of numbers with named
// easings, and scripted sequences that wait between their steps.
//
// Everything runs in frame time: nothing happens until the owner calls update(dt), and each
// screen (and the battle HUD) owns its Timer, advances it in its own update and clears it in
// destroy. default_timer() is the shared instance for views that have no screen timer.
//
//   timer.after(0.5, [this] { enable_buttons(); });
//   Timer::Handle h = timer.tween(0.4, {{&view.y, shown_y}}, {"out-back", 0.8}, [this] { ... });
//   timer.cancel(h);
//   timer.script([this]() -> zcore::Co<void> {
//     timer.tween(0.3, {{&left.x, w / 2}}, "in-quad");
//     co_await platform::wait(0.7);  // counted from the start of the script
//     state = "closed";
//   });
//
// Rules every caller may rely on:
// - Entries run in the order they were made. One made during an update (by a callback or a
//   script) is first advanced by the next update; a script's first part runs at once, up to
//   its first wait.
// - A tween reads its start values when it is made and writes its targets exactly when it
//   ends, before its after-function is called. It writes through its field pointers until
//   then, so whoever owns the subject cancels the tween (or clears the timer) before the
//   subject goes, or makes it with tween_while and a test that the subject is still there.
// - A cancelled handle (or one dropped by clear) never calls anything again, also when it is
//   cancelled from a callback of the same update. Cancelling a finished or unknown handle does
//   nothing. The timer may even be destroyed from one of its own callbacks.
// - Waits of a script are measured on the script's own clock, each from the moment the
//   previous wait was due, so a sequence of waits does not drift with the frame rate. A due
//   time is met once the elapsed frame time is within a nanosecond of it, so that 21 steps of
//   1/30 s complete a wait of 0.7 s.
// - A callback or script that throws is logged and dropped; the others go on.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/zcore/co.h"
#include "platform/easing.h"

namespace platform {

// One number a tween moves: a numeric field, or a property reached through its accessors
// (views tween their properties by name).
class TweenTarget {
 public:
  TweenTarget(double* field, double target) : field_(field), target_(target) {}
  TweenTarget(std::string name, std::function<double()> get, std::function<void(double)> set,
              double target)
      : name_(std::move(name)), get_(std::move(get)), set_(std::move(set)), target_(target) {}

  const std::string& name() const { return name_; }
  double target() const { return target_; }
  // False for a null field or a property without a setter.
  bool valid() const { return field_ || set_; }

  // The current value (a property without a getter reads as its target).
  double read() const;
  void write(double v) const;

 private:
  double* field_ = nullptr;
  std::string name_;
  std::function<double()> get_;
  std::function<void(double)> set_;
  double target_ = 0;
};

class Timer {
 public:
  // Identifies one entry; stays valid (and harmless) after the entry ends. Handles are unique
  // across every timer, so cancelling one on the wrong timer does nothing.
  struct Handle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(Handle, Handle) = default;
  };

  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Calls fn once, `delay` seconds from now.
  Handle after(double delay, std::function<void()> fn);

  // Calls fn every `delay` seconds, `count` times (0: until cancelled). A function that
  // returns bool stops the repetition by returning false. At most one call per update; time
  // left over carries to the next period.
  template <typename F>
  Handle every(double delay, F fn, int count = 0) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&>, bool>) {
      return every_impl(delay, std::function<bool()>(std::move(fn)), count);
    } else {
      return every_impl(delay, std::function<bool()>([f = std::move(fn)]() mutable {
                          f();
                          return true;
                        }),
                        count);
    }
  }

  // Calls fn(dt) at every update for `duration` seconds, then after().
  Handle during(double duration, std::function<void(double dt)> fn,
                std::function<void()> after = {});

  // Moves each target from its current value to its target over `duration` seconds with the
  // easing, then calls after().
  Handle tween(double duration, std::vector<TweenTarget> targets, Ease ease = Ease(),
               std::function<void()> after = {});
  Handle tween(double duration, double* field, double target, Ease ease = Ease(),
               std::function<void()> after = {});
  // The same for fields of a subject that may go first (a view): the tween ends quietly,
  // writing and calling nothing, at the first update at which `alive` says false.
  Handle tween_while(std::function<bool()> alive, double duration, std::vector<TweenTarget> targets,
                     Ease ease = Ease(), std::function<void()> after = {});

  // Runs a scripted sequence: `factory` is called once and the routine it returns runs at
  // once up to its first wait, then on in later updates. The factory (a lambda and its
  // captures) is kept until the sequence ends, so the routine may use its captures while it
  // waits.
  template <typename F>
  Handle script(F factory) {
    auto holder = std::make_unique<Factory<F>>(std::move(factory));
    return script_impl(std::move(holder));
  }
  // A routine that needs nothing beyond its own parameters.
  Handle script(zcore::Co<void> co);

  // Stops an entry; returns true when it was still pending.
  bool cancel(Handle h);
  // Stops every entry.
  void clear();
  // True while the entry has not ended and was not cancelled.
  bool pending(Handle h) const;
  // Entries that have not ended.
  size_t size() const;

  // Advances every entry by dt seconds (negative or not-a-number counts as 0).
  void update(double dt);

  // Internal: the routine behind a script and what its waits read.
  struct FactoryBase {
    virtual ~FactoryBase() = default;
    virtual zcore::Co<void> make() = 0;
  };
  struct ScriptClock {
    double elapsed = 0;  // frame time since the script started
    double base = 0;     // when the script last woke (a wait's due time)
    double wake_at = 0;  // the due time of the running wait
    bool waiting = false;
  };

 private:
  template <typename F>
  struct Factory : FactoryBase {
    explicit Factory(F f) : fn(std::move(f)) {}
    zcore::Co<void> make() override { return fn(); }
    F fn;
  };

  struct Entry;

  std::shared_ptr<Entry> make_tween(double duration, std::vector<TweenTarget> targets, Ease ease,
                                    std::function<void()> after);
  Handle every_impl(double delay, std::function<bool()> fn, int count);
  Handle script_impl(std::unique_ptr<FactoryBase> factory);
  Handle add(std::shared_ptr<Entry> e);
  // Runs one step of an entry; false once it has ended. The timer may be gone on return
  // (checked by the caller through its alive flag).
  bool step(Entry& e, double dt);
  bool resume_script(Entry& e);
  void compact();

  std::vector<std::shared_ptr<Entry>> entries_;
  std::shared_ptr<bool> alive_;
  int busy_ = 0;  // > 0 while user code of this timer runs: removals wait until it returns
};

using TimerHandle = Timer::Handle;

// Inside a script: suspends the sequence for `seconds` of the timer's time. Outside a
// script it logs an error and returns at once.
zcore::Co<void> wait(double seconds);

// The shared instance for views without a screen timer; the frame loop advances it.
Timer& default_timer();

}  // namespace platform
