// The one list of the game's screens: each by the name its row has in the screen table
// (vh2-phone/data/screens.tbl, which the content checker holds to this list both ways). Code
// names a screen by its constant, so a screen that is not on the list cannot be asked for;
// a name read from outside goes through `find`.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The screens of the screen table, as its rows name them.
enum class Screen {
  splash,
  consent,
  slots,
  credits,
  map,
  game,
  vh2_end,
  comic,
  comics,
  game_editor,
  zui_test,
  widget_gallery,
};

namespace screen_names {

struct Entry {
  Screen screen;
  std::string_view name;
  // Registered by development builds only (the screen table names it in every build).
  bool development_only = false;
};
// The list: every screen and its row name in the screen table, once.
inline constexpr std::array<Entry, 12> LIST{{
    {Screen::splash, "splash"},
    {Screen::consent, "consent"},
    {Screen::slots, "slots"},
    {Screen::credits, "credits"},
    {Screen::map, "map"},
    {Screen::game, "game"},
    {Screen::vh2_end, "vh2_end"},
    {Screen::comic, "comic"},
    {Screen::comics, "comics"},
    {Screen::game_editor, "game_editor", true},
    {Screen::zui_test, "zui_test"},
    {Screen::widget_gallery, "widget_gallery"},
}};

// The row name of a screen.
std::string name(Screen s);
// The screen of a row name; nullopt for a name that is no screen.
std::optional<Screen> find(std::string_view name);

}  // namespace screen_names
