// The damage formula and the modifier queries.
#include "all/utils_damage.h"

#include <gtest/gtest.h>

#include "tests/all/battle_test_support.h"

namespace {

using namespace battle_test;

// Builds a damage record from the type, the amount and the two armour reductions; a row that gives
// no reductions meets the full armour.
Damage hit(uint32_t type, double value, double reduce_armor = 0, double reduce_magic = 0) {
  Damage d;
  d.damage_type = type;
  d.value = value;
  d.reduce_armor = reduce_armor;
  d.reduce_magic_armor = reduce_magic;
  return d;
}

TEST(DamageFormula, ArmourKindsFactorsAndRounding) {
  // The defaults describe a plain enemy with 100 hit points, no armour and a factor of 1, so a row
  // sets only what it is about. The magical factor is optional and stays unset unless a row needs
  // it.
  struct Target {
    double hp = 100, armor = 0, magic_armor = 0, poison_armor = 0, factor = 1;
    std::optional<double> factor_magical;
    bool soldier = false;
  };
  struct Case {
    const char* what;
    Target t;
    Damage d;
    double want;
  };
  Target soldier;
  soldier.soldier = true;
  // The target comes in by value, so a row changes its own copy and the shared soldier stays as it
  // is.
  auto with = [](Target t, auto f) {
    f(t);
    return t;
  };
  // With 0.25 armour 10 becomes 7.5, which rounds to 8 for a soldier and 7 for an enemy. A
  // reduction of 0.5 stops at no armour and gives 10, not 12.5. Explosions meet 0.6 / 2 = 0.3 and
  // do 7.
  const Case cases[] = {
      {"soldier rounds up", with(soldier, [](Target& t) { t.armor = 0.25; }),
       hit(DAMAGE_PHYSICAL, 10), 8},
      {"enemy rounds down", with(Target{}, [](Target& t) { t.armor = 0.25; }),
       hit(DAMAGE_PHYSICAL, 10), 7},
      {"reduction only to 0", with(Target{}, [](Target& t) { t.armor = 0.25; }),
       hit(DAMAGE_PHYSICAL, 10, 0.5), 10},
      {"explosions meet half the armour", with(Target{}, [](Target& t) { t.armor = 0.6; }),
       hit(DAMAGE_EXPLOSION, 10), 7},
      {"electrical too", with(Target{}, [](Target& t) { t.armor = 0.6; }),
       hit(DAMAGE_ELECTRICAL, 10), 7},
      {"magic meets magic armour",
       with(Target{},
            [](Target& t) {
              // The high ordinary armour is there to show that it is ignored: 9 * 0.5 = 4.5,
              // rounded down to 4.
              t.armor = 0.9;
              t.magic_armor = 0.5;
            }),
       hit(DAMAGE_MAGICAL, 9), 4},
      {"magic armour reduced", with(Target{}, [](Target& t) { t.magic_armor = 0.5; }),
       hit(DAMAGE_MAGICAL, 10, 0, 0.2), 7},
      {"magical factor, then the factor, halves up",
       with(Target{},
            [](Target& t) {
              // The amount is rounded after each factor: 15 * 1.5 = 22.5 becomes 23, and 23 * 0.5
              // = 11.5 becomes 12. Rounding only once at the end would turn 11.25 into 11.
              t.factor_magical = 1.5;
              t.factor = 0.5;
            }),
       hit(DAMAGE_MAGICAL, 15), 12},
      {"the magical factor is for magic only",
       with(Target{},
            [](Target& t) {
              t.factor_magical = 1.5;
              // Here only the general factor applies, and 7.5 goes up to 8 although the target is
              // an enemy. Rounding down belongs to the armour step.
              t.factor = 0.5;
            }),
       hit(DAMAGE_PHYSICAL, 15), 8},
      {"poison first",
       with(Target{},
            [](Target& t) {
              // When both kinds are set, only the poison armour counts: 10 * 0.5 = 5, where 0.9
              // would have left 1.
              t.armor = 0.9;
              t.poison_armor = 0.5;
            }),
       hit(DAMAGE_POISON | DAMAGE_PHYSICAL, 10), 5},
      {"true damage ignores armour", with(Target{}, [](Target& t) { t.armor = 1; }),
       hit(DAMAGE_TRUE, 10), 10},
      {"disintegration too", with(Target{}, [](Target& t) { t.armor = 1; }),
       hit(DAMAGE_DISINTEGRATE, 10), 10},
      {"no kill keeps one hit point", with(Target{}, [](Target& t) { t.hp = 30; }),
       hit(DAMAGE_PHYSICAL | DAMAGE_NO_KILL, 50), 29},
      {"no kill below the hit points", with(Target{}, [](Target& t) { t.hp = 30; }),
       hit(DAMAGE_PHYSICAL | DAMAGE_NO_KILL, 20), 20},
      // A prediction is damage, never a heal.
      {"no kill on a target already at 0", with(Target{}, [](Target& t) { t.hp = 0; }),
       hit(DAMAGE_PHYSICAL | DAMAGE_NO_KILL, 20), 0},
      {"no kill below one hit point", with(Target{}, [](Target& t) { t.hp = 0.5; }),
       hit(DAMAGE_TRUE | DAMAGE_NO_KILL, 20), 0},
      {"instant kill of a target past 0", with(Target{}, [](Target& t) { t.hp = -3; }),
       hit(DAMAGE_INSTAKILL, 1), 0},
      {"a negative amount takes nothing", Target{}, hit(DAMAGE_PHYSICAL, -10), 0},
      {"instant kill",
       with(Target{},
            [](Target& t) {
              t.hp = 1234;
              // Full armour doesn't lower an instant kill. The result is the target's hit points,
              // 1234, and not the amount of 1 in the hit.
              t.armor = 1;
            }),
       hit(DAMAGE_INSTAKILL, 1), 1234},
      {"eaten", with(Target{}, [](Target& t) { t.hp = 77; }), hit(DAMAGE_EAT, 0), 77},
      {"none takes nothing", Target{}, hit(DAMAGE_NONE, 50), 0},
      {"armour above 1 counts as 1", with(Target{}, [](Target& t) { t.armor = 1.4; }),
       hit(DAMAGE_PHYSICAL, 50), 0},
      {"an unknown kind meets no armour", with(Target{}, [](Target& t) { t.armor = 0.5; }),
       hit(DAMAGE_HOST, 10), 10},
  };
  for (const Case& c : cases) {
    Entity e;
    e.health.emplace();
    e.health->hp = c.t.hp;
    e.health->armor = c.t.armor;
    e.health->magic_armor = c.t.magic_armor;
    e.health->poison_armor = c.t.poison_armor;
    e.health->damage_factor = c.t.factor;
    e.health->damage_factor_magical = c.t.factor_magical;
    // Having a soldier component is what makes the formula round up, so it is added only for the
    // rows that ask for it.
    if (c.t.soldier) e.soldier.emplace();
    EXPECT_EQ(utils::predict_damage(e, c.d), c.want) << c.what;
  }
  Entity no_health;
  // Without a health component there is nothing to hurt, and the prediction is 0 instead of a
  // failure.
  EXPECT_EQ(utils::predict_damage(no_health, hit(DAMAGE_PHYSICAL, 10)), 0);
}

TEST_F(BattleTest, ModifierQueriesLookAtTheModifiersOnTheUnit) {
  register_template("enemy_test", "{pos = v(0, 0), enemy = {}}");
  // The type numbers are written into the template text from the constants, so the test follows
  // them if their values change.
  register_template("mod_slow", "{modifier = {type = " + std::to_string(MOD_TYPE_SLOW) + "}}");
  register_template("mod_freeze", "{modifier = {type = " + std::to_string(MOD_TYPE_FREEZE) + "}}");
  Battle b({});
  auto add = [&](const std::string& tpl, const std::string& text = "{}") {
    EntityPtr e = make(tpl, text);
    b.store->entities[e->id] = e;
    return e;
  };
  EntityPtr unit = add("enemy_test");
  EntityPtr other = add("enemy_test");
  EXPECT_TRUE(utils::get_modifiers(b.store.get(), *unit).empty());
  EXPECT_FALSE(utils::has_modifiers(b.store.get(), *unit).first);

  // The units are made first because a modifier names its target by id. The slow one sits on unit
  // and the freeze on other, so each query below would go wrong if it ignored the target.
  EntityPtr slow = add("mod_slow", "{modifier = {target_id = " + std::to_string(unit->id) + "}}");
  add("mod_freeze", "{modifier = {target_id = " + std::to_string(other->id) + "}}");
  auto [fast_or_slow, list] =
      utils::has_modifier_types(b.store.get(), *unit, {MOD_TYPE_FAST, MOD_TYPE_SLOW});
  EXPECT_TRUE(fast_or_slow);
  EXPECT_EQ(list, std::vector<EntityPtr>{slow});
  EXPECT_FALSE(utils::has_modifier_types(b.store.get(), *unit, {MOD_TYPE_FREEZE}).first);
  EXPECT_TRUE(utils::has_modifiers(b.store.get(), *unit, std::string("mod_slow")).first);
  EXPECT_FALSE(utils::has_modifiers(b.store.get(), *unit, std::string("mod_freeze")).first);
  // The order of the names doesn't matter and one match is enough, so the freeze name in front
  // must not end the search.
  EXPECT_TRUE(utils::has_modifier_in_list(b.store.get(), *unit, {"mod_freeze", "mod_slow"}));
  EXPECT_FALSE(utils::has_modifier_in_list(b.store.get(), *unit, {"mod_freeze"}));
  // The filter is passed by pointer, which is why the list has a name of its own here.
  const std::vector<std::string> only_freeze = {"mod_freeze"};
  EXPECT_TRUE(utils::get_modifiers(b.store.get(), *unit, &only_freeze).empty());
  // The same modifier that unit must not report is found on the enemy it targets.
  EXPECT_EQ(utils::get_modifiers(b.store.get(), *other).size(), 1u);
}

}  // namespace
