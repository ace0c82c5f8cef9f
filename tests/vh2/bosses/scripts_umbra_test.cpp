// The final stage's villain and crystals against a stub stage (the test writes the phases the
// stage would), tick by tick at both tick lengths, with this game's templates and animation
// table: the intro, the taunts and their breaks, the lost-life taunt, the ray and the pushes
// between taunt and ray, the death asked for, the long text's line height; the crystals'
// cracks, their hiding and the six shards.
#include "vh2/bosses/scripts_umbra.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/i18n.h"
#include "all/path_db.h"
#include "lib/zcore/format.h"
#include "lib/zframe/image_db.h"
#include "lib/zcore/random.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/template_rows_test_support.h"
#include "tests/vh2/enemies/enemy_test_support.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/stages/stage_module.h"

namespace {

using battle_test::Battle;

// A speech box as it was queued: its number (by its text), when, for how long, where.
struct Box {
  int number;
  double at, duration;
  Point pos;
  double line_height;
};

class UmbraGuyFights : public enemy_test::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    battle_setup::load_assets({"go_stage15"}, false);
    // The taunts as "taunt N" (taunt 7 over 40 bytes), so a box tells its number.
    zcore::Value texts = zcore::Value::table();
    for (int n = 0; n <= 50; ++n) {
      texts.set(fmt::sprintf("FINAL_BOSS_GUY_TAUNT_%04d", n),
                n == 7 ? fmt::sprintf("taunt %d and then a long, long line after it", n)
                       : fmt::sprintf("taunt %d", n));
    }
    i18n::msgs()["en"] = texts;
  }
  void TearDown() override {
    i18n::msgs().erase("en");
    FightTest::TearDown();
  }

  static EntityPtr guy(Battle& b) {
    b.store->lives = 20;
    EntityPtr g = battle_test::make("umbra_guy", "{pos = v(300, 100)}");
    b.insert(g);
    b.ticks(1);
    return g;
  }
  static std::string phase(const Entity& e) {
    const SetPiece* s = e.get<SetPiece>();
    return s && s->phase.is_string() ? s->phase.as_string() : "";
  }
  // Ticks for `seconds`, noting every speech box and ray queued.
  void watch(Battle& b, double seconds, std::vector<Box>& boxes, std::vector<double>& rays,
             const std::function<void()>& each = {}) {
    run(b, seconds, [&] {
      for (const EntityPtr& e : b.store->pending_inserts) {
        if (!seen.insert(e->id).second) continue;
        if (e->template_name == "decal_umbra_guy_shoutbox") {
          const Text& t = e->texts->list.front();
          boxes.push_back({std::stoi(t.text.substr(6)), b.store->tick_ts,
                           e->timed->duration.value_or(0), *e->pos,
                           t.line_height.value_or(0)});
        }
        if (e->template_name == "ray_umbra_guy") rays.push_back(b.store->tick_ts);
      }
      if (each) each();
    });
  }
  std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
  // Without the texts system (it needs the fonts and a window) a speech box's text sprite names
  // no picture yet, and the render says so.
  test_log::FixtureGap no_text_images{{"image_db.ERROR    s() - Sprite  was not found"}};
};

INSTANTIATE_TEST_SUITE_P(BothTicks, UmbraGuyFights, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(UmbraGuyFights, TheIntroShowsTaunts1And2ThenAnswersIntroFinished) {
  Battle b = battle();
  EntityPtr g = guy(b);
  std::vector<Box> boxes;
  std::vector<double> rays;
  watch(b, 2, boxes, rays);
  EXPECT_TRUE(boxes.empty()) << "nothing before the stage asks";
  stage_module::set_phase(g, "intro");
  const double asked = b.store->tick_ts;
  double finished = -1;
  watch(b, 9, boxes, rays, [&] {
    if (finished < 0 && phase(*g) == "intro-finished") finished = b.store->tick_ts;
  });
  ASSERT_EQ(boxes.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(boxes[i].number, i + 1);
    EXPECT_EQ(boxes[i].duration, 4);
    EXPECT_EQ(boxes[i].pos.x, 579);
    EXPECT_EQ(boxes[i].pos.y, 655);
    EXPECT_NEAR(boxes[i].at - asked, 4 * i, 2 * tick() + 1e-9);
  }
  EXPECT_NEAR(finished - asked, 8, 2 * tick() + 1e-9);
}

TEST_P(UmbraGuyFights, NoRayBeforeTheFirstWaveThenOneEvery40sWithItsTauntAndTauntsEvery20s) {
  Battle b = battle();
  zcore::random_seed(3);
  EntityPtr g = guy(b);
  EntityPtr s = add(b, "test_soldier", "{pos = v(400, 100)}");
  s->health->hp_max = 1e9;
  s->health->hp = 1e9;
  stage_module::set_phase(g, "intro");
  std::vector<Box> boxes;
  std::vector<double> rays;
  watch(b, 8.5, boxes, rays);
  const double intro_end = g->get<UmbraGuyTaunt>()->ts;
  boxes.clear();
  watch(b, 45, boxes, rays);
  EXPECT_TRUE(rays.empty()) << "no wave yet";
  b.store->wave_group_number = 1;
  watch(b, 120, boxes, rays);
  ASSERT_GE(rays.size(), 2u);
  EXPECT_NEAR(rays[1] - rays[0], 40 + 1 - 19.0 / 30 + 19.0 / 30, 3.5)
      << "40 s from the end of one ray's cast to the next (pushes aside)";
  // Every box is an ordinary taunt (4 s) or a ray's (1.25 s); ordinary ones at least 20 s
  // after the last mark.
  double last_mark = intro_end;
  for (const Box& x : boxes) {
    if (x.number >= 30 && x.number <= 34) {
      EXPECT_EQ(x.duration, 1.25);
      last_mark = x.at + 1.25;
    } else {
      EXPECT_GE(x.number, 3);
      EXPECT_LE(x.number, 25);
      EXPECT_EQ(x.duration, 4);
      EXPECT_GE(x.at - last_mark, 20 - 1e-9);
      last_mark = x.at + 4;
    }
  }
  // A ray lands 200 to 400 true damage around its end.
  const EntityPtr ray = entity_db.get_template("ray_umbra_guy");
  EXPECT_EQ(ray->bullet->damage_min, PerDifficulty(200));
  EXPECT_EQ(ray->bullet->damage_max, PerDifficulty(400));
  EXPECT_EQ(ray->bullet->damage_radius, 60.16);
}

TEST_P(UmbraGuyFights, ALostLifeTauntComesTenSecondsAfterTheMarkOnceForManyLosses) {
  Battle b = battle();
  EntityPtr g = guy(b);
  stage_module::set_phase(g, "intro");
  std::vector<Box> boxes;
  std::vector<double> rays;
  watch(b, 8.5, boxes, rays);
  const double mark = g->get<UmbraGuyTaunt>()->ts;
  boxes.clear();
  watch(b, 3, boxes, rays);
  b.store->lives = 18;
  watch(b, 3, boxes, rays);
  b.store->lives = 15;
  watch(b, 8, boxes, rays);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_GE(boxes[0].number, 26);
  EXPECT_LE(boxes[0].number, 29);
  EXPECT_GE(boxes[0].at - mark, 10 - 1e-9);
  EXPECT_LE(boxes[0].at - mark, 10 + 2 * tick() + 1e-9);
}

TEST_P(UmbraGuyFights, ATauntEndingUnder2sBeforeTheRayPushesTheRay2sLater) {
  Battle b = battle();
  EntityPtr g = guy(b);
  EntityPtr s = add(b, "test_soldier", "{pos = v(400, 100)}");
  s->health->hp_max = 1e9;
  s->health->hp = 1e9;
  b.store->wave_group_number = 1;
  stage_module::set_phase(g, "intro");
  std::vector<Box> boxes;
  std::vector<double> rays;
  watch(b, 8.5, boxes, rays);
  const double now = b.store->tick_ts;
  // The ordinary taunt is due at once and the ray in 3 s: the taunt ends 1 s before it.
  g->get<UmbraGuyTaunt>()->ts = now - 20.5;
  g->attacks->list.front().ts = now - 37;
  boxes.clear();
  watch(b, 8, boxes, rays);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].duration, 4);
  ASSERT_EQ(rays.size(), 1u);
  // Due at now + 5 after the push, its bullet 19 frames into the cast.
  EXPECT_NEAR(rays[0] - now, 5 + 19.0 / 30, 3 * tick() + 1e-9);
}

TEST_P(UmbraGuyFights, DeathIsAnsweredOnTheNextPassWithItsLastWordsThenItLeaves) {
  Battle b = battle();
  EntityPtr g = guy(b);
  stage_module::set_phase(g, "intro");
  std::vector<Box> boxes;
  std::vector<double> rays;
  watch(b, 8.5, boxes, rays);
  boxes.clear();
  stage_module::set_phase(g, "death");
  const double asked = b.store->tick_ts;
  double started = -1, dying = -1;
  watch(b, 10, boxes, rays, [&] {
    if (started < 0 && phase(*g) == "death-started") started = b.store->tick_ts;
    if (dying < 0 && g->render->sprites.front().name == "death") dying = b.store->tick_ts;
  });
  EXPECT_LE(started - asked, tick() + 1e-9);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].number, 50);
  EXPECT_EQ(boxes[0].duration, 3);
  EXPECT_NEAR(dying - started, 4.1, 2 * tick() + 1e-9);
  EXPECT_EQ(boxes[1].number, 0);
  EXPECT_EQ(boxes[1].pos.x, 656);
  EXPECT_EQ(boxes[1].pos.y, 610);
  EXPECT_NEAR(boxes[1].at - dying, 49.0 / 30, 2 * tick() + 1e-9);
  EXPECT_NEAR(boxes[1].duration, 58.0 / 30, 1e-9);
  EXPECT_FALSE(b.has(g)) << "gone once its death has played";
}

TEST_P(UmbraGuyFights, ATextOver40BytesTakesTheSecondLineHeight) {
  entity_db.get_template("decal_umbra_guy_shoutbox")->texts->list.front().line_heights =
      std::vector<double>{0.8, 0.7};
  Battle b = battle();
  EntityPtr g = guy(b);
  for (auto [n, want] : {std::pair{3, 0.8}, std::pair{7, 0.7}}) {
    EntityPtr box = scripts::umbra_guy::show_box(b.store.get(), g.get(), n, 4, Point{0, 0});
    ASSERT_TRUE(box);
    EXPECT_EQ(box->texts->list.front().line_height, std::optional<double>(want)) << n;
  }
}

TEST_P(UmbraGuyFights, TheCrystalsCrackHideTheirCracksAndBurstIntoSixShards) {
  Battle b = battle();
  EntityPtr c = battle_test::make("umbra_crystals", "{pos = v(512, 640)}");
  b.insert(c);
  b.ticks(2);
  stage_module::set_phase(c, "crack");
  const double asked = b.store->tick_ts;
  std::vector<double> crack_ts;
  double hidden = -1, burst = -1;
  int shards = 0;
  run(b, 5, [&] {
    if (crack_ts.empty() && !c->render->sprites[1].hidden) {
      for (int i = 1; i <= 3; ++i) crack_ts.push_back(c->render->sprites[i].ts - asked);
    }
    if (!crack_ts.empty() && hidden < 0 && c->render->sprites[1].hidden)
      hidden = b.store->tick_ts - asked;
    for (const EntityPtr& e : b.store->pending_inserts) {
      if (e->template_name == "umbra_crystals_piece" && seen.insert(e->id).second) {
        ++shards;
        if (burst < 0) burst = b.store->tick_ts - asked;
      }
    }
  });
  ASSERT_EQ(crack_ts.size(), 3u);
  const double want[] = {0.19, 0.73, 1.2};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(crack_ts[i], want[i], 2 * tick());
  EXPECT_NEAR(hidden, 4.05, 2 * tick() + 1e-9);
  EXPECT_NEAR(burst, 4.1, 2 * tick() + 1e-9);
  EXPECT_EQ(shards, 6);
}

TEST_P(UmbraGuyFights, TheFinalBattlesTemplatesHoldTheirValues) {
  template_rows::expect_rows({
      {"umbra_guy", "attacks.list[1].bullet", R"("ray_umbra_guy")"},
      {"umbra_guy", "attacks.list[1].cooldown", "40"},
      {"umbra_guy", "attacks.list[1].max_range", "300.16"},
      {"umbra_guy", "attacks.list[1].shoot_time", "19/30"},
      {"umbra_guy", "attacks.list[1].bullet_start_offset[1]", "v(-17, 41)"},
      {"umbra_guy", "umbra_guy_taunt.normal_pos", "v(579, 655)"},
      {"umbra_guy", "umbra_guy_taunt.death_pos", "v(656, 610)"},
      {"ray_umbra_guy", "bullet.damage_radius", "60.16"},
      {"ray_umbra_guy", "bullet.hit_fx", R"("fx_ray_umbra_guy_explosion")"},
      {"decal_umbra_guy_shoutbox", "render.sprites[1].z", "Z_BULLETS"},
      {"decal_umbra_guy_shoutbox", "render.sprites[2].offset", "v(7, 15)"},
      {"decal_umbra_guy_shoutbox", "texts.list[1].size", "v(168, 60)"},
      {"decal_umbra_guy_shoutbox", "texts.list[1].color", "{255, 145, 114}"},
      {"umbra_crystals", "render.sprites[1].z", "Z_OBJECTS - 1"},
      {"umbra_crystals", "render.sprites[4].name", R"("umbra_crystals_crack3")"},
      {"umbra_crystals", "render.sprites[4].hidden", "true"},
      // the final boss's minion and rays
      {"enemy_umbra_minion", "health.hp_max", "450"},
      {"enemy_umbra_minion", "enemy.gold", "5"},
      {"enemy_umbra_minion", "motion.max_speed", "30.72"},
      {"enemy_umbra_minion", "melee.attacks[1].damage_min", "120"},
      {"enemy_umbra_minion", "melee.attacks[1].damage_max", "170"},
      {"enemy_umbra_minion", "info.enc_icon", "41"},
      {"enemy_umbra_minion", "info.portrait", R"("portraits_sc_0069")"},
      {"ray_umbra", "bullet.damage_min", "100"},
      {"ray_umbra", "bullet.damage_max", "150"},
      {"ray_umbra", "bullet.damage_radius", "64"},
      {"ray_umbra_tower", "bullet.damage_radius", "0"},
      {"ray_umbra_tower", "bullet.mod[1]", R"("mod_umbra")"},
      {"ray_umbra_tower", "bullet.hit_fx", "nil"},
      {"mod_umbra", "modifier.hide_time", "22/30"},
      {"mod_umbra", "main_script.update", R"("scripts.mod_tower_remove.update")"},
      {"mod_umbra", "render.sprites[1].z", "Z_OBJECTS + 1"},
  });
}

// A piece of the burst shadow lord: it lies banned from everything for its fall and its delay,
// then rises and walks home; killed, it rises again where it lies when the boss calls it back in
// time, else dies for good; fused into the boss, it plays "fuse" and leaves.
TEST_P(UmbraGuyFights, APieceLiesRisesWalksAndAnswersTheCallBack) {
  test_log::FixtureGap gap({"achievements.ERROR"});  // a kill counts for the game's table
  struct Case {
    const char* what;
    bool call_back;
    bool recovered;
  };
  for (const Case& c : {Case{"killed, not called", false, false}, Case{"called back", true, false},
                        Case{"fused", false, true}}) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    EntityPtr p = add(b, "enemy_umbra_piece", "{nav_path = {ni = 5}}");
    const double x0 = p->pos->x;
    const UmbraPiece& cfg = *p->get<UmbraPiece>();
    // The fall (12 frames), the delay (4.17 s), the rise (20 frames).
    const double up = 12.0 / 30 + cfg.piece_respawn_delay + 20.0 / 30;
    run(b, up - 0.2);
    EXPECT_EQ(p->vis->bans, F_ALL);
    EXPECT_TRUE(p->health_bar->hidden);
    EXPECT_DOUBLE_EQ(p->pos->x, x0);
    run(b, 1.2);
    EXPECT_EQ(p->vis->bans, cfg.bans_walking);
    EXPECT_FALSE(p->health_bar->hidden);
    EXPECT_GT(p->pos->x, x0) << "it walks home";
    if (c.recovered) {
      // As the boss marks a piece that reached home: recovered and dead.
      p->get<UmbraPiece>()->recovered = true;
      p->health->dead = true;
      run(b, 0.1);
      EXPECT_EQ(p->render->sprites.front().name, "fuse");
      run(b, 0.6);
      EXPECT_FALSE(b.has(p));
      continue;
    }
    hit(b, *p, DAMAGE_TRUE);
    // Marked dead after the scripts of this tick; the piece sees it on the next and waits a tick.
    b.ticks(2);
    ASSERT_TRUE(p->health->dead);
    if (c.call_back) {
      // The boss's call-back in that tick: alive again with full health.
      p->get<UmbraPiece>()->call_back = true;
      p->health->dead = false;
      p->health->hp = p->health->hp_max;
    }
    const double x1 = p->pos->x;
    run(b, 1);
    if (c.call_back) {
      EXPECT_FALSE(p->get<UmbraPiece>()->call_back) << "cleared at the revive point";
      EXPECT_GT(p->pos->x, x1) << "it walks on";
    } else {
      EXPECT_EQ(p->render->sprites.front().name, "death");
      EXPECT_DOUBLE_EQ(p->pos->x, x1);
    }
  }
}

// A piece the boss calls back while it still lies (killed by a blast as it landed, say) rises as
// the call-back left it: unblockable, its bar hidden, walking home at the called speed, so that
// no soldier it cannot be hurt by holds it, and the boss re-forms.
TEST_P(UmbraGuyFights, APieceCalledBackWhileItLiesRisesUnblockable) {
  Battle b = battle();
  EntityPtr p = add(b, "enemy_umbra_piece", "{nav_path = {ni = 5}}");
  UmbraPiece& cfg = *p->get<UmbraPiece>();
  run(b, 1);
  // The call-back, as the boss makes it, in the middle of the piece's delay.
  cfg.call_back = true;
  p->vis->bans = F_ALL;
  p->health->immune_to = DAMAGE_ALL;
  p->health_bar->hidden = true;
  p->motion->max_speed = cfg.max_speed_called;
  const double up = 12.0 / 30 + cfg.piece_respawn_delay + 20.0 / 30;
  run(b, up - 1 + 0.2);
  EXPECT_EQ(p->vis->bans, F_ALL) << "the rise keeps the call-back's bans";
  EXPECT_TRUE(p->health_bar->hidden);
  EXPECT_FALSE(cfg.call_back) << "cleared at the revive point";
  // A soldier on its road a little ahead does not stop it.
  const Point ahead = path_db.node_pos(p->nav_path->pi, p->nav_path->spi, p->nav_path->ni + 4);
  EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, %g)}", ahead.x, ahead.y));
  const int ni0 = p->nav_path->ni;
  run(b, 2);
  EXPECT_TRUE(p->enemy->blockers.empty()) << "no soldier blocks it";
  EXPECT_GT(p->nav_path->ni, ni0 + 8) << "it walks on at the called speed";
}

// The shadow lord, its minion and the saurian king each have their thumbnail, large picture and
// info-bar portrait in the generated catalogues, and the shadow lord's frames are in the last
// stage's atlas.
TEST_P(UmbraGuyFights, TheFinalBossesAndTheKingHaveTheirPictures) {
  const std::string folder = std::string(VH_BINARY_DIR) + "/assets/vh2-phone/images/iphonehd";
  zframe::image_db.reset();
  for (const char* atlas : {"encyclopedia", "encyclopedia_thumbs", "gui_portraits", "go_stage15"}) {
    zframe::image_db.load_catalogue(1.0, folder, atlas);
  }
  for (const char* name : {"eb_umbra", "enemy_umbra_minion", "eb_saurian_king"}) {
    SCOPED_TRACE(name);
    const EntityPtr e = entity_db.get_template(name);
    ASSERT_TRUE(e && e->info->enc_icon && e->info->portrait);
    EXPECT_TRUE(
        zframe::image_db.s(fmt::sprintf("encyclopedia_creep_thumbs_02%02i", *e->info->enc_icon)));
    EXPECT_TRUE(zframe::image_db.s(fmt::sprintf("encyclopedia_creep_02%02d", *e->info->enc_icon)));
    EXPECT_TRUE(zframe::image_db.s(*e->info->portrait));
  }
  EXPECT_TRUE(zframe::image_db.s("eb_umbra_0001"));
}

}  // namespace
