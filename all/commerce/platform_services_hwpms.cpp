/*
 * Adapts the inherited billing store to a second phone store by setting constructor fields and
 * overriding a few methods; purchases and credits run through the inherited code. Starting it
 * checks the configuration and parameters, hands the parameters to the phone side, starts the
 * service, then builds the sku index and registers screen signals. Those signals drive the game
 * assistant until shutdown or reset removes them.
 */
#include "all/commerce/platform_services_hwpms.h"

#include "all-phone/jni_android.h"
#include "all/screen_names.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "lib/zcore/format.h"

namespace platform_services {

zcore::Logger& Hwpms::logger() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_hwpms");
  return l;
}

Hwpms::Hwpms() {
  logger_ = &logger();
  SRV_ID = ID;
  SRV_DISPLAY_NAME = "Huawei PMS";
  has_late_update = false;
  rc_suffix = "hwpms";
  // With this false the inherited is_premium_valid() could never be true, hence the override that
  // looks at the purchase sync alone.
  async_purchases = false;
  acknowledges_ = false;
}

void Hwpms::reset() {
  // The assignment below drops the handles, so handlers still registered then could no longer be
  // removed.
  for (signals::Handle h : handlers_) signals::remove(h);
  *this = Hwpms();
}

bool Hwpms::init(const std::string& kind, const zcore::Value& params) {
  // A repeated init returns here, so the signal handlers are not registered twice.
  if (inited) return start_phone_service(*this, kind, prq_, "");
  if (!uses_phone_bridge()) {
    lg().error("platform_services_hwpms needs the phone bridge; %s has none", run_platform());
    return false;
  }
  if (!services::remote_config().v("products_" + rc_suffix).is_table()) {
    lg().error("products_%s not defined in remote_config", rc_suffix);
    return false;
  }
  // Checks every parameter before any is handed over: a missing last one leaves the phone side
  // with none.
  for (const char* name : PARAMS) {
    const zcore::Value& v = params.is_table() ? params[name] : zcore::Value();
    if (v.is_nil()) {
      lg().error("platform_services_hwpms requires param %s", name);
      return false;
    }
  }
  for (const char* name : PARAMS) {
    const zcore::Value& v = params[name];
    jni_android::set_service_param(std::string(rc_suffix) + "_" + name,
                                   v.is_string() ? v.as_string() : zcore::format_values("%s", {v}));
  }
  if (!start_phone_service(*this, kind, prq_,
                           "platform_services_hwpms: the phone's store failed to start"))
    return false;
  build_sku_index();
  handlers_.push_back(signals::register_handler(
      SGN_DIRECTOR_ITEM_SHOWN, [this](const std::string& name) {
        if (name == screen_names::name(Screen::map) || name == screen_names::name(Screen::slots))
          show_game_assistant();
        else
          hide_game_assistant();
      }));
  handlers_.push_back(
      signals::register_handler(SGN_GAME_GUI_PAUSE_SHOW, [this] { show_game_assistant(); }));
  handlers_.push_back(
      signals::register_handler(SGN_GAME_GUI_PAUSE_HIDE, [this] { hide_game_assistant(); }));
  return true;
}

void Hwpms::shutdown(const std::string& kind) {
  for (signals::Handle h : handlers_) signals::remove(h);
  // Emptied so that a later init starts a fresh list.
  handlers_.clear();
  Gpiab::shutdown(kind);
}

std::vector<std::string> Hwpms::get_offers() {
  std::vector<std::string> out;
  // Before any product sync the cache is empty, and so is the result.
  for (std::string& id : Gpiab::get_offers())
    if (products_cache().count(id)) out.push_back(std::move(id));
  return out;
}

void Hwpms::show_game_assistant() {
  lg().debug("showing the game assistant");
  jni_android::show_game_assistant(ID);
}

void Hwpms::hide_game_assistant() {
  lg().debug("hiding the game assistant");
  jni_android::hide_game_assistant(ID);
}

Hwpms& hwpms() {
  static Hwpms h;
  return h;
}

}  // namespace platform_services
