// The halloween enemies that do more than walk and fight:
//   "scripts.phantom_warrior_aura.update"  the phantom warrior's aura, which costs every soldier
//                                          near it a few hit points ten times a second;
//   "scripts.enemy_headless_horseman.update"  rises at a spot, holds it (fighting, throwing
//                                          pumpkins, pacing) and sinks away when its time is up;
//   "scripts.headless_horseman_spawner_aura.update"  raises enemies on nearby paths in cycles
//                                          while its horseman lives.
// The updates are coroutines resumed once per tick (tick time) until the entity's death or its
// own removal ends them. The components below are the fields these scripts own.
#pragma once

#include <string>
#include <vector>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"
#include "lib/zcore/value.h"

using TemplateNames = std::vector<std::string>;
// The phantom warrior's aura beyond the aura's own fields: a hero's share of its damage and
// the soldiers it never hurts. "phantom_aura" by name.
#define PHANTOM_AURA_FIELDS(F)           \
  F(double, hero_damage_factor, 1.0 / 3) \
  F(TemplateNames, banned_templates)
struct PhantomAura {
  PHANTOM_AURA_FIELDS(VH_MEMBER)
  VH_REFLECTED(PhantomAura)
};

// Set on the phantom warrior the first time its aura hurts a soldier (the achievements read
// it). "phantom_warrior" by name; the field answers at the entity's root.
#define PHANTOM_WARRIOR_FIELDS(F) F(bool, aura_applied, false)
struct PhantomWarrior {
  PHANTOM_WARRIOR_FIELDS(VH_MEMBER)
  VH_REFLECTED(PhantomWarrior)
};

// What the stage's points spawner hands a horseman: its lifespan, and what its spawner aura
// raises ({lifespan, s_delay, s_paths, s_list = {{count, template}, ...}}).
// "headless_horseman" by name; the field answers at the entity's root.
#define HEADLESS_HORSEMAN_FIELDS(F) F(zcore::Value, custom_spawn_data)
struct HeadlessHorseman {
  HEADLESS_HORSEMAN_FIELDS(VH_MEMBER)
  VH_REFLECTED(HeadlessHorseman)
};

// The vampire lady's drain: used only below this share of her hit points. "lifesteal" by name.
#define LIFESTEAL_FIELDS(F) F(double, health_trigger_factor, 0.7)
struct Lifesteal {
  LIFESTEAL_FIELDS(VH_MEMBER)
  VH_REFLECTED(Lifesteal)
};

// What the drain gives and takes, and how much more while the moon is up. "lifesteal_mod" by
// name.
#define LIFESTEAL_MOD_FIELDS(F)     \
  F(double, heal_hp, 300)           \
  F(double, damage, 150)            \
  F(double, moon_heal_hp_factor, 2) \
  F(double, moon_damage_factor, 1.5)
struct LifestealMod {
  LIFESTEAL_MOD_FIELDS(VH_MEMBER)
  VH_REFLECTED(LifestealMod)
};

namespace vh2_scripts {
// Registers the components above (again at every template load: a repeat is no change).
void register_halloween_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::phantom_warrior_aura {
// Moves with its warrior; every `cycle_time` while the warrior can do magic, costs each soldier
// within `radius` (not of a banned template) `damage_max` true damage, a hero its share; ends
// with its warrior.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::phantom_warrior_aura

namespace scripts::enemy_headless_horseman {
// Rises and walks in to its waypoint untargetable; then fights its blocker, throws pumpkins at
// soldiers in reach and paces, until it dies (200 gold and three coins) or its lifespan runs out
// (it sinks, paying nothing).
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_headless_horseman

namespace scripts::headless_horseman_spawner_aura {
// Two seconds after its horseman's insertion, and then every `cycle_time` of its spawner, raises
// the whole `s_list` of the horseman's spawn data on the next path of `s_paths`, at the node
// nearest the horseman's, spread over `s_delay`; none of them pays gold.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::headless_horseman_spawner_aura
