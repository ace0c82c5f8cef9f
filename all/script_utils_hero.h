// script_utils: what every hero has in common (going to a rally point by walking, transferring
// or teleporting; experience and levels; death, tombstone and respawn) and the fade of called-in
// reinforcements.
//
// A hero's update coroutine, resumed once per tick, calls these in this order:
//   if (dead)          co_await y_hero_death_and_respawn(store, this_);
//   else if (stunned)  idle;
//   else while (nav_rally.new) { bool died = co_await y_hero_new_rally(store, this_); ... }
//   if (hero_level_up(store, this_)) play "levelup" once;
//   then its skills and attacks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"
#include "lib/zcore/vector.h"

struct HeroSkill;

namespace script_utils {

// ---- rally ----------------------------------------------------------------------------------

// The hero has a teleport that is not disabled and the point lies farther than its
// min_distance (straight-line distance).
bool hero_will_teleport(const Entity* hero, Point rally);

// Walks nav_grid.waypoints, then to nav_rally.pos, playing the facing variant of `animation`:
// nullopt once it stands exactly on the rally point, true when it died on the way (while not
// ignoring damage), false when a newer rally order came. One step per tick.
zcore::Co<std::optional<bool>> y_hero_walk_waypoints(Store* store, Entity* hero,
                                                     std::string animation = "walk");

// Handles a pending rally order (nothing without one): a teleport when the hero can, else a
// transfer when the hero has one and the point is far enough, else a walk. Untargetable on the
// way. True only when the hero died while walking.
zcore::Co<bool> y_hero_new_rally(Store* store, Entity* hero);

// ---- experience and levels ------------------------------------------------------------------

// Queues the experience of one use of a learned skill: xp_gain[level], or level x
// xp_gain_factor without that list, and says the skill was used. A skill at level 0 gives
// nothing.
void hero_gain_xp_from_skill(Entity* hero, const HeroSkill& skill);
// Says that the hero used a skill or a special attack of its own now (SGN_HERO_SKILL_USED); the
// experience of a learned skill says it too.
void hero_skill_used(Entity* hero, std::string_view skill);
// Queues a direct grant; `from` says what for (logged).
void hero_gain_xp(Entity* hero, double amount, std::string_view from);
// Weighs the queued experience by the stage's expected hero level and the difficulty, adds it
// rounded to hero.xp, and raises the level by at most one (calling fn_level_up, emitting
// SGN_HERO_LEVEL_INCREASED and queueing "HeroLevelUp"). True when the level rose.
bool hero_level_up(Store* store, Entity* hero);

// ---- death and respawn ----------------------------------------------------------------------

// Plays the hero's death (a self-destruct, a disintegration, being eaten or burst, or the death
// animation), lies dead for health.dead_lifetime (under a tombstone when it has one) and comes
// back with full health, at its respawn point when it has one. Nothing interrupts it.
zcore::Co<void> y_hero_death_and_respawn(Store* store, Entity* hero);

// ---- reinforcements -------------------------------------------------------------------------

// Lets the template's fade-in tween play (10 frames), then disables it.
zcore::Co<void> y_reinforcement_fade_in(Store* store, Entity* unit);
// Walks the unit 50 px away, to the side its first sprite faces, fading it out; its hit points
// drop to 0 so the health system removes it after its dead lifetime.
zcore::Co<void> y_reinforcement_fade_out(Store* store, Entity* unit);

}  // namespace script_utils
