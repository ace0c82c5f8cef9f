/*
 * Feeds small wave tables, written as text, to the wave checker and compares the errors and the
 * figures it reports. The helpers build a table from the inside out: a row goes into a record,
 * records into groups, and data() parses the result. Each check also takes the stage rules and a
 * set of template callbacks, so no test needs the game's real templates. Most tests call
 * check_table on one table; the iron pressure test writes a folder, because its bound comes from
 * the campaign table beside it. The last part does the same for endless generators, by editing one
 * sound generator text.
 */
#include "tools/stage/wave_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "lib/zcore/data_reader.h"

namespace {

using zcore::Value;

// The reader takes a whole data file, which returns its table, so the callers pass the bare table
// and "return " is put in front here. EXPECT is used because gtest's ASSERT macros cannot stand in
// a function that returns a value. A text that fails to parse is reported with its source and goes
// on as an empty Value.
Value data(const std::string& text) {
  std::optional<Value> v = zcore::read_data_text("return " + text, "test");
  EXPECT_TRUE(v) << text;
  return v.value_or(Value());
}

// Stage 1 with paths 1 to 3, path 3 closed in campaign up to group 2, at least 2 campaign
// groups; stage 2 with whale paths 6 and 7 in its campaign extra list.
wave_check::Rules rules() {
  // read_rules gives an empty optional when it refuses the text, and the reason in `error`. The
  // fallback to empty rules only keeps the helper returning something; the EXPECT has failed the
  // test by then.
  std::string error;
  auto r = wave_check::read_rules(data(R"({
    enemies = { enemy_a = false, enemy_b = false, enemy_fly = true },
    extra_creeps = { "decal_whale" },
    intervals = { campaign = { 600, 2000 }, heroic = { 600, 2000 }, iron = { 800, 2000 } },
    stages = {
      [1] = { paths = { 1, 2, 3 }, closed = { { path = 3, mode = "campaign", through = 2 } },
              min_groups = { campaign = 2 } },
      [2] = { paths = { 1 }, extra = { paths = { 6, 7 }, modes = { "campaign" } } },
    } })"),
                                  &error);
  EXPECT_TRUE(r) << error;
  return r.value_or(wave_check::Rules{});
}

// enemy_b is not registered yet and is listed as not built yet; the registered enemy_a flies
// although the rules say it walks only when `a_flies`.
wave_check::Templates templates(bool a_flies = false) {
  // strength, bounty and defence stay unset here, and the tests that measure pressure set them on
  // their own copy.
  wave_check::Templates t;
  // Every name but enemy_b counts as registered, even one the rules do not list. A creep such as
  // desert_wolf can therefore only be refused through the rules, not for want of a template.
  t.registered = [](const std::string& n) { return n != "enemy_b"; };
  t.pending = [](const std::string& n) { return n == "enemy_b"; };
  // The flag is captured by value because the lambda lives on in the returned Templates after this
  // call has ended.
  t.flies = [a_flies](const std::string& n) {
    return n == "enemy_fly" || (a_flies && n == "enemy_a");
  };
  return t;
}

// The sound row that most tables are built from: 3 creeps 30 frames apart take 90 frames, then 100
// more pass if another row follows. It has no trailing comma, so a caller joining rows puts its
// own between them.
const char* const ROW =
    "{ creep = 'enemy_a', max = 3, max_same = 0, interval = 30, interval_next = 100, "
    "fixed_sub_path = 0, path = 1 }";

// `head` holds the record's own fields without a closing comma, which lets a test leave out or add
// one, such as delay or some_flying.
std::string record(const std::string& head, const std::string& rows) {
  return "{ " + head + ", spawns = { " + rows + " } }";
}

// An empty `g2` gives a table of one group. The intervals 800 and 1000 lie inside the bounds that
// rules() sets for campaign, heroic and iron alike, so they add no error of their own in any of
// these modes.
std::string table(const std::string& g1, const std::string& g2 = "",
                  const std::string& top = "cash = 300") {
  std::string t = "{ " + top + ", groups = { { interval = 800, waves = { " + g1 + " } }";
  if (!g2.empty()) t += ", { interval = 1000, waves = { " + g2 + " } }";
  return t + " } }";
}

// Two groups, as stage 1 asks of a campaign table, on paths 1 and 2, which are open from the
// start. The std::string around the first ROW is needed, since two char pointers cannot be joined
// with +.
const std::string SANE = table(record("delay = 0, path_index = 1", std::string(ROW) + ", " + ROW),
                               record("delay = 0, path_index = 2", ROW));

TEST(WaveCheck, ReportsWhatASaneTableSends) {
  wave_check::TableReport r =
      wave_check::check_table("level01_waves_campaign", data(SANE), Value(), rules(), templates());
  EXPECT_TRUE(r.errors.empty()) << r.text();
  EXPECT_EQ(r.cash, 300);
  EXPECT_EQ(r.groups, 2);
  EXPECT_EQ(r.records, 2);
  // ROW is used three times over the two groups, with 3 creeps each: 9.
  EXPECT_EQ(r.creeps, (std::map<std::string, int>{{"enemy_a", 9}}));
  // 90 + 100 + 90: the last row's interval_next is never waited.
  ASSERT_EQ(r.record_list.size(), 2u);
  EXPECT_EQ(r.record_list[0].end, 280);
  EXPECT_EQ(r.record_list[1].end, 90);
  EXPECT_EQ(r.group_ends, (std::vector<int>{280, 90}));
  EXPECT_TRUE(r.waiting.empty());
}

struct Fault {
  const char* name;
  std::string table_name;
  std::string table;
  std::string extra;     // "" for none
  const char* says;      // in one of the errors
  bool a_flies = false;  // the registered enemy_a flies
};

// Puts the row under test into group 1 and keeps a sound group 2, so that stage 1's minimum of two
// campaign groups is met and adds no error of its own.
std::string with_row(const std::string& row,
                     const std::string& head = "delay = 0, path_index = 1") {
  return table(record(head, row), record("delay = 0, path_index = 2", ROW));
}

// The cases behind the parameterised test. Each is a table with one thing wrong and a piece of the
// message it must cause. The main tables for stage 2 stay sound, so there the fault lies in the
// extra list, either in what it holds or in the mode it is given for.
const std::vector<Fault>& faults() {
  const std::string whale =
      "{ creep = 'decal_whale', max = 1, max_same = 0, interval = 0, interval_next = 120, "
      "fixed_sub_path = 0, path = 6, path_index = 0, spawn_data = { whale_hide_signal = 'hide_1' } "
      "},"
      "{ creep = 'enemy_a', max = 3, max_same = 0, interval = 30, interval_next = 0, "
      "fixed_sub_path = 0, path = 6, path_index = 0, spawn_data = { water_ignore_pi = 6 } }";
  // A row of no creeps that ends the wave by raising `signal`. The whale row above hides on
  // hide_1, so closing("hide_1") makes a matching wave and closing("hide_2") one whose whale never
  // gets its signal.
  auto closing = [](const char* signal) {
    return std::string(
               ",{ creep = 'enemy_a', max = 0, max_same = 0, interval = 50, interval_next = 0, "
               "fixed_sub_path = 0, path = 6, path_index = 0, on_end_signal = '") +
           signal + "' }";
  };
  // Joins the whale, its creeps and the closing row into one record on path 6, which rules()
  // allows in stage 2's campaign extra list but not in its main table.
  auto whale_wave = [&](const char* signal) {
    return "{ delay = 0, path_index = 6, spawns = { " + whale + closing(signal) + " } }";
  };
  // Both groups use path 1, the one path stage 2 has for its main tables. SANE would not do here,
  // as its second group runs on path 2.
  const std::string stage2 =
      table(record("delay = 0, path_index = 1", ROW), record("delay = 0, path_index = 1", ROW));
  // Built once, on the first call, and returned by reference. The lambdas above capture locals by
  // reference, which holds because they run only while this list is being filled; the Fault
  // entries keep their own strings.
  static const std::vector<Fault> f = {
      {"record without delay", "level01_waves_campaign", with_row(ROW, "path_index = 1"), "",
       "group 1 wave 1: no delay"},
      {"the loader's warning is an error", "level01_waves_campaign",
       with_row(ROW, "path_index = 1"), "", "the loader says: "},
      {"delay in a main table", "level01_waves_campaign",
       with_row(ROW, "delay = 5, path_index = 1"), "",
       "delay is 5, not a whole number from 0 to 0"},
      {"later group without interval", "level01_waves_campaign",
       "{ cash = 1, groups = { { interval = 800, waves = { " +
           record("delay = 0, path_index = 1", ROW) + " } }, { waves = { " +
           record("delay = 0, path_index = 1", ROW) + " } } } }",
       "", "group 2: no interval"},
      {"row without path", "level01_waves_campaign",
       with_row("{ creep = 'enemy_a', max = 3, max_same = 0, interval = 30, interval_next = 0, "
                "fixed_sub_path = 0 }"),
       "", "row 1: no path"},
      {"too many creeps in a row", "level01_waves_campaign",
       with_row("{ creep = 'enemy_a', max = 41, max_same = 0, interval = 30, interval_next = 0, "
                "fixed_sub_path = 0, path = 1 }"),
       "", "max is 41"},
      {"two iron groups", "level01_waves_iron", SANE, "", "an iron table has one group, not 2"},
      {"a flier without the flag", "level01_waves_campaign",
       with_row("{ creep = 'enemy_fly', max = 0, max_same = 0, interval = 30, interval_next = 0, "
                "fixed_sub_path = 0, path = 1 }"),
       "", "a flier comes, but some_flying is not set"},
      {"the flag without a flier", "level01_waves_campaign",
       with_row(ROW, "delay = 0, path_index = 1, some_flying = true"), "",
       "some_flying is set, but no flier comes"},
      {"a creep of no table", "level01_waves_campaign",
       with_row("{ creep = 'desert_wolf', max = 1, max_same = 0, interval = 30, interval_next = 0, "
                "fixed_sub_path = 0, path = 1 }"),
       "", "desert_wolf is no creep a table may send"},
      {"the registered template flies", "level01_waves_campaign", SANE, "",
       "the template enemy_a flies, the rules say it walks", true},
      {"a path the stage lacks", "level01_waves_heroic", with_row(ROW, "delay = 0, path_index = 4"),
       "", "path 4 is not one the stage's tables may use"},
      {"too few groups", "level01_waves_campaign",
       "{ cash = 1, groups = { { interval = 800, waves = { " +
           record("delay = 0, path_index = 1", ROW) + " } } } }",
       "", "1 groups; the stage waits for group 2"},
      {"an extra list naming a missing group", "level02_waves_campaign", stage2,
       "{ [3] = { waves = { " + whale_wave("hide_1") + " } } }",
       "names group 3, which the table lacks"},
      {"one hide signal for two whales", "level02_waves_campaign", stage2,
       "{ { waves = { " + whale_wave("hide_1") + " } }, { waves = { " + whale_wave("hide_1") +
           " } } }",
       "the hide signal hide_1 is another whale's"},
      {"a whale wave that does not raise its signal", "level02_waves_campaign", stage2,
       "{ { waves = { " + whale_wave("hide_2") + " } } }", "raising the whale's hide signal"},
      {"an extra list in a mode without one", "level02_waves_heroic", stage2,
       "{ { waves = { " + whale_wave("hide_1") + " } } }", "no extra list in this mode"},
  };
  return f;
}

class WaveCheckFaults : public ::testing::TestWithParam<Fault> {};

// Looks for the expected words in any of the errors, not for an exact list, since one fault may
// give several. The first two cases rely on this: the same table without a delay must give both
// the checker's own message and the loader's warning.
TEST_P(WaveCheckFaults, AreReported) {
  const Fault& f = GetParam();
  wave_check::TableReport r = wave_check::check_table(f.table_name, data(f.table),
                                                      f.extra.empty() ? Value() : data(f.extra),
                                                      rules(), templates(f.a_flies));
  bool found = false;
  for (const std::string& e : r.errors) found |= e.find(f.says) != std::string::npos;
  EXPECT_TRUE(found) << f.name << "\n" << r.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveCheckFaults, ::testing::ValuesIn(faults()),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           // gtest takes only letters, digits and underscores in a test's name, so
                           // "row without path" becomes row_without_path. Names must also stay
                           // unique after this, so two cases may not differ in punctuation alone.
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             // isalnum is undefined for a negative value, which a plain char may
                             // hold, hence the cast.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

TEST(WaveCheck, KeepsCreepsOffAPathWhileItsStageKeepsItClosed) {
  const std::string on_3 = record("delay = 0, path_index = 3", ROW);
  const std::string on_1 = record("delay = 0, path_index = 1", ROW);
  // A table of three groups with marks where groups 2 and 3 get their records. Group 1 keeps to
  // path 1, so a message about path 3 can only come from the group a test puts it in.
  const std::string three = "{ cash = 1, groups = { { interval = 800, waves = { " + on_1 +
                            " } }, { interval = 800, " +
                            "waves = { %2 } }, { interval = 800, waves = { %3 } } } }";
  auto with = [&](const std::string& g2, const std::string& g3) {
    // Works on a copy, so the marks are still there for the next call. The records put in hold no
    // % sign, so the second search finds the real %3.
    std::string t = three;
    t.replace(t.find("%2"), 2, g2);
    t.replace(t.find("%3"), 2, g3);
    return t;
  };
  // Closed up to group 2 in campaign: group 3 may use it, and heroic any group.
  auto errors = [&](const std::string& t, const char* name) {
    return wave_check::check_table(name, data(t), Value(), rules(), templates()).errors;
  };
  EXPECT_TRUE(errors(with(on_1, on_3), "level01_waves_campaign").empty());
  EXPECT_TRUE(errors(with(on_3, on_1), "level01_waves_heroic").empty());
  const std::vector<std::string> e = errors(with(on_3, on_1), "level01_waves_campaign");
  // Exactly one error shows that only the group on the closed path is named, and that groups 1 and
  // 3 of the same table are left alone.
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0],
            "level01_waves_campaign: group 2 wave 1: the stage keeps path 3 closed up to group 2");
}

TEST(WaveCheck, ListsTheCreepsNotRegisteredYetAsWaiting) {
  // max = 4 with max_same = 2 switches between creep and creep_aux after every two. enemy_b is in
  // the rules but has no template, so the table passes and the name is listed as waiting.
  const std::string t = with_row(
      "{ creep = 'enemy_b', creep_aux = 'enemy_a', max = 4, max_same = 2, interval = 30, "
      "interval_next = 0, fixed_sub_path = 1, path = 2 }");
  wave_check::TableReport r =
      wave_check::check_table("level01_waves_campaign", data(t), Value(), rules(), templates());
  EXPECT_TRUE(r.errors.empty()) << r.text();
  EXPECT_EQ(r.waiting, (std::set<std::string>{"enemy_b"}));
  // The alternation is counted as the spawner plays it: b, b, a, a.
  EXPECT_EQ(r.record_list[0].creeps, (std::map<std::string, int>{{"enemy_a", 2}, {"enemy_b", 2}}));

  // Without a template and not on the list of content not built yet: a lost template.
  wave_check::Templates lost = templates();
  lost.pending = [](const std::string&) { return false; };
  // Same table and rules as before; only the answer of `pending` has changed, and that alone turns
  // the waiting creep into an error.
  r = wave_check::check_table("level01_waves_campaign", data(t), Value(), rules(), lost);
  EXPECT_TRUE(r.waiting.empty());
  ASSERT_EQ(r.errors.size(), 1u) << r.text();
  EXPECT_EQ(r.errors[0],
            "level01_waves_campaign: group 1 wave 1 row 1: enemy_b has no template, and the list "
            "of content not built yet lacks it");
}

TEST(WaveCheck, AWhaleWaveOfTheFixedFormPasses) {
  const std::string stage2 =
      table(record("delay = 0, path_index = 1", ROW), record("delay = 0, path_index = 1", ROW));
  const std::string extra =
      "{ [2] = { waves = { { delay = 960, path_index = 7, spawns = {"
      "{ creep = 'decal_whale', max = 1, max_same = 0, interval = 0, interval_next = 120, "
      "fixed_sub_path = 0, path = 7, path_index = 0, spawn_data = { whale_hide_signal = 'w1' } },"
      "{ creep = 'enemy_greenfin', max = 5, max_same = 0, interval = 30, interval_next = 0, "
      "fixed_sub_path = 0, path = 7, path_index = 0, spawn_data = { water_ignore_pi = 7 } },"
      "{ creep = 'enemy_greenfin', max = 0, max_same = 0, interval = 50, interval_next = 0, "
      "fixed_sub_path = 0, path = 7, path_index = 0, on_end_signal = 'w1' } } } } } }";
  // Works on a copy of the rules with one more walking creep. Without this entry enemy_greenfin
  // would be refused as no creep a table may send, since templates() registers it but the rules
  // would not list it.
  wave_check::Rules r = rules();
  r.enemies["enemy_greenfin"] = false;
  wave_check::TableReport rep =
      wave_check::check_table("level02_waves_campaign", data(stage2), data(extra), r, templates());
  EXPECT_TRUE(rep.errors.empty()) << rep.text();
  // Two records from the main table and one from the extra list, which comes last in record_list.
  EXPECT_EQ(rep.records, 3);
  // 960 + 120 + 150 + 50, after the group's own records.
  ASSERT_EQ(rep.record_list.size(), 3u);
  EXPECT_TRUE(rep.record_list[2].extra);
  // Start at 960; the whale has interval 0 and then waits 120; 5 creeps at 30 take 150; the
  // closing row sends nobody but still lasts its interval of 50. The sum is 1280.
  EXPECT_EQ(rep.record_list[2].end, 1280);
  // The key [2] of the extra list is group 2, index 1 here. The group's own record ends at 90, so
  // the whale wave decides when the group ends.
  EXPECT_EQ(rep.group_ends[1], 1280);
  EXPECT_EQ(rep.waiting, (std::set<std::string>{}));
}

}  // namespace

namespace {

// The groups after those a stage's design gives press at most a bounded step harder per gold:
// here stage 3 gives one campaign group; every creep is 100 strong and pays 10, the table
// starts with 300 gold, so group 2 is sent against 330 gold (3 creeps of group 1 paid) and may
// bring 1.5 times group 1's 1 strength per gold, 495, in all and within 600 frames.
TEST(WaveCheck, HoldsTheAuthoredGroupsToTheGivenGroupsPressurePerGold) {
  std::string error;
  auto r = wave_check::read_rules(data(R"({
    enemies = { enemy_a = false },
    pressure = { window = 600, growth = { campaign = 0.5 } },
    stages = { [3] = { paths = { 1 }, given = { campaign = 1 } } } })"),
                                  &error);
  ASSERT_TRUE(r) << error;
  wave_check::Templates t = templates();
  // The same strength and bounty for every creep keep the sums simple: n creeps are n * 100
  // strength and, once sent, add n * 10 gold for the next group.
  t.strength = [](const std::string&) { return 100.0; };
  t.bounty = [](const std::string&) { return 10; };
  auto row = [](int n, int every) {
    return record("delay = 0, path_index = 1",
                  "{ creep = 'enemy_a', max = " + std::to_string(n) + ", max_same = 0, " +
                      "interval = " + std::to_string(every) +
                      ", interval_next = 0, fixed_sub_path = 0, path = 1 }");
  };
  // Group 1 is always the given one with 3 creeps; only group 2, the authored one, changes from
  // case to case.
  auto check = [&](const std::string& g2, const char* name = "level03_waves_campaign") {
    return wave_check::check_table(name, data(table(row(3, 30), g2)), Value(), *r, t);
  };
  struct Case {
    int n, every;
    std::vector<std::string> errors;
  } cases[] = {
      {3, 30, {}},
      {4, 30, {}},
      {5,
       30,
       {"level03_waves_campaign: group 2: spawns 500 strength within 600 frames against 330 "
        "gold, over 495 (1.50 times the given groups' 1.00 per gold)",
        "level03_waves_campaign: group 2: strength 500 against 330 gold, over 495 (1.50 times "
        "the given groups' 1.00 per gold)"}},
      // spaced wider the peak passes, the strength in all does not
      {5,
       250,
       {"level03_waves_campaign: group 2: strength 500 against 330 gold, over 495 (1.50 times "
        "the given groups' 1.00 per gold)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + "@" + std::to_string(c.every));
    // Compares the whole list, so the order counts too: the message about the window comes before
    // the one about the total. With 5 creeps 250 apart, no 600 frames hold more than 3 of them,
    // 300 strength, so only the total of 500 goes over 495.
    EXPECT_EQ(check(row(c.n, c.every)).errors, c.errors);
  }
  // A mode without given groups is not held to it.
  EXPECT_TRUE(check(row(9, 30), "level03_waves_heroic").errors.empty());
  // The report gives each group's strength, peak and gold.
  const std::string text = check(row(4, 300)).text();
  // 4 creeps 300 frames apart end at 1200, which at 30 frames a second is 40 seconds. The peak of
  // 300 means three creeps fall in one window: the first and the third are exactly 600 frames
  // apart, and both ends count.
  EXPECT_NE(text.find("group 2 ends 1200 (40.00 s); strength 400, peak 300, gold 330"),
            std::string::npos)
      << text;
}

// Gold past what the stage's whole defence costs buys nothing that fights, so a late group is
// measured against no more than that. Here every creep is 100 strong and pays 50, stage 3 gives
// one group of 3 against 300 gold (1 per gold), and group 4 brings 16 creeps at once: against
// the 1150 gold held it stays under 2.5 times that, against a 500-gold defence it does not.
TEST(WaveCheck, CapsTheGoldMeasuredAtTheStagesWholeDefence) {
  std::string error;
  auto r = wave_check::read_rules(data(R"({
    enemies = { enemy_a = false },
    pressure = { window = 600, growth = { campaign = 0.5 } },
    stages = { [3] = { paths = { 1 }, given = { campaign = 1 } } } })"),
                                  &error);
  ASSERT_TRUE(r) << error;
  auto group = [](int n) {
    return "{ interval = 800, waves = { " +
           record("delay = 0, path_index = 1",
                  "{ creep = 'enemy_a', max = " + std::to_string(n) +
                      ", max_same = 0, interval = 30, interval_next = 0, fixed_sub_path = 0, "
                      "path = 1 }") +
           " } }";
  };
  // Gold grows by 50 for each creep already sent: 300, then 450 after 3 creeps, 750 after 6 more
  // and 1150 after 8 more. The bound grows by 0.5 with each group past the given one, so groups 2,
  // 3 and 4 may bring 1.5, 2 and 2.5 times group 1's strength per gold.
  const std::string t = "{ cash = 300, groups = { " + group(3) + ", " + group(6) + ", " + group(8) +
                        ", " + group(16) + " } }";
  struct Case {
    std::optional<int> defence;
    std::vector<int> gold;
    std::vector<std::string> errors;
  } cases[] = {
      {std::nullopt, {300, 450, 750, 1150}, {}},
      {2000, {300, 450, 750, 1150}, {}},
      {500,
       {300, 450, 500, 500},
       {"level03_waves_campaign: group 4: spawns 1600 strength within 600 frames against 500 "
        "gold, over 1250 (2.50 times the given groups' 1.00 per gold)",
        "level03_waves_campaign: group 4: strength 1600 against 500 gold, over 1250 (2.50 times "
        "the given groups' 1.00 per gold)"}},
  };
  // With no defence known, or one of 2000 that the gold never reaches, group 4 may bring 1150 *
  // 2.5 = 2875 and its 1600 pass. Capped at 500 it may bring 1250 and fails. Group 3 still passes
  // under the cap, with 800 against 500 * 2 = 1000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defence.value_or(0));
    wave_check::Templates tp = templates();
    tp.strength = [](const std::string&) { return 100.0; };
    tp.bounty = [](const std::string&) { return 50; };
    // Answers for stage 3 alone, so the cap only works if the checker takes the stage number from
    // the table's name. An empty optional means no cap.
    tp.defence = [&c](int stage) { return stage == 3 ? c.defence : std::nullopt; };
    const wave_check::TableReport rep =
        wave_check::check_table("level03_waves_campaign", data(t), Value(), *r, tp);
    EXPECT_EQ(rep.group_gold, c.gold);
    EXPECT_EQ(rep.errors, c.errors);
    // An empty optional is not equal to 500, so the first two cases require that this sentence is
    // absent.
    EXPECT_EQ(rep.text().find("the stage's whole defence costs 500 gold") != std::string::npos,
              c.defence == 500)
        << rep.text();
  }
}

// Rows past the groups a stage's design gives keep the common shape: a row of several creeps
// spaces them 6 to 256 frames apart, and no row waits more than 800 frames, by a pause row or
// after it; the given groups stand as they are.
TEST(WaveCheck, HoldsTheAuthoredRowsToTheCommonShape) {
  std::string error;
  auto r = wave_check::read_rules(data(R"({
    enemies = { enemy_a = false },
    stages = { [3] = { paths = { 1 }, given = { campaign = 1 } } } })"),
                                  &error);
  ASSERT_TRUE(r) << error;
  auto row = [](int n, int every, int next) {
    return "{ creep = 'enemy_a', max = " + std::to_string(n) +
           ", max_same = 0, interval = " + std::to_string(every) +
           ", interval_next = " + std::to_string(next) + ", fixed_sub_path = 0, path = 1 }";
  };
  // Gives the errors for `rows` placed first in group 2. ROW follows it, so the tested row is not
  // the last one and its interval_next really is waited.
  auto check = [&](const std::string& rows) {
    // Group 1 breaks both limits on purpose, with two creeps 0 frames apart and a wait of 900. It
    // is the given group, so no case may report it.
    const std::string bad = record("delay = 0, path_index = 1", row(2, 0, 900) + ", " + ROW);
    return wave_check::check_table(
               "level03_waves_campaign",
               data(table(bad, record("delay = 0, path_index = 1", rows + ", " + ROW))), Value(),
               *r, templates())
        .errors;
  };
  const std::string at = "level03_waves_campaign: group 2 wave 1 row 1: ";
  struct Case {
    std::string rows;
    std::vector<std::string> errors;
  } cases[] = {
      {row(3, 30, 100), {}},
      {row(1, 0, 0), {}},  // one creep: no spacing
      {row(2, 6, 800), {}},
      {row(2, 256, 0), {}},
      {row(2, 0, 0), {at + "spacing 0, not from 6 to 256 frames"}},
      {row(5, 257, 0), {at + "spacing 257, not from 6 to 256 frames"}},
      {row(0, 800, 0), {}},
      {row(0, 801, 0), {at + "a pause of 801 frames, over 800"}},
      {row(3, 30, 3114), {at + "interval_next 3114, over 800 frames"}},
  };
  // The cases stand on both sides of each limit: 6, 256 and 800 pass, while 0, 257 and 801 do not.
  // A row of no creeps is a pause, so its interval is held to 800 and not to the spacing of 6 to
  // 256.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    EXPECT_EQ(check(c.rows), c.errors);
  }
}

// An iron table's authored rows keep the bound of the stage's campaign groups: per gold, what
// they spawn within 600 frames may reach 1 + growth * k times the highest peak per gold of the
// given groups and rows. Here the campaign's given group spawns 3 creeps of 100 strength against
// 300 gold (1 per gold); iron gives its first record and starts with 1000 gold, so its authored
// record may bring 1.5 times 1000 gold's worth, 1500 strength, within a window.
TEST(WaveCheck, HoldsTheIronAuthoredRowsToTheStagesGivenPressure) {
  std::string error;
  auto r = wave_check::read_rules(data(R"({
    enemies = { enemy_a = false },
    pressure = { window = 600, growth = { campaign = 0.5, iron = 0.5 } },
    stages = { [3] = { paths = { 1, 2 }, modes = { "campaign", "iron" },
                       given = { campaign = 1, iron = { records = 1 } } } } })"),
                                  &error);
  ASSERT_TRUE(r) << error;
  wave_check::Templates t = templates();
  t.strength = [](const std::string&) { return 100.0; };
  // No bounty, so the gold stays at what the table starts with: 1000 for iron and 300 for
  // campaign.
  t.bounty = [](const std::string&) { return 0; };
  auto row = [](int n, int every, int path) {
    return record("delay = 0, path_index = " + std::to_string(path),
                  "{ creep = 'enemy_a', max = " + std::to_string(n) + ", max_same = 0, " +
                      "interval = " + std::to_string(every) +
                      ", interval_next = 0, fixed_sub_path = 0, path = 1 }");
  };
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wave_check_iron_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / (name + ".tbl")) << "return " << text;
  };
  // Stays in the folder for all the runs below, because the bound for iron is taken from this
  // table's given group.
  write("level03_waves_campaign", table(row(3, 30, 1), row(3, 30, 1)));
  // Writes the iron table anew with n creeps in its authored record, checks the whole folder and
  // picks out iron's report. `t` is captured by reference, so a callback set on it later counts in
  // the calls that follow.
  auto iron = [&](int n) {
    write("level03_waves_iron", "{ cash = 1000, groups = { { interval = 800, waves = { " +
                                    row(3, 30, 1) + ", " + row(n, 30, 2) + " } } } }");
    const wave_check::Report rep = wave_check::check_folder(dir.string(), *r, t);
    for (const wave_check::TableReport& tr : rep.tables)
      if (tr.name == "level03_waves_iron") return tr;
    return wave_check::TableReport{};
  };
  // 15 creeps bring exactly 1500, and reaching the bound is allowed.
  EXPECT_TRUE(iron(15).errors.empty());
  // One creep more goes over. The 1600 are the authored record's alone, without the 300 of the
  // given one, and frame 480 is 16 * 30. Iron's own given record makes just 0.3 per gold, so the
  // campaign's 1.00 is the highest and sets the bound.
  const wave_check::TableReport over = iron(16);
  EXPECT_EQ(over.errors,
            std::vector<std::string>{
                "level03_waves_iron: frame 480: the authored rows spawn 1600 strength within 600 "
                "frames against 1000 gold, over 1500 (1.50 times the stage's given 1.00 per "
                "gold)"});
  EXPECT_NE(over.text().find("the authored rows' highest 1.60 per gold (bound 1.50)"),
            std::string::npos)
      << over.text();
  // A stage whose whole defence costs 800 gold: the iron table's 1000 count as 800, so its
  // authored record may bring 1200 strength within a window.
  t.defence = [](int) { return std::optional<int>(800); };
  // 800 * 1.5 = 1200, which 12 creeps just reach. The campaign's 300 gold lies under the cap, so
  // the given 1.00 per gold does not change.
  EXPECT_TRUE(iron(12).errors.empty());
  EXPECT_EQ(iron(13).errors,
            std::vector<std::string>{
                "level03_waves_iron: frame 390: the authored rows spawn 1300 strength within 600 "
                "frames against 800 gold, over 1200 (1.50 times the stage's given 1.00 per "
                "gold)"});
  std::filesystem::remove_all(dir);
}

}  // namespace

// ---- endless generator files --------------------------------------------------------------

namespace {

// Stage 81 with paths 1 and 2 and a generator file only.
wave_check::Rules endless_rules() {
  std::string error;
  auto r = wave_check::read_rules(data(R"({
    enemies = { enemy_a = false, enemy_b = false, enemy_fly = true },
    intervals = { campaign = { 600, 2000 }, heroic = { 600, 2000 }, iron = { 800, 2000 } },
    stages = { [81] = { paths = { 1, 2 }, modes = { "endless" } } } })"),
                                  &error);
  EXPECT_TRUE(r) << error;
  return r.value_or(wave_check::Rules{});
}

// A generator of one step; `change` replaces the text it names.
std::string generator(const std::string& from = "", const std::string& to = "") {
  // The sound generator. Its pathConfig counts paths from 0, so { 0, 1 } means the stage's paths 1
  // and 2, and a 2 there is reported as path 3.
  std::string g = R"({ gold = 520, lifes = 10,
    score = { scorePerWave = 100, scoreNextWaveMultiplier = 1, scoreEnemyMultiplier = 0.05 },
    bossConfig = { powerConfig = { powerProgressionWaveStart = 11 } },
    pathConfig = { { 0, 1 } },
    difficulties = { { max_paths = 2, multiple_paths_chance = 5, multiple_paths_chance_increment = 6,
      bossConfig = { powerChance = 0, powerChanceIncrement = 0, powerCooldownMin = 10,
                     powerCooldownMax = 15, powerMultiChance = 0, powerDistribution = { 0.4, 0.6 } },
      waves = { { next_wave_interval = 900, spawns = { { creep = "enemy_a", creep_aux = "enemy_fly",
        max_same = 2, cant = 5, cant_cicle = 3, cant_increment = 1, interval = 30,
        interval_next = 0, use_fixed_path = 0, path = 0 } } } },
      bossWaves = {} } },
    enemyProgression = { DEFAULT = { health = { factor = 1.05 } }, enemy_a = {} } })";
  if (!from.empty()) {
    // Only the first match is replaced, so `from` must be long enough to be the right one: "path =
    // 0 }" with its brace skips use_fixed_path. A text that is not found fails the test, since the
    // case would otherwise check an unchanged generator.
    const size_t at = g.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) g.replace(at, from.size(), to);
  }
  return g;
}

}  // namespace

TEST(WaveCheck, AnEndlessGeneratorIsCheckedForWhatTheGeneratorNeeds) {
  wave_check::TableReport sane = wave_check::check_table(
      "level81_waves_endless", data(generator()), Value(), endless_rules(), templates());
  EXPECT_TRUE(sane.errors.empty()) << sane.text();
  // A generator has no cash field; its starting gold is reported in that place.
  EXPECT_EQ(sane.cash, 520);
  // enemy_fly appears only as a creep_aux, so this shows that a spawn's second creep is read too.
  // The generator sets no some_flying and still gives no error.
  EXPECT_EQ(sane.creeps["enemy_fly"], 1);
  // One edit for each case, made on a fresh copy of the sound text; an empty `to` takes the field
  // out. Some edits keep the field but break a rule between values: a cooldown minimum of 20 over
  // the maximum of 15, or weights of 0.4 and 0.4 that no longer sum to 1.
  const struct {
    std::string from, to, says;
  } faults[] = {
      {"gold = 520", "gold = 0", "no starting gold"},
      {"scorePerWave = 100, ", "", "score: no scorePerWave"},
      {"{ { 0, 1 } }", "{ { 0, 2 } }", "names path 3, which the stage lacks"},
      {"max_paths = 2", "max_paths = 0", "max_paths"},
      {"powerCooldownMin = 10", "powerCooldownMin = 20", "the cooldown runs backwards"},
      {"{ 0.4, 0.6 }", "{ 0.4, 0.4 }", "the power weights sum to 0.8"},
      {"next_wave_interval = 900, ", "", "no next_wave_interval"},
      {"cant_cicle = 3, cant_increment = 1", "cant_cicle = 3", "no cant_increment"},
      {"path = 0 }", "path = 3 }", "path"},
      {"creep = \"enemy_a\"", "creep = \"enemy_z\"", "enemy_z is no creep a table may send"},
      {"bossWaves = {}", "", "no bossWaves list"},
      {"enemy_a = {}", "enemy_q = {}", "enemyProgression: enemy_q"},
  };
  for (const auto& f : faults) {
    wave_check::TableReport r = wave_check::check_table(
        "level81_waves_endless", data(generator(f.from, f.to)), Value(), endless_rules(),
        templates());
    bool found = false;
    // A part of one message is enough, because an edit may cause further errors besides the one
    // looked for.
    for (const std::string& e : r.errors) found |= e.find(f.says) != std::string::npos;
    EXPECT_TRUE(found) << f.says << "\n" << r.text();
  }
}
