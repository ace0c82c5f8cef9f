// The error screen and crash report: what the game does when a frame fails.
//
// run() records the failure (the report in the log and on standard output, the log closed, the
// report handed to the crash reporter through the phone bridge), then stops every sound and
// replaces the game with a plain screen that shows the message, the trace and the last error
// lines of the log until the player leaves: escape or a quit event leave at once; a touch (or
// click) asks "Quit <title>?" and only its first button ("OK") leaves. When run returns, the
// program ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace error_screen {

// The last error lines, newest first, joined (each keeps its newline).
std::string joined_last_errors();
// "Error: " + message, the trace without its final line, "\n", the last error lines.
std::string build_report(const std::string& message, const std::string& traceback,
                         const std::string& last_errors);
// The text shown on the screen (see the header comment of the source file for its parts).
std::string build_screen_text(const std::string& message, const std::string& traceback,
                              const std::string& last_errors);

// The error handler. `traceback` is a "stack traceback:\n..." text of the failing call chain.
void run(const std::string& message, const std::string& traceback);

// Called after each drawn frame of the screen with the frame's number from 1 (scripted runs take
// screenshots there and may push events to leave).
extern std::function<void(int frame)> on_frame_drawn;
// How long the wait loop sleeps between frames (0.1 s; scripted runs shorten it).
extern double frame_sleep;

}  // namespace error_screen
