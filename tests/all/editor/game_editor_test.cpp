#include "all/editor/game_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/editor/game_editor_gui.h"
#include "all/editor/game_editor_widgets.h"
#include "all/editor/path_edit.h"
#include "all/editor/stage_authoring.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/stage.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/dump.h"
#include "lib/zcore/log.h"
#include "platform/event.h"
#include "tests/all/editor/editor_templates.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/level_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using game_editor::GameEditor;
using game_editor::Overlay;
using zcore::Value;

// The game's build site, which the family leaves to the game.
void holder_template(EntityDb& db) {
  auto holder = db.register_t("tower_holder");
  db.add_comps(holder, {"pos", "render", "tower", "ui", "editor"});
  holder->render->sprites[0].name = "build_terrain_%04i";
  holder->render->sprites[0].animated = false;
}

// The editor's log lines while `fn` runs.
template <class F>
std::string editor_lines(F fn, zcore::Logger& l = game_editor::log()) {
  std::string out;
  auto old = l.print_fn;
  const int old_level = l.level;
  l.print_fn = [&](const std::string& line) { out += line; };
  l.level = zcore::log::INFO_LEVEL;
  fn();
  l.print_fn = old;
  l.level = old_level;
  return out;
}

// Release builds write no stage file (the writers refuse there).
#define REQUIRE_STAGE_WRITERS()                                             \
  do {                                                                      \
    if constexpr (!DEBUG) GTEST_SKIP() << "release builds write no stages"; \
  } while (false)

// The editor over a temporary copy of the test stages 97 and 98.
class GameEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.templates = holder_template;
    fake.on_load_animations = [] {};  // the game's table; the family's markers use none
    for (const auto& f : std::filesystem::directory_iterator(test_levels_dir())) {
      const std::string name = f.path().filename().string();
      if (name.rfind("level97", 0) == 0 || name.rfind("level98", 0) == 0)
        std::filesystem::copy_file(f.path(), dirs.dir() / name);
    }
    editor.init(1024, 768, {});
  }
  void TearDown() override {
    editor.destroy();
    entity_db.load({});
    grid_db.init();
    path_db.init();
  }
  bool load(double idx, double mode = GAME_MODE_CAMPAIGN) { return editor.level_load(idx, mode); }
  // Stage 97 with the entities tool shown.
  game_editor::EditorGui& entities_tool() {
    EXPECT_TRUE(load(97));
    editor.gui->show_tool("entities");
    return *editor.gui;
  }
  EntityPtr holder(const std::string& id) {
    for (const auto& [eid, e] : editor.store->entities) {
      if (e->tower && e->tower->holder_id == Value(id)) return e;
    }
    return nullptr;
  }
  // A band of no-walk land (a brush of 5) across the road at x 420, from y 200 to 440.
  void paint_band() {
    game_editor::EditorGui& gui = *editor.gui;
    gui.show_tool("grid");
    for (const char* k : {"e", "d", "=", "="}) gui.key_released(k);
    for (double y = 200; y <= 440; y += 16) gui.grid_paint(420, y, 1);
  }
  // A key held down (or let go) as the framework reports it.
  static void hold(const char* key, bool down) {
    platform::Event e;
    e.type = down ? platform::EventType::keypressed : platform::EventType::keyreleased;
    e.key = key;
    platform::event::push(e);
    platform::event::pump();
  }
  Value read_back(const std::string& name) {
    return level_utils::eval_file(level_files::level_file(name, "_data")).data.value_or(Value());
  }

  // The stage's pictures are the game's atlases, which this fixture does not load.
  test_log::FixtureGap gap{{"image_db.ERROR"}};
  game_module_test::FakeGame fake;
  game_module_test::InstalledGame installed{fake};
  LevelDirs dirs;
  editor_test::EditorTemplates templates;
  GameEditor editor;
};

TEST_F(GameEditorTest, TheCustomStageLoadsOnceInTheCampaignMode) {
  editor.set_args(EditorArgs{97, "iphonehd"});
  editor.update(1.0 / 30);
  ASSERT_TRUE(editor.has_stage());
  EXPECT_EQ(editor.store->level_name, "level97");
  EXPECT_EQ(editor.store->level_mode, GAME_MODE_CAMPAIGN);
  EntityPtr h1 = holder("1");
  ASSERT_TRUE(h1);
  h1->pos->x = 155;
  editor.update(1.0 / 30);  // no reload: the edit stays
  EXPECT_EQ(holder("1")->pos->x, 155);
  // Holder 7 is the iron mode's: not shown in the campaign.
  EXPECT_FALSE(holder("7"));
  EXPECT_TRUE(editor.undo_active);
}

TEST_F(GameEditorTest, WithoutAStageNothingIsSavedOrLoadedTwice) {
  editor.update(1.0 / 30);
  EXPECT_FALSE(editor.has_stage());
  test_log::ExpectErrors expected({"no stage is loaded"});
  EXPECT_FALSE(editor.level_save(79));
  EXPECT_FALSE(dirs.exists("level79_grid"));
  EXPECT_FALSE(editor.level_save(std::nullopt));  // no number: nothing, no line
}

// The level and mode fields step by tenths: only whole stage and mode numbers form a name.
TEST_F(GameEditorTest, NumbersThatAreNoStageAreRefusedBeforeAnyReadOrWrite) {
  const struct {
    double idx, mode;
    const char* error;
  } cases[] = {
      {97.1, 1, "stage 97.1 is not a whole number"},
      {0, 1, "stage 0 is not"},
      {100, 1, "stage 100 is not"},
      {97, 0, "game mode 0 is not"},
      {97, 1.5, "game mode 1.5 is not"},
      {97, 5, "game mode 5 is not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    test_log::ExpectErrors expected({c.error});
    EXPECT_FALSE(load(c.idx, c.mode));
    EXPECT_FALSE(editor.has_stage());
  }
  ASSERT_TRUE(load(97));
  for (double bad : {79.5, 0.0, 100.0}) {
    test_log::ExpectErrors expected({"is not a whole number"});
    EXPECT_FALSE(editor.level_save(bad));
  }
  EXPECT_EQ(editor.store->level_name, "level97");
  for (const auto& f : std::filesystem::directory_iterator(dirs.dir()))
    EXPECT_EQ(f.path().filename().string().rfind("level", 0), 0u);
  EXPECT_FALSE(dirs.exists("level79_data"));
  EXPECT_FALSE(dirs.exists("level00_data"));
}

TEST_F(GameEditorTest, SavingUnderAnotherNumberWritesThatStage) {
  REQUIRE_STAGE_WRITERS();
  ASSERT_TRUE(load(97, GAME_MODE_HEROIC));
  ASSERT_TRUE(editor.level_save(79));
  EXPECT_EQ(editor.store->level_idx, 79);
  EXPECT_EQ(editor.store->level_name, "level79");
  for (const char* f : {"level79_paths", "level79_grid", "level79_data"})
    EXPECT_TRUE(dirs.exists(f)) << f;
  const Value back = read_back("level79");
  // The heroic override is written as it stands, the base value at the top.
  EXPECT_EQ(back["max_upgrade_level"], Value(5));
  EXPECT_EQ(back["level_mode_overrides"][GAME_MODE_HEROIC]["max_upgrade_level"], Value(4));
  // The iron holder, never shown in this mode, is written back unchanged.
  int holders = 0, iron = 0;
  const Value list = back["entities_list"];
  for (int i = 1; i <= list.length(); ++i) {
    if (list[i]["template"] != Value("tower_holder")) continue;
    ++holders;
    if (list[i]["editor.game_mode"] == Value(GAME_MODE_IRON)) {
      ++iron;
      EXPECT_EQ(list[i]["tower.holder_id"], Value("7"));
      EXPECT_EQ(list[i]["pos"]["x"], Value(250));
    }
  }
  EXPECT_EQ(holders, 7);
  EXPECT_EQ(iron, 1);
  const std::string text = dirs.read_level("level79_data");
  for (const char* gone : {" _idx", " _id =", "_before_ov"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  // The grid and paths are the stage's own.
  EXPECT_EQ(dirs.read_level("level79_grid"), dirs.read_level("level97_grid"));
}

TEST_F(GameEditorTest, LoadingAndSavingAtOnceChangesNoStageFile) {
  REQUIRE_STAGE_WRITERS();
  const Value before = read_back("level97");
  std::map<std::string, std::string> files;
  for (const char* f : {"level97_grid", "level97_curves", "level97_grid_source", "level97_paths"})
    files[f] = dirs.read_level(f);
  ASSERT_TRUE(load(97));
  ASSERT_TRUE(editor.level_save(97));
  for (const auto& [f, text] : files) EXPECT_EQ(dirs.read_level(f), text) << f;
  // The same record; the entity list in the writer's order (template, y, x, game mode).
  const Value after = read_back("level97");
  after.as_table()->for_each([&](const Value& k, const Value& v) {
    if (k != Value("entities_list")) {
      EXPECT_TRUE(zcore::deep_equal(v, before[k])) << k.describe();
    }
  });
  EXPECT_EQ(after.as_table()->keys().size(), before.as_table()->keys().size());
  const Value list = after["entities_list"], old_list = before["entities_list"];
  ASSERT_EQ(list.length(), old_list.length());
  for (int i = 1; i <= old_list.length(); ++i) {
    bool found = false;
    for (int j = 1; j <= list.length() && !found; ++j)
      found = zcore::deep_equal(list[j], old_list[i]);
    EXPECT_TRUE(found) << zcore::getdump(old_list[i]);
  }
}

TEST_F(GameEditorTest, ASecondSaveWritesTheSameBytesAndANewEntityOnce) {
  REQUIRE_STAGE_WRITERS();
  ASSERT_TRUE(load(97));
  ASSERT_TRUE(editor.level_save(79));
  const std::string first = dirs.read_level("level79_data");
  ASSERT_TRUE(editor.level_save(79));
  EXPECT_EQ(dirs.read_level("level79_data"), first);

  // A new holder and a marker of an editor script.
  EntityPtr added = entity_db.create_entity("tower_holder");
  added->pos->x = 512;
  added->pos->y = 111;
  added->tower->holder_id = Value("8");
  EntityPtr marker = entity_db.create_entity("tower_holder");
  marker->pos->x = 512;
  marker->pos->y = 222;
  marker->editor->scaffold = true;
  editor.simulation.queue_insert_entity(added);
  editor.simulation.queue_insert_entity(marker);
  for (int i = 0; i < 2; ++i) editor.update(1.0 / 30);
  ASSERT_TRUE(editor.store->entities.count(added->id));
  ASSERT_TRUE(editor.level_save(79));
  ASSERT_TRUE(editor.level_save(79));
  const Value list = read_back("level79")["entities_list"];
  int at_111 = 0, at_222 = 0;
  for (int i = 1; i <= list.length(); ++i) {
    if (list[i]["pos"]["y"] == Value(111)) ++at_111;
    if (list[i]["pos"]["y"] == Value(222)) ++at_222;
  }
  EXPECT_EQ(at_111, 1);
  EXPECT_EQ(at_222, 0);
}

// A band of no-walk land painted across the road and saved as stage 79 is what a battle of 79
// reads (with 97's wave table beside it).
TEST_F(GameEditorTest, APaintedStageIsWhatTheBattleReads) {
  REQUIRE_STAGE_WRITERS();
  ASSERT_TRUE(load(97));
  paint_band();
  EXPECT_EQ(editor.gui->brush_size(), 5);
  ASSERT_TRUE(editor.level_save(79));
  std::filesystem::copy_file(dirs.dir() / "level97_waves_campaign.tbl",
                             dirs.dir() / "level79_waves_campaign.tbl");
  grid_db.init();
  path_db.init();
  Store battle;
  battle.level_name = "level79";
  battle.level_mode = GAME_MODE_CAMPAIGN;
  battle.level = level_utils::load_level(&battle, "level79");
  ASSERT_TRUE(battle.level);
  EXPECT_TRUE(level_utils::load_battle_model(&battle).empty());
  EXPECT_EQ(grid_db.cell_type(420, 300).value, TERRAIN_LAND | TERRAIN_NOWALK);
  EXPECT_EQ(grid_db.cell_type(420 + 40, 300).value, TERRAIN_LAND | TERRAIN_NOWALK);
  EXPECT_NE(grid_db.cell_type(420 + 48, 300).value, TERRAIN_LAND | TERRAIN_NOWALK);
  EXPECT_EQ(battle.level->max_upgrade_level, 5);
  ASSERT_TRUE(battle.level->nav_mesh);
  EXPECT_EQ(battle.level->nav_mesh->size(), 7u);
}

// A stage made from sources is saved through them: the painted cells become the grid
// source's last areas, and the stage files are what the stage tool makes of the sources.
TEST_F(GameEditorTest, AStageMadeFromSourcesIsSavedThroughThem) {
  REQUIRE_STAGE_WRITERS();
  ASSERT_TRUE(load(97));
  paint_band();
  ASSERT_TRUE(editor.level_save(79));
  EXPECT_EQ(dirs.read_level("level79_curves"), dirs.read_level("level97_curves"));
  const std::string source = dirs.read_level("level79_grid_source");
  const std::string own = dirs.read_level("level97_grid_source");
  EXPECT_NE(source.find("painted in the level editor"), std::string::npos);
  // The source's own text is kept, its comments too.
  EXPECT_EQ(source.substr(0, own.find("  },\n}")), own.substr(0, own.find("  },\n}")));
  // What the stage tool makes of the written sources is the written files, byte for byte.
  auto read = [&](const char* f) {
    return level_files::read(level_files::level_file(f, ""), &level_utils::stage_data_env())
        .value;
  };
  std::string error;
  const auto paths_text = stage_authoring::paths_file_text(read("level79_curves"), &error);
  ASSERT_TRUE(paths_text) << error;
  EXPECT_EQ(*paths_text, dirs.read_level("level79_paths"));
  PathDb paths;
  ASSERT_TRUE(paths.load_value(read("level79_paths"), std::nullopt, "level79_paths"));
  const auto spec = stage_authoring::grid_spec_from_value(read("level79_grid_source"), &error);
  ASSERT_TRUE(spec) << error;
  GridDb made;
  stage_authoring::paint_grid(made, *spec, paths);
  EXPECT_EQ(made.save_text(), dirs.read_level("level79_grid"));
  EXPECT_EQ(made.cell_type(420, 300).value, TERRAIN_LAND | TERRAIN_NOWALK);
  EXPECT_EQ(made.cell_type(420 + 40, 300).value, TERRAIN_LAND | TERRAIN_NOWALK);
  EXPECT_EQ(made.cell_type(420 + 48, 300).value, grid_db.cell_type(420 + 48, 300).value);
  // Saved again unchanged: the same sources and files, no area twice.
  std::map<std::string, std::string> files;
  for (const char* f : {"level79_grid_source", "level79_grid", "level79_paths", "level79_data"})
    files[f] = dirs.read_level(f);
  ASSERT_TRUE(editor.level_save(79));
  for (const auto& [f, text] : files) EXPECT_EQ(dirs.read_level(f), text) << f;
}

// A road moved in the paths tool takes its corridor of the grid and the holders its holders
// source stands beside it along when the stage is saved.
TEST_F(GameEditorTest, AMovedRoadTakesItsCorridorAndOpenHoldersAlong) {
  REQUIRE_STAGE_WRITERS();
  level_files::write_file((dirs.dir() / "level97_holders.tbl").string(),
                          "return { comment = \"Locations of the test stage.\", style = "
                          "\"desert\", type = \"default\",\n"
                          "  holders = { { id = \"9\", beside = { path = 1, node = 75, side = "
                          "\"left\", distance = 60 } } },\n"
                          "  entrances = {}, exits = {} }\n",
                          nullptr);
  auto saved = [&] {
    EXPECT_TRUE(editor.level_save(79));
    const Value loc = level_files::read(level_files::level_file("level79", "_loc"),
                                        &level_utils::stage_data_env())
                          .value;
    GridDb grid;
    EXPECT_TRUE(grid.load("level79"));
    return std::make_pair(zcore::Point{loc["holders"][1]["pos"]["x"].number_or(0),
                                       loc["holders"][1]["pos"]["y"].number_or(0)},
                          grid.cell_type(350, 285).value);
  };
  ASSERT_TRUE(load(97));
  const auto [holder_before, cell_before] = saved();
  // Path 1's anchor at (500, 380) taken down to (500, 300).
  ASSERT_TRUE(game_editor::path_edit::set_node_pos(path_db, 1, 7, 500, 300));
  const auto [holder_after, cell_after] = saved();
  EXPECT_LT(holder_after.y, holder_before.y - 20) << holder_before.y << " " << holder_after.y;
  EXPECT_NE(cell_after, cell_before);
  EXPECT_EQ(cell_after, grid_db.cell_type(200, 300).value);  // the road's own corridor
}

TEST_F(GameEditorTest, AStageWithoutDataOrGridStartsEmptyAndIsWrittenWhole) {
  REQUIRE_STAGE_WRITERS();
  std::filesystem::remove(dirs.dir() / "level98_grid.tbl");
  const std::string lines = editor_lines([&] { ASSERT_TRUE(load(98)); });
  EXPECT_NE(lines.find("WARNING"), std::string::npos) << lines;
  EXPECT_NE(lines.find("stage level98 has no data file; starting from an empty one"),
            std::string::npos);
  EXPECT_EQ(grid_db.grid_w, 88);
  EXPECT_EQ(grid_db.grid_h, 48);
  EXPECT_EQ(grid_db.ox, -192);
  EXPECT_EQ(grid_db.oy, 0);
  EXPECT_EQ(grid_db.get_cell(1, 1), TERRAIN_NONE);
  ASSERT_TRUE(editor.level_save(98));
  ASSERT_TRUE(dirs.exists("level98_data"));
  ASSERT_TRUE(dirs.exists("level98_grid"));
  GridDb back;
  ASSERT_TRUE(back.load("level98"));
  EXPECT_EQ(back.grid_w, 88);
  EXPECT_EQ(back.grid_h, 48);
  EXPECT_EQ(back.ox, -192);
}

TEST_F(GameEditorTest, ReleaseBuildsSaveNothing) {
  if constexpr (DEBUG) GTEST_SKIP() << "development builds write stages";
  ASSERT_TRUE(load(97));
  test_log::ExpectErrors expected({"stages are only written by development builds"});
  EXPECT_FALSE(editor.level_save(79));
  EXPECT_FALSE(dirs.exists("level79_grid"));
}

TEST_F(GameEditorTest, EntitiesAtPosAreStrictlyInside) {
  ASSERT_TRUE(load(97));
  // Holder 1 stands at (150, 380).
  const struct {
    double x, y, size;
    bool found;
  } cases[] = {
      {150, 380, 4, true},  {153.9, 383.9, 4, true}, {154, 380, 4, false},
      {150, 376, 4, false}, {146, 380, 4, false},    {154, 380, 4.01, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " size " << c.size);
    const auto found = editor.entities_at_pos(c.x, c.y, c.size);
    EXPECT_EQ(found.size(), c.found ? 1u : 0u);
  }
}

TEST_F(GameEditorTest, TheUndoStack) {
  ASSERT_TRUE(load(97));
  EntityPtr a = holder("1"), b = holder("2");
  ASSERT_TRUE(a && b);
  editor.undo_push_entity(true, a->id, {{"pos.x", Value(150)}, {"pos.y", Value(380)}});
  a->pos->x = 160;
  editor.undo_push_entity(true, a->id, {{"pos.x", Value(160)}, {"pos.y", Value(380)}});
  a->pos->x = 170;
  ASSERT_EQ(editor.undo_stack.size(), 1u);  // one drag, one entry
  editor.undo_push_entity(true, b->id, {{"pos.x", Value(300)}, {"pos.y", Value(400)}});
  EXPECT_EQ(editor.undo_stack.size(), 2u);  // another entity's drag
  editor.undo_push_entity(false, b->id, {{"pos.x", Value(300)}, {"pos.y", Value(400)}});
  EXPECT_EQ(editor.undo_stack.size(), 3u);  // a nudge is no drag
  editor.undo_pop();
  editor.undo_pop();
  editor.undo_pop();
  EXPECT_EQ(a->pos->x, 150);  // the position from before the drag
  EXPECT_TRUE(editor.undo_stack.empty());
  editor.undo_pop();  // nothing

  // An entry whose entity is gone is dropped.
  editor.undo_push_entity(false, 9999, {{"pos.x", Value(1)}});
  {
    test_log::ExpectErrors expected({"Undo could not find entity with id:9999"});
    editor.undo_pop();
  }
  EXPECT_TRUE(editor.undo_stack.empty());

  // The newest thousand are kept.
  for (int i = 0; i < 1005; ++i) editor.undo_push_entity(false, a->id, {{"pos.x", Value(i)}});
  ASSERT_EQ(editor.undo_stack.size(), game_editor::UNDO_LIMIT);
  EXPECT_EQ(editor.undo_stack.front().props[0].second, Value(5));
  EXPECT_EQ(editor.undo_stack.back().props[0].second, Value(1004));

  // No pushes while no stage is loaded.
  editor.undo_active = false;
  editor.undo_push_entity(false, a->id, {{"pos.x", Value(1)}});
  EXPECT_EQ(editor.undo_stack.size(), game_editor::UNDO_LIMIT);
}

TEST_F(GameEditorTest, OverlaysAreRepaintedOnlyWhenDirty) {
  ASSERT_TRUE(load(97));
  editor.repaint_overlays();
  for (Overlay o : game_editor::OVERLAYS) EXPECT_EQ(editor.overlay(o).repaints, 0);  // hidden
  editor.set_visible(Overlay::grid, true);
  editor.set_visible(Overlay::entities, true);
  for (int i = 0; i < 3; ++i) editor.repaint_overlays();
  // Without a canvas (no window) each frame tries again; with one, once until marked dirty.
  const int grid_once = editor.overlay(Overlay::grid).canvas ? 1 : 3;
  EXPECT_EQ(editor.overlay(Overlay::grid).repaints, grid_once);
  editor.mark_dirty(Overlay::grid);
  editor.repaint_overlays();
  EXPECT_EQ(editor.overlay(Overlay::grid).repaints, grid_once + 1);
  EXPECT_EQ(editor.overlay(Overlay::paths).repaints, 0);
}

TEST_F(GameEditorTest, TheNavigationMeshFollowsTheHolders) {
  ASSERT_TRUE(load(97));
  const NavMesh& mesh = *editor.store->level->nav_mesh;
  // Holder 7 is not shown in the campaign, but its item is written back: its row stays.
  EXPECT_EQ(mesh.size(), 7u);
  EXPECT_EQ(mesh.at(7)[0], 4);
  EXPECT_EQ(mesh.at(1)[0], 2);
  EXPECT_FALSE(mesh.at(1)[2]);
  EntityPtr added = entity_db.create_entity("tower_holder");
  added->pos->x = 512;
  added->pos->y = 111;
  added->tower->holder_id = Value("8");
  editor.simulation.queue_insert_entity(added);
  for (int i = 0; i < 2; ++i) editor.update(1.0 / 30);
  editor.sanitize_nav_mesh();
  EXPECT_EQ(added->ui->nav_mesh_id, Value("8"));
  EXPECT_TRUE(editor.store->level->nav_mesh->count(8));
  EXPECT_TRUE(editor.store->level->data["nav_mesh"][8].is_table());
}

// A neighbour set by a selector of the navigation tool is what the save writes.
TEST_F(GameEditorTest, ASelectorsNeighbourIsSaved) {
  REQUIRE_STAGE_WRITERS();
  ASSERT_TRUE(load(97));
  game_editor::EditorGui& gui = *editor.gui;
  gui.show_tool("nav");
  gui.select_entity_nav(holder("1").get());
  auto* left = dynamic_cast<game_editor::ZEEnum*>(gui.view("nav_id_left"));
  ASSERT_TRUE(left);
  left->set_value(2);  // the second row: holder 2
  EXPECT_EQ(editor.store->level->nav_mesh->at(1)[2], 2);
  ASSERT_TRUE(editor.level_save(79));
  EXPECT_EQ(read_back("level79")["nav_mesh"][1][3], Value(2));
}

// The entities tool over stage 97 (holder 1 at (150, 380), holder 2 elsewhere).
TEST_F(GameEditorTest, TheEntitiesToolSelectsMovesAndUndoes) {
  game_editor::EditorGui& gui = entities_tool();
  EntityPtr a = holder("1");
  ASSERT_TRUE(a);
  // A second entity within 4 units: clicks alternate between the two.
  EntityPtr near = entity_db.create_entity("tower_holder");
  *near->pos = zcore::Point{152, 381};
  editor.simulation.queue_insert_entity(near);
  for (int i = 0; i < 2; ++i) editor.update(1.0 / 30);
  std::vector<int> picked;
  for (int i = 0; i < 3; ++i) {
    gui.select_entity(gui.entities_select(150, 380, game_editor::PICK_SIZE));
    picked.push_back(gui.entity_selected().value_or(0));
  }
  EXPECT_EQ(picked, (std::vector<int>{a->id, near->id, a->id}));

  // A selection records one entry; "undo" right after leaves the position.
  editor.undo_stack.clear();
  gui.select_entity(a);
  EXPECT_EQ(editor.undo_stack.size(), 1u);
  gui.undo();
  EXPECT_FALSE(gui.entity_selected());
  EXPECT_EQ(zcore::Point(*a->pos), (zcore::Point{150, 380}));

  // Arrows by 1; a drag and the release's selection undone in two steps.
  gui.select_entity(a);
  gui.move_entity("right");
  gui.move_entity("up");
  EXPECT_EQ(zcore::Point(*a->pos), (zcore::Point{151, 381}));
  // With either shift key held, by 10.
  for (const char* shift : {"lshift", "rshift"}) {
    hold(shift, true);
    gui.move_entity("left");
    hold(shift, false);
  }
  gui.move_entity("down");
  EXPECT_EQ(zcore::Point(*a->pos), (zcore::Point{131, 380}));
  gui.down_tool(1, 0, 0);
  for (double x : {160.0, 170.0, 180.0}) gui.entities_move(x, 390);
  gui.up_tool(1, 0, 0);
  gui.select_entity(a);  // the release's click
  gui.undo();
  EXPECT_EQ(zcore::Point(*a->pos), (zcore::Point{180, 390}));
  gui.undo();
  EXPECT_EQ(zcore::Point(*a->pos), (zcore::Point{131, 380}));
}

// The template field takes typing while no entity is selected, and a tap on a suggestion row;
// after a selection typing goes nowhere.
TEST_F(GameEditorTest, TheTemplateFieldTakesTypingAndASuggestionsTap) {
  game_editor::EditorGui& gui = entities_tool();
  auto* field = dynamic_cast<game_editor::ZEProp*>(gui.view("entities_insert_template"));
  ASSERT_TRUE(field);
  ASSERT_TRUE(gui.window());
  auto type = [&](const char* t) {
    platform::Event e;
    e.type = platform::EventType::textinput;
    e.text = t;
    editor.on_input(e);
  };
  type("_x");
  EXPECT_EQ(field->value, "tower_holder_x");
  gui.select_entity(holder("1"));
  type("y");
  EXPECT_EQ(field->value, "tower_holder_x");
  gui.select_entity(nullptr);
  type("y");
  EXPECT_EQ(field->value, "tower_holder_xy");

  field->set_value("tower_hol");
  gui.search_entity_suggestions();
  ASSERT_FALSE(gui.suggestions().empty());
  zframe::zui::ZView* list = gui.view("entities_search_suggestions");
  ASSERT_TRUE(list);
  const auto [x, y] = list->view_to_screen(list->size.x / 2, 10);  // the first row
  for (auto type : {platform::EventType::mousepressed, platform::EventType::mousereleased}) {
    platform::Event e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = 1;
    editor.on_input(e);
  }
  EXPECT_EQ(field->value, gui.suggestions().front());
  EXPECT_EQ(field->value, "tower_holder");
}

TEST_F(GameEditorTest, TheEntitiesToolInsertsDeletesDuplicatesAndSearches) {
  game_editor::EditorGui& gui = entities_tool();
  const size_t before = editor.store->entities.size();
  gui.insert_entity();  // the field starts with "tower_holder"
  for (int i = 0; i < 2; ++i) editor.update(1.0 / 30);
  ASSERT_EQ(editor.store->entities.size(), before + 1);
  const std::vector<EntityPtr> made = editor.entities_at_pos(512, 334);
  ASSERT_EQ(made.size(), 1u);
  // On the stage's ground, as its own holders: the battle draws a holder by it.
  EXPECT_EQ(made[0]->tower->terrain_style, TERRAIN_STYLE_DESERT);

  // Delete removes the data row and its index entry.
  EntityPtr b = holder("2");
  ASSERT_TRUE(b);
  const Value list = editor.store->level->data["entities_list"];
  const int rows = list.length();
  ASSERT_TRUE(list["_idx"][b->id].is_table());
  gui.select_entity(b);
  gui.delete_entity();
  for (int i = 0; i < 2; ++i) editor.update(1.0 / 30);
  EXPECT_EQ(list.length(), rows - 1);
  EXPECT_TRUE(list["_idx"][b->id].is_nil());
  EXPECT_FALSE(editor.store->entities.count(b->id));
  EXPECT_FALSE(gui.entity_selected());

  // Duplicate copies the property rows and selects the copy.
  EntityPtr a = holder("1");
  a->editor->props = {{"tower.holder_id", PT_STRING, {}}, {"pos", PT_COORDS, {}}};
  gui.select_entity(a);
  gui.duplicate_entity();
  for (int i = 0; i < 2; ++i) editor.update(1.0 / 30);
  const auto copy = editor.store->entities.find(gui.entity_selected().value_or(0));
  ASSERT_NE(copy, editor.store->entities.end());
  EXPECT_NE(copy->second->id, a->id);
  EXPECT_EQ(copy->second->tower->holder_id, Value("1"));
  EXPECT_EQ(zcore::Point(*copy->second->pos), zcore::Point(*a->pos));

  // Search: "tow" asks the templates (at most 10 names), "to" keeps the old list.
  auto* field = dynamic_cast<game_editor::ZEProp*>(gui.view("entities_insert_template"));
  ASSERT_TRUE(field);
  field->set_value("tow");
  gui.search_entity_suggestions();
  const std::vector<std::string> found = gui.suggestions();
  EXPECT_FALSE(found.empty());
  EXPECT_LE(found.size(), 10u);
  field->set_value("to");
  gui.search_entity_suggestions();
  EXPECT_EQ(gui.suggestions(), found);
  // Hide and show the named template's sprites.
  field->set_value("tower_holder");
  gui.set_template_hidden(true);
  EXPECT_TRUE(a->render->sprites[0].hidden);
  gui.set_template_hidden(false);
  EXPECT_FALSE(a->render->sprites[0].hidden);

  // An unknown kind of property row is logged and left out.
  a->editor->props = {{"pos", 99, {}}};
  {
    test_log::ExpectErrors expected({"Property:pos unknown property type: 99"});
    gui.select_entity(a);
  }
}

// A stage with a module: the holder its module places is looked at but not moved, nothing is
// inserted or duplicated, and the mesh edits are logged for pasting into the module, never
// written to a data file.
TEST_F(GameEditorTest, AModuleStagesEntitiesAndMeshStayInItsModule) {
  REQUIRE_STAGE_WRITERS();
  struct Module : Stage {
    void load(Store* store) override {
      EntityPtr e = entity_db.create_entity("tower_holder");
      *e->pos = zcore::Point{600, 600};
      e->tower->holder_id = Value("9");
      level_utils::queue_insert(store, e);
    }
  };
  stage_modules::add("level79", [] { return std::make_shared<Module>(); });
  struct Unregister {
    ~Unregister() { stage_modules::remove("level79"); }
  } unregister;
  for (const char* f : {"_paths", "_grid", "_curves", "_grid_source"})
    std::filesystem::copy_file(dirs.dir() / ("level97" + std::string(f) + ".tbl"),
                               dirs.dir() / ("level79" + std::string(f) + ".tbl"));
  ASSERT_TRUE(load(79));
  game_editor::EditorGui& gui = *editor.gui;
  gui.show_tool("entities");
  const std::vector<EntityPtr> placed = editor.entities_at_pos(600, 600);
  ASSERT_EQ(placed.size(), 1u);
  EntityPtr module_holder = placed.front();
  const size_t before = editor.store->entities.size();
  const std::string out = editor_lines(
      [&] {
        gui.select_entity(module_holder);
        EXPECT_EQ(gui.entity_selected(), module_holder->id);
        gui.move_entity("left");
        gui.duplicate_entity();
        gui.insert_entity();
        for (int i = 0; i < 2; ++i) editor.update(1.0 / 30);
      },
      game_editor::gui_log());
  for (const char* refused :
       {"editing an entity refused: stage level79's entities live in its module",
        "duplicating an entity refused", "inserting an entity refused"})
    EXPECT_NE(out.find(refused), std::string::npos) << refused << "\n" << out;
  EXPECT_EQ(zcore::Point(*module_holder->pos), (zcore::Point{600, 600}));
  EXPECT_EQ(editor.store->entities.size(), before);

  gui.show_tool("nav");
  gui.select_entity_nav(module_holder.get());
  const std::string mesh_lines = editor_lines([&] { gui.nav_button("nav_nearest_sel"); });
  EXPECT_NE(
      mesh_lines.find("stage level79: its navigation mesh lives in its module; nav_mesh_of({"),
      std::string::npos)
      << mesh_lines;
  EXPECT_NE(mesh_lines.find("{9, {0, 0, 0, 0}}"), std::string::npos) << mesh_lines;
  ASSERT_TRUE(editor.level_save(79));
  EXPECT_FALSE(dirs.exists("level79_data"));
}

// An entity a stage module placed is selected and looked at; moving or deleting it is refused.
TEST_F(GameEditorTest, ModuleEntitiesAreLookedAtButNotEdited) {
  game_editor::EditorGui& gui = entities_tool();
  EntityPtr a = holder("1");
  ASSERT_TRUE(a);
  editor.module_entities.insert(a->id);
  const std::string out = editor_lines(
      [&] {
        gui.select_entity(a);
        EXPECT_EQ(gui.entity_selected(), a->id);
        gui.move_entity("left");
        gui.delete_entity();
        for (int i = 0; i < 2; ++i) editor.update(1.0 / 30);
      },
      game_editor::gui_log());
  EXPECT_NE(out.find("editing an entity refused: stage level97's entities live in its module"),
            std::string::npos);
  EXPECT_NE(out.find("deleting an entity refused"), std::string::npos);
  EXPECT_EQ(zcore::Point(*a->pos), (zcore::Point{150, 380}));
  EXPECT_TRUE(editor.store->entities.count(a->id));
}

}  // namespace
