/*
 * Runs six jungle units, all but the hunter through coroutines that repeat one pass: take care of
 * death and stun, do the special act if it is due, then walk and fight. Several of them meet
 * through shared marks on the entities: ban bits claim corpses or forbid blocking, damage types
 * decide which bodies may be eaten or raised, and a first sprite named "raise" asks for a rising
 * animation. Helpers that report false mean the pass was cut short, and callers then go back to
 * the head of the loop, where death is handled. Targets are held by handle across suspensions and
 * checked against the store again before use.
 */
#include "vh2/enemies/scripts_enemies_jungle.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/entity_db.h"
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
#include "all/utils_unit.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(Cannibalize, CANNIBALIZE_FIELDS)
VH_REFLECT(SpiderEggs, SPIDER_EGGS_FIELDS)
VH_REFLECT(RaiseDead, RAISE_DEAD_FIELDS)
VH_REFLECT(AlienEggRequests, ALIEN_EGG_REQUESTS_FIELDS)
VH_REFLECT(Facehug, FACEHUG_FIELDS)

namespace vh2_scripts {

void register_jungle_components(EntityDb& db) {
  // Stages and spawn data write the egg's requests and read the breeder's lists by their names.
  const ComponentOptions at_root{.root_names = true};
  game_scripts::own_component<Cannibalize>(db, "cannibalize");
  game_scripts::own_component<SpiderEggs>(db, "spider_eggs");
  game_scripts::own_component<RaiseDead>(db, "raise_dead");
  game_scripts::own_component<AlienEggRequests>(db, "alien_egg_requests", at_root);
  game_scripts::own_component<Facehug>(db, "facehug", at_root);
}

// Either sign is enough: the hero component or the F_HERO flag in vis.
bool is_hero(const Entity& unit) {
  return unit.hero || (unit.vis && (unit.vis->flags & F_HERO));
}

double breeder_bite(const Entity& victim) {
  if (!victim.health) return 1;
  const Health& h = *victim.health;
  const double hp_max = h.hp_max.value();
  const double hp = h.hp.value_or(hp_max);
  const double bite = hp / (is_hero(victim) ? 5 : 2.5);
  // The floor of 1 keeps bites on a nearly dead victim from dwindling: 2 hit points would give
  // 0.8. The inner max keeps the upper bound from dropping under the lower one, which std::clamp
  // requires.
  return std::clamp(bite, 1.0, std::max(1.0, hp_max));
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using utils::in_store;
using utils::is_alive;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

void queue_sounds(const SoundIds& ids, const DeepValue* args = nullptr) {
  const sound::SoundOptions options =
      sound::SoundOptions::from_value(args ? args->value : zcore::Value());
  for (const std::string& id : ids) sound_db.queue(id, options);
}

// A sound of the game's own keys ("cannibalize", "open"), when the entity names one.
void queue_event(const Entity* e, const std::string& key) {
  if (!e->sound_events) return;
  auto it = e->sound_events->more.find(key);
  if (it != e->sound_events->more.end()) queue_sounds(it->second);
}

// Bans set through these helpers are plain bits, not counted holds: removing one clears it whoever
// set it, and adding it twice still takes one removal.
void add_bans(Entity* e, uint32_t bans) {
  if (e->vis) e->vis->bans |= bans;
}
void remove_bans(Entity* e, uint32_t bans) {
  if (e->vis) e->vis->bans &= ~bans;
}
bool bans(const Entity* e, uint32_t flag) {
  return e->vis && (e->vis->bans & flag) != 0;
}

bool blocked(const Entity* e) {
  return e->enemy && !e->enemy->blockers.empty();
}

// The entity leaves the battle through the simulation queue, by its own handle.
void remove_self(Store* store, Entity* self) {
  // Another entity may sit under the same id by now, so the stored pointer is compared before
  // anything is queued.
  auto it = store->entities.find(self->id);
  if (it != store->entities.end() && it->second.get() == self) {
    script_utils::queue_remove(store, it->second);
  }
}

// Gives a pointer to the first timed attack, or null when there is none. It points into the list,
// so it is good only while that list is left alone.
Attack* timed(Entity* self) {
  if (!self->timed_attacks || self->timed_attacks->list.empty()) return nullptr;
  return &self->timed_attacks->list.front();
}

// Fights the blocker while it can: false when a blow was interrupted (death, stun, its own
// dodge), so the caller starts its next pass at once.
zcore::Co<bool> y_fight(Store* store, Entity* self, EntityPtr blocker) {
  // True means merely that the blocker can no longer be fought, not that he died; a caller that
  // needs a corpse must test for one. The handle is taken by value so that the coroutine keeps its
  // own across suspensions.
  while (script_utils::can_melee_blocker(store, self, blocker)) {
    bool done = co_await script_utils::y_enemy_melee_attacks(store, self, blocker);
    if (!done) co_return false;
    co_await zcore::yield();
  }
  co_return true;
}

// A water trail that follows the enemy, off until it swims.
EntityPtr water_trail(Store* store, const Entity* self) {
  // May give null when the template cannot be created; set_emit accepts that, so callers pass the
  // result on unchecked.
  EntityPtr trail = entity_db.create_entity("ps_water_trail");
  if (!trail) return nullptr;
  if (!trail->particle_system) trail->particle_system.emplace();
  trail->particle_system->track_id = self->id;
  trail->particle_system->emit = false;
  script_utils::queue_insert(store, trail);
  return trail;
}

void set_emit(const EntityPtr& trail, bool on) {
  if (trail && trail->particle_system) trail->particle_system->emit = on;
}

}  // namespace

// ---- the cannibal ---------------------------------------------------------------------------

namespace enemy_cannibal {

namespace {

// Deaths that leave nothing to eat: a disintegration, a host that burst, a body already eaten.
constexpr uint32_t UNEATABLE =
    DAMAGE_DISINTEGRATE_BOSS | DAMAGE_DISINTEGRATE | DAMAGE_HOST | DAMAGE_EAT;

// The body is judged by the damage types of the last damage it took, and one listed bit among
// several is enough to rule it out.
bool eatable(const EntityPtr& corpse) {
  if (!is_dead(corpse)) return false;
  return !(corpse->health->last_damage_types & UNEATABLE);
}

// A raised cannibal plays "raise" once, its health bar hidden meanwhile.
zcore::Co<void> y_raise(Store* store, Entity* self) {
  // The first sprite's name, set before the entity came into the battle, is the request to rise.
  // With any other name this returns at once.
  if (!self->render || self->render->sprites.empty() ||
      self->render->sprites.front().name != "raise") {
    co_return;
  }
  if (self->sound_events) queue_sounds(self->sound_events->raise, &self->sound_events->raise_args);
  if (self->health_bar) self->health_bar->hidden = true;
  co_await utils::y_animation_play(self, std::string("raise"), std::nullopt, store->tick_ts, 1);
  // A cannibal killed while rising keeps its bar hidden.
  if (self->health_bar && !is_dead(self)) self->health_bar->hidden = false;
}

// Ends a meal, eaten or not: blockable again, back on its path from the nearest node ahead.
void back_to_path(Entity* self) {
  // The ban is cleared here as well as before the meal, because a corpse that vanishes during the
  // walk leads here with the ban still on.
  remove_bans(self, F_BLOCK);
  if (self->motion) self->motion->forced_waypoint.reset();
  if (!self->nav_path) return;
  NavPath& np = *self->nav_path;
  const Point at = pos_of(self);
  const std::vector<int> paths{np.pi};
  const std::vector<PathDb::NearestNode> near = path_db.nearest_nodes(at.x, at.y, &paths, {np.spi});
  // The node moves forward only. From node 40, a nearest node of 43 gives 43, while 38 leaves it
  // at 40, so a meal does not send it back along its path.
  if (!near.empty() && near.front().ni > np.ni) np.ni = near.front().ni;
}

// Walks onto the corpse and eats it. False when the cannibal died on the way there.
zcore::Co<bool> y_eat(Store* store, Entity* self, EntityPtr corpse) {
  // Remaining blockers are let go first and blocking is then banned, so that no soldier stops it
  // on the way to the corpse.
  utils::unblock_all(store, *self);
  add_bans(self, F_BLOCK);
  if (self->motion) self->motion->forced_waypoint = pos_of(corpse);
  while (true) {
    bool stepped = co_await script_utils::y_enemy_walk_step(store, self);
    if (is_dead(self)) co_return false;
    // The body may leave the battle during the walk. That counts as a finished meal without the
    // gain, and true tells the caller to carry on normally.
    if (!in_store(store, corpse)) {
      back_to_path(self);
      co_return true;
    }
    if (!stepped) break;
  }

  // It can be blocked again from here on, while it is still eating.
  remove_bans(self, F_BLOCK);
  utils::animation_start(self, "cannibalize", std::nullopt, store->tick_ts, utils::Loop(false),
                         std::nullopt, true);
  queue_event(self, "cannibalize");
  const Cannibalize meal = self->get<Cannibalize>() ? *self->get<Cannibalize>() : Cannibalize{};
  Health& h = *self->health;
  // The limit is tested before the gain is added. If max_hp were 300 and extra_hp 50, a maximum of
  // 290 would grow to 340 and stay there at later meals.
  if (h.hp_max.value() < meal.max_hp) h.hp_max = h.hp_max.value() + meal.extra_hp;
  // Eating is not cut short by a stun or by its own death; a dead cannibal regains nothing.
  const double per_tick = std::ceil(meal.hps * store->tick_length);
  // The meal ends with the animation or with the corpse, whichever goes first. Health is topped up
  // to the maximum, which the meal itself may just have raised.
  while (!utils::animation_finished(self, 1) && in_store(store, corpse)) {
    if (!h.dead) h.hp = std::min(h.hp.value_or(h.hp_max.value()) + per_tick, h.hp_max.value());
    co_await zcore::yield();
  }
  back_to_path(self);
  co_return true;
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Whatever the template bans, it enters the battle blockable.
  remove_bans(self, F_BLOCK);
  co_await y_raise(store, self);
  EntityPtr trail = water_trail(store, self);
  // Empty until the first water check, and it stays empty for an entity without the water
  // component. An empty optional never equals TERRAIN_WATER, so such a cannibal counts as on land.
  std::optional<int> terrain;
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    if (self->water) terrain = script_utils::enemy_water_change(store, self);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) {
      // The trail is a separate entity and would go on emitting after the swimmer's death.
      set_emit(trail, false);
      co_return;
    }
    if (head == script_utils::PassStart::stunned) continue;

    const bool swimming = terrain == TERRAIN_WATER;
    set_emit(trail, swimming);
    script_utils::WalkResult walked =
        co_await script_utils::y_enemy_walk_until_blocked(store, self, swimming);
    if (!walked.ok) continue;
    if (walked.blocker) {
      bool arrived = co_await script_utils::y_wait_for_blocker(store, self, walked.blocker);
      if (!arrived) continue;
      bool fought = co_await y_fight(store, self, walked.blocker);
      if (!fought) continue;
      // The end of a fight does not prove a kill, so the blocker is tested for being dead and fit
      // to eat. Nothing is eaten while swimming.
      if (!swimming && eatable(walked.blocker)) {
        // A body can forbid being eaten through its own bans; the cannibal then gives up a tick
        // and walks on.
        if (bans(walked.blocker.get(), F_CANNIBALIZE)) {
          co_await zcore::yield();
          continue;
        }
        bool ate = co_await y_eat(store, self, walked.blocker);
        // False means it died on the way, so the next pass starts at once and handles the death.
        if (!ate) continue;
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace enemy_cannibal

// ---- the hunter -----------------------------------------------------------------------------

namespace enemy_hunter {

bool insert(Entity* self, Store* store, MainScript* script) {
  // The common insertion goes first, and its refusal is passed on before the reach is changed.
  if (!enemy_basic::insert(self, store, script)) return false;
  if (self->ranged && !self->ranged->attacks.empty()) {
    Attack& dart = self->ranged->attacks.front();
    // Each hunter gets its own reach, from 35 under to 15 over the template's, in steps of a half.
    // Dividing by 2.0 keeps the halves: a draw of 15 adds 7.5, where whole-number division would
    // add 7.
    dart.max_range = dart.max_range.value_or(0) + zcore::random(-70, 30) / 2.0;
  }
  return true;
}

}  // namespace enemy_hunter

// ---- the big spider -------------------------------------------------------------------------

namespace enemy_spider_big {

namespace {

// Kept in the coroutine's own frame, so the count belongs to one spider and ends with its script.
struct Laying {
  int laid = 0;
  int max_count = 3;
};

// The same test serves at the head of the pass and as the break condition of the walk, so a walk
// stops when an egg falls due and the next pass lays it. A blocked spider is not ready, and its
// egg waits until it is free.
bool ready(Store* store, Entity* self, const Laying* laying) {
  const Attack* a = timed(self);
  return a && zframe::time_exceeded(store->tick_ts - a->ts, a->cooldown.value()) &&
         laying->laid < laying->max_count && !blocked(self);
}

void lay(Store* store, Entity* self) {
  Attack& a = *timed(self);
  // The cooldown restarts before the egg is created, so a template that cannot be created is tried
  // again only after a full cooldown.
  a.ts = store->tick_ts;
  EntityPtr egg = entity_db.create_entity(a.bullet.value_or("jungle_spider_egg"));
  if (!egg) return;
  if (!egg->pos) egg->pos.emplace();
  *egg->pos = pos_of(self);
  // The egg takes over the spider's path, lane and node, so that what hatches goes on from where
  // it was laid.
  if (egg->spawner && self->nav_path) {
    egg->spawner->pi = self->nav_path->pi;
    egg->spawner->spi = self->nav_path->spi;
    egg->spawner->ni = self->nav_path->ni;
  }
  script_utils::queue_insert(store, egg);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Attack* egg = timed(self);
  if (!egg) {
    game_scripts::logger().error("(%s) %s has no egg to lay", self->id, self->template_name);
    co_return;
  }
  const SpiderEggs eggs = self->get<SpiderEggs>() ? *self->get<SpiderEggs>() : SpiderEggs{};
  egg->ts = store->tick_ts;
  // Drawn once for the spider's whole life, not for each egg. The clock starts now, so the first
  // egg comes after one full cooldown.
  egg->cooldown = utils::frandom(eggs.min_cooldown, eggs.max_cooldown);
  Laying laying{0, eggs.max_count};
  // The break function sees the count through this pointer, so it reads each increment made in the
  // loop below; a copy would stay at 0.
  const Laying* state = &laying;
  const script_utils::EnemyBreakFn due = [state](Store* s, Entity* e) {
    return ready(s, e, state);
  };
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;
    if (ready(store, self, state)) {
      // Counted before laying, so the limit holds for attempts, and a walk later in this same pass
      // already sees the new count.
      ++laying.laid;
      lay(store, self);
    }
    bool ran = co_await script_utils::y_enemy_mixed_walk_melee_ranged(store, self, false, due);
    if (!ran) continue;
    co_await zcore::yield();
  }
}

}  // namespace enemy_spider_big

// ---- the alien egg --------------------------------------------------------------------------

namespace alien_egg {

namespace {

// One breeder on the spawner's path, at the egg, its lane drawn or taken in turn.
void hatch_one(Store* store, Entity* self, Spawner& sp, int& turn) {
  EntityPtr s = entity_db.create_entity(sp.entity);
  if (!s) return;
  // The turn counter is passed by reference and belongs to the egg's script, so lanes taken in
  // turn carry on from one breeder to the next and from one opening to the next.
  const int spi = scripts::enemies_spawner::next_subpath(sp, turn);
  if (!s->nav_path) s->nav_path.emplace();
  s->nav_path->pi = sp.pi.value_or(1);
  s->nav_path->spi = spi;
  // The offset moves the hatchling along the path from the spawner's node: node 30 with an offset
  // of 2 starts it at 32.
  s->nav_path->ni = sp.ni.value_or(1) + sp.node_offset;
  const Point at = pos_of(self);
  if (!s->pos) s->pos.emplace();
  *s->pos = Point{at.x, at.y + sp.pos_offset.y};
  if (sp.forced_waypoint_offset) {
    if (!s->motion) s->motion.emplace();
    // The waypoint is measured from the egg itself, not from the hatchling's shifted position.
    s->motion->forced_waypoint = at + *sp.forced_waypoint_offset;
  }
  if (s->render && !s->render->sprites.empty()) s->render->sprites.front().name = "idle";
  if (s->unit) s->unit->spawner_id = self->id;
  script_utils::queue_insert(store, s);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->spawner) {
    game_scripts::logger().error("(%s) %s has no spawner", self->id, self->template_name);
    co_return;
  }
  // Creates the requests when the template has none, so that whoever asks for a hatching or a
  // destruction has fields to write to.
  AlienEggRequests& asked = self->ensure<AlienEggRequests>();
  // Held so that a script replacing the component cannot pull it away while hatching.
  const std::shared_ptr<Spawner> keep = self->spawner.shared();
  Spawner* sp = keep.get();
  const AlienEggRequests* requests = &asked;
  // Lets an interrupt cut short the wait between two hatchlings instead of being noticed after it.
  const utils::BreakFn interrupted = [sp](Store*, double) { return sp->interrupt; };
  int turn = 0;
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    // Tested before the spawn request, so when both are set the egg is destroyed without opening.
    if (requests->do_destroy) {
      queue_event(self, "destroy");
      co_await utils::y_animation_play(self, std::string("destroy"), std::nullopt, store->tick_ts);
      co_return;
    }
    bool at_once = false;
    if (asked.do_spawn) {
      // Cleared before opening, so a request made while the egg is open survives and is served by
      // a later pass.
      asked.do_spawn = false;
      // An interrupt already set when the request is taken cancels it: the egg stays shut, and the
      // interrupt is cleared at the end of the pass.
      if (sp->interrupt) {
        at_once = true;
      } else {
        queue_event(self, "open");
        co_await utils::y_animation_play(self, std::string("open"), std::nullopt, store->tick_ts);
        for (int i = 1; i <= sp->count; ++i) {
          if (sp->interrupt) break;
          // Destruction skips both the closing and the yield, so the next pass reaches it without
          // waiting a tick. An interrupt merely stops the hatching, and the egg still closes.
          if (requests->do_destroy) {
            at_once = true;
            break;
          }
          hatch_one(store, self, *sp, turn);
          bool stopped = co_await utils::y_wait(store, sp->cycle_time, interrupted);
          if (stopped) break;
        }
        if (!at_once) {
          // The egg stays open one second after the last hatchling, on top of the cycle time
          // waited after it.
          bool waited = co_await utils::y_wait(store, 1);
          (void)waited;
          co_await utils::y_animation_play(self, std::string("close"), std::nullopt,
                                           store->tick_ts);
        }
      }
    }
    if (!at_once) co_await zcore::yield();
    // Cleared at the end of every pass, so an interrupt affects the pass that meets it and does
    // not linger to spoil a later request.
    sp->interrupt = false;
  }
}

}  // namespace alien_egg

// ---- the alien breeder ----------------------------------------------------------------------

namespace enemy_alien_breeder {

namespace {

// Put on for the hug and taken off by let_go; both must use the same set, or a freed breeder would
// keep a ban.
constexpr uint32_t HUG_BANS = F_TWISTER | F_BLOCK;

bool listed(const TemplateList& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Where it sits on the victim's face, mirrored to the side it came from.
Point face_offset(const Entity* self, const Entity& victim) {
  // Offsets go by the victim's template first, then by the hero or soldier default, and are zero
  // when neither is listed.
  const Facehug* hold = self->get<Facehug>();
  Point o{};
  if (hold) {
    auto it = hold->facehug_offsets.find(victim.template_name);
    if (it == hold->facehug_offsets.end()) {
      it = hold->facehug_offsets.find(vh2_scripts::is_hero(victim) ? "hero_default"
                                                                   : "soldier_default");
    }
    if (it != hold->facehug_offsets.end()) o = it->second;
  }
  // An offset of (2, 10) becomes (5, 13), or (-5, 13) when the breeder stands at a smaller x than
  // the victim. The side is read from the current position, so this must run before the jump moves
  // the breeder.
  double x = o.x + 3;
  if (pos_of(self).x < pos_of(&victim).x) x = -x;
  return Point{x, o.y + 3};
}

// Lets go of a victim that lives on (or has gone): blockable, its bar shown, walking on.
void let_go(Entity* self) {
  remove_bans(self, HUG_BANS);
  if (self->health_bar) self->health_bar->hidden = false;
  if (self->tween) self->tween->disabled = true;
  // The jump's tween leads the sprite away from the entity's position; zeroing the offset puts it
  // back before it walks on.
  if (Sprite* s = utils::first_sprite(self)) s->offset = Point{};
}

void queue_bite(Store* store, Entity* self, const Entity& victim, double value) {
  EntityPtr d = entity_db.create_entity("damage");
  if (!d || !d->damage) return;
  d->damage->value = value;
  // DAMAGE_HOST is among the damage types a cannibal refuses, so a victim killed by the bite is
  // not eaten.
  d->damage->damage_type = DAMAGE_HOST | DAMAGE_TRUE;
  d->damage->source_id = self->id;
  d->damage->target_id = victim.id;
  // Asks for the kill to be recorded on the breeder, which is how y_hug later tells its own kill
  // from somebody else's.
  d->damage->track_kills = true;
  script_utils::queue_damage(store, d);
}

// The reaper bursts out where the breeder was, two nodes on, facing as it did.
void burst(Store* store, Entity* self) {
  signals::emit(SGN_WAVE_NOTIFICATION, std::string("icon"), std::string("enemy_alien_reaper"),
                false);
  EntityPtr r = entity_db.create_entity("enemy_alien_reaper");
  if (!r) return;
  if (!r->nav_path) r->nav_path.emplace();
  if (self->nav_path) {
    r->nav_path->pi = self->nav_path->pi;
    r->nav_path->spi = self->nav_path->spi;
    r->nav_path->ni = self->nav_path->ni + 2;
  }
  const Sprite* mine = utils::first_sprite(self);
  if (Sprite* s = utils::first_sprite(r.get()); s && mine) s->flip_x = mine->flip_x;
  if (r->enemy) r->enemy->gold = 0;
  script_utils::queue_insert(store, r);
}

// How a hug ended. A breeder killed in mid-jump never held its victim, so it dies normally; one
// killed while clamped on dies with its own animation.
enum class Hug { DiedJumping, DiedHugging, VictimGone, OtherKill, OwnKill };

// Jumps onto the victim and bites it once a second until one of them dies or the victim leaves
// the battle. The victim's stun is released whatever the end.
zcore::Co<Hug> y_hug(Store* store, Entity* self, EntityPtr victim) {
  add_bans(self, HUG_BANS);
  // Paired with one stun_dec on each way out of this coroutine. A new return without it would
  // leave the victim stunned for good.
  script_utils::stun_inc(victim.get());
  if (self->health_bar) self->health_bar->hidden = true;
  // Fixed once at the start, so all bites are equal; a victim healed during the hug needs more of
  // them.
  const double bite = vh2_scripts::breeder_bite(*victim);
  const Point offset = face_offset(self, *victim);

  const Point dest = pos_of(victim) - Point{0, 1};
  const double speed = self->motion ? self->motion->max_speed.value() : 0;
  const double distance = zcore::V::dist(dest.x, dest.y, pos_of(self).x, pos_of(self).y);
  // The tween lasts as long as the walk: 60 px at a speed of 30 takes 2 s, during which the sprite
  // slides from no offset to its place on the face. Without a speed the time is zero, which avoids
  // dividing by it.
  const double jump_time = speed > 0 ? distance / speed : 0;
  if (self->tween && !self->tween->props.empty()) {
    TweenProp& p = self->tween->props.front();
    TweenKey from, to;
    from.value = Point{};
    to.time = jump_time;
    to.value = offset;
    p.keys = {from, to};
    self->tween->disabled = false;
    self->tween->ts = store->tick_ts;
  }
  utils::animation_start(self, "jump", std::nullopt, store->tick_ts, utils::Loop(false),
                         std::nullopt, true);
  utils::set_destination(self, dest);
  bool landed = !(speed > 0);
  // Without a speed the walk would never arrive, so the breeder is put on the spot directly.
  if (landed && self->pos) *self->pos = dest;
  while (!landed) {
    landed = utils::walk(self, store->tick_length);
    if (landed) break;
    co_await zcore::yield();
    // Checked after each resume, since it can be killed in the air. The victim is freed here, and
    // no bite has been queued yet.
    if (is_dead(self)) {
      script_utils::stun_dec(victim.get());
      co_return Hug::DiedJumping;
    }
  }

  if (self->tween) self->tween->disabled = true;
  utils::animation_start(self, "face_hug", std::nullopt, store->tick_ts, utils::Loop(true));
  Entity* raw = victim.get();
  // Wakes the wait between bites early when either is dead or the victim's id no longer leads to
  // the same entity. The raw pointer stays good because the coroutine holds the victim's handle
  // throughout.
  const utils::BreakFn either_dead = [self, raw](Store* s, double) {
    return is_dead(self) || is_dead(raw) || !s->entities.count(raw->id) ||
           s->entities.at(raw->id).get() != raw;
  };
  // The victim's death is tested before the breeder's own, so when both die within the same wait
  // the hug ends as a kill and not as DiedHugging.
  while (!is_dead(victim)) {
    if (!in_store(store, victim)) {
      // Replaced or taken out of the battle alive: nothing left to hold.
      script_utils::stun_dec(victim.get());
      co_return Hug::VictimGone;
    }
    if (is_dead(self)) {
      script_utils::stun_dec(victim.get());
      co_return Hug::DiedHugging;
    }
    // The first bite falls on landing and the next ones a second apart, so a soldier who takes
    // three is bitten at 0, 1 and 2 s.
    queue_bite(store, self, *victim, bite);
    bool ended = co_await utils::y_wait(store, 1, either_dead);
    (void)ended;
  }
  script_utils::stun_dec(victim.get());
  const TrackKills* kills = self->track_kills ? self->track_kills.get() : nullptr;
  // Only the first recorded kill is compared, which suits an enemy that leaves the battle with its
  // first kill.
  const bool mine = kills && !kills->killed.empty() && kills->killed.front() == victim->id;
  co_return mine ? Hug::OwnKill : Hug::OtherKill;
}

}  // namespace

// Reports a fixed range of 10 to 20. The real bite comes from breeder_bite and depends on the
// victim, so changing these numbers changes no damage.
Stats get_info(const Entity* e) {
  Stats s = enemy_basic::get_info(e);
  s.damage_min = 10;
  s.damage_max = 20;
  return s;
}

bool insert(Entity* self, Store* store, MainScript* script) {
  // A refused insertion returns here, before the notification for this enemy is sent.
  if (!enemy_basic::insert(self, store, script)) return false;
  signals::emit(SGN_WAVE_NOTIFICATION, std::string("icon"), std::string("enemy_alien_breeder"),
                false);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  bool died_hugging = false;
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    // Must be set before the pass start below, which handles the death. A breeder that died in the
    // air never sets the flag and keeps its usual animation.
    if (died_hugging && is_dead(self) && self->unit) self->unit->death_animation = "death_hugging";
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;
    script_utils::WalkResult walked =
        co_await script_utils::y_enemy_walk_until_blocked(store, self);
    if (!walked.ok) continue;
    if (!walked.blocker) {
      co_await zcore::yield();
      continue;
    }
    bool arrived = co_await script_utils::y_wait_for_blocker(store, self, walked.blocker);
    if (!arrived) continue;

    const EntityPtr victim = walked.blocker;
    Hug end = co_await y_hug(store, self, victim);
    if (end == Hug::DiedJumping) continue;
    if (end == Hug::DiedHugging) {
      died_hugging = true;
      continue;
    }
    if (end == Hug::OwnKill) {
      // Its kill is its end: removed, not killed, so it pays nothing.
      remove_self(store, self);
      const Facehug* hold = self->get<Facehug>();
      // Victims on the ban list end the breeder without a reaper. Without the component there is
      // no list, and the reaper bursts out.
      if (!hold || !listed(hold->spawn_bans, victim->template_name)) burst(store, self);
      co_return;
    }
    // Reached when the victim vanished or fell to someone else; the breeder lives on and may jump
    // at the next blocker.
    let_go(self);
    co_await zcore::yield();
  }
}

}  // namespace enemy_alien_breeder

// ---- the necromancer shaman -----------------------------------------------------------------

namespace enemy_shaman_necro {

namespace {

// Deaths that leave no body fit to rise.
constexpr uint32_t UNRAISABLE =
    DAMAGE_EAT | DAMAGE_INSTAKILL | DAMAGE_DISINTEGRATE | DAMAGE_EXPLOSION | DAMAGE_FX_EXPLODE;

// Used both at the head of the pass and to break off a walk, so a cast that falls due stops the
// walk and starts in the next pass. Being blocked does not matter here, unlike for the spider.
bool ready(Store* store, Entity* self) {
  const Attack* a = timed(self);
  return a && zframe::time_exceeded(store->tick_ts - a->ts, a->cooldown.value()) &&
         is_alive(self) && self->enemy && self->enemy->can_do_magic;
}

// The recent corpses in reach that it may raise, in store order.
std::vector<EntityPtr> corpses(Store* store, Entity* self, double range) {
  std::vector<EntityPtr> out;
  const RaiseDead* raise = self->get<RaiseDead>();
  if (!raise) return out;
  const Point at = pos_of(self);
  for (const auto& [id, e] : store->entities) {
    if (!e->enemy || !e->unit || !is_dead(e) || e->unit->hide_after_death) continue;
    // A ban on F_ZOMBIE marks a body that may not be raised, including one that a shaman has
    // already claimed for a cast.
    if ((e->health->last_damage_types & UNRAISABLE) || bans(e.get(), F_ZOMBIE)) continue;
    if (std::find(raise->allowed_templates.begin(), raise->allowed_templates.end(),
                  e->template_name) == raise->allowed_templates.end()) {
      continue;
    }
    if (!utils::is_inside_ellipse(pos_of(e), at, range)) continue;
    out.push_back(e);
  }
  return out;
}

void raise(Store* store, const EntityPtr& corpse) {
  // Set before the zombie is created, so that the body does not lie on beside the one rising from
  // it.
  corpse->health->delete_after = 0;
  EntityPtr z = entity_db.create_entity("enemy_cannibal_zombie");
  if (!z) return;
  if (!z->nav_path) z->nav_path.emplace();
  if (corpse->nav_path) {
    z->nav_path->pi = corpse->nav_path->pi;
    z->nav_path->spi = corpse->nav_path->spi;
    z->nav_path->ni = corpse->nav_path->ni;
  }
  if (Sprite* s = utils::first_sprite(z.get())) {
    // The first sprite's name is the sign by which a cannibal's script knows to play its rising
    // animation.
    s->name = "raise";
    if (const Sprite* c = utils::first_sprite(corpse.get())) s->flip_x = c->flip_x;
  }
  script_utils::queue_insert(store, z);
}

bool dead_now(Entity* self) {
  return is_dead(self);
}

// Claims the corpses and raises them part-way into the cast. False when it died before.
zcore::Co<bool> y_cast(Store* store, Entity* self, std::vector<EntityPtr> found) {
  Attack& a = *timed(self);
  // Claimed before the first suspension, so another shaman searching during this cast passes these
  // bodies over and none is raised twice.
  for (const EntityPtr& c : found) add_bans(c.get(), F_ZOMBIE);
  sound::SoundOptions later;
  later.delay = 0.3;
  sound_db.queue("EnemyHealing", later);
  utils::animation_start(self, a.animation.value_or("necromancer"), std::nullopt, store->tick_ts,
                         utils::Loop(false), std::nullopt, true);
  // Time already gone since the attack's clock was restarted comes off. The caller restarts it in
  // the same tick, so a cast_time of 0.5 leaves the full 0.5 s.
  const double cast = a.cast_time.value_or(0) - (store->tick_ts - a.ts);
  const utils::BreakFn died = [self](Store*, double) { return dead_now(self); };
  bool broken = co_await utils::y_wait(store, cast, died);
  // A shaman killed before this point raises nobody. After it the zombies are already queued, and
  // its death merely cuts the animation short.
  if (broken || is_dead(self)) co_return false;
  if (a.sound) sound_db.queue(*a.sound);
  for (const EntityPtr& c : found) raise(store, c);
  while (!utils::animation_finished(self, 1) && !is_dead(self)) co_await zcore::yield();
  co_return true;
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!timed(self)) {
    game_scripts::logger().error("(%s) %s has no cast to cast", self->id, self->template_name);
    co_return;
  }
  // The first cast is due one full cooldown after the script starts.
  timed(self)->ts = store->tick_ts;
  const script_utils::WalkBreakFn due = &ready;
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;
    if (ready(store, self)) {
      Attack& a = *timed(self);
      // Restarted even when no body is found, so the next search comes a full cooldown later and
      // not on every tick.
      a.ts = store->tick_ts;
      std::vector<EntityPtr> found = corpses(store, self, a.max_range.value_or(0));
      if (!found.empty()) {
        bool cast = co_await y_cast(store, self, found);
        if (!cast) {
          co_await zcore::yield();
          continue;
        }
      }
    }

    script_utils::WalkResult walked =
        co_await script_utils::y_enemy_walk_until_blocked(store, self, false, due);
    if (walked.ok && walked.blocker) {
      bool arrived = co_await script_utils::y_wait_for_blocker(store, self, walked.blocker);
      if (arrived) {
        // Whether the fight was interrupted makes no difference, since the pass ends right after
        // it. This loop has no test for a due cast, so the cast waits for the melee to end.
        bool fought = co_await y_fight(store, self, walked.blocker);
        (void)fought;
      }
    } else if (walked.ok && walked.ranged_target) {
      // Shooting, unlike melee, gives way between shots to a due cast as well as to a blocker.
      while (script_utils::can_range_soldier(store, self, walked.ranged_target) && !blocked(self) &&
             !ready(store, self)) {
        bool done = co_await script_utils::y_enemy_range_attacks(store, self, walked.ranged_target);
        if (!done) break;
        co_await zcore::yield();
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace enemy_shaman_necro

}  // namespace scripts

namespace game_scripts {

void register_enemies_jungle() {
  using namespace scripts;
  family_scripts::add("enemy_cannibal", {.update = &enemy_cannibal::update});
  // The hunter brings just an insert; its changed reach is all that this code adds to it.
  family_scripts::add("enemy_hunter", {.insert = &enemy_hunter::insert});
  family_scripts::add("enemy_spider_big", {.update = &enemy_spider_big::update});
  family_scripts::add("alien_egg", {.update = &alien_egg::update});
  family_scripts::add("enemy_alien_breeder", {.get_info = &enemy_alien_breeder::get_info,
                                              .insert = &enemy_alien_breeder::insert,
                                              .update = &enemy_alien_breeder::update});
  family_scripts::add("enemy_shaman_necro", {.update = &enemy_shaman_necro::update});
}

}  // namespace game_scripts
