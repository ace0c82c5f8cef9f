#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "all/editor/game_editor.h"
#include "all/editor/game_editor_gui.h"
#include "all/editor/game_editor_widgets.h"
#include "all/editor/path_edit.h"
#include "all/path_db.h"
#include "all/stage.h"
#include "tests/all/editor/editor_templates.h"
#include "tests/support/expected_errors.h"

namespace {

using game_editor::EditorGui;
using game_editor::GameEditor;
using Node = EditorGui::PathNode;
namespace pe = game_editor::path_edit;

// Two straight one-segment paths along y = 100 and y = 300, the first leading into the second,
// the paths tool shown over a stage object.
class PathsToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor.init(1024, 768, {});
    editor.store->level = std::make_shared<Stage>();
    path_db.init();
    for (double y : {100.0, 300.0}) {
      PathDb::PathCurve c;
      c.nodes = {{0, y}, {100, y}, {200, y}, {300, y}};
      c.widths = {40, 40};
      path_db.path_curves.push_back(c);
      path_db.active_paths.push_back(true);
    }
    path_db.path_connections = {{1, 2}};
    pe::update_curves(path_db);
    gui().show_tool("paths");
  }
  void TearDown() override {
    editor.destroy();
    path_db.init();
  }
  EditorGui& gui() { return *editor.gui; }
  zcore::Point node(int pi, int ni) {
    return path_db.path_curves[static_cast<size_t>(pi - 1)].nodes[static_cast<size_t>(ni - 1)];
  }

  editor_test::EditorTemplates templates;
  GameEditor editor;
};

TEST_F(PathsToolTest, PressesPickNodesOnlyOfTheChosenPath) {
  EXPECT_FALSE(gui().path_nodes_select(0, 100));  // no path chosen in the list
  EXPECT_TRUE(gui().path_nodes_selected().empty());
  gui().select_node(Node{1, 1});
  pe::set_node_pos(path_db, 1, 2, 3, 102);  // a handle within the square of the anchor
  EXPECT_TRUE(gui().path_nodes_select(1, 101));
  EXPECT_EQ(gui().path_nodes_selected(), (std::vector<Node>{{1, 1}, {1, 2}}));
  // A drag moves the lower index; its handles follow.
  gui().path_nodes_move(10, 110, false);
  EXPECT_EQ(node(1, 1), (zcore::Point{10, 110}));
  // A press on empty space unchooses the path.
  EXPECT_FALSE(gui().path_nodes_select(600, 600));
  EXPECT_FALSE(gui().path_selected());
  EXPECT_FALSE(gui().path_nodes_select(10, 110));
}

TEST_F(PathsToolTest, ExtendingSelectsTheNewEnd) {
  gui().select_node(Node{1, 1});
  gui().path_button("path_node_extend");
  EXPECT_EQ(gui().path_nodes_selected(), (std::vector<Node>{{1, 1}}));
  EXPECT_EQ(node(1, 1), (zcore::Point{-100, 100}));
  gui().select_node(Node{1, 7});
  gui().path_node_modify(zcore::Point{500, 150});
  EXPECT_EQ(gui().path_nodes_selected(), (std::vector<Node>{{1, 10}}));
  EXPECT_EQ(node(1, 10), (zcore::Point{500, 150}));
  // At an inner anchor: subdivided, the selection one on.
  gui().select_node(Node{1, 4});
  gui().path_button("path_node_subdivide");
  EXPECT_EQ(gui().path_nodes_selected(), (std::vector<Node>{{1, 5}}));
  EXPECT_EQ(path_db.path_curves[0].nodes.size(), 13u);
}

TEST_F(PathsToolTest, MovingPathsKeepsConnections) {
  gui().select_node(Node{1, 1});
  gui().path_button("path_move_up");
  EXPECT_EQ(node(1, 1).y, 100);
  gui().select_node(Node{2, 1});
  gui().path_button("path_move_up");
  EXPECT_EQ(node(1, 1).y, 300);
  EXPECT_EQ(path_db.path_connections, (std::map<int, int>{{2, 1}}));
  EXPECT_EQ(gui().path_nodes_selected(), (std::vector<Node>{{1, 1}}));
  gui().path_button("path_move_down");
  EXPECT_EQ(node(2, 1).y, 300);
  EXPECT_EQ(path_db.path_connections, (std::map<int, int>{{1, 2}}));
}

TEST_F(PathsToolTest, KeysMoveAndRemoveTheSelectedNodes) {
  gui().select_node(Node{1, 1});
  gui().path_node_modify();  // two segments now, node 1 the new start
  const zcore::Point start = node(1, 1);
  EXPECT_TRUE(gui().key_released("right"));
  EXPECT_TRUE(gui().key_released("up"));
  EXPECT_EQ(node(1, 1), (zcore::Point{start.x + 1, start.y + 1}));
  for (const char* key : {"delete", "backspace"}) {
    SCOPED_TRACE(key);
    gui().select_node(Node{1, 1});
    const size_t before = path_db.path_curves[0].nodes.size();
    EXPECT_TRUE(gui().key_released(key));
    EXPECT_EQ(path_db.path_curves[0].nodes.size(), before > 4 ? before - 3 : before);
  }
}

// A kept selection whose path or node is gone is cleared before the next operation.
TEST_F(PathsToolTest, AGoneSelectionIsClearedAndMissingNodesAreLogged) {
  gui().select_node(Node{2, 4});
  gui().path_button("path_remove");
  EXPECT_EQ(path_db.path_curves.size(), 1u);
  gui().path_button("path_flip");
  EXPECT_TRUE(gui().path_nodes_selected().empty());
  EXPECT_EQ(node(1, 1).x, 0);
  {
    test_log::ExpectErrors expected({"Path id not found:5", "Path node id not found:9"});
    gui().show_path_node(Node{5, 1});
    gui().show_path_node(Node{1, 9});
  }
  // A connection closing a loop is refused through the field.
  pe::create_path(path_db);
  path_db.path_connections = {{1, 2}};
  gui().select_node(Node{2, 1});
  auto* field = dynamic_cast<game_editor::ZEPropNum*>(gui().view("path_connects_to"));
  if (field) {
    field->set_value(1);
    EXPECT_EQ(path_db.path_connections, (std::map<int, int>{{1, 2}}));
    EXPECT_EQ(field->value, -1);
  }
}

TEST_F(PathsToolTest, CreateAndDuplicateSelectTheNewPath) {
  gui().path_button("path_create");
  EXPECT_EQ(gui().path_nodes_selected(), (std::vector<Node>{{3, 1}}));
  gui().path_button("path_duplicate");
  EXPECT_EQ(gui().path_nodes_selected(), (std::vector<Node>{{4, 1}}));
  EXPECT_EQ(node(4, 1), (zcore::Point{512, 384}));
  gui().path_button("path_preview");
  EXPECT_EQ(editor.path_points.size(), 1u);
}

}  // namespace

namespace {

// A finger dragging a node and lifted in the frame of its last move leaves the node where it
// was lifted: the picker reports that last move, held, before the release.
TEST_F(PathsToolTest, ADragEndsWhereTheFingerIsLifted) {
  ASSERT_TRUE(gui().window());
  zframe::zui::ZWindow::Pointer ptr;
  gui().window()->read_pointer = [&] { return ptr; };
  auto at = [&](double x, double y) {
    const zcore::Point p = gui().g2u(x, y);
    ptr.x = p.x;
    ptr.y = p.y;
  };
  auto send = [&](platform::EventType type) {
    platform::Event e;
    e.type = type;
    e.x = ptr.x;
    e.y = ptr.y;
    e.button = 1;
    editor.on_input(e);
  };
  gui().select_node(Node{1, 1});  // path 1 chosen
  at(300, 100);
  gui().update(0);
  send(platform::EventType::mousepressed);
  ptr.down = true;
  EXPECT_EQ(gui().path_nodes_selected(), (std::vector<Node>{{1, 4}}));
  at(320, 120);
  gui().update(0);
  EXPECT_NEAR(node(1, 4).x, 320, 1e-9);
  EXPECT_NEAR(node(1, 4).y, 120, 1e-9);
  at(340, 140);
  send(platform::EventType::mousereleased);
  ptr.down = false;
  gui().update(0);
  // Within the pixel the window reports the release in.
  EXPECT_NEAR(node(1, 4).x, 340, 0.5);
  EXPECT_NEAR(node(1, 4).y, 140, 0.5);
}

}  // namespace
