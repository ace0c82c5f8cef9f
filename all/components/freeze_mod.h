// The freeze modifiers: the frozen copy they leave, and per flying or target template name the
// offset and animation suffix of the ice, with the animations played at start and end.
// A component of the entity's set: e.get<FreezeMod>(), or "freeze_mod" by name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/components/types.h"

using PointsByName = std::map<std::string, Point>;
using TextsByName = std::map<std::string, std::string>;

#define FREEZE_MOD_FIELDS(F)                       \
  F(std::optional<std::string>, freeze_decal_name) \
  F(std::optional<PointsByName>, custom_offsets)   \
  F(std::optional<TextsByName>, custom_suffixes)   \
  F(std::optional<std::vector<std::string>>, custom_animations)
struct FreezeMod {
  FREEZE_MOD_FIELDS(VH_MEMBER)
  VH_REFLECTED(FreezeMod)
};
