// The credits: the rows of `credits_data` laid out once and scrolled upwards by themselves (a
// ramp, a cruise, a slow-down), paused, dragged and stepped by the player, then the outcome
// {next_item_name = "slots"} once. The normal variant scrolls a parchment with a back button;
// the ending variant (inside the end sequence, or the item argument custom = "ending") is dark,
// fades in and out and shows a skip label after five seconds.
//
// Showing them is one call: `director::get()->queue_load_item_named("credits")` (the table's
// row "credits", which returns to "slots").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "all/window_screen.h"
#include "lib/zcore/value.h"
#include "lib/zframe/input_state_machine.h"
#include "platform/timer.h"

namespace screen_credits {

// One row: {text, style, option}; a row without text (or with "") is a gap.
struct CreditsRow {
  std::string text;
  std::string style;    // "" or "body", "body_ja", "h1", "h2", "h3", "image"
  zcore::Value option;  // text rows: the alignment; image rows: true hides it when ending
};

// The rows, their headings translated now (so they follow the current locale).
std::vector<CreditsRow> credits_data();

class ScreenCredits final : public screen_utils::WindowScreen {
 public:
  ScreenCredits();

  void init(double w, double h, DoneCallback done) override;
  // The end sequence's entry: it has queued the music and ignores the outcome.
  void init(double w, double h, DoneCallback done, bool ending_version);
  void update(double dt) override;
  bool on_input(const platform::Event& e) override;
  void destroy() override;

  // The player's actions (the input rows, the back button and the skip label call them).
  void toggle_pause();
  void scroll_by(double step);
  void on_end_credits();

  // The input rows, installed from init to destroy.
  zframe::ism::Table input_rows();

  // Where the rows come from (the game's credits; tests give their own).
  std::function<std::vector<CreditsRow>()> load_rows = credits_data;
  // The settings record for the input rows and the sound of a tap (storage and the sound
  // database by default; tests give their own).
  std::function<zcore::Value()> load_settings;
  std::function<void(const std::string& id)> play_sound;

  // State, read by tests and the screenshots.
  std::vector<CreditsRow> rows;
  bool ending_version = false, end_credits_done = false, scroll_paused = false;
  double scroll_speed_max = 50, scroll_speed = 0;
  int scroll_phase = 1;
  double tot_y = 0, sw = 0, sh = 0;
  // The lowest y the scroller reaches (its start is 0 on the parchment, 2/3 of sh otherwise).
  double end_y = 0, start_y = 0;
  std::shared_ptr<zframe::zui::ZView> container, scroller, skip_label, back_button;
  // The row views in order, for the layout tests.
  std::vector<std::shared_ptr<zframe::zui::ZView>> row_views;

 private:
  void build_parchment();
  void build_skip_label();
  void build_back_button();
  void end_requested();

  DoneCallback done_;
  platform::Timer timer_;
  bool pressed_ = false;
};

// Registers the module "screen_credits" with the director.
void register_screen();

}  // namespace screen_credits
