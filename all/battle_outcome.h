// How the player leaves a battle: the screen that comes next and what it opens on. The HUD
// hands it to the battle screen's done callback, a stage that ends elsewhere sets its own, and
// the director makes its switch (`to_switch`) to that screen. (Victory or defeat and their
// counts are the level system's GameOutcome, not this.)
//
//   game->done_callback(BattleOutcome{Screen::map, "shop"});   // the map, opening the shop
#pragma once

#include <optional>
#include <string>

#include "all/screen_names.h"

struct ScreenSwitch;

struct BattleOutcome {
  // The screen that comes next; none: the one the screen table names after the battle.
  std::optional<Screen> next = Screen::map;
  // What the map opens on ("shop": the defeat panel's get-gems button); absent: nothing.
  std::optional<std::string> show;

  // The director's switch: the next screen, with the map's arguments when it opens on something.
  ScreenSwitch to_switch() const;
  // "map show shop", for log lines.
  std::string describe() const;

  bool operator==(const BattleOutcome&) const = default;
};
