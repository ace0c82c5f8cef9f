// The selection markers a marker controller keeps under its units, dropped one by one as the
// units leave, die or become unselectable.
// A component of the entity's set: e.get<MarkerController>(), or "marker_controller" by name.
#pragma once

#include <vector>

#include "all/components/fwd.h"
#include "all/components/types.h"

#define MARKER_CONTROLLER_FIELDS(F) F(std::vector<EntityPtr>, markers)
struct MarkerController {
  MARKER_CONTROLLER_FIELDS(VH_MEMBER)
  VH_REFLECTED(MarkerController)
};
