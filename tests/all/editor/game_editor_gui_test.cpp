/*
 * Checks the level editor's tools on two levels: the first fixture calls the gui's methods
 * directly, and the second derives from it and sends presses, releases and text through the
 * editor's input handler. Both work on the global grid_db, which is set up as a small field of
 * land before a test and cleared after it, so painted cells can be read straight back. A tool
 * needs a stage in the editor's store, so tests call load_stage before they open one. Brush, paint
 * and active tool persist in the gui, and later steps of a test build on earlier ones.
 */
#include "all/editor/game_editor_gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/editor/game_editor.h"
#include "all/editor/game_editor_widgets.h"
#include "all/grid_db.h"
#include "all/stage.h"
#include "constants.h"
#include "tests/support/expected_errors.h"
#include "tests/all/editor/editor_templates.h"

namespace {

using game_editor::EditorGui;
using game_editor::GameEditor;
using game_editor::Overlay;

// The editor with a stage object and a 10 x 6 grid of land at (0, 0), without files.
class EditorToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor.init(1024, 768, {});
    // Cells are 16 units wide and counted from 1, so cell i spans x from (i - 1) * 16 to i * 16
    // and the whole grid covers 160 x 96 units.
    grid_db.init_grid(10, 6, 0, 0, 16);
    for (int i = 1; i <= 10; ++i)
      for (int j = 1; j <= 6; ++j) grid_db.set_cell(i, j, TERRAIN_LAND);
  }
  void TearDown() override {
    editor.destroy();
    // The grid is a global that outlives the fixture; without this reset the next test would start
    // with these cells.
    grid_db.init();
  }
  // A bare Stage is enough to count as loaded. No file is read and the store's level_idx stays 0,
  // which the save test relies on.
  void load_stage() { editor.store->level = std::make_shared<Stage>(); }
  EditorGui& gui() { return *editor.gui; }
  // Goes straight to the gui and reports releases alone, as the shortcuts act when a key is let
  // go.
  void keys(const std::vector<std::string>& ks) {
    for (const std::string& k : ks) gui().key_released(k);
  }

  // Declared before the editor, so the template directory is set before the editor exists and is
  // reset only after it is destroyed.
  editor_test::EditorTemplates templates;
  GameEditor editor;
};

TEST_F(EditorToolsTest, ToolsOpenOnlyOverALoadedStage) {
  gui().show_tool("grid");
  EXPECT_FALSE(gui().shown("grid"));
  EXPECT_FALSE(gui().active_tool());
  EXPECT_FALSE(editor.overlay(Overlay::grid).visible);
  load_stage();
  const struct {
    const char* tool;
    std::optional<Overlay> overlay;
  } cases[] = {{"grid", Overlay::grid},
               {"entities", Overlay::entities},
               {"paths", Overlay::paths},
               {"nav", Overlay::nav},
               {"general", std::nullopt}};
  // The second toggle closes the tool again, so every case starts with no active tool. The general
  // tool has no overlay to check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    gui().toggle_tool(c.tool);
    EXPECT_TRUE(gui().shown(c.tool));
    EXPECT_EQ(gui().active_tool(), c.tool);
    if (c.overlay) {
      EXPECT_TRUE(editor.overlay(*c.overlay).visible);
    }
    gui().toggle_tool(c.tool);
    EXPECT_FALSE(gui().shown(c.tool));
    EXPECT_FALSE(gui().active_tool());
    if (c.overlay) {
      EXPECT_FALSE(editor.overlay(*c.overlay).visible);
    }
  }
}

TEST_F(EditorToolsTest, ShortcutsOfTheGridToolOnRelease) {
  load_stage();
  keys({"="});  // no tool active: nothing
  EXPECT_EQ(gui().brush_size(), 1);
  gui().show_tool("grid");
  // The cases share one gui and build on each other. Twelve "=" from brush 3 reach 21 after nine
  // steps (3 + 9 * 2) and the last three change nothing. A type key replaces the type and keeps
  // the flags, while a flag key flips its own bit, so in the seventh case s, f and g clear what
  // earlier cases set.
  const struct {
    std::vector<std::string> keys;
    int brush, paint;
  } cases[] = {
      {{"-"}, 1, TERRAIN_NONE},                          // at 1: nothing
      {{"="}, 3, TERRAIN_NONE},                          // steps of 2
      {std::vector<std::string>(12, "="), 21, 0},        // at 21: nothing
      {{"s", "e"}, 21, TERRAIN_LAND | TERRAIN_SHALLOW},  // the type keeps the flag
      {{"d", "d"}, 21, TERRAIN_LAND | TERRAIN_SHALLOW},  // twice: as before
      {{"w", "f", "g"}, 21, TERRAIN_WATER | TERRAIN_SHALLOW | TERRAIN_FAERIE | TERRAIN_ICE},
      {{"s", "f", "g", "c", "q"}, 21, TERRAIN_NONE},
      {{"x"}, 21, TERRAIN_NONE},  // no shortcut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.front());
    keys(c.keys);
    EXPECT_EQ(gui().brush_size(), c.brush);
    EXPECT_EQ(gui().paint(), c.paint);
  }
}

TEST_F(EditorToolsTest, PaintingWithTheBrush) {
  load_stage();
  gui().show_tool("grid");
  // Button 1 writes the paint; button 2 inverts its no-walk bit.
  const struct {
    std::vector<std::string> keys;
    int button;
    int written;
  } cases[] = {
      {{"e"}, 1, TERRAIN_LAND},
      {{"e"}, 2, TERRAIN_LAND | TERRAIN_NOWALK},
      {{"e", "d"}, 2, TERRAIN_LAND},
      {{"e", "d"}, 1, TERRAIN_LAND | TERRAIN_NOWALK},
  };
  for (const auto& c : cases) {
    // A new gui starts with its own paint and brush of 1; with a shared one the "d" of the third
    // case would be flipped back by the "d" of the fourth.
    EditorGui fresh(editor);
    fresh.show_tool("grid");
    for (const std::string& k : c.keys) fresh.key_released(k);
    // Water is a value that no case writes, so a paint that did nothing would be noticed.
    grid_db.set_cell(4, 4, TERRAIN_WATER);
    fresh.grid_paint(3 * 16 + 8, 3 * 16 + 8, c.button);  // the centre of cell (4, 4)
    EXPECT_EQ(grid_db.get_cell(4, 4), c.written) << c.button;
  }
  // A brush of 3 on the corner cell changes only the cells inside the grid.
  keys({"q", "="});
  // Cleared first, so that the flag found set below can come only from this paint.
  editor.overlay(Overlay::grid).dirty = false;
  gui().grid_paint(8, 8, 1);
  int none = 0;
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 6; ++j) none += grid_db.get_cell(i, j) == TERRAIN_NONE;
  // Centred on cell (1, 1), the brush reaches columns and rows 0 to 2; index 0 lies outside, which
  // leaves 2 x 2 cells. The width checked further down shows that painting over the edge doesn't
  // enlarge the grid.
  EXPECT_EQ(none, 4);
  for (auto [i, j] : {std::pair{1, 1}, {1, 2}, {2, 1}, {2, 2}})
    EXPECT_EQ(grid_db.get_cell(i, j), 0);
  EXPECT_TRUE(editor.overlay(Overlay::grid).dirty);
  EXPECT_EQ(grid_db.grid_w, 10);

  // A drag with the button held paints at each pointer position; the brush follows it.
  keys({"-", "c"});
  // pointer_move takes window points while grid_paint takes world points, hence the conversion.
  // World 5 * 16 + 8 = 88 is the centre of column 6 and of row 6.
  const zcore::Point a = gui().g2u(5 * 16 + 8, 5 * 16 + 8);
  gui().pointer_move(a.x, a.y, 1);
  EXPECT_EQ(grid_db.get_cell(6, 6), TERRAIN_CLIFF);
  EXPECT_EQ(gui().tool_pointer().tool, "grid");
  EXPECT_EQ(gui().tool_pointer().size, 1);
  const zcore::Point b = gui().g2u(7 * 16 + 8, 5 * 16 + 8);
  gui().pointer_move(b.x, b.y, std::nullopt);  // not held: no paint
  EXPECT_EQ(grid_db.get_cell(8, 6), TERRAIN_LAND);
}

TEST_F(EditorToolsTest, GridFieldsAndTheCellLabel) {
  load_stage();
  gui().show_tool("grid");
  gui().update_grid_prop("grid_offset", -32, 16);
  EXPECT_EQ(grid_db.ox, -32);
  EXPECT_EQ(grid_db.oy, 16);
  // Resized before the label is checked, so the far corner clamps to 12,8 and not to the 10,6 of
  // the set-up.
  gui().update_grid_prop("grid_size", 12, 8);
  EXPECT_EQ(gui().grid_field("grid_size"), (std::pair<double, double>{12, 8}));
  EXPECT_EQ(gui().grid_field("grid_offset"), (std::pair<double, double>{-32, 16}));
  // Indexes clamped into the grid, and the cell's short text.
  const auto [idx, text] = gui().grid_cell_info(-1000, -1000);
  EXPECT_EQ(idx, "1,1");
  EXPECT_EQ(text, GridDb::print_cell(grid_db.get_cell(1, 1)));
  const auto far = gui().grid_cell_info(5000, 5000);
  EXPECT_EQ(far.first, "12,8");
}

TEST_F(EditorToolsTest, WindowAndWorldPoints) {
  // 1024 x 768 at the editor's scale of 1/0.95: the field is centred.
  const zcore::Point w = gui().u2g(512, 384);
  EXPECT_NEAR(w.x, 512, 1e-9);
  EXPECT_NEAR(w.y, 384, 1e-9);
  // With the third argument true the result is rounded to whole pixels. World y grows upwards and
  // window y downwards, hence the 768 minus the origin.
  const zcore::Point u = gui().g2u(0, 0, true);
  EXPECT_EQ(u.x, std::round(editor.game_ref_origin.x));
  EXPECT_EQ(u.y, std::round(768 - editor.game_ref_origin.y));
  // Converted without rounding, since whole pixels could shift the point by a fraction and miss
  // the 1e-9 tolerance.
  const zcore::Point back = gui().u2g(gui().g2u(100, 200).x, gui().g2u(100, 200).y);
  EXPECT_NEAR(back.x, 100, 1e-9);
  EXPECT_NEAR(back.y, 200, 1e-9);
}

// The same editor driven through its window, as a developer taps and types.
class EditorWindowTest : public EditorToolsTest {
 protected:
  // Uses EXPECT because gtest's ASSERT needs a function returning void. A missing id therefore
  // fails the test but still returns null, which callers have to cope with.
  zframe::zui::ZView* v(const std::string& id) {
    zframe::zui::ZView* found = gui().view(id);
    EXPECT_TRUE(found) << id;
    return found;
  }
  void send(platform::EventType type, double x, double y, int button = 1) {
    platform::Event e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    editor.on_input(e);
  }
  // A tap at the middle of a view.
  void tap(zframe::zui::ZView* view) {
    // Leaves only this function on failure; the calling test goes on.
    ASSERT_TRUE(view);
    const auto [x, y] = view->view_to_screen(view->size.x / 2, view->size.y / 2);
    send(platform::EventType::mousepressed, x, y);
    send(platform::EventType::mousereleased, x, y);
  }
  void tap(const std::string& id) { tap(v(id)); }
  void key(const std::string& k) {
    platform::Event e;
    e.type = platform::EventType::keyreleased;
    e.key = k;
    editor.on_input(e);
  }
  zframe::zui::ZView* title(const std::string& tool) { return v(tool + "_title"); }
  // Also false for a view that is no ZEButton, so a false result alone doesn't prove an inactive
  // button.
  bool active_look(const std::string& id) {
    auto* b = dynamic_cast<game_editor::ZEButton*>(v(id));
    return b && b->active;
  }
};

TEST_F(EditorWindowTest, ToolButtonsShowPanelsOnlyOverALoadedStage) {
  ASSERT_TRUE(gui().window());
  tap("tools_grid");
  EXPECT_TRUE(v("grid")->hidden);
  load_stage();
  tap("tools_grid");
  EXPECT_FALSE(v("grid")->hidden);
  EXPECT_EQ(gui().active_tool(), "grid");
  EXPECT_EQ(title("grid")->colors.background, (platform::Color{255, 255, 200, 255}));
  EXPECT_TRUE(editor.overlay(Overlay::grid).visible);
  tap("tools_nav");
  EXPECT_EQ(gui().active_tool(), "nav");
  EXPECT_EQ(title("grid")->colors.background, (platform::Color{220, 220, 220, 255}));
  tap("nav_close");  // hiding any panel leaves no tool active
  EXPECT_TRUE(v("nav")->hidden);
  EXPECT_FALSE(gui().active_tool());
  EXPECT_FALSE(editor.overlay(Overlay::nav).visible);
  tap(title("grid"));  // the title selects its tool again
  EXPECT_EQ(gui().active_tool(), "grid");
  tap("grid_close");
  // With the entities tool selected typing goes into its template field; elsewhere nowhere.
  auto type = [&](const char* t) {
    platform::Event e;
    e.type = platform::EventType::textinput;
    e.text = t;
    editor.on_input(e);
  };
  auto* field = dynamic_cast<game_editor::ZEProp*>(v("entities_insert_template"));
  ASSERT_TRUE(field);
  EXPECT_EQ(field->value, "tower_holder");
  tap("tools_entities");
  type("_x");
  EXPECT_EQ(field->value, "tower_holder_x");
  tap("entities_close");
  type("y");
  EXPECT_EQ(field->value, "tower_holder_x");
  // The safe frame's button follows the frame.
  tap("tools_general");
  EXPECT_TRUE(active_look("tg_safe_frame"));
  tap("tg_safe_frame");
  EXPECT_FALSE(editor.safe_frame_visible);
  EXPECT_FALSE(active_look("tg_safe_frame"));
}

TEST_F(EditorWindowTest, KeysAndButtonsOfTheGridTool) {
  load_stage();
  EXPECT_TRUE(active_look("paint_type_none"));
  tap("tools_grid");
  // Land plus the no-walk flag, and the brush from 1 over 3 to 5. The taps below then swap the
  // type, flip the flag off and step the brush back to 3.
  for (const char* k : {"e", "d", "=", "="}) key(k);
  EXPECT_EQ(gui().paint(), TERRAIN_LAND | TERRAIN_NOWALK);
  EXPECT_EQ(gui().brush_size(), 5);
  const struct {
    const char* id;
    bool active;
  } looks[] = {{"paint_type_land", true}, {"paint_type_none", false},
               {"paint_flag_nowalk", true}, {"paint_flag_shallow", false}};
  for (const auto& l : looks) EXPECT_EQ(active_look(l.id), l.active) << l.id;
  tap("paint_type_water");
  tap("paint_flag_nowalk");
  tap("brush_size_dec");
  EXPECT_EQ(gui().paint(), TERRAIN_WATER);
  EXPECT_EQ(gui().brush_size(), 3);
  // The grid fields call the grid's own setters and are refilled from it.
  auto* size = dynamic_cast<game_editor::ZEPropCoords*>(v("grid_size"));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->value, (zcore::Point{10, 6}));
  // lv1 holds the first number of the pair and lv2 the second, so this widens the grid from 10 to
  // 11 and the later tap raises oy from 0 to 1.
  tap(size->lv1->plus);
  EXPECT_EQ(grid_db.grid_w, 11);
  auto* offset = dynamic_cast<game_editor::ZEPropCoords*>(v("grid_offset"));
  tap(offset->lv2->plus);
  EXPECT_EQ(grid_db.oy, 1);
  // Changed behind the gui's back: the field shows the new offset once update_grid_tool has
  // refilled it.
  grid_db.set_grid_offset(-192, 0);
  gui().update_grid_tool();
  EXPECT_EQ(offset->value, (zcore::Point{-192, 0}));
}

TEST_F(EditorWindowTest, TheLevelFieldStepsToAStageAndOnlyAWholeOneIsSaved) {
  load_stage();
  gui().level_loaded(97);
  auto* level = dynamic_cast<game_editor::ZEPropNum*>(v("tools_level_name"));
  ASSERT_TRUE(level);
  EXPECT_EQ(level->value, 97);
  // Sent through the platform's event queue, not on_input, so that the platform knows the key is
  // down. The taps carry no modifier of their own.
  auto held = [](const char* k, bool down) {
    platform::Event e;
    e.type = down ? platform::EventType::keypressed : platform::EventType::keyreleased;
    e.key = k;
    platform::event::push(e);
    platform::event::pump();
  };
  // With shift a step is 10, plain 1 and with ctrl 0.1: 97 - 10 - 8 * 1 = 79, then 78.9. Each
  // modifier is let go before the next taps, or they would take its step too.
  held("lshift", true);
  tap(level->lv->minus);
  held("lshift", false);
  for (int i = 0; i < 8; ++i) tap(level->lv->minus);
  EXPECT_EQ(gui().level_field(), 79);
  held("lctrl", true);
  tap(level->lv->minus);
  held("lctrl", false);
  EXPECT_NEAR(gui().level_field(), 78.9, 1e-9);
  // Must be in place before the tap, which logs the refusal. A level_idx still at 0 shows that the
  // save didn't go through.
  test_log::ExpectErrors refused({"is not a whole number"});
  tap("tools_save");
  EXPECT_EQ(editor.store->level_idx, 0);
}

TEST_F(EditorWindowTest, ThePickerPaintsAlongADragAndReportsOnlyMoves) {
  load_stage();
  tap("tools_grid");
  key("w");
  zframe::zui::ZWindow::Pointer ptr;
  // Replaces the window's pointer source, so each update sees exactly the position and button
  // state held in ptr.
  gui().window()->read_pointer = [&] { return ptr; };
  auto at = [&](int i, int j) {
    const zcore::Point p = gui().g2u((i - 1) * 16 + 8, (j - 1) * 16 + 8);
    ptr.x = p.x;
    ptr.y = p.y;
  };
  at(4, 4);
  gui().update(0);  // the first frame only remembers the pointer
  send(platform::EventType::mousepressed, ptr.x, ptr.y);
  ptr.down = true;
  at(6, 4);
  gui().update(0);
  EXPECT_EQ(grid_db.get_cell(6, 4), TERRAIN_WATER);
  // Put back to land, so that a second paint by the next update would show.
  grid_db.set_cell(6, 4, TERRAIN_LAND);
  gui().update(0);  // standing still: no report, no paint
  EXPECT_EQ(grid_db.get_cell(6, 4), TERRAIN_LAND);
  // Released over a panel: the picker never sees the release, but the button is up.
  zframe::zui::ZView* panel = v("tools_title");
  const auto [px, py] = panel->view_to_screen(4, 4);
  send(platform::EventType::mousereleased, px, py);
  ptr.down = false;
  at(8, 4);
  // The pointer has moved to a new cell, so this is reported, but with the button up the cell
  // stays land while the tool pointer and the label still follow.
  gui().update(0);
  EXPECT_EQ(grid_db.get_cell(8, 4), TERRAIN_LAND);
  EXPECT_EQ(gui().tool_pointer().tool, "grid");
  // The cell label shows the cell under the pointer.
  auto* cell = dynamic_cast<game_editor::ZECellInfo*>(v("cell_info"));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->lt->text, "8,4");
  EXPECT_EQ(cell->gt->text, GridDb::print_cell(TERRAIN_LAND));
}

}  // namespace
