// Stage 12, the first underground stage. Two tunnels take the enemies of paths 1 and 3 into
// the rock at the node before their roads end and let them out, after a travel time, at the
// start of path 6, which has no entrance of its own; while a tunnel carries anyone a light
// glows over the scene. Cave eyes blink in the dark and bats fly across. The script only
// inserts the hero and waits for the end. In the campaign holder "2" has no build site and six
// others start blocked.
#include <memory>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/tunnel_light.h"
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

const std::vector<std::string> IRON_LOCKED = {"tower_build_mage", "tower_build_engineer"};

// The tunnels: from the node before the end of the pick path to node 1 of the place path.
constexpr int TUNNEL_EXIT_PATH = 6;
constexpr int TUNNEL_PATHS[] = {1, 3};
// Enemies on the way into a tunnel, and just out of one, cannot be targeted.
constexpr int PATH_1_HIDDEN_FROM = 79;
constexpr int PATH_3_HIDDEN_FROM = 104;
constexpr int PATH_6_HIDDEN_TO = 8;
const Point LIGHT{REF_W / 2.0, REF_H / 2.0};
constexpr double LIGHT_SORT_Y = 548;
const Point CAVE_EYES{464, 698};

class Level12 final : public CampaignStage {
 public:
  Level12() {
    required_sounds = {"music_stage12", "FarmarchUndergroundAmbienceSounds",
                       stage_module::UNDERGROUND_ENEMY_SOUNDS};
    required_textures = {"go_enemies_underground", "go_stages_underground", "go_stage12",
                         "go_stage12_bg"};
    show_comic_idx = 3;
    scripted_templates = stage_module::BAT_TEMPLATES;
    scripted_templates->insert(
        scripted_templates->end(),
        {"background_sounds_underground", "decal_cave_eyes", "decal_tunnel_light", "tunnel"});
  }

  // The tunnels and their light, made afresh by every load.
  std::vector<EntityPtr> tunnels;
  EntityPtr light;

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_UNDERGROUND, open_rules(5, IRON_LOCKED));
  }

  void load(Store* store) override {
    tunnels.clear();
    light.reset();
    level_utils::insert_background(store, "Stage12_0001", Z_BACKGROUND);
    level_utils::insert_background(store, "Stage12_0005", Z_BACKGROUND_COVERS, std::nullopt, -4);
    level_utils::insert_background(store, "Stage12_0002", Z_OBJECTS, 548);
    level_utils::insert_background(store, "Stage12_0003", Z_OBJECTS, 623);
    level_utils::insert_background(store, "Stage12_0004", Z_OBJECTS, 354);
    place_holders_and_flags(store, holder_towers(store->level_mode));
    nav_mesh = nav_mesh_of({{1, {10, 3, 4, 5}},
                            {3, {0, 0, 1, 10}},
                            {4, {1, 0, 6, 5}},
                            {5, {12, 4, 7, 9}},
                            {6, {5, 4, 0, 7}},
                            {7, {5, 6, 0, 8}},
                            {8, {5, 7, 0, 9}},
                            {9, {12, 5, 8, 0}},
                            {10, {11, 3, 1, 12}},
                            {11, {0, 3, 10, 14}},
                            {12, {13, 10, 5, 9}},
                            {13, {14, 10, 12, 9}},
                            {14, {0, 11, 13, 9}}});

    path_db.add_invalid_range(1, PATH_1_HIDDEN_FROM, path_db.get_end_node(1));
    path_db.add_invalid_range(3, PATH_3_HIDDEN_FROM, path_db.get_end_node(3));
    path_db.add_invalid_range(TUNNEL_EXIT_PATH, 1, PATH_6_HIDDEN_TO);

    // Pick and place nodes are the tunnel's own: the node before the end, and node 1.
    std::vector<int> ids;
    for (int pi : TUNNEL_PATHS) {
      EntityPtr t = entity_db.create_entity("tunnel");
      if (!t || !t->tunnel) continue;
      t->tunnel->pick_pi = pi;
      t->tunnel->place_pi = TUNNEL_EXIT_PATH;
      level_utils::queue_insert(store, t);
      tunnels.push_back(t);
      ids.push_back(t->id);
    }
    light = stage_module::insert_at(store, "decal_tunnel_light", LIGHT);
    if (light) {
      light->ensure<TunnelLight>().track_ids = ids;
      if (Sprite* s = utils::first_sprite(*light)) {
        s->anchor = Point{0.5, 0.5};
        s->sort_y = LIGHT_SORT_Y;
      }
    }
    stage_module::insert_at(store, "decal_cave_eyes", CAVE_EYES);
    stage_module::insert_bats(store);
    stage_module::insert_cave_sounds(store);
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_group(store, 1);
    co_await stage_module::y_wait_for_end(store);
  }

 private:
  static stage_module::HolderTowers holder_towers(int mode) {
    stage_module::HolderTowers towers;
    if (mode != GAME_MODE_CAMPAIGN) return towers;
    towers["2"] = stage_module::NO_BUILD_SITE;
    for (const char* id : {"4", "5", "7", "8", "3", "14"}) {
      towers[id] = "tower_holder_blocked_underground";
    }
    return towers;
  }
};

}  // namespace

StagePtr vh2_stages::make_level12() {
  return std::make_shared<Level12>();
}
