// Set pieces of a stage (bosses, hazards, controllers): the step their script has reached
// (absent until it writes one).
// A component of the entity's set: e.get<SetPiece>(), or "set_piece" by name.
#pragma once

#include "all/components/types.h"

#define SET_PIECE_FIELDS(F) F(zcore::Value, phase)
struct SetPiece {
  SET_PIECE_FIELDS(VH_MEMBER)
  VH_REFLECTED(SetPiece)
};
