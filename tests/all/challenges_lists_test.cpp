// The challenge lists of the active slot, the weekly list and completion.
#include <gtest/gtest.h>

#include <map>

#include "all/challenges.h"
#include "all/storage.h"
#include "tests/all/log_capture.h"
#include "tests/all/scoped_time_zone.h"
#include "tests/all/storage_test_support.h"

using zcore::Value;

namespace {

// The two plain codes differ only in characters 3 and 4, the stage number: "03" and "05".
const std::string PLAIN_STAGE_3 = "320311fff0000000f00f0000";
const std::string PLAIN_STAGE_5 = "320511fff0000000f00f0000";

// The clock and the remote configuration are members that the callbacks read at each call, so a
// test can move the time or change a remote value without another init. The time zone is fixed
// because schedule rows start at local noon.
class ChallengeLists : public storage_test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    ChallengeSettings s = ChallengeSettings::defaults();
    s.now = [this] { return now; };
    s.remote_value = [this](std::string_view key) {
      auto it = remote.find(std::string(key));
      return it == remote.end() ? Value() : it->second;
    };
    challenges.init(s);
    storage.create_slot(1);
    storage.set_active_slot(1);
  }
  void TearDown() override {
    // The callbacks hold a pointer to this fixture, while the challenges object is global and
    // outlives it. This init replaces them before the fixture goes away.
    challenges.init();
    StorageTest::TearDown();
  }
  std::vector<std::string> codes(const ChallengeList& l) {
    std::vector<std::string> out;
    for (const ChallengeRow& r : l.rows) out.push_back(r.acid);
    return out;
  }
  // A nil value writes an empty level record, which stands for a stage that is unlocked but not
  // won. A number is written as the stars of that level.
  void set_stars(int level, Value stars) {
    Value slot = storage.load_slot();
    slot["levels"].set(level, stars.is_nil() ? Value::table() : Value::map({{"stars", stars}}));
    storage.save_slot(slot);
  }

  // The half second is there to show that entries store whole seconds.
  double now = 1711623600 + 100.5;
  std::map<std::string, Value> remote;
  LogCapture logs{{"challenges"}};
  ScopedTimeZone tz{"Europe/Berlin"};
};

// Entries are keyed by code, so adding the same code again renews its time instead of making a
// second entry. The clock reads 1711623700.5, ten seconds are added, and 1711623710 is stored.
TEST_F(ChallengeLists, AddKeepsOneEntryWithTheNewerTime) {
  const std::string a = challenges.ofuscate(PLAIN_STAGE_3);
  challenges.add_to_list("created", a);
  now += 10;
  challenges.add_to_list("created", a);
  Value list = storage.load_slot(1, true).at({"challenges_lists", "created"});
  ASSERT_TRUE(list.is_table());
  EXPECT_EQ(list.as_table()->count(), 1u);
  EXPECT_EQ(list.at({a, "ts"}), Value(1711623710));  // whole seconds
  EXPECT_TRUE(storage.load_slot().at({"challenges_lists", "received"}).is_nil());
}

TEST_F(ChallengeLists, UnknownListNamesChangeNothing) {
  storage_test::SignalLog saved;
  // "weekly" can be read with get_from_list but not written, as its rows come from the remote
  // schedule.
  challenges.add_to_list("weekly", "x");
  challenges.remove_from_list("friends", "x");
  EXPECT_TRUE(logs.has("list_name unknown weekly", "ERROR"));
  EXPECT_TRUE(logs.has("list_name unknown friends", "ERROR"));
  EXPECT_TRUE(saved.lines.empty());
  EXPECT_TRUE(storage.load_slot()["challenges_lists"].is_nil());
}

TEST_F(ChallengeLists, RemoveAndReadBack) {
  storage_test::SignalLog saved;
  challenges.remove_from_list("received", "x");  // no list: nothing to save
  EXPECT_TRUE(saved.lines.empty());

  const std::string a = challenges.ofuscate(PLAIN_STAGE_3);
  const std::string b = challenges.ofuscate(PLAIN_STAGE_5);
  challenges.add_to_list("received", a);
  now += 5;
  challenges.add_to_list("received", b);
  now += 5;
  // Adding does not check the code. Text that is no code is still listed, and its row has no data.
  challenges.add_to_list("received", "not a code");

  ChallengeList l = challenges.get_from_list("received", true);
  EXPECT_EQ(codes(l), (std::vector<std::string>{"not a code", b, a}));  // newest first
  EXPECT_FALSE(l.rows[0].data);
  ASSERT_TRUE(l.rows[1].data);
  EXPECT_EQ(l.rows[1].data->level_idx, 5);
  EXPECT_EQ(l.rows[1].data->id, b);
  // With false as the second argument the rows come back undecoded, even for a code that would
  // decode.
  EXPECT_FALSE(challenges.get_from_list("received", false).rows[1].data);
  EXPECT_FALSE(l.countdown_to);

  challenges.remove_from_list("received", b);
  EXPECT_EQ(codes(challenges.get_from_list("received", false)),
            (std::vector<std::string>{"not a code", a}));
  EXPECT_TRUE(challenges.get_from_list("created", false).rows.empty());
  EXPECT_TRUE(challenges.get_from_list("nothing", false).rows.empty());
  // The lists reached the slot file.
  EXPECT_EQ(storage.load_slot(1, true).at({"challenges_lists", "received"}).as_table()->count(),
            2u);
}

TEST_F(ChallengeLists, WeeklyRowsNeedTheStageWon) {
  const std::string a = challenges.ofuscate(PLAIN_STAGE_5);
  const std::string b = PLAIN_STAGE_3;  // plain codes are allowed in the schedule
  // The row began at local noon, 100.5 seconds before the fixture's time, so it is active. It
  // gives no "days" and therefore lasts seven, which is 604800 seconds.
  remote["challenges_schedule"] =
      Value::list({Value::map({{"from", "2024-03-28"}, {"acids", Value::list({a, "Obad", b})}})});
  ChallengeList l = challenges.get_from_list("weekly", true);
  // Neither stage is won yet, so no row is shown. The countdown is still given, because it comes
  // from the schedule and not from the rows that remain.
  EXPECT_TRUE(l.rows.empty());
  EXPECT_EQ(l.countdown_to, 1711623600 + 604800);
  EXPECT_TRUE(logs.has("could not read challenge data for Obad", "ERROR"));

  set_stars(5, Value());  // unlocked, not won
  set_stars(3, 0);
  // A level record without stars and one with 0 stars both keep the row out; one star is enough to
  // show it.
  EXPECT_TRUE(challenges.get_from_list("weekly", false).rows.empty());
  set_stars(5, 2);
  set_stars(3, 1);
  l = challenges.get_from_list("weekly", true);
  std::vector<std::string> expected = {a, b};
  // A scrambled code starts with "O" and a plain one with "3", so the plain code b sorts before a.
  std::sort(expected.begin(), expected.end());  // weekly rows come in code order
  EXPECT_EQ(codes(l), expected);
  for (const ChallengeRow& r : l.rows) EXPECT_TRUE(r.data);

  remote.clear();
  logs.clear();
  l = challenges.get_from_list("weekly", false);
  EXPECT_TRUE(l.rows.empty());
  EXPECT_TRUE(logs.has("challenges_schedule is empty or not a table", "ERROR"));
}

TEST_F(ChallengeLists, Completion) {
  Value slot = storage.load_slot();
  slot.set("challenges_completed",
           Value::map({{"A", Value::map({{"stars", 0}, {"lives", 3}, {"ts", 5}})},
                       {"B", Value::map({{"stars", 2}, {"lives", 7}, {"ts", 9}, {"diff", 1}})}}));
  storage.save_slot(slot);

  // An entry with 0 stars does not count as completed, and its stored lives are not handed out
  // either.
  ChallengeCompletion a = challenges.is_completed("A");
  EXPECT_FALSE(a.completed);
  EXPECT_FALSE(a.stars);
  EXPECT_FALSE(a.lives);
  ChallengeCompletion b = challenges.is_completed("B");
  EXPECT_TRUE(b.completed);
  EXPECT_EQ(b.stars, 2);
  EXPECT_EQ(b.lives, 7);
  EXPECT_FALSE(challenges.is_completed("C").completed);

  // One star against the stored two leaves the old entry as it is; three stars replace it below.
  challenges.set_completed("B", 1);
  EXPECT_TRUE(logs.has("previous challenge has more stars, skipping save", "DEBUG"));
  EXPECT_EQ(challenges.is_completed("B").stars, 2);
  challenges.set_completed("B", 3);
  EXPECT_EQ(challenges.is_completed("B").stars, 3);
  EXPECT_FALSE(challenges.is_completed("B").lives);  // the new entry holds stars and ts only
  challenges.set_completed("C", 1);

  std::vector<ChallengeRow> rows = challenges.list_completed();
  // A is listed although is_completed denies it. B and C carry the fixture's time and A only 5, so
  // A comes last.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].acid, "B");  // same time as C: by code
  EXPECT_EQ(rows[1].acid, "C");
  EXPECT_EQ(rows[2].acid, "A");
  EXPECT_EQ(rows[0].stars, 3);
  EXPECT_EQ(storage.load_slot(1, true).at({"challenges_completed", "C", "stars"}), Value(1));
}

// Stars out of int's range were cast to -2147483648 for the list.
TEST_F(ChallengeLists, StarsBeyondAnIntAreListedWithTheDefaultAndAnError) {
  Value slot = storage.load_slot();
  slot.set("challenges_completed", Value::map({{"A", Value::map({{"stars", 1e300}, {"ts", 5}})},
                                               {"B", Value::map({{"stars", 2}, {"ts", 4}})}}));
  storage.save_slot(slot);
  std::vector<ChallengeRow> rows = challenges.list_completed();
  ASSERT_EQ(rows.size(), 2u);
  // A's time 5 is later than B's 4, so the rejected stars change neither its place nor the reading
  // of B.
  EXPECT_EQ(rows[0].acid, "A");
  EXPECT_EQ(rows[0].stars, 0);
  EXPECT_EQ(rows[1].stars, 2);
  EXPECT_TRUE(logs.has("challenges_completed.A: stars = 1e+300 is not a whole number", "ERROR"));
  EXPECT_EQ(logs.count("is not a whole number"), 1u);
}

}  // namespace
