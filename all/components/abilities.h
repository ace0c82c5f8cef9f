// Spawners and graveyards, idle behaviour, terrain variants, tunnels, count groups, special
// moves, polymorph, taunts, moon and endless effects, and markers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/components/core.h"

// Lists each field as type, name and default values, and takes the macro F to apply to them, so
// one list can serve both the members and other walks over the fields. Add a field here, not in
// the struct, or such walks miss it. Notes inside the list must use the block form: after line
// splicing, a line comment would swallow the rest of the macro. An optional without a default
// starts unset, which stays distinct from 0 or an empty text. spawn_data is shared with the wave
// row, so a write through it reaches the row too.
#define SPAWNER_FIELDS(F)                                                           \
  F(std::vector<int>, allowed_subpaths, 1, 2, 3)                                    \
  F(std::optional<std::string>, animation_start)                                    \
  F(std::optional<std::string>, animation_loop)                                     \
  F(std::optional<std::string>, animation_end)                                      \
  F(bool, check_node_valid, false)                                                  \
  F(int, count, 0)                                                                  \
  F(std::optional<std::string>, count_group_name)                                   \
  F(std::optional<std::string>, count_group_type)                                   \
  F(std::optional<int>, count_group_max)                                            \
  F(double, cycle_time, 0)                                                          \
  F(std::string, entity, "")                                                        \
  F(bool, eternal, false)                                                           \
  F(std::optional<Point>, forced_waypoint_offset)                                   \
  F(std::string, initial_spawn_animation, "idle")                                   \
  F(bool, keep_gold, false)                                                         \
  F(std::optional<std::string>, name)                                               \
  F(int, node_offset, 0)                                                            \
  F(DeepValue, patch_props)                                                         \
  F(Point, pos_offset)                                                              \
  F(std::optional<std::vector<double>>, random_cycle)                               \
  F(bool, random_subpath, false)                                                    \
  F(std::optional<std::vector<int>>, random_node_offset_range)                      \
  F(bool, use_node_pos, false)                                                      \
  F(std::optional<int>, pi)                                                         \
  F(std::optional<int>, spi)                                                        \
  F(std::optional<int>, ni)                                                         \
  F(bool, interrupt, false)                                                         \
  /* handed over by the wave that started the spawner (shared with the wave row) */ \
  F(zcore::Value, spawn_data)                                                       \
  /* further fields of the spawning routines */                                     \
  F(std::optional<int>, _last_subpath)                                              \
  F(std::optional<Point>, forced_waypoint)                                          \
  F(std::optional<std::string>, animation_concurrent)                               \
  F(std::optional<std::string>, spawn_sound)                                        \
  F(DeepValue, spawn_sound_args)                                                    \
  F(std::optional<int>, owner_id)
// Members come out in list order, so reordering the list changes the layout and the order of
// initialization.
struct Spawner {
  SPAWNER_FIELDS(VH_MEMBER)
  VH_REFLECTED(Spawner)
};

// The three vis_ masks start at 0, with no bit set, so a template has to name the flags it wants.
// excluded_templates and spawn_pos are optional lists: unset and empty are two different states,
// and code reading them must test for a value first.
#define GRAVEYARD_FIELDS(F)                                      \
  F(double, dead_time, 0.5)                                      \
  F(double, spawn_interval, 0.1)                                 \
  F(DeepValue, spawns_by_health)                                 \
  F(std::optional<std::vector<std::string>>, excluded_templates) \
  F(uint32_t, vis_bans, 0)                                       \
  F(uint32_t, vis_flags, 0)                                      \
  F(uint32_t, vis_has, 0)                                        \
  F(std::optional<int>, pi)                                      \
  F(std::optional<std::vector<Point>>, spawn_pos)                \
  F(std::optional<double>, check_interval)
struct Graveyard {
  GRAVEYARD_FIELDS(VH_MEMBER)
  VH_REFLECTED(Graveyard)
};

// Settings such as cooldown, chance and walk_dist stand beside running state such as last_dir and
// last_animation. Copying a used component therefore copies its state as well; a fresh one starts
// with direction 1 and the animation "idle".
#define IDLE_FLIP_FIELDS(F)                              \
  F(double, cooldown, 5)                                 \
  F(double, chance, 0.4)                                 \
  F(double, walk_dist, 0)                                \
  F(std::optional<std::vector<std::string>>, animations) \
  F(bool, loop, true)                                    \
  F(double, ts, 0)                                       \
  F(double, ts_counter, 0)                               \
  F(int, last_dir, 1)                                    \
  F(std::string, last_animation, "idle")
struct IdleFlip {
  IDLE_FLIP_FIELDS(VH_MEMBER)
  VH_REFLECTED(IdleFlip)
};

using WalkFlips = std::map<std::string, bool>;
// WalkFlips is an alias because the comma in std::map<std::string, bool> would make the
// preprocessor split the type into two macro arguments. The default map holds one entry, "walk"
// set to true. The default vis_bans joins two flags with a bitwise or, so a template that sets its
// own value must repeat those it wants to keep.
#define WATER_FIELDS(F)                              \
  F(uint32_t, vis_bans, F_BLOCK | F_SKELETON)        \
  F(std::string, sprite_suffix, "_water")            \
  F(WalkFlips, angles_flip_vertical, {"walk", true}) \
  F(double, speed_factor, 1)                         \
  F(std::optional<Point>, hit_offset)                \
  F(std::optional<Point>, mod_offset)                \
  F(std::optional<Point>, health_bar_offset)         \
  F(bool, health_bar_hidden, false)                  \
  F(std::optional<int>, last_terrain_type)           \
  F(DeepValue, ignore_pi)                            \
  /* the land bans, kept while in water */           \
  F(std::optional<uint32_t>, _orig_vis_bans)
// _orig_vis_bans is optional so that saved bans of 0 differ from no saved bans. Code that restores
// the land bans has to test for a value, not for a nonzero mask.
struct Water {
  WATER_FIELDS(VH_MEMBER)
  VH_REFLECTED(Water)
};

#define CLIFF_FIELDS(F)                                          \
  F(uint32_t, vis_bans, F_BLOCK | F_SKELETON | F_LAVA | F_DRILL) \
  F(std::string, sprite_suffix, "_cliff")                        \
  F(std::optional<std::vector<int>>, hide_sprite_ids)            \
  F(double, speed_factor, 0.7)                                   \
  F(double, fall_accel, 300)                                     \
  F(std::optional<int>, last_terrain_type)                       \
  F(std::optional<Point>, fall_to_pos)                           \
  /* the land bans, kept while on the cliff */                   \
  F(std::optional<uint32_t>, _orig_vis_bans)
// Keeps its own last_terrain_type and _orig_vis_bans, separate from those of Water, so an entity
// with both components has two saved masks.
struct Cliff {
  CLIFF_FIELDS(VH_MEMBER)
  VH_REFLECTED(Cliff)
};

// An enemy under way in a tunnel and the battle time at which it comes out.
#define TUNNEL_PICK_FIELDS(F) \
  F(double, release_ts, 0)    \
  F(EntityPtr, enemy)
// release_ts is a point in battle time, not a duration: an enemy due out 3 seconds after time 40
// has 43 here. This type must stay above Tunnel, whose list names it.
struct TunnelPick {
  TUNNEL_PICK_FIELDS(VH_MEMBER)
  VH_REFLECTED(TunnelPick)
};

#define TUNNEL_FIELDS(F)                     \
  F(std::optional<int>, pick_pi)             \
  F(std::optional<int>, pick_ni)             \
  F(std::optional<int>, place_pi)            \
  F(std::optional<int>, place_ni)            \
  F(double, speed_factor, 2)                 \
  F(int, entrance_nodes, 15)                 \
  F(int, exit_nodes, 15)                     \
  F(std::vector<TunnelPick>, picked_enemies) \
  F(std::optional<std::string>, pick_fx)     \
  F(std::optional<std::string>, place_fx)    \
  F(std::optional<std::string>, name)
struct Tunnel {
  TUNNEL_FIELDS(VH_MEMBER)
  VH_REFLECTED(Tunnel)
};

// The type starts as COUNT_GROUP_CONCURRENT, while the name has no default. Spawner has
// count_group_name and count_group_type as optionals, so a spawner can leave the type open,
// whereas this component always has one.
#define COUNT_GROUP_FIELDS(F)                  \
  F(std::optional<std::string>, name)          \
  F(std::string, type, COUNT_GROUP_CONCURRENT) \
  F(bool, in_limbo, false)
struct CountGroup {
  COUNT_GROUP_FIELDS(VH_MEMBER)
  VH_REFLECTED(CountGroup)
};

// The two trailing texts are the elements of the default vector, "teleport_out" first and
// "teleport_in" second. A template that replaces the vector replaces both, so it should keep the
// order and the count. The sound and effects are optional and start unset.
#define TELEPORT_FIELDS(F)                                               \
  F(double, min_distance, 0)                                             \
  F(std::vector<std::string>, animations, "teleport_out", "teleport_in") \
  F(double, delay, 0)                                                    \
  F(bool, disabled, false)                                               \
  /* its sound; the effects where it vanishes and appears */             \
  F(std::optional<std::string>, sound)                                   \
  F(std::optional<std::string>, fx_out)                                  \
  F(std::optional<std::string>, fx_in)
struct Teleport {
  TELEPORT_FIELDS(VH_MEMBER)
  VH_REFLECTED(Teleport)
};

// The default animations are three, in the order start, loop, end, one more than Teleport has.
// extra_speed is written as a multiple of FPS, so changing that constant changes this default too:
// an FPS of 30 would give 90.
#define TRANSFER_FIELDS(F)                                                                   \
  F(double, min_distance, 0)                                                                 \
  F(std::vector<std::string>, animations, "transfer_start", "transfer_loop", "transfer_end") \
  F(double, extra_speed, 3 * FPS)                                                            \
  F(bool, disabled, false)                                                                   \
  F(std::optional<std::string>, sound_loop)                                                  \
  F(std::optional<std::string>, particles_name)
struct Transfer {
  TRANSFER_FIELDS(VH_MEMBER)
  VH_REFLECTED(Transfer)
};

using NameMap = std::map<std::string, std::string>;
// NameMap, like WalkFlips, hides the comma of a map type from the preprocessor. The map starts
// empty. The four transfer_ factors start unset, so a factor of 0 can be told from one that was
// never given.
#define POLYMORPH_FIELDS(F)                                \
  F(NameMap, custom_entity_names)                          \
  F(std::optional<std::vector<std::string>>, hit_fx_sizes) \
  F(std::optional<double>, transfer_lives_cost_factor)     \
  F(std::optional<double>, transfer_gold_factor)           \
  F(std::optional<double>, transfer_health_factor)         \
  F(std::optional<double>, transfer_speed_factor)          \
  F(std::optional<std::vector<std::string>>, pop)
struct Polymorph {
  POLYMORPH_FIELDS(VH_MEMBER)
  VH_REFLECTED(Polymorph)
};

// The element record of `taunts.sets`.
#define TAUNT_SET_FIELDS(F)                 \
  F(std::optional<std::string>, format)     \
  F(int, start_idx, 1)                      \
  F(int, end_idx, 1)                        \
  F(std::optional<std::vector<int>>, idxs)  \
  F(std::optional<std::string>, decal_name) \
  F(std::optional<Point>, pos)              \
  F(std::optional<Point>, offset)
// Declared before the TauntSets alias and Taunts, which use it as the map's value type. start_idx
// and end_idx both begin at 1, while idxs is a separate optional list with no default.
struct TauntSet {
  TAUNT_SET_FIELDS(VH_MEMBER)
  VH_REFLECTED(TauntSet)
};

using TauntSets = std::map<std::string, TauntSet>;
// The delay bounds default to 15 and 20, and nothing here enforces their order, so a template that
// changes one should keep delay_min at or below delay_max. decal_name and pos exist both here and
// in TauntSet, optional in each, so either level can leave them unset. offset is a plain Point
// here but optional in a set.
#define TAUNTS_FIELDS(F)                    \
  F(double, delay_min, 15)                  \
  F(double, delay_max, 20)                  \
  F(double, duration, 4)                    \
  F(TauntSets, sets)                        \
  F(Point, offset)                          \
  F(std::optional<std::string>, decal_name) \
  F(double, ts, 0)                          \
  F(double, next_ts, 0)                     \
  F(std::optional<Point>, pos)
struct Taunts {
  TAUNTS_FIELDS(VH_MEMBER)
  VH_REFLECTED(Taunts)
};

// Inactive by default, and each effect is an optional of its own, so a template can give a speed
// factor without touching damage. Readers must test each for a value: treating an unset factor as
// 0 would be a different effect from leaving it out.
#define MOON_FIELDS(F)                          \
  F(bool, active, false)                        \
  F(std::optional<double>, speed_factor)        \
  F(std::optional<double>, damage_factor)       \
  F(std::optional<double>, regen_hp)            \
  F(std::optional<std::string>, transform_name) \
  F(std::optional<double>, lifesteal_damage_factor)
struct Moon {
  MOON_FIELDS(VH_MEMBER)
  VH_REFLECTED(Moon)
};

// {progression key, field path, rounding flag} of the endless mode's scaling.
#define ENDLESS_FACTOR_FIELDS(F) \
  F(std::string, key)            \
  F(std::string, path)           \
  F(bool, round, false)
// key and path start empty, so an entry means nothing until both are filled in; rounding is off
// unless asked for.
struct EndlessFactor {
  ENDLESS_FACTOR_FIELDS(VH_MEMBER)
  VH_REFLECTED(EndlessFactor)
};

// The list is optional as a whole: no factor_map and an empty one are different states, and a
// reader has to check before walking it.
#define ENDLESS_FIELDS(F) F(std::optional<std::vector<EndlessFactor>>, factor_map)
struct Endless {
  ENDLESS_FIELDS(VH_MEMBER)
  VH_REFLECTED(Endless)
};

// The count and the flag are stored separately and nothing here derives one from the other, so
// code that changes block_count has to look after blocked itself.
#define PLANT_FIELDS(F)  \
  F(int, block_count, 0) \
  F(bool, blocked, false)
struct Plant {
  PLANT_FIELDS(VH_MEMBER)
  VH_REFLECTED(Plant)
};

// Has no fields and so needs no list; what it tells is that an entity has the component. It still
// carries VH_REFLECTED like the other components.
struct Crystal {
  VH_REFLECTED(Crystal)
};
