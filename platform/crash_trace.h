// Call stacks for error reports.
//
// Every C++ exception records the call stack at the point it is thrown (a small hook on the
// runtime's throw), so an error caught far up in the frame loop can still show where it began.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::crash_trace {

// The frames of the stack where the most recent exception of this thread was thrown, innermost
// first, as "function (binary)" texts; empty when none was recorded.
std::vector<std::string> last_throw_frames();
// The frames of the current stack, innermost first, skipping `skip` frames of the caller.
std::vector<std::string> current_frames(int skip = 0);
// "stack traceback:\n\t<frame>\n..." with one line per frame, each ending in a newline.
std::string format_traceback(const std::vector<std::string>& frames);

// A crash (a bad memory access, a bus error, an illegal instruction, a division fault) writes
// "fatal signal N (NAME)" and the raw call stack to the standard error before the process dies
// as it would have, so a crash seen once in a long headless run can still be read afterwards.
// Builds under the address sanitizer keep its own, better report.
void install_fatal_signal_report();

// The frame watchdog (development builds' console `hook_count`). Once the main loop's current
// frame has run longer than `limit_ms` of wall-clock time, the stack of the thread that started
// the watch (the main loop's), under "-- " and 44 "+", one frame a line, goes to `report`: once
// a frame, from the watchdog's own thread, while the long frame still runs. So a loop that never
// yields is found where it spins. A limit of 0 or less stops the watch.
using WatchReport = std::function<void(const std::string& text)>;
void watch_frames(int limit_ms, WatchReport report);
// The main loop, at the start of every frame (cheap; nothing while no watch runs).
void frame_started();

}  // namespace platform::crash_trace
