/*
 * Exercises the image database from two sides: catalogues that turn frame names into shared
 * records, and pages that worker threads decode and the calling thread turns into images. The
 * tests follow one path: a group is queued, queue_load_done is called until it answers true, s()
 * finds a frame, and the frame's atlas key given to i() yields its page. Tests without a window
 * switch graphics off and look at bookkeeping such as use counts, aliases and worker lists. Those
 * with a GL window finish the runs and check held, deferred and missing pages, and the last two
 * compare the ETC1 decoder with the driver and with a hand-worked block.
 */
#include "lib/zframe/image_db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "lib/zcore/log.h"
#include "lib/zframe/etc1.h"
#include "lib/zframe/image_pages.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "tests/support/expected_errors.h"
#include "tests/support/gl_window.h"
#include "tests/support/log_lines.h"

namespace {

namespace fs = std::filesystem;
using zframe::ImageDb;

// These catalogues are read from the build tree, so the tests that use them need the assets to be
// there before they run.
const std::string kImages = std::string(VH_BINARY_DIR) + "/assets/vh2-phone/images/iphonehd";
// 768 / 960 is 0.8, and 0.8 / 0.95 is 0.842105 to six decimals, which is the suffix the group keys
// below carry.
constexpr double kBattle = 768.0 / 960.0 / 0.95;

using test_support::last_error_has;

// Catalogues and pages made by the tests themselves.
class Fixture {
 public:
  // The process id keeps test programs that run at the same time out of each other's files. Two
  // fixtures alive together in one process would share the directory, and the first to go would
  // empty it for both.
  Fixture() {
    dir = fs::temp_directory_path() / ("vh_image_db_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  // The database is a member of the test class and outlives a fixture local to the test body, so a
  // page has to be read before this runs.
  ~Fixture() { fs::remove_all(dir); }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk when the
  // call returns.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name) << text;
  }
  // A catalogue of `pages` pages of 8 x 8 with one frame each, named prefix_1.. ; the pages from
  // `deferred_from` on marked deferred.
  void pages_group(const std::string& name, int pages, const std::string& frame_prefix,
                   int deferred_from = 0) const {
    // The text is a table in the catalogue format, one row to a page, closed after the loop.
    std::string t = "return {\n";
    for (int p = 1; p <= pages; ++p) {
      std::string file = name + "-" + std::to_string(p) + ".png";
      platform::ImageData img(8, 8);
      // Red is ten times the page number, 10 for page 1 and 200 for page 20, so the pages differ
      // and stay within 255 up to page 25.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          img.set_pixel(x, y, platform::Color{double(p * 10), 100, 200, 255});
      img.write_png((dir / file).string());
      // The frame covers its whole page with no trim. With pages 3 and deferred_from 2, rows 2 and
      // 3 get the defer mark; the default 0 marks none.
      t += "[\"" + frame_prefix + std::to_string(p) +
           "\"] = {size={8,8}, trim={0,0,0,0}, a_name=\"" + file +
           "\", a_size={8,8}, f_quad={0,0,8,8}, alias={}" +
           (deferred_from && p >= deferred_from ? ", defer=true" : "") + "},\n";
    }
    write(name + ".tbl", t + "}\n");
  }
  std::string path() const { return dir.string(); }
  fs::path dir;
};

// --- without a window ------------------------------------------------------------------------

class ImageDbTest : public ::testing::Test {
 protected:
  // Without a window there is nothing to make images with; the override lets catalogues and
  // workers run while no page becomes an image.
  void SetUp() override { db.graphics_active_override = false; }
  ImageDb db;
};

// Numbers here come from the built assets: frame counts, quads and page names change when the
// pictures or their packing do.
TEST_F(ImageDbTest, GeneratedCataloguesHoldTheirFrames) {
  ASSERT_TRUE(db.preload_atlas(0.5, kImages, "comic_2"));
  EXPECT_EQ(db.db_atlas.size(), 4u);  // three panels and the caption box
  for (const char* n : {"2_1", "2_2", "2_3"}) {
    ASSERT_TRUE(db.s(std::string(n))) << n;
    EXPECT_EQ(db.s(std::string(n))->atlas, "comic_2-1");
    EXPECT_EQ(db.s(std::string(n))->group, "comic_2-0.500000");
  }
  ImageDb editor;
  auto pages = editor.preload_atlas(kBattle, kImages, "go_editor");
  ASSERT_TRUE(pages);
  // The returned list names the page files that are to be read now, with their endings, while a
  // frame's atlas field holds the key without one.
  EXPECT_EQ(*pages, std::vector<std::string>{"go_editor-1.png"});
  EXPECT_EQ(editor.db_atlas.size(), 5u);
  for (const auto& [n, f] : editor.db_atlas) EXPECT_EQ(f->atlas, "go_editor-1");
  auto flag = editor.s(std::string("waveFlag_0004"));
  EXPECT_EQ(flag->trim, (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(flag->f_quad[2], 21);
  EXPECT_EQ(flag->f_quad[3], 18);
  EXPECT_EQ(flag->group, "go_editor-0.842105");

  ASSERT_TRUE(db.preload_atlas(0.5, kImages, "achievements"));
  auto icon = db.s(std::string("achievement_icon_0124"));
  ASSERT_TRUE(icon);
  // Both names give the same record, not two equal ones, because the comparison is between
  // pointers.
  EXPECT_EQ(icon, db.s(std::string("achievement_icon_0001")));
  // A quad is x, y, width and height, so the icon starts 6 pixels in from the left and top edges
  // of its page.
  EXPECT_EQ(icon->f_quad, (std::array<int, 4>{6, 6, 100, 100}));
  EXPECT_EQ(icon->atlas, "achievements-2");
  EXPECT_TRUE(icon->defer) << "the icons' pages are read when first shown";
  EXPECT_FALSE(db.s(std::string("achievementsTileMid"))->defer);

  // A slide alone on a deferred page, at the pad from its edges: the page's white bar pixel
  // at (0, 0) lies outside the picture. The titles every notification shows are not deferred.
  ASSERT_TRUE(db.preload_atlas(0.5, kImages, "gui_notifications_bg"));
  auto slide = db.s(std::string("tutorial_slide1"));
  ASSERT_TRUE(slide);
  EXPECT_TRUE(slide->defer);
  EXPECT_EQ(slide->f_quad, (std::array<int, 4>{6, 6, 720, 420}));
  // The page is the slide with its pad on both sides: 6 + 720 + 6 = 732 wide and 6 + 420 + 6 = 432
  // high.
  EXPECT_EQ(slide->a_size, (std::array<int, 2>{732, 432}));
  for (const auto& [n, f] : db.db_atlas) {
    if (f->atlas == slide->atlas) {
      EXPECT_EQ(n, "tutorial_slide1") << "one slide a page";
    }
  }
  EXPECT_FALSE(db.s(std::string("notifications_tit_newenemy"))->defer);

  ASSERT_TRUE(db.preload_atlas(kBattle, kImages, "go_hero_crab"));
  auto crab = db.s(std::string("hero_crabman_0017"));
  ASSERT_TRUE(crab);
  EXPECT_EQ(crab->alias.size(), 20u);
  // An alias must lead to the record that lists it, so the 20 aliases and the frame's own name are
  // 21 ways to one frame.
  for (const auto& a : crab->alias) EXPECT_EQ(db.s(a), crab) << a;
  EXPECT_EQ(db.s(std::string("hero_crabman_0245")), crab);

  ASSERT_TRUE(db.preload_atlas(kBattle, kImages, "go_barrack_pirates"));
  auto pirate = db.s(std::string("fatPirate_0001"));
  EXPECT_EQ(pirate->f_quad, (std::array<int, 4>{94, 394, 53, 61}));
  // Drawn with anchor (0.5, 0): the quad's origin lies (0.5 * 188 - 67, 128 - 45) from it.
  EXPECT_EQ(0.5 * pirate->size[0] - pirate->trim[0], 27);
  // Anchor y 0 is the bottom edge, hence the factor 1 - 0: from the top it is the full height 128,
  // less the 45 trimmed there.
  EXPECT_EQ((1 - 0.0) * pirate->size[1] - pirate->trim[1], 83);
}

TEST_F(ImageDbTest, AliasesShareTheRecordAndPageKeys) {
  EXPECT_EQ(zframe::page_key("go_enemies_saltmere-1.png"), "go_enemies_saltmere-1");
  EXPECT_EQ(zframe::page_key("achievements-1.pkm"), "achievements-1");
  // The .png ending is tried first and .pkm second. Here .png is not at the end yet, so .pkm alone
  // goes; in the next case .png goes and uncovers .pkm, which goes too.
  EXPECT_EQ(zframe::page_key("a.png.pkm"), "a.png");  // each ending once, in order
  EXPECT_EQ(zframe::page_key("a.pkm.png"), "a");
  // Without the dot it is part of the name and stays.
  EXPECT_EQ(zframe::page_key("apng"), "apng");
  ASSERT_TRUE(db.preload_atlas(0.5, kImages, "achievements"));
  // Writing through one name and reading through the other shows that a change to a record reaches
  // every alias of it.
  db.s(std::string("achievement_icon_0001"))->size[0] = 99;
  EXPECT_EQ(db.s(std::string("achievement_icon_0124"))->size[0], 99);
}

TEST_F(ImageDbTest, CountsPerGroupKey) {
  test_log::ExpectErrors expected({"image_db.ERROR"});
  // Queuing twice makes two uses but one read: the count goes to 2 while the run starts a single
  // worker for the single page.
  db.queue_load_atlas(kBattle, kImages, "go_editor");
  db.queue_load_atlas(kBattle, kImages, "go_editor");
  db.queue_load_done();  // graphics inactive: registers, makes nothing
  EXPECT_EQ(db.atlas_uses["go_editor-0.842105"], 2);
  EXPECT_EQ(db.runs_started_workers, std::vector<int>{1}) << "its one page once";
  // The first unload takes the count from 2 to 1 and the frames stay; the second reaches 0 and
  // removes the frames together with the count's own entry.
  db.unload_atlas("go_editor", kBattle);
  EXPECT_TRUE(db.s(std::string("waveFlag_0001"), true));
  db.unload_atlas("go_editor", kBattle);
  EXPECT_FALSE(db.s(std::string("waveFlag_0001"), true));
  // count() is used here because the index operator would add the entry whose absence is being
  // checked.
  EXPECT_FALSE(db.atlas_uses.count("go_editor-0.842105"));

  // Unloading a group that was not loaded must leave no entry behind, neither zero nor negative.
  db.unload_atlas("temp_game_texts", kBattle);
  EXPECT_FALSE(db.atlas_uses.count("temp_game_texts-0.842105"));

  EXPECT_FALSE(db.preload_atlas(0.5, kImages, "no_such_atlas"));
  EXPECT_TRUE(last_error_has("atlas file " + kImages + "/no_such_atlas.tbl not found for"));
  // The use is counted although the catalogue was not found, so a failed load still has a count
  // for a later unload to take down.
  EXPECT_EQ(db.atlas_uses["no_such_atlas-0.500000"], 1);
}

TEST_F(ImageDbTest, NameInTwoGroupsFallsBackWhenTheLaterGoes) {
  test_log::ExpectErrors expected({"image_db.ERROR"});
  Fixture fx;
  fx.write("first.tbl", R"(return {
    ["shared"] = {size={8,8}, trim={0,0,0,0}, a_name="first-1.png", a_size={8,8}, f_quad={0,0,8,8}, alias={}},
  })");
  // The second row has no trim, a_size, f_quad or alias. It is dropped by itself, and the good row
  // beside it still loads.
  fx.write("second.tbl", R"(return {
    ["shared"] = {size={8,8}, trim={0,0,0,0}, a_name="second-1.png", a_size={8,8}, f_quad={0,0,8,8}, alias={}},
    ["bad"] = {size={8,8}, a_name="second-1.png"},
  })");
  ASSERT_TRUE(db.preload_atlas(1, fx.path(), "first"));
  ASSERT_TRUE(db.preload_atlas(1, fx.path(), "second"));
  EXPECT_EQ(db.s(std::string("shared"))->atlas, "second-1") << "the later group answers";
  EXPECT_FALSE(db.s(std::string("bad"), true)) << "a malformed row is skipped";
  // Both groups stay registered under the shared name, so removing the later one uncovers the
  // earlier record instead of losing the name.
  db.unload_atlas("second", 1);
  ASSERT_TRUE(db.s(std::string("shared")));
  EXPECT_EQ(db.s(std::string("shared"))->atlas, "first-1");
  db.unload_atlas("first", 1);
  EXPECT_FALSE(db.s(std::string("shared"), true));
}

TEST_F(ImageDbTest, MissingNamesAreReportedOnce) {
  test_log::ExpectErrors expected({"image_db.ERROR"}, false);
  EXPECT_FALSE(db.i(std::string("nope")));
  EXPECT_TRUE(last_error_has("Image nope not found in the images db\nAtlas frames count: 0"));
  // The front log entry is kept for comparison: if it is still the same after the next three
  // requests, none of them logged anything.
  auto before = zcore::log::last_log_msgs().front();
  EXPECT_FALSE(db.i(std::string("nope")));
  // A quiet request also counts as the one report for that name, so the plain request after it
  // stays silent as well.
  EXPECT_FALSE(db.i(std::string("quiet"), true));
  EXPECT_FALSE(db.i(std::string("quiet")));
  EXPECT_EQ(zcore::log::last_log_msgs().front(), before);
  // A request with no name at all is reported too, with nil in place of the name.
  EXPECT_FALSE(db.i(std::nullopt));
  EXPECT_TRUE(last_error_has("Image nil not found"));
  EXPECT_FALSE(db.s(std::string("ghost")));
  EXPECT_TRUE(last_error_has("Sprite ghost was not found in the atlas db."));
}

TEST_F(ImageDbTest, DeferredPagesAreNotReadWithTheGroup) {
  auto pages = db.preload_atlas(0.5, kImages, "encyclopedia");
  ASSERT_TRUE(pages);
  // An empty list is not a failure: the catalogue was found, but it has no page to read now. A
  // missing catalogue gives no list at all.
  EXPECT_TRUE(pages->empty());
  for (int p = 3; p <= 16; ++p) {
    auto& e = db.db_images["encyclopedia-" + std::to_string(p)];
    EXPECT_TRUE(e.deferred);
    EXPECT_FALSE(e.image);
  }
  EXPECT_EQ(db.s(std::string("encyclopedia_creep_0201"))->atlas, "encyclopedia-3");
  // The statistics leave out a page whose image has not been read.
  EXPECT_EQ(db.get_short_stats().find("encyclopedia-3"), std::string::npos);
}

TEST_F(ImageDbTest, CataloguesResolveFramesWithoutReadingPages) {
  ASSERT_TRUE(db.preload_atlas(1, kImages, "go_enemies_common")) << "a group loaded the usual way";
  // Loading the catalogue twice must add a use each time, as the count of 2 further down checks,
  // without reading it into a worker run.
  db.load_catalogue(1, kImages, "go_enemies_desert");
  db.load_catalogue(1, kImages, "go_enemies_desert");
  zframe::AtlasFramePtr f = db.s(std::string("desertThug_0067"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->size, (std::array<int, 2>{64, 64}));
  // Which page the packer chose depends on the pictures; the frame names one of its atlas's.
  EXPECT_EQ(f->atlas.rfind("go_enemies_desert-", 0), 0u) << f->atlas;
  const ImageDb::ImageEntry& page = db.db_images[f->atlas];
  EXPECT_TRUE(page.deferred) << "left for the first draw";
  EXPECT_FALSE(page.image);
  // No worker was started and no run recorded: the frames come from the catalogue alone.
  EXPECT_TRUE(db.threads.empty());
  EXPECT_TRUE(db.runs_started_workers.empty());

  EXPECT_EQ(db.atlas_uses["go_enemies_desert-1.000000"], 2) << "counted like a loaded group";
  // Without a scale argument the unload goes to scale 1, the group whose key ends in 1.000000.
  db.unload_atlas("go_enemies_desert");
  EXPECT_TRUE(db.s(std::string("desertThug_0067"), true));
  db.unload_atlas("go_enemies_desert");
  EXPECT_FALSE(db.s(std::string("desertThug_0067"), true));
  EXPECT_FALSE(db.db_images.count("go_enemies_desert-1"));
}

// --- with a window ---------------------------------------------------------------------------

class ImageDbGlTest : public test_support::WithGlWindow<::testing::Test, 64, 64> {
 protected:
  // Drives a run to its end. The sleep leaves the workers time to decode, and the bounded loop
  // turns a stuck run into a failed test instead of a hang.
  static bool pump(ImageDb& db) {
    // One call per frame, as the director does.
    for (int k = 0; k < 60000; ++k) {  // up to a minute on a loaded machine
      if (db.queue_load_done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // The image database's own lines at WARNING level and above while `fn` runs.
  static std::vector<std::string> warnings_while(const std::function<void()>& fn) {
    zcore::Logger* l = zcore::log::find("image_db");
    EXPECT_TRUE(l);
    // The expectation above records the failure but does not stop the function, so the null logger
    // has to be turned away here.
    if (!l) return {};
    const int level = l->level;
    std::vector<std::string> lines;
    l->level = zcore::log::WARNING_LEVEL;
    // The function writes into a local vector by reference, so it must be taken off the logger
    // before this helper returns; a later log line would otherwise write to a dead object.
    l->print_fn = [&lines](const std::string& line) { lines.push_back(line); };
    fn();
    l->print_fn = nullptr;
    l->level = level;
    return lines;
  }
  ImageDb db;
};

TEST_F(ImageDbGlTest, WorkersRoundRobinAndAtMostEight) {
  Fixture fx;
  fx.pages_group("three", 3, "t");
  fx.pages_group("twenty", 20, "w");
  db.queue_load_atlas(1, fx.path(), "three");
  ASSERT_TRUE(pump(db));
  EXPECT_EQ(db.runs_started_workers, std::vector<int>{3});
  db.queue_load_atlas(1, fx.path(), "twenty");
  EXPECT_FALSE(db.queue_load_done()) << "a run with pages takes more than one call";
  ASSERT_EQ(db.threads.size(), 8u);
  // Copied now because the worker list is gone once the run has finished.
  std::vector<std::string> first = db.threads[0]->files;
  // Twenty pages dealt in turn to eight workers give two each with four over, so the first four
  // workers hold three.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(db.threads[k]->files.size(), k < 4 ? 3u : 2u) << k;
  ASSERT_TRUE(pump(db));
  EXPECT_EQ(db.runs_started_workers.back(), 8);
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first.size(), 3u);
  for (int p = 1; p <= 20; ++p) {
    auto img = db.i("twenty-" + std::to_string(p));
    ASSERT_TRUE(img) << p;
    EXPECT_EQ(img->width, 8);
    EXPECT_TRUE(img->image->is_canvas()) << "png pages are copied into canvases";
  }
  // Already loaded: no worker, done on the first call.
  db.queue_load_atlas(1, fx.path(), "twenty");
  EXPECT_TRUE(db.queue_load_done());
  EXPECT_EQ(db.atlas_uses["twenty-1.000000"], 2);
}

TEST_F(ImageDbGlTest, GroupQueuedDuringARunGetsItsPages) {
  Fixture fx;
  fx.pages_group("early", 9, "e");
  fx.pages_group("late", 2, "l");
  // Nine pages make more than one worker's work, so the run is still going when the second group
  // is queued. The finish must not be reported before both groups have their pages.
  db.queue_load_atlas(1, fx.path(), "early");
  EXPECT_FALSE(db.queue_load_done());
  db.queue_load_atlas(1, fx.path(), "late");
  ASSERT_TRUE(pump(db));
  EXPECT_TRUE(db.i(std::string("late-1")));
  EXPECT_TRUE(db.i(std::string("late-2")));
  EXPECT_TRUE(db.i(std::string("early-9")));
}

TEST_F(ImageDbGlTest, InactiveGraphicsWaitAndMissingPagesAreLogged) {
  test_log::ExpectErrors expected({"image_db.ERROR"});
  Fixture fx;
  fx.pages_group("bg", 2, "b");
  // Removed after the catalogue was written, so the frame is known while its page cannot be read.
  fs::remove(fx.dir / "bg-2.png");
  db.graphics_active_override = false;
  db.queue_load_atlas(1, fx.path(), "bg");
  // While graphics are inactive the run must not report itself finished, however often it is
  // asked, and no image entry appears.
  for (int k = 0; k < 50; ++k) EXPECT_FALSE(db.queue_load_done());
  EXPECT_FALSE(db.db_images.count("bg-1"));
  db.graphics_active_override = true;
  ASSERT_TRUE(pump(db));
  EXPECT_TRUE(db.i(std::string("bg-1")));
  EXPECT_TRUE(db.s(std::string("b2"))) << "the frame resolves without its page";
  EXPECT_FALSE(db.i(std::string("bg-2"), true));
}

// A headless run's frames come on a fixed step: the frame that asks for a load waits for its
// pages, so the load lasts one frame however slow the machine (a missing page still logged).
TEST_F(ImageDbGlTest, OnAFixedFrameStepTheFrameThatAsksTakesEveryPage) {
  test_log::ExpectErrors expected({"image_db.ERROR"});
  Fixture fx;
  fx.pages_group("twenty", 20, "w");
  fs::remove(fx.dir / "twenty-7.png");
  platform::clock::set_fixed_step(1.0 / 30);
  db.queue_load_atlas(1, fx.path(), "twenty");
  const bool done = db.queue_load_done();
  // Put back before the assertion, which leaves the test on failure and would otherwise keep the
  // fixed step for the tests that follow.
  platform::clock::set_fixed_step(std::nullopt);
  ASSERT_TRUE(done) << "the whole run in the one call";
  EXPECT_TRUE(db.threads.empty());
  // Every page but the removed seventh must be there, so one bad page neither ends the run nor
  // costs its worker the pages after it.
  for (int p = 1; p <= 20; ++p) EXPECT_EQ(bool(db.i("twenty-" + std::to_string(p), true)), p != 7) << p;
}

TEST_F(ImageDbTest, AWorkerHoldsOneDecodedPageAtATime) {
  Fixture fx;
  fx.pages_group("many", 20, "m");
  db.queue_load_atlas(1, fx.path(), "many");
  db.queue_load_done();  // graphics inactive: the workers decode, nothing takes their pages
  ASSERT_EQ(db.threads.size(), 8u);
  // With a single file a worker could not get ahead of itself, so the check needs at least two for
  // each.
  for (int k = 0; k < 8; ++k) ASSERT_GE(db.threads[k]->files.size(), 2u) << k;
  // Given time, each worker has decoded its first page and waits for it to be taken.
  for (int wait = 0; wait < 3000; ++wait) {  // up to 30 s on a loaded machine
    bool all = true;
    for (const auto& w : db.threads) all = all && w->out->get_count() >= 1;
    if (all) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // An extra pause once every worker has a page ready: one that did not wait would have time to
  // put out its second, and the count below would be 2.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int k = 0; k < 8; ++k) EXPECT_EQ(db.threads[k]->out->get_count(), 1u) << k;
  // A run left waiting ends with the database.
  db.reset();
  EXPECT_TRUE(db.threads.empty());
}

TEST_F(ImageDbGlTest, CanvasesCompressedPagesAndLoadAtOnce) {
  db.queue_load_atlas(0.5, kImages, "comic_2");
  db.queue_load_atlas(kBattle, kImages, "go_editor");
  ASSERT_TRUE(pump(db));
  auto comic = db.i(std::string("comic_2-1"));
  ASSERT_TRUE(comic);
  // A compressed page stays an image, while the png page of the editor group is copied into a
  // canvas on the queued path.
  EXPECT_FALSE(comic->image->is_canvas());
  EXPECT_EQ(comic->width, 1024);
  auto editor = db.i(std::string("go_editor-1"));
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->image->is_canvas());

  ImageDb direct;
  direct.load_atlas(kBattle, kImages, "go_editor");
  // The direct load makes a plain image from the same png page, without the canvas copy.
  EXPECT_FALSE(direct.i(std::string("go_editor-1"))->image->is_canvas());

  // Deferred: read at the first request, kept afterwards.
  ASSERT_TRUE(direct.preload_atlas(0.5, kImages, "encyclopedia"));
  auto p = direct.i(std::string("encyclopedia-3"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 192);
  EXPECT_EQ(p->height, 180);
  // The second request must return the very image the first one made, not read the page again.
  EXPECT_EQ(direct.i(std::string("encyclopedia-3"))->image, p->image);
  EXPECT_NE(direct.get_short_stats().find("encyclopedia-3"), std::string::npos);
}

TEST_F(ImageDbGlTest, ACataloguesPageIsReadWhenFirstDrawn) {
  Fixture fx;
  fx.pages_group("cat", 2, "cat_frame_");
  db.load_catalogue(1, fx.path(), "cat");
  EXPECT_FALSE(db.db_images["cat-2"].image);
  // The usual way to a page: the frame name gives the record, and the record's atlas key gives the
  // image.
  std::optional<zframe::ImageRef> page = db.i(db.s(std::string("cat_frame_2"))->atlas);
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->image);
  EXPECT_EQ(page->width, 8);
  EXPECT_FALSE(db.db_images["cat-1"].image) << "the other page still waits";
}

// A group queued for its catalogue: frames at once, pages held until load_pages names the
// wanted ones (read on the workers before it returns); a held page drawn anyway is read then
// with one warning; a later plain load of the group reads what is still held.
TEST_F(ImageDbGlTest, HeldPagesAreReadWhenWantedOrFirstDrawn) {
  Fixture fx;
  fx.pages_group("units", 4, "u");
  db.queue_load_catalogue(1, fx.path(), "units");
  ASSERT_TRUE(pump(db));
  ASSERT_TRUE(db.s(std::string("u3"))) << "frames resolve at once";
  for (int p = 1; p <= 4; ++p) {
    const std::string key = "units-" + std::to_string(p);
    EXPECT_FALSE(db.db_images[key].image) << key;
    EXPECT_TRUE(db.db_images[key].held) << key;
  }
  EXPECT_EQ(db.load_pages("nosuch", 1, [](const std::string&) { return true; }), 0);
  EXPECT_EQ(db.load_pages("units", 2, [](const std::string&) { return true; }), 0)
      << "another scale is another group";
  // The function is asked about frame names, not pages, and the result is the number of pages
  // read: u1 lies on units-1, so one.
  EXPECT_EQ(db.load_pages("units", 1, [](const std::string& f) { return f == "u1"; }), 1);
  EXPECT_TRUE(db.db_images["units-1"].image) << "wanted: read before the call returned";
  EXPECT_FALSE(db.db_images["units-2"].image);
  EXPECT_EQ(db.load_pages("units", 1, [](const std::string& f) { return f == "u1"; }), 0)
      << "read once";

  // Declared outside the function that fills them, so that the checks can follow once the logger
  // has been restored.
  std::optional<zframe::ImageRef> page, again;
  const std::vector<std::string> lines = warnings_while([&] {
    page = db.i(db.s(std::string("u2"))->atlas);
    again = db.i(std::string("units-2"));
  });
  ASSERT_TRUE(page);
  EXPECT_EQ(page->width, 8);
  ASSERT_EQ(lines.size(), 1u) << "said once";
  EXPECT_NE(lines[0].find("WARNING"), std::string::npos);
  EXPECT_NE(lines[0].find("page units-2 is drawn but was not listed"), std::string::npos);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->image, page->image) << "kept once read";

  // Another screen loads the whole group: the pages still held are read with it.
  db.queue_load_atlas(1, fx.path(), "units");
  ASSERT_TRUE(pump(db));
  EXPECT_TRUE(db.db_images["units-3"].image);
  EXPECT_TRUE(db.db_images["units-4"].image);
  EXPECT_FALSE(db.db_images["units-4"].held);
  // The catalogue load and the plain load each count as a use, so two unloads are needed before
  // the pages go.
  EXPECT_EQ(db.atlas_uses["units-1.000000"], 2);
  db.unload_atlas("units");
  db.unload_atlas("units");
  EXPECT_FALSE(db.db_images.count("units-2"));
}

// A group whose catalogue marks some pages deferred: its other pages load with it; a deferred
// page is read by load_pages when a wanted frame lies on it, else at its first draw, quietly
// (the catalogue said so; nothing was missed).
TEST_F(ImageDbGlTest, DeferredPagesAreReadWhenWantedOrElseWhenFirstDrawn) {
  Fixture fx;
  // Deferred from page 2 on: fx-1 loads with the group, and fx-2 and fx-3 wait.
  fx.pages_group("fx", 3, "f", 2);
  db.queue_load_atlas(1, fx.path(), "fx");
  ASSERT_TRUE(pump(db));
  EXPECT_TRUE(db.db_images["fx-1"].image);
  for (const char* key : {"fx-2", "fx-3"}) {
    EXPECT_FALSE(db.db_images[key].image) << key;
    EXPECT_TRUE(db.db_images[key].deferred) << key;
    EXPECT_FALSE(db.db_images[key].held) << key;
  }
  EXPECT_EQ(db.load_pages("fx", 1, [](const std::string& f) { return f == "f1"; }), 0)
      << "a page loaded with the group is not read again";
  EXPECT_EQ(db.load_pages("fx", 1, [](const std::string& f) { return f == "f2"; }), 1);
  EXPECT_TRUE(db.db_images["fx-2"].image) << "wanted: read before the call returned";
  EXPECT_FALSE(db.db_images["fx-3"].image);

  std::optional<zframe::ImageRef> page;
  const std::vector<std::string> lines =
      warnings_while([&] { page = db.i(db.s(std::string("f3"))->atlas); });
  ASSERT_TRUE(page);
  EXPECT_EQ(page->width, 8);
  // The message is evaluated only when the check fails, that is when there is a line, so front()
  // is not called on an empty vector.
  EXPECT_TRUE(lines.empty()) << lines.front();

  // Given back (a room closed): the deferred pages wait again, the group's own page stays; they
  // are read again as before, by load_pages or at the next draw.
  EXPECT_EQ(zframe::read_deferred_pages(db, "fx", 1), 2);
  EXPECT_EQ(zframe::give_back_pages(db, "fx", 2), 0) << "another scale's group is not this one";
  EXPECT_EQ(zframe::give_back_pages(db, "fx", 1), 2);
  EXPECT_EQ(zframe::give_back_pages(db, "fx", 1), 0) << "nothing read: nothing to give back";
  EXPECT_EQ(zframe::read_deferred_pages(db, "fx", 1), 0);
  EXPECT_TRUE(db.db_images["fx-1"].image);
  for (const char* key : {"fx-2", "fx-3"}) {
    EXPECT_FALSE(db.db_images[key].image) << key;
    EXPECT_TRUE(db.db_images[key].deferred) << key;
  }
  EXPECT_EQ(db.load_pages("fx", 1, [](const std::string& f) { return f == "f2"; }), 1);
  EXPECT_TRUE(db.db_images["fx-2"].image);
  // Drops the test's own reference to the given-back image, so that the page checked next can only
  // come from the new read.
  page.reset();
  EXPECT_TRUE(warnings_while([&] { page = db.i(db.s(std::string("f3"))->atlas); }).empty());
  ASSERT_TRUE(page);
  EXPECT_EQ(zframe::read_deferred_pages(db, "fx", 1), 2);

  db.unload_atlas("fx");
  for (const char* key : {"fx-1", "fx-2", "fx-3"}) EXPECT_FALSE(db.db_images.count(key)) << key;
  EXPECT_EQ(zframe::give_back_pages(db, "fx", 1), 0) << "an unloaded group";
}

TEST_F(ImageDbGlTest, RunTimeImagesGoWithTheirGroup) {
  auto img = platform::graphics::new_image(platform::ImageData(4, 2));
  ASSERT_TRUE(img);
  db.add_image("text_1", img, "temp_game_texts", kBattle);
  db.add_image("text_2", img, "temp_game_texts", kBattle);
  // Two images added to one group are a single use, so one unload is enough to remove both.
  EXPECT_EQ(db.atlas_uses["temp_game_texts-0.842105"], 1);
  auto f = db.s(std::string("text_1"));
  EXPECT_EQ(f->size, (std::array<int, 2>{4, 2}));
  // An image made at run time is its own page: the frame takes its size from the image, and its
  // atlas key is its own name.
  EXPECT_EQ(f->atlas, "text_1");
  db.unload_atlas("temp_game_texts", kBattle);
  EXPECT_FALSE(db.s(std::string("text_1"), true));
  EXPECT_FALSE(db.s(std::string("text_2"), true));
  EXPECT_FALSE(db.i(std::string("text_2"), true));
}

TEST_F(ImageDbGlTest, CpuDecodedEtc1MatchesTheDriver) {
  auto data = platform::load_compressed_image_data(kImages + "/comic_2-1.pkm");
  ASSERT_TRUE(data);
  auto cpu = zframe::etc1::decode(data->bytes, data->width, data->height);
  ASSERT_TRUE(cpu);
  auto gpu_img = platform::graphics::new_image(*data);
  // Without an image from the driver there is nothing to compare with, so the test is skipped, not
  // failed.
  if (!gpu_img) GTEST_SKIP() << "driver has no ETC2";
  auto canvas = platform::graphics::new_canvas(64, 64);
  platform::graphics::set_canvas(canvas);
  platform::graphics::clear(platform::Color{0, 0, 0, 255});
  // Drawing at the negative offset puts image pixel (480, 170) at canvas (0, 0), which is why the
  // decoded side is read at 480 + x and 170 + y.
  platform::graphics::draw(*gpu_img, -480, -170);  // a piece with the panel border and stripes
  platform::graphics::set_canvas(nullptr);
  auto back = canvas->new_image_data();
  int checked = 0;
  for (int y = 0; y < 64; y += 3) {
    for (int x = 0; x < 64; x += 3) {
      auto a = back->get_pixel(x, y), b = cpu->get_pixel(480 + x, 170 + y);
      // Two levels of difference are allowed on each channel, for rounding between the driver's
      // path and the decoder.
      EXPECT_NEAR(a.r, b.r, 2);
      EXPECT_NEAR(a.g, b.g, 2);
      EXPECT_NEAR(a.b, b.b, 2);
      ++checked;
    }
  }
  // Steps of 3 over 64 pixels give 22 positions a side and 484 samples; the check shows that the
  // loops really ran.
  EXPECT_GT(checked, 400);
}

TEST(Etc1, DecodesAnIndividualModeBlock) {
  // Left half base (0x8 * 17 = 136 grey), right half (0xF * 17 = 255), tables 0 and 7, no flip;
  // every pixel index 0 (+small).
  uint8_t block[8] = {0x8F, 0x8F, 0x8F, (0 << 5) | (7 << 2), 0, 0, 0, 0};
  // Four by four pixels of four bytes each, row by row, so pixel (x, y) starts at (y * 4 + x) * 4.
  uint8_t px[64];
  zframe::etc1::decode_block(block, px);
  EXPECT_EQ(px[0], 138);                // (0,0): 136 + 2
  EXPECT_EQ(px[(0 * 4 + 3) * 4], 255);  // (3,0): 255 + 47 clamped
  // The fourth byte of a pixel is its alpha, which is opaque.
  EXPECT_EQ(px[3], 255);
}

}  // namespace
