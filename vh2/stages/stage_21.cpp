// Stage 21, the vampire's castle, the last halloween stage. The vampiress fights beside the
// player's hero from the second exit; the moon and the points spawner run as on stage 20, here
// with the bats that drop vampire women onto the roads. In campaign the castle gate stays shut,
// its two roads (2 and 3) closed on their first 40 nodes, until group 2 is sent; the vampire
// taunts from the walls, and after the last wave Dracula comes out of the castle in a scene of
// his own while the spawner runs its "BOSS" list, then "BOSS_ANGRY" once he rises again; his
// final death ends the spawner, and 3 s after the last enemy the stage is won. Heroic and iron
// stand with the gate open and the castle's two towers drawn over it, without the boss.
#include <memory>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/signal.h"
#include "vh2/bosses/scripts_dracula.h"
#include "vh2/scenery/scripts_points_spawner.h"
#include "vh2/stages/halloween_stage.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"
#include "vh2/towers/tower_lines.h"

namespace {

using zcore::Point;

const std::vector<std::string> IRON_LOCKED = {towers::BUILD_ARCHER, towers::BUILD_BARRACK};
constexpr const char* VAMPIRESS = "hero_vampiress";
constexpr const char* BOSS = "eb_dracula";
// The castle's two roads out of the gate, closed on these first nodes while it is shut.
constexpr int GATE_PATHS[] = {2, 3};
constexpr int GATE_NODES = 40;
constexpr int BOSS_PATH = 2;
const Point SCENE_VIEW{512, 550};
const Point FIELD_VIEW{512, 384};

// The castle's parts in front of the units or behind them: picture, sort height.
struct CastlePart {
  const char* picture;
  double sort_y;
};
const CastlePart CASTLE_PARTS[] = {{"Stage21_0002", 666}, {"Stage21_0003", 595},
                                   {"Stage21_0004", 540}, {"Stage21_0005", 558},
                                   {"Stage21_0006", 525}};
const Point TREES[] = {{-2, 445}, {98, 449}, {162, 512}, {67, 376}, {197, 400}, {225, 471}};
const Point TORCHES[] = {{85, 643},  {130, 630}, {283, 564}, {329, 552}, {372, 564},
                         {663, 564}, {708, 552}, {751, 564}, {1007, 670}};
struct Stone {
  int n;
  Point pos;
  double anchor_y;
  bool flip;
};
const Stone STONES[] = {
    {2, {103, 111}, 0.175, false}, {3, {41, 161}, 0.0625, false}, {4, {425, 291}, 0.1625, true}};

bool in_battle(const Store* store, const EntityPtr& e) {
  auto it = store->entities.find(e->id);
  return it != store->entities.end() && it->second == e;
}

bool phase_is(const EntityPtr& e, const char* phase) {
  const SetPiece* s = e->get<SetPiece>();
  return s && s->phase.is_string() && s->phase.as_string() == phase;
}

class Level21 final : public CampaignStage {
 public:
  Level21() {
    required_sounds = {"music_stage21", "HalloweenSounds", "HWVampiress", "HWVampireBoss"};
    required_textures = {"go_enemies_halloween", "go_stages_halloween", "go_hero_vampiress",
                         "go_stage21", "go_stage21_bg"};
    scripted_templates = halloween_stage::scripted_templates(
        {BOSS, "decal_taunting_dracula", "elvira_bat", "enemy_elvira", "enemy_halloween_zombie",
         "enemy_ghoul", "enemy_ghost", VAMPIRESS, "tower_barrack_2"});
  }

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_HALLOWEEN, open_rules(5, IRON_LOCKED));
  }

  void load(Store* store) override {
    const bool campaign = store->level_mode == GAME_MODE_CAMPAIGN;
    level_utils::insert_background(store, "Stage21_0001", Z_BACKGROUND);
    for (const CastlePart& p : CASTLE_PARTS) {
      level_utils::insert_background(store, p.picture, Z_OBJECTS, p.sort_y);
    }
    level_utils::insert_background(store, "Stage21_0007", Z_OBJECTS_COVERS);
    stage_module::HolderTowers towers;
    if (store->level_mode == GAME_MODE_IRON) {
      for (const char* id : {"2", "4", "9", "11"}) towers[id] = "tower_barrack_2";
    }
    place_holders_and_flags(store, towers);
    nav_mesh = nav_mesh_of({{1, {2, 2, 0, 7}},
                            {2, {3, 3, 1, 7}},
                            {3, {6, 4, 2, 0}},
                            {4, {5, 5, 3, 6}},
                            {5, {12, 0, 4, 11}},
                            {6, {10, 4, 3, 8}},
                            {7, {9, 2, 1, 0}},
                            {8, {10, 6, 7, 9}},
                            {9, {13, 8, 7, 0}},
                            {10, {11, 5, 6, 13}},
                            {11, {12, 5, 10, 13}},
                            {12, {0, 5, 11, 13}},
                            {13, {12, 11, 9, 0}}});
    if (campaign) {
      for (int pi : GATE_PATHS) path_db.add_invalid_range(pi, 1, GATE_NODES);
    }
    insert_decorations(store, campaign);
    points_spawner = halloween_stage::insert_moon_and_spawner(store, *this, "level21");
    boss = nullptr;
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    for (const StageExit& exit : locations.exits) {
      if (exit.id == "Defend_2") level_utils::insert_hero(store, std::string(VAMPIRESS), exit.pos);
    }
    co_await stage_module::y_wait_for_group(store, 1);
    const bool campaign = store->level_mode == GAME_MODE_CAMPAIGN;
    if (campaign) {
      co_await stage_module::y_wait_for_group(store, 2);
      open_gate(store);
      co_await stage_module::y_wait_for_end(store);
      co_await y_boss_fight(store);
    }
    co_await stage_module::y_wait_for_end(store);
    if (campaign) co_await utils::y_wait(store, 3);
    log().debug("-- WON");
  }

  // The gate's four doors, the taunting vampire (campaign) and the boss once he has come.
  EntityPtr grating_door_right, grating_door_left, castle_door_right, castle_door_left;
  EntityPtr decal_taunting_dracula, boss, points_spawner;

 private:
  zcore::Logger& log() const { return stage_module::logger("level21"); }

  void insert_decorations(Store* store, bool campaign) {
    stage_module::insert_at(store, "decal_defense_flag", {746, 53});
    const char* door_state = campaign ? "closed" : "opened";
    grating_door_right = insert_door(store, "grating_door", door_state, {571, 559}, 5.0 / 54);
    grating_door_left = mirrored(store, grating_door_right, {461, 559});
    castle_door_right = insert_door(store, "castle_door", door_state, {547, 670}, 0);
    castle_door_left = mirrored(store, castle_door_right, {484, 670});
    for (const Point& p : TREES) {
      halloween_stage::insert_standing(store, "Halloween_stg20_tree", p, {0.5, 4.0 / 39});
    }
    halloween_stage::insert_standing(store, "Halloween_stg21_tree", {61, 493}, {0.5, 6.0 / 47});
    for (const Stone& s : STONES) {
      halloween_stage::insert_lit_stone(store, s.n, s.pos, s.anchor_y, s.flip);
    }
    for (const Point& p : TORCHES) {
      EntityPtr torch = stage_module::insert_animation(store, "castle_torch_fire", p,
                                                       store->tick_ts - utils::frandom(0, 0.5));
      if (Sprite* s = torch ? utils::first_sprite(*torch) : nullptr) s->anchor.y = 0;
    }
    if (!campaign) {
      stage_module::insert_still(store, "Halloween_stg21_chateauTour_0001", {414, 534});
      stage_module::insert_still(store, "Halloween_stg21_chateauTour_0002", {617, 533});
    }
    decal_taunting_dracula =
        campaign ? stage_module::insert_at(store, "decal_taunting_dracula", {0, 0}) : nullptr;
  }

  static EntityPtr insert_door(Store* store, const char* prefix, const char* state, Point pos,
                               double anchor_y) {
    EntityPtr e = entity_db.create_entity("decal");
    Sprite* s = e ? utils::first_sprite(*e) : nullptr;
    if (!s || !e->pos) return nullptr;
    e->pos->x = pos.x;
    e->pos->y = pos.y;
    s->prefix = std::string(prefix);
    s->name = state;
    s->animated = true;
    s->loop = false;
    s->anchor.y = anchor_y;
    level_utils::queue_insert(store, e);
    return e;
  }

  static EntityPtr mirrored(Store* store, const EntityPtr& door, Point pos) {
    if (!door) return nullptr;
    EntityPtr e = entity_db.clone_entity(*door);
    if (!e || !e->pos) return nullptr;
    e->pos->x = pos.x;
    e->pos->y = pos.y;
    if (Sprite* s = utils::first_sprite(*e)) s->flip_x = true;
    level_utils::queue_insert(store, e);
    return e;
  }

  void open_gate(Store* store) {
    log().info("-- opening the gate");
    for (const EntityPtr& door :
         {grating_door_left, grating_door_right, castle_door_left, castle_door_right}) {
      Sprite* s = door ? utils::first_sprite(*door) : nullptr;
      if (!s) continue;
      s->name = "open";
      s->loop = false;
      s->ts = store->tick_ts;
    }
    sound_db.queue("HWCastleDoorsOpen");
    for (int pi : GATE_PATHS) path_db.remove_invalid_range(pi, 1, GATE_NODES);
  }

  PointsSpawner* spawner() const {
    return points_spawner ? points_spawner->get<PointsSpawner>() : nullptr;
  }

  // After the last wave: the taunt on show ends, the scene brings Dracula out of the gate, the
  // spawner runs his lists while he fights and stops when he dies or is gone. A boss that never
  // reaches his fight (refused at his insertion, or gone first) ends the scene and the spawner,
  // so the battle can still be won.
  zcore::Co<void> y_boss_fight(Store* store) {
    if (decal_taunting_dracula) {
      const DraculaTaunts* t = decal_taunting_dracula->get<DraculaTaunts>();
      while (t && t->showing) co_await zcore::yield();
      level_utils::queue_remove(store, decal_taunting_dracula);
    }
    co_await utils::y_wait(store, 2);
    log().info("-- boss intro");
    signals::emit(SGN_SHOW_CURTAINS);
    signals::emit(SGN_PAN_ZOOM_CAMERA, 2.5, SCENE_VIEW, 2.0);
    signals::emit(SGN_HIDE_GUI, false);
    boss = insert_boss(store);
    co_await utils::y_wait(store, 4);
    if (PointsSpawner* ps = spawner()) ps->manual_wave = zcore::Value("BOSS");
    const bool fights = co_await stage_module::y_wait_for_phase(store, boss, "fight");
    signals::emit(SGN_SHOW_GUI);
    signals::emit(SGN_HIDE_CURTAINS);
    signals::emit(SGN_PAN_ZOOM_CAMERA, 2.0, FIELD_VIEW, 1.0);
    if (fights) {
      while (in_battle(store, boss) && !phase_is(boss, "angry")) co_await zcore::yield();
      if (in_battle(store, boss)) {
        if (PointsSpawner* ps = spawner()) ps->manual_wave = zcore::Value("BOSS_ANGRY");
        while (in_battle(store, boss) && !phase_is(boss, "dead")) co_await zcore::yield();
      }
    }
    if (points_spawner) points_spawner->interrupt = true;
  }

  // Dracula on the first node of path 2, behind the gate.
  static EntityPtr insert_boss(Store* store) {
    EntityPtr e = entity_db.create_entity(BOSS);
    if (!e) return nullptr;
    if (!e->nav_path) e->nav_path.emplace();
    e->nav_path->pi = BOSS_PATH;
    e->nav_path->spi = 1;
    e->nav_path->ni = 1;
    if (e->pos) {
      const Point at = path_db.node_pos(BOSS_PATH, 1, 1);
      e->pos->x = at.x;
      e->pos->y = at.y;
    }
    level_utils::queue_insert(store, e);
    return e;
  }
};

}  // namespace

StagePtr vh2_stages::make_level21() {
  return std::make_shared<Level21>();
}
