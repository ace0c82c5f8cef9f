// The screen text is these pieces joined with "\n": "Error\n"; the message and "\n\n"; each
// line of the trace that ends with a newline (without it), except the program's own start-up
// frames, with "stack traceback:" read as "Traceback\n"; "\n\nLast error msgs\n"; the last
// error lines. Tabs are then removed and chunk-name markers ([string "name"]) become the bare
// name.
#include "all/error_screen.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "all-phone/jni_android.h"
#include "all/services/platform_services_utils.h"
#include "all/shell.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "platform/window.h"

namespace error_screen {

std::function<void(int frame)> on_frame_drawn;
double frame_sleep = 0.1;

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("error_screen");
  return l;
}

// Frames of the program's start-up, below the game's own code.
bool is_startup_frame(const std::string& line) {
  return line.find("__libc_start") != std::string::npos ||
         line.find("_start (") != std::string::npos;
}

std::string drop_final_line(const std::string& text) {
  if (text.empty()) return text;
  std::string t = text;
  if (t.back() == '\n') t.pop_back();
  auto nl = t.rfind('\n');
  return nl == std::string::npos ? std::string() : t.substr(0, nl + 1);
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
    s.replace(p, from.size(), to);
  return s;
}

}  // namespace

std::string joined_last_errors() {
  std::string out;
  for (const std::string& l : zcore::log::last_log_msgs()) out += l;
  return out;
}

std::string build_report(const std::string& message, const std::string& traceback,
                         const std::string& last_errors) {
  // The trace is headed by the message, as the runtime's trace of an error is.
  // The trace's own final line goes (the program's entry); the message always stays.
  std::string trace = drop_final_line(traceback);
  // A trace left without frames (none were found, or only the one dropped) shows no heading.
  const std::string heading = "stack traceback:\n";
  if (trace.size() >= heading.size() &&
      trace.compare(trace.size() - heading.size(), heading.size(), heading) == 0) {
    trace.resize(trace.size() - heading.size());
  }
  return "Error: " + message + "\n" + trace + "\n" + last_errors;
}

std::string build_screen_text(const std::string& message, const std::string& traceback,
                              const std::string& last_errors) {
  std::vector<std::string> pieces = {"Error\n", message + "\n\n"};
  std::vector<std::string> trace;
  bool frames = false;
  size_t start = 0;
  while (start < traceback.size()) {
    size_t nl = traceback.find('\n', start);
    if (nl == std::string::npos) break;  // a final line without a newline is not taken
    std::string line = traceback.substr(start, nl - start);
    start = nl + 1;
    if (is_startup_frame(line)) continue;
    const bool heading = line.find("stack traceback:") != std::string::npos;
    frames |= !heading && !line.empty();
    trace.push_back(replace_all(line, "stack traceback:", "Traceback\n"));
  }
  // A trace without frames shows no heading either.
  if (frames) pieces.insert(pieces.end(), trace.begin(), trace.end());
  pieces.push_back("\n\nLast error msgs\n");
  pieces.push_back(last_errors);
  std::string text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += '\n';
    text += pieces[i];
  }
  text = replace_all(text, "\t", "");
  // [string "name"] -> name
  const std::string open = "[string \"";
  for (size_t p = 0; (p = text.find(open, p)) != std::string::npos;) {
    size_t close = text.find("\"]", p + open.size());
    if (close == std::string::npos) break;
    std::string name = text.substr(p + open.size(), close - p - open.size());
    text.replace(p, close + 2 - p, name);
    p += name.size();
  }
  return text;
}

void run(const std::string& message, const std::string& traceback) {
  // Record the failure: the report on standard output and in the log, the log closed, the
  // crash reporter told.
  std::string last = joined_last_errors();
  std::string report = build_report(message, traceback, last);
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  log().error("%s", report);
  shell::close_log();
  if (platform_services::uses_phone_bridge()) {
    try {
      jni_android::crashlytics_log_and_crash(report);
    } catch (...) {
      // A crash report that fails is ignored.
    }
  }

  // A window to show it in.
  if (!platform::graphics::is_active() || !platform::window::is_open()) {
    try {
      platform::window::Flags flags;
      flags.vsync = false;
      std::string err;
      if (!platform::window::set_mode(800, 600, flags, &err)) {
        log().error("no window for the error screen: %s", err);
        return;
      }
    } catch (...) {
      return;
    }
  }
  // A plain state: a free, visible pointer, no vibration, no sound, the default font.
  platform::window::set_mouse_visible(true);
  platform::window::set_mouse_grabbed(false);
  platform::window::set_relative_mouse_mode(false);
  platform::window::set_default_cursor();
  for (auto& j : platform::event::get_joysticks()) j->set_vibration(0, 0);
  // Every source, whoever made it: the game's sound state is abandoned with the game.
  platform::audio::stop_all();
  namespace g = platform::graphics;
  g::reset();
  platform::window::set_picture_unseen(false);  // a headless run's error shot keeps its picture
  g::set_font(g::new_default_font(std::floor(platform::window::to_pixels(15))));
  const platform::Color background{89, 157, 220, 255};
  g::set_background_color(background);
  g::set_color(255, 255, 255, 255);
  // The trace still holds the failing call chain (recorded where it was thrown).
  std::string text = build_screen_text(message, traceback, last);
  g::origin();
  g::clear(background);

  std::string title = platform::window::get_title();
  if (title.empty() || title == "Untitled") title = "Game";
  const double margin = platform::window::to_pixels(70);
  auto draw = [&](int frame) {
    if (!g::is_active()) return;
    g::clear(background);
    g::printf(text, margin, margin, g::get_width() - margin);
    if (on_frame_drawn) on_frame_drawn(frame);
    g::present();
  };
  for (int frame = 1;; ++frame) {
    for (const platform::Event& e : platform::event::pump()) {
      using T = platform::EventType;
      if (e.type == T::quit) return;
      if (e.type == T::keypressed && e.key == "escape") return;
      // The mouse acts as the finger on the desktop.
      if (e.type == T::touchpressed || (e.type == T::mousepressed && !e.istouch)) {
        int pressed =
            platform::system::show_message_box("Quit " + title + "?", "", {"OK", "Cancel"});
        if (pressed == 1) return;
      }
    }
    draw(frame);
    platform::clock::sleep(frame_sleep);
  }
}

}  // namespace error_screen
