/*
 * Walks the entities once per tick and queues for removal those whose watched sprite has reached
 * its run count or outlasted its time, whichever comes first.
 */
#include "all/systems_timed.h"

#include "all/components/render.h"
#include "all/components/tween.h"
#include "all/entity_db.h"
#include "lib/zframe/battle_time.h"

System timed_system() {
  System s;
  s.name = "timed";
  s.on_update = [](double, double ts, Store* store) {
    // The slots tested directly: the walk passes over every entity every tick.
    for (const auto& [id, e] : entity_list(store)) {
      if (!e->timed || !e->render) continue;
      const Timed& t = *e->timed;
      if (t.disabled) continue;
      const auto& sprites = e->render->sprites;
      // Ids count from 1; one outside the list leaves the entity in place.
      if (t.sprite_id < 1 || t.sprite_id > static_cast<int>(sprites.size())) continue;
      const Sprite& sp = sprites[static_cast<size_t>(t.sprite_id - 1)];
      if (sp.ts == ts) continue;  // started in this very tick
      // The counts must match exactly: with 2 wanted, 1 is too early.
      const bool runs_done = t.runs > 0 && sp.runs == t.runs;
      const bool time_done = t.duration && zframe::time_exceeded(ts - sp.ts, *t.duration);
      if (runs_done || time_done) simulation.queue_remove_entity(e);
    }
  };
  return s;
}
