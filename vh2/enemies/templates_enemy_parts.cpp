/*
 * Builds an enemy template in layers: one function creates the entity over the generic enemy base,
 * and the others then add to or adjust that same entity, so the walker has to exist first. The
 * attack writers return a reference to the attack they filled, which lets a caller set further
 * fields on it. Where two writers touch the same field, the later call wins.
 */
#include "vh2/enemies/templates_enemy_parts.h"

namespace vh2_templates::enemy_parts {

using templates::melee_attack;
using templates::sprite;

EntityPtr walker(templates::File& f, const Walker& w) {
  auto e = f.t(w.name, "enemy");
  e->health->hp_max = w.hp;
  e->motion->max_speed = steps(w.speed);
  e->enemy->gold = w.gold;
  Sprite& s = sprite(e);
  s.prefix = w.prefix;
  s.name = "idle";
  s.anchor.y = w.body.anchor_y;
  e->unit->hit_offset = w.body.hit;
  e->unit->mod_offset = w.body.hit;
  e->health_bar->offset = w.body.bar;
  e->info->portrait = w.portrait;
  e->info->enc_icon = w.enc_icon;
  return e;
}

Attack& blow(templates::File& f, const EntityPtr& e, double lo, double hi, double cooldown,
             double hit) {
  if (!e->melee) f.add(e, {"melee"});
  Attack& a = melee_attack(e);
  a.damage_min = lo;
  a.damage_max = hi;
  a.cooldown = cooldown;
  a.hit_time = hit;
  return a;
}

Attack& shot(templates::File& f, const EntityPtr& e, const char* bullet, double min_range,
             double max_range, double cooldown, double shoot, const char* animation) {
  if (!e->ranged) f.add(e, {"ranged"});
  // Takes the attack already in the list and creates none, so the component's defaults must hold
  // at least one; a second call rewrites this same shot.
  Attack& a = e->ranged->attacks.front();
  a.bullet = bullet;
  a.min_range = min_range;
  a.max_range = max_range;
  a.cooldown = cooldown;
  a.shoot_time = shoot;
  a.animation = animation;
  a.hold_advance = true;
  a.bullet_start_offset = std::vector<Point>{v(12, 22)};
  return a;
}

void vanishes(const EntityPtr& e) {
  e->unit->can_explode = false;
  e->unit->hide_after_death = true;
  e->unit->show_blood_pool = false;
}

void medium(const EntityPtr& e) {
  e->unit->size = UNIT_SIZE_MEDIUM;
  e->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
}

void flier(templates::File& f, const EntityPtr& e) {
  e->vis->flags |= F_FLYING;
  // Assigned, unlike the flags above, which are merged: bans set earlier are lost, so further bans
  // for one enemy belong after this call.
  e->vis->bans = F_BLOCK | F_SKELETON | F_EAT;
  Sprite& shadow = f.add_sprite(e);
  shadow.animated = false;
  shadow.prefix.reset();
  shadow.angles.reset();
  shadow.angles_stickiness.reset();
  shadow.name = "decal_flying_shadow";
  shadow.z = Z_DECALS;
  shadow.anchor.y = 0.5;
  vanishes(e);
  e->sound_events->death = {"DeathPuff"};
}

}  // namespace vh2_templates::enemy_parts
