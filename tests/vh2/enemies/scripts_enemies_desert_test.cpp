// The desert enemies fighting on the straight test road, tick by tick at both tick lengths,
// with this game's templates and animation table: the executioner's two blows, the scorpion's
// sting, the immortal's and the wasp queen's death spawns, the wolves' dodges, the burrowing
// tremor and the mummy wizard with its sarcophagi.
#include "vh2/enemies/scripts_enemies_desert.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/utils_unit.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/enemies/enemy_test_support.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::Unhook;

class DesertFights : public enemy_test::FightTest {};

INSTANTIATE_TEST_SUITE_P(BothTicks, DesertFights, ::testing::Values(1.0 / 30, 1.0 / 60));

// Each damage record once, with the time it was queued.
struct Blows {
  std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
  std::vector<std::pair<double, EntityPtr>> list;
  void take(const Battle& b, const Entity& target) {
    for (const EntityPtr& d : b.store->damage_queue) {
      if (d->damage->target_id == target.id && seen.insert(d->id).second) {
        list.emplace_back(b.store->tick_ts, d);
      }
    }
  }
};

TEST_P(DesertFights, TheExecutionerKillsASoldierOutrightAndHitsAHeroEveryOneAndAHalfSeconds) {
  {
    Battle b = battle();
    EntityPtr ex = add(b, "enemy_executioner", "{nav_path = {ni = 10}}");
    EntityPtr s = add(b, "test_soldier", "{pos = v(130, 100)}");
    block(*ex, *s);
    Blows blows;
    run(b, 4, [&] { blows.take(b, *s); });
    ASSERT_EQ(blows.list.size(), 1u);
    EXPECT_EQ(blows.list[0].second->damage->damage_type, DAMAGE_INSTAKILL);
    EXPECT_TRUE(s->health->dead);
  }
  {
    Battle b = battle();
    EntityPtr ex = add(b, "enemy_executioner", "{nav_path = {ni = 10}}");
    EntityPtr h = add(b, "test_hero", "{pos = v(130, 100)}");
    block(*ex, *h);
    Blows blows;
    run(b, 8, [&] { blows.take(b, *h); });
    ASSERT_GE(blows.list.size(), 4u);
    for (size_t i = 0; i < blows.list.size(); ++i) {
      const Damage& d = *blows.list[i].second->damage;
      EXPECT_NE(d.damage_type, DAMAGE_INSTAKILL);
      EXPECT_GE(d.value, 30);
      EXPECT_LE(d.value, 60);
      if (i > 0) {
        EXPECT_NEAR(blows.list[i].first - blows.list[i - 1].first, 1.5, tick() + 1e-9);
      }
    }
    EXPECT_FALSE(h->health->dead);
  }
}

TEST_P(DesertFights, TheScorpionStingsEveryTenSecondsOnlyWhatPoisonCanTouch) {
  for (bool bans_poison : {false, true}) {
    SCOPED_TRACE(bans_poison);
    Battle b = battle();
    EntityPtr sc = add(b, "enemy_scorpion", "{nav_path = {ni = 10}}");
    EntityPtr s = add(b, "test_soldier", "{pos = v(130, 100), health = {hp_max = 100000}}");
    if (bans_poison) s->vis->bans = F_POISON;
    block(*sc, *s);
    Blows claws;
    std::vector<double> stings;
    std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
    run(b, 23, [&] {
      claws.take(b, *s);
      for (const EntityPtr& m : all_of(b, "mod_poison")) {
        if (m->modifier->target_id == s->id && seen.insert(m->id).second) {
          stings.push_back(b.store->tick_ts);
        }
      }
    });
    if (bans_poison) {
      EXPECT_TRUE(stings.empty());
      EXPECT_GE(claws.list.size(), 20u);  // a claw every second
    } else {
      // Each sting waits for its 10 s and for the claw under way, if any (0.8 s at most).
      ASSERT_EQ(stings.size(), 2u);
      EXPECT_GE(stings[1] - stings[0], 10 - 1e-9);
      EXPECT_LT(stings[1] - stings[0], 10.8 + tick());
      // The sting deals nothing itself: every damage record of the scorpion is a claw of
      // 12-28; the rest are the poison's own hits.
      for (const auto& [t, d] : claws.list) {
        if (d->damage->source_id == sc->id) {
          EXPECT_GE(d->damage->value, 12);
        } else {
          EXPECT_LE(d->damage->value, 3);
        }
      }
    }
  }
}

TEST_P(DesertFights, AnImmortalRaisesItsFallenTwoNodesAheadUnlessEaten) {
  for (uint32_t blow : {DAMAGE_TRUE, DAMAGE_EXPLOSION, DAMAGE_EAT}) {
    SCOPED_TRACE(blow);
    Battle b = battle();
    EntityPtr im = add(b, "enemy_immortal", "{nav_path = {ni = 10, spi = 3}}");
    const int ni = im->nav_path->ni;
    hit(b, *im, blow);
    b.ticks(3);
    std::vector<EntityPtr> fallen = all_of(b, "enemy_fallen");
    if (blow == DAMAGE_EAT) {
      EXPECT_TRUE(fallen.empty());
      continue;
    }
    ASSERT_EQ(fallen.size(), 1u);
    EXPECT_EQ(fallen[0]->nav_path->spi, 3);
    EXPECT_EQ(fallen[0]->nav_path->ni, ni + 2);
    // An explosion does not blow it up: it plays its own death.
    EXPECT_EQ(im->render->sprites[0].name, "death");
  }
}

TEST_P(DesertFights, AWaspQueenReleasesWaspsAheadOnTheSideLanesAndBehindOnAllThree) {
  Battle b = battle();
  EntityPtr q = add(b, "enemy_wasp_queen", "{nav_path = {ni = 20, spi = 1}}");
  const int ni = q->nav_path->ni;
  hit(b, *q, DAMAGE_TRUE);
  b.ticks(2);
  std::multiset<std::pair<int, int>> places;
  for (const EntityPtr& w : all_of(b, "enemy_wasp")) {
    places.insert({w->nav_path->spi, w->nav_path->ni});
  }
  EXPECT_EQ(places, (std::multiset<std::pair<int, int>>{
                        {2, ni + 3}, {3, ni + 3}, {1, ni - 3}, {2, ni - 3}, {3, ni - 3}}));
}

TEST_P(DesertFights, WolvesDodgeMeleeBlowsByTheirChanceAndNeverArrows) {
  struct Case {
    const char* name;
    int low, high;  // dodges of 1000 blows
  };
  for (const Case& c :
       {Case{"enemy_desert_wolf_small", 260, 340}, Case{"enemy_desert_wolf", 460, 540}}) {
    SCOPED_TRACE(c.name);
    Battle b = battle();
    zcore::random_seed(99);
    EntityPtr w = add(b, c.name, "{nav_path = {ni = 10}}");
    Attack blow;
    int melee = 0, arrows = 0;
    for (int i = 0; i < 1000; ++i) {
      if (script_utils::unit_dodges(b.store.get(), w.get(), false, &blow)) ++melee;
      if (script_utils::unit_dodges(b.store.get(), w.get(), true, &blow)) ++arrows;
    }
    EXPECT_GE(melee, c.low);
    EXPECT_LE(melee, c.high);
    EXPECT_EQ(arrows, 0);
    // A silent dodge does not break its own attack.
    EXPECT_FALSE(utils::is_dodging(w.get()));
  }
}

// ---- the tremor -----------------------------------------------------------------------------

TEST_P(DesertFights, TheTremorWalksBurrowedSurfacesFacingItsBlockerAndShedsModifiersBelow) {
  const uint32_t below = F_RANGED | F_SKELETON | F_MOD | F_AREA | F_POLYMORPH;
  battle_test::register_template("test_mod", "{pos = v(0, 0), modifier = {}}");
  Battle b = battle();
  EntityPtr tr = add(b, "enemy_tremor", "{nav_path = {ni = 10}}");
  run(b, 1);
  EXPECT_EQ(tr->vis->bans, below) << "it walks burrowed";
  const double x = tr->pos->x;
  EXPECT_GT(x, 90);

  // A soldier behind it, to its left, blocks it: it rises facing the soldier before any blow.
  EntityPtr s = add(b, "test_soldier", "{health = {hp_max = 100000}}");
  s->pos->x = x - 30;
  block(*tr, *s);
  bool raised = false, flipped_to_soldier = false;
  Blows blows;
  uint32_t bans_at_first_blow = 0;
  std::optional<double> standing_x;
  run(b, 3, [&] {
    const Sprite& sp = tr->render->sprites[0];
    if (sp.name == "raise") {
      raised = true;
      flipped_to_soldier = sp.flip_x;
      standing_x = tr->pos->x;
      EXPECT_EQ(tr->vis->bans, below) << "still burrowed while it rises";
    }
    const size_t before = blows.list.size();
    blows.take(b, *s);
    if (before == 0 && !blows.list.empty()) bans_at_first_blow = tr->vis->bans;
  });
  EXPECT_TRUE(raised);
  EXPECT_TRUE(flipped_to_soldier);
  ASSERT_FALSE(blows.list.empty());
  EXPECT_EQ(bans_at_first_blow, F_SKELETON);
  ASSERT_TRUE(standing_x);
  EXPECT_EQ(tr->pos->x, *standing_x) << "it stood while it fought";

  // A modifier on it while it fights goes the moment it burrows again.
  EntityPtr m = battle_test::make("test_mod");
  m->modifier->target_id = tr->id;
  b.insert(m);
  b.ticks(1);
  ASSERT_TRUE(b.has(m));
  tr->enemy->blockers.clear();
  bool burrowing = false;
  run(b, 1.5, [&] {
    if (tr->render->sprites[0].name == "burrow") {
      burrowing = true;
      EXPECT_EQ(tr->vis->bans, below);
      EXPECT_TRUE(m->pending_removal || !b.has(m));
    }
  });
  EXPECT_TRUE(burrowing);
  EXPECT_FALSE(b.has(m));
}

// ---- the mummy wizard -----------------------------------------------------------------------

class MunraFights : public DesertFights {
 protected:
  void SetUp() override {
    DesertFights::SetUp();
    AchievementRow row;
    row.name = "MUMMYATTHEGATES";
    achievements.init({row});
    awards_ = signals::register_handler(SGN_GOT_ACHIEVEMENT,
                                        [this](std::string name) { awards.push_back(name); });
  }
  void TearDown() override {
    signals::remove(awards_);
    achievements.init({});
    DesertFights::TearDown();
  }
  // A wizard that stands where it is put (it casts the same standing or walking).
  static EntityPtr munra(Battle& b, int ni = 5) {
    EntityPtr m = add(b, "enemy_munra", "{nav_path = {ni = " + std::to_string(ni) + "}}");
    m->motion->max_speed = 0;
    return m;
  }
  std::vector<std::string> awards;

 private:
  signals::Handle awards_;
};

INSTANTIATE_TEST_SUITE_P(BothTicks, MunraFights, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(MunraFights, TheFirstSummonAndHealComeMoreThanEightSecondsAfterItsEntrance) {
  Battle b = battle();
  // Four hurt allies that stay where they are, one at full health, one that refuses magic.
  std::vector<EntityPtr> hurt;
  for (int i = 0; i < 4; ++i) {
    EntityPtr a = add(b, "enemy_bouncer", "{nav_path = {ni = 6}}");
    a->unit->is_stunned = true;
    a->health->hp = 10;
    hurt.push_back(a);
  }
  EntityPtr full = add(b, "enemy_bouncer", "{nav_path = {ni = 6}}");
  full->unit->is_stunned = true;
  EntityPtr silenced = add(b, "enemy_bouncer", "{nav_path = {ni = 6}}");
  silenced->unit->is_stunned = true;
  silenced->health->hp = 10;
  silenced->enemy->can_accept_magic = false;
  EntityPtr m = add(b, "enemy_munra", "{nav_path = {ni = 5}}");
  m->motion->max_speed = 0;
  const double entered = b.store->tick_ts;

  std::optional<double> summon_at, sarcophagus_at, heal_at, heals_at;
  // Noted as they come: each heal lasts 0.8 s.
  std::vector<int> healed;
  std::set<int> heals_seen;  // by id: a dead entity's memory may hold a newer one
  run(b, 12, [&] {
    for (const EntityPtr& h : all_of(b, "mod_munra_heal")) {
      if (heals_seen.insert(h->id).second) healed.push_back(*h->modifier->target_id);
    }
    const std::string& anim = m->render->sprites[0].name;
    if (anim == "summon" && !summon_at) summon_at = b.store->tick_ts;
    if (anim == "heal" && !heal_at) heal_at = b.store->tick_ts;
    if (!sarcophagus_at && count_of(b, "munra_sarcophagus") > 0) sarcophagus_at = b.store->tick_ts;
    if (!heals_at && count_of(b, "mod_munra_heal") > 0) heals_at = b.store->tick_ts;
  });
  ASSERT_TRUE(summon_at && sarcophagus_at && heal_at && heals_at);
  // The first tick past 8 s: the clock compares with "more than".
  EXPECT_GT(*summon_at - entered, 8);
  // The walk that the due cast breaks off ends its pass; the cast starts on the next.
  EXPECT_LE(*summon_at - entered, 8 + 2 * tick() + 1e-9);
  EXPECT_NEAR(*sarcophagus_at - *summon_at, 0.4, tick() + 1e-9);
  // The heal waits for the summon to end.
  EXPECT_GE(*heal_at, *summon_at + 0.8 - 1e-9);
  EXPECT_NEAR(*heals_at - *heal_at, 13.0 / 30, tick() + 1e-9);

  // Exactly the first three hurt allies in store order, none of the others.
  EXPECT_EQ(healed, (std::vector<int>{hurt[0]->id, hurt[1]->id, hurt[2]->id}));
  // On a 60-node road the sarcophagus goes no further than 50 nodes short of the end.
  EntityPtr sarc = all_of(b, "munra_sarcophagus").at(0);
  EXPECT_EQ(sarc->spawner->ni, std::optional<int>(10));
  EXPECT_EQ(Point(*sarc->pos), path_db.node_pos(1, 2, 10));
  EXPECT_EQ(sarc->spawner->count_group_name, std::optional<std::string>("munra_sarcophagus"));
  EXPECT_EQ(sarc->spawner->count_group_max, std::optional<int>(35));
}

TEST_P(MunraFights, ItNeverSummonsInMeleeOrAtItsDefendPoint) {
  {
    Battle b = battle();
    EntityPtr m = munra(b);
    EntityPtr s = add(b, "test_soldier", "{pos = v(78, 100), health = {hp_max = 100000}}");
    block(*m, *s);
    run(b, 20);
    EXPECT_EQ(count_of(b, "munra_sarcophagus"), 0) << "fighting all along";
    // The fight ends: the next sarcophagus comes more than 8 s later.
    m->enemy->blockers.clear();
    s->health->dead = true;
    const double ended = b.store->tick_ts;
    std::optional<double> at;
    run(b, 10, [&] {
      if (!at && count_of(b, "munra_sarcophagus") > 0) at = b.store->tick_ts;
    });
    ASSERT_TRUE(at);
    EXPECT_GT(*at - ended, 8);
  }
  {
    Battle b = battle();
    path_db.set_defend_point_node(1, 5);
    EntityPtr m = munra(b, 5);
    run(b, 20);
    EXPECT_EQ(count_of(b, "munra_sarcophagus"), 0) << "at its defend point";
  }
}

TEST_P(MunraFights, OnlyAWizardThatNeverRaisedASarcophagusGrantsTheAchievement) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  for (bool summoned : {false, true}) {
    SCOPED_TRACE(summoned);
    awards.clear();
    achievements.init({[] {
      AchievementRow row;
      row.name = "MUMMYATTHEGATES";
      return row;
    }()});
    Battle b = battle();
    // The award saves the active slot, which these battles have none of.
    LogCapture quiet({"storage"});
    EntityPtr m = munra(b);
    run(b, summoned ? 10 : 2);
    EXPECT_EQ(count_of(b, "munra_sarcophagus"), summoned ? 1 : 0);
    hit(b, *m, DAMAGE_TRUE);
    run(b, 2);
    EXPECT_EQ(awards,
              summoned ? std::vector<std::string>{} : std::vector<std::string>{"MUMMYATTHEGATES"});
  }
}

TEST_P(MunraFights, ASarcophagusRaisesFourFallenOnTheOuterLanesUntilTheGroupIsFull) {
  for (int already : {0, 34}) {
    SCOPED_TRACE(already);
    Battle b = battle();
    // Fallen of the group already on the field, held in place.
    for (int i = 0; i < already; ++i) {
      EntityPtr f = add(b, "enemy_fallen",
                        "{nav_path = {ni = 30}, count_group = {name = \"munra_sarcophagus\"}}");
      f->unit->is_stunned = true;
    }
    EntityPtr sarc = battle_test::make("munra_sarcophagus", R"({pos = v(100, 120),
        spawner = {pi = 1, ni = 10, count_group_name = "munra_sarcophagus",
                   count_group_type = "concurrent", count_group_max = 35}})");
    b.insert(sarc);
    b.ticks(1);
    struct Raised {
      double at;
      int spi, ni, gold;
      std::optional<std::string> group;
    };
    std::vector<Raised> raised;
    std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
    bool won_meanwhile = false;
    run(b, 13, [&] {
      for (const EntityPtr& f : all_of(b, "enemy_fallen")) {
        if (f->unit->spawner_id == sarc->id && seen.insert(f->id).second) {
          raised.push_back({b.store->tick_ts, f->nav_path->spi, f->nav_path->ni, f->enemy->gold,
                            f->count_group->name});
        }
      }
      if (b.has(sarc) && !level_utils::has_alive_enemies(b.store.get(), {}).alive) {
        won_meanwhile = true;
      }
    });
    EXPECT_FALSE(won_meanwhile);
    if (already == 34) {
      EXPECT_EQ(raised.size(), 1u) << "the group is full after one";
    } else {
      ASSERT_EQ(raised.size(), 4u);
      for (size_t i = 0; i < raised.size(); ++i) {
        const Raised& f = raised[i];
        EXPECT_EQ(f.spi, i % 2 == 0 ? 1 : 3);
        EXPECT_EQ(f.ni, 15);
        EXPECT_EQ(f.gold, 0);
        EXPECT_EQ(f.group, std::optional<std::string>("munra_sarcophagus"));
        if (i > 0) {
          EXPECT_NEAR(f.at - raised[i - 1].at, 2.5, tick() + 1e-9);
        }
      }
    }
    EXPECT_FALSE(b.has(sarc)) << "it closes and goes after its last";
  }
}

}  // namespace

namespace {

// ---- the walking mech's hooks ---------------------------------------------------------------

class MechHooks : public enemy_test::GameRoadTest {};

TEST_F(MechHooks, OrderItsAttacksAndStopItsWalkingSoundsWhenRemoved) {
  Battle b = Battle(enemy_test::fight_systems());
  EntityPtr mech = battle_test::make("test_soldier",
                                     "{attacks = {list = {{cooldown = 2}, "
                                     "{cooldown = 9, chance = 0.5}, {cooldown = 5}}}, "
                                     "idle_flip = {}}");
  b.ticks(3);
  ASSERT_TRUE(scripts::soldier_mecha::insert(mech.get(), b.store.get(), nullptr));
  EXPECT_EQ(mech->attacks->order, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(mech->idle_flip->ts, b.store->tick_ts);
  sound_db.stop_queue.clear();
  ASSERT_TRUE(scripts::soldier_mecha::remove(mech.get(), b.store.get(), nullptr));
  std::vector<std::string> stopped;
  for (const auto& r : sound_db.stop_queue) {
    if (r.id) stopped.push_back(*r.id);
  }
  EXPECT_EQ(stopped, (std::vector<std::string>{"MechWalk", "MechSteam"}));
}

}  // namespace
