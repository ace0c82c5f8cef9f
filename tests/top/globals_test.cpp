#include <gtest/gtest.h>

#include <string>

#include "constants.h"
#include "globals.h"
#include "version.h"

namespace {

TEST(Globals, BuildIdentityAndPaths) {
  EXPECT_EQ(VH_GAME, "vh2");
  EXPECT_EQ(VH_TARGET, "phone");
  EXPECT_EQ(VH_PLATFORM, "android");
  EXPECT_EQ(VH_PATH_ALL_TARGET, "all-phone");
  EXPECT_EQ(VH_PATH_ASSETS_GAME_TARGET, "_assets/vh2-phone");

  const std::string old_base = VH_FULLPATH_BASE;
  set_path_globals("root/", "assets/", "/base");
  EXPECT_EQ(VH_PATH_ROOT, "root/");
  EXPECT_EQ(VH_PATH_ALL, "root/all");
  EXPECT_EQ(VH_PATH_GAME_TARGET, "root/vh2-phone");
  EXPECT_EQ(VH_PATH_ASSETS_ALL_TARGET, "assets/all-phone");
  EXPECT_EQ(VH_FULLPATH_BASE, "/base");
  set_path_globals("", "_assets/", old_base);
  EXPECT_EQ(VH_PATH_GAME, "vh2");
  EXPECT_EQ(VH_PATH_ASSETS_ALL_TARGET, "_assets/all-phone");
}

TEST(Globals, VersionAndDevelopmentBuilds) {
  EXPECT_EQ(version.string, "vh2-phone-6.3.02");
  EXPECT_EQ(version.string_short, "6.3.02");
  EXPECT_EQ(version.vc, version.string);
  EXPECT_EQ(version.identity, "vexhold_farmarch");
  EXPECT_EQ(DEBUG, is_development_build(version.build));
  EXPECT_FALSE(is_development_build("RELEASE"));
  EXPECT_TRUE(is_development_build("release"));
  EXPECT_TRUE(is_development_build("RELEASE "));
  EXPECT_TRUE(is_development_build(""));
}

TEST(Constants, TargetDependentValues) {
  EXPECT_EQ(REF_OX, 170);
  EXPECT_EQ(GUI_REF_W * GUI_REF_H, 480 * 320);
  EXPECT_EQ(MIN_SCREEN_ASPECT, 1.5);
  EXPECT_EQ(MAX_SCREEN_ASPECT, 2.165);
  const TargetConstants tablet = target_constants("tablet");
  EXPECT_EQ(tablet.gui_ref_w, 1024);
  EXPECT_EQ(tablet.gui_ref_h, 768);
  EXPECT_DOUBLE_EQ(tablet.min_screen_aspect, 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(tablet.max_screen_aspect, 16.0 / 9.0);
  // Data files see the values of targets other than the phone.
  zcore::Value data = constants_table("");
  EXPECT_EQ(data["GUI_REF_W"], zcore::Value(1024));
  EXPECT_EQ(constants_table("phone")["GUI_REF_W"], zcore::Value(480));
}

TEST(Constants, FamiliesKeepTheirRelations) {
  // Single bits, all distinct, and the masks cover them.
  const uint32_t damage[] = {DAMAGE_TRUE,
                             DAMAGE_PHYSICAL,
                             DAMAGE_MAGICAL,
                             DAMAGE_EXPLOSION,
                             DAMAGE_ELECTRICAL,
                             DAMAGE_POISON,
                             DAMAGE_ARMOR,
                             DAMAGE_MAGICAL_ARMOR,
                             DAMAGE_INSTAKILL,
                             DAMAGE_DISINTEGRATE,
                             DAMAGE_EAT,
                             DAMAGE_HOST,
                             DAMAGE_DISINTEGRATE_BOSS,
                             DAMAGE_MODIFIER,
                             DAMAGE_NO_KILL,
                             DAMAGE_NO_SPAWNS,
                             DAMAGE_NO_DODGE,
                             DAMAGE_NO_LIFESTEAL,
                             DAMAGE_NO_SHIELD_HIT,
                             DAMAGE_ONE_SHIELD_HIT,
                             DAMAGE_IGNORE_SHIELD,
                             DAMAGE_FX_NOT_EXPLODE,
                             DAMAGE_FX_EXPLODE};
  uint32_t seen = 0;
  for (uint32_t d : damage) {
    EXPECT_EQ(d & (d - 1), 0u) << d;
    EXPECT_EQ(seen & d, 0u) << d;
    seen |= d;
  }
  EXPECT_EQ(seen & DAMAGE_ALL, seen);
  EXPECT_EQ(DAMAGE_BASE_TYPES & ~DAMAGE_ALL_TYPES, 0u);

  const uint32_t flags[] = {F_BLOCK,       F_RANGED,     F_MOD,           F_AREA,     F_MINIBOSS,
                            F_HERO,        F_BOSS,       F_FLYING,        F_CLIFF,    F_WATER,
                            F_FRIEND,      F_ENEMY,      F_CUSTOM,        F_LETHAL,   F_LAVA,
                            F_CANNIBALIZE, F_BLOOD,      F_DRILL,         F_EAT,      F_INSTAKILL,
                            F_POISON,      F_POLYMORPH,  F_STUN,          F_TELEPORT, F_TWISTER,
                            F_SKELETON,    F_NET,        F_DISINTEGRATED, F_FREEZE,   F_ZOMBIE,
                            F_LYCAN,       F_SPELLCASTER};
  seen = 0;
  for (uint32_t f : flags) {
    EXPECT_EQ(f & (f - 1), 0u) << f;
    EXPECT_EQ(seen & f, 0u) << f;
    seen |= f;
  }
  EXPECT_EQ(seen, F_ALL);

  // The stage grids store 1, 2, 257 and 258.
  EXPECT_EQ(TERRAIN_LAND, 1);
  EXPECT_EQ(TERRAIN_WATER, 2);
  EXPECT_EQ(TERRAIN_LAND | TERRAIN_NOWALK, 257);
  EXPECT_EQ(TERRAIN_PROPS_MASK & TERRAIN_TYPES_MASK, 0);
  for (int p : {TERRAIN_NOWALK, TERRAIN_SHALLOW, TERRAIN_FAERIE, TERRAIN_ICE}) {
    EXPECT_EQ(p & TERRAIN_PROPS_MASK, p);
  }
  EXPECT_EQ(terrain_style("jungle"), 5);
  EXPECT_EQ(terrain_style("nowhere"), 0);
  EXPECT_EQ(NF_ALL & NF_NO_EXIT, NF_NO_EXIT);
  EXPECT_LT(DEVICE_PROFILE_LOW, DEVICE_PROFILE_HIGH);
  EXPECT_EQ(texture_size_alias("iphonehd"), 960);
  EXPECT_EQ(texture_size_factor("iphonehd", "game"), 0.95);
  EXPECT_EQ(texture_size_factor("ipad", "game"), 1);
}

TEST(Constants, DataTableHoldsMarkersAndTables) {
  zcore::Value t = constants_table("phone");
  EXPECT_EQ(t["NULL"], zcore::Value("__NULL__"));
  EXPECT_EQ(t.at({"TERRAIN_STYLES", "desert"}), zcore::Value(4));
  EXPECT_EQ(t.at({"DEFAULT_KEY_MAPPINGS", "key_up"}), zcore::Value("up"));
}

}  // namespace
