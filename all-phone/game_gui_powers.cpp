// The power buttons. Not built yet: every operation does nothing.
#include "all-phone/game_gui.h"

namespace game_gui {

void GameGui::wire_powers() {}
void GameGui::update_powers(double) {}
void GameGui::register_power_handlers() {}
void GameGui::deselect_powers() {}
void GameGui::unlock_powers_at_first_wave() {}
void GameGui::powers_early_wave_bonus(double) {}

}  // namespace game_gui
