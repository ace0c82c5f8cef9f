// The artillery's bombs and the enemies' bombs: a parabola under gravity from `from` to `to` in
// the flight time, and an explosion where they land.
#include <cmath>
#include <optional>
#include <string>

#include "all/components/bomb_upgrades.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets.h"
#include "all/scripts_bullets_parts.h"
#include "all/utils.h"
#include "all/utils_targets_scan.h"
#include "all/utils_unit.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

using namespace bullet_parts;
using utils::first_sprite;
using utils::pos_of;

// The bomb's damage range and radius at its launch level.
struct Reach {
  double vmin = 0, vmax = 0, radius = 0;
};

// Level 0 keeps the base values and a missing increment adds nothing. With a minimum of 10 and an
// increment of 5, level 2 gives 10 + 2 * 5 = 20.
Reach reach_at_level(const Bullet& b) {
  Reach r{b.damage_min.value(), b.damage_max.value(), b.damage_radius};
  if (b.level > 0) {
    const double l = b.level;
    if (b.damage_min_inc) r.vmin += l * *b.damage_min_inc;
    if (b.damage_max_inc) r.vmax += l * *b.damage_max_inc;
    if (b.damage_radius_inc) r.radius += l * *b.damage_radius_inc;
  }
  return r;
}

// One tick of the arc: the position at `t` seconds into it, the sprite turned along the motion
// (aligned) or spun, and hidden near either end.
void arc_step(Store* store, Entity* self, double t, bool spin_always) {
  Bullet& b = *self->bullet;
  // Read before `place` moves the bomb: the heading of an aligned sprite comes from the difference
  // between the two positions.
  const Point last = pos_of(self);
  // Computed afresh from the launch point, launch speed and elapsed time, so no rounding error
  // builds up from tick to tick. `speed` therefore has to keep its launch value during the flight.
  const Point now = script_utils::position_in_parabola(t, *b.from, b.speed, b.g);
  place(*self, now);
  Sprite* s = first_sprite(self);
  if (!s) return;
  if (b.align_with_trajectory) {
    s->r = heading(now - last);
  } else if (b.rotation_speed || spin_always) {
    s->r += b.rotation_speed.value_or(0) * store->tick_length;
  }
  if (b.hide_radius) {
    s->hidden = dist(now, *b.from) < *b.hide_radius || dist(now, *b.to) < *b.hide_radius;
  }
}

// Where a bullet whose flight cannot be flown lands: at `to`, in its first tick.
void land_at_once(Entity* self) {
  place(*self, *self->bullet->to);
  // Insertion hides a bomb that has a `hide_radius`, and no `arc_step` will run here to show it
  // again.
  if (Sprite* s = first_sprite(self)) s->hidden = false;
}

// The explosion's effect: the water one (with its sound) over water, else the plain one; the
// effect's sort offset is the bullet's.
void explosion_effect(Store* store, Entity* self, bool water) {
  const Bullet& b = *self->bullet;
  const Point to = *b.to;
  EntityPtr fx;
  // A bomb without a water effect falls back to the plain effect and sound over water. With
  // neither effect set, no sound plays either.
  if (b.hit_fx_water && water) {
    play(self, "hit_water");
    fx = effect(store, b.hit_fx_water, to);
  } else if (b.hit_fx) {
    play(self, "hit");
    fx = effect(store, b.hit_fx, to);
  }
  if (fx) {
    if (Sprite* s = first_sprite(fx.get())) s->sort_y_offset = options(self).hit_fx_sort_y_offset;
  }
}

void explode(Store* store, Entity* self, const Reach& r) {
  const Bullet& b = *self->bullet;
  const Point to = *b.to;
  const BombUpgrades* up = self->get<BombUpgrades>();
  const bool efficiency = game_module().get_upgrade("engineer_efficiency") != nullptr;
  // The query only narrows the candidates; the callback's own ellipse test decides who is hit.
  utils::each_near(
      utils::IndexKind::Enemies, store->entities, SpatialIndex::ellipse_area(to, r.radius),
      "bomb blast", [&](const EntityPtr& e) {
        if (!e->enemy || !area_candidate(e.get(), b)) return;
        if (!utils::is_inside_ellipse(pos_of(e), to, r.radius)) return;
        double value = 0;
        // Each victim rolls for the powder's full damage on its own.
        if ((up && up->up_alchemical_powder_chance &&
             zcore::random() < *up->up_alchemical_powder_chance) ||
            efficiency) {
          // The chance is rolled before `efficiency` is looked at, so the upgrade does not save
          // the random draw. Swapping the two would shift the rolls that follow.
          value = r.vmax;
        } else {
          value =
              falloff(r.vmin, r.vmax, utils::dist_factor_inside_ellipse(pos_of(e), to, r.radius));
        }
        // The factor applies to full and falloff damage alike, and rounding comes last: 21 at a
        // factor of 0.5 is 10.5, dealt as 11.
        value = std::ceil(b.damage_factor * value);
        EntityPtr d = new_damage(b.damage_type, value, e->id, self->id);
        d->damage->reduce_armor = b.reduce_armor;
        d->damage->reduce_magic_armor = b.reduce_magic_armor;
        script_utils::queue_damage(store, d);
        log().paranoid("bomb id:%s, radius:%s, enemy id:%s, dist:%s, damage:%s damage_type:%x",
                       self->id, r.radius, e->id, dist(pos_of(e), to), value, b.damage_type);
        // This roll is separate from the powder's, and it is made only for enemies that can be
        // shocked.
        if (up && up->up_shock_and_awe_chance && can_shock(e.get()) &&
            zcore::random() < *up->up_shock_and_awe_chance) {
          queue_mod(store, "mod_shock_and_awe", e->id, std::nullopt);
        }
        if (b.mod) queue_mods(store, *b.mod, e->id, self->id);
      });
  script_utils::queue_insert(store, script_utils::create_bullet_pop(store, self));
  // The cell type is a set of bits, so the mask finds water whatever other bits the cell carries.
  const bool water = (grid_db.cell_type(to.x, to.y).value & TERRAIN_WATER) != 0;
  explosion_effect(store, self, water);
  if (b.hit_decal && !water) effect(store, b.hit_decal, to);
  place_payload(store, b.hit_payload_entity, b.hit_payload, to, b.level);
}

}  // namespace

// ---- bomb -----------------------------------------------------------------------------------

namespace bomb {

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) return true;
  Bullet& b = *self->bullet;
  // Has to come first: the code below dereferences `from` and `to`, which must both be set by
  // then.
  start_parabola(store, self);
  Sprite* s = first_sprite(self);
  if (b.rotation_speed) {
    // A roll of 0 gives -pi/2, 0.5 gives 0, and rolls near 1 approach pi/2.
    if (s) s->r = (zcore::random() - 0.5) * km::pi;
    // Flips the bullet's own speed once, so `arc_step` needs no direction test: 10 becomes -10 for
    // a target to the right, while a shot to the left or straight up keeps its sign.
    if (b.to->x > b.from->x) *b.rotation_speed = -*b.rotation_speed;
  }
  if (s && b.hide_radius) s->hidden = true;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet || !self->bullet->ts) co_return;
  start_trail(store, self);
  // Taken before the flight, like the start and flight time below, so later changes to these
  // bullet fields do not alter a bomb in the air.
  const Reach r = reach_at_level(*self->bullet);
  const double start = *self->bullet->ts;
  const double flight_time = self->bullet->flight_time.value_or(0);
  // With ticks of 0.1 s and a flight time of 1 s, the last step is drawn at 0.9 s, and the
  // explosion follows in that same tick.
  if (flight_time > 0) {
    // The flight goes on while one more tick stays short of the flight time.
    while (!zframe::time_reached(store->tick_ts - start + store->tick_length, flight_time)) {
      co_await zcore::yield();
      arc_step(store, self, store->tick_ts - start, false);
    }
  } else {
    land_at_once(self);
  }
  // Must precede the removal, since the explosion still reads the bullet's fields and id.
  explode(store, self, r);
  remove_self(store, self);
}

}  // namespace bomb

// ---- enemy bomb -----------------------------------------------------------------------------

namespace enemy_bomb {

namespace {

void land(Store* store, Entity* self) {
  const Bullet& b = *self->bullet;
  const Point to = *b.to;
  // Where the last step left the bomb. Victims are picked by their distance from `to`, but their
  // falloff is measured from here.
  const Point at = pos_of(self);
  EntityPtr target = in_battle(store, b.target_id);
  std::vector<EntityPtr> victims;
  // A flying target skips both the area and the candidate test. A target on the ground gets no
  // preference, and one that has left the battle leads to the area scan.
  if (target && has_flag(target.get(), F_FLYING)) {
    // A flyer is hit wherever it is.
    victims.push_back(target);
  } else {
    for (const auto& [id, e] : store->entities) {
      if (area_candidate(e.get(), b) && utils::is_inside_ellipse(pos_of(e), to, b.damage_radius)) {
        victims.push_back(e);
      }
    }
  }
  // The base range: unlike the other bomb, the level adds nothing here.
  const double vmin = b.damage_min.value(), vmax = b.damage_max.value();
  for (const EntityPtr& e : victims) {
    // The random variant rolls separately for each victim and ignores distance; a roll of 10.2
    // becomes 11.
    const double value =
        options(self).damage_decay_random
            ? std::ceil(utils::frandom(vmin, vmax))
            : falloff(vmin, vmax,
                      utils::dist_factor_inside_ellipse(pos_of(e), at, b.damage_radius));
    script_utils::queue_damage(store, new_damage(b.damage_type, value, e->id, self->id));
    if (b.mod) queue_mods(store, *b.mod, e->id, self->id);
  }
  script_utils::queue_insert(store, script_utils::create_bullet_pop(store, self));
  play(self, "hit");
  effect(store, b.hit_fx, to);
  effect(store, b.hit_decal, to);
  place_payload(store, b.hit_payload_entity, b.hit_payload, to, b.level);
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) return true;
  Bullet& b = *self->bullet;
  // Must be settled before `start_parabola`, which aims the arc for this flight time. A base of
  // 0.5 and a factor of 0.002 over a distance of 200 give 0.9 s. Without a `to` the distance is 0
  // and the base alone remains.
  if (b.flight_time_base && b.flight_time_factor) {
    const Point from = b.from.value_or(pos_of(self));
    b.flight_time = *b.flight_time_base + dist(from, b.to.value_or(from)) * *b.flight_time_factor;
  }
  start_parabola(store, self);
  Sprite* s = first_sprite(self);
  if (s) s->r = (zcore::random() - 0.5) * km::pi;
  if (s && b.hide_radius) s->hidden = true;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet || !self->bullet->ts) co_return;
  start_trail(store, self);
  const double start = *self->bullet->ts;
  const double flight_time = self->bullet->flight_time.value_or(0);
  // Scales the elapsed time, not the speed or gravity, so the path keeps its shape. At warp 2,
  // with 0.1 s ticks and a flight time of 1 s, the steps fall at 0.2, 0.4, 0.6 and 0.8 of the arc,
  // and the bomb lands after four ticks.
  const double warp = options(self).warp_time.value_or(1);
  if (flight_time > 0) {
    // The whole arc is drawn, in flight_time / warp seconds.
    while (
        !zframe::time_reached((store->tick_ts - start + store->tick_length) * warp, flight_time)) {
      co_await zcore::yield();
      arc_step(store, self, (store->tick_ts - start) * warp, true);
    }
  } else {
    land_at_once(self);
  }
  land(store, self);
  remove_self(store, self);
}

}  // namespace enemy_bomb

}  // namespace scripts

namespace family_scripts {

void register_bullets_ballistic() {
  using namespace scripts;
  // Templates find the functions through these names, so a rename here must be matched in the
  // templates.
  add("bomb", {.insert = &bomb::insert, .update = &bomb::update});
  add("enemy_bomb", {.insert = &enemy_bomb::insert, .update = &enemy_bomb::update});
}

}  // namespace family_scripts
