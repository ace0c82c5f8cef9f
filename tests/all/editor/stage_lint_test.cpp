#include "all/editor/stage_lint.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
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

// The ground a design fixes under a node or a point, on the shipped beach stage's files: its
// gunboats' stop on water holds; land there, a point on open sea said to be land, and a node the
// stage lacks are each one error that names the place.
TEST(StageLint, TheGroundUnderANodeOrAPointIsChecked) {
  LevelDirs dirs;
  for (const char* part : {"paths", "grid", "loc"}) {
    std::ifstream in(std::string(VH_SOURCE_DIR) + "/vh2/data/levels/level16_" + part + ".tbl",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    dirs.write_level(std::string("beach_") + part, text.str());
  }
  auto errors_of = [](const std::string& terrain) {
    level_files::ReadResult r = level_files::read_text(
        "return { terrain = " + terrain + " }", "expect", &level_utils::stage_data_env());
    EXPECT_TRUE(r.ok()) << r.error;
    std::vector<std::string> out;
    for (const stage_lint::Issue& i : stage_lint::lint_stage("beach", r.value).issues) {
      if (i.text.find("ground") != std::string::npos) out.push_back(i.text);
    }
    return out;
  };
  EXPECT_TRUE(errors_of("{ { path = 6, node = 32, value = TERRAIN_WATER } }").empty());
  struct Case {
    const char* terrain;
    const char* says;
  } cases[] = {
      {"{ { path = 6, node = 52, value = TERRAIN_LAND } }", "the ground at node 52 of path 6 is"},
      {"{ { pos = v(520, 548), value = TERRAIN_LAND } }", "the ground at (520, 548) is W:"},
      {"{ { path = 6, node = 5000, value = TERRAIN_WATER } }",
       "the ground of node 5000 of path 6 is fixed, but the stage lacks it"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> got = errors_of(c.terrain);
    ASSERT_EQ(got.size(), 1u) << c.terrain;
    EXPECT_NE(got[0].find(c.says), std::string::npos) << got[0];
  }
  grid_db.init();
  path_db.init();
  wave_db.init();
}

}  // namespace
