#include "vh2/stages/final_battle.h"

#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/store.h"
#include "all/utils.h"
#include "constants.h"
#include "platform/signal.h"
#include "vh2/stages/stage_module.h"

namespace final_battle {

namespace {

// Where the set stands around the home's position.
constexpr zcore::Point CRYSTALS{0, 45};
constexpr zcore::Point FORCE_FIELD{-2, -47};
constexpr zcore::Point GUY{-3, -75};
// The pieces' last nodes, kept from every query but the exits'.
constexpr int RESERVED_NODES = 30;
constexpr double INTRO_AFTER = 2;
constexpr double DEATH_AFTER = 3;
constexpr double FIELD_AFTER = 4.1;
constexpr double BOSS_AFTER = 0.3;
// The scene: the camera closes in over 2.5 s and goes back over 2 s.
constexpr double SCENE_IN = 2.5;
constexpr double SCENE_OUT = 2;
constexpr double SCENE_ZOOM = 1.5;
const zcore::Point FIELD_VIEW{REF_W / 2.0, REF_H / 2.0};

zcore::Logger& log() {
  return stage_module::logger("final_battle");
}

// Built towers stop attacking and sending soldiers; holders and blocked build sites take no
// more taps, so no menu stays open or opens again.
void block_holder(Entity& e) {
  e.tower->blocked = true;
  if (e.ui) e.ui->can_click = false;
}

void block_every_tower(Store* store) {
  for (const auto& [id, e] : store->entities) {
    if (!e->tower) continue;
    if (e->tower_holder) {
      block_holder(*e);
    } else {
      script_utils::tower_block_inc(e.get());
    }
  }
}

// A ray that struck before the end still fells its tower afterwards: the build site it leaves
// takes no taps either.
void block_new_holders(Store* store) {
  for (const auto& [id, e] : store->entities) {
    if (e->tower && e->tower_holder && !e->tower->blocked) block_holder(*e);
  }
}

}  // namespace

BossNode home_of(int pi) {
  BossNode n;
  n.pi = pi;
  n.ni = path_db.get_end_node(pi) - 1;
  return n;
}

void reserve_pieces_paths(const std::vector<int>& paths) {
  for (int pi : paths) {
    const int end = path_db.get_end_node(pi);
    path_db.add_invalid_range(pi, end - RESERVED_NODES, end);
    path_db.add_invalid_range(pi, std::nullopt, std::nullopt, NF_NO_EXIT);
  }
}

Finale insert_set(Store* store, BossNode home) {
  const zcore::Point at = path_db.node_pos(home.pi, 1, home.ni);
  Finale f;
  f.home = home;
  f.crystals = stage_module::insert_at(store, "umbra_crystals", at + CRYSTALS);
  f.guy_force_field = stage_module::insert_at(store, "umbra_guy_force_field", at + FORCE_FIELD);
  f.guy = stage_module::insert_at(store, "umbra_guy", at + GUY);
  if (store->level) store->level->guy = f.guy;
  return f;
}

zcore::Co<void> y_intro(Store* store, Finale finale) {
  bool waited = co_await utils::y_wait(store, INTRO_AFTER);
  (void)waited;
  stage_module::set_phase(finale.guy, "intro");
  co_await stage_module::y_wait_for_group(store, 1);
  bool answered = co_await stage_module::y_wait_for_phase(store, finale.guy, "intro-finished");
  if (answered) log().info("-- the villain's intro is over");
}

zcore::Co<EntityPtr> y_finale(Store* store, Finale finale, Scene scene) {
  co_await stage_module::y_wait_for_end(store);
  bool waited = co_await utils::y_wait(store, DEATH_AFTER);
  if (scene.view) {
    signals::emit(SGN_SHOW_CURTAINS);
    signals::emit(SGN_PAN_ZOOM_CAMERA, SCENE_IN, *scene.view, SCENE_ZOOM);
    signals::emit(SGN_HIDE_GUI, false);
    sound_db.queue("MusicBossPreFight");
  }
  stage_module::set_phase(finale.guy, "death");
  bool answered = co_await stage_module::y_wait_for_phase(store, finale.guy, "death-started");
  stage_module::set_phase(finale.crystals, "crack");
  waited = co_await utils::y_wait(store, FIELD_AFTER);
  if (finale.guy_force_field) level_utils::queue_remove(store, finale.guy_force_field);
  waited = co_await utils::y_wait(store, BOSS_AFTER);
  (void)waited;
  EntityPtr boss = entity_db.create_entity("eb_umbra");
  if (boss) {
    boss->ensure<UmbraBoss>().home_node = finale.home;
    level_utils::queue_insert(store, boss);
    log().info("-- the crystals have burst; the final boss rises");
    answered = co_await stage_module::y_wait_for_phase(store, boss, "loop");
  } else {
    log().error("the final boss could not be made: taken as dead");
    answered = false;
  }
  if (scene.view) {
    signals::emit(SGN_HIDE_CURTAINS);
    signals::emit(SGN_PAN_ZOOM_CAMERA, SCENE_OUT, FIELD_VIEW, 1.0);
    signals::emit(SGN_SHOW_GUI);
    sound_db.queue("MusicBossFight");
  }
  if (answered) answered = co_await stage_module::y_wait_for_phase(store, boss, "death-animation");
  // From here on the battle is over for the player, whether the boss began its death or left.
  if (scene.view) signals::emit(SGN_HIDE_GUI, true);
  block_every_tower(store);
  if (answered) {
    answered = co_await stage_module::y_wait_for_phase(store, boss, "dead",
                                                       [store] { block_new_holders(store); });
  }
  if (answered) {
    log().info("-- the final boss is dead");
  } else if (boss) {
    log().error("the final boss left before its death was played: taken as dead");
  }
  if (scene.outcome) store->custom_game_outcome = *scene.outcome;
  co_return boss;
}

}  // namespace final_battle
