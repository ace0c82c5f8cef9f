/*
 * Wraps SDL and a few libc calls behind free functions that share one process-wide state of
 * replaceable hooks and a fallback clipboard. A message box or URL request goes to its hook first,
 * then to SDL if a real display exists, and otherwise gives a "nothing happened" answer. The
 * memory functions at the end stand apart from that state and compile to little or nothing off
 * glibc or Linux.
 */
#include "platform/system.h"

#include <SDL2/SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#if defined(__linux__)
#include <unistd.h>
#endif

#include "lib/zcore/log.h"
#include "lib/zcore/redact.h"

namespace platform::system {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("system");
  return l;
}

// An empty function here means no hook is installed, so the setters remove one by storing an empty
// function.
struct State {
  MessageBoxResponder responder;
  std::function<bool(const std::string&)> url_hook;
  std::function<void(double)> vibrate_hook;
  std::string local_clipboard;
};

// Built on first use, so a hook may be set even during static initialisation.
State& st() {
  static State s;
  return s;
}

// SDL gives null until its video subsystem is initialised, so that also counts as no display.
bool has_display() {
  const char* d = SDL_GetCurrentVideoDriver();
  return d && std::string(d) != "offscreen" && std::string(d) != "dummy";
}

}  // namespace

int show_message_box(const std::string& title, const std::string& message,
                     const std::vector<std::string>& buttons, MessageBoxType type, bool attach) {
  if (st().responder) {
    int b = st().responder(title, message, buttons);
    // Out-of-range answers become 0: with two buttons, 3 gives 0.
    return (b >= 1 && b <= int(buttons.size())) ? b : 0;
  }
  if (!has_display()) {
    log().info("message box without a display: %s / %s", title, message);
    return 0;
  }
  std::vector<SDL_MessageBoxButtonData> data;
  for (size_t i = 0; i < buttons.size(); ++i) {
    SDL_MessageBoxButtonData b{};
    // Ids start at 1 so that 0 stays free to mean no button.
    b.buttonid = int(i) + 1;
    // Borrowed pointer: `buttons` must outlive the modal call below.
    b.text = buttons[i].c_str();
    if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // With {"Yes", "No"}, Return gives 1 and Escape gives 2; a lone button gets only Return.
    if (i + 1 == buttons.size() && buttons.size() > 1)
      b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back(b);
  }
  SDL_MessageBoxData box{};
  box.flags = type == MessageBoxType::error     ? SDL_MESSAGEBOX_ERROR
              : type == MessageBoxType::warning ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
  box.window = attach ? SDL_GL_GetCurrentWindow() : nullptr;
  box.title = title.c_str();
  box.message = message.c_str();
  box.numbuttons = int(data.size());
  box.buttons = data.data();
  int pressed = 0;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    log().warning("cannot show a message box: %s", SDL_GetError());
    return 0;
  }
  // SDL reports -1 when the box is closed without a button.
  return pressed > 0 ? pressed : 0;
}

void set_message_box_responder(MessageBoxResponder responder) {
  st().responder = std::move(responder);
}

void set_clipboard_text(const std::string& text) {
  // Kept even with a display, since reading falls back to it when the system clipboard holds no
  // text.
  st().local_clipboard = text;
  if (has_display()) SDL_SetClipboardText(text.c_str());
}

std::string get_clipboard_text() {
  if (has_display() && SDL_HasClipboardText()) {
    char* t = SDL_GetClipboardText();
    std::string out = t ? t : "";
    SDL_free(t);
    return out;
  }
  return st().local_clipboard;
}

bool is_web_address(const std::string& url) {
  std::string head = url.substr(0, 8);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const std::string_view scheme : {"http://", "https://"})
    if (head.rfind(scheme, 0) == 0 && url.size() > scheme.size()) return true;
  return false;
}

bool open_url(const std::string& url) {
  if (!is_web_address(url)) {
    // Logs only what precedes the colon, at most 16 characters, which also bounds text without a
    // colon.
    log().warning("refusing to open an address that is not http or https (scheme \"%s\")",
                  url.substr(0, std::min<size_t>(url.find(':'), 16)));
    return false;
  }
  log().info("opening %s", zcore::link_for_logs(url));
  // The hook comes after the scheme check but before the display check, so it works headless.
  if (st().url_hook) return st().url_hook(url);
  if (!has_display()) {
    log().info("no display to open it on");
    return false;
  }
  return SDL_OpenURL(url.c_str()) == 0;
}

void set_open_url_hook(std::function<bool(const std::string&)> hook) {
  st().url_hook = std::move(hook);
}

void vibrate(double seconds) {
  if (st().vibrate_hook) st().vibrate_hook(seconds);
}

void set_vibrate_hook(std::function<void(double)> hook) {
  st().vibrate_hook = std::move(hook);
}

std::string get_os() {
  const char* p = SDL_GetPlatform();
  std::string s = p ? p : "Unknown";
  return s == "Mac OS X" ? "OS X" : s;
}

int get_processor_count() {
  return SDL_GetCPUCount();
}

void set_large_allocations_returned() {
#if defined(__GLIBC__)
  // A fixed threshold also stops glibc raising it each time a large block is freed, which
  // would keep the next page's pixels in the heap after the load.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

long resident_memory_kb() {
#if defined(__linux__)
  // statm's second field: resident pages.
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long size = 0, resident = -1;
  if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(f);
  // The page size is in bytes: 500 pages of 4096 give 2000 KB.
  return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
#else
  return -1;
#endif
}

}  // namespace platform::system
