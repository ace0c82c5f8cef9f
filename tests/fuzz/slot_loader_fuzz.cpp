// Feeds arbitrary bytes to the slot loader (strict save reader, slot check and repairs), the
// slot queries, a save and reload of what loaded, and the restore of a JSON record.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "all/storage.h"
#include "lib/zcore/log.h"
#include "tests/all/game_module_test_support.h"

using zcore::Value;

namespace {

// The save folder in memory: no disk access per input.
class MemoryFiles : public storage_io::SaveFileSystem {
 public:
  storage_io::FileRead read(const std::string& name) override {
    auto it = files.find(name);
    if (it == files.end()) return {storage_io::FileRead::Status::missing, {}, "no such file"};
    return {storage_io::FileRead::Status::ok, it->second, {}};
  }
  bool write(const std::string& name, std::string_view text, std::string&) override {
    files[name] = std::string(text);
    return true;
  }
  bool rename(const std::string& from, const std::string& to, bool replace, std::string&) override {
    auto it = files.find(from);
    if (it == files.end() || (!replace && files.count(to))) return false;
    files[to] = it->second;
    files.erase(from);
    return true;
  }
  bool remove(const std::string& name, std::string&) override { return files.erase(name) > 0; }
  bool exists(const std::string& name) override { return files.count(name) > 0; }
  std::map<std::string, std::string> files;
};

std::shared_ptr<MemoryFiles> g_files;

Value small_template() {
  Value status = Value::table();
  for (const char* hero : {"hero_alric", "hero_van_helsing"}) {
    status.set(hero, Value::map({{"xp", 0}, {"skills", Value::map({{"one", 0}, {"two", 0}})}}));
  }
  return Value::map({{"gems", 0},
                     {"levels", Value::table()},
                     {"upgrades", Value::table()},
                     {"bag", Value::table()},
                     {"heroes", Value::map({{"selected", "hero_alric"}, {"status", status}})}});
}

// Save text may make tables refer to one another; the caches are released before each start.
void release_cached() {
  if (auto* generic = dynamic_cast<storage_io::StorageIoGeneric*>(storage.layer())) {
    for (auto& [name, value] : generic->cache_data) zcore::break_cycles(value);
  }
}

bool setup() {
  for (const char* name : {"storage", "storage_io_generic", "root"}) {
    if (zcore::Logger* l = zcore::log::find(name)) {
      l->level = zcore::log::OFF_LEVEL;
      l->print_fn = [](const std::string&) {};
    }
  }
  g_files = std::make_shared<MemoryFiles>();
  // The fuzzed slots are checked against a small template of the game's form.
  static game_module_test::FakeGame game;
  game.slot = small_template();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = setup();
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  g_files->files.clear();
  g_files->files["slot_1.tbl"] = text;
  release_cached();
  storage.init(g_files);

  Value slot = storage.load_slot(1);
  if (slot.is_table()) {
    storage.get_slot_stats(slot);
    storage.get_challenge_progress(slot);
    storage.get_best_slot(slot, storage.new_slot(2));
    if (!storage.save_slot(slot, 1)) __builtin_trap();
    // What was saved always loads back as a slot.
    release_cached();
    storage.init(g_files);
    Value again = storage.load_slot(1);
    if (!again.is_table()) __builtin_trap();
    storage.restore_slot(again);
  }
  if (auto record = Storage::read_restore_json(text)) {
    Value restored = storage.restore_slot(*record);
    if (restored.is_table()) storage.get_slot_stats(restored);
  }
  return 0;
}
