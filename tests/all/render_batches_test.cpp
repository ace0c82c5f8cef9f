/*
 * Runs the frame renderer against a fake backend and checks what it would have drawn: where
 * batches are cut, which image is bound, when shader and colour change, and how a frame's geometry
 * becomes draw parameters. The fixture installs a backend that hands out recording batches, and
 * both write into the one journal that the tests read afterwards. Renderer state is global, so
 * fixture tests run between init and destroy, and batch numbers run on from call to call until
 * new_frame starts them at one again.
 */
#include "all/render_batches.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/zcore/log.h"

namespace {

using render_utils::Texture;

// What the recorder saw, one line per call that matters.
struct Journal {
  std::vector<std::string> lines;
  int batches_made = 0;
  // Every draw: the batch number (1-based in the order made), texture name, sprite count.
  struct Draw {
    int batch;
    std::string texture;
    int sprites;
    std::vector<platform::Color> colors;
  };
  std::vector<Draw> draws;
};

class RecordingBatch : public render_utils::Batch {
 public:
  RecordingBatch(Journal& j, int n) : j_(j), n_(n) {}
  void clear() override {
    sprites_ = 0;
    colors_.clear();
  }
  void set_texture(const Texture& t) override { texture_ = t.name; }
  // Sticky, as on a real batch: the colour holds for later sprites and clear() leaves it alone, so
  // each sprite's colour is noted in add().
  void set_color(const platform::Color& c) override { color_ = c; }
  void add(const platform::Quad&, double, double, double, double, double, double, double) override {
    ++sprites_;
    colors_.push_back(color_);
  }
  // Copies the count and colours as they stand, so clearing and refilling this batch later cannot
  // change what is already in the journal.
  void draw() override { j_.draws.push_back({n_, texture_, sprites_, colors_}); }

 private:
  Journal& j_;
  int n_;
  // Shows up in a journal entry if a batch is drawn before any texture was set.
  std::string texture_ = "blank";
  int sprites_ = 0;
  platform::Color color_;
  std::vector<platform::Color> colors_;
};

class RecordingBackend : public render_utils::Backend {
 public:
  explicit RecordingBackend(Journal& j) : j_(j) {}
  std::unique_ptr<render_utils::Batch> new_batch(int capacity) override {
    EXPECT_EQ(capacity, render_utils::BATCH_SIZE);
    return std::make_unique<RecordingBatch>(j_, ++j_.batches_made);
  }
  std::optional<Texture> image(const std::string& atlas) override {
    if (atlas == "missing") return std::nullopt;
    return Texture{atlas, nullptr};
  }
  void set_shader(const platform::ShaderPtr& s, const zcore::Value& args) override {
    // A null pointer stands for the return to the default shader. Of the arguments only "k" is
    // written down, enough to tell whose were applied.
    j_.lines.push_back(s ? "shader " + args["k"].describe() : "default shader");
  }
  void set_color(const platform::Color&) override {}

 private:
  Journal& j_;
};

class RenderBatches : public ::testing::Test {
 protected:
  void SetUp() override { render_utils::init(std::make_unique<RecordingBackend>(j)); }
  // Must run while the journal still exists, because the backend and its batches hold references
  // to it.
  void TearDown() override { render_utils::destroy(); }

  // The default z of 100 lies below the limit of 1000 that most tests pass, so such frames are all
  // consumed.
  RenderFramePtr frame(const std::string& atlas, double z = 100) {
    auto ss = std::make_shared<zframe::AtlasFrame>();
    ss->atlas = atlas;
    ss->size = {20, 10};
    ss->quad = {0, 0, 20, 10, 256, 256};
    auto f = std::make_shared<RenderFrame>();
    f->ss = ss;
    f->z = z;
    return f;
  }
  std::vector<RenderFramePtr> frames(const std::vector<std::string>& atlases) {
    std::vector<RenderFramePtr> out;
    for (const auto& a : atlases) out.push_back(frame(a));
    return out;
  }
  // "texture:sprites" per draw.
  std::vector<std::string> draws() const {
    std::vector<std::string> out;
    for (const auto& d : j.draws) out.push_back(d.texture + ":" + std::to_string(d.sprites));
    return out;
  }

  Journal j;
};

TEST_F(RenderBatches, RunsOfOneAtlasSplitAtFiftyAndAtEveryAtlasChange) {
  struct Case {
    std::vector<std::string> atlases;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {std::vector<std::string>(50, "a"), {"a:50"}},
      {std::vector<std::string>(51, "a"), {"a:50", "a:1"}},
      {std::vector<std::string>(101, "a"), {"a:50", "a:50", "a:1"}},
      {{"a", "b", "a"}, {"a:1", "b:1", "a:1"}},
      // No atlas of its own (a health bar): drawn with the image already bound, same batch.
      {{"a", ""}, {"a:2"}},
  };
  for (const Case& c : cases) {
    // Cases share one renderer: without this and new_frame, the draws of earlier cases would be
    // compared too.
    j.draws.clear();
    render_utils::new_frame();
    auto list = frames(c.atlases);
    EXPECT_EQ(render_utils::draw_frames_range(list, 1, 1000), int(list.size()));
    EXPECT_EQ(draws(), c.expected) << c.atlases.size();
  }
}

TEST_F(RenderBatches, FrameWithoutAtlasFirstInADrawUsesTheImageOfTheLastDraw) {
  auto first = frames({"b"});
  render_utils::draw_frames_range(first, 1, 1000);
  // Starting a new frame does not forget the bound image: "b" is still there for the bar, whose
  // own atlas name is empty.
  render_utils::new_frame();
  j.draws.clear();
  auto bar = frames({""});
  render_utils::draw_frames_range(bar, 1, 1000);
  EXPECT_EQ(draws(), std::vector<std::string>{"b:1"});
}

TEST_F(RenderBatches, HiddenAndUnfoundFramesNeitherDrawNorBreakTheBatch) {
  auto list = frames({"a", "b", "a"});
  list[1]->hidden = true;
  list.insert(list.begin() + 1, std::make_shared<RenderFrame>());  // no atlas frame record
  list[1]->z = 100;
  // Skipped frames count as consumed, hence 4, and the hidden "b" does not part the two "a"
  // frames, which end up in one draw.
  EXPECT_EQ(render_utils::draw_frames_range(list, 1, 1000), 4);
  EXPECT_EQ(draws(), std::vector<std::string>{"a:2"});
}

TEST_F(RenderBatches, AShaderRunSharesOneBatchWithTheFirstFramesArguments) {
  auto list = frames({"a", "a", "a"});
  // Any non-null pointer is a shader object to the renderer; it never dereferences it.
  platform::ShaderPtr shader(reinterpret_cast<platform::Shader*>(0x1), [](platform::Shader*) {});
  list[0]->shader = shader;
  list[0]->shader_args = zcore::Value::table();
  list[0]->shader_args.set("k", 1);
  // The same pointer as the first frame, which is what keeps the two in one batch. Differing
  // arguments do not cut it, so k = 2 never reaches the backend.
  list[1]->shader = shader;
  list[1]->shader_args = zcore::Value::table();
  list[1]->shader_args.set("k", 2);
  render_utils::draw_frames_range(list, 1, 1000);
  EXPECT_EQ(draws(), (std::vector<std::string>{"a:2", "a:1"}));
  EXPECT_EQ(j.lines, (std::vector<std::string>{"shader 1", "default shader", "default shader"}));
}

TEST_F(RenderBatches, RangesStopAtTheLayerAndContinueFromTheLastFrameConsumed) {
  std::vector<RenderFramePtr> list = {frame("a", 10), frame("a", 2500), frame("b", 3950),
                                      frame("b", 3999)};
  render_utils::new_frame();
  int last = render_utils::draw_frames_range(list, 1, 1999);
  EXPECT_EQ(last, 1);
  last = render_utils::draw_frames_range(list, last + 1, 3899);
  EXPECT_EQ(last, 2);
  // The limit is exclusive: the fourth frame, at z 3999, is left over and the pass ends at 3.
  last = render_utils::draw_frames_range(list, last + 1, 3999);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(draws(), (std::vector<std::string>{"a:1", "a:1", "b:1"}));
  // Each pass fills its own batch.
  EXPECT_EQ(j.draws[0].batch, 1);
  EXPECT_EQ(j.draws[1].batch, 2);
  EXPECT_EQ(j.draws[2].batch, 3);
  // Nothing below the limit: no batch used, start - 1 returned; same for an empty list.
  EXPECT_EQ(render_utils::draw_frames_range(list, 4, 3999), 3);
  // Three passes used batches 1 to 3, and the empty one did not move the index on.
  EXPECT_EQ(render_utils::batch_index(), 4);
  EXPECT_EQ(render_utils::draw_frames_range({}, 1, 3999), 0);
}

TEST_F(RenderBatches, PoolGrowsByTenWhenTheThirtiethBatchIsDrawnAndWarnsPastAThousand) {
  EXPECT_EQ(render_utils::pool_size(), 30);
  std::vector<std::string> atlases;
  // Alternating atlases give every frame a batch of its own, so 30 frames use up the whole initial
  // pool.
  for (int i = 0; i < 30; ++i) atlases.push_back(i % 2 ? "a" : "b");
  auto list = frames(atlases);
  render_utils::new_frame();
  render_utils::draw_frames_range(list, 1, 1000);
  // Growth comes with the 30th draw itself, not with a 31st request, so index 31 already has a
  // batch behind it.
  EXPECT_EQ(render_utils::pool_size(), 40);
  EXPECT_EQ(render_utils::batch_index(), 31);
  render_utils::new_frame();
  EXPECT_EQ(render_utils::batch_index(), 1);
  j.draws.clear();
  render_utils::draw_frames_range(list, 1, 1000);
  EXPECT_EQ(j.draws.front().batch, 1);
  // The grown pool is kept and reused from batch 1, so the same load does not enlarge it again.
  EXPECT_EQ(render_utils::pool_size(), 40);

  std::vector<std::string> logged;
  zcore::Logger& log = render_utils::log();
  auto old = log.print_fn;
  log.print_fn = [&](const std::string& l) { logged.push_back(l); };
  render_utils::add_batches(970);  // 1010 batches
  render_utils::add_batches(10);
  render_utils::add_batches(10);
  // The logger outlives this test while the lambda refers to a local vector, so the old function
  // has to be put back.
  log.print_fn = old;
  EXPECT_EQ(render_utils::pool_size(), 1030);
  EXPECT_TRUE(render_utils::too_many_batches());
  // The pool stood above a thousand after each of the three calls (1010, 1020, 1030), yet the
  // warning came once.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("1000 sprite batches per frame exceeded! Way too many batches!"),
            std::string::npos);
}

TEST_F(RenderBatches, ColourIsSetOnlyWhenItChangesAndAlphaComesFromTheFrame) {
  auto list = frames({"a", "a", "a"});
  // The alpha of 0 here is ignored: the sprite gets 128 from the frame's own alpha field.
  list[1]->color = platform::Color{10, 20, 30, 0};
  list[1]->alpha = 128;
  render_utils::draw_frames_range(list, 1, 1000);
  // A colour change does not cut the batch. The third sprite must be white again, so the renderer
  // has to set the colour back after the second.
  ASSERT_EQ(j.draws.size(), 1u);
  const auto& c = j.draws[0].colors;
  EXPECT_EQ(c[0], (platform::Color{255, 255, 255, 255}));
  EXPECT_EQ(c[1], (platform::Color{10, 20, 30, 128}));
  EXPECT_EQ(c[2], (platform::Color{255, 255, 255, 255}));
}

TEST(RenderBatchParams, YTurnsOverAndAFlippedFrameMirrorsAroundItsAnchor) {
  zframe::AtlasFrame ss;
  ss.size = {40, 20};
  ss.trim = {4, 2, 0, 0};
  // The quad is the untrimmed 40 by 20 less the trim of 4 and 2.
  ss.quad = {0, 0, 36, 18, 64, 64};
  ss.ref_scale = 0.5;
  RenderFrame f;
  f.ss = std::make_shared<zframe::AtlasFrame>(ss);
  f.pos = {100, 200};
  f.offset = {5, -10};
  f.anchor = {0.5, 0.5};
  f.r = 0.25;
  render_utils::DrawParams p = render_utils::frame_draw_params(f);
  EXPECT_DOUBLE_EQ(p.x, 105);
  EXPECT_DOUBLE_EQ(p.y, REF_H - 190);
  // Turning the y axis over also reverses the sense of rotation, hence the sign.
  EXPECT_DOUBLE_EQ(p.r, -0.25);
  EXPECT_DOUBLE_EQ(p.sx, 0.5);
  EXPECT_DOUBLE_EQ(p.sy, 0.5);
  // The anchor of the untrimmed frame in the trimmed quad's pixels.
  EXPECT_DOUBLE_EQ(p.ox, 16);
  // Half of 40 less the trim of 4 gives 16 across, and half of 20 less 2 gives 8 here.
  EXPECT_DOUBLE_EQ(p.oy, 8);
  f.flip_x = true;
  f.scale = zcore::Point{2, 3};
  p = render_utils::frame_draw_params(f);
  // Frame scale times reference scale, 2 * 0.5, negated by the flip; vertically 3 * 0.5 keeps its
  // sign.
  EXPECT_DOUBLE_EQ(p.sx, -1);
  EXPECT_DOUBLE_EQ(p.sy, 1.5);
  // Same origin: the mirror runs through the anchor point, which stays at (x, y).
  EXPECT_DOUBLE_EQ(p.ox, 16);
  EXPECT_DOUBLE_EQ(p.x, 105);
}

}  // namespace
