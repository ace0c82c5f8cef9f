/*
 * Runs two gun towers, a soldier who drinks to heal, and a bird that bombs for its tower. Both
 * towers loop once per tick: they take in purchases, test cooldowns, pick a target and then await
 * one shared shot routine, which holds the loop until the shooter's animation is over. That
 * routine counts its shoot time from the attack's `ts`, so the caller must set `ts` just before.
 * The watchtower creates its birds when they are bought; each bird then runs its own loop, using
 * its owner for the range and the blocked state. Attack timestamps carry the cooldowns between
 * turns.
 */
#include "vh2/towers/scripts_stage_towers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/components/barrack_soldier.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_soldier.h"
#include "all/script_utils_soldier_attack.h"
#include "all/scripts.h"
#include "all/scripts_soldier.h"
#include "all/scripts_tower.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(DwarfBeer, DWARF_BEER_FIELDS)
VH_REFLECT(WatchtowerParrots, WATCHTOWER_PARROTS_FIELDS)
VH_REFLECT(WatchtowerParrot, WATCHTOWER_PARROT_FIELDS)

namespace vh2_scripts {

void register_stage_tower_components(EntityDb& db) {
  game_scripts::own_component<DwarfBeer>(db, "dwarf_beer");
  game_scripts::own_component<WatchtowerParrots>(db, "watchtower_parrots");
  game_scripts::own_component<WatchtowerParrot>(db, "watchtower_parrot");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using namespace tower_parts;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;
using zframe::time_exceeded;

int level_of(Entity* self, const char* power) {
  const Power* p = power_of(self, power);
  return p ? p->level : 0;
}

// The damage of a bullet template (asked of the registry directly: the menus ask every frame).
const Bullet* bullet_template(const std::optional<std::string>& name) {
  // Gives null for no name, an unknown name or a template without a bullet. The result points into
  // the registry's own template, so it is for reading only.
  if (!name) return nullptr;
  auto it = entity_db.entities.find(*name);
  if (it == entity_db.entities.end() || !it->second) return nullptr;
  return it->second->bullet ? &*it->second->bullet : nullptr;
}

// A shotgun tower's stats: its shot's damage plus `extra` at both ends, times the tower's damage
// factor, rounded up; its range and its shotgun's current cooldown.
Stats shotgun_stats(const Entity* e, double extra) {
  Stats s;
  s.type = STATS_TYPE_TOWER;
  // Without an attack only the tower type is filled in; the other stats keep their defaults.
  if (!e || !e->attacks || e->attacks->list.empty()) return s;
  const Attack& a = e->attacks->list.front();
  s.range = e->attacks->range;
  // Read from the entity's own attack, so a cooldown changed by apply_reload shows here when that
  // tower is asked about.
  if (a.cooldown.is_set()) s.cooldown = a.cooldown.value();
  if (const Bullet* b = bullet_template(a.bullet)) {
    const double factor = e->tower ? e->tower->damage_factor : 1;
    // The extra is added before the factor. A minimum of 21 with 30 extra and factor 1.5 gives
    // 76.5, shown as 77.
    s.damage_min = std::ceil((b->damage_min.value() + extra) * factor);
    s.damage_max = std::ceil((b->damage_max.value() + extra) * factor);
    s.damage_type = b->damage_type;
  }
  return s;
}

// One shot of shooter sprite `sid` from start offset `k` of the attack: the shooting animation
// facing the aim, the bullet once its shoot time has passed since the attack's `ts`, then the
// shooter's idle facing the aim.
zcore::Co<void> y_shoot(Store* store, Entity* self, int attack_idx, int sid, int k,
                        EntityPtr target, Point aim, int level) {
  const Attack* a = attack_at(self, attack_idx);
  const Point offset = start_offset(*a, k);
  const std::string anim = a->animation.value_or("shoot");
  if (auto f = utils::facing_point(self, anim, aim, sid, offset)) {
    utils::animation_start(self, f->name, f->flip, store->tick_ts, utils::Loop(false), sid);
  }
  // Only what is left of the shoot time is waited for. Both callers set `ts` on the same tick, so
  // here that is the whole shoot time.
  const double rest = a->shoot_time.value_or(0) - (store->tick_ts - a->ts);
  bool waited = co_await utils::y_wait(store, rest);
  (void)waited;
  // Looked up again after the wait instead of relying on the pointer taken before it.
  a = attack_at(self, attack_idx);
  if (EntityPtr b = create_shot(self, *a, pos_of(self) + offset)) {
    // The aim was fixed before the wait and is not corrected: the shot goes where the target was,
    // or was predicted to be, even if the target has died meanwhile.
    b->bullet->to = aim;
    b->bullet->target_id = target ? std::optional<int>(target->id) : std::nullopt;
    b->bullet->source_id = self->id;
    b->bullet->level = level;
    script_utils::queue_insert(store, b);
  }
  // The caller's loop resumes only after this animation, so a tower never has two shooters firing
  // at once.
  co_await utils::y_animation_wait(self, sid);
  idle_facing(self, sid, aim, offset, store->tick_ts);
}

}  // namespace

// ---- dwarf rifle tower ----------------------------------------------------------------------

namespace tower_archer_dwarf {

namespace {
constexpr int SHOTGUN = 1;
constexpr int BARREL = 2;
// Both riflemen: sprites 3 and 4, the left one first.
constexpr int FIRST_SHOOTER = 3;
// The per-level raise of the shotgun's damage.
constexpr double EXTRA_DAMAGE_INC = 30;
}  // namespace

Stats get_info(const Entity* e) {
  int level = 0;
  if (e && e->powers) {
    auto it = e->powers->find("extra_damage");
    if (it != e->powers->end()) level = it->second.level;
  }
  // Level 2 adds 60 to both ends of the damage, before the tower's factor is applied.
  return shotgun_stats(e, EXTRA_DAMAGE_INC * level);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Both attacks are tested here once; the loop below uses them without asking again.
  if (!attack_at(self, SHOTGUN) || !attack_at(self, BARREL)) {
    game_scripts::logger().error("(%s) %s needs a shotgun and a barrel attack", self->id,
                                 self->template_name);
    co_return;
  }
  attack_at(self, SHOTGUN)->ts = store->tick_ts;
  int turn = 0;
  while (true) {
    // The yield stands at the top so that each `continue` below still waits a tick.
    co_await zcore::yield();
    // A purchase made while the tower is blocked keeps its `changed` flag and is handled once the
    // block ends.
    if (is_blocked(self)) continue;
    if (Power* p = power_of(self, "barrel"); p && p->changed) {
      p->changed = false;
      // Only the first level starts the wait: later ones keep the running cooldown.
      if (p->level == 1) attack_at(self, BARREL)->ts = store->tick_ts;
    }
    // Zero means that nothing was chosen, which works because both attack numbers are above zero.
    int chosen = 0;
    EntityPtr target;
    Point aim;
    int level = 0;
    const Attack* barrel = attack_at(self, BARREL);
    // The barrel is asked first and wins when both attacks are ready. If it finds no target its
    // `ts` is untouched, so it stays ready and the shotgun gets its chance in the same turn.
    if (level_of(self, "barrel") > 0 &&
        time_exceeded(store->tick_ts - barrel->ts, barrel->cooldown.value())) {
      // An attack without a prediction time of its own leads its target by 48 frames.
      const double ahead = barrel->node_prediction.value_or(script_utils::fts(22 + 26));
      if (auto found = foremost(store, self, *barrel, ahead)) {
        chosen = BARREL;
        target = found->foremost;
        // The barrel aims at the predicted point, while the shotgun below aims at where the target
        // stands now.
        aim = found->predicted;
        level = level_of(self, "barrel");
      }
    }
    const Attack* shotgun = attack_at(self, SHOTGUN);
    if (!chosen && time_exceeded(store->tick_ts - shotgun->ts, shotgun->cooldown.value())) {
      if (auto found = foremost(store, self, *shotgun)) {
        chosen = SHOTGUN;
        target = found->foremost;
        aim = pos_of(target);
        level = level_of(self, "extra_damage");
      }
    }
    if (!chosen) continue;
    // Only the chosen attack starts its cooldown again; the other one keeps running through this
    // shot.
    attack_at(self, chosen)->ts = store->tick_ts;
    // Riflemen take turns whichever attack is fired. Turn 0 gives k 1 and sprite 3, turn 1 gives k
    // 2 and sprite 4; k also picks the start offset, so the bullet leaves from the right man.
    const int k = turn + 1;
    turn = 1 - turn;
    co_await y_shoot(store, self, chosen, FIRST_SHOOTER + k - 1, k, target, aim, level);
  }
}

}  // namespace tower_archer_dwarf

// ---- dwarf soldier --------------------------------------------------------------------------

namespace soldier_dwarf {

namespace {

// Drinks when the beer is bought, he is below the trigger share and the last drink is a
// cooldown back: untouchable while drinking, healed by the modifier afterwards.
zcore::Co<bool> y_beer(Store* store, Entity* self) {
  DwarfBeer* beer = self->get<DwarfBeer>();
  const Power* p = power_of(self, "beer");
  if (!beer || !p || p->level <= 0 || !self->health) co_return false;
  // Unset health counts as full, so such a soldier does not drink.
  const double hp = self->health->hp.value_or(self->health->hp_max.value());
  const double hp_max = self->health->hp_max.value();
  // Both limits are strict. With a trigger factor of 0.5 and 100 health, 49 drinks, while 50 and 0
  // do not.
  if (!(hp > 0 && hp < beer->hp_trigger_factor * hp_max)) co_return false;
  if (!time_exceeded(store->tick_ts - beer->ts, beer->cooldown)) co_return false;
  // The cooldown counts from the start of the drink, so the animation's length is part of it.
  beer->ts = store->tick_ts;
  // Names and level are copied before the wait, so the drink ends with the values it began with,
  // even if a higher level is bought meanwhile.
  const std::string animation = beer->animation;
  const std::string mod = beer->mod;
  const int level = p->level;
  // The shield lies under the key "beer" and must be taken off with the same key after the
  // animation; otherwise the soldier would stay immune.
  script_utils::hold_push(self, "beer", script_utils::Shield{.immune_to = DAMAGE_ALL});
  co_await utils::y_animation_play(self, animation, std::nullopt, store->tick_ts, 1);
  script_utils::hold_pop(self, "beer");
  if (EntityPtr m = entity_db.create_entity(mod)) {
    if (!m->modifier) m->modifier.emplace();
    m->modifier->level = level;
    // The soldier is both target and source, since he heals himself.
    m->modifier->target_id = self->id;
    m->modifier->source_id = self->id;
    if (!m->pos) m->pos.emplace();
    *m->pos = pos_of(self);
    script_utils::queue_insert(store, m);
  }
  co_return true;
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await soldier_barrack::run(self, store, &y_beer);
}

}  // namespace soldier_dwarf

// ---- pirate watchtower ----------------------------------------------------------------------

namespace tower_pirate_watchtower {

namespace {
constexpr int SHOOTER = 3;
constexpr size_t MAX_PARROTS = 2;
const Point kBombs{12, 6};
const Point kPerchLeft{-20, 0};
const Point kPerchRight{20, 0};

// The shotgun's cooldown at reload levels 1 to 3.
void apply_reload(Entity* self, const Power& p) {
  static constexpr double kCooldowns[] = {2.4, 1.7, 1.2};
  if (p.level < 1) return;
  const int i = std::min(p.level, 3) - 1;
  if (Attack* a = attack_at(self, 1)) a->cooldown = kCooldowns[i];
}

void add_parrot(Store* store, Entity* self) {
  WatchtowerParrots& list = self->ensure<WatchtowerParrots>();
  EntityPtr parrot = entity_db.create_entity("pirate_watchtower_parrot");
  if (!parrot) return;
  WatchtowerParrot& b = parrot->ensure<WatchtowerParrot>();
  const Point at = pos_of(self);
  b.bombs_pos = at + kBombs;
  // The number of birds already listed decides the perch. For a tower at (100, 50) the first gets
  // (80, 50) and the second (120, 50); both fetch bombs at (112, 56).
  b.idle_pos = at + (list.parrots.empty() ? kPerchLeft : kPerchRight);
  // The bird keeps its tower as an entity, because its own loop later needs the tower's range and
  // blocked state.
  b.owner = script_utils::in_battle(store, self->id);
  if (!parrot->pos) parrot->pos.emplace();
  *parrot->pos = *b.idle_pos;
  script_utils::queue_insert(store, parrot);
  // Added after the perch is chosen, as the choice depends on the list still being without this
  // bird. Only the id is kept.
  list.parrots.push_back(parrot->id);
}

}  // namespace

Stats get_info(const Entity* e) {
  // No extra damage: this tower's upgrades change its cooldown and its birds, not its shot.
  return shotgun_stats(e, 0);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!attack_at(self, 1)) {
    game_scripts::logger().error("(%s) %s has no shotgun", self->id, self->template_name);
    co_return;
  }
  attack_at(self, 1)->ts = store->tick_ts;
  while (true) {
    co_await zcore::yield();
    if (is_blocked(self)) continue;
    if (Power* p = power_of(self, "reduce_cooldown"); p && p->changed) {
      p->changed = false;
      apply_reload(self, *p);
    }
    if (Power* p = power_of(self, "parrot"); p && p->changed) {
      const WatchtowerParrots* list = self->get<WatchtowerParrots>();
      // One raised flag adds one bird, up to two. The flag is lowered only when there is room for
      // another.
      if (!list || list->parrots.size() < MAX_PARROTS) {
        p->changed = false;
        add_parrot(store, self);
      }
    }
    // Fetched after the purchases, so a shorter cooldown bought this turn already counts in the
    // test below.
    const Attack* a = attack_at(self, 1);
    if (!time_exceeded(store->tick_ts - a->ts, a->cooldown.value())) continue;
    auto found = foremost(store, self, *a);
    if (!found) continue;
    // Set only once a target is found, so a ready tower fires at the first enemy to come into
    // range.
    attack_at(self, 1)->ts = store->tick_ts;
    co_await y_shoot(store, self, 1, SHOOTER, 1, found->foremost, pos_of(found->foremost), 0);
  }
}

}  // namespace tower_pirate_watchtower

// ---- the watchtower's parrot ----------------------------------------------------------------

namespace pirate_watchtower_parrot {

namespace {

constexpr double kArrived = 10;
constexpr double kDropReach = 40;
// Ring points lie at most 30 from home, so they stay within this limit; a destination beyond it
// belongs to some earlier home and is replaced.
constexpr double kRingLimit = 43;
constexpr double kRing = 30;

double dist(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

void fly_step(Store* store, Entity* self, Point to, double speed, std::optional<double> ramp) {
  if (!self->force_motion) self->force_motion.emplace();
  ForceMotion& fm = *self->force_motion;
  // Speed and slowing radius are written at each step because errands and idling share one motion
  // record with different settings.
  fm.max_v = speed;
  fm.ramp_radius = ramp;
  utils::force_motion_step(self, store->tick_length, to);
  // Compared after the step: the sprite is flipped while its destination lies to the right.
  if (Sprite* s = utils::first_sprite(self)) s->flip_x = pos_of(self).x < to.x;
}

void loop(Store* store, Entity* self, const char* name) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(true), 1);
}

// Covers a null pointer, a target that has left the store and one that is dead but still in it.
bool gone(const Store* store, const EntityPtr& t) {
  return !t || !script_utils::in_battle(store, t->id) || is_dead(t);
}

// A bird without an owner counts as not blocked here; update tests for the owner separately.
bool owner_blocked(const WatchtowerParrot& p) {
  return p.owner && p.owner->tower && p.owner->tower->blocked;
}

// The bomb at the target's path, as far along as it will walk while the bomb falls.
void drop(Store* store, Entity* self, const EntityPtr& target, const Attack& a, double height) {
  EntityPtr b = entity_db.create_entity(a.bullet.value_or("pirate_watchtower_bomb"));
  if (!b || !b->bullet) return;
  const Point from = pos_of(self) + Point{0, height - 8};
  b->bullet->from = from;
  b->bullet->source_id = self->id;
  Point to = pos_of(target);
  if (target->nav_path) {
    const NavPath& n = *target->nav_path;
    // The lead is the number of path nodes the target will pass in the bomb's flight time. A
    // target at node 40 that advances 3 gets the bomb at node 43. One without a path is bombed
    // where it stands.
    const int ahead =
        path_db.predict_enemy_node_advance(*target, b->bullet->flight_time.value_or(0));
    to = path_db.node_pos(n.pi, n.spi, n.ni + ahead);
  }
  b->bullet->to = to;
  if (!b->pos) b->pos.emplace();
  *b->pos = from;
  script_utils::queue_insert(store, b);
}

// One bombing run at `target`: to the bomb store, then after the target, the bomb dropped. False
// when the target went while the bird was still fetching.
zcore::Co<bool> y_run(Store* store, Entity* self, EntityPtr target) {
  // A copy, so the settings stay the same throughout the run although it spans many ticks.
  const WatchtowerParrot cfg = *self->get<WatchtowerParrot>();
  const Point bombs = cfg.bombs_pos.value_or(pos_of(self));
  loop(store, self, "fly");
  while (dist(pos_of(self), bombs) > kArrived) {
    fly_step(store, self, bombs, cfg.flight_speed_busy, cfg.ramp_dist_busy);
    // Tested only while fetching: before the bomb is picked up a lost target ends the run,
    // afterwards the run goes through to the drop.
    if (gone(store, target)) co_return false;
    co_await zcore::yield();
  }
  loop(store, self, "carry");
  // A target that dies on the way still gets its bomb where it fell.
  while (dist(pos_of(self), pos_of(target)) > kDropReach) {
    // No slowing radius here, unlike the flight to the bombs, because the bird is to pass over its
    // target rather than settle there.
    fly_step(store, self, pos_of(target), cfg.flight_speed_busy, std::nullopt);
    co_await zcore::yield();
  }
  const Attack a =
      self->attacks && !self->attacks->list.empty() ? self->attacks->list.front() : Attack{};
  drop(store, self, target, a, cfg.flight_height);
  co_return true;
}

Point ring_point(Point centre) {
  const double angle = zcore::random() * 2 * km::pi;
  // The point lies on the rim of an ellipse round the centre, its height scaled by ASPECT, and not
  // somewhere inside it.
  return Point{centre.x + kRing * std::cos(angle), centre.y + kRing * ASPECT * std::sin(angle)};
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->get<WatchtowerParrot>() || !self->attacks || self->attacks->list.empty()) {
    game_scripts::logger().error("(%s) %s has no parrot record or attack", self->id,
                                 self->template_name);
    co_return;
  }
  // A new bird is placed on its perch, so it counts as arrived on the first idle step and picks a
  // ring point at once.
  Point dest = self->get<WatchtowerParrot>()->idle_pos.value_or(pos_of(self));
  while (true) {
    // Copied afresh each turn, so changes to the record take effect on the next one.
    const WatchtowerParrot cfg = *self->get<WatchtowerParrot>();
    const Point home = cfg.idle_pos.value_or(pos_of(self));
    Attack& a = self->attacks->list.front();
    if (time_exceeded(store->tick_ts - a.ts, a.cooldown.value()) && !owner_blocked(cfg) &&
        cfg.owner && cfg.owner->attacks) {
      // The range is measured from the tower and not from the bird, so wandering does not shift
      // the area it guards.
      auto found = utils::find_nearest_enemy(store->entities, range_centre(cfg.owner.get()), 0,
                                             cfg.owner->attacks->range, a.vis_flags, a.vis_bans);
      if (!found) {
        // With no enemy about, the next search is put off by a few frames instead of being
        // repeated each tick.
        script_utils::delay_attack(store, &a, script_utils::fts(4));
      } else {
        bool dropped = co_await y_run(store, self, found->nearest);
        (void)dropped;
        // The cooldown counts from the end of the run, and restarts even when the target was lost
        // and no bomb fell. The attack is fetched again because the run spanned many ticks.
        self->attacks->list.front().ts = store->tick_ts;
        // Sends the bird back to its perch first; only within 10 of it does the idle flight choose
        // a new ring point.
        dest = home;
      }
    }
    loop(store, self, "idle");
    if (dist(dest, home) > kRingLimit || dist(pos_of(self), dest) < kArrived) {
      dest = ring_point(home);
    }
    fly_step(store, self, dest, cfg.flight_speed_idle, cfg.ramp_dist_idle);
    co_await zcore::yield();
  }
}

}  // namespace pirate_watchtower_parrot

}  // namespace scripts

namespace game_scripts {

void register_stage_towers() {
  family_scripts::add("tower_archer_dwarf", {.get_info = &scripts::tower_archer_dwarf::get_info,
                                             .update = &scripts::tower_archer_dwarf::update});
  family_scripts::add("soldier_dwarf", {.update = &scripts::soldier_dwarf::update});
  family_scripts::add("tower_pirate_watchtower",
                      {.get_info = &scripts::tower_pirate_watchtower::get_info,
                       .update = &scripts::tower_pirate_watchtower::update});
  family_scripts::add("pirate_watchtower_parrot",
                      {.update = &scripts::pirate_watchtower_parrot::update});
}

}  // namespace game_scripts
