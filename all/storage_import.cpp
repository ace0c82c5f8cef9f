// The one-time import of the older editions' saves into the slots and the global record.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include "all/storage.h"
#include "all/storage_mappings.h"
#include "lib/zcore/file_read.h"
#include "lib/zcore/log.h"
#include "lib/zcore/plist.h"

using zcore::Value;

// Brings the saves of older editions into the three slots and the global record by two routes,
// each with its own mark in the global record that makes later runs skip it. The property-list
// route sends the parsed data through the storage_mappings rows, while the dotnet route merges
// each parsed slot table straight over the current one. Before the property-list route tests its
// mark, patch_applied checks whether it names a version whose imported slots need repair. Slots
// are saved as they are finished and the global record after them, so a mark is stored last.
zcore::Logger& storage_logger();

namespace {

zcore::Logger& log_ = storage_logger();

// An older save is a few kilobytes; anything far larger is not one.
constexpr size_t max_older_file_size = 16u << 20;

enum class ReadStatus { ok, missing, too_large };

// Reads a file outside the save directory whole into `out`.
ReadStatus read_file(const std::string& path, std::string& out) {
  zcore::FileRead whole = zcore::read_file(path, max_older_file_size);
  if (whole.status == zcore::FileReadStatus::too_long) return ReadStatus::too_large;
  // Every failure but excess length is reported as missing, an unreadable file included, and out
  // then keeps what it held.
  if (!whole.ok()) return ReadStatus::missing;
  out = std::move(whole.bytes);
  return ReadStatus::ok;
}

// The key under which the Android edition nests its save, per game of the family.
const char* game_key(const std::string& game) {
  if (game == "vh1") return "Vexhold";
  if (game == "vh2") return "VexholdFarmarch";
  if (game == "vh3") return "VexholdEmberfall";
  return nullptr;
}

const std::set<std::string>& hero_key_patch_versions() {
  static const std::set<std::string> v = {"vh2-phone-3.0.19", "vh2-phone-3.0.20",
                                          "vh2-phone-3.0.21", "vh2-phone-3.0.22",
                                          "vh2-phone-3.0.23"};
  return v;
}

const std::set<std::string>& gyro_patch_versions() {
  static const std::set<std::string> v = {"vh3-phone-4.0.09", "vh3-phone-4.0.08",
                                          "vh3-phone-4.0.07"};
  return v;
}

// Folds an older hero key into the current one, keeping the larger experience.
bool merge_hero(const Value& status, const char* old_key, const char* new_key) {
  const Value& old_hero = status[old_key];
  const Value& new_hero = status[new_key];
  // Both keys must hold something, or nothing changes and the caller logs no repair. With 500 xp
  // under the old key and 300 under the new one, the new record ends with 500 and the old key is
  // set to nil; the old record's other fields are not carried over.
  if (old_hero.is_nil() || new_hero.is_nil()) return false;
  if (new_hero.is_table()) {
    double a = old_hero["xp"].number_or(0), b = new_hero["xp"].number_or(0);
    new_hero.set("xp", std::max(a, b));
  }
  status.set(old_key, Value());
  return true;
}

// Merges `from` into `into`: tables merge key by key, any other value replaces.
void deep_merge(const Value& into, const Value& from, int depth) {
  // The limit bounds the recursion. The top call has depth 0, so tables merge down to depth 64; a
  // deeper pair stays as the destination had it while the rest of the merge goes on.
  if (depth > 64) {
    log_.error("older slot nests too deep to merge");
    return;
  }
  for (const Value& k : from.as_table()->keys()) {
    const Value& v = from.get(k);
    const Value& mine = into.get(k);
    if (v.is_table() && mine.is_table()) {
      deep_merge(mine, v, depth + 1);
    } else {
      into.set(k, v);
    }
  }
}

}  // namespace

bool Storage::patch_applied(const Value& global, const std::string& file) {
  const Value& mark = global["plist_imported"];
  if (!mark.is_string()) return false;
  // The mark holds the version that did the import. Each set selects its own repair, and a mark in
  // neither set leaves the slots alone.
  bool heroes = hero_key_patch_versions().count(mark.as_string()) > 0;
  bool gyro = gyro_patch_versions().count(mark.as_string()) > 0;
  if (!heroes && !gyro) return false;
  for (int i = 1; i <= 3; ++i) {
    Value slot = load_slot(i);
    if (slot.is_nil()) continue;
    if (heroes) {
      const Value& status = slot["heroes"]["status"];
      if (status.is_table()) {
        if (merge_hero(status, "hero_voodoowitch", "hero_voodoo_witch")) {
          log_.info("patching hero_voodoowitch xp");
        }
        if (merge_hero(status, "hero_vanhelsing", "hero_van_helsing")) {
          log_.info("patching hero_vanhelsing xp");
        }
      }
    }
    if (gyro && slot["heroes"]["selected"] == Value("hero_gyro")) {
      log_.info("patching hero_gyro as hero_wilbur");
      slot["heroes"].set("selected", "hero_wilbur");
    }
    save_slot(slot, i);
  }
  // True means the mark was in a set, even if no slot needed a change; import_plist then renews
  // the mark and imports nothing.
  return true;
}

void Storage::import_plist(const std::string& file) {
  // The row lists depend on the game and its leaderboard ids, so they are rebuilt from this
  // configuration before the append calls use them.
  storage_mappings::configure(config_);
  Value global = load_global();
  if (!file.empty() && patch_applied(global, file)) {
    global.set("plist_imported", config_.version_string);
    save_global(global);
    return;
  }
  if (global["plist_imported"].truthy()) {
    log_.debug("plist was already imported. skipping");
    return;
  }
  std::string text;
  if (file == "NSUserDefaults") {
    log_.info("importing plist from nsuserdefaults");
    std::optional<std::string> got;
    // The result stays empty both without a reader and when the reader has no text; the message
    // below tells the two apart.
    if (config_.user_defaults_reader) got = config_.user_defaults_reader();
    if (!got) {
      log_.error(
          "error loading plist from ns_userdefaults: %s",
          config_.user_defaults_reader ? "no text" : "no user-defaults store on this platform");
      return;
    }
    text = std::move(*got);
  } else {
    log_.info("importing plist from %s", file);
    ReadStatus st = read_file(file, text);
    if (st == ReadStatus::missing) {
      log_.debug("plist file could not be found at %s", file);
      // As with the other failed reads and parses here, the mark stays unset, so a later run tries
      // again.
      return;
    }
    if (st == ReadStatus::too_large) {
      log_.error("plist file %s is too large to be an older save", file);
      return;
    }
  }
  Value data = zcore::plist::parse(text);
  if (!data.is_table()) {
    log_.error("error parsing plist file %s", file);
    return;
  }
  if (config_.platform == "android") {
    const char* key = game_key(config_.game);
    if (key && data[key].is_table()) data = data[key];
  }
  for (int i = 1; i <= 3; ++i) {
    // Older slots count from 0: slot_0 goes to slot 1 and slot_2 to slot 3. A missing one is
    // logged and the others still go ahead.
    std::string key = fmt::sprintf("slot_%i", i - 1);
    const Value& old_slot = data[key.c_str()];
    if (!old_slot.is_table()) {
      log_.error("Slot %s could not be found", key);
      continue;
    }
    Value slot = load_slot(i);
    if (slot.is_nil()) slot = create_slot(i);
    if (slot.is_nil()) {
      log_.error("slot %d could not be made for the import", i);
      continue;
    }
    storage_mappings::append_slot(old_slot, slot);
    save_slot(slot, i);
  }
  const Value& global_data = data["global_data"];
  if (global_data.is_nil()) {
    log_.error("Global data could not be found in plist file %s", file);
  } else {
    storage_mappings::append_global(global_data, global);
  }
  const Value& token = data["privacy_policy_token"];
  if (token.is_nil()) {
    log_.error("Privacy Policy token data could not be found in plist file %s", file);
  } else {
    storage_mappings::append_pp_token(token, global);
  }
  // The mark is set even when slots or global data were absent, so a file that parsed is not
  // imported again.
  global.set("plist_imported", config_.version_string);
  save_global(global);
  log_.info("plist import finished");
}

void Storage::import_dotnet(const std::string& dir) {
  if (config_.game != "vh1" || config_.platform != "desktop") {
    log_.debug("only for legacy vh1-desktop. skipping");
    return;
  }
  Value global = load_global();
  if (global["dotnet_imported"].truthy()) {
    log_.debug("dotnet was already imported. skipping");
    return;
  }
  log_.info("importing dotnet from dir %s", dir);
  for (int i = 1; i <= 3; ++i) {
    std::string file = fmt::sprintf("%s/slot%i.data", dir, i);
    log_.debug("importing %s", file);
    std::string bytes;
    ReadStatus st = read_file(file, bytes);
    if (st == ReadStatus::missing) {
      log_.debug("dotnet slot could not be found at %s", file);
      continue;
    }
    Value parsed;
    // Missing files have left the loop by now, so this text stands only for a file over the size
    // limit; the branches below replace it when bytes were read.
    std::string err = "the file is too large";
    if (st == ReadStatus::ok) {
      if (config_.dotnet_slot_parser) {
        std::tie(parsed, err) = config_.dotnet_slot_parser(bytes);
      } else {
        err = "no older-slot parser in this build";
      }
    }
    if (!parsed.is_table()) {
      log_.error("error parsing dotnet slot file %s. %s", file, err);
      continue;
    }
    Value slot = load_slot(i, true);
    if (slot.is_nil()) slot = create_slot(i);
    if (slot.is_nil()) {
      log_.error("slot %d could not be made for the import", i);
      continue;
    }
    // Values from the older file win over the slot's own, while keys it lacks keep what the slot
    // had.
    deep_merge(slot, parsed, 0);
    save_slot(slot, i, true);
    // Set only after a slot was merged. If none was found or parsed, the record is saved without a
    // new mark and the next run looks again.
    global.set("dotnet_imported", config_.version_string);
  }
  save_global(global, true);
  log_.info("dotnet import finished");
}
