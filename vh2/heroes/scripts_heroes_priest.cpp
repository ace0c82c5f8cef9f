// The priest and her tower blessing:
//   "scripts.hero_priest.*"                 get_info, level_up, insert, update;
//   "scripts.mod_priest_consecrate.update"  a tower's damage raised while the blessing lasts.
// She blocks and strikes in melee, else shoots magic bolts; her holy light heals the most
// wounded soldiers round her and may bring dead ones back, her consecration blesses the nearest
// unblessed tower, and with wings of light a far rally point is a flight that gives armour to
// the soldiers at both ends. Her untargetable spans (the flight, the walk) are holds of their
// own, so they overlap any other hold on her (a stun's, another skill's) without undoing it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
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

// A holy-light candidate is wounded below this share of its hit points.
constexpr double HEAL_BELOW = 0.7;
// The experience of a holy light cast before the skill is learned.
constexpr double UNLEARNED_LIGHT_XP = 7;

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void play(const std::optional<std::string>& sound) {
  if (sound && !sound->empty()) sound_db.queue(*sound);
}

}  // namespace

namespace hero_priest {

namespace {

enum class Pass { Next, Ended };

bool hidden_at_death(const Entity* e) {
  return e->unit && (e->unit->hide_during_death || e->unit->hide_after_death);
}

// Wings of light's armour on up to `wings_count` soldiers near the point, then the wave.
void armor_buff(Store* store, Entity* self, Point at, bool outward) {
  HeroSkill* skill = hero_frame::learned(self, "wingsoflight");
  const PriestSpells* p = self->get<PriestSpells>();
  if (!skill || !p) return;
  std::optional<EntityList> near = utils::find_soldiers_in_range(
      store->entities, at, 0, p->wings_range, 0, 0, [self](Entity* c, Point) { return c != self; });
  int given = 0;
  for (const EntityPtr& s : near.value_or(EntityList{})) {
    if (given >= p->wings_count) break;
    EntityPtr m = entity_db.create_entity("mod_priest_armor");
    if (!m || !m->modifier) continue;
    m->modifier->target_id = s->id;
    if (m->render) {
      for (Sprite& sp : m->render->sprites) sp.ts = store->tick_ts;
      if (m->render->sprites.size() > 1 && s->health_bar)
        m->render->sprites[1].offset.y = s->health_bar->offset.y + 7;
    }
    script_utils::queue_insert(store, m);
    ++given;
  }
  script_utils::insert_sprite(store, outward ? "fx_priest_wave_out" : "fx_priest_wave_in", at);
}

// The flight to a far rally point: untargetable and ignoring damage, armour at both ends.
zcore::Co<void> y_wings(Store* store, Entity* self, Point rally) {
  const Teleport tp = *self->teleport;
  script_utils::hold_push(self, "priest_wings", script_utils::Shield{F_ALL, 0, true});
  if (self->health_bar) self->health_bar->hidden = true;
  play(tp.sound);
  armor_buff(store, self, pos_of(self), true);
  const std::string out = tp.animations.size() > 0 ? tp.animations[0] : "teleport_out";
  const std::string in = tp.animations.size() > 1 ? tp.animations[1] : "teleport_in";
  co_await utils::y_animation_play(self, out, std::nullopt, store->tick_ts, 1);
  *self->pos = rally;
  if (self->motion) {
    self->motion->dest = rally;
    self->motion->speed = Point{0, 0};
    self->motion->arrived = true;
  }
  armor_buff(store, self, rally, false);
  co_await utils::y_animation_play(self, in, std::nullopt, store->tick_ts, 1);
  if (self->health_bar) self->health_bar->hidden = false;
  script_utils::hold_pop(self, "priest_wings");
}

// Every pending rally order: a flight when she can, else a walk on which she cannot be
// targeted (damage that reaches her still counts). Ended after a flight or a death on the way.
zcore::Co<Pass> y_rally(Store* store, Entity* self) {
  while (self->nav_rally && self->nav_rally->new_) {
    self->nav_rally->new_ = false;
    utils::unblock_target(store, *self);
    if (self->sound_events)
      for (const std::string& s : self->sound_events->change_rally_point) sound_db.queue(s);
    const Point rally = self->nav_rally->pos;
    if (script_utils::hero_will_teleport(self, rally)) {
      co_await y_wings(store, self, rally);
      co_return Pass::Ended;
    }
    script_utils::hold_push(self, "priest_walk", script_utils::Shield{F_ALL, 0, false});
    std::optional<bool> r = co_await script_utils::y_hero_walk_waypoints(store, self);
    utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
    script_utils::hold_pop(self, "priest_walk");
    if (r && *r) co_return Pass::Ended;  // died on the way
  }
  co_return Pass::Next;
}

// Brings a dead soldier back with full health, its script started afresh.
void revive(Store* store, Entity* e) {
  e->health->dead = false;
  e->health->hp = e->health->hp_max.value();
  if (e->health_bar) e->health_bar->hidden = false;
  if (e->ui) e->ui->can_select = true;
  if (e->main_script) e->main_script->runs = 1;
  script_utils::insert_sprite(store, "fx_priest_revive", pos_of(e));
}

bool revivable(const Entity* e) {
  return is_dead(e) && !hidden_at_death(e) && !e->reinforcement &&
         e->template_name != "soldier_djinn" && !e->hero;
}

// Holy light, when ready and a soldier near her is wounded (or a dead one wins its roll).
zcore::Co<Pass> y_holy_light(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, 1);
  const PriestSpells* p = self->get<PriestSpells>();
  if (!slot || !p || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const Point at = pos_of(self);
  EntityList candidates;
  for (const auto& [id, e] : store->entities) {
    if (e.get() == self || !e->soldier || !e->health || !e->pos) continue;
    if (!(e->health->hp.value_or(0) < HEAL_BELOW * e->health->hp_max.value())) continue;
    if (hidden_at_death(e.get()) || listed(p->light_excluded, e->template_name)) continue;
    if (!utils::is_inside_ellipse(*e->pos, at, slot->max_range.value_or(0))) continue;
    candidates.push_back(e);
  }
  if (candidates.empty()) {
    script_utils::delay_attack(store, slot, 4.0 / FPS);
    co_return Pass::Next;
  }
  bool sure_revive = false;
  for (const EntityPtr& e : candidates) {
    if (!is_dead(e) || e->reinforcement) continue;
    if (zcore::random() < p->light_revive_chance) {
      sure_revive = true;
      break;
    }
  }
  const bool all_dead = std::all_of(candidates.begin(), candidates.end(),
                                    [](const EntityPtr& e) { return is_dead(e); });
  if (all_dead && !sure_revive) {
    script_utils::delay_attack(store, slot, 4.0 / FPS);
    co_return Pass::Next;
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const EntityPtr& a, const EntityPtr& b) {
                     if (is_dead(a) != is_dead(b)) return is_dead(a);
                     const double ma = a->health->hp_max.value() - a->health->hp.value_or(0);
                     const double mb = b->health->hp_max.value() - b->health->hp.value_or(0);
                     return ma > mb;
                   });

  slot->ts = store->tick_ts;
  if (HeroSkill* skill = hero_frame::learned(self, "holylight"))
    script_utils::hero_gain_xp_from_skill(self, *skill);
  else
    script_utils::hero_gain_xp(self, UNLEARNED_LIGHT_XP, "holylight");
  hero_frame::start_skill_animation(store, self, *slot);
  // The light's wind-up is never broken.
  const double start = store->tick_ts;
  while (!zframe::time_reached(store->tick_ts - start, slot->shoot_time.value_or(0)))
    co_await zcore::yield();
  int healed = 0;
  for (const EntityPtr& e : candidates) {
    if (healed >= p->light_max_per_cast) break;
    if (is_dead(e)) {
      if (!revivable(e.get())) continue;
      if (sure_revive || zcore::random() < p->light_revive_chance) {
        sure_revive = false;
        revive(store, e.get());
      }
      continue;
    }
    bullet_parts::queue_mod(store, slot->mod.value_or("mod_priest_heal"), e->id, self->id);
    ++healed;
  }
  co_await utils::y_animation_wait(self);
  co_return Pass::Ended;
}

// The towers her consecration may bless, nearest first.
EntityList towers_near(Store* store, Entity* self, const Attack& slot) {
  const PriestSpells* p = self->get<PriestSpells>();
  const Point at = pos_of(self);
  EntityList out;
  for (const auto& [id, e] : store->entities) {
    if (!e->tower || !e->pos || !e->tower->can_be_mod || e->tower->blocked) continue;
    if (p && listed(p->consecrate_excluded, e->template_name)) continue;
    if (!(bullet_parts::dist(*e->pos, at) < slot.max_range.value_or(0))) continue;
    out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(), [&](const EntityPtr& a, const EntityPtr& b) {
    return bullet_parts::dist(*a->pos, at) < bullet_parts::dist(*b->pos, at);
  });
  return out;
}

bool blessed(const Store* store, const Entity& tower) {
  for (const auto& [id, e] : store->entities) {
    if (e->template_name == "mod_priest_consecrate" && e->modifier &&
        e->modifier->target_id == tower.id)
      return true;
  }
  return false;
}

// Consecrate, when enabled, ready and a tower stands near; a rally order, a death or a stun
// during its wind-up cancels it (no blessing, no cooldown) and the pass goes on.
zcore::Co<Pass> y_consecrate(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, 2);
  HeroSkill* skill = hero_frame::learned(self, "consecrate");
  if (!slot || !skill || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  if (towers_near(store, self, *slot).empty()) {
    script_utils::delay_attack(store, slot, 4.0 / FPS);
    co_return Pass::Next;
  }
  hero_frame::start_skill_animation(store, self, *slot);
  bool broken = co_await script_utils::y_hero_wait(store, self, slot->shoot_time.value_or(0));
  if (broken) co_return Pass::Next;
  slot->ts = store->tick_ts - slot->shoot_time.value_or(0);
  script_utils::hero_gain_xp_from_skill(self, *skill);
  const EntityList towers = towers_near(store, self, *slot);
  EntityPtr chosen;
  for (const EntityPtr& t : towers) {
    if (!blessed(store, *t)) {
      chosen = t;
      break;
    }
  }
  if (!chosen && !towers.empty()) chosen = towers.front();
  if (chosen) bullet_parts::queue_mod(store, slot->mod.value_or(""), chosen->id, self->id);
  co_await utils::y_animation_wait(self);
  co_return Pass::Ended;
}

}  // namespace

Stats get_info(const Entity* e) {
  return hero_frame::get_info_of_bullet(e, "bolt_priest");
}

void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {1});
  hero_frame::apply_ranged_damage(self, "bolt_priest");
  PriestSpells* p = self->get<PriestSpells>();
  if (HeroSkill* s = hero_frame::learned(self, "holylight"); s && initial && p) {
    p->light_max_per_cast = static_cast<int>(hero_frame::skill_value(*s, "heal_count"));
    p->light_revive_chance = hero_frame::skill_value(*s, "revive_chance");
    if (Attack* a = hero_frame::timed_attack(self, 1)) {
      if (EntityPtr t = entity_db.get_template(a->mod.value_or("")); t && t->hps) {
        t->hps->heal_min = hero_frame::skill_value(*s, "heal_hp");
        t->hps->heal_max = hero_frame::skill_value(*s, "heal_hp");
      }
    }
  }
  if (HeroSkill* s = hero_frame::learned(self, "consecrate"); s && initial) {
    if (Attack* a = hero_frame::timed_attack(self, 2)) {
      a->disabled = false;
      if (EntityPtr t = entity_db.get_template(a->mod.value_or("")); t && t->modifier) {
        t->modifier->duration = hero_frame::skill_value(*s, "duration");
        if (PriestBlessing* b = t->get<PriestBlessing>())
          b->extra_damage = hero_frame::skill_value(*s, "extra_damage");
      }
    }
  }
  if (HeroSkill* s = hero_frame::learned(self, "wingsoflight"); s && initial) {
    if (self->teleport) self->teleport->disabled = false;
    if (p) {
      p->wings_range = hero_frame::skill_value(*s, "range");
      p->wings_count = static_cast<int>(hero_frame::skill_value(*s, "count"));
    }
    if (EntityPtr t = entity_db.get_template("mod_priest_armor"); t && t->modifier)
      t->modifier->duration = hero_frame::skill_value(*s, "duration");
  }
  if (HeroSkill* s = hero_frame::learned(self, "blessedarmor"); s && self->health) {
    self->health->armor = hero_frame::skill_value(*s, "armor");
  }
  if (HeroSkill* s = hero_frame::learned(self, "divinehealth")) {
    if (self->health)
      self->health->hp_max = self->health->hp_max.value() + hero_frame::skill_value(*s, "extra_hp");
    if (self->regen) self->regen->health *= hero_frame::skill_value(*s, "regen_factor");
  }
  hero_frame::heal_fully(self);
}

bool insert(Entity* self, Store* store, MainScript* script) {
  return hero_frame::insert(self, store, script);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "respawn");
  while (true) {
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) {
      Pass r = co_await y_rally(store, self);
      end = r == Pass::Ended;
    }
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_holy_light(store, self);
      if (p == Pass::Next) p = co_await y_consecrate(store, self);
      if (p == Pass::Next) co_await hero_frame::y_basic_attacks(store, self, true);
    }
    co_await zcore::yield();
  }
}

}  // namespace hero_priest

// ---- the tower blessing ---------------------------------------------------------------------

namespace mod_priest_consecrate {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr tower =
      self->modifier ? script_utils::in_battle(store, self->modifier->target_id) : nullptr;
  const PriestBlessing* b = self->get<PriestBlessing>();
  if (!tower || !tower->tower || !b) {
    script_utils::remove_self(store, self);
    co_return;
  }
  if (!self->pos) self->pos.emplace();
  *self->pos = pos_of(tower);
  self->modifier->ts = store->tick_ts;
  if (self->tween) {
    self->tween->disabled = false;
    self->tween->ts = store->tick_ts;
  }
  const double extra = b->extra_damage;
  tower->tower->damage_factor += extra;
  bool gone = false;
  // The modifier system moves modifier.ts on when the same blessing comes again.
  while (!zframe::time_reached(store->tick_ts - self->modifier->ts,
                               self->modifier->duration.value())) {
    co_await zcore::yield();
    if (!script_utils::in_battle(store, tower->id)) {
      gone = true;
      break;
    }
  }
  if (!gone) tower->tower->damage_factor -= extra;
  if (self->tween) {
    self->tween->reverse = true;
    self->tween->ts = store->tick_ts;
    self->tween->remove = true;
  }
}

}  // namespace mod_priest_consecrate

}  // namespace scripts

namespace game_scripts {

void register_heroes_priest() {
  using namespace scripts;
  family_scripts::add("hero_priest", {.get_info = &hero_priest::get_info,
                                      .level_up = &hero_priest::level_up,
                                      .insert = &hero_priest::insert,
                                      .update = &hero_priest::update});
  family_scripts::add("mod_priest_consecrate", {.update = &mod_priest_consecrate::update});
}

}  // namespace game_scripts
