// The mirage, her illusions and her shadows:
//   "scripts.hero_mirage.*"               get_info, level_up, insert, update;
//   "scripts.soldier_mirage_illusion.*"   insert, update;
//   "scripts.mirage_shadow.*"             insert, update.
// She blocks, strikes and shoots; a dodged blow leaves an illusion holding the enemy and puts her
// further down its path; the lethal strike steps out behind an enemy and strikes (killing
// outright at its chance, never a boss); the shadow dance sends running shadows at enemies.
#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier_attack.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/scripts_heroes.h"

namespace scripts {

namespace {

using bullet_parts::dist;
using bullet_parts::in_battle;
using bullet_parts::remove_self;
using utils::is_alive;
using utils::is_dead;
using utils::pos_of;

// Shared by all three: the dodging mirage, the illusion as it ends, and a shadow that loses its
// target.
constexpr const char* SMOKE = "fx_mirage_smoke";

void play(const SoundIds& ids) {
  bullet_parts::play(ids);
}

// Takes the position at the moment of the call, so call it before the entity is moved or removed.
void smoke_at(Store* store, const Entity* e) {
  script_utils::insert_sprite(store, SMOKE, pos_of(e));
}

}  // namespace

// ---- the mirage -----------------------------------------------------------------------------

namespace hero_mirage {

namespace {

// How far along the enemy's path she reappears after a dodge, and how many nodes must lie beyond
// that on the side she goes to.
constexpr int DODGE_NODES = 12;
// With both constants, a side has room when more than 32 nodes lie on it: at 33 nodes to the goal
// 12 < 13 holds and she goes ahead; at 32 she doesn't, and the nodes from the start are tested the
// same way.
constexpr int DODGE_MARGIN = 20;

// The static empty set gives the returned reference something lasting to point at when the entity
// has no such sound. The strike plays this sound twice, on leaving and on going back.
const SoundIds& lethal_vanish(const Entity* self) {
  static const SoundIds none;
  if (!self->sound_events) return none;
  auto it = self->sound_events->more.find("lethal_vanish");
  return it == self->sound_events->more.end() ? none : it->second;
}

// The node of the enemy's path she reappears on: 12 nodes ahead of it (or behind it, when too
// few lie ahead), the first land node on the way back toward it; its own node when neither side
// has room.
int dodge_node(const Entity& enemy) {
  // The caller has to make sure that the enemy has a nav_path; it is dereferenced here without a
  // test.
  const NavPath& n = *enemy.nav_path;
  const int to_goal = path_db.nodes_to_goal(n.pi, n.ni).first;
  const int from_start = path_db.nodes_from_start(n.pi, n.ni);
  int dir = 0;
  if (DODGE_NODES < to_goal - DODGE_MARGIN) {
    dir = 1;
  } else if (DODGE_NODES < from_start - DODGE_MARGIN) {
    dir = -1;
  }
  if (dir == 0) return n.ni;
  // From node 100 going ahead, this tries 112, 111 and so on down to 100, skipping nodes that are
  // invalid or not plain land. Going behind, it starts at 88 and climbs back.
  for (int k = DODGE_NODES; k >= 0; --k) {
    const int ni = n.ni + dir * k;
    if (!path_db.is_node_valid(n.pi, ni)) continue;
    const Point p = path_db.node_pos(n.pi, n.spi, ni);
    if (grid_db.cell_is_only(p.x, p.y, TERRAIN_LAND)) return ni;
  }
  return n.ni;
}

// The shadow dodge: she vanishes, an illusion takes her place in the fight and she reappears
// further along the enemy's path, which becomes her rally point.
zcore::Co<void> y_shadow_dodge(Store* store, Entity* self) {
  // Cleared before the first wait, since update enters the dodge while this flag is set; left set,
  // the next pass could dodge again.
  self->dodge->active = false;
  sound_db.queue("HeroMirageShadowDodge");
  utils::animation_start(self, "disappear", std::nullopt, store->tick_ts, utils::Loop(false));
  bool broken = co_await utils::y_wait(store, script_utils::fts(3));
  (void)broken;
  smoke_at(store, self);
  co_await utils::y_animation_wait(self);

  // Looked up by id after the vanish animation, as the enemy may have died or left meanwhile. Then
  // no illusion is made and she reappears where she stood.
  EntityPtr enemy = self->soldier ? in_battle(store, self->soldier->target_id) : nullptr;
  if (enemy && is_alive(enemy) && enemy->nav_path) {
    if (EntityPtr ill = entity_db.create_entity("soldier_mirage_illusion")) {
      // The illusion copies her spot and facing, so this has to come before she is moved below.
      bullet_parts::place(*ill, pos_of(self));
      if (Sprite* s = utils::first_sprite(ill.get())) s->flip_x = hero_frame::flipped(self);
      script_utils::queue_insert(store, ill);
      utils::replace_blocker(store, *self, *ill);
    }
    // She keeps the enemy's own path and sub-path; only the node differs.
    const NavPath& n = *enemy->nav_path;
    const Point to = path_db.node_pos(n.pi, n.spi, dodge_node(*enemy));
    *self->pos = to;
    // Her walk must end at the new spot too: with the old destination left in place, her motion
    // would still point to where she vanished.
    if (self->motion) {
      self->motion->dest = to;
      self->motion->arrived = true;
    }
    // Both rally fields move with her, so that the rally point agrees with where she now stands
    // and doesn't call her back.
    if (self->nav_rally) {
      self->nav_rally->center = to;
      self->nav_rally->pos = to;
    }
  }
  co_await utils::y_animation_play(self, std::string("appear"), std::nullopt, store->tick_ts, 1);
}

// The enemy she blocks when the strike may take it, else a random one in reach.
EntityPtr strike_target(Store* store, Entity* self, const Attack& slot) {
  // The blocked enemy is taken if the strike's vis_flags hit none of its bans. The range and
  // slot.vis_bans apply to the random search below.
  EntityPtr blocked = utils::get_blocked(store, *self);
  if (blocked && utils::blocker_rank(store, *self) && utils::is_blocked_valid(store, *self) &&
      blocked->vis && (blocked->vis->bans & slot.vis_flags) == 0) {
    return blocked;
  }
  return utils::find_random_enemy(store->entities, pos_of(self), 0, slot.max_range.value_or(0),
                                  slot.vis_flags, slot.vis_bans);
}

// Next lets update try the following ability in the same pass. Ended means the pass was used up,
// which includes a dance that was interrupted.
enum class Pass { Next, Ended };

// The lethal strike: from its commit to "lethal_in" she can take no damage and the target stays
// stunned until the strike's animation ends. Its waits run to their end.
zcore::Co<Pass> y_lethal_strike(Store* store, Entity* self) {
  // level_up enables and scales the strike through this same index, 2, as it does the dance
  // through 1; change them together.
  Attack* slot = hero_frame::timed_attack(self, 2);
  HeroSkill* skill = hero_frame::learned(self, "lethalstrike");
  if (!slot || !skill || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  EntityPtr target = strike_target(store, self, *slot);
  if (!target || is_dead(target)) {
    // With nobody to strike, the next try is put off by four frames, and Next leaves this pass to
    // the dance or the basic attacks.
    script_utils::delay_attack(store, slot, script_utils::fts(4));
    co_return Pass::Next;
  }

  // The experience is granted on commit, so it counts even if the target is gone before the blow
  // lands.
  script_utils::hero_gain_xp_from_skill(self, *skill);
  // Paired with the stun_dec after the strike animation. The path between them has no early
  // return, so the count stays balanced; one added there must release the stun and the
  // "lethal_strike" hold as well.
  script_utils::stun_inc(target.get());
  play(lethal_vanish(self));
  script_utils::hold_push(self, "lethal_strike", script_utils::Shield{0, DAMAGE_ALL, false});
  co_await utils::y_animation_play(self, std::string("lethal_out"), std::nullopt, store->tick_ts,
                                   1);
  // Saved before the jump to the target, because she is put back here at the end. If no melee slot
  // is found, she strikes from this spot.
  const Point home = pos_of(self);

  if (auto slot_pos = utils::melee_slot_position(*self, *target, 1, true)) {
    *self->pos = slot_pos->pos;
  }
  if (slot->sound) sound_db.queue(*slot->sound);
  // Worked out after the jump, which may have changed her side: with the target at x 100 and her
  // at 120, flip is true.
  const bool flip = pos_of(target).x < pos_of(self).x;
  utils::animation_start(self, "lethal_attack", flip, store->tick_ts, utils::Loop(false));
  bool broken = co_await utils::y_wait(store, slot->hit_time.value_or(0));
  (void)broken;

  // The target is checked again since it may have died or left during the animation. The blow is
  // then dropped, but the release of the stun, the return and the cooldown still follow.
  if (is_alive(target) && in_battle(store, target->id)) {
    const bool boss = target->vis && (target->vis->flags & F_BOSS);
    const double roll = zcore::random();
    EntityPtr d;
    // With a chance of 0.1, a roll of 0.07 kills outright through the damage type, so the amount
    // is 0. A boss with the same roll takes the ordinary blow, and a missing chance counts as 0.
    if (!boss && roll < slot->instakill_chance.value_or(0)) {
      d = bullet_parts::new_damage(DAMAGE_INSTAKILL, 0, target->id, self->id);
      d->damage->pop = std::vector<std::string>{"pop_instakill"};
    } else {
      // The ordinary blow deals the top of the damage range, without a roll between minimum and
      // maximum.
      d = bullet_parts::new_damage(slot->damage_type.value_or(DAMAGE_PHYSICAL),
                                   slot->damage_max.value(), target->id, self->id);
      if (slot->hit_fx) hero_frame::blood_fx(store, *slot->hit_fx, target.get(), flip);
    }
    script_utils::queue_damage(store, d);
  }

  co_await utils::y_animation_wait(self);
  script_utils::stun_dec(target.get());
  play(lethal_vanish(self));
  *self->pos = home;
  co_await utils::y_animation_play(self, std::string("lethal_in"), std::nullopt, store->tick_ts, 1);
  // The hold is popped after she has fully reappeared, so the shield covers the return as well.
  script_utils::hold_pop(self, "lethal_strike");
  // Stamped at the end, so the recharge runs from her return and not from the commit.
  slot->ts = store->tick_ts;
  co_return Pass::Ended;
}

// Tests the enemy's own position; the point passed by the filter is not needed.
bool on_water(Entity* e, Point) {
  const Point p = pos_of(e);
  return grid_db.cell_is(p.x, p.y, TERRAIN_WATER);
}

// The caller tests the optional and then draws an index from the list, so a list that is returned
// has to hold at least one enemy.
std::optional<utils::EntityList> dance_targets(Store* store, Entity* self, const Attack& slot,
                                               double min_range, double max_range) {
  const utils::TargetFilter dry = [](Entity* e, Point o) { return !on_water(e, o); };
  return utils::find_enemies_in_range(store->entities, pos_of(self), min_range, max_range,
                                      slot.vis_flags, slot.vis_bans, dry);
}

// The shadow dance: running shadows at enemies near her.
zcore::Co<Pass> y_shadow_dance(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, 1);
  HeroSkill* skill = hero_frame::learned(self, "shadowdance");
  if (!slot || !skill || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const double max_range = slot->max_range.value_or(0);
  // This search only decides whether to start. Its list is dropped because enemies move during the
  // windup; a second search picks the targets.
  if (!dance_targets(store, self, *slot, slot->min_range.value_or(0), max_range)) {
    co_return Pass::Next;
  }
  hero_frame::start_skill_animation(store, self, *slot);
  bool interrupted = co_await script_utils::y_hero_wait(store, self, slot->shoot_time.value_or(0));
  // Leaving here skips both the experience and the stamp of slot->ts. An interruption after the
  // shadows are out no longer matters.
  if (interrupted) co_return Pass::Ended;

  script_utils::hero_gain_xp_from_skill(self, *skill);
  // The shadows may run a little farther than the dance looks.
  if (auto targets = dance_targets(store, self, *slot, 0, 1.5 * max_range)) {
    // Each shadow draws its own target, so several may chase one enemy. With three enemies,
    // random(1, 3) - 1 gives index 0, 1 or 2.
    for (int i = 0; i < slot->burst.value_or(1); ++i) {
      const EntityPtr& t =
          (*targets)[static_cast<size_t>(zcore::random(1, static_cast<int>(targets->size())) - 1)];
      EntityPtr shadow = entity_db.create_entity(slot->bullet.value_or(""));
      if (!shadow || !shadow->bullet) continue;
      bullet_parts::place(*shadow, pos_of(self));
      // The shadow gets ids, not pointers, and looks its target up again as it runs.
      shadow->bullet->target_id = t->id;
      shadow->bullet->source_id = self->id;
      shadow->bullet->level = skill->level;
      script_utils::queue_insert(store, shadow);
    }
  }
  interrupted = co_await script_utils::y_hero_animation_wait(self);
  (void)interrupted;
  // Reached even when the second search found nobody, so a dance that sent no shadows still goes
  // on cooldown.
  slot->ts = store->tick_ts;
  co_return Pass::Ended;
}

}  // namespace

Stats get_info(const Entity* e) {
  return hero_frame::get_info(e);
}

void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {1});
  if (self->ranged && !self->ranged->attacks.empty() && self->ranged->attacks[0].bullet) {
    hero_frame::apply_ranged_damage(self, *self->ranged->attacks[0].bullet);
  }
  // These bonuses are written over the entity's own fields, so they must be applied once: a speed
  // of 60 with a factor of 1.2 becomes 72, but a second run would make it 86.4.
  if (initial) {
    if (HeroSkill* s = hero_frame::learned(self, "precision");
        s && self->ranged && !self->ranged->attacks.empty()) {
      Attack& shot = self->ranged->attacks[0];
      shot.max_range = shot.max_range.value_or(0) + hero_frame::skill_value(*s, "extra_range");
    }
    if (HeroSkill* s = hero_frame::learned(self, "shadowdodge"); s && self->dodge) {
      self->dodge->chance = hero_frame::skill_value(*s, "dodge_chance");
    }
    if (HeroSkill* s = hero_frame::learned(self, "swiftness"); s && self->motion) {
      self->motion->max_speed =
          self->motion->max_speed.value() * hero_frame::skill_value(*s, "max_speed_factor");
    }
    if (HeroSkill* s = hero_frame::learned(self, "shadowdance")) {
      if (Attack* dance = hero_frame::timed_attack(self, 1)) {
        dance->disabled = false;
        // The cast drops any fraction; the result is the number of shadows y_shadow_dance tries to
        // send.
        dance->burst = static_cast<int>(hero_frame::skill_value(*s, "copies"));
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "lethalstrike")) {
      if (Attack* strike = hero_frame::timed_attack(self, 2)) {
        strike->disabled = false;
        strike->instakill_chance = hero_frame::skill_value(*s, "instakill_chance");
        // Both damage bounds must be set, as value() has no fallback here. A base of 40 at skill
        // level 3 becomes 120.
        strike->damage_min = strike->damage_min.value() * s->level;
        strike->damage_max = strike->damage_max.value() * s->level;
      }
    }
  }
  // Done at every level, not just the initial one, and after the level stats so that she is filled
  // to her new health.
  hero_frame::heal_fully(self);
}

bool insert(Entity* self, Store* store, MainScript* script) {
  return hero_frame::insert(self, store, script);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    // The steps of a pass run by priority: survival, dodge, rally, level-up, strike, dance, basic
    // attacks. Once one sets end or returns Ended, the later ones wait for another pass.
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end && self->dodge && self->dodge->chance > 0 && self->dodge->active) {
      co_await y_shadow_dodge(store, self);
      end = true;
    }
    if (!end) end = co_await hero_frame::y_rally(store, self);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_lethal_strike(store, self);
      if (p == Pass::Next) p = co_await y_shadow_dance(store, self);
      if (p == Pass::Next) co_await hero_frame::y_basic_attacks(store, self, true);
    }
    // Yields even after a pass that did nothing, otherwise this loop could spin without handing
    // control back.
    co_await zcore::yield();
  }
}

}  // namespace hero_mirage

// ---- the illusion ---------------------------------------------------------------------------

namespace soldier_mirage_illusion {

bool insert(Entity* self, Store* store, MainScript*) {
  // The lifespan is counted from here, so the wait before the first blow in update uses up part of
  // it.
  if (self->lifespan) self->lifespan->ts = store->tick_ts;
  if (self->melee) self->melee->order = utils::attack_order(self->melee->attacks);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Its first blow falls about when hers would have.
  double first = 0;
  if (self->melee && !self->melee->attacks.empty()) {
    // The first wait is the first attack's cooldown less 23 frames. The checks for death and
    // expiry begin after it.
    first = self->melee->attacks.front().cooldown.value() - script_utils::fts(23);
  }
  bool broken = co_await utils::y_wait(store, first);
  (void)broken;
  while (true) {
    const bool expired =
        self->lifespan &&
        zframe::time_exceeded(store->tick_ts - self->lifespan->ts, self->lifespan->duration);
    if (is_dead(self) || expired) {
      // Expiry and death share this ending; zeroing the health makes an expired illusion count as
      // dead too. The enemy is released before the short wait, so it isn't held by a fading
      // illusion.
      if (self->health) self->health->hp = 0;
      utils::unblock_target(store, *self);
      utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(false));
      if (self->sound_events) play(self->sound_events->death);
      smoke_at(store, self);
      broken = co_await utils::y_wait(store, script_utils::fts(4));
      remove_self(store, self);
      co_return;
    }
    script_utils::AttackStatus r =
        co_await script_utils::y_soldier_melee_block_and_attacks(store, self);
    (void)r;
    co_await zcore::yield();
  }
}

}  // namespace soldier_mirage_illusion

// ---- the shadow -----------------------------------------------------------------------------

namespace mirage_shadow {

// update dereferences the bullet's `to` straight away, so the aiming done here must have set it.
bool insert(Entity* self, Store* store, MainScript*) {
  return bullet_parts::aim_at_target(self, store);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Bullet& b = *self->bullet;
  // Rolled once, so a shadow keeps one speed for its whole run while shadows of the same dance can
  // differ.
  const double speed = utils::frandom(b.min_speed.value_or(0), b.max_speed.value_or(0));
  // The distance covered in a tick. At speed 300 and a tick of 0.02 it is 6, and the run ends
  // within 6 of the target instead of overshooting it.
  const double step = speed * store->tick_length;
  bool attacking = false;
  while (dist(pos_of(self), *b.to) > step) {
    EntityPtr target = in_battle(store, b.target_id);
    // A shadow whose target is lost plays its death and goes without dealing damage; it doesn't
    // look for another enemy.
    if (!target || is_dead(target)) {
      utils::animation_start(self, "death", std::nullopt, store->tick_ts, utils::Loop(false));
      bullet_parts::play(self, "death");
      smoke_at(store, self);
      co_await utils::y_animation_wait(self);
      remove_self(store, self);
      co_return;
    }
    // Aimed afresh each tick, so the shadow follows a moving enemy.
    b.to = pos_of(target);
    const Point d = *b.to - pos_of(self);
    const Point dir = bullet_parts::unit(d);
    // An offset of (30, 40) has the direction (0.6, 0.8); at speed 100 that gives a velocity of
    // (60, 80).
    b.speed = Point{dir.x * speed, dir.y * speed};
    *self->pos =
        pos_of(self) + Point{b.speed.x * store->tick_length, b.speed.y * store->tick_length};
    const bool flip = b.to->x < pos_of(self).x;
    // True once the target is less than eight frames of running away, which gives the attack
    // animation time to play before contact.
    if (dist(pos_of(self), *b.to) < speed * script_utils::fts(8)) {
      // The strike starts once and plays on while it closes in.
      if (!attacking) {
        utils::animation_start(self, "attack", flip, store->tick_ts, utils::Loop(false));
        attacking = true;
      }
    } else {
      // If the enemy draws away again, the shadow goes back to running and may start its attack
      // anew.
      attacking = false;
      utils::animation_start(self, "running", flip, store->tick_ts, utils::Loop(true));
    }
    co_await zcore::yield();
  }
  bullet_parts::play(self, "hit");
  // Looked up once more because the loop ends on the last known position, and the target may have
  // died during the yield.
  EntityPtr target = in_battle(store, b.target_id);
  if (target && is_alive(target)) {
    script_utils::queue_damage(store, script_utils::create_bullet_damage(b, target->id, self->id));
    if (b.hit_fx) hero_frame::blood_fx(store, *b.hit_fx, target.get(), hero_frame::flipped(self));
  }
  // Comes last, since the damage and the blood effect above still read the shadow's bullet and
  // facing.
  remove_self(store, self);
}

}  // namespace mirage_shadow

}  // namespace scripts

namespace game_scripts {

void register_heroes_mirage() {
  using namespace scripts;
  family_scripts::add("hero_mirage", {.get_info = &hero_mirage::get_info,
                                      .level_up = &hero_mirage::level_up,
                                      .insert = &hero_mirage::insert,
                                      .update = &hero_mirage::update});
  // The illusion and the shadow set no get_info or level_up; the members left out here keep their
  // defaults.
  family_scripts::add("soldier_mirage_illusion", {.insert = &soldier_mirage_illusion::insert,
                                                  .update = &soldier_mirage_illusion::update});
  family_scripts::add("mirage_shadow",
                      {.insert = &mirage_shadow::insert, .update = &mirage_shadow::update});
}

}  // namespace game_scripts
