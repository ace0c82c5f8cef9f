// The level editor's navigation tool on a store's holders and the stage's navigation mesh
// (development builds only): holder numbers, a holder's neighbours by direction (1 right, 2 top,
// 3 left, 4 bottom), the nearest neighbours, clearing and renumbering. A holder is an entity whose
// `ui` component has `has_nav_mesh`; its number is `ui.nav_mesh_id` (text or number). The callers
// tidy the mesh afterwards (`GameEditor::sanitize_nav_mesh`). Main loop only.
//
//   nav_tool::adds_missing_numbers(*store, mesh);    // new holders numbered
//   editor.sanitize_nav_mesh();                      // a row for each number
//   nav_tool::assign_nearest_selected(*store, mesh, holder);
#pragma once

#include <memory>

#include "all/stage.h"
#include "all/store.h"

namespace game_editor::nav_tool {

// The direction (1 to 4) of an offset: right when |dy| <= dx, left when dx <= -|dy|, else top
// when dy > 0, else bottom.
int direction_of(double dx, double dy);
// For each direction, the nearest other entity with a `ui` component lying that way becomes the
// holder's neighbour (none when it has no number); a direction without one keeps its entry.
// False (logged "invalid entity") without a numbered holder that has a row.
bool assign_nearest_selected(Store& store, NavMesh& mesh, const Entity* holder);
// The same for every numbered entity, in the store's order.
void assign_nearest_all(Store& store, NavMesh& mesh);
// Every row emptied; the rows stay.
void clear_nav_all(NavMesh& mesh);
// Every holder numbered again from 1 in the store's order; holders at one whole-number position
// share a number. The mesh is emptied (the caller tidies it).
void renumber_holders(Store& store, NavMesh& mesh);
// Holders without a number get the number of a numbered holder at their whole-number position, or
// the next number after the highest, among the holders and the mesh's rows (the rows of holders
// another game mode shows, which the store does not hold). A holder numbered here carries its
// number as its tower's holder id too, as every holder of a stage file does.
void adds_missing_numbers(Store& store, const NavMesh& mesh);

}  // namespace game_editor::nav_tool
