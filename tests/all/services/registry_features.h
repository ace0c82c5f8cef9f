// The build's features table with another service registry in it, as a development features
// table gives one: installed for a scope, the registry's start reads `platform_services` from
// it and every other key from the build's table.
//
//   test_services::RegistryFeatures premium(Value::map({{"iap", ...}}));
//   platform_services::registry().init(false);   // starts the entries above
#pragma once

#include <string>

#include "all/services/services.h"
#include "features_table.h"
#include "lib/zcore/value.h"

namespace test_services {

class RegistryFeatures final : public services::Features {
 public:
  explicit RegistryFeatures(zcore::Value entries) : entries_(std::move(entries)) {}
  bool feature(const std::string& key) override { return features::flag(key); }
  zcore::Value get(const std::string& key) override {
    return key == "platform_services" ? entries_ : features::get(key);
  }

 private:
  zcore::Value entries_;
  services::Scoped<services::Features> installed_{*this};
};

// The registry entry of a provider module under its kind.
inline zcore::Value registry_entry(const std::string& src,
                                   zcore::Value params = zcore::Value::table()) {
  return zcore::Value::map({{"enabled", true}, {"src", src}, {"params", params}});
}

}  // namespace test_services
