// Dracula, the boss of the last halloween stage, with his grip on a blocker and the aura he
// burns with once angry; the vampire that taunts from the walls and his speech box (their
// scripts in vh2/bosses/scripts_dracula.cpp).
#include "all/i18n.h"
#include "all/templates_parts.h"
#include "vh2/bosses/scripts_dracula.h"
#include "vh2/bosses/templates_boss_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

using templates::animation;
using templates::File;
using templates::melee_attack;
using templates::sprite;

namespace {

void boss(File& f) {
  auto d = f.t("eb_dracula", "boss", {"melee", "dracula_boss"});
  d->enemy->gold = 0;
  d->enemy->lives_cost = 20;
  d->enemy->melee_slot = v(15, 0);
  d->health->hp_max = 8475;
  d->health->armor = 0;
  d->health->magic_armor = 0;
  // Times written as fts(n) are counted in frames, so the dead boss stays 10000 frames, against
  // 200 for the leviathan.
  d->health->dead_lifetime = fts(10000);
  d->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  d->health_bar->offset = v(0, 60);
  d->info->fn = InfoFn::named("scripts.eb_dracula.get_info");
  d->info->portrait = "portraits_sc_0090";
  d->info->enc_icon = 57;
  templates::bind(*d->main_script, "scripts.eb_dracula", templates::INSERT | templates::UPDATE);
  {
    Attack& bite = melee_attack(d);
    bite.cooldown = 1;
    bite.damage_min = 150;
    bite.damage_max = 200;
    bite.damage_type = DAMAGE_PHYSICAL;
    bite.hit_time = fts(19);
    Attack grip = f.attack("melee_attack");
    grip.animation = "lifesteal";
    grip.cooldown = 5;
    grip.hit_time = fts(6);
    // The blow itself does no harm. Its whole effect comes from the modifier named below, which
    // carries its own heal and damage figures.
    grip.damage_min = 0;
    grip.damage_max = 0;
    grip.mod = "mod_dracula_lifesteal";
    grip.fn_can = AttackTestFn::named("scripts.eb_dracula.can_lifesteal");
    // The braces copy both attacks before the old contents are replaced. The name bite refers to
    // the attack the boss had until now, so it must not be used after this line.
    d->melee->attacks = {bite, grip};
  }
  d->motion->max_speed = 0.512 * FPS;
  {
    DraculaBoss& b = *d->get<DraculaBoss>();
    // Repeats the starting speed set on motion above, so change the two together. The bat speed is
    // 5 times this one (2.56 / 0.512) and the angry speed 1.75 times.
    b.max_speed_default = 0.512 * FPS;
    b.max_speed_bat = 2.56 * FPS;
    b.max_speed_angry = 0.896 * FPS;
  }
  {
    Sprite& s = sprite(d);
    s.prefix = "eb_dracula";
    s.name = "idle";
    s.angles = AngleSets{{"walk", {"walkingRightLeft", "walkingUp", "walkingDown"}}};
    s.anchor.y = 0.1375;
  }
  // Corner first, then size: the box spans x from -20 to 20 and y from -5 to 60, which is the
  // height of the health bar.
  d->ui->click_rect = r(-20, -5, 40, 65);
  d->unit->can_explode = false;
  d->unit->show_blood_pool = false;
  d->unit->size = UNIT_SIZE_MEDIUM;
  d->unit->hit_offset = v(0, 33);
  d->unit->mod_offset = v(0, 22);
  d->vis->flags = F_ENEMY | F_BOSS;
  d->vis->bans = F_SKELETON;
  d->sound_events->insert = {"MusicBossFight"};
  d->sound_events->death = {"HWBossVampireDeath"};
}

void taunting(File& f) {
  auto t = f.t("decal_taunting_dracula", "decal_scripted", {"dracula_taunts"});
  t->main_script->update = ScriptUpdateFn::named("scripts.decal_taunting_dracula.update");
  {
    Sprite& s = sprite(t);
    s.animated = true;
    s.prefix = "decal_taunting_dracula";
    s.name = "show";
    s.loop = false;
    s.anchor.y = 0.1375;
    s.sort_y = 557;
  }
  DraculaTaunts& w = *t->get<DraculaTaunts>();
  w.cooldown = {50, 70};
  w.min_cooldown = 10;
  w.idx_welcome = {1, 2};
  w.idx_moon = {1, 4};
  w.idx_generic = {1, 12};
  w.duration = 4;
  // The two position lists run in parallel and need equal lengths. Each box point lies 1 px left
  // of its vampire point and 57 less in y, as 328, 615 goes with 327, 558.
  w.dracula_positions = {v(328, 615), v(708, 615)};
  w.taunt_positions = {v(327, 558), v(707, 558)};

  auto box = shoutbox(f, "decal_dracula_shoutbox", "HalloweenBoss_tauntBox", v(0, -9), v(172, 62));
  Text& text = box->texts->list.front();
  text.font_size = 20;
  text.color = {255, 114, 114};
  text.line_height = i18n::sw(0.8, {{"ja", 1.1}, {"ko", 0.7}});
}

}  // namespace

// The components are registered first because the templates below ask for them by name, such as
// dracula_boss and dracula_taunts.
void register_dracula(File& f) {
  vh2_scripts::register_dracula_components(f.E);
  boss(f);
  taunting(f);

  // Holds the blocker 50 frames, healing the boss every 2, then 150.
  auto grip = f.t("mod_dracula_lifesteal", "modifier", {"dracula_lifesteal"});
  grip->modifier->duration = 50.0 / FPS;
  DraculaLifesteal& s = *grip->get<DraculaLifesteal>();
  // One hold of 50 frames has room for about 25 cycles of 2 frames. At 25 points each that heals
  // some 625, or 7% of the boss's 8475.
  s.cycle_time = 2.0 / FPS;
  s.heal_hp = 25;
  s.damage = 150;
  grip->sound_events->insert = {"HWBossVampireLifesteal"};
  grip->main_script->update = ScriptUpdateFn::named("scripts.mod_dracula_lifesteal.update");

  auto aura = f.t("dracula_damage_aura", "aura", {"render", "dracula_aura"});
  aura->aura->cycle_time = 2.0 / FPS;
  aura->aura->duration = -1;
  aura->aura->radius = 128;
  aura->aura->vis_flags = F_MOD;
  // The boss carries both of these flags himself, so his own aura passes him by along with the
  // other enemies.
  aura->aura->vis_bans = F_ENEMY | F_BOSS;
  aura->aura->damage_type = DAMAGE_TRUE;
  DraculaAura& d = *aura->get<DraculaAura>();
  // Both rates are per second. Over one cycle of 2 / FPS they come to 6 and 36 points, whatever
  // FPS is.
  d.dps_min = 3 * FPS;
  d.dps_max = 18 * FPS;
  // Heroes take five ninths of the damage, so 36 points become 20.
  d.hero_damage_factor = 5.0 / 9;
  // This is 0.3 of the aura's radius of 128, so keep it below that radius when either changes.
  d.dist_factor_min_radius = 38.4;
  animation(aura, "dracula_damage_aura").z = Z_DECALS;
  aura->main_script->update = ScriptUpdateFn::named("scripts.dracula_damage_aura.update");
}

}  // namespace vh2_templates
