#include "platform/audio.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::audio::Source;
using platform::audio::SourceType;

// Writes a sine tone of the given length.
std::string write_tone(const fs::path& dir, const std::string& name, double seconds,
                       int rate = 8000, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  fs::create_directories(dir);
  std::string p = (dir / name).string();
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format;
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<short> pcm(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<short>(8000 * std::sin(i * 0.1));
  sf_writef_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
  sf_close(f);
  return p;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vh_audio_" + std::to_string(::getpid()));
    short_ = write_tone(dir_, "short.wav", 0.15);
    long_ = write_tone(dir_, "long.wav", 2.0);
    ogg_ = write_tone(dir_, "music.ogg", 1.5, 22050, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  }
  void TearDown() override { fs::remove_all(dir_); }
  static void wait(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }
  // The mixer runs on its own thread, on the wall clock: a loaded machine may hold it back, so
  // a sound's end is waited for until it comes (a bound far past any delay), not for a span.
  template <class Done>
  static bool wait_until(Done done, double seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) wait(0.01);
    return done();
  }

  fs::path dir_;
  std::string short_, long_, ogg_;
};

TEST_F(AudioTest, StaticSourcePlaysPausesSeeksAndEnds) {
  auto s = Source::create(short_, SourceType::Static);
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->duration(), 0.15, 1e-3);
  EXPECT_TRUE(s->is_stopped());
  ASSERT_TRUE(s->play());
  EXPECT_TRUE(s->is_playing());
  s->pause();
  EXPECT_TRUE(s->is_paused());
  EXPECT_FALSE(s->is_stopped());
  s->resume();
  EXPECT_TRUE(s->is_playing());
  EXPECT_TRUE(wait_until([&] { return s->is_stopped(); }))
      << "a sound that is not looping ends by itself";

  auto l = Source::create(long_, SourceType::Static);
  ASSERT_TRUE(l);
  l->play();
  l->seek(1.5);
  EXPECT_NEAR(l->tell(), 1.5, 0.1);
  l->stop();
  EXPECT_TRUE(l->is_stopped());
  EXPECT_DOUBLE_EQ(l->tell(), 0.0);
}

TEST_F(AudioTest, LoopingKeepsPlayingUntilStopped) {
  auto s = Source::create(short_, SourceType::Static);
  ASSERT_TRUE(s);
  s->set_looping(true);
  s->play();
  wait(0.4);
  EXPECT_TRUE(s->is_playing());
  EXPECT_LT(s->tell(), s->duration() + 1e-6);
  s->set_looping(false);
  EXPECT_TRUE(wait_until([&] { return s->is_stopped(); }));
}

TEST_F(AudioTest, ClonesShareTheSoundButNotTheState) {
  auto s = Source::create(long_, SourceType::Static);
  ASSERT_TRUE(s);
  s->set_volume(0.5);
  s->set_looping(true);
  auto c = s->clone();
  ASSERT_TRUE(c);
  EXPECT_DOUBLE_EQ(c->volume(), 0.5);
  EXPECT_TRUE(c->is_looping());
  c->play();
  EXPECT_TRUE(c->is_playing());
  EXPECT_TRUE(s->is_stopped());
  EXPECT_DOUBLE_EQ(c->duration(), s->duration());
  platform::audio::stop_all();
  EXPECT_TRUE(c->is_stopped());
}

TEST_F(AudioTest, StreamPlaysLoopsAndSeeks) {
  auto s = Source::create(ogg_, SourceType::Stream);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type(), SourceType::Stream);
  EXPECT_NEAR(s->duration(), 1.5, 0.01);
  s->set_looping(true);
  ASSERT_TRUE(s->play());
  s->seek(1.2);
  EXPECT_NEAR(s->tell(), 1.2, 0.15);
  // Past the end: a looping stream wraps to its start and plays on.
  EXPECT_TRUE(wait_until([&] { return s->tell() < 1.0; }));
  EXPECT_TRUE(s->is_playing());
  auto c = s->clone();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->is_stopped());
  s->set_looping(false);
  s->seek(1.4);
  EXPECT_TRUE(wait_until([&] { return s->is_stopped(); }));
}

TEST_F(AudioTest, BadFilesGiveAnErrorNotACrash) {
  std::string err;
  EXPECT_FALSE(Source::create((dir_ / "missing.wav").string(), SourceType::Static, &err));
  EXPECT_FALSE(err.empty());
  std::string junk = (dir_ / "junk.wav").string();
  FILE* f = std::fopen(junk.c_str(), "w");
  std::fputs("not a sound", f);
  std::fclose(f);
  EXPECT_FALSE(Source::create(junk, SourceType::Stream, &err));
}

TEST_F(AudioTest, SourcesMadeOnWorkerThreads) {
  std::vector<std::shared_ptr<Source>> made(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back(
        [&, i] { made[i] = Source::create(i % 2 ? short_ : long_, SourceType::Static); });
  }
  for (auto& t : threads) t.join();
  for (auto& m : made) {
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->play());
  }
  platform::audio::stop_all();
}

}  // namespace

namespace {

size_t thread_count() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A run that ends with sounds still held leaves no device open for the library to complain
// about at exit ("1 device not closed"); a quit's close lets them go on silently in place, and
// leaves no thread of the sound system running (a leak check at exit must stop every thread).
TEST_F(AudioTest, EveryQuitClosesTheDevice) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string tone = long_, music = ogg_;
  auto run = [&](bool quit_closes) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    const size_t threads_before = thread_count();
    auto held = Source::create(tone, SourceType::Static);
    if (!held || !held->play()) std::exit(2);
    auto stream = Source::create(music, SourceType::Stream);
    if (!stream || !stream->play()) std::exit(2);
    if (quit_closes) {
      held->seek(1.0);
      platform::audio::close();
      if (platform::audio::has_device()) std::exit(3);
      if (thread_count() != threads_before) std::exit(6);
      // The held sound goes on from where it was, and a new one is silent.
      if (!held->is_playing() || std::fabs(held->tell() - 1.0) > 0.2) std::exit(4);
      auto later = Source::create(tone, SourceType::Static);
      if (!later || !later->play() || !later->is_playing()) std::exit(5);
    }
    std::exit(0);
  };
  for (bool quit_closes : {false, true}) {
    SCOPED_TRACE(quit_closes ? "closed at the quit" : "left to the exit");
    EXPECT_EXIT(run(quit_closes), ::testing::ExitedWithCode(0),
                ::testing::Not(::testing::HasSubstr("(EE)")));
  }
}

}  // namespace
