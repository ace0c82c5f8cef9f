// Helpers of the storage tests: a fresh save folder per test, a file system that counts and
// fails on demand, a recorder of the storage signals and a capture of log lines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "all/signals.h"
#include "all/storage.h"
#include "all/storage_io_generic.h"
#include "lib/zcore/log.h"
#include "platform/signal.h"
#include "tests/all/signal_lines.h"
#include "tests/all/game_module_test_support.h"

namespace storage_test {

// Wraps the folder file system: counts calls and fails the ones a test asks to fail.
class FaultyFileSystem : public storage_io::SaveFileSystem {
 public:
  explicit FaultyFileSystem(std::filesystem::path root) : real(std::move(root)) {}

  storage_io::FileRead read(const std::string& name) override {
    ++reads;
    if (fail_reads) return {storage_io::FileRead::Status::failed, {}, "injected read failure"};
    return real.read(name);
  }
  bool write(const std::string& name, std::string_view text, std::string& message) override {
    ++writes;
    if (fail_writes > 0) {
      --fail_writes;
      // A full disk: part of the text reaches the file, then the write fails.
      std::string partial_msg;
      real.write(name, text.substr(0, text.size() / 2), partial_msg);
      message = "No space left on device";
      return false;
    }
    return real.write(name, text, message);
  }
  bool rename(const std::string& from, const std::string& to, bool replace,
              std::string& message) override {
    ++renames;
    if (fail_renames > 0) {
      --fail_renames;
      message = "injected rename failure";
      return false;
    }
    return real.rename(from, to, replace, message);
  }
  bool remove(const std::string& name, std::string& message) override {
    ++removes;
    if (fail_removes) {
      message = "injected remove failure";
      return false;
    }
    return real.remove(name, message);
  }
  bool exists(const std::string& name) override { return real.exists(name); }

  storage_io::DirectoryFileSystem real;
  int reads = 0, writes = 0, renames = 0, removes = 0;
  int fail_writes = 0, fail_renames = 0;
  bool fail_reads = false, fail_removes = false;
};

// Records the storage signals with their arguments.
class SignalLog {
 public:
  SignalLog() {
    listen(SGN_SETTINGS_SAVED);
    listen(SGN_SLOT_SAVED);
    listen(SGN_SLOT_DELETED);
    listen(SGN_SLOT_CHANGED);
  }
  ~SignalLog() {
    for (auto h : handles_) signals::remove(h);
  }
  std::vector<std::string> lines;

 private:
  template <typename... A>
  void listen(const signals::Signal<A...>& sig) {
    handles_.push_back(signals::register_handler(sig, [this, sig](const A&... a) {
      std::string line(sig.name);
      ((line += " " + zcore::Value(a).describe()), ...);
      lines.push_back(line);
    }));
  }
  std::vector<signals::Handle> handles_;
};

// Captures every line of the named loggers, at every level up to debug.
class StorageLogCapture {
 public:
  explicit StorageLogCapture(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      zcore::Logger* l = zcore::log::find(n);
      if (!l) {
        ADD_FAILURE() << "no logger named " << n;
        continue;
      }
      saved_.push_back({l, l->level, l->print_fn});
      l->level = zcore::log::DEBUG_LEVEL;
      l->print_fn = [this](const std::string& line) { lines.push_back(line); };
    }
  }
  ~StorageLogCapture() {
    for (auto& s : saved_) {
      s.logger->level = s.level;
      s.logger->print_fn = s.print_fn;
    }
  }
  bool has(std::string_view text) const {
    for (const std::string& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
  int count(std::string_view text) const {
    int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
  std::string all() const {
    std::string s;
    for (const std::string& l : lines) s += l;
    return s;
  }
  std::vector<std::string> lines;

 private:
  struct Saved {
    zcore::Logger* logger;
    int level;
    zcore::Logger::PrintFn print_fn;
  };
  std::vector<Saved> saved_;
};

// A small slot template of the real template's form: four heroes of two skills each.
inline zcore::Value small_template() {
  using zcore::Value;
  Value status = Value::table();
  for (const char* hero :
       {"hero_alric", "hero_van_helsing", "hero_voodoo_witch", "hero_monkey_god"}) {
    status.set(hero, Value::map({{"xp", 0}, {"skills", Value::map({{"one", 0}, {"two", 0}})}}));
  }
  return Value::map({
      {"gems", 0},
      {"achievements", Value::table()},
      {"levels", Value::table()},
      {"upgrades", Value::map({{"archers", 0}, {"rain", 0}})},
      {"seen", Value::map({{"tower_mage_1", true}})},
      {"bag", Value::table()},
      {"heroes", Value::map({{"selected", "hero_alric"}, {"status", status}})},
  });
}

// A test with a fresh, empty save folder and `storage` started over it.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    dir = std::filesystem::temp_directory_path() /
          ("vh_storage_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    fs = std::make_shared<FaultyFileSystem>(dir);
    StorageConfig c = StorageConfig::defaults();
    c.now = [] { return 1700000000.5; };
    configure(c);
    if (use_small_template()) game.slot = small_template();
    storage.init(fs, c);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Lets a test adjust the configuration before storage starts.
  virtual void configure(StorageConfig&) {}
  // False: the game that a derived test installs over the fake gives the template.
  virtual bool use_small_template() const { return true; }

  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream out(dir / name, std::ios::binary);
    out << text;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  game_module_test::FakeGame game;
  std::filesystem::path dir;
  std::shared_ptr<FaultyFileSystem> fs;
};

}  // namespace storage_test
