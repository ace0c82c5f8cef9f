// The monk: three alternating bare-handed blows on one shared cooldown, and five styles (snake,
// fire dragon, tiger, leopard, crane). His insertion writes the learned styles' values
// (vh2/heroes/scripts_heroes_monk.cpp).
#include <string>
#include <vector>

#include "all/templates_parts.h"
#include "vh2/heroes/scripts_heroes_monk.h"
#include "vh2/heroes/templates_heroes_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

using namespace hero_parts;
using templates::File;
using templates::INSERT;
using templates::melee_attack;
using templates::sprite;

// Components are registered before the first template is built, because the modifier near the end
// asks for one by name and then reads it by type. Strings tie the parts together: the snake blow
// names that modifier, the leopard attack names the effect built last, and the snake and tiger
// name the skill key their experience goes to. The four attacks of the learned styles start
// disabled with the values of skill level 1, while the crane starts with a zero chance instead.
void register_hero_monk(File& f) {
  vh2_scripts::register_monk_components(f.E);

  auto h = f.t("hero_monk", "hero", {"dodge", "melee", "timed_attacks"});
  h->unit->size = UNIT_SIZE_SMALL;
  h->motion->max_speed = 90;
  h->health->dead_lifetime = 18;
  h->hero->tombstone_show_time = fts(66);
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 1;
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(13);
  // The two platforms number this portrait differently: phones and tablets get
  // portraits_hero_0016, while info_portrait(16) on a desktop would give number 0016 and not the
  // 0015 wanted here, hence the literal.
  h->info->portrait = IS_PHONE_OR_TABLET ? info_portrait(16) : "info_portraits_heroes_0015";
  bind_hero(h, "hero_monk", true);
  hero_voice(h, "HeroMonkTaunt", "HeroMonkTauntIntro", "HeroMonkDeath");
  sprite(h).prefix = "hero_monk";
  {
    // The crane stance: no evasion until it is learned.
    Dodge& d = *h->dodge;
    d.chance = 0;
    d.cooldown = 2;
    d.animation = "crane";
    Attack c = f.attack("melee_attack");
    c.damage_min = 20;
    c.damage_max = 20;
    c.damage_type = DAMAGE_PHYSICAL;
    // This gives 0.6; the decimal point matters, since 18 / 30 in integers would be 0 and the blow
    // would land at once.
    c.hit_time = 18.0 / 30;
    c.sound = "HeroMonkCounter";
    d.counter_attack = c;
  }

  // level_one looks up hp_max, armor and regen_health by these exact keys and takes the first
  // value of each, so those rows must exist and not be empty. Armour stays in the table for that
  // reason, though it is 0 at all ten levels.
  h->hero->level_stats = {
      {"hp_max", {220, 240, 260, 280, 300, 320, 340, 360, 380, 400}},
      {"regen_health", {23, 24, 26, 27, 29, 30, 32, 33, 35, 36}},
      {"armor", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"melee_damage_min", {10, 11, 13, 14, 16, 18, 19, 21, 22, 24}},
      {"melee_damage_max", {14, 17, 19, 22, 24, 26, 29, 31, 34, 36}},
  };
  level_one(h);

  skill(f, h, "snakestyle", 1, 51, {2, 2, 2}, 35,
        {{"damage", {40, 60, 80}}, {"damage_reduction_factor", {0.2, 0.4, 0.6}}});
  skill(f, h, "dragonstyle", 2, 55, {3, 3, 3}, 90,
        {{"damage_min", {25, 40, 80}}, {"damage_max", {75, 120, 160}}});
  skill(f, h, "tigerstyle", 3, 53, {1, 1, 1}, 20, {{"damage", {30, 50, 70}}});
  skill(f, h, "leopardstyle", 4, 54, {2, 2, 2}, 30,
        {{"loops", {3, 5, 7}}, {"damage_min", {10, 12, 14}}, {"damage_max", {30, 36, 42}}});
  skill(f, h, "cranestyle", 5, 52, {2, 2, 2}, 15,
        {{"chance", {0.2, 0.4, 0.6}}, {"damage", {20, 40, 60}}});

  // Three blows on the shared cooldown; the rarer ones are tried first (2, 3, 1), then the
  // snake and the tiger on cooldowns of their own.
  h->melee->range = 83.2;
  h->melee->cooldown = 1;
  Attack a1 = f.attack("melee_attack");
  blow(a1, 10, 14, 18.0 / 30);
  a1.animation = "attack1";
  a1.shared_cooldown = true;
  a1.xp_gain_factor = 0.6;
  // The second and third blows are copies of a1, so what they share (damage, shared cooldown,
  // experience) must be set above this line; a later change to a1 would not reach them.
  Attack a2 = a1;
  a2.animation = "attack2";
  a2.hit_time = 14.0 / 30;
  a2.chance = 0.33;
  Attack a3 = a1;
  a3.animation = "attack3";
  a3.hit_time = 5.0 / 30;
  // With the second blow tried first at 0.33, half of the remaining 0.67 gives the third about
  // 0.335 and leaves the first about the same, so the three come up roughly equally often.
  a3.chance = 0.5;
  Attack snake = f.attack("melee_attack");
  blow(snake, 40, 40, 18.0 / 30);
  snake.animation = "snake";
  snake.cooldown = 14;
  snake.mod = "mod_monk_damage_reduction";
  snake.vis_bans = F_FLYING | F_CLIFF | F_BOSS;
  snake.xp_from_skill = "snakestyle";
  snake.sound = "HeroMonkSnakeAttack";
  snake.disabled = true;
  Attack tiger = f.attack("melee_attack");
  blow(tiger, 30, 30, 11.0 / 30);
  tiger.animation = "tiger";
  tiger.cooldown = 8;
  tiger.damage_type = DAMAGE_TRUE;
  // These zeros replace the F_BLOCK flag and the flying and cliff bans that blow() has just set,
  // so they have to come after that call.
  tiger.vis_flags = 0;
  tiger.vis_bans = 0;
  tiger.xp_from_skill = "tigerstyle";
  tiger.sound = "HeroMonkHadoken";
  tiger.disabled = true;
  h->melee->attacks = {a1, a2, a3, snake, tiger};

  Attack dragon = f.attack("area_attack");
  dragon.animation = "dragon";
  dragon.cooldown = 16;
  dragon.hit_time = 26.0 / 30;
  dragon.max_range = 37.5;
  dragon.damage_radius = 50;
  dragon.damage_min = 25;
  dragon.damage_max = 75;
  dragon.damage_type = DAMAGE_TRUE;
  dragon.damage_flags = F_AREA;
  dragon.damage_bans = F_FLYING;
  dragon.vis_flags = F_RANGED;
  dragon.vis_bans = F_FLYING;
  dragon.sound = "HeroMonkFiredragon";
  dragon.disabled = true;
  Attack leopard = f.attack("custom_attack");
  leopard.animations = std::vector<std::string>{"leopard_start", "leopard_hit1", "leopard_end"};
  leopard.cooldown = 10;
  leopard.hit_times = std::vector<double>{6.0 / 30};
  leopard.max_range = 100;
  leopard.loops = 3;
  leopard.damage_min = 10;
  leopard.damage_max = 30;
  leopard.damage_type = DAMAGE_TRUE;
  leopard.hit_fx = "fx_hero_monk_particle";
  leopard.vis_flags = F_STUN | F_RANGED;
  leopard.vis_bans = F_FLYING | F_BOSS | F_WATER | F_CLIFF;
  leopard.sound = "HeroMonkMultihitPunch";
  leopard.disabled = true;
  h->timed_attacks->list = {dragon, leopard};

  auto reduce = f.t("mod_monk_damage_reduction", "modifier", {"monk_damage_reduction"});
  // Equals the first damage_reduction_factor of the snake style; change both together.
  reduce->get<MonkDamageReduction>()->reduction_factor = 0.2;
  reduce->main_script->insert = ScriptInsertFn::named("scripts.mod_monk_damage_reduction.insert");

  templates::animation(f.t("fx_hero_monk_particle", "fx"), "fx_hero_monk_particle");
}

}  // namespace vh2_templates
