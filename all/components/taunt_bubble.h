// A taunt bubble: when it came up (with the entity's `duration`, how long it stays).
// A component of the entity's set: e.get<TauntBubble>(), or "taunt_bubble" by name.
#pragma once

#include <optional>

#include "all/components/types.h"

#define TAUNT_BUBBLE_FIELDS(F) F(std::optional<double>, start_ts)
struct TauntBubble {
  TAUNT_BUBBLE_FIELDS(VH_MEMBER)
  VH_REFLECTED(TauntBubble)
};
