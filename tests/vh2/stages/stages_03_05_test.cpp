// The oasis (stage 03) and the coast (stage 05) as the battle screen starts and restarts them,
// with the game's own templates and stage files, at both tick lengths: their rules by mode, the
// ready barracks of iron, the set pieces where the stages put them, the ship's roads, the
// grove scene and its timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/grid_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/tower_menus.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/scenery/scripts_tusken.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

// Starts a stage through the fixture, steps it tick by tick, and compares the resulting entities
// and the shared tables (paths, grid, menus, sounds, upgrades) with values taken from the stage
// design. Tests act on a running battle by writing store fields such as the wave group number,
// then let ticks carry the change through the stage's script. Because the tables are global, a
// test that loops over stages or modes tears the battle down by hand before the next start. Times
// are given in seconds and divided by TICK_LENGTH, so the same expectations hold at both tick
// lengths.
class OasisAndCoast : public stage_tests::DesertStages {
 protected:
  Point at(const EntityPtr& e) const { return Point{e->pos->x, e->pos->y}; }
  // The sounds of that id queued since the queue was last emptied.
  int queued(const std::string& id) const {
    // Counts what is still in the queue, so a caller that polls each tick must empty the queue
    // after reading or it counts one request again.
    return static_cast<int>(std::count_if(sound_db.request_queue.begin(),
                                          sound_db.request_queue.end(),
                                          [&](const auto& r) { return r.id == id; }));
  }
  // The item of the entity's ring with that action (and argument), or null.
  const tower_menus::Item* item(const EntityPtr& e, tower_menus::Action action,
                                const std::string& arg = "") const {
    // The entity must carry a tower, which is read unchecked; a tower without a level is looked up
    // as level 1.
    const int level = e->tower->level.value_or(1);
    const tower_menus::Entry* entry =
        tower_menus::current().find(e->tower->type.value_or(""), level);
    if (!entry) return nullptr;
    for (const tower_menus::Item& i : *entry) {
      // Without an argument the first item with the action matches, which is enough for a sale; an
      // upgrade passes the target template to pick one among several. The result points into the
      // menu entry itself.
      if (i.action == action && (arg.empty() || i.arg == arg)) return &i;
    }
    return nullptr;
  }
};

TEST_P(OasisAndCoast, EachModeSetsItsRules) {
  struct Case {
    const char* stage;
    int mode;
    int cap;
    bool hero_locked;
    // Tells a list that is given but empty from no list at all: stage 05 gives an empty one, stage
    // 03 gives none.
    bool powers_set;         // locked_powers given (05: an empty list)
    const char* locked;      // one of the locked towers
    const char* not_locked;  // one tower left free
  } cases[] = {
      {"level03", GAME_MODE_CAMPAIGN, 5, false, false, "tower_dwaarp", "tower_build_engineer"},
      {"level03", GAME_MODE_HEROIC, 2, true, false, "tower_necromancer", "tower_build_engineer"},
      {"level03", GAME_MODE_IRON, 2, true, false, "tower_build_engineer", "tower_dwaarp"},
      {"level05", GAME_MODE_CAMPAIGN, 5, false, true, "tower_mech", "tower_dwaarp"},
      {"level05", GAME_MODE_HEROIC, 2, false, true, "tower_templar", "tower_crossbow"},
      {"level05", GAME_MODE_IRON, 2, false, true, "tower_build_barrack", "tower_build_archer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stage) + " mode " + std::to_string(c.mode));
    Store& s = start(c.stage, c.mode);
    const Stage& st = *s.level;
    // The cap is read twice, from the upgrades in force and from the stage record, so a cap that
    // the stage states but that never reaches the upgrades is noticed.
    EXPECT_EQ(upgrades.max_level(), c.cap);
    EXPECT_EQ(st.max_upgrade_level, c.cap);
    EXPECT_EQ(st.locked_hero.value_or(false), c.hero_locked);
    EXPECT_EQ(st.locked_powers.has_value(), c.powers_set);
    if (st.locked_powers) {
      EXPECT_TRUE(st.locked_powers->empty());
    }
    ASSERT_TRUE(st.locked_towers);
    const auto& l = *st.locked_towers;
    EXPECT_NE(std::find(l.begin(), l.end(), c.locked), l.end());
    EXPECT_EQ(std::find(l.begin(), l.end(), c.not_locked), l.end());
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_DESERT);
    // Ends this battle before the next case starts one; the framework calls it once more after the
    // last case, so it has to bear a repeated call.
    TearDown();
  }
}

TEST_P(OasisAndCoast, Stage03GridKeepsOnlyTheLaneBeyondTheExit) {
  start("level03", GAME_MODE_CAMPAIGN);
  // The columns below are counted for this grid offset; with another one the cell checks would
  // mean nothing, so the test stops here.
  ASSERT_EQ(grid_db.ox, -192);
  for (int row = 1; row <= 48; ++row) {
    SCOPED_TRACE(row);
    // Column 1 keeps 257 even in rows 18 to 25, so the lane ends one column short of the grid's
    // edge.
    EXPECT_EQ(grid_db.get_cell(1, row), 257);
    for (int col = 2; col <= 9; ++col) {
      // Rows 18 to 25 are the lane, eight rows with both ends included: row 17 wants 257, row 18
      // wants 1, row 25 wants 1, row 26 wants 257 again.
      const int want = row >= 18 && row <= 25 ? 1 : 257;
      EXPECT_EQ(grid_db.get_cell(col, row), want);
    }
  }
}

TEST_P(OasisAndCoast, Stage03IronBarracksAreOrdinaryTowersWithoutSpentGold) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Store& s = start("level03", GAME_MODE_IRON);
  ticks(2);
  std::map<std::string, EntityPtr> h = by_holder();
  // Checked before the lookups because h[id] on a map adds an entry for an unknown id instead of
  // failing.
  ASSERT_EQ(h.size(), 14u);
  for (const auto& [id, tpl] : std::map<std::string, std::string>{
           {"07", "tower_barrack_1"}, {"09", "tower_barrack_1"}, {"14", "tower_barrack_2"}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(h[id]->template_name, tpl);
    EXPECT_EQ(h[id]->tower->spent, 0);
    ASSERT_TRUE(h[id]->barrack);
    // Soldiers go to the holder's rally point (holder "07" stored at y 446, raised by 4).
    if (id == "07") {
      EXPECT_EQ(h[id]->barrack->rally_pos, (Point{438, 450}));
    }
  }
  EXPECT_EQ(h["08"]->template_name, "tower_holder");
  // Enough gold that neither upgrade is refused for its price.
  s.player_gold = 5000;
  // Upgraded like any barracks: "07" to level 2, "14" to level 3.
  const tower_menus::Item* up07 = item(h["07"], tower_menus::Action::upgrade, "tower_barrack_2");
  const tower_menus::Item* up14 = item(h["14"], tower_menus::Action::upgrade, "tower_barrack_3");
  ASSERT_TRUE(up07 && up14);
  EXPECT_TRUE(tower_menus::confirm(*up07, h["07"], s))
      << tower_menus::disabled_reason(*up07, *h["07"], s).value_or("");
  EXPECT_TRUE(tower_menus::confirm(*up14, h["14"], s))
      << tower_menus::disabled_reason(*up14, *h["14"], s).value_or("");
  // A sale pays nothing: nothing was spent on it.
  const tower_menus::Item* sale = item(h["09"], tower_menus::Action::sell);
  ASSERT_TRUE(sale);
  EXPECT_TRUE(tower_menus::confirm(*sale, h["09"], s));
  // Taken after the three confirmations and before the ticks, so the final sum expects the
  // upgrades to be charged while the ticks run. If they cost 100 and 150, 5000 must end at 4750;
  // any payment for the sale would show as a surplus.
  const int gold_before = s.player_gold;
  // Three seconds of battle, about 90 ticks at 1/30 and 180 at 1/60, for the upgrades and the sale
  // to be carried out.
  ticks(static_cast<int>(std::ceil(3 / TICK_LENGTH)));
  // Looked up afresh by holder id, since the entities in h are those from before the change.
  std::map<std::string, EntityPtr> after = by_holder();
  EXPECT_EQ(after["07"]->template_name, "tower_barrack_2");
  EXPECT_EQ(after["14"]->template_name, "tower_barrack_3");
  EXPECT_EQ(after["09"]->template_name, "tower_holder");
  EXPECT_EQ(after["09"]->ui->nav_mesh_id, zcore::Value("09"));
  EXPECT_EQ(s.player_gold, gold_before - static_cast<int>(after["07"]->tower->spent) -
                               static_cast<int>(after["14"]->tower->spent));
}

TEST_P(OasisAndCoast, Stage03SetPiecesStandWhereTheStagePutsThem) {
  Store& s = start("level03", GAME_MODE_CAMPAIGN);
  ticks(1);
  // Asserted before front() is called, which is undefined on an empty vector.
  ASSERT_EQ(of("decal_tusken").size(), 1u);
  const EntityPtr tusken = of("decal_tusken").front();
  EXPECT_EQ(at(tusken), (Point{193, 570}));
  ASSERT_TRUE(tusken->get<SniperShot>());
  EXPECT_EQ(tusken->get<SniperShot>()->target_center, (Point{565, 280}));
  ASSERT_EQ(of("decal_frog").size(), 1u);
  EXPECT_EQ(at(of("decal_frog").front()), (Point{872, 558}));
  int stones = 0, sparks = 0;
  for (const auto& [id, e] : s.entities) {
    const Sprite* sp = e->render ? utils::first_sprite(e.get()) : nullptr;
    // Stones and sparks share the plain "decal" template, so only the sprite's name tells them
    // apart.
    if (!sp || e->template_name != "decal") continue;
    if (sp->name.str() == "Stage2_FrogStone") {
      ++stones;
      EXPECT_EQ(at(e), (Point{872, 558}));
      EXPECT_EQ(sp->draw_order, 2);
    }
    if (sp->name.str() == "decal_water_sparks_idle") {
      ++sparks;
      EXPECT_EQ(sp->z, Z_DECALS);
      // The start time is bounded, not fixed: a value from 0 to 1 is accepted.
      EXPECT_GE(sp->ts, 0);
      EXPECT_LE(sp->ts, 1);
    }
  }
  EXPECT_EQ(stones, 1);
  EXPECT_EQ(sparks, 3);
  EXPECT_EQ(of("decal_bantha").size(), 2u);
  EXPECT_EQ(of("decal_snake").size(), 1u);
}

TEST_P(OasisAndCoast, ARestartLoadsEachStageAfreshWithNothingDoubled) {
  for (const char* stage : {"level03", "level05"}) {
    SCOPED_TRACE(stage);
    Store& s = start(stage, GAME_MODE_CAMPAIGN);
    ticks(2);
    // The baseline is taken two ticks after the start and compared two ticks after the restart, so
    // both counts come from the same moment of the battle.
    const size_t entities = s.entities.size();
    const size_t palms = of("decal_palm_tree").size();
    game_->restart();
    ticks(2);
    EXPECT_EQ(s.entities.size(), entities);
    EXPECT_EQ(of("decal_palm_tree").size(), palms);
    EXPECT_EQ(of("decal_ship_door").size(), std::string(stage) == "level05" ? 1u : 0u);
    TearDown();
  }
}

TEST_P(OasisAndCoast, Stage05ShipRoadsOpenPartlyOnTheTickTheDoorOpens) {
  Store& s = start("level05", GAME_MODE_HEROIC);
  ticks(2);
  for (int pi : {1, 2}) {
    // Validity is asked per use, so the closed stretch is tried at both ends, nodes 1 and 20,
    // under each of the three flags.
    for (uint32_t flags : {NF_ALL, NF_RALLY, NF_POWER_1}) {
      EXPECT_FALSE(path_db.is_node_valid(pi, 20, flags));
      EXPECT_FALSE(path_db.is_node_valid(pi, 1, flags));
    }
    EXPECT_TRUE(path_db.is_node_valid(pi, 21));
  }
  ASSERT_EQ(of("decal_ship_door").size(), 1u);
  const EntityPtr door = of("decal_ship_door").front();
  EXPECT_EQ(utils::first_sprite(door.get())->name.str(), "closed");
  // Stands in for the first wave group being sent; the stage's script reacts to this number.
  s.wave_group_number = 1;
  ticks(1);
  // The stage saw the group on this tick: the door opens and so do nodes 11 to 20, together.
  EXPECT_EQ(utils::first_sprite(door.get())->name.str(), "open");
  for (int pi : {1, 2}) {
    EXPECT_TRUE(path_db.is_node_valid(pi, 11));
    EXPECT_TRUE(path_db.is_node_valid(pi, 20));
    // The opening is partial: nodes 1 to 10 stay closed, so 10 and 11 are the two sides of the new
    // border.
    EXPECT_FALSE(path_db.is_node_valid(pi, 10));
    EXPECT_FALSE(path_db.is_node_valid(pi, 1, NF_RALLY));
  }
  // Heroic has no grove: the road through it is open from the start.
  EXPECT_TRUE(path_db.is_path_active(3));
  EXPECT_TRUE(of("decal_palm_tree").empty());
  EXPECT_TRUE(of("decal_palm_land").empty());
}

TEST_P(OasisAndCoast, Stage05HoldersByModeAndTheSetPieces) {
  for (int mode : {GAME_MODE_CAMPAIGN, GAME_MODE_IRON}) {
    SCOPED_TRACE(mode);
    Store& s = start("level05", mode);
    ticks(2);
    std::map<std::string, EntityPtr> h = by_holder();
    ASSERT_EQ(h.size(), 18u);
    const std::vector<std::string> pirates =
        mode == GAME_MODE_IRON ? std::vector<std::string>{"10", "13", "17", "4", "9"}
                               : std::vector<std::string>{"13"};
    for (const auto& [id, e] : h) {
      SCOPED_TRACE(id);
      const bool pirate = std::find(pirates.begin(), pirates.end(), id) != pirates.end();
      // Holder "18" is the camp in both modes and is tested first; the pirate list decides the
      // rest, five holders in iron and only "13" in campaign.
      const std::string want = id == "18" ? "tower_pirate_camp"
                               : pirate   ? "tower_barrack_pirates_w_flamer"
                                          : "tower_holder";
      EXPECT_EQ(e->template_name, want);
    }
    ASSERT_EQ(of("pirate_cannons").size(), 1u);
    EXPECT_EQ(at(of("pirate_cannons").front()), (Point{545, 721}));
    ASSERT_EQ(of("decal_mermaid").size(), 1u);
    EXPECT_EQ(at(of("decal_mermaid").front()), (Point{45, 516}));
    ASSERT_EQ(of("decal_flying_parrot").size(), 3u);
    const EntityPtr parrot = of("decal_flying_parrot").front();
    EXPECT_EQ(at(parrot), (Point{948 + REF_OX, 190}));
    EXPECT_EQ(parrot->delayed_play->min_delay, 10);
    EXPECT_EQ(parrot->delayed_play->max_delay, 30);
    // The hero of every mode starts at the first exit by id.
    ASSERT_EQ(s.level->locations.exits.size(), 2u);
    EXPECT_EQ(s.level->locations.exits.front().id, "entrance_1");
    TearDown();
  }
}

// The grove scene of the campaign: from the call of group 8 to the executioner on the road.
TEST_P(OasisAndCoast, Stage05GroveFallsGroupByGroupAndTheExecutionerTakesTheRoad) {
  Store& s = start("level05", GAME_MODE_CAMPAIGN);
  ticks(2);
  // Sixteen trees make up the five groups felled below, 6 + 4 + 3 + 2 + 1, with one cover for each
  // group.
  ASSERT_EQ(of("decal_palm_tree").size(), 16u);
  ASSERT_EQ(of("decal_palm_land").size(), 5u);
  EXPECT_FALSE(path_db.is_path_active(3));
  EXPECT_TRUE(path_db.get_valid_nodes(3).empty());
  // The covers lie from layer 1197 down.
  std::vector<EntityPtr> covers = of("decal_palm_land");
  for (size_t k = 0; k < covers.size(); ++k) {
    const Sprite* sp = utils::first_sprite(covers[k].get());
    // Name and layer run in step: k = 0 is Stage05_0003 three layers below Z_BACKGROUND_COVERS, k
    // = 4 is Stage05_0007 seven below. This relies on the covers being listed in that order.
    EXPECT_EQ(sp->name.str(), "Stage05_000" + std::to_string(k + 3));
    EXPECT_EQ(sp->z, Z_BACKGROUND_COVERS - 3 - static_cast<int>(k));
  }
  // Sent group 7 does nothing yet; the waves are over, as if every group had been played.
  s.wave_group_number = 7;
  ticks(5);
  EXPECT_TRUE(of("decal_lumberjack").empty());
  std::vector<std::string> icons;
  // Starts as true so that the check after the loop fails if no icon is ever announced.
  bool woodcutter_seen_at_icon = true;
  signals::Handle h =
      signals::register_handler(SGN_WAVE_NOTIFICATION, [&](std::string kind, std::string id, bool) {
        // The handler writes to locals by reference, so it must be removed before they go. Use
        // only EXPECT checks until then: a failing ASSERT would return with the handler still
        // registered.
        if (kind != "icon") return;
        icons.push_back(id);
        woodcutter_seen_at_icon = !of("decal_lumberjack").empty();
      });
  s.wave_group_number = 8;
  // With the waves over, a victory could be declared in mid-scene; the loop checks on every tick
  // that no outcome is set.
  s.waves_finished = true;
  const double start_ts = s.tick_ts;
  int cuts = 0;
  std::vector<size_t> trees_left;
  double executioner_at = -1, opened_at = -1;
  // Stops at the executioner or after 20 seconds; if he never comes, executioner_at stays -1 and
  // the length check fails.
  for (int i = 0; i < static_cast<int>(20 / TICK_LENGTH) && executioner_at < 0; ++i) {
    ticks(1);
    cuts += queued("SpecialCutTrees");
    // Emptied every tick so that each cut is counted once; five groups must give five cuts.
    sound_db.request_queue.clear();
    trees_left.push_back(of("decal_palm_tree").size());
    EXPECT_FALSE(s.game_outcome) << "a victory while the grove falls, at " << s.tick_ts;
    if (!of("enemy_executioner").empty()) executioner_at = s.tick_ts - start_ts;
    // The road opens as the executioner is queued: it stands on the field a tick later.
    if (path_db.is_path_active(3) && opened_at < 0) opened_at = s.tick_ts - start_ts;
  }
  EXPECT_NEAR(opened_at, executioner_at - TICK_LENGTH, 1e-6);
  signals::remove(h);
  EXPECT_EQ(icons, std::vector<std::string>{"enemy_executioner"});
  EXPECT_FALSE(woodcutter_seen_at_icon);
  EXPECT_EQ(cuts, 5);
  EXPECT_NEAR(executioner_at, 17.6, 0.4) << "the scene's length";
  // The groups fell largest first: 6, 4, 3, 2, 1 trees.
  std::vector<size_t> counts;
  // Folds runs of equal counts into steps, so 16, 16, 10, 10, 6 becomes 16, 10, 6. A group whose
  // trees fell on different ticks would leave an extra number in between.
  for (size_t n : trees_left) {
    if (counts.empty() || counts.back() != n) counts.push_back(n);
  }
  EXPECT_EQ(counts, (std::vector<size_t>{16, 10, 6, 3, 1, 0}));
  EXPECT_TRUE(of("decal_palm_land").empty());
  EXPECT_TRUE(of("decal_lumberjack").empty());
  ASSERT_EQ(of("enemy_executioner").size(), 1u);
  const EntityPtr ex = of("enemy_executioner").front();
  // Asked once the road is open; the nearest node to the grove must itself lie on road 3, and the
  // executioner is measured against it.
  const std::vector<PathDb::NearestNode> near = path_db.nearest_nodes(760, 395);
  ASSERT_FALSE(near.empty());
  EXPECT_EQ(ex->nav_path->pi, near.front().pi);
  EXPECT_EQ(ex->nav_path->pi, 3);
  EXPECT_EQ(ex->nav_path->spi, 1);
  // It walks on from where it stood up.
  EXPECT_GE(ex->nav_path->ni, near.front().ni + 3);
  EXPECT_LT(std::hypot(ex->pos->x - 760, ex->pos->y - 395), 30);
  EXPECT_TRUE(path_db.is_path_active(3));
  EXPECT_FALSE(path_db.get_valid_nodes(3).empty());
}

// A cover fades out over 0.4 s from the tick its group is felled, and goes.
TEST_P(OasisAndCoast, Stage05CoverFadesInFourTenthsOfASecond) {
  Store& s = start("level05", GAME_MODE_CAMPAIGN);
  ticks(2);
  const EntityPtr first = of("decal_palm_land").front();
  s.wave_group_number = 8;
  double cut_at = -1, gone_at = -1;
  for (int i = 0; i < static_cast<int>(3 / TICK_LENGTH) && gone_at < 0; ++i) {
    ticks(1);
    // The tween being switched on marks the tick of the felling; only from then on is the cover's
    // disappearance looked for.
    if (cut_at < 0 && first->tween && !first->tween->disabled) cut_at = s.tick_ts;
    if (cut_at >= 0 && !s.entities.count(first->id)) gone_at = s.tick_ts;
  }
  ASSERT_GE(cut_at, 0);
  ASSERT_GE(gone_at, 0);
  // Both moments are seen only at tick ends, hence two ticks of slack: about 0.067 s at 1/30 and
  // 0.033 s at 1/60.
  EXPECT_NEAR(gone_at - cut_at, 0.4, 2 * TICK_LENGTH + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(TickLengths, OasisAndCoast, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
