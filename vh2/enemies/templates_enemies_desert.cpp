// The enemies of the desert region: fourteen enemies (the small genie its boss makes among
// them), the mummy wizard's bolt with its hit effect, and its sarcophagus. Values are those of
// the phone build; hit points written as one number are scaled by the difficulty patch, those
// written per difficulty are taken as they stand.
#include "all/templates_parts.h"
#include "vh2/enemies/scripts_enemies_desert.h"
#include "vh2/templates.h"
#include "vh2/enemies/templates_enemy_parts.h"

namespace vh2_templates {

namespace {

using templates::File;
using templates::melee_attack;
using templates::sprite;

using namespace enemy_parts;

// The wasps buzz as they pass each node.
void wasp_flier(File& f, const EntityPtr& e) {
  flier(f, e);
  e->sound_events->new_node = {"WaspTaunt"};
  e->sound_events->new_node_args = zcore::Value::map({{"gain", zcore::Value::list({0.3, 0.6})}});
}

void register_walkers(File& f) {
  auto bouncer = walker(f, {"enemy_bouncer", PerDifficulty::of({40, 50, 60}), 0.9, 5,
                            "enemy_desertthug", "portraits_sc_0027", 1});
  blow(f, bouncer, 2, 6, 1, 0.4);

  auto raider =
      walker(f, {"enemy_desert_raider", 200, 1, 16, "enemy_desertraider", "portraits_sc_0028", 2});
  raider->health->armor = 0.3;
  blow(f, raider, 6, 10, 1.2, 0.4);

  // Wolves slip away from soldiers' blows (never from arrows) without breaking their own.
  struct Wolf {
    const char* name;
    PerDifficulty hp;
    double speed;
    int gold;
    const char* prefix;
    const char* portrait;
    int enc_icon;
    double magic_armor, lo, hi, cooldown, hit, dodge;
  };
  for (const Wolf& w : {Wolf{"enemy_desert_wolf_small", PerDifficulty::of({25, 30, 35}), 2.5, 5,
                             "enemy_wulf", "portraits_sc_0033", 8, 0, 1, 3, 1, fts(14), 0.3},
                        Wolf{"enemy_desert_wolf", 120, 2, 10, "enemy_desertwolf",
                             "portraits_sc_0034", 9, 0.5, 12, 18, fts(44), fts(8), 0.5}}) {
    auto e = walker(f, {w.name, w.hp, w.speed, w.gold, w.prefix, w.portrait, w.enc_icon});
    blow(f, e, w.lo, w.hi, w.cooldown, w.hit).sound_hit = "WolfAttack";
    f.add(e, {"dodge"});
    e->dodge->chance = w.dodge;
    e->dodge->silent = true;
    e->health->magic_armor = w.magic_armor;
    e->vis->bans = F_SKELETON;
    vanishes(e);
    e->sound_events->death = {"DeathPuff"};
    e->sound_events->death_by_explosion = {"DeathPuff"};
  }

  // The immortal's fallen rises from its corpse the moment it dies, 2 nodes ahead on its
  // sub-path; none when it was eaten.
  auto immortal =
      walker(f, {"enemy_immortal", 360, 0.8, 24, "enemy_immortal", "portraits_sc_0029", 3});
  immortal->health->armor = 0.6;
  immortal->enemy->lives_cost = 2;
  blow(f, immortal, 12, 28, 1, fts(22));
  immortal->vis->bans = F_SKELETON;
  vanishes(immortal);
  immortal->sound_events->death = {"DeathPuff"};
  f.add(immortal, {"death_spawns"});
  immortal->death_spawns->name = "enemy_fallen";
  immortal->death_spawns->quantity = 1;
  immortal->death_spawns->concurrent_with_death = true;
  immortal->death_spawns->spawn_animation = "raise";

  // It pays nothing: the immortals and sarcophagi that raise it are the bounty.
  auto fallen = walker(f, {"enemy_fallen", 120, 0.7, 0, "enemy_fallen", "portraits_sc_0032", 7});
  blow(f, fallen, 12, 28, 1, fts(20));
  fallen->vis->bans = F_SKELETON | F_POLYMORPH;
  fallen->unit->can_explode = false;
  fallen->unit->show_blood_pool = false;
  fallen->unit->blood_color = BLOOD_GRAY;
  fallen->health->dead_lifetime = 3;
  fallen->sound_events->death = {"DeathSkeleton"};
  fallen->main_script->remove = ScriptInsertFn::named("scripts.enemy_basic.remove");

  // Its stats show its melee blow: the arrow is what it shoots from afar.
  auto archer = walker(
      f, {"enemy_desert_archer", 180, 1.2, 12, "enemy_desertarcher", "portraits_sc_0030", 4});
  archer->health->magic_armor = 0.3;
  blow(f, archer, 10, 20, 1, 0.2);
  shot(f, archer, "arrow_desert_archer", 25.6, 147.2, 1.4, fts(5), "rangedAttack");

  // Claws every second; whenever the sting's 10 s have passed it stings instead, poisoning a
  // target that does not ban poison (the longer cooldown is tried first).
  auto scorpion = walker(
      f, {"enemy_scorpion", 500, 0.8, 28, "enemy_scorpion", "portraits_sc_0036", 11, MEDIUM});
  scorpion->health->armor = 0.85;
  scorpion->enemy->lives_cost = 2;
  medium(scorpion);
  {
    Attack sting = blow(f, scorpion, 12, 28, 1, fts(20));
    sting.animation = "poison";
    sting.cooldown = 10;
    sting.hit_time = fts(20);
    sting.damage_min.reset();
    sting.damage_max.reset();
    sting.mod = "mod_poison";
    sting.vis_flags = F_POISON;
    scorpion->melee->attacks.push_back(sting);
  }
  scorpion->vis->bans = F_SKELETON;
  scorpion->unit->blood_color = BLOOD_GREEN;
  scorpion->sound_events->death = {"DeathEplosion"};

  // Walks burrowed, safe from shots, area blows, modifiers and polymorph, and surfaces to
  // fight the soldier that blocks it.
  auto tremor = walker(f, {"enemy_tremor", 120, 1.5, 10, "enemy_tremor", "portraits_sc_0035", 10});
  blow(f, tremor, 4, 8, 1, 0.4);
  f.add(tremor, {"burrow"});
  if (Burrow* b = tremor->get<Burrow>()) {
    b->bans_below_surface = F_RANGED | F_SKELETON | F_MOD | F_AREA | F_POLYMORPH;
    b->bans_above_surface = F_SKELETON;
    tremor->vis->bans = b->bans_below_surface;
  }
  tremor->sound_events->death = {"DeathEplosion"};
  tremor->main_script->update = ScriptUpdateFn::named("scripts.enemy_tremor.update");

  // A soldier blocking the executioner dies at the first blow; a hero takes 30-60 every 1.5 s.
  // Both blows share one cooldown and the killing one is tried first.
  auto executioner = walker(f, {"enemy_executioner", 2000, 0.6, 130, "enemy_executioner",
                                "portraits_sc_0031", 5, MEDIUM});
  executioner->enemy->lives_cost = 2;
  medium(executioner);
  executioner->unit->can_explode = false;
  executioner->health->dead_lifetime = 3;
  executioner->sound_events->death = {"DeathBig"};
  {
    Attack& a = blow(f, executioner, 30, 60, 1.5, 0.5);
    executioner->melee->cooldown = 1.5;
    a.cooldown.reset();
    a.shared_cooldown = true;
    a.sound_hit = "AreaAttack";
    a.hit_fx = "fx_ground_hit";
    a.hit_decal = "decal_ground_hit";
    a.hit_offset = v(30, 0);
    a.dodge_time = fts(11);
    Attack kill = a;
    kill.instakill = true;
    kill.vis_bans = F_HERO;
    executioner->melee->attacks = {kill, a};
  }

  auto efreeti = walker(f, {"enemy_efreeti_small", 250, 1, 20, "enemy_efreeti_small",
                            "portraits_sc_0039", 15, MEDIUM});
  efreeti->enemy->lives_cost = 2;
  medium(efreeti);
  blow(f, efreeti, 30, 60, 2, 0.4);
  vanishes(efreeti);
  efreeti->sound_events->death = {"DeathPuff"};
}

void register_wasps(File& f) {
  auto wasp = walker(f, {"enemy_wasp", 80, 1.3, 8, "enemy_wasp", "portraits_sc_0037", 12, FLIER});
  wasp_flier(f, wasp);
  wasp->main_script->update = ScriptUpdateFn::named("scripts.enemy_passive.update");

  // Five wasps fly out when it dies: two 3 nodes ahead on the other lanes, three 3 behind.
  auto queen = walker(
      f, {"enemy_wasp_queen", 400, 1, 40, "enemy_wasp_queen", "portraits_sc_0038", 13, FLIER});
  wasp_flier(f, queen);
  queen->enemy->lives_cost = 5;
  queen->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  queen->main_script->update = ScriptUpdateFn::named("scripts.enemy_passive.update");
  f.add(queen, {"death_spawns"});
  queen->death_spawns->name = "enemy_wasp";
  queen->death_spawns->quantity = 5;
  queen->death_spawns->spread_nodes = 3;
  queen->death_spawns->concurrent_with_death = true;
}

void register_munra(File& f) {
  auto munra = walker(f, {"enemy_munra", 1000, 0.4, 100, "enemy_munra", "portraits_sc_0032", 6});
  munra->vis->flags |= F_SPELLCASTER;
  munra->vis->bans = F_SKELETON;
  vanishes(munra);
  munra->sound_events->death = {"DeathPuff"};
  blow(f, munra, 30, 60, 1, fts(13));
  shot(f, munra, "bolt_munra", 25.6, 115.2, 1.3, fts(11), "ranged_attack");
  f.add(munra, {"count_group", "timed_attacks", "munra_casts"});
  munra->count_group->name = "enemy_munra";
  {
    Attack sarcophagus = f.attack("spawn_attack");
    sarcophagus.animation = "summon";
    sarcophagus.cooldown = 8;
    sarcophagus.spawn_time = 0.4;
    sarcophagus.sound = "SandwraithCoffin";
    sarcophagus.entity = "munra_sarcophagus";
    Attack heal = f.attack("mod_attack");
    heal.animation = "heal";
    heal.cooldown = 8;
    heal.shoot_time = fts(13);
    heal.sound = "EnemyHealing";
    heal.mod = "mod_munra_heal";
    munra->timed_attacks->list = {sarcophagus, heal};
  }
  munra->main_script->update = ScriptUpdateFn::named("scripts.enemy_munra.update");

  // Flies where it was aimed and hits there, unless the target died, came to ban shots or
  // moved more than 50 px from that point; turns along its path.
  auto bolt = f.t("bolt_munra", "bolt_enemy", {"endless"});
  bolt->bullet->damage_min = 20;
  bolt->bullet->damage_max = 40;
  bolt->bullet->min_speed = 30;
  bolt->bullet->max_speed = 390;
  bolt->bullet->max_track_distance = 50;
  bolt->bullet->align_with_trajectory = true;
  bolt->bullet->hit_fx = "fx_bolt_munra_hit";
  sprite(bolt).prefix = "bolt_munra";
  sprite(bolt).name = "flying";
  bolt->endless->factor_map =
      std::vector<EndlessFactor>{{"enemy_munra.rangedDamage", "bullet.damage_min", true},
                                 {"enemy_munra.rangedDamage", "bullet.damage_max", true}};

  auto hit = f.t("fx_bolt_munra_hit", "fx");
  templates::animation(hit, "bolt_munra_hit");

  // Raises four fallen 2.5 s apart on the side lanes 1 and 3 in turn, 5 nodes past its own,
  // each walking out of it first; stops early while the group its wizard gave it is full.
  auto sarcophagus = f.t("munra_sarcophagus", "decal_scripted", {"spawner"});
  sarcophagus->main_script->update = ScriptUpdateFn::named("scripts.enemies_spawner.update");
  {
    Sprite& s = sprite(sarcophagus);
    s.prefix = "munra_sarcophagus";
    s.name = "start";
    s.flip_x = true;
    s.anchor.y = 0.2;
  }
  Spawner& sp = *sarcophagus->spawner;
  sp.entity = "enemy_fallen";
  sp.count = 4;
  sp.cycle_time = 2.5;
  sp.allowed_subpaths = {1, 3};
  sp.pos_offset = v(0, 1);
  sp.node_offset = 5;
  sp.initial_spawn_animation = "idle";
  sp.forced_waypoint_offset = v(-25, 1);
  sp.animation_start = "start";
  sp.animation_end = "end";
}

}  // namespace

void register_enemies_desert(File& f) {
  vh2_scripts::register_desert_components(f.E);
  register_walkers(f);
  register_wasps(f);
  register_munra(f);
}

}  // namespace vh2_templates
