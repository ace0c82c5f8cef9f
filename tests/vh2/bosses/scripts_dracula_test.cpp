// Dracula's grip and angry aura with this game's templates on the straight test road, at both
// tick lengths, with a stand-in boss: how long the grip holds, what it heals and what it does to
// a hero or any other soldier; whom the aura burns and how hard at each distance.
#include "vh2/bosses/scripts_dracula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/utils_unit.h"
#include "lib/zcore/format.h"
#include "tests/vh2/enemies/enemy_test_support.h"

namespace {

using battle_test::Battle;

class DraculaTest : public enemy_test::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    // The aura's pictures come with the halloween stages' atlas, which this fixture leaves out.
    battle_test::placeholder_frames({"dracula_damage_aura"}, 12);
    battle_test::register_template("test_boss", battle_test::with_flags(R"({
      pos = v(500, 100), health = {hp_max = 8475}, unit = {}, enemy = {},
      vis = {flags = F_ENEMY}})"));
  }
  static EntityPtr boss_in(Battle& b) {
    EntityPtr e = add(b, "test_boss");
    e->vis->flags |= F_BOSS;
    return e;
  }
  static void tough(Entity& s) {
    s.health->hp_max = 100000;
    s.health->hp = 100000;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, DraculaTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(DraculaTest, TheGripHoldsItsBlockerThenHurtsAHeroOrKillsAnyOtherSoldier) {
  for (const char* who : {"test_hero", "test_soldier"}) {
    SCOPED_TRACE(who);
    Battle b = battle();
    EntityPtr boss = boss_in(b);
    boss->health->hp = 8000;
    EntityPtr s = add(b, who, "{pos = v(515, 100)}");
    tough(*s);
    EntityPtr grip = battle_test::make("mod_dracula_lifesteal");
    grip->modifier->source_id = boss->id;
    grip->modifier->target_id = s->id;
    b.insert(grip);
    double held = 0, dealt = 0;
    uint32_t type = 0;
    run(b, 3, [&] {
      if (utils::is_stunned(s.get())) held += tick();
      for (const EntityPtr& d : damage_to(b, *s)) {
        dealt += d->damage->value;
        type = d->damage->damage_type;
      }
    });
    EXPECT_NEAR(held, 50.0 / FPS, 2 * tick());
    EXPECT_FALSE(b.has(grip));
    EXPECT_EQ(dealt, 150);
    EXPECT_EQ(type, std::string(who) == "test_hero" ? DAMAGE_TRUE : DAMAGE_INSTAKILL);
    // 25 a heal, one every cycle of two frames: the count follows the tick length.
    const double heals = (boss->health->hp.value() - 8000) / 25;
    EXPECT_EQ(heals, std::floor(heals));
    EXPECT_GE(heals, 50.0 / FPS / (2.0 / FPS + tick()) - 1.5);
    EXPECT_LE(heals, 25);
  }
  // Never above the boss's maximum.
  Battle b = battle();
  EntityPtr boss = boss_in(b);
  boss->health->hp = 8470;
  EntityPtr s = add(b, "test_soldier", "{pos = v(515, 100)}");
  EntityPtr grip = battle_test::make("mod_dracula_lifesteal");
  grip->modifier->source_id = boss->id;
  grip->modifier->target_id = s->id;
  b.insert(grip);
  run(b, 3);
  EXPECT_EQ(boss->health->hp, 8475);
}

TEST_P(DraculaTest, TheAuraBurnsNothingAtItsEdgeAndInFullNearHim) {
  // burn(dps, dt, hero, hero factor, distance factor)
  using scripts::dracula_damage_aura::burn;
  EXPECT_EQ(burn(90, 2.0 / FPS, false, 5.0 / 9, 1), 0);
  EXPECT_EQ(burn(90, 2.0 / FPS, false, 5.0 / 9, 0), 6);
  EXPECT_EQ(burn(540, 2.0 / FPS, true, 5.0 / 9, 0), 20);
  EXPECT_EQ(burn(90, 2.0 / FPS, false, 5.0 / 9, 0.99), 1) << "at least 1 anywhere inside";

  Battle b = battle();
  EntityPtr boss = boss_in(b);
  EntityPtr near = add(b, "test_soldier", "{pos = v(520, 100)}");
  EntityPtr hero = add(b, "test_hero", "{pos = v(480, 100)}");
  EntityPtr far = add(b, "test_soldier", "{pos = v(640, 100)}");
  EntityPtr edge = add(b, "test_soldier", "{pos = v(628, 100)}");
  for (Entity* e : {near.get(), hero.get(), far.get(), edge.get()}) {
    tough(*e);
    e->vis->flags |= F_MOD;
  }
  EntityPtr aura = battle_test::make("dracula_damage_aura");
  aura->aura->source_id = boss->id;
  b.insert(aura);
  std::map<int, double> lost;
  run(b, 1, [&] {
    for (const EntityPtr& d : b.store->damage_queue) {
      if (d->damage && d->damage->target_id) lost[*d->damage->target_id] += d->damage->value;
    }
  });
  EXPECT_GE(lost[near->id], 90 * 0.9);
  EXPECT_LE(lost[near->id], 540 + 30);
  EXPECT_GT(lost[hero->id], 0);
  EXPECT_LE(lost[hero->id], 540 * 5.0 / 9 + 20);
  EXPECT_EQ(lost[far->id], 0);
  EXPECT_EQ(lost[edge->id], 0);
  // It ends with the boss.
  boss->health->dead = true;
  b.ticks(2);
  EXPECT_FALSE(b.has(aura));
}

}  // namespace
