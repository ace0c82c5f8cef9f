#include "all/user_casts.h"
#include "all/scripts_tower.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "all/components/all.h"
#include "all/components/shop_item.h"
#include "all/entity_db.h"
#include "all/game.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/screen_utils.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "platform/timer.h"

namespace user_casts {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("user_casts");
  return l;
}

// The most a bag entry may hold (counts beyond it are clamped when one is taken).
constexpr double BAG_MAX = 9000000000.0;

CastResult fail(Status s, std::string reason) {
  CastResult r;
  r.status = s;
  r.reason = std::move(reason);
  return r;
}

// A fresh entity of the template, or nullptr when the battle has no such template (asked
// without the registry's error: a missing cast is the caller's to report).
EntityPtr make(const std::string& name) {
  auto it = entity_db.entities.find(name);
  if (it == entity_db.entities.end() || !it->second) return nullptr;
  return entity_db.create_entity(*it->second);
}

// The entity's own point test, when it has one. A test bound by the name of a script that is
// not built counts as none: the entity acts as if it lacked that hook.
bool point_allowed(Entity* e, double x, double y, Store* store) {
  if (!e->user_selection) return true;
  const CanSelectPointFn& fn = e->user_selection->can_select_point_fn;
  if (!fn) {
    if (fn.unbuilt()) log().debug("point test %s of %s is not built", fn.name(), e->template_name);
    return true;
  }
  return fn(e, x, y, store);
}

// The template whose `cooldown` is power button n's recharge time.
std::string cooldown_template(int n) {
  return n == 2 ? "re_current_1" : fmt::sprintf("user_power_%d", n);
}

// Power button n's recharge time as the templates give it now: button 3 one second.
std::optional<double> cooldown_of(int n) {
  if (n == 3) return 1;
  auto it = entity_db.entities.find(cooldown_template(n));
  if (it == entity_db.entities.end() || !it->second || !it->second->cooldown) return std::nullopt;
  return it->second->cooldown;
}

// Makes the template's entity, asks its point test, places it and hands it to the simulation
// at once.
CastResult cast(Store* store, Simulation& sim, const std::string& name, double x, double y) {
  CastResult r;
  r.entity = make(name);
  if (!r.entity) return fail(Status::not_available, "no template " + name);
  if (!point_allowed(r.entity.get(), x, y, store)) {
    return fail(Status::refused, fmt::sprintf("point (%g, %g) not allowed", x, y));
  }
  if (!r.entity->pos) entity_db.add_comps(r.entity, {"pos"});
  r.entity->pos->x = x;
  r.entity->pos->y = y;
  r.inserted = sim.insert_entity(r.entity);
  if (!r.inserted) {
    // Nothing took effect, so nothing is charged: the player keeps the power or item chosen.
    log().info("cast (%d) %s was turned down by the simulation", r.entity->id,
               r.entity->template_name);
    r.status = Status::refused;
    r.reason = "turned down by the simulation";
    return r;
  }
  r.status = Status::done;
  return r;
}

// Bosses cost as many lives as the player has, so a boss that gets through ends the battle.
void set_boss_lives_cost(Store* store, int lives) {
  auto apply = [lives](const EntityPtr& e) {
    if (e && e->enemy && e->vis && (e->vis->flags & F_BOSS)) e->enemy->lives_cost = lives;
  };
  for (const auto& [name, t] : entity_db.entities) apply(t);
  for (const auto& [id, e] : store->entities) apply(e);
}

// Runs fn after `delay` on the HUD's timer; without one at once, so no reward is ever lost.
void later(const HudLink& hud, double delay, std::function<void()> fn) {
  if (hud.timer) {
    hud.timer->after(delay, std::move(fn));
  } else {
    log().error("no HUD timer: reward given at once");
    fn();
  }
}

// Takes one of the item from the active slot's bag and saves the slot.
void take_from_bag(const std::string& item) {
  zcore::Value slot = storage.load_slot();
  zcore::Value bag = slot["bag"];
  if (!bag.is_table()) return;  // counted 0 before, so the use was refused
  const double count = std::clamp(bag[item.c_str()].number_or(0) - 1, 0.0, BAG_MAX);
  bag.set(item, count);
  if (!storage.save_slot(slot)) log().error("could not save the slot after using %s", item);
}

double reward_of(const Entity& e) {
  const ShopItem* i = e.get<ShopItem>();
  return i ? i->reward.value_or(0) : 0;
}

void play_item(Store* store, const EntityPtr& e, const std::string& item, const HudLink& hud) {
  if (item == "coins") {
    sound_db.queue("InAppExtraGold");
    const int gold = static_cast<int>(std::floor(reward_of(*e)));
    later(hud, COINS_DELAY, [store, gold] { store->player_gold += gold; });
  } else if (item == "hearts") {
    sound_db.queue("InAppExtraHearts");
    const int hearts = static_cast<int>(std::floor(reward_of(*e)));
    for (int i = 1; i <= hearts; ++i) {
      later(hud, (i - 1) * HEARTS_INTERVAL + HEART_FLIGHT, [store] {
        store->lives += 1;
        set_boss_lives_cost(store, store->lives);
      });
    }
  } else if (item == "atomic_bomb") {
    // The bomber crosses the top of the screen and drops on its centre, wherever the tap was.
    const zcore::Point from = hud.to_world({-50, 40});
    e->pos->x = from.x;
    e->pos->y = from.y;
    ShopItem& bomber = e->ensure<ShopItem>();
    bomber.plane_dest = hud.to_world({hud.sw + 50, 40});
    bomber.bomb_dest = hud.to_world({hud.sw / 2, 240});
  }
}

// The camera as the next frame draws it: drawing clamps it first, and a battle that has not
// been drawn since the camera moved (a headless run) holds it unclamped.
GameCamera drawn_camera(const Game& game) {
  GameCamera c = *game.camera;
  c.clamp();
  return c;
}

}  // namespace

std::string describe(const CastResult& r) {
  switch (r.status) {
    case Status::done:
      if (!r.entity) return "done";
      return fmt::sprintf("done (%d) %s", r.entity->id, r.entity->template_name);
    case Status::refused:
      return "refused: " + r.reason;
    case Status::not_available:
      break;
  }
  return "not available: " + r.reason;
}

CastResult place_power(Store* store, Simulation& sim, int n, double x, double y) {
  if (power_locked(*store, n)) return fail(Status::refused, "locked");
  if (std::optional<double> left = recharge_left(*store, n)) {
    CastResult r;
    r.status = Status::refused;
    r.reason = fmt::sprintf("recharging (%d s left)", static_cast<int>(std::ceil(*left)));
    return r;
  }
  CastResult r = cast(store, sim, power_template(n), x, y);
  if (!r) return r;
  // Quietly: a missing recharge time is said once, when the HUD reads it.
  start_recharge(store, n, cooldown_of(n));
  signals::emit(SGN_POWER_USED, n);
  return r;
}

std::string power_template(int n) {
  return fmt::sprintf("user_power_%d", n);
}

std::optional<double> power_cooldown(int n) {
  std::optional<double> c = cooldown_of(n);
  if (!c) {
    log().error("power button %d has no cooldown (template %s)", n, cooldown_template(n));
  }
  return c;
}

void start_recharge(Store* store, int n, std::optional<double> seconds) {
  if (store) store->power_recharges[n] = PowerRecharge{store->ts, seconds};
}

double recharge_phase(const Store& store, int n) {
  auto it = store.power_recharges.find(n);
  if (it == store.power_recharges.end()) return 1;
  const PowerRecharge& r = it->second;
  if (!r.seconds || *r.seconds <= 0) return 1;
  return std::clamp((store.ts - r.start_ts) / *r.seconds, 0.0, 1.0);
}

std::optional<double> recharge_left(const Store& store, int n) {
  const double phase = recharge_phase(store, n);
  if (phase >= 1) return std::nullopt;
  return (1 - phase) * *store.power_recharges.at(n).seconds;
}

bool early_call_bonus(Store* store, int n, double remaining_seconds) {
  if (!store || remaining_seconds <= 1 || !recharge_left(*store, n)) return false;
  store->power_recharges[n].start_ts -= remaining_seconds;
  return true;
}

std::vector<int> early_call_bonuses(Store* store, double remaining_seconds) {
  std::vector<int> moved;
  for (int n = 1; n <= 3; ++n) {
    if (early_call_bonus(store, n, remaining_seconds)) moved.push_back(n);
  }
  return moved;
}

bool stage_locks_power(const Store& store, int n) {
  const auto& list = store.level ? store.level->locked_powers : std::nullopt;
  if (!list || list->empty()) return false;
  return n < 1 || n > static_cast<int>(list->size()) || (*list)[static_cast<size_t>(n - 1)];
}

bool power_locked(const Store& store, int n) {
  return store.wave_group_number < 1 || stage_locks_power(store, n);
}

bool item_locked(const Store& store, const std::string& item) {
  if (store.wave_group_number < 1) return true;
  const auto& list = store.level ? store.level->locked_items : std::nullopt;
  return list && std::find(list->begin(), list->end(), item) != list->end();
}

void ready_all_powers(Store* store) {
  if (store) store->power_recharges.clear();
}

HudFrame HudFrame::of_screen(double screen_w, double screen_h) {
  const screen_utils::ClampedWindow c =
      screen_utils::clamp_window_aspect(screen_w, screen_h, GUI_REF_W, GUI_REF_H);
  return HudFrame{c.sw, c.sh, c.scale};
}

zcore::Point hud_to_world(const Game& game, const HudFrame& f, zcore::Point u) {
  if (game.camera) {
    const GameCamera c = drawn_camera(game);
    return {((u.x - f.sw / 2) * f.gui_scale / c.zoom + c.x) / game.game_scale,
            REF_H - ((u.y - f.sh / 2) * f.gui_scale / c.zoom + c.y) / game.game_scale};
  }
  const double px = (u.x - f.sw / 2) * f.gui_scale + game.screen_w / 2;
  const double py = (u.y - f.sh / 2) * f.gui_scale + game.screen_h / 2;
  return {(px - game.game_ref_origin.x) / game.game_scale,
          REF_H - (py - game.game_ref_origin.y) / game.game_scale};
}

zcore::Point world_to_hud(const Game& game, const HudFrame& f, zcore::Point w, bool snap) {
  zcore::Point u;
  if (game.camera) {
    const GameCamera c = drawn_camera(game);
    u = {(w.x * game.game_scale - c.x) * c.zoom / f.gui_scale + f.sw / 2,
         ((REF_H - w.y) * game.game_scale - c.y) * c.zoom / f.gui_scale + f.sh / 2};
  } else {
    const double px = w.x * game.game_scale + game.game_ref_origin.x;
    const double py = (REF_H - w.y) * game.game_scale + game.game_ref_origin.y;
    u = {(px - game.screen_w / 2) / f.gui_scale + f.sw / 2,
         (py - game.screen_h / 2) / f.gui_scale + f.sh / 2};
  }
  if (snap) u = {std::floor(u.x + 0.5), std::floor(u.y + 0.5)};
  return u;
}

HudLink hud_link(const Game& game, platform::Timer& timer) {
  const HudFrame f = HudFrame::of_screen(game.screen_w, game.screen_h);
  return HudLink{&timer, f.sw, [&game, f](zcore::Point u) { return hud_to_world(game, f, u); }};
}

int bag_count(const std::string& item) {
  const zcore::Value slot = storage.load_slot();
  return static_cast<int>(std::floor(slot["bag"][item.c_str()].number_or(0)));
}

CastResult fire_item(Store* store, Simulation& sim, const std::string& item, double x, double y,
                     const HudLink& hud) {
  if (item_locked(*store, item)) return fail(Status::refused, "locked");
  if (bag_count(item) < 1) return fail(Status::refused, "no " + item + " in the bag");
  if (item == "atomic_bomb" && !hud.to_world) {
    return fail(Status::not_available, "no HUD frame to lay the bomber's flight out in");
  }
  CastResult r = cast(store, sim, "user_item_" + item, x, y);
  if (!r) return r;
  take_from_bag(item);
  play_item(store, r.entity, item, hud);
  signals::emit(SGN_ITEM_USED, item);
  return r;
}

CastResult rally_barrack(const EntityPtr& tower, zcore::Point w) {
  if (!tower || !tower->barrack || !tower->pos) return fail(Status::not_available, "no barrack");
  const Barrack& b = *tower->barrack;
  const zcore::Point centre = scripts::tower_parts::range_centre(tower.get());
  if (!utils::is_inside_ellipse(w, centre, b.rally_range)) {
    return fail(Status::refused, fmt::sprintf("(%g, %g) is outside the rally range", w.x, w.y));
  }
  if (!b.rally_anywhere && !(path_db.valid_node_nearby(w.x, w.y, 1, NF_RALLY) &&
                             grid_db.cell_is_only(w.x, w.y, b.rally_terrains))) {
    return fail(Status::refused, fmt::sprintf("no road to hold at (%g, %g)", w.x, w.y));
  }
  sound_db.queue("GUIPlaceRallyPoint");
  tower->barrack->rally_pos = w;
  tower->barrack->rally_new = true;
  CastResult r;
  r.status = Status::done;
  r.entity = tower;
  return r;
}

CastResult start_point(const EntityPtr& tower) {
  if (!tower || !tower->user_selection) return fail(Status::not_available, "no point to choose");
  if (!tower->user_selection->allowed) return fail(Status::refused, "not ready");
  tower->user_selection->in_progress = true;
  tower->user_selection->new_pos.reset();
  CastResult r;
  r.status = Status::done;
  r.entity = tower;
  return r;
}

CastResult choose_point(const EntityPtr& tower, zcore::Point w, Store* store) {
  if (!tower || !tower->user_selection) return fail(Status::not_available, "no point to choose");
  UserSelection& us = *tower->user_selection;
  if (us.can_select_point_fn && !us.can_select_point_fn(tower.get(), w.x, w.y, store)) {
    return fail(Status::refused, fmt::sprintf("(%g, %g) cannot be chosen", w.x, w.y));
  }
  us.in_progress = false;
  us.new_pos = w;
  CastResult r;
  r.status = Status::done;
  r.entity = tower;
  return r;
}

CastResult move_hero(const EntityPtr& hero, zcore::Point w) {
  if (!hero || !hero->hero || !hero->nav_rally || !hero->nav_grid) {
    return fail(Status::not_available, "no hero that moves");
  }
  // A ghost walks where it is sent; any other dead hero waits for its respawn.
  if (utils::is_dead(hero) && !script_utils::is_held(hero.get(), script_utils::GHOST_HOLD)) {
    return fail(Status::refused, "the hero is dead");
  }
  NavRally& nr = *hero->nav_rally;
  NavGrid& ng = *hero->nav_grid;
  if ((nr.requires_node_nearby && !path_db.valid_node_nearby(w.x, w.y, 1, NF_RALLY)) ||
      !grid_db.cell_is_only(w.x, w.y, ng.valid_terrains_dest)) {
    return fail(Status::refused, fmt::sprintf("the hero cannot stand at (%g, %g)", w.x, w.y));
  }
  const zcore::Point from = hero->pos ? zcore::Point(*hero->pos) : w;
  const bool teleports = hero->teleport && !hero->teleport->disabled &&
                         zcore::V::dist(from.x, from.y, w.x, w.y) > hero->teleport->min_distance;
  std::optional<std::vector<zcore::Point>> route;
  if (!ng.ignore_waypoints) route = grid_db.find_waypoints(from, nr.pos, w, ng.valid_terrains);
  if (!teleports && !ng.ignore_waypoints && !route) {
    return fail(Status::refused, fmt::sprintf("no way to (%g, %g)", w.x, w.y));
  }
  if (!ng.ignore_waypoints) ng.waypoints = route.value_or(std::vector<zcore::Point>{});
  nr.new_ = true;
  nr.pos = w;
  nr.center = w;
  CastResult r;
  r.status = Status::done;
  r.entity = hero;
  return r;
}

CastResult call_wave(Store* store) {
  if (!store->next_wave_group_ready) return fail(Status::refused, "no wave waits for its call");
  store->send_next_wave = true;
  CastResult r;
  r.status = Status::done;
  return r;
}

}  // namespace user_casts
