// Values given back: slows, armour, silences and damage factors on units, blocks and
// destruction of towers, at both tick lengths.
#include <gtest/gtest.h>

#include "all/script_utils.h"
#include "all/scripts_modifiers.h"
#include "lib/zframe/battle_time.h"
#include "tests/all/mod_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::Battle;
using battle_test::first_of;
using mod_test::first_tick;
using mod_test::make;
using mod_test::register_template;

// One field of main_script without any closing brace: the text around it adds "}}" to close both
// main_script and the template.
constexpr char TRACK[] = R"(update = "scripts.mod_track_target.update")";

class StatsTest : public mod_test::ModTest {
 protected:
  void SetUp() override {
    ModTest::SetUp();
    // The two slows differ in name as well as factor, so both can sit on one unit and either can
    // be taken off by its name.
    for (auto [name, factor] : {std::pair{"mod_slow", 0.5}, std::pair{"mod_slow_dwaarp", 0.4}}) {
      register_template(name, std::string(R"({modifier = {duration = 5}, pos = {}, slow = {},
        main_script = {insert = "scripts.mod_slow.insert", remove = "scripts.mod_slow.remove", )") +
                                  TRACK + "}}");
      entity_db.get_template(name)->slow->factor = factor;
    }
    // Gives 0.8 at once, then 0.03 a second for as long as the armour is below 0.8.
    register_template("mod_shaman_armor", R"({modifier = {duration = 20}, pos = {},
      armor_buff = {max_factor = 0.8, step_factor = 0.03, cycle_time = 1},
      main_script = {insert = "scripts.mod_armor_buff.insert",
                     update = "scripts.mod_armor_buff.update",
                     remove = "scripts.mod_armor_buff.remove"}})");
    register_template("mod_weakness_totem", std::string(R"({
      modifier = {duration = 1.5, resets_same = false}, pos = {},
      factors_mod = {inflicted_damage_factor = 0.5, received_damage_factor = 1.4},
      main_script = {insert = "scripts.mod_damage_factors.insert",
                     remove = "scripts.mod_damage_factors.remove", )") +
                                                TRACK + "}}");
    // Two equal silences under different names, so that they run side by side and one can be
    // removed without the other.
    for (const char* name : {"mod_silence_totem", "mod_van_helsing_silence"}) {
      register_template(name, std::string(R"({modifier = {duration = 3}, pos = {},
        main_script = {insert = "scripts.mod_silence.insert",
                       remove = "scripts.mod_silence.remove", )") +
                                  TRACK + "}}");
    }
    // Two sprites, because a block has to hide and show the whole tower: the test follows the
    // first and checks the second at the end.
    register_template("tower", R"({pos = v(300, 50), tower = {}, ui = {},
      render = {sprites = {{prefix = "creep", name = "idle"}, {prefix = "creep", name = "idle"}}}})");
    register_template("tower_holder", R"({pos = {}, tower = {}, tower_holder = {}})");
  }
  double speed(const EntityPtr& e) const { return e->motion->max_speed.value(); }
};

TEST_P(StatsTest, TwoSlowsMultiplyAndComeOffInEitherOrder) {
  for (bool first_goes_first : {true, false}) {
    auto b = battle();
    EntityPtr c = unit(*b);
    EntityPtr half = put(*b, "mod_slow", c);
    EntityPtr more = put(*b, "mod_slow_dwaarp", c);
    b->ticks(1);
    // 100 * 0.5 * 0.4 = 20.
    EXPECT_DOUBLE_EQ(speed(c), 20);
    // The removal shows only after the next tick, so a tick follows each call before the speed is
    // read.
    script_utils::remove_modifiers(b->store.get(), c.get(),
                                   first_goes_first ? "mod_slow" : "mod_slow_dwaarp");
    b->ticks(1);
    // With the 0.5 gone the 0.4 remains, 100 * 0.4 = 40. The other way round 100 * 0.5 = 50
    // remains.
    EXPECT_DOUBLE_EQ(speed(c), first_goes_first ? 40 : 50);
    script_utils::remove_modifiers(b->store.get(), c.get());
    b->ticks(1);
    EXPECT_DOUBLE_EQ(speed(c), 100);
  }
}

TEST_P(StatsTest, ShamanArmourRaisesToTheTopStepsOnlyBelowItsHeightAndKeepsTheLosses) {
  auto b = battle();
  EntityPtr c = unit(*b, "creep", "{health = {armor = 0.3}}");
  EntityPtr buff = put(*b, "mod_shaman_armor", c);
  b->ticks(1);
  // 0.3 + 0.8 = 1.1 is kept in raw_armor, while value() is capped at 1. The excess matters: the
  // later loss of 0.5 comes off 1.1, not off 1.
  EXPECT_EQ(c->health->armor.value(), 1);
  EXPECT_DOUBLE_EQ(*c->health->raw_armor, 1.1);
  b->ticks(ticks_for(3));
  EXPECT_DOUBLE_EQ(*c->health->raw_armor, 1.1) << "no step at or above 0.8";
  // Armour-breaking damage of 0.5 takes it to 0.6: the buff steps up by 0.03 a second.
  script_utils::armor_dec(c.get(), 0.5);
  const double broken = b->store->tick_ts;
  b->ticks(ticks_for(4.5));
  const int steps = 4;  // more than a second apart, from the last step before the break
  // Four steps give 0.6 + 0.12 = 0.72, still below 0.8, so none is held back. The tolerance of
  // 0.031 allows one step more or fewer, depending on where the ticks fall.
  EXPECT_NEAR(c->health->armor.value(), 0.6 + 0.03 * steps, 0.031) << broken;
  // Read before the removal, since the buff's own share is worked out from it. With four steps
  // 0.72 + 0.5 - 0.3 = 0.92, which is the 0.8 at the start plus 0.12 of steps.
  const double raw_before = *c->health->raw_armor;
  script_utils::remove_modifiers(b->store.get(), c.get());
  b->ticks(1);
  EXPECT_FALSE(b->has(buff));
  // What was added goes; the 0.5 lost stays lost.
  EXPECT_DOUBLE_EQ(*c->health->raw_armor, raw_before - (raw_before + 0.5 - 0.3));
  // The raw armour ends at 0.3 - 0.5 = -0.2, and value() doesn't go below 0.
  EXPECT_NEAR(c->health->armor.value(), 0, 1e-12);
}

TEST_P(StatsTest, AWeaknessThatDoesNotResetRefusesASecondOneWhileItRuns) {
  auto b = battle();
  EntityPtr c = unit(*b);
  EntityPtr weak = put(*b, "mod_weakness_totem", c);
  b->ticks(1);
  const double start = b->store->tick_ts;
  EXPECT_DOUBLE_EQ(c->health->damage_factor, 1.4);
  EXPECT_DOUBLE_EQ(c->unit->damage_factor, 0.5);
  // One second in, the first weakness still has about half a second to run, so the second one
  // meets it alive.
  b->ticks(ticks_for(1));
  EntityPtr again = put(*b, "mod_weakness_totem", c);
  b->ticks(1);
  EXPECT_FALSE(b->has(again));
  EXPECT_EQ(weak->modifier->ts, start) << "not restarted";
  until_gone(*b, weak);
  // The end is counted from the first insertion. Had the refused modifier restarted the clock, it
  // would come about a second later.
  EXPECT_EQ(b->store->tick_ts,
            mod_test::next_tick(
                first_tick(start, tick(), [](double d) { return zframe::time_exceeded(d, 1.5); }),
                tick()));
  EXPECT_DOUBLE_EQ(c->health->damage_factor, 1);
  EXPECT_DOUBLE_EQ(c->unit->damage_factor, 1);
  // The refusal lasts only as long as a weakness is running: once the first is gone, the same
  // template is accepted again.
  EntityPtr later = put(*b, "mod_weakness_totem", c);
  b->ticks(1);
  EXPECT_TRUE(b->has(later));
}

// The fault mended: silences are counted, so the magic comes back with the last of them.
TEST_P(StatsTest, AnEnemyUnderTwoSilencesCastsAgainOnlyWhenBothAreGone) {
  auto b = battle();
  EntityPtr c = unit(*b);
  put(*b, "mod_silence_totem", c);
  put(*b, "mod_van_helsing_silence", c);
  b->ticks(1);
  EXPECT_FALSE(c->enemy->can_do_magic);
  script_utils::remove_modifiers(b->store.get(), c.get(), "mod_silence_totem");
  b->ticks(1);
  // One silence is still on. If the first removal gave the magic back, the enemy could cast under
  // the second.
  EXPECT_FALSE(c->enemy->can_do_magic);
  EXPECT_FALSE(c->enemy->can_accept_magic);
  // Without a name the call takes off whatever modifiers are left, here the second silence.
  script_utils::remove_modifiers(b->store.get(), c.get());
  b->ticks(1);
  EXPECT_TRUE(c->enemy->can_do_magic);
  EXPECT_TRUE(c->enemy->can_accept_magic);
}

TEST_P(StatsTest, TheEfreetiBlockHidesItsTowerALittleAfterItStartsAndShowsItAfterTheEnd) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  register_template("mod_efreeti", R"({modifier = {duration = 1, hide_tower = true}, pos = {},
    render = {sprites = {{prefix = "block", name = "start", loop = false}}},
    sound_events = {finish = "BossEfreetiTowerReleased"},
    main_script = {update = "scripts.mod_tower_block.update"}})");
  auto b = battle();
  EntityPtr t = unit(*b, "tower");
  EntityPtr block = put(*b, "mod_efreeti", t);
  b->ticks(1);
  const double start = b->store->tick_ts;
  const double hides =
      first_tick(start, tick(), [](double d) { return zframe::time_reached(d, 0.1); });
  // Each holds the first tick on which its event was seen, and stays empty if it never happened.
  std::optional<double> hidden_at, shown_at, end_started;
  while (!block->pending_removal) {
    EXPECT_FALSE(t->ui->can_click) << b->store->tick_ts;
    EXPECT_TRUE(t->tower->blocked) << b->store->tick_ts;
    const bool hidden = t->render->sprites[0].hidden;
    if (hidden && !hidden_at) hidden_at = b->store->tick_ts;
    // Needs hidden_at first: the tower is also visible before it is hidden, and that must not
    // count as being shown again.
    if (!hidden && hidden_at && !shown_at) shown_at = b->store->tick_ts;
    if (!end_started && block->render->sprites[0].name == "end") end_started = b->store->tick_ts;
    b->ticks(1);
  }
  // Must come before the values are read, because an empty optional can't be dereferenced.
  ASSERT_TRUE(hidden_at && shown_at && end_started);
  EXPECT_EQ(*hidden_at, hides);
  // Showing mirrors hiding: the tower returns 0.1 s after the end animation starts, not when the
  // block is removed.
  EXPECT_EQ(*shown_at, first_tick(*end_started, tick(),
                                  [](double d) { return zframe::time_reached(d, 0.1); }));
  EXPECT_GE(*end_started - start, 1 - 1e-9);
  EXPECT_TRUE(t->ui->can_click);
  EXPECT_FALSE(t->tower->blocked);
  // Hides are counted per sprite, so every hide must have been matched by a show. The second
  // sprite, not watched in the loop, is checked here.
  EXPECT_EQ(t->render->sprites[1].hidden_count, 0);
}

TEST_P(StatsTest, TheUmbraDestroysItsTowerAfterItsTimeAndThenTakesItsModifiersOff) {
  register_template("mod_umbra", R"({modifier = {hide_time = 0.7333333333333333}, pos = {},
    render = {sprites = {{name = "umbra_remove", loop = false}}},
    main_script = {update = "scripts.mod_tower_remove.update"}})");
  register_template("mod_other", std::string(R"({modifier = {duration = 60}, pos = {},
    main_script = {)") + TRACK + "}}");
  // This battle lists its own systems, with tower_upgrade among them, because the tower has to be
  // really destroyed and replaced by its holder.
  Battle b({"mod_lifecycle", "main_script", "tower_upgrade", "render"}, tick());
  const int gold = b.store->player_gold;
  EntityPtr t = make("tower");
  b.insert(t);
  EntityPtr umbra = put(b, "mod_umbra", t);
  // Lasts 60 s by itself, so if it goes within this test the umbra took it off.
  EntityPtr other = put(b, "mod_other", t);
  b.ticks(1);
  const double start = b.store->tick_ts;
  // 22.0 / 30 is the template's hide_time of 0.7333 s, written as 22 frames at 30 a second.
  const double gone_at =
      first_tick(start, tick(), [](double d) { return zframe::time_reached(d, 22.0 / 30); });
  while (b.has(t)) b.ticks(1);
  // Its tower-destroy mark is taken in the tick it is set; the tower leaves on the next one.
  EXPECT_EQ(b.store->tick_ts, mod_test::next_tick(gone_at, tick()));
  EXPECT_TRUE(first_of(b, "tower_holder"));
  EXPECT_EQ(b.store->player_gold, gold) << "no refund";
  EXPECT_TRUE(b.has(other)) << "until the umbra's animation has played";
  while (b.has(umbra)) b.ticks(1);
  // The umbra stays for the whole animation, 30 frames or 1 s, although the tower went after 22
  // frames.
  EXPECT_GE(b.store->tick_ts - start, 1 - 1e-9) << "30 frames of animation";
  EXPECT_FALSE(b.has(other));
}

VH_MOD_TICKS(StatsTest);

}  // namespace
