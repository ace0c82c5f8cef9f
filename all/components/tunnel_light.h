// The light over a tunnel's mouth: the tunnels it watches, by id or by the names the stage
// gave them.
// A component of the entity's set: e.get<TunnelLight>(), or "tunnel_light" by name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/types.h"

#define TUNNEL_LIGHT_FIELDS(F)   \
  F(std::vector<int>, track_ids) \
  F(std::optional<std::vector<std::string>>, track_names)
struct TunnelLight {
  TUNNEL_LIGHT_FIELDS(VH_MEMBER)
  VH_REFLECTED(TunnelLight)
};
