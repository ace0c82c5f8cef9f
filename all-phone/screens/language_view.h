// The main menu's language chooser ("locale_view", over the options panel) and its question
// ("locale_change_confirm_view"): one entry per supported locale in its own language, a
// highlight on the picked one, Done, and on a confirmed change the locale stored in the
// settings record, the translation tables switched and the menu loaded afresh in the new
// language (the slots again, made afresh).
// Main loop only; the slides run on the screen's timer (frame time).
#pragma once

#include <functional>
#include <string>

#include "all-phone/screens/slot_card.h"
#include "lib/zcore/value.h"

namespace language_view {

// Where the entry of the supported locale at place i (from 1) sits on the phone's grid.
zcore::Point entry_position(int i);

class LanguagePanel {
 public:
  // Builds the entries and binds the chooser's and the question's controls. `done` hands the
  // screen's outcome to the director.
  void init(slot_card::SlotHost& host, std::function<void(const ScreenSwitch&)> done);

  void populate_languages();
  void highlight_locale(const std::string& locale);
  void show_language_selection();
  void hide_language_selection();
  // Done: the question when another locale is picked, else the chooser closes.
  void language_done();
  // Yes to the question.
  void confirm_change();
  // No or the close cross: the question and the chooser close.
  void decline_change();

  // Seam: the locale switch (the framework's, which loads the tables and the fonts).
  std::function<void(const std::string& locale)> set_locale;

  std::string selected_locale;

 private:
  slot_card::SlotHost* host_ = nullptr;
  std::function<void(const ScreenSwitch&)> done_;
};

}  // namespace language_view
