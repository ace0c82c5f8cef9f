// What every hero script of this game shares (vh2/scripts_heroes_*.cpp hold one hero each): the
// level-up's steps, the stats record, the insertion, the slot and skill questions, and the
// pieces of the update coroutine that every hero runs in the same order:
//
//   co_await hero_frame::y_start(store, self, "levelup");   // once, the bar shown after it
//   while (true) {
//     bool end = co_await hero_frame::y_survive(store, self);  // death and respawn; stun
//     if (!end) end = co_await hero_frame::y_rally(store, self);
//     if (!end) {
//       co_await hero_frame::y_level_up(store, self);
//       ... the hero's skills, each ending the pass or going on ...
//       co_await hero_frame::y_basic_attacks(store, self, ranged);
//     }
//     co_await zcore::yield();
//   }
//
// A skill is tried only while its slot is enabled and ready; its wind-up waits test the
// interruption (a new rally point, death, a stun) every tick. An interruption before the commit
// drops the skill with its cooldown untouched, so it fires on the first free pass; after the
// commit the effect stands and only the animation is cut. Level-ups never read the store: the
// hero room calls them with an empty one.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

struct Attack;
struct HeroSkill;

namespace hero_frame {

// ---- level-up -------------------------------------------------------------------------------

// The level's hit points, regeneration and armour, and the level's melee damage on the melee
// slots given (1-based); the first step of every level-up.
void apply_level_stats(Entity* hero, std::initializer_list<int> melee_slots);
// The level's ranged damage written into the template of the bullet (or modifier) that deals it.
void apply_ranged_damage(const Entity* hero, const std::string& bullet_template);
// The value of the key at the hero's level (1..10), if the level table has one.
std::optional<double> level_value(const Entity* hero, const std::string& key);
// The skill when it is learned (level above 0), else null.
HeroSkill* learned(Entity* hero, const std::string& key);
// The skill's value of the key at its level; 0 for a skill or key without one.
double skill_value(const HeroSkill& skill, const std::string& key);
// The last step of every level-up: full health.
void heal_fully(Entity* hero);

// ---- stats and insertion --------------------------------------------------------------------

// The hero's stats record: soldier type, hit points, the damage range of melee slot 1, armour
// and the respawn time. Reads the entity only.
Stats get_info(const Entity* hero);
// The same record with the damage range of the template of the bullet that deals it, shown as
// magical damage (the fliers and casters that throw their damage).
Stats get_info_of_bullet(const Entity* hero, const std::string& bullet_template);
// The selectable hero's insertion: its level-up as the initial call, then its attack orders.
bool insert(Entity* self, Store* store, MainScript* script);

// An aura of the template with the hero as its source, at him, its clock now, queued; null for
// an unknown template or one without an aura.
EntityPtr add_aura(Store* store, Entity* hero, const std::string& name);

// ---- slots ----------------------------------------------------------------------------------

// Timed attack i (1-based), or null.
Attack* timed_attack(Entity* hero, int i);
// Enabled and past its cooldown (strictly).
bool ready(const Store* store, const Attack& slot);

// ---- the update's steps ---------------------------------------------------------------------

// Plays the start animation once (none for an empty name) and shows the health bar.
zcore::Co<void> y_start(Store* store, Entity* hero, std::string animation);
// Death and respawn (the pass goes on after the respawn); a stunned hero idles and the pass
// ends (true).
zcore::Co<bool> y_survive(Store* store, Entity* hero);
// Handles every pending rally order; true (the pass ends) when the walk reported an
// interruption.
zcore::Co<bool> y_rally(Store* store, Entity* hero);
// The experience queued since the last pass; a level gained plays "levelup" to its end.
zcore::Co<void> y_level_up(Store* store, Entity* hero);
// The basic attacks: melee, then (with `ranged`, when the melee had nothing to do) the ranged
// slots, then, when neither had anything to do, a step back to the rally point, or at the
// rally point the idle turn and regeneration.
zcore::Co<void> y_basic_attacks(Store* store, Entity* hero, bool ranged);

// ---- skills ---------------------------------------------------------------------------------

// Starts the slot's animation once (facing the point when given) and its sound, at now.
void start_skill_animation(Store* store, Entity* hero, const Attack& slot,
                           std::optional<Point> facing = std::nullopt);
// Puts a hit effect at the target's position plus its hit offset, flipped as given, named after
// the target's blood colour when the effect asks for it; nothing when the target has no blood.
void blood_fx(Store* store, const std::string& fx, const Entity* target, bool flip);
// The entity's sprite 1 faces left.
bool flipped(const Entity* e);

}  // namespace hero_frame
