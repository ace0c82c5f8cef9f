// Attack records and the lists that hold them.
//
// The eight attack records (melee_attack, spell_attack, bullet_attack, area_attack,
// aura_attack, mod_attack, spawn_attack, custom_attack) are one struct: a list may hold
// records of different kinds (an area attack in a melee list), and routines read the shared
// fields alike. Each kind is registered under its own name with its own defaults; a field a
// kind does not have stays unset.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/core.h"

#define ATTACK_FIELDS(F)                                                             \
  F(std::string, type)                                                               \
  F(std::optional<std::string>, animation)                                           \
  F(std::optional<std::vector<std::string>>, animations)                             \
  F(std::optional<double>, duration)                                                 \
  F(PerDifficulty, cooldown)                                                         \
  F(std::optional<std::string>, cooldown_group)                                      \
  F(bool, shared_cooldown, false)                                                    \
  F(std::optional<double>, forced_cooldown)                                          \
  F(AttackTestFn, fn_can)                                                            \
  F(AttackTestFn, fn_chance)                                                         \
  F(AttackDamageFn, fn_damage)                                                       \
  F(AttackTestFn, fn_filter)                                                         \
  F(std::optional<double>, hit_time)                                                 \
  F(std::optional<std::vector<double>>, hit_times)                                   \
  F(bool, interrupt_on_dead_target, false)                                           \
  F(bool, interrupt_loop_on_dead_target, false)                                      \
  F(std::optional<double>, dodge_time)                                               \
  F(PerDifficulty, damage_min)                                                       \
  F(PerDifficulty, damage_max)                                                       \
  F(std::optional<double>, damage_inc)                                               \
  F(std::optional<double>, damage_min_inc)                                           \
  F(std::optional<double>, damage_max_inc)                                           \
  F(std::optional<uint32_t>, damage_type)                                            \
  F(std::optional<double>, damage_radius)                                            \
  F(std::optional<uint32_t>, damage_flags)                                           \
  F(std::optional<uint32_t>, damage_bans)                                            \
  F(bool, ignore_stun, false)                                                        \
  F(bool, ignore_rally_change, false)                                                \
  F(bool, instakill, false)                                                          \
  F(std::optional<int>, loops)                                                       \
  F(std::optional<double>, chance)                                                   \
  F(std::optional<double>, chance_inc)                                               \
  F(std::optional<int>, level)                                                       \
  F(std::optional<double>, xp_gain_factor)                                           \
  F(std::optional<std::string>, xp_from_skill)                                       \
  F(std::optional<int>, xp_dest_id)                                                  \
  F(uint32_t, vis_flags, 0)                                                          \
  F(uint32_t, vis_bans, 0)                                                           \
  F(bool, disabled, false)                                                           \
  F(std::optional<std::string>, hit_fx)                                              \
  F(std::optional<std::string>, hit_decal)                                           \
  F(std::optional<Point>, hit_fx_offset)                                             \
  F(std::optional<Point>, hit_decal_offset)                                          \
  F(bool, hit_fx_once, false)                                                        \
  F(bool, hit_fx_flip, false)                                                        \
  F(std::optional<Point>, hit_offset)                                                \
  F(std::optional<std::string>, sound)                                               \
  F(std::optional<std::string>, sound_hit)                                           \
  F(DeepValue, sound_args)                                                           \
  F(DeepValue, sound_hit_args)                                                       \
  F(bool, track_damage, false)                                                       \
  F(std::optional<std::vector<std::string>>, pop)                                    \
  F(std::optional<double>, pop_chance)                                               \
  F(std::optional<uint32_t>, pop_conds)                                              \
  F(double, ts, 0)                                                                   \
  /* area attacks */                                                                 \
  F(std::optional<int>, count)                                                       \
  F(std::optional<int>, min_count)                                                   \
  F(std::optional<std::string>, mod)                                                 \
  F(bool, not_first, false)                                                          \
  F(DeepValue, signal)                                                               \
  F(bool, include_blocked, false)                                                    \
  /* power upgrades */                                                               \
  F(std::optional<std::string>, power_name)                                          \
  F(std::optional<double>, cooldown_inc)                                             \
  F(std::optional<double>, range_inc)                                                \
  /* set while the tower's powers are silenced: the cooldown resumes from it */      \
  F(std::optional<double>, silence_ts)                                               \
  /* ranged, spell and mod attacks */                                                \
  F(std::optional<std::string>, spell)                                               \
  F(std::optional<double>, min_range)                                                \
  F(std::optional<double>, max_range)                                                \
  F(std::optional<double>, cast_time)                                                \
  F(std::optional<std::string>, bullet)                                              \
  F(std::optional<std::vector<Point>>, bullet_start_offset)                          \
  F(std::optional<std::vector<Point>>, bullet_shot_start_offset)                     \
  F(std::optional<double>, damage_factor)                                            \
  F(TargetFilterFn, filter_fn)                                                       \
  F(bool, hold_advance, false)                                                       \
  F(bool, check_target_before_shot, false)                                           \
  F(bool, ignore_hit_offset, false)                                                  \
  F(std::optional<double>, max_track_distance)                                       \
  F(std::optional<double>, node_prediction)                                          \
  F(bool, requires_magic, false)                                                     \
  F(bool, reset_to_target_pos, false)                                                \
  F(std::optional<double>, shoot_time)                                               \
  F(std::optional<std::vector<double>>, shoot_times)                                 \
  F(std::optional<std::string>, sprite_group)                                        \
  F(bool, sync_animation, false)                                                     \
  F(std::optional<Point>, target_pos)                                                \
  /* aura and spawn attacks */                                                       \
  F(std::optional<std::string>, name)                                                \
  F(bool, interrupt_to_cast, false)                                                  \
  F(std::optional<std::string>, entity)                                              \
  F(std::optional<double>, spawn_time)                                               \
  /* tower attack lists: price of the power that unlocks the attack; clone limits */ \
  F(std::optional<double>, price)                                                    \
  F(PerDifficulty, max_clones)                                                       \
  /* soldier attacks: loop and end sounds of looped blows, the shot's own sound, */  \
  /* the aura left where an area blow lands, a volley's experience given once, */    \
  /* and the aura a timed action puts on its soldier */                              \
  F(std::optional<std::string>, sound_loop)                                          \
  F(DeepValue, sound_loop_args)                                                      \
  F(std::optional<std::string>, sound_end)                                           \
  F(std::optional<std::string>, sound_shoot)                                         \
  F(std::optional<std::string>, hit_aura)                                            \
  F(bool, xp_from_skill_once, false)                                                 \
  F(std::optional<std::string>, aura)                                                \
  /* hero skill attacks: reach of a summons in path nodes, shots per cast, the */    \
  /* chance of an instant kill, the mines that may lie and the terrain they */       \
  /* need, the radius that sets an area blow off, templates it hurts more */         \
  F(std::optional<int>, range_nodes)                                                 \
  F(std::optional<int>, burst)                                                       \
  F(std::optional<double>, instakill_chance)                                         \
  F(std::optional<int>, max_mines)                                                   \
  F(std::optional<int>, valid_terrains)                                              \
  F(std::optional<double>, trigger_radius)                                           \
  F(std::optional<std::vector<std::string>>, extra_damage_templates)                 \
  F(std::optional<double>, extra_damage_factor)
// Lists hold these records by value, so one vector can mix kinds without cutting any of them down
// to a common base. The price is that the compiler does not stop a routine from reading a field
// that the record's kind lacks; test the optional first. A test on an optional asks whether it is
// set, not whether it is nonzero: a chance holding 0 tests true and yields 0, while an unset
// chance tests false. Growing a list can move its records, so a pointer or reference to an Attack
// must not be kept across an insertion.
struct Attack {
  // Members are declared in the order of the rows. Singular and plural forms, such as hit_time
  // with hit_times, shoot_time with shoot_times and animation with animations, are separate
  // members, and nothing in the record stops both from being set or keeps them in step. The plain
  // bool fields start false, so a kind without such a flag looks the same as one that has it
  // switched off. State such as silence_ts sits beside the settings, so copying a record copies
  // that state with it.
  ATTACK_FIELDS(VH_MEMBER)
  VH_REFLECTED(Attack)
};

// {target_id, attack}: the last melee attack chosen (attack is its index in `attacks`).
#define LAST_ATTACK_FIELDS(F)      \
  F(std::optional<int>, target_id) \
  F(std::optional<int>, attack)
// The target is held as an id, not as a pointer, so this record does not keep the target's entity
// alive, and the id has to be looked up again before use. The index counts positions in the attack
// list, not in `order`; inserting, removing or moving attacks can leave it pointing at a different
// one.
struct LastAttack {
  // The two optionals are set independently, so a LastAttack that exists may still hold no target
  // or no attack. Test each before reading it, besides testing that the owner has a LastAttack at
  // all.
  LAST_ATTACK_FIELDS(VH_MEMBER)
  VH_REFLECTED(LastAttack)
};

// The cooldown and forced_cooldown here belong to the whole list and are separate from the fields
// of the same names in each Attack; the record's own cooldown is even another type, PerDifficulty.
// Setting one does not change the other. `order` is given an initial value, unlike the one in
// Attacks, so a fresh Melee has an empty `attacks` but not an empty `order`: check an entry
// against the size of the list before using it.
#define MELEE_FIELDS(F)                          \
  F(bool, continue_in_cooldown, false)           \
  F(std::optional<double>, range)                \
  F(std::optional<double>, cooldown)             \
  F(CanPickFn, fn_can_pick)                      \
  F(std::optional<double>, forced_cooldown)      \
  F(std::string, arrived_slot_animation, "idle") \
  F(std::vector<Attack>, attacks)                \
  F(std::vector<int>, order, 1)                  \
  F(std::optional<LastAttack>, last_attack)      \
  F(double, forced_ts, 0)
// A copy of a Melee takes its attacks, last_attack and forced_ts together, so the copied index
// still refers to the matching record of the copied list. The copy also inherits the remembered
// target and the running time stamp, which matters when a record already in use serves as the
// source.
struct Melee {
  MELEE_FIELDS(VH_MEMBER)
  VH_REFLECTED(Melee)
};

// Range is kept at two levels: this optional one for the component, and min_range and max_range in
// each Attack. They are independent values, so changing one leaves the others as they were. As in
// Melee, `order` has an initial value while `attacks` starts empty.
#define RANGED_FIELDS(F)                    \
  F(std::optional<double>, range)           \
  F(std::optional<double>, cooldown)        \
  F(std::optional<double>, forced_cooldown) \
  F(double, forced_ts, 0)                   \
  F(bool, go_back_during_cooldown, false)   \
  F(bool, range_while_blocking, false)      \
  F(std::vector<Attack>, attacks)           \
  F(std::vector<int>, order, 1)
// The elements are the same Attack type as in Melee, so a routine that takes one Attack works on
// both. A routine that takes the whole component does not carry over: there is no last_attack or
// fn_can_pick here.
struct Ranged {
  RANGED_FIELDS(VH_MEMBER)
  VH_REFLECTED(Ranged)
};

// timed_attacks, timed_actions and auras: a list of attack records.
#define ATTACK_SET_FIELDS(F) F(std::vector<Attack>, list)
// There is no shared cooldown, time stamp or `order` at this level, so whatever timing an entry
// needs has to come from its own Attack. The type is the same for all three components, so it
// cannot tell code which of them it was handed. A fresh set has an empty list.
struct AttackSet {
  ATTACK_SET_FIELDS(VH_MEMBER)
  VH_REFLECTED(AttackSet)
};

// attacks: a tower's (or boss's) attacks.
#define ATTACKS_FIELDS(F)            \
  F(double, range, 0)                \
  F(std::optional<double>, cooldown) \
  F(bool, hide_range, false)         \
  F(std::vector<Attack>, list)       \
  F(std::vector<int>, order)
// Here range is a plain number starting at 0, so a range never set cannot be told from a range of
// 0, while Ranged keeps the two apart with an optional. The records are in `list`, not `attacks`,
// and `order` starts empty.
struct Attacks {
  // The struct does not tie `order` to `list`: with two records in the list and nothing written to
  // `order`, the sizes are 2 and 0. Code that adds or removes a record must update `order` itself
  // if it relies on it.
  ATTACKS_FIELDS(VH_MEMBER)
  VH_REFLECTED(Attacks)
};
