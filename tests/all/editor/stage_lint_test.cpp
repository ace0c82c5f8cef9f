#include "all/editor/stage_lint.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/wave_db.h"
#include "constants.h"
#include "tests/all/level_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

// A wave table whose locals double a string 34 times: 16 GB if nothing stops it.
std::string doubling_bomb() {
  std::string t = "local s0 = \"0123456789abcdef\"\n";
  for (int i = 1; i <= 34; ++i) {
    t += "local s" + std::to_string(i) + " = s" + std::to_string(i - 1) + " .. s" +
         std::to_string(i - 1) + "\n";
  }
  return t + "return { cash = 100, groups = {} }\n";
}

std::string table_with(const std::string& cash, const std::string& row) {
  return "return { " + cash +
         ", groups = { { interval = 1, waves = { { delay = 0, path_index = 1,"
         " spawns = { " +
         row + " } } } } } }";
}

const std::string SANE_ROW = "{ creep = 'enemy_a', max = 3, interval = 30 }";

// Hand-made wave tables: what the battle's loader makes of each, and what the linter says.
struct HostileWaves {
  const char* name;
  std::string campaign;  // the campaign table's text; "" for none
  bool loads;            // the loader takes the table
  std::optional<int> gold;
  int records;              // wave records kept in group 1
  const char* loader_says;  // in an ERROR line of the loader ("" for none)
  const char* lint_says;    // in an error of the linter
};

const std::vector<HostileWaves>& cases() {
  static const std::vector<HostileWaves> c = {
      {"cash not a number", table_with("cash = 0/0", SANE_ROW), true, 0, 1, "nan is not a whole",
       "nan is not a whole number in [0, 1000000]; 0 used"},
      {"cash beyond int", table_with("cash = 1e12", SANE_ROW), true, 0, 1, "cash = 1000000000000",
       "cash = 1000000000000 is not a whole number in [0, 1000000]; 0 used"},
      {"absurd cash within int", table_with("cash = 2e9", SANE_ROW), true, 0, 1,
       "cash = 2000000000", "cash = 2000000000 is not a whole number"},
      {"gold when no cash", table_with("gold = 250", SANE_ROW), true, 250, 1, "", ""},
      {"a billion creeps at interval 0",
       table_with("cash = 100", "{ creep = 'enemy_a', max = 1e9, interval = 0 }"), true, 100, 0,
       "spawn row 1 asks for 1000000000 creeps, more than 50000; skipped",
       "spawn row 1 asks for 1000000000 creeps"},
      {"creeps not a number",
       table_with("cash = 100", "{ creep = 'enemy_a', max = 0/0, interval = 0 }"), true, 100, 0,
       "nan creeps, more than 50000; skipped", "nan creeps"},
      {"path beyond int",
       table_with("cash = 100", "{ creep = 'enemy_a', max = 1, path = 1e300, fixed_sub_path = 1 }"),
       true, 100, 1, "path = 1e+300 is not a whole number", "path = 1e+300 is not a whole number"},
      {"doubling locals", doubling_bomb(), false, std::nullopt, 0, "string longer than 1048576",
       "string longer than 1048576"},
      {"no campaign table", "", false, std::nullopt, 0, "", "_waves_campaign.tbl: no such file"},
  };
  return c;
}

class HostileWaveTables : public ::testing::TestWithParam<HostileWaves> {
 protected:
  void TearDown() override {
    grid_db.init();
    path_db.init();
    wave_db.init();
  }
  LevelDirs dirs;
};

TEST_P(HostileWaveTables, AreRefusedByTheLoaderAndReportedByTheLinter) {
  const HostileWaves& c = GetParam();
  // The loader and the linter read the hostile table again: their lines are expected.
  test_log::ExpectErrors others({"wave_db.ERROR", "data_reader.ERROR"}, false);
  if (!c.campaign.empty()) dirs.write_level("hostile_waves_campaign", c.campaign);
  dirs.write_level("hostile_waves_heroic", table_with("cash = 100", SANE_ROW));

  {
    // The loader's ERROR line names the fault (whether or not its logger was made before).
    test_log::ExpectErrors says(
        *c.loader_says ? std::vector<std::string>{c.loader_says} : std::vector<std::string>{},
        *c.loader_says != 0);
    EXPECT_EQ(wave_db.load("hostile", GAME_MODE_CAMPAIGN), c.loads);
    EXPECT_EQ(wave_db.initial_gold(), c.gold);
    if (c.loads) {
      ASSERT_EQ(wave_db.groups_count(), 1);
      EXPECT_EQ(static_cast<int>(wave_db.group(1)->waves.size()), c.records);
    }
  }

  const std::string report = stage_lint::lint_stage("hostile").text();
  if (*c.lint_says) {
    EXPECT_NE(report.find(c.lint_says), std::string::npos) << c.name << "\n" << report;
  }
  // The sane heroic table is never blamed.
  EXPECT_EQ(report.find("hostile_waves_heroic.tbl"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileWaveTables, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<HostileWaves>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

TEST(StageLint, AnEndlessStageNeedsNoCampaignTable) {
  test_log::FixtureGap gap({"wave_db.ERROR"});
  LevelDirs dirs;
  dirs.write_level("arena_waves_endless",
                   "return { cash = 100, pathConfig = { { 0 } }, score = {}, difficulties = {"
                   " { max_paths = 1, bossWaves = {}, waves = { { spawns = {"
                   " { creep = 'enemy_a', cant = 2 }, { creep = 'enemy_a', cant = 1,"
                   " cant_cicle = 1, cant_increment = 1e12 } } } } } } }");
  const std::string report = stage_lint::lint_stage("arena").text();
  EXPECT_EQ(report.find("_waves_campaign"), std::string::npos) << report;
  EXPECT_NE(report.find("difficulty 1 wave 1 spawn row 2 asks for 1000000000001 creeps"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("spawn row 1 asks"), std::string::npos) << report;
  grid_db.init();
  path_db.init();
  wave_db.init();
}

}  // namespace
