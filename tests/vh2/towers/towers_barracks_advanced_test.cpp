// The templar and assassin towers' soldiers on the straight road at both tick lengths: the
// assassin's dodge and riposte, its cloak while idle, the templar's revival, the replacement of
// the fallen through the door, and a blocked tower.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "lib/zcore/random.h"
#include "platform/signal.h"
#include "tests/all/battle_test_support.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/towers/tower_test_support.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using tower_test::tower;

const std::vector<std::string> BARRACKS_SYSTEMS = {"mod_lifecycle", "main_script", "health", "render"};

class AdvancedBarracks : public tower_test::RoadBattle {
 protected:
  // What the tower menu's purchase leaves on the tower.
  static void buy(const EntityPtr& t, const char* power, int levels = 1) {
    Power& p = t->powers->at(power);
    p.level += levels;
    p.changed = true;
  }
  // The tower's three soldiers, once all stand at their places (and can be hurt): they come
  // out and walk there first.
  std::vector<EntityPtr> posted(Battle& b, const std::string& soldier) {
    b.ticks(ticks_for(3));
    const double at = until(b, 8, [&] {
      std::vector<EntityPtr> l = all_of(b, soldier);
      if (l.size() != 3) return false;
      for (const EntityPtr& s : l) {
        if (!s->motion->arrived || s->health->immune_to) return false;
      }
      return true;
    });
    EXPECT_GT(at, 0) << soldier;
    return all_of(b, soldier);
  }
  static void strike(Battle& b, const EntityPtr& target, double value, uint32_t type) {
    EntityPtr blow = entity_db.create_entity("damage");
    blow->damage->target_id = target->id;
    blow->damage->value = value;
    blow->damage->damage_type = type;
    script_utils::queue_damage(b.store.get(), blow);
  }
};

TEST_P(AdvancedBarracks, TheAssassinDodgesFortyPercentAndRipostesWithItsCounter) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  zcore::random_seed(11);
  Battle b(BARRACKS_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_assassin", {300, 20});
  EntityPtr a = posted(b, "soldier_assassin")[0];
  int dodges_said = 0;
  signals::Handle h =
      signals::register_handler(SGN_SOLDIER_DODGE, [&](Entity* s) { dodges_said += s == a.get(); });
  // The dodge's own roll against an enemy's melee blow, many times over.
  auto rate = [&] {
    int n = 0;
    for (int i = 0; i < 4000; ++i) {
      n += script_utils::unit_dodges(b.store.get(), a.get(), false);
      a->dodge->active = false;
    }
    return n / 4000.0;
  };
  EXPECT_NEAR(rate(), 0.4, 0.03) << "without the counter";
  EXPECT_FALSE(script_utils::unit_dodges(b.store.get(), a.get(), true)) << "ranged: never";
  // A dodge without the counter plays "dodge"; no riposte is armed.
  a->dodge->active = true;
  until(b, 1, [&] { return dodges_said > 0; });
  EXPECT_EQ(dodges_said, 1);
  EXPECT_FALSE(a->dodge->counter_attack_pending);
  b.ticks(ticks_for(1));
  // Two purchases under one flag (made while the soldiers were busy), then a third: every
  // level is taken, none lost to the shared flag.
  buy(t, "counter", 2);
  b.ticks(ticks_for(0.5));
  buy(t, "counter");
  b.ticks(ticks_for(0.5));
  EXPECT_NEAR(rate(), 0.7, 0.03) << "counter level 3";
  a->dodge->active = true;
  until(b, 1, [&] { return dodges_said > 1; });
  EXPECT_EQ(dodges_said, 2);
  EXPECT_TRUE(a->dodge->counter_attack_pending) << "each dodge arms a riposte";
  signals::remove(h);
}

TEST_P(AdvancedBarracks, AnIdleAssassinIsCloakedAndAFightingOneIsNot) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(BARRACKS_SYSTEMS, tick());
  tower(b, "tower_assassin", {300, 20}, {300, 100});
  std::vector<EntityPtr> l = posted(b, "soldier_assassin");
  b.ticks(ticks_for(2));
  for (const EntityPtr& a : l) {
    EXPECT_TRUE(a->vis->bans & F_RANGED) << "enemy ranged attacks do not take it";
    EXPECT_EQ(a->render->sprites[0].alpha, 154);
  }
  // An enemy at the rally point: they go to block it.
  creep(b, 31);
  const double fighting = until(b, 3, [&] {
    for (const EntityPtr& a : l) {
      if (a->soldier->target_id) return true;
    }
    return false;
  });
  ASSERT_GT(fighting, 0);
  b.ticks(2);
  int uncloaked = 0;
  for (const EntityPtr& a : l) {
    if (!a->soldier->target_id) continue;
    EXPECT_FALSE(a->vis->bans & F_RANGED);
    EXPECT_EQ(a->render->sprites[0].alpha, 255);
    ++uncloaked;
  }
  EXPECT_GT(uncloaked, 0);
}

// Revival: 0.2, 0.3, 0.4 by the holy grail's level, never after a disintegration or an eating.
TEST_P(AdvancedBarracks, TemplarsRiseByTheHolyGrailsChance) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  struct Case {
    int level;
    uint32_t damage;
    double chance;
  };
  for (const Case& c :
       {Case{1, DAMAGE_TRUE, 0.2}, Case{2, DAMAGE_TRUE, 0.3}, Case{3, DAMAGE_TRUE, 0.4},
        Case{3, DAMAGE_DISINTEGRATE, 0}, Case{3, DAMAGE_EAT, 0}}) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " damage " << c.damage);
    zcore::random_seed(5);
    Battle b(BARRACKS_SYSTEMS, tick());
    // Soldiers made with the tower's levels apply one step per level on insertion.
    std::vector<EntityPtr> men;
    for (int i = 0; i < 300; ++i) {
      EntityPtr s = entity_db.create_entity("soldier_templar");
      *s->pos = Point{300, 100};
      s->powers->at("holygrail").level = c.level;
      b.insert(s);
      men.push_back(s);
    }
    b.ticks(2);
    ASSERT_NEAR(men[0]->revive->chance, 0.1 + 0.1 * c.level, 1e-9);
    for (const EntityPtr& s : men) strike(b, s, 1e6, c.damage);
    b.ticks(ticks_for(1.5));
    int revived = 0;
    for (const EntityPtr& s : men) revived += !s->health->dead;
    EXPECT_NEAR(revived / 300.0, c.chance, 0.06);
    if (revived) {
      // Risen with 0.1 per level of its maximum (and no more than it).
      for (const EntityPtr& s : men) {
        if (!s->health->dead) {
          EXPECT_NEAR(s->health->hp.value_or(-1), s->health->hp_max.value() * (0.1 + 0.1 * c.level),
                      1e-6);
          break;
        }
      }
    }
  }
}

// A fallen templar comes back 15 s after its death plus the door, an assassin after 10 s; a
// blocked tower sends none out, while its powers still reach the living.
TEST_P(AdvancedBarracks, TheFallenAreReplacedThroughTheDoorUnlessTheTowerIsBlocked) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  struct Case {
    const char* tower;
    const char* soldier;
    const char* power;
    double lifetime;
  };
  for (const Case& c : {Case{"tower_templar", "soldier_templar", "extralife", 15},
                        Case{"tower_assassin", "soldier_assassin", "pickpocket", 10}}) {
    SCOPED_TRACE(c.tower);
    Battle b(BARRACKS_SYSTEMS, tick());
    EntityPtr t = tower(b, c.tower, {300, 20});
    std::vector<EntityPtr> l = posted(b, c.soldier);
    ASSERT_EQ(l.size(), 3u);
    strike(b, l[0], 1e6, DAMAGE_TRUE);
    const double died = until(b, 1, [&] { return l[0]->health->dead; });
    ASSERT_GT(died, 0);
    auto newcomers = [&] {
      int n = 0;
      for (const EntityPtr& s : all_of(b, c.soldier)) n += s != l[0] && s != l[1] && s != l[2];
      return n;
    };
    const double back = until(b, c.lifetime + 3, [&] { return newcomers() > 0; });
    ASSERT_GT(back, 0);
    EXPECT_GE(back - died, c.lifetime - 1e-9) << "not before the body has gone";
    // The door opens and the soldier comes out within its half second.
    EXPECT_LT(back - died, c.lifetime + 0.5 + 3 * tick());

    // Blocked: the next fallen one is not replaced; a power bought meanwhile reaches the living.
    t->tower->blocked = true;
    strike(b, l[1], 1e6, DAMAGE_TRUE);
    ASSERT_GT(until(b, 1, [&] { return l[1]->health->dead; }), 0);
    buy(t, c.power);
    b.ticks(ticks_for(c.lifetime + 3));
    EXPECT_FALSE(b.has(l[1])) << "the body went";
    EXPECT_EQ(newcomers(), 1) << "none sent out while blocked";
    EXPECT_EQ(l[2]->powers->at(c.power).level, 1) << "the power reached the living one";
    if (std::string(c.power) == "extralife") {
      EXPECT_EQ(l[2]->health->hp_max.value(), 300);
    }
    if (std::string(c.power) == "pickpocket") {
      EXPECT_NEAR(l[2]->pickpocket->chance, 0.2, 1e-9);
    }
    // Free again, the tower fills its slot.
    t->tower->blocked = false;
    EXPECT_GT(until(b, 2, [&] { return newcomers() == 2; }), 0);
  }
}

// The blood strike bleeds 10 + 15 per level a second for 3 s, the first at once.
TEST_P(AdvancedBarracks, TheBloodStrikeBleedsByItsLevel) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    Battle b(BARRACKS_SYSTEMS, tick());
    EntityPtr t = tower(b, "tower_templar", {300, 20}, {300, 100});
    std::vector<EntityPtr> l = posted(b, "soldier_templar");
    for (int i = 0; i < level; ++i) {
      buy(t, "blood");
      b.ticks(ticks_for(0.3));
    }
    // Every strike is the blood strike from now on.
    for (const EntityPtr& s : l) s->melee->attacks[1].chance = 1;
    EntityPtr victim = creep(b, 31, "{health = {hp_max = 100000000}}");
    EntityPtr bleed;
    ASSERT_GT(until(b, 6,
                    [&] {
                      for (const EntityPtr& m : all_of(b, "mod_blood"))
                        if (m->modifier->target_id == victim->id) bleed = m;
                      return bleed != nullptr;
                    }),
              0);
    EXPECT_EQ(bleed->modifier->level, level);
    // The same bleed on an enemy far from the fight, watched from its start.
    EntityPtr far = creep(b, 3, "{health = {hp_max = 100000000}}");
    b.ticks(1);
    EntityPtr own = entity_db.create_entity("mod_blood");
    own->modifier->level = bleed->modifier->level;
    own->modifier->target_id = far->id;
    b.insert(own);
    std::vector<std::pair<double, double>> drops;  // time, amount
    double hp = far->health->hp.value_or(0);
    for (int i = 0; i < ticks_for(3.5); ++i) {
      b.ticks(1);
      const double now_hp = far->health->hp.value_or(0);
      if (now_hp < hp) drops.emplace_back(b.store->tick_ts, hp - now_hp);
      hp = now_hp;
    }
    ASSERT_EQ(drops.size(), 3u);
    for (size_t i = 0; i < drops.size(); ++i) {
      EXPECT_EQ(drops[i].second, 10 + 15 * level) << i;
      if (i) {
        EXPECT_NEAR(drops[i].first - drops[i - 1].first, 1, tick() + 1e-9) << i;
      }
    }
    EXPECT_FALSE(b.has(own)) << "over after 3 s";
  }
}

// The deadly sneak kills outright whatever the hit points left, and never a boss.
TEST_P(AdvancedBarracks, TheDeadlySneakKillsOutrightButNeverABoss) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  struct Case {
    const char* name;
    std::string extra;
    bool killed;
  };
  const Case cases[] = {
      {"plain", "{health = {hp_max = 100000000}}", true},
      {"boss",
       "{health = {hp_max = 100000000}, vis = {flags = F_ENEMY + F_BLOCK + " +
           std::to_string(F_BOSS) + "}}",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Battle b(BARRACKS_SYSTEMS, tick());
    EntityPtr t = tower(b, "tower_assassin", {300, 20}, {300, 100});
    std::vector<EntityPtr> l = posted(b, "soldier_assassin");
    buy(t, "sneak");
    b.ticks(ticks_for(0.3));
    for (const EntityPtr& s : l) {
      ASSERT_FALSE(s->melee->attacks[2].disabled);
      s->melee->attacks[2].chance = 1;  // every eligible strike is the deadly sneak
    }
    EntityPtr victim = creep(b, 31, c.extra);
    const double dead = until(b, 6, [&] { return victim->health->dead; });
    EXPECT_EQ(dead > 0, c.killed);
    EXPECT_EQ((victim->health->last_damage_types & DAMAGE_INSTAKILL) != 0, c.killed);
    if (!c.killed) {
      EXPECT_GT(victim->health->hp.value_or(0), 1e7) << "struck by the others";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothTicks, AdvancedBarracks, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
