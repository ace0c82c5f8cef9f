// Stage 04, a desert stage with ready-built mercenary camps: one on the horned tent in campaign
// and heroic, three on plain holders in iron. In campaign the sand worm is released when the
// first wave group is sent and strikes at crowded fights near the roads for the rest of the
// battle; in the other modes a still picture of the worm lies in the sand instead. The flying
// heroes start at a point of their own.
#include <memory>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"
#include "vh2/towers/tower_lines.h"

namespace {

using zcore::Point;

zcore::Logger& log() {
  static zcore::Logger& l = stage_module::logger("level04");
  return l;
}

const std::string CAMP = "tower_barrack_mercenaries";

// Of the advanced towers only the crossbow and the assassin.
const std::vector<std::string> ADVANCED_LOCKED = {towers::TOTEM,    towers::TEMPLAR,
                                                  towers::DWAARP,   towers::MECH,
                                                  towers::ARCHMAGE, towers::NECROMANCER};

class Level04 final : public CampaignStage {
 public:
  Level04() {
    required_sounds = {"music_stage04", "LegionnaireSounds", "GenieSounds", "SpecialWorm"};
    required_textures = {"go_enemies_desert", "go_stages_desert", "go_stage04", "go_stage04_bg"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"decal_camel", "decal_snake", "decal_vulture", "sand_worm"};
  }

  void init(Store* store) override {
    // The power buttons unlock with the first wave group in every mode.
    const std::vector<bool> no_locked_powers;
    init_common(store, TERRAIN_STYLE_DESERT,
                {.campaign = {ADVANCED_LOCKED, no_locked_powers, std::nullopt, 5},
                 .heroic = {ADVANCED_LOCKED, no_locked_powers, true, 2},
                 .iron = {std::vector<std::string>{towers::TOTEM, towers::TEMPLAR,
                                                   towers::BUILD_ENGINEER, towers::BUILD_MAGE},
                          no_locked_powers, true, 2}});
  }

  void load(Store* store) override {
    const bool campaign_or_heroic = store->level_mode != GAME_MODE_IRON;
    level_utils::insert_background(store, "Stage04_0001", Z_BACKGROUND);
    if (campaign_or_heroic) {
      place_holders_and_flags(store, {{"12", CAMP}});
    } else {
      place_holders_and_flags(store, {{"3", CAMP}, {"13", CAMP}, {"14", CAMP}});
    }
    nav_mesh = nav_mesh_of({{1, {3, 14, 1, 0}},
                            {2, {15, 8, 2, 0}},
                            {3, {0, 5, 15, 0}},
                            {4, {6, 6, 15, 4}},
                            {5, {0, 12, 7, 5}},
                            {6, {6, 12, 8, 15}},
                            {7, {7, 13, 14, 3}},
                            {8, {14, 10, 0, 1}},
                            {9, {11, 0, 0, 9}},
                            {10, {13, 0, 10, 14}},
                            {11, {0, 16, 13, 6}},
                            {12, {12, 16, 11, 8}},
                            {13, {8, 11, 9, 2}},
                            {14, {5, 7, 3, 4}},
                            {15, {12, 0, 0, 13}}});
    // Where the flying heroes start; the others come in at the exit.
    custom_spawn_pos = Point{226, 500};
    // The dunes in the foreground, over every unit.
    level_utils::insert_background(store, "Stage04_0002", Z_OBJECTS_COVERS);
    stage_module::insert_at(store, "decal_vulture", {937, 683});
    if (EntityPtr camel = stage_module::insert_at(store, "decal_camel", {207, 103})) {
      if (Sprite* s = utils::first_sprite(camel.get())) s->ts = 0;
    }
    stage_module::insert_at(store, "decal_snake", {446, 129});
    if (store->level_mode != GAME_MODE_CAMPAIGN) {
      if (EntityPtr worm = stage_module::insert_still(store, "Stage3_Worm", {330, 139})) {
        if (Sprite* s = utils::first_sprite(worm.get())) s->z = Z_DECALS;
      }
    }
  }

  zcore::Co<void> update(Store* store) override {
    // Nothing in heroic and iron, where the hero is locked.
    level_utils::insert_hero(store);
    if (store->level_mode == GAME_MODE_CAMPAIGN) {
      co_await stage_module::y_wait_for_group(store, 1);
      log().info("-- sandworm released");
      // It needs no position: it moves to each spot it strikes.
      if (EntityPtr worm = entity_db.create_entity("sand_worm")) {
        level_utils::queue_insert(store, worm);
      }
    }
    co_await stage_module::y_wait_for_end(store);
  }
};

}  // namespace

StagePtr vh2_stages::make_level04() {
  return std::make_shared<Level04>();
}
