// The game's four tower lines, said once: each tower of a line by its name, and the lines
// themselves (the build menu's item of the first level, the templates of the three levels, whose
// second and third are also the upgrade items' names, and the two advanced towers). The
// challenges' lock rows (through the game module), the upgrade classes' tower lists and the
// stages' lock lists name their towers from here.
//
//   const std::vector<std::string> LOCKED = {towers::TOTEM, towers::BUILD_MAGE};
//   for (const towers::Line& l : towers::LINES) ...
#pragma once

#include <array>

namespace towers {

inline constexpr const char* BUILD_ARCHER = "tower_build_archer";
inline constexpr const char* ARCHER_1 = "tower_archer_1";
inline constexpr const char* ARCHER_2 = "tower_archer_2";
inline constexpr const char* ARCHER_3 = "tower_archer_3";
inline constexpr const char* TOTEM = "tower_totem";
inline constexpr const char* CROSSBOW = "tower_crossbow";

inline constexpr const char* BUILD_BARRACK = "tower_build_barrack";
inline constexpr const char* BARRACK_1 = "tower_barrack_1";
inline constexpr const char* BARRACK_2 = "tower_barrack_2";
inline constexpr const char* BARRACK_3 = "tower_barrack_3";
inline constexpr const char* ASSASSIN = "tower_assassin";
inline constexpr const char* TEMPLAR = "tower_templar";

inline constexpr const char* BUILD_ENGINEER = "tower_build_engineer";
inline constexpr const char* ENGINEER_1 = "tower_engineer_1";
inline constexpr const char* ENGINEER_2 = "tower_engineer_2";
inline constexpr const char* ENGINEER_3 = "tower_engineer_3";
inline constexpr const char* DWAARP = "tower_dwaarp";
inline constexpr const char* MECH = "tower_mech";

inline constexpr const char* BUILD_MAGE = "tower_build_mage";
inline constexpr const char* MAGE_1 = "tower_mage_1";
inline constexpr const char* MAGE_2 = "tower_mage_2";
inline constexpr const char* MAGE_3 = "tower_mage_3";
inline constexpr const char* ARCHMAGE = "tower_archmage";
inline constexpr const char* NECROMANCER = "tower_necromancer";

struct Line {
  const char* build;                    // the build menu's item of level 1
  std::array<const char*, 3> levels;    // the templates of levels 1 to 3
  std::array<const char*, 2> advanced;  // in the challenge rows' order
};

inline constexpr Line ARCHER{BUILD_ARCHER, {ARCHER_1, ARCHER_2, ARCHER_3}, {TOTEM, CROSSBOW}};
inline constexpr Line BARRACK{
    BUILD_BARRACK, {BARRACK_1, BARRACK_2, BARRACK_3}, {ASSASSIN, TEMPLAR}};
inline constexpr Line ENGINEER{
    BUILD_ENGINEER, {ENGINEER_1, ENGINEER_2, ENGINEER_3}, {DWAARP, MECH}};
inline constexpr Line MAGE{BUILD_MAGE, {MAGE_1, MAGE_2, MAGE_3}, {ARCHMAGE, NECROMANCER}};

// In the challenge links' order of lines.
inline constexpr std::array<Line, 4> LINES{ARCHER, BARRACK, ENGINEER, MAGE};

}  // namespace towers
