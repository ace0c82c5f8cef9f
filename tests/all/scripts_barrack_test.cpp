// The barrack and the mercenary camp on a small store: a barrack of militia (dead bodies lie
// 1 s) with a door that takes 6 frames to open or close, and a camp of two unit kinds, driven
// by the main-script, health and render systems.
#include "all/scripts_barrack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/scripts_enemy.h"
#include "all/scripts_soldier.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/systems.h"
#include "all/utils_blocking.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zframe/animation_db.h"
#include "platform/signal.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::all_of;
using battle_test::animation;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::make;
using battle_test::queued_sounds;
using battle_test::register_template;
using battle_test::Unhook;

// Waits are written in seconds and divided by tick(), so that the same expectations hold at both
// tick lengths. CampTest builds on this setup but does not run the tests declared for this class.
class BarrackTest : public battle_test::RoadTest, public ::testing::WithParamInterface<double> {
 public:
  void SetUp() override {
    RoadTest::SetUp();
    // There is no death animation for the militia, which is why tests that kill soldiers allow for
    // animation_db errors. The six door frames last 0.2 s, the figure used in the door timings
    // below.
    zframe::animation_db.load_table(zcore::Value::map(
        {{"animations", zcore::Value::map({{"militia_idle", animation("militia", 1)},
                                           {"militia_walk", animation("militia", 8)},
                                           {"door_open", animation("door", 6)},
                                           {"door_close", animation("door", 6)}})}}));
    battle_test::placeholder_frames({"militia", "door", "house"}, 8);
    for (const char* id : {"GUITowerOpenDoor", "snd_rally", "snd_merc_a"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
    // hp_max and hp_inc set the numbers of the power test: 50, then 60 at level 1 and 70 at level
    // 2. At a speed of 300 the soldiers reach a rally point near the tower in well under a second.
    register_template("militia", R"({
      pos = v(0, 0), motion = {max_speed = 300}, unit = {}, soldier = {}, nav_rally = {},
      vis = {bans = 8}, idle_flip = {}, regen = {},
      health = {hp_max = 50, armor = 0.2, dead_lifetime = 1, power_name = "tough", hp_inc = 10},
      powers = {tough = {}}, main_script = {},
      render = {sprites = {{prefix = "militia", name = "idle"}}},
      melee = {attacks = {{type = "melee", cooldown = 1, damage_min = 2.2, damage_max = 3.5}}}
    })");
    bind("militia", "scripts.soldier_barrack");
    register_template("barrack", R"({
      pos = v(200, 160), tower = {}, powers = {tough = {}}, main_script = {},
      barrack = {soldier_type = "militia", respawn_offset = v(0, -10), rally_pos = v(200, 100)},
      sound_events = {change_rally_point = "snd_rally"},
      render = {sprites = {{name = "house_0001", animated = false},
                           {name = "house_0001", animated = false},
                           {prefix = "door", name = "close"}}}
    })");
    // The scripts are set on the stored template, so this must come before a test makes its first
    // tower from it.
    EntityPtr t = entity_db.get_template("barrack");
    t->main_script->insert = ScriptInsertFn::find("scripts.tower_barrack.insert");
    t->main_script->update = ScriptUpdateFn::find("scripts.tower_barrack.update");
    // The remove script has the same function type as the insert script, hence the lookup through
    // ScriptInsertFn.
    t->main_script->remove = ScriptInsertFn::find("scripts.tower_barrack.remove");
    ASSERT_TRUE(t->main_script->update && t->main_script->insert && t->main_script->remove);
  }
  void bind(const char* tpl, const std::string& module) {
    EntityPtr t = entity_db.get_template(tpl);
    t->main_script->insert = ScriptInsertFn::find(module + ".insert");
    t->main_script->update = ScriptUpdateFn::find(module + ".update");
    // A failed assertion returns from bind alone and SetUp goes on, but googletest then skips the
    // test body because the failure is fatal.
    ASSERT_TRUE(t->main_script->insert && t->main_script->update) << module;
  }
  double tick() const { return GetParam(); }
  // The index is the soldier's slot: a replacement takes the index of the one it replaces. The
  // reference shows the tower's current list, which changes as the battle ticks, so copy it to
  // keep the old members.
  const std::vector<EntityPtr>& soldiers(const EntityPtr& barrack) const {
    return barrack->barrack->soldiers;
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, BarrackTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(BarrackTest, KeepsThreeSoldiersAndReplacesADeadOneOnlyAfterItsBodyIsGone) {
  test_log::FixtureGap gap({"animation_db.ERROR", "utils.ERROR"});
  Battle b({"main_script", "health", "render"}, tick());
  EntityPtr tower = make("barrack");
  std::vector<EntityPtr> spawned;
  signals::Handle h = signals::register_handler(SGN_TOWER_SPAWN, [&](EntityPtr t, EntityPtr s) {
    EXPECT_EQ(t, tower);
    spawned.push_back(s);
  });
  const Unhook unhook{h};
  std::vector<double> opened, closed;
  b.insert(tower);
  for (int i = 0; i < static_cast<int>(3 / tick()); ++i) {
    // The door is sampled on both sides of each tick, so a change is stamped with the time of the
    // tick that made it.
    const bool was_open = tower->barrack->door_open;
    b.ticks(1);
    if (!was_open && tower->barrack->door_open) opened.push_back(b.store->tick_ts);
    if (was_open && !tower->barrack->door_open) closed.push_back(b.store->tick_ts);
  }
  ASSERT_EQ(spawned.size(), 3u);
  EXPECT_EQ(soldiers(tower), spawned);
  EXPECT_EQ(count_of(b, "militia"), 3);
  // All three soldiers came out through a single opening.
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_EQ(closed.size(), 1u);
  // Open at the end of its animation, closed once more than the hold time had passed and the
  // close animation had played.
  EXPECT_GT(closed[0] - opened[0], tower->barrack->door_hold_time + 0.2 - 1e-9);
  // The hold and the closing animation each round up to whole ticks; three ticks of slack cover
  // that.
  EXPECT_LT(closed[0] - opened[0], tower->barrack->door_hold_time + 0.2 + 3 * tick() + 1e-9);
  for (int i = 0; i < 3; ++i) {
    const EntityPtr& s = spawned[static_cast<size_t>(i)];
    EXPECT_EQ(s->soldier->tower_id, tower->id);
    // Formation positions count from 1 while the soldier list counts from 0.
    const utils::FormationPosition f =
        utils::rally_formation_position(i + 1, *tower->barrack, 3, 0);
    EXPECT_EQ(s->nav_rally->pos, f.pos);
  }

  // The second soldier dies: its slot waits for the body's removal, then the door opens again.
  EntityPtr dead = spawned[1];
  // Only hp is set; the health system turns that into a death, so the body lies its full
  // dead_lifetime before removal.
  dead->health->hp = 0;
  // Emptied so that the sound check at the end sees the second opening alone.
  sound_db.request_queue.clear();
  double removed_at = -1, replaced_at = -1;
  for (int i = 0; i < static_cast<int>(3 / tick()); ++i) {
    b.ticks(1);
    if (removed_at < 0 && !b.has(dead)) removed_at = b.store->tick_ts;
    // The fourth spawn is the replacement, as the first three were counted above.
    if (replaced_at < 0 && spawned.size() == 4) replaced_at = b.store->tick_ts;
  }
  ASSERT_GT(removed_at, 0);
  ASSERT_EQ(spawned.size(), 4u);
  EXPECT_GE(replaced_at, removed_at + 0.2 - 1e-9);  // through the door first
  // The replacement went into slot 1 and was not appended, so the others keep their places in the
  // formation.
  EXPECT_EQ(soldiers(tower)[1], spawned[3]);
  EXPECT_EQ(queued_sounds(), std::vector<std::string>{"GUITowerOpenDoor"});
}

TEST_P(BarrackTest, TwoMissingSoldiersLeaveThroughOneOpening) {
  test_log::ExpectErrors expected({"animation_db.ERROR", "utils.ERROR"}, false);
  Battle b({"main_script", "health", "render"}, tick());
  EntityPtr tower = make("barrack");
  b.insert(tower);
  b.ticks(static_cast<int>(3 / tick()));
  ASSERT_EQ(soldiers(tower).size(), 3u);
  std::vector<EntityPtr> spawned;
  std::vector<double> spawn_ts;
  signals::Handle h = signals::register_handler(SGN_TOWER_SPAWN, [&](EntityPtr, EntityPtr s) {
    spawned.push_back(s);
    spawn_ts.push_back(b.store->tick_ts);
  });
  const Unhook unhook{h};
  // The first and last slots are emptied on the same tick, with a living soldier between them, so
  // both bodies disappear together and the refill has to skip slot 1.
  soldiers(tower)[0]->health->hp = 0;
  soldiers(tower)[2]->health->hp = 0;
  sound_db.request_queue.clear();
  int openings = 0;
  for (int i = 0; i < static_cast<int>(3 / tick()); ++i) {
    const bool was_open = tower->barrack->door_open;
    b.ticks(1);
    if (!was_open && tower->barrack->door_open) ++openings;
  }
  EXPECT_EQ(openings, 1);
  ASSERT_EQ(spawned.size(), 2u);
  // Both leave on one tick; a second soldier waiting for another opening would differ here.
  EXPECT_EQ(spawn_ts[0], spawn_ts[1]);
  // Free slots are filled from the lowest index up, so the first spawn belongs to slot 0 and the
  // second to slot 2.
  EXPECT_EQ(soldiers(tower)[0], spawned[0]);
  EXPECT_EQ(soldiers(tower)[2], spawned[1]);
  EXPECT_EQ(queued_sounds(), std::vector<std::string>{"GUITowerOpenDoor"});
  EXPECT_FALSE(tower->barrack->door_open);
}

TEST_P(BarrackTest, ABlockedBarrackClosesItsDoorAndAnswersRalliesButSpawnsNothing) {
  test_log::FixtureGap gap({"animation_db.ERROR"});
  Battle b({"main_script", "health", "render"}, tick());
  EntityPtr tower = make("barrack");
  b.insert(tower);
  // Blocked while the door is open after the first soldiers left.
  while (!tower->barrack->door_open) b.ticks(1);
  // Blocking at this moment checks that a door already open still goes through its hold and its
  // closing.
  tower->tower->blocked = true;
  b.ticks(static_cast<int>(2 / tick()));
  EXPECT_FALSE(tower->barrack->door_open);
  ASSERT_EQ(count_of(b, "militia"), 3);

  for (const EntityPtr& s : soldiers(tower)) s->health->hp = 0;
  // Three seconds was enough for a replacement in the tests above, body time included, so an empty
  // road here is due to the block.
  b.ticks(static_cast<int>(3 / tick()));
  EXPECT_EQ(count_of(b, "militia"), 0);
  EXPECT_FALSE(tower->barrack->door_open);

  // A rally while every soldier is dead: the signal, no sound.
  int rallies = 0;
  signals::Handle h = signals::register_handler(SGN_RALLY_POINT_CHANGED, [&](EntityPtr t) {
    EXPECT_EQ(t, tower);
    ++rallies;
  });
  const Unhook unhook{h};
  sound_db.request_queue.clear();
  tower->barrack->rally_pos = Point{260, 100};
  // rally_new is the request: the tower's update answers it and clears it, even with nobody alive
  // to move and while blocked.
  tower->barrack->rally_new = true;
  b.ticks(1);
  EXPECT_EQ(rallies, 1);
  EXPECT_FALSE(tower->barrack->rally_new);
  EXPECT_TRUE(queued_sounds().empty());

  // Unblocked: the three come back, heading for the new point.
  tower->tower->blocked = false;
  // One second covers the 0.2 s opening and the spawns, with no body left to wait for.
  b.ticks(static_cast<int>(1 / tick()));
  ASSERT_EQ(count_of(b, "militia"), 3);
  // center is the rally point itself, the same for the whole group, while pos is the soldier's own
  // place in the formation around it.
  EXPECT_EQ(soldiers(tower)[0]->nav_rally->center, (Point{260, 100}));
}

TEST_P(BarrackTest, ARallyWithLivingSoldiersGivesTheRotatedFormationAndTheTowersSound) {
  Battle b({"main_script", "health", "render"}, tick());
  EntityPtr tower = make("barrack", "{barrack = {rally_angle_offset = 0.5}}");
  b.insert(tower);
  b.ticks(static_cast<int>(2 / tick()));
  // The opening of the door has queued its own sound by now; clearing it leaves the rally sound
  // alone to be compared.
  sound_db.request_queue.clear();
  tower->barrack->rally_pos = Point{150, 100};
  tower->barrack->rally_new = true;
  b.ticks(1);
  EXPECT_EQ(queued_sounds(), std::vector<std::string>{"snd_rally"});
  for (int i = 0; i < 3; ++i) {
    const EntityPtr& s = soldiers(tower)[static_cast<size_t>(i)];
    // The new places are handed out on the tick that sees the request, before anyone has walked
    // there. The angle of 0.5 comes from the tower's rally_angle_offset.
    EXPECT_EQ(s->nav_rally->pos,
              utils::rally_formation_position(i + 1, *tower->barrack, 3, 0.5).pos);
  }
  // The rally point moved 50 to the left, which takes about 0.17 s at a speed of 300, so two
  // seconds is ample.
  b.ticks(static_cast<int>(2 / tick()));
  for (int i = 0; i < 3; ++i) {
    const EntityPtr& s = soldiers(tower)[static_cast<size_t>(i)];
    EXPECT_NEAR(utils::pos_of(s).x, s->nav_rally->pos.x, 1e-6);
    // The order flag is down again once the soldier has arrived.
    EXPECT_FALSE(s->nav_rally->new_);
  }
}

TEST_P(BarrackTest, ABoughtPowerLevelReachesLivingSoldiersOnceAndLaterOnesWhole) {
  test_log::FixtureGap gap({"animation_db.ERROR"});
  Battle b({"main_script", "health", "render"}, tick());
  EntityPtr tower = make("barrack");
  b.insert(tower);
  b.ticks(static_cast<int>(2 / tick()));
  ASSERT_EQ(soldiers(tower).size(), 3u);
  for (int level = 1; level <= 2; ++level) {
    (*tower->powers)["tough"].level = level;
    (*tower->powers)["tough"].changed = true;
    // Two ticks leave time for the level to pass from the tower to its soldiers and for the
    // changed flags to fall on both sides.
    b.ticks(2);
    EXPECT_FALSE((*tower->powers)["tough"].changed);
    for (const EntityPtr& s : soldiers(tower)) {
      EXPECT_EQ((*s->powers)["tough"].level, level);
      EXPECT_FALSE((*s->powers)["tough"].changed);
      // The exact value catches a level applied twice: at level 2 the result must be 70, and one
      // repeated step would make it 80.
      EXPECT_EQ(s->health->hp_max.value(), 50 + 10 * level);
    }
  }
  // A replacement applies both levels at its insertion.
  EntityPtr dead = soldiers(tower)[0];
  // The wait below needs both its conditions. The slot first holds the dead soldier, then may hold
  // a new one that is not in the store yet, and the power levels are applied at insertion.
  dead->health->hp = 0;
  while (soldiers(tower)[0] == dead || !b.has(soldiers(tower)[0])) b.ticks(1);
  // 50 + 2 * 10: the newcomer gets both levels although the tower's changed flag fell long ago.
  EXPECT_EQ(soldiers(tower)[0]->health->hp_max.value(), 70);
  EXPECT_EQ((*soldiers(tower)[0]->powers)["tough"].level, 2);

  // Selling kills and removes the soldiers.
  std::vector<EntityPtr> left = soldiers(tower);
  // The list was copied first because the soldiers must still be reachable once the tower has
  // gone.
  simulation.queue_remove_entity(tower);
  b.ticks(1);
  for (const EntityPtr& s : left) {
    EXPECT_TRUE(s->health->dead);
    // They are gone within the same tick, without lying there for the 1 s of dead_lifetime that a
    // death in battle gives them.
    EXPECT_FALSE(b.has(s));
  }
}

// ---- the mercenary camp ---------------------------------------------------------------------

class CampTest : public BarrackTest {
 public:
  // The base setup has to run first: the mercenary uses its militia animations, its placeholder
  // frames and its registered sounds.
  void SetUp() override {
    BarrackTest::SetUp();
    // The price of 50 drives the gold sums below. The unit brings its own rally sound, because the
    // camp template has none.
    register_template("merc_a", R"({
      pos = v(0, 0), motion = {max_speed = 300}, unit = {price = 50}, soldier = {},
      nav_rally = {}, vis = {}, idle_flip = {}, regen = {}, health = {hp_max = 80},
      main_script = {}, sound_events = {change_rally_point = "snd_merc_a"},
      render = {sprites = {{prefix = "militia", name = "idle"}}}
    })");
    bind("merc_a", "scripts.soldier_barrack");
    // No soldier_type is given: the camp spawns nothing by itself and takes the kind of unit from
    // each purchase. Its door is the second sprite, where the barrack's is the third.
    register_template("camp", R"({
      pos = v(200, 160), tower = {}, main_script = {},
      barrack = {max_soldiers = 3, respawn_offset = v(0, -10), rally_pos = v(200, 100)},
      render = {sprites = {{name = "house_0001", animated = false},
                           {prefix = "door", name = "close"}}}
    })");
    EntityPtr t = entity_db.get_template("camp");
    t->main_script->update = ScriptUpdateFn::find("scripts.tower_barrack_mercenaries.update");
  }
  // unit_bought is a request that the camp's update picks up on a later tick and clears, whether
  // or not the purchase succeeds. Half a second leaves time for the door to open, 0.2 s, and the
  // unit to come out.
  void buy(Battle& b, const EntityPtr& camp) {
    camp->barrack->unit_bought = "merc_a";
    b.ticks(static_cast<int>(0.5 / tick()));
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, CampTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(CampTest, BuysThroughTheGoldAndDropsWhatTheGoldOrTheRoomNoLongerAllows) {
  Battle b({"main_script", "health", "render"}, tick());
  b.store->player_gold = 120;
  EntityPtr camp = make("camp");
  b.insert(camp);
  b.ticks(1);
  int spawns = 0;
  signals::Handle h =
      signals::register_handler(SGN_TOWER_SPAWN, [&](EntityPtr, EntityPtr) { ++spawns; });
  const Unhook unhook{h};
  buy(b, camp);
  buy(b, camp);
  // 120 - 50 - 50 = 20, too little for a third unit.
  EXPECT_EQ(b.store->player_gold, 20);
  EXPECT_EQ(spawns, 2);
  {
    // Gold spent between the tap and the tick.
    LogCapture log(systems_log());
    buy(b, camp);
    EXPECT_EQ(b.store->player_gold, 20);
    EXPECT_EQ(spawns, 2);
    // The refused request is dropped and not kept, so the unit doesn't appear later when gold
    // comes in.
    EXPECT_FALSE(camp->barrack->unit_bought);
    EXPECT_TRUE(log.has("merc_a not bought")) << log.lines.size();
  }
  // Now gold is plentiful, so the next refusal can only come from max_soldiers. The third unit
  // brings the gold to 450.
  b.store->player_gold = 500;
  buy(b, camp);
  ASSERT_EQ(camp->barrack->soldiers.size(), 3u);
  {
    // A full camp is reported by the script's own logger, whereas missing gold was reported by the
    // systems' logger.
    LogCapture log(scripts::enemy_scripts_logger());
    buy(b, camp);
    // Still 450: the room is checked without taking the price of the refused unit.
    EXPECT_EQ(b.store->player_gold, 450);
    EXPECT_EQ(camp->barrack->soldiers.size(), 3u);
    EXPECT_FALSE(camp->barrack->unit_bought);
    EXPECT_TRUE(log.has("not bought"));
  }
  EXPECT_EQ(count_of(b, "merc_a"), 3);
}

TEST_P(CampTest, LosingTheSecondOfThreeGivesTheOthersATwoUnitFormationWithoutAnOrder) {
  // The death animation the fixture's table lacks is said once, by whichever test comes first.
  test_log::FixtureGap gap({"animation_db.ERROR", "utils.ERROR"});
  Battle b({"main_script", "health", "render"}, tick());
  b.store->player_gold = 1000;
  EntityPtr camp = make("camp");
  b.insert(camp);
  b.ticks(1);
  for (int i = 0; i < 3; ++i) buy(b, camp);
  b.ticks(static_cast<int>(1 / tick()));
  ASSERT_EQ(camp->barrack->soldiers.size(), 3u);
  // Both pointers are copied now because the list shrinks when the body goes, and the third
  // soldier then moves to index 1.
  const EntityPtr first = camp->barrack->soldiers[0], third = camp->barrack->soldiers[2];
  camp->barrack->soldiers[1]->health->hp = 0;
  // Its body lies 2 s.
  b.ticks(static_cast<int>(2.5 / tick()));
  // A camp closes the gap in its list, unlike the barrack, which holds the slot for a replacement.
  ASSERT_EQ(camp->barrack->soldiers, (std::vector<EntityPtr>{first, third}));
  EXPECT_EQ(first->nav_rally->pos, utils::rally_formation_position(1, *camp->barrack, 2).pos);
  // The former third unit now has place 2 of 2.
  EXPECT_EQ(third->nav_rally->pos, utils::rally_formation_position(2, *camp->barrack, 2).pos);
  // The new places are stored without raising new_, so they count as no fresh order to march.
  EXPECT_FALSE(first->nav_rally->new_);
  EXPECT_FALSE(third->nav_rally->new_);

  // A rally plays a unit's own sound.
  sound_db.request_queue.clear();
  camp->barrack->rally_new = true;
  b.ticks(1);
  // Two units are alive, yet the sound is queued once for the whole group.
  EXPECT_EQ(queued_sounds(), std::vector<std::string>{"snd_merc_a"});
}

}  // namespace
