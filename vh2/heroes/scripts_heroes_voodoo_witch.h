// The voodoo witch's own fields, beside her scripts (vh2/heroes/scripts_heroes_voodoo_witch.cpp).
#pragma once

#include <string>
#include <vector>

#include "all/components/all.h"

class EntityDb;

// On the skull aura: the skulls circling her (ids, in the order they rose), how fast the circle
// turns while she stands (radians a second) and its radius.
#define WITCH_SKULL_AURA_FIELDS(F) \
  F(double, rot_speed, 0)          \
  F(double, rot_radius, 40)        \
  F(std::vector<int>, skulls)
struct WitchSkullAura {
  WITCH_SKULL_AURA_FIELDS(VH_MEMBER)
  VH_REFLECTED(WitchSkullAura)
};

// On the skull spawn mark: the most skulls alive at once and the count group that counts them.
#define WITCH_SKULL_SPAWN_FIELDS(F)                       \
  F(int, skull_count, 2)                                  \
  F(std::string, count_group_name, "voodoo_witch_skulls") \
  F(std::string, count_group_type, COUNT_GROUP_CONCURRENT)
struct WitchSkullSpawn {
  WITCH_SKULL_SPAWN_FIELDS(VH_MEMBER)
  VH_REFLECTED(WitchSkullSpawn)
};

// On a skull: the aura it circles and the enemy it rose from, its bolts left, its flight
// (heights above its ground point, px; px/s the drawn height moves; seconds of a bob) and the
// place on the circle the aura gives it every tick.
#define WITCH_SKULL_FIELDS(F)       \
  F(std::optional<int>, owner_id)   \
  F(std::optional<int>, spawner_id) \
  F(int, max_shots, 8)              \
  F(double, min_flight_height, 15)  \
  F(double, max_flight_height, 25)  \
  F(double, flight_speed, 30)       \
  F(double, flight_period, 3)       \
  F(Point, rot_dest)                \
  F(bool, rot_flip, false)
struct WitchSkull {
  WITCH_SKULL_FIELDS(VH_MEMBER)
  VH_REFLECTED(WitchSkull)
};

// A spent skull's dive (death skull): off until the skill is learned.
#define WITCH_SACRIFICE_FIELDS(F)                        \
  F(bool, disabled, true)                                \
  F(double, damage, 0)                                   \
  F(uint32_t, damage_type, DAMAGE_PHYSICAL)              \
  F(double, min_range, 0)                                \
  F(double, max_range, 150)                              \
  F(double, max_v, 480)                                  \
  F(double, max_a, 990)                                  \
  F(double, a_step, 20)                                  \
  F(uint32_t, vis_flags, F_RANGED)                       \
  F(uint32_t, vis_bans, 0)                               \
  F(std::string, xp_from_skill, "deathskull")            \
  F(std::string, sound, "HeroVoodooWitchSacrificeStart") \
  F(std::string, sound_hit, "HeroVoodooWitchSacrificeHit")
struct WitchSacrifice {
  WITCH_SACRIFICE_FIELDS(VH_MEMBER)
  VH_REFLECTED(WitchSacrifice)
};

// On the death aura: the true damage to each enemy inside a cycle and its slow's template.
#define WITCH_DEATH_AURA_FIELDS(F) \
  F(double, damage, 1)             \
  F(std::string, mod_slow, "mod_voodoo_witch_aura_slow")
struct WitchDeathAura {
  WITCH_DEATH_AURA_FIELDS(VH_MEMBER)
  VH_REFLECTED(WitchDeathAura)
};

// On the witch: her voodoo magic's damage and the curse's two modifiers (its mark and its slow).
#define WITCH_MAGIC_FIELDS(F)                      \
  F(double, damage, 0)                             \
  F(std::string, mod_fx, "mod_voodoo_witch_magic") \
  F(std::string, mod_slow, "mod_voodoo_witch_magic_slow")
struct WitchMagic {
  WITCH_MAGIC_FIELDS(VH_MEMBER)
  VH_REFLECTED(WitchMagic)
};

namespace vh2_scripts {
// Registers "witch_skull_aura", "witch_skull_spawn", "witch_skull", "sacrifice",
// "witch_death_aura" and "witch_magic" (at every template load).
void register_voodoo_witch_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::hero_voodoo_witch {
// The skull steering step: moves the skull toward `to` under its force motion's limits at the
// tick length given; true when it arrived (nearer than one step at its top speed).
bool steer(Entity* skull, Point to, double tick_length);
}  // namespace scripts::hero_voodoo_witch
