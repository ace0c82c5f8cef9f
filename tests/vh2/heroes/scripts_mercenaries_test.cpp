// The mercenaries, their camps and the city archer tower in battle with this game's own
// templates and animation lengths, on a straight road (nodes 10 apart along y = 100), at both
// tick lengths: the djinn's spell, the captain's theft, the flame thrower's bottle, the amazon's
// whirlwind and heal, the camp's purchases, formation and dead, the city tower's shots.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/script_fn.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/systems.h"
#include "all/tower_menus.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/vh2/scenery/scenery_test_support.h"
#include "tests/vh2/towers/tower_test_support.h"
#include "tests/support/script_built.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;
using tower_test::tower;

// Gives the mask as decimal text to splice into a template's source, so a combination such as
// F_ENEMY | F_FLYING arrives there as one number.
std::string flags(uint32_t f) {
  return std::to_string(f);
}

// Each test runs once per tick length given as the parameter. Times are therefore written in
// seconds or in frames of 1/30 s, and bounds that depend on the step are multiples of tick().
class Mercenaries : public scenery_test::SceneryTest, public ::testing::WithParamInterface<double> {
 protected:
  // The base fixture is set up first; the sounds, animations and the creep template are then added
  // on top of it, before a battle exists to use them.
  void SetUp() override {
    SceneryTest::SetUp();
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    scenery_test::load_animations({"terrain_barrack_0004", "proy_molotov", "city_tower",
                                   "soldier_djinn_polyshapes_0001", "soldier_djinn_polyshapes_0002",
                                   "terrain_archer_0004", "pop_0004", "decal_bomb_crater"});
    // A creep that stands where it is put.
    register_template("creep", R"({
      pos = v(0, 0), nav_path = {pi = 1, spi = 1, ni = 1}, health = {hp_max = 1000},
      unit = {hit_offset = v(0, 10)}, enemy = {gold = 7}, vis = {flags = )" +
                                   flags(F_ENEMY) + R"(}, motion = {}
    })");
  }

  double tick() const { return GetParam(); }
  // The achievements reach the store through a bare pointer, so the returned battle has to stay
  // alive for as long as anything may be counted.
  std::unique_ptr<Battle> fight() {
    auto b =
        std::make_unique<Battle>(std::vector<std::string>{"mod_lifecycle", "main_script", "timed",
                                                          "tween", "health", "render"},
                                 tick());
    Store* s = b->store.get();
    achievements.running_store = [s] { return s; };
    return b;
  }
  // A creep on node `ni` of the road.
  static EntityPtr creep(Battle& b, int ni, const std::string& extra = "{}") {
    EntityPtr e = make("creep", with_flags(extra));
    // The node index and the position are set together, before the insert, so that progress along
    // the road and the place on the map agree from the first tick.
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, 1, ni);
    b.insert(e);
    return e;
  }
  // A mercenary standing at its own rally point.
  static EntityPtr soldier(Battle& b, const std::string& tpl, Point at) {
    EntityPtr s = entity_db.create_entity(tpl);
    EXPECT_TRUE(s) << tpl;
    *s->pos = at;
    // Position, rally point and rally centre are all the same spot, so the soldier has no walk to
    // make before it acts.
    s->nav_rally->pos = at;
    s->nav_rally->center = at;
    b.insert(s);
    return s;
  }
  static bool dead(const EntityPtr& e) { return e->health && e->health->dead; }
};

// The two tick lengths, 30 and 60 steps a second.
INSTANTIATE_TEST_SUITE_P(BothTicks, Mercenaries, ::testing::Values(1.0 / 30, 1.0 / 60));

// ---- the djinn ------------------------------------------------------------------------------

TEST_P(Mercenaries, TheDjinnChangesTheForemostEnemyThatMayBeChangedEvery15Seconds) {
  auto b = fight();
  soldier(*b, "soldier_djinn", v(300, 160));
  // A higher node index is further along the road, so node 31 is ahead of node 25 and has to be
  // changed first.
  EntityPtr first = creep(*b, 31);
  EntityPtr second = creep(*b, 25);
  // Further along, but flying, a boss, or already changed.
  EntityPtr flier = creep(*b, 40, "{vis = {flags = " + flags(F_ENEMY | F_FLYING) + "}}");
  // The three enemies at nodes 40, 38 and 36 all stand ahead of `first`. If one of their
  // exclusions stopped working, that enemy would be taken in its place.
  EntityPtr boss = creep(*b, 38, "{vis = {flags = " + flags(F_ENEMY | F_BOSS) + "}}");
  EntityPtr changed =
      creep(*b, 36, "{vis = {flags = " + flags(F_ENEMY) + ", bans = " + flags(F_POLYMORPH) + "}}");
  // Starting from nothing, the gold read later is exactly what the kill paid.
  b->store->player_gold = 0;
  std::vector<uint32_t> kills;
  signals::Handle h = signals::register_handler(SGN_ENTITY_KILLED, [&](EntityPtr, EntityPtr d) {
    // A kill reported without a damage entity is recorded as 0, so it would show up as a mismatch
    // in the list below.
    kills.push_back(d && d->damage ? d->damage->damage_type : 0);
  });
  // The handler writes to the local `kills`, so it must not outlive this test.
  const battle_test::Unhook unhook{h};
  ASSERT_TRUE(run_until(*b, 17, [&] { return dead(first); }));
  // The cooldown runs from the battle's start; the spell leaves 9 frames into the cast.
  EXPECT_GE(b->store->tick_ts, 15 + 9.0 / 30);
  // The spell is due at 15 + 0.3 = 15.3 s. Three ticks of slack allow up to 15.4 s at 30 steps a
  // second and 15.35 s at 60.
  EXPECT_LE(b->store->tick_ts, 15 + 9.0 / 30 + 3 * tick());
  // The change marks its victim with the same ban that `changed` starts with, which is what keeps
  // an enemy from being changed twice.
  EXPECT_EQ(first->vis->bans, F_POLYMORPH);
  EXPECT_EQ(achievements.get_count("STUFFOMAKER"), 1);
  b->ticks(2);
  EXPECT_EQ(b->store->player_gold, 7) << "its gold is paid as for any kill";
  EXPECT_EQ(kills, std::vector<uint32_t>{DAMAGE_EAT}) << "eaten";
  // Which of the three trinkets appears is left open; the sum over the kinds must be one.
  int trinkets = 0;
  for (const char* t : {"fx_djinn_frog", "fx_djinn_chest", "fx_djinn_harp"})
    trinkets += count_of(*b, t);
  EXPECT_EQ(trinkets, 1);
  // The smoke is an entity of the shared "fx" template, so it has to be recognised by the name of
  // its first sprite.
  int smoke = 0;
  for (const EntityPtr& fx : all_of(*b, "fx"))
    smoke += fx->render->sprites.front().name == "fx_djinn_smoke";
  EXPECT_EQ(smoke, 1);
  EXPECT_EQ(count_of(*b, "spell_djinn"), 0) << "the spell lives one tick";

  ASSERT_TRUE(run_until(*b, 16, [&] { return dead(second); }));
  EXPECT_GE(b->store->tick_ts, 30 + 9.0 / 30);
  EXPECT_EQ(achievements.get_count("STUFFOMAKER"), 2);
  // 20 s is longer than the 15 s cooldown, so a third cast would fall in this time if one of the
  // remaining enemies were allowed as a target.
  run_for(*b, 20);
  for (const EntityPtr& e : {flier, boss, changed}) EXPECT_FALSE(dead(e)) << e->id;
  EXPECT_EQ(achievements.get_count("STUFFOMAKER"), 2);
}

TEST_P(Mercenaries, ASpellOnAChangedOrVanishedEnemyIsRefused) {
  auto b = fight();
  EntityPtr changed =
      creep(*b, 20, "{vis = {flags = " + flags(F_ENEMY) + ", bans = " + flags(F_POLYMORPH) + "}}");
  b->ticks(1);
  // The first id belongs to an enemy that already carries the ban, the second to no entity in this
  // battle. Both spells must disappear without an effect, a kill or a count.
  for (std::optional<int> target : {std::optional<int>(changed->id), std::optional<int>(9999)}) {
    EntityPtr spell = entity_db.create_entity("spell_djinn");
    spell->spell->target_id = target;
    b->insert(spell);
    b->ticks(2);
    EXPECT_FALSE(b->has(spell));
  }
  EXPECT_FALSE(dead(changed));
  EXPECT_EQ(achievements.get_count("STUFFOMAKER"), 0);
  EXPECT_EQ(count_of(*b, "fx_djinn_frog") + count_of(*b, "fx_djinn_chest") +
                count_of(*b, "fx_djinn_harp"),
            0);
}

// ---- the corsair captain --------------------------------------------------------------------

TEST_P(Mercenaries, TheCaptainStealsTwoToSixGoldAtMostTheBagAboutOneBlowInThree) {
  auto b = fight();
  soldier(*b, "soldier_pirate_captain", v(300, 110));
  EntityPtr rich = creep(*b, 31, "{vis = {flags = F_ENEMY + F_BLOCK}, health = {hp_max = 1e6}}");
  // With this much in the bag, its contents never limit a theft in the first part, and the amounts
  // show the theft's own range.
  rich->enemy->gold_bag = 100000;
  std::vector<int> stolen;
  signals::Handle h = signals::register_handler(
      SGN_SOLDIER_PICKPOCKET, [&](Entity*, int amount) { stolen.push_back(amount); });
  const battle_test::Unhook unhook{h};
  b->store->player_gold = 0;
  int blows = 0;
  double hp = 1e6;
  for (int i = 0; i < static_cast<int>(120 / tick()); ++i) {
    // A blow is a tick on which the enemy's health went down. Until health is first set, value_or
    // supplies the full 1e6, so the first tick is not mistaken for a blow.
    b->ticks(1);
    if (rich->health->hp.value_or(1e6) < hp) ++blows;
    hp = rich->health->hp.value_or(1e6);
  }
  // Thefts are a matter of chance, so the rate below means little without enough blows behind it.
  ASSERT_GT(blows, 80);
  int sum = 0;
  for (int a : stolen) {
    EXPECT_GE(a, 2);
    EXPECT_LE(a, 6);
    sum += a;
  }
  // The gold is moved, not made: what the player gained, what the bag lost and what the signal
  // reported must be the same sum.
  EXPECT_EQ(b->store->player_gold, sum);
  EXPECT_EQ(rich->enemy->gold_bag, 100000 - sum);
  // The band from 0.15 to 0.45 lies wide around one third, because the share of a random draw
  // varies from run to run.
  const double rate = double(stolen.size()) / blows;
  EXPECT_GT(rate, 0.15);
  EXPECT_LT(rate, 0.45);

  // A bag of 3 gives 3 at most; an empty one gives nothing and raises nothing.
  rich->enemy->gold_bag = 3;
  // A theft starts at 2, so a bag of 3 goes either at once or as 2 and then 1. In both cases the
  // last amount reported is at most 3.
  run_until(*b, 60, [&] { return rich->enemy->gold_bag == 0; });
  EXPECT_EQ(rich->enemy->gold_bag, 0);
  const size_t thefts = stolen.size();
  EXPECT_LE(stolen.back(), 3);
  const int gold = b->store->player_gold;
  // The blows go on against the empty bag; neither the signal nor the gold may change any more.
  run_for(*b, 20);
  EXPECT_EQ(stolen.size(), thefts);
  EXPECT_EQ(b->store->player_gold, gold);
}

// ---- the flame thrower ----------------------------------------------------------------------

TEST_P(Mercenaries, TheFireBottleHurtsTenToThirtyWithin48LessFarFromItsCentre) {
  ASSERT_TRUE(test_scripts::built("scripts.bomb.update"));
  auto b = fight();
  soldier(*b, "soldier_pirate_flamer", v(330, 190));
  // The foremost, one 30 px behind it, one 70 px behind it.
  EntityPtr lead = creep(*b, 37), near = creep(*b, 34), far = creep(*b, 30);
  ASSERT_TRUE(run_until(*b, 6, [&] { return lead->health->hp.value_or(1000) < 1000; }));
  // One more tick, so that damage from the same blast still waiting to be applied to `near` is
  // counted as well.
  b->ticks(1);
  const double at_centre = 1000 - lead->health->hp.value_or(1000);
  const double at_30 = 1000 - near->health->hp.value_or(1000);
  EXPECT_LE(at_centre, 30);
  // Damage shrinks away from the centre, so a loss close to the full 30 shows that the bottle came
  // down near the lead.
  EXPECT_GT(at_centre, 22) << "it lands on the foremost";
  EXPECT_GE(at_30, 10);
  EXPECT_LT(at_30, at_centre);
  EXPECT_EQ(far->health->hp.value_or(1000), 1000);
}

// ---- the amazon -----------------------------------------------------------------------------

TEST_P(Mercenaries, TheAmazonsFirstStrikeOnANewEnemyIsNeverTheWhirlwind) {
  auto b = fight();
  EntityPtr amazon = soldier(*b, "soldier_amazona", v(300, 110));
  amazon->health->hp_max = 1e6;  // the creeps do not fight back anyway
  std::vector<EntityPtr> creeps;
  // All twelve stand on one node with only 60 health, so she keeps killing her enemy and turning
  // to the next, which is the case under test.
  for (int i = 0; i < 12; ++i) {
    creeps.push_back(creep(*b, 31, "{vis = {flags = F_ENEMY + F_BLOCK}, health = {hp_max = 60}}"));
  }
  int whirls = 0;
  signals::Handle h = signals::register_handler(
      SGN_SOLDIER_ATTACK,
      [&](Entity*, Attack*, zcore::Value tag) { whirls += tag.string_or("") == "whirlwind"; });
  const battle_test::Unhook unhook{h};
  std::optional<int> target;
  int new_targets = 0, seconds = 0;
  for (int i = 0; i < static_cast<int>(90 / tick()); ++i) {
    b->ticks(1);
    // The last attack is empty until her first blow, and it keeps its target's id, so a changed id
    // marks the first blow on a new enemy. `target` starts empty and so differs from the first id
    // too.
    const auto& last = amazon->melee->last_attack;
    if (last && last->target_id != target) {
      target = last->target_id;
      ++new_targets;
      // Attacks are numbered from 1: 1 is the plain strike and 2 the whirlwind.
      EXPECT_EQ(last->attack, 1) << "on enemy " << *target;
    } else if (last && last->attack == 2) {
      ++seconds;
    }
  }
  EXPECT_GE(new_targets, 10);
  // Without this the test would also pass if she never used the whirlwind at all.
  EXPECT_GT(whirls, 0) << "later blows do whirl";
}

TEST_P(Mercenaries, TwoKillsInOneTickHealTheAmazonAHundredUpToHerMaximum) {
  ASSERT_TRUE(test_scripts::built("scripts.mod_heal_on_kill.update"));
  auto b = fight();
  EntityPtr amazon = soldier(*b, "soldier_amazona", v(300, 160));
  b->ticks(2);
  ASSERT_EQ(count_of(*b, "amazona_heal_mod"), 1);
  // Two kills are worth 50 each: 150 becomes 250. In the second round 280 + 100 would be 380 and
  // is cut to her maximum of 300.
  amazon->health->hp = 150;
  // The ids are made up, as the heal goes by the kills recorded and needs no bodies. The second
  // round uses new ids so that it cannot be taken for the first.
  amazon->track_kills->killed = {1001, 1002};
  b->ticks(2);
  EXPECT_EQ(amazon->health->hp, 250);
  amazon->health->hp = 280;
  amazon->track_kills->killed = {1003, 1004};
  b->ticks(2);
  EXPECT_EQ(amazon->health->hp, 300);
}

// ---- the camps ------------------------------------------------------------------------------

TEST_P(Mercenaries, ACampPaysWhenItsDoorHasOpenedAndDropsWhatTheGoldNoLongerCovers) {
  auto b = fight();
  EntityPtr camp = tower(*b, "tower_barrack_mercenaries", v(300, 200), v(300, 140));
  b->ticks(1);
  b->store->player_gold = 200;
  // The purchase is written straight into the camp, past the menu and its checks, so what follows
  // is the camp's own handling.
  camp->barrack->unit_bought = "soldier_legionnaire";
  b->ticks(2);
  EXPECT_EQ(b->store->player_gold, 200) << "not while the door opens";
  // A later purchase confirmed while the door opens replaces the first.
  camp->barrack->unit_bought = "soldier_djinn";
  ASSERT_TRUE(run_until(*b, 1, [&] { return !camp->barrack->soldiers.empty(); }));
  // The door's "open" plays 8 frames.
  EXPECT_GE(b->store->tick_ts, 8.0 / 30);
  // Only the djinn is paid for: 200 - 150 = 50. The replaced legionnaire costs nothing.
  EXPECT_EQ(b->store->player_gold, 50);
  b->ticks(2);
  EXPECT_EQ(count_of(*b, "soldier_djinn"), 1);
  EXPECT_EQ(count_of(*b, "soldier_legionnaire"), 0);

  // Gold spent while the door opens (a tower built meanwhile) drops the purchase.
  run_for(*b, 3);
  // 100 covers the legionnaire when it is ordered, and 60 no longer does when the door is open.
  // The tick in between lets the camp take up the order before the gold drops.
  b->store->player_gold = 100;
  camp->barrack->unit_bought = "soldier_legionnaire";
  b->ticks(1);
  b->store->player_gold = 60;
  LogCapture log(systems_log());
  run_for(*b, 2);
  EXPECT_EQ(b->store->player_gold, 60) << "nothing is taken";
  EXPECT_EQ(count_of(*b, "soldier_legionnaire"), 0);
  // The order is cleared along with the drop, so the camp does not try it again once there is
  // gold.
  EXPECT_FALSE(camp->barrack->unit_bought);
  EXPECT_TRUE(log.has("soldier_legionnaire")) << "the drop is logged";
}

TEST_P(Mercenaries, OneSoldierOnTheRallyPointThreeAroundItAndTheFallenAreNeverReplaced) {
  auto b = fight();
  const Point rally{300, 140};
  EntityPtr camp = tower(*b, "tower_barrack_mercenaries", v(300, 200), rally);
  b->ticks(1);
  b->store->player_gold = 1000;
  // `entry` and `buy` point into this table, so it must stay loaded as it is to the end of the
  // test.
  const tower_menus::Table& menus = tower_menus::reload();
  const tower_menus::Entry* entry = menus.find("mercenaries_desert", 1);
  ASSERT_TRUE(entry);
  const tower_menus::Item& buy = entry->front();
  ASSERT_EQ(buy.arg, "soldier_legionnaire");

  ASSERT_TRUE(tower_menus::confirm(buy, camp, *b->store));
  ASSERT_TRUE(run_until(*b, 2, [&] { return camp->barrack->soldiers.size() == 1; }));
  b->ticks(1);
  // A lone soldier stands on the rally point itself; the ring checked below is for three.
  EXPECT_EQ(camp->barrack->soldiers[0]->nav_rally->pos, rally);
  // The camp holds one pending purchase, and a second would replace it, so each soldier has to
  // arrive before the next is bought.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(tower_menus::confirm(buy, camp, *b->store));
    const size_t had = camp->barrack->soldiers.size();
    ASSERT_TRUE(run_until(*b, 2, [&] { return camp->barrack->soldiers.size() == had + 1; }));
  }
  for (const EntityPtr& s : camp->barrack->soldiers) {
    const Point d = s->nav_rally->pos - rally;
    // The three stand on an ellipse with half axes 25 and 17.5, so an offset of (0, 17.5) gives 0
    // + 1 = 1. The first soldier must have moved out to it as well.
    EXPECT_NEAR(d.x * d.x / (25 * 25) + d.y * d.y / (17.5 * 17.5), 1, 1e-9);
  }
  EXPECT_EQ(tower_menus::disabled_reason(buy, *camp, *b->store), "the camp is full");
  EXPECT_FALSE(tower_menus::confirm(buy, camp, *b->store));

  // A fallen one counts until its body goes 2 s later; no one replaces it.
  EntityPtr fallen = camp->barrack->soldiers[1];
  fallen->health->hp = 0;
  b->ticks(2);
  EXPECT_TRUE(dead(fallen));
  EXPECT_EQ(tower_menus::disabled_reason(buy, *camp, *b->store), "the camp is full");
  run_until(*b, 3, [&] { return camp->barrack->soldiers.size() == 2; });
  EXPECT_GE(b->store->tick_ts - 2, 0);
  EXPECT_EQ(tower_menus::disabled_reason(buy, *camp, *b->store), std::nullopt);
  // Long enough for a replacement to come out, if the camp sent one by itself.
  run_for(*b, 15);
  EXPECT_EQ(count_of(*b, "soldier_legionnaire"), 2);
  EXPECT_EQ(camp->barrack->soldiers.size(), 2u);
}

// ---- the city archer tower ------------------------------------------------------------------

TEST_P(Mercenaries, TheCityTowerOpensNoMenuShowsFiveToTenAndShootsFliers) {
  auto b = fight();
  EntityPtr t = tower(*b, "tower_archer_hammerhold", v(300, 60), v(300, 100));
  // The flier is the only enemy on the road, so an arrow in the air can only be meant for it.
  EntityPtr flier = creep(*b, 31, "{vis = {flags = F_ENEMY + F_FLYING}}");
  EXPECT_FALSE(tower_menus::ring(tower_menus::reload(), *t, *b->store));
  // These are the numbers the info panel asks for, taken through the tower's own function and not
  // from its template fields.
  const Stats s = t->info->fn(t.get());
  EXPECT_EQ(s.damage_min, 5);
  EXPECT_EQ(s.damage_max, 10);
  EXPECT_EQ(s.range, 166.4);
  EXPECT_EQ(s.cooldown, 0.7);
  ASSERT_TRUE(run_until(*b, 2, [&] { return count_of(*b, "arrow_hammerhold") > 0; }));
  EXPECT_EQ(all_of(*b, "arrow_hammerhold").front()->bullet->target_id, flier->id);
}

}  // namespace
