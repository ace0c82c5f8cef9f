#include "platform/timer.h"

#include <algorithm>
#include <exception>
#include <string>

#include "lib/zcore/log.h"

namespace platform {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("timer");
  return l;
}

// Frame times are sums of floating steps; a due time this close counts as reached, so that
// 21 steps of 1/30 s end a wait of 0.7 s on the 21st step and not one frame late.
constexpr double kDueSlack = 1e-9;

bool due(double elapsed, double limit) {
  return elapsed >= limit - kDueSlack;
}

double sane_seconds(double s) {
  return s > 0 ? s : 0;
}  // negative and NaN count as 0

uint64_t g_next_id = 0;

// The clock of the script being resumed, read by wait().
Timer::ScriptClock* g_running = nullptr;

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += " > ";
    out += p;
  }
  return out;
}

}  // namespace

double TweenTarget::read() const {
  if (field_) return *field_;
  if (get_) return get_();
  return target_;
}

void TweenTarget::write(double v) const {
  if (field_) {
    *field_ = v;
  } else if (set_) {
    set_(v);
  }
}

struct Timer::Entry {
  enum class Kind { After, Every, During, Tween, Script };

  explicit Entry(Kind k) : kind(k) {}

  Kind kind;
  uint64_t id = 0;
  bool done = false;       // ran to its end
  bool cancelled = false;  // cancelled, cleared, or its timer was destroyed
  bool ended() const { return done || cancelled; }

  double elapsed = 0;
  double limit = 0;
  int remaining = 0;  // every: calls left, 0 for no limit

  std::function<void()> fn;  // after: the call; during and tween: the after-function
  std::function<bool()> repeat_fn;
  std::function<void(double)> during_fn;

  std::vector<TweenTarget> targets;
  std::vector<double> starts;
  easing::Curve curve;
  std::function<bool()> alive;  // tween: unset, or whether its subject is still there

  // The routine lives in a frame that may refer to the factory's captures, so it is declared
  // after the factory and destroyed first.
  std::unique_ptr<FactoryBase> factory;
  zcore::Co<void> co;
  ScriptClock clock;
};

Timer::Timer() : alive_(std::make_shared<bool>(true)) {}

Timer::~Timer() {
  *alive_ = false;
  // An update on the stack may still hold one entry; marking them keeps it from calling on.
  for (auto& e : entries_) e->cancelled = true;
}

Timer::Handle Timer::add(std::shared_ptr<Entry> e) {
  e->id = ++g_next_id;
  Handle h{e->id};
  entries_.push_back(std::move(e));
  return h;
}

Timer::Handle Timer::after(double delay, std::function<void()> fn) {
  auto e = std::make_shared<Entry>(Entry::Kind::After);
  e->limit = sane_seconds(delay);
  e->fn = std::move(fn);
  return add(std::move(e));
}

Timer::Handle Timer::every_impl(double delay, std::function<bool()> fn, int count) {
  auto e = std::make_shared<Entry>(Entry::Kind::Every);
  e->limit = sane_seconds(delay);
  e->remaining = std::max(0, count);
  e->repeat_fn = std::move(fn);
  return add(std::move(e));
}

Timer::Handle Timer::during(double duration, std::function<void(double)> fn,
                            std::function<void()> after) {
  auto e = std::make_shared<Entry>(Entry::Kind::During);
  e->limit = sane_seconds(duration);
  e->during_fn = std::move(fn);
  e->fn = std::move(after);
  return add(std::move(e));
}

std::shared_ptr<Timer::Entry> Timer::make_tween(double duration, std::vector<TweenTarget> targets,
                                                Ease ease, std::function<void()> after) {
  auto e = std::make_shared<Entry>(Entry::Kind::Tween);
  e->limit = sane_seconds(duration);
  e->curve = ease.curve();
  e->fn = std::move(after);
  for (TweenTarget& t : targets) {
    if (!t.valid()) {
      log().error("tween target %s has no field or setter; skipped",
                  t.name().empty() ? std::string("(field)") : t.name());
      continue;
    }
    e->starts.push_back(t.read());
    e->targets.push_back(std::move(t));
  }
  return e;
}

Timer::Handle Timer::tween(double duration, std::vector<TweenTarget> targets, Ease ease,
                           std::function<void()> after) {
  return add(make_tween(duration, std::move(targets), std::move(ease), std::move(after)));
}

Timer::Handle Timer::tween_while(std::function<bool()> alive, double duration,
                                 std::vector<TweenTarget> targets, Ease ease,
                                 std::function<void()> after) {
  std::shared_ptr<Entry> e =
      make_tween(duration, std::move(targets), std::move(ease), std::move(after));
  e->alive = std::move(alive);
  return add(std::move(e));
}

Timer::Handle Timer::tween(double duration, double* field, double target, Ease ease,
                           std::function<void()> after) {
  std::vector<TweenTarget> targets;
  targets.emplace_back(field, target);
  return tween(duration, std::move(targets), std::move(ease), std::move(after));
}

Timer::Handle Timer::script(zcore::Co<void> co) {
  struct Once : FactoryBase {
    explicit Once(zcore::Co<void> c) : co(std::move(c)) {}
    zcore::Co<void> make() override { return std::move(co); }
    zcore::Co<void> co;
  };
  return script_impl(std::make_unique<Once>(std::move(co)));
}

Timer::Handle Timer::script_impl(std::unique_ptr<FactoryBase> factory) {
  auto e = std::make_shared<Entry>(Entry::Kind::Script);
  e->factory = std::move(factory);
  try {
    e->co = e->factory->make();
  } catch (const std::exception& ex) {
    log().error("timer script could not start: %s", ex.what());
    e->done = true;
  }
  Handle h = add(e);
  if (e->done) {
    if (busy_ == 0) compact();
    return h;
  }
  // The first part runs now, up to the first wait.
  std::shared_ptr<bool> alive = alive_;
  ++busy_;
  resume_script(*e);
  if (!*alive) return h;
  if (--busy_ == 0) compact();
  return h;
}

bool Timer::resume_script(Entry& e) {
  Timer::ScriptClock* outer = g_running;
  g_running = &e.clock;
  bool more = false;
  try {
    more = e.co.resume();
  } catch (const std::exception& ex) {
    log().error("timer script %s failed: %s", join(e.co.trace()), ex.what());
  } catch (...) {
    log().error("timer script %s failed", join(e.co.trace()));
  }
  g_running = outer;
  if (!more) e.done = true;
  return !e.ended();
}

bool Timer::step(Entry& e, double dt) {
  try {
    switch (e.kind) {
      case Entry::Kind::After:
        e.elapsed += dt;
        if (!due(e.elapsed, e.limit)) return true;
        e.done = true;
        if (e.fn) e.fn();
        return false;

      case Entry::Kind::Every: {
        e.elapsed += dt;
        if (!due(e.elapsed, e.limit)) return true;
        e.elapsed = std::max(0.0, e.elapsed - e.limit);
        if (e.remaining > 0 && --e.remaining == 0) e.done = true;
        bool more = e.repeat_fn ? e.repeat_fn() : false;
        if (!more) e.done = true;
        return !e.ended();
      }

      case Entry::Kind::During: {
        e.elapsed += dt;
        bool last = due(e.elapsed, e.limit);
        if (e.during_fn) e.during_fn(dt);
        if (e.cancelled) return false;
        if (!last) return true;
        e.done = true;
        if (e.fn) e.fn();
        return false;
      }

      case Entry::Kind::Tween: {
        if (e.alive && !e.alive()) {
          // Its subject went first: nothing is written, nothing called.
          e.cancelled = true;
          return false;
        }
        e.elapsed += dt;
        bool last = e.limit <= 0 || due(e.elapsed, e.limit);
        double k = last ? 1 : e.curve(e.elapsed / e.limit);
        for (size_t i = 0; i < e.targets.size(); ++i) {
          const TweenTarget& t = e.targets[i];
          // The end writes the target itself: start + (target - start) × 1 may miss it by a
          // rounding step.
          t.write(last ? t.target() : e.starts[i] + (t.target() - e.starts[i]) * k);
          if (e.cancelled) return false;
        }
        if (!last) return true;
        e.done = true;
        if (e.fn) e.fn();
        return false;
      }

      case Entry::Kind::Script: {
        ScriptClock& c = e.clock;
        c.elapsed += dt;
        if (c.waiting && !due(c.elapsed, c.wake_at)) return true;
        // Waits count from the due time of the previous one, not from the frame that noticed
        // it, so a long sequence keeps its schedule.
        c.base = c.waiting ? c.wake_at : c.elapsed;
        c.waiting = false;
        return resume_script(e);
      }
    }
  } catch (const std::exception& ex) {
    log().error("timer callback failed: %s", ex.what());
  } catch (...) {
    log().error("timer callback failed");
  }
  e.done = true;
  return false;
}

void Timer::update(double dt) {
  if (busy_ > 0) {
    log().error("update() called from inside one of the timer's own callbacks; ignored");
    return;
  }
  dt = sane_seconds(dt);
  std::shared_ptr<bool> alive = alive_;
  ++busy_;
  // Entries added by callbacks of this update wait for the next one.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<Entry> e = entries_[i];
    if (e->ended()) continue;
    if (!step(*e, dt) && !e->cancelled) e->done = true;
    if (!*alive) return;  // a callback destroyed the timer
  }
  if (--busy_ == 0) compact();
}

bool Timer::cancel(Handle h) {
  if (!h) return false;
  auto it =
      std::lower_bound(entries_.begin(), entries_.end(), h.id,
                       [](const std::shared_ptr<Entry>& e, uint64_t id) { return e->id < id; });
  if (it == entries_.end() || (*it)->id != h.id || (*it)->ended()) return false;
  (*it)->cancelled = true;
  if (busy_ == 0) compact();
  return true;
}

void Timer::clear() {
  for (auto& e : entries_) e->cancelled = true;
  if (busy_ == 0) compact();
}

bool Timer::pending(Handle h) const {
  if (!h) return false;
  auto it =
      std::lower_bound(entries_.begin(), entries_.end(), h.id,
                       [](const std::shared_ptr<Entry>& e, uint64_t id) { return e->id < id; });
  return it != entries_.end() && (*it)->id == h.id && !(*it)->ended();
}

size_t Timer::size() const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->ended(); }));
}

void Timer::compact() {
  if (std::none_of(entries_.begin(), entries_.end(), [](const auto& e) { return e->ended(); })) {
    return;
  }
  std::vector<std::shared_ptr<Entry>> kept;
  std::vector<std::shared_ptr<Entry>> dead;
  kept.reserve(entries_.size());
  for (auto& e : entries_) (e->ended() ? dead : kept).push_back(std::move(e));
  entries_.swap(kept);
  // `dead` goes last: ending a script runs its locals' destructors, which may call back into
  // this timer, and find it consistent.
}

zcore::Co<void> wait(double seconds) {
  Timer::ScriptClock* c = g_running;
  if (!c) {
    log().error("wait(%g) outside a timer script; not waiting", seconds);
    co_return;
  }
  c->wake_at = c->base + sane_seconds(seconds);
  c->waiting = true;
  co_await zcore::yield();
}

Timer& default_timer() {
  static Timer t;
  return t;
}

}  // namespace platform
