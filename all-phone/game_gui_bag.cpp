// The backpack. Not built yet: every operation does nothing.
#include "all-phone/game_gui.h"

namespace game_gui {

void GameGui::wire_bag() {}
void GameGui::update_bag(double) {}
void GameGui::register_bag_handlers() {}
void GameGui::unlock_bag_at_first_wave() {}
void GameGui::unlock_bag() {}
void GameGui::deselect_bag() {}
void GameGui::refresh_bag_items() {}

}  // namespace game_gui
