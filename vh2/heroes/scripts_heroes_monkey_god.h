// The monkey god's own fields, beside his scripts (vh2/heroes/scripts_heroes_monkey_god.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "all/components/types.h"
#include "constants.h"

class EntityDb;

// On the monkey god, the cloud: a rally point farther than `min_distance` (or a route over
// water, shallow water or no-walk ground) is reached on it, `extra_speed` faster, with its start,
// loop and end animations; on it his hit and modifier points are `hit_offset` and `mod_offset`,
// and its landing sound comes `end_sound_delay` seconds after the landing starts.
#define CLOUD_WALK_FIELDS(F)                                                        \
  F(double, min_distance, 300)                                                      \
  F(double, extra_speed, 90)                                                        \
  F(std::vector<std::string>, animations, "cloud_start", "cloud_loop", "cloud_end") \
  F(Point, hit_offset, 0, 60)                                                       \
  F(Point, mod_offset, 0, 64)                                                       \
  F(double, end_sound_delay, 14.0 / 30)
struct CloudWalk {
  CLOUD_WALK_FIELDS(VH_MEMBER)
  VH_REFLECTED(CloudWalk)
};

// On the palm modifier: the stun every palmed enemy gets (its template and seconds).
#define MONKEY_PALM_FIELDS(F)                   \
  F(std::string, stun_mod, "mod_shock_and_awe") \
  F(double, stun_duration, 1)
struct MonkeyPalm {
  MONKEY_PALM_FIELDS(VH_MEMBER)
  VH_REFLECTED(MonkeyPalm)
};

namespace vh2_scripts {
// Registers "cloud_walk" and "monkey_palm" (at every template load).
void register_monkey_god_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::hero_monkey_god {
// The hold that keeps him untargetable and immune to every damage while he rides the cloud.
inline constexpr std::string_view CLOUD_HOLD = "monkey_god_cloud";
}  // namespace scripts::hero_monkey_god
