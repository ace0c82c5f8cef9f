// The stage data source of a data-driven stage: the records of its stage data file as the design
// gives them, and its build sites and wave flags, which the stage tool places from the stage's
// paths. A source is a table-literal record:
//   { terrain_style = TERRAIN_STYLE_DESERT,            -- of every build site
//     holders = {
//       -- a site the design places: as it stands
//       { id = "1", pos = v(621, 387), rally_pos = v(710, 404) },
//       -- a site the design leaves open: beside a path, as a holders source places it
//       --   (all/editor/holders_source.h)
//       { id = "2", beside = { path = 1, node = 120, side = "left", distance = 70 } },
//     },
//     -- one flag per path, ids 1 to the number of paths: at the first node of the path's centre
//     -- line on the field, turned back along the path, 240 long, unless the flag says
//     wave_flags = { { path = 1 }, { path = 2, pos = v(562, 128), r = -math.pi / 2, len = 2 } },
//     data = { level_terrain_type = 4, ..., entities_list = { ... }, level_mode_overrides = { ... }
//     } }
// The data file's text is `data` with the sites ("tower_holder" records with the holder id, the
// navigation mesh id, the terrain style and the rally point) and the flags ("editor_wave_flag"
// records) added to its entity list, written as the level editor writes it
// (level_utils::data_text).
#pragma once

#include <optional>
#include <string>

#include "all/grid_db.h"
#include "all/path_db.h"
#include "lib/zcore/value.h"

namespace data_source {

// The stage data file's text, or nothing with the reason: a malformed source, a site that
// cannot be placed, flags that do not number the paths, a navigation mesh naming a site the
// source does not place (or a site it leaves out).
std::optional<std::string> data_file_text(const zcore::Value& source, const PathDb& paths,
                                          const GridDb& grid, std::string* error);

}  // namespace data_source
