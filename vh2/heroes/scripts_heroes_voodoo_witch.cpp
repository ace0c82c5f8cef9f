// The voodoo witch and what her skills make:
//   "scripts.hero_voodoo_witch.*"               get_info, level_up, insert, update;
//   "scripts.voodoo_witch_skull_aura.update"    marks the enemies near her and turns the circle;
//   "scripts.mod_voodoo_witch_skull_spawn.update"  a marked enemy's death raises a skull;
//   "scripts.voodoo_witch_skull.update"         circles her, shoots, bursts or dives;
//   "scripts.voodoo_witch_death_aura.update"    hurts and slows the enemies near her;
//   "scripts.mod_voodoo_witch_magic.insert"     the curse's mark on its target.
// She fights in melee and shoots magic bolts; enemies dying near her rise as laughing skulls
// that circle her and shoot, and her voodoo magic curses the nearest of one kind of enemy
// wherever they are.
#include "vh2/heroes/scripts_heroes_voodoo_witch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/math.h"
#include "lib/zcore/vector.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/scripts_heroes.h"

namespace scripts {

namespace {

using script_utils::fts;
using utils::is_alive;
using utils::is_dead;
using utils::pos_of;

double length(Point p) {
  return std::hypot(p.x, p.y);
}

// Keeps the direction and cuts only the length: (6, 8) with a limit of 5 has length 10 and becomes
// (3, 4). The check for a positive length keeps the division from meeting zero.
Point trimmed(Point p, double max_len) {
  const double l = length(p);
  return l > max_len && l > 0 ? p * (max_len / l) : p;
}

// The witch an aura of hers belongs to.
EntityPtr witch_of(const Store* store, const Entity& aura) {
  // Null when the entity carries no aura or its source is no longer found in battle; both auras'
  // updates take null as their cue to remove themselves.
  return aura.aura ? script_utils::in_battle(store, aura.aura->source_id) : nullptr;
}

// Creates the position if there is none, because the next line writes through it. With a null
// witch the aura stays where it was.
void follow(Entity* self, const EntityPtr& witch) {
  if (!self->pos) self->pos.emplace();
  if (witch) *self->pos = pos_of(witch);
}

}  // namespace

namespace hero_voodoo_witch {

namespace {

// Next means no cast was begun, so update may go on to basic attacks in the same pass; Ended means
// the cast used up the turn, even if it was interrupted.
enum class Pass { Next, Ended };

// The slot number of the curse among her timed attacks. The cast and level_up both look it up
// through this constant, so they must keep sharing it.
constexpr int MAGIC = 1;

// The curse: one enemy of a kind in range, at least `min_count` of that kind alive anywhere;
// the nearest `count` of them are marked, then struck.
zcore::Co<Pass> y_voodoo_magic(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, MAGIC);
  if (!slot || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const Point at = pos_of(self);
  // The range limits only the seeds. Once a seed fixes the kind, enemies of that kind outside the
  // range can be chosen too.
  std::optional<utils::EntityList> seeds =
      utils::find_enemies_in_range(store->entities, at, slot->min_range.value_or(0),
                                   slot->max_range.value_or(0), slot->vis_flags, slot->vis_bans);
  // With no seed the slot is put off by fts(8) and the turn is handed back, so she can still use
  // basic attacks in this pass.
  if (!seeds || seeds->empty()) {
    script_utils::delay_attack(store, slot, fts(8));
    co_return Pass::Next;
  }
  // Groups the living enemies of the whole battle by template name, so a kind is exactly one
  // template, and the count is taken over the map rather than within range.
  std::map<std::string, std::vector<EntityPtr>> kinds;
  for (const auto& [id, e] : store->entities) {
    if (e->enemy && is_alive(e)) kinds[e->template_name].push_back(e);
  }
  const int need = slot->min_count.value_or(1);
  std::vector<EntityPtr> targets;
  // The first seed whose kind is numerous enough decides. With a need of 3, a first seed with 2
  // living fellows of its template is passed over, and a second with 5 makes all 5 the candidates.
  for (const EntityPtr& s : *seeds) {
    auto it = kinds.find(s->template_name);
    if (it != kinds.end() && static_cast<int>(it->second.size()) >= need) {
      targets = it->second;
      break;
    }
  }
  if (targets.empty()) {
    script_utils::delay_attack(store, slot, fts(8));
    co_return Pass::Next;
  }
  // Distance is measured from where she stood when the search began. The stable sort keeps equally
  // distant enemies in the order they were gathered.
  std::stable_sort(targets.begin(), targets.end(), [at](const EntityPtr& a, const EntityPtr& b) {
    return length(pos_of(a) - at) < length(pos_of(b) - at);
  });
  // A negative count is raised to 0 before the cast to an unsigned type; -1 would otherwise turn
  // into a huge number and no target would be cut.
  const size_t count = static_cast<size_t>(std::max(0, slot->count.value_or(1)));
  if (targets.size() > count) targets.resize(count);

  hero_frame::start_skill_animation(store, self, *slot);
  // An interruption here returns before the slot is stamped below and before experience, marks or
  // damage are given.
  bool broken = co_await script_utils::y_hero_wait(store, self, fts(10));
  if (broken) co_return Pass::Ended;
  slot->ts = store->tick_ts;
  if (HeroSkill* s = hero_frame::learned(self, "voodoomagic"))
    script_utils::hero_gain_xp_from_skill(self, *s);
  const WitchMagic* magic = self->get<WitchMagic>();
  if (!magic) co_return Pass::Ended;
  // Builds a modifier from her to the target and queues it. A name that yields no entity, or one
  // without a modifier part, is passed over silently.
  auto put_mod = [&](const std::string& name, const EntityPtr& t) {
    EntityPtr m = entity_db.create_entity(name);
    if (!m || !m->modifier) return;
    m->modifier->target_id = t->id;
    m->modifier->source_id = self->id;
    script_utils::queue_insert(store, m);
  };
  // Targets were chosen before the wait above, so each is checked again: it may have died or left
  // the battle since.
  for (const EntityPtr& t : targets)
    if (is_alive(t) && script_utils::in_battle(store, t->id)) put_mod(magic->mod_fx, t);
  // The strike comes fts(16) after the marks. This loop only watches the clock, so unlike the wait
  // before the marks it is not cut short by y_hero_wait's interruption.
  const double marked = store->tick_ts;
  while (!zframe::time_reached(store->tick_ts - marked, fts(16))) co_await zcore::yield();
  // Second check of the same list: an enemy that died between mark and strike gets neither damage
  // nor the slowing modifier.
  for (const EntityPtr& t : targets) {
    if (!is_alive(t) || !script_utils::in_battle(store, t->id)) continue;
    script_utils::queue_damage(
        store, bullet_parts::new_damage(slot->damage_type.value_or(DAMAGE_TRUE), magic->damage,
                                        t->id, self->id));
    put_mod(magic->mod_slow, t);
  }
  co_await script_utils::y_hero_animation_wait(self);
  co_return Pass::Ended;
}

}  // namespace

// Moves the skull one tick toward a point and tells whether it has arrived. A skull without force
// motion or position counts as arrived at once, so a caller looping until arrival does not hang.
bool steer(Entity* skull, Point to, double tick_length) {
  if (!skull->force_motion || !skull->pos) return true;
  ForceMotion& fm = *skull->force_motion;
  const Point d = to - *skull->pos;
  const double r = length(d);
  double f = 1;
  // Inside the ramp radius the push weakens with distance: radius 50 and distance 20 give 0.4. At
  // distance 2 the ratio 0.04 is raised to 0.1, so the skull keeps being pulled in.
  if (fm.ramp_radius && *fm.ramp_radius >= r) f = std::max(r / *fm.ramp_radius, 0.1);
  // The offset is not normalised, so a farther goal pulls harder until max_a cuts it. A missing
  // limit becomes 1e9, which in practice means none.
  fm.a = fm.a + trimmed(d * (fm.a_step * f), fm.max_a.value_or(1e9));
  fm.v = trimmed(fm.v + fm.a * tick_length, fm.max_v.value_or(1e9));
  *skull->pos = pos_of(skull) + fm.v * tick_length;
  // Multiplied by the tick length in the next step, this takes 5% of the speed: a speed of 200
  // gives -10. The next push is added to it before trimming. The tick length must not be zero.
  fm.a = fm.v * (-0.05 / tick_length);  // the braking of the next step
  // Arrival means the distance before this move was under one tick's travel at top speed: with
  // max_v 300 and a tick of 1/30, under 10. Without a max_v it is never true.
  return r < fm.max_v.value_or(0) * tick_length;
}

Stats get_info(const Entity* e) {
  Stats s = hero_frame::get_info(e);
  s.damage_type = DAMAGE_MAGICAL;
  return s;
}

// Her own stats are applied on every call, but skills are written only on the initial one, mostly
// into shared templates from which skulls, modifiers and bolts are later created.
void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {1});
  hero_frame::apply_ranged_damage(self, "bolt_voodoo_witch");
  if (initial) {
    if (HeroSkill* s = hero_frame::learned(self, "laughingskulls")) {
      if (EntityPtr t = entity_db.get_template("bolt_voodoo_witch_skull"); t && t->bullet) {
        const double extra = hero_frame::skill_value(*s, "extra_damage");
        // The bonus is added to the template's value, not assigned: 20 to 30 with 5 extra becomes
        // 25 to 35, and a second run on the same template would add it again. Both damage bounds
        // must be set, since value() throws on an empty optional.
        t->bullet->damage_min = t->bullet->damage_min.value() + extra;
        t->bullet->damage_max = t->bullet->damage_max.value() + extra;
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "deathskull")) {
      if (EntityPtr t = entity_db.get_template("voodoo_witch_skull"))
        if (WitchSacrifice* w = t->get<WitchSacrifice>()) {
          // The skull's update reads this flag when its shots are spent: while disabled it bursts
          // on the spot, once enabled it looks for an enemy to dive into.
          w->disabled = false;
          w->damage = hero_frame::skill_value(*s, "damage");
        }
    }
    if (HeroSkill* s = hero_frame::learned(self, "bonedance")) {
      if (EntityPtr t = entity_db.get_template("mod_voodoo_witch_skull_spawn"))
        if (WitchSkullSpawn* w = t->get<WitchSkullSpawn>())
          w->skull_count = static_cast<int>(hero_frame::skill_value(*s, "skull_count"));
    }
    if (HeroSkill* s = hero_frame::learned(self, "deathaura")) {
      if (EntityPtr t = entity_db.get_template("mod_voodoo_witch_aura_slow"); t && t->slow)
        t->slow->factor = hero_frame::skill_value(*s, "slow_factor");
    }
    if (HeroSkill* s = hero_frame::learned(self, "voodoomagic")) {
      if (Attack* a = hero_frame::timed_attack(self, MAGIC)) {
        a->disabled = false;
        if (WitchMagic* m = self->get<WitchMagic>())
          m->damage = hero_frame::skill_value(*s, "damage");
      }
    }
  }
  // Comes last, so that the healing works from the stats applied for this level.
  hero_frame::heal_fully(self);
}

// Stops before any aura is added when the common hero insertion refuses. The skull aura is added
// in every other case, the death aura only with its skill learned.
bool insert(Entity* self, Store* store, MainScript* script) {
  if (!hero_frame::insert(self, store, script)) return false;
  std::vector<std::string> auras;
  if (hero_frame::learned(self, "deathaura")) auras.push_back("voodoo_witch_death_aura");
  auras.push_back("voodoo_witch_skull_aura");
  for (const std::string& name : auras) hero_frame::add_aura(store, self, name);
  return true;
}

// One pass per frame in order of urgency: staying alive, then rallying, then levelling and
// fighting. If either of the first two reports that it took the turn, the rest is left for a later
// pass.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) end = co_await hero_frame::y_rally(store, self);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_voodoo_magic(store, self);
      if (p == Pass::Next) co_await hero_frame::y_basic_attacks(store, self, true);
    }
    co_await zcore::yield();
  }
}

}  // namespace hero_voodoo_witch

// ---- the skulls -----------------------------------------------------------------------------

namespace voodoo_witch_skull_aura {

// Keeps the circle's state for the skulls: they add and remove their own ids in its list, while
// this loop writes the point each one steers to and the way it faces.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  WitchSkullAura* sa = self->get<WitchSkullAura>();
  if (!self->aura || !sa) co_return;
  double phase = 0;
  std::optional<double> last_cycle;
  std::optional<Point> last_at;
  while (true) {
    EntityPtr witch = witch_of(store, *self);
    if (!witch) {
      script_utils::remove_self(store, self);
      co_return;
    }
    follow(self, witch);
    const Aura& a = *self->aura;
    const Point at = pos_of(witch);
    // A dead witch marks nobody, yet the aura stays and goes on arranging her circle. With no
    // cycle recorded yet, the first living pass marks at once instead of waiting out a cycle.
    if (!is_dead(witch) &&
        (!last_cycle || zframe::time_reached(store->tick_ts - *last_cycle, a.cycle_time))) {
      last_cycle = store->tick_ts;
      if (auto near = utils::find_enemies_in_range(store->entities, at, 0, a.radius, a.vis_flags,
                                                   a.vis_bans)) {
        for (const EntityPtr& e : *near) {
          EntityPtr m = entity_db.create_entity("mod_voodoo_witch_skull_spawn");
          if (!m || !m->modifier) continue;
          // The source is this aura, not the witch. The modifier passes the id on as the skull's
          // owner, and the skull looks for the circle's list on that entity.
          m->modifier->source_id = self->id;
          m->modifier->target_id = e->id;
          script_utils::queue_insert(store, m);
        }
      }
    }
    // The circle turns only while she stands on exactly the same point as in the last frame; when
    // she moves, the phase is held. A speed of 1.5 with a tick of 1/30 adds 0.05 radians.
    if (last_at && *last_at == at) phase += sa->rot_speed * store->tick_length;
    last_at = at;
    // Skulls gone from the battle leave the circle.
    std::erase_if(sa->skulls, [store](int id) { return !script_utils::in_battle(store, id); });
    // Counted after the clean-up, so that missing skulls leave no gap in the spacing.
    const size_t n = sa->skulls.size();
    for (size_t i = 0; i < n; ++i) {
      EntityPtr s = script_utils::in_battle(store, sa->skulls[i]);
      WitchSkull* ws = s ? s->get<WitchSkull>() : nullptr;
      if (!ws) continue;
      // Spreads the skulls evenly: four of them at phase 0 stand at a quarter, a half, three
      // quarters and a full turn, the last wrapping to 0. A skull joining or leaving shifts the
      // others' points, and they fly there instead of jumping.
      const double angle = std::fmod(
          static_cast<double>(i + 1) * 2 * km::pi / static_cast<double>(n) + phase, 2 * km::pi);
      ws->rot_dest = utils::point_on_ellipse(at, sa->rot_radius, angle);
      ws->rot_flip = hero_frame::flipped(witch.get());
    }
    co_await zcore::yield();
  }
}

}  // namespace voodoo_witch_skull_aura

namespace mod_voodoo_witch_skull_spawn {

// Waits on a marked enemy until it dies, leaves the battle or outlives the mark. Whichever comes
// first, the modifier removes itself, so one mark raises at most one skull.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Modifier& m = *self->modifier;
  m.ts = store->tick_ts;
  const WitchSkullSpawn* w = self->get<WitchSkullSpawn>();
  while (w) {
    EntityPtr target = script_utils::in_battle(store, m.target_id);
    // Tested before death, so an enemy found dead after the duration has passed raises nothing.
    // The duration must be set, since value() throws on an empty optional.
    if (!target || zframe::time_exceeded(store->tick_ts - m.ts, m.duration.value())) break;
    if (is_dead(target)) {
      const auto& groups = store->count_groups[w->count_group_type];
      auto it = groups.find(w->count_group_name);
      // The cap on skulls of this group: with skull_count 3, a count of 2 allows one more and a
      // count of 3 none. A group with no entry counts as empty.
      if (it == groups.end() || it->second < w->skull_count) {
        if (EntityPtr skull = entity_db.create_entity("voodoo_witch_skull")) {
          if (WitchSkull* ws = skull->get<WitchSkull>()) {
            ws->owner_id = m.source_id;
            // The skull reads its starting point and sprite offset from the dead enemy, so it must
            // still find that enemy in battle when its own update begins.
            ws->spawner_id = target->id;
          }
          if (!skull->pos) skull->pos.emplace();
          *skull->pos = pos_of(target);
          script_utils::queue_insert(store, skull);
        }
      }
      break;
    }
    co_await zcore::yield();
  }
  script_utils::remove_self(store, self);
}

}  // namespace mod_voodoo_witch_skull_spawn

namespace voodoo_witch_skull {

namespace {

// The skull's drawn height and its particles' offset, moved toward the goal by one step.
struct Flight {
  // Here h is the middle of the bobbing, dh its full span, step the most the height may change in
  // one tick, and goal the height now aimed at.
  double h = 0, dh = 0, step = 0, goal = 0;
  // Empty when no usable particle system could be created; users of it check for that first.
  EntityPtr ps;
};

// Snaps to the goal once it is nearer than one step, so the height does not swing around it: from
// 27 toward 30 with a step of 2 it goes to 29, then 30. The particles take the same offset to stay
// on the drawn skull.
void lift(Entity* self, Flight& fl) {
  Sprite* s = utils::first_sprite(self);
  if (!s) return;
  const double d = fl.goal - s->offset.y;
  s->offset.y = std::abs(d) < fl.step ? fl.goal : s->offset.y + (d > 0 ? fl.step : -fl.step);
  if (fl.ps && fl.ps->particle_system) fl.ps->particle_system->track_offset = s->offset;
}

// One tick of flight: ground position through steer, drawn height through lift. With bob off the
// goal is left alone, which lets the dive sink to its target's height. The skull must have its
// WitchSkull part.
bool step(Store* store, Entity* self, Flight& fl, Point to, bool bob) {
  const bool arrived = hero_voodoo_witch::steer(self, to, store->tick_length);
  const WitchSkull& ws = *self->get<WitchSkull>();
  if (bob && ws.flight_period > 0)
    fl.goal = fl.h + 0.5 * fl.dh * std::sin(2 * km::pi * store->tick_ts / ws.flight_period);
  lift(self, fl);
  return arrived;
}

// Added to the ground position, this gives the point where the skull is seen; bolts start and the
// explosion appears there. Without a sprite it is 0.
double height(const Entity* self) {
  const Sprite* s =
      self->render && !self->render->sprites.empty() ? &self->render->sprites[0] : nullptr;
  return s ? s->offset.y : 0;
}

}  // namespace

// Joins the circle, then flies and shoots until its shots are spent or the hero is dead. Every way
// out of the main loop leads to the same ending below: leaving the circle, exploding and clearing
// up the trail.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  WitchSkull* ws = self->get<WitchSkull>();
  // The owner is the aura that holds the circle; the hero is reached through that aura further
  // down.
  EntityPtr owner = ws ? script_utils::in_battle(store, ws->owner_id) : nullptr;
  EntityPtr spawner = ws ? script_utils::in_battle(store, ws->spawner_id) : nullptr;
  WitchSkullAura* circle = owner ? owner->get<WitchSkullAura>() : nullptr;
  if (!ws || !circle || !spawner) {
    script_utils::logger().debug("no owner or spawner. removing skull");
    script_utils::remove_self(store, self);
    co_return;
  }
  circle->skulls.push_back(self->id);
  if (!self->pos) self->pos.emplace();
  *self->pos = pos_of(spawner);
  EntityPtr hero = witch_of(store, *owner);
  WitchSacrifice* sac = self->get<WitchSacrifice>();
  Flight fl;
  // Heights from 20 to 40 give a span of 20 around a middle of 30, and half the span times the
  // sine then bobs between those two limits.
  fl.dh = ws->max_flight_height - ws->min_flight_height;
  fl.h = ws->min_flight_height + fl.dh / 2;
  fl.step = ws->flight_speed * store->tick_length;
  fl.goal = fl.h;
  Sprite* sprite = utils::first_sprite(self);
  // Starts the drawing at the dead enemy's modifier offset; lift then brings it to flying height
  // step by step.
  if (sprite && spawner->unit) sprite->offset = spawner->unit->mod_offset;
  fl.ps = entity_db.create_entity("ps_voodoo_witch_skull");
  if (fl.ps && fl.ps->particle_system) {
    fl.ps->particle_system->track_id = self->id;
    fl.ps->particle_system->emit = false;
    fl.ps->particle_system->track_offset = sprite ? sprite->offset : Point{};
    if (!fl.ps->pos) fl.ps->pos.emplace();
    *fl.ps->pos = *self->pos;
    script_utils::queue_insert(store, fl.ps);
  } else {
    // Dropping an entity without a particle system lets later code treat a non-empty pointer as
    // one that has it.
    fl.ps.reset();
  }
  Attack* bolt =
      self->ranged && !self->ranged->attacks.empty() ? &self->ranged->attacks[0] : nullptr;
  while (true) {
    if (!hero || is_dead(hero)) break;
    if (ws->max_shots <= 0) {
      // With no shots left and no dive allowed, the skull bursts where it is.
      if (!sac || sac->disabled) break;
      std::optional<utils::NearestFound> found =
          utils::find_nearest_enemy(store->entities, *self->pos, sac->min_range, sac->max_range,
                                    sac->vis_flags, sac->vis_bans);
      if (found && found->nearest) {
        EntityPtr target = found->nearest;
        sound_db.queue(sac->sound);
        ForceMotion& fm = *self->force_motion;
        // The dive's own limits replace those of circling. Clearing the ramp radius keeps steer
        // from weakening the push near the target.
        fm.max_v = sac->max_v;
        fm.max_a = sac->max_a;
        fm.a_step = sac->a_step;
        fm.ramp_radius.reset();
        fl.goal = target->unit ? target->unit->hit_offset.y : 0;
        if (fl.ps) fl.ps->particle_system->emit = true;
        // The target's position is read anew each tick, so the skull follows it. The hero's death
        // is not looked at in here, only in the outer loop.
        while (true) {
          if (sprite) sprite->flip_x = self->pos->x > pos_of(target).x;
          const bool arrived = step(store, self, fl, pos_of(target), false);
          if (arrived) break;
          co_await zcore::yield();
        }
        sound_db.queue(sac->sound_hit);
        script_utils::queue_damage(
            store, bullet_parts::new_damage(sac->damage_type, sac->damage, target->id, self->id));
        if (hero && hero->hero) {
          // A hero without the named skill simply earns no experience for the hit.
          auto it = hero->hero->skills.find(sac->xp_from_skill);
          if (it != hero->hero->skills.end())
            script_utils::hero_gain_xp_from_skill(hero.get(), it->second);
        }
        break;
      }
      // A spent skull with nothing in reach of its dive fires no bolt: it circles and waits.
    } else if (bolt &&
               zframe::time_exceeded(store->tick_ts - bolt->ts, bolt->cooldown.value_or(0))) {
      std::optional<utils::NearestFound> found =
          utils::find_nearest_enemy(store->entities, *self->pos, bolt->min_range.value_or(0),
                                    bolt->max_range.value_or(0), bolt->vis_flags, bolt->vis_bans);
      if (found && found->nearest) {
        EntityPtr target = found->nearest;
        // Stamped as the shot begins: both the cooldown and the wait for the release below are
        // measured from this moment.
        bolt->ts = store->tick_ts;
        utils::animation_start(self, bolt->animation.value_or("shoot"),
                               self->pos->x > pos_of(target).x, store->tick_ts, utils::Loop(false),
                               1);
        if (bolt->sound) sound_db.queue(*bolt->sound);
        // The skull goes on circling and bobbing while it waits to release the bolt, so it does
        // not drop behind a moving witch.
        while (!zframe::time_reached(store->tick_ts - bolt->ts, bolt->shoot_time.value_or(0))) {
          step(store, self, fl, ws->rot_dest, true);
          co_await zcore::yield();
        }
        if (EntityPtr b = entity_db.create_entity(bolt->bullet.value_or("")); b && b->bullet) {
          // Taken after the wait, because the skull has moved since the shot began.
          const Point from{self->pos->x, self->pos->y + height(self)};
          if (!b->pos) b->pos.emplace();
          *b->pos = from;
          b->bullet->from = from;
          b->bullet->to = pos_of(target) + (target->unit ? target->unit->hit_offset : Point{});
          b->bullet->target_id = target->id;
          b->bullet->source_id = self->id;
          // The skull is the bolt's source, but the experience is directed to the hero.
          b->bullet->xp_dest_id = hero->id;
          if (Sprite* bs = utils::first_sprite(b.get())) bs->scale = Point{0.75, 0.75};
          script_utils::queue_insert(store, b);
        }
        // The shot is spent even if no bolt could be created. With 2 shots, the pass after the
        // second one goes to the dive branch.
        ws->max_shots -= 1;
        // Lets the shooting animation finish, still in flight, before idle replaces it.
        while (!utils::animation_finished(self)) {
          step(store, self, fl, ws->rot_dest, true);
          co_await zcore::yield();
        }
      }
    }
    utils::animation_start(self, "idle", ws->rot_flip, store->tick_ts, utils::Loop(true), 1);
    step(store, self, fl, ws->rot_dest, true);
    co_await zcore::yield();
  }
  // Done before the trail's wait, so the remaining skulls close the gap at once.
  std::erase(circle->skulls, self->id);
  if (sprite) sprite->hidden = true;
  script_utils::insert_sprite(store, "fx_voodoo_witch_skull_explosion",
                              Point{self->pos->x, self->pos->y + height(self)});
  // Emission is switched on only by a dive, so other endings skip this wait. The hidden skull
  // stays for the last listed particle lifetime, giving the trail time to fade before it is
  // removed.
  if (fl.ps && fl.ps->particle_system && fl.ps->particle_system->emit) {
    fl.ps->particle_system->emit = false;
    const std::vector<double>& life = fl.ps->particle_system->particle_lifetime;
    const double wait = life.empty() ? 0 : life.back();
    const double from = store->tick_ts;
    while (!zframe::time_reached(store->tick_ts - from, wait)) co_await zcore::yield();
  }
  if (fl.ps) script_utils::queue_remove(store, fl.ps);
  script_utils::remove_self(store, self);
}

}  // namespace voodoo_witch_skull

// ---- the death aura -------------------------------------------------------------------------

namespace voodoo_witch_death_aura {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const WitchDeathAura* da = self->get<WitchDeathAura>();
  if (!self->aura || !da) co_return;
  double total = 0;
  std::optional<double> last_cycle;
  while (true) {
    EntityPtr witch = witch_of(store, *self);
    if (!witch) {
      script_utils::remove_self(store, self);
      co_return;
    }
    follow(self, witch);
    const Aura& a = *self->aura;
    const bool dead = is_dead(witch);
    // Set both ways in every pass, so the circle on the ground disappears with her death and
    // returns when she is alive again.
    if (self->render)
      for (Sprite& s : self->render->sprites) s.hidden = dead;
    if (!dead &&
        (!last_cycle || zframe::time_reached(store->tick_ts - *last_cycle, a.cycle_time))) {
      last_cycle = store->tick_ts;
      if (auto near = utils::find_enemies_in_range(store->entities, pos_of(witch), 0, a.radius,
                                                   a.vis_flags, a.vis_bans)) {
        for (const EntityPtr& e : *near) {
          script_utils::queue_damage(
              store, bullet_parts::new_damage(a.damage_type.value_or(DAMAGE_TRUE), da->damage,
                                              e->id, self->id));
          // Counts the damage as queued, before anything the target may take off it, and for each
          // enemy in reach even if its slowing modifier cannot be created.
          total += da->damage;
          EntityPtr m = entity_db.create_entity(da->mod_slow);
          if (!m || !m->modifier) continue;
          m->modifier->source_id = self->id;
          m->modifier->target_id = e->id;
          if (Sprite* s = utils::first_sprite(m.get())) {
            if (s->size_names && e->unit && !s->size_names->empty()) {
              // Unit sizes count from 1 and are held within the names at hand: size 3 with two
              // names becomes 2 and picks index 1.
              const int size =
                  std::clamp(e->unit->size, 1, static_cast<int>(s->size_names->size()));
              s->name = (*s->size_names)[static_cast<size_t>(size - 1)];
            }
            s->flip_x = hero_frame::flipped(e.get());
          }
          if (m->tween) m->tween->ts = store->tick_ts;
          script_utils::queue_insert(store, m);
        }
      }
    }
    const double xp = total * a.xp_gain_factor.value_or(0);
    // Small gains are saved up: 8 damage at a factor of 0.1 is 0.8 and waits, the next 8 make 1.6,
    // which is paid out and the sum cleared. Without a factor nothing is ever paid.
    if (xp > 1) {
      script_utils::hero_gain_xp(witch.get(), xp, self->template_name);
      total = 0;
    }
    co_await zcore::yield();
  }
}

}  // namespace voodoo_witch_death_aura

namespace mod_voodoo_witch_magic {

// Refuses the mark when its target has died or left the battle between queueing and insertion.
// Otherwise it restarts the sprite's clock and faces it opposite to the target.
bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->modifier) return false;
  EntityPtr target = script_utils::in_battle(store, self->modifier->target_id);
  if (!target || is_dead(target)) return false;
  if (Sprite* s = utils::first_sprite(self)) {
    s->ts = store->tick_ts;
    s->flip_x = !hero_frame::flipped(target.get());
  }
  return true;
}

}  // namespace mod_voodoo_witch_magic

}  // namespace scripts

VH_REFLECT(WitchSkullAura, WITCH_SKULL_AURA_FIELDS)
VH_REFLECT(WitchSkullSpawn, WITCH_SKULL_SPAWN_FIELDS)
VH_REFLECT(WitchSkull, WITCH_SKULL_FIELDS)
VH_REFLECT(WitchSacrifice, WITCH_SACRIFICE_FIELDS)
VH_REFLECT(WitchDeathAura, WITCH_DEATH_AURA_FIELDS)
VH_REFLECT(WitchMagic, WITCH_MAGIC_FIELDS)

namespace vh2_scripts {

// Ties each type to the name its component goes by; the dive's is plain "sacrifice", without the
// prefix of the others.
void register_voodoo_witch_components(EntityDb& db) {
  game_scripts::own_component<WitchSkullAura>(db, "witch_skull_aura");
  game_scripts::own_component<WitchSkullSpawn>(db, "witch_skull_spawn");
  game_scripts::own_component<WitchSkull>(db, "witch_skull");
  game_scripts::own_component<WitchSacrifice>(db, "sacrifice");
  game_scripts::own_component<WitchDeathAura>(db, "witch_death_aura");
  game_scripts::own_component<WitchMagic>(db, "witch_magic");
}

}  // namespace vh2_scripts

namespace game_scripts {

// Each family names only the callbacks it has; those left out of the braces keep their defaults.
void register_heroes_voodoo_witch() {
  using namespace scripts;
  family_scripts::add("hero_voodoo_witch", {.get_info = &hero_voodoo_witch::get_info,
                                            .level_up = &hero_voodoo_witch::level_up,
                                            .insert = &hero_voodoo_witch::insert,
                                            .update = &hero_voodoo_witch::update});
  family_scripts::add("voodoo_witch_skull_aura", {.update = &voodoo_witch_skull_aura::update});
  family_scripts::add("mod_voodoo_witch_skull_spawn",
                      {.update = &mod_voodoo_witch_skull_spawn::update});
  family_scripts::add("voodoo_witch_skull", {.update = &voodoo_witch_skull::update});
  family_scripts::add("voodoo_witch_death_aura", {.update = &voodoo_witch_death_aura::update});
  family_scripts::add("mod_voodoo_witch_magic", {.insert = &mod_voodoo_witch_magic::insert});
}

}  // namespace game_scripts
