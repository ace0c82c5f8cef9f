// Stage 11, the jungle temple and the last jungle stage. In the campaign an explorer comes out
// with wave group 6 and waits beside three buttons: pressed middle, left, right (b, a, c) they
// open the temple doors, a boulder rolls over the alien eggs and the explorer runs off; every
// wrong sequence of three opens eggs (one more each time, up to all four). Once the last wave
// is beaten the totem rises and the great ape drops onto path 2; the stage is won 3 s after it
// dies. Heroic and iron show the ape's remains instead, and iron starts with two necromancer
// towers whose death riders stand guard.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/scripts_tower.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zframe/battle_time.h"
#include "platform/signal.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/enemies/scripts_enemies_jungle.h"
#include "vh2/scenery/scripts_scenery.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"

namespace {

using zcore::Point;

zcore::Logger& log() {
  static zcore::Logger& l = stage_module::logger("level11");
  return l;
}

const std::vector<std::string> IRON_LOCKED = {"tower_build_archer", "tower_build_barrack"};

// The puzzle: middle, left, right; buttons a, b, c are worth 1, 2, 3.
const std::vector<int> SOLUTION = {2, 1, 3};
constexpr double IDLE_CHANGE = 5;
constexpr int EGGS_PATH = 2;
constexpr int EGGS_NODE = 106;
constexpr size_t MAX_EGGS_OPENED = 4;
const Point BUTTONS[] = {{667, 626}, {729, 626}, {792, 626}};
const Point EGGS[] = {{911, 592}, {943, 579}, {939, 609}, {971, 595}};
const Point FIRES[] = {{425, 566}, {424, 527}, {590, 527}, {590, 566}};
// On phones and tablets the explorer stands 20 higher than elsewhere.
const Point FIGURE{857, 689};
const Point QUESTION_MARKS{699, 738};
const Point BOULDER_FROM{795, 626};
const Point BOULDER_TO{1101, 580};

// The boss: dropped 300 above path 2's node 104, beside the totem's two sides.
constexpr int BOSS_PATH = 2;
constexpr int BOSS_NODE = 104;
constexpr double BOSS_DROP = 300;
const Point TOTEM_LEFT{465, 370};
const Point TOTEM_RIGHT{549, 370};
const Point BOSS_VIEW{660, 460};
const Point FIELD_VIEW{REF_W / 2.0, REF_H / 2.0};

class Level11 final : public CampaignStage {
 public:
  Level11() {
    required_sounds = {"music_stage11", "FarmarchJungleAmbienceSounds", "SpecialAlienSounds",
                       "SpecialIndianaSounds", "BossMonkey"};
    required_textures = {"go_enemies_jungle", "go_stages_jungle", "go_stage11", "go_stage11_bg"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"alien_egg",
                          "background_sounds_jungle",
                          "decal_indiana",
                          "decal_indiana_boulder",
                          "decal_indiana_question_marks",
                          "decal_monkey_corps_1",
                          "decal_monkey_corps_2",
                          "decal_monkey_corps_3",
                          "eb_gorilla",
                          "indiana_puzzle_button_a",
                          "indiana_puzzle_button_b",
                          "indiana_puzzle_button_c"};
  }

  EntityPtr decal_top_door;
  EntityPtr decal_side_door;
  EntityPtr boss_tower;
  std::vector<EntityPtr> alien_eggs;
  EntityPtr decal_indiana;
  int puzzle_attempts = 0;
  std::vector<EntityPtr> puzzle_buttons;
  EntityPtr boss;
  // The presses of the attempt under way, and when the explorer last changed his idling.
  std::vector<int> sequence;
  double last_idle_change = 0;
  bool solved = false;

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_JUNGLE,
                {.campaign = {std::vector<std::string>{}, std::vector<bool>{}, false, 5},
                 .heroic = {std::vector<std::string>{}, std::vector<bool>{}, false, 4},
                 .iron = {IRON_LOCKED, std::vector<bool>{}, false, 4}});
  }

  void load(Store* store) override {
    decal_top_door.reset();
    decal_side_door.reset();
    boss_tower.reset();
    alien_eggs.clear();
    decal_indiana.reset();
    puzzle_attempts = 0;
    puzzle_buttons.clear();
    boss.reset();
    sequence.clear();
    last_idle_change = 0;
    solved = false;
    const bool campaign = store->level_mode == GAME_MODE_CAMPAIGN;

    level_utils::insert_background(store, "Stage11_0001", Z_BACKGROUND);
    level_utils::insert_background(store, "Stage11_0002", Z_OBJECTS, 575);
    level_utils::insert_background(store, "Stage11_0003", Z_DECALS + 5);
    level_utils::insert_background(store, "Stage11_0004", Z_DECALS + 5);
    place_holders_and_flags(store, holder_towers(store->level_mode));
    if (store->level_mode == GAME_MODE_IRON) raise_riders(store);
    nav_mesh = nav_mesh_of({{3, {4, 6, 0, 16}},
                            {4, {9, 6, 3, 7}},
                            {5, {14, 7, 15, 0}},
                            {6, {4, 0, 3, 3}},
                            {7, {8, 4, 16, 5}},
                            {8, {11, 9, 7, 13}},
                            {9, {10, 0, 4, 8}},
                            {10, {0, 0, 9, 11}},
                            {11, {0, 10, 8, 12}},
                            {12, {11, 13, 14, 0}},
                            {13, {11, 8, 0, 12}},
                            {14, {12, 13, 5, 0}},
                            {15, {5, 16, 0, 0}},
                            {16, {7, 3, 0, 15}}});

    for (const Point& p : FIRES) {
      if (EntityPtr fire = stage_module::insert_animation(store, "decal_temple_fire", p,
                                                          utils::frandom(0, 0.3))) {
        if (Sprite* s = utils::first_sprite(*fire)) {
          s->loop = true;
          s->z = Z_OBJECTS;
          s->anchor = Point{0.5, 0};
        }
      }
    }
    decal_top_door = insert_prefixed(store, "decal_indiana_top_door", {812, 703}, Z_DECALS);
    decal_side_door = insert_prefixed(store, "decal_indiana_side_door", {845, 628}, Z_DECALS);
    if (!campaign) {
      // The ape lies dead already, its crown beside it.
      stage_module::insert_still(store, "boss_corps_monkeyCrown", {184, 622});
      stage_module::insert_at(store, "decal_monkey_corps_1", {237, 623});
      stage_module::insert_at(store, "decal_monkey_corps_2", {188, 660});
      stage_module::insert_at(store, "decal_monkey_corps_3", {265, 671});
    }
    boss_tower = insert_prefixed(store, "decal_boss_tower", {507, 327}, Z_OBJECTS);
    if (boss_tower) {
      if (Sprite* s = utils::first_sprite(*boss_tower)) s->anchor.y = 0.16;
    }
    for (const Point& p : EGGS) {
      EntityPtr egg = stage_module::insert_at(store, "alien_egg", p);
      if (!egg) continue;
      if (Sprite* s = utils::first_sprite(*egg)) s->z = Z_DECALS;
      if (egg->spawner) {
        egg->spawner->pi = EGGS_PATH;
        egg->spawner->ni = EGGS_NODE;
      }
      alien_eggs.push_back(egg);
    }
    if (campaign) decal_indiana = stage_module::insert_at(store, "decal_indiana", FIGURE);
    for (const char* name :
         {"indiana_puzzle_button_a", "indiana_puzzle_button_b", "indiana_puzzle_button_c"}) {
      const size_t i = puzzle_buttons.size();
      if (EntityPtr b = stage_module::insert_at(store, name, BUTTONS[i])) {
        puzzle_buttons.push_back(b);
      } else {
        puzzle_buttons.push_back(nullptr);
      }
    }
    puzzle_buttons.erase(std::remove(puzzle_buttons.begin(), puzzle_buttons.end(), nullptr),
                         puzzle_buttons.end());
    if (EntityPtr sounds = entity_db.create_entity("background_sounds_jungle")) {
      level_utils::queue_insert(store, sounds);
    }
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_group(store, 1);
    const bool campaign = store->level_mode == GAME_MODE_CAMPAIGN;
    if (campaign) {
      co_await stage_module::y_wait_for_group(store, 6);
      co_await y_puzzle(store);
      co_await y_boss_scene(store);
    }
    co_await stage_module::y_wait_for_end(store);
    if (campaign) {
      const bool killed = co_await stage_module::y_wait_for_boss(store, boss);
      if (boss) log().info(killed ? "-- boss killed" : "-- the great ape got away");
      const bool cut = co_await utils::y_wait(store, 3);
      (void)cut;
    }
  }

  // The success scene: the doors open, the explorer jumps and runs, the boulder rolls over the
  // eggs, and the achievement.
  zcore::Co<void> y_puzzle_complete(Store* store) {
    EntityPtr boulder = entity_db.create_entity("decal_indiana_boulder");
    if (boulder) {
      if (!boulder->pos) boulder->pos.emplace();
      boulder->pos->x = BOULDER_FROM.x;
      boulder->pos->y = BOULDER_FROM.y;
      if (boulder->motion) boulder->motion->dest = BOULDER_TO;
    }
    sound_db.queue("SpecialIndiana");
    sound_db.queue("SpecialIndianaSelect");
    if (decal_top_door) {
      co_await utils::y_animation_play(decal_top_door.get(), "open", std::nullopt, store->tick_ts);
    }
    figure_play(store, "jump");
    bool cut = co_await utils::y_wait(store, 2);
    sound_db.queue("SpecialIndianaSelect");
    if (decal_side_door) {
      co_await utils::y_animation_play(decal_side_door.get(), "open", std::nullopt, store->tick_ts);
    }
    cut = co_await utils::y_wait(store, 1);
    sound_db.queue("SpecialIndianaRuns");
    figure_play(store, "exit");
    cut = co_await utils::y_wait(store, 0.25);
    if (boulder) level_utils::queue_insert(store, boulder);
    cut = co_await utils::y_wait(store, 1);
    for (const EntityPtr& egg : alien_eggs) egg->ensure<AlienEggRequests>().do_destroy = true;
    cut = co_await utils::y_wait(store, 1);
    (void)cut;
    achievements.got("INDIANAJONES");
  }

  // A wrong sequence: one more attempt counted, the buttons flash, and the first eggs open,
  // one more each time up to all four.
  void y_puzzle_failed(Store* store) {
    ++puzzle_attempts;
    log().info("-- wrong sequence %d", puzzle_attempts);
    flash_buttons(store);
    const size_t n = std::min(static_cast<size_t>(puzzle_attempts), MAX_EGGS_OPENED);
    for (size_t i = 0; i < n && i < alien_eggs.size(); ++i) {
      alien_eggs[i]->ensure<AlienEggRequests>().do_spawn = true;
    }
  }

 private:
  static stage_module::HolderTowers holder_towers(int mode) {
    stage_module::HolderTowers towers;
    if (mode == GAME_MODE_IRON) {
      for (const char* id : {"7", "8"}) towers[id] = "tower_necromancer";
    } else {
      for (const char* id : {"15", "3", "6", "8", "10"}) towers[id] = "tower_holder_blocked_jungle";
    }
    return towers;
  }

  // The prebuilt necromancers keep a death rider from the start.
  static void raise_riders(Store* store) {
    for (const EntityPtr& e : store->pending_inserts) {
      if (e->template_name != "tower_necromancer") continue;
      if (Power* rider = scripts::tower_parts::power_of(e.get(), "rider")) {
        rider->level = 1;
        rider->changed = true;
      }
    }
  }

  // A still decal shown by its prefix's "idle", to play its other actions later.
  static EntityPtr insert_prefixed(Store* store, const std::string& prefix, Point pos, double z) {
    EntityPtr e = entity_db.create_entity("decal");
    if (!e) return nullptr;
    if (!e->pos) e->pos.emplace();
    e->pos->x = pos.x;
    e->pos->y = pos.y;
    if (Sprite* s = utils::first_sprite(*e)) {
      s->animated = true;
      s->prefix = prefix;
      s->name = "idle";
      s->loop = false;
      s->z = z;
      s->ts = store->tick_ts;
    }
    level_utils::queue_insert(store, e);
    return e;
  }

  void figure_play(Store* store, const char* action) {
    if (decal_indiana) {
      utils::animation_start(decal_indiana.get(), action, std::nullopt, store->tick_ts, false);
    }
  }

  void flash_buttons(Store* store) {
    for (const EntityPtr& b : puzzle_buttons) {
      utils::animation_start(b.get(), "flash", std::nullopt, store->tick_ts, false);
    }
  }

  // From wave group 6 until the waves are out: the explorer waits, the presses are gathered
  // three at a time and judged on the tick after the third.
  zcore::Co<void> y_puzzle(Store* store) {
    log().info("-- the explorer comes out");
    sound_db.queue("SpecialIndianaRuns");
    if (decal_indiana) {
      if (Sprite* s = utils::first_sprite(*decal_indiana)) s->hidden = false;
      co_await utils::y_animation_play(decal_indiana.get(), "enter", std::nullopt, store->tick_ts);
      figure_play(store, "idle");
    }
    last_idle_change = store->tick_ts;
    flash_buttons(store);
    for (const EntityPtr& b : puzzle_buttons) {
      if (b->ui) b->ui->can_click = true;
    }
    while (!store->waves_finished) {
      if (zframe::time_exceeded(store->tick_ts - last_idle_change, IDLE_CHANGE)) change_idle(store);
      if (sequence.size() == SOLUTION.size()) {
        if (sequence == SOLUTION) {
          for (const EntityPtr& b : puzzle_buttons) {
            if (b->ui) b->ui->can_click = false;
          }
          log().info("-- puzzle solved");
          solved = true;
          co_await y_puzzle_complete(store);
          co_return;
        }
        sequence.clear();
        y_puzzle_failed(store);
      } else {
        take_presses(store);
      }
      co_await zcore::yield();
    }
    // The waves are out unsolved: the explorer fades away.
    log().info("-- the explorer gives up");
    if (decal_indiana) {
      if (decal_indiana->tween) decal_indiana->tween->disabled = false;
      if (Sprite* s = utils::first_sprite(*decal_indiana)) s->ts = store->tick_ts;
    }
  }

  // The presses seen this tick, in the order a, b, c. A sequence takes three at most: a press
  // beyond the third stays on its button and counts for the next attempt, as one made on the
  // judging tick does.
  void take_presses(Store* store) {
    for (const EntityPtr& b : puzzle_buttons) {
      if (!b->ui || !b->ui->clicked) continue;
      if (sequence.size() >= SOLUTION.size()) break;
      b->ui->clicked = false;
      sound_db.queue("SpecialIndianaSelect");
      utils::animation_start(b.get(), "active", std::nullopt, store->tick_ts, false);
      const Scenery* sc = b->get<Scenery>();
      sequence.push_back(sc && sc->puzzle_value ? *sc->puzzle_value : 0);
    }
  }

  void change_idle(Store* store) {
    last_idle_change = store->tick_ts;
    if (decal_indiana) {
      const Sprite* s = utils::first_sprite(*decal_indiana);
      figure_play(store, s && s->name == "idle" ? "idle2" : "idle");
    }
    if (EntityPtr marks =
            stage_module::insert_at(store, "decal_indiana_question_marks", QUESTION_MARKS)) {
      if (Sprite* s = utils::first_sprite(*marks)) s->ts = store->tick_ts;
    }
  }

  // After the last wave: the view closes in, the totem rises and the ape drops onto the road.
  zcore::Co<void> y_boss_scene(Store* store) {
    co_await stage_module::y_wait_for_end(store);
    bool cut = co_await utils::y_wait(store, 2);
    log().info("-- boss intro");
    signals::emit(SGN_SHOW_CURTAINS);
    signals::emit(SGN_PAN_ZOOM_CAMERA, 2.5, BOSS_VIEW, 1.95);
    signals::emit(SGN_HIDE_GUI, false);
    sound_db.queue("MusicBossPreFight");
    sound_db.queue("BossMonkeyTotemSpawn");
    if (boss_tower) {
      co_await utils::y_animation_play(boss_tower.get(), "raise", std::nullopt, store->tick_ts);
    }
    boss = insert_boss(store);
    cut = co_await utils::y_wait(store, 3);
    (void)cut;
    signals::emit(SGN_HIDE_CURTAINS);
    signals::emit(SGN_PAN_ZOOM_CAMERA, 2.0, FIELD_VIEW, 1.0);
    signals::emit(SGN_SHOW_GUI);
  }

  static EntityPtr insert_boss(Store* store) {
    EntityPtr g = entity_db.create_entity("eb_gorilla");
    if (!g) return nullptr;
    GorillaBoss& b = g->ensure<GorillaBoss>();
    b.tower_pos_left = TOTEM_LEFT;
    b.tower_pos_right = TOTEM_RIGHT;
    if (!g->nav_path) g->nav_path.emplace();
    g->nav_path->pi = BOSS_PATH;
    g->nav_path->spi = 1;
    g->nav_path->ni = BOSS_NODE;
    if (!g->pos) g->pos.emplace();
    const Point at = path_db.node_pos(BOSS_PATH, 1, BOSS_NODE) + Point{0, BOSS_DROP};
    g->pos->x = at.x;
    g->pos->y = at.y;
    level_utils::queue_insert(store, g);
    log().info("-- the great ape drops");
    return g;
  }
};

}  // namespace

StagePtr vh2_stages::make_level11() {
  return std::make_shared<Level11>();
}
