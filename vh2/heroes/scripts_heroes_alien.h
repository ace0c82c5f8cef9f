// The alien's own fields, beside his scripts (vh2/heroes/scripts_heroes_alien.cpp).
#pragma once

#include <string>
#include <vector>

#include "all/components/all.h"

class EntityDb;

// On the hero: the abduction's budget (most enemies, their hit points together; the trigger's
// own are free at skill level 3), the reach of its group around the trigger and the templates
// it never takes.
#define ALIEN_FIELDS(F)        \
  F(int, total_targets, 1)     \
  F(double, total_hp, 0)       \
  F(bool, any_trigger, false)  \
  F(double, attack_radius, 33) \
  F(std::vector<std::string>, invalid_templates)
struct Alien {
  ALIEN_FIELDS(VH_MEMBER)
  VH_REFLECTED(Alien)
};

// On the glaive: its chance of each bounce after the first and how far it looks for the next.
// On the drone: how long it burns, how far it jumps, how often it changes target at most, and
// the enemies it takes. On the ship: the enemies it carries away.
#define ALIEN_GEAR_FIELDS(F)                 \
  F(double, bounce_chance, 0)                \
  F(double, bounce_range, 150)               \
  F(double, duration, 1)                     \
  F(double, jump_range, 150)                 \
  F(double, switch_targets_every, 31.0 / 30) \
  F(uint32_t, vis_flags, 0)                  \
  F(uint32_t, vis_bans, 0)                   \
  F(std::optional<int>, target_id)           \
  F(int, owner_id, 0)                        \
  F(std::vector<EntityPtr>, targets)
struct AlienGear {
  ALIEN_GEAR_FIELDS(VH_MEMBER)
  VH_REFLECTED(AlienGear)
};

namespace vh2_scripts {
// Registers "alien" and "alien_gear" (at every template load).
void register_alien_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::hero_alien {
// The enemy may be abducted: not of a refused template, and its path valid 10 nodes ahead and
// behind it.
bool can_abduct(const Entity& enemy, const std::vector<std::string>& invalid_templates);
}  // namespace scripts::hero_alien
