// Stage 02, a desert stage without scripted events: two guard archer towers stand ready, the
// flying heroes start at a point of their own, and a stargate, a snake and three chickens live
// on the field. Its script inserts the hero and waits for the end.
#include <memory>
#include <vector>

#include "all/level_utils.h"
#include "all/store.h"
#include "constants.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"
#include "vh2/towers/tower_lines.h"

namespace {

using zcore::Point;

const std::vector<std::string> NO_LEVEL_3 = {towers::ARCHER_3, towers::BARRACK_3,
                                             towers::ENGINEER_3, towers::MAGE_3};

class Level02 final : public CampaignStage {
 public:
  Level02() {
    required_sounds = {"music_stage02", "SpecialStargate"};
    required_textures = {"go_enemies_desert", "go_stages_desert", "go_stage02", "go_stage02_bg"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"decal_chicken", "decal_snake", "decal_stargate"};
  }

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_DESERT,
                {.campaign = {NO_LEVEL_3, std::nullopt, std::nullopt, 5},
                 .heroic = {NO_LEVEL_3, std::nullopt, true, 2},
                 .iron = {std::vector<std::string>{towers::BUILD_ARCHER, towers::BARRACK_3,
                                                   towers::BUILD_ENGINEER, towers::MAGE_3},
                          std::nullopt, true, 2}});
  }

  void load(Store* store) override {
    level_utils::insert_background(store, "Stage02_0001", Z_BACKGROUND);
    // The ids are zero-padded: the guard towers are chosen by their text.
    place_holders_and_flags(store,
                            {{"14", "tower_archer_hammerhold"}, {"15", "tower_archer_hammerhold"}});
    nav_mesh = nav_mesh_of({{1, {2, 10, 0, 0}},
                            {2, {11, 10, 1, 12}},
                            {3, {4, 9, 10, 11}},
                            {4, {0, 7, 3, 13}},
                            {5, {6, 0, 0, 10}},
                            {6, {0, 0, 5, 7}},
                            {7, {0, 6, 8, 4}},
                            {8, {7, 5, 0, 9}},
                            {9, {4, 8, 0, 3}},
                            {10, {3, 5, 0, 2}},
                            {11, {13, 3, 2, 12}},
                            {12, {0, 11, 2, 0}},
                            {13, {0, 4, 11, 0}},
                            {14, {4, 7, 3, 13}},
                            {15, {6, 0, 5, 8}}});
    // Where the flying heroes start.
    custom_spawn_pos = Point{600, 590};
    stage_module::insert_at(store, "decal_snake", {161, 327});
    stage_module::insert_at(store, "decal_stargate", {561, 100});
    for (const Point& p : {Point{297, 709}, Point{327, 712}, Point{312, 723}}) {
      stage_module::insert_at(store, "decal_chicken", p);
    }
  }

  zcore::Co<void> update(Store* store) override {
    // Nothing in heroic and iron, where the hero is locked.
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_end(store);
  }
};

}  // namespace

StagePtr vh2_stages::make_level02() {
  return std::make_shared<Level02>();
}
