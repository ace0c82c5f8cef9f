/*
 * Checks how queued damage records become lost hit points, deaths, rewards and kill records, and
 * how group counters follow insertions and removals. The fixture loads a few small templates,
 * starts a battle with the health and count_groups systems, and puts entities into it. A test
 * pushes records onto the store's damage queue, runs a tick to have them applied, then reads the
 * outcome from both the record and its target. Nothing happens between ticks, so a record can
 * still be changed after it is queued. The health suite runs at two tick lengths, and its
 * expectations must hold at both.
 */
#include "all/systems_health.h"

#include <gtest/gtest.h>

#include <cmath>

#include "all/wave_db.h"
#include "rules_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using rules_test::RulesBattle;
using rules_test::data;
using rules_test::Signals;
using signal_lines::said;

// Hooks of the test's own entities.
bool refuse_damage(Entity*, Store*, Entity*) {
  // False refuses the record: nothing is applied and its result stays 0.
  return false;
}
bool halve_damage(Entity*, Store*, Entity* d) {
  // Changes the record itself before the damage is worked out, so a value of 10 takes 5 hit
  // points.
  d->damage->value /= 2;
  return true;
}

void health_templates(EntityDb& db) {
  auto d = db.register_t("damage");
  db.add_comps(d, {"damage"});

  auto enemy = db.register_t("enemy_test");
  db.add_comps(enemy, {"pos", "health", "health_bar", "enemy", "main_script"});
  enemy->health->hp_max = 100;

  auto soldier = db.register_t("soldier_test");
  db.add_comps(soldier, {"pos", "health", "soldier", "regen", "track_damage", "track_kills"});
  soldier->health->hp_max = 100;

  // Built on the soldier, so it has the same 100 hit points and components and differs only by the
  // hero component.
  auto hero = db.register_t("hero_test", "soldier_test");
  db.add_comps(hero, {"hero"});

  auto grouped = db.register_t("spawn_grouped");
  db.add_comps(grouped, {"pos", "count_group"});
  grouped->count_group->name = "bats";
  // Shares the name "bats" with its base but counts under the other type, so the two counters can
  // be told apart.
  auto counted = db.register_t("spawn_counted", "spawn_grouped");
  counted->count_group->type = COUNT_GROUP_CUMULATIVE;
}

class HealthTest : public ::testing::TestWithParam<double> {
 protected:
  HealthTest() : battle(GetParam()) {}
  void SetUp() override {
    rules_test::load_templates(health_templates);
    wave_db.init();
    battle.start({"health", "count_groups"});
  }
  Store& store() { return *battle.store; }
  // Inserts an entity with the given hit points.
  EntityPtr make(const char* tpl, std::optional<double> hp = std::nullopt) {
    EntityPtr e = battle.insert(tpl);
    // The insertion is only queued until this tick runs. The hit points are set afterwards, so
    // nothing done during insertion can replace them. The tick also applies any damage already
    // queued, so entities are best made before the hits.
    battle.tick();
    if (hp) e->health->hp = *hp;
    return e;
  }
  // Queues a record and returns it, so that a test can set further fields before the tick and read
  // the result after it. The target is stored by id and need not be in the battle.
  EntityPtr hit(const EntityPtr& target, uint32_t type, double value,
                const EntityPtr& source = nullptr) {
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->damage_type = type;
    d->damage->value = value;
    d->damage->target_id = target->id;
    if (source) d->damage->source_id = source->id;
    store().damage_queue.push_back(d);
    return d;
  }

  game_module_test::FakeGame fake;
  RulesBattle battle;
};

TEST_P(HealthTest, TheFormulaByKindArmourAndFactors) {
  struct Case {
    const char* what;
    const char* tpl;
    uint32_t type;
    double value;
    double armor, magic_armor, poison_armor;
    // Taken off the protection for this record only. With armour 0.2 and a reduction of 0.3 the
    // difference is held at 0, so all 40 points get through.
    double reduce_armor;
    double damage_factor;
    // Left empty when there is no separate magical factor. When set it multiplies with the general
    // one: 10 x 2 x 1.5 = 30.
    std::optional<double> damage_factor_magical;
    double hp;
    double taken;
  };
  // The halves are chosen to expose the rounding. 25 on armour 0.5 gives 12.5, which is 12 for an
  // enemy and 13 for a soldier. An explosion of 20 on armour 0.6 meets only 0.3 and takes 14; an
  // electrical 10 on 0.5 meets 0.25, and 7.5 becomes 7. Magical 15 on 0.3 gives 10.5 and takes 10.
  const Case cases[] = {
      {"enemy, physical on armour 0.5",
       "enemy_test",
       DAMAGE_PHYSICAL,
       25,
       .5,
       0,
       0,
       0,
       1,
       {},
       100,
       12},
      {"soldier rounds the other way",
       "soldier_test",
       DAMAGE_PHYSICAL,
       25,
       .5,
       0,
       0,
       0,
       1,
       {},
       100,
       13},
      {"reduction clamps protection to 0",
       "enemy_test",
       DAMAGE_PHYSICAL,
       40,
       .2,
       0,
       0,
       .3,
       1,
       {},
       100,
       40},
      {"explosion meets half the armour",
       "enemy_test",
       DAMAGE_EXPLOSION,
       20,
       .6,
       0,
       0,
       0,
       1,
       {},
       100,
       14},
      {"electrical meets half the armour",
       "enemy_test",
       DAMAGE_ELECTRICAL,
       10,
       .5,
       0,
       0,
       0,
       1,
       {},
       100,
       7},
      {"magical meets magic armour",
       "enemy_test",
       DAMAGE_MAGICAL,
       15,
       .9,
       .3,
       0,
       0,
       1,
       {},
       100,
       10},
      {"magical factors round half up", "enemy_test", DAMAGE_MAGICAL, 10, 0, 0, 0, 0, 2, 1.5, 100,
       30},
      {"poison before physical",
       "enemy_test",
       DAMAGE_POISON | DAMAGE_PHYSICAL,
       10,
       .9,
       0,
       .5,
       0,
       1,
       {},
       100,
       5},
      {"true ignores armour", "enemy_test", DAMAGE_TRUE, 10, .9, .9, 0, 0, 1, {}, 100, 10},
      {"no-kill leaves one hit point",
       "enemy_test",
       DAMAGE_PHYSICAL | DAMAGE_NO_KILL,
       50,
       0,
       0,
       0,
       0,
       1,
       {},
       30,
       29},
      {"instant kill takes everything",
       "enemy_test",
       DAMAGE_INSTAKILL,
       1,
       .9,
       .9,
       0,
       0,
       1,
       {},
       1234,
       1234},
      {"no kind takes nothing", "enemy_test", DAMAGE_NONE, 50, 0, 0, 0, 0, 1, {}, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new target, so no armour or damage carries over. The hit points are set
    // directly and may exceed the template's maximum of 100, as the 1234 of the instant kill does.
    EntityPtr t = make(c.tpl, c.hp);
    Health& h = *t->health;
    h.armor = c.armor;
    h.magic_armor = c.magic_armor;
    h.poison_armor = c.poison_armor;
    h.damage_factor = c.damage_factor;
    h.damage_factor_magical = c.damage_factor_magical;
    EntityPtr d = hit(t, c.type, c.value);
    // Set after the record was queued; the queue holds the same object, so the tick sees it.
    d->damage->reduce_armor = c.reduce_armor;
    battle.tick();
    EXPECT_EQ(d->damage->damage_applied, c.taken);
    EXPECT_EQ(*h.hp, std::max(0.0, c.hp - c.taken));
    // An instant kill is a kill, not damage.
    const bool instakill = c.type & DAMAGE_INSTAKILL;
    EXPECT_EQ((d->damage->damage_result & DR_DAMAGE) != 0, c.taken > 0 && !instakill);
    // The no-kill case stops at 29 of 30 and so must not report a kill.
    EXPECT_EQ((d->damage->damage_result & DR_KILL) != 0, c.taken >= c.hp);
  }
}

TEST_P(HealthTest, RecordsApplyNewestFirstAndLeaveOnTheNextRun) {
  Signals sig(SGN_ENTITY_KILLED, SGN_GOT_ENEMY_GOLD);
  EntityPtr e = make("enemy_test", 30);
  e->enemy->gold = 15;
  store().player_gold = 100;
  // Either record alone is enough for the 30 hit points, so the kill flag shows which one was
  // applied first. The total falls to -10 and then -50 before the death pass leaves it at 0.
  EntityPtr older = hit(e, DAMAGE_TRUE, 40);
  EntityPtr newer = hit(e, DAMAGE_TRUE, 40);
  battle.tick();
  // The newer record was applied first and killed; the older still took its amount, below 0.
  EXPECT_EQ(newer->damage->damage_result & DR_KILL, DR_KILL);
  EXPECT_EQ(older->damage->damage_result & DR_KILL, 0u);
  EXPECT_EQ(newer->damage->damage_applied, 40);
  EXPECT_EQ(older->damage->damage_applied, 40);
  EXPECT_EQ(sig.count(SGN_ENTITY_KILLED), 1);
  EXPECT_EQ(sig.lines.back(), said(SGN_GOT_ENEMY_GOLD, "15"));
  EXPECT_EQ(store().player_gold, 115);  // paid once, in the death pass
  EXPECT_TRUE(e->health->dead);
  EXPECT_EQ(*e->health->hp, 0);
  // Still readable by the systems after health in this tick; gone on the next run.
  EXPECT_EQ(store().damage_queue.size(), 2u);
  battle.tick();
  EXPECT_TRUE(store().damage_queue.empty());
}

TEST_P(HealthTest, IgnoredRecordsCountAsHandledWithNothing) {
  EntityPtr immune = make("enemy_test");
  immune->health->immune_to = DAMAGE_MAGICAL;
  EntityPtr refusing = make("enemy_test");
  refusing->health->on_damage = OnDamageFn::bind("test.refuse_damage", refuse_damage);
  EntityPtr halving = make("enemy_test");
  halving->health->on_damage = OnDamageFn::bind("test.halve_damage", halve_damage);
  // Created but never inserted, so its id leads to no entity in the store.
  EntityPtr gone = entity_db.create_entity("enemy_test");

  // Immunity is set for the magical kind only; the extra no-kill flag on the record must not get
  // it past that.
  EntityPtr a = hit(immune, DAMAGE_MAGICAL | DAMAGE_NO_KILL, 10);
  EntityPtr b = hit(refusing, DAMAGE_TRUE, 10);
  EntityPtr c = hit(halving, DAMAGE_TRUE, 10);
  EntityPtr d = hit(gone, DAMAGE_TRUE, 10);
  battle.tick();
  for (const EntityPtr& r : {a, b, d}) {
    EXPECT_EQ(r->damage->damage_applied, 0);
    EXPECT_EQ(r->damage->damage_result, 0u);
  }
  EXPECT_EQ(*immune->health->hp, 100);
  EXPECT_EQ(*refusing->health->hp, 100);
  EXPECT_EQ(c->damage->damage_applied, 5);  // the hook may change the record
  EXPECT_EQ(*halving->health->hp, 95);
}

TEST_P(HealthTest, ArmourRecordsLowerTheRunningSum) {
  EntityPtr e = make("enemy_test");
  e->health->armor = 0.2;
  e->health->magic_armor = 0.5;
  EntityPtr a = hit(e, DAMAGE_ARMOR, 0.3);
  EntityPtr m = hit(e, DAMAGE_MAGICAL_ARMOR, 0.2);
  battle.tick();
  EXPECT_EQ(e->health->armor.value(), 0);
  // The sum is kept unclamped, 0.2 - 0.3 = -0.1, while the armour read from it stops at 0.
  // Compared with a tolerance because the subtraction is not exact in binary.
  EXPECT_NEAR(*e->health->raw_armor, -0.1, 1e-12);
  EXPECT_DOUBLE_EQ(e->health->magic_armor.value(), 0.3);
  EXPECT_EQ(a->damage->damage_result, DR_ARMOR);
  EXPECT_EQ(m->damage->damage_result, DR_MAGICAL_ARMOR);
  EXPECT_EQ(a->damage->damage_applied, 0);
  EXPECT_EQ(*e->health->hp, 100);
}

TEST_P(HealthTest, SpikedArmourHurtsTheBlockedEnemyOnTheNextTick) {
  EntityPtr enemy = make("enemy_test");
  EntityPtr soldier = make("soldier_test");
  soldier->health->spiked_armor = 0.5;
  // The spikes need both links: the soldier targets this enemy, and the record below names the
  // same enemy as its source.
  soldier->soldier->target_id = enemy->id;
  soldier->health->armor = 1;  // the spikes answer even a hit that takes nothing
  hit(soldier, DAMAGE_PHYSICAL, 30, enemy);
  battle.tick();
  EXPECT_EQ(*soldier->health->hp, 100);
  EXPECT_EQ(*enemy->health->hp, 100);
  // The handled hit is still in the queue, with the spikes' record added behind it during the same
  // tick. That record is applied on the next run, which is why the enemy is unhurt so far.
  ASSERT_EQ(store().damage_queue.size(), 2u);
  const Damage& spikes = *store().damage_queue.back()->damage;
  EXPECT_EQ(spikes.damage_type, DAMAGE_TRUE);
  EXPECT_EQ(spikes.source_id, soldier->id);
  battle.tick();
  // Half of the 30 dealt, before the soldier's armour: 100 - 15 = 85.
  EXPECT_EQ(*enemy->health->hp, 85);
}

TEST_P(HealthTest, DamageAndKillsAreTrackedForTheDealer) {
  Signals sig(SGN_ENTITY_DAMAGED);
  EntityPtr dealer = make("soldier_test");
  EntityPtr enemy = make("enemy_test", 10);
  EntityPtr d1 = hit(enemy, DAMAGE_TRUE, 4, dealer);
  // Tracking is asked for by each record. This one asks for damage and the next for kills, so the
  // 50 of the killing hit adds neither a damage entry nor a second signal.
  d1->damage->track_damage = true;
  battle.tick();
  EntityPtr d2 = hit(enemy, DAMAGE_TRUE, 50, dealer);
  d2->damage->track_kills = true;
  battle.tick();
  ASSERT_EQ(dealer->track_damage->damaged.size(), 1u);
  EXPECT_EQ(dealer->track_damage->damaged[0].target_id, enemy->id);
  EXPECT_EQ(dealer->track_damage->damaged[0].damage, 4);
  EXPECT_EQ(dealer->track_kills->killed, std::vector<int>{enemy->id});
  EXPECT_EQ(sig.count(SGN_ENTITY_DAMAGED), 1);
  // A hit on a soldier marks when it was last hit (its regeneration waits for that).
  hit(dealer, DAMAGE_TRUE, 1);
  battle.tick();
  EXPECT_EQ(dealer->regen->last_hit_ts, store().tick_ts);
}

TEST_P(HealthTest, DeathPaysAndTheBodyLeavesAfterItsLifetime) {
  Signals sig(SGN_ENTITY_KILLED, SGN_GOT_ENEMY_GOLD, SGN_SHOW_GEMS_REWARD);
  EntityPtr e = make("enemy_test");
  e->enemy->gold = 7;
  e->enemy->gems = 12;
  e->health->dead_lifetime = 0.5;
  // A script that sets the hit points itself: no kill signal, yet the enemy dies and pays.
  e->health->hp = 0;
  battle.tick();
  const double died = store().tick_ts;
  EXPECT_TRUE(e->health->dead);
  EXPECT_EQ(e->health->death_ts, died);
  EXPECT_TRUE(e->health_bar->hidden);
  EXPECT_EQ(store().player_gold, 7);
  EXPECT_EQ(store().gems_collected, 12);
  // The kill signal is listened for as well, so its absence from this list is part of the check.
  EXPECT_EQ(sig.lines, (std::vector<std::string>{said(SGN_GOT_ENEMY_GOLD, "7"),
                                                 said(SGN_SHOW_GEMS_REWARD, "12")}));
  // Removed on the first tick after its lifetime: queued when tick_ts > death + 0.5.
  while (store().entities.count(e->id)) {
    // Keeps the loop from running forever if the body is never removed.
    ASSERT_LT(store().tick_ts, died + 1);
    battle.tick();
  }
  // The loop ends after the tick that carried out the removal, which was queued one tick earlier.
  const double removal_queued = store().tick_ts - store().tick_length;
  EXPECT_GT(removal_queued, died + 0.5);
  // One tick before that, the lifetime had not yet been exceeded, so the removal was not late
  // either.
  EXPECT_LE(removal_queued - store().tick_length, died + 0.5);
  // The dead enemy went through the health system on every tick until it left, and was still paid
  // for only once.
  EXPECT_EQ(store().player_gold, 7);
}

TEST_P(HealthTest, HeroesStayAndDeleteNowGoesAtOnce) {
  EntityPtr hero = make("hero_test");
  EntityPtr enemy = make("enemy_test");
  enemy->health->delete_now = true;
  hit(hero, DAMAGE_TRUE, 500);
  hit(enemy, DAMAGE_TRUE, 500);
  battle.tick();
  // The first tick kills and queues the removal; the second takes the enemy out of the store.
  battle.tick();
  EXPECT_FALSE(store().entities.count(enemy->id));
  battle.run_until(store().tick_ts + 5);
  EXPECT_TRUE(store().entities.count(hero->id));
  EXPECT_TRUE(hero->health->dead);
}

TEST_P(HealthTest, DamageKindsAreKeptForTheTickOfDeathOnly) {
  EntityPtr alive = make("enemy_test");
  EntityPtr dying = make("enemy_test", 5);
  hit(alive, DAMAGE_PHYSICAL, 1);
  hit(dying, DAMAGE_EXPLOSION, 50);
  battle.tick();
  EXPECT_EQ(alive->health->last_damage_types, 0u);  // reset at the end of the tick
  EXPECT_EQ(dying->health->last_damage_types, DAMAGE_EXPLOSION);
  battle.tick();
  // The reset passes over the dead, so what killed an entity can still be read while its body lies
  // there.
  EXPECT_EQ(dying->health->last_damage_types, DAMAGE_EXPLOSION);
}

TEST_P(HealthTest, EndlessKillsScoreByToughnessAndSpeed) {
  test_log::FixtureGap gap({"wave_db.ERROR"});
  wave_db.load_value(data("{ gold = 100, score = { scoreEnemyMultiplier = 0.05 } }"),
                     GAME_MODE_ENDLESS, "endless score");
  store().level_mode = GAME_MODE_ENDLESS;
  // Added to the template before the entities are created, because the score needs a speed and
  // enemy_test has no motion component.
  entity_db.add_comps(entity_db.get_template("enemy_test"), {"motion"});
  EntityPtr e = make("enemy_test");
  e->health->armor = 0.2;
  e->health->magic_armor = 0.5;
  e->motion->max_speed = 60;
  EntityPtr slow = make("enemy_test");
  slow->motion->max_speed = 31;
  hit(e, DAMAGE_TRUE, 500);
  battle.tick();
  // The 1.5 is 1 plus the larger of the two armours, 0.5; the smaller 0.2 does not count. The
  // unarmoured enemy below has a factor of 1: 100 x 0.05 x 31 / 30 = 5.1666.
  EXPECT_EQ(store().player_score, 15);  // 1.5 x 100 x 0.05 x 60 / 30
  hit(slow, DAMAGE_TRUE, 500);
  battle.tick();
  EXPECT_EQ(store().player_score, 15 + 5);  // 5.1666 rounds to 5
  // The wave table is global, so the score values loaded here are cleared again for later tests.
  wave_db.init();
}

TEST_P(HealthTest, CountGroupsCountQueuedMembers) {
  Signals sig(SGN_COUNT_GROUP_CHANGED);
  // A system that refuses every second grouped insertion.
  System refuser;
  refuser.name = "refuser";
  // The counter sits behind a shared_ptr so that copies of this function go on counting together.
  // Only the fourth grouped insertion is refused; entities without a count group pass and do not
  // advance it.
  refuser.on_insert = [n = std::make_shared<int>(0)](const EntityPtr& e, Store*) {
    return !(e->count_group && ++*n == 4);
  };
  battle.extra["refuser"] = refuser;
  battle.start({"health", "count_groups", "refuser"});
  auto& concurrent = store().count_groups[std::string(COUNT_GROUP_CONCURRENT)];
  auto& cumulative = store().count_groups[std::string(COUNT_GROUP_CUMULATIVE)];

  std::vector<EntityPtr> bats;
  for (int i = 0; i < 3; ++i) bats.push_back(battle.insert("spawn_grouped"));
  EXPECT_EQ(concurrent["bats"], 3);  // counted when queued
  battle.tick();
  simulation.queue_remove_entity(bats[0]);
  EXPECT_EQ(concurrent["bats"], 3);  // a queued removal counts nothing yet
  battle.tick();
  EXPECT_EQ(concurrent["bats"], 2);

  // The fourth grouped insertion after the three bats, so the one that is refused.
  EntityPtr refused = battle.insert("spawn_grouped");
  EXPECT_EQ(concurrent["bats"], 3);
  battle.tick();
  EXPECT_EQ(concurrent["bats"], 2);  // the refused insertion gives its count back
  EXPECT_FALSE(store().entities.count(refused->id));

  // A member held out of the battle comes back without being counted again.
  bats[1]->count_group->in_limbo = true;
  // The flag makes the removal leave the counter alone and the later insertion skip its increase.
  // That insertion clears the flag, so a later removal counts as usual.
  simulation.queue_remove_entity(bats[1]);
  battle.tick();
  EXPECT_EQ(concurrent["bats"], 2);
  simulation.queue_insert_entity(bats[1]);
  battle.tick();
  EXPECT_EQ(concurrent["bats"], 2);
  EXPECT_FALSE(bats[1]->count_group->in_limbo);

  EntityPtr c = battle.insert("spawn_counted");
  battle.tick();
  simulation.queue_remove_entity(c);
  battle.tick();
  EXPECT_EQ(cumulative["bats"], 1);  // cumulative counters never go down

  EXPECT_EQ(sig.lines.front(), said(SGN_COUNT_GROUP_CHANGED, "1 1"));
  EXPECT_EQ(sig.lines[3], said(SGN_COUNT_GROUP_CHANGED, "2 -1"));
}

TEST_P(HealthTest, ConcurrentCountersNeverGoBelowZero) {
  EntityPtr e = entity_db.create_entity("spawn_grouped");
  // Inserted directly, so never counted; its removal still must not go negative.
  simulation.insert_entity(e);
  simulation.queue_remove_entity(e);
  battle.tick();
  EXPECT_EQ(store().count_groups[std::string(COUNT_GROUP_CONCURRENT)]["bats"], 0);
}

INSTANTIATE_TEST_SUITE_P(TickLengths, HealthTest, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
