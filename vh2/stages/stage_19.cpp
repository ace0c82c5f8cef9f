// Stage 19, the first halloween stage. A moon rises over the field in chosen wave groups (the
// moon's creatures change under it), the dead rise beside the roads from the points spawner on
// a timetable of its own, and the mad doctor's tower stands ready on chosen holders. Both the
// spawner's rows and the moon's come from the stage's spawner file (level19_spawner).
#include <memory>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/level_utils.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "vh2/stages/halloween_stage.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"
#include "vh2/towers/tower_lines.h"

namespace {

using zcore::Point;

const std::vector<std::string> IRON_LOCKED = {towers::BUILD_BARRACK, towers::BUILD_MAGE};
constexpr const char* FRANKENSTEIN = "tower_frankenstein";

// The houses and lights: picture, where, anchor.
struct Decoration {
  const char* picture;
  Point pos, anchor;
};
const Decoration DECORATIONS[] = {
    {"Halloween_stg19_house1", {362, 476}, {0.5, 1.0 / 22}},
    {"Halloween_stg19_house2", {807, 557}, {0.5, 0.075}},
    {"Halloween_stg19_house3", {681, 293}, {0.5, 9.0 / 58}},
    {"Halloween_stg19_light", {470, 146}, {0.5, 0.1}},
    {"Halloween_stg19_light", {817, 197}, {0.5, 0.1}},
};

class Level19 final : public CampaignStage {
 public:
  Level19() {
    required_sounds = {"music_stage19", "HalloweenSounds", "HWFrankensteinTower",
                       "HWFrankensteinPowers"};
    required_textures = {"go_enemies_halloween", "go_stages_halloween", "go_stage19",
                         "go_stage19_bg"};
    show_comic_idx = 8;
    // What the stage's script and its spawner make by name, so that their pages are read with
    // the battle's.
    scripted_templates = halloween_stage::scripted_templates(
        {FRANKENSTEIN, "enemy_halloween_zombie", "enemy_ghoul"});
  }

  void init(Store* store) override {
    const std::vector<std::string> none;
    const std::vector<bool> no_power_locked;
    init_common(store, TERRAIN_STYLE_HALLOWEEN,
                {.campaign = {none, no_power_locked, false, 5},
                 .heroic = {none, no_power_locked, false, 5},
                 .iron = {IRON_LOCKED, no_power_locked, false, 5}});
  }

  void load(Store* store) override {
    level_utils::insert_background(store, "Stage19_0001", Z_BACKGROUND);
    stage_module::HolderTowers towers;
    switch (store->level_mode) {
      case GAME_MODE_CAMPAIGN: towers["15"] = FRANKENSTEIN; break;
      case GAME_MODE_HEROIC: towers["9"] = FRANKENSTEIN; break;
      default:
        for (const char* id : {"7", "9", "11"}) towers[id] = FRANKENSTEIN;
    }
    place_holders_and_flags(store, towers);
    nav_mesh = nav_mesh_of({{1, {10, 12, 0, 2}},
                            {2, {7, 1, 1, 3}},
                            {3, {4, 2, 2, 4}},
                            {4, {5, 7, 3, 0}},
                            {5, {9, 6, 4, 0}},
                            {6, {8, 10, 7, 5}},
                            {7, {6, 10, 2, 4}},
                            {8, {15, 11, 6, 9}},
                            {9, {15, 8, 5, 0}},
                            {10, {11, 12, 1, 6}},
                            {11, {15, 13, 10, 8}},
                            {12, {13, 0, 1, 10}},
                            {13, {14, 0, 12, 11}},
                            {14, {0, 13, 11, 15}},
                            {15, {0, 14, 8, 9}}});
    for (const Decoration& d : DECORATIONS) {
      halloween_stage::insert_standing(store, d.picture, d.pos, d.anchor);
    }
    points_spawner = halloween_stage::insert_moon_and_spawner(store, *this, "level19");
  }

  zcore::Co<void> update(Store* store) override { co_await halloween_stage::y_hero_and_end(store); }

 private:
  EntityPtr points_spawner;
};

}  // namespace

StagePtr vh2_stages::make_level19() {
  return std::make_shared<Level19>();
}
