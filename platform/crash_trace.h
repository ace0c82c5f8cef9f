// Call stacks for error reports.
//
// Every C++ exception records the call stack at the point it is thrown (a small hook on the
// runtime's throw), so an error caught far up in the frame loop can still show where it began.
#pragma once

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

}  // namespace platform::crash_trace
