// A construction site: the tower it becomes and how long the building takes. Read by the tower
// upgrade system.
// A component of the entity's set: e.get<BuildSite>(), or "build_site" by name.
#pragma once

#include <optional>
#include <string>

#include "all/components/types.h"

#define BUILD_SITE_FIELDS(F)                \
  F(std::optional<std::string>, build_name) \
  F(std::optional<double>, build_duration)
struct BuildSite {
  BUILD_SITE_FIELDS(VH_MEMBER)
  VH_REFLECTED(BuildSite)
};
