#include "app/screen_registry.h"

#include "all-phone/hud/game_gui.h"
#include "all-phone/map/screen_map.h"
#include "all-phone/screens/screen_loading.h"
#include "all/achievements.h"
#include "all/battle_request.h"
#include "all/challenges.h"
#include "all/director.h"
#include "all/i18n.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zframe/zui_db.h"
#include "app/placeholder_screen.h"
#include "platform/event.h"

namespace screen_registry {

namespace {

// The placeholder screen as a director item: it draws and takes input as it does in front of
// the director, and it never leaves by itself.
class PlaceholderItem : public director::Item {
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

// The comic player until it is built: a comic without pages. It starts the stage's music as
// the player does before a battle, shows the placeholder beneath the loading doors and leaves
// on its first update as the shown screen, so the battle prepared behind it follows.
class ComicStandIn final : public PlaceholderItem {
 public:
  explicit ComicStandIn(const zcore::Value& params) : PlaceholderItem(params) {
    ref_res = texture_size_alias("iphone");
  }
  void init(double, double, DoneCallback done) override {
    done_ = std::move(done);
    if (args["level_idx"].is_number())
      sound_db.queue(fmt::sprintf("MusicBattlePrep_%02d", args["level_idx"].int_or(0)));
  }
  void update(double dt) override {
    PlaceholderItem::update(dt);
    // The warm-up update comes while the doors still cover it: only the shown comic can end.
    director::Director* d = director::get();
    if (!done_ || !d || d->active_item.get() != this) return;
    DoneCallback done = std::move(done_);
    done_ = nullptr;
    done(zcore::Value());
  }
  void destroy() override { done_ = nullptr; }

 private:
  DoneCallback done_;
};

}  // namespace

void register_all() {
  screen_loading::register_screen();
  director::register_screen("placeholder",
                            [] { return std::make_shared<PlaceholderItem>(shell::main.params); });
  director::register_screen("screen_comics",
                            [] { return std::make_shared<ComicStandIn>(shell::main.params); });
  // The world map: one object kept between visits.
  director::register_screen("screen_map", [] { return screen_map_item(); });
  // The battle with the phone's HUD.
  director::register_screen("game", [] { return game_gui::GameGui::make_battle_screen(); });
  director::set_fallback_screen("placeholder");
}

void configure(director::Director& d, const zcore::Value& params) {
  // The view-template database: search paths from the director, texts translated as loaded.
  d.services.set_view_template_paths = [](const std::string& paths, bool reload) {
    zframe::zui_db.init(paths, reload);
    zframe::zui_db.translate = [](const std::string& key) { return i18n::_(key); };
  };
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
  // The stage is loaded while the battle is prepared, so that its own groups load with the
  // battle's and its comic can come first.
  d.services.make_battle_store = [](const BattleRequest& r) {
    return battle_request::make_store(r);
  };
}

std::shared_ptr<shell::Handler> create_director(const zcore::Value& params) {
  register_all();
  return director::create(params, [params](director::Director& d) { configure(d, params); });
}

}  // namespace screen_registry
