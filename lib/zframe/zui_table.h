// zframe::zui::ZTable: a clipped table of equal cells over a data list that keeps only the
// cells in view alive as children, so a list of thousands of entries costs a screenful.
//
//   auto t = ZTable::create({200, 300}, row_prototype, header, footer);
//   t->prepare_cell = [](ZView& cell, int index, const zcore::Value& item) { ... };
//   t->set_data(items);        // a list; entries are numbered from 1
//   t->scroll_origin_y = -450; // what is in view follows at the next update
//
// The optional start view sits above the cells and the end view below them. Each update puts
// the cells whose index left the view into a pool, gives every index that came into view a cell
// (from the pool, else a clone of the prototype) placed at its row and prepared for its entry,
// and adds or removes the start and end views as they come into view. Main loop only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/zframe/zui.h"

namespace zframe::zui {

class ZTable : public ZView {
 public:
  // The prototype row, cloned for each cell; its height is the cell height.
  ViewPtr cell_view;
  ViewPtr start_view, end_view;
  Value data;
  double total_height = 0;
  double first_cell_y = 0;
  double last_cell_y = 0;
  // Fills a cell for its entry (1-based index), each time the cell comes into view.
  std::function<void(ZView& cell, int index, const Value& item)> prepare_cell;

  // Arguments: "size", and "cell_view", "start_view", "end_view" as template nodes.
  void initialize(const InitArgs& args) override;
  // A table with its views made by code.
  static std::shared_ptr<ZTable> create(Point size, ViewPtr cell_view, ViewPtr start_view = nullptr,
                                        ViewPtr end_view = nullptr);
  // Shows a new list: every cell is prepared again when it is next in view.
  void set_data(const Value& data);
  // Frame time: recycling to the rows in view, then the base's update.
  void update(double dt) override;

  int entry_count() const { return data.is_table() ? data.length() : 0; }
  double cell_height() const { return cell_view ? cell_view->size.y : 0; }
  // The cells now in view, by index, and those waiting in the pool.
  const std::map<int, ViewPtr>& visible_cells() const { return visible_; }
  size_t pooled_cells() const { return pool_.size(); }
  // How many cells were ever made from the prototype.
  int cells_made() const { return cells_made_; }

 protected:
  bool set_field(const std::string& key, const Value& value) override;
  Value get_field(const std::string& key) const override;
  void relink(const CloneMap& map) override;

 private:
  // The 1-based indices in view (first > last when none).
  std::pair<int, int> visible_range() const;
  ViewPtr take_cell();
  void place_extra(const ViewPtr& view, double y, bool shown);

  std::map<int, ViewPtr> visible_;
  std::vector<ViewPtr> pool_;
  int cells_made_ = 0;
  bool reported_height_ = false;
};

}  // namespace zframe::zui
