// The unit questions: one answer for a null entity and for a missing component, the same by
// plain pointer and by handle.
#include "all/utils_unit.h"

#include <gtest/gtest.h>

#include <string>

#include "all/components/all.h"
#include "tests/all/battle_test_support.h"

namespace {

using namespace battle_test;

class UnitQueriesTest : public BattleTest {};

// Each row's text is written onto a fresh entity, so a row has just the components it names. An
// empty text leaves the handle null, while "{}" gives a real entity without components; both must
// answer alike.
TEST_F(UnitQueriesTest, NullAndMissingComponentsGiveTheDocumentedAnswer) {
  struct Case {
    const char* what;
    std::string text;  // empty: a null entity
    bool dead, alive, stunned, dodging;
    Point pos;
  };
  // Dead and alive are not opposites here: without a health component both are false, so !is_dead
  // must not be read as alive. An empty health table already counts as alive.
  const Case cases[] = {
      {"null entity", "", false, false, false, false, {}},
      {"no components at all", "{}", false, false, false, false, {}},
      {"living, placed", "{health = {}, pos = v(3, 4)}", false, true, false, false, {3, 4}},
      {"dead", "{health = {dead = true}}", true, false, false, false, {}},
      {"stunned", "{unit = {is_stunned = true}, health = {}}", false, true, true, false, {}},
      {"unit not stunned", "{unit = {}}", false, false, false, false, {}},
      {"a visible dodge", "{dodge = {active = true}}", false, false, false, true, {}},
      {"a silent dodge",
       "{dodge = {active = true, silent = true}}",
       false,
       false,
       false,
       false,
       {}},
  };
  for (const Case& c : cases) {
    EntityPtr e;
    if (!c.text.empty()) {
      e = std::make_shared<Entity>();
      write(*e, c.text);
    }
    EXPECT_EQ(utils::is_dead(e), c.dead) << c.what;
    EXPECT_EQ(utils::is_alive(e), c.alive) << c.what;
    EXPECT_EQ(utils::is_stunned(e), c.stunned) << c.what;
    EXPECT_EQ(utils::is_dodging(e), c.dodging) << c.what;
    EXPECT_EQ(utils::pos_of(e), c.pos) << c.what;
    // The same answers by plain pointer.
    const Entity* p = e.get();
    // For the null row, get() on the empty handle yields a null plain pointer, so these calls
    // cover that case too.
    EXPECT_EQ(utils::is_dead(p), c.dead) << c.what;
    EXPECT_EQ(utils::is_alive(p), c.alive) << c.what;
    EXPECT_EQ(utils::pos_of(p), c.pos) << c.what;
  }
}

TEST_F(UnitQueriesTest, FirstSpriteIsNullWithoutSprites) {
  EXPECT_EQ(utils::first_sprite(static_cast<Entity*>(nullptr)), nullptr);
  Entity e;
  EXPECT_EQ(utils::first_sprite(&e), nullptr);
  // A render component with an empty sprite list is a separate case from no render component at
  // all.
  write(e, "{render = {sprites = {}}}");
  EXPECT_EQ(utils::first_sprite(&e), nullptr);
  write(e, R"({render = {sprites = {{name = "a"}, {name = "b"}}}})");
  // ASSERT stops the test here, because the next line dereferences the result.
  ASSERT_NE(utils::first_sprite(&e), nullptr);
  EXPECT_EQ(utils::first_sprite(&e)->name, "a");
}

TEST_F(UnitQueriesTest, BlockersAndStoreMembership) {
  Store store;
  EntityPtr enemy = std::make_shared<Entity>();
  write(*enemy, "{enemy = {blockers = {7, 9}}}");
  // 9 is the second entry of {7, 9}, so a check of the first blocker alone would fail.
  EXPECT_TRUE(utils::in_blockers(enemy, 9));
  EXPECT_FALSE(utils::in_blockers(enemy, 8));
  EXPECT_FALSE(utils::in_blockers(static_cast<const Entity*>(nullptr), 9));
  EntityPtr soldier = std::make_shared<Entity>();
  write(*soldier, "{soldier = {}}");
  EXPECT_FALSE(utils::in_blockers(soldier, soldier->id)) << "not an enemy";

  // The id must equal the key used below, 5. The entity is not yet in the store, so having an id
  // is not enough.
  enemy->id = 5;
  EXPECT_FALSE(utils::in_store(&store, enemy));
  store.entities[5] = enemy;
  EXPECT_TRUE(utils::in_store(&store, enemy));
  // The copy carries id 5 as well, so key 5 leads to an entry, but that entry is the original.
  // Membership depends on the same object, not on an equal id.
  EntityPtr copy = std::make_shared<Entity>(*enemy);
  EXPECT_FALSE(utils::in_store(&store, copy)) << "another entity under the same id";
  EXPECT_FALSE(utils::in_store(nullptr, enemy));
  EXPECT_FALSE(utils::in_store(&store, nullptr));
}

}  // namespace
