// Every hero template the game registers, held to what the hero room, the HUD and the save slot
// read from it: the level table and the skills with their hero-room fields, the portraits, the
// first animation, the selection taunt, the slot's skill keys, and for the heroes that stages
// grant a fixed level 10 without levels or skills. A hero whose level-up is built is also
// levelled as the hero room does it, without a battle.
//
// Each hero's numbers are in the table below; a hero's template issue adds its name to kBuilt.
#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/pending_content.h"
#include "all/store.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/value.h"
#include "tests/all/game_module_test_support.h"
#include "vh2/game_module.h"
#include "vh2/slot_template.h"

namespace {

using zcore::Value;

// The heroes this build has.
const std::vector<std::string> kBuilt = {
    "hero_alric", "hero_mirage", "hero_dwarf", "hero_steam_frigate", "hero_vampiress",
    "hero_beastmaster", "hero_alien", "hero_monk", "hero_van_helsing",
    "hero_giant", "hero_priest", "hero_wizard", "hero_pirate",
    "hero_voodoo_witch",
    "hero_dragon",
    "hero_minotaur", "hero_monkey_god",
    "hero_dracolich", "hero_crab",
};

// One hero: its HUD button and info-bar portrait numbers, the first of its five skill icons (0:
// a stage hero, no skills), and the animation its update plays once at the start ("": none).
struct Convention {
  int hud_portrait;
  int info_portrait;
  int first_icon;
  const char* first_animation;
};

const std::map<std::string, Convention>& conventions() {
  static const std::map<std::string, Convention> c = {
      {"hero_alric", {1, 1, 1, "levelup"}},         {"hero_mirage", {2, 2, 11, "levelup"}},
      {"hero_beastmaster", {3, 3, 21, "levelup"}},  {"hero_pirate", {4, 4, 6, "levelup"}},
      {"hero_priest", {5, 5, 16, "respawn"}},       {"hero_wizard", {6, 6, 31, "respawn"}},
      {"hero_alien", {7, 7, 36, "levelup"}},        {"hero_giant", {8, 8, 26, "levelup"}},
      {"hero_dragon", {9, 9, 41, "respawn"}},       {"hero_dwarf", {10, 13, 0, "levelup"}},
      {"hero_steam_frigate", {11, 14, 0, ""}},      {"hero_crab", {12, 15, 46, "levelup"}},
      {"hero_monk", {13, 16, 51, "respawn"}},       {"hero_van_helsing", {14, 17, 56, "levelup"}},
      {"hero_dracolich", {16, 19, 61, "respawn"}},  {"hero_vampiress", {17, 20, 0, "respawn"}},
      {"hero_minotaur", {18, 22, 66, "levelup"}},   {"hero_voodoo_witch", {19, 23, 71, "levelup"}},
      {"hero_monkey_god", {20, 24, 76, "levelup"}},
  };
  return c;
}

// The generated animation table of this build.
std::set<std::string> animation_names() {
  std::set<std::string> out;
  const std::string path = std::string(VH_BINARY_DIR) + "/assets/vh2/data/game_animations.tbl";
  std::optional<Value> t = zcore::read_data_file(path);
  const Value& table = t ? t->get("animations") : Value();
  if (table.is_table()) {
    table.as_table()->for_each([&](const Value& k, const Value&) {
      if (k.is_string()) out.insert(k.as_string());
    });
  }
  return out;
}

class HeroConventions : public ::testing::Test {
 protected:
  void SetUp() override { entity_db.load(); }

  // Every hero template but the two bases.
  std::vector<EntityPtr> heroes() const {
    std::vector<EntityPtr> out;
    for (const auto& [name, t] : entity_db.entities) {
      if (t && t->hero && name != "hero" && name != "stage_hero") out.push_back(t);
    }
    return out;
  }

  game_module_test::InstalledGame installed{vh2_game()};
};

TEST_F(HeroConventions, EveryBuiltHeroIsRegisteredAndEveryRegisteredOneHasItsNumbers) {
  for (const std::string& name : kBuilt) {
    EXPECT_TRUE(entity_db.entities.count(name)) << name << " is not registered";
  }
  for (const EntityPtr& h : heroes()) {
    EXPECT_TRUE(conventions().count(h->template_name)) << h->template_name << " has no numbers";
  }
}

// Every hero of both sets of the hero room has a template, or is named still to come on the
// pending list (which the last hero issue empties of heroes).
TEST_F(HeroConventions, EveryHeroOfTheRoomHasATemplate) {
  std::optional<Value> md =
      zcore::read_data_file(std::string(VH_SOURCE_DIR) + "/vh2-phone/data/map_data.tbl");
  ASSERT_TRUE(md);
  int heroes_seen = 0;
  for (const char* set : {"hero_data_iap", "hero_data_free"}) {
    const Value& data = md->get(set);
    ASSERT_TRUE(data.is_table()) << set;
    data.as_table()->for_each([&](const Value& k, const Value&) {
      if (!k.is_string()) return;
      ++heroes_seen;
      const std::string hero = k.as_string();
      EXPECT_TRUE(entity_db.entities.count(hero) || pending_content::has("template", hero))
          << hero << " of " << set << " has no template";
    });
  }
  EXPECT_EQ(heroes_seen, 32);
}

TEST_F(HeroConventions, PortraitsSoundsAndTheFirstAnimation) {
  const std::set<std::string> anims = animation_names();
  ASSERT_FALSE(anims.empty()) << "no animation table in this build's assets";
  for (const EntityPtr& h : heroes()) {
    const std::string& name = h->template_name;
    auto c = conventions().find(name);
    if (c == conventions().end()) continue;
    SCOPED_TRACE(name);
    ASSERT_TRUE(h->info && h->render && !h->render->sprites.empty() && h->sound_events);
    EXPECT_EQ(h->info->hero_portrait, fmt::sprintf("hero_portraits_%04i", c->second.hud_portrait));
    EXPECT_EQ(h->info->portrait, fmt::sprintf("portraits_hero_%04i", c->second.info_portrait));
    const std::string first = c->second.first_animation;
    if (!first.empty()) {
      const std::string anim = h->render->sprites.front().prefix.value_or("") + "_" + first;
      EXPECT_TRUE(anims.count(anim)) << anim << " is not in the animation table";
    }
    // The hero and its script table share the name.
    EXPECT_EQ(std::string(h->main_script->insert.name()), "scripts." + name + ".insert");
    EXPECT_EQ(std::string(h->main_script->update.name()), "scripts." + name + ".update");
    ASSERT_FALSE(h->sound_events->change_rally_point.empty());
    if (h->hero->stage_hero) continue;
    // The hero room plays the rally taunt with "Select" appended.
    auto select = h->sound_events->more.find("hero_room_select");
    ASSERT_NE(select, h->sound_events->more.end());
    EXPECT_EQ(select->second, SoundIds{h->sound_events->change_rally_point.front() + "Select"});
  }
}

TEST_F(HeroConventions, SelectableHeroesHaveTenLevelsAndFiveSkillsOfThreeLevels) {
  std::optional<Value> slot = slot_template::load();
  ASSERT_TRUE(slot);
  for (const EntityPtr& h : heroes()) {
    const std::string& name = h->template_name;
    auto c = conventions().find(name);
    if (c == conventions().end() || h->hero->stage_hero) continue;
    SCOPED_TRACE(name);
    const Hero& hero = *h->hero;
    EXPECT_EQ(std::string(hero.fn_level_up.name()), "scripts." + name + ".level_up");
    for (const char* key : {"hp_max", "regen_health", "armor"}) {
      EXPECT_TRUE(hero.level_stats.count(key)) << "no level values of " << key;
    }
    for (const auto& [key, values] : hero.level_stats) {
      EXPECT_EQ(values.size(), 10u) << "level values of " << key;
    }

    std::set<int> orders, icons, want_icons;
    for (int i = 0; i < 5; ++i) want_icons.insert(c->second.first_icon + i);
    std::set<std::string> keys;
    for (const auto& [key, s] : hero.skills) {
      keys.insert(key);
      orders.insert(s.hr_order);
      if (s.hr_icon) icons.insert(*s.hr_icon);
      EXPECT_EQ(s.hr_cost.value_or(std::vector<int>{}).size(), 3u) << "prices of " << key;
      EXPECT_FALSE(s.per_level.empty()) << key << " has no values";
      for (const auto& [value, per_level] : s.per_level) {
        EXPECT_EQ(per_level.size(), 3u) << key << " values of " << value;
      }
    }
    EXPECT_EQ(hero.skills.size(), 5u);
    EXPECT_EQ(orders, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(icons, want_icons);

    // The slot's skill keys are the template's.
    std::set<std::string> slot_keys;
    const Value& skills = slot->at({"heroes", "status", name, "skills"});
    ASSERT_TRUE(skills.is_table()) << "the slot template has no skills of " << name;
    skills.as_table()->for_each([&](const Value& k, const Value&) {
      if (k.is_string()) slot_keys.insert(k.as_string());
    });
    EXPECT_EQ(keys, slot_keys);
  }
}

TEST_F(HeroConventions, StageHeroesStayAtLevelTenWithoutLevelsOrSkills) {
  int seen = 0;
  for (const EntityPtr& h : heroes()) {
    if (!h->hero->stage_hero) continue;
    ++seen;
    SCOPED_TRACE(h->template_name);
    EXPECT_EQ(h->hero->level, 10);
    EXPECT_TRUE(h->hero->level_stats.empty());
    EXPECT_TRUE(h->hero->skills.empty());
    EXPECT_FALSE(h->hero->fn_level_up || h->hero->fn_level_up.unbuilt());
    EXPECT_EQ(conventions().at(h->template_name).first_icon, 0) << "a stage hero in the hero room";
  }
  EXPECT_EQ(seen, 3);
}

// The hero room levels a fresh hero with no battle: the level-up fills the hit points and
// touches nothing of the battle it is handed.
TEST_F(HeroConventions, ABuiltLevelUpWorksWithoutABattle) {
  for (const EntityPtr& t : heroes()) {
    if (!t->hero->fn_level_up) continue;  // its script comes with the hero's behaviour
    SCOPED_TRACE(t->template_name);
    EntityPtr h = entity_db.create_entity(t->template_name);
    ASSERT_TRUE(h);
    for (auto& [key, s] : h->hero->skills) s.level = 3;
    Store none;
    h->hero->fn_level_up(h.get(), &none, true);
    ASSERT_TRUE(h->health->hp);
    EXPECT_EQ(*h->health->hp, h->health->hp_max.value());
    EXPECT_TRUE(none.entities.empty());
    EXPECT_TRUE(none.pending_inserts.empty());
    EXPECT_EQ(none.tick, 0);
  }
}

}  // namespace
