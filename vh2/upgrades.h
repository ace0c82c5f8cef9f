// This game's upgrade tree: six classes of five levels bought with stars on the world map, and
// the patching that applies the bought upgrades to the templates at every battle start.
//
// The level system, at every battle start and restart: set_levels with the slot's bought
// levels (or a challenge's fixed level for every class), reloads the templates, and after the
// stage's init calls patch_templates with the stage's cap; the difficulty patch follows. Scripts
// ask get_upgrade during the battle for the upgrades that act at run time (twin shot, courage,
// penetration, brilliance, alchemical powder, shock and awe).
//
// Templates are patched by name through the entity database and the component reflection; a
// template or field that does not exist is logged and skipped.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "all/game_module.h"
#include "lib/zcore/value.h"

class EntityDb;
namespace zcore {
class Logger;
}

class Upgrades {
 public:
  static constexpr std::array<std::string_view, 6> display_order = {
      "archers", "barracks", "mages", "engineers", "rain", "reinforcements"};

  Upgrades() { init(); }
  // The upgrades' logger ("upgrades"), made on first use.
  static zcore::Logger& logger();
  // Back to the state at load: every class at 0, no cap.
  void init();

  // The bought levels now (class name -> level): a class the table lacks is at 0, so a slot
  // never plays with levels left from another slot's battle. Entries that are not a known class
  // with a whole level are logged and ignored (that class at 0 too).
  void set_levels(const zcore::Value& levels);
  void set_levels(const std::map<std::string, int>& levels);

  static const std::map<std::string, UpgradeRecord, std::less<>>& list();
  bool has_upgrade(std::string_view name) const;
  // The record when it is bought and within the cap; nullptr otherwise, and for every name
  // while no cap is set.
  const UpgradeRecord* get_upgrade(std::string_view name) const;
  static int get_total_stars();

  // Sets the cap (none when not given: then no bought upgrade applies), then patches the
  // templates in the fixed order.
  void patch_templates(std::optional<int> max_level, EntityDb& db);
  void patch_templates(std::optional<int> max_level);
  // Sets the cap alone (the battle start sets it with patch_templates).
  void set_max_level(std::optional<int> cap);

  const std::map<std::string, int, std::less<>>& levels() const { return levels_; }
  int level(std::string_view class_name) const;
  std::optional<int> max_level() const { return max_level_; }
  // A number that changes with every change of the levels or the cap (never 0), so that a
  // script may keep an answer of get_upgrade while it stays the same.
  uint64_t stamp() const { return stamp_; }

 private:
  void changed();

  std::map<std::string, int, std::less<>> levels_;
  std::optional<int> max_level_;
  uint64_t stamp_ = 1;
};

extern Upgrades upgrades;
