/*
 * Fills the language chooser with one tappable entry per supported locale and carries a pick
 * through to a changed locale. A tap only moves the highlight and sets selected_locale, which the
 * Done and confirm steps read later. Done compares it with the current locale and either closes
 * the chooser or opens the question. Only a Yes stores the locale, switches it and then asks for
 * the slots screen again. init() must come first, as it supplies the host through which the views
 * are found.
 */
#include "all-phone/screens/language_view.h"

#include <cmath>

#include "all-phone/screens/menu_panels.h"
#include "all/director.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/shell.h"
#include "all/storage.h"
#include "constants.h"
#include "lib/zcore/log.h"

namespace language_view {

namespace {

namespace zui = zframe::zui;
using zcore::Point;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("language_view");
  return l;
}

constexpr const char* ENTRY_IMAGE = "mainmenu_leanguage_buttons_0001";

}  // namespace

// The remainder of i - 1 picks the column and its half the row: place 1 gives (116, 48), place 2
// (296, 48), place 3 (116, 88).
Point entry_position(int i) {
  // Two columns 180 apart, rows 40 apart.
  return {116 + 180.0 * ((i - 1) % 2), 48 + 40.0 * std::floor((i - 1) / 2.0)};
}

// Keeps a plain pointer to the host and binds callbacks that capture this, so host and panel must
// both outlive the bound controls, and the panel must not move. A set_locale assigned beforehand
// is kept; otherwise the director's framework is used, or the shell when there is no director.
void LanguagePanel::init(slot_card::SlotHost& host, std::function<void(const ScreenSwitch&)> done) {
  host_ = &host;
  done_ = std::move(done);
  if (!set_locale) {
    set_locale = [](const std::string& locale) {
      if (director::Director* d = director::get())
        d->framework->set_locale(locale);
      else
        shell::main.set_locale(locale);
    };
  }
  selected_locale = i18n::current_locale();
  // The highlight lies over an entry: taps go through it to the entry.
  if (zui::ZView* sel = host.find_view("language_selector"))
    sel->propagate_on_down = sel->propagate_on_up = sel->propagate_on_click = true;
  populate_languages();
  menu_panels::on_tap(host, "button_language_done", [this] { language_done(); });
  menu_panels::on_tap(host, "locale_change_confirm_yes_button", [this] { confirm_change(); });
  for (const char* id : {"locale_change_confirm_no_button", "locale_change_confirm_close_button"})
    menu_panels::on_tap(host, id, [this] { decline_change(); });
}

void LanguagePanel::populate_languages() {
  zui::ZView* container = host_ ? host_->find_view("languages_container") : nullptr;
  const zui::ClassInfo* label_class = zui::find_class("GGLabel");
  if (!container || !label_class) return;
  // Clearing first lets a repeated call rebuild the list without doubling entries.
  container->remove_children();
  int i = 0;
  for (std::string_view loc : i18n::supported_locales) {
    ++i;
    const std::string locale(loc);
    auto it = i18n::locale_names().find(locale);
    Value node = Value::map({{"class", "GGLabel"},
                             {"image_name", ENTRY_IMAGE},
                             {"text", it != i18n::locale_names().end() ? it->second : locale},
                             {"font_name", "locales_list"},
                             {"font_size", VH_TARGET == "phone" ? 18 : 26},
                             {"vertical_align", "middle"},
                             {"locale", locale}});
    node.set("colors", Value::map({{"text", Value::list({255, 233, 184, 255})}}));
    auto entry = zui::build_as<zui::ZView>(node);
    // The place number has already advanced, so an entry that fails to build leaves a gap and the
    // others keep their positions.
    if (!entry) continue;
    entry->id = "language_" + locale;
    // With the anchor at half the size, the grid position marks the entry's centre.
    entry->anchor = {entry->size.x / 2, entry->size.y / 2};
    entry->pos = entry_position(i);
    menu_panels::on_tap(*host_, entry.get(), [this, locale, view = entry.get()] {
      if (zui::ZView* sel = host_->find_view("language_selector")) sel->pos = view->pos;
      selected_locale = locale;
    });
    container->add_child(entry);
  }
}

void LanguagePanel::highlight_locale(const std::string& locale) {
  zui::ZView* container = host_ ? host_->find_view("languages_container") : nullptr;
  zui::ZView* sel = host_ ? host_->find_view("language_selector") : nullptr;
  if (!container || !sel) return;
  // When no entry carries the locale, the highlight stays where it was.
  for (zui::ZView* e : container->child_views()) {
    const Value& l = e->props["locale"];
    if (l.is_string() && l.as_string() == locale) sel->pos = e->pos;
  }
}

void LanguagePanel::show_language_selection() {
  if (!host_) return;
  // Starting from the current locale drops a pick left over from an earlier, declined visit.
  selected_locale = i18n::current_locale();
  highlight_locale(selected_locale);
  menu_panels::slide_in(*host_, host_->find_view("locale_view"));
}

void LanguagePanel::hide_language_selection() {
  if (host_) menu_panels::slide_out(*host_, host_->find_view("locale_view"));
}

void LanguagePanel::language_done() {
  if (selected_locale != i18n::current_locale()) {
    // The chooser stays open beneath the question, and selected_locale holds the pick until the
    // answer.
    if (zui::ZView* q = host_->find_view("locale_change_confirm_view")) q->hidden = false;
  } else {
    hide_language_selection();
  }
}

void LanguagePanel::confirm_change() {
  if (zui::ZView* q = host_->find_view("locale_change_confirm_view")) q->hidden = true;
  // Checked before anything is written, so an unsupported pick changes neither the record nor the
  // running locale.
  if (!i18n::is_supported(selected_locale)) {
    log().error("the picked locale %s is not supported", selected_locale);
    hide_language_selection();
    return;
  }
  // The record first: the reloaded menu and every later start read the new locale.
  Value settings = storage.load_settings();
  // Stays false if the record is no table or saving fails; that is logged, and the switch still
  // goes ahead.
  bool stored = false;
  if (settings.is_table()) {
    settings.set("locale", selected_locale);
    stored = storage.save_settings(settings);
  }
  if (!stored)
    log().error("the locale %s could not be stored in the settings record", selected_locale);
  log().info("switching the locale to %s", selected_locale);
  // Must precede done_, so that the menu is rebuilt with the new locale already in force.
  set_locale(selected_locale);
  if (done_) {
    ScreenSwitch again = ScreenSwitch::to(Screen::slots);
    again.force_reload = true;
    done_(again);
  }
}

void LanguagePanel::decline_change() {
  if (zui::ZView* q = host_->find_view("locale_change_confirm_view")) q->hidden = true;
  hide_language_selection();
}

}  // namespace language_view
