// The last stage's side of the finale, against set pieces the test answers for: where the set
// stands, the order and timing of the stage's requests, the boss made at a copy of the home, the
// towers blocked as its final death begins and the outcome once it is dead; and a set piece
// that leaves early ends the wait without hanging the stage.
#include "vh2/stages/final_battle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/stage.h"
#include "all/store.h"
#include "tests/all/battle_test_support.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/stages/stage_module.h"

namespace {

using battle_test::Battle;

// Shared by the paths and the expected node numbers, so the two move together: the home at NODES -
// 1 is node 59.
constexpr int NODES = 60;

// The set pieces and the boss are registered with a position and no script. They never answer the
// stage by themselves; the tests play their part by setting phases, which leaves the stage's own
// order and timing as the thing measured.
class FinalBattle : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    vh2_templates::register_boss_components(entity_db);
    // Nine paths, because the tests place the home on path 9.
    std::vector<zcore::Value> paths;
    for (int p = 1; p <= 9; ++p) paths.push_back(battle_test::straight_path(0, 60 * p, NODES, 5));
    battle_test::load_paths(paths);
    for (const char* name : {"umbra_crystals", "umbra_guy_force_field", "umbra_guy", "eb_umbra"})
      battle_test::register_template(name, "{pos = v(0, 0)}");
    battle_test::register_template("test_tower", "{pos = v(0, 0), tower = {}, ui = {}}");
    battle_test::register_template("test_holder",
                                   "{pos = v(0, 0), tower = {}, tower_holder = {}, ui = {}}");
  }
  // Gives an empty string for a null entity, a missing SetPiece or a phase that is not text, so
  // the drivers can poll from the first tick without checking.
  static std::string phase(const EntityPtr& e) {
    const SetPiece* s = e ? e->get<SetPiece>() : nullptr;
    return s && s->phase.is_string() ? s->phase.as_string() : "";
  }
  // Searches by template name because the finale hands the boss over at its end, while the drivers
  // must answer it long before. Null means it is not in the store yet.
  static EntityPtr boss_in(const Battle& b) {
    for (const auto& [id, e] : b.store->entities)
      if (e->template_name == "eb_umbra") return e;
    return nullptr;
  }
};

TEST_F(FinalBattle, TheSetStandsAroundTheHomeAndTheVillainIsTheStagesGuy) {
  Battle b({});
  b.store->level = std::make_shared<Stage>();
  const BossNode home = final_battle::home_of(9);
  EXPECT_EQ(home.pi, 9);
  EXPECT_EQ(home.ni, NODES - 1);
  final_battle::reserve_pieces_paths({5, 9});
  // The reserved stretch of path 9 begins at node 60 - 30 = 30, and node 29 stays open. Path 5 is
  // closed under NF_NO_EXIT from node 1, while path 4, which is not in the list, keeps even its
  // last node.
  EXPECT_FALSE(path_db.is_node_valid(9, NODES - 30));
  EXPECT_TRUE(path_db.is_node_valid(9, NODES - 31));
  EXPECT_FALSE(path_db.is_node_valid(5, 1, NF_NO_EXIT));
  EXPECT_TRUE(path_db.is_node_valid(4, NODES, NF_NO_EXIT));

  final_battle::Finale f = final_battle::insert_set(b.store.get(), home);
  // The pieces enter the store with a tick, so has() below would fail without it.
  b.ticks(1);
  const zcore::Point at = path_db.node_pos(9, 1, home.ni);
  struct Case {
    const char* name;
    EntityPtr e;
    zcore::Point offset;
  } cases[] = {{"crystals", f.crystals, {0, 45}},
               {"force field", f.guy_force_field, {-2, -47}},
               {"villain", f.guy, {-3, -75}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.e && b.has(c.e));
    EXPECT_DOUBLE_EQ(c.e->pos->x, at.x + c.offset.x);
    EXPECT_DOUBLE_EQ(c.e->pos->y, at.y + c.offset.y);
  }
  EXPECT_EQ(b.store->level->guy, f.guy);
}

TEST_F(FinalBattle, TheIntroIsAskedAfterTwoSecondsAndEndsWithTheFirstGroupAndTheAnswer) {
  Battle b({});
  b.store->level = std::make_shared<Stage>();
  final_battle::Finale f = final_battle::insert_set(b.store.get(), final_battle::home_of(9));
  b.ticks(1);
  zcore::Co<void> intro = final_battle::y_intro(b.store.get(), f);
  std::optional<double> asked;
  battle_test::drive(b, intro, 600, [&](int) {
    // Keeps the first moment of the request; the answer set below overwrites the phase, so it
    // could not be read off later.
    if (!asked && phase(f.guy) == "intro") asked = b.store->tick_ts;
    // The villain answers at once; the stage still waits for the first group, sent at 5 s.
    if (asked) stage_module::set_phase(f.guy, "intro-finished");
    if (b.store->tick_ts >= 5) b.store->wave_group_number = 1;
  });
  ASSERT_TRUE(asked);
  EXPECT_NEAR(*asked, 2, 2.5 / 30);
  EXPECT_TRUE(intro.done());
  // The villain has answered since about 2 s, so an end at 5 s shows that the intro was held back
  // by the wave group alone.
  EXPECT_NEAR(b.store->tick_ts, 5, 1.5 / 30);
}

// The driver answers for villain and boss with deliberate delays, and the checks measure the stage
// against those answers. The expected run is: death asked at 3 s, answered at about 4, crystals
// cracking at once, force field gone at about 8.1 and the boss made at about 8.4.
TEST_F(FinalBattle, TheFinaleRunsFromTheVillainsDeathToTheBossesEnd) {
  Battle b({});
  b.store->level = std::make_shared<Stage>();
  // Set before the start, so the wait for the waves ends at once and the 3 s until the death
  // request count from the beginning.
  b.store->waves_finished = true;
  const BossNode home = final_battle::home_of(9);
  final_battle::Finale f = final_battle::insert_set(b.store.get(), home);
  EntityPtr tower = battle_test::make("test_tower");
  b.insert(tower);
  b.ticks(1);
  const BattleOutcome end{Screen::vh2_end, std::nullopt};
  zcore::Co<EntityPtr> finale = final_battle::y_finale(b.store.get(), f, {std::nullopt, end});
  std::optional<double> death, started, crack, field_gone, boss_made, blocked;
  EntityPtr felled;  // the build site of a tower a ray fells after the death began
  bool felled_in = false;
  battle_test::drive(b, finale, 1200, [&](int) {
    const double now = b.store->tick_ts;
    if (!death && phase(f.guy) == "death") death = now;
    // Answering a second late shows that the stage waits for the villain: the crack must follow
    // the answer, not the request.
    if (death && !started && now >= *death + 1) {
      stage_module::set_phase(f.guy, "death-started");
      started = now;
    }
    if (!crack && phase(f.crystals) == "crack") crack = now;
    if (!field_gone && !b.has(f.guy_force_field)) field_gone = now;
    EntityPtr boss = boss_in(b);
    if (!boss) return;
    // The chain takes one branch a turn, so the finale gets to run between the boss's answers.
    // Merging steps would skip phases that the stage waits for.
    if (!boss_made) {
      boss_made = now;
      stage_module::set_phase(boss, "loop");
    } else if (phase(boss) == "loop" && now >= *boss_made + 1) {
      stage_module::set_phase(boss, "death-animation");
    } else if (phase(boss) == "death-animation" && !blocked) {
      blocked = now;
      felled = battle_test::make("test_holder");
      b.insert(felled);
    } else if (phase(boss) == "death-animation" && !felled_in) {
      // A tick inserts it; the finale's next turn finds it.
      felled_in = b.has(felled);
    } else if (phase(boss) == "death-animation") {
      EXPECT_TRUE(tower->tower->blocked);
      EXPECT_TRUE(felled->tower->blocked) << "the site a late ray leaves takes no build";
      EXPECT_FALSE(felled->ui->can_click);
      // The outcome must still be open here; setting it before the boss is dead would end the
      // battle during its death animation.
      EXPECT_FALSE(b.store->custom_game_outcome);
      stage_module::set_phase(boss, "dead");
    }
  });
  ASSERT_TRUE(finale.done());
  // Guards the dereferences below and shows that the driver reached the blocking step.
  ASSERT_TRUE(death && started && crack && field_gone && boss_made && blocked);
  EXPECT_NEAR(*death, 3, 2.5 / 30);
  EXPECT_NEAR(*crack, *started, 1.5 / 30);
  EXPECT_NEAR(*field_gone, *started + 4.1, 1.5 / 30);
  EXPECT_NEAR(*boss_made, *field_gone + 0.3, 1.5 / 30);
  EntityPtr boss = finale.result().value_or(nullptr);
  ASSERT_TRUE(boss);
  const UmbraBoss* ub = boss->get<UmbraBoss>();
  ASSERT_TRUE(ub && ub->home_node);
  // The boss carries the home's path and node by value, and both must match the node the set was
  // built around.
  EXPECT_EQ(ub->home_node->pi, home.pi);
  EXPECT_EQ(ub->home_node->ni, home.ni);
  EXPECT_TRUE(tower->tower->blocked);
  ASSERT_TRUE(b.store->custom_game_outcome);
  EXPECT_EQ(*b.store->custom_game_outcome, end);
}

// A boss gone before "dead" would leave the campaign unwinnable: it is taken as dead, at the
// phase it never reached, with one error.
TEST_F(FinalBattle, ABossThatLeavesEarlyIsTakenAsDead) {
  const BattleOutcome end{Screen::vh2_end, std::nullopt};
  // The boss leaves before loop, before death-animation or before dead, so each of the finale's
  // three waits is cut short once.
  const std::vector<std::vector<std::string>> answers = {{}, {"loop"}, {"loop", "death-animation"}};
  for (const std::vector<std::string>& said : answers) {
    SCOPED_TRACE("left after " + std::to_string(said.size()) + " answers");
    Battle b({});
    b.store->level = std::make_shared<Stage>();
    b.store->waves_finished = true;
    final_battle::Finale f = final_battle::insert_set(b.store.get(), final_battle::home_of(9));
    EntityPtr tower = battle_test::make("test_tower");
    b.insert(tower);
    b.ticks(1);
    // Two loggers are watched: the wait reports the phase that never came, the finale reports its
    // decision to treat the boss as dead.
    LogCapture logs(stage_module::logger("stage_module"));
    LogCapture own(stage_module::logger("final_battle"));
    zcore::Co<EntityPtr> finale = final_battle::y_finale(b.store.get(), f, {std::nullopt, end});
    size_t given = 0;
    battle_test::drive(b, finale, 1200, [&](int) {
      if (phase(f.guy) == "death") stage_module::set_phase(f.guy, "death-started");
      EntityPtr boss = boss_in(b);
      if (!boss) return;
      // One answer a tick, then the boss goes.
      if (given < said.size()) {
        stage_module::set_phase(boss, said[given++]);
      } else {
        // Repeated on each turn until the boss is out of the store, since boss_in finds it until
        // then.
        script_utils::queue_remove(b.store.get(), boss);
      }
    });
    ASSERT_TRUE(finale.done());
    // The boss is still returned although it has left the store, so callers get an entity on this
    // path too.
    EXPECT_TRUE(finale.result().value_or(nullptr));
    EXPECT_TRUE(tower->tower->blocked);
    ASSERT_TRUE(b.store->custom_game_outcome);
    EXPECT_EQ(*b.store->custom_game_outcome, end);
    // One error whatever the number of waits left. With no answers given three phases are still to
    // come, and the later waits must not report again.
    EXPECT_EQ(logs.count("before its phase", "ERROR"), 1u);
    EXPECT_EQ(own.count("taken as dead", "ERROR"), 1u);
  }
}

}  // namespace
