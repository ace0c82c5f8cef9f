// Where the stage files live, and how the level model reads and writes them.
//
// Stage grids, locations, paths and data files sit in one folder, wave tables in another; both
// hold table-literal text files with the extension ".tbl". The battle reads them; the level
// editor and the stage tools write grids, paths and data files back into the same folders.
// Tests and tools point the folders elsewhere.
#pragma once

#include <string>
#include <string_view>

#include "lib/zcore/value.h"

namespace zcore {
struct DataEnv;
}

namespace level_files {

inline constexpr std::string_view EXT = ".tbl";

// The stage folder (default: <base>/<game>/data/levels) and the wave folder
// (default: <base>/<game>/data/waves), from the build's path globals.
std::string levels_dir();
std::string waves_dir();
// Points both folders elsewhere (tests, tools); empty texts go back to the defaults.
void set_dirs(std::string levels, std::string waves);

// "<levels>/<name><suffix>.tbl", "<waves>/<name>.tbl".
std::string level_file(std::string_view name, std::string_view suffix);
std::string wave_file(std::string_view name);

enum class ReadStatus {
  ok,
  missing,     // no such file
  unreadable,  // it exists but could not be read
  invalid,     // it was read but is not valid data (the reader has logged where)
};

struct ReadResult {
  ReadStatus status = ReadStatus::missing;
  zcore::Value value;  // the data, when ok
  std::string error;   // a short text for log lines, when not ok
  bool ok() const { return status == ReadStatus::ok; }
};

// Reads and evaluates a data file as table-literal data (never as code), with the names of
// `env` visible to it (the reader's default environment when absent).
ReadResult read(const std::string& path, const zcore::DataEnv* env = nullptr);
// Evaluates data text; `chunk_name` names it in the reader's error lines.
ReadResult read_text(std::string_view text, std::string_view chunk_name,
                     const zcore::DataEnv* env = nullptr);

// Writes the whole file through a temporary file and a rename, so a failed write never leaves
// a half-written stage file behind. False (with `error`) when it could not be written.
bool write_file(const std::string& path, std::string_view text, std::string* error = nullptr);

// A number as the scripting language prints it ("%.14g": 3, -0, 1.5).
std::string number_text(double v);
// A number written so that reading it back gives the same double.
std::string exact_number_text(double v);

}  // namespace level_files
