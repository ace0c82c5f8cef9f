// The framework's system services: message boxes, the clipboard, opening URLs, the OS name.
//
// On a machine without a display (headless runs) a message box cannot show: it answers 0 (no
// button) unless a responder is set, which tests and scripted runs use to press a button.
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::system {

enum class MessageBoxType { info, warning, error };

// Shows a modal message box; gives the 1-based number of the pressed button, 0 when closed
// without one or when no box could be shown.
int show_message_box(const std::string& title, const std::string& message,
                     const std::vector<std::string>& buttons = {"OK"},
                     MessageBoxType type = MessageBoxType::info, bool attach_to_window = true);
// Answers message boxes in place of the player: given title, message and buttons, gives the
// button to press. An empty function shows real boxes again.
using MessageBoxResponder =
    std::function<int(const std::string&, const std::string&, const std::vector<std::string>&)>;
void set_message_box_responder(MessageBoxResponder responder);

// The clipboard. Where the system has none (headless), a process-local one is used.
void set_clipboard_text(const std::string& text);
std::string get_clipboard_text();

// Whether the text is an http or https address: the scheme in any case, something after it.
bool is_web_address(const std::string& url);
// Opens an http or https address in the system's browser and logs the address it opens; any
// other scheme (mailto, javascript, file, ...) is refused. Game code opens remote links through
// remote_links::open, which checks the same. A hook may take the request instead (tests,
// headless runs); it gives whether it was handled.
bool open_url(const std::string& url);
void set_open_url_hook(std::function<bool(const std::string&)> hook);

// The framework's vibration of the device for `seconds`. A desktop has none; a hook may take
// it (tests).
void vibrate(double seconds);
void set_vibrate_hook(std::function<void(double)> hook);

// "Linux", "Windows", "OS X", "Android", "iOS" ... as SDL names the platform.
std::string get_os();
int get_processor_count();

// Large blocks (decoded pages, file reads) get pages of their own, so freeing one gives its
// memory back at once; called once at start-up, before the loader threads exist.
void set_large_allocations_returned();
// Hands the allocator's free memory (of every thread's arena) back to the system: called when
// a burst of loading has ended.
void release_free_memory();
// The process's resident memory now, in KB; -1 where the system does not say.
long resident_memory_kb();

}  // namespace platform::system
