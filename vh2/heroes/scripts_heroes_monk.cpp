// The monk and his snake strike's weakening:
//   "scripts.hero_monk.*"                    get_info, level_up, insert, update;
//   "scripts.mod_monk_damage_reduction.*"    insert.
// He blocks and strikes bare-handed in three alternating blows; his styles add the snake strike
// (the enemy's blows lastingly weaker), the tiger strike (true damage), the fire dragon around
// him, the leopard flurry (he leaps from enemy to enemy and comes back) and the crane stance
// (he evades a blow and strikes back).
#include <algorithm>
#include <cmath>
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
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/scripts_heroes.h"
#include "vh2/heroes/scripts_heroes_monk.h"

namespace scripts {

namespace {

using script_utils::fts;
using utils::is_alive;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

}  // namespace

namespace hero_monk {

namespace {

// Tells the update loop whether a step used up the pass. Next means it left the pass free and the
// following step may try; Ended skips the remaining steps until the loop comes round again.
enum class Pass { Next, Ended };

// The first two numbers go to hero_frame::timed_attack, the last two to set_melee; they count
// through different lists.
constexpr int DRAGON = 1;
constexpr int LEOPARD = 2;
constexpr int SNAKE = 4;  // melee slots
constexpr int TIGER = 5;

// Slots count from 1, so SNAKE (4) writes attacks[3]; i must be at least 1. A slot beyond the list
// is ignored. With enable false the disabled flag stays as it was rather than being set.
void set_melee(Entity* self, int i, double lo, double hi, bool enable) {
  if (!self->melee || static_cast<int>(self->melee->attacks.size()) < i) return;
  Attack& a = self->melee->attacks[static_cast<size_t>(i - 1)];
  a.damage_min = lo;
  a.damage_max = hi;
  if (enable) a.disabled = false;
}

// ---- the crane's counter --------------------------------------------------------------------

// The counter's shout comes this long after the stance starts.
constexpr double COUNTER_SOUND_DELAY = 15.0 / FPS;

// He evaded a blow: out of reach under a hold of its own while he strikes back at the enemy he
// blocks. Cut short (a new rally point, death, a stun) it deals nothing and gives back what it
// took: the hold, the health bar and his sprites.
zcore::Co<Pass> y_counter(Store* store, Entity* self) {
  if (!self->dodge || !self->dodge->active) co_return Pass::Next;
  Dodge& d = *self->dodge;
  // The evasion is used up before the enemy is looked up. With no living blocked enemy the stance
  // is dropped and the pass goes on, and the next pass does not try it again for the same blow.
  d.active = false;
  EntityPtr enemy = utils::get_blocked(store, *self);
  if (!enemy || !is_alive(enemy)) co_return Pass::Next;
  d.ts = store->tick_ts;
  // From here each path must reach the hold_pop below, so there is no early return after this
  // line.
  script_utils::hold_push(self, COUNTER_HOLD, script_utils::Shield{F_ALL, 0, true});
  // The stance itself is the skill's use: its experience comes now, even if the strike is cut.
  if (HeroSkill* s = hero_frame::learned(self, "cranestyle")) {
    script_utils::hero_gain_xp_from_skill(self, *s);
  }
  if (d.counter_attack && d.counter_attack->sound) {
    sound::SoundOptions late;
    late.delay = COUNTER_SOUND_DELAY;
    sound_db.queue(*d.counter_attack->sound, late);
  }
  // He faces left when the enemy's x is smaller: enemy at 100 and hero at 140 gives true. Equal x
  // gives false.
  const bool flip = pos_of(enemy).x < pos_of(self).x;
  utils::animation_start(self, d.animation.value_or("crane"), flip, store->tick_ts,
                         utils::Loop(false));
  const double hit = d.counter_attack ? d.counter_attack->hit_time.value_or(0) : 0;
  bool interrupted = co_await script_utils::y_hero_wait(store, self, hit);
  // The enemy may have died during the wait, so he is checked again. In that case there is neither
  // damage nor a wait for the rest of the animation, and the hold ends at once. Only damage_max is
  // read; level_up gives both bounds the same value.
  if (!interrupted && is_alive(enemy) && d.counter_attack) {
    const Attack& c = *d.counter_attack;
    script_utils::queue_damage(store,
                               bullet_parts::new_damage(c.damage_type.value_or(DAMAGE_PHYSICAL),
                                                        c.damage_max.value(), enemy->id, self->id));
    interrupted = co_await script_utils::y_hero_animation_wait(self);
  }
  // Runs after a finished and a cut stance alike. The pass then counts as ended, so the loop
  // returns to its survival and rally checks before he does anything else.
  script_utils::hold_pop(self, COUNTER_HOLD);
  if (self->health_bar) self->health_bar->hidden = false;
  utils::sprites_show(self);
  co_return Pass::Ended;
}

// ---- the fire dragon ------------------------------------------------------------------------

zcore::Co<Pass> y_dragon(Store* store, Entity* self) {
  // The fire dragon: a first search decides whether to start, a second one at the moment of the
  // hit decides who is burned. Leaving with Next changes nothing on the slot, so the attack stays
  // ready for a later pass.
  Attack* slot = hero_frame::timed_attack(self, DRAGON);
  if (!slot || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  auto near =
      utils::find_enemies_in_range(store->entities, pos_of(self), 0, slot->max_range.value_or(37.5),
                                   slot->vis_flags, slot->vis_bans);
  if (!near) co_return Pass::Next;
  // Kept for the cooldown, which counts from the start of the animation although it is written
  // only after the hit time.
  const double start = store->tick_ts;
  utils::animation_start(self, slot->animation.value_or("dragon"), std::nullopt, store->tick_ts,
                         utils::Loop(false));
  if (slot->sound) {
    sound::SoundOptions o;
    o.delay = fts(5);
    sound_db.queue(*slot->sound, o);
  }
  bool interrupted = co_await script_utils::y_hero_wait(store, self, slot->hit_time.value_or(0));
  if (interrupted) co_return Pass::Ended;
  // Reached only when the wind-up was not cut, so an interrupted dragon costs no cooldown. Started
  // at 10.0 with a hit time of 0.5, the slot is stamped 10.0, not 10.5.
  slot->ts = start;
  // Searched afresh with the damage radius and damage flags, which differ from the starting range
  // and flags. Enemies who came near during the wind-up are hit, and those who left are spared.
  if (auto hit = utils::find_enemies_in_range(
          store->entities, pos_of(self), 0, slot->damage_radius.value_or(50),
          slot->damage_flags.value_or(F_AREA), slot->damage_bans.value_or(F_FLYING))) {
    for (const EntityPtr& e : *hit) {
      // Each enemy gets a draw of his own. The bounds are cut to whole numbers first, so 10.7
      // counts as 10.
      const double v = zcore::random(static_cast<int>(slot->damage_min.value()),
                                     static_cast<int>(slot->damage_max.value()));
      script_utils::queue_damage(
          store,
          bullet_parts::new_damage(slot->damage_type.value_or(DAMAGE_TRUE), v, e->id, self->id));
    }
  }
  // Experience comes for the blast itself, even when the second search found nobody.
  if (HeroSkill* s = hero_frame::learned(self, "dragonstyle")) {
    script_utils::hero_gain_xp_from_skill(self, *s);
  }
  // An interruption makes no difference here: the damage is already queued and the pass ends
  // either way.
  interrupted = co_await script_utils::y_hero_animation_wait(self);
  (void)interrupted;
  co_return Pass::Ended;
}

// ---- the leopard flurry ---------------------------------------------------------------------

// The next enemy of the flurry: any in reach but the last one struck (that one only when alone).
EntityPtr flurry_target(Store* store, Entity* self, const Attack& slot, Point home, int last_id) {
  // The search is centred on the place he leaped from, not on where he stands now, so the flurry
  // cannot wander across the field from enemy to enemy.
  auto found = utils::find_enemies_in_range(store->entities, home, 0, slot.max_range.value_or(100),
                                            slot.vis_flags, slot.vis_bans);
  if (!found) return nullptr;
  std::vector<EntityPtr> others;
  for (const EntityPtr& e : *found) {
    if (e->id != last_id) others.push_back(e);
  }
  // With ids 3, 7 and 9 in reach and 7 struck last, the draw is between 3 and 9; a draw of 2 picks
  // index 1, which is 9. If only 7 is left, he is struck again.
  if (others.empty()) return found->front();
  return others[static_cast<size_t>(zcore::random(1, static_cast<int>(others.size())) - 1)];
}

// The flurry: he jumps beside one enemy after another by setting his position directly, then
// returns to where he began. Nothing between the hold's push and its pop leaves early.
zcore::Co<Pass> y_leopard(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, LEOPARD);
  if (!slot || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const Point home = pos_of(self);
  // Chosen before anything is changed, so with nobody in reach he keeps his block and his
  // cooldown. The last id is 0 because nobody has been struck yet.
  EntityPtr first = flurry_target(store, self, *slot, home, 0);
  if (!first) co_return Pass::Next;
  HeroSkill* skill = hero_frame::learned(self, "leopardstyle");
  if (skill) script_utils::hero_gain_xp_from_skill(self, *skill);
  script_utils::hold_push(self, LEOPARD_HOLD, script_utils::Shield{0, 0, true});
  // Lets go of the enemy he was blocking, since he is about to leave his place.
  utils::unblock_target(store, *self);
  co_await utils::y_animation_play(self, std::string("leopard_start"), std::nullopt, store->tick_ts,
                                   1);
  const std::vector<std::string> hits = {"leopard_hit1", "leopard_hit2", "leopard_hit3",
                                         "leopard_hit4"};
  // Only the first listed hit time is used, for each strike of the flurry; without a list it is
  // six frames.
  const double hit_time =
      slot->hit_times && !slot->hit_times->empty() ? slot->hit_times->front() : fts(6);
  int last_id = 0;
  EntityPtr target = first;
  // Ends after the given number of strikes, or sooner when flurry_target finds nobody.
  for (int i = 0; i < slot->loops.value_or(1) && target; ++i) {
    // When no melee position is found he strikes from where he already stands.
    if (auto at = utils::melee_slot_position(*self, *target, 1, true)) *self->pos = at->pos;
    const bool flip = pos_of(target).x < pos_of(self).x;
    // A strike holds its enemy still; only a stun it added is let go after it.
    const bool stuns =
        target->vis && !(target->vis->bans & F_STUN) && target->unit && !target->unit->ignore_stun;
    if (stuns) script_utils::stun_inc(target.get());
    // The four animations take turns: the fifth strike (i = 4) plays leopard_hit1 again.
    utils::animation_start(self, hits[static_cast<size_t>(i) % hits.size()], flip, store->tick_ts,
                           utils::Loop(false));
    // Two punches, then a scream: strikes 3, 6, 9 and so on.
    sound_db.queue((i + 1) % 3 == 0 ? "HeroMonkMultihitScream" : "HeroMonkMultihitPunch");
    // The result is dropped on purpose of the flow: a broken wait does not end the flurry, so he
    // still gets back home and releases his hold.
    bool broken = co_await utils::y_wait(store, hit_time);
    (void)broken;
    // An enemy who died during the wait takes no damage and shows no effect, but the strike's
    // animation still runs to its end.
    if (is_alive(target)) {
      const double v = zcore::random(static_cast<int>(slot->damage_min.value()),
                                     static_cast<int>(slot->damage_max.value()));
      script_utils::queue_damage(
          store, bullet_parts::new_damage(slot->damage_type.value_or(DAMAGE_TRUE), v, target->id,
                                          self->id));
      if (slot->hit_fx) {
        script_utils::insert_sprite(
            store, *slot->hit_fx,
            pos_of(target) + (target->unit ? target->unit->hit_offset : Point{}));
      }
    }
    co_await utils::y_animation_wait(self);
    if (stuns) script_utils::stun_dec(target.get());
    // Recorded before the next choice, which passes over this enemy while another is in reach.
    last_id = target->id;
    target = flurry_target(store, self, *slot, home, last_id);
  }
  *self->pos = home;
  co_await utils::y_animation_play(self, std::string("leopard_end"), std::nullopt, store->tick_ts,
                                   1);
  script_utils::hold_pop(self, LEOPARD_HOLD);
  // Unlike the dragon's, this cooldown counts from the end, after he is back home and the closing
  // animation has played.
  slot->ts = store->tick_ts;
  co_return Pass::Ended;
}

}  // namespace

Stats get_info(const Entity* e) {
  return hero_frame::get_info(e);
}

// Level stats and the full heal apply on each call; skill values are read only on the initial one.
// The snake and tiger slots are not in the list given to apply_level_stats and get their damage
// from the skills below.
void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {1, 2, 3});
  if (initial) {
    if (HeroSkill* s = hero_frame::learned(self, "snakestyle")) {
      const double v = hero_frame::skill_value(*s, "damage");
      set_melee(self, SNAKE, v, v, true);
      // The reduction goes on the modifier's template rather than on the hero, since the
      // modifier's own insert is what reads it. The component is added if the template lacks it.
      if (EntityPtr t = entity_db.get_template("mod_monk_damage_reduction")) {
        t->ensure<MonkDamageReduction>().reduction_factor =
            hero_frame::skill_value(*s, "damage_reduction_factor");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "tigerstyle")) {
      const double v = hero_frame::skill_value(*s, "damage");
      set_melee(self, TIGER, v, v, true);
    }
    if (HeroSkill* s = hero_frame::learned(self, "dragonstyle")) {
      if (Attack* a = hero_frame::timed_attack(self, DRAGON)) {
        a->disabled = false;
        a->damage_min = hero_frame::skill_value(*s, "damage_min");
        a->damage_max = hero_frame::skill_value(*s, "damage_max");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "leopardstyle")) {
      if (Attack* a = hero_frame::timed_attack(self, LEOPARD)) {
        a->disabled = false;
        a->loops = static_cast<int>(hero_frame::skill_value(*s, "loops"));
        a->damage_min = hero_frame::skill_value(*s, "damage_min");
        a->damage_max = hero_frame::skill_value(*s, "damage_max");
      }
    }
    // Needs both the skill and a dodge component. Equal bounds make the counter's damage fixed.
    if (HeroSkill* s = hero_frame::learned(self, "cranestyle"); s && self->dodge) {
      self->dodge->chance = hero_frame::skill_value(*s, "chance");
      if (self->dodge->counter_attack) {
        self->dodge->counter_attack->damage_min = hero_frame::skill_value(*s, "damage");
        self->dodge->counter_attack->damage_max = hero_frame::skill_value(*s, "damage");
      }
    }
  }
  hero_frame::heal_fully(self);
}

bool insert(Entity* self, Store* store, MainScript* script) {
  return hero_frame::insert(self, store, script);
}

// One pass per turn of the loop, in order of urgency: staying alive, rally orders, levelling, then
// the counter, dragon, leopard and plain blows. The first skill to return Ended keeps the later
// ones from running in that pass.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "respawn");
  while (true) {
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) end = co_await hero_frame::y_rally(store, self);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_counter(store, self);
      if (p == Pass::Next) p = co_await y_dragon(store, self);
      if (p == Pass::Next) p = co_await y_leopard(store, self);
      if (p == Pass::Next) co_await hero_frame::y_basic_attacks(store, self, false);
    }
    // Gives control back on each turn. Without it, a pass in which no step waited would spin
    // forever and stall the battle.
    co_await zcore::yield();
  }
}

}  // namespace hero_monk

// ---- the snake's weakening ------------------------------------------------------------------

namespace mod_monk_damage_reduction {

// Lastingly weakens the target's blows; the modifier itself is never kept.
bool insert(Entity* self, Store* store, MainScript*) {
  // A modifier without a modifier component has no target, and neither it nor a target gone from
  // the battle has any effect.
  EntityPtr t =
      self->modifier ? script_utils::in_battle(store, self->modifier->target_id) : nullptr;
  const MonkDamageReduction* r = self->get<MonkDamageReduction>();
  // Repeated strikes multiply rather than add: with a reduction of 0.1 a factor of 1 becomes 0.9,
  // then 0.81. The default reduction of 0 leaves the factor unchanged.
  if (t && is_alive(t) && t->unit && r) t->unit->damage_factor *= 1 - r->reduction_factor;
  return false;
}

}  // namespace mod_monk_damage_reduction

}  // namespace scripts

VH_REFLECT(MonkDamageReduction, MONK_DAMAGE_REDUCTION_FIELDS)

namespace vh2_scripts {

void register_monk_components(EntityDb& db) {
  game_scripts::own_component<MonkDamageReduction>(db, "monk_damage_reduction");
}

}  // namespace vh2_scripts

namespace game_scripts {

// Ties the function tables to their script names. The weakening gives only an insert, as all its
// work is done there.
void register_heroes_monk() {
  using namespace scripts;
  family_scripts::add("hero_monk", {.get_info = &hero_monk::get_info,
                                    .level_up = &hero_monk::level_up,
                                    .insert = &hero_monk::insert,
                                    .update = &hero_monk::update});
  family_scripts::add("mod_monk_damage_reduction", {.insert = &mod_monk_damage_reduction::insert});
}

}  // namespace game_scripts
