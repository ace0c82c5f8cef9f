#include "all/level_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/editor/stage_lint.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/store.h"
#include "all/wave_db.h"
#include "constants.h"
#include "globals.h"
#include "lib/zframe/image_db.h"
#include "platform/signal.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/level_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using zcore::Point;
using zcore::Value;

// The few templates stage loading meets, made the way the game's templates are.
void stage_templates(EntityDb& db) {
  auto decal = db.register_t("decal");
  db.add_comps(decal, {"pos", "render"});
  auto bg = db.register_t("decal_background", "decal");
  db.add_comps(bg, {"editor"});
  auto dp = db.register_t("decal_defend_point", "decal");
  db.add_comps(dp, {"editor"});
  dp->render->sprites[0].name = "defendFlag_0069";
  dp->editor->exit_id = 1;
  auto flag = db.register_t("editor_wave_flag");
  db.add_comps(flag, {"pos", "editor"});
  auto holder = db.register_t("tower_holder");
  db.add_comps(holder, {"pos", "render", "tower", "ui", "editor", "sound_events"});
  holder->render->sprites[0].name = "build_terrain_%04i";
  holder->sound_events->mute_on_level_insert = true;
  holder->sound_events->insert = {"BuildSite"};
  auto barrack = db.register_t("tower_barrack_1");
  db.add_comps(barrack, {"pos", "render", "tower", "barrack", "ui"});
  barrack->render->sprites[0].name = "terrain_barrack_%04i";
  auto hero = db.register_t("hero_alric");
  db.add_comps(hero, {"pos", "hero", "nav_rally"});
  hero->hero->skills["swordsmanship"].level = 0;
  hero->hero->skills["flurry"].level = 0;
  auto dragon = db.register_t("hero_dragon", "hero_alric");
  dragon->hero->use_custom_spawn_point = true;
  auto enemy = db.register_t("enemy_a");
  db.add_comps(enemy, {"pos", "enemy", "health", "vis", "main_script", "regen"});
  enemy->enemy->gold = 10;
  auto boss = db.register_t("eb_boss", "enemy_a");
  boss->vis->flags = F_BOSS;
  auto mini = db.register_t("eb_mini", "enemy_a");
  mini->vis->flags = F_BOSS | F_MINIBOSS;
  auto immune = db.register_t("enemy_immune", "enemy_a");
  immune->health->immune_to = DAMAGE_ALL;
  auto spawns = db.register_t("enemy_spawns", "enemy_a");
  db.add_comps(spawns, {"death_spawns"});
  auto spawner = db.register_t("spawner_x");
  db.add_comps(spawner, {"pos", "spawner", "main_script"});
}

class StageLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    entity_db.load({{0, "stage test templates", stage_templates}});
    grid_db.init();
    path_db.init();
    store.level_name = "s1";
    store.level_mode = GAME_MODE_CAMPAIGN;
    store.tick_length = 1.0 / 30;
    fake.hero = "hero_alric";
    fake.level_for_xp = [](double xp) {
      const double t[] = {1300, 5300, 11300, 19300, 31800, 46800, 64300, 88300, 115300};
      for (int i = 0; i < 9; ++i) {
        if (t[i] > xp) return i + 1;
      }
      return 10;
    };
  }
  void TearDown() override {
    entity_db.load({});
    level_utils::set_atlas_frame_lookup({});
    path_db.init();
  }
  // The entities queued for insertion, oldest first.
  std::vector<EntityPtr> queued() const {
    return std::vector<EntityPtr>(store.pending_inserts.begin(), store.pending_inserts.end());
  }

  game_module_test::FakeGame fake;
  Store store;
};

TEST_F(StageLoadingTest, LocationsRaisedOnceAndExitsSortedAsText) {
  LevelDirs dirs;
  dirs.write_level("s1_loc", R"(return {
      holders = { { id = "01", style = "desert", type = "default", pos = { x = 100, y = 300 },
                    rally_pos = { x = 120, y = 250 } },
                  { id = 2, style = "jungle", pos = { x = 500, y = 387 }, rally_pos = { x = 0, y = 0 } } },
      exits = { { id = "defend_2", pos = { x = 2, y = 2 } }, { id = "defend_10", pos = { x = 10, y = 10 } },
                { id = "defend_1", pos = { x = 1, y = 1 } }, { id = "Defend_9", pos = { x = 9, y = 9 } } },
      entrances = { { pos = { x = 40, y = 500 }, r = 3.14, len = 100 }, { pos = { x = 600, y = 760 }, r = 1.57 } },
      spawners = { { id = "s1", pos = { x = 5, y = 6 }, dest_pos = { x = 7, y = 8 } } } })");
  for (int load = 0; load < 2; ++load) {
    auto loc = level_utils::load_locations(&store);
    ASSERT_TRUE(loc.has_value());
    ASSERT_EQ(loc->holders.size(), 2u);
    EXPECT_EQ(loc->holders[0].id, "01");
    EXPECT_EQ(loc->holders[0].pos.y, 304);  // every load raises its fresh record once
    EXPECT_EQ(loc->holders[0].rally_pos.y, 254);
    EXPECT_EQ(loc->holders[1].id, "2");  // an id written as a number reads as text
    EXPECT_EQ(loc->holders[1].pos.y, 391);
    EXPECT_EQ(loc->holders[1].type, "default");
    EXPECT_TRUE(loc->_patched_y);
    std::vector<std::string> ids;
    for (const auto& e : loc->exits) ids.push_back(e.id);
    // Capitals first, and "defend_10" between "defend_1" and "defend_2".
    EXPECT_EQ(ids, (std::vector<std::string>{"Defend_9", "defend_1", "defend_10", "defend_2"}));
    ASSERT_EQ(loc->entrances.size(), 2u);
    EXPECT_EQ(loc->entrances[0].len, 100);
    EXPECT_FALSE(loc->entrances[1].len.has_value());
    // A locations file lists them by path index.
    EXPECT_EQ(loc->entrance_of_path(2), &loc->entrances[1]);
    EXPECT_EQ(loc->entrance_of_path(3), nullptr);
    ASSERT_EQ(loc->spawners.size(), 1u);
    EXPECT_EQ(loc->spawners[0].dest_pos.x, 7);
  }
  // A record already marked is not raised again.
  auto marked = level_utils::locations_from_value(
      level_files::read_text(
          "return { _patched_y = true, holders = { { id = '1', pos = { x = 1, y = 300 } } } }", "t")
          .value);
  EXPECT_EQ(marked.holders[0].pos.y, 300);
  store.level_name = "nothing";
  EXPECT_FALSE(level_utils::load_locations(&store).has_value());
}

// A stage module as the game's are written: static fields, hooks in C++.
struct ModuleStage : Stage {
  ModuleStage() {
    required_textures = {"go_stage01"};
    locked_hero = true;
    nav_mesh = NavMesh{{1, {2, std::nullopt, std::nullopt, std::nullopt}}};
  }
};
struct BrokenStage : Stage {
  BrokenStage() { throw std::runtime_error("no such set piece"); }
};

TEST_F(StageLoadingTest, DataFileAndModeOverrides) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  LevelDirs dirs;
  dirs.write_level("s1_data", R"(return {
      level_terrain_type = TERRAIN_STYLE_JUNGLE,
      max_upgrade_level = 5, locked_hero = false, pan_extension = { bottom = -64, top = 64 },
      custom_spawn_pos = v(100, fts(60)),
      nav_mesh = { { 2, nil, nil, 3 }, [3] = { nil, 1 } },
      locked_powers = { true, nil, false },
      entities_list = {}, invalid_path_ranges = {},
      level_mode_overrides = {
        [GAME_MODE_CAMPAIGN] = { max_upgrade_level = 3, show_comic_idx = 4 },
        [GAME_MODE_IRON] = { locked_towers = { "tower_build_mage" } } } })");
  stage_modules::add("s1", [] { return std::make_shared<ModuleStage>(); });
  StagePtr stage = level_utils::load_level(&store, "s1");
  ASSERT_TRUE(stage);
  EXPECT_EQ(store.level_terrain_type, TERRAIN_STYLE_JUNGLE);
  // The override replaced the base value, and the key the base lacked came in.
  EXPECT_EQ(stage->max_upgrade_level, 3);
  EXPECT_EQ(stage->show_comic_idx, 4);
  EXPECT_EQ(stage->data["_before_ov"]["max_upgrade_level"], Value(5));
  EXPECT_EQ(stage->data["_before_ov"]["show_comic_idx"], Value(NULL_MARKER));
  // The ten keys come from the data alone: what it lacks is unset, even if the module set it.
  EXPECT_TRUE(stage->required_textures.empty());
  EXPECT_EQ(stage->locked_hero, false);
  EXPECT_FALSE(stage->locked_towers.has_value());
  ASSERT_TRUE(stage->custom_spawn_pos.has_value());
  EXPECT_EQ(stage->custom_spawn_pos->y, 2);
  ASSERT_TRUE(stage->pan_extension.has_value());
  EXPECT_EQ(stage->pan_extension->bottom, -64);
  EXPECT_EQ(stage->locked_powers, (std::vector<bool>{true, true, false}));
  ASSERT_TRUE(stage->nav_mesh.has_value());
  EXPECT_EQ(stage->nav_mesh->at(1)[0], 2);
  EXPECT_EQ(stage->nav_mesh->at(1)[3], 3);
  EXPECT_EQ(stage->nav_mesh->at(3)[1], 1);
  EXPECT_FALSE(stage->nav_mesh->count(2));

  // Iron mode: its own override only.
  store.level_mode = GAME_MODE_IRON;
  stage = level_utils::load_level(&store, "s1");
  EXPECT_EQ(stage->max_upgrade_level, 5);
  EXPECT_FALSE(stage->show_comic_idx.has_value());
  EXPECT_EQ(stage->locked_towers, (std::vector<std::string>{"tower_build_mage"}));
  // Putting the base values back removes what the override added.
  level_utils::restore_mode_overrides(stage->data);
  EXPECT_TRUE(stage->data["locked_towers"].is_nil());
  EXPECT_TRUE(stage->data["_before_ov"].is_nil());

  // Without a data file the module's fields stand; without a module the stage starts empty.
  store.level_name = "s2";
  stage = level_utils::load_level(&store, "s1");
  EXPECT_EQ(stage->required_textures, (std::vector<std::string>{"go_stage01"}));
  EXPECT_EQ(stage->locked_hero, true);
  EXPECT_TRUE(stage->nav_mesh.has_value());
  stage = level_utils::load_level(&store, "s2");
  ASSERT_TRUE(stage);
  EXPECT_TRUE(stage->data.is_nil());
  EXPECT_TRUE(stage->locations.holders.empty());
  // A module that cannot be set up: nothing.
  stage_modules::add("s3", [] { return std::make_shared<BrokenStage>(); });
  EXPECT_EQ(level_utils::load_level(&store, "s3"), nullptr);
  stage_modules::remove("s1");
  stage_modules::remove("s3");
}

TEST_F(StageLoadingTest, DataFileThatFailsIsReportedAndSkipped) {
  test_log::ExpectErrors expected({"data_reader.ERROR", "level_utils.ERROR"});
  LevelDirs dirs;
  dirs.write_level("s1_data", "return { entities_list = { ");
  auto r = level_utils::eval_file(level_files::level_file("s1", "_data"));
  EXPECT_FALSE(r.data.has_value());
  EXPECT_NE(r.error.find("s1_data"), std::string::npos);
  EXPECT_FALSE(level_utils::load_data(&store).has_value());
  // Names outside the sandbox are errors, not code.
  dirs.write_level("s1_data", "return { x = os.exit(1) }");
  EXPECT_FALSE(level_utils::load_data(&store).has_value());
}

TEST_F(StageLoadingTest, EntityListWithPropertyPaths) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  const Value items = level_files::read_text(R"({
      { template = "decal_background", pos = v(512, 384),
        ["render.sprites[1].name"] = "stage_bg", ["render.sprites[1].z"] = 3000 },
      { template = "tower_holder", pos = v(100, 200), ["tower.holder_id"] = "4",
        ["tower.terrain_style"] = TERRAIN_STYLE_JUNGLE, ["tower.default_rally_pos"] = v(110, 150),
        ["ui.nav_mesh_id"] = "4" },
      { template = "tower_holder", pos = v(300, 200), ["editor.game_mode"] = GAME_MODE_HEROIC },
      { template = "tower_holder", pos = v(400, 200), ["editor.game_mode"] = 0 },
      { pos = v(1, 1) },
      { template = "no_such_thing" },
      { template = "decal_defend_point", pos = v(900, 300), ["editor.exit_id"] = 2 } })",
                                             "items", &level_utils::stage_data_env())
                          .value;
  level_utils::insert_entities(&store, items);
  auto q = queued();
  // The heroic-only holder is skipped in campaign; the broken items are skipped with errors.
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0]->render->sprites[0].name, "stage_bg");
  EXPECT_EQ(q[0]->render->sprites[0].z, 3000);
  EXPECT_EQ(q[0]->pos->x, 512);
  EXPECT_EQ(q[1]->tower->holder_id, Value("4"));
  EXPECT_EQ(q[1]->ui->nav_mesh_id, Value("4"));
  EXPECT_EQ(q[1]->tower->default_rally_pos.y, 150);
  EXPECT_EQ(q[1]->render->sprites[0].name, "build_terrain_0005");  // the style filled in
  EXPECT_TRUE(q[1]->sound_events->insert.empty());                 // muted on level insert
  EXPECT_EQ(q[2]->pos->x, 400);                                    // game mode 0: every mode
  EXPECT_EQ(q[3]->editor->exit_id, 2);
  // Table values are copied: entities never share them with the data.
  q[0]->pos->x = 1;
  EXPECT_EQ(items[1]["pos"]["x"], Value(512));

  // In heroic mode the heroic holder comes in; with back references the items learn their
  // entity ids.
  store.pending_inserts.clear();
  store.level_mode = GAME_MODE_HEROIC;
  level_utils::insert_entities(&store, items, true);
  q = queued();
  ASSERT_EQ(q.size(), 5u);
  EXPECT_EQ(items[3]["_id"], Value(q[2]->id));
  EXPECT_EQ(items["_idx"][q[2]->id], items[3]);
}

TEST_F(StageLoadingTest, PropertyPathsOfEntities) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  EntityPtr e = entity_db.create_entity("tower_holder");
  EXPECT_TRUE(level_utils::eval_set_prop(*e, "render.sprites[1].name", Value("x")));
  EXPECT_EQ(level_utils::eval_get_prop(*e, "render.sprites[1].name"), Value("x"));
  EXPECT_TRUE(
      level_utils::eval_set_prop(*e, "tower.default_rally_pos", Value::map({{"x", 3}, {"y", 4}})));
  EXPECT_EQ(e->tower->default_rally_pos.y, 4);
  EXPECT_FALSE(level_utils::eval_set_prop(*e, "render.sprites[5].name", Value("x")));
  EXPECT_FALSE(level_utils::eval_set_prop(*e, "tower.price", Value("not a number")));
  EXPECT_FALSE(level_utils::eval_get_prop(*e, "nothing.here").has_value());
}

TEST_F(StageLoadingTest, DefendPointsHoldersAndTowers) {
  test_log::FixtureGap gap({"entity_db.ERROR"});
  std::vector<StageExit> exits{{"defend_1", std::nullopt, {900, 300}},
                               {"defend_2", std::nullopt, {950, 200}}};
  level_utils::insert_defend_points(&store, &exits, TERRAIN_STYLE_UNDERGROUND);
  level_utils::insert_defend_points(&store, nullptr, 0);  // logged, nothing
  auto q = queued();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1]->pos->x, 950);
  EXPECT_EQ(q[0]->render->sprites[0].name, "defendFlag_underground_0069");
  EXPECT_FALSE(q[0]->editor);  // never registered as an exit again

  store.pending_inserts.clear();
  std::vector<StageHolder> holders{{"1", "desert", "default", {100, 304}, {120, 254}},
                                   {"2", "beach", "piratebarracks", {300, 304}, {320, 254}}};
  std::map<std::string, std::string> tpl{{"2", "tower_barrack_1"}};
  level_utils::insert_holders(&store, &holders, &tpl);
  q = queued();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0]->template_name, "tower_holder");
  EXPECT_EQ(q[0]->render->sprites[0].name, "build_terrain_0004");
  EXPECT_EQ(q[0]->tower->terrain_style, TERRAIN_STYLE_DESERT);
  EXPECT_EQ(q[0]->tower->holder_id, Value("1"));
  EXPECT_EQ(q[0]->ui->nav_mesh_id, Value("1"));
  EXPECT_EQ(q[0]->tower->spent, 0);
  EXPECT_EQ(q[1]->template_name, "tower_barrack_1");
  EXPECT_EQ(q[1]->render->sprites[0].name, "terrain_barrack_0007");
  EXPECT_EQ(q[1]->barrack->rally_pos->x, 320);  // a copy of the default rally point
  EXPECT_EQ(q[1]->tower->default_rally_pos.x, 320);
  // A tower with a price already spent, and a template that does not exist.
  EntityPtr t = level_utils::insert_tower(&store, "tower_barrack_1", "jungle", {5, 6}, {7, 8}, 70,
                                          Value("9"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->tower->spent, 70);
  EXPECT_FALSE(level_utils::insert_tower(&store, "tower_nothing", "desert", {}, {}, {}, Value()));
}

// A background inset from its frame used to be inset again at every restart, shrinking the
// picture each time; now it is always inset from the frame as it was loaded.
TEST_F(StageLoadingTest, BackgroundTrimIsTakenFromTheFrameAsLoaded) {
  level_utils::FrameRects frame{{0, 0, 1024, 768}, {10, 20, 1024, 768}};
  int rebuilt = 0;
  level_utils::set_atlas_frame_lookup([&](const std::string& name)
                                          -> std::optional<level_utils::AtlasFrameAccess> {
    if (name != "stage_bg") return std::nullopt;
    return level_utils::AtlasFrameAccess{&frame, &frame.trim, &frame.f_quad, [&] { ++rebuilt; }};
  });
  const level_utils::FrameRects expected{{2, 2, 1020, 764}, {12, 22, 1020, 764}};
  for (int start = 0; start < 3; ++start) {
    EntityPtr bg =
        level_utils::insert_background(&store, "stage_bg", Z_BACKGROUND, std::nullopt, -2);
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->name, "background");  // what stage scripts find it by
    EXPECT_EQ(frame, expected) << "battle start " << start;
  }
  EXPECT_EQ(rebuilt, 3);
  // A frame loaded afresh (the atlas was reloaded) is taken as it now stands.
  level_utils::FrameRects reloaded{{0, 0, 1024, 768}, {10, 20, 1024, 768}};
  level_utils::set_atlas_frame_lookup(
      [&](const std::string&) -> std::optional<level_utils::AtlasFrameAccess> {
        return level_utils::AtlasFrameAccess{&reloaded, &reloaded.trim, &reloaded.f_quad, {}};
      });
  level_utils::insert_background(&store, "stage_bg", {}, {}, -2);
  EXPECT_EQ(reloaded, expected);
  auto q = queued();
  EXPECT_EQ(q[0]->render->sprites[0].name, "stage_bg");
  EXPECT_FALSE(q[0]->render->sprites[0].animated);
  EXPECT_EQ(q[0]->render->sprites[0].z, Z_BACKGROUND);
  EXPECT_EQ(q[3]->render->sprites[0].z, Z_OBJECTS);  // no layer given
  EXPECT_EQ(q[0]->pos->x, REF_W / 2);
  // A picture without a frame leaves the frames alone.
  level_utils::set_atlas_frame_lookup(
      [](const std::string&) { return std::optional<level_utils::AtlasFrameAccess>(); });
  EXPECT_FALSE(level_utils::apply_background_trim("nothing", -2));
}

TEST_F(StageLoadingTest, BackgroundTrimOnTheImageDatabase) {
  auto f = std::make_shared<zframe::AtlasFrame>();
  f->trim = {0, 0, 1024, 768};
  f->f_quad = {10, 20, 1024, 768};
  f->a_size = {2048, 2048};
  zframe::image_db.db_atlas["stage_bg2"] = f;
  for (int start = 0; start < 2; ++start) {
    level_utils::insert_background(&store, "stage_bg2", Z_BACKGROUND, std::nullopt, -2);
    EXPECT_EQ(f->f_quad, (std::array<int, 4>{12, 22, 1020, 764}));
    EXPECT_EQ(f->quad.w, 1020);
    EXPECT_EQ(f->quad.sw, 2048);
  }
  zframe::image_db.reset();
}

TEST_F(StageLoadingTest, HeroInsertion) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  auto stage = std::make_shared<Stage>();
  stage->locations.exits = {{"defend_1", std::nullopt, {900, 300}}};
  stage->custom_spawn_pos = Point{100, 700};
  store.level = stage;
  int added = 0;
  auto h = signals::register_handler(SGN_HERO_ADDED, [&] { ++added; });

  // The selected hero with the slot's experience just below the second threshold: level 2.
  store.selected_hero = "hero_alric";
  store.selected_hero_status =
      level_files::read_text(
          "{ xp = 5299, skills = { swordsmanship = 2, flurry = 1, nothing = 3 } }", "s")
          .value;
  EntityPtr hero = level_utils::insert_hero(&store);
  ASSERT_TRUE(hero);
  EXPECT_EQ(store.main_hero, hero);
  EXPECT_EQ(hero->hero->level, 2);
  EXPECT_EQ(hero->hero->xp, 5299);
  EXPECT_EQ(hero->hero->skills["swordsmanship"].level, 2);
  EXPECT_EQ(hero->pos->x, 900);  // the first exit
  ASSERT_TRUE(hero->nav_rally->center.has_value());
  EXPECT_EQ(hero->nav_rally->center->x, 900);
  EXPECT_EQ(hero->nav_rally->pos.x, 900);
  EXPECT_EQ(added, 1);

  store.selected_hero_status = level_files::read_text("{ xp = 115300, skills = {} }", "s").value;
  EXPECT_EQ(level_utils::insert_hero(&store)->hero->level, 10);

  // A flying hero starts at the custom spawn point; a named hero is no main hero.
  EntityPtr dragon = level_utils::insert_hero(&store, std::string("hero_dragon"));
  ASSERT_TRUE(dragon);
  EXPECT_EQ(dragon->pos->y, 700);
  EXPECT_NE(store.main_hero, dragon);
  EXPECT_EQ(level_utils::insert_hero(&store, std::string("hero_alric"), Point{5, 6})->pos->x, 5);

  // No selected hero: the default one; an unknown template: nothing.
  store.selected_hero.reset();
  EXPECT_EQ(level_utils::insert_hero(&store)->template_name, "hero_alric");
  EXPECT_FALSE(level_utils::insert_hero(&store, std::string("hero_nobody")));
  // No hero at all: the stage becomes hero-locked.
  fake.hero.clear();
  EXPECT_FALSE(level_utils::insert_hero(&store));
  EXPECT_EQ(stage->locked_hero, true);
  EXPECT_FALSE(level_utils::insert_hero(&store, std::string("hero_alric")));
  signals::remove(h);
}

TEST_F(StageLoadingTest, KillAllEnemies) {
  auto add = [&](const char* tpl) {
    EntityPtr e = entity_db.create_entity(tpl);
    e->health->hp = 100;
    store.entities[e->id] = e;
    return e;
  };
  EntityPtr a = add("enemy_a"), boss = add("eb_boss"), mini = add("eb_mini"),
            immune = add("enemy_immune"), spawns = add("enemy_spawns");
  EntityPtr pending = entity_db.create_entity("enemy_a");
  pending->health->hp = 50;
  store.pending_inserts.push_back(pending);
  EntityPtr spawner = entity_db.create_entity("spawner_x");
  store.entities[spawner->id] = spawner;

  auto alive = level_utils::has_alive_enemies(&store);
  EXPECT_TRUE(alive.alive);
  EXPECT_EQ(alive.in_play, 6);  // five enemies and a spawner that is not eternal
  EXPECT_EQ(alive.pending, 1);
  EXPECT_EQ(level_utils::has_alive_enemies(&store, {"eb_boss", "spawner_x"}).in_play, 4);

  level_utils::kill_all_enemies(&store, true, false);
  EXPECT_EQ(a->health->hp, 0);
  EXPECT_EQ(boss->health->hp, 100);  // bosses are left alive
  EXPECT_EQ(boss->enemy->gold, 10);
  EXPECT_EQ(mini->health->hp, 0);  // minibosses are not
  EXPECT_EQ(immune->health->hp, 100);
  EXPECT_EQ(immune->enemy->gold, 0);  // it still loses its bounty
  EXPECT_EQ(spawns->health->last_damage_types, DAMAGE_NO_SPAWNS);
  EXPECT_EQ(pending->health->hp, 0);
  EXPECT_TRUE(a->vis->bans & F_MOD);
  EXPECT_EQ(a->regen->cooldown, 1e99);
  EXPECT_TRUE(spawner->spawner->interrupt);
  // Spawners kept when asked.
  spawner->spawner->interrupt = false;
  level_utils::kill_all_enemies(&store, false, true);
  EXPECT_FALSE(spawner->spawner->interrupt);

  // Dead enemies count no more (unless they spawn on death); no script: not in play.
  for (auto& [id, e] : store.entities) {
    if (e->health) e->health->dead = true;
    if (e->spawner) e->spawner->eternal = true;
  }
  store.pending_inserts.clear();
  alive = level_utils::has_alive_enemies(&store);
  EXPECT_EQ(alive.in_play, 1);  // the one with death spawns
  spawns->main_script->runs = 0;
  EXPECT_FALSE(level_utils::has_alive_enemies(&store).alive);

  // An entity holding picked enemies out of play keeps the battle going while its script runs.
  EntityPtr carrier = entity_db.create_entity("spawner_x");
  carrier->main_script->runs = 1;
  carrier->spawner->eternal = true;  // counts for what it holds only
  store.entities[carrier->id] = carrier;
  EXPECT_FALSE(level_utils::has_alive_enemies(&store).alive);
  carrier->picked_enemies.push_back(a);
  alive = level_utils::has_alive_enemies(&store);
  EXPECT_TRUE(alive.alive);
  EXPECT_EQ(alive.in_play, 1);
  carrier->picked_enemies.clear();
  EXPECT_FALSE(level_utils::has_alive_enemies(&store).alive);
}

TEST_F(StageLoadingTest, InvalidPathRanges) {
  test_log::ExpectErrors expected({"level_utils.ERROR"});
  Value p = Value::table();
  for (int k = 0; k < 3; ++k) {
    Value sub = Value::table();
    for (int n = 0; n < 50; ++n) sub.push(Value::map({{"x", n * 7}, {"y", 300}}));
    p.push(sub);
  }
  ASSERT_TRUE(path_db.load_value(Value::map({{"paths", Value::list({p})}}), std::nullopt, "t"));
  level_utils::insert_invalid_path_ranges(
      &store, level_files::read_text("{ { path_id = 1, from = 10, to = 12, flags = NF_POWER_1 },"
                                     "  { path_id = 1, from = 30 }, { path_id = 7 } }",
                                     "r", &level_utils::stage_data_env())
                  .value);
  level_utils::insert_invalid_path_ranges(&store, Value());  // nothing
  EXPECT_FALSE(path_db.is_node_valid(1, 11, NF_POWER_1));
  EXPECT_TRUE(path_db.is_node_valid(1, 11, NF_RALLY));
  EXPECT_TRUE(path_db.is_node_valid(1, 29));
  EXPECT_FALSE(path_db.is_node_valid(1, 50, NF_RALLY));  // to the end node, every use
}

TEST_F(StageLoadingTest, WritingStageData) {
  LevelDirs dirs;
  Value data = level_files::read_text(R"(return {
      max_upgrade_level = 5,
      entities_list = {
        { template = "tower_holder", pos = v(300, 200), ["tower.holder_id"] = "2" },
        { template = "decal_background", pos = v(512, 384) },
        { template = "tower_holder", pos = v(100, 200), ["tower.holder_id"] = "1" },
        { template = "tower_holder", pos = v(100, 100), ["tower.holder_id"] = "3",
          ["editor.game_mode"] = 3 },
        { template = "tower_holder", pos = v(100, 100), ["tower.holder_id"] = "4",
          ["editor.game_mode"] = 2 },
      },
      level_mode_overrides = { [1] = { max_upgrade_level = 3 } } })",
                                      "d", &level_utils::stage_data_env())
                   .value;
  level_utils::apply_mode_overrides(data, 1);
  level_utils::insert_entities(&store, data["entities_list"], true);  // the editor's `_idx`
  data.set("locations", Value::table());
  level_utils::restore_mode_overrides(data);
  if constexpr (!DEBUG) {
    test_log::ExpectErrors expected({"only written by development builds"});
    EXPECT_FALSE(level_utils::save_data(data, "w1"));  // the development tools' only
    return;
  }
  ASSERT_TRUE(level_utils::save_data(data, "w1"));
  const std::string text = dirs.read_level("w1_data");
  EXPECT_EQ(text.rfind("return {\n    ", 0), 0u);
  for (const char* gone : {"_idx", "_id =", "_before_ov", "locations"}) {
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  }
  // Read back: the base value, and the records ordered by template, y, x, game mode, with
  // "template" first in each record.
  Value back = level_utils::eval_file(level_files::level_file("w1", "_data")).data.value();
  EXPECT_EQ(back["max_upgrade_level"], Value(5));
  const Value list = back["entities_list"];
  ASSERT_EQ(list.length(), 5);
  EXPECT_EQ(list[1]["template"], Value("decal_background"));
  const char* order[] = {"4", "3", "1", "2"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i + 2]["tower.holder_id"], Value(order[i])) << i;
  EXPECT_LT(text.find("template = \"tower_holder\""), text.find("[\"tower.holder_id\"]"));
}

// A stage file that fails to read used to leave the previous stage's grid (and waves) in
// place as if they were this stage's; now the model is empty and the stage lists the failure.
TEST_F(StageLoadingTest, BattleModelReportsFilesThatFail) {
  test_log::ExpectErrors expected({"data_reader.ERROR", "grid_db.ERROR", "level_utils.ERROR",
                                   "path_db.ERROR", "wave_db.ERROR"});
  TestStageDirs dirs;
  store.level_name = "level98";
  store.level = std::make_shared<Stage>();
  store.visible_coords = VisibleCoords{REF_H, 0, 0, REF_W};
  EXPECT_TRUE(level_utils::load_battle_model(&store).empty());
  EXPECT_TRUE(grid_db.has_grid());
  EXPECT_EQ(path_db.count(), 2);
  EXPECT_EQ(wave_db.groups_count(), 3);
  EXPECT_GT(path_db.get_visible_start_node(1), 1);  // the visible area was used

  LevelDirs broken;
  broken.write_level("level98_grid", "return { grid = ");
  broken.write_level("level98_paths", "return { paths = { { ");
  broken.write_level("level98_waves_campaign", "return { cash = ");
  EXPECT_EQ(level_utils::load_battle_model(&store),
            (std::vector<std::string>{"grid", "paths", "waves"}));
  EXPECT_EQ(store.level->load_failures.size(), 3u);
  EXPECT_FALSE(grid_db.has_grid());
  EXPECT_EQ(path_db.count(), 0);
  EXPECT_EQ(wave_db.groups_count(), 0);
  grid_db.init();
  path_db.init();
  wave_db.init();
}

// A stage whose creeps have no road fails like one without a grid: no paths file, an empty one,
// one without a path that has nodes, or waves sent on a path the stage lacks (a main record, an
// extra one, an endless generator's choice).
TEST_F(StageLoadingTest, AStageWithoutTheRoadsItsWavesWalkIsAFailure) {
  test_log::ExpectErrors expected({"level_utils.ERROR", "path_db.ERROR"});
  const std::string path =
      "{ { v(0, 0), v(100, 0) }, { v(0, 10), v(100, 10) }, "
      "{ v(0, 20), v(100, 20) } }";
  const std::string two_paths = "return { paths = { " + path + ", " + path + " } }";
  const std::string waves_on_2 =
      "return { cash = 100, groups = { { interval = 0, waves = { { delay = 0, path_index = 2, "
      "spawns = { { creep = \"enemy_bouncer\", max = 1, interval = 0 } } } } } } }";
  struct Case {
    const char* name;
    std::optional<std::string> paths;  // nullopt: no paths file
    std::string waves;
    std::string extra;  // the extra list of the campaign table, "" for none
    int mode = GAME_MODE_CAMPAIGN;
    std::vector<std::string> failures;
  };
  const std::vector<Case> cases = {
      {"the stage fits its waves", two_paths, waves_on_2, "", GAME_MODE_CAMPAIGN, {}},
      {"no paths file", std::nullopt, waves_on_2, "", GAME_MODE_CAMPAIGN, {"paths"}},
      {"an empty paths file", "", waves_on_2, "", GAME_MODE_CAMPAIGN, {"paths"}},
      {"a paths file without paths",
       "return { paths = {} }",
       waves_on_2,
       "",
       GAME_MODE_CAMPAIGN,
       {"paths"}},
      {"a paths file whose path has no nodes",
       "return { paths = { { {}, {}, {} } } }",
       waves_on_2,
       "",
       GAME_MODE_CAMPAIGN,
       {"paths"}},
      {"waves on a path the stage lacks",
       "return { paths = { " + path + " } }",
       waves_on_2,
       "",
       GAME_MODE_CAMPAIGN,
       {"waves"}},
      {"extra waves on a path the stage lacks",
       two_paths,
       waves_on_2,
       "return { [1] = { waves = { { delay = 0, path_index = 3, spawns = { { creep = "
       "\"enemy_bouncer\", max = 1, interval = 0 } } } } } }",
       GAME_MODE_CAMPAIGN,
       {"waves"}},
      {"an endless choice of a path the stage lacks",
       two_paths,
       "return { lifes = 10, cash = 100, pathConfig = { { 0 }, { 2 } }, difficulties = { { "
       "max_paths = 1, waves = { { spawns = {} } } } } }",
       "",
       GAME_MODE_ENDLESS,
       {"waves"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelDirs dirs;
    store.level_name = "level90";
    store.level_mode = c.mode;
    store.level = std::make_shared<Stage>();
    dirs.write_level("level90_grid", "return { ox = 0, oy = 0, grid = { { 1, 1, 1 } } }");
    if (c.paths) dirs.write_level("level90_paths", *c.paths);
    const std::string table = std::string("level90_waves_") + WaveDb::mode_word(c.mode);
    dirs.write_level(table, c.waves);
    if (!c.extra.empty()) dirs.write_level(table + "_extra", c.extra);
    EXPECT_EQ(level_utils::load_battle_model(&store), c.failures);
    EXPECT_EQ(store.level->load_failures, c.failures);
    // A stage without roads leaves no paths behind.
    if (!c.failures.empty() && c.failures[0] == "paths") {
      EXPECT_EQ(path_db.count(), 0);
    }
  }
  store.level_mode = GAME_MODE_CAMPAIGN;
  grid_db.init();
  path_db.init();
  wave_db.init();
}

// A data file that is there but cannot be read fails the stage; a stage without one does not.
// The failure of the stage's making stays through every battle start.
TEST_F(StageLoadingTest, ADataFileThatCannotBeReadIsAFailureOfTheStage) {
  test_log::ExpectErrors expected({"data_reader.ERROR", "level_utils.ERROR"});
  LevelDirs dirs;
  store.level_name = "level96";
  dirs.write_level("level96_grid", "return { ox = 0, oy = 0, grid = { { 1, 1, 1 } } }");
  dirs.write_level("level96_paths",
                   "return { paths = { { { v(0, 0) }, { v(0, 0) }, { v(0, 0) } } } }");
  dirs.write_level("level96_waves_campaign", "return { cash = 100, groups = {} }");
  StagePtr fine = level_utils::load_level(&store, "level96");
  ASSERT_TRUE(fine);
  EXPECT_TRUE(fine->load_failures.empty());

  for (const char* text : {"return { level_terrain_type = ", "return 7"}) {
    SCOPED_TRACE(text);
    dirs.write_level("level96_data", text);
    store.level = level_utils::load_level(&store, "level96");
    ASSERT_TRUE(store.level);
    EXPECT_EQ(store.level->load_failures, std::vector<std::string>{"data"});
    EXPECT_TRUE(level_utils::load_battle_model(&store).empty());
    EXPECT_EQ(store.level->load_failures, std::vector<std::string>{"data"});
  }
  EXPECT_EQ(level_utils::failures_text("level96", {"data", "waves"}),
            "stage level96: its data, waves could not be loaded");
  grid_db.init();
  path_db.init();
  wave_db.init();
}

TEST(TestStages, ShippedStagesPassTheLinter) {
  TestStageDirs dirs;
  for (const char* name : {"level96", "level97", "level98"}) {
    stage_lint::Report r = stage_lint::lint_stage(name);
    EXPECT_EQ(r.errors(), 0) << name << ":\n" << r.text();
    EXPECT_EQ(r.warnings(), 0) << name << ":\n" << r.text();
  }
  grid_db.init();
  path_db.init();
  wave_db.init();
}

TEST(TestStages, LinterFindsTheFaults) {
  test_log::FixtureGap gap({"path_db.ERROR"});
  LevelDirs dirs;
  dirs.write_level("bad_grid", "return { ox = -192, oy = 0, grid = { {1, 1, 3}, {1, 1} } }");
  dirs.write_level("bad_paths",
                   "return { paths = { { { {x=-50,y=100}, {x=0,y=100}, {x=7,y=100} },"
                   " { {x=-50,y=121}, {x=0,y=121}, {x=7,y=121} }, { {x=-50,y=79}, {x=0,y=79} } } },"
                   " connections = { [1] = 4 } }");
  dirs.write_level(
      "bad_loc",
      "return { holders = { { id = 'a', pos = { x = 0, y = 96 } }, { id = '2', pos = { x = 300, "
      "y = 300 } }, { id = '02', pos = { x = 300, y = 400 } } }, exits = {}, entrances = {} }");
  dirs.write_level(
      "bad_waves_campaign",
      "return { cash = 1, groups = { { interval = 1, waves = { { delay = 0, path_index = 1,"
      " spawns = { { creep = 'x', max = 1 } } }, { delay = 0, path_index = 2, spawns = { {"
      " creep = 'x', max = 1 } } } } } } }");
  stage_lint::Report r = stage_lint::lint_stage("bad");
  const std::string t = r.text();
  for (const char* expected :
       {"grid: 1 columns differ", "grid: 1 cells hold no valid terrain",
        "path 1: sub-paths of 3, 3 and 2 nodes", "connection 1 -> 4",
        "\"a\" (locations): its id is not", "another holder has the number 2",
        "holder a at (0, 100) lies on path 1", "no exit",
        "error: bad_waves_campaign group 1 wave 2 uses path 2, which the stage lacks"}) {
    EXPECT_NE(t.find(expected), std::string::npos) << expected << "\n" << t;
  }
  // A wave on a path without an entrance only shows no flag: stages send such waves.
  EXPECT_NE(t.find("warning: bad_waves_campaign group 1 wave 1 uses path 1, which has no "
                   "entrance: its wave shows no flag"),
            std::string::npos)
      << t;
  EXPECT_EQ(t.find("error: bad_waves_campaign group 1 wave 1"), std::string::npos) << t;
  grid_db.init();
  path_db.init();
  wave_db.init();
}

}  // namespace
