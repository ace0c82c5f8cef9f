// The dragon on the straight test road at both tick lengths: its flier's numbers and attack
// order, the fireball's targets (never one predicted within 65 px on x, never one off its path
// node), the fireball's burst on the ground with the reign of fire's burn, and the feast's swoop
// and bite, which a stun does not hold back.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/utils_unit.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"
#include "vh2/heroes/scripts_heroes_dragon.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

class Dragon : public hero_test::HeroRoadTest {
 protected:
  void SetUp() override {
    HeroRoadTest::SetUp();
    battle_setup::load_assets({"go_hero_dragon"}, false);
  }
  // The dragon at level 6 over (300, 110), by node 31, its ranged attacks off unless asked.
  EntityPtr dragon(Battle& b, const std::map<std::string, int>& skills, bool fire = false,
                   Point at = {300, 110}) {
    EntityPtr h = hero(b, "hero_dragon", at, 6, skills);
    if (h && !fire)
      for (Attack& a : h->ranged->attacks) a.disabled = true;
    return h;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, Dragon, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(Dragon, AFlierWithoutMeleeOfItsOwnNumbersAndOrder) {
  const EntityPtr t = entity_db.get_template("hero_dragon");
  const EntityPtr ball = entity_db.get_template("fireball_dragon");
  ASSERT_TRUE(t && ball && t->hero && t->unit && t->vis && t->nav_grid && t->nav_rally);
  EXPECT_FALSE(t->melee) << "it never blocks";
  EXPECT_TRUE(t->vis->flags & F_FLYING);
  EXPECT_EQ(t->vis->bans & (F_EAT | F_NET | F_POISON), F_EAT | F_NET | F_POISON);
  EXPECT_FALSE(t->nav_rally->requires_node_nearby);
  EXPECT_TRUE(t->nav_grid->ignore_waypoints);
  EXPECT_TRUE(t->hero->use_custom_spawn_point);
  EXPECT_TRUE(t->unit->hide_after_death);
  EXPECT_FALSE(t->hero->tombstone_show_time);
  struct Case {
    const char* what;
    double got, want;
  } cases[] = {
      {"speed", t->motion->max_speed, 90},
      {"every terrain", static_cast<double>(t->nav_grid->valid_terrains), TERRAIN_ALL_MASK},
      {"every terrain as a goal", static_cast<double>(t->nav_grid->valid_terrains_dest),
       TERRAIN_ALL_MASK},
      {"hit offset up", t->unit->hit_offset.y, 135},
      {"respawn", t->health->dead_lifetime, 30},
      {"fireball speed", ball->bullet->max_speed.value_or(0), 390},
      {"fireball radius", ball->bullet->damage_radius, 40},
      {"fireball reach", t->ranged->attacks[0].max_range.value_or(0), 140},
      {"barrage reach", t->ranged->attacks[3].max_range.value_or(0), 375},
      {"feast reach", t->timed_attacks->list[0].max_range.value_or(0), 60},
      {"feast cooldown", t->timed_attacks->list[0].cooldown.value(), 30},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-9) << c.what;
  // Equal chances: the longest cooldown first.
  Battle b = battle();
  EntityPtr h = dragon(b, {}, true);
  EXPECT_EQ(h->ranged->order, (std::vector<int>{4, 3, 2, 1}));
  EXPECT_NEAR(h->health->hp_max, 520, 1e-9) << "level 6";
}

// Only an enemy on its path node whose predicted point lies more than 65 px away on x is a
// fireball's target; the ball bursts round it and the dragon learns from the damage.
TEST_P(Dragon, TheFireballsTargets) {
  struct Case {
    const char* what;
    int ni;
    double off_node;
    bool shot;
  } cases[] = {
      {"110 px away on x", 20, 0, true},
      {"right below", 31, 0, false},
      {"50 px away on x", 36, 0, false},
      {"6 px off its node", 20, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    EntityPtr h = dragon(b, {}, true);
    for (size_t i = 1; i < h->ranged->attacks.size(); ++i) h->ranged->attacks[i].disabled = true;
    EntityPtr e = creep(b, c.ni);
    e->pos->y += c.off_node;
    std::set<int> balls;
    run(b, 2, [&] { ever(b, "fireball_dragon", balls); });
    EXPECT_EQ(!balls.empty(), c.shot);
    if (c.shot) {
      EXPECT_LT(e->health->hp.value_or(0), 1000) << "the burst reached it";
      EXPECT_EQ(count_of(b, "mod_dragon_reign"), 0) << "no burn without the reign of fire";
    }
  }
}

// The breath only at an enemy 10 nodes or more from either end of its path, whose predicted
// point lies beyond the breath's 50 px on x and less than 80 px away on y; its flame burns what
// it caught in ten equal parts, 28 in all at level 1.
TEST_P(Dragon, TheBreathsTargetsAndItsBurn) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  struct Case {
    const char* what;
    Point at;
    int ni;
    bool shot;
  } cases[] = {
      {"80 px away on x", {150, 110}, 24, true},
      {"7 nodes from the start", {150, 110}, 8, false},
      {"30 px away on x", {300, 110}, 34, false},
      {"85 px away on y", {150, 185}, 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    EntityPtr h = dragon(b, {{"blazingbreath", 1}}, true, c.at);
    h->ranged->attacks[0].disabled = true;
    h->ranged->attacks[1].ts = -100;  // past its 10 s cooldown
    EntityPtr e = creep(b, c.ni);
    std::set<int> flames;
    double dealt = 0;
    run(b, 3, [&] {
      ever(b, "breath_dragon", flames);
      for (double v : damage_values_to(b, *e)) dealt += v;
    });
    EXPECT_EQ(!flames.empty(), c.shot);
    EXPECT_NEAR(dealt, c.shot ? 28 : 0, 1e-6);
  }
}

// A level-1 barrage sets off slots 1 to 4 where it lands: nodes +0, +2, +4 and -4 from its
// anchor, 0.1 s after the second slot the last two, each hurting what stands within 40 px.
TEST_P(Dragon, ALevelOneBarrageFollowsItsSlots) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = dragon(b, {{"wildfirebarrage", 1}});
  EntityPtr e = creep(b, 30);  // x 290
  EntityPtr bomb = entity_db.create_entity("wildfirebarrage_dragon");
  ASSERT_TRUE(bomb && bomb->bullet);
  *bomb->pos = *h->pos;
  bomb->bullet->target_id = e->id;
  bomb->bullet->source_id = h->id;
  bomb->bullet->to = *e->pos;
  b.insert(bomb);
  const double thrown = b.store->tick_ts;
  std::map<int, std::pair<double, double>> seen;  // id: first time, x
  run(b, 3, [&] {
    for (const char* t : {"fx_wildfirebarrage_explosion_1", "fx_wildfirebarrage_explosion_2"})
      for (const EntityPtr& x : all_of(b, t))
        seen.emplace(x->id, std::make_pair(b.store->tick_ts - thrown, x->pos->x));
  });
  ASSERT_EQ(seen.size(), 4u);
  std::vector<double> xs, times;
  for (const auto& [id, v] : seen) {
    times.push_back(v.first);
    xs.push_back(v.second);
  }
  EXPECT_EQ(xs, (std::vector<double>{290, 310, 330, 250}));
  EXPECT_NEAR(times[0], times[1], 1e-9);
  EXPECT_NEAR(times[2] - times[1], 0.1, tick() + 1e-9);
  EXPECT_NEAR(times[2], times[3], 1e-9);
  EXPECT_GE(times[0], 35.0 / 30 - 1e-9) << "after its flight";
  EXPECT_LE(e->health->hp.value_or(0), 1000 - 30) << "the first burst is on it";
}

// At the breath's shot a glow shows at its mouth and a stream of particles flies from there
// toward 15 px above its aim at the speed that covers the way in the flame's flight; both go
// when the animation ends.
TEST_P(Dragon, TheBreathsGlowAndStreamLastTheAnimation) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = dragon(b, {{"blazingbreath", 1}}, true, {150, 110});
  for (int i : {0, 2, 3}) h->ranged->attacks[static_cast<size_t>(i)].disabled = true;
  h->ranged->attacks[1].ts = -100;
  creep(b, 24);
  EntityPtr stream, glow, flame;
  until(b, 2, [&] {
    if (all_of(b, "ps_breath_dragon").size() == 1) stream = all_of(b, "ps_breath_dragon").front();
    if (all_of(b, "fx_breath_dragon_mouth_glow").size() == 1)
      glow = all_of(b, "fx_breath_dragon_mouth_glow").front();
    if (all_of(b, "breath_dragon").size() == 1) flame = all_of(b, "breath_dragon").front();
    return stream && glow && flame;
  });
  ASSERT_TRUE(stream && glow && flame);
  ASSERT_TRUE(stream->particle_system && stream->particle_system->emit_speed);
  const Point from = *stream->pos, to = flame->bullet->to.value() + Point{0, 15};
  const double way = std::hypot(to.x - from.x, to.y - from.y);
  EXPECT_NEAR(stream->particle_system->emit_direction,
              std::atan2(to.y - from.y, to.x - from.x), 1e-9);
  EXPECT_NEAR(stream->particle_system->emit_speed->front(), way / (10.0 / 30), 1e-6);
  EXPECT_TRUE(stream->particle_system->emit);
  until(b, 2, [&] { return playing(*h) != "breath"; });
  b.ticks(2);
  EXPECT_FALSE(stream->particle_system->emit) << "the stream stops with the animation";
  EXPECT_EQ(count_of(b, "fx_breath_dragon_mouth_glow"), 0);
}

// The fiery mist lies on the road's node nearest its aim for the skill's duration with fourteen
// decals from 5 nodes before to 8 after it, and slows what walks through it to the skill's factor.
TEST_P(Dragon, TheFieryMistSlowsOnTheRoadForItsDuration) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = dragon(b, {{"fierymist", 1}}, true, {150, 110});
  for (int i : {0, 1, 3}) h->ranged->attacks[static_cast<size_t>(i)].disabled = true;
  h->ranged->attacks[2].ts = -100;
  EntityPtr e = creep(b, 24);
  std::set<int> auras, decals, slows;
  run(b, 2, [&] {
    ever(b, "aura_fierymist_dragon", auras);
    ever(b, "fx_aura_fierymist_dragon", decals);
    ever(b, "mod_slow_fierymist", slows);
  });
  ASSERT_EQ(auras.size(), 1u);
  const EntityPtr aura = all_of(b, "aura_fierymist_dragon").front();
  EXPECT_NEAR(aura->aura->duration, 3, 1e-9);
  EXPECT_NEAR(std::abs(aura->pos->x - e->pos->x), 0, 10.0 + 1e-9) << "on the enemy's node";
  EXPECT_EQ(decals.size(), 14u);
  EXPECT_FALSE(slows.empty());
  EXPECT_NEAR(entity_db.get_template("mod_slow_fierymist")->slow->factor, 0.7, 1e-9);
  run(b, 3);
  EXPECT_EQ(count_of(b, "aura_fierymist_dragon"), 0) << "gone after its 3 s";
  EXPECT_EQ(count_of(b, "fx_aura_fierymist_dragon"), 0);
}

// A fireball at a flyer bursts at its body and on the ground below it: a walker there, which is
// no target itself (off its node), is hurt too.
TEST_P(Dragon, AFireballAtAFlyerBurstsOnTheGroundBelowItToo) {
  Battle b = battle();
  EntityPtr h = dragon(b, {}, true);
  for (size_t i = 1; i < h->ranged->attacks.size(); ++i) h->ranged->attacks[i].disabled = true;
  EntityPtr flyer = creep(b, 20,
                          "{vis = {flags = " + std::to_string(F_ENEMY | F_FLYING) +
                              "}, unit = {hit_offset = v(0, 40)}}");
  EntityPtr walker = creep(b, 21);
  walker->pos->y += 6;
  run(b, 2);
  EXPECT_LT(flyer->health->hp.value_or(0), 1000);
  EXPECT_LT(walker->health->hp.value_or(0), 1000);
}

// At reign level 1 a burn deals 1 every 0.5 s over its 3 s: 6 in all.
TEST_P(Dragon, ALevelOneBurnDealsSixInAll) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  dragon(b, {{"reignoffire", 1}});
  const EntityPtr m = entity_db.get_template("mod_dragon_reign");
  ASSERT_TRUE(m && m->dps);
  EXPECT_EQ(entity_db.get_template("fireball_dragon")->bullet->mod,
            (std::vector<std::string>{"mod_dragon_reign"}));
  EntityPtr e = creep(b, 20);
  EntityPtr burn = entity_db.create_entity("mod_dragon_reign");
  burn->modifier->target_id = e->id;
  b.insert(burn);
  double dealt = 0;
  run(b, 4, [&] {
    for (double v : damage_values_to(b, *e)) dealt += v;
  });
  EXPECT_NEAR(dealt, 6, 1e-9);
}

// The swoop takes 0.3 s in equal steps (9 ticks at 30 a second, 18 at 60); the bite devours an
// enemy it would kill anyway, bursting one that can explode and killing at once one that cannot,
// and only hurts one that may not be eaten.
TEST_P(Dragon, TheFeast) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  struct Case {
    const char* what;
    std::string extra;
    uint32_t kind;
    bool stunned;
  } cases[] = {
      {"weak, explodes", "{health = {hp_max = 80}}", DAMAGE_EAT, false},
      {"weak, cannot explode", "{health = {hp_max = 80}, unit = {can_explode = false}}",
       DAMAGE_INSTAKILL, false},
      {"may not be eaten",
       "{health = {hp_max = 80}, vis = {flags = F_ENEMY + F_BLOCK, bans = " +
           std::to_string(F_EAT) + "}}",
       DAMAGE_PHYSICAL, false},
      {"strong", "{health = {hp_max = 5000}}", DAMAGE_PHYSICAL, false},
      {"a stunned dragon feasts", "{health = {hp_max = 80}}", DAMAGE_EAT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    EntityPtr h = dragon(b, {{"feast", 1}});  // 80 a bite, devours at 0.2
    zcore::random_seed(7);                    // rolls above the chance of 0.2
    EntityPtr e = creep(b, 33, c.extra);
    if (c.stunned) script_utils::stun_inc(h.get());
    h->timed_attacks->list[0].ts = -100;
    const double began = until(b, 1, [&] { return playing(*h) == "feast"; });
    ASSERT_GE(began, 0);
    // One step a tick: the dragon is over the enemy after exactly the swoop's ticks.
    int ticks = 0;
    while (ticks < 60 && std::abs(h->pos->x - e->pos->x) > 1e-6) {
      b.ticks(1);
      ++ticks;
    }
    EXPECT_EQ(ticks, ticks_for(0.3)) << "swoop ticks";
    std::vector<uint32_t> kinds;
    for (int i = 0; i < 3 && kinds.empty(); ++i) {
      for (const EntityPtr& d : damage_to(b, *e)) kinds.push_back(d->damage->damage_type);
      if (kinds.empty()) b.ticks(1);
    }
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds.front(), c.kind);
  }
}

TEST(DragonBite, DevoursByRollOrByPredictedKillNeverWhatBansEating) {
  Entity e;
  e.health.emplace();
  e.health->hp = 80;
  e.vis.emplace();
  struct Case {
    double hp;
    uint32_t bans;
    double roll;
    bool eaten;
  } cases[] = {
      {80, 0, 0.9, true},       // the bite kills it anyway
      {81, 0, 0.9, false},      // one hit point more
      {81, 0, 0.1, true},       // the roll
      {10, F_EAT, 0.0, false},  // never eaten
  };
  for (const Case& c : cases) {
    e.health->hp = c.hp;
    e.vis->bans = c.bans;
    EXPECT_EQ(scripts::hero_dragon::devours(e, 80, 0.2, c.roll), c.eaten) << c.hp;
  }
}

}  // namespace
