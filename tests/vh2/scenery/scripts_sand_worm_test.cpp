// The sand worm in battle: whom it aims at, when it warns and bites, and whom it swallows, with
// this game's real templates and animation table on a store with one road along y = 100, at both
// tick lengths.
#include "vh2/scenery/scripts_sand_worm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/signals.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/vh2/scenery/scenery_test_support.h"

namespace {

using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;
using zcore::Point;

class SandWormTest : public scenery_test::SceneryTest,
                     public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    SceneryTest::SetUp();
    scenery_test::load_animations({"sandworm_decal_out", "creep", "guard"});
    for (const char* id : {"SpecialWormDirtSound", "SpecialWormBite"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
    register_template("creep", with_flags(R"({pos = v(0, 0), enemy = {}, unit = {},
        health = {hp_max = 100, hp = 100}, vis = {flags = F_ENEMY},
        render = {sprites = {{name = "creep", animated = false}}}})"));
    // A soldier standing still, fighting only when told.
    register_template("guard", with_flags(R"({pos = v(0, 0), soldier = {}, unit = {},
        health = {hp_max = 100, hp = 100}, vis = {flags = F_FRIEND},
        render = {sprites = {{name = "guard", animated = false}}}})"));
  }
  double tick() const { return GetParam(); }

  // A unit of the fixture's templates at a point, in the battle at the next tick; a soldier
  // with `foe` fights it.
  EntityPtr add(Battle& b, const std::string& tpl, Point at, std::optional<int> foe = {}) {
    EntityPtr e = make(tpl);
    *e->pos = at;
    if (e->soldier) e->soldier->target_id = foe;
    b.insert(e);
    return e;
  }
  static Attack bite() {
    return entity_db.create_entity("sand_worm")->get<SandWorm>()->area_attack;
  }
  static EntityPtr first_of(const Battle& b, const std::string& tpl) {
    for (const auto& [id, e] : b.store->entities) {
      if (e->template_name == tpl) return e;
    }
    return nullptr;
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, SandWormTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(SandWormTest, ItAimsAtTheMostCrowdedFightNearARoad) {
  // Each unit: where it stands, whether it fights, its vis flags and bans, the template name it
  // goes by and whether it lies dead.
  struct Unit {
    Point at;
    bool fights = true;
    uint32_t flags = F_FRIEND, bans = 0;
    const char* name = "guard";
    bool dead = false;
  };
  struct Case {
    const char* what;
    std::vector<Unit> units;
    int expected;  // the index of the target in `units`, -1 for none
  } cases[] = {
      {"three together beat one alone found first",
       {{{500, 100}}, {{200, 100}}, {{220, 105}}, {{210, 90}}},
       1},
      {"a tie goes to the first found",
       {{{200, 100}}, {{220, 100}}, {{400, 100}}, {{420, 100}}},
       0},
      {"a crowd off the road draws nothing",
       {{{300, 400}}, {{310, 400}}, {{320, 400}}, {{500, 100}}},
       3},
      {"fliers and those who will not be eaten are neither aimed at nor counted",
       {{{200, 100}},
        {{210, 100}, true, F_FRIEND | F_FLYING},
        {{190, 100}, true, F_FRIEND, F_EAT},
        {{400, 100}},
        {{410, 100}}},
       3},
      {"a mercenary in a fight is aimed at",
       {{{200, 100}, true, F_FRIEND, 0, "soldier_djinn"}, {{300, 100}, false}},
       0},
      {"with no fight, anyone idle near the road but a mercenary",
       {{{200, 100}, false, F_FRIEND, 0, "soldier_djinn"},
        {{250, 100}, false, F_FRIEND, 0, "soldier_legionnaire"},
        {{300, 400}, false},
        {{300, 100}, false}},
       3},
      {"nobody near the road", {{{300, 400}}, {{300, 420}, false}}, -1},
      {"the dead are no target",
       {{{300, 100}, true, F_FRIEND, 0, "guard", true},
        {{320, 100}, false, F_FRIEND, 0, "guard", true}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = battle(tick());
    EntityPtr foe = add(*b, "creep", {0, 400});
    b->ticks(1);
    std::vector<EntityPtr> units;
    for (const Unit& u : c.units) {
      EntityPtr e = add(*b, "guard", u.at, u.fights ? std::optional<int>(foe->id) : std::nullopt);
      e->vis->flags = u.flags;
      e->vis->bans = u.bans;
      e->template_name = u.name;
      e->health->dead = u.dead;
      units.push_back(e);
    }
    b->ticks(1);
    // The random pick of an idle soldier has one choice in these cases: draw a few times.
    for (int i = 0; i < 5; ++i) {
      EntityPtr got = scripts::sand_worm::pick_target(b->store.get(), bite());
      EXPECT_EQ(got, c.expected < 0 ? nullptr : units[static_cast<size_t>(c.expected)]);
    }
  }
}

TEST_P(SandWormTest, AnIdlePickIsEvenAmongTheSoldiersNearTheRoad) {
  auto b = battle(tick());
  EntityPtr left = add(*b, "guard", {100, 100});
  EntityPtr right = add(*b, "guard", {400, 110});
  b->ticks(1);
  int lefts = 0;
  for (int i = 0; i < 1000; ++i) {
    if (scripts::sand_worm::pick_target(b->store.get(), bite()) == left) ++lefts;
  }
  EXPECT_NEAR(lefts, 500, 60);
  // The bite lands on the road's centre line at the node nearest the target.
  EXPECT_EQ(scripts::sand_worm::strike_point(*right), (Point{400, 100}));
}

// The first warning 90 s after the worm comes, the bite 6 s later on the road by the crowd: it
// swallows everyone on the spot that it may eat, enemies too, and hides the bodies lying there;
// those who walked away, fliers and units that refuse to be eaten are left.
TEST_P(SandWormTest, ItWarnsBitesAndSwallowsTheSpotThenComesBackACycleLater) {
  auto b = battle(tick());
  EntityPtr creep = add(*b, "creep", {205, 100});
  b->ticks(1);
  EntityPtr lone = add(*b, "guard", {500, 100}, creep->id);
  EntityPtr crowd1 = add(*b, "guard", {200, 110}, creep->id);
  EntityPtr crowd2 = add(*b, "guard", {215, 95}, creep->id);
  EntityPtr leaver = add(*b, "guard", {190, 100}, creep->id);
  EntityPtr flier = add(*b, "creep", {200, 100});
  flier->vis->flags |= F_FLYING;
  EntityPtr picky = add(*b, "creep", {210, 100});
  picky->vis->bans = F_EAT;
  EntityPtr body = add(*b, "creep", {195, 105});
  body->health->dead = true;
  EntityPtr worm = make("sand_worm");
  b->insert(worm);
  // Who is killed, by whose damage: the achievement triggers count the worm's kills by it.
  std::map<int, std::optional<int>> killed_by;
  signals::Handle killed_h = signals::register_handler(
      SGN_ENTITY_KILLED,
      [&](EntityPtr e, EntityPtr d) { killed_by[e->id] = d->damage->source_id; });
  b->ticks(1);
  ASSERT_TRUE(b->has(worm));
  const double t0 = b->store->tick_ts;
  const Sprite& s = worm->render->sprites[0];
  EXPECT_TRUE(s.hidden);

  ASSERT_TRUE(run_until(*b, 100, [&] { return first_of(*b, "fx_sand_worm_incoming") != nullptr; }));
  const EntityPtr warning = first_of(*b, "fx_sand_worm_incoming");
  EXPECT_NEAR(b->store->tick_ts - t0, 90, 2 * tick());
  EXPECT_EQ(utils::pos_of(warning), (Point{200, 100}));
  EXPECT_TRUE(s.hidden);
  *leaver->pos = Point{400, 100};

  ASSERT_TRUE(run_until(*b, 10, [&] { return !s.hidden; }));
  EXPECT_NEAR(b->store->tick_ts - t0, 96, 2 * tick());
  EXPECT_EQ(utils::pos_of(worm), (Point{200, 100}));
  EXPECT_EQ(s.name, "attack");
  b->ticks(1);
  EXPECT_FALSE(b->has(warning));
  ASSERT_TRUE(first_of(*b, "fx_sand_worm_out"));
  EXPECT_EQ(utils::pos_of(first_of(*b, "fx_sand_worm_out")), (Point{200, 100}));
  for (const EntityPtr& e : {creep, crowd1, crowd2}) {
    EXPECT_TRUE(e->health->dead) << e->id;
    EXPECT_TRUE(e->health->last_damage_types & DAMAGE_EAT) << e->id;
  }
  for (const EntityPtr& e : {lone, leaver, flier, picky}) EXPECT_FALSE(e->health->dead) << e->id;
  EXPECT_TRUE(body->render->sprites[0].hidden);
  // Its kills are its own.
  signals::remove(killed_h);
  const std::map<int, std::optional<int>> eaten{
      {creep->id, worm->id}, {crowd1->id, worm->id}, {crowd2->id, worm->id}};
  EXPECT_EQ(killed_by, eaten);

  ASSERT_TRUE(run_until(*b, 3, [&] { return s.hidden; }));
  // Its next cycle starts when the bite has sunk: the lone fighter left on the road is next.
  const double sunk = b->store->tick_ts;
  ASSERT_TRUE(run_until(*b, 100, [&] {
    const EntityPtr w = first_of(*b, "fx_sand_worm_incoming");
    return w && w != warning;
  }));
  EXPECT_NEAR(b->store->tick_ts - sunk, 90, 2 * tick());
  EXPECT_EQ(utils::pos_of(first_of(*b, "fx_sand_worm_incoming")), (Point{500, 100}));
}

// With nobody near a road it searches again every 45 s; it never shows meanwhile.
TEST_P(SandWormTest, AFruitlessSearchCostsHalfACycle) {
  auto b = battle(tick());
  EntityPtr worm = make("sand_worm");
  b->insert(worm);
  EntityPtr away = add(*b, "guard", {300, 400});
  b->ticks(1);
  const double t0 = b->store->tick_ts;
  bool shown = false;
  const bool early = run_until(*b, 100, [&] {
    shown = shown || !worm->render->sprites[0].hidden;
    return first_of(*b, "fx_sand_worm_incoming") != nullptr;
  });
  EXPECT_FALSE(early);
  EXPECT_FALSE(shown);
  *away->pos = Point{300, 100};
  ASSERT_TRUE(run_until(*b, 40, [&] { return first_of(*b, "fx_sand_worm_incoming") != nullptr; }));
  EXPECT_NEAR(b->store->tick_ts - t0, 135, 2 * tick());
}

}  // namespace
