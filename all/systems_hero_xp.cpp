/*
 * Goes through the store's damage queue once a tick and credits the heroes whose hits took effect.
 * The records are only read here, so the walk must run after `damage_applied` is written and
 * before the records are dropped.
 */
#include "all/systems_hero_xp.h"

#include "all/components/effect.h"
#include "all/components/unit.h"
#include "lib/zcore/log.h"

namespace {

zcore::Logger& xp_log() {
  static zcore::Logger& l = []() -> zcore::Logger& {
    if (zcore::Logger* existing = zcore::log::find("xp")) return *existing;
    return zcore::log::root().child("xp");
  }();
  return l;
}

EntityPtr find(Store* store, const std::optional<int>& id) {
  if (!id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

void track(Store* store) {
  for (const EntityPtr& d : store->damage_queue) {
    if (!d || !d->damage) continue;
    const Damage& dm = *d->damage;
    const double factor = dm.xp_gain_factor.value_or(0);
    const double applied = dm.damage_applied.value_or(0);
    // The negated test also skips NaN. With 40 applied and a factor of 0.5, 20 experience is
    // queued.
    if (!(factor > 0 && applied > 0)) continue;
    // The source is tried only when `xp_dest_id` is unset; a receiver that is set but has left the
    // battle earns nothing, and nobody earns it instead.
    EntityPtr hero = find(store, dm.xp_dest_id ? dm.xp_dest_id : dm.source_id);
    if (!hero || !hero->hero) continue;
    const double amount = applied * factor;
    hero->hero->xp_queued += amount;
    if (xp_log().enabled(zcore::log::DEBUG_LEVEL)) {
      EntityPtr target = find(store, dm.target_id);
      xp_log().debug("XP QUEUE DAMAGE: (%s)%s xp:%.2f damage:%.2f factor:%.2f to:(%s)%s via:%s",
                     hero->id, hero->template_name, amount, applied, factor,
                     dm.target_id ? std::to_string(*dm.target_id) : std::string("nil"),
                     target ? target->template_name : std::string("?"),
                     dm.source_id ? std::to_string(*dm.source_id) : std::string("nil"));
    }
  }
}

}  // namespace

System hero_xp_tracking_system() {
  System s;
  s.name = "hero_xp_tracking";
  s.on_update = [](double, double, Store* store) { track(store); };
  return s;
}
