// The holders source of a stage: its build sites, entrances and exits, from which the stage
// tool writes the stage's locations file. A source is a table-literal record:
//   { comment = "Locations of stage 01.",            -- the file's first line
//     style = "desert", type = "default",            -- of every holder that names none
//     holders = {
//       -- a holder the design places: copied as it stands (stored values)
//       { id = "4", pos = v(621, 387), rally_pos = v(710, 404) },
//       -- a holder the design leaves open: placed beside a path by the tool
//       { id = "16", beside = { path = 1, node = 120, side = "left", distance = 70 } },
//     },
//     entrances = { { pos = v(971, 375), r = 0 }, { pos = v(41, 186), r = -3.14, len = 310 } },
//     exits = { { id = "defend_1", pos = v(123, 402) } } }
// An open holder stands `distance` px from the centre line of `path` at its node `node`, on the
// given side of the walking direction ("left" or "right"), and must stay clear of every path's
// corridor and 60 px from every other holder. Its rally point is the centre-line node unless
// `rally_pos` gives one (a point where the holder stands), or v(0, 0) for a site where the stage
// never puts a barracks (written as it stands); a rally point off walkable ground is moved to the
// nearest walkable cell of the grid. Both are rounded to whole pixels and stored 4 below where
// they stand, as every holder of a locations file is.
#pragma once

#include <optional>
#include <string>

#include "all/grid_db.h"
#include "all/path_db.h"
#include "lib/zcore/value.h"

namespace holders_source {

// Places an open holder beside its path (`beside` and `rally_pos` of a holder of the source, the
// holder's id for the messages): where it stands and where its rally point stands, rounded,
// or false with the reason. The stage data source places its build sites the same way.
bool place_beside(const zcore::Value& beside, const zcore::Value& rally, const PathDb& paths,
                  const GridDb& grid, const std::string& id, zcore::Point* pos,
                  zcore::Point* rally_pos, std::string* error);

// The text of the stage's locations file, or nothing (with the reason) when the source is
// malformed or an open holder cannot be placed.
std::optional<std::string> locations_file_text(const zcore::Value& source, const PathDb& paths,
                                               const GridDb& grid, std::string* error);

}  // namespace holders_source
