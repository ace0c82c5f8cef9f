// The world map: the screen between battles (the director item "map", module "screen_map").
//
// Every entry reads the active save slot afresh, merges the last won battle into the stage
// records and unlocks the stages that follow (map_progress), builds its window from the view
// template "screen_map" and wires its panels: the stage and endless panels, the difficulty
// choice of a new slot, the bars with their settings and the map's flags. It is left in two
// ways only: to a battle ({"game", level_idx, level_mode, level_difficulty}) or back to the save
// slots ({"slots"}); both save the slot with the cloud-sync flag first.
//
// One object for the whole run (`screen_map()`): the director calls `init` on every entry and
// `destroy` when it leaves; `unlock_data` and the star counts keep their values until the next
// entry. Every tween, delayed call and scripted sequence of the map runs on the screen's own
// timer, advanced by `update` after the window (frame time) and cleared by `destroy`.
//
// The code is split by area: screen_map.cpp (life cycle, progress, controls, input, leaving),
// screen_map_bars.cpp (panel transitions, the bars and their balloons), screen_map_panels.cpp
// (the stage, endless and difficulty panels), screen_map_upgrades.cpp (the upgrades room's
// wiring), map_offers.cpp (the offer icons and panel), hero_room.cpp and hero_roster.cpp (the
// heroes), encyclopedia_panels.cpp, achievements_room.cpp and screen_map_challenges.cpp (the
// other rooms). Main loop only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all-phone/map/map_progress.h"
#include "all-phone/map/map_views.h"
#include "all/challenges.h"
#include "all/director.h"
#include "all/game_module.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui_window.h"
#include "platform/signal.h"
#include "platform/timer.h"

namespace zframe::zui {
class ZWindow;
}

class ScreenMap : public director::Item, public map_views::MapHost {
 public:
  ScreenMap();
  ~ScreenMap() override;

  // --- director item
  void init(double w, double h, DoneCallback done) override;
  void update(double dt) override;
  void draw() override;
  void destroy() override;
  // Keys: the back key and the debug keys (never reported as used: the input state machine
  // gets every key as well); pointer input: one finger at a time.
  bool on_input(const platform::Event& e) override;
  std::optional<std::string> disable_window() override;

  // --- leaving
  void start_level(int level_idx, int level_mode);
  void quit_to_slots();

  // --- seen marks of the slot (setting one saves the slot)
  bool is_seen(const std::string& key) override;
  void set_seen(const std::string& key) override;
  void update_badges();

  // --- panel transitions and bars (the phone shows and hides panels at once)
  void tween_show_view(zframe::zui::ZView* view, bool floating = false);
  void tween_hide_view(zframe::zui::ZView* view, bool floating = false);
  void show_bars();
  void hide_bars();
  void show_top_left_bar();
  void hide_top_left_bar();

  // --- panels
  void show_difficulty();
  void hide_difficulty();
  void show_level(int level_idx, int stars, std::optional<int> campaign, std::optional<int> heroic,
                  std::optional<int> iron) override;
  void hide_level();
  void show_endless_level(int level_idx) override;
  void hide_endless_level();
  // The upgrades room (screen_map_upgrades.cpp): over the dark background; closing it counts
  // the badges again.
  void show_upgrades();
  void hide_upgrades();
  void load_endless_score();
  // The difficulty cycle of both panels: 1 -> 2 -> 3 -> 1, saved at once.
  void cycle_difficulty(zframe::zui::ZView* button);
  void set_difficulty(zframe::zui::ZView* button, int d);

  // Development builds' keys (screen_map_debug.cpp): "g" takes 100 gems (left shift: adds
  // them); "r", "n", "s", "h" and "i" replay the map's reveal on made-up progress up to a test
  // stage (the first, the next, a star more, a heroic or an iron badge on the stage before
  // it). The made-up progress lives in memory only: the player's slot is never written with it.
  // True when the key was one of them.
  bool debug_key(const std::string& key, bool isrepeat);
  // Development builds, under the first of the view editor's map flags that is set: the hero
  // room, the challenges, the shop or the gem store become selectable.
  void inject_view_editor();
  // The test stage of the debug keys (0 until the first of them).
  int debug_test_stage = 0;
  // The made-up slot the map shows while the debug keys play (nil: the saved slot).
  zcore::Value debug_slot;

  // --- map host
  platform::Timer& map_timer() override { return *timer_; }
  const map_progress::UnlockData& unlock_data() const override { return unlock_data_; }
  zcore::Value active_slot() override;
  zcore::Value shown_progress() override;
  zcore::Point visible_size() const override { return {sw, sh}; }
  int last_level() const override { return rules.last_level; }
  zframe::zui::ZView* find_view(const std::string& id) override;
  void queue_sound(const std::string& id) override;

  // The back key: closes the first open panel of its list, else leaves for the save slots.
  void back_key();

  // --- hero roster (hero_roster.cpp)
  // Chooses the hero set in force and corrects the slot's selected hero (saved at once).
  void update_hero_data();
  // The hero's entry `icon_idx`; 0 (logged) for a hero not in the table.
  int hero_icon_idx(const std::string& hero) const;
  // The set in force: hero name -> entry (icon_idx, available_at_stage, starting_level, iap,
  // coming_soon), and the slider's order.
  zcore::Value hero_data;
  std::vector<std::string> hero_order;

  // --- hero room (hero_room.cpp)
  // Opens the room when hidden and displays the hero (else the selected one; the first of the
  // slider for a name it lacks).
  void show_hero_room(const std::optional<std::string>& show_hero_name = std::nullopt,
                      bool just_purchased = false);
  void hide_hero_room();
  bool hero_room_open();
  // The hero the room displays now, if any.
  std::optional<std::string> hero_on_display();
  static constexpr double SLIDER_ARROWS_WAIT = 3, SLIDER_ARROWS_CYCLE = 4;

  // --- challenges (screen_map_challenges.cpp)
  // Whether this visit offers challenges: read once at the start, so that the panel, the back
  // key and deep links agree until the map is left, whatever remote configuration does meanwhile.
  bool has_challenges() const { return challenges_on; }
  // Opens the panel on `page` ("weekly" when none; "created" when no weekly challenge is in
  // force); a visit without challenges does nothing.
  void show_challenges(std::optional<std::string> page = std::nullopt);
  void hide_challenges();
  // Builds one page of the panel anew from the slot and the schedule.
  void show_challenge_page(const std::string& page);
  // A challenge link (a deep link): asks whether to add its challenge to the received ones.
  void process_deep_link(const std::string& link);
  // Starts the challenge of the code as a battle, unless its forced hero is still locked or
  // not bought (a message or a question then).
  void start_challenge(const std::string& acid);
  // The challenge editor on a code (the default code for a new challenge), in place of the
  // panel; with no stage to make a challenge of, a message instead.
  void show_challenge_editor(const std::string& acid);
  // Closes the editor and reopens the panel on the player's own challenges.
  void hide_challenge_editor();
  // The yes/no question of the message box; yes hides it and runs `yes_fn`.
  void show_question(const std::string& text, std::function<void()> yes_fn);
  // The weekly challenges not won yet, on the challenges button.
  void update_challenges_badge();
  // --- encyclopedia (encyclopedia_panels.cpp): the index and its three pages over the light
  // backdrop, one at a time
  void show_encyclopedia();
  void hide_encyclopedia();
  void show_encyclopedia_tips();
  void hide_encyclopedia_tips();
  void show_encyclopedia_towers();
  void hide_encyclopedia_towers();
  void show_encyclopedia_enemies();
  void hide_encyclopedia_enemies();
  // The tip arrows and the page arrows: one step back (-1) or forward (+1).
  void turn_encyclopedia_tip(int step);
  void turn_encyclopedia_page(int step);
  // The index's strategy-guide button: the remote address for this bundle id, else `default`.
  void open_strategy_guide();

  // --- gems, shop and prompts (screen_map_shop.cpp)
  // The gem labels: `amount`, else the slot's gems; the shop button's gem mark follows the
  // slot's gems (the cheapest item's price or more).
  void update_gems(std::optional<int> amount = std::nullopt);
  void show_map_free_gems();
  void hide_map_free_gems();
  void show_shop();
  void hide_shop();
  void show_gems_store(bool no_title = false);
  void hide_gems_store();
  void show_iap_progress();
  void hide_iap_progress();
  void show_message(const std::string& kind, const zcore::Value& arg = {});
  void hide_message();
  void show_ask_for_rating();
  void hide_ask_for_rating();
  // The 3 s test of the free-gems icon: whether it pops in now.
  bool free_gems_due();
  // Whether the start-up prompt asks for a rating on this entry.
  bool rating_due();
  // The rankings button's tap.
  void rankings_tapped();

  // --- achievements (achievements_room.cpp builds the list)
  void show_achievements();
  void hide_achievements();

  // --- offers (map_offers.cpp)
  // Asks marketing for offers and shows their icons; may activate a time-limited offer and
  // open its panel, except on the refresh that follows a purchase (`after_purchase`).
  void refresh_offer_icons(bool after_purchase = false);
  void show_offer_icon(const zcore::Value& offer, std::optional<double> expiry = std::nullopt);
  void hide_offer_icon(bool persistent);
  void hide_offer_icons();
  // The advert-funded edition's offer icons in "fullads_bar_view" (the map's passing "map"
  // offers; screen_map_shop.cpp): refreshed at the start, after a product sync and after an
  // offer's reward.
  void refresh_fullads_icons();
  void show_one_time_offer(const zcore::Value& offer);
  void hide_one_time_offer();
  // The buy buttons' tap: a store purchase of the offer on show.
  void buy_offer();
  // A successful purchase: the icons afresh, the panel closed.
  void offer_purchase_finished();
  static constexpr double OFFER_PULSE = 0.4;
  // The offer whose panel is open (nil while closed).
  zcore::Value offer_shown;

  static constexpr double FREE_GEMS_CHECK = 3, FREE_GEMS_POP = 0.5, SPINNER_TURN = 30;
  static constexpr double BADGE_PULSE_HALF = 0.2;
  // The map's signal table, registered while the map is shown.
  signals::HandlerTable signal_handlers;
  // The badge pulse loop on the map's timer.
  platform::Timer::Handle badge_pulse;

  // --- state
  DoneCallback done_callback;
  CampaignRules rules;
  map_progress::UnlockData unlock_data_;
  int total_stars = 0, spent_stars = 0;
  double w = 0, h = 0, sw = 0, sh = 0, scale = 1;
  std::shared_ptr<zframe::zui::ZWindow> window;
  map_views::MapViewBase* map_view = nullptr;
  std::optional<int64_t> tracking_touch_id;
  // The stage panel's stage and mode, the endless panel's stage.
  int level_idx = 0, game_mode = 1, endless_level_idx = 0;
  // Set by init when the map cannot be shown: it leaves for the save slots at its first update.
  bool leave_for_slots = false;
  bool challenges_on = false;
  struct TopLeftBar {
    bool showing = false;
    platform::Timer::Handle tweener;
  } top_left_bar;

  zframe::zui::ZView* view(const std::string& id) { return find_view(id); }

 private:
  bool read_progress();
  bool build_window();
  void wire_controls();
  void wire_difficulty();
  void wire_level_panel();
  void wire_endless_panel();
  void wire_upgrades();
  void wire_encyclopedia();
  // Shows a stage panel over the light background, its picture fading in.
  void open_stage_panel(const char* panel, const char* thumb_view, const std::string& thumb);
  void centre_overlays();
  void leave(const ScreenSwitch& outcome);
  // The publisher channel's quit message ("code|title|text") in the message box.
  void show_channel_quit(const std::string& text);
  // Start-up steps of the shop and the services (screen_map_shop.cpp).
  void wire_gems();
  void wire_rating_panel();
  void wire_rankings_button();
  void start_badge_pulse();
  void register_signal_handlers();
  void start_services();
  void start_prompt();
  void wire_challenges();
  // The view's click plays the buttons' sound and runs `action` (the panel's and the rows' buttons).
  void on_button(zframe::zui::ZView* v, std::function<void()> action);
  std::shared_ptr<zframe::zui::ZView> build_challenge_row(const std::string& page,
                                                          const ChallengeRow& entry,
                                                          const zcore::Value& slot);
  void paste_challenge_link();
  // Whether the start-up prompt takes a pending challenge link.
  bool challenge_link_due();
  // The hero room's buttons and slider (hero_room.cpp).
  void wire_hero_room();
  void start_slider_arrows();
  // The achievements panel and the offers (achievements_room.cpp, map_offers.cpp).
  void wire_achievements();
  void wire_offer_icons();
  void wire_one_time_offer();
  void place_offer_icons();
  void offer_portrait(zframe::zui::ZView& portrait, const std::string& product);

  // The rooms' pages: the groups whose pictures only some rooms of the map draw are read when
  // one of those rooms opens (or at their first drawing) and given back once all have closed,
  // so the map holds the pages of the rooms it shows, not of every room.
  struct RoomPages {
    std::string group;
    double scale = 1;
    bool read_on_open = false;  // else each page is read at its first drawing
    std::vector<zframe::zui::ZView*> views;
    bool shown = false;
  };
  void watch_room_pages();
  void follow_room_pages();
  std::vector<RoomPages> room_pages_;

  std::unique_ptr<platform::Timer> timer_;
};

// The names the map's code builds beyond its template (the content checker lists them): the
// frames of the flags' looks, the panels' pictures by stage, mode and difficulty, the texts by
// stage, the sounds it queues, and the template's contexts (each visible width, with and
// without challenges, strategy guide and leaderboards).
struct MapNames {
  std::vector<std::string> frames, texts, sounds;
  // View templates the code builds by name, read with the map's contexts.
  std::vector<std::string> templates;
  std::vector<zcore::Value> template_contexts;
};
MapNames built_names(const CampaignRules& rules);
// The template's context for a visible size and the switches; `fullads` defaults to whether
// this run is the advert-funded edition.
zcore::Value template_context(double sw, double sh, bool hide_strategy_guide,
                              bool hide_leaderboards, bool has_challenges,
                              const std::string& locale,
                              std::optional<bool> fullads = std::nullopt);

// The rating question: the translation's "%@" filled with the title through the checked
// formatter; a translation without exactly one directive gives the English text (logged).
std::string rating_text(const std::string& translation, const std::string& title);

// The one screen object, kept between visits, and the director's handle on it.
ScreenMap& screen_map();
std::shared_ptr<ScreenMap> screen_map_item();
