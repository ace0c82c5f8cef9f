/*
 * Locates files under the game's base folder and reads tables from them, turning a failed read
 * into a logged error and an empty table, so callers get a table either way.
 */
#include "features_files.h"

#include <optional>

#include "globals.h"

namespace features_files {

std::string in_tree(std::string_view relative) {
  std::string base = VH_FULLPATH_BASE;
  // Adds the slash only where it is missing; an empty base leaves the relative path as it is.
  if (!base.empty() && base.back() != '/') base += "/";
  return base + std::string(relative);
}

zcore::Value read_table(const std::string& path, const zcore::DataEnv* env, zcore::Logger& log,
                        std::string_view what, std::string_view consequence) {
  std::string err;
  std::optional<zcore::Value> v = zcore::read_data_file(path, env, &err);
  if (v && v->is_table()) return *v;
  log.error("the %s %s cannot be read (%s)%s", std::string(what), path,
            err.empty() ? std::string("not a table") : err, std::string(consequence));
  return zcore::Value::table();
}

}  // namespace features_files
