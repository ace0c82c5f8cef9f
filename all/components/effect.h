// The damage record, projectiles, spells, auras, modifiers and their effects, and the unit
// reactions (dodge, pickpocket, self-destruction, kill and damage tracking, revival, death
// spawns).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/attack.h"
#include "all/components/core.h"

// The damage record: producers fill an entity of template `damage` and append it to
// `store.damage_queue`; the health system writes the two results.
#define DAMAGE_FIELDS(F)                          \
  F(uint32_t, damage_type, DAMAGE_TRUE)           \
  F(double, value, 0)                             \
  F(double, reduce_armor, 0)                      \
  F(double, reduce_magic_armor, 0)                \
  F(std::optional<std::string>, sfx)              \
  F(std::optional<std::vector<std::string>>, pop) \
  F(std::optional<double>, pop_chance)            \
  F(std::optional<uint32_t>, pop_conds)           \
  F(bool, track_kills, false)                     \
  F(bool, track_damage, false)                    \
  F(std::optional<int>, target_id)                \
  F(std::optional<int>, source_id)                \
  F(std::optional<double>, damage_applied)        \
  F(uint32_t, damage_result, 0)                   \
  F(std::optional<int>, xp_dest_id)               \
  F(std::optional<double>, xp_gain_factor)
// One record carries both the request and its outcome. damage_applied starts empty, which tells a
// record still waiting from one that was applied for 0; damage_result starts at 0 and cannot show
// that alone. The target and source are kept as ids, not pointers, so whoever handles the record
// has to look the entities up again and allow for one that has gone while the record was queued.
struct Damage {
  // A producer that leaves damage_type alone gets DAMAGE_TRUE, whereas Bullet, Dps and
  // Selfdestruct start from DAMAGE_PHYSICAL. The type therefore has to be copied from the
  // component that deals the damage, or the blow changes its kind.
  DAMAGE_FIELDS(VH_MEMBER)
  VH_REFLECTED(Damage)
};

// The initial g works out as minus FPS squared: with FPS at 30, 1 / 30 times 1 / 30 is 1 / 900,
// and -1 divided by that is -900. This needs a floating-point FPS, because with an integer 1 / FPS
// would be 0. max_track_distance starts at a twelfth of REF_H, so it follows the reference height
// when that constant changes.
#define BULLET_FIELDS(F)                                                  \
  F(std::optional<double>, acceleration_factor)                           \
  F(bool, align_with_trajectory, false)                                   \
  F(bool, asymmetrical, false)                                            \
  F(uint32_t, damage_bans, 0)                                             \
  F(double, damage_factor, 1)                                             \
  F(uint32_t, damage_flags, 0)                                            \
  F(PerDifficulty, damage_max, 0)                                         \
  F(PerDifficulty, damage_min, 0)                                         \
  F(double, damage_radius, 0)                                             \
  F(uint32_t, damage_type, DAMAGE_PHYSICAL)                               \
  F(std::optional<double>, flight_time)                                   \
  F(std::optional<double>, flight_time_base)                              \
  F(std::optional<double>, flight_time_factor)                            \
  F(std::optional<Point>, from)                                           \
  F(std::optional<Point>, to)                                             \
  F(double, g, -1 / ((1 / FPS) * (1 / FPS)))                              \
  F(std::optional<double>, hide_radius)                                   \
  F(std::optional<std::string>, hit_decal)                                \
  F(std::optional<std::string>, hit_fx)                                   \
  F(bool, hit_fx_ignore_hit_offset, false)                                \
  F(std::optional<std::string>, hit_mod)                                  \
  F(std::optional<std::string>, hit_payload)                              \
  F(bool, ignore_hit_offset, false)                                       \
  F(bool, ignore_rotation, false)                                         \
  F(int, level, 0)                                                        \
  F(std::optional<double>, max_speed)                                     \
  F(double, max_track_distance, REF_H / 12)                               \
  F(std::optional<double>, min_speed)                                     \
  F(std::optional<std::string>, miss_decal)                               \
  F(std::optional<std::vector<std::string>>, mod)                         \
  F(std::optional<double>, node_prediction)                               \
  F(std::optional<std::string>, particles_name)                           \
  F(std::optional<std::string>, payload)                                  \
  F(std::optional<std::vector<std::string>>, pop)                         \
  F(std::optional<double>, pop_chance)                                    \
  F(std::optional<uint32_t>, pop_conds)                                   \
  F(bool, predict_target_pos, false)                                      \
  F(bool, prediction_error, false)                                        \
  F(double, reduce_armor, 0)                                              \
  F(double, reduce_magic_armor, 0)                                        \
  F(std::optional<double>, rotation_speed)                                \
  F(std::optional<int>, shot_index)                                       \
  F(std::optional<int>, loop_index)                                       \
  F(std::optional<std::string>, start_fx)                                 \
  F(std::optional<int>, target_id)                                        \
  F(bool, track_damage, false)                                            \
  F(std::optional<double>, turn_speed)                                    \
  F(bool, use_unit_damage_factor, false)                                  \
  F(uint32_t, vis_bans, 0)                                                \
  F(uint32_t, vis_flags, 0)                                               \
  F(std::optional<double>, xp_gain_factor)                                \
  F(Point, speed)                                                         \
  F(std::optional<double>, ts)                                            \
  /* further fields set by shooters and templates */                      \
  F(std::optional<int>, source_id)                                        \
  F(std::optional<int>, xp_dest_id)                                       \
  F(std::optional<double>, damage_inc)                                    \
  F(std::optional<double>, damage_min_inc)                                \
  F(std::optional<double>, damage_max_inc)                                \
  F(std::optional<double>, damage_radius_inc)                             \
  F(std::optional<double>, hit_distance)                                  \
  F(std::optional<std::string>, hit_fx_water)                             \
  F(std::optional<std::string>, hit_blood_fx)                             \
  F(std::optional<std::string>, miss_fx)                                  \
  F(std::optional<std::string>, miss_fx_water)                            \
  F(bool, reset_to_target_pos, false)                                     \
  F(std::optional<std::vector<std::string>>, excluded_templates)          \
  F(std::optional<std::vector<std::string>>, half_time_templates)         \
  /* a payload or hit payload given as an entity instead of a template */ \
  F(EntityPtr, payload_entity)                                            \
  F(EntityPtr, hit_payload_entity)
// Holds a template's settings next to the state of one shot, such as its end points, target, speed
// and start time. The end points and the time are optional because they are unknown until the shot
// is made, so they must be filled before the flight is computed. damage_factor starts at 1 and
// leaves the damage as it is, while both damage bounds start at 0, so a bullet without its own
// bounds has no base damage.
struct Bullet {
  // level starts at 0 here but at 1 in Aura and Modifier, so a level passed between them should be
  // set explicitly and not left to the defaults. The payloads exist in two forms, a template name
  // and an entity, and nothing in the struct stops both from being set; code that adds one form
  // has to consider the other.
  BULLET_FIELDS(VH_MEMBER)
  VH_REFLECTED(Bullet)
};

// ts is optional here, unlike in Aura and Modifier where it starts at 0, so a spell without a
// start time can be told from one that began at time 0.
#define SPELL_FIELDS(F)            \
  F(std::optional<int>, target_id) \
  F(std::optional<int>, source_id) \
  F(std::optional<double>, ts)
struct Spell {
  SPELL_FIELDS(VH_MEMBER)
  VH_REFLECTED(Spell)
};

// Two limits can bound an aura: a duration and an optional number of cycles. At the initial
// cycle_time of 0.5, a duration of 3 leaves room for six cycles. cycles and targets_per_cycle are
// empty by default, which is not the same as 0, so test for a value before comparing. cycle_time
// must stay above zero wherever it is used as a divisor or as the step of a loop.
#define AURA_FIELDS(F)                                           \
  F(double, duration, 0)                                         \
  F(double, duration_inc, 0)                                     \
  F(double, radius, 0)                                           \
  F(double, cycle_time, 0.5)                                     \
  F(std::optional<int>, cycles)                                  \
  F(std::optional<int>, targets_per_cycle)                       \
  F(std::optional<std::string>, mod)                             \
  F(std::optional<std::vector<std::string>>, mods)               \
  F(PerDifficulty, damage_min)                                   \
  F(PerDifficulty, damage_max)                                   \
  F(std::optional<double>, damage_inc)                           \
  F(std::optional<uint32_t>, damage_type)                        \
  F(int, level, 1)                                               \
  F(uint32_t, vis_flags, 0)                                      \
  F(uint32_t, vis_bans, 0)                                       \
  F(bool, requires_magic, false)                                 \
  F(bool, filter_source, false)                                  \
  F(bool, track_source, false)                                   \
  F(bool, track_dead, false)                                     \
  F(std::optional<std::vector<std::string>>, allowed_templates)  \
  F(std::optional<std::vector<std::string>>, excluded_templates) \
  F(std::optional<int>, source_id)                               \
  F(double, ts, 0)                                               \
  F(bool, use_mod_offset, true)                                  \
  F(std::optional<int>, xp_dest_id)                              \
  F(std::optional<double>, xp_gain_factor)                       \
  /* further fields of the aura scripts */                       \
  F(std::optional<double>, apply_delay)                          \
  F(std::optional<double>, apply_duration)                       \
  F(std::optional<uint32_t>, source_vis_flags)                   \
  F(bool, requires_alive_source, false)                          \
  F(std::optional<int>, max_count)                               \
  F(bool, hide_source_fx, false)                                 \
  F(std::optional<int>, cast_resets_sprite_id)                   \
  F(bool, interrupt, false)                                      \
  F(std::optional<double>, amplitude)                            \
  F(std::optional<double>, hit_time)                             \
  F(std::optional<double>, freq_factor)                          \
  /* the enemy an area blow that left the aura was aimed at */   \
  F(std::optional<int>, target_id)                               \
  /* copied into the damage records of aura_apply_damage */      \
  F(bool, track_damage, false)                                   \
  /* the duration in force, set at insertion */                  \
  F(std::optional<double>, actual_duration)                      \
  /* the sound a loop_sound_aura repeats, and its pause */       \
  F(std::optional<std::string>, sound_name)                      \
  F(double, loop_delay, 1)
// mod names one modifier and mods a list of them. They are separate members, so code that inspects
// or replaces what an aura applies must look at both. The same care is needed for
// allowed_templates and excluded_templates, where an absent list and a present but empty one are
// different values.
struct Aura {
  // The duration in force is stored apart from duration, so a later change to duration does not
  // alter actual_duration by itself. damage_type has no initial value here, unlike in Bullet, and
  // must be given before damage is dealt. The damage bounds have no explicit initial value either,
  // while Bullet sets its own to 0.
  AURA_FIELDS(VH_MEMBER)
  VH_REFLECTED(Aura)
};

// Template names.
using NameList = std::vector<std::string>;
// By default duplicates are not allowed, while replaces_lower and resets_same are on, so a
// template meant to stack has to set allows_duplicates itself. Restarting the tween is a separate
// switch and starts off, which means a restarted modifier does not ask for its animation to
// restart too.
#define MODIFIER_FIELDS(F)                           \
  F(std::optional<int>, target_id)                   \
  F(std::optional<int>, source_id)                   \
  F(int, level, 1)                                   \
  F(PerDifficulty, duration)                         \
  F(std::optional<int>, last_node)                   \
  F(std::optional<std::vector<std::string>>, bans)   \
  F(std::optional<std::vector<int>>, ban_types)      \
  F(uint32_t, vis_bans, 0)                           \
  F(uint32_t, vis_flags, 0)                          \
  F(bool, allows_duplicates, false)                  \
  F(bool, replaces_lower, true)                      \
  F(bool, resets_same, true)                         \
  F(bool, resets_same_tween, false)                  \
  F(std::optional<double>, resets_same_tween_offset) \
  F(bool, use_mod_offset, true)                      \
  F(std::optional<Point>, health_bar_offset)         \
  F(bool, remove_banned, false)                      \
  F(bool, removed_by_ban, false)                     \
  F(double, ts, 0)                                   \
  F(std::optional<int>, type)                        \
  F(DeepValue, custom_offsets)                       \
  /* rank among an area blow's targets */            \
  F(std::optional<int>, target_idx)                  \
  /* further fields of the modifier scripts */       \
  F(std::optional<double>, duration_heroes)          \
  F(std::optional<double>, duration_inc)             \
  F(bool, animation_phases, false)                   \
  F(std::optional<double>, hide_target_delay)        \
  /* target template name or "default" -> point */   \
  F(DeepValue, custom_scales)                        \
  F(std::optional<NameList>, excluded_templates)     \
  F(bool, hide_tower, false)                         \
  F(std::optional<double>, hide_time)
// The bans come in three forms: template names, integer types and visibility masks. Changing one
// form does not update the others. Target and source are ids, so the entities have to be found
// again on each use and may no longer exist.
struct Modifier {
  // duration depends on the difficulty, but duration_heroes and duration_inc are plain numbers
  // that do not. Both are optional, so a missing hero duration can be told from one of 0. The two
  // custom tables are DeepValue and so are not checked by the compiler against a fixed shape; a
  // misspelt key shows up only at run time.
  MODIFIER_FIELDS(VH_MEMBER)
  VH_REFLECTED(Modifier)
};

// damage_first and damage_last are optional so that 0 can be a deliberate amount for those hits,
// while empty means no special amount was given. A hit every 0.5 over a modifier lasting 3 gives
// about six hits, so halving damage_every roughly doubles the total damage unless the bounds are
// lowered too.
#define DPS_FIELDS(F)                       \
  F(double, damage_min, 0)                  \
  F(double, damage_max, 0)                  \
  F(double, damage_inc, 0)                  \
  F(std::optional<double>, damage_last)     \
  F(double, damage_every, 1)                \
  F(uint32_t, damage_type, DAMAGE_PHYSICAL) \
  F(bool, kill, true)                       \
  F(std::optional<std::string>, fx)         \
  F(std::optional<double>, fx_every)        \
  F(bool, fx_tracks_target, false)          \
  F(bool, fx_target_flip, false)            \
  F(double, ts, 0)                          \
  /* the first hit, the pops of each hit */ \
  F(std::optional<double>, damage_first)    \
  F(std::optional<NameList>, pop)           \
  F(std::optional<double>, pop_chance)      \
  F(std::optional<uint32_t>, pop_conds)
// kill starts as true, so a template whose damage must not finish off its target has to switch it
// off. The effect has its own interval, fx_every, but there is only one ts, so that time alone
// cannot serve two independent clocks.
struct Dps {
  DPS_FIELDS(VH_MEMBER)
  VH_REFLECTED(Dps)
};

// When heal_inc is present it takes the place of both separate increments. With heal_min_inc 2,
// heal_max_inc 4 and heal_inc 3, each bound grows by 3 and the spread between them stays constant;
// without heal_inc they grow by 2 and 4, and the spread widens by 2 each time.
#define HPS_FIELDS(F)                    \
  F(double, heal_every, 1)               \
  F(double, heal_min, 0)                 \
  F(double, heal_max, 0)                 \
  F(std::optional<double>, heal_min_inc) \
  F(std::optional<double>, heal_max_inc) \
  F(std::optional<std::string>, fx)      \
  F(double, ts, 0)                       \
  /* replaces both increments */         \
  F(std::optional<double>, heal_inc)
struct Hps {
  HPS_FIELDS(VH_MEMBER)
  VH_REFLECTED(Hps)
};

// Both max_factor and step_factor start at 0, so a template has to set them before the buff
// amounts to anything. Adding a step of 0.1 each cycle towards a maximum of 0.5 takes five cycles,
// which is 5 time units at the initial cycle_time of 1. factor is empty until a value is stored,
// so test it before using it in arithmetic.
#define ARMOR_BUFF_FIELDS(F) \
  F(bool, magic, false)      \
  F(double, max_factor, 0)   \
  F(double, step_factor, 0)  \
  F(double, cycle_time, 1)   \
  F(std::optional<double>, factor)
struct ArmorBuff {
  ARMOR_BUFF_FIELDS(VH_MEMBER)
  VH_REFLECTED(ArmorBuff)
};

// hp is empty by default, so having the component does not by itself supply an amount. Code that
// heals from it must test for a value first.
#define HEAL_ON_KILL_FIELDS(F) F(std::optional<double>, hp)
struct HealOnKill {
  HEAL_ON_KILL_FIELDS(VH_MEMBER)
  VH_REFLECTED(HealOnKill)
};

// slow (factor 0.5) and fast (factor 1).
#define SPEED_FACTOR_FIELDS(F) \
  F(double, factor, 0.5)       \
  F(std::optional<double>, factor_inc)
// One type serves both slow and fast, but its initial factor of 0.5 suits only slow. A fast
// component has to be given 1 explicitly, or it would halve the speed: 40 times 0.5 is 20, while
// 40 times 1 stays 40.
struct SpeedFactor {
  SPEED_FACTOR_FIELDS(VH_MEMBER)
  VH_REFLECTED(SpeedFactor)
};

// counter_attack and last_attack hold complete Attack values inside the component, which is why
// attack.h must be included and a forward declaration would not do. As copies they do not follow
// later changes to the attack they were taken from, and assigning them copies the whole record.
#define DODGE_FIELDS(F)                     \
  F(double, chance, 0)                      \
  F(std::optional<double>, cooldown)        \
  F(std::optional<std::string>, animation)  \
  F(bool, ranged, false)                    \
  F(bool, requires_magic, false)            \
  F(std::optional<Attack>, counter_attack)  \
  F(std::optional<double>, time_before_hit) \
  F(CanDodgeFn, can_dodge)                  \
  F(bool, silent, false)                    \
  F(bool, counter_attack_pending, false)    \
  F(bool, active, false)                    \
  F(double, ts, 0)                          \
  F(std::optional<Attack>, last_attack)     \
  F(std::optional<std::string>, power_name) \
  F(std::optional<double>, chance_inc)
// Settings from the template share the struct with running state, namely whether a dodge is
// active, whether a counter attack is pending, the last attack and the time. Copying a Dodge from
// a live unit therefore copies that state too. chance starts at 0, so a template has to raise it.
struct Dodge {
  DODGE_FIELDS(VH_MEMBER)
  VH_REFLECTED(Dodge)
};

// chance and both steal bounds start at 0, so a template has to raise all of them for a theft to
// yield something. Keep steal_min no greater than steal_max, because many random range functions
// require ordered bounds.
#define PICKPOCKET_FIELDS(F)                \
  F(double, chance, 0)                      \
  F(std::optional<double>, chance_inc)      \
  F(double, steal_min, 0)                   \
  F(double, steal_max, 0)                   \
  F(std::optional<std::string>, power_name) \
  F(std::optional<std::string>, sound)      \
  F(std::optional<std::string>, fx)
struct Pickpocket {
  PICKPOCKET_FIELDS(VH_MEMBER)
  VH_REFLECTED(Pickpocket)
};

// vis_flags starts with F_RANGED, whereas the masks in Bullet, Aura and Modifier start at 0.
// Assigning a new mask drops that bit, so combine with a bitwise or to keep it. The damage can be
// given as one number or as a pair of bounds, all optional, so the reader has to find out which
// form is present.
#define SELFDESTRUCT_FIELDS(F)                 \
  F(std::string, animation, "selfdestruct")    \
  F(std::optional<double>, damage)             \
  F(std::optional<double>, damage_min)         \
  F(std::optional<double>, damage_max)         \
  F(std::optional<double>, damage_radius)      \
  F(uint32_t, damage_type, DAMAGE_PHYSICAL)    \
  F(std::optional<double>, dead_lifetime)      \
  F(std::optional<double>, hit_time)           \
  F(std::optional<std::string>, hit_fx)        \
  F(std::optional<std::string>, sound)         \
  F(DeepValue, sound_args)                     \
  F(std::optional<std::string>, sound_hit)     \
  F(std::optional<std::string>, xp_from_skill) \
  F(uint32_t, vis_bans, 0)                     \
  F(uint32_t, vis_flags, F_RANGED)             \
  F(bool, disabled, false)
// disabled starts as false, so the component is in force as soon as an entity has it; Revive has
// the opposite default.
struct Selfdestruct {
  SELFDESTRUCT_FIELDS(VH_MEMBER)
  VH_REFLECTED(Selfdestruct)
};

// killed is a plain list of ids. It neither rejects repeats nor shrinks by itself, so code that
// adds to it must take care of both.
#define TRACK_KILLS_FIELDS(F)        \
  F(std::optional<std::string>, mod) \
  F(std::vector<int>, killed)
struct TrackKills {
  TRACK_KILLS_FIELDS(VH_MEMBER)
  VH_REFLECTED(TrackKills)
};

// {target id, damage applied}
#define DAMAGED_FIELDS(F) \
  F(int, target_id, 0)    \
  F(double, damage, 0)
// One entry records one target and an amount. Entries are not merged: {7, 25} and {7, 10} in the
// same list stay separate, and the total of 35 for target 7 has to be summed by the reader.
struct Damaged {
  DAMAGED_FIELDS(VH_MEMBER)
  VH_REFLECTED(Damaged)
};

// Damaged has to be defined above this list, because the struct holds a vector of it by value and
// uses its fields.
#define TRACK_DAMAGE_FIELDS(F)       \
  F(std::optional<std::string>, mod) \
  F(std::vector<Damaged>, damaged)
struct TrackDamage {
  TRACK_DAMAGE_FIELDS(VH_MEMBER)
  VH_REFLECTED(TrackDamage)
};

// Two defaults keep a new Revive from acting: disabled is true and chance is 0. Enabling it means
// changing both, since clearing disabled alone still leaves no chance of revival. revive_count is
// empty rather than 0 at first, so counting has to begin by giving it a value.
#define REVIVE_FIELDS(F)                    \
  F(bool, disabled, true)                   \
  F(double, chance, 0)                      \
  F(double, health_recover, 0)              \
  F(double, health_recover_inc, 0)          \
  F(std::optional<std::string>, animation)  \
  F(std::optional<std::string>, fx)         \
  F(std::optional<std::string>, sound)      \
  F(double, hit_time, 0)                    \
  F(std::optional<std::string>, power_name) \
  F(bool, remove_modifiers, true)           \
  F(double, ts, 0)                          \
  F(std::optional<int>, last_target_id)     \
  F(std::optional<double>, chance_inc)      \
  F(std::optional<int>, revive_count)
struct Revive {
  REVIVE_FIELDS(VH_MEMBER)
  VH_REFLECTED(Revive)
};

// quantity depends on the difficulty and starts at 1, so a component that only names a template
// asks for a single spawn. no_spawn_damage_types is a mask to be tested by shared bits: a mask of
// 0110 and damage of type 0010 overlap, while 1000 does not. Empty means no mask was given, so
// check for a value before the test.
#define DEATH_SPAWNS_FIELDS(F)                      \
  F(std::string, name, "")                          \
  F(PerDifficulty, quantity, 1)                     \
  F(int, spread_nodes, 0)                           \
  F(bool, concurrent_with_death, false)             \
  F(std::optional<double>, delay)                   \
  F(std::optional<Point>, offset)                   \
  F(std::optional<std::string>, spawn_animation)    \
  F(std::optional<uint32_t>, no_spawn_damage_types) \
  F(std::optional<std::string>, fx)                 \
  F(bool, fx_flip_to_source, false)
struct DeathSpawns {
  DEATH_SPAWNS_FIELDS(VH_MEMBER)
  VH_REFLECTED(DeathSpawns)
};
