/*
 * Drives a boss that alternates between walking its path and perching on a totem, together with
 * the lianas its call sends out and the path placement of the small apes. The boss's coroutine
 * drops it in from the sky, then repeats one decision per pass: death, stun, totem actions, or on
 * the ground a call, a heal, a fight or a walk step. A leap onto the totem can only follow a call,
 * and a timer brings it down again. `nav_path->pi` is the shared record of its side, so switching
 * it on the totem also decides where barrels fly and where it lands.
 */
#include "vh2/bosses/scripts_gorilla.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/script_utils_enemy_attack.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/game_scripts.h"

namespace scripts::eb_gorilla {

namespace {

using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;
using zframe::time_exceeded;

// Its attack records, in the template's order.
constexpr size_t CALL = 0;
constexpr size_t HEAL = 1;
// The highest index of the three; `update` refuses to run unless the attack list reaches it.
constexpr size_t BARREL = 2;
// Drawn a little in front of the totem while it stands on it.
constexpr double ON_TOWER_SORT_Y_OFFSET = -35;

void queue_sounds(const SoundIds& ids) {
  for (const std::string& id : ids) sound_db.queue(id);
}

// Silent when the entity has no sound events or none under `key`.
void queue_event_sound(const Entity* self, const char* key) {
  if (!self->sound_events) return;
  auto it = self->sound_events->more.find(key);
  if (it != self->sound_events->more.end()) queue_sounds(it->second);
}

void queue_attack_sound(const Attack& a) {
  if (a.sound) sound_db.queue(*a.sound);
}

// An empty `sort_y_offset` clears the old one, which is how the perch's offset disappears when the
// boss jumps down.
void set_z(Entity* self, double z, std::optional<double> sort_y_offset) {
  if (Sprite* s = utils::first_sprite(self)) {
    s->z = z;
    s->sort_y_offset = sort_y_offset;
  }
}

// The coroutine keeps only the pointer `name`, so the text must outlive the animation; the callers
// here pass literals.
zcore::Co<void> y_play(Store* store, Entity* self, const char* name,
                       std::optional<bool> flip = std::nullopt) {
  co_await utils::y_animation_play(self, std::string(name), flip, store->tick_ts);
}

// Returns at once, so that `y_jump` can move the boss while the loop plays.
void loop_fly(Store* store, Entity* self, std::optional<bool> flip = std::nullopt) {
  utils::animation_start(self, "fly", flip, store->tick_ts, utils::Loop(true));
}

Point node_pos(const NavPath& n) {
  return path_db.node_pos(n.pi, n.spi, n.ni);
}

// Path 2 is the right-hand side and any other counts as left. The answer changes as soon as
// `y_hop` writes `pi`, so code that spans a switch has to remember the old side.
bool on_right(const Entity* self) {
  return self->nav_path->pi == 2;
}

// Whether the far end of the other path is still more than `nodes_limit` nodes ahead.
bool far_from_end(const Entity* self, const GorillaBoss& b) {
  // The other path is measured because a hop can bring the boss down there with the same node
  // index. With 100 nodes there and a limit of 30, node 69 still passes (31 left) and node 70 does
  // not.
  const int other = on_right(self) ? 1 : 2;
  return path_db.node_count(other, 1) - self->nav_path->ni > b.nodes_limit;
}

// The call: `count` lianas, 0.3 s apart, each from the screen edge of a random path towards a
// node of its first range (by `liana_first_range_chance`) or its second.
void send_lianas(Store* store, const Attack& call, const GorillaBoss& b) {
  const int count = call.count.value_or(1);
  for (int i = 1; i <= count; ++i) {
    const int pi = zcore::random(1, 2);
    const int area = zcore::random() < b.liana_first_range_chance ? 1 : 2;
    // A path without ranges loses only this liana, so a call may send fewer than `count`.
    if (static_cast<int>(b.liana_node_ranges.size()) < pi) continue;
    const std::vector<int>& ranges = b.liana_node_ranges[static_cast<size_t>(pi - 1)];
    // The ranges lie flat as first/last pairs: area 1 reads elements 0 and 1, area 2 reads 2 and 3
    // and so needs at least four elements.
    const size_t first = static_cast<size_t>(area - 1) * 2;
    if (ranges.size() < first + 2) continue;
    const int ni = zcore::random(ranges[first], ranges[first + 1]);
    const int spi = zcore::random(1, 3);
    const Point dest = path_db.node_pos(pi, spi, ni);
    EntityPtr liana = entity_db.create_entity(call.entity.value_or("gorilla_small_liana"));
    if (!liana) return;
    const bool from_right = pi == 2;
    // The height comes from the destination node; only x depends on the side.
    if (!liana->pos) liana->pos.emplace();
    *liana->pos =
        Point{from_right ? store->visible_coords.right : store->visible_coords.left, dest.y};
    // The flip also carries the side to the liana's own `update`, which picks its spawn offset by
    // it.
    if (Sprite* s = utils::first_sprite(liana.get())) s->flip_x = from_right;
    GorillaLiana& l = liana->ensure<GorillaLiana>();
    l.spawn_dest = dest;
    // The first liana has no delay and the third waits 0.6 s. A skipped one leaves its gap, since
    // the delay follows `i`.
    l.delay = 0.3 * (i - 1);
    script_utils::queue_insert(store, liana);
  }
}

void heal(Store* store, Entity* self, const GorillaBoss& b) {
  Health& h = *self->health;
  // Capped at the maximum: with 950 of 1000 and a heal of 100 the result is 1000. `hp_max` must
  // hold a value.
  h.hp = std::clamp(h.hp.value_or(0) + b.heal_hp, 0.0, h.hp_max.value());
  queue_attack_sound(self->attacks->list[HEAL]);
  const Sprite* s = utils::first_sprite(self);
  script_utils::insert_sprite(store, "fx_gorilla_boss_heal", pos_of(self),
                              s ? std::optional<bool>(s->flip_x) : std::nullopt, 0.0);
}

bool needs_heal(const Entity* self, const GorillaBoss& b) {
  const Health& h = *self->health;
  // Testing the maximum first avoids a division by zero. The comparison is strict: with a factor
  // of 0.5, 499 of 1000 asks for a heal and 500 does not.
  return h.hp && h.hp_max.value() > 0 && *h.hp / h.hp_max.value() < b.heal_below_factor;
}

// A random target of the barrel inside its range on the boss's own side of the totem.
EntityPtr barrel_target(const Store* store, const Entity* self, const Attack& a) {
  const Point at = pos_of(self);
  const bool right = on_right(self);
  // Captures position and side by value. A target at exactly the boss's x belongs to neither side
  // and is never picked.
  const utils::TargetFilter own_side = [at, right](Entity* e, Point) {
    const double x = pos_of(e).x;
    return right ? x > at.x : x < at.x;
  };
  return utils::find_random_target(store->entities, at, a.min_range.value_or(0),
                                   a.max_range.value_or(0), a.vis_flags, a.vis_bans, own_side);
}

void throw_barrel(Store* store, Entity* self, const Attack& a, const EntityPtr& target) {
  EntityPtr barrel = entity_db.create_entity(a.bullet.value_or("gorilla_boss_barrel"));
  // Nothing is thrown here, yet the cooldown is already spent, as `update` stamps it before the
  // wind-up.
  if (!barrel || !barrel->bullet) return;
  const bool right = on_right(self);
  Point offset = a.bullet_start_offset && !a.bullet_start_offset->empty()
                     ? a.bullet_start_offset->front()
                     : Point{};
  // The offset is written for the right-hand side and mirrored for the left: an x of 20 becomes
  // -20.
  if (!right) offset.x = -offset.x;
  const Point from = pos_of(self) + offset;
  if (!barrel->pos) barrel->pos.emplace();
  *barrel->pos = from;
  Bullet& bb = *barrel->bullet;
  bb.from = from;
  // Aims at where the target stands at release, not where it stood when `update` chose it before
  // the wind-up.
  bb.to = pos_of(target);
  bb.target_id = target->id;
  bb.source_id = self->id;
  if (right && bb.rotation_speed) bb.rotation_speed = -*bb.rotation_speed;
  script_utils::queue_insert(store, barrel);
}

// The leap onto the totem from the boss's path side; it lands banning blocks.
zcore::Co<void> y_leap_to_tower(Store* store, Entity* self, Point perch) {
  const bool right = on_right(self);
  // Current blockers are let go before new ones are banned. `F_BLOCK` then stays until
  // `y_jump_down` has finished, while `F_FREEZE` covers only the leap itself.
  utils::unblock_all(store, *self);
  self->vis->bans |= F_BLOCK | F_FREEZE;
  script_utils::insert_sprite(store, "fx_gorilla_boss_jump_smoke", pos_of(self), std::nullopt,
                              0.45);
  co_await y_play(store, self, "jump", right);
  queue_event_sound(self, "jump_to_tower");
  loop_fly(store, self, right);
  // The sky layer is for the flight only; on landing the boss returns to the object layer with the
  // perch's offset.
  set_z(self, Z_OBJECTS_SKY, std::nullopt);
  co_await y_jump(store, self, pos_of(self), perch);
  set_z(self, Z_OBJECTS, ON_TOWER_SORT_Y_OFFSET);
  co_await y_play(store, self, "jump_reach", right);
  self->vis->bans &= ~F_FREEZE;
}

// The jump down onto the path of its side; from the right-hand side further along.
zcore::Co<void> y_jump_down(Store* store, Entity* self) {
  const bool right = on_right(self);
  // Must come before the landing point is computed from `nav_path`, so that the boss lands on the
  // node it walks on from. On the left the index stays as it was.
  if (right) self->nav_path->ni += self->get<GorillaBoss>()->jump_down_advance_nodes;
  self->vis->bans |= F_FREEZE;
  co_await y_play(store, self, "jump_down_start");
  loop_fly(store, self, !right);
  set_z(self, Z_OBJECTS_SKY, std::nullopt);
  co_await y_jump(store, self, pos_of(self), node_pos(*self->nav_path));
  set_z(self, Z_OBJECTS, std::nullopt);
  queue_event_sound(self, "drop_from_sky");
  co_await y_play(store, self, "jump_down_end");
  // Lifts the block ban kept since the leap, only once the landing animation is over.
  self->vis->bans &= ~(F_BLOCK | F_FREEZE);
}

// The hop to the totem's other side, switching the path side with it.
zcore::Co<void> y_hop(Store* store, Entity* self) {
  // A copy taken before the first wait, so a hop already begun keeps its positions. Both must be
  // set, which holds because `update` leaps only when it has the two.
  const GorillaBoss b = *self->get<GorillaBoss>();
  const bool from_left = !on_right(self);
  self->vis->bans |= F_FREEZE;
  co_await y_play(store, self, "tower_flip_start");
  *self->pos = from_left ? b.tower_pos_right.value() : b.tower_pos_left.value();
  // Position and path change with no wait between them, so no tick sees the boss on one side and
  // its path on the other.
  self->nav_path->pi = from_left ? 2 : 1;
  co_await y_play(store, self, "tower_flip_end", from_left);
  self->vis->bans &= ~F_FREEZE;
}

// The fight against the blocker: false when it broke off.
zcore::Co<bool> y_fight_blocker(Store* store, Entity* self) {
  // Takes the first blocker, so the list must not be empty; `update` checks that before calling.
  EntityPtr blocker = script_utils::in_battle(store, self->enemy->blockers.front());
  bool arrived = co_await script_utils::y_wait_for_blocker(store, self, blocker);
  if (!arrived) co_return false;
  while (script_utils::can_melee_blocker(store, self, blocker)) {
    bool done = co_await script_utils::y_enemy_melee_attacks(store, self, blocker);
    if (!done) co_return false;
    co_await zcore::yield();
  }
  // The blocker can no longer be fought; the caller looks at the blocker list again before
  // walking.
  co_return true;
}

// The other enemies are killed before the animation starts, and the signal goes out only after it
// ends, so listeners hear of the death once it has been shown.
zcore::Co<void> y_die(Store* store, Entity* self) {
  queue_sounds(self->sound_events->death);
  level_utils::kill_all_enemies(store, true);
  co_await y_play(store, self, "death");
  signals::emit(SGN_BOSS_KILLED, script_utils::in_battle(store, self->id));
}

}  // namespace

Stats get_info(const Entity* self) {
  return enemy_basic::get_info(self);
}

bool insert(Entity* self, Store*, MainScript*) {
  if (self->melee) self->melee->order = utils::attack_order(self->melee->attacks);
  return true;
}

zcore::Co<void> y_jump(Store* store, Entity* self, Point from, Point to,
                       std::optional<double> flight_time) {
  // Without a given time the arc lasts 23 frames plus one for each full 60 units of distance: 300
  // units make 28 frames.
  const double t = flight_time.value_or((23 + std::floor(zcore::V::dist(from.x, from.y, to.x, to.y) / 60)) / FPS);
  const Point speed = script_utils::initial_parabola_speed(from, to, t, JUMP_GRAVITY);
  const double start = store->tick_ts;
  while (true) {
    // The arc is run through at double speed, so a `t` of 1.0 lands after about half a second.
    const double flown = 2 * (store->tick_ts - start);
    if (time_exceeded(flown, t)) break;
    *self->pos = script_utils::position_in_parabola(flown, from, speed, JUMP_GRAVITY);
    co_await zcore::yield();
  }
  *self->pos = to;
  // The loop stops before sampling the end of the arc, so the exact target is set by hand and held
  // for one tick before the caller goes on.
  co_await zcore::yield();
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->attacks || self->attacks->list.size() <= BARREL || !self->nav_path || !self->pos ||
      !self->health || !self->vis || !self->enemy || !self->idle_flip) {
    game_scripts::logger().error("(%s) %s lacks the great ape's records", self->id,
                                 self->template_name);
    co_return;
  }
  GorillaBoss& b = self->ensure<GorillaBoss>();
  // The references below live as long as this coroutine, across all its waits, so the attack list
  // must not be resized or replaced while the boss runs.
  std::vector<Attack>& attacks = self->attacks->list;
  Attack& call = attacks[CALL];
  Attack& heal_attack = attacks[HEAL];
  Attack& barrel = attacks[BARREL];
  // Both positions are needed, since a hop uses the opposite one; lacking either only rules out
  // the leap.
  if (!b.tower_pos_left || !b.tower_pos_right) {
    game_scripts::logger().warning("(%s) %s has no totem: it stays on the ground", self->id,
                                   self->template_name);
  }

  // The drop from the sky, and a first call that only shows.
  loop_fly(store, self);
  set_z(self, Z_OBJECTS_SKY, std::nullopt);
  co_await y_jump(store, self, pos_of(self), node_pos(*self->nav_path), 1.0);
  set_z(self, Z_OBJECTS, std::nullopt);
  queue_event_sound(self, "drop_from_sky");
  co_await y_play(store, self, "jump_down_end");
  queue_attack_sound(call);
  co_await y_play(store, self, "call");
  bool on_tower = false;
  double tower_ts = store->tick_ts;
  // Every cooldown starts at the end of the entrance, so the first real call comes a full cooldown
  // later.
  call.ts = heal_attack.ts = barrel.ts = tower_ts;

  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    const double now = store->tick_ts;
    // Tested before the stun, so a boss that dies stunned still dies at once. A death during an
    // animation awaited below is noticed when control returns to a check.
    if (is_dead(self)) {
      co_await y_die(store, self);
      co_return;
    }
    // Cooldowns compare timestamps, so they keep running while the boss is stunned.
    if (is_stunned(self)) {
      co_await zcore::yield();
      continue;
    }

    if (on_tower) {
      if (time_exceeded(now - tower_ts, b.on_tower_time)) {
        co_await y_jump_down(store, self);
        on_tower = false;
        // Gives the boss a full call cooldown on the ground before it can call, and so leap,
        // again.
        call.ts = store->tick_ts;
        continue;
      }
      if (time_exceeded(now - self->idle_flip->ts, self->idle_flip->cooldown)) {
        // Stamped before the hop, so the hop's own animations count towards the next cooldown.
        self->idle_flip->ts = now;
        co_await y_hop(store, self);
      }
      // Reads the clock afresh because a hop may have taken several ticks since `now`. When no
      // target is found the stamp stays, and the search repeats on the next pass.
      if (time_exceeded(store->tick_ts - barrel.ts, barrel.cooldown.value_or(0))) {
        if (EntityPtr target = barrel_target(store, self, barrel)) {
          barrel.ts = store->tick_ts;
          utils::animation_start(self, barrel.animation.value_or("throw_barrel"), std::nullopt,
                                 store->tick_ts, utils::Loop(false));
          bool waited = co_await utils::y_wait(store, barrel.shoot_time.value_or(0));
          (void)waited;
          // A stun at the end of the wind-up cancels the throw, but its cooldown remains spent.
          if (is_stunned(self)) continue;
          throw_barrel(store, self, barrel, target);
          co_await utils::y_animation_wait(self);
        }
      }
      co_await zcore::yield();
      continue;
    }

    if (time_exceeded(now - call.ts, call.cooldown.value_or(0))) {
      // This stamp makes a call broken by a stun cost its full cooldown; the one after the lianas
      // restarts the count from the end of a completed call.
      call.ts = now;
      queue_attack_sound(call);
      co_await y_play(store, self, "call");
      if (is_stunned(self)) continue;
      send_lianas(store, call, b);
      call.ts = store->tick_ts;
      co_await zcore::yield();
      // The state may have changed during the yield; a stunned or dead boss must not start the
      // leap.
      if (is_stunned(self) || is_dead(self)) continue;
      if (b.tower_pos_left && b.tower_pos_right && far_from_end(self, b)) {
        const Point perch = on_right(self) ? *b.tower_pos_right : *b.tower_pos_left;
        co_await y_leap_to_tower(store, self, perch);
        on_tower = true;
        tower_ts = store->tick_ts;
        // The first hop comes a full cooldown after landing. The barrel's clock is left alone, so
        // a barrel that became ready on the ground can fly at once.
        self->idle_flip->ts = tower_ts;
      }
      continue;
    }
    // Being healthy costs nothing: the stamp moves only when a heal happens, so a ready heal fires
    // as soon as health falls below the factor.
    if (time_exceeded(now - heal_attack.ts, heal_attack.cooldown.value_or(0)) &&
        needs_heal(self, b)) {
      heal_attack.ts = now;
      // The health is added before the animation, so an interruption cannot take it away.
      heal(store, self, b);
      co_await y_play(store, self, "heal");
      continue;
    }
    if (!self->enemy->blockers.empty()) {
      bool fought = co_await y_fight_blocker(store, self);
      if (!fought) continue;
    }
    // Asked again because the fight may have emptied the list; if so, the boss walks in this same
    // pass.
    if (self->enemy->blockers.empty()) {
      bool walked = co_await script_utils::y_enemy_walk_step(store, self);
      // A refused step ends the whole coroutine, not just the pass.
      if (!walked) co_return;
      continue;
    }
    co_await zcore::yield();
  }
}

}  // namespace scripts::eb_gorilla

namespace scripts::gorilla_small_liana {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const GorillaLiana* l = self->get<GorillaLiana>();
  Sprite* s = utils::first_sprite(self);
  if (!l || !s || !self->pos) co_return;
  // Copied so that the waits below do not depend on the component staying in place.
  const GorillaLiana liana = *l;
  s->hidden = true;
  bool waited = co_await utils::y_wait(store, liana.delay);
  s->hidden = false;
  // Restarts the sprite's clock, so its animation begins when it appears and not when the liana
  // was inserted.
  s->ts = store->tick_ts;
  const bool from_right = s->flip_x;
  // One tick shorter than `spawn_time`.
  waited = co_await utils::y_wait(store, liana.spawn_time - store->tick_length);
  (void)waited;
  if (EntityPtr falling = entity_db.create_entity(liana.spawn_name)) {
    const Point from =
        utils::pos_of(self) + (from_right ? liana.spawn_offset_right : liana.spawn_offset_left);
    if (!falling->pos) falling->pos.emplace();
    *falling->pos = from;
    if (falling->bullet) {
      falling->bullet->from = from;
      // Without a destination the bullet ends where it starts.
      falling->bullet->to = liana.spawn_dest.value_or(from);
    }
    if (Sprite* f = utils::first_sprite(falling.get())) f->flip_x = from_right;
    script_utils::queue_insert(store, falling);
  }
  // The liana outlasts what it dropped until its own animation is done, and only then removes
  // itself.
  co_await utils::y_animation_wait(self);
  script_utils::remove_self(store, self);
}

}  // namespace scripts::gorilla_small_liana

namespace scripts::enemy_gorilla_small {

bool insert(Entity* self, Store* store, MainScript* script) {
  const Point at = utils::pos_of(self);
  const std::vector<PathDb::NearestNode> near = path_db.nearest_nodes(at.x, at.y);
  if (near.empty()) {
    game_scripts::logger().error("could not insert enemy_gorilla_small: no nodes near %s,%s",
                                 at.x, at.y);
    return false;
  }
  if (!self->nav_path) self->nav_path.emplace();
  self->nav_path->pi = near.front().pi;
  self->nav_path->spi = near.front().spi;
  // Starts three nodes beyond the first one found: node 40 gives 43. The path is filled in before
  // `enemy_basic::insert` runs, so that call already finds it set.
  self->nav_path->ni = near.front().ni + 3;
  return enemy_basic::insert(self, store, script);
}

}  // namespace scripts::enemy_gorilla_small

namespace game_scripts {

// Functions left out of an entry keep their defaults: the liana brings only an `update`, the small
// ape only an `insert`.
void register_gorilla() {
  using namespace scripts;
  family_scripts::add("eb_gorilla", {.get_info = &eb_gorilla::get_info,
                                     .insert = &eb_gorilla::insert,
                                     .update = &eb_gorilla::update});
  family_scripts::add("gorilla_small_liana", {.update = &gorilla_small_liana::update});
  family_scripts::add("enemy_gorilla_small", {.insert = &enemy_gorilla_small::insert});
}

}  // namespace game_scripts
