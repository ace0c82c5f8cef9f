// What the bosses' template files share.
#pragma once

#include "all/templates_parts.h"

namespace vh2_templates {

// A boss's speech box: its board (sprite 1) and its text (sprite 2) at z Z_BULLETS, both
// pulsing in scale, removed after its timed duration (whoever shows it sets it).
EntityPtr shoutbox(templates::File& f, const char* name, const char* board_image, Point text_offset,
                   Point text_size);

}  // namespace vh2_templates
