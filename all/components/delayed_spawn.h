// A placeholder that inserts a prepared entity after a delay: the template it makes, the wait,
// and the entity made at its own insertion.
// A component of the entity's set: e.get<DelayedSpawn>(), or "delayed_spawn" by name.
#pragma once

#include <string>

#include "all/components/fwd.h"
#include "all/components/types.h"

#define DELAYED_SPAWN_FIELDS(F) \
  F(std::string, entity)        \
  F(double, delay, 0)           \
  F(EntityPtr, payload)
struct DelayedSpawn {
  DELAYED_SPAWN_FIELDS(VH_MEMBER)
  VH_REFLECTED(DelayedSpawn)
};
