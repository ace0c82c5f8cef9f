// The level editor's markers: the widths their line pictures are stretched from, the tower a
// rally marker belongs to, and on a tower the rally marker the editor made for it.
// A component of the entity's set: e.get<EditorMarker>(), or "editor_marker" by name.
#pragma once

#include <optional>

#include "all/components/types.h"

#define EDITOR_MARKER_FIELDS(F)              \
  F(std::optional<double>, line_image_width) \
  F(std::optional<double>, image_width)      \
  F(std::optional<int>, tower_id)            \
  F(std::optional<int>, rally_point_id)
struct EditorMarker {
  EDITOR_MARKER_FIELDS(VH_MEMBER)
  VH_REFLECTED(EditorMarker)
};
