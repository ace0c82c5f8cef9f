// The framework's window and display modes (SDL2), with its OpenGL context.
//
// One window at a time. set_mode opens it (or changes it) and makes the graphics usable;
// sizes are in window units as SDL reports them, and the drawable size is in pixels (they
// differ on high-DPI displays when highdpi is asked for). Main thread only.
//
// Headless runs use SDL's "offscreen" video driver (SDL_VIDEODRIVER=offscreen), which gives a
// real OpenGL context on Mesa's software renderer without a display. The context is OpenGL 3.3
// core, else OpenGL ES 3.0; VH_GLES=1 asks for OpenGL ES first (the phones' interface).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics.h"

namespace platform::window {

enum class FullscreenType { exclusive, desktop };

struct Flags {
  bool fullscreen = false;
  FullscreenType fullscreen_type = FullscreenType::desktop;
  bool vsync = true;
  int msaa = 0;
  bool highdpi = false;
  bool resizable = false;
  bool borderless = false;
  bool centered = true;
  std::optional<int> x, y;  // position, when not centred
  int display = 1;          // 1-based
};

// Opens or changes the window. False (and *error) when no window or context could be made;
// the previous window, if any, is closed then.
bool set_mode(int width, int height, const Flags& flags = {}, std::string* error = nullptr);
bool is_open();
void close();
// Closes the window and stops the video system: the graphics driver lets its threads and
// caches go. The next set_mode starts it again.
void shutdown();
// Size in window units and the flags in effect.
std::pair<int, int> get_mode();
Flags get_flags();
// Size of the drawable in pixels, and pixels per window unit.
std::pair<int, int> get_drawable_size();
double get_pixel_scale();
// The display's density scale (1 on an ordinary desktop); units -> pixels multiply by it.
double get_dpi_scale();
double to_pixels(double units);
double from_pixels(double pixels);

void set_title(const std::string& title);
std::string get_title();
// Sets the window icon; false when no window is open.
bool set_icon(const ImageData& icon);
void set_position(int x, int y, int display = 1);
std::pair<int, int> get_position();
// The full-screen modes of a display (1-based), largest first.
std::vector<std::pair<int, int>> get_fullscreen_modes(int display = 1);
std::pair<int, int> get_desktop_dimensions(int display = 1);
int get_display_count();
// Whether the window shows and has input focus.
bool is_visible();
bool has_focus();
// A frame whose picture nobody reads (a headless run's frame without a screenshot): while set,
// every draw to the window is still made and sent to OpenGL, its vertices, textures and state
// with it, but reaches none of the window's pixels (an empty scissor on the screen, whatever
// the drawing's own scissor). Canvases are drawn as always: their pictures are kept and read.
void set_picture_unseen(bool unseen);
bool is_picture_unseen();

// Name of the video driver in use ("x11", "wayland", "offscreen", ...), "" before start.
std::string get_video_driver();

// The mouse pointer.
void set_mouse_visible(bool visible);
void set_mouse_grabbed(bool grabbed);
void set_relative_mouse_mode(bool relative);
void set_default_cursor();

}  // namespace platform::window
