// Stage 17, the second beach of Saltmere: open sea in the middle of the field with the roads on
// its shores. The stage grants a second hero in every mode, the steam frigate, which sails the
// sea beside the player's own; whales surface in the extra waves of campaign and heroic and let
// sea creeps out on the water lanes 5 to 9, whose first nodes no query sees. The broken neptune
// tower waits on its rock (holder "00") for the player's repair, or stands ready in iron. In
// campaign the wrecked ship at the lower left blows up once wave group 5 is out.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/sound_db.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/vector.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"

namespace {

using zcore::Point;

const char* const FRIGATE = "hero_steam_frigate";
constexpr Point FRIGATE_START{646, 421};
// The group whose sending blows the ship up (campaign).
constexpr int SHIP_GROUP = 5;
// The whales' lanes keep their first nodes, out at sea, from every query.
constexpr int PATH_5_HIDDEN_TO = 17;
constexpr int LANES_HIDDEN_TO = 11;

constexpr Point SHIP{84, 129};
constexpr Point SHIP_BLOWN{182, 160};
constexpr Point WATERFALL{447, 737};
constexpr Point LIGHTHOUSE{147, 381};
const Point WATER_FLAGS[] = {{1000, 177}, {1000, 85}};
const Point FISH[] = {{37, 400},  {93, 557},  {313, 309}, {373, 683}, {429, 530},
                      {613, 395}, {805, 619}, {704, 688}, {1003, 143}};
const Point SPARKS[] = {{97, 642},  {110, 570}, {20, 512},  {137, 502}, {358, 446}, {355, 293},
                        {514, 362}, {404, 583}, {422, 514}, {469, 459}, {539, 426}, {405, 360},
                        {216, 295}, {90, 316},  {22, 380},  {394, 646}, {7, 620},   {621, 369},
                        {620, 479}, {652, 306}, {707, 568}, {787, 615}, {721, 672}, {944, 153},
                        {1011, 102}, {-46, 459}, {-129, 251}, {-43, 300}};
// Where each rolling wave stands and its angle in degrees.
const stage_module::SeaWave WAVES[] = {
    {{158, 634}, 70},  {{881, 84}, -175}, {{990, 190}, -5},  {{306, 254}, -169}, {{398, 232}, 180},
    {{535, 326}, 180}, {{694, 390}, 126}, {{751, 540}, 180}, {{635, 550}, -19},  {{732, 715}, 0},
    {{653, 663}, -76}, {{484, 551}, 26},  {{456, 637}, 103}, {{337, 628}, -88},  {{341, 488}, -17},
    {{232, 503}, 27},  {{259, 345}, 0}};

class Level17 final : public CampaignStage {
 public:
  Level17() {
    required_sounds = {"music_stage17", "PirateBoatSounds", "SaltmereSounds", "SpecialMermaid"};
    required_textures = {"go_enemies_desert", "go_enemies_saltmere", "go_stages_saltmere",
                         "go_stage17",        "go_stage17_bg",       "go_hero_pirate"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"decal_defense_flag_water", "decal_jumping_fish", "decal_water_wave_16",
                          FRIGATE};
  }

  // The campaign's ship, which blows up with group 5.
  stage_module::WreckedShip ship;

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_BEACH,
                open_rules(5, {"tower_build_archer", "tower_build_engineer"}));
  }

  void load(Store* store) override {
    ship.reset();
    const bool iron = store->level_mode == GAME_MODE_IRON;
    level_utils::insert_background(store, "Stage17_0001", Z_BACKGROUND);
    stage_module::HolderTowers towers{{"00", iron ? "tower_neptune" : "tower_neptune_holder"}};
    if (iron) towers["05"] = "tower_barrack_1";
    level_utils::insert_defend_points(store, &locations.exits, store->level_terrain_type);
    for (const Point& p : WATER_FLAGS) {
      if (EntityPtr e = stage_module::insert_at(store, "decal_defense_flag_water", p)) {
        if (Sprite* s = utils::first_sprite(*e)) s->ts = utils::frandom(0, 0.5);
      }
    }
    stage_module::place_holders(store, *this, towers);
    // Holder "00" is number 0, so the rows say none as none, not as 0.
    const std::optional<int> none;
    nav_mesh = NavMesh{{0, {7, 1, none, 10}},    {1, {2, none, none, 0}}, {2, {21, none, 1, 7}},
                       {3, {4, 21, 21, 5}},      {4, {none, 3, 5, 6}},    {5, {4, 3, 7, 66}},
                       {6, {none, 4, 66, none}}, {7, {5, 2, 0, 8}},       {8, {66, 7, 10, none}},
                       {10, {8, 0, none, none}}, {21, {3, none, 2, 7}},   {66, {6, 5, 8, none}}};
    path_db.add_invalid_range(5, 1, PATH_5_HIDDEN_TO);
    for (int pi : {6, 7, 8, 9}) path_db.add_invalid_range(pi, 1, LANES_HIDDEN_TO);
    insert_decorations(store, store->level_mode == GAME_MODE_CAMPAIGN);
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    // The stage's own hero sails beside the player's; it takes nothing from the save slot.
    level_utils::insert_hero(store, std::string(FRIGATE), FRIGATE_START);
    co_await stage_module::y_wait_for_group(store, 1);
    if (store->level_mode == GAME_MODE_CAMPAIGN) {
      // At least, not exactly: groups 5 and 6 sent in one tick pass 5 between two resumes.
      while (store->wave_group_number < SHIP_GROUP) co_await zcore::yield();
      blow_up_ship(store);
    }
    co_await stage_module::y_wait_for_end(store);
  }

 private:
  void blow_up_ship(Store* store) {
    ship.blow_up(store);
    sound_db.queue("SMBoatBreak");
    stage_module::logger("level17").info("-- the ship blows up with group %d",
                                         store->wave_group_number);
  }

  void insert_decorations(Store* store, bool campaign) {
    ship.insert(store, SHIP, SHIP_BLOWN, campaign);
    stage_module::insert_waterfall(store, WATERFALL);
    stage_module::set_layer(stage_module::insert_still(store, "Stage17_lighthouse", LIGHTHOUSE),
                            Z_OBJECTS, Point{0.5, 0});
    stage_module::insert_sea(store, SPARKS, FISH, WAVES);
  }
};

}  // namespace

StagePtr vh2_stages::make_level17() {
  return std::make_shared<Level17>();
}
