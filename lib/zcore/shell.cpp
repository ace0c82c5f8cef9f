/*
 * Starts external programs and offers small file helpers on top of them. Commands are argument
 * lists given straight to posix_spawnp, with no shell between, so quoting matters only for log
 * text. Helpers such as rm, mkdir, cp and zip go through run_in, which handles the dry run and
 * ends the process on failure; runget does the same for itself while capturing output. Listing,
 * file tests, read and echo use the file system directly and also act in a dry run.
 */
#include "lib/zcore/shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/zcore/file_read.h"
#include "lib/zcore/log.h"
#include "lib/zcore/pattern.h"

extern char** environ;

namespace zcore::shell {

namespace {

Logger& slog() {
  static Logger& l = log::root().child("zlog.shell");
  return l;
}

// Words of plain characters stay bare, an empty word becomes '', and a quote inside is closed,
// escaped and reopened: it's becomes 'it'\''s'.
std::string quote(const std::string& a) {
  if (!a.empty() && a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "0123456789-_./=:,+@%") == std::string::npos) {
    return a;
  }
  std::string out = "'";
  for (char c : a) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The pointers lead into the strings of `cmd`, which must stay alive and unchanged until the
// spawn. The null at the end is how the spawned program's argument list is terminated.
std::vector<char*> c_argv(const Command& cmd) {
  std::vector<char*> out;
  out.reserve(cmd.size() + 1);
  for (const std::string& a : cmd) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Gives the exit code, or 128 plus the signal number for a killed child (signal 9 gives 137), or
// -1 when waiting fails. A wait interrupted by a signal is repeated.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool path_is(const std::string& path, bool dir, const char* what) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    slog().debug("could not find %s %s: %s", what, path, std::strerror(errno));
    return false;
  }
  return dir ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// Entry names of a folder in the platform's order; empty when it cannot be opened.
std::vector<std::string> list(const std::string& path) {
  std::vector<std::string> out;
  DIR* d = ::opendir(path.c_str());
  if (!d) {
    slog().debug("could not list %s: %s", path, std::strerror(errno));
    return out;
  }
  while (dirent* e = ::readdir(d)) out.emplace_back(e->d_name);
  ::closedir(d);
  return out;
}

}  // namespace

std::string describe(const Command& cmd) {
  std::string out;
  for (size_t i = 0; i < cmd.size(); ++i) {
    if (i) out += ' ';
    out += quote(cmd[i]);
  }
  return out;
}

// `key` comes without its dash: "v" matches "-v" but not "--v" or "-verbose".
bool has_arg(const std::vector<std::string>& args, std::string_view key) {
  for (const std::string& a : args) {
    if (a.size() == key.size() + 1 && a[0] == '-' && a.compare(1, key.size(), key) == 0) {
      return true;
    }
  }
  return false;
}

// The first match wins, and the next argument is returned whatever it looks like: for "-a -b", key
// "a" gives "-b". A key in last place has no value and gives nothing.
std::optional<std::string> argv(const std::vector<std::string>& args, std::string_view key) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() == key.size() + 1 && a[0] == '-' && a.compare(1, key.size(), key) == 0) {
      return args[i + 1];
    }
  }
  return std::nullopt;
}

// Returns the result of wait_for, or -1 when the command is empty or cannot be started. `workdir`
// takes effect in the child alone.
int spawn_and_wait(const Command& cmd, const std::string* workdir) {
  if (cmd.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (workdir) posix_spawn_file_actions_addchdir_np(&actions, workdir->c_str());
  std::vector<char*> args = c_argv(cmd);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number, so the message is made from `err` and not from errno.
  if (err != 0) {
    slog().debug("cannot start %s: %s", describe(cmd), std::strerror(err));
    return -1;
  }
  return wait_for(pid);
}

namespace {

// Returns true whenever it returns at all: a failure either ends the process or is logged at debug
// level, so the result does not tell whether the command succeeded.
bool run_in(const Command& cmd, const std::string* workdir, bool fail_ends) {
  std::string text = describe(cmd);
  if (DRY_RUN) {
    slog().error("dry run cmd: %s", text);
    return true;
  }
  int status = spawn_and_wait(cmd, workdir);
  if (status != 0) {
    if (fail_ends) {
      slog().error("error %s executing %s", status, text);
      std::exit(-1);
    }
    slog().debug("ignoring error %s executing %s", status, text);
  }
  return true;
}

}  // namespace

bool run(const Command& cmd) {
  return run_in(cmd, nullptr, true);
}

bool run_no_fail(const Command& cmd) {
  return run_in(cmd, nullptr, false);
}

std::optional<std::string> runget(const Command& cmd) {
  std::string text = describe(cmd);
  if (DRY_RUN) {
    slog().error("dry run cmd: %s", text);
    return std::nullopt;
  }
  int fds[2];
  // With O_CLOEXEC the child does not inherit the two pipe ends themselves; the copy that dup2
  // puts on its standard output stays open across the exec.
  if (cmd.empty() || ::pipe2(fds, O_CLOEXEC) != 0) {
    slog().error("error executing %s", text);
    std::exit(-1);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> args = c_argv(cmd);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (err != 0) {
    ::close(fds[0]);
    slog().error("error executing %s", text);
    std::exit(-1);
  }
  std::string out;
  char buf[4096];
  // Reading ends once no write end is open, which is why the parent closes its own first. The wait
  // comes after the loop: a child that fills the pipe would otherwise block while the parent waits
  // for it.
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fds[0]);
  // The exit status is not used: output of a command that failed is returned like any other.
  wait_for(pid);
  // Drops one line break only, so output ending in two keeps the first.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool is_file(const std::string& path) {
  return path_is(path, false, "file");
}
bool is_dir(const std::string& path) {
  return path_is(path, true, "dir");
}

// A missing file makes the command fail and so ends the process, while rmdir() passes -f and
// accepts a missing folder. The "--" lets a name begin with a dash.
void rm(const std::string& file) {
  slog().info("rm \"%s\"", file);
  run({"rm", "--", file});
}

void rmdir(const std::string& dir) {
  if (dir.empty() || dir == "/") return;
  slog().info("rmdir \"%s\"", dir);
  run({"rm", "-rf", "--", dir});
}

void mkdir(const std::string& dir) {
  // No shell expands "~", so it would become a folder of that name.
  if (dir.empty() || dir == "/" || dir == "~") return;
  slog().info("mkdir -p \"%s\"", dir);
  run({"mkdir", "-p", "--", dir});
}

void rsync(const std::string& src, const std::string& dst, const std::vector<std::string>& args) {
  Command cmd = {"rsync", "-r"};
  cmd.insert(cmd.end(), args.begin(), args.end());
  cmd.insert(cmd.end(), {"--", src, dst});
  run(cmd);
}

void cp(const std::string& src, const std::string& dst, std::optional<bool> nofail) {
  if (nofail && !is_file(src)) return;
  run({"cp", "--", src, dst});
}

void mv(const std::string& src, const std::string& dst) {
  run({"mv", "--", src, dst});
}

bool echo(std::string_view str, const std::string& file, bool append) {
  std::FILE* f = std::fopen(file.c_str(), append ? "ab" : "wb");
  if (!f) {
    slog().error("echo error: could not open %s for writing", file);
    return false;
  }
  bool ok = std::fwrite(str.data(), 1, str.size(), f) == str.size();
  // Buffered bytes may fail to be written only at the close, so its result counts too. fclose
  // stands first in the condition so that the file is closed even after a short write.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

std::optional<std::string> read(const std::string& file) {
  FileRead whole = read_file(file);
  if (!whole.ok()) {
    slog().error("read error: could not open %s for reading", file);
    return std::nullopt;
  }
  return std::move(whole.bytes);
}

// Appends to `out` and keeps what is there. The pattern is matched against the bare name, not the
// path, and an empty one takes every regular file; `flat` stays out of subfolders.
void find_files(const std::string& dir, std::string_view pattern, std::vector<std::string>& out,
                bool flat) {
  for (const std::string& name : list(dir)) {
    if (name == "." || name == "..") continue;
    std::string full = dir + std::string(DIR_SEP) + name;
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (!flat) find_files(full, pattern, out, flat);
    } else if (S_ISREG(st.st_mode) && (pattern.empty() || pattern_matches(name, pattern))) {
      out.push_back(full);
    }
  }
}

// Gives bare names, not paths, unlike find_files.
std::vector<std::string> ls_dir(const std::string& path) {
  std::vector<std::string> out;
  for (const std::string& name : list(path)) {
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string full = path + std::string(DIR_SEP) + name;
    if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) out.push_back(name);
  }
  return out;
}

void zip(const std::string& src, const std::string& dst) {
  // The child works inside `src`, so a relative `dst` is resolved from there and not from the
  // caller's folder.
  slog().info("zipping \"%s\" to \"%s\"...", src, dst);
  // The working folder is the child's own, so the caller's current folder never changes.
  run_in({"zip", "-9", "-q", "-r", dst, "."}, &src, true);
}

// An empty filter keeps every name. Nothing is skipped here, so "." and ".." reach the filter when
// the platform lists them.
std::vector<std::string> dirmatching(const std::string& path,
                                     const std::function<bool(const std::string&)>& filter) {
  std::vector<std::string> out;
  for (std::string& name : list(path)) {
    if (!filter || filter(name)) out.push_back(std::move(name));
  }
  return out;
}

std::vector<std::string> dirmatching(const std::string& path, std::string_view pattern) {
  std::string pat(pattern);
  return dirmatching(
      path, [&](const std::string& name) { return pat.empty() || pattern_matches(name, pat); });
}

}  // namespace zcore::shell
