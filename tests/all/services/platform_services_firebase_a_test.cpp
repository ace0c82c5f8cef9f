/*
 * Checks which analytics events the game's signals turn into. A test emits signals, the running
 * service's handlers translate them and the desktop activity appends each event to a file, which
 * events() reads back as short lines and then deletes. Each check thus sees what was sent since
 * the previous read. Signals reach the service just between the registry's init and shutdown, so a
 * test starts the registry first unless silence is what it checks.
 */
#include "all/services/platform_services_firebase_a.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "all/challenges.h"
#include "all/game.h"
#include "all/services/platform_services.h"
#include "all/signals.h"
#include "all/store.h"
#include "platform/filesystem.h"
#include "platform/phone_bridge.h"
#include "tests/all/log_capture.h"

namespace {

namespace pb = platform::phone_bridge;
namespace ps = platform_services;
using zcore::Value;

// The analytics service started by a registry over the desktop activity, which writes every
// event it is sent to its events file in a save folder of the test's own.
class Analytics : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder, and
    // whatever an earlier run left there is removed first.
    dir = std::filesystem::temp_directory_path() / ("vh_analytics_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    setenv("VH_SAVE_DIR", dir.c_str(), 1);
    ASSERT_TRUE(platform::fs::set_identity("vh_analytics"));
    pb::desktop().reset();
    // The registry reads this table through its callback when it is initialised, so it has to be
    // filled before start().
    entries.set(
        "analytics",
        Value::map({{"enabled", true}, {"name", "fba"}, {"src", "platform_services_firebase_a"}}));
  }
  // The registry goes first, while the activity and the save folder its service uses still exist.
  // A test may have shut it down already, so a second shutdown has to be harmless.
  void TearDown() override {
    registry.shutdown();
    game = nullptr;
    pb::desktop().reset();
    platform::fs::deinit();
    unsetenv("VH_SAVE_DIR");
    std::filesystem::remove_all(dir);
  }
  // Stops the calling step with a fatal failure if the service did not come up.
  void start() {
    registry.init(false);
    ASSERT_TRUE(ps::analytics().inited);
  }
  // The events file as "name key value" lines, and forgets them.
  std::vector<std::string> events() {
    const std::string path = platform::fs::save_path(pb::DesktopActivity::ANALYTICS_EVENTS);
    // If nothing was sent there is no file; the stream then fails to open, the loop does not run
    // and the result is empty.
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      const nlohmann::json e = nlohmann::json::parse(line);
      // Key and value must be strings in the file, or the conversion throws. A missing value
      // arrives as "nil" and a missing key as an empty string, which leaves two spaces in the
      // line.
      out.push_back(e["name"].get<std::string>() + " " + e["key"].get<std::string>() + " " +
                    e["value"].get<std::string>());
    }
    in.close();
    // Deleted so that the next call does not return the same events again.
    std::filesystem::remove(path);
    return out;
  }
  // With a challenge the store carries an id, which the service reports in separate vh_ch_ events
  // beside the level's own.
  std::shared_ptr<Store> battle(int level, bool challenge) {
    auto s = std::make_shared<Store>();
    s->level_idx = level;
    if (challenge) {
      LevelChallenge c;
      c.acid = "AB12CD";
      s->level_challenge = c;
    }
    return s;
  }
  using Lines = std::vector<std::string>;

  std::filesystem::path dir;
  Value entries = Value::table();
  // Declared after the entries its callback reads, so it is built after them and destroyed before
  // them.
  ps::Registry registry{ps::providers, [this] { return entries; }};
};

TEST_F(Analytics, NothingIsSentBeforeTheServiceStarts) {
  auto s = battle(1, false);
  signals::emit(SGN_GAME_START, s.get());
  signals::emit(SGN_GOT_ACHIEVEMENT, std::string("FIRST_BLOOD"));
  // The two signals sent before the start are lost and not kept for later: the read after start()
  // shows just the second pair.
  EXPECT_TRUE(events().empty());
  start();
  EXPECT_EQ(pb::desktop().service(51)->values["crash_collection"], "true");
  signals::emit(SGN_GAME_START, s.get());
  signals::emit(SGN_GOT_ACHIEVEMENT, std::string("FIRST_BLOOD"));
  EXPECT_EQ(events(), (Lines{"vh_game_init level 1", "vh_got_achievement id FIRST_BLOOD"}));
  registry.shutdown();
  signals::emit(SGN_GAME_START, s.get());
  EXPECT_TRUE(events().empty()) << "stopped: its handlers are gone";
}

TEST_F(Analytics, BattlesAreMeasuredFromTheirSignals) {
  start();
  auto ch = battle(2, true);
  signals::emit(SGN_GAME_START, ch.get());
  // The restarted flag is what adds vh_game_defeat_multiple; the plain battle below is not
  // restarted and logs a single defeat.
  ch->restarted = true;
  signals::emit(SGN_GAME_DEFEAT, ch.get());
  EXPECT_EQ(events(),
            (Lines{"vh_game_init level 2", "vh_ch_init acid AB12CD", "vh_game_defeat level 2",
                   "vh_game_defeat_multiple level 2", "vh_ch_defeat acid AB12CD"}));
  auto plain = battle(3, false);
  signals::emit(SGN_GAME_DEFEAT, plain.get());
  signals::emit(SGN_GAME_VICTORY, plain.get());
  signals::emit(SGN_GAME_VICTORY, ch.get());
  signals::emit(SGN_GAME_VICTORY, static_cast<Store*>(nullptr));
  // A victory without a store is still reported, with "nil" as its level, so the handler must not
  // read through the null pointer.
  EXPECT_EQ(events(),
            (Lines{"vh_game_defeat level 3", "vh_game_victory level 3", "vh_game_victory level 2",
                   "vh_ch_victory acid AB12CD", "vh_game_victory level nil"}));
}

// The store's, the adverts' and the offers' signals as their senders give them (by position:
// kind, success, product id, currency, restored), and what the other modules send.
TEST_F(Analytics, PurchasesOffersAndAdvertsAsTheirEvents) {
  start();
  const std::string iap = "iap";
  // No battle screen loaded yet: the advert's place is unknown.
  signals::emit_by_name(SGN_PS_AD_SHOW_VIDEO_FINISHED.name, std::string("ads"), true, Value(), 0);
  EXPECT_EQ(events(), (Lines{"vh_ad_rewarded shown_in_game nil"}));

  Game battle_screen;
  // The battle screen counts as shown when the current game has its HUD. The object is local to
  // this test, so the global pointer has to be cleared before it goes out of scope.
  battle_screen.game_gui = std::make_unique<GameHud>();
  game = &battle_screen;
  signals::emit_by_name(SGN_PS_PURCHASE_PRODUCT_FINISHED.name, iap, true,
                        std::string("gem_pack_bag"), std::string("EUR"), false);
  signals::emit_by_name(SGN_PS_AD_SHOW_VIDEO_FINISHED.name, std::string("ads"), true, Value(), 0);
  // One purchase gives up to three events: one named after the currency, one for a gem product and
  // one for buying during a battle.
  EXPECT_EQ(
      events(),
      (Lines{"vh_purchase_EUR prod_id gem_pack_bag", "vh_purchase_product_gem prod_id gem_pack_bag",
             "vh_purchase_in_game prod_id gem_pack_bag", "vh_ad_rewarded shown_in_game true"}));
  // With the battle screen gone the advert reports false, where it said nil before any had been
  // loaded, and purchases no longer add the in-game event.
  game = nullptr;
  signals::emit_by_name(SGN_PS_PURCHASE_PRODUCT_FINISHED.name, iap, true,
                        std::string("gem_pack_bag"), std::string(""), true);
  signals::emit_by_name(SGN_PS_PURCHASE_PRODUCT_FINISHED.name, iap, true, std::string("hero_x"),
                        std::string(""), false);
  // A failed or cancelled purchase is not one; a failed advert neither.
  signals::emit_by_name(SGN_PS_PURCHASE_PRODUCT_FINISHED.name, iap, false,
                        std::string("gem_pack_bag"), std::string("EUR"), false);
  signals::emit_by_name(SGN_PS_AD_SHOW_VIDEO_FINISHED.name, std::string("ads"), false, Value(), 31);
  signals::emit_by_name(SGN_PS_AD_SHOW_VIDEO_FINISHED.name, std::string("ads"), true, Value(), 0);
  // Five signals give three events. A restored purchase is logged as a restore alone, even for a
  // gem product, and an empty currency drops the suffix from vh_purchase.
  EXPECT_EQ(events(), (Lines{"vh_purchase_restore prod_id gem_pack_bag",
                             "vh_purchase prod_id hero_x", "vh_ad_rewarded shown_in_game false"}));

  signals::emit_by_name(SGN_PS_PREMIUM_UNLOCKED.name, iap, std::string("google_pass"));
  signals::emit_by_name(SGN_MARKETING_OFFER_SHOWN.name, std::string("offer_1"));
  signals::emit_by_name(SGN_MARKETING_OFFER_ICON_TOUCHED.name, std::string("offer_1"));
  // Events can also be logged directly, with a name alone or with a key and value; the number 1 is
  // written as the text "1".
  ps::analytics().log_event("vh_ch_editor_shown");
  ps::analytics().log_event("vh_news_shown", "forced", Value(1));
  EXPECT_EQ(events(), (Lines{"premium_unlock_google_pass  nil", "vh_offer_shown name offer_1",
                             "vh_offer_icon_touched name offer_1", "vh_ch_editor_shown  nil",
                             "vh_news_shown forced 1"}));
}

TEST_F(Analytics, AServiceThePhoneRefusesSendsNothing) {
  // Set after SetUp has reset the activity and before init, which is when the service asks the
  // phone to start.
  pb::desktop().service(51)->refuses_init = true;
  LogCapture log(ps::logger());
  // Calls init directly, because start() would fail on a service that is not running.
  registry.init(false);
  EXPECT_TRUE(log.has("analytics native init failed", "ERROR"));
  EXPECT_FALSE(ps::analytics().inited);
  // analytics() still returns an object that can be asked about its state, while
  // running_analytics() gives null, so a caller can tell that nothing is running.
  EXPECT_FALSE(ps::running_analytics());
  auto s = battle(1, false);
  signals::emit(SGN_GAME_START, s.get());
  EXPECT_TRUE(events().empty());
}

}  // namespace
