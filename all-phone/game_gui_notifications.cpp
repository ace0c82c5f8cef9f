// Notification icons and pages, tutorial balloons and challenge links. Not built yet: every operation does nothing.
#include "all-phone/game_gui.h"

namespace game_gui {

void GameGui::wire_notifications() {}
void GameGui::update_notifications(double) {}
void GameGui::register_notification_handlers() {}
void GameGui::queue_notification(const std::string&, bool) {}
void GameGui::show_notification(const std::string&, bool, bool) {}
void GameGui::show_balloon(const std::string&) {}
void GameGui::show_balloons() {}
void GameGui::hide_balloons() {}
void GameGui::process_deep_link(const std::string&) {}

}  // namespace game_gui
