/*
 * Checks the battle script helpers by building small entities from inline templates, calling a
 * helper on them and comparing the fields it leaves behind. Most tests are tables: a local Case
 * struct holds the input and the expected state, and one loop runs the rows, printing the row in
 * the failure message. Helpers that only change fields are called on loose entities, while those
 * that queue, remove or animate something run against a Battle, whose ticks carry out the queued
 * work. Where a helper draws random numbers, the test either reseeds the generator to count draws
 * or repeats the call until the whole range should have shown. Hooks, log output and the animation
 * lookup are shared state, so tests set or reset them around the calls they watch.
 */
#include "all/script_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "all/utils.h"
#include "battle_test_support.h"
#include "fmt/printf.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::Battle;
using battle_test::BattleTest;
using battle_test::make;
using battle_test::register_template;

// Turns sprite rotations, which are in radians, into degrees for the pop test.
constexpr double kPi = std::numbers::pi;

// ---- the unit counters ------------------------------------------------------------------------

TEST_F(BattleTest, StunCounterStacksAndNeverGoesBelowZero) {
  register_template("unit", "{unit = {}}");
  register_template("unstunnable", "{unit = {ignore_stun = true}}");
  enum Op { INC, DEC, DEC_ALL };
  // The state expected right after the operation, not a change: steps of one case run in order on
  // the same entity, so every count builds on those before it.
  struct Step {
    Op op;
    int count;
    bool stunned;
  };
  struct Case {
    const char* tpl;
    std::vector<Step> steps;
  };
  // In the first row two stuns bring the count to 2, one release leaves 1 and the unit still
  // stunned, the next reaches 0 and frees it, and one more release stays at 0. The third row shows
  // why the floor matters: a release before any stun must not eat the stun that follows. A unit
  // with ignore_stun never leaves 0.
  const Case cases[] = {
      {"unit", {{INC, 1, true}, {INC, 2, true}, {DEC, 1, true}, {DEC, 0, false}, {DEC, 0, false}}},
      {"unit", {{INC, 1, true}, {INC, 2, true}, {INC, 3, true}, {DEC_ALL, 0, false}}},
      {"unit", {{DEC, 0, false}, {INC, 1, true}}},
      {"unstunnable", {{INC, 0, false}, {INC, 0, false}, {DEC, 0, false}}},
  };
  for (const Case& c : cases) {
    EntityPtr e = make(c.tpl);
    int n = 0;
    for (const Step& s : c.steps) {
      if (s.op == INC) script_utils::stun_inc(e.get());
      if (s.op == DEC) script_utils::stun_dec(e.get());
      // The second argument drops the whole count at once, so three stuns end in a single call.
      if (s.op == DEC_ALL) script_utils::stun_dec(e.get(), true);
      EXPECT_EQ(e->unit->stun_count, s.count) << c.tpl << " step " << n;
      EXPECT_EQ(e->unit->is_stunned, s.stunned) << c.tpl << " step " << n;
      ++n;
    }
  }
  // Absent entities and entities without a unit are ignored.
  EntityPtr bare = std::make_shared<Entity>();
  script_utils::stun_inc(nullptr);
  script_utils::stun_dec(nullptr, true);
  script_utils::stun_inc(bare.get());
  EXPECT_FALSE(bare->unit);
}

// Two values are kept for each kind of armour: the one in effect, held between 0 and 1, and a raw
// sum without limits. Changes are applied to the raw sum and the effective value is derived from
// it, so a buff and its removal cancel even when the limit was hit in between.
TEST_F(BattleTest, ArmourKeepsTheUnclampedSumSoChangesUndoExactly) {
  enum Kind { ARMOR, MAGIC };
  struct Change {
    double amount;  // positive: inc, negative: dec by its size
    double shown;
    double raw;
  };
  struct Case {
    Kind kind;
    double start;
    std::vector<Change> changes;
  };
  // First row: 0.8 + 0.5 gives a raw 1.3 shown as 1, and taking 0.5 off gives 0.8 again. Had the
  // sum been cut to 1, the result would be 0.5. The second row does the same at the lower end: 0.2
  // - 0.5 is -0.3, shown as 0, and adding 0.4 gives 0.1 rather than 0.4.
  const Case cases[] = {
      {ARMOR, 0.8, {{0.5, 1, 1.3}, {-0.5, 0.8, 0.8}}},
      {ARMOR, 0.2, {{-0.5, 0, -0.3}, {0.4, 0.1, 0.1}}},
      {ARMOR, 0, {{0.3, 0.3, 0.3}, {0.9, 1, 1.2}, {-0.3, 0.9, 0.9}}},
      {MAGIC, 0.8, {{0.5, 1, 1.3}, {-0.5, 0.8, 0.8}}},
      {MAGIC, 0.2, {{-0.5, 0, -0.3}}},
  };
  for (const Case& c : cases) {
    EntityPtr e = std::make_shared<Entity>();
    e->health.emplace();
    PerDifficulty& shown = c.kind == ARMOR ? e->health->armor : e->health->magic_armor;
    // Both references point into the health component of this entity, so they stay valid only
    // while that component is not emplaced again.
    std::optional<double>& raw =
        c.kind == ARMOR ? e->health->raw_armor : e->health->raw_magic_armor;
    // Only the effective value is set here. The raw sum is still empty, so the first change has to
    // start it from the effective value; the has_value check after each change relies on that.
    shown = c.start;
    for (const Change& ch : c.changes) {
      if (c.kind == ARMOR) {
        if (ch.amount >= 0) script_utils::armor_inc(e.get(), ch.amount);
        if (ch.amount < 0) script_utils::armor_dec(e.get(), -ch.amount);
      } else {
        if (ch.amount >= 0) script_utils::magic_armor_inc(e.get(), ch.amount);
        if (ch.amount < 0) script_utils::magic_armor_dec(e.get(), -ch.amount);
      }
      EXPECT_NEAR(shown.value(), ch.shown, 1e-12) << c.start << " " << ch.amount;
      ASSERT_TRUE(raw.has_value());
      EXPECT_NEAR(*raw, ch.raw, 1e-12) << c.start << " " << ch.amount;
    }
    // The other kind of armour is untouched.
    EXPECT_FALSE(c.kind == ARMOR ? e->health->raw_magic_armor : e->health->raw_armor);
  }
  // Undoing a buff over the cap gives back the very same number.
  EntityPtr e = std::make_shared<Entity>();
  e->health.emplace();
  e->health->armor = 0.8;
  script_utils::armor_inc(e.get(), 0.5);
  script_utils::armor_dec(e.get(), 0.5);
  // Compared exactly, unlike the table above: an entity whose buffs have all been undone must not
  // drift from its template value.
  EXPECT_EQ(e->health->armor.value(), 0.8);

  // Without health: logged, nothing changes, nothing breaks.
  EntityPtr bare = std::make_shared<Entity>();
  // The capture has to exist before the calls, since it is what the log check below reads.
  LogCapture cap(script_utils::logger());
  script_utils::armor_dec(bare.get(), 0.1);
  script_utils::magic_armor_inc(nullptr, 0.1);
  EXPECT_TRUE(cap.has("has no health component"));
  EXPECT_FALSE(bare->health);
}

// Same counting as for stuns, with one more effect: a tower that has a ui component can be clicked
// only while its count is 0. A tower without ui is still counted and blocked, and an entity that
// also has tower_holder is left alone entirely.
TEST_F(BattleTest, TowerBlockersCountOnBuiltTowersOnly) {
  register_template("tower", "{tower = {}, ui = {}}");
  register_template("tower_no_ui", "{tower = {}}");
  register_template("holder", "{tower = {}, tower_holder = {}, ui = {}}");
  enum Op { INC, DEC, DEC_ALL };
  struct Step {
    Op op;
    int count;
    bool blocked;
  };
  struct Case {
    const char* tpl;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"tower", {{INC, 1, true}, {INC, 2, true}, {DEC, 1, true}, {DEC, 0, false}, {DEC, 0, false}}},
      {"tower", {{INC, 1, true}, {INC, 2, true}, {INC, 3, true}, {DEC_ALL, 0, false}}},
      {"tower_no_ui", {{INC, 1, true}, {DEC, 0, false}}},
      {"holder", {{INC, 0, false}, {INC, 0, false}, {DEC_ALL, 0, false}}},
  };
  for (const Case& c : cases) {
    EntityPtr e = make(c.tpl);
    int n = 0;
    for (const Step& s : c.steps) {
      if (s.op == INC) script_utils::tower_block_inc(e.get());
      if (s.op == DEC) script_utils::tower_block_dec(e.get());
      // With the second argument set, every blocker is released in one call, however many were
      // added.
      if (s.op == DEC_ALL) script_utils::tower_block_dec(e.get(), true);
      EXPECT_EQ(e->tower->block_count, s.count) << c.tpl << " step " << n;
      EXPECT_EQ(e->tower->blocked, s.blocked) << c.tpl << " step " << n;
      if (e->ui) {
        EXPECT_EQ(e->ui->can_click, !s.blocked) << c.tpl << " step " << n;
      }
      ++n;
    }
  }
  script_utils::tower_block_inc(nullptr);
  script_utils::tower_block_dec(nullptr, true);
}

// ---- dodges -------------------------------------------------------------------------------------

int g_can_dodge_calls = 0;
// The hook is bound as a plain function and has no object to keep state in, so its answer and what
// it was called with pass through these globals. The loop below resets the call counter and the
// answer for each case.
bool g_can_dodge_answer = true;
bool g_can_dodge_saw_ranged = false;
Entity* g_can_dodge_source = nullptr;
bool can_dodge_hook(Store*, Entity*, bool ranged, Attack*, Entity* source) {
  ++g_can_dodge_calls;
  g_can_dodge_saw_ranged = ranged;
  g_can_dodge_source = source;
  return g_can_dodge_answer;
}

// A dodge is decided by cheap tests first and by a random roll only if those pass. Whether the
// roll took place matters in itself, because an extra draw would shift every later random number
// of the battle.
TEST_F(BattleTest, DodgeRollsOnlyWhenEveryFreeTestPasses) {
  // The defaults describe a unit that surely dodges a melee hit: chance 1, no cooldown, not
  // stunned, no magic needed. Each row therefore changes only the condition it is about.
  struct Case {
    const char* name;
    double chance = 1;
    std::optional<double> cooldown = std::nullopt;
    double dodge_ts = 0;
    bool dodge_ranged = false;
    bool requires_magic = false;
    bool enemy = false;
    bool enemy_magic = true;
    bool stunned = false;
    bool hit_ranged = false;
    std::optional<uint32_t> attack_type = std::nullopt;
    double now = 50;
    bool hook = false;
    bool hook_answer = true;
    bool dodges;
    bool draws;  // whether a random number was drawn
  };
  // The cooldown test is strict: with a last dodge at 10 and a cooldown of 2, time 12 gives 12 -
  // 10 = 2, which is not more than 2, while 12.1 passes. A chance of 0 and a refusing hook both
  // still use up a draw, so neither counts as one of the free tests.
  const Case cases[] = {
      {.name = "sure dodge", .dodges = true, .draws = true},
      {.name = "no chance", .chance = 0, .dodges = false, .draws = true},
      {.name = "stunned", .stunned = true, .dodges = false, .draws = false},
      {.name = "ranged hit, melee dodge", .hit_ranged = true, .dodges = false, .draws = false},
      {.name = "ranged hit, ranged dodge",
       .dodge_ranged = true,
       .hit_ranged = true,
       .dodges = true,
       .draws = true},
      {.name = "magic needed, not an enemy",
       .requires_magic = true,
       .dodges = false,
       .draws = false},
      {.name = "magic needed, silenced enemy",
       .requires_magic = true,
       .enemy = true,
       .enemy_magic = false,
       .dodges = false,
       .draws = false},
      {.name = "magic needed, magic enemy",
       .requires_magic = true,
       .enemy = true,
       .dodges = true,
       .draws = true},
      {.name = "cooldown not over at its end",
       .cooldown = 2,
       .dodge_ts = 10,
       .now = 12,
       .dodges = false,
       .draws = false},
      {.name = "cooldown over just after",
       .cooldown = 2,
       .dodge_ts = 10,
       .now = 12.1,
       .dodges = true,
       .draws = true},
      {.name = "no-dodge damage",
       .attack_type = DAMAGE_PHYSICAL | DAMAGE_NO_DODGE,
       .dodges = false,
       .draws = false},
      {.name = "plain damage", .attack_type = DAMAGE_PHYSICAL, .dodges = true, .draws = true},
      {.name = "hook refuses", .hook = true, .hook_answer = false, .dodges = false, .draws = true},
      {.name = "hook agrees", .hook = true, .dodges = true, .draws = true},
  };
  const CanDodgeFn hook = CanDodgeFn::bind("test.script_utils.can_dodge", &can_dodge_hook);
  register_template("dodger", "{unit = {}, dodge = {}}");
  for (const Case& c : cases) {
    Store store;
    store.tick_ts = c.now;
    EntityPtr u = make("dodger");
    EntityPtr source = make("dodger");
    // The enemy component is added only on request, as requires_magic is refused both for a unit
    // without it and for one whose can_do_magic is off.
    if (c.enemy) {
      u->enemy.emplace();
      u->enemy->can_do_magic = c.enemy_magic;
    }
    Dodge& d = *u->dodge;
    d.chance = c.chance;
    d.cooldown = c.cooldown;
    d.ts = c.dodge_ts;
    d.ranged = c.dodge_ranged;
    d.requires_magic = c.requires_magic;
    if (c.hook) d.can_dodge = hook;
    u->unit->is_stunned = c.stunned;
    Attack attack;
    attack.damage_type = c.attack_type;
    attack.hit_time = 0.25;
    g_can_dodge_calls = 0;
    g_can_dodge_answer = c.hook_answer;

    // Counts draws from outside: after seeding, the number drawn next is the first of the sequence
    // if the helper drew nothing and the second if it drew once. The same seed is then replayed to
    // learn both numbers.
    zcore::random_seed(99);
    const bool got =
        script_utils::unit_dodges(&store, u.get(), c.hit_ranged, &attack, source.get());
    const double next = zcore::random();
    zcore::random_seed(99);
    const double first = zcore::random();
    const double second = zcore::random();

    EXPECT_EQ(got, c.dodges) << c.name;
    EXPECT_EQ(next, c.draws ? second : first) << c.name << ": random draw";
    // A failed dodge must leave no trace: active and last_attack are set only on success, when
    // last_attack also carries the hit_time of the attack that was dodged.
    EXPECT_EQ(d.active, c.dodges) << c.name;
    EXPECT_EQ(d.last_attack.has_value(), c.dodges) << c.name;
    if (c.dodges) {
      EXPECT_EQ(d.last_attack->hit_time, 0.25) << c.name;
    }
    // The hook's arguments are looked at only in rows where the roll was reached, which holds for
    // both rows that set a hook.
    if (c.hook && c.draws) {
      EXPECT_EQ(g_can_dodge_calls, 1) << c.name;
      EXPECT_EQ(g_can_dodge_saw_ranged, c.hit_ranged) << c.name;
      EXPECT_EQ(g_can_dodge_source, source.get()) << c.name;
    }
  }
  // No dodge record: never.
  Store store;
  register_template("plain", "{unit = {}}");
  EXPECT_FALSE(script_utils::unit_dodges(&store, make("plain").get(), false));
}

// With 4000 rolls at 0.3 the share has a standard deviation of about 0.007, so the tolerance of
// 0.03 is roughly four of them: wide enough for chance, narrow enough to notice a wrong
// probability.
TEST_F(BattleTest, DodgeChanceIsTheShareOfRollsThatSucceed) {
  register_template("dodger", "{unit = {}, dodge = {chance = 0.3}}");
  Store store;
  EntityPtr u = make("dodger");
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    if (script_utils::unit_dodges(&store, u.get(), false)) ++hits;
    // Every roll starts from a unit that is not in the middle of a dodge.
    u->dodge->active = false;
  }
  EXPECT_NEAR(hits / 4000.0, 0.3, 0.03);
}

// ---- modifiers, auras, click proxies ------------------------------------------------------------

class OwnedEffects : public BattleTest {
 protected:
  // Builds one scene shared by the tests below: an owner with two mod_a, one mod_b and two auras,
  // and a second unit carrying a mod_a of its own. That foreign modifier and the untracked aura
  // are the controls, which calls made for the owner must leave alone.
  void SetUp() override {
    BattleTest::SetUp();
    register_template("unit", "{unit = {}}");
    // Two sprites, so that the hiding test can have one sprite hidden in advance and the other not
    // within the same modifier.
    register_template("mod_a", "{modifier = {type = 6}, render = {sprites = {{}, {}}}}");
    register_template("mod_b", "{modifier = {type = 5}, render = {sprites = {{}}}}");
    register_template("aura_x", "{aura = {track_source = true}, render = {sprites = {{}}}}");
    battle = std::make_unique<Battle>(std::vector<std::string>{});
    owner = make("unit");
    other = make("unit");
    battle->insert(owner);
    battle->insert(other);
    // The two units get a tick of their own so that they are in the store before modifiers that
    // name their ids are inserted.
    battle->ticks(1);
    // The link to the owner is the id in target_id and has to be set before the insert. Auras are
    // linked by source_id instead, and count as owned only while track_source is on.
    auto mod = [&](const char* tpl, const EntityPtr& on) {
      EntityPtr m = make(tpl);
      m->modifier->target_id = on->id;
      battle->insert(m);
      return m;
    };
    a1 = mod("mod_a", owner);
    a2 = mod("mod_a", owner);
    b1 = mod("mod_b", owner);
    foreign = mod("mod_a", other);
    aura = make("aura_x");
    aura->aura->source_id = owner->id;
    untracked = make("aura_x");
    untracked->aura->source_id = owner->id;
    untracked->aura->track_source = false;
    battle->insert(aura);
    battle->insert(untracked);
    battle->ticks(1);
  }
  // Collects ids into a set, so that comparisons do not depend on the order in which the store is
  // walked.
  std::set<int> pending() const {
    std::set<int> out;
    for (const auto& [id, e] : battle->store->entities) {
      if (e->pending_removal) out.insert(id);
    }
    return out;
  }
  std::unique_ptr<Battle> battle;
  // Shared pointers held by the fixture keep the entities readable after the store has dropped
  // them.
  EntityPtr owner, other, a1, a2, b1, foreign, aura, untracked;
};

// The filters combine: an entity is marked only if it matches the template or type asked for and
// is not of the excluded template. Asking for mod_a while excluding mod_a therefore marks nothing.
TEST_F(OwnedEffects, RemovalFiltersByTemplateTypeAndExclusion) {
  struct Case {
    const char* name;
    std::optional<std::string> tpl;
    std::optional<int> type;
    std::optional<std::string> excluded;
    std::vector<EntityPtr> removed;
  };
  const Case cases[] = {
      {"all", {}, {}, {}, {a1, a2, b1}},
      {"by template", "mod_a", {}, {}, {a1, a2}},
      {"excluding a template", {}, {}, "mod_a", {b1}},
      {"template and the same excluded", "mod_a", {}, "mod_a", {}},
      {"unknown template", "mod_z", {}, {}, {}},
      {"by type", {}, MOD_TYPE_SLOW, {}, {b1}},
      {"by type, excluded", {}, MOD_TYPE_STUN, "mod_a", {}},
  };
  for (const Case& c : cases) {
    // No tick runs between rows, so marks from the previous row would still be there. They are
    // wiped here, and the store's own list of removals is cleared at the end of each row.
    for (const auto& [id, e] : battle->store->entities) e->pending_removal = false;
    Store* s = battle->store.get();
    if (c.type) {
      // Type and template filters are separate functions, so a row with a type never uses its
      // template field.
      script_utils::remove_modifiers_by_type(s, owner.get(), *c.type, c.excluded);
    } else {
      script_utils::remove_modifiers(s, owner.get(), c.tpl, c.excluded);
    }
    std::set<int> want;
    for (const EntityPtr& m : c.removed) want.insert(m->id);
    EXPECT_EQ(pending(), want) << c.name;
    s->pending_removals.clear();
  }
}

// Removal has two stages: the call only sets pending_removal, and the next tick takes the entity
// out of the store. Code running later in the same tick can still find a removed modifier and has
// to look at the mark.
TEST_F(OwnedEffects, RemovedModifiersStayUntilTheNextTick) {
  script_utils::remove_modifiers(battle->store.get(), owner.get());
  script_utils::remove_auras(battle->store.get(), owner.get());
  EXPECT_TRUE(battle->has(a1)) << "still in the store, marked";
  EXPECT_TRUE(a1->pending_removal);
  EXPECT_TRUE(aura->pending_removal);
  EXPECT_FALSE(untracked->pending_removal) << "an aura that does not track its source stays";
  battle->ticks(1);
  EXPECT_FALSE(battle->has(a1));
  EXPECT_FALSE(battle->has(b1));
  EXPECT_FALSE(battle->has(aura));
  EXPECT_TRUE(battle->has(foreign));
  EXPECT_TRUE(battle->has(untracked));
}

// Hiding with the third argument set adds a level on top of what was there, and showing with it
// set takes one level off. A sprite is visible again only when no level is left, which lets
// several scripts hide the same effects without knowing of each other.
TEST_F(OwnedEffects, HidingNestsAndSkipsTheExcludedModifier) {
  Store* s = battle->store.get();
  // A sprite hidden beforehand stays hidden through a keep/restore pair.
  a1->render->sprites[0].hidden = true;
  // The last argument names a single entity to skip, not a template.
  script_utils::hide_modifiers(s, owner.get(), true, b1.get());
  EXPECT_TRUE(a1->render->sprites[0].hidden);
  EXPECT_TRUE(a1->render->sprites[1].hidden);
  EXPECT_TRUE(a2->render->sprites[0].hidden);
  EXPECT_FALSE(b1->render->sprites[0].hidden) << "excluded";
  EXPECT_FALSE(foreign->render->sprites[0].hidden);
  // Sprite 0 of a1 had been hidden by hand, so removing one level leaves it hidden, while sprite
  // 1, hidden only by the call above, shows again.
  script_utils::show_modifiers(s, owner.get(), true);
  EXPECT_TRUE(a1->render->sprites[0].hidden);
  EXPECT_FALSE(a1->render->sprites[1].hidden);
  EXPECT_FALSE(a2->render->sprites[0].hidden);
  // Without restore everything shows at once.
  script_utils::show_modifiers(s, owner.get(), false);
  EXPECT_FALSE(a1->render->sprites[0].hidden);

  // Two hides need two shows. The aura that does not track its source is not treated as the
  // owner's and stays visible throughout.
  script_utils::hide_auras(s, owner.get(), true);
  script_utils::hide_auras(s, owner.get(), true);
  EXPECT_TRUE(aura->render->sprites[0].hidden);
  EXPECT_FALSE(untracked->render->sprites[0].hidden);
  script_utils::show_auras(s, owner.get(), true);
  EXPECT_TRUE(aura->render->sprites[0].hidden) << "one of two hides remains";
  script_utils::show_auras(s, owner.get(), true);
  EXPECT_FALSE(aura->render->sprites[0].hidden);
}

TEST_F(OwnedEffects, HasModifiersIsTheEntityQuery) {
  // Returns a flag together with the matching entities. The foreign modifier and both mod_a are in
  // the same store, so a list of exactly one shows that owner and template are both applied.
  auto [any, list] = script_utils::has_modifiers(battle->store.get(), *owner, "mod_b");
  EXPECT_TRUE(any);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], b1);
}

// Proxies are stored as entity ids, in the order they were added, on the entity that has the ui
// component. The destination needs no ui of its own.
TEST_F(BattleTest, ClickProxiesAddRemoveAndRefuseWithoutUi) {
  register_template("clickable", "{ui = {}}");
  register_template("plain", "{pos = {}}");
  EntityPtr proxy = make("clickable");
  EntityPtr dest = make("plain");
  EntityPtr dest2 = make("plain");
  script_utils::ui_click_proxy_add(proxy.get(), dest.get());
  script_utils::ui_click_proxy_add(proxy.get(), dest2.get());
  EXPECT_EQ(proxy->ui->click_proxies, (std::vector<int>{dest->id, dest2->id}));
  script_utils::ui_click_proxy_remove(proxy.get(), dest.get());
  EXPECT_EQ(proxy->ui->click_proxies, (std::vector<int>{dest2->id}));
  // Removing an id that is no longer listed changes nothing; in particular it must not take out
  // the other entry.
  script_utils::ui_click_proxy_remove(proxy.get(), dest.get());
  EXPECT_EQ(proxy->ui->click_proxies.size(), 1u);

  LogCapture cap(script_utils::logger());
  // The roles are swapped here: the entity without ui is now the proxy. The call logs the refusal
  // and must not create a ui component as a side effect.
  script_utils::ui_click_proxy_add(dest.get(), proxy.get());
  EXPECT_TRUE(
      cap.has(fmt::sprintf("cannot proxy. entity has no ui component: (%d)plain", dest->id)));
  EXPECT_FALSE(dest->ui);
  script_utils::ui_click_proxy_remove(dest.get(), proxy.get());
}

// ---- damage records ---------------------------------------------------------------------------

TEST_F(BattleTest, BulletDamageAddsLevelsRoundsUpAndDealsAtLeastOne) {
  register_template("damage", "{damage = {}}");
  // The increments are per level. In the level 2 row the minimum is 10 + 2 * 5 = 20 and the
  // maximum 20 + 2 * (5 + 3) = 36, since damage_inc applies to both ends and the other two to one
  // end each. The tiny factor row gives 10 * 0.05 = 0.5, which rounds up to 1.
  struct Case {
    const char* name;
    double vmin, vmax;
    int level = 0;
    std::optional<double> inc, min_inc, max_inc;
    double factor = 1;
    double lo, hi;  // the values the record may take
  };
  // In the min increment row the minimum grows to 10 + 3 * 2 = 16 and passes the maximum of 10.
  // The range is then crossed, and the value still has to fall between the two ends.
  const Case cases[] = {
      {"fixed", 10, 10, 0, {}, {}, {}, 1, 10, 10},
      {"tiny factor", 10, 10, 0, {}, {}, {}, 0.05, 1, 1},
      {"zero", 0, 0, 0, {}, {}, {}, 1, 1, 1},
      {"level 2", 10, 20, 2, 5, {}, 3, 1, 20, 36},
      {"level 0 ignores increments", 10, 20, 0, 5, 5, 5, 1, 10, 20},
      {"min increment", 10, 10, 3, {}, 2, {}, 1, 10, 16},
      {"half", 10, 20, 0, {}, {}, {}, 0.5, 5, 10},
  };
  for (const Case& c : cases) {
    Bullet b;
    b.damage_min = c.vmin;
    b.damage_max = c.vmax;
    b.level = c.level;
    b.damage_inc = c.inc;
    b.damage_min_inc = c.min_inc;
    b.damage_max_inc = c.max_inc;
    b.damage_factor = c.factor;
    std::set<double> seen;
    // Many draws per row, because one could land inside the bounds by luck. The level 2 row also
    // needs both 21 and 36 to turn up, which is practically certain in 600 draws if its 16 whole
    // values are about equally likely.
    for (int i = 0; i < 600; ++i) {
      EntityPtr d = script_utils::create_bullet_damage(b, 7, 8);
      ASSERT_TRUE(d && d->damage);
      const double v = d->damage->value;
      EXPECT_GE(v, c.lo) << c.name;
      EXPECT_LE(v, c.hi) << c.name;
      EXPECT_EQ(v, std::ceil(v)) << c.name;
      seen.insert(v);
    }
    // Wrapping one side in std::string compares the text; two plain char pointers would be
    // compared by address.
    if (c.name == std::string("level 2")) {
      // Rounding up: 20 only for a draw of exactly 0; 21 and 36 both come up.
      EXPECT_EQ(seen.count(20), 0u);
      EXPECT_EQ(*seen.begin(), 21);
      EXPECT_EQ(*seen.rbegin(), 36);
    }
  }
}

// Each copied field gets a value unlike its neighbours', so two fields swapped in the copy would
// show. Minimum and maximum are equal to take chance out of the damage value.
TEST_F(BattleTest, DamageRecordsCarryTheShootersFields) {
  register_template("damage", "{damage = {}}");
  Bullet b;
  b.damage_min = 3;
  b.damage_max = 3;
  b.damage_type = DAMAGE_MAGICAL;
  b.reduce_armor = 0.1;
  b.reduce_magic_armor = 0.2;
  b.xp_gain_factor = 1.5;
  b.xp_dest_id = 42;
  b.pop = std::vector<std::string>{"pop_zap"};
  b.pop_chance = 0.5;
  b.pop_conds = DR_KILL;
  b.track_damage = true;
  EntityPtr e = script_utils::create_bullet_damage(b, 7, 8);
  EXPECT_EQ(e->template_name, "damage");
  const Damage& d = *e->damage;
  EXPECT_EQ(d.value, 3);
  EXPECT_EQ(d.damage_type, DAMAGE_MAGICAL);
  EXPECT_EQ(d.reduce_armor, 0.1);
  EXPECT_EQ(d.reduce_magic_armor, 0.2);
  EXPECT_EQ(d.xp_gain_factor, 1.5);
  EXPECT_EQ(d.xp_dest_id, 42);
  EXPECT_EQ(d.pop, b.pop);
  EXPECT_EQ(d.pop_chance, 0.5);
  EXPECT_EQ(d.pop_conds, DR_KILL);
  EXPECT_TRUE(d.track_damage);
  EXPECT_EQ(d.target_id, 7);
  EXPECT_EQ(d.source_id, 8);

  // Attacks go through a separate function with narrower rules: no floor of 1, and the pop list
  // set here must not reach the record.
  Attack a;
  a.damage_min = 0;
  a.damage_max = 0;
  a.damage_type = DAMAGE_PHYSICAL;
  a.pop = std::vector<std::string>{"pop_zap"};
  EntityPtr z = script_utils::create_attack_damage(a, 1, 2);
  EXPECT_EQ(z->damage->value, 0) << "no minimum of 1 for attacks";
  EXPECT_EQ(z->damage->damage_type, DAMAGE_PHYSICAL);
  EXPECT_FALSE(z->damage->pop) << "only the type and the ids are copied";
  EXPECT_EQ(z->damage->target_id, 1);
  EXPECT_EQ(z->damage->source_id, 2);

  // The level arithmetic is the same as for bullets: 10 + 2 * 5 = 20 up to 20 + 2 * (5 + 3) = 36.
  a.damage_min = 10;
  a.damage_max = 20;
  a.level = 2;
  a.damage_inc = 5;
  a.damage_max_inc = 3;
  a.damage_type.reset();
  for (int i = 0; i < 200; ++i) {
    EntityPtr r = script_utils::create_attack_damage(a, 1, 2);
    EXPECT_GE(r->damage->value, 20);
    EXPECT_LE(r->damage->value, 36);
    EXPECT_EQ(r->damage->damage_type, DAMAGE_TRUE) << "the record's own type without one";
  }

  // Queued records go to the end of the store's queue.
  Store store;
  script_utils::queue_damage(&store, e);
  script_utils::queue_damage(&store, z);
  // A null record is ignored and not queued, as the size of 2 below confirms.
  script_utils::queue_damage(&store, nullptr);
  ASSERT_EQ(store.damage_queue.size(), 2u);
  EXPECT_EQ(store.damage_queue[1], z);
}

// Damage of the two armour types lowers armour and not hit points, and keeps the raw sum just as
// direct calls do. Here 0.3 - 0.5 leaves raw -0.2 and shows 0, so adding 0.5 later returns to 0.3;
// counting from the shown 0 would give 0.5.
TEST_F(BattleTest, ArmourDamageGoesThroughTheSharedArmourRoutines) {
  register_template("damage", "{damage = {}}");
  register_template("target", "{health = {armor = 0.3, magic_armor = 0.1, hp_max = 50}}");
  Battle battle({"health"});
  EntityPtr t = make("target");
  battle.insert(t);
  // The records name their target by id, so the target has to be in the store before the tick that
  // works through the queue.
  battle.ticks(1);
  for (auto [type, value] : {std::pair{DAMAGE_ARMOR, 0.5}, std::pair{DAMAGE_MAGICAL_ARMOR, 0.05}}) {
    EntityPtr d = battle_test::make("damage");
    d->damage->damage_type = type;
    // For these types the value is an amount of armour on the 0 to 1 scale.
    d->damage->value = value;
    d->damage->target_id = t->id;
    script_utils::queue_damage(battle.store.get(), d);
  }
  battle.ticks(1);
  EXPECT_EQ(t->health->armor.value(), 0);
  EXPECT_NEAR(*t->health->raw_armor, -0.2, 1e-12);
  EXPECT_NEAR(t->health->magic_armor.value(), 0.05, 1e-12);
  script_utils::armor_inc(t.get(), 0.5);
  EXPECT_NEAR(t->health->armor.value(), 0.3, 1e-12) << "the reduction undone exactly";
}

// ---- attack timing and silenced powers --------------------------------------------------------

TEST_F(BattleTest, DelayedAttackIsReadyOnTheFirstTickThatFarAhead) {
  Store store;
  Attack a;
  a.cooldown = 3;
  store.tick_ts = 100;
  // The start time is moved back so that the cooldown ends 0.5 s from now: 100 - 3 + 0.5 = 97.5,
  // less a tiny margin. The margin is needed because readiness is a strict comparison: with
  // exactly 97.5 the attack would not be ready at 100.5, as 3 is not more than 3.
  script_utils::delay_attack(&store, &a, 0.5);
  EXPECT_LT(a.ts, 97.5);
  EXPECT_GT(a.ts, 97.4999);
  auto ready = [&](double now) { return now - a.ts > a.cooldown.value(); };
  EXPECT_FALSE(ready(100.4));
  EXPECT_TRUE(ready(100.5));

  // Driven by the clock at both tick lengths: ready on the first tick at least 4 frames on.
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    // Different starting ticks give different rounding in the clock, and the margin has to cover
    // it early and late in a battle without letting the attack go a tick too soon.
    for (int start : {0, 17, 3001}) {
      store.tick_ts = start * tl;
      script_utils::delay_attack(&store, &a, script_utils::fts(4));
      int first_ready = -1;
      for (int t = start; t < start + 20 && first_ready < 0; ++t) {
        if (ready(t * tl)) first_ready = t;
      }
      // Holds how many ticks make one frame of 1/30 s: 1 at the long tick and 2 at the short one.
      // Four frames are thus 4 or 8 ticks.
      const int frames_per_tick = tl < 1.0 / 45 ? 2 : 1;
      EXPECT_EQ(first_ready, start + 4 * frames_per_tick) << tl << " " << start;
    }
  }
}

// While a tower cannot do magic, the attacks its powers use have their cooldowns frozen. The first
// silenced update stores the time in silence_ts, and the first update after the silence moves ts
// forward by the time spent silenced and clears the mark.
TEST_F(BattleTest, SilencedPowersResumeTheirCooldownWhereItStopped) {
  register_template("tower",
                    "{tower = {}, attacks = {list = {{cooldown = 10, ts = 5}, {cooldown = 4, ts = "
                    "8}, {cooldown = 1, ts = 1}}}}");
  EntityPtr t = make("tower");
  t->powers.emplace();
  Power p1, p2, stray, plain;
  // attack_idx counts from 1, so these two powers use list[0] and list[1]. An index past the end
  // of the list, like 9 for three attacks, and a power without an index must both be passed over.
  p1.attack_idx = 1;
  p2.attack_idx = 2;
  stray.attack_idx = 9;
  (*t->powers)["one"] = p1;
  (*t->powers)["two"] = p2;
  (*t->powers)["stray"] = stray;
  (*t->powers)["plain"] = plain;
  auto& list = t->attacks->list;
  Store store;

  store.tick_ts = 12;
  script_utils::tower_update_silenced_powers(&store, t.get());
  EXPECT_FALSE(list[0].silence_ts) << "not silenced";

  t->tower->can_do_magic = false;
  script_utils::tower_update_silenced_powers(&store, t.get());
  // A second update during the same silence must not overwrite the stored time, or the part of the
  // silence before it would count as cooldown.
  store.tick_ts = 15;
  script_utils::tower_update_silenced_powers(&store, t.get());
  EXPECT_EQ(list[0].silence_ts, 12) << "the first silenced tick is kept";
  EXPECT_EQ(list[1].silence_ts, 12);
  EXPECT_FALSE(list[2].silence_ts) << "no power uses it";

  t->tower->can_do_magic = true;
  store.tick_ts = 20;
  script_utils::tower_update_silenced_powers(&store, t.get());
  // The silence lasted from 12 to 20, so each start moves by 8: 5 becomes 13 and 8 becomes 16. The
  // time already served is the same as before it: 12 - 5 = 7 and 20 - 13 = 7.
  EXPECT_EQ(list[0].ts, 13) << "7 s into its cooldown before, 7 s now";
  EXPECT_EQ(list[1].ts, 16);
  EXPECT_EQ(list[2].ts, 1);
  EXPECT_FALSE(list[0].silence_ts);
  EXPECT_FALSE(list[1].silence_ts);
  // With the mark cleared, another update outside a silence finds nothing to resume. Shifting
  // again would lengthen the cooldown on every tick.
  script_utils::tower_update_silenced_powers(&store, t.get());
  EXPECT_EQ(list[0].ts, 13) << "resumed once";
}

// ---- sprites, pops and fades ------------------------------------------------------------------

TEST_F(BattleTest, InsertedSpritesStartTheirClocksAndEnterNextTick) {
  test_log::FixtureGap gap({"entity_db.ERROR"});
  // One sprite is flipped in the template and one is not, so the checks show that the flip
  // argument overrides the template in both directions.
  register_template("fx", "{pos = {}, render = {sprites = {{flip_x = true}, {}}}}");
  Battle battle({});
  // Moves the clock off zero, so that a sprite whose start time was never set cannot pass by
  // accident.
  battle.ticks(30);
  const double now = battle.store->tick_ts;
  EntityPtr e = script_utils::insert_sprite(battle.store.get(), "fx", v(10, 20));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->pos->x, 10);
  EXPECT_EQ(e->pos->y, 20);
  for (const Sprite& s : e->render->sprites) {
    EXPECT_EQ(s.ts, now);
    EXPECT_FALSE(s.flip_x) << "not flipped unless asked";
  }
  // The last argument shifts the sprites' start time: -0.5 makes the animation appear to have
  // begun half a second ago.
  EntityPtr f = script_utils::insert_sprite(battle.store.get(), "fx", v(1, 2), true, -0.5);
  for (const Sprite& s : f->render->sprites) {
    EXPECT_EQ(s.ts, now - 0.5);
    EXPECT_TRUE(s.flip_x);
  }
  // The returned entity can be adjusted at once, but it joins the store only on the next tick.
  EXPECT_FALSE(battle.has(e));
  battle.ticks(1);
  EXPECT_TRUE(battle.has(e));
  EXPECT_TRUE(battle.has(f));
  EXPECT_FALSE(script_utils::insert_sprite(battle.store.get(), "no_such_fx", v(0, 0)));
}

// A pop is chosen at random from the given names, raised by its template's pop_y_offset if it has
// one (200 + 30 = 230) and turned by a whole number of degrees between -21 and 21. Unlike
// insert_sprite, this only builds the entity.
TEST_F(BattleTest, PopsRiseByTheirOffsetTurnALittleAndAreNotQueued) {
  register_template("pop_a", "{pos = {}, pop_y_offset = 30, render = {sprites = {{}}}}");
  register_template("pop_b", "{pos = {}, render = {sprites = {{}}}}");
  register_template("arrow", "{pos = {x = 5, y = 6}, bullet = {pop = {\"pop_b\"}}}");
  register_template("rock", "{pos = {}, bullet = {}}");
  Battle battle({});
  battle.ticks(10);
  Store* s = battle.store.get();
  std::set<std::string> names;
  std::set<long> degrees;
  // Repeated so that both names and both extreme angles are expected to come up at least once.
  for (int i = 0; i < 400; ++i) {
    EntityPtr p = script_utils::create_pop(s, v(100, 200), {"pop_a", "pop_b"});
    ASSERT_TRUE(p);
    names.insert(p->template_name);
    EXPECT_EQ(p->pos->x, 100);
    EXPECT_EQ(p->pos->y, p->template_name == "pop_a" ? 230 : 200);
    const Sprite& sp = p->render->sprites[0];
    EXPECT_EQ(sp.ts, s->tick_ts);
    const double deg = sp.r * 180 / kPi;
    EXPECT_NEAR(deg, std::round(deg), 1e-9);
    degrees.insert(std::lround(deg));
  }
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(*degrees.begin(), -21);
  EXPECT_EQ(*degrees.rbegin(), 21);
  EXPECT_TRUE(s->pending_inserts.empty()) << "the caller queues pops";
  EXPECT_FALSE(script_utils::create_pop(s, v(0, 0), {}));

  // Takes the names and the position from the bullet itself. A bullet without a pop list gives
  // null, as an empty list does above.
  EntityPtr bp = script_utils::create_bullet_pop(s, make("arrow").get());
  ASSERT_TRUE(bp);
  EXPECT_EQ(bp->template_name, "pop_b");
  EXPECT_EQ(bp->pos->x, 5);
  EXPECT_EQ(bp->pos->y, 6);
  EXPECT_FALSE(script_utils::create_bullet_pop(s, make("rock").get()));
}

// The fade is a tween with one property per sprite: full alpha until the delay of 1 s is over,
// then down to 0 within 0.5 s. It is run at both tick lengths because its timing must follow the
// clock and not the number of ticks.
TEST_F(BattleTest, FadeOutRunsOnEverySpriteAndTheEntityStays) {
  register_template("body", "{pos = {}, render = {sprites = {{}, {}}}}");
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle battle({"tween"}, tl);
    EntityPtr e = make("body");
    battle.insert(e);
    battle.ticks(3);
    const double start = battle.store->tick_ts;
    script_utils::fade_out_entity(battle.store.get(), e.get(), 1, 0.5);
    ASSERT_TRUE(e->tween);
    EXPECT_FALSE(e->tween->remove);
    ASSERT_EQ(e->tween->props.size(), 2u);
    // Sprite ids count from 1, so the second property drives sprites[1].
    EXPECT_EQ(e->tween->props[1].sprite_id, SpriteIds{2});

    // Second call: logged, the first fade goes on unchanged.
    LogCapture cap(script_utils::logger());
    script_utils::fade_out_entity(battle.store.get(), e.get(), 0, 5);
    EXPECT_TRUE(cap.has(fmt::sprintf("entity %d already has tween. cannot be faded out", e->id)));
    // The last key lies at delay plus duration, 1 + 0.5 = 1.5. Had the second call been accepted,
    // it would lie at 0 + 5.
    EXPECT_EQ(e->tween->props[0].keys.back().time, 1.5);

    while (battle.store->tick_ts - start < 0.9) battle.ticks(1);
    // Checked shortly before the delay runs out, then halfway down the ramp, then after its end,
    // leaving room for the size of a tick around each moment.
    EXPECT_EQ(e->render->sprites[0].alpha, 255) << tl;
    while (battle.store->tick_ts - start < 1.25) battle.ticks(1);
    EXPECT_GT(e->render->sprites[1].alpha, 0) << tl;
    EXPECT_LT(e->render->sprites[1].alpha, 255) << tl;
    while (battle.store->tick_ts - start < 1.6) battle.ticks(1);
    EXPECT_EQ(e->render->sprites[0].alpha, 0) << tl;
    EXPECT_EQ(e->render->sprites[1].alpha, 0) << tl;
    // Extra ticks after the fade give a removal time to happen, if one had been requested.
    battle.ticks(5);
    EXPECT_TRUE(battle.has(e)) << "the fade does not remove the entity";
  }
}

// ---- death spawns -----------------------------------------------------------------------------

struct SpawnAt {
  int spi;
  int ni;
};

class DeathSpawnsTest : public BattleTest {
 protected:
  // Puts a flipped mother at node 40 of sub-path 1 on a straight road. The road is loaded before
  // any entity that refers to it is made, and the clock is advanced so that start times differ
  // from zero.
  void SetUp() override {
    BattleTest::SetUp();
    register_template("spawnling",
                      "{pos = {}, nav_path = {}, render = {sprites = {{name = \"walk\"}}}}");
    register_template("still", "{pos = {}, render = {sprites = {{}}}}");
    register_template("death_fx", "{pos = {}, render = {sprites = {{}}}}");
    battle_test::load_paths({battle_test::straight_path(0, 150, 60)});
    register_template("mother",
                      "{pos = {x = 300, y = 150}, nav_path = {pi = 1, spi = 1, ni = 40}, "
                      "render = {sprites = {{flip_x = true}}}, death_spawns = {name = "
                      "\"spawnling\"}}");
    battle = std::make_unique<Battle>(std::vector<std::string>{});
    battle->ticks(12);
  }
  // Reads the insert queue in order, so the tests can check which spawn comes first. No tick may
  // run before this, as it would empty the queue.
  std::vector<EntityPtr> queued(const std::string& tpl) const {
    std::vector<EntityPtr> out;
    for (const EntityPtr& e : battle->store->pending_inserts) {
      if (e->template_name == tpl) out.push_back(e);
    }
    return out;
  }
  std::unique_ptr<Battle> battle;
};

TEST_F(DeathSpawnsTest, SpawnsSpreadOverTheSubPaths) {
  struct Case {
    int quantity;
    int spread;
    int spi;
    // Expected places in the order the spawns are queued.
    std::vector<SpawnAt> want;
    int ni = 40;
  };
  // Spawn i takes the sub-path i steps after the mother's, going round 1, 2, 3. The first two
  // stand spread nodes ahead of her; each later group of three is two spreads further back. From
  // node 40 with spread 5 that gives rows at 45, 35 and 25. A spread of 0 puts all of them on her
  // own sub-path, two nodes ahead.
  const Case cases[] = {
      {3, 5, 1, {{2, 45}, {3, 45}, {1, 35}}},
      {8, 5, 1, {{2, 45}, {3, 45}, {1, 35}, {2, 35}, {3, 35}, {1, 25}, {2, 25}, {3, 25}}},
      {3, 4, 3, {{1, 44}, {2, 44}, {3, 36}}},
      {3, 0, 2, {{2, 42}, {2, 42}, {2, 42}}},
      {0, 5, 1, {}},
      // Near the ends of the 60-node road the rows stay on it.
      {3, 5, 1, {{2, 6}, {3, 6}, {1, 1}}, 1},
      {2, 5, 1, {{2, 60}, {3, 60}}, 58},
  };
  for (const Case& c : cases) {
    // The store is shared by all rows, so spawns of the previous row have to go first.
    battle->store->pending_inserts.clear();
    EntityPtr m = make("mother");
    m->death_spawns->quantity = c.quantity;
    m->death_spawns->spread_nodes = c.spread;
    m->nav_path->spi = c.spi;
    m->nav_path->ni = c.ni;
    script_utils::do_death_spawns(battle->store.get(), m.get());
    std::vector<EntityPtr> got = queued("spawnling");
    ASSERT_EQ(got.size(), c.want.size()) << c.quantity << " " << c.spread;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i]->nav_path->pi, 1);
      EXPECT_EQ(got[i]->nav_path->spi, c.want[i].spi) << "spawn " << i + 1;
      EXPECT_EQ(got[i]->nav_path->ni, c.want[i].ni) << "spawn " << i + 1;
      // Spawns start at the mother's own position, not at that of their node; only their place on
      // the path is spread out.
      EXPECT_EQ(got[i]->pos->x, 300);
      EXPECT_EQ(got[i]->pos->y, 150);
      EXPECT_TRUE(got[i]->render->sprites[0].flip_x) << "faces where the dying one faced";
      EXPECT_EQ(got[i]->render->sprites[0].name, "walk");
    }
  }
}

TEST_F(DeathSpawnsTest, EffectAnimationOffsetAndSpawnsOffThePath) {
  test_log::FixtureGap gap({"entity_db.ERROR"});
  EntityPtr m = make("mother");
  // A reference into the mother, edited between the rounds below, so settings not changed
  // explicitly carry over from one round to the next.
  DeathSpawns& ds = *m->death_spawns;
  ds.quantity = 2;
  ds.fx = "death_fx";
  ds.fx_flip_to_source = true;
  ds.spawn_animation = "raise";
  ds.offset = v(10, -5);
  script_utils::do_death_spawns(battle->store.get(), m.get());
  std::vector<EntityPtr> fx = queued("death_fx");
  // One effect for the whole death, however many spawns there are.
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_EQ(fx[0]->pos->x, 300);
  EXPECT_EQ(fx[0]->render->sprites[0].ts, battle->store->tick_ts);
  EXPECT_TRUE(fx[0]->render->sprites[0].flip_x);
  std::vector<EntityPtr> spawns = queued("spawnling");
  ASSERT_EQ(spawns.size(), 2u);
  for (const EntityPtr& s : spawns) {
    EXPECT_EQ(s->render->sprites[0].name, "raise");
    // The offset is added to the mother's position: 300 + 10 and 150 - 5.
    EXPECT_EQ(s->pos->x, 310);
    EXPECT_EQ(s->pos->y, 145);
  }
  EXPECT_FALSE(m->pos->x != 300) << "the dying entity's position is copied, not moved";

  // A spawn that does not walk paths only takes the place; an effect without the flip flag
  // keeps its own facing.
  battle->store->pending_inserts.clear();
  ds.name = "still";
  ds.quantity = 1;
  ds.offset.reset();
  ds.fx_flip_to_source = false;
  script_utils::do_death_spawns(battle->store.get(), m.get());
  ASSERT_EQ(queued("still").size(), 1u);
  EXPECT_EQ(queued("still")[0]->pos->x, 300);
  EXPECT_FALSE(queued("death_fx")[0]->render->sprites[0].flip_x);

  // An unknown spawn template is skipped (reported by the entity database).
  battle->store->pending_inserts.clear();
  ds.name = "no_such_spawn";
  // Without this the effect would still be queued, and the queue could not be expected to be
  // empty.
  ds.fx.reset();
  script_utils::do_death_spawns(battle->store.get(), m.get());
  EXPECT_TRUE(battle->store->pending_inserts.empty());
}

// ---- parabolas ----------------------------------------------------------------------------------

TEST(ScriptUtilsParabola, TheBodyArrivesAtTheFlightTime) {
  struct Case {
    Point from, to;
    double t, g;
  };
  // One pixel per frame squared pointing down, expressed in seconds: fts(1) is 1/30, so this is -1
  // / (1/900) = -900.
  const double g = -1 / (script_utils::fts(1) * script_utils::fts(1));
  EXPECT_DOUBLE_EQ(g, -900);
  // Covers level, rising and falling throws, another gravity, and a throw that lands where it
  // began, which still has to go up and come back.
  const Case cases[] = {
      {{0, 0}, {300, 0}, 1, g},
      {{100, 50}, {40, 200}, 0.8, g},
      {{10, 300}, {500, 20}, 1.7, -1200},
      {{0, 0}, {0, 0}, 0.5, g},
  };
  for (const Case& c : cases) {
    // The horizontal speed is constant, distance over time. The vertical speed also has to make up
    // for gravity over the whole flight, which the arrival check below confirms.
    const Point sp = script_utils::initial_parabola_speed(c.from, c.to, c.t, c.g);
    EXPECT_DOUBLE_EQ(sp.x, (c.to.x - c.from.x) / c.t);
    const Point end = script_utils::position_in_parabola(c.t, c.from, sp, c.g);
    EXPECT_NEAR(end.x, c.to.x, 1e-9);
    EXPECT_NEAR(end.y, c.to.y, 1e-9);
    const Point start = script_utils::position_in_parabola(0, c.from, sp, c.g);
    EXPECT_EQ(start.x, c.from.x);
    EXPECT_EQ(start.y, c.from.y);
    // Halfway up a level throw the body is g t^2 / 8 above the line.
    const Point mid = script_utils::position_in_parabola(c.t / 2, c.from, sp, c.g);
    EXPECT_NEAR(mid.y, (c.from.y + c.to.y) / 2 - c.g * c.t * c.t / 8, 1e-9);
  }
  // The numbers of a one-second throw 300 px to the right.
  const Point sp = script_utils::initial_parabola_speed({0, 0}, {300, 0}, 1, g);
  EXPECT_DOUBLE_EQ(sp.x, 300);
  // A level throw of one second needs half of gravity as its upward speed: 900 * 1 / 2 = 450.
  EXPECT_DOUBLE_EQ(sp.y, 450);
}

TEST(ScriptUtilsParabola, HeightProfileMeetsItsEndsAndItsPeak) {
  struct Case {
    double from, to, peak, phase, want;
  };
  // Phase runs from 0 at the start to 1 at the end. With a peak of 50 below ends at 100 no arc is
  // possible and the height stays at 100; with a peak level with the arrival point the curve still
  // ends exactly there.
  const Case cases[] = {
      {100, 100, 150, 0.5, 150}, {100, 100, 150, 0, 100},  {100, 100, 150, 1, 100},
      {100, 60, 150, 0, 100},    {100, 60, 150, 1, 60},    {60, 100, 150, 0, 60},
      {60, 100, 150, 1, 100},    {100, 100, 50, 0.3, 100}, {0, 50, 50, 1, 50},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(script_utils::parabola_y(c.phase, c.from, c.to, c.peak), c.want, 1e-9)
        << c.from << " " << c.to << " " << c.peak << " at " << c.phase;
  }
  // The top of an uneven arc is the peak, on both directions.
  for (auto [from, to] : {std::pair{100.0, 60.0}, std::pair{60.0, 100.0}}) {
    double top = -1e9;
    // With ends of different heights the top is not at phase 0.5, so the whole curve is scanned
    // for it.
    for (int i = 0; i <= 10000; ++i)
      top = std::max(top, script_utils::parabola_y(i / 1e4, from, to, 150));
    EXPECT_NEAR(top, 150, 1e-3) << from << " " << to;
  }
}

// ---- soldier waits ------------------------------------------------------------------------------

class SoldierWaits : public BattleTest {
 protected:
  // The animation lookup is global, so the stub set here answers for every animation name. The
  // soldier's sprite does not loop, and the waiting tests count its finished runs.
  void SetUp() override {
    BattleTest::SetUp();
    register_template("soldier",
                      "{unit = {}, health = {}, nav_rally = {}, render = {sprites = {{loop = "
                      "false}}}}");
    utils::set_animation_lookup([](std::string_view) -> std::optional<utils::AnimationInfo> {
      return utils::AnimationInfo{10, 1};
    });
  }
  void TearDown() override {
    // Takes the stub out again, or tests that run later in this process would see it.
    utils::set_animation_lookup({});
    BattleTest::TearDown();
  }
};

// Wraps the awaited call so that a test can resume it by hand and read the result through the
// pointer. The variable behind it has to outlive the coroutine. A result of true means the wait
// was interrupted.
zcore::Co<void> record_wait(Store* s, Entity* u, double seconds, bool* out) {
  *out = co_await script_utils::y_hero_wait(s, u, seconds);
}

zcore::Co<void> record_animation_wait(Entity* u, bool* out) {
  *out = co_await script_utils::y_hero_animation_wait(u);
}

// Any one of a new rally point, death or a stun is enough, and heroes and soldiers answer alike.
TEST_F(SoldierWaits, InterruptedByRallyDeathOrStun) {
  struct Case {
    const char* text;
    bool interrupted;
  };
  const Case cases[] = {
      {"{}", false},
      {"{nav_rally = {new = true}}", true},
      {"{health = {dead = true}}", true},
      {"{unit = {is_stunned = true}}", true},
  };
  for (const Case& c : cases) {
    EntityPtr u = make("soldier", c.text);
    EXPECT_EQ(script_utils::soldier_interrupted(u.get()), c.interrupted) << c.text;
    EXPECT_EQ(script_utils::hero_interrupted(u.get()), c.interrupted) << c.text;
  }
}

TEST_F(SoldierWaits, WaitsEndOnTimeOrOnTheTickOfTheInterruption) {
  struct Case {
    const char* name;
    double seconds;
    bool stunned_before;
    int interrupt_at_resume;  // 0: never
    // Includes the resume on which the wait returns.
    int resumes;              // resumes until the wait returns
    bool result;
  };
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    // Suspensions of a one-second wait from tick 0, with the clock's own arithmetic.
    int one_second = 0;
    while (one_second * tl < 1) ++one_second;
    // A wait of zero returns before looking at the unit, so the stun does not count. A stun
    // present from the start ends the wait on its first resume. The plain second needs one resume
    // at tick 0 and one after each tick until the clock reaches 1, that is 31 at 30 ticks per
    // second.
    const Case cases[] = {
        {"zero wait ignores the stun", 0, true, 0, 1, false},
        {"stunned before", 1, true, 0, 1, true},
        {"interrupted on resume 4", 1, false, 4, 4, true},
        {"plain second", 1, false, 0, one_second + 1, false},
    };
    for (const Case& c : cases) {
      Battle battle({}, tl);
      EntityPtr u = make("soldier");
      u->unit->is_stunned = c.stunned_before;
      // Starts as the opposite of the expected answer, so a wait that never writes its result
      // fails the check.
      bool result = !c.result;
      zcore::Co<void> co = record_wait(battle.store.get(), u.get(), c.seconds, &result);
      int resumes = 0;
      while (true) {
        ++resumes;
        // Set just before the resume, so the wait has to notice it on that same resume and not one
        // tick later.
        if (resumes == c.interrupt_at_resume) u->nav_rally->new_ = true;
        if (!co.resume()) break;
        // The clock moves only between resumes, just as a script is resumed once per tick.
        battle.ticks(1);
        // Ends the test if the wait never finishes, instead of looping forever.
        ASSERT_LT(resumes, 1000);
      }
      EXPECT_EQ(resumes, c.resumes) << c.name << " " << tl;
      EXPECT_EQ(result, c.result) << c.name << " " << tl;
    }
  }
}

// The wait looks at the animation before the interruption. If both come on one tick the action has
// been completed and the result is false, so a script does not discard work that was done.
TEST_F(SoldierWaits, AnimationFinishCountsBeforeAnInterruption) {
  test_log::FixtureGap gap({"utils.ERROR"});
  struct Case {
    const char* name;
    int finish_at;  // resume on which the animation has run once (0: never)
    int stun_at;    // resume on which the unit is stunned (0: never)
    int resumes;
    bool result;
  };
  const Case cases[] = {
      {"finishes", 3, 0, 3, false},
      {"stunned first", 5, 2, 2, true},
      {"both on one tick", 3, 3, 3, false},
  };
  // No battle is needed here: the wait depends only on the unit, and the finished run is set by
  // hand on the chosen resume.
  for (const Case& c : cases) {
    EntityPtr u = make("soldier");
    bool result = !c.result;
    zcore::Co<void> co = record_animation_wait(u.get(), &result);
    int resumes = 0;
    while (true) {
      ++resumes;
      if (resumes == c.finish_at) u->render->sprites[0].runs = 1;
      if (resumes == c.stun_at) script_utils::stun_inc(u.get());
      if (!co.resume()) break;
      ASSERT_LT(resumes, 100);
    }
    EXPECT_EQ(resumes, c.resumes) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
  // An animation the table lacks counts as finished at once.
  utils::set_animation_lookup(
      [](std::string_view) -> std::optional<utils::AnimationInfo> { return std::nullopt; });
  EntityPtr u = make("soldier");
  bool result = true;
  zcore::Co<void> co = record_animation_wait(u.get(), &result);
  // resume returns false once the coroutine is done, so this wait ends on its very first resume.
  // Otherwise a unit with an unknown animation would wait forever.
  EXPECT_FALSE(co.resume());
  EXPECT_FALSE(result);
}

// Loggers are registered by name, so code that looks up "xp" reaches the same object as the
// accessor, and a level or capture set on one applies to both.
TEST(ScriptUtilsLoggers, TheExperienceLoggerIsSharedByName) {
  zcore::Logger& xp = script_utils::xp_logger();
  EXPECT_EQ(&xp, &script_utils::xp_logger());
  EXPECT_EQ(zcore::log::find("xp"), &xp);
  EXPECT_EQ(zcore::log::find("script_utils"), &script_utils::logger());
}

}  // namespace
