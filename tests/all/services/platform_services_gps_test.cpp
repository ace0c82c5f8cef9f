/*
 * Checks cloud saves, sign-in, achievements and scores of the gps provider, with the desktop phone
 * activity playing the device and its cloud. A test puts cloud texts and request outcomes into
 * phone(), starts a request directly or through a storage or game signal, and lets run() poll the
 * registry until the request ends. Results are read from three places: the signal lines in heard,
 * the slot files in the save folder, and the values the activity holds. The provider and the
 * activity are shared objects, so SetUp and TearDown reset them around each test.
 */
#include "all/services/platform_services_gps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/services/platform_services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "all/store.h"
#include "constants.h"
#include "platform/phone_bridge.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/all/storage_test_support.h"

namespace {

namespace pb = platform::phone_bridge;
namespace ps = platform_services;
using zcore::Value;

// The game services over real slots in a save folder of their own, started for their three
// kinds by a registry, on fake clocks.
class Gps : public storage_test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    pb::desktop().reset();
    pb::desktop().set_clock([this] { return now; });
    ps::set_monotonic_clock([this] { return now; });
    gps().set_clock([] { return 1700000000.0; });
    // These fields belong to the shared provider and would otherwise carry sync times and a
    // sign-in status from one test into the next.
    gps().last_ts.reset();
    gps().ts = 0;
    gps().last_status = Value();
    for (const char* kind : {"achievements", "cloudsave", "leaderboards"})
      entries.set(
          kind, Value::map({{"enabled", true}, {"name", "gps"}, {"src", "platform_services_gps"}}));
    registry.init(false);
    ASSERT_TRUE(gps().inited);
    // The slot signals are recorded from here on. Status changes are not, so the update below
    // leaves no status lines in heard; a test that wants them listens for itself.
    listen(SGN_PS_SYNC_SLOTS_FINISHED);
    listen(SGN_PS_PUSH_SLOT_FINISHED);
    listen(SGN_PS_DELETE_SLOT_FINISHED);
    run(1);  // the first full update tells every kind its status
  }
  // The clocks capture the fixture, so they are cleared before it goes. The registry shuts down
  // while the activity and the storage are still set up, and the storage base is torn down last,
  // the reverse of SetUp.
  void TearDown() override {
    for (signals::Handle h : handles) signals::remove(h);
    registry.shutdown();
    gps().set_clock(nullptr);
    ps::set_monotonic_clock(nullptr);
    pb::desktop().set_clock(nullptr);
    pb::desktop().reset();
    StorageTest::TearDown();
  }
  static ps::GameServices& gps() { return ps::game_services(); }
  pb::Service& phone() { return *pb::desktop().service(1); }

  template <typename... A>
  void listen(const signals::Signal<A...>& sig) {
    // Turns a signal of any signature into one text line: its name, then each argument as
    // describe() prints it, with strings in quotes. A sync of request 7 that ends well reads:
    // platform-service-sync-slots-finished "cloudsave" true 7 0.
    handles.push_back(signals::register_handler(sig, [this, sig](const A&... a) {
      std::string line(sig.name);
      ((line += " " + Value(a).describe()), ...);
      heard.push_back(line);
    }));
  }
  // The registry's polls for `seconds`.
  void run(double seconds) {
    // One update per second, with the clock moved first, so run(3) gives a request three polls in
    // which to finish.
    for (double t = 0; t < seconds; t += 1) {
      now += 1;
      registry.update(1);
    }
  }
  // A slot whose progress is `stars`: whole stages of three stars, then the rest.
  Value slot_with(int stars, int idx) {
    Value slot = storage.new_slot(idx);
    Value levels = Value::table();
    // 40 stars become 13 stages of three and a 14th with one; 20 become six of three and a seventh
    // with two.
    for (int i = 1; stars > 0; ++i, stars -= 3)
      levels.set(i, Value::map({{"stars", std::min(stars, 3)}}));
    slot.set("levels", levels);
    return slot;
  }
  int requests(const std::string& method) {
    int n = 0;
    // Adds one for each match among the requests the activity holds at this moment, since the
    // comparison counts as 0 or 1.
    for (const auto& [id, r] : pb::desktop().requests()) n += r.method == method;
    return n;
  }

  double now = 50;
  Value entries = Value::table();
  ps::Registry registry{ps::providers, [this] { return entries; }};
  std::vector<signals::Handle> handles;
  std::vector<std::string> heard;
};

TEST_F(Gps, ASyncKeepsTheSlotWithMoreProgressAndNeverRunsACloudText) {
  struct Case {
    const char* name;
    int local;  // -1: no local slot
    std::string cloud;
    bool cloud_wins;
  };
  storage_test::SignalLog slots_signals;
  const std::string forty = storage.serialize_slot_text(slot_with(40, 2));
  const std::string twenty = storage.serialize_slot_text(slot_with(20, 2));
  const Case cases[] = {
      {"equal progress keeps the local slot", 40, forty, false},
      {"a local slot with more progress stays", 40, twenty, false},
      {"more progress in the cloud wins", 20, forty, true},
      {"no local slot takes a readable cloud slot", -1, twenty, true},
      {"a program is never run", -1, "os.remove('slot_2.tbl') return {levels = {}}", false},
      {"a table without levels is no slot", -1, "{gems = 5}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a local slot 2. Deleting also sends a delete to the cloud, which
    // has to end before this case's cloud text is put in place.
    storage.delete_slot(2);
    run(3);  // the cloud's delete of slot 2 ends
    // Copies kept by an earlier case are removed so that the next one is again numbered
    // replaced-1.
    for (const std::string& f : files())
      if (f.find("replaced") != std::string::npos) std::filesystem::remove(dir / f);
    // Saved without the sync flag, so preparing the case pushes nothing to the cloud.
    if (c.local >= 0) storage.save_slot(slot_with(c.local, 2), 2);
    const std::string before = read("slot_2.tbl");
    phone().values["slot_1"] = c.cloud;  // the activity counts slots from 0
    phone().outcomes["createRequestSyncSlots"] = pb::Outcome::ending(0, 0);
    heard.clear();
    // The local save above may have added a line, and the checks below are about what the sync
    // itself does.
    slots_signals.lines.clear();
    LogCapture log({"storage", "platform_services"});
    const std::optional<int> rid = gps().sync_slots();
    ASSERT_TRUE(rid);
    run(3);
    // The signal reports true in every case, even when the cloud text is rejected: it tells how
    // the request ended, not whether a slot was taken. The last number is the request's status.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"platform-service-sync-slots-finished \"cloudsave\" true " +
                                        std::to_string(*rid) + " 0"}));
    EXPECT_EQ(gps().get_sync_status()["slots"], Value(1700000000.0));
    const double progress = storage.get_slot_progress(storage.load_slot(2, true));
    if (c.cloud_wins) {
      // Progress is compared rather than file text, so the saved file need not match the cloud
      // text byte for byte.
      EXPECT_EQ(progress, storage.get_slot_progress(storage.deserialize_slot_text(c.cloud)));
      EXPECT_EQ(slots_signals.lines, (std::vector<std::string>{"slot-saved 2 false"}))
          << "saved without the sync flag";
      EXPECT_EQ(requests("createRequestPushSlot"), 0) << "so nothing is pushed back";
      if (c.local >= 0) {
        EXPECT_EQ(read("slot_2.replaced-1.tbl"), before) << "the replaced slot is kept";
        EXPECT_TRUE(log.has("slot file slot_2.tbl kept as slot_2.replaced-1.tbl", "INFO"));
      }
    } else {
      EXPECT_EQ(read("slot_2.tbl"), before);
      EXPECT_TRUE(slots_signals.lines.empty());
    }
    // Picks out the os.remove case by its first letter; that text must be refused with a logged
    // error when it is loaded.
    if (c.cloud[0] == 'o') {
      EXPECT_TRUE(log.has("Error loading chunk", "ERROR"));
    }
  }
}

// A cloud copy that wins never replaces a slot whose local copy could not be kept (a full save
// folder): the slot stays as it was, and the next sync offers the copy again.
TEST_F(Gps, ACloudCopyWaitsWhileTheLocalSlotCannotBeKept) {
  storage.save_slot(slot_with(10, 1), 1);
  const std::string before = read("slot_1.tbl");
  // The cloud's slot_0 is local slot 1. With 60 stars against 10 the cloud copy wins on progress,
  // so the failed write is what holds it back.
  phone().values["slot_0"] = storage.serialize_slot_text(slot_with(60, 1));
  phone().outcomes["createRequestSyncSlots"] = pb::Outcome::ending(0, 0);
  {
    LogCapture log({"storage", "platform_services"});
    // One write fails, the one that would keep the old slot beside the new. The failure is then
    // used up, so the second sync below succeeds with no further setup.
    fs->fail_writes = 1;
    ASSERT_TRUE(gps().sync_slots());
    run(3);
    EXPECT_EQ(read("slot_1.tbl"), before);
    EXPECT_TRUE(log.has("slot 1 is not replaced: its file slot_1.tbl could not be kept", "ERROR"));
    EXPECT_TRUE(log.has("cloud slot 1 left for the next sync", "WARNING"));
  }
  ASSERT_TRUE(gps().sync_slots());
  run(3);
  EXPECT_EQ(storage.get_slot_progress(storage.load_slot(1, true)),
            storage.get_slot_progress(slot_with(60, 1)));
  // Kept beside it (the first attempt's broken copy has a number of its own).
  bool kept = false;
  // The search goes by prefix and content, because the number in the kept file's name depends on
  // the failed attempt.
  for (const std::string& f : files())
    kept = kept || (f.rfind("slot_1.replaced-", 0) == 0 && read(f) == before);
  EXPECT_TRUE(kept);
}

TEST_F(Gps, AFailedSyncChangesNoSlotAndMarksTheSyncFailed) {
  storage.save_slot(slot_with(10, 1), 1);
  const std::string before = read("slot_1.tbl");
  // The cloud copy has more progress and would win, so an unchanged file shows that the failed
  // status alone stops the replacement.
  phone().values["slot_0"] = storage.serialize_slot_text(slot_with(60, 1));
  // Two different nonzero statuses are both reported as false, and the number itself is passed on
  // as the last argument.
  for (int status : {12, 2}) {
    phone().outcomes["createRequestSyncSlots"] = pb::Outcome::ending(status, 0);
    heard.clear();
    const std::optional<int> rid = gps().sync_slots();
    ASSERT_TRUE(rid);
    run(3);
    EXPECT_EQ(
        heard,
        (std::vector<std::string>{"platform-service-sync-slots-finished \"cloudsave\" false " +
                                  std::to_string(*rid) + " " + std::to_string(status)}));
    EXPECT_EQ(gps().get_sync_status()["slots"], Value(false));
    EXPECT_EQ(read("slot_1.tbl"), before);
  }
}

TEST_F(Gps, OnlyASlotSavedWithTheSyncFlagIsPushedAndADeletedOneGoesFromTheCloud) {
  // Push and delete have no outcome of their own here, so both end with this one.
  phone().fallback = pb::Outcome::ending(0, 0);
  storage.save_slot(slot_with(9, 3), 3);
  EXPECT_EQ(requests("createRequestPushSlot"), 0);
  storage.save_slot(slot_with(9, 3), 3, true);
  ASSERT_EQ(requests("createRequestPushSlot"), 1);
  // The save started the push through its signal and returned no id, so the id is taken from the
  // activity's request map.
  const int rid = pb::desktop().requests().begin()->first;
  run(3);
  EXPECT_EQ(heard,
            (std::vector<std::string>{"platform-service-push-slot-finished \"cloudsave\" true " +
                                      std::to_string(rid) + " 3"}));
  // Local slot 3 is cloud slot 2, as the activity counts from 0; the first argument is the same
  // service number that phone() uses.
  EXPECT_EQ(pb::desktop().cloud_slot(1, 2), storage.serialize_slot_text(storage.load_slot(3)));
  EXPECT_FALSE(gps().push_slot(2)) << "no slot 2";
  heard.clear();
  storage.delete_slot(3);
  run(3);
  ASSERT_EQ(heard.size(), 1u);
  // The id of the delete request is not at hand, so the line is checked by its start and by the
  // slot number at its end.
  EXPECT_EQ(heard[0].rfind("platform-service-delete-slot-finished \"cloudsave\" true", 0), 0u);
  EXPECT_EQ(heard[0].substr(heard[0].size() - 2), " 3");
  EXPECT_FALSE(pb::desktop().cloud_slot(1, 2));
}

TEST_F(Gps, ASignInTellsEveryKindItsStatusAtTheNextUpdate) {
  listen(SGN_PS_STATUS_CHANGED);
  // Moves to a point between two periodic status polls, which the quiet second after it confirms.
  run(4);
  heard.clear();
  run(1);
  EXPECT_TRUE(heard.empty()) << "no change, no poll due";
  gps().do_signin();
  // Far too short a step to bring a periodic poll due, so the lines below must come from the
  // sign-in.
  registry.update(0.01);
  EXPECT_EQ(heard,
            (std::vector<std::string>{"platform-service-status-changed \"achievements\" nil",
                                      "platform-service-status-changed \"cloudsave\" nil",
                                      "platform-service-status-changed \"leaderboards\" nil"}));
  // A sign-in that the player completes shows as the status.
  pb::desktop().script_signin(1, 1, 2);
  gps().do_signin();
  heard.clear();
  run(6);
  // Two rounds for three kinds: one forced by the sign-in, one when the status turns true.
  EXPECT_EQ(heard.size(), 6u) << "the forced poll, then the change";
  EXPECT_EQ(heard.back(), "platform-service-status-changed \"leaderboards\" true");
  EXPECT_EQ(gps().get_status(), Value(true));
}

TEST_F(Gps, AchievementsAndEndlessScoresReachTheServiceByTheirIds) {
  LogCapture log(ps::logger());
  signals::emit(SGN_GOT_ACHIEVEMENT, std::string("FIRST_BLOOD"));
  EXPECT_EQ(phone().values["achievement.gps.vh2.first_blood"], "true");
  signals::emit(SGN_GOT_ACHIEVEMENT, std::string("NO_SUCH_THING"));
  EXPECT_TRUE(log.has("gps achievement id missing for NO_SUCH_THING", "ERROR"));

  Store store;
  store.level_idx = 81;
  store.level_difficulty = DIFFICULTY_HARD;
  store.player_score = 4321;
  store.level_mode = GAME_MODE_CAMPAIGN;
  signals::emit(SGN_GAME_DEFEAT, &store);
  // The campaign defeat uses the same level, difficulty and score as the endless one below, so the
  // mode alone decides that no score key appears.
  for (const auto& [k, v] : phone().values) EXPECT_NE(k.rfind("score.", 0), 0u) << k;
  store.level_mode = GAME_MODE_ENDLESS;
  signals::emit(SGN_GAME_DEFEAT, &store);
  EXPECT_EQ(phone().values["score.gps.vh2.desert_veteran"], "4321");
  // The mode is still endless, so this defeat gets as far as the id lookup and fails there.
  store.level_idx = 5;
  signals::emit(SGN_GAME_DEFEAT, &store);
  EXPECT_TRUE(log.has("gps leaderboard id missing for level_idx: 5", "ERROR"));
}

}  // namespace
