// The tower menu: the ring of buttons around a selected holder or tower, and its tooltip. Not built yet: every operation does nothing.
#include "all-phone/game_gui.h"

namespace game_gui {

void GameGui::wire_tower_menu() {}
void GameGui::update_tower_menu(double) {}
void GameGui::register_tower_menu_handlers() {}
void GameGui::show_tower_menu(const EntityPtr&) {}
void GameGui::hide_tower_menu() {}
bool GameGui::tower_menu_shown() const { return false; }

}  // namespace game_gui
