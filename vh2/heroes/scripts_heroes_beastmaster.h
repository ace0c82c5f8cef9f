// The beastmaster's own fields, beside his scripts (vh2/heroes/scripts_heroes_beastmaster.cpp):
// his pack, his falcon, his rhinos' run and what each pet knows of its master.
#pragma once

#include <string>
#include <vector>

#include "all/components/all.h"

class EntityDb;

// On the hero: the boars he summoned that still live, his falcons, how many falcons he keeps
// (1 once the falconer is learned) and of which template, the most boars alive at once (the
// summoning's `max`) and the reach of the stampede in path nodes upstream.
#define BEAST_PACK_FIELDS(F)         \
  F(std::vector<EntityPtr>, boars)   \
  F(std::vector<EntityPtr>, falcons) \
  F(int, falcons_max, 0)             \
  F(std::string, falcons_name)       \
  F(int, boars_max, 0)               \
  F(int, range_nodes_min, 0)         \
  F(int, range_nodes_max, 0)
struct BeastPack {
  BEAST_PACK_FIELDS(VH_MEMBER)
  VH_REFLECTED(BeastPack)
};

// On a boar or a falcon: its master (by id, so that no pet keeps him alive), and for the falcon
// the hit points its stats show, its flight height and climbing speed, and its dive.
#define BEAST_PET_FIELDS(F)   \
  F(int, owner_id, 0)         \
  F(double, fake_hp, 0)       \
  F(double, flight_height, 0) \
  F(double, flight_speed, 0)  \
  F(Attack, custom_attack)
struct BeastPet {
  BEAST_PET_FIELDS(VH_MEMBER)
  VH_REFLECTED(BeastPet)
};

// On a rhino: how long it runs at full sight, its trampling (an area attack with a chance of
// its stun modifier), the enemies it has hit (each once), and when its run began.
#define RHINO_RUN_FIELDS(F)        \
  F(double, duration, 0)           \
  F(Attack, attack)                \
  F(double, mod_chance, 0)         \
  F(std::vector<int>, enemies_hit) \
  F(std::optional<double>, start_ts)
struct RhinoRun {
  RHINO_RUN_FIELDS(VH_MEMBER)
  VH_REFLECTED(RhinoRun)
};

namespace vh2_scripts {
// Registers "beast_pack", "beast_pet" and "rhino_run" (at every template load, before the
// templates that use them).
void register_beastmaster_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::hero_beastmaster {
// Up to `count` places for boars around the point, on the nearest valid centre-line node's
// path at node offsets -4, -6, -8, 4, 6, 8 on the sub-paths 2, 3, 1 in turn, land only; none
// when fewer than `count` are found.
std::vector<Point> distribute_boars(Point at, int count);
}  // namespace scripts::hero_beastmaster
