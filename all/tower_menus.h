// The tower menu table: the ring of buttons the battle HUD shows around a selected holder or
// tower, read from the game's content file "<game>/data/tower_menus_data.tbl" into typed
// entries keyed by the entity's tower type and tower level.
//
//   const tower_menus::Table& t = tower_menus::reload();  // at every battle start
//   if (auto buttons = tower_menus::ring(t, *selected, *store)) ...
//
// The table's texts are translation keys, translated when the table is read, so a battle
// shows them in the language current at its start. Besides the table, this module answers
// what the ring needs of the battle: which items are locked by the stage, the price a button
// shows, a power's tooltip for its next level and the sale's text with its refund.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "all/components/fwd.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/value.h"

namespace tower_menus {

// What a button does when it is confirmed.
enum class Action {
  upgrade,        // "tw_upgrade": become the template named (a construction site on a holder)
  unblock,        // "tw_unblock": a blocked holder is repaired into a free one
  sell,           // "tw_sell"
  rally,          // "tw_rally": move a barrack's rally point
  point,          // "tw_point": choose a point for the tower
  buy_soldier,    // "tw_buy_soldier": a camp buys the soldier named
  buy_attack,     // "tw_buy_attack": a camp buys attack number N of its list
  upgrade_power,  // "upgrade_power": one level of the named power
  none,           // "tw_none": shown, never enabled
};
std::optional<Action> action_by_word(std::string_view word);
std::string_view action_word(Action a);

// A text of the table: its translation key and what it read in the locale of the load.
struct Text {
  std::string key;
  std::string text;
};
// One level's tooltip of a power button.
struct Tooltip {
  Text title;
  Text desc;
};

struct Item {
  Action action = Action::none;
  std::optional<std::string> arg;      // a template name or a power key
  std::optional<int> attack;           // buy_attack: the attack's number, from 1
  std::string image, check, halo;      // pictures; "_disabled" is appended while disabled
  int place = 0;                       // 1 to 9 on the ring
  std::optional<std::string> preview;  // holders: key of the build preview sprite
  std::vector<std::string> sounds;     // queued on confirmation
  std::optional<Text> tt_title, tt_desc, tt_phrase;
  std::vector<Tooltip> tt_list;  // power buttons: the tooltip by level
  bool no_upgrade_lights = false;
  int line = 0;  // where the item was written, for reports
};

// The items of one type and level, in the table's order (their places say where they go).
using Entry = std::vector<Item>;

struct Table {
  // Tower type -> its entries by level (level 1 first); an empty list: no menu.
  std::map<std::string, std::vector<Entry>, std::less<>> types;
  std::string file;  // what it was read from

  // The entry of a type and level, or null.
  const Entry* find(std::string_view type, int level) const;
  int entry_count() const;
  int item_count() const;
};

// The table's file ("<base>/<game>/data/tower_menus_data.tbl"), or the one set (tests).
std::string path();
void set_path(std::string file);

// The typed table of a read data value. An item that cannot be used (an unknown action, a
// place outside the ring, a missing picture or argument) is left out with an error line
// naming the file and line; the rest of the table stays.
Table read(const zcore::Value& data, const std::string& file);
// Reads the table file afresh, translating its texts now, and keeps it as the current table.
// A file that cannot be read gives an empty table (no menus) and an error line.
const Table& reload();
// The table of the last reload (empty before the first).
const Table& current();

// ---- the ring ---------------------------------------------------------------------------------

// The plain picture that stands in place of a locked build or upgrade.
inline constexpr std::string_view LOCKED_IMAGE = "main_icons_0014";

struct Button {
  int place = 0;
  const Item* item = nullptr;
  bool locked = false;  // shown as LOCKED_IMAGE, not a button
};

// Whether the stage's tower limit is reached: it counts every entity with a tower that is not
// a holder (construction sites and stage towers too). False without a limit.
bool tower_limit_reached(const Store& store);

// The buttons of the entity's ring, or nothing when the table has no entry for its type and
// level. A build or upgrade is locked when the stage locks its argument, or on a holder once
// the tower limit is reached; the sale is left out of towers that cannot be sold.
std::optional<std::vector<Button>> ring(const Table& table, const Entity& e, const Store& store);

// The item of the entity's ring that does one of `actions` (any, when empty) with the argument
// `arg` (any, when none), locked or not; null when the ring has none. What an order names a
// button by: the battle runner's orders and the benchmarks find the button a tap would press.
const Item* ring_item(const Table& table, const Entity& e, const Store& store,
                      const std::vector<Action>& actions, const std::optional<std::string>& arg);

// The price a button shows, when it shows one: the price of the template to become (for a
// construction site, of the tower it builds), the holder's repair price, the soldier's or the
// attack's price, or the power's price for its next level.
std::optional<double> item_price(const Item& item, const Entity& e);

// The gold left for another order now, the one ledger of a tick's orders for the menu's buttons
// and the battle runner alike: the player's gold less what the orders already confirmed and not
// yet carried out will take (every tower's `upgrade_to`, at the price the tower-upgrade system
// takes for it; a camp's `unit_bought`, paid once its door is open; a bought attack whose point
// is chosen, paid as the tower fires). A sale's refund is not in it until the sale is carried
// out. So orders given within one tick are paid one after another: none is offered gold that an
// earlier one has taken.
int gold_left(const Store& store);

// Why a button of the entity's ring cannot be pressed now, or nothing when it can: a locked
// or "tw_none" item; a tower whose last order (a change or a sale) is not carried out yet; a
// price above the gold left (gold_left); a soldier bought where the camp's last purchase has
// not come yet, or where the camp already holds its most (the bodies not yet removed count); a
// power at its highest level; a point asked of a tower that does not allow one now.
std::optional<std::string> disabled_reason(const Item& item, const Entity& e, const Store& store);
// The same with the gold left given: what the HUD's ring takes once a frame for all its buttons
// (gold_left walks every entity).
std::optional<std::string> disabled_reason(const Item& item, const Entity& e, const Store& store,
                                           int gold_left);

// What confirming a button does, the tower menu's and the battle runner's one road: it sets the
// request the tower's systems serve at their next pass, the template to become (`tower.
// upgrade_to`: builds, upgrades, repairs; SGN_TOWER_BUILT is sent, before the new tower
// exists), the sale (`tower.sell`), the soldier a camp buys (`barrack.unit_bought`, paid when
// the camp creates it), or a power's next level (paid now, added to what the tower cost, the
// level raised and marked changed; SGN_TOWER_POWER_UPGRADED is sent), or a bought attack (the
// tower's point selection starts for it: `user_selection.in_progress`, `arg` the attack's
// number, no `new_pos`; the tower pays when it fires); the item's sounds are queued. The rally
// point and the tower's point need a place: those are not confirmed here. False when nothing was
// done (the item is disabled or not one of these).
bool confirm(const Item& item, const EntityPtr& e, Store& store);

// A power's price for its next level: `price_base` while it is not bought, else `price_inc`;
// none at its highest level.
std::optional<double> power_price(const Power& power);
// The tooltip a power's button shows: the entry for its next level, the last one when the
// list is shorter; none at its highest level or without entries.
const Tooltip* power_tooltip(const Item& item, const Power& power);

// The sale's tooltip: "Sell Tower" and "Sell this tower and get a %s GP refund." translated,
// the refund written into the second. A translation whose directives do not fit the refund
// falls back to the untranslated text.
struct SaleText {
  std::string title;
  std::string desc;
};
SaleText sale_text(const Entity& tower, const Store& store);

}  // namespace tower_menus
