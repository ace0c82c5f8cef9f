// The map's hero roster: which of the selectable heroes the player may use, and a hero's level,
// battle stats and free skill points as the hero room shows them.
//
// The map data (vh2-phone/data/map_data.tbl) holds two sets: the purchase set, in which most
// heroes are sold in the store, and the free set, in which every hero is earned by campaign
// progress. The free set applies without a store or with the premium pass; its copy then makes
// the heroes bought before the pass available at once. The map data's tables are never changed.
//
//   hero_roster::HeroSet set = hero_roster::choose_set(running_iap(), storage.load_global());
//   auto stats = hero_roster::get_hero_stats("hero_alric", set.data, slot);  // nothing: no template
//
// Stats are computed afresh from the slot and the templates at every call (the hero's own
// level-up runs on a throw-away entity with an empty store). Main loop only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/components/unit.h"
#include "all/utils_progress.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"

namespace platform_services {
class IapStore;
}

namespace hero_roster {

zcore::Logger& logger();

// The map data table (read at the first use; `reload_map_data` reads it again).
const zcore::Value& map_data();
void reload_map_data();

// The hero table in force: hero name -> entry, and the slider's order.
struct HeroSet {
  zcore::Value data;
  std::vector<std::string> order;
};
// The set for this store (null: none) and global record: the free set's copy (with the
// premium pass, `purchased_heroes` available at once) or the purchase set itself.
HeroSet choose_set(platform_services::IapStore* iap, const zcore::Value& global);
// A selected hero still to come (no template yet, on the pending list) goes back to the default
// hero, whose battle would otherwise play without a hero. Without the premium pass, so does a
// selected store hero that the store does not report owned, once the store's state is known:
// before its first purchase sync nothing is owned yet. True when the slot changed (the caller
// saves it).
bool correct_selected(zcore::Value& slot, const zcore::Value& data,
                      platform_services::IapStore* iap);
// Whether the hero can be played: its template is registered. A hero still to come keeps its
// portrait, lock and price in the room, but no select button.
bool playable(const std::string& hero);

// The number of the slot's stage records, from 1 up to the first missing one.
int level_records(const zcore::Value& slot);
// Whether the store reports the product owned (a missing record counts as not owned).
bool owned(platform_services::IapStore* iap, const std::string& product);

enum class Availability { selected, locked, for_sale, available };
Availability availability(const std::string& hero, const zcore::Value& entry,
                          const zcore::Value& slot, platform_services::IapStore* iap);

// Level 1..10 and progress of stored experience, by the game's thresholds.
utils::HeroLevel get_hero_level(double xp);
// The least experience of a level (0 for level 1).
double least_xp_of_level(int level);

// The damage-icon image of a damage-icon kind ("default" for none).
std::string damage_icon_name(const std::optional<std::string>& kind);

// What the hero room shows of a hero.
struct HeroStats {
  int level = 1;
  double level_progress = 0;
  std::string taunt;
  double health = 0;
  std::string damage, armor, attack_rate;
  std::string damage_icon, damage_icon_name;
  HeroSkills skills;
  // Skill names by their room slot (1..5).
  std::map<int, std::string> skill_names;
  int remaining_points = 0;
  // The template's text key (its info key, else the name in upper case).
  std::string key;
};
// Nothing when the template is missing: a hero still to come warns once per visit of the map,
// another logs an error.
std::optional<HeroStats> get_hero_stats(const std::string& hero, const zcore::Value& data,
                                        const zcore::Value& slot);
// A new visit of the map: the heroes still to come are said again.
void forget_warnings();
// The hero's text key: the template's info key, else the name in upper case.
std::string hero_key(const std::string& hero);
// The skill's text key: its record's key, else the name in upper case.
std::string skill_key(const std::string& skill,
                      const std::optional<std::string>& key = std::nullopt);

// The names the hero room builds from a map data table and the loaded templates (the content
// checker lists them): the heroes of both sets, the pictures by icon index and skill icon, the
// texts of each hero with a template, and its select taunt.
struct RoomNames {
  std::vector<std::string> heroes, frames, texts, sounds;
};
RoomNames room_names(const zcore::Value& map_data);

}  // namespace hero_roster
