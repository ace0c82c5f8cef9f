/*
 * Checks the error screen at three levels: the plain text report, the text laid out for the
 * display, and the live screen loop with a sound playing. The first two compare complete strings.
 * The third writes its own WAV file, loops it, and uses the on_frame_drawn hook to sample the
 * sound and push an escape key press so that run can return. The hook and frame_sleep outlive a
 * call, so the test puts them back afterwards.
 */
#include "all/error_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/audio.h"
#include "platform/event.h"
#include "platform/window.h"
#include "tests/support/expected_errors.h"

namespace {

TEST(ErrorScreen, ReportDropsTheTracesFinalLineAndAddsTheLastErrors) {
  std::string trace = "stack traceback:\n\tinner (vh2)\n\touter (vh2)\n\tmain (vh2)\n";
  EXPECT_EQ(
      error_screen::build_report("boom", trace, "[1.0] x.ERROR f() - bad\n"),
      "Error: boom\nstack traceback:\n\tinner (vh2)\n\touter (vh2)\n\n[1.0] x.ERROR f() - bad\n");
  // Before any error line the section is empty and the report ends after the trace.
  EXPECT_EQ(error_screen::build_report("boom", trace, ""),
            "Error: boom\nstack traceback:\n\tinner (vh2)\n\touter (vh2)\n\n");
  // A trace left without frames is no heading over nothing.
  for (const char* empty : {"", "stack traceback:\n", "stack traceback:\n\tmain (vh2)\n"}) {
    // The third trace has a single frame, which is also its final line; dropping it leaves a bare
    // heading, so it has to give the same report as no trace.
    EXPECT_EQ(error_screen::build_report("boom", empty, "x\n"), "Error: boom\n\nx\n") << empty;
  }
}

TEST(ErrorScreen, ScreenTextJoinsItsPiecesWithLineEndsAndCleansTheTrace) {
  struct Case {
    // In the first case the unfinished last line goes, while in the second "outer" ends with a
    // newline and stays.
    const char* what;
    std::string trace, last_errors, text;
  } cases[] = {
      {"a trace with a start-up frame and an unfinished last line",
       "stack traceback:\n\t[string \"main\"]:3: in update\n\t__libc_start_main "
       "(libc.so.6)\n\tlast "
       "line without newline",
       "older error\n",
       "Error\n\nboom\n\n\nTraceback\n\nmain:3: in update\n\n\nLast error msgs\n\nolder error\n"},
      {"two frames, no error lines yet", "stack traceback:\n\tinner\n\touter\n", "",
       "Error\n\nboom\n\n\nTraceback\n\ninner\nouter\n\n\nLast error msgs\n\n"},
      {"no trace at all", "", "a\nb\n", "Error\n\nboom\n\n\n\n\nLast error msgs\n\na\nb\n"},
      {"a heading over no frames", "stack traceback:\n", "a\n",
       "Error\n\nboom\n\n\n\n\nLast error msgs\n\na\n"},
      {"a heading over start-up frames only", "stack traceback:\n\t__libc_start_main (libc)\n",
       "a\n", "Error\n\nboom\n\n\n\n\nLast error msgs\n\na\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_screen::build_screen_text("boom", c.trace, c.last_errors), c.text) << c.what;
  }
}

// A short WAV tone (8 kHz, 16-bit mono) written by hand.
std::string write_tone(const std::filesystem::path& path) {
  const uint32_t rate = 8000, samples = 8000, bytes = samples * 2;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The size field counts what follows its own first 8 bytes: 44 header bytes less 8, plus 16000
  // of samples.
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 16) < 8 ? 6000 : -6000));
  return path.string();
}

TEST(ErrorScreen, StopsEverySoundBeforeItShows) {
  test_log::FixtureGap gap({"error_screen.ERROR"});
  const auto dir =
      std::filesystem::temp_directory_path() / ("vh_error_screen_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto music = platform::audio::Source::create(write_tone(dir / "tone.wav"),
                                               platform::audio::SourceType::Static);
  ASSERT_TRUE(music);
  // The tone lasts one second; without looping it could end by itself and hide a missing stop.
  music->set_looping(true);
  ASSERT_TRUE(music->play());
  // Starts as true, so the check also fails if no frame is drawn.
  bool playing_when_drawn = true;
  error_screen::frame_sleep = 0;
  error_screen::on_frame_drawn = [&](int) {
    playing_when_drawn = music->is_playing();
    platform::Event esc;
    esc.type = platform::EventType::keypressed;
    esc.key = "escape";
    platform::event::push(esc);
  };
  error_screen::run("boom", "stack traceback:\n\tinner\n");
  // The hook refers to locals of this test and must not outlive them.
  error_screen::on_frame_drawn = nullptr;
  error_screen::frame_sleep = 0.1;
  platform::window::close();
  EXPECT_FALSE(playing_when_drawn);
  EXPECT_TRUE(music->is_stopped());
  music.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
