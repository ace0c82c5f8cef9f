// The off-screen alerts. Not built yet: every operation does nothing.
#include "all-phone/game_gui.h"

namespace game_gui {

void GameGui::wire_alerts() {}
void GameGui::update_alerts(double) {}
void GameGui::register_alert_handlers() {}
void GameGui::remove_alert(const EntityPtr&) {}

}  // namespace game_gui
