// Stage 15, the cavern at the end of the campaign. In the campaign the villain stands in its
// force field before the crystals at the end of the home paths, taunting; once the last wave is
// beaten it dies, the crystals burst and the final boss rises from them and is fought with the
// HUD back; as it dies every tower is blocked, and the victory leads to the end sequence instead
// of the victory panel. Heroic and iron show the aftermath (broken crystals, the boss's remains)
// and play as ordinary stages.
#include <memory>
#include <string>
#include <vector>

#include "all/battle_outcome.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/store.h"
#include "all/utils.h"
#include "constants.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/stages/final_battle.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"

namespace {

using zcore::Point;

const std::vector<std::string> IRON_LOCKED = {"tower_build_mage"};

// The tall backgrounds of phones and tablets fill the 48 the view reaches above the field;
// each is raised by half of it.
constexpr double PAN_TOP = 48;
constexpr double TALL_RAISE = 24;
// The wave roads keep their first nodes, beyond the cavern's mouths, from every query.
constexpr int LEFT_ROADS_HIDDEN_TO = 15;
constexpr int RIGHT_ROADS_HIDDEN_TO = 18;
// The home paths, ending at the crystals, and the home at the node before path 9's end.
const std::vector<int> HOME_PATHS = {5, 6, 7, 8, 9};
constexpr int HOME_PATH = 9;
constexpr Point BROKEN_CRYSTALS{0, 45};
// Where the camera closes in while the villain dies and the boss rises.
constexpr Point FINALE_VIEW{560, 600};

class Level15 final : public CampaignStage {
 public:
  Level15() {
    required_sounds = {"music_stage15", "FarmarchUndergroundAmbienceSounds", "FarmarchFinalBoss",
                       stage_module::UNDERGROUND_ENEMY_SOUNDS};
    required_textures = {"go_enemies_underground", "go_stages_underground", "go_stage15",
                         "go_stage15_bg"};
    show_comic_idx = 4;
    pan_extension = PanExtension{PAN_TOP, 0};
    scripted_templates = stage_module::BAT_TEMPLATES;
    scripted_templates->insert(scripted_templates->end(),
                               {"background_sounds_underground", "eb_umbra", "umbra_crystals",
                                "umbra_crystals_broken", "umbra_guy", "umbra_guy_force_field"});
  }

  // What the stage keeps: the boss's home (all modes), the campaign's set and its boss.
  BossNode home_node;
  Point home_pos;
  final_battle::Finale finale;
  EntityPtr boss;

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_UNDERGROUND, open_rules(5, IRON_LOCKED));
  }

  void load(Store* store) override {
    finale = {};
    boss.reset();
    guy.reset();
    const bool campaign = store->level_mode == GAME_MODE_CAMPAIGN;

    const struct {
      const char* name;
      double z;
      std::optional<double> sort_y;
    } backgrounds[] = {{"Stage15_tall_0001", Z_BACKGROUND, std::nullopt},
                       {"Stage15_tall_0002", Z_OBJECTS, 580},
                       {"Stage15_tall_0003", Z_OBJECTS, 615}};
    for (const auto& b : backgrounds) {
      EntityPtr e = level_utils::insert_background(store, b.name, b.z, b.sort_y);
      if (e && e->pos) e->pos->y += TALL_RAISE;
    }
    place_holders_and_flags(store, holder_towers(store->level_mode));
    nav_mesh = nav_mesh_of({{1, {10, 0, 0, 2}},
                            {2, {5, 1, 17, 5}},
                            {3, {4, 0, 5, 8}},
                            {4, {11, 10, 3, 13}},
                            {5, {3, 2, 2, 6}},
                            {6, {8, 5, 17, 16}},
                            {7, {9, 8, 16, 0}},
                            {8, {13, 3, 6, 7}},
                            {9, {15, 13, 7, 0}},
                            {10, {11, 0, 1, 4}},
                            {11, {12, 10, 4, 12}},
                            {12, {0, 11, 13, 15}},
                            {13, {12, 4, 8, 14}},
                            {14, {12, 13, 9, 15}},
                            {15, {12, 14, 9, 0}},
                            {16, {7, 6, 17, 0}},
                            {17, {6, 2, 0, 16}}});

    for (int pi : {1, 2}) path_db.add_invalid_range(pi, 1, LEFT_ROADS_HIDDEN_TO);
    for (int pi : {3, 4}) path_db.add_invalid_range(pi, 1, RIGHT_ROADS_HIDDEN_TO);
    final_battle::reserve_pieces_paths(HOME_PATHS);
    stage_module::insert_bats(store);

    home_node = final_battle::home_of(HOME_PATH);
    home_pos = path_db.node_pos(home_node.pi, 1, home_node.ni);
    if (campaign) {
      finale = final_battle::insert_set(store, home_node);
    } else {
      stage_module::insert_still(store, "boss_corps_thing_0001", {306, 581});
      stage_module::insert_still(store, "boss_corps_thing_0002", {873, 497});
      stage_module::insert_at(store, "umbra_crystals_broken", home_pos + BROKEN_CRYSTALS);
    }
    stage_module::insert_cave_sounds(store);
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    if (store->level_mode != GAME_MODE_CAMPAIGN) {
      co_await stage_module::y_wait_for_group(store, 1);
      co_await stage_module::y_wait_for_end(store);
      co_return;
    }
    co_await final_battle::y_intro(store, finale);
    boss = co_await final_battle::y_finale(
        store, finale, {FINALE_VIEW, BattleOutcome{Screen::vh2_end, std::nullopt}});
  }

 private:
  static stage_module::HolderTowers holder_towers(int mode) {
    stage_module::HolderTowers towers;
    if (mode == GAME_MODE_IRON) return towers;
    for (const char* id : {"6", "3", "14", "11", "10"}) {
      towers[id] = "tower_holder_blocked_underground";
    }
    return towers;
  }
};

}  // namespace

StagePtr vh2_stages::make_level15() {
  return std::make_shared<Level15>();
}
