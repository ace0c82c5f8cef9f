// The teleport modifiers: how often one target may be sent back, how long it is held, and the
// effects and delays at both ends of the jump.
// A component of the entity's set: e.get<TeleportMod>(), or "teleport_mod" by name.
#pragma once

#include <optional>
#include <string>

#include "all/components/types.h"

// How far along the path: a fixed offset (another for bosses), or a random one between the
// bounds, each raised by the level times the increment; or onto the next path.
#define TELEPORT_MOD_FIELDS(F)             \
  F(std::optional<int>, max_times_applied) \
  F(std::optional<double>, hold_time)      \
  F(std::optional<double>, delay_start)    \
  F(std::optional<double>, delay_end)      \
  F(std::optional<std::string>, fx_start)  \
  F(std::optional<std::string>, fx_end)    \
  F(std::optional<int>, nodes_offset)      \
  F(std::optional<int>, boss_nodes_offset) \
  F(std::optional<int>, nodes_offset_min)  \
  F(std::optional<int>, nodes_offset_max)  \
  F(std::optional<int>, nodes_offset_inc)  \
  F(bool, jump_connection, false)
struct TeleportMod {
  TELEPORT_MOD_FIELDS(VH_MEMBER)
  VH_REFLECTED(TeleportMod)
};
