/*
 * Rewrites the tables of an older save into the current layout, driven by lists of rows that pair
 * a source path with a destination path. configure builds the lists, the append functions pick
 * them by name, and do_row walks one source path, passes the value through the row's converter if
 * there is one, and stores the result, making tables on the way. The rules and lists are shared by
 * the whole process, so configure must run first for the game at hand; otherwise defaults apply.
 * Rows run in list order, and later ones may write into tables that earlier ones made.
 */
#include "all/storage_mappings.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include "all/storage.h"
#include "lib/zcore/log.h"

using zcore::Value;

namespace storage_mappings {

namespace {

zcore::Logger& log_ = zcore::log::root().child("storage_mappings");

// Converters receive only values, so the level counts they need are kept here; these defaults hold
// until configure replaces them.
struct Rules {
  std::string game = "vh2";
  int last_level = 22;
  int endless_levels_count = 2;
};

Rules& rules() {
  static Rules r;
  return r;
}

// The transparent comparison lets list() look up a string_view without building a string.
std::map<std::string, std::vector<Row>, std::less<>>& lists() {
  static std::map<std::string, std::vector<Row>, std::less<>> l;
  return l;
}

// Difficulty codes of the older edition.
std::optional<int> new_difficulty(const Value& code) {
  // Codes 0, 1 and 2 become 2, 1 and 3, so this is a reordering and not a shift by one. Any other
  // number, or a value that is no number, gives nothing.
  if (!code.is_number()) return std::nullopt;
  double c = code.as_number();
  if (c == 0) return 2;
  if (c == 1) return 1;
  if (c == 2) return 3;
  return std::nullopt;
}

// Marks a mode, a flag or a state: present and not false (0 counts).
bool marked(const Value& v) {
  return v.truthy();
}

std::vector<Row> pp_token_rows() {
  std::vector<Row> rows;
  for (const char* k : {"deviceId", "bundleId", "age", "birthdate", "dateOfConsent"}) {
    rows.push_back({k, std::string("privacy_policy_token.") + k, nullptr, {}});
  }
  return rows;
}

std::vector<Row> global_rows() {
  static const std::pair<const char*, const char*> flags[] = {
      {"hasHeroReinforcement", "hero_gerald"},
      {"hasHeroDwarf", "hero_bolin"},
      {"hasHeroMage", "hero_magnus"},
      {"hasHeroFire", "hero_ignus"},
      {"hasHeroDenas", "hero_denas"},
      {"hasHeroFrost", "hero_elora"},
      {"hasHeroViking", "hero_ingvar"},
      {"hasHeroSamurai", "hero_oni"},
      {"hasHeroRobot", "hero_hacksaw"},
      {"hasHeroThor", "hero_thor"},
      {"hasHeroAlien", "hero_alien"},
      {"hasHeroCrab", "hero_crab"},
      {"hasHeroDracolich", "hero_dracolich"},
      {"hasHeroDragon", "hero_dragon"},
      {"hasHeroGolem", "hero_golem"},
      {"hasHeroMinotaur", "hero_minotaur"},
      {"hasHeroMonk", "hero_monk"},
      {"hasHeroMonkeyGod", "hero_monkey_god"},
      {"hasHeroPirate", "hero_pirate"},
      {"hasHeroPriest", "hero_priest"},
      {"hasHeroVanHelsing", "hero_van_helsing"},
      {"hasHeroWizard", "hero_wizard"},
      {"elves_hero_eldritch", "hero_regson"},
      {"elves_hero_panda", "hero_xin"},
      {"elves_hero_didadi", "hero_didadi"},
      {"elves_hero_denas", "hero_elves_denas"},
      {"elves_hero_forest_elemental", "hero_bravebark"},
      {"elves_hero_faustus", "hero_faustus"},
      {"elves_hero_phoenix", "hero_phoenix"},
      {"elves_hero_durax", "hero_durax"},
      {"elves_hero_lynn", "hero_lynn"},
      {"elves_hero_bruce", "hero_bruce"},
      {"elves_hero_gyro", "hero_wilbur"},
  };
  std::vector<Row> rows;
  for (const auto& [flag, hero] : flags) {
    // All these rows share one destination: each flag that is present and not false adds its hero
    // to the same list, in the order of the table above.
    rows.push_back({std::string("in_apps.") + flag, "purchased_heroes", table_append, Value(hero)});
  }
  return rows;
}

std::vector<Row> slot_common_rows(const std::string& game) {
  // This game keeps two of the upgrades under other names; the source paths stay the same.
  bool vh3 = game == "vh3";
  return {
      {"campaign_levels", "levels", parse_levels, {}},
      {"endless_levels", "levels", parse_endless_levels, {}},
      {"heroes_selected", "heroes.selected", hero_code_to_name, {}},
      {"selectedDifficulty", "difficulty", map_difficulty, {}},
      {"backPack.currentGems", "gems", nullptr, {}},
      {"backPack.currentAtomicBombs", "bag.atomic_bomb", nullptr, {}},
      {"backPack.currentAtomicFreeze", "bag.atomic_freeze", nullptr, {}},
      {"backPack.currentDynamites", "bag.dynamite", nullptr, {}},
      {"backPack.currentExtraGold", "bag.coins", nullptr, {}},
      {"backPack.currentFreeze", "bag.freeze", nullptr, {}},
      {"backPack.currentHearts", "bag.hearts", nullptr, {}},
      {"backPack.currentWrathOfElynia", "bag.wrath_of_elynia", nullptr, {}},
      {"backPack.currentTeleportScrolls", "bag.teleport_scroll", nullptr, {}},
      {"backPack.currentHornsHeroism", "bag.horn_heroism", nullptr, {}},
      {"backPack.currentTimewarp", "bag.gem_timewarp", nullptr, {}},
      {"backPack.currentRodDragonFire", "bag.rod_dragon_fire", nullptr, {}},
      {"backPack.currentHandOfMidas", "bag.hand_midas", nullptr, {}},
      {"upgrades.archersUpLevel", "upgrades.archers", nullptr, {}},
      {"upgrades.barracksUpLevel", "upgrades.barracks", nullptr, {}},
      {"upgrades.engineersUpLevel", vh3 ? "upgrades.rocks" : "upgrades.engineers", nullptr, {}},
      {"upgrades.magesUpLevel", "upgrades.mages", nullptr, {}},
      {"upgrades.rainUpLevel", vh3 ? "upgrades.thunder" : "upgrades.rain", nullptr, {}},
      {"upgrades.reinforcementLevel", "upgrades.reinforcements", nullptr, {}},
      {"inAppHelpShow", "seen.shop_help", nullptr, {}},
      {"heroRoomFirstTimeSelect", "seen.hero_room_sel_help", nullptr, {}},
      {"heroRoomHelpShown", "seen.hero_room_help", nullptr, {}},
      {"alreadyShowedHeroLevelUpBalloon", "seen.map_balloon_level_up_view", nullptr, {}},
      {"endlessStageUnlockedShown", "seen.map_balloon_endless_view", nullptr, {}},
      {"challengeTipShowedNew", "seen.TIP_UPGRADES", nullptr, {}},
      {"endlessHelpShowed", "seen.TIP_SURVIVAL", nullptr, {}},
  };
}

std::vector<Row> slot_vh2_rows() {
  static const std::pair<const char*, const char*> counters[] = {
      {"svAlienKilledCount", "COLONIALMARINE"},
      {"svAssassinDodgeCount", "DODGETHIS"},
      {"svCleanedHoldersCount", "LANDMANAGER"},
      {"svDeviltideSharksKilledCounter", "JAWS"},
      {"svEnemiesFallenCount", "ISTHATWILHELM"},
      {"svEnemiesSilencedCount", "SILENCEPLEASE"},
      {"svEnemyGunboatsKilledCounter", "INTHENAVY"},
      {"svEnemyKilledBySnapvineCount", "FEEDMESEYMOUR"},
      {"svEnemyKilledWithPirateCannonCount", "THEBLACKPEARL"},
      {"svHiredMercenariesCount", "MONEYTALKS"},
      {"svPerfectStormBluegaleKilledCounter", "PERFECTSTORM"},
      {"svTribalZombiesKilledCount", "THEWALKINGDEAD"},
      {"svWantPieceOfMeCount", "WANT_PIECE_OF_ME"},
      {"svWaterworldEnemiesKilledCount", "WATERWORLD"},
      {"svWeakenedEnemiesCount", "NOCOUNTRYFORWEAKMAN"},
      {"svWhirlwindsPerformedCount", "TWISTANDSHOUT"},
  };
  std::vector<Row> rows;
  for (const auto& [src, dst] : counters) {
    rows.push_back({std::string("achievements.") + src,
                    std::string("achievement_counters.") + dst,
                    nullptr,
                    {}});
  }
  // Both rows feed one counter as bits: the first find gives 1, the second gives 2, and both
  // together give 3.
  rows.push_back({"achievements.svPredator1Found", "achievement_counters.YOUAREONEUGLYMOTHERFUCKER",
                  set_flag, Value(1)});
  rows.push_back({"achievements.svPredator2Found", "achievement_counters.YOUAREONEUGLYMOTHERFUCKER",
                  set_flag, Value(2)});
  return rows;
}

std::vector<Row> endless_rows(const StorageConfig& config) {
  std::vector<Row> rows;
  for (int s = 0; s < 2; ++s) {
    // Stages are numbered from 81 and difficulties from 1, while the id array counts from 0 in
    // both. For s = 1 and d = 3 the id at [1][2] leads to levels[82][3]. The array must hold two
    // stages of three ids.
    int stage = 81 + s;
    for (int d = 1; d <= 3; ++d) {
      const std::string& id = config.older_endless_leaderboards[s][d - 1];
      std::string src = "leaderboards.savedScores[\"" + id + "\"].";
      std::string dst = "levels[" + std::to_string(stage) + "][" + std::to_string(d) + "].";
      rows.push_back({src + "maxWave", dst + "waves_survived", nullptr, {}});
      rows.push_back({src + "score", dst + "high_score", nullptr, {}});
    }
  }
  return rows;
}

// The steps of a source path, or an error text.
bool parse_source(const std::string& k, std::vector<std::string>& steps, std::string& err) {
  // Accepts names joined by dots and quoted keys in brackets: a.b["x.y"].c gives the steps a, b,
  // x.y and c. Quoting lets a key hold characters that a name cannot. Positions in the error texts
  // count from 1, and steps may be partly filled when false is returned.
  size_t i = 0;
  auto name_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  bool first = true;
  while (true) {
    if (i < k.size() && k[i] == '[') {
      if (i + 1 >= k.size() || k[i + 1] != '"') {
        err = "expected a quoted key after [ at " + std::to_string(i + 1);
        return false;
      }
      size_t close = k.find('"', i + 2);
      if (close == std::string::npos || close + 1 >= k.size() || k[close + 1] != ']') {
        err = "unfinished quoted key at " + std::to_string(i + 1);
        return false;
      }
      // The key runs to the next quote mark, with no escapes, so it cannot contain one itself.
      steps.push_back(k.substr(i + 2, close - i - 2));
      i = close + 2;
    } else {
      size_t start = i;
      while (i < k.size() && name_char(k[i])) ++i;
      if (i == start) {
        err = "expected a name at " + std::to_string(start + 1);
        return false;
      }
      // Only the first step is held to this rule; a later name such as 1 in a.1 is accepted and
      // looked up as text.
      if (first && k[start] >= '0' && k[start] <= '9') {
        err = "a name cannot begin with a digit";
        return false;
      }
      steps.push_back(k.substr(start, i - start));
    }
    first = false;
    if (i == k.size()) return true;
    if (k[i] == '.') {
      ++i;
      // A dot must lead to a name, so a trailing dot, a double dot and a dot before a bracket are
      // all refused.
      if (i == k.size() || k[i] == '[' || k[i] == '.') {
        err = "expected a name after . at " + std::to_string(i);
        return false;
      }
      continue;
    }
    if (k[i] == '[') continue;
    err = std::string("unexpected '") + k[i] + "' at " + std::to_string(i + 1);
    return false;
  }
}

// A destination part that spells a number is a number key.
Value dest_key(const std::string& part) {
  double d = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), d);
  // The whole part must be used up by the number: 81 becomes a number key, while 81a stays text.
  // The finite test keeps words such as inf and nan, which from_chars reads as numbers, as text
  // keys.
  if (ec == std::errc() && end == part.data() + part.size() && std::isfinite(d)) return Value(d);
  return Value(part);
}

std::string text_of(const Value& v) {
  if (v.is_string()) return v.as_string();
  return v.describe();
}

}  // namespace

void configure(const StorageConfig& config) {
  rules() = Rules{config.game, config.last_level, config.endless_levels_count};
  auto& l = lists();
  // Pointers that list() gave out earlier end here and must not be kept across a call to
  // configure.
  l.clear();
  l["pp_token"] = pp_token_rows();
  l["global"] = global_rows();
  l["slot_common"] = slot_common_rows(config.game);
  l["slot_vh2"] = slot_vh2_rows();
  // The Android edition's endless scores sit under its leaderboard ids.
  l["slot_vh2_endless"] = endless_rows(config);
}

const std::vector<Row>* list(std::string_view name) {
  // Without an earlier configure the lists are built from the default configuration, so a lookup
  // does not run against an empty map.
  if (lists().empty()) configure(StorageConfig::defaults());
  auto it = lists().find(name);
  return it == lists().end() ? nullptr : &it->second;
}

void do_row(const Row& row, const Value& src, const Value& dst) {
  if (row.src_k.empty() || row.dst_k.empty()) {
    log_.error("src_k or dst_k are nil");
    return;
  }
  std::vector<std::string> steps;
  std::string err;
  if (!parse_source(row.src_k, steps, err)) {
    log_.error("error: parsing src_k. err:%s src_k:%s", err, row.src_k);
    return;
  }
  Value val = src;
  for (const std::string& step : steps) {
    // Running into a non-table midway is logged as an error, while a missing last key is only
    // skipped below. If backPack is absent, backPack.currentGems takes this branch; if only
    // currentGems is absent, it does not.
    if (!val.is_table()) {
      log_.error("error evaluating source key %s expresion %s", row.src_k,
                 "return src." + row.src_k);
      return;
    }
    val = val.get(Value(step));
  }
  // False is skipped like nil, but 0 passes and is copied. Converters called from here therefore
  // do not see nil or false as their source.
  if (!val.truthy()) {
    log_.debug("source key %s is nil, skipping.", row.src_k);
    return;
  }

  // Brackets are turned into dots, so levels[81][1].high_score becomes levels.81.1.high_score and
  // splits into four parts. Empty parts are dropped in the split.
  std::string flat = row.dst_k;
  std::string cleaned;
  for (char c : flat) {
    if (c == ']') continue;
    cleaned += c == '[' ? '.' : c;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= cleaned.size()) {
    size_t dot = cleaned.find('.', start);
    if (dot == std::string::npos) dot = cleaned.size();
    if (dot > start) parts.push_back(cleaned.substr(start, dot - start));
    start = dot + 1;
  }
  if (parts.empty()) {
    log_.error("error splitting dest key %s", row.dst_k);
    return;
  }
  if (!dst.is_table()) {
    log_.error("destination of %s is not a table", row.dst_k);
    return;
  }
  // A Value that holds a table refers to it, so setting keys through this copy changes the
  // caller's table.
  Value node = dst;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    log_.debug("  creating table tree key %s", parts[i]);
    Value key = dest_key(parts[i]);
    Value next = node.get(key);
    if (next.is_nil()) {
      next = Value::table();
      node.set(key, next);
    } else if (!next.is_table()) {
      // No table has been added when this happens: below one made in this loop every key is nil,
      // so a clash can only come up among tables that were there before.
      log_.error("dest key %s: %s holds %s, not a table; row skipped", row.dst_k, parts[i],
                 next.describe());
      return;
    }
    node = next;
  }
  // The last part stays a text key even if it spells a number. The rows built above all end in a
  // name.
  Value last(parts.back());
  // The converter also gets what the destination holds now, which lets several rows build up one
  // value. Its result is stored as it is, so a nil result clears the old value.
  Value stored = row.converter ? row.converter(val, node.get(last), row.arg) : val;
  node.set(last, stored);
  log_.debug("  setting last table tree value %s = %s (source val:%s)", parts.back(),
             text_of(stored), text_of(val));
}

namespace {

void apply(std::string_view name, const Value& src, const Value& dst) {
  const std::vector<Row>* rows = list(name);
  // Having no list is normal: only vh2 has rows of its own, so the other games run just the common
  // ones.
  if (!rows) return;
  for (const Row& r : *rows) do_row(r, src, dst);
}

}  // namespace

void append_slot(const Value& old_slot, const Value& slot) {
  apply("slot_common", old_slot, slot);
  apply("slot_" + rules().game, old_slot, slot);
  // This must follow the common rows. parse_endless_levels puts fresh empty tables at 81 and up,
  // and would wipe scores that had been stored there before it.
  apply("slot_" + rules().game + "_endless", old_slot, slot);
}

void append_global(const Value& old_global, const Value& global) {
  apply("global", old_global, global);
}

void append_pp_token(const Value& old_token, const Value& global) {
  apply("pp_token", old_token, global);
}

// ---------------------------------------------------------------------------------------
// Converters

Value map_difficulty(const Value& src, const Value&, const Value&) {
  // An unknown code falls through to nil, which do_row stores over any difficulty the slot already
  // had.
  if (auto d = new_difficulty(src)) return Value(*d);
  return Value();
}

Value parse_levels(const Value& src, const Value& current, const Value&) {
  // An existing list is edited in place, so entries outside the range walked below, such as the
  // endless stages at 81 and up, survive.
  Value levels = current.is_table() ? current : Value::table();
  if (!src.is_table()) {
    log_.error("older campaign levels are not a list: %s", src.describe());
    return levels;
  }
  for (int i = 1; i <= rules().last_level; ++i) {
    const Value& e = src[i];
    // A malformed entry leaves the slot's level as it was, while a nil one goes on to the state
    // test and clears it.
    if (!e.is_nil() && !e.is_table()) {
      log_.error("older level entry %d is not a list: %s", i, e.describe());
      continue;
    }
    const Value& state = e[12];
    // The test is written as a negation so that NaN, which fails every comparison, also counts as
    // no state.
    if (!state.is_number() || !(state.as_number() >= 1)) {
      levels.set(i, Value());
      continue;
    }
    // From 1 up to but not including 3 the level gets an empty table; from 3 on its results are
    // read as well.
    if (state.as_number() < 3) {
      levels.set(i, Value::table());
      continue;
    }
    // Fields 1 to 3 mark the modes, 6 to 8 hold their difficulty codes and 9 the stars. With field
    // 1 set, field 6 at 0 and field 9 at 2, the record is 2 under key 1 and 2 under stars. A
    // marked mode with an unknown code is left out.
    Value rec = Value::table();
    for (int m = 1; m <= 3; ++m) {
      if (!marked(e[m])) continue;
      if (auto d = new_difficulty(e[5 + m])) rec.set(m, *d);
    }
    const Value& stars = e[9];
    if (stars.is_number() && stars.as_number() > 0) rec.set("stars", stars);
    // A finished first mode carries at least one star, even when the older entry has none.
    if (!rec[1].is_nil() && rec["stars"].is_nil()) rec.set("stars", 1);
    // Without a first mode the record is dropped and the slot keeps its earlier entry for this
    // level.
    if (!rec[1].is_nil()) levels.set(i, rec);
  }
  return levels;
}

Value parse_endless_levels(const Value& src, const Value& current, const Value&) {
  Value levels = current.is_table() ? current : Value::table();
  if (!src.is_table()) {
    log_.error("older endless levels are not a list: %s", src.describe());
    return levels;
  }
  for (int i = 1; i <= rules().endless_levels_count; ++i) {
    // The state is the first field of the entry. Entry 1 maps to level 81; a state of 1 or more
    // replaces whatever was there with an empty table, anything else with nil.
    const Value& state = src[i][1];
    if (!state.is_number() || !(state.as_number() >= 1)) {
      levels.set(80 + i, Value());
    } else {
      levels.set(80 + i, Value::table());
    }
  }
  return levels;
}

Value set_flag(const Value& src, const Value& current, const Value& arg) {
  double base = current.is_number() ? current.as_number() : 0;
  // Without a positive source number the old flags are kept; a current value that is no number
  // counts as 0.
  if (!(src.is_number() && src.as_number() > 0)) return Value(base);
  // Up to this size a double holds every whole number exactly. The limit also keeps the casts
  // below defined, since converting a double outside the range of int64_t is undefined behaviour.
  if (!std::isfinite(base) || std::fabs(base) > 9007199254740992.0 || !arg.is_number() ||
      !std::isfinite(arg.as_number()) || std::fabs(arg.as_number()) > 9007199254740992.0) {
    log_.error("set_flag on values that are not flags: %s, %s", current.describe(), arg.describe());
    return Value(base);
  }
  int64_t bits = static_cast<int64_t>(base) | static_cast<int64_t>(arg.as_number());
  return Value(static_cast<double>(bits));
}

Value to_bool(const Value& src, const Value&, const Value&) {
  if (src.is_nil()) return Value();
  if (src.is_bool()) return src;
  double n = 0;
  if (src.is_number()) {
    n = src.as_number();
  } else if (src.is_string()) {
    const std::string& s = src.as_string();
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole text must be a number, with no leading space: 12 gives true, while 12x gives nil.
    if (ec != std::errc() || end != s.data() + s.size()) return Value();
  } else {
    return Value();
  }
  // Zero becomes nil and not false, so the destination key is cleared; only a source that is
  // already false stays false.
  if (n == 0) return Value();
  return Value(true);
}

Value add(const Value& src, const Value& current, const Value& arg) {
  if (!src.is_number() || !arg.is_number()) {
    log_.error("add of %s and %s: not numbers", src.describe(), arg.describe());
    // The current value matters only here: handing it back makes do_row store what was already
    // there.
    return current;
  }
  return Value(src.as_number() + arg.as_number());
}

Value table_append(const Value& src, const Value& current, const Value& arg) {
  // The first call makes the list and later ones extend that same table. Duplicates are not looked
  // for, so applying the rows twice would list a hero twice.
  Value list = current.is_table() ? current : Value::table();
  if (!src.is_nil()) list.push(arg);
  return list;
}

Value hero_code_to_name(const Value& src, const Value&, const Value&) {
  static const std::map<int, const char*> heroes = {
      {1, "hero_gerald"},      {2, "hero_alleria"},       {3, "hero_bolin"},
      {4, "hero_magnus"},      {5, "hero_malik"},         {6, "hero_ignus"},
      {7, "hero_denas"},       {8, "hero_elora"},         {9, "hero_ingvar"},
      {10, "hero_oni"},        {11, "hero_hacksaw"},      {12, "hero_thor"},
      {20, "hero_alric"},      {21, "hero_mirage"},       {22, "hero_pirate"},
      {23, "hero_priest"},     {24, "hero_beastmaster"},  {25, "hero_giant"},
      {26, "hero_wizard"},     {27, "hero_alien"},        {28, "hero_dragon"},
      {29, "hero_crab"},       {30, "hero_monk"},         {31, "hero_van_helsing"},
      {32, "hero_dracolich"},  {33, "hero_voodoo_witch"}, {34, "hero_minotaur"},
      {35, "hero_monkey_god"}, {60, "hero_elves_archer"}, {61, "hero_arivan"},
      {62, "hero_catha"},      {63, "hero_regson"},       {64, "hero_elves_denas"},
      {65, "hero_bravebark"},  {66, "hero_faustus"},      {67, "hero_didadi"},
      {71, "hero_xin"},        {72, "hero_rag"},          {73, "hero_phoenix"},
      {75, "hero_durax"},      {76, "hero_lynn"},         {77, "hero_bruce"},
      {78, "hero_lilith"},     {79, "hero_wilbur"},
  };
  // Codes outside the table, such as 13, and values that are not whole numbers give nil, so the
  // slot ends up with no selected hero.
  if (!src.is_integer()) return Value();
  auto it = heroes.find(src.int_or(0));
  return it == heroes.end() ? Value() : Value(it->second);
}

}  // namespace storage_mappings
