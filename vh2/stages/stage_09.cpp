// Stage 09, the jungle stage of the alien nest: beside the fourth and fifth entrances lie two
// clutches of three alien eggs, which the stage opens on a timetable of its own from wave
// group 5 on, each opening releasing breeders onto its clutch's path (4 for the top eggs, 5 for
// the bottom ones). Campaign blocks three build sites; iron blocks all but four, which carry
// level-1 barracks. Two birds cross the field and the last of the three predators hides here.
#include <map>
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
#include "vh2/enemies/scripts_enemies_jungle.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"
#include "vh2/towers/tower_lines.h"

namespace {

using zcore::Point;

const std::vector<std::string> NO_MECH = {towers::MECH};

// One row of the egg timetable: `cycles` openings, each `delay` seconds after the one before
// (the first after the group begins), of the first `top` and `bottom` eggs of the clutches.
struct AlienWave {
  double delay = 0;
  int cycles = 0;
  int top = 0;
  int bottom = 0;
};

// The timetable by wave group, the same in every mode.
const std::map<int, AlienWave> ALIEN_WAVES = {
    {5, {12, 1, 0, 1}},   {6, {25, 1, 0, 1}},   {7, {25, 1, 0, 1}},   {8, {25, 4, 0, 1}},
    {9, {25, 4, 1, 1}},   {10, {25, 5, 1, 0}},  {11, {25, 5, 0, 2}},  {12, {30, 6, 2, 0}},
    {13, {30, 10, 1, 2}}, {14, {15, 15, 2, 2}}, {15, {15, 15, 2, 2}},
};

// The clutches, in the order their eggs open, and the path each one's breeders take.
constexpr int TOP_PATH = 4;
constexpr int BOTTOM_PATH = 5;
const Point TOP_EGGS[] = {{657, 608}, {684, 594}, {685, 622}};
const Point BOTTOM_EGGS[] = {{785, 497}, {812, 514}, {814, 484}};

class Level09 final : public CampaignStage {
 public:
  Level09() {
    required_sounds = {"music_stage09", "FarmarchJungleAmbienceSounds", "SpecialAlienSounds"};
    required_textures = {"go_enemies_jungle", "go_stages_jungle", "go_stage09", "go_stage09_bg"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"alien_egg", "background_sounds_jungle", "decal_bird_blue",
                          "decal_bird_multicolor", "decal_predator"};
  }

  // The eggs of each clutch, in the order they open.
  struct AlienEggs {
    std::vector<EntityPtr> top, bottom;
  };
  AlienEggs alien_eggs;
  std::map<int, AlienWave> alien_waves;

  void init(Store* store) override {
    init_common(
        store, TERRAIN_STYLE_JUNGLE,
        {.campaign = {NO_MECH, std::vector<bool>{}, false, 5},
         .heroic = {NO_MECH, std::vector<bool>{}, false, 4},
         .iron = {std::vector<std::string>{towers::BUILD_BARRACK, towers::BUILD_MAGE, towers::MECH},
                  std::vector<bool>{}, false, 4}});
  }

  void load(Store* store) override {
    level_utils::insert_background(store, "Stage09_0001", Z_BACKGROUND);
    place_holders_and_flags(store, holder_towers(store->level_mode));
    nav_mesh = nav_mesh_of({{1, {9, 12, 0, 2}},
                            {2, {14, 1, 0, 11}},
                            {3, {4, 10, 11, 0}},
                            {4, {0, 15, 3, 0}},
                            {5, {6, 13, 15, 15}},
                            {6, {0, 13, 5, 5}},
                            {8, {0, 0, 12, 13}},
                            {9, {13, 12, 1, 14}},
                            {10, {15, 14, 11, 3}},
                            {11, {10, 2, 0, 3}},
                            {12, {8, 0, 1, 9}},
                            {13, {0, 8, 9, 5}},
                            {14, {13, 9, 2, 10}},
                            {15, {5, 5, 10, 4}}});
    alien_eggs = {};
    for (const Point& p : TOP_EGGS) add_egg(store, p, TOP_PATH, alien_eggs.top);
    for (const Point& p : BOTTOM_EGGS) add_egg(store, p, BOTTOM_PATH, alien_eggs.bottom);
    alien_waves = ALIEN_WAVES;
    insert_bird(store, "decal_bird_blue", {365 + REF_OX, -10}, {685 + REF_OX, 590}, false);
    insert_bird(store, "decal_bird_multicolor", {1040 + REF_OX, 227}, {-700, 800}, true);
    if (EntityPtr predator = stage_module::insert_at(store, "decal_predator", {667, 669});
        predator && predator->click_play) {
      predator->click_play->achievement_flag.value =
          zcore::Value::list({"YOUAREONEUGLYMOTHERFUCKER", 4});
    }
    if (EntityPtr sounds = entity_db.create_entity("background_sounds_jungle")) {
      level_utils::queue_insert(store, sounds);
    }
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_group(store, 1);
    // Each group's timetable, until the next group begins or the waves are out.
    while (!store->waves_finished) {
      const int group = store->wave_group_number;
      co_await y_spawn_aliens(store);
      while (store->wave_group_number == group && !store->waves_finished) {
        co_await zcore::yield();
      }
    }
    co_await stage_module::y_wait_for_end(store);
  }

 private:
  // Campaign blocks three sites; iron puts level-1 barracks on four and blocks the rest.
  stage_module::HolderTowers holder_towers(int mode) const {
    stage_module::HolderTowers towers;
    if (mode == GAME_MODE_HEROIC) return towers;
    if (mode == GAME_MODE_CAMPAIGN) {
      for (const char* id : {"3", "10", "15"}) towers[id] = "tower_holder_blocked_jungle";
      return towers;
    }
    for (const StageHolder& h : locations.holders) towers[h.id] = "tower_holder_blocked_jungle";
    for (const char* id : {"2", "9", "10", "15"}) towers[id] = "tower_barrack_1";
    return towers;
  }

  static void add_egg(Store* store, Point pos, int pi, std::vector<EntityPtr>& clutch) {
    EntityPtr egg = stage_module::insert_at(store, "alien_egg", pos);
    if (!egg) return;
    if (egg->spawner) egg->spawner->pi = pi;
    clutch.push_back(egg);
  }

  // A bird flying its offset over 5 s each time it plays.
  static void insert_bird(Store* store, const std::string& tpl, Point pos, Point to, bool flip) {
    EntityPtr bird = stage_module::insert_at(store, tpl, pos);
    if (!bird) return;
    if (bird->tween && !bird->tween->props.empty()) {
      TweenKey from, there;
      from.value = Point{0, 0};
      there.time = 5;
      there.value = to;
      bird->tween->props.front().keys = {from, there};
    }
    if (Sprite* s = utils::first_sprite(*bird)) s->flip_x = flip;
  }

  // The egg timetable of the current group: its openings, each after its delay, dropped as
  // soon as the next group begins or the waves are out.
  zcore::Co<void> y_spawn_aliens(Store* store) {
    const int group = store->wave_group_number;
    auto row = alien_waves.find(group);
    if (row == alien_waves.end()) co_return;
    const AlienWave w = row->second;
    const utils::BreakFn moved_on = [group](Store* s, double) {
      return s->wave_group_number != group || s->waves_finished;
    };
    for (int cycle = 0; cycle < w.cycles; ++cycle) {
      const bool dropped = co_await utils::y_wait(store, w.delay, moved_on);
      if (dropped || moved_on(store, 0)) co_return;
      open_first(alien_eggs.top, w.top);
      open_first(alien_eggs.bottom, w.bottom);
    }
  }

  static void open_first(const std::vector<EntityPtr>& clutch, int n) {
    for (int i = 0; i < n && i < static_cast<int>(clutch.size()); ++i) {
      clutch[i]->ensure<AlienEggRequests>().do_spawn = true;
    }
  }
};

}  // namespace

StagePtr vh2_stages::make_level09() {
  return std::make_shared<Level09>();
}
