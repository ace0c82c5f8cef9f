// Fields that single heroes of this game own, held in small components of the entity's set:
// the vampiress's flight to far rally points ("fly_to") and the frigate mine's trigger
// ("mine"), the giant's stomp, bastion and massive blow ("giant_stomp", "giant_bastion",
// "giant_massive"), the priest's spells and blessing ("priest_spells", "priest_blessing"), the
// wizard's disintegration, rays and burn ("wizard_disintegrate", "wizard_ray", "wizard_burn").
// Typed access: e.get<FlyTo>(), e.get<MineTrigger>().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "all/components/types.h"
#include "constants.h"

class EntityDb;

// A hero that flies to rally points farther than `min_distance`: its sprite prefix and top
// speed while flying.
#define FLY_TO_FIELDS(F)                          \
  F(double, min_distance, 0)                      \
  F(std::optional<std::string>, animation_prefix) \
  F(std::optional<double>, max_speed_bat)
struct FlyTo {
  FLY_TO_FIELDS(VH_MEMBER)
  VH_REFLECTED(FlyTo)
};

// A mine lying in wait: a ground enemy this near sets it off.
#define MINE_TRIGGER_FIELDS(F) F(double, trigger_radius, 0)
struct MineTrigger {
  MINE_TRIGGER_FIELDS(VH_MEMBER)
  VH_REFLECTED(MineTrigger)
};

// The giant's stomp: it fires for a crowd of `trigger_min_enemies` or one enemy of at least
// `trigger_min_hp` hit points; each stomp stuns one of its enemies by chance, never one whose
// bans share a bit with `stun_vis_flags` or whose flags share a bit with `stun_vis_bans`.
#define GIANT_STOMP_FIELDS(F)    \
  F(int, trigger_min_enemies, 1) \
  F(double, trigger_min_hp, 0)   \
  F(double, stun_chance, 0)      \
  F(uint32_t, stun_vis_flags, 0) \
  F(uint32_t, stun_vis_bans, 0)
struct GiantStomp {
  GIANT_STOMP_FIELDS(VH_MEMBER)
  VH_REFLECTED(GiantStomp)
};

// The giant's bastion aura: while he stays within `max_distance` of his rally point, his
// first blow gains `damage_per_tick` every `tick_time` seconds, up to `max_damage`.
#define GIANT_BASTION_FIELDS(F) \
  F(double, max_distance, 0)    \
  F(double, tick_time, 0)       \
  F(double, damage_per_tick, 0) \
  F(double, max_damage, 0)
struct GiantBastion {
  GIANT_BASTION_FIELDS(VH_MEMBER)
  VH_REFLECTED(GiantBastion)
};

// The giant's massive blow: its true damage range, and the chance to kill outright an enemy
// that it leaves below `instakill_min_hp`.
#define GIANT_MASSIVE_FIELDS(F)  \
  F(double, damage_min, 0)       \
  F(double, damage_max, 0)       \
  F(double, instakill_chance, 0) \
  F(double, instakill_min_hp, 0)
struct GiantMassive {
  GIANT_MASSIVE_FIELDS(VH_MEMBER)
  VH_REFLECTED(GiantMassive)
};

// The priest's holy light (the soldiers it never takes, the most healed per cast, the chance to
// revive a dead one), the towers her consecration never blesses, and the soldiers her wings
// of light buff at each end of a flight (how many, within what range).
#define PRIEST_SPELLS_FIELDS(F)                    \
  F(std::vector<std::string>, light_excluded)      \
  F(int, light_max_per_cast, 1)                    \
  F(double, light_revive_chance, 0)                \
  F(std::vector<std::string>, consecrate_excluded) \
  F(double, wings_range, 0)                        \
  F(int, wings_count, 0)
struct PriestSpells {
  PRIEST_SPELLS_FIELDS(VH_MEMBER)
  VH_REFLECTED(PriestSpells)
};

// A tower blessing: the damage factor it adds to its tower while it lasts.
#define PRIEST_BLESSING_FIELDS(F) F(double, extra_damage, 0)
struct PriestBlessing {
  PRIEST_BLESSING_FIELDS(VH_MEMBER)
  VH_REFLECTED(PriestBlessing)
};

// The wizard's disintegration: the hit points it may take in all at one cast.
#define WIZARD_DISINTEGRATE_FIELDS(F) F(double, total_damage, 0)
struct WizardDisintegrate {
  WIZARD_DISINTEGRATE_FIELDS(VH_MEMBER)
  VH_REFLECTED(WizardDisintegrate)
};

// A wizard's ray: the jumps left to an enemy within `bounce_range` of the one it struck, with
// the bounce filters, and the ids its chain has struck already.
#define WIZARD_RAY_FIELDS(F)       \
  F(int, bounces, 0)               \
  F(double, bounce_range, 0)       \
  F(uint32_t, bounce_vis_flags, 0) \
  F(uint32_t, bounce_vis_bans, 0)  \
  F(std::vector<int>, seen_targets)
struct WizardRay {
  WIZARD_RAY_FIELDS(VH_MEMBER)
  VH_REFLECTED(WizardRay)
};

// The ray's burn: a roll from `damage_min` to `damage_max` dealt in steps of `damage_every`
// over the modifier's duration, with the experience it gives and to whom.
#define WIZARD_BURN_FIELDS(F)              \
  F(double, damage_min, 0)                 \
  F(double, damage_max, 0)                 \
  F(uint32_t, damage_type, DAMAGE_MAGICAL) \
  F(double, damage_every, 0)               \
  F(std::vector<std::string>, pop)         \
  F(double, pop_chance, 0)                 \
  F(uint32_t, pop_conds, 0)                \
  F(std::optional<double>, xp_gain_factor) \
  F(std::optional<int>, xp_dest_id)
struct WizardBurn {
  WIZARD_BURN_FIELDS(VH_MEMBER)
  VH_REFLECTED(WizardBurn)
};

// The pirate's kraken: a target needs `min_enemies_nearby` other enemies within `nearby_range`.
#define PIRATE_KRAKEN_FIELDS(F) \
  F(int, min_enemies_nearby, 1) \
  F(double, nearby_range, 0)
struct PirateKraken {
  PIRATE_KRAKEN_FIELDS(VH_MEMBER)
  VH_REFLECTED(PirateKraken)
};

// The pirate's looting on an enemy: the share of its gold added, and what was added.
#define PIRATE_LOOT_FIELDS(F) \
  F(double, percent, 0)       \
  F(double, extra_loot, 0)
struct PirateLoot {
  PIRATE_LOOT_FIELDS(VH_MEMBER)
  VH_REFLECTED(PirateLoot)
};

namespace vh2_templates {

// Registers the components above (once per run) and gives the registry their defaults; the
// hero templates call it before they add them.
void register_hero_components(EntityDb& E);

}  // namespace vh2_templates
