// The player's casts and orders on the battlefield: placing a power of a power button, using an
// item of the backpack, a barrack's rally point, a hero's destination and the call of the next
// wave. The battle HUD calls these from its tap handling (and the battle runner from its
// scripted actions: one road, so a plan does only what a player can), between two ticks, with
// the tapped point in world coordinates.
//
//   user_casts::CastResult r = user_casts::place_power(store, simulation, 1, x, y);
//   if (r.status == user_casts::Status::refused) show_error_mark();
//   r = user_casts::fire_item(store, simulation, "coins", x, y, user_casts::hud_link(game, timer));
//
// A cast entity enters the simulation at once (not through the insertion queue), so its insert
// hook runs during the tap and its update starts at the next tick. A refused point, or an
// entity that a system of the simulation turns down at insertion, takes nothing from the
// backpack, starts no recharge and emits nothing: the player may tap again.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "all/store.h"
#include "lib/zcore/vector.h"

class Game;
namespace platform {
class Timer;
}

namespace user_casts {

enum class Status {
  done,           // the entity was made, placed and handed to the simulation
  refused,        // the point, an empty backpack or the simulation turned the cast down
  not_available,  // the battle has nothing to cast under that name
};

struct CastResult {
  Status status = Status::not_available;
  std::string reason;  // why it was refused or is not available
  EntityPtr entity;    // the cast entity, when done or turned down by the simulation
  // Whether the simulation took the entity in (always so when done).
  bool inserted = false;
  explicit operator bool() const { return status == Status::done; }
};
// "done (id) template", "refused: reason", "not available: reason".
std::string describe(const CastResult& r);

// Power button n (1, 2, 3): refused while the HUD keeps the button locked (power_locked) or
// the power recharges (below); else makes
// "user_power_" + n, asks its point test, places it at (x, y), inserts it at once, starts its
// recharge and emits SGN_POWER_USED (n), on which the HUD's button shows the recharge.
CastResult place_power(Store* store, Simulation& sim, int n, double x, double y);

// The recharge of the power buttons, in battle time (`store.ts`, which stands still while the
// battle is paused): the one rule the HUD's buttons draw and every cast obeys, kept in the
// store (`power_recharges`) so it holds with or without a HUD.
//
// Starts power n's recharge now, lasting `seconds` (none or 0: ready again at once).
void start_recharge(Store* store, int n, std::optional<double> seconds);
// How far power n has recharged: 0 just cast, 1 ready (also when never cast or without a
// recharge time).
double recharge_phase(const Store& store, int n);
// The seconds power n still needs, or none when it is ready.
std::optional<double> recharge_left(const Store& store, int n);
// An early call of the next wave with `remaining_seconds` of the wait left moves a recharging
// power that much ahead, unless 1 s or less was left. True when it did.
bool early_call_bonus(Store* store, int n, double remaining_seconds);
// The early call's bonus for every power button (1 to 3), the one rule of the HUD and of a
// battle without one: the powers it moved ahead, in order.
std::vector<int> early_call_bonuses(Store* store, double remaining_seconds);
// Every power ready at once (the debug key).
void ready_all_powers(Store* store);
// Whether the stage keeps power n locked once the battle has begun (the first wave frees the
// rest): by its `locked_powers` list, where an entry that is true, or missing from a non-empty
// list, keeps the power locked; no list or an empty one frees every power.
bool stage_locks_power(const Store& store, int n);
// Whether power button n is locked now, as the HUD keeps it: every button until wave group 1
// is sent, then those the stage locks.
bool power_locked(const Store& store, int n);
// Whether the backpack's item is out of reach now, as the HUD keeps it: the whole backpack
// until wave group 1 is sent, then the items the stage's `locked_items` lists.
bool item_locked(const Store& store, const std::string& item);

// The recharge of power button n in seconds, read from the templates as they are when the HUD
// is built (after the upgrades patched them): button 1 the `cooldown` of user_power_1, button 2
// that of re_current_1 (the reinforcement soldier in force), button 3 one second. Nullopt when
// the template is missing or has no cooldown.
std::optional<double> power_cooldown(int n);
// The template power button n casts ("user_power_<n>").
std::string power_template(int n);

// The HUD's frame: its size in HUD units (height GUI_REF_H, width from the screen's aspect) and
// screen pixels per HUD unit.
struct HudFrame {
  double sw = 0, sh = 0, gui_scale = 1;
  static HudFrame of_screen(double screen_w, double screen_h);
};
// HUD point (y down) to world point (y up) and back, through the battle camera; without a
// camera (desktop targets), through the screen's fixed transform.
zcore::Point hud_to_world(const Game& game, const HudFrame& frame, zcore::Point hud);
zcore::Point world_to_hud(const Game& game, const HudFrame& frame, zcore::Point world,
                          bool snap = false);

// What the HUD lends an item's use: its timer, on which the delayed rewards run (frame time,
// so they go on while the battle is paused), and its frame, in which the atomic bomb's flight
// is laid out. The timer must not outlive the store (the HUD clears it when it goes).
struct HudLink {
  platform::Timer* timer = nullptr;
  double sw = 0;                                       // HUD width in HUD units
  std::function<zcore::Point(zcore::Point)> to_world;  // HUD point to world point
};
// The link of a battle screen and a HUD timer; its transform reads the game's camera when
// called, so it is used while the game lives.
HudLink hud_link(const Game& game, platform::Timer& timer);

// Timings of the rewards, in seconds of HUD time.
inline constexpr double COINS_DELAY = 1;         // from the use to the gold
inline constexpr double HEARTS_INTERVAL = 0.15;  // between two hearts leaving the tap
inline constexpr double HEART_FLIGHT = 0.8;      // from a heart leaving to its life counting

// The backpack item `item` (its name in the slot's bag): refused while it is locked
// (item_locked) or when the active slot holds none; makes "user_item_" + item, asks its point test
// when it has one, places it at (x, y), inserts it at once, takes one from the bag and saves the
// slot at once, plays the item's own part (below) and emits SGN_ITEM_USED (item).
//   coins: "InAppExtraGold"; COINS_DELAY later the entity's `reward` is added to the gold.
//   hearts: "InAppExtraHearts"; `reward` hearts, heart i counting a life at
//     (i - 1) x HEARTS_INTERVAL + HEART_FLIGHT, after which every boss template and every boss
//     on the field costs as many lives as the player then has.
//   atomic_bomb: the entity starts at the HUD point (-50, 40), flies to (sw + 50, 40) and drops
//     on (sw / 2, 240), all in world coordinates; the tapped point plays no part.
CastResult fire_item(Store* store, Simulation& sim, const std::string& item, double x, double y,
                     const HudLink& hud);

// How many of the item the active slot's bag holds (0 without a slot or an entry).
int bag_count(const std::string& item);

// ---- orders -------------------------------------------------------------------------------------

// A barrack tower's new rally point at world point `w`, as a tap in the HUD's rally mode gives
// it: accepted inside the rally ellipse about the tower's range centre (position plus
// `tower.range_offset`; `barrack.rally_range` wide, 0.7 of it high, the edge included) where
// the barrack may rally anywhere, or else where a path node valid for NF_RALLY lies near and
// the cell has no terrain outside `barrack.rally_terrains`. Done: "GUIPlaceRallyPoint" is
// queued, `rally_pos` set and `rally_new` raised. Refused: nothing changes.
CastResult rally_barrack(const EntityPtr& tower, zcore::Point w);

// A tower's point action (its menu's point button, then a tap on the battlefield): the button
// starts the choice (refused while the tower does not accept a point); the tap gives the point
// at world point `w`, which the tower's filter may turn down.
CastResult start_point(const EntityPtr& tower);
CastResult choose_point(const EntityPtr& tower, zcore::Point w, Store* store);

// A hero's new destination at world point `w`, as a tap in the HUD's hero mode gives it:
// accepted where a path node valid for NF_RALLY lies near (unless the hero does not need one),
// the cell has no terrain outside `nav_grid.valid_terrains_dest`, and the hero can get there:
// it teleports farther than its `teleport.min_distance`, it ignores waypoints, or a route of
// waypoints over its `valid_terrains` is found. Done: the route (unless waypoints are ignored)
// becomes `nav_grid.waypoints`, `nav_rally.pos` and its fight centre `center` the point, and
// `new` is raised. Refused (a dead hero too): nothing changes.
CastResult move_hero(const EntityPtr& hero, zcore::Point w);

// The next wave group called now, as the second tap on its flag does: refused while no group
// waits for its call (no flag stands); done, `store.send_next_wave` is raised and the wave
// spawner sends the group on its next tick (paying an early call).
CastResult call_wave(Store* store);

}  // namespace user_casts
