/*
 * Runs the construction site, the three shooting towers and their arrow as coroutines that suspend
 * until a later tick, and computes the towers' stats. Each tower loop waits for its cooldown,
 * finds a target through the shared helpers, starts the shooting animation, waits for the release
 * moment and queues a projectile made by `create_shot`. An arrow then goes through its own
 * `insert`, which fixes aim and launch velocity, and `update`, which flies it and settles hit or
 * miss. The attack's `ts` is the shared clock: cooldown and long idle are both measured from it.
 * The registration at the end ties each function to the name templates use.
 */
#include "all/scripts_tower.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/arrow_options.h"
#include "all/components/build_site.h"
#include "all/components/mage_sprites.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/scripts_enemy.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

using utils::first_sprite;
using utils::pos_of;

// The scripts' one logger ("scripts"), shared with the enemy scripts.
zcore::Logger& log() {
  return enemy_scripts_logger();
}

}  // namespace

// ---- what the towers share ------------------------------------------------------------------

namespace tower_parts {

// Sprite `idx` (1-based), or null.
Sprite* sprite_at(Entity* e, int idx) {
  // An index below 1 or past the last sprite gives null, so callers can ask for a sprite the
  // template may lack. The pointer goes into the sprite vector and is good only until that vector
  // changes.
  if (!e || !e->render || idx < 1 || idx > static_cast<int>(e->render->sprites.size())) {
    return nullptr;
  }
  return &e->render->sprites[static_cast<size_t>(idx - 1)];
}

// A null entity or one without a unit gives (0, 0), so an aim point built with it falls back to
// the bare position.
Point hit_offset_of(const Entity* e) {
  return e && e->unit ? e->unit->hit_offset : Point{};
}

// Where a tower's range is measured from.
Point range_centre(const Entity* tower) {
  return pos_of(tower) + (tower->tower ? tower->tower->range_offset : Point{});
}

// Creates the position component when the template has none, so a freshly created entity can be
// placed without a check.
void place(Entity& e, Point p) {
  if (!e.pos) e.pos.emplace();
  *e.pos = p;
}

// The tower's attack: the first of its list. A tower without one has nothing to shoot.
Attack* tower_attack(Entity* self) {
  // The pointer refers into the attack list. The update loops therefore ask for it again after a
  // wait instead of carrying it across the suspension.
  if (!self->attacks || self->attacks->list.empty()) return nullptr;
  return &self->attacks->list.front();
}

Attack* attack_at(Entity* self, int i) {
  if (!self->attacks || i < 1 || i > static_cast<int>(self->attacks->list.size())) return nullptr;
  return &self->attacks->list[static_cast<size_t>(i - 1)];
}

// Null means that the tower has no powers at all or none by that name; the caller can't tell
// which. Names must match exactly.
Power* power_of(Entity* self, const char* name) {
  if (!self->powers) return nullptr;
  // A tower has a few powers, asked by name every tick: a walk costs less than the tree's
  // search with a string made for the key.
  const std::string_view wanted(name);
  for (auto& [key, power] : *self->powers) {
    if (key == wanted) return &power;
  }
  return nullptr;
}

// An entity without a tower component counts as not blocked.
bool is_blocked(const Entity* self) {
  return self->tower && self->tower->blocked;
}

// Reads `self->attacks` unchecked, so callers must first know that the tower has attacks; the
// update loops establish this with `tower_attack` before they search. An empty result means no
// enemy qualifies, and `prediction` decides how far ahead the `predicted` point lies.
std::optional<utils::ForemostFound> foremost(const Store* store, Entity* self, const Attack& a,
                                             std::optional<double> prediction) {
  return utils::find_foremost_enemy(store->entities, range_centre(self), 0, self->attacks->range,
                                    prediction, a.vis_flags, a.vis_bans);
}
// The same with every candidate, fewest nodes to the goal first.
std::optional<utils::ForemostFound> foremost_all(const Store* store, Entity* self,
                                                 const Attack& a) {
  // Unlike `foremost`, it passes no prediction, as the mage aims at where the enemies stand.
  return utils::find_foremost_enemies(store->entities, range_centre(self), 0, self->attacks->range,
                                      std::nullopt, a.vis_flags, a.vis_bans);
}

// Start offset k (1-based) of the attack; the tower's own position without one.
Point start_offset(const Attack& a, int k) {
  if (!a.bullet_start_offset || a.bullet_start_offset->empty()) return Point{};
  const auto& list = *a.bullet_start_offset;
  // An index outside the list is clamped to its ends instead of failing: with two offsets, k = 3
  // gives the second and k = 0 the first.
  return list[static_cast<size_t>(std::clamp(k, 1, static_cast<int>(list.size())) - 1)];
}

// The bullet of the tower's attack, placed at the launch point with the tower's damage factor.
EntityPtr create_shot(Entity* self, const Attack& a, Point from) {
  if (!a.bullet) {
    log().error("(%s) %s has no bullet to shoot", self->id, self->template_name);
    return nullptr;
  }
  EntityPtr b = entity_db.create_entity(*a.bullet);
  if (!b) return nullptr;
  if (!b->bullet) b->bullet.emplace();
  // The factor is copied at launch, so a later change to the tower's factor doesn't reach a shot
  // already made.
  b->bullet->damage_factor = self->tower ? self->tower->damage_factor : 1;
  b->bullet->from = from;
  place(*b, from);
  return b;
}

// The shooter sprite starts the looping "idle" facing the point, from its launch offset.
void idle_facing(Entity* self, int sid, Point toward, std::optional<Point> offset, double now,
                 bool keep_flip) {
  // Without a facing view the sprite is left in whatever animation it has. With `keep_flip` no
  // flip is handed on, which the mage uses.
  const std::optional<utils::FacingView> f = utils::facing_point(self, "idle", toward, sid, offset);
  if (!f) return;
  utils::animation_start(self, f->name, keep_flip ? std::nullopt : std::optional<bool>(f->flip),
                         now, utils::Loop(true), sid);
}

// Only the direction towards this point matters, as it serves as the place an idle shooter looks
// at. Without a tower component it is (REF_W, 0).
Point long_idle_point(const Entity* self) {
  return self->tower ? self->tower->long_idle_pos : Point{REF_W, 0};
}

// Measured from the attack's last stamp. An update also stamps at its start, so a tower that has
// never fired becomes long idle too. Blocked towers never do.
bool long_idle(const Store* store, const Entity* self, const Attack& a) {
  return !is_blocked(self) && self->tower &&
         zframe::time_exceeded(store->tick_ts - a.ts, self->tower->long_idle_cooldown);
}

}  // namespace tower_parts

using namespace tower_parts;
using script_utils::in_battle;
using script_utils::remove_self;

// ---- construction site ----------------------------------------------------------------------

namespace tower_build {

// The new tower isn't created here: the coroutine's only result is the name left in `upgrade_to`.
// With no name to build it logs an error and ends, leaving `upgrade_to` untouched.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const double start = store->tick_ts;
  // The build bar's tween runs on that sprite's clock.
  if (Sprite* bar = sprite_at(self, 4)) bar->ts = start;
  const BuildSite* site = self->get<BuildSite>();
  // A site that gives no duration builds for 0.8 seconds.
  const double duration = site && site->build_duration ? *site->build_duration : 0.8;
  // The condition is tested again after each resumption, so waking early can't finish the build
  // ahead of time.
  while (!zframe::time_exceeded(store->tick_ts - start, duration)) {
    co_await utils::yield_until_exceeded(store, start, duration);
  }
  // Fetched again because the earlier pointer was taken before the coroutine was suspended.
  site = self->get<BuildSite>();
  if (!self->tower || !site || !site->build_name || site->build_name->empty()) {
    log().error("(%s) %s builds no tower", self->id, self->template_name);
    co_return;
  }
  self->tower->upgrade_to = *site->build_name;
}

}  // namespace tower_build

// ---- stats ----------------------------------------------------------------------------------

namespace tower_common {

// Works on a template as well as a living tower, so each component is checked first. Whatever
// can't be found stays unset in the result: no attacks gives only the type, and an empty attack
// list adds only the range.
Stats get_info(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_TOWER;
  if (!e || !e->attacks) return s;
  s.range = e->attacks->range;
  if (e->attacks->list.empty()) return s;
  const Attack& a = e->attacks->list.front();
  if (a.cooldown.is_set()) s.cooldown = a.cooldown.value();
  std::optional<double> lo, hi;
  // The attack's own `damage_min` decides the source: when it is set, both ends come from the
  // attack and the bullet isn't looked at. `damage_type` is filled in only on the bullet path.
  if (a.damage_min.is_set()) {
    lo = a.damage_min.value();
    hi = a.damage_max.value();
  } else if (a.bullet) {
    // Asked of the registry directly: a stats call must not log a missing bullet every frame.
    auto it = entity_db.entities.find(*a.bullet);
    if (it != entity_db.entities.end() && it->second && it->second->bullet) {
      const Bullet& b = *it->second->bullet;
      lo = b.damage_min.value();
      hi = b.damage_max.value();
      s.damage_type = b.damage_type;
    }
  }
  const double factor = e->tower ? e->tower->damage_factor : 1;
  // Example: a bullet of 7 to 11 with a factor of 1.5 gives 10.5 and 16.5, shown as 11 and 17.
  if (lo) s.damage_min = std::ceil(*lo * factor);
  if (hi) s.damage_max = std::ceil(*hi * factor);
  return s;
}

}  // namespace tower_common

// ---- archer ---------------------------------------------------------------------------------

namespace tower_archer {

namespace {

// The upgrades that change an arrow as it leaves: heads that pierce unarmoured enemies and
// critical shots. This game's upgrade table has neither; other games of the family do.
void apply_arrow_upgrades(Bullet& b, const Entity* target) {
  const GameModule& game = game_module();
  // Applies only when the armor is exactly 0; the arrow then always deals its maximum, as both
  // ends of the range are equal.
  if (game.get_upgrade("archer_el_obsidian_heads") && target && target->health &&
      target->health->armor.value() == 0) {
    b.damage_min = b.damage_max.value();
  }
  // A record without a chance counts as chance 0, and one without a factor leaves the damage as it
  // was.
  if (const UpgradeRecord* u = game.get_upgrade("archer_precision");
      u && zcore::random() < u->chance.value_or(0)) {
    const double f = u->damage_factor.value_or(1);
    b.damage_min = b.damage_min.value() * f;
    b.damage_max = b.damage_max.value() * f;
    b.pop = std::vector<std::string>{"pop_crit"};
    b.pop_conds = DR_DAMAGE;
  }
}

// Creates and queues the arrow at the enemy (and its twin, when the twin shot comes).
void shoot_arrow(Store* store, Entity* self, const Attack& a, Point from, const EntityPtr& enemy) {
  EntityPtr arrow = create_shot(self, a, from);
  if (!arrow) return;
  Bullet& b = *arrow->bullet;
  b.to = pos_of(enemy) + hit_offset_of(enemy.get());
  b.target_id = enemy->id;
  const ArrowOptions* opt = arrow->get<ArrowOptions>();
  // The flight time grows with distance. With a minimum of 0.4, a factor of 0.5 and a range of
  // 200, an enemy 100 away gives 0.4 + 100 / 200 * 0.5 = 0.65 seconds. The range must be positive
  // because it is the divisor; otherwise the arrow keeps its template's time.
  if (opt && opt->flight_time_min && b.flight_time_factor && self->attacks->range > 0) {
    b.flight_time = *opt->flight_time_min + zcore::V::dist(from.x, from.y, b.to->x, b.to->y) /
                                                self->attacks->range * *b.flight_time_factor;
  }
  apply_arrow_upgrades(b, enemy.get());
  EntityPtr twin;
  if (const UpgradeRecord* u = game_module().get_upgrade("archer_twin_shot");
      u && zcore::random() < u->chance.value_or(0)) {
    const double ft = b.flight_time.value_or(0);
    twin = entity_db.clone_entity(*arrow);
    // The twin lands one frame early and the first arrow one frame late, so the two fly slightly
    // apart instead of covering each other.
    twin->bullet->flight_time = ft - script_utils::fts(1);
    b.flight_time = ft + script_utils::fts(1);
  }
  script_utils::queue_insert(store, arrow);
  if (twin) script_utils::queue_insert(store, twin);
}

}  // namespace

bool insert(Entity*, Store*, MainScript*) {
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!tower_attack(self)) {
    log().error("(%s) %s has no attack", self->id, self->template_name);
    co_return;
  }
  // Counted once at the start: one archer per launch offset, at least 1 and at most 3. A tower
  // without offsets still has one archer, who shoots from the tower's position.
  const int shooters = [&] {
    const Attack& a = *tower_attack(self);
    const int n = a.bullet_start_offset ? static_cast<int>(a.bullet_start_offset->size()) : 0;
    return std::clamp(n, 1, 3);
  }();
  Point last_target{0, 0};
  tower_attack(self)->ts = store->tick_ts;
  while (true) {
    Attack* a = tower_attack(self);
    if (!is_blocked(self) && zframe::time_reached(store->tick_ts - a->ts, a->cooldown.value())) {
      // The stamp moves only when an enemy is found, so a tower whose cooldown has run out keeps
      // its shot ready and fires on the first tick with a target.
      if (auto found = foremost(store, self, *a)) {
        // Stamped before the animation, so the cooldown includes it: with a cooldown of 0.8 and an
        // animation of 0.5 seconds, the next shot may come 0.8 after this one began, not 1.3.
        a->ts = store->tick_ts;
        // The count is raised before it is used, so three archers shoot in the order 2, 3, 1 and a
        // single archer is always number 1. Archer j is drawn by sprite 2 + j.
        a->count = a->count.value_or(0) + 1;
        // With two archers the second shoots first; then they take turns.
        const int j = *a->count % shooters + 1;
        const int sid = 2 + j;
        const Point offset = start_offset(*a, j);
        const std::string anim = a->animation.value_or("shoot");
        last_target = pos_of(found->foremost);
        if (auto f = utils::facing_point(self, anim, last_target, sid, offset)) {
          utils::animation_start(self, f->name, f->flip, store->tick_ts, utils::Loop(false), sid);
        }
        const double shoot_time = a->shoot_time.value_or(0);
        // The arrow leaves only when the animation reaches its release moment, `shoot_time`
        // seconds in.
        co_await utils::y_wait(store, shoot_time);
        a = tower_attack(self);
        // The first enemy may have died or left meanwhile: the shot goes to whoever leads now.
        if (auto now_found = foremost(store, self, *a)) {
          const EntityPtr enemy = now_found->foremost;
          last_target = pos_of(enemy);
          auto f = utils::facing_point(self, anim, last_target, sid, offset);
          // Only the flip is corrected for the new target; changing the animation here would start
          // the shot's movement over.
          if (Sprite* s = sprite_at(self, sid); s && f) s->flip_x = f->flip;
          shoot_arrow(store, self, *a, pos_of(self) + offset, enemy);
        }
        // Holds the loop until this archer is done, so two archers never shoot at once, even when
        // the cooldown is shorter than the animation.
        co_await utils::y_animation_wait(self, sid);
        idle_facing(self, sid, last_target, offset, store->tick_ts);
        a = tower_attack(self);
      }
    }
    if (long_idle(store, self, *a)) {
      for (int j = 1; j <= shooters; ++j) {
        idle_facing(self, 2 + j, long_idle_point(self), std::nullopt, store->tick_ts);
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace tower_archer

// ---- mage -----------------------------------------------------------------------------------

namespace tower_mage {

// The multiplication comes after the common stats were rounded: 7 * 1.5 = 10.5 becomes 11, and
// three bolts show 33, not the 32 that rounding last would give. Without `loops` the damage is
// that of one bolt.
Stats get_info(const Entity* e) {
  Stats s = tower_common::get_info(e);
  s.type = STATS_TYPE_TOWER_MAGE;
  if (!e || !e->attacks || e->attacks->list.empty()) return s;
  if (const std::optional<int>& loops = e->attacks->list.front().loops) {
    if (s.damage_min) *s.damage_min *= *loops;
    if (s.damage_max) *s.damage_max *= *loops;
  }
  return s;
}

bool insert(Entity*, Store*, MainScript*) {
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!tower_attack(self)) {
    log().error("(%s) %s has no attack", self->id, self->template_name);
    co_return;
  }
  // Copied by value, with the component's defaults when the template has none, so the sprite
  // numbers stay fixed for the whole run.
  const MageSprites sids = self->get<MageSprites>() ? *self->get<MageSprites>() : MageSprites{};
  Point last_target{0, 0};
  tower_attack(self)->ts = store->tick_ts;
  // Read once, and at least 1, so a missing or zero `loops` still fires one bolt.
  const int loops = std::max(1, tower_attack(self)->loops.value_or(1));
  while (true) {
    Attack* a = tower_attack(self);
    // The mage waits for its cooldown to be strictly exceeded.
    if (!is_blocked(self) && zframe::time_exceeded(store->tick_ts - a->ts, a->cooldown.value())) {
      // The list found here is used after the wait without a second search, unlike the archer's.
      // The range test at launch makes up for enemies that have moved on.
      if (auto found = foremost_all(store, self, *a)) {
        a->ts = store->tick_ts;
        const Point pos = pos_of(self);
        const Point first = start_offset(*a, 1);
        const Point enemy_pos = pos_of(found->foremost);
        double angle = std::atan2(enemy_pos.y - (pos.y + first.y), enemy_pos.x - pos.x);
        // `atan2` gives angles from -pi to pi; negative ones are moved up a full turn, so -pi/2
        // becomes 3 * pi/2 and the lookup gets a value from 0 to 2 * pi.
        if (angle < 0) angle += 2 * km::pi;
        const std::string anim = a->animation.value_or("shoot");
        int direction = 1;
        if (auto f = utils::animation_name_for_angle(self, anim, angle, sids.sid_shooter)) {
          // The view chosen for the shooter also picks the launch offset, so the bolts leave from
          // where the drawn mage points. With no view found it stays 1.
          direction = f->index;
          utils::animation_start(self, f->name, std::nullopt, store->tick_ts, utils::Loop(false),
                                 sids.sid_shooter);
        }
        utils::animation_start(self, "shoot", std::nullopt, store->tick_ts, utils::Loop(false),
                               sids.sid_tower);
        last_target = enemy_pos;
        co_await utils::y_wait(store, a->shoot_time.value_or(0));
        a = tower_attack(self);
        const utils::EntityList& targets = found->sorted;
        const Point from = pos_of(self) + start_offset(*a, direction);
        for (int b = 1; b <= loops; ++b) {
          // Several bolts go round the foremost enemies; one that died meanwhile still counts.
          const EntityPtr& target = targets[static_cast<size_t>((b - 1) % targets.size())];
          EntityPtr bolt = create_shot(self, *a, from);
          // The remaining bolts would come from the same bullet template, so the loop stops at the
          // first failure.
          if (!bolt) break;
          Bullet& bb = *bolt->bullet;
          bb.shot_index = b;
          // A tenth of slack keeps an enemy that has just stepped out as a target: a range of 200
          // reaches 220 here. Beyond that the bolt flies to where the foremost enemy stood when
          // the mage took aim, with no target id.
          if (utils::is_inside_ellipse(pos_of(target), range_centre(self),
                                       self->attacks->range * 1.1)) {
            bb.to = pos_of(target) + hit_offset_of(target.get());
            bb.target_id = target->id;
          } else {
            bb.to = last_target;
            bb.target_id.reset();
          }
          script_utils::queue_insert(store, bolt);
        }
        co_await utils::y_animation_wait(self, sids.sid_tower);
        utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true),
                               sids.sid_tower);
        idle_facing(self, sids.sid_shooter, last_target, start_offset(*tower_attack(self), 1),
                    store->tick_ts, true);
        a = tower_attack(self);
      }
    }
    if (long_idle(store, self, *a)) {
      idle_facing(self, sids.sid_shooter, long_idle_point(self), std::nullopt, store->tick_ts,
                  true);
    }
    co_await zcore::yield();
  }
}

}  // namespace tower_mage

// ---- artillery ------------------------------------------------------------------------------

namespace tower_engineer {

namespace {

constexpr int FIRST_GUN_SPRITE = 2;
constexpr int LAST_GUN_SPRITE = 8;

// Starts the same animation on sprites 2 to 8, or up to the last one when there are fewer. Sharing
// one start time keeps them in step.
void start_guns(Entity* self, std::string_view name, double now, bool loop) {
  const int n = self->render ? static_cast<int>(self->render->sprites.size()) : 0;
  for (int i = FIRST_GUN_SPRITE; i <= std::min(LAST_GUN_SPRITE, n); ++i) {
    utils::animation_start(self, name, std::nullopt, now, utils::Loop(loop), i);
  }
}

}  // namespace

bool insert(Entity*, Store*, MainScript*) {
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!tower_attack(self)) {
    log().error("(%s) %s has no attack", self->id, self->template_name);
    co_return;
  }
  tower_attack(self)->ts = store->tick_ts;
  while (true) {
    Attack* a = tower_attack(self);
    // A blocked or cooling tower skips the rest of the pass, so the guns keep the animation they
    // already have.
    if (is_blocked(self) || !zframe::time_reached(store->tick_ts - a->ts, a->cooldown.value())) {
      co_await zcore::yield();
      continue;
    }
    std::optional<double> prediction;
    // A prediction of zero or less counts as none, and the search then runs without one.
    if (a->node_prediction && *a->node_prediction > 0) prediction = *a->node_prediction;
    if (auto found = foremost(store, self, *a, prediction)) {
      a->ts = store->tick_ts;
      start_guns(self, a->animation.value_or("shoot"), store->tick_ts, false);
      co_await utils::y_wait(store, a->shoot_time.value_or(0));
      a = tower_attack(self);
      // Kept from the first search as the fallback aim. The second search, after the wait, is
      // preferred; if the enemies have gone by then, the bomb is still thrown at this point.
      const Point trigger = found->predicted;
      auto again = foremost(store, self, *a, prediction);
      if (EntityPtr bomb = create_shot(self, *a, pos_of(self) + start_offset(*a, 1))) {
        bomb->bullet->to = again ? again->predicted : trigger;
        bomb->bullet->source_id = self->id;
        // The bomb is aimed at a spot on the ground, so it must carry no target from its template.
        bomb->bullet->target_id.reset();
        script_utils::queue_insert(store, bomb);
      }
      // All guns were started together, so waiting for the first one is enough.
      co_await utils::y_animation_wait(self, FIRST_GUN_SPRITE);
    }
    // Reached after a shot and also when the cooldown is over but no enemy is in range.
    start_guns(self, "idle", store->tick_ts, true);
    co_await zcore::yield();
  }
}

}  // namespace tower_engineer

// ---- arrow ----------------------------------------------------------------------------------

namespace arrow {

namespace {

// The checks run in a fixed order: target alive, near enough, not dodging, then the hit roll. A
// null target is turned away first, so `hit_point` isn't used for one.
bool hits(Store* store, Entity* self, const EntityPtr& target, Point hit_point) {
  const Bullet& b = *self->bullet;
  if (!target || !utils::is_alive(target)) return false;
  const Point p = pos_of(self);
  // The distance must be strictly smaller: with `hit_distance` 22, an arrow exactly 22 away
  // misses. Without a `hit_distance`, range doesn't matter.
  if (b.hit_distance && !(zcore::V::dist(p.x, p.y, hit_point.x, hit_point.y) < *b.hit_distance)) {
    return false;
  }
  // Only an arrow that reaches the target gives it the chance to dodge.
  if (script_utils::unit_dodges(store, target.get(), true, nullptr, self)) return false;
  const ArrowOptions* opt = self->get<ArrowOptions>();
  if (opt && opt->hit_chance && !(zcore::random() < *opt->hit_chance)) return false;
  return true;
}

// Called only after `hits` has accepted the target, which is why it is used unchecked. Damage and
// modifiers name the arrow as their source, not the tower that shot it.
void on_hit(Store* store, Entity* self, const EntityPtr& target, Point hit_point) {
  const Bullet& b = *self->bullet;
  EntityPtr damage = script_utils::create_bullet_damage(b, target->id, self->id);
  script_utils::queue_damage(store, damage);
  if (b.mod) {
    for (const std::string& name : *b.mod) {
      EntityPtr m = entity_db.create_entity(name);
      if (!m) continue;
      if (!m->modifier) m->modifier.emplace();
      m->modifier->source_id = self->id;
      m->modifier->target_id = target->id;
      m->modifier->level = b.level;
      script_utils::queue_insert(store, m);
    }
  }
  if (b.hit_fx) script_utils::insert_sprite(store, *b.hit_fx, hit_point);
  if (b.hit_blood_fx && target->unit && target->unit->blood_color != BLOOD_NONE) {
    EntityPtr fx = script_utils::insert_sprite(store, *b.hit_blood_fx, hit_point);
    if (fx && fx->use_blood_color.value_or(false)) {
      if (Sprite* s = first_sprite(fx.get())) {
        // The effect's sprite takes the target's blood colour as its animation name and the
        // arrow's rotation, so the blood sprays along the flight.
        s->name = target->unit->blood_color;
        if (const Sprite* own = first_sprite(self)) s->r = own->r;
      }
    }
  }
}

// The arrow left on the ground: fading out over 2.1 s, pointing down at a random tilt (or, for
// a spinning arrow, lying flipped its way).
void leave_decal(Store* store, const Entity* self, Point at) {
  const Bullet& b = *self->bullet;
  EntityPtr d = entity_db.create_entity("decal_tween");
  if (!d) return;
  place(*d, at);
  if (!d->render) entity_db.add_comps(d, {"render"});
  if (d->render->sprites.empty()) d->render->sprites.emplace_back();
  Sprite& s = d->render->sprites.front();
  s.animated = false;
  s.name = *b.miss_decal;
  s.z = Z_DECALS;
  s.ts = store->tick_ts;
  if (b.rotation_speed) {
    // `insert` may have reversed the sign of the rotation speed to suit the flight direction, so
    // the decal lies the way this arrow actually spun.
    s.flip_x = *b.rotation_speed > 0;
  } else {
    // For rolls from 0 to 1 the factor runs from 1.175 down to 0.825, a tilt of at most 15.75
    // degrees to either side of straight down.
    s.r = -km::pi / 2 * (1 + (0.5 - zcore::random()) * 0.35);
  }
  if (const ArrowOptions* opt = self->get<ArrowOptions>(); opt && opt->miss_decal_anchor) {
    s.anchor = *opt->miss_decal_anchor;
  }
  if (!d->tween) d->tween.emplace();
  d->tween->ts = store->tick_ts;
  TweenProp fade;
  fade.name = "alpha";
  fade.keys = {TweenKey{0, 255.0, {}, {}, {}}, TweenKey{2.1, 0.0, {}, {}, {}}};
  fade.sprite_id = SpriteIds{1};
  d->tween->props = {std::move(fade)};
  script_utils::queue_insert(store, d);
}

// Over water only the splash, if there is one, is shown; the ordinary effect and the decal are
// left out. The terrain is read under the arrow's last position, while the effects appear at the
// aimed point.
void on_miss(Store* store, const Entity* self, Point to) {
  const Bullet& b = *self->bullet;
  const Point p = pos_of(self);
  if (grid_db.cell_is(p.x, p.y, TERRAIN_WATER)) {
    if (b.miss_fx_water) script_utils::insert_sprite(store, *b.miss_fx_water, to);
    return;
  }
  if (b.miss_fx) script_utils::insert_sprite(store, *b.miss_fx, to);
  if (b.miss_decal) leave_decal(store, self, to);
}

// Needs `payload` to be set. Runs after a hit as well as a miss and puts the payload at the aimed
// point, not where the target now stands.
void drop_payload(Store* store, Entity* self, Point to) {
  const Bullet& b = *self->bullet;
  EntityPtr p = entity_db.create_entity(*b.payload);
  if (!p) return;
  place(*p, to);
  // The aimed id, even when that target has left the battle.
  const std::optional<int> target_id = b.target_id;
  if (p->aura) {
    p->aura->source_id = self->id;
    p->aura->target_id = target_id;
    p->aura->level = b.level;
  }
  if (p->modifier) {
    p->modifier->source_id = self->id;
    p->modifier->target_id = target_id;
  }
  script_utils::queue_insert(store, p);
}

}  // namespace

// Settles `from` and `to` before `start_parabola` is called, and `update` later reads the same
// values. False is returned when there is no bullet or the target is no longer in battle.
bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) return false;
  Bullet& b = *self->bullet;
  EntityPtr target = in_battle(store, b.target_id);
  if (!target) return false;
  const Point from = b.from ? *b.from : pos_of(self);
  b.from = from;
  Point to = b.to ? *b.to : pos_of(target);
  // Replaces the aim the shooter gave with the target's position at insertion.
  if (b.reset_to_target_pos) {
    to = pos_of(target) + (b.ignore_hit_offset ? Point{} : hit_offset_of(target.get()));
  }
  const double flight_time = b.flight_time.value_or(0);
  if (b.predict_target_pos && target->motion) {
    const Point v = target->motion->speed;
    // Leads a moving target by its current speed: 40 units a second over 0.65 seconds moves the
    // aim 26 units ahead. The error is added only on an axis the target moves along, so one
    // standing still is aimed at exactly.
    to = to + v * flight_time;
    if (b.prediction_error) {
      if (v.x != 0) to.x += utils::frandom(0, 10);
      if (v.y != 0) to.y += utils::frandom(0, -10);
    }
  }
  b.to = to;
  bullet_parts::start_parabola(store, self);
  Sprite* s = first_sprite(self);
  if (b.rotation_speed) {
    // An arrow flying right spins the opposite way from one flying left. The flip test below must
    // come after this, as it depends on the final sign.
    if (to.x > pos_of(self).x) *b.rotation_speed *= -1;
    if (s && *b.rotation_speed > 0) s->flip_x = !s->flip_x;
  }
  // Starts hidden, since it begins inside the radius around its launch point; `update` shows it
  // once it has left that radius.
  if (s && b.hide_radius) s->hidden = true;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  EntityPtr trail;
  if (self->bullet->particles_name) {
    trail = entity_db.create_entity(*self->bullet->particles_name);
    if (trail) {
      if (!trail->particle_system) trail->particle_system.emplace();
      trail->particle_system->track_id = self->id;
      script_utils::queue_insert(store, trail);
    }
  }
  ParticleSystem* ps = trail ? &*trail->particle_system : nullptr;
  // Copied before the first suspension, so the whole flight follows one curve.
  const Point from = self->bullet->from.value_or(pos_of(self));
  const Point to = self->bullet->to.value_or(pos_of(self));
  const double start = self->bullet->ts.value_or(store->tick_ts);
  const double flight_time = self->bullet->flight_time.value_or(0);
  // A flight that cannot be flown lands at once (its insertion said so).
  if (!(flight_time > 0)) place(*self, to);
  // The flight goes on while one more tick stays within the flight time.
  while (!zframe::time_exceeded(store->tick_ts - start + store->tick_length, flight_time)) {
    co_await zcore::yield();
    Bullet& b = *self->bullet;
    const Point old = pos_of(self);
    // Computed from the launch and the total elapsed time rather than added step by step, so no
    // error builds up.
    const Point now =
        script_utils::position_in_parabola(store->tick_ts - start, from, b.speed, b.g);
    place(*self, now);
    Sprite* s = first_sprite(self);
    if (!s) continue;
    if (b.rotation_speed) {
      s->r += *b.rotation_speed * store->tick_length;
    } else {
      // The heading comes from the last step, so the arrow tips over as it falls. An asymmetrical
      // picture is turned over when it points left, so that it isn't drawn upside down.
      s->r = std::atan2(now.y - old.y, now.x - old.x);
      if (b.asymmetrical && std::abs(s->r) > km::pi / 2) s->flip_y = true;
    }
    if (ps) ps->emit_direction = s->r;
    if (b.hide_radius) {
      // Hidden near both ends of the flight, and the trail stops with it.
      const bool near_end = zcore::V::dist(now.x, now.y, from.x, from.y) < *b.hide_radius ||
                            zcore::V::dist(now.x, now.y, to.x, to.y) < *b.hide_radius;
      s->hidden = near_end;
      if (ps) ps->emit = !near_end;
    }
  }

  // Looked up only on landing: a target that left during the flight comes back null and the arrow
  // counts as a miss.
  EntityPtr target = in_battle(store, self->bullet->target_id);
  const Point hit_point =
      pos_of(target) + (self->bullet->ignore_hit_offset ? Point{} : hit_offset_of(target.get()));
  if (hits(store, self, target, hit_point)) {
    on_hit(store, self, target, hit_point);
  } else {
    on_miss(store, self, to);
  }
  if (self->bullet->payload) drop_payload(store, self, to);

  // The trail's last particles fade out behind the hidden arrow before it goes.
  if (ps && ps->emit) {
    if (self->render) {
      for (Sprite& sp : self->render->sprites) sp.hidden = true;
    }
    ps->emit = false;
    // Waits for the longest of the trail's lifetimes: 0.2 and 0.5 give 0.5 seconds. The trail
    // tracks this arrow by id, which is why the arrow stays, hidden, until then.
    double longest = 0;
    for (double t : ps->particle_lifetime) longest = std::max(longest, t);
    co_await utils::y_wait(store, longest);
  }
  remove_self(store, self);
}

}  // namespace arrow

}  // namespace scripts

namespace family_scripts {

// Must run before a template's script names are looked up. Entries leave out the hooks a script
// doesn't have: the archer and the artillery register no stats of their own, while `tower_common`
// offers nothing but stats.
void register_tower() {
  using namespace scripts;
  add("tower_build", {.update = &tower_build::update});
  add("tower_common", {.get_info = &tower_common::get_info});
  add("tower_archer", {.insert = &tower_archer::insert, .update = &tower_archer::update});
  add("tower_mage", {.get_info = &tower_mage::get_info,
                     .insert = &tower_mage::insert,
                     .update = &tower_mage::update});
  add("tower_engineer", {.insert = &tower_engineer::insert, .update = &tower_engineer::update});
  add("arrow", {.insert = &arrow::insert, .update = &arrow::update});
}

}  // namespace family_scripts
