/*
 * Gives the small hero components their field reflection and enters them with an entity registry
 * under the names that templates use. The reflection lines expand the same field lists that
 * declare the members in the header, so a field added to a list reaches both. The registering
 * function handles one kind at a time: the kind itself first, then its defaults in the registry
 * given.
 */
#include "vh2/heroes/hero_components.h"

#include <string_view>

#include "all/components/kind.h"
#include "all/entity_db.h"

VH_REFLECT(FlyTo, FLY_TO_FIELDS)
VH_REFLECT(MineTrigger, MINE_TRIGGER_FIELDS)
VH_REFLECT(GiantStomp, GIANT_STOMP_FIELDS)
VH_REFLECT(GiantBastion, GIANT_BASTION_FIELDS)
VH_REFLECT(GiantMassive, GIANT_MASSIVE_FIELDS)
VH_REFLECT(PriestSpells, PRIEST_SPELLS_FIELDS)
VH_REFLECT(PriestBlessing, PRIEST_BLESSING_FIELDS)
VH_REFLECT(WizardDisintegrate, WIZARD_DISINTEGRATE_FIELDS)
VH_REFLECT(WizardRay, WIZARD_RAY_FIELDS)
VH_REFLECT(WizardBurn, WIZARD_BURN_FIELDS)
VH_REFLECT(PirateKraken, PIRATE_KRAKEN_FIELDS)
VH_REFLECT(PirateLoot, PIRATE_LOOT_FIELDS)

namespace vh2_templates {

void register_hero_components(EntityDb& E) {
  // A registry that loads again keeps the kinds; only the defaults are made afresh.
  for (const ComponentKind* k :
       {register_component<FlyTo>("fly_to"), register_component<MineTrigger>("mine"),
        register_component<GiantStomp>("giant_stomp"),
        register_component<GiantBastion>("giant_bastion"),
        register_component<GiantMassive>("giant_massive"),
        register_component<PriestSpells>("priest_spells"),
        register_component<PriestBlessing>("priest_blessing"),
        register_component<WizardDisintegrate>("wizard_disintegrate"),
        register_component<WizardRay>("wizard_ray"), register_component<WizardBurn>("wizard_burn"),
        register_component<PirateKraken>("pirate_kraken"),
        register_component<PirateLoot>("pirate_loot")}) {
    // A name the registry already holds is skipped, so a second call on the same registry leaves
    // the entry standing there as it is.
    if (k && !E.components.count(k->name)) E.register_c(k->name);
  }
}

}  // namespace vh2_templates
