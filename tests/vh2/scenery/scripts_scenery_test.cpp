// The living scenery in battle: this game's real templates run by the scene-prop scripts and by
// their own, on a small store at both tick lengths, with taps given through `ui.clicked` as the
// HUD sets it and the real achievement table behind them.
#include "vh2/scenery/scripts_scenery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/template_helpers.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "tests/vh2/scenery/scenery_test_support.h"
#include "tests/support/script_built.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::first_of;
using battle_test::make;
using battle_test::queued_sounds;
using battle_test::register_template;
using battle_test::with_flags;

// Fixture for the scenery tests. The parameter is the tick length in seconds, so a test written
// once runs at 1/30 and at 1/60. A test builds its own battle from it, inserts props and units,
// then steps the store and reads sprites, positions, queued sounds and awards. Time margins are
// written in ticks because a script acts only on tick boundaries.
class SceneryScripts : public scenery_test::SceneryTest,
                       public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    SceneryTest::SetUp();
    scenery_test::load_animations({"pop_0021", "Cave_0001", "Cave_0002", "Cave_0003", "Cave_0004",
                                   "moria_0001", "moria_0002", "Stage6_MonkeyBanana_0001",
                                   "Stage6_MonkeyBanana_0002", "Stage6_Bridge_Front_Pillars"});
    for (const char* id : {"DeathEplosion", "SpecialCarnivorePlant", "AxeSound",
                           "JungleAmbienceSound", "SpecialStargate"}) {
      // An empty definition is enough, since the tests compare only the ids in the request queue.
      // The spelling here must match the ids the tests expect, "DeathEplosion" included.
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
    // Ground units, a flier, and one that refuses to be eaten.
    register_template("creep", with_flags(R"({pos = v(0, 0), enemy = {}, unit = {},
        health = {hp_max = 100, hp = 100}, vis = {flags = F_ENEMY}})"));
    // Differs from the creep only by F_FLYING, so where a creep is hit and this one is spared, the
    // flag alone explains it.
    register_template("flier", with_flags(R"({pos = v(0, 0), enemy = {}, unit = {},
        health = {hp_max = 100, hp = 100}, vis = {flags = F_ENEMY + F_FLYING}})"));
    register_template("guard", with_flags(R"({pos = v(0, 0), soldier = {}, unit = {},
        health = {hp_max = 100, hp = 100}, vis = {flags = F_FRIEND}})"));
    register_template("inedible", with_flags(R"({pos = v(0, 0), enemy = {}, unit = {},
        health = {hp_max = 100, hp = 100}, vis = {flags = F_ENEMY, bans = 262144}})"));
  }
  double tick() const { return GetParam(); }
  // Makes an entity and places it without inserting it, so a test can still change its fields
  // before a script first sees them. The template must have a position, because the pointer is
  // dereferenced unchecked. Entities that follow a path or only play sounds come from plain make
  // instead.
  static EntityPtr at(const std::string& tpl, Point p) {
    EntityPtr e = make(tpl);
    *e->pos = p;
    return e;
  }
  // Sprites are counted from one: s1(e) is sprites[0] and s1(e, 3) is sprites[2]. The index is not
  // checked and must lie between 1 and the number of sprites. The result is a reference into the
  // entity, so assigning through it, as with flip_x, changes the real sprite.
  static Sprite& s1(const EntityPtr& e, int i = 1) { return e->render->sprites[i - 1]; }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, SceneryScripts, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(SceneryScripts, ADelayedPlayWithOneDelayPlaysAtThatPeriodFromTheStart) {
  auto b = battle(tick());
  EntityPtr bubble = at("decal_volcano_bubble", v(100, 100));
  b->insert(bubble);
  std::vector<double> shows;
  bool shown = false;
  // Four plays fit in 21 s even with the longest delays accepted below: 5 s and two ticks, then
  // three gaps of 5 s and one tick, make 20 s and five ticks, or 20.17 s at 1/30. The limit only
  // ends the loop if the plays stop coming.
  while (b->store->tick_ts < 21 && shows.size() < 4) {
    b->ticks(1);
    // Only the change from hidden to shown is recorded, so a play that stays visible for many
    // ticks adds one time.
    if (!s1(bubble).hidden && !shown) shows.push_back(b->store->tick_ts);
    shown = !s1(bubble).hidden;
  }
  ASSERT_EQ(shows.size(), 4u);
  // Each play starts on the first tick more than 5 s after the last began (the tick times'
  // rounding decides whether that is 5 s or one tick more), the first 5 s after the start.
  EXPECT_GT(shows[0], 5);
  // The 1e-9 absorbs the rounding of summed tick times, which could otherwise push a value just
  // past the bound.
  EXPECT_LE(shows[0], 5 + 2 * tick() + 1e-9);
  for (size_t i = 1; i < shows.size(); ++i) {
    EXPECT_GT(shows[i] - shows[i - 1], 5);
    EXPECT_LE(shows[i] - shows[i - 1], 5 + tick() + 1e-9);
  }
}

TEST_P(SceneryScripts, CaveEyesOpenAtTenElevenAndTwelveSecondsAndTheFirstCloseAtTwenty) {
  auto b = battle(tick());
  EntityPtr eyes = at("decal_cave_eyes", v(300, 300));
  b->insert(eyes);
  // Sprites 2 to 4 are the three pairs that open and close; sprite 1 is checked separately at the
  // end and stays visible throughout.
  auto hidden = [&] {
    return std::vector<bool>{s1(eyes, 2).hidden, s1(eyes, 3).hidden, s1(eyes, 4).hidden};
  };
  struct Moment {
    double t;
    std::vector<bool> hidden;
  };
  // The moments are absolute battle times and must ascend, since the loop runs only the difference
  // from the current time. 9.9 and 10.05 bracket the change at 10 s: the 0.05 s after it is one
  // and a half ticks at 1/30 and three at 1/60, so the change has surely been processed.
  for (const Moment& m : {Moment{1, {true, true, true}}, Moment{9.9, {true, true, true}},
                          Moment{10.05, {false, true, true}}, Moment{11.05, {false, false, true}},
                          Moment{12.05, {false, false, false}}, Moment{19.9, {false, false, false}},
                          Moment{20.05, {true, false, false}}}) {
    run_for(*b, m.t - b->store->tick_ts);
    EXPECT_EQ(hidden(), m.hidden) << "at " << b->store->tick_ts;
  }
  EXPECT_FALSE(s1(eyes).hidden);
  EXPECT_TRUE(b->has(eyes));
}

TEST_P(SceneryScripts, AnAmbientSoundNeverRepeatsWithinItsShortestDelay) {
  ASSERT_TRUE(test_scripts::built("scripts.background_sounds.update"));
  auto b = battle(tick());
  b->insert(make("background_sounds_jungle"));
  std::vector<double> plays;
  while (b->store->tick_ts < 200) {
    // Emptied before each tick, so whatever is found afterwards was requested in that very tick
    // and can be given its time.
    sound_db.request_queue.clear();
    b->ticks(1);
    for (const std::string& id : queued_sounds()) {
      if (id == "JungleAmbienceSound") plays.push_back(b->store->tick_ts);
    }
  }
  // Without enough plays the loop over the gaps would pass while checking little or nothing.
  ASSERT_GE(plays.size(), 5u);
  for (size_t i = 1; i < plays.size(); ++i) EXPECT_GE(plays[i] - plays[i - 1], 20) << i;
}

TEST_P(SceneryScripts, TheCamelSwellsAtEightTapsAndBurstsAtTheNinth) {
  auto b = battle(tick());
  EntityPtr camel = at("decal_camel", v(200, 200));
  b->insert(camel);
  b->ticks(2);
  for (int i = 1; i <= 8; ++i) {
    camel->ui->clicked = true;
    b->ticks(1);
    const double tapped = b->store->tick_ts;
    EXPECT_FALSE(camel->ui->clicked);
    // A tap restarts the swelling by setting the tween's start to the tick that handled the tap,
    // the same tick that clears the click.
    EXPECT_EQ(camel->tween->ts, tapped) << i;
    EXPECT_FALSE(camel->tween->disabled);
    run_for(*b, 0.12);
    EXPECT_GT(s1(camel).scale->x, 1.1) << "swollen after tap " << i;
    run_for(*b, 0.2);
    // The comparison is exact: 0.32 s after the tap the scale must have landed on 1, not merely
    // near it. This also ensures that the next tap starts from the normal size.
    EXPECT_EQ(s1(camel).scale->x, 1) << "back after tap " << i;
    EXPECT_TRUE(b->has(camel));
  }
  // Drops whatever the first eight taps queued, so that the list compared below holds only the
  // sounds of the burst.
  sound_db.request_queue.clear();
  camel->ui->clicked = true;
  b->ticks(2);
  EXPECT_FALSE(b->has(camel));
  EXPECT_EQ(queued_sounds(), std::vector<std::string>{"DeathEplosion"});
  ASSERT_EQ(count_of(*b, "fx_unit_explode"), 1);
  EXPECT_EQ(utils::pos_of(first_of(*b, "fx_unit_explode")), v(200, 200));
  EXPECT_TRUE(awards.empty()) << "the camel gives no achievement";
}

TEST_P(SceneryScripts, TheMonkeyThrowsAtTheFirstEnemyInRangeAndHurtsNobody) {
  auto b = battle(tick());
  // The first in the table stands farther away than the second.
  EntityPtr far = at("creep", v(400, 250));
  // About 32 px from the monkey, against about 112 px for the first creep. Choosing the nearest
  // enemy would therefore pick this one and fail the target check below.
  EntityPtr near = at("creep", v(330, 210));
  far->unit->hit_offset = v(0, 14);
  EntityPtr outside = at("creep", v(100, 200));
  // Insertion order matters here: the far creep has to go in first to be the first enemy found.
  for (const EntityPtr& e : {far, near, outside}) b->insert(e);
  EntityPtr monkey = at("decal_monkey_banana", v(300, 200));
  b->insert(monkey);
  b->ticks(1);
  EXPECT_FALSE(s1(monkey).hidden);
  EXPECT_EQ(s1(monkey).name, "shoot");
  ASSERT_TRUE(run_until(*b, 2, [&] { return count_of(*b, "bullet_banana") > 0; }));
  EntityPtr banana = first_of(*b, "bullet_banana");
  // The creep stands at y = 250 and its hit offset adds 14, which gives 264.
  EXPECT_EQ(*banana->bullet->to, v(400, 264)) << "where the first enemy stood, at its hit point";
  EXPECT_EQ(banana->bullet->target_id, far->id);
  EXPECT_EQ(banana->bullet->source_id, monkey->id);
  EXPECT_EQ(*banana->bullet->from, v(300, 216));
  far->pos->x = 600;  // it walks on: the banana lands where it stood
  ASSERT_TRUE(run_until(*b, 3, [&] { return count_of(*b, "decal_banana_peel") > 0; }));
  EXPECT_EQ(utils::pos_of(first_of(*b, "decal_banana_peel")), v(400, 264));
  // Two more ticks after the landing give any damage time to be applied before health is read.
  b->ticks(2);
  for (const EntityPtr& e : {far, near, outside}) EXPECT_EQ(*e->health->hp, 100);
  ASSERT_TRUE(run_until(*b, 3, [&] { return s1(monkey).hidden; }));
  EXPECT_TRUE(run_until(*b, 2.2, [&] { return count_of(*b, "decal_banana_peel") == 0; }));
}

TEST_P(SceneryScripts, TheBridgeBouncesUnderGroundUnitsOnly) {
  // Ten frames at 30 per second, a third of a second: the longest the bridge may take to notice a
  // change, whatever the tick length.
  const double late = 10.0 / 30;
  struct Case {
    const char* unit;
    Point at;
    bool bounces;
  };
  // The bridge is at (500, 300). A unit 80 px to the side counts and so does one 56 px away in y,
  // while one more pixel in y does not. The flier is at the very centre, so only its flying can
  // keep the bridge still.
  for (const Case& c : {Case{"creep", v(580, 300), true}, Case{"guard", v(500, 356), true},
                        Case{"creep", v(500, 357), false}, Case{"flier", v(500, 300), false}}) {
    SCOPED_TRACE(std::string(c.unit) + " at " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y));
    auto b = battle(tick());
    EntityPtr bridge = at("decal_bouncing_bridge", v(500, 300));
    b->insert(bridge);
    run_for(*b, 1);
    EXPECT_EQ(s1(bridge).name, "idle");
    EntityPtr u = at(c.unit, c.at);
    b->insert(u);
    // The unit takes part from the tick after its insertion, so the delay is measured from there.
    const double arrived = b->store->tick_ts + tick();
    // For the cases that must not bounce this waits the full 2 s, six times the longest delay, so
    // the bridge has had several chances to react.
    const bool bounced = run_until(*b, 2, [&] { return s1(bridge).name == "bounce"; });
    EXPECT_EQ(bounced, c.bounces);
    if (!c.bounces) continue;
    EXPECT_LE(b->store->tick_ts - arrived, late + tick() + 1e-9) << "seen at most 10 frames late";
    EXPECT_TRUE(s1(bridge).loop);
    EXPECT_EQ(s1(bridge, 2).name, "Stage6_Bridge_Front_Pillars");
    u->pos->x += 300;  // it walks off
    EXPECT_TRUE(run_until(*b, late + 2 * tick(), [&] { return s1(bridge).name == "idle"; }));
    EXPECT_FALSE(s1(bridge).loop);
  }
}

TEST_P(SceneryScripts, ATappedBottleSinksWhereItIsAndAwardsItsAchievement) {
  for (bool tap : {true, false}) {
    SCOPED_TRACE(tap ? "tapped" : "left alone");
    auto b = battle(tick());
    EntityPtr bottle = make("decal_water_bottle");
    *bottle->nav_path = np(1, 1, 5);
    b->insert(bottle);
    b->ticks(1);
    EXPECT_EQ(utils::pos_of(bottle).y, 100);
    EXPECT_NEAR(utils::pos_of(bottle).x, 40, 2);
    if (tap) {
      run_for(*b, 2);
      bottle->ui->clicked = true;
    }
    ASSERT_TRUE(run_until(*b, 20, [&] { return s1(bottle).name == "sink"; }));
    const Point sunk = utils::pos_of(bottle);
    if (tap) {
      // Starting near x = 40 and drifting at 48 px per second, the bottle is near 136 after 2 s.
      // The margin of 3 covers the start position and the tick in which the tap is handled.
      EXPECT_NEAR(sunk.x, 40 + 48 * 2, 3) << "where it was tapped";
      EXPECT_EQ(awards, std::vector<std::string>{"SOSTOTHEWORLD"});
      EXPECT_FALSE(bottle->ui->clicked);
    } else {
      EXPECT_GT(sunk.x, 500) << "at the end of its path";
      EXPECT_TRUE(awards.empty());
    }
    const double sink_start = b->store->tick_ts;
    ASSERT_TRUE(run_until(*b, 5, [&] { return s1(bottle).name == "idle"; }));
    // The sink animation takes 20 frames at 30 per second, about 0.67 s, and the pause 3 s, so
    // about 3.67 s in total. One tick is allowed because the start is read when the animation is
    // first seen.
    EXPECT_GE(b->store->tick_ts - sink_start, 3 + 20.0 / 30 - tick()) << "sink, then 3 s";
    EXPECT_NEAR(utils::pos_of(bottle).x, 40, 2) << "back at its start";
    // The list outlives the battle, so the award from the tapped pass would otherwise fail the
    // check that an untapped bottle gives none.
    awards.clear();
  }
}

TEST_P(SceneryScripts, TheCaptiveIsFullyTransparentWhenSheArrivesAndGivesHerAchievement) {
  auto b = battle(tick());
  EntityPtr her = at("decal_volcano_virgin", v(200, 150));
  b->insert(her);
  ASSERT_TRUE(run_until(*b, 3, [&] { return s1(her).name == "walk"; }));
  // The walk is first seen after the tick that began it, so its start is put one tick earlier.
  const double walk_start = b->store->tick_ts - tick();
  EXPECT_FALSE(s1(her).flip_x) << "facing right";
  ASSERT_TRUE(run_until(*b, 2, [&] { return !awards.empty(); }));
  // She covers 25 px, from x = 200 to 225, in 25/30 s. Fading, arrival and award are checked in
  // the same tick, because she is gone after the next one.
  EXPECT_NEAR(b->store->tick_ts - walk_start, 25.0 / 30, 1.5 * tick());
  EXPECT_NEAR(s1(her).alpha, 0, 1e-6);
  EXPECT_EQ(utils::pos_of(her), v(225, 150));
  EXPECT_EQ(awards, std::vector<std::string>{"SAVETHEPRINCESS"});
  b->ticks(1);
  EXPECT_FALSE(b->has(her));
}

TEST_P(SceneryScripts, ABoulderWithoutADestinationGoesAtOnceAndOneWithItRollsThere) {
  auto b = battle(tick());
  EntityPtr idle = at("decal_indiana_boulder", v(100, 100));
  EntityPtr rolling = at("decal_indiana_boulder", v(100, 200));
  // Set before insertion: a boulder that enters the battle without a destination is removed within
  // two ticks, as the other one shows.
  utils::set_destination(rolling.get(), v(217, 200));
  b->insert(idle);
  b->insert(rolling);
  b->ticks(2);
  EXPECT_FALSE(b->has(idle));
  EXPECT_TRUE(b->has(rolling));
  EXPECT_TRUE(run_until(*b, 1.1, [&] { return !b->has(rolling); })) << "117 px at 117 px/s";
}

TEST_P(SceneryScripts, TheCarnivorousPlantWakesOnItsWaveAndBitesEveryGroundUnitOnItsSpot) {
  auto b = battle(tick());
  EntityPtr plant = at("carnivorous_plant", v(500, 300));
  plant->get<CarnivorousPlant>()->activates_on_wave = 2;
  plant->get<CarnivorousPlant>()->attack_pos = v(560, 380);
  s1(plant).flip_x = true;
  b->insert(plant);
  EntityPtr early = at("creep", v(560, 380));
  b->insert(early);
  // Longer than the 40 s wait before a bite, with a creep already on the spot. A plant that
  // counted its wait from the start of the battle would have bitten by now.
  run_for(*b, 50);
  EXPECT_EQ(s1(plant).name, "inactive") << "asleep until its wave group, not at the start";
  b->store->wave_group_number = 1;
  run_for(*b, 1);
  EXPECT_EQ(s1(plant).name, "inactive");
  b->store->wave_group_number = 2;
  ASSERT_TRUE(run_until(*b, 2, [&] { return s1(plant).name == "idle"; }));
  const double woke = b->store->tick_ts - tick();
  // The spot holds a creep from the start: the first bite comes 40 s after waking, not sooner.
  ASSERT_TRUE(run_until(*b, 45, [&] { return s1(plant).name == "attack_up"; }));
  const double bite = b->store->tick_ts - tick();
  EXPECT_GE(bite - woke, 40 - 1e-9);
  EXPECT_LE(bite - woke, 40 + 2 * tick());
  // Those on the spot at the 10th frame of the bite: ground enemies and soldiers alike.
  EntityPtr guard = at("guard", v(600, 380));
  // On the rim of the spot in y: a radius of 55 flattened by 0.7 gives 38.5 px, so y = 418.5. The
  // guard, 40 px to the side, is well inside, and the last creep, 140 px away, is well outside.
  EntityPtr edge = at("creep", v(560, 380 + 0.7 * 55));
  EntityPtr flier = at("flier", v(560, 380));
  EntityPtr inedible = at("inedible", v(560, 380));
  EntityPtr away = at("creep", v(700, 380));
  // These arrive after the bite animation has begun but before its 10th frame, so their deaths
  // show that the victims are gathered at the hit and not when the bite starts.
  for (const EntityPtr& e : {guard, edge, flier, inedible, away}) b->insert(e);
  sound_db.request_queue.clear();
  ASSERT_TRUE(run_until(*b, 1, [&] { return early->health->dead; }));
  EXPECT_NEAR(b->store->tick_ts - bite, 10.0 / 30, 2 * tick());
  EXPECT_TRUE(guard->health->dead);
  EXPECT_TRUE(edge->health->dead);
  for (const EntityPtr& e : {flier, inedible, away}) EXPECT_FALSE(e->health->dead);
  EXPECT_EQ(queued_sounds(), std::vector<std::string>{"SpecialCarnivorePlant"});
  ASSERT_EQ(count_of(*b, "pop_slurp"), 1);
  const EntityPtr pop = first_of(*b, "pop_slurp");
  // Mirrored: on the left; a bite upwards: above, by the pop's own offset too.
  EXPECT_EQ(utils::pos_of(pop), v(500 - 40, 300 + *pop->pop_y_offset + 40));
  // The two creeps, the early one and the one on the rim, make 2; the guard dies as well but is a
  // soldier and adds nothing.
  EXPECT_EQ(achievements.get_count("FEEDMESEYMOUR"), 2) << "its kills of enemies count";
  // Nothing on the spot: it looks again once a second after its cooldown.
  ASSERT_TRUE(run_until(*b, 2, [&] { return s1(plant).name == "idle"; }));
  // Stops 40.5 s after the bite began. The look at 40 s has found the spot empty, so a creep
  // arriving now is met by the next look at 41 s. Had it come before 40 s, the bite would have
  // come at once and the retry would go untested.
  run_for(*b, 40 - (b->store->tick_ts - bite) + 0.5);
  EntityPtr late = at("creep", v(560, 380));
  b->insert(late);
  ASSERT_TRUE(run_until(*b, 2, [&] { return s1(plant).name == "attack_up"; }));
  EXPECT_NEAR(b->store->tick_ts - bite, 41, 2 * tick()) << "the retry a second later";
}

TEST_P(SceneryScripts, APlantBitingDownShowsItsSlurpBelowOnTheSideItFaces) {
  auto b = battle(tick());
  EntityPtr plant = at("carnivorous_plant", v(500, 300));
  plant->get<CarnivorousPlant>()->attack_pos = v(540, 250);
  b->insert(plant);
  b->insert(at("creep", v(540, 250)));
  // The template's own activates_on_wave is kept here, and wave group 1 is enough to wake it.
  b->store->wave_group_number = 1;
  ASSERT_TRUE(run_until(*b, 45, [&] { return count_of(*b, "pop_slurp") > 0; }));
  // The spot's y of 250 is below the plant's 300, which selects the downward bite. This sprite is
  // not mirrored, so the slurp is 40 px to the right instead of to the left.
  EXPECT_EQ(s1(plant).name, "attack_down");
  const EntityPtr pop = first_of(*b, "pop_slurp");
  EXPECT_EQ(utils::pos_of(pop), v(540, 300 + *pop->pop_y_offset - 50));
}

TEST_P(SceneryScripts, ThePredatorsGrantTheirAchievementOnceWhenAllThreeAreFound) {
  const int orders[][3] = {{4, 1, 2}, {2, 4, 1}};
  for (const auto& order : orders) {
    // A fresh slot for each order, since the progress counted below carries over from battle to
    // battle and the second order must start from nothing.
    storage.delete_slot(1);
    storage.create_slot(1);
    storage.set_active_slot(1);
    awards.clear();
    std::vector<double> counts;
    for (int battle_no = 0; battle_no < 3; ++battle_no) {
      auto b = battle(tick());
      EntityPtr hunter = at("decal_predator", v(300, 400));
      // The flag is the achievement's id with the bit of this predator: 1, 2 or 4. The test sets
      // it by hand so that one template can stand for each of the three.
      hunter->click_play->achievement_flag.value =
          zcore::Value::list({"YOUAREONEUGLYMOTHERFUCKER", order[battle_no]});
      b->insert(hunter);
      b->ticks(2);
      EXPECT_EQ(s1(hunter).alpha, 120);
      hunter->ui->clicked = true;
      ASSERT_TRUE(run_until(*b, 3, [&] { return !b->has(hunter); })) << "gone for the battle";
      counts.push_back(achievements.get_count("YOUAREONEUGLYMOTHERFUCKER"));
    }
    // The count is a mask of the bits found so far, not a sum of taps: the first order gives 4, 5,
    // 7 and the second 2, 6, 7. At 7 the three bits are present.
    EXPECT_EQ(counts, (std::vector<double>{double(order[0]), double(order[0] | order[1]), 7}));
    // The list is cleared only between orders, so an award given too early or twice would show
    // here as an extra entry.
    EXPECT_EQ(awards, std::vector<std::string>{"YOUAREONEUGLYMOTHERFUCKER"});
  }
}

TEST_P(SceneryScripts, TheReptileClimbsAwayOnTheFirstTapOnly) {
  auto b = battle(tick());
  EntityPtr reptile = at("decal_stage22_reptile", v(914, 645));
  b->insert(reptile);
  b->ticks(3);
  EXPECT_EQ(s1(reptile).name, "idle");
  reptile->ui->clicked = true;
  ASSERT_TRUE(run_until(*b, 2, [&] { return s1(reptile).name == "climb"; }));
  const double climb = b->store->tick_ts - tick();
  EXPECT_FALSE(reptile->ui->can_click);
  reptile->ui->clicked = true;  // a tap it no longer answers
  ASSERT_TRUE(run_until(*b, 4, [&] { return !awards.empty(); }));
  // The climb is 140 px at 60 px per second, about 2.33 s, counted from the first tap. The second
  // tap must neither delay it nor add another award.
  EXPECT_NEAR(b->store->tick_ts - climb, 140.0 / 60, 2 * tick());
  EXPECT_EQ(utils::pos_of(reptile), v(914, 645 + 140));
  EXPECT_EQ(awards, std::vector<std::string>{"FOUND_ME"});
  b->ticks(1);
  EXPECT_FALSE(b->has(reptile));
}

TEST_P(SceneryScripts, TheGateRunesLightUpOnceAndSettleHalfLit) {
  auto b = battle(tick());
  EntityPtr gate = at("decal_moria_gate", v(902, 192));
  b->insert(gate);
  run_for(*b, 1);
  EXPECT_EQ(s1(gate, 2).alpha, 0);
  gate->ui->clicked = true;
  b->ticks(1);
  const double tapped = b->store->tick_ts;
  EXPECT_FALSE(gate->ui->can_click);
  // Half a tick short of 0.6 s, so that rounding in the summed tick times does not decide whether
  // one more tick is run.
  run_for(*b, 0.6 - tick() / 2);
  // The tolerance is what a steady rise from 0 to 255 in 0.6 s gains in one tick: about 14.2 at
  // 1/30 and 7.1 at 1/60.
  EXPECT_NEAR(s1(gate, 2).alpha, 255, 255 * tick() / 0.6 + 1e-6);
  // Runs only what remains up to 0.9 s after the tap, when the runes have fallen back from full to
  // 150.
  run_for(*b, 0.9 - (b->store->tick_ts - tapped));
  EXPECT_NEAR(s1(gate, 2).alpha, 150, 1e-6);
  gate->ui->clicked = true;  // later taps change nothing
  run_for(*b, 2);
  EXPECT_NEAR(s1(gate, 2).alpha, 150, 1e-6);
  EXPECT_EQ(s1(gate).alpha, 100);
  EXPECT_TRUE(b->has(gate));
}

TEST_P(SceneryScripts, ABatFliesItsPathOnceAPeriodAndHidesBetween) {
  auto b = battle(tick());
  EntityPtr bat = make("decal_bat_flying_1");
  b->insert(bat);
  b->ticks(1);
  EXPECT_TRUE(s1(bat).hidden);
  const std::vector<TweenKey>& keys = bat->tween->props[0].keys;
  // Must stop the test on failure, because the interpolation below indexes the keys and reads one
  // past the current segment.
  ASSERT_EQ(keys.size(), 38u);
  ASSERT_TRUE(run_until(*b, 21, [&] { return !s1(bat).hidden; }));
  const double start = b->store->tick_ts;
  EXPECT_EQ(s1(bat).offset, keys.front().value.point());
  run_for(*b, 0.7);
  const double t = b->store->tick_ts - start;
  // Linear between the points, timed from the start of the flight.
  const size_t i = static_cast<size_t>(std::floor(t / 0.035));
  const double s = (t - keys[i].time) / (keys[i + 1].time - keys[i].time);
  const Point a = keys[i].value.point(), c = keys[i + 1].value.point();
  EXPECT_NEAR(s1(bat).offset.x, a.x + (c.x - a.x) * s, 1e-6);
  EXPECT_NEAR(s1(bat).offset.y, a.y + (c.y - a.y) * s, 1e-6);
  EXPECT_FALSE(s1(bat).hidden);
  ASSERT_TRUE(run_until(*b, 2, [&] { return s1(bat).hidden; }));
  EXPECT_NEAR(b->store->tick_ts - start, 1.33, 2 * tick()) << "38 points of 0.035 s";
  // When it hides, the bat rests on its last point; it does not jump back to the first.
  EXPECT_EQ(s1(bat).offset, keys.back().value.point());
}

}  // namespace
