// The monkey god: two plain blows, the spinning pole, the tetsubo storm and the monkey palm in
// melee, angry god, divine nature and his cloud. His insertion writes the learned skills' values
// into his slots and into the companions below (vh2/heroes/scripts_heroes_monkey_god.cpp).
#include <string>
#include <vector>

#include "all/components/mod_values.h"
#include "all/templates_parts.h"
#include "lib/zcore/math.h"
#include "vh2/heroes/scripts_heroes_monkey_god.h"
#include "vh2/heroes/templates_heroes_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

using namespace hero_parts;
using templates::File;
using templates::INSERT;
using templates::melee_attack;
using templates::REMOVE;
using templates::sprite;
using templates::still_at;
using templates::UPDATE;

namespace {

// Builds the hero's template, then the companions that his attacks name by string: the angry god's
// and the palm's modifiers, the healing aura and the cloud's trail. The hero's function fills the
// level table, the skills and the attacks in that order, and the three melee skills and the angry
// god start disabled with the values of skill level 1. The same first-level numbers stand in the
// skill rows and in the attacks or companions, so a change to one needs the other. The components
// must be registered before either builder runs.
void monkey_god_hero(File& f) {
  auto h = f.t("hero_monkey_god", "hero", {"melee", "timed_attacks", "cloud_walk"});
  h->motion->max_speed = 90;
  h->health->dead_lifetime = 20;
  h->hero->tombstone_show_time = fts(30);
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 2;
  // Only the terrain he may cross is widened here. Unlike flying_dragon, this leaves
  // valid_terrains_dest as the parent template has it.
  h->nav_grid->valid_terrains = TERRAIN_LAND | TERRAIN_WATER | TERRAIN_SHALLOW | TERRAIN_NOWALK;
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(20);
  h->info->portrait = IS_PHONE_OR_TABLET ? info_portrait(24) : "info_portraits_heroes_0024";
  bind_hero(h, "hero_monkey_god", true);
  hero_voice(h, "HeroMonkeyGodTaunt", "HeroMonkeyGodTauntIntro", "HeroMonkeyGodDeath");
  {
    // The cloud sounds go into the same map where hero_voice puts hero_room_select; the keys
    // differ, so neither call overwrites the other.
    SoundEvents& s = *h->sound_events;
    s.more["cloud_start"] = {"HeroMonkeyGodCloudJump"};
    s.more["cloud_loop"] = {"HeroMonkeyGodCloudWalkLoop"};
    s.more["cloud_end"] = {"HeroMonkeyGodCloudDrop"};
  }
  sprite(h).prefix = "hero_monkey_god";
  still_at(f, h, 2, "hero_monkeyGod_shadow", v(0, 0)).hidden = true;
  // Reaches the shadow just added by its index, so it must follow the line that creates sprite 2.
  sprite(h, 2).z = Z_DECALS;

  // rising() gives ten values, first + step * l for l from 0 to 9: health runs from 220 to 400,
  // regeneration from 22 to 40 and armour from 0.18 to 0.45.
  h->hero->level_stats = {
      {"hp_max", rising(220, 20)},
      {"regen_health", rising(22, 2)},
      {"armor", rising(0.18, 0.03)},
      {"melee_damage_min", {8, 10, 11, 13, 14, 15, 17, 18, 20, 21}},
      {"melee_damage_max", {16, 18, 21, 23, 26, 29, 31, 34, 36, 39}},
  };
  level_one(h);

  skill(f, h, "spinningpole", 1, 76, {3, 3, 3}, 7,
        {{"loops", {2, 3, 4}}, {"damage", {16, 23, 27}}});
  // Thirds of 110, 180 and 260, in step with the storm's three hit times. The decimal point keeps
  // the fraction: 110 / 3 in integers would drop to 36.
  skill(f, h, "tetsubostorm", 2, 77, {2, 2, 2}, 15, {{"damage", {110.0 / 3, 60, 260.0 / 3}}});
  skill(f, h, "monkeypalm", 3, 78, {1, 1, 1}, 120,
        {{"stun_duration", {1, 2, 3}}, {"silence_duration", {5, 10, 15}}});
  skill(f, h, "angrygod", 4, 79, {2, 2, 2}, 15, {{"received_damage_factor", {1.25, 1.45, 1.65}}});
  // The two rows are read as pairs, an amount and the time between heals. With 30 frames a second
  // that is 1 every 10 frames (3 a second), then 1 every 5 (6 a second), then 3 every 10 (9 a
  // second).
  skill(f, h, "divinenature", 5, 80, {1, 2, 3}, 0,
        {{"hp", {1, 1, 3}}, {"cooldown", {fts(10), fts(5), fts(10)}}});

  // The two plain blows share one cooldown and have none of their own, so they come before the
  // skills: the second (half the swings) first, then the first.
  h->melee->range = 64;
  h->melee->cooldown = 1;
  h->soldier->melee_slot_offset = v(20, 0);
  // strike is a reference to the attack already in the hero's melee list, so these lines edit the
  // template itself, while second below is a separate copy taken once the shared values are set.
  Attack& strike = blow(melee_attack(h), 8, 16, fts(8));
  strike.cooldown = PerDifficulty{};
  strike.shared_cooldown = true;
  strike.xp_gain_factor = 0.45;
  strike.sound = "HeroMonkeyGodAttack1";
  Attack second = strike;
  second.animation = "attack2";
  second.chance = 0.5;
  second.sound = "HeroMonkeyGodAttack2";

  Attack pole = f.attack("area_attack");
  // blow() also sets a hit sound, the F_BLOCK flag and the flying and cliff bans; the sound is
  // replaced further down, so this call has to stay first.
  blow(pole, 16, 16, fts(8));
  pole.animations = std::vector<std::string>{"pole_start", "pole_loop", "pole_end"};
  pole.cooldown = 20;
  pole.loops = 2;
  pole.damage_radius = 90;
  pole.min_count = 2;
  pole.damage_type = DAMAGE_PHYSICAL;
  pole.damage_flags = F_AREA;
  pole.damage_bans = F_FLYING;
  pole.xp_gain_factor = 3;
  pole.xp_from_skill = "spinningpole";
  pole.fn_can = AttackTestFn::named("scripts.hero_monkey_god.can_spinningpole");
  pole.sound = "HeroMonkeyGodSpinningPoleLoop";
  pole.sound_end = "HeroMonkeyGodSpinningPoleLoopEnd";
  pole.disabled = true;

  Attack storm = f.attack("melee_attack");
  blow(storm, 110.0 / 3, 110.0 / 3, fts(1));
  storm.animations = std::vector<std::string>{"tetsubo_start", "tetsubo_loop", "tetsubo_end"};
  storm.cooldown = 20;
  storm.loops = 1;
  storm.hit_times = std::vector<double>{fts(1), fts(4), fts(9)};
  // An assignment replaces blow()'s bans instead of adding to them, so flying and cliff are
  // repeated here next to the boss ban.
  storm.vis_bans = F_FLYING | F_CLIFF | F_BOSS;
  storm.xp_gain_factor = 5;
  storm.xp_from_skill = "tetsubostorm";
  storm.fn_damage = AttackDamageFn::named("scripts.hero_monkey_god.tetsubo_damage");
  storm.sound = "HeroMonkeyGodTetsuboStorm";
  storm.disabled = true;

  Attack palm = f.attack("melee_attack");
  blow(palm, 0, 0, fts(12));
  palm.animation = "palm";
  palm.cooldown = 14;
  // The palm deals nothing itself: zero damage of no type, with its whole effect carried by the
  // modifier named on the next line.
  palm.damage_type = DAMAGE_NONE;
  palm.mod = "mod_monkey_god_palm";
  // Flying and cliff are not repeated, so blow()'s bans on them are dropped and only these two
  // remain.
  palm.vis_bans = F_BOSS | F_STUN;
  palm.xp_from_skill = "monkeypalm";
  palm.sound = "HeroMonkeyGodMonkeyPalm";
  palm.pop.reset();
  palm.disabled = true;
  // The braces copy the attacks before the list is replaced, so reading strike here is fine even
  // though it refers into the old list. Do not use that reference after this line, and set a field
  // of any of the five above it.
  h->melee->attacks = {strike, second, pole, storm, palm};

  Attack angry = f.attack("custom_attack");
  angry.animations = std::vector<std::string>{"angry_start", "angry_loop", "angry_end"};
  angry.cooldown = 45;
  angry.loops = 8;
  angry.min_range = 0;
  angry.max_range = 9999;
  // The range of 9999 makes distance no practical limit, so the number of targets is the condition
  // that counts: fewer than five do not meet it.
  angry.min_count = 5;
  angry.vis_flags = F_RANGED;
  angry.vis_bans = F_BOSS;
  angry.mod = "mod_monkey_god_angry";
  angry.sound = "HeroMonkeyGodAngryGodScream";
  angry.sound_loop = "HeroMonkeyGodAngryGodLoop";
  angry.disabled = true;
  h->timed_attacks->list = {angry};
}

void monkey_god_companions(File& f) {
  // Divine nature: the beastmaster's regeneration under his values (3 hit points a second at
  // the first level; the level-up writes his own).
  auto heal = f.t("aura_monkey_god_divinenature", "aura_beastmaster_regeneration");
  heal->hps->heal_min = 1;
  heal->hps->heal_max = 1;
  heal->hps->heal_every = fts(10);

  auto angry = f.t("mod_monkey_god_angry", "modifier", {"render", "factors_mod"});
  angry->get<FactorsMod>()->received_damage_factor = 1.25;
  // A factor of 1 leaves the damage the target deals unchanged; only the damage it takes is
  // raised, by a quarter at the first level.
  angry->get<FactorsMod>()->inflicted_damage_factor = 1;
  angry->modifier->duration = 2;
  angry->modifier->resets_same = true;
  {
    Sprite& s = templates::animation(angry, "fx_monkey_god_angry");
    s.loop = true;
    // One scale per unit size, smallest first, so that the effect grows with its bearer.
    s.size_scales = std::vector<Point>{v(1, 1), v(1.2, 1.2), v(1.4, 1.4)};
  }
  // The mask leaves out UPDATE because the update comes from the shared target-tracking script on
  // the next line.
  templates::bind(*angry->main_script, "scripts.mod_damage_factors", INSERT | REMOVE);
  angry->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");

  auto palm = f.t("mod_monkey_god_palm", "modifier", {"render", "monkey_palm"});
  {
    Modifier& m = *palm->modifier;
    m.duration = 5;  // the skill's first level; the level-up writes his own
    m.bans = std::vector<std::string>{"mod_shaman_armor", "mod_shaman_magic_armor",
                                      "mod_shaman_priest_heal", "mod_silence_totem"};
    // Works with the list above: the named modifiers are not merely refused while the palm lasts,
    // those already on the target are taken off.
    m.remove_banned = true;
    m.use_mod_offset = false;
    zcore::Value offsets = zcore::Value::table();
    auto point = [](double x, double y) {
      zcore::Value p = zcore::Value::table();
      p.set("x", x);
      p.set("y", y);
      return p;
    };
    // The entry for a unit that has no key of its own below; its height of 18 lies between the
    // exceptions of 16 and of 20 and 22.
    offsets.set("default", point(0, 18));
    struct Offset {
      std::vector<const char*> names;
      double y;
    };
    // Turns the groups into one key per enemy name. For example enemy_darter gets (0, 16) and
    // enemy_munra (0, 22). A name listed in two groups would keep the later height.
    for (const Offset& o : {Offset{{"enemy_munra", "enemy_savant"}, 22},
                            Offset{{"enemy_shaman_priest", "enemy_shaman_magic",
                                    "enemy_shaman_shield", "enemy_shaman_necro"},
                                   20},
                            Offset{{"enemy_nightscale", "enemy_darter", "enemy_bluegale",
                                    "enemy_blacksurge", "enemy_phantom_warrior"},
                                   16}}) {
      for (const char* name : o.names) offsets.set(name, point(0, o.y));
    }
    m.custom_offsets = offsets;
  }
  // The first stun_duration of the skill. It is shorter than the modifier's own 5, so the stun
  // ends well before the silence does.
  palm->get<MonkeyPalm>()->stun_duration = 1;
  palm->get<MonkeyPalm>()->stun_mod = "mod_shock_and_awe";
  templates::animation(palm, "fx_monkey_god_palm").loop = true;
  templates::bind(*palm->main_script, "scripts.mod_monkey_god_palm", INSERT | REMOVE);
  palm->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");

  auto trail = f.t("ps_monkey_god_trail", "particle_system");
  {
    ParticleSystem& p = *trail->particle_system;
    p.names = std::vector<std::string>{"hero_monkeyGod_cloudParticle_0001",
                                       "hero_monkeyGod_cloudParticle_0003"};
    p.animated = false;
    p.alphas = {150, 0};
    // At 20 a second and lifetimes of 0.5 to 0.75 s, about 10 to 15 particles exist at once;
    // raising either number raises that load.
    p.emission_rate = 20;
    p.emit_area_spread = v(15, 10);
    p.emit_rotation_spread = km::pi;
    p.particle_lifetime = {0.5, 0.75};
    p.scale_var = std::vector<double>{0.9, 1.1};
    p.scales_x = std::vector<double>{1, 0.2};
    p.scales_y = std::vector<double>{1, 0.2};
    // A quarter turn either way, in radians, so the puffs do not all rotate alike.
    p.spin = std::vector<double>{-km::pi / 2, km::pi / 2};
  }
}

}  // namespace

void register_hero_monkey_god(File& f) {
  // Comes first because the builders below ask for cloud_walk and monkey_palm by name.
  vh2_scripts::register_monkey_god_components(f.E);
  monkey_god_hero(f);
  monkey_god_companions(f);
}

}  // namespace vh2_templates
