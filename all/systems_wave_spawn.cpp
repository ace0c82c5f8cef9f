/*
 * Sends the stage's enemies with coroutines kept in the store. The group routine offers a group,
 * waits for the player's call, the interval or the debug skip, then adds one routine per wave
 * record to waves_active and waits until that list is empty. Each update resumes the group routine
 * before the wave routines, and finished waves leave the list after the walk, so the group routine
 * notices on the next tick. Requests arrive as flags in the store, which init resets before it
 * creates the routine.
 */
#include "all/systems_wave_spawn.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/pending_content.h"
#include "all/signals.h"
#include "all/systems.h"
#include "all/utils.h"
#include "all/utils_progress.h"
#include "all/wave_db.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace {

// Halves go up also below zero: 2.5 gives 3, -2.5 gives -2.
double round_half_up(double x) {
  return std::floor(x + 0.5);
}

void notify(const char* kind, const std::string& id) {
  signals::emit(SGN_WAVE_NOTIFICATION, std::string(kind), id, false);
}

// Which spawn of a record carries its gems: {row, spawn}, both from 1; nothing without one.
struct Carrier {
  int row = 0;
  int spawn = 0;
};

// The campaign draws a row first and then a creep within it, so a short row counts as much as a
// long one. Drawing a pause row (max 0) leaves the record without a carrier.
Carrier choose_carrier(const Store* store, const WaveRecord& wave) {
  const int rows = static_cast<int>(wave.spawns.size());
  if (rows == 0) return {};
  Carrier c;
  if (store->level_mode == GAME_MODE_CAMPAIGN) {
    c.row = zcore::random(rows);
    const int max = wave.spawns[static_cast<size_t>(c.row - 1)].max;
    if (max > 0) c.spawn = zcore::random(max);
  } else {
    // Outside the campaign the carrier is fixed: the last creep of the last row.
    c.row = rows;
    c.spawn = wave.spawns.back().max;
  }
  if (c.spawn <= 0) {
    systems_log().debug("GEMS: assigned to spawner with max_creeps = 0, so not in play.");
    return {};
  }
  return c;
}

// Puts a fresh creep at the start of path `pi`.
void place_on_path(Entity& e, const SpawnRow& row, int pi) {
  if (!e.nav_path) {
    systems_log().debug("(%s) %s walks no path", e.id, e.template_name);
    return;
  }
  e.nav_path->pi = pi;
  // A row can pin its creeps to one sub-path; otherwise each creep draws its own.
  if (row.fixed_sub_path == 1 && row.path) {
    e.nav_path->spi = *row.path;
  } else {
    // An unknown path counts as having one sub-path, and the max below does the same for an empty
    // one, so the draw has at least one choice.
    const int sub_paths = static_cast<int>(path_db.paths.size()) >= pi && pi >= 1
                              ? static_cast<int>(path_db.paths[static_cast<size_t>(pi - 1)].size())
                              : 1;
    e.nav_path->spi = zcore::random(std::max(1, sub_paths));
  }
  e.nav_path->ni = path_db.get_start_node(pi);
}

// The template makes an enemy (asked of the registry directly: no entity made, nothing logged).
bool is_enemy_template(const std::string& name) {
  auto it = entity_db.entities.find(name);
  return it != entity_db.entities.end() && it->second && it->second->enemy;
}

// Plays one wave record's rows.
zcore::Co<void> y_spawner(Store* store, WaveGroupPtr group, size_t index) {
  // This reference is used across many ticks; the group pointer is taken by value so that the
  // routine holds the group meanwhile.
  const WaveRecord& wave = group->waves[index];
  const int pi = wave.path_index;
  // Drawn once per record before its first creep, so each record of a group has its own carrier.
  const Carrier carrier = choose_carrier(store, wave);
  if (pi > path_db.count()) {
    // Content fault: its creeps have no road to walk (the wave reader keeps path_index >= 1).
    systems_log().error(
        "wave %d of group %d sends its creeps on path %d, but stage %s has %d paths",
        static_cast<int>(index) + 1, group->group_idx, pi, store->level_name, path_db.count());
  }

  for (size_t r = 0; r < wave.spawns.size(); ++r) {
    const SpawnRow& row = wave.spawns[r];
    const int row_number = static_cast<int>(r) + 1;

    for (const std::optional<std::string>& creep :
         {std::optional<std::string>(row.creep), row.creep_aux}) {
      // A creep the build has no template for is never met, so it is not seen: its page shows
      // once it comes. What a row sends that is no enemy (a whale carrying the creeps) has no
      // page to announce.
      if (creep && !creep->empty() && level_utils::template_exists(*creep) &&
          is_enemy_template(*creep) && !utils::is_seen(store, *creep)) {
        notify("icon", *creep);
        // Marked as soon as it is announced, so a later row or a parallel spawner does not
        // announce the same creep again.
        utils::mark_seen(store, *creep);
      }
    }

    std::string current = row.creep;
    int made_of_current = 0;
    for (int k = 1; k <= row.max; ++k) {
      // The wait comes before each creep, the first included: an interval of 30 frames and max 3
      // give creeps 1, 2 and 3 seconds after the row begins. Where the wait already counts as
      // over, the routine does not suspend, so several creeps can come in one tick.
      if (!utils::wait_is_over(row.interval / FPS)) {
        bool broken = co_await utils::y_wait(store, row.interval / FPS);
        (void)broken;
      }
      // Alternates the two creeps in runs of max_same: with A, auxiliary B, max_same 2 and max 5,
      // the row sends A A B B A.
      if (row.creep_aux && row.max_same > 0 && made_of_current >= row.max_same) {
        current = current == row.creep ? *row.creep_aux : row.creep;
        made_of_current = 0;
      }
      EntityPtr e = entity_db.create_entity(current);
      if (!e) {
        // Content not built yet was said once at the battle's start.
        if (!pending_content::has("template", current)) {
          systems_log().error("Entity template not found for %s.", current);
        }
        // The place in the row is used up, wait included, but the run of equal creeps does not
        // grow.
        continue;
      }
      place_on_path(*e, row, pi);
      e->spawn_data = row.spawn_data;
      if (row_number == carrier.row && k == carrier.spawn && e->enemy) {
        // The gems go a fifth up or down and are rounded down: 12 per wave become 14 or 9.
        const double spread = zcore::random() < 0.5 ? 1 + 0.2 : 1 - 0.2;
        e->enemy->gems = static_cast<int>(std::floor(store->gems_per_wave * spread));
      }
      // Queued last, so path, spawn data and gems are in place when the insertion hooks see the
      // creep.
      simulation.queue_insert_entity(e);
      ++made_of_current;
    }

    // A pause row only waits.
    if (row.max == 0) {
      // With max 0 the loop above never ran, so its wait has not happened yet.
      if (!utils::wait_is_over(row.interval / FPS)) {
        bool broken = co_await utils::y_wait(store, row.interval / FPS);
        (void)broken;
      }
    }
    // Raised when the row's last creep has been queued, not when it dies, and before the pause to
    // the next row.
    if (row.on_end_signal) {
      systems_log().info("Sending spawner on_end_signal: %s", *row.on_end_signal);
      store->wave_signals.insert(*row.on_end_signal);
    }
    // The last row skips its closing pause, so it does not delay the end of the group.
    if (r + 1 < wave.spawns.size()) {
      if (!utils::wait_is_over(row.interval_next / FPS)) {
        bool broken = co_await utils::y_wait(store, row.interval_next / FPS);
        (void)broken;
      }
    }
  }
}

// Counts its delay from its own first run, in the tick its group is sent, so the records of a
// group run side by side. A delay of 90 frames is 3 seconds; with 0 the spawner starts in that
// same tick.
zcore::Co<bool> y_wave(Store* store, WaveGroupPtr group, size_t index) {
  const double start = store->tick_ts;
  const double delay = group->waves[index].delay / FPS;
  while (!zframe::time_reached(store->tick_ts - start, delay)) co_await zcore::yield();
  co_await y_spawner(store, group, index);
  co_return true;
}

// A missing configuration or key counts as 0, which makes any product with it 0.
double score_setting(const std::optional<zcore::Value>& score, const char* key) {
  return score ? (*score)[key].number_or(0) : 0;
}

// The gold (and in endless mode the score) for calling group i before its interval ran out.
void pay_early_call(Store* store, const WaveGroupPtr& group, int i) {
  const GameNumbers& rules = game_module().numbers();
  const double interval = group->interval / FPS;
  // Whole seconds left, counted from the moment the previous group finished spawning: an interval
  // of 900 frames (30 s) called after 12.4 s leaves 17.6, rounded to 18. The gold is then rounded
  // up, so 18 seconds at a rate of 0.7 pay 13.
  const double remaining =
      std::max(0.0, round_half_up(interval - (store->tick_ts - store->last_wave_ts)));
  zcore::Value score_reward;
  if (store->level_mode == GAME_MODE_ENDLESS) {
    const std::optional<zcore::Value> score = wave_db.get_endless_score_config();
    store->early_wave_reward =
        static_cast<int>(std::ceil(remaining * rules.early_wave_reward_per_second *
                                   wave_db.get_endless_early_wave_reward_factor()));
    // The share of the interval that was skipped; an interval of 0 gives 0 instead of a division
    // by zero.
    const double time_factor = interval > 0 ? std::clamp(remaining / interval, 0.0, 1.0) : 0;
    // For group 5 with 3 records, 10 points per wave, a multiplier of 2 and 18 of 30 seconds left:
    // 4 x 10 x 2 x 0.6 x 3 = 144.
    const double reward = round_half_up((i - 1) * score_setting(score, "scorePerWave") *
                                        score_setting(score, "scoreNextWaveMultiplier") *
                                        time_factor * static_cast<double>(group->waves.size()));
    store->player_score += static_cast<int>(reward);
    score_reward = reward;
    systems_log().debug("early wave score reward %s", score_reward.describe());
  } else {
    store->early_wave_reward =
        static_cast<int>(std::ceil(remaining * rules.early_wave_reward_per_second));
  }
  // Paid before the signal, so its handlers see the new gold.
  store->player_gold += store->early_wave_reward;
  signals::emit(SGN_EARLY_WAVE_CALLED, group, store->early_wave_reward, remaining, score_reward);
}

zcore::Co<bool> y_wave_groups(Store* store) {
  const GameNumbers& rules = game_module().numbers();
  for (int i = 1; wave_db.has_group(i); ++i) {
    WaveGroupPtr group = wave_db.get_group(i);
    if (!group) {
      systems_log().error("wave group %d could not be made", i);
      // Leaves the loop for the normal end of the routine, so resume_groups then sets
      // waves_finished.
      break;
    }
    group->group_idx = i;
    store->next_wave_group_ready = group;
    signals::emit(SGN_NEXT_WAVE_READY, group);

    if (i == 1) {
      // The first group's notices come with the offer, since the wait for the player has no limit;
      // later groups show theirs when sent.
      for (const WaveRecord& w : group->waves) {
        if (!w.notification.empty()) notify("view", w.notification);
      }
      // Only the player starts the battle.
      while (!store->send_next_wave) co_await zcore::yield();
      systems_log().debug("Sending first WAVE. (Started by player)");
    } else {
      // The interval runs from last_wave_ts, which is set when the previous group has finished
      // spawning, not when it was sent.
      while (!store->send_next_wave &&
             !zframe::time_reached(store->tick_ts - store->last_wave_ts, group->interval / FPS) &&
             !store->force_next_wave) {
        co_await zcore::yield();
      }
    }

    systems_log().info("sending WAVE group %02d (%02d waves)", i,
                       static_cast<int>(group->waves.size()));
    store->next_wave_group_ready = nullptr;
    store->wave_group_number = i;
    // Only a call by the player is paid. One that falls in the tick the interval runs out still
    // comes here, with 0 seconds left and no gold. The first group has no early call.
    if (store->send_next_wave && i > 1) {
      pay_early_call(store, group, i);
    } else {
      store->early_wave_reward = 0;
    }
    // Comes on top of the early-call score and however the group was sent: at 10 points per wave,
    // group 4 adds 30.
    if (store->level_mode == GAME_MODE_ENDLESS && i > 1) {
      const std::optional<zcore::Value> score = wave_db.get_endless_score_config();
      store->player_score += static_cast<int>((i - 1) * score_setting(score, "scorePerWave"));
      store->gems_collected += static_cast<int>(rules.endless_gems_for_wave * (i - 1));
    }
    // Cleared once per sent group: a call made while this group still spawns stays set and sends
    // the next one as soon as it is offered.
    store->send_next_wave = false;
    store->current_wave_group = group;
    signals::emit(SGN_NEXT_WAVE_SENT, group);

    for (size_t w = 0; w < group->waves.size(); ++w) {
      WaveRecord& wave = group->waves[w];
      wave.group_idx = i;
      if (i > 1 && !wave.notification.empty()) notify("view", wave.notification);
      if (!wave.notification_second_level.empty()) notify("icon", wave.notification_second_level);
      // Adding here is possible because resume_waves is not walking the list while the group
      // routine runs.
      store->waves_active.push_back(y_wave(store, group, w));
    }

    systems_log().info("WAVE group %d about to wait for all its spawner threads to finish", i);
    while (!store->waves_active.empty()) co_await zcore::yield();
    store->current_wave_group = nullptr;
    // The next group's interval starts now.
    store->last_wave_ts = store->tick_ts;
  }
  systems_log().info("WAVE spawn thread FINISHED");
  co_return true;
}

std::string trace_text(const std::vector<std::string>& trace) {
  std::string out;
  for (const std::string& t : trace) out += "\n\t" + t;
  return out;
}

void resume_groups(Store* store) {
  zcore::Co<bool>& co = store->wave_spawn_thread;
  // Once the routine has ended or failed it is reset, and later ticks return here.
  if (!co.valid()) return;
  try {
    if (co.resume()) return;
    co.reset();
    store->waves_finished = true;
    systems_log().debug("++++ WAVES FINISHED");
  } catch (const std::exception& ex) {
    systems_log().error("Error resuming wave_spawn_thread co: %s%s", ex.what(),
                        trace_text(co.trace()));
    // After an error waves_finished stays false: it is set only when the routine ends by itself.
    co.reset();
  }
}

void resume_waves(Store* store) {
  // A wave can end or fail; the others go on, and the finished ones leave after the walk.
  std::vector<zcore::Co<bool>>& waves = store->waves_active;
  std::vector<bool> done(waves.size(), false);
  for (size_t k = 0; k < waves.size(); ++k) {
    try {
      if (!waves[k].resume()) {
        // The number is the place in the current list, which shifts as waves leave; it is not the
        // record's number in its group.
        systems_log().debug("spawner thread %d finished", static_cast<int>(k) + 1);
        done[k] = true;
      }
    } catch (const std::exception& ex) {
      systems_log().error("Error resuming spawner thread (%s): %s%s", static_cast<int>(k) + 1,
                          ex.what(), trace_text(waves[k].trace()));
      done[k] = true;
    }
  }
  // Closes the gaps and keeps the order: if the second of three is done, the third takes its place
  // and the size becomes 2.
  size_t keep = 0;
  for (size_t k = 0; k < waves.size(); ++k) {
    if (!done[k]) waves[keep++] = std::move(waves[k]);
  }
  waves.resize(keep);
}

}  // namespace

void force_next_wave(Store* store) {
  // Drops the suspended routines with their unsent creeps. It must not be called from within one
  // of them, as that would destroy the routine that is running.
  store->waves_active.clear();
  level_utils::kill_all_enemies(store);
}

System wave_spawn_system() {
  System s;
  s.name = "wave_spawn";
  s.init = [](Store* store) {
    store->wave_group_number = 0;
    store->waves_finished = false;
    store->last_wave_ts = 0;
    store->waves_active.clear();
    store->wave_signals.clear();
    store->send_next_wave = false;
    store->force_next_wave = false;
    store->next_wave_group_ready = nullptr;
    store->current_wave_group = nullptr;
    store->early_wave_reward = 0;
    store->wave_spawn_thread.reset();
    // A stage that could not be loaded is never played: it sends no waves.
    if (store->level && !store->level->load_failures.empty()) return;
    // Endless groups have no fixed number, hence a total of 0, and carriers get 0 gems; gems are
    // added per sent group instead.
    if (store->level_mode == GAME_MODE_ENDLESS) {
      store->gems_per_wave = 0;
      store->wave_group_total = 0;
    } else {
      store->gems_per_wave = game_module().numbers().gems_per_wave(
          store->level_idx, store->level_mode, wave_db.waves_count());
      store->wave_group_total = wave_db.groups_count();
    }
    store->wave_spawn_thread = y_wave_groups(store);
  };
  s.on_insert = [](const EntityPtr& e, Store* store) {
    // Scaled by the latest group sent at the time of insertion, so an enemy that enters late takes
    // the current group's number.
    if (store->level_mode == GAME_MODE_ENDLESS && (e->enemy || e->endless) &&
        !e->_entity_progression_done.value_or(false)) {
      wave_db.set_entity_progression(*e, store->wave_group_number);
      // An enemy leaving a tunnel is inserted again and must not be scaled twice.
      e->_entity_progression_done = true;
    }
    return true;
  };
  s.on_update = [](double, double, Store* store) {
    // Must come before resume_groups: the group routine then finds the list empty, offers the next
    // group and, with the flag still set, sends it in the same tick.
    if (store->force_next_wave) force_next_wave(store);
    resume_groups(store);
    resume_waves(store);
    // Cleared only after the group routine has read it. While the first group waits for the player
    // the flag does not send it, and it is dropped here.
    store->force_next_wave = false;
  };
  return s;
}
