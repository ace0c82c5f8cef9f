// The enemies of the moon stages, shared by the first two games: the abomination, the werewolf,
// the zombie, the lycan and the lycan's werewolf form, with the auras and the modifier that give
// them their moon behaviour. This build takes the second game's values.
#include "all/components/lycanthropy.h"
#include "all/templates_parts.h"

namespace templates {

namespace {

// Speeds are written in pixels per frame at 30 frames a second.
constexpr double per_frame(double px) {
  // Turns the per-frame figure into pixels per second: the abomination's 1.28 * 0.5 = 0.64 a frame
  // becomes 19.2 a second at 30 frames a second.
  return px * FPS;
}

// One row of figures for moon_enemy(). The rows are written as positional lists, so field order is
// part of the contract: a field added or moved here shifts the values of all five rows, and two
// neighbouring doubles that trade places still compile.
struct MoonEnemy {
  const char* name;
  // Must include "auras" whenever the auras list below is not empty, because moon_enemy() appends
  // to that component.
  std::vector<std::string> comps;  // beyond melee and moon
  double hp, armor, magic_armor;
  int gold;
  double lives_cost;
  Point melee_slot;
  double speed;
  // Cooldown and hit_time are in seconds; rows give hit_time through fts(), so fts(12) is 0.4.
  double damage_min, damage_max, cooldown, hit_time;
  std::vector<std::string> auras;
  Point health_bar_offset;
  const char* prefix;
  double anchor_y;
  // hit_offset is written twice, as the point where hits land and as the point where modifiers
  // sit.
  Point hit_offset, marker_offset;
  const char* portrait_phone;
  const char* portrait_other;
};

// Registers the row's name as a deep copy of "enemy", which has to be registered already, and
// fills in what all moon enemies have in common. The template comes back so the caller can
// override the rest; it is never null, since a refused name yields a scratch record.
EntityPtr moon_enemy(File& f, const MoonEnemy& m) {
  auto e = f.t(m.name, "enemy", {"melee", "moon"});
  // Components come first: the writes below go straight into melee, and the row's own components
  // must exist before the aura loop.
  f.E.add_comps(e.get(), m.comps);
  e->health->hp_max = m.hp;
  e->health->armor = m.armor;
  e->health->magic_armor = m.magic_armor;
  e->enemy->gold = m.gold;
  e->enemy->lives_cost = m.lives_cost;
  e->enemy->melee_slot = m.melee_slot;
  e->motion->max_speed = m.speed;
  // A reference to attack 1 of the template itself, so these writes need no storing back.
  Attack& a = melee_attack(e);
  a.damage_min = m.damage_min;
  a.damage_max = m.damage_max;
  a.cooldown = m.cooldown;
  a.hit_time = m.hit_time;
  // Auras of cooldown 0 are made when the enemy enters the field, with it as their source.
  for (const std::string& name : m.auras) {
    // Each pass starts from a fresh copy of the defaults, so nothing carries over from one aura to
    // the next.
    Attack aura = f.attack("aura_attack");
    aura.name = name;
    aura.cooldown = 0;
    e->auras->list.push_back(aura);
  }
  e->health_bar->offset = m.health_bar_offset;
  sprite(e).prefix = m.prefix;
  sprite(e).anchor.y = m.anchor_y;
  e->unit->hit_offset = m.hit_offset;
  e->unit->mod_offset = m.hit_offset;
  e->unit->marker_offset = m.marker_offset;
  // Chosen once, when the template is registered, not each time the portrait is shown.
  e->info->portrait = IS_PHONE_OR_TABLET ? m.portrait_phone : m.portrait_other;
  return e;
}

// Only the bases passed to f.t() must be registered before this runs. Auras, death spawns,
// transformations and the bite's modifier are referred to by plain name, which is why their
// templates can follow the enemies that use them.
void register_vh2_moon_block(File& f) {
  auto abomination = moon_enemy(f, {"enemy_abomination",
                                    {"death_spawns", "auras"},
                                    2500,
                                    0.3,
                                    0,
                                    50,
                                    3,
                                    v(38, 0),
                                    per_frame(1.28 * 0.5),
                                    45,
                                    55,
                                    2,
                                    fts(12),
                                    {"moon_enemy_aura"},
                                    v(0, 66),
                                    "enemy_abomination",
                                    0.1315789,
                                    v(0, 30),
                                    v(0, 2),
                                    "portraits_sc_0087",
                                    "info_portraits_enemies_0061"});
  abomination->moon->speed_factor = 2;
  abomination->health_bar->type = HEALTH_BAR_SIZE_MEDIUM_LARGE;
  abomination->unit->can_explode = false;
  abomination->unit->hide_after_death = true;
  abomination->unit->size = UNIT_SIZE_MEDIUM;
  abomination->info->enc_icon = 54;
  abomination->sound_events->death = {"HWAbominationExplosion"};
  // Explodes at death, while its death animation plays.
  abomination->death_spawns->name = "abomination_explosion_aura";
  abomination->death_spawns->concurrent_with_death = true;
  abomination->ui->click_rect = r(-25, -10, 50, 60);

  auto werewolf = moon_enemy(f, {"enemy_werewolf",
                                 {"auras", "regen"},
                                 700,
                                 0,
                                 0.3,
                                 25,
                                 1,
                                 v(24, 0),
                                 per_frame(1.28 * 1.3),
                                 40,
                                 60,
                                 1,
                                 fts(12),
                                 {"werewolf_regen_aura", "moon_enemy_aura"},
                                 v(0, 38),
                                 "enemy_werewolf",
                                 0.1818182,
                                 v(0, 14),
                                 v(0, 0),
                                 "portraits_sc_0084",
                                 "info_portraits_enemies_0065"});
  // 2 hit points every 0.25 s, or 8 a second. The moon figure below is twice this amount, a ratio
  // the lycan's werewolf form keeps with 4 and 8.
  werewolf->regen->health = 2;
  werewolf->regen->cooldown = 0.25;
  werewolf->moon->regen_hp = 4;
  werewolf->info->enc_icon = 50;

  auto zombie = moon_enemy(f, {"enemy_halloween_zombie",
                               {"auras"},
                               300,
                               0,
                               0,
                               7,
                               1,
                               v(18, 0),
                               per_frame(1.28 * 0.5),
                               5,
                               15,
                               1,
                               fts(12),
                               {"moon_enemy_aura"},
                               v(0, 32),
                               "enemy_halloween_zombie",
                               0.18,
                               v(0, 12),
                               v(0, 1),
                               "portraits_sc_0081",
                               "info_portraits_enemies_0050"});
  melee_attack(zombie).sound = "HWZombieAmbient";
  zombie->moon->speed_factor = 2;
  zombie->unit->blood_color = BLOOD_GRAY;
  zombie->info->enc_icon = 53;
  zombie->sound_events->insert = {"HWZombieAmbient"};
  zombie->sound_events->death = {"DeathSkeleton"};
  // An assignment, not an added bit: any bans copied from "enemy" are replaced. F_POISON is the
  // flag mod_poison and its copy mod_pestilence carry.
  zombie->vis->bans = F_POISON;

  // Turns into its werewolf form once, when a hit would leave it at a quarter of its hit points.
  auto lycan = moon_enemy(f, {"enemy_lycan",
                              {"auras"},
                              400,
                              0,
                              0.3,
                              65,
                              1,
                              v(18, 0),
                              per_frame(1.28 * 1),
                              10,
                              20,
                              1,
                              fts(10),
                              {"moon_enemy_aura"},
                              v(0, 37),
                              "enemy_lycan",
                              0.1451613,
                              v(0, 14),
                              v(0, 0),
                              "portraits_sc_0085",
                              "info_portraits_enemies_0051"});
  // Must match the name registered below for the werewolf form.
  lycan->moon->transform_name = "enemy_lycan_werewolf";
  lycan->info->enc_icon = 55;
  // Drops the death sounds copied from "enemy"; the copy is deep, so the base keeps its own.
  lycan->sound_events->death.clear();
  // The row does not list this component, so ensure() is used here rather than get(). With 400 hit
  // points the threshold is 0.25 * 400 = 100.
  lycan->ensure<Lycanthropy>().lycan_trigger_factor = 0.25;
  lycan->health->on_damage = OnDamageFn::named("scripts.enemy_lycan.on_damage");

  // Gold, lives cost and the non-phone portrait repeat the lycan's row; keep them in step when
  // either changes.
  auto lycan_wolf = moon_enemy(f, {"enemy_lycan_werewolf",
                                   {"auras", "regen"},
                                   1100,
                                   0,
                                   0.6,
                                   65,
                                   1,
                                   v(24, 0),
                                   per_frame(1.28 * 2),
                                   50,
                                   70,
                                   1,
                                   fts(12),
                                   {"werewolf_regen_aura", "moon_enemy_aura"},
                                   v(0, 47),
                                   "enemy_lycan_werewolf",
                                   0.1818182,
                                   v(0, 22),
                                   v(0, 0),
                                   "portraits_sc_0086",
                                   "info_portraits_enemies_0051"});
  {
    // Its bite passes lycanthropy on one strike in five.
    Attack bite = melee_attack(lycan_wolf);
    // The bite is a copy by value of the finished first attack, so it has the same 50 to 70
    // damage, cooldown and hit time, while attack 1 stays free of the modifier. Changes made to
    // attack 1 after the copy would not reach it.
    bite.mod = "mod_lycanthropy";
    bite.chance = 0.2;
    // Appended as attack 2, so melee_attack() without a number still gives the plain strike.
    lycan_wolf->melee->attacks.push_back(bite);
  }
  // 4 hit points every 0.25 s, or 16 a second.
  lycan_wolf->regen->health = 4;
  lycan_wolf->regen->cooldown = 0.25;
  lycan_wolf->moon->regen_hp = 8;
  lycan_wolf->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  lycan_wolf->unit->size = UNIT_SIZE_MEDIUM;
  // Both forms are shown under the lycan's texts.
  lycan_wolf->info->i18n_key = "ENEMY_LYCAN";
  lycan_wolf->sound_events->insert = {"HWAlphaWolf"};
  lycan_wolf->ui->click_rect = r(-20, -10, 40, 50);

  // After hit_time it deals damage_max true damage to every soldier within the radius.
  auto blast = f.t("abomination_explosion_aura", "aura");
  // The two bounds are equal, so the damage is fixed; change them together.
  blast->aura->damage_min = 250;
  blast->aura->damage_max = 250;
  blast->aura->damage_type = DAMAGE_TRUE;
  blast->aura->radius = 100;
  // 10 frames, a third of a second at 30 frames a second.
  blast->aura->hit_time = fts(10);
  blast->sound_events->insert = {"HWAbominationExplosion"};
  blast->main_script->update = ScriptUpdateFn::named("scripts.abomination_explosion_aura.update");

  // Holds no healing figures: the two enemies that list it carry theirs in their regen and moon
  // components.
  auto regen = f.t("werewolf_regen_aura", "aura");
  regen->main_script->update = ScriptUpdateFn::named("scripts.werewolf_regen_aura.update");

  // The moon component is here to hold the transformation's name, as it does on the lycan.
  auto lycanthropy = f.t("mod_lycanthropy", "modifier", {"moon", "lycanthropy"});
  // A bitten target is paired with the ordinary werewolf, not with the lycan's stronger form.
  lycanthropy->moon->transform_name = "enemy_werewolf";
  lycanthropy->modifier->vis_flags = F_MOD | F_LYCAN;
  // F_HERO keeps heroes out of the modifier's reach.
  lycanthropy->modifier->vis_bans = F_HERO;
  lycanthropy->get<Lycanthropy>()->active = false;
  lycanthropy->nodeslimit = 30;
  // Equal to the hp_max of enemy_werewolf above.
  lycanthropy->get<Lycanthropy>()->extra_health = 700;
  lycanthropy->sound_events->transform = {"HWWerewolfTransformation"};
  bind(*lycanthropy->main_script, "scripts.mod_lycanthropy", INSERT | UPDATE);
}

}  // namespace

// Needs register_modifiers() to have run, since the "aura" and "modifier" bases come from there.
// In builds where IS_VH2 is false it registers nothing, though the block is still compiled and
// must stay valid.
void register_moon_enemies(File& f) {
  // The first game's values of this block are not built: this family member never takes them.
  if constexpr (IS_VH2) register_vh2_moon_block(f);
}

}  // namespace templates
