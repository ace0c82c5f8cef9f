// The alien and his machines:
//   "scripts.hero_alien.*"                  get_info, level_up, insert, update;
//   "scripts.alien_glaive.*"                update;
//   "scripts.alien_abduction_ship.*"        update;
//   "scripts.alien_purification_drone.*"    update.
// He fights in melee (vibrating blades make it true damage) and throws a glaive that bounces
// between enemies; his ship takes a group of enemies off the field, his drone hops between
// enemies burning them, and when he dies his final countdown makes him explode (the common
// death's self-destruction).
#include "vh2/heroes/scripts_heroes_alien.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier_attack.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/scripts_heroes.h"

VH_REFLECT(Alien, ALIEN_FIELDS)
VH_REFLECT(AlienGear, ALIEN_GEAR_FIELDS)

namespace vh2_scripts {

void register_alien_components(EntityDb& db) {
  game_scripts::own_component<Alien>(db, "alien");
  game_scripts::own_component<AlienGear>(db, "alien_gear");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using script_utils::fts;
using utils::is_alive;
using utils::is_dead;
using utils::pos_of;

// About 0.133, handed to delay_attack when a skill finds no enemy, so that a ready skill does not
// repeat its search on each tick.
constexpr double RETRY = 4.0 / 30;

double dist(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

namespace hero_alien {

namespace {

// Next lets the pass try the following skill or attack, also after a wind-up that was broken off;
// Ended means that the skill took effect and the pass is over.
enum class Pass { Next, Ended };

// Slot numbers count from 1, as timed_attack expects; level_up enables the skills by the same
// numbers.
constexpr int ABDUCTION = 1;
constexpr int PURIFICATION = 2;
// The abduction looks this many nodes either way of the enemy.
constexpr int ABDUCT_NODES = 10;

Alien& own(Entity* self) {
  return self->ensure<Alien>();
}

// An enemy without health or with unset hit points counts as 0 and uses up none of the abduction's
// budget.
double hp_of(const Entity& e) {
  return e.health ? e.health->hp.value_or(0) : 0;
}

// Runs in three stages: pick a trigger enemy, wait out the wind-up, then gather companions around
// the place where the trigger stands by then. Nothing is spent until the wind-up has passed.
zcore::Co<Pass> y_abduction(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, ABDUCTION);
  if (!slot || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const Alien& a = own(self);
  // This is a copy, and the companion filter made after the wind-up uses it again; the radius, the
  // count and the hit-point limit are read afresh at that point.
  const std::vector<std::string> invalid = a.invalid_templates;
  const double budget = a.total_hp;
  const bool any = a.any_trigger;
  const utils::TargetFilter trigger_ok = [invalid, budget, any](Entity* e, Point) {
    // With a budget of 500, a trigger of 800 hit points is refused unless any_trigger is set. When
    // it is set, the sum starts at 800, so no enemy with hit points can join and the big one is
    // taken alone.
    return can_abduct(*e, invalid) && (any || hp_of(*e) <= budget);
  };
  EntityPtr trigger =
      utils::find_random_enemy(store->entities, pos_of(self), 0, slot->max_range.value_or(200),
                               slot->vis_flags, slot->vis_bans, trigger_ok);
  if (!trigger) {
    script_utils::delay_attack(store, slot, RETRY);
    co_return Pass::Next;
  }
  const double start = store->tick_ts;
  hero_frame::start_skill_animation(store, self, *slot, pos_of(trigger));
  bool interrupted = co_await script_utils::y_hero_wait(store, self, slot->spawn_time.value_or(0));
  // Leaving here keeps slot->ts as it was, so the skill is still ready on the next pass.
  if (interrupted || is_dead(trigger)) co_return Pass::Next;
  // The cooldown runs from the start of the wind-up: begun at 100 with a cooldown of 20, the skill
  // is due again after 120, however long the wind-up took.
  slot->ts = start;
  if (HeroSkill* s = hero_frame::learned(self, "abduction")) {
    script_utils::hero_gain_xp_from_skill(self, *s);
  }
  std::vector<EntityPtr> group;
  double sum = hp_of(*trigger);
  int count = 1;
  const utils::TargetFilter companion_ok = [invalid](Entity* e, Point) {
    return can_abduct(*e, invalid);
  };
  if (auto near =
          utils::find_enemies_in_range(store->entities, pos_of(trigger), 0, own(self).attack_radius,
                                       slot->vis_flags, slot->vis_bans, companion_ok)) {
    for (const EntityPtr& e : *near) {
      // The search is centred on the trigger and can find it too; its hit points and its place in
      // the count are already taken.
      if (e == trigger) continue;
      // An enemy that does not fit is skipped, but the search goes on. With a budget of 500 and a
      // trigger of 200, an enemy of 250 joins (450), one of 100 is passed over (550) and one of 50
      // still fits (500). The trigger counts towards total_targets, so a limit of 4 means three
      // companions.
      if (count < own(self).total_targets && sum + hp_of(*e) <= own(self).total_hp) {
        group.push_back(e);
        sum += hp_of(*e);
        ++count;
      }
    }
  }
  // The trigger goes in last, so its decal comes last in the ship's staggered lift.
  group.push_back(trigger);
  if (EntityPtr ship = entity_db.create_entity(slot->entity.value_or(""))) {
    *ship->pos = pos_of(trigger);
    // The gear must be filled before the ship is queued, because the ship's update reads its
    // targets once, at its start.
    AlienGear& g = ship->ensure<AlienGear>();
    g.targets = group;
    g.owner_id = self->id;
    script_utils::queue_insert(store, ship);
  }
  // The ship is on its way by now, so an interruption merely cuts the animation and the pass ends
  // either way.
  interrupted = co_await script_utils::y_hero_animation_wait(self);
  (void)interrupted;
  co_return Pass::Ended;
}

// Follows the same order as the abduction: search, wind-up, commit, then a helper entity that does
// the rest on its own.
zcore::Co<Pass> y_purification(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, PURIFICATION);
  if (!slot || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  EntityPtr target =
      utils::find_random_enemy(store->entities, pos_of(self), 0, slot->max_range.value_or(125),
                               slot->vis_flags, slot->vis_bans);
  if (!target) {
    script_utils::delay_attack(store, slot, RETRY);
    co_return Pass::Next;
  }
  const double start = store->tick_ts;
  hero_frame::start_skill_animation(store, self, *slot, pos_of(target));
  bool interrupted = co_await script_utils::y_hero_wait(store, self, slot->spawn_time.value_or(0));
  // Unlike the abduction, a target that died during the wind-up does not cancel the cast: the
  // drone appears where it was and looks for another enemy itself.
  if (interrupted) co_return Pass::Next;
  slot->ts = start;
  if (HeroSkill* s = hero_frame::learned(self, "purificationprotocol")) {
    script_utils::hero_gain_xp_from_skill(self, *s);
  }
  if (EntityPtr drone = entity_db.create_entity(slot->entity.value_or(""))) {
    *drone->pos = pos_of(target);
    AlienGear& g = drone->ensure<AlienGear>();
    // The drone gets the id, not the pointer, and looks it up again when its update starts.
    g.target_id = target->id;
    g.owner_id = self->id;
    script_utils::queue_insert(store, drone);
  }
  interrupted = co_await script_utils::y_hero_animation_wait(self);
  (void)interrupted;
  co_return Pass::Ended;
}

}  // namespace

bool can_abduct(const Entity& e, const std::vector<std::string>& invalid) {
  if (std::find(invalid.begin(), invalid.end(), e.template_name) != invalid.end()) return false;
  if (!e.nav_path) return false;
  const NavPath& n = *e.nav_path;
  // An enemy at node 50 passes when nodes 40 and 60 of its path are both valid, which rules out
  // enemies close to either end. One without a path was refused above.
  return path_db.is_node_valid(n.pi, n.ni + ABDUCT_NODES) &&
         path_db.is_node_valid(n.pi, n.ni - ABDUCT_NODES);
}

Stats get_info(const Entity* e) {
  return hero_frame::get_info(e);
}

void level_up(Entity* self, Store*, bool initial) {
  // This has to come first: it resets the damage of melee slot 1, to which the blades add below,
  // and sets the maximum that the healing at the end fills up to.
  hero_frame::apply_level_stats(self, {1});
  // Slots, templates and limits are set from the skills in the initial call alone; later calls
  // renew the level's stats, the blades, the health and the timers.
  if (initial) {
    if (HeroSkill* s = hero_frame::learned(self, "energyglaive")) {
      if (self->ranged && !self->ranged->attacks.empty()) self->ranged->attacks[0].disabled = false;
      if (EntityPtr t = entity_db.get_template("alien_glaive"); t && t->bullet) {
        // Both ends of the range get the same value, so the glaive's damage has no spread.
        t->bullet->damage_min = hero_frame::skill_value(*s, "damage");
        t->bullet->damage_max = hero_frame::skill_value(*s, "damage");
        // The chance is stored on the glaive's template, since the glaive's own update reads it
        // from its gear and does not look at the hero.
        t->ensure<AlienGear>().bounce_chance = hero_frame::skill_value(*s, "bounce_chance");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "purificationprotocol")) {
      if (Attack* a = hero_frame::timed_attack(self, PURIFICATION)) a->disabled = false;
      if (EntityPtr t = entity_db.get_template("alien_purification_drone")) {
        t->ensure<AlienGear>().duration = hero_frame::skill_value(*s, "duration");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "abduction")) {
      if (Attack* a = hero_frame::timed_attack(self, ABDUCTION)) a->disabled = false;
      Alien& a = own(self);
      a.total_hp = hero_frame::skill_value(*s, "total_hp");
      a.total_targets = static_cast<int>(hero_frame::skill_value(*s, "total_targets"));
      // From skill level 3 on, the trigger may have more hit points than total_hp allows.
      a.any_trigger = s->level >= 3;
    }
    if (HeroSkill* s = hero_frame::learned(self, "finalcountdown"); s && self->selfdestruct) {
      self->selfdestruct->disabled = false;
      self->selfdestruct->damage = hero_frame::skill_value(*s, "damage");
    }
  }
  // The blades count on every call: the level's damage plus theirs, as true damage.
  if (HeroSkill* s = hero_frame::learned(self, "vibroblades");
      s && self->melee && !self->melee->attacks.empty()) {
    Attack& m = self->melee->attacks.front();
    const double extra = hero_frame::skill_value(*s, "extra_damage");
    // With a level damage of 20 and an extra of 5 this gives 25 on each call, because the 20 was
    // written anew above; without that reset a second call would give 30.
    m.damage_min = m.damage_min.value() + extra;
    m.damage_max = m.damage_max.value() + extra;
    m.damage_type = DAMAGE_TRUE;
  }
  hero_frame::heal_fully(self);
  // Every level makes the glaive, the abduction and the purification ready at once.
  if (self->ranged && !self->ranged->attacks.empty()) {
    Attack& g = self->ranged->attacks[0];
    // With a cooldown of 12 the stamp is -12, so at battle time 3 the time elapsed is 15 and the
    // glaive is ready. This way the current time is not needed, and the store parameter stays
    // unused.
    g.ts = -g.cooldown.value();
  }
  for (int i : {ABDUCTION, PURIFICATION}) {
    if (Attack* a = hero_frame::timed_attack(self, i)) a->ts = -a->cooldown.value();
  }
}

bool insert(Entity* self, Store* store, MainScript* script) {
  return hero_frame::insert(self, store, script);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) end = co_await hero_frame::y_rally(store, self);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_abduction(store, self);
      if (p == Pass::Next) p = co_await y_purification(store, self);
      if (p == Pass::Next) {
        // The glaive first, then the blades.
        script_utils::AttackStatus r = co_await script_utils::y_soldier_ranged_attacks(store, self);
        // The ranged slots have had their turn, hence the false below: the basic attacks then
        // cover melee, the way back and idling.
        if (!r.interrupted && (r.status == A_NO_TARGET)) {
          co_await hero_frame::y_basic_attacks(store, self, false);
        }
      }
    }
    // The yield stands outside the branches, so a pass ended by a stun or a rally order gives up
    // the tick as well; otherwise the loop would spin without time moving on.
    co_await zcore::yield();
  }
}

}  // namespace hero_alien

// ---- the glaive -----------------------------------------------------------------------------

namespace alien_glaive {

// Each turn of the outer loop is one leg of the flight: look up the target, fly to it, strike,
// then choose the next. The speed carries over from leg to leg.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Bullet& b = *self->bullet;
  const AlienGear gear = self->get<AlienGear>() ? *self->get<AlienGear>() : AlienGear{};
  double speed = b.min_speed.value_or(150);
  bool first = true;
  std::optional<int> last_hit;
  while (true) {
    EntityPtr target = script_utils::in_battle(store, b.target_id);
    Point to = b.to.value_or(pos_of(self));
    // The flight ends once the rest of the way fits into one tick's step, and the glaive is then
    // set on the point exactly. At speed 300 and a tick of 1/30 that step is 10. This keeps it
    // from overshooting and turning back.
    while (dist(pos_of(self), to) > speed * store->tick_length) {
      // The aim follows a living target; if it dies or is gone, the glaive flies on to the last
      // point known.
      if (target && is_alive(target)) to = bullet_parts::hit_point(target.get());
      // The gain comes in steps of 30, rounded up: at speed 150 with a factor of 0.5, 150 / 30 *
      // 0.5 is 2.5, rounded to 3, which adds 90 and gives 240. A factor of 0 adds nothing, and the
      // result stays between the two speed limits.
      speed = std::clamp(speed + 30 * std::ceil(speed / 30 * b.acceleration_factor.value_or(0)),
                         b.min_speed.value_or(150), b.max_speed.value_or(300));
      const Point u = bullet_parts::unit(to - pos_of(self));
      *self->pos =
          pos_of(self) + Point{u.x * speed * store->tick_length, u.y * speed * store->tick_length};
      if (Sprite* s = utils::first_sprite(self)) s->r = bullet_parts::heading(u);
      co_await zcore::yield();
    }
    *self->pos = to;
    // Tested again on arrival: a target that died during the flight takes no damage and does not
    // become last_hit, but the glaive may still bounce on.
    if (target && is_alive(target)) {
      EntityPtr d = script_utils::create_bullet_damage(b, target->id, self->id);
      script_utils::queue_damage(store, d);
      last_hit = target->id;
    }
    bullet_parts::effect(store, b.hit_fx, to);
    // The first hit always bounces on when it can; later ones at the skill's chance.
    if (!first && zcore::random() >= gear.bounce_chance) break;
    first = false;
    const std::optional<int> skip = last_hit;
    // Just the enemy struck last is left out, so the glaive may return to an earlier one, as in A,
    // B, A.
    const utils::TargetFilter other = [skip](Entity* e, Point) { return !skip || e->id != *skip; };
    EntityPtr next = utils::find_random_enemy(store->entities, pos_of(self), 0, gear.bounce_range,
                                              F_RANGED, 0, other);
    if (!next) break;
    sound_db.queue("HeroAlienDiscoBounce");
    b.target_id = next->id;
    b.to = bullet_parts::hit_point(next.get());
  }
  script_utils::remove_self(store, self);
}

}  // namespace alien_glaive

// ---- the abduction ship ---------------------------------------------------------------------

namespace alien_abduction_ship {

namespace {
// Measured from the ship's start: the beam shows at 1.5, the decals begin to lift fts(10) after
// that, and the ship is removed at 3.75.
constexpr double BEAM_AT = 1.5;
constexpr double SHIP_LIFE = 3.75;
}  // namespace

// The enemies leave the battle at the very start; what the beam lifts later are decals wearing
// copies of their sprites.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  AlienGear& g = self->ensure<AlienGear>();
  const double t0 = store->tick_ts;
  std::vector<EntityPtr> decals;
  for (const EntityPtr& e : g.targets) {
    if (!is_alive(e)) continue;
    // The idle animation is started before the sprites are copied, so the decal takes over that
    // pose and not a walking one.
    utils::animation_start(e.get(), "idle", std::nullopt, store->tick_ts, utils::Loop(true));
    if (EntityPtr d = entity_db.create_entity("abducted_enemy_decal")) {
      *d->pos = pos_of(e);
      if (e->render && d->render) d->render->sprites = e->render->sprites;
      // The tween is held back so that the decal stands still until its turn to lift.
      if (d->tween) d->tween->disabled = true;
      script_utils::queue_insert(store, d);
      decals.push_back(d);
    }
    // Queued after the position and the sprites have been taken from the enemy.
    script_utils::queue_damage(store, bullet_parts::new_damage(DAMAGE_EAT, 0, e->id, self->id));
  }
  // Lets go of the enemies, which the ship does not need for the rest of its life.
  g.targets.clear();
  bool beam = false;
  while (store->tick_ts - t0 < SHIP_LIFE) {
    const double t = store->tick_ts - t0;
    if (!beam && t >= BEAM_AT) {
      beam = true;
      if (self->render && self->render->sprites.size() >= 3) {
        Sprite& s = self->render->sprites[2];
        s.hidden = false;
        s.ts = store->tick_ts;
      }
    }
    if (beam && t >= BEAM_AT + fts(10)) {
      for (size_t i = 0; i < decals.size(); ++i) {
        const EntityPtr& d = decals[i];
        // The disabled flag doubles as the mark of a decal that has not started yet, so each tween
        // is started once. Decal 0 goes first and decal 3 follows 0.3 later.
        if (d->tween && d->tween->disabled &&
            t >= BEAM_AT + fts(10) + 0.1 * static_cast<double>(i)) {
          d->tween->disabled = false;
          d->tween->ts = store->tick_ts;
        }
      }
    }
    co_await zcore::yield();
  }
  script_utils::remove_self(store, self);
}

}  // namespace alien_abduction_ship

// ---- the purification drone -----------------------------------------------------------------

namespace alien_purification_drone {

namespace {

// The drone stops burning while it moves to another enemy.
zcore::Co<void> y_switch(Store* store, Entity* self, const EntityPtr& to) {
  // The callers set attacking to false after this, which makes the update start the loop sounds
  // and show the two sprites again at the new enemy.
  if (self->sound_events) {
    for (const std::string& s : self->sound_events->more["loop"]) sound_db.stop(s);
  }
  utils::sprites_hide(self, 1, 1);
  utils::sprites_hide(self, 3, 3);
  // The change of place falls between the two animations, so the drone vanishes at one enemy and
  // appears at the other instead of sliding across.
  co_await utils::y_animation_play(self, std::string("disappear_short"), std::nullopt,
                                   store->tick_ts, 1, 2);
  *self->pos = pos_of(to);
  co_await utils::y_animation_play(self, std::string("appear_short"), std::nullopt, store->tick_ts,
                                   1, 2);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  AlienGear& g = self->ensure<AlienGear>();
  EntityPtr target = script_utils::in_battle(store, g.target_id);
  if (target && is_alive(target)) *self->pos = pos_of(target);
  co_await utils::y_animation_play(self, std::string("appear_long"), std::nullopt, store->tick_ts,
                                   1, 2);
  // Taken after the long appearance, so that animation does not use up the drone's duration,
  // whereas the switches later on do.
  const double t0 = store->tick_ts;
  double switched = store->tick_ts;
  // Far enough in the past for the first burn to fall due on the first pass that reaches it.
  double dps_ts = -1e9;
  bool attacking = false;
  const auto fits = [&g](const EntityPtr& e) {
    return e && is_alive(e) && e->vis &&
           utils::vis_pass(e->vis->flags, e->vis->bans, g.vis_flags, g.vis_bans);
  };
  while (store->tick_ts - t0 < g.duration) {
    if (target && zframe::time_exceeded(store->tick_ts - switched, g.switch_targets_every)) {
      const int current = target->id;
      const utils::TargetFilter other = [current](Entity* e, Point) { return e->id != current; };
      // If there is no other enemy in range, the drone stays with its target and, as `switched` is
      // unchanged, searches again on the next tick.
      if (EntityPtr next = utils::find_random_enemy(store->entities, pos_of(self), 0, g.jump_range,
                                                    g.vis_flags, g.vis_bans, other)) {
        target = next;
        co_await y_switch(store, self, target);
        // Stamped after the animations, so the time spent on the jump does not count towards the
        // next switch.
        switched = store->tick_ts;
        attacking = false;
      }
    }
    // A target that died or left its reach is replaced at once, a living one never within
    // 0.3 s of the last switch.
    if (!target || (store->tick_ts - switched > 0.3 && !fits(target)) || !is_alive(target)) {
      EntityPtr next = utils::find_random_enemy(store->entities, pos_of(self), 0, g.jump_range,
                                                g.vis_flags, g.vis_bans);
      // With nobody left to burn the drone leaves early, before its duration is over.
      if (!next) break;
      target = next;
      co_await y_switch(store, self, target);
      switched = store->tick_ts;
      attacking = false;
    }
    if (!attacking) {
      attacking = true;
      if (self->sound_events) {
        for (const std::string& s : self->sound_events->more["loop"]) sound_db.queue(s);
      }
      utils::sprites_show(self, 1, 1);
      utils::sprites_show(self, 3, 3);
      utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true), 2);
    }
    *self->pos = pos_of(target);
    // A switch does not reset dps_ts, so jumping cannot bring a burn forward. Each burn deals
    // damage_max, with no roll.
    if (self->dps && zframe::time_exceeded(store->tick_ts - dps_ts, self->dps->damage_every)) {
      dps_ts = store->tick_ts;
      script_utils::queue_damage(
          store, bullet_parts::new_damage(self->dps->damage_type, self->dps->damage_max, target->id,
                                          self->id));
    }
    co_await zcore::yield();
  }
  // Reached both when the time is up and when no enemy was left, so the loop sounds are stopped in
  // either case.
  if (self->sound_events) {
    for (const std::string& s : self->sound_events->more["loop"]) sound_db.stop(s);
    bullet_parts::play(self->sound_events->more["finish"]);
  }
  utils::sprites_hide(self, 1, 1);
  utils::sprites_hide(self, 3, 3);
  co_await utils::y_animation_play(self, std::string("disappear_long"), std::nullopt,
                                   store->tick_ts, 1, 2);
  script_utils::remove_self(store, self);
}

}  // namespace alien_purification_drone

}  // namespace scripts

namespace game_scripts {

void register_heroes_alien() {
  using namespace scripts;
  family_scripts::add("hero_alien", {.get_info = &hero_alien::get_info,
                                     .level_up = &hero_alien::level_up,
                                     .insert = &hero_alien::insert,
                                     .update = &hero_alien::update});
  family_scripts::add("alien_glaive", {.update = &alien_glaive::update});
  family_scripts::add("alien_abduction_ship", {.update = &alien_abduction_ship::update});
  family_scripts::add("alien_purification_drone", {.update = &alien_purification_drone::update});
}

}  // namespace game_scripts
