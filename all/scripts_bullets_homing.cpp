// Homing missiles: a straight first leg to the launch point, then a turn-limited chase of the
// target that always turns the same way and speeds up once it points at it, then the
// explosion. The player's missiles re-acquire the foremost enemy, the enemies' any living
// target.
#include <cmath>
#include <optional>
#include <vector>

#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets.h"
#include "all/scripts_bullets_parts.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"

namespace scripts {

namespace {

using namespace bullet_parts;
using utils::first_sprite;
using utils::pos_of;

// Which of the two missiles flies: they differ in the search, the victims, the upgrades and
// the effects.
enum class Side { PLAYER, ENEMY };

bool lost(const Entity* self, const EntityPtr& target, bool test_bans) {
  if (!target || utils::is_dead(target)) return true;
  return test_bans && target->vis && (target->vis->bans & self->bullet->vis_flags) != 0;
}

// A new target near the lost one (near the missile when it never had one).
EntityPtr search(const Store* store, const Entity* self, const EntityPtr& old, Side side) {
  const Bullet& b = *self->bullet;
  const Point ref = old ? pos_of(old) : pos_of(self);
  const double range = options(self).retarget_range.value_or(0);
  if (side == Side::ENEMY) {
    return utils::find_random_target(store->entities, ref, 0, range, b.vis_flags, b.vis_bans);
  }
  auto found =
      utils::find_foremost_enemy(store->entities, ref, 0, range, std::nullopt, b.vis_flags);
  return found ? found->foremost : nullptr;
}

Point rotate(Point v, double r) {
  const double c = std::cos(r), s = std::sin(r);
  return Point{v.x * c - v.y * s, v.x * s + v.y * c};
}

void move(Store* store, Entity* self, Point velocity) {
  self->bullet->speed = velocity;
  place(*self, pos_of(self) + velocity * store->tick_length);
  if (Sprite* s = first_sprite(self)) s->r = heading(velocity);
}

int side_of(const Entity* self, const EntityPtr& target) {
  return pos_of(target).x < pos_of(self).x ? -1 : 1;
}

void explode(Store* store, Entity* self, const EntityPtr& target, Side side) {
  const Bullet& b = *self->bullet;
  const Point to = *b.to;
  if (b.damage_radius > 0) {
    // The player's missile rolls the powder once for the whole explosion.
    bool powder = false;
    const UpgradeRecord* shock = nullptr;
    if (side == Side::PLAYER) {
      const UpgradeRecord* p = game_module().get_upgrade("engineer_alchemical_powder");
      powder = p && zcore::random() < p->chance.value_or(0);
      shock = game_module().get_upgrade("engineer_shock_and_awe");
    }
    const double vmin = b.damage_min.value(), vmax = b.damage_max.value();
    for (const auto& [id, e] : store->entities) {
      if ((side == Side::PLAYER && !e->enemy) || !e->unit || !area_candidate(e.get(), b)) continue;
      const Point hp = hit_point(e.get());
      if (!utils::is_inside_ellipse(hp, to, b.damage_radius)) continue;
      const double f = utils::dist_factor_inside_ellipse(hp, pos_of(self), b.damage_radius);
      const double value = std::ceil(b.damage_factor * (powder ? vmax : falloff(vmin, vmax, f)));
      EntityPtr d = new_damage(b.damage_type, value, e->id, self->id);
      d->damage->reduce_armor = b.reduce_armor;
      d->damage->reduce_magic_armor = b.reduce_magic_armor;
      script_utils::queue_damage(store, d);
      if (b.mod) queue_mods(store, *b.mod, e->id, self->id);
      if (shock && can_shock(e.get()) && zcore::random() < shock->chance.value_or(0)) {
        queue_mod(store, "mod_shock_and_awe", e->id, std::nullopt);
      }
    }
  } else if (side == Side::PLAYER && target) {
    script_utils::queue_damage(store, script_utils::create_bullet_damage(b, target->id, self->id));
    if (b.mod) queue_mods(store, *b.mod, target->id, self->id);
  }
  // An enemy missile without a radius shows its effect and sound and deals nothing.
  const BulletOptions& o = options(self);
  const bool air = target && has_flag(target.get(), F_FLYING);
  std::optional<std::string> fx;
  std::string sound = "hit";
  if (air && o.hit_fx_air) {
    fx = o.hit_fx_air;
  } else if (side == Side::PLAYER && !target && b.hit_fx_water &&
             (grid_db.cell_type(to.x, to.y).value & TERRAIN_WATER) != 0) {
    fx = b.hit_fx_water;
    sound = "hit_water";
  } else {
    fx = b.hit_fx;
  }
  play(self, sound);
  const Point at = b.hit_fx_ignore_hit_offset && target && !air ? pos_of(target) : pos_of(self);
  effect(store, fx, at);
}

zcore::Co<void> fly(Entity* self, Store* store, Side side) {
  if (!self->bullet) co_return;
  if (side == Side::ENEMY) start_trail(store, self);
  const BulletOptions& o = options(self);
  Bullet& b = *self->bullet;
  if (!b.to) b.to = pos_of(self);
  // Looked up once: the missile keeps the entity even after it leaves the battle.
  EntityPtr target = in_battle(store, b.target_id);
  const double min_speed = b.min_speed.value_or(0);
  double speed = min_speed;
  int turn = 1;
  if (Sprite* s = first_sprite(self); s && s->animated) {
    utils::animation_start(self, "flying", std::nullopt, store->tick_ts, utils::Loop(true), 1);
  }

  // The first leg moves in the tick of insertion.
  while (dist(pos_of(self), *b.to) > speed * store->tick_length) {
    const Point v = unit(*b.to - pos_of(self)) * min_speed;
    move(store, self, v);
    if (o.rot_dir_from_long_angle && target) {
      turn = side_of(self, target);
    } else if (v.x < 0) {
      turn = -1;
    }
    co_await zcore::yield();
  }

  if (lost(self, target, false)) target = search(store, self, target, side);
  if (target) b.to = hit_point(target.get());
  // A missile that never moved has no heading yet: it starts pointing at its aim.
  if (b.speed == Point{0, 0}) b.speed = unit(*b.to - pos_of(self)) * speed;

  while (dist(pos_of(self), *b.to) > speed * store->tick_length) {
    if (lost(self, target, true)) {
      target = search(store, self, target, side);
      if (o.rot_dir_from_long_angle && target) turn = side_of(self, target);
    }
    if (target) b.to = hit_point(target.get());
    const Point v = b.speed;
    const double h = heading(v);
    // The plain difference: headings astride the seam look far apart, so the missile may loop.
    const double d = h - heading(*b.to - pos_of(self));
    if (std::abs(d) > o.max_seek_angle) {
      double r = b.turn_speed.value_or(0) * store->tick_length * turn;
      if (h > km::pi / 3 && h < 2 * km::pi / 3) r *= o.turn_helicoidal_factor;
      move(store, self, rotate(v, r));
    } else {
      speed = accelerate(speed, b);
      move(store, self, unit(*b.to - pos_of(self)) * speed);
    }
    co_await zcore::yield();
  }

  explode(store, self, target, side);
  remove_self(store, self);
}

}  // namespace

// ---- the player's missile -------------------------------------------------------------------

namespace missile {

bool insert(Entity* self, Store* store, MainScript*) {
  if (!start_trail(store, self)) {
    log().error("(%s) %s has no trail to start", self->id, self->template_name);
  }
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await fly(self, store, Side::PLAYER);
}

}  // namespace missile

// ---- the enemies' missile -------------------------------------------------------------------

namespace enemy_missile {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await fly(self, store, Side::ENEMY);
}

}  // namespace enemy_missile

}  // namespace scripts

namespace family_scripts {

void register_bullets_homing() {
  using namespace scripts;
  add("missile", {.insert = &missile::insert, .update = &missile::update});
  add("enemy_missile", {.update = &enemy_missile::update});
}

}  // namespace family_scripts
