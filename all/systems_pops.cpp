/*
 * Each update makes one pass over the damage queue and turns a record that passes its filters into
 * at most one new entity, placed first and then queued for insertion; nothing is kept between
 * updates.
 */
#include "all/systems_pops.h"

#include "all/components/effect.h"
#include "all/components/render.h"
#include "all/components/unit.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "lib/zcore/random.h"

namespace {

EntityPtr find(Store* store, const std::optional<int>& id) {
  if (!id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

void make_pops(Store* store) {
  for (const EntityPtr& d : store->damage_queue) {
    if (!d || !d->damage) continue;
    const Damage& dm = *d->damage;
    if (!dm.pop || dm.pop->empty() || !dm.target_id) continue;

    EntityPtr source = find(store, dm.source_id);
    EntityPtr target = find(store, dm.target_id);
    EntityPtr over;
    if (source && (source->enemy || source->soldier)) {
      over = source;
    } else {
      if (!target) continue;
      over = target;
    }

    // The chance is rolled before the condition bits are tested, so a record that fails them has
    // still drawn a number; swapping the two would shift later draws.
    if (dm.pop_chance && !(zcore::random() < *dm.pop_chance)) continue;
    if (dm.pop_conds && (dm.damage_result & *dm.pop_conds) == 0) continue;

    const std::vector<std::string>& names = *dm.pop;
    // The draw counts from 1: three names give 1..3, hence indexes 0..2. The empty-list check
    // above keeps the size at least 1.
    const std::string& name =
        names[static_cast<size_t>(zcore::random(static_cast<int>(names.size())) - 1)];
    EntityPtr pop = entity_db.create_entity(name);
    if (!pop) continue;
    if (pop->pop_over_target.value_or(false) && target) over = target;

    Point p = over->pos ? Point(*over->pos) : Point{};
    if (over->unit && over->unit->pop_offset) {
      p.y += over->unit->pop_offset->y;
    } else if (over == target && over->unit) {
      // Only the target falls back to hit_offset; a source without pop_offset keeps its bare
      // position.
      p.y += over->unit->hit_offset.y;
    }
    script_utils::place_pop(store, pop.get(), p);
    simulation.queue_insert_entity(pop);
  }
}

}  // namespace

System pops_system() {
  System s;
  s.name = "pops";
  s.on_update = [](double, double, Store* store) { make_pops(store); };
  return s;
}
