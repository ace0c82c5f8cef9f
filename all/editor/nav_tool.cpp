/*
 * Gives holders their numbers and fills the mesh row of each number with its neighbours in four
 * directions. The number on the entity's `ui` is the key of its row, so numbers come first, the
 * caller then tidies the rows, and only a holder with a row can be given neighbours. Both
 * numbering functions map positions to numbers, which is how holders at one spot come to share a
 * row.
 */
#include "all/editor/nav_tool.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <fmt/printf.h>
#include "all/components/all.h"
#include "all/editor/game_editor.h"
#include "lib/zframe/input_state_machine.h"

namespace game_editor::nav_tool {

namespace {

bool is_holder(const Entity& e) {
  return e.ui && e.ui->has_nav_mesh;
}
// The fraction is dropped towards zero: (100.9, 50.2) and (100.1, 50.7) both give "100,50". An
// entity without a position is keyed as "0,0".
std::string position_key(const Entity& e) {
  const zcore::Point p = e.pos ? zcore::Point(*e.pos) : zcore::Point{};
  return fmt::sprintf("%d,%d", static_cast<long>(std::trunc(p.x)), static_cast<long>(std::trunc(p.y)));
}

}  // namespace

int direction_of(double dx, double dy) {
  return zframe::ism::get_dir_idx(dx, dy);
}

bool assign_nearest_selected(Store& store, NavMesh& mesh, const Entity* holder) {
  const std::optional<int> n = holder && holder->ui ? id_number(holder->ui->nav_mesh_id) : std::nullopt;
  if (!holder || !holder->pos || !n || !mesh.count(*n)) {
    log().error("invalid entity");
    return false;
  }
  struct Candidate {
    double dist;
    const Entity* e;
  };
  std::vector<Candidate> candidates;
  for (const auto& [id, e] : entity_list(&store)) {
    if (e.get() == holder || !e->ui || !e->pos) continue;
    candidates.push_back({std::hypot(e->pos->x - holder->pos->x, e->pos->y - holder->pos->y), e.get()});
  }
  // Equal distances keep the store's order, so a tie goes to the entity listed first.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.dist < b.dist; });
  NavMeshRow& row = mesh[*n];
  for (int dir = 1; dir <= 4; ++dir) {
    for (const Candidate& c : candidates) {
      if (direction_of(c.e->pos->x - holder->pos->x, c.e->pos->y - holder->pos->y) != dir) continue;
      // The nearest entity settles the direction even without a number; the search does not go on
      // to a farther, numbered one.
      row[static_cast<size_t>(dir - 1)] = id_number(c.e->ui->nav_mesh_id);
      break;
    }
  }
  return true;
}

void assign_nearest_all(Store& store, NavMesh& mesh) {
  for (const auto& [id, e] : entity_list(&store)) {
    if (e->ui && id_number(e->ui->nav_mesh_id)) assign_nearest_selected(store, mesh, e.get());
  }
}

void clear_nav_all(NavMesh& mesh) {
  for (auto& [n, row] : mesh) row = NavMeshRow{};
}

void renumber_holders(Store& store, NavMesh& mesh) {
  std::map<std::string, int> seen;
  int next = 0;
  for (const auto& [id, e] : entity_list(&store)) {
    if (!is_holder(*e)) continue;
    const std::string key = position_key(*e);
    auto it = seen.find(key);
    if (it == seen.end()) it = seen.emplace(key, ++next).first;
    e->ui->nav_mesh_id = zcore::Value(std::to_string(it->second));
  }
  // The rows still name neighbours by their old numbers, which may now belong to other holders.
  clear_nav_all(mesh);
}

void adds_missing_numbers(Store& store, const NavMesh& mesh) {
  std::map<std::string, int> seen;
  int highest = mesh.empty() ? 0 : mesh.rbegin()->first;
  for (const auto& [id, e] : entity_list(&store)) {
    if (!is_holder(*e)) continue;
    const std::optional<int> n = id_number(e->ui->nav_mesh_id);
    if (!n) continue;
    highest = std::max(highest, *n);
    seen.try_emplace(position_key(*e), *n);
  }
  // A second pass, so that every number in use is known before a new one is given out. With 7 the
  // highest, two new holders at one free spot both get 8.
  for (const auto& [id, e] : entity_list(&store)) {
    if (!is_holder(*e) || id_number(e->ui->nav_mesh_id)) continue;
    const std::string key = position_key(*e);
    auto it = seen.find(key);
    if (it == seen.end()) it = seen.emplace(key, ++highest).first;
    e->ui->nav_mesh_id = zcore::Value(std::to_string(it->second));
    if (e->tower) e->tower->holder_id = e->ui->nav_mesh_id;
  }
}

}  // namespace game_editor::nav_tool
