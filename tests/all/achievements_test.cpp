// The achievements module: table rows, counters by period, the check operations and awards.
#include "all/achievements.h"

#include <gtest/gtest.h>

#include "all/components/all.h"
#include "all/store.h"
#include "constants.h"
#include "lib/zcore/data_reader.h"
#include "tests/all/log_capture.h"
#include "tests/all/storage_test_support.h"
#include "tests/support/expected_errors.h"

using signal_lines::said;
using zcore::Value;

namespace {

// Builds a table row in memory, bypassing the reader. A goal of std::nullopt means the row has no
// goal, which is not the same as a goal of 0. A row given no period counts for the lifetime of the
// slot.
AchievementRow row(std::string name, std::optional<double> goal,
                   std::string_view period = P_LIFETIME) {
  AchievementRow r;
  r.name = std::move(name);
  r.goal = goal;
  r.period = std::string(period);
  return r;
}

// The tests lean on these goals and on this order: KILLS must stay third, because one test
// compares its address with rows()[2], and BITS needs 15 so that its four flag bits 1, 2, 4 and 8
// together equal the goal.
std::vector<AchievementRow> small_table() {
  return {
      row("ONCE", std::nullopt),
      row("FIRST", 1),
      row("KILLS", 10000),
      row("BATTLE", 10, P_LEVEL),
      row("WAVE", 2, P_WAVE),
      row("SESSION", 3, P_SESSION),
      row("POWER", 2, P_POWER_1),
      row("BITS", 15),
      row("HIGHEST", 5),
      row("QUICK", 3, P_WAVE),
      row("NOGOAL", std::nullopt, P_LEVEL),
  };
}

// Records every SGN_GOT_ACHIEVEMENT with what the slot file held at that moment.
struct AwardLog {
  // The handler captures this, so the object must stay where it was built for as long as it is
  // registered.
  AwardLog() {
    h = signals::register_handler(SGN_GOT_ACHIEVEMENT, [this](std::string name) {
      names.push_back(name);
      // The award has to be found in the file, since a look at the table in memory could not tell
      // whether the save came before the signal or after it.
      Value on_file = storage.load_slot(std::nullopt, true);  // read back from the file
      saved_before_signal.push_back(on_file.at({"achievements", name}).truthy());
    });
  }
  // Unregisters the handler before the vectors it writes to are destroyed; a later award would
  // otherwise call into a dead object.
  ~AwardLog() { signals::remove(h); }
  signals::Handle h;
  // Runs parallel to saved_before_signal: entry i of both comes from the same signal.
  std::vector<std::string> names;
  std::vector<bool> saved_before_signal;
};

class AchievementsTest : public storage_test::StorageTest {
 protected:
  // The order counts. The table and the store come first, then the slots, and the battle starts
  // last: the per-battle periods have no counters until SGN_GAME_START, so an inc on BATTLE before
  // it would count nothing.
  void SetUp() override {
    StorageTest::SetUp();
    achievements.init(small_table());
    // The achievements object outlives the fixture while this lambda points into it, which is why
    // TearDown clears it.
    achievements.running_store = [this] { return &store; };
    storage.create_slot(1);
    storage.create_slot(2);
    storage.set_active_slot(1);
    signals::emit(SGN_GAME_START, &store);
  }
  void TearDown() override {
    achievements.running_store = nullptr;
    StorageTest::TearDown();
    achievements.init(std::vector<AchievementRow>{});  // the next test finds no table of this one
  }
  // Reads the file again, so a change that is still only in memory does not show up here.
  Value slot_on_file(int idx) { return storage.load_slot(idx, true); }

  Store store;
  // Built with the fixture and not cleared between steps, so a check may match a line from any
  // earlier point of the test unless the test calls clear() first.
  LogCapture logs{{"achievements"}};
};

// ---------------------------------------------------------------------------------------------
// Table rows

TEST(AchievementRows, ReadCheckedAndFilteredByTarget) {
  test_log::FixtureGap gap({"data_reader.ERROR"});
  // Supplies the two period constants that the rows name. The same text is read without them
  // first, and that read has to fail as a whole instead of yielding rows with an empty period.
  zcore::DataEnv env = zcore::DataEnv::with_helpers();
  env.constants.emplace("P_LEVEL", Value(P_LEVEL));
  env.constants.emplace("P_WAVE", Value(P_WAVE));
  const char* text = R"(return {
    { name = "A", icon = 1, goal = 1 },
    { name = "B", icon = 2, period = P_LEVEL },
    { name = "C", icon = 3, exclude_target = "console" },
    { name = "D", icon = 4, target = "console" },
    { name = "E", icon = 5, target = "phone", colour = "red" },
    { name = "bad name", icon = 6 },
    { name = "F", icon = 7.5 },
    { name = "G", icon = 8, goal = "ten" },
    { name = "H", icon = 9, period = "fortnight" },
    { name = "A", icon = 10 },
    "not a row",
    { name = "I", icon = 11, period = P_WAVE },
  })";
  std::optional<Value> data = zcore::read_data_text(text, "test_table");
  ASSERT_FALSE(data);  // P_LEVEL is no constant of the default environment
  data = zcore::read_data_text(text, "test_table", &env);
  ASSERT_TRUE(data);
  LogCapture logs({"achievements"});
  // C stays because it is excluded only from the console, and D goes because it targets the
  // console. E stays although its key "colour" is reported: an unknown key costs a message, not
  // the row. Of the two rows named A the first wins, as its goal of 1 shows below.
  std::vector<AchievementRow> phone = read_achievement_rows(*data, "phone");
  std::vector<std::string> names;
  for (const AchievementRow& r : phone) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "E", "I"}));
  EXPECT_EQ(phone[0].goal, 1);
  EXPECT_EQ(phone[0].period, P_LIFETIME);
  EXPECT_EQ(phone[1].period, P_LEVEL);
  EXPECT_FALSE(phone[1].goal);
  EXPECT_EQ(phone[2].exclude_target, "console");
  // One message for each kind of fault in the table, so that a dropped row always leaves a trace
  // in the log.
  for (const char* what :
       {"has no valid name", "has no whole icon number", "goal that is not a number",
        "unknown period", "is listed twice", "is not a table", "unknown key \"colour\""}) {
    EXPECT_TRUE(logs.has(what)) << what;
  }
  EXPECT_TRUE(logs.has("test_table:")) << "rows are reported with file and line";

  // The same data read for the other target: D comes in, while C (excluded) and E (phone only)
  // drop out.
  std::vector<AchievementRow> console = read_achievement_rows(*data, "console");
  names.clear();
  for (const AchievementRow& r : console) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "D", "I"}));
}

// ---------------------------------------------------------------------------------------------
// Counters by period

TEST_F(AchievementsTest, PeriodsStartEmptyAtTheirEvents) {
  // Every period gets a count above zero first, so that a zero further down proves a reset and not
  // a counter that never moved.
  achievements.inc("KILLS", 3);
  achievements.inc("BATTLE", 3);
  achievements.inc("WAVE", 1);
  achievements.inc("SESSION", 2);
  achievements.inc("POWER", 1);
  signals::emit(SGN_NEXT_WAVE_SENT, nullptr);
  // The next wave empties the wave counters and leaves those of the battle alone.
  EXPECT_EQ(achievements.get_count("WAVE"), 0);
  EXPECT_EQ(achievements.get_count("BATTLE"), 3);
  signals::emit(SGN_GAME_START, &store);  // a restart
  EXPECT_EQ(achievements.get_count("BATTLE"), 0);
  EXPECT_EQ(achievements.get_count("POWER"), 0);
  // Session and lifetime counts outlive a restart of the battle.
  EXPECT_EQ(achievements.get_count("SESSION"), 2);
  EXPECT_EQ(achievements.get_count("KILLS"), 3);

  // Another slot: its own lifetime counters, a new session.
  signals::emit(SGN_GAME_QUIT, &store);
  storage.set_active_slot(2);
  EXPECT_EQ(achievements.get_count("KILLS"), 0);
  EXPECT_EQ(achievements.get_count("SESSION"), 0);
  // The battle periods have no table until the next battle: nothing counts.
  EXPECT_FALSE(achievements.inc("BATTLE", 1));
  // The refused inc also says why in the log, besides returning false.
  EXPECT_TRUE(logs.has("no level counters yet"));
  storage.set_active_slot(1);
  // The 3 was saved to slot 1 by the quit signal, as the counters were dirty then, and it comes
  // back when the slot is active again.
  EXPECT_EQ(achievements.get_count("KILLS"), 3);
}

// The numbers are chosen so that a count surviving the restart would show: 6 before and 4 after
// make 10, the goal of BATTLE, yet no award may come. Six more steps then bring the new count from
// 4 to 10, and the award arrives once.
TEST_F(AchievementsTest, RestartDropsThePerBattleCount) {
  AwardLog awards;
  for (int i = 0; i < 6; ++i) achievements.inc_check("BATTLE");
  signals::emit(SGN_GAME_RESTART, &store);
  signals::emit(SGN_GAME_START, &store);
  for (int i = 0; i < 4; ++i) achievements.inc_check("BATTLE");
  EXPECT_TRUE(awards.names.empty());
  for (int i = 0; i < 6; ++i) achievements.inc_check("BATTLE");
  EXPECT_EQ(awards.names, (std::vector<std::string>{"BATTLE"}));
}

TEST_F(AchievementsTest, LifetimeCountersLiveInTheSlotTables) {
  Value slot = storage.load_slot();
  EXPECT_TRUE(slot["achievement_counters"].is_nil());  // absent in a new slot
  achievements.inc("KILLS", 7);
  signals::emit(SGN_GAME_VICTORY_AFTER, &store);
  // The victory signal is what writes the slot; inc alone only changes memory and marks the data
  // dirty.
  Value on_file = slot_on_file(1);
  EXPECT_EQ(on_file.at({"achievement_counters", "KILLS"}), Value(7));
  EXPECT_TRUE(on_file.at({"achievement_counters", "BATTLE"}).is_nil());  // in memory only

  // The module keeps the very tables of the slot it loaded.
  storage.set_active_slot(1);
  Value loaded = storage.load_slot();
  EXPECT_EQ(achievements.counters[std::string(P_LIFETIME)], loaded["achievement_counters"]);
  EXPECT_EQ(achievements.ach, loaded["achievements"]);
}

// Each signal is sent twice: first with nothing changed, when no save may happen, then after an
// inc, when exactly one must. The save clears the dirty flag, so the next signal in the loop
// starts clean again. KILLS serves here because a lifetime counter needs no running battle, and
// the first signal quits it.
TEST_F(AchievementsTest, SavesOnlyWhenSomethingChanged) {
  storage_test::SignalLog saved;
  for (const signals::Signal<Store*>& s :
       {SGN_GAME_QUIT, SGN_GAME_RESTART, SGN_GAME_VICTORY_AFTER, SGN_GAME_DEFEAT_AFTER}) {
    saved.lines.clear();
    signals::emit(s, &store);
    EXPECT_TRUE(saved.lines.empty()) << s.name;
    achievements.inc("KILLS");
    signals::emit(s, &store);
    EXPECT_EQ(saved.lines, (std::vector<std::string>{said(SGN_SLOT_SAVED, "1 false")})) << s.name;
    EXPECT_FALSE(achievements.dirty);
  }
  EXPECT_TRUE(logs.has("saving achievements data to slot. dirty:false"));
  EXPECT_TRUE(logs.has("saving achievements data to slot. dirty:true"));
}

// ---------------------------------------------------------------------------------------------
// Check operations

TEST_F(AchievementsTest, IncCheckAwardsInTheStepThatCrossesTheGoal) {
  AwardLog awards;
  // A plain inc never looks at the goal. The check then steps from 9800 to 10300, past 10000
  // without landing on it, so a test for equality would miss the award.
  achievements.inc("KILLS", 9800);
  achievements.inc_check("KILLS", 500);
  EXPECT_EQ(awards.names, (std::vector<std::string>{"KILLS"}));
  achievements.inc_check("KILLS", 500);
  EXPECT_EQ(awards.names.size(), 1u);
  // Counting goes on after the award: 9800 + 500 + 500.
  EXPECT_EQ(achievements.get_count("KILLS"), 10800);
  // Exactly reaching the goal awards too.
  achievements.inc_check("FIRST");
  EXPECT_EQ(awards.names.back(), "FIRST");
}

TEST_F(AchievementsTest, CheckOperationsTable) {
  struct Step {
    const char* op;
    const char* id;
    // Every step in the table gives a value, since the loop dereferences it without a check.
    std::optional<double> arg;
    bool award;  // awarded by this step
  };
  // The steps of a case share their counters, so their order matters. Flags are combined bit by
  // bit: 4, 1, 1, 8 and 2 give 4, 5, 5, 13 and 15, and the repeated 1 adds nothing. With 16 set
  // first, 15 makes 31, which never equals the goal. For laps, 13 - 10 = 3 is not under the goal
  // of 3, but 12.999 - 10 is.
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"flag: all four bits in any order",
       {{"flag_check", "BITS", 4, false},
        {"flag_check", "BITS", 1, false},
        {"flag_check", "BITS", 1, false},
        {"flag_check", "BITS", 8, false},
        {"flag_check", "BITS", 2, true}}},
      {"flag: a bit outside the goal never equals it",
       {{"flag_check", "BITS", 16, false}, {"flag_check", "BITS", 15, false}}},
      {"high: reaching the goal", {{"high_check", "HIGHEST", 5, true}}},
      {"high: raised only past the stored maximum",
       {{"high_check", "HIGHEST", 4, false},
        {"high", "HIGHEST", 6, false},
        {"high_check", "HIGHEST", 6, false},
        {"high_check", "HIGHEST", 7, true}}},
      {"lap: exactly the goal is too late",
       {{"lap_start", "QUICK", 10, false}, {"lap_check", "QUICK", 13, false}}},
      {"lap: just under the goal",
       {{"lap_start", "QUICK", 10, false}, {"lap_check", "QUICK", 12.999, true}}},
      {"lap: no start, no award", {{"lap_check", "QUICK", 1, false}}},
      {"ge: goal 1 for a row without one",
       {{"ge_check", "ONCE", 0.5, false}, {"ge_check", "ONCE", 1, true}}},
      {"ge: at the goal", {{"ge_check", "BATTLE", 9, false}, {"ge_check", "BATTLE", 10, true}}},
      {"rows without a goal are never earned by checks",
       {{"inc_check", "NOGOAL", 100, false},
        {"flag_check", "NOGOAL", 1, false},
        {"high_check", "NOGOAL", 9, false},
        {"lap_start", "NOGOAL", 0, false},
        {"lap_check", "NOGOAL", 0, false}}},
      {"session counter", {{"inc_check", "SESSION", 2, false}, {"inc_check", "SESSION", 2, true}}},
      {"power period", {{"inc_check", "POWER", 1, false}, {"inc_check", "POWER", 1, true}}},
  };
  for (const Case& c : cases) {
    // Each case on a fresh slot and battle.
    storage.create_slot(1);
    // Makes the new slot's empty counters and awards current; without it, an award from an earlier
    // case would block the same award in a later one.
    storage.set_active_slot(1);
    signals::emit(SGN_GAME_START, &store);
    AwardLog awards;
    for (const Step& s : c.steps) {
      // Awards are counted before and after each step, so an award that comes one step early or
      // late fails at that very step.
      const size_t before = awards.names.size();
      std::string op = s.op;
      const std::string id = s.id;
      if (op == "flag_check") achievements.flag_check(id, static_cast<long long>(*s.arg));
      if (op == "inc_check") achievements.inc_check(id, *s.arg);
      if (op == "high_check") achievements.high_check(id, s.arg);
      // Unlike high_check, this stores the maximum without awarding. A stored 6 is already past
      // the goal of 5, but the award waits for a check that raises it, here with 7.
      if (op == "high") achievements.high(id, s.arg);
      if (op == "lap_start") achievements.lap_start(id, s.arg);
      if (op == "lap_check") achievements.lap_check(id, s.arg);
      if (op == "ge_check") achievements.ge_check(id, s.arg);
      EXPECT_EQ(awards.names.size() > before, s.award) << c.what << ": " << op << " " << *s.arg;
    }
  }
  // A high_check of 4 after a stored 5 leaves the counter at 5.
  achievements.high("HIGHEST", 5);
  // A value that does not raise the maximum returns false, even if the maximum itself has reached
  // the goal.
  EXPECT_FALSE(achievements.high_check("HIGHEST", 4));
  EXPECT_EQ(achievements.get_count("HIGHEST"), 5);
  // Left by the case that checks a lap without a start; the log still holds it because nothing
  // clears it between cases.
  EXPECT_TRUE(logs.has("no start_ts value for QUICK", "DEBUG"));
}

// Without a time argument both lap calls take tick_ts from the running store: 42.5 - 40 = 2.5,
// under the goal of 3.
TEST_F(AchievementsTest, LapTimesDefaultToTheBattleClock) {
  AwardLog awards;
  store.tick_ts = 40;
  achievements.lap_start("QUICK");
  store.tick_ts = 42.5;
  achievements.lap_check("QUICK");
  EXPECT_EQ(awards.names, (std::vector<std::string>{"QUICK"}));
}

// ---------------------------------------------------------------------------------------------
// Awards

TEST_F(AchievementsTest, AnAwardIsSavedBeforeTheSignal) {
  AwardLog awards;
  storage_test::SignalLog saved;
  // Awards directly, with no counter or goal involved.
  achievements.got("ONCE");
  EXPECT_EQ(awards.names, (std::vector<std::string>{"ONCE"}));
  // A handler of the signal can thus rely on finding the award in the slot file.
  EXPECT_EQ(awards.saved_before_signal, (std::vector<bool>{true}));
  EXPECT_EQ(saved.lines, (std::vector<std::string>{said(SGN_SLOT_SAVED, "1 false")}));
  EXPECT_TRUE(achievements.have("ONCE"));
  EXPECT_TRUE(logs.has("got achievement ONCE", "DEBUG"));

  saved.lines.clear();
  // A repeated award stops early: no second signal and no save, only a debug line.
  achievements.got("ONCE");
  EXPECT_EQ(awards.names.size(), 1u);
  EXPECT_TRUE(saved.lines.empty());
  EXPECT_TRUE(logs.has("already got achievement ONCE", "DEBUG"));

  // Earned once per slot: another slot earns it again.
  storage.set_active_slot(2);
  EXPECT_FALSE(achievements.have("ONCE"));
  achievements.got("ONCE");
  EXPECT_EQ(awards.names.size(), 2u);
  // Earning it in slot 2 leaves the award of slot 1 in its own file.
  EXPECT_TRUE(slot_on_file(1).at({"achievements", "ONCE"}).truthy());
  EXPECT_TRUE(slot_on_file(2).at({"achievements", "ONCE"}).truthy());
}

TEST_F(AchievementsTest, BadCallsAreReportedAndChangeNothing) {
  struct Case {
    std::function<void()> call;
    const char* error;
  } cases[] = {
      {[] { achievements.got("NOPE"); }, "achievement with id NOPE not found"},
      {[] { achievements.inc_check("NOPE"); }, "achievement with id NOPE not found"},
      {[] { achievements.lap_start("NOPE", 1); }, "achievement with id NOPE not found"},
      {[] { achievements.flag_check("BITS", std::nullopt); }, "flag value missing for BITS"},
      {[] { achievements.flag("BITS", std::nullopt); }, "flag value missing for BITS"},
      {[] { achievements.ge_check("ONCE", std::nullopt); }, "value missing for ONCE"},
      {[] { achievements.high("HIGHEST", std::nullopt); }, "value missing for HIGHEST"},
      {[] { achievements.high_check("HIGHEST", std::nullopt); }, "value missing for HIGHEST"},
  };
  for (const Case& c : cases) {
    // Several cases expect the same message, so a line left by an earlier call would hide a
    // missing one.
    logs.clear();
    // Starts from a clean flag, so that finding it still false shows the failed call changed
    // nothing.
    achievements.dirty = false;
    c.call();
    EXPECT_TRUE(logs.has(c.error, "ERROR")) << c.error;
    EXPECT_FALSE(achievements.dirty) << c.error;
  }
  EXPECT_FALSE(achievements.have("NOPE"));
  // Asking for the count of an unknown name gives 0.
  EXPECT_EQ(achievements.get_count("NOPE"), 0);
}

TEST_F(AchievementsTest, RowsByNameAreTheListedRows) {
  AchievementRow* r = achievements.get_data("KILLS");
  ASSERT_TRUE(r);
  // get_data must hand out the row itself and not a copy. The goal lowered to 2 below then takes
  // effect at once; had a copy been changed, the goal would still be 10000 and inc_check with 2
  // would award nothing.
  EXPECT_EQ(r, &achievements.rows()[2]);
  r->goal = 2;
  AwardLog awards;
  achievements.inc_check("KILLS", 2);
  EXPECT_EQ(awards.names, (std::vector<std::string>{"KILLS"}));
}

// ---------------------------------------------------------------------------------------------
// Live modifiers

TEST_F(AchievementsTest, CountActiveModsCountsDistinctLiveTargets) {
  // Puts a modifier entity straight into the store under its id, with no spawning involved. With
  // leaving set it stays in the store but is marked for removal.
  auto mod = [&](int id, const char* tpl, std::optional<int> target, int source,
                 bool leaving = false) {
    auto e = std::make_shared<Entity>();
    e->id = id;
    e->template_name = tpl;
    e->modifier.emplace();
    e->modifier->target_id = target;
    e->modifier->source_id = source;
    e->pending_removal = leaving;
    store.entities[id] = e;
  };
  mod(1, "mod_lava", 100, 7);
  mod(2, "mod_lava", 100, 7);  // same target
  mod(3, "mod_lava", 101, 8);
  mod(4, "mod_lava", 102, 7, true);  // leaving
  mod(5, "mod_other", 103, 7);
  auto plain = std::make_shared<Entity>();
  plain->id = 6;
  plain->template_name = "mod_lava";  // no modifier component
  store.entities[6] = plain;
  // Entities 1 and 2 share target 100 and count once, entity 3 adds target 101. The fourth is
  // leaving, the fifth has another template and the sixth has no modifier, which leaves 2.
  EXPECT_EQ(achievements.count_active_mods("mod_lava"), 2);
  // The filter runs on top of the other rules: source 7 leaves entities 1 and 2, both on target
  // 100, so the result is 1. Entity 4 has that source too but is still left out as leaving.
  EXPECT_EQ(achievements.count_active_mods(
                "mod_lava", [](const Entity& m) { return m.modifier->source_id == 7; }),
            1);
  EXPECT_EQ(achievements.count_active_mods("mod_none"), 0);
  // With no running store to ask, the count is 0 although the entities still exist.
  achievements.running_store = nullptr;
  EXPECT_EQ(achievements.count_active_mods("mod_lava"), 0);
}

}  // namespace
