// The pirate and what his skills make:
//   "scripts.hero_pirate.*"                    get_info, level_up, insert, update;
//   "scripts.kraken_aura.insert"               the grab aura and its water;
//   "scripts.decal_kraken.update"              the water rises, loops and sinks;
//   "scripts.pirate_exploding_barrel.update"   the barrel's flight and its fragments;
//   "scripts.mod_pirate_loot.*"                insert, update: more gold while near him;
//   "scripts.mod_stun_kraken.*"                insert, remove, update: a tentacle's hold.
// He fights with a sword (his blows pick pockets), fires a short shotgun, calls a kraken on a
// crowded stretch of path and throws a barrel that bursts into burning fragments.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier.h"
#include "all/script_utils_soldier_attack.h"
#include "all/scripts.h"
#include "all/scripts_auras.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/hero_components.h"
#include "vh2/heroes/scripts_heroes.h"
#include "vh2/scenery/scripts_prop_effects.h"

namespace scripts {

namespace {

using utils::EntityList;
using utils::is_dead;
using utils::pos_of;

}  // namespace

namespace hero_pirate {

namespace {

// An action's answer to update: Next lets the same pass try the following action, Ended drops the
// rest of the pass. Both skills return Next when they had nothing to do, so that costs no tick.
enum class Pass { Next, Ended };

// The point of the enemy's path `ahead` seconds on, on sub-path `spi` (its own when 0).
Point predicted(const Entity& e, double ahead, int spi) {
  // nav_path is dereferenced without a test, so callers must have checked it, as both skills do
  // before they commit to a target.
  const NavPath& n = *e.nav_path;
  const int ni = n.ni + path_db.predict_enemy_node_advance(e, ahead);
  // Only the sub-path is swapped, the node index stays: an enemy at node 40 with an advance of 6
  // gives node 46, on its own sub-path for 0 or on the first for 1.
  return path_db.node_pos(n.pi, spi ? spi : n.spi, ni);
}

// The kraken, when ready and an enemy in reach has company.
zcore::Co<Pass> y_kraken(Store* store, Entity* self) {
  // Slot 1 is the kraken and slot 2 the scattershot; level_up enables them by the same indexes, so
  // the two places must change together.
  Attack* slot = hero_frame::timed_attack(self, 1);
  HeroSkill* skill = hero_frame::learned(self, "kraken");
  const PirateKraken* k = self->get<PirateKraken>();
  if (!slot || !skill || !k || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const uint32_t flags = slot->vis_flags, bans = slot->vis_bans;
  const int need = k->min_enemies_nearby;
  const double near = k->nearby_range;
  Store* st = store;
  // Counts the neighbours around the candidate, not around the hero, under the same flags and bans
  // as the candidate itself. The candidate is left out of its own count: with a need of 2, it
  // takes a group of three.
  const utils::TargetFilter crowded = [st, flags, bans, need, near](Entity* e, Point) {
    std::optional<EntityList> others = utils::find_enemies_in_range(
        st->entities, pos_of(e), 0, near, flags, bans, [e](Entity* o, Point) { return o != e; });
    return others && static_cast<int>(others->size()) >= need;
  };
  std::optional<EntityList> found =
      utils::find_enemies_in_range(store->entities, pos_of(self), slot->min_range.value_or(0),
                                   slot->max_range.value_or(0), flags, bans, crowded);
  // Only the first enemy found is considered; if it has no path, the kraken is passed over for
  // this pass instead of trying the next one.
  if (!found || found->empty() || !found->front()->nav_path) co_return Pass::Next;
  EntityPtr target = found->front();
  hero_frame::start_skill_animation(store, self, *slot, pos_of(target));
  bool broken = co_await script_utils::y_hero_wait(store, self, slot->shoot_time.value_or(0));
  // Nothing has been spent yet: a wait broken here leaves the cooldown and the experience
  // untouched, so the call can be tried again on a later pass.
  if (broken) co_return Pass::Ended;
  // Set before the auras go out, so that an animation cut short further down still leaves the
  // cooldown running from this tick.
  slot->ts = store->tick_ts;
  script_utils::hero_gain_xp_from_skill(self, *skill);
  // Taken after the wind-up, from where the target is by now, so the lead is just 8 frames.
  // Sub-path 1 is forced, whichever one the target walks on.
  const Point at = predicted(*target, 8.0 / FPS, 1);
  // Two auras share the one spot: the grab, whose name the slot may override, and the slow. If one
  // cannot be created the other is still placed.
  for (const std::string& name :
       {slot->bullet.value_or("kraken_aura"), std::string("kraken_aura_slow")}) {
    EntityPtr a = entity_db.create_entity(name);
    if (!a || !a->aura) continue;
    a->aura->source_id = self->id;
    // The start of the aura's life. mod_stun_kraken::insert subtracts it from the current tick to
    // learn how much of the aura is left for a new hold.
    a->aura->ts = store->tick_ts;
    if (!a->pos) a->pos.emplace();
    *a->pos = at;
    script_utils::queue_insert(store, a);
  }
  broken = co_await script_utils::y_hero_animation_wait(self);
  if (broken) co_return Pass::Ended;
  slot->ts = store->tick_ts;  // the cooldown counts from the end of the call
  co_return Pass::Next;
}

// The scattershot: its cooldown starts with the throw's wind-up, which only his death cuts.
zcore::Co<Pass> y_scattershot(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, 2);
  HeroSkill* skill = hero_frame::learned(self, "scattershot");
  if (!slot || !skill || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  std::optional<EntityList> found =
      utils::find_enemies_in_range(store->entities, pos_of(self), slot->min_range.value_or(0),
                                   slot->max_range.value_or(0), slot->vis_flags, slot->vis_bans);
  if (!found || found->empty() || !found->front()->nav_path) co_return Pass::Next;
  slot->ts = store->tick_ts;
  EntityPtr target = found->front();
  // The aim is fixed before the wind-up, so the lead must span the wind-up plus 20 + 18 = 38
  // frames. The 0 keeps the target's own sub-path.
  Point aim = predicted(*target, slot->shoot_time.value_or(0) + 20.0 / FPS + 18.0 / FPS, 0);
  // The barrel's update subtracts the same 80 when it places the ring of fragments: a path point
  // at y 300 gives an aim of 380 and a ring centred within 4 of 300. Change both together.
  aim.y += 80;
  const bool left = aim.x < pos_of(self).x;
  hero_frame::start_skill_animation(store, self, *slot, aim);
  const double start = store->tick_ts;
  // A plain loop rather than y_hero_wait, so that only death ends it. By then the cooldown has
  // started, but no experience has been given.
  while (!zframe::time_reached(store->tick_ts - start, slot->shoot_time.value_or(0))) {
    if (is_dead(self)) co_return Pass::Ended;
    co_await zcore::yield();
  }
  script_utils::hero_gain_xp_from_skill(self, *skill);
  Point off = slot->bullet_start_offset && !slot->bullet_start_offset->empty()
                  ? slot->bullet_start_offset->front()
                  : Point{};
  // The offset is written for a throw to the right and mirrored for the left: (20, 30) becomes
  // (-20, 30). A missing or empty list means no offset.
  if (left) off.x = -off.x;
  if (EntityPtr b = entity_db.create_entity(slot->bullet.value_or("")); b && b->bullet) {
    const Point from = pos_of(self) + off;
    if (!b->pos) b->pos.emplace();
    *b->pos = from;
    // The barrel's update builds its whole flight from these two points; without them it would
    // fall back on its own position for both.
    b->bullet->from = from;
    b->bullet->to = aim;
    b->bullet->source_id = self->id;
    script_utils::queue_insert(store, b);
  }
  bool broken = co_await script_utils::y_hero_animation_wait(self);
  co_return broken ? Pass::Ended : Pass::Next;
}

}  // namespace

Stats get_info(const Entity* e) {
  return hero_frame::get_info(e);
}

// Level stats come first and the skills build on them. Swordsmanship and toughness add to the hero
// on every call, while looting, kraken and scattershot write their values only on the initial one.
void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {1});
  if (self->ranged && !self->ranged->attacks.empty())
    hero_frame::apply_ranged_damage(self, self->ranged->attacks.front().bullet.value_or(""));
  if (HeroSkill* s = hero_frame::learned(self, "swordsmanship"); s && self->melee) {
    const double extra = hero_frame::skill_value(*s, "extra_damage");
    // Both ends of the range move by the same amount, on each melee attack: 10 to 16 with an extra
    // of 4 becomes 14 to 20.
    for (Attack& a : self->melee->attacks) {
      a.damage_min = a.damage_min.value() + extra;
      a.damage_max = a.damage_max.value() + extra;
    }
  }
  // From here on the skill values go mostly into shared templates, not into the hero, so they are
  // not tied to one pirate entity.
  if (HeroSkill* s = hero_frame::learned(self, "looting"); s && initial) {
    if (EntityPtr t = entity_db.get_template("mod_pirate_loot"))
      if (PirateLoot* l = t->get<PirateLoot>()) l->percent = hero_frame::skill_value(*s, "percent");
  }
  if (HeroSkill* s = hero_frame::learned(self, "kraken"); s && initial) {
    if (Attack* a = hero_frame::timed_attack(self, 1)) a->disabled = false;
    if (EntityPtr t = entity_db.get_template("kraken_aura"))
      if (KrakenHold* k = t->get<KrakenHold>())
        k->max_active_targets = static_cast<int>(hero_frame::skill_value(*s, "max_enemies"));
    if (EntityPtr t = entity_db.get_template("mod_slow_kraken"); t && t->slow)
      t->slow->factor = hero_frame::skill_value(*s, "slow_factor");
  }
  if (HeroSkill* s = hero_frame::learned(self, "scattershot"); s && initial) {
    if (Attack* a = hero_frame::timed_attack(self, 2)) a->disabled = false;
    if (EntityPtr t = entity_db.get_template("pirate_exploding_barrel"))
      if (ExplodingBarrel* b = t->get<ExplodingBarrel>())
        b->fragments = static_cast<int>(hero_frame::skill_value(*s, "fragments"));
    if (EntityPtr t = entity_db.get_template("barrel_fragment"); t && t->bullet) {
      // Minimum and maximum get the same value, so a fragment's damage range is a single number.
      t->bullet->damage_min = hero_frame::skill_value(*s, "fragment_damage");
      t->bullet->damage_max = hero_frame::skill_value(*s, "fragment_damage");
    }
  }
  if (HeroSkill* s = hero_frame::learned(self, "toughness")) {
    if (self->health)
      self->health->hp_max = self->health->hp_max.value() + hero_frame::skill_value(*s, "hp_max");
    if (self->regen) self->regen->health += hero_frame::skill_value(*s, "regen");
  }
  // Kept last, after toughness has raised hp_max, so that the healing sees the final maximum.
  hero_frame::heal_fully(self);
}

bool insert(Entity* self, Store* store, MainScript* script) {
  if (!hero_frame::insert(self, store, script)) return false;
  // The looting aura is made here, once, from the skill as it stands at insertion, and names the
  // hero as its source. If the common insert refuses, no aura is queued.
  if (hero_frame::learned(self, "looting")) {
    if (EntityPtr a = entity_db.create_entity("pirate_loot_aura"); a && a->aura) {
      a->aura->source_id = self->id;
      script_utils::queue_insert(store, a);
    }
  }
  return true;
}

// Each pass tries its steps in order of priority: survival, rally, level up, kraken, scattershot,
// shotgun, sword. A step that ends the pass sends control to the yield, and the next pass starts
// again from survival.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) end = co_await hero_frame::y_rally(store, self);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_kraken(store, self);
      if (p == Pass::Next) p = co_await y_scattershot(store, self);
      if (p == Pass::Next) {
        script_utils::AttackStatus r = co_await script_utils::y_soldier_ranged_attacks(store, self);
        // An interrupted shot also skips the melee step, so that survival and rally orders are
        // looked at first.
        if (!r.interrupted) co_await hero_frame::y_basic_attacks(store, self, false);
      }
    }
    // Reached on every path through the loop. Without it, a pass in which no step waits would spin
    // within a single tick.
    co_await zcore::yield();
  }
}

}  // namespace hero_pirate

// ---- the kraken -----------------------------------------------------------------------------

namespace kraken_aura {

// The common aura insert decides first; a refused aura leaves no water behind. The decal then runs
// on its own duration, not on the aura's.
bool insert(Entity* self, Store* store, MainScript* script) {
  if (!aura_apply_mod::insert(self, store, script)) return false;
  script_utils::insert_sprite(store, "decal_kraken", pos_of(self));
  return true;
}

}  // namespace kraken_aura

namespace decal_kraken {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Taken before the rise, so the duration covers rise and loop together: 5 seconds with a rise of
  // 1 leaves 4 of looping. The sinking comes on top.
  const double start = store->tick_ts;
  co_await utils::y_animation_play(self, std::string("start"), std::nullopt, store->tick_ts, 1);
  utils::animation_start(self, "loop", std::nullopt, store->tick_ts, utils::Loop(true));
  while (!zframe::time_reached(store->tick_ts - start, self->duration.value_or(0)))
    co_await zcore::yield();
  co_await utils::y_animation_play(self, std::string("end"), std::nullopt, store->tick_ts, 1);
  script_utils::remove_self(store, self);
}

}  // namespace decal_kraken

namespace mod_stun_kraken {

// Every refusal comes before the hold count and the stun are raised, so a refused hold has nothing
// to undo.
bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->modifier) return false;
  EntityPtr target = script_utils::in_battle(store, self->modifier->target_id);
  if (!target || is_dead(target)) return false;
  EntityPtr aura = script_utils::in_battle(store, self->modifier->source_id);
  if (!aura || !aura->aura) return false;
  KrakenHold* hold = aura->get<KrakenHold>();
  // With a maximum of 3, counts 0, 1 and 2 let a new hold in and 3 refuses it. An aura without
  // KrakenHold sets no limit.
  if (hold && hold->active_targets_count >= hold->max_active_targets) return false;
  if (Sprite* s = utils::first_sprite(self)) {
    if (s->size_names && target->unit) {
      // Sizes count from 1 and are clamped to the list: with three names, size 5 takes the third
      // and size 0 the first. The list needs at least one name, since std::clamp requires a lower
      // bound no higher than the upper.
      const int size = std::clamp(target->unit->size, 1, static_cast<int>(s->size_names->size()));
      s->prefix = s->prefix.value_or("") + "_" + (*s->size_names)[static_cast<size_t>(size - 1)];
      s->size_names.reset();
    }
    s->name = "grab";
    s->flip_x = false;
  }
  // A hold lasts only as long as its aura has left: an aura of 6 seconds begun at 10 gives a hold
  // taken at 14 just 2 seconds.
  self->modifier->duration = aura->aura->duration - (store->tick_ts - aura->aura->ts);
  // This count and the stun below are given back in remove, so the two functions must stay
  // matched.
  if (hold) ++hold->active_targets_count;
  self->modifier->ts = store->tick_ts;
  script_utils::stun_inc(target.get());
  return true;
}

// Aura and target are looked up separately, because either may have left the battle before the
// hold does; the other one still gets its share undone. The test above 0 keeps the count from
// going negative.
bool remove(Entity* self, Store* store, MainScript*) {
  if (!self->modifier) return true;
  EntityPtr aura = script_utils::in_battle(store, self->modifier->source_id);
  if (aura) {
    if (KrakenHold* hold = aura->get<KrakenHold>(); hold && hold->active_targets_count > 0)
      --hold->active_targets_count;
  }
  if (EntityPtr target = script_utils::in_battle(store, self->modifier->target_id))
    script_utils::stun_dec(target.get());
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr target = script_utils::in_battle(store, self->modifier->target_id);
  if (target && !is_dead(target)) {
    if (!self->pos) self->pos.emplace();
    *self->pos = pos_of(target);
    // The damage is a modifier of its own on the same target. This script keeps the pointer to
    // withdraw it at the end; if it cannot be created, the hold goes on without damage.
    EntityPtr dps = entity_db.create_entity("mod_dps_kraken");
    if (dps && dps->modifier) {
      dps->modifier->target_id = target->id;
      script_utils::queue_insert(store, dps);
    }
    utils::animation_start(self, "grab", std::nullopt, store->tick_ts, utils::Loop(false));
    // Stops 10 frames short of the duration to leave room for the closing animation, and earlier
    // if the target dies or leaves the battle.
    while (zframe::time_exceeded(self->modifier->duration.value() - 10.0 / FPS,
                                 store->tick_ts - self->modifier->ts) &&
           !is_dead(target) && script_utils::in_battle(store, target->id)) {
      *self->pos = pos_of(target);
      co_await zcore::yield();
    }
    co_await utils::y_animation_play(self, std::string("end"), std::nullopt, store->tick_ts, 1);
    // Withdrawn after the closing animation, so the damage modifier outlasts the loop above.
    if (dps) script_utils::queue_remove(store, dps);
  }
  script_utils::remove_self(store, self);
}

}  // namespace mod_stun_kraken

// ---- the barrel -----------------------------------------------------------------------------

namespace pirate_exploding_barrel {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  Bullet& b = *self->bullet;
  const Point from = b.from.value_or(pos_of(self)), to = b.to.value_or(pos_of(self));
  Sprite* s = utils::first_sprite(self);
  // The barrel starts tilted by 20 degrees, positive when it flies right and negative otherwise, a
  // straight vertical throw included.
  if (s) s->r = (to.x > from.x ? 1 : -1) * 20 * km::pi / 180;
  const double t0 = b.ts.value_or(store->tick_ts);
  while (!zframe::time_reached(store->tick_ts - t0, b.flight_time.value_or(0))) {
    // The position is worked out afresh from the elapsed time, not added up tick by tick, so it
    // gathers no error. Only the spin accumulates.
    const Point p = script_utils::position_in_parabola(store->tick_ts - t0, from, b.speed, b.g);
    *self->pos = p;
    if (s) s->r += b.rotation_speed.value_or(0) * store->tick_length;
    co_await zcore::yield();
  }
  *self->pos = to;  // landed
  // The hit sounds hang on the effect: a barrel without hit_fx lands silently.
  if (b.hit_fx) {
    for (const std::string& id : self->sound_events ? self->sound_events->hit : SoundIds{})
      sound_db.queue(id);
    script_utils::insert_sprite(store, *b.hit_fx, to);
  }
  const Point centre{pos_of(self).x + zcore::random(-4, 4),
                     pos_of(self).y - 80 + zcore::random(-4, 4)};
  const int n = self->get<ExplodingBarrel>() ? self->get<ExplodingBarrel>()->fragments : 0;
  double a = 0;
  // The test for n avoids a division by zero; without fragments the loop is skipped and the barrel
  // just disappears.
  const double step = n > 0 ? 2 * km::pi / n : 0;
  for (int i = 1; i <= n; ++i) {
    // The angle is carried over, so the random parts add up: with 6 fragments each step is 60
    // degrees plus up to 30 for a roll of 1. The ring is uneven and may run past a full turn.
    a += step + zcore::random() * km::pi / 6;
    EntityPtr frag = entity_db.create_entity("barrel_fragment");
    if (!frag || !frag->bullet) continue;
    // Gives 22.5 for a roll of 0 and 47.5 for a roll of 1.
    const double r = (50 * zcore::random() + 45) / 2;
    if (!frag->pos) frag->pos.emplace();
    *frag->pos = pos_of(self);
    frag->bullet->from = pos_of(self);
    frag->bullet->to = utils::point_on_ellipse(centre, r, a);
    // Between 16 and 20 frames, so that the fragments do not all land at once.
    frag->bullet->flight_time = 16.0 / FPS + zcore::random() * 4.0 / FPS;
    // The thrower, not the barrel, is passed on as the source, since the barrel is removed right
    // after this loop.
    frag->bullet->source_id = b.source_id;
    if (Sprite* fs = utils::first_sprite(frag.get())) fs->r = zcore::random() * 100 * km::pi / 180;
    // Only the first fragment keeps its hit sounds, so that a burst does not play them once per
    // fragment.
    if (i > 1 && frag->sound_events) frag->sound_events->hit.clear();
    script_utils::queue_insert(store, frag);
  }
  script_utils::remove_self(store, self);
}

}  // namespace pirate_exploding_barrel

// ---- looting --------------------------------------------------------------------------------

namespace mod_pirate_loot {

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->modifier) return false;
  EntityPtr target = script_utils::in_battle(store, self->modifier->target_id);
  PirateLoot* l = self->get<PirateLoot>();
  if (!target || !target->health || is_dead(target) || !target->enemy || !l) return false;
  // percent is a fraction, and the bonus is rounded up: 15 gold at 0.1 gives 1.5, so 2. The amount
  // is stored because update must take back exactly this, not a share of the raised gold.
  l->extra_loot = std::ceil(target->enemy->gold * l->percent);
  target->enemy->gold += l->extra_loot;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr target = script_utils::in_battle(store, self->modifier->target_id);
  // The modifier's ts is read anew on each tick, so moving it forward lengthens the wait.
  while (target && script_utils::in_battle(store, target->id) && !is_dead(target) &&
         !zframe::time_reached(store->tick_ts - self->modifier->ts,
                               self->modifier->duration.value())) {
    co_await zcore::yield();
  }
  if (target && target->enemy) {
    const PirateLoot* l = self->get<PirateLoot>();
    // An enemy that died under the modifier keeps the raised gold, and the coin shows only if
    // there is some.
    if (is_dead(target)) {
      if (target->enemy->gold > 0) {
        EntityPtr fx = script_utils::insert_sprite(store, "fx_coin_jump", pos_of(target));
        if (fx && target->health_bar)
          if (Sprite* s = utils::first_sprite(fx.get())) s->offset.y = target->health_bar->offset.y;
      }
    } else if (l) {
      // It left the aura alive: the bonus goes, never below 0.
      const double gold = target->enemy->gold;
      // 17 gold with a bonus of 2 goes back to 15; if the gold has meanwhile dropped to 1, the
      // result is 0 rather than -1.
      target->enemy->gold = std::clamp(gold - l->extra_loot, 0.0, gold);
    }
  }
  script_utils::remove_self(store, self);
}

}  // namespace mod_pirate_loot

}  // namespace scripts

namespace game_scripts {

// Ties each script family to its functions. Designated initialisers must follow the order in which
// the fields are declared, so keep remove after update.
void register_heroes_pirate() {
  using namespace scripts;
  family_scripts::add("hero_pirate", {.get_info = &hero_pirate::get_info,
                                      .level_up = &hero_pirate::level_up,
                                      .insert = &hero_pirate::insert,
                                      .update = &hero_pirate::update});
  family_scripts::add("kraken_aura", {.insert = &kraken_aura::insert});
  family_scripts::add("decal_kraken", {.update = &decal_kraken::update});
  family_scripts::add("pirate_exploding_barrel", {.update = &pirate_exploding_barrel::update});
  // No remove is registered here: the bonus is given back at the end of update. The kraken's hold
  // below does register one, to undo its count and stun.
  family_scripts::add("mod_pirate_loot",
                      {.insert = &mod_pirate_loot::insert, .update = &mod_pirate_loot::update});
  family_scripts::add("mod_stun_kraken", {.insert = &mod_stun_kraken::insert,
                                          .update = &mod_stun_kraken::update,
                                          .remove = &mod_stun_kraken::remove});
}

}  // namespace game_scripts
