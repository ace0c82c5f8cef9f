// Build globals: which game, target and platform this build is, where its files live, and
// whether it is a development build.
//
// The shared code of the game family tests these to pick its branches; only the "vh2",
// "phone" and "android" branches run in this build.
#pragma once

#include <map>
#include <string>
#include <string_view>

// The game of the family ("vh1", "vh2", "vh3").
inline constexpr std::string_view VH_GAME = "vh2";
// "phone", "tablet", "desktop", "console" (and "universal", resolved at start on iOS).
inline constexpr std::string_view VH_TARGET = "phone";
// "android", "ios", "mac", "desktop", "xbox", "uwp", "nx", "ps4".
inline constexpr std::string_view VH_PLATFORM = "android";

// Shorthands the shared code derives from the three globals.
inline constexpr bool IS_VH1 = VH_GAME == "vh1";
inline constexpr bool IS_VH2 = VH_GAME == "vh2";
inline constexpr bool IS_VH3 = VH_GAME == "vh3";
inline constexpr bool IS_PHONE = VH_TARGET == "phone";
inline constexpr bool IS_TABLET = VH_TARGET == "tablet";
inline constexpr bool IS_MOBILE = IS_PHONE || IS_TABLET;
inline constexpr bool IS_ANDROID = VH_PLATFORM == "android";

// True in development builds (the version record's build is not "RELEASE"). The build sets
// VH_DEVELOPMENT for development builds; release builds leave it out.
#ifdef VH_DEVELOPMENT
inline constexpr bool DEBUG = true;
#else
inline constexpr bool DEBUG = false;
#endif

// Path globals, set once at start-up (`set_path_globals`) and read by every module that opens
// a program or asset file. They hold this build's packaged layout until then: program prefix
// "" and asset prefix "_assets/".
extern std::string VH_OS;                       // the operating system the framework reports
extern std::string VH_FULLPATH_BASE;            // absolute base of the source tree
extern std::string VH_PATH_ROOT;                // program prefix
extern std::string VH_PATH_ALL;                 // "all"
extern std::string VH_PATH_ALL_TARGET;          // "all-phone"
extern std::string VH_PATH_GAME;                // "vh2"
extern std::string VH_PATH_GAME_TARGET;         // "vh2-phone"
extern std::string VH_PATH_ASSETS_ROOT;         // asset prefix
extern std::string VH_PATH_ASSETS_ALL_TARGET;   // "_assets/all-phone"
extern std::string VH_PATH_ASSETS_GAME_TARGET;  // "_assets/vh2-phone"

// Derives every path global from the two prefixes (each either empty or ending in "/"), for
// this build's game and target. `fullpath_base` is the absolute folder that holds the game's
// modules (our source tree keeps them at its root).
void set_path_globals(std::string_view program_prefix, std::string_view asset_prefix,
                      std::string_view fullpath_base);

// Per-logger default levels of release builds: empty, so every logger starts at the root's
// level unless its module sets another.
const std::map<std::string, int, std::less<>>& log_levels_release();
// Per-logger default levels of development builds (also empty: development builds log at INFO
// everywhere).
const std::map<std::string, int, std::less<>>& log_levels_debug();
