// The shell's start-up and frame loop: module start, the load callback, the frame loop with its
// input forwarding, quit, and the hand-over to the error screen when a callback fails.
//
// Content roots: the game reads its files from a virtual tree (platform/filesystem.h). The
// folders mounted into it are a setting: the environment variable VH_CONTENT_ROOTS, a list of
// "real_folder[=mount_point]" separated by ':', or by default the repository's own folders
// (VH_SOURCE_DIR at "/": vh2/, vh2-phone/, all/, all-phone/ ...) and the generated assets
// under the build folder (VH_BINARY_DIR/assets at "/_assets", so "_assets/all-phone/fonts" is
// the generated fonts folder). Folders that do not exist are
// skipped with an info line.
#pragma once

#include <string>
#include <vector>

namespace app {

// The whole program; gives the process's exit code (0 after a quit, 1 after the error screen).
int run(const std::vector<std::string>& args, const char* argv0 = nullptr);

struct ContentRoot {
  std::string real_path;
  std::string mount_point = "/";
};
std::vector<ContentRoot> content_roots();

// The steps of run, for tests that drive the loop themselves.
void module_start(const char* argv0);
void load(const std::vector<std::string>& args);  // the load callback
// One frame; false once a quit event was handled.
bool frame();
void quit();
// Back to the state before module_start (tests): closes the window and the log, forgets the
// handler, the custom script and the scripted events.
void shutdown();

}  // namespace app
