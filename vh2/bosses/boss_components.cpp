/*
 * Emits the reflection of the boss records and enters eight of them in the registry under their
 * data names. BossNode is reflected but gets no name of its own, since it serves only as a value
 * inside the fields of UmbraBoss and UmbraPortal.
 */
#include "vh2/bosses/boss_components.h"

#include "all/components/kind.h"
#include "all/entity_db.h"

VH_REFLECT(EfreetiBoss, EFREETI_BOSS_FIELDS)
VH_REFLECT(GorillaBoss, GORILLA_BOSS_FIELDS)
VH_REFLECT(GorillaLiana, GORILLA_LIANA_FIELDS)
VH_REFLECT(BossNode, BOSS_NODE_FIELDS)
VH_REFLECT(UmbraBoss, UMBRA_BOSS_FIELDS)
VH_REFLECT(SaurianKingHammer, SAURIAN_KING_HAMMER_FIELDS)
VH_REFLECT(UmbraGuyTaunt, UMBRA_GUY_TAUNT_FIELDS)
VH_REFLECT(UmbraPiece, UMBRA_PIECE_FIELDS)
VH_REFLECT(UmbraPortal, UMBRA_PORTAL_FIELDS)

namespace vh2_templates {

void register_boss_components(EntityDb& E) {
  // A registry that loads again keeps the kinds; only the defaults are made afresh.
  for (const ComponentKind* k : {register_component<EfreetiBoss>("efreeti_boss"),
                                 register_component<GorillaBoss>("gorilla_boss"),
                                 register_component<GorillaLiana>("gorilla_liana"),
                                 register_component<UmbraBoss>("umbra_boss"),
                                 register_component<SaurianKingHammer>("saurian_king_hammer"),
                                 register_component<UmbraGuyTaunt>("umbra_guy_taunt"),
                                 register_component<UmbraPiece>("umbra_piece"),
                                 register_component<UmbraPortal>("umbra_portal")}) {
    // A null kind is skipped, and a name already in E.components is left as it stands, so defaults
    // the registry holds are not replaced by this call.
    if (k && !E.components.count(k->name)) E.register_c(k->name);
  }
}

}  // namespace vh2_templates
