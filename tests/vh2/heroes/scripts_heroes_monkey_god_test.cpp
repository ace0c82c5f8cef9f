// The monkey god on the straight test road at both tick lengths: his templates' numbers, the
// cloud (when he takes it, what it shields, a newer order redirecting it), the spinning pole's
// crowd, angry god out of melee only, the palm's stun and counted silence, and divine nature.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_unit.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"
#include "vh2/heroes/scripts_heroes_monkey_god.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using utils::pos_of;

const std::map<std::string, int> kMonkeyGodSkills = {{"spinningpole", 1},
                                         {"tetsubostorm", 1},
                                         {"monkeypalm", 1},
                                         {"angrygod", 1},
                                         {"divinenature", 1}};

// The tests build their hero through `god`, which settles which attacks may fire, and watch him
// tick by tick. The template test uses `hero` directly, because it reads the slots as the skills
// leave them.
class MonkeyGod : public hero_test::HeroRoadTest {
 protected:
  void SetUp() override {
    HeroRoadTest::SetUp();
    // The second asset set serves the palm test, which puts `mod_van_helsing_silence` on the same
    // enemy as the palm.
    battle_setup::load_assets({"go_hero_monkey_god", "go_hero_van_helsing"}, false);
  }
  // The monkey god at level 10, his skills ready at once; melee slots not in `melee` are off.
  EntityPtr god(Battle& b, Point at, const std::map<std::string, int>& skills,
                const std::vector<int>& melee = {}) {
    EntityPtr h = hero(b, "hero_monkey_god", at, 10, skills);
    // An attack last used one full cooldown before time 0 is ready on the first tick. Each timed
    // attack must have a cooldown here, while the melee slots are checked first because a slot may
    // have none.
    for (Attack& a : h->timed_attacks->list) a.ts = -a.cooldown.value();
    for (size_t i = 0; i < h->melee->attacks.size(); ++i) {
      Attack& a = h->melee->attacks[i];
      if (a.cooldown.is_set()) a.ts = -a.cooldown.value();
      // The slot numbers in `melee` count from 1 and the index from 0, so {3} leaves `attacks[2]`
      // on. With the default empty list all melee slots are off.
      if (std::find(melee.begin(), melee.end(), static_cast<int>(i) + 1) == melee.end())
        a.disabled = true;
    }
    return h;
  }
  // The hold is looked up by its name and not by its effect, so another hold with the same bans is
  // not taken for the cloud.
  static bool on_cloud(const Entity& h) {
    return script_utils::is_held(&h, scripts::hero_monkey_god::CLOUD_HOLD);
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, MonkeyGod, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(MonkeyGod, TemplatesHoldTheirNumbers) {
  EntityPtr t = entity_db.get_template("hero_monkey_god");
  ASSERT_TRUE(t);
  const CloudWalk* cw = t->get<CloudWalk>();
  ASSERT_TRUE(cw);
  EXPECT_DOUBLE_EQ(cw->min_distance, 300);
  // His speed on foot is 90, so the cloud adds another 90. The rally test below measures both
  // speeds in motion.
  EXPECT_DOUBLE_EQ(t->motion->max_speed + cw->extra_speed, 180);
  const Attack& pole = t->melee->attacks.at(2);
  EXPECT_DOUBLE_EQ(pole.damage_radius.value(), 90);
  EXPECT_EQ(pole.min_count, 2);
  EXPECT_EQ(t->melee->attacks.at(3).hit_times, (std::vector<double>{1.0 / 30, 4.0 / 30, 9.0 / 30}));
  EXPECT_EQ(t->melee->attacks.at(4).damage_type, DAMAGE_NONE);
  // The sum runs over the prices of all skills together, and a skill without prices adds nothing.
  int prices = 0;
  for (const auto& [key, s] : t->hero->skills)
    for (int c : s.hr_cost.value_or(std::vector<int>{})) prices += c;
  EXPECT_EQ(prices, 30);

  Battle b = battle();
  EntityPtr h = hero(b, "hero_monkey_god", {300, 140}, 5, kMonkeyGodSkills);
  // The numbers in `order` count from 1 like the slots given to `god`: the leading 2 is
  // `attacks[1]`.
  EXPECT_EQ(h->melee->order, (std::vector<int>{2, 1, 3, 4, 5}));
  EXPECT_DOUBLE_EQ(h->health->hp_max.value(), 300);
  EXPECT_DOUBLE_EQ(h->melee->attacks[1].damage_max.value(), 26) << "both plain blows";
  EXPECT_EQ(h->melee->attacks[2].loops, 2);
  Attack& storm = h->melee->attacks[3];
  ASSERT_TRUE(storm.fn_damage);
  // The damage function is called directly, without a fight: 110 / 3 = 36.67, which becomes 37 and
  // not 36.
  EXPECT_DOUBLE_EQ(storm.fn_damage(h.get(), b.store.get(), &storm, nullptr), 37)
      << "110/3 rounded up";
  EXPECT_FALSE(h->timed_attacks->list[0].disabled);
  EXPECT_EQ(count_of(b, "aura_monkey_god_divinenature"), 1);
  Battle none = battle();
  hero(none, "hero_monkey_god", {300, 140}, 5, {});
  EXPECT_EQ(count_of(none, "aura_monkey_god_divinenature"), 0) << "no aura without the skill";
}

TEST_P(MonkeyGod, FarPointsAndRoutesOverWaterAreReachedByCloudNearLandOnesOnFoot) {
  struct Case {
    const char* what;
    Point to;
    bool water;
    bool cloud;
  };
  // The cloud's distance is 300, so 200 px stays below it and 350 px goes beyond it. The third
  // goal is only 100 px away, so nothing but the water on the route can call the cloud. At 90 px/s
  // the 200 px take about 2.2 s and at 180 px/s the 350 px about 1.9 s, both well inside the 4 s
  // run.
  for (const Case& c : {Case{"200 px over land", {500, 140}, false, false},
                        Case{"350 px over land", {650, 140}, false, true},
                        Case{"100 px past water", {400, 140}, true, true}}) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    EntityPtr h = god(b, {300, 140}, {});
    // The cell and the route belong together: the waypoints lead through the one water cell at
    // (350, 140), and both are set before the order is given.
    if (c.water) {
      grid_db.set_cell_type(350, 140, TERRAIN_WATER);
      h->nav_grid->waypoints = {Point{350, 140}, c.to};
    }
    rally(*h, c.to);
    bool clouded = false, shielded = false;
    double fastest = 0;
    // The flags only ever switch on, so a cloud that has ended before the run does still counts.
    // `shielded` needs the bans and the immunity on the same tick.
    run(b, 4, [&] {
      clouded = clouded || on_cloud(*h);
      shielded = shielded || (h->vis->bans == F_ALL && h->health->immune_to == DAMAGE_ALL);
      fastest = std::max(fastest, h->motion->max_speed.value());
    });
    EXPECT_EQ(clouded, c.cloud);
    EXPECT_EQ(shielded, c.cloud) << "untargetable and immune to every damage on the cloud";
    EXPECT_DOUBLE_EQ(fastest, c.cloud ? 180 : 90);
    EXPECT_NEAR(pos_of(h).x, c.to.x, 1e-6);
    EXPECT_FALSE(on_cloud(*h));
    EXPECT_EQ(h->health->immune_to, 0u);
    EXPECT_DOUBLE_EQ(h->motion->max_speed.value(), 90);
    EXPECT_FALSE(h->health_bar->hidden);
    // The grid is shared by all cases of the loop, so the water cell is turned back to land. The
    // checks above do not leave the loop when they fail, so this line is still reached.
    grid_db.set_cell_type(350, 140, TERRAIN_LAND);
  }
}

TEST_P(MonkeyGod, ANewOrderRedirectsTheCloudAndItsHoldMeetsAnother) {
  Battle b = battle();
  EntityPtr h = god(b, {100, 140}, {});
  // This hold is pushed before the cloud's and bans blocking only. Once the cloud is gone, exactly
  // its F_BLOCK must remain, neither cleared along with the cloud nor widened to F_ALL.
  script_utils::hold_push(h.get(), "other", script_utils::Shield{F_BLOCK, 0, false});
  rally(*h, {700, 140});
  // Waiting until he is past x = 150 makes the second order reach him in flight, 50 px from his
  // start. The new point is then closer than 300 px, yet the order must still bring him there.
  ASSERT_GE(until(b, 2, [&] { return on_cloud(*h) && pos_of(h).x > 150; }), 0);
  rally(*h, {300, 300});
  run(b, 5);
  EXPECT_NEAR(pos_of(h).x, 300, 1e-6);
  EXPECT_NEAR(pos_of(h).y, 300, 1e-6);
  EXPECT_FALSE(on_cloud(*h));
  EXPECT_EQ(h->vis->bans & F_BLOCK, F_BLOCK) << "the other hold stays";
  EXPECT_NE(h->vis->bans, F_ALL);
  EXPECT_EQ(h->health->immune_to, 0u);
  script_utils::hold_pop(h.get(), "other");
  // With both holds gone his bans must equal the template's, so neither hold may leave a bit
  // behind.
  EXPECT_EQ(h->vis->bans, entity_db.get_template("hero_monkey_god")->vis->bans);
}

TEST_P(MonkeyGod, TheSpinningPoleWantsTwoEnemiesWithinItsRadius) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  // Only slot 3, the pole, is left on, so a plain blow cannot use up the time in which it should
  // start.
  EntityPtr h = god(b, {300, 100}, kMonkeyGodSkills, {3});
  creep(b, 32);
  bool spun = false;
  run(b, 1.5, [&] { spun = spun || playing(*h).rfind("pole", 0) == 0; });
  EXPECT_FALSE(spun) << "one enemy is no crowd";
  // The second enemy joins the same battle, so between the two runs only the head count changes,
  // from one to the pole's minimum of two.
  creep(b, 33);
  run(b, 1.5, [&] { spun = spun || playing(*h).rfind("pole", 0) == 0; });
  EXPECT_TRUE(spun);
}

TEST_P(MonkeyGod, AngryGodWaitsWhileHeBlocksAndCursesForSlightlyDifferentSpans) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = god(b, {300, 100}, kMonkeyGodSkills);
  EntityPtr held = creep(b, 32);
  // These six stand 20 nodes or more from the held one. Without it they are the six that the wait
  // below expects to be cursed at the same time.
  for (int ni : {2, 4, 6, 8, 10, 12}) creep(b, ni);
  run(b, 3);
  ASSERT_TRUE(utils::get_blocked(b.store.get(), *h)) << "he holds one in melee";
  EXPECT_EQ(count_of(b, "mod_monkey_god_angry"), 0) << "no curse while he blocks";
  // The curse has been ready since the start, so the death of the enemy he was blocking is what
  // lets it go off.
  kill(b, *held);
  ASSERT_GE(until(b, 3, [&] { return count_of(b, "mod_monkey_god_angry") >= 6; }), 0);
  // The extremes start far outside the range, so the first curse replaces both. The bounds amount
  // to 2 s give or take 0.15 s, which also gives the largest spread of 0.3 s.
  double lo = 1e9, hi = -1e9;
  for (const EntityPtr& m : all_of(b, "mod_monkey_god_angry")) {
    lo = std::min(lo, m->modifier->duration.value());
    hi = std::max(hi, m->modifier->duration.value());
  }
  EXPECT_LE(hi - lo, 0.3);
  EXPECT_GE(lo, 1.85);
  EXPECT_LE(hi, 2.15);
}

TEST_P(MonkeyGod, ThePalmStunsEveryoneAndSilencesSpellcastersCountedWithOtherSilences) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = god(b, {300, 140}, kMonkeyGodSkills);
  EntityPtr caster = enemy_at(b, "enemy_shaman_priest", 20);
  EntityPtr brute = enemy_at(b, "enemy_desert_raider", 40);
  std::vector<int> applied;
  signals::Handle sh = signals::register_handler(SGN_MOD_APPLIED, [&](EntityPtr m, EntityPtr t) {
    // The armor and the silence are modifiers too, so only the palm's signal is recorded.
    if (m && m->template_name == "mod_monkey_god_palm" && t) applied.push_back(t->id);
  });
  EntityPtr armor = entity_db.create_entity("mod_shaman_armor");
  armor->modifier->target_id = caster->id;
  // The armor would outlast the whole test by far, so if it disappears the palm has removed it and
  // it has not simply run out.
  armor->modifier->duration = 100;
  b.insert(armor);
  b.ticks(1);
  ASSERT_EQ(count_of(b, "mod_shaman_armor"), 1);
  for (const EntityPtr& e : {caster, brute}) {
    EntityPtr palm = entity_db.create_entity("mod_monkey_god_palm");
    palm->modifier->target_id = e->id;
    palm->modifier->source_id = h->id;
    b.insert(palm);
  }
  b.ticks(2);
  EXPECT_EQ(applied, std::vector<int>{caster->id}) << "mod-applied for the caster only";
  EXPECT_TRUE(utils::is_stunned(caster.get()));
  EXPECT_TRUE(utils::is_stunned(brute.get()));
  EXPECT_FALSE(caster->enemy->can_do_magic);
  EXPECT_TRUE(brute->enemy->can_do_magic) << "not silenced";
  // The brute's palm is already gone while the brute is still stunned, so the stun does not depend
  // on the palm staying on its target.
  EXPECT_EQ(count_of(b, "mod_monkey_god_palm"), 1) << "the palm on the brute ends at once";
  EXPECT_EQ(count_of(b, "mod_shaman_armor"), 0) << "the palm strips the shaman buffs";
  // A silence of another kind outlasts the palm (5 s): the caster stays silenced until it ends.
  EntityPtr silence = entity_db.create_entity("mod_van_helsing_silence");
  silence->modifier->target_id = caster->id;
  // Counted from about when the palm lands, the checks fall at 1.5 s (the stun is over), 5.5 s
  // (the palm is over, this silence is not) and 8.5 s (both are over). Magic may come back only at
  // the last one.
  silence->modifier->duration = 8;
  b.insert(silence);
  run(b, 1.5);
  EXPECT_FALSE(utils::is_stunned(brute.get())) << "stunned 1 s";
  run(b, 4);
  EXPECT_EQ(count_of(b, "mod_monkey_god_palm"), 0);
  EXPECT_FALSE(caster->enemy->can_do_magic) << "the other silence still holds";
  EXPECT_FALSE(caster->enemy->can_accept_magic);
  run(b, 3);
  EXPECT_TRUE(caster->enemy->can_do_magic);
  EXPECT_TRUE(caster->enemy->can_accept_magic);
  signals::remove(sh);
}

TEST_P(MonkeyGod, DivineNatureHealsThreeSixAndNineASecond) {
  for (int level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    Battle b = battle();
    EntityPtr h = god(b, {300, 140}, {{"divinenature", level}});
    // Starting at 100 leaves room below his maximum for the largest heal, 27, and with his own
    // regeneration at 0 the rise comes from the aura alone.
    h->health->hp = 100;
    h->regen->health = 0;
    run(b, 3);
    // The expected rise is 9, 18 or 27. It comes in steps of 1, or of 3 at level 3, and one step
    // may fall just outside the 3 s, so one heal is allowed either way.
    const double per_heal = level == 3 ? 3 : 1;
    EXPECT_NEAR(h->health->hp.value() - 100, 3 * 3 * level, per_heal) << "over 3 s";
  }
}

}  // namespace
