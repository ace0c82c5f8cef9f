/*
 * Holds the steps that bullet coroutines combine into a shot: aim or launch, move, then act on
 * impact. A flight starts from start_parabola or from an aim point, advances through unit,
 * accelerate and place, and ends in queued modifiers, effects, payloads and damage records. New
 * entities are built from a template name, filled in while still outside the battle and then
 * queued, so a missing template mostly ends in a null result. Flight state stays in the bullet
 * component and the clock in the store, so the helpers keep nothing between calls but one set of
 * default options.
 */
#include "all/scripts_bullets_parts.h"

#include <algorithm>
#include <cmath>

#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts_enemy.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "lib/zcore/math.h"

namespace scripts::bullet_parts {

zcore::Logger& log() {
  return enemy_scripts_logger();
}

const BulletOptions& options(const Entity* e) {
  // Shared by every entity without options, and static so that the returned reference outlives the
  // call.
  static const BulletOptions defaults;
  const BulletOptions* o = e ? e->get<BulletOptions>() : nullptr;
  return o ? *o : defaults;
}

bool aim_at_target(Entity* self, Store* store) {
  if (!self->bullet) return false;
  EntityPtr target = in_battle(store, self->bullet->target_id);
  if (!target) return false;
  self->bullet->to = utils::pos_of(target);
  return true;
}

void place(Entity& e, Point p) {
  if (!e.pos) e.pos.emplace();
  *e.pos = p;
}

double heading(Point v) {
  return std::atan2(v.y, v.x);
}

Point unit(Point v) {
  const double len = std::hypot(v.x, v.y);
  // Without the length check, a bullet standing on its aim point would divide by zero and get NaN
  // as its position.
  return len > 0 ? Point{v.x / len, v.y / len} : Point{};
}

double axis_dist(Point a, Point b) {
  // For points 3 apart in x and 4 in y this gives 4, where dist gives 5.
  return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

double dist(Point a, Point b) {
  return zcore::V::dist(a.x, a.y, b.x, b.y);
}

Point hit_point(const Entity* unit, bool ignore_offset) {
  const Point p = utils::pos_of(unit);
  if (ignore_offset || !unit || !unit->unit) return p;
  return p + unit->unit->hit_offset;
}

bool has_flag(const Entity* e, uint32_t flag) {
  // One shared bit is enough, so a mask of several flags asks whether the entity has at least one
  // of them.
  return e && e->vis && (e->vis->flags & flag) != 0;
}

bool bans(const Entity* e, uint32_t flag) {
  return e && e->vis && (e->vis->bans & flag) != 0;
}

EntityPtr start_trail(Store* store, const Entity* bullet) {
  if (!bullet->bullet || !bullet->bullet->particles_name) return nullptr;
  EntityPtr trail = entity_db.create_entity(*bullet->bullet->particles_name);
  if (!trail) return nullptr;
  if (!trail->particle_system) trail->particle_system.emplace();
  trail->particle_system->track_id = bullet->id;
  script_utils::queue_insert(store, trail);
  return trail;
}

void play(const SoundIds& ids) {
  for (const std::string& id : ids) sound_db.queue(id);
}

void play(const Entity* bullet, const std::string& key) {
  if (!bullet || !bullet->sound_events) return;
  const SoundEvents& s = *bullet->sound_events;
  if (key == "hit") return play(s.hit);
  if (key == "hit_water") return play(s.hit_water);
  if (key == "travel") return play(s.travel);
  if (key == "summon") return play(s.summon);
  if (key == "death") return play(s.death);
  auto it = s.more.find(key);
  if (it != s.more.end()) play(it->second);
}

EntityPtr effect(Store* store, const std::optional<std::string>& name, Point at) {
  if (!name || name->empty()) return nullptr;
  return script_utils::insert_sprite(store, *name, at);
}

EntityPtr queue_mod(Store* store, const std::string& name, std::optional<int> target_id,
                    std::optional<int> source_id, std::optional<int> level) {
  EntityPtr m = entity_db.create_entity(name);
  if (!m) return nullptr;
  if (!m->modifier) m->modifier.emplace();
  m->modifier->target_id = target_id;
  // Source and level are written only when given, which leaves the template's own values standing.
  // The target is overwritten even by an empty id.
  if (source_id) m->modifier->source_id = source_id;
  if (level) m->modifier->level = *level;
  script_utils::queue_insert(store, m);
  return m;
}

void queue_mods(Store* store, const std::vector<std::string>& names, std::optional<int> target_id,
                std::optional<int> source_id, std::optional<int> level) {
  for (const std::string& n : names) queue_mod(store, n, target_id, source_id, level);
}

EntityPtr place_payload(Store* store, const EntityPtr& entity,
                        const std::optional<std::string>& name, Point at, int level,
                        std::optional<int> aura_source) {
  EntityPtr p = entity;
  // A ready entity wins over the name. It is queued itself, not copied, so one entity serves for
  // one payload.
  if (!p && name) p = entity_db.create_entity(*name);
  if (!p) return nullptr;
  place(*p, at);
  if (p->aura) {
    p->aura->level = level;
    if (aura_source) p->aura->source_id = aura_source;
  }
  script_utils::queue_insert(store, p);
  return p;
}

EntityPtr new_damage(uint32_t type, double value, int target_id, int source_id) {
  EntityPtr d = entity_db.create_entity("damage");
  if (!d) {
    // The bare record spares callers a null check: they write to the damage component straight
    // away.
    d = std::make_shared<Entity>();
    d->template_name = "damage";
  }
  if (!d->damage) d->damage.emplace();
  d->damage->damage_type = type;
  d->damage->value = value;
  d->damage->target_id = target_id;
  d->damage->source_id = source_id;
  return d;
}

bool area_candidate(const Entity* e, const Bullet& b) {
  return e && !e->pending_removal && e->vis && utils::is_alive(e) &&
         (e->vis->flags & b.damage_bans) == 0 && (e->vis->bans & b.damage_flags) == 0;
}

double falloff(double vmin, double vmax, double f) {
  // Factor 0 gives vmax and factor 1 gives vmin. With 10 to 20 and f = 0.25 it is floor(17.5) =
  // 17.
  return std::floor(vmax - (vmax - vmin) * f);
}

bool can_shock(const Entity* e) {
  return e && e->vis && !bans(e, F_STUN) && !has_flag(e, F_BOSS | F_CLIFF | F_FLYING);
}

bool start_parabola(Store* store, Entity* self) {
  Bullet& b = *self->bullet;
  const Point from = b.from.value_or(utils::pos_of(self));
  // Stored back because the flight computes each position from this start, not from where the
  // bullet is now.
  b.from = from;
  if (!b.to) b.to = from;
  b.ts = store->tick_ts;
  const double t = b.flight_time.value_or(0);
  // Written as a negation so that NaN is refused too.
  if (!(t > 0)) {
    log().error("(%s) %s has a flight time of %s: it lands at once", self->id, self->template_name,
                t);
    b.speed = Point{};
    return false;
  }
  b.speed = script_utils::initial_parabola_speed(from, *b.to, t, b.g);
  return true;
}

double accelerate(double speed, const Bullet& b) {
  const double lo = b.min_speed.value_or(0);
  const double hi = b.max_speed.value_or(lo);
  // The step is a multiple of 30: speed 300 with factor 0.05 gives 15 / 30 = 0.5, rounded up to 1,
  // so 330. Without a top speed, hi equals lo and the speed stays constant.
  const double next = speed + 30 * std::ceil(speed * b.acceleration_factor.value_or(0) / 30);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  return std::clamp(next, lo, std::max(lo, hi));
}

void draw_ray(Entity* self, Point end) {
  Sprite* s = utils::first_sprite(self);
  if (!s) return;
  const Point start = utils::pos_of(self);
  s->r = heading(end - start);
  const std::optional<double>& width = options(self).image_width;
  // Only x is stretched: a picture 50 wide over a distance of 200 gets scale 4, while the
  // thickness in y keeps its scale.
  const double sx = width && *width > 0 ? dist(end, start) / *width : 1;
  const double sy = s->scale ? s->scale->y : 1;
  s->scale = Point{sx, sy};
}

}  // namespace scripts::bullet_parts
