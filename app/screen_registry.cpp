#include "app/screen_registry.h"

#include "all-phone/hud/game_gui.h"
#include "all-phone/map/screen_map.h"
#include "all-phone/screens/screen_loading.h"
#include "all-phone/screens/screen_slots.h"
#include "all-phone/screens/screen_widget_gallery.h"
#include "all-phone/view_classes.h"
#include "all/achievements.h"
#include "all/battle_request.h"
#include "all/challenges.h"
#include "all/commerce/marketing.h"
#include "all/director.h"
#include "all/editor/game_editor.h"
#include "all/screen_zui_test.h"
#include "all/screens/screen_comics.h"
#include "all/screens/screen_consent.h"
#include "all/screens/screen_consent_simple.h"
#include "all/screens/screen_credits.h"
#include "all/screens/screen_splash.h"
#include "all/screens/screen_splash_custom.h"
#include "all/screens/screen_vh2_end.h"
#include "all/services/features_service.h"
#include "all/services/platform_services.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/remote_config.h"
#include "all/services/services.h"
#include "all/storage.h"
#include "app/placeholder_screen.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "platform/event.h"

namespace screen_registry {

namespace {

// The placeholder screen as a director item: it draws and takes input as it does in front of
// the director, and it never leaves by itself.
class PlaceholderItem final : public director::Item {
 public:
  explicit PlaceholderItem(const zcore::Value& params)
      : screen_(placeholder_screen::create(params)) {
    ref_res = 480;
  }
  void update(double dt) override { screen_->update(dt); }
  void draw() override { screen_->draw(); }
  bool on_input(const platform::Event& e) override { return screen_->on_input(e); }

 private:
  std::shared_ptr<shell::Handler> screen_;
};

}  // namespace

void register_all() {
  screen_loading::register_screen();
  // The way in: the logo splash, the consent form and the main menu with the save slots.
  screen_splash::register_screen();
  screen_consent::register_screen();
  screen_slots::register_screen();
  // Other editions' way in: their own splash picture and the consent without a birth date.
  screen_splash_custom::register_screen();
  screen_consent_simple::register_screen();
  // The credits, from the save slots (and, in their ending variant, from the end sequence).
  screen_credits::register_screen();
  // The comics (before a campaign battle whose stage names one) and the end sequence.
  screen_comics::register_screen();
  screen_vh2_end::register_screen();
  // The toolkit's and the widgets' test screens (start-up option -screen).
  screen_zui_test::register_screen();
  screen_widget_gallery::register_screen();
  director::register_screen("placeholder",
                            [] { return std::make_shared<PlaceholderItem>(shell::main.params); });
  // The world map: one object kept between visits.
  director::register_screen("screen_map", [] { return screen_map_item(); });
  // The battle with the phone's HUD.
  director::register_screen("game", [] { return game_gui::GameGui::make_battle_screen(); });
  // The level editor (start-up options -screen game_editor -custom N), in development builds
  // only: release builds have neither the screen nor the stage writers it calls.
  if constexpr (DEBUG) director::register_screen("game_editor", game_editor::make_screen);
  director::set_fallback_screen("placeholder");
}

void GameServices::init_achievements() {
  achievements.init();
  ChallengeSettings settings = ChallengeSettings::from_settings(params_);
  settings.remote_value = [](std::string_view key) {
    return services::remote_config().v(std::string(key));
  };
  challenges.init(std::move(settings));
}

void GameServices::import_old_save(const std::string&) {
  // The older save's place is a storage setting (the director's path is only a name).
  if (!storage.config().older_plist_path.empty())
    storage.import_plist(storage.config().older_plist_path);
}

void GameServices::activate_slot_1() {
  if (storage.load_slot(1).is_nil()) storage.create_slot(1);
  storage.set_active_slot(1);
}

std::optional<std::string> GameServices::selected_hero() {
  const zcore::Value& h = storage.load_slot()["heroes"]["selected"];
  if (h.is_string()) return h.as_string();
  return std::nullopt;
}

std::shared_ptr<Store> GameServices::make_battle_store(const BattleRequest& r) {
  return battle_request::make_store(r);
}

void install_services() {
  services::install(&rc);
  services::install(&privacy_policy_consent);
  // Marketing counts a session at each start once consent is held.
  services::install(&marketing);
  static platform_services::TableFeatures features;
  services::install(&features);
  services::install(&platform_services::registry());
}

void configure(director::Director& d, const zcore::Value& params) {
  d.game_services = std::make_unique<GameServices>(params);
}

std::shared_ptr<shell::Handler> create_director(const zcore::Value& params) {
  // The view classes the screens' templates name, then the screens.
  view_classes::register_all();
  register_all();
  return director::create(params, [params](director::Director& d) { configure(d, params); });
}

}  // namespace screen_registry
