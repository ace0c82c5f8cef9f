/*
 * Keeps the player's settings, the global record and the numbered slots as files, written and read
 * through a layer that init picks. Loads check what they get: a damaged file is moved aside, or
 * its name is protected from overwriting when the move fails, and the caller receives an empty
 * table or nil. Slot saves pass through save_slot, which writes at once or, while a HeldSlotSaves
 * object lives, holds the latest record until the outermost one ends. The rest ranks slots by
 * progress, builds a slot from a restore answer in JSON, and gives the shell a settings store that
 * starts the storage on first use. Until init has been given a file system, loads come back empty
 * and writes return false.
 */
#include "all/storage.h"

#include "all/game_module.h"
#include "all/shell.h"
#include "all/storage_mappings.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "all/services/services.h"
#include "all/signals.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/dump.h"
#include "lib/zcore/log.h"
#include "lib/zcore/persistence.h"
#include "lib/zcore/save_reader.h"
#include "platform/filesystem.h"
#include "version.h"

using zcore::Value;

// The one object that the settings store at the end of the file works on. It has no layer until
// init runs.
Storage storage;

// The one "storage" logger, shared with the import code.
zcore::Logger& storage_logger() {
  // A function-local static, so the logger exists whenever it is first asked for, even from
  // another file's static initialiser.
  static zcore::Logger& log = zcore::log::root().child("storage");
  return log;
}

namespace {

zcore::Logger& log_ = storage_logger();

// Built on first use, so a layer can be registered during static initialisation whatever order the
// files are initialised in.
std::map<std::string, Storage::LayerFactory>& layer_factories() {
  static std::map<std::string, Storage::LayerFactory> f;
  return f;
}

// Names of files whose damaged content could not be moved aside: never overwritten.
std::set<std::string>& protected_files() {
  // keep_damaged adds names, write_record_file and remove refuse them, and init clears the set.
  static std::set<std::string> s;
  return s;
}

const char* flag_text(bool b) {
  return b ? "true" : "false";
}

// A key as log text.
std::string key_text(const Value& k) {
  if (k.is_string()) return k.as_string();
  if (k.is_number()) return k.describe();
  return k.describe();
}

// A finite number, or `def`.
double finite_or(const Value& v, double def) {
  // Nil, strings, NaN and infinity all give `def`, so one odd field in a save cannot spoil a sum
  // or a comparison of slots.
  if (!v.is_number() || !std::isfinite(v.as_number())) return def;
  return v.as_number();
}

// Infinity equals its own floor, so the finite test is what refuses it. 2.0 passes and 2.5 does
// not.
bool is_whole(const Value& v) {
  return v.is_number() && std::isfinite(v.as_number()) &&
         std::floor(v.as_number()) == v.as_number();
}

// A table whose entries are exactly its list 1..n.
bool is_list(const Value& v) {
  // An entry outside 1..n makes the count larger than the length, or sits in the hash part; either
  // one refuses the table.
  return v.is_table() && v.as_table()->count() == static_cast<size_t>(v.length()) &&
         v.as_table()->hash().empty();
}

}  // namespace

// save_settings copies these keys and drops the others, so a new setting must be listed here or it
// is lost at the next save, including one passed to the settings store's keep.
const std::vector<std::string> Storage::SETTINGS_PARAMS = {
    "fps",
    "fullscreen",
    "height",
    "texture_size",
    "volume_fx",
    "volume_music",
    "volume_vibration",
    "vsync",
    "width",
    "msaa",
    "locale",
    "large_pointer",
    "highdpi",
    "pause_on_switch",
    "key_pow_1",
    "key_pow_2",
    "key_pow_3",
    "key_hero_1",
    "key_hero_2",
    "key_hero_3",
    "key_wave",
    "key_wave_info",
    "key_show_noti",
    "key_pointer",
    "key_up",
    "key_down",
    "key_left",
    "key_right",
    "joy_pointer_power",
    "joy_pointer_speed",
    "joy_pointer_threshold",
    "joy_pointer_accel",
    "joy_pointer_accel_max",
    "joy_pointer_accel_timeout",
    "joy_rate_limit_delay",
    "joy_rate_limit_delay_repeat",
    "joy_y_axis_factor",
    "nav_key_step",
    "nav_key_step_alt",
    // Not set by the game: a settings file may name the challenge share key (see challenges).
    "challenge_share_key",
};

// load_slot refuses a slot in which one of these is not a table and moves its file aside. A slot
// template therefore has to hold all of them, or a new slot fails its first load.
const std::vector<std::string> Storage::SLOT_MANDATORY_KEYS = {"levels", "upgrades", "heroes"};

StorageConfig StorageConfig::defaults() {
  StorageConfig c;
  c.game = std::string(VH_GAME);
  c.platform = std::string(VH_PLATFORM);
  c.version_string = std::string(version.string);
  c.bundle_id = std::string(version.bundle_id);
  // Uses c.bundle_id, so it has to come after that field is set.
  c.older_plist_path = "/data/data/" + c.bundle_id + "/files/.Defaults.plist";
  c.now = [] { return static_cast<double>(std::time(nullptr)); };
  return c;
}

// ---------------------------------------------------------------------------------------
// Set-up

void Storage::register_layer(const std::string& name, LayerFactory factory) {
  // The last factory registered under a name wins. init looks the name up once, so a registration
  // made later has no effect until the next init.
  layer_factories()[name] = std::move(factory);
}

// Can run again: the active slot, the cached template, the protected names and the old layer are
// dropped before the new file system is looked at. With null `files` no layer is made, and ready()
// then refuses the file calls.
void Storage::init(std::shared_ptr<storage_io::SaveFileSystem> files, StorageConfig config) {
  config_ = std::move(config);
  // save_settings calls the clock without testing it, and calling an empty std::function throws.
  if (!config_.now) config_.now = [] { return static_cast<double>(std::time(nullptr)); };
  files_ = std::move(files);
  active_slot_idx.reset();
  template_ = Value();
  template_loaded_ = false;
  protected_files().clear();
  layer_.reset();
  storage_mappings::configure(config_);
  if (!files_) {
    log_.error("storage started without a save directory");
    return;
  }
  if (!config_.storage_io.empty()) {
    auto it = layer_factories().find(config_.storage_io);
    if (it != layer_factories().end()) {
      layer_ = it->second(files_);
    } else {
      log_.error("storage layer %s is not known; using the generic layer", config_.storage_io);
    }
  }
  // Reached when no layer was named, when the name is unknown, and also when the factory returned
  // null.
  if (!layer_) layer_ = std::make_unique<storage_io::StorageIoGeneric>(files_);
}

// The guard at the head of the file operations. It logs on each failed call, which is why is_busy
// and update, meant for polling, test layer_ themselves.
bool Storage::ready() const {
  if (layer_) return true;
  log_.error("storage has no save directory yet");
  return false;
}

std::string Storage::get_settings_name() const {
  return SETTINGS_FILE + config_.extension;
}

std::string Storage::slot_file(int idx) const {
  return get_slot_name(idx);
}

std::string Storage::get_slot_name(int idx) const {
  return fmt::sprintf(SLOT_FILE_FMT, idx) + config_.extension;
}

bool Storage::is_busy() const {
  return layer_ && layer_->is_busy();
}

void Storage::update(double dt) {
  if (layer_) layer_->update(dt);
}

// ---------------------------------------------------------------------------------------
// Files

storage_io::LoadResult Storage::load_record(const std::string& name, bool force) {
  if (!ready()) return {};
  return layer_->load_file(name, force);
}

// A missing file and a damaged one both come back as nil here; callers that must tell them apart
// use load_record and look at the status.
Value Storage::load_record_file(const std::string& name, bool force_load) {
  storage_io::LoadResult r = load_record(name, force_load);
  return r.ok ? r.value : Value();
}

// A failed write is not committed. With `commit` false the data has gone to the layer but no
// commit is asked for.
bool Storage::write_record_file(const std::string& name, const Value& table, bool commit) {
  if (!ready()) return false;
  // The file under a protected name still holds the player's damaged data, so a write would
  // destroy it. The refusal lasts until the next init.
  if (protected_files().count(name)) {
    log_.error("refusing to overwrite %s: it holds damaged data that could not be moved aside",
               name);
    log_.error("Error writing %s", name);
    return false;
  }
  bool ok = layer_->write_file(name, table);
  if (!ok) {
    log_.error("Error writing %s", name);
  } else if (commit) {
    layer_->commit();
  }
  return ok;
}

bool Storage::remove(const std::string& name, bool commit) {
  if (!ready()) return false;
  if (protected_files().count(name)) {
    log_.error("refusing to remove %s: it holds damaged data that could not be moved aside", name);
    return false;
  }
  // A failed removal is not committed, and delete_slot announces a deletion only when this returns
  // true.
  bool ok = layer_->remove_file(name);
  if (ok && commit) layer_->commit();
  return ok;
}

// After a successful move the name is free for a fresh save. After a failed one the name is
// protected instead, so in both cases the damaged content survives the next write.
void Storage::keep_damaged(const std::string& name, const char* what) {
  if (!ready()) return;
  if (auto kept = layer_->keep_aside(name, "damaged")) {
    log_.error("damaged %s file %s kept as %s", what, name, *kept);
  } else {
    protected_files().insert(name);
    log_.error("damaged %s file %s could not be moved aside; it will not be overwritten", what,
               name);
  }
}

// Nothing is returned in three cases: no layer, no such file, or a failed move. Unlike
// keep_damaged, a failed move here does not protect the name.
std::optional<std::string> Storage::keep_slot_aside(int idx, const std::string& why) {
  if (!ready()) return std::nullopt;
  const std::string name = slot_file(idx);
  if (!files_->exists(name)) return std::nullopt;
  std::optional<std::string> kept = layer_->keep_aside(name, why);
  if (kept) log_.info("slot file %s kept as %s", name, *kept);
  return kept;
}

// Copies the present file to a numbered name before saving over it. If the old file cannot be read
// or the copy cannot be written, the slot stays as it was and the result is false.
bool Storage::replace_slot(const Value& record, int idx, bool should_sync) {
  if (!ready()) return false;
  const std::string name = slot_file(idx);
  if (files_->exists(name)) {
    // The raw text is copied rather than a parsed record, so a file whose content no longer parses
    // is kept too.
    storage_io::FileRead old = files_->read(name);
    if (old.status != storage_io::FileRead::Status::ok) {
      log_.error("slot %d is not replaced: its file %s could not be read: %s", idx, name,
                 old.message);
      return false;
    }
    // Splits at the last dot so that the number goes before the extension: x.dat is kept as
    // x.replaced-1.dat, or as x.replaced-2.dat when the first is taken.
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    std::optional<std::string> kept;
    // Stops at the first free number. With all 999 taken `kept` stays empty, and the save is
    // refused below instead of overwriting an earlier copy.
    for (int n = 1; n <= 999 && !kept; ++n) {
      std::string candidate = stem + ".replaced-" + std::to_string(n) + ext;
      if (!files_->exists(candidate)) kept = std::move(candidate);
    }
    std::string message;
    if (!kept || !files_->write(*kept, old.text, message)) {
      log_.error("slot %d is not replaced: its file %s could not be kept: %s", idx, name,
                 kept ? message : std::string("every numbered name is taken"));
      return false;
    }
    log_.info("slot file %s kept as %s", name, *kept);
  }
  // While saves are held, true from here means that the record is queued, not that it is on disk.
  return save_slot(record, idx, should_sync);
}

std::string Storage::serialize_slot_text(const Value& table) const {
  return zcore::persistence::serialize_to_string(table);
}

// Absent text, text that cannot be read and tables nested too deep all give nil, each with an
// error in the log.
Value Storage::deserialize_slot_text(std::optional<std::string_view> text) const {
  if (!text) {
    log_.error("Error deserializing. data is nil");
    return Value();
  }
  zcore::SaveReadResult r = zcore::read_save_text(*text);
  // Text can be well formed and still nest too deep. Its tables are handed to release before the
  // assignment drops them, and the new result has ok false, so control goes on into the error
  // branch below.
  if (r.ok && zcore::nests_deeper_than(r.value)) {
    storage_io::release(r.value);
    r = {false, {}, "tables nest deeper than " + std::to_string(zcore::kMaxSaveDepth), false};
  }
  if (!r.ok) {
    if (r.build_failed) {
      log_.error("Error parsing chunk. %s", r.error);
    } else {
      log_.error("Error loading chunk. %s", r.error);
    }
    return Value();
  }
  return r.value;
}

// ---------------------------------------------------------------------------------------
// Settings and global record

namespace {

// Whether a load found a file that exists but gives no record.
bool damaged_record(const storage_io::LoadResult& r) {
  using S = storage_io::LoadResult::Status;
  // A missing file is not damaged.
  if (r.status == S::damaged || r.status == S::unreadable) return true;
  // A file that loads but yields something other than a table, such as a bare string, counts as
  // damaged; one that yields nil does not.
  return r.ok && r.value.truthy() && !r.value.is_table();
}

}  // namespace

// Returns a table on every path. A damaged file is put aside first, so that a later save does not
// write over it.
Value Storage::load_settings() {
  storage_io::LoadResult r = load_record(get_settings_name(), false);
  if (r.ok && r.value.is_table()) return r.value;
  if (damaged_record(r)) keep_damaged(get_settings_name(), "settings");
  return Value::table();
}

// Builds a fresh table from the listed keys, so the caller's record is not changed and its other
// keys do not reach the file.
bool Storage::save_settings(const Value& record, bool should_sync) {
  Value copy = Value::table();
  for (const std::string& k : SETTINGS_PARAMS) {
    Value key(k);
    copy.set(key, record.get(key));
  }
  // The timestamp is not among the listed keys, so it comes from the clock at each save and not
  // from the record.
  copy.set("timestamp", std::floor(config_.now()));
  bool ok = write_record_file(get_settings_name(), copy, should_sync);
  if (ok) {
    signals::emit(SGN_SETTINGS_SAVED, should_sync);
  } else {
    log_.error("error saving settings");
  }
  return ok;
}

// Same contract as load_settings: a table on every path, with a damaged file put aside first.
Value Storage::load_global() {
  std::string name = GLOBAL_FILE + config_.extension;
  storage_io::LoadResult r = load_record(name, false);
  if (r.ok && r.value.is_table()) return r.value;
  if (damaged_record(r)) keep_damaged(name, "global");
  return Value::table();
}

// Unlike the settings, the record is written whole, with no key filter and no signal.
bool Storage::save_global(const Value& record, bool should_sync) {
  return write_record_file(GLOBAL_FILE + config_.extension, record, should_sync);
}

// ---------------------------------------------------------------------------------------
// Slots

const Value& Storage::slot_template() {
  // The flag is set before the game is asked, so a failure is not retried until init clears it.
  // The reference is to the shared template; copy it before changing anything.
  if (!template_loaded_) {
    template_loaded_ = true;
    // The game's template, asked once per storage start.
    const std::optional<Value> t = game_module().slot_template();
    if (t && t->is_table()) {
      template_ = *t;
    } else {
      // Without its template a new slot still passes the slot check, so the game goes on.
      log_.error("the slot template could not be loaded; new slots start empty");
      template_ = Value::table();
      template_.set("gems", 0);
      for (const char* k : {"achievements", "levels", "upgrades", "seen", "bag"}) {
        template_.set(k, Value::table());
      }
      Value heroes = Value::table();
      heroes.set("status", Value::table());
      template_.set("heroes", heroes);
    }
  }
  return template_;
}

// Values refer to their tables, so without the deep copy a change to one slot would show in the
// template and in every slot made after it.
Value Storage::new_slot(int idx) {
  return zcore::deep_copy(slot_template());
}

// Returns nil when there is no index, no file, or a record that is refused. Defaults and repairs
// are made in memory and reach the file with the next save of the slot.
Value Storage::load_slot(std::optional<int> idx, bool force) {
  if (!idx) idx = active_slot_idx;
  if (!idx) {
    log_.error("slot idx is nil");
    return Value();
  }
  std::string name = slot_file(*idx);
  // When the cached table is the held record itself, a load without force returns it with its
  // changes already in it, so the write can stay held.
  if (held_ && held_->idx == *idx) {
    // A load sees what the held save will write: a record other than the cached table (a new
    // slot) or one read afresh from the file is written first.
    storage_io::LoadResult cached = load_record(name, false);
    if (force || !cached.ok || cached.value != held_->record) write_held_slot();
  }
  // Asked again after the held save may have been written, because `cached` can be out of date by
  // now.
  storage_io::LoadResult r = load_record(name, force);
  if (!r.ok || !r.value.is_table()) {
    if (damaged_record(r)) keep_damaged(name, "slot");
    return Value();
  }
  Value slot = r.value;
  for (const std::string& k : SLOT_MANDATORY_KEYS) {
    const Value& v = slot[k.c_str()];
    if (v.truthy() && v.is_table()) continue;
    log_.error("loaded slot %d has invalid data for %s. removing.", *idx, k);
    // Moved aside, never deleted: the player's data stays on the device.
    keep_damaged(name, "slot");
    // A refused record that nobody else holds is released now, even when its text made
    // its tables refer to one another.
    if (!r.cached) zcore::break_cycles(slot);
    // If the move failed, the file is still there under its own name, so no deletion is announced.
    if (!protected_files().count(name)) signals::emit(SGN_SLOT_DELETED, *idx);
    return Value();
  }
  if (slot["gems"].is_nil()) slot.set("gems", 0);
  if (slot["bag"].is_nil()) slot.set("bag", Value::table());

  const Value& status = slot["heroes"]["status"];
  // A slot whose heroes have no status table skips both the hero and the skill repair and is still
  // returned.
  if (status.is_table()) {
    // Only the heroes the slot lacks are copied from the template, together, as a new slot
    // would hold them; a slot that has them all (every load but the first after an update)
    // copies nothing.
    const Value& known = slot_template()["heroes"]["status"];
    if (known.is_table()) {
      Value missing = Value::table();
      bool any = false;
      for (const Value& hero : known.as_table()->keys()) {
        if (!status.get(hero).is_nil()) continue;
        missing.set(hero, known.get(hero));
        any = true;
      }
      if (any) {
        // The copy keeps the template's tables out of the slot, where later play would change
        // them.
        const Value own = zcore::deep_copy(missing);
        for (const Value& hero : known.as_table()->keys()) {
          // Nil here means that the slot already had this hero, whose record must not be replaced.
          if (own.get(hero).is_nil()) continue;
          log_.debug("adding missing hero %s to savegame", key_text(hero));
          status.set(hero, own.get(hero));
        }
      }
    }
    for (const Value& hero : status.as_table()->keys()) {
      const Value& skills = status.get(hero)["skills"];
      if (!skills.is_table()) continue;
      for (const Value& skill : skills.as_table()->keys()) {
        const Value& level = skills.get(skill);
        // 4, -1, a string and NaN are all reset to 0, since NaN fails both comparisons. Fractions
        // between 0 and 3 pass.
        bool valid = level.is_number() && level.as_number() >= 0 && level.as_number() <= 3;
        if (valid) continue;
        log_.error("hero %s skill %s outside valid range... patching to 0", key_text(hero),
                   key_text(skill));
        skills.set(skill, 0);
      }
    }
  }
  return slot;
}

// Stamps the version into the caller's own table, not a copy. While saves are held, true means
// queued; the write comes later and a failure then shows only in the log.
bool Storage::save_slot(const Value& record, std::optional<int> idx, bool should_sync) {
  if (!idx) idx = active_slot_idx;
  if (!idx) {
    log_.error("slot idx is nil");
    return false;
  }
  if (!record.is_table()) {
    log_.error("slot %d to save is not a table: %s", *idx, record.describe());
    return false;
  }
  record.set("version_string", config_.version_string);
  if (hold_depth_ > 0) {
    // One save is held at a time, so a save of another slot first writes the one that is waiting.
    if (held_ && held_->idx != *idx) write_held_slot();
    // A request to sync is not lost when a later save replaces the held one: slot 1 saved with
    // sync and then without is written once, with sync. It does not pass to another slot, because
    // the line above has emptied held_ by then.
    const bool sync = should_sync || (held_ && held_->should_sync);
    held_ = HeldSave{record, *idx, sync};
    return true;
  }
  return write_slot(record, *idx, should_sync);
}

bool Storage::write_slot(const Value& record, int idx, bool should_sync) {
  log_.debug("saving slot:%d should sync:%s", idx, flag_text(should_sync));
  bool ok = write_record_file(slot_file(idx), record, should_sync);
  // Listeners are told only after the write succeeded.
  if (ok) {
    signals::emit(SGN_SLOT_SAVED, idx, should_sync);
  } else {
    log_.error("error saving slot %d", idx);
  }
  return ok;
}

void Storage::write_held_slot() {
  if (!held_) return;
  // held_ is emptied before the write, because the write emits a signal. A listener that loads or
  // saves a slot must not find this save still waiting and write it a second time.
  HeldSave h = std::move(*held_);
  held_.reset();
  write_slot(h.record, h.idx, h.should_sync);
}

Storage::HeldSlotSaves::HeldSlotSaves(Storage& s) : storage_(s) {
  // A depth and not a flag, so holders can nest.
  ++storage_.hold_depth_;
}

Storage::HeldSlotSaves::~HeldSlotSaves() {
  // With two nested holders the inner end takes the depth from 2 to 1 and writes nothing; the
  // outer end takes it to 0 and writes.
  if (--storage_.hold_depth_ == 0) storage_.write_held_slot();
}

// Needs an explicit index: unlike load_slot and save_slot, it does not fall back to the active
// slot.
bool Storage::delete_slot(std::optional<int> idx) {
  if (!idx) {
    log_.error("slot idx is nil");
    return false;
  }
  // Deleted after it was saved: the held save is not written.
  if (held_ && held_->idx == *idx) held_.reset();
  bool ok = remove(slot_file(*idx), true);
  if (ok) signals::emit(SGN_SLOT_DELETED, *idx);
  return ok;
}

Value Storage::create_slot(int idx) {
  Value slot = new_slot(idx);
  save_slot(slot, idx, true);
  // Read back through load_slot, so the caller gets the record after the usual checks. While saves
  // are held, this load writes the new slot first, as the cache does not hold that record yet.
  return load_slot(idx);
}

void Storage::set_active_slot(std::optional<int> idx) {
  if (!idx) {
    log_.error("slot idx is nil");
    return;
  }
  // The existence test is a full load, with its repairs and its moving aside of damaged files. On
  // failure the former active slot stays active.
  if (load_slot(idx).is_nil()) {
    log_.error("slot %d must exist before setting it as active", *idx);
    return;
  }
  active_slot_idx = idx;
  signals::emit(SGN_SLOT_CHANGED, *idx);
}

// ---------------------------------------------------------------------------------------
// Queries

double Storage::get_slot_progress(const Value& slot) const {
  // -1 sets something that is no slot apart from an empty slot, which scores 0.
  if (!slot.is_table()) {
    log_.paranoid("slot is nil");
    return -1;
  }
  const Value& levels = slot["levels"];
  double total = 0;
  // A stage gives its stars plus one for each of entries 2 and 3 that is set, so 3 stars with both
  // set add 5. Stages beyond last_level do not count.
  for (int i = 1; i <= config_.last_level; ++i) {
    const Value& rec = levels[i];
    if (!rec.is_table()) continue;
    total += finite_or(rec["stars"], 0);
    if (rec[2].truthy()) total += 1;
    if (rec[3].truthy()) total += 1;
  }
  const Value& lv = slot["last_victory"];
  if (lv.is_table()) {
    const Value& rec = levels.get(lv["level_idx"]);
    double stars = finite_or(lv["stars"], 0);
    const Value& mode = lv["level_mode"];
    // The last victory may already be in the stage's record. If its mode is recorded, only a
    // campaign gain is added: 3 stars over a recorded 1 adds 2. If the mode is not recorded, all
    // its stars are added.
    if (rec.is_table() && !mode.is_nil() && rec.get(mode).truthy()) {
      double had = finite_or(rec["stars"], 0);
      if (mode == Value(GAME_MODE_CAMPAIGN) && stars > had) total += stars - had;
    } else {
      total += stars;
    }
  }
  // Bounds what odd saves can claim, negative stars included.
  total = std::clamp(total, 0.0, static_cast<double>(config_.max_stars));
  // Dumping the tables is costly, so the text is built only when the level is on.
  if (log_.enabled(zcore::log::PARANOID_LEVEL)) {
    log_.paranoid("slot progress %s\nlevels:%s\nlast_victory:%s", Value(total).describe(),
                  zcore::getdump(levels), zcore::getdump(lv.is_table() ? lv : Value::table()));
  }
  return total;
}

SlotStats Storage::get_slot_stats(const Value& slot) const {
  SlotStats s;
  s.progress = get_slot_progress(slot);
  const Value& levels = slot["levels"];
  if (levels.is_table()) {
    // Walks every entry of the table, so a stage beyond last_level counts here though it adds
    // nothing to the progress.
    levels.as_table()->for_each([&](const Value&, const Value& rec) {
      if (rec[2].is_number()) ++s.heroic;
      if (rec[3].is_number()) ++s.iron;
    });
  }
  return s;
}

double Storage::get_challenge_progress(const Value& slot) const {
  double total = 0;
  const Value& done = slot["challenges_completed"];
  if (done.is_table()) {
    done.as_table()->for_each(
        [&](const Value&, const Value& c) { total += finite_or(c["stars"], 0); });
  }
  return total;
}

// A table beats anything that is not one. Between two tables the first difference decides, in the
// order progress, challenge stars, gems, crowns: with equal progress, 5 challenge stars beat 3
// whatever the gems. A full tie gives `a`.
Value Storage::get_best_slot(const Value& a, const Value& b) const {
  bool has_a = a.is_table(), has_b = b.is_table();
  if (!has_a && !has_b) return Value();
  if (!has_a) return b;
  if (!has_b) return a;
  double ka[4] = {get_slot_progress(a), get_challenge_progress(a), finite_or(a["gems"], 0),
                  finite_or(a["crowns"], 0)};
  double kb[4] = {get_slot_progress(b), get_challenge_progress(b), finite_or(b["gems"], 0),
                  finite_or(b["crowns"], 0)};
  for (int i = 0; i < 4; ++i) {
    if (ka[i] != kb[i]) return ka[i] > kb[i] ? a : b;
  }
  return a;
}

// ---------------------------------------------------------------------------------------
// Restore

Value Storage::restore_slot(const Value& record) {
  // Builds the slot in memory from a copy of the template and saves nothing. A record that is no
  // table or is for another game is refused whole; after that each field stands alone, and a bad
  // one is logged while the rest still apply.
  if (!record.is_table()) {
    log_.error("restore data is invalid :%s", record.describe());
    return Value();
  }
  if (record["game"] != Value(config_.game)) {
    log_.error("restore data is not for this game");
    return Value();
  }
  auto refuse = [](const char* field, const std::string& why) {
    log_.error("restore field %s refused: %s", field, why);
  };
  Value slot = new_slot(0);

  const Value& achievements = record["restore_achievements"];
  if (!achievements.is_nil()) {
    if (!is_list(achievements)) {
      refuse("restore_achievements", "not a list of ids but " + achievements.describe());
    } else {
      // `mine` refers to the slot's own table, so the ids set below appear in the slot without
      // being stored back.
      Value mine = slot["achievements"];
      if (!mine.is_table()) {
        mine = Value::table();
        slot.set("achievements", mine);
      }
      for (int i = 1; i <= achievements.length(); ++i) {
        const Value& id = achievements[i];
        if (!id.is_string() || id.as_string().empty()) {
          refuse("restore_achievements",
                 "entry " + std::to_string(i) + " is not an id: " + id.describe());
          continue;
        }
        mine.set(id, true);
      }
    }
  }

  const Value& levels = record["restore_levels"];
  if (!levels.is_nil()) {
    const Value& n_value = levels["last_unlocked_index"];
    if (!levels.is_table()) {
      refuse("restore_levels", "not a record but " + levels.describe());
    } else if (!n_value.is_nil() && !(is_whole(n_value) && n_value.as_number() >= 0)) {
      refuse("restore_levels", "last_unlocked_index is not a stage number: " + n_value.describe());
    } else if (!n_value.is_nil()) {
      // A bad difficulty or star count does not refuse the stages: the normal difficulty and 3
      // stars stand in.
      int d = DIFFICULTY_NORMAL;
      const Value& d_value = levels["difficulty"];
      if (!d_value.is_nil()) {
        if (is_whole(d_value) && d_value.as_number() >= DIFFICULTY_EASY &&
            d_value.as_number() <= DIFFICULTY_HARD) {
          d = static_cast<int>(d_value.as_number());
        } else {
          refuse("restore_levels.difficulty",
                 "not a difficulty: " + d_value.describe() + "; the normal difficulty is recorded");
        }
      }
      double s = 3;
      const Value& s_value = levels["stars"];
      if (!s_value.is_nil()) {
        if (is_whole(s_value) && s_value.as_number() >= 1 && s_value.as_number() <= 3) {
          s = s_value.as_number();
        } else {
          refuse("restore_levels.stars",
                 "not 1 to 3 stars: " + s_value.describe() + "; 3 stars are recorded");
        }
      }
      double n = n_value.as_number();
      // Limited while still a double, because converting a number too large for int is undefined.
      int last = static_cast<int>(std::min(n, static_cast<double>(config_.last_level)));
      Value fresh = Value::table();
      for (int i = 1; i <= last; ++i) {
        // All three entries get the difficulty, so a restored stage counts as done in each mode.
        Value rec = Value::list({d, d, d});
        rec.set("stars", s);
        fresh.set(i, rec);
      }
      // Stages 1 to n are written as finished and n + 1 as an empty record. With n = 2 and
      // last_level = 5, stages 1 and 2 are filled and 3 is empty; with n = 5 or more nothing
      // follows the last stage.
      if (n < config_.last_level) fresh.set(last + 1, Value::table());
      slot.set("levels", fresh);
      slot.set("difficulty", d);
    }
  }

  const Value& hero_levels = record["restore_hero_levels"];
  // With hero_xp_ephemeral set the field is passed over without a message.
  if (!hero_levels.is_nil() && !config_.hero_xp_ephemeral) {
    if (!hero_levels.is_table()) {
      refuse("restore_hero_levels", "not a record but " + hero_levels.describe());
    } else {
      const Value& status = slot["heroes"]["status"];
      for (const Value& hero : hero_levels.as_table()->keys()) {
        const Value& level = hero_levels.get(hero);
        if (!hero.is_string()) {
          refuse("restore_hero_levels", "hero name " + hero.describe() + " is not a name");
          continue;
        }
        if (!(is_whole(level) && level.as_number() >= 0)) {
          refuse("restore_hero_levels",
                 "level of " + hero.as_string() +
                     " is not a whole number of at least 0: " + level.describe());
          continue;
        }
        const Value& hs = status.get(hero);
        // Heroes the template does not know are skipped, so a restore cannot add new ones.
        if (!hs.is_table()) {
          log_.error("could not find hero %s", hero.as_string());
          continue;
        }
        double l = level.as_number();
        double xp = 0;
        const auto& th = config_.hero_xp_thresholds;
        if (l >= 2 && !th.empty()) {
          // Level 2 takes the first threshold, so level 5 takes index 3. Levels above 10 count as
          // 10, and a list shorter than that gives its last entry. Levels 0 and 1 keep 0 xp.
          int clamped = static_cast<int>(std::clamp(l, 2.0, 10.0));
          size_t i = std::min(static_cast<size_t>(clamped - 2), th.size() - 1);
          xp = th[i];
        }
        hs.set("xp", xp);
      }
    }
  }

  const Value& gems = record["restore_gems"];
  if (!gems.is_nil()) {
    // The upper limit keeps the count within a 32-bit signed integer.
    if (is_whole(gems) && gems.as_number() >= 0 &&
        gems.as_number() <= std::numeric_limits<int32_t>::max()) {
      slot.set("gems", gems);
    } else {
      refuse("restore_gems", "not a gem count: " + gems.describe());
    }
  }
  return slot;
}

namespace {

// from_json calls itself once per nesting level, so this limit also bounds its use of the stack.
constexpr int max_json_depth = 64;
// 4 MiB, that is 4194304 bytes.
constexpr size_t max_json_size = 4u << 20;

// Deepest nesting of arrays and objects in a JSON text, strings skipped.
int json_depth(std::string_view s) {
  // Scans the text without parsing it, so the depth is known before any value is built. {"a": [1,
  // "[["]} gives 2, as brackets inside a string do not count.
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (in_string) {
      // Skips the escaped character too, so that an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"')
      in_string = true;
    else if (c == '[' || c == '{')
      deepest = std::max(deepest, ++depth);
    else if (c == ']' || c == '}')
      --depth;
  }
  return deepest;
}

// Integers become doubles, which are exact up to 2^53. JSON null falls to the default case and
// gives nil.
Value from_json(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Value(static_cast<double>(j.get<int64_t>()));
    case nlohmann::json::value_t::number_unsigned:
      return Value(static_cast<double>(j.get<uint64_t>()));
    case nlohmann::json::value_t::number_float:
      return Value(j.get<double>());
    case nlohmann::json::value_t::string:
      return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      Value t = Value::table();
      // Lists count from 1, as is_list and restore_slot expect. The index also moves past a null,
      // so [7, null, 9] puts 9 at 3.
      double i = 1;
      for (const auto& e : j) {
        t.set(Value(i), from_json(e));
        i += 1;
      }
      return t;
    }
    case nlohmann::json::value_t::object: {
      Value t = Value::table();
      for (auto it = j.begin(); it != j.end(); ++it) t.set(Value(it.key()), from_json(it.value()));
      return t;
    }
    default:
      return Value();
  }
}

}  // namespace

std::optional<Value> Storage::read_restore_json(std::string_view text) {
  // Size and depth are tested before the parser runs, so an oversized answer costs one scan at
  // most.
  if (text.size() > max_json_size) {
    log_.error("restore answer of %d bytes is too large", static_cast<long long>(text.size()));
    return std::nullopt;
  }
  if (json_depth(text) > max_json_depth) {
    log_.error("restore answer nests deeper than %d", max_json_depth);
    return std::nullopt;
  }
  try {
    // With exceptions off, a syntax error gives a discarded value, tested below; the catch is for
    // what else may be thrown while parsing or converting.
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
      log_.error("restore answer is not JSON");
      return std::nullopt;
    }
    // Any valid JSON is returned, even a bare number or null; restore_slot is what refuses a value
    // that is not a table.
    return from_json(j);
  } catch (const std::exception& e) {
    log_.error("restore answer is not JSON: %s", e.what());
    return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------
// The shell's settings hook

namespace {

class StorageSettingsStore : public shell::SettingsStore {
 public:
  std::optional<Value> load_settings() override {
    // The first load starts the storage and later ones find the layer in place. Nothing returned
    // means that there is no save directory, which differs from the empty table given when there
    // are no settings yet.
    if (!storage.layer()) {
      std::string dir = platform::fs::get_save_directory();
      if (dir.empty()) {
        log_.error("no save directory: the settings cannot be loaded");
        return std::nullopt;
      }
      // The features table names the file layer; the generic one is the default.
      StorageConfig config = StorageConfig::defaults();
      const Value& io = services::features().get("storage_io");
      if (io.is_string() && io.as_string() != "storage_io_generic")
        config.storage_io = io.as_string();
      storage.init(std::make_shared<storage_io::DirectoryFileSystem>(dir), std::move(config));
    }
    return storage.load_settings();
  }
  void update(double dt) override { storage.update(dt); }
  void keep(const std::string& key, const Value& value) override {
    if (!storage.layer()) return;  // no save directory: nothing is kept, as nothing was read
    // Reads all the settings, changes one and writes them back, because save_settings replaces the
    // whole file and would otherwise lose the rest.
    Value settings = storage.load_settings();
    if (!settings.is_table()) settings = Value::table();
    settings.set(key, value);
    if (!storage.save_settings(settings)) log_.error("the setting %s could not be kept", key);
  }
};

}  // namespace

shell::SettingsStore& storage_settings_store() {
  static StorageSettingsStore store;
  return store;
}
