/*
 * Publishes the compile-time constants as runtime tables, so that data files can look them up by
 * name. constants_table builds a new table on each call, mixing numbers, texts and nested tables,
 * and takes the target-dependent entries from its argument rather than from the target of this
 * build. Nothing is cached here between calls. A constant added to the header does not appear in
 * this table until it gets a line here too.
 */
#include "constants.h"

using zcore::Value;

namespace {

// Keeps the order r, g, b, a and the 0..255 scale, so the bar's bg colour comes out as 140, 20,
// 20, 255.
Value rgba(const Rgba& c) {
  return Value::list({c.r, c.g, c.b, c.a});
}

}  // namespace

Value default_key_mappings_table() {
  Value t = Value::table();
  for (const auto& [k, v] : DEFAULT_KEY_MAPPINGS) t.set(k, v);
  return t;
}

Value constants_table(std::string_view target) {
  // Worked out at run time because GUI_REF_W and its kin are fixed for the build: "phone" gives
  // 480 x 320 and aspects 1.5 to 2.165, any other text 1024 x 768 and 4/3 to 16/9.
  const TargetConstants tc = target_constants(target);
  Value t = Value::table();
  auto num = [&](const char* name, double v) { t.set(name, v); };
  auto text = [&](const char* name, std::string_view v) { t.set(name, v); };
// #n turns the identifier into the key, so renaming a constant also renames what data files must
// ask for. The cast to double keeps 32-bit sets exact: DAMAGE_ALL stays 4294967295 and bit 31 does
// not turn negative.
#define NUM(n) num(#n, static_cast<double>(n))
#define TEXT(n) text(#n, n)
  text("NULL", NULL_MARKER);
  NUM(FPS);
  NUM(ASPECT);
  NUM(REF_W);
  NUM(REF_H);
  NUM(REF_OX);
  // NUM(GUI_REF_W) would publish the build's own value here and ignore the target argument.
  num("GUI_REF_W", tc.gui_ref_w);
  num("GUI_REF_H", tc.gui_ref_h);
  NUM(WIDE_SCREEN_ASPECT);
  NUM(ULTRAWIDE_SCREEN_ASPECT);
  num("MIN_SCREEN_ASPECT", tc.min_screen_aspect);
  num("MAX_SCREEN_ASPECT", tc.max_screen_aspect);
  NUM(HOVER_PULSE_PERIOD);
  NUM(HOVER_PULSE_ALPHA_MAX);
  NUM(HOVER_PULSE_ALPHA_MIN);
  NUM(HOVER_PULSE_ALPHA_MAX_INGAME);
  NUM(HOVER_PULSE_ALPHA_MIN_INGAME);

  Value aliases = Value::table();
  for (const auto& [k, v] : TEXTURE_SIZE_ALIAS) aliases.set(k, v);
  t.set("TEXTURE_SIZE_ALIAS", aliases);
  Value factors = Value::table();
  for (const auto& f : TEXTURE_SIZE_FACTOR) {
    // Regroups the flat rows by family, then screen. The first row of a family creates its inner
    // table and later rows extend it, so iphonehd ends up with both game and game_editor at 0.95;
    // a new table for each row would drop game.
    Value row = factors.get(f.texture_size);
    if (!row.is_table()) {
      row = Value::table();
      factors.set(f.texture_size, row);
    }
    row.set(f.item_name, f.factor);
  }
  t.set("TEXTURE_SIZE_FACTOR", factors);

  NUM(Z_BACKGROUND);
  NUM(Z_BACKGROUND_BETWEEN);
  NUM(Z_BACKGROUND_COVERS);
  NUM(Z_TOWER_BASES);
  NUM(Z_DECALS);
  NUM(Z_GUI_DECALS);
  NUM(Z_OBJECTS);
  NUM(Z_OBJECTS_COVERS);
  NUM(Z_FLYING_HEROES);
  NUM(Z_BULLET_PARTICLES);
  NUM(Z_EFFECTS);
  NUM(Z_BULLETS);
  NUM(Z_OBJECTS_SKY);
  NUM(Z_SCREEN_FIXED);
  NUM(Z_GUI);

  TEXT(GUI_MODE_IDLE);
  TEXT(GUI_MODE_RALLY_TOWER);
  TEXT(GUI_MODE_RALLY_HERO);
  TEXT(GUI_MODE_POWER_1);
  TEXT(GUI_MODE_POWER_2);
  TEXT(GUI_MODE_POWER_3);
  TEXT(GUI_MODE_BAG);
  TEXT(GUI_MODE_BAG_ITEM);
  TEXT(GUI_MODE_TOWER_MENU);
  TEXT(GUI_MODE_PAUSE);
  TEXT(GUI_MODE_NOTIFICATION);
  TEXT(GUI_MODE_WAVE_FLAG);
  TEXT(GUI_MODE_SELECT_POINT);
  TEXT(GUI_MODE_POINTER);
  TEXT(GUI_MODE_DISABLED);
  TEXT(GUI_MODE_FINISHED);

  NUM(STATS_TYPE_ENEMY);
  NUM(STATS_TYPE_SOLDIER);
  NUM(STATS_TYPE_TOWER);
  NUM(STATS_TYPE_TOWER_BARRACK);
  NUM(STATS_TYPE_TOWER_MAGE);
  NUM(STATS_TYPE_TOWER_NO_RANGE);
  NUM(STATS_TYPE_TEXT);

  NUM(DAMAGE_TRUE);
  NUM(DAMAGE_PHYSICAL);
  NUM(DAMAGE_MAGICAL);
  NUM(DAMAGE_EXPLOSION);
  NUM(DAMAGE_ELECTRICAL);
  NUM(DAMAGE_POISON);
  NUM(DAMAGE_ARMOR);
  NUM(DAMAGE_MAGICAL_ARMOR);
  NUM(DAMAGE_INSTAKILL);
  NUM(DAMAGE_DISINTEGRATE);
  NUM(DAMAGE_EAT);
  NUM(DAMAGE_HOST);
  NUM(DAMAGE_DISINTEGRATE_BOSS);
  NUM(DAMAGE_MODIFIER);
  NUM(DAMAGE_NO_KILL);
  NUM(DAMAGE_NO_SPAWNS);
  NUM(DAMAGE_NO_DODGE);
  NUM(DAMAGE_NO_LIFESTEAL);
  NUM(DAMAGE_NO_SHIELD_HIT);
  NUM(DAMAGE_ONE_SHIELD_HIT);
  NUM(DAMAGE_IGNORE_SHIELD);
  NUM(DAMAGE_FX_NOT_EXPLODE);
  NUM(DAMAGE_FX_EXPLODE);
  NUM(DAMAGE_NONE);
  NUM(DAMAGE_ALL);
  NUM(DAMAGE_ALL_TYPES);
  NUM(DAMAGE_BASE_TYPES);

  NUM(GAME_MODE_CAMPAIGN);
  NUM(GAME_MODE_HEROIC);
  NUM(GAME_MODE_IRON);
  NUM(GAME_MODE_ENDLESS);
  NUM(DIFFICULTY_EASY);
  NUM(DIFFICULTY_NORMAL);
  NUM(DIFFICULTY_HARD);

  NUM(F_NONE);
  NUM(F_BLOCK);
  NUM(F_RANGED);
  NUM(F_MOD);
  NUM(F_AREA);
  NUM(F_MINIBOSS);
  NUM(F_HERO);
  NUM(F_BOSS);
  NUM(F_FLYING);
  NUM(F_CLIFF);
  NUM(F_WATER);
  NUM(F_FRIEND);
  NUM(F_ENEMY);
  NUM(F_CUSTOM);
  NUM(F_LETHAL);
  NUM(F_LAVA);
  NUM(F_CANNIBALIZE);
  NUM(F_BLOOD);
  NUM(F_DRILL);
  NUM(F_EAT);
  NUM(F_INSTAKILL);
  NUM(F_POISON);
  NUM(F_POLYMORPH);
  NUM(F_STUN);
  NUM(F_TELEPORT);
  NUM(F_TWISTER);
  NUM(F_SKELETON);
  NUM(F_NET);
  NUM(F_DISINTEGRATED);
  NUM(F_FREEZE);
  NUM(F_ZOMBIE);
  NUM(F_LYCAN);
  NUM(F_SPELLCASTER);
  NUM(F_ALL);

  NUM(TERRAIN_NONE);
  NUM(TERRAIN_LAND);
  NUM(TERRAIN_WATER);
  NUM(TERRAIN_CLIFF);
  NUM(TERRAIN_TYPES_MASK);
  NUM(TERRAIN_NOWALK);
  NUM(TERRAIN_SHALLOW);
  NUM(TERRAIN_FAERIE);
  NUM(TERRAIN_ICE);
  NUM(TERRAIN_PROPS_COUNT);
  // ((1 << 4) - 1) << 8 is 3840, bits 8 to 11, which are no-walk to ice. A further property bit
  // needs a higher TERRAIN_PROPS_COUNT, or the masks leave it out.
  NUM(TERRAIN_PROPS_MASK);
  NUM(TERRAIN_ALL_MASK);
  NUM(TERRAIN_STYLE_DESERT);
  NUM(TERRAIN_STYLE_JUNGLE);
  NUM(TERRAIN_STYLE_UNDERGROUND);
  NUM(TERRAIN_STYLE_BEACH);
  NUM(TERRAIN_STYLE_HALLOWEEN);
  Value styles = Value::table();
  for (const auto& [k, v] : TERRAIN_STYLES) styles.set(k, v);
  t.set("TERRAIN_STYLES", styles);

  NUM(DEVICE_PROFILE_LOW);
  NUM(DEVICE_PROFILE_HIGH);
  NUM(NF_RALLY);
  NUM(NF_POWER_1);
  NUM(NF_TWISTER);
  NUM(NF_NO_EXIT);
  NUM(NF_ALL);
  NUM(DR_DAMAGE);
  NUM(DR_KILL);
  NUM(DR_ARMOR);
  NUM(DR_MAGICAL_ARMOR);
  TEXT(COUNT_GROUP_CONCURRENT);
  TEXT(COUNT_GROUP_CUMULATIVE);
  NUM(MOD_TYPE_FAST);
  NUM(MOD_TYPE_FREEZE);
  NUM(MOD_TYPE_POISON);
  NUM(MOD_TYPE_POLYMORPH);
  NUM(MOD_TYPE_SLOW);
  NUM(MOD_TYPE_STUN);
  NUM(MOD_TYPE_TELEPORT);
  NUM(PT_COORDS);
  NUM(PT_NUMBER);
  NUM(PT_STRING);

  NUM(HEALTH_BAR_SIZE_SMALL);
  NUM(HEALTH_BAR_SIZE_MEDIUM);
  NUM(HEALTH_BAR_SIZE_MEDIUM_LARGE);
  NUM(HEALTH_BAR_SIZE_LARGE);
  Value sizes = Value::table();
  // Keys start at 1 to match the HEALTH_BAR_SIZE_ numbers while the array starts at 0: key 2,
  // medium, takes element 1 and stores x 30, y 3.
  for (int k = 1; k <= static_cast<int>(HEALTH_BAR_SIZES_DEFAULT.size()); ++k) {
    const HealthBarSize& s = HEALTH_BAR_SIZES_DEFAULT[k - 1];
    sizes.set(k, Value::map({{"x", s.x}, {"y", s.y}}));
  }
  // "default" is the one family listed. The fallback to small for a size key out of range lives in
  // health_bar_size and is not part of this data.
  t.set("HEALTH_BAR_SIZES", Value::map({{"default", sizes}}));
  t.set("HEALTH_BAR_COLORS", Value::map({{"black", rgba(HEALTH_BAR_COLORS.black)},
                                         {"bg", rgba(HEALTH_BAR_COLORS.bg)},
                                         {"fg", rgba(HEALTH_BAR_COLORS.fg)}}));
  Value quad = Value::table();
  // The six values are positional arguments, so they must be pushed in array order.
  for (double d : HEALTH_BAR_CORNER_DOT_QUAD) quad.push(d);
  t.set("HEALTH_BAR_CORNER_DOT_QUAD", quad);

  NUM(UNIT_SIZE_SMALL);
  NUM(UNIT_SIZE_MEDIUM);
  NUM(UNIT_SIZE_LARGE);
  NUM(TOWER_SIZE_SMALL);
  NUM(A_NO_TARGET);
  NUM(A_IN_COOLDOWN);
  NUM(A_DONE);
  TEXT(P_LIFETIME);
  TEXT(P_SESSION);
  TEXT(P_LEVEL);
  TEXT(P_WAVE);
  TEXT(P_POWER_1);
  TEXT(KEYPRESS_ESCAPE);
  TEXT(KEYPRESS_RETURN);
  TEXT(AD_TYPE_INTERSTITIAL);
  TEXT(AD_TYPE_REWARDED);
  TEXT(BLOOD_NONE);
  TEXT(BLOOD_RED);
  TEXT(BLOOD_GRAY);
  TEXT(BLOOD_GREEN);
  TEXT(BLOOD_VIOLET);
  NUM(ALERT_NODES_TO_DEFEND);
  t.set("DEFAULT_KEY_MAPPINGS", default_key_mappings_table());
#undef NUM
#undef TEXT
  return t;
}
