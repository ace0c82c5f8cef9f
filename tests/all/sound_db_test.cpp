#include "all/sound_db.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "platform/clock.h"
#include "tests/support/expected_errors.h"

namespace {

namespace fs = std::filesystem;

void write_tone(const fs::path& p, double seconds) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(p.string().c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<short> pcm(static_cast<size_t>(seconds * 8000));
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<short>(3000 * std::sin(i * 0.2));
  sf_writef_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
  sf_close(f);
}

void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p);
  out << text;
}

const char* kSettings = R"(return {source_groups = {
  FX = {max_sources = 8}, TWO = {max_sources = 2}, MUSIC = {max_sources = 1},
  NONE = {max_sources = 0}, REFCOUNTED = {max_sources = 1000000}, ONE = {}}})";

const char* kSounds = R"(return {
  Long = {files = {"long.wav"}, source_group = "FX"},
  Short = {files = {"short.wav"}, source_group = "FX"},
  Every3 = {files = {"long.wav"}, source_group = "FX", every = 3},
  Ignore2 = {files = {"long.wav"}, source_group = "FX", ignore = 2},
  Counted = {files = {"long.wav"}, source_group = "REFCOUNTED", ref_counted = true, loop = true},
  Pair = {files = {"long.wav"}, source_group = "TWO"},
  PairShort = {files = {"short.wav"}, source_group = "TWO"},
  Delayed = {files = {"short.wav"}, source_group = "FX", delay = 1},
  Music = {files = {"long.wav"}, source_group = "MUSIC", loop = true, stream = true},
  Tune = {files = {"short.wav"}, source_group = "MUSIC", interruptible = true},
  Ranged = {files = {"long.wav"}, source_group = "FX", gain = {0.8, 1}},
  Muted = {files = {"long.wav"}, source_group = "NONE"},
  Lost = {files = {"long.wav"}, source_group = "NOWHERE"},
  Missing = {files = {"missing.wav"}, source_group = "FX"},
  Seq = {files = {"a.wav", "b.wav"}, source_group = "FX", mode = "sequence"},
})";

const char* kGroups = R"(return {
  main = {sounds = {"Long", "Short", "Every3", "Ignore2", "Counted", "Pair", "PairShort",
                    "Delayed", "Music", "Tune", "Ranged", "Muted", "Lost", "Seq"}},
  other = {files = {"long.wav"}},
  kept = {files = {"short.wav"}, keep = true},
  twice = {files = {"short.wav", "short.wav"}},
  broken = {sounds = {"Missing"}},
})";

const char* kExtra = R"(return {
  sounds = {Extra = {files = {"short.wav"}, source_group = "FX"}},
  groups = {
    main = {append = true, sounds = {"Extra"}},
    alias_of_other = {alias = "other"},
  },
})";

class SoundDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vh_sound_db_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "files");
    write_tone(dir_ / "files" / "long.wav", 3.0);
    write_tone(dir_ / "files" / "short.wav", 0.1);
    write_tone(dir_ / "files" / "a.wav", 1.0);
    write_tone(dir_ / "files" / "b.wav", 1.0);
    write_text(dir_ / "settings.tbl", kSettings);
    write_text(dir_ / "sounds.tbl", kSounds);
    write_text(dir_ / "groups.tbl", kGroups);
    write_text(dir_ / "extra.tbl", kExtra);
    ASSERT_TRUE(db_.init(dir_.string()));
  }
  void TearDown() override {
    db_.reset();
    fs::remove_all(dir_);
  }
  size_t active(const std::string& group) { return db_.active_sources[group].size(); }
  static void sleep(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

  fs::path dir_;
  sound::SoundDb db_;
};

TEST_F(SoundDbTest, InitReadsDefinitionsExtraAndAliases) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  EXPECT_EQ(db_.source_groups["ONE"].max_sources, 1);  // a group without a limit gets 1
  EXPECT_EQ(db_.source_groups["REFCOUNTED"].max_sources, 1000000);
  EXPECT_TRUE(db_.sounds.count("Extra"));
  auto& files = db_.groups["main"]->files;
  EXPECT_NE(std::find(files.begin(), files.end(), "short.wav"), files.end());
  EXPECT_EQ(db_.groups["alias_of_other"], db_.groups["other"]);  // one shared group

  sound::SoundDb bad;
  fs::remove(dir_ / "extra.tbl");
  EXPECT_FALSE(bad.init(dir_.string()));
}

TEST_F(SoundDbTest, GroupsAreCountedAndFilesShared) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  db_.load_group_now("main");
  db_.load_group_now("main");
  EXPECT_EQ(db_.sounds_uses["main"], 2);
  EXPECT_EQ(db_.source_uses["long.wav"], 1);
  db_.load_group_now("other");  // shares long.wav
  EXPECT_EQ(db_.source_uses["long.wav"], 2);
  ASSERT_EQ(db_.sources["long.wav"].size(), 1u);

  db_.queue("Long");
  db_.update(0.01);
  ASSERT_EQ(active("FX"), 1u);
  auto playing = db_.active_sources["FX"][0].source;
  EXPECT_TRUE(playing->is_playing());

  // Unloading the other group stops every source of the shared file but keeps its pool.
  db_.unload_group("other");
  EXPECT_TRUE(playing->is_stopped());
  EXPECT_EQ(db_.source_uses["long.wav"], 1);
  db_.unload_group("main");
  EXPECT_TRUE(db_.sources.count("long.wav"));
  db_.unload_group("main");
  EXPECT_FALSE(db_.sources.count("long.wav"));
  EXPECT_FALSE(db_.sounds_uses.count("main"));

  db_.unload_group("main");  // not loaded: logged, nothing changes
  EXPECT_NE(zcore::log::last_log_msgs().front().find("sound group main not loaded"),
            std::string::npos);
}

TEST_F(SoundDbTest, KeptGroupsAndDuplicateFilesAndMissingFiles) {
  test_log::ExpectErrors expected({"sound_db.ERROR"});
  db_.load_group_now("kept");
  db_.unload_group("kept");
  EXPECT_TRUE(db_.sources.count("short.wav"));
  EXPECT_EQ(db_.sounds_uses["kept"], 0);
  db_.load_group_now("kept");
  db_.unload_group("kept");
  EXPECT_TRUE(db_.sources.count("short.wav"));

  // A file named twice counts once per group load.
  db_.load_group_now("twice");
  EXPECT_EQ(db_.source_uses["short.wav"], 2);
  db_.unload_group("twice");
  EXPECT_EQ(db_.source_uses["short.wav"], 1);

  db_.load_group_now("broken");
  EXPECT_NE(zcore::log::last_log_msgs().front().find("Failed to create audio source for file"),
            std::string::npos);
  db_.queue("Missing");
  db_.update(0.01);
  EXPECT_NE(
      zcore::log::last_log_msgs().front().find("SOUND Missing defined but sound sources missing"),
      std::string::npos);
}

TEST_F(SoundDbTest, QueuedLoadingRunsAcrossFrames) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  db_.queue_load_group("main");
  db_.queue_load_group("other");
  EXPECT_EQ(db_.groups_total, 2);
  int frames = 0;
  while (!db_.queue_load_done()) {
    ASSERT_LT(++frames, 100000);
    EXPECT_LE(db_.progress, 1.0);
  }
  EXPECT_EQ(db_.groups_done, 2);
  EXPECT_DOUBLE_EQ(db_.progress, 1.0);
  EXPECT_EQ(db_.groups_total, 0);
  EXPECT_EQ(db_.sounds_uses["main"], 1);
  EXPECT_TRUE(db_.queue_load_done());

  db_.queue_load_group("nosuchgroup");  // logged, counts as done
  while (!db_.queue_load_done()) {
  }
  EXPECT_FALSE(db_.sounds_uses.count("nosuchgroup"));
}

// A headless run's frames come on a fixed step: the frame that resumes a queued load waits for
// its files, so every queued group is loaded in that one frame however slow the machine.
TEST_F(SoundDbTest, OnAFixedFrameStepQueuedGroupsLoadInTheFrameThatAsks) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  db_.queue_load_group("main");
  db_.queue_load_group("other");
  platform::clock::set_fixed_step(1.0 / 30);
  const bool done = db_.queue_load_done();
  platform::clock::set_fixed_step(std::nullopt);
  EXPECT_TRUE(done);
  EXPECT_EQ(db_.sounds_uses["main"], 1);
  EXPECT_EQ(db_.sounds_uses["other"], 1);
  EXPECT_DOUBLE_EQ(db_.progress, 1.0);
}

TEST_F(SoundDbTest, EveryAndIgnoreAndGainRange) {
  db_.load_group_now("main");
  std::vector<int> played;
  for (int i = 1; i <= 7; ++i) {
    size_t before = active("FX");
    db_.queue("Every3");
    db_.update(0.01);
    if (active("FX") > before) played.push_back(i);
  }
  EXPECT_EQ(played, (std::vector<int>{1, 4, 7}));
  db_.stop_group("FX");
  db_.update(0.01);

  // ignore 2: the sound clock starts at 0, so the first 2 s drop every request.
  db_.queue("Ignore2");
  db_.update(0.5);
  EXPECT_EQ(active("FX"), 0u);
  db_.update(2.0);
  db_.queue("Ignore2");
  db_.update(0.1);
  EXPECT_EQ(active("FX"), 1u);
  db_.queue("Ignore2");
  db_.update(0.1);
  EXPECT_EQ(active("FX"), 1u) << "within 2 s of the last play";

  for (int i = 0; i < 5; ++i) db_.queue("Ranged");
  db_.update(0.01);
  for (const auto& e : db_.active_sources["FX"]) {
    if (e.id != "Ranged") continue;
    EXPECT_GE(e.ref_vol, 0.8);
    EXPECT_LT(e.ref_vol, 1.0);
  }
}

// A battle replays from its seed whatever sounds its frames play: the gains the sounds are
// played at are not drawn from the game's generator.
TEST_F(SoundDbTest, PlayedSoundsLeaveTheGamesGeneratorAlone) {
  db_.load_group_now("main");
  zcore::random_seed(11);
  const double first = zcore::random();
  zcore::random_seed(11);
  for (int i = 0; i < 3; ++i) db_.queue("Ranged");
  db_.update(0.01);
  ASSERT_EQ(active("FX"), 3u);
  EXPECT_EQ(zcore::random(), first);
}

TEST_F(SoundDbTest, ReferenceCountedSounds) {
  db_.load_group_now("main");
  db_.queue("Counted");
  db_.update(0.01);
  db_.queue("Counted");
  db_.update(0.01);
  EXPECT_EQ(active("REFCOUNTED"), 1u);
  EXPECT_EQ(db_.ref_counters["Counted"], 2);
  db_.stop("Counted");
  db_.update(0.01);
  EXPECT_TRUE(db_.sound_is_playing("Counted"));
  db_.stop("Counted");
  db_.update(0.01);
  db_.update(0.01);
  EXPECT_FALSE(db_.sound_is_playing("Counted"));

  // Stops without plays never take the counter below zero: the next play is heard.
  db_.stop("Counted");
  db_.update(0.01);
  db_.stop("Counted");
  db_.update(0.01);
  EXPECT_EQ(db_.ref_counters["Counted"], 0);
  db_.queue("Counted");
  db_.update(0.01);
  EXPECT_TRUE(db_.sound_is_playing("Counted"));
  EXPECT_EQ(db_.ref_counters["Counted"], 1);

  // A play and its stop in one frame cancel each other.
  db_.queue("Counted");
  db_.stop("Counted");
  db_.update(0.01);
  EXPECT_EQ(db_.ref_counters["Counted"], 1);
  EXPECT_TRUE(db_.sound_is_playing("Counted"));

  db_.stop_all();
  EXPECT_TRUE(db_.ref_counters.empty());
  db_.update(0.01);
  EXPECT_FALSE(db_.sound_is_playing("Counted"));
}

TEST_F(SoundDbTest, LimitsEvictTheSourceWithTheLeastTimeLeft) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  db_.load_group_now("main");
  db_.queue("Pair");
  db_.update(0.01);
  // The first has played a while (the mixer's own thread, on the wall clock: waited for until
  // it has, however loaded the machine), so it has less time left than the next.
  ASSERT_EQ(active("TWO"), 1u);
  auto first = db_.active_sources["TWO"][0].source;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (first->tell() < 0.2 && std::chrono::steady_clock::now() < until) sleep(0.01);
  ASSERT_GE(first->tell(), 0.2);
  db_.queue("Pair");
  db_.update(0.01);
  ASSERT_EQ(active("TWO"), 2u);
  auto older = db_.active_sources["TWO"][0].source;
  auto newer = db_.active_sources["TWO"][1].source;
  EXPECT_NE(older, newer) << "the pool grew by a clone";
  db_.queue("PairShort");
  db_.update(0.01);
  ASSERT_EQ(active("TWO"), 2u);
  EXPECT_TRUE(older->is_stopped()) << "the one started first has the least time left";
  EXPECT_FALSE(newer->is_stopped());

  db_.queue("Muted");
  db_.queue("Lost");
  db_.update(0.01);
  EXPECT_EQ(active("NONE"), 0u);
  EXPECT_NE(zcore::log::last_log_msgs().front().find("SOUND Lost group NOWHERE not found"),
            std::string::npos);
  EXPECT_FALSE(db_.sound_is_playing("Lost"));
}

TEST_F(SoundDbTest, StopsByIdOnlyForLoopingOrInterruptibleSounds) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  db_.load_group_now("main");
  sound::SoundOptions loop;
  loop.loop = true;
  db_.queue("Long", loop);
  db_.update(0.01);
  db_.stop("Long");  // loops only through its options: ignored
  db_.update(0.01);
  EXPECT_TRUE(db_.sound_is_playing("Long"));
  db_.stop_group("FX");
  db_.update(0.01);
  db_.update(0.01);
  EXPECT_FALSE(db_.sound_is_playing("Long"));

  db_.queue("Music");
  db_.update(0.01);
  EXPECT_TRUE(db_.sound_is_playing("Music"));
  db_.queue("Tune");
  db_.stop("Tune");  // removes the pending request too
  db_.update(0.01);
  EXPECT_FALSE(db_.sound_is_playing("Tune"));
  EXPECT_TRUE(db_.sound_is_playing("Music"));
  EXPECT_FALSE(db_.sound_is_playing("NoSuchSound"));
}

TEST_F(SoundDbTest, DelaysWaitForUnpausedTimeAndNewestStartFirst) {
  db_.load_group_now("main");
  db_.queue("Delayed");
  db_.pause();
  db_.update(5.0);
  EXPECT_FALSE(db_.sound_is_playing("Delayed"));
  db_.resume();
  db_.update(0.5);
  EXPECT_FALSE(db_.sound_is_playing("Delayed"));
  db_.update(0.5);
  EXPECT_TRUE(db_.sound_is_playing("Delayed"));

  db_.stop_group("FX");
  db_.update(0.01);
  db_.update(0.01);
  db_.queue("Long");
  db_.queue("Short");
  db_.update(0.01);
  ASSERT_EQ(active("FX"), 2u);
  EXPECT_EQ(db_.active_sources["FX"][0].id, "Short");
  EXPECT_EQ(db_.active_sources["FX"][1].id, "Long");

  // Pausing pauses the active sources; sounds queued meanwhile still start.
  db_.pause();
  EXPECT_TRUE(db_.active_sources["FX"][1].source->is_paused());
  db_.queue("Seq");
  db_.update(0.01);
  EXPECT_TRUE(db_.sound_is_playing("Seq"));
  db_.resume();
  EXPECT_TRUE(db_.active_sources["FX"][1].source->is_playing());
}

TEST_F(SoundDbTest, GainsAndSequences) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  db_.load_group_now("main");
  db_.queue("Long");
  db_.update(0.01);
  db_.set_groups_gains({{"FX", 0.0}});
  EXPECT_DOUBLE_EQ(db_.active_sources["FX"][0].source->volume(), 0.0);
  db_.set_groups_gains({{"FX", 1.0}});
  EXPECT_DOUBLE_EQ(db_.active_sources["FX"][0].source->volume(), 1.0);
  db_.set_main_gain_music(0.0);
  db_.queue("Music");
  db_.update(0.01);
  EXPECT_DOUBLE_EQ(db_.active_sources["MUSIC"][0].source->volume(), 0.0);

  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    db_.queue("Seq");
    db_.update(0.01);
    paths.push_back(db_.active_sources["FX"].back().source->path());
  }
  EXPECT_NE(paths[0].find("a.wav"), std::string::npos);
  EXPECT_NE(paths[1].find("b.wav"), std::string::npos);
  EXPECT_NE(paths[2].find("a.wav"), std::string::npos);

  db_.queue("NoSuchSound");
  EXPECT_NE(zcore::log::last_log_msgs().front().find("SOUND WITH ID NoSuchSound NOT FOUND"),
            std::string::npos);
}

}  // namespace
