// script_utils: the routines entity scripts are built from.
//
// Towers, soldiers, enemies, heroes, bullets, modifiers and set pieces call these routines to
// queue entities and damage, keep the stun, armour and tower-block counters, roll dodges,
// place short-lived sprites and pops, spawn on death, fly parabolas and wait interruptibly.
// The module keeps no state: every routine works on the records and the store it is given.
//
// The `y_` routines are coroutines: await each in a statement of its own, from inside an
// update coroutine:
//   bool interrupted = co_await script_utils::y_soldier_wait(store, this_, 1.5);
// A wait tests its break condition before every suspension (and once before the first) and
// returns true as soon as it holds; the caller then starts its decision loop again.
//
// The soldier and enemy routines live in the other script_utils_* headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "all/entity.h"
#include "all/store.h"
#include "all/utils_damage.h"
#include "constants.h"
#include "lib/zcore/co.h"
#include "lib/zcore/log.h"
#include "lib/zcore/vector.h"

struct Attack;
struct Bullet;

namespace script_utils {

// The module's logger ("script_utils"), and the hero experience logger ("xp"), shared with the
// experience tracking system: whichever asks first creates it.
zcore::Logger& logger();
zcore::Logger& xp_logger();

// ---- shorthands -----------------------------------------------------------------------------

// The entity enters the store at the start of the next tick.
void queue_insert(Store* store, const EntityPtr& e);
// The entity is marked pending_removal at once and leaves the store at the next tick.
void queue_remove(Store* store, const EntityPtr& e);
// The entity of that id while it is in the battle, else null (also with no store or no id).
EntityPtr in_battle(const Store* store, std::optional<int> id);
// The entity leaves the store through the queue, by its own handle: only while the store still
// holds this very entity under its id.
void remove_self(Store* store, Entity* self);
// Appends a damage record to store.damage_queue; the health system applies it on its next run.
void queue_damage(Store* store, const EntityPtr& damage);
// n frames at 30 a second, in seconds.
constexpr double fts(double n) {
  return n / FPS;
}

// ---- modifiers, auras and click proxies -----------------------------------------------------

// Whether any modifier (of the template, when given) sits on the entity, and their list.
inline std::pair<bool, std::vector<EntityPtr>> has_modifiers(
    const Store* store, const Entity& e, const std::optional<std::string>& template_name = {}) {
  return utils::has_modifiers(store, e, template_name);
}

// Clicks on the proxy are passed on to the destination (ui.click_proxies holds its id).
void ui_click_proxy_add(Entity* proxy, const Entity* dest);
void ui_click_proxy_remove(Entity* proxy, const Entity* dest);

// Queues the removal of every modifier on the entity: only those of `template_name` when
// given, never those of `excluded` when given.
void remove_modifiers(Store* store, const Entity* e,
                      std::optional<std::string_view> template_name = std::nullopt,
                      std::optional<std::string_view> excluded = std::nullopt);
// The same for the modifiers of one MOD_TYPE_* type.
void remove_modifiers_by_type(Store* store, const Entity* e, int mod_type,
                              std::optional<std::string_view> excluded = std::nullopt);
// Queues the removal of every aura that tracks the entity as its source.
void remove_auras(Store* store, const Entity* e);

// Hides (with keep: nested) or shows (with restore: one nesting level) every sprite of the
// modifiers on the entity, except `excluded`; at once.
void hide_modifiers(Store* store, const Entity* e, bool keep = false,
                    const Entity* excluded = nullptr);
void show_modifiers(Store* store, const Entity* e, bool restore = false,
                    const Entity* excluded = nullptr);
// The same for the auras that track the entity as their source.
void hide_auras(Store* store, const Entity* e, bool keep = false);
void show_auras(Store* store, const Entity* e, bool restore = false);

// ---- unit state -----------------------------------------------------------------------------

// Whether the unit dodges this hit. On success dodge.active is set and dodge.last_attack
// keeps a copy of the attack; the unit's own script reacts and clears active.
bool unit_dodges(Store* store, Entity* unit, bool ranged, Attack* attack = nullptr,
                 Entity* source = nullptr);

// The stun counter: every stun source pairs one inc with one dec. Absent entities, entities
// without `unit` and units with ignore_stun are left alone.
void stun_inc(Entity* e);
void stun_dec(Entity* e, bool remove_all = false);

// The silence counter of an enemy: every silence pairs one inc with one dec, and the enemy can
// cast and accept magic again only when the last one ends. Entities without `enemy` are left
// alone.
void silence_inc(Entity* e);
void silence_dec(Entity* e);

// Holds that shield a unit for a span, one per source ("rally", "teleport", "lethal_strike"):
// pushing adds the bans, damage immunity and ignore flag to what the unit has (a source pushed
// again replaces its own hold), popping takes off that source's hold only, and the unit's own
// values come back when the last hold goes. Spans that overlap in any order leave the unit as it
// was. Entities without vis or health keep only the parts they have.
struct Shield {
  uint32_t bans = 0;
  uint32_t immune_to = 0;
  bool ignore_damage = false;
};
void hold_push(Entity* e, std::string_view source, Shield shield);
void hold_pop(Entity* e, std::string_view source);
// Whether the source holds the unit now.
bool is_held(const Entity* e, std::string_view source);
// The hold of a hero's ghost span: dead, out of reach, yet walking to the rally points the
// player gives it until it lives again.
inline constexpr std::string_view GHOST_HOLD = "ghost";

// Armour changes keep the unclamped running sum (raw_armor, started from the armour) and set
// the armour the damage formula reads to it clamped to 0..1, so stacked changes undo exactly.
// The entity needs `health` (logged and ignored otherwise).
void armor_inc(Entity* e, double amount);
void armor_dec(Entity* e, double amount);
void magic_armor_inc(Entity* e, double amount);
void magic_armor_dec(Entity* e, double amount);

// Blockers on a built tower (tower holders are not counted): while any is on it the tower is
// blocked and cannot be clicked.
void tower_block_inc(Entity* e);
void tower_block_dec(Entity* e, bool remove_all = false);

// Freezes the cooldowns of the tower's power attacks while it cannot do magic, and resumes
// them where they stopped when it can again.
void tower_update_silenced_powers(Store* store, Entity* tower);

// ---- attacks and damage records -------------------------------------------------------------

// The attack becomes ready (tick_ts - ts > cooldown) on the first tick `seconds` from now.
void delay_attack(Store* store, Attack* attack, double seconds);

// A new damage record (template `damage`, not queued) from a bullet's data: at least 1.
EntityPtr create_bullet_damage(const Bullet& bullet, std::optional<int> target_id,
                               std::optional<int> source_id);
// A new damage record from an attack's data (no factor, no minimum).
EntityPtr create_attack_damage(const Attack& attack, std::optional<int> target_id,
                               std::optional<int> source_id);

// ---- effects --------------------------------------------------------------------------------

// Creates the entity at the point, every sprite's clock now + ts_offset and flip as given,
// queues its insertion and returns it (nullptr for an unknown template).
EntityPtr insert_sprite(Store* store, std::string_view name, Point pos,
                        std::optional<bool> flip_x = std::nullopt,
                        std::optional<double> ts_offset = std::nullopt);
// Gives an effect of one tween property (a coin's fade) a second one that slides its sprite from
// its place to `to` over `duration`, as coins jump aside; any further properties go.
void add_offset_drift(Entity* e, double duration, Point to);
// Fades every sprite's alpha from 255 to 0 over `duration` after `delay`; the entity stays.
// An entity that already has a tween is left alone (logged).
void fade_out_entity(Store* store, Entity* e, double delay, double duration = 2);
// Queues the death effect and the entities of the dying entity's death_spawns.
void do_death_spawns(Store* store, Entity* e);
// A pop of a name chosen at random from the list, at the point raised by its pop_y_offset,
// turned a little; not queued (nullptr for an empty list or an unknown template).
EntityPtr create_pop(Store* store, Point pos, const std::vector<std::string>& names);
// Places a pop at the point raised by its pop_y_offset, turns its first sprite by a random
// whole number of degrees in -21..21 and starts that sprite's clock now.
void place_pop(Store* store, Entity* pop, Point p);
// create_pop at the bullet's position with its bullet.pop list; nullptr without one.
EntityPtr create_bullet_pop(Store* store, const Entity* bullet);

// ---- parabolas (y grows upward, g negative) -------------------------------------------------

// The start velocity that brings a body from `from` to `to` in `t` seconds under gravity g.
Point initial_parabola_speed(Point from, Point to, double t, double g);
// The body's position t seconds after leaving `from` with velocity `speed`.
Point position_in_parabola(double t, Point from, Point speed, double g);
// A height by phase 0..1 from `from` to `to` through the peak height `max`.
double parabola_y(double phase, double from, double to, double max);

// ---- soldier and hero waits -----------------------------------------------------------------

// A new rally point, death or stun (the unit needs nav_rally, health and unit).
bool soldier_interrupted(const Entity* unit);
inline bool hero_interrupted(const Entity* unit) {
  return soldier_interrupted(unit);
}
// Waits `seconds` of battle time; true when interrupted first. 0 returns false at once.
zcore::Co<bool> y_soldier_wait(Store* store, Entity* unit, double seconds);
inline zcore::Co<bool> y_hero_wait(Store* store, Entity* unit, double seconds) {
  return y_soldier_wait(store, unit, seconds);
}
// Waits until the first sprite's animation has finished (false) or the unit is interrupted
// (true); an animation that ends on the tick of an interruption counts as finished.
zcore::Co<bool> y_soldier_animation_wait(Entity* unit);
inline zcore::Co<bool> y_hero_animation_wait(Entity* unit) {
  return y_soldier_animation_wait(unit);
}

}  // namespace script_utils
