/*
 * Decides which heroes the map offers, and turns a saved slot and the hero templates into the
 * values shown in the hero room. The map data is read once and cached; choose_set picks one of its
 * two hero sets from the store's state, and correct_selected, availability and get_hero_stats then
 * work from that set and the slot. ScreenMap::update_hero_data runs the first two steps and fills
 * hero_data, so it has to come before hero_icon_idx can find a hero. Besides the cache, a set of
 * heroes already warned about is kept between calls.
 */
#include "all-phone/map/hero_roster.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "all-phone/map/screen_map.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/components/script.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/gui_utils.h"
#include "all/i18n.h"
#include "all/pending_content.h"
#include "all/storage.h"
#include "all/store.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zframe/asset_files.h"

namespace hero_roster {

using zcore::Value;

namespace {

// Empty means not read yet. A failed read stores an empty table instead, so map_data() does not go
// back to the file at every call.
std::optional<Value>& loaded() {
  static std::optional<Value> t;
  return t;
}

// Data tables count from 1. Entries that are not strings are skipped and anything but a table
// gives an empty list, so callers can pass a key that may be absent.
std::vector<std::string> names_of(const Value& list) {
  std::vector<std::string> out;
  if (!list.is_table()) return out;
  for (int i = 1; i <= list.length(); ++i)
    if (list[i].is_string()) out.push_back(list[i].as_string());
  return out;
}

// The unsigned char parameter matters: std::toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Drops the fraction when there is none: 12.0 becomes "12", while 12.5 stays "12.5".
std::string number_text(double v) {
  return v == static_cast<double>(static_cast<long long>(v))
             ? std::to_string(static_cast<long long>(v))
             : fmt::sprintf("%g", v);
}

// The registered template, or null (without the database's own miss report).
EntityPtr find_template(const std::string& name) {
  auto it = entity_db.entities.find(name);
  return it == entity_db.entities.end() ? nullptr : it->second;
}

}  // namespace

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("screen_map");
  return l;
}

// Leaves a table in the cache even when reading fails, because map_data() dereferences the cache
// straight after calling this.
void reload_map_data() {
  const std::string path = VH_PATH_GAME_TARGET + "/data/map_data.tbl";
  std::optional<Value> t;
  if (auto text = zframe::asset_files::read(path)) t = zcore::read_data_text(*text, path);
  if (!t || !t->is_table()) {
    logger().error("the map data %s could not be read; the hero room shows no heroes", path);
    t = Value::table();
  }
  // A reload assigns into the object already cached, so a reference from an earlier map_data()
  // call sees the new table.
  loaded() = *t;
}

const Value& map_data() {
  if (!loaded()) reload_map_data();
  return *loaded();
}

// A null store and a premium store both lead to the free set, but purchased_heroes is looked at
// only when there is a store.
HeroSet choose_set(platform_services::IapStore* iap, const Value& global) {
  const Value& md = map_data();
  HeroSet set;
  if (!iap || iap->is_premium()) {
    // The copy must be deep: the loop below writes into single hero entries, which would otherwise
    // still belong to the cached map data.
    set.data = md["hero_data_free"].is_table() ? zcore::deep_copy(md["hero_data_free"])
                                                : Value::table();
    set.order = names_of(md["hero_order_free"]);
    // Heroes bought before the pass stay available at once.
    if (iap && global.is_table()) {
      // A stage of 0 cannot exceed level_records(), so availability() no longer reports such a
      // hero as locked. Bought names without an entry in the free set are skipped.
      const Value& bought = global["purchased_heroes"];
      for (const std::string& id : names_of(bought))
        if (set.data[id.c_str()].is_table()) set.data[id.c_str()].set("available_at_stage", 0);
    }
  } else {
    // Handed out without a copy, as nothing is adjusted in this branch; writing to the result
    // would change the cached map data.
    set.data = md["hero_data_iap"].is_table() ? md["hero_data_iap"] : Value::table();
    set.order = names_of(md["hero_order_iap"]);
  }
  return set;
}

bool owned(platform_services::IapStore* iap, const std::string& product) {
  if (!iap) return false;
  const Value p = iap->get_product(product);
  return p.is_table() && p["owned"].truthy();
}

namespace {

std::string default_hero() {
  std::string fallback = game_module().default_hero();
  return fallback.empty() ? "hero_alric" : fallback;
}

}  // namespace

bool playable(const std::string& hero) {
  return find_template(hero) != nullptr;
}

// The pending check comes first because it must also work without a store or with the premium
// pass, where the ownership check returns early. A slot with no selected hero is left alone.
bool correct_selected(Value& slot, const Value& data, platform_services::IapStore* iap) {
  if (!slot.is_table()) return false;
  // Refers to the slot's own table, so the set calls below change the slot.
  const Value& heroes = slot["heroes"];
  if (!heroes.is_table() || !heroes["selected"].is_string()) return false;
  const std::string selected = heroes["selected"].as_string();
  // Both conditions are needed: a hero that has no template but is not on the pending list is not
  // replaced here and goes on to the ownership check.
  if (!playable(selected) && pending_content::has("template", selected)) {
    const std::string fallback = default_hero();
    logger().info("selected hero %s is not in the game yet: back to %s", selected, fallback);
    heroes.set("selected", fallback);
    return true;
  }
  // Before its first purchase sync the store knows no ownership: resetting then would drop a
  // bought hero at every quick start.
  if (!iap || iap->is_premium() || !iap->is_premium_valid()) return false;
  const Value& entry = data[selected.c_str()];
  // A hero outside the table or without the iap mark is not treated as a store hero, so its
  // selection stays whatever the store reports.
  if (!entry.is_table() || !entry["iap"].truthy() || owned(iap, selected)) return false;
  const std::string fallback = default_hero();
  logger().info("selected hero %s is not owned: back to %s", selected, fallback);
  heroes.set("selected", fallback);
  return true;
}

int level_records(const Value& slot) {
  if (!slot.is_table() || !slot["levels"].is_table()) return 0;
  // Stage records 1, 2 and 4 give 2, since the gap at 3 ends the count.
  int n = 0;
  while (!slot["levels"][n + 1].is_nil()) ++n;
  return n;
}

// The order of the tests sets the priority: a selected hero is reported as selected even if it
// would be locked or unowned, and a locked store hero is not for sale until its stage is reached.
Availability availability(const std::string& hero, const Value& entry, const Value& slot,
                          platform_services::IapStore* iap) {
  if (slot.is_table() && slot["heroes"].is_table() && slot["heroes"]["selected"].is_string() &&
      slot["heroes"]["selected"].as_string() == hero)
    return Availability::selected;
  // With available_at_stage 5, four stage records leave the hero locked and five open it. An entry
  // without that number has no stage condition.
  if (entry.is_table() && entry["available_at_stage"].is_number() &&
      entry["available_at_stage"].as_number() > level_records(slot))
    return Availability::locked;
  if (entry.is_table() && entry["iap"].truthy() && !owned(iap, hero)) return Availability::for_sale;
  return Availability::available;
}

utils::HeroLevel get_hero_level(double xp) {
  return utils::get_hero_level(xp, game_module().numbers().hero_xp_thresholds);
}

double least_xp_of_level(int level) {
  const auto& t = game_module().numbers().hero_xp_thresholds;
  // Level 1 has no threshold, and an empty list would make the index below wrap around.
  if (level <= 1 || t.empty()) return 0;
  // The first threshold belongs to level 2, so level 3 reads index 1. Levels past the end take the
  // last threshold: with nine of them, levels 10 and 12 both read index 8.
  return t[std::min(static_cast<size_t>(level - 1), t.size()) - 1];
}

// An unknown kind gets the same picture as "default", so the result is a usable name for any
// input.
std::string damage_icon_name(const std::optional<std::string>& kind) {
  const std::string k = kind.value_or("default");
  if (k == "arrow") return "heroroom_attackIcons_0003";
  if (k == "magic") return "heroroom_attackIcons_0002";
  if (k == "fireball") return "heroroom_attackIcons_0004";
  return "heroroom_attackIcons_0001";
}

std::string hero_key(const std::string& hero) {
  EntityPtr tpl = find_template(hero);
  if (tpl && tpl->info && tpl->info->i18n_key) return *tpl->info->i18n_key;
  return upper(hero);
}

// An empty key counts as missing; otherwise the text names would have nothing between their
// underscores.
std::string skill_key(const std::string& skill, const std::optional<std::string>& key) {
  return key && !key->empty() ? *key : upper(skill);
}

namespace {

// The heroes still to come already said during this visit of the map.
std::set<std::string>& warned_heroes() {
  static std::set<std::string> warned;
  return warned;
}

}  // namespace

void forget_warnings() {
  warned_heroes().clear();
}

// Puts the slot's level and skills on a fresh entity, lets the hero's own functions work on it,
// and reads the results back. Those functions see only what was written before them, so the order
// of the steps below matters.
std::optional<HeroStats> get_hero_stats(const std::string& hero, const Value& data,
                                        const Value& slot) {
  // Asked before create_entity so that a pending hero gets its single warning rather than an
  // error.
  if (!find_template(hero)) {
    if (pending_content::has("template", hero)) {
      if (warned_heroes().insert(hero).second)
        logger().warning("hero %s is not in the game yet: the hero room shows no stats for it",
                         hero);
    } else {
      logger().error("hero %s not found in templates", hero);
    }
    return std::nullopt;
  }
  EntityPtr e = entity_db.create_entity(hero);
  if (!e || !e->hero) {
    logger().error("hero %s not found in templates", hero);
    return std::nullopt;
  }
  const Value& entry = data[hero.c_str()];
  // Stays nil for a hero the slot has no record of; experience then counts as 0 and no skill as
  // learned.
  Value status;
  if (slot.is_table() && slot["heroes"].is_table() && slot["heroes"]["status"].is_table())
    status = slot["heroes"]["status"][hero.c_str()];

  HeroStats s;
  const utils::HeroLevel lp = get_hero_level(status["xp"].number_or(0));
  // The starting level is a floor: a hero with starting_level 4 whose experience reaches only
  // level 2 is shown at level 4.
  s.level = std::max(lp.level, entry["starting_level"].int_or(1));
  s.level_progress = lp.progress;

  int used = 0;
  if (status["skills"].is_table()) {
    for (const Value& k : status["skills"].as_table()->keys()) {
      if (!k.is_string()) continue;
      const std::string name = k.as_string();
      auto it = e->hero->skills.find(name);
      // A saved skill that the template no longer has is skipped, so it uses up no points.
      if (it == e->hero->skills.end()) {
        logger().error("skill %s from slot missing in hero %s template.", name, hero);
        continue;
      }
      // Saved levels are forced into 0 to 3, the range for which room_names lists descriptions.
      const int learned = std::clamp(status["skills"][k].int_or(0), 0, 3);
      it->second.level = learned;
      s.skill_names[it->second.hr_order] = name;
      // Each learned level has its own price: with costs {1, 2, 3} a skill at level 2 uses 1 + 2 =
      // 3 points. Levels beyond the cost list add nothing.
      const std::vector<int> costs = it->second.hr_cost.value_or(std::vector<int>{});
      for (int l = 1; l <= learned && l <= static_cast<int>(costs.size()); ++l)
        used += costs[static_cast<size_t>(l - 1)];
    }
  }
  // Every skill of the template has its room slot, learned or not.
  for (const auto& [name, skill] : e->hero->skills)
    if (!s.skill_names.count(skill.hr_order)) s.skill_names[skill.hr_order] = name;

  // Must follow the skill loop and precede the two calls below, which work on this entity.
  e->hero->level = s.level;
  Stats st;
  if (e->hero->fn_level_up) {
    Store none;
    e->hero->fn_level_up(e.get(), &none, true);
  }
  // Read after the level-up so that its changes count. Without an info function the stats stay at
  // their defaults, and health and damage show as 0.
  if (e->info && e->info->fn) st = e->info->fn(e.get());

  s.key = e->info && e->info->i18n_key ? *e->info->i18n_key : upper(hero);
  s.health = st.hp_max.value_or(0);
  s.damage = number_text(st.damage_min.value_or(0)) + " - " + number_text(st.damage_max.value_or(0));
  s.armor = i18n::_(gui_utils::armor_value_desc(st.armor, false));
  s.attack_rate = i18n::_(s.key + "_ATTACKRATE");
  s.damage_icon = e->info && e->info->damage_icon ? *e->info->damage_icon : "default";
  s.damage_icon_name = damage_icon_name(s.damage_icon);
  if (e->sound_events && !e->sound_events->change_rally_point.empty())
    s.taunt = e->sound_events->change_rally_point.front() + "Select";
  // Copied after the loop above, so the skills carry their learned levels.
  s.skills = e->hero->skills;
  const std::vector<int> points = game_module().skill_points_for_hero_level();
  // The list holds the total points for each level, starting at level 1. With {1, 2, 4}, level 2
  // owns 2 points and any level from 3 up owns 4; 3 used points then leave 1. The index needs a
  // level of at least 1.
  const int owned_points =
      points.empty() ? 0 : points[std::min(static_cast<size_t>(s.level), points.size()) - 1];
  s.remaining_points = owned_points - used;
  return s;
}

}  // namespace hero_roster

// Repeats the name patterns used elsewhere for the hero room, such as the portrait frames and the
// _ATTACKRATE text of get_hero_stats. A pattern changed there has to change here too, or the lists
// no longer match what is displayed.
hero_roster::RoomNames hero_roster::room_names(const zcore::Value& md) {
  RoomNames n;
  // Sets, because the two hero tables and the two orders can name the same hero or icon; each is
  // then listed once, in sorted order.
  std::set<std::string> heroes;
  std::set<int> icons;
  for (const char* set : {"hero_data_iap", "hero_data_free"}) {
    if (!md[set].is_table()) continue;
    md[set].as_table()->for_each([&](const Value& k, const Value& e) {
      if (!k.is_string()) return;
      heroes.insert(k.as_string());
      // An icon_idx of 7 later yields three frames ending in 0007.
      if (e["icon_idx"].is_number()) icons.insert(e["icon_idx"].int_or(0));
    });
  }
  for (const char* order : {"hero_order_iap", "hero_order_free"})
    for (const std::string& h : names_of(md[order])) heroes.insert(h);
  n.heroes.assign(heroes.begin(), heroes.end());
  for (int i : icons)
    for (const char* f : {"heroroom_portraits_%04i", "heroroom_bigPortraits_%04i",
                          "mapButtons_portrait_hero_%04i"})
      n.frames.push_back(fmt::sprintf(f, i));
  for (int l = 1; l <= 10; ++l) n.frames.push_back(fmt::sprintf("heroroom_heroBadge_numbers_%04i", l));
  for (const char* k : {"default", "arrow", "magic", "fireball"})
    n.frames.push_back(damage_icon_name(std::string(k)));
  n.frames.push_back("upgrade_fx_particle");
  n.texts.push_back("MAP_HERO_ROOM_UNLOCK");
  for (double a : {0.0, 0.3, 0.6, 0.9, 0.95, 1.0})
    n.texts.push_back(gui_utils::armor_value_desc(a, false));
  n.sounds = {"GUIQuickMenuOpen", "GUIBuyUpgrade"};
  for (const std::string& h : n.heroes) {
    EntityPtr tpl = find_template(h);
    // A hero without a template stays in the hero list and keeps its portraits, but adds no texts,
    // skill icons or taunt.
    if (!tpl || !tpl->hero) continue;
    const std::string key = tpl->info && tpl->info->i18n_key ? *tpl->info->i18n_key : upper(h);
    n.texts.push_back(key + "_ATTACKRATE");
    for (const auto& [name, skill] : tpl->hero->skills) {
      if (skill.hr_icon) n.frames.push_back(fmt::sprintf("heroroom_upgradeIcons_%04i", *skill.hr_icon));
      const std::string sk = skill_key(name, skill.key);
      n.texts.push_back(key + "_" + sk + "_TITLE");
      for (int l = 1; l <= 3; ++l)
        n.texts.push_back(fmt::sprintf("%s_%s_DESCRIPTION_%i", key, sk, l));
    }
    if (tpl->sound_events && !tpl->sound_events->change_rally_point.empty())
      n.sounds.push_back(tpl->sound_events->change_rally_point.front() + "Select");
  }
  return n;
}

// --- the map's side ---------------------------------------------------------------------------

void ScreenMap::update_hero_data() {
  platform_services::IapStore* iap = platform_services::running_iap();
  // The set comes first because correct_selected looks up the selected hero in it.
  hero_roster::HeroSet set = hero_roster::choose_set(iap, storage.load_global());
  hero_data = set.data;
  hero_order = std::move(set.order);
  zcore::Value slot = storage.load_slot();
  // The slot is written back only when the selection was changed.
  if (hero_roster::correct_selected(slot, hero_data, iap)) storage.save_slot(slot);
}

int ScreenMap::hero_icon_idx(const std::string& hero) const {
  const zcore::Value& entry = hero_data[hero.c_str()];
  // Falls back to index 0 with an error in the log, so callers still get a number to build a
  // picture name from.
  if (!entry.is_table() || !entry["icon_idx"].is_number()) {
    hero_roster::logger().error("hero %s is not in the hero table", hero);
    return 0;
  }
  return entry["icon_idx"].int_or(0);
}
