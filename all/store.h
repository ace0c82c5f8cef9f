// The battle's store: the entities of one battle, its clock and queues, and the battle state
// that the systems, the stage scripts and the HUD share. The director makes one per battle;
// a restart runs the simulation's init again on the same store.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "all/battle_outcome.h"
#include "all/challenges.h"
#include "all/entity.h"
#include "lib/zcore/co.h"
#include "lib/zcore/value.h"
#include "lib/zframe/simulation.h"

// Records of other modules that the store holds; their owners define them.
struct Stage;      // the stage object (stage loader)
struct WaveGroup;  // a wave group record (wave database)
class SpatialIndex;  // the target searches' index (spatial index)

// The visible world rectangle, in reference pixels.
struct VisibleCoords {
  double top = 0, left = 0, bottom = 0, right = 0;
};

// The battle's result, set once.
struct GameOutcome {
  bool victory = false;
  int level_idx = 0;
  int level_mode = 0;
  int level_difficulty = 0;
  std::optional<int> lives_left;
  std::optional<int> stars;
  std::optional<bool> already_won;
};

// The enemy tracker's counters.
struct EnemyTrackerCounts {
  int c_inserted = 0, c_removed = 0, c_killed = 0, c_end_node_reached = 0;
};

// A power button's recharge in battle time (user_casts keeps it): when it began and how long
// it lasts (none: the power has no recharge time and is ready again at once).
struct PowerRecharge {
  double start_ts = 0;
  std::optional<double> seconds;
};

struct Store : zframe::SimState<Entity> {
  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  // Drops the coroutines of the entities it still holds, so that no cycle through a
  // coroutine frame outlives the battle.
  ~Store();

  // Set from the battle's request (battle_request::make_store) before the battle starts.
  std::string level_name;  // "level" + two digits
  int level_idx = 0;
  int level_mode = 0;
  int level_difficulty = 0;
  std::optional<LevelChallenge> level_challenge;  // absent outside challenges
  std::shared_ptr<Stage> level;
  double screen_scale = 1;
  std::string texture_size;
  VisibleCoords visible_coords;
  zcore::Point world_offset;  // added to the battlefield's drawing origin (screen shake)
  bool restarted = false;
  int restart_count = 0;
  int level_terrain_type = 0;

  // Hero, economy and outcome (level system).
  std::optional<std::string> selected_hero;
  zcore::Value selected_hero_status;  // {level, xp, skills}
  int player_gold = 0;
  int lives = 0;
  int gems_collected = 0;
  int player_score = 0;
  std::optional<GameOutcome> game_outcome;
  // Set by a stage that ends elsewhere: the outcome its victory hands the director.
  std::optional<BattleOutcome> custom_game_outcome;
  EntityPtr main_hero;
  std::optional<int> defeat_count;  // absent before the first defeat; kept over restarts
  bool _common_notifications = false;
  std::optional<double> hand_of_midas_factor;

  // Wave state (wave spawn system).
  int wave_group_number = 0;
  int wave_group_total = 0;
  bool waves_finished = false;
  double last_wave_ts = 0;
  std::vector<zcore::Co<bool>> waves_active;
  std::set<std::string> wave_signals;
  bool send_next_wave = false;
  bool force_next_wave = false;
  int gems_per_wave = 0;
  std::shared_ptr<WaveGroup> next_wave_group_ready;
  std::shared_ptr<WaveGroup> current_wave_group;
  int early_wave_reward = 0;
  // Power button -> its recharge since its last cast (user_casts); absent: never cast.
  std::map<int, PowerRecharge> power_recharges;
  zcore::Co<bool> wave_spawn_thread;

  // Damage and counters (health and count-group systems).
  std::vector<EntityPtr> damage_queue;                             // damage records, oldest first
  std::map<std::string, std::map<std::string, int>> count_groups;  // kind -> name -> count

  // The enemies and soldiers by place, what the target searches ask (all/spatial_index.h):
  // made at the first search of a tick, kept for the tick.
  std::shared_ptr<SpatialIndex> spatial_index;

  // Drawing (render system): the frames, put in drawing order when they are drawn
  // (render_frames_in_order); `render_frames_unsorted` says a tick moved them since.
  std::vector<std::shared_ptr<RenderFrame>> render_frames;
  bool render_frames_unsorted = false;
  // A tick has run since the frames' drawing state was last brought up to date: the drawing
  // (render_frames_in_order) brings every frame to its sprite, bar or particle first.
  bool drawing_behind = false;

  // Seen marks: the active slot's `seen` map itself.
  zcore::Value seen;
  bool seen_dirty = false;

  EnemyTrackerCounts det;
};

using Simulation = zframe::Simulation<Store, Entity>;
using System = zframe::System<Store, Entity>;
using SystemTable = Simulation::SystemTable;

// The battle's simulation (one at a time; `init` binds it to a store).
extern Simulation simulation;

// The battle's entities as a dense list in id order (`store->entity_list`). The simulation keeps
// it with the table; a table written directly (tests, tools) is taken again when the two differ.
inline const std::vector<std::pair<int, EntityPtr>>& entity_list(Store* store) {
  auto& l = store->entity_list;
  if (l.size() != store->entities.size()) {
    l.assign(store->entities.begin(), store->entities.end());
    store->entity_version = zframe::next_entity_version();
  }
  return l;
}

// Calls fn(id, entity) for every entity of a store read, not changed: from the dense list while
// it follows the table (quicker to walk), else from the table, in id order either way.
template <class Fn>
void each_entity(const Store& store, Fn&& fn) {
  if (store.entity_list.size() == store.entities.size()) {
    for (const auto& [id, e] : store.entity_list) fn(id, e);
  } else {
    for (const auto& [id, e] : store.entities) fn(id, e);
  }
}

// Walks the inserted entities in id order, calling fn(entity) for each one has(entity) picks
// (asked as the walk reaches it); the others are passed over without being held. Robust
// against the table changing during the walk (an entity removed mid-walk is skipped, one
// inserted later in id order is visited), so scripts resumed from it cannot invalidate it.
template <class Has, class Fn>
void for_each_entity_if(Store* store, Has&& has, Fn&& fn) {
  const auto& l = entity_list(store);
  size_t i = 0;
  while (i < l.size()) {
    if (!has(*l[i].second)) {
      ++i;
      continue;
    }
    const int id = l[i].first;
    EntityPtr e = l[i].second;  // held while fn runs
    fn(e);
    entity_list(store);
    if (i < l.size() && l[i].first == id) {
      ++i;
    } else {
      i = static_cast<size_t>(
          std::upper_bound(l.begin(), l.end(), id,
                           [](int key, const auto& p) { return key < p.first; }) -
          l.begin());
    }
  }
}

// Walks the inserted entities in id order, calling fn(entity) for each, as above.
template <class Fn>
void for_each_entity(Store* store, Fn&& fn) {
  const auto& l = entity_list(store);
  size_t i = 0;
  while (i < l.size()) {
    const int id = l[i].first;
    EntityPtr e = l[i].second;  // held while fn runs
    fn(e);
    entity_list(store);
    if (i < l.size() && l[i].first == id) {
      ++i;
    } else {
      i = static_cast<size_t>(
          std::upper_bound(l.begin(), l.end(), id,
                           [](int key, const auto& p) { return key < p.first; }) -
          l.begin());
    }
  }
}
