// Values that some modifiers read besides their `modifier` record: the damage factors a unit
// takes and deals or a tower's range and damage factors (factors_mod), and the lifesteal and
// heal-on-damage amounts (heal_mod).
// Components of the entity's set: e.get<FactorsMod>() ("factors_mod"), e.get<HealMod>()
// ("heal_mod").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/types.h"

#define FACTORS_MOD_FIELDS(F)                       \
  F(std::optional<double>, received_damage_factor)  \
  F(std::optional<double>, inflicted_damage_factor) \
  F(std::optional<double>, range_factor)            \
  /* the range factor's growth per modifier level */ \
  F(std::optional<double>, range_factor_inc)        \
  F(std::optional<double>, damage_factor)
struct FactorsMod {
  FACTORS_MOD_FIELDS(VH_MEMBER)
  VH_REFLECTED(FactorsMod)
};

#define HEAL_MOD_FIELDS(F)          \
  F(std::optional<double>, heal_hp) \
  F(double, heal_factor, 1)         \
  F(std::optional<std::vector<std::string>>, heal_remove_modifiers)
struct HealMod {
  HEAL_MOD_FIELDS(VH_MEMBER)
  VH_REFLECTED(HealMod)
};
