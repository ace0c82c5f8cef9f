// What keeps a unit untargetable or unharmed for a while, held per source ("unit_holds" by
// name): each span that shields the unit (a rally walk, a teleport, a flight, a strike) pushes a
// hold of its own and pops only that one, so spans that overlap never put back a value saved
// inside another. While any hold is on, the unit's own bans, immunity and ignore flag are those
// it had at the first push; the effective ones are those joined with every hold's. The
// component goes when the last hold is popped. A hold that `replaces_own` (an invisibility)
// stands in for the own bans for its span instead of adding to them. A component of the
// entity's set: e.get<UnitHolds>(); script_utils::hold_push, hold_push_replacing and hold_pop
// keep it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "all/components/types.h"

#define UNIT_HOLD_FIELDS(F)     \
  F(uint32_t, bans, 0)          \
  F(uint32_t, immune_to, 0)     \
  F(bool, ignore_damage, false) \
  F(bool, replaces_own, false)
struct UnitHold {
  UNIT_HOLD_FIELDS(VH_MEMBER)
  VH_REFLECTED(UnitHold)
};

using UnitHoldMap = std::map<std::string, UnitHold>;
#define UNIT_HOLDS_FIELDS(F)        \
  F(uint32_t, own_bans, 0)          \
  F(uint32_t, own_immune_to, 0)     \
  F(bool, own_ignore_damage, false) \
  F(UnitHoldMap, holds)
struct UnitHolds {
  UNIT_HOLDS_FIELDS(VH_MEMBER)
  VH_REFLECTED(UnitHolds)
};
