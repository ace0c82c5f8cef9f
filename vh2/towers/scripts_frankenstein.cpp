/*
 * Runs a tower that fires a chained lightning ray and keeps one creature as its soldier, together
 * with the scripts of the ray and of a ground crack effect. The tower's update loop plays the idle
 * sprites, answers purchases, brings back a fallen creature, moves its rally point and then
 * shoots. A shot inserts a ray that holds only ids of its source and target; the ray strikes, then
 * spawns a fresh ray for the next jump, handing on the jumps left, the ids already struck and a
 * reduced damage factor. The creature can itself be a link in that chain, and is healed where an
 * enemy would be damaged. The creature lives in the first slot of the tower's barrack list, which
 * the helpers here share.
 */
#include "vh2/towers/scripts_frankenstein.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/components/bullet_options.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_tower.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/templates_parts.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(FrankensteinRay, FRANKENSTEIN_RAY_FIELDS)
VH_REFLECT(FrankensteinLevels, FRANKENSTEIN_LEVELS_FIELDS)

namespace vh2_scripts {

void register_frankenstein_components(EntityDb& db) {
  game_scripts::own_component<FrankensteinRay>(db, "frankenstein_ray");
  game_scripts::own_component<FrankensteinLevels>(db, "frankenstein_levels");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using script_utils::fts;
using utils::is_dead;
using utils::pos_of;

constexpr const char* CREATURE = "soldier_frankenstein";
constexpr const char* RAY = "ray_frankenstein";
constexpr const char* RAY_MOD = "mod_ray_frankenstein";

// The tower's sprites, by the numbers its template gives them.
constexpr int FIRST_COIL = 3;
// Inclusive: the loops in y_shoot run from 3 to 6, so four coil sprites move together.
constexpr int LAST_COIL = 6;
constexpr int SPARK_1 = 7;
constexpr int SPARK_2 = 8;
constexpr int DOCTOR = 9;
constexpr int TABLE_CREATURE = 10;
constexpr int HELMET_1 = 11;
constexpr int HELMET_2 = 12;

// Where the creature steps off its table, and where the ray leaves the coils.
constexpr Point CREATURE_OFFSET{2, -10};
// Given to the ray as its first `from`; draw replaces that start with the source's own hit point
// when the source is in battle and has a motion component.
constexpr Point RAY_OFFSET{0, 80};

// Level 0 stands both for a power not yet bought and for a tower without that power.
int lightning_level(Entity* tower) {
  const Power* p = tower_parts::power_of(tower, "lightning");
  return p ? p->level : 0;
}

// Levels count from 1 and the list from 0. With three entries, level 2 reads index 1, level 0 is
// raised to the first entry and level 5 is held at the last. The fallback serves only an empty
// list, where the clamp would have no valid range.
template <class T>
T at_level(const std::vector<T>& list, int level, T fallback) {
  if (list.empty()) return fallback;
  return list[static_cast<size_t>(std::clamp(level, 1, static_cast<int>(list.size())) - 1)];
}

void play_once(Entity* self, const char* name, int idx, double now) {
  utils::animation_start(self, name, std::nullopt, now, utils::Loop(false), idx);
}

// The ray template's reach round the creature, where an enemy makes it a target.
double bounce_range() {
  // Read from the template because no ray exists yet while the tower is still choosing. The
  // fallback of 90 equals the component's own default.
  EntityPtr t = entity_db.get_template(RAY);
  const FrankensteinRay* r = t ? t->get<FrankensteinRay>() : nullptr;
  return r ? r->bounce_range : 90;
}

// Returns the creature dead or alive. Callers depend on the difference: null means none has been
// released yet, while a dead one in the slot is what replace_fallen waits on.
EntityPtr creature_of(const Entity* self) {
  if (!self->barrack || self->barrack->soldiers.empty()) return nullptr;
  return self->barrack->soldiers.front();
}

// The pointer comparison matters: the store must hold this very entity under its id, so a creature
// that is not in the store, or whose id leads to another entity, does not pass.
bool alive_in_battle(const Store* store, const EntityPtr& e) {
  return e && !is_dead(e) && script_utils::in_battle(store, e->id) == e;
}

// Reads the barrack and the tower without a check; update tests both before its loop starts. A
// rally point the player has not set gives the tower's default one.
Point rally_point(const Entity* self) {
  return self->barrack->rally_pos.value_or(self->tower->default_rally_pos);
}

// A new creature for the tower at `at`: its tower, its rally point and the stats of `level`.
EntityPtr make_creature(Store* store, Entity* self, Point at, int level, bool flip) {
  EntityPtr c = entity_db.create_entity(self->barrack->soldier_type);
  // Leaving here keeps the old occupant in the slot, so after a failed replacement replace_fallen
  // still finds the dead creature and tries again on a later turn.
  if (!c) return nullptr;
  tower_parts::place(*c, at);
  if (c->soldier) c->soldier->tower_id = self->id;
  if (c->nav_rally) {
    c->nav_rally->pos = rally_point(self);
    c->nav_rally->center = rally_point(self);
    c->nav_rally->new_ = true;
  }
  // The stats go on before the creature is queued, so it does not enter the battle with its bare
  // template values.
  tower_frankenstein::level_setup(c.get(), level);
  if (c->render) {
    for (Sprite& s : c->render->sprites) s.flip_x = flip;
  }
  script_utils::queue_insert(store, c);
  // The slot is overwritten rather than appended to, which keeps the list at one entry and lets
  // creature_of find the newest creature at the front.
  if (self->barrack->soldiers.empty()) {
    self->barrack->soldiers.push_back(c);
  } else {
    self->barrack->soldiers.front() = c;
  }
  return c;
}

void queue_sound(const std::string& id, double delay = 0) {
  sound::SoundOptions o;
  // A delay of zero or less leaves the option as SoundOptions sets it.
  if (delay > 0) o.delay = delay;
  sound_db.queue(id, o);
}

// A first purchase frees the creature from its table; a later level while it lives gives it
// the level's stats and full health at once (a dead one comes back at the new level).
zcore::Co<void> y_frankie_changed(Store* store, Entity* self, Power p) {
  EntityPtr c = creature_of(self);
  if (!c) {
    const double now = store->tick_ts;
    play_once(self, "release", HELMET_1, now);
    play_once(self, "release", HELMET_2, now);
    play_once(self, "idle", DOCTOR, now);
    // The tower's update awaits this coroutine, so the tower fires no shot during these two
    // seconds. The wait's result is not used.
    bool broken = co_await utils::y_wait(store, 2);
    (void)broken;
    // The sprite on the table disappears in the same step that makes the real creature, so the two
    // are not seen together.
    if (Sprite* table = tower_parts::sprite_at(self, TABLE_CREATURE)) table->hidden = true;
    c = make_creature(store, self, pos_of(self) + CREATURE_OFFSET, p.level, true);
    // Steps off the table: it does not rise from the ground.
    if (Sprite* s = c ? utils::first_sprite(c.get()) : nullptr) s->name = "idle";
  }
  if (p.level > 1 && alive_in_battle(store, c)) {
    tower_frankenstein::level_setup(c.get(), p.level);
    // level_setup changes armour, blows and looks but leaves health alone, so the refill is a step
    // of its own.
    c->health->hp = c->health->hp_max.value();
  }
}

// 12 s after its death the creature rises again where it fell, facing the same way.
void replace_fallen(Store* store, Entity* self, int level) {
  EntityPtr c = creature_of(self);
  if (!c || !is_dead(c) || !c->health) return;
  // The delay is the dead creature's own dead_lifetime, counted from its death_ts, so changing
  // that field changes how soon it returns.
  if (!zframe::time_exceeded(store->tick_ts - c->health->death_ts, c->health->dead_lifetime)) {
    return;
  }
  // Facing is read from the fallen creature before make_creature puts another in its slot; the
  // place comes from it too, so the new one rises there and not at the table.
  const Sprite* s = utils::first_sprite(c.get());
  const bool flip = s && s->flip_x;
  // Removal is queued only while the store still holds this same entity; it may have left the
  // battle before the delay ran out.
  if (script_utils::in_battle(store, c->id) == c) script_utils::queue_remove(store, c);
  make_creature(store, self, pos_of(c.get()), level, flip);
}

void new_rally(Store* store, Entity* self) {
  Barrack& b = *self->barrack;
  // Cleared first, so one change of the rally point is handled once. The signal below goes out
  // even when there is no creature to move.
  b.rally_new = false;
  signals::emit(SGN_RALLY_POINT_CHANGED, script_utils::in_battle(store, self->id));
  EntityPtr c = creature_of(self);
  if (!c || !c->nav_rally) return;
  c->nav_rally->pos = rally_point(self);
  c->nav_rally->center = rally_point(self);
  c->nav_rally->new_ = true;
  // A dead creature receives the new point without the spoken reply. Its successor takes the point
  // from the barrack in make_creature anyway.
  if (!is_dead(c) && self->sound_events) {
    for (const std::string& id : self->sound_events->change_rally_point) queue_sound(id);
  }
}

// Returns null when the template cannot be made or has no bullet; nothing is queued in that case.
EntityPtr create_ray(Store* store, Entity* self, const EntityPtr& target) {
  EntityPtr ray = entity_db.create_entity(RAY);
  if (!ray || !ray->bullet) return nullptr;
  const Point from = pos_of(self) + RAY_OFFSET;
  tower_parts::place(*ray, from);
  Bullet& b = *ray->bullet;
  b.from = from;
  b.to = pos_of(target.get());
  b.source_id = self->id;
  b.target_id = target->id;
  // The level is read at the moment of firing, so a lightning level bought during the wind-up
  // already counts for this shot.
  b.level = lightning_level(self);
  // The tower's factor is copied into the bullet, where strike multiplies it with the ray's own
  // jump factor.
  b.damage_factor = self->tower->damage_factor;
  script_utils::queue_insert(store, ray);
  return ray;
}

// One shot: the wind-up, the target chosen again, the ray, the coils' follow-through. A target
// gone by the end of the wind-up calls the shot off; the cooldown still counts from its start.
zcore::Co<void> y_shoot(Store* store, Entity* self, Attack* a) {
  // Both the cooldown in update and the shoot time below count from this moment, so the length of
  // the wind-up does not lengthen the cooldown.
  a->ts = store->tick_ts;
  queue_sound("HWFrankensteinChargeLightning", fts(16));
  for (int i = FIRST_COIL; i <= LAST_COIL; ++i) play_once(self, "shoot", i, store->tick_ts);
  const double shoot_time = a->shoot_time.value_or(0);
  while (!zframe::time_reached(store->tick_ts - a->ts, shoot_time)) co_await zcore::yield();
  // The enemy seen before the wind-up may have died or walked out of range, so the choice made by
  // update is not carried over.
  if (EntityPtr target = tower_frankenstein::choose_target(store, self)) {
    if (a->sound) queue_sound(*a->sound);
    create_ray(store, self, target);
  }
  while (!utils::animation_finished(self, FIRST_COIL)) co_await zcore::yield();
  // The four coils were started on one tick with the same animation, so the wait watches the first
  // alone. They finish and go back to idle even when no ray was fired.
  for (int i = FIRST_COIL; i <= LAST_COIL; ++i) play_once(self, "idle", i, store->tick_ts);
}

}  // namespace

namespace tower_frankenstein {

// Accepts null and template entities: a missing power counts as level 0 and a missing tower as
// factor 1.
Stats get_info(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_TOWER_MAGE;
  int level = 0;
  if (e && e->powers) {
    auto it = e->powers->find("lightning");
    if (it != e->powers->end()) level = it->second.level;
  }
  const double factor = e && e->tower ? e->tower->damage_factor : 1;
  if (EntityPtr m = entity_db.get_template(RAY_MOD); m && m->dps) {
    // The level part is added before the factor and the result is rounded up. With damage_min 10,
    // damage_inc 5, level 1 and factor 1.5, this gives 15 * 1.5 = 22.5, shown as 23.
    s.damage_min = std::ceil((m->dps->damage_min + m->dps->damage_inc * level) * factor);
    s.damage_max = std::ceil((m->dps->damage_max + m->dps->damage_inc * level) * factor);
  }
  if (e && e->attacks) {
    s.range = e->attacks->range;
    if (!e->attacks->list.empty() && e->attacks->list.front().cooldown.is_set()) {
      s.cooldown = e->attacks->list.front().cooldown.value();
    }
  }
  return s;
}

bool insert(Entity*, Store*, MainScript*) {
  return true;
}

void level_setup(Entity* c, int level) {
  const FrankensteinLevels* l = c->get<FrankensteinLevels>();
  // An entity without the level lists keeps its template stats untouched, its unit level included.
  if (!l) return;
  if (c->unit) c->unit->level = level;
  if (c->health) c->health->armor = at_level(l->armor_lvls, level, 0.0);
  if (c->melee && !c->melee->attacks.empty()) {
    Attack& blow = c->melee->attacks.front();
    blow.cooldown = at_level(l->cooldown_lvls, level, 1.0);
    blow.damage_min = at_level(l->damage_min_lvls, level, 0.0);
    blow.damage_max = at_level(l->damage_max_lvls, level, 0.0);
    // The second melee attack stays off at levels 1 and 2 and is switched on from level 3. The
    // flag is written at each setup, so it is right for a fresh creature as well as an upgraded
    // one.
    if (c->melee->attacks.size() >= 2) c->melee->attacks[1].disabled = level < 3;
  }
  if (Sprite* s = utils::first_sprite(c)) {
    // The current prefix is the fallback, so an empty list leaves the looks as they are, while the
    // empty number lists above give fixed defaults.
    s->prefix = at_level(l->prefix_lvls, level, std::string(s->prefix ? s->prefix->str() : ""));
  }
}

EntityPtr choose_target(const Store* store, Entity* self) {
  Attack* a = tower_parts::tower_attack(self);
  if (!a) return nullptr;
  if (auto f = tower_parts::foremost(store, self, *a, a->node_prediction); f && f->foremost) {
    return f->foremost;
  }
  // No enemy is in the tower's own range, so the creature may serve as a relay: the ray heals it
  // and then jumps on from there.
  EntityPtr c = creature_of(self);
  if (!alive_in_battle(store, c)) return nullptr;
  // The search is centred on the creature and uses the jump reach. Without an enemy that close the
  // ray would have nowhere to go, and no shot is spent on it.
  auto near = utils::find_nearest_enemy(store->entities, pos_of(c.get()), 0, bounce_range(),
                                        a->vis_flags, a->vis_bans);
  return near && near->nearest ? c : nullptr;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Attack* a = tower_parts::tower_attack(self);
  // Tested once, before the loop; the helpers called from it use the barrack and the tower without
  // asking again.
  if (!a || !self->barrack || !self->tower) {
    game_scripts::logger().error("(%s) %s has no attack or barrack", self->id, self->template_name);
    co_return;
  }
  // The doctor's and the sparks' rhythms, fixed for the tower's life.
  const double spark_every = utils::frandom(fts(71), fts(116));
  const double doctor_every = utils::frandom(fts(86), fts(146));
  double spark_ts = store->tick_ts;
  double doctor_ts = store->tick_ts;
  // The cooldown starts with the script, so a new tower waits out one full cooldown before its
  // first shot.
  a->ts = store->tick_ts;
  while (true) {
    // A blocked tower neither shoots nor looks after its creature.
    if (tower_parts::is_blocked(self)) {
      // This branch skips the yield at the foot of the loop, so it needs its own; without it the
      // loop would spin within one tick for as long as the tower is blocked.
      co_await zcore::yield();
      continue;
    }
    const double now = store->tick_ts;
    if (zframe::time_exceeded(now - doctor_ts, doctor_every)) {
      doctor_ts = now;
      play_once(self, "idle", DOCTOR, now);
    }
    if (zframe::time_exceeded(now - spark_ts, spark_every)) {
      spark_ts = now;
      play_once(self, "idle", SPARK_1, now);
      play_once(self, "idle", SPARK_2, now);
    }
    // The ray reads the lightning level when it is fired.
    if (Power* l = tower_parts::power_of(self, "lightning")) l->changed = false;
    Power* frankie = tower_parts::power_of(self, "frankie");
    if (frankie && frankie->level > 0) {
      if (frankie->changed) {
        // The flag is lowered before the wait. A level bought during the two seconds raises it
        // again, and the next turn of the loop handles it.
        frankie->changed = false;
        const Power bought = *frankie;
        co_await y_frankie_changed(store, self, bought);
      }
      // Uses the level of this moment rather than the copy above, so a creature that died before
      // an upgrade returns with the upgraded stats.
      replace_fallen(store, self, frankie->level);
      if (self->barrack->rally_new) new_rally(store, self);
    }
    // The clock is read afresh, since the release of the creature may have taken seconds since
    // `now` was set. The target search runs only once the cooldown is over; when it finds none,
    // a->ts stays put and the shot goes off as soon as a target appears.
    if (zframe::time_exceeded(store->tick_ts - a->ts, a->cooldown.value_or(0)) &&
        choose_target(store, self)) {
      co_await y_shoot(store, self, a);
    }
    co_await zcore::yield();
  }
}

}  // namespace tower_frankenstein

namespace ray_frankenstein {

namespace {

// The ray from its source to its target, following whichever of them moves.
void draw(Entity* self, const EntityPtr& source, const EntityPtr& target, Point& start,
          Point& end) {
  // Both ends are references to the caller's variables. When an entity is null or has no motion,
  // its end simply keeps the last known position.
  if (target && target->motion)
    end = pos_of(target.get()) + tower_parts::hit_offset_of(target.get());
  if (source && source->motion) {
    start = pos_of(source.get()) + tower_parts::hit_offset_of(source.get());
  }
  tower_parts::place(*self, start);
  Sprite* s = utils::first_sprite(self);
  if (!s) return;
  s->r = std::atan2(end.y - start.y, end.x - start.x);
  const BulletOptions* o = self->get<BulletOptions>();
  // A missing or zero image width becomes 1, which keeps the division below defined.
  const double width = o && o->image_width && *o->image_width > 0 ? *o->image_width : 1;
  const double sx = std::hypot(end.x - start.x, end.y - start.y) / width;
  // Length stretches freely, thickness only between 0.4 and 1. For an image 100 wide, a distance
  // of 50 gives scales 0.5 and 0.7; a distance of 150 gives 1.5 and 1.
  s->scale = Point{sx, 0.4 + std::clamp(0.6 * sx, 0.0, 0.6)};
}

// Matched by template name, not by owner, so the creature of another such tower counts as well.
bool is_creature(const EntityPtr& e) {
  return e && e->template_name == CREATURE;
}

void strike(Store* store, Entity* self, const EntityPtr& target, const FrankensteinRay& r) {
  const Bullet& b = *self->bullet;
  if (is_creature(target)) {
    if (!is_dead(target) && target->health) {
      Health& h = *target->health;
      const double hp_max = h.hp_max.value();
      // Healing stops at the maximum: 95 of 100 with a heal of 10 becomes 100. An unset hp is
      // taken as full.
      h.hp = std::min(h.hp.value_or(hp_max) + r.frankie_heal_hp, hp_max);
    }
    // Leaves for a dead creature too, so the damage modifier is never put on a creature.
    return;
  }
  EntityPtr m = entity_db.create_entity(RAY_MOD);
  if (!m || !m->modifier || !m->dps) return;
  m->modifier->level = b.level;
  m->modifier->source_id = b.source_id;
  m->modifier->target_id = target->id;
  // Scales the per-level part along with the base, so the whole damage shrinks evenly. A jump
  // factor of 0.75 with a damage factor of 1.2 gives 0.9.
  const double k = r.bounce_damage_factor * b.damage_factor;
  m->dps->damage_min *= k;
  m->dps->damage_max *= k;
  m->dps->damage_inc *= k;
  script_utils::queue_insert(store, m);
}

// The next target round the ray's end: the nearest enemy the chain has not struck, else the
// living creature when it has not been struck.
EntityPtr next_target(const Store* store, const FrankensteinRay& r, Point end) {
  const std::vector<int>& seen = r.seen_targets;
  auto unseen = [&seen](Entity* c, Point) {
    return std::find(seen.begin(), seen.end(), c->id) == seen.end();
  };
  auto found = utils::find_nearest_enemy(store->entities, end, 0, r.bounce_range,
                                         r.bounce_vis_flags, r.bounce_vis_bans, unseen);
  if (found && found->nearest) return found->nearest;
  // Reached only when no unseen enemy is in reach. The first creature that qualifies in the
  // store's order is taken, without comparing distances.
  for (const auto& [id, e] : store->entities) {
    if (!is_creature(e) || is_dead(e) || !unseen(e.get(), Point{})) continue;
    if (utils::is_inside_ellipse(pos_of(e.get()), end, r.bounce_range)) return e;
  }
  return nullptr;
}

void jump(Store* store, Entity* self, const EntityPtr& from, const EntityPtr& to, Point end,
          const FrankensteinRay& r) {
  EntityPtr ray = entity_db.create_entity(self->template_name);
  FrankensteinRay* nr = ray ? ray->get<FrankensteinRay>() : nullptr;
  if (!nr || !ray->bullet) return;
  tower_parts::place(*ray, end);
  ray->bullet->from = end;
  ray->bullet->to = pos_of(to.get());
  ray->bullet->level = self->bullet->level;
  // The struck target becomes the source of the next ray, so draw ties the new ray's start to it
  // as it moves.
  ray->bullet->source_id = from->id;
  ray->bullet->target_id = to->id;
  // Setting the count is what marks a follow-up ray: update reads bounces_lvl only while it is
  // unset. A first ray with 2 jumps is followed by rays holding 1 and 0, three strikes in all.
  nr->bounces = r.bounces.value_or(0) - 1;
  nr->seen_targets = r.seen_targets;
  nr->bounce_damage_factor = next_factor(r);
  script_utils::queue_insert(store, ray);
}

}  // namespace

double next_factor(const FrankensteinRay& r) {
  // The step is negative by default, so the floor is a lower bound. With the defaults the factors
  // run 1, 0.75, 0.5 and then stay at 0.5.
  return std::max(r.bounce_damage_factor + r.bounce_damage_factor_inc, r.bounce_damage_factor_min);
}

bool insert(Entity* self, Store* store, MainScript*) {
  return self->bullet && script_utils::in_battle(store, self->bullet->target_id) != nullptr;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  FrankensteinRay* r = self->get<FrankensteinRay>();
  EntityPtr target =
      self->bullet ? script_utils::in_battle(store, self->bullet->target_id) : nullptr;
  if (!r || !target) {
    // insert has already checked the target, but it can leave the battle before the first update
    // runs.
    script_utils::remove_self(store, self);
    co_return;
  }
  EntityPtr source = script_utils::in_battle(store, self->bullet->source_id);
  Point start = self->bullet->from.value_or(pos_of(self));
  Point end = self->bullet->to.value_or(pos_of(target.get()));
  if (Sprite* s = utils::first_sprite(self)) {
    // The animation is restarted from this tick, since its end decides below when the ray is
    // removed.
    s->ts = store->tick_ts;
    s->runs = 0;
  }
  draw(self, source, target, start, end);
  strike(store, self, target, *r);
  // Recorded before the search for the next target, and copied along by jump, so the chain cannot
  // come back to anyone it has struck.
  r->seen_targets.push_back(target->id);
  if (!r->bounces) {
    // Indexed by the lightning level itself, 0 to 3.
    const int level = self->bullet->level;
    // A level outside the list gives no jumps instead of reading past its end.
    const bool known = level >= 0 && level < static_cast<int>(r->bounces_lvl.size());
    r->bounces = known ? r->bounces_lvl[static_cast<size_t>(level)] : 0;
  }
  if (*r->bounces > 0) {
    const double from = store->tick_ts;
    while (!zframe::time_reached(store->tick_ts - from, r->bounce_delay)) {
      co_await zcore::yield();
      draw(self, source, target, start, end);
    }
    // `end` has followed the target through the delay, so the next search starts from where the
    // target is now, not where it was struck.
    if (EntityPtr next = next_target(store, *r, end)) jump(store, self, target, next, end, *r);
  }
  // The next ray is already queued while this one plays out, so the links of a chain can be
  // visible together.
  while (!utils::animation_finished(self)) {
    co_await zcore::yield();
    draw(self, source, target, start, end);
  }
  script_utils::remove_self(store, self);
}

}  // namespace ray_frankenstein

namespace fx_frankenstein_pound {

using templates::key;

bool insert(Entity* self, Store* store, MainScript*) {
  // The effect is accepted even without tweens or sprites; it then simply has no cracks to lay
  // out.
  if (!self->tween || !self->render) return true;
  const double now = store->tick_ts;
  self->tween->ts = now;
  // Each crack runs out along its own spoke, five round the blow.
  for (int i = 1; i <= 5; ++i) {
    const double p1 = zcore::random(8, 12);
    // Each distance builds on the one before, so a crack only moves outwards: 8 to 12 at first,
    // then 42 to 51, then 46 to 59.
    const double p2 = p1 + zcore::random(34, 39);
    const double p3 = p2 + zcore::random(4, 8);
    const double angle = (i - 1) * 2 * M_PI / 5 + zcore::random(-5, 5) / 180.0;
    // The vertical part is scaled by ASPECT, which turns the circle of spokes into an ellipse on
    // the ground.
    auto spoke = [angle](double d) {
      return Point{d * std::cos(angle), d * std::sin(angle) * ASPECT};
    };
    for (TweenProp& p : self->tween->props) {
      // Spoke i drives sprite i + 1, so the five spokes belong to sprites 2 to 6 and sprite 1, the
      // decal, is left alone.
      if (p.name != "offset" || p.sprite_id.empty() || p.sprite_id.front() != 1 + i) continue;
      p.keys = {key(0, spoke(p1)), key(fts(10), spoke(p2)), key(fts(16), spoke(p3))};
    }
  }
  // The decal itself shows a little after the cracks start.
  if (Sprite* s = utils::first_sprite(self)) s->ts = now + fts(3);
  return true;
}

}  // namespace fx_frankenstein_pound

}  // namespace scripts

namespace game_scripts {

void register_frankenstein() {
  using namespace scripts;
  family_scripts::add("tower_frankenstein", {.get_info = &tower_frankenstein::get_info,
                                             .insert = &tower_frankenstein::insert,
                                             .update = &tower_frankenstein::update});
  family_scripts::add("ray_frankenstein",
                      {.insert = &ray_frankenstein::insert, .update = &ray_frankenstein::update});
  family_scripts::add("fx_frankenstein_pound", {.insert = &fx_frankenstein_pound::insert});
}

}  // namespace game_scripts
