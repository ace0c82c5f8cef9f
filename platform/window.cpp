#include "platform/window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/zcore/log.h"
#include "platform/graphics_internal.h"

namespace platform {

namespace graphics {
void present_swap();
}

namespace window {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("window");
  return l;
}

struct State {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  Flags flags;
  std::string title = "Untitled";
};

State& st() {
  static State s;
  return s;
}

bool video_ready(std::string* error) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  // Keep the OpenGL library loaded for the whole run: SDL would unload (and reload) the driver
  // with every last window closed, which the error screen and tests do.
  if (SDL_GL_LoadLibrary(nullptr) != 0)
    log().debug("OpenGL library not preloaded: %s", SDL_GetError());
  return true;
}

void set_gl_attributes(bool gles, int msaa) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, msaa > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaa > 0 ? msaa : 0);
}

void destroy() {
  State& s = st();
  if (s.context) {
    graphics::detail::on_context_destroyed();
    SDL_GL_DeleteContext(s.context);
    s.context = nullptr;
  }
  if (s.window) {
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
  }
}

}  // namespace

bool set_mode(int width, int height, const Flags& flags, std::string* error) {
  State& s = st();
  if (!video_ready(error)) return false;
  width = std::max(1, width);
  height = std::max(1, height);
  destroy();

  Uint32 wflags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (flags.fullscreen)
    wflags |= flags.fullscreen_type == FullscreenType::desktop ? SDL_WINDOW_FULLSCREEN_DESKTOP
                                                               : SDL_WINDOW_FULLSCREEN;
  if (flags.highdpi) wflags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (flags.resizable) wflags |= SDL_WINDOW_RESIZABLE;
  if (flags.borderless) wflags |= SDL_WINDOW_BORDERLESS;
  int display = std::clamp(flags.display, 1, std::max(1, SDL_GetNumVideoDisplays())) - 1;
  int x = flags.centered || !flags.x ? int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)) : *flags.x;
  int y = flags.centered || !flags.y ? int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)) : *flags.y;

  // OpenGL 3.3 core first, then OpenGL ES 3.0; each with the asked antialiasing, then without.
  const char* force_es = std::getenv("VH_GLES");
  bool tries_gles[2] = {false, true};
  if (force_es && *force_es == '1') tries_gles[0] = true;
  std::string last;
  for (bool gles : tries_gles) {
    for (int msaa : {flags.msaa, 0}) {
      if (msaa < 0) continue;
      set_gl_attributes(gles, msaa);
      s.window = SDL_CreateWindow(s.title.c_str(), x, y, width, height, wflags);
      if (!s.window) {
        last = SDL_GetError();
        continue;
      }
      s.context = SDL_GL_CreateContext(s.window);
      if (!s.context) {
        last = SDL_GetError();
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        continue;
      }
      SDL_GL_MakeCurrent(s.window, s.context);
      if (SDL_GL_SetSwapInterval(flags.vsync ? 1 : 0) != 0 && flags.vsync)
        log().debug("vsync not available: %s", SDL_GetError());
      int dw = 0, dh = 0;
      SDL_GL_GetDrawableSize(s.window, &dw, &dh);
      std::string gerr;
      if (!graphics::detail::on_context_created(dw, dh, gles, &gerr)) {
        last = gerr;
        destroy();
        continue;
      }
      s.flags = flags;
      s.flags.msaa = msaa;
      log().debug("window %dx%d (drawable %dx%d) on %s, %s", width, height, dw, dh,
                  SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?",
                  reinterpret_cast<const char*>(glGetString(GL_VERSION)));
      return true;
    }
  }
  if (error) *error = "cannot open a window with an OpenGL context: " + last;
  return false;
}

bool is_open() {
  return st().window != nullptr;
}

void close() {
  destroy();
}

namespace {

// Marks every library loaded so far as never unloaded. The graphics driver frees its device
// and ends its threads when the video system stops, but a driver library unmapped at that
// point would leave what it still holds, and the stack traces of its allocations, pointing
// nowhere for the rest of the run.
void pin_loaded_libraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0])
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace

void shutdown() {
  destroy();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  pin_loaded_libraries();
  SDL_GL_UnloadLibrary();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::pair<int, int> get_mode() {
  int w = 0, h = 0;
  if (st().window) SDL_GetWindowSize(st().window, &w, &h);
  return {w, h};
}

Flags get_flags() {
  return st().flags;
}

std::pair<int, int> get_drawable_size() {
  int w = 0, h = 0;
  if (st().window) SDL_GL_GetDrawableSize(st().window, &w, &h);
  return {w, h};
}

double get_pixel_scale() {
  auto [w, h] = get_mode();
  auto [dw, dh] = get_drawable_size();
  return w > 0 ? double(dw) / double(w) : 1.0;
}

double get_dpi_scale() {
  return get_pixel_scale();
}
double to_pixels(double units) {
  return units * get_dpi_scale();
}
double from_pixels(double pixels) {
  return pixels / get_dpi_scale();
}

void set_title(const std::string& title) {
  st().title = title;
  if (st().window) SDL_SetWindowTitle(st().window, title.c_str());
}

std::string get_title() {
  return st().title;
}

bool set_icon(const ImageData& icon) {
  if (!st().window) return false;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(icon.data()), icon.get_width(), icon.get_height(), 32,
      icon.get_width() * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return false;
  SDL_SetWindowIcon(st().window, s);
  SDL_FreeSurface(s);
  return true;
}

void set_position(int x, int y, int display) {
  if (!st().window) return;
  SDL_Rect r{0, 0, 0, 0};
  SDL_GetDisplayBounds(std::max(0, display - 1), &r);
  SDL_SetWindowPosition(st().window, r.x + x, r.y + y);
}

std::pair<int, int> get_position() {
  int x = 0, y = 0;
  if (st().window) SDL_GetWindowPosition(st().window, &x, &y);
  return {x, y};
}

std::vector<std::pair<int, int>> get_fullscreen_modes(int display) {
  std::vector<std::pair<int, int>> out;
  std::string err;
  if (!video_ready(&err)) return out;
  int d = std::max(0, display - 1);
  int n = SDL_GetNumDisplayModes(d);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(d, i, &m) == 0) out.emplace_back(m.w, m.h);
  }
  std::sort(out.begin(), out.end(),
            [](auto a, auto b) { return a.first * a.second > b.first * b.second; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::pair<int, int> get_desktop_dimensions(int display) {
  std::string err;
  SDL_DisplayMode m{};
  if (!video_ready(&err) || SDL_GetDesktopDisplayMode(std::max(0, display - 1), &m) != 0)
    return {0, 0};
  return {m.w, m.h};
}

int get_display_count() {
  std::string err;
  return video_ready(&err) ? SDL_GetNumVideoDisplays() : 0;
}

bool is_visible() {
  return st().window && (SDL_GetWindowFlags(st().window) & SDL_WINDOW_SHOWN);
}

bool has_focus() {
  return st().window && (SDL_GetWindowFlags(st().window) & SDL_WINDOW_INPUT_FOCUS);
}

void set_picture_unseen(bool unseen) {
  graphics::detail::set_screen_unseen(unseen);
}

bool is_picture_unseen() {
  return graphics::detail::is_screen_unseen();
}

std::string get_video_driver() {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "";
}

void set_mouse_visible(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void set_mouse_grabbed(bool grabbed) {
  if (st().window) SDL_SetWindowGrab(st().window, grabbed ? SDL_TRUE : SDL_FALSE);
}

void set_relative_mouse_mode(bool relative) {
  SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
}

void set_default_cursor() {
  SDL_SetCursor(SDL_GetDefaultCursor());
}

}  // namespace window

void graphics::present_swap() {
  if (window::st().window) SDL_GL_SwapWindow(window::st().window);
}

}  // namespace platform

// In the sanitizer builds the leak checker scans the graphics driver's thread-local blocks as
// ordinary heap blocks: its own record of them, kept by watching the lookups of thread-local
// variables, misreads the blocks this C library makes (it takes a header before some of them
// that is not there, and faults scanning a range that does not exist, at random with the heap's
// layout).
extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}

// The OpenGL drivers keep a few allocations for the life of the process; the leak checker of
// the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libgallium\nleak:"
         "libLLVM\n";
}
