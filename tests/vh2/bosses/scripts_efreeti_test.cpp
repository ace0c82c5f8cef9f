// The desert's genie and its door in battle: this game's real templates and animation table on a
// small store at both tick lengths, the test playing the stage's side of their handshakes (it
// writes "eyes" and "destruction" on the door and reads what the door and the boss answer).
#include "vh2/bosses/scripts_efreeti.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/utils_blocking.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/scenery/scenery_test_support.h"
#include "vh2/bosses/boss_components.h"

namespace {

using battle_test::Battle;
using battle_test::count_of;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;

// Slack for sums of tick lengths, which floating point does not add up exactly; where a check also
// allows whole ticks, it comes on top of them.
constexpr double EPS = 1e-6;

// Gives an empty string both without a SetPiece and while the phase is not a string, so a
// run_until that compares phases just keeps waiting.
std::string phase_of(const EntityPtr& e) {
  const SetPiece* s = e->get<SetPiece>();
  return s && s->phase.is_string() ? s->phase.as_string() : std::string();
}

// The stage's side of the handshake. It stores a string because phase_of reports no other kind of
// value.
void set_phase(const EntityPtr& e, const char* phase) {
  e->ensure<SetPiece>().phase = zcore::Value(std::string(phase));
}

// `b` stays null until a test calls fresh() or fighting_boss(), so a test that only makes a
// template needs no battle. `killed` and `killed_at` are filled by the signal handler, not by the
// test bodies.
class EfreetiTest : public scenery_test::SceneryTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    SceneryTest::SetUp();
    // A road long enough for every raise point to have nodes ahead of its nearest one.
    path_db.init();
    battle_test::load_paths({battle_test::straight_path(0, 100, 130)});
    scenery_test::load_animations({"Stage06_0003", "efreeti_statue_left", "efreeti_statue_right",
                                   "boss_corps_efreeti"});
    // The tests only count sound requests by name, so an empty definition under each id is enough.
    for (const char* id : {"BossEfreetiSpawnBoss", "BossEfreetiDoors", "BossEfreetiLaugh",
                           "BossEfreetiDeath", "BossEfreetiClap", "BossEfreetiSnap",
                           "BossEfreetiTowerReleased", "MusicBossFight", "DeathPuff"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
    register_template("guard", with_flags(R"({pos = v(0, 0), soldier = {}, unit = {},
        motion = {}, health = {hp_max = 100, hp = 100}, vis = {flags = F_FRIEND}})"));
    // The 10 gold makes a paid death visible: a purse of 100 would become 110.
    register_template("creep", with_flags(R"({pos = v(0, 0), enemy = {gold = 10}, unit = {},
        health = {hp_max = 100, hp = 100}, vis = {flags = F_ENEMY}})"));
    register_template("built", R"({pos = v(0, 0), tower = {}, render = {sprites = {{}}}})");
    // The handler captures `this`, so it must be removed before the fixture goes; TearDown does
    // that.
    killed_h = signals::register_handler(SGN_BOSS_KILLED, [this](EntityPtr e) {
      killed.push_back(e);
      killed_at = now();
    });
  }
  void TearDown() override {
    b.reset();
    signals::remove(killed_h);
    SceneryTest::TearDown();
  }
  double tick() const { return GetParam(); }
  // A new battle (the old one goes first: it would take the simulation's store with it).
  void fresh() {
    // Plain assignment would build the new battle before it destroyed the old one, hence the
    // separate reset.
    b.reset();
    b = battle(tick());
  }
  // Gives 0 without a battle, so the handler can call it at any moment of the fixture's life.
  double now() const { return b ? b->store->tick_ts : 0; }

  // The boss on the test road's node `ni`, queued; its attacks optionally tuned.
  EntityPtr boss(int ni = 20) {
    // Inserting only queues the entity, so the tests run a tick before they look for it in the
    // store.
    EntityPtr e = make("eb_efreeti");
    e->nav_path->pi = 1;
    e->nav_path->spi = 1;
    e->nav_path->ni = ni;
    b->insert(e);
    return e;
  }
  EntityPtr at(const std::string& tpl, Point p) {
    // The template must have a position, which is written before the entity is queued. Calls made
    // in a row also set the table order that the tests of the powers' limits rely on.
    EntityPtr e = make(tpl);
    *e->pos = p;
    b->insert(e);
    return e;
  }
  // Runs until the boss fights ("loop"), at most 10 s.
  void enter(const EntityPtr& e) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the later checks
    // still run and may fail as well.
    ASSERT_TRUE(run_until(*b, 10, [&] { return phase_of(e) == "loop"; }));
  }
  // Counts from 0. The tests use 0 for the turning, 2 for the sand and 3 for the raise, whose
  // spawn_time they read.
  Attack& power(const EntityPtr& e, int i) { return e->attacks->list.at(i); }
  // Powers now only when the test says so.
  static void no_powers(const EntityPtr& e) { e->attacks->cooldown = 1e6; }
  // A new battle with the boss past its entrance on node 30, using no power by itself.
  EntityPtr fighting_boss() {
    fresh();
    EntityPtr e = boss(30);
    b->ticks(1);
    enter(e);
    no_powers(e);
    return e;
  }

  std::unique_ptr<Battle> b;
  std::vector<EntityPtr> killed;
  double killed_at = -1;
  signals::Handle killed_h;
};

// The parameter is the tick length in seconds, so each test runs twice, and most time tolerances
// are given in ticks rather than in fixed seconds.
INSTANTIATE_TEST_SUITE_P(BothTicks, EfreetiTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(EfreetiTest, EntersUntouchableAndFightsAfterItsFadeAndSixLaughs) {
  fresh();
  EntityPtr e = boss();
  b->ticks(1);
  const double start = now();
  ASSERT_TRUE(b->has(e));
  EXPECT_EQ(phase_of(e), "spawn");
  EXPECT_TRUE(e->health_bar->hidden);
  EXPECT_EQ(e->vis->bans, F_ALL);
  // Six laughs last 6 * 12 / 30 = 2.4 s, so with the fade the fight is due 3.9 s after `start`.
  ASSERT_TRUE(run_until(*b, 10, [&] { return phase_of(e) == "loop"; }));
  // 1.5 s of fade, then six laughs of 12 frames.
  EXPECT_NEAR(now() - start, 1.5 + 6 * 12 / 30.0, 2 * tick() + EPS);
  EXPECT_FALSE(e->health_bar->hidden);
  EXPECT_EQ(e->vis->bans, F_SKELETON);
  EXPECT_TRUE(e->tween->disabled);
  for (const Sprite& s : e->render->sprites) EXPECT_EQ(s.alpha, 255);
  const std::vector<std::string> sounds = battle_test::queued_sounds();
  // One sound covers all six laughs; it is not asked for again with each repeat.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "BossEfreetiLaugh"), 1);
  // It walks from then on.
  const double x = e->pos->x;
  b->ticks(10);
  EXPECT_GT(e->pos->x, x);
}

TEST_P(EfreetiTest, GivesItsFixedDamageAndLives) {
  EntityPtr e = make("eb_efreeti");
  // The numbers come from a boss that was never put in a battle, so the info function must work
  // from the entity alone.
  const Stats s = e->info->fn(e.get());
  EXPECT_EQ(s.type, STATS_TYPE_ENEMY);
  EXPECT_EQ(s.damage_min, 500);
  EXPECT_EQ(s.damage_max, 800);
  EXPECT_EQ(s.lives, 20);
  EXPECT_EQ(s.hp_max, e->health->hp_max.value());
}

TEST_P(EfreetiTest, UsesAPowerOnlyOnceItsCooldownHasPassedAndAStunPutsItOff) {
  // Without towers and soldiers every power is the raise: its first genies come one spawn time
  // after the power begins.
  for (bool stunned : {false, true}) {
    SCOPED_TRACE(stunned);
    fresh();
    EntityPtr e = boss();
    b->ticks(1);
    // The tick just run has already moved the clock on, so one tick is taken off to get the
    // earliest moment the wait can have begun.
    const double start = now() - tick();
    double stun_end = start;
    // Without a stun the cooldown counts from the boss's first tick, entrance included. With one,
    // a whole cooldown has to pass again after the stun ends, however much had passed before it.
    if (stunned) {
      enter(e);
      script_utils::stun_inc(e.get());
      scenery_test::SceneryTest::run_for(*b, 2);
      script_utils::stun_dec(e.get());
      stun_end = now();
    }
    ASSERT_TRUE(run_until(*b, 20, [&] { return count_of(*b, "enemy_efreeti_small") > 0; }));
    const double first = now();
    const double cooldown = e->attacks->cooldown.value();
    const double spawn = power(e, 3).spawn_time.value();
    EXPECT_GE(first, stun_end + cooldown + spawn - EPS);
    EXPECT_LE(first, stun_end + cooldown + spawn + 4 * tick() + EPS);
    // The next power waits a full cooldown after this one ends.
    const int after_first = count_of(*b, "enemy_efreeti_small");
    // Stops 0.2 s short of a full cooldown. The two extra genies allowed are the second cycle of
    // the raise already under way; more would mean that a new power came too early.
    scenery_test::SceneryTest::run_for(*b, cooldown - 0.2);
    EXPECT_LE(count_of(*b, "enemy_efreeti_small"), after_first + 2);
  }
}

TEST_P(EfreetiTest, SandWithNoTowerInReachRaisesAndNeverTurnsSoldiers) {
  test_log::FixtureGap gap({"animation_db.ERROR"});
  fresh();
  EntityPtr e = boss(30);
  b->ticks(1);
  enter(e);
  // Sand is certain to be drawn but has no target, since the tower stands 400 px away. The boss
  // must then go straight to the raise and not on to the turning, which would also be certain and
  // has a soldier within its ring.
  power(e, 2).chance = 1;  // sand every time
  power(e, 0).chance = 1;  // a turn would be drawn next
  // A soldier in the turning ring; the only tower far out of the sand's 192 px.
  EntityPtr soldier = at("guard", utils::pos_of(e.get()) + Point{150, 0});
  at("built", utils::pos_of(e.get()) + Point{0, 400});
  // Zero makes the next power due at once, the opposite of no_powers().
  e->attacks->cooldown = 0;
  ASSERT_TRUE(run_until(*b, 5, [&] { return count_of(*b, "enemy_efreeti_small") > 0; }));
  b->ticks(5);
  EXPECT_TRUE(utils::is_alive(soldier.get()));
  EXPECT_EQ(count_of(*b, "mod_efreeti"), 0);
}

TEST_P(EfreetiTest, BuriesTurnsAndSnapsAtMostItsCountInTableOrder) {
  test_log::FixtureGap gap({"animation_db.ERROR", "image_db.ERROR"});
  // Sand: six towers in reach, one already held, one holder; three buried, the first three.
  {
    EntityPtr e = fighting_boss();
    const Point c = utils::pos_of(e.get());
    std::vector<EntityPtr> towers;
    // The towers stand at x offsets -100, -70, -40, -10, 20 and 50, at most about 117 px from the
    // boss, so reach excludes none of them.
    for (int k = 0; k < 6; ++k) towers.push_back(at("built", c + Point{-100 + 30.0 * k, 60}));
    towers[0]->tower->blocked = true;
    EntityPtr holder = at("tower_holder", c + Point{0, 30});
    power(e, 2).chance = 1;
    e->attacks->cooldown = 0;
    ASSERT_TRUE(run_until(*b, 5, [&] { return count_of(*b, "mod_efreeti") > 0; }));
    // Stops a second power from adding to the counts while the next ticks let this one finish.
    no_powers(e);
    b->ticks(3);
    std::set<int> buried;
    for (const EntityPtr& m : battle_test::all_of(*b, "mod_efreeti")) {
      buried.insert(*m->modifier->target_id);
      EXPECT_EQ(m->modifier->source_id, e->id);
    }
    // The nearest three would be towers 2, 3 and 4, so this set also shows that table order
    // decides and not distance. Tower 0 is passed over because it is blocked, and it does not use
    // up one of the three places.
    EXPECT_EQ(buried, (std::set<int>{towers[1]->id, towers[2]->id, towers[3]->id}));
  }
  // Turning: five soldiers in the ring, a hero and one inside the inner ring are spared.
  {
    EntityPtr e = fighting_boss();
    const Point c = utils::pos_of(e.get());
    EntityPtr hero = at("guard", c + Point{100, 0});
    // The ban on F_POLYMORPH is what makes this guard a hero for the turning; the template is the
    // same as the others'.
    hero->vis->bans |= F_POLYMORPH;
    EntityPtr inner = at("guard", c + Point{50, 0});
    std::vector<EntityPtr> ring;
    // All five are 120 to 127 px away. They differ only in their place in the table, so the first
    // three must go.
    for (int k = 0; k < 5; ++k) ring.push_back(at("guard", c + Point{-120, -40.0 + 20 * k}));
    power(e, 2).chance = 0;
    power(e, 0).chance = 1;
    e->attacks->cooldown = 0;
    ASSERT_TRUE(run_until(*b, 5, [&] { return !utils::is_alive(ring[0].get()); }));
    no_powers(e);
    b->ticks(3);
    EXPECT_TRUE(utils::is_alive(hero.get()));
    EXPECT_TRUE(utils::is_alive(inner.get()));
    for (int k = 0; k < 5; ++k) EXPECT_EQ(utils::is_alive(ring[k].get()), k >= 3) << k;
    // One genie and one effect for each soldier turned.
    EXPECT_EQ(count_of(*b, "enemy_efreeti_small"), 3);
    EXPECT_EQ(count_of(*b, "fx"), 3);
  }
  // The snap: twelve soldiers within its reach (a hero among them), one outside; ten go.
  {
    EntityPtr e = fighting_boss();
    const Point c = utils::pos_of(e.get());
    std::vector<EntityPtr> near;
    // Offsets from -55 to 55 keep all twelve within about 56 px, while the one outside stands 80
    // px away.
    for (int k = 0; k < 12; ++k) near.push_back(at("guard", c + Point{-55 + 10.0 * k, 10}));
    // These bans spare a hero from the turning but not from the snap: the wait below ends only
    // when this soldier is dead.
    near[0]->vis->bans |= F_POLYMORPH | F_DISINTEGRATED;
    EntityPtr far = at("guard", c + Point{0, 80});
    b->ticks(1);
    // The snap answers a blocker and not the cooldown, so it comes even though fighting_boss() has
    // put the powers off. The tick before lets the queued soldiers into the store first.
    utils::block_enemy(b->store.get(), *near[5], *e);
    ASSERT_TRUE(run_until(*b, 3, [&] { return !utils::is_alive(near[0].get()); }));
    b->ticks(1);
    int dead = 0;
    for (const EntityPtr& s : near) dead += utils::is_alive(s.get()) ? 0 : 1;
    EXPECT_EQ(dead, 10);
    EXPECT_TRUE(utils::is_alive(far.get()));
  }
}

TEST_P(EfreetiTest, SnapsOnEveryPassWhileBlocked) {
  EntityPtr e = fighting_boss();
  EntityPtr guard = at("guard", utils::pos_of(e.get()) + Point{20, 0});
  guard->health->ignore_damage = true;  // it survives every snap and keeps blocking
  b->ticks(1);
  utils::block_enemy(b->store.get(), *guard, *e);
  // Drops the sounds of the entrance, so that only those of the next 4 s are counted.
  sound_db.request_queue.clear();
  const double x = e->pos->x;
  scenery_test::SceneryTest::run_for(*b, 4);
  const std::vector<std::string> sounds = battle_test::queued_sounds();
  // One snap per play of its 20-frame animation.
  const auto snaps = std::count(sounds.begin(), sounds.end(), "BossEfreetiSnap");
  // A play lasts 20 / 30 = 0.67 s, so 4 s hold six snaps; one either way allows for where the run
  // starts and ends.
  EXPECT_GE(snaps, 5);
  EXPECT_LE(snaps, 7);
  EXPECT_EQ(e->pos->x, x);
  // Let go, it walks on.
  utils::unblock_target(b->store.get(), *guard);
  scenery_test::SceneryTest::run_for(*b, 1);
  EXPECT_GT(e->pos->x, x);
}

TEST_P(EfreetiTest, RaisesTwoPerCycleOnTheNextSubPathAndThreeOrFourWhenWeak) {
  for (bool weak : {false, true}) {
    SCOPED_TRACE(weak);
    EntityPtr e = fighting_boss();
    // One point under the threshold is enough to count as weak.
    if (weak) e->health->hp = e->get<EfreetiBoss>()->spawn_hp_threshold - 1;
    // With no chance for sand or turning, the raise is the power left.
    power(e, 2).chance = 0;
    power(e, 0).chance = 0;
    e->attacks->cooldown = 0;
    // Each cycle uses another sub-path, so counting by sub-path separates the first cycle from the
    // second.
    std::map<int, int> per_cycle;  // sub-path: genies
    std::set<int> seen;
    const double spawn = power(e, 3).spawn_time.value();
    ASSERT_TRUE(run_until(*b, 5, [&] { return count_of(*b, "enemy_efreeti_small") > 0; }));
    no_powers(e);
    // Long enough for the second cycle to come; with the powers put off, no second raise mixes in.
    scenery_test::SceneryTest::run_for(*b, 2 * spawn + 0.5);
    for (const EntityPtr& s : battle_test::all_of(*b, "enemy_efreeti_small")) {
      if (seen.insert(s->id).second) per_cycle[s->nav_path->spi] += 1;
      EXPECT_EQ(s->nav_path->pi, 1);
    }
    // Checked before the lookups below, because operator[] would add a missing sub-path with a
    // count of 0.
    ASSERT_EQ(per_cycle.size(), 2u);
    for (int spi : {1, 2}) {
      if (weak) {
        EXPECT_GE(per_cycle[spi], 3);
        EXPECT_LE(per_cycle[spi], 4);
      } else {
        EXPECT_EQ(per_cycle[spi], 2);
      }
    }
  }
}

TEST_P(EfreetiTest, DiesTakingTheOthersWithoutGoldExplodesDropsItsLampAndIsKilled) {
  fresh();
  EntityPtr e = boss(30);
  EntityPtr creep = at("creep", v(100, 100));
  b->ticks(1);
  enter(e);
  no_powers(e);
  b->store->player_gold = 100;
  EntityPtr d = make("damage");
  d->damage->damage_type = DAMAGE_INSTAKILL;
  d->damage->target_id = e->id;
  // The blow goes through the damage queue, so the boss dies by the ordinary route in the next
  // tick.
  script_utils::queue_damage(b->store.get(), d);
  b->ticks(1);
  const double death = now();
  std::map<int, double> burst_ts;
  double lamp_at = -1;
  ASSERT_TRUE(run_until(*b, 5, [&] {
    for (const EntityPtr& fx : battle_test::all_of(*b, "fx")) {
      const Sprite& s = fx->render->sprites.front();
      // Keyed by id, so an effect seen on many ticks counts once. The sprite's own start time is
      // kept, not the moment the effect was first seen, because the bursts are told apart by their
      // delays.
      if (s.name == "efreeti_explosion") burst_ts[fx->id] = s.ts;
    }
    if (lamp_at < 0 && count_of(*b, "decal") > 0) lamp_at = now();
    return !killed.empty();
  }));
  EXPECT_EQ(phase_of(e), "dead");
  EXPECT_TRUE(utils::is_dead(creep.get()));
  EXPECT_EQ(b->store->player_gold, 100);
  ASSERT_EQ(burst_ts.size(), 9u);
  std::vector<double> delays;
  for (const auto& [id, ts] : burst_ts) delays.push_back(ts - death);
  // The map is ordered by id, not by time, so the delays are sorted before the first and last are
  // read.
  std::sort(delays.begin(), delays.end());
  EXPECT_NEAR(delays.front(), 1.1, 2 * tick());
  EXPECT_NEAR(delays.back(), 1.9, 2 * tick());
  EXPECT_NEAR(lamp_at - death, 2.2, 2 * tick() + EPS);
  // The sprite constants count from 1 and the vector from 0, hence the -1 here and in the door
  // tests.
  EXPECT_TRUE(e->render->sprites[efreeti_boss::LEGS - 1].hidden);
  // The body's 2.5 s death ends, then it goes and says so.
  EXPECT_NEAR(killed_at - death, 2.5, 3 * tick() + EPS);
  EXPECT_EQ(killed.front(), e);
  EXPECT_NE(std::find(awards.begin(), awards.end(), "GENIEINABOTTLE"), awards.end());
  b->ticks(2);
  EXPECT_FALSE(b->has(e));
  EXPECT_EQ(count_of(*b, "decal"), 1) << "the lamp stays";
}

TEST_P(EfreetiTest, TheDoorCallsTheBoss15SecondsAfterEyesAndFinishes3SecondsAfterItsFloor) {
  fresh();
  EntityPtr door = at("decal_efreeti_door", v(587, 686));
  b->ticks(3);
  // A reference, not a copy, so the later checks see the door's sprites as they are at that
  // moment.
  const std::vector<Sprite>& sp = door->render->sprites;
  ASSERT_EQ(sp.size(), 7u);
  EXPECT_TRUE(sp[efreeti_door::EYES - 1].hidden);
  // Both sides write the same field: the test puts "eyes" there, and the door answers by replacing
  // it with "show_boss".
  set_phase(door, "eyes");
  b->ticks(1);
  const double seen = now();
  EXPECT_FALSE(sp[efreeti_door::EYES - 1].hidden);
  ASSERT_TRUE(run_until(*b, 3, [&] { return phase_of(door) == "show_boss"; }));
  EXPECT_NEAR(now() - seen, 1.5, EPS);
  EXPECT_FALSE(sp[efreeti_door::EYES_EFFECT - 1].hidden);
  // Both go when the eyes' 2 s have played.
  ASSERT_TRUE(run_until(*b, 3, [&] { return sp[efreeti_door::EYES - 1].hidden; }));
  EXPECT_NEAR(now() - seen, 2, 2 * tick() + EPS);
  EXPECT_TRUE(sp[efreeti_door::EYES_EFFECT - 1].hidden);

  set_phase(door, "destruction");
  b->ticks(1);
  const double crumbling = now();
  EXPECT_EQ(sp[efreeti_door::FLOOR - 1].name, "destruction");
  EXPECT_EQ(sp[efreeti_door::DOOR - 1].name, "destruction");
  double floor_gone = -1;
  ASSERT_TRUE(run_until(*b, 8, [&] {
    // Keeps only the first tick on which the floor is hidden; both the 1.5 s before it and the 3 s
    // after it are measured from there.
    if (floor_gone < 0 && sp[efreeti_door::FLOOR - 1].hidden) floor_gone = now();
    return phase_of(door) == "finished";
  }));
  EXPECT_NEAR(now() - floor_gone, 3, EPS);
  EXPECT_NEAR(floor_gone - crumbling, 1.5, 2 * tick() + EPS);
  EXPECT_EQ(sp[efreeti_door::STATUE_LEFT - 1].name, "left");
  EXPECT_EQ(sp[efreeti_door::STATUE_RIGHT - 1].name, "right");
}

TEST_P(EfreetiTest, TheDoorThrowsSmokeAndStonesWhereItsListsSay) {
  fresh();
  EntityPtr door = at("decal_efreeti_door", v(587, 686));
  b->ticks(2);
  set_phase(door, "eyes");
  // "destruction" is written only after the door has answered, as writing it earlier would
  // overwrite the "eyes" still in the field.
  ASSERT_TRUE(run_until(*b, 3, [&] { return phase_of(door) == "show_boss"; }));
  set_phase(door, "destruction");
  std::vector<EntityPtr> smoke, stones;
  ASSERT_TRUE(run_until(*b, 3, [&] {
    for (const EntityPtr& fx : battle_test::all_of(*b, "fx")) {
      const std::string& name = fx->render->sprites.front().name;
      // Whatever is not smoke is taken for a stone, so a stray effect would break the count of six
      // below.
      auto& list = name == "efreeti_door_smoke" ? smoke : stones;
      // Keeps each effect once, in the order first seen, which is what lets the checks below go by
      // index. The pointers keep the effects readable even after they leave the store.
      if (std::find(list.begin(), list.end(), fx) == list.end()) list.push_back(fx);
    }
    return !smoke.empty();
  }));
  // The run stops on the first tick with any smoke, so both clouds must come on the same tick, and
  // all six stones no later than that.
  ASSERT_EQ(smoke.size(), 2u);
  EXPECT_EQ(*smoke[0]->pos, v(521, 674));
  EXPECT_EQ(*smoke[1]->pos, v(618, 642));
  struct Stone {
    Point pos;
    double scale;
    bool flip;
  };
  const Stone want[] = {{v(599, 664), 1, false}, {v(688, 592), 0.8, false},
                        {v(479, 647), 0.8, false}, {v(519, 682), 1, true},
                        {v(625, 608), 0.8, true},  {v(416, 663), 0.8, true}};
  ASSERT_EQ(stones.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const Sprite& s = stones[i]->render->sprites.front();
    EXPECT_EQ(*stones[i]->pos, want[i].pos) << i;
    EXPECT_EQ(s.scale, (Point{want[i].scale, want[i].scale})) << i;
    EXPECT_EQ(s.flip_x, want[i].flip) << i;
  }
}

}  // namespace
