#include "all/scripts_tunnel.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/tunnel_light.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/spatial_index.h"
#include "all/utils_blocking.h"
#include "all/utils_unit.h"
#include "lib/zcore/log.h"
#include "lib/zcore/vector.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

zcore::Logger& log() {
  return enemy_scripts_logger();
}

// The walking speed the travel time divides by: the enemy's own at this moment (slows
// included), else its template's; nothing when both are 0, so that one standing still cannot
// keep the battle from being won.
std::optional<double> travel_speed(const Entity& e) {
  const double now = e.motion ? e.motion->max_speed.value() : 0;
  if (now > 0) return now;
  auto it = entity_db.entities.find(e.template_name);
  const double base = it != entity_db.entities.end() && it->second && it->second->motion
                          ? it->second->motion->max_speed.value()
                          : 0;
  if (base > 0) return base;
  return std::nullopt;
}

bool can_be_picked(const Entity& e, const Tunnel& t) {
  return e.enemy && !utils::is_dead(&e) && !e.pending_removal && e.main_script &&
         e.main_script->co.active() && e.nav_path && e.nav_path->pi == *t.pick_pi &&
         e.nav_path->ni >= *t.pick_ni;
}

void pick(Store* store, Entity* self, Tunnel& t, double length, const EntityPtr& e) {
  const double now = store->tick_ts;
  if (t.pick_fx) script_utils::insert_sprite(store, *t.pick_fx, utils::pos_of(e));

  double release_ts = now;
  if (std::optional<double> speed = travel_speed(*e)) {
    release_ts = now + length / (t.speed_factor * *speed);
  } else {
    log().info("tunnel %s: (%s) %s does not move; it comes out on the next tick", self->id, e->id,
               e->template_name);
  }
  t.picked_enemies.push_back(TunnelPick{release_ts, e});
  log().debug("tunnel %s picked %s", self->id, e->id);

  carry::take_out(store, e);
}

void release(Store* store, Entity* self, const Tunnel& t, const EntityPtr& e) {
  NavPath& n = *e->nav_path;
  n.pi = *t.place_pi;
  n.ni = *t.place_ni;
  if (!e->pos) e->pos.emplace();
  *e->pos = path_db.node_pos(n.pi, n.spi, n.ni);
  spatial_index::jumped(store);
  carry::bring_back(store, e);
  if (t.place_fx) script_utils::insert_sprite(store, *t.place_fx, *e->pos);
  log().debug("tunnel %s placed %s", self->id, e->id);
}

}  // namespace

namespace carry {

void take_out(Store* store, const EntityPtr& e) {
  // Modifiers first: their removal hooks still find the enemy in the store.
  script_utils::remove_modifiers(store, e.get());
  script_utils::remove_auras(store, e.get());
  script_utils::queue_remove(store, e);
  utils::unblock_all(store, *e);

  if (e->ui) e->ui->can_click = false;
  if (e->main_script) {
    e->main_script->co.reset();
    e->main_script->runs = 0;
  }
  // Counted when it first came: neither its leaving nor its coming back changes the count.
  if (e->count_group) e->count_group->in_limbo = true;
}

void bring_back(Store* store, const EntityPtr& e) {
  if (e->main_script) e->main_script->runs = 1;
  if (e->ui) e->ui->can_click = true;
  script_utils::queue_insert(store, e);
}

}  // namespace carry

namespace tunnel {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Tunnel* t = self->tunnel.get();
  if (!t || !t->pick_pi || !t->place_pi) {
    log().error("tunnel %s has no pick or place path", self->id);
    co_return;
  }
  if (!t->pick_ni) t->pick_ni = path_db.get_end_node(*t->pick_pi) - 1;
  if (!t->place_ni) t->place_ni = 1;
  const Point from = path_db.node_pos(*t->pick_pi, 1, *t->pick_ni);
  const Point to = path_db.node_pos(*t->place_pi, 1, *t->place_ni);
  const double length = zcore::V::dist(from.x, from.y, to.x, to.y);

  while (true) {
    t = self->tunnel.get();
    if (!t) co_return;
    // Releasing before picking: an enemy taken in this tick leaves the store only on the next,
    // so it may not come back before then, however short its way.
    const double now = store->tick_ts;
    for (size_t i = t->picked_enemies.size(); i-- > 0;) {
      if (!zframe::time_reached(now - t->picked_enemies[i].release_ts, 0)) continue;
      const EntityPtr e = t->picked_enemies[i].enemy;
      t->picked_enemies.erase(t->picked_enemies.begin() + static_cast<std::ptrdiff_t>(i));
      if (e) release(store, self, *t, e);
    }

    std::vector<EntityPtr> taken;
    for (const auto& [id, e] : store->entities) {
      if (e && can_be_picked(*e, *t)) taken.push_back(e);
    }
    for (const EntityPtr& e : taken) pick(store, self, *t, length, e);

    co_await zcore::yield();
  }
}

}  // namespace tunnel

namespace decal_tunnel_light {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  TunnelLight* light = self->get<TunnelLight>();
  if (!light) co_return;
  if (light->track_names) {
    const std::vector<std::string>& names = *light->track_names;
    for (const auto& [id, e] : store->entities) {
      if (e && e->tunnel && e->tunnel->name &&
          std::find(names.begin(), names.end(), *e->tunnel->name) != names.end()) {
        light->track_ids.push_back(id);
      }
    }
  }

  std::set<int> not_tunnels;
  while (true) {
    light = self->get<TunnelLight>();
    if (!light) co_return;
    bool carrying = false;
    for (int id : light->track_ids) {
      auto it = store->entities.find(id);
      const Entity* e = it != store->entities.end() ? it->second.get() : nullptr;
      if (!e || !e->tunnel) {
        // A content fault: said once, and the rest of the list still counts.
        if (not_tunnels.insert(id).second) {
          log().error("decal_tunnel_light %s: tracked id %s is not a tunnel", self->id, id);
        }
        continue;
      }
      if (!e->tunnel->picked_enemies.empty()) carrying = true;
    }
    if (Sprite* s = utils::first_sprite(self)) s->hidden = !carrying;
    co_await zcore::yield();
  }
}

}  // namespace decal_tunnel_light

}  // namespace scripts

namespace family_scripts {

void register_tunnel() {
  using namespace scripts;
  add("tunnel", {.update = &tunnel::update});
  add("decal_tunnel_light", {.update = &decal_tunnel_light::update});
}

}  // namespace family_scripts
