// The wizard, his rays and their burn:
//   "scripts.hero_wizard.*"         get_info, level_up, insert, update;
//   "scripts.ray_wizard_chain.*"    insert, update: both his rays, the chain one jumping on;
//   "scripts.mod_ray_wizard.*"      insert, update: a ray's damage dealt over its short life.
// He shoots rays at range (the chain ray first while it is ready), strikes weakly when an enemy
// reaches him, teleports to far rally points, removes weak enemies round him by disintegration
// and fires volleys of homing missiles (the shared missile's flight).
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
#include "vh2/heroes/hero_components.h"
#include "vh2/heroes/scripts_heroes.h"

namespace scripts {

namespace {

using utils::EntityList;
using utils::is_dead;
using utils::pos_of;

// Waits until `seconds` after `start`, unbroken.
zcore::Co<void> y_until(Store* store, double start, double seconds) {
  while (!zframe::time_reached(store->tick_ts - start, seconds)) co_await zcore::yield();
}

}  // namespace

namespace hero_wizard {

namespace {

// Next lets update try the following action in the same tick; Ended sends it straight to its
// yield, so nothing else is tried in that pass.
enum class Pass { Next, Ended };

double hp_of(const Entity* e) {
  return e->health ? e->health->hp.value_or(0) : 0;
}

// Disintegrate, when ready and an enemy near him is weak enough: enemies round him vanish
// while their hit points fit the budget, at most `count` of them.
zcore::Co<Pass> y_disintegrate(Store* store, Entity* self) {
  // Timed slots count from 1: the template lists the disintegration first and the missiles second,
  // and level_up uses the same two numbers.
  Attack* slot = hero_frame::timed_attack(self, 1);
  HeroSkill* skill = hero_frame::learned(self, "disintegrate");
  const WizardDisintegrate* w = self->get<WizardDisintegrate>();
  if (!slot || !skill || !w || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const double total = w->total_damage;
  // Each candidate is measured alone against the whole budget; whether they fit together is
  // settled only at the hit.
  const utils::TargetFilter weak = [total](Entity* e, Point) { return hp_of(e) <= total; };
  const Point at = pos_of(self);
  // Two distances: max_range decides whether he starts, damage_radius who is taken. With the
  // template's 100 and 115, an enemy at 110 does not start the spell but goes along with one at 90
  // that does.
  if (!utils::find_enemies_in_range(store->entities, at, 0, slot->max_range.value_or(0),
                                    slot->vis_flags, slot->vis_bans, weak)) {
    // Finding nobody does not spend the slot, it only asks for a delay of 4 frames; Next still
    // lets him send missiles or fight in this tick.
    script_utils::delay_attack(store, slot, 4.0 / FPS);
    co_return Pass::Next;
  }
  std::optional<EntityList> targets =
      utils::find_enemies_in_range(store->entities, at, 0, slot->damage_radius.value_or(0),
                                   slot->vis_flags, slot->vis_bans, weak);
  if (!targets) {
    script_utils::delay_attack(store, slot, 4.0 / FPS);
    co_return Pass::Ended;
  }
  // The cooldown runs from the start of the cast, and the experience is given before the hit.
  slot->ts = store->tick_ts;
  script_utils::hero_gain_xp_from_skill(self, *skill);
  hero_frame::start_skill_animation(store, self, *slot);
  const double start = store->tick_ts;
  co_await y_until(store, start, slot->hit_time.value_or(0));
  double budget = total;
  int left = slot->count.value_or(0);
  // Greedy, in the order found: with a budget of 170 and enemies of 100, 60 and 50, the first two
  // go (70, then 10 left) and the third stays. Hit points are read again because they may have
  // changed during the wait.
  for (const EntityPtr& e : *targets) {
    if (budget <= 0 || left <= 0) break;
    const double hp = hp_of(e.get());
    if (hp > budget) continue;  // grown stronger than what is left
    budget -= hp;
    --left;
    // The amount is 0: the damage type removes the enemy, not a number.
    script_utils::queue_damage(store, bullet_parts::new_damage(DAMAGE_EAT, 0, e->id, self->id));
    script_utils::insert_sprite(store, "fx_wizard_disintegrate",
                                pos_of(e) + (e->unit ? e->unit->hit_offset : Point{}));
  }
  co_await utils::y_animation_wait(self);
  co_return Pass::Ended;
}

// A volley of magic missiles at the foremost enemy in reach; one cut before its first missile
// keeps the cooldown as it was.
zcore::Co<Pass> y_missiles(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, 2);
  HeroSkill* skill = hero_frame::learned(self, "magicmissile");
  if (!slot || !skill || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  std::optional<utils::ForemostFound> f = utils::find_foremost_enemy(
      store->entities, pos_of(self), slot->min_range.value_or(0), slot->max_range.value_or(0),
      std::nullopt, slot->vis_flags, slot->vis_bans);
  if (!f || !f->foremost) co_return Pass::Next;
  const double start = store->tick_ts;
  EntityPtr target = f->foremost;
  bool shot = co_await script_utils::y_soldier_do_loopable_ranged_attack(store, self, target, slot);
  if (!shot) co_return Pass::Ended;
  // Set only after a volley that fired, but to the moment it began, so the shooting counts towards
  // the cooldown: a volley of 2 s leaves 10 of the template's 12.
  slot->ts = start;
  script_utils::hero_gain_xp_from_skill(self, *skill);
  co_return Pass::Ended;
}

}  // namespace

// His ranged damage lives on the burn's template, which level_up rewrites, so the shown range is
// read there.
Stats get_info(const Entity* e) {
  Stats s = hero_frame::get_info(e);
  if (EntityPtr m = entity_db.get_template("mod_ray_wizard")) {
    if (const WizardBurn* w = m->get<WizardBurn>()) {
      s.damage_min = w->damage_min;
      s.damage_max = w->damage_max;
    }
  }
  s.damage_type = DAMAGE_MAGICAL;
  return s;
}

// Writes to him and to shared templates, from which later rays, burns and missiles are created.
// What `initial` guards must not be repeated on every call; the burn's damage, however, is rebuilt
// from the level table each time, so arcane focus has to be added again each time too.
void level_up(Entity* self, Store* store, bool initial) {
  hero_frame::apply_level_stats(self, {1});
  WizardBurn* burn = nullptr;
  if (EntityPtr m = entity_db.get_template("mod_ray_wizard")) burn = m->get<WizardBurn>();
  if (burn) {
    burn->damage_min = hero_frame::level_value(self, "ranged_damage_min").value_or(0);
    burn->damage_max = hero_frame::level_value(self, "ranged_damage_max").value_or(0);
  }
  if (HeroSkill* s = hero_frame::learned(self, "magicmissile"); s && initial) {
    if (Attack* a = hero_frame::timed_attack(self, 2)) {
      a->disabled = false;
      a->loops = static_cast<int>(hero_frame::skill_value(*s, "count"));
      if (EntityPtr t = entity_db.get_template(a->bullet.value_or("")); t && t->bullet) {
        t->bullet->damage_min = hero_frame::skill_value(*s, "damage");
        t->bullet->damage_max = hero_frame::skill_value(*s, "damage");
      }
    }
  }
  if (HeroSkill* s = hero_frame::learned(self, "chainspell");
      s && initial && self->ranged && self->ranged->attacks.size() >= 2) {
    // Counted from 0 here, unlike the timed slots: the chain ray is the second ranged attack,
    // hence the size check.
    self->ranged->attacks[1].disabled = false;
    if (EntityPtr t = entity_db.get_template("ray_wizard_chain")) {
      if (WizardRay* w = t->get<WizardRay>())
        w->bounces = static_cast<int>(hero_frame::skill_value(*s, "bounces"));
    }
  }
  if (HeroSkill* s = hero_frame::learned(self, "disintegrate"); s && initial) {
    if (Attack* a = hero_frame::timed_attack(self, 1)) {
      a->disabled = false;
      a->count = static_cast<int>(hero_frame::skill_value(*s, "count"));
      // Its first use waits a whole cooldown from the insertion.
      if (store) a->ts = store->tick_ts;
    }
    if (WizardDisintegrate* w = self->get<WizardDisintegrate>())
      w->total_damage = hero_frame::skill_value(*s, "total_damage");
  }
  if (HeroSkill* s = hero_frame::learned(self, "arcanereach"); s && initial && self->ranged) {
    const double factor = 1 + hero_frame::skill_value(*s, "extra_range_factor");
    // Multiplies in place, so a second run would stack: 125 at factor 1.5 is 187.5, and once more
    // 281.25.
    for (Attack& a : self->ranged->attacks) a.max_range = a.max_range.value_or(0) * factor;
  }
  // Has to follow the table values written above and runs without `initial`: at level 1 with the
  // first skill level, 9 to 27 becomes 11 to 29, however often this is called.
  if (HeroSkill* s = hero_frame::learned(self, "arcanefocus"); s && burn) {
    burn->damage_min += hero_frame::skill_value(*s, "extra_damage");
    burn->damage_max += hero_frame::skill_value(*s, "extra_damage");
  }
  hero_frame::heal_fully(self);
}

bool insert(Entity* self, Store* store, MainScript* script) {
  return hero_frame::insert(self, store, script);
}

// Order of priority: death, rally, level-up, disintegration, missiles, melee, rays. A step that
// reports an end or an interruption skips what stands below it.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "respawn");
  while (true) {
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) end = co_await hero_frame::y_rally(store, self);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_disintegrate(store, self);
      if (p == Pass::Next) p = co_await y_missiles(store, self);
      if (p == Pass::Next) {
        script_utils::AttackStatus m =
            co_await script_utils::y_soldier_melee_block_and_attacks(store, self);
        // No ray while he holds a valid block.
        if (!m.interrupted && !utils::is_blocked_valid(store, *self)) {
          script_utils::AttackStatus r =
              co_await script_utils::y_soldier_ranged_attacks(store, self);
          if (!r.interrupted && !script_utils::soldier_go_back_step(store, self)) {
            script_utils::soldier_idle(store, self);
            script_utils::soldier_regen(store, self);
          }
        }
      }
    }
    // Reached on every path; without it a pass in which nothing suspends would loop for ever
    // inside one tick.
    co_await zcore::yield();
  }
}

}  // namespace hero_wizard

// ---- the rays -------------------------------------------------------------------------------

namespace ray_wizard_chain {

namespace {

// Follows the target while it stays within the ray's tracking distance (else forgets it), then
// turns and stretches the ray to the end point.
void aim(Entity* self, EntityPtr& target, Point& end) {
  // The distance is the larger of the two axis offsets, measured from the last end point and not
  // from the caster: steady walking is followed however far it goes, a sudden jump is not.
  // `target` and `end` are the caller's variables, so losing the target here also ends it for
  // update, and the ray stays drawn to the last point.
  const Bullet& b = *self->bullet;
  if (target && target->motion) {
    const Point off = !b.ignore_hit_offset && target->unit ? target->unit->hit_offset : Point{};
    const Point p = pos_of(target) + off;
    if (std::max(std::abs(p.x - end.x), std::abs(p.y - end.y)) > b.max_track_distance) {
      target = nullptr;
    } else {
      end = p;
    }
  }
  bullet_parts::draw_ray(self, end);
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  return self->bullet && script_utils::in_battle(store, self->bullet->target_id) != nullptr;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  EntityPtr target = script_utils::in_battle(store, self->bullet->target_id);
  // Without a given end point the ray begins at zero length, and a moving target farther off than
  // the tracking distance is then dropped by the first aim.
  Point end = self->bullet->to.value_or(pos_of(self));
  if (Sprite* s = utils::first_sprite(self)) {
    s->scale = Point{1, 1};
    s->ts = store->tick_ts;
  }
  // Aimed before anything is dealt: this call can drop the target, and then neither the modifiers
  // nor the jump happen, only the hit effect at the end point.
  aim(self, target, end);
  const Bullet& b = *self->bullet;
  if (b.hit_fx) {
    EntityPtr fx = script_utils::insert_sprite(store, *b.hit_fx, end);
    if (fx && target) {
      fx->pos = target->pos;
      if (Sprite* s = utils::first_sprite(fx.get()); s && target->unit)
        s->offset = target->unit->hit_offset;
    }
  }
  WizardRay* w = self->get<WizardRay>();
  if (target) {
    // Source, target and experience are filled in before the insertion is queued, because the
    // modifier's insert looks its target up and refuses to enter without one.
    for (const std::string& name : b.mod.value_or(std::vector<std::string>{})) {
      EntityPtr m = entity_db.create_entity(name);
      if (m && m->modifier) {
        m->modifier->source_id = b.source_id;
        m->modifier->target_id = target->id;
        if (WizardBurn* burn = m->get<WizardBurn>()) {
          burn->xp_gain_factor = b.xp_gain_factor;
          burn->xp_dest_id = b.source_id;
        }
        script_utils::queue_insert(store, m);
      }
    }
    if (w) {
      // Added before the list is copied, so the next ray cannot come back here. With 2 bounces: A
      // is hit, the ray to B carries 1 and {A}, the ray to C carries 0 and {A, B}, and there it
      // stops after three enemies.
      w->seen_targets.push_back(target->id);
      if (w->bounces > 0) {
        const std::vector<int> seen = w->seen_targets;
        EntityPtr next;
        std::optional<utils::NearestFound> found = utils::find_nearest_enemy(
            store->entities, pos_of(target), 0, w->bounce_range, w->bounce_vis_flags,
            w->bounce_vis_bans, [&seen](Entity* c, Point) {
              return std::find(seen.begin(), seen.end(), c->id) == seen.end();
            });
        if (found && found->nearest) next = found->nearest;
        if (next) {
          // The same template, whose bounces level_up has set; the count written below must
          // replace it, or each ray would jump with the full number again.
          EntityPtr ray = entity_db.create_entity(self->template_name);
          if (ray && ray->bullet) {
            if (!ray->pos) ray->pos.emplace();
            *ray->pos = end;
            // The new ray's first aim compares this point with the target's place and gives up
            // beyond the tracking distance, so it has to be set to where the target stands.
            Point to = pos_of(next);
            if (!b.ignore_hit_offset && next->unit) to = to + next->unit->hit_offset;
            ray->bullet->from = end;
            ray->bullet->to = to;
            ray->bullet->target_id = next->id;
            ray->bullet->source_id = b.source_id;
            if (WizardRay* nw = ray->get<WizardRay>()) {
              nw->bounces = w->bounces - 1;
              nw->seen_targets = seen;
            }
            script_utils::queue_insert(store, ray);
          }
        }
      }
    }
  }
  while (!utils::animation_finished(self)) {
    co_await zcore::yield();
    aim(self, target, end);
  }
  script_utils::remove_self(store, self);
}

}  // namespace ray_wizard_chain

// ---- the ray's burn -------------------------------------------------------------------------

namespace mod_ray_wizard {

// The steps of the burn: at least one, so a duration shorter than a step still deals the roll.
int steps(double duration, double every) {
  // Whole steps only: 0.5 s at 0.2 s a step gives 2. A step time of 0 or less means a single step.
  const int n = every > 0 ? static_cast<int>(std::floor(duration / every)) : 1;
  return std::max(1, n);
}

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->modifier) return false;
  EntityPtr target = script_utils::in_battle(store, self->modifier->target_id);
  if (!target || !target->health || is_dead(target)) return false;
  self->modifier->ts = store->tick_ts;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const WizardBurn* w = self->get<WizardBurn>();
  EntityPtr target = script_utils::in_battle(store, self->modifier->target_id);
  if (!w || !target || !target->health) {
    script_utils::remove_self(store, self);
    co_return;
  }
  const double total =
      zcore::random(static_cast<int>(w->damage_min), static_cast<int>(w->damage_max));
  const double hp = target->health->hp.value_or(0);
  // What exceeds the target's hit points at the start is held back for the last step: a roll of 27
  // against 20 spreads 20 and holds 7.
  const double held = std::clamp(total - hp, 0.0, total);
  const int n = steps(self->modifier->duration.value(), w->damage_every);
  const double step = std::floor((total - held) / n);
  double last = self->modifier->ts;
  int done = 0;
  while (true) {
    // Looked up again in each pass, as the target may die or leave between steps; the rest of the
    // roll is then dropped.
    if (!script_utils::in_battle(store, target->id) || is_dead(target)) break;
    if (!self->pos) self->pos.emplace();
    *self->pos = pos_of(target);
    // Whole steps since `last`; the tiny addition keeps a step that comes out just under 1 from
    // being missed. A slow tick gives several steps in one damage, and the tick of insertion gives
    // 0. Without a step time everything falls due at once.
    const int m =
        w->damage_every > 0
            ? static_cast<int>(std::floor((store->tick_ts - last) / w->damage_every + 1e-9))
            : n;
    if (m >= 1) {
      done += m;
      // Moved by whole steps and not to the current time, so a leftover fraction counts towards
      // the next step.
      last += m * w->damage_every;
      const double value = step * m + (done >= n ? held : 0);
      EntityPtr d = bullet_parts::new_damage(w->damage_type, value, target->id, self->id);
      d->damage->pop = w->pop;
      d->damage->pop_chance = w->pop_chance;
      d->damage->pop_conds = w->pop_conds;
      d->damage->xp_gain_factor = w->xp_gain_factor;
      d->damage->xp_dest_id = w->xp_dest_id;
      script_utils::queue_damage(store, d);
      if (done >= n) break;
    }
    co_await zcore::yield();
  }
  script_utils::remove_self(store, self);
}

}  // namespace mod_ray_wizard

}  // namespace scripts

namespace game_scripts {

void register_heroes_wizard() {
  using namespace scripts;
  family_scripts::add("hero_wizard", {.get_info = &hero_wizard::get_info,
                                      .level_up = &hero_wizard::level_up,
                                      .insert = &hero_wizard::insert,
                                      .update = &hero_wizard::update});
  family_scripts::add("ray_wizard_chain",
                      {.insert = &ray_wizard_chain::insert, .update = &ray_wizard_chain::update});
  family_scripts::add("mod_ray_wizard",
                      {.insert = &mod_ray_wizard::insert, .update = &mod_ray_wizard::update});
}

}  // namespace game_scripts
