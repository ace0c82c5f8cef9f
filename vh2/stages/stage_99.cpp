// Test stage 99, a beach for trying the towers out: the wrecked boat and waterfall of the second
// beach, the fish, sparkles and waves of the first, and 38 build sites that each turn into a
// ready-built tower of sixteen kinds on the first tick, paid from the stage's 1800 gold in site
// order (what the gold cannot pay for stays a build site). The boat blows up once wave group 5
// is out. No screen offers the stage; the start-up option `-level 99` plays it.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/level_utils.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"

namespace {

using zcore::Point;

// The group whose sending blows the boat up.
constexpr int BOAT_GROUP = 5;
const Point BOAT = {84, 129};
const Point BOAT_BLOWN = {182, 160};
const Point WATERFALL = {447, 737};

const Point FISH[] = {{37, 400},  {93, 557},  {313, 309}, {373, 683}, {429, 530},
                      {613, 395}, {805, 619}, {704, 688}, {1003, 143}};
const Point SPARKS[] = {{97, 642},  {110, 570}, {20, 512},  {137, 502}, {358, 446},
                        {355, 293}, {514, 362}, {404, 583}, {422, 514}, {469, 459},
                        {539, 426}, {405, 360}, {216, 295}, {90, 316},  {22, 380},
                        {394, 646}, {7, 620},   {621, 369}, {620, 479}, {652, 306},
                        {707, 568}, {787, 615}, {721, 672}, {944, 153}, {1011, 102}};
// Where each water wave stands and its angle in degrees (its sprite turns by minus the angle).
const std::pair<Point, double> WAVES[] = {
    {{158, 634}, 70},  {{881, 84}, -175}, {{990, 190}, -5},  {{306, 254}, -169}, {{398, 232}, 180},
    {{535, 326}, 180}, {{694, 390}, 126}, {{751, 540}, 180}, {{635, 550}, -19},  {{732, 715}, 0},
    {{653, 663}, -76}, {{484, 551}, 26},  {{456, 637}, 103}, {{337, 628}, -88},  {{341, 488}, -17},
    {{232, 503}, 27},  {{259, 345}, 0}};
const Point WATER_FLAGS[] = {{1000, 177}, {1000, 85}};

}  // namespace

// The towers the sites turn into, in turn: site n gets entry (n - 1) mod 16.
const std::vector<std::string> vh2_stages::LEVEL99_SITE_TOWERS = {
    "tower_mage_1",     "tower_mage_2",     "tower_mage_3",    "tower_engineer_1",
    "tower_engineer_2", "tower_engineer_3", "tower_mech",      "tower_archer_1",
    "tower_archer_2",   "tower_archer_3",   "tower_barrack_1", "tower_barrack_2",
    "tower_barrack_3",  "tower_templar",    "tower_assassin",  "tower_dwaarp"};

namespace {

class Level99 final : public CampaignStage {
 public:
  Level99() {
    required_sounds = {"music_stage99", "SaltmereSounds", "SpecialMermaid"};
    required_textures = {"go_enemies_desert", "go_enemies_saltmere", "go_stages_saltmere",
                         "go_stage16",        "go_stage17",          "go_stage99_bg"};
    scripted_templates = {"decal_jumping_fish", "decal_water_wave_16"};
  }

  void init(Store* store) override { init_common(store, TERRAIN_STYLE_BEACH, open_rules(5, {})); }

  void load(Store* store) override {
    boat.reset();
    level_utils::insert_background(store, "Stage99_0001", Z_BACKGROUND);
    insert_decorations(store);
    level_utils::insert_defend_points(store, &locations.exits, store->level_terrain_type);
    insert_sites(store);
  }

  zcore::Co<void> update(Store* store) override {
    // At least, not exactly: two groups sent in one tick pass 5 between two resumes.
    while (store->wave_group_number < BOAT_GROUP) co_await zcore::yield();
    blow_up_boat(store);
    co_await stage_module::y_wait_for_end(store);
  }

 private:
  stage_module::WreckedShip boat;

  // Every site a build site that becomes its tower at once: the tower system pays for it from
  // the stage's gold on the first tick, or drops it when the gold left is short.
  void insert_sites(Store* store) {
    const auto& kinds = vh2_stages::LEVEL99_SITE_TOWERS;
    for (size_t n = 0; n < locations.holders.size(); ++n) {
      const StageHolder& h = locations.holders[n];
      EntityPtr site = level_utils::insert_tower(store, "tower_holder", h.style, h.pos, h.rally_pos,
                                                 std::nullopt, zcore::Value(h.id));
      if (site && site->tower) site->tower->upgrade_to = kinds[n % kinds.size()];
    }
  }

  void blow_up_boat(Store* store) {
    boat.blow_up(store);
    stage_module::logger("level99").info("-- the boat blows up with group %d",
                                         store->wave_group_number);
  }

  void insert_decorations(Store* store) {
    boat.insert(store, BOAT, BOAT_BLOWN, true);
    stage_module::insert_waterfall(store, WATERFALL);
    for (const Point& p : FISH) stage_module::insert_at(store, "decal_jumping_fish", p);
    for (const Point& p : SPARKS) {
      stage_module::set_layer(stage_module::insert_animation(store, "decal_water_sparks_16_idle", p,
                                                             utils::frandom(0, 1)),
                              Z_DECALS);
    }
    for (const auto& [p, degrees] : WAVES) {
      if (EntityPtr e = stage_module::insert_at(store, "decal_water_wave_16", p)) {
        if (Sprite* s = utils::first_sprite(*e)) s->r = -degrees * M_PI / 180;
      }
    }
    for (const Point& p : WATER_FLAGS) {
      if (EntityPtr e = stage_module::insert_at(store, "decal_defense_flag_water", p)) {
        if (Sprite* s = utils::first_sprite(*e)) s->ts = -utils::frandom(0, 1);
      }
    }
  }
};

}  // namespace

StagePtr vh2_stages::make_level99() {
  return std::make_shared<Level99>();
}
