// The shared projectiles: the empty base, arrows, the straight shot, three artillery bombs and
// two magic bolts. Each binds the flight script of its kind; the shooter fills from, to, the
// target and the level when it creates one.
#include "all/templates_parts.h"
#include "lib/zcore/math.h"

namespace templates {

void register_bullets(File& f) {
  auto bullet = f.t("bullet", {}, {"bullet", "pos", "render", "sound_events", "main_script"});
  sprite(bullet).z = Z_BULLETS;

  auto arrow = f.t("arrow", "bullet");
  bind(*arrow->main_script, "scripts.arrow", INSERT | UPDATE);
  still(arrow, "arrow");
  arrow->sound_events->insert = {"ArrowSound"};
  {
    Bullet& b = *arrow->bullet;
    b.damage_min = 0;
    b.damage_max = 0;
    b.damage_type = DAMAGE_PHYSICAL;
    b.flight_time = fts(22);
    b.hit_distance = 22;
    b.predict_target_pos = true;
    b.prediction_error = true;
    b.hide_radius = 6;
    b.hit_blood_fx = "fx_blood_splat";
    b.miss_decal = "decal_arrow";
    b.miss_fx_water = "fx_splash_small";
    b.pop = std::vector<std::string>{"pop_shunt", "pop_oof"};
    b.pop_chance = 1;
    b.pop_conds = DR_KILL;
  }

  // The ranged legionnaire reinforcement's shot.
  auto legionnaire = f.t("arrow_legionnaire", "arrow");
  legionnaire->bullet->damage_min = 15;
  legionnaire->bullet->damage_max = 30;
  legionnaire->bullet->flight_time = fts(20);

  // A base: its children give the speeds.
  auto shotgun = f.t("shotgun", "bullet");
  bind(*shotgun->main_script, "scripts.shotgun", INSERT | UPDATE);
  still(shotgun, "bullet");
  {
    Bullet& b = *shotgun->bullet;
    b.damage_min = 0;
    b.damage_max = 0;
    b.damage_type = DAMAGE_PHYSICAL;
    b.hide_radius = 25;
    b.max_track_distance = REF_H / 6;
    b.pop = std::vector<std::string>{"pop_aack"};
    b.pop_chance = 1;
    b.pop_conds = DR_KILL;
  }

  // The artillery shells of levels 1 to 3.
  // Carries the artillery upgrades' chances, which the upgrades put.
  auto bomb = f.t("bomb", "bullet", {"sound_events", "bomb_upgrades"});
  bind(*bomb->main_script, "scripts.bomb", INSERT | UPDATE);
  still(bomb, "bombs_0001");
  bomb->sound_events->insert = {"BombShootSound"};
  bomb->sound_events->hit = {"BombExplosionSound"};
  bomb->sound_events->hit_water = {"SMWaterExplosion"};
  {
    Bullet& b = *bomb->bullet;
    b.damage_min = 8;
    b.damage_max = 15;
    b.damage_type = DAMAGE_EXPLOSION;
    b.damage_radius = 62.4;
    b.damage_flags = F_AREA;
    b.flight_time = fts(31);
    b.hide_radius = 8;
    b.rotation_speed = 600 * km::pi / 180;
    b.hit_fx = "fx_explosion_small";
    b.hit_fx_water = "fx_explosion_water";
    b.hit_decal = "decal_bomb_crater";
    b.pop = std::vector<std::string>{"pop_kboom"};
  }

  auto dynamite = f.t("bomb_dynamite", "bomb");
  still(dynamite, "bombs_0002");
  dynamite->bullet->damage_min = 20;
  dynamite->bullet->damage_max = 40;
  dynamite->bullet->damage_radius = 62.4;

  auto black = f.t("bomb_black", "bomb");
  still(black, "bombs_0003");
  black->bullet->damage_min = 30;
  black->bullet->damage_max = 60;
  black->bullet->damage_radius = 67.2;
  black->bullet->align_with_trajectory = true;

  auto bolt = f.t("bolt", "bullet");
  bind(*bolt->main_script, "scripts.bolt", INSERT | UPDATE);
  sprite(bolt).prefix = "bolt";
  sprite(bolt).anchor = v(0.4875, 0.4423077);
  bolt->sound_events->insert = {"BoltSound"};
  {
    Bullet& b = *bolt->bullet;
    b.damage_min = 0;
    b.damage_max = 0;
    b.damage_type = DAMAGE_MAGICAL;
    b.acceleration_factor = 0.05;
    b.min_speed = 30;
    b.max_speed = 300;
    b.max_track_distance = REF_H / 6;
    b.hit_fx = "fx_bolt_hit";
    b.pop = std::vector<std::string>{"pop_zap"};
    b.pop_conds = DR_KILL;
  }

  // The enemies' bolts: no pop.
  auto bolt_enemy = f.t("bolt_enemy", "bolt");
  bind(*bolt_enemy->main_script, "scripts.bolt_enemy", INSERT | UPDATE);
  bolt_enemy->bullet->damage_type = DAMAGE_PHYSICAL;
  bolt_enemy->bullet->pop.reset();
  bolt_enemy->bullet->pop_chance.reset();
  bolt_enemy->bullet->pop_conds.reset();
}

}  // namespace templates
