// The main menu's options panel ("options_view" of the screen's template): music and sound on
// or off, the language chooser, the maker's social pages and the privacy policy (or, for an
// adult whose consent the consent platform needs, its options form).
//
// The two toggles write the settings record whenever their value is set, the screen's own
// setting at init included: a visit applies gain 1 or 0 and writes 1 or 0 back, a missing
// record or value (and any volume but exactly 0) counting as on.
// Main loop only; the slides run on the screen's timer (frame time).
#pragma once

#include <functional>
#include <string>

#include "all-phone/screens/slot_card.h"
#include "lib/zcore/value.h"

namespace options_view {

class OptionsPanel {
 public:
  // Binds the panel's controls on the screen's views and sets the toggles from the settings
  // record (which runs their handlers). `show_languages`: what the language button opens.
  void init(slot_card::SlotHost& host, std::function<void()> show_languages);

  void show_options();
  void hide_options();
  // The toggles' change handlers.
  void set_music(bool on);
  void set_sounds(bool on);
  // The policy button: the consent platform's options form when it applies, else the link.
  void open_policy();
  // The link of a remote URL map (`url_facebook`, ...) for this app, else its default, opened
  // as every remote link is (web addresses only). False when none was opened (logged).
  bool open_link(const std::string& key);

 private:
  slot_card::SlotHost* host_ = nullptr;
};

}  // namespace options_view
