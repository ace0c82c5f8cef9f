// The crab and his shield:
//   "scripts.hero_crab.*"              get_info, level_up, on_damage, insert, update;
//   "scripts.aura_crab_invuln.update"  the shield of bubbles that keeps him unharmed for 4 s.
// The crab blocks and strikes. Each tick he waits out death and respawn; stunned, he only
// idles; else he goes to a new rally point (under land and water when he burrows and the point
// lies far), raises a pending shield, takes a pending level, then tries the pincer, the shoulder
// cannon and his claws. The burrow and the shield each hold his bans and immunity with a hold
// of their own, so either may end first and he is left as he was.
#include "vh2/heroes/scripts_heroes_crab.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier.h"
#include "all/script_utils_soldier_attack.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_damage.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/scripts_heroes.h"

VH_REFLECT(CrabHero, CRAB_FIELDS)

namespace vh2_scripts {

void register_crab_components(EntityDb& db) {
  game_scripts::own_component<CrabHero>(db, "crab");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

// The terrain type under the point.
int terrain_at(Point p) {
  // The mask drops every other bit of the cell value, so two cells that differ only in those bits
  // compare as the same terrain in the burrow's walk.
  return grid_db.cell_type(p.x, p.y).value & TERRAIN_TYPES_MASK;
}

void queue_sounds(const SoundIds& ids) {
  bullet_parts::play(ids);
}

}  // namespace

namespace hero_crab {

namespace {

// Next means the pincer did not start and the update may try the cannon and the claws; Ended means
// the pass is used up, also when the pincer was cut short before its hit.
enum class Pass { Next, Ended };

// The four quakes where he comes up, 0.1 s apart.
struct Quake {
  Point offset;
};
constexpr Quake kQuakes[] = {{{10, -16}}, {{-12, -14}}, {{22, -1}}, {{-24, -1}}};

// The looping burrow animation of the terrain, facing the point.
void burrow_animation(Store* store, Entity* self, int terrain, Point to) {
  const char* group = terrain == TERRAIN_WATER ? "burrow_water" : "burrow_land";
  // Without a facing view the group name itself is played and the flip is left unset.
  std::optional<utils::FacingView> f = utils::facing_point(self, group, to);
  const std::string name = f ? std::string(f->name) : std::string(group);
  utils::animation_start(self, name, f ? std::optional<bool>(f->flip) : std::nullopt,
                         store->tick_ts, utils::Loop(true));
}

// A big splash where he crosses between land and water.
void splash(Store* store, Entity* self) {
  EntityPtr fx = entity_db.create_entity("fx_enemy_splash");
  if (!fx) return;
  if (!fx->pos) fx->pos.emplace();
  *fx->pos = pos_of(self);
  if (Sprite* s = utils::first_sprite(fx.get())) {
    s->name = "big";
    s->ts = store->tick_ts;
    s->sort_y_offset = 0;
  }
  script_utils::queue_insert(store, fx);
  game_scripts::logger().info("burrow (%d) %s: splash at (%.0f, %.0f)", self->id,
                              self->template_name, fx->pos->x, fx->pos->y);
  if (self->sound_events) {
    auto it = self->sound_events->more.find("water_splash");
    if (it != self->sound_events->more.end()) queue_sounds(it->second);
  }
}

// The burrow to a far rally point: untargetable and unharmed under its own hold, faster, its
// route taken again whenever a new rally point comes; a trail over the water stretches.
zcore::Co<void> y_burrow(Store* store, Entity* self) {
  // The caller has already checked that the component exists. The routine has no early return: the
  // speed, offsets, marker and hold changed here are all put back further down, so a new exit must
  // put them back too.
  CrabHero& c = *self->get<CrabHero>();
  // Cleared before the first wait, so that an order given while he digs in raises the flag again
  // and is picked up by the walk below.
  self->nav_rally->new_ = false;
  utils::unblock_target(store, *self);
  script_utils::hold_push(self, BURROW_HOLD, script_utils::Shield{F_ALL, DAMAGE_ALL, false});
  const double speed = self->motion->max_speed;
  self->motion->max_speed = speed + c.burrow_extra_speed;
  self->unit->marker_hidden = true;
  queue_sounds(self->sound_events->change_rally_point);
  if (auto it = self->sound_events->more.find("burrow_in"); it != self->sound_events->more.end()) {
    queue_sounds(it->second);
  }
  const bool left_in = self->nav_rally->pos.x < pos_of(self).x;
  co_await utils::y_animation_play(self, std::string("burrow_in"), left_in, store->tick_ts, 1);

  // The offsets are swapped only once he is down, and put back before he climbs out, so both
  // animations play with his ordinary ones.
  const Point bar = self->health_bar ? self->health_bar->offset : Point{};
  const Point hit = self->unit->hit_offset, mod = self->unit->mod_offset;
  if (self->health_bar) self->health_bar->offset = c.burrow_health_bar_offset;
  self->unit->hit_offset = c.burrow_hit_offset;
  self->unit->mod_offset = c.burrow_mod_offset;

  EntityPtr trail = entity_db.create_entity("ps_water_trail");
  if (trail && trail->particle_system) {
    // The trail follows him by id and starts silent; the walk switches it when the terrain under
    // him changes.
    trail->particle_system->track_id = self->id;
    trail->particle_system->emit = false;
    trail->particle_system->z = Z_OBJECTS - 1;
    script_utils::queue_insert(store, trail);
  }
  int last = terrain_at(pos_of(self));
  Point dest = self->nav_rally->pos;
  // Each pass walks one leg: the next waypoint, or straight to the goal once the list is empty.
  // With waypoints A and B he goes to A, then B, then to the goal if B is not the goal itself. The
  // comparison is exact, so the loop ends only when a leg leaves him on that very point.
  while (pos_of(self) != dest) {
    Point to = dest;
    std::vector<Point>& wps = self->nav_grid->waypoints;
    if (!wps.empty()) {
      to = wps.front();
      wps.erase(wps.begin());
    }
    utils::set_destination(self, to);
    burrow_animation(store, self, last, to);
    bool redirected = false;
    while (true) {
      // Looked at before every step, so a new order breaks off the current leg at once; the outer
      // loop then takes its next leg from the waypoints as they stand.
      if (self->nav_rally->new_) {
        self->nav_rally->new_ = false;
        dest = self->nav_rally->pos;
        redirected = true;
        break;
      }
      // The result is kept over the yield so that the terrain check below still runs for the last
      // step of a leg. The speed is cleared only when he resumes, so it stands until then.
      const bool arrived = utils::walk(self, store->tick_length);
      co_await zcore::yield();
      self->motion->speed = Point{};
      const int now = terrain_at(pos_of(self));
      if (now != last) {
        // Only a direct change between land and water splashes. Going from land over shallows to
        // water gives two terrain changes, each with a new animation, but no splash.
        const bool crossing = (now == TERRAIN_WATER && last == TERRAIN_LAND) ||
                              (now == TERRAIN_LAND && last == TERRAIN_WATER);
        if (crossing) splash(store, self);
        burrow_animation(store, self, now, to);
        if (trail && trail->particle_system) trail->particle_system->emit = now == TERRAIN_WATER;
        last = now;
      }
      if (arrived) break;
    }
    if (redirected) continue;
  }

  game_scripts::logger().info("burrow (%d) %s: up at (%.0f, %.0f)", self->id, self->template_name,
                              pos_of(self).x, pos_of(self).y);
  if (self->health_bar) self->health_bar->offset = bar;
  self->unit->hit_offset = hit;
  self->unit->mod_offset = mod;
  // Reached once per burrow, so the experience is granted once however often the route was changed
  // on the way.
  if (HeroSkill* s = hero_frame::learned(self, "burrow")) {
    script_utils::hero_gain_xp_from_skill(self, *s);
  }
  double delay = 0;
  for (const Quake& q : kQuakes) {
    // All four are queued in this same tick; the last argument runs 0, -0.1, -0.2, -0.3 to stagger
    // them.
    EntityPtr fx = script_utils::insert_sprite(store, "fx_hero_crab_quake", pos_of(self) + q.offset,
                                               std::nullopt, -delay);
    if (Sprite* s = fx ? utils::first_sprite(fx.get()) : nullptr) {
      s->scale = Point{0.8, 0.8};
      s->alpha = 166;
      s->anchor.y = 0.24;
    }
    delay += 0.1;
  }
  // Emission stops here even when he comes up in water, where the walk left it on.
  if (trail && trail->particle_system) {
    trail->particle_system->emit = false;
    trail->particle_system->source_lifetime = 0;
  }
  if (auto it = self->sound_events->more.find("burrow_out");
      it != self->sound_events->more.end()) {
    queue_sounds(it->second);
  }
  // He normally stands on the rally point by now, so the two x are equal and he is not flipped.
  // Only an order that arrived during his last step can lie to the left and turn him.
  const bool left_out = self->nav_rally->pos.x < pos_of(self).x;
  co_await utils::y_animation_play(self, std::string("burrow_out"), left_out, store->tick_ts, 1);
  self->motion->max_speed = speed;
  // Released after the climbing animation, so he stays under the hold until he is fully out.
  script_utils::hold_pop(self, BURROW_HOLD);
  self->unit->marker_hidden = false;
}

// Every pending rally order: burrowed to when far and the burrow is learned, else walked. True
// when the pass ends.
zcore::Co<bool> y_rally(Store* store, Entity* self) {
  const CrabHero* c = self->get<CrabHero>();
  // The loop takes an order that came during the previous move without waiting for the next pass.
  // It relies on each move clearing the flag, as the burrow does first thing. At exactly the
  // minimum distance he still walks.
  while (self->nav_rally && self->nav_rally->new_) {
    const double far = bullet_parts::dist(pos_of(self), self->nav_rally->pos);
    if (c && !c->burrow_disabled && far > c->burrow_min_distance) {
      co_await y_burrow(store, self);
    } else {
      bool died = co_await script_utils::y_hero_new_rally(store, self);
      if (died) co_return true;
    }
  }
  co_return false;
}

// The pending shield: the aura goes up and the bubbles' animation plays.
zcore::Co<void> y_shield(Store* store, Entity* self) {
  CrabHero* c = self->get<CrabHero>();
  if (!c || !c->invuln_pending) co_return;
  if (EntityPtr a = entity_db.create_entity(c->invuln_aura); a && a->aura) {
    // The aura's time runs from here, before the animation below, so the animation uses up part of
    // the shield's duration. The source id is how the aura finds its hero.
    a->aura->ts = store->tick_ts;
    a->aura->source_id = self->id;
    if (!a->pos) a->pos.emplace();
    *a->pos = pos_of(self);
    script_utils::queue_insert(store, a);
  }
  if (HeroSkill* s = hero_frame::learned(self, "battlehardened")) {
    script_utils::hero_gain_xp_from_skill(self, *s);
  }
  sound_db.queue(c->invuln_sound);
  co_await utils::y_animation_play(self, c->invuln_animation, std::nullopt, store->tick_ts, 1);
  // The cooldown counts from the end of the animation. The pending flag falls here even if no aura
  // could be created, so the shield is not tried again every pass.
  c->invuln_ts = store->tick_ts;
  c->invuln_pending = false;
}

// The strips of the pincer round the crab: -1 left, +1 right, 0 neither.
int side_of(Point crab, Point e, Point size) {
  // With the crab at (200, 100) and a size of (100, 60), y must be from 70 up to but not including
  // 130; x between 200 and 300 gives 1, between 100 and 200 gives -1. An enemy at exactly x = 200
  // is on neither side.
  if (!(crab.y - size.y / 2 <= e.y && e.y < crab.y + size.y / 2)) return 0;
  if (crab.x < e.x && e.x < crab.x + size.x) return 1;
  if (crab.x - size.x < e.x && e.x < crab.x) return -1;
  return 0;
}

// The pincer: on the side with more enemies (the right one on a tie), at least min_count.
zcore::Co<Pass> y_pincer(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, 1);
  const CrabHero* c = self->get<CrabHero>();
  if (!slot || !c || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const Point at = pos_of(self);
  const Point size = c->pincer_size;
  const utils::EntityList found =
      utils::find_enemies_in_range(store->entities, at, slot->min_range.value_or(0),
                                   slot->max_range.value_or(0), slot->vis_flags, slot->vis_bans)
          .value_or(utils::EntityList{});
  utils::EntityList left, right;
  for (const EntityPtr& e : found) {
    const int side = side_of(at, pos_of(e), size);
    if (side < 0) left.push_back(e);
    if (side > 0) right.push_back(e);
  }
  const int need = slot->min_count.value_or(1);
  if (static_cast<int>(left.size()) < need && static_cast<int>(right.size()) < need) {
    // Too few enemies only puts the attack off by the retry time, which spares a search on every
    // tick without starting a full cooldown.
    script_utils::delay_attack(store, slot, c->pincer_retry);
    co_return Pass::Next;
  }
  // One side has reached the needed count and the larger is taken, so the picked list has a first
  // enemy as long as min_count is at least 1.
  const utils::EntityList& picked = left.size() > right.size() ? left : right;
  const double start = store->tick_ts;
  hero_frame::start_skill_animation(store, self, *slot, pos_of(picked.front()));
  // Read once the animation has turned him, so the strike falls on the side he visibly faces.
  const bool flipped = hero_frame::flipped(self);
  bool cut = co_await script_utils::y_hero_wait(store, self, slot->hit_time.value_or(0));
  if (cut) co_return Pass::Ended;
  // Set only when the wait was not cut, so an interrupted pincer does not use up its cooldown; the
  // time is that of the animation's start, not of the hit.
  slot->ts = start;
  if (HeroSkill* s = hero_frame::learned(self, "pincerattack")) {
    script_utils::hero_gain_xp_from_skill(self, *s);
  }
  const Point now = pos_of(self);
  // Enemies and crab may have moved during the wait, so the search is made afresh from where he
  // stands now. Whoever is in the strip at the hit is struck, even if fewer than the needed count.
  const utils::EntityList again =
      utils::find_enemies_in_range(store->entities, now, slot->min_range.value_or(0),
                                   slot->max_range.value_or(0), slot->vis_flags, slot->vis_bans)
          .value_or(utils::EntityList{});
  for (const EntityPtr& e : again) {
    if (side_of(now, pos_of(e), size) != (flipped ? -1 : 1)) continue;
    // Each enemy gets its own roll. The casts drop fractions, so a range of 20.7 to 30.2 rolls
    // between 20 and 30.
    const double v = zcore::random(static_cast<int>(slot->damage_min.value()),
                                   static_cast<int>(slot->damage_max.value()));
    script_utils::queue_damage(
        store, bullet_parts::new_damage(slot->damage_type.value_or(DAMAGE_TRUE), v, e->id, self->id));
  }
  co_await script_utils::y_hero_animation_wait(self);
  co_return Pass::Ended;
}

// Both ends of the slot's damage range moved by `amount`.
void add_damage(Attack& a, double amount) {
  // Both ends must already be set, since value() throws on an empty optional.
  a.damage_min = a.damage_min.value() + amount;
  a.damage_max = a.damage_max.value() + amount;
}

}  // namespace

Stats get_info(const Entity* e) {
  return hero_frame::get_info(e);
}

void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {1});
  CrabHero* c = self->get<CrabHero>();
  // This block unlocks the learned skills and runs only on the initial call; the stats above, the
  // claw bonus and the healing below run on every call.
  if (initial && c) {
    if (HeroSkill* s = hero_frame::learned(self, "battlehardened")) {
      c->invuln_disabled = false;
      c->invuln_chance = hero_frame::skill_value(*s, "chance");
    }
    if (HeroSkill* s = hero_frame::learned(self, "pincerattack")) {
      if (Attack* a = hero_frame::timed_attack(self, 1)) {
        a->disabled = false;
        a->damage_min = hero_frame::skill_value(*s, "damage_min");
        a->damage_max = hero_frame::skill_value(*s, "damage_max");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "shouldercannon");
        s && self->ranged && !self->ranged->attacks.empty()) {
      self->ranged->attacks.front().disabled = false;
      // The cannon's damage and slow are written into the shared templates, not into the hero, so
      // they hold for bombs made from them afterwards. Both damage ends get the same number, which
      // makes the damage fixed.
      if (EntityPtr t = entity_db.get_template("crab_water_bomb"); t && t->bullet) {
        t->bullet->damage_min = hero_frame::skill_value(*s, "damage");
        t->bullet->damage_max = hero_frame::skill_value(*s, "damage");
      }
      if (EntityPtr t = entity_db.get_template("mod_slow_water_bomb"); t && t->slow) {
        t->modifier->duration = hero_frame::skill_value(*s, "slow_duration");
        t->slow->factor = hero_frame::skill_value(*s, "slow_factor");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "burrow")) {
      c->burrow_disabled = false;
      c->burrow_extra_speed = hero_frame::skill_value(*s, "extra_speed");
      if (self->nav_grid) {
        self->nav_grid->valid_terrains = TERRAIN_LAND | TERRAIN_WATER | TERRAIN_SHALLOW;
      }
    }
    // Must come after the pincer's own block, which assigns the damage range and would wipe out
    // the bonus. A range of 20 to 30 with 5 extra becomes 25 to 35; a pincer that is still
    // disabled gets nothing.
    if (HeroSkill* s = hero_frame::learned(self, "hookedclaw")) {
      Attack* pincer = hero_frame::timed_attack(self, 1);
      if (pincer && !pincer->disabled) add_damage(*pincer, hero_frame::skill_value(*s, "extra_damage"));
    }
  }
  // Added at each level, so it stays a single bonus only if the level stats applied at the top
  // have just rewritten the claw's damage.
  if (HeroSkill* s = hero_frame::learned(self, "hookedclaw");
      s && self->melee && !self->melee->attacks.empty()) {
    add_damage(self->melee->attacks.front(), hero_frame::skill_value(*s, "extra_damage"));
  }
  hero_frame::heal_fully(self);
}

// Returns true to let the damage through and false to swallow it. The shield itself is not raised
// here: only the pending flag is set, and the update loop acts on it. While stunned he takes the
// hit, as the loop would not get to raise the shield.
bool on_damage(Entity* self, Store* store, Entity* damage) {
  CrabHero* c = self->get<CrabHero>();
  if (!c || c->invuln_disabled || is_stunned(self) || !damage || !damage->damage) return true;
  const Damage& d = *damage->damage;
  if (d.damage_type & c->invuln_exclude_damage_types) return true;
  if (store->tick_ts - c->invuln_ts < c->invuln_cooldown) return true;
  if (zcore::random() > c->invuln_chance) return true;
  // Once a shield is pending a hit is swallowed whatever its size, provided it got past the type,
  // cooldown and chance checks above.
  if (c->invuln_pending) return false;
  // The hit is judged by what it would leave. With 400 maximum hit points and a factor of 0.25 the
  // limit is 100: at 150 a hit of 60 leaves 90 and triggers the shield, while one of 50 leaves
  // exactly 100 and goes through.
  const double left = self->health->hp.value_or(0) - utils::predict_damage(*self, d);
  if (left < c->invuln_trigger_factor * self->health->hp_max.value()) {
    c->invuln_pending = true;
    return false;
  }
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) end = co_await y_rally(store, self);
    if (!end) {
      co_await y_shield(store, self);
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_pincer(store, self);
      if (p == Pass::Next) {
        script_utils::AttackStatus r = co_await script_utils::y_soldier_ranged_attacks(store, self);
        if (!r.interrupted) co_await hero_frame::y_basic_attacks(store, self, false);
      }
    }
    // Reached on every pass, also when nothing above waited; without it such a pass would loop
    // forever within one tick.
    co_await zcore::yield();
  }
}

}  // namespace hero_crab

// ---- the shield -----------------------------------------------------------------------------

namespace aura_crab_invuln {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // The pointer is held for the whole coroutine, so the hold can still be released on the hero
  // after he has died.
  EntityPtr hero = self->aura ? script_utils::in_battle(store, self->aura->source_id) : nullptr;
  if (!hero) {
    script_utils::remove_self(store, self);
    co_return;
  }
  auto follow = [&] {
    if (!self->pos) self->pos.emplace();
    *self->pos = pos_of(hero);
  };
  follow();
  script_utils::hold_push(hero.get(), hero_crab::SHIELD_HOLD,
                          script_utils::Shield{F_STUN, DAMAGE_ALL, false});
  if (hero->nav_rally) hero->nav_rally->immune_to = DAMAGE_ALL_TYPES;
  if (self->tween) self->tween->ts = store->tick_ts;
  // The ending conditions are first looked at after these 20 frames, so the hold lasts at least
  // that long. The wait counts towards the duration: at 30 frames a second it takes about 0.67 s
  // of a 4 s shield.
  co_await utils::y_wait(store, 20.0 / FPS);
  // The size check covers index 3, the highest one used here.
  if (self->tween && self->tween->props.size() >= 4) {
    self->tween->props[2].disabled = true;
    self->tween->props[3].disabled = false;
  }
  const double duration = self->aura->duration;
  // A new rally order ends the shield early, as do an interrupt and his death; each way out leads
  // through the release below.
  while (!self->aura->interrupt && !is_dead(hero) &&
         !(hero->nav_rally && hero->nav_rally->new_) &&
         !zframe::time_exceeded(store->tick_ts - self->aura->ts, duration)) {
    follow();
    co_await zcore::yield();
  }
  script_utils::hold_pop(hero.get(), hero_crab::SHIELD_HOLD);
  // A fixed value is written, not the one from before the shield: on the move he is then immune to
  // all types but poison.
  if (hero->nav_rally) hero->nav_rally->immune_to = DAMAGE_ALL_TYPES & ~DAMAGE_POISON;
  if (self->tween) {
    // Moves the tween's start back so that it reads as having run its full duration, even after an
    // early end. At tick time 12 with a duration of 4 the start becomes 8. The closing part then
    // plays during the 15 frames below, when the hero is no longer protected.
    self->tween->ts = store->tick_ts - duration;
    if (self->tween->props.size() >= 4) self->tween->props[3].disabled = true;
  }
  co_await utils::y_wait(store, 15.0 / FPS);
  script_utils::remove_self(store, self);
}

}  // namespace aura_crab_invuln

}  // namespace scripts

namespace game_scripts {

void register_heroes_crab() {
  using namespace scripts;
  // The family names must match the middle part of the script names listed at the top. Insertion
  // uses the shared hero routine; the aura needs only an update.
  family_scripts::add("hero_crab", {.get_info = &hero_crab::get_info,
                                    .level_up = &hero_crab::level_up,
                                    .insert = &hero_frame::insert,
                                    .update = &hero_crab::update,
                                    .on_damage = &hero_crab::on_damage});
  family_scripts::add("aura_crab_invuln", {.update = &aura_crab_invuln::update});
}

}  // namespace game_scripts
