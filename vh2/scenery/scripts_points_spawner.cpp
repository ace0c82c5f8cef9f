/*
 * Turns a stage's wave rows into timed spawns and plays them tick by tick. The update coroutine
 * picks the wave that holds now, has a full timetable drawn for it in advance, with every random
 * time, point and sub-path settled, and then releases each entry as it comes due. The stage steers
 * it from outside: the component's manual wave, the store's wave-group number and the entity's
 * interrupt flag are read again on every tick, so a change in them ends the wave being played.
 * Rows and points are script tables whose columns and indices count from 1.
 */
#include "vh2/scenery/scripts_points_spawner.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/level_files.h"
#include "all/path_db.h"
#include "all/pending_content.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/enemies/scripts_enemies_halloween.h"
#include "vh2/game_scripts.h"

VH_REFLECT(PointsSpawner, POINTS_SPAWNER_FIELDS)

namespace vh2_scripts {

void register_points_spawner_components(EntityDb& db) {
  game_scripts::own_component<PointsSpawner>(db, "points_spawner");
}

}  // namespace vh2_scripts

namespace scripts::points_spawner {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("points_spawner");
  return l;
}

// Nothing unless both x and y are numbers, so that release can log a broken point and skip the
// spawn.
std::optional<Point> point_of(const zcore::Value& v) {
  if (!v.is_table() || !v["x"].is_number() || !v["y"].is_number()) return std::nullopt;
  return Point{v["x"].as_number(), v["y"].as_number()};
}

// Copies entries 1 to length. Anything but a table gives an empty list, which timetable takes as
// no rows or no points.
std::vector<zcore::Value> list_of(const zcore::Value& v) {
  std::vector<zcore::Value> out;
  if (!v.is_table()) return out;
  for (int i = 1; i <= v.length(); ++i) out.push_back(v[i]);
  return out;
}

std::string key_text(const zcore::Value& v) {
  if (v.is_string()) return v.as_string();
  if (v.is_number()) return level_files::number_text(v.as_number());
  return v.describe();
}

// A sub-path from 1 to 3 is kept; any other value, such as the 0 timetable puts in for a missing
// column, draws one anew for each spawn, so one row can spread over all three.
int pick_subpath(int subpath) {
  return subpath >= 1 && subpath <= 3 ? subpath : zcore::random(1, 3);
}

// The wave the spawner plays now: the stage's manual wave, else the wave group while the waves
// run; nil when there is none.
zcore::Value current_wave(const PointsSpawner& s, const Store* store) {
  if (!s.manual_wave.is_nil()) return s.manual_wave;
  if (!store->waves_finished) return zcore::Value(store->wave_group_number);
  return zcore::Value();
}

// A manual wave lasts while the stage keeps naming it; a numbered one playing its rows while the
// number lasts (the end of the wave table does not end it), one without rows only while the
// waves run.
bool still_current(const PointsSpawner& s, const Store* store, const zcore::Value& wave,
                   bool playing) {
  // With no wave to play the inner loop of update ends at once, and the next tick looks for a wave
  // again.
  if (wave.is_nil()) return false;
  // A manual wave named while a numbered one plays differs from it here, which ends the numbered
  // one.
  if (!s.manual_wave.is_nil()) return s.manual_wave == wave;
  if (zcore::Value(store->wave_group_number) != wave) return false;
  return playing || !store->waves_finished;
}

bool interrupted(const Entity* self) {
  return self->interrupt.value_or(false);
}

// The queue takes the pointer held by the entity table, so the entity is looked up by id; if the
// id is gone or belongs to another entity, nothing is removed.
void remove_self(Store* store, Entity* self) {
  auto it = store->entities.find(self->id);
  if (it != store->entities.end() && it->second.get() == self) {
    script_utils::queue_remove(store, it->second);
  }
}

// Builds one unit of the timetable and queues its insertion. Each early return loses that spawn
// for good, because update moves on to the next entry either way.
void release(Store* store, const PointsSpawner& s, const zcore::Value& wave, const Spawn& e,
             const zcore::Value& row) {
  const zcore::Value& p = s.spawner_points.value.get(e.point);
  const std::optional<Point> from = point_of(p["from"]), to = point_of(p["to"]);
  if (!from || !to) {
    log().error("points_spawner (%06.2f) %s - point %s has no from or to", e.t, key_text(wave),
                key_text(e.point));
    return;
  }
  std::vector<int> paths;
  // A point with a path number ties its units to that path; without one all paths compete and the
  // node nearest to `to` decides.
  if (p["path"].is_number()) {
    paths.push_back(p["path"].int_or(1));
  } else {
    for (int pi = 1; pi <= path_db.count(); ++pi) paths.push_back(pi);
  }
  const std::vector<PathDb::NearestNode> near =
      path_db.nearest_nodes(to->x, to->y, &paths, {e.subpath}, false);
  if (near.empty()) {
    log().error("points_spawner (%06.2f) %s - Node not found near:%s,%s", e.t, key_text(wave),
                level_files::number_text(to->x), level_files::number_text(to->y));
    return;
  }
  const std::string tpl = row[9].string_or("");
  EntityPtr unit = entity_db.create_entity(tpl);
  if (!unit) {
    // A template listed as pending content is skipped without an error in the log.
    if (!pending_content::has("template", tpl)) {
      log().error("points_spawner: entity template not found for %s", tpl);
    }
    return;
  }
  const PathDb::NearestNode& n = near.front();
  if (!unit->nav_path) unit->nav_path.emplace();
  unit->nav_path->pi = n.pi;
  unit->nav_path->spi = n.spi;
  unit->nav_path->ni = n.ni;
  if (!unit->pos) unit->pos.emplace();
  *unit->pos = *from;
  if (!unit->motion) unit->motion.emplace();
  // The unit starts at `from`, off its path, so the node it joins at is also given as a position
  // to head for first.
  unit->motion->forced_waypoint = path_db.node_pos(n.pi, n.spi, n.ni);
  if (Sprite* sprite = utils::first_sprite(unit.get())) sprite->name = "raise";
  if (HeadlessHorseman* h = unit->get<HeadlessHorseman>()) h->custom_spawn_data = row[10];
  unit->spawn_data = row[10];
  script_utils::queue_insert(store, unit);
}

}  // namespace

std::vector<Spawn> timetable(const PointsSpawner& s, const zcore::Value& rows) {
  std::vector<Spawn> out;
  int number = 0;
  for (const zcore::Value& r : list_of(rows)) {
    // Counted before any row is skipped, because update uses the number to index the wave's rows
    // again.
    ++number;
    const zcore::Value& id = r[3];
    std::vector<zcore::Value> points;
    // Groups are looked up first: an id that names both a group and a point means the group.
    const zcore::Value& group = s.spawner_groups.value.get(id);
    if (!group.is_nil()) {
      points = list_of(group);
    } else if (!s.spawner_points.value.get(id).is_nil()) {
      points = {id};
    }
    if (points.empty()) {
      log().info("points_spawner row %d: %s is neither a group nor a point, skipped", number,
                 key_text(id));
      continue;
    }
    const double delay_var = r[2].number_or(0);
    const int subpath = r[4].int_or(0);
    const int qty = r[5].int_or(0);
    const bool force_all = r[6].truthy();
    const double int_min = r[7].number_or(0), int_max = r[8].number_or(0);
    // The row's running clock. With delay 5, no variation, quantity 3 and an interval of 2 to 2,
    // the spawns come at 5, 7 and 9 seconds.
    double c = r[1].number_or(0);
    const int n = static_cast<int>(points.size());
    for (int k = 0; k < qty; ++k) {
      // With force_all each round uses every point, so 3 points and quantity 2 give 6 spawns, each
      // with its own delay that leaves the clock alone. Otherwise each round draws one point, and
      // the delay is drawn once and shifts the whole row.
      if (force_all) {
        for (const zcore::Value& p : points) {
          out.push_back(Spawn{c + utils::frandom(0, delay_var), p, pick_subpath(subpath), number});
        }
      } else {
        if (k == 0) c += utils::frandom(0, delay_var);
        const zcore::Value& p = points[static_cast<size_t>(zcore::random(1, n) - 1)];
        out.push_back(Spawn{c, p, pick_subpath(subpath), number});
      }
      c += utils::frandom(int_min, int_max);
    }
  }
  // Rows overlap in time, and update walks the list with a single index, so a late entry in front
  // would hold back those behind it. Entries with equal times keep the order of their rows.
  std::stable_sort(out.begin(), out.end(), [](const Spawn& a, const Spawn& b) { return a.t < b.t; });
  return out;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  PointsSpawner* s = self->get<PointsSpawner>();
  if (!s || s->spawner_points.is_nil() || s->spawner_groups.is_nil() || s->spawner_waves.is_nil()) {
    log().error("points_spawner not initialized. points, grops or waves missing");
    remove_self(store, self);
    co_return;
  }
  bool ended = false;
  while (!ended) {
    const double start = store->tick_ts;
    const zcore::Value wave = current_wave(*s, store);
    const zcore::Value rows = wave.is_nil() ? zcore::Value() : s->spawner_waves.value.get(wave);
    // An interrupt already raised goes to the other branch, which ends the script before anything
    // is drawn or spawned.
    if (rows.is_table() && rows.length() > 0 && !interrupted(self)) {
      const std::vector<Spawn> list = timetable(*s, rows);
      size_t next = 0;
      // What is not due when the wave stops being current is dropped.
      while (still_current(*s, store, wave, true)) {
        if (interrupted(self)) {
          ended = true;
          break;
        }
        const double elapsed = store->tick_ts - start;
        // A loop, since several entries may come due on one tick.
        while (next < list.size() && zframe::time_reached(elapsed, list[next].t)) {
          release(store, *s, wave, list[next], rows[list[next].row]);
          ++next;
        }
        co_await zcore::yield();
      }
    } else {
      while (still_current(*s, store, wave, false)) {
        if (interrupted(self)) {
          ended = true;
          break;
        }
        co_await zcore::yield();
      }
    }
    // Without this pause the outer loop would spin forever inside one tick when there is no wave.
    // It also means that a new wave's clock starts one tick after the old wave was seen to end.
    if (!ended) co_await zcore::yield();
  }
  log().debug("points_spawner interrupted");
  remove_self(store, self);
}

}  // namespace scripts::points_spawner

namespace game_scripts {

void register_points_spawner() {
  family_scripts::add("points_spawner", {.update = &scripts::points_spawner::update});
}

}  // namespace game_scripts
