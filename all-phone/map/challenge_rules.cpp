/*
 * Carries a challenge record into a grid of pickers and back. `load` and `read` walk the view tree
 * and match a picker to its record field by `data_key`; the powers picker is known by its id
 * instead and packs two digits into one number. Pickers with neither are passed over.
 * `set_level_entries` and `set_any_hero_image` change the choices themselves and so belong before
 * `load`. The grid holds the state between calls.
 */
#include "all-phone/map/challenge_rules.h"

#include <fmt/printf.h>

#include <algorithm>
#include <functional>

#include "all-phone/map/screen_map.h"
#include "all-phone/phone_widgets.h"
#include "all/game_module.h"
#include "lib/zcore/log.h"
#include "lib/zframe/zui.h"
#include "lib/zframe/zui_db.h"

namespace challenge_rules {

namespace zui = zframe::zui;
using zcore::Value;

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("challenge_rules");
  return l;
}

// The record fields the pickers with a data key show, in the editor's order.
const std::vector<std::string>& data_keys() {
  // `read` checks its result against this list. The powers are absent because their picker is
  // matched by id, and a name here must be one that `AcidData::field` knows, since that check
  // dereferences the pointer it returns.
  static const std::vector<std::string> keys = {
      "level_idx",     "game_mode",     "difficulty",    "upgrade_level", "hero1",
      "hero1_level",   "items",         "tower_1_level", "tower_2_level", "tower_3_level",
      "tower_4_level", "tower_count"};
  return keys;
}

// An empty result marks a picker that shows no record field; `load` and `read` skip it.
std::string data_key_of(gg::GGSpinner* s) {
  const Value& k = s->props["data_key"];
  return k.is_string() ? k.as_string() : std::string();
}

// `data_values` is a list counted from 1, hence the bounds of the loop.
bool has_value(const gg::GGSpinner* s, int v) {
  for (int i = 1; i <= s->data_values.length(); ++i)
    if (s->data_values[i]["value"] == Value(v)) return true;
  return false;
}

// The picker's value of a rule value the battle reads like one of the picker's own.
int loaded_value(const std::string& key, int v) {
  // The prefix also matches "tower_count", which is a number of towers and no level, so it is
  // excluded by name. For "tower_2_level", 5 becomes 3 while 2 stays 2; for "tower_count", 5 stays
  // 5.
  if (key.rfind("tower_", 0) == 0 && key != "tower_count") return v >= 3 && v <= 6 ? 3 : v;
  // Hero levels 1 to 10 pass unchanged; 0 or 12 gives the value for a level that is not forced.
  if (key == "hero1_level") return v >= 1 && v <= 10 ? v : Challenges::not_forced_level;
  if (key == "items") {
    // The item values with a row are 0 to 6 and 10, so 4 and 10 stay while 8 becomes 15.
    const bool own_row = (v >= 0 && v <= 6) || v == 10;
    return own_row ? v : 15;
  }
  return v;
}

// A tower count the picker lacks, inserted in ascending order before "no limit".
void add_count_entry(gg::GGSpinner* s, int v) {
  std::vector<Value> rows;
  // The rows are copied to a vector to insert in the middle, then numbered again from 1 in a new
  // list that replaces the old one.
  for (int i = 1; i <= s->data_values.length(); ++i) rows.push_back(s->data_values[i]);
  Value row = Value::table();
  row.set("value", v);
  row.set("text", std::to_string(v));
  auto at = std::find_if(rows.begin(), rows.end(), [v](const Value& r) {
    const int rv = r["value"].int_or(0);
    return rv != Challenges::no_tower_limit && rv > v;
  });
  rows.insert(at, row);
  Value list = Value::table();
  for (size_t i = 0; i < rows.size(); ++i) list.set(int(i) + 1, rows[i]);
  s->data_values = list;
}

}  // namespace

std::shared_ptr<zui::ZView> build(bool edit, double sw, double sh) {
  Value ctx = Value::table();
  ctx.set("edit", edit);
  ctx.set("sw", sw);
  ctx.set("sh", sh);
  const Value node = zframe::zui_db.get_table(TEMPLATE, ctx);
  // A missing template and one that builds no view both end as nullptr, with one log line for
  // either.
  auto grid = node.is_table() ? zui::build_as<zui::ZView>(node) : nullptr;
  if (!grid) log().error("the challenge rule grid could not be built from %s", TEMPLATE);
  return grid;
}

std::vector<gg::GGSpinner*> pickers(zui::ZView* grid) {
  std::vector<gg::GGSpinner*> out;
  // A parent is listed before its children, and the search goes on below a picker too. It is a
  // `std::function` so that the lambda can call itself.
  std::function<void(zui::ZView*)> walk = [&](zui::ZView* v) {
    if (auto* s = dynamic_cast<gg::GGSpinner*>(v)) out.push_back(s);
    for (zui::ZView* c : v->child_views()) walk(c);
  };
  if (grid) walk(grid);
  return out;
}

// When two pickers share a key, the first in tree order is returned.
gg::GGSpinner* picker(zui::ZView* grid, const std::string& key) {
  for (gg::GGSpinner* s : pickers(grid))
    if (data_key_of(s) == key) return s;
  return nullptr;
}

// Digits 7 and 0 give 15 x 256 = 3840, which `power_digits` splits into 15 and 0. Two free powers
// give 3840 + 240 = 4080, so the picker only ever needs entries for 0, 240, 3840 and 4080.
int powers_value(int first, int second) {
  return (first ? 15 : 0) * 256 + (second ? 15 : 0) * 16;
}

std::pair<int, int> power_digits(int value) { return {(value >> 8) & 15, (value >> 4) & 15}; }

void set_level_entries(zui::ZView* grid, const std::vector<int>& levels) {
  auto* s = grid ? dynamic_cast<gg::GGSpinner*>(grid->ci(LEVEL_ID)) : nullptr;
  if (!s) {
    log().error("the rule grid has no stage picker");
    return;
  }
  // Replaces the template's entries entirely. Levels 2 and 7 give entry 1 with value 2 and entry 2
  // with value 7 and image "thumb_stage7"; an empty vector leaves the picker without entries.
  Value list = Value::table();
  for (size_t i = 0; i < levels.size(); ++i) {
    Value row = Value::table();
    row.set("value", levels[i]);
    row.set("text", std::to_string(levels[i]));
    row.set("image", "thumb_stage" + std::to_string(levels[i]));
    list.set(int(i) + 1, row);
  }
  s->data_values = list;
}

void set_any_hero_image(zui::ZView* grid, int icon_idx) {
  auto* s = grid ? dynamic_cast<gg::GGSpinner*>(grid->ci(HERO_ID)) : nullptr;
  // The any-hero entry is the second one in the list, so a shorter list has nothing to change.
  if (!s || s->data_values.length() < 2) {
    log().error("the rule grid has no any-hero entry");
    return;
  }
  s->data_values[2].set("image", fmt::sprintf(PORTRAIT_FORMAT, icon_idx));
}

int any_hero_icon(const ScreenMap& map, const Value& slot) {
  const Value& selected = slot["heroes"]["selected"];
  const std::string hero =
      selected.is_string() && !selected.as_string().empty() ? selected.as_string()
                                                            : game_module().default_hero();
  return map.hero_icon_idx(hero);
}

void load(zui::ZView* grid, const AcidData& rules) {
  for (gg::GGSpinner* s : pickers(grid)) {
    if (s->id == POWERS_ID) {
      // A missing digit counts as 0, the same as a locked power.
      s->set_value(powers_value(rules.pow1.value_or(0), rules.pow2.value_or(0)));
      continue;
    }
    const std::string key = data_key_of(s);
    if (key.empty()) continue;
    const std::optional<int>* field = rules.field(key);
    // Covers both a key the record does not know and a field without a value; the picker then
    // stays as it was.
    if (!field || !*field) {
      log().warning("the challenge record has no %s for the rule grid", key);
      continue;
    }
    const int v = loaded_value(key, **field);
    // The entry has to exist before `set_value`, or the picker would refuse the count. Only the
    // tower count is extended this way.
    if (key == TOWER_COUNT_KEY && !has_value(s, v)) add_count_entry(s, v);
    s->set_value(v);
  }
}

AcidData read(zui::ZView* grid) {
  AcidData d;
  for (gg::GGSpinner* s : pickers(grid)) {
    if (s->id == POWERS_ID) {
      const auto [first, second] = power_digits(s->get_value().int_or(0));
      d.pow1 = first;
      d.pow2 = second;
      // No picker shows the third power, so its digit is fixed whatever the loaded code held.
      d.pow3 = THIRD_POWER_DIGIT;
      continue;
    }
    const std::string key = data_key_of(s);
    if (key.empty()) continue;
    if (std::optional<int>* field = d.field(key)) {
      const Value v = s->get_value();
      // A value that is no number leaves the field empty instead of writing 0, so the check below
      // can report it.
      if (v.is_number()) *field = v.int_or(0);
    }
  }
  for (const std::string& key : data_keys())
    if (!*d.field(key)) log().error("the rule grid has no picker for %s", key);
  return d;
}

}  // namespace challenge_rules
