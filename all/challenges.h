// Challenges: one stage played under rules a player chose in the challenge editor, or that the
// weekly schedule names (mode, difficulty, tower count and levels, upgrade level, hero, powers,
// items, optional rewards for winning).
//
// A challenge travels as a short text, the challenge code ("acid"): fixed-width lower-case
// hexadecimal fields written back to back, the first one the code's format version (1 to 3),
// optionally followed by "R" and a rewards group. Codes handed to other players are scrambled:
// "O" and the hexadecimal form of the code under RC4-drop[256] with the share key.
//
//   auto d = challenges.decode_acid(code);               // the fields, or nullopt
//   auto g = challenges.decode_acid_for_game(code);      // what the battle applies
//   std::string link = challenges.get_share_url(code);
//   auto code = challenges.extract_acid_from_url(text);  // from a link or a pasted text
//
// Codes come from outside (links, the clipboard, remote configuration): every malformed code is
// refused with a logged error, never half decoded. The created and received lists and the
// completed results live in the active save slot; the weekly schedule comes from remote
// configuration. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/value.h"

// Settings of the challenge codes. The defaults are this build's; tests and the platform
// services change them.
struct ChallengeSettings {
  // The share key of each code version 1 to 3 (16 bytes each). Both directions always use the
  // key of the current version; every installation that exchanges codes must hold the same key.
  std::array<std::string, 3> share_keys;
  // The host of share links, used by the local default of the share-link format.
  std::string share_host;
  // The highest stage index a challenge may name (the last campaign stage).
  int last_level = 22;
  // A remote configuration value by key, nil when the remote configuration has none (the
  // local defaults then apply). Unset: local defaults only.
  std::function<zcore::Value(std::string_view key)> remote_value;
  // Seconds since the epoch. Unset: the system clock.
  std::function<double()> now;

  static ChallengeSettings defaults();
  // The defaults with what the settings record (the start-up parameters) changes: its
  // `SHARE_KEY_SETTING`, a text of 16 bytes, replaces the share key of every version; any other
  // value is logged and the built-in key kept.
  static ChallengeSettings from_settings(const zcore::Value& settings);
  static constexpr const char* SHARE_KEY_SETTING = "challenge_share_key";
  static constexpr size_t SHARE_KEY_SIZE = 16;
};

// The fields of a decoded code, each unset until read. Field names are those of the code format.
struct AcidData {
  std::optional<int> spec_version, game_id, level_idx, game_mode, difficulty, upgrade_level,
      tower_count, tower_1_level, tower_2_level, tower_3_level, tower_4_level, tower_5_level, hero1,
      hero1_level, hero2, hero2_level, pow1, pow2, pow3, items, gems, dynamite, freeze, hearts,
      coins;
  // The code exactly as it was given to decoding (scrambled or plain).
  std::optional<std::string> id, acid;

  // Every field name, in the order of the current format (rewards last).
  static const std::vector<std::string_view>& field_names();
  // The field of that name, or nullptr for a name that is no field.
  std::optional<int>* field(std::string_view name);
  const std::optional<int>* field(std::string_view name) const;
  // The record as a table: field name to number for every set field, `id` and `acid`.
  zcore::Value to_value() const;
  // One "name = value" line per set field, for log lines.
  std::string describe() const;
  bool operator==(const AcidData&) const = default;
};

struct AcidField {
  int width;
  std::string_view name;
};
// The fields of one code version, then the optional rewards group (marker and fields).
struct AcidFormat {
  std::vector<AcidField> fields;
  char optional_marker = 'R';
  std::vector<AcidField> optional_fields;
};

struct ChallengeRewards {
  int gems = 0, dynamite = 0, freeze = 0, hearts = 0, coins = 0;
  bool operator==(const ChallengeRewards&) const = default;
};

struct ChallengeRestrictions {
  std::optional<int> tower_count;    // most towers that may stand; absent: no limit
  std::optional<int> upgrade_level;  // every upgrade at this level; absent: the player's own
  std::vector<std::string> locked_towers;
  std::array<bool, 3> locked_powers{};                   // powers 1 to 3
  std::optional<std::vector<std::string>> locked_items;  // absent: every item allowed
  bool locked_hero = false;
  std::optional<std::string> forced_hero;  // a hero template name; absent: not forced
  // The level of the hero that is played, forced or chosen, as the code gives it (0 to 14; the
  // level system applies only 1 to 10), and the skill level that goes with a level of 1 to 10
  // (0 to 3); absent: not forced.
  std::optional<int> forced_hero_level;
  std::optional<int> forced_hero_skills_level;
  bool operator==(const ChallengeRestrictions&) const = default;
};

// What the world map hands to the battle: the stage, mode and difficulty, the restrictions and
// the rewards of a challenge.
struct LevelChallenge {
  std::string id, acid;  // the code as given; results are keyed by `id`
  int level_idx = 0, game_mode = 0, difficulty = 0;
  ChallengeRestrictions restrictions;
  std::optional<ChallengeRewards> rewards;

  // The record as a table in the shape the map and the remote challenge list keep
  // (`forced_hero` false when not forced).
  zcore::Value to_value() const;
  // The record of a table in that shape (a switch argument, a remote list row); nullopt for a
  // value that is no table. Missing fields keep their defaults; unknown restrictions are
  // logged and ignored.
  static std::optional<LevelChallenge> from_value(const zcore::Value& v);
  bool operator==(const LevelChallenge&) const = default;
};

// A row of a challenge list.
struct ChallengeRow {
  std::string acid;
  std::optional<double> ts;  // when it was added (completion time for completed rows)
  std::optional<int> stars;  // completed rows only
  std::optional<AcidData> data;
};

struct ChallengeList {
  std::vector<ChallengeRow> rows;
  std::optional<double> countdown_to;  // weekly list: the end of the active schedule row
};

struct ChallengeCompletion {
  bool completed = false;
  std::optional<double> stars, lives;  // only when completed
};

// A reference vector of the self-test: a plain code (fields separated by spaces for reading),
// its decoded record (fields of its own version only) and its battle record.
struct ChallengeTestVector {
  std::string s;
  AcidData d;
  LevelChallenge g;
};

class Challenges {
 public:
  static constexpr int spec_version = 3;
  // Stage from which the world map offers challenges and accepts challenge links.
  static constexpr int enable_when_level_completed = 4;
  // Lowest stage the challenge editor offers.
  static constexpr int first_level_enabled = 2;
  static constexpr int any_hero = 255;         // hero1: the player chooses
  static constexpr int no_tower_limit = 255;   // tower_count
  static constexpr int player_upgrades = 15;   // upgrade_level
  static constexpr int not_forced_level = 15;  // hero1_level
  static constexpr int no_tower_lock = 15;     // tower_n_level

  // This game's id: the third character of the game name ("vh2": 2).
  static int game_id();

  // Whether challenges are offered: the edition has them (features flag "has_challenges") and
  // remote configuration switches them on ("challenges_enabled"). The world map reads it once a
  // visit, the HUD at each challenge link.
  bool enabled() const;
  // Seconds since the epoch: the settings' clock, else the system's.
  double now() const;

  // Starts afresh with the given settings.
  void init(ChallengeSettings settings = ChallengeSettings::defaults());
  ChallengeSettings& settings() { return settings_; }

  // ---- tables (per game id of the family; nullptr with an error line when missing)
  static const AcidFormat* acid_format(int spec_version);
  static const std::vector<std::string>* hero_codes(int game_id);
  static const std::vector<int>* hero_skills_level(int game_id);
  // The towers a level value locks on a tower line (1 to 5: the game module's lines, then one
  // that locks nothing); nothing for no row.
  static std::optional<std::vector<std::string>> tower_locks(int game_id, int line, int value);
  // The items an `items` value locks; nullptr for no row.
  static const std::vector<std::string>* item_locks(int game_id, int value);
  static const std::vector<std::string>* item_names(int game_id);
  static const std::vector<std::string>* reward_names(int game_id);

  // ---- codes
  static int get_format_length(int spec_version, bool with_optionals);
  // True when the code, scrambled or plain, is readable: a known version, the exact length of
  // its format and hexadecimal digits in every field.
  bool validate(std::string_view oacid) const;
  // The fields of a plain code, older versions migrated to the current one; nullopt for a code
  // whose version names no format.
  std::optional<AcidData> parse(std::string_view acid) const;
  // The plain code of the record in the current version. Fills absent `tower_5_level`, `hero2`
  // and `hero2_level` with 0 in place.
  std::string serialize(AcidData& data) const;
  static AcidData get_default_data(bool with_rewards);
  std::string get_default_acid(bool with_rewards) const;
  static void strip_rewards(AcidData& data);
  // The fields of a valid code, with `id` and `acid` set to it; nullopt (logged) otherwise.
  std::optional<AcidData> decode_acid(std::string_view oacid) const;
  // The battle record of a valid code of this game; nullopt (logged) otherwise.
  std::optional<LevelChallenge> decode_acid_for_game(std::string_view acid) const;
  std::string encode(AcidData data, bool ofuscate) const;

  // ---- share codes and links
  static bool is_ofuscated(std::string_view acid);
  std::string ofuscate(std::string_view acid) const;
  // The plain code of a scrambled code (white space in it ignored); a plain code comes back as
  // it is. nullopt when the scrambled part is not hexadecimal.
  std::optional<std::string> deofuscate(std::string_view oacid) const;
  // The clean scrambled code of a link or pasted text: current version, this game, no rewards.
  std::optional<std::string> extract_acid_from_url(std::optional<std::string_view> url) const;
  std::string get_share_url(std::string_view acid) const;
  // The share-link format and the link pattern: remote values over the local defaults.
  std::string share_url_fmt() const;
  std::string share_url_pattern() const;

  // ---- lists, schedule and completion (the list operations work on the active slot)
  // The codes of the active schedule rows and the end of the last active row.
  std::pair<std::vector<std::string>, std::optional<double>> filter_schedule(
      const zcore::Value& schedule) const;
  static void sort_list(std::vector<ChallengeRow>& rows);
  ChallengeList get_from_list(std::string_view list_name, bool decode) const;
  void add_to_list(std::string_view list_name, std::string_view acid) const;
  void remove_from_list(std::string_view list_name, std::string_view acid) const;
  ChallengeCompletion is_completed(std::string_view acid) const;
  std::vector<ChallengeRow> list_completed() const;
  void set_completed(std::string_view acid, double stars) const;

  // ---- self-test of the code format
  static const std::vector<ChallengeTestVector>& test_data();
  bool run_tests() const;
  bool compare_test_g(const LevelChallenge& g1, const LevelChallenge& g2,
                      std::string_view msg) const;
  // `idx` is 1-based.
  bool compare_test_s(int idx, std::string_view s) const;
  bool compare_test_d(int idx, const AcidData& d) const;

 private:
  zcore::Value remote(std::string_view key) const;
  const std::string& share_key() const;
  // The link domain: the settings' own, else the edition's.
  std::string share_host() const;
  // Reads the fields in order from `pos` (0-based); returns the position after them.
  size_t parse_fields(std::string_view acid, AcidData& d, size_t pos,
                      const std::vector<AcidField>& fields) const;
  std::optional<std::string> plain_of(std::string_view oacid) const;

  // Empty until init: the edition's key and link domain are read at their first use, not while
  // the program's globals are being built.
  ChallengeSettings settings_;
};

extern Challenges challenges;
