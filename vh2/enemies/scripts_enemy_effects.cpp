/*
 * Runs three effects as script hooks registered by name at the end: a cloud storm, a speed boost
 * that follows lost hit points, and a single blast. The storm and the blast do their main work on
 * the first resume and hand it on as queued entities or damage, while the sprint looks at its
 * owner again on each tick. The sprint's hooks share a state component on the aura: insert starts
 * it at a neutral factor, update swaps the old factor for a new one, and remove divides the last
 * one out.
 */
#include "vh2/enemies/scripts_enemy_effects.h"

#include <cmath>
#include <numbers>

#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "lib/zcore/log.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(StormClouds, STORM_CLOUDS_FIELDS)
VH_REFLECT(DamageSprint, DAMAGE_SPRINT_FIELDS)
VH_REFLECT(DamageSprintState, DAMAGE_SPRINT_STATE_FIELDS)

namespace vh2_scripts {

void register_effect_components(EntityDb& db) {
  game_scripts::own_component<StormClouds>(db, "storm_clouds");
  game_scripts::own_component<DamageSprint>(db, "damage_sprint",
                                            ComponentOptions{.root_names = true});
  game_scripts::own_component<DamageSprintState>(db, "damage_sprint_state");
}

// A count below 1 gives an empty list, and a count of 1 gives just the centre. With angle steps of
// 100 degrees the points fall at 100, 200 and 300; the next sum, 400, is past a full turn, so that
// point starts the wider ring at angle 0.
std::vector<Point> storm_cloud_points(Point centre, int count, double min_radius,
                                      double max_radius) {
  constexpr double pi = std::numbers::pi;
  std::vector<Point> out;
  if (count < 1) return out;
  out.push_back(centre);
  double angle = utils::frandom(pi / 3, 2 * pi / 3);
  double distance = utils::frandom(min_radius, max_radius);
  for (int i = 2; i <= count; ++i) {
    out.push_back(
        Point{centre.x + distance * std::cos(angle), centre.y + distance * std::sin(angle) * 0.7});
    angle += utils::frandom(pi / 3, 2 * pi / 3);
    if (angle > 2 * pi) {
      angle = 0;
      distance += utils::frandom(min_radius, max_radius);
    }
  }
  return out;
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using utils::is_alive;
using utils::pos_of;

using script_utils::in_battle;
using script_utils::remove_self;

// Gives null when the template can't be created, so callers test the result. The entity is only
// built and placed here; it enters the store once the caller queues it.
EntityPtr at(std::string_view name, Point p) {
  EntityPtr e = entity_db.create_entity(name);
  if (!e) return nullptr;
  if (!e->pos) e->pos.emplace();
  *e->pos = p;
  return e;
}

}  // namespace

// ---- the storm ------------------------------------------------------------------------------

namespace bluegale_clouds {

namespace {

TweenKey key(double time, TweenValue value) {
  TweenKey k;
  k.time = time;
  k.value = value;
  return k;
}

// The keys that fade a cloud in over 0.1 s and out after the storm's duration.
std::vector<TweenKey> fade_keys(double duration) {
  // Key times count from the tween's own `ts`, not from the storm's start. A duration of 6 gives
  // keys at 0, 0.1, 6 and 6.5, so the cloud is still fading for half a second after it.
  return {key(0, 0.0), key(0.1, 255.0), key(duration, 255.0), key(duration + 0.5, 0.0)};
}

// A cloud decal at the point, its sprites and tweens running from `from`, with the alpha keys
// (and, for the bright cloud, the hidden keys) the storm's duration sets.
void insert_cloud(Store* store, std::string_view name, Point p, double from, double duration) {
  EntityPtr c = at(name, p);
  if (!c) return;
  // Sprites and tween get the same start time, which may lie ahead of the current tick; this keeps
  // frames and fading in step.
  if (c->render) {
    for (Sprite& s : c->render->sprites) s.ts = from;
  }
  if (c->tween && !c->tween->props.empty()) {
    c->tween->ts = from;
    std::vector<TweenProp>& props = c->tween->props;
    if (name == "decal_bluegale_cloud_bright") {
      // A flash every second while it shows; hidden once the dark cloud has faded.
      props[0].keys = {key(0, 0.0), key(0.1, 255.0), key(0.2, 0.0), key(1, 0.0)};
      // The hidden keys need a third tween property, so a template with fewer keeps what it has.
      if (props.size() >= 3) props[2].keys = {key(0, false), key(duration + 0.5, true)};
    } else {
      props[0].keys = fade_keys(duration);
    }
  }
  script_utils::queue_insert(store, c);
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  if (self->aura) self->aura->ts = store->tick_ts;
  if (const StormClouds* s = self->get<StormClouds>()) {
    for (const std::string& name : s->spawn_on_insert) {
      if (EntityPtr e = at(name, pos_of(self))) script_utils::queue_insert(store, e);
    }
  }
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const double start = store->tick_ts;
  const double duration = self->aura ? self->aura->duration : 0;
  // A storm without the component falls back to the default fields: six points, the centre and
  // five around it.
  const StormClouds clouds = self->get<StormClouds>() ? *self->get<StormClouds>() : StormClouds{};
  const std::vector<Point> points = vh2_scripts::storm_cloud_points(
      pos_of(self), clouds.clouds_count, clouds.clouds_min_radius, clouds.clouds_max_radius);
  for (const Point& p : points) {
    // The auras for all points are queued in the first tick, without the stagger the clouds get
    // below.
    for (const char* aura : {"bluegale_heal_aura", "bluegale_damage_aura"}) {
      if (EntityPtr a = at(aura, Point{p.x, p.y - 30})) script_utils::queue_insert(store, a);
    }
  }
  for (size_t i = 0; i < points.size(); ++i) {
    const Point p = points[i];
    // All the decals are queued in this same tick too; only their start times differ. The third
    // point (i = 2) starts 0.45 s after the storm.
    const double from = start + static_cast<double>(i + 1) * 0.15;
    insert_cloud(store, "decal_bluegale_cloud_dark", p, from, duration);
    insert_cloud(store, "decal_bluegale_cloud_bright", p, from, duration);
    insert_cloud(store, "decal_bluegale_cloud_shadow", Point{p.x, p.y - 40}, from, duration);
  }
  // This wait comes before the first look at the duration, so even a storm with no aura, whose
  // duration counts as 0, stays for about a second.
  bool broken = co_await utils::y_wait(store, 1);
  // The duration is checked only between waits, so the storm can outlast it by most of a wait: a
  // check at 9.5 of 10 followed by a 3 s draw removes it at about 12.5.
  while (!zframe::time_reached(store->tick_ts - start, duration)) {
    sound_db.queue("SMBluegaleStormAmbience");
    broken = co_await utils::y_wait(store, utils::frandom(1, 4));
  }
  (void)broken;
  remove_self(store, self);
}

}  // namespace bluegale_clouds

// ---- the damage sprint ----------------------------------------------------------------------

namespace aura_damage_sprint {

namespace {

EntityPtr owner_of(const Store* store, const Entity* self) {
  return self->aura ? in_battle(store, self->aura->source_id) : nullptr;
}

bool can_sprint(const EntityPtr& owner) {
  return owner && is_alive(owner) && owner->motion;
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr owner = owner_of(store, self);
  if (!can_sprint(owner)) return false;
  const DamageSprint* sprint = owner->get<DamageSprint>();
  if (!sprint || !sprint->damage_sprint_factor) {
    game_scripts::logger().error("Target %s has no damage_sprint_factor property. Aura discarded.",
                                 owner->id);
    return false;
  }
  // A factor of 1 makes the first division in update leave the owner's speed unchanged.
  self->ensure<DamageSprintState>().last_sprint_factor = 1;
  self->aura->ts = store->tick_ts;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (true) {
    // The owner is looked up afresh each tick, since it may die or leave the battle while this
    // coroutine is suspended.
    EntityPtr owner = owner_of(store, self);
    if (!can_sprint(owner)) {
      remove_self(store, self);
      co_return;
    }
    DamageSprintState& state = self->ensure<DamageSprintState>();
    const Health& h = *owner->health;
    // Hit points that are not set count as full, which gives a factor of 1.
    const double hp = h.hp.value_or(h.hp_max.value());
    // An empty `last_sprint_hp` differs from any number, so the first pass with an empty field
    // always sets the speed.
    if (hp != state.last_sprint_hp) {
      const double hp_max = h.hp_max.value();
      const double factor =
          1 + (hp_max - hp) / hp_max * owner->get<DamageSprint>()->damage_sprint_factor.value_or(0);
      Motion& m = *owner->motion;
      // Dividing by the old factor first keeps boosts from piling up and preserves changes others
      // make to the speed by multiplying. With a sprint factor of 0.5, speed 50 and 60 of 100 hit
      // points, the factor is 1.2 and the speed 60; at 30 hit points it is 1.35, and 60 / 1.2 *
      // 1.35 = 67.5.
      m.max_speed = m.max_speed.value() / state.last_sprint_factor * factor;
      state.last_sprint_hp = hp;
      state.last_sprint_factor = factor;
    }
    co_await zcore::yield();
  }
}

// Doesn't ask whether the owner is alive, so a dead one still in battle gets its speed back too:
// 67.5 / 1.35 = 50.
bool remove(Entity* self, Store* store, MainScript*) {
  EntityPtr owner = owner_of(store, self);
  const DamageSprintState* state = self->get<DamageSprintState>();
  if (owner && owner->health && owner->motion && state) {
    owner->motion->max_speed = owner->motion->max_speed.value() / state->last_sprint_factor;
  }
  return true;
}

}  // namespace aura_damage_sprint

// ---- the death explosion --------------------------------------------------------------------

namespace blazefang_explosion {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (self->bullet) {
    const Bullet& b = *self->bullet;
    const Point centre = pos_of(self);
    for (const auto& [id, e] : store->entities) {
      // Entities already marked for removal are passed over even if they still count as alive.
      if (!e->soldier || !is_alive(e) || e->pending_removal) continue;
      if (!utils::is_inside_ellipse(pos_of(e), centre, b.damage_radius)) continue;
      EntityPtr d = entity_db.create_entity("damage");
      if (!d || !d->damage) continue;
      d->damage->source_id = self->id;
      d->damage->target_id = e->id;
      d->damage->damage_type = b.damage_type;
      // Each soldier gets its own draw, rounded up to a whole number: 10.2 becomes 11.
      d->damage->value = std::ceil(utils::frandom(b.damage_min.value(), b.damage_max.value()));
      script_utils::queue_damage(store, d);
    }
  }
  // Runs even without a bullet component, so the entity never lingers. The `co_return` after it is
  // the only coroutine keyword in this function and is what makes it a coroutine.
  remove_self(store, self);
  co_return;
}

}  // namespace blazefang_explosion

}  // namespace scripts

namespace game_scripts {

void register_enemy_effects() {
  using namespace scripts;
  family_scripts::add("bluegale_clouds",
                      {.insert = &bluegale_clouds::insert, .update = &bluegale_clouds::update});
  family_scripts::add("aura_damage_sprint", {.insert = &aura_damage_sprint::insert,
                                             .update = &aura_damage_sprint::update,
                                             .remove = &aura_damage_sprint::remove});
  family_scripts::add("blazefang_explosion", {.update = &blazefang_explosion::update});
}

}  // namespace game_scripts
