/*
 * Spawns a stage's enemies from a data file instead of fixed wave lists. The insert hook loads
 * points, groups, packs and the waves of the current mode into the MegaSpawner component. The
 * update coroutine then takes the current wave, lets QueueBuilder turn its rows into timed
 * entries, sorts them and releases those that are due on each tick until the wave stops being
 * current. All random choices of time, point and sub-path are made while the queue is built, so
 * releasing only follows it. The editor variant loads the same data but draws arrows for the
 * points instead of spawning.
 */
#include "all/scripts_mega_spawner.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/editor_marker.h"
#include "all/components/mega_spawner.h"
#include "all/entity_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/pending_content.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/signals.h"
#include "all/utils.h"
#include "all/utils_progress.h"
#include "all/utils_unit.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zcore/vector.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

zcore::Logger& log() {
  return enemy_scripts_logger();
}

// These two stand in a row's template column but are not entity templates: they select another way
// of reading the row.
constexpr const char* CUSTOM = "CUSTOM";
constexpr const char* PACK = "PACK";

// ---- the data, typed ------------------------------------------------------------------------

std::optional<Point> point_of(const zcore::Value& v) {
  if (!v.is_table() || !v["x"].is_number() || !v["y"].is_number()) return std::nullopt;
  return Point{v["x"].as_number(), v["y"].as_number()};
}

// Comes in two usable forms: `from` with `to`, where the enemy appears off the path and joins it,
// or `path` alone, where it begins at the path's start node. With all three set, `path` only
// narrows the search for the node near `to`.
struct SpawnPoint {
  std::optional<Point> from;
  std::optional<Point> to;
  std::optional<int> path;
};

SpawnPoint spawn_point(const zcore::Value& v) {
  SpawnPoint p;
  p.from = point_of(v["from"]);
  p.to = point_of(v["to"]);
  if (v["path"].is_number()) p.path = v["path"].int_or(1);
  return p;
}

// A wave or pack row: its eleven columns in order.
struct Row {
  double delay = 0;
  double delay_var = 0;
  zcore::Value group;
  int subpath = 0;  // 0: a random one per spawn
  int qty = 0;
  bool force_all = false;
  bool sequence = false;
  double int_min = 0;
  double int_max = 0;
  std::string tpl;
  zcore::Value custom_data;
};

// Columns count from 1, and a missing one falls back to its default, so a row may be cut short:
// with five columns, both flags are false and both intervals 0.
Row row_of(const zcore::Value& r) {
  Row row;
  row.delay = r[1].number_or(0);
  row.delay_var = r[2].number_or(0);
  row.group = r[3];
  row.subpath = r[4].int_or(0);
  row.qty = r[5].int_or(0);
  row.force_all = r[6].truthy();
  row.sequence = r[7].truthy();
  row.int_min = r[8].number_or(0);
  row.int_max = r[9].number_or(0);
  row.tpl = r[10].string_or("");
  row.custom_data = r[11];
  return row;
}

// A point, group, pack or spawner id as the log lines show it.
std::string key_text(const zcore::Value& v) {
  if (v.is_string()) return v.as_string();
  if (v.is_number()) return level_files::number_text(v.as_number());
  return v.describe();
}

std::vector<zcore::Value> list_of(const zcore::Value& v) {
  std::vector<zcore::Value> out;
  if (!v.is_table()) return out;
  for (int i = 1; i <= v.length(); ++i) out.push_back(v[i]);
  return out;
}

// One spawn of a wave's queue, at `t` seconds from the wave's start.
struct Entry {
  double t = 0;
  std::string tpl;
  EntityPtr spawner;  // "CUSTOM": the named spawner that takes the data
  SpawnPoint point;
  int subpath = 1;
  zcore::Value data;
};

// Values from 1 to 3 are kept; others, such as 0 or 7, become a random sub-path. It is called once
// per entry, so spawns of the same row can take different sub-paths.
int pick_subpath(int subpath) {
  return subpath >= 1 && subpath <= 3 ? subpath : zcore::random(1, 3);
}

// ---- building a wave's queue ------------------------------------------------------------------

class QueueBuilder {
 public:
  // Keeps references only, so the component and the spawner map must outlive the calls to add. The
  // update makes those calls without a yield in between.
  QueueBuilder(const MegaSpawner& m, const std::map<std::string, EntityPtr>& spawners)
      : m_(m), spawners_(spawners) {}

  // Only ordinary rows need a quantity of at least 1; custom and pack rows ignore that column.
  // When both flags are set, force_all wins over sequence. A row that cannot be used is logged and
  // adds nothing, and later rows still count.
  void add(const Row& row, int row_number) {
    if (row.tpl == CUSTOM) {
      custom(row);
    } else if (row.tpl == PACK) {
      pack(row);
    } else if (row.qty >= 1) {
      std::vector<zcore::Value> points = group_points(row.group);
      if (points.empty()) {
        // A group with no points would be a pick among nothing.
        log().error("mega_spawner row %d: group %s has no points", row_number, key_text(row.group));
        return;
      }
      if (row.sequence && !row.force_all) {
        chain(row, points);
      } else {
        shared_out(row, points);
      }
    }
  }

  std::vector<Entry> entries;

 private:
  const zcore::Value& groups() const { return m_.spawner_groups.value; }

  // The points of a group; an id that names no group is a single point.
  std::vector<zcore::Value> group_points(const zcore::Value& id) const {
    // An id that does name a group, but an empty one, yields an empty list, which add reports and
    // skips.
    const zcore::Value& g = groups().get(id);
    if (g.is_nil()) return {id};
    return list_of(g);
  }

  SpawnPoint point(const zcore::Value& id) const {
    return spawn_point(m_.spawner_points.value.get(id));
  }

  void push(double t, const Row& row, const SpawnPoint& p, zcore::Value data) {
    entries.push_back(Entry{t, row.tpl, nullptr, p, pick_subpath(row.subpath), std::move(data)});
  }

  // Here the group lists spawner names, not points, and an id that names no group adds nothing.
  // The first unknown name ends the row, but entries already queued for earlier names stay. Each
  // entry is due at the plain delay, without the random part.
  void custom(const Row& row) {
    for (const zcore::Value& name : list_of(groups().get(row.group))) {
      auto it = spawners_.find(key_text(name));
      if (it == spawners_.end()) {
        log().error("custom spawner %s not found in stage", key_text(name));
        return;
      }
      Entry e;
      e.t = row.delay;
      e.tpl = CUSTOM;
      e.spawner = it->second;
      e.data = row.custom_data;
      entries.push_back(std::move(e));
    }
  }

  // Only the quantity, interval, sub-path and template of a pack's rows are used; the start comes
  // from the calling row. Time runs on from one pack row to the next: with delay 5 and fixed
  // intervals of 1, a row of two and then a row of one spawn at 5, 6 and 7. The path comes from
  // the calling row's data as well.
  void pack(const Row& row) {
    const zcore::Value id =
        row.custom_data.is_table() ? row.custom_data["spawnPackId"] : zcore::Value();
    const zcore::Value rows = id.is_nil() ? zcore::Value() : m_.spawner_packs.value.get(id);
    if (rows.is_nil()) {
      log().error("pack spawner %s not found", key_text(id));
      return;
    }
    SpawnPoint at;
    if (row.custom_data["path"].is_number()) at.path = row.custom_data["path"].int_or(1);
    const zcore::Value data = zcore::Value::map({{"pack", id}});
    double t = row.delay;
    for (const zcore::Value& r : list_of(rows)) {
      const Row p = row_of(r);
      for (int k = 0; k < p.qty; ++k) {
        entries.push_back(Entry{t, p.tpl, nullptr, at, pick_subpath(p.subpath), data});
        t = t + utils::frandom(p.int_min, p.int_max);
      }
    }
  }

  // One chain of spawns, each at a point of the group drawn anew.
  void chain(const Row& row, const std::vector<zcore::Value>& points) {
    // The random part of the delay is drawn once and shifts the whole chain. With delay 2, no
    // variation and a fixed interval of 1.5, three spawns fall at 2, 3.5 and 5.
    double t = row.delay + utils::frandom(0, row.delay_var);
    const int n = static_cast<int>(points.size());
    for (int k = 0; k < row.qty; ++k) {
      const zcore::Value& id = points[static_cast<size_t>(zcore::random(1, n) - 1)];
      push(t, row, point(id), row.custom_data);
      t = t + utils::frandom(row.int_min, row.int_max);
    }
  }

  // Every point qty spawns (force_all), or qty spawns shared out at random among the points;
  // each point's spawns follow one another from the row's delay.
  void shared_out(const Row& row, const std::vector<zcore::Value>& points) {
    // With three points and a quantity of 2, force_all gives six spawns, two per point; otherwise
    // there are two in total, possibly both at one point. The interval is added before the first
    // spawn, so delay 4 and a fixed interval of 1 give 5 and 6. The delay variation is drawn per
    // spawn and does not add up, so a later spawn can overtake an earlier one.
    const int n = static_cast<int>(points.size());
    std::vector<int> counts(points.size(), row.force_all ? row.qty : 0);
    if (!row.force_all) {
      for (int k = 0; k < row.qty; ++k) counts[static_cast<size_t>(zcore::random(1, n) - 1)] += 1;
    }
    for (size_t i = 0; i < points.size(); ++i) {
      const SpawnPoint p = point(points[i]);
      double s = 0;
      for (int k = 0; k < counts[i]; ++k) {
        s = s + utils::frandom(row.int_min, row.int_max);
        push(row.delay + utils::frandom(0, row.delay_var) + s, row, p, row.custom_data);
      }
    }
  }

  const MegaSpawner& m_;
  const std::map<std::string, EntityPtr>& spawners_;
};

// ---- releasing ------------------------------------------------------------------------------

struct Node {
  int pi = 0;
  int spi = 1;
  int ni = 0;
};

// The node nearest `to` on the entry's sub-path, among the point's path and the paths it leads
// to (all paths without one), active or not.
std::optional<Node> node_near(const SpawnPoint& p, Point to, int spi) {
  std::vector<int> paths;
  if (p.path) {
    paths = path_db.get_connected_paths(*p.path);
  } else {
    for (int pi = 1; pi <= path_db.count(); ++pi) paths.push_back(pi);
  }
  const std::vector<PathDb::NearestNode> near =
      path_db.nearest_nodes(to.x, to.y, &paths, {spi}, false);
  if (near.empty()) return std::nullopt;
  return Node{near.front().pi, near.front().spi, near.front().ni};
}

// A custom entry creates no enemy: it hands its data to the named spawner, replacing what was
// there, so of two such entries for one spawner in the same tick the later one remains.
void release(Store* store, const Entry& e) {
  if (e.tpl == CUSTOM) {
    if (e.spawner && e.spawner->spawner) e.spawner->spawner->spawn_data = e.data;
    return;
  }
  Node node;
  Point at;
  bool rises = false;
  // Being off the path needs two places: the enemy stands at `from`, while its path position is
  // the node nearest `to`. If no node is found, the spawn is logged and dropped.
  if (e.point.from && e.point.to) {
    std::optional<Node> n = node_near(e.point, *e.point.to, e.subpath);
    if (!n) {
      log().error("SPAWN (%06.2f) - Node not found near:%s,%s", e.t, e.point.to->x, e.point.to->y);
      return;
    }
    node = *n;
    at = *e.point.from;
    rises = true;
  } else if (e.point.path) {
    node = Node{*e.point.path, e.subpath, path_db.get_start_node(*e.point.path)};
    at = path_db.node_pos(node.pi, node.spi, node.ni);
  } else {
    log().error("SPAWN (%06.2f) - spawner_point path and to properties are both missing", e.t);
    return;
  }

  // Marking the template as seen limits the notification to its first spawn.
  if (!utils::is_seen(store, e.tpl)) {
    signals::emit(SGN_WAVE_NOTIFICATION, std::string("icon"), e.tpl, false);
    utils::mark_seen(store, e.tpl);
  }
  EntityPtr enemy = entity_db.create_entity(e.tpl);
  if (!enemy) {
    if (!pending_content::has("template", e.tpl)) {
      log().error("mega_spawner: entity template not found for %s", e.tpl);
    }
    return;
  }
  if (rises) {
    if (Sprite* s = utils::first_sprite(enemy.get())) s->name = "raise";
  }
  if (!enemy->nav_path) enemy->nav_path.emplace();
  enemy->nav_path->pi = node.pi;
  enemy->nav_path->spi = node.spi;
  enemy->nav_path->ni = node.ni;
  if (!enemy->pos) enemy->pos.emplace();
  *enemy->pos = at;
  if (!enemy->motion) enemy->motion.emplace();
  // An enemy placed at `from` is thereby sent to its node first; for one that starts on the path,
  // the waypoint equals its position.
  enemy->motion->forced_waypoint = path_db.node_pos(node.pi, node.spi, node.ni);
  // Shared by every enemy of the row, as a wave row's extra data is.
  enemy->spawn_data = e.data;
  script_utils::queue_insert(store, enemy);
}

// ---- the run --------------------------------------------------------------------------------

// The wave the spawner plays now: the stage's manual wave, else the wave group while the waves
// run; nil when there is none.
zcore::Value current_wave(const Entity* self, const Store* store) {
  const MegaSpawner* m = self->get<MegaSpawner>();
  if (m && !m->manual_wave.is_nil()) return m->manual_wave;
  if (!store->waves_finished) return zcore::Value(store->wave_group_number);
  return zcore::Value();
}

// Nil matches nothing, not even nil, so "no wave" never counts as current and the caller looks
// again on the next tick.
bool same(const zcore::Value& a, const zcore::Value& b) {
  return !a.is_nil() && a == b;
}

// Whether the wave stays current. A numbered wave that is playing rows keeps going while its
// number lasts, even under a manual wave; one without rows gives way to a manual wave at once.
bool still_current(const Entity* self, const Store* store, const zcore::Value& wave, bool playing) {
  // Suppose wave 3 is current and a manual wave is set: with rows playing, 3 stays until the group
  // number changes; without rows it ends here at once. A manual wave that is cleared stops being
  // current unless its value equals the running group number.
  const MegaSpawner* m = self->get<MegaSpawner>();
  const zcore::Value manual = m ? m->manual_wave : zcore::Value();
  if (!manual.is_nil() && same(manual, wave)) return true;
  if (!playing && !manual.is_nil()) return false;
  return !store->waves_finished && same(zcore::Value(store->wave_group_number), wave);
}

bool interrupted(const Entity* self) {
  return self->interrupt.value_or(false);
}

// The removal queue takes the shared pointer, which is looked up by id; the comparison makes sure
// that the id still belongs to this very entity.
void remove_self(Store* store, Entity* self) {
  auto it = store->entities.find(self->id);
  if (it != store->entities.end() && it->second.get() == self) {
    script_utils::queue_remove(store, it->second);
  }
}

}  // namespace

namespace mega_spawner {

bool insert(Entity* self, Store* store, MainScript*) {
  MegaSpawner* m = self->get<MegaSpawner>();
  if (!m || !m->load_file) return true;
  const std::string path = level_files::level_file(*m->load_file, "");
  level_files::ReadResult r = level_files::read(path, &level_utils::stage_data_env());
  if (r.status == level_files::ReadStatus::missing) {
    log().error("mega_spawner load_file does not exist: %s", *m->load_file);
    return false;
  }
  if (!r.ok()) {
    log().error("mega_spawner load error: %s, %s", path, r.error);
    return false;
  }
  m->spawner_points = r.value["points"];
  m->spawner_groups = r.value["groups"];
  m->spawner_packs = r.value["packs"];
  m->spawner_waves = r.value["waves"][store->level_mode];
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  MegaSpawner* m = self->get<MegaSpawner>();
  // Packs are not required here: a stage without them fails only at a pack row, which logs the
  // missing pack.
  if (!m || m->spawner_points.is_nil() || m->spawner_groups.is_nil() || m->spawner_waves.is_nil()) {
    log().error("points_spawner not initialized. points, grops or waves missing");
    remove_self(store, self);
    co_return;
  }
  // Collected once, before the first wave, so a named spawner that enters later is not found. If
  // two share a name, the first one met is kept.
  std::map<std::string, EntityPtr> spawners;
  for (const auto& [id, e] : store->entities) {
    if (e && e->spawner && e->spawner->name) spawners.emplace(*e->spawner->name, e);
  }

  bool ended = false;
  while (true) {
    const double start = store->tick_ts;
    const zcore::Value wave = current_wave(self, store);
    m = self->get<MegaSpawner>();
    const zcore::Value rows =
        wave.is_nil() || !m ? zcore::Value() : m->spawner_waves.value.get(wave);
    // An interrupted spawner takes the other branch even when it has rows, so no queue is built
    // and the loop there ends the run.
    if (rows.is_table() && rows.length() > 0 && !interrupted(self)) {
      QueueBuilder builder(*m, spawners);
      int number = 0;
      for (const zcore::Value& r : list_of(rows)) builder.add(row_of(r), ++number);
      std::vector<Entry> queue = std::move(builder.entries);
      // The release loop stops at the first entry not yet due, so an unsorted 5 before a 2 would
      // hold the 2 back. The stable sort keeps row order among equal times.
      std::stable_sort(queue.begin(), queue.end(),
                       [](const Entry& a, const Entry& b) { return a.t < b.t; });
      size_t next = 0;
      // What is not released when the wave stops being current is dropped.
      while (still_current(self, store, wave, true)) {
        if (interrupted(self)) {
          ended = true;
          break;
        }
        // Several entries can fall due in one tick and are then released together. Once the queue
        // is empty the loop still runs on, which keeps the same wave from being built and played
        // again.
        const double elapsed = store->tick_ts - start;
        while (next < queue.size() && zframe::time_reached(elapsed, queue[next].t)) {
          release(store, queue[next++]);
        }
        co_await zcore::yield();
      }
    } else {
      while (still_current(self, store, wave, false)) {
        if (interrupted(self)) {
          ended = true;
          break;
        }
        co_await zcore::yield();
      }
    }
    if (ended) break;
    // Needed when there is no wave: both inner loops are then skipped, and without this yield the
    // outer one would spin within a single tick.
    co_await zcore::yield();
  }
  log().debug("points_spawner interrupted");
  remove_self(store, self);
}

}  // namespace mega_spawner

namespace editor_mega_spawner {

// Loading comes first, and its refusal is passed on. Points lacking `from` or `to` get no arrow,
// and an unusable arrow template skips only that point.
bool insert(Entity* self, Store* store, MainScript* script) {
  if (!mega_spawner::insert(self, store, script)) return false;
  MegaSpawner* m = self->get<MegaSpawner>();
  if (!m || !m->spawner_points.value.is_table()) return true;
  m->spawner_points.value.as_table()->for_each([&](const zcore::Value&, const zcore::Value& v) {
    const SpawnPoint p = spawn_point(v);
    if (!p.from || !p.to) return;
    EntityPtr arrow = entity_db.create_entity("editor_spawner_arrow");
    if (!arrow || !arrow->render || arrow->render->sprites.size() < 3) return;
    if (!arrow->pos) arrow->pos.emplace();
    *arrow->pos = *p.from;
    const Point d{p.to->x - p.from->x, p.to->y - p.from->y};
    const double angle = zcore::V::angle(d.x, d.y);
    // From (0, 0) to (30, 40) the length is 50, so a line picture 100 wide is scaled to 0.5 and
    // the head is offset by (30, 40).
    const EditorMarker* marker = arrow->get<EditorMarker>();
    const double width = marker ? marker->line_image_width.value_or(128) : 128;
    Sprite& line = arrow->render->sprites[1];
    line.r = angle;
    line.scale = Point{zcore::V::len(d.x, d.y) / width, 1};
    Sprite& head = arrow->render->sprites[2];
    head.offset = d;
    head.r = angle;
    script_utils::queue_insert(store, arrow);
    m->arrows.push_back(arrow);
  });
  return true;
}

bool remove(Entity* self, Store* store, MainScript*) {
  MegaSpawner* m = self->get<MegaSpawner>();
  if (!m) return true;
  // The arrows are separate entities that would otherwise stay behind; clearing the list also
  // drops the component's hold on them.
  for (const EntityPtr& a : m->arrows) script_utils::queue_remove(store, a);
  m->arrows.clear();
  return true;
}

}  // namespace editor_mega_spawner

}  // namespace scripts

namespace family_scripts {

// The editor variant gets no update hook, so it shows the spawn points without releasing enemies.
void register_mega_spawner() {
  using namespace scripts;
  add("mega_spawner", {.insert = &mega_spawner::insert, .update = &mega_spawner::update});
  add("editor_mega_spawner",
      {.insert = &editor_mega_spawner::insert, .remove = &editor_mega_spawner::remove});
}

}  // namespace family_scripts
