// script_utils: attack timing, damage records, sprites, pops, fades, death spawns, parabolas
// and the soldier and hero waits.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"

namespace script_utils {

namespace {

using utils::first_sprite;

// A fresh record of the `damage` template; a bare one when the template is missing (that miss
// is logged by the entity database), so an attack never loses its hit.
EntityPtr new_damage() {
  EntityPtr d = entity_db.create_entity("damage");
  if (!d) {
    d = std::make_shared<Entity>();
    d->template_name = "damage";
  }
  // A template that lacks its damage part still gets one here, because both callers dereference it
  // without a test.
  if (!d->damage) d->damage.emplace();
  return d;
}

struct DamageRange {
  double vmin = 0;
  double vmax = 0;
};

// The bounds with the per-level increments; absent increments count for nothing.
DamageRange level_range(double vmin, double vmax, std::optional<int> level,
                        const std::optional<double>& inc, const std::optional<double>& min_inc,
                        const std::optional<double>& max_inc) {
  // The flat increment is added on top of the separate ones, not in place of them. With bounds
  // 10..20 at level 2, min_inc 1 and inc 3, the lower bound is 10 + 2 + 6 = 18 and the upper 20 +
  // 6 = 26. An absent level or level 0 leaves the bounds as given.
  DamageRange r{vmin, vmax};
  if (level && *level > 0) {
    const double l = *level;
    if (min_inc) r.vmin = r.vmin + *min_inc * l;
    if (max_inc) r.vmax = r.vmax + *max_inc * l;
    if (inc) {
      r.vmin = r.vmin + *inc * l;
      r.vmax = r.vmax + *inc * l;
    }
  }
  return r;
}

// Rounds up, so the result is whole even for fractional bounds: a draw u of 0.3 in 4..8 gives
// ceil(5.2) = 6.
double draw_in(const DamageRange& r) {
  const double u = zcore::random();
  return std::ceil(r.vmin + u * (r.vmax - r.vmin));
}

void set_pos(Entity& e, Point p) {
  if (!e.pos) e.pos.emplace();
  e.pos->x = p.x;
  e.pos->y = p.y;
}

}  // namespace

// ---- attacks and damage records -------------------------------------------------------------

void delay_attack(Store* store, Attack* attack, double seconds) {
  // Moves the start of the cooldown, which also drops whatever was left of the running one. At
  // tick_ts 100 with a cooldown of 10 and 2 seconds, ts becomes 91.999999; at 102 the elapsed time
  // is 10.000001, just over the cooldown.
  if (!store || !attack) return;
  // Just under the mark, so the strict readiness test passes on the first tick at it.
  attack->ts = store->tick_ts - attack->cooldown.value() + seconds - 0.000001;
}

EntityPtr create_bullet_damage(const Bullet& b, std::optional<int> target_id,
                               std::optional<int> source_id) {
  const DamageRange r = level_range(b.damage_min.value(), b.damage_max.value(), b.level,
                                    b.damage_inc, b.damage_min_inc, b.damage_max_inc);
  const double raw = draw_in(r);
  EntityPtr e = new_damage();
  Damage& d = *e->damage;
  // Rounded a second time because the factor can bring back a fraction: a raw 7 with factor 0.5
  // gives 3.5, hence 4. A factor of 0 still yields 1.
  d.value = std::max(1.0, std::ceil(b.damage_factor * raw));
  d.damage_type = b.damage_type;
  d.reduce_armor = b.reduce_armor;
  d.reduce_magic_armor = b.reduce_magic_armor;
  d.xp_gain_factor = b.xp_gain_factor;
  d.xp_dest_id = b.xp_dest_id;
  d.pop = b.pop;
  d.pop_chance = b.pop_chance;
  d.pop_conds = b.pop_conds;
  d.track_damage = b.track_damage;
  d.target_id = target_id;
  d.source_id = source_id;
  return e;
}

EntityPtr create_attack_damage(const Attack& a, std::optional<int> target_id,
                               std::optional<int> source_id) {
  const DamageRange r = level_range(a.damage_min.value(), a.damage_max.value(), a.level,
                                    a.damage_inc, a.damage_min_inc, a.damage_max_inc);
  EntityPtr e = new_damage();
  Damage& d = *e->damage;
  // The draw is stored as it is, so bounds of 0..0 give a value of 0 where a bullet would give 1.
  d.value = draw_in(r);
  // An attack without a damage type keeps the record's own (true damage).
  if (a.damage_type) d.damage_type = *a.damage_type;
  d.target_id = target_id;
  d.source_id = source_id;
  return e;
}

// ---- effects --------------------------------------------------------------------------------

EntityPtr insert_sprite(Store* store, std::string_view name, Point pos, std::optional<bool> flip_x,
                        std::optional<double> ts_offset) {
  if (!store) return nullptr;
  EntityPtr e = entity_db.create_entity(name);
  if (!e) return nullptr;
  set_pos(*e, pos);
  // An entity without sprites is still placed and queued. With no flip given, flip_x becomes false
  // whatever the template holds.
  if (e->render) {
    for (Sprite& s : e->render->sprites) {
      s.ts = store->tick_ts + ts_offset.value_or(0);
      s.flip_x = flip_x.value_or(false);
    }
  }
  queue_insert(store, e);
  return e;
}

void add_offset_drift(Entity* e, double duration, Point to) {
  if (!e) return;
  if (!e->tween) e->tween.emplace();
  // The drift has to take second place, so an empty first property fills the slot when there is
  // none.
  if (e->tween->props.empty()) e->tween->props.emplace_back();
  TweenProp drift;
  drift.name = "offset";
  TweenKey from, end;
  from.time = 0;
  from.value = Point{0, 0};
  end.time = duration;
  end.value = to;
  drift.keys = {from, end};
  // Cutting back to one property before appending makes a repeated call replace the earlier drift
  // instead of stacking on it.
  e->tween->props.resize(1);
  e->tween->props.push_back(drift);
}

void fade_out_entity(Store* store, Entity* e, double delay, double duration) {
  if (!store || !e) return;
  if (e->tween) {
    logger().error("entity %s already has tween. cannot be faded out", e->id);
    return;
  }
  Tween& tw = e->tween.emplace();
  tw.remove = false;
  tw.ts = store->tick_ts;
  const int n = e->render ? static_cast<int>(e->render->sprites.size()) : 0;
  for (int i = 1; i <= n; ++i) {
    TweenProp p;
    p.name = "alpha";
    // The middle key holds full alpha through the delay. With delay 3 and duration 2, alpha is 255
    // at 0 and at 3 and reaches 0 at 5.
    p.keys = {TweenKey{0, 255.0, {}, {}, {}}, TweenKey{delay, 255.0, {}, {}, {}},
              TweenKey{delay + duration, 0.0, {}, {}, {}}};
    p.sprite_id = SpriteIds{i};
    tw.props.push_back(std::move(p));
  }
}

void do_death_spawns(Store* store, Entity* e) {
  if (!store || !e || !e->death_spawns) return;
  const DeathSpawns& ds = *e->death_spawns;
  const Point at = e->pos ? Point(*e->pos) : Point{};
  const Sprite* own = first_sprite(e);

  if (ds.fx) {
    if (EntityPtr fx = entity_db.create_entity(*ds.fx)) {
      set_pos(*fx, at);
      if (Sprite* s = first_sprite(fx.get())) {
        s->ts = store->tick_ts;
        if (ds.fx_flip_to_source && own) s->flip_x = own->flip_x;
      }
      queue_insert(store, fx);
    }
  }

  // A fractional quantity is rounded down: 2.7 spawns two, and anything below 1 spawns none.
  const int quantity = static_cast<int>(std::floor(ds.quantity.value()));
  for (int i = 1; i <= quantity; ++i) {
    EntityPtr s = entity_db.create_entity(ds.name);
    if (!s) continue;
    set_pos(*s, at);
    if (Sprite* sp = first_sprite(s.get())) {
      if (ds.spawn_animation) sp->name = *ds.spawn_animation;
      if (own) sp->flip_x = own->flip_x;
    }
    if (s->nav_path && e->nav_path) {
      const NavPath& from = *e->nav_path;
      NavPath& np = *s->nav_path;
      np.pi = from.pi;
      if (ds.spread_nodes > 0) {
        // Spawns 1 and 2 ahead on the other two sub-paths, then rows of three further back.
        np.spi = (from.spi + i - 1) % 3 + 1;
        // i / 3 is an integer division, so it counts rows. From sub-path 1, node 50, with
        // spread_nodes 4, spawns 1 and 2 go to sub-paths 2 and 3 at node 54, and spawns 3, 4 and 5
        // to sub-paths 1, 2 and 3 at node 46.
        np.ni = from.ni + ds.spread_nodes - 2 * ds.spread_nodes * (i / 3);
      } else {
        np.spi = from.spi;
        np.ni = from.ni + 2;
      }
      // Spread rows behind a spawner near the entrance (or ahead of one near the exit) would
      // name nodes the path lacks: keep them on it.
      const int last = path_db.node_count(np.pi, np.spi);
      // A count of 0 skips the clamp, which needs its upper bound to be no lower than 1.
      if (last > 0) np.ni = std::clamp(np.ni, 1, last);
    }
    if (ds.offset) {
      s->pos->x += ds.offset->x;
      s->pos->y += ds.offset->y;
    }
    queue_insert(store, s);
  }
}

void place_pop(Store* store, Entity* pop, Point p) {
  if (!store || !pop) return;
  p.y += pop->pop_y_offset.value_or(0);
  set_pos(*pop, p);
  if (Sprite* s = first_sprite(pop)) {
    // The draw is in degrees and r in radians, so the widest turn is about 0.37.
    s->r = zcore::random(-21, 21) * std::numbers::pi / 180;
    s->ts = store->tick_ts;
  }
}

EntityPtr create_pop(Store* store, Point pos, const std::vector<std::string>& names) {
  if (!store || names.empty()) return nullptr;
  // The draw is one-based, hence the minus one: three names draw 1..3 and index 0..2.
  const std::string& name =
      names[static_cast<size_t>(zcore::random(static_cast<int>(names.size())) - 1)];
  EntityPtr pop = entity_db.create_entity(name);
  if (!pop) return nullptr;
  place_pop(store, pop.get(), pos);
  return pop;
}

EntityPtr create_bullet_pop(Store* store, const Entity* bullet) {
  if (!bullet || !bullet->bullet || !bullet->bullet->pop) return nullptr;
  const Point at = bullet->pos ? Point(*bullet->pos) : Point{};
  return create_pop(store, at, *bullet->bullet->pop);
}

// ---- parabolas ------------------------------------------------------------------------------

Point initial_parabola_speed(Point from, Point to, double t, double g) {
  // Solves the motion equation for the start velocity; t must not be 0. From (0, 0) to (100, 0) in
  // 1 second with g -200, the speed is x 100 and y (0 + 100) / 1 = 100.
  return Point{(to.x - from.x) / t, (to.y - from.y - g * t * t / 2) / t};
}

// Uses the same equation forwards. With the speed (100, 100) and g -200 from the origin, y is 50 -
// 25 = 25 at half a second and back to 0 at one second.
Point position_in_parabola(double t, Point from, Point speed, double g) {
  return Point{from.x + speed.x * t, from.y + speed.y * t + g * t * t / 2};
}

double parabola_y(double phase, double from, double to, double max) {
  const bool rising = to >= from;
  const double lo = rising ? from : to;
  const double hi = rising ? to : from;
  const double peak = std::max({from, to, max});
  const double m = peak - lo;
  const double d = hi - lo;
  // The curve is worked out from the lower end, so a falling flight runs its phase backwards.
  const double x = rising ? phase : 1 - phase;
  double b = 1;
  // b is the phase at which the curve would come back down to the lower end; the smaller root puts
  // the peak, at b / 2, within the flight. For 0 to 30 with max 40, b = (2 / 30) * (40 - 20) =
  // 1.33, the peak is at phase 0.67, and phase 1 gives 30. Level ends keep b at 1, which avoids
  // dividing by 0.
  if (!(d < 0.0001 || m < d)) b = (2 / d) * (m - std::sqrt(m * m - m * d));
  return lo + (4 * m / (b * b)) * x * (b - x);
}

// ---- soldier and hero waits -----------------------------------------------------------------

bool soldier_interrupted(const Entity* unit) {
  // An absent unit counts as interrupted, so a wait on it ends instead of running on.
  if (!unit) return true;
  return (unit->nav_rally && unit->nav_rally->new_) || utils::is_dead(unit) ||
         utils::is_stunned(unit);
}

zcore::Co<bool> y_soldier_wait(Store* store, Entity* unit, double seconds) {
  // The unit is captured as a plain pointer, so it has to outlive the wait.
  utils::BreakFn interrupted = [unit](Store*, double) { return soldier_interrupted(unit); };
  bool broken = co_await utils::y_wait(store, seconds, interrupted);
  co_return broken;
}

zcore::Co<bool> y_soldier_animation_wait(Entity* unit) {
  while (true) {
    // Both tests run before the first yield, so an animation that is already over costs no tick.
    if (utils::animation_finished(unit, 1)) co_return false;
    if (soldier_interrupted(unit)) co_return true;
    co_await zcore::yield();
  }
}

}  // namespace script_utils
