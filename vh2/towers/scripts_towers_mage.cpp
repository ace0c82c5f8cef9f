// The mage line's advanced towers: the archmage tower (bolts that hover beside it while no
// enemy is in range, their blast, the whirlwind it casts) and the whirlwind itself; the
// necromancer tower (bolts, poison clouds, the death rider), the aura that raises skeletons
// from corpses, the cloud's layout and the death rider's modifier.
//
// Every update is resumed once per tick, in tick time. A power level bought in the tower menu
// arrives as the power's `changed` flag, which the tower clears when it takes it.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/components/bullet_options.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_auras.h"
#include "all/scripts_barrack.h"
#include "all/scripts_tower.h"
#include "all/scripts_tunnel.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/systems_health.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_targets_scan.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/towers/mage_components.h"

namespace scripts {

namespace {

using namespace tower_parts;
using script_utils::in_battle;
using script_utils::queue_insert;
using script_utils::queue_remove;
using utils::pos_of;

// The shooter's animations in both towers are started and waited on at this one index, so
// y_animation_wait(self, SHOOTER) waits for whatever shooter_plays began last.
constexpr int SHOOTER = 3;

int level_of(Entity* self, const char* name) {
  // A tower without the power and a power not yet bought both give 0, so callers need only test
  // for a level above 0.
  const Power* p = power_of(self, name);
  return p ? p->level : 0;
}

// Takes a purchase of the power: true when it is the first (the power's cooldown starts then,
// even when later levels came in the same tick). `seen` is the level the tower last took.
bool take_purchase(Entity* self, const char* name, int& seen) {
  Power* p = power_of(self, name);
  if (!p || !p->changed) return false;
  p->changed = false;
  // With levels 1 and 2 bought in one tick, `seen` is 0 and the level 2, so this is a first
  // purchase and `seen` becomes 2. Level 3 later finds `seen` at 2 and gives false, which leaves
  // the running cooldown alone.
  const bool first = seen == 0 && p->level >= 1;
  seen = p->level;
  return first;
}

// The angle (y up, in [0, 2 pi)) from a point to another.
double angle_between(Point from, Point to) {
  double a = std::atan2(to.y - from.y, to.x - from.x);
  // atan2 gives negative angles for points below. Straight down comes out as -pi/2 and becomes 3
  // pi/2, the angle both towers start with.
  if (a < 0) a += 2 * M_PI;
  return a;
}

// Starts the shooter's animation of the group for the angle without touching its mirroring;
// gives the index of the name chosen (1 up, 2 down).
int shooter_plays(Entity* self, Store* store, std::string_view group, double angle, bool loop) {
  auto f = utils::animation_name_for_angle(self, group, angle, SHOOTER);
  // With no animation name for the group, nothing is started and the shot is treated as facing
  // down, so callers still have an index for start_offset.
  if (!f) return 2;
  utils::animation_start(self, f->name, std::nullopt, store->tick_ts, utils::Loop(loop), SHOOTER);
  return f->index;
}

// Waits until `seconds` have passed since `since`.
zcore::Co<void> y_until(Store* store, double since, double seconds) {
  while (!zframe::time_reached(store->tick_ts - since, seconds)) co_await zcore::yield();
}

// The shooter idles facing the angle, or toward the long-idle point once the tower has not
// shot for its long-idle time.
void idle(Entity* self, Store* store, double angle, double last_shot) {
  // `last_shot` is the later of the two attacks' times, so a whirlwind or a cloud puts off the
  // long idle just as a bolt does.
  if (zframe::time_exceeded(store->tick_ts - last_shot, self->tower->long_idle_cooldown)) {
    idle_facing(self, SHOOTER, long_idle_point(self), std::nullopt, store->tick_ts);
  } else {
    shooter_plays(self, store, "idle", angle, true);
  }
}

}  // namespace

// ---- archmage tower -------------------------------------------------------------------------

namespace tower_archmage {

namespace {

// Hovering bolts are remembered by id, so those that have already left the battle are skipped. The
// list is emptied here as well, or a later shot would go through stale ids.
void drop_stored(Store* store, Archmage& a) {
  for (int id : a.stored_bullets) {
    if (EntityPtr b = in_battle(store, id)) queue_remove(store, b);
  }
  a.stored_bullets.clear();
}

// The whirlwind's target: far enough from both ends of its path and on a node it may use.
bool twister_target(Entity* e, int nodes_limit) {
  // Both bounds are strict. With a path from node 1 to node 100 and a limit of 10, the target must
  // stand on nodes 12 to 89.
  if (!e->nav_path) return false;
  const NavPath& n = *e->nav_path;
  return path_db.is_node_valid(n.pi, n.ni, NF_TWISTER) &&
         n.ni > path_db.get_start_node(n.pi) + nodes_limit &&
         n.ni < path_db.get_end_node(n.pi) - nodes_limit;
}

// One try at the whirlwind: nothing without a target; otherwise the cast, the whirlwind in
// front of the target, and the bolt's cooldown started again when the cast has ended.
zcore::Co<void> y_twister(Store* store, Entity* self, int level) {
  Attack* a = attack_at(self, 2);
  const int limit = self->get<Archmage>()->nodes_limit;
  auto found = utils::find_foremost_enemy(
      store->entities, range_centre(self), 0, self->attacks->range, std::nullopt, a->vis_flags,
      a->vis_bans, [limit](Entity* e, Point) { return twister_target(e, limit); });
  // Leaving before the time is stamped keeps the cooldown spent, so update may try again on the
  // next tick.
  if (!found) co_return;
  const EntityPtr target = found->foremost;
  a->ts = store->tick_ts;
  const double cast = a->ts;
  const double shoot_time = a->shoot_time.value_or(0);
  // The angle is taken from a point 31 above the tower's position, as y_bolt does, and kept in
  // last_t_angle so that the idle animation goes on facing the same way after the cast.
  const double angle = angle_between(pos_of(self) + Point{0, 31}, pos_of(target));
  self->get<Archmage>()->last_t_angle = angle;
  shooter_plays(self, store, "twister", angle, false);
  co_await y_until(store, cast, shoot_time);
  // The attack is looked up afresh after the wait instead of using the pointer from before the
  // suspension.
  a = attack_at(self, 2);
  if (EntityPtr tw = entity_db.create_entity(a->bullet.value_or("twister"))) {
    // The target is not chosen again after the wait: its path is read now, so the whirlwind forms
    // ahead of where the target has got to, not of where it was when the cast began.
    NavPath& n = *target->nav_path;
    if (!tw->nav_path) tw->nav_path.emplace();
    tw->nav_path->pi = n.pi;
    tw->nav_path->spi = n.spi;
    // The advance is a prediction and may run past the usable nodes. The whirlwind's own update
    // clamps the node before it travels.
    tw->nav_path->ni = n.ni + path_db.predict_enemy_node_advance(*target, 1);
    place(*tw, path_db.node_pos(n.pi, n.spi, tw->nav_path->ni));
    // The whirlwind draws its damage, carry limit and length of travel from this level, so it must
    // be set before the whirlwind's update starts.
    if (tw->aura) tw->aura->level = level;
    queue_insert(store, tw);
  }
  co_await utils::y_animation_wait(self, SHOOTER);
  // update tests the bolt's cooldown right after the cast. Starting it again here keeps a bolt
  // from following in the same tick.
  attack_at(self, 1)->ts = store->tick_ts;
}

// One bolt shot: the hovering bolts go to the target when there is one and some hover;
// otherwise a new bolt, aimed or sent to hover, maybe carrying a blast.
zcore::Co<void> y_bolt(Store* store, Entity* self) {
  Attack* a = attack_at(self, 1);
  Archmage* am = self->get<Archmage>();
  auto found = foremost(store, self, *a);
  const EntityPtr target = found ? found->foremost : nullptr;
  // With nobody to shoot and the store full, the cooldown is left spent, so the first enemy to
  // come into range is shot at without further delay.
  if (!target && static_cast<int>(am->stored_bullets.size()) >= am->max_stored_bullets) co_return;
  a->ts = store->tick_ts;
  const double shot = a->ts;
  // Without a target the old angle stays, and a bolt made to hover is cast facing the last enemy's
  // direction.
  if (target) am->last_t_angle = angle_between(pos_of(self) + Point{0, 31}, pos_of(target));
  const int facing =
      shooter_plays(self, store, a->animation.value_or("shoot"), am->last_t_angle, false);
  co_await y_until(store, shot, a->shoot_time.value_or(0));
  a = attack_at(self, 1);
  am = self->get<Archmage>();
  // The position is read after the wait for the shoot time, so the bolts start toward where the
  // target is at release.
  const Point aim = pos_of(target) + hit_offset_of(target.get());
  // The hovering bolts are the whole shot: no new bolt is made and no new blast is drawn. A blast
  // that a bolt was given when it was made stays with it.
  if (target && !am->stored_bullets.empty()) {
    for (int id : am->stored_bullets) {
      EntityPtr b = in_battle(store, id);
      if (!b || !b->bullet) continue;
      b->bullet->target_id = target->id;
      b->bullet->to = aim;
    }
    // Once released, the bolts no longer belong to the tower's store. Left in the list, they would
    // be removed with it when the tower is blocked or sold.
    am->stored_bullets.clear();
  } else if (EntityPtr bolt = create_shot(self, *a, pos_of(self) + start_offset(*a, facing))) {
    if (target) {
      bolt->bullet->target_id = target->id;
      bolt->bullet->to = aim;
    } else {
      // A bolt without a target id and with `store` set is the hovering kind. It is given a target
      // only when a later shot releases it.
      bolt->bullet->target_id.reset();
      bolt->ensure<BulletOptions>().store = true;
      // The number of bolts already hovering picks the slot, so it must be read before the new id
      // is added. With three offsets, the bolts take slots 0, 1 and 2, and a fourth would share
      // slot 2.
      const size_t k = std::min(am->stored_bullets.size(), am->storage_offsets.size() - 1);
      bolt->bullet->to = pos_of(self) + am->storage_offsets[k];
      am->stored_bullets.push_back(bolt->id);
    }
    queue_insert(store, bolt);
    const int blast = level_of(self, "blast");
    // The chance is drawn only when the blast has been bought, so a tower without it takes no
    // number from the random sequence here.
    if (blast > 0 && zcore::random() < am->payload_chance) {
      if (EntityPtr p = entity_db.create_entity(am->payload_bullet); p && p->bullet) {
        p->bullet->level = blast;
        bolt->bullet->hit_payload_entity = p;
      }
    }
  }
  co_await utils::y_animation_wait(self, SHOOTER);
}

}  // namespace

bool insert(Entity* self, Store*, MainScript*) {
  Archmage& a = self->ensure<Archmage>();
  // Straight down, until a first target gives a real angle.
  a.last_t_angle = 3 * M_PI / 2;
  a.stored_bullets.clear();
  return true;
}

bool remove(Entity* self, Store* store, MainScript*) {
  // The bolts are entities of their own and would go on hovering after the tower has gone.
  if (Archmage* a = self->get<Archmage>()) drop_stored(store, *a);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Attack 1 is the bolt and attack 2 the whirlwind. The loop below uses both, and the settings,
  // without testing them again.
  if (!attack_at(self, 2) || !self->get<Archmage>() || !self->tower) {
    game_scripts::logger().error("(%s) %s lacks its two attacks or settings", self->id,
                                 self->template_name);
    co_return;
  }
  int seen = 0;
  // The first bolt comes a full cooldown after the tower starts, not at once.
  attack_at(self, 1)->ts = store->tick_ts;
  while (true) {
    // The cooldowns are not touched while the tower is blocked. They run on in tick time, so a
    // bolt can be due as soon as the block ends.
    if (is_blocked(self)) {
      drop_stored(store, *self->get<Archmage>());
      co_await zcore::yield();
      continue;
    }
    if (take_purchase(self, "twister", seen)) attack_at(self, 2)->ts = store->tick_ts;
    const int twister = level_of(self, "twister");
    const Attack* tw = attack_at(self, 2);
    // A failed draw leaves the cooldown spent, so the chance is drawn again each tick until a cast
    // succeeds. With a chance of 0.1 and 0.05 more per level, level 2 draws against 0.2.
    if (twister > 0 && zframe::time_exceeded(store->tick_ts - tw->ts, tw->cooldown.value()) &&
        zcore::random() < tw->chance.value_or(0) + tw->chance_inc.value_or(0) * twister) {
      co_await y_twister(store, self, twister);
    }
    // This has to be read after the whirlwind's cast, which moves the bolt's time forward.
    const Attack* bolt = attack_at(self, 1);
    if (zframe::time_exceeded(store->tick_ts - bolt->ts, bolt->cooldown.value())) {
      co_await y_bolt(store, self);
    }
    const double last = std::max(attack_at(self, 1)->ts, attack_at(self, 2)->ts);
    idle(self, store, self->get<Archmage>()->last_t_angle, last);
    co_await zcore::yield();
  }
}

}  // namespace tower_archmage

// ---- the whirlwind --------------------------------------------------------------------------

namespace twister {

namespace {

bool on_cliff(Point p) {
  // The cell's terrain is a set of bits, so a cell counts as cliff whatever other bits it has.
  return (grid_db.cell_type(p.x, p.y).value & TERRAIN_CLIFF) != 0;
}

// What the whirlwind's level gives it, worked out once at its start and unchanged while it
// travels.
struct Reach {
  // Dealt to each carried enemy after it has been set down.
  double damage;
  int carry;
  int steps;
};

Reach reach_of(const Entity* self) {
  const Aura& a = *self->aura;
  const Twister& t = *self->get<Twister>();
  const int L = a.level;
  const int nodes = t.nodes + t.nodes_inc * L;
  // The travel is made in steps of five nodes, rounded up: 10 nodes give 14 / 5 = 2 steps and 12
  // nodes give 16 / 5 = 3.
  return {a.damage_min.value() + a.damage_inc.value_or(0) * L, t.enemies_max + t.enemies_inc * L,
          (nodes + 4) / 5};
}

// Takes in the foremost enemies within reach while the carry limit allows.
void pick_up(Store* store, Entity* self, int carry, int lane_terrains) {
  const Twister& t = *self->get<Twister>();
  // A full whirlwind skips the search of the whole battle, which would otherwise run on each tick
  // of the travel.
  if (static_cast<int>(self->picked_enemies.size()) >= carry) return;
  const int max_times = t.max_times_applied;
  auto filter = [max_times, lane_terrains](Entity* e, Point) {
    if (!e->enemy || e->pending_removal || !e->nav_path) return false;
    // The count is raised when an enemy is set down. With a limit of 2, an enemy that has been
    // dropped twice is no longer taken.
    auto it = e->enemy->counts.find("twister");
    if (it != e->enemy->counts.end() && it->second >= max_times) return false;
    // The enemy must be able to use all the terrains of the path. With path bits 011 and enemy
    // bits 001, the bit 010 is left over and the enemy is refused.
    return (lane_terrains & ~e->enemy->valid_terrains) == 0;
  };
  auto found =
      utils::find_foremost_enemies(store->entities, pos_of(self), 0, t.pickup_range, std::nullopt,
                                   self->aura->vis_flags, self->aura->vis_bans, filter);
  if (!found) return;
  for (const EntityPtr& e : found->sorted) {
    // The list runs from the foremost enemy back, so when room runs out it is the hindmost that
    // stay behind.
    if (static_cast<int>(self->picked_enemies.size()) >= carry) break;
    achievements.inc_check("FUJITA5");
    // From here on the whirlwind's list is what holds the enemy while it is out of the battle.
    // Each enemy in it must later go through drop or lose_carried.
    self->picked_enemies.push_back(e);
    carry::take_out(store, e);
    if (e->health) {
      // Being dead is only a state for the time of the carrying: the hit points are untouched, and
      // drop clears the flag.
      e->health->dead = true;
      e->health->last_damage_types = DAMAGE_EAT;
    }
  }
}

// The carried enemies come down around the whirlwind's node, on its path, each on its own lane.
void drop(Store* store, Entity* self) {
  // The list is left filled on purpose, because update still needs it to deal the damage and
  // clears it afterwards.
  const NavPath& here = *self->nav_path;
  const int last = path_db.node_count(here.pi, 1) - 1;
  for (const EntityPtr& e : self->picked_enemies) {
    e->enemy->counts["twister"] += 1;
    NavPath& n = *e->nav_path;
    n.pi = here.pi;
    // The enemies are scattered up to three nodes either way, so from node 50 they land on about
    // 47 to 53. The inner max keeps the upper bound from falling below 1, as std::clamp requires.
    n.ni = std::clamp(here.ni + zcore::random(-3, 3), 1, std::max(1, last));
    place(*e, path_db.node_pos(n.pi, n.spi, n.ni));
    if (e->health) e->health->dead = false;
    // A waypoint from before the carrying would send the enemy back toward its old place.
    if (e->motion) e->motion->forced_waypoint.reset();
    carry::bring_back(store, e);
  }
}

// Kill-all: the carried enemies leave the battle for good, as every other enemy does then,
// and their count groups let them go (no gold, no kill: they are not in the battle to die).
void lose_carried(Store* store, Entity* self) {
  for (const EntityPtr& e : self->picked_enemies) {
    if (e->health) e->health->hp = 0;
    count_group_leave_from_limbo(e, store);
  }
  self->picked_enemies.clear();
}

}  // namespace

bool insert(Entity*, Store*, MainScript*) {
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->aura || !self->nav_path || !self->get<Twister>()) {
    game_scripts::logger().error("(%s) %s lacks its aura, path or reach", self->id,
                                 self->template_name);
    script_utils::remove_self(store, self);
    co_return;
  }
  const Reach r = reach_of(self);
  // The start animation runs to its end first. No enemy is picked up and no ground is covered
  // until then.
  co_await utils::y_animation_play(self, std::string("start"), std::nullopt, store->tick_ts, 1);
  sound_db.queue("ArchmageTwisterTravel");
  utils::animation_start(self, "travel", std::nullopt, store->tick_ts, utils::Loop(true), 1);

  NavPath& n = *self->nav_path;
  n.ni = std::clamp(n.ni, path_db.get_start_node(n.pi), path_db.get_end_node(n.pi));
  // The whirlwind travels toward the path's start, so this is the lowest node of its journey, not
  // the highest.
  const int last_node = path_db.get_start_node(n.pi) + self->get<Twister>()->nodes_limit;
  // Cliff is taken out of the path's terrains, so a path that crosses cliff does not by itself bar
  // enemies that cannot use it.
  const int lane_terrains = path_db.path_terrain_types(n.pi) & ~TERRAIN_CLIFF;
  bool interrupted = false;
  for (int step = 0; step < r.steps && !interrupted; ++step) {
    // At the limit the journey ends early, but not above a cliff, where the remaining steps are
    // still used to get the carried enemies off it.
    if (n.ni <= last_node && !on_cliff(pos_of(self))) {
      co_await zcore::yield();
      break;
    }
    const int back = n.ni - 5;
    // When the node five back is unusable or a cliff, the node stays and the step only changes
    // lanes, yet it still counts. Otherwise three steps from node 60 lead to 55, 50 and 45.
    if (path_db.is_node_valid(n.pi, back, NF_TWISTER) &&
        !on_cliff(path_db.node_pos(n.pi, n.spi, back))) {
      n.ni = back;
    }
    // The travel weaves between lanes 2 and 3: a whirlwind that starts on lane 1 goes to 2, then
    // 3, then 2.
    n.spi = n.spi == 2 ? 3 : 2;
    utils::set_destination(self, path_db.node_pos(n.pi, n.spi, n.ni));
    while (true) {
      const bool arrived = utils::walk(self, store->tick_length);
      // The interrupt is tested before the pick-up, so no enemy is taken once kill-all has struck.
      if (self->interrupt.value_or(false)) {
        interrupted = true;
        break;
      }
      pick_up(store, self, r.carry, lane_terrains);
      // The yield comes before the test for arrival, so each step takes at least one tick and the
      // arrival tick still picks up enemies.
      co_await zcore::yield();
      if (arrived) break;
    }
  }
  if (interrupted) {
    lose_carried(store, self);
  } else {
    drop(store, self);
    // The damage names its target by id, so the enemies are given a tick to be back in the battle
    // before it is queued.
    co_await zcore::yield();
    for (const EntityPtr& e : self->picked_enemies) {
      EntityPtr d = entity_db.create_entity("damage");
      if (!d || !d->damage) continue;
      d->damage->damage_type = self->aura->damage_type.value_or(DAMAGE_MAGICAL);
      d->damage->value = r.damage;
      d->damage->target_id = e->id;
      d->damage->source_id = self->id;
      script_utils::queue_damage(store, d);
    }
    self->picked_enemies.clear();
  }
  // Both endings come through here, so the looping travel sound also stops after a kill-all.
  sound_db.stop("ArchmageTwisterTravel");
  co_await utils::y_animation_play(self, std::string("end"), std::nullopt, store->tick_ts, 1);
  script_utils::remove_self(store, self);
}

}  // namespace twister

// ---- necromancer tower ----------------------------------------------------------------------

namespace tower_necromancer {

namespace {

// Sprites of the necromancer tower that light up while the hands are raised.
constexpr int GLOW = 4;
constexpr int SKULL = 5;

// The rider's per-level increments, `times` over: hit points, armour and both damage ends.
void strengthen(Entity& rider, int times) {
  // A new rider gets all its levels at once and a standing one only the difference, and both end
  // up the same. With 200 hit points and 50 per level, a new level 3 rider has 350, and a level 1
  // rider with 250 gains 2 x 50.
  if (times <= 0) return;
  if (rider.health) {
    Health& h = *rider.health;
    h.hp_max = h.hp_max.value() + h.hp_inc.value_or(0) * times;
    h.armor = h.armor.value() + h.armor_inc.value_or(0) * times;
  }
  if (rider.melee && !rider.melee->attacks.empty()) {
    Attack& a = rider.melee->attacks.front();
    const double inc = a.damage_inc.value_or(0) * times;
    a.damage_min = a.damage_min.value() + inc;
    a.damage_max = a.damage_max.value() + inc;
  }
}

// Skull effect and glow with the hands: shown and fading in, or fading out.
void glow(Entity* self, Store* store, bool on) {
  if (Sprite* s = sprite_at(self, SKULL)) s->hidden = !on;
  if (Sprite* g = sprite_at(self, GLOW)) {
    // The glow sprite stays visible even when switched off, because the reversed tween has to fade
    // it out. The skull simply disappears.
    g->hidden = false;
    g->ts = store->tick_ts;
  }
  if (self->tween) self->tween->reverse = !on;
}

// The caller keeps track of whether the hands are up and must change its `raised` flag after
// awaiting this.
zcore::Co<void> y_hands(Entity* self, Store* store, bool raise, double angle) {
  glow(self, store, raise);
  shooter_plays(self, store, raise ? "shoot_start" : "shoot_end", angle, false);
  co_await utils::y_animation_wait(self, SHOOTER);
}

// The rider: a purchase strengthens the one in the battle, a missing or long-dead one is
// called again at the rally point, and a new rally point moves it.
void rider_step(Store* store, Entity* self) {
  Power* p = power_of(self, "rider");
  // Before the first purchase, nothing here is touched: a moved rally point keeps its flag until
  // there is a rider to obey it.
  if (!p || p->level < 1) return;
  Barrack& b = *self->barrack;
  if (b.soldiers.empty()) b.soldiers.resize(1);
  // A reference to the slot, so assigning the new rider below stores it in the barrack.
  EntityPtr& rider = b.soldiers.front();
  if (p->changed) {
    p->changed = false;
    // If no rider stands in the battle, the purchase needs nothing more here, since the next one
    // is created at the full level.
    if (rider && in_battle(store, rider->id) == rider) {
      const int more = p->level - (rider->unit ? rider->unit->level : 0);
      if (rider->unit) rider->unit->level = p->level;
      strengthen(*rider, more);
      // A purchase also heals a living rider to its new maximum. A dead one is left as it is.
      if (rider->health && !rider->health->dead) rider->health->hp = rider->health->hp_max.value();
      // The rider's auras are separate entities, tied to it only by source id, and do not follow
      // its level by themselves.
      for (const auto& [id, e] : store->entities) {
        if (e->aura && e->aura->source_id == rider->id) e->aura->level = p->level;
      }
    }
  }
  // A dead rider keeps its slot until its dead_lifetime has passed: dead at 100 with a lifetime of
  // 12, it is replaced after 112. The last case covers a living rider that left the battle. A
  // rider queued in one tick must be in the battle by the next call, or that case would call a
  // second one.
  const bool gone =
      !rider ||
      (utils::is_dead(rider) && zframe::time_exceeded(store->tick_ts - rider->health->death_ts,
                                                      rider->health->dead_lifetime)) ||
      (!utils::is_dead(rider) && !in_battle(store, rider->id));
  const Point rally = b.rally_pos.value_or(pos_of(self));
  if (gone) {
    EntityPtr s = entity_db.create_entity(b.soldier_type);
    if (!s) return;
    if (s->soldier) s->soldier->tower_id = self->id;
    place(*s, rally);
    if (!s->nav_rally) s->nav_rally.emplace();
    s->nav_rally->pos = rally;
    s->nav_rally->center = rally;
    s->nav_rally->new_ = true;
    if (s->unit) s->unit->level = p->level;
    strengthen(*s, p->level);
    queue_insert(store, s);
    rider = s;
  }
  // This comes after the replacement, so a rider created in this tick gets the move too. The sound
  // is played only for a living rider.
  if (b.rally_new) {
    b.rally_new = false;
    signals::emit(SGN_RALLY_POINT_CHANGED, in_battle(store, self->id));
    if (rider && rider->nav_rally) {
      rider->nav_rally->pos = rally;
      rider->nav_rally->center = rally;
      rider->nav_rally->new_ = true;
      if (!utils::is_dead(rider) && self->sound_events) {
        for (const std::string& id : self->sound_events->change_rally_point) sound_db.queue(id);
      }
    }
  }
}

// `angle` belongs to the tower's update, which waits for this coroutine. Writing to it makes the
// later idle and hand animations face the cloud's target.
zcore::Co<void> y_cloud(Store* store, Entity* self, int level, double& angle) {
  Attack* a = attack_at(self, 2);
  auto found = foremost(store, self, *a);
  if (!found) co_return;
  const EntityPtr enemy = found->foremost;
  a->ts = store->tick_ts;
  const double thrown = a->ts;
  angle = angle_between(pos_of(self), pos_of(enemy));
  shooter_plays(self, store, "pestilence", angle, false);
  co_await y_until(store, thrown, a->shoot_time.value_or(0));
  a = attack_at(self, 2);
  if (EntityPtr cloud = entity_db.create_entity(a->bullet.value_or("pestilence"))) {
    const NavPath& n = *enemy->nav_path;
    // The cloud is set three nodes ahead of the enemy, which walks into it, but not past the
    // lane's node count: from node 40 to 43, or to 42 on a lane of 42.
    const int ni = std::min(n.ni + 3, path_db.node_count(n.pi, n.spi));
    place(*cloud, path_db.node_pos(n.pi, n.spi, ni));
    if (cloud->aura) {
      // The source id ties the cloud to the tower that threw it.
      cloud->aura->source_id = self->id;
      cloud->aura->ts = store->tick_ts;
      cloud->aura->level = level;
    }
    queue_insert(store, cloud);
  }
  co_await utils::y_animation_wait(self, SHOOTER);
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript* script) {
  if (self->auras) {
    for (const Attack& a : self->auras->list) {
      // Only named auras with no cooldown are set up here. Each goes in once with the tower's
      // level, or 1 if the tower has none.
      if (a.cooldown.value_or(0) != 0 || !a.name) continue;
      EntityPtr aura = entity_db.create_entity(*a.name);
      if (!aura || !aura->aura) continue;
      place(*aura, pos_of(self));
      aura->aura->level = self->tower && self->tower->level ? *self->tower->level : 1;
      // The skeleton aura finds its tower through this id, and removes itself when that tower is
      // no longer in the battle.
      aura->aura->source_id = self->id;
      aura->aura->ts = store->tick_ts;
      queue_insert(store, aura);
    }
  }
  // The barrack's own set-up comes last and decides whether the tower is inserted.
  return tower_barrack::insert(self, store, script);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!attack_at(self, 2) || !self->barrack || !self->tower) {
    game_scripts::logger().error("(%s) %s lacks its two attacks or its barrack", self->id,
                                 self->template_name);
    co_return;
  }
  double angle = 3 * M_PI / 2;
  // Whether the hands are up. They stay up between bolts, so the raising animation plays once for
  // a run of shots.
  bool raised = false;
  int pestilence_seen = 0;
  attack_at(self, 1)->ts = store->tick_ts;
  while (true) {
    if (is_blocked(self)) {
      // The hands are lowered once at the start of a block. The idle animation is started here
      // because the `continue` skips the usual one.
      if (raised) {
        co_await y_hands(self, store, false, angle);
        raised = false;
        shooter_plays(self, store, "idle", angle, true);
      }
      co_await zcore::yield();
      continue;
    }
    // This is skipped while the tower is blocked, so rider purchases and rally moves wait with
    // their flags set until the block ends.
    rider_step(store, self);
    if (take_purchase(self, "pestilence", pestilence_seen)) {
      attack_at(self, 2)->ts = store->tick_ts;
    }
    const int pestilence = level_of(self, "pestilence");
    const Attack* cloud = attack_at(self, 2);
    if (pestilence > 0 &&
        zframe::time_exceeded(store->tick_ts - cloud->ts, cloud->cooldown.value())) {
      co_await y_cloud(store, self, pestilence, angle);
    }
    Attack* bolt = attack_at(self, 1);
    if (zframe::time_exceeded(store->tick_ts - bolt->ts, bolt->cooldown.value())) {
      auto found = foremost(store, self, *bolt);
      if (found) {
        const EntityPtr enemy = found->foremost;
        angle = angle_between(pos_of(self) + Point{0, 71}, pos_of(enemy));
        // Raising the hands takes its whole animation, and the bolt's time is stamped only
        // afterwards, so the cooldown runs from the shot and not from the raising.
        if (!raised) {
          co_await y_hands(self, store, true, angle);
          raised = true;
        }
        const int facing = shooter_plays(self, store, "shoot_loop", angle, true);
        bolt = attack_at(self, 1);
        bolt->ts = store->tick_ts;
        co_await y_until(store, bolt->ts, bolt->shoot_time.value_or(0));
        bolt = attack_at(self, 1);
        if (EntityPtr b = create_shot(self, *bolt, pos_of(self) + start_offset(*bolt, facing))) {
          // The enemy was chosen before the waits, but its position is read only now.
          b->bullet->to = pos_of(enemy);
          b->bullet->target_id = enemy->id;
          queue_insert(store, b);
        }
      } else if (raised) {
        // The hands go down only when a bolt is due and nobody is in range. The bolt's time stays
        // as it was, so the search is repeated each tick.
        co_await y_hands(self, store, false, angle);
        raised = false;
      }
    }
    // With the hands raised, an idle animation would replace the shooting pose between two bolts.
    if (!raised) {
      idle(self, store, angle, std::max(attack_at(self, 1)->ts, attack_at(self, 2)->ts));
    }
    co_await zcore::yield();
  }
}

}  // namespace tower_necromancer

// ---- raising skeletons ----------------------------------------------------------------------

namespace necromancer_aura {

namespace {

int living_skeletons_of(const Store* store, int tower_id) {
  int n = 0;
  utils::each_soldier(store->entities, [&](const EntityPtr& e) {
    // The death rider carries the same tower id as the skeletons. It is left out so that it does
    // not use up one of their places.
    if (e->soldier && e->soldier->tower_id == tower_id && utils::is_alive(e) &&
        e->template_name != "soldier_death_rider") {
      ++n;
    }
  });
  return n;
}

bool raisable(const Store* store, const Entity& e, Point centre, double range) {
  if (!e.enemy || !e.health || !e.health->dead || e.pending_removal) return false;
  if (e.health->last_damage_types & DAMAGE_EAT) return false;
  // raise sets this ban on a corpse it has used, so the same corpse is not raised twice.
  if (e.vis && (e.vis->bans & F_SKELETON)) return false;
  // A corpse can be raised only from half a second before its lifetime ends: with a lifetime of 2
  // s, from 1.5 s after death.
  if (!zframe::time_reached(store->tick_ts - e.health->death_ts, e.health->dead_lifetime - 0.5)) {
    return false;
  }
  return utils::is_inside_ellipse(pos_of(&e), centre, range);
}

void raise(Store* store, const NecromancerAura& n, const EntityPtr& corpse, int tower_id) {
  // Marked before the skeleton is created, so that another necromancer's aura passes over this
  // corpse in the same tick.
  if (corpse->vis) corpse->vis->bans |= F_SKELETON;
  corpse->health->delete_after = 0;
  // The limit itself still gives an ordinary skeleton: with a limit of 500, a corpse of 500 hit
  // points does and one of 501 gives a knight.
  const bool knight = corpse->health->hp_max.value() > n.min_health_for_knight;
  EntityPtr s = entity_db.create_entity(knight ? "soldier_skeleton_knight" : "soldier_skeleton");
  if (!s) return;
  Point offset = corpse->enemy->necromancer_offset;
  // The offset is meant for an unmirrored corpse, so (10, 4) becomes (-10, 4) when the sprite is
  // flipped.
  if (const Sprite* sp = utils::first_sprite(corpse.get()); sp && sp->flip_x) offset.x = -offset.x;
  const Point at = pos_of(corpse) + offset;
  place(*s, at);
  if (!s->nav_rally) s->nav_rally.emplace();
  // The skeleton's rally point is the spot where it rises, not the tower's rally point.
  s->nav_rally->pos = at;
  s->nav_rally->center = at;
  // living_skeletons_of counts by this id, so without it the tower's limit would not hold.
  if (s->soldier) s->soldier->tower_id = tower_id;
  queue_insert(store, s);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const NecromancerAura* n = self->get<NecromancerAura>();
  if (!self->aura || !n) {
    game_scripts::logger().error("(%s) %s lacks its aura or limits", self->id, self->template_name);
    script_utils::remove_self(store, self);
    co_return;
  }
  // Empty at first, so the first cycle runs at once instead of after a cycle time.
  std::optional<double> last_cycle;
  while (true) {
    EntityPtr tower = in_battle(store, self->aura->source_id);
    if (!tower) {
      script_utils::remove_self(store, self);
      co_return;
    }
    if (!last_cycle || zframe::time_reached(store->tick_ts - *last_cycle, self->aura->cycle_time)) {
      last_cycle = store->tick_ts;
      const int group = store->count_groups[n->count_group_type][n->count_group_name];
      // The tighter of the two limits counts. With 3 of 4 skeletons for the tower and 10 of 12 in
      // the group, there is room for 1. At 0 or below, the loop stops before taking a corpse.
      const int room = std::min(n->max_skeletons_tower - living_skeletons_of(store, tower->id),
                                n->count_group_max - group);
      // The reach is the tower's attack range, read anew each cycle, while the centre is the
      // aura's own position.
      const double range = tower->attacks ? tower->attacks->range : 0;
      std::vector<EntityPtr> corpses;
      // The oldest corpses first (id order), so a seeded battle repeats.
      for (const auto& [id, e] : store->entities) {
        if (static_cast<int>(corpses.size()) >= room) break;
        if (e && raisable(store, *e, pos_of(self), range)) corpses.push_back(e);
      }
      // The corpses are gathered first and raised afterwards, so the walk over the entities is
      // finished before raising begins.
      for (const EntityPtr& c : corpses) raise(store, *n, c, tower->id);
    }
    co_await zcore::yield();
  }
}

}  // namespace necromancer_aura

// ---- the poison cloud -----------------------------------------------------------------------

namespace pestilence {

namespace {

// A decal of the cloud: fades in over 0.1 s, holds until the end and fades out 1.2 s later.
void cloud_decal(Store* store, const char* tpl, Point at, double duration, double shift) {
  EntityPtr d = entity_db.create_entity(tpl);
  if (!d) return;
  place(*d, at);
  if (Sprite* s = utils::first_sprite(d.get())) {
    s->ts = store->tick_ts;
    // The shift gives copies made in the same tick different places in their animation.
    s->time_offset = shift;
  }
  if (d->tween) {
    TweenProp alpha;
    alpha.name = "alpha";
    for (auto [time, value] : {std::pair{0.0, 0.0}, std::pair{0.1, 255.0},
                               std::pair{duration, 255.0}, std::pair{duration + 1.2, 0.0}}) {
      TweenKey k;
      k.time = time;
      k.value = value;
      alpha.keys.push_back(k);
    }
    // This replaces all the tween properties of the decal's template. For a duration of 4 s, the
    // alpha keys lie at 0, 0.1, 4 and 5.2 s.
    d->tween->props = {alpha};
  }
  queue_insert(store, d);
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript* script) {
  // The common aura set-up must succeed first, and a refused cloud leaves no decals behind.
  if (!aura_apply_mod::insert(self, store, script)) return false;
  const Aura& a = *self->aura;
  // A fixed duration wins over the level's. Otherwise 3 s with 1 s per level gives 5 s at level 2,
  // and the decals are timed to that.
  const double duration = a.actual_duration.value_or(a.duration + a.duration_inc * a.level);
  const Point at = pos_of(self);
  const Point smoke[] = {{-17, 5}, {6, 13}, {3, -5}, {23, 3}};
  // Level 3 gives five spots, each with one cloud decal, four smoke decals and one opening puff.
  // All are placed at random around the centre and are only for show.
  for (int i = 0; i < 2 + a.level; ++i) {
    const Point spot = at + Point{static_cast<double>(zcore::random(-42, 42)),
                                  static_cast<double>(zcore::random(-42, 42))};
    cloud_decal(store, "decal_necro_pestilence", spot, duration, 0);
    for (int k = 0; k < 4; ++k) {
      cloud_decal(store, "decal_pestilence_smoke", spot + smoke[k], duration, 0.2 * (k + 1));
    }
    if (EntityPtr puff = entity_db.create_entity("decal_pestilence_start_smoke")) {
      place(*puff, spot);
      if (Sprite* s = utils::first_sprite(puff.get())) {
        s->ts = store->tick_ts;
        // A small random offset keeps the puffs from playing in step.
        s->time_offset = script_utils::fts(zcore::random(0, 3));
      }
      queue_insert(store, puff);
    }
  }
  return true;
}

}  // namespace pestilence

// ---- the death rider's bonus ----------------------------------------------------------------

namespace mod_death_rider {

bool insert(Entity* self, Store* store, MainScript*) {
  const DeathRiderMod* m = self->get<DeathRiderMod>();
  EntityPtr t = self->modifier ? in_battle(store, self->modifier->target_id) : nullptr;
  // Returning false refuses the modifier when its target is missing, dead or without health,
  // before anything has been changed.
  if (!m || !t || !t->health || utils::is_dead(t)) return false;
  script_utils::armor_inc(t.get(), m->extra_armor);
  // The factor is multiplied in and divided out again in remove, so bonuses from several sources
  // can come and go in any order.
  if (t->unit) t->unit->damage_factor *= m->inflicted_damage_factor;
  return true;
}

bool remove(Entity* self, Store* store, MainScript*) {
  const DeathRiderMod* m = self->get<DeathRiderMod>();
  EntityPtr t = self->modifier ? in_battle(store, self->modifier->target_id) : nullptr;
  // Unlike insert, this does not ask whether the target is alive: a dead one still in the battle
  // gets its bonus taken back. One that has left has nothing to restore.
  if (!m || !t) return true;
  // The same two amounts as in insert must be undone here, or each bonus that ends would leave a
  // change behind.
  script_utils::armor_dec(t.get(), m->extra_armor);
  if (t->unit) t->unit->damage_factor /= m->inflicted_damage_factor;
  return true;
}

}  // namespace mod_death_rider

}  // namespace scripts

namespace game_scripts {

void register_towers_mage() {
  using namespace scripts;
  // Each entry names only the functions this code supplies, and the others keep their default. The
  // string is the name under which the family is looked up, so it must match exactly.
  family_scripts::add("tower_archmage", {.insert = &tower_archmage::insert,
                                         .update = &tower_archmage::update,
                                         .remove = &tower_archmage::remove});
  family_scripts::add("twister", {.insert = &twister::insert, .update = &twister::update});
  family_scripts::add("tower_necromancer",
                      {.insert = &tower_necromancer::insert, .update = &tower_necromancer::update});
  family_scripts::add("necromancer_aura", {.update = &necromancer_aura::update});
  family_scripts::add("pestilence", {.insert = &pestilence::insert});
  family_scripts::add("mod_death_rider",
                      {.insert = &mod_death_rider::insert, .remove = &mod_death_rider::remove});
}

}  // namespace game_scripts
