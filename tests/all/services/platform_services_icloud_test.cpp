#include "all/services/platform_services_icloud.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "all/services/platform_services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "lib/zcore/plist.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/standin_support.h"
#include "tests/all/storage_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

namespace ps = platform_services;
using zcore::Value;

// Cloud documents in a folder of the stand-in library, over real slots in a save folder.
class ICloud : public storage_test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    cloud = dir / "cloud";
    std::filesystem::create_directories(cloud);
    control("reset;folder=" + cloud.string());
    ps::set_monotonic_clock([this] { return now; });
    ps::icloud().set_clock([] { return 1700000000.0; });
    // The service object outlives a test, so the flag is put back by hand. Tests that want the
    // older documents turn it on through the params given to start().
    ps::icloud().sync_legacy = false;
    handles.push_back(signals::register_handler(
        SGN_PS_SYNC_SLOTS_FINISHED, [this](const std::string&, bool ok, int rid, int status) {
          // A sync with id 3 that ends well is noted as "ok 3 0": result, request id, status.
          heard.push_back((ok ? "ok " : "failed ") + std::to_string(rid) + " " +
                          std::to_string(status));
        }));
  }
  void start(Value params = Value::table()) {
    entries.set("cloudsave", Value::map({{"enabled", true},
                                         {"name", "icloud"},
                                         {"src", "platform_services_icloud"},
                                         {"params", params}}));
    // The registry reads its entries through a callback, so the entry has to be set before init.
    // The assertion leaves only this helper, not the test that called it.
    registry.init(false);
    ASSERT_TRUE(ps::icloud().inited);
  }
  void TearDown() override {
    // The handlers and the monotonic clock hold `this`, so none may stay behind after the fixture.
    // The handlers go first, so that nothing is noted during shutdown, and the clocks go only
    // after the registry has stopped.
    for (signals::Handle h : handles) signals::remove(h);
    registry.shutdown();
    ps::icloud().set_clock(nullptr);
    ps::set_monotonic_clock(nullptr);
    StorageTest::TearDown();
  }
  std::map<std::string, std::string> control(const std::string& text = "") {
    return standin_test::control("zcloud", "zcloud_standin_control", text);
  }
  void cloud_doc(const std::string& name, const std::string& text) {
    std::ofstream(cloud / name, std::ios::binary) << text;
  }
  void run(int polls) {
    for (int i = 0; i < polls; ++i) {
      // The clock and the step handed to update move together, 2 s per poll, so run(1) is one
      // update two seconds later.
      now += 2;
      registry.update(2);
    }
  }
  // A slot with a stage of three stars and the given gems and crowns.
  Value slot(double gems, double crowns, int idx = 1) {
    Value s = storage.new_slot(idx);
    Value levels = Value::table();
    levels.set(1, Value::map({{"stars", 3}}));
    s.set("levels", levels);
    s.set("gems", gems);
    s.set("crowns", crowns);
    return s;
  }
  void sync() {
    // Earlier signals are dropped so that the comparison below proves exactly one finish, with
    // this request's id and status 0, within a single update.
    heard.clear();
    const std::optional<int> rid = ps::icloud().sync_slots();
    ASSERT_TRUE(rid);
    run(1);
    ASSERT_EQ(heard, (std::vector<std::string>{"ok " + std::to_string(*rid) + " 0"}));
  }

  std::filesystem::path cloud;
  standin_test::NativeBin bin;
  double now = 10;
  Value entries = Value::table();
  // Declared after `entries`, which its callback returns, so it is destroyed before them.
  ps::Registry registry{ps::providers, [this] { return entries; }};
  std::vector<signals::Handle> handles;
  std::vector<std::string> heard;
};

TEST_F(ICloud, TheBestSlotWinsAndTheReplacedLocalFileStaysBeside) {
  struct Case {
    const char* name;
    double cloud_crowns;
    bool cloud_wins;
  };
  // The local slot has 30 gems and 4 crowns, and both sides have the same three stars. Crowns are
  // then all that can differ: 9 against 4 takes the cloud slot, 4 against 4 changes nothing.
  const Case cases[] = {
      {"equal progress, stars and gems, more crowns in the cloud", 9, true},
      {"a full tie keeps the local slot", 4, false},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file kept aside by the previous case would be counted in this one.
    for (const std::string& f : files())
      if (f.find("replaced") != std::string::npos) std::filesystem::remove(dir / f);
    storage.save_slot(slot(30, 4), 1);
    // Read before the sync, since a winning cloud slot takes over this very file.
    const std::string local_text = read(storage.get_slot_name(1));
    cloud_doc(storage.get_slot_name(1), storage.serialize_slot_text(slot(30, c.cloud_crowns)));
    sync();
    EXPECT_EQ(storage.load_slot(1, true)["crowns"], Value(c.cloud_wins ? c.cloud_crowns : 4.0));
    int kept = 0;
    for (const std::string& f : files()) {
      if (f.find("replaced") == std::string::npos) continue;
      ++kept;
      EXPECT_EQ(read(f), local_text) << "the player's own file, as it was";
    }
    EXPECT_EQ(kept, c.cloud_wins ? 1 : 0);
  }
  // The status holds the time from the service's own clock, fixed in SetUp, and not from the
  // stepped one.
  EXPECT_EQ(ps::icloud().get_sync_status()["slots"], Value(1700000000.0));
}

TEST_F(ICloud, OlderDocumentsAreImportedOncePerInstall) {
  test_log::FixtureGap gap({"storage_mappings.ERROR"});
  // The older layout keeps gems under backPack.currentGems in a property list. The import has to
  // bring the 77 over to the slot's plain `gems`.
  Value old = Value::table();
  Value pack = Value::table();
  pack.set("currentGems", 77);
  old.set("backPack", pack);
  cloud_doc("slot_0", zcore::plist::to_plist(old));
  start(Value::map({{"sync_legacy", true}}));
  // Starting the service imports nothing by itself; the slot appears only with the sync.
  ASSERT_TRUE(storage.load_slot(1).is_nil());
  sync();
  EXPECT_EQ(control()["legacy"], "slot_0,slot_1,slot_2");
  const Value imported = storage.load_slot(1, true);
  ASSERT_TRUE(imported.is_table()) << "the older slot 0 became slot 1";
  EXPECT_EQ(imported["gems"], Value(77));
  // This mark in the global record is kept per install and is what tells later syncs that the
  // import is done.
  EXPECT_TRUE(storage.load_global()["cloud_imported"].is_string());
  EXPECT_TRUE(storage.load_slot(2).is_nil()) << "no older document, no slot";

  // The second sync reads no older document, even if one appears now.
  cloud_doc("slot_1", zcore::plist::to_plist(old));
  sync();
  EXPECT_EQ(control()["legacy"], "slot_0,slot_1,slot_2") << "the library is still asked";
  // An imported slot_1 would have become slot 2, by the same shift that made slot_0 slot 1.
  EXPECT_TRUE(storage.load_slot(2).is_nil());
}

// The mark is set by the first sync even when it finds nothing, so the import counts as done from
// then on.
TEST_F(ICloud, TheImportMarkIsSetWithoutAnyOlderDocument) {
  start(Value::map({{"sync_legacy", true}}));
  sync();
  EXPECT_TRUE(storage.load_global()["cloud_imported"].is_string());
}

TEST_F(ICloud, ANewLibrarySyncTimeMakesTheLastSyncStale) {
  start();
  sync();
  EXPECT_EQ(ps::icloud().get_sync_status()["slots"], Value(1700000000.0));
  // The library now reports a sync time other than the one the service last saw, and the status
  // falls back to false instead of giving the old time.
  control("last_sync=5");
  EXPECT_EQ(ps::icloud().get_sync_status()["slots"], Value(false));
}

TEST_F(ICloud, SavedSlotsArePushedAndDeletedSlotsDeleted) {
  start();
  // No sync is asked for here: saving and deleting a slot each reach the cloud folder with the
  // next update.
  storage.save_slot(slot(5, 1), 2, true);
  run(1);
  EXPECT_TRUE(std::filesystem::exists(cloud / storage.get_slot_name(2)));
  storage.delete_slot(2);
  run(1);
  EXPECT_FALSE(std::filesystem::exists(cloud / storage.get_slot_name(2)));
}

TEST_F(ICloud, ACloudTextIsNeverRun) {
  test_log::FixtureGap gap({"storage.ERROR"});
  start();
  // Run as a script, this text would give a table with levels. The sync still finishes well, and
  // no slot is made from it.
  cloud_doc(storage.get_slot_name(1), "os.remove('x') return {levels = {}}");
  sync();
  EXPECT_TRUE(storage.load_slot(1).is_nil());
}

}  // namespace
