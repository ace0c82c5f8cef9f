// Stage 06, the last desert stage. In the campaign the genie's sealed door stands at the top of
// the field: once the last wave is beaten the view closes in on it, its eyes light up and the
// genie steps out onto path 4; when he is beaten the door crumbles, and only then is the stage
// won. Heroic and iron show the broken statues and the genie's remains from the start, and iron
// puts a barracks on every holder but "10".
#include <memory>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/signals.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/signal.h"
#include "vh2/bosses/scripts_efreeti.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"
#include "vh2/towers/tower_lines.h"

namespace {

using zcore::Point;

zcore::Logger& log() {
  static zcore::Logger& l = stage_module::logger("level06");
  return l;
}

const std::vector<std::string> LOCKED = {towers::TOTEM, towers::MECH, towers::NECROMANCER,
                                         towers::TEMPLAR};

const Point DOOR_POS{587, 686};
const Point TENT_POS{878, 516};
// The boss comes out of the door onto path 4.
constexpr int BOSS_PATH = 4;
constexpr int BOSS_NODE = 9;
// The view on the door while the boss comes out, and back.
const Point DOOR_VIEW{512, 576};
const Point FIELD_VIEW{REF_W / 2.0, REF_H / 2.0};

class Level06 final : public CampaignStage {
 public:
  Level06() {
    required_sounds = {"music_stage06", "BossEfreeti"};
    required_textures = {"go_enemies_desert", "go_enemies_desert_b", "go_stages_desert",
                         "go_stage06", "go_stage06_bg"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"decal_camel",        "decal_efreeti_door", "decal_efreeti_door_broken",
                          "decal_efreeti_tent", "decal_vulture",      "eb_efreeti"};
  }

  void init(Store* store) override {
    init_common(
        store, TERRAIN_STYLE_DESERT,
        {.campaign = {LOCKED, std::nullopt, std::nullopt, 5},
         .heroic = {LOCKED, std::nullopt, std::nullopt, 3},
         .iron = {std::vector<std::string>{towers::BUILD_ARCHER, towers::BUILD_BARRACK,
                                           towers::NECROMANCER, towers::TEMPLAR, towers::MECH},
                  std::nullopt, std::nullopt, 3}});
    // No power is locked in any mode.
    locked_powers = std::vector<bool>{};
  }

  void load(Store* store) override {
    door.reset();
    boss.reset();
    level_utils::insert_background(store, "Stage06_0001", Z_BACKGROUND);
    stage_module::HolderTowers towers;
    if (store->level_mode == GAME_MODE_IRON) {
      for (const StageHolder& h : locations.holders) {
        if (h.id != "10") towers[h.id] = "tower_barrack_1";
      }
    }
    place_holders_and_flags(store, towers);
    nav_mesh = nav_mesh_of({{1, {2, 0, 0, 5}},
                            {2, {11, 0, 1, 10}},
                            {4, {5, 1, 0, 7}},
                            {5, {6, 1, 4, 7}},
                            {6, {10, 1, 5, 8}},
                            {7, {8, 5, 0, 0}},
                            {8, {9, 6, 7, 0}},
                            {9, {13, 10, 8, 0}},
                            {10, {11, 2, 6, 9}},
                            {11, {12, 2, 10, 15}},
                            {12, {0, 0, 11, 15}},
                            {13, {14, 10, 9, 0}},
                            {14, {15, 11, 13, 0}},
                            {15, {0, 11, 14, 0}}});
    stage_module::insert_at(store, "decal_vulture", {898, 673});
    if (EntityPtr v = stage_module::insert_at(store, "decal_vulture", {168, 204})) {
      if (Sprite* s = utils::first_sprite(v.get())) s->flip_x = true;
    }
    if (EntityPtr c = stage_module::insert_at(store, "decal_camel", {172, 620})) {
      if (Sprite* s = utils::first_sprite(c.get())) s->ts = 0;
    }
    if (store->level_mode == GAME_MODE_CAMPAIGN) {
      door = stage_module::insert_at(store, "decal_efreeti_door", DOOR_POS);
      // Its piece of the background lies over the middle of the field.
      if (door && door->render &&
          door->render->sprites.size() >= static_cast<size_t>(efreeti_door::BACKGROUND)) {
        door->render->sprites[efreeti_door::BACKGROUND - 1].offset =
            Point{-DOOR_POS.x + REF_W / 2.0, -DOOR_POS.y + REF_H / 2.0};
      }
    } else {
      stage_module::insert_at(store, "decal_efreeti_door_broken", DOOR_POS);
      stage_module::insert_at(store, "decal_efreeti_tent", TENT_POS);
    }
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    if (store->level_mode != GAME_MODE_CAMPAIGN) co_return;
    co_await stage_module::y_wait_for_end(store);
    bool waited = co_await utils::y_wait(store, 2);
    log().info("-- boss intro");
    signals::emit(SGN_SHOW_CURTAINS);
    signals::emit(SGN_PAN_ZOOM_CAMERA, 2.5, DOOR_VIEW, 2.0);
    signals::emit(SGN_HIDE_GUI, false);
    stage_module::set_phase(door, "eyes");
    bool answered = co_await stage_module::y_wait_for_phase(store, door, "show_boss");
    if (answered) boss = insert_boss(store);
    if (boss) {
      answered = co_await stage_module::y_wait_for_phase(store, boss, "loop");
    }
    signals::emit(SGN_HIDE_CURTAINS);
    signals::emit(SGN_PAN_ZOOM_CAMERA, 2.0, FIELD_VIEW, 1.0);
    signals::emit(SGN_SHOW_GUI);
    co_await stage_module::y_wait_for_end(store);
    waited = co_await utils::y_wait(store, 5);
    (void)waited;
    log().info("-- door destruction");
    stage_module::set_phase(door, "destruction");
    answered = co_await stage_module::y_wait_for_phase(store, door, "finished");
    (void)answered;
  }

 private:
  // The boss on path 4 at node 9, out of the door; its insertion puts it on that node.
  EntityPtr insert_boss(Store* store) {
    EntityPtr e = entity_db.create_entity("eb_efreeti");
    if (!e) return nullptr;
    if (!e->nav_path) e->nav_path.emplace();
    e->nav_path->pi = BOSS_PATH;
    e->nav_path->spi = 1;
    e->nav_path->ni = BOSS_NODE;
    level_utils::queue_insert(store, e);
    return e;
  }

  // The door (campaign) and the boss once it is called; set afresh by every load.
  EntityPtr door;
  EntityPtr boss;
};

}  // namespace

StagePtr vh2_stages::make_level06() {
  return std::make_shared<Level06>();
}
