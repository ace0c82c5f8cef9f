// The framework's frame clock and sleep.
//
// get_time() is a monotonic clock in seconds. The frame loop calls step() once per frame;
// get_delta() is then the time between the last two steps. A fixed step (headless runs and
// tests) makes every step report the same delta and advances a virtual clock by it, so a run
// is the same on any machine. Main thread only, except get_time() and sleep().
#pragma once

#include <optional>

namespace platform::clock {

double get_time();
// Sleeps for `seconds` (fractions of a millisecond honoured as far as the system allows).
void sleep(double seconds);

// Advances the frame clock; gives the new delta.
double step();
double get_delta();
// Frames per second over the last second of steps.
double get_fps();
// With a value, every step reports that delta and frame time advances by it (get_frame_time).
void set_fixed_step(std::optional<double> dt);
std::optional<double> get_fixed_step();
// Frame time: the sum of the deltas stepped so far (virtual under a fixed step).
double get_frame_time();
// The clock the game's waits count on (the phone's answers, the services' time-outs, a press
// held): under a fixed step the frame time, so a headless run counts every delay in frames and
// logs the same whatever the machine's speed and load; else get_time(), the wall clock of a
// window run.
double get_game_time();
// Back to no steps taken (tests).
void reset();

}  // namespace platform::clock

// get_game_time() for a native library loaded into the program (the executables export their
// symbols): the stand-ins of the other platforms' libraries keep time with the game through it,
// so a headless run's video ends in the same frame on any machine.
extern "C" double platform_clock_game_time(void);
