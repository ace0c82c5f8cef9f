#include "screen_registry.h"

#include "all-phone/screen_loading.h"
#include "all/achievements.h"
#include "all/challenges.h"
#include "all/director.h"
#include "all/storage.h"
#include "placeholder_screen.h"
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
  director::register_screen("placeholder",
                            [] { return std::make_shared<PlaceholderItem>(shell::main.params); });
  director::set_fallback_screen("placeholder");
}

std::shared_ptr<shell::Handler> create_director(const zcore::Value& params) {
  register_all();
  return director::create(params, [params](director::Director& d) {
    // Save slot 1 for the start-up options that jump past the slot screen.
    d.services.activate_slot_1 = [] {
      if (storage.load_slot(1).is_nil()) storage.create_slot(1);
      storage.set_active_slot(1);
    };
    d.services.selected_hero = []() -> std::optional<std::string> {
      const zcore::Value& h = storage.load_slot()["heroes"]["selected"];
      if (h.is_string()) return h.as_string();
      return std::nullopt;
    };
    d.services.accept_simple_consent = [] {
      zcore::Value g = storage.load_global();
      if (!g.is_table()) return;
      g.set("simple_privacy_policy_accepted", true);
      storage.save_global(g);
    };
    // Achievements keep their handlers for the whole run; the challenge settings (share key,
    // link pattern) are read once with them, the share key from the settings record.
    d.services.init_achievements = [params] {
      achievements.init();
      challenges.init(ChallengeSettings::from_settings(params));
    };
    // The older save's place is a storage setting (the director's path is only a name).
    d.services.import_old_save = [](const std::string&) {
      if (!storage.config().older_plist_path.empty())
        storage.import_plist(storage.config().older_plist_path);
    };
  });
}

}  // namespace screen_registry
