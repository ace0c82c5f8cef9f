// The version record of this build.
#pragma once

#include <string_view>

struct VersionRecord {
  // The framework's save identity: the name of the save directory.
  std::string_view identity;
  // The game's title where a text names it.
  std::string_view title;
  // Game id, target and version number joined by "-"; stamped into every saved slot.
  std::string_view string;
  // The version number alone.
  std::string_view string_short;
  // The application's store identifier (a build setting: VH_BUNDLE_ID).
  std::string_view bundle_id;
  // Same text as `string`; nothing reads it.
  std::string_view vc;
  // "RELEASE" in release builds; anything else makes a development build.
  std::string_view build;
  // Appended to `string` on the phone credits screen.
  std::string_view bundle_keywords;
};

extern const VersionRecord version;

// A development build is any build whose `build` is not exactly "RELEASE".
constexpr bool is_development_build(std::string_view build) {
  return build != "RELEASE";
}
