/*
 * Checks challenge codes on their way from text to battle restrictions and back. A code is a
 * version digit followed by hex fields at fixed positions, with an optional rewards group after
 * "R"; its share form is an "O" followed by the RC4 output in hex. The tests validate and parse
 * codes into records, serialize them again, decode them for the battle, and then cover share links
 * and the weekly schedule. The fixtures work on one global `challenges` object, so they init it
 * before and after each test, and they read its messages through a log capture.
 */
#include "all/challenges.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/hex.h"
#include "platform/rc4.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/all/scoped_time_zone.h"
#include "tests/support/expected_errors.h"

namespace {

using Strings = std::vector<std::string>;

const std::string DEFAULT_PLAIN = "320211fff0000000f00f0000";
// The rewards group adds eight characters: "R", three hex digits of gems and four one-digit
// counts, the last of them coins. Here "00a" is 10 gems.
const std::string DEFAULT_PLAIN_R = "320211fff0000000f00f0000R00a1100";

// The game's tower lines, as the game module answers them.
const std::vector<TowerLine> TOWER_LINES = {
    {"tower_build_archer", "tower_archer_2", "tower_archer_3", "tower_totem", "tower_crossbow"},
    {"tower_build_barrack", "tower_barrack_2", "tower_barrack_3", "tower_assassin",
     "tower_templar"},
    {"tower_build_engineer", "tower_engineer_2", "tower_engineer_3", "tower_dwaarp", "tower_mech"},
    {"tower_build_mage", "tower_mage_2", "tower_mage_3", "tower_archmage", "tower_necromancer"},
};

class ChallengesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.lines = TOWER_LINES;
    challenges.init();
  }
  void TearDown() override { challenges.init(); }

  // The plain default code with some characters replaced (1-based positions).
  static std::string code_with(std::map<int, std::string> at, std::string base = DEFAULT_PLAIN) {
    // Overwrites as many characters as the text has, so the length stays the same while the text
    // ends inside the base. {10, "7"} with {11, "fff0"} sets the five tower digits 10 to 14.
    for (const auto& [pos, text] : at)
      base.replace(static_cast<size_t>(pos - 1), text.size(), text);
    return base;
  }
  LevelChallenge game(const std::string& code) {
    std::optional<LevelChallenge> g = challenges.decode_acid_for_game(code);
    EXPECT_TRUE(g) << code;
    // A code that fails to decode is reported above and gives an empty record, so the test goes on
    // without reading an empty optional.
    return g.value_or(LevelChallenge{});
  }

  game_module_test::FakeGame game_;
  // Declared after the fake it refers to, so it is destroyed first.
  game_module_test::InstalledGame installed_{game_};
  LogCapture logs{{"challenges"}};
};

// ---------------------------------------------------------------------------------------------
// Format, default record, validation

TEST_F(ChallengesTest, FormatLengthsOfTheThreeVersions) {
  struct Case {
    int version;
    int plain, with_rewards;
  } cases[] = {{1, 21, 29}, {2, 22, 30}, {3, 24, 32}};
  // The rewards group adds eight characters in each version. Version 2 is one character longer
  // than version 1, for the upgrade level, and version 3 two longer again, for the two hero
  // levels.
  for (const Case& c : cases) {
    EXPECT_EQ(Challenges::get_format_length(c.version, false), c.plain) << c.version;
    EXPECT_EQ(Challenges::get_format_length(c.version, true), c.with_rewards) << c.version;
  }
  EXPECT_EQ(Challenges::get_format_length(4, false), 0);
}

TEST_F(ChallengesTest, DefaultRecordSerializes) {
  // Kept in variables because serialize fills unset fields in the record it is given.
  AcidData plain = Challenges::get_default_data(false);
  AcidData rewarded = Challenges::get_default_data(true);
  EXPECT_EQ(challenges.serialize(plain), DEFAULT_PLAIN);
  EXPECT_EQ(challenges.serialize(rewarded), DEFAULT_PLAIN_R);
  EXPECT_EQ(challenges.get_default_acid(false), challenges.ofuscate(DEFAULT_PLAIN));
  // serialize checks its own result and logs this message when the code it wrote is not valid.
  EXPECT_FALSE(logs.has("did not validate"));
}

TEST_F(ChallengesTest, DefaultCodeLocksEverything) {
  LevelChallenge g = game(challenges.get_default_acid(false));
  // The zeros lock: hero "00", each tower line, the powers and the items. The digits "f" and "ff"
  // set no limit, which is why the tower count and upgrade level are unset. Four lines with three
  // locked towers each give the twelve names.
  const ChallengeRestrictions& r = g.restrictions;
  EXPECT_EQ(g.level_idx, 2);
  EXPECT_EQ(g.game_mode, 1);
  EXPECT_EQ(g.difficulty, 1);
  EXPECT_TRUE(r.locked_hero);
  EXPECT_FALSE(r.forced_hero);
  EXPECT_FALSE(r.forced_hero_level);
  EXPECT_EQ(r.locked_towers,
            (Strings{"tower_build_archer", "tower_totem", "tower_crossbow", "tower_build_barrack",
                     "tower_assassin", "tower_templar", "tower_build_engineer", "tower_dwaarp",
                     "tower_mech", "tower_build_mage", "tower_archmage", "tower_necromancer"}));
  EXPECT_EQ(r.locked_powers, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(r.locked_items,
            (Strings{"coins", "hearts", "freeze", "dynamite", "atomic_freeze", "atomic_bomb"}));
  EXPECT_FALSE(r.tower_count);
  EXPECT_FALSE(r.upgrade_level);
  EXPECT_FALSE(g.rewards);
}

// The wanted length follows from the version digit and from whether an "R" occurs. A version 3
// code of 24 characters with an "R" inside a field is therefore measured against 32 and refused. A
// code starting with "O" is unscrambled first, and its content must pass the same checks.
TEST_F(ChallengesTest, ValidateChecksVersionLengthAndDigits) {
  struct Case {
    std::string code;
    bool valid;
    const char* why;
  } cases[] = {
      {DEFAULT_PLAIN, true, "version 3"},
      {DEFAULT_PLAIN_R, true, "version 3 with rewards"},
      {"120211ff300000000000000", false, "version 1 length is 21"},
      {"120211ff3000000000000", true, "version 1"},
      {"2202111ff30000000000000", false, "version 2 one too long"},
      {"2202111ff3000000000000", true, "version 2"},
      {DEFAULT_PLAIN + "0", false, "one too long"},
      {DEFAULT_PLAIN.substr(0, 23), false, "one too short"},
      {"", false, "empty"},
      {"420211fff0000000f00f0000", false, "version 4"},
      {"a20211fff0000000f00f0000", false, "version a"},
      {"x20211fff0000000f00f0000", false, "no version digit"},
      {"320211fff0000000f00f000g", false, "right length, a letter that is no digit"},
      {"3202 1fff0000000f00f0000", false, "right length, a blank"},
      {"320211fff0000000f00f00R0", false, "R in a field: the length then counts the rewards"},
      {"320211fff0000000f00f00000R0a1100", false, "R one place late"},
      {"320211fff0000000f00f0000r00a1100", false, "lower-case marker"},
      {"320211FFF0000000F00F0000", true, "upper-case digits read as digits"},
      {"O", false, "scrambled, nothing after the O"},
      {"O1", false, "scrambled, odd digits"},
      {"Ozz", false, "scrambled, no digits"},
      {challenges.ofuscate(DEFAULT_PLAIN), true, "scrambled version 3"},
      {challenges.ofuscate(DEFAULT_PLAIN_R), true, "scrambled with rewards"},
      {challenges.ofuscate("320211fff0000000f00f000g"), false, "scrambled, bad digit inside"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(challenges.validate(c.code), c.valid) << c.why << ": " << c.code;
    // Decoding never runs on a code that does not validate, and says so.
    logs.clear();
    EXPECT_EQ(challenges.decode_acid(c.code).has_value(), c.valid) << c.why;
    if (!c.valid) {
      EXPECT_TRUE(logs.has("could not read challenge code", "ERROR")) << c.why;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Parse, migration, serialize

TEST_F(ChallengesTest, ParseReadsEveryFieldOfItsVersion) {
  std::optional<AcidData> d = challenges.parse(DEFAULT_PLAIN_R);
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, Challenges::get_default_data(true));
  // The code is split along its fields; the five tower digits and the three power digits are each
  // written as one group. Values are hex, so "10" is 16 and "c" is 12. Parsing does not judge
  // ranges: mode "a" is kept as 10 here, and only decode_acid_for_game refuses a mode it does not
  // know.
  d = challenges.parse(
      "3"
      "2"
      "02"
      "a"
      "3"
      "c"
      "10"
      "a3210"
      "10"
      "5"
      "02"
      "0"
      "f0f"
      "a");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->level_idx, 2);
  EXPECT_EQ(d->game_mode, 10);
  EXPECT_EQ(d->difficulty, 3);
  EXPECT_EQ(d->upgrade_level, 12);
  EXPECT_EQ(d->tower_count, 0x10);
  EXPECT_EQ(d->tower_1_level, 10);
  EXPECT_EQ(d->tower_4_level, 1);
  EXPECT_EQ(d->tower_5_level, 0);
  EXPECT_EQ(d->hero2_level, 0);
  EXPECT_EQ(d->pow2, 0);
  EXPECT_EQ(d->hero1, 0x10);
  EXPECT_EQ(d->hero1_level, 5);
  EXPECT_EQ(d->hero2, 2);
  EXPECT_EQ(d->pow1, 15);
  EXPECT_EQ(d->items, 10);
  EXPECT_FALSE(d->gems);
}

TEST_F(ChallengesTest, OlderVersionsMigrateAndComeBackAsCurrent) {
  // Version 1 has no upgrade level and no hero levels. The parser sets all three to 15, the value
  // for no restriction, and logs a line for each.
  const std::string v1_code = "120211ff3000000000000";  // 21 characters
  ASSERT_TRUE(challenges.validate(v1_code));
  std::optional<AcidData> d = challenges.parse(v1_code);
  ASSERT_TRUE(d);
  // The record keeps the version it was read from, although serialize writes the current one.
  EXPECT_EQ(d->spec_version, 1);
  EXPECT_EQ(d->upgrade_level, 15);
  EXPECT_EQ(d->hero1_level, 15);
  EXPECT_EQ(d->hero2_level, 15);
  EXPECT_FALSE(d->gems);
  EXPECT_TRUE(logs.has("migrating acid:" + v1_code + " : adding upgrade_level=15", "INFO"));
  EXPECT_EQ(logs.count("migrating acid:"), 3u);
  std::string again = challenges.serialize(*d);
  // The version 1 text with "f" put in at positions 7, 17 and 20, and with the leading digit
  // raised to 3.
  EXPECT_EQ(again, "320211fff3000000f00f0000");
  EXPECT_EQ(again.size(), 24u);

  LevelChallenge g = game(v1_code);
  // The migrated 15 turns into an unset field, so an older code does not gain a restriction its
  // text never held.
  EXPECT_FALSE(g.restrictions.upgrade_level);
  EXPECT_FALSE(g.restrictions.forced_hero_level);
  EXPECT_TRUE(logs.has("spec_version 1 is older than current", "WARNING"));

  // A version 2 code with rewards migrates only the hero levels; rewards stay its own.
  d = challenges.parse("2202113ff0000000000000R0051234");
  ASSERT_TRUE(d);
  // Version 2 already holds the upgrade level at position 7, so the 3 from the code stays and is
  // not replaced by 15.
  EXPECT_EQ(d->upgrade_level, 3);
  EXPECT_EQ(d->hero1_level, 15);
  EXPECT_EQ(d->gems, 5);
  EXPECT_EQ(d->coins, 4);
}

TEST_F(ChallengesTest, SerializeFillsSecondHeroAndReportsOverwideValues) {
  AcidData d = Challenges::get_default_data(false);
  d.tower_5_level.reset();
  d.hero2.reset();
  d.hero2_level.reset();
  // The unset second hero level is filled with 0, so position 20 is "0" where the default code has
  // "f". The filled values are also written back to the record.
  EXPECT_EQ(challenges.serialize(d), "320211fff0000000f0000000");
  EXPECT_EQ(d.tower_5_level, 0);
  EXPECT_EQ(d.hero2, 0);
  EXPECT_EQ(d.hero2_level, 0);

  d.game_id = 7;  // the record's game id is never written
  // The field has two digits but 0x123 needs three. It is written in full, the code grows to 25
  // characters and fails its own check, and it is returned all the same. The log gives the value
  // in decimal, 291.
  d.level_idx = 0x123;
  std::string wide = challenges.serialize(d);
  EXPECT_EQ(wide, "3212311fff0000000f0000000");
  EXPECT_TRUE(logs.has("acid did not validate:" + wide, "ERROR"));
  EXPECT_TRUE(logs.has("level_idx = 291"));
}

TEST_F(ChallengesTest, StripRewardsRemovesTheGroup) {
  AcidData d = Challenges::get_default_data(true);
  Challenges::strip_rewards(d);
  EXPECT_FALSE(d.gems || d.dynamite || d.freeze || d.hearts || d.coins);
  // With the rewards unset, serialize leaves out the whole group, including the "R".
  EXPECT_EQ(challenges.serialize(d), DEFAULT_PLAIN);
}

// ---------------------------------------------------------------------------------------------
// Decoding for the battle

TEST_F(ChallengesTest, TowerLockValuesOfALine) {
  const Strings all = {"tower_build_archer", "tower_totem", "tower_crossbow"};
  // 0 locks the line's build entry, 1 its second tower and 2 its third, each together with the
  // last two. 3 to 6 lock just the last two, 7 the last and 8 the one before it. Digits missing
  // from the map, 9 to 15, lock nothing.
  std::map<int, Strings> expected = {
      {0, all},
      {1, {"tower_archer_2", "tower_totem", "tower_crossbow"}},
      {2, {"tower_archer_3", "tower_totem", "tower_crossbow"}},
      {3, {"tower_totem", "tower_crossbow"}},
      {4, {"tower_totem", "tower_crossbow"}},
      {5, {"tower_totem", "tower_crossbow"}},
      {6, {"tower_totem", "tower_crossbow"}},
      {7, {"tower_crossbow"}},
      {8, {"tower_totem"}},
  };
  for (int v = 0; v <= 15; ++v) {
    // Lines 2 to 4 unlocked (15); line 5 never locks anything.
    const std::string code = code_with({{10, std::string(1, "0123456789abcdef"[v])}, {11, "fff0"}});
    LevelChallenge g = game(code);
    EXPECT_EQ(g.restrictions.locked_towers, expected.count(v) ? expected[v] : Strings{}) << v;
  }
  for (int line = 2; line <= 4; ++line) {
    std::string levels = "ffff0";
    levels[static_cast<size_t>(line - 1)] = '7';
    LevelChallenge g = game(code_with({{10, levels}}));
    EXPECT_EQ(g.restrictions.locked_towers.size(), 1u) << line;
  }
  EXPECT_TRUE(game(code_with({{10, "ffffa"}})).restrictions.locked_towers.empty());
}

// The lines are the game's: without a game that has lines, a link's tower fields lock nothing.
TEST_F(ChallengesTest, TowerLocksComeFromTheGamesLines) {
  game_module_test::FakeGame no_lines;
  game_module_test::InstalledGame installed(no_lines);
  // With the fixture's lines these zeros would lock twelve towers.
  EXPECT_TRUE(game(code_with({{10, "00000"}})).restrictions.locked_towers.empty());
  EXPECT_FALSE(logs.has("could not find tower_locks", "ERROR"));
}

TEST_F(ChallengesTest, ItemLockValues) {
  // Maps the item digit to the items that stay usable; the others are locked. Digit 10 leaves two,
  // so four of the six are locked.
  std::map<int, Strings> allowed = {{0, {}},
                                    {1, {"coins"}},
                                    {2, {"hearts"}},
                                    {3, {"freeze"}},
                                    {4, {"dynamite"}},
                                    {5, {"atomic_freeze"}},
                                    {6, {"atomic_bomb"}},
                                    {10, {"freeze", "dynamite"}}};
  const Strings names = *Challenges::item_names(2);
  for (int v = 0; v <= 15; ++v) {
    LevelChallenge g = game(code_with({{24, std::string(1, "0123456789abcdef"[v])}}));
    if (!allowed.count(v)) {
      // Digits outside the map leave the list unset, meaning no item restriction, which is not the
      // same as an empty list.
      EXPECT_FALSE(g.restrictions.locked_items) << v;
      continue;
    }
    Strings locked;
    // Walks the names in their own order, because the comparison below depends on the order of the
    // locked items.
    for (const std::string& n : names) {
      if (std::find(allowed[v].begin(), allowed[v].end(), n) == allowed[v].end()) {
        locked.push_back(n);
      }
    }
    EXPECT_EQ(g.restrictions.locked_items, locked) << v;
  }
}

TEST_F(ChallengesTest, CountAndUpgradeRestrictions) {
  // "f" and "ff" mean no restriction, so the largest values that can be asked for are 14 and 254.
  // Zero is a real limit and must not read as unset.
  struct Case {
    std::string upgrade, count;
    std::optional<int> upgrade_level, tower_count;
  } cases[] = {
      {"f", "ff", std::nullopt, std::nullopt},
      {"0", "00", 0, 0},
      {"5", "0a", 5, 10},
      {"e", "fe", 14, 254},
  };
  for (const Case& c : cases) {
    LevelChallenge g = game(code_with({{7, c.upgrade + c.count}}));
    EXPECT_EQ(g.restrictions.upgrade_level, c.upgrade_level) << c.upgrade;
    EXPECT_EQ(g.restrictions.tower_count, c.tower_count) << c.count;
  }
}

TEST_F(ChallengesTest, HeroFieldsAreCheckedAndLevelsPassedOnAsGiven) {
  // `ok` says whether the whole code is accepted. Hero "00" locks the hero, and "ff" forces none
  // but still passes on the level. Other numbers look up a table that ends at hex 10, which is 16.
  // The second hero must also be in the table, or be "00" or "ff", even when the first is valid.
  struct Case {
    std::string hero1, level, hero2;
    bool ok;
    bool locked;
    std::optional<std::string> forced;
    std::optional<int> forced_level, skills;
  } cases[] = {
      {"00", "f", "00", true, true, std::nullopt, std::nullopt, std::nullopt},
      {"ff", "5", "00", true, false, std::nullopt, 5, 1},
      {"01", "1", "00", true, false, "hero_alric", 1, 0},
      {"10", "a", "00", true, false, "hero_dracolich", 10, 3},
      {"0f", "7", "00", true, false, "hero_dragon", 7, 2},
      {"05", "3", "ff", true, false, "hero_pirate", 3, 1},
      // Levels a hero cannot have are passed on unclamped and without a skill level: the level
      // system leaves them unapplied.
      {"01", "0", "00", true, false, "hero_alric", 0, std::nullopt},
      {"01", "b", "00", true, false, "hero_alric", 11, std::nullopt},
      {"ff", "e", "00", true, false, std::nullopt, 14, std::nullopt},
      // Hero numbers beyond the table refuse the whole code.
      {"11", "f", "00", false, false, std::nullopt, std::nullopt, std::nullopt},
      {"fe", "f", "00", false, false, std::nullopt, std::nullopt, std::nullopt},
      {"01", "f", "11", false, false, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string code = code_with({{15, c.hero1 + c.level + c.hero2}});
    logs.clear();
    std::optional<LevelChallenge> g = challenges.decode_acid_for_game(code);
    // Stops the test on a mismatch, since the checks below read the decoded record.
    ASSERT_EQ(g.has_value(), c.ok) << code;
    if (!c.ok) {
      EXPECT_TRUE(logs.has("could not find hero_codes for hero index:", "ERROR")) << code;
      continue;
    }
    EXPECT_EQ(g->restrictions.locked_hero, c.locked) << code;
    EXPECT_EQ(g->restrictions.forced_hero, c.forced) << code;
    EXPECT_EQ(g->restrictions.forced_hero_level, c.forced_level) << code;
    EXPECT_EQ(g->restrictions.forced_hero_skills_level, c.skills) << code;
  }
}

TEST_F(ChallengesTest, BattleFieldsOutOfRangeAreRefused) {
  // `at` holds the changes made to the default code. Stage numbers are hex: "16" is stage 22, the
  // highest accepted here, and "17" is 23. Modes 1 to 3 are accepted and 4 is refused, although a
  // battle request built from arguments does accept mode 4.
  struct Case {
    std::map<int, std::string> at;
    bool ok;
    const char* log;
  } cases[] = {
      {{{3, "16"}, {5, "33"}}, true, ""},
      {{{3, "00"}}, false, "names no stage"},
      {{{3, "17"}}, false, "names no stage"},
      {{{3, "51"}}, false, "names no stage"},
      {{{5, "0"}}, false, "unknown game_mode"},
      {{{5, "4"}}, false, "unknown game_mode"},
      {{{6, "0"}}, false, "unknown difficulty"},
      {{{6, "f"}}, false, "unknown difficulty"},
      {{{2, "3"}}, false, "game_id 3 is not compatible with wirrent VH_GAME:vh2"},
  };
  for (const Case& c : cases) {
    const std::string code = code_with(c.at);
    logs.clear();
    EXPECT_EQ(challenges.decode_acid_for_game(code).has_value(), c.ok) << code;
    if (!c.ok) {
      EXPECT_TRUE(logs.has(c.log, "ERROR")) << code;
    }
  }
  // A code of another game still decodes as a record.
  EXPECT_TRUE(challenges.decode_acid(code_with({{2, "3"}})));
}

TEST_F(ChallengesTest, RewardsAndIdOfTheGameRecord) {
  const std::string code = challenges.ofuscate(code_with({{25, "R1231234"}}, DEFAULT_PLAIN_R));
  LevelChallenge g = game(code);
  // Both fields keep the scrambled text that was passed in, not the plain code it was decoded
  // from.
  EXPECT_EQ(g.id, code);
  EXPECT_EQ(g.acid, code);
  ASSERT_TRUE(g.rewards);
  // The three digits "123" are hex, so the gems are 291; the other four rewards have one digit
  // each.
  EXPECT_EQ(*g.rewards, (ChallengeRewards{0x123, 1, 2, 3, 4}));

  zcore::Value v = g.to_value();
  EXPECT_EQ(v["id"], zcore::Value(code));
  EXPECT_EQ(v.at({"rewards", "gems"}), zcore::Value(0x123));
  // An unforced hero is written as false, whereas an unset tower count is left out of the table.
  // Reading the table back must treat both as unset.
  EXPECT_EQ(v.at({"restrictions", "forced_hero"}), zcore::Value(false));
  EXPECT_EQ(v.at({"restrictions", "locked_powers"}).length(), 3);
  EXPECT_TRUE(v.at({"restrictions", "tower_count"}).is_nil());
}

TEST_F(ChallengesTest, TheTableFormReadsBackAsTheSameRecord) {
  std::vector<LevelChallenge> records;
  for (const ChallengeTestVector& v : Challenges::test_data()) records.push_back(v.g);
  // Adds a record with large rewards, given as a scrambled code, to the reference records.
  records.push_back(game(challenges.ofuscate(code_with({{25, "R1231234"}}, DEFAULT_PLAIN_R))));
  for (const LevelChallenge& g : records) {
    std::optional<LevelChallenge> back = LevelChallenge::from_value(g.to_value());
    ASSERT_TRUE(back) << g.acid;
    EXPECT_EQ(*back, g) << g.acid;
  }
  EXPECT_FALSE(LevelChallenge::from_value(zcore::Value()));
  EXPECT_FALSE(LevelChallenge::from_value(zcore::Value("3abc")));
  // The restrictions that to_value writes must all be known to from_value, so a round trip reports
  // none of them.
  EXPECT_FALSE(logs.has("challenge restriction"));

  // A restriction no stage rule knows (a remote row from a newer build) is reported and ignored.
  zcore::Value v = records[0].to_value();
  v["restrictions"].set("locked_gold", true);
  std::optional<LevelChallenge> g = LevelChallenge::from_value(v);
  ASSERT_TRUE(g);
  // The unknown key is dropped and the other fields still read back unchanged.
  EXPECT_EQ(*g, records[0]);
  EXPECT_TRUE(logs.has("challenge restriction \"locked_gold\" has no stage rule", "ERROR"));
}

// ---------------------------------------------------------------------------------------------
// Self-test vectors

TEST_F(ChallengesTest, SelfTestPasses) {
  EXPECT_TRUE(challenges.run_tests());
  EXPECT_TRUE(logs.has("all tests passed", "INFO"));
  // Comparison failures are logged with the word TEST, so a pass must not leave one.
  EXPECT_FALSE(logs.has("TEST"));
}

TEST_F(ChallengesTest, EachReferenceVector) {
  const auto& vectors = Challenges::test_data();
  ASSERT_EQ(vectors.size(), 6u);
  // The vectors come in pairs, one pair for each version from 1 to 3. In each pair the first, at
  // an even index, has rewards and the second has none.
  for (size_t i = 0; i < vectors.size(); ++i) {
    const ChallengeTestVector& v = vectors[i];
    std::string code;
    // The vectors are spaced out for reading; the blanks are not part of the code.
    for (char c : v.s) {
      if (c != ' ') code.push_back(c);
    }
    const int version = static_cast<int>(i / 2) + 1;
    EXPECT_EQ(code[0] - '0', version);
    EXPECT_EQ(static_cast<int>(code.size()), Challenges::get_format_length(version, i % 2 == 0))
        << code;
    // The compare functions number the vectors from 1, so index i is passed as i + 1.
    EXPECT_TRUE(challenges.compare_test_s(static_cast<int>(i + 1), code));
    std::optional<AcidData> d = challenges.parse(code);
    ASSERT_TRUE(d);
    // The parse of an older code adds migrated keys that the vector does not hold.
    logs.clear();
    EXPECT_EQ(challenges.compare_test_d(static_cast<int>(i + 1), *d), version == 3) << code;
    if (version < 3) {
      EXPECT_TRUE(logs.has("is missing from test_data")) << code;
    }
    // Only a version 3 code can come back as the same text, as serialize writes the current
    // version.
    if (version == 3) {
      EXPECT_EQ(challenges.serialize(*d), code);
    }
    std::optional<LevelChallenge> g = challenges.decode_acid_for_game(code);
    ASSERT_TRUE(g);
    EXPECT_TRUE(challenges.compare_test_g(v.g, *g, code)) << code;
    EXPECT_EQ(g->rewards, v.g.rewards);
    EXPECT_EQ(g->restrictions.forced_hero_level, v.g.restrictions.forced_hero_level);
  }
}

TEST_F(ChallengesTest, CompareReportsEachDifference) {
  // A copy of the last reference record is changed in several places, and a single comparison must
  // report each change and not stop at the first.
  LevelChallenge a = Challenges::test_data()[5].g;
  LevelChallenge b = a;
  b.difficulty = 1;
  // One tower is swapped for another, so the lists stay the same length. Both names must then be
  // reported, which takes a comparison in both directions.
  b.restrictions.locked_towers.pop_back();
  b.restrictions.locked_towers.push_back("tower_mage_2");
  b.restrictions.locked_powers[0] = true;
  b.restrictions.locked_items.reset();
  EXPECT_FALSE(challenges.compare_test_g(a, b, "t"));
  EXPECT_TRUE(logs.has("  TEST t failed comparing difficulty"));
  EXPECT_TRUE(logs.has("does not have tower_mech"));
  EXPECT_TRUE(logs.has("does not have tower_mage_2"));
  // Positions in the messages count from 1: the changed element has index 0.
  EXPECT_TRUE(logs.has("  TEST t failed. Array items locked_powers at 1 differ"));
  EXPECT_TRUE(logs.has("locked_items"));
  EXPECT_FALSE(challenges.compare_test_s(1, "12"));
  EXPECT_TRUE(logs.has("strings differ - test:"));
  // Index 4 is vector number 5, the number passed to the comparison below.
  AcidData d = Challenges::test_data()[4].d;
  d.level_idx = 3;
  EXPECT_FALSE(challenges.compare_test_d(5, d));
  EXPECT_TRUE(logs.has("key level_idx differs: 2 ~= 3"));
}

// ---------------------------------------------------------------------------------------------
// Share codes

TEST_F(ChallengesTest, ScrambleRoundTrip) {
  for (const std::string& plain :
       {DEFAULT_PLAIN, DEFAULT_PLAIN_R, std::string("120211ff3000000000000")}) {
    const std::string o = challenges.ofuscate(plain);
    // RC4 keeps the length, and each byte becomes two hex digits after the leading "O". So 24
    // characters give 49 and 32 give 65.
    EXPECT_EQ(o.size(), 1 + 2 * plain.size());
    EXPECT_EQ(o[0], 'O');
    EXPECT_EQ(o.find_first_not_of("0123456789abcdef", 1), std::string::npos) << o;
    // The same plain code gives the same share code each time, as nothing random goes into it. The
    // challenge lists rely on that, since they use the code as the key of an entry.
    EXPECT_EQ(challenges.ofuscate(plain), o);
    EXPECT_EQ(challenges.deofuscate(o), plain);
    // RC4-drop[256] with the current version's key.
    EXPECT_EQ(o.substr(1), platform::hex::encode(
                               *platform::rc4_drop256(challenges.settings().share_keys[2], plain)));
  }
  EXPECT_EQ(challenges.ofuscate(DEFAULT_PLAIN).size(), 49u);
  EXPECT_EQ(challenges.ofuscate(DEFAULT_PLAIN_R).size(), 65u);
}

TEST_F(ChallengesTest, ScrambledTextForms) {
  const std::string o = challenges.ofuscate(DEFAULT_PLAIN);
  std::string upper = o;
  // Starts at 1 because the first character is the marker and not a digit.
  for (size_t i = 1; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  // Blanks, tabs and line breaks inside the code are skipped, as when a message wraps a long code.
  std::string spaced = o.substr(0, 9) + " \t" + o.substr(9, 10) + "\r\n" + o.substr(19);
  EXPECT_EQ(challenges.deofuscate(upper), DEFAULT_PLAIN);
  EXPECT_EQ(challenges.deofuscate(spaced), DEFAULT_PLAIN);
  // Cutting one character leaves 47 digits, which do not form whole bytes. Adding "g" restores the
  // length but is no hex digit.
  EXPECT_FALSE(challenges.deofuscate(o.substr(0, 48)));
  EXPECT_FALSE(challenges.deofuscate(o.substr(0, 48) + "g"));

  logs.clear();
  // A code already in share form comes back unchanged with an error, and so does a plain code
  // passed to deofuscate. Calling either one twice does not damage the code.
  EXPECT_EQ(challenges.ofuscate(o), o);
  EXPECT_TRUE(logs.has("already ofuscated: " + o, "ERROR"));
  EXPECT_EQ(challenges.deofuscate(DEFAULT_PLAIN), DEFAULT_PLAIN);
  EXPECT_TRUE(logs.has("not ofuscated: " + DEFAULT_PLAIN, "ERROR"));
}

TEST_F(ChallengesTest, ShareKeyIsASetting) {
  const std::string o = challenges.ofuscate(DEFAULT_PLAIN);
  ChallengeSettings s = ChallengeSettings::defaults();
  s.share_keys = {"0123456789abcdef", "0123456789abcdef", "0123456789abcdef"};
  challenges.init(s);
  EXPECT_NE(challenges.ofuscate(DEFAULT_PLAIN), o);
  // Under another key the old share code unscrambles to text that does not validate, so codes can
  // be read only with the key they were made with.
  EXPECT_FALSE(challenges.validate(o));
  // Only the current version's key is used, whatever the code's version.
  s.share_keys[0] = "another key 16b!";
  challenges.init(s);
  // Key 0 now differs from the other two, yet a version 1 code still makes the round trip, as both
  // directions use the current version's key.
  EXPECT_TRUE(challenges.validate(challenges.ofuscate("120211ff3000000000000")));
}

TEST_F(ChallengesTest, ShareKeyComesFromTheSettingsRecordWithTheBuiltInKeyAsDefault) {
  const std::string builtin = ChallengeSettings::defaults().share_keys[2];
  const std::string own = "0123456789abcdef";
  struct Case {
    const char* what;
    // A nil key stands for a settings record without this entry: the default key is used and no
    // warning is logged.
    zcore::Value key;
    std::string expected_key;
    bool warned;
  } cases[] = {
      {"no setting", zcore::Value(), builtin, false},
      {"a key of 16 bytes", zcore::Value(own), own, false},
      {"a key of 15 bytes", zcore::Value(own.substr(1)), builtin, true},
      {"not a text", zcore::Value(16), builtin, true},
  };
  for (const Case& c : cases) {
    logs.clear();
    zcore::Value settings = zcore::Value::map({{"volume_fx", 1}});
    settings.set(ChallengeSettings::SHARE_KEY_SETTING, c.key);
    challenges.init(ChallengeSettings::from_settings(settings));
    // Compared with RC4 output computed here from the expected key, so the test sees which key was
    // really used and not only which one is stored.
    EXPECT_EQ(challenges.ofuscate(DEFAULT_PLAIN).substr(1),
              platform::hex::encode(*platform::rc4_drop256(c.expected_key, DEFAULT_PLAIN)))
        << c.what;
    // One setting fills the key of every version.
    for (const std::string& k : challenges.settings().share_keys) EXPECT_EQ(k, c.expected_key);
    EXPECT_EQ(logs.has("setting challenge_share_key must be a text of 16 bytes", "WARNING"),
              c.warned)
        << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Links

TEST_F(ChallengesTest, CodeFromALink) {
  const std::string o = challenges.ofuscate(DEFAULT_PLAIN);
  const std::string o_r = challenges.ofuscate(DEFAULT_PLAIN_R);
  const std::string v1_code = "120211ff3000000000000";
  // The version 1 code as it looks after migration, with its three added "f" digits, in share
  // form.
  const std::string v1_as_v3 = challenges.ofuscate("320211fff3000000f00f0000");
  std::string upper = o;
  for (size_t i = 1; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  const std::string host = "https://vh2.example.com/challenge";
  // `cleaned` says whether the returned code differs from the text in the link, which is when a
  // warning is due. Whatever form the link used, the result is a scrambled code of the current
  // version with lower-case digits and no rewards.
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string> code;
    bool cleaned;
    const char* why;
  } cases[] = {
      {host + "?acid=" + o, o, false, "a share link"},
      {"look: " + host + "?acid=" + upper, o, true, "upper-case digits"},
      {host + "?acid=" + o.substr(0, 20) + " \n" + o.substr(20), o, true, "white space"},
      {host + "?acid=" + o_r, o, true, "rewards are dropped"},
      {host + "?acid=" + DEFAULT_PLAIN, o, true, "a plain code"},
      {host + "?acid=" + v1_code, v1_as_v3, true, "an older version"},
      {host + "?acid=xyz?acid=" + o, o, false, "the last occurrence counts"},
      {"?acid=" + o, std::nullopt, false, "nothing before the key"},
      {host + "?acid=" + o.substr(0, 48), std::nullopt, false, "odd length"},
      {host + "?acid=" + o.substr(0, 48) + "q", std::nullopt, false, "not a digit"},
      {host + "?acid=", std::nullopt, false, "empty value"},
      {host + "?code=" + o, std::nullopt, false, "another key"},
      {host + "?acid=" + o + "&x=1", std::nullopt, false, "more after the code"},
      {std::string(), std::nullopt, false, "empty text"},
      {std::nullopt, std::nullopt, false, "no text"},
  };
  for (const Case& c : cases) {
    logs.clear();
    std::optional<std::string> got = challenges.extract_acid_from_url(c.text);
    EXPECT_EQ(got, c.code) << c.why;
    if (c.code) {
      EXPECT_EQ(logs.has("cleanup modified the acid from", "WARNING"), c.cleaned) << c.why;
      EXPECT_TRUE(logs.has("ofuscated   acid: " + *c.code, "INFO")) << c.why;
    } else if (c.text && !c.text->empty()) {
      EXPECT_TRUE(logs.has("could not find acid parameter in", "WARNING")) << c.why;
      // Looks for the first 20 characters of the code, so a partly logged query would be noticed
      // too.
      EXPECT_FALSE(logs.has(o.substr(0, 20))) << c.why << ": the link's query is not logged";
    } else {
      EXPECT_TRUE(logs.has("empty url", "INFO")) << c.why;
    }
  }
}

TEST_F(ChallengesTest, LinkPatternAndFormatComeFromRemoteConfiguration) {
  test_log::FixtureGap gap({"format.ERROR", "pattern.ERROR"});
  std::map<std::string, zcore::Value> remote;
  ChallengeSettings s = ChallengeSettings::defaults();
  // The map is captured by reference, so the assignments below take effect at the next call
  // without another init.
  s.remote_value = [&](std::string_view key) {
    auto it = remote.find(std::string(key));
    return it == remote.end() ? zcore::Value() : it->second;
  };
  challenges.init(s);
  const std::string o = challenges.ofuscate(DEFAULT_PLAIN);

  // In this pattern "%?" is a literal question mark. The ".+" needs at least one character before
  // it and takes as much as it can, so the last "?acid=" in a text counts. The group runs to the
  // end of the text, so a trailing "&x=1" becomes part of the code and makes it invalid.
  EXPECT_EQ(challenges.share_url_pattern(), ".+%?acid=(.*)$");
  EXPECT_EQ(challenges.get_share_url(o), "https://vh2.example.com/challenge?acid=" + o);
  // A plain code is scrambled before it goes into the link.
  EXPECT_EQ(challenges.get_share_url(DEFAULT_PLAIN), "https://vh2.example.com/challenge?acid=" + o);

  remote["challenges_share_url_pattern"] = "c/(O%x+)$";
  remote["challenges_share_url_fmt"] = "https://x.test/c/%s";
  EXPECT_EQ(challenges.get_share_url(o), "https://x.test/c/" + o);
  EXPECT_EQ(challenges.extract_acid_from_url("https://x.test/c/" + o), o);
  // The remote pattern replaces the built-in one, so the default form of link is no longer
  // recognized.
  EXPECT_FALSE(challenges.extract_acid_from_url("https://x.test/?acid=" + o));

  // A malformed remote pattern matches nothing; a format without exactly one %s falls back.
  remote["challenges_share_url_pattern"] = "(%";
  EXPECT_FALSE(challenges.extract_acid_from_url("https://x.test/c/" + o));
  remote["challenges_share_url_fmt"] = "https://x.test/%s/%s";
  // Two "%s" would need two values, so the built-in format is used instead.
  EXPECT_EQ(challenges.get_share_url(o), "https://vh2.example.com/challenge?acid=" + o);
}

TEST_F(ChallengesTest, LongPastedTextIsRefusedNotHung) {
  test_log::ExpectErrors expected({"pattern.ERROR"});
  // Without "?acid=" in the text, the ".+" would be tried from each start and backed up over the
  // rest. For 200000 characters that is about 20 billion steps, so the matcher has to stop at its
  // limit.
  std::string text(200000, 'a');
  EXPECT_FALSE(challenges.extract_acid_from_url(text));
  text += "?acid=" + challenges.ofuscate(DEFAULT_PLAIN);
  // Either found or refused by the matcher's step limit; never a hang or a crash.
  std::optional<std::string> got = challenges.extract_acid_from_url(text);
  if (got) {
    EXPECT_EQ(*got, challenges.ofuscate(DEFAULT_PLAIN));
  }
}

// ---------------------------------------------------------------------------------------------
// Weekly schedule, in local time

class ScheduleTest : public ChallengesTest {
 protected:
  // Replaces the base SetUp without calling it, so no tower lines are set. The schedule tests need
  // none, because filter_schedule hands the codes back as text.
  void SetUp() override {
    ChallengeSettings s = ChallengeSettings::defaults();
    s.now = [this] { return now_; };
    challenges.init(s);
  }
  void TearDown() override { ChallengesTest::TearDown(); }
  static zcore::Value row(zcore::Value from, std::vector<std::string> codes,
                          zcore::Value days = {}) {
    zcore::Value acids = zcore::Value::table();
    for (const std::string& c : codes) acids.push(c);
    zcore::Value r = zcore::Value::map({{"from", from}, {"acids", acids}});
    // A nil `days` is left out of the row, which then lasts the default seven days.
    if (!days.is_nil()) r.set("days", days);
    return r;
  }
  std::vector<std::string> active_at(const zcore::Value& schedule, double t,
                                     std::optional<double>* countdown = nullptr) {
    // The clock has to be set before filtering, because filter_schedule reads it through the
    // callback.
    now_ = t;
    auto [codes, to] = challenges.filter_schedule(schedule);
    if (countdown) *countdown = to;
    return codes;
  }

  double now_ = 0;
  ScopedTimeZone tz_{"Europe/Berlin"};
};

TEST_F(ScheduleTest, RowStartsAtLocalNoonAcrossDaylightSaving) {
  struct Case {
    const char* from;
    double start_utc;  // 12:00 local time as seconds since the epoch
  } cases[] = {
      {"2024-03-28", 1711623600},     // 11:00 UTC, winter time
      {"2024-03-31", 1711879200},     // 10:00 UTC, the day summer time begins
      {"2024-10-27", 1730026800},     // 11:00 UTC, the day summer time ends
      {"2024-02-30", 1709290800},     // rolls over to 1 March
      {"2023-13-01", 1704106800},     // rolls over to January 2024
      {"2024--03---28", 1711623600},  // runs of "-" are one separator
  };
  for (const Case& c : cases) {
    zcore::Value schedule = zcore::Value::list({row(c.from, {"a", "b"})});
    std::optional<double> to;
    EXPECT_TRUE(active_at(schedule, c.start_utc - 1).empty()) << c.from;
    // Both ends are exclusive: a row is not yet active at its exact start and no longer active at
    // start + 604800, but it is active one second inside either end.
    EXPECT_TRUE(active_at(schedule, c.start_utc).empty()) << c.from;
    EXPECT_EQ(active_at(schedule, c.start_utc + 1, &to), (Strings{"a", "b"})) << c.from;
    EXPECT_EQ(to, c.start_utc + 604800) << c.from;
    EXPECT_EQ(active_at(schedule, c.start_utc + 604799).size(), 2u) << c.from;
    EXPECT_TRUE(active_at(schedule, c.start_utc + 604800).empty()) << c.from;
  }
  // A week that spans the change of clocks lasts 7 x 86400 seconds: it ends at 13:00 local.
  std::time_t end = 1711623600 + 604800;
  std::tm local{};
  localtime_r(&end, &local);
  EXPECT_EQ(local.tm_hour, 13);
  EXPECT_EQ(local.tm_isdst, 1);
}

TEST_F(ScheduleTest, DaysOverlapsAndOrder) {
  const double start = 1711623600;  // 2024-03-28 12:00 local
  // Against `start`, the first row runs for one day, the second began a day earlier and runs for
  // seven, and the third begins a day later and runs for two.
  zcore::Value schedule = zcore::Value::list({
      row("2024-03-28", {"a"}, 1),
      row("2024-03-27", {"b", "a"}),
      row("2024-03-29", {"c"}, 2),
  });
  std::optional<double> to;
  // The codes of the active rows are joined in list order and duplicates are kept, so "a" appears
  // twice.
  EXPECT_EQ(active_at(schedule, start + 100, &to), (Strings{"a", "b", "a"}));
  EXPECT_EQ(to, 1711537200 + 604800);  // the later active row in the list
  EXPECT_EQ(active_at(schedule, start + 86399, &to), (Strings{"a", "b", "a"}));
  // At exactly one day the first row has ended and the third has not begun, so only the second is
  // left.
  EXPECT_EQ(active_at(schedule, start + 86400, &to), (Strings{"b", "a"}));
  EXPECT_EQ(active_at(schedule, start + 86401, &to), (Strings{"b", "a", "c"}));
  // The third row is now the last active one in the list, so the countdown goes to its end, three
  // days after `start`, and not to the later end of the second row.
  EXPECT_EQ(to, start + 86400 + 2 * 86400);
}

TEST_F(ScheduleTest, BadRowsAreSkipped) {
  const double t = 1711623600 + 10;
  struct Case {
    zcore::Value row;
    const char* error;
  } cases[] = {
      {zcore::Value("2024-03-28"), "challenges_schedule row is invalid. skipping..."},
      {zcore::Value::map({{"acids", zcore::Value::list({"x"})}}), "row is invalid"},
      {zcore::Value::map({{"from", "2024-03-28"}}), "row is invalid"},
      {zcore::Value::map({{"from", "2024-03-28"}, {"acids", "x"}}), "row is invalid"},
      {row("2024-03-28", {"x"}, "7"), "row is invalid"},
      {row("2024-03", {"x"}), "challenges_schedule \"from\" key is invalid. skipping..."},
      {row("2024-03-28-1", {"x"}), "\"from\" key is invalid"},
      {row("2024-03-2x", {"x"}), "\"from\" key is invalid"},
      {row("2024-03- 28", {"x"}), "\"from\" key is invalid"},
      {row(20240328, {"x"}), "\"from\" key is invalid"},
  };
  for (const Case& c : cases) {
    // A valid row follows the bad one, so getting "ok" shows that the filter goes on after
    // skipping.
    zcore::Value schedule = zcore::Value::list({c.row, row("2024-03-28", {"ok"})});
    logs.clear();
    EXPECT_EQ(active_at(schedule, t), (Strings{"ok"})) << c.error;
    // Exactly one error is expected, so the valid row must not be reported and the bad one only
    // once.
    EXPECT_EQ(logs.count(c.error, "ERROR"), 1u) << c.error;
  }
  logs.clear();
  // Starts with a value to show that an unusable schedule clears the countdown.
  std::optional<double> to = 5;
  EXPECT_TRUE(active_at(zcore::Value(), t, &to).empty());
  EXPECT_FALSE(to);
  EXPECT_TRUE(logs.has("challenges_schedule is empty or not a table", "ERROR"));
}

// ---------------------------------------------------------------------------------------------
// Sorting

TEST(ChallengeSort, LaterFirstThenByCode) {
  // The second field is the time: 9, 7 and 5 give the order a, c, b.
  std::vector<ChallengeRow> rows = {{"b", 5, {}, {}}, {"a", 9, {}, {}}, {"c", 7, {}, {}}};
  Challenges::sort_list(rows);
  EXPECT_EQ(rows[0].acid, "a");
  EXPECT_EQ(rows[1].acid, "c");
  EXPECT_EQ(rows[2].acid, "b");
  // Without times the rows tie, and the code alone decides the order.
  rows = {{"b", {}, {}, {}}, {"c", {}, {}, {}}, {"a", {}, {}, {}}};
  Challenges::sort_list(rows);
  EXPECT_EQ(rows[0].acid + rows[1].acid + rows[2].acid, "abc");
}

}  // namespace
