/*
 * Drives the powers of an endless boss from the wave generator's records. On each tick
 * y_powers_tick first lets take_group copy a new group's numbers into EndlessBoss, then, once the
 * cooldown has passed, awaits y_cast_series, which rolls for powers and calls the boss's own cast
 * function. The targeting helpers at the end stand apart from that loop. EndlessBoss::phase keeps
 * the lasting phase, while the set piece's phase also shows the power being cast.
 */
#include "vh2/bosses/endless_boss.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/path_db.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"
#include "vh2/game_scripts.h"

VH_REFLECT(EndlessBoss, ENDLESS_BOSS_FIELDS)

namespace vh2_scripts {

void register_endless_boss_components(EntityDb& db) {
  game_scripts::own_component<EndlessBoss>(db, "endless_boss");
}

}  // namespace vh2_scripts

namespace endless_boss {

std::optional<EndlessBossConfig> config_now(const Store* store, const std::string& who) {
  std::optional<EndlessBossConfig> c = wave_db.get_endless_boss_config(store->wave_group_number);
  if (!c) game_scripts::logger().error("get_endless_boss_config failed for %s", who);
  return c;
}

bool take_group(Store* store, EndlessBoss& b, int& seen, std::optional<EndlessBossConfig>& config,
                const char* log_tag) {
  if (store->wave_group_number == seen) return false;
  // Marked as seen before the lookup, so a group without a record is looked up once and not again
  // on every tick.
  seen = store->wave_group_number;
  game_scripts::logger().debug("%s: setting wave config for %s", log_tag, seen);
  config = wave_db.get_endless_boss_config(seen);
  if (!config) {
    // A failed lookup leaves the old cooldown and weights in place; the zero chance and the empty
    // config both keep them from being used.
    b.chance = 0;
    return true;
  }
  b.chance = config->chance;
  b.cooldown = config->cooldown;
  b.multiple_attacks_chance = config->multiple_attacks_chance;
  b.power_chances.clear();
  // The config list counts from 1 and the vector from 0, so the weight of power 1 lands at index
  // 0.
  for (int i = 1; i <= config->power_chances.length(); ++i) {
    b.power_chances.push_back(config->power_chances[i].number_or(0));
  }
  b.ts = store->tick_ts;
  return true;
}

namespace {

// Leaves EndlessBoss::phase alone, so that y_cast_series can put the lasting phase back when it
// ends.
void show_step(Entity* self, const std::string& step) {
  if (SetPiece* sp = self->get<SetPiece>()) sp->phase = zcore::Value(step);
}

}  // namespace

const Attack* power_attack(const Entity* self, int power) {
  if (!self->attacks || power < 1 || power > static_cast<int>(self->attacks->list.size())) {
    return nullptr;
  }
  return &self->attacks->list[static_cast<size_t>(power - 1)];
}

void set_phase(Entity* self, const std::string& phase) {
  if (EndlessBoss* b = self->get<EndlessBoss>()) b->phase = phase;
  show_step(self, phase);
}

int power_level(const Store* store, const zcore::Value& powers_config) {
  return std::max(0,
                  store->wave_group_number - powers_config["powerProgressionWaveStart"].int_or(0));
}

// With weights 0.5, 0.3, 0.2 and a roll of 0.6, the sums 0.5 and 0.8 give power 2; with `powers` 1
// only 0.5 is summed, the roll is not reached and power 1 results. Empty weights also give 1, so
// the caller must still check that this attack exists.
int pick_power(const std::vector<double>& weights, double roll, int powers) {
  const int n = std::min(powers, static_cast<int>(weights.size()));
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += weights[static_cast<size_t>(i)];
    if (sum >= roll) return i + 1;
  }
  return std::max(1, n);
}

zcore::Co<void> y_cast_series(Store* store, Entity* self, CastFn cast, EndlessBossConfig config,
                              const char* log_tag) {
  EndlessBoss* b = self->get<EndlessBoss>();
  if (!b) co_return;
  const int bound = std::max(1, b->max_powers_per_series);
  for (int n = 0; n < bound; ++n) {
    if (!(zcore::random() < b->chance)) break;
    const int powers = self->attacks ? static_cast<int>(self->attacks->list.size()) : 0;
    const int power = pick_power(b->power_chances, zcore::random(), powers);
    // Read anew for each power: if the wave group moves on during a series, the level follows at
    // once, while chances and weights wait for the next take_group.
    const int level = power_level(store, config.powers_config);
    game_scripts::logger().info("%s | ts:%.2f wave:%d power:%d plevel:%d", log_tag, store->tick_ts,
                                store->wave_group_number, power, level);
    show_step(self, fmt::sprintf("power %d level %d", power, level));
    bool cast_done =
        co_await cast(store, self, power, level, config.powers_config, config.powers_config_dif);
    show_step(self,
              fmt::sprintf("power %d level %d %s", power, level, cast_done ? "cast" : "skipped"));
    if (!(zcore::random() < b->multiple_attacks_chance)) break;
  }
  show_step(self, b->phase);
}

zcore::Co<void> y_powers_tick(Store* store, Entity* self, GroupRecord* record, CastFn cast,
                              const char* log_tag) {
  EndlessBoss* b = self->get<EndlessBoss>();
  if (!b) co_return;
  take_group(store, *b, record->seen, record->config, log_tag);
  if (record->config && store->tick_ts - b->ts > b->cooldown) {
    // Set before the series is awaited, so the time spent casting counts towards the next
    // cooldown.
    b->ts = store->tick_ts;
    co_await y_cast_series(store, self, cast, *record->config, log_tag);
  }
}

bool within_margins(const Entity& e, Point margins) {
  if (!e.nav_path) return false;
  const int pi = e.nav_path->pi, ni = e.nav_path->ni;
  const std::optional<int> defend = path_db.get_defend_point_node(pi);
  if (!defend || !path_db.is_node_valid(pi, ni)) return false;
  // Both ends are exclusive: with the visible start at 5, the defend point at 100 and margins {10,
  // 20}, nodes 16 to 79 qualify.
  return ni > path_db.get_visible_start_node(pi) + margins.x && ni < *defend - margins.y;
}

std::vector<EntityPtr> enemies_within(const Store* store, uint32_t vis_flags, uint32_t vis_bans,
                                      Point margins) {
  std::vector<EntityPtr> list;
  for (const auto& [id, e] : store->entities) {
    if (!e || !e->enemy || e->pending_removal || !e->vis || !e->nav_path || !e->health) continue;
    if (utils::is_dead(e) || !utils::flags_pass(*e->vis, vis_flags, vis_bans)) continue;
    if (within_margins(*e, margins)) list.push_back(e);
  }
  return list;
}

}  // namespace endless_boss
