// The store and advert tests' world: a fresh save folder with slot 1 active, the build's remote
// defaults, the desktop activity's store with the whole catalogue, and a registry running the
// store and the advert service on one fake clock (the device, the request queues and the wall
// clock all read it).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/commerce/platform_services_hwpms.h"
#include "all/commerce/platform_services_storekit.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_http.h"
#include "all/services/remote_config.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_ads.h"
#include "platform/phone_bridge_store.h"
#include "tests/all/services/game_services_installed.h"
#include "tests/all/storage_test_support.h"

namespace commerce_test {

namespace pb = platform::phone_bridge;
using zcore::Value;

// Records the store's and the adverts' signals as text lines ("finished true "gem_pack_bag"").
class CommerceSignals {
 public:
  CommerceSignals() {
    listen(SGN_PS_SYNC_PRODUCTS_FINISHED, "products");
    listen(SGN_PS_SYNC_PURCHASES_FINISHED, "purchases");
    listen(SGN_PS_PREMIUM_UNLOCKED, "premium");
    // "finished true "id"", then " in CURRENCY" when one was named and " restored" for a
    // product given back.
    handles_.push_back(signals::register_handler(
        SGN_PS_PURCHASE_PRODUCT_FINISHED, [this](const std::string&, bool ok, const std::string& id,
                                                 const std::string& currency, bool restored) {
          std::string line = "finished " + text(Value(ok)) + " " + text(Value(id));
          if (!currency.empty()) line += " in " + currency;
          if (restored) line += " restored";
          lines.push_back(line);
        }));
    listen(SGN_PS_PURCHASE_PRODUCT_PENDING, "pending");
    listen(SGN_PS_AD_SHOW_VIDEO_STARTED, "ad-started");
    listen(SGN_PS_AD_SHOW_VIDEO_FINISHED, "ad-finished");
  }
  ~CommerceSignals() {
    for (auto h : handles_) signals::remove(h);
  }
  int count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<std::string> lines;

 private:
  template <typename... A>
  void listen(const signals::Signal<A...>& sig, std::string tag) {
    handles_.push_back(signals::register_handler(sig, [this, tag](const A&... a) {
      std::string line = tag;
      // The kind ("iap", "ads") is left out; every other argument follows.
      bool first = true;
      ((first ? void(first = false) : void(line += " " + text(Value(a)))), ...);
      lines.push_back(line);
    }));
  }
  // A table (the show data, the history) reads as "data"; its contents are checked apart.
  static std::string text(const Value& v) { return v.is_table() ? "data" : v.describe(); }
  std::vector<signals::Handle> handles_;
};

class CommerceTest : public storage_test::StorageTest {
 protected:
  // The store under test: the phone's own ("gpiab"), the second one ("hwpms") or the App
  // Store's ("storekit", over the zstore stand-in); a fixture sets it in its constructor.
  explicit CommerceTest(std::string suffix = "gpiab") : suffix_(std::move(suffix)) {}

  void SetUp() override {
    storage_test::StorageTest::SetUp();
    platform_services::set_monotonic_clock([this] { return now; });
    platform_services::set_wall_clock([this] { return now; });
    pb::desktop().set_clock([this] { return now; });
    pb::desktop().reset();
    rc.init();
    platform_services::gpiab().reset();
    platform_services::hwpms().reset();
    platform_services::storekit().reset();
    platform_services::ads().reset();
    add_catalogue();
    storage.create_slot(1);
    storage.set_active_slot(1);
    storage.save_global(Value::table());
    reg.init(false);
  }
  void TearDown() override {
    reg.shutdown();
    platform_services::gpiab().reset();
    platform_services::hwpms().reset();
    platform_services::storekit().reset();
    platform_services::ads().reset();
    pb::desktop().set_clock(nullptr);
    pb::desktop().reset();
    platform_services::set_monotonic_clock(nullptr);
    platform_services::set_wall_clock(nullptr);
    rc.clear();
    storage_test::StorageTest::TearDown();
  }

  test_services::GameServicesInstalled services_;

  // The store online with the whole catalogue.
  void add_catalogue() {
    pb::desktop().service(srvid())->status = 1;
    for (const Value& id : list("products_" + suffix_)) {
      const Value sku = rc.v("product_" + id.as_string())["skus"][suffix_];
      if (sku.is_string())
        store().add_item({sku.as_string(), id.as_string() + " title", id.as_string() + " text",
                          "$1.99", 1990000, "USD"});
    }
  }
  static std::vector<Value> list(const std::string& key) {
    std::vector<Value> out;
    const Value v = rc.v(key);
    for (int i = 1; v.is_table() && i <= v.length(); ++i) out.push_back(v[i]);
    return out;
  }
  std::string sku(const std::string& id) const {
    return rc.v("product_" + id)["skus"][suffix_].string_or("");
  }
  bool second_store() const { return suffix_ == "hwpms"; }
  int srvid() const {
    return second_store() ? pb::StoreStandIn::SECOND_SRVID : pb::StoreStandIn::SRVID;
  }
  pb::StoreStandIn& store() { return pb::desktop().store(srvid()); }
  platform_services::Gpiab& iap() {
    if (second_store()) return platform_services::hwpms();
    if (suffix_ == "storekit") return platform_services::storekit();
    return platform_services::gpiab();
  }
  platform_services::Ads& ads() { return platform_services::ads(); }
  double gems() { return storage.load_slot(1, true)["gems"].number_or(0); }
  double gems_purchased() { return storage.load_slot(1, true)["gems_purchased"].number_or(0); }

  // Frames of `dt` seconds for `seconds`, the registry polling as the director does and the
  // phone doing its own work as between the game's frames.
  void run(double seconds, double dt = 0.25) {
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      now += dt;
      reg.update(dt);
      pb::device_frame();
    }
  }

  double now = 1700000000;
  std::string suffix_;
  // The second store's service parameters, as its features entry gives them.
  static Value hwpms_params() {
    Value p = Value::table();
    for (const char* name : platform_services::Hwpms::PARAMS) p.set(name, std::string("v-") + name);
    return p;
  }
  platform_services::Registry reg{
      [](const std::string& src) -> platform_services::Provider* {
        if (src == "platform_services_gpiab") return &platform_services::gpiab();
        if (src == "platform_services_hwpms") return &platform_services::hwpms();
        if (src == "platform_services_storekit") return &platform_services::storekit();
        if (src == "platform_services_ads") return &platform_services::ads();
        return nullptr;
      },
      [this] {
        zcore::Value ads_params = zcore::Value::map(
            {{"prio", zcore::Value::list({"admob", "adcolony", "chartboost"})},
             {"providers",
              zcore::Value::map(
                  {{"admob",
                    zcore::Value::map({{"enabled", true},
                                       {"srvid", 12},
                                       {"srvparams", zcore::Value::map({{"appid", "a1"}})}})},
                   {"chartboost", zcore::Value::map({{"enabled", true}, {"srvid", 10}})},
                   {"adcolony", zcore::Value::map({{"enabled", false}, {"srvid", 11}})}})}});
        return zcore::Value::map({{"iap", zcore::Value::map({{"enabled", true},
                                                             {"name", suffix_},
                                                             {"src", "platform_services_" + suffix_},
                                                             {"params", hwpms_params()}})},
                                  {"ads", zcore::Value::map({{"enabled", true},
                                                             {"name", "ads"},
                                                             {"src", "platform_services_ads"},
                                                             {"params", ads_params}})}});
      }};
  CommerceSignals sig;
};

}  // namespace commerce_test
