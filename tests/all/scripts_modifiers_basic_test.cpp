// The stun, the freeze, visibility bans and the tracking sprite, driven through the real
// modifier admission at both tick lengths.
#include <gtest/gtest.h>

#include "all/components/freeze_mod.h"
#include "all/components/mod_state.h"
#include "all/script_utils.h"
#include "all/scripts_modifiers.h"
#include "all/utils.h"
#include "lib/zframe/battle_time.h"
#include "tests/all/mod_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::all_of;
using battle_test::first_of;
using mod_test::first_tick;
using mod_test::make;
using mod_test::register_template;
using mod_test::with_flags;

// Shared by three templates that then change single fields. The sprite's prefix is completed from
// size_names, so a small target turns "stun" into "stun_small".
constexpr char STUN[] = R"({
  modifier = {duration = 2}, pos = {},
  render = {sprites = {{prefix = "stun", size_names = {"small", "big", "big"}, name = "small"}}},
  main_script = {insert = "scripts.mod_stun.insert", update = "scripts.mod_stun.update",
                 remove = "scripts.mod_stun.remove"}
})";

class StunTest : public mod_test::ModTest {
 protected:
  // Edits to the returned template must come before a test creates entities from it. The two stuns
  // run 2 s and 4 s, which lets tests order their endings.
  void SetUp() override {
    ModTest::SetUp();
    register_template("mod_stun", STUN)->modifier->type = MOD_TYPE_STUN;
    register_template("mod_other_stun", STUN)->modifier->duration = 4;
    register_template("hero", with_flags(R"({pos = v(200, 100), health = {hp_max = 100},
      unit = {}, soldier = {}, hero = {}, vis = {flags = F_HERO}})"));
  }
  // The unit counts its running stuns, and is_stunned holds until the last one is given back.
  // Tests check the number as well, because the flag alone would hide a stun counted twice.
  int stuns(const EntityPtr& e) const { return e->unit->stun_count; }
};

TEST_P(StunTest, ASameLevelStunIsRefusedAndRestartsTheRunningOne) {
  auto b = battle();
  EntityPtr c = unit(*b);
  EntityPtr first = put(*b, "mod_stun", c);
  b->ticks(1);
  ASSERT_TRUE(b->has(first));
  EXPECT_TRUE(c->unit->is_stunned);
  EXPECT_EQ(first->render->sprites[0].prefix, std::optional<std::string>("stun_small"));
  // Half a second in, a restart becomes measurable: the stun now ends about 2.5 s after the first
  // application instead of 2.
  b->ticks(ticks_for(0.5));
  EntityPtr again = put(*b, "mod_stun", c);
  b->ticks(1);
  const double reapplied = b->store->tick_ts;
  EXPECT_FALSE(b->has(again));
  EXPECT_EQ(stuns(c), 1) << "counted once";
  EXPECT_EQ(first->modifier->ts, reapplied);
  // It ends 2 s after the re-application: its update queues the removal, the next tick runs it.
  const double over =
      first_tick(reapplied, tick(), [](double d) { return zframe::time_reached(d, 2); });
  // The half tick of margin keeps rounding in the times from adding or losing a pass. The loop
  // ends with the store at `over`, the unit still stunned, and the one tick that follows carries
  // out the removal.
  while (b->store->tick_ts < over - tick() / 2) {
    b->ticks(1);
    ASSERT_TRUE(c->unit->is_stunned) << b->store->tick_ts;
  }
  b->ticks(1);
  EXPECT_FALSE(b->has(first));
  EXPECT_FALSE(c->unit->is_stunned);
  EXPECT_EQ(stuns(c), 0);
}

TEST_P(StunTest, AHigherLevelReplacesTheRunningOneAndItsAnimationGoesOn) {
  auto b = battle();
  EntityPtr c = unit(*b);
  EntityPtr low = put(*b, "mod_stun", c);
  b->ticks(1);
  // Remembered so the replacement can be compared with it: an equal sprite time means the
  // animation carries on instead of starting from its first frame.
  const double started = low->render->sprites[0].ts;
  b->ticks(5);
  EntityPtr high = put(*b, "mod_stun", c, "{modifier = {level = 2}}");
  b->ticks(1);
  EXPECT_TRUE(b->has(high));
  EXPECT_FALSE(b->has(low)) << "removed in the same insertion phase";
  // The new stun adds one and the old one's removal takes one back within the same tick, so the
  // count doesn't stay at 2.
  EXPECT_EQ(stuns(c), 1);
  EXPECT_EQ(high->render->sprites[0].ts, started);
}

TEST_P(StunTest, RemoveBannedRemovesTheBannedAndKeepsRefusingThem) {
  // The shield needs some update of its own to stay alive, and following the target serves for
  // that. It lasts 3 s, far longer than the few ticks of this test, so the ban still holds for the
  // late stun.
  register_template("mod_shield", R"({modifier = {duration = 3, bans = {"mod_stun"},
    remove_banned = true}, pos = {}, main_script = {update = "scripts.mod_track_target.update"}})");
  auto b = battle();
  EntityPtr c = unit(*b);
  EntityPtr stun = put(*b, "mod_stun", c);
  b->ticks(2);
  EntityPtr shield = put(*b, "mod_shield", c);
  b->ticks(1);
  EXPECT_TRUE(b->has(shield));
  // The ban marks the running stun in the tick that admits the shield, and the stun leaves the
  // battle one tick later through its normal removal.
  EXPECT_TRUE(stun->modifier->removed_by_ban);
  b->ticks(1);
  EXPECT_FALSE(b->has(stun));
  EXPECT_EQ(stuns(c), 0) << "its remove hook ran";
  EntityPtr late = put(*b, "mod_stun", c);
  b->ticks(1);
  EXPECT_FALSE(b->has(late));
  EXPECT_FALSE(c->unit->is_stunned);
}

TEST_P(StunTest, HeroesGetTheirOwnDuration) {
  register_template("mod_net", STUN);
  entity_db.get_template("mod_net")->modifier->duration = 6;
  // One template carries both values: 1 s for heroes and 6 s for others.
  entity_db.get_template("mod_net")->modifier->duration_heroes = 1;
  for (const char* tpl : {"hero", "creep"}) {
    auto b = battle();
    EntityPtr u = unit(*b, tpl);
    EntityPtr net = put(*b, "mod_net", u);
    b->ticks(1);
    const double from = b->store->tick_ts;
    const double lasts = std::string(tpl) == "hero" ? 1 : 6;
    // The choice is written on the modifier entity itself. The hero goes first, so the creep still
    // getting 6 shows that the shorter time did not leak into the template.
    EXPECT_EQ(net->modifier->duration.value(), lasts) << tpl;
    until_gone(*b, net);
    // Queued on the first tick the duration is over, removed on the next.
    const double over =
        first_tick(from, tick(), [&](double d) { return zframe::time_reached(d, lasts); });
    // Two steps lie between the time running out and the entity being gone, hence the tick after
    // `over`.
    EXPECT_EQ(b->store->tick_ts, mod_test::next_tick(over, tick())) << tpl;
    EXPECT_FALSE(u->unit->is_stunned) << tpl;
  }
}

TEST_P(StunTest, TwoStunTemplatesKeepTheUnitStunnedUntilBothAreGone) {
  auto b = battle();
  EntityPtr c = unit(*b);
  EntityPtr two = put(*b, "mod_stun", c);
  EntityPtr four = put(*b, "mod_other_stun", c);
  b->ticks(1);
  // Different templates neither refuse nor replace each other here, so both count. When the 2 s
  // stun ends the count falls from 2 to 1, and the unit stays stunned until the 4 s one is gone.
  EXPECT_EQ(stuns(c), 2);
  until_gone(*b, two);
  EXPECT_TRUE(b->has(four));
  EXPECT_TRUE(c->unit->is_stunned);
  until_gone(*b, four);
  EXPECT_FALSE(c->unit->is_stunned);
}

TEST_P(StunTest, AStunnedUnitThatDiesEndsItsStunWithinTheTick) {
  auto b = battle();
  EntityPtr c = unit(*b);
  EntityPtr stun = put(*b, "mod_stun", c);
  b->ticks(3);
  EntityPtr d = make("damage", "{damage = {damage_type = 1024}}");
  d->damage->target_id = c->id;
  // Placed straight in the damage queue, so the death comes from normal damage handling in the
  // next tick. The stun sees it one tick later and is removed one tick after that.
  b->store->damage_queue.push_back(d);
  b->ticks(1);
  ASSERT_TRUE(c->health->dead);
  b->ticks(1);
  EXPECT_TRUE(stun->pending_removal) << "noticed on the next tick";
  b->ticks(1);
  EXPECT_FALSE(b->has(stun));
  EXPECT_EQ(stuns(c), 0);
}

// The fault mended: a stun that hides its target and is removed from outside while the target
// is hidden gives everything back.
TEST_P(StunTest, AHidingStunRemovedFromOutsideShowsItsTargetAgain) {
  // The target hides 0.05 s into a 2 s stun. Running for 0.1 s and one tick therefore stops while
  // it is hidden and long before the stun would end by itself.
  register_template("mod_hiding_stun", R"({
    modifier = {duration = 2, animation_phases = true, hide_target_delay = 0.05}, pos = {},
    render = {sprites = {{prefix = "net", size_names = {"small", "big", "big"}, loop = false}}},
    main_script = {insert = "scripts.mod_stun.insert", update = "scripts.mod_stun.update",
                   remove = "scripts.mod_stun.remove"}})");
  auto b = battle();
  EntityPtr c = unit(*b);
  // Shown explicitly, so that the hidden bar seen later must come from the stun and its return to
  // view from the removal.
  c->health_bar->hidden = false;
  EntityPtr aura = make("creep");  // stands for an aura that follows the creep
  aura->aura.emplace();
  // Tracking the creep by its id is what ties this entity's visibility to the creep's while the
  // stun hides it.
  aura->aura->track_source = true;
  aura->aura->source_id = c->id;
  b->insert(aura);
  EntityPtr stun = put(*b, "mod_hiding_stun", c);
  b->ticks(ticks_for(0.1) + 1);
  ASSERT_TRUE(c->render->sprites[0].hidden);
  EXPECT_TRUE(c->health_bar->hidden);
  EXPECT_FALSE(c->ui->can_click);
  EXPECT_TRUE(aura->render->sprites[0].hidden);
  // Ends the stun without its update reaching the normal finish, so the remove hook has to restore
  // the sprite, the bar, the click, the aura and the count.
  script_utils::remove_modifiers(b->store.get(), c.get());
  b->ticks(1);
  EXPECT_FALSE(b->has(stun));
  EXPECT_FALSE(c->render->sprites[0].hidden);
  // Hiding is counted per sprite, so the count is checked along with the flag: a leftover hide
  // would upset the next effect that hides the unit.
  EXPECT_EQ(c->render->sprites[0].hidden_count, 0);
  EXPECT_FALSE(c->health_bar->hidden);
  EXPECT_TRUE(c->ui->can_click);
  EXPECT_FALSE(aura->render->sprites[0].hidden);
  EXPECT_EQ(stuns(c), 0);
}

TEST_P(StunTest, MarkFlagsLeavesABanTheTargetAlreadyHad) {
  register_template("mod_mark", R"({modifier = {duration = 0.5}, pos = {},
    mark_flags = {vis_bans = 6},
    main_script = {queue = "scripts.mod_mark_flags.queue",
                   dequeue = "scripts.mod_mark_flags.dequeue",
                   update = "scripts.mod_mark_flags.update"}})");
  auto b = battle();
  EntityPtr c = unit(*b);
  b->ticks(1);
  // The mark's two bits add just F_MOD to these bans, so its other bit is set already. Clearing
  // the full mask at the end would take away a ban the mark did not bring.
  c->vis->bans = F_RANGED | F_CLIFF;
  EntityPtr mark = put(*b, "mod_mark", c);
  // No tick has run since put(), so the ban comes from the queue hook and already holds while the
  // modifier waits for insertion.
  EXPECT_EQ(c->vis->bans, F_RANGED | F_CLIFF | F_MOD) << "from the queuing on";
  b->ticks(1);
  ASSERT_TRUE(b->has(mark));
  until_gone(*b, mark);
  EXPECT_EQ(c->vis->bans, F_RANGED | F_CLIFF);
}

TEST_P(StunTest, ATrackerWithALastNodeEndsOnTheFirstTickPastIt) {
  register_template("mod_tracker", R"({modifier = {duration = -1, last_node = 25}, pos = {},
    render = {sprites = {{prefix = "creep", name = "idle"}}},
    main_script = {insert = "scripts.mod_track_target.insert",
                   update = "scripts.mod_track_target.update"}})");
  auto b = battle();
  EntityPtr c = unit(*b);
  EntityPtr tracker = put(*b, "mod_tracker", c);
  b->ticks(1);
  // The tracker uses the target's own position object instead of a copy, so it follows without
  // being moved.
  ASSERT_TRUE(tracker->pos.shares_with(c->pos));
  // Node 25 itself still belongs to the allowed stretch; the tracker ends when the target is past
  // it, at 26. A duration of -1 sets no time limit that could end it sooner.
  for (int ni = 22; ni <= 25; ++ni) {
    c->nav_path->ni = ni;
    b->ticks(1);
    EXPECT_FALSE(tracker->pending_removal) << ni;
  }
  c->nav_path->ni = 26;
  b->ticks(1);
  EXPECT_TRUE(tracker->pending_removal);
}

// A parameterised fixture needs its own instantiation. FreezeTest has another at the end of the
// file, and deriving from this class does not run these tests again.
VH_MOD_TICKS(StunTest);

// ---- freeze ---------------------------------------------------------------------------------

class FreezeTest : public StunTest {
 protected:
  // The base set-up runs first because the freeze tests also use its stun templates and base
  // units.
  void SetUp() override {
    StunTest::SetUp();
    // The sprite list starts empty and is filled by the freeze from its target. Shader and tint
    // are set on the entity, and the copied sprites are expected to carry them.
    register_template("still", R"({pos = {}, render = {sprites = {}}})");
    EntityPtr still = entity_db.get_template("still");
    still->shader = "p_tint";
    still->shader_args =
        zcore::Value::map({{"tint_color", zcore::Value::list({159.0 / 255, 234.0 / 255, 1, 1})}});
    register_template("mod_freeze", R"({modifier = {duration = 1}, pos = {},
      freeze_mod = {freeze_decal_name = "still"},
      main_script = {insert = "scripts.mod_freeze.insert", update = "scripts.mod_freeze.update",
                     remove = "scripts.mod_freeze.remove"}})");
    entity_db.get_template("mod_freeze")->modifier->type = MOD_TYPE_FREEZE;
  }
};

TEST_P(FreezeTest, TheStillCopyComesOnTickTwoAndTheTargetHidesOnTickThree) {
  test_log::FixtureGap gap({"image_db.ERROR", "shader_db.ERROR"});
  auto b = battle();
  EntityPtr c = unit(*b);
  b->ticks(2);
  // Sets a known frame by hand, since the still copy takes the frame being shown and not the name
  // of the animation.
  c->render->sprites[0].frame_name = "creep_idle_0003";
  EntityPtr ice = put(*b, "mod_freeze", c);
  b->ticks(1);
  EXPECT_TRUE(c->unit->is_stunned);
  EXPECT_FALSE(first_of(*b, "still"));
  b->ticks(1);
  EntityPtr still = first_of(*b, "still");
  ASSERT_TRUE(still) << "queued on tick 2";
  // Found while still waiting for insertion. The target stays visible during this tick and hides
  // on the next, when the copy is in the battle, so there is no tick in which neither is shown.
  EXPECT_FALSE(b->has(still));
  EXPECT_FALSE(c->render->sprites[0].hidden);
  b->ticks(1);
  EXPECT_TRUE(b->has(still));
  EXPECT_TRUE(c->render->sprites[0].hidden);
  EXPECT_EQ(c->render->sprites[0].hidden_count, 1);
  const Sprite& s = still->render->sprites[0];
  EXPECT_EQ(s.shader, std::optional<std::string>("p_tint"));
  // Index 1 is the first element of the list, the red part 159 / 255.
  EXPECT_EQ(s.shader_args.value["tint_color"][1].as_number(), 159.0 / 255);
  EXPECT_FALSE(s.animated);
  EXPECT_FALSE(s.prefix);
  // With no prefix and no animation the sprite's name is the frame itself, so the picture stays
  // fixed.
  EXPECT_EQ(s.name, "creep_idle_0003");
}

TEST_P(FreezeTest, AFreezeThatEndsByItselfRestoresInItsUpdateAndItsRemovalChangesNothing) {
  test_log::FixtureGap gap({"image_db.ERROR", "shader_db.ERROR"});
  auto b = battle();
  EntityPtr c = unit(*b);
  EntityPtr ice = put(*b, "mod_freeze", c);
  // A 4 s stun runs beside the 1 s freeze so that the count ends at 1. Without it the count would
  // reach 0, where a second give-back would be harder to notice.
  EntityPtr stun = put(*b, "mod_other_stun", c);
  b->ticks(1);
  EXPECT_EQ(stuns(c), 2);
  while (!ice->pending_removal) b->ticks(1);
  // Restored in the update: shown, one stun less, the copy on its way out.
  EXPECT_TRUE(ice->get<ModState>()->ended);
  EXPECT_FALSE(c->render->sprites[0].hidden);
  EXPECT_EQ(stuns(c), 1);
  EXPECT_TRUE(first_of(*b, "still")->pending_removal);
  b->ticks(1);
  EXPECT_FALSE(b->has(ice));
  // The `ended` mark set in the update tells the remove hook that the work is done. Restoring
  // again would bring the count from 1 to 0 while the other stun is running.
  EXPECT_EQ(stuns(c), 1) << "the removal gave nothing back twice";
  EXPECT_FALSE(first_of(*b, "still"));
}

TEST_P(FreezeTest, AFreezeRemovedEarlyShowsUnstunsAndRemovesTheCopy) {
  test_log::FixtureGap gap({"image_db.ERROR", "shader_db.ERROR"});
  auto b = battle();
  EntityPtr c = unit(*b);
  EntityPtr ice = put(*b, "mod_freeze", c);
  // Hiding starts on the freeze's third tick, so five ticks make sure there is a hidden target and
  // a copy to undo.
  b->ticks(5);
  ASSERT_TRUE(c->render->sprites[0].hidden);
  script_utils::remove_modifiers(b->store.get(), c.get());
  b->ticks(1);
  EXPECT_FALSE(b->has(ice));
  EXPECT_FALSE(c->render->sprites[0].hidden);
  EXPECT_FALSE(c->unit->is_stunned);
  // The remove hook merely asks for the copy's removal, so the copy leaves one tick after the
  // freeze.
  b->ticks(1);
  EXPECT_FALSE(first_of(*b, "still"));
}

TEST_P(FreezeTest, AFrozenUnitThatDiesHidingDuringDeathStaysHidden) {
  test_log::FixtureGap gap({"image_db.ERROR", "shader_db.ERROR"});
  auto b = battle();
  EntityPtr c = unit(*b, "creep", "{unit = {hide_during_death = true}}");
  EntityPtr ice = put(*b, "mod_freeze", c);
  // By now the freeze itself has hidden the target, so its end would normally show the sprite
  // again.
  b->ticks(4);
  c->health->hp = 0;
  until_gone(*b, ice);
  EXPECT_TRUE(c->health->dead);
  // A freeze that ends gives back its stun even on a dead unit, but the sprite stays hidden
  // because the unit is set to hide during death.
  EXPECT_TRUE(c->render->sprites[0].hidden);
  EXPECT_FALSE(c->unit->is_stunned);
}

TEST_P(FreezeTest, TheItemFreezeSuffixAndOffsetFollowTheTarget) {
  register_template("mod_item_freeze", R"({modifier = {duration = 5}, pos = {},
    render = {sprites = {{prefix = "freeze_creep"}}},
    freeze_mod = {freeze_decal_name = "still", custom_offsets = {flying = v(-5, 32)},
                  custom_suffixes = {flying = "_air"}, custom_animations = {"start", "end"}},
    main_script = {insert = "scripts.mod_freeze.insert", update = "scripts.mod_freeze.update",
                   remove = "scripts.mod_freeze.remove"}})");
  struct Case {
    uint32_t flags;
    bool flip;
    const char* prefix;
    Point offset;
  };
  // The offset is mirrored with the target: flipped, -5 becomes 5 while the height stays 32. The
  // ground case has no entry in either table and falls back to the suffix "_ground" and no offset.
  const Case cases[] = {
      {F_ENEMY | F_FLYING, false, "freeze_creep_air", {-5, 32}},
      {F_ENEMY | F_FLYING, true, "freeze_creep_air", {5, 32}},
      {F_ENEMY, false, "freeze_creep_ground", {0, 0}},
  };
  for (const Case& k : cases) {
    auto b = battle();
    EntityPtr c = unit(*b);
    // Flags and flip are set before the freeze is put on, because prefix and offset are already
    // fixed after its first tick.
    c->vis->flags = k.flags;
    c->render->sprites[0].flip_x = k.flip;
    EntityPtr ice = put(*b, "mod_item_freeze", c);
    b->ticks(1);
    ASSERT_TRUE(b->has(ice));
    const Sprite& s = ice->render->sprites[0];
    EXPECT_EQ(s.prefix, std::optional<std::string>(k.prefix)) << k.flags;
    EXPECT_EQ(s.offset.x, k.offset.x) << k.flags << " " << k.flip;
    EXPECT_EQ(s.offset.y, k.offset.y) << k.flags;
    // The full animation name joins the completed prefix and the first custom animation, as in
    // "freeze_creep_air_start".
    EXPECT_EQ(utils::sprite_animation_name(s), std::string(k.prefix) + "_start");
  }
}

VH_MOD_TICKS(FreezeTest);

}  // namespace
