// The crab's own fields, beside its scripts (vh2/heroes/scripts_heroes_crab.cpp).
#pragma once

#include <string>

#include "all/components/all.h"
#include "all/store.h"

class EntityDb;

// On the crab. The burrow: a rally point farther than `burrow_min_distance` is reached under
// land and water, `burrow_extra_speed` faster, with the underground health bar, hit and
// modifier offsets. The shield: a blow that would leave him below `invuln_trigger_factor` of his
// maximum raises `invuln_aura` on his next free pass (by chance, `invuln_cooldown` after the
// last one, never for the excluded damage types). The pincer strikes a strip `pincer_size` on
// one side.
#define CRAB_FIELDS(F)                                                              \
  F(bool, burrow_disabled, true)                                                    \
  F(double, burrow_extra_speed, 0)                                                  \
  F(double, burrow_min_distance, 100)                                               \
  F(Point, burrow_health_bar_offset, 0, 30)                                         \
  F(Point, burrow_hit_offset, 0, -13)                                               \
  F(Point, burrow_mod_offset, 0, -7)                                                \
  F(bool, invuln_disabled, true)                                                    \
  F(double, invuln_chance, 0)                                                       \
  F(double, invuln_trigger_factor, 0.4)                                             \
  F(double, invuln_cooldown, 4)                                                     \
  F(uint32_t, invuln_exclude_damage_types,                                          \
    DAMAGE_INSTAKILL | DAMAGE_DISINTEGRATE | DAMAGE_DISINTEGRATE_BOSS | DAMAGE_EAT) \
  F(std::string, invuln_aura, "aura_crab_invuln")                                   \
  F(std::string, invuln_animation, "invuln")                                        \
  F(std::string, invuln_sound, "HeroCrabShield")                                    \
  F(double, invuln_ts, 0)                                                           \
  F(bool, invuln_pending, false)                                                    \
  F(Point, pincer_size, 120, 25)                                                    \
  F(double, pincer_retry, 4.0 / 30)
struct CrabHero {
  CRAB_FIELDS(VH_MEMBER)
  VH_REFLECTED(CrabHero)
};

namespace vh2_scripts {
// Registers "crab" (at every template load).
void register_crab_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::hero_crab {
// The shield's trigger, the health system's hook for each blow about to land on him: false
// drops the blow (a shield is then pending).
bool on_damage(Entity* self, Store* store, Entity* damage);
// The holds of the burrow and of the shield: each span pushes and pops its own.
inline constexpr std::string_view BURROW_HOLD = "crab_burrow";
inline constexpr std::string_view SHIELD_HOLD = "crab_invuln";
}  // namespace scripts::hero_crab
