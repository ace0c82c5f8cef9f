// Stage 08, the jungle river. Five carnivorous plants wake at set wave groups (none in iron)
// and swallow whoever walks into their bite; a pirate camp stands ready in campaign and heroic;
// blocked sites are cleared for gold. The roads cross the river on a rope bridge that bounces
// under walkers and at a ford; the river itself is path 4, switched off, down which a bottle
// drifts for a tap. The third road has no flag: its creeps come out of the jungle at the right
// edge, where its first nodes take no placement. The second predator hides at the bottom right.
#include <cmath>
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
#include "vh2/scenery/scripts_scenery.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"
#include "vh2/towers/tower_lines.h"

namespace {

using zcore::Point;

const std::vector<std::string> LOCKED = {towers::NECROMANCER, towers::MECH};
const std::vector<std::string> IRON_LOCKED = {towers::BUILD_MAGE, towers::NECROMANCER,
                                              towers::BUILD_ENGINEER, towers::MECH};

constexpr const char* PIRATES = "tower_barrack_pirates_w_flamer";
constexpr const char* BLOCKED = "tower_holder_blocked_jungle";

// The river, the bottle's track; the road out of the jungle, whose first nodes take nothing.
constexpr int RIVER_PATH = 4;
constexpr int JUNGLE_PATH = 3;
constexpr int JUNGLE_NODES = 40;

// The plants: where each stands, where it bites, whether it faces left, and the group that
// wakes it in campaign and in heroic.
struct Plant {
  Point pos, attack_pos;
  bool mirrored;
  int campaign_group, heroic_group;
};
const Plant PLANTS[] = {{{440, 588}, {483, 542}, false, 10, 1},
                        {{558, 461}, {620, 523}, false, 8, 6},
                        {{769, 586}, {725, 538}, true, 2, 3},
                        {{575, 174}, {516, 217}, true, 4, 5},
                        {{199, 200}, {266, 245}, false, 6, 6}};

const std::vector<Point> SPARKS = {{469, 700}, {500, 770}, {568, 673}, {658, 458}, {582, 390},
                                   {674, 130}, {623, 60},  {717, 28},  {684, 380}, {386, 752}};
// The water waves and their turn in degrees.
const std::pair<Point, double> WAVES[] = {
    {{636, 702}, 33}, {{559, 417}, 0}, {{606, 352}, 201}, {{590, 96}, 300}};
const Point CROCODILES[] = {{600, 381}, {550, 680}};
const Point PIRANHAS[] = {{534, 735}, {707, 656}, {700, 383}, {673, 147},
                          {716, 65},  {636, 105}, {652, 440}, {481, 685}};

class Level08 final : public CampaignStage {
 public:
  Level08() {
    required_sounds = {"music_stage08", "FarmarchJungleAmbienceSounds", "PiratesSounds",
                       "SpecialCarnivorePlantSounds", "SpecialMermaid"};
    // The sparks on the water are the desert stages' pictures (stages 03 and 05).
    required_textures = {"go_enemies_jungle", "go_stages_jungle", "go_stage08", "go_stage08_bg",
                         "go_barrack_pirates", "go_stages_desert"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"background_sounds_jungle", "carnivorous_plant", "decal_bouncing_bridge",
                          "decal_crocodile",          "decal_piranha",     "decal_predator",
                          "decal_water_bottle",       "decal_water_wave"};
  }

  void init(Store* store) override {
    const std::vector<bool> no_power_locked;
    init_common(store, TERRAIN_STYLE_JUNGLE,
                {.campaign = {LOCKED, no_power_locked, false, 5},
                 .heroic = {LOCKED, no_power_locked, false, 3},
                 .iron = {IRON_LOCKED, no_power_locked, false, 3}});
    path_db.deactivate_path(RIVER_PATH);
    path_db.add_invalid_range(JUNGLE_PATH, 1, JUNGLE_NODES);
  }

  void load(Store* store) override {
    level_utils::insert_background(store, "Stage08_0001", Z_BACKGROUND);
    const bool campaign = store->level_mode == GAME_MODE_CAMPAIGN;
    const bool heroic = store->level_mode == GAME_MODE_HEROIC;
    stage_module::HolderTowers towers;
    if (campaign || heroic) {
      towers["3"] = PIRATES;
      for (const char* id : {"2", "10", "14"}) towers[id] = BLOCKED;
    } else {
      for (const char* id : {"1", "2", "3", "10", "11"}) towers[id] = BLOCKED;
    }
    place_holders_and_flags(store, towers);
    nav_mesh = nav_mesh_of({{1, {14, 14, 0, 2}},
                            {2, {10, 1, 1, 3}},
                            {3, {4, 10, 2, 16}},
                            {4, {15, 10, 3, 16}},
                            {5, {6, 7, 15, 0}},
                            {6, {0, 7, 5, 0}},
                            {7, {0, 8, 9, 6}},
                            {8, {7, 0, 12, 9}},
                            {9, {7, 8, 14, 11}},
                            {10, {15, 11, 2, 4}},
                            {11, {9, 9, 14, 10}},
                            {12, {8, 0, 0, 14}},
                            {14, {9, 12, 1, 11}},
                            {15, {5, 9, 4, 16}},
                            {16, {0, 4, 0, 0}}});
    if (campaign || heroic) {
      for (const Plant& p : PLANTS) insert_plant(store, p, campaign ? p.campaign_group : p.heroic_group);
    }
    insert_decorations(store);
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_group(store, 1);
    co_await stage_module::y_wait_for_end(store);
  }

 private:
  static void insert_plant(Store* store, const Plant& p, int group) {
    EntityPtr plant = entity_db.create_entity("carnivorous_plant");
    if (!plant) return;
    if (!plant->pos) plant->pos.emplace();
    plant->pos->x = p.pos.x;
    plant->pos->y = p.pos.y;
    CarnivorousPlant& c = plant->ensure<CarnivorousPlant>();
    c.attack_pos = p.attack_pos;
    c.activates_on_wave = group;
    if (Sprite* s = utils::first_sprite(*plant)) s->flip_x = p.mirrored;
    level_utils::queue_insert(store, plant);
  }

  static void insert_decorations(Store* store) {
    for (const Point& p : SPARKS) {
      if (EntityPtr e = stage_module::insert_animation(store, "decal_water_sparks_idle", p, 0)) {
        if (Sprite* s = utils::first_sprite(*e)) s->z = Z_DECALS;
      }
    }
    for (const auto& [p, degrees] : WAVES) {
      if (EntityPtr e = stage_module::insert_at(store, "decal_water_wave", p)) {
        if (Sprite* s = utils::first_sprite(*e)) s->r = -degrees * M_PI / 180;
      }
    }
    for (size_t i = 0; i < std::size(CROCODILES); ++i) {
      EntityPtr e = stage_module::insert_at(store, "decal_crocodile", CROCODILES[i]);
      if (Sprite* s = e ? utils::first_sprite(*e) : nullptr) s->flip_x = i == 1;
    }
    for (size_t i = 0; i < std::size(PIRANHAS); ++i) {
      EntityPtr e = stage_module::insert_at(store, "decal_piranha", PIRANHAS[i]);
      if (Sprite* s = e ? utils::first_sprite(*e) : nullptr) s->flip_x = i >= 5;
    }
    // The bottle takes its start node's position itself.
    if (EntityPtr bottle = entity_db.create_entity("decal_water_bottle")) {
      if (bottle->nav_path) {
        bottle->nav_path->pi = RIVER_PATH;
        bottle->nav_path->spi = 1;
        bottle->nav_path->ni = 1;
      }
      level_utils::queue_insert(store, bottle);
    }
    stage_module::insert_at(store, "decal_bouncing_bridge", {646, 528});
    if (EntityPtr predator = stage_module::insert_at(store, "decal_predator", {910, 628});
        predator && predator->click_play) {
      predator->click_play->achievement_flag.value =
          zcore::Value::list({"YOUAREONEUGLYMOTHERFUCKER", 2});
    }
    if (EntityPtr sounds = entity_db.create_entity("background_sounds_jungle")) {
      level_utils::queue_insert(store, sounds);
    }
  }
};

}  // namespace

StagePtr vh2_stages::make_level08() {
  return std::make_shared<Level08>();
}
