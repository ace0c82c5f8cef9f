// The shared numeric and textual constants of the game.
//
// They depend only on the build's target and platform and on arithmetic. Values marked
// "chosen" are ours to pick within the relations the rest of the game relies on; the ones
// that reach save files, stage data or challenge codes must never change.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "globals.h"
#include "lib/zcore/value.h"

// ---------------------------------------------------------------------------------------------
// General

// Stands for an absent value where a table must hold something (the stage-data reader records
// it as the former value of a key that a mode override adds). Named NULL in data files.
inline constexpr std::string_view NULL_MARKER = "__NULL__";

// Content counts durations in frames of this rate: n frames are n / FPS seconds.
inline constexpr double FPS = 30;
// Height-to-width ratio of the ellipse in which ranges on the battlefield are measured.
inline constexpr double ASPECT = 0.7;
// Reference size of the battlefield.
inline constexpr double REF_W = 1024;
inline constexpr double REF_H = 768;
// floor((REF_H * 16 / 9 - REF_W) / 2): the extra width on each side at 16:9 (a whole number).
inline constexpr double REF_OX = static_cast<int>((REF_H * 16 / 9 - REF_W) / 2);
static_assert(REF_OX == 170);

// The constants that differ between the phone target and the others.
struct TargetConstants {
  double gui_ref_w;  // reference size of the HUD and the comic screen
  double gui_ref_h;
  double min_screen_aspect;  // narrowest ratio used without letterboxing
  double max_screen_aspect;  // widest ratio used without side bars
};
constexpr TargetConstants target_constants(std::string_view target) {
  if (target == "phone") return {480, 320, 1.5, 2.165};
  return {1024, 768, 4.0 / 3.0, 16.0 / 9.0};
}
inline constexpr TargetConstants THIS_TARGET = target_constants(VH_TARGET);

inline constexpr double GUI_REF_W = THIS_TARGET.gui_ref_w;
inline constexpr double GUI_REF_H = THIS_TARGET.gui_ref_h;
inline constexpr double WIDE_SCREEN_ASPECT = 1.775;
inline constexpr double ULTRAWIDE_SCREEN_ASPECT = 2.053125;
inline constexpr double MIN_SCREEN_ASPECT = THIS_TARGET.min_screen_aspect;
inline constexpr double MAX_SCREEN_ASPECT = THIS_TARGET.max_screen_aspect;

// Safe-area margins by window aspect: the first step whose minimum aspect is at most the
// window's applies.
struct SafeFrame {
  double t, b, l, r;
};
struct SafeFrameStep {
  double min_aspect;
  SafeFrame frame;
};
inline constexpr double SAFE_FRAME_SIDE = VH_PLATFORM == "ios" ? 30 : 14;
inline constexpr std::array<SafeFrameStep, 3> SAFE_FRAME_STEPS = {{
    {ULTRAWIDE_SCREEN_ASPECT, {6, 10, SAFE_FRAME_SIDE, SAFE_FRAME_SIDE}},
    {WIDE_SCREEN_ASPECT, {0, 0, 0, 0}},
    {0, {0, 0, 0, 0}},
}};

// HUD scale by window aspect, searched like the safe frame.
struct HudScaleStep {
  double min_aspect;
  double scale;
};
inline constexpr std::array<HudScaleStep, 3> HUD_SCALE_STEPS = {{
    {ULTRAWIDE_SCREEN_ASPECT, 1},
    {WIDE_SCREEN_ASPECT, 1},
    {0, 0.85},
}};

// Reference height in pixels of each texture size family.
inline constexpr std::array<std::pair<std::string_view, double>, 5> TEXTURE_SIZE_ALIAS = {{
    {"fullhd", 1080},
    {"ipad", 768},
    {"ipadhd", 1536},
    {"iphone", 480},
    {"iphonehd", 960},
}};
// The reference height of a texture size family; 0 for an unknown name.
constexpr double texture_size_alias(std::string_view name) {
  for (const auto& [k, v] : TEXTURE_SIZE_ALIAS) {
    if (k == name) return v;
  }
  return 0;
}

// Per texture size family and screen name, a divisor applied to that screen's texture scale.
struct TextureSizeFactor {
  std::string_view texture_size;
  std::string_view item_name;
  double factor;
};
inline constexpr std::array<TextureSizeFactor, 2> TEXTURE_SIZE_FACTOR = {{
    {"iphonehd", "game", 0.95},
    {"iphonehd", "game_editor", 0.95},
}};
// The divisor for a family and screen; 1 when none is listed.
constexpr double texture_size_factor(std::string_view texture_size, std::string_view item) {
  for (const auto& f : TEXTURE_SIZE_FACTOR) {
    if (f.texture_size == texture_size && f.item_name == item) return f.factor;
  }
  return 1;
}
// The scale a screen of reference height ref_res loads a family's atlases at (field or screen
// units a texture pixel covers): the battle's on the phone is 768 / 960 / 0.95. The family must
// be a known one.
constexpr double texture_scale(std::string_view texture_size, std::string_view item,
                               double ref_res) {
  return ref_res / texture_size_alias(texture_size) / texture_size_factor(texture_size, item);
}

// Pulsing highlight of hovered things: period in seconds, opacity range in the interface
// (0..1) and on the battlefield (0..255).
inline constexpr double HOVER_PULSE_PERIOD = 0.66;
inline constexpr double HOVER_PULSE_ALPHA_MAX = 1;
inline constexpr double HOVER_PULSE_ALPHA_MIN = 0.6;
inline constexpr double HOVER_PULSE_ALPHA_MAX_INGAME = 229.5;
inline constexpr double HOVER_PULSE_ALPHA_MIN_INGAME = 153;

// ---------------------------------------------------------------------------------------------
// Draw layers: a render frame's z; frames are drawn in ascending z. Content places sprites
// between layers by adding or subtracting small numbers, so keep the gaps.

inline constexpr int Z_BACKGROUND = 1000;
inline constexpr int Z_BACKGROUND_BETWEEN = 1100;
inline constexpr int Z_BACKGROUND_COVERS = 1200;
inline constexpr int Z_TOWER_BASES = 1300;
inline constexpr int Z_DECALS = 1400;
inline constexpr int Z_GUI_DECALS = 2000;
inline constexpr int Z_OBJECTS = 3000;
inline constexpr int Z_OBJECTS_COVERS = 3100;
inline constexpr int Z_FLYING_HEROES = 3150;
inline constexpr int Z_BULLET_PARTICLES = 3200;
inline constexpr int Z_EFFECTS = 3300;
inline constexpr int Z_BULLETS = 3400;
inline constexpr int Z_OBJECTS_SKY = 3500;
inline constexpr int Z_SCREEN_FIXED = 3900;
inline constexpr int Z_GUI = 4000;

// ---------------------------------------------------------------------------------------------
// HUD modes, each the text of its own suffix.

inline constexpr std::string_view GUI_MODE_IDLE = "IDLE";
inline constexpr std::string_view GUI_MODE_RALLY_TOWER = "RALLY_TOWER";
inline constexpr std::string_view GUI_MODE_RALLY_HERO = "RALLY_HERO";
inline constexpr std::string_view GUI_MODE_POWER_1 = "POWER_1";
inline constexpr std::string_view GUI_MODE_POWER_2 = "POWER_2";
inline constexpr std::string_view GUI_MODE_POWER_3 = "POWER_3";
inline constexpr std::string_view GUI_MODE_BAG = "BAG";
inline constexpr std::string_view GUI_MODE_BAG_ITEM = "BAG_ITEM";
inline constexpr std::string_view GUI_MODE_TOWER_MENU = "TOWER_MENU";
inline constexpr std::string_view GUI_MODE_PAUSE = "PAUSE";
inline constexpr std::string_view GUI_MODE_NOTIFICATION = "NOTIFICATION";
inline constexpr std::string_view GUI_MODE_WAVE_FLAG = "WAVE_FLAG";
inline constexpr std::string_view GUI_MODE_SELECT_POINT = "SELECT_POINT";
inline constexpr std::string_view GUI_MODE_POINTER = "POINTER";
inline constexpr std::string_view GUI_MODE_DISABLED = "DISABLED";
inline constexpr std::string_view GUI_MODE_FINISHED = "FINISHED";

// ---------------------------------------------------------------------------------------------
// Stats types: the `type` of the record an entity's info function returns (7 and 8 unused).

inline constexpr int STATS_TYPE_ENEMY = 1;
inline constexpr int STATS_TYPE_SOLDIER = 2;
inline constexpr int STATS_TYPE_TOWER = 3;
inline constexpr int STATS_TYPE_TOWER_BARRACK = 4;
inline constexpr int STATS_TYPE_TOWER_MAGE = 5;
inline constexpr int STATS_TYPE_TOWER_NO_RANGE = 6;
inline constexpr int STATS_TYPE_TEXT = 9;

// ---------------------------------------------------------------------------------------------
// Damage flags: single bits of the 32-bit damage-type set of a damage record.

inline constexpr uint32_t DAMAGE_TRUE = 1u << 0;
inline constexpr uint32_t DAMAGE_PHYSICAL = 1u << 1;
inline constexpr uint32_t DAMAGE_MAGICAL = 1u << 2;
inline constexpr uint32_t DAMAGE_EXPLOSION = 1u << 3;
inline constexpr uint32_t DAMAGE_ELECTRICAL = 1u << 4;
inline constexpr uint32_t DAMAGE_POISON = 1u << 5;
inline constexpr uint32_t DAMAGE_ARMOR = 1u << 8;
inline constexpr uint32_t DAMAGE_MAGICAL_ARMOR = 1u << 9;
inline constexpr uint32_t DAMAGE_INSTAKILL = 1u << 10;
inline constexpr uint32_t DAMAGE_DISINTEGRATE = 1u << 11;
inline constexpr uint32_t DAMAGE_EAT = 1u << 12;
inline constexpr uint32_t DAMAGE_HOST = 1u << 13;
inline constexpr uint32_t DAMAGE_DISINTEGRATE_BOSS = 1u << 14;
inline constexpr uint32_t DAMAGE_MODIFIER = 1u << 15;
inline constexpr uint32_t DAMAGE_NO_KILL = 1u << 23;
inline constexpr uint32_t DAMAGE_NO_SPAWNS = 1u << 24;
inline constexpr uint32_t DAMAGE_NO_DODGE = 1u << 25;
inline constexpr uint32_t DAMAGE_NO_LIFESTEAL = 1u << 26;
inline constexpr uint32_t DAMAGE_NO_SHIELD_HIT = 1u << 27;
inline constexpr uint32_t DAMAGE_ONE_SHIELD_HIT = 1u << 28;
inline constexpr uint32_t DAMAGE_IGNORE_SHIELD = 1u << 29;
inline constexpr uint32_t DAMAGE_FX_NOT_EXPLODE = 1u << 30;
// Chosen: bit 31, the one free bit above the others; set with other types, it makes a
// killed unit explode.
inline constexpr uint32_t DAMAGE_FX_EXPLODE = 1u << 31;
inline constexpr uint32_t DAMAGE_NONE = 0;
// Every bit: an entity immune to it is immune to everything.
inline constexpr uint32_t DAMAGE_ALL = 0xFFFFFFFFu;
// Chosen: the damage types are the low sixteen bits (true .. modifier); the bits from 23 up
// say how damage acts, not what it is.
inline constexpr uint32_t DAMAGE_ALL_TYPES = 0x0000FFFFu;
// Chosen: the base type a damage icon shows is one of the six elementary types.
inline constexpr uint32_t DAMAGE_BASE_TYPES = DAMAGE_TRUE | DAMAGE_PHYSICAL | DAMAGE_MAGICAL |
                                              DAMAGE_EXPLOSION | DAMAGE_ELECTRICAL | DAMAGE_POISON;
static_assert((DAMAGE_ALL_TYPES & DAMAGE_POISON) != 0);

// ---------------------------------------------------------------------------------------------
// Game modes and difficulties: stored in save slots and challenge codes, so fixed.

inline constexpr int GAME_MODE_CAMPAIGN = 1;
inline constexpr int GAME_MODE_HEROIC = 2;
inline constexpr int GAME_MODE_IRON = 3;
// Chosen: 4 (0 means any mode in the level editor's entity records).
inline constexpr int GAME_MODE_ENDLESS = 4;
inline constexpr int DIFFICULTY_EASY = 1;
inline constexpr int DIFFICULTY_NORMAL = 2;
inline constexpr int DIFFICULTY_HARD = 3;

// ---------------------------------------------------------------------------------------------
// Entity flags: single bits of a 32-bit set (an entity's vis.flags and vis.bans).

inline constexpr uint32_t F_NONE = 0;
inline constexpr uint32_t F_BLOCK = 1u << 0;
inline constexpr uint32_t F_RANGED = 1u << 1;
inline constexpr uint32_t F_MOD = 1u << 2;
inline constexpr uint32_t F_AREA = 1u << 3;
// Chosen: bit 4, the one bit the other flags leave free.
inline constexpr uint32_t F_MINIBOSS = 1u << 4;
inline constexpr uint32_t F_HERO = 1u << 5;
inline constexpr uint32_t F_BOSS = 1u << 6;
inline constexpr uint32_t F_FLYING = 1u << 7;
inline constexpr uint32_t F_CLIFF = 1u << 8;
inline constexpr uint32_t F_WATER = 1u << 9;
inline constexpr uint32_t F_FRIEND = 1u << 10;
inline constexpr uint32_t F_ENEMY = 1u << 11;
inline constexpr uint32_t F_CUSTOM = 1u << 12;
inline constexpr uint32_t F_LETHAL = 1u << 13;
inline constexpr uint32_t F_LAVA = 1u << 14;
inline constexpr uint32_t F_CANNIBALIZE = 1u << 15;
inline constexpr uint32_t F_BLOOD = 1u << 16;
inline constexpr uint32_t F_DRILL = 1u << 17;
inline constexpr uint32_t F_EAT = 1u << 18;
inline constexpr uint32_t F_INSTAKILL = 1u << 19;
inline constexpr uint32_t F_POISON = 1u << 20;
inline constexpr uint32_t F_POLYMORPH = 1u << 21;
inline constexpr uint32_t F_STUN = 1u << 22;
inline constexpr uint32_t F_TELEPORT = 1u << 23;
inline constexpr uint32_t F_TWISTER = 1u << 24;
inline constexpr uint32_t F_SKELETON = 1u << 25;
inline constexpr uint32_t F_NET = 1u << 26;
inline constexpr uint32_t F_DISINTEGRATED = 1u << 27;
inline constexpr uint32_t F_FREEZE = 1u << 28;
inline constexpr uint32_t F_ZOMBIE = 1u << 29;
inline constexpr uint32_t F_LYCAN = 1u << 30;
inline constexpr uint32_t F_SPELLCASTER = 1u << 31;
inline constexpr uint32_t F_ALL = 0xFFFFFFFFu;
static_assert(F_SPELLCASTER == 2147483648u && F_TWISTER == 16777216u);

// ---------------------------------------------------------------------------------------------
// Terrain of a grid cell: one type in bits 0-7, property flags from bit 8 up. The stage grid
// files store these numbers (1, 2, 257, 258 = land, water, each with or without no-walk), so
// never change them.

inline constexpr int TERRAIN_NONE = 0;
inline constexpr int TERRAIN_LAND = 1 << 0;
inline constexpr int TERRAIN_WATER = 1 << 1;
inline constexpr int TERRAIN_CLIFF = 1 << 2;
inline constexpr int TERRAIN_TYPES_MASK = 0xFF;
inline constexpr int TERRAIN_NOWALK = 1 << 8;
inline constexpr int TERRAIN_SHALLOW = 1 << 9;
inline constexpr int TERRAIN_FAERIE = 1 << 10;
inline constexpr int TERRAIN_ICE = 1 << 11;
inline constexpr int TERRAIN_PROPS_COUNT = 4;
inline constexpr int TERRAIN_PROPS_MASK = ((1 << TERRAIN_PROPS_COUNT) - 1) << 8;
inline constexpr int TERRAIN_ALL_MASK = TERRAIN_TYPES_MASK | TERRAIN_PROPS_MASK;

// Stage styles of the build sites; desert 4 and jungle 5 are the numbers in the build-site
// frame names and the endless stages' data. The others are chosen.
inline constexpr int TERRAIN_STYLE_DESERT = 4;
inline constexpr int TERRAIN_STYLE_JUNGLE = 5;
inline constexpr int TERRAIN_STYLE_UNDERGROUND = 6;
inline constexpr int TERRAIN_STYLE_BEACH = 7;
inline constexpr int TERRAIN_STYLE_HALLOWEEN = 8;
// Style word of a stage locations file to its style number.
inline constexpr std::array<std::pair<std::string_view, int>, 5> TERRAIN_STYLES = {{
    {"desert", TERRAIN_STYLE_DESERT},
    {"jungle", TERRAIN_STYLE_JUNGLE},
    {"underground", TERRAIN_STYLE_UNDERGROUND},
    {"beach", TERRAIN_STYLE_BEACH},
    {"halloween", TERRAIN_STYLE_HALLOWEEN},
}};
// The style number of a word; 0 for an unknown word.
constexpr int terrain_style(std::string_view word) {
  for (const auto& [k, v] : TERRAIN_STYLES) {
    if (k == word) return v;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Other families whose values are ours (all chosen).

inline constexpr int DEVICE_PROFILE_LOW = 1;
inline constexpr int DEVICE_PROFILE_HIGH = 2;

// Path-node flags of invalid ranges; NF_ALL covers them all.
inline constexpr uint32_t NF_RALLY = 1u << 0;
inline constexpr uint32_t NF_POWER_1 = 1u << 1;
inline constexpr uint32_t NF_TWISTER = 1u << 2;
inline constexpr uint32_t NF_NO_EXIT = 1u << 3;
inline constexpr uint32_t NF_ALL = NF_RALLY | NF_POWER_1 | NF_TWISTER | NF_NO_EXIT;

// Damage results, or-ed into a damage record's result by the health system.
inline constexpr uint32_t DR_DAMAGE = 1u << 0;
inline constexpr uint32_t DR_KILL = 1u << 1;
inline constexpr uint32_t DR_ARMOR = 1u << 2;
inline constexpr uint32_t DR_MAGICAL_ARMOR = 1u << 3;

// Keys of the battle's count-group tables.
inline constexpr std::string_view COUNT_GROUP_CONCURRENT = "concurrent";
inline constexpr std::string_view COUNT_GROUP_CUMULATIVE = "cumulative";

// Modifier types.
inline constexpr int MOD_TYPE_FAST = 1;
inline constexpr int MOD_TYPE_FREEZE = 2;
inline constexpr int MOD_TYPE_POISON = 3;
inline constexpr int MOD_TYPE_POLYMORPH = 4;
inline constexpr int MOD_TYPE_SLOW = 5;
inline constexpr int MOD_TYPE_STUN = 6;
inline constexpr int MOD_TYPE_TELEPORT = 7;

// Editor property kinds.
inline constexpr int PT_COORDS = 1;
inline constexpr int PT_NUMBER = 2;
inline constexpr int PT_STRING = 3;

// Health bar sizes (keys of HEALTH_BAR_SIZES); small is the default.
inline constexpr int HEALTH_BAR_SIZE_SMALL = 1;
inline constexpr int HEALTH_BAR_SIZE_MEDIUM = 2;
inline constexpr int HEALTH_BAR_SIZE_MEDIUM_LARGE = 3;
inline constexpr int HEALTH_BAR_SIZE_LARGE = 4;
struct HealthBarSize {
  double x, y;  // width and height in reference pixels
};
// Bar sizes of the "default" texture family (no family has sizes of its own), indexed by
// size key - 1.
inline constexpr std::array<HealthBarSize, 4> HEALTH_BAR_SIZES_DEFAULT = {{
    {20, 2.5},  // small
    {30, 3},    // medium
    {40, 3.5},  // medium large
    {56, 4},    // large
}};
// The bar size for a texture size family (every family uses the default table).
constexpr HealthBarSize health_bar_size(std::string_view /*texture_size*/, int size_key) {
  if (size_key < 1 || size_key > static_cast<int>(HEALTH_BAR_SIZES_DEFAULT.size())) {
    size_key = HEALTH_BAR_SIZE_SMALL;
  }
  return HEALTH_BAR_SIZES_DEFAULT[size_key - 1];
}
struct Rgba {
  double r, g, b, a;  // 0..255
};
struct HealthBarColors {
  Rgba black, bg, fg;
};
inline constexpr HealthBarColors HEALTH_BAR_COLORS = {
    {0, 0, 0, 255},
    {140, 20, 20, 255},
    {70, 210, 40, 255},
};
// Arguments of the quad that cuts the one white pixel bars are drawn from: x, y, width,
// height, page width, page height. The asset pipeline keeps a white pixel at (0, 0) of every
// atlas page of this size.
inline constexpr std::array<double, 6> HEALTH_BAR_CORNER_DOT_QUAD = {0, 0, 1, 1, 2048, 2048};

// Unit sizes index three-entry size lists as entries 1, 2, 3.
inline constexpr int UNIT_SIZE_SMALL = 1;
inline constexpr int UNIT_SIZE_MEDIUM = 2;
inline constexpr int UNIT_SIZE_LARGE = 3;
inline constexpr int TOWER_SIZE_SMALL = 1;

// Attack results, only compared.
inline constexpr int A_NO_TARGET = 1;
inline constexpr int A_IN_COOLDOWN = 2;
inline constexpr int A_DONE = 3;

// Periods of the achievement counters (keys of the counter tables).
inline constexpr std::string_view P_LIFETIME = "lifetime";
inline constexpr std::string_view P_SESSION = "session";
inline constexpr std::string_view P_LEVEL = "level";
inline constexpr std::string_view P_WAVE = "wave";
inline constexpr std::string_view P_POWER_1 = "power_1";

// The key names that key events carry for Escape and Return.
inline constexpr std::string_view KEYPRESS_ESCAPE = "escape";
inline constexpr std::string_view KEYPRESS_RETURN = "return";

// Advert styles, passed as they are to the advert services.
inline constexpr std::string_view AD_TYPE_INTERSTITIAL = "interstitial";
inline constexpr std::string_view AD_TYPE_REWARDED = "rewarded";

// Blood colours: animation name parts of the blood effects; none means no blood.
inline constexpr std::string_view BLOOD_NONE = "none";
inline constexpr std::string_view BLOOD_RED = "red";
inline constexpr std::string_view BLOOD_GRAY = "gray";
inline constexpr std::string_view BLOOD_GREEN = "green";
inline constexpr std::string_view BLOOD_VIOLET = "violet";

// An enemy nearer than this many path nodes to its defend point gets an alert marker.
inline constexpr int ALERT_NODES_TO_DEFEND = 30;

// The default key mapping: settings key name to the key name the input rows use.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 14>
    DEFAULT_KEY_MAPPINGS = {{
        {"key_pow_1", "1"},
        {"key_pow_2", "2"},
        {"key_pow_3", "3"},
        {"key_hero_1", "q"},
        {"key_hero_2", "w"},
        {"key_hero_3", "e"},
        {"key_wave", "space"},
        {"key_wave_info", "i"},
        {"key_show_noti", "n"},
        {"key_pointer", "p"},
        {"key_up", "up"},
        {"key_down", "down"},
        {"key_left", "left"},
        {"key_right", "right"},
    }};
// The same as a table, as the input state machine takes it.
zcore::Value default_key_mappings_table();

// ---------------------------------------------------------------------------------------------
// The constants as data files see them: name to value, with the target-dependent ones for the
// given target. Stage data is read with `target` "" (the build globals are absent there, so
// those constants take the values of targets other than the phone). Bit sets are numbers;
// TERRAIN_STYLES, TEXTURE_SIZE_ALIAS, HEALTH_BAR_* and DEFAULT_KEY_MAPPINGS are tables; NULL
// is the marker text. The signal names join them where the signals are declared.
zcore::Value constants_table(std::string_view target);
