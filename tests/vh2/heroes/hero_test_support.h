// Helpers of the hero script tests: this game's hero templates and animation table on the
// straight test road (nodes 10 apart along y = 100, node ni at x = 10 (ni - 1)), creeps that
// stand where they are put, heroes placed at a point with their level and skill levels, and
// waits for what a hero does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "tests/vh2/enemies/enemy_test_support.h"

namespace hero_test {

using battle_test::Battle;

class HeroRoadTest : public enemy_test::GameRoadTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    GameRoadTest::SetUp();
    battle_setup::load_assets(
        {"go_hero_alric", "go_hero_mirage", "go_stage14", "go_hero_pirate", "go_hero_vampiress"},
        false);
    // A creep with no script: it stands on its node, blockable, with plenty of life.
    battle_test::register_template("creep", battle_test::with_flags(R"({
      pos = v(0, 0), nav_path = {pi = 1, spi = 1, ni = 1}, health = {hp_max = 1000},
      unit = {hit_offset = v(0, 10)}, enemy = {}, vis = {flags = F_ENEMY + F_BLOCK}, motion = {}
    })"));
  }

  double tick() const { return GetParam(); }
  Battle battle() const { return Battle(enemy_test::fight_systems(), tick()); }
  int ticks_for(double seconds) const { return static_cast<int>(std::ceil(seconds / tick())); }

  // A creep on node `ni` of the road, after one tick.
  EntityPtr creep(Battle& b, int ni, const std::string& extra = "{}") {
    EntityPtr e = battle_test::make("creep", battle_test::with_flags(extra));
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, e->nav_path->spi, ni);
    b.insert(e);
    b.ticks(1);
    return e;
  }
  // An entity of a game template (an enemy with its own script) on node `ni`, after one tick.
  EntityPtr enemy_at(Battle& b, const std::string& tpl, int ni) {
    EntityPtr e = entity_db.create_entity(tpl);
    EXPECT_TRUE(e) << tpl;
    if (!e) return e;
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, e->nav_path->spi, ni);
    b.insert(e);
    b.ticks(1);
    return e;
  }
  // A hero of the template at the point, with its level and skill levels, once its start
  // animation has played (its insertion ran the level-up; the bar shows after the start).
  EntityPtr hero(Battle& b, const std::string& tpl, Point at, int level = 1,
                 const std::map<std::string, int>& skills = {}) {
    EntityPtr h = entity_db.create_entity(tpl);
    EXPECT_TRUE(h) << tpl;
    if (!h) return h;
    h->hero->level = level;
    for (const auto& [key, l] : skills) h->hero->skills.at(key).level = l;
    *h->pos = at;
    h->nav_rally->pos = at;
    h->nav_rally->center = at;
    b.insert(h);
    b.ticks(1);
    until(b, 2, [&] { return h->health_bar && !h->health_bar->hidden; });
    return h;
  }
  // Ticks until the test passes (at most `seconds`); the time it passed at, or -1.
  double until(Battle& b, double seconds, const std::function<bool()>& pass) {
    for (int i = 0; i < ticks_for(seconds); ++i) {
      b.ticks(1);
      if (pass()) return b.store->tick_ts;
    }
    return -1;
  }
  static void run(Battle& b, double seconds, const std::function<void()>& each = {}) {
    const double end = b.store->tick_ts + seconds;
    while (b.store->tick_ts < end) {
      b.ticks(1);
      if (each) each();
    }
  }
  // Every entity of the template seen so far, by id.
  static void ever(const Battle& b, const std::string& tpl, std::set<int>& seen) {
    for (const EntityPtr& e : battle_test::all_of(b, tpl)) seen.insert(e->id);
  }
  // The animation the entity's first sprite plays now.
  static std::string playing(const Entity& e) { return e.render->sprites.front().name; }
  static void kill(Battle& b, const Entity& e) {
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->target_id = e.id;
    d->damage->value = 1;
    d->damage->damage_type = DAMAGE_INSTAKILL;
    script_utils::queue_damage(b.store.get(), d);
  }
  static void rally(Entity& h, Point to) {
    h.nav_rally->pos = to;
    h.nav_rally->center = to;
    h.nav_rally->new_ = true;
  }
};

}  // namespace hero_test
