// The engineer line's advanced towers and the neptune tower: the mech tower and its walking
// mech, the earthquake tower and its drill, the broken and the repaired neptune tower and its
// ray.
//
// Every update is resumed once per tick, in tick time. A power level bought in the tower menu
// arrives as the power's `changed` flag, which the tower clears when it takes it.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/bullet_options.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/scripts_tower.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_targets_scan.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/towers/artillery_components.h"

namespace scripts {

namespace {

using script_utils::fts;
using script_utils::queue_insert;
using script_utils::queue_remove;
using tower_parts::attack_at;
using tower_parts::place;
using tower_parts::power_of;
using tower_parts::range_centre;
using tower_parts::sprite_at;
using utils::pos_of;

// Level 0 stands both for a power the entity does not have and for one not bought yet, so callers
// can test `> 0` without a null check.
int level_of(Entity* self, const char* name) {
  const Power* p = power_of(self, name);
  return p ? p->level : 0;
}

// The power's first purchase starts its cooldown; later levels leave the clock running.
// `seen` is the level last taken: purchases made while the unit was busy (walking, blocked)
// arrive together, and the first of them still starts the cooldown.
void take_power(Entity* self, Store* store, const char* name, int attack, int& seen) {
  // An unchanged power returns before the attack is looked up. Past this point the attack must
  // exist; both update loops that call this test attack_at(self, 3) before they start.
  Power* p = power_of(self, name);
  if (!p || !p->changed) return;
  p->changed = false;
  // Two purchases taken together show the rule: `seen` is 0 and the level is 2, so the clock
  // starts now and `seen` becomes 2. When level 3 arrives later, `seen` is no longer 0 and the
  // clock is left as it is.
  if (seen == 0 && p->level >= 1) attack_at(self, attack)->ts = store->tick_ts;
  seen = p->level;
}

// The cell value is a set of terrain bits, so water is tested with a mask; a cell that carries
// other bits as well still counts as water.
bool on_water(Point p) {
  return (grid_db.cell_type(p.x, p.y).value & TERRAIN_WATER) != 0;
}

// Every sprite from `from` to `to` (1-based) plays the animation once from now.
void play_sprites(Entity* self, double now, std::string_view name, int from, int to) {
  // Missing sprites are skipped, so the range may be wider than what the entity has. All of them
  // get the same start time, which keeps the layers in step.
  for (int i = from; i <= to; ++i) {
    if (sprite_at(self, i))
      utils::animation_start(self, name, std::nullopt, now, utils::Loop(false), i);
  }
}

void show(Entity* self, int i, bool shown) {
  if (Sprite* s = sprite_at(self, i)) s->hidden = !shown;
}

// Filters first and then draws once among the survivors. With three of them the draw of 1 to 3
// becomes index 0 to 2. When nothing passes, the result is null and no random number is used up.
template <class Pred>
EntityPtr pick_random(const std::vector<EntityPtr>& list, Pred keep) {
  std::vector<EntityPtr> out;
  for (const EntityPtr& e : list)
    if (keep(e)) out.push_back(e);
  if (out.empty()) return nullptr;
  return out[static_cast<size_t>(zcore::random(1, static_cast<int>(out.size())) - 1)];
}

}  // namespace

// ---- mech tower -----------------------------------------------------------------------------

namespace tower_mech {

namespace {

// Sprites 2 to 10 are the layers that open, hold and close together. They start on the same tick,
// so update waits on the first of them alone.
constexpr int FIRST_LAYER = 2;
constexpr int LAST_LAYER = 10;
// The same names key the powers of the tower and those of the mech, which is what lets the tower
// copy levels across by name.
constexpr const char* MECH_POWERS[] = {"missile", "oil"};

// Returns a pointer into the registered mech template, not a copy, or null when the template or
// its attack list is missing. The first entry is the attack the mech's own update uses for bombs.
const Attack* bomb_attack_of_template() {
  auto it = entity_db.entities.find("soldier_mecha");
  if (it == entity_db.entities.end() || !it->second || !it->second->attacks ||
      it->second->attacks->list.empty()) {
    return nullptr;
  }
  return &it->second->attacks->list.front();
}

}  // namespace

// The tower's figures are those of its mech's bomb, read from the templates, so they can be shown
// before any mech exists. Each lookup that fails leaves the remaining fields at their defaults.
Stats get_info(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_TOWER;
  const Attack* a = bomb_attack_of_template();
  if (!a) return s;
  s.range = a->max_range;
  if (a->cooldown.is_set()) s.cooldown = a->cooldown.value();
  if (a->bullet) {
    auto it = entity_db.entities.find(*a->bullet);
    if (it != entity_db.entities.end() && it->second && it->second->bullet) {
      // Without an entity or its tower part the factor is 1. The product is rounded up: a minimum
      // of 25 at a factor of 1.25 gives 31.25 and is shown as 32.
      const double factor = e && e->tower ? e->tower->damage_factor : 1;
      s.damage_min = std::ceil(it->second->bullet->damage_min.value() * factor);
      s.damage_max = std::ceil(it->second->bullet->damage_max.value() * factor);
      s.damage_type = it->second->bullet->damage_type;
    }
  }
  return s;
}

bool insert(Entity*, Store*, MainScript*) {
  return true;
}

// Opens the doors, sends out one mech and then serves only as its relay: new rally points and
// power levels are passed on through the barrack's soldier list. The fighting itself runs in
// soldier_mecha::update.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->barrack || !self->tower) co_return;
  play_sprites(self, store->tick_ts, "open", FIRST_LAYER, LAST_LAYER);
  co_await utils::y_animation_wait(self, FIRST_LAYER);

  if (EntityPtr mech = entity_db.create_entity(self->barrack->soldier_type)) {
    place(*mech, pos_of(self) + Point{0, 16});
    if (mech->nav_rally) {
      mech->nav_rally->pos = self->tower->default_rally_pos;
      mech->nav_rally->center = self->tower->default_rally_pos;
      // The raised flag makes the mech walk out to the default rally point on the first pass of
      // its own loop, before it looks at any attack.
      mech->nav_rally->new_ = true;
    }
    // The mech finds its tower again through this id when it scales bomb damage in
    // damage_factor_of_owner.
    if (Mecha* m = mech->get<Mecha>()) m->owner_id = self->id;
    queue_insert(store, mech);
    // The relay loop below reaches the mech only through this list; a mech left out would get
    // neither rally points nor power levels.
    self->barrack->soldiers.push_back(mech);
  }
  co_await zcore::yield();
  play_sprites(self, store->tick_ts, "hold", FIRST_LAYER, LAST_LAYER);
  const double hold = store->tick_ts;
  bool doors_open = true;

  while (true) {
    // Never looks at the tower's blocked state: a blocked tower's mech keeps fighting.
    if (doors_open && zframe::time_reached(store->tick_ts - hold, 1.8)) {
      // Cleared so that the closing animation starts once and not on every tick after the 1.8
      // seconds are over.
      doors_open = false;
      play_sprites(self, store->tick_ts, "close", FIRST_LAYER, LAST_LAYER);
    }
    Barrack& b = *self->barrack;
    if (b.rally_new) {
      b.rally_new = false;
      signals::emit(SGN_RALLY_POINT_CHANGED, script_utils::in_battle(store, self->id));
      for (const std::string& s : self->sound_events->change_rally_point) sound_db.queue(s);
      // Without a chosen point the tower's default one is used, so the mechs are always given a
      // definite destination.
      const Point at = b.rally_pos.value_or(self->tower->default_rally_pos);
      for (const EntityPtr& m : b.soldiers) {
        if (!m || !m->nav_rally) continue;
        // Both the point and its centre move here. The mech's own pacing changes only the point
        // and leaves the centre alone.
        m->nav_rally->pos = at;
        m->nav_rally->center = at;
        m->nav_rally->new_ = true;
      }
    }
    for (const char* name : MECH_POWERS) {
      Power* p = power_of(self, name);
      if (!p || !p->changed) continue;
      // There are two flags: the tower's is cleared here and the mech's is raised below, to be
      // cleared by take_power on the mech's side. The level is copied, not added, so two purchases
      // made during a long walk reach the mech as one change carrying the latest level.
      p->changed = false;
      for (const EntityPtr& m : b.soldiers) {
        if (!m || !m->powers) continue;
        Power& mp = (*m->powers)[name];
        mp.level = p->level;
        mp.changed = true;
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace tower_mech

// ---- the walking mech -----------------------------------------------------------------------

namespace soldier_mecha {

namespace {

// Sprite numbers count from 1. The body's animation times the mech's actions; the tank is animated
// only when play is called with `both`, as the oil attack does.
constexpr int BODY = 1;
constexpr int TANK = 2;

// The first sprite's flip is the mech's only record of its facing. It can speak for the rest
// because face sets all sprites alike.
bool facing_left(const Entity* self) {
  const Sprite* s =
      self->render && !self->render->sprites.empty() ? &self->render->sprites[0] : nullptr;
  return s && s->flip_x;
}

// The point beside the mech for an offset drawn facing right.
Point beside(const Entity* self, Point offset) {
  // Only x is mirrored: an offset of (20, 30) becomes (-20, 30) when the mech faces left.
  if (facing_left(self)) offset.x = -offset.x;
  return pos_of(self) + offset;
}

void face(Entity* self, Point toward) {
  // The comparison is strict, so a point straight above or below turns the mech to the right.
  const bool left = toward.x < pos_of(self).x;
  if (self->render) {
    for (Sprite& s : self->render->sprites) s.flip_x = left;
  }
}

// Turning comes first because the muzzle points are worked out later from the flip set here,
// through beside.
void play(Entity* self, Store* store, std::string_view name, Point toward, bool both = false) {
  face(self, toward);
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(false), BODY);
  if (both)
    utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(false), TANK);
}

// The factor is looked up at the moment of the call, so a change to the tower during the wind-up
// still counts. It is 1 when the mech has no owner or the owner is no longer in battle.
double damage_factor_of_owner(const Store* store, const Entity* self) {
  const Mecha* m = self->get<Mecha>();
  EntityPtr owner = m ? script_utils::in_battle(store, m->owner_id) : nullptr;
  return owner && owner->tower ? owner->tower->damage_factor : 1;
}

// Enemies whose place one second on lies inside the attack's range (its flags and bans).
std::vector<EntityPtr> predicted_in_range(const Store* store, const Entity* self, const Attack& a) {
  auto found =
      utils::find_foremost_enemies(store->entities, pos_of(self), 0, a.max_range.value_or(0),
                                   a.node_prediction.value_or(1), a.vis_flags, a.vis_bans);
  return found ? found->sorted : std::vector<EntityPtr>{};
}

// Tests where enemies stand now, unlike predicted_in_range. It serves the missiles, which are
// handed a target id, while oil and bombs are chosen by predicted places.
std::vector<EntityPtr> in_range(const Store* store, const Entity* self, const Attack& a) {
  auto found = utils::find_enemies_in_range(store->entities, pos_of(self), 0,
                                            a.max_range.value_or(0), a.vis_flags, a.vis_bans);
  return found ? *found : std::vector<EntityPtr>{};
}

EntityPtr any_of(const std::vector<EntityPtr>& list) {
  return pick_random(list, [](const EntityPtr&) { return true; });
}

// Polled during the missile burst and after a bomb, so that a walking order can cut these short.
bool new_rally(const Entity* self) {
  return self->nav_rally && self->nav_rally->new_;
}

Point shot_offset(const Attack& a, int k) {
  return tower_parts::start_offset(a, k);
}

// `k` counts from 1. A shot without an entry of its own uses the attack's common time, and 0 when
// that is missing too, which means no wind-up.
double shoot_time(const Attack& a, int k) {
  if (a.shoot_times && k >= 1 && k <= static_cast<int>(a.shoot_times->size())) {
    return (*a.shoot_times)[static_cast<size_t>(k - 1)];
  }
  return a.shoot_time.value_or(0);
}

// The same 1-based lookup for animation names; the caller supplies the name to use when the list
// is missing or too short.
std::string animation(const Attack& a, int k, const char* fallback) {
  if (a.animations && k >= 1 && k <= static_cast<int>(a.animations->size())) {
    return (*a.animations)[static_cast<size_t>(k - 1)];
  }
  return fallback;
}

// One vector for every missile of the battle: drawn at its first missile from the battle's
// seeded generator (so a replay flies them alike, and battles without a mech draw nothing) and
// kept on the template, which every battle registers afresh.
Point launch_vector(Entity* self) {
  Mecha* own = self->get<Mecha>();
  // The lookup goes from the mech's own copy to the template's and only then to a draw. A second
  // mech therefore finds the first one's vector and draws nothing.
  if (own && own->launch_vector) return *own->launch_vector;
  auto it = entity_db.entities.find(self->template_name);
  Mecha* shared = it != entity_db.entities.end() && it->second ? it->second->get<Mecha>() : nullptr;
  Point v;
  if (shared && shared->launch_vector) {
    v = *shared->launch_vector;
  } else {
    v = Point{static_cast<double>(zcore::random(80, 240)),
              static_cast<double>(zcore::random(15, 60))};
    // Without a template to keep it on, the vector is remembered by this mech alone.
    if (shared) shared->launch_vector = v;
  }
  if (own) own->launch_vector = v;
  return v;
}

// Builds and queues one missile from muzzle `k`. Returns null, with nothing queued, when the
// attack names no bullet or the created entity has no bullet part.
EntityPtr make_missile(Store* store, Entity* self, const Attack& a, int k,
                       const EntityPtr& target) {
  if (!a.bullet) return nullptr;
  EntityPtr m = entity_db.create_entity(*a.bullet);
  if (!m || !m->bullet) return nullptr;
  const Point from = beside(self, shot_offset(a, k));
  Point launch = launch_vector(self);
  // The stored vector is meant for facing right and only this local copy is mirrored: (120, 40)
  // becomes (-120, 40) when facing left, and the shared value stays as drawn.
  if (facing_left(self)) launch.x = -launch.x;
  place(*m, from);
  m->bullet->from = from;
  // `to` is just the end of the launch, a fixed offset from the muzzle. The enemy is passed on
  // separately as the target id.
  m->bullet->to = from + launch;
  m->bullet->target_id = target ? std::optional<int>(target->id) : std::nullopt;
  m->bullet->source_id = self->id;
  queue_insert(store, m);
  return m;
}

}  // namespace

// Each pass does the first thing that applies, in the numbered order: walk, oil, missiles, bomb,
// pacing, idle. Every finished action goes back to the top with `continue`, so a pending walk
// comes before any attack and oil before the rest.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Checked once here; the loop below uses attacks 1 to 3, the rally, the motion and the idle flip
  // without testing them again.
  if (!attack_at(self, 3) || !self->nav_rally || !self->motion || !self->idle_flip) {
    game_scripts::logger().error("(%s) %s lacks its attacks or its walk", self->id,
                                 self->template_name);
    co_return;
  }
  // The side is switched before it is used, so starting at 1 makes the first bomb go out on side
  // 2, with the \"bombright\" fallback.
  int bomb_side = 1;
  int seen_oil = 0, seen_missile = 0;
  while (true) {
    // 1. The walk to a new rally point.
    if (self->nav_rally->new_) {
      while (self->nav_rally->new_) {
        // Cleared before the walk starts, so that a point set on the way raises it again. That
        // ends the inner loop, and the outer one sets out for the new destination.
        self->nav_rally->new_ = false;
        const Point dest = self->nav_rally->pos;
        utils::set_destination(self, dest);
        face(self, dest);
        utils::animation_start(self, "running", std::nullopt, store->tick_ts, utils::Loop(true),
                               BODY);
        sound_db.queue("MechWalk");
        double steam = store->tick_ts;
        while (!self->nav_rally->new_) {
          if (zframe::time_exceeded(store->tick_ts - steam, 1)) {
            steam = store->tick_ts;
            sound_db.queue("MechSteam");
          }
          // A true result ends this leg. The loop's other way out is a raised rally flag, which is
          // tested once per tick.
          if (utils::walk(self, store->tick_length)) break;
          co_await zcore::yield();
        }
        sound_db.stop("MechWalk");
        // Gives up the tick even if walk ended the leg at once, so a rally flag raised again and
        // again cannot hold the loop within a single tick.
        co_await zcore::yield();
      }
      continue;
    }

    // 2. Oil.
    Attack* oil = attack_at(self, 3);
    if (level_of(self, "oil") > 0) {
      // Taking the purchase on the first idle pass sets the oil clock to now, so a full cooldown
      // passes before the first puddle.
      take_power(self, store, "oil", 3, seen_oil);
      if (zframe::time_exceeded(store->tick_ts - oil->ts, oil->cooldown.value())) {
        // Without a target the clock is not touched, so the attack stays ready and is tried again
        // on every idle pass until an enemy comes into reach.
        if (EntityPtr target = any_of(predicted_in_range(store, self, *oil))) {
          oil->ts = store->tick_ts;
          play(self, store, oil->animation.value_or("oilposture"), pos_of(target), true);
          const double start = store->tick_ts;
          while (!zframe::time_reached(store->tick_ts - start, oil->shoot_time.value_or(0))) {
            co_await zcore::yield();
          }
          // The attack is looked up again after the wait instead of relying on the pointer from
          // before it. The other attacks do the same after their waits.
          oil = attack_at(self, 3);
          if (EntityPtr puddle = oil->bullet ? entity_db.create_entity(*oil->bullet) : nullptr) {
            place(*puddle, beside(self, shot_offset(*oil, 1)));
            if (puddle->aura) {
              // The level is read when the puddle is dropped, so a level that arrives during the
              // wind-up already counts.
              puddle->aura->level = level_of(self, "oil");
              puddle->aura->ts = store->tick_ts;
              puddle->aura->source_id = self->id;
            }
            if (Sprite* s = sprite_at(puddle.get(), 1)) s->ts = store->tick_ts;
            queue_insert(store, puddle);
          }
          co_await utils::y_animation_wait(self, BODY);
          continue;
        }
      }
    }

    // 3. A missile burst.
    Attack* missile = attack_at(self, 2);
    if (level_of(self, "missile") > 0) {
      take_power(self, store, "missile", 2, seen_missile);
      if (zframe::time_exceeded(store->tick_ts - missile->ts, missile->cooldown.value())) {
        if (EntityPtr target = any_of(in_range(store, self, *missile))) {
          missile->ts = store->tick_ts;
          play(self, store, animation(*missile, 1, "missilestart"), pos_of(target));
          co_await utils::y_animation_wait(self, BODY);
          const Mecha* m = self->get<Mecha>();
          // The burst grows with the level: a base of 2, an increment of 2 and level 3 give 8
          // missiles, fired as four volleys of two. The division is by whole numbers, so a burst
          // of 7 makes three volleys.
          const int burst =
              missile->burst.value_or(0) + (m ? m->burst_inc : 2) * level_of(self, "missile");
          bool ended = false;
          for (int volley = 0; volley < burst / 2 && !ended; ++volley) {
            missile = attack_at(self, 2);
            play(self, store, animation(*missile, 2, "missileloop"), pos_of(target));
            // Both missiles of a volley are timed from this one start, so the second shoot time is
            // counted from the volley's beginning and not from the first missile.
            const double start = store->tick_ts;
            for (int k = 1; k <= 2 && !ended; ++k) {
              while (!zframe::time_reached(store->tick_ts - start, shoot_time(*missile, k))) {
                if (new_rally(self)) break;
                co_await zcore::yield();
                missile = attack_at(self, 2);
              }
              // Asked again outside the wait, because the wait also ends when the shoot time is
              // reached. A walking order therefore stops the missile even on its very tick.
              if (new_rally(self)) {
                ended = true;
                break;
              }
              make_missile(store, self, *missile, k, target);
              // Each missile goes to the target chosen before it, and a new one is drawn
              // afterwards for the next. When nobody is left in range the burst ends early.
              target = any_of(in_range(store, self, *missile));
              if (!target) ended = true;
            }
            // Skipped after an early end, so the closing animation starts at once instead of
            // waiting for the volley's animation to run out.
            if (!ended) co_await utils::y_animation_wait(self, BODY);
          }
          missile = attack_at(self, 2);
          // The aim is one unit to the side already faced, so play keeps the mech's direction
          // instead of turning it.
          play(self, store, animation(*missile, 3, "missileend"),
               pos_of(self) + Point{facing_left(self) ? -1.0 : 1.0, 0});
          co_await utils::y_animation_wait(self, BODY);
          // Sets the clock a second time: the cooldown runs from the end of the burst, however
          // many volleys it had. Oil and bombs count theirs from the start of the action.
          attack_at(self, 2)->ts = store->tick_ts;
          continue;
        }
      }
    }

    // 4. A bomb.
    Attack* bomb = attack_at(self, 1);
    if (zframe::time_exceeded(store->tick_ts - bomb->ts, bomb->cooldown.value())) {
      if (EntityPtr target = any_of(predicted_in_range(store, self, *bomb))) {
        // The landing point is fixed before the wind-up, from the enemy's predicted place, and is
        // not corrected if the enemy then changes its course.
        const Point aim = path_db.predict_enemy_pos(*target, bomb->node_prediction.value_or(1));
        bomb->ts = store->tick_ts;
        // Alternates between 1 and 2, which selects the animation, the shoot time and the muzzle
        // offset together.
        bomb_side = bomb_side == 1 ? 2 : 1;
        const int side = bomb_side;
        play(self, store, animation(*bomb, side, side == 1 ? "bombleft" : "bombright"),
             pos_of(target));
        const double start = store->tick_ts;
        // The wind-up is not cut short by a new rally point.
        while (!zframe::time_reached(store->tick_ts - start, shoot_time(*bomb, side))) {
          co_await zcore::yield();
        }
        bomb = attack_at(self, 1);
        if (EntityPtr shell = bomb->bullet ? entity_db.create_entity(*bomb->bullet) : nullptr) {
          if (shell->bullet) {
            const Point from = beside(self, shot_offset(*bomb, side));
            place(*shell, from);
            shell->bullet->from = from;
            shell->bullet->to = aim;
            shell->bullet->damage_factor = damage_factor_of_owner(store, self);
            shell->bullet->source_id = self->id;
            // Queued only when the shell has a bullet part; otherwise the animation still plays
            // but nothing is fired.
            queue_insert(store, shell);
          }
        }
        // Once the shell is away the rest of the animation may be dropped for a new rally point.
        while (!utils::animation_finished(self, BODY) && !new_rally(self)) {
          co_await zcore::yield();
        }
        continue;
      }
    }

    // 5. Pacing while idle: 27 to one side, then back, every 5 s; a point on water is skipped.
    IdleFlip& flip = *self->idle_flip;
    if (zframe::time_exceeded(store->tick_ts - flip.ts, flip.cooldown)) {
      // The clock and the direction change before the water test. A skipped step thus waits a
      // whole cooldown, and the next try goes the other way.
      flip.ts = store->tick_ts;
      flip.last_dir = -flip.last_dir;
      // Starting at x = 500 with a direction of 1 after the switch, a distance of 27 leads to 527;
      // the next turn brings it back to 500.
      const Point to = pos_of(self) + Point{flip.walk_dist * flip.last_dir, 0};
      if (!on_water(to)) {
        // Pacing uses the same flag as a player's order, so step 1 does the walking and a real
        // order can replace it on the way.
        self->nav_rally->pos = to;
        self->nav_rally->new_ = true;
        continue;
      }
    }

    // 6. Idle.
    utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true), BODY);
    // This yield ends every pass that found nothing to do; without it the loop would never give
    // the tick back.
    co_await zcore::yield();
  }
}

}  // namespace soldier_mecha

// ---- earthquake tower -----------------------------------------------------------------------

namespace tower_dwaarp {

namespace {

// The body's animation times the pulse and the drill. The siren and the lights are switched on
// when lava is ready and off again after the pulse.
constexpr int BODY = 3;
constexpr int SIREN = 4;
constexpr int LIGHTS = 5;

// The drill's search: the foremost ground enemy, no boss or cliff walker, that allows drills
// and ranged attacks and will be inside the range on a valid node one second on.
EntityPtr drillable(const Store* store, Entity* self, const Attack& drill) {
  // Called twice for each drill: before the wind-up to decide whether to start, and after it to
  // choose the actual victim. Flags and bans come from the attack, so its data decides who
  // qualifies.
  auto found =
      utils::find_foremost_enemy(store->entities, range_centre(self), 0, self->attacks->range, 1.0,
                                 drill.vis_flags, drill.vis_bans);
  return found ? found->foremost : nullptr;
}

// Creates and queues a decoration, or does nothing when the entity cannot be created. `ts_delay`
// shifts the start of the sprites but not of the tween, and without `flip` the sprites keep the
// template's direction.
void insert_at(Store* store, const char* name, Point at, double ts_delay = 0,
               std::optional<bool> flip = std::nullopt) {
  EntityPtr e = entity_db.create_entity(name);
  if (!e) return;
  place(*e, at);
  if (e->render) {
    for (Sprite& s : e->render->sprites) {
      s.ts = store->tick_ts + ts_delay;
      s.runs = 0;
      if (flip) s.flip_x = *flip;
    }
  }
  if (e->tween) e->tween->ts = store->tick_ts;
  queue_insert(store, e);
}

// One quake from wind-up to the end of the animation. The caller has already found an enemy in
// reach; the victims are gathered only at the hit time, so those who walked in are struck and
// those who left are not.
zcore::Co<void> pulse(Entity* self, Store* store, bool lava) {
  Attack* a = attack_at(self, 1);
  a->ts = store->tick_ts;
  // The lava clock restarts only when lava really goes out with this pulse.
  if (lava) attack_at(self, 2)->ts = store->tick_ts;
  utils::animation_start(self, "shoot", std::nullopt, store->tick_ts, utils::Loop(false), BODY);
  const double start = store->tick_ts;
  while (!zframe::time_reached(store->tick_ts - start, a->hit_time.value_or(0))) {
    co_await zcore::yield();
  }
  a = attack_at(self, 1);
  const Point centre = range_centre(self);
  const double range = self->attacks->range;
  std::vector<EntityPtr> hit;
  utils::each_near(utils::IndexKind::Enemies, store->entities,
                   SpatialIndex::ellipse_area(centre, range), "tower quake",
                   [&](const EntityPtr& e) {
                     // The dead, flyers and enemies that ban area effects are left out. The search
                     // yields candidates, and the ellipse test decides who is in range.
                     if (!e->enemy || !e->vis || !e->health || utils::is_dead(e)) return;
                     if ((e->vis->flags & F_FLYING) != 0 || (e->vis->bans & F_AREA) != 0) return;
                     if (utils::is_inside_ellipse(pos_of(e), centre, range)) hit.push_back(e);
                   });
  const GameModule& game = game_module();
  const UpgradeRecord* powder = game.get_upgrade("engineer_alchemical_powder");
  // Drawn once for the whole pulse: either everyone takes the maximum or each enemy gets its own
  // roll. Without the upgrade no random number is drawn.
  const bool full = powder && zcore::random() < powder->chance.value_or(0);
  const UpgradeRecord* shock = game.get_upgrade("engineer_shock_and_awe");
  const double lo = a->damage_min.value(), hi = a->damage_max.value();
  const double factor = self->tower ? self->tower->damage_factor : 1;
  for (const EntityPtr& e : hit) {
    // With damage 25 to 40 the roll adds 0 to 15. A raw value of 30 at a factor of 1.25 is 37.5,
    // which is rounded up to 38.
    const double raw = full ? hi : lo + zcore::random(0, static_cast<int>(std::floor(hi - lo)));
    EntityPtr d = bullet_parts::new_damage(a->damage_type.value_or(DAMAGE_EXPLOSION),
                                           std::ceil(raw * factor), e->id, self->id);
    script_utils::queue_damage(store, d);
    if (a->mod) bullet_parts::queue_mod(store, *a->mod, e->id, self->id);
    // The chance is tested last, so enemies that cannot be stunned use up no random number. Each
    // of the others gets its own draw.
    if (shock && (e->vis->bans & F_STUN) == 0 &&
        (e->vis->flags & (F_BOSS | F_CLIFF | F_FLYING)) == 0 &&
        zcore::random() < shock->chance.value_or(0)) {
      bullet_parts::queue_mod(store, "mod_shock_and_awe", e->id, std::nullopt);
    }
  }
  const Dwaarp* ring = self->get<Dwaarp>();
  const int lava_level = level_of(self, "lava");
  // The two lists belong together by index, so the shorter one sets the count. Without the ring
  // part the count is 0 and the loop, which reads `ring`, does not run.
  const size_t n = ring ? std::min(ring->fx_points.size(), ring->fx_terrains.size()) : 0;
  for (size_t i = 0; i < n; ++i) {
    const Point p = ring->fx_points[i];
    if (lava) {
      // Lava is laid at every ring point, on water as well as on paths; only the decorations below
      // differ by terrain.
      if (EntityPtr pool = entity_db.create_entity(attack_at(self, 2)->bullet.value_or("lava"))) {
        place(*pool, p);
        if (pool->aura) {
          pool->aura->ts = store->tick_ts;
          pool->aura->source_id = self->id;
          pool->aura->level = lava_level;
        }
        queue_insert(store, pool);
      }
    }
    if ((ring->fx_terrains[i] & TERRAIN_WATER) != 0) {
      // A random delay of 0 to 5 frames keeps the puffs around the ring from rising in unison.
      insert_at(store, "decal_dwaarp_smoke_water", p, fts(zcore::random(0, 5)));
      if (lava) {
        const Point jitter{static_cast<double>(zcore::random(-5, 5)),
                           static_cast<double>(zcore::random(-5, 5))};
        insert_at(store, "decal_dwaarp_scorched_water", p + jitter, zcore::random() * 0.5,
                  zcore::random() < 0.5);
      }
    } else {
      if (EntityPtr crack = entity_db.create_entity("decal_tween")) {
        place(*crack, p);
        if (crack->render && !crack->render->sprites.empty()) {
          Sprite& s = crack->render->sprites[0];
          s.name =
              zcore::random() < 0.5 ? "EarthquakeTower_HitDecal1" : "EarthquakeTower_HitDecal2";
          s.animated = false;
          s.z = Z_DECALS;
          s.ts = store->tick_ts;
        }
        if (crack->tween) {
          // The generic decal's own properties are dropped, leaving only the fade set here: alpha
          // stays at 255 for the first second and reaches 0 at 2.5 seconds.
          crack->tween->props.clear();
          TweenProp alpha;
          alpha.name = "alpha";
          for (auto [time, value] :
               {std::pair{0.0, 255.0}, std::pair{1.0, 255.0}, std::pair{2.5, 0.0}}) {
            TweenKey k;
            k.time = time;
            k.value = value;
            alpha.keys.push_back(k);
          }
          crack->tween->props.push_back(alpha);
          crack->tween->remove = true;
          crack->tween->ts = store->tick_ts;
        }
        queue_insert(store, crack);
      }
      insert_at(store, "decal_dwaarp_smoke", p, fts(zcore::random(0, 5)));
      if (lava) {
        if (EntityPtr scorch = entity_db.create_entity("decal_dwaarp_scorched")) {
          place(*scorch, p);
          if (Sprite* s = sprite_at(scorch.get(), 1)) {
            // Half of the scorch marks take the second picture and the others keep the template's.
            if (zcore::random() < 0.5) s->name = "EarthquakeTower_Lava2";
            s->ts = store->tick_ts;
          }
          if (scorch->tween) scorch->tween->ts = store->tick_ts;
          queue_insert(store, scorch);
        }
      }
    }
  }
  if (lava) insert_at(store, "decal_dwaarp_tower_scorched", pos_of(self) + Point{0, 10});
  insert_at(store, "decal_dwaarp_pulse", pos_of(self) + Point{0, 16});
  if (lava) sound_db.queue(attack_at(self, 2)->sound.value_or("EarthquakeLavaSmash"));
  sound_db.queue(attack_at(self, 1)->sound.value_or("EarthquakeAttack"));
  co_await utils::y_animation_wait(self, BODY);
  // Switched off only after the animation, so the warning lights stay on through the whole quake.
  // After a pulse without lava they are hidden already and this changes nothing.
  show(self, SIREN, false);
  show(self, LIGHTS, false);
}

}  // namespace

// Works out the effect ring once, from the tower's position, for every later pulse. Clearing the
// lists first keeps a repeated insert from doubling the points.
bool insert(Entity* self, Store*, MainScript*) {
  Dwaarp* ring = self->get<Dwaarp>();
  if (!ring) return true;
  ring->fx_points.clear();
  ring->fx_terrains.clear();
  for (int i = 1; i <= 12; ++i) {
    // Twelve points, 30 degrees apart, alternate between two radii: i = 3 lies at 90 degrees with
    // 115, flattened by ASPECT, and i = 12 at 360 degrees with 100, directly to the right.
    const double r = i % 2 == 1 ? 115 : 100;
    const double angle = 2 * km::pi * i / 12;
    const Point p = pos_of(self) + Point{r * std::cos(angle), ASPECT * r * std::sin(angle)};
    const int terrain = grid_db.cell_type(p.x, p.y).value;
    const bool water = (terrain & TERRAIN_WATER) != 0;
    const bool path = path_db.valid_node_nearby(p.x, p.y, 1) && (terrain & TERRAIN_CLIFF) == 0;
    // Points on neither water nor walkable path are dropped, so the ring may hold anything from
    // none to twelve. Both lists grow together to keep their indices matched.
    if (water || path) {
      ring->fx_points.push_back(p);
      ring->fx_terrains.push_back(terrain);
    }
  }
  return true;
}

// Three `ready` flags remember that a cooldown has run out and stay set until the attack is used,
// so the tower can wait for an enemy. A ready drill is tried before the pulse.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!attack_at(self, 3)) {
    game_scripts::logger().error("(%s) %s lacks its three attacks", self->id, self->template_name);
    co_return;
  }
  attack_at(self, 1)->ts = store->tick_ts;
  bool pulse_ready = false, lava_ready = false, drill_ready = false;
  int seen_drill = 0, seen_lava = 0;
  while (true) {
    // Only the actions stop while the tower is blocked. The cooldowns compare stored times with
    // the current tick, so they go on running out.
    if (tower_parts::is_blocked(self)) {
      co_await zcore::yield();
      continue;
    }
    // The first purchase starts a power's cooldown; later levels only change its length.
    take_power(self, store, "drill", 3, seen_drill);
    take_power(self, store, "lava", 2, seen_lava);
    Attack* drill = attack_at(self, 3);
    const int drill_level = level_of(self, "drill");
    // The increment is multiplied by the level: a cooldown of 29 with an increment of -3 is 23 at
    // level 2.
    if (drill_level > 0 &&
        zframe::time_exceeded(
            store->tick_ts - drill->ts,
            drill->cooldown.value() + drill->cooldown_inc.value_or(0) * drill_level)) {
      drill_ready = true;
    }
    if (zframe::time_exceeded(store->tick_ts - attack_at(self, 1)->ts,
                              attack_at(self, 1)->cooldown.value())) {
      Attack* lava = attack_at(self, 2);
      // Looked at only once the pulse's own cooldown is over, because lava has no attack of its
      // own and goes out with a pulse.
      if (level_of(self, "lava") > 0 &&
          zframe::time_exceeded(store->tick_ts - lava->ts, lava->cooldown.value())) {
        lava_ready = true;
        show(self, SIREN, true);
        show(self, LIGHTS, true);
        utils::animation_start(self, "siren", std::nullopt, store->tick_ts, utils::Loop(true),
                               SIREN);
        utils::animation_start(self, "lights", std::nullopt, store->tick_ts, utils::Loop(true),
                               LIGHTS);
      }
      pulse_ready = true;
    }
    if (!pulse_ready && !drill_ready) {
      co_await zcore::yield();
      continue;
    }
    if (drill_ready) {
      drill = attack_at(self, 3);
      // When no enemy qualifies, the drill stays ready and control falls through to the pulse, so
      // a waiting drill does not hold it up.
      if (drillable(store, self, *drill)) {
        drill_ready = false;
        drill->ts = store->tick_ts;
        const double start = drill->ts;
        sound_db.queue(drill->sound.value_or("EarthquakeDrillIn"));
        utils::animation_start(self, "drill", std::nullopt, store->tick_ts, utils::Loop(false),
                               BODY);
        while (!zframe::time_reached(store->tick_ts - start,
                                     attack_at(self, 3)->hit_time.value_or(0))) {
          co_await zcore::yield();
        }
        drill = attack_at(self, 3);
        // The second search may find another enemy than the first, or none. In that case no drill
        // appears, the animation plays out and the cooldown stays spent.
        if (EntityPtr target = drillable(store, self, *drill)) {
          if (EntityPtr d = entity_db.create_entity(drill->bullet.value_or("drill"))) {
            place(*d, pos_of(target));
            if (d->bullet) {
              d->bullet->target_id = target->id;
              d->bullet->source_id = self->id;
            }
            queue_insert(store, d);
          }
        }
        co_await utils::y_animation_wait(self, BODY);
        continue;
      }
    }
    Attack* a = attack_at(self, 1);
    // With lava ready the enemy must have come closer before the quake starts: at a range of 200
    // it must be within 180. The pulse itself still strikes the full range.
    const double trigger = lava_ready ? 0.9 * self->attacks->range : self->attacks->range;
    auto found = utils::find_foremost_enemy(store->entities, range_centre(self), 0, trigger,
                                            std::nullopt, a->vis_flags, a->vis_bans);
    if (pulse_ready && found) {
      const bool lava = lava_ready;
      co_await pulse(self, store, lava);
      // Cleared only after the pulse has played out; its clock was set at the start, so the next
      // cooldown is already running.
      pulse_ready = false;
      lava_ready = false;
    }
    utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true), BODY);
    co_await zcore::yield();
  }
}

}  // namespace tower_dwaarp

// ---- the drill ------------------------------------------------------------------------------

namespace drill {

// Kills the one enemy whose id the tower passed on. If that enemy is dead or gone by the first
// tick, the drill removes itself without any effect.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr target =
      self->bullet ? script_utils::in_battle(store, self->bullet->target_id) : nullptr;
  if (!target || utils::is_dead(target)) {
    script_utils::remove_self(store, self);
    co_return;
  }
  // This point only decides between the water and the ground animation; the drill is not moved to
  // it. An enemy on a path is judged by its path node, others by their own position.
  Point at = pos_of(target);
  if (target->nav_path) {
    const NavPath& np = *target->nav_path;
    at = path_db.node_pos(np.pi, np.spi, np.ni);
  }
  const char* anim = on_water(at) ? "water" : "ground";
  utils::animation_start(self, anim, std::nullopt, store->tick_ts, utils::Loop(false), 1);
  const double start = store->tick_ts;
  const BulletOptions* o = self->get<BulletOptions>();
  const double hit = o && o->hit_time ? *o->hit_time : fts(3);
  while (!zframe::time_reached(store->tick_ts - start, hit)) co_await zcore::yield();
  // The amount is 0 because the damage type does the killing. The pop settings are copied from the
  // bullet so that they travel with the damage.
  EntityPtr d = bullet_parts::new_damage(DAMAGE_INSTAKILL, 0, target->id, self->id);
  d->damage->pop = self->bullet->pop;
  d->damage->pop_chance = self->bullet->pop_chance;
  d->damage->pop_conds = self->bullet->pop_conds;
  script_utils::queue_damage(store, d);
  // The drill outlives its hit until the animation is over; removing it earlier would cut the
  // picture short.
  co_await utils::y_animation_wait(self, 1);
  script_utils::remove_self(store, self);
}

}  // namespace drill

// ---- neptune tower --------------------------------------------------------------------------

namespace tower_neptune {

namespace {

// Sprite numbers count from 1. Of the three gems, update reveals the second at level 2 and the
// third at level 3.
constexpr int GLOW = 2;
constexpr int CHARGE = 4;
constexpr int FIRST_GEM = 5;
constexpr int LAST_GEM = 7;
constexpr int EYES = 8;
constexpr int TRIDENT = 9;
constexpr int TIP = 10;

const Entity* tpl(const char* name) {
  auto it = entity_db.entities.find(name);
  return it == entity_db.entities.end() ? nullptr : it->second.get();
}

// The speed is set before the animation starts. Gems still hidden are driven too, so one revealed
// later is already in the right state.
void gems(Entity* self, double now, const char* name, double fps, bool loop) {
  for (int i = FIRST_GEM; i <= LAST_GEM; ++i) {
    if (Sprite* s = sprite_at(self, i)) s->fps = fps;
    utils::animation_start(self, name, std::nullopt, now, utils::Loop(loop), i);
  }
}

}  // namespace

// The ray's damage at the level, its range for display and the tower's cooldown.
Stats stats(int level) {
  Stats s;
  s.type = STATS_TYPE_TOWER;
  s.range = 2000;
  if (const Entity* ray = tpl("ray_neptune")) {
    if (const NeptuneRay* n = ray->get<NeptuneRay>()) {
      // Levels outside 1 to 3 are pulled to the nearest end: 0 reads the first entry and 5 the
      // third. A list that is too short leaves the default damage.
      const size_t i = static_cast<size_t>(std::clamp(level, 1, 3) - 1);
      if (i < n->damage_min_levels.size()) s.damage_min = n->damage_min_levels[i];
      if (i < n->damage_max_levels.size()) s.damage_max = n->damage_max_levels[i];
    }
    if (ray->bullet) s.damage_type = ray->bullet->damage_type;
  }
  if (const Entity* t = tpl("tower_neptune"); t && t->attacks && !t->attacks->list.empty()) {
    s.cooldown = t->attacks->list.front().cooldown.value();
  }
  return s;
}

Stats get_info(const Entity* e) {
  int level = 1;
  if (e && e->powers) {
    auto it = e->powers->find("ray");
    // A ray power at level 0 is shown with the figures of level 1, the same as when the tower has
    // no such power.
    if (it != e->powers->end()) level = std::max(1, it->second.level);
  }
  return stats(level);
}

bool insert(Entity*, Store*, MainScript*) {
  return true;
}

// Alternates between charging and charged, with `charging` marking which state has been shown. A
// shot happens only when the player's selection supplies a point while the tower is charged.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!attack_at(self, 1) || !self->user_selection) {
    game_scripts::logger().error("(%s) %s lacks its ray or its point", self->id,
                                 self->template_name);
    co_return;
  }
  const double cooldown = attack_at(self, 1)->cooldown.value();
  // Leaves the clock one frame short of ready. The first pass therefore goes through the charging
  // branch, and the change to charged right after it opens the selection.
  attack_at(self, 1)->ts = store->tick_ts - cooldown + fts(1);
  bool charging = false;
  // Tower modifiers never pick this tower, and it does not look at its blocked state.
  while (true) {
    Attack* a = attack_at(self, 1);
    UserSelection& us = *self->user_selection;
    if (Power* ray = power_of(self, "ray"); ray && ray->changed) {
      ray->changed = false;
      // Tested with `>=` so that levels bought together still reveal every gem they bring.
      if (ray->level >= 2) show(self, FIRST_GEM + 1, true);
      if (ray->level >= 3) show(self, FIRST_GEM + 2, true);
      // Moves the clock back by a whole cooldown, so a purchase spares the rest of the charge.
      // Setting `charging` forces the change to charged below, which also starts the new gem's
      // animation.
      a->ts = store->tick_ts - cooldown;
      charging = true;
    }
    // `charging` lets this block run once per charge; without it the animations and the hiding
    // would be repeated every tick.
    if (!zframe::time_reached(store->tick_ts - a->ts, cooldown) && !charging) {
      us.allowed = false;
      charging = true;
      show(self, CHARGE, true);
      utils::animation_start(self, "charging", std::nullopt, store->tick_ts, utils::Loop(true),
                             CHARGE);
      show(self, TIP, false);
      gems(self, store->tick_ts, "empty", 15, true);
      for (int i : {EYES, TRIDENT})
        utils::animation_start(self, "empty", std::nullopt, store->tick_ts, utils::Loop(false), i);
      show(self, GLOW, false);
    }
    if (zframe::time_exceeded(store->tick_ts - a->ts, cooldown)) {
      if (charging) {
        us.allowed = true;
        // A point left over from before is dropped when the charge completes, so the ray cannot go
        // off at it unasked.
        us.new_pos.reset();
        charging = false;
        utils::animation_start(self, "charged", std::nullopt, store->tick_ts, utils::Loop(true),
                               CHARGE);
        gems(self, store->tick_ts, "ready", 15, true);
        show(self, GLOW, true);
      }
      if (us.in_progress) {
        // The hidden test starts the picking animation only when the tip first appears, not on
        // each tick of the selection.
        if (Sprite* tip = sprite_at(self, TIP); tip && tip->hidden) {
          tip->hidden = false;
          utils::animation_start(self, "pick", std::nullopt, store->tick_ts, utils::Loop(true),
                                 TIP);
        }
      } else {
        show(self, TIP, false);
      }
      if (us.new_pos) {
        const Point to = *us.new_pos;
        // One point gives one shot. The clock set next makes the following pass enter the charging
        // branch, which closes the selection.
        us.new_pos.reset();
        a->ts = store->tick_ts;
        show(self, CHARGE, false);
        show(self, GLOW, false);
        gems(self, store->tick_ts, "shoot", 30, false);
        show(self, TIP, true);
        for (int i : {TIP, EYES, TRIDENT})
          utils::animation_start(self, "shoot", std::nullopt, store->tick_ts, utils::Loop(false),
                                 i);
        const Point from = pos_of(self) + tower_parts::start_offset(*a, 1);
        if (EntityPtr ray = a->bullet ? entity_db.create_entity(*a->bullet) : nullptr) {
          place(*ray, from);
          if (ray->bullet) {
            ray->bullet->from = from;
            ray->bullet->to = to;
            // The level is handed on as it is; the ray limits it to 1 to 3 itself, so level 0
            // strikes with the first level's damage.
            ray->bullet->level = level_of(self, "ray");
            ray->bullet->source_id = self->id;
          }
          game_scripts::logger().debug("(%s) %s fires (%s) %s at (%.0f, %.0f)", self->id,
                                       self->template_name, ray->id, ray->template_name, to.x,
                                       to.y);
          queue_insert(store, ray);
        }
        // Holds the loop until the shot has played; otherwise the charging branch would replace
        // these animations on the next tick.
        co_await utils::y_animation_wait(self, EYES);
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace tower_neptune

namespace tower_neptune_holder {

// The broken tower has no ray level to read, so it shows what the repaired one does at level 1.
Stats get_info(const Entity*) {
  return tower_neptune::stats(1);
}

}  // namespace tower_neptune_holder

// ---- the neptune ray ------------------------------------------------------------------------

namespace ray_neptune {

namespace {

// All comparisons are strict, so rectangles that only touch do not count: one from 0 to 10 and one
// from 10 to 20 do not overlap.
bool overlaps(const Rect& a, const Rect& b) {
  return a.pos.x < b.pos.x + b.size.x && b.pos.x < a.pos.x + a.size.x &&
         a.pos.y < b.pos.y + b.size.y && b.pos.y < a.pos.y + a.size.y;
}

// Unit and ray rectangles are stored relative to their owner; this moves them to battle
// coordinates before they are compared.
Rect at(const Rect& r, Point p) {
  return Rect{r.pos + p, r.size};
}

}  // namespace

// All damage is dealt on the first tick, at the point chosen by the player; afterwards the ray
// only plays out its animation. Without a destination it removes itself at once.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet || !self->bullet->to) {
    script_utils::remove_self(store, self);
    co_return;
  }
  const Bullet& b = *self->bullet;
  const Point to = *b.to;
  double lo = 0, hi = 0;
  const NeptuneRay* n = self->get<NeptuneRay>();
  if (n) {
    // The same limit as in stats, so the damage shown and the damage dealt come from the same
    // entry.
    const size_t i = static_cast<size_t>(std::clamp(b.level, 1, 3) - 1);
    if (i < n->damage_min_levels.size()) lo = n->damage_min_levels[i];
    if (i < n->damage_max_levels.size()) hi = n->damage_max_levels[i];
  }
  bullet_parts::draw_ray(self, to);
  utils::animation_start(self, std::nullopt, std::nullopt, store->tick_ts, utils::Loop(false), 1);
  bullet_parts::effect(store, b.hit_fx, to);
  for (const auto& [id, e] : store->entities) {
    if (!e->enemy || !e->health || utils::is_dead(e)) continue;
    const Point p = pos_of(e);
    // Three tests, each wider in what it accepts: the enemy's position, then the height of its hit
    // offset, then its hit rectangle against the ray's. One success is enough, and an enemy is
    // struck once however many would pass.
    bool hit = utils::is_inside_ellipse(p, to, b.damage_radius);
    if (!hit && e->unit) {
      hit = utils::is_inside_ellipse(p + Point{0, e->unit->hit_offset.y}, to, b.damage_radius);
    }
    if (!hit && e->unit && e->unit->hit_rect && n && n->damage_rect) {
      hit = overlaps(at(*e->unit->hit_rect, p), at(*n->damage_rect, to));
    }
    if (!hit) continue;
    // Each enemy gets its own whole-number roll, and no tower damage factor is applied here.
    const double value = zcore::random(static_cast<int>(lo), static_cast<int>(hi));
    script_utils::queue_damage(store,
                               bullet_parts::new_damage(DAMAGE_TRUE, value, e->id, self->id));
  }
  co_await utils::y_animation_wait(self, 1);
  script_utils::remove_self(store, self);
}

}  // namespace ray_neptune

}  // namespace scripts

namespace game_scripts {

// Ties each script name to its functions. Only the named members are set, so for instance the
// holder gets its figures but no update from here.
void register_towers_artillery() {
  using namespace scripts;
  family_scripts::add("tower_mech", {.get_info = &tower_mech::get_info,
                                     .insert = &tower_mech::insert,
                                     .update = &tower_mech::update});
  // Its insert and remove come with the desert's list, which built them first.
  family_scripts::add("soldier_mecha", {.update = &soldier_mecha::update});
  family_scripts::add("tower_dwaarp",
                      {.insert = &tower_dwaarp::insert, .update = &tower_dwaarp::update});
  family_scripts::add("drill", {.update = &drill::update});
  family_scripts::add("tower_neptune_holder", {.get_info = &tower_neptune_holder::get_info});
  family_scripts::add("tower_neptune", {.get_info = &tower_neptune::get_info,
                                        .insert = &tower_neptune::insert,
                                        .update = &tower_neptune::update});
  family_scripts::add("ray_neptune", {.update = &ray_neptune::update});
}

}  // namespace game_scripts
