#include "all/systems_goal_line.h"

#include <algorithm>
#include <cmath>

#include "all/components/unit.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/systems.h"

namespace {

void check_goal(Store* store) {
  // The slots tested directly: the walk passes over every entity every tick.
  for (const auto& [id, e] : entity_list(store)) {
    if (!e->nav_path || !e->enemy) continue;
    const NavPath& n = *e->nav_path;
    if (n.ni < path_db.get_end_node(n.pi)) continue;
    if (path_db.path_connections.count(n.pi)) continue;
    const Enemy& en = *e->enemy;
    if (!en.remove_at_goal_line) continue;

    systems_log().debug("enemy %s reached goal", e->id);
    signals::emit(SGN_ENEMY_REACHED_GOAL, e);
    // Lives are whole; a fractional cost (a polymorphed enemy's share) rounds in the
    // player's favour.
    const double lives = std::clamp(store->lives - en.lives_cost.value(), 0.0, 10000.0);
    store->lives = static_cast<int>(std::ceil(lives));
    store->player_gold += en.gold;
    simulation.queue_remove_entity(e);
  }
}

}  // namespace

System goal_line_system() {
  System s;
  s.name = "goal_line";
  s.on_update = [](double, double, Store* store) { check_goal(store); };
  return s;
}
