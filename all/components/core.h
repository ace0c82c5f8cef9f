// Core components: position and facing, hit points and their bar, movement and navigation,
// visibility flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "all/components/fwd.h"
#include "all/components/types.h"
#include "constants.h"

// Colours are {r, g, b} or {r, g, b, a}, components 0..255.
using Color = std::vector<double>;

// Each list is the single place where the struct's members are written: an F entry gives a type, a
// name and then any number of initial values. Backslashes join the lines into one before comments
// are read, so a remark inside a list must use the block form; a line comment would swallow every
// entry after it. A type with a bare comma, such as a map's two arguments, would be split by the
// preprocessor and needs an alias.
#define POS_FIELDS(F) \
  F(double, x, 0)     \
  F(double, y, 0)
// Stands in for a Point wherever one is expected, through the implicit conversion below. That
// conversion builds a new Point, so changing the result does not move the entity.
struct Pos {
  POS_FIELDS(VH_MEMBER)
  VH_REFLECTED(Pos)
  operator Point() const { return Point{x, y}; }  // NOLINT
  // Copies the coordinates only, so a further entry in POS_FIELDS would keep its old value here. A
  // Pos at 3, 4 assigned Point{10, 20} ends at 10, 20; the returned reference allows chained
  // assignment.
  Pos& operator=(const Point& p) {
    x = p.x;
    y = p.y;
    return *this;
  }
};

#define HEADING_FIELDS(F) F(double, angle, 0)
struct Heading {
  HEADING_FIELDS(VH_MEMBER)
  VH_REFLECTED(Heading)
};

// A new record has a maximum of 10 but no current hit points: hp stays empty until something fills
// it, and reading an empty optional with * is undefined. Empty also differs from 0, which is a
// real amount. damage_factor starts at 1, the neutral value for a multiplier, and the two damage
// type masks start with no bit set.
#define HEALTH_FIELDS(F)                                                                   \
  F(PerDifficulty, hp_max, 10)                                                             \
  F(std::optional<double>, hp)                                                             \
  F(std::optional<double>, hp_healed)                                                      \
  F(bool, dead, false)                                                                     \
  F(double, dead_lifetime, 2)                                                              \
  F(bool, ignore_damage, false)                                                            \
  F(bool, ignore_delete_after, false)                                                      \
  F(std::optional<double>, raw_armor)                                                      \
  F(std::optional<double>, raw_magic_armor)                                                \
  F(PerDifficulty, armor, 0)                                                               \
  F(PerDifficulty, magic_armor, 0)                                                         \
  F(double, poison_armor, 0)                                                               \
  F(double, spiked_armor, 0)                                                               \
  F(double, damage_factor, 1)                                                              \
  F(std::optional<double>, damage_factor_magical)                                          \
  F(uint32_t, immune_to, 0)                                                                \
  F(uint32_t, last_damage_types, 0)                                                        \
  F(OnDamageFn, on_damage)                                                                 \
  F(std::optional<double>, delete_after)                                                   \
  F(double, death_ts, 0)                                                                   \
  /* further fields: remove at once, per-level increments, the power that upgrades them */ \
  F(bool, delete_now, false)                                                               \
  F(std::optional<double>, hp_inc)                                                         \
  F(std::optional<double>, armor_inc)                                                      \
  F(std::optional<std::string>, power_name)                                                \
  F(std::optional<std::string>, armor_power_name)
struct Health {
  HEALTH_FIELDS(VH_MEMBER)
  VH_REFLECTED(Health)
};

// Each colour can be missing on its own, so test them one by one. A colour that is present may
// have three or four components; check the size before reading the fourth.
#define HEALTH_BAR_COLORS_FIELDS(F) \
  F(std::optional<Color>, black)    \
  F(std::optional<Color>, bg)       \
  F(std::optional<Color>, fg)
struct HealthBarColorSet {
  HEALTH_BAR_COLORS_FIELDS(VH_MEMBER)
  VH_REFLECTED(HealthBarColorSet)
};

// The two numbers after offset initialise one Point, at 0, 35. colors is optional as a whole and
// so are the colours inside it, which makes two levels to test.
#define HEALTH_BAR_FIELDS(F)                  \
  F(Point, offset, 0, 35)                     \
  F(int, type, HEALTH_BAR_SIZE_SMALL)         \
  F(bool, hidden, false)                      \
  F(double, z, Z_OBJECTS)                     \
  F(std::optional<double>, draw_order)        \
  F(std::optional<double>, sort_y_offset)     \
  F(SystemOwned<RenderFrame>, frames)         \
  F(std::optional<double>, black_bar_hp)      \
  F(std::optional<HealthBarColorSet>, colors) \
  /* the land offset, kept while in water */  \
  F(std::optional<Point>, _orig_offset)
struct HealthBar {
  HEALTH_BAR_FIELDS(VH_MEMBER)
  VH_REFLECTED(HealthBar)
};

// The times start at 0 rather than empty, so a record that was never hit looks the same as one hit
// at time 0.
#define REGEN_FIELDS(F)                \
  F(double, health, 0)                 \
  F(double, cooldown, 0)               \
  F(bool, ignore_stun, false)          \
  F(bool, ignore_freeze, false)        \
  F(bool, ignore_mods, false)          \
  F(double, ts_counter, 0)             \
  F(double, last_hit_standoff_time, 2) \
  F(double, last_hit_ts, 0)            \
  F(bool, is_idle, false)              \
  F(double, ts, 0)
struct Regen {
  REGEN_FIELDS(VH_MEMBER)
  VH_REFLECTED(Regen)
};

// A new Motion counts as arrived. Nothing here ties arrived to dest, so code that writes one must
// keep the other in step. With max_speed 40, accel 10 and speed_limit 60, the limit is reached
// after 2 seconds.
#define MOTION_FIELDS(F)                                                                \
  F(Point, dest)                                                                        \
  F(std::optional<Point>, forced_waypoint)                                              \
  F(bool, invulnerable, false)                                                          \
  F(PerDifficulty, max_speed, 0)                                                        \
  F(Point, speed)                                                                       \
  F(bool, arrived, true)                                                                \
  /* further fields: a steady gain of max_speed up to speed_limit (walk, per second) */ \
  F(std::optional<double>, accel)                                                       \
  F(PerDifficulty, speed_limit)
struct Motion {
  MOTION_FIELDS(VH_MEMBER)
  VH_REFLECTED(Motion)
};

#define FORCE_MOTION_FIELDS(F)          \
  F(Point, a)                           \
  F(Point, v)                           \
  F(double, fr, 0.1)                    \
  F(double, a_step, 10)                 \
  F(std::optional<double>, max_a)       \
  F(std::optional<double>, max_v)       \
  F(std::optional<double>, ramp_radius) \
  F(double, ramp_min_factor, 0.1)       \
  F(double, ramp_max_factor, 1)
struct ForceMotion {
  FORCE_MOTION_FIELDS(VH_MEMBER)
  VH_REFLECTED(ForceMotion)
};

// The four integers start at 1, not 0, so 0 is no substitute for a fresh value. An absent prev_pis
// and a present but empty list are different states.
#define NAV_PATH_FIELDS(F) \
  F(int, pi, 1)            \
  F(int, spi, 1)           \
  F(int, ni, 1)            \
  F(int, dir, 1)           \
  F(std::optional<std::vector<int>>, prev_pis)
struct NavPath {
  NAV_PATH_FIELDS(VH_MEMBER)
  VH_REFLECTED(NavPath)
};

// immune_to starts with every bit of DAMAGE_ALL_TYPES except those of DAMAGE_POISON: if the masks
// were 0111 and 0010, the result would be 0101.
#define NAV_RALLY_FIELDS(F)                                 \
  F(Point, pos)                                             \
  F(std::optional<Point>, center)                           \
  F(bool, requires_node_nearby, true)                       \
  F(uint32_t, immune_to, DAMAGE_ALL_TYPES & ~DAMAGE_POISON) \
  F(bool, new_, false)
// `new` is a C++ keyword: the member is `new_`, its reflected name is "new".
struct NavRally {
  NAV_RALLY_FIELDS(VH_MEMBER)
  VH_REFLECTED(NavRally)
};

// Both masks accept land or ice, so test a terrain with a bitwise and; comparing for equality
// would reject plain land. They are independent, and widening one leaves the other as it was.
#define NAV_GRID_FIELDS(F)                                \
  F(int, valid_terrains, TERRAIN_LAND | TERRAIN_ICE)      \
  F(int, valid_terrains_dest, TERRAIN_LAND | TERRAIN_ICE) \
  F(std::vector<Point>, waypoints)                        \
  F(bool, ignore_waypoints, false)
struct NavGrid {
  NAV_GRID_FIELDS(VH_MEMBER)
  VH_REFLECTED(NavGrid)
};

// duration starts at 0, so code that divides elapsed time by it must rule out zero first.
#define FADE_FIELDS(F)   \
  F(double, duration, 0) \
  F(double, after, 0)    \
  F(double, ts, 0)
struct Fade {
  FADE_FIELDS(VH_MEMBER)
  VH_REFLECTED(Fade)
};

// An empty bans_in_battlefield means no value was given, while 0 is a real mask that bans nothing.
#define VIS_FIELDS(F)                                        \
  F(uint32_t, flags, 0)                                      \
  F(uint32_t, bans, 0)                                       \
  /* further field: bosses' bans while on the battlefield */ \
  F(std::optional<uint32_t>, bans_in_battlefield)
struct Vis {
  VIS_FIELDS(VH_MEMBER)
  VH_REFLECTED(Vis)
};

#define CLOAK_FIELDS(F) \
  F(uint32_t, flags, 0) \
  F(uint32_t, bans, 0)  \
  F(std::optional<double>, alpha)
struct Cloak {
  CLOAK_FIELDS(VH_MEMBER)
  VH_REFLECTED(Cloak)
};

// The bans come before the flags here, the reverse of Vis and Cloak. Both have the same type, so a
// swap by position would compile without complaint.
#define MARK_FLAGS_FIELDS(F) \
  F(uint32_t, vis_bans, 0)   \
  F(uint32_t, vis_flags, 0)
struct MarkFlags {
  MARK_FLAGS_FIELDS(VH_MEMBER)
  VH_REFLECTED(MarkFlags)
};
