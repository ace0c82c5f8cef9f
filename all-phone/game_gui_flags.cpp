// The wave flags at the road entrances and the incoming report. Not built yet: every operation does nothing.
#include "all-phone/game_gui.h"

namespace game_gui {

void GameGui::wire_wave_flags() {}
void GameGui::update_wave_flags(double) {}
void GameGui::register_wave_flag_handlers() {}
void GameGui::create_wave_flags(const std::shared_ptr<WaveGroup>&) {}
void GameGui::deselect_wave_flags() {}
void GameGui::show_wave_flags() {}
void GameGui::hide_wave_flags() {}
void GameGui::remove_wave_flags() {}

}  // namespace game_gui
