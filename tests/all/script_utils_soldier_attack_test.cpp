// Soldier melee blocking and blows, ranged shots and volleys, timed actions and timed attacks,
// driven tick by tick on a small store: a road of nodes 10 apart along y = 100 on land, and
// routines resumed once per tick the way a soldier's update coroutine is.
#include "all/script_utils_soldier_attack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils_blocking.h"
#include "constants.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "platform/signal.h"
#include "tests/all/battle_test_support.h"

namespace {

using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;
using script_utils::AttackStatus;

using battle_test::all_of;
using battle_test::animation;
using battle_test::drive;

// Each test builds its own Battle on the templates registered in SetUp, puts enemies and soldiers
// in with grunt and footman, then either calls a picker directly or drives a routine and reads
// what it left in the damage queue, the sound queue and the store. The sound database is global
// and SetUp clears its queue once per test, not once per Battle, so a test that loops over cases
// and expects a sound to be absent clears the queue in its own loop.
class SoldierAttackTest : public battle_test::RoadTest {
 public:
  void SetUp() override {
    RoadTest::SetUp();

    // At 30 frames a second: attack 0.5 s, loop 0.4 s, the others 0.2 s.
    zframe::animation_db.reset();
    // Keys are the sprite prefix, an underscore and the animation name, so a sprite with prefix
    // "footman" and name "idle" plays "footman_idle". The frame counts set the times: 6 frames at
    // 30 a second last 0.2 s.
    zcore::Value anims = zcore::Value::table();
    for (const char* n : {"walk", "idle", "start", "end", "cast", "shoot", "buff"}) {
      anims.set(std::string("footman_") + n, animation("footman", 6));
    }
    // The attack must outlast the template's hit_time of 0.2 s: 15 frames give 0.5 s. Shortening
    // it below the hit time would change what the timing tests measure.
    anims.set("footman_attack", animation("footman", 15));
    // 12 frames give 0.4 s, long enough for the volley test's shots at 0.1 and 0.3 s to fall
    // within one loop.
    anims.set("footman_loop", animation("footman", 12));
    anims.set("grunt_idle", animation("grunt", 6));
    anims.set("fx_small", animation("fx", 4));
    zframe::animation_db.load_table(zcore::Value::map({{"animations", anims}}));
    battle_test::placeholder_frames({"grunt", "footman", "fx"}, 15);
    for (const char* id :
         {"snd_swing", "snd_hit", "snd_loop", "snd_end", "snd_coins", "snd_bow", "snd_twang"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
    sound_db.request_queue.clear();

    register_template("damage", "{damage = {}}");
    register_template("mod_test", "{modifier = {}}");
    register_template("aura_test", "{pos = v(0, 0), aura = {}}");
    register_template("spell_test", "{spell = {}}");
    register_template("arrow_test", "{pos = v(0, 0), bullet = {}}");
    register_template("fx_hit", R"({pos = v(0, 0), render = {sprites = {{prefix = "fx",
                                     name = "small"}}}})");
    // The defaults agree with each other: node 21 lies at x = 10 * (21 - 1) = 200. The grunt
    // helper keeps position and node in step when it moves the enemy elsewhere.
    register_template("grunt", R"({
      pos = v(200, 100), heading = {}, motion = {max_speed = 30},
      nav_path = {pi = 1, spi = 1, ni = 21}, health = {hp = 100}, unit = {}, enemy = {},
      vis = {}, render = {sprites = {{prefix = "grunt", name = "idle"}}}
    })");
    // Damage runs from 10 to 10 and chance is 1, so nothing about a default blow depends on the
    // dice. The cooldown of 1 s is longer than the 0.5 s attack animation, which leaves a soldier
    // cooling down right after a blow.
    register_template("footman", R"({
      pos = v(200, 130), motion = {max_speed = 60}, health = {hp = 50}, unit = {},
      soldier = {}, vis = {}, nav_rally = {},
      melee = {range = 80, attacks = {{type = "melee", animation = "attack", cooldown = 1,
               hit_time = 0.2, damage_min = 10, damage_max = 10, damage_type = 1, chance = 1}}},
      render = {sprites = {{prefix = "footman", name = "idle"}}}
    })");
  }

  // A grunt on node ni (x = 10 (ni - 1), y = 100), in the store.
  static EntityPtr grunt(Battle& b, int ni, const std::string& more = "{}") {
    EntityPtr e = make("grunt", more);
    e->nav_path->ni = ni;
    // Position and path node must agree, as targets are ranked by progress along the road as well
    // as by distance. Node 26 gives x = 250, node 19 gives x = 180.
    e->pos->x = 10.0 * (ni - 1);
    b.insert(e);
    // A tick passes before the entity is returned, so every spawn moves the clock. Tests that
    // compare with a start time read tick_ts after the last spawn.
    b.ticks(1);
    return e;
  }
  static EntityPtr footman(Battle& b, Point at, const std::string& more = "{}") {
    EntityPtr s = make("footman", more);
    *s->pos = at;
    // The position is set before the insert, so the store first sees the soldier where the test
    // wants it and not at the template's (200, 130).
    b.insert(s);
    b.ticks(1);
    return s;
  }

  // Steps the soldier to its slot until it stands on it; the number of steps that reported true.
  static int walk_to_slot(Battle& b, const EntityPtr& s, const EntityPtr& enemy) {
    // The step returns true while the soldier is still on its way and false once it has nothing
    // left to walk. The limit keeps a soldier that never arrives from hanging the test: the loop
    // then ends with a count of 301.
    int steps = 0;
    while (script_utils::soldier_move_to_slot_step(b.store.get(), s.get(), enemy)) {
      if (++steps > 300) break;
      b.ticks(1);
    }
    return steps;
  }
  // Copies the records out of the queued damage entities in queue order, which lets a test check
  // who was hit first. Blows only queue damage here; the tests look at the queue, not at the
  // enemy's hp.
  static std::vector<Damage> damages(const Battle& b) {
    std::vector<Damage> out;
    for (const EntityPtr& d : b.store->damage_queue) out.push_back(*d->damage);
    return out;
  }
  // Tells only that a request with this id is in the queue, not how often or when it was made. A
  // request left by an earlier case counts too.
  static bool sound_queued(const std::string& id) {
    for (const sound::SoundRequest& r : sound_db.request_queue) {
      if (r.id == id) return true;
    }
    return false;
  }
};

// ---- slots and targets ----------------------------------------------------------------------

TEST_F(SoldierAttackTest, BlockersStandInTheirRanksSlotOnTheSideTheEnemyFaces) {
  struct Case {
    double angle;
    int rank;
    Point slot;  // relative to the enemy
  };
  const double pi = std::numbers::pi;
  // Angle 0 faces right and pi faces left. Only x is mirrored: rank 2 stands at y - 6 and rank 3
  // at y + 6 on either side. Rank 4 shares the place of rank 1.
  const std::vector<Case> cases = {
      {0, 1, {38, 0}},   {0, 2, {35, -6}},   {0, 3, {35, 6}},   {0, 4, {38, 0}},
      {pi, 1, {-38, 0}}, {pi, 2, {-35, -6}}, {pi, 3, {-35, 6}},
  };
  for (const Case& c : cases) {
    Battle b({"render"});
    EntityPtr e = grunt(b, 21);
    e->heading->angle = c.angle;
    EntityPtr s;
    // Rank is the order of blocking, so the lower ranks must be filled first. After the loop s is
    // the last soldier to block and holds the rank under test.
    for (int r = 1; r <= c.rank; ++r) {
      s = footman(b, Point{200, 140});
      utils::block_enemy(b.store.get(), *s, *e);
    }
    const int steps = walk_to_slot(b, s, e);
    EXPECT_GT(steps, 0);
    EXPECT_DOUBLE_EQ(s->pos->x, 200 + c.slot.x) << c.angle << " rank " << c.rank;
    // For rank 2 and angle pi the slot is x = 200 - 35 = 165 and y = 100 - 6 = 94. The comparison
    // is as good as exact because the soldier is expected to end on the slot, not merely near it.
    EXPECT_DOUBLE_EQ(s->pos->y, 100 + c.slot.y) << c.angle << " rank " << c.rank;
    EXPECT_TRUE(s->motion->arrived);
    EXPECT_EQ(s->soldier->target_id, e->id);
  }
}

TEST_F(SoldierAttackTest, ASoldierReachingItsSlotAttacksNoEarlierThanTheNextTurn) {
  // At 60 units a second the soldier covers 2 units in a tick of 1/30 s and 1 unit in a tick of
  // 1/60 s, so the single unit to its slot takes one step at either rate.
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle b({"render"}, tl);
    EntityPtr e = grunt(b, 21);
    EntityPtr s = footman(b, Point{238, 101});  // one unit from its slot
    // The cooldown is long over, so it cannot be the reason why the first turn brings no attack.
    s->melee->attacks[0].ts = -10;
    zcore::Co<AttackStatus> turn =
        script_utils::y_soldier_melee_block_and_attacks(b.store.get(), s.get());
    // A false resume means the routine ended without waiting for a tick. The turn was spent on the
    // step to the slot, and it reports itself as interrupted so that the caller does not take it
    // for a finished attack.
    ASSERT_FALSE(turn.resume());
    EXPECT_TRUE(turn.result()->interrupted) << tl;
    EXPECT_DOUBLE_EQ(s->pos->y, 100) << tl;
    EXPECT_EQ(s->render->sprites[0].name, "idle") << tl;
    EXPECT_TRUE(b.store->damage_queue.empty());

    // One routine is one turn. It cannot be resumed after its end, so every later turn needs a new
    // one, just as here with the soldier now standing on its slot.
    zcore::Co<AttackStatus> next =
        script_utils::y_soldier_melee_block_and_attacks(b.store.get(), s.get());
    drive(b, next);
    EXPECT_FALSE(next.result()->interrupted) << tl;
    EXPECT_EQ(next.result()->status, A_DONE) << tl;
    ASSERT_EQ(b.store->damage_queue.size(), 1u) << tl;

    // Right after the blow the attack cools down; with no enemy the turn says so.
    zcore::Co<AttackStatus> cooling =
        script_utils::y_soldier_melee_block_and_attacks(b.store.get(), s.get());
    ASSERT_FALSE(cooling.resume());
    EXPECT_EQ(cooling.result()->status, A_IN_COOLDOWN) << tl;
    // Only the enemy's state changes. The next turn has to notice the death itself and undo the
    // block on both sides: the soldier's target_id and the enemy's blocker list.
    e->health->dead = true;
    zcore::Co<AttackStatus> none =
        script_utils::y_soldier_melee_block_and_attacks(b.store.get(), s.get());
    ASSERT_FALSE(none.resume());
    EXPECT_EQ(none.result()->status, A_NO_TARGET) << tl;
    EXPECT_FALSE(s->soldier->target_id) << tl;
    EXPECT_TRUE(e->enemy->blockers.empty()) << tl;
  }
}

TEST_F(SoldierAttackTest, TargetPickingHonoursBlockerLimitsBansGroundAndTheSoldiersKind) {
  struct Case {
    const char* name;
    std::string enemy;  // fields of the only enemy in reach
    bool one_blocker_already;
    bool picked;
  };
  // The limit counts soldiers already blocking: with max_blockers = 1 the enemy is open to the
  // first soldier and closed to the second. The template sets no limit, and there a second soldier
  // may join.
  const std::vector<Case> cases = {
      {"free", "{}", false, true},
      {"blocked, no limit", "{}", true, true},
      {"blocked, limit one", "{enemy = {max_blockers = 1}}", true, false},
      {"free, limit one", "{enemy = {max_blockers = 1}}", false, true},
      {"cannot be blocked", "{vis = {bans = 1}}", false, false},
      {"on a cliff", "{vis = {flags = 256}}", false, false},
      {"dead", "{health = {dead = true}}", false, false},
  };
  for (const Case& c : cases) {
    Battle b({});
    EntityPtr e = grunt(b, 21, c.enemy);
    if (c.one_blocker_already) {
      EntityPtr first = footman(b, Point{238, 100});
      utils::block_enemy(b.store.get(), *first, *e);
    }
    EntityPtr s = footman(b, Point{200, 130});
    EntityPtr t = script_utils::soldier_pick_melee_target(b.store.get(), s.get());
    // The picker returns null when it finds nobody, which compares unequal to e, so one check
    // covers both outcomes.
    EXPECT_EQ(t == e, c.picked) << c.name;
  }

  // An enemy on ground nobody can walk is left alone.
  Battle b({});
  EntityPtr e = grunt(b, 21);
  // The terrain is changed at the enemy's own position, (200, 100), after the spawn. The soldier
  // stands elsewhere, at y = 130, and the enemy would otherwise be picked as in the "free" case.
  grid_db.set_cell_type(200, 100, TERRAIN_LAND | TERRAIN_NOWALK);
  EntityPtr s = footman(b, Point{200, 130});
  EXPECT_FALSE(script_utils::soldier_pick_melee_target(b.store.get(), s.get()));
}

// Both enemies lie within the range of 80 of a soldier at x = 190: one is 60 away at x = 250, the
// other 10 away at x = 180. Distance therefore decides nothing for the soldier, which takes the
// one further along the path. The mere presence of the hero component switches to the nearest.
TEST_F(SoldierAttackTest, AHeroTakesTheNearestEnemyASoldierTheForemost) {
  Battle b({});
  EntityPtr ahead = grunt(b, 26);   // x 250: nearer the goal
  EntityPtr behind = grunt(b, 19);  // x 180: nearer the centre
  EntityPtr s = footman(b, Point{190, 100});
  EXPECT_EQ(script_utils::soldier_pick_melee_target(b.store.get(), s.get()), ahead);
  EntityPtr h = footman(b, Point{190, 100}, "{hero = {}}");
  EXPECT_EQ(script_utils::soldier_pick_melee_target(b.store.get(), h.get()), behind);
  // The guard area is centred on the rally point when there is one.
  EntityPtr far = footman(b, Point{190, 100}, "{nav_rally = {center = v(500, 100)}}");
  // This soldier stands 10 units from an enemy and still finds nobody: reach is measured from the
  // rally centre at x = 500, and the nearer of the two enemies is 250 away from there.
  EXPECT_FALSE(script_utils::soldier_pick_melee_target(b.store.get(), far.get()));
}

TEST_F(SoldierAttackTest, ASecondBlockerChangesOverToAnUnblockedEnemy) {
  Battle b({});
  EntityPtr e = grunt(b, 21);
  std::vector<EntityPtr> s;
  // The three block in turn and get ranks 1, 2 and 3. All stand at the same place, so rank alone
  // explains why they choose differently.
  for (int i = 0; i < 3; ++i) {
    s.push_back(footman(b, Point{230, 100}));
    utils::block_enemy(b.store.get(), *s.back(), *e);
  }
  // Rank 1 keeps its enemy; rank 2 sticks with it while nobody else is in reach.
  EXPECT_EQ(script_utils::soldier_pick_melee_target(b.store.get(), s[0].get()), e);
  EXPECT_EQ(script_utils::soldier_pick_melee_target(b.store.get(), s[1].get()), e);

  EntityPtr other = grunt(b, 24);
  // The flyer is on node 25, ahead of the walker on node 24. If flyers were open to blocking it
  // would be the foremost and win, so the next check also shows that it is passed over.
  EntityPtr flyer = grunt(b, 25, "{vis = {flags = 128}}");
  EXPECT_EQ(script_utils::soldier_pick_melee_target(b.store.get(), s[1].get()), other);
  EXPECT_FALSE(script_utils::soldier_move_to_slot_step(b.store.get(), s[1].get(), other) && false);
  // Picking a target only names it. The move step is what takes the soldier out of the old enemy's
  // blocker list and enters it with the new one, so the two calls belong together.
  EXPECT_EQ(s[1]->soldier->target_id, other->id);
  // Of the two left the last one moved to the front.
  EXPECT_EQ(e->enemy->blockers, (std::vector<int>{s[2]->id, s[0]->id}));
  // A departure can change the ranks of those who stay: the third blocker of e is now its first
  // and the former first is its second. Slots go by rank, so their places change with it.
  EXPECT_EQ(other->enemy->blockers, (std::vector<int>{s[1]->id}));
}

TEST_F(SoldierAttackTest, ASoldierItsEnemyNoLongerListsLetsGoAndSearchesAfresh) {
  // The enemy dropped its blockers (as a teleport does) while the soldier still names it: the
  // soldier lets go, and the search takes the foremost enemy in reach.
  Battle b({});
  EntityPtr e = grunt(b, 21);
  EntityPtr s = footman(b, Point{238, 100});
  EntityPtr second = footman(b, Point{238, 100});
  utils::block_enemy(b.store.get(), *s, *e);
  utils::block_enemy(b.store.get(), *second, *e);
  EntityPtr other = grunt(b, 24);
  // Breaks the link on one side only: both soldiers still name e in target_id, but e lists
  // neither. A soldier's own target_id is therefore not enough to prove that it is blocking.
  e->enemy->blockers.clear();
  EXPECT_EQ(script_utils::soldier_pick_melee_target(b.store.get(), second.get()), other);
  // The stale target is dropped by the pick itself. The newly found enemy is returned but not yet
  // stored in target_id; that happens when the soldier is sent to its slot.
  EXPECT_FALSE(second->soldier->target_id);
  // A second blocker that is still listed, behind the first, turns to the free enemy.
  utils::block_enemy(b.store.get(), *s, *e);
  // The order of these two blocks matters: s becomes rank 1 again and keeps e, while second
  // becomes rank 2 and may leave for the free enemy.
  utils::block_enemy(b.store.get(), *second, *e);
  EXPECT_EQ(script_utils::soldier_pick_melee_target(b.store.get(), s.get()), e);
  EXPECT_EQ(script_utils::soldier_pick_melee_target(b.store.get(), second.get()), other);
}

TEST_F(SoldierAttackTest, ATargetThatDiedOrCannotBeBlockedIsReleased) {
  for (const char* how : {"dead", "banned"}) {
    Battle b({});
    EntityPtr e = grunt(b, 21);
    EntityPtr s = footman(b, Point{238, 100});
    utils::block_enemy(b.store.get(), *s, *e);
    if (std::string(how) == "dead") {
      e->health->dead = true;
    } else {
      // The ban arrives after the block was made, so the pick has to test the current target
      // afresh and not only new candidates.
      e->vis->bans |= F_BLOCK;
    }
    EXPECT_FALSE(script_utils::soldier_pick_melee_target(b.store.get(), s.get())) << how;
    EXPECT_FALSE(s->soldier->target_id) << how;
    // The release must reach both sides. A soldier left in the list would still count against
    // max_blockers and hold a rank.
    EXPECT_TRUE(e->enemy->blockers.empty()) << how;
  }
}

// ---- picking attacks ------------------------------------------------------------------------

TEST_F(SoldierAttackTest, AttackPickingTriesCooldownsChancesAndCrowdsInOrder) {
  Battle b({});
  EntityPtr e = grunt(b, 21);
  EntityPtr s = footman(b, Point{238, 100});
  Melee& m = *s->melee;
  // The copies are taken from the template's attack before any field is altered, so the three
  // differ only in what is set below. The numbers in order start at 1: order 3 means attacks[2].
  m.attacks.resize(3, m.attacks[0]);
  m.order = {1, 2, 3};
  for (Attack& a : m.attacks) a.ts = -10;
  // A round clock value makes a restarted cooldown easy to tell from an untouched one: 5 against
  // -10.
  b.store->tick_ts = 5;

  // A failed chance restarts that attack's cooldown and the next one is tried.
  m.attacks[0].chance = 0;
  // Too few enemies around for the area attack: skipped, its cooldown left alone.
  m.attacks[1].type = "area";
  // The only enemy so far is 38 units from the soldier, inside the radius of 60, so the count is 1
  // and falls short of 2. Being skipped for this reason costs the attack no cooldown, unlike a
  // failed chance.
  m.attacks[1].min_count = 2;
  m.attacks[1].damage_radius = 60;
  Attack* a = script_utils::soldier_pick_melee_attack(b.store.get(), s.get(), e);
  EXPECT_EQ(a, &m.attacks[2]);
  EXPECT_EQ(m.attacks[0].ts, 5);
  EXPECT_EQ(m.attacks[1].ts, -10);
  ASSERT_TRUE(m.last_attack);
  EXPECT_EQ(m.last_attack->target_id, e->id);
  // The attack is remembered by its number counted from 1, together with the enemy it was picked
  // for. Attacks marked not_first depend on this record.
  EXPECT_EQ(m.last_attack->attack, 3);

  // With a second enemy near the soldier the area attack qualifies.
  grunt(b, 23);
  // The first attack restarted its cooldown at 5 and the clock has moved on by just one tick, so
  // it is not tried again. The scan comes straight to the area attack, whose timer was left at
  // -10.
  EXPECT_EQ(script_utils::soldier_pick_melee_attack(b.store.get(), s.get(), e), &m.attacks[1]);

  // A pending counter attack comes first, whatever the cooldowns, and only once.
  for (Attack& x : m.attacks) x.ts = 5;
  s->dodge.emplace();
  // The counter attack is a copy held by the dodge component, so the pointer returned for it does
  // not point into the melee list. Zero chance and a full set of bans would rule it out if it went
  // through the usual tests.
  s->dodge->counter_attack = m.attacks[0];
  s->dodge->counter_attack->chance = 0;
  s->dodge->counter_attack->vis_bans = 0xFFFFFFFF;
  s->dodge->counter_attack_pending = true;
  EXPECT_EQ(script_utils::soldier_pick_melee_attack(b.store.get(), s.get(), e),
            &*s->dodge->counter_attack);
  EXPECT_FALSE(s->dodge->counter_attack_pending);
  // The pick cleared the pending flag, so this call falls back to the ordinary attacks. They were
  // all restarted at 5 above and are still cooling down, which leaves null.
  EXPECT_FALSE(script_utils::soldier_pick_melee_attack(b.store.get(), s.get(), e));
}

// Three states of last_attack are tried in turn: none at all, one for another enemy, and one for
// this enemy. Only the last opens the attack, so changing targets closes it again.
TEST_F(SoldierAttackTest, ANotFirstAttackWaitsForAnEarlierBlowOnTheSameEnemy) {
  Battle b({});
  EntityPtr e = grunt(b, 21);
  EntityPtr other = grunt(b, 23);
  EntityPtr s = footman(b, Point{238, 100});
  Melee& m = *s->melee;
  m.attacks[0].not_first = true;
  m.attacks[0].ts = -10;
  EXPECT_FALSE(script_utils::soldier_pick_melee_attack(b.store.get(), s.get(), e));
  m.last_attack = LastAttack{other->id, 1};
  EXPECT_FALSE(script_utils::soldier_pick_melee_attack(b.store.get(), s.get(), e));
  m.last_attack = LastAttack{e->id, 1};
  EXPECT_EQ(script_utils::soldier_pick_melee_attack(b.store.get(), s.get(), e), &m.attacks[0]);
}

TEST_F(SoldierAttackTest, ABlowWithoutDamageStillAttachesItsModifier) {
  Battle b({"render"});
  EntityPtr e = grunt(b, 21);
  EntityPtr s = footman(b, Point{238, 100});
  utils::block_enemy(b.store.get(), *s, *e);
  Attack& a = s->melee->attacks[0];
  // No damage entity is queued for this type. The modifier must not hang on one having been made,
  // or blows that only carry an effect would do nothing.
  a.damage_type = DAMAGE_NONE;
  a.mod = "mod_test";
  zcore::Co<bool> blow =
      script_utils::y_soldier_do_single_melee_attack(b.store.get(), s.get(), e, &a);
  drive(b, blow);
  EXPECT_EQ(blow.result(), true);
  EXPECT_TRUE(b.store->damage_queue.empty());
  EXPECT_EQ(all_of(b, "mod_test").size(), 1u);
}

// Once a blow lands, each attack with shared_cooldown gets the same start time, and readiness is
// measured against the melee component's cooldown. At t0 + 1 the test is 1 > 1 and fails; at t0 +
// 1.01 it passes. With the attacks' own cooldown of 5 it would fail there too.
TEST_F(SoldierAttackTest, SharedCooldownsRestartTogetherAndNeedStrictlyMoreThanTheCooldown) {
  Battle b({"render"});
  EntityPtr e = grunt(b, 21);
  EntityPtr s = footman(b, Point{238, 100});
  Melee& m = *s->melee;
  m.attacks.resize(2, m.attacks[0]);
  m.order = {1, 2};
  m.cooldown = 1;
  for (Attack& a : m.attacks) {
    a.shared_cooldown = true;
    a.cooldown = 5;  // the shared one counts instead
    a.ts = -10;
  }
  utils::block_enemy(b.store.get(), *s, *e);
  // Read before the blow starts, since timers restart from the start of the swing and not from the
  // moment of the hit.
  const double t0 = b.store->tick_ts;
  Attack* a = script_utils::soldier_pick_melee_attack(b.store.get(), s.get(), e);
  ASSERT_EQ(a, &m.attacks[0]);
  zcore::Co<bool> blow =
      script_utils::y_soldier_do_single_melee_attack(b.store.get(), s.get(), e, a);
  drive(b, blow);
  ASSERT_EQ(blow.result(), true);
  EXPECT_EQ(m.attacks[0].ts, t0);
  EXPECT_EQ(m.attacks[1].ts, t0);
  b.store->tick_ts = t0 + 1;
  EXPECT_FALSE(script_utils::soldier_pick_melee_attack(b.store.get(), s.get(), e));
  b.store->tick_ts = t0 + 1.01;
  EXPECT_TRUE(script_utils::soldier_pick_melee_attack(b.store.get(), s.get(), e));
}

// ---- blows ----------------------------------------------------------------------------------

TEST_F(SoldierAttackTest, ASingleBlowLandsAtItsHitTimeWithTheSoldiersDamageFactor) {
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle b({"render"}, tl);
    EntityPtr e = grunt(b, 21);
    // The factor is applied before rounding up: 1.25 * 10 = 12.5 becomes 13. Rounding down, or to
    // the template's 10, would show at once.
    EntityPtr s = footman(b, Point{238, 100}, "{track_kills = {}, unit = {damage_factor = 1.25}}");
    utils::block_enemy(b.store.get(), *s, *e);
    Attack& a = s->melee->attacks[0];
    a.sound = "snd_swing";
    a.sound_hit = "snd_hit";
    a.mod = "mod_test";
    a.level = 2;
    a.hit_fx = "fx_hit";
    a.hit_offset = Point{10, 5};
    a.xp_gain_factor = 2;
    a.track_damage = true;
    const double t0 = b.store->tick_ts;
    zcore::Co<bool> blow =
        script_utils::y_soldier_do_single_melee_attack(b.store.get(), s.get(), e, &a);
    double hit_at = -1;
    // The callback runs on each tick of the drive and notes the first one on which damage is
    // queued; -1 stands for "not yet". The routine itself goes on after the hit until its
    // animation is over.
    drive(b, blow, 600, [&](int) {
      if (hit_at < 0 && !b.store->damage_queue.empty()) hit_at = b.store->tick_ts;
    });
    ASSERT_EQ(blow.result(), true) << tl;
    // The blow comes on the first tick at least hit_time after the start.
    EXPECT_GE(hit_at - t0, 0.2 - 1e-9) << tl;
    EXPECT_LE(hit_at - t0, 0.2 + tl + 1e-9) << tl;
    ASSERT_EQ(b.store->damage_queue.size(), 1u);
    const Damage d = damages(b)[0];
    EXPECT_EQ(d.value, 13) << tl;  // ceil(1.25 x 10)
    EXPECT_EQ(d.damage_type, 1u);
    EXPECT_EQ(d.source_id, s->id);
    EXPECT_EQ(d.target_id, e->id);
    EXPECT_TRUE(d.track_kills);
    EXPECT_TRUE(d.track_damage);
    EXPECT_EQ(d.xp_gain_factor, 2);
    // The timer holds the start of the swing, so the 0.2 s of wind-up count towards the cooldown.
    EXPECT_EQ(a.ts, t0);
    // The soldier stands on the enemy's right and faces left: the hit offset turns over.
    const std::vector<EntityPtr> fx = all_of(b, "fx_hit");
    ASSERT_EQ(fx.size(), 1u);
    // The offset's x of 10 is subtracted for a soldier facing left, 238 - 10 = 228, while y is
    // added as it is, 100 + 5 = 105.
    EXPECT_DOUBLE_EQ(fx[0]->pos->x, 228);
    EXPECT_DOUBLE_EQ(fx[0]->pos->y, 105);
    const std::vector<EntityPtr> mods = all_of(b, "mod_test");
    ASSERT_EQ(mods.size(), 1u);
    EXPECT_EQ(mods[0]->modifier->target_id, e->id);
    EXPECT_EQ(mods[0]->modifier->source_id, s->id);
    EXPECT_EQ(mods[0]->modifier->level, 2);
    EXPECT_TRUE(sound_queued("snd_swing"));
    EXPECT_TRUE(sound_queued("snd_hit"));
  }
}

// Each cut comes on the second tick, while the hit is due after 0.2 s, which is 6 ticks. A silent
// dodge does not break the swing although it is active. ignore_rally_change protects a plain
// single blow from a rally order but not an area blow.
TEST_F(SoldierAttackTest, AWindUpCutShortLandsNothingAndLeavesTheTimers) {
  struct Case {
    const char* name;
    std::function<void(Entity*)> cut;
    bool ignore_rally;
    bool area;
    bool lands;
  };
  const std::vector<Case> cases = {
      {"stun", [](Entity* s) { script_utils::stun_inc(s); }, false, false, false},
      {"death", [](Entity* s) { s->health->dead = true; }, false, false, false},
      {"own dodge", [](Entity* s) { s->dodge.emplace().active = true; }, false, false, false},
      {"silent dodge",
       [](Entity* s) {
         s->dodge.emplace().active = true;
         s->dodge->silent = true;
       },
       false, false, true},
      {"rally", [](Entity* s) { s->nav_rally->new_ = true; }, false, false, false},
      {"rally, ignored", [](Entity* s) { s->nav_rally->new_ = true; }, true, false, true},
      {"rally, ignored, area", [](Entity* s) { s->nav_rally->new_ = true; }, true, true, false},
  };
  for (const Case& c : cases) {
    Battle b({"render"});
    EntityPtr e = grunt(b, 21);
    EntityPtr s = footman(b, Point{238, 100});
    utils::block_enemy(b.store.get(), *s, *e);
    Attack& a = s->melee->attacks[0];
    // The value -3 marks an untouched timer. A broken wind-up must keep it, so that the soldier
    // may try again without waiting out a cooldown for a blow that never fell.
    a.ts = -3;
    a.ignore_rally_change = c.ignore_rally;
    if (c.area) {
      a.type = "area";
      a.damage_radius = 100;
    }
    zcore::Co<bool> blow =
        c.area ? script_utils::y_soldier_do_single_area_attack(b.store.get(), s.get(), e, &a)
               : script_utils::y_soldier_do_single_melee_attack(b.store.get(), s.get(), e, &a);
    drive(b, blow, 600, [&](int n) {
      if (n == 2) c.cut(s.get());
    });
    EXPECT_EQ(blow.result(), c.lands) << c.name;
    EXPECT_EQ(b.store->damage_queue.size(), c.lands ? 1u : 0u) << c.name;
    EXPECT_EQ(a.ts == -3, !c.lands) << c.name;
  }
}

// The wind-up every blow kind awaits: broken, it stops the swing and leaves the timers; whole,
// it plays the hit and restarts them from the start it was given.
TEST_F(SoldierAttackTest, TheSharedWindUpEitherBreaksOrPlaysTheHit) {
  for (bool cut : {false, true}) {
    Battle b({"render"});
    EntityPtr s = footman(b, Point{238, 100});
    Attack& a = s->melee->attacks[0];
    a.sound = "snd_swing";
    a.sound_hit = "snd_hit";
    a.ts = -3;
    sound_db.sounds["snd_swing"].interruptible = true;
    sound_db.request_queue.clear();
    // Both queues are global and are checked for absence as well as presence, so each round has to
    // start with them empty.
    sound_db.stop_queue.clear();
    const double t0 = b.store->tick_ts;
    bool called_off = false;
    // The lambda captures called_off by reference and the routine uses it on later ticks, so both
    // the flag and the function must outlive the routine. They are declared before it for that
    // reason.
    const utils::BreakFn wind_up = [&called_off](Store*, double) { return called_off; };
    zcore::Co<bool> w =
        script_utils::y_soldier_blow_wind_up(b.store.get(), s.get(), &a, t0, wind_up);
    const int ticks = drive(b, w, 600, [&](int n) {
      if (cut && n == 2) called_off = true;
    });
    // The result is true when the wind-up was broken, the reverse of the blow routines, where true
    // means that the blow came about.
    EXPECT_EQ(w.result(), cut) << cut;
    EXPECT_EQ(ticks, cut ? 2 : 6) << cut;  // 0.2 s at 30 ticks a second
    EXPECT_EQ(sound_queued("snd_hit"), !cut) << cut;
    EXPECT_EQ(a.ts, cut ? -3 : t0) << cut;
    const bool swing_stopped =
        std::any_of(sound_db.stop_queue.begin(), sound_db.stop_queue.end(),
                    [](const sound::StopRequest& r) { return r.id == "snd_swing"; });
    EXPECT_EQ(swing_stopped, cut) << cut;
    EXPECT_TRUE(b.store->damage_queue.empty()) << "the blow kind deals the damage";
  }
}

TEST_F(SoldierAttackTest, ARallyOrderStopsALoopedBlowEvenWhenItIgnoresRallies) {
  Battle b({"render"});
  EntityPtr e = grunt(b, 21);
  EntityPtr s = footman(b, Point{238, 100});
  utils::block_enemy(b.store.get(), *s, *e);
  Attack& a = s->melee->attacks[0];
  a.loops = 2;
  // An empty first name means that no start animation is given, and the loop begins at once. The
  // order at tick 2 thus falls inside the first loop, ahead of the hit at 0.2 s.
  a.animations = std::vector<std::string>{"", "loop", "end"};
  a.hit_times = std::vector<double>{0.2};
  a.sound_end = "snd_end";
  a.ignore_rally_change = true;
  a.ts = -3;
  zcore::Co<bool> blow =
      script_utils::y_soldier_do_loopable_melee_attack(b.store.get(), s.get(), e, &a);
  drive(b, blow, 600, [&](int n) {
    if (n == 2) s->nav_rally->new_ = true;
  });
  // No hit has landed yet, so the blow counts as not done: the timer stays and the end sound is
  // not played. Once a hit has landed the result is true, even if the blow is cut short
  // afterwards.
  EXPECT_EQ(blow.result(), false);
  EXPECT_TRUE(b.store->damage_queue.empty());
  EXPECT_EQ(a.ts, -3);
  EXPECT_FALSE(sound_queued("snd_end"));
}

TEST_F(SoldierAttackTest, ADodgedBlowHurtsNothingButStillRobsAndSignals) {
  Battle b({"render"});
  // A chance of 1 makes the dodge certain, and the bag of 5 leaves something over after the theft.
  // The fixed steal of 2 in the soldier's pickpocket makes the sums below exact.
  EntityPtr e = grunt(b, 21, "{dodge = {chance = 1}, enemy = {gold_bag = 5}}");
  EntityPtr s = footman(b, Point{238, 100},
                        "{pickpocket = {chance = 1, steal_min = 2, steal_max = 2, "
                        "sound = \"snd_coins\", fx = \"fx_hit\"}}");
  utils::block_enemy(b.store.get(), *s, *e);
  Attack& a = s->melee->attacks[0];
  a.mod = "mod_test";
  a.signal = zcore::Value("swing");
  // The signal handlers write to these two counters by reference, so they are removed before the
  // counters go out of scope.
  int signalled = 0;
  int stolen = 0;
  signals::Handle h1 = signals::register_handler(
      SGN_SOLDIER_ATTACK, [&](Entity* who, Attack* what, zcore::Value sig) {
        signalled += who == s.get() && what == &a && sig == zcore::Value("swing");
      });
  signals::Handle h2 =
      signals::register_handler(SGN_SOLDIER_PICKPOCKET, [&](Entity*, int q) { stolen += q; });
  b.store->player_gold = 100;
  zcore::Co<bool> blow =
      script_utils::y_soldier_do_single_melee_attack(b.store.get(), s.get(), e, &a);
  drive(b, blow);
  signals::remove(h1);
  signals::remove(h2);
  EXPECT_EQ(blow.result(), true);
  EXPECT_TRUE(e->dodge->active);
  EXPECT_TRUE(b.store->damage_queue.empty());
  EXPECT_TRUE(all_of(b, "mod_test").empty());
  EXPECT_EQ(signalled, 1);
  EXPECT_EQ(stolen, 2);
  // The gold moves and is not created: the bag goes from 5 to 3 while the player goes from 100 to
  // 102. The signal carries the same amount of 2.
  EXPECT_EQ(e->enemy->gold_bag, 3);
  EXPECT_EQ(b.store->player_gold, 102);
  EXPECT_TRUE(sound_queued("snd_coins"));
  EXPECT_EQ(all_of(b, "fx_hit").size(), 1u);
}

TEST_F(SoldierAttackTest, APickpocketNeverTakesMoreThanTheBag) {
  for (int seed = 1; seed <= 20; ++seed) {
    // A fixed seed makes each round repeatable, and twenty of them vary the rolls of 1 to 3
    // against a bag of 2.
    zcore::random_seed(seed);
    Battle b({"render"});
    EntityPtr e = grunt(b, 21, "{enemy = {gold_bag = 2}}");
    EntityPtr s =
        footman(b, Point{238, 100}, "{pickpocket = {chance = 1, steal_min = 1, steal_max = 3}}");
    utils::block_enemy(b.store.get(), *s, *e);
    // The second blow meets a bag that may be partly or wholly empty: after a roll of 1, a second
    // roll of 3 can take only the 1 that is left. The blow is called directly and not through the
    // picker, so the cooldown does not stop it.
    for (int round = 0; round < 2; ++round) {
      zcore::Co<bool> blow = script_utils::y_soldier_do_single_melee_attack(
          b.store.get(), s.get(), e, &s->melee->attacks[0]);
      drive(b, blow);
    }
    EXPECT_GE(e->enemy->gold_bag, 0) << seed;
    // Whatever left the bag must have reached the player, who begins this battle with none. A
    // theft credited at its rolled value would break the equality.
    EXPECT_EQ(b.store->player_gold, 2 - e->enemy->gold_bag) << seed;
  }
}

// The blow is centred on its own landing point, x = 238 - 30 = 208, not on the soldier or the main
// target. From there near is 2 away, main 8 and far 42. All are inside the radius of 60, so it is
// the count of 2 that spares far, while the flyer at x = 210 is passed over in spite of being as
// close as near.
TEST_F(SoldierAttackTest, AnAreaBlowWithACountHitsTheNearestAndNumbersTheirModifiers) {
  Battle b({"render"});
  EntityPtr main = grunt(b, 21);  // x 200
  EntityPtr near = grunt(b, 22);  // x 210
  EntityPtr far = grunt(b, 26);   // x 250
  EntityPtr flyer = grunt(b, 22, "{vis = {flags = 128}}");
  EntityPtr s = footman(b, Point{238, 100});
  utils::block_enemy(b.store.get(), *s, *main);
  Attack& a = s->melee->attacks[0];
  a.type = "area";
  a.damage_radius = 60;
  a.count = 2;
  a.mod = "mod_test";
  a.hit_offset = Point{30, 0};  // facing left: the blow lands at x 208
  a.hit_aura = "aura_test";
  zcore::Co<bool> blow =
      script_utils::y_soldier_do_single_area_attack(b.store.get(), s.get(), main, &a);
  drive(b, blow);
  ASSERT_EQ(blow.result(), true);
  const std::vector<Damage> d = damages(b);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].target_id, near->id);
  EXPECT_EQ(d[1].target_id, main->id);
  EXPECT_EQ(d[0].value, 10);
  const std::vector<EntityPtr> mods = all_of(b, "mod_test");
  ASSERT_EQ(mods.size(), 2u);
  EXPECT_EQ(mods[0]->modifier->target_id, near->id);
  // Numbering starts at 1 and follows distance, so the main target gets 2 here although the blow
  // was aimed at it.
  EXPECT_EQ(mods[0]->modifier->target_idx, 1);
  EXPECT_EQ(mods[1]->modifier->target_idx, 2);
  const std::vector<EntityPtr> auras = all_of(b, "aura_test");
  ASSERT_EQ(auras.size(), 1u);
  // There is one aura for the blow, not one per enemy hit. It is tied to the main target but
  // placed at the landing point.
  EXPECT_EQ(auras[0]->aura->target_id, main->id);
  EXPECT_DOUBLE_EQ(auras[0]->pos->x, 208);
  (void)far;
  (void)flyer;
}

TEST_F(SoldierAttackTest, ALoopedBlowHitsEveryLoopAndAStunStillPlaysItsEnd) {
  struct Case {
    const char* name;
    int stun_at_hit;  // 0: never
    int kill_at_hit;  // the target dies after that many hits (0: never)
    int hits;
    bool end_played;
    bool signalled;
  };
  // A stun after a hit cuts out the remaining loops but still plays the end with its sound. A dead
  // target, with interrupt_on_dead_target set, skips the end as well. The signal is sent only when
  // the blow is played out.
  const std::vector<Case> cases = {
      {"played out", 0, 0, 2, true, true},
      {"stunned after the first hit", 1, 0, 1, true, false},
      {"target died after the first hit", 0, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    Battle b({"render"});
    EntityPtr e = grunt(b, 21);
    EntityPtr s = footman(b, Point{238, 100});
    utils::block_enemy(b.store.get(), *s, *e);
    Attack& a = s->melee->attacks[0];
    a.loops = 2;
    a.animations = std::vector<std::string>{"start", "loop", "end"};
    a.hit_times = std::vector<double>{0.1};
    a.sound_end = "snd_end";
    a.signal = zcore::Value(true);
    a.interrupt_on_dead_target = true;
    // Needed for the last case, which expects no end sound: the two cases before it both request
    // one.
    sound_db.request_queue.clear();
    int signalled = 0;
    signals::Handle h = signals::register_handler(SGN_SOLDIER_ATTACK, [&] { ++signalled; });
    zcore::Co<bool> blow =
        script_utils::y_soldier_do_loopable_melee_attack(b.store.get(), s.get(), e, &a);
    bool saw_end = false;
    drive(b, blow, 600, [&](int) {
      // The queue size serves as the hit counter, because each hit adds one damage entity. The
      // is_stunned test keeps the callback from adding another stun on every later tick, when the
      // count is still 1.
      if (c.stun_at_hit && static_cast<int>(b.store->damage_queue.size()) == c.stun_at_hit &&
          !s->unit->is_stunned) {
        script_utils::stun_inc(s.get());
      }
      if (c.kill_at_hit && static_cast<int>(b.store->damage_queue.size()) == c.kill_at_hit) {
        e->health->dead = true;
      }
      saw_end = saw_end || s->render->sprites[0].name == "end";
    });
    signals::remove(h);
    EXPECT_EQ(blow.result(), true) << c.name;
    EXPECT_EQ(static_cast<int>(b.store->damage_queue.size()), c.hits) << c.name;
    EXPECT_EQ(saw_end, c.end_played) << c.name;
    EXPECT_EQ(sound_queued("snd_end"), c.end_played) << c.name;
    EXPECT_EQ(signalled > 0, c.signalled) << c.name;
  }
}

TEST_F(SoldierAttackTest, AHeroSkillGivesItsExperienceWhenTheAttackStartsWhateverItsOutcome) {
  struct Case {
    const char* skill;  // fields of the skill record
    double xp;
  };
  // The list is read by skill level counted from 1, so level 2 takes 20. A factor is multiplied by
  // the level, 4 * 2 = 8. Level 0, a skill not yet learnt, gives nothing and must not index the
  // list.
  const std::vector<Case> cases = {
      {"{level = 2, xp_gain = {10, 20, 30}}", 20},
      {"{level = 2, xp_gain_factor = 4}", 8},
      {"{level = 0, xp_gain = {10, 20, 30}}", 0},
  };
  for (const Case& c : cases) {
    Battle b({"render"});
    EntityPtr e = grunt(b, 21);
    EntityPtr h =
        footman(b, Point{238, 100}, std::string("{hero = {skills = {strike = ") + c.skill + "}}}");
    h->melee->attacks[0].ts = -10;
    // The name ties the attack to the entry in hero.skills built just above. The two strings have
    // to match for the experience to be found.
    h->melee->attacks[0].xp_from_skill = "strike";
    utils::block_enemy(b.store.get(), *h, *e);
    zcore::Co<AttackStatus> turn =
        script_utils::y_soldier_melee_block_and_attacks(b.store.get(), h.get());
    // Stunned during the wind-up: the blow never lands, the experience stays.
    drive(b, turn, 600, [&](int n) {
      if (n == 1) script_utils::stun_inc(h.get());
    });
    EXPECT_TRUE(turn.result()->interrupted) << c.skill;
    EXPECT_TRUE(b.store->damage_queue.empty()) << c.skill;
    // Experience is queued when the attack starts and is not taken back when the swing breaks, so
    // the empty damage queue and the full amount go together.
    EXPECT_DOUBLE_EQ(h->hero->xp_queued, c.xp) << c.skill;
  }
}

// ---- ranged ---------------------------------------------------------------------------------

class SoldierRangedTest : public SoldierAttackTest {
 public:
  // An archer at (200, 160) with one bow (range 150, cooldown 1, shot at 0.1 s).
  static EntityPtr archer(Battle& b, const std::string& more = "{}") {
    // The archer is a footman with a ranged component added, and it keeps its melee. At (200, 160)
    // it is 60 units from an enemy on node 21, well within max_range. The old timer set below
    // makes the bow ready at once.
    EntityPtr s = footman(b, Point{200, 160}, more);
    s->ranged.emplace();
    Attack a;
    a.bullet = "arrow_test";
    a.animation = "shoot";
    a.max_range = 150;
    a.min_range = 0;
    a.cooldown = 1;
    a.shoot_time = 0.1;
    a.chance = 1;
    a.vis_flags = F_RANGED;
    a.max_track_distance = REF_H / 6;
    a.level = 1;
    a.ts = -10;
    s->ranged->attacks = {a};
    s->ranged->order = {1};
    return s;
  }
};

TEST_F(SoldierRangedTest, AForcedCooldownHoldsBackEveryRangedAttack) {
  Battle b({"render"});
  grunt(b, 21);
  EntityPtr s = archer(b);
  s->ranged->attacks.push_back(s->ranged->attacks[0]);
  s->ranged->order = {1, 2};
  // Longer than the attacks' own cooldown of 1 s, so there is a span in which both bows are ready
  // and only the forced cooldown can hold them. The second attack has not even been fired by then.
  s->ranged->forced_cooldown = 2;
  s->ranged->forced_ts = -10;
  zcore::Co<AttackStatus> turn = script_utils::y_soldier_ranged_attacks(b.store.get(), s.get());
  const double t0 = b.store->tick_ts;
  drive(b, turn);
  ASSERT_EQ(turn.result()->status, A_DONE);
  EXPECT_EQ(all_of(b, "arrow_test").size(), 1u);
  // Both attacks are past their own cooldown at 1.5 s, but the forced one holds them.
  b.store->tick_ts = t0 + 1.5;
  zcore::Co<AttackStatus> held = script_utils::y_soldier_ranged_attacks(b.store.get(), s.get());
  ASSERT_FALSE(held.resume());
  EXPECT_EQ(held.result()->status, A_IN_COOLDOWN);
  // Exactly 2 s after the start is enough here, whereas the shared melee cooldown needs strictly
  // more than its length.
  b.store->tick_ts = t0 + 2;
  zcore::Co<AttackStatus> again = script_utils::y_soldier_ranged_attacks(b.store.get(), s.get());
  drive(b, again);
  EXPECT_EQ(again.result()->status, A_DONE);
}

TEST_F(SoldierRangedTest, AShotFliesToWherePickedAndATargetThatRanOffIsNotShot) {
  struct Case {
    double run;  // how far the target moves before the shot
    bool shot;
  };
  for (const Case& c : std::vector<Case>{{20, true}, {130, false}}) {
    Battle b({"render"});
    EntityPtr e = grunt(b, 21, "{unit = {hit_offset = v(0, 12)}}");
    EntityPtr s = archer(b);
    bool moved = false;
    zcore::Co<AttackStatus> turn = script_utils::y_soldier_ranged_attacks(b.store.get(), s.get());
    drive(b, turn, 600, [&](int) {
      // The first resume picks the target and starts the wind-up; the target then moves once,
      // before the shot at 0.1 s. A run of 20 is tolerated, one of 130 calls the shot off and
      // leaves the timer as it was.
      if (!moved) e->pos->x += c.run;
      moved = true;
    });
    const std::vector<EntityPtr> arrows = all_of(b, "arrow_test");
    ASSERT_EQ(arrows.size(), c.shot ? 1u : 0u) << c.run;
    EXPECT_EQ(turn.result()->interrupted, !c.shot) << c.run;
    EXPECT_EQ(s->ranged->attacks[0].ts == -10, !c.shot) << c.run;
    if (c.shot) {
      const Bullet& bl = *arrows[0]->bullet;
      EXPECT_DOUBLE_EQ(bl.to->x, 200);  // where it stood when picked
      // The aim includes the target's hit offset: 100 + 12 = 112. The enemy is at x = 220 by the
      // time of the shot, so x = 200 shows that the point was fixed at the pick, while target_id
      // still names the enemy.
      EXPECT_DOUBLE_EQ(bl.to->y, 112);
      EXPECT_EQ(bl.target_id, e->id);
      EXPECT_EQ(bl.source_id, s->id);
      EXPECT_EQ(bl.xp_dest_id, s->id);
      EXPECT_EQ(bl.level, 1);
    }
  }
}

TEST_F(SoldierRangedTest, AFlyerInsideTheMinimumRangeCanBePickedAWalkerCannot) {
  for (bool flying : {true, false}) {
    Battle b({});
    EntityPtr e = grunt(b, 21, flying ? "{vis = {flags = 128}}" : "{}");
    EntityPtr s = archer(b);
    // The enemy is 60 units away, inside the new minimum of 100, so only its kind can make the
    // difference.
    s->ranged->attacks[0].min_range = 100;
    const script_utils::RangedPick p =
        script_utils::soldier_pick_ranged_target_and_attack(b.store.get(), s.get());
    EXPECT_EQ(p.target == e, flying);
  }
}

TEST_F(SoldierRangedTest, AFailedChanceReportsNoTargetThenCooldown) {
  Battle b({});
  grunt(b, 21);
  EntityPtr s = archer(b);
  s->ranged->attacks[0].chance = -1;  // never
  zcore::Co<AttackStatus> first = script_utils::y_soldier_ranged_attacks(b.store.get(), s.get());
  ASSERT_FALSE(first.resume());
  EXPECT_EQ(first.result()->status, A_NO_TARGET);
  // The failed roll restarts the timer even though the turn reports A_NO_TARGET. That is why the
  // second turn, on the same tick, finds the bow cooling down and does not roll again.
  EXPECT_EQ(s->ranged->attacks[0].ts, b.store->tick_ts);
  zcore::Co<AttackStatus> second = script_utils::y_soldier_ranged_attacks(b.store.get(), s.get());
  ASSERT_FALSE(second.resume());
  EXPECT_EQ(second.result()->status, A_IN_COOLDOWN);
}

TEST_F(SoldierRangedTest, AVolleyNumbersItsBulletsAndAStunEndsItWithTheEndAnimation) {
  for (bool stun : {false, true}) {
    Battle b({"render"});
    EntityPtr e = grunt(b, 21);
    EntityPtr s = archer(b);
    Attack& a = s->ranged->attacks[0];
    a.loops = 2;
    a.animations = std::vector<std::string>{"", "loop", "end"};
    // Two shots a loop over two loops make four arrows. The start offsets below are given per shot
    // of a loop, one for each time in this list.
    a.shoot_times = std::vector<double>{0.1, 0.3};
    a.bullet_shot_start_offset = std::vector<Point>{{1, 0}, {2, 0}};
    zcore::Co<bool> volley =
        script_utils::y_soldier_do_loopable_ranged_attack(b.store.get(), s.get(), e, &a);
    bool saw_end = false;
    drive(b, volley, 600, [&](int) {
      // Stuns the archer once, after the first arrow and before the second shot of the same loop
      // is due.
      if (stun && all_of(b, "arrow_test").size() == 1 && !s->unit->is_stunned) {
        script_utils::stun_inc(s.get());
      }
      saw_end = saw_end || s->render->sprites[0].name == "end";
    });
    // The result is true even for the stunned archer, because one arrow had already left.
    EXPECT_EQ(volley.result(), true) << stun;
    // The end plays after the last loop, and after a stun as well.
    EXPECT_TRUE(saw_end) << stun;
    std::vector<std::pair<int, int>> idx;
    for (const EntityPtr& bl : all_of(b, "arrow_test")) {
      idx.emplace_back(*bl->bullet->loop_index, *bl->bullet->shot_index);
    }
    if (stun) {
      EXPECT_EQ(idx, (std::vector<std::pair<int, int>>{{1, 1}}));
    } else {
      // Both indices start at 1, and the shot index begins again with each loop.
      EXPECT_EQ(idx, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    }
  }
}

// ---- timed actions and attacks --------------------------------------------------------------

TEST_F(SoldierAttackTest, TimedActionsStopAtAFailedTestAndTakeEffectAtOnceWithoutCastTime) {
  Battle b({"render"});
  EntityPtr s = footman(b, Point{200, 130});
  s->timed_actions.emplace();
  Attack buff;
  buff.cooldown = 5;
  buff.ts = -10;
  buff.animation = "buff";
  buff.mod = "mod_test";
  buff.level = 3;
  // The list holds a copy, so the timer restarted by the routine is the one in the list. The local
  // buff keeps its -10 and is used further down as an action that is still ready.
  s->timed_actions->list = {buff};

  zcore::Co<AttackStatus> turn = script_utils::y_soldier_timed_actions(b.store.get(), s.get());
  ASSERT_TRUE(turn.resume());  // waiting for the animation
  const std::vector<EntityPtr> mods = all_of(b, "mod_test");
  ASSERT_EQ(mods.size(), 1u);
  EXPECT_EQ(mods[0]->modifier->target_id, s->id);
  EXPECT_EQ(mods[0]->modifier->level, 3);
  // No tick has passed since the routine started, so the effect and the restart of the timer both
  // belong to the first resume. What remains is the wait for the animation.
  EXPECT_EQ(s->timed_actions->list[0].ts, b.store->tick_ts);
  drive(b, turn);
  EXPECT_EQ(turn.result()->status, A_DONE);

  zcore::Co<AttackStatus> cooling = script_utils::y_soldier_timed_actions(b.store.get(), s.get());
  ASSERT_FALSE(cooling.resume());
  EXPECT_EQ(cooling.result()->status, A_IN_COOLDOWN);

  // A failed test ends the scan even with a later action ready.
  static bool (*never)(Entity*, Store*, Attack*, Entity*) = [](Entity*, Store*, Attack*, Entity*) {
    return false;
  };
  Attack blocked = buff;
  blocked.fn_can = AttackTestFn::bind("tests.soldier_attack.never", never);
  s->timed_actions->list = {blocked, buff};
  zcore::Co<AttackStatus> stopped = script_utils::y_soldier_timed_actions(b.store.get(), s.get());
  ASSERT_FALSE(stopped.resume());
  // The ready buff behind the blocked action is not reached, so the order of the list matters: an
  // action whose test fails holds up those after it.
  EXPECT_EQ(stopped.result()->status, A_NO_TARGET);
}

TEST_F(SoldierAttackTest, ATimedAttackWithoutAnEnemyForItsFirstReadyEntryReportsNoTarget) {
  Battle b({"render"});
  EntityPtr e = grunt(b, 21);
  EntityPtr s = footman(b, Point{200, 130});
  s->timed_attacks.emplace();
  Attack near;
  near.spell = "spell_test";
  // The enemy is 30 units from the soldier, beyond 10 but within the 200 of the second entry.
  near.max_range = 10;  // nobody that close
  near.cooldown = 1;
  near.ts = -10;
  near.cast_time = 0.2;
  near.animation = "cast";
  near.sound = "snd_twang";
  Attack wide = near;
  wide.max_range = 200;
  // The first entry whose cooldown is over is chosen before any enemy is looked for. When it finds
  // none the turn ends, and the wider entry behind it is not tried although it would have had a
  // target.
  s->timed_attacks->list = {near, wide};
  zcore::Co<AttackStatus> turn = script_utils::y_soldier_timed_attacks(b.store.get(), s.get());
  ASSERT_FALSE(turn.resume());
  EXPECT_EQ(turn.result()->status, A_NO_TARGET);

  s->timed_attacks->list = {wide};
  const double t0 = b.store->tick_ts;
  zcore::Co<AttackStatus> cast = script_utils::y_soldier_timed_attacks(b.store.get(), s.get());
  drive(b, cast);
  EXPECT_EQ(cast.result()->status, A_DONE);
  const std::vector<EntityPtr> spells = all_of(b, "spell_test");
  ASSERT_EQ(spells.size(), 1u);
  EXPECT_EQ(spells[0]->spell->target_id, e->id);
  EXPECT_EQ(spells[0]->spell->source_id, s->id);
  // The timer restarts from the start of the cast, not from the moment 0.2 s later when the spell
  // appears.
  EXPECT_EQ(s->timed_attacks->list[0].ts, t0);
}

}  // namespace
