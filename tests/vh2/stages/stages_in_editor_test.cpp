// The campaign stages in the level editor: their modules make what the editor shows, and a
// save writes their paths and grid but never a data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/editor/game_editor.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/path_db.h"
#include "all/stage.h"
#include "constants.h"
#include "globals.h"
#include "tests/all/level_test_support.h"
#include "tests/support/expected_errors.h"
#include "vh2/game_module.h"

namespace {

// Loads a stage into the editor, saves it, and checks which files appear in a scratch level
// directory. The stage's shipped files are copied there first, so loading and saving work on
// copies. The editor fills global entity, grid and path tables, which are reset after each test.
class StagesInEditor : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const std::string shipped = std::string(VH_SOURCE_DIR) + "/vh2/data/levels";
    const std::string prefix = battle_request::level_name(GetParam()) + "_";
    for (const auto& f : std::filesystem::directory_iterator(shipped)) {
      const std::string name = f.path().filename().string();
      // Matches names that begin with the stage's prefix; the trailing underscore keeps out a
      // longer level name with the same start.
      if (name.rfind(prefix, 0) == 0) std::filesystem::copy_file(f.path(), dirs.dir() / name);
    }
    editor.init(1024, 768, {});
  }
  void TearDown() override {
    // The editor goes first, while the tables it worked with are still filled; they are emptied
    // afterwards for the next test.
    editor.destroy();
    entity_db.load({});
    grid_db.init();
    path_db.init();
  }

  // Declared before the scratch save, whose constructor takes it: members are built in this order
  // and destroyed in reverse.
  Vh2Game game;
  battle_setup::ScratchSave save{"vh_stages_in_editor", game};
  LevelDirs dirs;
  game_editor::GameEditor editor;
};

TEST_P(StagesInEditor, TheModuleMakesWhatIsShownAndNoDataFileIsWritten) {
  if constexpr (!DEBUG) GTEST_SKIP() << "release builds write no stages";
  test_log::FixtureGap gap({"animation_db.ERROR", "image_db.ERROR", "sound_db.ERROR"});
  const std::string name = battle_request::level_name(GetParam());
  ASSERT_TRUE(editor.level_load(GetParam(), GAME_MODE_CAMPAIGN));
  int holders = 0;
  for (const auto& [id, e] : editor.store->entities) {
    if (e->template_name == "tower_holder" || e->tower) ++holders;
    // Every entity in the store must be registered as made by the module, not only the holders.
    EXPECT_TRUE(editor.module_entities.count(id)) << e->template_name;
  }
  EXPECT_GT(holders, 0);
  ASSERT_TRUE(editor.store->level->nav_mesh);
  EXPECT_FALSE(editor.store->level->nav_mesh->empty());
  const std::string grid_before = dirs.read_level(name + "_grid");
  ASSERT_TRUE(editor.level_save(GetParam()));
  EXPECT_FALSE(dirs.exists(name + "_data"));
  // Saving an unedited stage must reproduce its grid file exactly.
  EXPECT_EQ(dirs.read_level(name + "_grid"), grid_before);
  // Saved under another number: the paths and grid go there too, and still no data file.
  ASSERT_TRUE(editor.level_save(79));
  EXPECT_TRUE(dirs.exists("level79_grid"));
  EXPECT_TRUE(dirs.exists("level79_paths"));
  EXPECT_FALSE(dirs.exists("level79_data"));
}

INSTANTIATE_TEST_SUITE_P(Campaign, StagesInEditor, ::testing::Values(1, 6, 11));

}  // namespace
