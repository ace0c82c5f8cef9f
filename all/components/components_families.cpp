// The family's set components: the fields that one script family owns, each component declared
// in its own header beside that family. A new family adds its lines here; a game module
// registers its own components with register_component instead.
#include "all/components/components.h"
#include "all/components/arrow_options.h"
#include "all/components/background_sounds.h"
#include "all/components/barrack_soldier.h"
#include "all/components/bomb_upgrades.h"
#include "all/components/build_site.h"
#include "all/components/bullet_options.h"
#include "all/components/coin_shower.h"
#include "all/components/damage_mod.h"
#include "all/components/delayed_spawn.h"
#include "all/components/editor_marker.h"
#include "all/components/fire_rain.h"
#include "all/components/freeze_mod.h"
#include "all/components/kind.h"
#include "all/components/lycanthropy.h"
#include "all/components/mage_sprites.h"
#include "all/components/marker_controller.h"
#include "all/components/mega_spawner.h"
#include "all/components/mercenary_camp.h"
#include "all/components/moon_controller.h"
#include "all/components/mod_state.h"
#include "all/components/mod_values.h"
#include "all/components/range_circle.h"
#include "all/components/shop_item.h"
#include "all/components/stage_phase.h"
#include "all/components/taunt_bubble.h"
#include "all/components/taunts_controller.h"
#include "all/components/teleport_mod.h"
#include "all/components/tunnel_light.h"
#include "all/components/unit_holds.h"

VH_REFLECT(FireRain, FIRE_RAIN_FIELDS)
VH_REFLECT(BombUpgrades, BOMB_UPGRADES_FIELDS)
VH_REFLECT(ShopItem, SHOP_ITEM_FIELDS)
VH_REFLECT(CoinShower, COIN_SHOWER_FIELDS)
VH_REFLECT(DamageMod, DAMAGE_MOD_FIELDS)
VH_REFLECT(TeleportMod, TELEPORT_MOD_FIELDS)
VH_REFLECT(FreezeMod, FREEZE_MOD_FIELDS)
VH_REFLECT(Lycanthropy, LYCANTHROPY_FIELDS)
VH_REFLECT(EditorMarker, EDITOR_MARKER_FIELDS)
VH_REFLECT(MegaSpawner, MEGA_SPAWNER_FIELDS)
VH_REFLECT(BackgroundSounds, BACKGROUND_SOUNDS_FIELDS)
VH_REFLECT(SetPiece, SET_PIECE_FIELDS)
VH_REFLECT(TauntBubble, TAUNT_BUBBLE_FIELDS)
VH_REFLECT(TauntsController, TAUNTS_CONTROLLER_FIELDS)
VH_REFLECT(BuildSite, BUILD_SITE_FIELDS)
VH_REFLECT(RangeCircle, RANGE_CIRCLE_FIELDS)
VH_REFLECT(BarrackSoldier, BARRACK_SOLDIER_FIELDS)
VH_REFLECT(MarkerController, MARKER_CONTROLLER_FIELDS)
VH_REFLECT(MercenaryCamp, MERCENARY_CAMP_FIELDS)
VH_REFLECT(DelayedSpawn, DELAYED_SPAWN_FIELDS)
VH_REFLECT(MageSprites, MAGE_SPRITES_FIELDS)
VH_REFLECT(ArrowOptions, ARROW_OPTIONS_FIELDS)
VH_REFLECT(BulletOptions, BULLET_OPTIONS_FIELDS)
VH_REFLECT(TunnelLight, TUNNEL_LIGHT_FIELDS)
VH_REFLECT(MoonWave, MOON_WAVE_FIELDS)
VH_REFLECT(MoonController, MOON_CONTROLLER_FIELDS)
VH_REFLECT(FactorsMod, FACTORS_MOD_FIELDS)
VH_REFLECT(HealMod, HEAL_MOD_FIELDS)
VH_REFLECT(ModState, MOD_STATE_FIELDS)
VH_REFLECT(SilenceCount, SILENCE_COUNT_FIELDS)
VH_REFLECT(UnitHold, UNIT_HOLD_FIELDS)
VH_REFLECT(UnitHolds, UNIT_HOLDS_FIELDS)

void register_family_components() {
  // Each took over free fields of Entity: the names keep answering at the entity's root, so
  // property paths in data and upgrades ("fireball_count") still reach them.
  const ComponentOptions old_paths{.root_names = true};
  register_component<FireRain>("fire_rain", old_paths);
  register_component<BombUpgrades>("bomb_upgrades", old_paths);
  register_component<ShopItem>("shop_item", old_paths);
  register_component<CoinShower>("coin_shower", old_paths);
  register_component<DamageMod>("damage_mod", old_paths);
  register_component<TeleportMod>("teleport_mod", old_paths);
  register_component<FreezeMod>("freeze_mod", old_paths);
  register_component<Lycanthropy>("lycanthropy", old_paths);
  register_component<EditorMarker>("editor_marker", old_paths);
  register_component<MegaSpawner>("mega_spawner", old_paths);
  register_component<BackgroundSounds>("background_sounds", old_paths);
  register_component<SetPiece>("set_piece", old_paths);
  register_component<TauntBubble>("taunt_bubble", old_paths);
  register_component<BuildSite>("build_site", old_paths);
  register_component<RangeCircle>("range_circle", old_paths);
  // The soldier, barrack and marker scripts' own state.
  register_component<BarrackSoldier>("barrack_soldier");
  register_component<MarkerController>("marker_controller", old_paths);
  register_component<MercenaryCamp>("mercenary_camp");
  register_component<DelayedSpawn>("delayed_spawn");
  // The shooting towers' and the arrow's own options.
  register_component<MageSprites>("mage_sprites");
  register_component<ArrowOptions>("arrow_options");
  // The projectiles' rarer options.
  register_component<BulletOptions>("bullet_options");
  // The tunnel light's watch list, answering at the root as its template writes it.
  register_component<TunnelLight>("tunnel_light", old_paths);
  // What the moon's creatures read of the stage's moon controller.
  register_component<MoonController>("moon_controller", old_paths);
  // The modifiers' values, the state they give back at removal, the silences on an enemy.
  register_component<FactorsMod>("factors_mod");
  register_component<HealMod>("heal_mod");
  register_component<ModState>("mod_state");
  register_component<SilenceCount>("silence_count");
  // The taunt sequencer's file and sequence.
  register_component<TauntsController>("taunts_controller");
  // The shields that rally walks, teleports and skills hold on a unit, per source.
  register_component<UnitHolds>("unit_holds");
}
