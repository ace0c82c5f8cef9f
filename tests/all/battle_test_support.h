// Helpers of the battle-system and routine tests: a store driven by a chosen list of systems,
// entities written from short inline data text, a straight test road on open ground, and
// captured log lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/sound_db.h"
#include "all/store.h"
#include "all/systems_render.h"
#include "all/systems.h"
#include "constants.h"
#include "lib/zcore/co.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "platform/frame_rate.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"

namespace battle_test {

// Removes a test's signal handler when the test's scope ends.
struct Unhook {
  signals::Handle h;
  ~Unhook() { signals::remove(h); }
};

// A row of an animation table: frames 1 .. `frames` of a frame prefix.
inline zcore::Value animation(const char* prefix, int frames) {
  return zcore::Value::map({{"prefix", prefix}, {"from", 1}, {"to", frames}});
}

// Placeholder 10 x 10 atlas frames 1 .. `count` of each prefix, in a fresh image database, so
// the render system finds every frame the tests' animations name.
inline void placeholder_frames(const std::vector<std::string>& prefixes, int count) {
  zframe::image_db.reset();
  for (const std::string& prefix : prefixes) {
    for (int i = 1; i <= count; ++i) {
      auto f = std::make_shared<zframe::AtlasFrame>();
      f->size = {10, 10};
      zframe::image_db.db_atlas[zframe::frame_name(prefix, i)] = f;
    }
  }
}

// Writes the fields of a data text ("{pos = v(1, 2), enemy = {gold = 10}}") into the entity,
// after adding the components it names at their defaults.
inline void write(Entity& e, const std::string& text) {
  std::string err;
  std::optional<zcore::Value> v = zcore::read_data_text(text, "test entity");
  ASSERT_TRUE(v && v->is_table()) << text;
  std::vector<std::string> comps;
  for (const zcore::Value& k : v->as_table()->keys()) {
    if (k.is_string() && find_component_kind(k.as_string()) &&
        find_component_kind(k.as_string())->carried()) {
      comps.push_back(k.as_string());
    }
  }
  for (const std::string& c : comps) {
    if (!has_component(e, c)) entity_db.add_comps(&e, {c});
  }
  ASSERT_TRUE(refl::cursor(&e).ops->set(&e, *v, &err)) << err << " in " << text;
}

// A template registered in the global entity database from data text.
inline EntityPtr register_template(const std::string& name, const std::string& text) {
  EntityPtr t = entity_db.register_t(name);
  if (t) write(*t, text);
  return t;
}

// A fresh entity of a template, with more fields from data text.
inline EntityPtr make(const std::string& tpl, const std::string& text = "{}") {
  EntityPtr e = entity_db.create_entity(tpl);
  if (e) write(*e, text);
  return e;
}

// A store run by the given systems (names of `systems::table()`), at a tick that is also the
// run's TICK_LENGTH while the battle lives, as in the game (the animation look-ahead follows it).
class Battle {
 public:
  explicit Battle(std::vector<std::string> order, double tick_length = 1.0 / 30)
      : store(std::make_unique<Store>()), run_tick_(TICK_LENGTH) {
    TICK_LENGTH = tick_length;
    simulation.init(store.get(), systems::table(), order, tick_length);
  }
  ~Battle() {
    simulation.store = nullptr;
    TICK_LENGTH = run_tick_;
  }
  Battle(const Battle&) = delete;
  Battle& operator=(const Battle&) = delete;

  void insert(const EntityPtr& e) { simulation.queue_insert_entity(e); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) simulation.do_tick();
  }
  // Ticks, each followed by a drawing's walk of the frames as the game's frame draws them: the
  // frames' drawing state is brought up to date and sorted.
  void drawn_ticks(int n) {
    for (int i = 0; i < n; ++i) {
      simulation.do_tick();
      render_frames_in_order(store.get());
    }
  }
  bool has(const EntityPtr& e) const {
    auto it = store->entities.find(e->id);
    return it != store->entities.end() && it->second == e;
  }
  std::unique_ptr<Store> store;

 private:
  double run_tick_;
};

// Resumes a routine now and then once per tick while it is suspended (at most `max_ticks`
// ticks); `each` runs after every tick, before the resume, and is given the suspensions so far.
// Gives the number of suspensions.
template <class T>
int drive(Battle& b, zcore::Co<T>& co, int max_ticks = 600,
          const std::function<void(int)>& each = {}) {
  int yields = 0;
  while (co.resume()) {
    if (++yields > max_ticks) break;
    b.ticks(1);
    if (each) each(yields);
  }
  return yields;
}
template <class T>
int drive(Battle& b, zcore::Co<T>& co, int max_ticks, const std::function<void()>& each) {
  return drive(b, co, max_ticks, std::function<void(int)>([&](int) {
                 if (each) each();
               }));
}

// The ids of the sounds queued so far, in order.
inline std::vector<std::string> queued_sounds() {
  std::vector<std::string> out;
  for (const sound::SoundRequest& r : sound_db.request_queue) out.push_back(r.id);
  return out;
}

// Fresh templates, ids and random numbers for every test.
class BattleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    entity_db.load(std::vector<EntityDb::Module>{});
    path_db.init();
    zcore::random_seed(1234);
  }
  void TearDown() override {
    entity_db.load(std::vector<EntityDb::Module>{});
    path_db.init();
  }
};

// A straight road of `n` nodes from (x0, y) to the right, `step` apart; sub-paths 2 and 3 lie
// 20 above and below. Every node counts as visible.
inline zcore::Value straight_path(double x0, double y, int n, double step = 10) {
  auto node = [](double x, double y) { return zcore::Value::map({{"x", x}, {"y", y}}); };
  zcore::Value c = zcore::Value::table(), l = zcore::Value::table(), r = zcore::Value::table();
  for (int k = 0; k < n; ++k) {
    c.push(node(x0 + step * k, y));
    l.push(node(x0 + step * k, y + 20));
    r.push(node(x0 + step * k, y - 20));
  }
  return zcore::Value::list({c, l, r});
}
// Loads the given paths (and connections {from = to}) into path_db, all of them visible.
inline void load_paths(std::vector<zcore::Value> paths,
                       zcore::Value connections = zcore::Value::table()) {
  zcore::Value list = zcore::Value::table();
  for (const zcore::Value& p : paths) list.push(p);
  const PathDb::VisibleCoords everything{100000, -100000, -100000, 100000};
  ASSERT_TRUE(path_db.load_value(zcore::Value::map({{"paths", list}, {"connections", connections}}),
                                 everything, "test"));
}

// Cells (i, j) of the grid in the given column and row ranges, inclusive, set to a terrain.
inline void fill_cells(int i0, int i1, int j0, int j1, int terrain) {
  for (int i = i0; i <= i1; ++i) {
    for (int j = j0; j <= j1; ++j) grid_db.set_cell(i, j, terrain);
  }
}

// A battle test on open ground: a grid of 64 x 32 land cells and one straight road of 60 nodes
// along y = 100 (node ni at x = 10 (ni - 1)). The animation, image and sound tables a test
// fills are emptied after it.
class RoadTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    grid_db.init();
    grid_db.init_grid(64, 32, 0, 0);
    fill_cells(1, 64, 1, 32, TERRAIN_LAND);
    load_paths({straight_path(0, 100, 60)});
  }
  void TearDown() override {
    zframe::image_db.reset();
    zframe::animation_db.reset();
    sound_db.reset();
    grid_db.init();
    BattleTest::TearDown();
  }
};

// The entities of a template in the store, in id order, then those queued to enter it.
inline std::vector<EntityPtr> all_of(const Battle& b, const std::string& tpl) {
  std::vector<EntityPtr> out;
  for (const auto& [id, e] : b.store->entities) {
    if (e->template_name == tpl) out.push_back(e);
  }
  for (const EntityPtr& e : b.store->pending_inserts) {
    if (e->template_name == tpl) out.push_back(e);
  }
  return out;
}
inline int count_of(const Battle& b, const std::string& tpl) {
  return static_cast<int>(all_of(b, tpl).size());
}
// The first of them, or null.
inline EntityPtr first_of(const Battle& b, const std::string& tpl) {
  std::vector<EntityPtr> l = all_of(b, tpl);
  return l.empty() ? nullptr : l.front();
}

// Data text with the flag names the data files cannot see written as numbers.
inline std::string with_flags(std::string text) {
  const std::pair<std::string_view, uint32_t> names[] = {{"F_ENEMY", F_ENEMY},
                                                         {"F_FRIEND", F_FRIEND},
                                                         {"F_HERO", F_HERO},
                                                         {"F_FLYING", F_FLYING},
                                                         {"F_BLOCK", F_BLOCK}};
  for (const auto& [name, value] : names) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
      text.replace(at, name.size(), std::to_string(value));
    }
  }
  return text;
}

// A fresh entity of a template (more fields from data text, flag names allowed) standing at
// `at`, queued into the battle.
inline EntityPtr insert_at(Battle& b, const std::string& tpl, Point at,
                           const std::string& extra = "{}") {
  EntityPtr e = make(tpl, with_flags(extra));
  *e->pos = at;
  b.insert(e);
  return e;
}

}  // namespace battle_test
