// Stage 16, the beach of Saltmere that opens the sea campaign: pirate watchtowers stand ready on
// holders chosen by mode beside the pirates' shack with its anchor, and in campaign and iron the
// stage sends gunboats down its sea lane (path 6) on its own timetable, each stopping at nodes
// 32, 52 and 72 to fire its shells. Campaign sends one gunboat in six of its wave groups, each a
// set time after the stage takes the group up; iron runs eleven on one clock from its first
// group; heroic has none. Comic 7 comes before it in campaign.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "vh2/scenery/scripts_gunboat.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"

namespace {

using zcore::Point;

constexpr int GUNBOAT_PATH = 6;
const std::vector<int> GUNBOAT_STOPS = {32, 52, 72};

// A gunboat of the timetable: sent `delay` s after the stage takes its wave group up, with the
// shells it fires at each of its three stops.
struct GunboatRecord {
  double delay;
  std::vector<int> shots;
};
using GunboatWaves = std::map<int, std::vector<GunboatRecord>>;

const GunboatWaves CAMPAIGN_GUNBOATS = {
    {2, {{5, {0, 4, 0}}}},  {4, {{5, {4, 0, 4}}}},   {6, {{3, {4, 6, 6}}}},
    {8, {{5, {5, 5, 0}}}},  {11, {{2, {11, 0, 12}}}}, {14, {{18, {0, 0, 20}}}},
};
const GunboatWaves IRON_GUNBOATS = {
    {1,
     {{0, {2, 12, 4}},
      {25, {2, 3, 4}},
      {57, {4, 4, 3}},
      {85, {3, 0, 2}},
      {123, {3, 3, 3}},
      {185, {3, 3, 35}},
      {200, {3, 27, 0}},
      {210, {25, 0, 0}},
      {280, {3, 3, 25}},
      {290, {3, 17, 0}},
      {300, {15, 0, 0}}}},
};

const Point SPARKS[] = {{-110, 430}, {-20, 431}, {240, 769}, {378, 708}, {411, 602},
                        {415, 772},  {432, 538}, {453, 675}, {492, 338}, {516, 399},
                        {516, 483},  {520, 548}, {590, 453}, {617, 526}, {686, 581},
                        {710, 660},  {764, 731}, {874, 737}, {1024, 750}, {1104, 725}};
const Point FISH[] = {{461, 504}, {438, 722}, {471, 379}, {672, 580}};
// Where each rolling wave stands and its angle in degrees.
const stage_module::SeaWave WAVES[] = {{{544, 363}, 135},  {{679, 521}, 120}, {{739, 591}, 120},
                                          {{448, 461}, -157}, {{429, 356}, -133}, {{376, 526}, -145},
                                          {{298, 625}, -27}};

const char* const WATCHTOWER = "tower_pirate_watchtower";
const char* const ANCHOR_BARRACK = "tower_barrack_pirates_w_anchor";

class Level16 final : public CampaignStage {
 public:
  Level16() {
    required_sounds = {"music_stage16",     "PiratesSounds",  "PirateBigSounds",
                       "PirateTowerSounds", "SaltmereSounds", "SpecialMermaid",
                       "SpecialVolcanoSounds"};
    required_textures = {"go_enemies_desert", "go_enemies_saltmere", "go_stages_saltmere",
                         "go_stage16",        "go_stage16_bg",       "go_barrack_pirates"};
    show_comic_idx = 7;
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"decal_jumping_fish", "decal_water_wave_16", "enemy_gunboat"};
  }

  void init(Store* store) override {
    const std::vector<bool> no_power_locked;
    init_common(store, TERRAIN_STYLE_BEACH,
                {.campaign = {std::vector<std::string>{}, no_power_locked, false, 5},
                 .heroic = {std::vector<std::string>{}, no_power_locked, false, 5},
                 .iron = {std::vector<std::string>{"tower_build_mage", "tower_build_engineer"},
                          no_power_locked, false, 5}});
  }

  void load(Store* store) override {
    level_utils::insert_background(store, "Stage16_0001", Z_BACKGROUND);
    level_utils::insert_background(store, "Stage16_0002", Z_OBJECTS, 616);
    // The watchtowers of the mode come first; the shack's barracks stands in every mode.
    stage_module::HolderTowers towers{{"13", ANCHOR_BARRACK}};
    for (const char* id : watchtower_holders(store->level_mode)) towers[id] = WATCHTOWER;
    place_holders_and_flags(store, towers);
    nav_mesh = nav_mesh_of({{1, {2, 13, 141, 14}},
                            {2, {0, 13, 1, 0}},
                            {3, {141, 7, 4, 0}},
                            {4, {3, 5, 6, 0}},
                            {5, {7, 9, 6, 4}},
                            {6, {5, 5, 0, 4}},
                            {7, {10, 8, 5, 3}},
                            {8, {12, 0, 9, 11}},
                            {9, {7, 8, 0, 5}},
                            {10, {13, 11, 7, 141}},
                            {11, {13, 8, 7, 10}},
                            {12, {0, 0, 8, 13}},
                            {13, {0, 12, 10, 2}},
                            {14, {2, 141, 3, 0}},
                            {141, {1, 10, 3, 14}}});
    stage_module::insert_sea(store, SPARKS, FISH, WAVES);
    gunboat_waves = store->level_mode == GAME_MODE_CAMPAIGN ? CAMPAIGN_GUNBOATS
                    : store->level_mode == GAME_MODE_IRON   ? IRON_GUNBOATS
                                                            : GunboatWaves{};
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_group(store, 1);
    while (!store->waves_finished) {
      const int group = store->wave_group_number;
      auto entry = gunboat_waves.find(group);
      if (entry != gunboat_waves.end()) {
        // Delays count from when the stage takes the group up, not from when it was sent.
        const double start = store->tick_ts;
        bool finished = false;
        for (const GunboatRecord& r : entry->second) {
          (void)co_await utils::y_wait(store, r.delay - (store->tick_ts - start));
          // Waves that ran out meanwhile send no more boats.
          if (store->waves_finished) {
            finished = true;
            break;
          }
          send_gunboat(store, r);
        }
        while (!finished && !store->waves_finished && store->wave_group_number == group) {
          co_await zcore::yield();
        }
      }
      co_await zcore::yield();
    }
    co_await stage_module::y_wait_for_end(store);
  }

 private:
  GunboatWaves gunboat_waves;

  static std::vector<const char*> watchtower_holders(int mode) {
    if (mode == GAME_MODE_HEROIC) return {"8", "141"};
    if (mode == GAME_MODE_IRON) return {"8", "7", "11"};
    return {"8", "5"};
  }

  static void send_gunboat(Store* store, const GunboatRecord& r) {
    EntityPtr boat = entity_db.create_entity("enemy_gunboat");
    if (!boat || !boat->nav_path || !boat->pos) {
      stage_module::logger("level16").error("no gunboat could be made");
      return;
    }
    boat->nav_path->pi = GUNBOAT_PATH;
    boat->nav_path->spi = 1;
    boat->nav_path->ni = 1;
    *boat->pos = path_db.node_pos(GUNBOAT_PATH, 1, 1);
    Gunboat& g = boat->ensure<Gunboat>();
    g.stop_at_nodes = GUNBOAT_STOPS;
    g.shots_at_node = r.shots;
    level_utils::queue_insert(store, boat);
    stage_module::logger("level16").info("-- a gunboat sails in with group %d (%d, %d, %d)",
                                         store->wave_group_number, r.shots[0], r.shots[1],
                                         r.shots[2]);
  }


};

}  // namespace

StagePtr vh2_stages::make_level16() {
  return std::make_shared<Level16>();
}
