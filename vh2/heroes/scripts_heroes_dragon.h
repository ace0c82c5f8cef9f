// The dragon's own fields, beside its scripts (vh2/heroes/scripts_heroes_dragon.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/store.h"
#include "lib/zcore/co.h"

class EntityDb;

// On the hero: per ranged attack (in the list's order) how many path nodes its target must
// stand from either end of its path (0: no limit) and the particle stream it breathes at the
// shot (empty: none), how far from its own path node a target may stand, and the feast's bite
// with its chance of devouring.
#define DRAGON_FIELDS(F)               \
  F(std::vector<int>, nodes_limit)     \
  F(std::vector<std::string>, emit_ps) \
  F(double, node_tolerance, 5)         \
  F(double, fire_min_dx, 65)           \
  F(double, breath_max_dy, 80)         \
  F(double, feast_damage, 0)           \
  F(double, devour_chance, 0)          \
  F(double, feast_flight_time, 0.3)    \
  F(double, feast_retry, 4.0 / 30)
struct DragonHero {
  DRAGON_FIELDS(VH_MEMBER)
  VH_REFLECTED(DragonHero)
};

// On the wildfire barrage's bomb: how many of its explosions it sets off where it lands.
#define DRAGON_BARRAGE_FIELDS(F) F(int, explosions, 4)
struct DragonBarrage {
  DRAGON_BARRAGE_FIELDS(VH_MEMBER)
  VH_REFLECTED(DragonBarrage)
};

// One explosion of the barrage: its path node from the anchor, its side line, the pause after
// it (seconds) and its effect (1 or 2).
struct BarrageSlot {
  int node_offset;
  int side_line;
  double pause;
  int fx;
};
// The barrage's fourteen slots, in the order they go off.
extern const BarrageSlot kBarrageSlots[14];

namespace vh2_scripts {
// Registers "dragon" and "dragon_barrage" (at every template load).
void register_dragon_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::hero_dragon {
// Whether the feast's bite swallows the enemy: never when it bans being eaten; else when the
// roll is below the chance or the bite as predicted against its armour leaves it no life.
bool devours(const Entity& enemy, double bite, double chance, double roll);
// The damage kind a devoured enemy takes: it bursts when it can, else it dies at once.
uint32_t devour_damage_type(const Entity& enemy);
// The ranged attacks of a flier with the "dragon" fields, in their order: each at a random
// enemy on its path node whose predicted point it can reach; true when one fired (the pass
// ends). The dracolich throws its fireballs this way too.
zcore::Co<bool> y_ranged_attacks(Store* store, Entity* self);
}  // namespace scripts::hero_dragon
