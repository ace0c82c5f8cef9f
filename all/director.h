// The director: the one object that owns the game's screens.
//
// Every screen is a director item. The director fetches it by name from the screen table (the
// row says how it is built, what follows it and whether the loading doors run in front of the
// switch), loads its atlas and sound groups through the image and sound databases, calls its
// init with a done callback, updates and draws it every frame, routes input to it, keeps its
// frame limit and releases it when the next screen has taken its place.
//
//   // in screen_registry::register_all (app/), the one list of screens:
//   director::register_screen("screen_map", [] { return std::make_shared<ScreenMap>(); });
//   auto d = director::create(shell::main.params);   // the frame loop's handler
//   ...
//   done(ScreenSwitch::to(Screen::game, request))  -> the battle of the request's stage
//
// Every screen leaves by a typed ScreenSwitch (all/screen_switch.h); the battle gets the
// switch's BattleRequest, and the director makes the switch to the screen after the battle from
// its typed BattleOutcome.
//
// The platform services, remote configuration, consent, marketing and the features table are
// the installed services of all/services/services.h. The framework, the input state machine
// and the game's own modules (achievements, save storage, battle set-up) are the director's
// seams below, each an object with defaults that a test replaces. Main loop only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/battle_outcome.h"
#include "all/battle_request.h"
#include "all/screen_switch.h"
#include "all/shell.h"
#include "lib/zcore/value.h"
#include "platform/event.h"

struct Stage;
struct Store;

namespace director {

// What a screen is to the director. All fields optional; the defaults are "absent".
class Item {
 public:
  virtual ~Item() = default;

  // How the screen leaves: the next screen and its typed arguments.
  using DoneCallback = std::function<void(const ScreenSwitch& next)>;

  // Written by the item.
  std::vector<std::string> required_textures;  // "LOCALE" in a name stands for the locale
  std::vector<std::string> required_sounds;
  std::optional<double> ref_res;  // reference height of the item's art (pixels)
  bool keep_loaded = false;       // never released nor destroyed
  std::optional<double> max_fps;
  bool is_transition = false;
  std::string transition_state;  // transition items only
  bool hold_enabled = false;     // while active: the queued item waits

  // Written by the director.
  std::string item_name;
  ScreenSwitch args;  // the switch that brought the screen
  std::optional<double> screen_scale;
  std::string locale_at_requirement;
  bool done_callback_called = false;
  std::optional<double> limit_fps;

  // The operations. `init` builds the screen for a window of w x h pixels.
  virtual void init(double w, double h, DoneCallback done) {}
  virtual void update(double dt) {}
  virtual void draw() {}
  virtual void destroy() {}
  // Transition items: ask the doors to open or close.
  virtual void open() {}
  virtual void close() {}
  // The item's current input state for the input state machine, when it has one.
  virtual std::optional<std::string> get_ism_state() { return std::nullopt; }
  // The item's root view stops taking input (called once its done callback was accepted).
  // Gives the window's id (ZWindow::id) for the input state machine, or nullopt without one.
  virtual std::optional<std::string> disable_window() { return std::nullopt; }

  // Every input event the director routes to the active screen, unchanged (see
  // Director::on_input); a screen switches on the kinds it takes. Gives true when it used the
  // event: a key it used goes no further.
  virtual bool on_input(const platform::Event& e) { return false; }

  // The groups as the director loaded them (name, locale and scale), so that the release
  // names exactly what was loaded even when the language or the item's lists changed since.
  // One record per queueing, oldest first: a screen queued again while it is still shown
  // (the same module) is released once per load.
  struct LoadedGroups {
    std::vector<std::pair<std::string, double>> atlases;  // locale already in the name
    std::vector<std::string> sounds;
  };
  std::deque<LoadedGroups> loaded;
};
using ItemPtr = std::shared_ptr<Item>;

// The battle: the director prepares it from the switch arguments and starts it with a done
// callback that takes the battle's typed outcome.
class BattleItem : public Item {
 public:
  using OutcomeCallback = std::function<void(const BattleOutcome& outcome)>;
  // Builds the battle for a window of w x h pixels; `done` is how the player leaves it.
  virtual void init(double w, double h, OutcomeCallback done) {}
  // Started as a plain screen, the battle has nobody to take its outcome.
  void init(double w, double h, DoneCallback) final { init(w, h, OutcomeCallback()); }

  // The HUD's groups.
  std::vector<std::string> hud_required_textures;
  std::optional<double> hud_ref_res;
  // The battle to play, set by the director before init.
  BattleRequest request;
  // The battle's store; made from the request at init unless the director's game services or
  // a tool made it before.
  std::shared_ptr<Store> battle_store;
  // Set by init when the stage could not be loaded (the parts that failed): the battle did not
  // start, and the director goes back to where it was asked from.
  std::vector<std::string> start_failures;
  // Rebuilds the HUD (the debug reload key).
  virtual void reload_gui() {}
};

// Screen modules by name (the table's `src`, "screen_loading", "screen_comics", "game").
using ScreenFactory = std::function<ItemPtr()>;
void register_screen(const std::string& module, ScreenFactory factory);
bool has_screen(const std::string& module);
void unregister_screen(const std::string& module);
// Every registered screen module, sorted.
std::vector<std::string> screen_names();
// The module to show when a row names one that is not registered ("" for none).
void set_fallback_screen(const std::string& module);

// What the director reads of the asset databases.
class Assets {
 public:
  virtual ~Assets() = default;
  virtual void load_atlas(double scale, const std::string& folder, const std::string& name,
                          bool queue);
  virtual void unload_atlas(const std::string& name, double scale);
  virtual bool atlas_queue_done();
  // A group queued for its catalogue alone, its pages held until `load_pages` says which
  // are drawn (a held page drawn anyway is read then, with a warning).
  virtual void load_catalogue(double scale, const std::string& folder, const std::string& name);
  // Reads the held and the deferred pages of a group on which a frame `wanted` accepts lies;
  // how many.
  virtual int load_pages(const std::string& name, double scale,
                         const std::function<bool(const std::string& frame)>& wanted);
  // Start-up: the view templates (the game's folder first, texts translated as they load),
  // the shaders (preloaded), the sound database when the folder holds the sound list, the
  // image database's canvas flag.
  virtual void init_databases(const zcore::Value& params);
  virtual void set_sound_source_mode(const std::optional<std::string>& mode);
  // A sound group: queued for the loaders, or loaded before the call returns (the loading
  // doors, whose sounds play the moment they start closing).
  virtual void load_sound_group(const std::string& name, bool queue);
  virtual void unload_sound_group(const std::string& name);
  virtual bool sound_queue_done();
  virtual void update_sounds(double dt);
  // After an unload: the memory freed (the screen's pages, views and state) goes back to the
  // system, not kept by the allocator for the screen after it.
  virtual void collect_garbage();
  // How many pages were read on their first draw so far: each such read is a load's end.
  virtual int pages_read_on_draw();
};

// One frame's work for the item shown, the same in the game's loop and in the battle runner
// (so a tool measures what the game does): the sound requests queued since the last frame
// played, the item's update (a battle's tick, its HUD and the HUD's timers), then the shared
// timer of the views that have no screen timer of their own. Frame time.
void update_frame(Assets& assets, Item* item, double dt);

// The framework as the director uses it: the window, the clock, the quit event, the locale,
// the keyboard and the game's file tree. By default the platform layer's.
class Framework {
 public:
  virtual ~Framework() = default;
  virtual std::pair<int, int> window_size();  // drawable pixels
  virtual double now();
  virtual void sleep(double seconds);
  virtual void post_quit();
  virtual void set_window_title(const std::string& title);
  virtual void set_locale(const std::string& locale);  // the shell's, with its fonts
  virtual bool key_down(const std::string& key);
  virtual std::optional<std::string> read_file(const std::string& path);
};

// The input state machine's entry points: by default zframe::input_state_machine, which acts
// only while a screen has installed a table.
class InputStates {
 public:
  virtual ~InputStates() = default;
  virtual void update(double dt, const std::optional<std::string>& state);
  virtual void proc_key(const std::optional<std::string>& state, const std::string& key,
                        bool isrepeat);
  virtual void proc_button(const std::optional<std::string>& state, int joystick,
                           const std::string& button);
  virtual void joystick_added(int joystick);
  virtual void destroy_window(const std::string& window);
};

// What the director asks of the game's own modules: the achievements, the save storage and
// the battle set-up. By default none of them is there (start-up installs the game's).
class GameServices {
 public:
  virtual ~GameServices() = default;
  // The achievements (and the challenge settings read with them), for the whole run.
  virtual void init_achievements() {}
  // The older save at that path, imported once.
  virtual void import_old_save(const std::string& plist_path) {}
  // Save slot 1 loaded (created when missing) and made active.
  virtual void activate_slot_1() {}
  // The active slot's hero.
  virtual std::optional<std::string> selected_hero() { return std::nullopt; }
  // The battle's store with its stage object, made while the battle is prepared so that the
  // stage's own groups and comic are known. None: the battle makes it at init, and only the
  // battle's and the hero's groups are loaded.
  virtual std::shared_ptr<Store> make_battle_store(const BattleRequest& request) { return nullptr; }
};

class Director : public shell::Handler {
 public:
  Director();
  ~Director() override;

  // The director's own seams (the services of all/services are installed for the game).
  std::unique_ptr<Assets> assets;
  std::unique_ptr<Framework> framework;
  std::unique_ptr<InputStates> input_states;
  std::unique_ptr<GameServices> game_services;

  // State.
  zcore::Value params = zcore::Value::table();
  zcore::Value item_props = zcore::Value::table();
  std::map<std::string, std::function<bool()>> skip_checks;
  ItemPtr active_item, queued_item, queue_unload_item;
  bool queued_item_init = false;
  bool queued_item_first_draw = false;
  // Frames still to wait, after a page read on its first draw, before the garbage goes back.
  static constexpr int kSettleFrames = 60;
  int pages_read_seen_ = 0;
  int settle_frames_ = 0;
  std::optional<std::string> next_item_name;
  ScreenSwitch next_item_args;
  bool next_item_prevent_loading = false;
  std::string last_item_name;
  bool force_reload = false;
  bool scissor_enabled = false;
  std::optional<double> scissor_x, scissor_y, scissor_w, scissor_h;
  // The battle now running (the loading screen reads its stage).
  std::shared_ptr<BattleItem> game;

  // Start-up work and the first screen. `item_props` nil: the table is read from the screen
  // data file of the phone build.
  void init(const zcore::Value& params, const zcore::Value& item_props = zcore::Value());
  void quit();
  void reset_screen_params(std::optional<bool> force_scissor = std::nullopt);
  void item_done_callback(const std::string& item_name, const ScreenSwitch& outcome);
  // The consent screen's outcome: the player consents with a birth month and year, and the
  // services that waited for consent start (also the development console's `consent`).
  void consent_given(int birth_month, int birth_year);
  // What the battle's done callback calls: its outcome's screen comes next.
  void battle_done(const BattleOutcome& outcome);
  void queue_load_item_named(const std::string& name, bool force_reload = false);

  // Assets.
  double get_texture_scale(const std::string& item_name, double ref_res,
                           const std::optional<std::string>& forced_texture_size = {});
  // `unit_catalogues`: the groups a battle on `stage` may hold back (director_pages::held_group)
  // are queued for their catalogues alone, their pages read once the battle says which it draws.
  void load_texture_groups(const std::vector<std::string>& groups, const std::string& texture_size,
                           std::optional<double> ref_height, bool queue,
                           const std::string& item_name, Item* owner = nullptr,
                           bool unit_catalogues = false, const Stage* stage = nullptr);
  void unload_texture_groups(const std::vector<std::string>& groups,
                             const std::string& texture_size, std::optional<double> ref_height,
                             const std::string& item_name);
  // Queued, unless `queue` is false: then loaded before the call returns.
  void load_sound_groups(const std::vector<std::string>& groups, Item* owner = nullptr,
                         bool queue = true);
  bool queued_item_ready(double dt = 0);
  void unload_item(const ItemPtr& item);
  // Once a battle is set up: the pages of its unit groups that what it can make draws.
  void load_battle_pages(const BattleItem& battle);

  // Handler.
  void update(double dt) override;
  void draw() override;
  // The director's own keys and window events first, then the active screen, then the input
  // state machine (keys the screen left, every gamepad button).
  bool on_input(const platform::Event& e) override;
  void limit_fps(double start_ts, double sleep_delay) override;

  bool quit_requested() const { return quit_requested_; }

 private:
  ItemPtr fetch(const std::string& module, bool afresh);
  std::string texture_size() const;
  std::optional<std::string> ism_state() const;
  void prepare_battle(BattleRequest request);
  // A battle whose stage could not be loaded is released, and the screen after the battle (the
  // map) comes instead; without that screen the failure is raised, for the error screen.
  void battle_failed(const std::shared_ptr<BattleItem>& battle);
  // The first part of every done callback: false when the active screen was done already.
  bool accept_done(const std::string& item_name, const ScreenSwitch& outcome);
  // The screen the table names after `item_name`, past the screens whose skip check passes.
  void next_from_table(const std::string& item_name);
  // A stage whose files are still to come (the pending list's stage files): the screen after
  // the battle comes instead, with one warning. False when the stage is there, or when this
  // build has no screen to go back to (the battle then fails as any broken stage does).
  bool stage_still_to_come(const BattleRequest& request);
  ItemPtr prepare_comic(int number, bool before_battle);
  void release_loaded(Item& item);
  void start_all_services();
  bool reload_key(const platform::Event& e);

  std::map<std::string, ItemPtr> modules_;
  std::shared_ptr<BattleItem> comic_game_item_;  // the battle behind a comic
  // The loading screen's groups are loaded once and kept: it never leaves memory.
  bool loading_groups_loaded_ = false;
  bool quit_requested_ = false;
};

// "LOCALE" in each name replaced by `locale` (the current locale when none is given).
std::vector<std::string> replace_locale(const std::vector<std::string>& list,
                                        const std::optional<std::string>& locale = {});

// The running director (nullptr before create).
Director* get();
// Makes the director for the frame loop, lets `configure` set its seams, and runs its init
// with the parameters.
std::shared_ptr<Director> create(const zcore::Value& params,
                                 const std::function<void(Director&)>& configure = {});

}  // namespace director
