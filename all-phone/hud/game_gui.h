// The battle HUD of the phone: the layer over the battlefield through which the player sees and
// steers the battle. The battle screen builds one through its HUD factory, calls `init` once
// per battle and again at every restart (without `destroy` between), `update` every frame
// after the simulation (also while the battle is paused), `draw` after the world, `on_input`
// with every input event, and `destroy` when it goes.
//
// `init` builds the window from the view template "game_gui" for the screen's aspect and safe
// area, wires the top bar, the info bar, the item overlays, the pause, victory and defeat
// panels and the achievement toast, registers the HUD's signal handlers and slides the HUD in.
//
// Two timers, both advanced at the start of `update` in frame time:
// - `timer()`, kept for the HUD's life: the battle camera's tweens and the bought items'
//   delayed rewards, which go on over a restart;
// - `view_timer()`, one per window: every tween, delay and script that writes into the HUD's
//   views. A restart builds a new window and drops the old window's timer with it, so nothing
//   started on the discarded views ever runs again.
//
// The areas of the HUD live in files of their own: game_gui.cpp (life cycle, layout, top bar,
// info bar, overlays, signal handlers, flow), game_gui_panels.cpp (pause, victory, defeat,
// achievement toast), game_gui_effects.* (reward effects, tap marks, victory stars) and
// game_gui_widgets.cpp (the classes of the widgets still to come), game_gui_input.cpp (input
// routing, modes, picking and selection), game_gui_camera.* (the gesture surface), and one file
// each for the tower menu, the wave flags, the power buttons, the backpack, the hero portraits,
// the off-screen alerts and the notifications with the tutorial balloons.
//
// Main loop only. Coordinates: HUD units are 320 high and as wide as the aspect allows (480 to
// 692.8), `gui_scale` pixels each; world points are reference units with y up.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "all/game.h"
#include "all/signals.h"
#include "constants.h"
#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"
#include "lib/zframe/zui_window.h"
#include "platform/timer.h"

struct Stats;
struct WaveGroup;

namespace platform_services {
struct FulladsWorkflow;
}  // namespace platform_services

namespace game_gui {

namespace zui = zframe::zui;
class BagButton;

class WaveFlag;

// HUD modes: strings equal to their names; a power mode starts with "POWER_".
inline const std::string GUI_MODE_IDLE = "IDLE";
inline const std::string GUI_MODE_RALLY_TOWER = "RALLY_TOWER";
inline const std::string GUI_MODE_RALLY_HERO = "RALLY_HERO";
inline const std::string GUI_MODE_POWER_1 = "POWER_1";
inline const std::string GUI_MODE_POWER_2 = "POWER_2";
inline const std::string GUI_MODE_POWER_3 = "POWER_3";
inline const std::string GUI_MODE_BAG = "BAG";
inline const std::string GUI_MODE_BAG_ITEM = "BAG_ITEM";
inline const std::string GUI_MODE_SELECT_POINT = "SELECT_POINT";
inline const std::string GUI_MODE_FINISHED = "FINISHED";

// Registers the HUD's gesture surface (the other areas' classes are in their own files' lists).
void register_widget_classes();
// The view keeps every press, release, click, touch and hover it is given: nothing beneath it,
// the battlefield's gesture surface included, hears them (the HUD's buttons and badges).
void keep_pointer_events(zui::ZView& v);

// Programs outside the game (the battle runner, benchmarks, tests): the file system, fonts,
// shaders, view templates, English texts and the HUD's atlases (their pages with
// `load_pages`, a window being open; else their catalogues) as the game's start-up gives them.
bool prepare_for_tools(bool load_pages);

// The HUD's logger ("game_gui").
zcore::Logger& logger();

// The HUD data table (vh2-phone/data/game_gui_data.tbl): notifications, tutorial balloons, the
// tower menu's places and the info bar's damage icons. Read once per run; `reload` reads again.
struct GuiData {
  zcore::Value notifications = zcore::Value::table();
  zcore::Value tutorial_balloons = zcore::Value::table();
  std::vector<zcore::Point> tower_menu_button_places, tower_menu_power_places;
  zcore::Value damage_icons = zcore::Value::table();
  // The seals of the power buttons by style name (nil: this build's data has none).
  zcore::Value power_button_block_styles;

  // The info bar's icon for a stats record: by its damage_icon name, else by the base bits of
  // its damage type, else "default".
  std::string damage_icon(const std::optional<std::string>& name,
                          std::optional<uint32_t> damage_type) const;
};
const GuiData& data();
void reload_data();
// Reads a data table from its text (tests; the file's reader uses it).
GuiData read_data(const zcore::Value& table);

class GameGui : public GameHud {
 public:
  // The atlases the director loads for the HUD ("LOCALE" is the current locale), and the
  // texture size they are made for.
  static std::vector<std::string> required_textures();
  static double ref_res();
  // The battle screen "game" with this HUD.
  static std::shared_ptr<Game> make_battle_screen();

  GameGui();
  ~GameGui() override;

  // --- GameHud
  void init(double screen_w, double screen_h, Game& game) override;
  void update(double dt) override;
  void draw() override;
  void destroy() override;
  platform::Timer* timer() override { return &timer_; }
  EntityPtr selected_entity() override { return selected_entity_; }
  bool manual_gui_hide() const override { return gui_hud_hidden_by_signal; }
  std::vector<std::string> debug_fill_bag() override;  // game_gui_bag.cpp
  bool on_input(const platform::Event& e) override;

  // The window's timer (see the header): tweens of the HUD's views run on it.
  platform::Timer& view_timer() { return *view_timer_; }

  // --- state of one battle
  Game* game = nullptr;
  std::string mode = GUI_MODE_IDLE;
  bool keys_disabled = false;
  std::map<std::string, EntityPtr> tower_ranges;
  double w = 0, h = 0, sw = 0, sh = 0, gui_scale = 1, clamped_h = 0;
  SafeFrame safe_frame{0, 0, 0, 0};
  double hud_scale = 1;
  std::shared_ptr<zui::ZWindow> window;
  // The views `view` found, by id: asked many times a frame, so hashed, and each found view
  // checked through its weak reference without taking a strong one.
  struct FoundView {
    std::weak_ptr<zui::ZView> ref;
    zui::ZView* view = nullptr;  // what `ref` points to while it has not expired
  };
  struct IdHash {
    using is_transparent = void;
    size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  mutable std::unordered_map<std::string, FoundView, IdHash, std::equal_to<>> found_views_;
  // The top bar last written and its figures (lives, gold, wave, waves, score).
  const zui::ZView* top_bar_of_ = nullptr;
  std::array<int, 5> top_bar_shown_{};
  zui::ZView* touch_view = nullptr;
  zui::ZView* layer_gui = nullptr;
  EntityPtr selected_entity_;
  bool gui_hud_hidden = false;
  // Set while "hide-gui" keeps the HUD out (the debug key shows it again).
  bool gui_hud_hidden_by_signal = false;
  std::vector<platform::TimerHandle> gui_hud_timer_handles;
  bool gui_achievements_disabled = false;

  Store* store() const;
  // The view of that id in the window (depth-first, first match); nullptr when absent. A view
  // found is kept and given again while it stays in the window under that id (the HUD asks for
  // the same few views every frame).
  zui::ZView* view(const std::string& id) const;
  template <class T>
  T* view_as(const std::string& id) const {
    return dynamic_cast<T*>(view(id));
  }

  // --- coordinates
  // A world point as HUD units through the camera, and back.
  zcore::Point w2u(zcore::Point world) const;
  // The top bar's box where it stands now, in HUD units, and the lowest line it covers (0
  // without a bar).
  std::optional<zcore::Rect> top_bar_box() const;
  double top_bar_bottom() const;
  zcore::Point u2w(zcore::Point hud) const;
  // A point of a view's own space in window (HUD) units.
  static zcore::Point to_window(const zui::ZView& v, zcore::Point p);

  // --- input routing, modes and selection (game_gui_input.cpp)
  // The mode given, or idle.
  void set_mode(const std::optional<std::string>& m = std::nullopt) {
    mode = m.value_or(GUI_MODE_IDLE);
  }
  // The clickable entity a tap at the world point picks: the battle's one tap-pick rule
  // (utils::find_entity_at_pos); nullptr when none.
  EntityPtr entity_at_pos(double wx, double wy) const;
  // A tap on the battlefield at a HUD point, read by the mode: a rally, hero or target point,
  // a cast, or (idle) picking what lies under it.
  void select_pos(double x, double y);
  // An idle tap that picked the entity (or nothing): whatever was selected lets go, and a
  // clickable entity is clicked and selected. True when it was.
  bool tap_entity(const EntityPtr& picked);
  // Makes the entity the selected one: a tower opens its menu, a hero waits for its point,
  // units and barracks get their selection markers; the info bar describes it.
  void select_entity(const EntityPtr& e);
  void deselect_entity();
  // Drops the selection and every pending choice (target point, powers, backpack, ranges).
  void deselect_all();
  void deselect_powers();
  // Escape: closes what is on top, else drops the selection, else pauses.
  void keypressed(const std::string& key, bool isrepeat);
  // Losing the focus pauses the battle.
  void focus(bool has_focus);
  // The last marker controller inserted for a selection.
  EntityPtr selected_entity_marker;
  // The backpack item chosen for a cast (the backpack sets it).
  std::string selected_bag_item;

  // --- flow
  void show_gui_hud();
  void hide_gui_hud(bool skip_animation = false);
  // A tap mark ("rally", "error", "ok") at a HUD point, following the world point when given.
  void show_feedback(const std::string& name, double x, double y, std::optional<double> wx = {},
                     std::optional<double> wy = {});
  void show_tower_range(const std::string& style, const EntityPtr& entity, double range);
  void hide_tower_range(const std::string& style);
  void show_early_wave_reward();
  void go_to_map(std::optional<std::string> show = std::nullopt);
  void restart_game();
  void show_victory();
  void show_defeat();
  void disable_keys() { keys_disabled = true; }
  void enable_keys() { keys_disabled = false; }
  // The advert offers' icons (the advert-funded edition only): the battle's passing "ingame"
  // offers show their icons; an icon comes 1.5 s after it is asked for, with the gnome's laugh,
  // and its tap opens the offer's preview.
  static constexpr double FULLADS_ICON_DELAY = 1.5;
  void refresh_fullads_icons();
  void show_fullads_icon(const std::string& icon_id,
                         const std::shared_ptr<platform_services::FulladsWorkflow>& wf);
  void hide_fullads_icon(const std::string& icon_id);
  // The bonus button of a gem-multiplier offer of `context` ("victory", "defeat_endless") on
  // the outcome panel: "FULLADS_VICTORY_CLAIM_BONUS" with the first offer's multiplier (2 when
  // it drew none) + 1; its tap draws the context's offers anew and opens the first one, whose OK
  // goes to the map. Hidden without an offer.
  void show_fullads_bonus(const std::string& context, const std::string& button_id);
  // `then` after the first passing offer of `context` (its advert, then `then` as its `after`);
  // at once without such an offer or an advert ready to play.
  void through_fullads(const std::string& context, std::function<void()> then);

  // --- the info bar
  void infobar_show(const EntityPtr& e);
  void infobar_show_text(const std::string& title, const std::string& desc);
  void infobar_hide();
  void infobar_update_stats(const Entity& e);

  // --- overlays, top bar
  void freeze_overlay_show();
  void freeze_overlay_hide();
  void bomb_overlay_show();
  void show_bonus(int reward);  // endless battles: "+%d" over the top bar

  // --- panels (game_gui_panels.cpp)
  void pause_show();
  void pause_hide();
  bool pause_shown() const;
  // The battle stands still while anything holds it: the pause panel ("pause"), the item shop
  // ("shop"), the gem store ("gems_store"), the message box ("message"), a notification page
  // ("page"), a challenge question ("question"), an advert's reward ("advert"). Each holder
  // sets and clears its own hold, so one that closes never lets the battle run under another
  // that is still open; the sounds pause while a holder that pauses them holds. A battle that
  // ended stays still whatever is released.
  void hold_battle(const std::string& holder, bool held, bool pause_sounds = true);
  bool battle_held() const { return !battle_holds_.empty(); }
  bool battle_held_by(const std::string& holder) const { return battle_holds_.count(holder) > 0; }
  // The holders holding it now, by name.
  std::vector<std::string> battle_holders() const {
    std::vector<std::string> out;
    for (const auto& [holder, sounds] : battle_holds_) out.push_back(holder);
    return out;
  }
  void victory_show();
  void defeat_show();
  void achievement_show(const std::string& id);
  void achievement_hide();
  std::vector<std::string> ach_queue;

  // Vibrates the device when the vibration switch is on (the phone bridge; logged).
  void vibrate(double seconds);

  // --- the HUD's areas in files of their own; each file also defines its `wire_*` (called by
  // `init` once the window is built), `update_*` (every frame after the window's update) and
  // `register_*_handlers` (adds its signal handlers to the HUD's table before it registers).

  // The tower menu and its tooltip (game_gui_menu.cpp).
  void show_tower_menu(const EntityPtr& tower);
  // Hides the ring whether or not it is shown ("tower-menu-hiding" goes every time).
  void hide_tower_menu();
  bool tower_menu_shown() const;

  // Wave flags and the incoming report (game_gui_flags.cpp).
  void create_wave_flags(const std::shared_ptr<WaveGroup>& group);
  // A flag's HUD point moved, where needed, so that the whole flag (`half` either side) is on
  // the screen and off the HUD's buttons and bars.
  zcore::Point keep_flag_clear(zcore::Point u, zcore::Point half) const;
  // The boxes (in window units) that keep_flag_clear keeps a flag off: the controls along the
  // top and bottom edges (`beside` false) and the heroes' portraits (true), in that order.
  struct FlagObstacle {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool beside = false;
  };
  std::vector<FlagObstacle> flag_obstacles() const;
  // While the window's update runs, the obstacles as the first flag found them: the flags are
  // updated one after the other, before the controls' own views, so none moves in between.
  bool flags_updating_ = false;
  mutable std::optional<std::vector<FlagObstacle>> frame_flag_obstacles_;
  // A flag's HUD point moved, where needed, off the flags shown before it in the list (two
  // paths entering side by side would stack their flags): below an earlier one, or above it in
  // the screen's lower half.
  zcore::Point keep_flag_apart(const WaveFlag& flag, zcore::Point u) const;
  void deselect_wave_flags();
  void show_wave_flags();
  void hide_wave_flags();
  void remove_wave_flags();
  // The world points of the flags standing now (the off-screen alerts point at them).
  std::vector<zcore::Point> wave_flag_world_points() const;
  // The HUD points where a finger taps the flags that take a tap now (shown, not yet called),
  // each flag's centre, in the order of their waves.
  std::vector<zcore::Point> wave_flag_tap_points() const;
  // The flags of the last group made ready, in the order of its waves.
  std::vector<std::shared_ptr<WaveFlag>> wave_flags;
  // Paths whose waves found no entrance for their flag (each said once).
  std::vector<int> wave_flag_paths_without_entrance;

  // Power buttons (game_gui_powers.cpp); `deselect_powers` above is theirs too.
  // The first wave's unlock of the power buttons, by the stage's `locked_powers`.
  void unlock_powers_at_first_wave();
  // An early call moves every recharging button ahead by the seconds left.
  void powers_early_wave_bonus(double remaining_seconds);

  // The backpack (game_gui_bag.cpp).
  void unlock_bag_at_first_wave();
  // Sets the backpack button unlocked (the debug key that readies the powers).
  void unlock_bag();
  void deselect_bag();
  void refresh_bag_items();
  // The shop's gem label shows the active slot's gems.
  void show_shop_gems();
  // The message box ("message_view") shows a message kind with its argument.
  void show_message(const std::string& kind, const zcore::Value& arg = {});
  // The publisher channel's quit message ("code|title|text") in the message box.
  void show_channel_quit(const std::string& text);
  // Shows or hides the purchase-progress overlay.
  void show_iap_progress(bool shown);
  // What the backpack shows once the tap handling has fired an item at HUD point (x, y): the
  // count, the tap mark, the coins' gnome or the hearts' flight.
  void bag_item_fired(const std::string& item, double x, double y, const EntityPtr& entity);
  // The backpack button (nullptr when the template has none).
  BagButton* bag_button() const;

  // Hero portraits (game_gui_portraits.cpp).
  void add_hero(const EntityPtr& hero);
  void select_hero(int entity_id);
  void deselect_heroes();

  // Off-screen alerts (game_gui_alerts.cpp).
  void remove_alert(const EntityPtr& entity);

  // Notification icons and pages, tutorial balloons, challenge links
  // (game_gui_notifications.cpp).
  void queue_notification(const std::string& id, bool force = false);
  void show_notification(const std::string& id, bool force_show = false,
                         bool no_transition = false);
  void show_balloon(const std::string& id);
  void show_balloons();
  void hide_balloons();
  void process_deep_link(const std::string& link);
  // Escape: the open page closes as its close button would.
  void close_notification_page();
  // The queue's icon leaves; the icons after it slide up into place.
  void remove_icon(zui::ZView* icon);
  // The place of the queue's icon number `i` (from 0) of size `icon`: down the left edge, and
  // into a next column to its right where the column would reach the powers' buttons.
  zcore::Point notification_place(const zui::ZView& queue, int i, zcore::Point icon) const;
  // Slides every icon of the queue to its place (after a removal, or the queue moved down).
  void place_notification_icons();
  // A page's end: the dimming layer goes, keys come back, the battle resumes, the HUD slides
  // in, and a page that waited opens.
  void resume_after_page();
  // Set by programs whose plans never tap a page (the battle runner without --pages): a page
  // is marked seen and announced, and closes at once without pausing the battle.
  bool close_pages_at_once = false;
  // Pages asked for while another was open, opened in turn as each closes.
  struct PendingPage {
    std::string id;
    bool force = false;
  };
  std::vector<PendingPage> pending_pages;

 private:
  void build_window();
  void place_parts();
  void wire_top_bar();
  void wire_infobar();
  void wire_panels();  // game_gui_panels.cpp
  void wire_sound_switches();
  void register_handlers();
  // The areas' own parts (see above).
  void wire_tower_menu();
  void update_tower_menu(double dt);
  void register_tower_menu_handlers();
  void wire_wave_flags();
  void update_wave_flags(double dt);
  void register_wave_flag_handlers();
  void wire_powers();
  void update_powers(double dt);
  void register_power_handlers();
  void wire_bag();
  void update_bag(double dt);
  void register_bag_handlers();
  void wire_portraits();
  void update_portraits(double dt);
  void register_portrait_handlers();
  void wire_alerts();
  void update_alerts(double dt);
  void register_alert_handlers();
  void wire_notifications();
  void update_notifications(double dt);
  void register_notification_handlers();
  void update_top_bar();
  void update_infobar();
  // Slides a view's field to a value on the view timer, cancelling the view's running tween.
  platform::TimerHandle slide(zui::ZView* v, double* field, double to, double duration,
                              platform::Ease ease, std::function<void()> after = {});
  void save_hero_xp(bool sync);
  void stop_sounds_and_resume();
  bool sounds_held() const;
  // Holder name -> whether it pauses the sounds.
  std::map<std::string, bool> battle_holds_;

  platform::Timer timer_;
  std::unique_ptr<platform::Timer> view_timer_;
  signals::HandlerTable handlers_;
  // Each view's running tween or delay (the `timer_h` of the rules).
  std::map<const zui::ZView*, platform::TimerHandle> view_tweens_;
  std::optional<platform::TimerHandle> ach_timer_;
  bool infobar_shown_ = false;
};

}  // namespace game_gui
