/*
 * Reads, writes and shares challenge codes: strings of hexadecimal fields, scrambled with a shared
 * key, that describe a stage and its restrictions. The format tables drive both directions. A code
 * is unscrambled, checked by readable_plain and split by parse into an AcidData, which
 * decode_acid_for_game turns into the rules of a battle; serialize and ofuscate go the other way.
 * Links pass through extract_acid_from_url, which drops rewards and writes the code anew. The
 * settings given to init supply keys, host, clock and remote values. Schedule filtering, list
 * sorting and a self-test complete it.
 */
#include "all/challenges.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <type_traits>

#include <fmt/format.h>

#include "all/game_module.h"
#include "all/services/services.h"
#include "features_settings.h"
#include "globals.h"
#include "lib/zcore/format.h"
#include "lib/zcore/log.h"
#include "lib/zcore/pattern.h"
#include "lib/zcore/redact.h"
#include "lib/zcore/strings.h"
#include "platform/hex.h"
#include "platform/rc4.h"

Challenges challenges;

// The module's logger, shared with the list operations.
zcore::Logger& challenges_logger() {
  // A function-local static is made on first use, so other source files can log through it even
  // while their own globals are being initialized.
  static zcore::Logger& l = zcore::log::root().child("challenges");
  return l;
}

namespace {

zcore::Logger& logger = challenges_logger();

// Codes and links come from outside; log lines show at most this much of them.
std::string shown(std::string_view text) {
  // Counted in bytes. A text of 200 bytes is shown as its first 160 followed by "...(200 bytes)",
  // the full size and not the part cut off.
  constexpr size_t limit = 160;
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, limit)) + fmt::format("...({} bytes)", text.size());
}

bool is_hex(char c) {
  return platform::hex::digit_value(c) >= 0;
}

// A fixed set of characters, so the result does not depend on the locale or on the sign of char.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The order and the widths are the layout of the rewards group: seven hexadecimal digits, with
// gems up to 4095 and the others up to 15. Reordering them would change the meaning of codes
// already shared. The table has to stay above ACID_FORMATS, which copies it during initialization.
const std::vector<AcidField> REWARD_FIELDS = {
    {3, "gems"}, {1, "dynamite"}, {1, "freeze"}, {1, "hearts"}, {1, "coins"},
};

// Entry i describes version i + 1, with widths in hexadecimal digits. Version 1 has 21 digits,
// version 2 adds upgrade_level for 22, and version 3 adds the two hero levels for 24; the marker
// and the rewards add 8 more. Fields are found by position alone, so the order is part of the
// format, and spec_version has to stay the first single digit because the readers pick the format
// from it.
const std::array<AcidFormat, 3> ACID_FORMATS = {{
    {{{1, "spec_version"},
      {1, "game_id"},
      {2, "level_idx"},
      {1, "game_mode"},
      {1, "difficulty"},
      {2, "tower_count"},
      {1, "tower_1_level"},
      {1, "tower_2_level"},
      {1, "tower_3_level"},
      {1, "tower_4_level"},
      {1, "tower_5_level"},
      {2, "hero1"},
      {2, "hero2"},
      {1, "pow1"},
      {1, "pow2"},
      {1, "pow3"},
      {1, "items"}},
     'R',
     REWARD_FIELDS},
    {{{1, "spec_version"},
      {1, "game_id"},
      {2, "level_idx"},
      {1, "game_mode"},
      {1, "difficulty"},
      {1, "upgrade_level"},
      {2, "tower_count"},
      {1, "tower_1_level"},
      {1, "tower_2_level"},
      {1, "tower_3_level"},
      {1, "tower_4_level"},
      {1, "tower_5_level"},
      {2, "hero1"},
      {2, "hero2"},
      {1, "pow1"},
      {1, "pow2"},
      {1, "pow3"},
      {1, "items"}},
     'R',
     REWARD_FIELDS},
    {{{1, "spec_version"},  {1, "game_id"},       {2, "level_idx"},     {1, "game_mode"},
      {1, "difficulty"},    {1, "upgrade_level"}, {2, "tower_count"},   {1, "tower_1_level"},
      {1, "tower_2_level"}, {1, "tower_3_level"}, {1, "tower_4_level"}, {1, "tower_5_level"},
      {2, "hero1"},         {1, "hero1_level"},   {2, "hero2"},         {1, "hero2_level"},
      {1, "pow1"},          {1, "pow2"},          {1, "pow3"},          {1, "items"}},
     'R',
     REWARD_FIELDS},
}};

// ---- lookup tables of the family, by game id (only this game's rows are filled)

const std::vector<std::string> HERO_CODES_VH2 = {
    "hero_alric",    "hero_mirage",     "hero_beastmaster", "hero_voodoo_witch",
    "hero_pirate",   "hero_wizard",     "hero_priest",      "hero_giant",
    "hero_alien",    "hero_crab",       "hero_monk",        "hero_van_helsing",
    "hero_minotaur", "hero_monkey_god", "hero_dragon",      "hero_dracolich",
};

// Skill level that goes with a forced hero level 1 to 10.
const std::vector<int> HERO_SKILLS_LEVEL = {0, 0, 1, 1, 1, 1, 2, 2, 2, 3};

// What each level value of a challenge's tower field locks on one of the game's lines.
std::optional<std::vector<std::string>> tower_lock_row(const TowerLine& l, int value) {
  using S = std::vector<std::string>;
  // A line is cut off by locking its next step: 0 locks the build entry itself, 1 locks level 2, 2
  // locks level 3, and 3 to 6 leave the basic levels open but neither advanced tower. 7 and 8 each
  // open one advanced tower, and 15 opens everything. Values 9 to 14 have no row.
  if (value == 0) return S{l.build, l.advanced_1, l.advanced_2};
  if (value == 1) return S{l.level_2, l.advanced_1, l.advanced_2};
  if (value == 2) return S{l.level_3, l.advanced_1, l.advanced_2};
  if (value >= 3 && value <= 6) return S{l.advanced_1, l.advanced_2};
  if (value == 7) return S{l.advanced_2};
  if (value == 8) return S{l.advanced_1};
  if (value == 15) return S{};
  return std::nullopt;  // no row: nothing locked
}

// The full set from which the lock rows are computed. A name added here becomes locked in each row
// that does not list it as allowed.
const std::vector<std::string> ITEM_NAMES = {"coins",    "hearts",        "freeze",
                                             "dynamite", "atomic_freeze", "atomic_bomb"};
const std::vector<std::string> REWARD_NAMES = {"gems", "coins", "hearts", "freeze", "dynamite"};

// Maps the items digit of a code to the names it locks. The rows are written as what stays
// allowed, and the table is built once, on the first call.
const std::map<int, std::vector<std::string>>& item_lock_rows_vh2() {
  static const std::map<int, std::vector<std::string>> rows = [] {
    std::map<int, std::vector<std::string>> out;
    // Returns the complement: without({"coins"}) gives hearts, freeze, dynamite, atomic_freeze and
    // atomic_bomb, in the order of ITEM_NAMES.
    auto without = [](std::initializer_list<std::string_view> allowed) {
      std::vector<std::string> l;
      for (const std::string& n : ITEM_NAMES) {
        if (std::find(allowed.begin(), allowed.end(), n) == allowed.end()) l.push_back(n);
      }
      return l;
    };
    out[0] = ITEM_NAMES;
    out[1] = without({"coins"});
    out[2] = without({"hearts"});
    out[3] = without({"freeze"});
    out[4] = without({"dynamite"});
    out[5] = without({"atomic_freeze"});
    out[6] = without({"atomic_bomb"});
    // 7 to 9 and 11 to 15 have no row, and item_locks answers nullptr for them.
    out[10] = without({"freeze", "dynamite"});
    return out;
  }();
  return rows;
}

// These bounds guard the index into HERO_SKILLS_LEVEL, which has one entry for each level from 1
// to 10. Raising the maximum needs another entry there.
constexpr int MIN_HERO_LEVEL = 1;
constexpr int MAX_HERO_LEVEL = 10;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings and records

ChallengeSettings ChallengeSettings::defaults() {
  ChallengeSettings s;
  // The same key for every version: codes of all versions are unscrambled with the current
  // version's key. Key and link domain are the edition's settings.
  const std::string key = build_settings::get("challenge_share_key");
  // One entry for each format version. All hold the same text, so which entry is picked makes no
  // difference here.
  s.share_keys = {key, key, key};
  s.share_host = build_settings::get("link_domain_url");
  return s;
}

ChallengeSettings ChallengeSettings::from_settings(const zcore::Value& settings) {
  ChallengeSettings s = defaults();
  const zcore::Value& key = settings[SHARE_KEY_SETTING];
  // An absent setting is the normal case and stays silent; a setting of the wrong type or length
  // is reported below. Both keep the built-in key.
  if (key.is_nil()) return s;
  if (!key.is_string() || key.as_string().size() != SHARE_KEY_SIZE) {
    // The message names the setting and the length it needs, not the value, so the key does not
    // end up in the log.
    logger.warning("setting %s must be a text of %d bytes; the built-in share key is used",
                   SHARE_KEY_SETTING, static_cast<int>(SHARE_KEY_SIZE));
    return s;
  }
  // Replaces the key of every version at once. Codes scrambled with the built-in key can then no
  // longer be read, and players need the same setting to exchange codes.
  s.share_keys.fill(key.as_string());
  return s;
}

const std::vector<std::string_view>& AcidData::field_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> n;
    // Version 3 holds each field of the two earlier versions, so its list and the rewards together
    // name all the numbers. A later version with new fields has to take its place here, or
    // migration, to_value and describe would pass over them.
    for (const AcidField& f : ACID_FORMATS[2].fields) n.push_back(f.name);
    for (const AcidField& f : REWARD_FIELDS) n.push_back(f.name);
    return n;
  }();
  return names;
}

const std::optional<int>* AcidData::field(std::string_view n) const {
  // Casting the const away is sound because the other overload only looks up an address and writes
  // nothing; the result is const again on return.
  return const_cast<AcidData*>(this)->field(n);
}

// Finds a field by its name in the format tables. The pointer leads into this object and lives as
// long as it does. An unknown name gives nullptr, while a known field without a value gives a
// pointer to an empty optional. Several callers dereference the result unchecked for names from
// field_names, so a field added to the formats needs an entry here as well.
std::optional<int>* AcidData::field(std::string_view n) {
  struct Entry {
    std::string_view name;
    // A pointer to member lets one static table serve every AcidData object.
    std::optional<int> AcidData::*member;
  };
  static const Entry entries[] = {
      {"spec_version", &AcidData::spec_version},
      {"game_id", &AcidData::game_id},
      {"level_idx", &AcidData::level_idx},
      {"game_mode", &AcidData::game_mode},
      {"difficulty", &AcidData::difficulty},
      {"upgrade_level", &AcidData::upgrade_level},
      {"tower_count", &AcidData::tower_count},
      {"tower_1_level", &AcidData::tower_1_level},
      {"tower_2_level", &AcidData::tower_2_level},
      {"tower_3_level", &AcidData::tower_3_level},
      {"tower_4_level", &AcidData::tower_4_level},
      {"tower_5_level", &AcidData::tower_5_level},
      {"hero1", &AcidData::hero1},
      {"hero1_level", &AcidData::hero1_level},
      {"hero2", &AcidData::hero2},
      {"hero2_level", &AcidData::hero2_level},
      {"pow1", &AcidData::pow1},
      {"pow2", &AcidData::pow2},
      {"pow3", &AcidData::pow3},
      {"items", &AcidData::items},
      {"gems", &AcidData::gems},
      {"dynamite", &AcidData::dynamite},
      {"freeze", &AcidData::freeze},
      {"hearts", &AcidData::hearts},
      {"coins", &AcidData::coins},
  };
  for (const Entry& e : entries) {
    if (e.name == n) return &(this->*e.member);
  }
  return nullptr;
}

zcore::Value AcidData::to_value() const {
  zcore::Value t = zcore::Value::table();
  for (std::string_view n : field_names()) {
    // Unset fields are left out and not written as 0, because 0 is a meaningful value for many of
    // them, such as a locked power.
    if (const auto* f = field(n); f && *f) t.set(n, **f);
  }
  if (id) t.set("id", *id);
  if (acid) t.set("acid", *acid);
  return t;
}

std::string AcidData::describe() const {
  std::string out = "{\n";
  for (std::string_view n : field_names()) {
    if (const auto* f = field(n); f && *f) out += fmt::format("  {} = {},\n", n, **f);
  }
  if (id) out += fmt::format("  id = \"{}\",\n", shown(*id));
  if (acid) out += fmt::format("  acid = \"{}\",\n", shown(*acid));
  return out + "}";
}

namespace {

zcore::Value string_list(const std::vector<std::string>& names) {
  zcore::Value l = zcore::Value::table();
  for (const std::string& n : names) l.push(n);
  return l;
}

std::vector<std::string> strings_of(const zcore::Value& list) {
  std::vector<std::string> out;
  // Value lists count from 1. An entry that is not a text becomes an empty string, so the result
  // has as many entries as the list.
  for (int i = 1; i <= list.length(); ++i) out.push_back(list[i].string_or(""));
  return out;
}

std::optional<int> int_of(const zcore::Value& v) {
  // Keeps "no value" apart from 0: a missing tower_count means no rule, while 0 is a limit.
  if (!v.is_number()) return std::nullopt;
  return v.int_or(0);
}

ChallengeRestrictions restrictions_of(const zcore::Value& r) {
  ChallengeRestrictions rs;
  if (!r.is_table()) return rs;
  // Walks the table's keys instead of asking for the known ones, so that a restriction nobody
  // handles is reported below and does not vanish silently.
  r.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
    const std::string key = k.string_or("");
    if (key == "tower_count") {
      rs.tower_count = int_of(v);
    } else if (key == "upgrade_level") {
      rs.upgrade_level = int_of(v);
    } else if (key == "locked_towers") {
      rs.locked_towers = strings_of(v);
    } else if (key == "locked_powers") {
      // List entries 1 to 3 go to array places 0 to 2. A missing entry is not truthy, so that
      // power stays unlocked.
      for (int i = 0; i < 3; ++i) rs.locked_powers[i] = v[i + 1].truthy();
    } else if (key == "locked_items") {
      // An absent optional means the challenge says nothing about items, and an empty list means
      // it locks none. Only a table sets it, so that difference survives.
      if (v.is_table()) rs.locked_items = strings_of(v);
    } else if (key == "locked_hero") {
      rs.locked_hero = v.truthy();
    } else if (key == "forced_hero") {
      // to_value writes false when no hero is forced, so a value that is not a text leaves the
      // field empty.
      if (v.is_string()) rs.forced_hero = v.as_string();
    } else if (key == "forced_hero_level") {
      rs.forced_hero_level = int_of(v);
    } else if (key == "forced_hero_skills_level") {
      rs.forced_hero_skills_level = int_of(v);
    } else {
      logger.error("challenge restriction %s has no stage rule; ignored", k.describe());
    }
  });
  return rs;
}

}  // namespace

std::optional<LevelChallenge> LevelChallenge::from_value(const zcore::Value& v) {
  // An ordinary battle passes no challenge table and gets an empty result, which is how from_args
  // leaves level_challenge unset.
  if (!v.is_table()) return std::nullopt;
  LevelChallenge g;
  g.id = v["id"].string_or("");
  g.acid = v["acid"].string_or("");
  // Missing numbers become 0. No range is checked here, unlike in decode_acid_for_game, which
  // refuses a stage, mode or difficulty outside the game's tables.
  g.level_idx = v["level_idx"].int_or(0);
  g.game_mode = v["game_mode"].int_or(0);
  g.difficulty = v["difficulty"].int_or(0);
  g.restrictions = restrictions_of(v["restrictions"]);
  const zcore::Value& r = v["rewards"];
  // Without a rewards table the optional stays empty, which is different from rewards that are all
  // 0.
  if (r.is_table()) {
    g.rewards =
        ChallengeRewards{r["gems"].int_or(0), r["dynamite"].int_or(0), r["freeze"].int_or(0),
                         r["hearts"].int_or(0), r["coins"].int_or(0)};
  }
  return g;
}

// The counterpart of from_value: the keys written here are the ones it and restrictions_of read. A
// new restriction needs a branch there too, otherwise reading it back logs it as unknown.
zcore::Value LevelChallenge::to_value() const {
  zcore::Value t = zcore::Value::table();
  t.set("id", id);
  t.set("acid", acid);
  t.set("level_idx", level_idx);
  t.set("game_mode", game_mode);
  t.set("difficulty", difficulty);
  zcore::Value r = zcore::Value::table();
  const ChallengeRestrictions& rs = restrictions;
  // Optional numbers are written only when set, so reading the table back gives an empty optional
  // again and not 0.
  if (rs.tower_count) r.set("tower_count", *rs.tower_count);
  if (rs.upgrade_level) r.set("upgrade_level", *rs.upgrade_level);
  r.set("locked_towers", string_list(rs.locked_towers));
  r.set("locked_powers",
        zcore::Value::list({rs.locked_powers[0], rs.locked_powers[1], rs.locked_powers[2]}));
  if (rs.locked_items) r.set("locked_items", string_list(*rs.locked_items));
  r.set("locked_hero", rs.locked_hero);
  r.set("forced_hero", rs.forced_hero ? zcore::Value(*rs.forced_hero) : zcore::Value(false));
  if (rs.forced_hero_level) r.set("forced_hero_level", *rs.forced_hero_level);
  if (rs.forced_hero_skills_level) r.set("forced_hero_skills_level", *rs.forced_hero_skills_level);
  t.set("restrictions", r);
  if (rewards) {
    t.set("rewards", zcore::Value::map({{"gems", rewards->gems},
                                        {"dynamite", rewards->dynamite},
                                        {"freeze", rewards->freeze},
                                        {"hearts", rewards->hearts},
                                        {"coins", rewards->coins}}));
  }
  return t;
}

// ---------------------------------------------------------------------------------------------
// Module

int Challenges::game_id() {
  // The third character of the game's name is its digit: "vh2" gives '2' - '0' = 2. A shorter name
  // gives 0, which the lookup tables below have no rows for.
  return VH_GAME.size() >= 3 ? VH_GAME[2] - '0' : 0;
}

void Challenges::init(ChallengeSettings settings) {
  settings_ = std::move(settings);
}

double Challenges::now() const {
  // A clock in the settings wins over the system's, so the weekly schedule can be run at a chosen
  // time.
  if (settings_.now) return settings_.now();
  return static_cast<double>(std::time(nullptr));
}

bool Challenges::enabled() const {
  // Both have to agree: the feature of this build and the remote switch. A remote value that is
  // missing counts as off.
  return services::features().feature("has_challenges") &&
         remote("challenges_enabled").bool_or(false);
}

zcore::Value Challenges::remote(std::string_view key) const {
  // Without a source of remote values the answer is nil, and the callers then use their local
  // defaults.
  if (!settings_.remote_value) return {};
  return settings_.remote_value(key);
}

const std::string& Challenges::share_key() const {
  // Indexed by the current version and not by the code's own, because a scrambled code shows its
  // version only after it has been unscrambled. One key therefore has to serve codes of every
  // version.
  const std::string& own = settings_.share_keys[spec_version - 1];
  if (!own.empty()) return own;
  // Static because the function returns a reference; a local string would be gone by the time the
  // caller reads it.
  static const std::string edition = build_settings::get("challenge_share_key");
  return edition;
}

std::string Challenges::share_host() const {
  return settings_.share_host.empty() ? build_settings::get("link_domain_url")
                                      : settings_.share_host;
}

// ---- tables

const AcidFormat* Challenges::acid_format(int version) {
  // Versions count from 1. A caller may pass the negative result of digit_value for a character
  // that is no digit, and this check turns it away too.
  if (version < 1 || version > static_cast<int>(ACID_FORMATS.size())) return nullptr;
  return &ACID_FORMATS[version - 1];
}

// Numbers in a code are places in this list counted from 1, so names may be appended but not
// moved: number 1 is hero_alric.
const std::vector<std::string>* Challenges::hero_codes(int gid) {
  if (gid == 2) return &HERO_CODES_VH2;
  logger.error("could not find hero_codes for game_id:%s", gid);
  return nullptr;
}

const std::vector<int>* Challenges::hero_skills_level(int gid) {
  if (gid == 2 || gid == 3) return &HERO_SKILLS_LEVEL;
  logger.error("could not find hero_skills_level for game_id:%s", gid);
  return nullptr;
}

std::optional<std::vector<std::string>> Challenges::tower_locks(int gid, int line, int value) {
  if (gid != 2) {
    logger.error("could not find tower_locks for game_id:%s", gid);
    return std::nullopt;
  }
  // The game's lines, then one more line that locks nothing; a game without lines (the family
  // alone) locks no tower.
  const std::vector<TowerLine> lines = game_module().tower_lines();
  // Returning without a value here is no error, so nothing is logged.
  if (lines.empty()) return std::nullopt;
  // With four lines, 1 to 4 are looked up, 5 is the extra line that locks nothing, and 6 is
  // reported as an error.
  if (line < 1 || line > static_cast<int>(lines.size()) + 1) {
    logger.error("could not find tower_locks for tower:%s", line);
    return std::nullopt;
  }
  if (line == static_cast<int>(lines.size()) + 1) return std::nullopt;
  // This may be empty as well, for a value without a row. The caller adds no locks then, the same
  // as for an empty list.
  return tower_lock_row(lines[static_cast<size_t>(line - 1)], value);
}

const std::vector<std::string>* Challenges::item_locks(int gid, int value) {
  if (gid != 2) {
    logger.error("could not find item_locks for game_id:%s", gid);
    return nullptr;
  }
  const auto& rows = item_lock_rows_vh2();
  auto it = rows.find(value);
  // A value without a row is not logged. decode_acid_for_game then leaves locked_items unset, so
  // the challenge carries no item rule.
  return it == rows.end() ? nullptr : &it->second;
}

const std::vector<std::string>* Challenges::item_names(int gid) {
  if (gid == 1 || gid == 2) return &ITEM_NAMES;
  logger.error("could not find item_names for game_id:%s", gid);
  return nullptr;
}

const std::vector<std::string>* Challenges::reward_names(int gid) {
  if (gid == 1 || gid == 2) return &REWARD_NAMES;
  logger.error("could not find reward_names for game_id:%s", gid);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Codes

int Challenges::get_format_length(int version, bool with_optionals) {
  const AcidFormat* f = acid_format(version);
  if (!f) return 0;
  int n = 0;
  // Sums the widths of the format. For version 3 that is 24, and with_optionals adds one for the
  // marker and seven for the rewards, giving 32. An unknown version gives 0.
  for (const AcidField& a : f->fields) n += a.width;
  if (with_optionals) {
    n += 1;
    for (const AcidField& a : f->optional_fields) n += a.width;
  }
  return n;
}

namespace {

// A known version, the exact length of its format (with the rewards group when an "R" occurs
// anywhere), the "R" exactly at the marker's place and a hexadecimal digit everywhere else, so
// parse never meets a field it cannot read.
bool readable_plain(std::string_view plain) {
  if (plain.empty()) return false;
  const int version = platform::hex::digit_value(plain[0]);
  // The first digit decides which length and marker the rest is measured against.
  const AcidFormat* f = Challenges::acid_format(version);
  if (!f) return false;
  // The marker is no hexadecimal digit, so finding it anywhere can only mean a rewards group or a
  // malformed code.
  const bool with_optionals = plain.find(f->optional_marker) != std::string_view::npos;
  if (static_cast<int>(plain.size()) != Challenges::get_format_length(version, with_optionals)) {
    return false;
  }
  // The length without the group is also the marker's index: 24 in version 3. A second marker, or
  // one at another place, fails the digit test in the loop.
  const size_t marker_at = static_cast<size_t>(Challenges::get_format_length(version, false));
  for (size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    if (with_optionals && i == marker_at) {
      if (c != f->optional_marker) return false;
    } else if (!is_hex(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> Challenges::plain_of(std::string_view oacid) const {
  // RC4 carries no checksum, so unscrambling with the wrong key still yields bytes. The format
  // check is what tells a real code from such noise. A code that was plain already passes through
  // deofuscate unchanged, with an error line, and is checked the same way.
  std::optional<std::string> plain = deofuscate(oacid);
  if (!plain || !readable_plain(*plain)) return std::nullopt;
  return plain;
}

bool Challenges::validate(std::string_view oacid) const {
  return plain_of(oacid).has_value();
}

// Reads the fields from pos on and returns the position after the last one, where parse looks for
// the rewards marker. A field that is cut short or holds other characters stays empty.
size_t Challenges::parse_fields(std::string_view acid, AcidData& d, size_t pos,
                                const std::vector<AcidField>& fields) const {
  for (const AcidField& f : fields) {
    logger.paranoid("parsing %s at pos:%s of len:%s", std::string(f.name), pos + 1, acid.size());
    std::optional<int>* slot = d.field(f.name);
    const size_t width = static_cast<size_t>(f.width);
    if (slot && pos + width <= acid.size()) {
      std::string_view part = acid.substr(pos, width);
      if (std::all_of(part.begin(), part.end(), is_hex)) {
        int v = 0;
        // Each digit shifts the value by four bits: "0a" gives 0 * 16 + 10 = 10. The widest field
        // has three digits, so the largest value is 4095.
        for (char c : part) v = v * 16 + platform::hex::digit_value(c);
        *slot = v;
      }
    }
    // Moves on even when the field was not stored, so the fields after it are still read at their
    // own places.
    pos += width;
  }
  return pos;
}

// Expects a plain code. It checks only the version and takes what it can from the rest;
// decode_acid runs the full format check before calling it.
std::optional<AcidData> Challenges::parse(std::string_view acid) const {
  if (acid.empty()) return std::nullopt;
  const int version = platform::hex::digit_value(acid[0]);
  const AcidFormat* f = acid_format(version);
  if (!f) return std::nullopt;
  AcidData d;
  size_t pos = parse_fields(acid, d, 0, f->fields);
  // The rewards are read only behind the marker. Without it, gems and the other four stay empty,
  // which later means the challenge has no rewards.
  if (pos < acid.size() && acid[pos] == f->optional_marker) {
    logger.paranoid("parsing optional part at pos:%s", pos + 1);
    parse_fields(acid, d, pos + 1, f->optional_fields);
  }
  // Fills what an older format could not express. A version 1 code gets upgrade_level and both
  // hero levels from the defaults, whose values mean no restriction. spec_version was read from
  // the code and so keeps the old number.
  if (version < spec_version) {
    // The defaults include rewards only if the code had some, so migration does not add a prize to
    // a challenge without one.
    const AcidData def = get_default_data(d.gems.has_value());
    for (std::string_view n : AcidData::field_names()) {
      std::optional<int>* mine = d.field(n);
      const std::optional<int>* theirs = def.field(n);
      // Only empty fields are filled; a value that came with the code stays.
      if (!*mine && *theirs) {
        *mine = *theirs;
        logger.info("migrating acid:%s : adding %s=%s", shown(acid), std::string(n), **theirs);
      }
    }
  }
  return d;
}

// Writes the plain code of the current version. It changes its argument: the three fields set
// first are filled with 0 when empty, without a log line.
std::string Challenges::serialize(AcidData& data) const {
  if (!data.tower_5_level) data.tower_5_level = 0;
  if (!data.hero2) data.hero2 = 0;
  if (!data.hero2_level) data.hero2_level = 0;
  const AcidData def = get_default_data(true);
  auto value_of = [&](std::string_view name) {
    // Version and game are taken from this build and not from the data, so a record read from an
    // older code is written out as a current one.
    if (name == "spec_version") return spec_version;
    if (name == "game_id") return game_id();
    const std::optional<int>* v = data.field(name);
    if (v && *v) return **v;
    const int fallback = def.field(name)->value_or(0);
    // A gap is reported but does not stop the writing. The default keeps the later fields in their
    // places.
    logger.error("acid field %s is missing, writing %s", std::string(name), fallback);
    return fallback;
  };
  // A value wider than its field is written in full; the check below reports it.
  std::string out;
  for (const AcidField& f : acid_format(spec_version)->fields) {
    // Lower-case hexadecimal padded with zeros to the field's width: 10 in two digits gives "0a".
    // 300 in two digits gives "12c", which makes the code one digit too long and fails the check
    // at the end.
    out += fmt::format("{:0{}x}", value_of(f.name), f.width);
  }
  // gems alone decides whether the rewards group is written. If it is set and another reward is
  // not, that one is written with its default.
  if (data.gems) {
    out += acid_format(spec_version)->optional_marker;
    for (const AcidField& f : acid_format(spec_version)->optional_fields) {
      out += fmt::format("{:0{}x}", value_of(f.name), f.width);
    }
  }
  // Checked on the plain text directly: serialize never has a scrambled code to unscramble.
  if (!readable_plain(out)) {
    // Only reported: the caller receives the text even when it fails the check.
    logger.error("acid did not validate:%s for data:\n%s", out, data.describe());
  }
  return out;
}

// A complete record with the strictest locks: tower fields, powers and items are 0, and 0 locks
// each of them. Tower count, upgrades and hero levels hold the values for no limit. parse and
// serialize also take missing fields from here, so a change affects the reading of old codes as
// well.
AcidData Challenges::get_default_data(bool with_rewards) {
  AcidData d;
  d.spec_version = spec_version;
  d.game_id = game_id();
  d.level_idx = 2;
  d.game_mode = 1;
  d.difficulty = 1;
  d.upgrade_level = player_upgrades;
  d.tower_count = no_tower_limit;
  d.tower_1_level = d.tower_2_level = d.tower_3_level = d.tower_4_level = d.tower_5_level = 0;
  d.hero1 = 0;
  d.hero2 = 0;
  d.hero1_level = not_forced_level;
  d.hero2_level = not_forced_level;
  d.pow1 = d.pow2 = d.pow3 = 0;
  d.items = 0;
  if (with_rewards) {
    // Written as three digits this is "00a".
    d.gems = 10;
    d.dynamite = 1;
    d.freeze = 1;
    d.hearts = 0;
    d.coins = 0;
  }
  return d;
}

std::string Challenges::get_default_acid(bool with_rewards) const {
  return encode(get_default_data(with_rewards), true);
}

void Challenges::strip_rewards(AcidData& data) {
  const std::vector<std::string>* names = reward_names(game_id());
  if (!names) return;
  for (const std::string& n : *names) {
    // Emptied and not set to 0, because serialize leaves out the whole group when gems has no
    // value.
    if (std::optional<int>* f = data.field(n)) f->reset();
  }
}

std::optional<AcidData> Challenges::decode_acid(std::string_view oacid) const {
  std::optional<std::string> plain = plain_of(oacid);
  if (!plain) {
    logger.error("could not read challenge code %s", shown(oacid));
    return std::nullopt;
  }
  std::optional<AcidData> d = parse(*plain);
  if (!d) {
    logger.error("could not read challenge code %s", shown(oacid));
    return std::nullopt;
  }
  // Both names keep the text exactly as it came in, scrambled or plain, and not the unscrambled
  // form.
  d->id = std::string(oacid);
  d->acid = std::string(oacid);
  return d;
}

std::optional<LevelChallenge> Challenges::decode_acid_for_game(std::string_view acid) const {
  std::optional<AcidData> d = decode_acid(acid);
  if (!d) return std::nullopt;
  // An older version is accepted with a warning, since parse has already filled in the fields it
  // lacks.
  if (d->spec_version != spec_version) {
    logger.warning("spec_version %s is older than current", d->spec_version.value_or(0));
  }
  const int gid = game_id();
  // Hero, tower and item numbers mean something only within one game's tables, so a code of
  // another game is refused before they are looked up.
  if (d->game_id != gid) {
    logger.error("game_id %s is not compatible with wirrent VH_GAME:%s", d->game_id.value_or(0),
                 std::string(VH_GAME));
    return std::nullopt;
  }
  // Stage, mode and difficulty index the game's tables: refuse what no battle can be.
  const int level_idx = d->level_idx.value_or(0);
  const int game_mode = d->game_mode.value_or(0);
  const int difficulty = d->difficulty.value_or(0);
  if (level_idx < 1 || level_idx > settings_.last_level) {
    logger.error("challenge %s names no stage: level_idx %s", shown(acid), level_idx);
    return std::nullopt;
  }
  if (game_mode < 1 || game_mode > 3) {
    logger.error("challenge %s has an unknown game_mode %s", shown(acid), game_mode);
    return std::nullopt;
  }
  if (difficulty < 1 || difficulty > 3) {
    logger.error("challenge %s has an unknown difficulty %s", shown(acid), difficulty);
    return std::nullopt;
  }

  LevelChallenge g;
  g.id = std::string(acid);
  g.acid = std::string(acid);
  g.level_idx = level_idx;
  g.game_mode = game_mode;
  g.difficulty = difficulty;

  const std::vector<std::string>* names = item_names(gid);
  if (!names) return std::nullopt;
  // Null when the value has no row. That is not an error; the item rule is then left out further
  // down.
  const std::vector<std::string>* items = item_locks(gid, d->items.value_or(0));

  // Heroes: 0 locked, 255 the player's choice, else a number of the hero table.
  const std::vector<std::string>* heroes = hero_codes(gid);
  if (!heroes) return std::nullopt;
  auto hero_name = [&](int number) -> std::optional<std::string> {
    // Numbers count from 1. With the 16 names of this game, 16 is hero_dracolich, and 17 makes the
    // whole code unreadable.
    if (number < 1 || number > static_cast<int>(heroes->size())) return std::nullopt;
    return (*heroes)[static_cast<size_t>(number - 1)];
  };
  std::optional<std::string> forced_hero;
  for (int which = 1; which <= 2; ++which) {
    const int number = (which == 1 ? d->hero1 : d->hero2).value_or(0);
    // Neither value names a hero, so there is nothing to look up. Whether the hero is locked is
    // decided later from hero1 alone.
    if (number == 0 || number == any_hero) continue;
    std::optional<std::string> name = hero_name(number);
    if (!name) {
      logger.error("could not find hero_codes for hero index:%s", number);
      return std::nullopt;
    }
    // One hero is fielded in this family; the second hero field is checked but unused.
    if (which == 1) forced_hero = name;
  }

  std::vector<std::string> locked_towers;
  for (int line = 1; line <= 5; ++line) {
    // The field names are built from the line number, tower_1_level to tower_5_level, so they have
    // to keep that pattern.
    const std::optional<int>* v = d->field(fmt::format("tower_{}_level", line));
    if (std::optional<std::vector<std::string>> locked = tower_locks(gid, line, v->value_or(0)))
      locked_towers.insert(locked_towers.end(), locked->begin(), locked->end());
  }

  ChallengeRestrictions& r = g.restrictions;
  // A limit is set only when it is below the value for none: "0a" gives a limit of 10 towers,
  // while "ff" leaves the field empty.
  if (d->tower_count && *d->tower_count < no_tower_limit) r.tower_count = *d->tower_count;
  if (d->upgrade_level && *d->upgrade_level < player_upgrades) {
    r.upgrade_level = *d->upgrade_level;
  }
  r.locked_towers = std::move(locked_towers);
  // Any value but 0 unlocks the power. The codes in test_data use f for an unlocked one.
  r.locked_powers = {d->pow1.value_or(0) == 0, d->pow2.value_or(0) == 0, d->pow3.value_or(0) == 0};
  if (items) r.locked_items = *items;
  // Together with forced_hero this gives three cases: hero1 of 0 locks the hero, 255 leaves both
  // unset for the player's choice, and another number forces that hero.
  r.locked_hero = d->hero1.value_or(0) == 0;
  r.forced_hero = forced_hero;
  if (d->hero1_level && *d->hero1_level != not_forced_level) {
    // Passed on as the code gives it (0 and 11 to 14 included): the level system sets only the
    // levels a hero can have, and only those have a skill level.
    const int level = *d->hero1_level;
    r.forced_hero_level = level;
    const std::vector<int>* skills = hero_skills_level(gid);
    if (skills && level >= MIN_HERO_LEVEL && level <= MAX_HERO_LEVEL) {
      // Level 7 reads entry 6 of the table, which is 2. For a level outside 1 to 10 the skill
      // level stays empty.
      r.forced_hero_skills_level = (*skills)[static_cast<size_t>(level - 1)];
    }
  }
  // As in serialize, gems decides whether there are rewards; the others count as 0 when missing.
  if (d->gems) {
    g.rewards = ChallengeRewards{*d->gems, d->dynamite.value_or(0), d->freeze.value_or(0),
                                 d->hearts.value_or(0), d->coins.value_or(0)};
  }
  return g;
}

std::string Challenges::encode(AcidData data, bool scramble) const {
  // data is this function's own copy, so the fields that serialize fills in do not reach the
  // caller's record.
  std::string code = serialize(data);
  return scramble ? ofuscate(code) : code;
}

// ---------------------------------------------------------------------------------------------
// Share codes and links

bool Challenges::is_ofuscated(std::string_view acid) {
  // A plain code starts with its version digit, and the letter O is no hexadecimal digit, so the
  // two forms cannot be confused.
  return !acid.empty() && acid[0] == 'O';
}

std::string Challenges::ofuscate(std::string_view acid) const {
  // Scrambling twice would give a code that a single unscrambling cannot read, so the text is
  // handed back as it is.
  if (is_ofuscated(acid)) {
    logger.error("already ofuscated: %s", shown(acid));
    return std::string(acid);
  }
  std::optional<std::string> bytes = platform::rc4_drop256(share_key(), acid);
  if (!bytes) {
    logger.error("no share key set: cannot scramble %s", shown(acid));
    // Without a usable key the plain code is returned. It lacks the leading O, so the readers
    // still take it as a plain one.
    return std::string(acid);
  }
  // Each byte becomes two digits behind the O: a plain code of 24 characters gives 49, one of 32
  // gives 65.
  return "O" + platform::hex::encode(*bytes);
}

std::optional<std::string> Challenges::deofuscate(std::string_view oacid) const {
  if (!is_ofuscated(oacid)) {
    logger.error("not ofuscated: %s", shown(oacid));
    // Plain text is passed on despite the error line, so that plain codes can be read through the
    // same path.
    return std::string(oacid);
  }
  std::string digits;
  digits.reserve(oacid.size());
  for (char c : oacid.substr(1)) {
    // Blanks and line breaks are dropped before decoding, so a code that was wrapped while being
    // copied still reads.
    if (!is_space(c)) digits.push_back(c);
  }
  std::optional<std::string> bytes = platform::hex::decode(digits);
  if (!bytes) return std::nullopt;
  // RC4 is its own inverse, so the call is the same as in ofuscate. It cannot tell whether the key
  // was right; callers check the format of the result.
  return platform::rc4_drop256(share_key(), *bytes);
}

std::string Challenges::share_url_fmt() const {
  zcore::Value v = remote("challenges_share_url_fmt");
  // A remote text replaces the local format without being checked here. get_share_url copes with
  // one that cannot be filled in.
  if (v.is_string()) return v.as_string();
  return share_host() + "/challenge?acid=%s";
}

std::string Challenges::share_url_pattern() const {
  zcore::Value v = remote("challenges_share_url_pattern");
  if (v.is_string()) return v.as_string();
  // "%?" stands for a literal question mark. The capture runs to the end of the link, so further
  // parameters after the code would be captured with it and fail the format check.
  return ".+%?acid=(.*)$";
}

std::optional<std::string> Challenges::extract_acid_from_url(
    std::optional<std::string_view> url) const {
  if (!url || url->empty()) {
    logger.info("empty url");
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> caps = zcore::pattern_match(*url, share_url_pattern());
  // A link that does not match leaves this empty and ends in the warning below.
  std::string captured = caps && !caps->empty() ? (*caps)[0] : std::string();
  std::optional<AcidData> d;
  // Any link reaches here: what it holds is read without the code reader's own error lines,
  // which would quote it.
  const bool scrambled = is_ofuscated(captured);
  std::optional<std::string> plain =
      scrambled ? deofuscate(captured) : std::optional<std::string>(captured);
  // Checked here first so that decode_acid, whose error lines quote the code, runs only on text
  // known to be readable.
  if (!captured.empty() && plain && readable_plain(*plain)) d = decode_acid(captured);
  if (!d) {
    // Any link reaches here (a restore link too): logged without its query, which may hold a
    // secret.
    logger.warning("could not find acid parameter in %s", zcore::link_for_logs(*url));
    return std::nullopt;
  }
  // A challenge received from another player never pays rewards, and comes out in the
  // current version with this game's id.
  strip_rewards(*d);
  std::string code = encode(*d, true);
  // Scrambling the same plain code with the same key gives the same text, so a clean current code
  // comes back unchanged. Removed rewards, an older version or blanks in the code are among the
  // things that make it differ.
  if (code != captured) {
    logger.warning("cleanup modified the acid from %s --> %s", shown(captured), code);
  }
  logger.info("-- link pasted ---");
  logger.info("ofuscated   acid: %s", code);
  logger.info("deofuscated acid: %s", deofuscate(code).value_or(""));
  logger.info("------------------");
  return code;
}

std::string Challenges::get_share_url(std::string_view acid) const {
  // The lists keep the codes scrambled already; a plain code is scrambled here.
  const std::string code = is_ofuscated(acid) ? std::string(acid) : ofuscate(acid);
  // Tried first with the remote or local format. An empty result leads to the fixed form below.
  if (std::optional<std::string> url = zcore::format_url(share_url_fmt(), code)) return *url;
  // A remote format that does not hold exactly one %s: the local default.
  return share_host() + "/challenge?acid=" + code;
}

// ---------------------------------------------------------------------------------------------
// Weekly schedule

namespace {

// A whole number of at most nine digits (no sign: "-" separates the parts of a date).
std::optional<int> whole_number(const std::string& s) {
  // Nine digits reach 999999999, which fits in a 32-bit int; ten could overflow it in the loop.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::pair<std::vector<std::string>, std::optional<double>> Challenges::filter_schedule(
    const zcore::Value& schedule) const {
  // Read once, so all rows are judged against the same moment.
  const double t = now();
  constexpr double default_duration = 604800;  // 7 days
  std::vector<std::string> codes;
  std::optional<double> countdown_to;
  if (!schedule.is_table()) {
    logger.error("challenges_schedule is empty or not a table");
    return {codes, countdown_to};
  }
  const int n = schedule.length();
  for (int i = 1; i <= n; ++i) {
    const zcore::Value& row = schedule[i];
    const zcore::Value& days = row["days"];
    // "days" may be missing, which means a week. If it is there it has to be a finite number,
    // since it is multiplied into a time below.
    if (!row.is_table() || row["from"].is_nil() || !row["acids"].is_table() ||
        !(days.is_nil() || (days.is_number() && std::isfinite(days.as_number())))) {
      logger.error("challenges_schedule row is invalid. skipping...");
      continue;
    }
    std::vector<std::string> pieces;
    // A "from" that is not a text leaves the pieces empty, and the row is then skipped as one with
    // a bad date.
    if (row["from"].is_string()) pieces = zcore::split(row["from"].as_string(), "-");
    std::optional<int> year, month, day;
    // Exactly three parts, in the order year, month, day. Leading zeros are accepted.
    if (pieces.size() == 3) {
      year = whole_number(pieces[0]);
      month = whole_number(pieces[1]);
      day = whole_number(pieces[2]);
    }
    std::optional<double> start;
    if (year && month && day) {
      std::tm tm{};
      // std::tm counts years from 1900 and months from 0. mktime carries values beyond the
      // calendar over, so month 13 becomes January of the next year and is not refused.
      tm.tm_year = *year - 1900;
      tm.tm_mon = *month - 1;
      tm.tm_mday = *day;
      // A row opens at noon, local time, of its day.
      tm.tm_hour = 12;
      tm.tm_isdst = -1;  // daylight saving as the local calendar has it on that day
      const std::time_t s = std::mktime(&tm);
      // mktime returns -1 for a time it cannot represent; start then stays empty and the row is
      // skipped.
      if (s != static_cast<std::time_t>(-1)) start = static_cast<double>(s);
    }
    if (!start) {
      logger.error("challenges_schedule \"from\" key is invalid. skipping...");
      continue;
    }
    // A "days" of 2 gives 172800 seconds; fractions work too.
    const double duration = days.is_number() ? days.as_number() * 86400 : default_duration;
    const double elapsed = t - *start;
    // Both ends are exclusive, so a row is not active at its exact start or end.
    if (elapsed > 0 && elapsed < duration) {
      // Rows may overlap: their codes are joined in schedule order, and the countdown is the end
      // of the last active row. With no active row it stays empty.
      countdown_to = *start + duration;
      const zcore::Value& acids = row["acids"];
      for (int k = 1; k <= acids.length(); ++k) {
        if (acids[k].is_string()) {
          codes.push_back(acids[k].as_string());
        } else {
          logger.error("challenges_schedule code %s is not a text. skipping...", k);
        }
      }
    }
  }
  return {codes, countdown_to};
}

void Challenges::sort_list(std::vector<ChallengeRow>& rows) {
  // Later first between rows that have a time, by code otherwise. Rows without a time go after
  // those with one, so the order stays a strict ordering in a mixed list.
  std::stable_sort(rows.begin(), rows.end(), [](const ChallengeRow& a, const ChallengeRow& b) {
    // A row with a time sorts before one without. Two rows with different times go by time, the
    // larger one first; equal times, or none on either side, leave it to the code.
    if (a.ts.has_value() != b.ts.has_value()) return a.ts.has_value();
    if (a.ts && b.ts && *a.ts != *b.ts) return *a.ts > *b.ts;
    return a.acid < b.acid;
  });
}

// ---------------------------------------------------------------------------------------------
// Self-test

namespace {

AcidData acid_data(std::initializer_list<std::pair<std::string_view, int>> fields) {
  AcidData d;
  // Dereferenced without a check, so each name in the vectors has to be one that AcidData::field
  // knows.
  for (const auto& [name, value] : fields) *d.field(name) = value;
  return d;
}

}  // namespace

// Pairs of challenges, one open and one restricted, in each of the three versions. A vector holds
// the code with spaces between its fields, the record it stands for and the rules it should decode
// to. They are built for game 2; another build refuses their game id.
const std::vector<ChallengeTestVector>& Challenges::test_data() {
  static const std::vector<ChallengeTestVector> vectors = [] {
    using S = std::vector<std::string>;
    // Value 3 on the first line locks its two advanced towers, and value 0 on the next three lines
    // locks three names each: 2 + 3 + 3 + 3 = 11. The fifth field adds none.
    const S free_towers = {"tower_totem",    "tower_crossbow",   "tower_build_barrack",
                           "tower_assassin", "tower_templar",    "tower_build_engineer",
                           "tower_dwaarp",   "tower_mech",       "tower_build_mage",
                           "tower_archmage", "tower_necromancer"};
    // The values 3, 2, 1 and f lock 2 + 3 + 3 + 0 = 8 names: 2 adds the third barrack level, 1 the
    // second engineer level, and f leaves the mage line open.
    const S restricted_towers = {"tower_totem",    "tower_crossbow", "tower_barrack_3",
                                 "tower_assassin", "tower_templar",  "tower_engineer_2",
                                 "tower_dwaarp",   "tower_mech"};
    auto free_g = [&] {
      LevelChallenge g;
      g.level_idx = 2;
      g.game_mode = 1;
      g.difficulty = 1;
      g.restrictions.locked_towers = free_towers;
      g.restrictions.locked_powers = {true, true, true};
      g.restrictions.locked_items = ITEM_NAMES;
      g.restrictions.locked_hero = true;
      g.rewards = ChallengeRewards{10, 1, 1, 0, 0};
      return g;
    };
    // The arguments are what the versions add: version 1 knows neither, version 2 passes an
    // upgrade level, and version 3 also a hero level.
    auto restricted_g = [&](std::optional<int> upgrade_level, std::optional<int> hero_level) {
      LevelChallenge g;
      g.level_idx = 2;
      g.game_mode = 3;
      g.difficulty = 3;
      g.restrictions.tower_count = 10;
      g.restrictions.upgrade_level = upgrade_level;
      g.restrictions.locked_towers = restricted_towers;
      g.restrictions.locked_powers = {false, true, true};
      g.restrictions.locked_items =
          S{"hearts", "freeze", "dynamite", "atomic_freeze", "atomic_bomb"};
      g.restrictions.locked_hero = false;
      g.restrictions.forced_hero = "hero_alric";
      if (hero_level) {
        g.restrictions.forced_hero_level = hero_level;
        // Skill level 0 belongs to hero level 1, the level used in the last vector.
        g.restrictions.forced_hero_skills_level = 0;
      }
      return g;
    };
    std::vector<ChallengeTestVector> v;
    // "ff" means no tower limit, so the expected rules carry none. "00a" behind the marker is 10
    // gems.
    v.push_back({"1 2 02 1 1 ff 3 0 0 0 0 00 00 0 0 0 0 R 00a 1 1 0 0",
                 acid_data({{"spec_version", 1},  {"game_id", 2},       {"level_idx", 2},
                            {"game_mode", 1},     {"difficulty", 1},    {"tower_count", 255},
                            {"tower_1_level", 3}, {"tower_2_level", 0}, {"tower_3_level", 0},
                            {"tower_4_level", 0}, {"tower_5_level", 0}, {"hero1", 0},
                            {"hero2", 0},         {"pow1", 0},          {"pow2", 0},
                            {"pow3", 0},          {"items", 0},         {"gems", 10},
                            {"dynamite", 1},      {"freeze", 1},        {"hearts", 0},
                            {"coins", 0}}),
                 free_g()});
    v.push_back({"1 2 02 3 3 0a 3 2 1 f 0 01 00 f 0 0 1",
                 acid_data({{"spec_version", 1},
                            {"game_id", 2},
                            {"level_idx", 2},
                            {"game_mode", 3},
                            {"difficulty", 3},
                            {"tower_count", 10},
                            {"tower_1_level", 3},
                            {"tower_2_level", 2},
                            {"tower_3_level", 1},
                            {"tower_4_level", 15},
                            {"tower_5_level", 0},
                            {"hero1", 1},
                            {"hero2", 0},
                            {"pow1", 15},
                            {"pow2", 0},
                            {"pow3", 0},
                            {"items", 1}}),
                 restricted_g(std::nullopt, std::nullopt)});
    // The upgrade digit f means the player's own upgrades, so the expected rules equal those of
    // version 1.
    v.push_back({"2 2 02 1 1 f ff 3 0 0 0 0 00 00 0 0 0 0 R 00a 1 1 0 0",
                 acid_data({{"spec_version", 2},  {"game_id", 2},       {"level_idx", 2},
                            {"game_mode", 1},     {"difficulty", 1},    {"upgrade_level", 15},
                            {"tower_count", 255}, {"tower_1_level", 3}, {"tower_2_level", 0},
                            {"tower_3_level", 0}, {"tower_4_level", 0}, {"tower_5_level", 0},
                            {"hero1", 0},         {"hero2", 0},         {"pow1", 0},
                            {"pow2", 0},          {"pow3", 0},          {"items", 0},
                            {"gems", 10},         {"dynamite", 1},      {"freeze", 1},
                            {"hearts", 0},        {"coins", 0}}),
                 free_g()});
    v.push_back({"2 2 02 3 3 1 0a 3 2 1 f 0 01 00 f 0 0 1",
                 acid_data({{"spec_version", 2},
                            {"game_id", 2},
                            {"level_idx", 2},
                            {"game_mode", 3},
                            {"difficulty", 3},
                            {"upgrade_level", 1},
                            {"tower_count", 10},
                            {"tower_1_level", 3},
                            {"tower_2_level", 2},
                            {"tower_3_level", 1},
                            {"tower_4_level", 15},
                            {"tower_5_level", 0},
                            {"hero1", 1},
                            {"hero2", 0},
                            {"pow1", 15},
                            {"pow2", 0},
                            {"pow3", 0},
                            {"items", 1}}),
                 restricted_g(1, std::nullopt)});
    v.push_back({"3 2 02 1 1 f ff 3 0 0 0 0 00 f 00 f 0 0 0 0 R 00a 1 1 0 0",
                 acid_data({{"spec_version", 3},  {"game_id", 2},       {"level_idx", 2},
                            {"game_mode", 1},     {"difficulty", 1},    {"upgrade_level", 15},
                            {"tower_count", 255}, {"tower_1_level", 3}, {"tower_2_level", 0},
                            {"tower_3_level", 0}, {"tower_4_level", 0}, {"tower_5_level", 0},
                            {"hero1", 0},         {"hero1_level", 15},  {"hero2", 0},
                            {"hero2_level", 15},  {"pow1", 0},          {"pow2", 0},
                            {"pow3", 0},          {"items", 0},         {"gems", 10},
                            {"dynamite", 1},      {"freeze", 1},        {"hearts", 0},
                            {"coins", 0}}),
                 free_g()});
    // "01 1" is the first hero forced at level 1; "00 f" is no second hero and no level for it.
    v.push_back({"3 2 02 3 3 1 0a 3 2 1 f 0 01 1 00 f f 0 0 1",
                 acid_data({{"spec_version", 3},  {"game_id", 2},        {"level_idx", 2},
                            {"game_mode", 3},     {"difficulty", 3},     {"upgrade_level", 1},
                            {"tower_count", 10},  {"tower_1_level", 3},  {"tower_2_level", 2},
                            {"tower_3_level", 1}, {"tower_4_level", 15}, {"tower_5_level", 0},
                            {"hero1", 1},         {"hero1_level", 1},    {"hero2", 0},
                            {"hero2_level", 15},  {"pow1", 15},          {"pow2", 0},
                            {"pow3", 0},          {"items", 1}}),
                 restricted_g(1, 1)});
    return v;
  }();
  return vectors;
}

namespace {

std::string without_spaces(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

template <typename T>
std::string text_of(const std::optional<T>& v) {
  if (!v) return "nil";
  if constexpr (std::is_same_v<T, std::string>) {
    return *v;
  } else {
    return fmt::format("{}", *v);
  }
}

}  // namespace

// Compares the expected rules with the decoded ones and logs each difference instead of stopping
// at the first, so one run shows everything that is off.
bool Challenges::compare_test_g(const LevelChallenge& g1, const LevelChallenge& g2,
                                std::string_view msg) const {
  const std::string label(msg);
  bool ok = true;
  auto same = [&](bool equal, const char* field) {
    if (!equal) {
      logger.error("  TEST %s failed comparing %s", label, field);
      ok = false;
    }
  };
  auto same_set = [&](const std::vector<std::string>& a, const std::vector<std::string>& b,
                      const char* field) {
    // Compared as sets: neither the order of the names nor a repeated one matters.
    const std::set<std::string> sa(a.begin(), a.end()), sb(b.begin(), b.end());
    for (const std::string& n : sa) {
      if (!sb.count(n)) {
        logger.error("  TEST %s failed. Set %s does not have %s", label, field, n);
        ok = false;
      }
    }
    for (const std::string& n : sb) {
      if (!sa.count(n)) {
        logger.error("  TEST %s failed. Set %s does not have %s", label, field, n);
        ok = false;
      }
    }
  };
  same(g1.level_idx == g2.level_idx, "level_idx");
  same(g1.game_mode == g2.game_mode, "game_mode");
  same(g1.difficulty == g2.difficulty, "difficulty");
  const ChallengeRestrictions& r1 = g1.restrictions;
  const ChallengeRestrictions& r2 = g2.restrictions;
  same_set(r1.locked_towers, r2.locked_towers, "locked_towers");
  for (size_t i = 0; i < r1.locked_powers.size(); ++i) {
    if (r1.locked_powers[i] != r2.locked_powers[i]) {
      logger.error("  TEST %s failed. Array items %s at %s differ", label, "locked_powers", i + 1);
      ok = false;
    }
  }
  same(r1.locked_hero == r2.locked_hero, "locked_hero");
  same(r1.forced_hero == r2.forced_hero, "forced_hero");
  same(r1.tower_count == r2.tower_count, "tower_count");
  same(r1.upgrade_level == r2.upgrade_level, "upgrade_level");
  if (r1.locked_items) {
    same_set(*r1.locked_items, r2.locked_items.value_or(std::vector<std::string>{}),
             "locked_items");
    // The set comparison treats a missing list like an empty one. This line still reports the
    // difference, because the two mean different things.
    if (!r2.locked_items) same(false, "locked_items");
  } else {
    same(!r2.locked_items, "locked_items");
  }
  return ok;
}

bool Challenges::compare_test_s(int idx, std::string_view s) const {
  const auto& vectors = test_data();
  if (idx < 1 || idx > static_cast<int>(vectors.size())) return false;
  // Vectors are numbered from 1, and their spaces are removed before comparing, since real codes
  // have none.
  const std::string expected = without_spaces(vectors[static_cast<size_t>(idx - 1)].s);
  if (expected != s) {
    logger.error("strings differ - test:%s vs s:%s", expected, shown(s));
    return false;
  }
  return true;
}

bool Challenges::compare_test_d(int idx, const AcidData& d) const {
  const auto& vectors = test_data();
  if (idx < 1 || idx > static_cast<int>(vectors.size())) return false;
  const AcidData& t = vectors[static_cast<size_t>(idx - 1)].d;
  for (std::string_view n : AcidData::field_names()) {
    const std::optional<int>& want = *t.field(n);
    const std::optional<int>& got = *d.field(n);
    // Only fields the vector sets are compared here; the loop after it catches those that the
    // record has and the vector does not.
    if (want && want != got) {
      logger.error("key %s differs: %s ~= %s", std::string(n), text_of(want), text_of(got));
      return false;
    }
  }
  for (std::string_view n : AcidData::field_names()) {
    if (*d.field(n) && !*t.field(n)) {
      logger.error("key %s is missing from test_data", std::string(n));
      return false;
    }
  }
  // A record from decode_acid carries both texts, one from parse neither, so this check fits
  // records taken straight from parse.
  if ((d.id && !t.id) || (d.acid && !t.acid)) {
    logger.error("key %s is missing from test_data", d.id ? "id" : "acid");
    return false;
  }
  return true;
}

bool Challenges::run_tests() const {
  for (const ChallengeTestVector& v : test_data()) {
    const std::string code = without_spaces(v.s);
    const int version = code.empty() ? 0 : platform::hex::digit_value(code[0]);
    if (version > spec_version) {
      logger.error("version %s not supported!", version);
      // A vector newer than this build is logged and passed over; it does not fail the run.
      continue;
    }
    // serialize writes the current version only, so an older code would come back in another form.
    // Older vectors are tested through decoding alone.
    if (version == spec_version) {
      std::optional<AcidData> d = parse(code);
      std::string again = d ? serialize(*d) : std::string();
      if (again != code) {
        logger.error("TEST acid->data->acid failed for %s", code);
        return false;
      }
    }
    // The vectors are plain codes, so deofuscate logs a "not ofuscated" error for each of them.
    // Those lines do not mean that a test failed.
    std::optional<LevelChallenge> g = decode_acid_for_game(code);
    if (!g || !compare_test_g(v.g, *g, code)) {
      logger.error("TEST decode_acid_for_game failed for %s", code);
      return false;
    }
  }
  logger.info("all tests passed");
  return true;
}
