// The tunnel and its light, run by the main-script system at both tick lengths: two straight
// roads, y = 100 (path 1) and y = 400 (path 2), nodes 10 apart from x = 0; a tunnel from node 30
// of path 1 to node 5 of path 2, walkers driven by the generic enemy scripts.
#include "all/scripts_tunnel.h"

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "all/components/tunnel_light.h"
#include "all/grid_db.h"
#include "all/level_utils.h"
#include "all/script_utils.h"
#include "all/scripts_enemy.h"
#include "all/templates.h"
#include "all/utils_blocking.h"
#include "all/utils_damage.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/vector.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/script_built.h"

namespace {

using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;

// Stand-ins of a slow and a stun: what the tunnel relies on is that removing a modifier gives
// its change back.
bool slow_insert(Entity* self, Store* store, MainScript*) {
  auto it = store->entities.find(self->modifier->target_id.value_or(0));
  if (it == store->entities.end()) return false;
  it->second->motion->max_speed = it->second->motion->max_speed.value() * 0.5;
  return true;
}
bool slow_remove(Entity* self, Store* store, MainScript*) {
  auto it = store->entities.find(self->modifier->target_id.value_or(0));
  if (it != store->entities.end()) {
    it->second->motion->max_speed = it->second->motion->max_speed.value() / 0.5;
  }
  return true;
}
bool stun_insert(Entity* self, Store* store, MainScript*) {
  auto it = store->entities.find(self->modifier->target_id.value_or(0));
  if (it == store->entities.end()) return false;
  script_utils::stun_inc(it->second.get());
  return true;
}
bool stun_remove(Entity* self, Store* store, MainScript*) {
  auto it = store->entities.find(self->modifier->target_id.value_or(0));
  if (it != store->entities.end()) script_utils::stun_dec(it->second.get());
  return true;
}

constexpr int PICK_NI = 30;
constexpr int PLACE_NI = 5;

class TunnelTest : public battle_test::BattleTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The test's own modifiers, bound by name below.
    ScriptInsertFn::bind("tests.tunnel.slow.insert", &slow_insert);
    ScriptInsertFn::bind("tests.tunnel.slow.remove", &slow_remove);
    ScriptInsertFn::bind("tests.tunnel.stun.insert", &stun_insert);
    ScriptInsertFn::bind("tests.tunnel.stun.remove", &stun_remove);
    grid_db.init();
    grid_db.init_grid(64, 64, 0, 0);
    battle_test::fill_cells(1, 64, 1, 64, TERRAIN_LAND);
    battle_test::load_paths({battle_test::straight_path(0, 100, 60),
                             battle_test::straight_path(0, 400, 60),
                             battle_test::straight_path(0, 600, 60)});
    register_template("damage", "{damage = {}}");
    register_template("creep", with_flags(R"({
      pos = v(0, 0), motion = {max_speed = 30}, nav_path = {pi = 1, spi = 1, ni = 1},
      health = {hp_max = 40}, unit = {}, enemy = {gold = 5}, vis = {flags = F_ENEMY}, ui = {},
      main_script = {}
    })"));
    bind("creep", "scripts.enemy_basic.insert", "scripts.enemy_mixed.update");
    register_template("tunnel", "{tunnel = {}, main_script = {}}");
    bind("tunnel", "", "scripts.tunnel.update");
    register_template("light", R"({pos = v(0, 0), render = {sprites = {{hidden = true}}},
                                   tunnel_light = {}, main_script = {}})");
    bind("light", "", "scripts.decal_tunnel_light.update");
    register_template("fx_in", "{pos = v(0, 0), render = {sprites = {{}}}}");
    register_template("fx_out", "{pos = v(0, 0), render = {sprites = {{}}}}");
    register_template("mod_test_slow", "{modifier = {}, main_script = {}}");
    bind("mod_test_slow", "tests.tunnel.slow.insert", "", "tests.tunnel.slow.remove");
    register_template("mod_test_stun", "{modifier = {}, main_script = {}}");
    bind("mod_test_stun", "tests.tunnel.stun.insert", "", "tests.tunnel.stun.remove");
    register_template("aura_test", "{pos = v(0, 0), aura = {track_source = true}}");
    register_template("guard", with_flags("{pos = v(0, 0), health = {hp_max = 50}, unit = {}, "
                                          "soldier = {}, vis = {flags = F_FRIEND}}"));
  }

  static void bind(const std::string& tpl, const std::string& insert, const std::string& update,
                   const std::string& remove = "") {
    EntityPtr t = entity_db.get_template(tpl);
    if (!insert.empty()) t->main_script->insert = ScriptInsertFn::find(insert);
    if (!update.empty()) t->main_script->update = ScriptUpdateFn::find(update);
    if (!remove.empty()) t->main_script->remove = ScriptInsertFn::find(remove);
    ASSERT_TRUE((insert.empty() || t->main_script->insert) &&
                (update.empty() || t->main_script->update) &&
                (remove.empty() || t->main_script->remove))
        << tpl;
  }

  double tick() const { return GetParam(); }

  static EntityPtr tunnel(Battle& b, int pick_pi = 1, int place_pi = 2,
                          const std::string& extra = "{}") {
    EntityPtr t = make("tunnel", extra);
    t->tunnel->pick_pi = pick_pi;
    t->tunnel->place_pi = place_pi;
    t->tunnel->pick_ni = PICK_NI;
    t->tunnel->place_ni = PLACE_NI;
    b.insert(t);
    return t;
  }
  // A creep on sub-path `spi` of path 1 at node ni (its position that node's).
  static EntityPtr creep(Battle& b, int ni, int spi = 1, const std::string& extra = "{}") {
    EntityPtr e = make("creep", with_flags(extra));
    e->nav_path->spi = spi;
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, spi, ni);
    b.insert(e);
    return e;
  }
  static EntityPtr modifier(Battle& b, const std::string& tpl, const EntityPtr& target) {
    EntityPtr m = make(tpl);
    m->modifier->target_id = target->id;
    b.insert(m);
    return m;
  }

  // The travel time the tunnel gives a walker of that speed, with the tunnel's own arithmetic.
  static double travel(double speed) {
    const Point a = path_db.node_pos(1, 1, PICK_NI), c = path_db.node_pos(2, 1, PLACE_NI);
    return zcore::V::dist(a.x, a.y, c.x, c.y) / (2 * speed);
  }
  // Ticks until the tunnel carries something (at most `max`); the ticks run.
  static int until_picked(Battle& b, const EntityPtr& t, int max = 2000) {
    int n = 0;
    while (t->tunnel->picked_enemies.empty() && n < max) {
      b.ticks(1);
      ++n;
    }
    return n;
  }
  // The first tick whose time is not before `ts`, counted the way the store counts.
  int first_tick_at(double ts) const {
    int k = 0;
    while (k * tick() < ts) ++k;
    return k;
  }
};

INSTANTIATE_TEST_SUITE_P(Ticks, TunnelTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(TunnelTest, AnEnemyStopsLeavesAndComesOutOnThePlacePathAfterItsTravelTime) {
  LogCapture logs(scripts::enemy_scripts_logger());
  Battle b({"mod_lifecycle", "main_script", "health"}, tick());
  EntityPtr t = tunnel(b, 1, 2, R"({tunnel = {pick_fx = "fx_in", place_fx = "fx_out"}})");
  EntityPtr e = creep(b, PICK_NI - 3, 2);
  b.ticks(1);
  ASSERT_TRUE(b.has(e));

  Point before = *e->pos;
  int n = 0;
  while (t->tunnel->picked_enemies.empty() && n < 2000) {
    before = *e->pos;
    b.ticks(1);
    ++n;
  }
  ASSERT_EQ(t->tunnel->picked_enemies.size(), 1u);
  const int pick_tick = b.store->tick;
  const double pick_ts = b.store->tick_ts;
  // Taken in this tick: it did not act after the tunnel's turn, and nothing restarts it.
  EXPECT_GE(e->nav_path->ni, PICK_NI);
  EXPECT_EQ(*e->pos, before);
  EXPECT_TRUE(b.has(e));
  EXPECT_TRUE(e->pending_removal);
  EXPECT_FALSE(e->main_script->co.active());
  EXPECT_EQ(e->main_script->runs, 0);
  EXPECT_FALSE(e->ui->can_click);
  EXPECT_EQ(t->tunnel->picked_enemies[0].release_ts, pick_ts + travel(30));
  EXPECT_EQ(battle_test::count_of(b, "fx_in"), 1);
  EXPECT_TRUE(logs.has(fmt::sprintf("tunnel %d picked %d", t->id, e->id), "DEBUG"));

  b.ticks(1);
  EXPECT_FALSE(b.has(e));

  // Queued again on the first tick at or after its release time, in the store on the next.
  const int out_tick = first_tick_at(pick_ts + travel(30));
  while (b.store->tick < out_tick - 1) {
    b.ticks(1);
    ASSERT_FALSE(b.has(e)) << b.store->tick;
    ASSERT_EQ(t->tunnel->picked_enemies.size(), 1u);
  }
  EXPECT_FALSE(logs.has("placed"));
  b.ticks(1);
  EXPECT_EQ(b.store->tick, out_tick);
  EXPECT_TRUE(t->tunnel->picked_enemies.empty());
  EXPECT_FALSE(b.has(e));
  EXPECT_EQ(e->nav_path->pi, 2);
  EXPECT_EQ(e->nav_path->spi, 2);
  EXPECT_EQ(e->nav_path->ni, PLACE_NI);
  EXPECT_EQ(*e->pos, path_db.node_pos(2, 2, PLACE_NI));
  EXPECT_EQ(e->main_script->runs, 1);
  EXPECT_TRUE(e->ui->can_click);
  ASSERT_EQ(battle_test::count_of(b, "fx_out"), 1);
  EXPECT_EQ(*battle_test::first_of(b, "fx_out")->pos, path_db.node_pos(2, 2, PLACE_NI));
  EXPECT_TRUE(logs.has(fmt::sprintf("tunnel %d placed %d", t->id, e->id), "DEBUG"));

  b.ticks(1);
  ASSERT_TRUE(b.has(e));
  EXPECT_TRUE(e->main_script->co.active());
  EXPECT_EQ(e->nav_path->pi, 2);
  EXPECT_GT(b.store->tick, pick_tick + 1);
  // It walks on along its new path.
  b.ticks(static_cast<int>(2 / tick()));
  EXPECT_GT(e->pos->x, path_db.node_pos(2, 2, PLACE_NI).x);
  EXPECT_EQ(e->pos->y, path_db.node_pos(2, 2, PLACE_NI).y);
}

TEST_P(TunnelTest, ASlowedEnemyTravelsAtItsSlowedSpeedAndComesOutUnslowed) {
  Battle b({"mod_lifecycle", "main_script", "health"}, tick());
  EntityPtr t = tunnel(b);
  EntityPtr e = creep(b, PICK_NI - 2);
  b.ticks(1);
  EntityPtr slow = modifier(b, "mod_test_slow", e);
  b.ticks(1);
  ASSERT_EQ(e->motion->max_speed.value(), 15);

  until_picked(b, t);
  ASSERT_EQ(t->tunnel->picked_enemies.size(), 1u);
  EXPECT_EQ(t->tunnel->picked_enemies[0].release_ts, b.store->tick_ts + travel(15));
  EXPECT_TRUE(slow->pending_removal);
  b.ticks(1);
  EXPECT_FALSE(b.has(slow));
  EXPECT_EQ(e->motion->max_speed.value(), 30);
  b.ticks(first_tick_at(travel(15)) + 2);
  ASSERT_TRUE(b.has(e));
  EXPECT_EQ(e->motion->max_speed.value(), 30);
}

TEST_P(TunnelTest, AStunnedEnemyComesOutFreeAndItsBlockersAndAurasAreReleased) {
  Battle b({"mod_lifecycle", "main_script", "health"}, tick());
  EntityPtr t = tunnel(b);
  // Standing on the pick node, held by a stun and a soldier.
  EntityPtr e = creep(b, PICK_NI);
  EntityPtr g = make("guard");
  b.insert(g);
  EntityPtr aura = make("aura_test");
  b.ticks(1);
  modifier(b, "mod_test_stun", e);
  aura->aura->source_id = e->id;
  b.insert(aura);
  utils::block_enemy(b.store.get(), *g, *e);
  ASSERT_EQ(g->soldier->target_id, std::optional<int>(e->id));

  until_picked(b, t);
  ASSERT_EQ(t->tunnel->picked_enemies.size(), 1u);
  // Released at once, not when the enemy leaves.
  EXPECT_FALSE(g->soldier->target_id);
  EXPECT_TRUE(e->enemy->blockers.empty());
  EXPECT_TRUE(aura->pending_removal);
  b.ticks(1);
  EXPECT_FALSE(utils::is_stunned(e));
  EXPECT_FALSE(b.has(aura));
  b.ticks(first_tick_at(travel(30)) + 2);
  ASSERT_TRUE(b.has(e));
  EXPECT_FALSE(utils::is_stunned(e));
  EXPECT_EQ(e->nav_path->pi, 2);
}

// The same with the family's own slow, stun and freeze and its tunnel template, as far as their
// scripts are built.
TEST_P(TunnelTest, TheGenericSlowStunAndFreezeAreLeftBehindInTheTunnel) {
  entity_db.load(std::vector<EntityDb::Module>{
      {EntityDb::ORDER_TEMPLATES, "all/templates", &register_templates}});
  register_template("creep", with_flags(R"({
    pos = v(0, 0), motion = {max_speed = 30}, nav_path = {pi = 1, spi = 1, ni = 1},
    health = {hp_max = 40}, unit = {}, enemy = {}, vis = {flags = F_ENEMY}, ui = {},
    main_script = {}
  })"));
  bind("creep", "scripts.enemy_basic.insert", "scripts.enemy_mixed.update");
  struct Case {
    const char* mod;
    bool slows, stuns;
  };
  for (const Case& c : {Case{"mod_slow", true, false}, Case{"mod_stun", false, true},
                        Case{"mod_freeze", false, true}}) {
    SCOPED_TRACE(c.mod);
    const std::string insert = std::string("scripts.") + c.mod + ".insert";
    ASSERT_TRUE(test_scripts::built(insert));
    ASSERT_TRUE(ScriptInsertFn::find(insert)) << insert << " is registered by no script module";
    Battle b({"mod_lifecycle", "main_script", "health"}, tick());
    EntityPtr t = make("tunnel");
    t->tunnel->pick_pi = 1;
    t->tunnel->place_pi = 2;
    t->tunnel->pick_ni = PICK_NI;
    t->tunnel->place_ni = PLACE_NI;
    b.insert(t);
    // On the pick node with the modifier from its first tick, so it is taken while it holds.
    EntityPtr e = creep(b, PICK_NI);
    modifier(b, c.mod, e);
    until_picked(b, t);
    ASSERT_EQ(t->tunnel->picked_enemies.size(), 1u);
    EXPECT_EQ(utils::is_stunned(e), c.stuns);
    EXPECT_EQ(t->tunnel->picked_enemies[0].release_ts,
              b.store->tick_ts + travel(c.slows ? 15 : 30));
    b.ticks(first_tick_at(travel(15)) + 2);
    ASSERT_TRUE(b.has(e));
    EXPECT_FALSE(utils::is_stunned(e));
    EXPECT_EQ(e->motion->max_speed.value(), 30);
    EXPECT_TRUE(utils::get_modifiers(b.store.get(), *e).empty());
  }
}

TEST_P(TunnelTest, TheConcurrentCountHoldsAndTheBattleIsNotWonWhileAnEnemyIsUnderWay) {
  Battle b({"mod_lifecycle", "main_script", "health", "count_groups"}, tick());
  EntityPtr t = tunnel(b);
  EntityPtr e = creep(b, PICK_NI - 1, 1, R"({count_group = {name = "walkers"}})");
  auto count = [&] {
    return b.store->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["walkers"];
  };
  b.ticks(1);
  ASSERT_EQ(count(), 1);

  until_picked(b, t);
  ASSERT_FALSE(t->tunnel->picked_enemies.empty());
  int ticks_under_way = 0;
  while (!t->tunnel->picked_enemies.empty()) {
    b.ticks(1);
    ++ticks_under_way;
    ASSERT_EQ(count(), 1) << b.store->tick;
    // The walker is out of the store and no other enemy is left: the tunnel keeps it alive.
    ASSERT_TRUE(level_utils::has_alive_enemies(b.store.get()).alive) << b.store->tick;
  }
  EXPECT_GT(ticks_under_way, 10);
  b.ticks(2);
  ASSERT_TRUE(b.has(e));
  EXPECT_EQ(count(), 1);
  EXPECT_FALSE(e->count_group->in_limbo);
  EXPECT_TRUE(level_utils::has_alive_enemies(b.store.get()).alive);

  // Once it is gone for good the count goes down, once.
  script_utils::queue_remove(b.store.get(), e);
  b.ticks(1);
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(level_utils::has_alive_enemies(b.store.get()).alive);
}

TEST_P(TunnelTest, AnEnemyThatStandsStillTravelsAtItsTemplatesSpeedOrComesOutNextTick) {
  LogCapture logs(scripts::enemy_scripts_logger());
  Battle b({"mod_lifecycle", "main_script", "health"}, tick());
  EntityPtr t = tunnel(b);
  EntityPtr held = creep(b, PICK_NI, 1, "{motion = {max_speed = 0}}");
  until_picked(b, t);
  ASSERT_EQ(t->tunnel->picked_enemies.size(), 1u);
  EXPECT_EQ(t->tunnel->picked_enemies[0].release_ts, b.store->tick_ts + travel(30));

  register_template("statue", with_flags(R"({
    pos = v(0, 0), motion = {max_speed = 0}, nav_path = {pi = 1, spi = 1, ni = 1},
    health = {hp_max = 40}, unit = {}, enemy = {}, vis = {flags = F_ENEMY}, main_script = {}
  })"));
  bind("statue", "scripts.enemy_basic.insert", "scripts.enemy_mixed.update");
  EntityPtr statue = make("statue");
  statue->nav_path->ni = PICK_NI;
  *statue->pos = path_db.node_pos(1, 1, PICK_NI);
  b.insert(statue);
  b.ticks(2);
  ASSERT_EQ(t->tunnel->picked_enemies.size(), 2u);
  EXPECT_TRUE(logs.has(fmt::sprintf("(%d) statue does not move", statue->id), "INFO"));
  // Gone on the next tick and queued back in it, in the store again on the one after.
  b.ticks(1);
  EXPECT_FALSE(b.has(statue));
  EXPECT_EQ(t->tunnel->picked_enemies.size(), 1u);
  b.ticks(1);
  EXPECT_TRUE(b.has(statue));
  EXPECT_EQ(statue->nav_path->pi, 2);
}

TEST_P(TunnelTest, TheLightShowsExactlyWhileEitherTunnelCarriesAnEnemy) {
  LogCapture logs(scripts::enemy_scripts_logger());
  Battle b({"mod_lifecycle", "main_script", "health"}, tick());
  EntityPtr first = tunnel(b, 1, 2, R"({tunnel = {name = "west"}})");
  EntityPtr second = tunnel(b, 3, 2, R"({tunnel = {name = "east"}})");
  EntityPtr by_name = make("light", R"({track_names = {"west", "east"}})");
  EntityPtr by_id = make("light");
  EntityPtr stray = make("guard");
  b.insert(stray);
  b.ticks(1);
  by_id->get<TunnelLight>()->track_ids = {first->id, second->id, stray->id};
  b.insert(by_name);
  b.insert(by_id);
  b.ticks(2);
  ASSERT_EQ(by_name->get<TunnelLight>()->track_ids, (std::vector<int>{first->id, second->id}));

  // One walker for each tunnel, the second a little later, so the two trips overlap.
  creep(b, PICK_NI - 2);
  EntityPtr late = make("creep");
  late->nav_path->pi = 3;
  late->nav_path->ni = PICK_NI - 6;
  *late->pos = path_db.node_pos(3, 1, PICK_NI - 6);
  b.insert(late);

  int shown = 0;
  bool seen_both = false;
  for (int i = 0; i < static_cast<int>(12 / tick()); ++i) {
    b.ticks(1);
    const bool carrying =
        !first->tunnel->picked_enemies.empty() || !second->tunnel->picked_enemies.empty();
    seen_both |= !first->tunnel->picked_enemies.empty() && !second->tunnel->picked_enemies.empty();
    ASSERT_EQ(by_name->render->sprites[0].hidden, !carrying) << b.store->tick;
    ASSERT_EQ(by_id->render->sprites[0].hidden, !carrying) << b.store->tick;
    if (carrying) ++shown;
  }
  EXPECT_TRUE(seen_both);
  EXPECT_GT(shown, 0);
  EXPECT_TRUE(by_id->render->sprites[0].hidden);
  // The id that names no tunnel is said once, not every tick.
  EXPECT_EQ(logs.count(fmt::sprintf("tracked id %d is not a tunnel", stray->id), "ERROR"), 1u);
}

}  // namespace
