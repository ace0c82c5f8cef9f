// Dracula, the boss of the last halloween stage, and the vampire that taunts from the walls:
//   "scripts.eb_dracula.*"                  the boss: a bat flight in, the fight taunt, the fight;
//                                           his first death flies him away untargetable and
//                                           brings him back angry with his aura, the second
//                                           ends the battle's enemies and says "boss-killed";
//                                           he writes his `phase` ("intro", "fight", "angry",
//                                           "dead") for the stage;
//   "scripts.decal_taunting_dracula.update" the vampire on the walls: a welcome, then a moon
//                                           taunt once per moon and generic ones in between;
//   "scripts.mod_dracula_lifesteal.update"  holds the blocker stunned while the boss drinks,
//                                           healing him a little every cycle, then hurts a hero
//                                           with true damage or kills any other soldier;
//   "scripts.dracula_damage_aura.update"    follows the boss and burns the soldiers round him,
//                                           nothing at its edge and fully near him.
#pragma once

#include <string>
#include <vector>

#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// The grip: seconds between heals, the boss's heal each, the damage at its end.
// "dracula_lifesteal" by name.
#define DRACULA_LIFESTEAL_FIELDS(F) \
  F(double, cycle_time, 0)          \
  F(double, heal_hp, 0)             \
  F(double, damage, 0)
struct DraculaLifesteal {
  DRACULA_LIFESTEAL_FIELDS(VH_MEMBER)
  VH_REFLECTED(DraculaLifesteal)
};

// The aura's burn beyond the aura's own fields: damage a second drawn between the bounds, a
// hero's share, and the inner reach where it burns in full. "dracula_aura" by name.
#define DRACULA_AURA_FIELDS(F)     \
  F(double, dps_min, 0)            \
  F(double, dps_max, 0)            \
  F(double, hero_damage_factor, 1) \
  F(double, dist_factor_min_radius, 0)
struct DraculaAura {
  DRACULA_AURA_FIELDS(VH_MEMBER)
  VH_REFLECTED(DraculaAura)
};

// The boss's three speeds: walking, in bat form, walking once angry. "dracula_boss" by name.
#define DRACULA_BOSS_FIELDS(F)    \
  F(double, max_speed_default, 0) \
  F(double, max_speed_bat, 0)     \
  F(double, max_speed_angry, 0)   \
  F(std::string, shoutbox, "decal_dracula_shoutbox")
struct DraculaBoss {
  DRACULA_BOSS_FIELDS(VH_MEMBER)
  VH_REFLECTED(DraculaBoss)
};

// The taunting vampire's words: the bounds of the generic taunts' interval (drawn once, whole
// seconds), the least time between a moon or wave-change taunt and the last one, the three
// formats with the index ranges of the moon and generic texts, how long each text shows, the
// speech box, his two places on the walls with their boxes' places; `showing` while he is on a
// wall (the stage waits for it to end before it removes him). "dracula_taunts" by name.
#define DRACULA_TAUNTS_FIELDS(F)                               \
  F(std::vector<int>, cooldown)                                \
  F(double, min_cooldown, 10)                                  \
  F(std::string, format_welcome, "DRACULA_TAUNT_WELCOME_%04d") \
  F(std::string, format_moon, "DRACULA_TAUNT_MOON_%04d")       \
  F(std::string, format_generic, "DRACULA_TAUNT_GENERIC_%04d") \
  F(std::vector<int>, idx_welcome)                             \
  F(std::vector<int>, idx_moon)                                \
  F(std::vector<int>, idx_generic)                             \
  F(double, duration, 4)                                       \
  F(std::string, shoutbox, "decal_dracula_shoutbox")           \
  F(std::vector<Point>, dracula_positions)                     \
  F(std::vector<Point>, taunt_positions)                       \
  F(bool, showing, false)
struct DraculaTaunts {
  DRACULA_TAUNTS_FIELDS(VH_MEMBER)
  VH_REFLECTED(DraculaTaunts)
};

namespace vh2_scripts {
// Registers the components above (at every template load: a repeat is no change).
void register_dracula_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::eb_dracula {
// The fixed bite figures, his health and armour, the lives he costs.
Stats get_info(const Entity* e);
// Orders the melee attacks (the grip before the bite) and accepts.
bool insert(Entity* self, Store* store, MainScript* script);
// No grip on the skeletons, skeleton knights and death riders.
bool can_lifesteal(Entity* self, Store* store, Attack* attack, Entity* target);
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::eb_dracula

namespace scripts::decal_taunting_dracula {
// The kind of taunt due this tick, if any: a moon taunt once per moon (never twice running),
// a generic one when the interval has passed, or on a wave change once the least time has.
enum class Due { none, moon, generic };
Due due(bool moon_up, bool last_was_moon, double since_last, double interval, double min_cooldown,
        bool wave_changed);
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::decal_taunting_dracula

// A speech box of `template_name` with the translated text of `key` at `pos`, removed after
// `duration`; nullptr (logged by the registry) when the template is missing.
EntityPtr dracula_speech(Store* store, const std::string& template_name, const std::string& key,
                         Point pos, double duration);

namespace scripts::mod_dracula_lifesteal {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::mod_dracula_lifesteal

namespace scripts::dracula_damage_aura {
// The burn of one cycle of `dt` seconds on a unit at `factor` of the way from the inner to the
// outer reach (0 inside the inner one): ceil(dps x dt x (1 - factor)), a hero's share taken,
// a whole number met within the clock's rounding kept as it is.
double burn(double dps, double dt, bool hero, double hero_factor, double factor);
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::dracula_damage_aura
