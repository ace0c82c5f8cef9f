// Stage 01, the first desert stage and, in campaign, the game's tutorial: the balloons for
// calling the first wave and building on holder "4", the first tutorial page, the next-wave
// balloon once the first group is out; the default hero Alric comes in from behind the wall at
// wave group 4, and after the last enemy the villain's closing scene plays over the towers.
// Heroic and iron are plain battles without a hero.
#include <memory>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/i18n.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/store.h"
#include "all/utils.h"
#include "constants.h"
#include "platform/signal.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"
#include "vh2/towers/tower_lines.h"

namespace {

using stage_module::frames;
using zcore::Point;

zcore::Logger& log() {
  static zcore::Logger& l = stage_module::logger("level01");
  return l;
}

const std::vector<std::string> NO_UPGRADES = {towers::ARCHER_2, towers::BARRACK_2,
                                              towers::ENGINEER_2, towers::MAGE_2};

// Where the villain of the ending enters, stops and leaves (the right edge of the widest
// screen), and where its shouts show.
const Point VILLAIN_START{-180, 394};
const Point VILLAIN_STOP{130, 394};
const Point VILLAIN_EXIT{REF_H * 16.0 / 9.0 + 100, 394};
const Point SHOUT_POS{193, 553};

// The villain's three shouts (translation keys) and how many frames each shows.
struct Shout {
  const char* key;
  int frames;
};
constexpr Shout SHOUTS[] = {{"resistance is futile!", 84},
                            {"Your end is coming soon!", 95},
                            {"Muahahahahahahahahaha!", 115}};

class Level01 final : public CampaignStage {
 public:
  Level01() {
    required_sounds = {"music_stage01", "Level1SpecialEnding"};
    required_textures = {"go_enemies_desert", "go_stages_desert", "go_stage01", "go_stage01_bg"};
    // The closing scene's pieces: the desert set's only pictures this stage draws.
    scripted_templates = {"decal_stage01_tower_block", "decal_stage01_boss",
                          "decal_stage01_shoutbox"};
    show_comic_idx = 1;
  }

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_DESERT,
                {.campaign = {NO_UPGRADES, std::vector<bool>{true, true}, false, 5},
                 .heroic = {NO_UPGRADES, std::nullopt, true, 1},
                 .iron = {std::vector<std::string>{towers::BARRACK_2, towers::BUILD_ARCHER,
                                                   towers::BUILD_MAGE, towers::ENGINEER_2},
                          std::nullopt, true, 1}});
    show_next_wave_balloon = false;
  }

  void load(Store* store) override {
    level_utils::insert_background(store, "Stage01_0001", Z_BACKGROUND);
    // Units above y 356 walk behind the wall.
    level_utils::insert_background(store, "Stage01_0002", Z_OBJECTS, 356);
    place_holders_and_flags(store,
                            {{"5", "tower_archer_hammerhold"}, {"10", "tower_archer_hammerhold"}});
    nav_mesh = nav_mesh_of({{1, {4, 8, 0, 2}},
                            {2, {3, 1, 12, 31}},
                            {3, {0, 4, 2, 31}},
                            {4, {0, 7, 1, 3}},
                            {5, {0, 4, 3, 31}},
                            {7, {0, 71, 8, 4}},
                            {8, {7, 71, 9, 1}},
                            {9, {71, 0, 0, 8}},
                            {10, {8, 9, 0, 12}},
                            {12, {31, 2, 0, 0}},
                            {31, {0, 3, 12, 0}},
                            {71, {0, 0, 9, 7}}});
    // Past the exit the roads run behind the wall, where nothing may be sent.
    path_db.add_invalid_range(1, 191);
    path_db.add_invalid_range(2, 191);
    stage_module::insert_still(store, "Stage1_Hammer", {507, 428});
    stage_module::insert_animation(store, "decal_stage01_flag", {-126, 474}, 0);
    stage_module::insert_animation(store, "decal_stage01_flag", {-110, 584}, 0.34);
    blocks.clear();
  }

  zcore::Co<void> update(Store* store) override {
    if (store->level_mode != GAME_MODE_CAMPAIGN) co_return;
    // Before the level system's hero check of this first tick.
    manual_hero_insertion = true;
    signals::emit(SGN_SHOW_BALLOON, std::string("TB_START"));
    signals::emit(SGN_SHOW_BALLOON, std::string("TB_BUILD"));
    co_await zcore::yield();
    signals::emit(SGN_WAVE_NOTIFICATION, std::string("view"), std::string("TUTORIAL_1"), false);
    const bool alric = store->selected_hero == "hero_alric";
    if (store->selected_hero && !store->selected_hero->empty() && !alric) {
      level_utils::insert_hero(store);
    }
    co_await stage_module::y_wait_for_group(store, 1);
    show_next_wave_balloon = true;
    co_await stage_module::y_wait_for_group(store, 4);
    if (alric) co_await y_alric_enters(store);
    co_await stage_module::y_wait_for_end(store);
    log().info("-- WON");
    signals::emit(SGN_HIDE_GUI, false);
    signals::emit(SGN_SHOW_CURTAINS);
    signals::emit(SGN_PAN_ZOOM_CAMERA, 1.5, Point{REF_W / 3.0, 480}, 1.4);
    bool broken = co_await utils::y_wait(store, 1);
    (void)broken;
    co_await y_end_cinematic(store);
    // The HUD stays hidden: the battle is won in this tick.
    signals::emit(SGN_HIDE_CURTAINS);
  }

 private:
  // The default hero comes in from behind the wall, after his tip (shown once per slot; the
  // page pauses the battle while it is open).
  zcore::Co<void> y_alric_enters(Store* store) {
    sound_db.queue("HeroAlricTaunt");
    signals::emit(SGN_WAVE_NOTIFICATION, std::string("view"), std::string("TIP_HEROES"), false);
    while (store->paused) co_await zcore::yield();
    log().info("-- Move alric behind wall");
    EntityPtr hero = level_utils::insert_hero(store);
    if (!hero) co_return;
    if (hero->pos) {
      hero->pos->x = -120;
      hero->pos->y = 406;
    }
    if (hero->nav_rally) {
      hero->nav_rally->center = Point{246, 406};
      hero->nav_rally->pos = Point{246, 406};
    }
  }

  // The ending: a spell falls on every tower, the villain walks in, shouts three times and
  // walks out, and the spell dissolves.
  zcore::Co<void> y_end_cinematic(Store* store) {
    sound_db.queue("MusicBossPreFight");
    blocks.clear();
    for (const auto& [id, e] : store->entities) {
      if (!e->tower || e->tower_holder || !e->pos) continue;
      EntityPtr block =
          stage_module::insert_at(store, "decal_stage01_tower_block", {e->pos->x, e->pos->y});
      if (!block) continue;
      utils::animation_start(block.get(), "start", std::nullopt, store->tick_ts, false);
      blocks.push_back(block);
    }
    if (!blocks.empty()) sound_db.queue("Level1SpecialEndingHoldCast");
    EntityPtr villain = stage_module::insert_at(store, "decal_stage01_boss", VILLAIN_START);
    bool broken = co_await utils::y_wait(store, frames(55));
    sound_db.queue("Level1SpecialEndingCinematic");
    co_await stage_module::y_move(store, villain, VILLAIN_STOP, frames(90), "quad-in");
    for (const Shout& s : SHOUTS) {
      EntityPtr box = entity_db.create_entity("decal_stage01_shoutbox");
      if (box && box->pos) {
        box->pos->x = SHOUT_POS.x;
        box->pos->y = SHOUT_POS.y;
      }
      if (box && box->texts && !box->texts->list.empty()) box->texts->list[0].text = i18n::_(s.key);
      level_utils::queue_insert(store, box);
      broken = co_await utils::y_wait(store, frames(s.frames));
      level_utils::queue_remove(store, box);
    }
    broken = co_await utils::y_wait(store, frames(10));
    (void)broken;
    co_await stage_module::y_move(store, villain, VILLAIN_EXIT, 2.25, "quad-out");
    level_utils::queue_remove(store, villain);
    for (const EntityPtr& b : blocks) {
      utils::animation_start(b.get(), "end", std::nullopt, store->tick_ts, false);
    }
    if (blocks.empty()) co_return;
    sound_db.queue("Level1SpecialEndingHoldDissipate");
    // The blocks stay on their last frame.
    co_await utils::y_animation_wait(blocks.front().get());
  }

  // The blocks of the ending while it runs.
  std::vector<EntityPtr> blocks;
};

}  // namespace

StagePtr vh2_stages::make_level01() {
  return std::make_shared<Level01>();
}
