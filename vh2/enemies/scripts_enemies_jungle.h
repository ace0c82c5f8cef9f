// The jungle enemies that do more than walk and fight:
//   "scripts.enemy_cannibal.update"       walks, fights, and eats the soldier it killed on land;
//   "scripts.enemy_hunter.insert"         gives each hunter a range of its own;
//   "scripts.enemy_spider_big.update"     lays up to three eggs while nobody blocks it;
//   "scripts.alien_egg.update"            hatches breeders whenever its stage asks it to;
//   "scripts.enemy_alien_breeder.insert" / ".update" / ".get_info"  seizes a soldier's face,
//                                         bites it to death and bursts out of it as a reaper;
//   "scripts.enemy_shaman_necro.update"   raises the recent corpses of jungle warriors.
// The updates are coroutines resumed once per tick (tick time) until the enemy's death or its
// own removal ends them. The components below are the fields these scripts own, in the
// entity's set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// What a cannibal gains from a meal: maximum hit points added while below `max_hp`, and the
// hit points it regains each second while it eats. "cannibalize" by name.
#define CANNIBALIZE_FIELDS(F) \
  F(double, extra_hp, 50)     \
  F(double, hps, 90)          \
  F(double, max_hp, 600)
struct Cannibalize {
  CANNIBALIZE_FIELDS(VH_MEMBER)
  VH_REFLECTED(Cannibalize)
};

// The big spider's eggs (its first timed attack names the egg): the bounds of the one cooldown
// drawn for its life and how many it lays at most. "spider_eggs" by name.
#define SPIDER_EGGS_FIELDS(F) \
  F(double, min_cooldown, 2)  \
  F(double, max_cooldown, 6)  \
  F(int, max_count, 3)
struct SpiderEggs {
  SPIDER_EGGS_FIELDS(VH_MEMBER)
  VH_REFLECTED(SpiderEggs)
};

using TemplateList = std::vector<std::string>;
// The templates whose corpses the necromancer raises (its first timed attack is the cast).
// "raise_dead" by name.
#define RAISE_DEAD_FIELDS(F) F(TemplateList, allowed_templates)
struct RaiseDead {
  RAISE_DEAD_FIELDS(VH_MEMBER)
  VH_REFLECTED(RaiseDead)
};

// What a stage asks of an alien egg: hatch once more (a single pending request), or break for
// good. "alien_egg_requests" by name; both answer at the entity's root.
#define ALIEN_EGG_REQUESTS_FIELDS(F) \
  F(bool, do_spawn, false)           \
  F(bool, do_destroy, false)
struct AlienEggRequests {
  ALIEN_EGG_REQUESTS_FIELDS(VH_MEMBER)
  VH_REFLECTED(AlienEggRequests)
};

using FacehugOffsets = std::map<std::string, Point>;
// The breeder's hold: where it sits on a victim's face by the victim's template
// ("soldier_default" and "hero_default" for the unlisted), and the victims no reaper bursts
// from. "facehug" by name; both answer at the entity's root.
#define FACEHUG_FIELDS(F)            \
  F(FacehugOffsets, facehug_offsets) \
  F(TemplateList, spawn_bans)
struct Facehug {
  FACEHUG_FIELDS(VH_MEMBER)
  VH_REFLECTED(Facehug)
};

namespace vh2_scripts {
// Registers the components above (again at every template load: a repeat is no change).
void register_jungle_components(EntityDb& db);
// A hero by its component or its flags.
bool is_hero(const Entity& unit);
// The hit points a breeder takes with each bite of this victim: its hit points now over 5 for
// a hero, over 2.5 for any other soldier, kept within 1 .. its maximum.
double breeder_bite(const Entity& victim);
}  // namespace vh2_scripts

namespace scripts::enemy_cannibal {
// Walks (swimming through water, where nobody blocks it) and fights its blocker; when the
// blocker dies on land by an ordinary blow and may be eaten, walks onto the corpse, unblockable,
// eats it (its maximum hit points grow by a meal's worth while below the cap, its hit points
// refill as it eats) and walks on from the nearest node ahead.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_cannibal

namespace scripts::enemy_hunter {
// The standard insertion; then its dart's reach moves by a whole draw of -70..30 halved.
bool insert(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_hunter

namespace scripts::enemy_spider_big {
// Walks and fights like a walker-fighter; every `cooldown` seconds (one draw for its life) it
// lays an egg where it stands, never while blocked and never more than `max_count`.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_spider_big

namespace scripts::alien_egg {
// Waits for its stage: on `do_spawn` it opens and releases its breeders `cycle_time` apart,
// waits 1 s and closes; on `do_destroy` it breaks and stays broken.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::alien_egg

namespace scripts::enemy_alien_breeder {
// Its stats: hit points, protections and lives, and a fixed bite of 10-20.
Stats get_info(const Entity* e);
// The standard insertion; a breeder let in raises its new-enemy notification.
bool insert(Entity* self, Store* store, MainScript* script);
// Walks until a soldier blocks it, jumps on its face, stuns it and bites it every second until
// one of them dies or the victim leaves the battle. Its own kill removes it (a reaper bursts out
// unless the victim is one it spares); otherwise it lets go and walks on.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_alien_breeder

namespace scripts::enemy_shaman_necro {
// Walks, fights and shoots; once a second at most, while it can do magic, it raises every
// recent corpse of its allowed templates in reach as a zombie, all in one cast.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_shaman_necro
