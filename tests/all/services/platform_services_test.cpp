/*
 * Tests the provider registry and the paying out of rewards. The registry tests put two recording
 * providers behind a lookup function, a table of entries and a fake clock, then check which calls
 * the registry makes, in what state and how often. `init` binds kinds to providers; `update` then
 * reads statuses, sends changes as signals and settles the pending requests by callback, time-out
 * or drop. The edge cases form a table, and each runs on a fixture of its own. The last tests pay
 * rewards into a real slot and read it back from storage.
 */
#include "all/services/platform_services.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "all/pending_content.h"
#include "all/services/platform_services_utils.h"
#include "all/signals.h"
#include "lib/zcore/format.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/all/storage_test_support.h"

namespace {

using platform_services::DropReason;
using platform_services::NO_TIMEOUT;
using platform_services::PendingRequests;
using platform_services::Provider;
using platform_services::Registry;
using platform_services::RequestItem;
using zcore::Value;

// A provider that records every call into the shared event list.
class Recording : public Provider {
 public:
  // The list belongs to the fixture and both providers write into it; the tag in front tells their
  // calls apart.
  Recording(std::string tag, std::vector<std::string>* events) : tag_(std::move(tag)), ev_(events) {
    has_status = true;
  }
  // The call is noted before it can fail, so `count` gives the attempts and not the successes. A
  // failed start leaves `inited` and the names as they were.
  bool init(const std::string& kind, const Value&) override {
    ev_->push_back(tag_ + " init " + kind);
    if (fail_inits > 0) {
      --fail_inits;
      return false;
    }
    inited = true;
    add_name(kind);
    return true;
  }
  void shutdown(const std::string& kind) override {
    ev_->push_back(tag_ + " shutdown");
    inited = false;
  }
  void update(double) override { ev_->push_back(tag_ + " update"); }
  Value get_status() override {
    ev_->push_back(tag_ + " status");
    return status;
  }
  void late_update(double) override { ev_->push_back(tag_ + " late"); }
  PendingRequests* get_pending_requests() override { return &prq; }
  // A request the test has said nothing about answers 1, still pending, so it stays in the list
  // until a test gives it a status.
  int get_request_status(int rid) override {
    auto it = request_status.find(rid);
    return it == request_status.end() ? 1 : it->second;
  }
  // The provider itself takes the request out of the list; this is the path a timed-out request
  // goes.
  void cancel_request(int rid) override {
    ev_->push_back(tag_ + " cancel " + std::to_string(rid));
    prq.remove(rid);
  }
  // Compares whole entries, so "init http" does not also count the start of another kind.
  int count(const std::string& what) const {
    int n = 0;
    for (const std::string& e : *ev_) n += e == tag_ + " " + what;
    return n;
  }

  int fail_inits = 0;
  Value status;
  std::map<int, int> request_status;
  PendingRequests prq;

 private:
  std::string tag_;
  std::vector<std::string>* ev_;
};

// A registry over recording providers, a registry table of our own and a fake clock.
struct Fixture {
  // `http` serves one kind and is essential; `gps` serves three kinds with one object, which is
  // what the shared intervals and the single shutdown are tested on.
  Fixture() {
    platform_services::set_monotonic_clock([this] { return now; });
    http.update_interval = 1;
    gps.update_interval = 3;
    gps.can_be_paused = true;
    entries = Value::map({
        {"http", entry("http", "platform_services_http", true)},
        {"achievements", entry("gps", "platform_services_gps")},
        {"cloudsave", entry("gps", "platform_services_gps")},
        {"leaderboards", entry("gps", "platform_services_gps")},
    });
    status_handle = signals::register_handler(
        SGN_PS_STATUS_CHANGED, [this](const std::string& kind, const Value& status) {
          signals_seen.push_back(kind + "=" + status.describe());
        });
  }
  // The clock and the handler both capture this fixture and would otherwise be called after it is
  // gone.
  ~Fixture() {
    signals::remove(status_handle);
    platform_services::set_monotonic_clock(nullptr);
  }
  static Value entry(const char* name, const char* src, bool essential = false) {
    return Value::map({{"enabled", true}, {"essential", essential}, {"name", name}, {"src", src}});
  }
  // Hands out pointers to the fixture's own members; the registry does not own them. Null stands
  // for a source nobody knows.
  Provider* lookup(const std::string& src) {
    if (src == "platform_services_http") return &http;
    if (src == "platform_services_gps") return &gps;
    return nullptr;
  }
  // Runs `seconds` of frames of `dt`, the clock following.
  void run(double seconds, double dt) {
    // Rounds, because a quotient such as 1.5 / 0.1 can come out just below the whole number and a
    // plain cast would lose a frame.
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) {
      now += dt;
      reg.update(dt);
    }
  }

  // The order of the members matters. The providers take the address of `events`, so it is built
  // before them and destroyed after them, and the registry goes before the providers it points to.
  std::vector<std::string> events;
  Recording http{"http", &events};
  Recording gps{"gps", &events};
  Value entries;
  double now = 100;
  Registry reg{[this](const std::string& src) { return lookup(src); }, [this] { return entries; }};
  // Captures down to a very low level, because one case looks for a DEBUG line.
  LogCapture log{platform_services::logger(), zcore::log::PARANOID_LEVEL};
  std::vector<std::string> signals_seen;
  signals::Handle status_handle;
};

struct Case {
  const char* name;
  std::function<void(Fixture&)> run;
};

// Built once and shared by all runs, so a case may keep no state outside the fixture it is given.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"the essential pass starts the http service alone; the full pass keeps its clock",
       [](Fixture& f) {
         f.reg.init(true);
         EXPECT_NE(f.reg.service("http"), nullptr);
         EXPECT_EQ(f.reg.service("achievements"), nullptr);
         EXPECT_EQ(f.gps.count("init achievements"), 0);
         // Three frames of 0.5 s bring the provider's clock to 1.5. The full pass after it starts
         // `http` a second time but must not set that clock back.
         f.run(1.5, 0.5);
         const double ts = f.http.ts;
         const std::optional<double> last = f.http.last_ts;
         EXPECT_DOUBLE_EQ(ts, 1.5);
         f.reg.init(false);
         EXPECT_DOUBLE_EQ(f.http.ts, ts);
         EXPECT_EQ(f.http.last_ts, last);
         EXPECT_EQ(f.http.count("init http"), 2);  // idempotent second start
         // Besides its three kinds the provider is also found under its own name, which makes four
         // keys for one object. `names` holds only the kinds.
         for (const char* k : {"achievements", "cloudsave", "leaderboards", "gps"}) {
           EXPECT_EQ(f.reg.service(k), &f.gps) << k;
         }
         EXPECT_EQ(f.gps.name, "gps");
         EXPECT_DOUBLE_EQ(f.gps.ts, 0);
         EXPECT_EQ(f.gps.names,
                   (std::vector<std::string>{"achievements", "cloudsave", "leaderboards"}));
       }},
      {"disabled, src-less and unknown entries are skipped with their lines",
       [](Fixture& f) {
         // Three ways to be left out: switched off, no source, and a source the lookup does not
         // know. Only the last two are errors, and the good entries start all the same.
         f.entries.set("analytics",
                       Value::map({{"enabled", false}, {"src", "platform_services_x"}}));
         f.entries.set("cmp", Value::map({{"enabled", true}, {"name", "gump"}}));
         f.entries.set("ads", Fixture::entry("ads", "platform_services_nothing"));
         f.reg.init(false);
         EXPECT_TRUE(f.log.has("Service analytics disabled", "DEBUG"));
         EXPECT_TRUE(f.log.has("Service cmp has no src param", "ERROR"));
         EXPECT_TRUE(
             f.log.has("Error requiring service ads src platform_services_nothing", "ERROR"));
         EXPECT_EQ(f.reg.service("analytics"), nullptr);
         EXPECT_EQ(f.reg.service("cmp"), nullptr);
         EXPECT_NE(f.reg.service("http"), nullptr);
         EXPECT_NE(f.reg.service("leaderboards"), nullptr);
       }},
      {"a provider not built yet is one warning over every pass",
       [](Fixture& f) {
         // A pending list of the test's own, whatever the build has built.
         const auto pending = std::filesystem::temp_directory_path() /
                              ("vh_pending_services_" + std::to_string(getpid()) + ".tbl");
         std::ofstream(pending) << "return {service = {\"platform_services_later\"}}\n";
         pending_content::set_file(pending.string());
         f.entries.set("news", Fixture::entry("news_qn", "platform_services_later"));
         // Three passes meet the same entry, but the warning comes once. Being on the pending list
         // is also what turns the error for an unknown source into a warning.
         f.reg.init(true);
         f.reg.init(false);
         f.reg.init(false);
         pending_content::set_file("");
         std::filesystem::remove(pending);
         EXPECT_EQ(f.log.count("service news (src=platform_services_later) is not built yet",
                               "WARNING"),
                   1u);
         EXPECT_EQ(f.log.count("ERROR"), 0u);
       }},
      {"without a registry nothing starts",
       [](Fixture& f) {
         f.entries = Value();
         f.reg.init(false);
         EXPECT_TRUE(f.log.has("Platform services not defined. Skipping init"));
         EXPECT_TRUE(f.reg.services().empty());
       }},
      {"a failed start is tried again by the next pass",
       [](Fixture& f) {
         f.gps.fail_inits = 3;  // one failure per kind of the first pass
         f.reg.init(false);
         EXPECT_EQ(f.reg.service("cloudsave"), nullptr);
         // The first pass used up the three failures, so this one succeeds. A failed kind is not
         // remembered as failed.
         f.reg.init(false);
         EXPECT_EQ(f.reg.service("cloudsave"), &f.gps);
         EXPECT_EQ(f.reg.service("gps"), &f.gps);
       }},
      {"the first full update signals every kind once, nil too; later only changes",
       [](Fixture& f) {
         // Keeps `http` out of the signals, so the lists below hold the three kinds of `gps`
         // alone.
         f.http.has_status = false;
         f.reg.init(false);
         // With no earlier update on record the first one is full whatever its length, so even
         // 0.01 s sends the signals.
         f.reg.update(0.01);
         EXPECT_EQ(f.signals_seen, (std::vector<std::string>{"achievements=nil", "cloudsave=nil",
                                                             "leaderboards=nil"}));
         f.signals_seen.clear();
         f.run(6, 0.25);
         EXPECT_TRUE(f.signals_seen.empty());
         f.gps.status = true;
         // One second is enough although the interval is 3 s: under four keys the provider gets a
         // full update about every 0.75 s.
         f.run(1, 0.25);
         EXPECT_EQ(f.signals_seen, (std::vector<std::string>{"achievements=true", "cloudsave=true",
                                                             "leaderboards=true"}));
       }},
      {"a cleared last_ts forces a full update and a status signal",
       [](Fixture& f) {
         f.http.has_status = false;
         f.reg.init(false);
         f.reg.update(0.01);
         f.signals_seen.clear();
         const int before = f.gps.count("status");
         // Far too short for the interval, so the status is not read again. This is the comparison
         // for the same step after the reset.
         f.reg.update(0.01);
         EXPECT_EQ(f.gps.count("status"), before);
         f.gps.last_ts.reset();
         f.reg.update(0.01);
         EXPECT_EQ(f.gps.count("status"), before + 1);
         // The status is still nil. The three signals come from the cleared `last_ts` and not from
         // a change.
         EXPECT_EQ(f.signals_seen.size(), 3u);
       }},
      {"a request at its time-out stays; one past is cancelled with its drop hook",
       [](Fixture& f) {
         f.reg.init(false);
         // Without an interval each update is a full one, so the requests are looked at on every
         // call and only the clock decides.
         f.http.update_interval.reset();
         bool called = false;
         RequestItem& it = f.http.prq.add(
             7, "sync", [&](int, RequestItem&) { called = true; }, 10.0);
         std::vector<std::string> drops;
         it.on_drop = [&](DropReason why, RequestItem& item) {
           drops.push_back(std::to_string(item.id) +
                           (why == DropReason::timed_out ? " timed out" : " gone"));
         };
         f.http.prq.add(8, "silent", nullptr, 10.0);
         // Exactly 10 s have passed and the limit is 10, so the request stays. Half a second
         // later, at 10.5, it is past the limit and goes.
         f.now += 10;
         f.reg.update(0.01);
         EXPECT_TRUE(f.http.prq.contains(7));
         f.now += 0.5;
         f.reg.update(0.01);
         EXPECT_FALSE(f.http.prq.contains(7));
         EXPECT_FALSE(f.http.prq.contains(8));
         // A time-out is told through the drop hook only; the callback is kept for requests that
         // got a status.
         EXPECT_FALSE(called);
         EXPECT_EQ(drops, (std::vector<std::string>{"7 timed out"}));
         // Its drop hook handles it as an outcome: a warning; the one without a hook: an error.
         EXPECT_TRUE(f.log.has("request (7)sync timed out (10)", "WARNING"));
         EXPECT_FALSE(f.log.has("request (7)sync timed out (10)", "ERROR"));
         EXPECT_TRUE(f.log.has("request (8)silent timed out (10)", "ERROR"));
         EXPECT_EQ(f.http.count("cancel 7"), 1);
       }},
      {"the default time-out is 60 s; -1 never times out",
       [](Fixture& f) {
         f.reg.init(false);
         f.http.update_interval.reset();
         f.http.prq.add(1, "default");
         f.http.prq.add(2, "forever", nullptr, NO_TIMEOUT);
         // The same edge for the default limit: at exactly 60 s the request is still there.
         f.now += 60;
         f.reg.update(0.01);
         EXPECT_TRUE(f.http.prq.contains(1));
         f.now += 1e6;
         f.reg.update(0.01);
         EXPECT_FALSE(f.http.prq.contains(1));
         EXPECT_TRUE(f.http.prq.contains(2));
       }},
      {"status -1 drops a request without its callback",
       [](Fixture& f) {
         f.reg.init(false);
         f.http.update_interval.reset();
         int calls = 0;
         // Starts with the other reason, so the check below only passes if the hook was really
         // called.
         DropReason why = DropReason::timed_out;
         f.http.prq.add(3, "gone", [&](int, RequestItem&) { ++calls; }).on_drop =
             [&](DropReason w, RequestItem&) { why = w; };
         f.http.request_status[3] = -1;
         f.reg.update(0.01);
         EXPECT_EQ(calls, 0);
         EXPECT_EQ(why, DropReason::no_such_request);
         EXPECT_FALSE(f.http.prq.contains(3));
       }},
      {"inside its callback a request is still queued; one it adds waits a pass",
       [](Fixture& f) {
         f.reg.init(false);
         f.http.update_interval.reset();
         std::vector<std::string> seen;
         // Neither 1 for pending nor -1 for unknown, so it counts as finished and reaches the
         // callback as it is, here as 22.
         f.http.request_status[4] = 22;
         f.http.request_status[5] = 0;
         f.http.prq.add(4, "purchase", [&](int status, RequestItem& item) {
           seen.push_back(zcore::format_values("cb %s %s contains=%s",
                                               {item.id, status, f.http.prq.contains(4)}));
           // Request 5 already has a final status when it is added, yet it is only called on the
           // next update. The running pass does not reach what its own callbacks add.
           f.http.prq.add(5, "consume", [&](int s, RequestItem&) {
             seen.push_back(zcore::format_values("cb 5 %s", {s}));
           });
         });
         f.reg.update(0.01);
         EXPECT_EQ(seen, (std::vector<std::string>{"cb 4 22 contains=true"}));
         EXPECT_FALSE(f.http.prq.contains(4));
         EXPECT_TRUE(f.http.prq.contains(5));
         f.reg.update(0.01);
         EXPECT_EQ(seen.back(), "cb 5 0");
         EXPECT_TRUE(f.http.prq.empty());
       }},
      {"a callback that removes its own request still reads it",
       [](Fixture& f) {
         f.reg.init(false);
         f.http.update_interval.reset();
         f.http.request_status[6] = 0;
         std::string kind_after;
         RequestItem& it = f.http.prq.add(6, "restore", [&](int, RequestItem& item) {
           // The item has to outlive its place in the list: the callback goes on to read its kind
           // and fields after the removal.
           f.http.prq.remove(6);
           kind_after = item.kind + " " + item.fields["slot"].describe();
         });
         // `add` returns the stored item, so a field set afterwards is still seen by the callback.
         it.fields.set("slot", 2);
         f.reg.update(0.01);
         EXPECT_EQ(kind_after, "restore 2");
         EXPECT_TRUE(f.http.prq.empty());
       }},
      {"a battle's pause leaves every provider running; the provider's own pause holds its "
       "updates but not its requests",
       [](Fixture& f) {
         f.reg.init(false);
         // This is the registry's flag and not the provider's; the late updates go on under it.
         f.reg.paused = true;
         f.gps.has_late_update = true;
         f.run(3.5, 0.25);
         EXPECT_GT(f.gps.count("late"), 0);
         f.gps.paused = true;
         // Makes the next update a full one, so the request below is looked at right away.
         f.gps.update_interval.reset();
         f.gps.request_status[9] = 0;
         int calls = 0;
         f.gps.prq.add(9, "sync", [&](int, RequestItem&) { ++calls; });
         const int late = f.gps.count("late");
         f.reg.update(0.01);
         // The provider's own pause stops its late update, while the finished request still gets
         // its callback in the same call.
         EXPECT_EQ(f.gps.count("late"), late);
         EXPECT_EQ(calls, 1);
       }},
      {"an own update without the default update skips the rest",
       [](Fixture& f) {
         f.reg.init(false);
         f.http.has_update = true;
         // With `has_update` alone, the provider's update takes the place of the default one. The
         // status is not read, although a first update would otherwise be full.
         f.reg.update(0.01);
         EXPECT_EQ(f.http.count("update"), 1);
         EXPECT_EQ(f.http.count("status"), 0);
         f.http.call_default_update = true;
         f.reg.update(0.01);
         EXPECT_EQ(f.http.count("status"), 1);
       }},
      {"shutdown stops each provider once; the update skips them afterwards",
       [](Fixture& f) {
         f.reg.init(false);
         f.reg.shutdown();
         // Four keys lead to this provider, but it is shut down once and not once per key.
         EXPECT_EQ(f.gps.count("shutdown"), 1);
         EXPECT_EQ(f.http.count("shutdown"), 1);
         // This would force a full update on a running provider, so a status count of 0 shows that
         // stopped ones are passed over. The lookup still finds them.
         f.gps.last_ts.reset();
         f.reg.update(0.01);
         EXPECT_EQ(f.gps.count("status"), 0);
         EXPECT_NE(f.reg.service("gps"), nullptr);
       }},
  };
  return table;
}

TEST(PlatformServicesRegistry, EdgeCases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so clocks, events and counters start from the same values.
    Fixture f;
    c.run(f);
  }
}

// Under four keys at an interval of 3 s, a full update comes about every 0.75 s, at either
// frame length.
TEST(PlatformServicesRegistry, FourKeysShareTheInterval) {
  // Both frame lengths have to give the same spacing: 3 s shared by four keys is 3 / 4 = 0.75 s.
  for (double dt : {1.0 / 30, 1.0 / 60}) {
    SCOPED_TRACE(dt);
    Fixture f;
    f.reg.init(false);
    std::vector<double> at;
    f.gps.update_interval = 3;
    const int frames = static_cast<int>(std::lround(30 / dt));
    int statuses = 0;
    for (int i = 0; i < frames; ++i) {
      f.now += dt;
      f.reg.update(dt);
      // The status is read once per full update, so a rise in its count marks the frame in which
      // one took place.
      const int n = f.gps.count("status");
      if (n != statuses) at.push_back(i * dt);
      statuses = n;
    }
    // 30 s at 0.75 s apart give about 40 updates. The check also keeps the loop below from passing
    // on an empty list.
    ASSERT_GT(at.size(), 30u);
    // A full update can only fall on a frame, so the spacing may be off by one frame; the tiny
    // extra covers rounding.
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 0.75, dt + 1e-9);
  }
}

class DeliverRewards : public storage_test::StorageTest {};

TEST_F(DeliverRewards, AddsToTheActiveSlotAndSavesWithSync) {
  Value slot = storage.create_slot(1);
  storage.set_active_slot(1);
  // The starting point for the table below: 5 gems and one bomb, with no crowns and no freezes
  // set.
  slot.set("gems", 5);
  slot["bag"].set("atomic_bomb", 1);
  ASSERT_TRUE(storage.save_slot(slot, 1));
  std::vector<std::string> saved;
  signals::Handle h = signals::register_handler(SGN_SLOT_SAVED, [&](int idx, bool sync) {
    saved.push_back(zcore::format_values("%s %s", {idx, sync}));
  });
  // The rewards to pay out and the totals expected in the slot after them, not the amounts added.
  struct Row {
    Value rewards;
    double gems, crowns, bombs, freezes;
  };
  // The rows build on each other in one slot. Two bombs on top of the first make 3, then 10 gems
  // on top of 5 make 15. Zero and negative amounts change nothing, so the last two rows repeat the
  // totals.
  const std::vector<Row> rows = {
      {Value::map({{"items", Value::list({"atomic_bomb", "atomic_bomb", "atomic_freeze"})}}), 5, 0,
       3, 1},
      {Value::map({{"gems", 10}, {"crowns", 2}}), 15, 2, 3, 1},
      {Value::map({{"gems", 0}, {"crowns", -4}}), 15, 2, 3, 1},
      {Value::map({{"gems", -3}}), 15, 2, 3, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rewards.describe());
    platform_services::deliver_rewards(r.rewards);
    // Read from storage again, so the check covers what was saved and not a value still in memory.
    Value now = storage.load_slot(1, true);
    EXPECT_EQ(now["gems"].number_or(0), r.gems);
    EXPECT_EQ(now["crowns"].number_or(0), r.crowns);
    EXPECT_EQ(now["bag"]["atomic_bomb"].number_or(0), r.bombs);
    EXPECT_EQ(now["bag"]["atomic_freeze"].number_or(0), r.freezes);
  }
  // One save for each row, including the two that added nothing.
  ASSERT_EQ(saved.size(), rows.size());
  EXPECT_EQ(saved.front(), "1 true");
  signals::remove(h);
}

TEST_F(DeliverRewards, WithoutASlotWritesNothing) {
  LogCapture log(platform_services::logger());
  // Without an active slot there is nowhere to pay into. The list of files is compared before and
  // after to show that no slot was created on the way.
  storage.active_slot_idx.reset();
  const std::vector<std::string> before = files();
  platform_services::deliver_rewards(Value::map({{"gems", 10}}));
  EXPECT_TRUE(log.has("error giving ad reward. slot could not be loaded", "ERROR"));
  EXPECT_EQ(files(), before);
  // Empty rewards are skipped with a line of their own and do not count as a failed payment.
  platform_services::deliver_rewards(Value());
  EXPECT_TRUE(log.has("rewards empty. skipping"));
}

}  // namespace
