/*
 * Provides the hooks of several stage controllers and editor markers, which the function at the
 * end binds to script names. Insert hooks prepare data: they write defend nodes, exits and
 * entrances, or load the taunt sequence that a later update plays. Updates are coroutines that
 * loop and yield, looking sprites and linked entities up again instead of keeping pointers across
 * ticks. An editor tower and its rally marker hold each other's id in EditorMarker, and the store
 * is searched by that id whenever one needs the other.
 */
#include "all/scripts_level_controllers.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/background_sounds.h"
#include "all/components/editor_marker.h"
#include "all/components/taunts_controller.h"
#include "all/entity_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy_attack.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "lib/zcore/format.h"
#include "lib/zcore/random.h"

namespace scripts {

namespace {

using utils::pos_of;

zcore::Logger& log() {
  return enemy_scripts_logger();
}

// The entity of that id while it is in the battle (or the editor), else null.
EntityPtr in_store(const Store* store, std::optional<int> id) {
  if (!id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

// The entity's sprite of that 1-based index, or null.
Sprite* sprite_at(Entity* e, size_t n) {
  // The index must be at least 1: a 0 would pass the size test and then read before the first
  // sprite. The pointer leads into the sprite vector, so fetch it again after a yield.
  if (!e->render || e->render->sprites.size() < n) return nullptr;
  return &e->render->sprites[n - 1];
}

void place(Entity& e, Point p) {
  if (!e.pos) e.pos.emplace();
  *e.pos = p;
}

}  // namespace

// ---- defend point ---------------------------------------------------------------------------

namespace decal_defend_point {

bool insert(Entity* self, Store* store, MainScript*) {
  const Point at = pos_of(self);
  // A later flag near the same path takes the mark over.
  for (const PathDb::NearestNode& n : path_db.nearest_nodes(at.x, at.y)) {
    // The comparison is strict: with a path width of 80, a node 39 away takes the mark and one
    // exactly 40 away does not. One flag can mark several paths.
    if (n.dist < path_db.path_width(n.pi) / 2) path_db.set_defend_point_node(n.pi, n.ni);
  }
  // The second sprite keeps the battle's start as its clock: its fade follows battle time.
  if (Sprite* s = sprite_at(self, 1)) s->ts = store->tick_ts;
  if (self->editor && self->editor->exit_id) {
    if (store->level) {
      store->level->locations.add_exit(StageExit{"", self->editor->exit_id, at});
    } else {
      log().error("defend point (%d) has no stage to add its exit %d to", self->id,
                  *self->editor->exit_id);
    }
  }
  return true;
}

}  // namespace decal_defend_point

// ---- background sounds ----------------------------------------------------------------------

namespace background_sounds {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (true) {
    const BackgroundSounds* b = self->get<BackgroundSounds>();
    if (!b) co_return;
    // The casts drop fractions before the draw, so limits of 2.9 and 5.5 act as 2 and 5. A missing
    // limit counts as 0.
    const int delay = zcore::random(static_cast<int>(b->min_delay.value_or(0)),
                                    static_cast<int>(b->max_delay.value_or(0)));
    bool broken = co_await utils::y_wait(store, delay);
    (void)broken;
    // Fetched again because the component may have been changed or removed during the wait, which
    // would leave the old pointer stale.
    b = self->get<BackgroundSounds>();
    if (!b || !b->sounds || b->sounds->empty()) {
      log().error("background_sounds (%d) %s has no sounds to play", self->id, self->template_name);
      co_return;
    }
    const std::vector<std::string>& sounds = *b->sounds;
    sound_db.queue(sounds[static_cast<size_t>(zcore::random(static_cast<int>(sounds.size())) - 1)]);
  }
}

}  // namespace background_sounds

// ---- wave flag ------------------------------------------------------------------------------

namespace editor_wave_flag {

// Returns false even on success: the flag only carries the entrance data, which is in the stage
// before the flag is turned away. A missing direction becomes 0 and a missing path_id becomes 1,
// while a missing length is passed on as missing.
bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->editor) return false;
  if (!store->level) {
    log().error("wave flag (%d) has no stage to add its entrance to", self->id);
    return false;
  }
  const Editor& ed = *self->editor;
  store->level->locations.add_entrance(
      StageEntrance{pos_of(self), ed.r.value_or(0), ed.len, ed.path_id.value_or(1)});
  return false;
}

// Recomputes both sprites on each tick, so an edit to direction or length shows on the next one.
// With length 100, direction 0 and a line picture 50 wide, the head sits at offset (100, 0) and
// the line's x scale is 2.
zcore::Co<void> editor_update(Entity* self, Store* store, MainScript*) {
  if (Sprite* line = sprite_at(self, 3)) line->scale = Point{1, 1};
  while (true) {
    Sprite* head = sprite_at(self, 2);
    Sprite* line = sprite_at(self, 3);
    if (head && line && self->editor) {
      const double r = self->editor->r.value_or(0);
      const double len = self->editor->len.value_or(0);
      head->offset = Point{len * std::cos(r), len * std::sin(r)};
      head->r = r;
      const double width = line->_width.value_or(0);
      line->scale = Point{width > 0 ? len / width : 1, line->scale ? line->scale->y : 1};
      line->r = r;
    }
    co_await zcore::yield();
  }
}

}  // namespace editor_wave_flag

// ---- editor towers and their rally markers ---------------------------------------------------

namespace editor_tower {

// The rally point is settled before the marker is made, since the marker is placed on it. An
// entity without a tower component still gets a marker, 50 off its own position on both axes.
bool insert(Entity* self, Store* store, MainScript*) {
  // The picture of the stage's terrain ("..._%04i").
  if (Sprite* s = sprite_at(self, 1); s && s->name.find('%') != std::string::npos) {
    // Terrain type 0 falls back to 1. Type 2 turns "_%04i" into "_0002"; if formatting fails, the
    // name stays as it was.
    const int terrain = store->level_terrain_type != 0 ? store->level_terrain_type : 1;
    s->name = zcore::try_format_values(s->name, {zcore::Value(terrain)}).value_or(s->name);
  }
  const Point at = pos_of(self);
  std::optional<Point> rally;
  if (self->tower) {
    // One zero coordinate is enough to discard the stored point: a tower at (300, 200) with (0,
    // 120) gets (350, 250). The result is written back so that tower and marker start from the
    // same point.
    const Point d = self->tower->default_rally_pos;
    // A coordinate of 0 means none was set.
    rally = d.x != 0 && d.y != 0 ? d : at + Point{50, 50};
    self->tower->default_rally_pos = *rally;
    if (self->tower->holder_id.is_nil()) {
      self->tower->holder_id = zcore::Value(std::to_string(self->id));
    }
    if (self->tower->flip_x && self->render) {
      for (Sprite& s : self->render->sprites) s.flip_x = true;
    }
  }
  if (self->barrack && rally) self->barrack->rally_pos = *rally;
  if (EntityPtr marker = entity_db.create_entity("editor_rally_point")) {
    place(*marker, rally.value_or(at + Point{50, 50}));
    marker->ensure<EditorMarker>().tower_id = self->id;
    self->ensure<EditorMarker>().rally_point_id = marker->id;
    script_utils::queue_insert(store, marker);
  }
  return true;
}

// The marker's own remove hook queues the tower in turn. The lookup gives null once the partner
// has left the store, so nothing is queued for one that is already gone.
bool remove(Entity* self, Store* store, MainScript*) {
  const EditorMarker* m = self->get<EditorMarker>();
  if (EntityPtr marker = in_store(store, m ? m->rally_point_id : std::nullopt)) {
    script_utils::queue_remove(store, marker);
  }
  return true;
}

}  // namespace editor_tower

namespace editor_rally_point {

namespace {

EntityPtr tower_of(const Entity* self, const Store* store) {
  const EditorMarker* m = self->get<EditorMarker>();
  return in_store(store, m ? m->tower_id : std::nullopt);
}

// The tower's default rally point and its barrack's rally point, moved to the marker.
void set_rally(Entity& tower, Point p) {
  if (tower.tower) tower.tower->default_rally_pos = p;
  if (tower.barrack) tower.barrack->rally_pos = p;
}

}  // namespace

// Compares both positions with `shared`, the point they last agreed on, to tell which one moved.
// On the first tick with a tower `shared` is empty, so the marker's position goes to the tower. If
// `shared` is (350, 250) and the tower's default has become (400, 250), the marker moves there.
// When both moved in one tick, the tower's value wins.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (Sprite* line = sprite_at(self, 2)) line->scale = Point{1, 1};
  // The point both hold since the last tick: whichever of the two moved, the other follows.
  std::optional<Point> shared;
  while (true) {
    EntityPtr tower = tower_of(self, store);
    Sprite* line = sprite_at(self, 2);
    if (tower) {
      if (tower->tower && shared && tower->tower->default_rally_pos != *shared) {
        place(*self, tower->tower->default_rally_pos);
      } else if (!shared || pos_of(self) != *shared) {
        set_rally(*tower, pos_of(self));
      }
      shared = pos_of(self);
      if (line) {
        const Point to = pos_of(tower) - pos_of(self);
        // The tower was found through this very component, so the pointer is not null here. A
        // distance of 120 with a picture 60 wide gives an x scale of 2.
        const double width = self->get<EditorMarker>()->image_width.value_or(0);
        line->hidden = false;
        line->r = std::atan2(to.y, to.x);
        line->scale =
            Point{width > 0 ? std::hypot(to.x, to.y) / width : 1, line->scale ? line->scale->y : 1};
      }
    } else if (line) {
      line->hidden = true;
    }
    co_await zcore::yield();
  }
}

bool remove(Entity* self, Store* store, MainScript*) {
  if (EntityPtr tower = tower_of(self, store)) script_utils::queue_remove(store, tower);
  return true;
}

}  // namespace editor_rally_point

// ---- taunt sequencer ------------------------------------------------------------------------

namespace taunts_controller {

namespace {

bool stopped(const Entity* self, const Store* store) {
  return store->waves_finished || self->interrupt.value_or(false);
}

// One name of a set, or one picked at random from a list of them.
std::string pick_set(const zcore::Value& sets) {
  if (sets.is_string()) return sets.as_string();
  if (!sets.is_table() || sets.length() < 1) return {};
  return sets[zcore::random(sets.length())].string_or("");
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  TauntsController* c = self->get<TauntsController>();
  if (!c || !c->load_file) return true;
  const std::string file = level_files::level_file(*c->load_file, "");
  level_utils::EvalResult r = level_utils::eval_file(file);
  if (!r.data || !r.data->is_table()) {
    log().error("taunts_controller failed loading file %s: %s", file,
                r.data ? "it is not a table" : r.error);
    return false;
  }
  c->sequence = (*r.data)["sequence"];
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const TauntsController* c = self->get<TauntsController>();
  if (!c || !self->taunts) co_return;
  const zcore::Value by_wave = c->sequence[store->level_mode];
  // Starting at 0 makes the loop wait while the store's group number is still 0. Later the number
  // is copied from the store, not counted up, so a wave that came and went during a taunt is
  // skipped.
  int wave = 0;
  while (!stopped(self, store)) {
    // The next wave starts the groups of its number.
    while (store->wave_group_number == wave && !stopped(self, store)) co_await zcore::yield();
    if (stopped(self, store)) break;
    wave = store->wave_group_number;
    const double wave_start = store->tick_ts;
    const int this_wave = wave;
    // The groups of a wave break off when the next one starts, or the sequence stops.
    utils::BreakFn wave_changed = [self, this_wave](Store* s, double) {
      return s->wave_group_number != this_wave || stopped(self, s);
    };
    const zcore::Value groups = by_wave[wave];
    bool changed = false;
    for (int g = 1; g <= groups.length() && !changed; ++g) {
      const zcore::Value group = groups[g];
      const double at = group[1].number_or(0);
      // Times count from the wave's start, not from the previous taunt: with the start at 100, a
      // group time of 12 and the clock at 105, the wait is 7 seconds.
      changed = co_await utils::y_wait(store, wave_start + at - store->tick_ts, wave_changed);
      if (changed) break;
      const int index = group[3].int_or(0);
      const bool repeat = group[4].truthy();
      // A repeating group leaves this loop only when the wave changes or the sequence stops, so
      // groups listed after it in the same wave do not play. The set is picked anew for each
      // showing.
      while (true) {
        const std::optional<int> shown = index > 0 ? std::optional<int>(index) : std::nullopt;
        const std::string set = pick_set(group[2]);
        EntityPtr bubble = co_await script_utils::y_show_taunt_set(
            store, *self->taunts, set, shown, std::nullopt, std::nullopt, true);
        (void)bubble;
        if (!repeat) break;
        const int pause = zcore::random(static_cast<int>(self->taunts->delay_min),
                                        static_cast<int>(self->taunts->delay_max));
        changed = co_await utils::y_wait(store, pause, wave_changed);
        if (changed) break;
      }
    }
  }
}

}  // namespace taunts_controller

}  // namespace scripts

namespace family_scripts {

// The wave flag's coroutine goes into the editor_update slot, not update, which keeps it apart
// from the hooks that run in a battle.
void register_level_controllers() {
  using namespace scripts;
  add("decal_defend_point", {.insert = &decal_defend_point::insert});
  add("background_sounds", {.update = &background_sounds::update});
  add("editor_wave_flag",
      {.insert = &editor_wave_flag::insert, .editor_update = &editor_wave_flag::editor_update});
  add("editor_tower", {.insert = &editor_tower::insert, .remove = &editor_tower::remove});
  add("editor_rally_point",
      {.update = &editor_rally_point::update, .remove = &editor_rally_point::remove});
  add("taunts_controller",
      {.insert = &taunts_controller::insert, .update = &taunts_controller::update});
}

}  // namespace family_scripts
