/*
 * Gives the path globals their start values, rebuilds them together from two prefixes, and
 * supplies two empty maps of logger levels.
 */
#include "globals.h"

std::string VH_OS = "Linux";
std::string VH_FULLPATH_BASE = VH_SOURCE_DIR;
std::string VH_PATH_ROOT;
std::string VH_PATH_ALL = "all";
std::string VH_PATH_ALL_TARGET = "all-phone";
std::string VH_PATH_GAME = "vh2";
std::string VH_PATH_GAME_TARGET = "vh2-phone";
std::string VH_PATH_ASSETS_ROOT = "_assets/";
std::string VH_PATH_ASSETS_ALL_TARGET = "_assets/all-phone";
std::string VH_PATH_ASSETS_GAME_TARGET = "_assets/vh2-phone";

void set_path_globals(std::string_view program_prefix, std::string_view asset_prefix,
                      std::string_view fullpath_base) {
  // Both prefixes are copied before any global is assigned, so a caller may pass views of these
  // very globals. With "" and "_assets/" the relative paths come out as they start, for example
  // "_assets/" + "vh2" + "-" + "phone".
  const std::string p(program_prefix), a(asset_prefix), game(VH_GAME), target(VH_TARGET);
  VH_FULLPATH_BASE = std::string(fullpath_base);
  VH_PATH_ROOT = p;
  VH_PATH_ALL = p + "all";
  VH_PATH_ALL_TARGET = p + "all-" + target;
  VH_PATH_GAME = p + game;
  VH_PATH_GAME_TARGET = p + game + "-" + target;
  VH_PATH_ASSETS_ROOT = a;
  VH_PATH_ASSETS_ALL_TARGET = a + "all-" + target;
  VH_PATH_ASSETS_GAME_TARGET = a + game + "-" + target;
}

const std::map<std::string, int, std::less<>>& log_levels_release() {
  static const std::map<std::string, int, std::less<>> levels;
  return levels;
}

const std::map<std::string, int, std::less<>>& log_levels_debug() {
  static const std::map<std::string, int, std::less<>> levels;
  return levels;
}
