// The shell object `main`: the start-up parameter record, the handler that receives every frame
// and input event (the director), the log file, and the locale switch.
//
// The start-up and the frame loop that fill and drive it live in the application library (top
// level); this header is what the rest of the game may use: the director reads `params` and
// implements Handler, screens call `set_locale`.
//
//   shell::main.params["width"]          the window's drawable width in pixels
//   shell::main.set_locale("fr");         switch language and font substitutions
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/zcore/value.h"
#include "platform/event.h"

namespace shell {

// What the shell requires of `main.handler`. Every call runs on the main thread, in frame time.
class Handler {
 public:
  virtual ~Handler() = default;
  // Once per frame, dt in seconds since the previous frame.
  virtual void update(double dt) = 0;
  // Once per drawn frame, after the screen was cleared.
  virtual void draw() = 0;
  // Every event the frame loop pumps, unchanged and in order, before the frame's update (quit
  // excepted: the loop ends on it). Gives whether the handler used it.
  virtual bool on_input(const platform::Event& e) = 0;
  // After present: keeps the screen's frame rate. `start_ts` is the frame's start on the frame
  // clock, `sleep_delay` the sleep the loop adds after it (to be subtracted).
  virtual void limit_fps(double start_ts, double sleep_delay) {}
};

// The saved settings as the storage layer holds them. The storage module registers its store;
// until then the settings are an empty record and nothing is updated.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The settings record, or nullopt when there is none or it cannot be read.
  virtual std::optional<zcore::Value> load_settings() = 0;
  // Once per frame before the handler's update (the storage layer's own work).
  virtual void update(double dt) {}
  // Keeps one setting in the saved record (the locale the device picked at first start).
  virtual void keep(const std::string& key, const zcore::Value& value) {}
};

// Where font substitutions go (the font database's set_font_subst). Unset: substitutions are
// only logged.
using FontSubstFn =
    std::function<void(const std::string& alias, const std::string& face, const zcore::Value& adj)>;
// Gives each font substitution of a locale, in order, to `apply`. The variant's layer installs
// its table at start-up; unset, a locale has no substitutions.
using FontSubstSource = std::function<void(const std::string& locale, const FontSubstFn& apply)>;

class Main {
 public:
  // The start-up parameter record (a table); the director keeps the same record.
  zcore::Value params = zcore::Value::table();
  // Receives every frame and input event; the director after start-up.
  std::shared_ptr<Handler> handler;
  // The log file when -log_file opened one.
  std::FILE* log_output = nullptr;
  // Developer overlays (not part of this build): never loaded, never displayed.
  bool profiler_displayed = false;
  bool draw_stats_displayed = false;

  // Switches the game's language at any time: loads the locale's translation table, then
  // applies the font substitutions the source gives for the locale.
  void set_locale(const std::string& locale);

  // Hooks the later modules fill.
  SettingsStore* settings_store = nullptr;
  FontSubstFn font_subst_fn;
  FontSubstSource font_substs;
  // Makes the director once the window is open; until the director exists, the shell shows
  // its placeholder screen through the same interface.
  std::function<std::shared_ptr<Handler>(const zcore::Value& params)> director_factory;
  // Initialises the font database with the fonts folder and loads its fonts (the font
  // database sets it). Unset: the fonts are not loaded.
  std::function<void(const std::string& fonts_folder)> init_fonts;

  // Back to a fresh object (tests).
  void reset();
};

extern Main main;

// Closes the log file when one is open: logs "<< closing >>" at ERROR, writes
// "Closing log file\n" to standard error, flushes and closes, then writes "Bye\n".
void close_log();

}  // namespace shell
