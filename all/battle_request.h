// What starts a battle: the stage, how it is played and the screen's asset scale. The director
// makes one from its switch arguments and hands it to the battle screen; the battle runner,
// the benchmarks and the tests make their own. `make_store` is the one place a battle's store
// and stage object are made from it.
//
//   BattleRequest r = battle_request::for_stage("level98", GAME_MODE_HEROIC);
//   std::shared_ptr<Store> store = battle_request::make_store(r);
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "all/challenges.h"
#include "constants.h"
#include "lib/zcore/value.h"

struct Store;

struct BattleRequest {
  int level_idx = 0;
  std::string level_name;  // the stage's module and file name ("level" + two digits)
  int level_mode = GAME_MODE_CAMPAIGN;
  int level_difficulty = DIFFICULTY_NORMAL;
  std::optional<LevelChallenge> level_challenge;  // absent outside challenges
  // The hero the director loaded the assets of (a challenge's forced one, else the slot's);
  // the level system picks the battle's hero again from the slot and the challenge.
  std::optional<std::string> selected_hero;
  double screen_scale = 1;
  std::string texture_size;  // empty: the director's own
};

namespace battle_request {

// The stages a battle can be asked for: a stage name carries its number in two digits, and 0
// is no stage. The game modes and the difficulties.
inline constexpr zcore::IntRange STAGES{1, 99};
inline constexpr zcore::IntRange MODES{GAME_MODE_CAMPAIGN, GAME_MODE_ENDLESS};
inline constexpr zcore::IntRange DIFFICULTIES{DIFFICULTY_EASY, DIFFICULTY_HARD};

// The stage's name: "level" and the stage number in two digits.
std::string level_name(int level_idx);
// The stage number of a stage name ("level98" gives 98; 0 when it has none).
int stage_index(const std::string& name);

// A request for the stage of that name; its number follows from the name.
BattleRequest for_stage(const std::string& name, int mode = GAME_MODE_CAMPAIGN,
                        int difficulty = DIFFICULTY_NORMAL);

// The request of the director's switch arguments for a battle (`level_idx`, `level_mode`,
// `level_difficulty`, `level_challenge` in the challenge's table shape): the one place where a
// battle's arguments are read from their table form. Mode and difficulty default to campaign
// and normal; a number outside STAGES, MODES or DIFFICULTIES is logged as an error and its
// default (stage 0, campaign, normal) is what the battle plays and the slot records.
BattleRequest from_args(const zcore::Value& args);

// A fresh store for the request, with its stage object made by the stage loader (none when the
// request names no stage).
std::shared_ptr<Store> make_store(const BattleRequest& r);

}  // namespace battle_request
