// The mercenaries that camps sell (legionnaire, djinn, corsair captain, flame thrower, anchor
// fighter, amazon) with what they bring: the djinn's spell and its three trinkets, the flame
// thrower's fire bottle, the amazon's heal on kills. Also the pirate hero's exploding barrel with
// its fragments and its kraken, whose scripts come with that hero.
//
// Every mercenary is a barrack soldier that is never trained again: its stats record shows no
// respawn time and its body lies 2 s.
#include <fmt/printf.h>

#include <string>

#include "all/templates_parts.h"
#include "lib/zcore/math.h"
#include "vh2/heroes/scripts_mercenaries.h"
#include "vh2/scenery/scripts_prop_effects.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::animation;
using templates::bind;
using templates::File;
using templates::INSERT;
using templates::melee_attack;
using templates::sprite;
using templates::still;
using templates::UPDATE;

// One row of the table in mercenaries(). The rows are filled by position and seven neighbouring
// fields are doubles, so two swapped numbers still compile.
struct Mercenary {
  const char* name;
  // hit_frames counts animation frames and goes through fts before use; cooldown is taken as it
  // stands. regen is the health that goes with the fixed regeneration cooldown of 0.5 set below.
  double hp_max, damage_min, damage_max, cooldown, hit_frames, regen, price;
  int portrait;  // the info bar's frame on phone and tablet
  int portrait_elsewhere;
  const char* names;  // the random name's format
  const char* taunt;
};

// What every mercenary shares, over the first line's barrack soldier.
EntityPtr mercenary(File& f, const Mercenary& m) {
  // Starts from the militia soldier's record, so whatever is not set below stays as that template
  // has it. The pointer is returned so that a caller can add what only its mercenary has.
  auto t = f.t(m.name, "soldier_militia");
  t->info->fn = InfoFn::named("scripts.soldier_mercenary.get_info");
  // The number is padded to four digits: 22 gives "portraits_sc_0022" on phone and tablet and
  // "info_portraits_soldiers_0022" elsewhere.
  t->info->portrait =
      fmt::sprintf(IS_PHONE_OR_TABLET ? "portraits_sc_%04i" : "info_portraits_soldiers_%04i",
                   IS_PHONE_OR_TABLET ? m.portrait : m.portrait_elsewhere);
  t->info->random_name_format = m.names;
  t->info->random_name_count = 10;
  t->health->hp_max = m.hp_max;
  t->health->armor = 0;
  t->health->dead_lifetime = 2;
  // A reference into the template's own attack, so the four lines below change the record itself
  // and not a copy.
  Attack& a = melee_attack(t);
  a.damage_min = m.damage_min;
  a.damage_max = m.damage_max;
  a.cooldown = m.cooldown;
  a.hit_time = fts(m.hit_frames);
  t->melee->range = 64;
  t->regen->health = m.regen;
  t->regen->cooldown = 0.5;
  t->motion->max_speed = 75;
  t->unit->price = m.price;
  t->sound_events->insert = {m.taunt};
  t->sound_events->change_rally_point = {m.taunt};
  // The template's name doubles as the sprite prefix, so renaming a mercenary also changes the
  // prefix of its animations.
  sprite(t).prefix = m.name;
  return t;
}

// Lays out the table first, then builds each record from its row. The spell, bullet and modifier
// that some of them use are given here by name only; companions() defines them under the same
// names.
void mercenaries(File& f) {
  const Mercenary legionnaire{"soldier_legionnaire",
                              250,
                              20,
                              40,
                              1,
                              5,
                              25,
                              75,
                              22,
                              22,
                              "SOLDIER_LEGIONNAIRE_RANDOM_%i_NAME",
                              "LegionnaireTaunt"};
  const Mercenary djinn{
      "soldier_djinn", 350, 20, 40, 1, 5, 20, 150, 23, 23, "SOLDIER_DJINN_RANDOM_%i_NAME",
      "GenieTaunt"};
  const Mercenary captain{
      "soldier_pirate_captain",         250,           15, 30, 1, 6, 20, 75, 24, 24,
      "SOLDIER_PIRATES_RANDOM_%i_NAME", "PiratesTaunt"};
  const Mercenary flamer{
      "soldier_pirate_flamer",          125,           15, 30, 1, 5, 20, 150, 25, 25,
      "SOLDIER_PIRATES_RANDOM_%i_NAME", "PiratesTaunt"};
  // The slowest striker of the table, with one blow in 2 s, and the row where the two portrait
  // numbers lie far apart: 79 on phone and tablet, 26 elsewhere.
  const Mercenary anchor{
      "soldier_pirate_anchor", 600, 20, 40, 2, 5, 30, 130, 79, 26, "SOLDIER_PIRATES_RANDOM_%i_NAME",
      "PirateBigTaunt"};
  const Mercenary amazon{
      "soldier_amazona", 300, 14, 36, 1, 7, 30, 75, 26, 27, "SOLDIER_AMAZONAS_RANDOM_%i_NAME",
      "AmazonTaunt"};

  mercenary(f, legionnaire);

  // Every 15 s the foremost enemy in reach that may be changed, walks and is no boss.
  auto d = mercenary(f, djinn);
  // The component has to be added before the block below reaches through timed_attacks.
  f.add(d, {"timed_attacks"});
  {
    // Filled as a separate value and copied in at the end. The assignment there replaces the whole
    // list, so this spell is the djinn's one timed attack.
    Attack spell = f.attack("spell_attack");
    spell.spell = "spell_djinn";
    spell.min_range = 0;
    spell.max_range = 145.28;
    spell.cooldown = 15;
    spell.cast_time = fts(9);
    spell.animation = "cast";
    spell.vis_flags = F_POLYMORPH;
    spell.vis_bans = F_FLYING | F_BOSS;
    d->timed_attacks->list = {spell};
  }
  d->unit->hide_after_death = true;
  d->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;

  auto c = mercenary(f, captain);
  f.add(c, {"pickpocket"});
  // A fraction: 0.3 is three times in ten. The sum then lies between the two bounds below.
  c->pickpocket->chance = 0.3;
  c->pickpocket->steal_min = 2;
  c->pickpocket->steal_max = 6;
  c->pickpocket->fx = "fx_coin_jump";

  // Throws where its enemy will be when the bottle lands; the throw is heard through the
  // bottle's own insert sound.
  auto fl = mercenary(f, flamer);
  f.add(fl, {"ranged"});
  {
    // front() relies on the ranged component arriving with an attack already in its list; on an
    // empty list it would be undefined.
    Attack& bottle = fl->ranged->attacks.front();
    bottle.bullet = "bomb_molotov";
    bottle.animation = "ranged_attack";
    bottle.min_range = 25.6;
    bottle.max_range = 166.4;
    bottle.cooldown = 1 + fts(15);
    bottle.shoot_time = fts(5);
    // The time from the start of the throw to the landing: 5 frames until the bottle leaves the
    // hand plus the 18 frames of flight set in companions(). Change either and this has to follow,
    // or the bottle lands beside a walking enemy.
    bottle.node_prediction = fts(23);
    bottle.ignore_hit_offset = true;
    bottle.vis_bans = F_FLYING;
  }

  auto an = mercenary(f, anchor);
  an->unit->size = UNIT_SIZE_MEDIUM;
  an->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;

  // One cooldown for both blows; the whirlwind only on the enemy of the blow before.
  auto am = mercenary(f, amazon);
  f.add(am, {"track_kills", "auras"});
  am->track_kills->mod = "amazona_heal_mod";
  am->melee->cooldown = 1;
  // The ordinary blow joins the cooldown of the melee component, set to the same 1 s as in the
  // table; the second attack below joins it too.
  melee_attack(am).shared_cooldown = true;
  {
    Attack w = f.attack("area_attack");
    w.animation = "attack_2";
    w.chance = 0.3;
    // The same bounds as in the amazon's table row, written a second time, so a change to one does
    // not reach the other.
    w.damage_min = 14;
    w.damage_max = 36;
    w.damage_type = DAMAGE_PHYSICAL;
    w.damage_radius = 51.2;
    w.hit_time = fts(8);
    w.damage_bans = F_FLYING | F_FRIEND | F_HERO;
    w.shared_cooldown = true;
    w.not_first = true;
    w.signal = DeepValue(zcore::Value("whirlwind"));
    // Appended behind the ordinary blow. Growing the list may move its elements, so a reference
    // taken earlier from melee_attack must not be used after this.
    am->melee->attacks.push_back(w);
  }
}

void companions(File& f) {
  auto spell = f.t("spell_djinn", "spell", {"djinn_spell"});
  bind(*spell->main_script, "scripts.spell_djinn", INSERT | UPDATE);
  // Names the three effects defined right below; a further trinket needs both an entry here and a
  // template of that name.
  spell->get<DjinnSpell>()->fx_options = {"fx_djinn_frog", "fx_djinn_chest", "fx_djinn_harp"};

  animation(f.t("fx_djinn_frog", "fx"), "fx_djinn_frog");
  // Counts up with the loop, so the order of names picks the picture: the chest gets
  // soldier_djinn_polyshapes_0001, the harp 0002.
  int shape = 1;
  for (const char* name : {"fx_djinn_chest", "fx_djinn_harp"}) {
    auto t = f.t(name, "decal_timed");
    still(t, fmt::sprintf("soldier_djinn_polyshapes_%04i", shape++));
    t->timed->duration = 4;
  }

  // Hurts most at its centre, least at its edge.
  auto bottle = f.t("bomb_molotov", "bomb");
  still(bottle, "proy_molotov");
  bottle->bullet->flight_time = fts(18);
  bottle->bullet->damage_min = 10;
  bottle->bullet->damage_max = 30;
  bottle->bullet->damage_radius = 48;
  bottle->bullet->hit_fx = "fx_explosion_molotov";
  bottle->sound_events->insert = {"AxeSound"};
  animation(f.t("fx_explosion_molotov", "fx"), "explosion_molotov");

  auto heal = f.t("amazona_heal_mod", "modifier", {"render", "heal_on_kill"});
  bind(*heal->main_script, "scripts.mod_heal_on_kill", INSERT | UPDATE);
  heal->heal_on_kill->hp = 50;
  // Shown once at each heal.
  animation(heal, "mod_amazona_heal").loop = false;
  sprite(heal).z = Z_EFFECTS;
}

void pirate_hero_effects(File& f) {
  auto barrel = f.t("pirate_exploding_barrel", "bomb", {"exploding_barrel"});
  // Replaces the update script alone; the insert script stays whatever the bomb template has.
  barrel->main_script->update = ScriptUpdateFn::named("scripts.pirate_exploding_barrel.update");
  still(barrel, "hero_pirate_barrelProyectile");
  {
    Bullet& b = *barrel->bullet;
    b.flight_time = fts(20);
    // One unit per frame, per frame, turned into seconds and pointing down. With frames of 1/30 s,
    // for example, it would be -900.
    b.g = -1 / (fts(1) * fts(1));
    b.damage_min = 0;
    b.damage_max = 0;
    b.hide_radius.reset();
    b.hit_fx = "fx_barrel_explosion";
  }
  barrel->sound_events->hit.clear();
  barrel->sound_events->insert = {"HeroPirateExplosiveBarrel"};
  // Like the damage above, zero in the template: a barrel made from it and left unchanged carries
  // no fragments.
  barrel->get<ExplodingBarrel>()->fragments = 0;
  animation(f.t("fx_barrel_explosion", "fx"), "barrel_explosion").z = Z_BULLETS;

  auto fragment = f.t("barrel_fragment", "bomb");
  {
    Bullet& b = *fragment->bullet;
    b.align_with_trajectory = true;
    b.flight_time = fts(16);
    b.g = -1 / (fts(1) * fts(1));
    b.damage_min = 0;
    b.damage_max = 0;
    b.damage_radius = 38.4;
    b.hit_fx = "fx_fragment_ground_explosion";
    b.hit_decal = "decal_bomb_crater";
    b.particles_name = "ps_barrel_fragment";
    b.pop.reset();
  }
  fragment->sound_events->insert.clear();
  animation(fragment, "barrel_fragment").anchor.x = 0.68;

  // Has no base template: the record consists of the two listed components alone.
  auto trail = f.t("ps_barrel_fragment", {}, {"pos", "particle_system"});
  {
    ParticleSystem& p = *trail->particle_system;
    p.name = "barrel_fragment_trail";
    p.animated = true;
    p.animation_fps = 60;
    p.loop = false;
    p.particle_lifetime = {0.2, 0.4};
    // With lifetimes from 0.2 to 0.4 s, 60 particles a second keep roughly 12 to 24 of them alive
    // behind one fragment.
    p.emission_rate = 60;
    p.scale_var = std::vector<double>{0.4, 1};
    p.scales_x = std::vector<double>{1, 1.5};
    p.scales_y = std::vector<double>{1, 1.5};
    p.scale_same_aspect = false;
    p.alphas = {255, 0};
    p.emit_rotation_spread = km::pi;
  }
  Sprite& ground =
      animation(f.t("fx_fragment_ground_explosion", "fx"), "barrel_fragment_ground_explosion");
  ground.anchor = v(0.5, 0.22);
  ground.z = Z_OBJECTS;

  // The kraken holds a few ground enemies at once and slows those around them.
  const uint32_t kraken_bans = F_BOSS | F_FLYING | F_WATER | F_CLIFF | F_FRIEND | F_HERO;
  auto grab = f.t("kraken_aura", "aura", {"kraken_hold"});
  // The holding aura has an insert script of its own but shares the update script with the slowing
  // one, hence the two separate assignments instead of bind.
  grab->main_script->insert = ScriptInsertFn::named("scripts.kraken_aura.insert");
  grab->main_script->update = ScriptUpdateFn::named("scripts.aura_apply_mod.update");
  grab->aura->mod = "mod_stun_kraken";
  auto slow = f.t("kraken_aura_slow", "aura");
  bind(*slow->main_script, "scripts.aura_apply_mod", INSERT | UPDATE);
  slow->aura->mod = "mod_slow_kraken";
  // Both auras get the same reach, rhythm, lifetime and bans in one place, so they cover the same
  // enemies for the same time.
  for (const EntityPtr& a : {grab, slow}) {
    a->aura->cycle_time = fts(10);
    a->aura->duration = 3;
    a->aura->radius = 40;
    a->aura->vis_flags = F_RANGED;
    a->aura->vis_bans = kraken_bans;
  }
  // The limit for one aura; the count beside it has to start at 0 for the limit to mean two.
  grab->get<KrakenHold>()->max_active_targets = 2;
  grab->get<KrakenHold>()->active_targets_count = 0;

  auto water = f.t("decal_kraken", "decal_scripted", {"sound_events"});
  water->main_script->update = ScriptUpdateFn::named("scripts.decal_kraken.update");
  sprite(water).prefix = "kraken_water";
  sprite(water).name = "start";
  sprite(water).z = Z_DECALS;
  // The same 3 s as the two auras above.
  water->duration = 3;
}

}  // namespace

// Components are registered before the templates, because these ask for components by name, such
// as "djinn_spell" and "kraken_hold".
void register_mercenaries(File& f) {
  vh2_scripts::register_mercenary_components(f.E);
  vh2_scripts::register_prop_effect_components(f.E);
  mercenaries(f);
  companions(f);
  pirate_hero_effects(f);
}

}  // namespace vh2_templates
