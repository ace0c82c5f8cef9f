// The navigation tool of the editor's tool panels (see game_editor_gui.h).
#include <fmt/printf.h>
#include "all/components/all.h"
#include "all/editor/game_editor.h"
#include "all/editor/game_editor_gui.h"
#include "all/editor/game_editor_widgets.h"
#include "all/editor/nav_tool.h"
#include "all/entity.h"

namespace game_editor {

namespace {

// Edits the neighbour numbers that link numbered holders, one selector per edge. Selecting an
// entity tidies the mesh and fills the selectors, whose handler sends each value back through
// set_nav_mesh; a button runs its operation on the mesh, then refills the panel by selecting
// again. The shared nav_selected_ is an entity id, 0 for none, while mesh rows are keyed by holder
// number. The order here fixes the edges: index 0 is edge 1.
const char* const NAV_SELECTORS[] = {"nav_id_right", "nav_id_top", "nav_id_left", "nav_id_bottom"};

}  // namespace

void EditorGui::select_entity_nav(const Entity* e) {
  const std::optional<int> n = e && e->ui ? id_number(e->ui->nav_mesh_id) : std::nullopt;
  auto label = [this](const char* id, const std::string& text) {
    if (auto* f = dynamic_cast<ZEProp*>(view(id))) f->set_value(text, true);
  };
  if (!n || !editor_.has_stage()) {
    nav_selected_ = 0;
    label("nav_sel_id", "");
    label("nav_holder_id", "");
    for (const char* id : NAV_SELECTORS) {
      if (auto* s = dynamic_cast<ZEEnum*>(view(id))) {
        s->list.clear();
        s->set_value(std::nullopt, true);
      }
    }
    editor_.mark_dirty(Overlay::nav);
    return;
  }
  // Set before the selectors are filled, because set_nav_mesh finds the holder by this id and does
  // nothing for 0.
  nav_selected_ = e->id;
  label("nav_sel_id", std::to_string(e->id));
  label("nav_holder_id", std::to_string(*n));
  editor_.sanitize_nav_mesh();
  const NavMesh& mesh = *editor_.store->level->nav_mesh;
  std::vector<zcore::Value> numbers;
  for (const auto& [k, row] : mesh) numbers.emplace_back(static_cast<double>(k));
  // A copy, since the write-backs change the mesh while the loop still reads the remaining edges.
  const NavMeshRow row = mesh.count(*n) ? mesh.at(*n) : NavMeshRow{};
  for (size_t edge = 0; edge < 4; ++edge) {
    auto* s = dynamic_cast<ZEEnum*>(view(NAV_SELECTORS[edge]));
    std::optional<int> pos;
    // Selector positions count from 1 in mesh order: with rows 2, 5 and 9, neighbour 5 gives
    // position 2.
    if (row[edge]) {
      auto it = mesh.find(*row[edge]);
      if (it != mesh.end()) pos = static_cast<int>(std::distance(mesh.begin(), it)) + 1;
    }
    if (s) {
      s->list = numbers;
      s->set_value(pos);  // the handler writes it back: an entry without a row is cleared
    } else if (!pos) {
      // Without a selector no handler runs, so the entry is cleared here.
      editor_.store->level->nav_mesh->at(*n)[edge].reset();
    }
  }
  editor_.mark_dirty(Overlay::nav);
}

void EditorGui::set_nav_mesh(const ZEEnum& selector, int edge) {
  if (!nav_selected_ || !editor_.has_stage()) return;
  const auto it = editor_.store->entities.find(nav_selected_);
  if (it == editor_.store->entities.end() || !it->second->ui) return;
  const Entity& e = *it->second;
  const std::optional<int> n = id_number(e.ui->nav_mesh_id);
  if (!n) {
    gui_log().error("invalid nav_mesh_id:%s for entity (%s)%s", zcore::tostring(e.ui->nav_mesh_id),
                    e.id, e.template_name);
    return;
  }
  if (edge < 1 || edge > 4) {
    gui_log().error("invalid edge_idx:%s", edge);
    return;
  }
  NavMesh& mesh = *editor_.store->level->nav_mesh;
  const zcore::Value v = selector.get_value();
  std::optional<int>& entry = mesh[*n][static_cast<size_t>(edge - 1)];
  // Tells real edits from write-backs: an entry of 7 set to 7 again does not reach
  // nav_mesh_edited.
  const std::optional<int> before = entry;
  entry = id_number(v);
  editor_.mark_dirty(Overlay::nav);
  if (entry != before) editor_.nav_mesh_edited();
}

void EditorGui::nav_button(const std::string& id) {
  if (!editor_.has_stage()) return;
  Stage& stage = *editor_.store->level;
  // The mesh is tidied first, so every numbered holder has its row before neighbours are written;
  // not before numbering, whose tidy would number a new holder by its stand-in holder id.
  if (id != "nav_adds_missing_numbers") editor_.sanitize_nav_mesh();
  if (!stage.nav_mesh) stage.nav_mesh = NavMesh{};
  NavMesh& mesh = *stage.nav_mesh;
  Store& store = *editor_.store;
  const auto sel = store.entities.find(nav_selected_);
  const Entity* selected = sel == store.entities.end() ? nullptr : sel->second.get();
  if (id == "nav_nearest_sel") {
    // A failed assignment drops the selection, so the closing select_entity_nav clears the panel.
    if (!nav_tool::assign_nearest_selected(store, mesh, selected)) selected = nullptr;
  } else if (id == "nav_nearest_all") {
    nav_tool::assign_nearest_all(store, mesh);
  } else if (id == "nav_clear_all") {
    nav_tool::clear_nav_all(mesh);
  } else if (id == "nav_renumber_holders") {
    nav_tool::renumber_holders(store, mesh);
  } else if (id == "nav_adds_missing_numbers") {
    nav_tool::adds_missing_numbers(store, mesh);
  }
  editor_.sanitize_nav_mesh();
  editor_.nav_mesh_edited();
  // Runs last, because the operation may have changed the number and neighbours the panel shows.
  select_entity_nav(selected);
}

}  // namespace game_editor
