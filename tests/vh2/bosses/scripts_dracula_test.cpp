// Dracula's grip and angry aura with this game's templates on the straight test road, at both
// tick lengths, with a stand-in boss: how long the grip holds, what it heals and what it does to
// a hero or any other soldier; whom the aura burns and how hard at each distance.
#include "vh2/bosses/scripts_dracula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/i18n.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/stage.h"
#include "all/utils_unit.h"
#include "lib/zcore/format.h"
#include "tests/support/expected_errors.h"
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

// The boss against a stub stage: path 1 along y = 100, path 2 along y = 590 and path 3 along
// y = 790 (nodes 10 apart from x = 0), as the stage lays them for his landing points.
class DraculaBossTest : public DraculaTest {
 protected:
  void SetUp() override {
    DraculaTest::SetUp();
    // Dracula's pictures come with the halloween stages' atlas.
    battle_setup::load_assets(
        {"go_decals", "go_enemies_common", "go_enemies_halloween", "go_stages_halloween"}, false);
    battle_test::load_paths({battle_test::straight_path(0, 100, 101),
                             battle_test::straight_path(0, 590, 101),
                             battle_test::straight_path(0, 790, 101)});
  }
  // Dracula on path 2's first node, as the stage creates him.
  static EntityPtr dracula(Battle& b) {
    EntityPtr d = battle_test::make("eb_dracula");
    d->nav_path->pi = 2;
    d->nav_path->spi = 1;
    d->nav_path->ni = 1;
    *d->pos = path_db.node_pos(2, 1, 1);
    b.insert(d);
    return d;
  }
  static std::string phase(const EntityPtr& d) {
    const SetPiece* s = d->get<SetPiece>();
    return s && s->phase.is_string() ? s->phase.as_string() : "";
  }
  // Runs until his phase is `p` (at most `seconds`); the time it was reached, or -1.
  static double until_phase(Battle& b, const EntityPtr& d, const std::string& p, double seconds) {
    const double end = b.store->tick_ts + seconds;
    while (b.store->tick_ts < end) {
      b.ticks(1);
      if (phase(d) == p) return b.store->tick_ts;
    }
    return -1;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, DraculaBossTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(DraculaBossTest, HeFliesInTauntsFightsComesBackAngryAndOnlyHisSecondDeathEndsIt) {
  // His death counts DEAD_AND_LOVING_IT, saved to a slot the fixture has not made.
  test_log::FixtureGap gap(
      {"achievements.ERROR", "storage.ERROR    load_slot() - slot idx is nil"});
  test_log::FixtureGap no_text_images{{"image_db.ERROR    s() - Sprite  was not found"}};
  Battle b = battle();
  EntityPtr d = dracula(b);
  EntityPtr other = add(b, "enemy_ghoul", "{nav_path = {pi = 1, ni = 40}}");
  std::vector<int> killed;
  battle_test::Unhook hook{signals::register_handler(
      SGN_BOSS_KILLED, [&](EntityPtr boss) { killed.push_back(boss ? boss->id : 0); })};
  b.ticks(1);
  EXPECT_EQ(phase(d), "intro");
  // The intro flight, at bat speed, ignoring his path; then out of bat form, idle.
  const double t0 = b.store->tick_ts;
  double landed = -1;
  run(b, 8, [&] {
    if (landed < 0 && d->render->sprites[0].name.str() != "bat_fly") landed = b.store->tick_ts;
  });
  EXPECT_NEAR(landed - t0, 520 / 76.8, 0.1);
  EXPECT_EQ(*d->pos, (Point{520, 590}));
  EXPECT_EQ(d->nav_path->ni, 53) << "on the node nearest to where he landed";
  // The fight taunt for 4.7 s, over his head; the fight 5.7 s after it starts.
  EntityPtr box = battle_test::first_of(b, "decal_dracula_shoutbox");
  ASSERT_TRUE(box);
  // The translated text (the key itself while no table is loaded).
  EXPECT_EQ(box->texts->list.front().text, i18n::_("DRACULA_TAUNT_FIGHT_0001"));
  EXPECT_EQ(*box->pos, (Point{519, 533}));
  EXPECT_DOUBLE_EQ(box->timed->duration.value_or(0), 4.7);
  const double fight = until_phase(b, d, "fight", 7);
  ASSERT_GT(fight, 0);
  EXPECT_LT(fight - (landed + 0.5), 5.7 + 2 * tick());
  EXPECT_FALSE(b.has(box));

  // The first death: away untargetable, back angry at full health with his aura.
  hit(b, *d, DAMAGE_TRUE);
  b.ticks(2);
  EXPECT_EQ(phase(d), "fight");
  EXPECT_EQ(d->vis->bans & F_ALL, F_ALL);
  EXPECT_EQ(battle_test::count_of(b, "dracula_damage_aura"), 0);
  const double angry = until_phase(b, d, "angry", 12);
  ASSERT_GT(angry, 0);
  // Landed there; already a step along path 3.
  EXPECT_NEAR(d->pos->x, 525, 1);
  EXPECT_NEAR(d->pos->y, 790, 1e-9);
  EXPECT_EQ(d->nav_path->pi, 3);
  EXPECT_EQ(d->health->hp.value(), 8475);
  EXPECT_FALSE(d->health->dead);
  EXPECT_EQ(d->vis->bans, F_SKELETON);
  EXPECT_DOUBLE_EQ(d->motion->max_speed.value(), 26.88);
  b.ticks(1);
  EXPECT_EQ(battle_test::count_of(b, "dracula_damage_aura"), 1);
  EXPECT_TRUE(killed.empty());
  EXPECT_FALSE(other->health->dead);

  // The second: the others die unpaid, "boss-killed" once.
  const int gold = b.store->player_gold;
  hit(b, *d, DAMAGE_TRUE);
  run(b, 2);
  EXPECT_EQ(phase(d), "dead");
  EXPECT_TRUE(other->health->dead);
  EXPECT_EQ(b.store->player_gold, gold);
  EXPECT_EQ(killed, std::vector<int>{d->id});
  EXPECT_EQ(d->render->sprites[0].name.str(), "death");
}

TEST_P(DraculaBossTest, HisGripComesFirstButNeverOnTheNecromancersUndead) {
  using scripts::eb_dracula::can_lifesteal;
  for (const char* t : {"soldier_skeleton", "soldier_skeleton_knight", "soldier_death_rider"}) {
    Entity e;
    e.template_name = t;
    EXPECT_FALSE(can_lifesteal(nullptr, nullptr, nullptr, &e)) << t;
  }
  Entity militia;
  militia.template_name = "soldier_militia";
  EXPECT_TRUE(can_lifesteal(nullptr, nullptr, nullptr, &militia));
  // The grip is tried before the bite; both ready at once.
  Battle b = battle();
  EntityPtr d = dracula(b);
  b.ticks(1);
  ASSERT_EQ(d->melee->order.size(), 2u);
  EXPECT_EQ(d->melee->order.front(), 2);
  for (const Attack& a : d->melee->attacks) EXPECT_EQ(a.ts, 0);
  const Stats s = scripts::eb_dracula::get_info(d.get());
  EXPECT_EQ(s.damage_min, 150);
  EXPECT_EQ(s.damage_max, 200);
  EXPECT_EQ(s.lives, 20);
}

TEST_P(DraculaBossTest, TheVampireOnTheWallsTauntsOncePerMoonAndOnWaveChangesAfterTenSeconds) {
  using scripts::decal_taunting_dracula::due;
  using scripts::decal_taunting_dracula::Due;
  struct Case {
    const char* what;
    bool moon, last_moon;
    double since;
    bool wave_changed;
    Due expected;
  };
  // The generic interval is 60 s here.
  for (const Case& c : {
           Case{"moon up, none yet", true, false, 11, false, Due::moon},
           Case{"moon up, too soon", true, false, 9, false, Due::none},
           Case{"moon up, just had one", true, true, 30, false, Due::none},
           Case{"moon up, just had one, interval over", true, true, 61, false, Due::generic},
           Case{"wave change too soon", false, false, 9, true, Due::none},
           Case{"wave change", false, false, 11, true, Due::generic},
           Case{"interval over", false, false, 61, false, Due::generic},
           Case{"nothing", false, false, 30, false, Due::none},
       }) {
    EXPECT_EQ(due(c.moon, c.last_moon, c.since, 60, 10, c.wave_changed), c.expected) << c.what;
  }
  // The welcome: both texts at one place, 4 s each, then he hides.
  Battle b = battle();
  b.store->level = std::make_shared<Stage>();
  EntityPtr v = battle_test::make("decal_taunting_dracula");
  b.insert(v);
  test_log::FixtureGap no_text_images{{"image_db.ERROR    s() - Sprite  was not found"}};
  std::vector<std::string> said;
  std::set<int> boxes;
  std::set<std::pair<double, double>> at;
  double shown = 0;
  run(b, 10, [&] {
    if (v->get<DraculaTaunts>()->showing) shown += tick();
    for (const EntityPtr& box : battle_test::all_of(b, "decal_dracula_shoutbox")) {
      if (!boxes.insert(box->id).second) continue;
      said.push_back(box->texts->list.front().text);
      at.insert({box->pos->x, box->pos->y});
    }
  });
  EXPECT_EQ(said, (std::vector<std::string>{i18n::_("DRACULA_TAUNT_WELCOME_0001"),
                                            i18n::_("DRACULA_TAUNT_WELCOME_0002")}));
  ASSERT_EQ(at.size(), 1u);
  EXPECT_TRUE(at.count({327, 558}) || at.count({707, 558}));
  EXPECT_NEAR(shown, 8 + 1, 0.1) << "both texts and his show and hide";
  EXPECT_FALSE(v->get<DraculaTaunts>()->showing);
  // A wave change under 10 s after it brings nothing; one later brings a generic taunt.
  b.store->wave_group_number = 2;
  run(b, 1);
  EXPECT_FALSE(v->get<DraculaTaunts>()->showing);
  run(b, 10);
  b.store->wave_group_number = 3;
  run(b, 1);
  EXPECT_TRUE(v->get<DraculaTaunts>()->showing);
}

}  // namespace
