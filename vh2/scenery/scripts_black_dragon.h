// The black dragon of the underground stage and its gold pile. The dragon sleeps beside its
// hoard, snoring, waking now and then and at once on a tap; when the stage asks for a raid it
// takes off, crosses the screen from left to right along one of the stage's flight lines and
// burns every tower its fire passes over. While it is away its gold pile may be robbed once.
// A decoration: no health, never targeted, never hurts units.
#pragma once

#include <optional>
#include <vector>

#include "all/components/script.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"
#include "lib/zcore/vector.h"

// One flight line: the height of the crossing and the x coordinates, read in pairs, between
// which the fire is on.
#define DRAGON_PATH_FIELDS(F) \
  F(double, y, 0)             \
  F(std::vector<double>, x_ranges)
struct DragonPath {
  DRAGON_PATH_FIELDS(VH_MEMBER)
  VH_REFLECTED(DragonPath)
};

// One raid the stage asks for: its flight line (from 1) and the bounds, in whole seconds, of
// how long a burnt tower stays out of action. `delay` and `wave` are the stage's own.
#define DRAGON_ATTACK_FIELDS(F) \
  F(double, delay, 0)           \
  F(int, min_time, 1)           \
  F(int, max_time, 1)           \
  F(int, path, 1)               \
  F(int, wave, 0)
struct DragonAttack {
  DRAGON_ATTACK_FIELDS(VH_MEMBER)
  VH_REFLECTED(DragonAttack)
};

using DragonPaths = std::vector<DragonPath>;
// The dragon ("black_dragon" by name): its flight lines and pending raid (both written by the
// stage), whether its gold may be robbed now (written by the dragon), its wake-up bounds, its
// bed and its speeds.
#define BLACK_DRAGON_FIELDS(F)                     \
  F(DragonPaths, dragon_paths)                     \
  F(std::optional<DragonAttack>, attack_requested) \
  F(bool, can_steal_gold, false)                   \
  F(int, wakeup_cooldown_min, 5)                   \
  F(int, wakeup_cooldown_max, 16)                  \
  F(zcore::Point, sleep_pos, 610, 579)             \
  F(double, speed_fly, 360)                        \
  F(double, speed_takeoff, 150)
struct BlackDragon {
  BLACK_DRAGON_FIELDS(VH_MEMBER)
  VH_REFLECTED(BlackDragon)
};

// The gold pile ("dragon_gold" by name): its dragon and whether this raid's gold is taken
// (both reset by the stage), what one theft pays and the coin effect of each payment step.
#define DRAGON_GOLD_FIELDS(F)    \
  F(EntityPtr, dragon)           \
  F(bool, already_stolen, false) \
  F(int, gold_to_steal, 100)     \
  F(std::string, fx, "fx_coin_jump")
struct DragonGold {
  DRAGON_GOLD_FIELDS(VH_MEMBER)
  VH_REFLECTED(DragonGold)
};

namespace vh2_scripts {
// Registers "black_dragon" and "dragon_gold" (at every template load, before the templates).
void register_black_dragon_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::decal_black_dragon {

// Sprite numbers: the dragon, its snoring bubbles, its shadow and the burning spot.
constexpr int kBody = 1;
constexpr int kZzz = 2;
constexpr int kShadow = 3;
constexpr int kBurn = 4;
// Half the dragon's picture beyond each edge of the visible area.
constexpr double kMargin = 96;
// Ahead of the dragon, facing right: where the flame leaves its mouth and where it lands.
constexpr double kFlameAhead = 180;
constexpr double kFireAhead = 120;

// Which fire switches a crossing point passes: the index of the next x and whether the fire
// is on. An empty list never turns on; an odd one stays on to the crossing's end.
struct FireSwitch {
  size_t next = 0;
  bool on = false;
  // True when `x` passed the next listed x (and the switch flipped).
  bool pass(const std::vector<double>& xs, double x);
};

// The shadow's scale and vertical offset for a dragon `dy` px above its bed.
double shadow_scale(double dy);
double shadow_offset_y(double dy);

zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

}  // namespace scripts::decal_black_dragon

namespace scripts::button_steal_dragon_gold {
// Pays `gold_to_steal` in ten coins, 5 frames apart, for a tap while its dragon is away and
// the raid's gold is not yet taken; other taps do nothing.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::button_steal_dragon_gold
