// The comic player: a comic script's pages, each a picture of atlas frames (sprites) that move,
// scale and fade along keyframes on a clock of 30 frames a second, with translated captions
// riding on them. A tap while a page plays shows its last picture at once; a tap on a finished
// page fades it out and turns to the next; after the last page the done callback comes, once,
// with no outcome.
//
// The director plays a comic before a campaign battle whose stage names one (the battle follows)
// and for its row "comic" (start-up options -screen comic -custom N, the map follows); the end
// sequence plays comics 5 and 6 with a fade-in.
//
//   comics.comic_data = text;                  // the script, below
//   comics.fade_in = ComicFadeIn{1, {255, 255, 255, 255}};
//   comics.init(w, h, [](const ScreenSwitch&) { ... });
//
// A script is comma-separated text, a row a line (blank lines skipped, no header); double
// quotes and ".png" are dropped and a run of commas is one separator. Rows by their first
// field:
//   PAGE_END,frame                     closes the open page (the first closes page 1, ...)
//   ORDER,id,id,...                    draw order (later ids above); more ORDER rows append
//   TEXT,key,id,x,y,w,h,rot,r,g,b[,n]  a caption on sprite id: centre (x, y) from its anchor,
//                                      turned rot degrees clockwise, fitted to n lines (or to
//                                      its box); its text is the translation of the key
//                                      followed by "_VH2"
//   id,frame,image,x,y,sx,sy,alpha,ease,ax,ay
//                                      a keyframe: the first row of an id makes the sprite (on
//                                      the open page, invisible, anchored at ax of its width
//                                      and ay of its height from the bottom); each later row
//                                      moves it from the previous row's frame to its own
//                                      (ease > 0 out-expo, else in-expo)
// Frames count 1/30 s from the start of the comic, across pages. Rows that cannot be read are
// logged with their line number and skipped; a comic left with no page ends at once.
//
// Main loop only; the clocks run in frame time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "all/window_screen.h"
#include "lib/zcore/value.h"
#include "platform/graphics.h"
#include "platform/timer.h"

namespace zframe::zui {
class ZImageView;
}

namespace screen_comics {

// When set, every caption shows its box on a translucent black background.
extern bool DEBUG_COMIC_TEXT;

// The comic clock's frame rate.
constexpr double COMIC_FPS = 30;

// ---- the script, read ----------------------------------------------------------------------

struct Keyframe {
  double frame = 0;
  double x = 0, y = 0, sx = 1, sy = 1, alpha = 1;
  bool ease_out = false;  // ease > 0: out-expo; else in-expo
};

struct Caption {
  std::string key;  // as the script gives it (the game id is added when it is translated)
  double x = 0, y = 0, w = 0, h = 0, rotation = 0;  // rotation in degrees, clockwise
  platform::Color color{0, 0, 0, 255};
  int fit_lines = 0;  // > 0: fitted to that many lines; else to its box
  int line = 0;       // of its row, for reports
};

struct SpriteScript {
  std::string id;
  std::string image;          // the atlas frame
  int page = 1;               // from 1
  double anchor_x = 0, anchor_y = 0;  // fractions of the image; y measured from the bottom
  std::vector<Keyframe> keys;         // the first row's alpha already 0
  std::vector<Caption> captions;
  int line = 0;  // of its first row, for reports
};

struct Script {
  std::vector<double> page_ends;      // each page's end frame, in page order
  std::vector<SpriteScript> sprites;  // in the order of their first rows
  std::vector<std::string> order;     // the draw order, ids the script defines
  std::vector<std::string> problems;  // "line N: ...", one per row skipped
};

// Reads a script. Never fails: what it cannot read goes to `problems`.
Script read_script(std::string_view text);

// Where a sprite stands at a time of the comic clock (seconds), by its keyframes.
struct SpriteState {
  double x = 0, y = 0, sx = 1, sy = 1, alpha = 0;
};
SpriteState sprite_state(const std::vector<Keyframe>& keys, double clock);

// ---- the player -------------------------------------------------------------------------------

// The window's opening colour, turned to opaque black over `seconds` before the comic's clock
// starts. The tween moves `start` itself, so a comic started again with the same record opens
// from the colour the last one reached.
struct ComicFadeIn {
  double seconds = 1;
  platform::Color start{255, 255, 255, 255};
};

class ScreenComics final : public screen_utils::WindowScreen {
 public:
  ScreenComics();

  // The director's item: the arguments it set (comic_data, level_idx) are taken first.
  void init(double w, double h, DoneCallback done) override;
  void update(double dt) override;
  // Every key, mouse button (a tap) and gamepad button is a tap on the comic.
  bool on_input(const platform::Event& e) override;
  void destroy() override;

  // A tap: finishes the playing page, or turns the finished one.
  void skip();
  // Shows the page's final picture at once (the keyframes stepped 1/30 s at a time).
  void do_last_frame();
  void do_next_page();

  // Set before init.
  std::string comic_data;
  std::optional<ComicFadeIn> fade_in;
  std::optional<int> level_idx;  // the stage whose preparation music plays
  // The director item whose being shown lets a comic without pages end (the end sequence
  // hosts its comics); nullptr: whenever it is updated.
  const director::Item* host = this;
  // The sound database by default; tests give their own.
  std::function<void(const std::string& id)> play_sound;

  // State, read by the end sequence, the tests and the screenshots.
  double t = 0;  // the page clock (seconds), running on across pages
  bool playing = false, skipping = false, finishing = false;
  int current_page_id = 0;      // from 1; 0 before init
  double keyframe_clock = 0;    // the sprites' clock: advanced only while a page plays
  std::vector<std::shared_ptr<zframe::zui::ZView>> page_views;
  std::vector<double> end_times;  // seconds, by page
  struct Sprite {
    std::shared_ptr<zframe::zui::ZImageView> view;
    int page = 1;
    std::vector<Keyframe> keys;
  };
  std::vector<Sprite> sprites;
  Script script;

 private:
  void build_pages(double sw);
  void advance_keyframes(double dt);
  void apply_keyframes();
  void end_at_once();
  zframe::zui::ZView* current_page();

  DoneCallback done_;
  platform::Timer timer_;  // the fade-in and the pages' fade-outs
  bool fading_in_ = false;
  bool empty_ = false;  // no page: ends at its first update as the shown screen
};

// Registers the module "screen_comics" with the director.
void register_screen();

}  // namespace screen_comics
