/*
 * Connects the options panel's buttons to the links, the language chooser and the policy form, and
 * carries each change of the music and sound toggles to the gains in sound_db and to the stored
 * settings. A toggle's on_change leads to set_music or set_sounds, which apply the gain first and
 * write the record after it. init must run first: without a host, show_options and hide_options do
 * nothing.
 */
#include "all-phone/screens/options_view.h"

#include <algorithm>

#include "all-phone/screens/menu_panels.h"
#include "all/gg_button.h"
#include "all/services/platform_services_gump.h"
#include "all/services/remote_links.h"
#include "all/services/services.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "lib/zcore/log.h"

namespace options_view {

namespace {

namespace zui = zframe::zui;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("options_view");
  return l;
}

// On unless the stored volume is exactly 0.
bool stored_on(const Value& settings, const char* key) {
  // A stored 0.3 counts as on, and so does a value that is not a number; init then stores 1 in its
  // place through the toggle's handler.
  if (!settings.is_table()) return true;
  const Value& v = settings[key];
  return !(v.is_number() && v.as_number() == 0);
}

// Loads the whole record and changes one key, so the other settings survive the save. A record
// that cannot be read is left alone and not replaced by a new one.
void store_volume(const char* key, double gain) {
  Value settings = storage.load_settings();
  if (!settings.is_table()) {
    log().error("the settings record could not be read; %s is not stored", key);
    return;
  }
  settings.set(key, std::clamp(gain, 0.0, 1.0));
  if (!storage.save_settings(settings)) log().error("the settings record could not be saved");
}

}  // namespace

void OptionsPanel::init(slot_card::SlotHost& host, std::function<void()> show_languages) {
  host_ = &host;
  menu_panels::on_tap(
      host, "options_close", [this] { hide_options(); }, false);
  menu_panels::on_tap(host, "button_locale", std::move(show_languages));
  menu_panels::on_tap(host, "button_facebook", [this] { open_link("url_facebook"); });
  menu_panels::on_tap(host, "button_twitter", [this] { open_link("url_twitter"); });
  menu_panels::on_tap(host, "button_policy", [this] { open_policy(); });

  auto* music = dynamic_cast<gg::GGToggleButton*>(host.find_view("button_music"));
  auto* sounds = dynamic_cast<gg::GGToggleButton*>(host.find_view("button_sounds"));
  // The handlers first, then the values: setting them applies and stores both.
  for (gg::GGToggleButton* t : {music, sounds}) {
    if (!t) continue;
    // The toggle's own handler is moved out before on_down is replaced, and the new one calls it
    // after queuing the sound, so the press still does its work and its result is passed on.
    auto flip = std::move(t->on_down);
    t->on_down = [&host, flip = std::move(flip)](int b, double x, double y, bool touch) {
      host.queue_sound("GUIButtonCommon");
      return flip ? flip(b, x, y, touch) : false;
    };
  }
  if (music) music->on_change = [this](bool on) { set_music(on); };
  if (sounds) sounds->on_change = [this](bool on) { set_sounds(on); };
  const Value settings = storage.load_settings();
  if (music) music->set_value(stored_on(settings, "volume_music"));
  if (sounds) sounds->set_value(stored_on(settings, "volume_fx"));
}

// The gain is applied before it is stored, so a failed save still leaves the choice in force for
// now.
void OptionsPanel::set_music(bool on) {
  const double gain = on ? 1 : 0;
  sound_db.set_main_gain_music(gain);
  store_volume("volume_music", gain);
}

void OptionsPanel::set_sounds(bool on) {
  const double gain = on ? 1 : 0;
  sound_db.set_main_gain_fx(gain);
  store_volume("volume_fx", gain);
}

void OptionsPanel::show_options() {
  if (!host_) return;
  menu_panels::fade_overlay_in(*host_);
  menu_panels::slide_in(*host_, host_->find_view("options_view"));
}

void OptionsPanel::hide_options() {
  if (!host_) return;
  menu_panels::fade_overlay_out(*host_);
  menu_panels::slide_out(*host_, host_->find_view("options_view"));
}

void OptionsPanel::open_policy() {
  platform_services::Gump* cmp = platform_services::running_cmp();
  if (!services::consent().is_underage() && cmp && cmp->get_status().truthy()) {
    // An unknown status (nullopt) also differs from 1, so the form is still tried; the link opens
    // when the form cannot be shown.
    const std::optional<int> status = cmp->get_consent_status();
    // 1: the player's region needs no consent, so there are no options to show.
    if (status != 1) {
      if (!cmp->show_consent_options())
        log().warning("the consent options could not be shown; opening the privacy policy");
      else
        return;
    }
  }
  open_link("url_privacy_policy");
}

bool OptionsPanel::open_link(const std::string& key) {
  return remote_links::open(services::remote_config().url(key), key);
}

}  // namespace options_view
