// The towers that stages place ready-made on chosen holders: the city archer tower of the
// first two stages, which shoots free and opens no menu, and the four mercenary camps, where
// the player buys soldiers one at a time (the soldiers are in templates_mercenaries.cpp). Also
// the trails of the two bombs that stages throw: the volcano's lava bomb and the gunboat's.
#include <string>

#include "all/templates_parts.h"
#include "lib/zcore/math.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::animated_at;
using templates::bind;
using templates::File;
using templates::INSERT;
using templates::nth;
using templates::sprite;
using templates::still;
using templates::still_at;
using templates::UPDATE;

void city_tower(File& f) {
  auto t = f.t("tower_archer_hammerhold", "tower", {"attacks"});
  t->tower->type = "archer_hammerhold";  // an empty menu
  t->tower->level = 1;
  t->tower->price = 0;
  t->info->portrait = tower_portrait(19);
  bind(*t->main_script, "scripts.tower_archer", INSERT | UPDATE);
  t->attacks->range = 166.4;
  {
    // One archer; the generic visibility lets it shoot at fliers.
    Attack a = f.attack("bullet_attack");
    a.bullet = "arrow_hammerhold";
    a.cooldown = 0.7;
    a.shoot_time = fts(5);
    a.bullet_start_offset = std::vector<Point>{v(0, 50)};
    t->attacks->list = {a};
  }
  still_at(f, t, 1, "terrain_archer_%04i", v(0, 12)).hidden = true;
  still_at(f, t, 2, "city_tower", v(0, 28));
  Sprite& shooter = animated_at(f, t, 3, "shooterarcherhammerhold", "idleDown", v(0, 59));
  shooter.angles =
      AngleSets{{"idle", {"idleUp", "idleDown"}}, {"shoot", {"shootingUp", "shootingDown"}}};

  auto arrow = f.t("arrow_hammerhold", "arrow");
  arrow->bullet->damage_min = 5;
  arrow->bullet->damage_max = 10;
}

void camps(File& f) {
  // The base: it sells nothing itself (no stage places it and its type has no menu).
  auto base = f.t("tower_barrack_pirates", "tower", {"barrack"});
  base->tower->type = "mercenaries_pirates";
  base->tower->level = 1;
  // A camp lives for the whole battle: no curse of the enemies' reaches it.
  base->tower->can_be_mod = false;
  base->info->fn = InfoFn::named("scripts.tower_barrack_mercenaries.get_info");
  base->info->portrait = tower_portrait(14);
  base->main_script->update = ScriptUpdateFn::named("scripts.tower_barrack_mercenaries.update");
  // Its soldiers are killed and removed with it.
  base->main_script->remove = ScriptInsertFn::named("scripts.tower_barrack.remove");
  still_at(f, base, 1, "terrain_barrack_%04i", v(0, 10));
  // Sprite 2 is the camp with its door, which opens for every bought soldier.
  animated_at(f, base, 2, "tower_merc_camp_pirates", "idle", v(0, 35)).loop = false;
  base->barrack->soldier_type = "soldier_pirate_captain";
  base->barrack->rally_range = 145.28;
  base->barrack->respawn_offset = v(0, 0);

  f.t("tower_barrack_pirates_w_flamer", "tower_barrack_pirates")->tower->type =
      "mercenaries_pirates_w_flamer";
  f.t("tower_barrack_pirates_w_anchor", "tower_barrack_pirates")->tower->type =
      "mercenaries_pirates_w_anchor";

  auto amazons = f.t("tower_barrack_amazonas", "tower_barrack_pirates");
  amazons->tower->type = "mercenaries_amazonas";
  amazons->info->portrait = tower_portrait(15);
  sprite(amazons, 2).prefix = "tower_merc_camp_amazonas";
  amazons->barrack->soldier_type = "soldier_amazona";
  amazons->sound_events->change_rally_point = {"AmazonTaunt"};

  auto desert = f.t("tower_barrack_mercenaries", "tower_barrack_pirates");
  desert->tower->type = "mercenaries_desert";
  desert->info->portrait = tower_portrait(13);
  sprite(desert, 2).prefix = "tower_merc_camp_desert";
  // Two fires before the camp, the second a little behind the first.
  for (int i : {3, 4}) {
    Sprite& fire = nth(f, desert, i);
    fire.animated = true;
    fire.prefix.reset();
    fire.name = "tower_merc_camp_desert_fire";
    fire.offset = v(i == 3 ? -23 : 23, 15);
    fire.ts = i == 3 ? 0 : 0.08;
  }
  desert->barrack->soldier_type = "soldier_legionnaire";
  desert->barrack->rally_range = 145.28;
  desert->barrack->respawn_offset = v(0, 0);
}

void bomb_trails(File& f) {
  auto volcano = f.t("ps_bomb_volcano", {}, {"pos", "particle_system"});
  {
    ParticleSystem& p = *volcano->particle_system;
    p.name = "Stage9_lavaShotParticle";
    p.animated = false;
    p.alphas = {200, 0};
    p.emission_rate = 60;
    p.emit_spread = km::pi;
    p.loop = false;
    p.particle_lifetime = {0.4, 0.6};
    p.scales_x = std::vector<double>{1, 1.5};
    p.scales_y = std::vector<double>{1, 1.5};
    p.scale_same_aspect = true;
    p.scale_var = std::vector<double>{0.6, 1.2};
  }
  auto gunboat = f.t("ps_bomb_gunboat", "ps_bomb_volcano");
  {
    ParticleSystem& p = *gunboat->particle_system;
    p.name = "bomb_gunboat_particle";
    p.animated = true;
    p.emission_rate = 120;
    p.particle_lifetime = {0.15, 0.25};
    p.scales_x = std::vector<double>{1, 1.7};
    p.scales_y = std::vector<double>{1, 1.7};
    p.scale_var = std::vector<double>{0.8, 1.2};
  }
}

}  // namespace

void register_stage_towers(File& f) {
  city_tower(f);
  camps(f);
  bomb_trails(f);
}

}  // namespace vh2_templates
