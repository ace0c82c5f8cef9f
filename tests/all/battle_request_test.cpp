/*
 * Checks how a battle request is built from a stage name or an argument table, and how a store is
 * then made from that request. Argument tables are written as short data texts and parsed by a
 * helper, so each case shows its input beside the expected fields. Rejected numbers are checked
 * twice: by the default left in the request and by the error captured from the log. The store
 * tests first point the level files at the test data, because a request that names a stage makes
 * the store read that stage's file.
 */
#include "all/battle_request.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "all/level_files.h"
#include "all/stage.h"
#include "all/store.h"
#include "lib/zcore/data_reader.h"
#include "tests/all/log_capture.h"

namespace {

using zcore::Value;

// Puts "return " before the text so that a bare table such as "{ level_idx = 4 }" yields a value.
// The parsed result is dereferenced directly, so callers must pass text that parses.
Value request_data(const std::string& text) {
  return *zcore::read_data_text("return " + text, "args");
}

TEST(BattleRequest, StageNamesAndNumbers) {
  struct Case {
    int idx;
    std::string name;
  };
  for (const Case& c :
       {Case{3, "level03"}, Case{22, "level22"}, Case{98, "level98"}, Case{120, "level120"}}) {
    // Numbers are padded to at least two digits: 3 gives "level03", while 120 keeps its three.
    EXPECT_EQ(battle_request::level_name(c.idx), c.name);
    EXPECT_EQ(battle_request::stage_index(c.name), c.idx) << c.name;
    EXPECT_EQ(battle_request::for_stage(c.name).level_idx, c.idx);
  }
  // Names without a stage number, and digits too many to be one.
  for (const char* name : {"", "level", "tutorial", "level1234567"})
    EXPECT_EQ(battle_request::stage_index(name), 0) << name;
}

TEST(BattleRequest, SwitchArgumentsBecomeTheRequest) {
  const BattleRequest plain = battle_request::from_args(request_data("{ level_idx = 4 }"));
  EXPECT_EQ(plain.level_name, "level04");
  EXPECT_EQ(plain.level_mode, GAME_MODE_CAMPAIGN);
  EXPECT_EQ(plain.level_difficulty, DIFFICULTY_NORMAL);
  EXPECT_FALSE(plain.level_challenge);

  const BattleRequest ch = battle_request::from_args(request_data(R"({
    level_idx = 7, level_mode = 3, level_difficulty = 1,
    level_challenge = { id = "c1", acid = "3abc", level_idx = 7, game_mode = 3, difficulty = 1,
      restrictions = { upgrade_level = 2, locked_towers = { "tower_a" },
                       locked_powers = { true, false, true }, forced_hero = false } } })"));
  EXPECT_EQ(ch.level_name, "level07");
  EXPECT_EQ(ch.level_mode, GAME_MODE_IRON);
  EXPECT_EQ(ch.level_difficulty, DIFFICULTY_EASY);
  ASSERT_TRUE(ch.level_challenge);
  const ChallengeRestrictions& r = ch.level_challenge->restrictions;
  EXPECT_EQ(ch.level_challenge->id, "c1");
  EXPECT_EQ(r.upgrade_level, 2);
  // The restrictions table has no tower_count, so the field stays unset. That differs from 0,
  // which would be a real count.
  EXPECT_FALSE(r.tower_count);
  EXPECT_EQ(r.locked_towers, std::vector<std::string>{"tower_a"});
  EXPECT_EQ(r.locked_powers, (std::array<bool, 3>{true, false, true}));
  EXPECT_FALSE(r.forced_hero);  // false: not forced
  EXPECT_FALSE(ch.level_challenge->rewards);

  // Only a table is a challenge.
  EXPECT_FALSE(battle_request::from_args(request_data("{ level_challenge = true }")).level_challenge);
}

// Numbers the director may be handed from outside (options, remote challenge rows): what no
// battle has is an error naming the field, and the default is what the battle plays.
TEST(BattleRequest, ArgumentsOutOfRangeFallBackToTheDefaults) {
  struct Case {
    const char* args;
    int level_idx, mode, difficulty;
    // Fragments to look for in the log; their number is also the exact number of error lines
    // expected.
    std::vector<std::string> errors;
  };
  // For 0/0 and -1/0 the expected text stops at the equals sign, so the test does not depend on
  // how such values are printed.
  const std::vector<Case> cases = {
      {"{ level_idx = 5, level_mode = 99, level_difficulty = 99 }",
       5,
       GAME_MODE_CAMPAIGN,
       DIFFICULTY_NORMAL,
       {"level_mode = 99 is not a whole number in [1, 4]; 1 used",
        "level_difficulty = 99 is not a whole number in [1, 3]; 2 used"}},
      {"{ level_idx = -7 }",
       0,
       GAME_MODE_CAMPAIGN,
       DIFFICULTY_NORMAL,
       {"level_idx = -7 is not a whole number in [1, 99]; 0 used"}},
      {"{ level_idx = 0/0, level_mode = 1e300, level_difficulty = -1/0 }",
       0,
       GAME_MODE_CAMPAIGN,
       DIFFICULTY_NORMAL,
       {"level_idx = ", "level_mode = 1e+300", "level_difficulty = "}},
      {"{ level_idx = 99, level_mode = 4, level_difficulty = 3 }",
       99,
       GAME_MODE_ENDLESS,
       DIFFICULTY_HARD,
       {}},
  };
  battle_request::from_args(request_data("{}"));  // its logger exists from the first request
  for (const Case& c : cases) {
    LogCapture log({"battle_request"});
    const BattleRequest r = battle_request::from_args(request_data(c.args));
    EXPECT_EQ(r.level_idx, c.level_idx) << c.args;
    // The name follows the index after the fallback: for -7 it is the name of stage 0.
    EXPECT_EQ(r.level_name, battle_request::level_name(c.level_idx)) << c.args;
    EXPECT_EQ(r.level_mode, c.mode) << c.args;
    EXPECT_EQ(r.level_difficulty, c.difficulty) << c.args;
    for (const std::string& e : c.errors) EXPECT_TRUE(log.has(e)) << c.args << ": " << e;
    // The exact count shows that a valid field beside a bad one reports nothing. The last case
    // sits on the upper limits 99, 4 and 3 and expects no error.
    EXPECT_EQ(log.count("", "ERROR"), c.errors.size()) << c.args;
  }
}

class BattleStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = std::string(VH_SOURCE_DIR) + "/tests/data/levels";
    level_files::set_dirs(dir, dir);
  }
  // The directories are global, so they are emptied again for the tests that run later in the same
  // process.
  void TearDown() override { level_files::set_dirs("", ""); }
};

TEST_F(BattleStoreTest, TheStoreAndItsStageFollowTheRequest) {
  BattleRequest r = battle_request::for_stage("level97", GAME_MODE_HEROIC, DIFFICULTY_HARD);
  r.level_challenge = LevelChallenge{};
  r.level_challenge->id = "c5";
  r.selected_hero = "hero_x";
  r.screen_scale = 0.5;
  r.texture_size = "ipadhd";
  std::shared_ptr<Store> s = battle_request::make_store(r);
  EXPECT_EQ(s->level_name, "level97");
  EXPECT_EQ(s->level_idx, 97);
  EXPECT_EQ(s->level_mode, GAME_MODE_HEROIC);
  EXPECT_EQ(s->level_difficulty, DIFFICULTY_HARD);
  EXPECT_EQ(s->level_challenge, r.level_challenge);
  EXPECT_EQ(s->selected_hero, "hero_x");
  EXPECT_EQ(s->screen_scale, 0.5);
  EXPECT_EQ(s->texture_size, "ipadhd");
  // The stage's data file is read in the request's mode.
  ASSERT_TRUE(s->level);
  EXPECT_EQ(s->level->name, "level97");
  EXPECT_EQ(s->level->max_upgrade_level, 4);
  // Heroic mode has no comic index here, while the same stage in for_stage's default mode has 2.
  // The pair shows that the request's mode reached the reading of the file.
  EXPECT_FALSE(s->level->show_comic_idx);
  EXPECT_EQ(battle_request::make_store(battle_request::for_stage("level97"))->level->show_comic_idx,
            2);

  // A request that names no stage makes a store without one.
  EXPECT_FALSE(battle_request::make_store(BattleRequest{})->level);
}

}  // namespace
