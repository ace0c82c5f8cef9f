// The render system and render frames: drawing order, health bars, the sprite clock and its
// flags, and where a trimmed frame's quad lands.
#include "all/systems_render.h"

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "all/components/reflect.h"
#include "all/render_frame.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using namespace battle_test;

// ---- frames and their order -----------------------------------------------------------------

RenderFramePtr frame(const char* tag, double z, double y, double draw_order, double x,
                     std::optional<double> sort_y = std::nullopt,
                     std::optional<double> sort_y_offset = std::nullopt) {
  auto f = std::make_shared<RenderFrame>();
  f->ss_name = tag;  // only to tell the frames apart
  f->z = z;
  f->pos = Point{x, y};
  f->draw_order = draw_order;
  f->sort_y = sort_y;
  f->sort_y_offset = sort_y_offset;
  return f;
}

std::string order_of(const std::vector<RenderFramePtr>& l) {
  std::string s;
  for (const auto& f : l) s += f->ss_name;
  return s;
}

TEST(RenderFrames, SortedByLayerDepthDrawOrderAndX) {
  struct Case {
    const char* what;
    std::vector<RenderFramePtr> frames;
    const char* want;
  };
  const Case cases[] = {
      {"layer first", {frame("a", 3000, 0, 0, 0), frame("b", 1000, 500, 9, 9)}, "ba"},
      {"higher first", {frame("a", 3000, 100, 0, 0), frame("b", 3000, 300, 0, 0)}, "ba"},
      {"sort_y wins over the position",
       {frame("a", 3000, 100, 0, 0, 400.0), frame("b", 3000, 300, 0, 0)},
       "ab"},
      {"sort offset",
       {frame("a", 3000, 100, 0, 0, std::nullopt, 250.0), frame("b", 3000, 300, 0, 0)},
       "ab"},
      {"then draw order",
       {frame("a", 3000, 100, 200005, 0), frame("b", 3000, 100, 100005, 0)},
       "ba"},
      {"then x", {frame("a", 3000, 100, 7, 50), frame("b", 3000, 100, 7, -50)}, "ba"},
      {"equal frames keep their order",
       {frame("a", 3000, 100, 7, 5), frame("b", 3000, 100, 7, 5), frame("c", 3000, 100, 7, 5)},
       "abc"},
      {"mixed",
       {frame("e", 3300, 0, 0, 0), frame("d", 3000, 10, 2, 0), frame("c", 3000, 10, 1, 0),
        frame("b", 3000, 20, 9, 0), frame("a", 1000, 0, 0, 0), frame("f", 3300, 0, 0, 0)},
       "abcdef"},
  };
  for (const Case& c : cases) {
    std::vector<RenderFramePtr> l = c.frames;
    render::sort_frames(l);
    EXPECT_EQ(order_of(l), c.want) << c.what;
    render::sort_frames(l);  // sorted again: nothing moves
    EXPECT_EQ(order_of(l), c.want) << c.what;
  }
}

// A crowd of frames with many ties, shuffled a little (the insertion pass) and a lot (past its
// limit: the merge), ends in the order of a stable sort by draws_before every time.
TEST(RenderFrames, ACrowdOnTheMoveEndsInTheStableOrder) {
  for (const int swaps : {3, 40, 5000}) {
    std::vector<RenderFramePtr> l;
    for (int i = 0; i < 600; ++i) {
      l.push_back(frame("", 3000 + 300 * (i % 2), (i * 7) % 50, (i * 13) % 4, (i * 3) % 5));
      l.back()->bar_width = i;  // tells the frames apart
    }
    render::sort_frames(l);
    uint32_t r = 12345;
    for (int k = 0; k < swaps; ++k) {
      r = r * 1103515245u + 12345u;
      const size_t a = (r >> 8) % l.size();
      l[a]->pos.y = static_cast<double>((r >> 4) % 50);
      if (k % 2) std::swap(l[a], l[(a + 1) % l.size()]);
    }
    std::vector<RenderFramePtr> want = l;
    std::stable_sort(want.begin(), want.end(),
                     [](const RenderFramePtr& a, const RenderFramePtr& b) {
                       return render::draws_before(*a, *b);
                     });
    render::sort_frames(l);
    EXPECT_EQ(l, want) << swaps << " moves";
  }
}

TEST(RenderFrames, TheQuadOfATrimmedFrameIsPlacedByItsAnchor) {
  // A 188 x 128 picture whose stored rectangle (53 x 61) was cut 67, 45, 68, 22 pixels from
  // its sides: drawn with anchor (0.5, 0) its quad's corner lies 27 pixels left of and 83
  // above the anchor point before scaling.
  zframe::AtlasFrame f;
  f.size = {188, 128};
  f.trim = {67, 45, 68, 22};
  f.f_quad = {94, 394, 53, 61};
  f.a_size = {1024, 1024};
  ASSERT_EQ(f.trim[0] + f.f_quad[2] + f.trim[2], f.size[0]);
  ASSERT_EQ(f.trim[1] + f.f_quad[3] + f.trim[3], f.size[1]);
  struct Case {
    Point anchor;
    Point origin;
  };
  const Case cases[] = {
      {{0.5, 0}, {27, 83}},    // bottom centre
      {{0, 1}, {-67, -45}},    // top-left of the untrimmed box
      {{1, 0}, {121, 83}},     // bottom right
      {{0.5, 0.5}, {27, 19}},  // centre
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render::anchor_origin(f, c.anchor), c.origin) << c.anchor.x << "," << c.anchor.y;
  }
}

// ---- the system -----------------------------------------------------------------------------

class RenderTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    zframe::image_db.reset();
    for (const char* n : {"tower_base", "flag", "shadow"}) add_frame(n);
    for (int i = 1; i <= 4; ++i) add_frame(zframe::frame_name("goblin", i));
    zframe::animation_db.reset();
    zframe::animation_db.load_table(zcore::Value::map(
        {{"animations", zcore::Value::map({{"goblin_walk", zcore::Value::map({{"prefix", "goblin"},
                                                                              {"from", 1},
                                                                              {"to", 4}})}})}}));
    register_template("enemy_goblin", R"({
      pos = v(100, 200),
      render = {sprites = {{prefix = "goblin", name = "walk"}}},
      health = {hp_max = 100},
      health_bar = {offset = v(0, 30)}
    })");
    register_template("decal_three", R"({
      pos = v(50, 80),
      render = {sprites = {{name = "shadow", animated = false}, {name = "tower_base", animated = false},
                           {name = "flag", animated = false}}}
    })");
  }
  void TearDown() override {
    zframe::image_db.reset();
    zframe::animation_db.reset();
    BattleTest::TearDown();
  }
  static void add_frame(const std::string& name) {
    auto f = std::make_shared<zframe::AtlasFrame>();
    f->size = {10, 10};
    zframe::image_db.db_atlas[name] = f;
  }
  static zframe::AtlasFramePtr atlas(const std::string& name) {
    return zframe::image_db.db_atlas[name];
  }
};

TEST_F(RenderTest, SpritesAndBarsGetFramesAtInsertionAndLoseThemAtRemoval) {
  Battle b({"render"});
  EntityPtr e = make("decal_three", "{health = {}, health_bar = {black_bar_hp = 500}}");
  b.insert(e);
  b.ticks(1);
  ASSERT_EQ(e->render->frames.size(), 3u);
  ASSERT_EQ(e->health_bar->frames.size(), 3u);
  EXPECT_EQ(b.store->render_frames.size(), 6u);
  // The default bar draw order: after sprites 1 and 2, before sprite 3; black, background,
  // foreground.
  std::vector<RenderFramePtr> want = {e->render->frames[0],     e->render->frames[1],
                                      e->health_bar->frames[2], e->health_bar->frames[0],
                                      e->health_bar->frames[1], e->render->frames[2]};
  // Drawn, the list comes in that order (the tick leaves the sort to the drawing).
  EXPECT_EQ(render_frames_in_order(&*b.store), want);
  EXPECT_EQ(e->render->frames[1]->ss, atlas("tower_base"));
  EXPECT_EQ(e->render->frames[0]->pos, (Point{50, 80}));
  for (const auto& f : e->health_bar->frames) {
    EXPECT_FALSE(f->ss->atlas.size());  // drawn with whatever page is bound
    EXPECT_EQ(f->ss->size, (std::array<int, 2>{1, 1}));
  }
  // Inserted again, the entity's frames are replaced, never doubled.
  simulation.insert_entity(e);
  EXPECT_EQ(b.store->render_frames.size(), 6u);
  EXPECT_NE(
      std::find(b.store->render_frames.begin(), b.store->render_frames.end(), e->render->frames[0]),
      b.store->render_frames.end());
  simulation.queue_remove_entity(e);
  b.ticks(1);
  EXPECT_TRUE(b.store->render_frames.empty());
  EXPECT_TRUE(e->render->frames.empty());
  EXPECT_TRUE(e->health_bar->frames.empty());
}

TEST_F(RenderTest, TheListIsSortedAgainOnlyAfterAnOrderKeyChanged) {
  Battle b({"render"});
  EntityPtr low = make("enemy_goblin", "{pos = v(100, 100)}");
  EntityPtr high = make("enemy_goblin", "{pos = v(100, 300)}");
  b.insert(low);
  b.insert(high);
  b.ticks(1);
  EXPECT_TRUE(b.store->render_frames_unsorted);  // new frames stand at the end
  ASSERT_EQ(render_frames_in_order(&*b.store).front(), high->render->frames[0]);
  EXPECT_FALSE(b.store->render_frames_unsorted);

  // The walk goes on and the sprites flip and hide: what is drawn follows, and the order stands
  // (a list put out of order by hand is not sorted again while no key changed).
  high->render->sprites[0].flip_x = true;
  low->render->sprites[0].hidden = true;
  b.ticks(3);
  std::swap(b.store->render_frames.front(), b.store->render_frames.back());
  const RenderFramePtr first = b.store->render_frames.front();
  EXPECT_EQ(render_frames_in_order(&*b.store).front(), first);
  EXPECT_TRUE(high->render->frames[0]->flip_x);
  EXPECT_TRUE(low->render->frames[0]->hidden);
  std::swap(b.store->render_frames.front(), b.store->render_frames.back());

  // Moved up past the other, the low one is sorted again before the drawing.
  low->render->sprites[0].hidden = false;
  low->pos->y = 400;
  b.ticks(1);
  EXPECT_EQ(render_frames_in_order(&*b.store).front(), low->render->frames[0]);
}

TEST_F(RenderTest, BarsFollowTheHitPoints) {
  Battle b({"render"});
  EntityPtr plain = make("enemy_goblin", "{pos = v(100.6, 200.2)}");
  EntityPtr black =
      make("enemy_goblin", "{health = {hp_max = 1000}, health_bar = {black_bar_hp = 1000}}");
  b.insert(plain);
  b.insert(black);
  b.drawn_ticks(1);
  const HealthBarSize size = health_bar_size("", HEALTH_BAR_SIZE_SMALL);
  RenderFrame& bg = *plain->health_bar->frames[0];
  RenderFrame& fg = *plain->health_bar->frames[1];
  EXPECT_EQ(bg.scale->x, size.x);
  EXPECT_EQ(fg.scale->x, size.x);
  EXPECT_EQ(bg.scale->y, size.y);
  // Whole pixels, and centred on the entity.
  EXPECT_EQ(bg.pos, (Point{100, 201}));
  EXPECT_EQ(bg.offset, (Point{0 - size.x / 2, 30}));
  EXPECT_EQ(*bg.color, (platform::Color{HEALTH_BAR_COLORS.bg.r, HEALTH_BAR_COLORS.bg.g,
                                        HEALTH_BAR_COLORS.bg.b, HEALTH_BAR_COLORS.bg.a}));

  plain->health->hp = 50;
  b.drawn_ticks(1);
  EXPECT_EQ(fg.scale->x, bg.scale->x / 2);

  // With a black bar the background shows hp_max against it: lowered to 500, half of it.
  black->health->hp_max = 500;
  black->health->hp = 250;
  b.drawn_ticks(1);
  RenderFrame& bbg = *black->health_bar->frames[0];
  RenderFrame& bfg = *black->health_bar->frames[1];
  RenderFrame& bblack = *black->health_bar->frames[2];
  EXPECT_EQ(bblack.scale->x, size.x);
  EXPECT_EQ(bbg.scale->x, size.x / 2);
  EXPECT_EQ(bfg.scale->x, size.x / 4);

  plain->health_bar->hidden = true;
  b.drawn_ticks(1);
  for (const auto& f : plain->health_bar->frames) EXPECT_TRUE(f->hidden);
}

TEST_F(RenderTest, TheSpriteClockRunsWithoutDrawing) {
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle b({"render"}, tl);
    EntityPtr e = make("enemy_goblin");
    e->render->sprites[0].loop = true;
    b.insert(e);
    std::vector<std::string> names;
    int completed = 0;
    for (int k = 0; k < static_cast<int>(0.5 / tl); ++k) {
      b.drawn_ticks(1);
      const Sprite& s = e->render->sprites[0];
      const double t = b.store->tick_ts - s.ts + s.time_offset;
      std::optional<zframe::AnimationFrame> want = zframe::animation_db.fn("goblin_walk", t, true);
      ASSERT_TRUE(want);
      EXPECT_EQ(s.frame_name, want->name);
      EXPECT_EQ(s.runs, want->runs);
      EXPECT_EQ(s.frame_idx, want->index);
      EXPECT_EQ(e->render->frames[0]->ss, atlas(want->name));
      // The sync flag marks the ticks in which a run completes.
      if (k > 0) {
        EXPECT_EQ(s.sync_flag, s.runs != completed) << k;
      }
      completed = s.runs;
      if (names.empty() || names.back() != want->name) names.push_back(want->name);
    }
    // Half a second of a 4-frame loop at 30 frames a second: 15 frames shown in turn.
    EXPECT_GE(names.size(), 14u) << tl;
    // About 0.5 s x 30 / 4 runs completed by then.
    EXPECT_GE(e->render->sprites[0].runs, 3) << tl;
    EXPECT_LE(e->render->sprites[0].runs, 4) << tl;
  }
}

// The atlas frames of an animation are looked up once for every sprite that plays it; a change
// of the frames (the image database's own, or any before a battle starts) is seen at once.
TEST_F(RenderTest, SpritesOfAnAnimationShareItsFramesUntilTheFramesChange) {
  const std::string second = zframe::frame_name("goblin", 2);
  auto shown_second = [&](Battle& b, const EntityPtr& e) {
    for (int k = 0; k < 10 && e->render->sprites[0].frame_name != second; ++k) b.drawn_ticks(1);
    return e->render->frames[0]->ss;
  };
  zframe::AtlasFramePtr before = atlas(second);
  {
    Battle b({"render"});
    EntityPtr one = make("enemy_goblin"), two = make("enemy_goblin");
    b.insert(one);
    b.insert(two);
    EXPECT_EQ(shown_second(b, one), before);
    EXPECT_EQ(two->render->frames[0]->ss, before);
    EXPECT_EQ(zframe::animation_db.get("goblin_walk")->atlas_steps[1].frame, before);
    // The database changes its frames mid-battle: the next position shown takes the new one.
    add_frame(second);
    zframe::image_db.frames_changed();
    EntityPtr three = make("enemy_goblin");
    b.insert(three);
    EXPECT_EQ(shown_second(b, three), atlas(second));
  }
  // Written directly between battles, without the database's own stamp.
  add_frame(second);
  Battle b({"render"});
  EntityPtr e = make("enemy_goblin");
  b.insert(e);
  EXPECT_EQ(shown_second(b, e), atlas(second));
  EXPECT_NE(atlas(second), before);
}

TEST_F(RenderTest, StillSpritesHiddenStartsAndRunLimits) {
  Battle b({"render"});
  EntityPtr still = make("decal_three");
  EntityPtr synced = make(
      "decal_three", "{render = {sprites = {{name = 'flag', animated = false, sync_idx = 1}}}}");
  EntityPtr later = make("enemy_goblin");
  EntityPtr once = make("enemy_goblin",
                        "{render = {sprites = {{prefix = 'goblin', name = 'walk', loop = false, "
                        "hide_after_runs = 1}}}}");
  later->render->sprites[0].ts = 0.5;  // starts after the tick time
  for (const EntityPtr& e : {still, synced, later, once}) b.insert(e);
  b.drawn_ticks(1);
  const Sprite& s = still->render->sprites[0];
  EXPECT_EQ(s.runs, 0);
  EXPECT_EQ(s.frame_idx, 1);
  EXPECT_TRUE(s.sync_flag);  // its first tick
  EXPECT_TRUE(synced->render->sprites[0].sync_flag);
  EXPECT_TRUE(later->render->frames[0]->hidden);
  EXPECT_FALSE(later->render->sprites[0].hidden);
  b.drawn_ticks(1);
  EXPECT_FALSE(s.sync_flag);
  EXPECT_TRUE(synced->render->sprites[0].sync_flag);  // still on frame 1
  while (b.store->tick_ts < 0.5) b.drawn_ticks(1);
  EXPECT_FALSE(later->render->frames[0]->hidden);

  // Hidden once the animation completed a run, and it stays hidden when restarted.
  for (int k = 0; k < 20 && once->render->sprites[0].runs < 1; ++k) b.drawn_ticks(1);
  EXPECT_TRUE(once->render->sprites[0].hidden);
  EXPECT_TRUE(once->render->frames[0]->hidden);
  once->render->sprites[0].ts = b.store->tick_ts;
  b.drawn_ticks(1);
  EXPECT_EQ(once->render->sprites[0].runs, 0);
  EXPECT_TRUE(once->render->frames[0]->hidden);
  once->render->sprites[0].hidden = false;
  b.drawn_ticks(1);
  EXPECT_FALSE(once->render->frames[0]->hidden);
}

// The animation is found again after every kind of change of the sprite's name or prefix: a
// plain write, a write through the field paths, a copied sprite, a prefix dropped and given
// back, and a sprite that turns still and animated again under the same name.
TEST_F(RenderTest, TheAnimationFollowsEveryChangeOfNameOrPrefix) {
  test_log::FixtureGap gap({"animation_db.ERROR"});
  add_frame("walk");  // a still frame of the same name as the animation
  Battle b({"render"});
  EntityPtr e = make("enemy_goblin");
  b.insert(e);
  b.drawn_ticks(1);
  Sprite& s = e->render->sprites[0];
  RenderFrame& f = *e->render->frames[0];
  const zframe::AtlasFramePtr walking = f.ss;
  ASSERT_TRUE(walking);
  struct Step {
    const char* what;
    std::function<void()> change;
    zframe::AtlasFramePtr want;
  };
  Sprite dancing = s;
  dancing.name = "dance";
  const std::vector<Step> steps = {
      {"written", [&] { s.name = "dance"; }, nullptr},
      {"through its path",
       [&] { ASSERT_TRUE(refl::set(refl::cursor(e.get()), "render.sprites[1].name", "walk")); },
       walking},
      {"prefix dropped", [&] { s.prefix.reset(); }, nullptr},
      {"prefix given back", [&] { s.prefix = "goblin"; }, walking},
      {"copied", [&] { s = dancing; }, nullptr},
      {"still", [&] { s.animated = false, s.name = "walk"; }, atlas("walk")},
      {"animated again", [&] { s.animated = true; }, walking},
      {"still again", [&] { s.animated = false; }, atlas("walk")},
  };
  for (const Step& step : steps) {
    step.change();
    b.drawn_ticks(1);
    if (step.want == walking) {
      EXPECT_TRUE(f.ss && f.ss == atlas(*s.frame_name)) << step.what;
    } else {
      EXPECT_EQ(f.ss, step.want) << step.what;
    }
  }
}

// What a script writes to a sprite or its entity shows in the sprite's frame at the next tick,
// wherever the entity stands in the walk: the first, one in the middle and the last of a crowd.
TEST_F(RenderTest, AScriptsWriteShowsInTheFrameAtTheNextTick) {
  Battle b({"render"});
  std::vector<EntityPtr> crowd;
  for (int i = 0; i < 24; ++i) {
    crowd.push_back(make("enemy_goblin", "{pos = v(" + std::to_string(10 * i) + ", 200)}"));
    b.insert(crowd.back());
  }
  b.drawn_ticks(2);
  struct Case {
    const char* what;
    std::function<void(Entity&, Sprite&)> change;
    std::function<bool(const Entity&, const RenderFrame&)> shown;
  };
  const Point spot{1, 2};
  const Case cases[] = {
      {"moved", [](Entity& e, Sprite&) { e.pos->x += 7; },
       [](const Entity& e, const RenderFrame& f) { return f.pos.x == e.pos->x; }},
      {"placed", [&](Entity&, Sprite& s) { s.pos = spot; },
       [&](const Entity&, const RenderFrame& f) { return f.pos == spot; }},
      {"flipped", [](Entity&, Sprite& s) { s.flip_x = true; },
       [](const Entity&, const RenderFrame& f) { return f.flip_x; }},
      {"upside down", [](Entity&, Sprite& s) { s.flip_y = true; },
       [](const Entity&, const RenderFrame& f) { return f.flip_y; }},
      {"faded", [](Entity&, Sprite& s) { s.alpha = 100; },
       [](const Entity&, const RenderFrame& f) { return f.alpha == 100; }},
      {"restarted", [&](Entity&, Sprite& s) { s.ts = b.store->tick_ts + b.store->tick_length; },
       [&](const Entity&, const RenderFrame& f) { return f.ss == atlas("goblin_0001"); }},
      {"renamed", [](Entity&, Sprite& s) { s.prefix = "goblin", s.name = "walk_again"; },
       [](const Entity&, const RenderFrame& f) { return !f.ss; }},
      {"still", [](Entity&, Sprite& s) { s.animated = false, s.name = "flag"; },
       [&](const Entity&, const RenderFrame& f) { return f.ss == atlas("flag"); }},
      {"hidden", [](Entity&, Sprite& s) { s.hidden = true; },
       [](const Entity&, const RenderFrame& f) { return f.hidden; }},
      {"shown", [](Entity&, Sprite& s) { s.hidden = false; },
       [](const Entity&, const RenderFrame& f) { return !f.hidden; }},
  };
  test_log::ExpectErrors expected({"animation goblin_walk_again not found"});
  const size_t written[] = {0, crowd.size() / 2, crowd.size() - 1};
  for (const Case& c : cases) {
    for (size_t at : written) c.change(*crowd[at], crowd[at]->render->sprites[0]);
    b.drawn_ticks(1);
    for (size_t at : written) {
      EXPECT_TRUE(c.shown(*crowd[at], *crowd[at]->render->frames[0])) << c.what << " at " << at;
    }
  }
  // The others went on walking, untouched.
  const RenderFrame& other = *crowd[1]->render->frames[0];
  EXPECT_FALSE(other.flip_x || other.hidden);
  EXPECT_EQ(other.pos, (Point{10, 200}));
}

TEST_F(RenderTest, ColoursAreTakenAtInsertionAndMissingAnimationsEndAfterOnePass) {
  test_log::ExpectErrors expected({"animation_db.ERROR"});
  Battle b({"render"});
  EntityPtr tinted =
      make("decal_three",
           "{render = {sprites = {{name = 'flag', animated = false, color = {255, 0, 0}}}}}");
  EntityPtr lost =
      make("enemy_goblin", "{render = {sprites = {{prefix = 'goblin', name = 'dance'}}}}");
  b.insert(tinted);
  b.insert(lost);
  b.ticks(1);
  EXPECT_EQ(*tinted->render->frames[0]->color, (platform::Color{255, 0, 0, 255}));
  tinted->render->sprites[0].color = Color{0, 0, 255};
  b.ticks(1);
  EXPECT_EQ(*tinted->render->frames[0]->color, (platform::Color{255, 0, 0, 255}));
  simulation.insert_entity(tinted);
  EXPECT_EQ(*tinted->render->frames[0]->color, (platform::Color{0, 0, 255, 255}));

  // goblin_dance is not in the table: nothing to draw, and one pass completed once started.
  EXPECT_FALSE(lost->render->frames[0]->ss);
  EXPECT_EQ(lost->render->sprites[0].runs, 1);
  lost->render->sprites[0].ts = b.store->tick_ts + b.store->tick_length;
  b.ticks(1);
  EXPECT_EQ(lost->render->sprites[0].runs, 0);
  b.ticks(1);
  EXPECT_EQ(lost->render->sprites[0].runs, 1);
}

TEST_F(RenderTest, InlineAnimationRecordsAndRandomStarts) {
  Battle b({"render"});
  EntityPtr e = make("decal_three", R"({render = {sprites = {
    {animation = {prefix = "goblin", from = 3, to = 4}, loop = true},
    {name = "flag", animated = false, random_ts = 2}}}})");
  b.insert(e);
  // The sprite's clock started at 0: one frame in at the first tick.
  b.drawn_ticks(1);
  EXPECT_EQ(e->render->frames[0]->ss, atlas("goblin_0004"));
  EXPECT_EQ(e->render->sprites[0].frame_idx, 2);
  EXPECT_GE(e->render->sprites[1].ts, -2);
  EXPECT_LT(e->render->sprites[1].ts, 0);
  b.drawn_ticks(1);
  EXPECT_EQ(e->render->frames[0]->ss, atlas("goblin_0003"));
  EXPECT_EQ(e->render->sprites[0].frame_idx, 1);
}

// A battle not drawn for a while keeps every sprite's animation as one drawn after every tick
// (what the scripts read back), and the first drawing after it shows exactly what the one drawn
// all along shows: the same frames, in the same order, with the same drawing state.
TEST_F(RenderTest, ABattleNotDrawnForAWhileKeepsItsAnimationsAndShowsTheSameOnceDrawn) {
  struct Change {
    const char* what;
    int at;      // the tick of the undrawn stretch it is made before
    size_t who;  // in the crowd
    std::function<void(Battle&, const EntityPtr&, Sprite&)> change;
  };
  const Change changes[] = {
      {"moved", 1, 0, [](Battle&, const EntityPtr& e, Sprite&) { e->pos->x += 7, e->pos->y -= 3; }},
      {"placed", 2, 1, [](Battle&, const EntityPtr&, Sprite& s) { s.pos = Point{1, 2}; }},
      {"flipped", 3, 2, [](Battle&, const EntityPtr&, Sprite& s) { s.flip_x = true, s.flip_y = true; }},
      {"faded and turned", 4, 3,
       [](Battle&, const EntityPtr&, Sprite& s) { s.alpha = 100, s.r = 1, s.scale = Point{2, 3}; }},
      {"restarted", 5, 4, [](Battle& b, const EntityPtr&, Sprite& s) { s.ts = b.store->tick_ts; }},
      {"renamed to a missing animation", 6, 5,
       [](Battle&, const EntityPtr&, Sprite& s) { s.name = "walk_again"; }},
      {"made still", 7, 6, [](Battle&, const EntityPtr&, Sprite& s) { s.animated = false, s.name = "flag"; }},
      {"hidden", 8, 7, [](Battle&, const EntityPtr&, Sprite& s) { s.hidden = true; }},
      {"hidden and moved", 2, 8,
       [](Battle&, const EntityPtr& e, Sprite& s) { s.hidden = true, e->pos->x += 40; }},
      {"shown again, moved", 9, 8, [](Battle&, const EntityPtr&, Sprite& s) { s.hidden = false; }},
      {"hit", 3, 9, [](Battle&, const EntityPtr& e, Sprite&) { e->health->hp = 30; }},
      {"bar hidden", 4, 10, [](Battle&, const EntityPtr& e, Sprite&) { e->health_bar->hidden = true; }},
      {"layer and depth", 5, 11,
       [](Battle&, const EntityPtr&, Sprite& s) { s.z = Z_OBJECTS + 1, s.sort_y = 5.0; }},
      {"still renamed", 6, 12, [](Battle&, const EntityPtr&, Sprite& s) { s.name = "tower_base"; }},
      {"removed", 7, 13, [](Battle&, const EntityPtr& e, Sprite&) { simulation.queue_remove_entity(e); }},
  };
  constexpr int kStretch = 12;
  struct Run {
    std::vector<std::string> animations;  // each tick's sprite state the battle reads back
    std::vector<std::string> pictures;    // what is drawn after each drawn tick
  };
  auto run = [&](bool undrawn) {
    Run out;
    Battle b({"render"});
    std::vector<EntityPtr> crowd;
    for (int i = 0; i < 14; ++i) {
      crowd.push_back(make(i == 6 || i == 12 ? "decal_three" : "enemy_goblin",
                           "{pos = v(" + std::to_string(10 * i) + ", " +
                               std::to_string(200 - 5 * (i % 3)) + ")}"));
      // Every other one steps slowly: positions held over ticks drawn and not.
      if (i % 2 == 1) crowd.back()->render->sprites[0].fps = 3.0;
      b.insert(crowd.back());
    }
    auto index_of = [&](const RenderFrame* f) {
      for (size_t i = 0; i < crowd.size(); ++i) {
        const Entity& e = *crowd[i];
        for (size_t k = 0; k < e.render->frames.size(); ++k) {
          if (e.render->frames[k].get() == f) return fmt::sprintf("%zu.%zu", i, k);
        }
        for (size_t k = 0; e.health_bar && k < e.health_bar->frames.size(); ++k) {
          if (e.health_bar->frames[k].get() == f) return fmt::sprintf("%zu.bar%zu", i, k);
        }
      }
      return std::string("?");
    };
    auto note = [&] {
      std::string a;
      for (const EntityPtr& e : crowd) {
        for (const Sprite& s : e->render->sprites) {
          a += fmt::sprintf("%d %d %s %d %d|", s.runs, s.frame_idx, s.frame_name.value_or("-"),
                            s.sync_flag, s.hidden);
        }
      }
      out.animations.push_back(a);
    };
    // An atlas frame by its name (the bars' pixel is each battle's own).
    auto name_of = [](const zframe::AtlasFramePtr& ss) {
      for (const auto& [name, f] : zframe::image_db.db_atlas) {
        if (f == ss) return name;
      }
      return std::string("bar");
    };
    auto draw = [&] {
      std::string p;
      for (const RenderFramePtr& f : render_frames_in_order(b.store.get())) {
        if (!f->ss || f->hidden || f->removed) continue;
        const Point sc = f->scale.value_or(Point{1, 1});
        p += fmt::sprintf("%s %s %g,%g %d%d %g,%g %g,%g %g %g,%g %g %g|", index_of(f.get()), name_of(f->ss),
                          f->pos.x, f->pos.y, f->flip_x,
                          f->flip_y, f->anchor.x, f->anchor.y, f->offset.x, f->offset.y, f->r,
                          sc.x, sc.y, f->alpha, f->z);
      }
      out.pictures.push_back(p);
    };
    b.ticks(2);
    draw();
    for (int k = 0; k < kStretch; ++k) {
      for (const Change& c : changes) {
        if (c.at == k) c.change(b, crowd[c.who], crowd[c.who]->render->sprites[0]);
      }
      b.ticks(1);
      note();
      if (!undrawn) draw();
    }
    for (int k = 0; k < 3; ++k) {
      b.ticks(1);
      note();
      draw();
    }
    return out;
  };
  test_log::ExpectErrors expected({"animation goblin_walk_again not found"});
  const Run drawn = run(false);
  const Run undrawn = run(true);
  EXPECT_EQ(undrawn.animations, drawn.animations);
  ASSERT_EQ(undrawn.pictures.size(), 4u);
  ASSERT_EQ(drawn.pictures.size(), 4u + kStretch);
  EXPECT_EQ(undrawn.pictures[0], drawn.pictures[0]);
  for (size_t k = 1; k < 4; ++k) {
    EXPECT_EQ(undrawn.pictures[k], drawn.pictures[kStretch + k]) << "drawn tick " << k;
  }
  // The stretch showed something worth comparing: frames that moved, flipped and went.
  EXPECT_NE(drawn.pictures[0], drawn.pictures.back());
}

}  // namespace
