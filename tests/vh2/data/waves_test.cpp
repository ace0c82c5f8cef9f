// The shipped wave tables: the parts the game's design fixes (gold, groups, each given
// record's creeps and spawning end), and how the wave-spawn system plays them at both tick
// lengths: group timing, early-call gold, alternation, whale waves and gem carriers.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <fmt/printf.h>

#include "all/components/all.h"
#include "all/level_files.h"
#include "all/path_db.h"
#include "all/systems_wave_spawn.h"
#include "all/wave_db.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/rules_test_support.h"
#include "tests/support/expected_errors.h"
#include "vh2/game_module.h"

namespace {

using zcore::Value;

// Joins the source root macro with the shipped wave folder, so the tables under test are the
// game's real ones and not copies kept beside the tests.
std::string waves_dir() {
  return std::string(VH_SOURCE_DIR) + "/vh2/data/waves";
}

// A record the design gives: its place, path, creeps per template and spawning end (frames).
struct GivenRecord {
  // Counted from 1, like index: the value goes to wave_db.group() as it stands, while index has 1
  // taken off before it is used on the group's waves vector.
  int group;
  // With two own records in a group, the first extra one has index 3. Such an index exists only
  // after wave_db.load(), which brings in the extra list, and not after load_value() on the table
  // alone.
  int index;  // in its group, extra records after the table's own
  int path;
  // Compared as a whole map with the result of creeps_of, so a template missing here but sent by
  // the record fails the test just as a wrong count does.
  std::map<std::string, int> creeps;
  // Frames from the sending of the group, counted as end_of counts them: the delay at the start is
  // in, and so is the last row's spawning time.
  int end;
};

// One wave file and what is fixed about it. When whole is false, groups and creeps hold fillers (0
// and an empty map) that the test does not look at, and just cash and the listed records are
// compared.
struct GivenTable {
  // The name carries two keys: its first seven characters are the stage given to wave_db.load(),
  // and its ending picks the mode through mode_of. In "level17_waves_heroic" these are "level17"
  // and heroic.
  std::string name;
  int cash;
  bool whole;  // the design gives every group: their number and creeps are fixed too
  // Compared with groups_count() just for whole tables, so the 0 in the other entries does not
  // claim an empty table.
  int groups;
  // Whale waves from an extra list are left out of these sums. Level 17 heroic has 15
  // enemy_deviltide here, all from group 1 record 1, although its five whale records send another
  // 25.
  std::map<std::string, int> creeps;  // of the table's own records, when whole
  std::vector<GivenRecord> records;
};

// clang-format off
const std::vector<GivenTable>& given() {
  // Built once, on the first call, and handed out by reference. Read a row as group, record, path,
  // creeps, end: {4, 1, 1, {bouncer 2, raider 2}, 770} says that record 1 of group 4 walks path 1,
  // sends four creeps and ends at frame 770. In a whole table the totals must agree with the
  // records: for level 1 campaign the raiders are 2 + 3 + 2 + 2 = 9. Rows with a higher index than
  // the table's own records, such as {1, 2, 7, ...} in level 17 heroic, describe records that the
  // extra list adds.
  static const std::vector<GivenTable> t = {
    {"level01_waves_campaign", 300, true, 6, {{"enemy_bouncer", 75}, {"enemy_desert_raider", 9}},
     {
      {1, 1, 1, {{"enemy_bouncer", 3}}, 354},
      {1, 2, 2, {{"enemy_bouncer", 3}}, 192},
      {2, 1, 1, {{"enemy_bouncer", 4}}, 354},
      {2, 2, 2, {{"enemy_bouncer", 4}}, 328},
      {3, 1, 1, {{"enemy_bouncer", 7}}, 618},
      {3, 2, 2, {{"enemy_bouncer", 7}}, 593},
      {4, 1, 1, {{"enemy_bouncer", 2}, {"enemy_desert_raider", 2}}, 770},
      {4, 2, 2, {{"enemy_bouncer", 11}}, 1011},
      {5, 1, 1, {{"enemy_bouncer", 14}}, 1214},
      {5, 2, 2, {{"enemy_desert_raider", 3}}, 735},
      {6, 1, 1, {{"enemy_bouncer", 10}, {"enemy_desert_raider", 2}}, 522},
      {6, 2, 2, {{"enemy_bouncer", 10}, {"enemy_desert_raider", 2}}, 522},
     }},
    {"level01_waves_heroic", 350, true, 6, {{"enemy_bouncer", 72}, {"enemy_desert_raider", 12}},
     {
      {1, 1, 1, {{"enemy_bouncer", 6}}, 328},
      {1, 2, 2, {{"enemy_bouncer", 6}}, 328},
      {2, 1, 1, {{"enemy_bouncer", 7}, {"enemy_desert_raider", 1}}, 257},
      {3, 1, 2, {{"enemy_bouncer", 8}, {"enemy_desert_raider", 1}}, 232},
      {4, 1, 1, {{"enemy_bouncer", 6}, {"enemy_desert_raider", 1}}, 372},
      {4, 2, 2, {{"enemy_bouncer", 6}, {"enemy_desert_raider", 1}}, 406},
      {5, 1, 1, {{"enemy_bouncer", 12}}, 716},
      {5, 2, 2, {{"enemy_bouncer", 12}}, 789},
      {6, 1, 1, {{"enemy_bouncer", 5}, {"enemy_desert_raider", 4}}, 732},
      {6, 2, 2, {{"enemy_bouncer", 4}, {"enemy_desert_raider", 4}}, 662},
     }},
    {"level01_waves_iron", 400, true, 1, {{"enemy_bouncer", 80}, {"enemy_desert_raider", 6}},
     {
      {1, 1, 1, {{"enemy_bouncer", 40}, {"enemy_desert_raider", 3}}, 4629},
      {1, 2, 2, {{"enemy_bouncer", 40}, {"enemy_desert_raider", 3}}, 4926},
     }},
    {"level02_waves_campaign", 520, false, 0, {},
     {
      {1, 1, 2, {{"enemy_bouncer", 20}}, 1320},
     }},
    {"level02_waves_heroic", 700, false, 0, {},
     {
      {1, 1, 1, {{"enemy_desert_wolf_small", 12}}, 403},
      {1, 2, 2, {{"enemy_desert_wolf_small", 12}}, 547},
      {2, 1, 1, {{"enemy_desert_wolf_small", 12}}, 386},
      {2, 2, 2, {{"enemy_bouncer", 14}}, 386},
      {3, 1, 1, {{"enemy_desert_raider", 9}}, 640},
     }},
    {"level02_waves_iron", 1020, true, 1, {{"enemy_bouncer", 36}, {"enemy_desert_raider", 26}, {"enemy_desert_wolf_small", 76}},
     {
      {1, 1, 1, {{"enemy_bouncer", 24}, {"enemy_desert_wolf_small", 76}}, 4248},
      {1, 2, 2, {{"enemy_bouncer", 12}, {"enemy_desert_raider", 26}}, 3141},
     }},
    {"level03_waves_campaign", 520, false, 0, {},
     {
      {1, 1, 1, {{"enemy_bouncer", 10}}, 660},
      {1, 2, 2, {{"enemy_bouncer", 10}}, 660},
      {2, 1, 2, {{"enemy_desert_wolf_small", 20}}, 1050},
      {3, 1, 1, {{"enemy_bouncer", 12}, {"enemy_desert_raider", 4}}, 1110},
      {3, 2, 2, {{"enemy_desert_wolf_small", 20}}, 1140},
     }},
    {"level03_waves_heroic", 700, false, 0, {},
     {
      {1, 1, 1, {{"enemy_bouncer", 18}, {"enemy_desert_raider", 2}}, 942},
      {2, 1, 2, {{"enemy_bouncer", 3}, {"enemy_desert_wolf_small", 28}, {"enemy_immortal", 1}}, 1022},
      {3, 1, 1, {{"enemy_bouncer", 30}, {"enemy_desert_raider", 3}}, 1671},
      {3, 2, 2, {{"enemy_bouncer", 10}, {"enemy_immortal", 2}}, 270},
     }},
    {"level03_waves_iron", 1020, false, 0, {},
     {
      {1, 1, 1, {{"enemy_desert_wolf", 3}, {"enemy_desert_wolf_small", 125}}, 5460},
     }},
    {"level04_waves_campaign", 600, false, 0, {},
     {
      {1, 1, 1, {{"enemy_bouncer", 8}, {"enemy_desert_raider", 2}, {"enemy_desert_wolf_small", 8}}, 584},
      {1, 2, 2, {{"enemy_bouncer", 10}}, 250},
      {2, 1, 2, {{"enemy_desert_raider", 3}, {"enemy_desert_wolf_small", 12}}, 424},
      {2, 2, 1, {{"enemy_bouncer", 18}}, 492},
      {3, 1, 1, {{"enemy_bouncer", 10}, {"enemy_desert_raider", 4}}, 930},
      {3, 2, 2, {{"enemy_bouncer", 10}, {"enemy_desert_raider", 4}}, 830},
     }},
    {"level04_waves_heroic", 1000, false, 0, {},
     {
      {1, 1, 1, {{"enemy_tremor", 18}}, 1618},
      {1, 2, 2, {{"enemy_bouncer", 40}, {"enemy_immortal", 2}}, 1776},
      {2, 1, 1, {{"enemy_desert_wolf_small", 34}, {"enemy_wasp", 8}}, 1806},
      {2, 2, 2, {{"enemy_immortal", 7}}, 530},
     }},
    {"level04_waves_iron", 1300, true, 1, {{"enemy_bouncer", 78}, {"enemy_desert_archer", 45}, {"enemy_desert_raider", 46}, {"enemy_desert_wolf", 69}, {"enemy_immortal", 29}, {"enemy_wasp", 48}},
     {
      {1, 1, 1, {{"enemy_desert_wolf", 69}, {"enemy_immortal", 29}}, 11175},
      {1, 2, 2, {{"enemy_bouncer", 78}, {"enemy_desert_archer", 45}, {"enemy_desert_raider", 46}, {"enemy_wasp", 48}}, 10674},
     }},
    {"level05_waves_campaign", 800, false, 0, {},
     {
      {1, 1, 1, {{"enemy_bouncer", 23}}, 1299},
      {1, 2, 2, {{"enemy_desert_raider", 5}}, 1107},
      {2, 1, 2, {{"enemy_bouncer", 28}, {"enemy_desert_raider", 6}}, 1734},
      {3, 1, 2, {{"enemy_bouncer", 15}, {"enemy_desert_raider", 6}}, 996},
      {3, 2, 1, {{"enemy_desert_wolf_small", 24}}, 856},
     }},
    {"level05_waves_heroic", 900, false, 0, {},
     {
      {1, 1, 1, {{"enemy_bouncer", 25}, {"enemy_desert_wolf_small", 5}}, 1395},
      {1, 2, 2, {{"enemy_bouncer", 25}, {"enemy_desert_wolf_small", 5}}, 1400},
      {1, 3, 3, {{"enemy_desert_wolf_small", 30}}, 1320},
     }},
    {"level05_waves_iron", 1000, true, 1, {{"enemy_bouncer", 310}, {"enemy_desert_raider", 74}, {"enemy_desert_wolf", 30}, {"enemy_desert_wolf_small", 30}, {"enemy_executioner", 2}, {"enemy_immortal", 4}},
     {
      {1, 1, 1, {{"enemy_bouncer", 90}, {"enemy_desert_raider", 37}, {"enemy_desert_wolf", 14}, {"enemy_desert_wolf_small", 10}, {"enemy_executioner", 1}, {"enemy_immortal", 2}}, 7599},
      {1, 2, 2, {{"enemy_bouncer", 90}, {"enemy_desert_raider", 27}, {"enemy_desert_wolf", 8}, {"enemy_desert_wolf_small", 10}, {"enemy_executioner", 1}, {"enemy_immortal", 2}}, 7350},
      {1, 3, 3, {{"enemy_bouncer", 130}, {"enemy_desert_raider", 10}, {"enemy_desert_wolf", 8}, {"enemy_desert_wolf_small", 10}}, 8217},
     }},
    {"level06_waves_campaign", 1000, false, 0, {},
     {
      {1, 1, 1, {{"enemy_desert_raider", 10}}, 922},
      {1, 2, 3, {{"enemy_bouncer", 30}}, 1320},
      {2, 1, 1, {{"enemy_desert_raider", 10}}, 594},
      {2, 2, 2, {{"enemy_desert_wolf_small", 12}}, 266},
      {2, 3, 3, {{"enemy_bouncer", 26}}, 794},
     }},
    {"level06_waves_heroic", 1500, false, 0, {},
     {
      {1, 1, 1, {{"enemy_tremor", 12}}, 947},
      {1, 2, 3, {{"enemy_desert_raider", 8}}, 480},
      {1, 3, 2, {{"enemy_bouncer", 31}}, 1352},
      {2, 1, 1, {{"enemy_tremor", 12}}, 1416},
     }},
    {"level06_waves_iron", 1900, false, 0, {},
     {
      {1, 1, 1, {{"enemy_executioner", 3}, {"enemy_fallen", 237}}, 11618},
     }},
    {"level07_waves_campaign", 800, false, 0, {},
     {
      {1, 1, 2, {{"enemy_jungle_spider_small", 24}}, 1276},
      {2, 1, 1, {{"enemy_cannibal", 15}}, 1552},
      {3, 1, 1, {{"enemy_cannibal", 10}}, 845},
      {3, 2, 2, {{"enemy_jungle_spider_small", 18}}, 1112},
     }},
    {"level07_waves_heroic", 1850, false, 0, {},
     {
      {1, 1, 3, {{"enemy_cannibal", 14}}, 1496},
      {1, 2, 4, {{"enemy_cannibal", 10}}, 1200},
      {1, 3, 2, {{"enemy_jungle_spider_small", 18}}, 1368},
      {2, 1, 3, {{"enemy_cannibal", 17}}, 1917},
      {2, 2, 4, {{"enemy_cannibal", 10}}, 1284},
      {2, 3, 1, {{"enemy_shaman_priest", 2}}, 1000},
      {2, 4, 2, {{"enemy_jungle_spider_small", 25}}, 1956},
     }},
    {"level07_waves_iron", 2900, false, 0, {},
     {
      {1, 1, 1, {{"enemy_wasp", 81}}, 6064},
     }},
    {"level08_waves_campaign", 1150, false, 0, {},
     {
      {1, 1, 1, {{"enemy_cannibal", 5}}, 421},
      {1, 2, 2, {{"enemy_cannibal", 4}}, 390},
      {2, 1, 1, {{"enemy_cannibal", 12}}, 977},
      {2, 2, 2, {{"enemy_cannibal", 5}}, 441},
      {3, 1, 1, {{"enemy_cannibal", 8}, {"enemy_hunter", 4}}, 1264},
      {3, 2, 2, {{"enemy_cannibal", 5}}, 370},
      {3, 3, 3, {{"enemy_hunter", 3}}, 153},
     }},
    {"level08_waves_heroic", 2000, false, 0, {},
     {
      {1, 1, 1, {{"enemy_cannibal", 16}, {"enemy_jungle_spider_small", 3}}, 510},
     }},
    {"level09_waves_campaign", 1000, false, 0, {},
     {
      {1, 1, 2, {{"enemy_cannibal", 8}}, 756},
      {1, 2, 3, {{"enemy_jungle_spider_small", 22}}, 1675},
      {2, 1, 2, {{"enemy_cannibal", 10}}, 910},
      {2, 2, 3, {{"enemy_jungle_spider_big", 1}, {"enemy_jungle_spider_small", 16}}, 1558},
     }},
    {"level09_waves_heroic", 2000, false, 0, {},
     {
      {1, 1, 1, {{"enemy_savage_bird_rider", 6}}, 1095},
      {1, 2, 2, {{"enemy_cannibal", 6}}, 628},
      {1, 3, 3, {{"enemy_savage_bird_rider", 6}}, 1045},
     }},
    {"level09_waves_iron", 3000, true, 1, {{"enemy_alien_breeder", 115}, {"enemy_alien_reaper", 27}, {"enemy_jungle_spider_small", 49}},
     {
      {1, 1, 1, {{"enemy_alien_breeder", 29}, {"enemy_jungle_spider_small", 41}}, 6456},
      {1, 2, 2, {{"enemy_alien_breeder", 42}, {"enemy_alien_reaper", 14}, {"enemy_jungle_spider_small", 8}}, 6068},
      {1, 3, 3, {{"enemy_alien_breeder", 44}, {"enemy_alien_reaper", 13}}, 6406},
     }},
    {"level10_waves_campaign", 1250, false, 0, {},
     {
      {1, 1, 2, {{"enemy_cannibal", 10}}, 1004},
      {1, 2, 1, {{"enemy_hunter", 10}}, 985},
      {2, 1, 2, {{"enemy_cannibal", 8}, {"enemy_shaman_shield", 1}}, 605},
      {2, 2, 1, {{"enemy_cannibal", 3}, {"enemy_hunter", 9}}, 941},
     }},
    {"level10_waves_heroic", 2000, false, 0, {},
     {
      {1, 1, 2, {{"enemy_cannibal", 35}}, 1600},
      {2, 1, 1, {{"enemy_cannibal", 35}}, 2570},
      {3, 1, 1, {{"enemy_cannibal", 24}, {"enemy_shaman_magic", 1}, {"enemy_shaman_shield", 1}}, 2308},
      {3, 2, 2, {{"enemy_cannibal", 24}, {"enemy_shaman_priest", 2}}, 1852},
     }},
    {"level11_waves_campaign", 1400, false, 0, {},
     {
      {1, 1, 1, {{"enemy_cannibal", 5}, {"enemy_shaman_shield", 1}}, 484},
      {1, 2, 2, {{"enemy_cannibal", 5}, {"enemy_shaman_magic", 1}}, 499},
      {2, 1, 2, {{"enemy_cannibal", 8}, {"enemy_shaman_shield", 1}}, 817},
      {2, 2, 1, {{"enemy_cannibal", 8}, {"enemy_shaman_magic", 1}}, 823},
     }},
    {"level11_waves_heroic", 3000, false, 0, {},
     {
      {1, 1, 1, {{"enemy_gorilla", 2}}, 800},
      {1, 2, 2, {{"enemy_cannibal", 16}, {"enemy_shaman_priest", 2}}, 990},
     }},
    {"level11_waves_iron", 1000, true, 1, {{"enemy_alien_reaper", 16}, {"enemy_cannibal", 144}, {"enemy_gorilla", 8}, {"enemy_hunter", 14}, {"enemy_jungle_spider_big", 2}, {"enemy_jungle_spider_small", 22}, {"enemy_shaman_magic", 4}, {"enemy_shaman_necro", 2}, {"enemy_shaman_priest", 2}, {"enemy_shaman_shield", 2}, {"enemy_wasp", 8}},
     {
      {1, 1, 1, {{"enemy_alien_reaper", 8}, {"enemy_cannibal", 67}, {"enemy_gorilla", 5}, {"enemy_hunter", 2}, {"enemy_jungle_spider_small", 11}, {"enemy_shaman_magic", 2}, {"enemy_shaman_necro", 2}, {"enemy_shaman_shield", 1}, {"enemy_wasp", 4}}, 7604},
      {1, 2, 2, {{"enemy_alien_reaper", 8}, {"enemy_cannibal", 77}, {"enemy_gorilla", 3}, {"enemy_hunter", 12}, {"enemy_jungle_spider_big", 2}, {"enemy_jungle_spider_small", 11}, {"enemy_shaman_magic", 2}, {"enemy_shaman_priest", 2}, {"enemy_shaman_shield", 1}, {"enemy_wasp", 4}}, 8009},
     }},
    {"level12_waves_campaign", 1200, false, 0, {},
     {
      {1, 1, 2, {{"enemy_broodguard", 6}}, 538},
      {1, 2, 4, {{"enemy_broodguard", 6}}, 538},
      {2, 1, 2, {{"enemy_broodguard", 8}}, 560},
      {2, 2, 4, {{"enemy_broodguard", 8}}, 560},
      {3, 1, 2, {{"enemy_nightscale", 7}}, 782},
      {3, 2, 4, {{"enemy_broodguard", 9}}, 802},
     }},
    {"level12_waves_heroic", 3000, false, 0, {},
     {
      {1, 1, 1, {{"enemy_broodguard", 12}}, 536},
      {1, 2, 3, {{"enemy_broodguard", 20}}, 920},
      {2, 1, 1, {{"enemy_broodguard", 13}, {"enemy_nightscale", 8}}, 806},
      {2, 2, 2, {{"enemy_broodguard", 16}}, 810},
      {2, 3, 4, {{"enemy_broodguard", 10}, {"enemy_razorwing", 5}}, 752},
     }},
    {"level12_waves_iron", 3500, false, 0, {},
     {
      {1, 1, 1, {{"enemy_broodguard", 35}, {"enemy_nightscale", 14}}, 7754},
     }},
    {"level13_waves_campaign", 1500, false, 0, {},
     {
      {1, 1, 1, {{"enemy_broodguard", 4}, {"enemy_myrmidon", 1}}, 504},
      {1, 2, 2, {{"enemy_broodguard", 8}}, 606},
      {2, 1, 1, {{"enemy_broodguard", 10}}, 670},
      {2, 2, 2, {{"enemy_broodguard", 10}}, 670},
      {3, 1, 1, {{"enemy_broodguard", 16}}, 962},
      {3, 2, 2, {{"enemy_blazefang", 3}}, 514},
     }},
    {"level13_waves_heroic", 2400, false, 0, {},
     {
      {1, 1, 1, {{"enemy_broodguard", 14}}, 642},
      {1, 2, 2, {{"enemy_broodguard", 14}}, 642},
      {2, 1, 1, {{"enemy_broodguard", 15}, {"enemy_nightscale", 8}}, 1082},
      {2, 2, 4, {{"enemy_razorwing", 12}}, 812},
      {2, 3, 3, {{"enemy_razorwing", 12}}, 827},
     }},
    {"level13_waves_iron", 3800, false, 0, {},
     {
      {1, 1, 1, {{"enemy_blazefang", 9}, {"enemy_broodguard", 18}, {"enemy_brute", 2}, {"enemy_darter", 45}, {"enemy_razorwing", 3}}, 11434},
     }},
    {"level14_waves_campaign", 1700, false, 0, {},
     {
      {1, 1, 2, {{"enemy_broodguard", 6}, {"enemy_darter", 3}}, 488},
      {1, 2, 3, {{"enemy_broodguard", 9}}, 488},
      {2, 1, 2, {{"enemy_broodguard", 14}}, 748},
      {2, 2, 3, {{"enemy_broodguard", 4}, {"enemy_myrmidon", 2}}, 378},
      {3, 1, 2, {{"enemy_blazefang", 2}}, 0},
      {3, 2, 1, {{"enemy_broodguard", 12}}, 670},
      {3, 3, 3, {{"enemy_myrmidon", 3}}, 100},
      {3, 4, 4, {{"enemy_broodguard", 6}}, 306},
     }},
    {"level14_waves_heroic", 2400, false, 0, {},
     {
      {1, 1, 2, {{"enemy_broodguard", 16}, {"enemy_razorwing", 25}}, 2398},
      {1, 2, 3, {{"enemy_broodguard", 18}, {"enemy_myrmidon", 7}}, 2334},
     }},
    {"level14_waves_iron", 1000, true, 1, {{"enemy_broodguard", 156}, {"enemy_brute", 2}, {"enemy_myrmidon", 17}, {"enemy_razorwing", 6}},
     {
      {1, 1, 1, {{"enemy_broodguard", 32}}, 8758},
      {1, 2, 2, {{"enemy_broodguard", 28}, {"enemy_brute", 1}}, 6932},
      {1, 3, 3, {{"enemy_broodguard", 28}, {"enemy_brute", 1}, {"enemy_myrmidon", 3}, {"enemy_razorwing", 6}}, 6794},
      {1, 4, 4, {{"enemy_broodguard", 35}}, 8725},
      {1, 5, 5, {{"enemy_myrmidon", 14}}, 6400},
      {1, 6, 6, {{"enemy_broodguard", 33}}, 8562},
     }},
    {"level15_waves_campaign", 1900, false, 0, {},
     {
      {1, 1, 1, {{"enemy_broodguard", 4}}, 658},
      {1, 2, 2, {{"enemy_broodguard", 4}}, 683},
      {1, 3, 3, {{"enemy_broodguard", 4}}, 658},
      {1, 4, 4, {{"enemy_broodguard", 4}}, 678},
      {2, 1, 2, {{"enemy_broodguard", 5}, {"enemy_darter", 5}}, 874},
      {2, 2, 3, {{"enemy_broodguard", 5}, {"enemy_darter", 5}}, 874},
     }},
    {"level15_waves_heroic", 4000, false, 0, {},
     {
      {1, 1, 1, {{"enemy_broodguard", 21}, {"enemy_myrmidon", 5}}, 1548},
      {1, 2, 4, {{"enemy_blazefang", 4}, {"enemy_broodguard", 19}}, 1152},
      {2, 1, 1, {{"enemy_myrmidon", 8}}, 900},
     }},
    {"level15_waves_iron", 5000, true, 1, {{"enemy_blazefang", 80}, {"enemy_broodguard", 20}, {"enemy_brute", 11}, {"enemy_darter", 17}, {"enemy_myrmidon", 20}, {"enemy_nightscale", 60}},
     {
      {1, 1, 1, {{"enemy_blazefang", 18}, {"enemy_brute", 2}, {"enemy_darter", 10}, {"enemy_myrmidon", 3}, {"enemy_nightscale", 12}}, 9926},
      {1, 2, 2, {{"enemy_blazefang", 22}, {"enemy_broodguard", 10}, {"enemy_brute", 3}, {"enemy_myrmidon", 7}, {"enemy_nightscale", 15}}, 9674},
      {1, 3, 3, {{"enemy_blazefang", 22}, {"enemy_broodguard", 10}, {"enemy_brute", 3}, {"enemy_myrmidon", 7}, {"enemy_nightscale", 15}}, 9774},
      {1, 4, 4, {{"enemy_blazefang", 18}, {"enemy_brute", 3}, {"enemy_darter", 7}, {"enemy_myrmidon", 3}, {"enemy_nightscale", 18}}, 10445},
     }},
    {"level16_waves_campaign", 900, false, 0, {},
     {
      {1, 1, 1, {{"enemy_bouncer", 12}, {"enemy_desert_raider", 5}}, 380},
      {1, 2, 2, {{"enemy_desert_wolf", 12}, {"enemy_desert_wolf_small", 29}}, 1165},
     }},
    {"level16_waves_heroic", 1500, false, 0, {},
     {
      {1, 1, 1, {{"enemy_desert_archer", 10}, {"enemy_immortal", 8}}, 990},
      {1, 2, 2, {{"enemy_desert_archer", 10}, {"enemy_immortal", 9}}, 1090},
      {2, 1, 1, {{"enemy_desert_archer", 10}}, 350},
      {2, 2, 3, {{"enemy_blacksurge", 1}, {"enemy_greenfin", 12}}, 2410},
      {2, 3, 4, {{"enemy_greenfin", 9}}, 2090},
     }},
    {"level16_waves_iron", 2500, false, 0, {},
     {
      {1, 1, 1, {{"enemy_bouncer", 35}, {"enemy_desert_archer", 12}, {"enemy_desert_raider", 31}, {"enemy_immortal", 8}}, 6750},
     }},
    {"level17_waves_campaign", 1800, false, 0, {},
     {
      {1, 1, 1, {{"enemy_desert_wolf", 20}}, 1275},
      {1, 2, 2, {{"enemy_greenfin", 18}}, 1290},
      {2, 1, 1, {{"enemy_desert_wolf", 8}}, 760},
      {2, 2, 3, {{"enemy_greenfin", 9}}, 920},
      {2, 3, 4, {{"enemy_greenfin", 7}}, 860},
      {6, 4, 6, {{"decal_whale", 1}, {"enemy_deviltide", 2}, {"enemy_greenfin", 3}}, 585},
      {9, 6, 8, {{"decal_whale", 1}, {"enemy_greenfin", 5}}, 320},
      {9, 7, 8, {{"decal_whale", 1}, {"enemy_deviltide", 3}, {"enemy_greenfin", 3}}, 1310},
     }},
    {"level17_waves_heroic", 3000, true, 6, {{"enemy_blacksurge", 4}, {"enemy_bloodshell", 4}, {"enemy_deviltide", 15}, {"enemy_deviltide_shark", 23}, {"enemy_redspine", 38}},
     {
      {1, 1, 5, {{"enemy_deviltide", 15}, {"enemy_redspine", 6}}, 1815},
      {2, 1, 3, {{"enemy_deviltide_shark", 11}}, 1430},
      {2, 2, 5, {{"enemy_redspine", 7}}, 1000},
      {3, 1, 2, {{"enemy_redspine", 1}}, 950},
      {3, 2, 3, {{"enemy_redspine", 1}}, 700},
      {3, 3, 5, {{"enemy_bloodshell", 1}}, 0},
      {4, 1, 5, {{"enemy_redspine", 4}}, 1300},
      {5, 1, 2, {{"enemy_bloodshell", 1}, {"enemy_redspine", 2}}, 1000},
      {5, 2, 3, {{"enemy_blacksurge", 2}}, 800},
      {5, 3, 5, {{"enemy_blacksurge", 2}, {"enemy_redspine", 3}}, 1700},
      {6, 1, 2, {{"enemy_bloodshell", 2}}, 1800},
      {6, 2, 3, {{"enemy_deviltide_shark", 12}, {"enemy_redspine", 2}}, 1450},
      {6, 3, 5, {{"enemy_redspine", 12}}, 1700},
      {1, 2, 7, {{"decal_whale", 1}, {"enemy_deviltide", 3}}, 380},
      {1, 3, 7, {{"decal_whale", 1}, {"enemy_deviltide", 5}}, 950},
      {2, 3, 7, {{"decal_whale", 1}, {"enemy_deviltide", 5}}, 290},
      {2, 4, 6, {{"decal_whale", 1}, {"enemy_deviltide", 5}}, 620},
      {2, 5, 6, {{"decal_whale", 1}, {"enemy_deviltide", 7}}, 1430},
     }},
    {"level17_waves_iron", 2260, true, 1, {{"enemy_blacksurge", 4}, {"enemy_bloodshell", 5}, {"enemy_bluegale", 2}, {"enemy_deviltide_shark", 37}, {"enemy_greenfin", 84}, {"enemy_redspine", 4}},
     {
      {1, 1, 2, {{"enemy_bloodshell", 3}, {"enemy_bluegale", 1}, {"enemy_greenfin", 18}}, 9925},
      {1, 2, 3, {{"enemy_blacksurge", 1}, {"enemy_bloodshell", 1}, {"enemy_deviltide_shark", 37}, {"enemy_greenfin", 12}, {"enemy_redspine", 3}}, 10555},
      {1, 3, 4, {{"enemy_blacksurge", 1}, {"enemy_greenfin", 36}}, 9455},
      {1, 4, 5, {{"enemy_blacksurge", 2}, {"enemy_bloodshell", 1}, {"enemy_bluegale", 1}, {"enemy_greenfin", 18}, {"enemy_redspine", 1}}, 10060},
     }},
    {"level18_waves_campaign", 1700, false, 0, {},
     {
      {1, 1, 1, {{"enemy_greenfin", 16}}, 1280},
      {1, 2, 5, {{"enemy_greenfin", 12}}, 1180},
     }},
    {"level18_waves_heroic", 1800, false, 0, {},
     {
      {1, 1, 1, {{"enemy_greenfin", 20}}, 2220},
      {1, 2, 5, {{"enemy_greenfin", 12}}, 1700},
      {2, 1, 1, {{"enemy_greenfin", 16}}, 2460},
      {2, 2, 5, {{"enemy_deviltide", 16}}, 2700},
      {2, 3, 3, {{"enemy_greenfin", 12}}, 1360},
     }},
    {"level18_waves_iron", 3500, false, 0, {},
     {
      {1, 1, 1, {{"enemy_blacksurge", 7}, {"enemy_bloodshell", 3}, {"enemy_bluegale", 2}, {"enemy_greenfin", 4}, {"enemy_redspine", 2}}, 11170},
     }},
    {"level19_waves_campaign", 900, false, 0, {},
     {
      {1, 1, 1, {{"enemy_halloween_zombie", 10}}, 900},
      {1, 2, 2, {{"enemy_halloween_zombie", 20}}, 1600},
      {2, 1, 1, {{"enemy_halloween_zombie", 9}}, 1180},
      {2, 2, 2, {{"enemy_halloween_zombie", 18}}, 1780},
      {2, 3, 4, {{"enemy_halloween_zombie", 9}}, 1180},
     }},
    {"level19_waves_heroic", 2000, false, 0, {},
     {
      {1, 1, 1, {{"enemy_ghoul", 3}, {"enemy_halloween_zombie", 7}}, 605},
      {1, 2, 2, {{"enemy_ghoul", 5}}, 390},
      {2, 2, 4, {{"enemy_ghoul", 9}}, 1150},
     }},
    {"level19_waves_iron", 2000, true, 1, {{"enemy_abomination", 18}, {"enemy_bat", 130}, {"enemy_ghoul", 11}, {"enemy_halloween_zombie", 120}},
     {
      {1, 1, 2, {{"enemy_bat", 48}, {"enemy_ghoul", 11}}, 9930},
      {1, 2, 3, {{"enemy_bat", 58}}, 9670},
      {1, 3, 4, {{"enemy_abomination", 8}, {"enemy_bat", 17}, {"enemy_halloween_zombie", 60}}, 11850},
      {1, 4, 1, {{"enemy_abomination", 10}, {"enemy_bat", 7}, {"enemy_halloween_zombie", 60}}, 11190},
     }},
    {"level20_waves_campaign", 1500, false, 0, {},
     {
      {1, 1, 2, {{"enemy_ghoul", 1}, {"enemy_halloween_zombie", 27}}, 2825},
      {1, 2, 3, {{"enemy_ghoul", 1}, {"enemy_halloween_zombie", 27}}, 2615},
      {2, 1, 1, {{"enemy_ghoul", 4}}, 1180},
      {2, 2, 2, {{"enemy_ghoul", 4}}, 1650},
      {2, 3, 3, {{"enemy_ghoul", 4}}, 970},
      {2, 4, 4, {{"enemy_ghoul", 4}}, 1410},
     }},
    {"level20_waves_heroic", 2200, false, 0, {},
     {
      {1, 1, 2, {{"enemy_ghost", 3}, {"enemy_lycan", 1}, {"enemy_phantom_warrior", 1}, {"enemy_werewolf", 2}}, 840},
      {2, 1, 1, {{"enemy_abomination", 2}, {"enemy_ghost", 3}}, 1980},
      {2, 2, 4, {{"enemy_bat", 5}}, 1460},
      {2, 3, 5, {{"enemy_bat", 5}}, 1460},
     }},
    {"level20_waves_iron", 2840, true, 1, {{"enemy_lycan", 12}, {"enemy_werewolf", 60}},
     {
      {1, 1, 1, {{"enemy_werewolf", 7}}, 7960},
      {1, 2, 2, {{"enemy_lycan", 6}, {"enemy_werewolf", 23}}, 10450},
      {1, 3, 3, {{"enemy_lycan", 3}, {"enemy_werewolf", 24}}, 10660},
      {1, 4, 5, {{"enemy_lycan", 3}, {"enemy_werewolf", 6}}, 5280},
     }},
    {"level21_waves_campaign", 1300, false, 0, {},
     {
      {1, 1, 4, {{"enemy_ghoul", 6}}, 590},
      {2, 1, 2, {{"enemy_abomination", 2}, {"enemy_halloween_zombie", 15}}, 850},
      {2, 2, 3, {{"enemy_ghoul", 6}, {"enemy_halloween_zombie", 6}}, 660},
      {2, 3, 4, {{"enemy_ghoul", 3}}, 230},
     }},
    {"level21_waves_heroic", 2000, false, 0, {},
     {
      {1, 1, 1, {{"enemy_ghost", 3}}, 300},
      {1, 2, 2, {{"enemy_abomination", 2}, {"enemy_halloween_zombie", 18}}, 520},
     }},
    {"level21_waves_iron", 3720, false, 0, {},
     {
      {1, 1, 1, {{"enemy_abomination", 2}, {"enemy_werewolf", 4}}, 5500},
      {1, 2, 2, {{"enemy_abomination", 2}, {"enemy_lycan", 3}, {"enemy_werewolf", 7}}, 5350},
     }},
    {"level22_waves_campaign", 900, false, 0, {},
     {
      {1, 1, 1, {{"enemy_broodguard", 12}}, 380},
      {1, 2, 2, {{"enemy_darter", 8}}, 720},
      {2, 1, 1, {{"enemy_broodguard", 13}, {"enemy_myrmidon", 4}}, 490},
      {2, 2, 3, {{"enemy_darter", 7}}, 420},
     }},
    {"level22_waves_heroic", 1500, false, 0, {},
     {
      {1, 1, 2, {{"enemy_myrmidon", 5}}, 750},
      {1, 2, 3, {{"enemy_broodguard", 12}}, 1410},
      {1, 3, 4, {{"enemy_broodguard", 9}}, 1270},
      {1, 4, 3, {{"enemy_broodguard", 5}}, 400},
     }},
    {"level99_waves_campaign", 1800, false, 0, {},
     {
      {1, 1, 1, {{"enemy_desert_wolf", 20}}, 1275},
      {1, 2, 2, {{"enemy_greenfin", 18}}, 1290},
      {2, 1, 1, {{"enemy_desert_wolf", 8}}, 760},
      {2, 2, 3, {{"enemy_greenfin", 9}}, 920},
      {2, 3, 4, {{"enemy_greenfin", 7}}, 860},
     }},

  };
  return t;
}
// clang-format on

int end_of(const WaveRecord& w) {
  // Adds up in double and cuts to whole frames once at the end, so fractions in single rows are
  // summed before they are dropped. With a delay of 100, a row of 3 creeps at interval 20 and
  // interval_next 50, then a pause row of interval 30, the end is 100 + 60 + 50 + 30 = 240.
  double t = w.delay;
  for (size_t k = 0; k < w.spawns.size(); ++k) {
    const SpawnRow& r = w.spawns[k];
    // A row with max 0 sends nothing but still lasts one interval, which makes it a pause. For
    // spawning rows the interval is counted once per creep, so the wait after the last creep
    // belongs to the row.
    t += r.max > 0 ? r.max * r.interval : r.interval;
    // The gap to a following row exists only between rows. Counting it after the last row too
    // would put the end later than the spawning it measures.
    if (k + 1 < w.spawns.size()) t += r.interval_next;
  }
  return static_cast<int>(t);
}

std::map<std::string, int> creeps_of(const WaveRecord& w) {
  // Replays each row's choice of template instead of reading max alone, because a row with
  // creep_aux splits its max between two names. A row with max 0 adds no entry, so pause rows
  // leave no zero counts that would upset the map comparison.
  std::map<std::string, int> out;
  for (const SpawnRow& row : w.spawns) {
    // Set anew for each row, as is made: the alternation does not carry over, and a row begins
    // with its main creep.
    std::string current = row.creep;
    int made = 0;
    for (int k = 1; k <= row.max; ++k) {
      // Changes over before the creep is counted, once the block is full. With max 5 and max_same
      // 2 the row gives main, main, aux, aux, main: three of the main creep and two of the other.
      // Without a second creep, or with max_same at 0, the row keeps to its main one.
      if (row.creep_aux && row.max_same > 0 && made >= row.max_same) {
        current = current == row.creep ? *row.creep_aux : row.creep;
        made = 0;
      }
      ++out[current];
      ++made;
    }
  }
  return out;
}

int mode_of(const std::string& name) {
  // Endless mode is not tried here. The names passed in come from given(), whose tables are
  // campaign, heroic and iron ones; the endless tests name their mode themselves.
  for (int m : {GAME_MODE_CAMPAIGN, GAME_MODE_HEROIC, GAME_MODE_IRON}) {
    const std::string word = WaveDb::mode_word(m);
    // The length test comes first because the sizes are unsigned: for a name shorter than the
    // word, the subtraction on the next line would wrap round to a huge position and compare would
    // throw.
    if (name.size() > word.size() &&
        name.compare(name.size() - word.size(), word.size(), word) == 0)
      return m;
  }
  // Reached when no mode word ends the name.
  return 0;
}

// Fixture for the tests that look at loaded tables without a battle. The table and the folder
// setting are held outside the fixture, so the constructor points the loader at the shipped folder
// and the destructor puts both back for whichever test runs next.
class ShippedWaves : public ::testing::Test {
 protected:
  ShippedWaves() { level_files::set_dirs("", waves_dir()); }
  ~ShippedWaves() override {
    // Without this the last table loaded would stay in wave_db after the test.
    wave_db.init();
    level_files::set_dirs("", "");
  }
};

TEST_F(ShippedWaves, HoldTheGivenPartsOfTheirDesign) {
  for (const GivenTable& g : given()) {
    // Names the table in a failure message, which the loop would otherwise not show. The scope
    // ends with each turn of the loop.
    SCOPED_TRACE(g.name);
    const int mode = mode_of(g.name);
    // The table's own records, without an extra list.
    level_files::ReadResult own = level_files::read(level_files::wave_file(g.name));
    // An ASSERT leaves the whole test, so a table that cannot be read also stops the check of the
    // tables after it. The EXPECT lines below let the loop go on.
    ASSERT_TRUE(own.ok()) << own.error;
    ASSERT_TRUE(wave_db.load_value(own.value, mode, g.name));
    EXPECT_EQ(wave_db.initial_gold(), g.cash);
    if (g.whole) {
      // The number of groups has its own check since the totals cannot show it: moving a record
      // into another group leaves the sums as they were.
      EXPECT_EQ(wave_db.groups_count(), g.groups);
      std::map<std::string, int> all;
      for (const WaveGroupPtr& group : wave_db.groups()) {
        for (const WaveRecord& w : group->waves) {
          // A template seen for the first time starts at 0, since operator[] on the map creates it
          // so. The totals therefore need no list of names in advance.
          for (const auto& [name, n] : creeps_of(w)) all[name] += n;
        }
      }
      // Both maps must match in full, so a creep the design does not name fails here even when the
      // named ones are right.
      EXPECT_EQ(all, g.creeps);
    }
    // As the battle loads it, with the extra list.
    ASSERT_TRUE(wave_db.load(g.name.substr(0, 7), mode));
    // The listed records are checked for partly given tables too. Groups and records outside the
    // list are not compared.
    for (const GivenRecord& r : g.records) {
      SCOPED_TRACE("group " + std::to_string(r.group) + " record " + std::to_string(r.index));
      const WaveGroupPtr group = wave_db.group(r.group);
      ASSERT_TRUE(group);
      // Guards the indexing below: a table with fewer records than the design gives stops here
      // instead of reading past the end of the vector.
      ASSERT_LE(r.index, static_cast<int>(group->waves.size()));
      // The design counts records from 1 and the vector from 0, so record 3 of a group is
      // waves[2].
      const WaveRecord& w = group->waves[static_cast<size_t>(r.index - 1)];
      EXPECT_EQ(w.path_index, r.path);
      EXPECT_EQ(creeps_of(w), r.creeps);
      // end_of works on the loaded rows, so a slip in a delay, a count, an interval or a gap
      // between rows shows here, unless two slips cancel each other.
      EXPECT_EQ(end_of(w), r.end);
    }
  }
}

// The endless generators, as their design gives them: both stages' start values and group 1
// always one wave; for the desert's, the chance of a second wave 17 % in group 2 and 59 % in
// group 9, no boss power in groups 1 to 10, the mini-boss's hit points x1 for ten groups after
// it first comes, then x1.5, x3, x4.5, x9.6 and x14.4 (and from group 50 every enemy's again by
// 1.05 a group).
TEST_F(ShippedWaves, TheEndlessGeneratorsGiveTheirDesignsNumbers) {
  // Both endless stages' start values, and group 1 one wave at any seed.
  for (const auto& [stage, gold] : {std::pair{"level81", 520}, std::pair{"level82", 1200}}) {
    SCOPED_TRACE(stage);
    ASSERT_TRUE(wave_db.load(stage, GAME_MODE_ENDLESS));
    EXPECT_EQ(wave_db.initial_gold(), gold);
    EXPECT_EQ(wave_db.initial_lives(), 10);
    EXPECT_DOUBLE_EQ(wave_db.get_endless_early_wave_reward_factor(), 3.5);
    // The generator draws at random, so one seed would prove little. Seeding before load() as well
    // as before the group is asked for means that a failing seed, printed with the message, can be
    // run again with the same draws.
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      zcore::random_seed(seed);
      ASSERT_TRUE(wave_db.load(stage, GAME_MODE_ENDLESS));
      // Asks for the group straight from wave_db, with no battle running, so just the generator is
      // under test.
      WaveGroupPtr g = wave_db.get_endless_group(1);
      ASSERT_TRUE(g);
      EXPECT_EQ(g->waves.size(), 1u) << "seed " << seed;
    }
  }
  // The loop above ended with level82 loaded, and the numbers below belong to the desert stage, so
  // level81 has to be loaded again.
  ASSERT_TRUE(wave_db.load("level81", GAME_MODE_ENDLESS));
  // slot_chance works on the raw difficulty table and not on wave_db, which is why the file is
  // also read directly.
  level_files::ReadResult file = level_files::read(level_files::wave_file("level81_waves_endless"));
  ASSERT_TRUE(file.ok()) << file.error;
  const Value& first = file.value["difficulties"][1];
  // Compared within 1e-9 because fractions such as 0.17 have no exact binary form, and a computed
  // chance may differ in its last digits.
  EXPECT_NEAR(endless_rules::slot_chance(first, 2), 0.17, 1e-9);
  EXPECT_NEAR(endless_rules::slot_chance(first, 9), 0.59, 1e-9);
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE("group " + std::to_string(i));
    std::optional<EndlessBossConfig> boss = wave_db.get_endless_boss_config(i);
    // A configuration must exist even for groups where the boss has no power; it is the chance
    // that says so, not a missing value.
    ASSERT_TRUE(boss);
    // Groups 10 and 11 are the two sides of the change: the chance is exactly 0 up to 10 and above
    // 0 from 11 on. The loop runs to 12 to see that it stays above 0 past the first such group.
    if (i <= 10) {
      EXPECT_EQ(boss->chance, 0);
    }
    if (i > 10) {
      EXPECT_GT(boss->chance, 0);
    }
  }
  // Loaded afresh, so that the hit point checks do not depend on the twelve boss queries made just
  // before.
  ASSERT_TRUE(wave_db.load("level81", GAME_MODE_ENDLESS));
  // Each figure is the base of 2500 times its step: x1.5 is 3750, x3 is 7500, x4.5 is 11250, x9.6
  // is 24000 and x14.4 is 36000. Groups 11 and 12 stand on the two sides of the first change.
  // Group 52 also has the general growth for two groups past 50: 36000 x 1.05 x 1.05 = 39690,
  // rounded to the nearest whole number.
  const struct {
    int group;
    double hp;
  } steps[] = {{1, 2500},  {11, 2500},  {12, 3750},  {22, 7500},
               {32, 11250}, {42, 24000}, {52, std::floor(36000 * 1.05 * 1.05 + 0.5)}};
  for (const auto& c : steps) {
    // A new entity for each step, because set_entity_progression changes the one it is given.
    // Reusing it would scale hit points that had been scaled already.
    Entity e;
    // The factors in the steps are those of this template; an enemy of another name need not
    // follow them.
    e.template_name = "enemy_anoobis";
    e.enemy.emplace();
    e.enemy->gold = 250;
    e.health.emplace();
    // The unscaled base the steps are multiples of. If it changes, the whole list of expected
    // values changes with it.
    e.health->hp_max = 2500;
    wave_db.set_entity_progression(e, c.group);
    EXPECT_EQ(e.health->hp_max.value(), c.hp) << "group " << c.group;
  }
}

TEST_F(ShippedWaves, SomeOfTheGivenNumbers) {
  // Read straight from the design, beside the table above.
  ASSERT_TRUE(wave_db.load("level06", GAME_MODE_CAMPAIGN));
  EXPECT_EQ(end_of(wave_db.group(1)->waves[0]), 922);
  EXPECT_EQ(end_of(wave_db.group(1)->waves[1]), 1320);
  ASSERT_TRUE(wave_db.load("level17", GAME_MODE_HEROIC));
  // An ASSERT on the size, as the maximum below says little if records are missing. The extra list
  // must have been merged for the count to reach five.
  ASSERT_EQ(wave_db.group(2)->waves.size(), 5u);  // two main records, three whale waves
  int end = 0;
  // The group is over when its longest record is. The five ends are 1430, 1000, 290, 620 and 1430,
  // so a main record and the last whale wave finish together.
  for (const WaveRecord& w : wave_db.group(2)->waves) end = std::max(end, end_of(w));
  EXPECT_EQ(end, 1430);
  ASSERT_TRUE(wave_db.load("level01", GAME_MODE_CAMPAIGN));
  std::vector<int> per_group;
  for (const WaveGroupPtr& group : wave_db.groups()) {
    int n = 0;
    for (const WaveRecord& w : group->waves) {
      // The names do not matter here, just the number of creeps. Group 4, for example, has 2
      // bouncers and 2 raiders on path 1 and 11 bouncers on path 2, which makes 15.
      for (const auto& [name, c] : creeps_of(w)) n += c;
    }
    per_group.push_back(n);
  }
  // The sums add up to 84, the 75 bouncers and 9 raiders of the table above, but here their spread
  // over the groups is fixed as well.
  EXPECT_EQ(per_group, (std::vector<int>{6, 8, 14, 15, 17, 24}));
  // Records, not groups: six groups of two records each.
  EXPECT_EQ(wave_db.waves_count(), 12);
}

// Every creep the played tables send, as a plain walker; the whale is no enemy.
void creeps(EntityDb& db) {
  auto e = db.register_t("enemy_bouncer");
  // The enemy component is what lets a creep carry gems, and nav_path is what on_path() sorts by.
  // The templates registered below take the bouncer as their base and so get both.
  db.add_comps(e, {"pos", "health", "enemy", "nav_path", "main_script"});
  // When a test plays another table, the templates it sends have to be registered here first.
  // Endless stage 81 draws on this list too.
  for (const char* n : {"enemy_desert_raider", "enemy_desert_wolf", "enemy_jungle_spider_small",
                        "enemy_alien_breeder", "enemy_alien_reaper", "enemy_bat", "enemy_ghoul",
                        "enemy_halloween_zombie", "enemy_abomination", "enemy_werewolf",
                        "enemy_lycan", "enemy_greenfin", "enemy_deviltide", "enemy_deviltide_shark",
                        "enemy_redspine", "enemy_bloodshell", "enemy_blacksurge",
                        "enemy_desert_wolf_small", "enemy_desert_archer", "enemy_wasp"}) {
    db.register_t(n, "enemy_bouncer");
  }
  auto whale = db.register_t("decal_whale");
  // No enemy component, so the gem test passes over whales, while nav_path still lets on_path()
  // find them.
  db.add_comps(whale, {"pos", "nav_path"});
}

// Nine paths of three sub-paths, 40 nodes each.
Value nine_paths() {
  Value paths = Value::table();
  for (int p = 1; p <= 9; ++p) {
    Value path = Value::table();
    for (int s = 1; s <= 3; ++s) {
      Value sub = Value::table();
      // Nodes lie 10 apart on a straight line, x from 0 to 390. The y value keeps the lines apart:
      // path 2, sub-path 3 lies at 60 x 2 + 3 = 123.
      for (int n = 0; n < 40; ++n) sub.push(Value::map({{"x", n * 10.0}, {"y", 60.0 * p + s}}));
      path.push(sub);
    }
    paths.push(path);
  }
  return Value::map({{"paths", paths}});
}

// Fixture for playing a table through the spawning system. The parameter is the tick length in
// seconds, so the expected times in the tests are written with tick() as their tolerance and not
// with a fixed number.
class PlayedWaves : public ::testing::TestWithParam<double> {
 protected:
  PlayedWaves() : battle(GetParam()) {}
  void SetUp() override {
    // The gems per wave and the reward for early calls come from these numbers, so they have to be
    // in place before a battle starts.
    game.rules = vh2_game().numbers();
    // A fixed seed makes a run repeatable, including the generated groups of the endless stage.
    zcore::random_seed(11);
    level_files::set_dirs("", waves_dir());
    // The templates must be known before a group is sent, since spawning creates entities from
    // them by name.
    rules_test::load_templates(creeps);
    path_db.load_value(nine_paths(), std::nullopt, "nine paths");
  }
  void TearDown() override {
    // wave_db, path_db and the folder setting outlive the fixture, so all three are put back here
    // and the next test finds nothing of this one.
    wave_db.init();
    path_db.init();
    level_files::set_dirs("", "");
  }
  void start(int stage, int mode) {
    // Each start makes a new store, which lets one test play several stages or cases in turn
    // without creeps, rewards or wave numbers of the one before.
    Store& s = battle.make_store();
    s.level_idx = stage;
    s.level_mode = mode;
    // The two-digit format gives the file names' form: stage 1 becomes "level01" and 81 "level81".
    // On failure ASSERT_TRUE leaves just this method, before the battle is started; the calling
    // test runs on.
    ASSERT_TRUE(wave_db.load(fmt::sprintf("level%02d", stage), mode));
    // Just the spawning system is started, after the store and wave_db are ready for it. No system
    // moves or kills the creeps, so the tests can count them long after they were made.
    battle.start({"wave_spawn"});
  }
  Store& store() { return *battle.store; }
  double tick() const { return battle.tick_length; }
  void call() {
    // Stands for the player's button. The system sees the flag in the tick that follows, so when
    // call() returns the clock is already one tick past the sending; the tests take that tick off
    // again to get the moment of the call.
    store().send_next_wave = true;
    battle.tick();
  }
  // The creeps made so far, oldest first.
  std::vector<EntityPtr> made() {
    std::vector<EntityPtr> out;
    for (const auto& [id, e] : store().entities) out.push_back(e);
    // Creeps made in the latest tick still wait in pending_inserts. Leaving them out would make a
    // new creep show up a tick late, and the last ones of a wave could be missed. They go at the
    // end because they are the newest.
    for (const EntityPtr& e : store().pending_inserts) out.push_back(e);
    return out;
  }
  std::vector<EntityPtr> on_path(int pi) {
    std::vector<EntityPtr> out;
    for (const EntityPtr& e : made()) {
      // Entities without a nav_path are skipped before their path is read. The order of made() is
      // kept, so element 0 is the oldest on that path.
      if (e->nav_path && e->nav_path->pi == pi) out.push_back(e);
    }
    return out;
  }
  // Says that no group is being sent, but not which one has ended. The tests therefore join it
  // with wave_group_number or next_wave_group_ready.
  bool finished_group() { return store().current_wave_group == nullptr; }

  // The game's numbers (its gems per stage and mode, the early-call reward) without its
  // achievements, which want a whole battle.
  game_module_test::FakeGame game;
  rules_test::RulesBattle battle;
};

TEST_P(PlayedWaves, Stage01CampaignGroupsFollowAsTheTableSays) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  start(1, GAME_MODE_CAMPAIGN);
  // The total must be known from the start of the battle, before any group is sent.
  EXPECT_EQ(store().wave_group_total, 6);
  call();
  // call() has moved the clock on by one tick, so the group was sent one tick before the present
  // time.
  const double sent = store().tick_ts - tick();
  ASSERT_TRUE(
      battle.tick_until([&] { return store().wave_group_number == 1 && finished_group(); }));
  // 354 frames: each of the path-1 record's three waits ends on the first tick at or after its
  // end, and the group sees its records done a tick later.
  const double spawning = store().last_wave_ts - sent;
  EXPECT_GE(spawning, 354.0 / FPS);
  // Three waits may each run over by up to a tick, and one more tick passes before the group sees
  // its records done, hence four.
  EXPECT_LE(spawning, 354.0 / FPS + 4 * tick());
  const double finished = store().last_wave_ts;
  // Nobody calls this time: group 2 has to come by itself when its 1400 frames have run out.
  ASSERT_TRUE(battle.tick_until([&] { return store().wave_group_number == 2; }));
  EXPECT_GE(store().tick_ts - finished, 1400.0 / FPS);
  // The group must come in the first tick at or after its time, so less than one tick late. The
  // 1e-9 allows for rounding in the summed clock.
  EXPECT_LT(store().tick_ts - finished, 1400.0 / FPS + tick() + 1e-9);
  // The group came on its own, so there is no reward for an early call.
  EXPECT_EQ(store().early_wave_reward, 0);
}

TEST_P(PlayedWaves, Stage01CampaignEarlyCallsPayASecondEach) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  struct Case {
    int group;  // the group called early
    double after;
    int gold;
  };
  // Group 2 waits 1400 frames (46.7 s), group 3 1200 frames (40 s).
  for (const Case& c : {Case{2, 10, 37}, Case{3, 9.4, 31}, Case{3, 9.6, 30}}) {
    SCOPED_TRACE(std::to_string(c.group) + " called " + std::to_string(c.after) + " s after");
    start(1, GAME_MODE_CAMPAIGN);
    call();
    // Brings the battle up to the group before the one under test. For group 2 the loop does
    // nothing; for group 3 it calls group 2 once, as soon as it is ready.
    for (int g = 2; g < c.group; ++g) {
      ASSERT_TRUE(battle.tick_until([&] { return store().next_wave_group_ready != nullptr; }));
      call();
    }
    // The wait for the next group counts from the end of the one before, so last_wave_ts is of use
    // only once that group has finished spawning.
    ASSERT_TRUE(battle.tick_until(
        [&] { return store().wave_group_number == c.group - 1 && finished_group(); }));
    // Pressed so that the system sees the call `after` seconds (to a tick) after.
    battle.run_until(store().last_wave_ts + c.after - tick());
    call();
    EXPECT_EQ(store().wave_group_number, c.group);
    // Holds the reward of the last call alone: in the group 3 cases group 2 was called on the way
    // as well, yet 31 and 30 are expected without its gold.
    EXPECT_EQ(store().early_wave_reward, c.gold);
  }
}

// Stage 81's endless battle: group 1 waits for the player and pays nothing; group 2 called with
// 15 s of its interval left pays 15 s x 1 gold x 3.5, rounded up: 53.
TEST_P(PlayedWaves, Stage81CallingGroup2EarlyPaysTheEndlessMultiplier) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  start(81, GAME_MODE_ENDLESS);
  call();
  EXPECT_EQ(store().wave_group_number, 1);
  EXPECT_EQ(store().early_wave_reward, 0);
  // Both conditions are needed: the next group must be there to read its interval from, and the
  // running one must have ended for last_wave_ts to be the base of the wait.
  ASSERT_TRUE(battle.tick_until([&] {
    return store().next_wave_group_ready != nullptr && finished_group();
  }));
  // Read from the generated group instead of written as a number, and turned from frames into
  // seconds. Only the 15 seconds left matter to the reward.
  const double interval = store().next_wave_group_ready->interval / FPS;
  // The tick taken off is the one call() runs, so the system handles the call with 15 s left.
  battle.run_until(store().last_wave_ts + interval - 15 - tick());
  call();
  EXPECT_EQ(store().wave_group_number, 2);
  EXPECT_EQ(store().early_wave_reward, 53);
}

TEST_P(PlayedWaves, Stage19IronPath2AlternatesBatsAndGhoulsInBlocksOfTwo) {
  start(19, GAME_MODE_IRON);
  call();
  // Iron mode has one group, so the single call plays the whole table. The high limit is for the
  // length of the run: 395 s are 11850 ticks at 1/30 and twice as many at 1/60.
  ASSERT_TRUE(battle.tick_until([&] { return store().waves_finished; }, 2000000));
  const std::vector<EntityPtr> p2 = on_path(2);
  // An ASSERT, because the loop below reads elements 7 to 20 and needs them to exist.
  ASSERT_EQ(p2.size(), 59u);  // 48 bats, 11 ghouls
  // After the first 7 bats: bat, bat, ghoul, ghoul, ... ending with two bats, all on sub-path 2.
  std::string blocks;
  // Fourteen creeps after the seven leading bats, written as one letter each, so a wrong block
  // length shows in the message as a readable pattern.
  for (size_t k = 7; k < 21; ++k) {
    blocks += p2[k]->template_name == "enemy_bat" ? 'b' : 'g';
    EXPECT_EQ(p2[k]->nav_path->spi, 2);
  }
  EXPECT_EQ(blocks, "bbggbbggbbggbb");
  // The table is spent when its longest record, on path 4, has played: 395 s after the call.
  EXPECT_GE(store().tick_ts, 395.0);
}

TEST_P(PlayedWaves, Stage17WhaleWavesSurfaceBeforeTheirCreepsAndDiveOnTheirOwnSignal) {
  start(17, GAME_MODE_HEROIC);
  call();
  const double sent = store().tick_ts - tick();
  // Group 1's first whale wave: path 7 after 120 frames.
  ASSERT_TRUE(battle.tick_until([&] { return !on_path(7).empty(); }));
  const double whale_at = store().tick_ts;
  EXPECT_EQ(on_path(7)[0]->template_name, "decal_whale");
  // The tolerance covers both directions, two ticks either way: 120 frames are 4 s, so at 1/30 the
  // whale may come between about 3.93 and 4.07 s.
  EXPECT_NEAR(whale_at - sent, 120.0 / FPS, 2 * tick());
  // The second entity on the path is the first creep of the whale wave.
  ASSERT_TRUE(battle.tick_until([&] { return on_path(7).size() > 1; }));
  const double first_creep = store().tick_ts - whale_at;
  // A range and not one figure: the creeps have to follow 144 to 165 frames after the whale, with
  // a tick to spare on both sides because the two moments are seen just at ticks.
  EXPECT_GE(first_creep, 144.0 / FPS - tick());
  EXPECT_LE(first_creep, 165.0 / FPS + tick());
  // Checked while the creeps have begun to come out: the whale has to stay up until its wave is
  // over.
  EXPECT_FALSE(store().wave_signals.count("hide_whale_1"));
  // The closing pause row raises the whale's own signal at the wave's end (380 frames); each of
  // the record's six waits ends on the first tick at or after its end.
  ASSERT_TRUE(battle.tick_until([&] { return store().wave_signals.count("hide_whale_1") > 0; }));
  EXPECT_GE(store().tick_ts - sent, 380.0 / FPS - tick());
  EXPECT_LE(store().tick_ts - sent, 380.0 / FPS + 6 * tick());
  // Group 1 has a second whale wave on the same path that ends at frame 950. Its signal must still
  // be unset here, or the end of one wave would send the other whale down.
  EXPECT_FALSE(store().wave_signals.count("hide_whale_2"));
  // The whale carries no gems: it is no enemy.
  EXPECT_FALSE(on_path(7)[0]->enemy);
}

// One stage and mode to play, with the gems expected from it.
struct Gems {
  int stage;
  int mode;
  int per_wave;
  // The two values are per_wave times 1.2 and times 0.8, cut to whole numbers: 6 gives 7.2 and
  // 4.8, so 7 and 4; 64 gives 76.8 and 51.2, so 76 and 51.
  std::vector<int> carried;          // what a carrier may hold
  // A record whose last row is a pause has no last creep to carry gems, as on path 1 of stage 20
  // iron.
  std::vector<int> without_carrier;  // paths whose record has none
};

TEST_P(PlayedWaves, GemsGoToOneCarrierPerRecord) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  const Gems cases[] = {
      {1, GAME_MODE_CAMPAIGN, 6, {7, 4}, {}}, {1, GAME_MODE_HEROIC, 4, {4, 3}, {}},
      {1, GAME_MODE_IRON, 24, {28, 19}, {}},  {9, GAME_MODE_IRON, 64, {76, 51}, {}},
      {19, GAME_MODE_IRON, 60, {72, 48}, {}}, {20, GAME_MODE_IRON, 60, {72, 48}, {1}},
  };
  for (const Gems& c : cases) {
    SCOPED_TRACE(std::to_string(c.stage) + " mode " + std::to_string(c.mode));
    start(c.stage, c.mode);
    EXPECT_EQ(store().gems_per_wave, c.per_wave);
    // Calls each group as soon as it is ready, so the battle does not wait out the intervals. The
    // bound of 20 ends the loop even if the table were never to finish.
    for (int g = 1; !store().waves_finished && g <= 20; ++g) {
      ASSERT_TRUE(battle.tick_until(
          [&] { return store().next_wave_group_ready != nullptr || store().waves_finished; },
          2000000));
      if (store().waves_finished) break;
      call();
    }
    // Also checks the case in which the loop ended through its bound: the table has to be spent
    // before the carriers are counted.
    ASSERT_TRUE(battle.tick_until([&] { return store().waves_finished; }, 2000000));
    // Per path, which is per record in these tables outside campaign mode.
    std::map<int, std::vector<EntityPtr>> carriers;
    std::map<int, EntityPtr> last;
    for (const EntityPtr& e : made()) {
      // Also keeps the nav_path reads below to templates made from the bouncer, which have that
      // component.
      if (!e->enemy) continue;
      // Overwritten with each creep of the path. As made() lists the oldest first, the entry left
      // at the end is the last creep sent there.
      last[e->nav_path->pi] = e;
      if (e->enemy->gems > 0) carriers[e->nav_path->pi].push_back(e);
    }
    for (const auto& [pi, list] : carriers) {
      for (const EntityPtr& e : list) {
        // Membership is checked and not one value, since a carrier may hold either amount.
        EXPECT_NE(std::find(c.carried.begin(), c.carried.end(), e->enemy->gems), c.carried.end())
            << e->enemy->gems;
      }
      if (c.mode == GAME_MODE_IRON) {
        // One record per path: the last creep of its last row.
        ASSERT_EQ(list.size(), 1u) << "path " << pi;
        EXPECT_EQ(list[0], last[pi]);
      }
    }
    for (int pi : c.without_carrier) {
      // count() looks without creating an entry, so carriers is unchanged for the sum further
      // down.
      EXPECT_FALSE(carriers.count(pi)) << "path " << pi;
    }
    if (c.mode != GAME_MODE_CAMPAIGN) {
      // One carrier for each record whose last row spawns (stage 20 iron: paths 2, 3 and 5).
      int records = 0, held = 0;
      for (const WaveGroupPtr& group : wave_db.groups()) {
        // The comparison adds 1 for a record whose last row spawns and 0 for one that ends in a
        // pause. Stage 20 iron has four records, the one on path 1 ends in a pause, and so three
        // carriers are expected.
        for (const WaveRecord& w : group->waves) records += w.spawns.back().max > 0;
      }
      for (const auto& [pi, list] : carriers) held += static_cast<int>(list.size());
      // Compares totals over the whole table, so in heroic mode, where a path returns in several
      // groups, a record without its carrier is noticed as well.
      EXPECT_EQ(held, records);
    }
  }
}

TEST_P(PlayedWaves, TheTestStagePlaysRealWolvesAndGreenfinsWithoutGems) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  start(99, GAME_MODE_CAMPAIGN);
  EXPECT_EQ(wave_db.initial_gold(), 1800);
  // Checked before the first call: the amount for the stage is zero already, and the loop below
  // then looks at the creeps themselves.
  EXPECT_EQ(store().gems_per_wave, 0);
  call();
  ASSERT_TRUE(
      battle.tick_until([&] { return store().wave_group_number == 1 && finished_group(); }));
  std::map<std::string, int> seen;
  for (const EntityPtr& e : made()) {
    ++seen[e->template_name];
    // Entities without an enemy component count as carrying none, so the component is not read
    // where it is absent.
    EXPECT_EQ(e->enemy ? e->enemy->gems : 0, 0);
  }
  // The map must match in full, so group 1 has to send its two records, 20 wolves and 18
  // greenfins, and nothing else.
  EXPECT_EQ(seen, (std::map<std::string, int>{{"enemy_desert_wolf", 20}, {"enemy_greenfin", 18}}));
}

// Runs each PlayedWaves test at both tick lengths. Written as 1.0 / 30 because 1 / 30 in whole
// numbers would be 0.
INSTANTIATE_TEST_SUITE_P(TickLengths, PlayedWaves, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
