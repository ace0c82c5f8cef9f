// A stand-in of the native video player: a video "plays" for a set time of the program's game
// clock (standin::now: frames in a headless run) and then reports its end. Nothing is decoded or
// drawn.
//
// Control (zvideo_standin_control, "key=value;..."): play_time=SECONDS (default 1), reset.
// It answers its state: "initialized=N;video=NAME;absolute=0|1;playing=0|1;plays=N;stops=N".
#include <string>

#include "standin_state.h"

namespace {

struct State {
  double play_time = 1;
  int initialized = 0;
  std::string video;
  bool absolute = false;
  bool playing = false;
  double started = 0;
  int plays = 0, stops = 0;
  std::string answer;
};

State& st() {
  static State s;
  return s;
}

}  // namespace

extern "C" {

bool zvideo_initialize(void) {
  ++st().initialized;
  return true;
}

void zvideo_set_video(const char* name, bool absolute) {
  st().video = name ? name : "";
  st().absolute = absolute;
}

void zvideo_play(void) {
  st().playing = true;
  st().started = standin::now();
  ++st().plays;
}

void zvideo_stop(void) {
  st().playing = false;
  ++st().stops;
}

bool zvideo_is_finished(void) {
  // Nothing selected or played yet counts as finished: there is nothing to wait for.
  if (!st().playing) return true;
  return standin::now() - st().started >= st().play_time;
}

void zvideo_shutdown(void) {
  st().playing = false;
}

const char* zvideo_standin_control(const char* control) {
  auto c = standin::parse_control(control);
  if (c.count("reset")) st() = State{};
  if (c.count("play_time")) st().play_time = std::atof(c["play_time"].c_str());
  State& s = st();
  s.answer = "initialized=" + std::to_string(s.initialized) + ";video=" + s.video +
             ";absolute=" + (s.absolute ? "1" : "0") + ";playing=" + (s.playing ? "1" : "0") +
             ";plays=" + std::to_string(s.plays) + ";stops=" + std::to_string(s.stops);
  return s.answer.c_str();
}

}  // extern "C"
