// The giant, his bastion aura, his massive blow and his boulder:
//   "scripts.hero_giant.*"               get_info, level_up, insert, update;
//   "scripts.aura_giant_bastion.update"  his first blow grows while he holds his post;
//   "scripts.mod_giant_massivedamage.insert"  the massive blow's true damage or instant kill;
//   "scripts.giant_boulder.insert"       the bomb's insertion, aimed at the target's feet.
// The giant blocks and strikes (the massive blow is his second melee slot, which the shared
// melee routine picks first while it is ready), throws his boulder at far ground enemies and
// stomps the ground round him, damaging, slowing and sometimes stunning what stands there.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/bullet_options.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier.h"
#include "all/script_utils_soldier_attack.h"
#include "all/scripts.h"
#include "all/scripts_bullets.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/hero_components.h"
#include "vh2/heroes/scripts_heroes.h"

namespace scripts {

namespace {

using utils::EntityList;
using utils::is_dead;
using utils::pos_of;

// Damage types after which the giant's body is gone and leaves no heap of rocks.
constexpr uint32_t GIANT_NO_REMAINS = DAMAGE_DISINTEGRATE_BOSS | DAMAGE_HOST | DAMAGE_EAT;

// Both ends of the slot's damage range moved by `amount`.
void add_damage(Attack& a, double amount) {
  // Adding the same amount to both ends keeps the spread: 10 to 14 moved by 2 becomes 12 to 16. A
  // negative amount takes a bonus back. Both ends must already be set.
  a.damage_min = a.damage_min.value() + amount;
  a.damage_max = a.damage_max.value() + amount;
}

}  // namespace

// ---- the giant ------------------------------------------------------------------------------

namespace hero_giant {

namespace {

// Next lets update() go on to the boulder and the melee; Ended means the stomp has used up this
// pass.
enum class Pass { Next, Ended };

// One stomp on the list taken at its loop's start: its damage and slow on each, then by chance
// a stun on one of them that may be stunned.
void stomp_once(Store* store, Entity* self, const Attack& slot, const EntityList& list) {
  // Without the GiantStomp fields the damage and the slow still go out, and only the stun is left
  // off.
  const GiantStomp* g = self->get<GiantStomp>();
  for (const EntityPtr& e : list) {
    // Only damage_min is read, which is the whole damage because level_up() writes the same value
    // to both ends.
    script_utils::queue_damage(store,
                               bullet_parts::new_damage(slot.damage_type.value_or(DAMAGE_PHYSICAL),
                                                        slot.damage_min.value(), e->id, self->id));
    bullet_parts::queue_mod(store, "mod_giant_slow", e->id, self->id);
  }
  if (!g || list.empty()) return;
  EntityList candidates;
  for (const EntityPtr& e : list) {
    if (!e->vis) continue;
    // The match runs both ways: the enemy must not ban the stun's flags, and the stun must not ban
    // the enemy's flags.
    if ((e->vis->bans & g->stun_vis_flags) || (e->vis->flags & g->stun_vis_bans)) continue;
    candidates.push_back(e);
  }
  // One roll decides for the whole list, not one per enemy, so a single impact stuns one enemy at
  // most.
  if (candidates.empty() || !(zcore::random() < g->stun_chance)) return;
  // The draw counts from 1, hence the subtraction: with three candidates, 1 to 3 become the
  // indices 0 to 2.
  const EntityPtr& chosen =
      candidates[static_cast<size_t>(zcore::random(static_cast<int>(candidates.size())) - 1)];
  bullet_parts::queue_mod(store, "mod_giant_stun", chosen->id, self->id);
}

// Waits until `seconds` after `start` (no interruption: a stomp begun is finished).
zcore::Co<void> y_until(Store* store, double start, double seconds) {
  while (!zframe::time_reached(store->tick_ts - start, seconds)) co_await zcore::yield();
}

// The stomp, when its slot is enabled and ready and a crowd or one big enemy stands near.
zcore::Co<Pass> y_stomp(Store* store, Entity* self) {
  // The same timed slot that level_up() enables and fills from the "stomp" skill.
  Attack* slot = hero_frame::timed_attack(self, 1);
  HeroSkill* skill = hero_frame::learned(self, "stomp");
  const GiantStomp* g = self->get<GiantStomp>();
  if (!slot || !skill || !g || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const Point at = pos_of(self);
  std::optional<EntityList> near =
      utils::find_enemies_in_range(store->entities, at, slot->min_range.value_or(0),
                                   slot->max_range.value_or(0), slot->vis_flags, slot->vis_bans);
  if (!near) co_return Pass::Next;
  double largest = 0;
  for (const EntityPtr& e : *near) {
    if (e->health) largest = std::max(largest, e->health->hp.value_or(0));
  }
  // Both tests must fall short to hold the stomp back. With 3 enemies and 500 hit points as
  // triggers, two enemies of 200 are left alone, while one enemy of 600 is enough. The refusal
  // puts the slot off by four frames, which spares a search on each tick.
  if (static_cast<int>(near->size()) < g->trigger_min_enemies && largest < g->trigger_min_hp) {
    script_utils::delay_attack(store, slot, 4.0 / FPS);
    co_return Pass::Next;
  }

  // The cooldown starts and the experience is paid once for the whole series, before the first
  // loop, so a series broken off later has still cost its cooldown.
  slot->ts = store->tick_ts;
  script_utils::hero_gain_xp_from_skill(self, *skill);
  const std::vector<double> hits = slot->hit_times.value_or(std::vector<double>{0, 0});
  for (int loop = 1; loop <= slot->loops.value_or(1); ++loop) {
    // Death and a new rally order are looked at only between loops; a loop that has begun delivers
    // both of its impacts.
    if (is_dead(self) || (self->nav_rally && self->nav_rally->new_)) break;
    const double f = hero_frame::flipped(self) ? -1 : 1;
    const double start = store->tick_ts;
    const Point c = pos_of(self);
    // Searched anew for each loop, with the damage radius and flags and not those of the trigger.
    // Both impacts of the loop use this one list, so an enemy that walks in between them is spared
    // and one that walks out is still struck.
    std::optional<EntityList> found =
        utils::find_enemies_in_range(store->entities, c, 0, slot->damage_radius.value_or(0),
                                     slot->damage_flags.value_or(0), slot->damage_bans.value_or(0));
    const EntityList list = found.value_or(EntityList{});
    if (slot->sound) sound_db.queue(*slot->sound);
    utils::animation_start(self, slot->animation.value_or("stomp"), std::nullopt, store->tick_ts,
                           utils::Loop(false));
    // Both hit times count from the loop's start, not from each other: with 0.4 and 0.9 the second
    // impact comes half a second after the first. A missing time counts as 0.
    co_await y_until(store, start, hits.size() > 0 ? hits[0] : 0);
    // Each impact deals the full damage, so an enemy listed in both of two loops is struck four
    // times.
    stomp_once(store, self, *slot, list);
    // The factor f mirrors the decal with the giant: 20 to the left of him when he faces right, 20
    // to the right when he is flipped.
    script_utils::insert_sprite(store, "giant_stomp_decal", {c.x - 20 * f, c.y - 2});
    co_await y_until(store, start, hits.size() > 1 ? hits[1] : 0);
    stomp_once(store, self, *slot, list);
    script_utils::insert_sprite(store, "giant_stomp_decal", {c.x + 19 * f, c.y + 5});
    co_await utils::y_animation_wait(self);
  }
  co_return Pass::Ended;
}

// Before the common death and respawn: a body not eaten, exploded or disintegrated crumbles
// into a heap of rocks.
void crumble(Store* store, Entity* self) {
  // Called on each pass, so it has to do nothing while he lives.
  if (!is_dead(self) || !self->health || !self->unit) return;
  // The field is a bit mask, and one matching bit among the damage that killed him is enough to
  // leave no rocks.
  if (self->health->last_damage_types & GIANT_NO_REMAINS) return;
  self->unit->hide_after_death = true;
  script_utils::insert_sprite(store, "giant_death_remains", pos_of(self));
}

}  // namespace

Stats get_info(const Entity* e) {
  return hero_frame::get_info(e);
}

// The level's plain stats are written first, because the skills below add to them. The boulder,
// the stomp and the bastion are set up on the initial call only; the massive blow and hard rock
// are worked out again at each level.
void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {1});
  if (HeroSkill* s = hero_frame::learned(self, "boulderthrow");
      s && initial && self->ranged && !self->ranged->attacks.empty()) {
    Attack& a = self->ranged->attacks.front();
    a.disabled = false;
    // The damage goes into the bullet's template, so it holds for boulders created from it
    // afterwards.
    if (EntityPtr t = entity_db.get_template(a.bullet.value_or("")); t && t->bullet) {
      t->bullet->damage_min = hero_frame::skill_value(*s, "damage_min");
      t->bullet->damage_max = hero_frame::skill_value(*s, "damage_max");
    }
  }
  if (HeroSkill* s = hero_frame::learned(self, "stomp"); s && initial) {
    if (Attack* a = hero_frame::timed_attack(self, 1)) {
      a->disabled = false;
      a->damage_min = hero_frame::skill_value(*s, "damage");
      a->damage_max = hero_frame::skill_value(*s, "damage");
      a->loops = static_cast<int>(hero_frame::skill_value(*s, "loops"));
    }
    // This is the template that stomp_once() names when it queues the stun.
    if (EntityPtr t = entity_db.get_template("mod_giant_stun"); t && t->modifier) {
      t->modifier->duration = hero_frame::skill_value(*s, "stun_duration");
    }
  }
  if (HeroSkill* s = hero_frame::learned(self, "bastion");
      s && initial && self->auras && !self->auras->list.empty()) {
    Attack& a = self->auras->list.front();
    a.disabled = false;
    // The aura's numbers are written to its template, which insert() later creates the aura from.
    // The aura must not be created before this has run.
    if (EntityPtr t = entity_db.get_template(a.name.value_or(""))) {
      if (GiantBastion* b = t->get<GiantBastion>()) {
        b->damage_per_tick = hero_frame::skill_value(*s, "damage_per_tick");
        b->max_damage = hero_frame::skill_value(*s, "max_damage");
      }
    }
  }
  // Not limited to the initial call, since the blow is built on the melee damage of the current
  // level.
  if (HeroSkill* s = hero_frame::learned(self, "massivedamage");
      s && self->melee && self->melee->attacks.size() >= 2) {
    Attack& a = self->melee->attacks[1];
    a.disabled = false;
    if (EntityPtr t = entity_db.get_template(a.mod.value_or(""))) {
      if (GiantMassive* m = t->get<GiantMassive>()) {
        // With melee damage of 10 to 14 and 30 extra, the blow deals 40 to 44. With 400 hit points
        // at this level and a factor of 4, the instant kill is open to enemies that would be left
        // with less than 100. A factor of 0 gives a threshold of 0, and then the chance never
        // comes into play.
        const double extra = hero_frame::skill_value(*s, "extra_damage");
        const double factor = hero_frame::skill_value(*s, "health_factor");
        m->instakill_chance = hero_frame::skill_value(*s, "chance");
        // Taken before hard rock adds its hit points.
        m->instakill_min_hp =
            factor > 0 ? hero_frame::level_value(self, "hp_max").value_or(0) / factor : 0;
        m->damage_min = hero_frame::level_value(self, "melee_damage_min").value_or(0) + extra;
        m->damage_max = hero_frame::level_value(self, "melee_damage_max").value_or(0) + extra;
      }
    }
  }
  // The bonus is added at each level, so it counts on apply_level_stats() having just written a
  // fresh hp_max; on a value kept from before it would pile up.
  if (HeroSkill* s = hero_frame::learned(self, "hardrock"); s && self->health) {
    self->health->hp_max = self->health->hp_max.value() + hero_frame::skill_value(*s, "extra_hp");
  }
  // Last, so that he is healed to the maximum that includes hard rock.
  hero_frame::heal_fully(self);
}

bool insert(Entity* self, Store* store, MainScript* script) {
  if (!hero_frame::insert(self, store, script)) return false;
  // The slot is enabled by level_up() when the bastion is learned. It is read after the shared
  // insertion has succeeded.
  if (self->auras && !self->auras->list.empty() && !self->auras->list.front().disabled) {
    if (EntityPtr a = entity_db.create_entity(self->auras->list.front().name.value_or(""));
        a && a->aura) {
      // The aura finds its hero through this id and removes itself at once without it, so it is
      // set before the insertion is queued.
      a->aura->source_id = self->id;
      script_utils::queue_insert(store, a);
    }
  }
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    // Has to come before y_survive(), which takes him through death and respawn; after it he would
    // no longer be dead and no rocks would be left.
    crumble(store, self);
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) end = co_await hero_frame::y_rally(store, self);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_stomp(store, self);
      // The order is a priority: the stomp first, then the boulder, then the melee. An interrupted
      // throw skips the melee so that the interruption is handled at the start of the next pass.
      if (p == Pass::Next) {
        script_utils::AttackStatus r = co_await script_utils::y_soldier_ranged_attacks(store, self);
        if (!r.interrupted) co_await hero_frame::y_basic_attacks(store, self, false);
      }
    }
    // Each pass gives way at least once; a pass in which nothing waited would otherwise loop
    // without end.
    co_await zcore::yield();
  }
}

}  // namespace hero_giant

// ---- the bastion aura -----------------------------------------------------------------------

namespace aura_giant_bastion {

namespace {

// Sprite 1 hidden without a bonus, at half scale below the cap and whole at it; a change of
// scale starts its fade-in again.
void show_bonus(Store* store, Entity* self, double bonus, double cap) {
  Sprite* s = utils::first_sprite(self);
  if (!s) return;
  s->hidden = !(bonus > 0);
  // With a cap of 20, a bonus of 0 gives scale 0, a bonus of 8 gives 0.5 and a bonus of 20 gives
  // 1.
  const double scale = bonus >= cap && bonus > 0 ? 1 : bonus > 0 ? 0.5 : 0;
  // Runs on each tick, so the times are reset only when the scale changes; otherwise the fade-in
  // would never get past its start. Comparing x is enough because both axes are written alike.
  if (!s->scale || s->scale->x != scale) {
    s->scale = Point{scale, scale};
    s->ts = store->tick_ts;
    if (self->tween) self->tween->ts = store->tick_ts;
  }
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const GiantBastion* b = self->get<GiantBastion>();
  // The hero is looked up once and followed from then on. The loop below has no exit, so while he
  // is dead the aura stays and merely drops its bonus.
  EntityPtr hero = self->aura ? script_utils::in_battle(store, self->aura->source_id) : nullptr;
  if (!b || !hero || !hero->melee || hero->melee->attacks.empty() || !hero->hero) {
    script_utils::remove_self(store, self);
    co_return;
  }
  bool enabled = false;
  double bonus = 0;
  int level = hero->hero->level;
  double last = store->tick_ts;
  while (true) {
    if (!self->pos) self->pos.emplace();
    *self->pos = pos_of(hero);
    // Fetched anew on each tick, so no reference into the attack list is held across the yield.
    Attack& slot = hero->melee->attacks.front();
    // The post is his rally point. A hero without one counts as standing on it.
    const double d = hero->nav_rally ? bullet_parts::dist(pos_of(hero), hero->nav_rally->pos) : 0;
    if (enabled) {
      // Exactly the sum gathered so far is taken off again, which is why bonus must match what has
      // been added to the slot at all times.
      if (is_dead(hero) || d > b->max_distance) {
        enabled = false;
        add_damage(slot, -bonus);
        bonus = 0;
      } else if (bonus < b->max_damage &&
                 zframe::time_exceeded(store->tick_ts - last, b->tick_time)) {
        // The cap is tested before the step is added: at 2 per tick and a cap of 10 the bonus
        // grows five times and then stands still.
        add_damage(slot, b->damage_per_tick);
        bonus += b->damage_per_tick;
        last = store->tick_ts;
      }
    } else if (!is_dead(hero) && d < b->max_distance) {
      // He must come closer than max_distance to start but must go beyond it to lose the bonus, so
      // standing exactly at the limit changes nothing. The clock starts here, and the first growth
      // comes a full tick_time later.
      enabled = true;
      bonus = 0;
      last = store->tick_ts;
    }
    if (hero->hero->level != level) {
      // The level-up has just written the new level's damage: the bonus goes on top again.
      if (bonus > 0) add_damage(slot, bonus);
      level = hero->hero->level;
    }
    show_bonus(store, self, bonus, b->max_damage);
    co_await zcore::yield();
  }
}

}  // namespace aura_giant_bastion

// ---- the massive blow -----------------------------------------------------------------------

namespace mod_giant_massivedamage {

// Returns false, with no damage queued, when the giant or his target has left the battle, the
// target is dead or the fields are missing.
bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->modifier) return false;
  EntityPtr source = script_utils::in_battle(store, self->modifier->source_id);
  EntityPtr target = script_utils::in_battle(store, self->modifier->target_id);
  const GiantMassive* m = self->get<GiantMassive>();
  if (!source || !target || is_dead(target) || !m) return false;
  if (!self->pos) self->pos.emplace();
  *self->pos = pos_of(target);
  if (Sprite* s = utils::first_sprite(self)) {
    if (s->size_names && target->unit) {
      // Sizes count from 1 and are held within the list: with three names, size 5 takes the third.
      const int size = std::clamp(target->unit->size, 1, static_cast<int>(s->size_names->size()));
      s->name = (*s->size_names)[static_cast<size_t>(size - 1)];
    }
    s->flip_x = hero_frame::flipped(source.get());
    s->ts = store->tick_ts;
  }
  if (self->tween) self->tween->ts = store->tick_ts;
  const double factor = source->unit ? source->unit->damage_factor : 1;
  // The bounds are cut to whole numbers, one is drawn between them, and the product is rounded up:
  // a draw of 41 at a factor of 1.5 deals 62.
  const double value = std::ceil(
      factor * zcore::random(static_cast<int>(m->damage_min), static_cast<int>(m->damage_max)));
  EntityPtr d = bullet_parts::new_damage(DAMAGE_TRUE, value, target->id, self->id);
  // The target's own factor serves only to foresee what the blow leaves; the damage queued is the
  // unscaled value.
  const double predicted = std::ceil(value * (target->health ? target->health->damage_factor : 1));
  const double hp = target->health ? target->health->hp.value_or(0) : 0;
  const bool boss = target->vis && (target->vis->flags & F_BOSS);
  // With a threshold of 100 and 62 predicted, an enemy with 60 hit points is killed outright, one
  // with 150 would keep 88 and dies only if the roll succeeds, and one with 200 just takes the
  // damage. Bosses are left out of both cases.
  if (!boss && (hp - predicted <= 0 ||
                (hp - predicted < m->instakill_min_hp && zcore::random() < m->instakill_chance))) {
    d->damage->damage_type = DAMAGE_INSTAKILL;
  }
  script_utils::queue_damage(store, d);
  return true;
}

}  // namespace mod_giant_massivedamage

// ---- the boulder ----------------------------------------------------------------------------

namespace giant_boulder {

// The shared bomb insertion comes first; a target that has left the battle then cancels the throw.
bool insert(Entity* self, Store* store, MainScript* script) {
  if (!bomb::insert(self, store, script)) return false;
  if (!self->bullet) return false;
  EntityPtr target = script_utils::in_battle(store, self->bullet->target_id);
  if (!target) return false;
  if (target->unit && target->unit->hit_offset.y != 0) {
    // The sort offset undoes the hit offset and goes one further: a hit offset of 24 gives -25.
    // Above 23 the hit decal is dropped as well.
    if (BulletOptions* o = self->get<BulletOptions>())
      o->hit_fx_sort_y_offset = -1 - target->unit->hit_offset.y;
    if (target->unit->hit_offset.y > 23) self->bullet->hit_decal.reset();
  }
  return true;
}

}  // namespace giant_boulder

}  // namespace scripts

namespace game_scripts {

// Each part sets only the handlers it has; the others keep their default. The names are the ones
// listed at the top.
void register_heroes_giant() {
  using namespace scripts;
  family_scripts::add("hero_giant", {.get_info = &hero_giant::get_info,
                                     .level_up = &hero_giant::level_up,
                                     .insert = &hero_giant::insert,
                                     .update = &hero_giant::update});
  family_scripts::add("aura_giant_bastion", {.update = &aura_giant_bastion::update});
  family_scripts::add("mod_giant_massivedamage", {.insert = &mod_giant_massivedamage::insert});
  family_scripts::add("giant_boulder", {.insert = &giant_boulder::insert});
}

}  // namespace game_scripts
