// difficulty: adapts freshly loaded templates to the battle's difficulty before anything is
// made from them.
//
// A template writes a value that depends on the difficulty as a list of three (easy, normal,
// hard); the patch replaces each such list by the entry of the battle's level, and scales the
// enemies' hit points and speed by the game's per-difficulty factors where no list is given.
// The level system runs it once per battle, after the upgrade patch; running it twice on one
// registry would scale the hit points twice.
#pragma once

#include <string_view>

#include "constants.h"
#include "globals.h"

class EntityDb;
class PerDifficulty;

class Difficulty {
 public:
  // The difficulty level 1 (easy) to 3 (hard); anything else is logged and clamped.
  void set_level(int level);
  int get_level() const { return level_; }

  // Patches every registered template of the registry in place. `game` is the family member
  // whose rules apply (this build's by default).
  void patch_templates();
  void patch_templates(EntityDb& db, std::string_view game = VH_GAME);

  // One per-difficulty field: a list becomes its entry at the level (PerDifficulty::pick). A
  // list of fewer than three is logged; the levels it lacks take its last entry, so the field
  // never ends up without a value. True when the field held a list.
  bool pick(PerDifficulty& field, std::string_view what, std::string_view template_name) const;

 private:
  int level_ = DIFFICULTY_NORMAL;
};

extern Difficulty difficulty;
