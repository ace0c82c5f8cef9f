/*
 * Holds the steps that hero scripts are put together from, so that a hero's own code adds little
 * beyond its skills. Level-up steps copy values from the hero's level table into his components or
 * into a bullet's template, and the stats functions read them back from there. The coroutines make
 * up one pass of the update loop: a true result from the survival or rally step tells the caller
 * to end the pass, and the basic attacks come last because they fall through to idling. Slots and
 * skills are looked up by number or key, and a null result means that the hero has none.
 */
#include "vh2/heroes/scripts_heroes.h"

#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier.h"
#include "all/script_utils_soldier_attack.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

namespace hero_frame {

namespace {

using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

// The orders are worked out from the attack lists as they stand at the call; insert therefore runs
// this after the level-up, which may have changed the slots.
void order_attacks(Entity* e) {
  if (e->melee) e->melee->order = utils::attack_order(e->melee->attacks);
  if (e->ranged) e->ranged->order = utils::attack_order(e->ranged->attacks);
}

}  // namespace

// ---- level-up -------------------------------------------------------------------------------

std::optional<double> level_value(const Entity* h, const std::string& key) {
  if (!h->hero) return std::nullopt;
  auto it = h->hero->level_stats.find(key);
  const int level = h->hero->level;
  // Level 1 reads entry 0. With a table of 10 values, levels 1 to 10 give a value, while 0 and 11
  // give none and the caller leaves the stat as it was.
  if (it == h->hero->level_stats.end() || level < 1 ||
      level > static_cast<int>(it->second.size())) {
    return std::nullopt;
  }
  return it->second[static_cast<size_t>(level - 1)];
}

void apply_level_stats(Entity* h, std::initializer_list<int> melee_slots) {
  if (!h->hero) return;
  if (h->health) {
    if (auto v = level_value(h, "hp_max")) h->health->hp_max = *v;
    if (auto v = level_value(h, "armor")) h->health->armor = *v;
  }
  if (h->regen) {
    if (auto v = level_value(h, "regen_health")) h->regen->health = *v;
  }
  if (!h->melee) return;
  const std::optional<double> lo = level_value(h, "melee_damage_min");
  const std::optional<double> hi = level_value(h, "melee_damage_max");
  // The level's damage replaces the slot's old range instead of adding to it, so a bonus that a
  // hero adds afterwards does not pile up, provided the level table has both damage keys. Slot
  // numbers outside the list are passed over.
  for (int i : melee_slots) {
    if (i < 1 || i > static_cast<int>(h->melee->attacks.size())) continue;
    Attack& a = h->melee->attacks[static_cast<size_t>(i - 1)];
    if (lo) a.damage_min = *lo;
    if (hi) a.damage_max = *hi;
  }
}

// The range goes into the bullet's template, not into the hero, and get_info_of_bullet reads it
// from the same place. A missing level value leaves that end of the range alone.
void apply_ranged_damage(const Entity* h, const std::string& bullet_template) {
  EntityPtr t = entity_db.get_template(bullet_template);
  if (!t) return;
  const std::optional<double> lo = level_value(h, "ranged_damage_min");
  const std::optional<double> hi = level_value(h, "ranged_damage_max");
  if (t->bullet) {
    if (lo) t->bullet->damage_min = *lo;
    if (hi) t->bullet->damage_max = *hi;
  }
}

HeroSkill* learned(Entity* h, const std::string& key) {
  if (!h->hero) return nullptr;
  auto it = h->hero->skills.find(key);
  // An entry at level 0 is present in the table but counts as not learned. The pointer returned
  // leads into the hero's own table, so it must not outlive him.
  if (it == h->hero->skills.end() || it->second.level < 1) return nullptr;
  return &it->second;
}

double skill_value(const HeroSkill& skill, const std::string& key) {
  return skill.value(key).value_or(0);
}

void heal_fully(Entity* h) {
  if (h->health) h->health->hp = h->health->hp_max.value();
}

// ---- stats and insertion --------------------------------------------------------------------

Stats get_info(const Entity* h) {
  Stats s;
  s.type = STATS_TYPE_SOLDIER;
  if (!h) return s;
  if (h->health) {
    // Hit points that are not set yet are reported as full.
    s.hp = h->health->hp.value_or(h->health->hp_max.value());
    s.hp_max = h->health->hp_max.value();
    s.armor = h->health->armor.value();
    s.respawn = h->health->dead_lifetime;
  }
  if (h->melee && !h->melee->attacks.empty()) {
    const Attack& a = h->melee->attacks.front();
    s.damage_min = a.damage_min.value();
    s.damage_max = a.damage_max.value();
  }
  if (h->info) s.damage_icon = h->info->damage_icon;
  return s;
}

Stats get_info_of_bullet(const Entity* h, const std::string& bullet_template) {
  Stats s = get_info(h);
  // Without such a template the melee range from get_info stays, yet the damage type is still set
  // to magical.
  if (EntityPtr t = entity_db.get_template(bullet_template); t && t->bullet) {
    s.damage_min = t->bullet->damage_min.value();
    s.damage_max = t->bullet->damage_max.value();
  }
  s.damage_type = DAMAGE_MAGICAL;
  return s;
}

bool insert(Entity* self, Store* store, MainScript*) {
  // The true marks the initial call, in which a hero may also apply his learned skills. It must
  // come before the orders are made.
  if (self->hero && self->hero->fn_level_up) self->hero->fn_level_up(self, store, true);
  order_attacks(self);
  return true;
}

EntityPtr add_aura(Store* store, Entity* h, const std::string& name) {
  EntityPtr a = entity_db.create_entity(name);
  if (!a || !a->aura) return nullptr;
  a->aura->source_id = h->id;
  a->aura->ts = store->tick_ts;
  if (!a->pos) a->pos.emplace();
  *a->pos = pos_of(h);
  script_utils::queue_insert(store, a);
  return a;
}

// ---- slots ----------------------------------------------------------------------------------

Attack* timed_attack(Entity* h, int i) {
  if (!h->timed_attacks || i < 1 || i > static_cast<int>(h->timed_attacks->list.size())) {
    return nullptr;
  }
  return &h->timed_attacks->list[static_cast<size_t>(i - 1)];
}

bool ready(const Store* store, const Attack& slot) {
  // The cooldown is counted from slot.ts, so a skill has to stamp that field when it commits or it
  // stays ready.
  return !slot.disabled && zframe::time_exceeded(store->tick_ts - slot.ts, slot.cooldown.value());
}

// ---- the update's steps ---------------------------------------------------------------------

zcore::Co<void> y_start(Store* store, Entity* h, std::string animation) {
  if (!animation.empty()) {
    co_await utils::y_animation_play(h, animation, std::nullopt, store->tick_ts, 1);
  }
  if (h->health_bar) h->health_bar->hidden = false;
}

zcore::Co<bool> y_survive(Store* store, Entity* h) {
  // Death is dealt with before the stun test, so that test sees the hero as he is after his
  // respawn.
  if (is_dead(h)) co_await script_utils::y_hero_death_and_respawn(store, h);
  if (is_stunned(h)) {
    script_utils::soldier_idle(store, h);
    co_return true;
  }
  co_return false;
}

zcore::Co<bool> y_rally(Store* store, Entity* h) {
  // A loop and not a single test: an order given during the walk is taken up before the pass goes
  // on to skills and attacks.
  while (h->nav_rally && h->nav_rally->new_) {
    bool interrupted = co_await script_utils::y_hero_new_rally(store, h);
    if (interrupted) co_return true;
  }
  co_return false;
}

zcore::Co<void> y_level_up(Store* store, Entity* h) {
  if (!script_utils::hero_level_up(store, h)) co_return;
  co_await utils::y_animation_play(h, std::string("levelup"), std::nullopt, store->tick_ts, 1);
}

zcore::Co<void> y_basic_attacks(Store* store, Entity* h, bool ranged) {
  if (h->melee) {
    script_utils::AttackStatus r =
        co_await script_utils::y_soldier_melee_block_and_attacks(store, h);
    // Any status but A_NO_TARGET ends the step, so a hero with a melee target does not shoot, walk
    // back or regenerate in this pass, even if no blow was struck.
    if (r.interrupted || r.status != A_NO_TARGET) co_return;
  }
  if (ranged && h->ranged) {
    script_utils::AttackStatus r = co_await script_utils::y_soldier_ranged_attacks(store, h);
    if (r.interrupted || r.status != A_NO_TARGET) co_return;
  }
  if (script_utils::soldier_go_back_step(store, h)) co_return;
  script_utils::soldier_idle(store, h);
  script_utils::soldier_regen(store, h);
}

// ---- skills ---------------------------------------------------------------------------------

void start_skill_animation(Store* store, Entity* h, const Attack& slot,
                           std::optional<Point> facing) {
  std::optional<bool> flip;
  // A point at x 90 seen from a hero at x 100 gives a flip to the left; without a point the flip
  // stays unset and no direction is asked for.
  if (facing) flip = facing->x < pos_of(h).x;
  if (slot.animation) {
    utils::animation_start(h, *slot.animation, flip, store->tick_ts, utils::Loop(false));
  }
  if (slot.sound && !slot.sound->empty()) {
    sound_db.queue(*slot.sound, sound::SoundOptions::from_value(slot.sound_args.value));
  }
}

void blood_fx(Store* store, const std::string& fx, const Entity* target, bool flip) {
  if (!target->unit || target->unit->blood_color == BLOOD_NONE) return;
  const Point at = pos_of(target) + target->unit->hit_offset;
  EntityPtr e = script_utils::insert_sprite(store, fx, at, flip);
  // An effect without this mark keeps the sprite name it was created with.
  if (!e || !e->use_blood_color.value_or(false)) return;
  if (Sprite* s = utils::first_sprite(e.get())) s->name = target->unit->blood_color;
}

bool flipped(const Entity* e) {
  const Sprite* s = utils::first_sprite(e);
  return s && s->flip_x;
}

}  // namespace hero_frame
