// The dracolich's own fields, beside its scripts (vh2/heroes/scripts_heroes_dracolich.cpp).
#pragma once

#include <optional>
#include <string>

#include "all/components/all.h"

class EntityDb;

// On the hero: the golem's enemy search reaches this many times the golem slot's max_range; a
// skill that finds nothing looks again after `retry`; the plague leaves from `spawn_offset`
// (mirrored when facing left) toward enemies range_nodes_min..range_nodes_max path nodes on;
// after the nova the hero stays vanished for `respawn_delay` and re-forms with
// `respawn_sound`.
#define DRACOLICH_FIELDS(F)                                  \
  F(double, golem_search_factor, 1.5)                        \
  F(double, retry, 0.4)                                      \
  F(Point, spawn_offset, 43, 81)                             \
  F(int, range_nodes_min, 10)                                \
  F(int, range_nodes_max, 50)                                \
  F(double, respawn_delay, 1)                                \
  F(std::string, respawn_sound, "HeroDracolichRespawn")
struct DracolichHero {
  DRACOLICH_FIELDS(VH_MEMBER)
  VH_REFLECTED(DracolichHero)
};

// On a spine and a plague spirit: how long after its insertion it shows; a spine strikes
// `hit_time` after it shows and stands `duration`; a spirit's life is shortened by up to
// `duration_var` and its speed raised by up to `max_speed_var`.
#define DRACOLICH_SPAWN_FIELDS(F) \
  F(double, delay, 0)             \
  F(double, hit_time, 0)          \
  F(double, duration, 0)          \
  F(double, duration_var, 0)      \
  F(double, max_speed_var, 0)
struct DracolichSpawn {
  DRACOLICH_SPAWN_FIELDS(VH_MEMBER)
  VH_REFLECTED(DracolichSpawn)
};

// On the disease: once `spread_active`, an enemy that dies of anything but being eaten passes
// it to every enemy within `spread_radius`, each hurt by `spread_damage`, with `spread_fx` where
// it died.
#define DRACOLICH_DISEASE_FIELDS(F)   \
  F(std::optional<int>, xp_dest_id)   \
  F(bool, spread_active, false)       \
  F(double, spread_radius, 60)        \
  F(double, spread_damage, 0)         \
  F(std::string, spread_fx, "fx_dracolich_disease_explosion")
struct DracolichDisease {
  DRACOLICH_DISEASE_FIELDS(VH_MEMBER)
  VH_REFLECTED(DracolichDisease)
};

namespace vh2_scripts {
// Registers "dracolich", "dracolich_spawn" and "dracolich_disease" (at every template load).
void register_dracolich_components(EntityDb& db);
}  // namespace vh2_scripts
