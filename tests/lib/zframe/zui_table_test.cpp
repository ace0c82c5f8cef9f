// The table view: only the cells in view are children, recycled through a pool as the table
// scrolls, each placed at its row and prepared for its entry; the start and end views come
// and go with the view.
#include "lib/zframe/zui_table.h"

#include <gtest/gtest.h>

#include "tests/support/data_node.h"

namespace {

using namespace zframe::zui;
using zcore::Value;

using test_data::node;

ViewPtr view(double h) {
  return build_as<ZView>(node(fmt::format("{{class = 'ZView', size = {{x = 100, y = {}}}}}", h)));
}

Value entries(int n) {
  Value list = Value::table();
  for (int i = 1; i <= n; ++i) list.push(fmt::format("entry {}", i));
  return list;
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start = view(30);
    end = view(40);
    table = ZTable::create({100, 100}, view(20), start, end);
    ASSERT_TRUE(table);
    table->prepare_cell = [this](ZView& cell, int index, const Value& item) {
      cell.props.set("index", index);
      cell.props.set("text", item);
      ++prepared;
    };
  }
  // The cells a table 100 high shows at an offset, worked out from the rows.
  std::pair<int, int> expected_range(double offset, int n) const {
    double top = -offset, bottom = top + 100;
    int first = 0, last = -1;
    for (int i = 1; i <= n; ++i) {
      double y0 = 30 + (i - 1) * 20.0, y1 = y0 + 20;
      if (y1 > top && y0 < bottom) {
        if (!first) first = i;
        last = i;
      }
    }
    return {first, last};
  }
  // Every child is a cell in view at its row showing its entry, or the start or end view.
  void check_children(int n) {
    auto [first, last] = expected_range(table->scroll_origin_y, n);
    size_t extras = 0;
    for (ZView* c : table->child_views()) {
      if (c == start.get() || c == end.get()) {
        ++extras;
        continue;
      }
      int i = c->props["index"].int_or(0);
      ASSERT_TRUE(i >= first && i <= last) << i << " at offset " << table->scroll_origin_y;
      EXPECT_EQ(c->pos.y, 30 + (i - 1) * 20.0);
      EXPECT_EQ(c->props["text"], Value(fmt::format("entry {}", i)));
    }
    EXPECT_EQ(table->child_views().size() - extras, size_t(std::max(0, last - first + 1)));
    EXPECT_EQ(table->visible_cells().size(), size_t(std::max(0, last - first + 1)));
    EXPECT_EQ(start->parent == table.get(), -table->scroll_origin_y < 30);
    EXPECT_EQ(end->parent == table.get(), -table->scroll_origin_y + 100 > table->last_cell_y);
  }

  std::shared_ptr<ZTable> table;
  ViewPtr start, end;
  int prepared = 0;
};

TEST_F(TableTest, AThousandRowsScrollWithOnlyTheCellsInViewAlive) {
  table->set_data(entries(1000));
  EXPECT_EQ(table->total_height, 20 * 1000 + 30 + 40);
  EXPECT_EQ(table->first_cell_y, 30);
  EXPECT_EQ(table->last_cell_y, 20030);
  const double lowest = -(table->total_height - 100);
  // Down in uneven steps, then back up quickly.
  for (double off = 0; off >= lowest; off -= 7) {
    table->scroll_origin_y = off;
    table->update(1 / 30.0);
    check_children(1000);
  }
  table->scroll_origin_y = lowest;
  table->update(1 / 30.0);
  check_children(1000);
  for (double off = lowest; off <= 0; off += 333) {
    table->scroll_origin_y = off;
    table->update(1 / 30.0);
    check_children(1000);
  }
  // A screenful holds at most six cells at once: no more were ever made.
  EXPECT_LE(table->cells_made(), 6);
  EXPECT_LE(table->visible_cells().size() + table->pooled_cells(), 6u);
  EXPECT_GT(prepared, 1000) << "each entry was prepared as it came into view";
}

TEST_F(TableTest, NewDataPreparesTheCellsAgainAndAShortListLeavesTheRestEmpty) {
  table->set_data(entries(10));
  table->update(0);
  check_children(10);
  int before = prepared;
  table->set_data(entries(2));
  table->update(0);
  EXPECT_EQ(prepared, before + 2);
  check_children(2);
  EXPECT_EQ(end->pos.y, 70);
  table->set_data(Value::table());
  table->update(0);
  check_children(0);
}

TEST(Table, ATemplateGivesItsViewsAsNodesAndACloneRecyclesItsOwnCells) {
  auto t =
      build_as<ZTable>(node("{class = 'ZTable', size = {x = 100, y = 50}, clip = false, "
                            "cell_view = {class = 'ZLabel', size = {x = 100, y = 25}}}"));
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->clip);
  EXPECT_FALSE(t->propagate_on_scroll);
  ASSERT_TRUE(t->cell_view);
  EXPECT_EQ(t->cell_view->class_name(), "ZLabel");
  EXPECT_EQ(t->serialize()["cell_view"]["class"], Value("ZLabel"));
  t->set_data(entries(5));
  t->update(0);
  EXPECT_EQ(t->children.size(), 2u);
  auto c = std::dynamic_pointer_cast<ZTable>(t->clone());
  ASSERT_TRUE(c);
  ASSERT_EQ(c->visible_cells().size(), 2u);
  for (const auto& [i, cell] : c->visible_cells()) EXPECT_EQ(cell->parent, c.get());
  c->scroll_origin_y = -75;
  c->update(0);
  EXPECT_EQ(c->visible_cells().begin()->first, 4);
  EXPECT_EQ(t->visible_cells().begin()->first, 1) << "the original is left as it was";
  EXPECT_EQ(t->children.size(), 2u);
}

}  // namespace
