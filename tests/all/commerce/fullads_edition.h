// The advert-funded edition's services for the tests of its hosts (the battle HUD, the map):
// the ad store as "iap" and "fullads" and the ads service over the desktop's advert network
// admob (service 12) and the analytics, started in the game's registry as the edition's features table starts
// them; remote configuration holding the gem store's six packs, the given products and the
// given workflows. Made once the test's clocks and remote configuration are set, destroyed
// before they are put back.
//
//   fullads_test::Edition edition(Value::list({"hero_pirate"}), workflows);
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_fullads.h"
#include "all/services/platform_services.h"
#include "all/services/remote_config.h"
#include "lib/zcore/value.h"
#include "tests/all/services/registry_features.h"
#include "tests/support/data_node.h"

namespace fullads_test {

class Edition {
 public:
  // `products` are listed after the packs; their records are the test's to set.
  Edition(const zcore::Value& products, const zcore::Value& workflows) {
    namespace ps = platform_services;
    ps::fullads().reset();
    ps::ads().reset();
    zcore::Value list = zcore::Value::list({});
    for (const char* id : {"gem_pack_handful", "gem_pack_bag", "gem_pack_barrel", "gem_pack_chest",
                           "gem_pack_wagon", "gem_pack_vault"}) {
      list.push(zcore::Value(id));
      rc.set(std::string("product_fullads_") + id,
             zcore::Value::map({{"sku", id}, {"gems", true}, {"reward", 50}, {"price_crowns", 5}}));
    }
    for (int i = 1; i <= products.length(); ++i) list.push(products[i]);
    rc.set("products_fullads", list);
    rc.set(ps::Fullads::WORKFLOWS_KEY, workflows);
    features_ = std::make_unique<test_services::RegistryFeatures>(test_data::node(R"({
      iap = {enabled = true, src = 'platform_services_fullads'},
      fullads = {enabled = true, src = 'platform_services_fullads'},
      ads = {enabled = true, src = 'platform_services_ads',
             params = {prio = {'admob'}, providers = {admob = {enabled = true, srvid = 12}}}},
      analytics = {enabled = true, name = 'fba', src = 'platform_services_firebase_a'},
    })"));
    ps::registry().init(true);
    ps::registry().init(false);
    EXPECT_TRUE(ps::running_fullads());
    EXPECT_TRUE(ps::running_ads());
  }
  ~Edition() {
    platform_services::registry().shutdown();
    // A stopped registry keeps its providers listed: the next test starts from an empty one,
    // not from this edition's services.
    platform_services::registry() = platform_services::Registry();
    features_.reset();
    platform_services::fullads().reset();
    platform_services::ads().reset();
  }
  Edition(const Edition&) = delete;
  Edition& operator=(const Edition&) = delete;

  static constexpr int ADMOB = 12;

 private:
  std::unique_ptr<test_services::RegistryFeatures> features_;
};

// Frames of a host (`frames` draws one) with the registry polled as the director polls it, `dt`
// apart on the test's clock `now`, for `seconds`.
template <class Frames>
void run_on_clock(double& now, double seconds, double dt, Frames frames) {
  for (double t = 0; t < seconds - 1e-9; t += dt) {
    now += dt;
    platform_services::registry().update(dt);
    frames();
  }
}

}  // namespace fullads_test
