// The settings and state of the mage line's advanced towers that no shared component holds:
// the archmage's hovering bolts ("archmage"), the whirlwind's reach ("twister"), the
// necromancer's raising limits ("necromancer_aura") and the death rider's bonus
// ("death_rider_mod").
#pragma once

#include <string>
#include <vector>

#include "all/components/types.h"
#include "all/entity_db.h"
#include "constants.h"

#define ARCHMAGE_FIELDS(F)                                                         \
  /* the bolt attack: bolts kept hovering while no enemy is in range, where */     \
  /* they hover (from the tower's position), and the blast a new bolt may carry */ \
  F(int, max_stored_bullets, 3)                                                    \
  F(std::vector<Point>, storage_offsets)                                           \
  F(double, payload_chance, 0.35)                                                  \
  F(std::string, payload_bullet, "bolt_blast")                                     \
  /* the twister attack skips enemies this near either end of their path */        \
  F(int, nodes_limit, 30)                                                          \
  /* ids of the bolts hovering beside the tower, in the order they were made */    \
  F(std::vector<int>, stored_bullets)                                              \
  /* the last facing angle (y up, in [0, 2 pi)); facing down at first */           \
  F(double, last_t_angle, 3 * M_PI / 2)
struct Archmage {
  ARCHMAGE_FIELDS(VH_MEMBER)
  VH_REFLECTED(Archmage)
};

#define TWISTER_FIELDS(F)                                                \
  /* carried at once: enemies_max + enemies_inc x level */               \
  F(int, enemies_max, 4)                                                 \
  F(int, enemies_inc, 1)                                                 \
  /* path nodes walked back: nodes + nodes_inc x level, in steps of 5 */ \
  F(int, nodes, 15)                                                      \
  F(int, nodes_inc, 5)                                                   \
  /* it stops this many nodes after the path's start */                  \
  F(int, nodes_limit, 15)                                                \
  F(double, pickup_range, 25.6)                                          \
  /* an enemy is picked up at most this many times in its life */        \
  F(int, max_times_applied, 3)
struct Twister {
  TWISTER_FIELDS(VH_MEMBER)
  VH_REFLECTED(Twister)
};

#define NECROMANCER_AURA_FIELDS(F)                          \
  /* a corpse of more maximum hit points gives a knight */  \
  F(double, min_health_for_knight, 500)                     \
  /* the battle-wide count of skeletons, bodies included */ \
  F(std::string, count_group_name, "skeletons")             \
  F(std::string, count_group_type, COUNT_GROUP_CONCURRENT)  \
  F(int, count_group_max, 30)                               \
  /* living skeletons of one tower */                       \
  F(int, max_skeletons_tower, 8)
struct NecromancerAura {
  NECROMANCER_AURA_FIELDS(VH_MEMBER)
  VH_REFLECTED(NecromancerAura)
};

#define DEATH_RIDER_MOD_FIELDS(F) \
  F(double, extra_armor, 0.3)     \
  F(double, inflicted_damage_factor, 1.5)
struct DeathRiderMod {
  DEATH_RIDER_MOD_FIELDS(VH_MEMBER)
  VH_REFLECTED(DeathRiderMod)
};

namespace vh2_towers {
// Registers the kinds above and their defaults in `db` (again at every load: no change).
void register_mage_components(EntityDb& db);
}  // namespace vh2_towers
