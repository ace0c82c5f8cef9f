// Challenge codes from outside: decoding never crashes, a code that decodes validated first,
// every refused code leaves an error line, and a battle record stays within the game's ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "all/challenges.h"
#include "lib/zcore/log.h"

namespace {

int errors = 0;

void count_errors(const std::string& line) {
  if (line.find(".ERROR") != std::string::npos) ++errors;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name : {"challenges", "pattern", "rc4", "format"}) {
    if (zcore::Logger* l = zcore::log::find(name)) l->print_fn = count_errors;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string code(reinterpret_cast<const char*>(data), size);
  const bool valid = challenges.validate(code);

  errors = 0;
  std::optional<AcidData> d = challenges.decode_acid(code);
  check(d.has_value() == valid);
  if (!d) check(errors > 0);

  errors = 0;
  std::optional<LevelChallenge> g = challenges.decode_acid_for_game(code);
  if (!g) {
    check(errors > 0);
  } else {
    check(valid);
    check(g->level_idx >= 1 && g->level_idx <= challenges.settings().last_level);
    check(g->game_mode >= 1 && g->game_mode <= 3);
    check(g->difficulty >= 1 && g->difficulty <= 3);
    const ChallengeRestrictions& r = g->restrictions;
    // A code forces any level its field holds but the one that means "not forced" (0 and 11
    // to 14 too: the level system sets only the levels a hero can have); only a hero's own
    // levels, 1 to 10, come with a skill level.
    if (r.forced_hero_level) {
      check(*r.forced_hero_level >= 0 && *r.forced_hero_level < Challenges::not_forced_level);
      const bool a_heros_level = *r.forced_hero_level >= 1 && *r.forced_hero_level <= 10;
      if (r.forced_hero_skills_level) check(a_heros_level);
    } else {
      check(!r.forced_hero_skills_level);
    }
    if (r.forced_hero_skills_level) {
      check(*r.forced_hero_skills_level >= 0 && *r.forced_hero_skills_level <= 3);
    }
    if (r.forced_hero) {
      const auto* heroes = Challenges::hero_codes(Challenges::game_id());
      check(std::find(heroes->begin(), heroes->end(), *r.forced_hero) != heroes->end());
    }
    if (r.tower_count) check(*r.tower_count >= 0 && *r.tower_count < 255);
    // The table form the map hands the director reads back as the same record.
    check(LevelChallenge::from_value(g->to_value()) == g);
  }

  if (d) {
    // A decoded code of the current version comes back from serialize as it was read.
    AcidData copy = *d;
    const std::string again = challenges.serialize(copy);
    check(challenges.validate(again));
    std::optional<AcidData> back = challenges.parse(again);
    check(back.has_value());
    check(back->level_idx == d->level_idx && back->hero1 == d->hero1 && back->gems == d->gems);
  }
  return 0;
}
