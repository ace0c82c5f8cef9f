// The video and its view, over the placeholder clip of the asset pipeline: 64 x 48 pixels,
// 8 frames at 8 a second, each one solid colour with a black block along the top.
#include "lib/zframe/zui_video.h"

#include <gtest/gtest.h>

#include "lib/zcore/data_reader.h"
#include "tests/all/log_capture.h"
#include "tests/support/gl_window.h"

namespace {

using namespace zframe::zui;
using zcore::Value;

// The clip comes from the build directory, so the assets must have been built before these tests
// run.
const std::string kClip = std::string(VH_BINARY_DIR) + "/assets/all-phone/videos/test_clip.ogv";

// The clip's frame colours, in order.
const platform::Color kColours[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 255, 0},
                                    {0, 255, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}};

// Each channel may be off by 16, since Theora video is lossy and its colours are converted on the
// way; a pixel will rarely match exactly.
void expect_colour(const platform::ImageData& img, int x, int y, platform::Color want,
                   const std::string& what) {
  platform::Color c = img.get_pixel(x, y);
  EXPECT_NEAR(c.r, want.r, 16) << what;
  EXPECT_NEAR(c.g, want.g, 16) << what;
  EXPECT_NEAR(c.b, want.b, 16) << what;
}

TEST(Video, FramesAreDecodedAsTheirTimesComeWhilePlaying) {
  std::string error;
  auto v = Video::open(kClip, &error);
  ASSERT_TRUE(v) << error;
  EXPECT_EQ(v->get_width(), 64);
  EXPECT_EQ(v->get_height(), 48);
  EXPECT_EQ(v->get_fps(), 8);
  EXPECT_EQ(v->frame_number(), 1);
  expect_colour(v->frame(), 32, 32, kColours[0], "the first frame shows before playing");
  expect_colour(v->frame(), 3, 3, {0, 0, 0}, "the block over the first eight columns");
  // A new video starts out paused, so even a whole second, the length of the clip, does not move
  // it.
  v->update(1);
  EXPECT_EQ(v->frame_number(), 1) << "a paused video keeps its frame";
  v->play();
  // A frame lasts 1 / 8 = 0.125 s, so 0.1 s is not enough to leave the first.
  v->update(0.1);
  EXPECT_EQ(v->frame_number(), 1);
  v->update(0.025);  // 0.125 s: the second frame is due
  EXPECT_EQ(v->frame_number(), 2);
  expect_colour(v->frame(), 32, 32, kColours[1], "frame 2");
  // Column 11 lies beyond the eight the block covered at first, so black here shows a newly
  // decoded picture.
  expect_colour(v->frame(), 11, 3, {0, 0, 0}, "the block moved right");
  // The clock is at 0.625 s, which is five frame lengths, so the sixth frame is due; the ones
  // between are passed over in a single update.
  v->update(0.5);
  EXPECT_EQ(v->frame_number(), 6);
  expect_colour(v->frame(), 32, 32, kColours[5], "frame 6");
  v->pause();
  v->update(1);
  EXPECT_EQ(v->frame_number(), 6);
  v->play();
  // A step far beyond the end stops the video by itself and keeps it on frame 8 without starting
  // over.
  v->update(5);
  EXPECT_TRUE(v->at_end());
  EXPECT_FALSE(v->is_playing());
  EXPECT_EQ(v->frame_number(), 8);
  expect_colour(v->frame(), 32, 32, kColours[7], "the last frame stays");
}

TEST(Video, AFileThatCannotBeOpenedLeavesAnEmptyView) {
  LogCapture logs(logger());
  // One path does not exist, the other is a file but no video; both must end in the same error and
  // an empty view.
  for (const std::string& path :
       {std::string("/no/such/video.ogv"),
        std::string(VH_BINARY_DIR) + "/assets/all-phone/shaders/p_none.c"}) {
    auto v = build_as<ZVideoView>(
        *zcore::read_data_text("{class = 'ZVideoView', video_name = '" + path + "'}", "test"));
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->video);
    EXPECT_EQ(v->size, (Point{0, 0}));
    EXPECT_TRUE(logs.has("video not found: " + path, "ERROR")) << path;
    // The update has to cope with a view that has no video.
    v->update(1);
  }
}

// Drawing needs a graphics context, which the base fixture's window provides.
class VideoDraw : public test_support::WithGlWindow<> {};

TEST_F(VideoDraw, TheViewIsTheVideosSizeAndDrawsItsCurrentFrame) {
  namespace g = platform::graphics;
  auto v = build_as<ZVideoView>(
      *zcore::read_data_text("{class = 'ZVideoView', video_name = '" + kClip + "'}", "test"));
  ASSERT_TRUE(v && v->video);
  EXPECT_EQ(v->size, (Point{64, 48}));
  EXPECT_EQ(v->serialize()["video_name"], Value(kClip));
  // The canvas has the clip's size, so a pixel of the canvas is the same pixel of the frame.
  auto canvas = g::new_canvas(64, 48);
  auto shot = [&] {
    g::set_canvas(canvas);
    g::clear({0, 0, 0, 255});
    // White leaves the frame's colours unchanged when it is drawn. The canvas is released again
    // before its pixels are read back.
    g::set_color(255, 255, 255, 255);
    v->draw();
    g::set_canvas(nullptr);
    return canvas->new_image_data();
  };
  expect_colour(*shot(), 32, 32, kColours[0], "frame 1 drawn");
  v->video->play();
  // Ten updates make a third of a second, 2.67 frame lengths, so the third frame is up.
  for (int k = 0; k < 10; ++k) v->update(1 / 30.0);  // the view's update runs the clock
  EXPECT_EQ(v->video->frame_number(), 3);
  expect_colour(*shot(), 32, 32, kColours[2], "frame 3 drawn");
}

}  // namespace
