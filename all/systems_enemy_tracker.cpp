/*
 * Keeps running totals of enemies in the store and logs them at each enemy's insertion and
 * removal. Removal sorts the enemy by its state at that moment, dead or at its path's end node,
 * then compares the totals.
 */
#include "all/systems_enemy_tracker.h"

#include "all/components/core.h"
#include "all/components/unit.h"
#include "all/path_db.h"
#include "all/systems.h"

namespace {

// With 5 removed, 3 killed and 1 arrived, the sum is 4 and the line ends in ERROR.
void log_counts(const EnemyTrackerCounts& c) {
  const int sum = c.c_killed + c.c_end_node_reached;
  systems_log().debug("enemy tracker - ins:%s | rem:%s (kill:%s + reach:%s = %s) %s", c.c_inserted,
                      c.c_removed, c.c_killed, c.c_end_node_reached, sum,
                      c.c_removed - sum != 0 ? "ERROR" : "");
}

}  // namespace

System dbg_enemy_tracker_system() {
  System s;
  s.name = "dbg_enemy_tracker";
  // A restart reuses the store, so the totals are zeroed here.
  s.init = [](Store* store) { store->det = EnemyTrackerCounts{}; };
  s.on_insert = [](const EntityPtr& e, Store* store) {
    if (!e->enemy) return true;
    store->det.c_inserted += 1;
    log_counts(store->det);
    return true;
  };
  s.on_remove = [](const EntityPtr& e, Store* store) {
    if (!e->enemy) return true;
    EnemyTrackerCounts& c = store->det;
    c.c_removed += 1;
    if (e->health && e->health->dead) c.c_killed += 1;
    if (e->nav_path && e->nav_path->ni >= path_db.get_end_node(e->nav_path->pi)) {
      c.c_end_node_reached += 1;
    }
    log_counts(c);
    if (c.c_removed != c.c_killed + c.c_end_node_reached) {
      systems_log().debug("DBG_ENEMY_TRACKER: ENEMY REMOVAL UNKNOWN: (%s) %s", e->id,
                          e->template_name);
    }
    return true;
  };
  return s;
}
