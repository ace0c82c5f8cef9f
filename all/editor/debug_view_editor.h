// A layout aid for developers: the views of a screen become selectable by click; the selected
// one is moved, resized, turned, scaled, hidden and re-fonted from the keyboard, and its layout
// is logged as view-template keys to copy into the templates. Screens use it only while one of
// the flags below is set (a development start-up option "-dbg_flags NAME,..." or the console);
// nothing is saved, the edits change the live views only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/zframe/zui.h"

namespace debug_view_editor {

namespace zui = zframe::zui;

// The hosts' flags: the battle HUD, the consent and save-slot screens (slide), and the map's
// hero room, challenges, shop, gem store (map) and one-time offer.
struct Flags {
  bool DBG_SLIDE_EDITOR = false, DBG_HERO_ROOM_EDITOR = false, DBG_CHALLENGES_EDITOR = false,
       DBG_SHOP_EDITOR = false, DBG_MAP_EDITOR = false, DBG_OTO_EDITOR = false;
  // Any of the map's five.
  bool any_map() const;
};
Flags& flags();
// Sets the named flags ("DBG_SLIDE_EDITOR,DBG_SHOP_EDITOR"); gives the names it does not know
// (each logged), none on success.
std::vector<std::string> set_flags(const std::string& names);

// Whether a click selects (true at start); "/" turns it over.
bool enabled();
void set_enabled(bool on);
// Modifier keys of the keys being handled (tests and tools set them; else the keyboard's left
// shift and control).
void set_modifiers(std::optional<bool> shift, std::optional<bool> ctrl);

// A host's selection: the screen that injected its views keeps one.
struct Host {
  std::weak_ptr<zui::ZObject> sel_view;
  // The selected view's background from before its highlight (none: it had none).
  std::optional<std::optional<platform::Color>> old_background;
  zui::ZView* selected() const;
};

// The selection of a screen, by its name ("game_gui", "screen_map", "screen_slots", ...): one
// screen of each name runs at a time, and a view gone with its screen is no selection.
Host& host(const std::string& screen_name);

// The highlight of the selected view, and the background "9" gives.
inline constexpr platform::Color kHighlight{255, 0, 0, 100};
inline constexpr platform::Color kDebugBackground{0, 200, 200, 150};

// Makes the views of the root's subtree (the root included) whose class is exactly one of
// ShopItemView, ShopBagItemView, GGLabel, ZImageView, GGImageButton, ZImageButton selectable
// for the host, in that order of classes.
void inject_editor(zui::ZView& root, Host& host, const std::string& screen_name);
// One view: its click selects it while the tool is enabled; while disabled its own action
// runs (a view without one is still selected).
void inject_on_click(zui::ZView& view, Host& host);
// Edits the host's selected view; the key is never consumed (the host goes on with its own
// handling). Nothing without a selection.
void keypressed(Host& host, const std::string& key, bool isrepeat);

// The logged lines of "space" (wide false) and "return" (wide true): the view's own line, then,
// with a parent, each of the parent's children between two rules.
std::string listing(zui::ZView& view, bool wide);
// One child's line.
std::string child_line(zui::ZView& v, bool wide);

}  // namespace debug_view_editor
