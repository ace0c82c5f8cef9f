/*
 * Loads the system's store library, binds its functions into one shared structure and uses it to
 * ask for a rating. init must succeed before request_review has any effect, and shutdown drops the
 * library again, after which a new init loads it afresh.
 */
#include "all/commerce/platform_services_appstore_rating.h"

namespace platform_services {

// The function pointers live in the same object as the library they come from, so whoever holds
// the shared pointer keeps both together. A caller gets either a complete, started library or
// nullptr, and need not test single functions.
std::shared_ptr<ZstoreLibrary> start_zstore(zcore::Logger& log) {
  auto z = std::make_shared<ZstoreLibrary>();
  z->lib = load_library("zstore");
  if (z->lib) {
    const NativeLibrary& l = *z->lib;
    z->initialize = l.function<bool()>("skw_initialize");
    z->shutdown = l.function<void()>("skw_shutdown");
    z->get_status = l.function<int()>("skw_get_status");
    z->sync_products = l.function<int(const char*)>("skw_create_request_sync_products");
    z->purchase_product = l.function<int(const char*)>("skw_create_request_purchase_product");
    z->restore_purchases = l.function<int()>("skw_create_request_restore_purchases");
    z->get_request_status = l.function<int(int)>("skw_get_request_status");
    z->delete_request = l.function<void(int)>("skw_delete_request");
    z->get_cached_products = l.function<const char*()>("skw_get_cached_products");
    z->pop_purchased_skus = l.function<const char*()>("skw_pop_purchased_skus");
    z->get_formatted_currency =
        l.function<const char*(const char*, const char*)>("skw_get_formatted_currency");
    z->request_review = l.function<void()>("skw_request_review");
  }
  // A library without the store's calls is no store.
  if (!z->lib || !z->initialize || !z->shutdown || !z->get_status || !z->sync_products ||
      !z->purchase_product || !z->restore_purchases || !z->get_request_status ||
      !z->delete_request || !z->get_cached_products || !z->pop_purchased_skus ||
      !z->get_formatted_currency || !z->request_review) {
    log.error("Error loading zstore library");
    return nullptr;
  }
  // Called only after the check above, which has proved that the pointer is not null.
  if (!z->initialize()) {
    log.error("Error initializing zstorekit");
    return nullptr;
  }
  return z;
}

zcore::Logger& AppstoreRating::logger() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_appstore_rating");
  return l;
}

AppstoreRating::AppstoreRating() {
  can_be_paused = true;
  update_interval = 5;
  has_status = true;
}

void AppstoreRating::reset() {
  *this = AppstoreRating();
}

// A repeated init does not load the library again; it only adds the further kind to the names this
// service answers for.
bool AppstoreRating::init(const std::string& kind, const zcore::Value&) {
  if (inited) {
    logger().debug("service %s already inited", kind);
  } else {
    lib_ = start_zstore(logger());
    if (!lib_) return false;
    inited = true;
  }
  add_name(kind);
  return true;
}

void AppstoreRating::shutdown(const std::string&) {
  // The library's own shutdown has to run before lib_ is released, since the pointer to it is held
  // there.
  if (inited && lib_) lib_->shutdown();
  names.clear();
  lib_.reset();
  inited = false;
}

void AppstoreRating::request_review() {
  // Covers a call before init or after shutdown, when there is no function to call.
  if (!lib_) {
    logger().warning("request_review: the store library is not loaded");
    return;
  }
  logger().info("asking the system for its rating request");
  lib_->request_review();
}

AppstoreRating& appstore_rating() {
  static AppstoreRating r;
  return r;
}

RatingService* running_rating() {
  Provider* p = registry().service("rating");
  // The cast yields nullptr when the provider registered for "rating" does not offer
  // RatingService.
  return p && p->inited ? dynamic_cast<RatingService*>(p) : nullptr;
}

}  // namespace platform_services
