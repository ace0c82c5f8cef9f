/*
 * Builds the paths of stage and wave files, reads them as data, writes them back and formats
 * numbers for them. The folders are worked out at each call from two static overrides, so set_dirs
 * affects paths built afterwards and not those already handed out. read fetches the bytes and
 * passes them to read_text, and both report failure through the status and error of ReadResult.
 */
#include "all/level_files.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fmt/printf.h>

#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/file_read.h"

namespace level_files {

namespace {

// Empty means that no override is set and the default folder applies.
std::string& levels_override() {
  static std::string s;
  return s;
}
std::string& waves_override() {
  static std::string s;
  return s;
}

// The slash is added only after a non-empty base, so an empty base leaves a relative path and not
// one from the root.
std::string game_data_dir(std::string_view leaf) {
  std::string base = VH_FULLPATH_BASE;
  if (!base.empty() && base.back() != '/') base += "/";
  return base + VH_PATH_GAME + "/data/" + std::string(leaf);
}

}  // namespace

std::string levels_dir() {
  return levels_override().empty() ? game_data_dir("levels") : levels_override();
}

std::string waves_dir() {
  return waves_override().empty() ? game_data_dir("waves") : waves_override();
}

// Replaces both overrides at once: an empty text for one resets that folder even if the other is
// set.
void set_dirs(std::string levels, std::string waves) {
  levels_override() = std::move(levels);
  waves_override() = std::move(waves);
}

// The suffix is joined as it is and must bring its own separator: "s1" and "_grid" give
// "s1_grid.tbl".
std::string level_file(std::string_view name, std::string_view suffix) {
  return levels_dir() + "/" + std::string(name) + std::string(suffix) + std::string(EXT);
}

std::string wave_file(std::string_view name) {
  return waves_dir() + "/" + std::string(name) + std::string(EXT);
}

ReadResult read_text(std::string_view text, std::string_view chunk_name,
                     const zcore::DataEnv* env) {
  ReadResult r;
  std::string error;
  std::optional<zcore::Value> v = zcore::read_data_text(text, chunk_name, env, &error);
  if (!v) {
    r.status = ReadStatus::invalid;
    // Keeps `error` non-empty for invalid data even if the reader gave no text.
    r.error = error.empty() ? "not valid data" : error;
    return r;
  }
  r.status = ReadStatus::ok;
  r.value = std::move(*v);
  return r;
}

ReadResult read(const std::string& path, const zcore::DataEnv* env) {
  ReadResult r;
  // Refused unread past what the data reader would build from it anyway.
  zcore::FileRead file = zcore::read_file(path, zcore::kMaxDataTotal);
  switch (file.status) {
    case zcore::FileReadStatus::ok:
      return read_text(file.bytes, path, env);
    case zcore::FileReadStatus::missing:
      r.status = ReadStatus::missing;
      r.error = "no such file";
      return r;
    case zcore::FileReadStatus::not_a_file:
      r.status = ReadStatus::unreadable;
      r.error = "not a regular file";
      return r;
    case zcore::FileReadStatus::too_long:
      r.status = ReadStatus::unreadable;
      r.error = fmt::sprintf("longer than %d MB", static_cast<int>(zcore::kMaxDataTotal >> 20));
      return r;
    case zcore::FileReadStatus::unreadable:
      // Leaves the switch for the shared ending, the one case that carries a system error code to
      // translate.
      break;
  }
  r.status = ReadStatus::unreadable;
  r.error = std::string("cannot read: ") + std::strerror(file.error);
  return r;
}

bool write_file(const std::string& path, std::string_view text, std::string* error) {
  // Sits beside the target so that the rename stays within one file system.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    // The flush is part of the test because buffered data may fail only when it is written out.
    // The enclosing block closes the stream before the rename.
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) ||
        !out.flush()) {
      // The message is built before the removal, which could change errno.
      if (error) *error = "cannot write " + tmp + ": " + std::strerror(errno);
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    // The message must be taken first, since the removal below reuses `ec`.
    if (error) *error = "cannot replace " + path + ": " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

std::string number_text(double v) {
  // Spelled out by hand because the printed form of NaN differs between C libraries.
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  return fmt::sprintf("%.14g", v);
}

std::string exact_number_text(double v) {
  if (!std::isfinite(v)) return number_text(v);
  std::string s = fmt::sprintf("%.14g", v);
  // Keeps the short form when it reads back equal, as for 0.1. The sum 0.1 + 0.2 prints as 0.3, a
  // different double, so it gets 17 digits, enough for any double.
  if (std::strtod(s.c_str(), nullptr) == v) return s;
  return fmt::sprintf("%.17g", v);
}

}  // namespace level_files
