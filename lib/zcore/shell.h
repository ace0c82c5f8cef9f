// Shell and directory helpers for tools that run on a desktop machine beside the game.
//
// Commands are always spawned from an argument vector (posix_spawnp), never through a command
// shell, so a path holding blanks, quotes or dollar signs is passed as the one argument it is.
// The file helpers put "--" before their paths, so a path that begins with "-" is not taken
// for an option. Logs go to the logger "zlog.shell".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zcore::shell {

inline constexpr std::string_view DIR_SEP = "/";
// When set, the command runners log the command instead of running it.
inline bool DRY_RUN = false;

using Command = std::vector<std::string>;

// The command as one line for logs, each argument quoted when it needs it.
std::string describe(const Command& cmd);

// Whether `args` holds "-" followed by `key`.
bool has_arg(const std::vector<std::string>& args, std::string_view key);
// The argument after "-key"; nullopt when the option or its value is absent.
std::optional<std::string> argv(const std::vector<std::string>& args, std::string_view key);

// The pieces joined with DIR_SEP.
template <typename... Parts>
std::string path(const Parts&... parts) {
  std::string out;
  bool first = true;
  ((out += (first ? "" : std::string(DIR_SEP)), out += std::string_view(parts), first = false),
   ...);
  return out;
}

// The exit status of a command (128 + the signal for one that a signal ended), or -1 when it
// could not be started.
int spawn_and_wait(const Command& cmd, const std::string* workdir = nullptr);

// Runs the command; one that does not succeed logs "error %s executing %s" and ends the
// process with status -1 (a tool must not go on after a failed step). Returns true.
bool run(const Command& cmd);
// Runs the command; a failure is only logged (debug). Returns true.
bool run_no_fail(const Command& cmd);
// The command's whole standard output less one final line end. With DRY_RUN: logs the command
// and gives nullopt. A command that cannot be started logs and ends the process with -1.
std::optional<std::string> runget(const Command& cmd);

// Whether `path` is a regular file / a folder; false (with a debug line) when it cannot be read.
bool is_file(const std::string& path);
bool is_dir(const std::string& path);

void rm(const std::string& file);
// Removes the folder with all its contents; never "" or "/".
void rmdir(const std::string& dir);
// Makes the folder and any missing parents; never "", "/" or "~".
void mkdir(const std::string& dir);
void rsync(const std::string& src, const std::string& dst,
           const std::vector<std::string>& args = {});
// Copies; with `nofail` set only when `src` is a regular file, silently doing nothing else.
void cp(const std::string& src, const std::string& dst, std::optional<bool> nofail = std::nullopt);
void mv(const std::string& src, const std::string& dst);

// Writes `str` to `file`, at its end when `append`; logs and returns false when it cannot.
bool echo(std::string_view str, const std::string& file, bool append = false);
// The whole content of `file`; nullopt (logged) when it cannot be opened.
std::optional<std::string> read(const std::string& file);

// Appends to `out` the full names (folder, DIR_SEP, name) of the regular files under `dir`
// whose names match the text pattern (all files when it is empty), descending into every
// subfolder unless `flat`; entries in the order of the platform's listing.
void find_files(const std::string& dir, std::string_view pattern, std::vector<std::string>& out,
                bool flat = false);
// The names of the folders directly inside `path`, without "." and "..".
std::vector<std::string> ls_dir(const std::string& path);
// Zips the whole of `src` (recursively, best compression, quietly) into `dst`, which is taken
// relative to `src` unless absolute.
void zip(const std::string& src, const std::string& dst);

// The entry names of the folder `path` that pass `filter`, in the order of the platform's
// listing ("." and ".." included when they pass).
std::vector<std::string> dirmatching(const std::string& path,
                                     const std::function<bool(const std::string&)>& filter);
// The same with a text pattern that must match somewhere in the name ("" passes every name).
std::vector<std::string> dirmatching(const std::string& path, std::string_view pattern = "");

}  // namespace zcore::shell
