// Van Helsing's own fields, beside his scripts (vh2/heroes/scripts_heroes_van_helsing.cpp).
#pragma once

#include <optional>
#include <string>

#include "all/components/all.h"

class EntityDb;

// On the hero: the silver bullet's choice (the basic shot's mean damage, the factor below which
// an enemy is worth it, the factor of werewolves, how near its defend point an enemy counts as
// pressing), the multishoot's grouping, the crosshair, his beacon, and the ghost span's saved
// flags.
#define VAN_HELSING_FIELDS(F)          \
  F(double, avg_dmg, 0)                \
  F(double, filter_damage_factor, 2)   \
  F(double, werewolf_damage_factor, 2) \
  F(int, nodes_to_defend, 20)          \
  F(double, search_range, 75)          \
  F(int, search_min_count, 2)          \
  F(std::string, crosshair_name)       \
  F(double, crosshair_time, 0)         \
  F(std::optional<int>, beacon_id)     \
  F(bool, ghost, false)                \
  F(std::optional<uint32_t>, saved_flags)
struct VanHelsing {
  VAN_HELSING_FIELDS(VH_MEMBER)
  VH_REFLECTED(VanHelsing)
};

// On the relic's modifier: how much of the armour it takes.
#define VAN_HELSING_RELIC_FIELDS(F) F(double, armor_reduce_factor, 0)
struct VanHelsingRelic {
  VAN_HELSING_RELIC_FIELDS(VH_MEMBER)
  VH_REFLECTED(VanHelsingRelic)
};

namespace vh2_scripts {
// Registers "van_helsing" and "van_helsing_relic" (at every template load).
void register_van_helsing_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::hero_van_helsing {
// The relic may take the target: it has armour or magic armour to lose.
bool can_relic(const Entity* target);
}  // namespace scripts::hero_van_helsing
