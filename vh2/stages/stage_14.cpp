// Stage 14, the dwarves' cavern. Beside the selected hero the stage brings the dwarf, a second
// hero the player commands from the HUD's second portrait; dwarf towers stand ready and some
// build sites are blocked, on holders chosen by mode. In the campaign a rock wall closes a cave
// whose road (path 5) starts inside it: when wave group 10 is sent the rocks burst out in a
// cloud of dust, the wall goes and the road opens. In heroic and iron the cave stands open from
// the start. Eyes blink in a second cave and bats fly across.
#include <memory>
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
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"

namespace {

using zcore::Point;

const std::vector<std::string> IRON_LOCKED = {"tower_build_barrack", "tower_build_engineer"};

constexpr int CAVE_PATH = 5;
// Waves of the cave's road spawn at its fifth node, inside the cave.
constexpr int CAVE_START_NODE = 5;
constexpr int CAVE_GROUP = 10;
const Point CAVE_BURST{558, 224};
const Point CAVE_EYES{872, 360};
const char* const BLOCKED = "tower_holder_blocked_underground";
const char* const DWARF_ARCHERS = "tower_archer_dwarf";
const char* const DWARF_BARRACK = "tower_barrack_dwarf";

class Level14 final : public CampaignStage {
 public:
  Level14() {
    required_sounds = {"music_stage14",       "FarmarchUndergroundAmbienceSounds",
                       "DwarfSounds",         "DwarfHeroSounds",
                       "StageTowerSounds",    "SpecialMountainDoor",
                       stage_module::UNDERGROUND_ENEMY_SOUNDS};
    required_textures = {"go_enemies_underground", "go_stages_underground", "go_stage14",
                         "go_stage14_bg"};
    scripted_templates = stage_module::BAT_TEMPLATES;
    scripted_templates->insert(
        scripted_templates->end(),
        {"background_sounds_underground", "decal_cave_eyes", "decal_tween", "hero_dwarf"});
  }

  // The closed cave's wall (campaign), and the burst once it is queued; set afresh by a load.
  EntityPtr cave_closed;
  EntityPtr cave_burst;

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_UNDERGROUND, open_rules(5, IRON_LOCKED));
  }

  void load(Store* store) override {
    cave_closed.reset();
    cave_burst.reset();
    const bool campaign = store->level_mode == GAME_MODE_CAMPAIGN;
    level_utils::insert_background(store, "Stage14_0001", Z_BACKGROUND);
    level_utils::insert_background(store, "Stage14_0002", Z_BACKGROUND_COVERS, std::nullopt, -1);
    level_utils::insert_background(store, "Stage14_0003", Z_OBJECTS, 264, -1);
    if (campaign)
      cave_closed = level_utils::insert_background(store, "Stage14_0004", Z_OBJECTS, 263);
    place_holders_and_flags(store, holder_towers(store->level_mode));
    nav_mesh = nav_mesh_of({{1, {18, 0, 0, 3}},
                            {2, {19, 0, 18, 6}},
                            {3, {4, 1, 0, 15}},
                            {4, {5, 18, 3, 16}},
                            {5, {6, 2, 4, 11}},
                            {6, {7, 2, 5, 12}},
                            {7, {8, 19, 6, 8}},
                            {8, {0, 7, 7, 13}},
                            {9, {16, 3, 15, 10}},
                            {10, {14, 9, 17, 0}},
                            {11, {12, 5, 16, 10}},
                            {12, {13, 6, 11, 14}},
                            {13, {0, 8, 12, 14}},
                            {14, {0, 13, 10, 0}},
                            {15, {9, 3, 0, 17}},
                            {16, {11, 4, 9, 10}},
                            {17, {10, 15, 0, 0}},
                            {18, {2, 0, 1, 4}},
                            {19, {0, 0, 2, 7}}});
    path_db.add_invalid_range(1, 1, 10);
    path_db.add_invalid_range(4, 1, 6);
    path_db.add_invalid_range(6, 1, 15);
    path_db.add_invalid_range(CAVE_PATH, 1, 12);
    path_db.set_start_node(CAVE_PATH, CAVE_START_NODE);
    if (campaign) path_db.deactivate_path(CAVE_PATH);
    stage_module::insert_at(store, "decal_cave_eyes", CAVE_EYES);
    stage_module::insert_bats(store);
    stage_module::insert_cave_sounds(store);
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    level_utils::insert_hero(store, std::string("hero_dwarf"), exit_pos("defend_2"));
    co_await stage_module::y_wait_for_group(store, 1);
    if (store->level_mode == GAME_MODE_CAMPAIGN) {
      co_await stage_module::y_wait_for_group(store, CAVE_GROUP);
      sound_db.queue("SpecialMountainDoor");
      cave_burst = insert_burst(store);
      (void)co_await utils::y_wait(store, stage_module::frames(3));
      if (cave_closed) level_utils::queue_remove(store, cave_closed);
      path_db.activate_path(CAVE_PATH);
      stage_module::logger("level14").info("-- the cave bursts open: path %d is active", CAVE_PATH);
    }
    co_await stage_module::y_wait_for_end(store);
  }

 private:
  std::optional<Point> exit_pos(const std::string& id) const {
    for (const StageExit& e : locations.exits) {
      if (e.id == id) return e.pos;
    }
    stage_module::logger("level14").error("the stage has no exit %s", id);
    return std::nullopt;
  }

  // The rocks (the second mirrored) and the dust, each played once from now, fading out by
  // their tweens; the entity goes when they end.
  static EntityPtr insert_burst(Store* store) {
    EntityPtr e = entity_db.create_entity("decal_tween");
    if (!e || !e->render || !e->tween || !e->pos) {
      stage_module::logger("level14").error("no cave burst could be made");
      return nullptr;
    }
    *e->pos = CAVE_BURST;
    auto sprite = [&](const char* name, bool flip) {
      Sprite s;
      s.name = name;
      s.loop = false;
      s.flip_x = flip;
      s.anchor.y = 0;
      s.ts = store->tick_ts;
      s.z = Z_OBJECTS_COVERS + 2;
      return s;
    };
    e->render->sprites = {sprite("fx_stage14_cave_rocks", false),
                          sprite("fx_stage14_cave_rocks", true),
                          sprite("fx_stage14_cave_clouds", false)};
    auto key = [](int frame, double alpha) {
      TweenKey k;
      k.time = stage_module::frames(frame);
      k.value = alpha;
      return k;
    };
    TweenProp rocks, clouds;
    rocks.sprite_id = {1, 2};
    rocks.keys = {key(0, 255), key(33, 255), key(41, 0)};
    clouds.sprite_id = {3};
    clouds.keys = {key(0, 255), key(20, 255), key(22, 0), key(41, 0)};
    e->tween->props = {rocks, clouds};
    e->tween->remove = true;
    level_utils::queue_insert(store, e);
    return e;
  }

  static stage_module::HolderTowers holder_towers(int mode) {
    struct Placed {
      std::vector<const char*> blocked, archers, barracks;
    };
    const Placed placed =
        mode == GAME_MODE_CAMPAIGN ? Placed{{"3", "5", "11", "19"}, {"17", "16"}, {"9"}}
        : mode == GAME_MODE_HEROIC
            ? Placed{{"3", "5", "11", "12", "17"}, {"4", "2"}, {"1"}}
            : Placed{
                  {"3", "1", "18", "4", "2", "6", "19", "7", "8"}, {"10", "5", "14"}, {"11", "12"}};
    stage_module::HolderTowers towers;
    for (const char* id : placed.blocked) towers[id] = BLOCKED;
    for (const char* id : placed.archers) towers[id] = DWARF_ARCHERS;
    for (const char* id : placed.barracks) towers[id] = DWARF_BARRACK;
    return towers;
  }
};

}  // namespace

StagePtr vh2_stages::make_level14() {
  return std::make_shared<Level14>();
}
