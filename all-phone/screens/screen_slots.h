// The main menu (the save-slot screen, director item "slots"): the logo grows in, Start and
// the corner buttons slide in, Start opens the slots panel with the three save-slot cards, and
// a card's tap hands the switch to the map with its slot. Escape closes the slots panel, else
// the top panel (restore, language question, chooser, news, options), else closes the quit
// question, else asks it; "yes" quits.
//
// The online side (slots_online.h: the syncs, the sign-in and cloud views, the corner buttons,
// the push rationale, deep links and a publisher SDK's channel) rides on the screen's steps;
// Start goes through it. The options button opens the options panel (and from it the language
// chooser), the news button shows with the news service's feed, and a restore link opens the
// restore panel (the panels' own files hold their work). Credits stays hidden until its screen
// is registered. The first visit ever writes the global record's
// first_launch_time, so the next splash can be skipped.
//
// Main loop only; timers run on frame time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all-phone/screens/language_view.h"
#include "all-phone/screens/news_view.h"
#include "all-phone/screens/options_view.h"
#include "all-phone/screens/restore_views.h"
#include "all-phone/screens/slot_card.h"
#include "all-phone/screens/slots_online.h"
#include "all/screen_utils.h"
#include "all/window_screen.h"
#include "constants.h"
#include "lib/zcore/value.h"
#include "platform/event.h"
#include "platform/timer.h"

namespace screen_slots {

// The template context of "screen_slots" for a layout of sw x sh units with its safe frame, as
// this build's features and the player's age give it.
zcore::Value template_context(double sw, double sh, const SafeFrame& safe, double hud_scale,
                              bool underage = false);

// What the content checker reads: the templates at the checked layouts and the names the
// screen's code uses.
screen_utils::ScreenNames built_names();

class ScreenSlots final : public screen_utils::WindowScreen,
                          public slot_card::SlotHost,
                          public slots_online::Menu {
 public:
  ScreenSlots();

  void init(double w, double h, DoneCallback done) override;
  void update(double dt) override;
  bool on_input(const platform::Event& e) override;
  void destroy() override;

  // The screen's operations.
  void handle_slot_button(int slot_idx) override;
  void show_slots();
  void hide_slots();
  void show_buttons();
  void hide_buttons();
  void start_animation();
  void escape();
  // What the cards show, one slot after another ("1: 0/110 stars, 0 heroic, 0 iron, 2: new
  // game, ..."), as the log says it when the panel opens.
  std::string slots_summary();

  // SlotHost.
  zframe::zui::ZView* find_view(const std::string& id) override;
  void queue_sound(const std::string& id) override;
  platform::Timer& timer() override { return timer_; }
  // slots_online::Menu.
  void post_quit() override {
    if (quit) quit();
  }

  // Seams: the wall clock (seconds since the epoch) and the quit; tests replace them.
  std::function<double()> now;
  std::function<void()> quit;

  // State, read by tests.
  double w = 0, h = 0, sw = 0, sh = 0, scale = 1;
  // The panels over the menu: options, the language chooser, the news list, the restore panel.
  options_view::OptionsPanel options;
  language_view::LanguagePanel languages;
  news_view::NewsPanel news;
  restore_views::RestoreView* restore_view();
  zcore::Value context;
  bool first_visit = false;
  bool credits_available = false;
  // The online side, driven at the screen's steps.
  slots_online::Online online{*this};

 private:
  void wire_controls();
  // The options and news buttons and the panels behind them.
  void wire_panels();
  // Escape on the panels, top one first; false when none was open.
  bool escape_panels();
  void on_tap(const std::string& id, std::function<void()> action);
  void slide(zframe::zui::ZView* v, const char* to, double duration, const char* ease,
             std::function<void()> after = {});
  void shine_loop();
  void done(const ScreenSwitch& outcome);

  DoneCallback done_;
  platform::Timer timer_;
};

// Registers the module "screen_slots" with the director.
void register_screen();

}  // namespace screen_slots
