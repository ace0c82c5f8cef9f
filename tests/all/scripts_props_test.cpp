// Scene-prop, marker and coin-shower scripts run by the main-script and render systems on a
// small store, with taps given through `ui.clicked` as the HUD sets it; and the delayed spawn.
#include "all/scripts_props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "all/components/coin_shower.h"
#include "all/components/delayed_spawn.h"
#include "all/scripts_delayed_spawn.h"
#include "all/scripts_enemy.h"
#include "all/sound_db.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zframe/animation_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/log_capture.h"

namespace {

using battle_test::all_of;
using battle_test::animation;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::make;
using battle_test::queued_sounds;
using battle_test::register_template;

// Templates are written in the tests as small tables and tied to a script by name. Durations are
// short and fixed, so the time of each reaction can be checked to within a tick or two.
class PropsTest : public battle_test::RoadTest, public ::testing::WithParamInterface<double> {
 public:
  void SetUp() override {
    RoadTest::SetUp();
    // At 30 frames a second: play 0.5 s, clicked 0.2 s, idle 0.4 s.
    zframe::animation_db.load_table(zcore::Value::map(
        {{"animations", zcore::Value::map({{"prop_play", animation("prop", 15)},
                                           {"prop_clicked", animation("prop", 6)},
                                           {"prop_idle", animation("prop", 12)},
                                           {"fx_idle", animation("prop", 6)}})}}));
    // Fifteen frames cover the longest of the animations above.
    battle_test::placeholder_frames({"prop"}, 15);
    for (const char* id : {"snd_click", "snd_clicked", "snd_play"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
    for (const char* fx : {"fx_a", "fx_b", "fx_c"}) {
      register_template(fx, R"({pos = v(0, 0), render = {sprites = {{prefix = "fx"}}}})");
    }
  }
  // Changes the template, so it must be called before `make`. The ASSERT leaves only this helper;
  // the calling test goes on after the failure is noted.
  static void bind_update(const char* tpl, const char* name) {
    EntityPtr t = entity_db.get_template(tpl);
    if (!t->main_script) entity_db.add_comps(t, {"main_script"});
    t->main_script->update = ScriptUpdateFn::find(name);
    ASSERT_TRUE(t->main_script->update) << name;
  }
  double tick() const { return GetParam(); }
  // Rounds to the nearest tick, since the quotient may lie a hair beside the whole number: 0.3 s
  // is 9 ticks at 1/30 s.
  int ticks_for(double seconds) const { return static_cast<int>(std::lround(seconds / tick())); }
  // Runs until `done` holds (at most 20 s); the battle time then.
  double until(Battle& b, const std::function<bool()>& done) const {
    // The condition is tested before the first tick, so no time passes if it holds already. If it
    // fails to come true, the time returned is about 20 s later and the caller's check on it
    // fails.
    for (int i = 0; i < ticks_for(20) && !done(); ++i) b.ticks(1);
    return b.store->tick_ts;
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, PropsTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(PropsTest, ASequenceCreatesItsEffectsAtTheirStepsAndRemovesItself) {
  Battle b({"main_script", "render"}, tick());
  // The steps are a wait of 1 s, the animation "play" of 0.5 s and a wait of 0.5 s. Effect 0 comes
  // at the start, effect 2 after the first wait as "play" begins, and effect 4 when the last wait
  // is over, 2 s after the start.
  register_template("seq", R"({pos = v(50, 60), main_script = {},
    sequence = {steps = {1, "play", 0.5}, fxs = {[0] = "fx_a", [2] = "fx_b", [4] = "fx_c"}},
    render = {sprites = {{prefix = "prop", name = "idle"}}}})");
  bind_update("seq", "scripts.sequence.update");
  EntityPtr s = make("seq");
  b.insert(s);
  b.ticks(1);
  const double t0 = b.store->tick_ts;
  EXPECT_EQ(count_of(b, "fx_a"), 1);
  EXPECT_EQ(utils::pos_of(all_of(b, "fx_a")[0]), (Point{50, 60}));
  const double second = until(b, [&] { return count_of(b, "fx_b") > 0; });
  EXPECT_NEAR(second - t0, 1, tick() + 1e-9);
  EXPECT_EQ(s->render->sprites[0].name, "play");
  const double third = until(b, [&] { return count_of(b, "fx_c") > 0; });
  // The play's half second, then the last half second.
  EXPECT_NEAR(third - second, 1, 2 * tick() + 1e-9);
  b.ticks(1);
  EXPECT_FALSE(b.has(s));
}

TEST_P(PropsTest, ADelayedPlayPropCountsTapsAndLosesThoseDuringAPlayUnlessTheyInterrupt) {
  register_template("prop", R"({pos = v(50, 60), main_script = {}, ui = {},
    delayed_play = {min_delay = 0.5, max_delay = 0.5, required_clicks = 2,
                    click_sound = "snd_click", clicked_sound = "snd_clicked",
                    play_sound = "snd_play"},
    render = {sprites = {{prefix = "prop", name = "idle"}}}})");
  // Both delays are equal, so the time of the next play is not left to chance.
  bind_update("prop", "scripts.delayed_play.update");
  {
    Battle b({"main_script", "render"}, tick());
    EntityPtr p = make("prop");
    b.insert(p);
    b.ticks(2);
    // The sounds of the start are dropped, so the queue holds just those that follow the tap.
    sound_db.request_queue.clear();
    p->ui->clicked = true;
    b.ticks(1);
    EXPECT_EQ(queued_sounds(), std::vector<std::string>{"snd_click"});
    // The script resets the flag itself; otherwise one tap would count again on the next tick.
    EXPECT_FALSE(p->ui->clicked);
    p->ui->clicked = true;
    b.ticks(1);
    // The second tap sounds like any other and then also completes the count of two, so both
    // sounds follow in that order.
    EXPECT_EQ(queued_sounds(), (std::vector<std::string>{"snd_click", "snd_clicked"}));
    EXPECT_EQ(p->render->sprites[0].name, "clicked");
  }
  for (bool interrupts : {false, true}) {
    Battle b({"main_script", "render"}, tick());
    EntityPtr p = make("prop", interrupts ? "{delayed_play = {click_interrupts = true}}" : "{}");
    p->delayed_play->required_clicks = 1;
    b.insert(p);
    // The tap must fall inside the half second of "play", so the test waits for that animation and
    // goes two ticks further.
    until(b, [&] { return p->render->sprites[0].name == "play"; });
    b.ticks(2);
    sound_db.request_queue.clear();
    p->ui->clicked = true;
    // One second outlasts the rest of the play, so a tap that was merely put off until its end
    // would be heard as well. Without click_interrupts it must be lost for good.
    b.ticks(ticks_for(1));
    const std::vector<std::string> heard = queued_sounds();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "snd_clicked"), interrupts ? 1 : 0)
        << interrupts;
  }
}

TEST_P(PropsTest, ADelayedPlayPropReactsWhenItsCountIsReachedWithoutAFurtherTap) {
  // The taps counted so far meet a lowered requirement: the reaction comes at the next tick,
  // though no tap came since.
  register_template("prop", R"({pos = v(50, 60), main_script = {}, ui = {},
    delayed_play = {min_delay = 5, max_delay = 5, required_clicks = 3,
                    click_sound = "snd_click", clicked_sound = "snd_clicked"},
    render = {sprites = {{prefix = "prop", name = "idle"}}}})");
  bind_update("prop", "scripts.delayed_play.update");
  Battle b({"main_script", "render"}, tick());
  EntityPtr p = make("prop");
  b.insert(p);
  b.ticks(2);
  sound_db.request_queue.clear();
  p->ui->clicked = true;
  b.ticks(3);
  EXPECT_EQ(queued_sounds(), std::vector<std::string>{"snd_click"});
  // The requirement falls from three taps to the one already counted. The delay of 5 s keeps a
  // play from coming in between.
  p->delayed_play->required_clicks = 1;
  b.ticks(1);
  EXPECT_EQ(queued_sounds(), (std::vector<std::string>{"snd_click", "snd_clicked"}));
  EXPECT_EQ(p->render->sprites[0].name, "clicked");
}

TEST_P(PropsTest, APausedDecorationResumesFromTheFrameItStoppedOn) {
  Battle b({"main_script", "render"}, tick());
  register_template("pausing", R"({pos = v(50, 60), main_script = {}, ui = {},
    render = {sprites = {{prefix = "prop", name = "idle"}}}})");
  bind_update("pausing", "scripts.click_pause.update");
  EntityPtr p = make("pausing");
  b.insert(p);
  b.ticks(ticks_for(0.3));
  p->ui->clicked = true;
  b.ticks(1);
  const int frame = p->render->sprites[0].frame_idx;
  // The time since the animation began is what decides the frame, so it is noted at the pause for
  // comparison after it.
  const double elapsed = b.store->tick_ts - p->render->sprites[0].ts;
  b.ticks(ticks_for(3));
  EXPECT_EQ(p->render->sprites[0].frame_idx, frame);
  p->ui->clicked = true;
  b.ticks(1);
  // On resuming, the sprite's start time is moved forward by the length of the pause, about 3 s,
  // so the elapsed time is what it was. Keeping the old start would make the animation jump.
  EXPECT_NEAR(b.store->tick_ts - p->render->sprites[0].ts, elapsed, 1e-9);
  EXPECT_EQ(p->render->sprites[0].frame_idx, frame);
  // A tenth of a second is three frames of a loop of twelve, so the frame cannot have come round
  // to the same one.
  b.ticks(ticks_for(0.1));
  EXPECT_NE(p->render->sprites[0].frame_idx, frame);
}

TEST_P(PropsTest, AMarkerControllerMarksABarracksLivingSoldiersAndDropsADeadOnesMarker) {
  Battle b({"main_script", "render"}, tick());
  register_template("decal_entity_marker_soldier_small",
                    R"({pos = v(0, 0), render = {sprites = {{prefix = "fx"}}}})");
  register_template("soldier_x", R"({pos = v(0, 0), unit = {marker_offset = v(0, -3)},
    health = {}, ui = {}, render = {sprites = {{prefix = "prop"}}}})");
  register_template("controller", "{main_script = {}}");
  EntityPtr ctl_tpl = entity_db.get_template("controller");
  ctl_tpl->main_script->insert = ScriptInsertFn::find("scripts.entity_marker_controller.insert");
  bind_update("controller", "scripts.entity_marker_controller.update");
  EntityPtr tower = make("soldier_x", "{barrack = {}}");
  // The tower borrows the soldier's template, so its unit part is taken off again.
  tower->unit.reset();
  for (int i = 0; i < 3; ++i) {
    EntityPtr s = make("soldier_x");
    s->pos->x = 10.0 * i;
    b.insert(s);
    tower->barrack->soldiers.push_back(s);
  }
  // The soldiers enter the store before the controller is made, so it finds them living on its
  // first run.
  b.ticks(1);
  EntityPtr ctl = make("controller");
  ctl->target = tower;
  b.insert(ctl);
  b.ticks(1);
  std::vector<EntityPtr> markers = all_of(b, "decal_entity_marker_soldier_small");
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(markers[1]->target, tower->barrack->soldiers[1]);
  // The marker holds the soldier's own position and not a copy, so it follows him without further
  // work.
  EXPECT_TRUE(markers[1]->pos.shares_with(tower->barrack->soldiers[1]->pos));
  EXPECT_EQ(markers[1]->render->sprites[0].offset, (Point{0, -3}));

  tower->barrack->soldiers[1]->health->dead = true;
  // Only the dead soldier's marker goes; the controller and the other two markers stay until
  // `done` is set.
  b.ticks(2);
  markers = all_of(b, "decal_entity_marker_soldier_small");
  ASSERT_EQ(markers.size(), 2u);
  ctl->done = true;
  b.ticks(2);
  EXPECT_EQ(count_of(b, "decal_entity_marker_soldier_small"), 0);
  EXPECT_FALSE(b.has(ctl));
}

TEST_P(PropsTest, TheCoinShowerSendsTenDriftingCoinsFiveFramesApart) {
  Battle b({"main_script"}, tick());
  // The template brings one tween, and the shower adds the drift behind it. That is why each coin
  // must have two, with the drift at index 1.
  register_template("fx_coin_jump", R"({pos = v(0, 0), tween = {props = {{name = "alpha"}}},
    render = {sprites = {{prefix = "fx"}}}})");
  register_template("shower", "{pos = v(70, 80), main_script = {}, coin_shower = {}}");
  bind_update("shower", "scripts.fx_coin_shower.update");
  EntityPtr shower = make("shower");
  shower->get<CoinShower>()->coin_count = 10;
  shower->get<CoinShower>()->coin_delay = 5.0 / FPS;
  shower->get<CoinShower>()->coin_tween_time = std::vector<double>{7.0 / FPS, 10.0 / FPS};
  shower->get<CoinShower>()->coin_tween_x_offset = std::vector<double>{13, 25};
  b.insert(shower);
  std::vector<double> times;
  for (int i = 0; i < ticks_for(3); ++i) {
    const int before = count_of(b, "fx_coin_jump");
    b.ticks(1);
    // A time is noted once per tick in which the count grew, so ten times for ten coins also mean
    // that no two came together. The last coin leaves 45 frames after the first, well inside the
    // run.
    if (count_of(b, "fx_coin_jump") > before) times.push_back(b.store->tick_ts);
  }
  ASSERT_EQ(times.size(), 10u);
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_NEAR(times[i] - times[i - 1], 5.0 / FPS, tick() + 1e-9);
  }
  for (const EntityPtr& c : all_of(b, "fx_coin_jump")) {
    ASSERT_EQ(c->tween->props.size(), 2u);
    const TweenProp& drift = c->tween->props[1];
    ASSERT_EQ(drift.keys.size(), 2u);
    EXPECT_EQ(drift.keys[0].value.point(), (Point{0, 0}));
    EXPECT_GE(drift.keys[1].time, 7.0 / FPS);
    EXPECT_LE(drift.keys[1].time, 10.0 / FPS);
    // A coin may drift to either side, so only the distance is held to the range of 13 to 25.
    const double x = std::abs(drift.keys[1].value.point().x);
    EXPECT_GE(x, 13);
    EXPECT_LE(x, 25);
    EXPECT_EQ(utils::pos_of(c), (Point{70, 80}));
  }
  EXPECT_FALSE(b.has(shower));
}

TEST_P(PropsTest, AHoverControllerCopiesItsTargetsLookAndLeavesWithIt) {
  Battle b({"main_script"}, tick());
  register_template("hover", "{main_script = {}, render = {sprites = {{name = 'x'}}}}");
  EntityPtr tpl = entity_db.get_template("hover");
  tpl->main_script->insert = ScriptInsertFn::find("scripts.clickable_hover_controller.insert");
  tpl->main_script->remove = ScriptInsertFn::find("scripts.clickable_hover_controller.remove");
  bind_update("hover", "scripts.clickable_hover_controller.update");
  register_template("statue", R"({pos = v(30, 40), ui = {},
    render = {sprites = {{name = "statue", offset = v(1, 2), scale = v(2, 2), flip_x = true}}}})");
  register_template("blank", "{pos = v(0, 0), ui = {}}");

  EntityPtr lonely = make("hover");
  b.insert(lonely);
  EntityPtr bare = make("hover");
  // This target exists but has no sprites to copy, so the controller has to give up just as it
  // does without a target.
  bare->target = make("blank");
  b.insert(bare);
  EntityPtr statue = make("statue");
  b.insert(statue);
  b.ticks(1);
  EXPECT_FALSE(b.has(lonely));  // no target
  EXPECT_FALSE(b.has(bare));    // neither sprites nor a hover picture

  EntityPtr h = make("hover");
  h->target = statue;
  b.insert(h);
  b.ticks(1);
  ASSERT_TRUE(b.has(h));
  const Sprite& s = h->render->sprites[0];
  // The name is the target's sprite name with "_over_console" added, while offset and flip are
  // taken over unchanged.
  EXPECT_EQ(s.name, "statue_over_console");
  EXPECT_EQ(s.offset, (Point{1, 2}));
  EXPECT_TRUE(s.flip_x);
  EXPECT_TRUE(h->pos.shares_with(statue->pos));
  // The flag lives on the target, not on the controller, so it has to be cleared again when the
  // controller goes.
  EXPECT_TRUE(statue->ui->hover_controller_active);
  simulation.queue_remove_entity(statue);
  // Two ticks give the statue time to leave and the controller time to notice it.
  b.ticks(2);
  EXPECT_FALSE(b.has(h));
  EXPECT_FALSE(statue->ui->hover_controller_active);
}

// ---- the delayed spawn ----------------------------------------------------------------------

TEST_P(PropsTest, TheDelayedSpawnInsertsItsPayloadLaterOnItsOwnPathAndPosition) {
  // Size 2 picks the second entry of size_names, "play", because Lua tables count from 1.
  register_template("payload", "{pos = v(0, 0), unit = {size = 2}, nav_path = {}}");
  // The two spawners differ only in the sprite that the first gets below, which decides when each
  // of them leaves.
  for (const char* tpl : {"spawn_pic", "spawn_bare"}) {
    register_template(tpl, R"({pos = v(90, 40), main_script = {}, delayed_spawn = {},
      nav_path = {pi = 1, spi = 2, ni = 7}})");
    EntityPtr t = entity_db.get_template(tpl);
    t->main_script->insert = ScriptInsertFn::find("scripts.delayed_spawn.insert");
    bind_update(tpl, "scripts.delayed_spawn.update");
  }
  {
    EntityPtr t = entity_db.get_template("spawn_pic");
    battle_test::write(*t, R"({render = {sprites = {{prefix = "prop", name = "idle",
      size_names = {"idle", "play", "clicked"}}}}})");
  }
  for (const char* tpl : {"spawn_pic", "spawn_bare"}) {
    Battle b({"main_script", "render"}, tick());
    EntityPtr d = make(tpl);
    d->get<DelayedSpawn>()->entity = "payload";
    // The picture's animation (0.5 s) outlasts the wait.
    const double delay = 0.2;
    d->get<DelayedSpawn>()->delay = delay;
    b.insert(d);
    b.ticks(1);
    const double t0 = b.store->tick_ts;
    ASSERT_TRUE(b.has(d)) << tpl;
    if (d->render) {
      EXPECT_EQ(d->render->sprites[0].name, "play");  // the payload's size
    }
    const double in = until(b, [&] { return count_of(b, "payload") > 0; });
    EXPECT_NEAR(in - t0, delay, tick() + 1e-9) << tpl;
    EntityPtr p = all_of(b, "payload")[0];
    EXPECT_EQ(utils::pos_of(p), (Point{90, 40}));
    EXPECT_EQ(p->nav_path->spi, 2);
    EXPECT_EQ(p->nav_path->ni, 7);
    // The payload gets a path of its own with the same values, so walking on does not change the
    // spawner's.
    EXPECT_FALSE(p->nav_path.shares_with(d->nav_path));
    // Without a sprite it goes at once; with one, after its animation.
    const double gone = until(b, [&] { return !b.has(d); });
    if (std::string(tpl) == "spawn_bare") {
      EXPECT_LE(gone - in, 2 * tick() + 1e-9);
    } else {
      // The payload comes after 0.2 s, but the picture stays until its 15 frames have played, 0.5
      // s after the start.
      EXPECT_NEAR(gone - t0, 0.5, 2 * tick() + 1e-9);
    }
  }
  Battle b({"main_script"}, tick());
  LogCapture log(scripts::enemy_scripts_logger());
  EntityPtr bad = make("spawn_bare");
  bad->get<DelayedSpawn>()->entity = "no_such_thing";
  b.insert(bad);
  // An unknown name does not stop the insertion; the script logs the error and the spawner removes
  // itself.
  b.ticks(2);
  EXPECT_FALSE(b.has(bad));
  EXPECT_TRUE(log.has("delayed_spawn: could not find entity named no_such_thing", "ERROR"));
}

}  // namespace
