// A barrack soldier's state between its insertion and its first pass: the bans it had, put
// back when its update starts (it enters untargetable).
// A component of the entity's set: e.get<BarrackSoldier>(), or "barrack_soldier" by name.
#pragma once

#include <cstdint>
#include <optional>

#include "all/components/types.h"

#define BARRACK_SOLDIER_FIELDS(F) F(std::optional<uint32_t>, _bans)
struct BarrackSoldier {
  BARRACK_SOLDIER_FIELDS(VH_MEMBER)
  VH_REFLECTED(BarrackSoldier)
};
