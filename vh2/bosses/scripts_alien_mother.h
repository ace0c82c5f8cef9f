// The second endless stage's boss, the alien mother: a scripted decal that, once the groups
// run, casts its four powers by the endless wave data's boss record (an acid spit at a soldier
// that leaves a poison pool, a screech that speeds up and strengthens her brood, an egg from
// which a reaper enters a path, and clutches of breeder eggs at fixed places). The updates are
// coroutines resumed once per tick (tick time).
#pragma once

#include <vector>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// The boss's own settings: the paths an egg's reaper may enter, and the clutch sites, each a
// path (`site_paths`) and three points, one per sub-path (`site_points`, three a site, in
// order). "alien_mother" by name.
#define ALIEN_MOTHER_FIELDS(F)       \
  F(std::vector<int>, egg_pis, 2, 3) \
  F(std::vector<int>, site_paths)    \
  F(std::vector<Point>, site_points)
struct AlienMother {
  ALIEN_MOTHER_FIELDS(VH_MEMBER)
  VH_REFLECTED(AlienMother)
};

// The screech's factors on its enemy, and the pool's bubbles' duration. "alien_power" by name.
#define ALIEN_POWER_FIELDS(F) \
  F(double, speed_factor, 1)  \
  F(double, damage_factor, 1) \
  F(double, duration, 0)      \
  F(std::vector<Point>, random_offsets)
struct AlienPower {
  ALIEN_POWER_FIELDS(VH_MEMBER)
  VH_REFLECTED(AlienPower)
};

namespace vh2_scripts {
void register_alien_mother_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::eb_alien {
// Waits for the first group; then takes a fresh boss record at every new group and casts a
// series each time the cooldown has run out.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
// One power of a series at its level: 1 the spit, 2 the screech, 3 the egg, 4 the clutch. False
// when it found nothing to cast on (no soldier to spit at, no brood to screech at).
zcore::Co<bool> cast(Store* store, Entity* self, int power, int level, zcore::Value powers_config,
                     zcore::Value powers_config_dif);
}  // namespace scripts::eb_alien

namespace scripts::alien_spit_aura {
// The pool takes its duration and radius from the current group's record (refused, with an
// error line, without one) and starts its bubbles.
bool insert(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::alien_spit_aura

namespace scripts::alien_spit_aura_bubbles {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::alien_spit_aura_bubbles

namespace scripts::mod_alien_spit {
// The poison's damage, interval and duration come from the current group's record (refused,
// with an error line, without one); a tick never takes the last hit point.
bool insert(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::mod_alien_spit

namespace scripts::alien_breeder_spawner {
// Hatches `spawner.count` breeders onto its path and sub-path, then goes.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::alien_breeder_spawner

namespace scripts::mod_alien_screech {
// Multiplies its enemy's top speed and damage factor, and divides them out at its end; a second
// screech only restarts the first's clock.
bool insert(Entity* self, Store* store, MainScript* script);
bool remove(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::mod_alien_screech
