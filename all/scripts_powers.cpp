// The player's two powers: the fire rain with its fireballs, and the reinforcements.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <fmt/printf.h>

#include "all/components/all.h"
#include "all/components/fire_rain.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/scripts_powers.h"
#include "all/stage.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"

namespace scripts {

namespace {

using namespace bullet_parts;
using utils::first_sprite;
using utils::pos_of;

// How near a path node a power must be cast, in path widths.
constexpr double FIRE_RAIN_REACH = 10.0 / 7;
// The fire rain's volleys follow each other this many seconds apart.
constexpr double VOLLEY_INTERVAL = 0.33;
// Tries for an aimed impact point without cliffs around it.
constexpr int AIM_TRIES = 5;
// The random fireballs keep this many nodes from either end of a path.
constexpr int CATACLYSM_MARGIN = 10;

int terrain_at(double x, double y) {
  return grid_db.cell_type(x, y).value;
}

}  // namespace

// ---- fire rain ------------------------------------------------------------------------------

namespace power_fireball_control {

namespace {

// The top of the visible world, where the fireballs start (the field's top before the camera
// has set the visible area).
double start_height(const Store* store) {
  const VisibleCoords& v = store->visible_coords;
  return v.top > v.bottom ? v.top : REF_H;
}

// A point within the spread of the cast point whose cells one cell above and below are no
// cliffs, or none after AIM_TRIES tries.
std::optional<Point> aimed_point(Point at, double spread) {
  const int s = static_cast<int>(spread);
  for (int i = 0; i < AIM_TRIES; ++i) {
    const Point p{at.x + zcore::random(-s, s), at.y + zcore::random(-s, s)};
    const double cell = grid_db.cell_size;
    if ((terrain_at(p.x, p.y + cell) & TERRAIN_CLIFF) ||
        (terrain_at(p.x, p.y - cell) & TERRAIN_CLIFF)) {
      continue;
    }
    return p;
  }
  return std::nullopt;
}

// A fireball falling from the start height straight onto the point, queued.
void drop(Store* store, Point impact, double top) {
  EntityPtr ball = entity_db.create_entity("power_fireball");
  if (!ball || !ball->bullet) return;
  const Point from{impact.x, top};
  place(*ball, from);
  ball->bullet->from = from;
  ball->bullet->to = impact;
  script_utils::queue_insert(store, ball);
}

}  // namespace

bool can_select_point(Entity*, double x, double y, Store* store) {
  const int cell = terrain_at(x, y);
  if (cell & TERRAIN_CLIFF) return false;
  if (path_db.valid_node_nearby(x, y, FIRE_RAIN_REACH, NF_POWER_1)) return true;
  if (store && store->level && store->level->fn_can_power(store, GUI_MODE_POWER_1, {x, y})) {
    return true;
  }
  return (cell & TERRAIN_WATER) != 0;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const FireRain* rain = self->get<FireRain>();
  if (!rain) {
    log().error("fire rain (%d) %s has no fire_rain fields", self->id, self->template_name);
    remove_self(store, self);
    co_return;
  }
  const int aimed = rain->fireball_count.value_or(0);
  const int scattered = rain->cataclysm_count.value_or(0);
  const double spread = rain->max_spread.value_or(0);
  const double top = start_height(store);
  const Point at = pos_of(self);
  for (int i = 1; i <= std::max(aimed, scattered); ++i) {
    if (i <= aimed) {
      if (std::optional<Point> p = aimed_point(at, spread)) drop(store, *p, top);
    }
    if (i <= scattered) {
      std::optional<PathDb::RandomPosition> p = path_db.get_random_position(
          std::pair{CATACLYSM_MARGIN, CATACLYSM_MARGIN}, TERRAIN_LAND | TERRAIN_WATER);
      if (p) drop(store, p->pos, top);
    }
    bool broken = co_await utils::y_wait(store, VOLLEY_INTERVAL);
    (void)broken;
  }
  remove_self(store, self);
}

}  // namespace power_fireball_control

namespace power_fireball {

namespace {

// The trail that follows the fireball.
EntityPtr trail_of(Store* store, const Entity* ball) {
  EntityPtr trail = entity_db.create_entity("ps_power_fireball");
  if (!trail) return nullptr;
  if (!trail->particle_system) trail->particle_system.emplace();
  trail->particle_system->track_id = ball->id;
  script_utils::queue_insert(store, trail);
  return trail;
}

// One rolled value for every enemy inside the area.
void burn(Store* store, Entity* self) {
  const Bullet& b = *self->bullet;
  const Point to = *b.to;
  const double value =
      std::ceil(b.damage_factor * zcore::random(static_cast<int>(b.damage_min.value()),
                                                static_cast<int>(b.damage_max.value())));
  for (const auto& [id, e] : store->entities) {
    if (!e->enemy || !e->health || !area_candidate(e.get(), b)) continue;
    if (!utils::is_inside_ellipse(pos_of(e), to, b.damage_radius)) continue;
    script_utils::queue_damage(store, new_damage(b.damage_type, value, e->id, self->id));
  }
}

// The marks of the impact: a splash (and vapour) on water, else crater and explosion (and
// burning ground).
void mark_ground(Store* store, Entity* self) {
  const Bullet& b = *self->bullet;
  const Point to = *b.to;
  const FireRain* rain = self->get<FireRain>();
  const bool scorch = rain && rain->scorch_earth.value_or(false);
  if (terrain_at(to.x, to.y) & TERRAIN_WATER) {
    effect(store, std::string("fx_explosion_water"), to);
    if (scorch) effect(store, std::string("power_scorched_water"), to);
  } else {
    effect(store, b.hit_decal, to);
    effect(store, b.hit_fx, to);
    if (scorch) effect(store, std::string("power_scorched_earth"), to);
  }
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet || !self->bullet->to) {
    remove_self(store, self);
    co_return;
  }
  const Point to = *self->bullet->to;
  const Point from = self->bullet->from.value_or(pos_of(self));
  double speed = 10 * FPS;
  EntityPtr trail = trail_of(store, self);
  EntityPtr shadow = script_utils::insert_sprite(store, "decal_fireball_shadow", to);
  // A fall straight down leaves the shadow where the fireball lands.
  const bool shadow_follows = from.x != to.x;
  while (dist(pos_of(self), to) > speed * store->tick_length) {
    Bullet& b = *self->bullet;
    speed = accelerate(speed, b);
    b.speed = unit(to - pos_of(self)) * speed;
    place(*self, pos_of(self) + b.speed * store->tick_length);
    if (Sprite* s = first_sprite(self)) s->r = heading(to - pos_of(self));
    if (shadow_follows && shadow && shadow->pos) shadow->pos->x = pos_of(self).x;
    co_await zcore::yield();
  }
  place(*self, to);
  if (trail && trail->particle_system) trail->particle_system->source_lifetime = 0;
  burn(store, self);
  play(self, "hit");
  mark_ground(store, self);
  if (shadow) script_utils::queue_remove(store, shadow);
  remove_self(store, self);
}

}  // namespace power_fireball

// ---- reinforcements -------------------------------------------------------------------------

namespace power_reinforcements_control {

bool can_select_point(Entity*, double x, double y, Store*) {
  return path_db.valid_node_nearby(x, y, 1, NF_RALLY) &&
         grid_db.cell_is_only(x, y, TERRAIN_LAND | TERRAIN_ICE);
}

bool insert(Entity* self, Store* store, MainScript*) {
  const Point at = pos_of(self);
  for (const Point offset : {Point{10, -10}, Point{-10, 10}}) {
    // The two may share a look.
    EntityPtr s = entity_db.create_entity(fmt::sprintf("re_current_%d", zcore::random(1, 3)));
    if (!s) continue;
    place(*s, at + offset);
    if (!s->nav_rally) s->nav_rally.emplace();
    s->nav_rally->center = at;
    s->nav_rally->pos = at + offset;
    script_utils::queue_insert(store, s);
  }
  return true;
}

}  // namespace power_reinforcements_control

}  // namespace scripts

namespace family_scripts {

void register_powers() {
  using namespace scripts;
  add("power_fireball_control", {.update = &power_fireball_control::update,
                                 .can_select_point = &power_fireball_control::can_select_point});
  add("power_fireball", {.update = &power_fireball::update});
  add("power_reinforcements_control",
      {.insert = &power_reinforcements_control::insert,
       .can_select_point = &power_reinforcements_control::can_select_point});
}

}  // namespace family_scripts
