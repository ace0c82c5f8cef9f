// The teleport along the path and the polymorph, at both tick lengths, on two connected roads:
// path 1 of 60 nodes along y = 100 and path 2 of 40 nodes along y = 300, entered from path 1.
#include <gtest/gtest.h>

#include "all/components/teleport_mod.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts_modifiers.h"
#include "all/utils_unit.h"
#include "tests/all/mod_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::Battle;
using battle_test::first_of;
using mod_test::make;
using mod_test::register_template;
using mod_test::with_flags;

// Loads the roads anew for each test. Nothing in these tests walks along them, so a change of node
// comes from the teleport.
class TeleportTest : public mod_test::ModTest {
 protected:
  // Its road set-up names a connection to a path without nodes.
  test_log::FixtureGap gap_{{"path_db.ERROR"}};
  void SetUp() override {
    ModTest::SetUp();
    path_db.init();
    // The map connects path 1 to path 2, which is what lets an enemy on path 2 be sent back onto
    // path 1.
    battle_test::load_paths(
        {battle_test::straight_path(0, 100, 60), battle_test::straight_path(0, 300, 40)},
        zcore::Value::map({{"1", 2}}));
    register_template("fx_jump", R"({pos = {}, render = {sprites = {{prefix = "creep"}}}})");
    // Alike in all but name, to show that the limit of one teleport holds across templates.
    for (const char* name : {"mod_teleport", "mod_other_teleport"}) {
      register_template(name, R"({modifier = {replaces_lower = false, resets_same = false,
        use_mod_offset = false}, pos = {}, nodeslimit = 10,
        teleport_mod = {max_times_applied = 1, hold_time = 0.1, delay_start = 0.0333,
                        delay_end = 0.3667, fx_start = "fx_jump", fx_end = "fx_jump",
                        nodes_offset = -30},
        main_script = {queue = "scripts.mod_teleport.queue",
                       dequeue = "scripts.mod_teleport.dequeue",
                       insert = "scripts.mod_teleport.insert",
                       update = "scripts.mod_teleport.update",
                       remove = "scripts.mod_teleport.remove"}})");
      // Set in code because the type is a C++ constant, which the template text doesn't spell out.
      entity_db.get_template(name)->modifier->type = MOD_TYPE_TELEPORT;
    }
  }
  EntityPtr walker(Battle& b, int pi, int ni, const std::string& text = "{}") {
    EntityPtr e = unit(b, "creep", text);
    // Path, node and position are set together. Changing nav_path alone would leave the unit
    // standing where it was made.
    e->nav_path->pi = pi;
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(pi, 1, ni);
    return e;
  }
};

TEST_P(TeleportTest, OneTeleportALifeWhateverTheTemplate) {
  test_log::FixtureGap gap({"path_db.ERROR"});
  auto b = battle();
  EntityPtr c = walker(*b, 1, 40);
  b->ticks(1);
  EntityPtr jump = put(*b, "mod_teleport", c);
  b->ticks(1);
  until_gone(*b, jump);
  // The count is kept on the enemy, so it outlives the modifier and is there to refuse the next
  // one.
  EXPECT_EQ(c->enemy->counts["mod_teleport"], 1);
  // Taken before the second put, because its queue script sets the bans to F_ALL at once, without
  // waiting for a tick. The dequeue has to bring back exactly this value.
  const uint32_t bans = c->vis->bans;
  EntityPtr again = put(*b, "mod_other_teleport", c);
  EXPECT_EQ(c->vis->bans, F_ALL) << "marked from the queuing";
  b->ticks(1);
  EXPECT_FALSE(b->has(again));
  EXPECT_EQ(c->vis->bans, bans) << "given back when refused";
  // 40 - 30 = 10 from the first jump. The refused one moved nothing.
  EXPECT_EQ(c->nav_path->ni, 10);
}

TEST_P(TeleportTest, TheNewNodeFollowsTheOffsetBackOntoThePreviousPathAndIsClamped) {
  test_log::FixtureGap gap({"path_db.ERROR"});
  const int end1 = path_db.get_end_node(1);
  struct Case {
    const char* what;
    int pi;
    bool came_from_1;
    int ni;
    int offset;
    bool boss;
    int want_pi, want_ni;
  };
  // Node 20 - 30 = -10 runs off the start of path 2, so the ten nodes left over are counted back
  // from the end of path 1. On path 1 itself, with no earlier path, the same -10 is clamped to
  // nodeslimit, 10, and 20 + 100 = 120 is clamped to 10 before the end. The boss ignores the -30
  // and takes its own 5: 20 + 5 = 25.
  const Case cases[] = {
      {"back onto the path it came from", 2, true, 20, -30, false, 1, end1 - 10},
      {"past the end", 1, false, 20, 100, false, 1, end1 - 10},
      {"before the start", 1, false, 20, -30, false, 1, 10},
      {"a boss by its own offset", 1, false, 20, -30, true, 1, 25},
  };
  for (const Case& k : cases) {
    auto b = battle();
    EntityPtr c = walker(*b, k.pi, k.ni);
    // The way back is read from prev_pis. Without an entry the enemy would be clamped at the start
    // of its present path.
    if (k.came_from_1) c->nav_path->prev_pis = std::vector<int>{1};
    if (k.boss) c->vis->flags |= F_BOSS;
    b->ticks(1);
    EntityPtr jump = put(*b, "mod_teleport", c);
    // Changed on this one modifier before its first tick, so the shared template keeps its -30.
    jump->get<TeleportMod>()->nodes_offset = k.offset;
    jump->get<TeleportMod>()->boss_nodes_offset = 5;
    b->ticks(1);
    until_gone(*b, jump);
    EXPECT_EQ(c->nav_path->pi, k.want_pi) << k.what;
    EXPECT_EQ(c->nav_path->ni, k.want_ni) << k.what;
    // The enemy must also stand at the new node, not just have its number.
    EXPECT_EQ(utils::pos_of(c).x, path_db.node_pos(k.want_pi, 1, k.want_ni).x) << k.what;
  }
}

TEST_P(TeleportTest, WhileAwayTheEnemyIsUntouchableAndComesBackAsItWas) {
  test_log::FixtureGap gap({"path_db.ERROR"});
  // Run with the health bar shown and hidden, because the teleport must restore the earlier state
  // and not simply show the bar.
  for (bool bar_hidden : {false, true}) {
    auto b = battle();
    EntityPtr c = walker(*b, 1, 40);
    EntityPtr blocker = unit(*b, "soldier");
    b->ticks(1);
    c->health_bar->hidden = bar_hidden;
    // Set by hand, so that the test can see the jump let go of the soldier.
    c->enemy->blockers = {blocker->id};
    EntityPtr jump = put(*b, "mod_teleport", c);
    bool was_away = false;
    b->ticks(1);
    while (!jump->pending_removal) {
      // The bans and the damage immunity cover the whole jump, including the delays before and
      // after, while the sprite is hidden only for a part of it.
      EXPECT_EQ(c->vis->bans, F_ALL);
      EXPECT_TRUE(c->health->ignore_damage);
      if (c->render->sprites[0].hidden) {
        was_away = true;
        EXPECT_TRUE(c->health_bar->hidden);
        EXPECT_FALSE(c->ui->can_click);
        EXPECT_TRUE(c->enemy->blockers.empty());
      }
      b->ticks(1);
    }
    // Without this the checks inside the branch could be passed over unnoticed, if the enemy had
    // never been hidden.
    EXPECT_TRUE(was_away);
    // pending_removal only marks the modifier. One more tick carries the removal out.
    b->ticks(1);
    EXPECT_FALSE(b->has(jump));
    EXPECT_EQ(c->health_bar->hidden, bar_hidden);
    EXPECT_TRUE(c->ui->can_click);
    EXPECT_FALSE(c->health->ignore_damage);
    EXPECT_FALSE(c->unit->is_stunned);
    EXPECT_EQ(c->vis->bans, 0u);
  }
}

// The fault mended: a teleport removed from outside while its enemy is away (a tunnel takes
// the enemy) gives back everything the jump held.
TEST_P(TeleportTest, ATeleportRemovedWhileItsEnemyIsAwayGivesItBack) {
  test_log::FixtureGap gap({"path_db.ERROR"});
  auto b = battle();
  EntityPtr c = walker(*b, 1, 40);
  b->ticks(1);
  EntityPtr jump = put(*b, "mod_teleport", c);
  b->ticks(1);
  while (!c->render->sprites[0].hidden) b->ticks(1);
  // Cuts the jump off halfway, so its update script never reaches the part that brings the enemy
  // back. The remove script alone has to undo everything.
  script_utils::remove_modifiers(b->store.get(), c.get());
  b->ticks(1);
  EXPECT_FALSE(b->has(jump));
  EXPECT_FALSE(c->render->sprites[0].hidden);
  // The count must be back at zero as well, or a later hide and show would not balance.
  EXPECT_EQ(c->render->sprites[0].hidden_count, 0);
  EXPECT_FALSE(c->health_bar->hidden);
  EXPECT_TRUE(c->ui->can_click);
  EXPECT_FALSE(c->health->ignore_damage);
  EXPECT_FALSE(c->unit->is_stunned);
  EXPECT_EQ(c->vis->bans, 0u);
}

TEST_P(TeleportTest, APolymorphHandsOverItsShares) {
  test_log::FixtureGap gap({"path_db.ERROR"});
  // The sheep's own 10 hit points and speed of 30 differ from the expected results, so a value
  // that was not handed over would show.
  register_template("sheep", with_flags(R"({pos = {}, nav_path = {}, health = {hp_max = 10},
    enemy = {}, unit = {}, vis = {flags = F_ENEMY}, motion = {max_speed = 30}})"));
  register_template("mod_polymorph", R"({modifier = {}, pos = {},
    polymorph = {custom_entity_names = {default = "sheep"}, transfer_health_factor = 0.5,
                 transfer_speed_factor = 1, transfer_gold_factor = 1},
    main_script = {insert = "scripts.mod_polymorph.insert"}})");
  register_template("mod_slow", R"({modifier = {duration = 9}, pos = {}, slow = {factor = 0.5},
    main_script = {insert = "scripts.mod_slow.insert", remove = "scripts.mod_slow.remove",
                   update = "scripts.mod_track_target.update"}})");
  entity_db.get_template("mod_slow")->modifier->type = MOD_TYPE_SLOW;
  auto b = battle();
  EntityPtr c = walker(*b, 1, 30);
  // Slowed first, to tell the enemy's base speed from its present speed when the sheep takes it
  // over.
  put(*b, "mod_slow", c);
  b->ticks(1);
  c->health->hp = 75;
  ASSERT_EQ(c->motion->max_speed.value(), 50);
  EntityPtr poly = put(*b, "mod_polymorph", c);
  b->ticks(1);
  EXPECT_FALSE(b->has(poly));
  // The gold has moved to the sheep, so the old enemy is worth nothing when it dies a tick later.
  // Otherwise the player would be paid twice.
  EXPECT_EQ(c->enemy->gold, 0) << "its death pays nothing";
  EXPECT_EQ(c->vis->bans, F_ALL);
  b->ticks(1);
  EXPECT_TRUE(c->health->dead);
  EntityPtr sheep = first_of(*b, "sheep");
  ASSERT_TRUE(sheep && b->has(sheep));
  // Half of the maximum of 100.
  EXPECT_EQ(sheep->health->hp_max.value(), 50);
  // 75 * 0.5 = 37.5, cut down to a whole 37.
  EXPECT_EQ(*sheep->health->hp, 37);
  // The sheep gets the speed without the slow, 100 * 1, and not the 50 the enemy was moving at.
  EXPECT_EQ(sheep->motion->max_speed.value(), 100);
  EXPECT_EQ(sheep->enemy->gold, 10);
  // It goes on from the node where the enemy was, not from the start of the path.
  EXPECT_EQ(sheep->nav_path->ni, 30);
}

VH_MOD_TICKS(TeleportTest);

}  // namespace
