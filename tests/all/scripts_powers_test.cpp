/*
 * Inserts the player's powers and items into small battles and checks what their scripts leave
 * behind: damage records, modifiers, effects, signals and the ticks at which these come. The
 * fixture loads the real templates and adds a plain creep; a test then builds a Battle from the
 * systems it names, places creeps, inserts a power and steps the clock. Most battles run without
 * the health system, so damage stays queued and can be read by source and target. Template changes
 * must come before the entities made from them, and an entity's own fields before its insertion.
 * Timed tests run at two tick lengths, so bounds allow for whole ticks.
 */
#include "all/scripts_powers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "all/components/fire_rain.h"
#include "all/components/script_fn.h"
#include "all/components/shop_item.h"
#include "all/signals.h"
#include "all/templates.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_module_test_support.h"
#include "tests/support/expected_errors.h"
#include "tests/support/script_built.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;

// The family's own power and item templates on the test road (path 1 along y = 100, nodes 10 px
// apart from x = 0, 42 px wide, on land), with creeps to hit.
class Powers : public battle_test::RoadTest {
 protected:
  // The creep comes on top of the game's own templates and has 40 hp, the figure behind the 40000
  // damage expected from the atomic bomb. Tests that need another kind of enemy override its
  // fields or copy this template under another name.
  void SetUp() override {
    RoadTest::SetUp();
    entity_db.load({{EntityDb::ORDER_TEMPLATES, "all/templates", &register_templates}});
    register_template("creep", with_flags(R"({
      pos = v(0, 0), nav_path = {pi = 1, spi = 1, ni = 1}, health = {hp = 40, hp_max = 40},
      unit = {}, enemy = {}, vis = {flags = F_ENEMY}, motion = {}})"));
  }
  // A creep standing at the point, on the road node nearest to its x.
  static EntityPtr creep(Battle& b, Point at, const std::string& extra = "{}",
                         const std::string& tpl = "creep") {
    EntityPtr e = make(tpl, with_flags(extra));
    // The next line writes into nav_path, so a template without one gets it here.
    if (!e->nav_path) entity_db.add_comps(e, {"nav_path"});
    // Nodes count from 1 and lie 10 px apart, so x = 300 gives lround(30) + 1 = 31. The clamp
    // keeps points outside the road, such as x = -50, on a node between 1 and 60; y plays no part.
    e->nav_path->ni = std::clamp(static_cast<int>(std::lround(at.x / 10)) + 1, 1, 60);
    *e->pos = at;
    b.insert(e);
    return e;
  }
  // A power or item placed at the point and inserted at once, as the HUD casts it.
  static EntityPtr cast(const std::string& tpl, Point at) {
    // Unlike `creep`, this inserts straight through the simulation, so a caller can look at what
    // the insert script did before any tick has run. Fields other than the position keep their
    // template values; a test that must set more builds the entity itself.
    EntityPtr e = make(tpl);
    if (!e->pos) entity_db.add_comps(e, {"pos"});
    *e->pos = at;
    // EXPECT is used because gtest's ASSERT macros return without a value and so need a void
    // function. A refused insertion is reported under the template's name and the test goes on.
    EXPECT_TRUE(simulation.insert_entity(e)) << tpl;
    return e;
  }
  // The damage records queued so far, per source: target id to value.
  static std::map<int, std::map<int, double>> damage_by_source(const Battle& b) {
    // A later record from the same source on the same target replaces the earlier one, so the size
    // of an inner map counts targets, not hits. Records without a source or target id are filed
    // under 0.
    std::map<int, std::map<int, double>> out;
    for (const EntityPtr& d : b.store->damage_queue) {
      out[d->damage->source_id.value_or(0)][d->damage->target_id.value_or(0)] = d->damage->value;
    }
    return out;
  }
  game_module_test::FakeGame game;
};

// ---- point rules ----------------------------------------------------------------------------

TEST_F(Powers, PointRules) {
  struct Case {
    const char* name;
    const char* tpl;
    Point at;
    int terrain;                      // the cell under the point
    // Nodes 1 to 20 span x = 0 to 190, so a point at x = 100 lies beside closed nodes while those
    // at x = 300 and 800 do not. An empty value leaves the road open.
    std::optional<uint32_t> invalid;  // flags of an invalid range over nodes 1 to 20
    bool allowed;
  };
  const int land = TERRAIN_LAND;
  // The distances are measured from the road at y = 100. Rain may fall within 10/7 of the 42 px
  // width, which is 60 px: y = 150 is 50 px off and passes, y = 165 is 65 px off and fails.
  // Soldiers, freeze and dynamite get one width, so y = 130 passes and y = 150 fails. Water lets
  // rain fall whatever the paths say, unless the cell is a cliff as well.
  const Case cases[] = {
      {"rain near a path", "power_fireball_control", {300, 150}, land, {}, true},
      {"rain beyond 10/7 of the width", "power_fireball_control", {300, 165}, land, {}, false},
      {"rain on a cliff near a path",
       "power_fireball_control",
       {300, 110},
       TERRAIN_CLIFF,
       {},
       false},
      {"rain on a cliff that is also water",
       "power_fireball_control",
       {300, 110},
       TERRAIN_CLIFF | TERRAIN_WATER,
       {},
       false},
      {"rain on water far from paths",
       "power_fireball_control",
       {800, 400},
       TERRAIN_WATER,
       {},
       true},
      {"rain on land far from paths", "power_fireball_control", {800, 400}, land, {}, false},
      {"rain beside nodes closed to it",
       "power_fireball_control",
       {100, 110},
       land,
       NF_POWER_1,
       false},
      {"rain beside nodes closed to it, on water",
       "power_fireball_control",
       {100, 110},
       TERRAIN_WATER,
       NF_POWER_1,
       true},
      {"rain beside nodes closed to rallies only",
       "power_fireball_control",
       {100, 110},
       land,
       NF_RALLY,
       true},
      {"soldiers near a path", "power_reinforcements_control", {300, 130}, land, {}, true},
      {"soldiers beyond one width", "power_reinforcements_control", {300, 150}, land, {}, false},
      {"soldiers on land with another bit",
       "power_reinforcements_control",
       {300, 130},
       land | TERRAIN_SHALLOW,
       {},
       false},
      {"soldiers on land with ice",
       "power_reinforcements_control",
       {300, 130},
       land | TERRAIN_ICE,
       {},
       true},
      {"soldiers on water", "power_reinforcements_control", {300, 130}, TERRAIN_WATER, {}, false},
      {"soldiers beside nodes closed to rallies",
       "power_reinforcements_control",
       {100, 110},
       land,
       NF_RALLY,
       false},
      {"freeze near a path", "user_item_freeze", {300, 130}, land, {}, true},
      {"freeze beyond one width", "user_item_freeze", {300, 150}, land, {}, false},
      {"freeze beside nodes closed to powers",
       "user_item_freeze",
       {100, 110},
       land,
       NF_POWER_1,
       false},
      {"freeze on water far from paths", "user_item_freeze", {800, 400}, TERRAIN_WATER, {}, false},
      {"dynamite near a path", "user_item_dynamite", {300, 130}, land, {}, true},
      {"dynamite beyond one width", "user_item_dynamite", {300, 150}, land, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole field goes back to land first, because the terrain set for the case before would
    // otherwise remain under this one.
    battle_test::fill_cells(1, 64, 1, 32, TERRAIN_LAND);
    grid_db.set_cell_type(c.at.x, c.at.y, c.terrain);
    if (c.invalid) path_db.add_invalid_range(1, 1, 20, *c.invalid);
    EntityPtr e = make(c.tpl);
    const CanSelectPointFn& fn = e->user_selection->can_select_point_fn;
    // Stops the test here, since the next line calls the function and an empty one cannot be
    // called.
    ASSERT_TRUE(fn) << fn.name();
    EXPECT_EQ(fn(e.get(), c.at.x, c.at.y, nullptr), c.allowed);
    if (c.invalid) path_db.remove_invalid_range(1, 1, 20);
  }
  // The atomic items, coins and hearts take any point.
  for (const char* tpl : {"user_item_atomic_bomb", "user_item_atomic_freeze", "user_item_coins",
                          "user_item_hearts"}) {
    SCOPED_TRACE(tpl);
    EntityPtr e = make(tpl);
    // Passes both when the item has no user_selection at all and when it has one without a point
    // rule.
    EXPECT_FALSE(e->user_selection && e->user_selection->can_select_point_fn);
  }
}

// ---- fire rain ------------------------------------------------------------------------------

class FireRainBurst : public Powers, public ::testing::WithParamInterface<double> {
 protected:
  double tick() const { return GetParam(); }
  // Rounds up, so that a run covers at least the time asked for: 5.5 s is 165 ticks at 1/30 s and
  // 330 at 1/60 s.
  int ticks_for(double s) const { return static_cast<int>(std::ceil(s / tick())); }
  // Casts the rain and runs until it is over, noting when each fireball entered.
  std::vector<double> rain(Battle& b, Point at, int aimed, int scattered, double spread) {
    // The counts and the spread are written to the control before it is inserted, so its scripts
    // work with them from the first tick. Spread 0 puts each aimed fireball exactly on the point,
    // which the tests on exact targets rely on.
    EntityPtr control = make("power_fireball_control");
    FireRain& r = *control->get<FireRain>();
    r.fireball_count = aimed;
    r.cataclysm_count = scattered;
    r.max_spread = spread;
    *control->pos = at;
    EXPECT_TRUE(simulation.insert_entity(control));
    std::vector<double> dropped;
    std::set<int> seen;
    // The loop runs the full four seconds instead of stopping at the last drop, so the fireballs
    // have time to land and their effects can be counted on return.
    for (int i = 0; i < ticks_for(4); ++i) {
      b.ticks(1);
      for (const auto& [id, e] : b.store->entities) {
        // An id counts once, at the first tick that finds it in the store. `seen` is new for each
        // call, while `fireball_ids` gathers over all calls in a test so that damage can later be
        // traced to its fireball.
        if (e->template_name == "power_fireball" && seen.insert(id).second) {
          dropped.push_back(b.store->tick_ts);
          fireball_ids.insert(id);
        }
      }
    }
    EXPECT_FALSE(b.has(control)) << "the control goes after its last volley";
    return dropped;
  }
  // Every fireball `rain` saw fall.
  std::set<int> fireball_ids;
};

TEST_P(FireRainBurst, ThreeFireballsFallOneThirdSecondApartAndBurnTheArea) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b({"main_script"}, tick());
  b.store->visible_coords = VisibleCoords{700, 0, 0, 1024};
  const Point at{300, 100};
  // All three fireballs land on the same point, so each must hit the same two creeps: `near`, 20
  // px off, and `flyer`. `shy` stands at the very centre and is spared by its ban alone; `far`, 70
  // px off, is spared by distance alone.
  EntityPtr near = creep(b, at + Point{20, 0});
  EntityPtr flyer = creep(b, at + Point{-30, 10}, "{vis = {flags = F_ENEMY + F_FLYING}}");
  EntityPtr shy = creep(b, at, "{vis = {bans = " + std::to_string(F_AREA) + "}}");
  EntityPtr far = creep(b, at + Point{70, 0});
  b.ticks(1);
  std::vector<EntityPtr> balls;
  std::vector<double> dropped = rain(b, at, 3, 0, 0);
  ASSERT_EQ(dropped.size(), 3u);
  for (size_t i = 1; i < dropped.size(); ++i) {
    // A drop can only come on a tick, so the gap is 0.33 s or up to one tick more, never less. At
    // 1/30 s it is ten ticks, 0.333 s; the small epsilon absorbs rounding.
    EXPECT_GE(dropped[i] - dropped[i - 1], 0.33 - 1e-9);
    EXPECT_LT(dropped[i] - dropped[i - 1], 0.33 + tick());
  }
  // One rolled value per fireball for all it hits, flyers included; area bans spared.
  const auto by_source = damage_by_source(b);
  ASSERT_EQ(by_source.size(), 3u);
  for (const auto& [ball, hits] : by_source) {
    ASSERT_EQ(hits.size(), 2u);
    ASSERT_TRUE(hits.count(near->id) && hits.count(flyer->id));
    // The damage is rolled once per fireball, so two targets of one source must agree exactly,
    // while different fireballs may differ within 30 to 60.
    EXPECT_EQ(hits.at(near->id), hits.at(flyer->id));
    EXPECT_GE(hits.at(near->id), 30);
    EXPECT_LE(hits.at(near->id), 60);
  }
  for (const EntityPtr& d : b.store->damage_queue) EXPECT_EQ(d->damage->damage_type, DAMAGE_TRUE);
  EXPECT_EQ(count_of(b, "decal_bomb_crater"), 3);
  EXPECT_EQ(count_of(b, "fx_fireball_explosion"), 3);
  EXPECT_EQ(count_of(b, "decal_fireball_shadow"), 0) << "each shadow goes with its fireball";
  EXPECT_EQ(count_of(b, "power_scorched_earth"), 0);
  (void)shy;
  (void)far;
}

TEST_P(FireRainBurst, FallsFromTheTopOfTheVisibleAreaOntoItsSpread) {
  Battle b({"main_script"}, tick());
  // Before the camera set the visible area: from the field's top.
  EntityPtr control = make("power_fireball_control");
  *control->pos = Point{300, 100};
  ASSERT_TRUE(simulation.insert_entity(control));
  // A few ticks are enough for the first fireball to enter while it is still the only one, as the
  // next comes 0.33 s later.
  b.ticks(3);
  std::vector<EntityPtr> balls = all_of(b, "power_fireball");
  ASSERT_EQ(balls.size(), 1u);
  EXPECT_EQ(balls[0]->bullet->from->y, REF_H);
  EXPECT_EQ(balls[0]->bullet->from->x, balls[0]->bullet->to->x) << "straight down";
  EXPECT_LE(std::abs(balls[0]->bullet->to->x - 300), 20);
  EXPECT_LE(std::abs(balls[0]->bullet->to->y - 100), 20);
  // The aim point has whole coordinates, so a whole target x means that the random offset was
  // whole too.
  EXPECT_EQ(balls[0]->bullet->to->x, std::floor(balls[0]->bullet->to->x)) << "whole offsets";
}

TEST_P(FireRainBurst, EveryUpgradeGivesTenFireballsAndScorchedEarth) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b({"main_script"}, tick());
  // What the rain upgrades leave on the fireball.
  EntityPtr ball = entity_db.get_template("power_fireball");
  // The control creates its fireballs from this template, so the values must be changed here,
  // before the rain is cast, and not on some entity.
  ball->bullet->damage_min = 110;
  ball->bullet->damage_max = 140;
  ball->bullet->damage_radius = 75;
  ball->get<FireRain>()->scorch_earth = true;
  EntityPtr victim = creep(b, {300, 100});
  b.ticks(1);
  std::vector<double> dropped = rain(b, {300, 100}, 5, 5, 30);
  // Each of the five volleys drops an aimed and a random fireball.
  ASSERT_EQ(dropped.size(), 10u);
  EXPECT_EQ(count_of(b, "power_scorched_earth"), 10);
  // The fireballs' hits (the scorched ground burns the creep as well, by its own values).
  size_t hits = 0;
  for (const EntityPtr& d : b.store->damage_queue) {
    // The scorched ground queues records of its own under other source ids, and their values would
    // fail the range check below.
    if (!d->damage->source_id || !fireball_ids.count(*d->damage->source_id)) continue;
    ++hits;
    EXPECT_GE(d->damage->value, 110);
    EXPECT_LE(d->damage->value, 140);
  }
  // An offset of 30 px on both axes is about 42 px, well inside the radius of 75, so none of the
  // five aimed fireballs can miss. The bound is a minimum because random ones may land near the
  // creep as well.
  EXPECT_GE(hits, 5u) << "the aimed ones all reach it";
  (void)victim;
  // With more random than aimed ones, the last volleys drop random ones only.
  b.store->damage_queue.clear();
  // Five volleys: three drop an aimed and a random fireball, the last two a random one alone, so 3
  // + 5 = 8.
  EXPECT_EQ(rain(b, {300, 100}, 3, 5, 0).size(), 8u);
}

TEST_P(FireRainBurst, OnWaterSplashesAndLeavesVapour) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b({"main_script"}, tick());
  entity_db.get_template("power_fireball")->get<FireRain>()->scorch_earth = true;
  // Only the cell under the point becomes water. That is enough because the single fireball is
  // aimed with spread 0. Scorching is on, so the test also shows that vapour takes the place of
  // burning ground.
  grid_db.set_cell_type(800, 400, TERRAIN_WATER);
  ASSERT_EQ(rain(b, {800, 400}, 1, 0, 0).size(), 1u);
  EXPECT_EQ(count_of(b, "fx_explosion_water"), 1);
  EXPECT_EQ(count_of(b, "power_scorched_water"), 1);
  EXPECT_EQ(count_of(b, "decal_bomb_crater"), 0);
  EXPECT_EQ(count_of(b, "power_scorched_earth"), 0);
}

TEST_P(FireRainBurst, AimedFireballsAmongCliffsAreDropped) {
  Battle b({"main_script"}, tick());
  // With cliffs over the whole grid no offset can find a valid landing cell. The control is still
  // inserted and must still leave by itself, which `rain` checks.
  battle_test::fill_cells(1, 64, 1, 32, TERRAIN_CLIFF);
  EXPECT_TRUE(rain(b, {300, 100}, 3, 0, 20).empty());
}

TEST_P(FireRainBurst, ScorchedEarthBurnsWalkersOnly) {
  ASSERT_TRUE(test_scripts::built("scripts.aura_apply_damage.update"));
  // Here the health system runs too, so the damage reaches hp and can be read from the creatures
  // themselves.
  Battle b({"main_script", "health"}, tick());
  register_template("guard", with_flags(R"({pos = v(0, 0), health = {hp = 100, hp_max = 100},
    unit = {}, soldier = {}, vis = {flags = F_FRIEND}})"));
  const Point at{300, 100};
  // With 1000 hp the walker outlives the burning, so the loss can be measured. The other two stand
  // on the same point, so only their kind can spare them.
  EntityPtr walker = creep(b, at, "{health = {hp = 1000, hp_max = 1000}}");
  EntityPtr flyer = creep(b, at, "{vis = {flags = F_ENEMY + F_FLYING}}");
  EntityPtr guard = make("guard");
  *guard->pos = at;
  b.insert(guard);
  EntityPtr aura = make("power_scorched_earth");
  *aura->pos = at;
  b.insert(aura);
  b.ticks(ticks_for(5.5));
  EXPECT_LT(walker->health->hp.value(), 1000);
  // The bound allows five burns of 20, a loss of 100 at most. The line before it makes sure that
  // there was some loss at all.
  EXPECT_GE(walker->health->hp.value(), 1000 - 5 * 20);
  EXPECT_EQ(flyer->health->hp.value(), 40);
  EXPECT_EQ(guard->health->hp.value(), 100);
}

INSTANTIATE_TEST_SUITE_P(BothTicks, FireRainBurst, ::testing::Values(1.0 / 30, 1.0 / 60));

// ---- reinforcements -------------------------------------------------------------------------

TEST_F(Powers, ReinforcementsDropTwoSoldiersAroundThePoint) {
  // Each look is stored under a second name, re_current_1 to re_current_3, while the entity keeps
  // its own template_name. That is how the test can tell that soldiers asked for by the current
  // name come out as the registered look.
  for (int i = 1; i <= 3; ++i) {
    EntityPtr look = register_template("re_look_" + std::to_string(i),
                                       "{pos = v(0, 0), soldier = {}, nav_rally = {}}");
    entity_db.set_template("re_current_" + std::to_string(i), look);
  }
  Battle b({"main_script"});
  EntityPtr control = cast("power_reinforcements_control", {300, 130});
  // No tick has run yet: the soldiers are queued by the insertion of the control itself and enter
  // the store with the next tick.
  ASSERT_EQ(b.store->pending_inserts.size(), 2u) << "queued during the tap";
  // The soldiers stand at (310, 120) and (290, 140), but both rally around the tapped point, so
  // the centre differs from their own positions.
  const Point offsets[] = {{10, -10}, {-10, 10}};
  for (size_t i = 0; i < 2; ++i) {
    const EntityPtr& s = b.store->pending_inserts[i];
    EXPECT_EQ(s->template_name.rfind("re_look_", 0), 0u) << s->template_name;
    EXPECT_EQ(*s->pos, Point(300, 130) + offsets[i]);
    EXPECT_EQ(s->nav_rally->center, (Point{300, 130}));
    EXPECT_EQ(s->nav_rally->pos, *s->pos);
  }
  b.ticks(1);
  EXPECT_EQ(b.store->entities.size(), 3u);
  EXPECT_TRUE(b.has(control));
}

// ---- freeze and dynamite --------------------------------------------------------------------

class ThrownItems : public Powers, public ::testing::WithParamInterface<double> {
 protected:
  double tick() const { return GetParam(); }
};

TEST_P(ThrownItems, FreezeHopsAndFreezesAroundThePoint) {
  // The freeze treats some enemies by template name. Each name is registered empty, then
  // overwritten with a copy of the creep, and its name is set again because the copy brings
  // "creep" along.
  for (const char* tpl : {"enemy_tremor", "enemy_hobgoblin"}) {
    register_template(tpl, "{}");
    EntityPtr t = entity_db.get_template(tpl);
    *t = *entity_db.get_template("creep");
    t->template_name = tpl;
  }
  Battle b({"mod_lifecycle", "main_script"}, tick());
  const Point at{300, 100};
  EntityPtr near = creep(b, at);
  EntityPtr edge = creep(b, at + Point{50, 0});
  EntityPtr far = creep(b, at + Point{80, 0});
  EntityPtr boss = creep(b, at, "{vis = {flags = " + std::to_string(F_ENEMY | F_BOSS) + "}}");
  EntityPtr tough = creep(b, at, "{}", "enemy_hobgoblin");
  EntityPtr excluded = creep(b, at, "{}", "enemy_tremor");
  EntityPtr immune = creep(b, at, "{vis = {bans = " + std::to_string(F_FREEZE) + "}}");
  b.ticks(1);
  EntityPtr item = cast("user_item_freeze", at);
  EXPECT_TRUE(item->render->sprites[0].hidden) << "hidden at the start";
  const double thrown = b.store->tick_ts;
  std::map<int, double> frozen;  // target id -> duration
  double landed = -1;
  // The freeze modifiers are polled every tick. `emplace` succeeds only for a target not yet
  // noted, so the first duration is kept, and the first success of all gives the landing time.
  while (b.store->tick_ts < thrown + 1.5) {
    b.ticks(1);
    for (const EntityPtr& m : all_of(b, "mod_user_item_freeze")) {
      if (frozen.emplace(*m->modifier->target_id, m->modifier->duration).second && landed < 0) {
        landed = b.store->tick_ts;
      }
    }
  }
  // The hop takes 0.7 s, and both the throw and the landing are seen on ticks only, hence one tick
  // of leeway either way.
  EXPECT_GE(landed - thrown, 0.7 - tick() - 1e-9);
  EXPECT_LE(landed - thrown, 0.7 + tick() + 1e-9);
  // The whole map is compared, so the creep 80 px off, the excluded template and the one that bans
  // freezing are proved untouched by their absence. A boss and the hobgoblin get half of the 5 s.
  EXPECT_EQ(frozen, (std::map<int, double>{
                        {near->id, 5}, {edge->id, 5}, {boss->id, 2.5}, {tough->id, 2.5}}));
  EXPECT_FALSE(b.has(item));
  EXPECT_EQ(count_of(b, "fx_user_item_freeze_explosion"), 1);
  EXPECT_EQ(count_of(b, "decal_user_item_freeze"), 1);
  (void)far;
  (void)excluded;
  (void)immune;
}

TEST_P(ThrownItems, DynamiteHopsAndExplodesWithFalloff) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b({"main_script"}, tick());
  const Point at{300, 100};
  EntityPtr centre = creep(b, at);
  EntityPtr side = creep(b, at + Point{30, 0});
  EntityPtr out = creep(b, at + Point{50, 0});
  b.ticks(1);
  EntityPtr item = cast("user_item_dynamite", at);
  const double thrown = b.store->tick_ts;
  while (b.store->damage_queue.empty() && b.store->tick_ts < thrown + 2) b.ticks(1);
  EXPECT_LE(b.store->tick_ts - thrown, 0.7 + tick() + 1e-9);
  const auto by_source = damage_by_source(b);
  // The dynamite is itself the source of its damage, so the item's id finds the hits.
  ASSERT_EQ(by_source.count(item->id), 1u);
  const auto& hits = by_source.at(item->id);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits.at(centre->id), 250);
  // Damage falls by 100 over a radius of 45 px: at 30 px it is 250 - 66.67 = 183.33, rounded down
  // to 183. The third creep, 50 px off, lies outside and has no record.
  EXPECT_EQ(hits.at(side->id), std::floor(250 - 100 * (30.0 / 45)));
  for (const EntityPtr& d : b.store->damage_queue) {
    EXPECT_EQ(d->damage->damage_type, DAMAGE_EXPLOSION);
  }
  (void)out;
}

INSTANTIATE_TEST_SUITE_P(BothTicks, ThrownItems, ::testing::Values(1.0 / 30, 1.0 / 60));

// ---- the atomic items -----------------------------------------------------------------------

// Counts a signal without arguments while it lives.
struct Count {
  // The handler holds `this` and the store pointer, so a Count must stay where it was built and
  // end before its store does. The tests declare it after the Battle, so it is destroyed first and
  // unregisters in time.
  explicit Count(const signals::Signal<>& sig, const Store* store)
      : h(signals::register_handler(sig, [this, store] { at.push_back(store->tick_ts); })) {}
  ~Count() { signals::remove(h); }
  signals::Handle h;
  std::vector<double> at;
};

class AtomicItems : public Powers, public ::testing::WithParamInterface<double> {
 protected:
  double tick() const { return GetParam(); }
  int ticks_for(double s) const { return static_cast<int>(std::ceil(s / tick())); }
};

TEST_P(AtomicItems, FreezeHoldsTheWholeFieldAndASecondUseTakesOver) {
  for (const char* tpl : {"enemy_tremor"}) {
    register_template(tpl, "{}");
    *entity_db.get_template(tpl) = *entity_db.get_template("creep");
    entity_db.get_template(tpl)->template_name = tpl;
  }
  // A long road, so every slab finds its place.
  battle_test::load_paths({battle_test::straight_path(0, 100, 600)});
  Battle b({"mod_lifecycle", "main_script", "tween"}, tick());
  Count starts(SGN_ATOMIC_FREEZE_STARTS, b.store.get()),
      ends(SGN_ATOMIC_FREEZE_ENDS, b.store.get());
  EntityPtr a = creep(b, {100, 100});
  EntityPtr z = creep(b, {590, 100});
  EntityPtr boss =
      creep(b, {300, 100}, "{vis = {flags = " + std::to_string(F_ENEMY | F_BOSS) + "}}");
  EntityPtr excluded = creep(b, {200, 100}, "{}", "enemy_tremor");
  b.ticks(1);
  // The item lies far from the road and from each creep, which shows that its reach does not
  // depend on where it is used.
  EntityPtr first = cast("user_item_atomic_freeze", {10, 700});
  b.ticks(1);
  ASSERT_EQ(starts.at.size(), 1u);
  std::map<int, double> frozen;
  for (const EntityPtr& m : all_of(b, "mod_user_item_freeze")) {
    frozen[*m->modifier->target_id] = m->modifier->duration;
  }
  EXPECT_EQ(frozen, (std::map<int, double>{{a->id, 15}, {z->id, 15}, {boss->id, 7.5}}));
  b.ticks(1);
  std::vector<EntityPtr> slabs = all_of(b, "decal_user_item_atomic_freeze_slab");
  ASSERT_EQ(slabs.size(), 10u);
  for (const EntityPtr& s : slabs) {
    EXPECT_EQ(s->duration, 15);
    EXPECT_NE(s->render->sprites[0].name.find("freeze_decals_000"), std::string::npos);
    // A slab may be mirrored, so its x scale is 1 or -1.
    EXPECT_EQ(std::abs(s->render->sprites[0].scale->x), 1);
  }

  // Five seconds in, another: the first goes silently, the slabs start again.
  b.ticks(ticks_for(5));
  EntityPtr second = cast("user_item_atomic_freeze", {10, 700});
  // Checked before any tick: inserting the second item takes the first out at once. Its end signal
  // must not be sent, which the count of `ends` confirms later.
  EXPECT_FALSE(b.has(first));
  b.ticks(1);
  const double second_start = b.store->tick_ts;
  EXPECT_EQ(starts.at.size(), 2u);
  EXPECT_EQ(count_of(b, "decal_user_item_atomic_freeze_slab"), 10) << "re-timed, not doubled";
  for (const EntityPtr& s : all_of(b, "decal_user_item_atomic_freeze_slab")) {
    EXPECT_EQ(s->render->sprites[0].ts, second_start);
  }
  while (b.store->tick_ts < second_start + 15.5 - 2 * tick()) b.ticks(1);
  // On the first item's timing the slabs would have gone about 10.5 s after the second start.
  // Finding ten of them just before 15.5 s proves that their clock was restarted.
  EXPECT_EQ(count_of(b, "decal_user_item_atomic_freeze_slab"), 10) << "they hold for the second";
  b.ticks(ticks_for(1));
  EXPECT_EQ(count_of(b, "decal_user_item_atomic_freeze_slab"), 0);
  ASSERT_EQ(ends.at.size(), 1u) << "only the second one ends";
  EXPECT_NEAR(ends.at[0] - second_start, 15, tick() + 1e-9);
  EXPECT_FALSE(b.has(second));
  (void)excluded;
}

TEST_P(AtomicItems, BombCrossesDropsOnItsTargetAndWipesTheField) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b({"main_script"}, tick());
  Count flash(SGN_ATOMIC_BOMB_STARTS, b.store.get());
  EntityPtr a = creep(b, {100, 100});
  EntityPtr boss =
      creep(b, {500, 100}, "{vis = {flags = " + std::to_string(F_ENEMY | F_BOSS) + "}}");
  b.ticks(1);
  // `cast` would insert the item before its flight and bomb destinations are known, so it is built
  // by hand and inserted once they are set.
  EntityPtr item = make("user_item_atomic_bomb");
  *item->pos = Point{-50, 700};
  item->get<ShopItem>()->plane_dest = Point{1100, 700};
  item->get<ShopItem>()->bomb_dest = Point{512, 400};
  ASSERT_TRUE(simulation.insert_entity(item));
  const double used = b.store->tick_ts;
  EntityPtr plane, bomb;
  Point bomb_last;
  double plane_gone = -1;
  bool plane_seen = false;
  std::optional<EntityPtr> late;
  // The plane's height each tick it flies, and how far it is from its 2-px bob on the battle
  // clock (a period of 0.4 s); the tick of the release and the tick it leaves on keep the height
  // of the tick before.
  double low = 700, high = 700;
  int off_bob = 0;
  for (int i = 0; i < ticks_for(8); ++i) {
    b.ticks(1);
    // `plane_seen` is set further down, so the height is first measured one tick after the plane
    // was first found in the store.
    if (plane_seen && b.has(plane)) {
      const double y = plane->pos->y;
      low = std::min(low, y);
      high = std::max(high, y);
      const double bob = 700 + 2 * std::sin(2 * std::numbers::pi * b.store->tick_ts / 0.4);
      if (std::abs(y - bob) > 1e-9) ++off_bob;
    }
    if (!plane) plane = battle_test::first_of(b, "decal_atomic_bomb_plane");
    // The pointers are kept after the entities leave the store, so the bomb's id and the plane's
    // last height can still be read at the end.
    if (!bomb) bomb = battle_test::first_of(b, "atomic_bomb");
    // Updated until the flash, so it ends up holding the last position before it.
    if (bomb && flash.at.empty()) bomb_last = *bomb->pos;
    if (plane && b.has(plane)) plane_seen = true;
    if (plane_seen && plane_gone < 0 && !b.has(plane)) plane_gone = b.store->tick_ts;
    // An enemy that comes after the strike is untouched.
    if (!late && !flash.at.empty() && b.store->tick_ts > flash.at[0] + 0.5) {
      late = creep(b, {300, 100});
    }
  }
  ASSERT_TRUE(plane && bomb);
  EXPECT_FALSE(b.has(item));
  // Five seconds of flight, and a few ticks: the item's, the plane's entry, its pause at the
  // release and its removal.
  EXPECT_GE(plane_gone - used, 5);
  // The allowance is six ticks: 5.2 s at 1/30 s and 5.1 s at 1/60 s.
  EXPECT_LE(plane_gone - used, 5 + 6 * tick());
  EXPECT_NEAR(plane->pos->y, 700, 2 + 1e-9);
  EXPECT_NEAR(high, 702, 0.05);
  EXPECT_NEAR(low, 698, 0.05);
  EXPECT_LE(off_bob, 2);
  ASSERT_EQ(flash.at.size(), 1u);
  EXPECT_NEAR(bomb_last.x, 512, 20);
  EXPECT_NEAR(bomb_last.y, 400, 20);
  // 0.3 s after the flash: a thousand times the hp, a boss 3000.
  const auto hits = damage_by_source(b).at(bomb->id);
  // The creep's 40 hp times 1000 gives 40000. `late` entered 0.5 s after the flash, past the
  // strike at 0.3 s, and must not appear in the map.
  EXPECT_EQ(hits, (std::map<int, double>{{a->id, 40000}, {boss->id, 3000}}));
  EXPECT_EQ(count_of(b, "fx_explosion_big"), 1);
  EXPECT_EQ(count_of(b, "decal_atomic_bomb_crater"), 1);
  // The kind of each small blast may differ with the ground, so only the sum of both is fixed.
  EXPECT_EQ(count_of(b, "fx_explosion_small") + count_of(b, "fx_explosion_water"), 17);
  EXPECT_FALSE(b.has(bomb));
}

// The bomb's 0.3 s from the flash to the strike are 9 ticks of 1/30 s (18 of 1/60), whenever
// it drops: every tick of the first 20 seconds and a stretch around ten hours on.
TEST_P(AtomicItems, TheStrikeComesThePointThreeSecondsAfterTheFlashWheneverTheBombDrops) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  // Rounded to whole ticks, because the quotient of two inexact fractions may lie a hair beside 9
  // or 18.
  const int want = static_cast<int>(std::lround(0.3 / tick()));
  std::vector<int> firsts;
  for (int t = 0; t <= std::lround(20 / tick()); ++t) firsts.push_back(t);
  const int ten_hours = static_cast<int>(std::lround(36000 / tick()));
  for (int t = ten_hours; t < ten_hours + 200; ++t) firsts.push_back(t);
  for (int first : firsts) {
    Battle b({"main_script"}, tick());
    b.store->tick = first;
    // The tick count and the time are moved together, so the battle starts as if it had already
    // run that long. Rounding in the time differs from one start to the next, and a comparison
    // with 0.3 s could slip by a tick at some of them.
    b.store->tick_ts = first * tick();
    Count flash(SGN_ATOMIC_BOMB_STARTS, b.store.get());
    // The strike is recognised by its first damage record, so it needs someone to hit.
    creep(b, {100, 100});
    // The bomb is made without item or plane, so it gets the path they would have given it,
    // straight down from 700 to 400. Each start then costs only a short fall.
    EntityPtr bomb = make("atomic_bomb");
    bomb->bullet->from = Point{512, 700};
    bomb->bullet->to = Point{512, 400};
    *bomb->pos = Point{512, 700};
    b.insert(bomb);
    std::optional<int> flashed;
    // Stops at the first damage; the cap of 200 ticks turns a strike that does not come into a
    // failed check instead of an endless loop.
    for (int i = 0; i < 200 && b.store->damage_queue.empty(); ++i) {
      b.ticks(1);
      if (!flashed && !flash.at.empty()) flashed = b.store->tick;
    }
    ASSERT_TRUE(flashed) << "from tick " << first;
    ASSERT_FALSE(b.store->damage_queue.empty()) << "from tick " << first;
    ASSERT_EQ(b.store->tick - *flashed, want) << "from tick " << first;
  }
}

INSTANTIATE_TEST_SUITE_P(BothTicks, AtomicItems, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
