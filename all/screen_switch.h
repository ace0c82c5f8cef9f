// How one screen hands over to the next: the next screen's name from the one list of screen
// names, and its typed arguments. Every screen's done callback hands the director a
// ScreenSwitch, the director reads nothing of it by key, and the screen that comes next gets
// the same record as its arguments.
//
//   done(ScreenSwitch::to(Screen::game, battle_request::for_stage("level03")));
//   done(ScreenSwitch::to(Screen::map, MapArgs{"shop", {}, {}}));
//   if (const MapArgs* a = args.get<MapArgs>()) ...;   // in the map's init
//
// A switch read from outside (the start-up options of the console, a row of the screen table)
// names its screen by text; `screen_names::find` is the one reader of such a name, and the
// director sends a name that is no screen to the map (the save slots without a slot).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "all/battle_outcome.h"
#include "all/battle_request.h"
#include "all/screen_names.h"

// What the map opens on.
struct MapArgs {
  std::optional<std::string> show;  // "shop": the defeat panel's get-gems button
  std::optional<int> level_idx;     // the stage the end sequence came from
  std::optional<int> slot_idx;      // the save slot just chosen on the slots screen
  bool operator==(const MapArgs&) const = default;
};

// A comic: its number (a comic shown on its own, from the start-up options), or the script
// and the stage the director read for it.
struct ComicArgs {
  std::optional<int> number;
  std::string comic_data;
  std::optional<int> level_idx;  // the battle behind it
  bool operator==(const ComicArgs&) const = default;
};

// The credits: the ending variant, after the end sequence, or the plain one.
struct CreditsArgs {
  bool ending = false;
  bool operator==(const CreditsArgs&) const = default;
};

// The consent screens' answer: the full form's birth month and year, or the simple consent.
struct ConsentAnswer {
  bool simple = false;
  int birth_month = 0, birth_year = 0;
  bool operator==(const ConsentAnswer&) const = default;
};

// The splash is over (the services that wait for it may start).
struct SplashDone {
  bool operator==(const SplashDone&) const = default;
};

// The level editor (development builds): the stage to load on its first update (start-up option
// -custom) and the texture size.
struct EditorArgs {
  std::optional<int> custom;
  std::string texture_size;
  bool operator==(const EditorArgs&) const = default;
};

using ScreenArgs = std::variant<std::monostate, BattleRequest, MapArgs, ComicArgs, CreditsArgs,
                                ConsentAnswer, SplashDone, EditorArgs>;

struct ScreenSwitch {
  // The screen that comes next; none: the one the screen table names after the screen that
  // ends.
  std::optional<Screen> next;
  ScreenArgs args;
  bool quit = false;             // the game ends
  bool force_reload = false;     // the next screen is made afresh (the language changed)
  bool prevent_loading = false;  // the switch runs without the loading doors

  static ScreenSwitch to(Screen s, ScreenArgs args = {});
  // The arguments when they are of that kind, else nullptr.
  template <class T>
  const T* get() const {
    return std::get_if<T>(&args);
  }
  // For the director's log line.
  std::string describe() const;
};
