// How the player leaves a battle: the screen that comes next and what it opens on. The HUD
// hands it to the battle screen's done callback, a stage that ends elsewhere sets its own, and
// the director switches to that screen with the outcome's fields as its arguments. (Victory or
// defeat and their counts are the level system's GameOutcome, not this.)
//
//   game->done_callback(BattleOutcome{"map", "shop"});   // the map, opening the shop
#pragma once

#include <optional>
#include <string>

struct BattleOutcome {
  // The screen that comes next (empty: the one the screen table names after the battle).
  std::string next_item_name = "map";
  // What that screen opens on ("shop": the defeat panel's get-gems button); absent: nothing.
  std::optional<std::string> show;

  bool operator==(const BattleOutcome&) const = default;
};
