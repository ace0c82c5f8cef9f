// The genie that ends the desert campaign, and the sealed door it steps out of:
//   "scripts.eb_efreeti.get_info"          its stats (500-800 damage, whatever it holds);
//   "scripts.eb_efreeti.insert"            puts it on its path node, heading for the next one;
//   "scripts.eb_efreeti.update"            its entrance, its walk with its powers, its death;
//   "scripts.decal_efreeti_door.update"    the door's eyes and its crumbling.
// Both updates are coroutines resumed once per tick (tick time). The stage and these two hand
// the scene back and forth through `phase` (all/components/stage_phase.h): the stage writes
// "eyes" and "destruction" on the door, the door answers "show_boss" and "finished"; the boss
// writes "spawn", "loop" and "dead" on itself.
#pragma once

#include <vector>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// A stone that flies off the crumbling door: where (absolute), how big, mirrored or not.
#define EFREETI_DOOR_STONE_FIELDS(F) \
  F(Point, pos)                      \
  F(double, scale, 1)                \
  F(bool, flip, false)
struct EfreetiDoorStone {
  EFREETI_DOOR_STONE_FIELDS(VH_MEMBER)
  VH_REFLECTED(EfreetiDoorStone)
};

using EfreetiDoorStones = std::vector<EfreetiDoorStone>;
using EfreetiDoorSmokes = std::vector<Point>;
// The door's crumbling ("efreeti_door" by name): its smoke puffs and stones, absolute positions.
#define EFREETI_DOOR_FIELDS(F)              \
  F(EfreetiDoorSmokes, smoke_positions)     \
  F(EfreetiDoorStones, stone_positions)
struct EfreetiDoor {
  EFREETI_DOOR_FIELDS(VH_MEMBER)
  VH_REFLECTED(EfreetiDoor)
};

namespace vh2_scripts {
// Registers "efreeti_door" (at every template load, before the templates that use it).
void register_efreeti_components(EntityDb& db);
}  // namespace vh2_scripts

// The door's sprites, numbered as its template lays them out.
namespace efreeti_door {
inline constexpr int FLOOR = 1;
inline constexpr int DOOR = 2;
inline constexpr int BACKGROUND = 3;  // the stage's picture drawn and sorted with the door
inline constexpr int STATUE_LEFT = 4;
inline constexpr int STATUE_RIGHT = 5;
inline constexpr int EYES = 6;
inline constexpr int EYES_EFFECT = 7;
}  // namespace efreeti_door

// The boss's sprites: legs, body (the one its powers and its death are timed by) and belt.
namespace efreeti_boss {
inline constexpr int LEGS = 1;
inline constexpr int BODY = 2;
inline constexpr int BELT = 3;
}  // namespace efreeti_boss

namespace scripts::eb_efreeti {
Stats get_info(const Entity* e);
// Refuses a boss whose path gives no next node (logged at debug level).
bool insert(Entity* self, Store* store, MainScript* script);
// Writes "spawn", fades in for 1.5 s and laughs six times, writes "loop"; then, pass by pass:
// its death, a stun (which puts the next power off by a full cooldown), a power when
// `attacks.cooldown` has passed (sand on towers, turning soldiers, raising small genies), the
// snap of every soldier close by while one blocks it, and a step of its walk.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::eb_efreeti

namespace scripts::decal_efreeti_door {
// On "eyes": the eyes light up, and 1.5 s later "show_boss"; on "destruction": the door and its
// floor crumble, smoke and stones fly, the statues break, and 3 s after the floor's animation
// "finished". Then it waits for "eyes" again.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::decal_efreeti_door
