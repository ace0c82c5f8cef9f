// script_utils: the hold that stands in for a unit's own bans for a span (the other holds, in
// script_utils.h, add theirs to them).
#pragma once

#include <cstdint>
#include <string_view>

#include "all/entity.h"

namespace script_utils {

// Like hold_push, but for its span the hold's bans replace the unit's own (the other holds still
// add theirs); popping it with hold_pop brings the own bans back, unless another replacing hold
// remains. An invisibility that ends during a teleport and a teleport that ends during an
// invisibility both leave the unit with exactly what the spans still running give it.
void hold_push_replacing(Entity* e, std::string_view source, uint32_t bans);

}  // namespace script_utils
