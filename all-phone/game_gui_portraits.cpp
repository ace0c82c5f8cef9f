// The hero portraits. Not built yet: every operation does nothing.
#include "all-phone/game_gui.h"

namespace game_gui {

void GameGui::wire_portraits() {}
void GameGui::update_portraits(double) {}
void GameGui::register_portrait_handlers() {}
void GameGui::add_hero(const EntityPtr&) {}
void GameGui::select_hero(int) {}
void GameGui::deselect_heroes() {}

}  // namespace game_gui
