// The simple consent screen (module "screen_consent_simple") of an edition that asks no birth
// date: agreement to the privacy policy and the terms of service, one Continue. Its features
// record `show_consent_simple` {template, consent_key, pp_key, tos_key, style} names the view
// template and, optionally, the texts of the message and the two links. The links open the
// publisher channel's own addresses when a channel service runs, else remote configuration's
// (`url_privacy_policy`, `url_terms_of_service`; http and https only). Continue hands
// the simple consent's answer (no loading doors) once; the director stores the acceptance,
// and the screen's skip check passes it over from then on.
// Main loop only.
#pragma once

#include <functional>
#include <string>

#include "all/screen_utils.h"
#include "all/window_screen.h"
#include "lib/zcore/value.h"
#include "platform/event.h"
#include "platform/timer.h"

namespace platform_services {
class ChannelApi;
}

namespace screen_consent_simple {

// What the content checker reads: this build's template at the checked layouts.
screen_utils::ScreenNames built_names();

class ScreenConsentSimple final : public screen_utils::WindowScreen {
 public:
  ScreenConsentSimple();

  void init(double w, double h, DoneCallback done) override;
  void update(double dt) override;
  bool on_input(const platform::Event& e) override;
  void destroy() override;

  void open_link(const std::string& which);  // "pp" or "tos"
  void confirm();

  // Seams: the features record and the publisher channel (tests replace them).
  std::function<zcore::Value()> settings;
  std::function<platform_services::ChannelApi*()> channel;

  // State, read by tests.
  double w = 0, h = 0, sw = 0, sh = 0;
  zcore::Value record;
  bool confirmed = false;

 private:
  DoneCallback done_;
  platform::Timer timer_;
};

// Registers the module "screen_consent_simple" with the director.
void register_screen();

}  // namespace screen_consent_simple
