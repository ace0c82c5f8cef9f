// The build spots, the basic tower lines and the reinforcements as this game registers them,
// and the star upgrades on them: the numbers the battle and the menus rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/build_site.h"
#include "all/components/mage_sprites.h"
#include "all/entity_db.h"
#include "all/user_casts.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "vh2/game_module.h"
#include "vh2/upgrades.h"

namespace {

// Fixture for tests that also buy star upgrades. Two globals carry state between tests, the
// upgrade levels and the template registry, so both are set up before a test and put back after
// it. Tests read templates through t() and change the upgrade state through patched().
class TowerTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the load, so that levels left in the global upgrades object by an earlier test
    // are not in force when this one starts.
    upgrades.init();
    entity_db.load();
  }
  void TearDown() override {
    // patched() leaves bought levels behind in the global object; this clears them for the tests
    // of other fixtures.
    upgrades.init();
    entity_db.load(std::vector<EntityDb::Module>{});
  }
  // Looks up a registered template, not a new entity. A missing name is reported as a failure, but
  // the null pointer is still returned, as ASSERT macros cannot be used in a function that returns
  // a value. Callers that must not go on use ASSERT_TRUE on the result.
  static EntityPtr t(const std::string& name) {
    EntityPtr e = entity_db.get_template(name);
    EXPECT_TRUE(e) << name;
    return e;
  }
  // The star upgrades of one class bought up to a level, the stage allowing `cap`.
  static void patched(const char* cls, int level, int cap) {
    // The map names a single class, so calls in one test do not add up across classes: a test that
    // goes from "archers" to "barracks" passes the barracks alone.
    upgrades.set_levels(std::map<std::string, int>{{cls, level}});
    // Starts again from the registered numbers. Without this load a second call would patch
    // templates that are already patched, and a rally range raised to 174 would not return to 145.
    entity_db.load();
    // Last, because it works on the templates the load has just registered. Loading after it would
    // throw the patched numbers away.
    upgrades.patch_templates(cap);
  }
  // Constructed before SetUp and destroyed after TearDown, so the game is installed for both loads
  // and for the reloads in patched().
  game_module_test::InstalledGame installed{vh2_game()};
};

// The capture has to exist before the second load, since the one in SetUp went unrecorded. The
// list holds 18 names written out, 12 tower levels and 24 reinforcement names, 54 in all.
TEST_F(TowerTemplates, EveryTemplateRegistersWithoutAnErrorLine) {
  LogCapture log({"entity_db", "templates"});
  entity_db.load();
  EXPECT_FALSE(log.has("ERROR")) << (log.lines.empty() ? "" : log.lines.front());
  std::vector<std::string> names = {"tower_holder",
                                    "tower_holder_desert",
                                    "tower_holder_jungle",
                                    "tower_holder_blocked",
                                    "tower_holder_blocked_jungle",
                                    "tower_holder_blocked_underground",
                                    "tower_build_archer",
                                    "tower_build_barrack",
                                    "tower_build_mage",
                                    "tower_build_engineer",
                                    "pop_crit",
                                    "pop_headshot",
                                    "arrow_1",
                                    "arrow_2",
                                    "arrow_3",
                                    "bolt_1",
                                    "bolt_2",
                                    "bolt_3"};
  for (const char* line : {"archer", "barrack", "mage", "engineer"}) {
    // Builds tower_archer_1 to tower_engineer_3. A fourth level would need this bound raised.
    for (int l = 1; l <= 3; ++l) names.push_back(fmt::sprintf("tower_%s_%d", line, l));
  }
  for (const char* tier : {"re_farmer", "re_farmer_well_fed", "re_conscript", "re_warrior",
                           "re_legionnaire", "re_legionnaire_ranged"}) {
    // The tier's bare name is checked too, beside its three looks: re_farmer as well as
    // re_farmer_1 to re_farmer_3.
    names.push_back(tier);
    for (int i = 1; i <= 3; ++i) names.push_back(fmt::sprintf("%s_%d", tier, i));
  }
  for (const std::string& n : names) EXPECT_TRUE(entity_db.entities.count(n)) << n;
}

// Checks a tower and its bullet together. The row names the bullet, the tower's attack must name
// the same one, and the damage is then read from that bullet's template, because the tower holds
// no damage of its own in these rows.
TEST_F(TowerTemplates, TheShootingLinesByLevel) {
  struct Row {
    const char* name;
    const char* type;
    int level;
    // shoot_frames counts frames of 1/30 s and is a double so that the division below keeps its
    // fraction: 12 frames are 0.4, where integers would give 0.
    double price, range, cooldown, shoot_frames;
    const char* bullet;
    double lo, hi;
    // The icons run across the four lines level by level: archer 1, barrack 2, mage 3, engineer 4,
    // then the next level adds 4. The level 3 mage is therefore 3 + 2 x 4 = 11.
    int enc_icon;
    // One start point per shooter, in order. The archers and mages have two, the artillery one.
    std::vector<Point> offsets;
  };
  const Row rows[] = {
      {"tower_archer_1", "archer", 1, 70, 140, 0.8, 5, "arrow_1", 4, 6, 1, {{-10, 50}, {10, 50}}},
      {"tower_archer_2", "archer", 2, 110, 160, 0.6, 5, "arrow_2", 7, 11, 5, {{-10, 50}, {10, 50}}},
      {"tower_archer_3",
       "archer",
       3,
       160,
       180,
       0.5,
       5,
       "arrow_3",
       10,
       16,
       9,
       {{-10, 50}, {10, 50}}},
      {"tower_mage_1", "mage", 1, 100, 140, 1.5, 8, "bolt_1", 9, 17, 3, {{8, 66}, {-5, 62}}},
      {"tower_mage_2", "mage", 2, 160, 160, 1.5, 8, "bolt_2", 23, 43, 7, {{8, 66}, {-5, 64}}},
      {"tower_mage_3", "mage", 3, 240, 180, 1.5, 8, "bolt_3", 40, 74, 11, {{8, 70}, {-5, 69}}},
      {"tower_engineer_1", "engineer", 1, 125, 160, 3, 12, "bomb", 8, 15, 4, {{0, 50}}},
      // Level 2 keeps the range of level 1.
      {"tower_engineer_2", "engineer", 2, 220, 160, 3, 12, "bomb_dynamite", 20, 40, 8, {{0, 53}}},
      {"tower_engineer_3", "engineer", 3, 320, 179.2, 3, 12, "bomb_black", 30, 60, 12, {{0, 57}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EntityPtr e = t(r.name);
    // Exactly one attack is required, both because front() is used below and because a second
    // attack would escape the table.
    ASSERT_TRUE(e && e->tower && e->attacks && e->attacks->list.size() == 1);
    EXPECT_EQ(e->tower->type, r.type);
    EXPECT_EQ(e->tower->level, r.level);
    EXPECT_EQ(e->tower->price, r.price);
    EXPECT_EQ(e->attacks->range, r.range);
    EXPECT_EQ(e->info->enc_icon, r.enc_icon);
    const Attack& a = e->attacks->list.front();
    EXPECT_EQ(a.type, "bullet");
    EXPECT_EQ(a.bullet, r.bullet);
    EXPECT_EQ(a.cooldown.value(), r.cooldown);
    EXPECT_EQ(a.shoot_time, r.shoot_frames / 30);
    // Compares the number of points and their order as well as the coordinates, so swapping the
    // two shooters fails.
    EXPECT_EQ(a.bullet_start_offset, r.offsets);
    EXPECT_EQ(a.vis_flags, F_RANGED);
    EntityPtr b = t(r.bullet);
    // The lines below dereference the bullet, so a missing template or component ends the test
    // here.
    ASSERT_TRUE(b && b->bullet);
    EXPECT_EQ(b->bullet->damage_min.value(), r.lo);
    EXPECT_EQ(b->bullet->damage_max.value(), r.hi);
    // The generic defaults every line relies on.
    EXPECT_EQ(e->tower->range_offset, (Point{0, 12}));
    EXPECT_EQ(e->tower->refund_factor, 0.6);
    EXPECT_TRUE(e->tower->can_be_sold);
    EXPECT_TRUE(e->tower->can_be_mod);
  }
  // Only the artillery bans flying targets, and it aims ahead.
  EXPECT_EQ(t("tower_engineer_3")->attacks->list.front().vis_bans, F_FLYING);
  EXPECT_EQ(t("tower_engineer_1")->attacks->list.front().node_prediction, 1);
  // The archers ban no targets at all, flying ones included. The u suffix keeps both sides of the
  // comparison unsigned.
  EXPECT_EQ(t("tower_archer_3")->attacks->list.front().vis_bans, 0u);
  // The bullets' kinds come from their bases.
  EXPECT_EQ(t("arrow_2")->bullet->damage_type, DAMAGE_PHYSICAL);
  EXPECT_EQ(t("bolt_3")->bullet->damage_type, DAMAGE_MAGICAL);
}

// Takes one level from each line for the scripts, portraits, sounds and sprite counts, then checks
// details of particular levels after the loop.
TEST_F(TowerTemplates, LooksAndScriptsOfTheLines) {
  struct Row {
    const char* name;
    const char* update;
    const char* info;
    const char* portrait;
    const char* taunt;
    size_t sprites;
    // The picture name still contains its %04i pattern; the template keeps it unfilled.
    const char* ground;
  };
  // The type is spelled out in the elements because a for loop cannot deduce one from bare nested
  // braces.
  for (const Row& r :
       {Row{"tower_archer_2", "scripts.tower_archer.update", "scripts.tower_common.get_info",
            "portraits_towers_0001", "ArcherTaunt", 4, "terrain_archer_%04i"},
        Row{"tower_barrack_3", "scripts.tower_barrack.update", "scripts.tower_barrack.get_info",
            "portraits_towers_0002", "BarrackTaunt", 3, "terrain_barrack_%04i"},
        Row{"tower_mage_1", "scripts.tower_mage.update", "scripts.tower_mage.get_info",
            "portraits_towers_0003", "MageTaunt", 3, "terrain_mage_%04i"},
        Row{"tower_engineer_3", "scripts.tower_engineer.update", "scripts.tower_common.get_info",
            "portraits_towers_0004", "EngineerTaunt", 8, "terrain_artillery_%04i"}}) {
    SCOPED_TRACE(r.name);
    EntityPtr e = t(r.name);
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->main_script->update.name(), r.update);
    // Separate from the name check above: a script reference can carry the right name and still
    // have nothing bound to it.
    EXPECT_TRUE(e->main_script->update) << "the script is registered";
    EXPECT_STREQ(e->info->fn.name(), r.info);
    EXPECT_EQ(e->info->portrait, r.portrait);
    EXPECT_EQ(e->sound_events->insert, SoundIds{r.taunt});
    // Stops the test on a wrong count, as sprites[0] is read next. The count includes the ground
    // picture.
    ASSERT_EQ(e->render->sprites.size(), r.sprites);
    EXPECT_EQ(e->render->sprites[0].name, r.ground);
    EXPECT_FALSE(e->render->sprites[0].animated);
  }
  // The archers' two shooters, and the level's own prefix on each.
  const auto& archer = t("tower_archer_3")->render->sprites;
  // `archer` refers into the template held by entity_db, not into a copy. Do not reload the
  // registry between taking such a reference and its last use.
  EXPECT_EQ(archer[1].name, "archer_tower_0003");
  EXPECT_EQ(archer[2].prefix, "shooterarcherlvl3");
  EXPECT_EQ(archer[3].offset, (Point{9, 57}));
  // at() throws when the "shoot" group is missing, which fails the test. The order of the two
  // names matters: up first, then down.
  EXPECT_EQ(archer[2].angles->at("shoot"),
            (std::vector<std::string>{"shootingUp", "shootingDown"}));
  // The mage's body and shooter, the artillery's seven layers, the barrack's door.
  EXPECT_EQ(t("tower_mage_2")->get<MageSprites>()->sid_tower, 2);
  EXPECT_EQ(t("tower_mage_2")->get<MageSprites>()->sid_shooter, 3);
  EXPECT_EQ(t("tower_mage_3")->render->sprites[1].prefix, "towermagelvl3");
  // The ground takes index 0, so layer n sits at sprites[n] and the seventh layer is the last of
  // the eight sprites.
  EXPECT_EQ(t("tower_engineer_2")->render->sprites[7].prefix, "towerengineerlvl2_layer7");
  const Sprite& door = t("tower_barrack_2")->render->sprites[2];
  EXPECT_EQ(door.prefix, "towerbarracklvl2_door");
  EXPECT_EQ(door.name, "close");
  EXPECT_FALSE(door.loop);
}

// Follows soldier_type from the tower to the soldier's template, so a row covers both. Armor is a
// fraction, 0.15 for the footmen and 0.3 for the knight.
TEST_F(TowerTemplates, BarracksAndTheirSoldiers) {
  struct Row {
    const char* name;
    double price;
    const char* soldier;
    double hp, armor;
    int enc_icon;
  };
  for (const Row& r : {Row{"tower_barrack_1", 70, "soldier_militia", 50, 0, 2},
                       Row{"tower_barrack_2", 110, "soldier_footmen", 100, 0.15, 6},
                       Row{"tower_barrack_3", 160, "soldier_knight", 150, 0.3, 10}}) {
    SCOPED_TRACE(r.name);
    EntityPtr e = t(r.name);
    ASSERT_TRUE(e && e->barrack);
    EXPECT_EQ(e->tower->type, "barrack");
    EXPECT_EQ(e->tower->price, r.price);
    EXPECT_EQ(e->info->enc_icon, r.enc_icon);
    EXPECT_EQ(e->barrack->soldier_type, r.soldier);
    EXPECT_EQ(e->barrack->max_soldiers, 3);
    // The same for all three levels. The upgrade test further down starts from this 145.
    EXPECT_EQ(e->barrack->rally_range, 145);
    EXPECT_EQ(e->barrack->respawn_offset, (Point{0, 0}));
    EXPECT_EQ(e->sound_events->change_rally_point, SoundIds{"BarrackTaunt"});
    EntityPtr s = t(r.soldier);
    EXPECT_EQ(s->health->hp_max.value(), r.hp);
    EXPECT_EQ(s->health->armor.value(), r.armor);
    EXPECT_EQ(s->health->dead_lifetime, 10) << "the respawn wait";
  }
}

TEST_F(TowerTemplates, HoldersAndConstructionSites) {
  EntityPtr h = t("tower_holder");
  EXPECT_EQ(h->tower->type, "holder");
  EXPECT_FALSE(h->tower->can_be_mod);
  EXPECT_FALSE(h->info) << "a holder shows no infobar";
  EXPECT_FALSE(h->main_script);
  // The ids count sprites from 1, after the ground: mage is 4, which is sprites[3] below. Adding a
  // sprite before the previews would shift all four ids.
  EXPECT_EQ(h->tower_holder->preview_ids,
            (PreviewIds{{"archer", 2}, {"barrack", 3}, {"mage", 4}, {"engineer", 5}}));
  ASSERT_EQ(h->render->sprites.size(), 5u);
  EXPECT_EQ(h->render->sprites[0].name, "build_terrain_%04i");
  EXPECT_EQ(h->render->sprites[0].z, Z_DECALS);
  EXPECT_EQ(h->render->sprites[3].name, "tower_preview_mage");
  EXPECT_TRUE(h->render->sprites[3].hidden);
  EXPECT_EQ(h->render->sprites[3].alpha, 180);
  // The jungle spot names a finished picture, whereas the plain holder keeps the %04i pattern.
  EXPECT_EQ(t("tower_holder_jungle")->render->sprites[0].name, "build_terrain_0005");
  EXPECT_EQ(t("tower_holder_jungle")->tower->terrain_style, TERRAIN_STYLE_JUNGLE);

  struct Blocked {
    const char* name;
    const char* type;
    double price;
  };
  for (const Blocked& b :
       {Blocked{"tower_holder_blocked_jungle", "holder_blocked_jungle", 100},
        Blocked{"tower_holder_blocked_underground", "holder_blocked_underground", 200}}) {
    // The message comes from t() if a name is missing; the price and type are what tells the two
    // blocked spots apart in this table.
    SCOPED_TRACE(b.name);
    EntityPtr e = t(b.name);
    EXPECT_EQ(e->tower->type, b.type);
    EXPECT_TRUE(e->tower_holder->blocked);
    EXPECT_EQ(e->tower_holder->unblock_price, b.price);
    EXPECT_EQ(e->sound_events->remove, SoundIds{"GUITowerSell"});
    EXPECT_EQ(e->render->sprites[0].name, "build_terrain_blocked_%04i");
  }

  struct Site {
    const char* name;
    const char* builds;
    const char* picture;
  };
  for (const Site& s :
       {Site{"tower_build_archer", "tower_archer_1", "tower_constructing_4_barracks"},
        Site{"tower_build_barrack", "tower_barrack_1", "tower_constructing_2_archer"},
        Site{"tower_build_mage", "tower_mage_1", "tower_constructing_3_mage"},
        Site{"tower_build_engineer", "tower_engineer_1", "tower_constructing_1_artillery"}}) {
    SCOPED_TRACE(s.name);
    EntityPtr e = t(s.name);
    // BuildSite is fetched by type through get<>(), which gives a null pointer when the entity
    // lacks it, so it is asserted before its fields are read.
    ASSERT_TRUE(e->get<BuildSite>());
    EXPECT_EQ(e->get<BuildSite>()->build_name, s.builds);
    EXPECT_EQ(e->get<BuildSite>()->build_duration, 0.8);
    EXPECT_EQ(e->tower->type, "build_animation");
    // A site can be neither clicked nor selected while its building goes up.
    EXPECT_FALSE(e->ui->can_click);
    EXPECT_FALSE(e->ui->can_select);
    EXPECT_EQ(e->render->sprites[1].name, s.picture);
  }
  EXPECT_EQ(t("pop_crit")->render->sprites[0].name, "pop_0003");
}

// A tier has three looks with the same battle numbers; just the portrait and the animation prefix
// change with the look. The outer loop takes the tier, the inner one the look.
TEST_F(TowerTemplates, ReinforcementTiersAndTheirLooks) {
  struct Row {
    const char* tier;
    int level;
    double hp, armor, lo, hi, regen, bar_y;
    // One portrait per look, in the order of the looks 1 to 3.
    std::vector<std::string> portraits;
  };
  const Row rows[] = {
      {"re_farmer",
       0,
       30,
       0,
       1,
       2,
       3,
       25,
       {"portraits_sc_0010", "portraits_sc_0011", "portraits_sc_0009"}},
      {"re_farmer_well_fed",
       1,
       50,
       0,
       1,
       3,
       6,
       25,
       {"portraits_sc_0010", "portraits_sc_0011", "portraits_sc_0009"}},
      {"re_conscript",
       2,
       70,
       0.1,
       2,
       4,
       9,
       25,
       {"portraits_sc_0018", "portraits_sc_0015", "portraits_sc_0012"}},
      {"re_warrior",
       3,
       90,
       0.2,
       3,
       6,
       12,
       25,
       {"portraits_sc_0019", "portraits_sc_0016", "portraits_sc_0013"}},
      {"re_legionnaire",
       4,
       110,
       0.3,
       6,
       10,
       15,
       27,
       {"portraits_sc_0020", "portraits_sc_0017", "portraits_sc_0014"}},
      {"re_legionnaire_ranged",
       5,
       110,
       0.3,
       6,
       10,
       15,
       27,
       {"portraits_sc_0020", "portraits_sc_0017", "portraits_sc_0014"}},
  };
  for (const Row& r : rows) {
    for (int look = 1; look <= 3; ++look) {
      const std::string name = fmt::sprintf("%s_%d", r.tier, look);
      SCOPED_TRACE(name);
      EntityPtr e = t(name);
      ASSERT_TRUE(e && e->reinforcement && e->melee);
      EXPECT_EQ(e->unit->level, r.level);
      EXPECT_EQ(e->health->hp_max.value(), r.hp);
      EXPECT_EQ(e->health->armor.value(), r.armor);
      EXPECT_EQ(e->melee->attacks.front().damage_min.value(), r.lo);
      EXPECT_EQ(e->melee->attacks.front().damage_max.value(), r.hi);
      EXPECT_EQ(e->regen->health, r.regen);
      EXPECT_EQ(e->health_bar->offset, (Point{0, r.bar_y}));
      // Looks count from 1 and the vector from 0, so look 3 of re_farmer reads index 2,
      // portraits_sc_0009.
      EXPECT_EQ(e->info->portrait, r.portraits[size_t(look - 1)]);
      EXPECT_EQ(e->render->sprites[0].prefix, name) << "each look draws its own animations";
      EXPECT_EQ(e->cooldown, 10);
      EXPECT_EQ(e->reinforcement->duration, 20);
      EXPECT_EQ(e->motion->max_speed.value(), 60);
      // An exact match, so an extra ban fails as well as a missing one.
      EXPECT_EQ(e->vis->bans, F_SKELETON | F_CANNIBALIZE | F_LYCAN);
      EXPECT_STREQ(e->main_script->update.name(), "scripts.soldier_reinforcement.update");
      EXPECT_STREQ(e->main_script->remove.name(), "scripts.soldier_barrack.remove");
      EXPECT_EQ(e->health->dead_lifetime, 10);
      ASSERT_EQ(e->tween->props.size(), 1u);
      // Written with 10.0 to get a third of a second; 10 / 30 in integers would be 0.
      EXPECT_EQ(e->tween->props[0].keys.back().time, 10.0 / 30);
      EXPECT_FALSE(e->tween->remove);
      // Checks both directions: the level 5 tier must have a ranged component and the five lower
      // tiers must not, although level 4 has the same health, armor and damage.
      EXPECT_EQ(static_cast<bool>(e->ranged), r.level == 5);
    }
  }
  const Attack& shot = t("re_legionnaire_ranged_2")->ranged->attacks.front();
  EXPECT_EQ(shot.bullet, "arrow_legionnaire");
  EXPECT_EQ(shot.min_range, 27);
  EXPECT_EQ(shot.max_range, 175);
  // 1 + 12.0 / 30 is 1.4.
  EXPECT_EQ(shot.cooldown.value(), 1 + 12.0 / 30);
  EXPECT_EQ(shot.animation, "ranged_attack");

  // An entity made through an alias is the farmer's look itself, its name included.
  EntityPtr e = entity_db.create_entity("re_current_2");
  // Goes through create_entity, unlike the checks above, because the alias is resolved when an
  // entity is made. With no upgrades bought, re_current_2 gives the second farmer.
  ASSERT_TRUE(e);
  EXPECT_EQ(e->template_name, "re_farmer_2");
  EXPECT_EQ(e->render->sprites[0].prefix, "re_farmer_2");
}

// ---- the star upgrades on these templates -----------------------------------------------------

TEST_F(TowerTemplates, StarUpgradesWithTheirRounding) {
  // Each patched() call starts from freshly loaded templates, so the blocks here do not build on
  // one another.
  patched("archers", 1, 5);
  // 180 x 1.1 is 198.00000000000003, rounded up.
  EXPECT_EQ(t("tower_archer_3")->attacks->range, 199);
  // 140 x 1.1 comes out as exactly 154 in doubles, so rounding up changes nothing here, unlike the
  // 180 above.
  EXPECT_EQ(t("tower_archer_1")->attacks->range, 154);
  patched("archers", 2, 5);
  // A flat 10 off at both ends of the line: 70 becomes 60, and the 160 of level 3 becomes 150.
  EXPECT_EQ(t("tower_archer_1")->tower->price, 60);
  EXPECT_EQ(t("tower_archer_3")->tower->price, 150);
  patched("barracks", 2, 5);
  // From 50 to 55. In doubles 50 x 1.1 lies just above 55, so rounding it up as the range is would
  // give 56; health must not go through the same rounding.
  EXPECT_EQ(t("soldier_militia")->health->hp_max.value(), 55);
  EXPECT_EQ(t("re_farmer_1")->health->hp_max.value(), 30)
      << "the reinforcements were copied before";
  patched("barracks", 3, 5);
  // 145 x 1.2 = 174, the same on the first and the last level.
  EXPECT_EQ(t("tower_barrack_1")->barrack->rally_range, 174);
  EXPECT_EQ(t("tower_barrack_3")->barrack->rally_range, 174);
  // A stage that allows fewer levels than were bought stops at its cap.
  patched("barracks", 3, 2);
  // Three levels are bought but the stage allows two, so the range bonus of level 3 stays out. It
  // also shows that the 174 from the call before is gone after the reload.
  EXPECT_EQ(t("tower_barrack_1")->barrack->rally_range, 145);
}

TEST_F(TowerTemplates, TheReinforcementTierInForce) {
  // Makes an entity through the alias and reads which template it came from. A null result becomes
  // "none", so a missing alias shows up as a plain mismatch instead of a crash.
  auto tier_of = [](int i) {
    EntityPtr e = entity_db.create_entity("re_current_" + std::to_string(i));
    return e ? e->template_name : std::string("none");
  };
  struct Case {
    int bought, cap;
    const char* tier;
  };
  // The tier follows the smaller of the two numbers: 5 bought with a cap of 3 gives level 3,
  // re_warrior.
  for (const Case& c : {Case{0, 5, "re_farmer"}, Case{1, 5, "re_farmer_well_fed"},
                        Case{5, 3, "re_warrior"}, Case{5, 5, "re_legionnaire_ranged"},
                        // A stage that allows no upgrade level leaves the farmer.
                        Case{5, 0, "re_farmer"}}) {
    SCOPED_TRACE(fmt::sprintf("bought %d, cap %d", c.bought, c.cap));
    patched("reinforcements", c.bought, c.cap);
    // All three aliases must move together, each keeping its own look: with nothing bought,
    // re_current_3 gives re_farmer_3.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(tier_of(i), fmt::sprintf("%s_%d", c.tier, i));
    // The power button recharges in 10 s whatever the tier.
    EXPECT_EQ(user_casts::power_cooldown(2), 10);
  }
}

}  // namespace
