// Stage 03, a desert oasis without scripted events. Its set pieces act by their own scripts: the
// rifleman on the cliff shooting into the fights in the middle of the field, the frog by its
// stone, two banthas, a snake and the sparkling water. In iron three holders start with ready
// barracks. Its script inserts the hero and waits for the end.
#include <memory>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "vh2/scenery/scripts_tusken.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"
#include "vh2/towers/tower_lines.h"

namespace {

using zcore::Point;

// No advanced tower may be chosen; iron leaves the engineer out instead of its two advanced
// towers.
const std::vector<std::string> ADVANCED = {towers::TOTEM,    towers::CROSSBOW,   towers::ASSASSIN,
                                           towers::TEMPLAR,  towers::DWAARP,     towers::MECH,
                                           towers::ARCHMAGE, towers::NECROMANCER};
const std::vector<std::string> IRON_LOCKED = {
    towers::TOTEM,          towers::CROSSBOW, towers::ASSASSIN,   towers::TEMPLAR,
    towers::BUILD_ENGINEER, towers::ARCHMAGE, towers::NECROMANCER};

// The rifleman picks his targets in the fights around the middle of the field.
const Point TUSKEN_POS{193, 570};
const Point TUSKEN_TARGET_CENTER{565, 280};
const Point FROG_POS{872, 558};

class Level03 final : public CampaignStage {
 public:
  Level03() {
    required_sounds = {"music_stage03", "SpecialBanthaSounds", "SpecialFrog", "SpecialTusken"};
    required_textures = {"go_enemies_desert", "go_stages_desert", "go_stage03", "go_stage03_bg"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"decal_bantha", "decal_frog", "decal_snake", "decal_tusken"};
  }

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_DESERT,
                {.campaign = {ADVANCED, std::nullopt, std::nullopt, 5},
                 .heroic = {ADVANCED, std::nullopt, true, 2},
                 .iron = {IRON_LOCKED, std::nullopt, true, 2}});
  }

  void load(Store* store) override {
    level_utils::insert_background(store, "Stage03_0001", Z_BACKGROUND);
    // The palms and the cliff's edge stand over every unit.
    level_utils::insert_background(store, "Stage03_0002", Z_OBJECTS_COVERS);
    level_utils::insert_background(store, "Stage03_0003", Z_OBJECTS_COVERS);
    stage_module::HolderTowers towers;
    if (store->level_mode == GAME_MODE_IRON) {
      towers = {{"07", "tower_barrack_1"}, {"09", "tower_barrack_1"}, {"14", "tower_barrack_2"}};
    }
    place_holders_and_flags(store, towers);
    nav_mesh = nav_mesh_of({{1, {14, 0, 0, 6}},
                            {2, {3, 0, 14, 7}},
                            {3, {4, 0, 2, 8}},
                            {4, {0, 5, 3, 9}},
                            {5, {0, 0, 3, 4}},
                            {6, {7, 14, 14, 12}},
                            {7, {8, 2, 6, 13}},
                            {8, {9, 3, 7, 13}},
                            {9, {10, 4, 8, 13}},
                            {10, {11, 9, 13, 13}},
                            {11, {0, 0, 10, 0}},
                            {12, {13, 6, 0, 0}},
                            {13, {10, 8, 12, 12}},
                            {14, {2, 0, 1, 6}}});
    if (EntityPtr tusken = stage_module::insert_at(store, "decal_tusken", TUSKEN_POS)) {
      if (SniperShot* shot = tusken->get<SniperShot>()) shot->target_center = TUSKEN_TARGET_CENTER;
    }
    stage_module::insert_at(store, "decal_frog", FROG_POS);
    // The stone stands in front of the frog at the same spot.
    if (EntityPtr stone = stage_module::insert_still(store, "Stage2_FrogStone", FROG_POS)) {
      if (Sprite* s = utils::first_sprite(*stone)) s->draw_order = 2;
    }
    stage_module::insert_at(store, "decal_snake", {846, 392});
    for (const Point& p : {Point{475, 671}, Point{274, 130}}) {
      stage_module::insert_at(store, "decal_bantha", p);
    }
    // The spark on the right lies in the wide screens' margin.
    for (const Point& p : {Point{920, 512}, Point{988, 494}, Point{887 + REF_OX, 485}}) {
      EntityPtr sparks =
          stage_module::insert_animation(store, "decal_water_sparks_idle", p, utils::frandom(0, 1));
      if (Sprite* s = sparks ? utils::first_sprite(*sparks) : nullptr) s->z = Z_DECALS;
    }
  }

  zcore::Co<void> update(Store* store) override {
    // Nothing in heroic and iron, where the hero is locked.
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_end(store);
  }
};

}  // namespace

StagePtr vh2_stages::make_level03() {
  return std::make_shared<Level03>();
}
