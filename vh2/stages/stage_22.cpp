// Stage 22, the last underground stage, after the halloween ones. A dwarf barracks stands
// ready on the dwarves' own build site (in iron on three ordinary ones instead), burners light
// the cave, a dim rune gate lights up when tapped and a hidden reptile climbs away when found.
// Twisters never pick the first 60 nodes of path 5. The campaign's victory comes 3 s after the
// last enemy is gone. Comic 9 comes before it in the campaign.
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
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"

namespace {

using zcore::Point;

const std::vector<std::string> IRON_LOCKED = {"tower_build_mage", "tower_build_barrack"};
const char* const DWARF_BARRACK = "tower_barrack_dwarf";

constexpr int TWISTER_FREE_PATH = 5;
constexpr int TWISTER_FREE_TO = 60;
constexpr double CAMPAIGN_VICTORY_DELAY = 3;
const Point BURNERS[] = {{23, 164}, {23, 258},  {35, 375},  {116, 398}, {26, 525},
                         {88, 577}, {466, 661}, {972, 546}, {654, 145}};
const Point GATE{902, 192};
const Point REPTILE{914, 645};

class Level22 final : public CampaignStage {
 public:
  Level22() {
    required_sounds = {"music_stage22",   "FarmarchUndergroundAmbienceSounds",
                       "SaurianKingBoss", "SaurianSniperSounds",
                       "DwarfSounds",     stage_module::UNDERGROUND_ENEMY_SOUNDS};
    required_textures = {"go_enemies_underground", "go_stages_underground", "go_stage22",
                         "go_stage22_bg"};
    show_comic_idx = 9;
    scripted_templates = {"background_sounds_underground", "decal_moria_gate",
                          "decal_stage22_reptile"};
  }

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_UNDERGROUND, open_rules(5, IRON_LOCKED));
  }

  void load(Store* store) override {
    level_utils::insert_background(store, "Stage22_0001", Z_BACKGROUND);
    level_utils::insert_background(store, "Stage22_0002", Z_BACKGROUND_COVERS, std::nullopt, -1);
    stage_module::HolderTowers towers;
    if (store->level_mode == GAME_MODE_IRON) {
      for (const char* id : {"4", "6", "12"}) towers[id] = DWARF_BARRACK;
    } else {
      towers["16"] = DWARF_BARRACK;
    }
    place_holders_and_flags(store, towers);
    nav_mesh = nav_mesh_of({{1, {10, 2, 0, 9}},
                            {2, {3, 0, 1, 10}},
                            {3, {4, 0, 2, 11}},
                            {4, {5, 0, 3, 12}},
                            {5, {6, 4, 4, 6}},
                            {6, {0, 5, 13, 7}},
                            {7, {6, 6, 16, 16}},
                            {8, {16, 11, 9, 0}},
                            {9, {8, 10, 1, 0}},
                            {10, {11, 2, 1, 9}},
                            {11, {12, 3, 10, 8}},
                            {12, {13, 4, 11, 16}},
                            {13, {6, 4, 12, 16}},
                            {16, {7, 13, 8, 8}}});
    path_db.add_invalid_range(TWISTER_FREE_PATH, 1, TWISTER_FREE_TO, NF_TWISTER);
    for (const Point& p : BURNERS) {
      if (EntityPtr e = stage_module::insert_animation(store, "underground_burner", p,
                                                       store->tick_ts - utils::frandom(0, 0.5))) {
        if (Sprite* s = utils::first_sprite(*e)) s->anchor.y = 0;
      }
    }
    stage_module::insert_at(store, "decal_moria_gate", GATE);
    stage_module::insert_at(store, "decal_stage22_reptile", REPTILE);
    stage_module::insert_cave_sounds(store);
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_group(store, 1);
    co_await stage_module::y_wait_for_end(store);
    if (store->level_mode == GAME_MODE_CAMPAIGN) {
      (void)co_await utils::y_wait(store, CAMPAIGN_VICTORY_DELAY);
    }
    stage_module::logger("level22").debug("-- WON");
  }
};

}  // namespace

StagePtr vh2_stages::make_level22() {
  return std::make_shared<Level22>();
}
