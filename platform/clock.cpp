/*
 * One process-wide state holds the frame clock: step() moves it forward and the getters read it
 * back. get_time() needs no step and counts from its own first call, not from program start.
 * get_game_time() picks between the two clocks by whether a fixed step is set.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform::clock {

namespace {

struct State {
  bool stepped = false;
  double last = 0;
  double delta = 0;
  double frame_time = 0;
  std::optional<double> fixed;
  double fps = 0;
  int fps_frames = 0;
  double fps_since = 0;
};

State& st() {
  static State s;
  return s;
}

}  // namespace

double get_time() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  return duration<double>(steady_clock::now() - start).count();
}

void sleep(double seconds) {
  // Written as a negation so that NaN returns here too.
  if (!(seconds > 0)) return;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The first step has no earlier one to measure from and gives 0 in both modes: with a fixed step
// of 0.02, three steps give 0, 0.02 and 0.02, a frame time of 0.04.
double step() {
  State& s = st();
  double now = get_time();
  if (s.fixed) {
    s.delta = s.stepped ? *s.fixed : 0;
  } else {
    s.delta = s.stepped ? now - s.last : 0;
  }
  s.last = now;
  s.stepped = true;
  s.frame_time += s.delta;
  ++s.fps_frames;
  if (now - s.fps_since >= 1) {
    s.fps = s.fps_frames / (now - s.fps_since);
    s.fps_frames = 0;
    s.fps_since = now;
  }
  return s.delta;
}

double get_delta() {
  return st().delta;
}
double get_fps() {
  return st().fps;
}
void set_fixed_step(std::optional<double> dt) {
  st().fixed = dt;
}
std::optional<double> get_fixed_step() {
  return st().fixed;
}
double get_frame_time() {
  return st().frame_time;
}
double get_game_time() {
  return st().fixed ? st().frame_time : get_time();
}
void reset() {
  st() = State{};
}

}  // namespace platform::clock

extern "C" double platform_clock_game_time(void) {
  return platform::clock::get_game_time();
}
