// A bullet's less common options, read by the bomb, missile, bolt, shotgun, ray, fireball and
// illusion scripts: how an enemy bomb's flight is warped and its damage rolled, how a missile
// steers and re-aims, how a bolt waits in store, where the impact effects go, and a ray's and
// an illusion's drawing. Unset fields keep the behaviour of the common bullet.
// A component of the entity's set: e.get<BulletOptions>(), or "bullet_options" by name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/components/types.h"

// An illusion's animation groups by phase: "start", "loop", "attack", "miss", "death".
using PhaseAnimations = std::map<std::string, std::string, std::less<>>;

#define BULLET_OPTIONS_FIELDS(F)                   \
  /* enemy bombs */                                \
  F(std::optional<double>, warp_time)              \
  F(bool, damage_decay_random, false)              \
  F(std::optional<double>, hit_fx_sort_y_offset)   \
  /* missiles */                                   \
  F(double, max_seek_angle, 0.2)                   \
  F(double, turn_helicoidal_factor, 1.5)           \
  F(bool, rot_dir_from_long_angle, false)          \
  F(std::optional<double>, retarget_range)         \
  /* missiles, enemy bolts and fireballs */        \
  F(std::optional<std::string>, hit_fx_air)        \
  /* bolts kept beside their tower */              \
  F(bool, store, false)                            \
  F(std::optional<double>, store_sort_y_offset)    \
  F(std::optional<std::vector<std::string>>, mods) \
  /* enemy bolts: effects at the target */         \
  F(bool, hit_fx_ignore_offset, false)             \
  F(bool, hit_fx_ignore_offset_air, false)         \
  /* shots exempt from the critical upgrade */     \
  F(bool, ignore_upgrades, false)                  \
  /* rays */                                       \
  F(std::optional<double>, hit_time)               \
  F(std::optional<double>, image_width)            \
  F(bool, track_target, false)                     \
  F(std::optional<double>, ray_duration)           \
  /* fireballs */                                  \
  F(std::optional<std::string>, emit_decal)        \
  /* illusions */                                  \
  F(PhaseAnimations, animations)                   \
  F(std::optional<double>, lead_time)
struct BulletOptions {
  BULLET_OPTIONS_FIELDS(VH_MEMBER)
  VH_REFLECTED(BulletOptions)
};
