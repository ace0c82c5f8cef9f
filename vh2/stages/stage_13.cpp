// Stage 13, the black dragon's cave. The dragon sleeps at the top of the field beside its gold;
// on the mode's timetable of raids, each a set time after a wave group starts, it flies once
// across the field along one of four lines and burns the towers under its fire, and while it
// is away its gold pile may be robbed once. In campaign and heroic four build sites start
// blocked. Bats fly across the screen as on stage 12.
#include <memory>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/store.h"
#include "constants.h"
#include "vh2/scenery/scripts_black_dragon.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"

namespace {

using zcore::Point;

const std::vector<std::string> IRON_LOCKED = {"tower_build_mage", "tower_build_archer"};

// The raid timetables: {delay, min_time, max_time, path, wave}, taken in order.
using Raids = std::vector<DragonAttack>;
DragonAttack raid(int wave, double delay, int path, int min_time, int max_time) {
  DragonAttack a;
  a.wave = wave;
  a.delay = delay;
  a.path = path;
  a.min_time = min_time;
  a.max_time = max_time;
  return a;
}
const Raids CAMPAIGN_RAIDS = {
    raid(4, 20, 1, 8, 12), raid(7, 25, 4, 8, 12),  raid(9, 10, 1, 6, 8),   raid(9, 30, 3, 8, 12),
    raid(9, 40, 2, 8, 12), raid(10, 30, 2, 8, 12), raid(10, 45, 3, 8, 12), raid(10, 60, 4, 8, 12),
    raid(12, 15, 1, 4, 6), raid(12, 40, 4, 4, 6),  raid(13, 5, 1, 8, 10),  raid(14, 20, 2, 3, 5),
    raid(14, 50, 3, 4, 6), raid(14, 80, 2, 3, 5),  raid(14, 110, 1, 4, 6), raid(15, 10, 3, 4, 6),
    raid(15, 40, 2, 3, 5), raid(15, 70, 1, 4, 6),  raid(15, 100, 4, 3, 5), raid(15, 130, 1, 4, 6),
};
const Raids HEROIC_RAIDS = {
    raid(1, 10, 1, 2, 5), raid(2, 8, 1, 6, 10),  raid(3, 4, 4, 6, 10),
    raid(5, 1, 1, 6, 10), raid(5, 15, 2, 6, 10), raid(5, 35, 3, 3, 8),
};
const Raids IRON_RAIDS = {
    raid(1, 10, 3, 5, 6),
    raid(1, 110, 2, 5, 6),
    raid(1, 230, 1, 5, 6),
    raid(1, 320, 4, 5, 6),
};

// The four flight lines: the height of the crossing and the x pairs between which it burns.
DragonPaths flight_lines() {
  auto line = [](double y, std::vector<double> xs) {
    DragonPath p;
    p.y = y;
    p.x_ranges = std::move(xs);
    return p;
  };
  return {line(468, {165, 530}), line(305, {300, 450}), line(305, {600, 765}),
          line(305, {300, 450, 600, 765})};
}

const Point GOLD_PILE{605, 679};

class Level13 final : public CampaignStage {
 public:
  Level13() {
    required_sounds = {"music_stage13", "FarmarchUndergroundAmbienceSounds", "SpecialBlackDragon",
                       stage_module::UNDERGROUND_ENEMY_SOUNDS};
    required_textures = {"go_enemies_underground", "go_stages_underground", "go_stage13",
                         "go_stage13_bg"};
    scripted_templates = stage_module::BAT_TEMPLATES;
    scripted_templates->insert(
        scripted_templates->end(),
        {"background_sounds_underground", "button_steal_dragon_gold", "decal_black_dragon",
         "fx_black_dragon_flame_hit", "mod_black_dragon", "ps_black_dragon_fire",
         "ps_black_dragon_flame"});
  }

  // The dragon, its gold pile and the mode's raids, made afresh by every load.
  EntityPtr dragon;
  EntityPtr dragon_cave_button;
  Raids dragon_waves;

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_UNDERGROUND, open_rules(5, IRON_LOCKED));
  }

  void load(Store* store) override {
    dragon.reset();
    dragon_cave_button.reset();
    level_utils::insert_background(store, "Stage13_0001", Z_BACKGROUND);
    level_utils::insert_background(store, "Stage13_0002", Z_BACKGROUND_COVERS, std::nullopt, -1);
    level_utils::insert_background(store, "Stage13_0003", Z_OBJECTS, 628);
    level_utils::insert_background(store, "Stage13_0004", Z_OBJECTS, 584);
    level_utils::insert_background(store, "Stage13_0005", Z_OBJECTS, 35);
    level_utils::insert_background(store, "Stage13_0006", Z_OBJECTS, 155, -1);
    place_holders_and_flags(store, holder_towers(store->level_mode));
    nav_mesh = nav_mesh_of({{1, {2, 11, 0, 0}},
                            {2, {4, 16, 1, 0}},
                            {3, {5, 13, 16, 4}},
                            {4, {6, 3, 2, 0}},
                            {5, {8, 8, 3, 15}},
                            {6, {7, 15, 4, 0}},
                            {7, {0, 9, 6, 0}},
                            {8, {9, 10, 5, 15}},
                            {9, {0, 0, 8, 7}},
                            {10, {9, 14, 13, 8}},
                            {11, {12, 14, 0, 1}},
                            {12, {13, 14, 11, 16}},
                            {13, {10, 14, 12, 3}},
                            {14, {9, 0, 13, 10}},
                            {15, {6, 8, 5, 6}},
                            {16, {3, 12, 2, 2}}});
    path_db.add_invalid_range(1, 1, 15);
    path_db.add_invalid_range(2, 1, 18);
    path_db.add_invalid_range(5, 1, 10);
    stage_module::insert_bats(store);

    dragon = entity_db.create_entity("decal_black_dragon");
    BlackDragon* d = dragon ? dragon->get<BlackDragon>() : nullptr;
    if (d && dragon->pos) {
      *dragon->pos = d->sleep_pos;
      d->dragon_paths = flight_lines();
      level_utils::queue_insert(store, dragon);
    } else {
      stage_module::logger("level13").error("no black dragon could be made");
      dragon.reset();
    }
    dragon_cave_button = stage_module::insert_at(store, "button_steal_dragon_gold", GOLD_PILE);
    if (DragonGold* g = dragon_cave_button ? dragon_cave_button->get<DragonGold>() : nullptr) {
      g->dragon = dragon;
    }
    dragon_waves = store->level_mode == GAME_MODE_CAMPAIGN ? CAMPAIGN_RAIDS
                   : store->level_mode == GAME_MODE_HEROIC ? HEROIC_RAIDS
                                                           : IRON_RAIDS;
    stage_module::insert_cave_sounds(store);
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_group(store, 1);
    // Rows of one group count from the first tick the stage saw that group; a row whose group
    // is left before its delay has passed is dropped.
    double ref = store->tick_ts;
    for (const DragonAttack& row : dragon_waves) {
      if (store->waves_finished) break;
      while (store->wave_group_number < row.wave) {
        co_await zcore::yield();
        ref = store->tick_ts;
      }
      bool dropped = false;
      while (!dropped && store->tick_ts - ref < row.delay - 1e-9) {
        if (store->wave_group_number != row.wave || store->waves_finished) {
          dropped = true;
        } else {
          co_await zcore::yield();
        }
      }
      if (store->waves_finished) break;
      if (dropped) {
        stage_module::logger("level13").info("-- the raid %g s into group %d is dropped", row.delay,
                                             row.wave);
        continue;
      }
      request_raid(row);
    }
    co_await stage_module::y_wait_for_end(store);
  }

 private:
  void request_raid(const DragonAttack& row) {
    if (BlackDragon* d = dragon ? dragon->get<BlackDragon>() : nullptr) d->attack_requested = row;
    if (DragonGold* g = dragon_cave_button ? dragon_cave_button->get<DragonGold>() : nullptr) {
      g->already_stolen = false;
    }
    stage_module::logger("level13").info("-- the dragon raids along line %d, %g s into group %d",
                                         row.path, row.delay, row.wave);
  }

  static stage_module::HolderTowers holder_towers(int mode) {
    stage_module::HolderTowers towers;
    if (mode != GAME_MODE_CAMPAIGN && mode != GAME_MODE_HEROIC) return towers;
    for (const char* id : {"5", "7", "12", "16"}) towers[id] = "tower_holder_blocked_underground";
    return towers;
  }
};

}  // namespace

StagePtr vh2_stages::make_level13() {
  return std::make_shared<Level13>();
}
