#include "vh2/heroes/templates_heroes_parts.h"

#include <fmt/printf.h>

#include <utility>

#include "vh2/heroes/hero_components.h"

namespace hero_parts {

using templates::File;
using templates::INSERT;
using templates::nth;
using templates::UPDATE;

// The HUD's hero button and the info bar's portrait, numbered per hero.
std::string hud_portrait(int n) {
  return fmt::sprintf("hero_portraits_%04i", n);
}
std::string info_portrait(int n) {
  return fmt::sprintf(IS_PHONE_OR_TABLET ? "portraits_hero_%04i" : "info_portraits_heroes_%04i", n);
}

// Binds the hero's script table: the stats, the level-up (selectable heroes only), insertion
// and the update. (Qualified: a text argument would find std::bind.)
void bind_hero(const EntityPtr& h, const std::string& table, bool levels) {
  const std::string m = "scripts." + table;
  templates::bind(*h->main_script, m, INSERT | UPDATE);
  h->info->fn = InfoFn::named(m + ".get_info");
  if (levels) h->hero->fn_level_up = LevelUpFn::named(m + ".level_up");
}

// A selectable hero's voice: the intro taunt at insertion and respawn, the taunt at a new rally
// point (the hero room plays it with "Select" appended) and the death.
void hero_voice(const EntityPtr& h, const std::string& taunt, const std::string& intro,
                const std::string& death) {
  SoundEvents& s = *h->sound_events;
  s.insert = {intro};
  s.respawn = {intro};
  s.change_rally_point = {taunt};
  s.death = {death};
  s.more["hero_room_select"] = {taunt + "Select"};
}

// One skill of the hero room's row: its place, icon, prices of levels 1 to 3, the skill
// experience of one use per skill level, and its values for skill levels 1 to 3.
void skill(File& f, const EntityPtr& h, const std::string& key, int order, int icon,
           std::vector<int> cost, double xp_gain_factor, LevelStats values) {
  HeroSkill s = f.E.clone_c<HeroSkill>("hero_skill").value_or(HeroSkill{});
  s.name = key;
  s.hr_order = order;
  s.hr_icon = icon;
  s.hr_cost = std::move(cost);
  s.xp_gain_factor = xp_gain_factor;
  s.per_level = std::move(values);
  h->hero->skills[key] = std::move(s);
}

std::vector<double> rising(double first, double step) {
  std::vector<double> out;
  for (int l = 0; l < 10; ++l) out.push_back(first + step * l);
  return out;
}

void flying_dragon(const EntityPtr& h) {
  h->vis->flags |= F_FLYING;
  h->vis->bans |= F_EAT | F_NET | F_POISON;
  h->motion->max_speed = 90;
  h->nav_rally->requires_node_nearby = false;
  h->nav_grid->ignore_waypoints = true;
  h->nav_grid->valid_terrains = TERRAIN_ALL_MASK;
  h->nav_grid->valid_terrains_dest = TERRAIN_ALL_MASK;
  h->unit->hide_after_death = true;
  h->health->dead_lifetime = 30;
  h->hero->tombstone_show_time.reset();
  h->hero->use_custom_spawn_point = true;
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 10;
  h->health_bar->type = HEALTH_BAR_SIZE_LARGE;
  Sprite& s = templates::sprite(h);
  s.name = "idle";
  s.angles = AngleSets{{"walk", {"idle"}}};
}

// The level-1 values on the components, until the level-up writes the hero's own level.
void level_one(const EntityPtr& h) {
  const LevelStats& ls = h->hero->level_stats;
  h->health->hp_max = ls.at("hp_max").front();
  h->health->armor = ls.at("armor").front();
  h->regen->health = ls.at("regen_health").front();
}

// A melee blow at blockable ground enemies off the cliffs.
Attack& blow(Attack& a, double damage_min, double damage_max, double hit_time) {
  a.damage_min = damage_min;
  a.damage_max = damage_max;
  a.hit_time = hit_time;
  a.vis_flags = F_BLOCK;
  a.vis_bans = F_FLYING | F_CLIFF;
  a.sound = "MeleeSword";
  return a;
}

TweenProp tween_keys(int sprite_id, std::vector<TweenKey> keys) {
  TweenProp p;
  p.sprite_id = SpriteIds{};
  p.sprite_id.push_back(sprite_id);
  p.keys = std::move(keys);
  return p;
}

// Sprite i playing the animations of `prefix`, starting on `name`.
Sprite& animated(File& f, const EntityPtr& e, int i, std::string prefix, std::string name) {
  Sprite& s = nth(f, e, i);
  s.animated = true;
  s.prefix = std::move(prefix);
  s.name = std::move(name);
  return s;
}

}  // namespace hero_parts
