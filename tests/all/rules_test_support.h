// Helpers of the battle-rule tests: a store driven by chosen systems, templates from a
// registration function, data from inline text, and a recorder of signals.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/signals.h"
#include "all/store.h"
#include "all/systems.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "platform/signal.h"
#include "tests/all/signal_lines.h"
#include "tests/all/game_module_test_support.h"

namespace rules_test {

// A table from data text ("{ cash = 300, groups = {...} }").
inline zcore::Value data(const std::string& text) {
  zcore::Value out;
  if (const std::optional<zcore::Value> v = zcore::read_data_text("return " + text, "test data")) {
    out = *v;
  } else {
    ADD_FAILURE() << "not data: " << text;
  }
  return out;
}

// The templates of a test: the registration function runs at every load.
inline void load_templates(void (*fn)(EntityDb&)) {
  entity_db.load(std::vector<EntityDb::Module>{{0, "test templates", fn}});
}

// A battle: a fresh store, the named systems in the battle's order, and ticks.
class RulesBattle {
 public:
  explicit RulesBattle(double tick_length = 1.0 / 30) : tick_length(tick_length) {}
  ~RulesBattle() {
    if (simulation.store == store.get()) simulation.store = nullptr;
  }

  // Makes the store (configure it before `start`).
  Store& make_store() {
    if (simulation.store == store.get()) simulation.store = nullptr;
    store = std::make_unique<Store>();
    return *store;
  }
  void start(const std::vector<std::string>& system_names) {
    if (!store) make_store();
    names = system_names;
    restart();
  }
  // Starts the same battle again on the same store (a restart).
  void restart() {
    SystemTable table = systems::table();
    for (const auto& [name, s] : extra) table[name] = s;
    simulation.init(store.get(), table, names, tick_length);
  }

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) simulation.do_tick();
  }
  // Ticks until the clock has reached `seconds` (at least one tick when it is ahead).
  void run_until(double seconds) {
    while (store->tick_ts < seconds) simulation.do_tick();
  }
  // Ticks until the condition holds; false when it did not within `max_ticks`.
  template <class Fn>
  bool tick_until(Fn&& done, int max_ticks = 100000) {
    for (int i = 0; i < max_ticks; ++i) {
      if (done()) return true;
      simulation.do_tick();
    }
    return done();
  }

  EntityPtr insert(const std::string& template_name) {
    EntityPtr e = entity_db.create_entity(template_name);
    EXPECT_TRUE(e) << template_name;
    if (e) simulation.queue_insert_entity(e);
    return e;
  }
  // Entities of a template among the inserted ones, in id order.
  std::vector<EntityPtr> inserted(const std::string& template_name) const {
    std::vector<EntityPtr> out;
    for (const auto& [id, e] : store->entities) {
      if (e->template_name == template_name) out.push_back(e);
    }
    return out;
  }

  double tick_length;
  std::unique_ptr<Store> store;
  // Systems of the test's own, named in `start` beside the game's.
  SystemTable extra;
  std::vector<std::string> names;
};

// Records the signals it listens to, as text lines "name arg arg ...", values only.
class Signals {
 public:
  template <typename... S>
  explicit Signals(const S&... sigs) {
    (listen(sigs), ...);
  }
  ~Signals() {
    for (signals::Handle h : handles_) signals::remove(h);
  }
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  template <typename... A>
  int count(const signals::Signal<A...>& sig) const {
    return count(std::string(sig.name));
  }
  int count(const std::string& name) const {
    int n = 0;
    for (const std::string& l : lines) {
      if (l == name || l.rfind(name + " ", 0) == 0) ++n;
    }
    return n;
  }

  std::vector<std::string> lines;
  std::vector<signals::Args> args;

 private:
  template <typename... A>
  void listen(const signals::Signal<A...>& sig) {
    handles_.push_back(signals::register_handler(sig, [this, sig](const A&... a) {
      signals::Args got = signals::make_args(a...);
      std::string line(sig.name);
      for (const zcore::Value& v : got.values()) {
        if (v.is_nil()) continue;
        line += " " + (v.is_string() ? v.as_string() : v.describe());
      }
      lines.push_back(line);
      args.push_back(std::move(got));
    }));
  }
  std::vector<signals::Handle> handles_;
};

// Captures the lines of a logger (and of its unnamed children) while it lives.
class LogCapture {
 public:
  explicit LogCapture(zcore::Logger& logger) : log_(logger), old_(logger.print_fn) {
    logger.print_fn = [this](const std::string& line) { lines.push_back(line); };
  }
  ~LogCapture() { log_.print_fn = old_; }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  int count(std::string_view text) const {
    int n = 0;
    for (const std::string& l : lines) {
      if (l.find(text) != std::string::npos) ++n;
    }
    return n;
  }
  std::vector<std::string> lines;

 private:
  zcore::Logger& log_;
  zcore::Logger::PrintFn old_;
};

}  // namespace rules_test
