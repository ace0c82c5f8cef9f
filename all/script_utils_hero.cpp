// script_utils: hero rally, experience, levels, death and respawn; reinforcement fades.
#include "all/script_utils_hero.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace script_utils {

namespace {

using utils::first_sprite;
using utils::is_dead;
using utils::pos_of;

// This caps the level, not the experience: hero_level_up adds the queued experience before it
// checks the cap, so a hero at level 10 goes on collecting it.
constexpr int MAX_HERO_LEVEL = 10;

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

void play_sound(const std::optional<std::string>& id, const zcore::Value& args = {}) {
  // A missing or empty id is skipped, so callers can hand over optional template fields without a
  // check of their own.
  if (!id || id->empty()) return;
  sound_db.queue(*id, sound::SoundOptions::from_value(args));
}

void play_sounds(const SoundIds& ids, const zcore::Value& args = {}) {
  for (const std::string& id : ids) play_sound(id, args);
}

// An effect at the entity's position, its first sprite's and its tween's clocks started now;
// queued. Nullptr for a template that does not exist (the entity database logs that).
EntityPtr insert_fx_at(Store* store, const Entity* at, std::string_view name) {
  EntityPtr fx = insert_sprite(store, name, pos_of(at));
  if (fx && fx->tween) fx->tween->ts = store->tick_ts;
  return fx;
}

void set_health_bar_hidden(Entity* e, bool hidden) {
  if (e->health_bar) e->health_bar->hidden = hidden;
}

// The hero is untargetable and takes no damage while it teleports or transfers; the span holds
// the hero under its own source, so a span that overlaps it never restores a value saved inside
// this one.
struct Untouchable {
  const char* source;
  // The source name pairs this push with the pop in end(), and the struct keeps just the pointer,
  // so pass a string literal. No destructor lifts the hold: a routine that calls begin() has to
  // reach end() on every path, or the hero stays untargetable with its bar hidden.
  static Untouchable begin(Entity* h, const char* source) {
    hold_push(h, source, Shield{F_ALL, 0, true});
    set_health_bar_hidden(h, true);
    return Untouchable{source};
  }
  void end(Entity* h) const {
    set_health_bar_hidden(h, false);
    hold_pop(h, source);
  }
};

// Templates may list fewer names than there are phases. With a one-name list, index 0 gives that
// name and index 1 gives the fallback.
std::string animation_at(const std::vector<std::string>& names, size_t i, const char* fallback) {
  return i < names.size() ? names[i] : std::string(fallback);
}

// The result is false on every path. Neither death nor nav_rally->new_ is looked at here, so an
// order given during the jump does not cut it short; its flag stays set for the next
// y_hero_new_rally call.
zcore::Co<bool> y_teleport(Store* store, Entity* h, Point rally) {
  const Teleport tp = *h->teleport;  // a copy: the routine outlives no change to it
  const Untouchable saved = Untouchable::begin(h, "teleport");
  play_sound(tp.sound);
  if (tp.fx_out) insert_fx_at(store, h, *tp.fx_out);
  co_await utils::y_animation_play(h, animation_at(tp.animations, 0, "teleport_out"), std::nullopt,
                                   store->tick_ts, 1);
  if (tp.delay > 0) {
    utils::sprites_hide(h, std::nullopt, std::nullopt, true);
    // A wait that breaks off early is treated like a finished one, because the sprites hidden
    // above must be shown again and the hero still has to be moved.
    bool broken = co_await utils::y_wait(store, tp.delay);
    (void)broken;
    utils::sprites_show(h, std::nullopt, std::nullopt, true);
  }
  *h->pos = rally;
  if (h->motion) {
    // It stands on its destination: nothing is left to walk.
    h->motion->dest = rally;
    h->motion->speed = Point{0, 0};
    h->motion->arrived = true;
  }
  // insert_fx_at reads the hero's current position, so this effect must come after the move to
  // appear at the destination, just as fx_out had to come before it.
  if (tp.fx_in) insert_fx_at(store, h, *tp.fx_in);
  co_await utils::y_animation_play(h, animation_at(tp.animations, 1, "teleport_in"), std::nullopt,
                                   store->tick_ts, 1);
  saved.end(h);
  co_return false;
}

// Walks to the rally point at raised speed under an untouchable hold, and returns true when the
// hero died on the way. A newer order changes the destination but keeps the speed, the particles
// and the looped sound running.
zcore::Co<bool> y_transfer(Store* store, Entity* h) {
  // The copy also guarantees that the extra_speed added before the walk is the same amount that is
  // taken off after it, even if the component changes meanwhile.
  const Transfer tr = *h->transfer;
  const Untouchable saved = Untouchable::begin(h, "transfer");
  play_sound(tr.sound_loop);
  co_await utils::y_animation_play(h, animation_at(tr.animations, 0, "transfer_start"),
                                   std::nullopt, store->tick_ts, 1);
  if (h->motion) h->motion->max_speed = h->motion->max_speed.value() + tr.extra_speed;
  EntityPtr particles;
  if (tr.particles_name) {
    particles = entity_db.create_entity(*tr.particles_name);
    if (particles) {
      if (particles->pos) *particles->pos = pos_of(h);
      if (particles->particle_system) particles->particle_system->track_id = h->id;
      queue_insert(store, particles);
    }
  }

  bool interrupted = false;
  while (true) {
    // The flag must be cleared before each walk. y_hero_walk_waypoints returns false as soon as it
    // sees it set, before its first yield, so a flag left standing would make this loop spin
    // without handing back control.
    h->nav_rally->new_ = false;
    std::optional<bool> r =
        co_await y_hero_walk_waypoints(store, h, animation_at(tr.animations, 1, "transfer_loop"));
    if (r && *r) {
      // Death leaves the loop by a break, not a return, so that the speed, the sound, the
      // particles and the hold are all put back below.
      interrupted = true;
      break;
    }
    if (!r) break;  // arrived; a newer order (false) walks on to it without leaving the transfer
  }

  if (particles && particles->particle_system) {
    ParticleSystem& ps = *particles->particle_system;
    ps.emit = false;
    // The lifetime becomes the time elapsed since the system's start plus one second: started at
    // 10 and stopped at 14 gives 5. A system without a start time gets 1.
    ps.source_lifetime = store->tick_ts - ps.ts.value_or(store->tick_ts) + 1;
  }
  if (h->motion) h->motion->max_speed = h->motion->max_speed.value() - tr.extra_speed;
  if (tr.sound_loop && !tr.sound_loop->empty()) sound_db.stop(*tr.sound_loop);
  co_await utils::y_animation_play(h, animation_at(tr.animations, 2, "transfer_end"), std::nullopt,
                                   store->tick_ts, 1);
  saved.end(h);
  co_return interrupted;
}

zcore::Co<bool> y_rally_walk(Store* store, Entity* h) {
  // Untargetable and immune to the rally's damage types on the way, on top of what the hero
  // is immune to anyway.
  hold_push(h, "rally", Shield{F_ALL, h->nav_rally->immune_to, false});
  std::optional<bool> r = co_await y_hero_walk_waypoints(store, h);
  utils::animation_start(h, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
  hold_pop(h, "rally");
  // Arrival (no value) and a newer order (false) both give false; true means the hero died. After
  // a newer order new_ is still set, so the next y_hero_new_rally call starts the walk to it.
  co_return r.value_or(false);
}

EntityPtr new_damage() {
  EntityPtr d = entity_db.create_entity("damage");
  // A missing template is replaced by a bare entity, so the result is non-null and has its damage
  // component; selfdestruct_damage dereferences both without a check.
  if (!d) {
    d = std::make_shared<Entity>();
    d->template_name = "damage";
  }
  if (!d->damage) d->damage.emplace();
  return d;
}

// The blast of a self-destructing hero: one record for every enemy in reach.
void selfdestruct_damage(Store* store, Entity* h, const Selfdestruct& sd) {
  const double radius = sd.damage_radius.value_or(0);
  std::optional<utils::EntityList> enemies = utils::find_enemies_in_range(
      store->entities, pos_of(h), 0, radius, sd.vis_flags, sd.vis_bans);
  if (!enemies) return;
  for (const EntityPtr& enemy : *enemies) {
    EntityPtr d = new_damage();
    Damage& dm = *d->damage;
    dm.damage_type = sd.damage_type;
    // A fixed damage wins over the min and max range. The range is rolled inside the loop, so two
    // enemies in the same blast can take different amounts; its bounds lose their fractions first,
    // 40.9 becoming 40.
    if (sd.damage) {
      dm.value = *sd.damage;
    } else {
      dm.value = zcore::random(static_cast<int>(sd.damage_min.value_or(0)),
                               static_cast<int>(sd.damage_max.value_or(0)));
    }
    dm.source_id = h->id;
    dm.target_id = enemy->id;
    queue_damage(store, d);
  }
}

// The remains of a hero burst from inside: the explosion for its size and its blood.
void burst(Store* store, Entity* h) {
  play_sound(std::string("DeathEplosion"));
  if (EntityPtr fx = insert_fx_at(store, h, "fx_unit_explode")) {
    if (Sprite* s = first_sprite(fx.get())) {
      const int size = h->unit ? h->unit->size : UNIT_SIZE_SMALL;
      // Sizes count from 1 and the list from 0, so size 2 takes entry 1. A size outside the list
      // leaves the name the effect's template came with.
      if (s->size_names && size >= 1 && size <= static_cast<int>(s->size_names->size())) {
        s->name = (*s->size_names)[static_cast<size_t>(size - 1)];
      }
    }
  }
  if (h->unit && h->unit->show_blood_pool && h->unit->blood_color != BLOOD_NONE) {
    if (EntityPtr pool = insert_fx_at(store, h, "decal_blood_pool")) {
      if (Sprite* s = first_sprite(pool.get())) s->name = h->unit->blood_color;
    }
  }
}

zcore::Co<void> y_wait_since(Store* store, double since, double seconds) {
  // The wait counts from a past moment, not from the call. For since 100 and 15 seconds it ends at
  // 115 however late it starts, and it returns without yielding if that time has passed. The
  // condition is tested again after each yield, so an early resume just waits on.
  while (!zframe::time_reached(store->tick_ts - since, seconds)) {
    co_await utils::yield_until_reached(store, since, seconds);
  }
}

// The entity as the store holds it, for signal handlers that keep it.
EntityPtr held(const Store* store, const Entity* e) {
  if (!store) return nullptr;
  auto it = store->entities.find(e->id);
  // The id alone is not enough: the stored entity must be this very object, otherwise the result
  // is nullptr.
  return it != store->entities.end() && it->second.get() == e ? it->second : nullptr;
}

}  // namespace

// ---- rally ----------------------------------------------------------------------------------

bool hero_will_teleport(const Entity* hero, Point rally) {
  // The comparison below is strict: with a min_distance of 100, a rally point exactly 100 away
  // does not trigger a teleport.
  if (!hero || !hero->teleport || hero->teleport->disabled) return false;
  return distance(pos_of(hero), rally) > hero->teleport->min_distance;
}

// Walks leg by leg to nav_rally->pos and gives one of three results: true when the hero died,
// false when a newer order came in, and no value when it arrived. A hero already on the spot
// arrives without a yield, and one that lacks a needed component also gives no value, after
// logging.
zcore::Co<std::optional<bool>> y_hero_walk_waypoints(Store* store, Entity* h,
                                                     std::string animation) {
  if (!h->pos || !h->motion || !h->nav_rally) {
    logger().error("hero (%s)%s cannot walk: it lacks pos, motion or nav_rally", h->id,
                   h->template_name);
    co_return std::nullopt;
  }
  // The comparison is exact, so the last leg has to end on precisely the rally position; a
  // difference of a fraction starts another leg.
  while (!(h->pos->x == h->nav_rally->pos.x && h->pos->y == h->nav_rally->pos.y)) {
    std::vector<Point>* waypoints = h->nav_grid ? &h->nav_grid->waypoints : nullptr;
    Point to = h->nav_rally->pos;
    // Waypoints are used up from the front of the hero's own list, and once it is empty the leg
    // goes straight to the rally point. With waypoints A and B and rally R the legs are A, B, then
    // R, the last one dropping out if B equals R.
    if (waypoints && !waypoints->empty()) {
      to = waypoints->front();
      waypoints->erase(waypoints->begin());
    }
    // This is taken after the erase, so it tells walk whether more waypoints follow the current
    // one: for three waypoints it is true, true, false.
    const bool unsnapped = waypoints && !waypoints->empty();
    utils::set_destination(h, to);
    // The facing is computed from motion->dest, so set_destination has to run first.
    std::optional<utils::FacingAnimation> facing =
        utils::animation_name_facing_point(h, animation, h->motion->dest);
    std::optional<bool> flip;
    if (facing) flip = facing->flip;
    // Walking straight up or down keeps the side it faced, so the sprite does not flicker.
    if (std::abs(h->motion->dest.x - h->pos->x) < 2) {
      const Sprite* s = first_sprite(h);
      flip = s ? std::optional<bool>(s->flip_x) : std::nullopt;
    }
    utils::animation_start(h, facing ? std::string_view(facing->name) : std::string_view(animation),
                           flip, store->tick_ts, utils::Loop(true));
    while (!h->motion->arrived) {
      // Death is tested before the new order, so it wins when both happen in the same tick. A hero
      // whose health ignores damage keeps walking.
      if (is_dead(h) && !h->health->ignore_damage) co_return true;
      if (h->nav_rally->new_) co_return false;
      utils::walk(h, store->tick_length, std::nullopt, unsnapped);
      co_await zcore::yield();
      // The speed is cleared on every resume, so whichever way the loop ends after a step, the
      // hero is not left with a leftover speed.
      h->motion->speed = Point{0, 0};
    }
  }
  co_return std::nullopt;
}

// Carries out a pending rally order and returns true when the hero died on the way. The
// longest-range means is tried first: with a teleport min_distance of 300 and a transfer one of
// 150, a distance of 400 teleports, 200 transfers and 150 walks.
zcore::Co<bool> y_hero_new_rally(Store* store, Entity* h) {
  if (!h->nav_rally || !h->nav_rally->new_) co_return false;
  if (!h->pos) {
    logger().error("hero (%s)%s cannot go to a rally point: it has no position", h->id,
                   h->template_name);
    // Dropping the order keeps the same error from being logged again on the next call.
    h->nav_rally->new_ = false;
    co_return false;
  }
  NavRally& r = *h->nav_rally;
  // The flag is cleared before the first co_await, so an order that arrives during the move raises
  // it anew and is not lost.
  r.new_ = false;
  utils::unblock_target(store, *h);
  if (h->sound_events) play_sounds(h->sound_events->change_rally_point);

  const Point rally = r.pos;
  if (hero_will_teleport(h, rally)) {
    bool interrupted = co_await y_teleport(store, h, rally);
    co_return interrupted;
  }
  if (h->transfer && !h->transfer->disabled &&
      distance(pos_of(h), rally) > h->transfer->min_distance) {
    bool interrupted = co_await y_transfer(store, h);
    co_return interrupted;
  }
  bool died = co_await y_rally_walk(store, h);
  co_return died;
}

// ---- experience and levels ------------------------------------------------------------------

void hero_gain_xp_from_skill(Entity* h, const HeroSkill& skill) {
  if (!h || !h->hero || skill.level <= 0) return;
  double amount = 0;
  if (skill.xp_gain) {
    // The list holds one amount per skill level, so level 2 reads entry 1. A level beyond its end
    // queues nothing and skips the skill-used signal too.
    const auto& list = *skill.xp_gain;
    if (skill.level > static_cast<int>(list.size())) {
      logger().error("skill %s of hero (%s)%s has no xp_gain for level %s",
                     skill.name.value_or("?"), h->id, h->template_name, skill.level);
      return;
    }
    amount = list[static_cast<size_t>(skill.level - 1)];
  } else {
    // Without a list the amount grows linearly: level 3 with a factor of 10 gives 30.
    amount = skill.level * skill.xp_gain_factor;
  }
  // Experience is just queued here; hero_level_up applies the multipliers and moves it into
  // hero.xp.
  h->hero->xp_queued += amount;
  if (skill.name) hero_skill_used(h, *skill.name);
  xp_logger().debug("XP QUEUE SKILL: (%s)%s xp:%.2f skill:%s level:%s factor:%.2f", h->id,
                    h->template_name, amount, skill.name.value_or("?"), skill.level,
                    skill.xp_gain_factor);
}

void hero_skill_used(Entity* h, std::string_view skill) {
  if (h) signals::emit(SGN_HERO_SKILL_USED, h, std::string(skill));
}

void hero_gain_xp(Entity* h, double amount, std::string_view from) {
  if (!h || !h->hero) return;
  h->hero->xp_queued += amount;
  xp_logger().debug("XP QUEUE MANUAL: (%s)%s xp:%.2f from:%s", h->id, h->template_name, amount,
                    from);
}

// Turns the queued experience into hero.xp and raises the level by at most one per call, returning
// true when it rose. With nothing queued it returns at once.
bool hero_level_up(Store* store, Entity* h) {
  if (!store || !h || !h->hero) return false;
  Hero& hero = *h->hero;
  if (hero.xp_queued == 0) return false;
  const GameNumbers& rules = game_module().numbers();

  double level_mul = 1;
  if (auto it = rules.hero_level_expected.find(store->level_idx);
      it != rules.hero_level_expected.end()) {
    // The gap to the expected level picks the multiplier and is clamped to two steps. Level 5
    // where 3 is expected gives d = 2 and entry 1 of the "above" list, and a gap of 4 gives the
    // same entry; d = -1 takes entry 0 of "below". No gap, or a stage without an expected level,
    // leaves 1.
    const int d = hero.level - it->second;
    if (d < 0) level_mul = rules.hero_level_expected_multipliers_below[std::min(-d, 2) - 1];
    if (d > 0) level_mul = rules.hero_level_expected_multipliers_above[std::min(d, 2) - 1];
  }
  double difficulty_mul = 1;
  if (auto it = rules.hero_xp_gain_per_difficulty_mode.find(store->level_difficulty);
      it != rules.hero_xp_gain_per_difficulty_mode.end()) {
    difficulty_mul = it->second;
  }

  const double net = hero.xp_queued * level_mul * difficulty_mul;
  const double before = hero.xp;
  // The net amount is rounded to the nearest whole number, halves up: 12.5 adds 13 and 7.4 adds 7.
  // The queue is emptied below, so the remainder is not carried over.
  hero.xp = hero.xp + std::floor(net + 0.5);
  xp_logger().debug(
      "XP+: (%s)%s xp:%07.2f + net_xp:%6.2f = %8.2f | net_xp = xp_queued:%s * exp_lvl_mul:%s * "
      "diff_mul:%s",
      h->id, h->template_name, before, net, hero.xp, hero.xp_queued, level_mul, difficulty_mul);
  hero.xp_queued = 0;

  if (hero.level >= MAX_HERO_LEVEL) return false;
  const auto& thresholds = rules.hero_xp_thresholds;
  // Entry L is the experience of level L + 1; without one the hero stays where it is.
  if (hero.level < 1 || hero.level > static_cast<int>(thresholds.size())) return false;
  // A level 3 hero is measured against entry 2, and reaching that number exactly is enough for
  // level 4.
  if (hero.xp < thresholds[static_cast<size_t>(hero.level - 1)]) return false;

  // The level goes up before the callback runs, so fn_level_up sees the new one.
  hero.level += 1;
  if (hero.fn_level_up) hero.fn_level_up(h, store, false);
  signals::emit(SGN_HERO_LEVEL_INCREASED, held(store, h));
  play_sound(std::string("HeroLevelUp"));
  return true;
}

// ---- death and respawn ----------------------------------------------------------------------

zcore::Co<void> y_hero_death_and_respawn(Store* store, Entity* h) {
  if (!h->health) {
    logger().error("hero (%s)%s cannot die: it has no health", h->id, h->template_name);
    co_return;
  }
  if (h->ui) h->ui->can_click = false;
  // The tombstone and the respawn are both timed from this moment, so the death animation and the
  // self-destruct run inside those times and do not add to them.
  const double death_ts = store->tick_ts;
  // A local copy, so that a self-destruct can set another lifetime for this death without changing
  // the component.
  double dead_lifetime = h->health->dead_lifetime;
  utils::unblock_target(store, *h);

  // This death's own reason to hide the body; the template's setting stays as it is, so a
  // later plain death still leaves the body lying.
  bool hide = h->unit && h->unit->hide_after_death;
  const uint32_t kinds = h->health->last_damage_types;
  // Called for a self-destruct and for a plain death. The eaten, hosted and disintegrated cases
  // skip it, though burst plays a sound of its own.
  auto death_sound = [h] {
    if (h->sound_events) play_sounds(h->sound_events->death, h->sound_events->death_args.value);
  };

  // The three damage kinds excluded here suppress the self-destruct and are handled by the
  // branches below. Those are tried in order, so a blow that both disintegrates and eats counts as
  // disintegrating.
  if (h->selfdestruct && !h->selfdestruct->disabled &&
      !(kinds & (DAMAGE_EAT | DAMAGE_HOST | DAMAGE_DISINTEGRATE_BOSS))) {
    const Selfdestruct sd = *h->selfdestruct;
    hide = true;
    set_health_bar_hidden(h, true);
    if (sd.dead_lifetime) dead_lifetime = *sd.dead_lifetime;
    utils::animation_start(h, sd.animation, std::nullopt, store->tick_ts, utils::Loop(false),
                           std::nullopt, true);
    death_sound();
    play_sound(sd.sound, sd.sound_args.value);
    bool broken = co_await utils::y_wait(store, sd.hit_time.value_or(0));
    (void)broken;
    play_sound(sd.sound_hit);
    if (sd.hit_fx) insert_fx_at(store, h, *sd.hit_fx);
    if (sd.xp_from_skill && h->hero) {
      auto it = h->hero->skills.find(*sd.xp_from_skill);
      if (it != h->hero->skills.end()) hero_gain_xp_from_skill(h, it->second);
    }
    selfdestruct_damage(store, h, sd);
    // The blast lands at hit_time, part-way through the animation started above; this waits for
    // the rest of it.
    co_await utils::y_animation_wait(h);
  } else if (kinds & DAMAGE_DISINTEGRATE_BOSS) {
    hide = true;
    insert_fx_at(store, h, "fx_soldier_desintegrate");
  } else if (kinds & DAMAGE_EAT) {
    hide = true;
  } else if (kinds & DAMAGE_HOST) {
    hide = true;
    burst(store, h);
  } else {
    death_sound();
    co_await utils::y_animation_play(h, std::string("death"), std::nullopt, store->tick_ts, 1);
  }

  if (hide) utils::sprites_hide(h);

  EntityPtr tombstone;
  if (h->hero && h->hero->tombstone_show_time) {
    // With a show time of 3 and a dead lifetime of 15, the tombstone stands from second 3 to
    // second 15 after the death. If the show time is the longer one, the wait for the lifetime
    // below returns at once.
    co_await y_wait_since(store, death_ts, *h->hero->tombstone_show_time);
    tombstone = insert_sprite(store, h->hero->tombstone_decal, pos_of(h));
    utils::sprites_hide(h);
  }

  co_await y_wait_since(store, death_ts, dead_lifetime);
  if (tombstone) queue_remove(store, tombstone);

  if (h->hero && h->hero->respawn_point) {
    const Point p = *h->hero->respawn_point;
    if (h->pos) *h->pos = p;
    // The rally point moves along with the hero and a pending order is dropped, otherwise the
    // revived hero would set off for the old place. A hero without a respawn point rises where it
    // fell and keeps its order.
    if (h->nav_rally) {
      h->nav_rally->pos = p;
      h->nav_rally->center = p;
      h->nav_rally->new_ = false;
    }
  }

  utils::sprites_show(h);
  // The hold covers the respawn animation, during which the hero is still marked dead. It is
  // popped last, after the hit points are full again, so the hero does not become a target before
  // that.
  hold_push(h, "respawn", Shield{0, 0, true});
  if (h->sound_events) play_sounds(h->sound_events->respawn);
  co_await utils::y_animation_play(h, std::string("respawn"), std::nullopt, store->tick_ts, 1);
  // Undoes the hiding done by the self-destruct branch; after other deaths it simply confirms the
  // bar as shown.
  set_health_bar_hidden(h, false);
  if (h->ui) h->ui->can_click = true;
  h->health->dead = false;
  h->health->hp = h->health->hp_max.value();
  hold_pop(h, "respawn");
}

// ---- reinforcements -------------------------------------------------------------------------

zcore::Co<void> y_reinforcement_fade_in(Store* store, Entity* u) {
  bool broken = co_await utils::y_wait(store, fts(10));
  (void)broken;
  // The tween is switched off even if the wait broke off early; y_reinforcement_fade_out turns it
  // on again in reverse.
  if (u->tween) u->tween->disabled = true;
}

zcore::Co<void> y_reinforcement_fade_out(Store* store, Entity* u) {
  Sprite* s = first_sprite(u);
  if (s) s->ts = store->tick_ts;
  const bool left = s && s->flip_x;
  const Point from = pos_of(u);
  // The unit leaves in the direction it faces: from x = 200 it walks to 150 when flipped and to
  // 250 otherwise. Without a sprite it goes right.
  const Point dest{from.x + (left ? -50 : 50), from.y};
  const double angle = left ? std::numbers::pi : 0;
  std::optional<utils::FacingAnimation> facing = utils::animation_name_for_angle(u, "walk", angle);
  utils::animation_start(u, facing ? std::string_view(facing->name) : std::string_view("walk"),
                         facing ? std::optional<bool>(facing->flip) : std::nullopt, store->tick_ts,
                         utils::Loop(true));
  utils::set_destination(u, dest);
  if (u->tween) {
    u->tween->reverse = true;
    u->tween->disabled = false;
    // A tween with a clock of its own fades from now too.
    if (u->tween->ts) u->tween->ts = store->tick_ts;
  }
  if (u->health) u->health->hp = 0;
  // A unit that cannot walk ends the routine here, with its fade already started. Otherwise the
  // loop below runs until arrival, and nothing in it breaks the walk off.
  if (!u->motion || !u->pos) co_return;
  while (!u->motion->arrived) {
    utils::walk(u, store->tick_length);
    co_await zcore::yield();
  }
}

}  // namespace script_utils
