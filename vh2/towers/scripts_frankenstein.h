// The mad doctor's tower of the first halloween stage, which the stage places ready-made on a
// holder: it costs nothing, fires a lightning ray that jumps from enemy to enemy and sells two
// powers in its menu, "lightning" (more damage, more jumps) and "frankie" (the doctor's creature,
// a blocking soldier that comes back 12 s after each death).
//   "scripts.tower_frankenstein.*"   the tower: its shots, its creature and its rally point;
//   "scripts.ray_frankenstein.*"     one jump of the ray, drawn from its source to its target;
//   "scripts.fx_frankenstein_pound.insert"  the cracks round the creature's pound.
// Every update is a coroutine resumed once per tick (tick time).
#pragma once

#include <string>
#include <vector>

#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// One jump of the ray: the jumps left (none yet: a first ray takes them from `bounces_lvl` by
// the lightning level, 0 to 3), where and how the next target is looked for, the damage factor
// of this jump and its step, the wait before the next jump, the ids the chain has struck and the
// creature's healing. "frankenstein_ray" by name.
#define FRANKENSTEIN_RAY_FIELDS(F)           \
  F(std::optional<int>, bounces)             \
  F(std::vector<int>, bounces_lvl)           \
  F(double, bounce_range, 90)                \
  F(uint32_t, bounce_vis_flags, 0)           \
  F(uint32_t, bounce_vis_bans, 0)            \
  F(double, bounce_damage_factor, 1)         \
  F(double, bounce_damage_factor_inc, -0.25) \
  F(double, bounce_damage_factor_min, 0.5)   \
  F(double, bounce_delay, 0)                 \
  F(std::vector<int>, seen_targets)          \
  F(double, frankie_heal_hp, 10)
struct FrankensteinRay {
  FRANKENSTEIN_RAY_FIELDS(VH_MEMBER)
  VH_REFLECTED(FrankensteinRay)
};

// The creature's stats by level (1 to 3): armour, its blow's cooldown and damage, its sprite
// prefix. "frankenstein_levels" by name.
#define FRANKENSTEIN_LEVELS_FIELDS(F)     \
  F(std::vector<double>, armor_lvls)      \
  F(std::vector<double>, cooldown_lvls)   \
  F(std::vector<double>, damage_min_lvls) \
  F(std::vector<double>, damage_max_lvls) \
  F(std::vector<std::string>, prefix_lvls)
struct FrankensteinLevels {
  FRANKENSTEIN_LEVELS_FIELDS(VH_MEMBER)
  VH_REFLECTED(FrankensteinLevels)
};

namespace vh2_scripts {
// Registers the components above (at every template load: a repeat is no change).
void register_frankenstein_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::tower_frankenstein {
// The ray's damage at the tower's lightning level (from the ray's modifier template) with the
// tower's damage factor, its range and cooldown.
Stats get_info(const Entity* e);
bool insert(Entity* self, Store* store, MainScript* script);
// Gives the creature the stats of `level` (1 to 3); from level 3 it pounds the ground.
void level_setup(Entity* creature, int level);
// The shot's target: the foremost enemy in range, predicted; failing that the living creature
// when an enemy stands within the ray's jump reach of it; else none.
EntityPtr choose_target(const Store* store, Entity* self);
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_frankenstein

namespace scripts::ray_frankenstein {
// The next jump's damage factor: one step down, never below the floor.
double next_factor(const FrankensteinRay& r);
// Refuses a ray whose target has left the battle.
bool insert(Entity* self, Store* store, MainScript* script);
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::ray_frankenstein

namespace scripts::fx_frankenstein_pound {
// Lays out the five cracks' tweens round the blow and accepts.
bool insert(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::fx_frankenstein_pound
