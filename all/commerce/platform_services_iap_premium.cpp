/*
 * Answers the store interface with fixed results: catalogue calls return empty values and a
 * purchase call returns no request id, so callers need no special case for this edition. The
 * request queue is made by the first init and kept over a shutdown, so ids queued before a restart
 * can still be looked up. No library is asked for a status here; a queued id finishes by elapsed
 * time alone.
 */
#include "all/commerce/platform_services_iap_premium.h"

#include "all/services/platform_services_http.h"
#include "all/signals.h"
#include "lib/zcore/format.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return IapPremium::logger();
}

}  // namespace

zcore::Logger& IapPremium::logger() {
  static zcore::Logger& l =
      zcore::log::root().child("platform_services_iap_premium", zcore::log::DEBUG_LEVEL);
  return l;
}

IapPremium::IapPremium() {
  can_be_paused = true;
  update_interval = 1;
  rc_suffix = "iap_premium";
}

void IapPremium::reset() {
  *this = IapPremium();
}

bool IapPremium::init(const std::string& kind, const zcore::Value&) {
  log().debug("platform_services_iap_premium loaded");
  if (!prq_) prq_ = new_prq();
  inited = true;
  add_name(kind);
  return true;
}

void IapPremium::shutdown(const std::string&) {
  names.clear();
  inited = false;
}

// Age on the monotonic clock decides: an id queued at 10.0 is pending at 11.9 and reads REQ_OK
// from 12.0 on. Before the first init there is no queue, so an id reads REQ_NONE.
int IapPremium::get_request_status(int rid) {
  const RequestItem* item = prq_ ? prq_->find(rid) : nullptr;
  if (!item) return REQ_NONE;
  return monotonic_now() - item->ts < REQUEST_DELAY ? REQ_PENDING : REQ_OK;
}

std::optional<int> IapPremium::sync_products() {
  return REQ_NONE;
}

std::optional<int> IapPremium::sync_purchases(bool) {
  // Done within the call and stamped with wall time, unlike the request ages; callers see it
  // through get_sync_status.
  sync_times_.purchases = {SyncStamp::State::done, wall_now()};
  return std::nullopt;
}

void IapPremium::restore_purchases() {
  // Nothing to restore: the pass is owned. The host's progress comes down at once.
  log().debug("platform_services_iap_premium owns everything: restore finished");
  signals::emit(SGN_PS_RESTORE_PURCHASES_FINISHED, std::string("iap"), true);
}

std::optional<int> IapPremium::sync_purchase_history() {
  return std::nullopt;
}

std::optional<int> IapPremium::purchase_product(const std::string&, const std::string&) {
  log().debug("platform_services_iap_premium does not support purchase_product");
  return std::nullopt;
}

zcore::Value IapPremium::get_product(const std::string&, bool) {
  log().debug("platform_services_iap_premium does not support get_product");
  return {};
}

std::vector<std::string> IapPremium::get_offers() {
  log().debug("platform_services_iap_premium does not show offers");
  return {};
}

std::vector<std::string> IapPremium::get_hero_sales() {
  log().debug("platform_services_iap_premium does not show hero sales");
  return {};
}

std::string IapPremium::get_formatted_currency(double amount_micros,
                                               const std::optional<std::string>&) {
  // Micros are millionths: 2500000 / 1000000 gives 2.5, shown as "$2.50".
  return zcore::format_values("$%.2f", {zcore::Value(amount_micros / 1000000)});
}

IapPremium& iap_premium() {
  static IapPremium p;
  return p;
}

}  // namespace platform_services
