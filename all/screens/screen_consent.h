// The consent form (director item "consent"): the player's month and year of birth typed on a
// modal digit keypad, links to the privacy policy and the terms of service, and Continue,
// which hands its answer (the birth month and year, no loading doors) once. The
// director records the consent with that age and starts the services that waited for it.
//
// A field shows the current month or year dimmed, as a hint, until a value is typed; Continue
// before then says in the question's place what is still to enter. Every invalid entry is
// answered by a shake of the field or of the keypad's label. Main loop only; the shakes run on
// the screen's timer (frame time).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "all/screen_utils.h"
#include "all/window_screen.h"
#include "lib/zcore/value.h"
#include "platform/event.h"
#include "platform/timer.h"

namespace zframe::zui {
class ZView;
}

namespace screen_consent {

// A date field or the keypad's edit buffer: its text, the placeholder it starts from (the
// current month or year) and the range its value must lie in (both ends included).
struct Entry {
  std::string text, placeholder;
  std::optional<std::pair<int, int>> valid_range;
  bool typed = false;  // digits typed: the text is a value, not the placeholder's hint
};

// The keypad's rules on an entry; each gives false when the entry refuses the key (a shake)
// and leaves it unchanged then.
// A digit: the first one replaces the shown placeholder; a full entry (as long as its
// placeholder) takes no more, even when its digits are the placeholder's.
bool press_digit(Entry& e, int digit);
// Delete: refused on the untouched placeholder; the last digit brings the placeholder back.
bool press_delete(Entry& e);
// The entry's number when it is one and lies in its range (0 to 9999 without a range).
std::optional<int> valid_value(const Entry& e);
// Whether the player typed a value (the placeholder alone is only a hint).
bool entered(const Entry& e);

// The range of birth years for a current year: from 150 years back to last year.
std::pair<int, int> year_range(int current_year);

// What the content checker reads: the form's templates at the checked layouts and the names
// its code uses.
screen_utils::ScreenNames built_names();

class ScreenConsent final : public screen_utils::WindowScreen {
 public:
  ScreenConsent();

  void init(double w, double h, DoneCallback done) override;
  void update(double dt) override;
  bool on_input(const platform::Event& e) override;
  void destroy() override;

  // The form's steps, as its controls call them.
  void open_keypad(const std::string& field_id);
  void press_key(const std::string& key);  // "0" to "9", "x" (delete), "ok"
  void confirm();

  // Seam: today's month and year (local time); tests replace it.
  std::function<std::pair<int, int>()> today;

  // State, read by tests and the screenshots.
  double w = 0, h = 0, sw = 0, sh = 0, scale = 1;
  Entry month, year, keypad;
  std::string keypad_field;  // the field the keypad edits ("" while closed)
  bool confirmed = false;
  // The views that shook (their ids), in order.
  std::vector<std::string> shakes;

 private:
  void shake(const std::string& id);
  // Puts what is still to enter (a text key) in the question's place.
  void say_missing(const char* key);
  void show_texts();
  void link(const std::string& key);

  DoneCallback done_;
  platform::Timer timer_;
  std::map<std::string, platform::TimerHandle> shake_handles_;  // the running shake per view
};

// Registers the module "screen_consent" with the director.
void register_screen();

}  // namespace screen_consent
