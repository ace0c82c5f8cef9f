// The enemies of the halloween region: the bat and the ghost that only travel, the ghoul that
// eats fallen soldiers, the phantom warrior whose aura burns soldiers around it, the vampire
// lady carried in by a bat, and the headless horseman, a mini-boss that rises at a spot, fights
// there for a while and raises other enemies meanwhile; with their auras, the lady's bat and
// drain, and the horseman's pumpkin. The moon enemies are the family's (all/templates_moon.cpp).
// Values are those of the phone build; hit points are scaled by the difficulty patch.
#include "all/templates_parts.h"
#include "vh2/enemies/scripts_enemies_halloween.h"
#include "vh2/enemies/scripts_enemies_sea.h"
#include "vh2/enemies/templates_enemy_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::File;
using templates::sprite;
using templates::still;

using namespace enemy_parts;

// The auras an enemy makes at its insertion, with it as their source.
void auras(File& f, const EntityPtr& e, std::initializer_list<const char*> names) {
  f.add(e, {"auras"});
  for (const char* name : names) {
    Attack a = f.attack("aura_attack");
    a.name = name;
    a.cooldown = 0;
    e->auras->list.push_back(a);
  }
}

void register_travellers(File& f) {
  // Flies and never fights; faster under the moon.
  auto bat = walker(f, {"enemy_bat", 75, 2, 10, "enemy_bat", "portraits_sc_0088", 49, FLIER});
  flier(f, bat);
  bat->vis->flags = F_ENEMY | F_FLYING;
  f.add(bat, {"moon"});
  bat->moon->speed_factor = 1.5;
  auras(f, bat, {"moon_enemy_aura"});
  bat->main_script->update = ScriptUpdateFn::named("scripts.enemy_passive.update");

  // Nothing blocks, stuns, poisons or bleeds it, and no blade or bomb hurts it.
  auto ghost = walker(f, {"enemy_ghost", 100, 0.9, 10, "enemy_ghost", "portraits_sc_0080", 52});
  vanishes(ghost);
  ghost->health->immune_to = DAMAGE_PHYSICAL | DAMAGE_EXPLOSION;
  ghost->vis->bans = F_SKELETON | F_BLOOD | F_DRILL | F_POISON | F_STUN | F_BLOCK;
  ghost->unit->blood_color = BLOOD_NONE;
  ghost->sound_events->insert = {"HWGhosts"};
  ghost->sound_events->death.clear();
  auras(f, ghost, {"ghost_sound_aura"});
  ghost->main_script->update = ScriptUpdateFn::named("scripts.enemy_passive.update");

  auto moan = f.t("ghost_sound_aura", "aura");
  moan->aura->sound_name = "HWGhosts";
  moan->aura->loop_delay = fts(70);
  moan->main_script->update = ScriptUpdateFn::named("scripts.loop_sound_aura.update");
}

void register_fighters(File& f) {
  // Eats the soldier it killed, as the jungle's cannibal does; hits harder under the moon.
  auto ghoul = walker(f, {"enemy_ghoul", 400, 1.8, 20, "enemy_ghoul", "portraits_sc_0082", 56});
  ghoul->health->armor = 0.2;
  ghoul->enemy->melee_slot = v(18, 0);
  {
    Attack& claw = blow(f, ghoul, 15, 25, 1, 0.4);
    claw.sound = "HWZombieAmbient";
    claw.pop = std::vector<std::string>{"pop_sok", "pop_kapow"};
  }
  f.add(ghoul, {"cannibalize", "moon"});
  ghoul->moon->damage_factor = 1.5;
  ghoul->sound_events->insert = {"HWZombieAmbient"};
  ghoul->sound_events->more["cannibalize"] = {"CanibalEating"};
  auras(f, ghoul, {"moon_enemy_aura"});
  ghoul->main_script->update = ScriptUpdateFn::named("scripts.enemy_cannibal.update");

  // No blade or bomb hurts it; its aura burns the soldiers around it while it can do magic.
  auto phantom = walker(f, {"enemy_phantom_warrior", 1000, 0.7, 90, "enemy_phantom_warrior",
                            "portraits_sc_0083", 51, MEDIUM});
  medium(phantom);
  phantom->vis->flags |= F_SPELLCASTER;
  phantom->vis->bans = F_SKELETON | F_BLOOD | F_DRILL | F_POISON;
  phantom->health->immune_to = DAMAGE_PHYSICAL | DAMAGE_EXPLOSION;
  phantom->unit->can_explode = false;
  phantom->unit->show_blood_pool = false;
  phantom->unit->blood_color = BLOOD_NONE;
  phantom->sound_events->death.clear();
  phantom->enemy->melee_slot = v(24, 0);
  blow(f, phantom, 50, 90, 2, 0.4);
  f.add(phantom, {"phantom_warrior"});
  auras(f, phantom, {"phantom_warrior_aura"});

  auto burn = f.t("phantom_warrior_aura", "aura", {"phantom_aura"});
  {
    Aura& a = *burn->aura;
    a.radius = 128;
    a.cycle_time = 0.1;
    a.duration = -1;
    a.damage_max = 3;
    a.damage_min = 3;
    a.damage_type = DAMAGE_TRUE;
    a.vis_flags = F_MOD;
    a.vis_bans = F_ENEMY | F_BOSS;
    PhantomAura& p = *burn->get<PhantomAura>();
    p.hero_damage_factor = 1.0 / 3;
    p.banned_templates = {"soldier_mecha",    "soldier_death_rider",
                          "soldier_skeleton", "soldier_skeleton_knight",
                          "hero_dracolich",   "soldier_dracolich_golem"};
  }
  burn->main_script->update = ScriptUpdateFn::named("scripts.phantom_warrior_aura.update");
}

void register_lady(File& f) {
  // Drains a soldier every 8 s once below 70 % of her hit points, able to do magic.
  auto elvira = walker(f, {"enemy_elvira", 1000, 0.9, 15, "enemy_elvira", "portraits_sc_0091", 58});
  elvira->health->magic_armor = 0.9;
  elvira->unit->hide_after_death = true;
  elvira->sound_events->death.clear();
  elvira->enemy->melee_slot = v(18, 0);
  blow(f, elvira, 20, 40, 1, 0.4);
  {
    Attack drain = f.attack("melee_attack");
    drain.animation = "lifesteal";
    drain.cooldown = 8;
    drain.hit_time = 0.1;
    drain.damage_min = 0;
    drain.damage_max = 0;
    drain.mod = "mod_elvira_lifesteal";
    drain.fn_can = AttackTestFn::named("scripts.enemy_elvira.can_lifesteal");
    elvira->melee->attacks.push_back(drain);
  }
  f.add(elvira, {"lifesteal"});
  elvira->get<Lifesteal>()->health_trigger_factor = 0.7;

  auto drain = f.t("mod_elvira_lifesteal", "modifier", {"moon", "lifesteal_mod"});
  drain->modifier->duration = 0;
  drain->moon->damage_factor = 1.5;
  {
    LifestealMod& m = *drain->get<LifestealMod>();
    m.heal_hp = 300;
    m.damage = 150;
    m.moon_heal_hp_factor = 2;
    m.moon_damage_factor = 1.5;
  }
  drain->main_script->insert = ScriptInsertFn::named("scripts.mod_elvira_lifesteal.insert");

  // Carries her in along a path and lets her go with "raise".
  auto bat = f.t("elvira_bat", "decal_scripted",
                 {"nav_path", "motion", "spawner", "payload_carrier", "render"});
  bat->motion->max_speed = 57.6;
  bat->get<PayloadCarrier>()->payload = "enemy_elvira";
  {
    Sprite& s = sprite(bat);
    s.prefix = "elvira_bat";
    s.name = "idle";
    s.anchor.y = FLIER.anchor_y;
    Sprite& shadow = f.add_sprite(bat);
    shadow.animated = false;
    shadow.prefix.reset();
    shadow.name = "decal_flying_shadow";
    shadow.z = Z_DECALS;
    shadow.anchor.y = 0.5;
  }
  bat->main_script->update = ScriptUpdateFn::named("scripts.elvira_bat.update");
}

void register_horseman(File& f) {
  // Rises where the points spawner puts it, holds that spot for its lifespan, and sinks.
  auto rider = walker(f, {"enemy_headless_horseman", 500, 3.5, 200, "enemy_headless_horseman",
                          "portraits_sc_0089", std::nullopt});
  rider->vis->flags = F_ENEMY | F_BOSS | F_MINIBOSS;
  rider->vis->bans = F_SKELETON | F_BLOOD;
  rider->enemy->lives_cost = 0;
  rider->enemy->melee_slot = v(22, 0);
  rider->unit->hide_after_death = true;
  rider->unit->can_explode = false;
  rider->unit->blood_color = BLOOD_NONE;
  rider->sound_events->insert = {"HWHeadlessHorsemanLaugh", "HWHeadlessHorsemanEntry"};
  rider->sound_events->death.clear();
  blow(f, rider, 50, 90, 2, 0.4);
  shot(f, rider, "headless_horseman_pumpkin", 40, 190, 4, fts(28), "shoot");
  f.add(rider, {"lifespan", "idle_flip", "headless_horseman"});
  rider->lifespan->duration = 15;
  rider->idle_flip->cooldown = 3;
  rider->idle_flip->last_dir = -1;
  rider->idle_flip->walk_dist = 30;
  auras(f, rider, {"headless_horseman_spawner_aura"});
  rider->main_script->update = ScriptUpdateFn::named("scripts.enemy_headless_horseman.update");

  // Enemies standing where it lands are never hurt.
  auto pumpkin = f.t("headless_horseman_pumpkin", "bomb");
  {
    Bullet& b = *pumpkin->bullet;
    b.damage_min = 50;
    b.damage_max = 70;
    b.damage_radius = 40;
    b.damage_type = DAMAGE_EXPLOSION;
    b.damage_bans = F_ENEMY;
    b.damage_flags = F_AREA;
    b.flight_time = fts(20);
    b.pop.reset();
    b.pop_chance.reset();
    b.pop_conds.reset();
  }
  pumpkin->sound_events->insert.clear();
  still(pumpkin, "HalloweenRider_bomb");
  templates::bind(*pumpkin->main_script, "scripts.enemy_bomb",
                  templates::INSERT | templates::UPDATE);

  auto raiser = f.t("headless_horseman_spawner_aura", "aura", {"spawner"});
  raiser->spawner->cycle_time = 10;
  raiser->aura->duration = -1;
  raiser->main_script->update =
      ScriptUpdateFn::named("scripts.headless_horseman_spawner_aura.update");
}

}  // namespace

void register_enemies_halloween(File& f) {
  vh2_scripts::register_halloween_components(f.E);
  register_travellers(f);
  register_fighters(f);
  register_lady(f);
  register_horseman(f);
}

}  // namespace vh2_templates
