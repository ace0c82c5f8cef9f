// The monkey god and his palm:
//   "scripts.hero_monkey_god.*"          get_info, level_up, insert, update, can_spinningpole;
//   "scripts.mod_monkey_god_palm.*"      insert, remove: the stun on every palmed enemy and the
//                                        silence on a spellcaster.
// He fights in melee (two plain blows, the spinning pole, the tetsubo storm and the palm, all
// run by the shared melee routine), rides his cloud to far rally points and over water or
// impassable ground, and curses every enemy on the field to take more damage while he is out of
// melee. Divine nature is the beastmaster's regeneration aura under his own values.
#include "vh2/heroes/scripts_heroes_monkey_god.h"

#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/mod_values.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/scripts_modifiers_parts.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/scripts_heroes.h"

namespace scripts {

namespace hero_monkey_god {

namespace {

using utils::is_alive;
using utils::pos_of;

// Next leaves the pass to the plain blows; Ended means the curse was cast and the plain blows wait
// for another pass.
enum class Pass { Next, Ended };

// The number of the angry god attack for hero_frame::timed_attack.
constexpr int ANGRY = 1;
// Ground his cloud takes him over.
constexpr int CLOUD_TERRAINS = TERRAIN_WATER | TERRAIN_SHALLOW | TERRAIN_NOWALK;

// The rally sounds have a field of their own; other keys are looked up in the `more` map. An
// unknown key plays nothing, and the options apply to each sound of the list.
void play_events(const Entity* self, const std::string& key,
                 const sound::SoundOptions* o = nullptr) {
  if (!self->sound_events) return;
  const SoundEvents& se = *self->sound_events;
  if (key == "change_rally_point") {
    for (const std::string& s : se.change_rally_point) sound_db.queue(s, o);
    return;
  }
  auto it = se.more.find(key);
  if (it == se.more.end()) return;
  for (const std::string& s : it->second) sound_db.queue(s, o);
}

// Looks only in the `more` map, so it cannot stop the change_rally_point sounds. It is used for
// the cloud's looping sound.
void stop_events(const Entity* self, const std::string& key) {
  if (!self->sound_events) return;
  auto it = self->sound_events->more.find(key);
  if (it == self->sound_events->more.end()) return;
  for (const std::string& s : it->second) sound_db.stop(s);
}

// Counts from 0. A list that is too short yields the fallback, so an incomplete animation list
// still gives a name to play.
std::string nth(const std::vector<std::string>& names, size_t i, const char* fallback) {
  return i < names.size() ? names[i] : std::string(fallback);
}

// Counts from 0; the cloud code uses 0 as his body and 1 as the shadow. The pointer goes into the
// sprite list and is best fetched again after a wait, as the callers do.
Sprite* sprite_at(Entity* self, size_t i) {
  if (!self->render || self->render->sprites.size() <= i) return nullptr;
  return &self->render->sprites[i];
}

// The pending rally point is reached by cloud: farther than the cloud's distance, or a route
// that touches water, shallow water or no-walk ground.
bool by_cloud(const Entity* self, const CloudWalk& cw) {
  if (!self->nav_rally) return false;
  // Strictly farther: with a distance of 200, an order exactly 200 away is still judged by its
  // ground.
  if (bullet_parts::dist(pos_of(self), self->nav_rally->pos) > cw.min_distance) return true;
  // Without a route or a terrain grid only the distance counts, and a near order is walked.
  if (!self->nav_grid || !grid_db.has_grid()) return false;
  for (const Point& p : self->nav_grid->waypoints)
    if (grid_db.cell_is(p.x, p.y, CLOUD_TERRAINS)) return true;
  return false;
}

// Plays the animation once with the modifiers' sprites hidden meanwhile.
zcore::Co<void> y_play_bare(Store* store, Entity* self, std::string name,
                            std::optional<bool> flip) {
  // Hiding and showing come in pairs around the animation. The name is taken by value, so the
  // coroutine owns it while it is suspended.
  script_utils::hide_modifiers(store, self, true);
  co_await utils::y_animation_play(self, name, flip, store->tick_ts, 1, 1);
  script_utils::show_modifiers(store, self, true);
}

// The cloud: untargetable and immune, faster, along his waypoints to the rally point; each new
// order on the way redirects him.
zcore::Co<void> y_cloud(Store* store, Entity* self, const EntityPtr& trail) {
  // Relies on y_rally having checked the cloud, motion, route and rally components; they are used
  // here without further tests. The settings are copied, so they stay the same for the whole
  // flight.
  const CloudWalk cw = *self->get<CloudWalk>();
  // Cleared first, so that finding it set later means a newer order. It also lets the loop in
  // y_rally end once he has landed.
  self->nav_rally->new_ = false;
  utils::unblock_target(store, *self);
  script_utils::hold_push(self, CLOUD_HOLD, script_utils::Shield{F_ALL, DAMAGE_ALL, false});
  // The old speed is remembered and put back on landing rather than subtracted: with 60 and an
  // extra 100 he flies at 160 and lands with 60 again.
  const double speed = self->motion->max_speed.value();
  self->motion->max_speed = speed + cw.extra_speed;
  if (self->unit) self->unit->marker_hidden = true;
  if (self->health_bar) self->health_bar->hidden = true;
  play_events(self, "change_rally_point");
  play_events(self, "cloud_start");
  script_utils::logger().debug("%s (%s) rides the cloud to %s,%s", self->template_name, self->id,
                               self->nav_rally->pos.x, self->nav_rally->pos.y);

  const bool left = self->nav_rally->pos.x < pos_of(self).x;
  co_await y_play_bare(store, self, nth(cw.animations, 0, "cloud_start"), left);
  play_events(self, "cloud_loop");
  // The trail, the shadow and the higher drawing order begin only after the take-off animation.
  // The trail may be null, when its template could not be made.
  if (trail && trail->particle_system) trail->particle_system->emit = true;
  if (Sprite* shadow = sprite_at(self, 1)) shadow->hidden = false;
  if (Sprite* body = sprite_at(self, 0)) body->z = Z_BULLETS;
  // His own offsets are saved here and restored after landing, so hits and modifier sprites follow
  // his raised figure meanwhile.
  Point hit_offset, mod_offset;
  if (self->unit) {
    hit_offset = self->unit->hit_offset;
    mod_offset = self->unit->mod_offset;
    self->unit->hit_offset = cw.hit_offset;
    self->unit->mod_offset = cw.mod_offset;
  }

  const std::string loop = nth(cw.animations, 1, "cloud_loop");
  // The comparison is exact. Since it reads the rally point anew on each leg, an order given just
  // as he arrives keeps him flying.
  while (!(pos_of(self) == self->nav_rally->pos)) {
    std::vector<Point>& ways = self->nav_grid->waypoints;
    // With waypoints A and B and rally point R the legs go to A, to B, then, the list being empty,
    // to R. Each waypoint is removed as its leg begins.
    Point to = self->nav_rally->pos;
    if (!ways.empty()) {
      to = ways.front();
      ways.erase(ways.begin());
    }
    utils::set_destination(self, to);
    // Restarted for each leg so that he faces the way he is now going.
    utils::animation_start(self, loop, to.x < pos_of(self).x, store->tick_ts, utils::Loop(true), 1);
    while (true) {
      // A newer order: the travel starts over toward it, with its waypoints.
      if (self->nav_rally->new_) {
        self->nav_rally->new_ = false;
        break;
      }
      const bool arrived = utils::walk(self, store->tick_length);
      co_await zcore::yield();
      // The speed set while walking lasts through the yield and is cleared afterwards, so none is
      // left over when he lands or turns.
      self->motion->speed = Point{0, 0};
      if (arrived) break;
    }
  }

  // Landing undoes the take-off: first the trail and the looping sound, then, after the closing
  // animation, the drawing order, shadow, speed and hold. The hold stays on through that
  // animation, so he is still out of reach while touching down.
  if (trail && trail->particle_system) trail->particle_system->emit = false;
  stop_events(self, "cloud_loop");
  sound::SoundOptions later;
  later.delay = cw.end_sound_delay;
  play_events(self, "cloud_end", &later);
  co_await y_play_bare(store, self, nth(cw.animations, 2, "cloud_end"), std::nullopt);
  if (Sprite* body = sprite_at(self, 0)) body->z = Z_OBJECTS;
  if (Sprite* shadow = sprite_at(self, 1)) shadow->hidden = true;
  self->motion->max_speed = speed;
  script_utils::hold_pop(self, CLOUD_HOLD);
  if (self->unit) {
    self->unit->marker_hidden = false;
    self->unit->hit_offset = hit_offset;
    self->unit->mod_offset = mod_offset;
  }
  if (self->health_bar) self->health_bar->hidden = false;
  script_utils::logger().debug("%s (%s) lands at %s,%s", self->template_name, self->id,
                               pos_of(self).x, pos_of(self).y);
}

// Every pending rally order, by cloud or on foot; true (the pass ends) when a walk reported an
// interruption.
zcore::Co<bool> y_rally(Store* store, Entity* self, const EntityPtr& trail) {
  const CloudWalk* cw = self->get<CloudWalk>();
  // A loop, because a fresh order may come during the landing animation; it is then carried out in
  // the same call, again by cloud or on foot as its own route demands.
  while (self->nav_rally && self->nav_rally->new_) {
    // If any of these components is missing he goes on foot.
    if (cw && self->motion && self->nav_grid && by_cloud(self, *cw)) {
      co_await y_cloud(store, self, trail);
      continue;
    }
    bool interrupted = co_await script_utils::y_hero_new_rally(store, self);
    if (interrupted) co_return true;
  }
  co_return false;
}

// Angry god: only out of melee, with `min_count` enemies in range; each loop curses every one
// of them again.
zcore::Co<Pass> y_angry_god(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, ANGRY);
  if (!slot || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  // While he has a valid enemy blocked the curse is put off a little instead of being tested again
  // on each pass, and the pass goes to the plain blows.
  if (utils::get_blocked(store, *self) && utils::is_blocked_valid(store, *self)) {
    script_utils::delay_attack(store, slot, 1.0 / 3);
    co_return Pass::Next;
  }
  // Called once to decide on casting and again in each loop, so enemies who arrive during the cast
  // are cursed too and those who left or died are passed over.
  auto in_range = [store, self, slot] {
    return utils::find_enemies_in_range(store->entities, pos_of(self), slot->min_range.value_or(0),
                                        slot->max_range.value_or(0), slot->vis_flags,
                                        slot->vis_bans);
  };
  std::optional<utils::EntityList> found = in_range();
  // With a minimum of 3 and two enemies in range he does not cast; the short delay spaces out the
  // searches.
  if (!found || static_cast<int>(found->size()) < slot->min_count.value_or(1)) {
    script_utils::delay_attack(store, slot, 0.2);
    co_return Pass::Next;
  }
  const std::vector<std::string> names = slot->animations.value_or(std::vector<std::string>{});
  if (slot->sound) sound_db.queue(*slot->sound);
  co_await utils::y_animation_play(self, nth(names, 0, "angry_start"), std::nullopt, store->tick_ts,
                                   1, 1);
  // Stamped after the opening animation and before the loops, so the time spent looping already
  // counts toward the cooldown.
  slot->ts = store->tick_ts;
  if (HeroSkill* s = hero_frame::learned(self, "angrygod"))
    script_utils::hero_gain_xp_from_skill(self, *s);
  if (slot->sound_loop) sound_db.queue(*slot->sound_loop);
  // The template is read only for the curse's base duration; without it the base is 0.
  EntityPtr curse_template = entity_db.get_template(slot->mod.value_or(""));
  const double base = curse_template && curse_template->modifier
                          ? curse_template->modifier->duration.value_or(0)
                          : 0;
  for (int i = 1; i <= slot->loops.value_or(1); ++i) {
    utils::animation_start(self, nth(names, 1, "angry_loop"), std::nullopt, store->tick_ts,
                           utils::Loop(false), 1);
    if (std::optional<utils::EntityList> now = in_range()) {
      for (const EntityPtr& e : *now) {
        // Each enemy gets a modifier entity of his own. If one cannot be made, that enemy is
        // skipped and the others are still cursed.
        EntityPtr m = entity_db.create_entity(slot->mod.value_or(""));
        if (!m || !m->modifier) continue;
        m->modifier->target_id = e->id;
        m->modifier->source_id = self->id;
        // Worked out from the template's base each time, so the variation does not build up: a
        // base of 2 gives between 1.85 and 2.15. The curses of one loop therefore don't all run
        // out at the same moment.
        m->modifier->duration = base + utils::frandom(-0.15, 0.15);
        // Starts the sprites' animation at the present moment instead of at whatever time the
        // template holds.
        if (m->render)
          for (Sprite& s : m->render->sprites) s.ts = store->tick_ts;
        script_utils::queue_insert(store, m);
      }
    }
    bool broken = co_await script_utils::y_hero_animation_wait(self);
    // Leaves only the loop: the looping sound must still be stopped below, and the closing
    // animation follows.
    if (broken) break;
  }
  if (slot->sound_loop) sound_db.stop(*slot->sound_loop);
  co_await utils::y_animation_play(self, nth(names, 2, "angry_end"), std::nullopt, store->tick_ts,
                                   1, 1);
  co_return Pass::Ended;
}

// The trail of cloud particles over him, emitting only on the cloud; it lasts the battle.
EntityPtr trail_of(Store* store, Entity* self) {
  // Returns null when the template or its particle system is missing; y_cloud tests for that and
  // flies without a trail.
  EntityPtr ps = entity_db.create_entity("ps_monkey_god_trail");
  if (!ps || !ps->particle_system) return nullptr;
  ps->particle_system->track_id = self->id;
  ps->particle_system->track_offset = Point{0, 50};
  ps->particle_system->emit = false;
  ps->particle_system->z = Z_OBJECTS;
  if (!ps->pos) ps->pos.emplace();
  *ps->pos = pos_of(self);
  script_utils::queue_insert(store, ps);
  return ps;
}

}  // namespace

// The pole is allowed only when enough enemies stand within its damage radius: with a minimum of 2
// and one enemy near, the answer is no. A missing radius counts as 0 and a missing minimum as 1.
// The last parameter is not used.
bool can_spinningpole(Entity* self, Store* store, Attack* attack, Entity*) {
  if (!self || !store || !attack) return false;
  std::optional<utils::EntityList> near = utils::find_enemies_in_range(
      store->entities, pos_of(self), 0, attack->damage_radius.value_or(0), attack->vis_flags,
      attack->vis_bans);
  return near && static_cast<int>(near->size()) >= attack->min_count.value_or(1);
}

// A blow of the tetsubo storm: its damage times his damage factor, rounded up (37, 60 and 87 at
// factor 1), the fractions kept that the common blow's whole draw would drop.
double tetsubo_damage(Entity* self, Store*, Attack* attack, Entity*) {
  // With a factor of 1.1, a damage of 37 gives 40.7 and so 41. Without a unit the factor is 1, and
  // without an attack the damage is 0. Only damage_max is read; level_up sets both bounds alike.
  const double factor = self && self->unit ? self->unit->damage_factor : 1;
  return attack ? std::ceil(factor * attack->damage_max.value()) : 0;
}

Stats get_info(const Entity* e) {
  return hero_frame::get_info(e);
}

// Each call applies the level stats and heals him fully. Skills are read only on the initial call,
// and some of their values go to templates instead of to him, because the palm, the curse and the
// aura are entities of their own.
void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {1, 2});
  if (initial && self->melee) {
    // Counts from 0, so melee(2) is the third attack, and gives null when the list is shorter. The
    // conditions below test it before following the pointer.
    auto melee = [self](size_t i) -> Attack* {
      return self->melee->attacks.size() > i ? &self->melee->attacks[i] : nullptr;
    };
    if (HeroSkill* s = hero_frame::learned(self, "spinningpole"); s && melee(2)) {
      Attack& a = *melee(2);
      a.disabled = false;
      a.damage_min = hero_frame::skill_value(*s, "damage");
      a.damage_max = hero_frame::skill_value(*s, "damage");
      // The skill's number is cut to a whole count.
      a.loops = static_cast<int>(hero_frame::skill_value(*s, "loops"));
    }
    if (HeroSkill* s = hero_frame::learned(self, "tetsubostorm"); s && melee(3)) {
      Attack& a = *melee(3);
      a.disabled = false;
      a.damage_min = hero_frame::skill_value(*s, "damage");
      a.damage_max = hero_frame::skill_value(*s, "damage");
    }
    if (HeroSkill* s = hero_frame::learned(self, "monkeypalm"); s && melee(4)) {
      Attack& a = *melee(4);
      a.disabled = false;
      if (EntityPtr t = entity_db.get_template(a.mod.value_or("")); t && t->modifier) {
        // The palm modifier's own duration is that of the silence. The stun's length goes to a
        // separate field, which the palm's insert reads for the stun it creates.
        t->modifier->duration = hero_frame::skill_value(*s, "silence_duration");
        if (MonkeyPalm* p = t->get<MonkeyPalm>())
          p->stun_duration = hero_frame::skill_value(*s, "stun_duration");
      }
    }
  }
  if (initial) {
    if (HeroSkill* s = hero_frame::learned(self, "angrygod")) {
      if (Attack* a = hero_frame::timed_attack(self, ANGRY)) {
        a->disabled = false;
        // The curse's strength is kept on the template of the modifier that y_angry_god creates
        // for each enemy.
        if (EntityPtr t = entity_db.get_template(a->mod.value_or("")))
          if (FactorsMod* f = t->get<FactorsMod>())
            f->received_damage_factor = hero_frame::skill_value(*s, "received_damage_factor");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "divinenature")) {
      if (EntityPtr t = entity_db.get_template("aura_monkey_god_divinenature"); t && t->hps) {
        // Equal bounds make each heal a fixed amount, and the skill's cooldown becomes the time
        // between heals.
        t->hps->heal_min = hero_frame::skill_value(*s, "hp");
        t->hps->heal_max = hero_frame::skill_value(*s, "hp");
        t->hps->heal_every = hero_frame::skill_value(*s, "cooldown");
      }
    }
  }
  hero_frame::heal_fully(self);
}

bool insert(Entity* self, Store* store, MainScript* script) {
  // If the shared insert refuses him, no aura is added for a hero who won't be there.
  if (!hero_frame::insert(self, store, script)) return false;
  if (hero_frame::learned(self, "divinenature"))
    hero_frame::add_aura(store, self, "aura_monkey_god_divinenature");
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Made once, before the loop, and held by this coroutine for as long as it runs; each flight
  // switches the same trail on and off.
  const EntityPtr trail = trail_of(store, self);
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    // Survival comes first, then rally orders; when either ends the pass, levelling, the curse and
    // the plain blows are left for a later one.
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) end = co_await y_rally(store, self, trail);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_angry_god(store, self);
      if (p == Pass::Next) co_await hero_frame::y_basic_attacks(store, self, false);
    }
    // Hands control back on each turn, including passes in which nothing else waited; otherwise
    // the loop would not let the battle go on.
    co_await zcore::yield();
  }
}

}  // namespace hero_monkey_god

// ---- the palm -------------------------------------------------------------------------------

namespace mod_monkey_god_palm {

// Does two separate jobs: it queues a stun for any living target, then keeps itself as the silence
// only on an enemy spellcaster. False therefore does not mean that the palm had no effect.
bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = mod_parts::target_of(store, self);
  const MonkeyPalm* palm = self->get<MonkeyPalm>();
  if (!t || utils::is_dead(t) || !palm) return false;
  // The stun is a modifier of its own with its own duration, so it can end before or after the
  // silence. If it cannot be created, the silence is still tried.
  if (EntityPtr stun = entity_db.create_entity(palm->stun_mod); stun && stun->modifier) {
    stun->modifier->target_id = t->id;
    stun->modifier->source_id = self->id;
    stun->modifier->duration = palm->stun_duration;
    script_utils::queue_insert(store, stun);
  }
  // Leaves before the silence is counted, so a target refused here has nothing to give back.
  if (!t->vis || !(t->vis->flags & F_SPELLCASTER) || !t->enemy) return false;
  // Counted with the other silences: the caster gets its magic back when the last one ends.
  script_utils::silence_inc(t.get());
  // Places the silence's sprite on the caster and starts its animation now.
  if (Sprite* s = utils::first_sprite(self)) {
    s->ts = store->tick_ts;
    Point o = t->unit ? t->unit->mod_offset : Point{};
    if (std::optional<Point> c =
            mod_parts::named_point(self->modifier->custom_offsets, t->template_name)) {
      // The offset for this kind of enemy is added to the unit's own: (0, 20) and (5, -3) give (5,
      // 17).
      o = Point{o.x + c->x, o.y + c->y};
    }
    // Mirrored after the sum, so both parts turn with the enemy: (5, 17) becomes (-5, 17).
    if (mod_parts::flipped(*t)) o.x = -o.x;
    s->offset = o;
  }
  signals::emit(SGN_MOD_APPLIED, mod_parts::handle_of(store, self), t);
  return true;
}

// Gives back the one silence that insert counted. It must stay a decrease rather than a reset,
// since other silences may still hold the caster. A target that can't be found is skipped.
bool remove(Entity* self, Store* store, MainScript*) {
  if (EntityPtr t = mod_parts::target_of(store, self)) script_utils::silence_dec(t.get());
  return true;
}

}  // namespace mod_monkey_god_palm

}  // namespace scripts

VH_REFLECT(CloudWalk, CLOUD_WALK_FIELDS)
VH_REFLECT(MonkeyPalm, MONKEY_PALM_FIELDS)

namespace vh2_scripts {

// Makes both component types known under the names used for them in templates, so that the get
// calls above can find them.
void register_monkey_god_components(EntityDb& db) {
  game_scripts::own_component<CloudWalk>(db, "cloud_walk");
  game_scripts::own_component<MonkeyPalm>(db, "monkey_palm");
}

}  // namespace vh2_scripts

namespace game_scripts {

// The two heroes' tables share the same shape, but this one also binds two functions for single
// attacks.
void register_heroes_monkey_god() {
  using namespace scripts;
  family_scripts::add("hero_monkey_god", {.get_info = &hero_monkey_god::get_info,
                                          .level_up = &hero_monkey_god::level_up,
                                          .insert = &hero_monkey_god::insert,
                                          .update = &hero_monkey_god::update});
  // Bound under their full script names, apart from the tables, because they are called for an
  // attack and not for an entity's life cycle.
  AttackTestFn::bind("scripts.hero_monkey_god.can_spinningpole",
                     &hero_monkey_god::can_spinningpole);
  AttackDamageFn::bind("scripts.hero_monkey_god.tetsubo_damage", &hero_monkey_god::tetsubo_damage);
  family_scripts::add("mod_monkey_god_palm", {.insert = &mod_monkey_god_palm::insert,
                                              .remove = &mod_monkey_god_palm::remove});
}

}  // namespace game_scripts
