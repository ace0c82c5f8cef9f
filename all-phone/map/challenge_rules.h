// The rule grid of a challenge: one value picker (`GGSpinner`) per rule of a challenge code,
// built from the view template "challenge_item_contents" in one of two modes. In display mode
// (the rows of the challenges panel) the pickers only show their values and a rewards strip
// stands under them; in edit mode (the challenge editor) every picker steps through its values
// with its arrows and there is no strip.
//
//   auto grid = challenge_rules::build(edit, sw, sh);      // fresh for every row or editor
//   challenge_rules::set_level_entries(grid.get(), {2, 3, 7});
//   challenge_rules::set_any_hero_image(grid.get(), challenge_rules::any_hero_icon(map, slot));
//   challenge_rules::load(grid.get(), *challenges.decode_acid(code));
//   AcidData rules = challenge_rules::read(grid.get());   // editor: what `encode` writes
//
// A picker names the record field it shows by its `data_key`; the powers picker (`spinner_powers`)
// holds the first two power digits in one number (first x 256 + second x 16). Main loop only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "all/challenges.h"
#include "lib/zcore/value.h"

namespace zframe::zui {
class ZView;
}
namespace gg {
class GGSpinner;
}
class ScreenMap;

namespace challenge_rules {

inline constexpr const char* TEMPLATE = "challenge_item_contents";
inline constexpr const char* POWERS_ID = "spinner_powers";
inline constexpr const char* LEVEL_ID = "spinner_level_idx";
inline constexpr const char* HERO_ID = "spinner_hero1";
inline constexpr const char* TOWER_COUNT_KEY = "tower_count";
// The any-hero portrait: "challenge_rules_hero_portrait_%04i" of the hero's `icon_idx`.
inline constexpr const char* PORTRAIT_FORMAT = "challenge_rules_hero_portrait_%04i";
// The third power is never locked in a code built here.
inline constexpr int THIRD_POWER_DIGIT = 15;

// The grid built afresh from its template with the context {edit, sw, sh}; nullptr (logged) when
// the template gives no view.
std::shared_ptr<zframe::zui::ZView> build(bool edit, double sw, double sh);

// Every picker under the grid, in the view tree's order.
std::vector<gg::GGSpinner*> pickers(zframe::zui::ZView* grid);
// The picker showing the record field `key` (its `data_key`), or nullptr.
gg::GGSpinner* picker(zframe::zui::ZView* grid, const std::string& key);

// The powers picker's value of two power digits; a digit other than 0 leaves its power free, as
// 15 does, and is shown as 15.
int powers_value(int first, int second);
// The first and second power digits of a powers value (bits 8 to 11 and 4 to 7).
std::pair<int, int> power_digits(int value);

// Preparation, before loading. The stage picker's entries: {value i, text i, image
// "thumb_stage" i} for each stage, in order.
void set_level_entries(zframe::zui::ZView* grid, const std::vector<int>& levels);
// The any-hero entry's picture: the portrait of that icon index.
void set_any_hero_image(zframe::zui::ZView* grid, int icon_idx);
// The icon index of the slot's selected hero (the slot's `heroes.selected`), or of the game's
// default hero when none is selected, from the map's hero table.
int any_hero_icon(const ScreenMap& map, const zcore::Value& slot);

// Sets every picker from the record. Values the battle reads alike load as the picker's value
// of that meaning (a tower level of 4 to 6 as 3, a hero level outside 1 to 10 as 15, an item
// value without a row of its own as 15, a free power digit as 15); a tower count the picker
// lacks gets an entry of its own. Any other value a picker lacks is logged by the picker, which
// keeps its entry.
void load(zframe::zui::ZView* grid, const AcidData& rules);
// The record the pickers give: every field `encode` takes from the grid (stage, mode,
// difficulty, upgrade level, hero and its level, items, the four tower lines, tower count, the
// three power digits); `encode` completes the rest.
AcidData read(zframe::zui::ZView* grid);

}  // namespace challenge_rules
