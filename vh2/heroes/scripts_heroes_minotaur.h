// The minotaur's own fields, beside his scripts (vh2/heroes/scripts_heroes_minotaur.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "all/components/types.h"
#include "constants.h"

class EntityDb;

// On the minotaur, the bull rush: a target needs more than `nodes_limit` nodes to its goal; he
// runs `speed_factor` times his speed, and the enemies within `stun_range` of him that pass the
// stun filters take the run damage and the stun once each rush.
#define MINOTAUR_RUSH_FIELDS(F)                                                         \
  F(int, nodes_limit, 20)                                                               \
  F(double, speed_factor, 4)                                                            \
  F(double, stun_range, 50)                                                             \
  F(uint32_t, stun_vis_flags, F_RANGED | F_STUN)                                        \
  F(uint32_t, stun_vis_bans, F_FLYING | F_CLIFF | F_WATER | F_FRIEND | F_BOSS | F_HERO) \
  F(double, run_damage_min, 0)                                                          \
  F(double, run_damage_max, 0)
struct MinotaurRush {
  MINOTAUR_RUSH_FIELDS(VH_MEMBER)
  VH_REFLECTED(MinotaurRush)
};

// On the minotaur, the Daedalus maze: the destination node is his nearest one moved by
// `node_offset` nodes, at least `nodes_limit` nodes before the defend point, on no cell of
// `invalid_terrains`.
#define MINOTAUR_MAZE_FIELDS(F) \
  F(int, node_offset, -5)       \
  F(int, nodes_limit, 10)       \
  F(int, invalid_terrains, TERRAIN_WATER | TERRAIN_CLIFF | TERRAIN_NOWALK)
struct MinotaurMaze {
  MINOTAUR_MAZE_FIELDS(VH_MEMBER)
  VH_REFLECTED(MinotaurMaze)
};

// On the minotaur, the roar of fury: the tower templates it never buffs and its scream effect.
#define MINOTAUR_ROAR_FIELDS(F)                   \
  F(std::vector<std::string>, excluded_templates) \
  F(std::string, shoot_fx, "fx_minotaur_roarofury_scream")
struct MinotaurRoar {
  MINOTAUR_ROAR_FIELDS(VH_MEMBER)
  VH_REFLECTED(MinotaurRoar)
};

// On the maze modifier: the node its enemy is moved to (path, sub-path, node; 1-based).
#define MINOTAUR_MAZE_DEST_FIELDS(F) \
  F(int, dest_pi, 1)                 \
  F(int, dest_spi, 1)                \
  F(int, dest_ni, 1)
struct MinotaurMazeDest {
  MINOTAUR_MAZE_DEST_FIELDS(VH_MEMBER)
  VH_REFLECTED(MinotaurMazeDest)
};

namespace vh2_scripts {
// Registers "minotaur_rush", "minotaur_maze", "minotaur_roar" and "minotaur_maze_dest" (at every
// template load).
void register_minotaur_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::mod_minotaur_daedalus {
// The hold that keeps a maze's enemy untargetable and out of harm while it is moved.
inline constexpr std::string_view MAZE_HOLD = "minotaur_maze";
}  // namespace scripts::mod_minotaur_daedalus
