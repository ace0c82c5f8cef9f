// What the two endless stages' bosses share: the record of their powers for the current wave
// group, taken from the endless wave generator at every new group, and the cast series that
// picks powers by their weights while the rolls succeed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "all/wave_db.h"
#include "lib/zcore/co.h"

// The powers of an endless boss: the current group's chances, cooldown and weights (copied at
// every new group; `ts` the start of the running cooldown), the cast animations, the bound on
// powers per series, and each power's path margins {after the visible start, before the
// defend point} and the boss's phase. "endless_boss" by name.
#define ENDLESS_BOSS_FIELDS(F)            \
  F(double, chance, 0)                    \
  F(double, cooldown, 0)                  \
  F(double, multiple_attacks_chance, 0)   \
  F(std::vector<double>, power_chances)   \
  F(double, ts, 0)                        \
  F(std::vector<std::string>, animations) \
  F(int, max_powers_per_series, 4)        \
  F(std::vector<Point>, path_margins)     \
  F(std::string, phase)
struct EndlessBoss {
  ENDLESS_BOSS_FIELDS(VH_MEMBER)
  VH_REFLECTED(EndlessBoss)
};

namespace vh2_scripts {
void register_endless_boss_components(EntityDb& db);
}  // namespace vh2_scripts

namespace endless_boss {

// The boss record of the current group, logged when the wave data has none.
std::optional<EndlessBossConfig> config_now(const Store* store, const std::string& who);

// When the wave group changed since `seen`: takes the new group's record into `b` (the cooldown
// starts again now) and keeps it in `config`. True when it changed.
bool take_group(Store* store, EndlessBoss& b, int& seen, std::optional<EndlessBossConfig>& config,
                const char* log_tag);

// The attack of power `power` (1-based), or nullptr when the boss has none of that number.
const Attack* power_attack(const Entity* self, int power);

// The boss's phase, and the same as its set piece's step, which the battle runner prints.
void set_phase(Entity* self, const std::string& phase);

// The power level of a group: max(0, group - powerProgressionWaveStart).
int power_level(const Store* store, const zcore::Value& powers_config);

// The power of the weights (1-based): the first whose running sum reaches a roll, else the last.
// Only the first `powers` weights count, so a stage whose data serves a boss of more powers never
// names one this boss lacks.
int pick_power(const std::vector<double>& weights, double roll, int powers);

// A power's cast: true when it found what to cast on and cast.
using CastFn = zcore::Co<bool> (*)(Store* store, Entity* self, int power, int level,
                                   zcore::Value powers_config, zcore::Value powers_config_dif);

// One series: while the chance roll succeeds, a power by the weights is cast, and the series
// goes on while the continuation roll succeeds, at most `max_powers_per_series` powers (the
// chances may pass 1 deep into a battle). Every power cast or skipped counts.
zcore::Co<void> y_cast_series(Store* store, Entity* self, CastFn cast, EndlessBossConfig config,
                              const char* log_tag);

// The group a boss last took its record from, and that record.
struct GroupRecord {
  int seen = 0;
  std::optional<EndlessBossConfig> config;
};
// One tick of a boss's powers: a new group's record (the cooldown starting again), and a cast
// series once the cooldown has run out. `record` lives in the boss's coroutine.
zcore::Co<void> y_powers_tick(Store* store, Entity* self, GroupRecord* record, CastFn cast,
                              const char* log_tag);

// Whether the enemy stands where a power may take it: a valid node inside the margins
// {after the path's visible start, before its defend point}; a path without a defend point
// takes none.
bool within_margins(const Entity& e, Point margins);

// The living enemies, not pending removal, with vis, nav_path and health, that pass the flags and
// stand within the margins.
std::vector<EntityPtr> enemies_within(const Store* store, uint32_t vis_flags, uint32_t vis_bans,
                                      Point margins);

}  // namespace endless_boss
