// The App Store's rating request (kind "rating", module "platform_services_appstore_rating"): asks
// the system to show its own rating request, through the system's store library "zstore". The
// world map calls it where the platform rates through its store (not this build's phone, which
// shows the map's own rating panel). The App Store's store offers the same request.
//
//   if (platform_services::RatingService* r = platform_services::running_rating())
//     r->request_review();
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "all/services/platform_services.h"
#include "all/services/platform_services_utils.h"

namespace platform_services {

// What offers the system's rating request.
class RatingService {
 public:
  virtual ~RatingService() = default;
  virtual void request_review() = 0;
};

// The store library's functions, loaded once and shared by the store and the rating service.
struct ZstoreLibrary {
  std::unique_ptr<NativeLibrary> lib;
  bool (*initialize)() = nullptr;
  void (*shutdown)() = nullptr;
  int (*get_status)() = nullptr;
  int (*sync_products)(const char*) = nullptr;
  int (*purchase_product)(const char*) = nullptr;
  int (*restore_purchases)() = nullptr;
  int (*get_request_status)(int) = nullptr;
  void (*delete_request)(int) = nullptr;
  const char* (*get_cached_products)() = nullptr;
  const char* (*pop_purchased_skus)() = nullptr;
  const char* (*get_formatted_currency)(const char*, const char*) = nullptr;
  void (*request_review)() = nullptr;
};
// Loads and starts the store library: nullptr with "Error loading zstore library" (also for a
// library that lacks a function) or "Error initializing zstorekit" logged to `log`.
std::shared_ptr<ZstoreLibrary> start_zstore(zcore::Logger& log);

class AppstoreRating final : public Provider, public RatingService {
 public:
  // The service's logger ("platform_services_appstore_rating").
  static zcore::Logger& logger();
  AppstoreRating();

  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  void request_review() override;

  // Forgets everything (tests: a fresh process).
  void reset();

 private:
  std::shared_ptr<ZstoreLibrary> lib_;
};

AppstoreRating& appstore_rating();
// The registry's started rating service, or nullptr.
RatingService* running_rating();

}  // namespace platform_services
