#include "app/headless_script.h"

#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_notifications.h"
#include "all/director.h"
#include "all/error_screen.h"
#include "all/game.h"
#include "all/level_files.h"
#include "all/screen_utils.h"
#include "all/services/platform_services_http.h"
#include "all/signals.h"
#include "all/store.h"
#include "all/user_casts.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zcore/redact.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/frame_rate.h"
#include "platform/graphics.h"
#include "platform/system.h"

namespace headless_script {

namespace {

// A console line as the log shows it: a link in it (`activity link URL`) by its scheme, host,
// path and parameter names only.
std::string shown_command(const std::string& line) {
  std::string out;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    const std::string word = line.substr(at, end - at);
    out += word.find("://") != std::string::npos ? zcore::link_for_logs(word) : word;
    if (end < line.size()) out += ' ';
    at = end + 1;
  }
  return out;
}

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("headless");
  return l;
}

// A whole number written in decimal digits (with an optional sign) that an int holds; a longer
// one is refused, never wrapped.
bool parse_int(std::string_view s, int& out) {
  int v = 0;
  const char* first = s.data() + (!s.empty() && s.front() == '+' ? 1 : 0);
  auto [p, ec] = std::from_chars(first, s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return false;
  out = v;
  return true;
}

bool parse_pair(std::string_view s, double& a, double& b) {
  auto comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  std::string x(s.substr(0, comma)), y(s.substr(comma + 1));
  char* e1 = nullptr;
  char* e2 = nullptr;
  a = std::strtod(x.c_str(), &e1);
  b = std::strtod(y.c_str(), &e2);
  return !x.empty() && !y.empty() && !*e1 && !*e2;
}

void save_screenshot(const std::string& path) {
  auto img = platform::graphics::capture_screenshot();
  std::string err;
  if (!img || !img->write_png(path, &err))
    log().error("cannot write screenshot %s: %s", path, err);
  else
    log().info("screenshot %s", path);
}

platform::Event make(platform::EventType t) {
  platform::Event e;
  e.type = t;
  return e;
}

// A finger down at a window point in frame f and up in the next, with the mouse events the
// framework makes from it.
void add_touch(std::multimap<int, platform::Event>& events, int f, double x, double y) {
  using T = platform::EventType;
  auto tp = make(T::touchpressed), tr = make(T::touchreleased);
  tp.id = tr.id = 1;
  tp.x = tr.x = x;
  tp.y = tr.y = y;
  tp.pressure = tr.pressure = 1;
  auto mp = make(T::mousepressed), mr = make(T::mousereleased);
  mp.x = mr.x = x;
  mp.y = mr.y = y;
  mp.button = mr.button = 1;
  mp.istouch = mr.istouch = true;
  events.emplace(f, tp);
  events.emplace(f, mp);
  events.emplace(f + 1, tr);
  events.emplace(f + 1, mr);
}

// The taps of a battle runner's plan file; false (with the line) for a line that is not one.
bool read_plan_file(const std::string& path, std::vector<Plan::HudTap>& out, std::string& why) {
  std::ifstream in(path);
  if (!in) {
    why = "cannot read " + path;
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    Plan::HudTap t;
    char kind[8] = {};
    int used = 0;
    if (std::sscanf(line.c_str(), "%lf,%7[a-z],%lf,%lf%n", &t.seconds, kind, &t.x, &t.y, &used) !=
            4 ||
        std::string_view(kind) != "tap" || size_t(used) != line.size() || !(t.seconds >= 0) ||
        !std::isfinite(t.x) || !std::isfinite(t.y)) {
      why = path + ":" + std::to_string(n) + ": not a tap (TIME,tap,X,Y): " + line;
      return false;
    }
    out.push_back(t);
  }
  return true;
}

class Headless final : public custom_script::Script {
 public:
  explicit Headless(Plan plan) : plan_(std::move(plan)) {}
  ~Headless() override {
    signals::remove(shown_);
    platform_services::set_wall_clock(nullptr);
  }

  void init() override {
    platform::clock::set_fixed_step(plan_.dt ? *plan_.dt : 1.0 / DRAW_FPS);
    zcore::random_seed(plan_.seed);
    // The run's wall clock counts its frames from the real time of its start, so that what
    // waits wall seconds (a hire's lease, an offer's pause) waits as many frames at any load.
    const double start = platform_services::wall_now();
    platform_services::set_wall_clock([this, start] {
      return std::floor(start + frame_ * *platform::clock::get_fixed_step());
    });
    leave_error_screens(plan_.error_shot);
    if (!plan_.levels_dir.empty()) level_files::set_dirs(plan_.levels_dir, plan_.levels_dir);
    log().info("headless run: %d frames, dt %s, seed %d", plan_.frames,
               zcore::Value(*platform::clock::get_fixed_step()).describe(), int(plan_.seed));
    schedule(plan_.hud_taps, 0);
    queue_events(1);
    shown_ = signals::register_handler(SGN_DIRECTOR_ITEM_SHOWN,
                                       [this](std::string name) { arrived(name); });
  }

  void update(double) override {
    ++frame_;
    if (plan_.error && plan_.error->first == frame_) throw std::runtime_error(plan_.error->second);
    for (int f : plan_.wave_calls) {
      if (f == frame_) ++waves_asked_;
    }
    if (waves_asked_ > 0) call_wave();
    for (int f : plan_.flag_taps) {
      if (f == frame_) ++flags_asked_;
    }
    if (flags_asked_ > 0) tap_flag();
    for (int f : plan_.page_taps) {
      if (f == frame_) ++pages_asked_;
    }
    if (pages_asked_ > 0) tap_page();
    auto lines = plan_.console.equal_range(frame_);
    for (auto it = lines.first; it != lines.second; ++it)
      log().info("frame %d: console %s: %s", frame_, shown_command(it->second),
                 platform::console::run_line(it->second));
    queue_events(frame_ + 1);
    auto sent = plan_.signals.equal_range(frame_);
    for (auto it = sent.first; it != sent.second; ++it) {
      log().info("frame %d: the run sends itself %s", frame_,
                 it->second == SIGKILL ? "SIGKILL" : "SIGTERM");
      std::raise(it->second);
    }
    if ((frame_ >= plan_.frames || (end_frame_ && frame_ >= *end_frame_)) && !quitting_) {
      // Shots still waiting for a screen hold the end back, for a while.
      const int last = end_frame_ ? std::min(plan_.frames, *end_frame_) : plan_.frames;
      if (!waiting_shots_.empty() && frame_ < last + SHOT_WAIT_FRAMES) return;
      for (const std::string& path : waiting_shots_) {
        log().warning("screenshot %s: the screen was still loading after %d more frames", path,
                      SHOT_WAIT_FRAMES);
        save(path);
      }
      waiting_shots_.clear();
      report_dropped();
      if (waves_asked_ > 0) log().warning("%d wave calls never reached a battle", waves_asked_);
      if (flags_asked_ > 0) log().warning("%d flag taps never found a flag", flags_asked_);
      if (pages_asked_ > 0) log().warning("%d page taps never found a page", pages_asked_);
      // Read by tools/headless/memory_flat.py: what a screen left showing holds, not the load's
      // peak.
      log().info("headless run: resident memory %ld KB after %d frames (textures %zu KB)",
                 platform::system::resident_memory_kb(), frame_,
                 platform::graphics::get_stats().texture_memory / 1024);
      quitting_ = true;
      platform::event::push_quit();
    }
  }

  // The frame's picture is read only by a screenshot of it (one due now, or waiting for its
  // screen to load).
  bool frame_unseen() override { return waiting_shots_.empty() && !plan_.shots.count(frame_); }

  void after_draw() override {
    auto range = plan_.shots.equal_range(frame_);
    for (auto it = range.first; it != range.second; ++it) waiting_shots_.push_back(it->second);
    // How long loading takes depends on the machine, not on the plan: a shot of a screen that
    // is still loading waits until it shows.
    if (const director::Director* d = director::get(); d && d->queued_item) return;
    for (const std::string& path : waiting_shots_) save(path);
    waiting_shots_.clear();
  }

 private:
  static void save(const std::string& path) { save_screenshot(path); }

  // The battle's HUD button, for runs without a HUD: only a battle that is running takes it. A
  // call asked for while the battle still loads, or while no group waits for its call, waits
  // until one does (how long loading takes depends on the machine, not on the plan); one for a
  // battle that cannot take it is dropped.
  void call_wave() {
    Store* store = ::game ? ::game->battle_store.get() : nullptr;
    if ((::game && !::game->start_failures.empty()) || (store && store->waves_finished)) {
      --waves_asked_;
      log().warning("frame %d: no battle to call a wave in", frame_);
      return;
    }
    // As a tap on the flag: only while a group waits for its call.
    if (!store || store->tick == 0 || !user_casts::call_wave(store)) return;
    --waves_asked_;
    log().info("frame %d: next wave called", frame_);
  }

  // A finger on the button of the battle's page (a new enemy, a new power, a tip), where the
  // HUD draws it on this window, once the page stands whole: when it comes depends on the
  // battle, as a player waits for it. A page just tapped is left to close before the next.
  void tap_page() {
    if (frame_ < next_page_frame_) return;
    auto* hud = ::game ? dynamic_cast<game_gui::GameGui*>(::game->game_gui.get()) : nullptr;
    const std::optional<zcore::Point> p = hud ? game_gui::page_button_tap_point(*hud) : std::nullopt;
    if (!p) return;
    --pages_asked_;
    const auto [w, h] = platform::graphics::get_dimensions();
    const auto area = screen_utils::clamp_window_aspect(w, h, GUI_REF_W, GUI_REF_H);
    const double x = p->x * area.scale + area.origin.x;
    const double y = p->y * area.scale + area.origin.y;
    add_touch(plan_.events, frame_ + 1, x, y);
    next_page_frame_ = frame_ + PAGE_CLOSE_FRAMES;
    log().info("frame %d: the page's button at (%.0f, %.0f) tapped", frame_, x, y);
  }

  // A finger on the battle's first wave flag, where the HUD draws it on this window: a tap
  // that selects it, and another that calls its group. Asked while no flag takes a tap (the
  // battle still loads, or no group waits for its call), it waits for one, as a player does.
  void tap_flag() {
    auto* hud = ::game ? dynamic_cast<game_gui::GameGui*>(::game->game_gui.get()) : nullptr;
    const std::vector<zcore::Point> points =
        hud ? hud->wave_flag_tap_points() : std::vector<zcore::Point>{};
    if (points.empty()) return;
    --flags_asked_;
    const auto [w, h] = platform::graphics::get_dimensions();
    const auto area = screen_utils::clamp_window_aspect(w, h, GUI_REF_W, GUI_REF_H);
    const double x = points.front().x * area.scale + area.origin.x;
    const double y = points.front().y * area.scale + area.origin.y;
    add_touch(plan_.events, frame_ + 1, x, y);
    add_touch(plan_.events, frame_ + 1 + FLAG_TAPS_APART, x, y);
    log().info("frame %d: the wave flag at (%.0f, %.0f) tapped twice", frame_, x, y);
  }

  void queue_events(int frame) {
    auto range = plan_.events.equal_range(frame);
    using T = platform::EventType;
    for (auto it = range.first; it != range.second; ++it) {
      const platform::Event& e = it->second;
      // A mouse of the driver's moves the pointer too: views that follow a held button read
      // where the pointer is, as they do with a real mouse.
      if (!e.istouch &&
          (e.type == T::mousepressed || e.type == T::mousereleased || e.type == T::mousemoved))
        platform::event::set_mouse_position(e.x, e.y);
      platform::event::push(e);
    }
  }

  // A press the player gives: a key, a finger, or a mouse button that is not a finger's echo.
  static bool is_press(const platform::Event& e) {
    using T = platform::EventType;
    return e.type == T::keypressed || e.type == T::touchpressed ||
           (e.type == T::mousepressed && !e.istouch);
  }

  // What the plan asked for and the run never gave, each an error, so that a passing run
  // cannot be missing a shot to look at or a tap it was written for: shots and presses planned
  // past the run's end, and those of phases whose screen never came.
  void report_dropped() {
    for (auto it = plan_.shots.upper_bound(frame_); it != plan_.shots.end(); ++it) {
      log().error("screenshot %s planned for frame %d was never taken: the run ended at frame %d",
                  it->second, it->first, frame_);
    }
    for (auto it = plan_.events.upper_bound(frame_ + 1); it != plan_.events.end(); ++it) {
      if (!is_press(it->second)) continue;
      log().error("a tap or key planned for frame %d was never given: the run ended at frame %d",
                  it->first, frame_);
    }
    for (size_t i = phase_; i < plan_.phases.size(); ++i) {
      const Plan::Phase& p = plan_.phases[i];
      for (const auto& [f, path] : p.shots) {
        log().error("screenshot %s (frame %d after %s) was never taken: %s never came", path, f,
                    p.screen, p.screen);
      }
      size_t presses = p.hud_taps.size();
      for (const auto& [f, e] : p.events) presses += is_press(e) ? 1 : 0;
      if (presses > 0) {
        log().error("%d taps and keys after %s were never given: %s never came",
                    static_cast<int>(presses), p.screen, p.screen);
      }
    }
  }

  // A screen shown: the next phase waiting for it starts counting its frames now.
  void arrived(const std::string& name) {
    if (phase_ >= plan_.phases.size() || plan_.phases[phase_].screen != name) return;
    const Plan::Phase& p = plan_.phases[phase_++];
    log().info("frame %d: %s shown", frame_, name);
    // From the run's seed again: the screens before draw random numbers for as many frames as
    // they took to load, which depends on the machine, not on the plan.
    zcore::random_seed(plan_.seed);
    for (const auto& [f, e] : p.events) plan_.events.emplace(frame_ + f, e);
    for (const auto& [f, path] : p.shots) plan_.shots.emplace(frame_ + f, path);
    for (const auto& [f, line] : p.console) plan_.console.emplace(frame_ + f, line);
    for (const auto& [f, sig] : p.signals) plan_.signals.emplace(frame_ + f, sig);
    schedule(p.hud_taps, frame_);
    for (int f : p.wave_calls) plan_.wave_calls.push_back(frame_ + f);
    for (int f : p.flag_taps) plan_.flag_taps.push_back(frame_ + f);
    for (int f : p.page_taps) plan_.page_taps.push_back(frame_ + f);
    if (p.end) end_frame_ = frame_ + *p.end;
  }

  // A plan file's taps, from frame `base` + 1 on, at the window points the battle's HUD gives
  // their HUD units on this window.
  void schedule(const std::vector<Plan::HudTap>& taps, int base) {
    if (taps.empty()) return;
    const auto [w, h] = platform::graphics::get_dimensions();
    const auto area = screen_utils::clamp_window_aspect(w, h, GUI_REF_W, GUI_REF_H);
    const double dt = *platform::clock::get_fixed_step();
    for (const Plan::HudTap& t : taps)
      add_touch(plan_.events, base + 1 + int(std::lround(t.seconds / dt)),
                t.x * area.scale + area.origin.x, t.y * area.scale + area.origin.y);
  }

  Plan plan_;
  signals::Handle shown_;
  size_t phase_ = 0;
  int frame_ = 0;
  std::optional<int> end_frame_;            // set by a phase's `end` once its screen has arrived
  int waves_asked_ = 0;                     // wave calls due and not yet taken by a battle
  int flags_asked_ = 0;                     // flag taps due and not yet given to a flag
  int pages_asked_ = 0;                     // page taps due and not yet given to a page
  int next_page_frame_ = 0;                 // the first frame a page may be tapped again
  static constexpr int FLAG_TAPS_APART = 10;  // frames between the select and the call
  static constexpr int PAGE_CLOSE_FRAMES = 30;  // a tapped page's close, before the next is tapped
  std::vector<std::string> waiting_shots_;  // due, waiting for a screen to finish loading
  bool quitting_ = false;
};

}  // namespace

void leave_error_screens(const std::string& error_shot) {
  error_screen::frame_sleep = 0;
  error_screen::on_frame_drawn = [error_shot](int frame) {
    if (frame != 1) return;
    if (!error_shot.empty()) save_screenshot(error_shot);
    platform::Event esc = make(platform::EventType::keypressed);
    esc.key = "escape";
    platform::event::push(esc);
  };
}

void take_frame_clock() {
  platform::clock::set_fixed_step(1.0 / DRAW_FPS);
}

Plan parse_plan(std::string_view spec, std::vector<std::string>* problems) {
  Plan plan;
  auto bad = [&](std::string_view d) {
    std::string msg = "bad headless directive '" + std::string(d) + "'";
    if (problems) problems->push_back(msg);
    log().error("%s", msg);
  };
  size_t start = 0;
  while (start <= spec.size()) {
    size_t semi = spec.find(';', start);
    if (semi == std::string_view::npos) semi = spec.size();
    std::string_view d = spec.substr(start, semi - start);
    start = semi + 1;
    while (!d.empty() && d.front() == ' ') d.remove_prefix(1);
    while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
    if (d.empty()) continue;
    auto eq = d.find('=');
    if (eq == std::string_view::npos) {
      bad(d);
      continue;
    }
    std::string_view name = d.substr(0, eq), value = d.substr(eq + 1);
    if (name == "frames") {
      if (!parse_int(value, plan.frames) || plan.frames < 1) bad(d), plan.frames = 60;
      continue;
    }
    if (name == "dt") {
      char* end = nullptr;
      std::string v(value);
      double dt = std::strtod(v.c_str(), &end);
      if (v.empty() || *end || !(dt > 0))
        bad(d);
      else
        plan.dt = dt;
      continue;
    }
    if (name == "seed") {
      int s = 0;
      if (!parse_int(value, s))
        bad(d);
      else
        plan.seed = uint64_t(s);
      continue;
    }
    if (name == "error_shot") {
      plan.error_shot = std::string(value);
      continue;
    }
    if (name == "levels") {
      if (value.empty()) {
        bad(d);
      } else {
        plan.levels_dir = std::string(value);
      }
      continue;
    }
    if (name == "after") {
      if (value.empty()) {
        bad(d);
      } else {
        Plan::Phase phase;
        phase.screen = std::string(value);
        plan.phases.push_back(std::move(phase));
      }
      continue;
    }
    if (name == "end") {
      int f = 0;
      if (!parse_int(value, f) || f < 1)
        bad(d);
      else if (plan.phases.empty())
        plan.frames = f;
      else
        plan.phases.back().end = f;
      continue;
    }
    if (name == "plan") {
      std::string why;
      auto& taps = plan.phases.empty() ? plan.hud_taps : plan.phases.back().hud_taps;
      std::vector<Plan::HudTap> read;
      if (!value.empty() && read_plan_file(std::string(value), read, why)) {
        taps.insert(taps.end(), read.begin(), read.end());
      } else {
        bad(d);
        if (!why.empty()) log().error("%s", why);
      }
      continue;
    }
    if (name == "wave" || name == "flag" || name == "page") {
      // "F" is a frame of the run; "+F" counts from the arrival of the last --after's screen,
      // as the battle's own taps do, so a call stays where the plan put it in the battle
      // however long the screens before took to load.
      const bool relative = !value.empty() && value.front() == '+';
      int f = 0;
      if (!parse_int(relative ? value.substr(1) : value, f) || f < 1 ||
          (relative && plan.phases.empty())) {
        bad(d);
      } else {
        auto pick = [&name](auto& owner) -> std::vector<int>& {
          return name == "wave" ? owner.wave_calls : name == "flag" ? owner.flag_taps : owner.page_taps;
        };
        (relative ? pick(plan.phases.back()) : pick(plan)).push_back(f);
      }
      continue;
    }
    // The rest are "F:argument".
    auto colon = value.find(':');
    int f = 0;
    if (colon == std::string_view::npos || !parse_int(value.substr(0, colon), f) || f < 1) {
      bad(d);
      continue;
    }
    std::string_view arg = value.substr(colon + 1);
    auto& events = plan.phases.empty() ? plan.events : plan.phases.back().events;
    auto& shots = plan.phases.empty() ? plan.shots : plan.phases.back().shots;
    using T = platform::EventType;
    double x = 0, y = 0;
    if (name == "shot") {
      shots.emplace(f, std::string(arg));
    } else if (name == "console") {
      if (arg.empty()) {
        bad(d);
        continue;
      }
      (plan.phases.empty() ? plan.console : plan.phases.back().console)
          .emplace(f, std::string(arg));
    } else if (name == "signal" && (arg == "KILL" || arg == "TERM")) {
      (plan.phases.empty() ? plan.signals : plan.phases.back().signals)
          .emplace(f, arg == "KILL" ? SIGKILL : SIGTERM);
    } else if (name == "key") {
      auto p = make(T::keypressed), r = make(T::keyreleased);
      p.key = r.key = std::string(arg);
      events.emplace(f, p);
      events.emplace(f + 1, r);
    } else if (name == "hold") {
      // A key held from frame F over N frames ("F:NAME,N"): shift or control under the taps
      // and keys of those frames.
      const auto comma = arg.rfind(',');
      int n = 0;
      if (comma == std::string_view::npos || comma == 0 || !parse_int(arg.substr(comma + 1), n) ||
          n < 1) {
        bad(d);
        continue;
      }
      auto p = make(T::keypressed), r = make(T::keyreleased);
      p.key = r.key = std::string(arg.substr(0, comma));
      events.emplace(f, p);
      events.emplace(f + n, r);
    } else if (name == "text") {
      auto t = make(T::textinput);
      t.text = std::string(arg);
      events.emplace(f, t);
    } else if (name == "tap" && parse_pair(arg, x, y)) {
      auto p = make(T::mousepressed), r = make(T::mousereleased);
      p.x = r.x = x;
      p.y = r.y = y;
      p.button = r.button = 1;
      events.emplace(f, p);
      events.emplace(f + 1, r);
    } else if (name == "touch" && parse_pair(arg, x, y)) {
      // As the framework reports a finger: the touch, and the mouse events made from it.
      add_touch(events, f, x, y);
    } else if (name == "drag") {
      // A finger pressed at frame F, moved one step a frame over N frames and lifted at the end
      // (the touch events and the mouse events made from them): "F:X1,Y1,X2,Y2,N".
      double n[5];
      int got = 0;
      std::string rest(arg);
      char* at = rest.data();
      for (; got < 5 && *at; ++got) {
        char* end = nullptr;
        n[got] = std::strtod(at, &end);
        if (end == at || (*end && *end != ',')) break;
        at = *end ? end + 1 : end;
      }
      const int steps = got == 5 ? int(n[4]) : 0;
      if (got != 5 || *at || steps < 1 || n[4] != steps) {
        bad(d);
        continue;
      }
      auto finger = [&](T t, double k) {
        auto e = make(t);
        e.id = 1;
        e.x = n[0] + (n[2] - n[0]) * k;
        e.y = n[1] + (n[3] - n[1]) * k;
        e.pressure = 1;
        e.button = 1;
        e.istouch = true;
        return e;
      };
      events.emplace(f, finger(T::touchpressed, 0));
      events.emplace(f, finger(T::mousepressed, 0));
      for (int i = 1; i <= steps; ++i) events.emplace(f + i, finger(T::touchmoved, i / n[4]));
      events.emplace(f + steps, finger(T::touchreleased, 1));
      events.emplace(f + steps, finger(T::mousereleased, 1));
    } else if (name == "wheel" && parse_pair(arg, x, y)) {
      auto w = make(T::wheelmoved);
      w.dx = x;
      w.dy = y;
      events.emplace(f, w);
    } else if (name == "error") {
      plan.error = std::make_pair(f, std::string(arg.empty() ? "scripted error" : arg));
    } else {
      bad(d);
    }
  }
  return plan;
}

std::unique_ptr<custom_script::Script> create(Plan plan) {
  return std::make_unique<Headless>(std::move(plan));
}

std::unique_ptr<custom_script::Script> create() {
  const char* spec = std::getenv("VH_HEADLESS");
  return create(parse_plan(spec ? spec : ""));
}

}  // namespace headless_script
