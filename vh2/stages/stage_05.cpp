// Stage 05, the desert coast. The enemies of paths 1 and 2 leave a ship through its door, which
// opens with the first wave group; until then the first 20 nodes of both roads, inside the
// ship, take no placement, and the first 10 never do. A pirate barracks and the pirate camp
// stand ready (iron has five barracks), the camp's cannons fire for gold. In the campaign a
// palm grove closes path 3 until wave group 8, when a woodcutter fells it in five steps, turns
// into an executioner where he stops, and the road opens.
#include <memory>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/signal.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"
#include "vh2/towers/tower_lines.h"

namespace {

using zcore::Point;

zcore::Logger& log() {
  static zcore::Logger& l = stage_module::logger("level05");
  return l;
}

const std::vector<std::string> LOCKED = {towers::TOTEM, towers::TEMPLAR, towers::ARCHMAGE,
                                         towers::NECROMANCER, towers::MECH};
const std::vector<std::string> IRON_LOCKED = {
    towers::TOTEM,       towers::BUILD_BARRACK,  towers::TEMPLAR, towers::ARCHMAGE,
    towers::NECROMANCER, towers::BUILD_ENGINEER, towers::MECH};

constexpr const char* PIRATES = "tower_barrack_pirates_w_flamer";

// The roads' nodes inside the ship: none takes a placement before the door opens, the first
// ten never.
constexpr int SHIP_NODES = 20;
constexpr int SHIP_NODES_OPEN = 10;
// The road the grove closes in the campaign, and the group that has it felled.
constexpr int GROVE_PATH = 3;
constexpr int GROVE_GROUP = 8;

// Sparks on the water, the last ones in the wide screens' margins either side of the field.
const std::vector<Point> SPARKS = {{286, 729},
                                   {364, 760},
                                   {1001, 713},
                                   {973, 613},
                                   {5, 460},
                                   {29, 737},
                                   {38, 516},
                                   {447, 745},
                                   {90 - REF_OX, 422},
                                   {15 - REF_OX, 390},
                                   {123 - REF_OX, 497},
                                   {103 - REF_OX, 572},
                                   {74 - REF_OX, 646},
                                   {40 - REF_OX, 710},
                                   {1240 - REF_OX, 620},
                                   {1325 - REF_OX, 685}};

// The parrots: sprite prefix, where they start (in the right margin) and their delays.
struct Parrot {
  const char* prefix;
  Point pos;
  double min_delay, max_delay;
};
const Parrot PARROTS[] = {{"decal_parrot_1", {948 + REF_OX, 190}, 10, 30},
                          {"decal_parrot_2", {940 + REF_OX, 60}, 40, 40},
                          {"decal_parrot_3", {940 + REF_OX, 60}, 40, 40}};

// The grove by cut group: covers "Stage05_0003" to "_0007" laid from layer 1197 down, and the
// trees from the right edge inwards, the order the woodcutter fells them.
std::vector<stage_module::GroveGroup> grove_groups() {
  const std::vector<std::vector<Point>> trees = {
      {{1213, 532}, {1136, 512}, {1059, 491}, {1177, 473}, {1091, 449}, {1181, 444}},
      {{883, 498}, {934, 474}, {1002, 452}, {938, 431}},
      {{810, 483}, {858, 455}, {823, 422}},
      {{749, 474}, {747, 444}},
      {{734, 402}}};
  std::vector<stage_module::GroveGroup> groups;
  for (size_t k = 0; k < trees.size(); ++k) {
    const int i = static_cast<int>(k) + 3;
    groups.push_back(
        {"Stage05_000" + std::to_string(i), double(Z_BACKGROUND_COVERS - i), trees[k]});
  }
  return groups;
}

// Where the woodcutter comes in, and where each cut step's walk ends (the last one where the
// executioner stands up).
const Point WOODCUTTER_START{1160, 440};
const std::vector<Point> WOODCUTTER_STOPS = {
    {1079, 430}, {927, 420}, {837, 408}, {810, 401}, {760, 395}};
// The executioner takes the road this many nodes past the nearest one.
constexpr int EXECUTIONER_NODE_AHEAD = 3;

class Level05 final : public CampaignStage {
 public:
  Level05() {
    required_sounds = {"music_stage05", "PiratesSounds", "SpecialCutTreeSounds", "SpecialMermaid"};
    required_textures = {"go_enemies_desert", "go_enemies_desert_b", "go_stages_desert",
                         "go_stage05",        "go_stage05_bg",       "go_barrack_pirates"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"decal_flying_parrot", "decal_lumberjack", "decal_mermaid",
                          "decal_ship_door",     "decal_tucan",      "enemy_executioner",
                          "pirate_cannons"};
  }

  void init(Store* store) override {
    const std::vector<bool> no_power_locked;
    init_common(store, TERRAIN_STYLE_DESERT,
                {.campaign = {LOCKED, no_power_locked, false, 5},
                 .heroic = {LOCKED, no_power_locked, false, 2},
                 .iron = {IRON_LOCKED, no_power_locked, false, 2}});
  }

  void load(Store* store) override {
    level_utils::insert_background(store, "Stage05_0001", Z_BACKGROUND);
    // The ship's deck: over the units below y 631, under those above it.
    level_utils::insert_background(store, "Stage05_0002", Z_OBJECTS, 631);
    stage_module::HolderTowers towers = {{"13", PIRATES}, {"18", "tower_pirate_camp"}};
    if (store->level_mode != GAME_MODE_CAMPAIGN && store->level_mode != GAME_MODE_HEROIC) {
      for (const char* id : {"10", "17", "4", "9"}) towers[id] = PIRATES;
    }
    place_holders_and_flags(store, towers);
    nav_mesh = nav_mesh_of({{1, {2, 0, 18, 3}},
                            {2, {0, 0, 1, 4}},
                            {3, {4, 1, 18, 5}},
                            {4, {0, 2, 3, 6}},
                            {5, {6, 3, 17, 8}},
                            {6, {9, 4, 8, 13}},
                            {7, {8, 17, 0, 11}},
                            {8, {6, 5, 7, 12}},
                            {9, {0, 0, 6, 14}},
                            {10, {11, 7, 0, 0}},
                            {11, {12, 7, 10, 16}},
                            {12, {13, 8, 11, 15}},
                            {13, {14, 6, 15, 0}},
                            {14, {9, 9, 13, 0}},
                            {15, {13, 12, 11, 16}},
                            {16, {15, 15, 11, 0}},
                            {17, {5, 18, 0, 7}},
                            {18, {3, 0, 0, 17}}});
    insert_decorations(store);
    grove = {};
    if (store->level_mode == GAME_MODE_CAMPAIGN) {
      path_db.deactivate_path(GROVE_PATH);
      grove = stage_module::insert_grove(store, grove_groups());
    }
    for (int pi : {1, 2}) path_db.add_invalid_range(pi, 1, SHIP_NODES);
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_group(store, 1);
    for (int pi : {1, 2}) {
      path_db.remove_invalid_range(pi, 1, SHIP_NODES);
      path_db.add_invalid_range(pi, 1, SHIP_NODES_OPEN);
    }
    if (ship_door) {
      utils::animation_start(ship_door.get(), "open", std::nullopt, store->tick_ts, false);
    }
    if (store->level_mode == GAME_MODE_CAMPAIGN) {
      co_await stage_module::y_wait_for_group(store, GROVE_GROUP);
      co_await y_cut_palms(store);
    }
    co_await stage_module::y_wait_for_end(store);
  }

  // The ship's door, opened by the first wave group.
  EntityPtr ship_door;
  // The campaign's grove (empty in the other modes).
  stage_module::Grove grove;

 private:
  void insert_decorations(Store* store) {
    stage_module::insert_animation(store, "decal_waves_big_boat_1", {882, 595}, 0);
    stage_module::insert_animation(store, "decal_waves_small_boat_1", {34, 562}, 0);
    stage_module::insert_animation(store, "decal_waves_small_boat_2", {135, 563}, 0);
    stage_module::insert_animation(store, "decal_waves_small_boat_3", {193, 603}, 0);
    for (const Point& p : SPARKS) {
      stage_module::insert_animation(store, "decal_water_sparks_idle", p, 0);
    }
    stage_module::insert_at(store, "decal_mermaid", {45, 516});
    stage_module::insert_at(store, "decal_tucan", {876, 292});
    for (const Parrot& p : PARROTS) {
      EntityPtr parrot = stage_module::insert_at(store, "decal_flying_parrot", p.pos);
      if (!parrot) continue;
      if (Sprite* s = utils::first_sprite(*parrot)) s->prefix = std::string(p.prefix);
      if (parrot->delayed_play) {
        parrot->delayed_play->min_delay = p.min_delay;
        parrot->delayed_play->max_delay = p.max_delay;
      }
    }
    ship_door = stage_module::insert_at(store, "decal_ship_door", {620, 655});
    stage_module::insert_at(store, "pirate_cannons", {545, 721});
  }

  // The woodcutter fells the grove and stands up as an executioner on the road nearest to him,
  // a few nodes on; then the grove's road opens.
  zcore::Co<void> y_cut_palms(Store* store) {
    signals::emit(SGN_WAVE_NOTIFICATION, std::string("icon"), std::string("enemy_executioner"),
                  false);
    log().info("-- cutting the palms");
    EntityPtr woodcutter = stage_module::insert_at(store, "decal_lumberjack", WOODCUTTER_START);
    if (woodcutter) {
      co_await stage_module::y_fell_grove(store, grove, woodcutter, WOODCUTTER_STOPS);
      level_utils::queue_remove(store, woodcutter);
    }
    const Point at = woodcutter && woodcutter->pos ? Point{woodcutter->pos->x, woodcutter->pos->y}
                                                   : WOODCUTTER_STOPS.back();
    const std::vector<PathDb::NearestNode> nearest = path_db.nearest_nodes(at.x, at.y);
    EntityPtr executioner = entity_db.create_entity("enemy_executioner");
    if (executioner && !nearest.empty() && executioner->nav_path && executioner->pos) {
      executioner->pos->x = at.x;
      executioner->pos->y = at.y;
      executioner->nav_path->pi = nearest.front().pi;
      executioner->nav_path->spi = 1;
      executioner->nav_path->ni = nearest.front().ni + EXECUTIONER_NODE_AHEAD;
      level_utils::queue_insert(store, executioner);
      log().info("-- executioner on path %d node %d", executioner->nav_path->pi,
                 executioner->nav_path->ni);
    }
    path_db.activate_path(GROVE_PATH);
  }
};

}  // namespace

StagePtr vh2_stages::make_level05() {
  return std::make_shared<Level05>();
}
