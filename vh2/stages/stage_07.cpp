// Stage 07, the first jungle stage. In the campaign two palm groves close the left and the
// right roads (paths 3 and 4): when wave group 6 is sent a shaman woodcutter fells the left one
// in five steps, stands up as a shaman priest where he stops, and the left road opens with the
// build site behind the grove; at group 10 another fells the right one in three and that road
// opens. An amazon camp stands ready, several sites are overgrown and cleared for gold, and the
// first of the three predators hides at the left edge.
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
#include "vh2/towers/tower_lines.h"

namespace {

using zcore::Point;

zcore::Logger& log() {
  static zcore::Logger& l = stage_module::logger("level07");
  return l;
}

const std::vector<std::string> LOCKED = {towers::TOTEM, towers::NECROMANCER, towers::MECH};
const std::vector<std::string> IRON_LOCKED = {towers::BUILD_ARCHER, towers::NECROMANCER,
                                              towers::BUILD_ENGINEER};

constexpr const char* AMAZONS = "tower_barrack_amazonas";
constexpr const char* OVERGROWN = "tower_holder_blocked_jungle";
// The build site behind the left grove, usable once it is felled.
constexpr const char* HIDDEN_HOLDER = "18";

// The roads the groves close in the campaign, and the groups that have them felled.
constexpr int LEFT_PATH = 3;
constexpr int RIGHT_PATH = 4;
constexpr int LEFT_GROUP = 6;
constexpr int RIGHT_GROUP = 10;
// The priest takes the road this many nodes past the nearest one.
constexpr int PRIEST_NODE_AHEAD = 3;

// A palm of the authored layout (y down, 1100 units wide) where it stands on the field.
Point palm_at(double a, double b) {
  return {1.28 * a - 192, 768 - 1.28 * b};
}

// A grove by cut group: the covers `first_cover` on, and the trees of each group as authored.
std::vector<stage_module::GroveGroup> grove_groups(
    int first_cover, const std::vector<std::vector<std::pair<double, double>>>& authored) {
  std::vector<stage_module::GroveGroup> groups;
  for (size_t k = 0; k < authored.size(); ++k) {
    const int i = first_cover + static_cast<int>(k);
    stage_module::GroveGroup g;
    g.cover = std::string("Stage07_00") + (i < 10 ? "0" : "") + std::to_string(i);
    g.cover_z = Z_BACKGROUND_COVERS;
    for (const auto& [a, b] : authored[k]) g.trees.push_back(palm_at(a, b));
    groups.push_back(std::move(g));
  }
  return groups;
}

std::vector<stage_module::GroveGroup> left_grove() {
  return grove_groups(6, {{{-10, 460}, {65, 466}, {39, 431}, {-9, 408}, {60, 395}, {114, 440}},
                          {{159, 456}, {118, 408}, {179, 424}, {183, 389}, {134, 367}, {233, 445}},
                          {{236, 409}, {206, 356}, {261, 343}},
                          {{294, 435}, {299, 399}, {250, 378}, {160, 339}},
                          {{363, 408}, {359, 382}, {318, 354}, {218, 318}}});
}

std::vector<stage_module::GroveGroup> right_grove() {
  return grove_groups(
      11, {{{1014, 241}, {1039, 212}, {1048, 260}, {1095, 213}, {1098, 281}, {1115, 238}},
           {{1192, 193}, {993, 192}, {967, 220}, {946, 252}, {893, 236}, {980, 273}, {1022, 292}},
           {{919, 208}, {902, 270}, {938, 295}}});
}

// One woodcutter's scene: where he comes in, whether he faces left, and where each cut step's
// walk ends (the last one where the priest stands up).
struct Clearing {
  const char* side;
  Point start;
  bool mirrored;
  std::vector<Point> stops;
};
const Clearing LEFT_CLEARING = {
    "left", {-160, 200}, false, {{-108, 222}, {26, 252}, {57, 266}, {142, 294}, {192, 310}}};
const Clearing RIGHT_CLEARING = {
    "right", {1180, 436}, true, {{1130, 438}, {1063, 438}, {1000, 440}}};

class Level07 final : public CampaignStage {
 public:
  Level07() {
    required_sounds = {"music_stage07", "FarmarchJungleAmbienceSounds", "AmazonSounds",
                       "SpecialCutTreeSounds"};
    // The palms are the desert stages' pictures (stage 05 has a grove too).
    required_textures = {"go_enemies_jungle", "go_stages_jungle", "go_stage07", "go_stage07_bg",
                         "go_stages_desert"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"background_sounds_jungle", "decal_bird_blue",
                          "decal_bird_multicolor",    "decal_lumberjack_shaman",
                          "decal_monkey_banana",      "decal_monkey_run",
                          "decal_predator",           "enemy_shaman_priest"};
    show_comic_idx = 2;
  }

  // The campaign's site behind the left grove, neither tappable nor hovered until it falls.
  std::vector<EntityPtr> hidden_holders;
  // The campaign's groves by cut group (empty in the other modes).
  stage_module::Grove palms_left, palms_right;

  void init(Store* store) override {
    const std::vector<bool> no_power_locked;
    init_common(store, TERRAIN_STYLE_JUNGLE,
                {.campaign = {LOCKED, no_power_locked, false, 5},
                 .heroic = {LOCKED, no_power_locked, false, 3},
                 .iron = {IRON_LOCKED, no_power_locked, false, 3}});
  }

  void load(Store* store) override {
    level_utils::insert_background(store, "Stage07_0001", Z_BACKGROUND);
    // The foliage over the units below each line, under those above it.
    level_utils::insert_background(store, "Stage07_0002", Z_OBJECTS, 200);
    level_utils::insert_background(store, "Stage07_0003", Z_OBJECTS, 130);
    level_utils::insert_background(store, "Stage07_0004", Z_OBJECTS, 25);
    level_utils::insert_background(store, "Stage07_0005", Z_OBJECTS, 600);
    hidden_holders.clear();
    const bool campaign = store->level_mode == GAME_MODE_CAMPAIGN;
    place_holders_and_flags(store, holder_towers(store->level_mode));
    if (campaign) hide_holder(store, HIDDEN_HOLDER);
    nav_mesh = nav_mesh_of({{1, {31, 17, 10, 0}},
                            {2, {15, 8, 9, 4}},
                            {3, {30, 4, 17, 31}},
                            {4, {30, 2, 17, 3}},
                            {5, {0, 6, 8, 15}},
                            {6, {5, 0, 7, 5}},
                            {7, {6, 0, 12, 8}},
                            {8, {5, 7, 9, 2}},
                            {9, {8, 7, 11, 17}},
                            {10, {17, 11, 18, 1}},
                            {11, {9, 12, 13, 18}},
                            {12, {7, 0, 14, 11}},
                            {13, {11, 14, 0, 18}},
                            {14, {12, 0, 0, 13}},
                            {15, {0, 5, 2, 30}},
                            {17, {3, 9, 10, 1}},
                            {18, {10, 13, 0, 0}},
                            {30, {0, 15, 3, 0}},
                            {31, {0, 3, 1, 0}}});
    insert_decorations(store);
    palms_left = {};
    palms_right = {};
    if (campaign) {
      path_db.deactivate_path(LEFT_PATH);
      path_db.deactivate_path(RIGHT_PATH);
      load_palms(store);
    }
    if (EntityPtr sounds = entity_db.create_entity("background_sounds_jungle")) {
      level_utils::queue_insert(store, sounds);
    }
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_group(store, 1);
    if (store->level_mode == GAME_MODE_CAMPAIGN) {
      co_await stage_module::y_wait_for_group(store, LEFT_GROUP);
      co_await y_cut_palms_left(store);
      path_db.activate_path(LEFT_PATH);
      for (const EntityPtr& h : hidden_holders) {
        if (h->ui) h->ui->can_click = true;
        if (h->tower) h->tower->can_hover = true;
      }
      co_await stage_module::y_wait_for_group(store, RIGHT_GROUP);
      co_await y_cut_palms_right(store);
      path_db.activate_path(RIGHT_PATH);
    }
    co_await stage_module::y_wait_for_end(store);
  }

  // Both groves, the left one first (campaign only).
  void load_palms(Store* store) {
    palms_left = stage_module::insert_grove(store, left_grove());
    palms_right = stage_module::insert_grove(store, right_grove());
  }

  zcore::Co<void> y_cut_palms_left(Store* store) {
    co_await y_clear(store, palms_left, LEFT_CLEARING);
  }
  zcore::Co<void> y_cut_palms_right(Store* store) {
    co_await y_clear(store, palms_right, RIGHT_CLEARING);
  }

 private:
  // The amazon camp, and the overgrown sites, by mode.
  static stage_module::HolderTowers holder_towers(int mode) {
    stage_module::HolderTowers towers;
    std::vector<const char*> overgrown;
    if (mode == GAME_MODE_CAMPAIGN) {
      towers["5"] = AMAZONS;
      overgrown = {"1", "4", "31"};
    } else if (mode == GAME_MODE_HEROIC) {
      towers["5"] = AMAZONS;
      overgrown = {"2", "4", "9", "17"};
    } else {
      towers["3"] = AMAZONS;
      overgrown = {"2", "4", "5", "8", "9", "17"};
    }
    for (const char* id : overgrown) towers[id] = OVERGROWN;
    return towers;
  }

  // The queued holder of an id is neither tappable nor hovered, and is kept to be freed.
  void hide_holder(Store* store, const std::string& id) {
    for (const EntityPtr& e : store->pending_inserts) {
      if (!e->tower || !e->tower->holder_id.is_string() || e->tower->holder_id.as_string() != id) {
        continue;
      }
      if (e->ui) e->ui->can_click = false;
      e->tower->can_hover = false;
      hidden_holders.push_back(e);
      return;
    }
    log().warning("no holder %s to hide behind the grove", id);
  }

  void insert_decorations(Store* store) {
    stage_module::insert_at(store, "decal_monkey_banana", {488, 580});
    insert_crossing(store, "decal_monkey_run", {798, 643}, 3, {-387, 27}, false);
    insert_crossing(store, "decal_monkey_run", {686, 40}, 3, {-377, 15}, false);
    insert_crossing(store, "decal_bird_blue", {-100, 300}, 5, {400, 600}, false);
    insert_crossing(store, "decal_bird_multicolor", {1100 + REF_OX, 400}, 5, {-700, 500}, true);
    if (EntityPtr predator = stage_module::insert_at(store, "decal_predator", {98, 576});
        predator && predator->click_play) {
      predator->click_play->achievement_flag.value =
          zcore::Value::list({"YOUAREONEUGLYMOTHERFUCKER", 1});
    }
  }

  // A decoration that moves its picture by `to` over `seconds` each time it plays.
  static void insert_crossing(Store* store, const std::string& tpl, Point pos, double seconds,
                              Point to, bool flip) {
    EntityPtr e = stage_module::insert_at(store, tpl, pos);
    if (!e) return;
    if (e->tween && !e->tween->props.empty()) {
      TweenKey from, there;
      from.value = Point{0, 0};
      there.time = seconds;
      there.value = to;
      e->tween->props.front().keys = {from, there};
    }
    if (flip) {
      if (Sprite* s = utils::first_sprite(*e)) s->flip_x = true;
    }
  }

  // A shaman woodcutter fells the grove and stands up as a priest on the road nearest to him,
  // a few nodes on. The caller opens the road.
  zcore::Co<void> y_clear(Store* store, stage_module::Grove& grove, const Clearing& c) {
    log().info("-- cutting the %s palms", c.side);
    EntityPtr woodcutter = entity_db.create_entity("decal_lumberjack_shaman");
    if (woodcutter) {
      level_utils::queue_insert(store, woodcutter);
      if (!woodcutter->pos) woodcutter->pos.emplace();
      woodcutter->pos->x = c.start.x;
      woodcutter->pos->y = c.start.y;
      if (Sprite* s = utils::first_sprite(*woodcutter)) s->flip_x = c.mirrored;
      co_await stage_module::y_fell_grove(store, grove, woodcutter, c.stops);
      level_utils::queue_remove(store, woodcutter);
    }
    const Point at =
        woodcutter ? Point{woodcutter->pos->x, woodcutter->pos->y} : c.stops.back();
    const std::vector<PathDb::NearestNode> nearest = path_db.nearest_nodes(at.x, at.y);
    EntityPtr priest = entity_db.create_entity("enemy_shaman_priest");
    if (priest && !nearest.empty() && priest->nav_path && priest->pos) {
      priest->pos->x = at.x;
      priest->pos->y = at.y;
      priest->nav_path->pi = nearest.front().pi;
      priest->nav_path->spi = 1;
      priest->nav_path->ni = nearest.front().ni + PRIEST_NODE_AHEAD;
      level_utils::queue_insert(store, priest);
      log().info("-- shaman priest on path %d node %d", priest->nav_path->pi,
                 priest->nav_path->ni);
    }
  }
};

}  // namespace

StagePtr vh2_stages::make_level07() {
  return std::make_shared<Level07>();
}
