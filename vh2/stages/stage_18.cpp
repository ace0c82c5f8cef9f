// Stage 18, the leviathan's bay at the end of the sea campaign. In campaign the sea monster shows
// itself while the waves run: in five wave groups its tentacles rise at fixed places and seize
// towers, and in three of them its head looks on; once the last group is beaten a scene brings
// the leviathan up at the head of the sea lane (path 6), which swims for the right exit with an
// escort on the stage's own timetable, breaks the barricade on its way and raises tentacles in a
// fixed cycle; the stage ends 3 s after its death. Heroic (an archmage tower that cannot be sold
// on the neptune's rock) and iron (three working neptunes) play as plain wave stages.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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
#include "lib/zcore/vector.h"
#include "platform/signal.h"
#include "vh2/bosses/scripts_leviathan.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"

namespace {

using zcore::Point;

constexpr int BOSS_PATH = 6;
constexpr Point BARRICADE{668, 223};
// The boss breaks the barricade when it comes this close.
constexpr double BARRICADE_REACH = 80;
// The boss scene: where the camera looks while the boss rises, and the field's middle.
constexpr Point BOSS_VIEW{738, 576};
constexpr double BOSS_ZOOM = 2;
constexpr double SCENE_IN = 2.5;
constexpr double SCENE_OUT = 2;
const Point FIELD_VIEW{REF_W / 2.0, REF_H / 2.0};
// The escort starts this long after the HUD is back; the stage ends this long after the death.
constexpr double ESCORT_AFTER = 6;
constexpr double END_AFTER = 3;

const TentacleSites TENTACLE_POS = {{317, 295, true}, {522, 207, true}, {695, 130, true},
                                    {60, 437, false}, {666, 595, true}, {626, 277, false},
                                    {294, 612, false}};

// A tentacle of a group's turn: its second from the turn's start and its place (from 1).
struct TentacleRow {
  double seconds;
  int place;
};
const std::map<int, std::vector<TentacleRow>> TENTACLE_WAVES = {
    {3, {{3, 3}}},
    {6, {{2, 5}, {9, 4}}},
    {9, {{0, 2}, {8, 7}, {20, 6}}},
    {12, {{1, 5}, {5, 1}, {9, 6}}},
    {15, {{1, 2}, {1, 6}, {6, 5}, {11, 4}}},
};
struct HeadPlace {
  Point pos;
  bool flip_x;
};
const std::map<int, HeadPlace> BOSS_HEAD_WAVES = {
    {9, {{236, 530}, true}}, {12, {{236, 530}, true}}, {15, {{786, 590}, false}}};

const TentacleVolleys BOSS_TENTACLE_SEQ = {{1, 2, 3},    {5, 6, 4},       {1, 2, 3},    {6, 2, 5, 7},
                                           {4, 3, 6},    {1, 2, 5, 7},    {1, 4, 5, 7}, {1, 2, 4, 5, 7},
                                           {1, 4, 5, 7}, {1, 2, 4, 5, 7}, {1, 4, 5, 7}};

// An escort row: from `delay` s after the escort's start one enemy every `every` s on `path`.
struct EscortRow {
  int delay;
  int path;
  int every;
  std::vector<std::pair<const char*, int>> enemies;
};
const std::vector<EscortRow> BOSS_SPAWN_SEQ = {
    {0, 5, 1, {{"enemy_redspine", 2}}},
    {8, 5, 2, {{"enemy_deviltide", 4}}},
    {10, 3, 2, {{"enemy_greenfin", 10}}},
    {30, 5, 3, {{"enemy_redspine", 2}}},
    {40, 3, 3, {{"enemy_redspine", 2}}},
    {46, 5, 1, {{"enemy_deviltide", 4}}},
    {48, 3, 2, {{"enemy_redspine", 2}}},
    {60, 3, 2, {{"enemy_deviltide", 4}}},
    {60, 5, 2, {{"enemy_deviltide", 4}}},
    {65, 5, 3, {{"enemy_redspine", 2}}},
    {75, 3, 2, {{"enemy_bloodshell", 1}}},
    {76, 2, 1, {{"enemy_greenfin", 10}}},
    {85, 3, 2, {{"enemy_greenfin", 10}}},
    {100, 2, 1, {{"enemy_deviltide", 4}}},
    {100, 5, 2, {{"enemy_bloodshell", 1}}},
    {115, 5, 2, {{"enemy_deviltide", 4}}},
    {120, 3, 2, {{"enemy_deviltide", 4}}},
    {140, 3, 1, {{"enemy_bluegale", 1}, {"enemy_deviltide", 5}}},
    {150, 5, 1, {{"enemy_bluegale", 1}, {"enemy_deviltide", 5}}},
    {157, 5, 1, {{"enemy_bloodshell", 1}}},
    {160, 5, 1, {{"enemy_bloodshell", 1}}},
    {163, 5, 1, {{"enemy_bloodshell", 1}}},
    {166, 5, 1, {{"enemy_bloodshell", 1}}},
    {157, 3, 1, {{"enemy_bloodshell", 1}}},
    {160, 3, 1, {{"enemy_bloodshell", 1}}},
    {163, 3, 1, {{"enemy_bloodshell", 1}}},
    {166, 3, 1, {{"enemy_bloodshell", 1}}},
};

const Point SPARKS[] = {{25, 405},  {25, 312},  {89, 512},  {232, 540}, {290, 448}, {329, 367},
                        {350, 535}, {409, 698}, {477, 531}, {446, 317}, {530, 711}, {563, 332},
                        {576, 238}, {647, 538}, {739, 590}, {731, 188}, {771, 65},  {840, 585},
                        {816, 134}, {200, -2},  {151, 777}, {-46, 360}, {-121, 315}};
const Point FISH[] = {{351, 343}, {245, 532}, {490, 715}, {689, 563},
                      {790, 183}, {572, 262}, {235, 53},  {747, 56}};
// Where each rolling wave stands and its angle in degrees.
const stage_module::SeaWave WAVES[] = {
    {{75, 39}, -40},    {{951, 39}, 28},    {{866, 132}, 84},  {{678, 128}, -88},
    {{550, 180}, -168}, {{280, 329}, -138}, {{200, 459}, -125}, {{88, 469}, 140},
    {{336, 590}, 15},   {{593, 571}, -2},   {{-88, 462}, -45}};
const std::pair<Point, const char*> FLAGS[] = {{{717, 55}, "decal_defense_flag_water"},
                                               {{863, 55}, "decal_defense_flag_water"},
                                               {{400, 55}, "decal_defense_flag"},
                                               {{549, 55}, "decal_defense_flag"}};

zcore::Logger& log() {
  return stage_module::logger("level18");
}

bool in_store(const Store* store, const EntityPtr& e) {
  if (!e) return false;
  auto it = store->entities.find(e->id);
  return it != store->entities.end() && it->second == e;
}

std::string phase_of(const EntityPtr& e) {
  const SetPiece* s = e ? e->get<SetPiece>() : nullptr;
  return s && s->phase.is_string() ? s->phase.as_string() : "";
}

// Plays an animation once on a queued or inserted decal and yields until it has played; one
// that leaves the battle, or never comes in, ends the wait.
zcore::Co<void> y_play_once(Store* store, EntityPtr e, std::string name) {
  if (!e) co_return;
  utils::animation_start(e.get(), name, std::nullopt, store->tick_ts, false);
  bool came = false;
  for (int waited = 0;; ++waited) {
    co_await zcore::yield();
    came = came || in_store(store, e);
    if (came && !in_store(store, e)) co_return;
    if (!came && waited > 2) co_return;
    if (came && utils::animation_finished(e.get())) co_return;
  }
}

// The escort's enemies by the second they are due, each with its path.
using EscortTimes = std::map<int, std::vector<std::pair<std::string, int>>>;

class Level18 final : public CampaignStage {
 public:
  Level18() {
    required_sounds = {"music_stage18", "SaltmereSounds", "SpecialMermaid"};
    required_textures = {"go_enemies_desert", "go_enemies_saltmere", "go_stages_saltmere",
                         "go_stage18", "go_stage18_bg"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"decal_defense_flag",   "decal_defense_flag_water", "decal_jumping_fish",
                          "decal_water_wave_16",  "decal_water_barricade",    "eb_leviathan",
                          "leviathan_head",       "leviathan_tentacle",       "enemy_redspine",
                          "enemy_deviltide",      "enemy_greenfin",           "enemy_bloodshell",
                          "enemy_bluegale"};
  }

  // What the stage keeps: the barricade until the boss breaks it, and the boss once made.
  EntityPtr barricade;
  EntityPtr boss;

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_BEACH,
                open_rules(5, {"tower_build_archer", "tower_build_barrack"}));
  }

  void load(Store* store) override {
    boss.reset();
    level_utils::insert_background(store, "Stage18_0001", Z_BACKGROUND);
    level_utils::insert_background(store, "Stage18_0002", Z_OBJECTS, 370);
    level_utils::insert_defend_points(store, &locations.exits, store->level_terrain_type);
    for (const auto& [p, tpl] : FLAGS) {
      if (EntityPtr e = stage_module::insert_at(store, tpl, p)) {
        if (Sprite* s = utils::first_sprite(*e)) s->ts = utils::frandom(0, 0.5);
      }
    }
    const auto placed = stage_module::place_holders(store, *this, holder_towers(store->level_mode));
    if (store->level_mode == GAME_MODE_HEROIC) {
      auto it = placed.find("3");
      if (it != placed.end() && it->second && it->second->tower) {
        it->second->tower->can_be_sold = false;
      }
    }
    nav_mesh = nav_mesh_of({{1, {2, 0, 0, 3}},
                            {2, {8, 0, 1, 3}},
                            {3, {8, 1, 4, 12}},
                            {4, {3, 1, 0, 10}},
                            {5, {9, 6, 12, 13}},
                            {6, {9, 7, 3, 5}},
                            {7, {9, 8, 3, 6}},
                            {8, {0, 2, 3, 7}},
                            {9, {0, 7, 5, 13}},
                            {10, {12, 4, 4, 11}},
                            {11, {73, 10, 0, 0}},
                            {12, {13, 3, 10, 73}},
                            {13, {9, 5, 12, 0}},
                            {73, {13, 12, 11, 0}}});
    stage_module::insert_sea(store, SPARKS, FISH, WAVES);
    barricade = stage_module::insert_at(store, "decal_water_barricade", BARRICADE);
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_group(store, 1);
    if (store->level_mode != GAME_MODE_CAMPAIGN) {
      co_await stage_module::y_wait_for_end(store);
      co_return;
    }
    while (!store->waves_finished) {
      const int group = store->wave_group_number;
      co_await y_update_tentacles(store);
      while (store->wave_group_number == group && !store->waves_finished) {
        co_await zcore::yield();
      }
    }
    while (level_utils::has_alive_enemies(store).alive) co_await zcore::yield();
    co_await y_boss_fight(store);
  }

 private:
  static stage_module::HolderTowers holder_towers(int mode) {
    if (mode == GAME_MODE_IRON) {
      return {{"3", "tower_neptune"}, {"4", "tower_neptune"}, {"8", "tower_neptune"}};
    }
    if (mode == GAME_MODE_HEROIC) return {{"3", "tower_archmage"}};
    return {{"3", "tower_neptune_holder"}};
  }

  static bool turn_over(const Store* store, int group) {
    return store->waves_finished || store->wave_group_number != group;
  }

  // The tentacle turn of the group being played: its head shown first (its tentacles' seconds
  // count from the end of its "show"), then its tentacles, each at its second; the turn ends
  // when they have all sunk, or early, letting go of their towers, as soon as the next group
  // comes or the waves finish (the tentacles still due are not made); then the head hides.
  zcore::Co<void> y_update_tentacles(Store* store) {
    const int group = store->wave_group_number;
    EntityPtr head;
    if (auto h = BOSS_HEAD_WAVES.find(group); h != BOSS_HEAD_WAVES.end()) {
      head = stage_module::insert_at(store, "leviathan_head", h->second.pos);
      if (head) {
        if (Sprite* s = utils::first_sprite(*head)) s->flip_x = h->second.flip_x;
        co_await y_play_once(store, head, "show");
        utils::animation_start(head.get(), "idle", std::nullopt, store->tick_ts, true);
      }
    }
    const double start = store->tick_ts;
    std::vector<EntityPtr> made;
    bool interrupted = false;
    if (auto t = TENTACLE_WAVES.find(group); t != TENTACLE_WAVES.end()) {
      for (const TentacleRow& row : t->second) {
        // The next group or the waves' end cuts the wait short too: the tentacles out let go
        // of their towers at once, not at the next one's second.
        while (store->tick_ts - start < row.seconds - 1e-9 && !turn_over(store, group)) {
          co_await zcore::yield();
        }
        if (turn_over(store, group)) {
          interrupted = true;
          break;
        }
        const TentacleSite& site = TENTACLE_POS[static_cast<size_t>(row.place - 1)];
        if (EntityPtr e = stage_module::insert_at(store, "leviathan_tentacle", {site.x, site.y})) {
          e->ensure<LeviathanTentacle>().flip = site.flip;
          made.push_back(e);
        }
      }
      while (!interrupted && !made.empty()) {
        co_await zcore::yield();
        if (turn_over(store, group)) {
          interrupted = true;
        } else {
          bool any = false;
          for (const EntityPtr& e : made) any = any || in_store(store, e);
          if (!any) break;
        }
      }
    }
    if (interrupted) {
      for (const EntityPtr& e : made) e->ensure<LeviathanTentacle>().interrupt = true;
      log().info("-- group %d's tentacles let go", group);
    }
    if (head) {
      co_await y_play_once(store, head, "hide");
      level_utils::queue_remove(store, head);
    }
  }

  // Every escort enemy by its second from the escort's start: each row's enemies drawn in a
  // random order, one every `every` s from its delay.
  static EscortTimes escort_times() {
    EscortTimes due;
    for (const EscortRow& row : BOSS_SPAWN_SEQ) {
      std::vector<std::string> pool;
      for (const auto& [tpl, count] : row.enemies) pool.insert(pool.end(), count, tpl);
      for (int i = 0; !pool.empty(); ++i) {
        const auto k = static_cast<size_t>(
            std::min<double>(std::floor(utils::frandom(0, pool.size())), pool.size() - 1));
        due[row.delay + row.every * i].emplace_back(pool[k], row.path);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
    return due;
  }

  static void spawn_escort(Store* store, const std::string& tpl, int pi) {
    EntityPtr e = entity_db.create_entity(tpl);
    if (!e || !e->nav_path) {
      log().error("no escort %s could be made", tpl);
      return;
    }
    e->nav_path->pi = pi;
    e->nav_path->spi = std::min(3, 1 + static_cast<int>(utils::frandom(0, 3)));
    e->nav_path->ni = path_db.get_start_node(pi);
    if (!e->pos) e->pos.emplace();
    *e->pos = path_db.node_pos(pi, e->nav_path->spi, e->nav_path->ni);
    level_utils::queue_insert(store, e);
    log().paranoid(" SPAWN: (%04d) - %s path:%d", e->id, tpl, pi);
  }

  static zcore::Value spawn_seq_value() {
    zcore::Value rows = zcore::Value::table();
    for (const EscortRow& row : BOSS_SPAWN_SEQ) {
      zcore::Value enemies = zcore::Value::table();
      for (const auto& [tpl, count] : row.enemies) enemies.set(std::string(tpl), count);
      rows.push(zcore::Value::list({row.delay, row.path, row.every, enemies}));
    }
    return rows;
  }

  // The boss scene, the fight with its escort and the barricade, and the end 3 s after the
  // boss's death. A boss that never rises (refused at its insertion, or gone first) leaves the
  // scene ended and the stage to its end.
  zcore::Co<void> y_boss_fight(Store* store) {
    signals::emit(SGN_SHOW_CURTAINS);
    signals::emit(SGN_PAN_ZOOM_CAMERA, SCENE_IN, BOSS_VIEW, BOSS_ZOOM);
    signals::emit(SGN_HIDE_GUI, false);
    sound_db.queue("MusicBossPreFightEnd");
    (void)co_await utils::y_wait(store, 1);
    boss = entity_db.create_entity("eb_leviathan");
    bool risen = false;
    if (boss && boss->nav_path) {
      boss->nav_path->pi = BOSS_PATH;
      boss->nav_path->spi = 1;
      boss->nav_path->ni = 1;
      if (!boss->pos) boss->pos.emplace();
      *boss->pos = path_db.node_pos(BOSS_PATH, 1, 1);
      LeviathanBoss& b = boss->ensure<LeviathanBoss>();
      b.tentacle_pos = TENTACLE_POS;
      b.tentacle_seq = BOSS_TENTACLE_SEQ;
      b.spawn_seq = spawn_seq_value();
      level_utils::queue_insert(store, boss);
      log().info("-- the leviathan rises");
      risen = co_await stage_module::y_wait_for_phase(store, boss, "loop");
    } else {
      log().error("the leviathan could not be made");
    }
    if (risen) {
      sound_db.queue("MusicBossFight");
      (void)co_await utils::y_wait(store, 1);
    }
    signals::emit(SGN_HIDE_CURTAINS);
    signals::emit(SGN_PAN_ZOOM_CAMERA, SCENE_OUT, FIELD_VIEW, 1.0);
    signals::emit(SGN_SHOW_GUI);
    if (risen) co_await y_escort(store);
    (void)co_await utils::y_wait(store, END_AFTER);
  }

  // Until the boss is dead or gone: the escort by its timetable (enemies whose second passed
  // while the barricade broke come late, not never), and the barricade's break.
  zcore::Co<void> y_escort(Store* store) {
    const double start = store->tick_ts + ESCORT_AFTER;
    EscortTimes due = escort_times();
    while (phase_of(boss) != "dead") {
      const double since = store->tick_ts - start;
      while (!due.empty() && since >= 0 && due.begin()->first <= static_cast<int>(since)) {
        for (const auto& [tpl, pi] : due.begin()->second) spawn_escort(store, tpl, pi);
        due.erase(due.begin());
      }
      if (barricade && boss->pos && barricade->pos &&
          zcore::V::dist(boss->pos->x, boss->pos->y, barricade->pos->x, barricade->pos->y) <
              BARRICADE_REACH) {
        sound_db.queue("SMBoatBreak");
        co_await y_play_once(store, barricade, "destroy");
        level_utils::queue_remove(store, barricade);
        barricade.reset();
        log().info("-- the leviathan breaks the barricade");
      }
      if (!in_store(store, boss)) break;
      co_await zcore::yield();
    }
  }
};

}  // namespace

StagePtr vh2_stages::make_level18() {
  return std::make_shared<Level18>();
}
