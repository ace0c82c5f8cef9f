#include "all/editor/nav_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/editor/game_editor.h"
#include "all/editor/game_editor_gui.h"
#include "all/components/all.h"
#include "all/entity.h"
#include "all/stage.h"
#include "tests/all/editor/editor_templates.h"
#include "tests/support/expected_errors.h"

namespace {

using game_editor::GameEditor;
namespace nt = game_editor::nav_tool;
using zcore::Value;

// The editor over a stage object whose store holds the holders added by `holder`.
class NavToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor.init(1024, 768, {});
    editor.store->level = std::make_shared<Stage>();
    editor.store->level->nav_mesh = NavMesh{};
  }
  void TearDown() override { editor.destroy(); }
  Entity& holder(int id, double x, double y, Value number = Value()) {
    auto e = std::make_shared<Entity>();
    e->id = id;
    e->template_name = "tower_holder";
    e->pos.emplace();
    *e->pos = zcore::Point{x, y};
    e->ui.emplace();
    e->ui->has_nav_mesh = true;
    e->ui->nav_mesh_id = number;
    editor.store->entities[id] = e;
    return *e;
  }
  NavMesh& mesh() { return *editor.store->level->nav_mesh; }
  game_editor::EditorGui& gui() { return *editor.gui; }

  editor_test::EditorTemplates templates;
  GameEditor editor;
};

TEST_F(NavToolTest, DirectionsOfOffsets) {
  const struct {
    double dx, dy;
    int dir;
  } cases[] = {{10, 10, 1}, {-10, 10, 3}, {0, 10, 2}, {0, -10, 4}, {10, -10, 1}, {-10, -10, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    EXPECT_EQ(nt::direction_of(c.dx, c.dy), c.dir);
  }
}

TEST_F(NavToolTest, NearestNeighboursByDirection) {
  Entity& h = holder(1, 100, 100, Value("1"));
  holder(2, 110, 110, Value("2"));  // right (45 degrees)
  holder(3, 90, 110, Value("3"));   // left
  holder(4, 200, 100, Value("4"));  // right, farther
  holder(5, 100, 40, Value("5"));   // bottom
  editor.sanitize_nav_mesh();
  ASSERT_TRUE(nt::assign_nearest_selected(*editor.store, mesh(), &h));
  EXPECT_EQ(mesh().at(1), (NavMeshRow{2, std::nullopt, 3, 5}));
  {
    test_log::ExpectErrors expected({"invalid entity"});
    EXPECT_FALSE(nt::assign_nearest_selected(*editor.store, mesh(), nullptr));
  }
  nt::clear_nav_all(mesh());
  EXPECT_EQ(mesh().size(), 5u);
  for (const auto& [n, row] : mesh()) EXPECT_EQ(row, NavMeshRow{}) << n;
}

TEST_F(NavToolTest, HoldersAtOnePositionShareANumber) {
  const struct {
    const char* what;
    bool renumber;
  } cases[] = {{"renumber", true}, {"adds missing numbers", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    editor.store->entities.clear();
    editor.store->entity_list.clear();
    Entity& a = holder(1, 10.2, 20.9, Value("4"));
    Entity& b = holder(2, 300, 300);
    Entity& d = holder(3, 10.7, 20.1);
    if (c.renumber) {
      nt::renumber_holders(*editor.store, mesh());
      EXPECT_EQ(a.ui->nav_mesh_id, Value("1"));
      EXPECT_EQ(b.ui->nav_mesh_id, Value("2"));
    } else {
      nt::adds_missing_numbers(*editor.store, mesh());
      EXPECT_EQ(a.ui->nav_mesh_id, Value("4"));
      EXPECT_EQ(b.ui->nav_mesh_id, Value("5"));
    }
    EXPECT_EQ(d.ui->nav_mesh_id, a.ui->nav_mesh_id);
  }
}

// A stage's holders of another game mode are not in the store, but their rows are: a new holder
// is numbered past them, and its tower carries the number as its holder id. The button numbers
// a holder the editor placed (holder id its entity id) before any tidy could give it that id.
TEST_F(NavToolTest, NewHoldersAreNumberedPastEveryRow) {
  holder(1, 100, 100, Value("1"));
  mesh()[1] = NavMeshRow{};
  mesh()[7] = NavMeshRow{1, std::nullopt, std::nullopt, std::nullopt};  // another mode's holder
  Entity& placed = holder(18, 300, 100);
  placed.tower.emplace();
  placed.tower->holder_id = Value("18");
  gui().nav_button("nav_adds_missing_numbers");
  EXPECT_EQ(placed.ui->nav_mesh_id, Value("8"));
  EXPECT_EQ(placed.tower->holder_id, Value("8"));
  EXPECT_TRUE(mesh().count(8));
}

TEST_F(NavToolTest, SelectingAHolderClearsEntriesWithoutARowAndButtonsTidyFirst) {
  Entity& h = holder(1, 100, 100, Value("1"));
  holder(2, 110, 110, Value("2"));
  mesh()[1] = NavMeshRow{std::nullopt, 9, std::nullopt, std::nullopt};  // no row 9
  ASSERT_TRUE(gui().window());  // the selectors write their entries back
  gui().select_entity_nav(&h);
  EXPECT_EQ(gui().nav_entity_selected(), 1);
  EXPECT_EQ(mesh().at(1), NavMeshRow{});
  EXPECT_TRUE(mesh().count(2));
  // A holder numbered by "adds missing numbers" gets its row before "nearest all" writes it.
  Entity& fresh = holder(3, 50, 100);
  gui().nav_button("nav_adds_missing_numbers");
  gui().nav_button("nav_nearest_all");
  EXPECT_EQ(fresh.ui->nav_mesh_id, Value("3"));
  EXPECT_EQ(mesh().at(3)[0], 1);
  EXPECT_EQ(mesh().at(1)[2], 3);
  gui().select_entity_nav(nullptr);
  EXPECT_EQ(gui().nav_entity_selected(), 0);
}

}  // namespace
