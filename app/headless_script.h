// The headless driver: a custom script ("-custom_script headless") that runs the game for a
// number of frames with a fixed frame time and seed, feeds scripted input, writes PNG
// screenshots of chosen frames and quits. tools/headless/run.sh starts it.
//
// Its plan comes from the environment variable VH_HEADLESS: directives separated by ';'
//   frames=N          quit after frame N (default 60)
//   dt=S              fixed frame time in seconds (default 1 / DRAW_FPS)
//   seed=N            seed of the random generator (default 1)
//   shot=F:PATH       PNG screenshot of frame F (a real path; repeatable); while a screen is
//                     still loading its atlases the shot waits for it to show (the run goes on
//                     past its last frame for that, at most SHOT_WAIT_FRAMES)
//   key=F:NAME        key pressed in frame F, released in the next
//   hold=F:NAME,N     key NAME pressed in frame F and released in frame F + N: a modifier
//                     ("lshift", "lctrl") held under the taps and keys of those frames
//   text=F:TEXT       text input in frame F
//   tap=F:X,Y         mouse button 1 pressed at (X, Y) in frame F, released in the next
//   touch=F:X,Y       a finger down at (X, Y) in frame F and up in the next
//   wheel=F:DX,DY     wheel moved in frame F
//   error=F:MESSAGE   an error raised inside frame F (shows the error screen)
//   error_shot=PATH   PNG screenshot of the error screen, which is then left
//   levels=DIR        the stage and wave folders (the test stages), before the first frame
//   wave=F            the running battle's next wave called in frame F, as the player would
//   console=F:LINE    the console command LINE run in frame F, its answer logged (LINE holds no
//                     ';')
//   after=NAME        the shots and input directives that follow count their frames from the
//                     next time the screen NAME is shown (after the previous `after`), so a plan
//                     does not depend on how long loading takes; frame 1 is the one after it
//   end=F             the run ends at frame F of the `after` before it (frame F counted as the
//                     other directives of that phase count it), or at `frames`, whichever comes
//                     first; without an `after` before it, the same as frames=F
//   signal=F:NAME     the run sends itself the signal NAME (KILL or TERM) in frame F: a phone that
//                     kills the game (SIGKILL, no code runs after it) or asks it to quit (SIGTERM,
//                     the quit a window's close makes), at a moment of the game's own clock
//   plan=PATH         the taps of a battle runner's plan file ("TIME,tap,X,Y" a line, "#" starts
//                     a comment): TIME in seconds from frame 1 (of the `after` before it), the
//                     point in HUD units (320 high) placed as the battle's HUD places them on
//                     this window, each a finger down and up as the runner taps; other orders
//                     are refused, since only a tap is what a player gives
// Frames count from 1. Bad directives are logged and skipped.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "all/custom_script.h"
#include "platform/event.h"

namespace headless_script {

// How many frames past the last one a run waits for a screen to load before its shots.
inline constexpr int SHOT_WAIT_FRAMES = 600;

struct Plan {
  // A tap of a plan file: seconds from the phase's start, a point in HUD units.
  struct HudTap {
    double seconds = 0;
    double x = 0, y = 0;
  };
  // Directives whose frames count from a screen's arrival.
  struct Phase {
    std::string screen;
    std::multimap<int, std::string> shots;
    std::multimap<int, platform::Event> events;
    std::vector<HudTap> hud_taps;
    std::multimap<int, std::string> console;
    std::optional<int> end;  // the run's last frame, counted from the arrival
    std::multimap<int, int> signals;
    // "+F" wave calls, flag taps and page taps: F frames after the arrival.
    std::vector<int> wave_calls, flag_taps, page_taps;
  };
  int frames = 60;
  std::optional<double> dt;
  uint64_t seed = 1;
  std::multimap<int, std::string> shots;
  std::multimap<int, platform::Event> events;
  std::vector<HudTap> hud_taps;
  std::optional<std::pair<int, std::string>> error;
  std::string error_shot;
  std::string levels_dir;
  std::vector<int> wave_calls;
  std::vector<int> flag_taps;  // frames of a finger's two taps on the battle's first wave flag
  std::vector<int> page_taps;  // frames from which a finger taps the next battle page's button
  std::multimap<int, std::string> console;
  std::multimap<int, int> signals;  // a signal number sent to the run itself in a frame
  std::vector<Phase> phases;
};

// Reads a plan; the bad directives are listed in *problems.
Plan parse_plan(std::string_view spec, std::vector<std::string>* problems = nullptr);

// Makes the error screen leave after its first frame (saved to `error_shot` when given), so a
// run that fails ends with the program's failure status instead of waiting for a key nobody
// presses. The driver does it when it starts; the shell does it as soon as the options name
// the driver, so an error before the driver starts (a window that cannot be opened) ends the
// run too.
void leave_error_screens(const std::string& error_shot = "");

// Puts the game's clock on the frames (a fixed step) as soon as the options name the driver:
// what the game waits on while it starts (the services' first requests) then counts from frame
// time 0, as every later wait does, not from the wall clock of a start-up that a loaded machine
// makes longer. The driver sets its plan's own step when it starts, before the first frame.
void take_frame_clock();

std::unique_ptr<custom_script::Script> create();
std::unique_ptr<custom_script::Script> create(Plan plan);

}  // namespace headless_script
