// The heroes' templates as this game registers them: their numbers, read by property path as
// data files and the scripts reach them, and the attack orders the shared rule gives them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/utils_targets.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_module_test_support.h"
#include "tests/vh2/enemies/enemy_test_support.h"
#include "vh2/game_module.h"

namespace {

using zcore::Value;

// Loads the game's templates afresh for each test and keeps the error lines that the load wrote.
// The tests read the registered templates directly or create entities from them.
class HeroTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& errors = zcore::log::last_log_msgs();
    // Copied before the load, because `errors` refers to the live log and its front changes as new
    // lines arrive. The copy marks where the lines of this load end.
    const std::string before = errors.empty() ? "" : errors.front();
    entity_db.load();
    // Error lines logged by the load, newest first.
    for (const std::string& l : zcore::log::last_log_msgs()) {
      // Going from the newest line backwards, the first one equal to the old front is where this
      // load began. Everything before it in the list is new.
      if (l == before) break;
      load_errors.push_back(l);
    }
  }

  // Returns the registered template itself, not a copy, or null if the name is not registered. A
  // test that changes it would change what later entities are made from, so tests should only read
  // it.
  EntityPtr tpl(const std::string& name) {
    auto it = entity_db.entities.find(name);
    return it == entity_db.entities.end() ? nullptr : it->second;
  }

  // As a member it is constructed before SetUp runs, so the game is already installed when
  // entity_db.load() looks for its templates.
  game_module_test::InstalledGame installed{vh2_game()};
  std::vector<std::string> load_errors;
};

// A list of numbers as the data files write it.
Value nums(std::initializer_list<double> xs) {
  // Keys start at 1, as in a list written in a data file, so that deep_equal finds the same keys
  // on both sides.
  Value v = Value::table();
  int i = 1;
  for (double x : xs) v.set(i++, x);
  return v;
}

TEST_F(HeroTemplates, EveryHeroAndCompanionRegistersWithoutAnErrorLine) {
  for (const char* name :
       {"hero_alric", "soldier_sand_warrior", "hero_mirage", "bullet_mirage", "mirage_shadow",
        "soldier_mirage_illusion", "fx_bullet_mirage_hit", "fx_mirage_smoke", "fx_mirage_blood",
        "hero_dwarf", "hero_steam_frigate", "hero_vampiress", "steam_frigate_barrel",
        "steam_frigate_mine", "fx_dwarf_area_quake", "fx_dwarf_area_ring", "fx_vampiress_transform",
        "mod_vampiress_lifesteal"}) {
    EXPECT_TRUE(tpl(name)) << name;
  }
  // The message is evaluated only when the check fails, and then the list has a front to print.
  EXPECT_TRUE(load_errors.empty()) << load_errors.front();
}

// One expected number: the template, the property path into it, and the value there. `want` takes
// numbers, strings, booleans and whole lists alike, so one loop can check them all.
struct Row {
  const char* tpl;
  const char* path;
  Value want;
};

TEST_F(HeroTemplates, HoldTheirNumbers) {
  // Indexes in the paths start at 1, so "melee.attacks[1]" is the first attack. Fields that follow
  // a level table hold its first entry: Alric's health.hp_max of 245 and his first swing's 6 to 10
  // are the level 1 values of hp_max, melee_damage_min and melee_damage_max. Change such a table
  // and its field together. Times that come from animation frames are written as frames / 30, in
  // the same form the result is compared with.
  const Row rows[] = {
      // Alric: identity, level table and skills.
      {"hero_alric", "motion.max_speed", 66},
      {"hero_alric", "melee.range", 83.2},
      {"hero_alric", "melee.cooldown", 1},
      {"hero_alric", "health.dead_lifetime", 20},
      {"hero_alric", "hero.tombstone_show_time", 2},
      {"hero_alric", "regen.cooldown", 1},
      {"hero_alric", "health.spiked_armor", 0},
      {"hero_alric", "hero.level_stats.hp_max",
       nums({245, 260, 275, 290, 305, 320, 335, 350, 365, 380})},
      {"hero_alric", "hero.level_stats.armor",
       nums({0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65})},
      {"hero_alric", "hero.level_stats.regen_health",
       nums({25, 26, 28, 29, 31, 32, 34, 35, 37, 38})},
      {"hero_alric", "hero.level_stats.melee_damage_min",
       nums({6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
      {"hero_alric", "hero.level_stats.melee_damage_max",
       nums({10, 12, 14, 16, 18, 20, 22, 24, 26, 28})},
      {"hero_alric", "hero.skills.swordsmanship.per_level.extra_damage", nums({2, 6, 12})},
      {"hero_alric", "hero.skills.spikedarmor.per_level.values", nums({0.1, 0.3, 0.6})},
      {"hero_alric", "hero.skills.toughness.per_level.hp_max", nums({30, 90, 180})},
      {"hero_alric", "hero.skills.toughness.per_level.regen", nums({6, 18, 36})},
      {"hero_alric", "hero.skills.flurry.per_level.cooldown", nums({6, 6, 6})},
      {"hero_alric", "hero.skills.flurry.per_level.loops", nums({1, 2, 3})},
      {"hero_alric", "hero.skills.flurry.xp_gain_factor", 25},
      {"hero_alric", "hero.skills.sandwarriors.per_level.count", nums({1, 2, 3})},
      {"hero_alric", "hero.skills.sandwarriors.per_level.lifespan", nums({7, 8, 9})},
      {"hero_alric", "hero.skills.sandwarriors.xp_gain_factor", 35},
      // His swings at level 1, the flurry's loop, the summoning.
      {"hero_alric", "melee.attacks[1].damage_min", 6},
      {"hero_alric", "melee.attacks[1].damage_max", 10},
      {"hero_alric", "melee.attacks[1].shared_cooldown", true},
      {"hero_alric", "melee.attacks[1].xp_gain_factor", 0.95},
      {"hero_alric", "melee.attacks[2].chance", 0.5},
      {"hero_alric", "melee.attacks[2].animation", "attack2"},
      {"hero_alric", "melee.attacks[3].cooldown", 6},
      {"hero_alric", "melee.attacks[3].hit_times", nums({4.0 / 30, 9.0 / 30})},
      {"hero_alric", "melee.attacks[3].xp_from_skill", "flurry"},
      {"hero_alric", "melee.attacks[3].disabled", true},
      {"hero_alric", "timed_attacks.list[1].entity", "soldier_sand_warrior"},
      {"hero_alric", "timed_attacks.list[1].cooldown", 10},
      {"hero_alric", "timed_attacks.list[1].range_nodes", 40},
      {"hero_alric", "timed_attacks.list[1].disabled", true},
      {"hero_alric", "health.hp_max", 245},  // level 1 until the level-up runs
      {"hero_alric", "sound_events.more.hero_room_select[1]", "HeroAlricTauntSelect"},
      // The sand warrior: 20 plus 40 per level, walking against the path.
      {"soldier_sand_warrior", "health.hp_max", 20},
      {"soldier_sand_warrior", "health.hp_inc", 40},
      {"soldier_sand_warrior", "motion.max_speed", 60},
      {"soldier_sand_warrior", "nav_path.dir", -1},
      {"soldier_sand_warrior", "melee.range", 64},
      {"soldier_sand_warrior", "melee.attacks[1].damage_max", 6},
      {"soldier_sand_warrior", "render.sprites[1].name", "raise"},
      // Mirage.
      {"hero_mirage", "motion.max_speed", 72},
      {"hero_mirage", "melee.range", 51.2},
      {"hero_mirage", "ranged.attacks[1].min_range", 25},
      {"hero_mirage", "ranged.attacks[1].max_range", 140},
      {"hero_mirage", "ranged.attacks[1].cooldown", 0.6},
      {"hero_mirage", "ranged.attacks[1].bullet", "bullet_mirage"},
      {"hero_mirage", "health.dead_lifetime", 15},
      {"hero_mirage", "dodge.animation", "disappear"},
      {"hero_mirage", "dodge.chance", 0},
      {"hero_mirage", "info.damage_icon", "arrow"},
      {"hero_mirage", "hero.level_stats.hp_max",
       nums({165, 180, 195, 210, 225, 240, 255, 270, 285, 300})},
      {"hero_mirage", "hero.skills.precision.per_level.extra_range", nums({14, 28, 42})},
      {"hero_mirage", "hero.skills.shadowdodge.per_level.dodge_chance", nums({0.2, 0.4, 0.6})},
      {"hero_mirage", "hero.skills.swiftness.per_level.max_speed_factor", nums({1.2, 1.4, 1.6})},
      {"hero_mirage", "hero.skills.shadowdance.per_level.copies", nums({2, 3, 4})},
      {"hero_mirage", "hero.skills.lethalstrike.per_level.instakill_chance",
       nums({0.1, 0.17, 0.25})},
      {"hero_mirage", "timed_attacks.list[1].bullet", "mirage_shadow"},
      {"hero_mirage", "timed_attacks.list[2].damage_max", 90},
      {"hero_mirage", "sound_events.more.lethal_vanish[1]", "HeroMirageLethalStrikeCastVanish"},
      {"mirage_shadow", "bullet.damage_min", 16},
      {"mirage_shadow", "bullet.damage_inc", 8},
      {"mirage_shadow", "bullet.min_speed", 120},
      {"mirage_shadow", "bullet.max_speed", 150},
      {"bullet_mirage", "bullet.xp_gain_factor", 0.66},
      {"bullet_mirage", "bullet.flight_time", 14.0 / 30},
      {"soldier_mirage_illusion", "health.hp_max", 60},
      {"soldier_mirage_illusion", "lifespan.duration", 1 + 6.0 / 30},
      {"soldier_mirage_illusion", "render.sprites[1].alpha", 230},
      // The stage heroes.
      {"hero_dwarf", "health.hp_max", 420},
      {"hero_dwarf", "health.armor", 0.7},
      {"hero_dwarf", "health.dead_lifetime", 35},
      {"hero_dwarf", "hero.level", 10},
      {"hero_dwarf", "melee.attacks[2].damage_radius", 60},
      {"hero_dwarf", "melee.attacks[2].hit_decal", "fx_dwarf_area_quake"},
      {"hero_steam_frigate", "health.immune_to", static_cast<double>(DAMAGE_ALL)},
      {"hero_steam_frigate", "vis.bans", static_cast<double>(F_ALL)},
      {"hero_steam_frigate", "nav_grid.valid_terrains", TERRAIN_WATER},
      {"hero_steam_frigate", "nav_rally.requires_node_nearby", false},
      {"hero_steam_frigate", "timed_attacks.list[1].max_mines", 20},
      {"hero_vampiress", "motion.max_speed", 51},
      {"hero_vampiress", "fly_to.max_speed_bat", 111},
      {"hero_vampiress", "fly_to.min_distance", 83.2},
      {"hero_vampiress", "timed_attacks.list[1].trigger_radius", 50},
      {"hero_vampiress", "timed_attacks.list[1].extra_damage_factor", 10},
      {"hero_vampiress", "melee.attacks[2].mod", "mod_vampiress_lifesteal"},
      {"mod_vampiress_lifesteal", "heal_mod.heal_hp", 150},
      {"steam_frigate_mine", "bullet.damage_min", 280},
      {"steam_frigate_mine", "bullet.damage_max", 280},
      {"steam_frigate_mine", "bullet.damage_radius", 76.8},
      {"steam_frigate_mine", "lifespan.duration", 40},
      {"steam_frigate_mine", "mine.trigger_radius", 10},
      {"steam_frigate_barrel", "bullet.damage_min", 80},
      {"steam_frigate_barrel", "bullet.damage_max", 100},
      {"steam_frigate_barrel", "bullet.damage_radius", 96},
  };
  for (const Row& r : rows) {
    // A missing template or an unreadable path ends the test at that row, since there is nothing
    // to compare. A wrong value only marks the row, and the rest are still checked.
    EntityPtr t = tpl(r.tpl);
    ASSERT_TRUE(t) << r.tpl;
    std::string err;
    // The path is resolved at run time, so a misspelt or renamed field is not caught by the
    // compiler. It comes back here as an empty result with the reason in `err`.
    std::optional<Value> got = refl::get(refl::cursor(t.get()), r.path, &err);
    ASSERT_TRUE(got) << r.tpl << " " << r.path << ": " << err;
    // Lists are compared by content, so a missing, extra or changed entry fails the row. No
    // tolerance is given, which is why fractions such as 14.0 / 30 are spelled as divisions and
    // not rounded.
    EXPECT_TRUE(zcore::deep_equal(*got, r.want))
        << r.tpl << " " << r.path << " is " << got->describe() << ", not " << r.want.describe();
  }
}

TEST_F(HeroTemplates, GiveTheAttackOrdersOfTheSharedRule) {
  // `melee` lists the attacks' numbers, counted from 1, in the order in which they are to be
  // tried. {2, 1, 3} means the second attack is considered before the first.
  struct Order {
    const char* tpl;
    std::vector<int> melee;
  };
  // Alric's rare second swing first, then the basic one (no cooldown of its own: the longest),
  // then the flurry; the quake and vampirism, with the longer cooldowns, before the blows.
  for (const Order& o : {Order{"hero_alric", {2, 1, 3}}, Order{"hero_dwarf", {2, 1}},
                         Order{"hero_vampiress", {2, 1}}, Order{"hero_mirage", {1}}}) {
    EntityPtr t = tpl(o.tpl);
    ASSERT_TRUE(t && t->melee) << o.tpl;
    // The order is worked out from the attacks' own fields, so changing a cooldown or a chance in
    // a template can reorder them without any edit to a list. Mirage, with one attack, is the
    // trivial case.
    EXPECT_EQ(utils::attack_order(t->melee->attacks), o.melee) << o.tpl;
  }
}

// The vampirism's modifier on a battle: it heals the one who struck, never above its maximum,
// and is refused, so nothing stays on the one struck.
class HeroModifiers : public enemy_test::GameRoadTest {};

TEST_F(HeroModifiers, TheLifestealHealsItsAttackerBy150UpToItsMaximumAndLeavesNothing) {
  // The attacker's health before and after the steal, with a maximum of 350 and a heal of 150.
  struct Case {
    double hp, after;
  };
  // 100 + 150 = 250 fits under the maximum. 250 + 150 = 400 is cut to 350. At 350 already, nothing
  // is gained and nothing is lost.
  for (const Case& c : {Case{100, 250}, Case{250, 350}, Case{350, 350}}) {
    SCOPED_TRACE(c.hp);
    battle_test::Battle b(enemy_test::fight_systems());
    EntityPtr victim = add(b, "test_soldier", "{pos = v(300, 100)}");
    EntityPtr vampiress = add(b, "test_hero", "{pos = v(260, 100), health = {hp_max = 350}}");
    // Set once she is in the battle, so that she is wounded while her maximum stays at 350.
    vampiress->health->hp = c.hp;
    // Recorded before the modifier goes in, to show that the steal itself takes nothing from the
    // one struck; only the attacker's health moves.
    const double victim_hp = victim->health->hp.value();
    // The target is the one struck and the source is the one who struck. The heal goes to the
    // source, so swapping the two ids would heal the wrong entity.
    EntityPtr steal = add(b, "mod_vampiress_lifesteal",
                          "{modifier = {target_id = " + std::to_string(victim->id) +
                              ", source_id = " + std::to_string(vampiress->id) + "}}");
    EXPECT_EQ(vampiress->health->hp.value(), c.after);
    EXPECT_EQ(victim->health->hp.value(), victim_hp);
    EXPECT_FALSE(b.has(steal));
    // Looks through the whole battle and not just for `steal`, so another modifier left on the
    // victim would be found as well.
    for (const auto& [id, e] : b.store->entities) {
      EXPECT_FALSE(e->modifier && e->modifier->target_id == victim->id) << e->template_name;
    }
  }
}

TEST_F(HeroTemplates, ASkillAnswersItsValueAtItsLevel) {
  // A copy, so raising its level below leaves the template's skill unlearned for whatever reads it
  // next.
  HeroSkill s = tpl("hero_alric")->hero->skills.at("toughness");
  EXPECT_EQ(s.value("hp_max"), std::nullopt);  // not learned
  s.level = 2;
  // Level 2 picks the second entry of each list: 90 from {30, 90, 180} and 18 from {6, 18, 36}.
  EXPECT_EQ(s.value("hp_max"), 90);
  EXPECT_EQ(s.value("regen"), 18);
  // An unknown name answers with nothing, just as an unlearned skill does, so a caller cannot tell
  // a typing error from level 0 by the result.
  EXPECT_EQ(s.value("no_such_value"), std::nullopt);
  // The lists have three entries, so level 4 lies past their end. It gives nothing; it neither
  // repeats the last value nor reads beyond the list.
  s.level = 4;
  EXPECT_EQ(s.value("hp_max"), std::nullopt);
}


// A level gained in battle rewrites the level's stats and the skills that count on every call
// as a fresh hero of that level has them, and leaves what the initial level-up alone sets (the
// skills' slots, their templates) as the battle began: the slots of skills bought since stay
// shut until the next battle.
TEST_F(HeroTemplates, ALevelGainedInBattleRewritesOnlyTheLevelStatsAndTheEveryCallSkills) {
  // One hero with the attack slots that its skills open.
  struct Case {
    const char* hero;
    // These positions index the vectors directly and so start at 0, unlike the property paths
    // above, where the first entry is 1.
    std::vector<size_t> timed, ranged;  // slots only the initial level-up opens
  };
  // Slots are listed only if a skill at level 1 opens them; the checks on `fresh` below fail if
  // that stops being true.
  const Case cases[] = {
      {"hero_pirate", {0, 1}, {}},
      {"hero_wizard", {0, 1}, {1}},
      {"hero_priest", {1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hero);
    // An empty store is enough here, since the level-ups run outside a battle. The same one serves
    // both heroes.
    Store none;
    EntityPtr h = entity_db.create_entity(c.hero);
    ASSERT_TRUE(h && h->hero && h->hero->fn_level_up);
    h->hero->level = 4;
    // The initial level-up runs while the skills are still unlearned, as at the start of a battle,
    // so their slots stay disabled.
    h->hero->fn_level_up(h.get(), &none, true);
    // Every skill is learned only after the initial level-up, which stands for skills bought while
    // the battle is running. Moving this above that call would open the slots and defeat the test.
    for (auto& [key, s] : h->hero->skills) s.level = 1;
    h->hero->level = 5;
    // The last argument marks this as a level gained in battle and not the initial setup. It is
    // the one difference between the two kinds of call.
    h->hero->fn_level_up(h.get(), &none, false);
    h->hero->fn_level_up(h.get(), &none, false);  // twice: nothing adds up
    // The yardstick: a hero who starts at level 5 with the same skills already learned. Its level
    // and skills must be set before the initial level-up, which reads them.
    EntityPtr fresh = entity_db.create_entity(c.hero);
    fresh->hero->level = 5;
    for (auto& [key, s] : fresh->hero->skills) s.level = 1;
    fresh->hero->fn_level_up(fresh.get(), &none, true);
    // Both heroes have the same level and skills here, so the stats must match exactly. A bonus
    // added on top of the old value, not worked out anew, would make `h` higher after its two
    // calls.
    EXPECT_EQ(h->health->hp_max.value(), fresh->health->hp_max.value());
    EXPECT_EQ(h->health->armor.value(), fresh->health->armor.value());
    // Not every hero need have this component; without it there is nothing to compare.
    if (h->regen) {
      EXPECT_EQ(h->regen->health, fresh->regen->health);
    }
    // The null test is part of the loop condition, so a hero without melee attacks simply runs no
    // rounds.
    for (size_t i = 0; h->melee && i < h->melee->attacks.size(); ++i) {
      EXPECT_EQ(h->melee->attacks[i].damage_min.value(),
                fresh->melee->attacks[i].damage_min.value());
      EXPECT_EQ(h->melee->attacks[i].damage_max.value(),
                fresh->melee->attacks[i].damage_max.value());
    }
    for (size_t i : c.timed) {
      // Shut on the hero who learned the skill during the battle, open on the one who began with
      // it. The second check also proves that the index names a slot the skill really opens, so
      // the first cannot pass for a slot that is always disabled.
      EXPECT_TRUE(h->timed_attacks->list[i].disabled) << "timed " << i;
      EXPECT_FALSE(fresh->timed_attacks->list[i].disabled) << "timed " << i;
    }
    // The same pair of checks for ranged slots; of the three heroes only the wizard lists one.
    for (size_t i : c.ranged) {
      EXPECT_TRUE(h->ranged->attacks[i].disabled) << "ranged " << i;
      EXPECT_FALSE(fresh->ranged->attacks[i].disabled) << "ranged " << i;
    }
  }
}

}  // namespace
