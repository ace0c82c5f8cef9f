// The challenge rule grid on the map's screen: both modes from the real templates (arrows,
// rewards strip, what a picker shows), the any-hero portrait from the map's hero table, the
// powers packing, loading and reading every value the battle gives a meaning, the default code
// round trip through `encode`, the arrows' ends and a value no picker holds.
#include "all-phone/map/challenge_rules.h"

#include <gtest/gtest.h>

#include "all-phone/phone_widgets.h"
#include "tests/all-phone/map/screen_map_fixture.h"
#include "tests/all/log_capture.h"

namespace {

using gg::GGSpinner;
using zcore::Value;
namespace zui = zframe::zui;

class ChallengeRules : public map_fixture::MapScreen {
 protected:
  std::shared_ptr<zui::ZView> grid(bool edit) {
    if (!map) open();
    auto g = challenge_rules::build(edit, 568, 320);
    EXPECT_TRUE(g);
    return g;
  }
  static GGSpinner* picker(const std::shared_ptr<zui::ZView>& g, const std::string& id) {
    auto* s = dynamic_cast<GGSpinner*>(g->ci(id));
    EXPECT_TRUE(s) << id;
    return s;
  }
  static std::string label(zui::ZView* s, const char* id) {
    auto* l = dynamic_cast<zui::ZLabel*>(s->ci(id));
    return l ? l->text : std::string("<no ") + id + ">";
  }
  static std::string picture(zui::ZView* s) {
    zui::ZView* image = s->ci("value_image");
    if (!image) return "<no image>";
    return image->hidden ? "<hidden>" : image->image_name.value_or("<none>");
  }
  static AcidData default_rules() { return Challenges::get_default_data(false); }
};

TEST_F(ChallengeRules, EditModeHasArrowsAndNoRewardsDisplayModeTheReverse) {
  for (bool edit : {true, false}) {
    SCOPED_TRACE(edit ? "edit" : "display");
    auto g = grid(edit);
    ASSERT_TRUE(g);
    const auto pickers = challenge_rules::pickers(g.get());
    ASSERT_EQ(pickers.size(), 13u) << "the stage and twelve rules";
    for (GGSpinner* s : pickers) {
      SCOPED_TRACE(s->id);
      EXPECT_EQ(s->edit, edit);
      for (const char* arrow : {"button_prev", "button_next"}) {
        zui::ZView* b = s->ci(arrow);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->hidden, !edit);
        EXPECT_EQ(bool(b->on_click), edit);
      }
    }
    EXPECT_EQ(g->ci("rewards_panel") != nullptr, !edit);
    for (const char* group : {"rules_panel", "towers_panel"}) EXPECT_TRUE(g->ci(group)) << group;
    for (const char* reward : {"reward_gems", "reward_coins", "reward_hearts", "reward_freeze",
                               "reward_dynamite"}) {
      EXPECT_EQ(g->ci(reward) != nullptr, !edit) << reward;
      EXPECT_EQ(g->ci(std::string(reward) + "_value") != nullptr, !edit) << reward;
    }
    // Edit mode: one column, a picker every 71 units below the stage.
    if (edit) {
      EXPECT_EQ(picker(g, "spinner_game_mode")->pos.y, 71);
      EXPECT_EQ(picker(g, "spinner_tower_count")->pos.y, 12 * 71);
    }
  }
}

TEST_F(ChallengeRules, PickersShowTheirValuesInBothModes) {
  struct Case {
    const char* id;
    int value;
    const char* text;
    const char* image;  // nullptr: the picker has no picture of its value
  };
  const Case cases[] = {
      {"spinner_max_upgrade_level", 15, "-", nullptr},
      {"spinner_max_upgrade_level", 0, "0", nullptr},
      {"spinner_game_mode", 2, "Heroic challenge", "challenge_rules_mode_0002"},
      {"spinner_difficulty", 3, "Veteran", "challenge_rules_diff_0003"},
      {"spinner_hero1", 0, "No hero", "challenge_rules_hero_none_0001"},
      {"spinner_hero1", 4, "Voodoo Witch", "challenge_rules_hero_portrait_0015"},
      {"spinner_hero1", 16, "Dracolich", "challenge_rules_hero_portrait_0013"},
      {"spinner_tower_2", 8, "Templar Keep", "challenge_rules_tower_0208"},
      {"spinner_tower_4", 0, "Locked", "challenge_rules_tower_0400"},
      {"spinner_tower_count", 255, "-", nullptr},
  };
  for (bool edit : {true, false}) {
    auto g = grid(edit);
    ASSERT_TRUE(g);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(edit ? "edit " : "display ") + c.id + " " +
                   std::to_string(c.value));
      GGSpinner* s = picker(g, c.id);
      ASSERT_TRUE(s);
      s->set_value(Value(c.value));
      EXPECT_EQ(label(s, "value_label"), c.text);
      if (c.image) {
        EXPECT_EQ(picture(s), c.image);
      }
      // The count box shows the value large inside it in edit mode.
      if (edit && s->ci("value_label_2")) {
        EXPECT_EQ(label(s, "value_label_2"), c.text);
      }
    }
    // Names in edit mode; the count boxes' captions in display mode.
    if (edit) {
      EXPECT_EQ(label(picker(g, "spinner_difficulty"), "name_label"), "Difficulty");
      EXPECT_EQ(label(picker(g, "spinner_hero1"), "name_label"), "Hero");
    } else {
      EXPECT_EQ(label(picker(g, "spinner_tower_count"), "caption"), "Towers");
      EXPECT_EQ(label(picker(g, "spinner_max_upgrade_level"), "caption"), "Upgrades");
    }
  }
}

// The numbered rules each show a picture of their own, and their value stands on a strip at the
// picture's foot, not across its symbol ("Both" and "All" were written over plain stars).
TEST_F(ChallengeRules, EachNumberedRuleHasItsOwnPictureUnderItsValue) {
  const std::pair<const char*, const char*> rules[] = {
      {"spinner_max_upgrade_level", "challenge_rules_rule_0001"},
      {"spinner_tower_count", "challenge_rules_rule_0002"},
      {"spinner_hero1_level", "challenge_rules_rule_0003"},
      {"spinner_powers", "challenge_rules_rule_0004"},
      {"spinner_items", "challenge_rules_rule_0005"},
  };
  for (bool edit : {true, false}) {
    auto g = grid(edit);
    ASSERT_TRUE(g);
    for (const auto& [id, frame] : rules) {
      SCOPED_TRACE(std::string(edit ? "edit " : "display ") + id);
      GGSpinner* s = picker(g, id);
      ASSERT_TRUE(s);
      zui::ZView* image = s->ci("rule_image");
      ASSERT_TRUE(image);
      EXPECT_EQ(image->image_name.value_or("<none>"), frame);
      zui::ZView* value = s->ci(edit ? "value_label_2" : "value_label");
      ASSERT_TRUE(value);
      const double centre = image->pos.y - image->anchor.y * image->scale.y +
                            image->size.y * image->scale.y / 2;
      EXPECT_GE(value->pos.y, centre + image->size.y * image->scale.y / 4)
          << "the value covers the picture's symbol";
    }
  }
}

TEST_F(ChallengeRules, TheAnyHeroEntryShowsTheSelectedHerosPortrait) {
  // Portrait numbers are the heroes' icon indices in the map's hero table.
  struct Case {
    const char* slot_heroes;
    const char* hero;  // whose icon the portrait must carry
  };
  const Case cases[] = {
      {"{selected = 'hero_giant', status = {}}", "hero_giant"},
      {"{status = {}}", "hero_alric"},
      {"{selected = '', status = {}}", "hero_alric"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot_heroes);
    write_slot(std::string("{heroes = ") + c.slot_heroes + "}");
    open();
    const int icon = challenge_rules::any_hero_icon(*map, slot());
    EXPECT_EQ(icon, map->hero_icon_idx(c.hero));
    auto g = grid(false);
    ASSERT_TRUE(g);
    challenge_rules::set_any_hero_image(g.get(), icon);
    GGSpinner* hero = picker(g, "spinner_hero1");
    hero->set_value(Value(Challenges::any_hero));
    EXPECT_EQ(picture(hero), fmt::sprintf("challenge_rules_hero_portrait_%04i", icon));
    EXPECT_EQ(label(hero, "value_label"), "Your hero");
  }
  EXPECT_EQ(map->hero_icon_idx("hero_voodoo_witch"), 15) << "the witch's portrait is 0015";
}

TEST_F(ChallengeRules, PowersPackTheFirstTwoDigitsAndReadBackWithTheThirdFree) {
  EXPECT_EQ(challenge_rules::powers_value(15, 0), 3840);
  EXPECT_EQ(challenge_rules::powers_value(0, 15), 240);
  EXPECT_EQ(challenge_rules::powers_value(0, 0), 0);
  EXPECT_EQ(challenge_rules::powers_value(3, 1), 4080) << "any free digit shows as 15";
  auto g = grid(true);
  ASSERT_TRUE(g);
  challenge_rules::set_level_entries(g.get(), {2, 3, 7});
  AcidData rules = default_rules();
  rules.level_idx = 3;
  rules.pow1 = 15;
  rules.pow2 = 0;
  challenge_rules::load(g.get(), rules);
  EXPECT_EQ(picker(g, "spinner_powers")->get_value(), Value(3840));
  const AcidData back = challenge_rules::read(g.get());
  EXPECT_EQ(back.pow1, 15);
  EXPECT_EQ(back.pow2, 0);
  EXPECT_EQ(back.pow3, 15);
}

TEST_F(ChallengeRules, EveryValueWithAMeaningLoadsAndReadsBack) {
  // Each rule value the battle gives a meaning, and what the grid reads back for it (the same
  // value, or the picker's value of the same meaning).
  struct Case {
    const char* field;
    int value, read;
  };
  std::vector<Case> cases;
  for (int v : {15, 0, 1, 2, 3, 4, 5}) cases.push_back({"upgrade_level", v, v});
  for (int v : {0, 255}) cases.push_back({"hero1", v, v});
  for (int v = 1; v <= 16; ++v) cases.push_back({"hero1", v, v});
  for (int v = 1; v <= 10; ++v) cases.push_back({"hero1_level", v, v});
  cases.push_back({"hero1_level", 15, 15});
  cases.push_back({"hero1_level", 12, 15});
  for (int v : {0, 1, 2, 3, 4, 5, 6, 10, 15}) cases.push_back({"items", v, v});
  cases.push_back({"items", 8, 15});
  for (const char* line : {"tower_1_level", "tower_2_level", "tower_3_level", "tower_4_level"}) {
    for (int v : {0, 1, 2, 3, 7, 8, 15}) cases.push_back({line, v, v});
    for (int v : {4, 5, 6}) cases.push_back({line, v, 3});
  }
  for (int v : {255, 0, 1, 12, 30}) cases.push_back({"tower_count", v, v});
  cases.push_back({"tower_count", 40, 40});
  for (int v : {1, 2, 3}) {
    cases.push_back({"game_mode", v, v});
    cases.push_back({"difficulty", v, v});
  }
  LogCapture errors(gg::logger(), zcore::log::ERROR_LEVEL);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
    auto g = grid(true);
    ASSERT_TRUE(g);
    challenge_rules::set_level_entries(g.get(), {2, 7});
    AcidData rules = default_rules();
    rules.level_idx = 7;
    *rules.field(c.field) = c.value;
    challenge_rules::load(g.get(), rules);
    const AcidData back = challenge_rules::read(g.get());
    EXPECT_EQ(*back.field(c.field), c.read);
    EXPECT_EQ(back.level_idx, 7);
  }
  EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
}

TEST_F(ChallengeRules, TheDefaultCodeReadsBackToTheSameCode) {
  auto g = grid(true);
  ASSERT_TRUE(g);
  challenge_rules::set_level_entries(g.get(), {2, 3, 7});
  AcidData rules = default_rules();
  rules.level_idx = 2;
  challenge_rules::load(g.get(), rules);
  AcidData back = challenge_rules::read(g.get());
  for (std::string_view name : {"level_idx", "game_mode", "difficulty", "upgrade_level", "hero1",
                                "hero1_level", "items", "tower_1_level", "tower_2_level",
                                "tower_3_level", "tower_4_level", "tower_count", "pow1", "pow2"})
    EXPECT_EQ(*back.field(name), *rules.field(name)) << name;
  Challenges ch;
  ch.init();
  // `encode` completes what the grid has no picker for: no second hero, no fifth tower line; the
  // third power is free in every code built here.
  rules.pow3 = challenge_rules::THIRD_POWER_DIGIT;
  rules.hero2 = rules.hero2_level = rules.tower_5_level = 0;
  const std::string code = ch.encode(back, true);
  EXPECT_EQ(code, ch.encode(rules, true));
  ASSERT_TRUE(ch.validate(code));
  // A code the editor made reads back to itself.
  auto again = grid(true);
  ASSERT_TRUE(again);
  challenge_rules::set_level_entries(again.get(), {2, 3, 7});
  auto decoded = ch.decode_acid(code);
  ASSERT_TRUE(decoded);
  challenge_rules::load(again.get(), *decoded);
  EXPECT_EQ(ch.encode(challenge_rules::read(again.get()), true), code);
}

TEST_F(ChallengeRules, ArrowsStopAtTheEndsAndAValueNoPickerHoldsIsLogged) {
  auto g = grid(true);
  ASSERT_TRUE(g);
  GGSpinner* mode = picker(g, "spinner_game_mode");
  mode->set_value(Value(3));
  mode->ci("button_next")->on_click(1, 0, 0, false, false);
  EXPECT_EQ(mode->get_value(), Value(3)) << "no wrap-around at the last entry";
  for (int i = 0; i < 4; ++i) mode->ci("button_prev")->on_click(1, 0, 0, false, false);
  EXPECT_EQ(mode->get_value(), Value(1));
  EXPECT_EQ(sounds("GUIQuickMenuOpen"), 5);

  LogCapture errors(gg::logger(), zcore::log::ERROR_LEVEL);
  AcidData rules = default_rules();
  rules.upgrade_level = 9;
  challenge_rules::set_level_entries(g.get(), {2});
  rules.level_idx = 2;
  challenge_rules::load(g.get(), rules);
  EXPECT_TRUE(errors.has("value 9 could not be found in data_values for id:spinner_max_upgrade_level"));
  EXPECT_EQ(challenge_rules::read(g.get()).upgrade_level, 15) << "the first entry stays";

  // Display mode: the arrows are hidden and no tap on the grid changes a value.
  auto shown = grid(false);
  ASSERT_TRUE(shown);
  GGSpinner* hero = picker(shown, "spinner_hero1");
  hero->set_value(Value(4));
  EXPECT_FALSE(hero->ci("button_next")->on_click);
  EXPECT_EQ(hero->get_value(), Value(4));
}

}  // namespace
