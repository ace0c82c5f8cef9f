/*
 * Turns a stage name or the director's argument table into a battle request, and a request into a
 * store with its stage loaded. for_stage derives the number from the name and from_args the name
 * from the number, so in both cases the two fields come from one source before make_store copies
 * them.
 */
#include "all/battle_request.h"

#include <cctype>
#include <cstdlib>

#include "all/level_utils.h"
#include "all/stage.h"
#include "all/store.h"
#include "lib/zcore/log.h"

namespace battle_request {

std::string level_name(int level_idx) {
  return fmt::sprintf("level%02i", level_idx);
}

int stage_index(const std::string& name) {
  // Scans back over the trailing digits: "level98" stops at 5 and gives 98. More than six digits
  // give 0, which keeps atoi within int.
  size_t i = name.size();
  while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
  if (i == name.size() || name.size() - i > 6) return 0;
  return std::atoi(name.c_str() + i);
}

BattleRequest for_stage(const std::string& name, int mode, int difficulty) {
  BattleRequest r;
  r.level_name = name;
  r.level_idx = stage_index(name);
  r.level_mode = mode;
  r.level_difficulty = difficulty;
  return r;
}

BattleRequest from_args(const zcore::Value& args) {
  BattleRequest r;
  static zcore::Logger& log = zcore::log::root().child("battle_request");
  r.level_idx = zcore::int_field(log, args, "level_idx", 0, "battle", STAGES);
  r.level_name = level_name(r.level_idx);
  r.level_mode = zcore::int_field(log, args, "level_mode", GAME_MODE_CAMPAIGN, "battle", MODES);
  r.level_difficulty =
      zcore::int_field(log, args, "level_difficulty", DIFFICULTY_NORMAL, "battle", DIFFICULTIES);
  r.level_challenge = LevelChallenge::from_value(args["level_challenge"]);
  return r;
}

std::shared_ptr<Store> make_store(const BattleRequest& r) {
  auto s = std::make_shared<Store>();
  s->level_name = r.level_name;
  s->level_idx = r.level_idx;
  s->level_mode = r.level_mode;
  s->level_difficulty = r.level_difficulty;
  s->level_challenge = r.level_challenge;
  s->selected_hero = r.selected_hero;
  s->screen_scale = r.screen_scale;
  s->texture_size = r.texture_size;
  // Loaded last, because the loader is handed the store with its fields already filled in.
  if (!s->level_name.empty()) s->level = level_utils::load_level(s.get(), s->level_name);
  return s;
}

}  // namespace battle_request
