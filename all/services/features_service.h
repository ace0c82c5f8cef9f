// The features interface over the build's features table (features_table.h).
#pragma once

#include <string>

#include "all/services/services.h"
#include "features_table.h"

namespace platform_services {

class TableFeatures final : public services::Features {
 public:
  bool feature(const std::string& key) override { return features::flag(key); }
  zcore::Value get(const std::string& key) override { return features::get(key); }
};

}  // namespace platform_services
