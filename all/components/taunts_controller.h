// The taunt sequencer: the stage data file it reads its sequence from, and that sequence (per
// game mode, per wave number, the groups of taunts to show).
// A component of the entity's set: e.get<TauntsController>(), or "taunts_controller" by name.
#pragma once

#include <optional>
#include <string>

#include "all/components/types.h"
#include "lib/zcore/value.h"

#define TAUNTS_CONTROLLER_FIELDS(F)        \
  F(std::optional<std::string>, load_file) \
  F(zcore::Value, sequence)
struct TauntsController {
  TAUNTS_CONTROLLER_FIELDS(VH_MEMBER)
  VH_REFLECTED(TauntsController)
};
