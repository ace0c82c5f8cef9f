// Stage 10, the jungle volcano. At set wave groups a cannibal carries a captive up path 3 to the
// crater; killed on the way he sets her free, else he throws her in at node 56 and the volcano
// erupts: its lava shows, its bubbles boil twice as fast, its smokes puff, and for 30 s it
// hurls a lava bomb every few seconds at a soldier, from its three craters in turn. In iron no
// one is carried: the volcano erupts 2 s after the first group and keeps erupting until the
// battle is won. Paths 3 and 4 are narrow and closed to exit queries, so nobody is sent there.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"

namespace {

using zcore::Point;

zcore::Logger& log() {
  static zcore::Logger& l = stage_module::logger("level10");
  return l;
}

// The carrier's path to the crater, and the narrow paths of the volcano.
constexpr int CARRIER_PATH = 3;
constexpr int VOLCANO_PATHS[] = {3, 4};
constexpr double VOLCANO_PATH_WIDTH = 10;
// One bomb block of an eruption, and where its bombs leave the crater, in turn.
constexpr double BOMB_BLOCK = 30;
const Point LAUNCH_POINTS[] = {{595, 446}, {623, 459}, {634, 442}};

const Point FIRES[] = {{867, 469}, {872, 411}, {986, 414}, {976, 470}};
const Point LAVA{622, 443};
// Bubbles and smokes, each with the offset of its first play.
struct Staggered {
  Point pos;
  double d;
};
const Staggered BUBBLES[] = {{{579, 440}, 0.5}, {{600, 430}, 1.5}, {{599, 448}, 2.5},
                             {{631, 451}, 2.5}, {{623, 433}, 3},   {{648, 431}, 3.5},
                             {{656, 445}, 4.5}};
const Staggered SMOKES[] = {{{598, 457}, 0.5}, {{621, 448}, 1.1}, {{642, 455}, 1.7}};

class Level10 final : public CampaignStage {
 public:
  Level10() {
    required_sounds = {"music_stage10", "FarmarchJungleAmbienceSounds", "SpecialVolcanoSounds"};
    required_textures = {"go_enemies_jungle", "go_stages_jungle", "go_stage10", "go_stage10_bg"};
    // What the stage's script makes by name, so that their pages are read with the battle's.
    scripted_templates = {"background_sounds_jungle", "bomb_volcano", "decal_volcano_bubble",
                          "decal_volcano_smoke", "enemy_cannibal_volcano"};
  }

  // The sacrifices by wave group (seconds after the stage sees the group begin), and the wait
  // before each bomb of an eruption.
  std::map<int, double> sacrifice_delays;
  double volcano_bomb_delay = 3;
  EntityPtr deco_volcano_lava;
  std::vector<EntityPtr> volcano_bubbles;
  std::vector<EntityPtr> volcano_smokes;
  // The carrier of the sacrifice under way (the last one's when none is).
  EntityPtr carrier;
  bool erupting = false;

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_JUNGLE,
                {.campaign = {std::vector<std::string>{}, std::vector<bool>{}, false, 5},
                 .heroic = {std::vector<std::string>{}, std::vector<bool>{}, false, 4},
                 .iron = {std::vector<std::string>{"tower_build_mage", "tower_build_engineer"},
                          std::vector<bool>{}, false, 4}});
  }

  void load(Store* store) override {
    carrier.reset();
    erupting = false;
    level_utils::insert_background(store, "Stage10_0001", Z_BACKGROUND);
    level_utils::insert_background(store, "Stage10_0002", Z_OBJECTS, 114);
    level_utils::insert_background(store, "Stage10_0003", Z_OBJECTS, 632);
    level_utils::insert_background(store, "Stage10_0004", Z_OBJECTS, 650);
    place_holders_and_flags(store, holder_towers(store->level_mode));
    nav_mesh = nav_mesh_of({{1, {10, 13, 0, 9}},
                            {2, {10, 10, 1, 11}},
                            {3, {0, 17, 6, 0}},
                            {4, {12, 10, 11, 6}},
                            {5, {0, 8, 14, 17}},
                            {6, {3, 11, 9, 0}},
                            {8, {5, 0, 13, 14}},
                            {9, {11, 1, 0, 6}},
                            {10, {15, 15, 1, 2}},
                            {11, {4, 2, 9, 6}},
                            {12, {16, 14, 4, 6}},
                            {13, {8, 0, 1, 15}},
                            {14, {5, 8, 15, 12}},
                            {15, {14, 13, 10, 10}},
                            {16, {17, 5, 12, 3}},
                            {17, {0, 5, 16, 3}}});
    // Only points within 10 of their nodes are near the volcano's paths, and no exit query
    // finds a node on them.
    for (int pi : VOLCANO_PATHS) {
      path_db.set_path_width(pi, VOLCANO_PATH_WIDTH);
      path_db.add_invalid_range(pi, std::nullopt, std::nullopt, NF_NO_EXIT);
    }
    if (store->level_mode == GAME_MODE_IRON) {
      sacrifice_delays = {{1, 2}};
      volcano_bomb_delay = 8;
    } else if (store->level_mode == GAME_MODE_HEROIC) {
      sacrifice_delays = {{1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10}};
      volcano_bomb_delay = 3;
    } else {
      sacrifice_delays = {{3, 52}, {5, 27}, {7, 20}, {10, 72}, {13, 24}, {14, 1}};
      volcano_bomb_delay = 3;
    }
    insert_decorations(store);
  }

  zcore::Co<void> update(Store* store) override {
    level_utils::insert_hero(store);
    co_await stage_module::y_wait_for_group(store, 1);
    // A sacrifice runs in here, so a long one delays the next: the stage then goes on with
    // the group current when it is over.
    while (!store->waves_finished) {
      const int group = store->wave_group_number;
      if (auto it = sacrifice_delays.find(group); it != sacrifice_delays.end()) {
        const bool cut = co_await utils::y_wait(store, it->second);
        (void)cut;
        log().info("-- sacrifice of group %d", group);
        co_await y_do_sacrifice(store);
      }
      while (store->wave_group_number == group && !store->waves_finished) {
        co_await zcore::yield();
      }
    }
    co_await stage_module::y_wait_for_end(store);
  }

  // The carrier's walk (outside iron) and, when he throws the captive in, the eruption.
  zcore::Co<void> y_do_sacrifice(Store* store) {
    if (store->level_mode != GAME_MODE_IRON) {
      carrier = insert_carrier(store);
      const std::optional<std::string> said =
          co_await stage_module::y_wait_for_report(store, carrier);
      if (said != "princess_thrown") {
        log().info("-- the captive is saved");
        co_return;
      }
    }
    log().info("-- the volcano erupts");
    erupt(store);
    do {
      const bool won = co_await y_bomb_block(store);
      // A battle won during an eruption ends it there, the lava still showing.
      if (won) co_return;
    } while (store->level_mode == GAME_MODE_IRON);
    calm(store);
    log().info("-- the volcano calms down");
  }

 private:
  static stage_module::HolderTowers holder_towers(int mode) {
    stage_module::HolderTowers towers;
    const std::vector<const char*> blocked =
        mode == GAME_MODE_HEROIC ? std::vector<const char*>{"2", "4", "9", "10", "13", "15"}
                                 : std::vector<const char*>{"2", "9", "10", "14", "16"};
    for (const char* id : blocked) towers[id] = "tower_holder_blocked_jungle";
    return towers;
  }

  void insert_decorations(Store* store) {
    for (const Point& p : FIRES) {
      if (EntityPtr fire = stage_module::insert_animation(store, "decal_volcano_fire", p,
                                                          utils::frandom(0, 0.3))) {
        if (Sprite* s = utils::first_sprite(*fire)) s->loop = true;
      }
    }
    deco_volcano_lava = stage_module::insert_animation(store, "volcano_lava_waves", LAVA, 0);
    if (deco_volcano_lava) {
      if (Sprite* s = utils::first_sprite(*deco_volcano_lava)) {
        s->loop = true;
        s->hidden = true;
      }
    }
    volcano_bubbles.clear();
    for (const Staggered& b : BUBBLES) {
      EntityPtr e = stage_module::insert_at(store, "decal_volcano_bubble", b.pos);
      if (!e || !e->delayed_play) continue;
      e->delayed_play->min_delay = 5;
      e->delayed_play->max_delay = 5;
      if (Sprite* s = utils::first_sprite(*e)) {
        s->hidden = true;
        s->ts = store->tick_ts - 5 + b.d;
      }
      volcano_bubbles.push_back(e);
    }
    volcano_smokes.clear();
    for (const Staggered& m : SMOKES) {
      EntityPtr e = stage_module::insert_at(store, "decal_volcano_smoke", m.pos);
      if (!e || !e->delayed_play) continue;
      e->delayed_play->min_delay = 3;
      e->delayed_play->max_delay = 3;
      e->delayed_play->disabled = true;
      if (Sprite* s = utils::first_sprite(*e)) {
        s->hidden = true;
        s->ts = store->tick_ts + m.d;
      }
      volcano_smokes.push_back(e);
    }
    if (EntityPtr sounds = entity_db.create_entity("background_sounds_jungle")) {
      level_utils::queue_insert(store, sounds);
    }
  }

  static EntityPtr insert_carrier(Store* store) {
    EntityPtr e = entity_db.create_entity("enemy_cannibal_volcano");
    if (!e) return nullptr;
    if (!e->nav_path) e->nav_path.emplace();
    e->nav_path->pi = CARRIER_PATH;
    e->nav_path->spi = 1;
    e->nav_path->ni = 1;
    level_utils::queue_insert(store, e);
    return e;
  }

  // Each bubble's cycle scaled by `factor`, keeping it at the same fraction of its cycle.
  void scale_bubbles(Store* store, double factor) {
    for (const EntityPtr& b : volcano_bubbles) {
      DelayedPlay& d = *b->delayed_play;
      d.delay = d.delay.value_or(d.max_delay) * factor;
      if (Sprite* s = utils::first_sprite(*b))
        s->ts = store->tick_ts + (s->ts - store->tick_ts) * factor;
    }
  }

  void erupt(Store* store) {
    erupting = true;
    if (deco_volcano_lava) {
      if (Sprite* s = utils::first_sprite(*deco_volcano_lava)) s->hidden = false;
    }
    scale_bubbles(store, 0.5);
    for (const EntityPtr& m : volcano_smokes) m->delayed_play->disabled = false;
  }

  void calm(Store* store) {
    erupting = false;
    if (deco_volcano_lava) {
      if (Sprite* s = utils::first_sprite(*deco_volcano_lava)) s->hidden = true;
    }
    scale_bubbles(store, 2);
    for (const EntityPtr& m : volcano_smokes) m->delayed_play->disabled = true;
  }

  // One 30 s block of bombs, one every `volcano_bomb_delay` s at a random soldier that is on
  // the ground; true when the battle was won meanwhile.
  zcore::Co<bool> y_bomb_block(Store* store) {
    const double start = store->tick_ts;
    const utils::BreakFn won = [](Store* s, double) {
      return s->waves_finished && !level_utils::has_alive_enemies(s).alive;
    };
    int bombs = 0;
    while (!zframe::time_reached(store->tick_ts - start, BOMB_BLOCK)) {
      if (co_await utils::y_wait(store, volcano_bomb_delay, won)) co_return true;
      const std::optional<utils::EntityList> soldiers =
          utils::find_soldiers_in_range(store->entities, Point{0, 0}, 0, 1e9, F_RANGED, F_FLYING);
      if (!soldiers || soldiers->empty()) continue;
      const EntityPtr& target = (*soldiers)[zcore::random(static_cast<int>(soldiers->size())) - 1];
      ++bombs;
      const Point from = LAUNCH_POINTS[km::zmod(bombs, 3) - 1];
      throw_bomb(store, from, utils::pos_of(target.get()));
    }
    co_return false;
  }

  static void throw_bomb(Store* store, Point from, Point to) {
    if (EntityPtr bomb = entity_db.create_entity("bomb_volcano"); bomb && bomb->bullet) {
      bomb->bullet->from = from;
      bomb->bullet->to = to;
      if (!bomb->pos) bomb->pos.emplace();
      bomb->pos->x = from.x;
      bomb->pos->y = from.y;
      level_utils::queue_insert(store, bomb);
    }
    const std::pair<const char*, Point> shots[] = {{"volcano_shot_fx", from},
                                                   {"volcano_shot_splash", from - Point{0, 1}}};
    for (const auto& [name, at] : shots) {
      EntityPtr fx = entity_db.create_entity("fx");
      if (!fx) continue;
      if (!fx->pos) fx->pos.emplace();
      fx->pos->x = at.x;
      fx->pos->y = at.y;
      if (Sprite* s = utils::first_sprite(*fx)) {
        s->name = name;
        s->ts = store->tick_ts;
        s->z = Z_BULLETS;
      }
      level_utils::queue_insert(store, fx);
    }
  }
};

}  // namespace

StagePtr vh2_stages::make_level10() {
  return std::make_shared<Level10>();
}
